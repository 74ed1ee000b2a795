#pragma once

// The one exception class of the dBASE engine. Every failure of a table, memo
// or index file is reported as a DbaseError with a code that the table layer
// maps to its own (Dutch) message, the file concerned and an English technical
// reason for the log. The engine never waits for a lock: a refused lock is
// reported at once with the code RecordLocked or TableInUse, so that the layer
// above decides how long to retry.

#include <QString>

#include <stdexcept>

namespace plonix::dbase {

enum class ErrorCode {
    FileNotFound,     // the table (or its memo file) does not exist
    AccessDenied,     // the operating system refused to open or write the file
    TableInUse,       // exclusive open refused (others have it open), or shared open while
                      // another holds it exclusively
    RecordLocked,     // another handle holds the record lock
    TableDamaged,     // header, descriptors or records are not a valid dBASE table
    MemoDamaged,      // the .DBT file or a memo pointer is invalid
    IndexMissing,     // the header marks a production index but the .MDX file is gone
    IndexDamaged,     // the .MDX file failed its checks (rebuild it from the table)
    IndexNotFound,    // no tag of that name or number
    FieldNotFound,    // no field of that name or number
    InvalidValue,     // a value that does not fit the field (too long a number, bad date)
    InvalidState,     // an operation in the wrong state (post without edit, no current record)
    InvalidArgument,  // a bad definition or parameter
    NotSupported,     // a file level or field type this engine does not handle
    AlreadyExists,    // create refused: the file exists
    IoError,          // a read or write failed
};

// The name of the code ("RecordLocked"), for logs and tests.
const char *ErrorCodeName(ErrorCode code);

class DbaseError : public std::runtime_error {
public:
    DbaseError(ErrorCode code, const QString &file, const QString &reason);

    ErrorCode Code() const { return m_code; }
    const QString &File() const { return m_file; }
    const QString &Reason() const { return m_reason; }

private:
    ErrorCode m_code;
    QString m_file;
    QString m_reason;
};

}  // namespace plonix::dbase
