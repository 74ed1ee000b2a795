/*
 * Builds the window and carries values between its fields, the client's settings and the messages
 * the user sees. Initialise must come first, because it loads the settings that the fields and the
 * fetch work with. A fetch then starts from the button or, in a run with RUN, from FormActivate;
 * both end in CallNumberService, which shows the client's result. The fetch blocks the window's
 * thread until the answer or a failure.
 */
#include "apps/drevon/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drevon {

namespace {

// How long a message of a run without a user stays.
constexpr int kRunModeMessageMs = 5000;

} // namespace

TMainform::TMainform(QString settingsFile, TRunFlags flags)
    : m_client(std::move(settingsFile))
    , m_flags(flags)
{
    setWindowTitle(QStringLiteral("Ophalen briefnummers"));
    // The widgets have the window as their parent, so Qt deletes them with it and the pointers
    // need no cleanup.
    auto *layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setFont(QFont(QStringLiteral("Arial Narrow")));
    mmoLog = new QPlainTextEdit(this);
    mmoLog->setReadOnly(true);
    auto *upper = new QHBoxLayout;
    upper->addWidget(Memo, 2);
    upper->addWidget(mmoLog, 1);
    layout->addLayout(upper);

    auto *form = new QFormLayout;
    const auto edit = [&](const char *caption) {
        auto *e = new QLineEdit(this);
        e->setAccessibleName(QString::fromUtf8(caption));
        form->addRow(QString::fromUtf8(caption), e);
        return e;
    };
    edt_Kwkr = edit("Kweker nr.:");
    edt_aant = edit("Aantal brieven:");
    edt_swl = edit("Softwareleverancier:");
    edt_pw = edit("Wachtwoord:");
    edt_pw->setEchoMode(QLineEdit::Password);
    edt_Doelfile = edit("Doelbestand:");
    Edt_Logfile = edit("Logbestand:");
    edt_Port = edit("Port:");
    edt_Service = edit("Service:");
    chk_Test = new QCheckBox(this);
    form->addRow(QStringLiteral("Test:"), chk_Test);
    chk_modem = new QCheckBox(this);
    chk_modem->setToolTip(QStringLiteral("Inbellen met modem is op dit systeem niet beschikbaar."));
    form->addRow(QStringLiteral("Inbellen met modem:"), chk_modem);
    edt_ras_entry = edit("RAS entry:");
    edt_ras_username = edit("RAS username:");
    edt_ras_password = edit("RAS password:");
    edt_ras_password->setEchoMode(QLineEdit::Password);
    lblAdresWebservice = new QLabel(QStringLiteral("Standaard"), this);
    form->addRow(QStringLiteral("Adres webservice:"), lblAdresWebservice);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    Memo->setObjectName(QStringLiteral("Memo"));
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    chk_Test->setObjectName(QStringLiteral("chk_Test"));
    Bttn_Ophalen = new QPushButton(QStringLiteral("Haal briefnummers"), this);
    btnSave = new QPushButton(QStringLiteral("Bewaar instellingen"), this);
    buttons->addStretch();
    buttons->addWidget(Bttn_Ophalen);
    buttons->addWidget(btnSave);
    layout->addLayout(buttons);

    connect(Bttn_Ophalen, &QPushButton::clicked, this, [this] { Bttn_OphalenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    // Port and Service reach the settings with each change of the text, so Bttn_OphalenClick need
    // not copy them. The signals also fire when LoadSaveSettings fills the fields, which stores
    // the same trimmed value again.
    connect(edt_Port, &QLineEdit::textChanged, this, [this](const QString &text) { m_client.Settings().port = text.trimmed(); });
    connect(edt_Service, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_client.Settings().service = text.trimmed(); });
}

bool TMainform::Initialise()
{
    // In a run with RUN FormActivate does the one fetch, so the button may not start another.
    Bttn_Ophalen->setEnabled(!m_flags.runMode);
    QString error;
    const bool ok = m_client.Initialise(error);
    // Done on failure too: after missing keys the fields then hold the defaults that the client
    // filled in.
    LoadSaveSettings(1);
    if (!ok) {
        ShowMessage(true, error);
        return false;
    }
    return true;
}

bool TMainform::LoadSaveSettings(int mode)
{
    TDrevonSettings &s = m_client.Settings();
    // Any mode other than 1 takes the saving path below.
    if (mode == 1) {
        edt_Kwkr->setText(s.kweker);
        edt_aant->setText(s.aantal);
        edt_swl->setText(s.softwareleverancier);
        edt_pw->setText(s.wachtwoord);
        edt_Doelfile->setText(s.doelfile);
        Edt_Logfile->setText(s.logfile);
        edt_Port->setText(s.port);
        edt_Service->setText(s.service);
        edt_ras_entry->setText(s.rasEntry);
        edt_ras_username->setText(s.rasUsername);
        edt_ras_password->setText(s.rasPassword);
        chk_Test->setChecked(s.test);
        chk_modem->setChecked(s.inbellen);
        lblAdresWebservice->setText(s.urlWebservice.isEmpty() ? QStringLiteral("Standaard") : s.urlWebservice);
        return true;
    }
    // The fields go into a copy, so a refused save, such as "12a" for Kweker, leaves the client's
    // settings as they were, apart from Port and Service. Starting from s also keeps the values
    // that have no field to edit, the service address and the certificate.
    TDrevonSettings edited = s;
    edited.kweker = edt_Kwkr->text();
    edited.aantal = edt_aant->text();
    edited.softwareleverancier = edt_swl->text();
    edited.wachtwoord = edt_pw->text();
    edited.doelfile = edt_Doelfile->text();
    edited.logfile = Edt_Logfile->text();
    edited.port = edt_Port->text().trimmed();
    edited.service = edt_Service->text().trimmed();
    edited.rasEntry = edt_ras_entry->text();
    edited.rasUsername = edt_ras_username->text();
    edited.rasPassword = edt_ras_password->text();
    edited.test = chk_Test->isChecked();
    edited.inbellen = chk_modem->isChecked();
    if (!SaveSettings(m_client.SettingsFile(), edited)) {
        return false;
    }
    s = edited;
    return true;
}

void TMainform::btnSaveClick()
{
    if (!LoadSaveSettings(2)) {
        ShowMessage(true, IniAccessError());
        return;
    }
    ShowMessage(false, QStringLiteral("De instellingen zijn opgeslagen."));
}

void TMainform::Bttn_OphalenClick()
{
    // The fetch works with what the window shows.
    TDrevonSettings &s = m_client.Settings();
    // These values change in memory only and reach the ini file through btnSaveClick. Aantal and
    // the RAS fields are left out because Fetch does not read them.
    s.kweker = edt_Kwkr->text();
    s.softwareleverancier = edt_swl->text();
    s.wachtwoord = edt_pw->text();
    s.doelfile = edt_Doelfile->text();
    s.logfile = Edt_Logfile->text();
    s.test = chk_Test->isChecked();
    s.inbellen = chk_modem->isChecked();
    CallNumberService();
}

void TMainform::FormActivate()
{
    if (m_activated || !m_flags.runMode) {
        return;
    }
    // Set before processEvents, which could otherwise let a second call in and fetch twice.
    m_activated = true;
    Memo->appendPlainText(QStringLiteral("Bezig met ophalen briefnummers...."));
    // Paints the line above; the fetch then blocks the thread and nothing would be drawn.
    QApplication::processEvents();
    CallNumberService();
    QApplication::processEvents();
    // By Qt's default the last window to close ends app.exec in main, and with it the run.
    close();
}

void TMainform::CallNumberService()
{
    const TFetchResult result = m_client.Fetch();
    // Cleared on failure as well, while mmoLog keeps the lines of earlier fetches.
    Memo->clear();
    for (const QString &line : result.responseLines) {
        Memo->appendPlainText(line);
    }
    for (const QString &line : result.dialUpLines) {
        mmoLog->appendPlainText(line);
    }
    if (!result.error.isEmpty()) {
        // With RUN no box appears for a failed fetch; the reason is left to the log lines that
        // Fetch writes.
        if (!m_flags.runMode) {
            ShowMessage(true, result.error);
        }
        return;
    }
    if (m_flags.showMode) {
        ShowMessage(false, QStringLiteral("Briefnummers opgehaald"));
    }
}

void TMainform::ShowMessage(bool error, const QString &text)
{
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, windowTitle(), text, QMessageBox::Ok,
                    this);
    // Set before exec, which does not return until the box closes. The box is the timer's
    // receiver, so if a user closes it earlier, no call reaches a destroyed box.
    if (m_flags.runMode) {
        QTimer::singleShot(kRunModeMessageMs, &box, &QMessageBox::accept);
    }
    box.exec();
}

} // namespace drevon
