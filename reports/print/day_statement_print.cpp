/*
 * Prints day statements: consignments from DAGPTY with their buyer lines from DAGBUY, on a printer
 * layout or into a workbook. DoeAfdruk is the way in; it prints one company for a user, or hands
 * over to AutomaticRun, which goes through the companies of BEDRF. Both use Walk, which steps
 * through the consignments in index order and gives them to PrintConsignment. That method writes
 * through Section and Cell, of which one does nothing depending on the output, and adds to
 * m_group, which CloseGroup moves into m_date. Consignments get their printed mark after the
 * document has ended, from the numbers gathered in m_toMark.
 */
#include "reports/print/day_statement_print.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "dataforms/excel_exporter.h"
#include "masters/auction_centres.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "orders/order_line_sorts.h"
#include "products/product.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY fields.
constexpr int kDayStatementPrintConsignment = 1;
constexpr int kLetter = 2;
constexpr int kLetterSequence = 3;
constexpr int kDayStatementPrintShownDate = 4;
constexpr int kDayStatementPrintAuctionCode = 6;
constexpr int kGrower = 8;
constexpr int kInstrument = 9;
constexpr int kDayStatementPrintVbnProduct = 10;
constexpr int kDayStatementPrintTotalStems = 11;
constexpr int kDayStatementPrintSaleYmd = 12;
constexpr int kUnits = 13;
constexpr int kAuctionPrice = 14;
constexpr int kDayStatementPrintAmount = 15;
constexpr int kPackaging = 17;
constexpr int kDefinitive = 19;
constexpr int kLocationLetter = 20;
constexpr int kQuality = 21;
constexpr int kDayStatementPrintOwnProduct = 25;
constexpr int kApproved = 26;
// The first of three adjacent fields: ConsignmentCells reads 37, 38 and 39 as this number plus 0
// to 2.
constexpr int kP1 = 37;
constexpr int kK1 = 40;
constexpr int kK2 = 41;
constexpr int kOwnPrice = 42;
// The first of five adjacent fields, read as this number plus an offset. Offset 4 gives field 36,
// which is also kRegistrationCode, so loops up to 4 leave that one out and loops up to 5 include
// it.
constexpr int kDayStatementPrintFirstSortValue = 32;
constexpr int kRegistrationCode = 36;
constexpr int kDayStatementPrintCompany = 43;
constexpr int kCartType = 45;
constexpr int kCarts = 47;
constexpr int kLayers = 48;
constexpr int kTransactionDate = 49;
constexpr int kPrinted = 51;
constexpr int kSearchKey = 52;
constexpr int kDayStatementPrintCompanyLocation = 53;
// DAGPTY indexes: company + consignment; company + sale date + auction.
constexpr int kByConsignment = 1;
constexpr int kByDate = 3;
// company + printed mark + sale date + search key + consignment.
constexpr int kByPrintedMark = 8;

// DAGBUY fields and the index over company, consignment and line number.
constexpr int kDayStatementPrintBuyerConsignment = 1;
constexpr int kDayStatementPrintBuyer = 3;
constexpr int kBuyerPrice = 4;
constexpr int kDayStatementPrintBuyerAmount = 5;
constexpr int kDayStatementPrintBuyerAdmin = 6;
constexpr int kBuyerTime = 7;
constexpr int kDayStatementPrintBuyerUnits = 8;
constexpr int kDayStatementPrintBuyerStemsPerUnit = 9;
constexpr int kDayStatementPrintBuyerCompany = 12;
constexpr int kDayStatementPrintBuyersByLine = 2;

// ORDREG: company and order, line number, product, registration code,
// delivery note and its sequence; index 3 over the delivery note.
constexpr int kDayStatementPrintLineOrder = 1;
constexpr int kLineNumber = 3;
constexpr int kDayStatementPrintLineProduct = 6;
constexpr int kLineRegistrationCode = 14;
constexpr int kLineLetter = 29;
constexpr int kLineLetterSequence = 56;
constexpr int kLinesByLetter = 3;
// ORDER: company, order number, auction-centre key.
constexpr int kOrderCentre = 13;

constexpr int kFigureWidth = 8;
constexpr int kRecordRetryMs = 3000;

QString Figure(double value, int decimals) { return FormatFixed(value, kFigureWidth, decimals); }

// A price per stem, empty when there are no stems to divide by.
QString PricePerStem(double amount, double stems)
{
    // The stems are a sum of products of doubles, so a small margin is used instead of a
    // comparison with zero. An amount of 125.00 over 500 stems gives 0.25000.
    return qAbs(stems) < 0.0001 ? QString() : Figure(amount / stems, 5);
}

// Sort values as the auction sends them ("   0000040") are shown bare.
QString BareValue(const QString &text)
{
    // Only zeros at the front go: "0A0" becomes "A0". A value made up of zeros alone comes out
    // empty, not as "0".
    QString value = text.trimmed();
    while (value.startsWith(QLatin1Char('0'))) {
        value.remove(0, 1);
    }
    return value;
}

// The length is tested as well as the calendar, because the period checks compare these texts
// character by character and need eight digits. A text of eight digits that stands for 30 February
// is refused.
bool IsValidYmd(const QString &ymd) { return ymd.size() == 8 && QDate::fromString(ymd, u"yyyyMMdd"_s).isValid(); }

QString LongYmd(const QString &ymd) { return LongDateText(YmdToDateText(ymd, 10)); }

// The stacking trolley among the cart types.
constexpr const char *kStackingTrolley = "001";

// WorkbookHead numbers these from column 1 in this order, so the position of a heading must stay
// equal to the column number that is passed to Cell. "Kwal." is the seventeenth and belongs to
// Cell(17, ...). A heading put in between shifts all that follow, and the Cell calls must then
// shift along.
const char *const kWorkbookHeadings[] = { "Aanv.br.", "Volgnr.", "Prodnr.", "Omschrijving", "Aant.eenh.", "St/eenh.",
    "Totaal", "Prijs/st.", "Bedrag", "Veil.mprs.", "Trans.datum/kopernaam", "K1", "K2", "P1", "P2", "P3", "Kwal.", "S1",
    "S2", "S3", "S4", "Reg.", "Fust", "Stapelw.", "Aant.kar", "Aant.legb.", "Goedgek." };
// The headings stand in row 4, so row 5 stays empty between them and the data.
constexpr int kFirstDataRow = 6;

} // namespace

// The code is compared without regard to case or surrounding spaces. A code other than K, B or A
// gives an empty text, and the centre heading then shows the place name alone.
QString PriceInstrumentName(const QString &instrument)
{
    const QString code = instrument.trimmed().toUpper();
    if (code == QLatin1String("K")) {
        return u"Klok"_s;
    }
    if (code == QLatin1String("B")) {
        return u"Bemiddelingsbureau"_s;
    }
    if (code == QLatin1String("A")) {
        return u"Administratief"_s;
    }
    return QString();
}

