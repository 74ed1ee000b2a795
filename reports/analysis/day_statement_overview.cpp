/*
 * Builds the day-statement list from open tables and turns it into totals, groups and export
 * files. LoadDayStatementOverview walks the consignments company by company and gives each row its
 * stored texts followed by calculated columns; LoadOverviewTransactions does the same for the
 * buyers of one consignment. Totals, groups and exports then work on those rows in memory, with
 * SummarizeOverview doing the adding and OverviewCellText supplying the text that grouping and
 * exports share. Rows, column descriptions and the overview_columns constants are tied together by
 * position alone, so a moved or added column must change in all of them at once.
 */
#include "reports/analysis/day_statement_overview.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "dataforms/excel_workbook.h"
#include "masters/relation.h"
#include "products/product.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace ov = overview_columns;
namespace ot = overview_transaction_columns;

namespace {

constexpr int kLotFieldCount = 65;
constexpr int kBuyerFieldCount = 15;
// DAGPTY on (company, sale date, auction).
constexpr int kLotsByDate = 3;
// Table fields count from 1 and row columns from 0: field 43 is row column 42 (kCompany) and field
// 12 is row column 11 (kSaleYmd).
constexpr int kLotCompany = 43;
constexpr int kLotSaleYmd = 12;

const QString kUnknown = u"Onbekend"_s;

// The names stand in table field order, because a name's place here is also its column in a row:
// DPILDT is the twelfth name and so column 11. Inserting or dropping one shifts every later column
// away from its constant.
QStringList LotFieldNames()
{
    return { u"DPNR"_s, u"DPPTY"_s, u"DPPTYR"_s, u"DPDTM"_s, u"DPTIJD"_s, u"DPVCCD"_s, u"DPKLOK"_s, u"DPKWKR"_s,
        u"DPPRSI"_s, u"DPPROD"_s, u"DPTAANTST"_s, u"DPILDT"_s, u"DPAANTEH"_s, u"DPGPRS"_s, u"DPTOMZ"_s, u"DPKEURM"_s,
        u"DPFUSTNR"_s, u"DPMRNR"_s, u"DPTMP"_s, u"DPVLOC"_s, u"DPKWAL"_s, u"DPTBLBUY"_s, u"DPTBLSORT"_s, u"DPRELKW"_s,
        u"DPPRNR"_s, u"DPACCEPT"_s, u"DPAFKEURCD"_s, u"DPSK1"_s, u"DPSK2"_s, u"DPSK3"_s, u"DPSK4"_s, u"DPSW1"_s,
        u"DPSW2"_s, u"DPSW3"_s, u"DPSW4"_s, u"DPRC"_s, u"DPP1"_s, u"DPP2"_s, u"DPP3"_s, u"DPK1"_s, u"DPK2"_s,
        u"DPEGPRS"_s, u"DPBDR"_s, u"DPRELTR"_s, u"DPKAR"_s, u"DPAFK"_s, u"DPAK"_s, u"DPALB"_s, u"DPTRADATE"_s,
        u"DPVERKW"_s, u"DPDRK"_s, u"DPC"_s, u"DPBDRLOC"_s, u"DPTBLTLT"_s, u"DPREFIL"_s, u"DPREFAIR"_s, u"DPIRN1"_s,
        u"DPIRN2"_s, u"DPIRN3"_s, u"DPIRN4"_s, u"DPIRN5"_s, u"DPPRSCT"_s, u"DPPRSPC"_s, u"DPPRSPE"_s, u"DPREFAAG"_s };
}

// Builds the 65 stored columns first and the ten calculated ones after them, the same order in
// which LoadDayStatementOverview fills a row. It may call OverviewVisibleColumns but not
// OverviewColumns, whose static is still being initialised while this runs.
std::vector<TOverviewColumn> MakeColumns()
{
    // Only fields whose caption differs from the field name are listed; the others show their own
    // name.
    const std::map<QString, QString> captions { { u"DPPTY"_s, u"Aanvoerbriefnr."_s },
        { u"DPPTYR"_s, u"Volgnr/letter"_s }, { u"DPMRNR"_s, u"EDI berichtnr."_s }, { u"DPDTM"_s, u"Verkoopdatum"_s },
        { u"DPILDT"_s, u"Verkoopdatum (inverse)"_s }, { u"DPVERKW"_s, u"Verkoopwijze"_s },
        { u"DPRELKW"_s, u"Relatienr. kweker"_s }, { u"DPVCCD"_s, u"Veiling"_s }, { u"DPVLOC"_s, u"Veilingloc."_s },
        { u"DPFUSTNR"_s, u"Fustnr."_s }, { u"DPKAR"_s, u"Kartype"_s }, { u"DPKWAL"_s, u"Kwaliteit"_s },
        { u"DPPRNR"_s, u"Productnr."_s }, { u"DPTMP"_s, u"Definitief"_s }, { u"DPACCEPT"_s, u"Goedgekeurd"_s },
        { u"DPPROD"_s, u"VBN Productcode"_s }, { u"DPSW1"_s, u"SO1"_s }, { u"DPSW2"_s, u"SO2"_s },
        { u"DPSW3"_s, u"SO3"_s }, { u"DPSW4"_s, u"SO4"_s } };
    // A field missing here gets an empty band.
    const std::map<QString, QString> bands { { u"DPPTY"_s, u"Aanvoer brief"_s }, { u"DPPTYR"_s, u"Aanvoer brief"_s },
        { u"DPMRNR"_s, u"Aanvoer brief"_s }, { u"DPDTM"_s, u"Aanvoer brief"_s }, { u"DPILDT"_s, u"Aanvoer brief"_s },
        { u"DPVERKW"_s, u"Aanvoer brief"_s }, { u"DPRELKW"_s, u"Aanvoer brief"_s }, { u"DPNR"_s, u"Aanvoer brief"_s },
        { u"DPTIJD"_s, u"Aanvoer brief"_s }, { u"DPBDR"_s, u"Aanvoer brief"_s }, { u"DPTRADATE"_s, u"Aanvoer brief"_s },
        { u"DPRELTR"_s, u"Aanvoer brief"_s }, { u"DPBDRLOC"_s, u"Aanvoer brief"_s }, { u"DPVCCD"_s, u"Veiling"_s },
        { u"DPVLOC"_s, u"Veiling"_s }, { u"DPKLOK"_s, u"Veiling"_s }, { u"DPKWKR"_s, u"Veiling"_s },
        { u"DPPRSI"_s, u"Veiling"_s }, { u"DPPROD"_s, u"Partij"_s }, { u"DPFUSTNR"_s, u"Partij"_s },
        { u"DPKAR"_s, u"Partij"_s }, { u"DPKWAL"_s, u"Partij"_s }, { u"DPPRNR"_s, u"Partij"_s },
        { u"DPRC"_s, u"Partij"_s }, { u"DPTMP"_s, u"Dagafschrift"_s }, { u"DPACCEPT"_s, u"Dagafschrift"_s },
        { u"DPP1"_s, u"Keurcodes"_s }, { u"DPP2"_s, u"Keurcodes"_s }, { u"DPP3"_s, u"Keurcodes"_s },
        { u"DPK1"_s, u"Keurcodes"_s }, { u"DPK2"_s, u"Keurcodes"_s }, { u"DPKEURM"_s, u"Keurcodes"_s },
        { u"DPSW1"_s, u"Sorteerkenmerken"_s }, { u"DPSW2"_s, u"Sorteerkenmerken"_s },
        { u"DPSW3"_s, u"Sorteerkenmerken"_s }, { u"DPSW4"_s, u"Sorteerkenmerken"_s },
        { u"DPSK1"_s, u"Sorteerkenmerken"_s }, { u"DPSK2"_s, u"Sorteerkenmerken"_s },
        { u"DPSK3"_s, u"Sorteerkenmerken"_s }, { u"DPSK4"_s, u"Sorteerkenmerken"_s } };
    std::vector<TOverviewColumn> columns;
    for (const QString &name : LotFieldNames()) {
        const auto caption = captions.find(name);
        const auto band = bands.find(name);
        // Stored columns start hidden, and the visible list further down brings back the ones to
        // show. DPTOMZ, for instance, stays hidden because its typed copy CALC_DPTOMZ is shown in
        // its place.
        columns.push_back({ name, caption != captions.end() ? caption->second : name, QMetaType::QString,
            band != bands.end() ? band->second : QString(), true });
    }
    const auto add = [&](const QString &name, const QString &caption, int type, const QString &band) {
        columns.push_back({ name, caption, type, band, false });
    };
    // The order of these calls fixes the column numbers: the first lands on 65
    // (kProductDescription), the third on 67 (kTurnover) and the last on 74 (kPieces).
    add(u"DPPRODOMS"_s, u"Productomschrijving"_s, QMetaType::QString, u"Partij"_s);
    add(u"DPPRODZOEK"_s, u"Productzoekcode"_s, QMetaType::QString, u"Partij"_s);
    add(u"CALC_DPTOMZ"_s, u"Totaal omzet"_s, QMetaType::Double, u"Aanvoer brief"_s);
    add(u"CALC_DPGPRS"_s, u"Veiling gemiddelde verkoopprijs"_s, QMetaType::Double, u"Aanvoer brief"_s);
    add(u"CALC_DPEGPRS"_s, u"Eigen gemiddelde verkoopprijs"_s, QMetaType::Double, u"Aanvoer brief"_s);
    add(u"CALC_DPAANTEH"_s, u"Totaal aantal fust"_s, QMetaType::Int, u"Partij"_s);
    add(u"CALC_DPAFK"_s, u"Aantal fusten per kar"_s, QMetaType::Int, u"Partij"_s);
    add(u"CALC_DPAK"_s, u"Aantal karren"_s, QMetaType::Int, u"Partij"_s);
    add(u"CALC_DPALB"_s, u"Aantal losse borden"_s, QMetaType::Int, u"Partij"_s);
    add(u"CALC_DPTAANTST"_s, u"Totaal aantal stuks"_s, QMetaType::Int, u"Partij"_s);
    for (int c : OverviewVisibleColumns())
        columns[std::size_t(c)].hidden = false;
    // Calculated columns start out shown, so this pass is what would hide one that is taken out of
    // the visible list.
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (std::find(OverviewVisibleColumns().begin(), OverviewVisibleColumns().end(), int(c))
            == OverviewVisibleColumns().end())
            columns[c].hidden = true;
    return columns;
}

// A text key one step above every key that begins with `text` (same width).
QString NextKey(QString text)
{
    // Looks from the right for a character that can still go up, raises it and fills the places
    // after it with the lowest character. "01" becomes "02", and "0" followed by 0xFF becomes "1"
    // followed by a zero character.
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text[i].unicode() < 0xFF) {
            text[i] = QChar(text[i].unicode() + 1);
            return text.left(i + 1) + QString(text.size() - i - 1, QChar(0));
        }
    }
    // Every character is already at 0xFF or above, so no higher key exists; the empty result ends
    // the caller's walk over the companies.
    return QString();
}

