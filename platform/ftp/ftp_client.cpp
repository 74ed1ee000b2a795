/*
 * Talks to an FTP server through libcurl and turns its directory listings into entries. Connect
 * comes first: it works out the host, logs in and learns the start folder. After that each request
 * runs in the same order: Prepare resets the shared curl handle, the method adds its own options,
 * and Perform blocks until libcurl is done or throws an EFtpError. The current folder is kept on
 * this side in m_currentDir and put into each URL as an absolute path. While Perform runs, static
 * callbacks move the data, report progress and trace the control connection. DownloadFtpEntry
 * builds on this to fetch whole folder trees.
 */
#include "platform/ftp/ftp_client.h"

#include "platform/os/paths.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <QSaveFile>

#include <curl/curl.h>

#include <mutex>

namespace {

QString Trimmed(const QString &text)
{
    return text.trimmed();
}

void GlobalInit()
{
    // curl_global_init must have run before the first curl handle is made. The once_flag keeps
    // that to a single run, even when clients are created in several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An empty folder stays empty, because adding a slash would turn it into the root.
QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The trace never shows a password: the PASS argument and proxy
// authorisation are masked.
QString MaskedTraceLine(const QString &line)
{
    if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive)) {
        return QStringLiteral("PASS ***");
    }
    if (line.startsWith(QLatin1String("Proxy-Authorization:"), Qt::CaseInsensitive)) {
        return QStringLiteral("Proxy-Authorization: ***");
    }
    return line;
}

// Only the first three letters count, in either case: "Sep" gives 9. An unknown name gives indexOf
// -1 and so 0, which the caller treats as no month.
int MonthNumber(const QString &name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return int(months.indexOf(name.left(3).toLower())) + 1;
}

// Reads one line in the style of "ls -l". The entry is not touched unless the whole line matches,
// so the caller can try another format on the same entry. Just one whitespace character is taken
// before the name, so further leading spaces stay part of it.
bool ParseUnixLine(const QString &line, const QDateTime &now, TFtpEntry &entry)
{
    // rights links owner group size month day time-or-year name
    static const QRegularExpression unix(QStringLiteral(
        R"(^([\-dlbcps][\-rwxsStTl]{9}[+@.]?)\s+\d+\s+(\S+)\s+(\S+)\s+(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.*)$)"));
    const QRegularExpressionMatch m = unix.match(line);
    if (!m.hasMatch()) {
        return false;
    }
    entry.rights = m.captured(1);
    entry.owner = m.captured(2);
    entry.group = m.captured(3);
    entry.size = m.captured(4).toLongLong();
    entry.directory = entry.rights.startsWith(QLatin1Char('d'));
    entry.link = entry.rights.startsWith(QLatin1Char('l'));
    QString name = m.captured(8);
    if (entry.link) {
        // A link is listed as "latest -> v2"; only "latest" is its name in this folder.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            name = name.left(arrow);
        }
    }
    entry.name = name;
    const int month = MonthNumber(m.captured(5));
    const int day = m.captured(6).toInt();
    const QString timeOrYear = m.captured(7);
    // A month that is not recognised leaves the modification time alone, but the entry itself is
    // still kept.
    if (month > 0) {
        if (timeOrYear.contains(QLatin1Char(':'))) {
            // The format "hh:mm" wants two digits for the hour, so "9:05" is padded to "09:05".
            const QTime time = QTime::fromString(timeOrYear.rightJustified(5, QLatin1Char('0')), QStringLiteral("hh:mm"));
            QDate date(now.date().year(), month, day);
            // A date shown with a time lies within the last year.
            if (date.isValid() && date > now.date().addDays(1)) {
                // The line carries no year, so the current one is tried first. Read on 10 January,
                // "Dec 28 14:30" would lie in the future and moves to last year. The one day of
                // slack keeps "Jan 11" in this year, for a server whose clock or time zone runs
                // ahead.
                date = date.addYears(-1);
            }
            entry.modified = QDateTime(date, time);
        } else {
            entry.modified = QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0));
        }
    }
    return true;
}

