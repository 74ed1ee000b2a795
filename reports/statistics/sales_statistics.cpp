/*
 * Reads auction day statements and invoiced orders into one list of sale rows, turns that list
 * into pivot columns or a dBASE table, and arranges the pivot's fields. CollectSalesStatistics
 * checks the open tables and hands over to a TCollector, which walks each main table for the
 * current company, fills a base row and copies it for each buyer, crop or order line beneath.
 * OpenStatisticsTables has to come first. TStatColumn ties the rest together: the column names,
 * the pivot data and the table's fields follow its order, and the layout functions find fields
 * through those names.
 */
#include "reports/statistics/sales_statistics.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/relation.h"
#include "platform/dbase/table.h"
#include "products/product.h"

#include <QDir>
#include <QFile>

#include <QHash>

#include <cmath>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY
constexpr int kBatchNumber = 1;
constexpr int kBatchDateText = 4;
constexpr int kBatchCentre = 6;
constexpr int kBatchYmd = 12;
constexpr int kBatchPackaging = 17;
constexpr int kBatchFinal = 19;
constexpr int kBatchLocation = 20;
constexpr int kBatchQuality = 21;
constexpr int kBatchProduct = 25;
// First of four adjacent fields: the collector reads 32 + i for i from 0 to 3, so 32 to 35.
constexpr int kBatchFirstSortValue = 32;
constexpr int kBatchRegistration = 36;
constexpr int kBatchCompany = 43;
constexpr int kBatchSalesMethod = 50;
constexpr int kBatchGrowingLocation = 53;
constexpr int kBatchesByDate = 3; // company, date, auction centre
// The leading number is the count of fields that follow. The two fields are the first parts of
// index kBatchesByDate, so a search on them fits that order.
const TKeyFields kBatchDateKey { 2, kBatchCompany, kBatchYmd };

// DAGBUY
constexpr int kBuyerBatch = 1;
constexpr int kBuyerRelation = 3;
constexpr int kBuyerTurnover = 5;
constexpr int kBuyerUnits = 8;
constexpr int kBuyerPiecesPerUnit = 9;
constexpr int kBuyerCompany = 12;
const TKeyFields kBuyerBatchKey { 2, kBuyerCompany, kBuyerBatch };

// DAGTLT
constexpr int kCropBatch = 1;
constexpr int kCropCode = 2;
constexpr int kCropPieces = 3;
constexpr int kCropAmount = 4;
constexpr int kCropCompany = 5;
const TKeyFields kCropBatchKey { 2, kCropCompany, kCropBatch };

// ORDER
constexpr int kOrderCompany = 1;
constexpr int kOrderNumber = 2;
constexpr int kOrderBuyer = 4;
constexpr int kOrderCentre = 13;
constexpr int kOrderSalesMethod = 14;
// First of three adjacent date fields; the value of TStatDateKind is added to it, so the enum's
// numbers must keep matching the field order.
constexpr int kOrderEntryYmd = 20;
constexpr int kOrderTemplate = 68;
constexpr int kOrderForecast = 81;
const TKeyFields kOrderCompanyKey { 1, kOrderCompany };

// ORDREG
constexpr int kLineOrder = 1;
constexpr int kLineProduct = 6;
constexpr int kLineProductCode = 7;
constexpr int kLinePackaging = 10;
constexpr int kLinePieces = 13;
constexpr int kLineRegistration = 14;
constexpr int kLineAmount = 16;
constexpr int kLineQuality = 36;
constexpr int kLineDeliver = 41;
constexpr int kLineGrowingLocation = 66;
constexpr int kLineCrop = 67;
// Also the first of four adjacent fields, here 75 to 78.
constexpr int kLineFirstSortValue = 75;
const TKeyFields kLineOrderKey { 1, kLineOrder };

// RELATIE field 1.
constexpr int kRelationNumberWidth = 6;

// Nearest whole number, a half to the even one (the default rounding of
// the floating-point unit).
std::int64_t Whole(double value) { return std::int64_t(std::nearbyint(value)); }
// The blank test comes first, so an empty field counts as 0 and is not handed to the conversion. A
// value of 2.5 gives 2, and 3.5 gives 4.
std::int64_t WholeOf(const QString &text) { return IsBlank(text) ? 0 : Whole(TextToFloat(text)); }
double NumberOf(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

// Brings a value to the width of a key field so that it can equal what GetFieldPadded returns:
// "12" in width 4 becomes two spaces and "12". A longer text is returned whole, not cut.
QString RightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, u' ');
}