// Gives the search code or the description of a product. The two empty-looking cases differ:
// without a products table the text stays empty, while a blank answer from the table becomes
// "Onbekend".
QString ProductText(TDbfTb *products, const QString &product, bool searchCode)
{
    if (!products)
        return QString();
    const QString text
        = TrimRightSpaces(searchCode ? GetProductField31(products, product) : GetProductDescription(products, product));
    return text.trimmed().isEmpty() ? kUnknown : text;
}

// Rounds the finished sum and not each figure, and writes it with Dutch grouping, so 12345 reads
// "12.345".
QString WholeText(const TOverviewSummary &summary)
{
    return QLocale(QLocale::Dutch).toString(qint64(RoundToInteger(summary.sum)));
}

} // namespace

const std::vector<int> &OverviewVisibleColumns()
{
    // The order is the display order, which the exports follow too. Plain numbers are stored
    // columns, for example 1 for DPPTY and 49 for DPVERKW. An entry must stay below kCount, as
    // MakeColumns uses it as an index without a check.
    static const std::vector<int> columns { 1, 2, 17, 3, 11, ov::kAuctionPrice, ov::kOwnPrice, ov::kTurnover, 49, 23, 5,
        19, 9, 16, 44, 20, 24, ov::kPackages, ov::kCarts, ov::kLayers, ov::kPerCart, ov::kPieces,
        ov::kProductDescription, ov::kProductSearchCode, 18, 25, 31, 32, 33, 34 };
    return columns;
}