// Reads one line in the DOS style. This format has no rights, owner, group or link mark, so those
// fields keep the values the entry came with.
bool ParseDosLine(const QString &line, TFtpEntry &entry)
{
    // 12-15-26  06:00PM       <DIR>          name
    static const QRegularExpression dos(
        QStringLiteral(R"(^(\d{2})-(\d{2})-(\d{2,4})\s+(\d{1,2}):(\d{2})([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.*)$)"));
    const QRegularExpressionMatch m = dos.match(line);
    if (!m.hasMatch()) {
        return false;
    }
    int year = m.captured(3).toInt();
    // Two-digit years are split at 70: "26" becomes 2026 and "98" becomes 1998. A four-digit year
    // is used as it stands.
    if (year < 100) {
        year += year < 70 ? 2000 : 1900;
    }
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    // Converts to a 24-hour clock: 06 PM becomes 18, 12 PM stays 12 and 12 AM becomes 0. Without
    // AM or PM the hour is already in that form.
    if (half == QLatin1String("PM") && hour < 12) {
        hour += 12;
    } else if (half == QLatin1String("AM") && hour == 12) {
        hour = 0;
    }
    // The month comes before the day in this format, so the first group is the month.
    entry.modified = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()), QTime(hour, m.captured(5).toInt()));
    entry.directory = m.captured(7) == QLatin1String("<DIR>");
    entry.size = entry.directory ? 0 : m.captured(7).toLongLong();
    entry.name = m.captured(8);
    return true;
}

} // namespace

// ---- errors ----