// Blank or malformed text gives an invalid QDate, which the pivot data and the STAT table both
// test for.
QDate YmdDate(const QString &ymd) { return QDate::fromString(ymd.trimmed(), u"yyyyMMdd"_s); }

// The date of a batch as its text gives it; the sortable date when the
// text holds none.
QDate BatchDate(const TDbfTb &batches)
{
    const QString text = batches.GetFieldText(kBatchDateText).trimmed();
    if (!text.isEmpty()) {
        // A text that is filled but yields no valid date also falls through to the sortable date
        // below.
        const QDate date = DateTimeToQDate(TextToDate(text));
        if (date.isValid())
            return date;
    }
    return YmdDate(batches.GetFieldText(kBatchYmd));
}

// The relations' and products' texts, looked up once per collection.
class TLookups {
public:
    TLookups(TDbfTb *relations, TDbfTb *products)
        : m_relations(relations)
        , m_products(products)
    {
    }
    // The reference points into the hash, and a later insert may move its entries. Copy both texts
    // (search code first, name second) before asking for another relation.
    const std::pair<QString, QString> &Relation(const QString &number)
    {
        // The trimmed number is the cache key, so padded and unpadded forms of one number share an
        // entry.
        const QString key = number.trimmed();
        auto it = m_relationTexts.constFind(key);
        if (it == m_relationTexts.constEnd()) {
            // The lookups take the number as RELATIE stores it: right-aligned.
            const QString stored = key.rightJustified(kRelationNumberWidth, u' ');
            it = m_relationTexts.insert(
                key, { GetRelationSearchCode(m_relations, stored).trimmed(), GetRelationName(m_relations, stored) });
        }
        return *it;
    }
    // Works like Relation, with the same limit on how long the reference may be used. The pair
    // holds the search code first and the description second.
    const std::pair<QString, QString> &Product(const QString &number)
    {
        const QString key = number.trimmed();
        auto it = m_productTexts.constFind(key);
        if (it == m_productTexts.constEnd()) {
            const QString stored = StoredProductNumber(key);
            // Whatever the lookups return is kept, so a product without texts is not looked up
            // again for each row either.
            it = m_productTexts.insert(
                key, { GetProductField31(m_products, stored).trimmed(), GetProductDescription(m_products, stored) });
        }
        return *it;
    }

private:
    TDbfTb *m_relations;
    TDbfTb *m_products;
    QHash<QString, std::pair<QString, QString>> m_relationTexts;
    QHash<QString, std::pair<QString, QString>> m_productTexts;
};

// Gathers the rows for one selection. It is meant for a single Run, which moves the rows out, and
// it keeps references to the selection and the table list, so both must outlive it.
class TCollector {
public:
    TCollector(const TStatSelection &selection, TDbList &tables, std::function<void()> step)
        : m_selection(selection)
        , m_tables(tables)
        , m_lookups(tables.GetTable(TableIdRELATIE), tables.GetTable(TableIdPROD))
        , m_step(std::move(step))
    {
        // Tests the member because the parameter has been moved from by now. The busy display is
        // made just when there is no callback.
        if (!m_step) {
            m_progress.emplace(QString::fromUtf8(kStatBusyText));
        }
        // As yyyyMMdd text, dates sort like the days they stand for, so the period tests can
        // compare strings directly with the table fields. An invalid date becomes an empty text:
        // an empty start sets no lower limit, while an empty end lets through nothing but blank
        // dates.
        m_fromYmd = selection.from.toString(u"yyyyMMdd"_s);
        m_toYmd = selection.to.toString(u"yyyyMMdd"_s);
    }

    std::vector<TStatRow> Run()
    {
        // The day statements come first, so their rows get the lower StatId numbers when both
        // sources are chosen.
        if (m_selection.dayStatements)
            DayStatements();
        if (m_selection.invoices)
            Invoices();
        // A member is not moved by a plain return; the explicit move avoids copying the whole
        // list.
        return std::move(m_rows);
    }

private:
    // Called for each main record read, before any filter, and again for each row added, so a long
    // run of skipped records still shows progress.
    void Step()
    {
        ++m_steps;
        if (m_step) {
            m_step();
        } else {
            // The optional is filled whenever m_step is empty, so it holds a value in this branch.
            m_progress->Step(m_steps, 0);
        }
    }