const std::vector<TOverviewColumn> &OverviewColumns()
{
    // Built once at the first call; the reference stays good for the rest of the program.
    static const std::vector<TOverviewColumn> columns = MakeColumns();
    return columns;
}

const std::vector<TOverviewColumn> &OverviewTransactionColumns()
{
    // The 15 stored fields take columns 0 to 14 and the calculated ones 15 to 19, matching the
    // constants from kPrice to kBuyerName and the order in which LoadOverviewTransactions fills a
    // row.
    static const std::vector<TOverviewColumn> columns = [] {
        const std::vector<std::pair<QString, QString>> fields { { u"DBDPNR"_s, u"DBDPNR"_s },
            { u"DBTRNR"_s, u"Transactienummer"_s }, { u"DBRLNR"_s, u"Rel. Nr. Koper"_s },
            { u"DBPRSPS"_s, u"DBPRSPS"_s }, { u"DBTOMZ"_s, u"DBTOMZ"_s }, { u"DBADM"_s, u"Adm. Nr. Koper"_s },
            { u"DBVEILTIJD"_s, u"Veiltijdstip"_s }, { u"DBAANTEH"_s, u"DBAANTEH"_s },
            { u"DBAANTPEH"_s, u"DBAANTPEH"_s }, { u"DBRGLNR"_s, u"Regelnr."_s },
            { u"DBILVDT"_s, u"Leverdatum (inverse)"_s }, { u"DBBDR"_s, u"Bedrijfsnummer"_s },
            { u"DBVEIL"_s, u"Veiling"_s }, { u"DBEDIREF"_s, u"EDI referentie"_s },
            { u"DBEDIREFVN"_s, u"EDI referentie volgnr."_s } };
        std::vector<TOverviewColumn> c;
        for (const auto &[name, caption] : fields)
            c.push_back({ name, caption, QMetaType::QString, {}, true });
        c.push_back({ u"CALC_DBPRSPS"_s, u"Verkoopprijs"_s, QMetaType::Double, {}, false });
        c.push_back({ u"CALC_DBTOMZ"_s, u"Omzet"_s, QMetaType::Double, {}, false });
        c.push_back({ u"CALC_DBAANTEH"_s, u"Aantal fust"_s, QMetaType::Int, {}, false });
        c.push_back({ u"CALC_DBAANTPEH"_s, u"Aantal per fust"_s, QMetaType::Int, {}, false });
        c.push_back({ u"DBKOPERNM"_s, u"Kopernaam"_s, QMetaType::QString, {}, false });
        // Still hidden afterwards are the lot number (0) and the raw texts 3, 4, 7 and 8, whose
        // typed copies are shown in their place.
        for (int v : OverviewTransactionVisibleColumns())
            c[std::size_t(v)].hidden = false;
        return c;
    }();
    return columns;
}

