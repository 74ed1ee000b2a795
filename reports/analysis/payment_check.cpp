/*
 * Loads, edits and marks the records needed to hold the payment of order lines against the auction
 * day statements. Order lines, consignments, carts and buyer transactions become rows of variants,
 * laid out by four fixed column lists. A load builds a padded key, positions the table on a chosen
 * index and walks on while the key fields still match. Order line and consignment meet through the
 * delivery-note letter and its sequence, in most routines narrowed by sale date because those
 * numbers recur. The write routines take a row before and after editing, find the record by the
 * key in the after row and store just the fields that differ.
 */
#include "reports/analysis/payment_check.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "masters/relation.h"
#include "orders/cart_routines.h"

#include <array>
#include <cstdlib>

namespace oc = payment_order_columns;
namespace plf = payment_lot_fields;
using namespace Qt::StringLiterals;

namespace {

// Handed to EditWithRetry by each routine here that changes a record, so the write and mark
// routines share one limit.
constexpr int kEditTimeoutMs = 2000;
// A consignment belongs to an order line sold less than this many days away.
constexpr int kDayWindow = 100;

// ORDER and ORDREG fields the lists read.
constexpr int kOrderCompany = 1;
// Company and order number, each at full field width and joined, form the order key in ORDREG
// field 1; LoadOpenOrderLines builds it that way and LoadStatementOrderLines takes it apart again.
constexpr int kOrderId = 2;
constexpr int kOrderBuyer = 4;
constexpr int kOrderCentre = 13;
constexpr int kOrderSalesMethod = 14;
constexpr int kOrderDate = 19;
constexpr int kOrderDateYmd = 22;
// A "J" in this field or in the forecast field keeps an invoice order out of the list in invoice
// mode; outside that mode neither field is looked at.
constexpr int kOrderTemplate = 68;
constexpr int kOrderSupplierAdmin = 73;
constexpr int kOrderForecast = 81;
// ORDER on (company, date yyyymmdd, order number).
constexpr int kOrdersByDate = 10;

// Holds company and order number together, so its first characters, as many as the company field
// of ORDER is wide, are the company.
constexpr int kLineKey = 1;
// LoadOpenOrderLines lists lines of kind "P" and "L" and passes over the rest.
constexpr int kLineKind = 26;
constexpr int kLineLetter = 29;
constexpr int kLineLetterVersion = 56;
// ORDREG on (order key, line number) and on (letter, sequence, order key).
constexpr int kLinesByKey = 1;
constexpr int kLinesByLetter = 3;

// The ORDREG field of each order-line column; 0 for the others.
constexpr std::array<int, oc::kCount> kLineFieldOfColumn { 2, 1, 3, 8, 9, 10, 11, 12, 13, 15, 16, 28, 29, 56, 36, 38,
    39, 55, 0, 75, 76, 77, 78, 0, 0, 0, 0, 0, 0 };

// DAGPTY on (company, number), (company, sale date, auction) and (company,
// letter, sequence, sale date, ...).
constexpr int kLotsByNumber = 1;
constexpr int kPaymentCheckLotsByDate = 3;
constexpr int kLotsByLetter = 7;
constexpr int kPaymentCheckLotFieldCount = 65;

constexpr int kBuyerLotNumber = 1;
constexpr int kBuyerCompany = 12;
constexpr int kPaymentCheckBuyerFieldCount = 15;

constexpr int kCartKey = 1;
constexpr int kCartLine = 3;
// Identifies one cart record within an order. The line number cannot do that, since several carts
// may carry the same line; WriteCartRow therefore searches on this field.
constexpr int kCartSequence = 4;
constexpr int kCartPackages = 7;
constexpr int kCartLayers = 8;
constexpr int kCartLetter = 9;
constexpr int kCartLetterVersion = 10;
constexpr int kCartFieldCount = 17;
// KARBEL on (order key, sequence), (order key, line, sequence), (letter,
// letter sequence).
constexpr int kCartsByKey = 1;
constexpr int kCartsByLine = 2;
constexpr int kCartsByLetter = 6;

// Brings a text to the exact stored width, cut on the right or filled with spaces. The walks
// compare keys with GetFieldPadded, so a key left unpadded would fail to match its own record:
// "AB" in a field of width 4 has to be "AB" and two spaces.
QString Padded(const TDbfTb &table, int field, const QString &value)
{
    const int width = table.FieldWidth(field);
    return PadRight(value.left(width), std::uint16_t(width), QLatin1Char(' '));
}

// A number field as its table stores it: right-aligned in the width.
QString RightAligned(const TDbfTb &table, int field, const QString &value)
{
    // Trimming first makes the result the same for a value typed in and one read back with its
    // padding: "12" and "12  " both become two spaces and "12" in a field of width 4.
    return PadLeft(value.trimmed(), std::uint16_t(table.FieldWidth(field)), QLatin1Char(' '));
}

// Goes by way of a floating number, so a count stored with decimals, such as "12.00", still reads
// as 12.
int WholeNumber(const QString &text) { return int(RoundToInteger(TextToFloat(text))); }

// A blank or malformed text gives an invalid date, which WithinDayWindow tests for.
QDate YmdDate(const QString &ymd) { return QDate::fromString(ymd.trimmed(), u"yyyyMMdd"_s); }

// Counts in both directions: 99 days before or after the reference is inside, 100 days is outside.
// When either date is blank or unreadable the answer is false, so a record without a usable date
// drops out of the lists.
bool WithinDayWindow(const QString &ymd, const QString &referenceYmd)
{
    const QDate date = YmdDate(ymd);
    const QDate reference = YmdDate(referenceYmd);
    if (!date.isValid() || !reference.isValid())
        return false;
    return std::llabs(reference.daysTo(date)) < kDayWindow;
}

// Reads the current record by position: column c takes table field c + 1. The column list must
// therefore stand in the field order of the table.
TPaymentCheckRow ReadFields(const TDbfTb &table, const std::vector<TPaymentCheckColumn> &columns)
{
    TPaymentCheckRow row;
    row.reserve(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        // A table with fewer fields than the column list gives empty text for the missing ones, so
        // the row keeps its full length and the column indexes stay valid.
        const QString text = c < table.FieldCount() ? table.GetFieldText(c + 1) : QString();
        switch (columns[std::size_t(c)].type) {
        case TPaymentCheckType::Integer:
            row << WholeNumber(text);
            break;
        case TPaymentCheckType::Float:
            row << TextToFloat(text);
            break;
        case TPaymentCheckType::Text:
            row << text;
            break;
        }
    }
    return row;
}

// Starts with a plain text column for each name, titled with the field name itself, and then
// replaces the ones that need a title, type or format. The number in a typed entry is the table
// field counted from 1, and it has to lie within the names.
std::vector<TPaymentCheckColumn> FieldColumns(
    const QStringList &names, const std::vector<std::pair<int, TPaymentCheckColumn>> &typed)
{
    std::vector<TPaymentCheckColumn> columns;
    for (const QString &name : names)
        columns.push_back({ name, name, TPaymentCheckType::Text, {}, false });
    // Field 26 replaces element 25. The replacement is the whole column, so it has to repeat the
    // field name as well.
    for (const auto &[field, column] : typed)
        columns[std::size_t(field - 1)] = column;
    return columns;
}

// Puts ORDREG on the line with this order key and number. It switches the index without putting it
// back, so the callers open an index scope first.
bool FindLine(TDbfTb &lines, const QString &orderKey, const QString &lineNumber)
{
    lines.SetIndexNr(kLinesByKey);
    const std::array<QString, 2> key { Padded(lines, kLineKey, orderKey), RightAligned(lines, 3, lineNumber) };
    // The key fields are compared again after the search, so the answer is true just when the
    // table stands on the exact line and an edit cannot land on a neighbour.
    return lines.FindKeyFields(key, TKeyFields { 2, kLineKey, 3 }) && lines.GetFieldPadded(kLineKey) == key[0]
        && lines.GetFieldPadded(3) == key[1];
}

// Does for DAGPTY what FindLine does for ORDREG: company and number give one consignment, and the
// index stays switched until the scope of the caller ends.
bool FindLot(TDbfTb &lots, const QString &company, const QString &number)
{
    lots.SetIndexNr(kLotsByNumber);
    const std::array<QString, 2> key { Padded(lots, plf::kCompany, company), Padded(lots, plf::kNumber, number) };
    return lots.FindKeyFields(key, TKeyFields { 2, plf::kCompany, plf::kNumber })
        && lots.GetFieldPadded(plf::kCompany) == key[0] && lots.GetFieldPadded(plf::kNumber) == key[1];
}

// Decides whether an edited cell has to be written. A column missing from a row gives an empty
// variant, which compares as 0 or as empty text.
bool Differs(const TPaymentCheckRow &before, const TPaymentCheckRow &after, int column)
{
    const QVariant a = before.value(column);
    const QVariant b = after.value(column);
    // One floating value is enough to compare both as numbers, so a cell that came back from
    // editing with another type is not taken as changed for that reason. Doubles go through
    // DifferentValue4 and not through a plain comparison.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return DifferentValue4(a.toDouble(), b.toDouble());
    if (a.typeId() == QMetaType::Int || b.typeId() == QMetaType::Int)
        return a.toLongLong() != b.toLongLong();
    // Text is compared exactly, trailing spaces included.
    return a.toString() != b.toString();
}

// Walks the company's consignments of a delivery note on index 7.
template <typename Visit>
void EachLotOfLetter(TDbfTb &lots, const QString &company, const QString &letter, const QString &version, Visit visit)
{
    // Consignments without a delivery note share the blank letter; walking on it would hand all of
    // them to the visitor.
    if (IsBlank(letter))
        return;
    TIndexScope scope(lots, kLotsByLetter);
    const std::array<QString, 3> key { Padded(lots, plf::kCompany, company), RightAligned(lots, plf::kLetter, letter),
        RightAligned(lots, plf::kLetterVersion, version) };
    // The result of the search is not tested, because the loop checks the three key fields on each
    // record and stops at the first that differs. If nothing matches, the visitor is not called.
    lots.FindKeyFields(key, TKeyFields { 3, plf::kCompany, plf::kLetter, plf::kLetterVersion });
    for (; !lots.Eof(); lots.Next()) {
        if (lots.GetFieldPadded(plf::kCompany) != key[0] || lots.GetFieldPadded(plf::kLetter) != key[1]
            || lots.GetFieldPadded(plf::kLetterVersion) != key[2])
            break;
        // The visitor runs with the table standing on the consignment and may edit it, as
        // MarkLineDayStatements does. It must not change a part of this index key or move the
        // table, or the following Next would go on from another place.
        visit();
    }
}

} // namespace

