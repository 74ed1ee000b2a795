/*
 * Sends an export file and a folder of photos to an FTP server, then fetches a web page and
 * deletes the uploaded export from the server. CheckSettings must succeed before RunExchange,
 * because it alone fills m_settings. Files are renamed into the backup folder before they are
 * sent, and a failed upload puts the current one back before the error travels on. m_running,
 * m_cancelled and m_ftp let Cancel reach the transfer while RunExchange is still on the stack. FTP
 * errors end inside RunExchange, as texts and result flags.
 */
#include "apps/zunocomm/ibs_exchange.h"

#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/mail/ag_socket.h"
#include "core/message_windows.h"
#include "platform/ftp/ftp_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zunocomm {

namespace {

size_t Collect(char *data, size_t size, size_t count, void *page)
{
    // Without a page the bytes are dropped but still count as taken: curl treats a return other
    // than the full size as a write error and ends the transfer.
    if (page)
        static_cast<QByteArray *>(page)->append(data, qsizetype(size * count));
    return size * count;
}

// A file name in `folder` that nothing holds yet.
QString FreeWorkName(const QString &folder)
{
    // With FTP0.tmp and FTP1.tmp present the answer is FTP2.tmp. Nothing is created here, so the
    // caller renames its file to the name before asking for another.
    for (int i = 0;; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("FTP%1.tmp").arg(i));
        if (!QFileInfo::exists(path))
            return path;
    }
}

// Back where it came from, unless a newer file took its place: then it is
// kept beside, never overwritten.
void PutBack(const QString &work, const QString &original, const QString &keepAs)
{
    // QFile::rename refuses an existing target. When the original's place is taken, or the rename
    // fails, the file goes on to keepAs.
    if (!QFileInfo::exists(original) && QFile::rename(work, original))
        return;
    QFile::remove(keepAs);
    QFile::rename(work, keepAs);
}

}  // namespace

bool FetchPage(const QString &address, int timeoutSeconds, QString *error, QByteArray *page)
{
    static std::once_flag once;
    // curl's global set-up belongs before the first handle and is needed once per process;
    // call_once holds that even when two threads arrive together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        if (error)
            *error = QStringLiteral("De internetbibliotheek kan niet worden gestart.");
        return false;
    }
    const QByteArray url = address.trimmed().toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds));
    // The same number limits connecting and the whole transfer: with 30, a page that began to
    // answer but is not complete after 30 seconds fails.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, long(timeoutSeconds));
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, static_cast<void *>(page));
    // A status of 400 or higher fails the call, so a 404 page gives false instead of passing for
    // the shop's answer.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        if (error)
            *error = QString::fromUtf8(curl_easy_strerror(code));
        return false;
    }
    return true;
}

TIBSFrm::TIBSFrm(QString company, TLogLine log) : m_company(std::move(company)), m_log(std::move(log)) {}

void TIBSFrm::LogIbs(const QString &text)
{
    if (m_log && GetLogIbs(nullptr, m_company).trimmed() == QLatin1String("J"))
        m_log(text);
}

void TIBSFrm::Say(const QString &text)
{
    LogIbs(text);
    ShowGlyphMessage(2, text, QStringList(), 2);
}

void TIBSFrm::Panel(int panel, const QString &text, bool log)
{
    if (log)
        LogIbs(text);
    const auto &show = panel == 0 ? m_progress.panel0 : m_progress.panel1;
    if (show)
        show(text);
}

void TIBSFrm::Bar(int percent) const
{
    if (m_progress.bar)
        m_progress.bar(percent);
}

bool TIBSFrm::CheckSettings()
{
    GetIbsSettings(nullptr, m_company, m_settings);
    for (const QString *value : {&m_settings.ftpServer, &m_settings.ftpUser, &m_settings.ftpPassword, &m_settings.ftpPort,
                                 &m_settings.remoteName, &m_settings.remotePhotoDir, &m_settings.refreshAddress,
                                 &m_settings.exportFile, &m_settings.photoDir}) {
        // Trimmed, so a field of only spaces counts as blank. The first blank one ends the check,
        // which keeps it to one message.
        if (value->trimmed().isEmpty()) {
            Say(QStringLiteral("Niet alle IBS systeemgegevens zijn ingevuld."));
            return false;
        }
    }
    return true;
}

void TIBSFrm::Cancel()
{
    // Outside a run there is nothing to stop. RunExchange also clears the flag when it starts, so
    // an early cancel does not carry over.
    if (!m_running)
        return;
    // Set before Abort, so the handlers that catch the resulting error already see a cancellation
    // and show no failure dialog.
    m_cancelled = true;
    if (m_ftp)
        m_ftp->Abort();
}

