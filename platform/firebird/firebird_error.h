#pragma once

// The one exception of the Firebird layer.
//
// Every failed call into the client library becomes a FirebirdError that
// carries what the library said: the status text (all its lines, joined by
// line breaks, as the library words them), the SQL code and SQLSTATE, and the
// error codes of the status vector so a caller can tell a refused login from
// a missing database without parsing text. Errors of our own (a parameter
// that cannot be converted, a statement used out of turn) carry SQL code 0
// and no error codes.
//
// The text never holds a password: the library does not put one in its
// messages and this layer adds none.

#include <QString>

#include <stdexcept>
#include <vector>

namespace plonix::firebird {

class FirebirdError : public std::runtime_error {
public:
    FirebirdError(const QString &text, int sqlCode, const QString &sqlState, std::vector<long> errorCodes,
                  std::vector<int> osErrors);
    explicit FirebirdError(const QString &text);

    const QString &Text() const { return m_text; }
    int SqlCode() const { return m_sqlCode; }
    const QString &SqlState() const { return m_sqlState; }
    // The Firebird error codes (isc_...) of the status vector, in order.
    const std::vector<long> &ErrorCodes() const { return m_errorCodes; }
    // The operating-system error numbers (errno) the status vector names.
    const std::vector<int> &OsErrors() const { return m_osErrors; }
    bool HasErrorCode(long code) const;

    // The login was refused: unknown user or wrong password.
    bool IsLoginFailure() const;
    // The server could not be reached (no server, refused, unknown host).
    bool IsNetworkFailure() const;
    // The database file does not exist (what a create can mend). From a
    // server, whose reason comes as text only, any failure to open the file
    // counts; a create then still never overwrites a file that exists.
    bool IsMissingDatabase() const;

private:
    QString m_text;
    int m_sqlCode = 0;
    QString m_sqlState;
    std::vector<long> m_errorCodes;
    std::vector<int> m_osErrors;
};

}  // namespace plonix::firebird
