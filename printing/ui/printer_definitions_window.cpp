/*
 * Edits printer definition records: name, paper bin, fonts, margins and stored printer setup.
 * Build opens the table, decides from its structure which fields exist, and then initialises, lays
 * out and possibly loads a record, in that order, because the later steps depend on m_oldStructure
 * and m_fields. FieldSearch opens a chooser or a system dialog for a field, and FieldExit
 * normalises and checks what was entered. The bin list is cached per printer name and shared by
 * loading, checking and choosing. The derived classes run the same Build from their own
 * constructors, and BindPrintingWindowClasses registers window classes by name.
 */
#include "printing/ui/printer_definitions_window.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "printing/engine/printer_definitions.h"
#include "printing/ui/printer_device.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_class_registry.h"

#include <QFont>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The width of a bin's name in the chooser.
constexpr int kBinNameWidth = 24;

// Accepts digits with blanks around them. Blank text and signed numbers are refused, so "-3" is
// not a whole number here.
bool IsWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

// When Build fails, the window is closed again, so a half-built editor does not stay on screen.
TDrggMut::TDrggMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// Leaves Build to the derived constructor. During this constructor virtual calls would still reach
// TDrggMut's own Initialise, and members a derived class sets for Build would not be set yet.
TDrggMut::TDrggMut(TAlgChldVen *owner, TDeferred)
    : TAlgMut(owner)
{
}

QString TDrggMut::SearchHint()
{
    return u"Dubbel-klik of [Tab] = Zoeken"_s;
}

// The answer depends on m_oldStructure, so it is meaningful only after Build has looked at the
// table.
int TDrggMut::BinField() const
{
    return printing::PrinterBinField(m_oldStructure);
}

// The old structure has a single font field, number 6; the newer one has a run of them, from the
// base font field up to 9.
bool TDrggMut::IsFontField(int field) const
{
    if (m_oldStructure) {
        return field == 6;
    }
    return field >= printing::kPrinterBaseFontField && field <= 9;
}

bool TDrggMut::IsSearchField(int field) const
{
    return field == printing::kPrinterNameField || field == BinField() || IsFontField(field);
}

// Returns false as soon as a step fails, and the constructors then close the window. A record that
// cannot be found is not a failure: the window stays open without loaded data.
bool TDrggMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdDRKGEG) }) || Tables().GetTable(TableIdDRKGEG) == nullptr) {
        return false;
    }
    TDbfTb *printers = Tables().GetTable(TableIdDRKGEG);
    // The count is tested first, so the size of the setup field is asked only when the table has
    // that many fields.
    m_oldStructure = printers->FieldCount() < printing::kPrinterSetupField
        || printing::IsOldPrinterStructure(printers->FieldSize(printing::kPrinterSetupField));
    const QList<int> shown = printing::PrinterDefinitionFieldsShown(m_oldStructure);
    m_fields.assign(shown.begin(), shown.end());
    // Initialise is virtual and may still add to m_fields, so it has to run before LayoutFields.
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    SetDescriptionWidth(BinField(), 30);
    if (!LayoutFields(top, left)) {
        return false;
    }
    // Fields that can be searched are announced in one of two ways: with buttons for this style on
    // the newer structure, otherwise with a hint.
    const bool searchButtons = m_kalvorStyle && !m_oldStructure;
    if (searchButtons) {
        AddSearchButtons({1, 3, 4, 5, 6, 7, 8, 9});
    } else {
        for (int field : m_fields) {
            if (IsSearchField(field)) {
                SetFieldHint(field, SearchHint());
            }
        }
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        if (!m_kalvorStyle) {
            // Kind 2 titles the window for deleting a printer; any other kind titles it for
            // changing one.
            Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen Printer"_s : u"Muteren Printer"_s);
        }
        TSltlArr key;
        // The key is brought to exactly the width of the code field: short text gets blanks on the
        // right, long text is cut. Leading blanks stay, so a right-aligned code such as "   3"
        // still matches.
        key[0] = keyValues.first().leftJustified(printers->FieldSize(printing::kPrinterCodeField), QLatin1Char(' '),
                                                 true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else if (!searchButtons) {
        // The code can be searched only in a window that was not opened for one record, hence the
        // hint in this branch alone.
        SetFieldHint(printing::kPrinterCodeField, SearchHint());
    }
    EnterField(CurrentField());
    return true;
}

// Hands over the field list before the base class initialises, so m_fields must be complete by
// now.
bool TDrggMut::Initialise(QWidget *maker, int tableId, int openMode, const QString &caption, quint16 kindWord,
                          TOnChosen onChosen, bool keyed)
{
    SetMainFields(m_fields);
    return TAlgMut::Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), keyed);
}

