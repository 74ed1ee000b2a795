/*
 * Browses an FTP server and runs the program's own transfers. Server commands from the buttons go
 * through RunCommand, which reports errors and then sets the buttons by the client's state.
 * m_entries is the folder last listed, and row n of the list shows entry n, which the download,
 * delete and double-click methods rely on. Progress comes back from m_client through the listener,
 * whose event processing lets the abort button work during a transfer. The code list and layout
 * actions take the stored profiles instead of the connection fields on screen.
 */
#include "products/ui/ftp_window.h"

#include "core/interaction.h"
#include "dataforms/ui/plonix_message.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kSelection(10, 95, 137);

// An empty folder stays empty, since a slash alone would mean the root; C:/tmp becomes C:/tmp/.
// File names are appended to m_localDir without a separator of their own.
QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TfrmFTP::TfrmFTP(QWidget *parent) : TPlonixForm(parent)
{
    setObjectName(u"frmFTP"_s);
    setWindowTitle(u"FTP-client"_s);
    resize(900, 640);

    auto *layout = new QVBoxLayout(this);
    auto *connection = new QGroupBox(this);
    auto *form = new QGridLayout(connection);
    ComboBoxAccount = new QComboBox(connection);
    ComboBoxAccount->setObjectName(u"ComboBoxAccount"_s);
    // The index of a name is the profile number that ApplyProfile gets, so the names must come in
    // that order: 0 for the layouts, 1 for the code list updates.
    ComboBoxAccount->addItems(FtpProfileNames());
    edtServer = new QLineEdit(connection);
    edtUser = new QLineEdit(connection);
    edtPassword = new QLineEdit(connection);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtRemoteDir = new QLineEdit(connection);
    lblLocalDir = new QLabel(connection);
    form->addWidget(new QLabel(u"Huidig FTP-profiel:"_s, connection), 0, 0);
    form->addWidget(ComboBoxAccount, 0, 1);
    form->addWidget(new QLabel(u"FTP-server:"_s, connection), 1, 0);
    form->addWidget(edtServer, 1, 1);
    form->addWidget(new QLabel(u"Gebruikersnaam:"_s, connection), 2, 0);
    form->addWidget(edtUser, 2, 1);
    form->addWidget(new QLabel(u"Wachtwoord:"_s, connection), 3, 0);
    form->addWidget(edtPassword, 3, 1);
    form->addWidget(new QLabel(u"Map op de server:"_s, connection), 4, 0);
    form->addWidget(edtRemoteDir, 4, 1);
    form->addWidget(new QLabel(u"Lokale map:"_s, connection), 5, 0);
    form->addWidget(lblLocalDir, 5, 1);

    edtProxyHost = new QLineEdit(connection);
    edtProxyUser = new QLineEdit(connection);
    edtProxyPassword = new QLineEdit(connection);
    edtProxyPassword->setEchoMode(QLineEdit::Password);
    edtProxyPort = new QLineEdit(connection);
    cbProxyType = new QComboBox(connection);
    // Proxy() casts the index to TFtpProxyType, so the names must stand in the order of that enum.
    cbProxyType->addItems(FtpProxyTypeNames());
    cbProxyType->setCurrentIndex(int(TFtpProxyType::None));
    form->addWidget(new QLabel(u"Proxyserver:"_s, connection), 0, 2);
    form->addWidget(edtProxyHost, 0, 3);
    form->addWidget(new QLabel(u"Proxy-gebruikersnaam:"_s, connection), 1, 2);
    form->addWidget(edtProxyUser, 1, 3);
    form->addWidget(new QLabel(u"Proxy-wachtwoord:"_s, connection), 2, 2);
    form->addWidget(edtProxyPassword, 2, 3);
    form->addWidget(new QLabel(u"Proxy-poortnummer:"_s, connection), 3, 2);
    form->addWidget(edtProxyPort, 3, 3);
    form->addWidget(new QLabel(u"Proxytype:"_s, connection), 4, 2);
    form->addWidget(cbProxyType, 4, 3);
    TraceCheckBox = new QCheckBox(u"Verbinding volgen"_s, connection);
    TraceCheckBox->setChecked(true);
    UsePassive = new QCheckBox(u"Passief"_s, connection);
    ResumeCheckBox = new QCheckBox(u"Downloads hervatten"_s, connection);
    auto *checks = new QHBoxLayout;
    checks->addWidget(TraceCheckBox);
    checks->addWidget(UsePassive);
    checks->addWidget(ResumeCheckBox);
    form->addLayout(checks, 5, 3);
    layout->addWidget(connection);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&target, const char *caption) {
        target = new QPushButton(QString::fromUtf8(caption), this);
        buttons->addWidget(target);
    };
    button(btnConnect, "&Verbinden");
    button(btnDownload, "&Downloaden");
    button(btnAbort, "&Afbreken");
    button(btnChDir, "Map &wisselen");
    button(btnBack, "&Terug");
    button(btnDelete, "V&erwijderen");
    button(btnCreateDir, "Map &maken");
    button(btnUpload, "&Uploaden");
    button(btnUploadLayout, "Layout(s) uploaden");
    button(btnDownloadLayout, "Layout(s) downloaden");
    btnConnect->setDefault(true);
    // Shown by workBegin and hidden again by workEnd.
    btnAbort->setVisible(false);
    layout->addLayout(buttons);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    DirectoryListBox = new QTreeWidget(splitter);
    DirectoryListBox->setObjectName(u"DirectoryListBox"_s);
    DirectoryListBox->setRootIsDecorated(false);
    DirectoryListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DirectoryListBox->setHeaderLabels(
        {u"Bestand"_s, u"Grootte"_s, u"Soort"_s, u"Datum"_s, u"Groep"_s, u"Eigenaar"_s, u"Rechten"_s});
    DirectoryListBox->setStyleSheet(u"QTreeWidget::item:selected { background: rgb(10, 95, 137); color: white; }"_s);
    DebugPanel = new QWidget(splitter);
    auto *debugLayout = new QVBoxLayout(DebugPanel);
    debugLayout->setContentsMargins(0, 0, 0, 0);
    DebugListBox = new QListWidget(DebugPanel);
    DebugListBox->setStyleSheet(u"QListWidget::item:selected { background: rgb(10, 95, 137); color: white; }"_s);
    debugLayout->addWidget(DebugListBox);
    layout->addWidget(splitter, 1);

    auto *status = new QHBoxLayout;
    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setValue(0);
    status->addWidget(StatusPanel1, 1);
    status->addWidget(StatusPanel2, 2);
    status->addWidget(ProgressBar, 1);
    layout->addLayout(status);

    // Connecting reports its own errors and restores the buttons itself. The abort click arrives
    // while another command is still running; RunCommand could turn the commands on in the middle
    // of that transfer, so btnAbortClick is called directly.
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnDownload, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDownloadClick(); }); });
    connect(btnUpload, &QPushButton::clicked, this, [this] { RunCommand([this] { btnUploadClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDeleteClick(); }); });
    connect(btnCreateDir, &QPushButton::clicked, this, [this] { RunCommand([this] { btnCreateDirClick(); }); });
    connect(btnChDir, &QPushButton::clicked, this, [this] { RunCommand([this] { btnChDirClick(); }); });
    connect(btnBack, &QPushButton::clicked, this, [this] { RunCommand([this] { btnBackClick(); }); });
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });
    connect(btnUploadLayout, &QPushButton::clicked, this, [this] { RunCommand([this] { btnUploadLayoutClick(); }); });
    connect(btnDownloadLayout, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnDownloadLayoutClick(); }); });
    // `activated` comes from the user's choice only; ApplyProfile sets the index itself and is not
    // called a second time through it.
    connect(ComboBoxAccount, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxAccountCloseUp(); });
    connect(TraceCheckBox, &QCheckBox::toggled, this, [this] { TraceCheckBoxClick(); });
    connect(UsePassive, &QCheckBox::toggled, this, [this] { UsePassiveClick(); });
    connect(DirectoryListBox, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { RunCommand([this, item] { DirectoryListBoxDblClick(item); }); });

    // Per user: the proxy (its password encrypted) and the three check boxes.
    PlonixFormSaver()->Items = {u"frmFTP;ProxyHost"_s,       u"frmFTP;ProxyUser"_s,          u"frmFTP;ProxyPort"_s,
                                u"frmFTP;ProxyType"_s,       u"frmFTP;ProxyPasswordStored"_s, u"frmFTP;TraceConnection"_s,
                                u"frmFTP;Passive"_s,         u"frmFTP;ResumeDownloads"_s};

    // Set up after the widgets, which the callbacks use, and before FormCreate, which already
    // calls the client.
    TFtpListener listener;
    listener.status = [this](const QString &text) {
        AddDebugLine(text);
        StatusPanel2->setText(text);
    };
    listener.trace = [this](bool sent, const QString &line) { AddDebugLine((sent ? u"->> "_s : u"<<- "_s) + line); };
    listener.workBegin = [this](TFtpDirection, qint64 size) {
        m_transferRunning = true;
        btnAbort->setVisible(true);
        m_transferClock.start();
        // When the transfer names no size, the one DownloadEntry asked for is used. The bar counts
        // in blocks of 1024 bytes: 10000 bytes give 9 + 1 = 10. The added one keeps the range from
        // being 0 to 0, which Qt shows as a busy bar, and the upper limit keeps it within int.
        const qint64 maximum = size > 0 ? size : m_expectedSize;
        ProgressBar->setRange(0, int(std::min<qint64>(maximum / 1024 + 1, INT_MAX)));
        m_speed = 0;
    };
    listener.work = [this](TFtpDirection direction, qint64 done) {
        const double elapsed = double(m_transferClock.elapsed()) / 1000.0;
        // The bar's maximum back in bytes, rounded up to a block: 10 gives 10240 for a file of
        // 10000.
        const qint64 maximum = qint64(ProgressBar->maximum()) * 1024;
        StatusPanel2->setText(TransferSpeedText(direction, done, maximum, elapsed));
        ProgressBar->setValue(int(std::min<qint64>(done / 1024, ProgressBar->maximum())));
        // Without it the window stands still and no click on the abort button arrives until the
        // transfer ends.
        QCoreApplication::processEvents();
    };
    listener.workEnd = [this] {
        btnAbort->setVisible(false);
        StatusPanel2->setText(u"Overdracht voltooid."_s);
        // Forgotten here so that a later transfer that names no size does not take over the size
        // of this file.
        m_expectedSize = 0;
        m_transferRunning = false;
        ProgressBar->setValue(0);
        m_speed = 0;
    };
    listener.disconnected = [this] { StatusPanel2->setText(u"Verbinding verbroken"_s); };
    m_client.SetListener(std::move(listener));

    FormCreate();
}