// Kind 2 is what switches the job to the automatic mode; m_automatic then decides the index, the
// filters and the progress display. The selection passes into the ownership of the base class.
TDagAfsDruk::TDagAfsDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
    quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(selection))
    , m_automatic(kind == 2)
{
}

// The order of the progress texts is tied to the output kind: DoeAfdruk takes the text at
// outputKind - 1, so kind 2 shows "Afdrukken". Kind 1 is the one that ends in a preview and kind 2
// the one that marks consignments as printed.
TSmnPan *TDagAfsDruk::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    progressTexts = { u"Samenstellen "_s, u"Afdrukken "_s, u"Exporteren "_s };
    const QStringList entries = { u"Overzicht op Scherm"_s, u"Afdrukken "_s + name, u"Exporteren "_s + name };
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

// The methods below fetch their tables by these identifiers, so a table used in a new place has to
// be added here as well. INSTEL serves the switches of the automatic run; ORDER, ORDREG, ORDSORT,
// VBNSCD and LOCATIE serve FindDeliveredOrderLine.
void TDagAfsDruk::DeclareTables()
{
    SetTables({ { TableIdDAGBUY, 0 }, { TableIdDAGPTY, 0 }, { TableIdPROD, 0 }, { TableIdVBNPROD, 0 },
        { TableIdRELATIE, 0 }, { TableIdINSTEL, 0 }, { TableIdVBNSCD, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 },
        { TableIdORDSORT, 0 }, { TableIdBEDRF, 0 }, { TableIdLOCATIE, 0 } });
}

void TDagAfsDruk::DoeAfdruk(int outputKind)
{
    // The loops of a run call processEvents, so a second choice from the menu can arrive while the
    // first is still printing. It is dropped here, before it could reset the members the running
    // walk depends on.
    if (State() == Printing) {
        return;
    }
    if (m_automatic) {
        AutomaticRun();
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    QCoreApplication::processEvents();
    // These members outlive a run. Without the reset, consignments gathered by an earlier print
    // would be marked again with this one, and an export would go on in the rows of the previous
    // sheet.
    m_toMark.clear();
    m_marked.clear();
    m_sheet = TWorkbookContent();
    m_sheet.SheetName = u"Dagafschriften"_s;
    m_workbookFile.clear();
    m_sheetStarted = false;
    m_row = 1;

    QString from;
    QString to;
    const QString fromAnswer = Answers().value(12).trimmed();
    const QString toAnswer = Answers().value(13).trimmed();
    // With both answers blank the period is today and the two days before it: a run on the 10th
    // covers the 8th up to and including the 10th. One filled answer is enough to take both ends
    // from the answers.
    if (fromAnswer.isEmpty() && toAnswer.isEmpty()) {
        const QDate today = ProgramToday();
        from = today.addDays(-2).toString(u"yyyyMMdd"_s);
        to = today.toString(u"yyyyMMdd"_s);
    } else {
        from = DateTextToYmd(fromAnswer);
        to = DateTextToYmd(toAnswer);
    }

    try {
        TDbfTb *companies = Tables().GetTable(TableIdBEDRF);
        m_company = CurrentCompanyNumber;
        if (companies != nullptr) {
            // Padded to the width of the stored field, since Walk compares it with GetFieldPadded
            // and an unpadded number would not match.
            m_company = m_company.leftJustified(companies->FieldSize(1), QLatin1Char(' '), true);
            companies->SetIndexNr(1);
            const QString key[1] = { m_company };
            companies->FindKeyFields(key, TKeyFields { 1, 1 });
        }
        // A workbook needs no output file or layout from the form printer. For the other kinds the
        // file is prepared first, and the layout is opened only when that succeeded; a failure of
        // either ends the run as an abort.
        if (!ToWorkbook()
            && (!PrepareOutputFile(outputKind)
                || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind))) {
            SetAbortRequested(true);
        } else {
            m_centres.clear();
            if (auto *selection = dynamic_cast<TRcSlTb *>(m_selection.get())) {
                selection->SetIndexNr(1);
                std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection->OwnKey()))));
                bool more = selection->FirstSelection(key);
                while (more) {
                    // Code and location keep their padding, so the join has the same form as the
                    // key that PrintConsignment builds from a consignment's auction code and
                    // location letter. Trimming one side would make the lookup in m_centres fail.
                    m_centres << (selection->GetFieldPadded(1) + selection->GetFieldPadded(2)).toUpper();
                    selection->Next();
                    more = !selection->Eof() && !IsBlank(selection->GetFieldText(1));
                }
            }
            Walk(from, to);
            // Walk has ended the document by now. A preview or an export leaves the printed marks
            // alone, and after an abort nothing is marked, so the consignments can be printed
            // again.
            if (!AbortRequested() && outputKind == 2) {
                MarkPrinted();
            }
            // A workbook that could not be saved counts as an abort, while a period without
            // consignments does not: SaveWorkbook reports that case and still returns true.
            if (!AbortRequested() && ToWorkbook() && !SaveWorkbook()) {
                SetAbortRequested(true);
            }
            if (outputKind == 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        const QString text = u"Dagafschriften: "_s + QString::fromLocal8Bit(error.what());
        ShowGlyphMessage(3, text, QStringList(), 0);
        SetAbortRequested(true);
    }
    // Reached after a normal end, after an abort and after a caught exception alike, so a run
    // begun with StartPrint is also finished.
    FinishPrint();
}

