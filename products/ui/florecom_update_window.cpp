/*
 * Puts a window over one update object and runs a whole code list update: download, unpack,
 * import. The window holds the user's method and dialog choice, the update object does the work;
 * ToUpdate hands the choices over before an import and FromUpdate shows what came back.
 * RunFlorecomUpdate makes the windows it needs itself, first the FTP window, then the one for the
 * kind. It goes on only after a fresh download, because the unpacking works on an archive in the
 * local folder.
 */
#include "products/ui/florecom_update_window.h"

#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "masters/system_settings.h"
#include "products/ui/ftp_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmFlorecomUpdate::TfrmFlorecomUpdate(QWidget *parent, const QString &caption, std::unique_ptr<TFlorecomUpdate> update)
    : TPlonixForm(parent), m_update(std::move(update))
{
    setObjectName(u"frmFlorecomUpdate"_s);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cbUpdateMethod = new QComboBox(this);
    // The combo index is used as the update's Method, so the order of MethodNames() must be that
    // of the method numbers.
    cbUpdateMethod->addItems(TFlorecomUpdate::MethodNames());
    cbImportWithoutDialog = new QCheckBox(u"Importeren zonder dialoogvenster"_s, this);
    lblUpdateFile = new QLabel(m_update->UpdateFile(), this);
    form->addRow(u"Updatemethode:"_s, cbUpdateMethod);
    form->addRow(QString(), cbImportWithoutDialog);
    form->addRow(u"FlorEcom update bestand:"_s, lblUpdateFile);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnUitpakken = new QPushButton(u"Uitpakken FlorEcom update bestand"_s, this);
    btnUitpakkenEnImporteren = new QPushButton(u"FlorEcom updatebestand uitpakken en importeren"_s, this);
    btnImporteren = new QPushButton(u"&Importeren"_s, this);
    btnSluiten = new QPushButton(u"&Sluiten"_s, this);
    for (QPushButton *b : {btnUitpakken, btnUitpakkenEnImporteren, btnImporteren, btnSluiten}) {
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnSluiten, &QPushButton::clicked, this, [this] { aSluitenExecute(); });
    connect(btnUitpakken, &QPushButton::clicked, this, [this] { RunReported([this] { aUitpakkenFlorEcomBestandExecute(); }); });
    connect(btnUitpakkenEnImporteren, &QPushButton::clicked, this,
            [this] { RunReported([this] { aUitpakkenEnImporterenExecute(); }); });
    connect(btnImporteren, &QPushButton::clicked, this, [this] { RunReported([this] { aImporterenExecute(); }); });
    // The entries use the object name set above and the property names of the header; the three
    // windows share that object name and so these entries.
    PlonixFormSaver()->Items = {u"frmFlorecomUpdate;UpdateMethod"_s, u"frmFlorecomUpdate;ImportWithoutDialog"_s};
}

TfrmFlorecomUpdate::~TfrmFlorecomUpdate() = default;

// The update works with its own fields and not with the widgets, so both import actions call this
// first.
void TfrmFlorecomUpdate::ToUpdate()
{
    m_update->Method = cbUpdateMethod->currentIndex();
    m_update->ImportWithoutDialog = cbImportWithoutDialog->isChecked();
}

void TfrmFlorecomUpdate::FromUpdate()
{
    cbUpdateMethod->setCurrentIndex(m_update->Method);
    cbImportWithoutDialog->setChecked(m_update->ImportWithoutDialog);
}

void TfrmFlorecomUpdate::aSluitenExecute()
{
    close();
}

bool TfrmFlorecomUpdate::aUitpakkenFlorEcomBestandExecute()
{
    return m_update->Unpack();
}

void TfrmFlorecomUpdate::aUitpakkenEnImporterenExecute()
{
    ToUpdate();
    m_update->UnpackAndImport();
    FromUpdate();
}

// Reads the extract folder as it stands; nothing is unpacked here, so an unpack has to come before
// it.
void TfrmFlorecomUpdate::aImporterenExecute()
{
    ToUpdate();
    m_update->Import(m_update->ExtractFolder());
}

int TfrmFlorecomUpdate::UpdateMethod() const { return cbUpdateMethod->currentIndex(); }
void TfrmFlorecomUpdate::SetUpdateMethod(int index)
{
    // An index outside the list, such as a stored one the list no longer has, leaves the present
    // choice; -1 would empty the combo.
    if (index >= 0 && index < cbUpdateMethod->count()) {
        cbUpdateMethod->setCurrentIndex(index);
    }
}
bool TfrmFlorecomUpdate::ImportWithoutDialog() const { return cbImportWithoutDialog->isChecked(); }
void TfrmFlorecomUpdate::SetImportWithoutDialog(bool on) { cbImportWithoutDialog->setChecked(on); }

// The update object is made before the base window is built, so when its constructor throws
// EFlorecomUpdate no window comes about.
TfrmFlorecomUpdateLinnaeus::TfrmFlorecomUpdateLinnaeus(QWidget *parent)
    : TfrmFlorecomUpdate(parent, u"Florecom Update Linnaeus"_s, std::make_unique<TFlorecomUpdateLinnaeus>(parent))
{
}

