/*
 * Prints pick, delivery, cart and transport stickers for the selected orders to screen, printer or
 * fax, and records on the order lines and orders how much was printed. DoeAfdruk builds the entry
 * lists once; RegistrationCodePass then runs per code and KindPass per wanted kind, where each
 * matching entry is positioned in the tables, tested for a sticker break and handed to its print
 * method. m_startPending says that the next printed entry must open a sticker. A sticker is closed
 * with ORDREG back on its last line, so the previous keys are kept beside the current ones. In
 * workbook mode rows and quantities collect in m_workbook and m_pendingWrites until the fax is
 * sent.
 */
#include "orders/ui/sticker_print_run.h"

// Program values per entry: PV1 "A" delivery, "K" cart; PV2 cart number;
// PV4, PV5 the transporters' names; PV6 the cart type (KEUZE "KARTYPE "
// field 5, "ONBEKEND" when empty); PV16, PV17 day names of the order's two
// dates; PV18-PV21 the descriptions of the product's sort characteristics
// 1-4, PV22-PV25 the line's values for them; PV10 and PV27 the label texts
// of ORDREG 59 ("PRODETIKET") and 69 ("PRODSTICKR"); PV31 product field 95;
// PV26 the buyer's product remarks of the sticker so far; PV32 company,
// order and cart part with leading "0"; PV14 the sticker's number within
// its order line; PV7 and PV29 packages and pieces per package of a pick
// line, PV28 and PV30 of a "D-Rgl" line and a mutation notice; PV11-PV13
// the mutation's time, old and new quantity; PV15 the fax number for the
// fax printer. Sections: 9 opens a sticker, 2 a line, 6 a line after a
// change of registration code (and the remark block of delivery and cart
// stickers), 7 after each ordinary pick line, 11 a "D-Rgl" pick line, 10 a
// mutation notice, 5 closes a sticker.

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/trade_rules.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/delivery_locations.h"
#include "masters/system_settings.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_lines_actions.h"
#include "core/fax/fax_sender.h"
#include "printing/engine/mail_printer.h"
#include "products/product.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QTime>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;
namespace cf = cart_fields;
using stickers::TPickAction;
using stickers::TStickerEntryParts;
using stickers::TStickerKind;

// These three are ORDREG fields holding the total units for which a pick, cart or delivery sticker
// was printed. The print methods write them through NoteQuantity, and PrintPick reads the first
// one back as the old quantity of a mutation.
constexpr int kPickPrinted = 62;
constexpr int kCartPrinted = 63;
constexpr int kDeliveryPrinted = 64;
constexpr int kProductLabel = 59;
constexpr int kProductSticker = 69;
constexpr int kCartIndexByPart = 1; // KBBDOR + KBVNR

// Positions the table on the record whose key fields hold the values (index
// 1); not found: the first record, as the other documents do, so no blank
// record is prepared in a master table.
bool PositionOn(TDbfTb *table, std::initializer_list<QString> values, std::initializer_list<std::uint16_t> fields)
{
    if (table == nullptr) {
        return false;
    }
    std::vector<QString> keys(values);
    TKeyFields keyFields{std::uint16_t(fields.size())};
    for (std::uint16_t field : fields) {
        keyFields.push_back(field);
    }
    // The table is left on index 1, also after a failed search, so a caller that needs another
    // index has to set it again.
    table->SetIndexNr(1);
    if (table->FindKeyFields(keys, keyFields)) {
        return true;
    }
    table->First();
    return false;
}

// Eight characters wide without decimals. A value that rounds to zero is replaced by a plain 0
// first, so -0.3 does not bring a minus sign along.
QString Eight(double value) { return FormatFixed(RoundToInteger(value) == 0 ? 0 : value, 8, 0); }

// The same width as Eight, but a value that rounds to zero gives eight blanks, so the layout keeps
// its column while showing nothing.
QString EightBlankZero(double value)
{
    return RoundToInteger(value) == 0 ? QString(8, QLatin1Char(' ')) : FormatFixed(value, 8, 0);
}

// " 12" at width 5 becomes "00012" and a blank text becomes all zeros. Text longer than the width
// is kept whole.
QString ZeroPadded(const QString &text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char('0'));
}

// "007" becomes "7". The loop stops at one character, so "000" ends as "0", which is then turned
// into an empty text to print nothing for a zero value.
QString StripLeadingZeros(const QString &text)
{
    QString value = text.trimmed();
    while (value.size() > 1 && value.startsWith(QLatin1Char('0'))) {
        value.remove(0, 1);
    }
    return value == QLatin1String("0") ? QString() : value;
}

// Delivery and cart stickers share the layout "AKR"; KindPass tells them apart for that layout
// through program value 1.
QString LayoutOfKind(TStickerKind kind)
{
    switch (kind) {
    case TStickerKind::Pick:
        return u"RAA"_s;
    case TStickerKind::Transport:
        return u"TRS"_s;
    default:
        return u"AKR"_s;
    }
}

} // namespace

TRaapAflvKarStickDruk::TRaapAflvKarStickDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                                             const QStringList &answers, std::unique_ptr<TDbfTb> selection,
                                             TDoneCallback done)
    : TDrukAlgemeenMetSelectie(owner, maker, top, caption, answers, 0, std::move(selection), std::move(done))
{
}

TRaapAflvKarStickDruk::~TRaapAflvKarStickDruk() = default;

QString TRaapAflvKarStickDruk::GetTitle() const { return u"Raap-, Aflever-, Kar- en of Transportstickers"_s; }

void TRaapAflvKarStickDruk::DeclareTables()
{
    // The methods below and the layouts fetch their tables from this set by id, so a lookup in
    // another table also needs an entry here.
    SetTables({{TableIdORDER, 0},  {TableIdORDREG, 0}, {TableIdORDSORT, 0}, {TableIdRELATIE, 0}, {TableIdPROD, 0},
               {TableIdBEDRF, 0},  {TableIdBEDRFLOC, 0}, {TableIdKARBEL, 0}, {TableIdKEUZE, 0},  {TableIdMEDE, 0},
               {TableIdAFLOC, 0},  {TableIdREGCD, 0},  {TableIdRLCONT, 0},  {TableIdFUST, 0},    {TableIdETIKS, 0},
               {TableIdINSTEL, 0}, {TableIdVBNSCD, 0}, {TableIdSRTKM, 0}});
}

