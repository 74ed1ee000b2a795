/*
 * Runs mail sessions: dials the line if one is set, sends, receives, starts the follow-up programs
 * and closes everything. InitMailComponents loads the company's settings into the SMTP, POP,
 * message and dial-up objects and must come before RunSession, also after SetCompany; most folders
 * and switches are read anew for each session. Both methods take the same semaphore, so the
 * components are not set up anew under a running session. RunSession catches failures in one place
 * and hands them to ReportFailure, which stops everything before it shows a text. Progress reaches
 * the windows through optional callbacks.
 */
#include "apps/zunocomm/ims_handler.h"

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/lists.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"

#include <QDir>

#include <stdexcept>

namespace zunocomm {

namespace {

// A folder of the settings as the steps use it: ending in "/".
QString Folder(const QString &text)
{
    const QString folder = TrimRight(text);
    // An unset folder stays empty instead of becoming "/", the root of the disk, so callers can
    // still tell that none is set. "/data/in" becomes "/data/in/".
    if (folder.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool On(const QString &text)
{
    return text.trimmed() == QLatin1String("J");
}

}  // namespace

TIMSHandler::TIMSHandler(TSemaphore &semaphore, QString company) : m_semaphore(semaphore), m_company(std::move(company))
{
    m_smtp.SetDefaultPort(25);
    m_pop.SetDefaultPort(110);
    SetTimeOut(60);
    m_smtp.SetMailMessage(&m_message);
    m_ras.SetForceService(true);
    m_ras.SetMinimizeAtConnect(false);
    m_ras.SetRemovePassword(false);
    m_ras.SetTimeOut(120);
    // The callbacks look up m_status and m_bar when the event comes, so the setters may be called
    // after construction. They hold this, so the object has to stay where it is.
    m_ras.OnStatusChange = [this](const QString &status) {
        if (m_status)
            m_status(status);
    };
    m_ras.OnDisconnected = [this] {
        if (m_status)
            m_status(QStringLiteral("Verbinding verbroken"));
    };
    // What the mail components do, in the main window's status panel and
    // progress bar.
    for (TmsMailBase *client : {static_cast<TmsMailBase *>(&m_smtp), static_cast<TmsMailBase *>(&m_pop)}) {
        client->OnOpen = [this] { Status(QStringLiteral("Bezig met openen verbinding")); };
        client->OnClosing = [this] { Status(QStringLiteral("Bezig met sluiten verbinding")); };
        client->OnClosed = [this] { Status(QStringLiteral("Verbinding gesloten")); };
        client->OnCancel = [this] { Status(QStringLiteral("Geannuleerd")); };
        client->OnProgress = [this](int percentage, qint64) {
            if (percentage >= 0)
                Bar(percentage);
        };
    }
    m_pop.OnRetrieving = [this](int num) {
        // num counts from 0 and the text from 1: num 0 of 3 messages reads "1 van 3".
        Status(QStringLiteral("Bezig met ophalen bericht ") + QString::number(num + 1) + QStringLiteral(" van ") +
               QString::number(m_pop.MessageCount()));
    };
    m_pop.OnDeleting = [this](int num) {
        Status(QStringLiteral("Bezig met verwijderen bericht ") + QString::number(num + 1) + QStringLiteral(" van ") +
               QString::number(m_pop.MessageCount()));
    };
    m_pop.OnRetrieved = [this](int) { Bar(0); };
    m_smtp.OnSending = [this] { Status(QStringLiteral("Bezig met verzenden")); };
    m_smtp.OnMailSent = [this] { Bar(0); };
}

void TIMSHandler::Status(const QString &text) const
{
    if (m_status)
        m_status(text);
}

void TIMSHandler::Bar(int percentage) const
{
    if (m_bar)
        m_bar(percentage);
}

void TIMSHandler::Info(const QString &text) const
{
    if (m_info)
        m_info(text);
}

void TIMSHandler::SetTimeOut(int seconds)
{
    m_smtp.SetTimeOut(seconds);
    m_pop.SetTimeOut(seconds);
}

bool TIMSHandler::InitMailComponents()
{
    // The line of a session stays as it is: its settings are in use.
    if (!m_ras.Service().isEmpty() && m_ras.Connected())
        return true;
    // RunSession holds this same semaphore from start to end, its failure dialog included. Past
    // this point it has to be released before returning.
    if (!m_semaphore.Wait(500)) {
        ShowGlyphMessage(3, QStringLiteral("Communicatie initialisatie is mislukt, doordat het programma nog bezig is met "
                                           "communicatie.Sluit het programma af en start het programma opnieuw nadat de "
                                           "communicatie is afgelopen."),
                         QStringList(), 0);
        return false;
    }
    // Kept in a member, unlike the other folders: ReceiveSettings uses this copy, so a changed
    // setting arrives only with the next call here.
    m_invalidDir = TrimRight(GetInvalidDir(nullptr, m_company));
    // A port in the settings goes with the host: the mail stack would
    // otherwise take the services list's port and the setting never works.
    m_pop.SetServer(MailServerAddress(TrimRight(GetPop3Server(nullptr, m_company)), GetPop3Port(nullptr, m_company)));
    m_pop.SetUserName(TrimRight(GetPop3User(nullptr, m_company)));
    m_pop.SetPassword(TrimRight(GetPop3Password(nullptr, m_company)));
    m_pop.SetMessageDirectory(Folder(GetReceiveDir(nullptr, m_company)));
    // The marks of the listing are applied over the same login.
    m_pop.SetKeepConnection(true);
    // A bad address is only noted here. RunSession raises it when the session needs that server,
    // so a wrong POP3 port does not stop a session that just sends.
    m_popProblem = ServerAddressProblem(GetPop3Server(nullptr, m_company), GetPop3Port(nullptr, m_company),
                                        QStringLiteral("POP3-server"), QStringLiteral("POP3-poort"));
    m_smtp.SetServer(MailServerAddress(TrimRight(GetSmtpServer(nullptr, m_company)), GetSmtpPort(nullptr, m_company)));
    m_smtpProblem = ServerAddressProblem(GetSmtpServer(nullptr, m_company), GetSmtpPort(nullptr, m_company),
                                         QStringLiteral("SMTP-server"), QStringLiteral("SMTP-poort"));
    // SendSettings reads the address back from the message, so the text cut to 255 characters here
    // is the one the send uses.
    m_message.Sender().SetAddress(TrimRight(GetSenderAddress(nullptr, m_company)).left(255));
    m_ras.SetWinPlatFormId(WindowsPlatformId);
    // Cleared first: when no entry is set, or the phone book lacks it, the service stays empty,
    // and Dial and HangUp then return without doing anything.
    m_ras.SetService(QString());
    const QString entry = TrimRight(GetDialUpEntry(nullptr, m_company));
    if (!entry.isEmpty()) {
        // An empty or missing phone book holds the entry no more than one
        // that lost it: both are said, so the grower knows there is no
        // dialling.
        if (m_ras.Entries().contains(entry)) {
            m_ras.SetService(entry);
            const QString password = TrimRight(GetDialUpPassword(nullptr, m_company));
            if (!password.isEmpty())
                m_ras.SetPassword(password);
        } else {
            ShowGlyphMessage(2, QStringLiteral("De ingestelde externe toegangsservice '") + entry +
                                    QStringLiteral("' is niet (meer) beschikbaar. Verbinding via externe toegang is niet "
                                                   "mogelijk."),
                             QStringList(), 0);
        }
    }
    m_semaphore.Release();
    return true;
}

bool TIMSHandler::RefreshDialUpEntries()
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(int(kTableRASSERV))}, false, list))
        return false;
    TDbfTb *table = list.GetTable(kTableRASSERV);
    try {
        table->SetIndexNr(0);
        // Filled records are all blanked before any is saved, so entries gone from the phone book
        // do not linger: when five entries become three, places 4 and 5 stay blank. Records that
        // are blank already are skipped.
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldText(1).trimmed().isEmpty() || !table->GetFieldText(2).trimmed().isEmpty())
                table->BlankRecord();
        }
        const QStringList entries = m_ras.Entries();
        const int width = table->FieldWidth(1);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            TStrList values;
            // Padded to the field's width so that the numbers sort as text: with width 3, 1
            // becomes "  1" and comes before " 10".
            values.Put(1, QString::number(i + 1).rightJustified(width, QLatin1Char(' ')));
            values.Put(2, entries.at(i));
            table->SaveListByKey(values, 2, TKeyFields{1, 1});
        }
    } catch (const std::exception &) {
        if (table->Active())
            table->Cancel();
        return false;
    }
    return true;
}