const std::vector<int> &OverviewTransactionVisibleColumns()
{
    static const std::vector<int> columns { 1, 2, ot::kPrice, ot::kTurnover, 5, ot::kBuyerName, 6, ot::kPackages,
        ot::kPerPackage, 9, 10, 11, 12, 13, 14 };
    return columns;
}

QVariant OverviewNumber(const QString &text, bool integer)
{
    // An invalid QVariant keeps "no figure" apart from a stored zero: SummarizeOverview skips the
    // first but lets the second count towards the minimum.
    if (text.trimmed().isEmpty())
        return QVariant();
    const double value = TextToFloat(text);
    return integer ? QVariant(int(RoundToInteger(value))) : QVariant(value);
}

std::vector<TOverviewRow> LoadDayStatementOverview(
    TDbfTb &lots, TDbfTb *products, const QString &fromYmd, const QString &toYmd)
{
    std::vector<TOverviewRow> rows;
    // Dates are compared as text here and below, which gives calendar order only while both bounds
    // have the same fixed-width year-month-day form as the table field.
    if (fromYmd.isEmpty() || toYmd.isEmpty() || toYmd < fromYmd)
        return rows;
    // Every seek and Next below relies on this index order; the scope hands the caller's own index
    // back on each way out.
    TIndexScope scope(lots, kLotsByDate);
    const int companyWidth = lots.FieldWidth(kLotCompany);
    // One range of the index per company: (company, from) up to (company,
    // to), then on to the next company.
    QString company(companyWidth, QLatin1Char(' '));
    // Each round handles one company. With two-character numbers and a period of 20240108 to
    // 20240110, the blank start key may land on company "01" at 20231220. That is too early, so
    // ("01", 20240108) is sought, rows are read until a date after 20240110, and NextKey moves the
    // search on to "02".
    while (true) {
        const std::array<QString, 2> start { company, fromYmd };
        lots.FindKeyFields(start, TKeyFields { 2, kLotCompany, kLotSaleYmd });
        if (lots.Eof())
            break;
        // The record found decides the company, so numbers that do not occur in the table cost no
        // rounds of their own.
        company = lots.GetFieldPadded(kLotCompany);
        if (lots.GetFieldText(kLotSaleYmd).trimmed() < fromYmd) {
            // The seek stood before this company's range: seek it again.
            const std::array<QString, 2> again { company, fromYmd };
            lots.FindKeyFields(again, TKeyFields { 2, kLotCompany, kLotSaleYmd });
            if (lots.Eof())
                break;
            // The company has nothing on or after the start date and the seek ran into the next
            // one. The loop starts again with that company, so that its own range is sought from
            // the start date.
            if (lots.GetFieldPadded(kLotCompany) != company) {
                company = lots.GetFieldPadded(kLotCompany);
                continue;
            }
        }
        for (; !lots.Eof() && lots.GetFieldPadded(kLotCompany) == company; lots.Next()) {
            const QString ymd = lots.GetFieldText(kLotSaleYmd).trimmed();
            // Within a company the dates ascend, so the first one past the end closes the range.
            if (ymd > toYmd)
                break;
            // Lots without a company number are left out, although the walk starts at the blank
            // key and so passes them.
            if (ymd < fromYmd || IsBlank(company))
                continue;
            TOverviewRow row;
            row.reserve(ov::kCount);
            // A table with fewer than 65 fields is filled up with empty texts, which keeps the
            // calculated columns at 65 and beyond.
            for (int f = 1; f <= kLotFieldCount; ++f)
                row << (f <= lots.FieldCount() ? lots.GetFieldText(f) : QString());
            const QString product = row[ov::kProductNumber].toString();
            row << ProductText(products, product, false) << ProductText(products, product, true);
            // Appended in the order of columns 67 to 74, each from the stored text it copies:
            // turnover from 14, auction price 13, own price 41, packages 12, per cart 45, carts
            // 46, layers 47 and pieces 10. The flag is true for the columns declared Int.
            row << OverviewNumber(row[14].toString(), false) << OverviewNumber(row[13].toString(), false)
                << OverviewNumber(row[41].toString(), false) << OverviewNumber(row[12].toString(), true)
                << OverviewNumber(row[45].toString(), true) << OverviewNumber(row[46].toString(), true)
                << OverviewNumber(row[47].toString(), true) << OverviewNumber(row[10].toString(), true);
            rows.push_back(row);
        }
        // Steps over whatever is left of this company after the end date without reading it.
        const QString next = NextKey(company);
        if (next.isEmpty())
            break;
        company = next;
    }
    return rows;
}

