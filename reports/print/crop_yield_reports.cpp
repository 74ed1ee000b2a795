/*
 * Adds up the stems and amounts of sales orders and auction consignments over a range of weeks and
 * company locations, then prints them with averages per stem and per area. The shared base runs
 * the job: it opens the output and layout, has the report clear its sums, gathers the sales and
 * lets the report print. Gathering walks the locations and hands order lines and consignments to
 * the report's counting methods, which add them to a map. One report keys that map by product,
 * buyer or crop, optionally within a date; the other keys it by week. The date bounds, company and
 * total area are set by the base before and during gathering, so counting and printing depend on
 * that order.
 */
#include "reports/print/crop_yield_reports.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/company_locations.h"
#include "masters/relation.h"
#include "printing/engine/mail_printer.h"
#include "products/cultivations.h"
#include "products/product.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// BEDRFLOC: company, location code, area.
constexpr int kLocationCode = 2;
constexpr int kLocationArea = 15;
// ORDER: company, order number, buyer, sales method, date shown, date
// "yyyymmdd", location; index 2 over company and date.
constexpr int kOrderNumber = 2;
constexpr int kOrderBuyer = 4;
constexpr int kOrderMethod = 14;
constexpr int kOrderShownDate = 18;
constexpr int kOrderYmd = 21;
constexpr int kOrderLocation = 75;
constexpr int kOrdersByDate = 2;
// ORDREG: company and order, product, stems, amount, crop, sort values.
constexpr int kLineOrder = 1;
constexpr int kLineProduct = 6;
constexpr int kLineStems = 13;
constexpr int kLineAmount = 16;
constexpr int kLineCrop = 67;
// The first of four consecutive sort value fields, 75 to 78; SortValuesPass adds 0 to 3 to it.
constexpr int kLineFirstSortValue = 75;
// DAGPTY.
constexpr int kConsignment = 1;
constexpr int kShownDate = 4;
constexpr int kAuctionCode = 6;
constexpr int kTotalStems = 11;
constexpr int kSaleYmd = 12;
constexpr int kCropYieldReportsAmount = 15;
constexpr int kOwnProduct = 25;
// The first of four consecutive fields here too, 32 to 35, in the same order as on the order line.
constexpr int kFirstSortValue = 32;
constexpr int kCropYieldReportsCompany = 43;
constexpr int kCompanyLocation = 53;
// GatherLocation stops at the first sale date past the period, so this index must run by company
// and then ascending sale date.
constexpr int kConsignmentsByDate = 3;
// DAGBUY over company, consignment and line.
constexpr int kBuyerConsignment = 1;
constexpr int kCropYieldReportsBuyer = 3;
constexpr int kBuyerAmount = 5;
constexpr int kBuyerAdmin = 6;
constexpr int kBuyerUnits = 8;
constexpr int kBuyerStemsPerUnit = 9;
constexpr int kBuyerCompany = 12;
constexpr int kBuyersByLine = 2;
// DAGTLT over company, consignment and crop.
constexpr int kCropConsignment = 1;
constexpr int kCropCode = 2;
constexpr int kCropStems = 3;
constexpr int kCropAmount = 4;
constexpr int kCropCompany = 5;

// These widths build the map keys and cut them apart again in PrintGathered, so both sides must
// use the same ones. Numbers are right-aligned in them, which makes 234 sort before 1234 as text.
constexpr int kProductKeyWidth = 8;
constexpr int kRelationKeyWidth = 6;
constexpr int kDateKeyWidth = 8;

// A blank field counts as zero, so a row with an empty quantity or amount still takes part in the
// sums.
double Number(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

QString Fixed(double value, int width, int decimals) { return FormatFixed(value, width, decimals); }

// Blank when the value rounds to zero; never refuses a wide number, as the
// stored form would.
QString FixedBlankZero(double value, int width, int decimals)
{
    // The limit is half of the last printed decimal: with 3 decimals it is 0.0005, so 0.0004 gives
    // blanks and 0.0006 is formatted. The blank result keeps the full width, and small negative
    // values are blanked as well.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) {
        return QString(width, QLatin1Char(' '));
    }
    return FormatFixed(value, width, decimals);
}

// Text in this form sorts in date order, which is why the gathering loops can compare dates as
// plain strings.
QString Ymd(const QDate &date) { return date.toString(u"yyyyMMdd"_s); }