TfrmFTP::~TfrmFTP() = default;

// Profiles and file names are read once; changed settings are seen by the next window.
void TfrmFTP::FormCreate()
{
    EnableCommands(false);
    for (int profile = 0; profile < 2; ++profile) {
        m_profiles[std::size_t(profile)] = ReadFtpProfile(nullptr, profile);
    }
    for (int kind = 0; kind < 3; ++kind) {
        m_updateFiles[std::size_t(kind)] = CodeListUpdateFileName(nullptr, kind);
    }
    ApplyProfile(0);
}

// Numbers other than 1 mean profile 0. Replaces the connection fields, the local folder and the
// passive choice, so what the user typed there is lost; an open session is not closed.
void TfrmFTP::ApplyProfile(int profile)
{
    const TFtpProfile &p = m_profiles[std::size_t(profile == 1 ? 1 : 0)];
    ComboBoxAccount->setCurrentIndex(profile == 1 ? 1 : 0);
    m_localDir = p.localDir;
    edtServer->setText(p.server);
    edtUser->setText(p.user);
    edtPassword->setText(p.password);
    edtRemoteDir->setText(p.remoteDir);
    UsePassive->setChecked(p.passive);
    // The check box signals only a change; when it already stands right, this call is what tells
    // the client.
    m_client.SetPassive(p.passive);
    ShowLocalDir();
}