TSmnPan *TRaapAflvKarStickDruk::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    // The entries and the progress texts run in the same order: screen, printer, fax. DoeAfdruk
    // picks the progress text with outputKind - 1, so moving an entry means moving its text too.
    QStringList entries = {u"Overzicht op Scherm"_s,
                                 name.isEmpty() ? u"Afdrukken Overzicht"_s : u"Afdrukken "_s + name,
                                 u"Faxen "_s + name};
    progressTexts = {u"Samenstellen "_s, u"Afdrukken "_s, u"Samenstellen Fax "_s};
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

std::unique_ptr<TFrmlDrkr> TRaapAflvKarStickDruk::MakeLayoutPrinter()
{
    return std::make_unique<TMtmlDrkr>(Venster.data());
}

// ---- the run ----

void TRaapAflvKarStickDruk::DoeAfdruk(int outputKind)
{
    // The run calls processEvents, so a second request from the menu can arrive while it is still
    // busy. That request is dropped here, before it can reset the state of the run in progress.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_formCode = GetFormCode();
    TDbfTb *settings = Tables().GetTable(TableIdINSTEL);
    // The method is kept for a fax run only and is empty otherwise. Later tests on "EFX", "WFX"
    // and "QPF" rely on it being trimmed and in upper case.
    m_faxMethod = outputKind == kFaxKind ? GetFaxMethod(settings).trimmed().toUpper() : QString();
    m_resolution = GetFaxResolution(settings) == u"H  "_s ? u"H"_s : QString();
    // State from an earlier run of this job is cleared here. A layout code or a pending quantity
    // left over would otherwise skip a layout load or be written for stickers of this run.
    m_fax.reset();
    m_pendingWrites.clear();
    m_workbook.Discard();
    m_faxesReady = 0;
    m_outputOpen = false;
    m_startPending = true;
    m_codeChange = false;
    m_openFormCode.clear();
    m_openLayoutCode.clear();
    ShowText(ProgressTexts().value(outputKind - 1) + DocumentName());
    try {
        TDbfTb *orders = Tables().GetTable(TableIdORDER);
        TDbfTb *lines = Tables().GetTable(TableIdORDREG);
        TDbfTb *carts = Tables().GetTable(TableIdKARBEL);
        // The splitter takes its field widths from the three tables. It comes before the code list
        // because that list is built with the splitter's registration code width, and KindPass
        // compares the two.
        m_splitter = std::make_unique<TFilterLstSplitter>(TFilterLstSplitter::ForTables(*orders, *carts, *lines));
        m_codes = stickers::RegistrationCodeList(*Tables().GetTable(TableIdREGCD), m_splitter->RegistrationCodeWidth());
        m_mode = stickers::StickerSortMode(Answers().value(92));

        stickers::TStickerSources sources;
        sources.orders = orders;
        sources.carts = carts;
        sources.lines = lines;
        sources.currentLocation = CurrentLocationCode;
        sources.abort = AbortFlag();
        // Called while the lists are built, so the window keeps handling events and an abort can
        // get through before the first sticker is printed.
        sources.afterOrder = [this] {
            TurnMill(1);
            QCoreApplication::processEvents();
        };
        if (auto *selection = m_selection.get()) {
            // The selection is read through its index 2 and each order is passed on as company and
            // number. A row with both fields blank is left out.
            TIndexScope scope(*selection, 2);
            for (selection->First(); !selection->Eof(); selection->Next()) {
                const QString company = selection->GetFieldPadded(1);
                const QString number = selection->GetFieldPadded(2);
                if (!IsBlank(company) || !IsBlank(number)) {
                    sources.selectedOrders.emplace_back(company, number);
                }
            }
        }
        const QString location = CurrentLocationCode.trimmed();
        // A blank location never counts as production. Otherwise it is right-aligned to five
        // characters before the lookup, so "12" is looked up as "   12". The result affects both
        // how the lists are built and which printer OpenStickerOutput selects.
        m_atProduction = !location.isEmpty() &&
                         IsProductionLocation(Tables().GetTable(TableIdBEDRFLOC), CurrentCompanyNumber,
                                              location.rightJustified(5, QLatin1Char(' ')));
        stickers::BuildStickerLists(sources, m_mode, !m_atProduction, m_codes, m_lists);
        stickers::SortPickList(m_mode, m_lists);

        // Each pass goes through the same lists and takes the entries of its own code, so the
        // stickers come out grouped by registration code, and within a code by kind.
        for (const QString &code : m_codes) {
            if (AbortRequested()) {
                break;
            }
            RegistrationCodePass(code);
        }
        // A run to the screen keeps one document open through all codes and kinds, and it has to
        // be ended here before the preview is shown. For paper and fax, CloseKindOutput has
        // already ended the output of each kind.
        if (m_outputOpen && !m_workbookMode) {
            EndOutput();
        }
        if (outputKind == kScreenKind && !AbortRequested()) {
            bool failed = false;
            ShowPreview(-1, -1, failed);
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Stickers: "_s + QString::fromLocal8Bit(error.what()), QStringList(), true,
                                         0);
        }
        // The abort keeps the preview from following a failed run. Closing the output may throw
        // again, for instance when the printer itself was the cause; that second error is
        // swallowed so that FinishFax and FinishPrint below are still reached.
        SetAbortRequested(true);
        try {
            if (m_outputOpen && !m_workbookMode) {
                EndOutput();
            }
        } catch (const std::exception &) {
        }
    }
    // A workbook that was never sent leaves its lines unprinted.
    m_workbook.Discard();
    m_pendingWrites.clear();
    FinishFax();
    FinishPrint();
}

