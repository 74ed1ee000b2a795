/*
 * Supplies the numbers and English texts that the mail components put in their failures. One table
 * holds both the components' own numbers (57000 and up) and the WinSock ones. A system error takes
 * two steps: WinsockNumberForErrno turns errno into a WinSock number and SocketErrorText turns
 * that into a text, so ECONNREFUSED becomes 10061 and then "[10061] Connection refused".
 */
#include "apps/zunocomm/mail/mail_errors.h"

#include <QHash>

#include <cerrno>

// This error and the next take no arguments: their texts are looked up by number here, so a
// changed table entry changes what Message() and what() report.
ETimedOutError::ETimedOutError() : TMailError(SocketErrorText(kErrTimedOut)) {}
ECanceledError::ECanceledError() : TMailError(SocketErrorText(kErrCanceled)) {}

namespace {

// The table is built on the first call and kept from then on, so an error can be constructed even
// while other static objects are still being set up. Its values point to string literals, which
// stay valid for the whole run.
const QHash<int, const char *> &Texts()
{
    // The bracketed numbers are part of the texts; nothing adds them later. The text of 57010
    // comes out with its %s still in place, because SocketErrorText fills in nothing.
    static const QHash<int, const char *> texts{
        {57000, "Operation timed out"},
        {57001, "Operation has been canceled"},
        {57002, "Server property is required"},
        {57003, "Invalid Winsock version"},
        {57004, "Error resolving remote host"},
        {57005, "Service name is required"},
        {57008, "You have to connect to the server first"},
        {57010, "Function %s not found"},
        {57011, "Winsock is not loaded"},
        {57012, "Winsock not found"},
        {57102, "MailMessage property must be assigned"},
        {57103, "UserName property is required"},
        {57104, "Password property is required"},
        {10000, "[0] No Error"},
        {10004, "[10004] Interrupted system call"},
        {10009, "[10009] Bad file number"},
        {10013, "[10013] Permission denied"},
        {10014, "[10014] Bad address"},
        {10022, "[10022] Invalid argument"},
        {10024, "[10024] Too many open files"},
        {10035, "[10035] Operation would block"},
        {10036, "[10036] Operation now in progress"},
        {10037, "[10037] Operation already in progress"},
        {10038, "[10038] Socket operation on non-socket"},
        {10039, "[10039] Destination address required"},
        {10040, "[10040] Message too long"},
        {10041, "[10041] Protocol wrong type for socket"},
        {10042, "[10042] Bad protocol option"},
        {10043, "[10043] Protocol not supported"},
        {10044, "[10044] Socket type not supported"},
        {10045, "[10045] Operation not supported on socket"},
        {10046, "[10046] Protocol family not supported"},
        {10047, "[10047] Address family not supported by protocol family"},
        {10048, "[10048] Address already in use"},
        {10049, "[10049] Can't assign requested address"},
        {10050, "[10050] Network is down"},
        {10051, "[10051] Network is unreachable"},
        {10052, "[10052] Net dropped connection or reset"},
        {10053, "[10053] Software caused connection abort"},
        {10054, "[10054] Connection reset by peer"},
        {10055, "[10055] No buffer space available"},
        {10056, "[10056] Socket is already connected"},
        {10057, "[10057] Socket is not connected"},
        {10058, "[10058] Can't send after socket shutdown"},
        {10059, "[10059] Too many references, can't splice"},
        {10060, "[10060] Connection timed out"},
        {10061, "[10061] Connection refused"},
        {10062, "[10062] Too many levels of symbolic links"},
        {10063, "[10063] File name too long"},
        {10064, "[10064] Host is down"},
        {10065, "[10065] No Route to Host"},
        {10066, "[10066] Directory not empty"},
        {10067, "[10067] Too many processes"},
        {10068, "[10068] Too many users"},
        {10069, "[10069] Disc Quota Exceeded"},
        {10070, "[10070] Stale NFS file handle"},
        {10071, "[10071] Too many levels of remote in path"},
        {10091, "[10091] Network subsystem is unavailable"},
        {10092, "[10092] WINSOCK DLL Version out of range"},
        {10093, "[10093] Successful WSAStartup() not yet performed"},
        {10094, "[10094] Graceful shutdown in progress"},
        {11001, "[11001] Host not found"},
        {11002, "[11002] Non-Authoritative Host not found"},
        {11003, "[11003] Non-Recoverable error"},
        {11004, "[11004] Valid name, no data record of requested type"},
    };
    return texts;
}

}  // namespace

QString SocketErrorText(int number)
{
    const auto it = Texts().constFind(number);
    // A number the table lacks still gives a text that names it, so a caller needs no check of its
    // own.
    if (it == Texts().constEnd())
        return QStringLiteral("Error #") + QString::number(number);
    return QString::fromLatin1(it.value());
}

int WinsockNumberForErrno(int error)
{
    // Case labels must differ in value: EAGAIN equals EWOULDBLOCK on Linux, so listing it as well
    // would not compile there.
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    // Writing to a connection the other side has closed is reported like a reset, under the same
    // number as ECONNRESET.
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // The offset keeps unmapped errors clear of the table's numbers while errno can still be read
    // back: 5 becomes 20005 and reads "Error #20005".
    default: return 20000 + error;
    }
}