// The order of these entries is shared with the indexes in payment_order_columns and with
// kLineFieldOfColumn; inserting or moving a column means changing all three. The last flag is true
// for exactly the three columns that ComputeOrderLineRow fills: pieces, amount and payment text.
const std::vector<TPaymentCheckColumn> &PaymentOrderLineColumns()
{
    using T = TPaymentCheckType;
    static const std::vector<TPaymentCheckColumn> columns {
        { u"ORID"_s, u"Int. Order Nr."_s, T::Text, {}, false },
        { u"ORBDOR"_s, u"ORBDOR"_s, T::Text, {}, false },
        { u"ORVNR"_s, u"ORVNR"_s, T::Text, {}, false },
        { u"ORKPROPM"_s, u"Koper orderregelnr."_s, T::Text, {}, false },
        { u"ORPROMS"_s, u"Productomschrijving"_s, T::Text, {}, false },
        { u"ORFUST"_s, u"Fust"_s, T::Text, {}, false },
        { u"ORSTF"_s, u"St/Fu"_s, T::Integer, {}, false },
        { u"ORTFU"_s, u"Aantal fust"_s, T::Integer, {}, false },
        { u"ORTOTST"_s, u"Tot.st."_s, T::Integer, {}, true },
        { u"ORPPS"_s, u"Prijs per stuk"_s, T::Float, u"0.000"_s, false },
        { u"ORBEDR"_s, u"Bedrag"_s, T::Float, u"0.00"_s, true },
        { u"ORAOZ"_s, u"Aant. opzetstukken"_s, T::Integer, {}, false },
        { u"ORABRFNR"_s, u"Briefnr."_s, T::Text, {}, false },
        { u"ORABVN"_s, u"Briefvolgnr."_s, T::Text, {}, false },
        { u"ORKWA"_s, u"Kwaliteit"_s, T::Text, {}, false },
        { u"ORALAAG"_s, u"AL"_s, T::Integer, {}, false },
        { u"ORAKAR"_s, u"AK"_s, T::Integer, {}, false },
        { u"ORSTBET"_s, u"Status betaald"_s, T::Text, {}, false },
        { u"ORSTBETS"_s, u"Betaalstatus"_s, T::Text, {}, true },
        { u"ORSW1"_s, u"SW1"_s, T::Text, {}, false },
        { u"ORSW2"_s, u"SW2"_s, T::Text, {}, false },
        { u"ORSW3"_s, u"SW3"_s, T::Text, {}, false },
        { u"ORSW4"_s, u"SW4"_s, T::Text, {}, false },
        { u"OVCNT"_s, u"Veilcentrum"_s, T::Text, {}, false },
        { u"RLZCODE"_s, u"Koper"_s, T::Text, {}, false },
        { u"OVW"_s, u"Verk.wz."_s, T::Text, {}, false },
        { u"OLDTM"_s, u"Datum"_s, T::Text, {}, false },
        { u"OILDTM"_s, u"Inv Veildatum / Verrekendatum"_s, T::Text, {}, false },
        { u"OADMAV"_s, u"Administratie nr."_s, T::Text, {}, false },
    };
    return columns;
}