// The Monday of a year-week ("yyyy-ww"); invalid when there is no such week.
QDate WeekMonday(const QString &yearWeek)
{
    return QDate::fromString(WeekStartDateText(yearWeek.trimmed(), 10).trimmed(), u"dd-MM-yyyy"_s);
}

// Location codes are compared by their numeric value ("  1", "001", "1").
double LocationValue(const QString &code) { return Number(code.trimmed()); }

// Two numeric codes are equal by value, so "001" matches "1". If either is not a number, both are
// compared as text without regard to case. Two blank codes are equal too, so a caller that must
// not match sales without a location has to pass a code that is not empty.
bool SameLocation(const QString &a, const QString &b)
{
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    bool leftNumber = false;
    bool rightNumber = false;
    const double l = left.toDouble(&leftNumber);
    const double r = right.toDouble(&rightNumber);
    return leftNumber && rightNumber ? l == r : left.compare(right, Qt::CaseInsensitive) == 0;
}

// Strips leading zeros but keeps the last character, so "007" becomes "7" and "000" becomes "0".
// Blank text stays empty, which SortValueInRange reads as no value or no bound.
QString BareSortValue(const QString &text)
{
    QString value = text.trimmed();
    while (value.size() > 1 && value.startsWith(QLatin1Char('0'))) {
        value.remove(0, 1);
    }
    return value;
}

// Empty text, signs and decimal points give false, and such values are then compared as plain
// text.
bool AllDigits(const QString &text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return true;
}

// Expects values without leading zeros. Of two digit strings the shorter is the smaller, so "9"
// comes before "10", where plain text order would reverse them; at equal length text order is
// numeric order. Nothing is converted to a number, so long codes cannot overflow.
int CompareSortValues(const QString &a, const QString &b)
{
    if (AllDigits(a) && AllDigits(b)) {
        if (a.size() != b.size()) {
            return a.size() < b.size() ? -1 : 1;
        }
    }
    return a.compare(b);
}

} // namespace

// Both bounds are inclusive and a blank bound is open. A blank value passes whatever the range.
// For example "007" lies within "5" to "10": it is stripped to "7", which is longer than neither
// bound and above "5", and shorter than "10".
bool SortValueInRange(const QString &value, const QString &from, const QString &to)
{
    const QString bareValue = BareSortValue(value);
    if (bareValue.isEmpty()) {
        return true;
    }
    const QString bareFrom = BareSortValue(from);
    const QString bareTo = BareSortValue(to);
    if (!bareFrom.isEmpty() && CompareSortValues(bareValue, bareFrom) < 0) {
        return false;
    }
    return bareTo.isEmpty() || CompareSortValues(bareValue, bareTo) <= 0;
}

// ---- what both reports share -----------------------------------------------

TDrukOpbrTltM2Basis::TDrukOpbrTltM2Basis(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind)
    : TDrukAlgemeen(owner, maker, top, title, answers, kind)
{
}

// The gathering and printing steps fetch their tables from this list by id, so a table read there
// has to be named here. TLTFASE serves the area of a crop on a date and TEELT the crop
// descriptions.
void TDrukOpbrTltM2Basis::DeclareTables()
{
    SetTables({ { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdDAGBUY, 0 }, { TableIdDAGPTY, 0 },
        { TableIdDAGTLT, 0 }, { TableIdBEDRFLOC, 0 }, { TableIdTLTFASE, 0 }, { TableIdTEELT, 0 } });
}

std::unique_ptr<TFrmlDrkr> TDrukOpbrTltM2Basis::MakeLayoutPrinter() { return std::make_unique<TMtmlDrkr>(Venster.data()); }

// Gives a crop code the fixed width of the DAGTLT field, padded or cut, so that codes from order
// lines and from consignments land on the same key. A blank code becomes a row of asterisks, which
// gathers the sales without a crop under one key; PrintGathered looks up no description for it.
QString TDrukOpbrTltM2Basis::CropKey(const QString &crop)
{
    TDbfTb *crops = Tables().GetTable(TableIdDAGTLT);
    const int width = crops != nullptr ? crops->FieldSize(kCropCode) : 10;
    const QString code = crop.trimmed();
    return code.isEmpty() ? QString(width, QLatin1Char('*')) : code.leftJustified(width, QLatin1Char(' '), true);
}

