/*
 * Turns the client library's status vector into a FirebirdError and encodes the byte buffers that
 * carry connection and transaction options. ErrorFromStatus collects the Firebird codes and system
 * error numbers first and the readable text after that. The questions a caller can ask of the
 * exception are then answered from those collected numbers, never from the text.
 */
#include "platform/firebird/firebird_error.h"

#include "platform/firebird/status_p.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace plonix::firebird {

FirebirdError::FirebirdError(const QString &text, int sqlCode, const QString &sqlState, std::vector<long> errorCodes,
                             std::vector<int> osErrors)
    : std::runtime_error(text.toStdString()),
      m_text(text),
      m_sqlCode(sqlCode),
      m_sqlState(sqlState),
      m_errorCodes(std::move(errorCodes)),
      m_osErrors(std::move(osErrors))
{
}

FirebirdError::FirebirdError(const QString &text) : FirebirdError(text, 0, QString(), {}, {}) { }

bool FirebirdError::HasErrorCode(long code) const
{
    return std::find(m_errorCodes.begin(), m_errorCodes.end(), code) != m_errorCodes.end();
}

bool FirebirdError::IsLoginFailure() const
{
    return HasErrorCode(isc_login);
}

bool FirebirdError::IsNetworkFailure() const
{
    return HasErrorCode(isc_network_error) || HasErrorCode(isc_net_connect_err) || HasErrorCode(isc_net_lookup_err) ||
           HasErrorCode(isc_net_read_err) || HasErrorCode(isc_net_write_err);
}

bool FirebirdError::IsMissingDatabase() const
{
    // Both codes are required: the first stands for any input or output error on the file, the
    // second narrows it to opening the file.
    if (!HasErrorCode(isc_io_error) || !HasErrorCode(isc_io_open_err)) {
        return false;
    }
    // A server sends its operating system's reason as text only (and its
    // numbers would be another system's anyway).
    return m_osErrors.empty() || std::find(m_osErrors.begin(), m_osErrors.end(), ENOENT) != m_osErrors.end();
}

namespace detail {

// Walks the vector as a row of tagged entries. For gds, code, string, pointer, unix, 2, end the
// index goes 0, 2, 4, 6, which yields one Firebird code and the system error 2. A context, when
// given, becomes the first line of the text.
FirebirdError ErrorFromStatus(const Status &status, const QString &context)
{
    // The codes first: fb_interpret walks (and so moves) its own pointer.
    std::vector<long> codes;
    std::vector<int> osErrors;
    // Stopping one short of the vector's length keeps the value at i + 1 inside the array even
    // without an end marker.
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status.vector[i] != isc_arg_end;) {
        const ISC_STATUS kind = status.vector[i];
        // Warnings come after the errors; their codes must not be taken for reasons of the
        // failure.
        if (kind == isc_arg_warning) {
            break;
        }
        switch (kind) {
        case isc_arg_gds:
            codes.push_back(static_cast<long>(status.vector[i + 1]));
            i += 2;
            break;
        case isc_arg_unix:
            osErrors.push_back(static_cast<int>(status.vector[i + 1]));
            i += 2;
            break;
        // This kind takes three places, tag, length and pointer. Stepping by two would read the
        // pointer as the next tag.
        case isc_arg_cstring:
            i += 3;
            break;
        default:
            i += 2;
            break;
        }
    }

    QStringList lines;
    if (!context.isEmpty()) {
        lines << context;
    }
    const ISC_STATUS *walk = status.vector;
    char buffer[1024];
    // Each call writes one message and moves the pointer on to the next; 0 means there are no
    // more.
    while (fb_interpret(buffer, sizeof buffer, &walk) > 0) {
        lines << QString::fromUtf8(buffer).trimmed();
    }
    // A context alone does not say what went wrong, so it does not count as a message.
    if (lines.isEmpty() || (lines.size() == 1 && !context.isEmpty())) {
        lines << QStringLiteral("Onbekende Firebird-fout");
    }
    // Five characters and the closing zero.
    char sqlState[6] = {};
    fb_sqlstate(sqlState, status.vector);
    return FirebirdError(lines.join(QLatin1Char('\n')), static_cast<int>(isc_sqlcode(status.vector)),
                         QString::fromLatin1(sqlState), std::move(codes), std::move(osErrors));
}

// Writes the item, one length byte and the bytes. One byte can count no further than 255, hence
// the cut.
void ParameterBuffer::AddString(char item, const QByteArray &value)
{
    const QByteArray cut = value.left(255);
    m_bytes.append(item);
    m_bytes.append(static_cast<char>(cut.size()));
    m_bytes.append(cut);
}

// Writes the item, the length 4 and the value with its low byte first, whatever the byte order of
// the machine: 8192 (hex 2000) becomes 00 20 00 00.
void ParameterBuffer::AddInt(char item, int value)
{
    m_bytes.append(item);
    m_bytes.append(char(4));
    for (int shift = 0; shift < 32; shift += 8) {
        m_bytes.append(static_cast<char>((static_cast<unsigned>(value) >> shift) & 0xFF));
    }
}

}  // namespace detail

}  // namespace plonix::firebird