    void Add(TStatRow row)
    {
        // Numbered from the list size before the row goes in: the first row gets 1. The unique
        // index that WriteStatisticsTable puts on this column depends on these numbers having no
        // duplicates.
        row.StatId = int(m_rows.size()) + 1;
        m_rows.push_back(std::move(row));
        Step();
    }

    // Walks the company's batches in date order and, for each that passes the filters, reads its
    // crops or its buyers. A batch with no such records adds no row.
    void DayStatements()
    {
        TDbfTb &batches = *m_tables.GetTable(TableIdDAGPTY);
        TDbfTb &buyers = *m_tables.GetTable(TableIdDAGBUY);
        TDbfTb &crops = *m_tables.GetTable(TableIdDAGTLT);
        // The loops below stop at the first record with another key, so they need the tables in
        // key order. In any other order, matching records further on would be missed.
        TIndexScope batchOrder(batches, kBatchesByDate);
        TIndexScope buyerOrder(buyers, 1);
        TIndexScope cropOrder(crops, 1);
        const QString company = RightIn(CurrentCompanyNumber, batches.FieldSize(kBatchCompany));
        const QString start[2] = { company, m_fromYmd };
        // The outcome of the search is not tested here; the loop condition checks for the end of
        // the table and for the company itself.
        batches.FindKeyFields(start, kBatchDateKey);
        for (; !batches.Eof() && batches.GetFieldPadded(kBatchCompany) == company; batches.Next()) {
            Step();
            const QString ymd = batches.GetFieldText(kBatchYmd).trimmed();
            // A batch outside the period is passed over rather than ending the loop, so reading
            // goes on to the company's last batch.
            if (ymd < m_fromYmd || ymd > m_toYmd)
                continue;
            // With allFinal set, this test is skipped and every batch counts; when it is off, a
            // batch needs "J" in its final field.
            if (!m_selection.allFinal && batches.GetFieldText(kBatchFinal).trimmed() != u"J"_s)
                continue;
            // Holds what all rows of the batch share. Each crop or buyer starts from a copy, so
            // fields it does not set keep the batch's value or the default.
            TStatRow base;
            // The period is tested on the sortable date, but the row shows the date from the
            // batch's text when that is valid, so the two can differ.
            base.Datum = BatchDate(batches);
            const QString product = batches.GetFieldText(kBatchProduct);
            base.ProdNr = int(WholeOf(product));
            const auto &productTexts = m_lookups.Product(product);
            base.ProdZoekCd = productTexts.first;
            base.ProdOms = productTexts.second;
            // The centre keeps its padding so that the location starts at the same position in
            // every value; trimming it would shift the location for short centres.
            base.VeilCentr = batches.GetFieldPadded(kBatchCentre) + batches.GetFieldText(kBatchLocation).trimmed();
            base.Fust = batches.GetFieldText(kBatchPackaging).trimmed();
            base.Kwal = batches.GetFieldText(kBatchQuality).trimmed();
            base.RegCd = batches.GetFieldText(kBatchRegistration).trimmed();
            base.VerkWz = batches.GetFieldText(kBatchSalesMethod).trimmed();
            for (int i = 0; i < 4; ++i)
                base.Sort[i] = batches.GetFieldText(kBatchFirstSortValue + i).trimmed();
            base.Teeltlocatie = int(WholeOf(batches.GetFieldText(kBatchGrowingLocation)));
            // Left padded because the child loops compare it with padded fields; a trimmed number
            // would not match.
            const QString batch = batches.GetFieldPadded(kBatchNumber);
            if (m_selection.cropRows) {
                // Taken anew from the width of the company field in this table, which need not be
                // that of DAGPTY.
                const QString cropCompany = RightIn(CurrentCompanyNumber, crops.FieldSize(kCropCompany));
                const QString key[2] = { cropCompany, batch };
                crops.FindKeyFields(key, kCropBatchKey);
                for (; !crops.Eof() && crops.GetFieldPadded(kCropCompany) == cropCompany
                     && crops.GetFieldPadded(kCropBatch) == batch;
                     crops.Next()) {
                    TStatRow row = base;
                    // The crop branch reads no buyer, so all its rows share relation 0 with a
                    // fixed code and name and group together in the pivot.
                    row.RelatieNr = 0;
                    row.RelatieZoekCd = u"ALG"_s;
                    row.RelatieNaam = u"Algemeen"_s;
                    row.Teelt = crops.GetFieldText(kCropCode).trimmed();
                    row.Aantal = WholeOf(crops.GetFieldText(kCropPieces));
                    row.Omzet = NumberOf(crops.GetFieldText(kCropAmount));
                    Add(std::move(row));
                }
            } else {
                const QString buyerCompany = RightIn(CurrentCompanyNumber, buyers.FieldSize(kBuyerCompany));
                const QString key[2] = { buyerCompany, batch };
                buyers.FindKeyFields(key, kBuyerBatchKey);
                for (; !buyers.Eof() && buyers.GetFieldPadded(kBuyerCompany) == buyerCompany
                     && buyers.GetFieldPadded(kBuyerBatch) == batch;
                     buyers.Next()) {
                    TStatRow row = base;
                    const QString relation = buyers.GetFieldText(kBuyerRelation);
                    row.RelatieNr = int(WholeOf(relation));
                    const auto &relationTexts = m_lookups.Relation(relation);
                    row.RelatieZoekCd = relationTexts.first;
                    row.RelatieNaam = relationTexts.second;
                    // Rounded after multiplying: 2.5 pieces in 3 units is 7.5 and gives 8, whereas
                    // rounding 2.5 first would give 2 times 3, or 6.
                    row.Aantal = Whole(NumberOf(buyers.GetFieldText(kBuyerPiecesPerUnit))
                        * NumberOf(buyers.GetFieldText(kBuyerUnits)));
                    row.Omzet = NumberOf(buyers.GetFieldText(kBuyerTurnover));
                    Add(std::move(row));
                }
            }
        }
    }