std::vector<TOverviewRow> LoadOverviewTransactions(
    TDbfTb &buyers, TDbfTb *relations, const QString &company, const QString &lotNumber)
{
    std::vector<TOverviewRow> rows;
    TIndexScope scope(buyers, 1);
    // Cuts or pads a value to the width of its field, because the loop below compares it with the
    // padded field texts; an unpadded "12" would never equal a wider field.
    const auto padded = [&buyers](int field, const QString &value) {
        const int width = buyers.FieldWidth(field);
        return PadRight(value.left(width), std::uint16_t(width), QLatin1Char(' '));
    };
    const std::array<QString, 2> key { padded(12, company), padded(1, lotNumber) };
    buyers.FindKeyFields(key, TKeyFields { 2, 12, 1 });
    // Equal keys lie together in the index, so the first record with another company or lot number
    // ends the consignment.
    for (; !buyers.Eof() && buyers.GetFieldPadded(12) == key[0] && buyers.GetFieldPadded(1) == key[1]; buyers.Next()) {
        TOverviewRow row;
        for (int f = 1; f <= kBuyerFieldCount; ++f)
            row << buyers.GetFieldText(f);
        // Columns 15 to 19 in order: price from 3, turnover from 4, packages from 7, per package
        // from 8, then the buyer's name. Without a relations table the name stays empty but keeps
        // its place.
        row << OverviewNumber(row[3].toString(), false) << OverviewNumber(row[4].toString(), false)
            << OverviewNumber(row[7].toString(), true) << OverviewNumber(row[8].toString(), true)
            << (relations ? GetRelationName(relations, row[ot::kBuyer].toString()) : QString());
        rows.push_back(row);
    }
    return rows;
}