EFtpError::EFtpError(const QString &message, int curlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_curlCode(curlCode)
{
}

// Lets a caller tell a refused login from other failures without looking at the message text. It
// depends on Perform passing on the libcurl result code.
bool EFtpError::LoginDenied() const
{
    return m_curlCode == CURLE_LOGIN_DENIED;
}

// ---- listing ----

std::vector<TFtpEntry> ParseFtpListing(const QByteArray &listing, const QDateTime &now)
{
    QString text = QString::fromUtf8(listing);
    // Bytes that are not valid UTF-8 decode to the replacement character. The whole listing is
    // then read again as Latin-1, in which each byte has a character, so one such name changes the
    // decoding of the other names too. A name that really contains the replacement character has
    // the same effect.
    if (text.contains(QChar::ReplacementCharacter)) {
        text = QString::fromLatin1(listing);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<TFtpEntry> entries;
    bool first = true;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        // A Unix listing may open with a line such as "total 24". Only the first line that is not
        // empty is tested, so a later file with "total" in its name is kept.
        if (first && line.contains(QLatin1String("total"), Qt::CaseInsensitive)) {
            first = false;
            continue;
        }
        first = false;
        TFtpEntry entry;
        // A line in neither format is skipped, so a banner or remark among the entries does not
        // spoil the listing.
        if (!ParseUnixLine(line, now, entry) && !ParseDosLine(line, entry)) {
            continue;
        }
        // The folder itself and its parent are no real content. Left in, they would make a
        // recursive download fail on the name check.
        if (entry.name == QLatin1String(".") || entry.name == QLatin1String("..") || entry.name.isEmpty()) {
            continue;
        }
        // The line is kept without its line ending, as the parser saw it.
        entry.rawLine = line;
        entries.push_back(entry);
    }
    return entries;
}

// Tells whether a name can stand for one single item in a folder. Names that pass are used in
// local paths and pasted into raw FTP commands. A separator could lead to another folder, and a
// carriage return or line feed would end the command early and start a new one.
bool IsSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

// Upper and lower case are treated alike and the first match in listing order wins, so with
// "A.txt" before "a.txt" both searches find "A.txt". The result points into the given vector and
// is valid only while that vector lives unchanged; it is null when nothing matches.
const TFtpEntry *FindFtpEntry(const std::vector<TFtpEntry> &entries, const QString &name)
{
    const QString wanted = Trimmed(name);
    for (const TFtpEntry &entry : entries) {
        if (entry.name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// The order matters: the numeric value of a TFtpProxyType is used as index into this list when an
// error message names the type.
QStringList FtpProxyTypeNames()
{
    return {QStringLiteral("fpcmHttpProxyWithFtp"), QStringLiteral("fpcmNone"),        QStringLiteral("fpcmOpen"),
            QStringLiteral("fpcmSite"),             QStringLiteral("fpcmTransparent"), QStringLiteral("fpcmUserPass"),
            QStringLiteral("fpcmUserSite")};
}

// ---- the client ----

struct TFtpClient::Handle {
    // Made by the first Prepare and null again after Disconnect. It holds the live connection
    // between requests.
    CURL *curl = nullptr;
    // libcurl writes its message here during a transfer, so the buffer has to live as long as the
    // handle that points to it.
    char error[CURL_ERROR_SIZE] = {};
    // Owned here, since libcurl keeps only a pointer to the list. It must last until the request
    // is over.
    curl_slist *quote = nullptr;
    // Collects incoming data when no target file is set, which is how listings arrive.
    QByteArray received;
    // Borrowed, like source: it points to a local QFile in Download, and the next Prepare clears
    // it.
    QFile *target = nullptr;
    QFile *source = nullptr;
    // Tells Perform that a write error came from the local file, so that the message can say so.
    bool writeFailed = false;
    qint64 offset = 0;
    // Set once progress has called workBegin for the current request, so that the listener hears
    // it just once.
    bool announced = false;

    ~Handle()
    {
        if (quote != nullptr) {
            curl_slist_free_all(quote);
        }
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
        }
    }
};

// The functions libcurl calls from inside curl_easy_perform, on the thread that called Perform.
// Prepare registers them and passes the client itself as the user pointer.
struct TFtpClientCallbacks {
    static size_t Write(char *data, size_t size, size_t count, void *user)
    {
        auto *client = static_cast<TFtpClient *>(user);
        TFtpClient::Handle &h = *client->m_handle;
        const qint64 bytes = qint64(size * count);
        if (h.target != nullptr) {
            if (h.target->write(data, bytes) != bytes) {
                h.writeFailed = true;
                // Returning fewer bytes than were offered makes libcurl stop with
                // CURLE_WRITE_ERROR.
                return 0;
            }
        } else {
            h.received.append(data, bytes);
        }
        return size_t(bytes);
    }

    static size_t Read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *client = static_cast<TFtpClient *>(user);
        QFile *source = client->m_handle->source;
        if (source == nullptr) {
            return 0;
        }
        const qint64 read = source->read(buffer, qint64(size * count));
        // Zero means the end of the file to libcurl, so a read error needs its own value.
        // Otherwise a broken read would look like a finished upload.
        return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
    }

    static int Progress(void *user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                        curl_off_t uploaded)
    {
        auto *client = static_cast<TFtpClient *>(user);
        // libcurl also reports progress for logins, listings and commands. Those are not shown to
        // the listener, and an abort request is not looked at during them.
        if (!client->m_transferRunning) {
            return 0;
        }
        TFtpClient::Handle &h = *client->m_handle;
        const bool down = client->m_direction == TFtpDirection::Download;
        const qint64 total = down ? downloadTotal : uploadTotal;
        const qint64 done = down ? downloaded : uploaded;
        // The start is announced only when a size or the first bytes are known. An unknown size is
        // passed on as -1.
        if (!h.announced && (total > 0 || done > 0)) {
            h.announced = true;
            if (client->m_listener.workBegin) {
                client->m_listener.workBegin(client->m_direction, total > 0 ? total : -1);
            }
        }
        if (h.announced && client->m_listener.work) {
            client->m_listener.work(client->m_direction, done);
        }
        // The request is used up here, so that it stops one transfer only. A result other than 0
        // makes libcurl end with CURLE_ABORTED_BY_CALLBACK.
        if (client->m_abortRequested) {
            client->m_abortRequested = false;
            return 1;
        }
        return 0;
    }

    static int Debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
    {
        auto *client = static_cast<TFtpClient *>(user);
        // Only the commands and replies of the control connection are traced; file contents and
        // libcurl's own remarks are left out.
        if (!client->m_listener.trace || (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)) {
            return 0;
        }
        const QString text = QString::fromUtf8(data, qsizetype(size));
        // Lines end at a carriage return; a line feed right after it is dropped.
        QString line;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                    ++i;
                }
                // Masking works on a whole line, because it looks for "PASS " at the very start.
                client->m_listener.trace(type == CURLINFO_HEADER_OUT, MaskedTraceLine(line));
                line.clear();
            } else {
                line.append(c);
            }
        }
        // Text that does not end in a line break would otherwise be lost.
        if (!line.isEmpty()) {
            client->m_listener.trace(type == CURLINFO_HEADER_OUT, MaskedTraceLine(line));
        }
        return 0;
    }
};

TFtpClient::TFtpClient() : m_handle(std::make_unique<Handle>())
{
    // Only the global setup is done here. The curl handle itself waits for the first Prepare.
    GlobalInit();
}

// Defined here and not in the header, because destroying the handle needs the full definition of
// Handle.
TFtpClient::~TFtpClient() = default;

QString TFtpClient::PartialPath(const QString &localPath)
{
    return localPath + QStringLiteral(".part");
}

void TFtpClient::Status(const QString &text) const
{
    if (m_listener.status) {
        m_listener.status(text);
    }
}