void TfrmFTP::ShowLocalDir()
{
    lblLocalDir->setText(m_localDir);
}

// The connect button and the layout buttons are left alone, as they do not need an open session.
void TfrmFTP::EnableCommands(bool enabled)
{
    for (QPushButton *b : {btnDownload, btnChDir, btnBack, btnDelete, btnCreateDir, btnUpload}) {
        b->setEnabled(enabled);
    }
    DirectoryListBox->setEnabled(enabled);
}

void TfrmFTP::AddDebugLine(const QString &line)
{
    auto *item = new QListWidgetItem(line, DebugListBox);
    // Sent lines ("->> ") red, the rest blue.
    item->setForeground(line.indexOf(QLatin1String(">>")) >= 1 ? QColor(Qt::red) : QColor(Qt::blue));
    DebugListBox->setCurrentItem(item);
}

// The work may leave the commands off on an early return or an error; they are set here by whether
// the client is still connected. When the link dropped during the work, the button still offers to
// disconnect, and Disconnected() resets the window.
void TfrmFTP::RunCommand(const std::function<void()> &work)
{
    RunReported(work);
    if (m_client.Connected()) {
        EnableCommands(true);
    } else if (btnConnect->text() != u"&Verbinden"_s) {
        Disconnected();
    }
}

TFtpProxy TfrmFTP::Proxy()
{
    TFtpProxy proxy;
    // An index of -1, no choice, becomes 0.
    proxy.type = TFtpProxyType(std::clamp(cbProxyType->currentIndex(), 0, 6));
    proxy.host = edtProxyHost->text().trimmed();
    proxy.user = edtProxyUser->text();
    proxy.password = edtProxyPassword->text();
    proxy.port = 0;
    const QString port = edtProxyPort->text().trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        const int value = port.toInt(&ok);
        // A blank port stays 0 without a message. A text such as 70000 or abc is reported and also
        // leaves 0, and the caller goes on.
        if (ok && value > 0 && value < 65536) {
            proxy.port = value;
        } else {
            Interaction().ShowGlyphWindow(2, u"Ongeldig proxy-poortnummer."_s, QStringList(), 0);
        }
    }
    return proxy;
}