// Derives where this code's stickers go: the code's record names a location in field 4, and that
// location gives the printer and fax number used by OpenStickerOutput. These members hold for one
// pass and are set again for the next code.
void TRaapAflvKarStickDruk::RegistrationCodePass(const QString &code)
{
    TDbfTb *codes = Tables().GetTable(TableIdREGCD);
    codes->SetIndexNr(1);
    const QString key[1] = {code};
    codes->FindKeyValues(key);
    // The nearest record when the code itself is missing (the blank code
    // finds the first one).
    if (codes->Eof()) {
        codes->Last();
    }
    const QString location = codes->Eof() || codes->IsEmpty() ? QString() : codes->GetFieldPadded(4);
    TDbfTb *locations = Tables().GetTable(TableIdBEDRFLOC);
    m_printer = GetLocationPrinter(locations, location).trimmed();
    QString fax;
    GetExternalLocationFax(locations, location, fax);
    m_faxNumber = fax.trimmed();
    // The workbook needs all three: a fax run, a fax number for the location and the method "EFX".
    // Without a number a fax run takes the ordinary layout path instead.
    m_workbookMode = OutputKind() == kFaxKind && !m_faxNumber.isEmpty() && m_faxMethod == u"EFX"_s;
    const struct {
        TStickerKind kind;
        int answer;
    } kinds[] = {{TStickerKind::Pick, 63}, {TStickerKind::Delivery, 64}, {TStickerKind::Cart, 65},
                 {TStickerKind::Transport, 84}};
    for (const auto &kind : kinds) {
        if (AbortRequested()) {
            break;
        }
        // Each kind has its own answer, and only "J" prints it. A missing answer gives an empty
        // text, so that kind is skipped.
        if (Answers().value(kind.answer).trimmed().toUpper() == u"J"_s) {
            KindPass(kind.kind, code);
        }
    }
    if (m_outputOpen && ToPaperOrFax() && !m_workbookMode) {
        EndOutput();
    }
}

// Walks one kind's list for one code. For each matching entry the order is fixed: open the output,
// close the previous sticker if this entry starts a new one, position the records, fill the
// values, print, and then remember the entry as the previous one.
void TRaapAflvKarStickDruk::KindPass(TStickerKind kind, const QString &code)
{
    m_remarks.clear();
    const QString layoutCode = LayoutOfKind(kind);
    const QStringList *list = &m_lists.pick;
    switch (kind) {
    case TStickerKind::Delivery:
        list = &m_lists.delivery;
        break;
    case TStickerKind::Cart:
        list = &m_lists.cart;
        break;
    case TStickerKind::Transport:
        list = &m_lists.transport;
        m_transportCounter = 0;
        // Answer 100 with "N" lets the first transport entry of this pass go by unprinted and
        // uncounted; PrintTransport lowers the flag after that entry.
        m_skipFirstTransport = Answers().value(100).trimmed().toUpper() == u"N"_s;
        break;
    default:
        break;
    }
    m_previous = stickers::TPreviousEntry();
    m_stickerCounter = 1;
    const QString passCode = TrimRightSpaces(code);
    for (const QString &text : *list) {
        if (AbortRequested()) {
            break;
        }
        QCoreApplication::processEvents();
        const TStickerEntryParts entry = m_splitter->Split(text);
        // An entry whose order line is no longer found is passed over without touching the
        // previous entry, so the open sticker simply goes on with the next line that does exist.
        if (!FindEntryLine(entry)) {
            continue;
        }
        if (TrimRightSpaces(entry.registrationCode1) != passCode) {
            continue;
        }
        // Opened at the first matching entry rather than at the start of the pass, so a kind
        // without entries for this code does not open an output of its own. A failure here stops
        // the whole run, not just this kind.
        if (!OpenStickerOutput(layoutCode)) {
            SetAbortRequested(true);
            break;
        }
        if (kind == TStickerKind::Delivery) {
            FormPrinter()->ProgramValues().Put(1, u"A"_s);
        } else if (kind == TStickerKind::Cart) {
            FormPrinter()->ProgramValues().Put(1, u"K"_s);
        }
        if (m_previous.present) {
            // This first test comes before PositionEntryRecords, so the closing section still
            // finds the earlier order, cart and program values. Only ORDREG has already moved on
            // in FindEntryLine, and CloseSticker puts it back. The second test below runs with the
            // new records in place; if this one has closed the sticker, m_startPending keeps that
            // one from closing it again.
            if (stickers::IsStickerBreak(m_previous, entry, m_mode, kind, true)) {
                if (!m_startPending) {
                    CloseSticker();
                    if (AbortRequested()) {
                        break;
                    }
                }
            } else if (!m_startPending) {
                m_codeChange = stickers::IsRegistrationCodeChange(m_previous, entry, m_mode);
            }
        }
        PositionEntryRecords(entry, code);
        SetStickerValues(entry, kind, code);
        if (stickers::IsStickerBreak(m_previous, entry, m_mode, kind, false)) {
            if (!m_startPending) {
                CloseSticker();
                if (AbortRequested()) {
                    break;
                }
                // CloseSticker has left ORDREG on the previous line, while the print methods read
                // their quantities from the current one.
                PositionLine(m_currentOrderKey, m_currentLine);
            }
            if (m_faxMethod != u"EFX"_s) {
                FormPrinter()->ResetTotals();
            }
            m_startPending = true;
            m_codeChange = false;
        } else if (!m_startPending) {
            m_codeChange = stickers::IsRegistrationCodeChange(m_previous, entry, m_mode);
        }
        switch (kind) {
        case TStickerKind::Pick:
            PrintPick(entry);
            break;
        case TStickerKind::Delivery:
        case TStickerKind::Cart:
            PrintDeliveryOrCart(entry, kind);
            break;
        case TStickerKind::Transport:
            PrintTransport(entry);
            break;
        }
        m_previous = stickers::PreviousOf(entry);
        // Kept so that CloseSticker and CloseKindOutput can return ORDREG to the last line of the
        // sticker after FindEntryLine has gone ahead to the next entry.
        m_previousOrderKey = m_currentOrderKey;
        m_previousLine = m_currentLine;
    }
    if (m_outputOpen) {
        CloseKindOutput();
    }
    m_startPending = true;
}

// Looks the line up by its position within the order and keeps its line number, which is what
// PositionLine and the quantity writes use as key. The index goes back to the key index whether or
// not the line was found. A false result still leaves m_currentOrderKey changed, but m_currentLine
// untouched.
bool TRaapAflvKarStickDruk::FindEntryLine(const TStickerEntryParts &entry)
{
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    m_currentOrderKey = OrderKey(entry.company, entry.orderNumber);
    lines->SetIndexNr(order_line_indexes::kByPosition);
    const QString key[2] = {m_currentOrderKey, entry.line};
    const bool found = lines->FindKeyFields(key, TKeyFields{2, lf::kOrderKey, lf::kPosition});
    if (found) {
        m_currentLine = lines->GetFieldPadded(lf::kLineNumber);
    }
    lines->SetIndexNr(order_line_indexes::kKey);
    return found;
}

void TRaapAflvKarStickDruk::PositionLine(const QString &orderKey, const QString &lineNumber)
{
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    lines->SetIndexNr(order_line_indexes::kKey);
    const QString key[2] = {orderKey, lineNumber};
    lines->FindKeyFields(key, TKeyFields{2, lf::kOrderKey, lf::kLineNumber});
}

