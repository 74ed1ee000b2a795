/*
 * Lets the user choose a period, a kind of date and the sources of the sales figures, and shows
 * the result in a pivot grid that can be printed, exported and rearranged. Ververs is the one step
 * that gathers rows: it collects them from the open tables, writes the STAT table and hands them
 * to m_model, which the grid shows. Layout choices, expanding and collapsing work on the model
 * alone. Printing and exporting start from the model too, so they follow its present state. Stored
 * choices arrive between construction and AfterShow, which puts them into the editors.
 */
#include "reports/statistics/ui/sales_statistics_window.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/interaction.h"
#include "core/tables/table_list.h"
#include "dataforms/excel_exporter.h"
#include "reports/statistics/pivot_export.h"
#include "reports/statistics/pivot_layout_file.h"
#include "reports/statistics/pivot_model.h"
#include "reports/statistics/ui/pivot_grid_view.h"
#include "reports/statistics/ui/pivot_print.h"
#include "windows/ui/busy_window.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The lowest date the editors accept, and the sign for "no date"; aVerversExecute refuses a period
// that has it at either end.
const QDate kBlankDate(1900, 1, 1);

// One function shared by the windows of this type, made at first use. It is empty until
// SetFileChooser fills it, and ChooseFile then falls back on DialogChoice.
TfrmVerkoopStatistiek::TFileChooser &Chooser()
{
    static TfrmVerkoopStatistiek::TFileChooser chooser;
    return chooser;
}