// Takes the fields as they stand on screen, which may differ from the stored profile; the layout
// and code list actions pass the profile instead.
TFtpConnectionSettings TfrmFTP::ConnectionSettings()
{
    TFtpConnectionSettings settings;
    settings.server = edtServer->text().trimmed();
    settings.user = edtUser->text();
    settings.password = edtPassword->text();
    settings.passive = UsePassive->isChecked();
    settings.proxy = Proxy();
    settings.tls = FtpTlsRequirement();
    settings.tlsAllowedBy = FtpTlsSettingPlace();
    return settings;
}

void TfrmFTP::Connected()
{
    btnConnect->setText(u"&Verbreken"_s);
    btnConnect->setDefault(false);
    EnableCommands(true);
}

// Drops the entries together with the rows, so no row number can lead to an entry of the closed
// session.
void TfrmFTP::Disconnected()
{
    DirectoryListBox->clear();
    m_entries.clear();
    EnableCommands(false);
    btnConnect->setText(u"&Verbinden"_s);
    btnConnect->setEnabled(true);
    btnConnect->setDefault(true);
}

// One button for both ways; the client's state decides, not the caption.
void TfrmFTP::btnConnectClick()
{
    if (m_client.Connected()) {
        if (m_client.TransferRunning()) {
            m_client.Abort();
        }
        m_client.Disconnect();
        Disconnected();
        return;
    }
    // Off while connecting, so that a second click does not start another attempt.
    btnConnect->setEnabled(false);
    const bool ok = RunReported([this] {
        m_client.Connect(ConnectionSettings());
        ChangeDirAndList(StartFolder(edtRemoteDir->text()));
    });
    btnConnect->setEnabled(true);
    // A session whose folder could not be listed is still a session: the window goes to the
    // connected state although `ok` is false.
    if (m_client.Connected()) {
        Connected();
    } else if (!ok) {
        Disconnected();
    }
}

// Lists `folder` and makes it the current one. A failure gives the commands back only if the
// session survived, and passes the error on to the caller.
void TfrmFTP::ChangeDirAndList(const QString &folder)
{
    EnableCommands(false);
    try {
        // `folder` may be a name inside m_entries, as on a double-click, so it must not be used
        // after this assignment.
        m_entries = m_client.ChangeDir(folder);
        // The path as the client knows it, so that after \"..\" the field names the folder
        // reached.
        edtRemoteDir->setText(m_client.CurrentDir());
        ShowEntries();
    } catch (...) {
        EnableCommands(m_client.Connected());
        throw;
    }
    EnableCommands(true);
}