// The record gives the bin as a number, and its name is looked up at the printer for the
// description. A number the printer does not know clears the description, so the name from the
// previous record does not linger.
void TDrggMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    const int binField = BinField();
    QString name;
    const QString bin = GetFieldText(binField);
    // The order matters: BinsOfCurrentPrinter fills the list that BinName searches.
    if (IsWholeNumber(bin) && !BinsOfCurrentPrinter().isEmpty() && BinName(bin.trimmed().toInt(), name)) {
        SetFieldDescription(binField, name);
    } else {
        SetFieldDescription(binField, QString());
    }
}

// ---- the printer layer ----

QStringList TDrggMut::InstalledPrinters() const
{
    return printing::InstalledPrinterNames();
}

QString TDrggMut::DefaultPrinter() const
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList TDrggMut::QueueBins(const QString &printerName) const
{
    return printing::PrinterBinList(printerName);
}

// An empty name or one that is not installed falls back to the default printer. It fails only when
// there is no default either, and then leaves the printer object untouched.
bool TDrggMut::MakePrinterCurrent(const QString &printerName, QPrinter &printer)
{
    QString name = printerName;
    if (name.isEmpty() || !InstalledPrinters().contains(name)) {
        name = DefaultPrinter();
    }
    if (name.isEmpty()) {
        return false;
    }
    printer.setPrinterName(name);
    return true;
}

bool TDrggMut::ExecPrinterDialog(QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, Venster.data());
    return dialog.exec() == QDialog::Accepted;
}

// The caller's font changes only when the dialog is confirmed.
bool TDrggMut::ExecFontDialog(QFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, Venster.data());
    if (ok) {
        font = chosen;
    }
    return ok;
}

void TDrggMut::FillBinList(const QString &printerName)
{
    m_bins.clear();
    m_binsPrinter = printerName;
    // Marked as filled before the printer is checked, so an unknown printer is remembered with an
    // empty list and its message does not return at every lookup.
    m_binsFilled = true;
    if (printerName.isEmpty() || !InstalledPrinters().contains(printerName)) {
        if (m_kalvorStyle && !printerName.isEmpty()) {
            ShowMessageWindow(u"Printer "_s + printerName + u" Niet Gevonden !"_s, 4);
        }
        return;
    }
    m_bins = QueueBins(printerName);
}

// Refills the list only when the printer name has changed or m_binsFilled was reset. The result
// refers to m_bins itself, so the next refill changes it under the caller.
const QStringList &TDrggMut::BinsOfCurrentPrinter()
{
    const QString printer = printing::PrinterNameWithoutPort(GetFieldText(printing::kPrinterNameField));
    if (!m_binsFilled || printer != m_binsPrinter) {
        FillBinList(printer);
    }
    return m_bins;
}

// Searches the cached list without filling it, so BinsOfCurrentPrinter must have run first. The
// bin's name starts at position 4 of an entry; without a match, name keeps its value.
bool TDrggMut::BinName(int bin, QString &name) const
{
    for (const QString &entry : m_bins) {
        if (printing::BinOfEntry(entry) == bin) {
            name = entry.mid(4).trimmed();
            return true;
        }
    }
    return false;
}

// ---- leaving a field ----

