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
    const QDate day = when.date();
    const QTime time = when.time();
    const bool withTime = time != QTime(0, 0);
    if (!day.isValid() || day.year() < 0 || day.year() > 9999 || (withTime && !time.isValid())) {
        const QString date = day.toString(QStringLiteral("dd-MM-yyyy"));
        return withTime ? date + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss")) : date;
    }
    // Written digit by digit: every line of the pass's log has one.
    char text[20];
    auto two = [&text](int at, int value) {
        text[at] = char('0' + value / 10);
        text[at + 1] = char('0' + value % 10);
    };
    two(0, day.day());
    text[2] = '-';
    two(3, day.month());
    text[5] = '-';
    two(6, day.year() / 100);
    two(8, day.year() % 100);
    if (withTime) {
        text[10] = ' ';
        two(11, time.hour());
        text[13] = ':';
        two(14, time.minute());
        text[16] = ':';
        two(17, time.second());
    }
    return QString::fromLatin1(text, withTime ? 19 : 10);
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
