#pragma once

// The exception family of ZunoComm's mail components and the English texts
// they carry.
//
// Every failure of the socket layer, the dial-up component, the message
// model and the MIME coders is one of these. They all derive from
// TMailError, so a caller that only reports can catch that one class; the
// texts are the components' own (English, as the components have always
// reported them) and are meant for the log and for the session's warning.

#include <QString>

#include <exception>
#include <string>

class TMailError : public std::exception {
public:
    explicit TMailError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A socket, library-call or protocol-layer failure with a number.
class ESocketError : public TMailError {
public:
    ESocketError(int number, QString message) : TMailError(std::move(message)), m_number(number) {}
    int Number() const { return m_number; }

private:
    int m_number;
};

// A failure reply of the server: the message is the reply line as received.
class EServerError : public TMailError {
public:
    using TMailError::TMailError;
};

// A message longer than its announced size, or announced larger than the
// most taken at all: it is not taken and stays on the server, and the
// session can go on.
class EMessageTooLarge : public EServerError {
public:
    using EServerError::EServerError;
};

class ETimedOutError : public TMailError {
public:
    ETimedOutError();
};

class ECanceledError : public TMailError {
public:
    ECanceledError();
};

class EWinsockDLLError : public TMailError {
public:
    using TMailError::TMailError;
};

// Decoding failures inside the MIME coders ("Invalid Character", "Cannot find
// boundary", ...). The decoder turns them into its "original.eml" path.
class EMessageParserError : public TMailError {
public:
    using TMailError::TMailError;
};

// Validation failures of a message ("The address of sender is required").
class EMessageError : public TMailError {
public:
    using TMailError::TMailError;
};

// "Paragraph is too large" and the other plain failures of the coders.
class EMailCoderError : public TMailError {
public:
    using TMailError::TMailError;
};

// A dial-up failure; Code is the dial-up error number.
class ERASError : public TMailError {
public:
    ERASError(int code, QString message) : TMailError(std::move(message)), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

// The numbered texts of the socket layer and the clients.
inline constexpr int kErrTimedOut = 57000;
inline constexpr int kErrCanceled = 57001;
inline constexpr int kErrServerRequired = 57002;
inline constexpr int kErrInvalidWinsockVersion = 57003;
inline constexpr int kErrResolveHost = 57004;
inline constexpr int kErrServiceNameRequired = 57005;
inline constexpr int kErrNotConnected = 57008;
inline constexpr int kErrFunctionNotFound = 57010;
inline constexpr int kErrWinsockNotLoaded = 57011;
inline constexpr int kErrWinsockNotFound = 57012;
inline constexpr int kErrMailMessageRequired = 57102;
inline constexpr int kErrUserNameRequired = 57103;
inline constexpr int kErrPasswordRequired = 57104;

// WinSock numbers the layer reports under (system errors are mapped onto
// them, so the texts in logs stay the ones the users know).
inline constexpr int kWsaWouldBlock = 10035;
inline constexpr int kWsaConnReset = 10054;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnRefused = 10061;
inline constexpr int kWsaHostNotFound = 11001;

// The text of a number: the table's text, or "Error #" and the number.
QString SocketErrorText(int number);
// The WinSock number for a POSIX errno value (10000 + the nearest WinSock
// meaning; unknown values give "Error #" texts through SocketErrorText).
int WinsockNumberForErrno(int error);