// Works out an absolute path without asking the server. From "/a/b", the folder "../c" gives
// "/a/c", while "/c" ignores the current folder. Backslashes count as slashes and an empty text
// means the current folder.
QString TFtpClient::ResolveFolder(const QString &folder) const
{
    QString target = Trimmed(folder);
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (target.isEmpty()) {
        return m_currentDir;
    }
    const QString joined = target.startsWith(QLatin1Char('/')) ? target : WithSlash(m_currentDir) + target;
    QStringList parts;
    for (const QString &part : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            // At the root there is nothing left to remove, so "/.." stays "/".
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// Builds the address of a folder, or of a file in it. Folder "/a b/c" with file "d.txt" gives
// "%2Fa%20b/c/d.txt" after the host and port. Without a file name the URL ends in a slash, which
// makes libcurl ask for a listing.
QString TFtpClient::Url(const QString &folder, const QString &fileName) const
{
    // "%2F" first makes the path absolute: the server changes to "/" and
    // then to each folder in turn.
    QString url = QStringLiteral("ftp://%1:%2/").arg(m_connectHost).arg(m_connectPort) + QStringLiteral("%2F");
    QStringList parts;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Each part is encoded on its own, so the slashes between folders remain separators and a
        // "#" or "?" in a name does not cut the URL short.
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    }
    url += parts.isEmpty() ? QStringLiteral("/") : parts.join(QLatin1Char('/')) + QLatin1Char('/');
    if (!fileName.isEmpty()) {
        url += QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    }
    // IPv6 literals need brackets in a URL.
    if (m_connectHost.contains(QLatin1Char(':'))) {
        url.replace(QStringLiteral("ftp://%1:").arg(m_connectHost), QStringLiteral("ftp://[%1]:").arg(m_connectHost));
    }
    return url;
}

// Brings the handle to a known state for one request. It has to come before the method's own
// options and before target or source is set, because it wipes them all. Left as it is, the
// request simply receives data.
void TFtpClient::Prepare(const QString &url)
{
    Handle &h = *m_handle;
    if (h.curl == nullptr) {
        h.curl = curl_easy_init();
        if (h.curl == nullptr) {
            throw EFtpError(QStringLiteral("De FTP-verbinding kon niet worden voorbereid."));
        }
    }
    CURL *c = h.curl;
    // A reset drops the options but keeps the open connection, so the next request can go on
    // without a new login.
    curl_easy_reset(c);
    // After the reset no option points to the old command list any more, so it can be freed.
    if (h.quote != nullptr) {
        curl_slist_free_all(h.quote);
        h.quote = nullptr;
    }
    h.error[0] = '\0';
    h.received.clear();
    // The files of an earlier transfer no longer exist by now. A leftover pointer would send the
    // next listing to one of them.
    h.target = nullptr;
    h.source = nullptr;
    h.writeFailed = false;
    h.announced = false;
    // libcurl copies string options, so the temporary byte arrays here and below may disappear
    // right after the call.
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, h.error);
    // Keeps libcurl from using signals for its time-outs, which do not go well with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // AUTH TLS on every connection; a server without it only where the
    // requirement allows plain text.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(TlsRequired() ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    const QString trusted = m_settings.caFile.isEmpty() ? plonix::tls::TrustedCertificatesFile() : m_settings.caFile;
    curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(trusted).constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_settings.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_settings.timeoutSeconds));
    // A transfer that stands still for the read time-out fails.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // There is no limit on the total time, so a large file may take as long as it needs while data
    // keeps coming.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_settings.timeoutSeconds));
    // libcurl falls back to PASV when the server does not accept EPSV.
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    if (!m_settings.passive) {
        // Active mode: the server opens the data connection to us, and "-" lets libcurl pick the
        // local address.
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    }
    QString user = m_settings.user;
    QString password = m_settings.password;
    const TFtpProxy &proxy = m_settings.proxy;
    switch (proxy.type) {
    case TFtpProxyType::None:
        break;
    case TFtpProxyType::HttpProxyWithFtp:
        curl_easy_setopt(c, CURLOPT_PROXY,
                         QStringLiteral("http://%1:%2").arg(proxy.host).arg(proxy.port > 0 ? proxy.port : 8080).toUtf8().constData());
        // Asks the proxy for a tunnel with CONNECT and speaks real FTP through it. Without this
        // libcurl would send the proxy an HTTP request for the ftp address.
        curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!proxy.user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy.user.toUtf8().constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy.password.toUtf8().constData());
        }
        break;
    case TFtpProxyType::UserSite:
    case TFtpProxyType::UserPass: {
        // The proxy is spoken to as the server (Connect points the
        // connection at it); the login names the real one: "user@site", or
        // "user@proxyuser@site" with the password "password@proxypassword".
        const QString site = m_port == 21 ? m_host : QStringLiteral("%1:%2").arg(m_host).arg(m_port);
        // The port is named only when it is not 21: user "u" on host "files" logs in as "u@files",
        // and with port 2121 as "u@files:2121".
        if (proxy.type == TFtpProxyType::UserSite) {
            user = QStringLiteral("%1@%2").arg(m_settings.user, site);
        } else {
            user = QStringLiteral("%1@%2@%3").arg(m_settings.user, proxy.user, site);
            password = QStringLiteral("%1@%2").arg(m_settings.password, proxy.password);
        }
        break;
    }
    default:
        // libcurl sends USER first and allows no command before the login,
        // so the proxies that want "SITE", "OPEN" or a login of their own
        // ahead of the real one cannot be spoken to.
        throw EFtpError(QStringLiteral("Het proxytype %1 wordt niet ondersteund; kies fpcmNone, fpcmHttpProxyWithFtp, "
                                       "fpcmUserSite of fpcmUserPass.")
                            .arg(FtpProxyTypeNames().value(int(proxy.type))));
    }
    curl_easy_setopt(c, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TFtpClientCallbacks::Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &TFtpClientCallbacks::Read);
    curl_easy_setopt(c, CURLOPT_READDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TFtpClientCallbacks::Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    // The debug callback is called only in verbose mode.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &TFtpClientCallbacks::Debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
}