// Expects m_company padded to the stored width, the period as yyyyMMdd and, unless the output is a
// workbook, a layout that the caller has opened. It searches the first consignment of the period
// and reads on until inRange fails, which is sound because the chosen index keeps the wanted
// records together.
void TDagAfsDruk::Walk(const QString &from, const QString &to)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *consignments = Tables().GetTable(TableIdDAGPTY);
    TDbfTb *buyers = Tables().GetTable(TableIdDAGBUY);
    if (consignments == nullptr || buyers == nullptr) {
        return;
    }
    buyers->SetIndexNr(kDayStatementPrintBuyersByLine);
    if (TDbfTb *products = Tables().GetTable(TableIdPROD)) {
        products->SetIndexNr(1);
    }
    if (TDbfTb *vbn = Tables().GetTable(TableIdVBNPROD)) {
        vbn->SetIndexNr(1);
    }
    // Empty previous values make the first printed consignment differ from them, so it opens its
    // own date and centre headings. With m_groupOpen false no totals are printed ahead of it.
    m_previousDate.clear();
    m_previousCentre.clear();
    m_previousInstrument.clear();
    m_group = {};
    m_date = {};
    m_groupOpen = false;

    // The automatic run uses the index that has the printed mark before the sale date, so the
    // consignments marked "N" lie together and the printed ones are not read. A user's run goes by
    // date and includes consignments that were printed before.
    if (m_automatic) {
        consignments->SetIndexNr(kByPrintedMark);
        const QString key[3] = { m_company, u"N"_s, from };
        consignments->FindKeyFields(key, TKeyFields { 3, kDayStatementPrintCompany, kPrinted, kDayStatementPrintSaleYmd });
    } else {
        consignments->SetIndexNr(kByDate);
        const QString key[2] = { m_company, from };
        consignments->FindKeyFields(key, TKeyFields { 2, kDayStatementPrintCompany, kDayStatementPrintSaleYmd });
    }
    // Judges the record the table stands on, so it also covers a search that found no exact match.
    // Eof is tested before a field is read. The dates can be compared as text because year, month
    // and day stand in that order with fixed widths.
    auto inRange = [&] {
        if (consignments->Eof() || consignments->GetFieldPadded(kDayStatementPrintCompany) != m_company) {
            return false;
        }
        if (m_automatic && consignments->GetFieldText(kPrinted).trimmed() != QLatin1String("N")) {
            return false;
        }
        const QString ymd = consignments->GetFieldText(kDayStatementPrintSaleYmd).trimmed();
        return ymd >= from && ymd <= to;
    };
    if (!inRange()) {
        // Nothing of the company in the period: no document at all.
        return;
    }
    if (ToWorkbook()) {
        WorkbookHead(from, to);
    } else if (!printer.BeginDocument()) {
        SetAbortRequested(true);
        ShowGlyphMessage(3, u"Het dagafschrift kon niet worden afgedrukt: de printer neemt de opdracht niet aan."_s,
            QStringList(), 0);
        return;
    }
    printer.ProgramValues().Put(1, LongYmd(from));
    printer.ProgramValues().Put(12, LongYmd(to));

    // However the walk ends, the blank relation record of an unknown buyer
    // is not left pending in the table.
    struct TBlankRelationRelease {
        TDbfTb *relations;
        ~TBlankRelationRelease()
        {
            if (relations != nullptr) {
                relations->Cancel();
            }
        }
    } release { Tables().GetTable(TableIdRELATIE) };
    while (!AbortRequested() && inRange()) {
        // The numbers are only collected here. Setting the mark at once would change the key of
        // the current record in the index that the automatic walk follows, and Next would then
        // continue from another place. Consignments that were filtered out, or for which nothing
        // was written, are not collected.
        if (PrintConsignment(consignments) && OutputKind() == 2) {
            m_toMark << consignments->GetFieldPadded(kDayStatementPrintConsignment);
        }
        consignments->Next();
        if (m_automatic) {
            ShowDots("Bezig met afdrukken dagafschriften");
        } else {
            TurnMill(1);
        }
        // Lets the user's input through, so that an abort can take effect at the next test of the
        // loop.
        QCoreApplication::processEvents();
    }
    // Totals are otherwise printed when the next date or centre arrives, so the last group and
    // date are still open here. CloseGroup goes first because it adds the group to m_date, which
    // PrintDateTotal then prints.
    if (m_groupOpen) {
        CloseGroup();
        PrintDateTotal();
    }
    if (!ToWorkbook()) {
        printer.EndDocument();
    }
}