void TIMSHandler::Dial()
{
    if (m_ras.Service().isEmpty() || m_ras.Connected())
        return;
    const TSessionProgress progress = Progress();
    progress.Animate(TComAnimation::Dial, true);
    Info(QStringLiteral("Bezig met bellen inbelverbinding ") + m_ras.Service().trimmed());
    try {
        m_ras.Connect();
    } catch (...) {
        progress.Animate(TComAnimation::Dial, false);
        throw;
    }
    progress.Animate(TComAnimation::Dial, false);
    // A Connect that returns without raising is not taken as proof of a line. Raising here keeps
    // RunSession from going on to the mail.
    if (!m_ras.Connected())
        throw std::runtime_error("Er kan geen verbinding tot stand gebracht worden met de provider.");
}

void TIMSHandler::HangUp()
{
    if (m_ras.Service().isEmpty() || !m_ras.Connected())
        return;
    Info(QStringLiteral("Bezig met verbreken inbelverbinding: ") + m_ras.Service().trimmed());
    m_ras.HangUp();
}

TSendSettings TIMSHandler::SendSettings() const
{
    TSendSettings s;
    s.senderAddress = m_message.Sender().Address();
    s.sendDir = Folder(GetSendDir(nullptr, m_company));
    s.processedDir = Folder(GetProcessedDir(nullptr, m_company));
    s.ediDirs = {Folder(GetReceiveDir(nullptr, m_company)), Folder(GetInvalidDir(nullptr, m_company)), s.processedDir};
    s.ediDirs.removeAll(QString());
    s.smtpPerFile = IsSmtpPerFile(nullptr, m_company);
    s.pauseAfterFile = IsPauseAfterFile(nullptr, m_company);
    s.logDetail = On(GetLogSentDetail(nullptr, m_company));
    s.logCounts = On(GetLogCounts(nullptr, m_company));
    return s;
}