TIbsExchangeResult TIBSFrm::RunExchange()
{
    TIbsExchangeResult result;
    m_running = true;
    m_cancelled = false;
    // The destructor resets the state on each way out, also for an exception that is not an
    // EFtpError; otherwise Running would stay true.
    struct TDone {
        TIBSFrm &frm;
        ~TDone()
        {
            frm.m_running = false;
            frm.m_ftp = nullptr;
        }
    } done{*this};
    LogIbs(QString());
    LogIbs(Stamped(QStringLiteral("Start verwerking IBS:")));
    const QString host = m_settings.ftpServer.trimmed();
    bool portOk = false;
    const int port = m_settings.ftpPort.trimmed().toInt(&portOk);
    try {
        // "21" passes, while "21a", "0" and "70000" throw. The throw lands in the outer handler,
        // so a bad port is reported like any other communication error.
        if (!portOk || port <= 0 || port > 65535)
            throw EFtpError(QStringLiteral("'") + m_settings.ftpPort.trimmed() + QStringLiteral("' is geen geldige poort."));
        TFtpClient ftp;
        m_ftp = &ftp;
        // Declared after ftp and so destroyed before it: m_ftp is null before the client goes, and
        // a Cancel during a handler's dialog cannot reach a dead object.
        struct TForget {
            TFtpClient *&ftp;
            ~TForget() { ftp = nullptr; }
        } forget{m_ftp};
        const auto Stop = [&] {
            if (m_cancelled)
                throw EFtpError(QStringLiteral("Verwerking IBS afgebroken."), CURLE_ABORTED_BY_CALLBACK);
        };
        // The upload's progress: the document's name in the second panel
        // (logged once per document, not at every report) and the bar.
        QString document;
        qint64 total = 0;
        bool named = false;
        TFtpListener listener;
        listener.work = [&](TFtpDirection, qint64 done) {
            if (total < 1) {
                Panel(1, QString(), false);
                Bar(0);
                return;
            }
            Panel(1, QStringLiteral("Bezig met uploaden ") + document, !named);
            named = true;
            // With 500 of 2000 bytes done the bar gets 25. An empty file has total 0 and left
            // above, before this division.
            Bar(int(qRound(double(done) * 100.0 / double(total))));
        };
        // The listener reads document, total and named, so they are set before the transfer
        // starts. The panel shows the remote name because the local one is only a temporary name.
        const auto Upload = [&](const QString &local, const QString &remote) {
            document = remote;
            total = QFileInfo(local).size();
            named = false;
            ftp.Upload(local, remote);
            Panel(1, QStringLiteral("Uploaden gereed."), true);
            Bar(0);
        };
        ftp.SetListener(listener);
        Panel(0, QStringLiteral("Connecting"), true);
        TFtpConnectionSettings connection;
        connection.server = host + QLatin1Char(':') + QString::number(port);
        connection.user = m_settings.ftpUser.trimmed();
        connection.password = TrimRight(m_settings.ftpPassword);
        connection.passive = true;
        connection.timeoutSeconds = m_waitSeconds;
        // The program's TLSVereist, as for its mail.
        connection.tls = TagSocket::DefaultTlsRequirement();
        connection.tlsAllowedBy =
            plonix::tls::TlsSettingPlace(QStringLiteral("Diversen"), QStringLiteral("het INI-bestand van ZunoComm"));
        ftp.Connect(connection);
        Panel(0, QStringLiteral("Connected to: ") + host, true);
        Stop();
        // Kept because the photos change the folder on the server, while the export is deleted
        // afterwards by a name that may be relative to this one.
        const QString startDir = ftp.CurrentDir();
        const QString remoteName = m_settings.remoteName.trimmed();

        // The export: under the remote name, to "Backup" once it is there.
        const QString exportFile = TrimRight(m_settings.exportFile);
        const QString backupDir = QFileInfo(exportFile).absolutePath() + QStringLiteral("/Backup");
        QDir().mkpath(backupDir);
        const QString backupFile = backupDir + QLatin1Char('/') + QFileInfo(exportFile).fileName();
        // An FTP error in here does not end the run: unless it was a time-out or a cancel, the
        // page is still fetched, and the connection is closed in the normal way.
        try {
            if (!QFileInfo::exists(exportFile)) {
                Say(QStringLiteral("Upload filename niet aangetroffen."));
            } else {
                const QString work = FreeWorkName(backupDir);
                // Moving the export aside first frees its name, so a new export written during the
                // upload does not mix with the one being sent.
                if (!QFile::rename(exportFile, work)) {
                    Say(QStringLiteral("Exportbestand kon niet verplaatst worden."));
                } else {
                    try {
                        Upload(work, remoteName);
                    } catch (...) {
                        PutBack(work, exportFile, backupFile);
                        throw;
                    }
                    // QFile::rename does not overwrite, so the previous backup has to go first.
                    QFile::remove(backupFile);
                    QFile::rename(work, backupFile);
                    // Set only after a completed upload. The deletion at the end depends on it, so
                    // an export this run did not send stays on the server.
                    result.exportUploaded = true;
                }
            }
            // The photos, each removed here once it is on the server.
            const QString photoDir = TrimRight(m_settings.photoDir);
            QString remotePhotos = m_settings.remotePhotoDir.trimmed();
            if (!remotePhotos.endsWith(QLatin1Char('/')))
                remotePhotos += QLatin1Char('/');
            const QStringList photos = QDir(photoDir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            bool inPhotoDir = false;
            for (const QString &name : photos) {
                const QString suffix = QFileInfo(name).suffix().toUpper();
                const QString path = QDir(photoDir).filePath(name);
                // Other file types and empty photos stay in the folder and are not counted. The
                // suffix is compared in upper case, so photo.Jpg goes along.
                if ((suffix != QLatin1String("JPG") && suffix != QLatin1String("JPEG")) || QFileInfo(path).size() == 0)
                    continue;
                // Tested before the photo is moved, so a cancel between two photos has nothing to
                // put back.
                Stop();
                const QString work = FreeWorkName(backupDir);
                if (!QFile::rename(path, work)) {
                    Say(QStringLiteral("Fotobestand kon niet verplaatst worden."));
                    continue;
                }
                try {
                    if (!inPhotoDir) {
                        ftp.ChangeDir(remotePhotos);
                        inPhotoDir = true;
                    }
                    Upload(work, name);
                } catch (...) {
                    PutBack(work, path, backupDir + QLatin1Char('/') + name);
                    throw;
                }
                QFile::remove(work);
                ++result.photosUploaded;
            }
            if (inPhotoDir)
                ftp.ChangeDir(startDir);
        } catch (const EFtpError &e) {
            if (m_cancelled) {
                result.cancelled = true;
                LogIbs(QStringLiteral("Verwerking IBS afgebroken: ") + e.Message());
            } else if (e.CurlCode() == CURLE_OPERATION_TIMEDOUT) {
                // Only noted here: the time-out message is shown once, at the end, for both
                // handlers.
                result.timedOut = true;
            } else {
                const QString text = QStringLiteral("De volgende fout is opgetreden bij uploaden naar IBS: ") + e.Message();
                LogIbs(text);
                ShowGlyphMessage(3, text, QStringList(), 0);
            }
        }
        if (!result.timedOut && !m_cancelled) {
            QString error;
            QByteArray page;
            Panel(0, m_settings.refreshAddress.trimmed(), false);
            result.refreshed = FetchPage(m_settings.refreshAddress, m_waitSeconds, &error, &page);
            if (result.refreshed && m_progress.page)
                m_progress.page(page);
            if (!result.refreshed)
                LogIbs(QStringLiteral("Verversen IBS mislukt: ") + error);
            // The shop has read the export: it leaves the server again.
            if (result.exportUploaded && ftp.Connected())
                ftp.DeleteFile(remoteName);
        }
        Panel(0, QStringLiteral("Disconnecting"), true);
        ftp.Disconnect();
        Panel(0, QStringLiteral("Disconnected"), true);
        Panel(1, QString(), false);
    } catch (const EFtpError &e) {
        if (m_cancelled) {
            result.cancelled = true;
            LogIbs(QStringLiteral("Verwerking IBS afgebroken: ") + e.Message());
        } else if (e.CurlCode() == CURLE_OPERATION_TIMEDOUT || e.CurlCode() == CURLE_COULDNT_CONNECT) {
            result.timedOut = e.CurlCode() == CURLE_OPERATION_TIMEDOUT;
        }
        if (!result.timedOut && !result.cancelled) {
            const QString text = QStringLiteral("De volgende fout is opgetreden bij communicatie met de IBS server: ") +
                                 e.Message();
            LogIbs(text);
            ShowGlyphMessage(3, text, QStringList(), 0);
        }
    }
    if (result.timedOut)
        Say(QStringLiteral("Time-out opgetreden bij verbinden met de IBS server"));
    LogIbs(Stamped(QStringLiteral("Einde verwerking IBS:")));
    return result;
}

}  // namespace zunocomm