// True when something of the consignment was printed.
bool TDagAfsDruk::PrintConsignment(TDbfTb *consignments)
{
    // The tests come before any output. A refused consignment therefore prints no heading, adds
    // nothing to the totals and leaves the previous date, centre and instrument as they were.
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    const QString ymd = consignments->GetFieldText(kDayStatementPrintSaleYmd).trimmed();
    // An imported record without a real sale date belongs to no day.
    if (!IsValidYmd(ymd)) {
        return false;
    }
    if (!PassesAnswerFilters(consignments)) {
        return false;
    }
    const QString centre
        = (consignments->GetFieldPadded(kDayStatementPrintAuctionCode) + consignments->GetFieldPadded(kLocationLetter)).toUpper();
    const QString instrument = consignments->GetFieldText(kInstrument).trimmed().toUpper();
    const QString wantedInstrument = Answers().value(14).trimmed().toUpper();
    // The automatic run decides by the definitive mark and its switches. A user's run needs the
    // centre among the selected ones and the instrument equal to answer 14, where "*" lets any
    // instrument through.
    if (m_automatic) {
        if (!WantedAutomatically(consignments)) {
            return false;
        }
    } else if (!m_centres.contains(centre)
        || (wantedInstrument != QLatin1String("*") && wantedInstrument != instrument)) {
        return false;
    }
    values.Put(2, GetAuctionCentrePlaceName(centre));

    const QString centreName = GetAuctionCentrePlaceName(centre);
    // Shared by the two places that open a group: the start of a date and a change of centre or
    // instrument within a date.
    auto centreHeading = [&] {
        Section(7);
        Cell(1, centreName);
        Cell(2, PriceInstrumentName(instrument));
        NextRow();
    };
    bool dateChanged = false;
    // On a new date the open group is closed before the date total, as that total includes it. The
    // totals are then zeroed and the date and centre headings printed, in that order. On the first
    // consignment no group is open, so just the headings appear.
    if (ymd != m_previousDate) {
        if (m_groupOpen) {
            CloseGroup();
            PrintDateTotal();
        }
        m_group = {};
        m_date = {};
        Section(6);
        Cell(1, consignments->GetFieldText(kDayStatementPrintShownDate));
        NextRow();
        centreHeading();
        m_previousDate = ymd;
        printer.ResetTotals();
        dateChanged = true;
    }
    // A new centre or instrument on the same date prints the subtotal and a new heading. When the
    // date changed as well, the block above has already done both, and dateChanged keeps them from
    // being printed twice. The previous values are updated in either case.
    if (centre != m_previousCentre || instrument != m_previousInstrument) {
        m_previousCentre = centre;
        m_previousInstrument = instrument;
        if (m_groupOpen && !dateChanged) {
            CloseGroup();
            centreHeading();
            m_group = {};
        }
        m_groupOpen = true;
    }

    const QString consignment = consignments->GetFieldPadded(kDayStatementPrintConsignment);
    // Besides giving the value, this call positions DAGBUY for the clock detail below, so nothing
    // in between may move that table.
    const QString stemsPerUnit = FirstStemsPerUnit(consignment);
    // Always set, also when empty: a consignment without buyer lines must not
    // show the stems per unit of the one before it.
    values.Put(3, stemsPerUnit);
    const QString description = Description(consignments);
    values.Put(13, description);
    // The target numbers are not consecutive: fields 32, 33, 34 and 35 go to program values 8, 9,
    // 14 and 15. Field 36, the registration code, follows as value 16.
    const int sortValues[4] = { 8, 9, 14, 15 };
    for (int i = 0; i < 4; ++i) {
        values.Put(sortValues[i], BareValue(consignments->GetFieldText(kDayStatementPrintFirstSortValue + i)));
    }
    values.Put(16, BareValue(consignments->GetFieldText(kRegistrationCode)));

    // A clock consignment gets a row of its own, with its buyer lines below it when asked for. For
    // the other instruments the buyer lines are the only rows, so without a matching line nothing
    // is written, the method returns false and the consignment is not marked.
    const bool clock = instrument == QLatin1String("K");
    bool written = false;
    // FirstStemsPerUnit left the first buyer line current for the layout.
    if (clock) {
        Section(2);
        ConsignmentCells(consignments, description);
        Cell(6, stemsPerUnit);
        Cell(7, consignments->GetFieldText(kDayStatementPrintTotalStems));
        Cell(8, consignments->GetFieldText(kOwnPrice));
        Cell(9, consignments->GetFieldText(kDayStatementPrintAmount));
        Cell(10, consignments->GetFieldText(kAuctionPrice));
        Cell(11, consignments->GetFieldText(kTransactionDate));
        Cell(12, consignments->GetFieldText(kK1));
        NextRow();
        written = true;
    }

    TDbfTb *buyers = Tables().GetTable(TableIdDAGBUY);
    // DAGBUY has its own width for the company field, so the number is fitted to that before it is
    // compared with the padded field.
    const QString company = m_company.leftJustified(buyers->FieldSize(kDayStatementPrintBuyerCompany), QLatin1Char(' '), true);
    const QString wantedBuyer = Answers().value(25).trimmed();
    const bool buyerLines = Answers().value(15).trimmed().toUpper() == QLatin1String("J");
    {
        // Starts again at the consignment's first buyer line. The loop tests company and
        // consignment itself, so a search that lands on another consignment's line gives no rows.
        const QString key[2] = { company, consignment };
        buyers->FindKeyFields(key, TKeyFields { 2, kDayStatementPrintBuyerCompany, kDayStatementPrintBuyerConsignment });
    }
    while (!AbortRequested() && !buyers->Eof() && buyers->GetFieldPadded(kDayStatementPrintBuyerCompany) == company
        && buyers->GetFieldPadded(kDayStatementPrintBuyerConsignment) == consignment) {
        const QString buyer = buyers->GetFieldText(kDayStatementPrintBuyer).trimmed();
        // Lines of other buyers are left out of the rows and of the totals, so with a buyer chosen
        // the subtotals cover that buyer alone.
        if (wantedBuyer.isEmpty() || buyer == wantedBuyer) {
            const double units = TextToFloat(buyers->GetFieldText(kDayStatementPrintBuyerUnits));
            const double lineStemsPerUnit = TextToFloat(buyers->GetFieldText(kDayStatementPrintBuyerStemsPerUnit));
            // The totals are added before the choice whether to print the line, so a clock group
            // has the same subtotal with or without its buyer lines. A line of 12 units with 50
            // stems each adds 600 stems.
            m_group.amount += TextToFloat(buyers->GetFieldText(kDayStatementPrintBuyerAmount));
            m_group.units += units;
            m_group.stems += units * TextToFloat(buyers->GetFieldText(kDayStatementPrintBuyerStemsPerUnit));
            if (!clock || buyerLines) {
                // The relation and the program values have to be in place before Section, which
                // prints from them. Value 3 changes here from the first line's stems per unit to
                // those of this line.
                PositionRelation(buyer);
                values.Put(3, buyers->GetFieldText(kDayStatementPrintBuyerStemsPerUnit).trimmed());
                values.Put(4, buyers->GetFieldText(kBuyerTime).trimmed());
                Section(clock ? 8 : 11);
                if (ToWorkbook()) {
                    // A clock buyer row stands under its consignment's row and leaves the shared
                    // columns empty. Other buyer rows have no such row above them and repeat the
                    // consignment's columns.
                    if (clock) {
                        Cell(7, FormatFixed(units * lineStemsPerUnit, kFigureWidth, 0));
                        Cell(10, buyers->GetFieldText(kDayStatementPrintBuyerAdmin));
                        Cell(12, buyers->GetFieldText(kBuyerTime));
                    } else {
                        ConsignmentCells(consignments, description);
                        Cell(6, stemsPerUnit);
                        Cell(7, FormatFixed(units * TextToFloat(stemsPerUnit), kFigureWidth, 0));
                        Cell(10, consignments->GetFieldText(kAuctionPrice));
                        Cell(12, consignments->GetFieldText(kK1));
                    }
                    // Comes after ConsignmentCells on purpose: that method puts the units of the
                    // whole consignment in column 5, and here the units of this buyer take their
                    // place.
                    Cell(5, buyers->GetFieldText(kDayStatementPrintBuyerUnits));
                    Cell(8, buyers->GetFieldText(kBuyerPrice));
                    Cell(9, buyers->GetFieldText(kDayStatementPrintBuyerAmount));
                    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
                    Cell(11, relations == nullptr || relations->Eof() ? QString() : relations->GetFieldText(3));
                    NextRow();
                }
                written = true;
            }
            if (m_automatic) {
                ShowDots("Bezig met afdrukken van dagafschriften");
            } else {
                TurnMill(1);
            }
            QCoreApplication::processEvents();
        }
        buyers->Next();
    }
    return written;
}

// The program values are filled before Section(9), which prints them on the layout; TotalRow does
// the same for the workbook. Afterwards the group is added to the date and zeroed, so groups of
// 100.00 and 50.00 give a date amount of 150.00 and no group is counted twice.
void TDagAfsDruk::CloseGroup()
{
    TPrgWrds &values = FormPrinter()->ProgramValues();
    values.Put(5, Figure(m_group.amount, 2));
    values.Put(6, Figure(m_group.units, 0));
    values.Put(7, Figure(m_group.stems, 0));
    values.Put(17, PricePerStem(m_group.amount, m_group.stems));
    Section(9);
    TotalRow("Subtotaal", m_group);
    NextRow(2);
    m_date.amount += m_group.amount;
    m_date.units += m_group.units;
    m_date.stems += m_group.stems;
    m_group = {};
}