// The names stand in DAGPTY field order, so field n is element n - 1; the write and reread
// routines count on this when they use a field number minus 1 as row index. A name left out would
// shift every column after it.
const std::vector<TPaymentCheckColumn> &PaymentDayStatementColumns()
{
    using T = TPaymentCheckType;
    static const std::vector<TPaymentCheckColumn> columns = FieldColumns(
        { u"DPNR"_s, u"DPPTY"_s, u"DPPTYR"_s, u"DPDTM"_s, u"DPTIJD"_s, u"DPVCCD"_s, u"DPKLOK"_s, u"DPKWKR"_s,
            u"DPPRSI"_s, u"DPPROD"_s, u"DPTAANTST"_s, u"DPILDT"_s, u"DPAANTEH"_s, u"DPGPRS"_s, u"DPTOMZ"_s,
            u"DPKEURM"_s, u"DPFUSTNR"_s, u"DPMRNR"_s, u"DPTMP"_s, u"DPVLOC"_s, u"DPKWAL"_s, u"DPTBLBUY"_s,
            u"DPTBLSORT"_s, u"DPRELKW"_s, u"DPPRNR"_s, u"DPACCEPT"_s, u"DPAFKEURCD"_s, u"DPSK1"_s, u"DPSK2"_s,
            u"DPSK3"_s, u"DPSK4"_s, u"DPSW1"_s, u"DPSW2"_s, u"DPSW3"_s, u"DPSW4"_s, u"DPRC"_s, u"DPP1"_s, u"DPP2"_s,
            u"DPP3"_s, u"DPK1"_s, u"DPK2"_s, u"DPEGPRS"_s, u"DPBDR"_s, u"DPRELTR"_s, u"DPKAR"_s, u"DPAFK"_s, u"DPAK"_s,
            u"DPALB"_s, u"DPTRADATE"_s, u"DPVERKW"_s, u"DPDRK"_s, u"DPC"_s, u"DPBDRLOC"_s, u"DPTBLTLT"_s, u"DPREFIL"_s,
            u"DPREFAIR"_s, u"DPIRN1"_s, u"DPIRN2"_s, u"DPIRN3"_s, u"DPIRN4"_s, u"DPIRN5"_s, u"DPPRSCT"_s, u"DPPRSPC"_s,
            u"DPPRSPE"_s, u"DPREFAAG"_s },
        { { plf::kPackages, { u"DPAANTEH"_s, u"Aantal fust"_s, T::Integer, {}, false } },
            { plf::kPieces, { u"DPTAANTST"_s, u"Tot.st."_s, T::Integer, {}, false } },
            { plf::kCarts, { u"DPAK"_s, u"AK"_s, T::Integer, {}, false } },
            { plf::kLayers, { u"DPALB"_s, u"AL"_s, T::Integer, {}, false } },
            { plf::kTurnover, { u"DPTOMZ"_s, u"Bedrag"_s, T::Float, u"0.00"_s, false } },
            { plf::kAccepted, { u"DPACCEPT"_s, u"Goedgekeurd"_s, T::Text, {}, false } },
            { plf::kControlCode, { u"DPAFKEURCD"_s, u"Controlecode"_s, T::Text, {}, false } },
            { plf::kLetter, { u"DPPTY"_s, u"Briefnr."_s, T::Text, {}, false } },
            { plf::kLetterVersion, { u"DPPTYR"_s, u"Briefvolgnr."_s, T::Text, {}, false } },
            { plf::kVbnProduct, { u"DPPROD"_s, u"VBN prodcd."_s, T::Text, {}, false } },
            { plf::kPackaging, { u"DPFUSTNR"_s, u"Fust"_s, T::Text, {}, false } },
            { plf::kQuality, { u"DPKWAL"_s, u"Kwaliteit"_s, T::Text, {}, false } },
            { 32, { u"DPSW1"_s, u"SW1"_s, T::Text, {}, false } }, { 33, { u"DPSW2"_s, u"SW2"_s, T::Text, {}, false } },
            { 34, { u"DPSW3"_s, u"SW3"_s, T::Text, {}, false } }, { 35, { u"DPSW4"_s, u"SW4"_s, T::Text, {}, false } },
            { 46, { u"DPAFK"_s, u"Aant. fust/kar"_s, T::Text, {}, false } },
            { 37, { u"DPP1"_s, u"P1"_s, T::Text, {}, false } }, { 38, { u"DPP2"_s, u"P2"_s, T::Text, {}, false } },
            { 39, { u"DPP3"_s, u"P3"_s, T::Text, {}, false } }, { 40, { u"DPK1"_s, u"K1"_s, T::Text, {}, false } },
            { 41, { u"DPK2"_s, u"K2"_s, T::Text, {}, false } },
            { 14, { u"DPGPRS"_s, u"Veiling gem. verkprs."_s, T::Text, {}, false } },
            { 42, { u"DPEGPRS"_s, u"Eigen gem. verkprs."_s, T::Text, {}, false } },
            { 45, { u"DPKAR"_s, u"Kartype"_s, T::Text, {}, false } },
            { 4, { u"DPDTM"_s, u"Verkoopdatum"_s, T::Text, {}, false } },
            { 5, { u"DPTIJD"_s, u"Verkooptijdstip"_s, T::Text, {}, false } },
            { 49, { u"DPTRADATE"_s, u"Transactiedatum"_s, T::Text, {}, false } },
            { 36, { u"DPRC"_s, u"Reg.cd."_s, T::Text, {}, false } } });
    return columns;
}