TReceiveSettings TIMSHandler::ReceiveSettings() const
{
    TReceiveSettings s;
    s.company = m_company;
    s.receiveDir = Folder(GetReceiveDir(nullptr, m_company));
    s.invalidDir = Folder(m_invalidDir);
    s.keepOnServer = On(GetKeepOnServer(nullptr, m_company));
    s.fetchAll = On(GetAcceptUnfiltered(nullptr, m_company));
    s.logDetail = On(GetLogReceivedDetail(nullptr, m_company));
    s.logCounts = On(GetLogCounts(nullptr, m_company));
    s.soundFile = TrimRight(GetSoundFile(nullptr, m_company));
    return s;
}

void TIMSHandler::RunImageProgram()
{
    const QString sendDir = Folder(GetSendDir(nullptr, m_company));
    // The empty name has to be caught first: QDir takes it as the current folder, and XML files
    // lying there would start the program.
    if (sendDir.isEmpty() ||
        QDir(sendDir).entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files).isEmpty())
        return;
    RunProgramAndWait(GetImageProgram(nullptr, m_company).trimmed(), m_imageTimeOut);
}

void TIMSHandler::StopAll()
{
    // Each step first looks whether there is something to stop, so this can be called repeatedly:
    // by the cancel buttons, by ReportFailure, and by RunSession both after its work and at its
    // end.
    const TSessionProgress progress = Progress();
    for (TComAnimation animation : {TComAnimation::MailIn, TComAnimation::MailOut, TComAnimation::Dial})
        progress.Animate(animation, false);
    // The sockets are closed without a goodbye: a transfer waiting on one
    // (the cancel buttons call this during a session) ends at once with its
    // cancellation, and nothing waits on a server that does not answer.
    const std::pair<TmsMailBase *, QString> clients[] = {
        {&m_smtp, QStringLiteral("Bezig met sluiten SMTP socket")},
        {&m_pop, QStringLiteral("Bezig met sluiten POP socket")}};
    for (const auto &[client, text] : clients) {
        if (!client->Connected())
            continue;
        Info(text);
        client->Cancel();
    }
    // Its destructor runs after HangUp, so the progress window stays until the line is down, and
    // it is hidden also when a step above raises.
    struct THide {
        const TIMSHandler &handler;
        ~THide()
        {
            if (handler.m_window)
                handler.m_window(false);
        }
    } hide{*this};
    // A dial still waiting is given up; a line that is up goes down.
    if (m_ras.Dialled() && !m_ras.Connected())
        m_ras.Cancel();
    HangUp();
}

void TIMSHandler::ReportFailure(const QString &incoming, bool showDialog)
{
    // A server's reply is quoted in the text; should it ever echo the
    // password, it still never reaches the screen or the log.
    QString text = incoming;
    const QString password = m_pop.Password();
    // Replacing a one-character password would star that letter throughout the text, and an empty
    // one would match between all characters; either way the message would be unreadable.
    if (password.size() >= 2)
        text.replace(password, QStringLiteral("********"));
    // Comes before the dialog, which waits for the user, so no mail connection or phone line is
    // held meanwhile. The log line follows once the dialog is closed.
    StopAll();
    // The grower reads and closes it: a failure is not a passing note.
    if (showDialog)
        Interaction().ShowOkBox(TOkBoxKind::Warning, text);
    if (m_log)
        m_log(text);
}

