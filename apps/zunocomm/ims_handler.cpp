#include "apps/zunocomm/ims_handler.h"

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "core/lists.h"
#include "core/message_windows.h"

#include <QDir>

namespace zunocomm {

namespace {

QString TrimRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// A folder of the settings as the steps use it: ending in "/".
QString Folder(const QString &text)
{
    const QString folder = TrimRight(text);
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
}

void TIMSHandler::SetTimeOut(int seconds)
{
    m_smtp.SetTimeOut(seconds);
    m_pop.SetTimeOut(seconds);
}

bool TIMSHandler::InitMailComponents()
{
    if (!m_semaphore.Wait(500)) {
        ShowGlyphMessage(3, QStringLiteral("Communicatie initialisatie is mislukt, doordat het programma nog bezig is met "
                                           "communicatie.Sluit het programma af en start het programma opnieuw nadat de "
                                           "communicatie is afgelopen."),
                         QStringList(), 0);
        return false;
    }
    m_invalidDir = TrimRight(GetInvalidDir(nullptr, m_company));
    // A port in the settings goes with the host: the mail stack would
    // otherwise take the services list's port and the setting never works.
    m_pop.SetServer(MailServerAddress(TrimRight(GetPop3Server(nullptr, m_company)), GetPop3Port(nullptr, m_company)));
    m_pop.SetUserName(TrimRight(GetPop3User(nullptr, m_company)));
    m_pop.SetPassword(TrimRight(GetPop3Password(nullptr, m_company)));
    m_pop.SetMessageDirectory(Folder(GetReceiveDir(nullptr, m_company)));
    m_smtp.SetServer(MailServerAddress(TrimRight(GetSmtpServer(nullptr, m_company)), GetSmtpPort(nullptr, m_company)));
    m_message.Sender().SetAddress(TrimRight(GetSenderAddress(nullptr, m_company)).left(255));
    const QString entry = TrimRight(GetDialUpEntry(nullptr, m_company)).trimmed();
    if (!entry.isEmpty())
        ShowGlyphMessage(2, QStringLiteral("De ingestelde externe toegangsservice '") + entry +
                                QStringLiteral("' is niet (meer) beschikbaar. Verbinding via externe toegang is niet mogelijk."),
                         QStringList(), 0);
    m_semaphore.Release();
    return true;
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
    if (sendDir.isEmpty() ||
        QDir(sendDir).entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files).isEmpty())
        return;
    RunProgramAndWait(GetImageProgram(nullptr, m_company).trimmed(), m_imageTimeOut);
}

void TIMSHandler::StopAll()
{
    for (TmsMailBase *client : {static_cast<TmsMailBase *>(&m_smtp), static_cast<TmsMailBase *>(&m_pop)}) {
        try {
            client->Disconnect();
        } catch (const TMailError &) {
            // Closing is all that is asked; the session's own failure counts.
        }
    }
}

void TIMSHandler::ReportFailure(const QString &incoming, bool showDialog)
{
    // A server's reply is quoted in the text; should it ever echo the
    // password, it still never reaches the screen or the log.
    QString text = incoming;
    const QString password = m_pop.Password();
    if (password.size() >= 2)
        text.replace(password, QStringLiteral("********"));
    StopAll();
    if (showDialog)
        ShowGlyphMessage(2, text, QStringList(), 0);
    if (m_log)
        m_log(text);
}

bool TIMSHandler::RunSession(TSessionKind kind, bool interactive, bool automatic)
{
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
        if (kind == TSessionKind::Send || kind == TSessionKind::SendAndReceive) {
            TSendSettings send = SendSettings();
            send.logSession = logSession;
            SendOutboxFiles(send, m_smtp, m_message, m_log);
        }
        if (kind == TSessionKind::Receive || kind == TSessionKind::SendAndReceive) {
            TReceiveSettings receive = ReceiveSettings();
            receive.logSession = logSession;
            const TReceiveCounts counts = ReceiveMail(receive, m_pop, m_message, m_log, m_sound);
            if (counts.fetched > 0)
                RunProcessingProgram(TrimRight(GetProcessingProgram(nullptr, m_company)),
                                     TrimRight(GetProcessingParameters(nullptr, m_company)));
        }
        RunImageProgram();
        StopAll();
    } catch (const ECanceledError &e) {
        Fail(QStringLiteral("Actie is door de gebruiker geannuleerd. Melding: ") + e.Message(), false);
    } catch (const ESocketError &e) {
        Fail(QStringLiteral("Fout opgetreden bij het verbinden met de server. Controleer de communicatie-instellingen. "
                            "Melding: ") + e.Message(), true);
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
    m_semaphore.Release();
    return ok;
}

}  // namespace zunocomm
