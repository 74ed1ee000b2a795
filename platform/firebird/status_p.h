#pragma once

// The status vector of the client library and its conversion to
// FirebirdError, shared by the .cpp files of this layer.

#include "platform/firebird/firebird_error.h"

#include <ibase.h>

#include <QByteArray>

namespace plonix::firebird::detail {

struct Status {
    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
    ISC_STATUS *operator&() { return vector; }
    bool Failed() const { return vector[0] == 1 && vector[1] != 0; }
};

// The error the status vector describes; `context` (when not empty) goes
// before the library's text on a line of its own.
FirebirdError ErrorFromStatus(const Status &status, const QString &context = QString());

// Raises when the call failed.
inline void Check(const Status &status, const QString &context = QString())
{
    if (status.Failed()) {
        throw ErrorFromStatus(status, context);
    }
}

// A parameter buffer (database or transaction) built cluster by cluster.
class ParameterBuffer {
public:
    explicit ParameterBuffer(char version) { m_bytes.append(version); }
    void Add(char item) { m_bytes.append(item); }
    void AddString(char item, const QByteArray &value);
    void AddInt(char item, int value);
    const char *Data() const { return m_bytes.constData(); }
    short Length() const { return static_cast<short>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

}  // namespace plonix::firebird::detail