bool TIMSHandler::RunSession(TSessionKind kind, bool interactive, bool automatic)
{
    // Held to the end of the function, so it also covers the failure dialog and the web-shop
    // callback. An automatic run that finds it taken returns false without a dialog.
    if (!m_semaphore.Wait(500)) {
        if (!automatic)
            ShowGlyphMessage(3,
                             QStringLiteral("Communicatie (nogmaals) niet mogelijk, doordat het programma nog bezig is met "
                                            "communicatie."),
                             QStringList(), 0);
        return false;
    }
    const bool logSession = On(GetLogSessionStart(nullptr, m_company));
    bool ok = true;
    const auto Fail = [&](const QString &text, bool dialog) {
        ok = false;
        ReportFailure(text, dialog && interactive);
    };
    try {
        if (interactive && m_window)
            m_window(true);
        // A line still up from before is dropped first; Dial would otherwise return at once and
        // the session would run over the old line.
        HangUp();
        Dial();
        // Sending comes first in a double session; when it raises, the receiving is skipped as
        // well.
        if (kind == TSessionKind::Send || kind == TSessionKind::SendAndReceive) {
            // Raised inside the try, so a wrong setting takes the same path as a failed
            // connection, with StopAll and the log line, before the server is contacted.
            if (!m_smtpProblem.isEmpty())
                throw ESendConfigError(m_smtpProblem);
            TSendSettings send = SendSettings();
            send.logSession = logSession;
            send.progress = Progress();
            SendOutboxFiles(send, m_smtp, m_message, m_log);
        }
        if (kind == TSessionKind::Receive || kind == TSessionKind::SendAndReceive) {
            if (!m_popProblem.isEmpty())
                throw ESendConfigError(m_popProblem);
            TReceiveSettings receive = ReceiveSettings();
            receive.logSession = logSession;
            receive.progress = Progress();
            const TReceiveCounts counts = ReceiveMail(receive, m_pop, m_message, m_log, m_sound);
            if (counts.fetched > 0)
                RunProcessingProgram(TrimRight(GetProcessingProgram(nullptr, m_company)),
                                     TrimRight(GetProcessingParameters(nullptr, m_company)));
        }
        RunImageProgram();
        // Has to come before the callback, so that the web-shop exchange runs with the progress
        // window hidden and a dialled line hung up. The call at the end of the function is too
        // late for that.
        StopAll();
        // The mail connections are closed; the web shop is a connection of
        // its own.
        if (m_ibsRefresh && IsIbsRefreshOn(nullptr, m_company))
            m_ibsRefresh(interactive);
    } catch (const ECanceledError &e) {
        Fail(QStringLiteral("Actie is door de gebruiker geannuleerd. Melding: ") + e.Message(), false);
    } catch (const ESocketError &e) {
        Fail(QStringLiteral("Fout opgetreden bij het verbinden met de server. Controleer de communicatie-instellingen. "
                            "Melding: ") + e.Message(), true);
    } catch (const ERASError &e) {
        Fail(QStringLiteral("Er kan geen verbinding tot stand worden gebracht met de externe toegangsserver. Melding: ") +
                 e.Message(), true);
    } catch (const EServerError &e) {
        Fail(QStringLiteral("De server retourneert een fout. Melding: ") + e.Message(), true);
    } catch (const EMessageError &e) {
        Fail(QStringLiteral("Berichtfout opgetreden. Probleem kan ontstaan zijn doordat b.v. geen ontvanger van het "
                            "bericht is opgegeven. Melding: ") + e.Message(), true);
    } catch (const EListError &e) {
        Fail(QStringLiteral("Interne verwijzing naar een bijlage klopt niet. Bijlage niet aangetroffen. Melding: ") +
                 QString::fromUtf8(e.what()), true);
    } catch (const TMailError &e) {
        Fail(e.Message(), true);
    } catch (const ESendConfigError &e) {
        Fail(e.Message(), true);
    } catch (const std::exception &e) {
        Fail(QString::fromUtf8(e.what()), true);
    }
    StopAll();
    // The handlers above fall through to here instead of returning: without the release, the next
    // session and InitMailComponents would be refused.
    m_semaphore.Release();
    return ok;
}

}  // namespace zunocomm