// The first call opens the output, and later calls return at once unless the layout differs. That
// happens on screen, where the document stays open from one kind to the next: going from pick to
// delivery reloads "RAA" as "AKR", and going on to cart keeps "AKR". False makes KindPass abort
// the run.
bool TRaapAflvKarStickDruk::OpenStickerOutput(const QString &layoutCode)
{
    TLayoDrkr &printer = *FormPrinter();
    if (!m_outputOpen) {
        if (m_workbookMode) {
            if (!PrepareWorkbook()) {
                return false;
            }
            m_outputOpen = true;
            return true;
        }
        const bool toFaxNumber = OutputKind() == kFaxKind && !m_faxNumber.isEmpty();
        const QString formCode = toFaxNumber ? u"RAKST_FX"_s : u"RAKSTICKER"_s;
        // An empty method is treated like "WFX". The fax is started before the document because
        // FaxSender then supplies the path to which the layout is written as PDF.
        const bool byFaxCommand = toFaxNumber && (m_faxMethod.isEmpty() || m_faxMethod == u"WFX"_s);
        printer.Output().SetPdfFile(QString());
        if (byFaxCommand) {
            if (!StartFax(m_faxNumber, QString(), QString(), u"Raap- Afl.- Kar info"_s)) {
                return false;
            }
            if (!m_resolution.isEmpty() && FaxSender() != nullptr) {
                FaxSender()->SetResolution(m_resolution);
            }
            printer.Output().SetPdfFile(FaxSender()->DocumentPath(), DocumentName());
        }
        if (!printer.OpenLayoutWhenFree(formCode, layoutCode, AbortFlag(), &Tables(), OutputKind())) {
            return false;
        }
        // The printer of the registration code's location is chosen only for a paper run at a
        // location that is not a production location. In other cases the printer of the opened
        // layout stays in use.
        if (OutputKind() == kPrinterKind && !CurrentLocationCode.trimmed().isEmpty() && !m_atProduction &&
            !m_printer.isEmpty()) {
            SelectLayoutPrinterByCode(printer, OutputKind(), m_printer);
        }
        if (AbortRequested()) {
            return false;
        }
        printer.BeginDocument();
        // Only the method "QPF" passes the number on to the layout. The value is emptied
        // otherwise, so a number from an earlier output does not stay behind.
        printer.ProgramValues().Put(15, toFaxNumber && m_faxMethod == u"QPF"_s ? m_faxNumber : QString());
        m_startPending = true;
        m_codeChange = false;
        m_openFormCode = formCode;
        m_openLayoutCode = layoutCode;
        m_outputOpen = true;
        return true;
    }
    if (!m_workbookMode && m_openLayoutCode != layoutCode) {
        if (!printer.ReloadLayout(m_openFormCode, layoutCode, &Tables())) {
            return false;
        }
        m_openLayoutCode = layoutCode;
    }
    return true;
}

// Ends the current sticker and prepares for the next one. It leaves ORDREG on the previous line,
// so a caller that goes on with the current entry must position it again. Clearing the remarks
// starts program value 26 afresh for the next sticker.
void TRaapAflvKarStickDruk::CloseSticker()
{
    PositionLine(m_previousOrderKey, m_previousLine);
    if (m_workbookMode) {
        // The next workbook is prepared only after this one was sent. Either failure sets the
        // abort flag, which KindPass tests directly after the call.
        if (!SendWorkbook() || !PrepareWorkbook()) {
            SetAbortRequested(true);
        }
    } else {
        FormPrinter()->FinishDocument(5, true, AbortRequested());
        FormPrinter()->ResetTotals();
    }
    m_remarks.clear();
    m_startPending = true;
    m_codeChange = false;
}

// On screen only the last sticker is finished and the document stays open for the next kind. On
// paper and by fax the output ends here as well, so each kind becomes its own print job or fax and
// the next kind opens a new one.
void TRaapAflvKarStickDruk::CloseKindOutput()
{
    PositionLine(m_previousOrderKey, m_previousLine);
    if (OutputKind() == kScreenKind) {
        FormPrinter()->FinishDocument(5, true, AbortRequested());
    } else {
        if (m_workbookMode) {
            if (m_workbook.Pending() && !SendWorkbook()) {
                SetAbortRequested(true);
            }
        } else {
            FormPrinter()->FinishDocument(5, true, AbortRequested());
            FormPrinter()->EndDocument();
            FinishFax();
        }
        m_outputOpen = false;
    }
    m_startPending = true;
}

void TRaapAflvKarStickDruk::EndOutput()
{
    FormPrinter()->EndDocument();
    FinishFax();
    m_outputOpen = false;
}

// ---- per entry ----

void TRaapAflvKarStickDruk::PositionEntryRecords(const TStickerEntryParts &entry, const QString &code)
{
    // The layouts read their fields straight from the current records, so the tables are placed
    // together here. The order comes first because company, buyer, employee, delivery location and
    // contact are taken from it, and the order line comes before FUST because it supplies the
    // packaging.
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    PositionOn(orders, {entry.company, entry.orderNumber}, {of::kCompany, of::kOrderNumber});
    PositionOn(Tables().GetTable(TableIdKARBEL), {m_currentOrderKey, entry.cartPart}, {cf::kOrderKey, cf::kSequence});
    PositionLine(m_currentOrderKey, m_currentLine);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    // In mode 7 the code of the pass decides which record is shown, and in the other modes the
    // entry's second code. The result is kept because a failed lookup leaves REGCD on its first
    // record, whose description must not be printed as if it belonged to this entry.
    m_codeFound = PositionOn(Tables().GetTable(TableIdREGCD), {m_mode == 7 ? code : entry.registrationCode2}, {1});
    const QString company = orders->GetFieldPadded(of::kCompany);
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    PositionOn(Tables().GetTable(TableIdBEDRF), {company}, {1});
    PositionOn(Tables().GetTable(TableIdMEDE), {orders->GetFieldPadded(of::kEmployee)}, {1});
    PositionOn(Tables().GetTable(TableIdAFLOC), {buyer, orders->GetFieldPadded(of::kDeliveryLocation)}, {1, 2});
    PositionOn(Tables().GetTable(TableIdRLCONT), {buyer, orders->GetFieldPadded(of::kContact)}, {1, 2});
    PositionOn(Tables().GetTable(TableIdFUST), {lines->GetFieldPadded(lf::kPackaging)}, {1});
    PositionOn(Tables().GetTable(TableIdRELATIE), {buyer}, {1});
}

