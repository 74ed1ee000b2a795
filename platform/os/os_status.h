#pragma once

// The outcome of an operating-system request of this layer.
//
// Requests that Windows answered and that have no counterpart here (service
// control, registry reads) answer NotAvailable with a Dutch text, so a caller
// can never take them for a success. Failed carries the reason in Dutch,
// ready for the message service.

#include <QString>

namespace plonix::os {

class OsStatus {
public:
    enum class Code { Ok, NotAvailable, Failed };

    OsStatus() = default;
    static OsStatus Ok() { return OsStatus(); }
    static OsStatus NotAvailable(const QString &message) { return OsStatus(Code::NotAvailable, message); }
    static OsStatus Failed(const QString &message) { return OsStatus(Code::Failed, message); }

    bool IsOk() const { return m_code == Code::Ok; }
    Code GetCode() const { return m_code; }
    const QString &Message() const { return m_message; }

private:
    OsStatus(Code code, const QString &message) : m_code(code), m_message(message) { }

    Code m_code = Code::Ok;
    QString m_message;
};

}  // namespace plonix::os
