/*
 * Gives each error code a fixed name and builds the message text of DbaseError from code, reason
 * and file.
 */
#include "platform/dbase/dbase_error.h"

namespace plonix::dbase {

const char *ErrorCodeName(ErrorCode code)
{
    // There is no default, so a compiler can warn about a code without a name; a value outside the
    // enum ends at "Unknown".
    switch (code) {
    case ErrorCode::FileNotFound: return "FileNotFound";
    case ErrorCode::AccessDenied: return "AccessDenied";
    case ErrorCode::TableInUse: return "TableInUse";
    case ErrorCode::RecordLocked: return "RecordLocked";
    case ErrorCode::TableDamaged: return "TableDamaged";
    case ErrorCode::MemoDamaged: return "MemoDamaged";
    case ErrorCode::IndexMissing: return "IndexMissing";
    case ErrorCode::IndexDamaged: return "IndexDamaged";
    case ErrorCode::IndexNotFound: return "IndexNotFound";
    case ErrorCode::FieldNotFound: return "FieldNotFound";
    case ErrorCode::InvalidValue: return "InvalidValue";
    case ErrorCode::InvalidState: return "InvalidState";
    case ErrorCode::InvalidArgument: return "InvalidArgument";
    case ErrorCode::NotSupported: return "NotSupported";
    case ErrorCode::AlreadyExists: return "AlreadyExists";
    case ErrorCode::IoError: return "IoError";
    }
    return "Unknown";
}

// RecordLocked with file "A.DBF" and reason "busy" gives "RecordLocked: busy (A.DBF)"; an empty
// file name drops the brackets.
static std::string WhatText(ErrorCode code, const QString &file, const QString &reason)
{
    QString text = QString::fromLatin1(ErrorCodeName(code)) + QStringLiteral(": ") + reason;
    if (!file.isEmpty())
        text += QStringLiteral(" (") + file + QStringLiteral(")");
    return text.toStdString();
}

// The base class is built before the members, so the text is made from the parameters.
DbaseError::DbaseError(ErrorCode code, const QString &file, const QString &reason)
    : std::runtime_error(WhatText(code, file, reason)), m_code(code), m_file(file), m_reason(reason)
{
}

}  // namespace plonix::dbase