// Runs the whole print job for one output kind, numbered from 1. Events are processed while it
// works, so it can be called again before it is done; the state test at the top turns such a call
// away. Failures set the abort flag instead of leaving the method, so that FinishPrint still
// follows StartPrint.
void TDrukOpbrTltM2Basis::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    QCoreApplication::processEvents();
    // Gather adds the area of one location after another to this total, so a second run would
    // otherwise start from the area of the first.
    m_totalArea = 0;
    try {
        const QDate monday = WeekMonday(Answers().value(3));
        const QDate lastMonday = WeekMonday(Answers().value(4));
        bool opened = false;
        if (!monday.isValid() || !lastMonday.isValid()) {
            ShowGlyphMessage(3, u"De weken van het overzicht zijn niet geldig (jjjj-ww)."_s, QStringList(), 0);
            SetAbortRequested(true);
        } else if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            opened = true;
        }
        // Opening the layout blanks the program values it prints: the values
        // set from the selection at the start go in once it is open.
        ClearGathered();
        // The layout did not open and the abort flag is already set, so there is nothing to print
        // and the run goes straight to FinishPrint.
        if (!opened) {
        } else if (!FormPrinter()->BeginDocument()) {
            SetAbortRequested(true);
            ShowGlyphMessage(3, u"Het overzicht kon niet worden afgedrukt: de printer neemt de opdracht niet aan."_s,
                QStringList(), 0);
        } else {
            // The period runs from the Monday of the first week up to and including the Sunday of
            // the last. If the last week starts on Monday 4 March 2024, m_to becomes "20240310".
            // Gather needs both bounds.
            m_from = Ymd(monday);
            m_to = Ymd(lastMonday.addDays(6));
            Gather();
            PrintGathered();
            FormPrinter()->FinishDocument(5, false, AbortRequested());
            FormPrinter()->EndDocument();
            // The preview comes after EndDocument, when the document is complete, and is skipped
            // for an aborted run.
            if (outputKind == 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, DocumentName() + u": "_s + QString::fromLocal8Bit(error.what()), QStringList(), 0);
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Without location bounds all sales of the company are gathered in one pass over its total area.
// With a bound, each location in range gets its own pass with its own area, so a sale whose
// location is not found in BEDRFLOC is counted in the first case but not in the second. Without
// the location table nothing is gathered.
void TDrukOpbrTltM2Basis::Gather()
{
    TDbfTb *locations = Tables().GetTable(TableIdBEDRFLOC);
    TDbfTb *crops = Tables().GetTable(TableIdDAGTLT);
    m_company = CurrentCompanyNumber.trimmed();
    if (locations == nullptr) {
        return;
    }
    locations->SetIndexNr(1);
    // The searches for crop lines in both CountConsignment methods rely on this index and do not
    // set it themselves.
    if (crops != nullptr) {
        crops->SetIndexNr(1);
    }
    const QString fromCode = Answers().value(1).trimmed();
    const QString toCode = Answers().value(2).trimmed();
    if (fromCode.isEmpty() && toCode.isEmpty()) {
        // Every sale of the company, over the area of all its locations
        // together: not that of whichever location the table stood on.
        m_totalArea = GetCompanySurfaceTotal(this, locations);
        GatherLocation(QString(), m_totalArea, true);
        return;
    }
    // Padded to the field width because the loop compares it with the padded field; a trimmed
    // company number could fail that test at the first record.
    const QString company = m_company.leftJustified(locations->FieldSize(1), QLatin1Char(' '), true);
    QStringList counted;
    const QString key[1] = { company };
    locations->FindKeyFields(key, TKeyFields { 1, 1 });
    while (!AbortRequested() && !locations->Eof() && locations->GetFieldPadded(1) == company) {
        const QString code = locations->GetFieldText(kLocationCode).trimmed();
        const double value = LocationValue(code);
        // Bounds are inclusive and compared as numbers, so "2" to "10" takes in location 9. A
        // blank bound leaves that side open.
        const bool inRange = (fromCode.isEmpty() || value >= LocationValue(fromCode))
            && (toCode.isEmpty() || value <= LocationValue(toCode));
        // The table can hold one location under several spellings or in several records. As "1"
        // and "001" select the same sales, gathering both would count the sales and the area
        // twice.
        bool seen = false;
        for (const QString &done : std::as_const(counted)) {
            seen = seen || SameLocation(done, code);
        }
        if (inRange && !seen && !code.isEmpty()) {
            counted << code;
            const double area = Number(locations->GetFieldText(kLocationArea));
            m_totalArea += area;
            GatherLocation(code, area, false);
        }
        locations->Next();
        TurnMill(1);
        QCoreApplication::processEvents();
    }
}

// Reads the sales of one location, or of the whole company when allLocations is set and the code
// is ignored. Orders come first, then consignments, and each match goes to the report's own
// counting method. The area travels along in TSale, because the figures per area are worked out
// sale by sale.
void TDrukOpbrTltM2Basis::GatherLocation(const QString &locationCode, double area, bool allLocations)
{
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *consignments = Tables().GetTable(TableIdDAGPTY);
    if (orders != nullptr && lines != nullptr) {
        const QString company = m_company.leftJustified(orders->FieldSize(1), QLatin1Char(' '), true);
        orders->SetIndexNr(kOrdersByDate);
        lines->SetIndexNr(1);
        const QString key[2] = { company, m_from };
        orders->FindKeyFields(key, TKeyFields { 2, 1, kOrderYmd });
        while (!AbortRequested() && !orders->Eof() && orders->GetFieldPadded(1) == company) {
            const QString ymd = orders->GetFieldText(kOrderYmd).trimmed();
            // The index runs by date within the company, so no later record can fall in the
            // period. Without this stop the loop would read on to the company's last order.
            if (ymd > m_to) {
                break;
            }
            // Orders with another sales method than FAC are left out. The lower date bound is
            // tested again, so an order before the period is skipped wherever the search lands.
            if (ymd >= m_from && orders->GetFieldText(kOrderMethod).trimmed().toUpper() == QLatin1String("FAC")
                && (allLocations || SameLocation(orders->GetFieldText(kOrderLocation), locationCode))) {
                // The first field of an order line holds company and order number joined, so the
                // key is built from the padded number to match it character for character.
                const QString orderKey = company + orders->GetFieldPadded(kOrderNumber);
                const QString lineKey[1] = { orderKey };
                lines->FindKeyFields(lineKey, TKeyFields { 1, kLineOrder });
                const TSale sale { ymd, orders->GetFieldText(kOrderShownDate), area };
                while (!AbortRequested() && !lines->Eof() && lines->GetFieldPadded(kLineOrder) == orderKey) {
                    CountOrderLine(*orders, *lines, sale);
                    lines->Next();
                    TurnMill(1);
                }
                QCoreApplication::processEvents();
            }
            orders->Next();
        }
    }
    if (consignments != nullptr) {
        const QString company = m_company.leftJustified(consignments->FieldSize(kCropYieldReportsCompany), QLatin1Char(' '), true);
        consignments->SetIndexNr(kConsignmentsByDate);
        const QString key[2] = { company, m_from };
        consignments->FindKeyFields(key, TKeyFields { 2, kCropYieldReportsCompany, kSaleYmd });
        while (!AbortRequested() && !consignments->Eof() && consignments->GetFieldPadded(kCropYieldReportsCompany) == company) {
            const QString ymd = consignments->GetFieldText(kSaleYmd).trimmed();
            if (ymd > m_to) {
                break;
            }
            // A consignment without a real sale date belongs to no week.
            const bool validDate = QDate::fromString(ymd, u"yyyyMMdd"_s).isValid();
            if (ymd >= m_from && validDate
                && (allLocations || SameLocation(consignments->GetFieldText(kCompanyLocation), locationCode))) {
                CountConsignment(*consignments, TSale { ymd, consignments->GetFieldText(kShownDate), area });
                QCoreApplication::processEvents();
            }
            consignments->Next();
        }
    }
}

// ---- per product, buyer or crop --------------------------------------------

TDrukOpbrTltM2::TDrukOpbrTltM2(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind)
    : TDrukOpbrTltM2Basis(owner, maker, top, title, answers, kind)
{
}

// The total area is not reset here, because the base does that before the layout opens. In the
// list below the first number is the layout's program value and the second the answer that fills
// it: answer 3, the first week, goes to value 11.
void TDrukOpbrTltM2::ClearGathered()
{
    m_sums.clear();
    m_totalStems = 0;
    m_totalAmount = 0;
    TPrgWrds &values = FormPrinter()->ProgramValues();
    const std::pair<int, int> fromAnswers[] = { { 9, 1 }, { 10, 2 }, { 11, 3 }, { 12, 4 }, { 18, 5 }, { 19, 6 } };
    for (const auto &[value, answer] : fromAnswers) {
        values.Put(value, Answers().value(answer));
    }
}

// With answer 5 on "J" a crop is measured against the whole area of the location, otherwise
// against what the crop phase table gives for it on the sale date. The result may thus differ
// between sales of one crop, which is why Add divides per sale.
double TDrukOpbrTltM2::CropArea(const QString &crop, const TSale &sale)
{
    if (Answers().value(5).trimmed().toUpper() == QLatin1String("J")) {
        return sale.area;
    }
    return GetCultivationPhaseAtDate(Tables().GetTable(TableIdTLTFASE), crop, sale.saleYmd);
}

// Adds one sale to its row and to the grand totals. With answer 7 on "J" the sale date is put
// before the key, so rows are kept per date and the rows of one date stay together when sorted.
void TDrukOpbrTltM2::Add(const QString &key, double stems, double amount, double area, const TSale &sale)
{
    const bool perDate = Answers().value(7).trimmed().toUpper() == QLatin1String("J");
    TSums &sums = m_sums[perDate ? sale.saleYmd.leftJustified(kDateKeyWidth, QLatin1Char(' '), true) + key : key];
    // Stems are rounded before they are added to both the row and the total, so the printed rows
    // add up to the printed total.
    const double wholeStems = double(RoundToInteger(stems));
    m_totalStems += wholeStems;
    sums.stems += wholeStems;
    m_totalAmount += amount;
    sums.amount += amount;
    // The quotients are summed, not the areas: 100 stems on 50 m2 and 100 on 200 m2 give 2 + 0.5 =
    // 2.5 per m2, not 200 / 250. A sale without an area still counts in the stems and amounts but
    // adds nothing per m2.
    if (area > 0) {
        sums.stemsPerM2 += wholeStems / area;
        sums.amountPerM2 += amount / area;
    }
}

// Answer 6 chooses the key: P for product, K for buyer, T for crop. Any other answer counts
// nothing. Crops alone use CropArea; products and buyers are set against the area of the location.
void TDrukOpbrTltM2::CountOrderLine(TDbfTb &order, TDbfTb &line, const TSale &sale)
{
    const QString kind = Answers().value(6).trimmed().toUpper();
    const double stems = Number(line.GetFieldText(kLineStems));
    const double amount = Number(line.GetFieldText(kLineAmount));
    if (kind == QLatin1String("P")) {
        const QString product = line.GetFieldText(kLineProduct).trimmed();
        Add(product.rightJustified(kProductKeyWidth, QLatin1Char(' '), true), stems, amount, sale.area, sale);
    } else if (kind == QLatin1String("K")) {
        const QString buyer = order.GetFieldText(kOrderBuyer).trimmed();
        // An order has no auction number for its buyer, so that half of the key is left blank.
        // Buyer 101 gives "   101" and six spaces, the same key as a consignment line with
        // relation 101 and no such number, and the two add up in one row.
        Add(buyer.rightJustified(kRelationKeyWidth, QLatin1Char(' '), true) + QString(kRelationKeyWidth, QLatin1Char(' ')),
            stems, amount, sale.area, sale);
    } else if (kind == QLatin1String("T")) {
        const QString crop = CropKey(line.GetFieldText(kLineCrop));
        Add(crop, stems, amount, CropArea(crop, sale), sale);
    }
}

// Products take the totals of the consignment itself, while buyers and crops are read from its
// lines in DAGBUY and DAGTLT. A consignment without such lines therefore counts per product but
// not per buyer or crop.
void TDrukOpbrTltM2::CountConsignment(TDbfTb &consignment, const TSale &sale)
{
    const QString kind = Answers().value(6).trimmed().toUpper();
    const QString number = consignment.GetFieldPadded(kConsignment);
    if (kind == QLatin1String("P")) {
        const QString product = consignment.GetFieldText(kOwnProduct).trimmed();
        Add(product.rightJustified(kProductKeyWidth, QLatin1Char(' '), true), Number(consignment.GetFieldText(kTotalStems)),
            Number(consignment.GetFieldText(kCropYieldReportsAmount)), sale.area, sale);
    } else if (kind == QLatin1String("K")) {
        TDbfTb *buyers = Tables().GetTable(TableIdDAGBUY);
        if (buyers == nullptr) {
            return;
        }
        buyers->SetIndexNr(kBuyersByLine);
        const QString company = m_company.leftJustified(buyers->FieldSize(kBuyerCompany), QLatin1Char(' '), true);
        const QString key[2] = { company, number };
        buyers->FindKeyFields(key, TKeyFields { 2, kBuyerCompany, kBuyerConsignment });
        const QString auction = consignment.GetFieldPadded(kAuctionCode);
        while (!AbortRequested() && !buyers->Eof() && buyers->GetFieldPadded(kBuyerCompany) == company
            && buyers->GetFieldPadded(kBuyerConsignment) == number) {
            const QString admin = buyers->GetFieldText(kBuyerAdmin).trimmed();
            QString relation = buyers->GetFieldText(kCropYieldReportsBuyer).trimmed();
            if (relation.isEmpty() && !admin.isEmpty()) {
                // The relation holds the number as the auction sends it, as the
                // buyer line does.
                relation = FindRelationByAdminNumber(nullptr, buyers->GetFieldPadded(kBuyerAdmin), auction, QString())
                               .trimmed();
            }
            // The key is the relation followed by the auction's number, six positions each, so one
            // relation with two auction numbers gets two rows. If no relation is found that half
            // stays blank and the number alone identifies the row. Stems are units times stems per
            // unit: 10 units of 50 make 500.
            Add(relation.rightJustified(kRelationKeyWidth, QLatin1Char(' '), true)
                    + admin.rightJustified(kRelationKeyWidth, QLatin1Char(' '), true),
                Number(buyers->GetFieldText(kBuyerStemsPerUnit)) * Number(buyers->GetFieldText(kBuyerUnits)),
                Number(buyers->GetFieldText(kBuyerAmount)), sale.area, sale);
            buyers->Next();
        }
    } else if (kind == QLatin1String("T")) {
        TDbfTb *crops = Tables().GetTable(TableIdDAGTLT);
        if (crops == nullptr) {
            return;
        }
        const QString company = m_company.leftJustified(crops->FieldSize(kCropCompany), QLatin1Char(' '), true);
        const QString key[2] = { company, number };
        crops->FindKeyFields(key, TKeyFields { 2, kCropCompany, kCropConsignment });
        while (!AbortRequested() && !crops->Eof() && crops->GetFieldPadded(kCropCompany) == company
            && crops->GetFieldPadded(kCropConsignment) == number) {
            const QString crop = CropKey(crops->GetFieldText(kCropCode));
            Add(crop, Number(crops->GetFieldText(kCropStems)), Number(crops->GetFieldText(kCropAmount)),
                CropArea(crop, sale), sale);
            crops->Next();
            TurnMill(1);
        }
    }
}

// Prints the subtotal of one date. The figures per m2 are the sums of the rows above it, not a new
// division by an area, and the average price is left empty below one stem.
void TDrukOpbrTltM2::PrintDateGroup(const TSums &group)
{
    TPrgWrds &values = FormPrinter()->ProgramValues();
    values.Put(22, Fixed(group.stems, 10, 0));
    values.Put(23, Fixed(group.amount, 10, 2));
    values.Put(24, group.stems < 1 ? QString() : Fixed(group.amount / group.stems, 10, 2));
    values.Put(25, Fixed(group.stemsPerM2, 10, 3));
    values.Put(26, Fixed(group.amountPerM2, 10, 3));
    FormPrinter()->PrintDetail(7);
}

// Prints one detail per key, with the grand totals set again for each. Per date, detail 6 opens a
// date and detail 7 closes it. This needs the keys of one date to follow each other, which the
// date at the front of the sorted key provides.
void TDrukOpbrTltM2::PrintGathered()
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    const QString kind = Answers().value(6).trimmed().toUpper();
    const bool perDate = Answers().value(7).trimmed().toUpper() == QLatin1String("J");
    const double area = TotalArea();
    QString previousDate;
    TSums group;
    for (const auto &[key, sums] : m_sums) {
        values.Put(2, Fixed(sums.stems, 10, 0));
        // The share of the row in the grand total as a percentage: 50 of 200 stems gives 25.0.
        // Below one stem in total it stays empty, which also avoids a division by zero.
        values.Put(3, m_totalStems < 1 ? QString() : Fixed(sums.stems / m_totalStems * 100, 3, 1));
        values.Put(4, Fixed(sums.amount, 10, 2));
        values.Put(5, m_totalAmount > 0 ? Fixed(sums.amount / m_totalAmount * 100, 3, 1) : QString());
        values.Put(6, sums.stems > 0 ? Fixed(sums.amount / sums.stems, 10, 3) : QString());
        values.Put(7, FixedBlankZero(sums.stemsPerM2, 10, 3));
        values.Put(8, FixedBlankZero(sums.amountPerM2, 10, 3));
        values.Put(13, Fixed(m_totalStems, 10, 0));
        values.Put(14, Fixed(m_totalAmount, 10, 2));
        values.Put(15, m_totalStems < 1 ? QString() : Fixed(m_totalAmount / m_totalStems, 10, 3));
        // The averages over the whole report divide by the summed area of the locations, unlike
        // the row figures that Add built up sale by sale. Without an area they are left empty.
        const bool noArea = std::abs(area) < 0.0001;
        values.Put(16, noArea ? QString() : Fixed(m_totalStems / area, 10, 3));
        values.Put(17, noArea ? QString() : Fixed(m_totalAmount / area, 10, 3));
        QString rest = key;
        if (perDate) {
            const QString date = key.left(kDateKeyWidth);
            rest = key.mid(kDateKeyWidth);
            // A new date first closes the previous one and then opens its own heading. With two
            // rows on the 4th and one on the 5th the order is heading, two rows, subtotal of the
            // 4th, heading of the 5th, row. The first date has nothing to close.
            if (date != previousDate) {
                if (!previousDate.isEmpty()) {
                    PrintDateGroup(group);
                    group = {};
                }
                previousDate = date;
                values.Put(21, YmdToDateText(date, 8));
                printer.PrintDetail(6);
            }
        }
        group.stems += sums.stems;
        group.amount += sums.amount;
        group.stemsPerM2 += sums.stemsPerM2;
        group.amountPerM2 += sums.amountPerM2;
        if (kind == QLatin1String("P")) {
            const QString product = rest.left(kProductKeyWidth).trimmed();
            values.Put(1, product);
            // The map key is 8 wide, but the lookup is given the number right-aligned in 7, so it
            // is trimmed and padded again: 1234 goes in with three spaces before it.
            values.Put(20, GetProductDescription(nullptr, product.rightJustified(7, QLatin1Char(' '))).trimmed());
        } else if (kind == QLatin1String("K")) {
            const QString relation = rest.left(kRelationKeyWidth).trimmed();
            const QString admin = rest.mid(kRelationKeyWidth, kRelationKeyWidth).trimmed();
            // The auction's number is shown when there is one, otherwise the relation number. The
            // name comes from the relation, so a row whose relation was not found shows its number
            // without a name.
            values.Put(1, admin.isEmpty() ? relation : admin);
            values.Put(20, relation.isEmpty()
                    ? QString()
                    : GetRelationName(nullptr, relation.rightJustified(kRelationKeyWidth, QLatin1Char(' '))));
        } else {
            const QString crop = rest.trimmed();
            values.Put(1, crop);
            QString description;
            if (!crop.startsWith(QLatin1Char('*'))) {
                GetCultivationDescription(Tables().GetTable(TableIdTEELT), crop, description);
            }
            values.Put(20, description.trimmed());
        }
        printer.PrintDetail(2);
        TurnMill(1);
        QCoreApplication::processEvents();
    }
    // The loop closes a date when the next one begins, so the last date still has to be closed
    // here.
    if (perDate && !previousDate.isEmpty()) {
        PrintDateGroup(group);
    }
}