// Follows the KARBEL field order, which lets WriteCartRow reach a cell as field number minus 1.
// Packages and layers are whole numbers here, the form in which they are compared and written
// back.
const std::vector<TPaymentCheckColumn> &PaymentCartColumns()
{
    using T = TPaymentCheckType;
    static const std::vector<TPaymentCheckColumn> columns
        = FieldColumns({ u"KBBDOR"_s, u"KBORNR"_s, u"KBORVNR"_s, u"KBVNR"_s, u"KBNR"_s, u"KBID"_s, u"KBATF"_s,
                           u"KBAL"_s, u"KBAVBRFNR"_s, u"KBAVBVN"_s, u"KBBNR"_s, u"KBBRHBBRF"_s, u"KBRC"_s, u"KBBRAFG"_s,
                           u"KBBRVERZ"_s, u"KBATXSC"_s, u"KBORRNR"_s },
            { { kCartPackages, { u"KBATF"_s, u"Aant. fusten"_s, T::Integer, {}, false } },
                { kCartLayers, { u"KBAL"_s, u"Aant. legb."_s, T::Integer, {}, false } },
                { 5, { u"KBNR"_s, u"Logisch karnr."_s, T::Text, {}, false } },
                { 6, { u"KBID"_s, u"Fysiek karnr."_s, T::Text, {}, false } },
                { kCartLetter, { u"KBAVBRFNR"_s, u"Briefnr."_s, T::Text, {}, false } },
                { kCartLetterVersion, { u"KBAVBVN"_s, u"Briefvolgnr."_s, T::Text, {}, false } },
                { 12, { u"KBBRHBBRF"_s, u"Hoort bij briefnr."_s, T::Text, {}, false } } });
    return columns;
}

// Each column is text, so prices and turnover appear as the table stores them, without conversion
// or rounding.
const std::vector<TPaymentCheckColumn> &PaymentTransactionColumns()
{
    static const std::vector<TPaymentCheckColumn> columns = FieldColumns(
        { u"DBDPNR"_s, u"DBTRNR"_s, u"DBRLNR"_s, u"DBPRSPS"_s, u"DBTOMZ"_s, u"DBADM"_s, u"DBVEILTIJD"_s, u"DBAANTEH"_s,
            u"DBAANTPEH"_s, u"DBRGLNR"_s, u"DBILVDT"_s, u"DBBDR"_s, u"DBVEIL"_s, u"DBEDIREF"_s, u"DBEDIREFVN"_s },
        { { 2, { u"DBTRNR"_s, u"Transactienr."_s, TPaymentCheckType::Text, {}, false } },
            { 3, { u"DBRLNR"_s, u"Koper"_s, TPaymentCheckType::Text, {}, false } },
            { 4, { u"DBPRSPS"_s, u"Prijs"_s, TPaymentCheckType::Text, {}, false } },
            { 5, { u"DBTOMZ"_s, u"Omzet"_s, TPaymentCheckType::Text, {}, false } },
            { 6, { u"DBADM"_s, u"Adm.nr."_s, TPaymentCheckType::Text, {}, false } },
            { 7, { u"DBVEILTIJD"_s, u"Veiltijd"_s, TPaymentCheckType::Text, {}, false } },
            { 8, { u"DBAANTEH"_s, u"At. fu."_s, TPaymentCheckType::Text, {}, false } },
            { 9, { u"DBAANTPEH"_s, u"At./fu."_s, TPaymentCheckType::Text, {}, false } } });
    return columns;
}

// Accepts the mark with padding and in either case. A blank or unknown mark gives an empty text.
QString PaymentStatusText(const QString &status)
{
    const QString s = status.trimmed().toUpper();
    if (s == u"B")
        return u"Betaald"_s;
    if (s == u"G")
        return u"Goedgekeurd"_s;
    return QString();
}

// Fills the derived cells from others in the same row, so packages, pieces per package, price and
// status must be in place first. The row needs its full length, as the results are assigned by
// index. Call it again after changing one of those inputs.
void ComputeOrderLineRow(TPaymentCheckRow &row)
{
    // With 10 packages of 50 pieces at 0.25 this gives 500 pieces and an amount of 125. The
    // product is formed in 64 bits before the pieces are narrowed to int.
    const qint64 pieces = row.value(oc::kPackages).toLongLong() * row.value(oc::kPerPackage).toLongLong();
    row[oc::kPieces] = int(pieces);
    row[oc::kAmount] = double(pieces) * row.value(oc::kPrice).toDouble();
    row[oc::kPaymentText] = PaymentStatusText(row.value(oc::kPayment).toString());
}

