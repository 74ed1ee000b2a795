/*
 * Joins file and reason into the what() text once, at construction, and keeps both parts for
 * separate access.
 */
#include "platform/dbase/mdx_error.h"

namespace plonix::dbase {

namespace {
std::string Compose(const QString &file, const QString &reason)
{
    // Without a file, no leading ": " appears.
    if (file.isEmpty())
        return reason.toStdString();
    const QString text = file + QStringLiteral(": ") + reason;
    return text.toStdString();
}
}  // namespace

MdxError::MdxError(Code code, const QString &file, const QString &reason)
    : std::runtime_error(Compose(file, reason)), m_code(code), m_file(file), m_reason(reason)
{
}

}  // namespace plonix::dbase