// ---- per week ---------------------------------------------------------------

TDrukOpbrTltM2WeekTot::TDrukOpbrTltM2WeekTot(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, TRcSlTb *products, TRcSlTb *crops, quint16 kind)
    : TDrukOpbrTltM2Basis(owner, maker, top, title, answers, kind)
    , m_products(products)
    , m_crops(crops)
{
}

void TDrukOpbrTltM2WeekTot::ClearGathered()
{
    m_weeks.clear();
    TPrgWrds &values = FormPrinter()->ProgramValues();
    for (int n = 1; n <= 4; ++n) {
        values.Put(n, Answers().value(n));
    }
}

// Tests up to four ranges, which must all pass. Range k takes answers 9 + 2k and 10 + 2k and field
// firstField + k: for k = 2 these are answers 13 and 14, with field 77 of an order line or 34 of a
// consignment. A range with both bounds blank is skipped.
bool TDrukOpbrTltM2WeekTot::SortValuesPass(TDbfTb &table, int firstField) const
{
    for (int k = 0; k < 4; ++k) {
        const QString from = Answers().value(9 + 2 * k);
        const QString to = Answers().value(10 + 2 * k);
        if (IsBlank(from) && IsBlank(to)) {
            continue;
        }
        if (!SortValueInRange(table.GetFieldText(firstField + k), from, to)) {
            return false;
        }
    }
    return true;
}