    // Walks all orders of the company, filters them one by one and adds a row for each delivered
    // line of those that remain.
    void Invoices()
    {
        TDbfTb &orders = *m_tables.GetTable(TableIdORDER);
        TDbfTb &lines = *m_tables.GetTable(TableIdORDREG);
        TIndexScope orderOrder(orders, 1);
        TIndexScope lineOrder(lines, 1);
        // The kind is an offset from the entry date's field: Invoer gives 20, AanvoerAflever 21
        // and VeilVerreken 22.
        const int dateField = kOrderEntryYmd + int(m_selection.dateKind);
        const QString company = RightIn(CurrentCompanyNumber, orders.FieldSize(kOrderCompany));
        const QString start[1] = { company };
        orders.FindKeyFields(start, kOrderCompanyKey);
        for (; !orders.Eof() && orders.GetFieldPadded(kOrderCompany) == company; orders.Next()) {
            Step();
            // Templates, forecasts and orders with a sales method other than "FAC" are left out,
            // so VerkWz is "FAC" in each row from this source.
            if (orders.GetFieldText(kOrderTemplate).trimmed() == u"J"_s
                || orders.GetFieldText(kOrderForecast).trimmed() == u"J"_s
                || orders.GetFieldText(kOrderSalesMethod).trimmed() != u"FAC"_s)
                continue;
            const QString ymd = orders.GetFieldText(dateField).trimmed();
            if (ymd < m_fromYmd || ymd > m_toYmd)
                continue;
            TStatRow base;
            // Here the row's date is the very date the period was tested on, so changing the date
            // kind also changes Datum, Week and Maand.
            base.Datum = YmdDate(ymd);
            const QString buyer = orders.GetFieldText(kOrderBuyer);
            base.RelatieNr = int(WholeOf(buyer));
            const auto &relationTexts = m_lookups.Relation(buyer);
            base.RelatieZoekCd = relationTexts.first;
            base.RelatieNaam = relationTexts.second;
            base.VeilCentr = orders.GetFieldPadded(kOrderCentre);
            base.VerkWz = orders.GetFieldText(kOrderSalesMethod).trimmed();
            // ORDREG holds company and order number together in one field. Both parts must keep
            // their padding, or the joined text would not equal the stored key.
            const QString orderKey = orders.GetFieldPadded(kOrderCompany) + orders.GetFieldPadded(kOrderNumber);
            const QString key[1] = { orderKey };
            lines.FindKeyFields(key, kLineOrderKey);
            for (; !lines.Eof() && lines.GetFieldPadded(kLineOrder) == orderKey; lines.Next()) {
                // Lines without "L" are skipped, not a reason to stop: later lines of the same
                // order may still count.
                if (lines.GetFieldText(kLineDeliver).trimmed() != u"L"_s)
                    continue;
                TStatRow row = base;
                const QString product = lines.GetFieldText(kLineProduct);
                row.ProdNr = int(WholeOf(product));
                // The code comes from the line itself, while the description comes from PROD. For
                // batches both come from PROD.
                row.ProdZoekCd = lines.GetFieldText(kLineProductCode).trimmed();
                row.ProdOms = m_lookups.Product(product).second;
                row.Fust = lines.GetFieldText(kLinePackaging).trimmed();
                row.Kwal = lines.GetFieldText(kLineQuality).trimmed();
                row.RegCd = lines.GetFieldText(kLineRegistration).trimmed();
                for (int i = 0; i < 4; ++i)
                    row.Sort[i] = lines.GetFieldText(kLineFirstSortValue + i).trimmed();
                row.Aantal = WholeOf(lines.GetFieldText(kLinePieces));
                row.Omzet = NumberOf(lines.GetFieldText(kLineAmount));
                row.Teeltlocatie = int(WholeOf(lines.GetFieldText(kLineGrowingLocation)));
                row.Teelt = lines.GetFieldText(kLineCrop).trimmed();
                Add(std::move(row));
            }
        }
    }