// The proxy password counts too, as it also travels over the connection. The outcome helps decide
// whether TLS is required.
bool TFtpClient::PasswordSent() const
{
    return !m_settings.password.isEmpty() || !m_settings.proxy.password.isEmpty();
}

bool TFtpClient::TlsRequired() const
{
    return plonix::tls::TlsRequired(m_settings.tls, PasswordSent());
}

// Runs the prepared request and turns a failure into an EFtpError with a readable text and the
// libcurl code. The argument is a phrase that fits into those texts. Failures to find, reach,
// secure or log in to the server also clear m_connected; the other cases leave it as it was.
void TFtpClient::Perform(const QString &what)
{
    Handle &h = *m_handle;
    const CURLcode result = curl_easy_perform(h.curl);
    if (result == CURLE_OK) {
        return;
    }
    // Messages name the server the user asked for, even when the connection itself goes to a
    // proxy.
    const QString server = m_host;
    // The buffer was emptied by Prepare, so any text in it belongs to this request. If libcurl
    // wrote none, the general text for the code is used.
    const QString detail = h.error[0] != '\0' ? QString::fromUtf8(h.error) : QString::fromUtf8(curl_easy_strerror(result));
    QString text;
    switch (result) {
    case CURLE_LOGIN_DENIED:
        text = QStringLiteral("Aanmelden op de FTP-server %1 is geweigerd: controleer de gebruikersnaam en het "
                              "wachtwoord.")
                   .arg(server);
        m_connected = false;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        text = QStringLiteral("De FTP-server %1 (of de proxy) is niet gevonden.").arg(server);
        m_connected = false;
        break;
    case CURLE_COULDNT_CONNECT:
        text = QStringLiteral("Er kan geen verbinding gemaakt worden met de FTP-server %1.").arg(server);
        m_connected = false;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = QStringLiteral("De FTP-server %1 antwoordt niet binnen %2 seconden (%3).")
                   .arg(server)
                   .arg(m_settings.timeoutSeconds)
                   .arg(what);
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        text = QStringLiteral("%1 is niet gevonden op de FTP-server.").arg(what);
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        text = QStringLiteral("De FTP-server %1 weigert de toegang tot %2.").arg(server, what);
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        text = QStringLiteral("De overdracht van %1 is afgebroken.").arg(what);
        break;
    case CURLE_WRITE_ERROR:
        text = h.writeFailed ? QStringLiteral("Het lokale bestand voor %1 kon niet geschreven worden.").arg(what)
                             : QStringLiteral("Fout bij het schrijven van %1: %2").arg(what, detail);
        break;
    case CURLE_QUOTE_ERROR:
        text = QStringLiteral("De FTP-server %1 weigerde de opdracht voor %2 (%3).").arg(server, what, detail);
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_BAD_FILE_LIST:
        text = QStringLiteral("De verbinding met de FTP-server %1 is verbroken tijdens %2.").arg(server, what);
        break;
    case CURLE_USE_SSL_FAILED:
        text = plonix::tls::NoTlsRefusal(QStringLiteral("FTP-server"), server, PasswordSent(), m_settings.tlsAllowedBy);
        m_connected = false;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        text = QStringLiteral("De beveiligde verbinding (FTPS) met de FTP-server %1 kon niet worden opgezet: %2")
                   .arg(server, detail);
        m_connected = false;
        break;
    default:
        text = QStringLiteral("Fout bij de FTP-server %1 tijdens %2: %3").arg(server, what, detail);
        break;
    }
    throw EFtpError(text, int(result));
}