// Gives an empty string when the user cancels, which the callers take as "do nothing". The default
// suffix completes a name typed without one: "week10" becomes "week10.xlsx" for an export.
QString DialogChoice(QWidget *parent, TfrmVerkoopStatistiek::TFileChoice kind)
{
    using K = TfrmVerkoopStatistiek::TFileChoice;
    QFileDialog dialog(parent);
    if (kind == K::ExportWorkbook) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(u"xlsx"_s);
        dialog.setNameFilters({ u"Excel bestanden (*.xlsx)"_s, u"Alle bestanden (*)"_s });
    } else {
        dialog.setAcceptMode(kind == K::SaveLayout ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (kind == K::LoadLayout)
            dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(u"lay"_s);
        dialog.setNameFilters({ u"Layout bestanden (*.lay)"_s, u"Alle bestanden (*)"_s });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QDateEdit *MakeDate(QWidget *parent, const QString &name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(u"dd-MM-yyyy"_s);
    edit->setCalendarPopup(true);
    edit->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // The minimum stands for "no date": shown blank.
    edit->setMinimumDate(kBlankDate);
    // A single blank and not an empty text: Qt takes an empty special text as none and would show
    // 01-01-1900.
    edit->setSpecialValueText(u" "_s);
    return edit;
}

} // namespace

// The order matters: the model is made before the view that shows it, and the combo boxes get
// their first positions before their signals are connected near the end, so that filling them does
// not run the handlers.
TfrmVerkoopStatistiek::TfrmVerkoopStatistiek(QWidget *parent)
    : TPlonixForm(parent)
{
    setObjectName(u"frmVerkoopStatistiek"_s);
    setWindowTitle(u"Verkoopstatistiek"_s);
    // The part before the semicolon is an object name, set just above for the window and in
    // TPivotGridView for the grid; renaming either means changing it here too.
    PlonixFormSaver()->Items << u"frmVerkoopStatistiek;DatumSoort"_s << u"frmVerkoopStatistiek;Layout"_s
                             << u"pgStatistiek;Tag"_s;

    m_tables = std::make_unique<TDbList>();
    m_tablesOpen = OpenStatisticsTables(this, *m_tables);
    // A failure does not stop the window from opening: it is remembered in m_tablesOpen, and
    // aVerversExecute tries again.
    m_model = std::make_unique<TPivotModel>(StatPivotFields());
    SetInitialStatisticsAreas(*m_model);

    vgDatumVanaf = MakeDate(this, u"vgDatumVanaf"_s);
    vgDatumTm = MakeDate(this, u"vgDatumTm"_s);
    vgDatumSoort = new QComboBox(this);
    vgDatumSoort->setObjectName(u"vgDatumSoort"_s);
    // The position in this list is cast to TStatDateKind for the selection, so the order of the
    // captions must follow that enum.
    vgDatumSoort->addItems({ u"Invoerdatum"_s, u"Aanvoer / afleverdatum"_s, u"Veil / verrekendatum"_s });
    vgDatumSoort->setCurrentIndex(2);
    const auto check = [this](const QString &name) {
        auto *box = new QCheckBox(this);
        box->setObjectName(name);
        box->setChecked(true);
        return box;
    };
    vgDagafs = check(u"vgDagafs"_s);
    vgDefDagafs = check(u"vgDefDagafs"_s);
    vgFacturen = check(u"vgFacturen"_s);
    vgSoort = new QComboBox(this);
    vgSoort->setObjectName(u"vgSoort"_s);
    vgSoort->addItems(StatisticsLayoutNames());
    vgSoort->setCurrentIndex(0);

    auto *selection = new QFormLayout;
    selection->setLabelAlignment(Qt::AlignLeft);
    const std::pair<const char *, QWidget *> rows[] = {
        { "Datum vanaf", vgDatumVanaf },
        { "Datum t/m", vgDatumTm },
        { "Datumsoort", vgDatumSoort },
        { "Dagafschriften", vgDagafs },
        { "Definitief", vgDefDagafs },
        { "Facturen", vgFacturen },
        { "Layout", vgSoort },
    };
    for (const auto &[caption, editor] : rows) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        label->setMinimumWidth(95);
        selection->addRow(label, editor);
    }

    // Stores the new action in the member passed by reference and runs the handler through its
    // member pointer. The actions must exist before the buttons below, which take their captions
    // and names from them.
    const auto action = [this](QAction *&target, const QString &name, const QString &caption,
                            void (TfrmVerkoopStatistiek::*handler)()) {
        target = new QAction(caption, this);
        target->setObjectName(name);
        connect(target, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        addAction(target);
    };
    action(aVervers, u"aVervers"_s, u"Ververs"_s, &TfrmVerkoopStatistiek::aVerversExecute);
    action(
        aAfdrukvoorbeeld, u"aAfdrukvoorbeeld"_s, u"Afdrukvoorbeeld"_s, &TfrmVerkoopStatistiek::aAfdrukvoorbeeldExecute);
    action(aAfdrukken, u"aAfdrukken"_s, u"Afdrukken"_s, &TfrmVerkoopStatistiek::aAfdrukkenExecute);
    action(aExportExcel, u"aExportExcel"_s, u"Exporteren naar Excel"_s, &TfrmVerkoopStatistiek::aExportExcelExecute);
    action(aUitklappen, u"aUitklappen"_s, u"Uitklappen"_s, &TfrmVerkoopStatistiek::aUitklappenExecute);
    action(aInklappen, u"aInklappen"_s, u"Inklappen"_s, &TfrmVerkoopStatistiek::aInklappenExecute);
    action(aSaveLayout, u"aSaveLayout"_s, u"Bewaar layout"_s, &TfrmVerkoopStatistiek::aSaveLayoutExecute);
    action(aLoadLayout, u"aLoadLayout"_s, u"Laad layout"_s, &TfrmVerkoopStatistiek::aLoadLayoutExecute);
    action(aSluiten, u"aSluiten"_s, u"Sluiten"_s, &TfrmVerkoopStatistiek::aSluitenExecute);

    auto *panel = new QVBoxLayout;
    panel->addLayout(selection);
    for (QAction *a :
        { aVervers, aAfdrukvoorbeeld, aAfdrukken, aExportExcel, aUitklappen, aInklappen, aSaveLayout, aLoadLayout }) {
        auto *button = new QPushButton(a->text(), this);
        // "aVervers" gives "btnVervers": the leading "a" is dropped.
        button->setObjectName(u"btn"_s + a->objectName().mid(1));
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        panel->addWidget(button);
    }
    panel->addStretch(1);
    auto *close = new QPushButton(aSluiten->text(), this);
    close->setObjectName(u"btnSluiten"_s);
    connect(close, &QPushButton::clicked, aSluiten, &QAction::trigger);

    pgStatistiek = new TPivotGridView(m_model.get(), this);
    auto *body = new QHBoxLayout;
    body->addLayout(panel);
    body->addWidget(pgStatistiek, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    connect(
        vgDatumSoort, &QComboBox::currentIndexChanged, this, [this] { vgDatumSoortEditPropertiesEditValueChanged(); });
    connect(vgSoort, &QComboBox::currentIndexChanged, this, [this] { vgSoortEditPropertiesEditValueChanged(); });
    resize(1100, 700);
}

// Members are destroyed after this body, and child widgets not before the base class's destructor.
// Without the explicit delete the grid would therefore outlive m_model, to which it holds a plain
// pointer.
TfrmVerkoopStatistiek::~TfrmVerkoopStatistiek()
{
    // The view goes before the model it shows.
    delete pgStatistiek;
    pgStatistiek = nullptr;
    m_tables->CloseAll();
}

// A position outside the three choices is ignored and the earlier one stays; this also covers the
// -1 of a combo box without a selection.
void TfrmVerkoopStatistiek::SetDatumSoort(int position)
{
    if (position >= 0 && position <= 2)
        m_datumSoort = position;
}

void TfrmVerkoopStatistiek::SetLayout(int position)
{
    if (position >= 0 && position <= 7)
        m_layout = position;
}

void TfrmVerkoopStatistiek::ClearDate(QDateEdit *edit) { edit->setDate(kBlankDate); }

void TfrmVerkoopStatistiek::AfterShow()
{
    // Showing the window again keeps the dates and choices the user has made since.
    if (m_shown)
        return;
    m_shown = true;
    vgDatumVanaf->setDate(ProgramToday());
    vgDatumTm->setDate(ProgramToday());
    // The user's choices of an earlier window (the settings store has set
    // them by now).
    vgDatumSoort->setCurrentIndex(m_datumSoort);
    // With position 3 stored and no grid layout restored, the change from 0 to 3 fires the signal
    // and the handler applies layout 3. With a restored grid layout the signal is blocked, as
    // applying layout 3 would overwrite it.
    if (vgSoort->currentIndex() != m_layout) {
        // A grid layout the settings store brought back holds the chosen
        // layout with what the user changed after it: only the choice is shown.
        const QSignalBlocker keep(pgStatistiek->LayoutRestored() ? vgSoort : nullptr);
        vgSoort->setCurrentIndex(m_layout);
    }
}

void TfrmVerkoopStatistiek::vgDatumSoortEditPropertiesEditValueChanged()
{
    SetDatumSoort(vgDatumSoort->currentIndex());
}

// Remembers the choice for the settings store and rearranges the model; the rows already gathered
// are not collected again.
void TfrmVerkoopStatistiek::vgSoortEditPropertiesEditValueChanged()
{
    SetLayout(vgSoort->currentIndex());
    ApplyStatisticsLayout(*m_model, vgSoort->currentIndex());
}

void TfrmVerkoopStatistiek::aVerversExecute()
{
    const QDate from = vgDatumVanaf->date();
    const QDate to = vgDatumTm->date();
    if (!from.isValid() || !to.isValid() || from <= kBlankDate || to <= kBlankDate) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromUtf8(kStatNoPeriod));
        return;
    }
    TStatSelection selection;
    selection.from = from;
    selection.to = to;
    // Taken from m_datumSoort, which the combo box's handler keeps equal to the position shown.
    selection.dateKind = TStatDateKind(m_datumSoort);
    selection.dayStatements = vgDagafs->isChecked();
    selection.allFinal = vgDefDagafs->isChecked();
    selection.invoices = vgFacturen->isChecked();
    // The layout at this moment decides whether crop rows are asked for; rearranging the fields
    // later does not gather them afterwards.
    selection.cropRows = StatisticsWantsCropRows(*m_model);
    try {
        // A table that could not be opened has been reported; try again.
        if (!m_tablesOpen && !(m_tablesOpen = OpenStatisticsTables(this, *m_tables)))
            return;
        // The busy window over this one while the rows are gathered; it is
        // released at the end, also when the gathering fails.
        QApplication::processEvents();
        TfrmBezigMet busy(this);
        busy.pnlTop->setText(QString::fromUtf8(kStatBusyText));
        busy.imgIcoon->hide();
        busy.show();
        // Lets the busy window appear before the gathering occupies the window thread.
        QApplication::processEvents();
        // Declared after busy, so it runs before busy is destroyed, whichever way the block is
        // left.
        const auto release = qScopeGuard([&busy] { busy.hide(); });
        std::vector<TStatRow> rows = CollectSalesStatistics(selection, *m_tables, [&busy] { busy.SetProgress(0.5); });
        // STAT, the user's table of the statistics, holds this refresh's rows.
        WriteStatisticsTable(rows, GetTempDirectory());
        // Reached after the gathering and the writing of STAT have succeeded; this order is what
        // keeps the old rows on a failure. The move into m_rows comes last, because rows is still
        // read here.
        m_model->SetData(StatPivotData(rows));
        m_rows = std::move(rows);
    } catch (const std::exception &error) {
        // The rows shown before stay as they were.
        Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromLocal8Bit(error.what()));
    }
}