// No selection list, or one with nothing selected, means no restriction, so everything passes.
bool TDrukOpbrTltM2WeekTot::Selected(TRcSlTb *selection, const QString &key) const
{
    if (selection == nullptr || selection->SelectionCount() == 0) {
        return true;
    }
    const QString keys[1] = { key };
    return selection->FindSelection(keys);
}

void TDrukOpbrTltM2WeekTot::CountOrderLine(TDbfTb &order, TDbfTb &line, const TSale &sale)
{
    Q_UNUSED(order);
    if (!SortValuesPass(line, kLineFirstSortValue)) {
        return;
    }
    const QString crop = CropKey(line.GetFieldText(kLineCrop));
    // Product numbers are made 7 wide for the selection here, not 8 as in the keys of the other
    // report. CountConsignment must pad them the same way, or one selection would treat orders and
    // consignments differently.
    const QString product = line.GetFieldText(kLineProduct).trimmed().rightJustified(7, QLatin1Char(' '), true);
    if (!Selected(m_crops, crop) || !Selected(m_products, product)) {
        return;
    }
    // Looked up after all tests, because the lookup creates the week: a week in which no line
    // passes gets no row.
    TWeek &week = m_weeks[YearWeekText(sale.shownDate)];
    week.stems += double(RoundToInteger(Number(line.GetFieldText(kLineStems))));
    week.amount += Number(line.GetFieldText(kLineAmount));
}