void TFtpClient::Connect(const TFtpConnectionSettings &settings)
{
    m_settings = settings;
    QString server = Trimmed(settings.server);
    if (server.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
        server = server.mid(6);
    }
    while (server.endsWith(QLatin1Char('/'))) {
        server.chop(1);
    }
    m_port = 21;
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    // Only a single colon separates a port: "files:2121" gives host "files" and port 2121. An IPv6
    // literal has more colons and is kept whole.
    if (colon > 0 && server.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int port = server.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            m_port = port;
            server = server.left(colon);
        }
    }
    // A slash or "@" in the name would change which part of the URL is read as the host.
    if (server.isEmpty() || server.contains(QLatin1Char('/')) || server.contains(QLatin1Char('@'))) {
        throw EFtpError(QStringLiteral("De naam van de FTP-server \"%1\" is ongeldig.").arg(settings.server));
    }
    m_host = server;
    m_connectHost = m_host;
    m_connectPort = m_port;
    const TFtpProxyType proxyType = settings.proxy.type;
    if (proxyType == TFtpProxyType::UserSite || proxyType == TFtpProxyType::UserPass) {
        // These proxies are FTP servers themselves: the connection goes to
        // them and the login tells them where to go on.
        if (Trimmed(settings.proxy.host).isEmpty()) {
            throw EFtpError(QStringLiteral("Bij proxytype %1 hoort een proxy host; vul \"Proxyserver:\" in.")
                                .arg(FtpProxyTypeNames().value(int(proxyType))));
        }
        m_connectHost = Trimmed(settings.proxy.host);
        m_connectPort = settings.proxy.port > 0 ? settings.proxy.port : 21;
    }
    m_connected = false;
    Status(QStringLiteral("Verbinden met %1...").arg(m_host));
    // The first command logs in; libcurl keeps the connection for the next.
    Prepare(QStringLiteral("ftp://%1:%2/")
                .arg(m_connectHost.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(m_connectHost) : m_connectHost)
                .arg(m_connectPort));
    // Logs in without fetching a listing. The URL names no folder, so the server stays in the
    // folder it gives after login.
    curl_easy_setopt(m_handle->curl, CURLOPT_NOBODY, 1L);
    Perform(QStringLiteral("het aanmelden"));
    char *entry = nullptr;
    curl_easy_getinfo(m_handle->curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    // The path belongs to the curl handle, so it is copied at once. Being absolute, it is resolved
    // without the old m_currentDir. If the server reports no absolute path, the root is used.
    m_currentDir = entry != nullptr && entry[0] == '/' ? ResolveFolder(QString::fromUtf8(entry)) : QStringLiteral("/");
    m_connected = true;
    Status(QStringLiteral("Verbonden met %1.").arg(m_host));
}

// Can be called at any time, also twice: the listener is told only when there was a connection.
void TFtpClient::Disconnect()
{
    if (m_handle->curl != nullptr) {
        // Closing the handle sends QUIT on the connection it keeps.
        curl_easy_cleanup(m_handle->curl);
        // The next Prepare sees the null and makes a new handle.
        m_handle->curl = nullptr;
    }
    // The state is updated before the listener is called, so that it already finds the client
    // disconnected.
    const bool was = m_connected;
    m_connected = false;
    m_transferRunning = false;
    if (was) {
        Status(QStringLiteral("Verbinding verbroken."));
        if (m_listener.disconnected) {
            m_listener.disconnected();
        }
    }
}

QByteArray TFtpClient::ListRaw()
{
    Prepare(Url(m_currentDir));
    Perform(QStringLiteral("het ophalen van de inhoud van %1").arg(m_currentDir));
    return m_handle->received;
}

std::vector<TFtpEntry> TFtpClient::List()
{
    return ParseFtpListing(ListRaw());
}