    // A reference, not a copy: changing the selection during Run would change the filters halfway.
    const TStatSelection &m_selection;
    TDbList &m_tables;
    TLookups m_lookups;
    std::function<void()> m_step;
    // Holds a value just when no callback was given; it goes with the collector, also when a read
    // throws.
    std::optional<TProgressScope> m_progress;
    QString m_fromYmd;
    QString m_toYmd;
    qint64 m_steps = 0;
    std::vector<TStatRow> m_rows;
};

// Must stand in the order of TStatColumn, because the enum value is the index. The names also
// serve to find fields in the pivot model, so a changed name has to reach the model through
// StatPivotFields.
const char *const kColumnNames[kStatColumnCount] = {
    "StatId",
    "Datum",
    "Week",
    "Maand",
    "RelatieNr",
    "RelatieZoekCd",
    "RelatieNaam",
    "ProdZoekCd",
    "ProdNr",
    "ProdOms",
    "VeilCentr",
    "Fust",
    "Kwal",
    "RegCd",
    "VerkWz",
    "Sort1",
    "Sort2",
    "Sort3",
    "Sort4",
    "Teelt",
    "Teeltlocatie",
    "Decorum",
    "Aantal",
    "Omzet",
};

// Decides which value list of a pivot column is filled. StatPivotData writes by column without
// checking the type, so a change here needs the matching change there; otherwise it would index an
// empty list. A new column counts as text unless it is listed.
TPivotFieldType ColumnType(TStatColumn column)
{
    switch (column) {
    case TStatColumn::StatId:
    case TStatColumn::Week:
    case TStatColumn::Maand:
    case TStatColumn::RelatieNr:
    case TStatColumn::ProdNr:
    case TStatColumn::Teeltlocatie:
    case TStatColumn::Decorum:
    case TStatColumn::Aantal:
        return TPivotFieldType::Integer;
    case TStatColumn::Datum:
        return TPivotFieldType::Date;
    case TStatColumn::Omzet:
        return TPivotFieldType::Float;
    default:
        return TPivotFieldType::Text;
    }
}

QString FieldName(TStatColumn column) { return QString::fromLatin1(kColumnNames[int(column)]); }

} // namespace

std::vector<std::pair<QString, TPivotFieldType>> StatPivotFields()
{
    std::vector<std::pair<QString, TPivotFieldType>> fields;
    for (int i = 0; i < kStatColumnCount; ++i)
        fields.emplace_back(QString::fromLatin1(kColumnNames[i]), ColumnType(TStatColumn(i)));
    return fields;
}