void TfrmFTP::ShowEntries()
{
    DirectoryListBox->clear();
    // The rows must stay in the order of m_entries: the other methods take the row number as
    // index, so sorting the list would pick the wrong entries.
    for (const TFtpEntry &entry : m_entries) {
        auto *item = new QTreeWidgetItem(DirectoryListBox);
        item->setText(0, entry.name);
        item->setText(1, entry.directory ? QString() : QString::number(entry.size));
        item->setText(2, entry.directory ? u"Map"_s : u"Bestand"_s);
        item->setText(3, entry.modified.toString(u"dd/MM/yyyy hh:mm"_s));
        item->setText(4, entry.group);
        item->setText(5, entry.owner);
        item->setText(6, entry.rights);
    }
    if (DirectoryListBox->topLevelItemCount() > 0) {
        DirectoryListBox->setCurrentItem(DirectoryListBox->topLevelItem(0));
    }
}

// Answers 1 to resume, 2 for no and 3 for anything else; a set askResume answers in place of the
// window.
int TfrmFTP::AskResume(const QString &localPath)
{
    if (askResume) {
        return askResume(localPath);
    }
    const int answer = ShowMessageForm(
        u"Bestand %1 bestaat al. Wilt u het downloaden hervatten?"_s.arg(localPath), 4, 0, 0);
    return answer == mrYes ? 1 : answer == mrNo ? 2 : 3;
}

void TfrmFTP::DownloadEntry(const TFtpEntry &entry, const QString &localName)
{
    StatusPanel1->setText(entry.name);
    if (!entry.directory) {
        // Used by workBegin when the transfer itself names no size.
        m_expectedSize = m_client.FileSize(entry.name);
    }
    try {
        DownloadFtpEntry(
            m_client, entry, m_localDir, localName, ResumeCheckBox->isChecked(),
            [this](const QString &path) { return AskResume(path); }, [] { QCoreApplication::processEvents(); });
    } catch (...) {
        StatusPanel1->clear();
        if (m_client.Connected()) {
            m_entries = m_client.List();
            ShowEntries();
        }
        throw;
    }
    StatusPanel1->clear();
    if (entry.directory) {
        m_entries = m_client.List();
        ShowEntries();
    }
}

// Two or more selected rows ask for one target folder. Otherwise the current row counts: a folder
// goes to the local folder at once, and a file asks for its name if `ask` is set. Cancelling
// returns with the commands off, and RunCommand turns them on again.
void TfrmFTP::DownloadSelection(bool ask)
{
    if (!m_client.Connected()) {
        return;
    }
    EnableCommands(false);
    const QList<QTreeWidgetItem *> selected = DirectoryListBox->selectedItems();
    if (selected.size() < 2) {
        const int row = DirectoryListBox->indexOfTopLevelItem(DirectoryListBox->currentItem());
        if (row < 0 || row >= int(m_entries.size())) {
            return;
        }
        // A copy, because DownloadEntry may replace m_entries.
        const TFtpEntry entry = m_entries[std::size_t(row)];
        if (entry.directory || !ask) {
            DownloadEntry(entry, QString());
        } else {
            const QString chosen = QFileDialog::getSaveFileName(this, u"FTP: downloaden naar"_s, m_localDir + entry.name);
            if (chosen.isEmpty()) {
                return;
            }
            m_localDir = WithSlash(QFileInfo(chosen).absolutePath());
            DownloadEntry(entry, QFileInfo(chosen).fileName());
        }
    } else {
        const QString folder = QFileDialog::getExistingDirectory(this, u"FTP: downloaden naar"_s, m_localDir);
        if (folder.isEmpty()) {
            return;
        }
        m_localDir = WithSlash(folder);
        // The entries are copied before the first download: fetching a folder lists anew, which
        // deletes the tree items and replaces m_entries.
        std::vector<TFtpEntry> chosen;
        for (QTreeWidgetItem *item : selected) {
            const int row = DirectoryListBox->indexOfTopLevelItem(item);
            if (row >= 0 && row < int(m_entries.size())) {
                chosen.push_back(m_entries[std::size_t(row)]);
            }
        }
        for (const TFtpEntry &entry : chosen) {
            DownloadEntry(entry, QString());
        }
    }
    ShowLocalDir();
}

void TfrmFTP::btnDownloadClick()
{
    DownloadSelection(true);
}