void TRaapAflvKarStickDruk::SetStickerValues(const TStickerEntryParts &entry, TStickerKind kind, const QString &code)
{
    (void)kind;
    (void)code;
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *carts = Tables().GetTable(TableIdKARBEL);
    // Moves RELATIE to the relation asked for and leaves it there. That is why the buyer is
    // positioned once more after the three names have been fetched: the layout prints the buyer's
    // fields from that record.
    const auto nameOf = [relations](const QString &number) {
        if (IsBlank(number)) {
            return QString();
        }
        TIndexScope scope(*relations, 1);
        const QString key[1] = {number};
        return relations->FindKeyValues(key) ? relations->GetFieldText(3).trimmed() : QString();
    };
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    const QString transporter1 = nameOf(orders->GetFieldPadded(of::kTransporter1));
    const QString transporter2 = nameOf(orders->GetFieldPadded(of::kTransporter2));
    const QString buyerName = nameOf(buyer);
    PositionOn(relations, {buyer}, {1});
    // With a workbook there is no layout to read program values, so the heading goes straight into
    // fixed cells, given as row and column, and the rest of the method is skipped.
    if (m_workbookMode) {
        TDbfTb *locations = Tables().GetTable(TableIdAFLOC);
        const QString dateLine1 = DayNameText(orders->GetFieldText(of::kDeliveryDate)) + u"   "_s +
                                  orders->GetFieldText(of::kDeliveryDate) + u"   "_s +
                                  orders->GetFieldText(of::kDeliveryTime);
        const QString dateLine2 = DayNameText(orders->GetFieldText(of::kAuctionDate)) + u"   "_s +
                                  orders->GetFieldText(of::kAuctionDate) + u"   "_s +
                                  orders->GetFieldText(of::kAuctionTime);
        m_workbook.SetCell(7, 3, transporter1);
        m_workbook.SetCell(8, 3, transporter2);
        m_workbook.SetCell(2, 1, CodeDescription());
        m_workbook.SetCell(5, 3, buyerName);
        m_workbook.SetCell(9, 3, stickers::CartTypeWord(orders->GetFieldText(of::kCartType)) + entry.cartNumber.trimmed());
        m_workbook.SetCell(10, 3, dateLine1);
        m_workbook.SetCell(11, 3, dateLine2);
        m_workbook.SetCell(12, 3,
                           GetDeliveryLocationDescription(locations, buyer,
                                                          orders->GetFieldPadded(of::kDeliveryLocation)));
        return;
    }
    TPrgWrds &values = FormPrinter()->ProgramValues();
    values.Put(2, entry.cartNumber.trimmed());
    values.Put(4, transporter1);
    values.Put(5, transporter2);
    QString cartType = GetChoiceField5(Tables().GetTable(TableIdKEUZE), u"KARTYPE "_s, orders->GetFieldPadded(of::kCartType))
                           .trimmed();
    // The choice table has no text for an unknown or blank cart type, so the sticker then shows
    // "ONBEKEND" instead of an empty spot.
    values.Put(6, cartType.isEmpty() ? u"ONBEKEND"_s : cartType);
    values.Put(16, DayNameText(orders->GetFieldText(of::kDeliveryDate)));
    values.Put(17, DayNameText(orders->GetFieldText(of::kAuctionDate)));
    if (entry.marker != u"D-Rgl"_s) {
        const QString product = StoredProductNumber(lines->GetFieldPadded(lf::kProduct));
        TDbfTb *products = Tables().GetTable(TableIdPROD);
        std::array<QString, 4> flags;
        std::array<QString, 4> codes;
        const QString vbn = GetProductVbnCode(products, product);
        if (!IsBlank(vbn)) {
            // Without a VBN code the four codes stay empty. They are also handed to
            // GetOrderLineSortValues, so they have to be fetched first.
            GetVbnProductSortCodes(Tables().GetTable(TableIdVBNSCD), this, vbn, flags, codes);
        }
        TOrderLineSortValues sortValues;
        GetOrderLineSortValues(Tables().GetTable(TableIdORDSORT), m_currentOrderKey, m_currentLine, sortValues, codes);
        for (int i = 0; i < 4; ++i) {
            // The index ties a description to its value: i = 2 fills PV20 with the description and
            // PV24 with the line's value. Descriptions are cut to 20 characters, and a value such
            // as "012" is shown as "12".
            values.Put(18 + i,
                       GetSortCharacteristicDescription(Tables().GetTable(TableIdSRTKM), codes[std::size_t(i)])
                           .left(20)
                           .trimmed());
            values.Put(22 + i, StripLeadingZeros(sortValues.values[std::size_t(i)]));
        }
        TDbfTb *labels = Tables().GetTable(TableIdETIKS);
        // When the label is not found, PositionOn leaves ETIKS on its first record. The result
        // must therefore be tested, or the sticker would carry the text of an unrelated label.
        values.Put(10, PositionOn(labels, {u"PRODETIKET"_s, lines->GetFieldPadded(kProductLabel)}, {1, 2})
                           ? labels->GetFieldText(3)
                           : QString());
        values.Put(27, PositionOn(labels, {u"PRODSTICKR"_s, lines->GetFieldPadded(kProductSticker)}, {1, 2})
                           ? labels->GetFieldText(3)
                           : QString());
        values.Put(31, GetProductField95(products, product));
        // Makes sure that the remark below and the quantities in the print methods come from this
        // entry's line after the product and sort lookups.
        PositionLine(m_currentOrderKey, m_currentLine);
    }
    const QString remark = lines->GetFieldText(lf::kBuyerRemark).trimmed();
    if (!remark.isEmpty()) {
        // Remarks add up over the lines of one sticker: "A" and then "B" give "A B ". CloseSticker
        // and the start of a kind empty the text again.
        m_remarks += remark + QLatin1Char(' ');
    }
    values.Put(26, m_remarks);
    // The parts are padded to their field widths, so the text has the same length for each order.
    // With widths of 3, 6 and 2, company 1, order 123 and cart part 2 give "00100012302".
    values.Put(32, ZeroPadded(entry.company, orders->FieldWidth(of::kCompany)) +
                       ZeroPadded(entry.orderNumber, orders->FieldWidth(of::kOrderNumber)) +
                       ZeroPadded(carts->GetFieldText(cf::kSequence), carts->FieldWidth(cf::kSequence)));
}