// Turns the rows into columns: first every list is sized to the number of rows, then each row
// writes its values at its own index. Without rows, the columns still exist with their names and
// types.
TPivotData StatPivotData(const std::vector<TStatRow> &rows)
{
    TPivotData data;
    const std::size_t n = rows.size();
    for (int i = 0; i < kStatColumnCount; ++i) {
        TPivotColumn column;
        column.name = QString::fromLatin1(kColumnNames[i]);
        column.type = ColumnType(TStatColumn(i));
        // Each cell starts as filled; the row loop marks the exceptions.
        column.empty.assign(n, false);
        // Dates have no list of their own: they share the integer list, which is why Datum is
        // stored below as a Julian day number.
        if (column.type == TPivotFieldType::Text)
            column.texts.resize(n);
        else if (column.type == TPivotFieldType::Float)
            column.reals.resize(n);
        else
            column.integers.resize(n);
        data.columns.push_back(std::move(column));
    }
    const auto integer
        = [&](TStatColumn c, std::size_t r, std::int64_t value) { data.columns[std::size_t(c)].integers[r] = value; };
    const auto text
        = [&](TStatColumn c, std::size_t r, const QString &value) { data.columns[std::size_t(c)].texts[r] = value; };
    for (std::size_t r = 0; r < n; ++r) {
        const TStatRow &row = rows[r];
        integer(TStatColumn::StatId, r, row.StatId);
        if (row.Datum.isValid()) {
            integer(TStatColumn::Datum, r, row.Datum.toJulianDay());
            // This is the ISO week, which may belong to the neighbouring year: a 1 January on a
            // Friday gives week 53 next to month 1.
            integer(TStatColumn::Week, r, row.Datum.weekNumber());
            integer(TStatColumn::Maand, r, row.Datum.month());
        } else {
            // Week and Maand derive from Datum, so all three are marked empty together; otherwise
            // the row would show their initial zeros as values.
            for (TStatColumn c : { TStatColumn::Datum, TStatColumn::Week, TStatColumn::Maand })
                data.columns[std::size_t(c)].empty[r] = true;
        }
        integer(TStatColumn::RelatieNr, r, row.RelatieNr);
        text(TStatColumn::RelatieZoekCd, r, row.RelatieZoekCd);
        text(TStatColumn::RelatieNaam, r, row.RelatieNaam);
        text(TStatColumn::ProdZoekCd, r, row.ProdZoekCd);
        integer(TStatColumn::ProdNr, r, row.ProdNr);
        text(TStatColumn::ProdOms, r, row.ProdOms);
        text(TStatColumn::VeilCentr, r, row.VeilCentr);
        text(TStatColumn::Fust, r, row.Fust);
        text(TStatColumn::Kwal, r, row.Kwal);
        text(TStatColumn::RegCd, r, row.RegCd);
        text(TStatColumn::VerkWz, r, row.VerkWz);
        // Relies on Sort1 to Sort4 being adjacent in TStatColumn.
        for (int i = 0; i < 4; ++i)
            text(TStatColumn(int(TStatColumn::Sort1) + i), r, row.Sort[i]);
        text(TStatColumn::Teelt, r, row.Teelt);
        integer(TStatColumn::Teeltlocatie, r, row.Teeltlocatie);
        if (row.Decorum)
            integer(TStatColumn::Decorum, r, *row.Decorum);
        else
            data.columns[std::size_t(TStatColumn::Decorum)].empty[r] = true;
        integer(TStatColumn::Aantal, r, row.Aantal);
        data.columns[std::size_t(TStatColumn::Omzet)].reals[r] = row.Omzet;
    }
    return data;
}

bool OpenStatisticsTables(QObject *owner, TDbList &tables)
{
    // The same seven tables are checked in CollectSalesStatistics, so the two lists must be kept
    // alike.
    return OpenDbfTbls(owner,
        { TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdDAGTLT), TTableSpec(TableIdPROD),
            TTableSpec(TableIdRELATIE), TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG) },
        false, tables);
}

std::vector<TStatRow> CollectSalesStatistics(const TStatSelection &selection, TDbList &tables,
                                             const std::function<void()> &step)
{
    // Checked before the collector is built, since its methods dereference the result of GetTable
    // without a test of their own.
    for (int id :
        { TableIdDAGPTY, TableIdDAGBUY, TableIdDAGTLT, TableIdPROD, TableIdRELATIE, TableIdORDER, TableIdORDREG }) {
        if (!tables.GetTable(id) || !tables.GetTable(id)->Active())
            throw std::runtime_error("De tabellen van de verkoopstatistiek zijn niet geopend.");
    }
    TCollector collector(selection, tables, step);
    return collector.Run();
}