void OverviewOpeningPeriod(const QDate &today, QDate &from, QDate &to)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 1 - 3 = -2 days and
    // a Sunday -6. On a Monday both dates are the same day.
    from = today.addDays(1 - today.dayOfWeek());
    to = today;
}

QString OverviewCurrency(double value, int decimals)
{
    return u"€ "_s + QLocale(QLocale::Dutch).toString(value, 'f', decimals);
}

// Adds up one column over the rows named by rowIndexes, which must be valid positions in rows.
// Values 0.30, null and 0.20 give count 3, valued 2, sum 0.50, minimum 0.20 and maximum 0.30. It
// is meant for the typed columns: a text that is no number would count as a valued 0.
TOverviewSummary SummarizeOverview(
    const std::vector<TOverviewRow> &rows, const std::vector<int> &rowIndexes, int column)
{
    TOverviewSummary summary;
    for (int index : rowIndexes) {
        ++summary.count;
        const QVariant value = rows[std::size_t(index)].value(column);
        if (!value.isValid() || value.isNull())
            continue;
        const double v = value.toDouble();
        // The first figure sets both bounds; starting from the default 0 would make 0 the minimum
        // of any list of positive prices.
        if (summary.valued == 0) {
            summary.minimum = v;
            summary.maximum = v;
        }
        summary.minimum = std::min(summary.minimum, v);
        summary.maximum = std::max(summary.maximum, v);
        summary.sum += v;
        ++summary.valued;
    }
    return summary;
}