// Needs the last group to have been closed, and leaves m_date as it is; PrintConsignment and Walk
// zero it when a new date or walk begins. The price is the total amount over the total stems, not
// a mean of the subtotals: 100.00 for 1000 stems and 200.00 for 4000 give 0.06000.
void TDagAfsDruk::PrintDateTotal()
{
    TPrgWrds &values = FormPrinter()->ProgramValues();
    values.Put(18, Figure(m_date.amount, 2));
    values.Put(19, Figure(m_date.units, 0));
    values.Put(20, Figure(m_date.stems, 0));
    values.Put(21, PricePerStem(m_date.amount, m_date.stems));
    Section(10);
    TotalRow("Totaal", m_date);
    NextRow();
}

// Tries the own product first, then the VBN product, and falls back on a fixed text, so the result
// is not empty. A product that is filled in but has a blank description also goes on to the VBN
// code.
QString TDagAfsDruk::Description(TDbfTb *consignments)
{
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    TDbfTb *vbn = Tables().GetTable(TableIdVBNPROD);
    QString description;
    const QString own = consignments->GetFieldText(kDayStatementPrintOwnProduct).trimmed();
    if (!own.isEmpty() && products != nullptr) {
        description = GetProductDescription(products, own.rightJustified(products->FieldSize(1), QLatin1Char(' ')));
    }
    const QString code = consignments->GetFieldText(kDayStatementPrintVbnProduct).trimmed();
    // The width of the VBN key is taken from field 2 of PROD, which is why this branch needs that
    // table too.
    if (description.trimmed().isEmpty() && !code.isEmpty() && vbn != nullptr && products != nullptr) {
        description = GetVbnProductDescription(vbn, code.rightJustified(products->FieldSize(2), QLatin1Char(' ')));
    }
    description = description.trimmed();
    return description.isEmpty() ? u"<<Onbekend Product>>"_s : description;
}

// Stands DAGBUY on the consignment's first buyer line; its stems per unit,
// empty without one.
QString TDagAfsDruk::FirstStemsPerUnit(const QString &consignment)
{
    TDbfTb *buyers = Tables().GetTable(TableIdDAGBUY);
    const QString company = m_company.leftJustified(buyers->FieldSize(kDayStatementPrintBuyerCompany), QLatin1Char(' '), true);
    const QString key[2] = { company, consignment };
    buyers->FindKeyFields(key, TKeyFields { 2, kDayStatementPrintBuyerCompany, kDayStatementPrintBuyerConsignment });
    // The search may stop at a neighbouring line or past the end, so the record itself is checked.
    // Eof comes first, before a field is read.
    if (buyers->Eof() || buyers->GetFieldPadded(kDayStatementPrintBuyerCompany) != company
        || buyers->GetFieldPadded(kDayStatementPrintBuyerConsignment) != consignment) {
        return QString();
    }
    return buyers->GetFieldText(kDayStatementPrintBuyerStemsPerUnit).trimmed();
}

void TDagAfsDruk::PositionRelation(const QString &relation)
{
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    if (relations == nullptr) {
        return;
    }
    // The blank record of an unknown buyer before this one goes first.
    relations->Cancel();
    relations->SetIndexNr(1);
    const QString key[1] = { relation.rightJustified(relations->FieldSize(1), QLatin1Char(' '), true) };
    // The padded key is compared again after the search, so a record with another number is not
    // accepted. A blank buyer is not searched for and goes straight to the blank record.
    if (!IsBlank(relation) && relations->FindKeyFields(key, TKeyFields { 1, 1 })
        && relations->GetFieldPadded(1) == key[0]) {
        return;
    }
    // An unknown buyer prints with empty relation fields, not a neighbour's:
    // past the end the layout would still read the last record, so the
    // layout gets a blank record instead. It lives in the buffer only and is
    // never posted; the walk cancels it at its end.
    relations->Append();
}

// After the document reached the printer: every consignment it holds.
void TDagAfsDruk::MarkPrinted()
{
    // Switches DAGPTY to the index on company and consignment, which does not contain the printed
    // mark, so storing "J" does not disturb the searches that follow. Callers must be done with
    // their own walk through the table, as its index and position change here.
    TDbfTb *consignments = Tables().GetTable(TableIdDAGPTY);
    consignments->SetIndexNr(kByConsignment);
    for (const QString &consignment : std::as_const(m_toMark)) {
        const QString key[2] = { m_company, consignment };
        // A consignment that can no longer be found is passed over without a message, and the
        // others are still marked.
        if (!consignments->FindKeyFields(key, TKeyFields { 2, kDayStatementPrintCompany, kDayStatementPrintConsignment })
            || consignments->GetFieldPadded(kDayStatementPrintConsignment) != consignment) {
            continue;
        }
        try {
            consignments->EditWithRetry(kRecordRetryMs);
            consignments->SetFieldText(kPrinted, u"J"_s);
            consignments->Post();
            // Added after Post, so the list holds just the consignments whose mark was really
            // stored.
            m_marked << consignment.trimmed();
        } catch (const std::exception &) {
            // Marks stored before the failure stay. When the third of five consignments is in use,
            // the first two keep their "J" and the last two are not tried.
            ShowGlyphMessage(3,
                u"Partij %1 van het dagafschrift is in gebruik en kon niet als afgedrukt worden gemarkeerd; "
                "de overige partijen zijn niet gemarkeerd."_s.arg(consignment.trimmed()),
                QStringList(), 0);
            // The run stops here: what follows would be printed again later
            // beside what is now on paper but not marked.
            SetAbortRequested(true);
            return;
        }
    }
}

void TDagAfsDruk::Section(int section)
{
    if (!ToWorkbook()) {
        FormPrinter()->PrintDetail(section);
    }
}

void TDagAfsDruk::Cell(int column, const QString &text)
{
    if (ToWorkbook()) {
        // Stored and formatted values come padded; the sheet takes them bare,
        // so that a figure is a number there.
        m_sheet.SetCell(m_row, column, text.trimmed());
    }
}

// Walk calls this once it has found a consignment in the period, so m_sheetStarted tells
// SaveWorkbook whether there is a sheet worth writing. Row 3 stays empty between the period and
// the headings.
void TDagAfsDruk::WorkbookHead(const QString &from, const QString &to)
{
    m_sheetStarted = true;
    m_row = 1;
    Cell(1, u"Dagafschriften"_s);
    m_row = 2;
    Cell(1, u"Vanaf"_s);
    Cell(2, LongYmd(from));
    Cell(3, u"t/m"_s);
    Cell(4, LongYmd(to));
    m_row = 4;
    int column = 1;
    for (const char *heading : kWorkbookHeadings) {
        Cell(column++, QString::fromUtf8(heading));
    }
    m_row = kFirstDataRow;
}