void TfrmFTP::btnUploadClick()
{
    if (!m_client.Connected()) {
        return;
    }
    const QString chosen = QFileDialog::getOpenFileName(this, u"FTP: bestand uploaden"_s, m_localDir);
    if (chosen.isEmpty()) {
        return;
    }
    m_localDir = WithSlash(QFileInfo(chosen).absolutePath());
    ShowLocalDir();
    // Sent under the local file's own name; the current folder is then listed again so that the
    // file shows.
    m_client.Upload(chosen, QFileInfo(chosen).fileName());
    ChangeDirAndList(m_client.CurrentDir());
}

void TfrmFTP::btnDeleteClick()
{
    if (!m_client.Connected()) {
        return;
    }
    const int row = DirectoryListBox->indexOfTopLevelItem(DirectoryListBox->currentItem());
    if (row < 0 || row >= int(m_entries.size())) {
        return;
    }
    // Refers into m_entries, so it is used up before ChangeDirAndList fills that anew.
    const TFtpEntry &entry = m_entries[std::size_t(row)];
    if (entry.directory) {
        m_client.RemoveDir(entry.name);
    } else {
        m_client.DeleteFile(entry.name);
    }
    ChangeDirAndList(m_client.CurrentDir());
}

void TfrmFTP::btnCreateDirClick()
{
    if (!m_client.Connected()) {
        return;
    }
    bool ok = false;
    const QString name = QInputDialog::getText(this, u"Nieuwe map"_s, u"Naam"_s, QLineEdit::Normal, QString(), &ok);
    if (!ok || name.trimmed().isEmpty()) {
        return;
    }
    m_client.MakeDir(name.trimmed());
    ChangeDirAndList(edtRemoteDir->text());
}

void TfrmFTP::btnChDirClick()
{
    ChangeDirAndList(edtRemoteDir->text());
}

void TfrmFTP::btnBackClick()
{
    if (m_client.Connected()) {
        ChangeDirAndList(u".."_s);
    }
}

void TfrmFTP::btnAbortClick()
{
    m_client.Abort();
}

// The new server counts from the next connect; a running session is not closed.
void TfrmFTP::ComboBoxAccountCloseUp()
{
    ApplyProfile(ComboBoxAccount->currentIndex());
}

void TfrmFTP::TraceCheckBoxClick()
{
    // Hides the panel only; the lines are collected all the same and are there when it is shown
    // again.
    DebugPanel->setVisible(TraceCheckBox->isChecked());
}

void TfrmFTP::UsePassiveClick()
{
    m_client.SetPassive(UsePassive->isChecked());
}

void TfrmFTP::DirectoryListBoxDblClick(QTreeWidgetItem *item)
{
    const int row = DirectoryListBox->indexOfTopLevelItem(item);
    if (row < 0 || row >= int(m_entries.size())) {
        return;
    }
    if (m_entries[std::size_t(row)].directory) {
        ChangeDirAndList(m_entries[std::size_t(row)].name);
    } else {
        // DownloadSelection goes by the current row when fewer than two are selected.
        DirectoryListBox->setCurrentItem(item);
        DownloadSelection(true);
    }
}

// Kinds 0 to 2 choose their file name; another kind keeps the name already set. A blank name ends
// here with a reason for the caller, before any connection is made.
bool TfrmFTP::DownloadCodeListUpdate(int kind)
{
    if (kind >= 0 && kind <= 2) {
        m_fileToFetch = m_updateFiles[std::size_t(kind)];
    }
    m_downloadFailure.clear();
    if (m_fileToFetch.trimmed().isEmpty()) {
        m_downloadFailure.append(
            QStringLiteral("De systeeminstelling 'FlorEcom Linnaeus updatebestand' staat niet ingesteld."));
        return false;
    }
    return aFTPLinnaeusExecute();
}

bool TfrmFTP::aFTPLinnaeusExecute()
{
    // Serves all three kinds, by the name in m_fileToFetch. The connection data come from the
    // stored profile 1, the proxy from the fields on screen.
    ApplyProfile(1);
    return FetchCodeListUpdate(
        m_client, m_profiles[1], Proxy(), m_fileToFetch, [](const QString &text) { WriteMessageToLogFile(text); },
        &m_downloadFailure);
}

void TfrmFTP::aFTPUploadLayoutExecute()
{
    ApplyProfile(0);
    EnableCommands(false);
    try {
        UploadLayoutFile(m_client, m_profiles[0], Proxy(), LayoutFile);
    } catch (...) {
        Disconnected();
        throw;
    }
    Disconnected();
}