// Enters a folder by listing it, so the caller gets the contents without a second request.
// m_currentDir changes only after success; a folder that is missing or refused leaves the client
// where it was.
std::vector<TFtpEntry> TFtpClient::ChangeDir(const QString &folder)
{
    const QString target = ResolveFolder(folder);
    Prepare(Url(target));
    Perform(QStringLiteral("de map %1").arg(target));
    m_currentDir = target;
    return ParseFtpListing(m_handle->received);
}

// Asks for the size without fetching the contents. The result is -1 when the server does not tell
// it.
qint64 TFtpClient::FileSize(const QString &name)
{
    if (!IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" is geen geldige bestandsnaam.").arg(name));
    }
    Prepare(Url(m_currentDir, name));
    curl_easy_setopt(m_handle->curl, CURLOPT_NOBODY, 1L);
    Perform(QStringLiteral("het bestand %1").arg(name));
    curl_off_t size = -1;
    curl_easy_getinfo(m_handle->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

// Receives into a ".part" file and gives it the real name only once it is complete, so an existing
// file survives a failed fresh download. After a failure the partial file stays, and a later call
// with resume goes on from there.
void TFtpClient::Download(const QString &name, const QString &localPath, bool resume)
{
    if (!IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" op de FTP-server is geen geldige bestandsnaam.").arg(name));
    }
    const QString partial = PartialPath(localPath);
    // With no partial file present, an existing local file is taken as the unfinished one and
    // becomes the partial file.
    if (resume && !QFileInfo(partial).isFile() && QFileInfo(localPath).isFile()) {
        QFile::remove(partial);
        if (!QFile::rename(localPath, partial)) {
            throw EFtpError(QStringLiteral("Het bestand %1 kon niet hervat worden.").arg(localPath));
        }
    }
    QFile file(partial);
    if (!file.open(resume ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw EFtpError(QStringLiteral("Het bestand %1 kon niet aangemaakt worden: %2").arg(partial, file.errorString()));
    }
    // With 1000 bytes already present the server is asked to start at byte 1000, and the append
    // mode puts the rest behind them. With nothing present it is an ordinary download.
    const qint64 offset = resume ? file.size() : 0;
    Prepare(Url(m_currentDir, name));
    // Set after Prepare, which would clear it again.
    m_handle->target = &file;
    if (offset > 0) {
        curl_easy_setopt(m_handle->curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    }
    m_direction = TFtpDirection::Download;
    m_transferRunning = true;
    // An abort asked for before this transfer must not stop it.
    m_abortRequested = false;
    Status(QStringLiteral("Downloaden van %1...").arg(name));
    try {
        Perform(QStringLiteral("het downloaden van %1").arg(name));
    } catch (...) {
        m_transferRunning = false;
        file.close();
        // The listener also gets its end signal on failure, before the exception goes on to the
        // caller.
        if (m_listener.workEnd) {
            m_listener.workEnd();
        }
        throw;
    }
    m_transferRunning = false;
    // An empty file brings no bytes and no total, so progress never announced it. The start is
    // reported here to give the listener a begin before the end.
    if (!m_handle->announced && m_listener.workBegin) {
        m_listener.workBegin(TFtpDirection::Download, file.size());
    }
    // Writes are buffered, so a full disk may show up only now. The result is checked before the
    // old file is removed.
    const bool flushed = file.flush();
    file.close();
    if (m_listener.workEnd) {
        m_listener.workEnd();
    }
    if (!flushed) {
        throw EFtpError(QStringLiteral("Het bestand %1 kon niet geschreven worden.").arg(partial));
    }
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(localPath);
    if (!QFile::rename(partial, localPath)) {
        throw EFtpError(QStringLiteral("Het gedownloade bestand %1 kon niet hernoemd worden naar %2.").arg(partial, localPath));
    }
}

// Sends the file straight to its final name on the server; there is no partial name and no resume
// here.
void TFtpClient::Upload(const QString &localPath, const QString &name)
{
    if (!IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" is geen geldige bestandsnaam.").arg(name));
    }
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFtpError(QStringLiteral("Het bestand %1 kon niet geopend worden: %2").arg(localPath, file.errorString()));
    }
    Prepare(Url(m_currentDir, name));
    m_handle->source = &file;
    curl_easy_setopt(m_handle->curl, CURLOPT_UPLOAD, 1L);
    // The size gives the progress callback its total and lets libcurl notice when fewer bytes were
    // sent than promised.
    curl_easy_setopt(m_handle->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    m_direction = TFtpDirection::Upload;
    m_transferRunning = true;
    m_abortRequested = false;
    Status(QStringLiteral("Uploaden van %1...").arg(name));
    try {
        Perform(QStringLiteral("het uploaden van %1").arg(name));
    } catch (...) {
        m_transferRunning = false;
        if (m_listener.workEnd) {
            m_listener.workEnd();
        }
        throw;
    }
    m_transferRunning = false;
    if (m_listener.workEnd) {
        m_listener.workEnd();
    }
}