// Takes a fresh copy of the grid at each call, so the paper shows the groups as they are expanded
// or collapsed now. The result is the number of pages, 0 if painting could not start.
int TfrmVerkoopStatistiek::PrintTo(QPagedPaintDevice &device) const
{
    return PrintPivotGrid(CurrentPivotGrid(*m_model), device, windowTitle());
}

void TfrmVerkoopStatistiek::aAfdrukvoorbeeldExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(u"Afdrukvoorbeeld"_s);
    // The preview asks for painting again when the paper or its orientation changes; the page
    // division is then worked out anew for the target's size.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) { PrintTo(*target); });
    preview.exec();
}

void TfrmVerkoopStatistiek::aAfdrukkenExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // 0 pages means the painter could not start on the printer; an empty grid still counts as one
    // page and gives no message.
    if (PrintTo(printer) == 0)
        Interaction().ShowOkBox(TOkBoxKind::Error, u"Afdrukken is niet gelukt: de printer kon niet gestart worden."_s);
}

void TfrmVerkoopStatistiek::aExportExcelExecute()
{
    const QString file = ChooseFile(TFileChoice::ExportWorkbook);
    if (file.isEmpty())
        return;
    try {
        // Opening the finished workbook is inside the try as well, so an exception from either
        // step ends in the same message box.
        OpenWorkbook(ExportPivotToWorkbook(*m_model, file));
    } catch (const std::exception &error) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromUtf8(error.what()));
    }
}

