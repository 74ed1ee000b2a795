/*
 * Text helpers and program starts for the parts of ZunoComm. The text helpers work on their
 * arguments and keep no state. ShellOpen starts without waiting and underlies
 * RunProcessingProgram, which turns its answer into a message, while RunProgramAndWait blocks
 * until the program ends or the time-out passes.
 */
#include "apps/zunocomm/helper_routines.h"

#include "core/message_windows.h"
#include "platform/os/process.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

namespace zunocomm {

QString TrimRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString Stamped(const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Longer text is not cut, so the stamp then follows it directly.
    return text.leftJustified(60, QLatin1Char(' ')) + now.toString(QStringLiteral("dd-MM-yyyy")) +
           QStringLiteral(" / ") + now.toString(QStringLiteral("HH:mm:ss"));
}

// Only the front is stripped: for '0', "0070" gives "70" and "000" gives an empty text.
QString StripLeadingChar(QChar character, const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == character)
        ++i;
    return text.mid(i);
}

bool IsValidEmailAddress(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || at == text.size() - 1)
        return false;
    const QString domain = text.mid(at + 1);
    if (domain.contains(QLatin1Char('@')))
        return false;
    return domain.indexOf(QLatin1Char('.')) >= 1;
}

bool ShellOpen(const QString &file, const QString &parameters)
{
    const QString target = file.trimmed();
    const QString arguments = parameters.trimmed();
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    if (info.isFile() && info.isExecutable()) {
        // Only a direct start gets the parameters, split with quoted parts kept together; the
        // opener receives the target alone.
        return plonix::os::StartDetached(target, QProcess::splitCommand(arguments), QString()).IsOk();
    }
    return plonix::os::ShellOpen(target).IsOk();
}

void RunProcessingProgram(const QString &program, const QString &parameters)
{
    if (program.trimmed().isEmpty() || !QFileInfo::exists(program.trimmed()))
        return;
    if (ShellOpen(program, parameters))
        ShowGlyphMessage(1, QStringLiteral("EDI-berichten zijn opgehaald/verwerkt"), QStringList(), 5);
    else
        ShowGlyphMessage(3, QStringLiteral("Ophalen/verwerken EDI-berichten is mislukt"), QStringList(), 5);
}

int RunProgramAndWait(const QString &commandLine, int timeoutMs)
{
    if (commandLine.isEmpty() || !QFileInfo(commandLine).isFile())
        return 0;
    const plonix::os::ProcessResult result = plonix::os::RunProcess(commandLine, {}, timeoutMs);
    switch (result.outcome) {
    case plonix::os::ProcessResult::Outcome::Finished:
        return result.exitCode;
    case plonix::os::ProcessResult::Outcome::TimedOut:
        return plonix::os::kStillActiveExitCode;
    default:
        // An outcome other than finished or timed out turns -1 into 1 and passes other codes on.
        return result.exitCode == -1 ? 1 : result.exitCode;
    }
}

}  // namespace zunocomm