// True when the two dates lie 101 days or more apart, whichever comes first: 100 days passes
// without a question, 101 asks. An invalid date gives false here.
bool PaymentPeriodNeedsQuestion(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        return false;
    return std::llabs(from.daysTo(to)) >= 101;
}

// Sets the Monday and Sunday of the calendar week before the one that holds today.
void PaymentCheckLastWeek(const QDate &today, QDate &from, QDate &to)
{
    // Seven days back is the same weekday in the previous week, and dayOfWeek counts Monday as 1.
    // From a Wednesday, 1 - 3 steps two days back to Monday; from a Sunday, 1 - 7 steps six days
    // back, still inside that week.
    const QDate day = today.addDays(-7);
    from = day.addDays(1 - day.dayOfWeek());
    to = from.addDays(6);
}

// Builds a row from the current records of both tables, so the order has to stand on the order of
// this line when it is called. Without a relations table the buyer code stays empty.
TPaymentCheckRow ReadOrderLineRow(const TDbfTb &lines, const TDbfTb &order, TDbfTb *relations)
{
    const auto &columns = PaymentOrderLineColumns();
    TPaymentCheckRow row;
    row.reserve(oc::kCount);
    for (int c = 0; c < oc::kCount; ++c) {
        const int field = kLineFieldOfColumn[std::size_t(c)];
        const QString text = field > 0 ? lines.GetFieldText(field) : QString();
        switch (columns[std::size_t(c)].type) {
        case TPaymentCheckType::Integer:
            row << WholeNumber(text);
            break;
        case TPaymentCheckType::Float:
            row << TextToFloat(text);
            break;
        case TPaymentCheckType::Text:
            row << text;
            break;
        }
    }
    // These columns have field 0 in kLineFieldOfColumn and were filled with empty text above;
    // their values come from the order.
    row[oc::kCentre] = order.GetFieldText(kOrderCentre);
    row[oc::kBuyerCode]
        = relations ? GetRelationSearchCode(relations, order.GetFieldText(kOrderBuyer)).trimmed() : QString();
    row[oc::kSalesMethod] = order.GetFieldText(kOrderSalesMethod);
    row[oc::kDate] = order.GetFieldText(kOrderDate);
    row[oc::kDateYmd] = order.GetFieldText(kOrderDateYmd);
    row[oc::kSupplierAdmin] = order.GetFieldText(kOrderSupplierAdmin);
    // Runs last because it replaces the pieces and amount read from the table with values worked
    // out from packages and price, and turns the status mark into its text.
    ComputeOrderLineRow(row);
    return row;
}

// Walks the orders of one company by date and, inside each, its lines by number. A line is listed
// when it is open, meaning its status is neither "B" nor "G". Invoice mode takes orders with sales
// method "FAC", the other mode takes all the rest. Repeated line keys are gathered for
// DuplicateKeyWarning.
TOpenOrderLines LoadOpenOrderLines(TDbfTb &orders, TDbfTb &lines, TDbfTb *relations, const QString &company,
    const QString &fromYmd, const QString &toYmd, bool invoiceMode)
{
    TOpenOrderLines result;
    // Dates in yyyymmdd form sort as text in calendar order, so plain string comparison serves
    // here and in the walk. A period that ends before it starts gives an empty result.
    if (toYmd < fromYmd)
        return result;
    TIndexScope orderScope(orders, kOrdersByDate);
    TIndexScope lineScope(lines, kLinesByKey);
    const QString companyKey = Padded(orders, kOrderCompany, company);
    const std::array<QString, 2> start { companyKey, fromYmd };
    // Starts the walk near the first date of the period instead of at the first order of the
    // company; the tests in the loop settle which orders count.
    orders.FindKeyFields(start, TKeyFields { 2, kOrderCompany, kOrderDateYmd });
    for (; !orders.Eof(); orders.Next()) {
        // The index runs by company first: the first order of another
        // company ends the walk, whatever its date.
        if (orders.GetFieldPadded(kOrderCompany) != companyKey)
            break;
        const QString ymd = orders.GetFieldText(kOrderDateYmd).trimmed();
        if (ymd > toYmd)
            break;
        if (ymd < fromYmd)
            continue;
        const bool invoice = orders.GetFieldText(kOrderSalesMethod).trimmed().toUpper() == u"FAC";
        if (invoiceMode) {
            if (!invoice || orders.GetFieldText(kOrderTemplate).trimmed().toUpper() == u"J"
                || orders.GetFieldText(kOrderForecast).trimmed().toUpper() == u"J")
                continue;
        } else if (invoice) {
            continue;
        }
        // Company and order number are joined at full width before padding; a trimmed company
        // would shift the order number and the key would find no lines.
        const QString orderKey
            = Padded(lines, kLineKey, orders.GetFieldPadded(kOrderCompany) + orders.GetFieldPadded(kOrderId));
        const std::array<QString, 1> lineStart { orderKey };
        lines.FindKeyFields(lineStart, TKeyFields { 1, kLineKey });
        QString lastLine;
        bool first = true;
        for (; !lines.Eof() && lines.GetFieldPadded(kLineKey) == orderKey; lines.Next()) {
            const QString lineNumber = lines.GetFieldPadded(3);
            // Equal line numbers follow each other on this index, so comparing with the previous
            // one finds the repeats. The flag keeps the first line of an order from being compared
            // with an empty value. The test comes before the filters, so a repeated line is
            // reported even when its kind or status would keep it out of the list.
            if (!first && lineNumber == lastLine) {
                // A second record under the key of the line just handled.
                const QString key = TrimRightSpaces(orderKey + lineNumber);
                // Three records under one key still give one entry in the warning.
                if (!result.duplicateKeys.contains(key))
                    result.duplicateKeys << key;
                continue;
            }
            first = false;
            lastLine = lineNumber;
            const QString kind = lines.GetFieldText(kLineKind).trimmed().toUpper();
            if (kind != u"P" && kind != u"L")
                continue;
            // Outside invoice mode a line without a delivery-note letter has nothing to link it to
            // a consignment. Invoice lines are listed without one.
            if (!invoiceMode && IsBlank(lines.GetFieldText(kLineLetter)))
                continue;
            const QString status = lines.GetFieldText(55).trimmed().toUpper();
            if (status == u"B" || status == u"G")
                continue;
            result.rows.push_back(ReadOrderLineRow(lines, orders, relations));
        }
    }
    return result;
}

