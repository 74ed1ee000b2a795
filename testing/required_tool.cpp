/*
 * Looks up the outside tools tests need and words the report when one is missing; UnderCi picks
 * that wording and also whether PLONIX_REQUIRE_TOOL fails or skips.
 */
#include "testing/required_tool.h"

#include <QStandardPaths>

namespace plonix::testing {

bool UnderCi()
{
    const QString value = qEnvironmentVariable("CI").trimmed().toLower();
    return !value.isEmpty() && value != QStringLiteral("0") && value != QStringLiteral("false")
           && value != QStringLiteral("no");
}

QString FindTool(const QString &program, const QStringList &folders)
{
    // The given folders win over PATH, which is searched only when they hold no such executable.
    if (!folders.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(program, folders);
        if (!found.isEmpty())
            return found;
    }
    return QStandardPaths::findExecutable(program);
}

std::string MissingToolText(const std::string &what)
{
    return "missing tool: " + what + (UnderCi() ? " (CI is set: make test installs it with tools/install-deps.sh)"
                                                : " (tools/install-deps.sh installs it)");
}

}  // namespace plonix::testing
