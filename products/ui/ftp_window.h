#pragma once

// The FTP client window TfrmFTP ("FTP client"): the two connection profiles
// of the system settings (the maintenance server and the FlorEcom
// code-list server), browsing, download (with resume), upload, delete and
// new folders, a proxy, and the connection trace. The protocol work is
// TFtpClient's (platform/ftp/ftp_client.h); this window shows it.
//
// The same class runs unattended and never shown: DownloadCodeListUpdate
// fetches a FlorEcom update file into the FlorEcom local folder and writes
// every step to the program log; the two layout actions move a print layout
// to and from "/layouts" on the maintenance server.
//
// The proxy settings and the three check boxes are kept per user by the
// window-settings store; the proxy password only encrypted
// (EncryptStoredSecret), never in clear.
//
// Window thread only. The window is owned by its creator.

#include "dataforms/ui/plonix_form.h"
#include "products/ftp_client.h"

#include <QElapsedTimer>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TfrmFTP : public TPlonixForm {
    Q_OBJECT
    Q_PROPERTY(QString ProxyHost READ ProxyHost WRITE SetProxyHost)
    Q_PROPERTY(QString ProxyUser READ ProxyUser WRITE SetProxyUser)
    Q_PROPERTY(QString ProxyPort READ ProxyPort WRITE SetProxyPort)
    Q_PROPERTY(int ProxyType READ ProxyType WRITE SetProxyType)
    Q_PROPERTY(bool TraceConnection READ TraceConnection WRITE SetTraceConnection)
    Q_PROPERTY(bool Passive READ Passive WRITE SetPassive)
    Q_PROPERTY(bool ResumeDownloads READ ResumeDownloads WRITE SetResumeDownloads)
    Q_PROPERTY(QString ProxyPasswordStored READ ProxyPasswordStored WRITE SetProxyPasswordStored)

public:
    explicit TfrmFTP(QWidget *parent = nullptr);
    ~TfrmFTP() override;

    QComboBox *ComboBoxAccount = nullptr;
    QLineEdit *edtServer = nullptr;
    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtRemoteDir = nullptr;
    QLabel *lblLocalDir = nullptr;
    QLineEdit *edtProxyHost = nullptr;
    QLineEdit *edtProxyUser = nullptr;
    QLineEdit *edtProxyPassword = nullptr;
    QLineEdit *edtProxyPort = nullptr;
    QComboBox *cbProxyType = nullptr;
    QCheckBox *TraceCheckBox = nullptr;
    QCheckBox *UsePassive = nullptr;
    QCheckBox *ResumeCheckBox = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnDownload = nullptr;
    QPushButton *btnAbort = nullptr;
    QPushButton *btnChDir = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnCreateDir = nullptr;
    QPushButton *btnUpload = nullptr;
    // "Upload layout(s)" and "Download layout(s)": the two layout actions,
    // usable without connecting first (each connects for itself).
    QPushButton *btnUploadLayout = nullptr;
    QPushButton *btnDownloadLayout = nullptr;
    QTreeWidget *DirectoryListBox = nullptr;
    QListWidget *DebugListBox = nullptr;
    QWidget *DebugPanel = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QProgressBar *ProgressBar = nullptr;

    // The unattended download of a code-list update: 0 products, 1 company
    // codes, 2 e-mail addresses. True when the file was fetched; otherwise
    // DownloadFailure() says why (the lines that went to the log).
    bool DownloadCodeListUpdate(int kind);
    QStringList DownloadFailure() const { return m_downloadFailure; }
    QString FileToFetch() const { return m_fileToFetch; }
    // The layout file of the two layout actions (a full path to upload, a
    // name to download). When it is empty the buttons ask for it: the open
    // dialog for the upload, the name for the download.
    QString LayoutFile;

    // Handlers.
    void btnConnectClick();
    void btnDownloadClick();
    void btnUploadClick();
    void btnDeleteClick();
    void btnCreateDirClick();
    void btnChDirClick();
    void btnBackClick();
    void btnAbortClick();
    void ComboBoxAccountCloseUp();
    void TraceCheckBoxClick();
    void UsePassiveClick();
    void DirectoryListBoxDblClick(QTreeWidgetItem *item);
    bool aFTPLinnaeusExecute();
    void aFTPUploadLayoutExecute();
    // The downloaded layout's path; EFtpError "Het layoutbestand kon niet
    // gedownload worden." when it could not be had.
    QString aFTPDownloadLayoutExecute();
    void btnUploadLayoutClick();
    void btnDownloadLayoutClick();

    // The entries shown, row N of the list is entry N.
    const std::vector<TFtpEntry> &Entries() const { return m_entries; }
    TFtpClient &Client() { return m_client; }
    // How the resume question is answered (tests): 1 resume, 2 again, 3 skip.
    std::function<int(const QString &localPath)> askResume;

    QString ProxyHost() const;
    void SetProxyHost(const QString &text);
    QString ProxyUser() const;
    void SetProxyUser(const QString &text);
    QString ProxyPort() const;
    void SetProxyPort(const QString &text);
    int ProxyType() const;
    void SetProxyType(int index);
    bool TraceConnection() const;
    void SetTraceConnection(bool on);
    bool Passive() const;
    void SetPassive(bool on);
    bool ResumeDownloads() const;
    void SetResumeDownloads(bool on);
    // The proxy password as the store keeps it (encrypted).
    QString ProxyPasswordStored() const;
    void SetProxyPasswordStored(const QString &stored);

private:
    void FormCreate();
    void ApplyProfile(int profile);
    void ShowLocalDir();
    void EnableCommands(bool enabled);
    void ChangeDirAndList(const QString &folder);
    void ShowEntries();
    void DownloadSelection(bool ask);
    void DownloadEntry(const TFtpEntry &entry, const QString &localName);
    TFtpProxy Proxy();
    TFtpConnectionSettings ConnectionSettings();
    void AddDebugLine(const QString &line);
    void Connected();
    void Disconnected();
    // Runs a command of the user; errors go to the framework's display.
    void RunCommand(const std::function<void()> &work);
    int AskResume(const QString &localPath);

    TFtpClient m_client;
    std::array<TFtpProfile, 2> m_profiles;
    std::array<QString, 3> m_updateFiles;
    std::vector<TFtpEntry> m_entries;
    QString m_localDir;
    QString m_fileToFetch;
    QStringList m_downloadFailure;
    QElapsedTimer m_transferClock;
    qint64 m_expectedSize = 0;
    double m_speed = 0;
    bool m_transferRunning = false;
};