TfrmFlorecomUpdateBedrijfscodes::TfrmFlorecomUpdateBedrijfscodes(QWidget *parent)
    : TfrmFlorecomUpdate(parent, u"Florecom Update Bedrijfscodes"_s, std::make_unique<TFlorecomUpdateBedrijfscodes>(parent))
{
}

bool TfrmFlorecomUpdateBedrijfscodes::NewFormat() const
{
    // The cast down holds because the constructor passes this very update type; the const_cast is
    // needed since Update() has no const form, and nothing is changed through it.
    return static_cast<TFlorecomUpdateBedrijfscodes &>(const_cast<TfrmFlorecomUpdateBedrijfscodes *>(this)->Update()).NewFormat;
}

void TfrmFlorecomUpdateBedrijfscodes::SetNewFormat(bool on)
{
    static_cast<TFlorecomUpdateBedrijfscodes &>(Update()).NewFormat = on;
}

TfrmFlorecomUpdateEmailadressen::TfrmFlorecomUpdateEmailadressen(QWidget *parent)
    : TfrmFlorecomUpdate(parent, u"Florecom Update Emailadressen"_s, std::make_unique<TFlorecomUpdateEmailadressen>(parent))
{
}

// An unknown kind gives an empty name, by which RunFlorecomUpdate stops before it asks or
// downloads anything.
QString FlorecomUpdateKindName(int kind)
{
    switch (kind) {
    case 0:
        return u"Linnaeus"_s;
    case 1:
        return u"Bedrijfscodes"_s;
    case 2:
        return u"Emailadressen"_s;
    default:
        return QString();
    }
}

void RunFlorecomUpdate(QWidget *mainWindow, int kind, bool silent, const std::function<void()> &afterLinnaeus)
{
    const QString name = FlorecomUpdateKindName(kind);
    if (name.isEmpty()) {
        return;
    }
    if (!silent && AskYesNo(mainWindow, 1, QString(), u"Beginnen met Downloaden van de Florecom Update %1?"_s.arg(name), 2) !=
                       kChoiceFirst) {
        return;
    }
    QStringList failure;
    bool downloaded = false;
    {
        // The block ends the progress display and the FTP window before the next question comes
        // up; the failure texts are copied out while the window still exists.
        TProgressScope busy(u"Bezig met kopieren"_s);
        TfrmFTP ftp(mainWindow);
        downloaded = ftp.DownloadCodeListUpdate(kind);
        failure = ftp.DownloadFailure();
    }
    QCoreApplication::processEvents();
    // An archive of an earlier run may still lie in the local folder: without
    // a fresh download nothing is unpacked, so old codes are never imported
    // as new ones.
    if (!downloaded) {
        QString text = u"De Florecom Update %1 kon niet gedownload worden; er is niets geimporteerd."_s.arg(name);
        if (!failure.isEmpty()) {
            text += u" "_s + failure.join(u' ');
        }
        // A silent run shows no message, so the caller gets the reason as an exception.
        if (silent) {
            throw EFlorecomUpdate(text);
        }
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text, QStringList(), true, 10);
        } else {
            ShowGlyphMessage(3, text, QStringList(), 0);
        }
        return;
    }
    if (!silent &&
        AskYesNo(mainWindow, 1, QString(), u"Beginnen met Uitpakken en Importeren van de Florecom Update %1?"_s.arg(name), 2) !=
            kChoiceFirst) {
        return;
    }
    std::unique_ptr<TfrmFlorecomUpdate> window;
    // Covers the making of the window only; an exception from the import below goes on to the
    // caller, and afterLinnaeus is then not run.
    try {
        switch (kind) {
        case 0:
            window = std::make_unique<TfrmFlorecomUpdateLinnaeus>(mainWindow);
            break;
        case 1: {
            auto companies = std::make_unique<TfrmFlorecomUpdateBedrijfscodes>(mainWindow);
            companies->SetNewFormat(TFlorecomUpdateBedrijfscodes::IsNewFormatFile(GetFlorEcomUpdateFileCompanies(nullptr)));
            window = std::move(companies);
            break;
        }
        // Kind 2; other numbers have already left at the empty name.
        default:
            window = std::make_unique<TfrmFlorecomUpdateEmailadressen>(mainWindow);
            break;
        }
    } catch (const EFlorecomUpdate &error) {
        if (silent) {
            throw;
        }
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(error.Message());
            TheMessageLogger->AddMessage(u"Er is een fout opgetreden. De update kon niet worden uitgevoerd."_s,
                                         QStringList(), true, 10);
        } else {
            ShowGlyphMessage(3, error.Message(), QStringList(), 0);
        }
        return;
    }
    window->aUitpakkenEnImporterenExecute();
    // The window and its update are gone before afterLinnaeus runs, so the callback meets neither.
    window.reset();
    if (kind == 0 && afterLinnaeus) {
        afterLinnaeus();
    }
}