// Sends one raw FTP command. A refusal by the server comes back as CURLE_QUOTE_ERROR, which
// Perform reports together with the given phrase. The command text is sent as it is, so callers
// check names first.
void TFtpClient::Command(const QString &command, const QString &what)
{
    Prepare(Url(m_currentDir));
    // Kept in the handle so that the list outlives the request; the next Prepare or the destructor
    // frees it.
    m_handle->quote = curl_slist_append(nullptr, command.toUtf8().constData());
    curl_easy_setopt(m_handle->curl, CURLOPT_QUOTE, m_handle->quote);
    // Leaves out the listing that the folder URL would otherwise fetch.
    curl_easy_setopt(m_handle->curl, CURLOPT_NOBODY, 1L);
    Perform(what);
}

void TFtpClient::DeleteFile(const QString &name)
{
    if (!IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" is geen geldige bestandsnaam.").arg(name));
    }
    Command(QStringLiteral("DELE ") + name, QStringLiteral("het verwijderen van %1").arg(name));
}

void TFtpClient::RemoveDir(const QString &name)
{
    if (!IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" is geen geldige mapnaam.").arg(name));
    }
    Command(QStringLiteral("RMD ") + name, QStringLiteral("het verwijderen van de map %1").arg(name));
}

void TFtpClient::MakeDir(const QString &name)
{
    if (!IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" is geen geldige mapnaam.").arg(name));
    }
    Command(QStringLiteral("MKD ") + name, QStringLiteral("het aanmaken van de map %1").arg(name));
}

// Downloads a file, or a folder with everything below it except links. The entry must lie in the
// client's current folder, and the client is brought back there afterwards. A local name replaces
// the entry's own name for this one item only; children keep theirs.
void DownloadFtpEntry(TFtpClient &client, const TFtpEntry &entry, const QString &localFolder,
                      const QString &localName, bool resume, const TResumeQuestion &askResume,
                      const std::function<void()> &afterEntry)
{
    const QString name = localName.isEmpty() ? entry.name : localName;
    // Both names are checked: the first comes from the server and the second becomes part of a
    // local path.
    if (!IsSafeEntryName(entry.name) || !IsSafeEntryName(name)) {
        throw EFtpError(QStringLiteral("De naam \"%1\" op de FTP-server is geen geldige bestandsnaam; het bestand "
                                       "is niet gedownload.")
                            .arg(entry.name));
    }
    if (plonix::os::IsWindowsPath(localFolder)) {
        throw EFtpError(plonix::os::WindowsPathError(localFolder).Message());
    }
    const QString folder = WithSlash(localFolder);
    if (!entry.directory) {
        const QString localPath = folder + name;
        bool resumeThis = false;
        if (resume && (QFileInfo(localPath).isFile() || QFileInfo(TFtpClient::PartialPath(localPath)).isFile())) {
            // Answer 1 resumes, 3 skips the file without calling afterEntry, and any other answer
            // downloads it afresh. With no question to ask, 2 is assumed and the file is fetched
            // from the start.
            const int answer = askResume ? askResume(localPath) : 2;
            if (answer == 3) {
                return;
            }
            resumeThis = answer == 1;
        }
        client.Download(entry.name, localPath, resumeThis);
        if (afterEntry) {
            afterEntry();
        }
        return;
    }
    // This is a copy of its own, so the requests made for the children do not disturb the loop.
    const std::vector<TFtpEntry> entries = client.ChangeDir(entry.name);
    const QString subfolder = folder + name + QLatin1Char('/');
    QDir().mkpath(subfolder);
    try {
        if (QFileInfo(subfolder).isDir()) {
            for (const TFtpEntry &child : entries) {
                // Links are not followed, because one that points to a higher folder could make
                // the recursion go round forever.
                if (child.link) {
                    continue;
                }
                DownloadFtpEntry(client, child, subfolder, QString(), resume, askResume, afterEntry);
            }
        }
    } catch (...) {
        // Goes back up before passing the error on, so the caller's current folder is still the
        // one it started from.
        client.ChangeDir(QStringLiteral(".."));
        throw;
    }
    client.ChangeDir(QStringLiteral(".."));
    if (afterEntry) {
        afterEntry();
    }
}
