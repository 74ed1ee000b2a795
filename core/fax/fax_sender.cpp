/*
 * Hands a rendered PDF to an external fax command configured in the settings file. StartWinFaxSend
 * builds a sender, fills its order with recipient, schedule and resolution, and calls Send, which
 * reserves a PDF path and marks the job as sent without running anything. The command runs later
 * in Transmit, reached through WaitForEntryReady or else the destructor, so the PDF has to be
 * complete before either of them. A sender makes at most one hand-over attempt.
 */
#include "core/fax/fax_sender.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "platform/ini/ini_file.h"
#include "platform/os/process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTime>

namespace {

TFaxSettingsProvider &Provider()
{
    // Created on first use and returned by reference, so SetFaxSettingsProvider can replace it in
    // place. While it is empty, CurrentSettings reads the settings file.
    static TFaxSettingsProvider provider;
    return provider;
}

TFaxSettings CurrentSettings()
{
    if (Provider())
        return Provider()();
    return ReadFaxSettings(SettingsFilePath());
}

// Returns an empty string when no temporary name could be made. Folder and base name are joined
// without a separator, so the folder must already end in one.
QString DocumentPathFor()
{
    QString folder;
    QString baseName;
    QString fullName;
    if (!MakeTempFileName(QStringLiteral("FAX"), folder, baseName, fullName))
        return QString();
    // The renderer writes its PDF under the same base name.
    QFile::remove(fullName);
    return folder + baseName + QStringLiteral(".pdf");
}

} // namespace

TFaxSettings ReadFaxSettings(const QString &iniFileName)
{
    TFaxSettings settings;
    const plonix::ini::IniFile ini(iniFileName);
    const QString section = QString::fromLatin1(kFaxSettingsSection);
    settings.command = ini.ReadString(section, QStringLiteral("FaxCommando"), QString()).trimmed();
    settings.timeoutSeconds = ini.ReadInteger(section, QStringLiteral("FaxTimeOut"), 60);
    // Zero and negative values fall back to the same 60 seconds as a missing entry; Transmit
    // multiplies the value by 1000 for RunProcess.
    if (settings.timeoutSeconds <= 0)
        settings.timeoutSeconds = 60;
    return settings;
}

// Returns the previous provider so a caller can put it back afterwards. Passing an empty one
// restores reading from the settings file.
TFaxSettingsProvider SetFaxSettingsProvider(TFaxSettingsProvider provider)
{
    TFaxSettingsProvider previous = std::move(Provider());
    Provider() = std::move(provider);
    return previous;
}

// Month comes first and the year has two digits: 5 March 2024 gives "03/05/24".
QString FaxDateText(const QDate &date)
{
    return date.toString(QStringLiteral("MM/dd/yy"));
}

bool IsFaxNumber(const QString &number)
{
    // After an optional plus the first character must be a digit, so "+31 20-1234567" passes while
    // "(020) 1234567" and an empty text do not.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9][0-9 ().\\-]*$"));
    return pattern.match(number.trimmed()).hasMatch();
}

TWinFaxSender::TWinFaxSender() : TWinFaxSender(CurrentSettings()) {}

TWinFaxSender::TWinFaxSender(TFaxSettings settings) : m_settings(std::move(settings)) {}

// Starts the hand-over that Send only marked. A sender whose Send failed or was never called runs
// no command here.
TWinFaxSender::~TWinFaxSender()
{
    // A failed hand-over has been reported by Transmit already.
    if (m_sent && !m_transmitted)
        Transmit();
    m_sent = false;
}

bool TWinFaxSender::SetRecipient(const QString &faxNumber, const QString &company, const QString &contact,
                                 const QString &subject, const QString &keyWords)
{
    // Checked before the order is touched, so a refused number leaves the earlier recipient
    // intact.
    if (!IsFaxNumber(faxNumber))
        return false;
    const bool hasContact = !contact.trimmed().isEmpty();
    // Without a contact the company becomes the addressee and the company field gets "-", so the
    // name is not given twice.
    m_order.to = hasContact ? contact : company;
    m_order.company = hasContact ? company : QStringLiteral("-");
    m_order.subject = subject;
    m_order.keyWords = keyWords;
    m_order.number = faxNumber.trimmed();
    return true;
}

bool TWinFaxSender::SetSchedule(const QString &date, const QString &time, bool scheduled)
{
    m_order.scheduled = scheduled;
    // An unscheduled order keeps its date and time as they were, and neither argument is checked.
    if (!scheduled)
        return true;
    QDate day = QDate::currentDate();
    if (!date.trimmed().isEmpty()) {
        const TDateTime parsed = TextToDate(date);
        if (IsNoDate(parsed))
            return false;
        day = DateTimeToQDate(parsed);
    }
    QString at;
    // A blank time means now. Up to five characters count as hours and minutes and get seconds
    // added, so "14:30" becomes "14:30:59"; longer text is taken as it stands.
    if (time.trimmed().isEmpty())
        at = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    else if (time.size() > 5)
        at = time;
    else
        at = time + QStringLiteral(":59");
    m_order.date = FaxDateText(day);
    m_order.time = at;
    return true;
}