void TfrmVerkoopStatistiek::aUitklappenExecute() { m_model->ExpandAll(); }

void TfrmVerkoopStatistiek::aInklappenExecute() { m_model->CollapseAll(); }

void TfrmVerkoopStatistiek::aSaveLayoutExecute()
{
    const QString file = ChooseFile(TFileChoice::SaveLayout);
    if (file.isEmpty())
        return;
    QString reason;
    if (!SavePivotLayout(*m_model, file, &reason))
        Interaction().ShowOkBox(TOkBoxKind::Error, reason);
}

// Loads into the model directly, without going through vgSoort: the combo box keeps its position
// while the grid takes the layout of the file.
void TfrmVerkoopStatistiek::aLoadLayoutExecute()
{
    const QString file = ChooseFile(TFileChoice::LoadLayout);
    if (file.isEmpty())
        return;
    QString reason;
    if (!LoadPivotLayout(*m_model, file, &reason))
        Interaction().ShowOkBox(TOkBoxKind::Error, reason);
}

void TfrmVerkoopStatistiek::aSluitenExecute()
{
    // Inside the main window the frame closes, and closes the window with it.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

// Replaces the file dialogs in the windows of this type, those already open included; passing an
// empty function brings the dialogs back.
void TfrmVerkoopStatistiek::SetFileChooser(TFileChooser chooser) { Chooser() = std::move(chooser); }

QString TfrmVerkoopStatistiek::ChooseFile(TFileChoice kind)
{
    return Chooser() ? Chooser()(this, kind) : DialogChoice(this, kind);
}
