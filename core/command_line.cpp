/*
 * Finds switches in the argument list afresh on each call. The lookups share one backward search
 * over ProgramArguments(), which prefers a list set by a host to the application's own. The
 * interval readers fill their output even when the switch is absent, so the returned bool decides
 * whether the number means anything.
 */
#include "core/command_line.h"

#include "core/general/text_functions.h"

#include <QCoreApplication>

#include <optional>

namespace {

// Unset means the application's own arguments; a list that is set but empty means no arguments at
// all.
std::optional<QStringList> g_arguments;

QString WithoutLeadingSlash(const QString &text) {
    return text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
}

// The value of the last argument that is the switch; nothing when none is.
std::optional<QString> FindSwitch(const QString &switchName) {
    const QStringList arguments = ProgramArguments();
    for (qsizetype i = arguments.size() - 1; i >= 0; --i) {
        const QString &argument = arguments.at(i);
        if (!ArgumentMatchesSwitch(argument, switchName)) {
            continue;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only the first "=" splits: "order=ab=c" yields "AB=C". "EDI" and "EDI=" both yield an
        // empty value but still count as found.
        return equals < 0 ? QString() : argument.mid(equals + 1).toUpper();
    }
    return std::nullopt;
}

int IntervalFromValue(const QString &value, int fallback) {
    if (!StartsLikeNumber(value)) {
        return fallback;
    }
    return int(RoundToInteger(TextToFloat(value)));
}

}  // namespace

QStringList ProgramArguments() {
    if (g_arguments) {
        return *g_arguments;
    }
    // Qt needs a living application object for arguments(); before that every switch reads as
    // absent.
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    return QCoreApplication::arguments().mid(1);
}

void SetProgramArguments(const QStringList &arguments) { g_arguments = arguments; }

void ClearProgramArguments() { g_arguments.reset(); }

bool ArgumentMatchesSwitch(const QString &argument, const QString &switchName) {
    const QString name = WithoutLeadingSlash(switchName.trimmed());
    // An empty name would otherwise match an empty argument or one like "=5".
    if (name.isEmpty()) {
        return false;
    }
    const QString head = WithoutLeadingSlash(argument.trimmed().section(QLatin1Char('='), 0, 0).trimmed());
    return head.compare(name, Qt::CaseInsensitive) == 0;
}

bool ReadCommandLineSwitch(const QString &switchName, QString &value) {
    const std::optional<QString> found = FindSwitch(switchName);
    value = found.value_or(QString());
    return found.has_value();
}

bool HasCommandLineSwitch(const QString &switchName) { return FindSwitch(switchName).has_value(); }

bool ReadEdiInterval(int &intervalSeconds) {
    const std::optional<QString> found = FindSwitch(QStringLiteral("EDI"));
    intervalSeconds = IntervalFromValue(found.value_or(QString()), 300);
    const QStringList arguments = ProgramArguments();
    const QString first = arguments.isEmpty() ? QString() : arguments.first().trimmed().toUpper();
    const bool privileged = first == QLatin1String("SUPERVISOR") || first == QLatin1String("ADMINISTRATOR");
    // "EDI=30" becomes 60, but stays 30 after a first argument SUPERVISOR. That argument is
    // compared whole, so "/SUPERVISOR" does not lift the minimum.
    if (!privileged && intervalSeconds < 60) {
        intervalSeconds = 60;
    }
    // Even a supervisor's test run needs a positive interval: a timer of 0 or
    // less would fire without pause.
    if (intervalSeconds < 1) {
        intervalSeconds = 1;
    }
    return found.has_value();
}

bool ReadAutoPrintInterval(int &intervalSeconds) {
    const std::optional<QString> found = FindSwitch(QStringLiteral("DRKDATYD"));
    intervalSeconds = IntervalFromValue(found.value_or(QString()), 60);
    return found.has_value();
}

bool IsConversionRequested() { return HasCommandLineSwitch(QStringLiteral("PRIVACONVERSIE")); }

bool IsFolderUpdateForced() { return HasCommandLineSwitch(QStringLiteral("UPDATE")); }