namespace {

// The positions 0 to size - 1, so that a total over the whole list goes through the same
// SummarizeOverview as a group.
std::vector<int> AllRows(const std::vector<TOverviewRow> &rows)
{
    std::vector<int> indexes(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        indexes[i] = int(i);
    return indexes;
}

} // namespace

std::vector<std::pair<int, QString>> OverviewFooter(const std::vector<TOverviewRow> &rows)
{
    const std::vector<int> all = AllRows(rows);
    std::vector<std::pair<int, QString>> footer;
    // The line count has no column of its own and stands under the first visible one, DPPTY.
    footer.emplace_back(ov::kLetter, u"Aantal regels: %1"_s.arg(rows.size()));
    footer.emplace_back(ov::kTurnover, OverviewCurrency(SummarizeOverview(rows, all, ov::kTurnover).sum, 3));
    for (int c : { ov::kPackages, ov::kPerCart, ov::kCarts, ov::kLayers, ov::kPieces })
        footer.emplace_back(c, WholeText(SummarizeOverview(rows, all, c)));
    return footer;
}

std::vector<std::pair<int, QString>> OverviewTransactionFooter(const std::vector<TOverviewRow> &rows)
{
    const std::vector<int> all = AllRows(rows);
    std::vector<std::pair<int, QString>> footer;
    footer.emplace_back(ot::kPackages, WholeText(SummarizeOverview(rows, all, ot::kPackages)));
    footer.emplace_back(ot::kPerPackage, WholeText(SummarizeOverview(rows, all, ot::kPerPackage)));
    // Amounts have two decimals here, against three in the footer under the consignments.
    footer.emplace_back(ot::kTurnover, OverviewCurrency(SummarizeOverview(rows, all, ot::kTurnover).sum, 2));
    footer.emplace_back(ot::kPrice, OverviewCurrency(SummarizeOverview(rows, all, ot::kPrice).sum, 2));
    return footer;
}

std::vector<TOverviewGroup> GroupOverview(const std::vector<TOverviewRow> &rows, int column)
{
    std::map<QString, std::vector<int>> byValue;
    // Groups on the text the cell shows, not on the value behind it. Turnovers of 0.2501 and
    // 0.2504 both read "€ 0,250" and share a group, and empty cells form one group of their own.
    // The map sorts as text, so "10" comes before "9".
    for (std::size_t i = 0; i < rows.size(); ++i)
        byValue[OverviewCellText(rows[i], column).trimmed()].push_back(int(i));
    const bool byProduct = column == ov::kVbnProduct || column == ov::kProductNumber;
    std::vector<TOverviewGroup> groups;
    for (auto &[value, indexes] : byValue) {
        TOverviewGroup group;
        group.value = value;
        group.rows = indexes;
        const TOverviewSummary turnover = SummarizeOverview(rows, indexes, ov::kTurnover);
        if (byProduct) {
            // Minimum and maximum skip rows without an own price; a group in which no row has one
            // shows € 0,00 for both.
            const TOverviewSummary price = SummarizeOverview(rows, indexes, ov::kOwnPrice);
            group.summary = u"Laagste gem. eigen verkoopprijs: "_s + OverviewCurrency(price.minimum, 2)
                + u"; Hoogste gem. eigen verkoopprijs: "_s + OverviewCurrency(price.maximum, 2) + u"; Totaalomzet: "_s
                + OverviewCurrency(turnover.sum, 2);
            group.footer.emplace_back(ov::kTurnover, OverviewCurrency(turnover.sum, 2));
        } else {
            group.summary
                = u"Totaalomzet: "_s + OverviewCurrency(turnover.sum, 2) + u"; Aantal: %1"_s.arg(indexes.size());
            group.footer.emplace_back(ov::kTurnover, OverviewCurrency(turnover.sum, 2));
            // Unlike the footer of the whole list, a group's footer leaves out the pieces.
            for (int c : { ov::kPackages, ov::kPerCart, ov::kCarts, ov::kLayers })
                group.footer.emplace_back(c, WholeText(SummarizeOverview(rows, indexes, c)));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

QString OverviewExportFileName(const QString &chosen, TOverviewExportKind *kind)
{
    // Lower-cased for the comparison only; a name that is kept stays as typed. "week" and
    // "week.XLS" both become "week.xlsx", while "week.htm" stays as it is and is written as HTML.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    TOverviewExportKind k = TOverviewExportKind::Html;
    QString name = chosen;
    if (suffix.isEmpty() || suffix == u"xls" || suffix == u"xlsx") {
        k = TOverviewExportKind::Workbook;
        // ".XLS" in any case: the workbook is an .xlsx beside it.
        name = suffix.isEmpty() ? chosen + u".xlsx"_s : chosen.left(chosen.size() - suffix.size()) + u"xlsx"_s;
    } else if (suffix == u"xml") {
        k = TOverviewExportKind::Xml;
    }
    if (kind)
        *kind = k;
    return name;
}

QString OverviewCellText(const TOverviewRow &row, int column)
{
    // value() gives an invalid QVariant for a column beyond the end of the row, so a short row
    // yields an empty text here.
    const QVariant value = row.value(column);
    if (!value.isValid() || value.isNull())
        return QString();
    // The amounts are the only columns with a form of their own; whole numbers come out as plain
    // digits without grouping.
    if (column == ov::kAuctionPrice || column == ov::kOwnPrice || column == ov::kTurnover)
        return OverviewCurrency(value.toDouble(), 3);
    return TrimRightSpaces(value.toString());
}

void WriteOverviewExport(const QString &fileName, TOverviewExportKind kind, const std::vector<TOverviewRow> &rows)
{
    const std::vector<int> &visible = OverviewVisibleColumns();
    const auto &columns = OverviewColumns();
    if (kind == TOverviewExportKind::Workbook) {
        TWorkbookContent content;
        // Cells count from 1: the captions fill row 1 and the first consignment goes to row 2,
        // hence r + 2 below.
        for (int i = 0; i < int(visible.size()); ++i)
            content.SetCell(1, i + 1, columns[std::size_t(visible[std::size_t(i)])].caption);
        for (int r = 0; r < int(rows.size()); ++r) {
            for (int i = 0; i < int(visible.size()); ++i) {
                const int c = visible[std::size_t(i)];
                const QVariant value = rows[std::size_t(r)].value(c);
                // Figures go in as numbers: a spreadsheet sums them.
                const bool number
                    = columns[std::size_t(c)].type != QMetaType::QString && value.isValid() && !value.isNull();
                // Numbers are written with a decimal point and no currency sign or grouping, so
                // 1234.5 goes in as "1234.500" where the other kinds show "€ 1.234,500". A null
                // figure takes the text branch and leaves an empty cell.
                content.SetCell(r + 2, i + 1,
                    number
                        ? QString::number(value.toDouble(), 'f', columns[std::size_t(c)].type == QMetaType::Int ? 0 : 3)
                        : OverviewCellText(rows[std::size_t(r)], c));
            }
        }
        WriteNewWorkbook(fileName, content);
        return;
    }
    // QSaveFile writes to a temporary file that takes the final name only on commit, so a file
    // already there survives a failed export.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            u"Bestand %1 kon niet worden geschreven: %2"_s.arg(fileName, file.errorString()).toStdString());
    if (kind == TOverviewExportKind::Xml) {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(u"Dagafschriften"_s);
        for (const TOverviewRow &row : rows) {
            xml.writeStartElement(u"Partij"_s);
            for (int c : visible)
                xml.writeTextElement(columns[std::size_t(c)].name, OverviewCellText(row, c));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndDocument();
    } else {
        QString html = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Overzicht Dagafschrift</title>"
                       u"</head><body>\n<table border=\"1\">\n<tr>"_s;
        for (int c : visible)
            html += u"<th>"_s + columns[std::size_t(c)].caption.toHtmlEscaped() + u"</th>"_s;
        html += u"</tr>\n"_s;
        for (const TOverviewRow &row : rows) {
            html += u"<tr>"_s;
            for (int c : visible)
                html += u"<td>"_s + OverviewCellText(row, c).toHtmlEscaped() + u"</td>"_s;
            html += u"</tr>\n"_s;
        }
        html += u"</table>\n</body></html>\n"_s;
        // The results of the separate writes need no check: commit fails when one of them failed.
        file.write(html.toUtf8());
    }
    if (!file.commit())
        throw std::runtime_error(
            u"Bestand %1 kon niet worden geschreven: %2"_s.arg(fileName, file.errorString()).toStdString());
}