// Names at most the first ten keys, each in quotes, and does not tell how many more there are. An
// empty list still returns the heading, so test for duplicates before showing it.
QString DuplicateKeyWarning(const QStringList &keys)
{
    QString text = u"Waarschuwing: orderregel(s) met dubbele sleutel(s) aangetroffen: "_s;
    for (int i = 0; i < keys.size() && i < 10; ++i)
        text += u'"' + keys[i] + u"\" "_s;
    return TrimRightSpaces(text);
}

TPaymentCheckRow ReadDayStatementRow(const TDbfTb &lots) { return ReadFields(lots, PaymentDayStatementColumns()); }

// Goes from an order line to its consignments in two steps: the carts give the delivery notes of
// the line, then each note is looked up in DAGPTY. The day window drops consignments that carry
// the same number from another time.
std::vector<TPaymentCheckRow> LoadLineDayStatements(TDbfTb &carts, TDbfTb &lots, const QString &company,
    const QString &orderKey, const QString &lineNumber, const QString &referenceYmd)
{
    std::vector<TPaymentCheckRow> rows;
    QStringList versions;
    QStringList numbers;
    // Fills two parallel lists, sequences first and numbers second; entry i of both describes one
    // delivery note.
    ListLettersOfOrderLine(&carts, orderKey, versions, numbers, lineNumber);
    for (int i = 0; i < numbers.size(); ++i) {
        EachLotOfLetter(lots, company, numbers[i], versions.value(i), [&] {
            if (WithinDayWindow(lots.GetFieldText(plf::kSaleYmd), referenceYmd))
                rows.push_back(ReadDayStatementRow(lots));
        });
    }
    return rows;
}

// Returns the carts of one order line in index order. The line number is right-aligned to match
// its stored form, while the order key is filled on the right.
std::vector<TPaymentCheckRow> LoadLineCarts(TDbfTb &carts, const QString &orderKey, const QString &lineNumber)
{
    std::vector<TPaymentCheckRow> rows;
    TIndexScope scope(carts, kCartsByLine);
    const std::array<QString, 2> key { Padded(carts, kCartKey, orderKey), RightAligned(carts, kCartLine, lineNumber) };
    carts.FindKeyFields(key, TKeyFields { 2, kCartKey, kCartLine });
    for (; !carts.Eof() && carts.GetFieldPadded(kCartKey) == key[0] && carts.GetFieldPadded(kCartLine) == key[1];
         carts.Next())
        rows.push_back(ReadFields(carts, PaymentCartColumns()));
    return rows;
}

// Returns the buyer transactions of one consignment. The key runs company first and lot number
// second, although the lot number is the earlier field in the table.
std::vector<TPaymentCheckRow> LoadStatementTransactions(
    TDbfTb &buyers, const QString &company, const QString &lotNumber)
{
    std::vector<TPaymentCheckRow> rows;
    TIndexScope scope(buyers, 1);
    const std::array<QString, 2> key { Padded(buyers, kBuyerCompany, company),
        Padded(buyers, kBuyerLotNumber, lotNumber) };
    buyers.FindKeyFields(key, TKeyFields { 2, kBuyerCompany, kBuyerLotNumber });
    for (; !buyers.Eof() && buyers.GetFieldPadded(kBuyerCompany) == key[0]
         && buyers.GetFieldPadded(kBuyerLotNumber) == key[1];
         buyers.Next())
        rows.push_back(ReadFields(buyers, PaymentTransactionColumns()));
    return rows;
}

// Lists the consignments of a company in the period that are not accepted, in order of sale date.
// The walk ends at the first sale date past the period.
std::vector<TPaymentCheckRow> LoadRejectedDayStatements(
    TDbfTb &lots, const QString &company, const QString &fromYmd, const QString &toYmd)
{
    std::vector<TPaymentCheckRow> rows;
    if (toYmd < fromYmd)
        return rows;
    TIndexScope scope(lots, kPaymentCheckLotsByDate);
    const std::array<QString, 2> key { Padded(lots, plf::kCompany, company), fromYmd };
    lots.FindKeyFields(key, TKeyFields { 2, plf::kCompany, plf::kSaleYmd });
    for (; !lots.Eof() && lots.GetFieldPadded(plf::kCompany) == key[0]; lots.Next()) {
        const QString ymd = lots.GetFieldText(plf::kSaleYmd).trimmed();
        if (ymd > toYmd)
            break;
        if (ymd < fromYmd)
            continue;
        // A blank mark counts as well as "N", so consignments that have not been judged yet appear
        // beside the rejected ones.
        const QString accepted = lots.GetFieldText(plf::kAccepted).trimmed().toUpper();
        if (accepted.isEmpty() || accepted == u"N")
            rows.push_back(ReadDayStatementRow(lots));
    }
    return rows;
}