// ---- print rules ----

QString TRaapAflvKarStickDruk::CodeDescription() const
{
    // Empty when the code was not found, because REGCD then stands on its first record and not on
    // the entry's code.
    return m_codeFound ? Tables().GetTable(TableIdREGCD)->GetFieldText(3).trimmed() : QString();
}

void TRaapAflvKarStickDruk::StartStickerCount()
{
    // A line other than the one last counted starts at 1 again, and another sticker for the same
    // line counts up. Three stickers for one line thus get "  1", "  2" and "  3" in PV14.
    if (m_currentLine != m_stickerLine) {
        m_stickerCounter = 1;
        m_stickerLine = m_currentLine;
    } else {
        ++m_stickerCounter;
    }
    FormPrinter()->ProgramValues().Put(14, QString::number(m_stickerCounter).rightJustified(3, QLatin1Char(' ')));
}

// Prints one pick entry as a sticker line or as a mutation notice. With answer 86 "N" an entry
// that was printed before gets at most the notice, and nothing at all when the action is not a
// mutation. With another answer, or for an entry not printed before, the line is printed in full.
void TRaapAflvKarStickDruk::PrintPick(const TStickerEntryParts &entry)
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *carts = Tables().GetTable(TableIdKARBEL);
    const QString rule = Answers().value(86);
    const double current = lines->GetFieldNumber(lf::kTotalUnits);
    const double packages = carts->GetFieldNumber(cf::kPackages);
    const double perPackage = lines->GetFieldNumber(lf::kUnitsPerPackage);
    const bool delivered = lines->GetFieldText(lf::kDelivery).trimmed().toUpper() == u"L"_s;
    const TPickAction action
        = stickers::PickStickerAction(rule, entry.printed, delivered, current, lines->GetFieldNumber(kPickPrinted));
    if (!IsZeroValue(entry.printed) && rule.trimmed().toUpper() == u"N"_s) {
        if (action == TPickAction::Mutation) {
            if (m_workbookMode) {
                MutationRows();
            } else {
                values.Put(11, QTime::currentTime().toString(u"hh:mm"_s));
                // The old quantity is the stored count, the new one packages times pieces per
                // package. A line printed for 40 pieces that now has 5 packages of 10 shows 40 as
                // old and 50 as new.
                values.Put(12, Eight(lines->GetFieldNumber(kPickPrinted)));
                values.Put(13, Eight(perPackage * packages));
                values.Put(28, Eight(packages));
                values.Put(30, Eight(perPackage));
                // A notice is a document of its own, so a sticker that is still open is finished
                // first. Its closing section needs the previous line, and the notice needs the
                // current one, hence the two moves around it.
                if (!m_startPending) {
                    PositionLine(m_previousOrderKey, m_previousLine);
                    printer.FinishDocument(5, true, AbortRequested());
                    printer.ResetTotals();
                    PositionLine(m_currentOrderKey, m_currentLine);
                }
                printer.PrintDetail(10);
                printer.FinishDocument(4, true, AbortRequested());
                printer.ResetTotals();
            }
            m_remarks.clear();
            // The next entry has to open a new sticker with section 9, because the notice has
            // ended the document.
            m_startPending = true;
        }
    } else {
        // The opening section waits for the first entry that really prints, so a sticker of which
        // no entry prints also shows no heading.
        if (m_startPending) {
            StartStickerCount();
            if (m_workbookMode) {
                m_workbook.TakeRow();
            } else {
                printer.PrintDetail(9);
            }
            m_startPending = false;
        }
        if (entry.marker == u"D-Rgl"_s) {
            if (m_workbookMode) {
                PickLineRows(true);
            } else {
                values.Put(28, Eight(packages));
                values.Put(30, Eight(perPackage));
                printer.PrintDetail(11);
            }
        } else if (m_workbookMode) {
            PickLineRows(false);
        } else {
            // An ordinary line leaves a zero quantity blank, while the "D-Rgl" line above prints
            // it as 0. Section 6 takes the place of section 2 when the registration code changes
            // within the sticker; section 7 follows in both cases.
            values.Put(7, EightBlankZero(packages));
            values.Put(29, EightBlankZero(perPackage));
            printer.PrintDetail(m_codeChange ? 6 : 2);
            printer.PrintDetail(7);
        }
    }
    // A preview changes no counts. On paper and by fax the line's current total is recorded, so
    // the next run can compare it with the quantity at that time.
    if (ToPaperOrFax()) {
        NoteQuantity({false, m_currentOrderKey, m_currentLine, kPickPrinted, current});
    }
}

// Writes a pick line into the workbook. TakeRow hands out the row to fill, so the order of the
// calls is the order on the fax. A "D-Rgl" line takes one row, indented to column 2 and in size 9;
// an ordinary line takes three, of which the last two hold the remarks even when these are blank.
void TRaapAflvKarStickDruk::PickLineRows(bool dRegel)
{
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *carts = Tables().GetTable(TableIdKARBEL);
    const QString description = lines->GetFieldText(lf::kDescription).trimmed();
    const QString packages = carts->GetFieldText(cf::kPackages).trimmed();
    const QString perPackage = lines->GetFieldText(lf::kUnitsPerPackage).trimmed();
    const int row = m_workbook.TakeRow();
    if (dRegel) {
        const double size = 9;
        m_workbook.SetCell(row, 2, description, size);
        m_workbook.SetCell(row, 6, packages, size);
        m_workbook.SetCell(row, 7, u"x"_s, size);
        m_workbook.SetCell(row, 8, perPackage, size);
        return;
    }
    m_workbook.SetCell(row, 1, description);
    m_workbook.SetCell(row, 5, lines->GetFieldText(lf::kPackaging).trimmed());
    m_workbook.SetCell(row, 6, packages);
    m_workbook.SetCell(row, 7, u"x"_s);
    m_workbook.SetCell(row, 8, perPackage);
    m_workbook.SetCell(row, 10, CodeDescription());
    m_workbook.SetCell(m_workbook.TakeRow(), 2, lines->GetFieldText(lf::kRemark1).trimmed());
    m_workbook.SetCell(m_workbook.TakeRow(), 2, lines->GetFieldText(lf::kRemark2).trimmed());
}

