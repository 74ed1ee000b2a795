/*
 * Turns the system settings into FTP profiles and runs unattended transfers with them on a client
 * that the caller supplies. A profile from ReadFtpProfile and a proxy are merged by SettingsOf
 * into the connection settings with which a transfer connects; it then changes to its remote
 * folder before it moves a file. The code-list fetch reports failures through its return value and
 * texts, whereas the layout transfers throw EFtpError. No state is kept here between calls.
 */
#include "products/ftp_client.h"

#include "core/general/text_functions.h"
#include "core/settings_file.h"
#include "core/security/stored_secret.h"
#include "masters/system_settings.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStandardPaths>



namespace {

// Absolute on the server, so layout transfers do not depend on the remote folder of the profile.
const QString kLayoutFolder = QStringLiteral("/layouts");
const QString kLayoutNotDownloaded = QStringLiteral("Het layoutbestand kon niet gedownload worden.");

// An empty folder stays empty, so that an unset setting does not turn into the root "/". "/data"
// becomes "/data/", and "/data/" is returned unchanged.
QString FtpClientWithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

// ---- the proxy password in the window-settings store ----

QString DefaultSecretKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/plonix/ftp-proxy.key");
}

QString EncryptStoredSecret(const QString &plain, const QString &keyFile)
{
    try {
        // The full qualification is needed: an unqualified call with these arguments would find
        // this function itself and recurse without end.
        return plonix::security::EncryptStoredSecret(plain, keyFile);
    } catch (const plonix::security::EStoredSecretError &error) {
        // Callers of the FTP code can catch the one type EFtpError; the text for the user is
        // carried over.
        throw EFtpError(error.Message());
    }
}

QString DecryptStoredSecret(const QString &stored, const QString &keyFile)
{
    return plonix::security::DecryptStoredSecret(stored, keyFile);
}

// ---- profiles and the unattended transfers ----

plonix::tls::TTlsRequirement FtpTlsRequirement()
{
    const plonix::ini::IniFile ini(SettingsFilePath());
    // A missing key is passed on as an empty text, which leaves the choice of the default to
    // TlsRequirementFromSetting.
    return plonix::tls::TlsRequirementFromSetting(
        ini.ReadString(QStringLiteral("FTP"), QString::fromLatin1(plonix::tls::kTlsSettingKey), QString()));
}

QString FtpTlsSettingPlace()
{
    return plonix::tls::TlsSettingPlace(QStringLiteral("FTP"), QFileInfo(SettingsFilePath()).fileName());
}

// Profile 0 is the maintenance server; any other number gives FlorEcom, so an unknown number is
// not refused. The TLS requirement comes from the settings file and is the same for both.
TFtpProfile ReadFtpProfile(TDbfTb *settings, int profile)
{
    TFtpProfile p;
    p.tls = FtpTlsRequirement();
    if (profile == 0) {
        p.server = GetMaintenanceFtpServer(settings);
        p.user = GetMaintenanceFtpUser(settings);
        p.password = GetMaintenanceFtpPassword(settings);
        p.localDir = GetMaintenanceFtpLocalDir(settings);
        p.remoteDir = GetMaintenanceFtpRemoteDir(settings);
        p.passive = IsMaintenanceFtpPassive(settings);
    } else {
        p.server = GetFlorEcomFtpServer(settings);
        p.user = GetFlorEcomFtpUser(settings);
        p.password = GetFlorEcomFtpPassword(settings);
        p.localDir = GetFlorEcomFtpLocalDir(settings);
        p.remoteDir = GetFlorEcomFtpRemoteDir(settings);
        p.passive = IsFlorEcomFtpPassive(settings);
    }
    // A Windows folder is kept as it is, for the transfers to report.
    if (!p.localDir.isEmpty() && !plonix::os::IsWindowsPath(p.localDir)) {
        // The slash is added again after resolving, so a folder handled here ends in "/" whatever
        // form ResolvePath returns.
        p.localDir = plonix::os::ToSlashes(p.localDir);
        // Names of a Windows installation are matched without regard to case.
        p.localDir = FtpClientWithSlash(plonix::os::ResolvePath(FtpClientWithSlash(p.localDir)));
    }
    return p;
}

// The position in the list is the profile number that ReadFtpProfile takes.
QStringList FtpProfileNames()
{
    return {QStringLiteral("FTP profile Plonix"), QStringLiteral("FTP profile FlorEcom")};
}