bool TWinFaxSender::SetResolution(const QString &resolution)
{
    m_order.resolution = resolution;
    return true;
}

bool TWinFaxSender::WaitReadyToPrint()
{
    // The path is chosen once per sender; repeated calls must not move it, because the renderer
    // and Transmit have to use the same file.
    if (!m_documentPath.isEmpty())
        return true;
    m_documentPath = DocumentPathFor();
    if (m_documentPath.isEmpty()) {
        ShowMessageWindow(QStringLiteral("Fax-Printer Niet gereed voor Printopdracht"), 0);
        return false;
    }
    return true;
}

bool TWinFaxSender::WaitForEntryReady()
{
    return m_transmitted || Transmit();
}

bool TWinFaxSender::Send()
{
    if (!IsAvailable() || !WaitReadyToPrint())
        return false;
    m_sent = true;
    return true;
}

bool TWinFaxSender::Transmit()
{
    if (m_transmitted)
        return m_lastError == 0;
    // Set before the work starts, so a failed attempt is not repeated by the destructor; a later
    // call answers from m_lastError.
    m_transmitted = true;
    if (!QFileInfo::exists(m_documentPath)) {
        // Nothing was rendered (the job was cancelled): nothing to fax.
        return true;
    }
    // The command is split before the placeholders are filled, so a company name or subject with
    // spaces stays a single argument. The first part is the program and is not filled in.
    const QStringList parts = QProcess::splitCommand(m_settings.command);
    if (parts.isEmpty()) {
        m_lastError = -1;
    } else {
        auto fill = [this](QString argument) {
            argument.replace(QStringLiteral("{bestand}"), m_documentPath);
            argument.replace(QStringLiteral("{nummer}"), m_order.number);
            argument.replace(QStringLiteral("{aan}"), m_order.to);
            argument.replace(QStringLiteral("{bedrijf}"), m_order.company);
            argument.replace(QStringLiteral("{onderwerp}"), m_order.subject);
            argument.replace(QStringLiteral("{kenmerk}"), m_order.keyWords);
            argument.replace(QStringLiteral("{datum}"), m_order.date);
            argument.replace(QStringLiteral("{tijd}"), m_order.time);
            argument.replace(QStringLiteral("{resolutie}"), m_order.resolution);
            return argument;
        };
        QStringList arguments;
        for (qsizetype i = 1; i < parts.size(); ++i)
            arguments.append(fill(parts[i]));
        const plonix::os::ProcessResult result =
            plonix::os::RunProcess(parts.first(), arguments, m_settings.timeoutSeconds * 1000);
        // Only a finished process with exit code 0 counts as success and removes the PDF. After
        // any other outcome the file stays, and the log line gives its path.
        if (result.outcome == plonix::os::ProcessResult::Outcome::Finished && result.exitCode == 0) {
            QFile::remove(m_documentPath);
            return true;
        }
        // A run that did not finish may still carry exit code 0, which would read as success, so
        // it is stored as -1; exit code 3 stays 3.
        m_lastError = result.exitCode == 0 ? -1 : result.exitCode;
        // A failing log write is swallowed because Transmit also runs from the destructor, where
        // an escaping exception would end the program.
        try {
            WriteLogLine(QStringLiteral("Fax naar %1 niet verzonden (%2); het document staat in %3")
                             .arg(m_order.number, result.errorText.isEmpty() ? QString::number(m_lastError)
                                                                               : result.errorText,
                                  m_documentPath));
        } catch (const std::exception &) {
        }
    }
    ShowMessageWindow(QStringLiteral("WinFax Send Error: %1").arg(m_lastError), 0);
    return false;
}

bool StartWinFaxSend(const QString &faxNumber, const QString &company, const QString &contact,
                     const QString &subject, const QString &date, const QString &time, const QString &keyWords,
                     bool scheduled, const QString &resolution, std::unique_ptr<TWinFaxSender> &sender)
{
    // Replacing a sender the caller still holds destroys it, which hands over its pending fax
    // first.
    sender = std::make_unique<TWinFaxSender>();
    if (!sender->IsAvailable()) {
        ShowMessageWindow(QStringLiteral("WinFax Send Object Niet aangemaakt"), 0);
        sender.reset();
        return false;
    }
    // Send comes last in the chain, so a sender dropped after an earlier refusal was never marked
    // as sent and its destructor transmits nothing. On success the caller must keep the sender
    // until the document is rendered.
    const bool ok = sender->SetRecipient(faxNumber, company, contact, subject, keyWords) &&
                    sender->SetSchedule(date, time, scheduled) && sender->SetResolution(resolution) &&
                    sender->Send();
    if (!ok)
        sender.reset();
    return ok;
}