// The workbook form of the mutation notice takes five rows: the description, the old quantity, the
// new quantity and the two remarks. The old quantity is still the stored count here, because
// PrintPick notes the new one after this call.
void TRaapAflvKarStickDruk::MutationRows()
{
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    m_workbook.SetCell(m_workbook.TakeRow(), 1, lines->GetFieldText(lf::kDescription).trimmed());
    const int old = m_workbook.TakeRow();
    m_workbook.SetCell(old, 1, u"MUTATIE -- OUD AANTAL --"_s);
    m_workbook.SetCell(old, 8, lines->GetFieldText(kPickPrinted).trimmed());
    const int now = m_workbook.TakeRow();
    m_workbook.SetCell(now, 1, u"MUTATIE -- NIEUW AANTAL --"_s);
    m_workbook.SetCell(now, 5, lines->GetFieldText(lf::kPackaging).trimmed());
    m_workbook.SetCell(now, 6, lines->GetFieldText(lf::kPackages).trimmed());
    m_workbook.SetCell(now, 7, u"x"_s);
    m_workbook.SetCell(now, 8, lines->GetFieldText(lf::kUnitsPerPackage).trimmed());
    m_workbook.SetCell(now, 10, CodeDescription());
    m_workbook.SetCell(m_workbook.TakeRow(), 2, lines->GetFieldText(lf::kRemark1).trimmed());
    m_workbook.SetCell(m_workbook.TakeRow(), 2, lines->GetFieldText(lf::kRemark2).trimmed());
}

// Prints one delivery or cart entry. An entry that DeliveryOrCartEntryPrints turns down changes
// nothing: it opens no sticker and its stored count stays as it was.
void TRaapAflvKarStickDruk::PrintDeliveryOrCart(const TStickerEntryParts &entry, TStickerKind kind)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    const double current = lines->GetFieldNumber(lf::kTotalUnits);
    if (!stickers::DeliveryOrCartEntryPrints(Answers().value(86), entry.printed, current)) {
        return;
    }
    if (m_startPending) {
        // Only cart stickers are numbered here; a delivery sticker leaves PV14 as it is.
        if (kind == TStickerKind::Cart) {
            StartStickerCount();
        }
        if (m_workbookMode) {
            m_workbook.TakeRow();
        } else {
            printer.PrintDetail(9);
        }
        m_startPending = false;
    }
    if (!m_workbookMode) {
        printer.PrintDetail(m_codeChange ? 6 : 2);
        // The remark block uses section 6 too, so a line after a code change that also has a
        // remark prints that section twice. One filled text out of the three is enough.
        if (!IsBlank(lines->GetFieldText(lf::kRemark3)) || !IsBlank(lines->GetFieldText(lf::kBuyerRemark)) ||
            !IsBlank(lines->GetFieldText(lf::kMediationReference))) {
            printer.PrintDetail(6);
        }
    }
    if (ToPaperOrFax()) {
        NoteQuantity({false, m_currentOrderKey, m_currentLine,
                      kind == TStickerKind::Delivery ? kDeliveryPrinted : kCartPrinted, current});
    }
}

// Transport stickers are counted per pass and compared with the count stored in the order. Each
// entry raises the counter, but one with m_startPending already lowered prints nothing, so a
// sticker spanning several entries appears once. There is no opening section; section 2 is the
// whole sticker.
void TRaapAflvKarStickDruk::PrintTransport(const TStickerEntryParts &entry)
{
    (void)entry;
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    const double stored = orders->GetFieldNumber(of::kOrderValue3);
    if (!m_skipFirstTransport) {
        ++m_transportCounter;
        if (m_startPending && !m_workbookMode &&
            stickers::TransportStickerPrints(Answers().value(86), stored, m_transportCounter)) {
            FormPrinter()->PrintDetail(2);
        }
    }
    m_skipFirstTransport = false;
    m_startPending = false;
    // The stored count only goes up: with 2 stored and the counter at 3 a 3 is written, and with 4
    // stored nothing is. If only the skipped first entry came by, the counter is still 0 and
    // nothing is written either.
    if (ToPaperOrFax() && stored < double(m_transportCounter)) {
        NoteQuantity({true, orders->GetFieldPadded(of::kCompany), orders->GetFieldPadded(of::kOrderNumber),
                      of::kOrderValue3, double(m_transportCounter)});
    }
}

// ---- printed quantities ----

void TRaapAflvKarStickDruk::NoteQuantity(const TQuantityWrite &write)
{
    // A workbook may still fail to go out, so its quantities wait in the list until SendWorkbook
    // has succeeded. Other output is recorded directly, entry by entry.
    if (m_workbookMode) {
        m_pendingWrites.push_back(write);
        return;
    }
    WriteQuantity(write);
}

void TRaapAflvKarStickDruk::WriteQuantity(const TQuantityWrite &write)
{
    TDbfTb *table = Tables().GetTable(write.order ? TableIdORDER : TableIdORDREG);
    try {
        // Lookup and edit run on index 1 within this scope, so the index in use by the pass is not
        // changed for the caller.
        TIndexScope scope(*table, 1);
        const QString key[2] = {write.key1, write.key2};
        const bool found = write.order
                               ? table->FindKeyFields(key, TKeyFields{2, of::kCompany, of::kOrderNumber})
                               : table->FindKeyFields(key, TKeyFields{2, lf::kOrderKey, lf::kLineNumber});
        if (!found) {
            return;
        }
        // The record may have changed since PrintTransport read it, so the count is compared once
        // more and a higher or equal one is left alone. Line quantities have no such test, since a
        // line's total may also have gone down.
        if (write.order && table->GetFieldNumber(write.field) >= write.value) {
            return;
        }
        table->EditWithRetry(3000);
        table->SetFieldText(write.field, FormatFixedBlankZero(double(RoundToInteger(write.value)),
                                                              table->FieldWidth(write.field), 0));
        table->Post();
    } catch (const std::exception &error) {
        try {
            // Drops an edit that was begun but not posted. Cancel may throw itself, for instance
            // when the edit was never started, and that must not hide the first error, which is
            // logged below.
            table->Cancel();
        } catch (const std::exception &) {
        }
        // The line keeps its old count: its stickers come again next time,
        // which is safer than counting stickers that were not written down.
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Stickers: het aantal afgedrukte stickers van %1 kon niet worden "
                                           "vastgelegd: %2"_s
                                             .arg(QString(write.key1 + write.key2).simplified(),
                                                  QString::fromLocal8Bit(error.what())),
                                         QStringList(), false, 0);
        }
    }
}