// The sort values and the product are judged on the consignment, the crop on each of its crop
// lines. Stems and amounts come from those lines, so a consignment of several crops counts just
// for the selected ones, and one without crop lines adds nothing.
void TDrukOpbrTltM2WeekTot::CountConsignment(TDbfTb &consignment, const TSale &sale)
{
    if (!SortValuesPass(consignment, kFirstSortValue)) {
        return;
    }
    const QString product = consignment.GetFieldText(kOwnProduct).trimmed().rightJustified(7, QLatin1Char(' '), true);
    if (!Selected(m_products, product)) {
        return;
    }
    TDbfTb *crops = Tables().GetTable(TableIdDAGTLT);
    if (crops == nullptr) {
        return;
    }
    const QString number = consignment.GetFieldPadded(kConsignment);
    const QString company = m_company.leftJustified(crops->FieldSize(kCropCompany), QLatin1Char(' '), true);
    const QString key[2] = { company, number };
    crops->FindKeyFields(key, TKeyFields { 2, kCropCompany, kCropConsignment });
    const QString yearWeek = YearWeekText(sale.shownDate);
    while (!AbortRequested() && !crops->Eof() && crops->GetFieldPadded(kCropCompany) == company
        && crops->GetFieldPadded(kCropConsignment) == number) {
        if (Selected(m_crops, CropKey(crops->GetFieldText(kCropCode)))) {
            TWeek &week = m_weeks[yearWeek];
            week.stems += double(RoundToInteger(Number(crops->GetFieldText(kCropStems))));
            week.amount += Number(crops->GetFieldText(kCropAmount));
        }
        crops->Next();
        TurnMill(1);
    }
}