void SetInitialStatisticsAreas(TPivotModel &model)
{
    using C = TStatColumn;
    // Starts from an empty layout and places all 24 columns once: two as columns, two as rows, one
    // as data and nineteen as filters. A column added to the enum needs a place here too.
    TPivotModel::TLayout layout;
    // Fields are found by name, so the model must already hold those of StatPivotFields.
    const auto ids = [&](std::initializer_list<C> columns) {
        std::vector<int> fields;
        for (C c : columns)
            fields.push_back(model.FieldIndex(FieldName(c)));
        return fields;
    };
    layout.areas[std::size_t(TPivotArea::Column)] = ids({ C::Maand, C::Week });
    layout.areas[std::size_t(TPivotArea::Row)] = ids({ C::ProdOms, C::ProdNr });
    layout.areas[std::size_t(TPivotArea::Data)] = ids({ C::Aantal });
    layout.areas[std::size_t(TPivotArea::Filter)] = ids({ C::StatId, C::RelatieNr, C::RelatieNaam, C::VeilCentr,
        C::Fust, C::Kwal, C::RegCd, C::VerkWz, C::Sort1, C::Sort2, C::Sort3, C::Sort4, C::Teelt, C::Decorum, C::Omzet,
        C::Datum, C::RelatieZoekCd, C::ProdZoekCd, C::Teeltlocatie });
    model.SetLayout(layout);
}

QStringList StatisticsLayoutNames()
{
    // The order matters to ApplyStatisticsLayout: each pair shares its row fields, with quantities
    // on the even position and turnover on the odd one.
    return { u"Product - aantallen"_s, u"Product - omzet"_s, u"Koper - aantallen"_s, u"Koper - omzet"_s,
        u"Teelt - aantallen"_s, u"Teelt - omzet"_s, u"Veiling - aantallen"_s, u"Veiling - omzet"_s };
}

// Half the position picks the row fields and its remainder the measure: position 3, "Koper -
// omzet", gives 3 / 2 = 1 for the buyer and 3 % 2 = 1 for Omzet.
void ApplyStatisticsLayout(TPivotModel &model, int position)
{
    if (position < 0 || position > 7)
        return;
    using C = TStatColumn;
    // Works on a copy of the current layout, so fields that are not mentioned below stay where the
    // user put them, and the model changes once, at the end.
    TPivotModel::TLayout layout = model.Layout();
    auto &areas = layout.areas;
    // Removes the field from every area before it is placed again, so it cannot end up in two
    // areas.
    const auto take = [&](C c) {
        const int field = model.FieldIndex(FieldName(c));
        for (auto &list : areas)
            std::erase(list, field);
        return field;
    };
    // All fields are taken out before any is put back, so they land at the front in the given
    // order even if some already stood in this area.
    const auto putFirst = [&](TPivotArea area, std::initializer_list<C> columns) {
        auto &list = areas[std::size_t(area)];
        std::vector<int> fields;
        for (C c : columns)
            fields.push_back(take(c));
        list.insert(list.begin(), fields.begin(), fields.end());
    };
    // Clears away what an earlier choice placed. Without this, going from position 0 to 4 would
    // leave ProdOms and ProdNr behind Teelt in the row area.
    for (C c : { C::Aantal, C::Omzet, C::ProdNr, C::ProdOms, C::RelatieNr, C::RelatieNaam, C::Teelt, C::VeilCentr })
        areas[std::size_t(TPivotArea::Filter)].push_back(take(c));
    putFirst(TPivotArea::Data, { position % 2 == 1 ? C::Omzet : C::Aantal });
    putFirst(TPivotArea::Column, { C::Maand, C::Week });
    switch (position / 2) {
    case 0:
        putFirst(TPivotArea::Row, { C::ProdOms, C::ProdNr });
        break;
    case 1:
        putFirst(TPivotArea::Row, { C::RelatieNaam, C::RelatieNr });
        break;
    case 2:
        putFirst(TPivotArea::Row, { C::Teelt });
        break;
    default:
        putFirst(TPivotArea::Row, { C::VeilCentr });
        break;
    }
    model.SetLayout(layout);
}

// With Teelt in the filter or data area the answer is false. The batches are then read per buyer,
// and those rows leave Teelt blank.
bool StatisticsWantsCropRows(const TPivotModel &model)
{
    const TPivotArea area = model.FieldArea(model.FieldIndex(FieldName(TStatColumn::Teelt)));
    return area == TPivotArea::Row || area == TPivotArea::Column;
}