// The numbers are the values of TFlorecomUpdateKind. An unknown kind gives an empty name, which
// FetchCodeListUpdate refuses before it connects.
QString CodeListUpdateFileName(TDbfTb *settings, int kind)
{
    switch (kind) {
    case 0:
        return TrimRightSpaces(GetFlorEcomUpdateFileProducts(settings)).toUpper();
    case 1:
        return TrimRightSpaces(GetFlorEcomUpdateFileCompanies(settings)).toUpper();
    case 2:
        return TrimRightSpaces(GetFlorEcomUpdateFileEmail(settings)).toUpper();
    default:
        return QString();
    }
}

QString StartFolder(const QString &remoteDirField)
{
    const QString folder = TrimRightSpaces(remoteDirField);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// The speed is the average since the start, not the current one. With 1048576 of 3145728 bytes
// done in 4 seconds it is 1024 / 4 = 256.00 KB/s, and the other 2048 KB take 8 seconds:
// "00:00:08". Without elapsed time or progress the speed is 0 and the remaining time is left out,
// which also avoids a division by zero.
QString TransferSpeedText(TFtpDirection direction, qint64 done, qint64 maximum, double elapsedSeconds)
{
    double speed = 0;
    if (elapsedSeconds > 0) {
        speed = double(done) / 1024.0 / elapsedSeconds;
    }
    QString remaining;
    if (speed > 0) {
        // The lower bound of 0 prevents a negative time when more bytes have passed than the
        // announced maximum.
        const qint64 seconds = qint64(double(std::max<qint64>(0, maximum - done)) / 1024.0 / speed);
        // 3725 seconds gives 01:02:05. Two digits is a minimum width, so from 100 hours on the
        // text grows longer instead of starting again.
        remaining = QStringLiteral("Resterende tijd %1:%2:%3")
                        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    const QString prefix = direction == TFtpDirection::Download ? QStringLiteral("Downloadsnelheid ")
                                                                 : QStringLiteral("Uploadsnelheid ");
    return prefix + QStringLiteral("%1 KB/s").arg(speed, 0, 'f', 2) + QStringLiteral("; ") + remaining;
}

namespace {

TFtpConnectionSettings SettingsOf(const TFtpProfile &profile, const TFtpProxy &proxy)
{
    TFtpConnectionSettings settings;
    settings.server = profile.server;
    settings.user = profile.user;
    settings.password = profile.password;
    settings.passive = profile.passive;
    settings.proxy = proxy;
    settings.tls = profile.tls;
    settings.tlsAllowedBy = FtpTlsSettingPlace();
    return settings;
}

} // namespace

// Returns true only when the file was downloaded in this call. The settings are checked before
// connecting, and the first one missing ends the call. Standard exceptions from the transfer do
// not reach the caller: they become texts for the log and for the failure list.
bool FetchCodeListUpdate(TFtpClient &client, const TFtpProfile &profile, const TFtpProxy &proxy,
                         const QString &fileName, const std::function<void(const QString &)> &log,
                         QStringList *failure)
{
    const auto say = [&log](const QString &text) {
        // The log callback is optional; calling an empty std::function would throw.
        if (log) {
            log(text);
        }
    };
    // What went wrong, for the caller that must not go on with an older file.
    const auto fail = [&say, failure](const QString &text) {
        say(text);
        // A connection error passes here twice, from the inner and the outer catch. The list keeps
        // its text once, while the log gets it both times.
        if (failure != nullptr && !failure->contains(text)) {
            failure->append(text);
        }
    };
    if (failure != nullptr) {
        failure->clear();
    }
    if (profile.localDir.isEmpty()) {
        fail(QStringLiteral("De systeeminstelling 'FlorEcom FTP directory lokaal' staat niet ingesteld."));
        return false;
    }
    // Must precede mkpath, which on a system without drive letters could create a folder literally
    // named after the Windows path.
    if (plonix::os::IsWindowsPath(profile.localDir)) {
        fail(plonix::os::WindowsPathError(profile.localDir).Message());
        return false;
    }
    if (!QDir().mkpath(profile.localDir) || !QFileInfo(profile.localDir).isDir()) {
        fail(QStringLiteral("De FlorEcom FTP directory lokaal %1 bestaat niet en kan niet aangemaakt worden.")
                .arg(profile.localDir));
        return false;
    }
    if (profile.server.isEmpty()) {
        fail(QStringLiteral("De systeeminstelling 'FlorEcom FTP server' staat niet ingesteld."));
        return false;
    }
    if (profile.user.isEmpty()) {
        fail(QStringLiteral("De systeeminstelling 'FlorEcom FTP username' staat niet ingesteld."));
        return false;
    }
    if (profile.password.isEmpty()) {
        fail(QStringLiteral("De systeeminstelling 'FlorEcom FTP password' staat niet ingesteld."));
        return false;
    }
    if (fileName.isEmpty()) {
        fail(QStringLiteral("De systeeminstelling 'FlorEcom Linnaeus updatebestand' staat niet ingesteld."));
        return false;
    }
    bool downloaded = false;
    try {
        // Declared outside the inner try because the listing is searched after that block.
        std::vector<TFtpEntry> entries;
        try {
            client.Connect(SettingsOf(profile, proxy));
            entries = client.ChangeDir(StartFolder(profile.remoteDir));
            say(QStringLiteral("Verbinding is gemaakt met de FlorEcom FTP server."));
        } catch (const EFtpError &error) {
            fail(QStringLiteral("Fout opgetreden bij maken van de verbinding met de FlorEcom FTP server."));
            fail(error.Message());
            // Rethrown to the outer catch, which disconnects and returns false.
            throw;
        }
        if (!client.Connected()) {
            fail(QStringLiteral("Er kan geen verbinding met de FlorEcom FTP server gemaakt worden."));
            return false;
        }
        // The file is the entry of that name, not any line that contains it.
        const TFtpEntry *entry = FindFtpEntry(entries, fileName);
        // A directory with the wanted name counts as not found. That case still runs on to the
        // normal disconnect and returns false.
        if (entry != nullptr && !entry->directory) {
            say(QStringLiteral("FlorEcom updatebestand %1 is aangetroffen op de FTP server.").arg(fileName));
            DownloadFtpEntry(client, *entry, profile.localDir, fileName, false, {});
            say(QStringLiteral("FlorEcom updatebestand %1 gedownload.").arg(fileName));
            downloaded = true;
        } else {
            fail(QStringLiteral("FlorEcom updatebestand %1 is NIET aangetroffen op de FTP server.").arg(fileName));
        }
        client.Disconnect();
        say(QStringLiteral("Verbinding met de FTP server is verbroken."));
    } catch (const EFtpError &error) {
        fail(error.Message());
        fail(QStringLiteral("Fout opgetreden tijdens communicatie met de FlorEcom FTP server."));
        client.Disconnect();
        return false;
    } catch (const std::exception &error) {
        fail(QString::fromLocal8Bit(error.what()));
        fail(QStringLiteral("Fout opgetreden tijdens communicatie met de FlorEcom FTP server."));
        client.Disconnect();
        return false;
    }
    return downloaded;
}

// The file keeps its own name on the server, without its local folder. Connect stands before the
// try, so the cleanup concerns only a connection that was made.
void UploadLayoutFile(TFtpClient &client, const TFtpProfile &profile, const TFtpProxy &proxy,
                      const QString &layoutPath)
{
    client.Connect(SettingsOf(profile, proxy));
    try {
        client.ChangeDir(kLayoutFolder);
        client.Upload(layoutPath, QFileInfo(layoutPath).fileName());
        // The listing itself is not used, but an exception from it makes the upload fail just as
        // one from Upload does.
        client.List();
    } catch (...) {
        client.Disconnect();
        throw;
    }
    client.Disconnect();
}

// Returns the full local path of the downloaded file. An EFtpError from the transfer is replaced
// by one general text, so its cause is not passed on.
QString DownloadLayoutFile(TFtpClient &client, const TFtpProfile &profile, const TFtpProxy &proxy,
                           const QString &layoutName, const QString &localFolder)
{
    // The target folder must already exist; unlike the code-list fetch, this function does not
    // create it.
    if (localFolder.isEmpty() || !QFileInfo(localFolder).isDir()) {
        throw EFtpError(kLayoutNotDownloaded);
    }
    QString path;
    try {
        client.Connect(SettingsOf(profile, proxy));
        const std::vector<TFtpEntry> entries = client.ChangeDir(kLayoutFolder);
        // Only the last part of the name is looked up, so "a/b/x.lay" finds "x.lay".
        const TFtpEntry *entry = FindFtpEntry(entries, QFileInfo(layoutName).fileName());
        if (entry != nullptr && !entry->directory) {
            DownloadFtpEntry(client, *entry, localFolder, QString(), false, {});
            path = FtpClientWithSlash(localFolder) + entry->name;
        }
    } catch (const EFtpError &) {
        client.Disconnect();
        throw EFtpError(kLayoutNotDownloaded);
    }
    client.Disconnect();
    // Still empty when the entry was absent or a directory; thrown after the disconnect so that
    // the session is closed first.
    if (path.isEmpty()) {
        throw EFtpError(kLayoutNotDownloaded);
    }
    return path;
}