int TDrggMut::FieldExit(int field, int mode)
{
    // The code is only brought into its stored form here; the base class does the rest of the
    // exit.
    if (field == printing::kPrinterCodeField) {
        QString code = GetFieldText(field);
        if (record_edit::IsNumericPicture(Model().Row(field).picture)) {
            code = printing::NumericCodeText(code);
        }
        // Codes are numbers stored right-aligned (as the workstation's
        // printer table refers to them), so a typed "3" finds "   3".
        if (IsWholeNumber(code)) {
            // Only pads: a code already wider than the field is not shortened here.
            code = code.trimmed().rightJustified(Model().Row(field).width, QLatin1Char(' '));
        }
        SetFieldText(field, code);
        // Another code can mean another printer, so the bins are fetched again at the next use.
        m_binsFilled = false;
        return TAlgMut::FieldExit(field, mode);
    }
    const QString text = GetFieldText(field);
    bool valid = true;
    if (field == printing::kPrinterNameField) {
        const QString name = printing::PrinterNameWithoutPort(text);
        SetFieldText(field, name);
        // The name is required and must be an installed printer; an empty one is refused.
        valid = !name.isEmpty() && InstalledPrinters().contains(name);
    } else if (field == BinField()) {
        // Cleared before the check, so a refused bin does not keep the name of an earlier one.
        SetFieldDescription(field, QString());
        // A blank bin is valid. A filled one must be a whole number found in the printer's list,
        // so with an empty list every number is refused.
        if (!IsBlank(text)) {
            QString name;
            valid = IsWholeNumber(text) && !BinsOfCurrentPrinter().isEmpty()
                && BinName(text.trimmed().toInt(), name);
            if (valid) {
                SetFieldDescription(field, name);
            }
        }
    } else if (!m_oldStructure
               && (field == printing::kPrinterBottomMarginField || field == printing::kPrinterTopMarginField
                   || field == printing::kPrinterLeftMarginField)) {
        // Margins are only rewritten into their standard form and do not hold the user back.
        SetFieldText(field, printing::MarginText(text, Model().Row(field).width));
    }
    const int position = Model().PositionOf(field);
    // A valid field proposes the next position, an invalid one its own, which keeps the user in
    // it.
    return NextPosition(field, mode, valid, { printing::kPrinterCodeField },
                        valid ? position + 1 : position);
}

// ---- searches ----

bool TDrggMut::FieldSearch(int field, int mode)
{
    if (field == printing::kPrinterCodeField) {
        // A window opened for one record keeps its code.
        if (OpenMode() != 0) {
            return false;
        }
        TMutLabel *label = ValueLabel(field);
        // The search opens just under the field; without a label a null point is passed.
        const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
        return OpenRecordSearch(TableIdDRKGEG, point, field, GetFieldText(field).trimmed(), 2, 1);
    }
    if (field == printing::kPrinterNameField) {
        return PrinterSearch();
    }
    if (IsFontField(field)) {
        return FontSearch(field);
    }
    if (field == BinField()) {
        return BinSearch(field);
    }
    return TAlgMut::FieldSearch(field, mode);
}

// Lets the user set up the printer in the page setup dialog and stores the result as text. It
// returns true once the dialog has been shown, even when cancelled, and false only when no printer
// could be selected.
bool TDrggMut::PrinterSearch()
{
    const int nameField = printing::kPrinterNameField;
    const QString typed = printing::PrinterNameWithoutPort(GetFieldText(nameField));
    QPrinter printer(QPrinter::HighResolution);
    if (!MakePrinterCurrent(typed, printer)) {
        if (m_kalvorStyle) {
            return false;
        }
        Interaction().ShowOkBox(TOkBoxKind::Error,
            u"Fout opgetreden bij het zetten van de printer. Controleer of een standaard printer is gedefinieerd "
              "in Windows"_s);
        return false;
    }
    // The queue's own settings, with the stored ones laid over them.
    TPrinterSetup setup = PrinterSetupFromPrinter(printer);
    const QString stored = GetFieldText(printing::kPrinterSetupField);
    // Without a stored setup the dialog starts from the settings of the queue alone.
    if (!IsBlank(stored)) {
        TPrinterSetup saved;
        TextToPrinterSetup(stored, saved);
        CopyPrinterSetup(saved, setup);
        // Orientation is taken from the stored setup explicitly, so it does not hang on what
        // CopyPrinterSetup takes over.
        setup.dmOrientation = saved.dmOrientation;
        ApplyPrinterSetup(setup, printer);
    }
    // The old structure keeps orientation as "L" or "P" in field 4. It is applied after the stored
    // setup and so wins over it; any other text leaves the orientation alone.
    if (m_oldStructure) {
        const QString orientation = GetFieldText(4).trimmed().toUpper();
        if (orientation == QLatin1String("L") || orientation == QLatin1String("P")) {
            printer.setPageOrientation(orientation == QLatin1String("L") ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
        }
    }
    // Cancelling counts as handled and leaves the fields as they were.
    if (!ExecPrinterDialog(printer)) {
        return true;
    }
    const TPrinterSetup chosen = PrinterSetupFromPrinter(printer);
    SetFieldText(printing::kPrinterSetupField, PrinterSetupToText(chosen));
    if (m_oldStructure) {
        SetFieldText(4, printer.pageLayout().orientation() == QPageLayout::Landscape ? u"L"_s : u"P"_s);
    }
    const QString chosenName = printer.printerName();
    // If the printer object reports no name, the name already in the field is kept.
    SetFieldText(nameField, chosenName.isEmpty() ? typed : chosenName);
    Model().SetModified(true);
    return true;
}

// The font travels as text: the field's text gives the starting font of the dialog, and the chosen
// font is written back the same way. Cancelling changes nothing.
bool TDrggMut::FontSearch(int field)
{
    QFont font;
    TextToFont(GetFieldText(field).trimmed(), font);
    if (!ExecFontDialog(font)) {
        return true;
    }
    SetFieldText(field, FontToText(font));
    Model().SetModified(true);
    return true;
}

// Opens a chooser with the bins of the printer now in the name field. Nothing opens when that
// printer has no bins. The choice comes back later through ReceiveChoice, with the field number as
// its tag.
bool TDrggMut::BinSearch(int field)
{
    const QStringList &bins = BinsOfCurrentPrinter();
    if (bins.isEmpty()) {
        return false;
    }
    const QString current = GetFieldText(field).trimmed();
    // Counts from 1, with 0 for no match: if the third entry holds the current bin, startItem is
    // 3.
    int startItem = 0;
    if (IsWholeNumber(current)) {
        for (int i = 0; i < bins.size(); ++i) {
            if (printing::BinOfEntry(bins.at(i)) == current.toInt()) {
                startItem = i + 1;
                break;
            }
        }
    }
    TMutLabel *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    // The screen point under the label is converted to the owner's client area and moved one
    // helper line down.
    const int top = OwnerClientPoint(point).y() + HelperLineHeight();
    TIntList widths;
    // The first column takes the four characters before the name, matching the position where
    // BinName cuts an entry.
    widths.Add(4);
    widths.Add(kBinNameWidth);
    const std::array<quint16, 3> switches { 0, 0, 0 };
    TAlgChldVen *window = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, 4 + kBinNameWidth + 2,
        u"Papier Invoer"_s, field, QString(), bins, widths, u"ANa"_s, startItem,
        std::span<const quint16>(switches), ChoiceCallbackOf(this));
    if (window == nullptr) {
        return false;
    }
    Helper = window;
    return true;
}

void TDrggMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int binField = BinField();
    // The bin chooser works on a plain list, so its answer has no table. Answers with a table or
    // another tag belong to the base class.
    if (tag != binField || table != nullptr) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    const int bin = printing::BinOfEntry(fieldText);
    // An entry without a usable bin number is ignored, and the field keeps its value.
    if (bin < 0) {
        return;
    }
    // Stored right-aligned like the codes: bin 7 in a field 4 wide becomes "   7".
    SetFieldText(binField, QString::number(bin).rightJustified(Model().Row(binField).width, QLatin1Char(' ')));
    SetFieldDescription(binField, fieldText.mid(4).trimmed());
    Model().SetModified(true);
    // Runs the same check as leaving the field by hand, then moves on to the field it proposes, if
    // that is a valid position.
    const int next = FieldExit(binField, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// ---- TDrggMutSpKw ----

TDrggMutSpKw::TDrggMutSpKw(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                           const QString &caption, const QStringList &keyValues, quint16 kindWord,
                           TOnChosen onChosen)
    : TDrggMut(owner, TDeferred {})
{
    // Called from this constructor, Build reaches the Initialise below, which adds the extra
    // field.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// Extends m_fields before the base class passes it on; Build lays the fields out only after this,
// so the added one gets its place. The search avoids listing the field twice when the table's
// structure already brought it in.
bool TDrggMutSpKw::Initialise(QWidget *maker, int tableId, int openMode, const QString &caption, quint16 kindWord,
                              TOnChosen onChosen, bool keyed)
{
    // The switch box is asked last.
    if (std::find(m_fields.begin(), m_fields.end(), printing::kPrinterSwitchBoxField) == m_fields.end()) {
        m_fields.push_back(printing::kPrinterSwitchBoxField);
    }
    return TDrggMut::Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), keyed);
}

TDrggMutKlv::TDrggMutKlv(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                         const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TDrggMut(owner, TDeferred {})
{
    // Must be set before Build, which reads it to choose between search buttons and hints and to
    // decide on the window title.
    m_kalvorStyle = true;
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// Binds class names to functions that create the window from a request, so callers can ask for an
// editor by name. The arguments come from the request unchanged, in the order of the constructors.
void BindPrintingWindowClasses()
{
    BindEditClass(QStringLiteral("TDrggMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDrggMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TDrggMutSpKw"),
                  [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
                      return new TDrggMutSpKw(owner, request.maker, request.top, request.left, request.tableId,
                                              request.openMode, request.caption, request.keyValues, request.kind,
                                              request.onChosen);
                  });
}