// The columns a consignment's row and the buyer rows of a brokerage or
// administrative consignment share.
void TDagAfsDruk::ConsignmentCells(TDbfTb *consignments, const QString &description)
{
    // Columns 6 to 12 are not filled here, because they differ between a clock consignment and a
    // buyer row; the caller adds them in the same row before NextRow.
    if (!ToWorkbook()) {
        return;
    }
    Cell(1, consignments->GetFieldText(kLetter));
    Cell(2, consignments->GetFieldText(kLetterSequence));
    Cell(3, consignments->GetFieldText(kDayStatementPrintVbnProduct));
    Cell(4, description);
    Cell(5, consignments->GetFieldText(kUnits));
    Cell(13, consignments->GetFieldText(kK2));
    // Fields 37, 38 and 39 go to columns 14, 15 and 16.
    for (int i = 0; i < 3; ++i) {
        Cell(14 + i, consignments->GetFieldText(kP1 + i));
    }
    Cell(17, consignments->GetFieldText(kQuality));
    // Fields 32 to 36 go to columns 18 to 22. The fifth is the registration code, which stands
    // under "Reg." right after the four sort values.
    for (int i = 0; i < 5; ++i) {
        Cell(18 + i, BareValue(consignments->GetFieldText(kDayStatementPrintFirstSortValue + i)));
    }
    Cell(23, consignments->GetFieldText(kPackaging));
    Cell(24, consignments->GetFieldText(kCartType).trimmed() == QLatin1String(kStackingTrolley) ? u"S"_s : QString());
    Cell(25, consignments->GetFieldText(kCarts));
    Cell(26, consignments->GetFieldText(kLayers));
    Cell(27, consignments->GetFieldText(kApproved));
}

// Fills the current row without moving on. The caller does that: one row after a date total, two
// after a subtotal, which leaves an empty row below it.
void TDagAfsDruk::TotalRow(const char *caption, const TTotals &totals)
{
    Cell(4, QString::fromUtf8(caption));
    Cell(5, Figure(totals.units, 0));
    Cell(7, Figure(totals.stems, 0));
    Cell(8, PricePerStem(totals.amount, totals.stems));
    Cell(9, Figure(totals.amount, 2));
}