QString TfrmFTP::aFTPDownloadLayoutExecute()
{
    ApplyProfile(0);
    // Comes after ApplyProfile, which would put the profile's local folder back.
    m_localDir = WithSlash(QDir::tempPath());
    ShowLocalDir();
    try {
        const QString path = DownloadLayoutFile(m_client, m_profiles[0], Proxy(), LayoutFile, m_localDir);
        Disconnected();
        return path;
    } catch (...) {
        Disconnected();
        throw;
    }
}

// A LayoutFile set beforehand is used without a question and kept.
void TfrmFTP::btnUploadLayoutClick()
{
    bool asked = false;
    if (LayoutFile.trimmed().isEmpty()) {
        const QString chosen = QFileDialog::getOpenFileName(this, u"Layout(s) uploaden"_s, m_localDir);
        if (chosen.isEmpty()) {
            return;
        }
        LayoutFile = chosen;
        // Asked for this click only: the next click asks again.
        asked = true;
    }
    // Made after `asked` has its final value, which it copies; it also clears the name when the
    // upload throws.
    const auto forget = qScopeGuard([this, asked] {
        if (asked) {
            LayoutFile.clear();
        }
    });
    // The layout actions connect and disconnect for themselves; a browsing
    // session of the user is closed first so that it does not linger.
    if (m_client.Connected()) {
        m_client.Disconnect();
        Disconnected();
    }
    aFTPUploadLayoutExecute();
}

// Asks for a name where the upload offers a file dialog, since the file is not here yet.
void TfrmFTP::btnDownloadLayoutClick()
{
    bool asked = false;
    if (LayoutFile.trimmed().isEmpty()) {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, u"Layout(s) downloaden"_s, u"Naam"_s, QLineEdit::Normal, QString(), &ok);
        if (!ok || name.trimmed().isEmpty()) {
            return;
        }
        LayoutFile = name.trimmed();
        asked = true;
    }
    const auto forget = qScopeGuard([this, asked] {
        if (asked) {
            LayoutFile.clear();
        }
    });
    if (m_client.Connected()) {
        m_client.Disconnect();
        Disconnected();
    }
    aFTPDownloadLayoutExecute();
}

QString TfrmFTP::ProxyHost() const { return edtProxyHost->text(); }
void TfrmFTP::SetProxyHost(const QString &text) { edtProxyHost->setText(text); }
QString TfrmFTP::ProxyUser() const { return edtProxyUser->text(); }
void TfrmFTP::SetProxyUser(const QString &text) { edtProxyUser->setText(text); }
QString TfrmFTP::ProxyPort() const { return edtProxyPort->text(); }
void TfrmFTP::SetProxyPort(const QString &text) { edtProxyPort->setText(text); }
int TfrmFTP::ProxyType() const { return cbProxyType->currentIndex(); }
void TfrmFTP::SetProxyType(int index)
{
    // An index the list does not have is ignored; -1 would leave the combo without a choice.
    if (index >= 0 && index < cbProxyType->count()) {
        cbProxyType->setCurrentIndex(index);
    }
}
bool TfrmFTP::TraceConnection() const { return TraceCheckBox->isChecked(); }
void TfrmFTP::SetTraceConnection(bool on) { TraceCheckBox->setChecked(on); }
bool TfrmFTP::Passive() const { return UsePassive->isChecked(); }
void TfrmFTP::SetPassive(bool on) { UsePassive->setChecked(on); }
bool TfrmFTP::ResumeDownloads() const { return ResumeCheckBox->isChecked(); }
void TfrmFTP::SetResumeDownloads(bool on) { ResumeCheckBox->setChecked(on); }

// What the form saver gets in place of the typed password.
QString TfrmFTP::ProxyPasswordStored() const
{
    try {
        return EncryptStoredSecret(edtProxyPassword->text());
    } catch (const EFtpError &error) {
        // The window closes all the same; the password is then not kept.
        WriteMessageToLogFile(error.Message());
        return QString();
    }
}

// The way back from the text ProxyPasswordStored gave.
void TfrmFTP::SetProxyPasswordStored(const QString &stored)
{
    edtProxyPassword->setText(DecryptStoredSecret(stored));
}
