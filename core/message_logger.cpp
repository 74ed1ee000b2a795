#include "core/message_logger.h"

#include "core/general/date_functions.h"
#include "core/general/local_clock.h"
#include "core/general/file_functions.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "platform/os/paths.h"

#include <QFileInfo>

std::unique_ptr<TMeldingLogger> TheMessageLogger;

QString MessageLogFileName(const QString &baseDir, const QString &userName)
{
    if (userName.trimmed().isEmpty())
        return QString();
    return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(baseDir) + userName + QStringLiteral(".log"));
}

QString GeneralDateTimeText(const QDateTime &when)
{
    const QString date = when.date().toString(QStringLiteral("dd-MM-yyyy"));
    if (when.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm:ss"));
}

TMeldingLogger::TMeldingLogger()
    : TMeldingLogger(MessageLogFileName(GetGlobalsQZT().BaseDir, GetWindowsUserName()))
{
}

TMeldingLogger::TMeldingLogger(const QString &logFileName)
    : m_logFileName(logFileName)
{
    Load();
}

TMeldingLogger::~TMeldingLogger()
{
    // A log that cannot be saved is not worth stopping the program's end for.
    Save();
}

void TMeldingLogger::Load()
{
    if (m_logFileName.isEmpty() || !QFileInfo::exists(m_logFileName))
        return;
    if (!m_lines.LoadFromFile(m_logFileName))
        return;
    // A file edited or grown elsewhere still gives at most the newest lines.
    while (m_lines.Count() > kMessageLogMaxLines)
        m_lines.Delete(0);
    m_changed = true;
}

bool TMeldingLogger::Save() const
{
    if (m_logFileName.isEmpty())
        return false;
    return m_lines.SaveToFile(m_logFileName);
}

void TMeldingLogger::AddMessage(const QString &text, const QStringList &details, bool show, double seconds)
{
    m_changed = true;
    const QString line = GeneralDateTimeText(ProgramNowAtLocalOffset()) + QLatin1Char(' ') + text;
    m_lines.Add(line);
    while (m_lines.Count() > kMessageLogMaxLines)
        m_lines.Delete(0);
    // Each line goes to the file as it comes, so a crash loses none of them;
    // the save at the end cuts the file back to the newest lines.
    if (!m_logFileName.isEmpty()) {
        try {
            AppendLineToFile(m_logFileName, line, true);
        } catch (const std::exception &) {
            // The line stays in memory and is written by the save at the end.
        }
    }
    if (!show)
        return;
    // In a background run, or with package switch 10, this writes the text to
    // the program log instead of showing it.
    ShowColouredMessageWindow(text, seconds > 0 ? kMessageGreen : kMessageRed, seconds, details);
}

bool TMeldingLogger::TakeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}