// The opposite way of LoadLineDayStatements: from the delivery note of a consignment to the order
// lines that carry it. A line is kept when it is of this company, its order exists and the order
// date lies within the day window of the sale.
std::vector<TPaymentCheckRow> LoadStatementOrderLines(TDbfTb &lines, TDbfTb &orders, TDbfTb *relations,
    const QString &company, const QString &letter, const QString &letterVersion, const QString &saleYmd)
{
    std::vector<TPaymentCheckRow> rows;
    // A blank letter would match the lines that have no delivery note at all.
    if (IsBlank(letter))
        return rows;
    TIndexScope lineScope(lines, kLinesByLetter);
    TIndexScope orderScope(orders, 1);
    const std::array<QString, 2> key { RightAligned(lines, kLineLetter, letter),
        RightAligned(lines, kLineLetterVersion, letterVersion) };
    lines.FindKeyFields(key, TKeyFields { 2, kLineLetter, kLineLetterVersion });
    const int companyWidth = orders.FieldWidth(kOrderCompany);
    const QString companyKey = Padded(orders, kOrderCompany, company);
    for (; !lines.Eof() && lines.GetFieldPadded(kLineLetter) == key[0]
         && lines.GetFieldPadded(kLineLetterVersion) == key[1];
         lines.Next()) {
        const QString lineCompany = Padded(orders, kOrderCompany, lines.GetFieldPadded(kLineKey).left(companyWidth));
        // A delivery-note number comes round again in other years and in
        // other companies: only this company's lines near the sale count.
        if (lineCompany != companyKey)
            continue;
        // ORDER has to stand on the order of this line, both for its date below and because
        // ReadOrderLineRow takes centre, buyer and sales method from the current order. A line
        // whose order is not found is passed over.
        const std::array<QString, 2> orderKey { lineCompany, Padded(orders, kOrderId, lines.GetFieldPadded(2)) };
        if (!orders.FindKeyFields(orderKey, TKeyFields { 2, kOrderCompany, kOrderId })
            || orders.GetFieldPadded(kOrderCompany) != orderKey[0] || orders.GetFieldPadded(kOrderId) != orderKey[1])
            continue;
        if (!WithinDayWindow(orders.GetFieldText(kOrderDateYmd), saleYmd))
            continue;
        rows.push_back(ReadOrderLineRow(lines, orders, relations));
    }
    return rows;
}

// Returns the carts that carry a delivery-note number and sequence. A blank letter gives no rows,
// as it would otherwise match carts without a delivery note.
std::vector<TPaymentCheckRow> LoadStatementCarts(TDbfTb &carts, const QString &letter, const QString &letterVersion)
{
    std::vector<TPaymentCheckRow> rows;
    if (IsBlank(letter))
        return rows;
    TIndexScope scope(carts, kCartsByLetter);
    const std::array<QString, 2> key { RightAligned(carts, kCartLetter, letter),
        RightAligned(carts, kCartLetterVersion, letterVersion) };
    carts.FindKeyFields(key, TKeyFields { 2, kCartLetter, kCartLetterVersion });
    for (; !carts.Eof() && carts.GetFieldPadded(kCartLetter) == key[0]
         && carts.GetFieldPadded(kCartLetterVersion) == key[1];
         carts.Next())
        rows.push_back(ReadFields(carts, PaymentCartColumns()));
    return rows;
}

// False means the line was not found; true also covers the case where nothing differs, and then
// the record is not opened for editing. Because unchanged cells are not written, values stored by
// someone else in those fields meanwhile are kept.
bool WriteOrderLineRow(TDbfTb &lines, const TPaymentCheckRow &before, const TPaymentCheckRow &after)
{
    TIndexScope scope(lines, kLinesByKey);
    if (!FindLine(lines, after.value(oc::kOrderKey).toString(), after.value(oc::kLineNumber).toString()))
        return false;
    std::vector<int> changed;
    // These are the columns an edit can store. Pieces and amount are absent because they follow
    // from the figures below, and the payment text because it has no table field.
    for (int c : { oc::kPackaging, oc::kPerPackage, oc::kPackages, oc::kOther, oc::kLayers, oc::kCarts, oc::kPrice,
             oc::kQuality, oc::kPayment })
        if (Differs(before, after, c))
            changed.push_back(c);
    if (changed.empty())
        return true;
    const bool figures = Differs(before, after, oc::kPerPackage) || Differs(before, after, oc::kPackages)
        || Differs(before, after, oc::kPrice);
    lines.EditWithRetry(kEditTimeoutMs);
    for (int c : changed) {
        const int field = kLineFieldOfColumn[std::size_t(c)];
        const int width = lines.FieldWidth(field);
        const QVariant &value = after[c];
        switch (c) {
        case oc::kPackaging:
        case oc::kPayment:
            // Packaging and status are stored right-aligned, so a shorter value gets its spaces in
            // front.
            lines.SetFieldText(field, RightAligned(lines, field, value.toString()));
            break;
        case oc::kPrice:
            lines.SetFieldText(field, FormatFixed(value.toDouble(), width, 3));
            break;
        case oc::kQuality:
            lines.SetFieldText(field, value.toString());
            break;
        default:
            // Reached by the whole-number columns: pieces per package, packages, layers, carts and
            // kOther.
            lines.SetFieldText(field, FormatFixed(double(value.toLongLong()), width, 0));
            break;
        }
    }
    if (figures) {
        // Pieces and amount follow the figures they are made of; a status
        // mark or a packaging change leaves the stored ones as they are.
        const double pieces = TextToFloat(lines.GetFieldText(11)) * TextToFloat(lines.GetFieldText(12));
        lines.SetFieldText(13, FormatFixed(pieces, lines.FieldWidth(13), 0));
        lines.SetFieldText(16, FormatFixed(pieces * TextToFloat(lines.GetFieldText(15)), lines.FieldWidth(16), 2));
    }
    lines.Post();
    return true;
}

// Works like WriteOrderLineRow, with the same meaning of the result, but pieces and turnover are
// stored as they stand in the row and are not worked out from other fields. Company and number
// must be unchanged in the after row, since they find the record.
bool WriteDayStatementRow(TDbfTb &lots, const TPaymentCheckRow &before, const TPaymentCheckRow &after)
{
    TIndexScope scope(lots, kLotsByNumber);
    if (!FindLot(lots, after.value(plf::kCompany - 1).toString(), after.value(plf::kNumber - 1).toString()))
        return false;
    std::vector<int> changed;
    // The list holds table field numbers; the row cell of a field is one lower, here and in the
    // loop that writes.
    for (int field : { plf::kPackages, plf::kPieces, plf::kCarts, plf::kLayers, plf::kTurnover, plf::kQuality, plf::kPackaging,
             32, 33, 34, 35, plf::kAccepted, plf::kVbnProduct })
        if (Differs(before, after, field - 1))
            changed.push_back(field);
    if (changed.empty())
        return true;
    lots.EditWithRetry(kEditTimeoutMs);
    for (int field : changed) {
        const QVariant &value = after[field - 1];
        const int width = lots.FieldWidth(field);
        switch (field) {
        case plf::kPackages:
        case plf::kPieces:
        case plf::kCarts:
        case plf::kLayers:
            lots.SetFieldText(field, FormatFixed(double(value.toLongLong()), width, 0));
            break;
        case plf::kTurnover:
            lots.SetFieldText(field, FormatFixed(value.toDouble(), width, 2));
            break;
        case plf::kVbnProduct:
            // The day-statement import stores the VBN code right-aligned;
            // the check compares it in that form.
            lots.SetFieldText(field, RightAligned(lots, field, value.toString()));
            break;
        // Quality, packaging, the accepted mark and fields 32 to 35 are stored as the row holds
        // them, without alignment.
        default:
            lots.SetFieldText(field, value.toString());
            break;
        }
    }
    lots.Post();
    return true;
}