// The workbook goes into the company's import/export folder, or the
// temporary folder when the company has none; a folder that is set but not
// there is reported, rather than the workbook ending up somewhere unexpected.
bool TDagAfsDruk::SaveWorkbook()
{
    // An empty period is not a failure. The user gets a message, and true keeps DoeAfdruk from
    // treating the run as aborted.
    if (!m_sheetStarted) {
        ShowGlyphMessage(1, u"Er zijn geen dagafschriften in deze periode; er is geen werkmap gemaakt."_s,
            QStringList(), 0);
        return true;
    }
    QString folder = GetCompanyImportExportDir(nullptr, m_company).trimmed();
    if (folder.isEmpty()) {
        folder = GetTempDirectory();
    } else if (!QDir(folder).exists()) {
        ShowGlyphMessage(3, u"De exportmap van het bedrijf (%1) bestaat niet; de werkmap Dagafschriften is niet gemaakt."_s
            .arg(folder), QStringList(), 0);
        return false;
    }
    const QString file = QDir(folder).filePath(WorkbookName());
    try {
        WriteNewWorkbook(file, m_sheet);
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Niet mogelijk om op deze computer Excel bestanden te maken"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    // Set after the workbook was written, so after a failure the name stays empty.
    m_workbookFile = file;
    OpenWorkbook(file);
    return true;
}

// ---- the automatic run -----------------------------------------------------

bool TDagAfsDruk::PassesAnswerFilters(TDbfTb *consignments) const
{
    // An empty answer means no restriction; otherwise the trimmed texts must be equal. The search
    // ahead in PrintCompanyAutomatically and the printing in PrintConsignment both use this test,
    // so they agree on which consignments count.
    const QString grower = Answers().value(127).trimmed();
    if (!grower.isEmpty() && consignments->GetFieldText(kGrower).trimmed() != grower) {
        return false;
    }
    const QString location = Answers().value(101).trimmed();
    return location.isEmpty() || consignments->GetFieldText(kDayStatementPrintCompanyLocation).trimmed() == location;
}

bool TDagAfsDruk::WantedAutomatically(TDbfTb *consignments) const
{
    // Any mark other than "J", a blank one included, counts as provisional. With just the
    // provisional switch on, a blank mark is printed and a "J" is passed over; with both switches
    // off nothing is wanted.
    const bool definitive = consignments->GetFieldText(kDefinitive).trimmed().toUpper() == QLatin1String("J");
    return (m_printProvisional && !definitive) || (m_printDefinitive && definitive);
}

// The status panel's text with 1 to 10 dots, round and round.
void TDagAfsDruk::ShowDots(const char *text)
{
    // After 10 dots comes 1 again. AutomaticRun sets the counter to 0, so the first call shows a
    // single dot. The panel's function may be unset, in which case only the counter moves.
    m_dots = m_dots >= 10 ? 1 : m_dots + 1;
    if (m_panel.setText) {
        m_panel.setText(QString::fromUtf8(text) + QString(m_dots, QLatin1Char('.')));
    }
}

// Does the work of DoeAfdruk for an unattended run: it reads the switches, prints company by
// company over the same period and then puts the panel's text back. Output kind 2 is the one for
// which Walk collects the consignments to mark.
void TDagAfsDruk::AutomaticRun()
{
    StartPrint(2);
    // Nobody asked for this run: no hourglass and no busy window, only the
    // status panel.
    QApplication::restoreOverrideCursor();
    m_toMark.clear();
    m_marked.clear();
    // The switches start as off, so one that the call leaves untouched prints nothing.
    m_printProvisional = false;
    m_printDefinitive = false;
    m_listRejected = false;
    GetDayStatementPrintSwitches(
        Tables().GetTable(TableIdINSTEL), m_printProvisional, m_printDefinitive, m_listRejected);
    // Kept so that the panel can be put back at the end; that happens after the catch block, so
    // also when a company's run failed.
    const QString panelText = m_panel.text ? m_panel.text() : QString();
    if (m_panel.setText) {
        m_panel.setText(u"Bezig met afdrukken van dagafschriften"_s);
    }
    m_dots = 0;
    // Determined once for the whole run, so all companies get the same period even when the run
    // passes midnight.
    const QDate today = ProgramToday();
    const QString from = today.addDays(-2).toString(u"yyyyMMdd"_s);
    const QString to = today.toString(u"yyyyMMdd"_s);

    try {
        TDbfTb *companies = Tables().GetTable(TableIdBEDRF);
        if (companies != nullptr) {
            companies->SetIndexNr(1);
            companies->First();
            // Records with a blank company number at the front are skipped; after that a blank
            // number ends the loop.
            while (!companies->Eof() && IsBlank(companies->GetFieldText(1))) {
                companies->Next();
            }
            while (!AbortRequested() && !companies->Eof() && !IsBlank(companies->GetFieldText(1))) {
                // Taken with its padding for the comparisons in Walk. The Next below goes on from
                // the current record of BEDRF, so the code that prints a company must leave the
                // position and index of that table alone.
                m_company = companies->GetFieldPadded(1);
                PrintCompanyAutomatically(from, to);
                companies->Next();
            }
        }
    } catch (const std::exception &error) {
        const QString text = u"Automatisch afdrukken dagafschriften: "_s + QString::fromLocal8Bit(error.what());
        ShowGlyphMessage(3, text, QStringList(), 0);
        SetAbortRequested(true);
    }

    if (m_panel.setText) {
        m_panel.setText(panelText);
    }
    if (State() == Printing) {
        SetJobState(PrintFinished);
    }
    // After an abort the window stays, without its menu, so the reason can be
    // read; the next run closes it.
    if (AbortRequested()) {
        SetAbortRequested(false);
    } else {
        Close();
    }
}

// Works in two passes. The first reads the unprinted consignments of the period, notes the
// rejected ones and finds out whether there is anything to print. The second prints the statement,
// marks its consignments and then prints the rejected list. The rejected ones must be gathered
// beforehand, because marking takes a consignment out of the "N" part of the index.
void TDagAfsDruk::PrintCompanyAutomatically(const QString &from, const QString &to)
{
    TDbfTb *consignments = Tables().GetTable(TableIdDAGPTY);
    if (consignments == nullptr) {
        return;
    }
    m_rejected.clear();
    // MarkPrinted looks the numbers up under the current company, so those of the previous company
    // must not remain in the list.
    m_toMark.clear();
    bool somethingToPrint = false;
    consignments->SetIndexNr(kByPrintedMark);
    {
        const QString key[3] = { m_company, u"N"_s, from };
        consignments->FindKeyFields(key, TKeyFields { 3, kDayStatementPrintCompany, kPrinted, kDayStatementPrintSaleYmd });
    }
    while (!consignments->Eof() && consignments->GetFieldPadded(kDayStatementPrintCompany) == m_company
        && consignments->GetFieldText(kPrinted).trimmed() == QLatin1String("N")) {
        const QString ymd = consignments->GetFieldText(kDayStatementPrintSaleYmd).trimmed();
        // Within one company and mark the index runs by sale date, so nothing after this record
        // can fall in the period.
        if (ymd > to) {
            break;
        }
        if (ymd >= from && IsValidYmd(ymd) && PassesAnswerFilters(consignments)) {
            // Independent of the switches below: a rejected consignment may be printed on the
            // statement and also appear in the rejected list.
            if (m_listRejected && consignments->GetFieldText(kApproved).trimmed().toUpper() == QLatin1String("N")) {
                m_rejected << consignments->GetFieldPadded(kDayStatementPrintConsignment);
            }
            somethingToPrint = somethingToPrint || WantedAutomatically(consignments);
        }
        consignments->Next();
    }

    // Without a wanted consignment the layout is not opened and no statement is started; the
    // rejected list can still follow.
    if (somethingToPrint) {
        if (!FormPrinter()->OpenLayoutWhenFree(u"DAGAFS"_s, u"ALG"_s, AbortFlag(), &Tables(), 2)) {
            SetAbortRequested(true);
            return;
        }
        Walk(from, to);
        // An abort during the walk returns before the marking, so the consignments keep their "N"
        // and come up again in a later run. The rejected list is then left out as well.
        if (AbortRequested()) {
            return;
        }
        MarkPrinted();
        if (AbortRequested()) {
            return;
        }
    }
    if (m_listRejected && !m_rejected.isEmpty()) {
        PrintRejectedList(from, to);
    }
}

void TDagAfsDruk::PrintRejectedList(const QString &from, const QString &to)
{
    TDbfTb *consignments = Tables().GetTable(TableIdDAGPTY);
    TDbfTb *buyers = Tables().GetTable(TableIdDAGBUY);
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    // The consignments are looked up one by one by number here, so DAGPTY leaves the index on the
    // printed mark that the walk used.
    consignments->SetIndexNr(kByConsignment);
    buyers->SetIndexNr(kDayStatementPrintBuyersByLine);
    if (products != nullptr) {
        products->SetIndexNr(1);
    }
    if (TDbfTb *vbn = Tables().GetTable(TableIdVBNPROD)) {
        vbn->SetIndexNr(1);
    }
    TLayoDrkr &printer = *FormPrinter();
    if (!printer.OpenLayoutWhenFree(u"DAGAFFP"_s, u"ALG"_s, AbortFlag(), &Tables(), 2)) {
        SetAbortRequested(true);
        return;
    }
    if (!printer.BeginDocument()) {
        SetAbortRequested(true);
        ShowGlyphMessage(3,
            u"De lijst van afgekeurde partijen kon niet worden afgedrukt: de printer neemt de opdracht niet aan."_s,
            QStringList(), 0);
        return;
    }
    // The numbers of the program values belong to this layout and differ from those of the
    // statement: the end of the period is value 2 here, while Walk puts it in value 12.
    TPrgWrds &values = printer.ProgramValues();
    values.Put(1, LongYmd(from));
    values.Put(2, LongYmd(to));
    const QString buyerCompany = m_company.leftJustified(buyers->FieldSize(kDayStatementPrintBuyerCompany), QLatin1Char(' '), true);
    QStringList listed;
    for (const QString &consignment : std::as_const(m_rejected)) {
        if (AbortRequested()) {
            break;
        }
        const QString key[2] = { m_company, consignment };
        // A consignment that is no longer found is left off the list and is therefore not marked
        // either.
        if (!consignments->FindKeyFields(key, TKeyFields { 2, kDayStatementPrintCompany, kDayStatementPrintConsignment })
            || consignments->GetFieldPadded(kDayStatementPrintConsignment) != consignment) {
            continue;
        }
        const QString own = consignments->GetFieldText(kDayStatementPrintOwnProduct).trimmed();
        const QString product = own.isEmpty() || products == nullptr
            ? QString()
            : GetProductDescription(products, own.rightJustified(products->FieldSize(1), QLatin1Char(' ')))
                  .trimmed();
        // Unlike Description, this does not fall back on the VBN product: the list shows that the
        // consignment has no own product, or one without a description.
        values.Put(3, product.isEmpty() ? u"** Product niet gekoppeld **"_s : product);
        listed << consignment;
        for (int i = 0; i < 5; ++i) {
            // Fields 32 to 36 go to values 5 to 9, the registration code being the last of them.
            values.Put(5 + i, BareValue(consignments->GetFieldText(kDayStatementPrintFirstSortValue + i)));
        }
        const QString buyerKey[2] = { buyerCompany, consignment };
        buyers->FindKeyFields(buyerKey, TKeyFields { 2, kDayStatementPrintBuyerCompany, kDayStatementPrintBuyerConsignment });
        // Without a buyer line the value is empty, not the stems per unit of
        // the consignment listed before it.
        const bool hasBuyer = !buyers->Eof() && buyers->GetFieldPadded(kDayStatementPrintBuyerConsignment) == consignment
            && buyers->GetFieldPadded(kDayStatementPrintBuyerCompany) == buyerCompany;
        values.Put(10, hasBuyer ? buyers->GetFieldText(kDayStatementPrintBuyerStemsPerUnit).trimmed() : QString());
        // Fills the remaining program values, so it has to run before the detail is printed.
        FindDeliveredOrderLine(consignments);
        printer.PrintDetail(2);
        ShowDots("Bezig met afdrukken dagafschriften");
        QCoreApplication::processEvents();
    }
    printer.EndDocument();
    m_rejected.clear();
    // The document has ended before anything is marked. After an abort none of the listed
    // consignments is marked, not even those already sent. Otherwise the list replaces what the
    // statement left in m_toMark, since MarkPrinted works from that member.
    if (!AbortRequested()) {
        m_toMark = listed;
        MarkPrinted();
    }
}

// The order line delivered under the consignment's delivery note at its
// auction, with its product's VBN code and sort values as program values 11
// and 13 to 22; empty values without one. A delivery note is numbered per
// auction, not per company, so a line of another company with the same
// number is not this consignment's.
void TDagAfsDruk::FindDeliveredOrderLine(TDbfTb *consignments)
{
    TPrgWrds &values = FormPrinter()->ProgramValues();
    // Cleared first because the method can return at several points. Without this the detail would
    // show the values of the consignment listed before.
    for (int value : { 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22 }) {
        values.Put(value, QString());
    }
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *centres = Tables().GetTable(TableIdLOCATIE);
    if (lines == nullptr || orders == nullptr || centres == nullptr) {
        return;
    }
    const QString letter = consignments->GetFieldText(kLetter).trimmed();
    QString sequence = consignments->GetFieldText(kLetterSequence).trimmed();
    // A sequence that reads as zero, such as "0" or "00", is looked up as 1.
    if (qRound(TextToFloat(sequence)) == 0) {
        sequence = u"1"_s;
    }
    const QString paddedLetter = letter.rightJustified(lines->FieldSize(kLineLetter), QLatin1Char(' '), true);
    const QString paddedSequence
        = sequence.rightJustified(lines->FieldSize(kLineLetterSequence), QLatin1Char(' '), true);
    // The first field of an order line holds company and order number joined together, so the
    // widths of ORDER's own fields are used to split it. With widths of 3 and 6, the first 3
    // characters are the company and the next 6 the order.
    const int companyWidth = orders->FieldSize(1);
    const int orderWidth = orders->FieldSize(2);
    const QString company = m_company.trimmed().leftJustified(companyWidth, QLatin1Char(' '), true);
    const QString auction = consignments->GetFieldText(kDayStatementPrintAuctionCode).trimmed();
    orders->SetIndexNr(1);
    lines->SetIndexNr(kLinesByLetter);
    const QString key[2] = { paddedLetter, paddedSequence };
    lines->FindKeyFields(key, TKeyFields { 2, kLineLetter, kLineLetterSequence });
    bool found = false;
    // Goes through the lines with this delivery note until one has an order of the same company at
    // the same auction. Lines of another company, or without a matching order, are passed over.
    for (; !found && !lines->Eof() && lines->GetFieldPadded(kLineLetter) == paddedLetter
         && lines->GetFieldPadded(kLineLetterSequence) == paddedSequence;
         lines->Next()) {
        const QString orderKey = lines->GetFieldPadded(kDayStatementPrintLineOrder);
        if (orderKey.left(companyWidth) != company) {
            continue;
        }
        const QString orderKeys[2] = { company, orderKey.mid(companyWidth, orderWidth) };
        if (!orders->FindKeyFields(orderKeys, TKeyFields { 2, 1, 2 }) || orders->GetFieldPadded(1) != company
            || orders->GetFieldPadded(2) != orderKeys[1]) {
            continue;
        }
        QString code;
        QString location;
        SplitAuctionKey(*centres, orders->GetFieldPadded(kOrderCentre), code, location);
        // Only the code part of the centre is compared with the consignment's auction; the
        // location does not count here.
        found = code.trimmed() == auction;
        if (found) {
            // Leaves before the Next of the loop runs, so ORDREG stays on the line that was found.
            // The code below reads the product, the sort values and the registration code from
            // that record.
            break;
        }
    }
    if (!found) {
        return;
    }
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    const QString product = lines->GetFieldText(kDayStatementPrintLineProduct).trimmed();
    // Without a product the VBN code stays empty, but the sort values and the registration code of
    // the line are still filled in below.
    const QString vbn = products == nullptr || product.isEmpty()
        ? QString()
        : GetProductVbnCode(products, product.rightJustified(products->FieldSize(1), QLatin1Char(' '))).trimmed();
    values.Put(11, vbn);
    std::array<QString, 4> flags;
    std::array<QString, 4> codes;
    // Must run before GetOrderLineSortValues, which takes the codes filled in here along with the
    // key of the order line.
    GetVbnProductSortCodes(Tables().GetTable(TableIdVBNSCD), this, vbn, flags, codes);
    TOrderLineSortValues sorts;
    GetOrderLineSortValues(Tables().GetTable(TableIdORDSORT), lines->GetFieldPadded(kDayStatementPrintLineOrder),
        lines->GetFieldPadded(kLineNumber), sorts, codes);
    values.Put(13, BareValue(sorts.k01));
    values.Put(14, BareValue(sorts.k02));
    values.Put(15, BareValue(sorts.p01));
    values.Put(16, BareValue(sorts.p02));
    values.Put(17, BareValue(sorts.p03));
    // These four go in reverse: element 3 to value 18, down to element 0 in value 21.
    values.Put(18, BareValue(sorts.values[3]));
    values.Put(19, BareValue(sorts.values[2]));
    values.Put(20, BareValue(sorts.values[1]));
    values.Put(21, BareValue(sorts.values[0]));
    values.Put(22, BareValue(lines->GetFieldText(kLineRegistrationCode)));
}