// Prints one row per week with the running totals up to that week: weeks of 100 and 50 stems show
// 100 and 100, then 50 and 150. The running figures are right only while the map hands out the
// weeks in ascending order. Averages are left empty as long as there are no stems.
void TDrukOpbrTltM2WeekTot::PrintGathered()
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    const double area = TotalArea();
    double runningStems = 0;
    double runningAmount = 0;
    for (const auto &[yearWeek, week] : m_weeks) {
        runningStems += week.stems;
        runningAmount += week.amount;
        values.Put(6, yearWeek);
        values.Put(7, Fixed(week.stems, 7, 0));
        values.Put(8, Fixed(runningStems, 7, 0));
        values.Put(9, Fixed(week.amount, 9, 2));
        values.Put(10, Fixed(runningAmount, 9, 2));
        values.Put(11, week.stems > 0 ? Fixed(week.amount / week.stems, 9, 2) : QString());
        values.Put(12, runningStems > 0 ? Fixed(runningAmount / runningStems, 9, 2) : QString());
        // Both the week and the running figures are divided by the area of all gathered locations
        // together, whatever the product or crop selection. Without an area these four values are
        // emptied, which avoids a division by zero.
        if (area > 0) {
            values.Put(13, FixedBlankZero(week.stems / area, 9, 2));
            values.Put(14, FixedBlankZero(runningStems / area, 9, 2));
            values.Put(15, FixedBlankZero(week.amount / area, 9, 2));
            values.Put(16, FixedBlankZero(runningAmount / area, 9, 2));
        } else {
            for (int n = 13; n <= 16; ++n) {
                values.Put(n, QString());
            }
        }
        printer.PrintDetail(2);
        TurnMill(1);
        QCoreApplication::processEvents();
    }
}