void WriteStatisticsTable(const std::vector<TStatRow> &rows, const QString &folder)
{
    using plonix::dbase::DbfTable;
    using plonix::dbase::FieldDefinition;
    using plonix::dbase::IndexDefinition;
    using plonix::dbase::TableDefinition;
    const QString path = folder + QString::fromLatin1(kStatTableFile);
    // The files of an earlier refresh, in whatever case they were written.
    const QDir directory(folder);
    // All three names are removed if present, including a memo file, although the new table has no
    // memo field.
    for (const QString &name : directory.entryList({ u"stat.dbf"_s, u"stat.mdx"_s, u"stat.dbt"_s }, QDir::Files)) {
        // Stops before anything is created when an old file cannot be removed. The text is
        // converted to the local 8-bit encoding because an exception carries plain bytes.
        if (!QFile::remove(directory.filePath(name)))
            throw std::runtime_error(
                QString(u"Het bestand "_s + directory.filePath(name) + u" kan niet worden verwijderd"_s)
                    .toLocal8Bit()
                    .toStdString());
    }
    auto integer = [](const char *name) { return FieldDefinition { QString::fromLatin1(name), 'N', 11, 0 }; };
    auto text = [](const char *name, int width) { return FieldDefinition { QString::fromLatin1(name), 'C', width, 0 }; };
    TableDefinition definition;
    // The rows below are written by position, not by name, so this list and the sequence of writes
    // must be changed together.
    definition.fields = { integer("STATID"), { u"DATUM"_s, 'D', 8, 0 }, integer("WEEK"), integer("MAAND"),
        integer("RELATIENR"), text("RELATIEZOE", 10), text("RELATIENAA", 40), text("PRODZOEKCD", 10),
        integer("PRODNR"), text("PRODOMS", 35), text("VEILCENTR", 7), text("FUST", 4), text("KWAL", 2),
        text("REGCD", 4), text("VERKWZ", 3), text("SORT1", 3), text("SORT2", 3), text("SORT3", 3),
        text("SORT4", 3), text("TEELT", 8), integer("TEELTLOCAT"), integer("DECORUM"), integer("AANTAL"),
        { u"OMZET"_s, 'N', 20, 4 } };
    IndexDefinition index;
    index.name = u"FIELD1INDE"_s;
    index.expression = u"STATID"_s;
    index.unique = true;
    definition.indexes = { index };
    DbfTable::Create(path, definition, true);
    std::unique_ptr<DbfTable> table = DbfTable::Open(path, plonix::dbase::OpenMode::Exclusive);
    for (const TStatRow &row : rows) {
        table->Append();
        // Running position, counted from 0. The helpers write a value and move on by one, so each
        // column must be either written or stepped over.
        int field = 0;
        auto number = [&](double value) { table->SetDouble(field++, value); };
        auto put = [&](const QString &value) { table->SetString(field++, value); };
        number(row.StatId);
        if (row.Datum.isValid())
            table->SetDate(field, row.Datum);
        // Moves on outside the test, so a missing date leaves DATUM blank without shifting the
        // columns after it.
        ++field;
        // Without a valid date, the table gets 0 for week and month, whereas StatPivotData marks
        // those cells as empty.
        number(row.Datum.isValid() ? row.Datum.weekNumber() : 0);
        number(row.Datum.isValid() ? row.Datum.month() : 0);
        number(row.RelatieNr);
        put(row.RelatieZoekCd);
        put(row.RelatieNaam);
        put(row.ProdZoekCd);
        number(row.ProdNr);
        put(row.ProdOms);
        put(row.VeilCentr);
        put(row.Fust);
        put(row.Kwal);
        put(row.RegCd);
        put(row.VerkWz);
        for (const QString &sort : row.Sort)
            put(sort);
        put(row.Teelt);
        number(row.Teeltlocatie);
        if (row.Decorum)
            table->SetDouble(field, *row.Decorum);
        // As with the date, the position advances even when no value is written.
        ++field;
        // The count passes through a double, which is exact for whole numbers up to 2 to the power
        // 53, well beyond the 11 positions of the column.
        number(double(row.Aantal));
        number(row.Omzet);
        table->Post();
    }
    table->Close();
}
