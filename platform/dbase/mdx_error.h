#pragma once

// The one error the production-index code throws. The reason code lets the
// table layer choose its own (Dutch) message; what() carries the file and an
// English technical reason for the log.
//
// kDamaged is the answer to every inconsistency found in an index file (a
// loop, a count that lies, a pointer out of range, keys out of order, an
// update that never finished): the caller rebuilds the index from the table.

#include <QString>

#include <stdexcept>

namespace plonix::dbase {

class MdxError : public std::runtime_error {
public:
    enum class Code {
        kBadExpression,   // a key expression that cannot be parsed or typed
        kUnknownField,    // a key expression names a field the table lacks
        kDamaged,         // the index file is inconsistent: rebuild it
        kIo,              // the file cannot be opened, read or written
        kExists,          // Create over an existing file
        kInvalidArgument, // a tag number, key length or definition out of range
        kReadOnly,        // a change asked of a handle opened read-only
    };

    MdxError(Code code, const QString &file, const QString &reason);

    Code code() const { return m_code; }
    const QString &file() const { return m_file; }
    const QString &reason() const { return m_reason; }

private:
    Code m_code;
    QString m_file;
    QString m_reason;
};

}  // namespace plonix::dbase
