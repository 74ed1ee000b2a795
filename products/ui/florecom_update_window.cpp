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

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TfrmFlorecomUpdate::TfrmFlorecomUpdate(QWidget *parent, const QString &caption, std::unique_ptr<TFlorecomUpdate> update)
    : TPlonixForm(parent), m_update(std::move(update))
{
    setObjectName(S("frmFlorecomUpdate"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cbUpdateMethod = new QComboBox(this);
    cbUpdateMethod->addItems(TFlorecomUpdate::MethodNames());
    cbImportWithoutDialog = new QCheckBox(S("Importeren zonder dialoogvenster"), this);
    lblUpdateFile = new QLabel(m_update->UpdateFile(), this);
    form->addRow(S("Updatemethode:"), cbUpdateMethod);
    form->addRow(QString(), cbImportWithoutDialog);
    form->addRow(S("FlorEcom update bestand:"), lblUpdateFile);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnUitpakken = new QPushButton(S("Uitpakken FlorEcom update bestand"), this);
    btnUitpakkenEnImporteren = new QPushButton(S("FlorEcom updatebestand uitpakken en importeren"), this);
    btnImporteren = new QPushButton(S("&Importeren"), this);
    btnSluiten = new QPushButton(S("&Sluiten"), this);
    for (QPushButton *b : {btnUitpakken, btnUitpakkenEnImporteren, btnImporteren, btnSluiten}) {
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnSluiten, &QPushButton::clicked, this, [this] { aSluitenExecute(); });
    connect(btnUitpakken, &QPushButton::clicked, this, [this] { RunReported([this] { aUitpakkenFlorEcomBestandExecute(); }); });
    connect(btnUitpakkenEnImporteren, &QPushButton::clicked, this,
            [this] { RunReported([this] { aUitpakkenEnImporterenExecute(); }); });
    connect(btnImporteren, &QPushButton::clicked, this, [this] { RunReported([this] { aImporterenExecute(); }); });
    PlonixFormSaver()->Items = {S("frmFlorecomUpdate;UpdateMethod"), S("frmFlorecomUpdate;ImportWithoutDialog")};
}

TfrmFlorecomUpdate::~TfrmFlorecomUpdate() = default;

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

void TfrmFlorecomUpdate::aImporterenExecute()
{
    ToUpdate();
    m_update->Import(m_update->ExtractFolder());
}

int TfrmFlorecomUpdate::UpdateMethod() const { return cbUpdateMethod->currentIndex(); }
void TfrmFlorecomUpdate::SetUpdateMethod(int index)
{
    if (index >= 0 && index < cbUpdateMethod->count()) {
        cbUpdateMethod->setCurrentIndex(index);
    }
}
bool TfrmFlorecomUpdate::ImportWithoutDialog() const { return cbImportWithoutDialog->isChecked(); }
void TfrmFlorecomUpdate::SetImportWithoutDialog(bool on) { cbImportWithoutDialog->setChecked(on); }

TfrmFlorecomUpdateLinnaeus::TfrmFlorecomUpdateLinnaeus(QWidget *parent)
    : TfrmFlorecomUpdate(parent, S("Florecom Update Linnaeus"), std::make_unique<TFlorecomUpdateLinnaeus>(parent))
{
}

TfrmFlorecomUpdateBedrijfscodes::TfrmFlorecomUpdateBedrijfscodes(QWidget *parent)
    : TfrmFlorecomUpdate(parent, S("Florecom Update Bedrijfscodes"), std::make_unique<TFlorecomUpdateBedrijfscodes>(parent))
{
}

bool TfrmFlorecomUpdateBedrijfscodes::NewFormat() const
{
    return static_cast<TFlorecomUpdateBedrijfscodes &>(const_cast<TfrmFlorecomUpdateBedrijfscodes *>(this)->Update()).NewFormat;
}

void TfrmFlorecomUpdateBedrijfscodes::SetNewFormat(bool on)
{
    static_cast<TFlorecomUpdateBedrijfscodes &>(Update()).NewFormat = on;
}

TfrmFlorecomUpdateEmailadressen::TfrmFlorecomUpdateEmailadressen(QWidget *parent)
    : TfrmFlorecomUpdate(parent, S("Florecom Update Emailadressen"), std::make_unique<TFlorecomUpdateEmailadressen>(parent))
{
}

QString FlorecomUpdateKindName(int kind)
{
    switch (kind) {
    case 0:
        return S("Linnaeus");
    case 1:
        return S("Bedrijfscodes");
    case 2:
        return S("Emailadressen");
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
    if (!silent && AskYesNo(mainWindow, 1, QString(), S("Beginnen met Downloaden van de Florecom Update %1?").arg(name), 2) !=
                       kChoiceFirst) {
        return;
    }
    {
        TProgressScope busy(S("Bezig met kopieren"));
        TfrmFTP ftp(mainWindow);
        ftp.DownloadCodeListUpdate(kind);
    }
    QCoreApplication::processEvents();
    if (!silent &&
        AskYesNo(mainWindow, 1, QString(), S("Beginnen met Uitpakken en Importeren van de Florecom Update %1?").arg(name), 2) !=
            kChoiceFirst) {
        return;
    }
    std::unique_ptr<TfrmFlorecomUpdate> window;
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
            TheMessageLogger->AddMessage(S("Er is een fout opgetreden. De update kon niet worden uitgevoerd."),
                                         QStringList(), true, 10);
        } else {
            ShowGlyphMessage(3, error.Message(), QStringList(), 0);
        }
        return;
    }
    window->aUitpakkenEnImporterenExecute();
    window.reset();
    if (kind == 0 && afterLinnaeus) {
        afterLinnaeus();
    }
}