// Stores packages and layers of one cart; changes to other cells of the row are ignored. False
// means that no cart has this order key and sequence.
bool WriteCartRow(TDbfTb &carts, const TPaymentCheckRow &before, const TPaymentCheckRow &after)
{
    TIndexScope scope(carts, kCartsByKey);
    const std::array<QString, 2> key { Padded(carts, kCartKey, after.value(kCartKey - 1).toString()),
        RightAligned(carts, kCartSequence, after.value(kCartSequence - 1).toString()) };
    if (!carts.FindKeyFields(key, TKeyFields { 2, kCartKey, kCartSequence }) || carts.GetFieldPadded(kCartKey) != key[0]
        || carts.GetFieldPadded(kCartSequence) != key[1])
        return false;
    std::vector<int> changed;
    for (int field : { kCartPackages, kCartLayers })
        if (Differs(before, after, field - 1))
            changed.push_back(field);
    if (changed.empty())
        return true;
    carts.EditWithRetry(kEditTimeoutMs);
    for (int field : changed)
        carts.SetFieldText(field, FormatFixed(double(after[field - 1].toLongLong()), carts.FieldWidth(field), 0));
    carts.Post();
    return true;
}

// Puts the mark on the consignments of a delivery note that were sold within the day window of the
// reference date. The result counts records really changed, so 0 may mean that nothing was found
// or that all had the mark already.
int MarkLineDayStatements(TDbfTb &lots, const QString &company, const QString &letter, const QString &letterVersion,
    const QString &referenceYmd, const QString &mark)
{
    int marked = 0;
    EachLotOfLetter(lots, company, letter, letterVersion, [&] {
        if (!WithinDayWindow(lots.GetFieldText(plf::kSaleYmd), referenceYmd))
            return;
        // Both sides are padded to the field width, so a short mark equals its stored form and the
        // record is not rewritten needlessly.
        if (lots.GetFieldPadded(plf::kAccepted) == Padded(lots, plf::kAccepted, mark))
            return;
        // Field 26 is no key part of index 7: the walk keeps its place.
        lots.EditWithRetry(kEditTimeoutMs);
        lots.SetFieldText(plf::kAccepted, mark);
        lots.Post();
        ++marked;
    });
    return marked;
}

// Splits the company off the front of the order key and returns it with the order number, in that
// order. The width must be that of the company field in ORDER, or part of the order number ends up
// in the company.
QStringList PaymentOrderWindowKey(const QString &orderKey, const QString &orderId, int companyWidth)
{
    return { orderKey.left(companyWidth), orderId };
}

// The lines stand in display order, heading and rule first. The list is built on the first call
// and shared by later ones, so the reference stays valid.
const QStringList &PaymentCheckLegend()
{
    static const QStringList lines { u"Afkeurredenen"_s, u"---------------------"_s, u"BR - Brief-partij"_s,
        u"HB - Hoort-bij brief"_s, u"VB - Volgbrief"_s, u"Fu - Fust"_s, u"Pr - Product"_s, u"Kw - Kwaliteit"_s,
        u"Af - Aantal fust"_s, u"As - Aantal stuks"_s, u"Ps - Prijs"_s, u"Kr - Aantal karren"_s, u"Lb - Aantal legb."_s,
        u"S1 - Sorteerkenmerk 1"_s, u"S2 - Sorteerkenmerk 2"_s, u"S3 - Sorteerkenmerk 3"_s,
        u"S4 - Sorteerkenmerk 4"_s };
    return lines;
}

// Refreshes the accepted mark and the control code from the table and leaves the other cells
// alone, so edits not yet stored survive. When the consignment is gone the row stays as it was and
// the answer is false.
bool RereadDayStatementMarks(TDbfTb &lots, TPaymentCheckRow &row)
{
    TIndexScope scope(lots, kLotsByNumber);
    if (!FindLot(lots, row.value(plf::kCompany - 1).toString(), row.value(plf::kNumber - 1).toString()))
        return false;
    row[plf::kAccepted - 1] = lots.GetFieldText(plf::kAccepted);
    row[plf::kControlCode - 1] = lots.GetFieldText(plf::kControlCode);
    return true;
}

// Takes the stored status into a row already loaded, without reading the other fields again. False
// means the line no longer exists and the row is untouched.
bool RereadOrderLineStatus(TDbfTb &lines, TPaymentCheckRow &row)
{
    TIndexScope scope(lines, kLinesByKey);
    if (!FindLine(lines, row.value(oc::kOrderKey).toString(), row.value(oc::kLineNumber).toString()))
        return false;
    row[oc::kPayment] = lines.GetFieldText(55);
    // Needed to bring the payment text in step with the new mark; pieces and amount are worked out
    // again from the row, not from the table.
    ComputeOrderLineRow(row);
    return true;
}

// Gives the status that follows when the user marks a line: "G" for approve, otherwise "B".
QString ToggledPaymentStatus(const QString &current, bool approve)
{
    // A line that has a mark goes back to blank, whichever mark was asked for: "G" with approve
    // false gives an empty status, not "B", and a second call is needed to set "B".
    if (!IsBlank(current))
        return QString();
    return approve ? u"G"_s : u"B"_s;
}
