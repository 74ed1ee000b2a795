#pragma once

// The FTP client of the programs, on libcurl: under the main program's FTP
// window and its unattended code-list and layout transfers, and under
// ZunoComm's web-shop exchange. It stands on QtCore and libcurl alone.
//
// TFtpClient keeps one libcurl handle, so the control connection stays open
// between commands while the server allows it; "connected" means the last
// login succeeded. FTPS is asked for on every connection (AUTH TLS) and used
// when the server offers it, with the certificate and host checked; a
// server without it is refused with a Dutch message when the requirement
// asks for TLS (by default: when a password is sent), and spoken to in
// plain FTP only when it allows that. Reads time out after 30 seconds.
//
// Names from a server listing become local file names only through
// IsSafeEntryName: a name with a path separator, "." or ".." or control
// characters is refused, so a listing cannot write outside the local
// folder. Downloads go into "<name>.part" beside the target and are renamed
// over it when complete, so an interrupted download never leaves a target
// that looks whole; a later download with resume continues the ".part".
//
// Passwords never reach the trace: the PASS command and proxy credentials
// are masked before a trace line is handed out.
//
// Errors are EFtpError with a Dutch text for the user. One thread: the
// callbacks run on the caller's thread inside the command.

#include "platform/tls/tls_policy.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class EFtpError : public std::runtime_error {
public:
    EFtpError(const QString &message, int curlCode = 0);
    const QString &Message() const { return m_message; }
    // The libcurl result (0 for a check of our own).
    int CurlCode() const { return m_curlCode; }
    bool LoginDenied() const;

private:
    QString m_message;
    int m_curlCode;
};

// One entry of a detailed listing, as parsed from its raw line.
struct TFtpEntry {
    QString name;
    qint64 size = 0;
    bool directory = false;
    bool link = false;
    QDateTime modified;
    QString owner;
    QString group;
    QString rights;
    QString rawLine;
};

// Parses the lines of a LIST answer (Unix "ls -l" and MS-DOS styles). A
// first line that holds "total" is dropped; lines that cannot be parsed and
// the entries "." and ".." are left out. `now` decides the year of Unix
// dates that show a time instead of a year.
std::vector<TFtpEntry> ParseFtpListing(const QByteArray &listing, const QDateTime &now = QDateTime::currentDateTime());

// True for a name that may become a local file or folder name, or the
// argument of a server command: not empty, not "." or "..", without "/",
// "\" and control characters.
bool IsSafeEntryName(const QString &name);

// The entry whose name is `name`, capitals ignored; null when none.
const TFtpEntry *FindFtpEntry(const std::vector<TFtpEntry> &entries, const QString &name);

// The proxy types of the window's "Proxy type:" list, in its order.
enum class TFtpProxyType {
    HttpProxyWithFtp = 0,
    None = 1,
    Open = 2,
    Site = 3,
    Transparent = 4,
    UserPass = 5,
    UserSite = 6,
};
QStringList FtpProxyTypeNames();

struct TFtpProxy {
    TFtpProxyType type = TFtpProxyType::None;
    QString host;
    int port = 0;
    QString user;
    QString password;
};

struct TFtpConnectionSettings {
    // A server name, optionally followed by ":port" (21 when none).
    QString server;
    QString user;
    QString password;
    bool passive = false;
    TFtpProxy proxy;
    // Read time-out.
    int timeoutSeconds = 30;
    // The certificates FTPS trusts: empty for the trusted certificates of
    // platform/tls (the system's store or SSL_CERT_FILE), else a PEM file
    // (a server with a certificate of its own).
    QString caFile;
    // When a server without AUTH TLS is refused, and the setting that would
    // allow it, as the refusal names it.
    plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword;
    QString tlsAllowedBy = QStringLiteral("TLSVereist=Nee in de instellingen van de FTP-verbinding");
};

enum class TFtpDirection { Download, Upload };

// What the client tells while it works.
struct TFtpListener {
    // A status line ("Verbinden met ...", "Verbonden.").
    std::function<void(const QString &text)> status;
    // A line sent to (sent true) or received from the server, passwords masked.
    std::function<void(bool sent, const QString &line)> trace;
    // A transfer begins; `size` as the server announced it (-1 unknown).
    std::function<void(TFtpDirection direction, qint64 size)> workBegin;
    // Bytes done so far of the current transfer.
    std::function<void(TFtpDirection direction, qint64 done)> work;
    std::function<void()> workEnd;
    std::function<void()> disconnected;
};

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    void SetListener(TFtpListener listener) { m_listener = std::move(listener); }

    // Logs in with the settings and makes the server's start folder current;
    // EFtpError when the server cannot be reached or refuses the login.
    void Connect(const TFtpConnectionSettings &settings);
    void Disconnect();
    bool Connected() const { return m_connected; }
    void SetPassive(bool passive) { m_settings.passive = passive; }

    // The current remote folder, absolute ("/" the root).
    QString CurrentDir() const { return m_currentDir; }
    // Changes to the folder (absolute, relative to the current one, or
    // ".." for the parent) and returns its listing; the current folder only
    // changes when the listing succeeded.
    std::vector<TFtpEntry> ChangeDir(const QString &folder);
    std::vector<TFtpEntry> List();
    // The raw listing of the current folder.
    QByteArray ListRaw();
    // The size the server gives for a file of the current folder; -1 when
    // it gives none.
    qint64 FileSize(const QString &name);

    // Downloads a file of the current folder to localPath (see the top of
    // this file); with resume a ".part" of the target, else an existing
    // target, is continued from its size. The target is complete when this
    // returns.
    void Download(const QString &name, const QString &localPath, bool resume);
    // Stores the local file under `name` in the current folder.
    void Upload(const QString &localPath, const QString &name);
    void DeleteFile(const QString &name);
    void RemoveDir(const QString &name);
    void MakeDir(const QString &name);

    // Asks the transfer running now to stop at its next progress report.
    void Abort() { m_abortRequested = true; }
    bool TransferRunning() const { return m_transferRunning; }

    // The partial file of a download target.
    static QString PartialPath(const QString &localPath);

private:
    struct Handle;
    QString Url(const QString &folder, const QString &fileName = QString()) const;
    QString ResolveFolder(const QString &folder) const;
    void Prepare(const QString &url);
    void Perform(const QString &what);
    bool PasswordSent() const;
    bool TlsRequired() const;
    void Command(const QString &command, const QString &what);
    void Status(const QString &text) const;

    std::unique_ptr<Handle> m_handle;
    TFtpConnectionSettings m_settings;
    TFtpListener m_listener;
    // The server named in the settings, and where the connection goes: the
    // same, or the proxy for the proxies that are FTP servers themselves.
    QString m_host;
    int m_port = 21;
    QString m_connectHost;
    int m_connectPort = 21;
    QString m_currentDir = QStringLiteral("/");
    bool m_connected = false;
    bool m_abortRequested = false;
    bool m_transferRunning = false;
    TFtpDirection m_direction = TFtpDirection::Download;
    friend struct TFtpClientCallbacks;
};

// Downloads an entry of the client's current folder into localFolder: a
// file under localName (its own name when empty), a folder recursively into
// a subfolder of its name. `askResume` is asked (with the local path) when
// the local file or its partial file exists and resume is on: 1 resume, 2
// download again, 3 skip the file. `afterEntry` runs after each entry.
using TResumeQuestion = std::function<int(const QString &localPath)>;
void DownloadFtpEntry(TFtpClient &client, const TFtpEntry &entry, const QString &localFolder,
                      const QString &localName, bool resume, const TResumeQuestion &askResume,
                      const std::function<void()> &afterEntry = {});