void TRaapAflvKarStickDruk::WritePendingQuantities()
{
    for (const TQuantityWrite &write : m_pendingWrites) {
        WriteQuantity(write);
    }
    m_pendingWrites.clear();
}

// ---- the fax workbook ----

void TRaapAflvKarStickDruk::ShowFailure(const QString &text, const QString &reason, double seconds)
{
    // The reason is optional: with one, the log shows "text: reason" and the message window gets
    // it as a separate line; without one, both show the text alone.
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(reason.isEmpty() ? text : text + u": "_s + reason, QStringList(), false, 0);
    }
    ShowGlyphMessage(3, text, reason.isEmpty() ? QStringList() : QStringList{reason}, seconds);
}

bool TRaapAflvKarStickDruk::PrepareWorkbook()
{
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    // An order without a company falls back on the current company, whose send folder is then used
    // for the workbook.
    const QString company = IsBlank(orders->GetFieldText(of::kCompany)) ? CurrentCompanyNumber
                                                                        : orders->GetFieldPadded(of::kCompany);
    const QString folder = GetCompanyEdiSendDir(Tables().GetTable(TableIdBEDRF), company);
    const QString templateFile = TrimRightSpaces(GetSystemSetting(Tables().GetTable(TableIdINSTEL), 82));
    QObject *owner = this;
    QString reason;
    const auto prepared = m_workbook.Prepare(
        folder, templateFile, [owner] { return NextSequenceNumber(owner, u"FAX"_s, u"   1"_s, 2); }, &reason);
    switch (prepared) {
    case stickers::TStickerFaxWorkbook::TPrepared::Ready:
        // A fresh workbook starts without lines, so it must also start without quantities.
        // Otherwise sending it would record lines that are not in it.
        m_pendingWrites.clear();
        return true;
    case stickers::TStickerFaxWorkbook::TPrepared::NoFolder:
        ShowGlyphMessage(3, QString::fromUtf8(stickers::kFaxWorkbookFolderError), QStringList(), 5);
        return false;
    default:
        ShowFailure(QString::fromUtf8(stickers::kFaxWorkbookExcelError), reason, 5);
        return false;
    }
}

// Sends the workbook and settles its quantities: success writes them to the tables, failure throws
// them away, so those lines still count as unprinted and come back in a next run. The callers turn
// a false result into an abort.
bool TRaapAflvKarStickDruk::SendWorkbook()
{
    TDbfTb *settings = Tables().GetTable(TableIdINSTEL);
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    // The address is the fax number with setting 80 placed directly behind it. Setting 81 controls
    // the copy to the company's own mail address: only "N" turns it off, so a blank setting sends
    // one.
    const QString recipient = m_faxNumber + TrimRightSpaces(GetSystemSetting(settings, 80)).trimmed();
    QString copy;
    if (GetSystemSetting(settings, 81).trimmed().toUpper() != u"N"_s) {
        copy = TrimRightSpaces(GetCompanyEmail(Tables().GetTable(TableIdBEDRF), orders->GetFieldPadded(of::kCompany)));
    }
    QString reason;
    if (!m_workbook.Send(recipient, copy, &reason)) {
        m_pendingWrites.clear();
        ShowFailure(QString::fromUtf8(stickers::kFaxWorkbookSendError), reason, 10);
        return false;
    }
    ++m_faxesReady;
    WritePendingQuantities();
    return true;
}

// ---- starting the run ----

TAlgChldVen *StartStickerPrintRun(QObject *opener, const QString &caption, const QStringList &answers,
                          std::unique_ptr<TDbfTb> selection, TDrukAlgemeen::TDoneCallback done)
{
    // An opener that is not a widget gives no maker. When the opener is itself a child window, the
    // new window goes under that window's owner, so it stands beside the opener and not inside it.
    QWidget *maker = qobject_cast<QWidget *>(opener);
    QWidget *main = maker;
    if (auto *child = qobject_cast<TAlgChldVen *>(opener); child != nullptr && child->OwnerWindow() != nullptr) {
        main = child->OwnerWindow();
    }
    auto *window = new TAlgChldVen(main);
    // Start may run far enough to close and delete the window. The guarded pointer then turns
    // null, so the caller gets no window back instead of a dangling pointer.
    QPointer<TAlgChldVen> guard(window);
    auto *job = new TRaapAflvKarStickDruk(window, maker, -1, caption, answers, std::move(selection), std::move(done));
    window->Werker = job;
    job->Start();
    return guard.data();
}

namespace {

// Runs the stickers for a single order without asking questions: the order becomes the only entry
// of a new selection, and the answers come from the stored sticker preferences. False when the
// selection cannot be made or no window remains.
bool PrintOrderStickers(QObject *owner, const order_lines::TLinesJob &job)
{
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(owner, ok, TableIdORDER);
    if (!ok) {
        return false;
    }
    // The key has to match the stored fields, so the company is padded with blanks, or cut, to its
    // field width and the order number gets its usual padding.
    const QString key[2] = {job.company.leftJustified(order_fields::kCompanyWidth, QLatin1Char(' '), true),
                            PadOrderNumber(job.orderNumber.trimmed())};
    selection->ToggleSelection(key);
    const QStringList answers = stickers::StickerAnswersFromPreferences(GetStickerPreferenceCodes(nullptr), u"A"_s);
    TDrukAlgemeen::TDoneCallback done;
    if (job.done) {
        // The job's callback takes no argument, so the text that the print run passes along is
        // dropped. Without a callback, done stays empty.
        done = [notify = job.done](const QString &) { notify(); };
    }
    TAlgChldVen *window = StartStickerPrintRun(owner, job.caption, answers, std::move(selection), std::move(done));
    if (window != nullptr && job.started) {
        job.started(window);
    }
    return window != nullptr;
}

} // namespace

// Puts the sticker job in front of the hook that is already there. Jobs of another kind go on to
// that earlier hook, and without one the answer is false. The earlier hook is copied before it is
// replaced; reading it inside the new one would make that call itself.
void InstallOrderStickerJob()
{
    order_lines::TLinesJobHook previous = order_lines::DeliveryNoteJobHook();
    order_lines::DeliveryNoteJobHook() = [previous](QObject *owner, const order_lines::TLinesJob &job) {
        if (job.kind == order_lines::TLinesJobKind::Stickers) {
            return PrintOrderStickers(owner, job);
        }
        return previous ? previous(owner, job) : false;
    };
}
