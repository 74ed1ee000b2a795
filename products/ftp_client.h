#pragma once

// What the main program does over FTP beyond the client itself
// (platform/ftp/ftp_client.h): the proxy password in the window-settings
// store, the stored connection profiles, and the unattended code-list and
// layout transfers.

#include "platform/ftp/ftp_client.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDbfTb;

// ---- the proxy password in the window-settings store ----
//
// The store keeps the text "ENC1:" followed by base64 of a 12-byte nonce, the
// AES-256-GCM ciphertext and its 16-byte tag, under a key of this user on
// this machine: 32 random bytes in `keyFile`, made on first use and readable
// by the user only. A stored text without the prefix is a password stored in
// clear earlier and is read as it is; one that does not decrypt (another
// machine's key, damaged) reads as empty, so the user types it again.

// The key file: "plonix/ftp-proxy.key" in the user's configuration folder.
QString DefaultSecretKeyFile();
// Empty for an empty password; EFtpError when the key cannot be had.
QString EncryptStoredSecret(const QString &plain, const QString &keyFile = DefaultSecretKeyFile());
QString DecryptStoredSecret(const QString &stored, const QString &keyFile = DefaultSecretKeyFile());

// ---- profiles and the unattended transfers ----

// A stored connection profile: 0 the maintenance server ("FTP profile
// Plonix"), 1 the FlorEcom code-list server ("FTP profile FlorEcom"), from
// the system settings (texts trimmed). The local folder ends in "/".
struct TFtpProfile {
    QString server;
    QString user;
    QString password;
    QString remoteDir;
    QString localDir;
    bool passive = false;
    plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword;
};
// When an FTP server without AUTH TLS is refused: the key "TLSVereist" of
// section "FTP" of the program's settings file (platform/tls/tls_policy.h);
// missing: refused when a password is sent.
plonix::tls::TTlsRequirement FtpTlsRequirement();
// Where that setting stands, as a refusal names it.
QString FtpTlsSettingPlace();
TFtpProfile ReadFtpProfile(TDbfTb *settings, int profile);
QStringList FtpProfileNames();

// The update file of a code-list kind (0 products, 1 company codes, 2 e-mail
// addresses), upper-cased and trimmed; empty for another kind.
QString CodeListUpdateFileName(TDbfTb *settings, int kind);

// The remote folder to start in: the field trimmed, "/" when empty.
QString StartFolder(const QString &remoteDirField);

// The speed text of the second status panel: "Download speed " or "Upload
// speed ", the speed as "0.00 KB/s" and, when the speed is known, "; Time
// remaining hh:mm:ss".
QString TransferSpeedText(TFtpDirection direction, qint64 done, qint64 maximum, double elapsedSeconds);

// The unattended download of a code-list update file from the FlorEcom
// server into its local folder; every step goes to `log`, nothing is shown
// and nothing is thrown. True when the file was downloaded; otherwise
// `failure` (when given) holds the logged lines that say why.
bool FetchCodeListUpdate(TFtpClient &client, const TFtpProfile &profile, const TFtpProxy &proxy,
                         const QString &fileName, const std::function<void(const QString &)> &log,
                         QStringList *failure = nullptr);

// The print layouts on the maintenance server, folder "/layouts". The
// download puts the layout file (matched by name, capitals ignored) into
// `localFolder` and returns its path; EFtpError "Het layoutbestand kon niet
// gedownload worden." when it is not there or cannot be had.
void UploadLayoutFile(TFtpClient &client, const TFtpProfile &profile, const TFtpProxy &proxy,
                      const QString &layoutPath);
QString DownloadLayoutFile(TFtpClient &client, const TFtpProfile &profile, const TFtpProxy &proxy,
                           const QString &layoutName, const QString &localFolder);
