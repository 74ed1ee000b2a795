/*
 * Builds the rows of an order's cart loading from ORDREG and KARBEL, keeps running totals while
 * packages and layers are edited, and writes the rows back as KARBEL records numbered from 1. Load
 * fills the rows, column widths and totals, so it comes before any edit. ExitQuantityCell then
 * moves the totals by each change, and Warning compares the line side with the cart side. Save
 * works on the rows the caller hands in and finds a row's earlier record by the sequence that Load
 * put into it.
 */
#include "orders/cart_window_rows.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "orders/cart_loading.h"
#include "orders/order.h"

#include <map>

using table_use::PaddedField;
using table_use::TTableUse;
namespace cc = cart_columns;
namespace cf = cart_fields;
namespace lf = order_line_fields;

namespace {

constexpr int kLinesByPosition = order_line_indexes::kByPosition;
// Load relies on this index running by order key and then line number: it searches on those two
// fields and stops at the first record of another line.
constexpr int kCartsByLine = 2;

// The KARBEL field of each cart column.
constexpr std::pair<int, int> kCartColumnFields[] = {
    { cc::kCartNumber, cf::kCartNumber },
    { cc::kTrolley, cf::kTrolley },
    { cc::kPackages, cf::kPackages },
    { cc::kLayers, cf::kLayers },
    { cc::kLetterNumber, cf::kLetterNumber },
    { cc::kLetterVersion, cf::kLetterVersion },
    { cc::kScans, cf::kScanned },
    { cc::kRfid, cf::kRfidNumber },
    { cc::kRfidVersion, cf::kRfidVersion },
};

// The ORDREG field of each line column.
constexpr std::pair<int, int> kLineColumnFields[] = {
    { cc::kKind, lf::kKind },
    { cc::kProduct, lf::kProductSearchCode },
    { cc::kBuyerRemark, lf::kBuyerRemark },
    { cc::kDescription, lf::kDescription },
    { cc::kPackaging, lf::kPackaging },
    { cc::kLinePackages, lf::kPackages },
    { cc::kUnitsPerPackage, lf::kUnitsPerPackage },
    { cc::kPackagesPerLayer, lf::kPackagesPerLayer },
    { cc::kLayersPerCart, lf::kLayersPerCart },
    { cc::kLineCarts, lf::kCarts },
    { cc::kLineLayers, lf::kLayers },
    { cc::kMessageFile, lf::kMessageFile },
    { cc::kMessageTime, lf::kMessageTime },
    { cc::kOrderKey, lf::kOrderKey },
    { cc::kOrderNumber, lf::kOrderNumber },
    { cc::kLineNumber, lf::kLineNumber },
    { cc::kPosition, lf::kPosition },
};

// The fields that are no column and stay with their cart through a save.
constexpr int kKeptFields[] = { cf::kPrinted, cf::kSendStatus, cf::kMainLetter,
    cf::kRegistrationCode, cf::kPosition, cf::kDocketMark, cf::kRemoved, cf::kVirtualLetter };

// Decides which lines Load adds to the totals. Lines of another kind still get their rows, but
// neither their own figures nor those of their carts are summed there.
bool IsProductOrLot(const QString &kind)
{
    const QString k = kind.trimmed();
    return k == QLatin1String("P") || k == QLatin1String("L");
}

// A blank cell stays empty instead of becoming a run of spaces; "7" for a field of width 4 becomes
// three spaces and the 7.
QString RightAligned(const QString &text, int width)
{
    return IsBlank(text) ? QString()
                         : PadLeft(text.trimmed(), std::uint16_t(width), QLatin1Char(' '));
}

} // namespace

// Company and number are trimmed and padded again so that the joined key has the full width of the
// stored one. The loops below compare it with == against padded field values, so a shorter key
// would match nothing.
TCartLoadingRows::TCartLoadingRows(const QString &company, const QString &orderNumber,
    const QString &buyer, const QString &date, const QString &time)
    : m_company(PadLeft(company.trimmed(), order_fields::kCompanyWidth, QLatin1Char(' ')))
    , m_orderNumber(PadOrderNumber(orderNumber.trimmed()))
    , m_orderKey(m_company + m_orderNumber)
    , m_buyer(buyer)
    , m_date(date)
    , m_time(time)
{
}

// Built from the padded key, so a company passed with or without leading spaces yields the same
// text for the same order.
QString TCartLoadingRows::LockItem() const { return QStringLiteral("ORDER:") + m_orderKey; }

QString TCartLoadingRows::SaveQuestion() const
{
    return QStringLiteral("Wijzigingen in Orders ") + m_orderNumber.trimmed();
}

QString TCartLoadingRows::HeaderLeft(const QString &buyerName) const
{
    return QStringLiteral("Order Nr.: ") + m_orderNumber.trimmed() + QStringLiteral("   Relatie: ")
        + buyerName;
}

QString TCartLoadingRows::HeaderRight() const
{
    if (IsBlank(m_time)) {
        return QStringLiteral("Aanvoerdatum / Afleverdatum: ") + m_date;
    }
    return QStringLiteral("Aanvoerdatum / Afleverdatum & tijd: ") + m_date + QStringLiteral("  ")
        + m_time;
}

// The widths are KARBEL field sizes read by Load. A column outside the range gives 0, so a caller
// that pads with the result needs a minimum of its own, as ExitQuantityCell has.
int TCartLoadingRows::CartColumnWidth(int column) const
{
    return column >= 0 && column < cc::kCount ? m_widths[std::size_t(column)] : 0;
}

bool TCartLoadingRows::Load(QObject *owner)
{
    // Reset before the tables are opened, so a failed load does not leave the rows and totals of
    // the previous one standing.
    m_rows.clear();
    m_totals = {};
    TTableUse lineUse(owner, nullptr, TableIdORDREG);
    TTableUse cartUse(owner, nullptr, TableIdKARBEL);
    if (!lineUse || !cartUse) {
        return false;
    }
    TDbfTb &lines = *lineUse.Table();
    TDbfTb &carts = *cartUse.Table();
    for (const auto &[column, field] : kCartColumnFields) {
        m_widths[std::size_t(column)] = carts.FieldSize(field);
    }
    // The two loaded columns are set by hand and kept out of kCartColumnFields, because Save walks
    // that table and would write them to KARBEL as well.
    m_widths[cc::kLoadedPackages] = carts.FieldSize(cf::kPackages);
    m_widths[cc::kLoadedLayers] = carts.FieldSize(cf::kLayers);

    // Copies the current KARBEL record into a row. The loaded columns start equal to the visible
    // amounts because they hold what the totals already include; the stored sequence ties the row
    // to its record for Save.
    auto cartColumns = [&](TCartRow &row, bool counts) {
        for (const auto &[column, field] : kCartColumnFields) {
            row[std::size_t(column)] = PaddedField(carts, field);
        }
        row[cc::kLoadedPackages] = row[cc::kPackages];
        row[cc::kLoadedLayers] = row[cc::kLayers];
        row[cc::kStoredSequence] = PaddedField(carts, cf::kSequence);
        if (counts) {
            m_totals.cartPackages += TextToFloat(row[cc::kPackages]);
            m_totals.cartLayers += TextToFloat(row[cc::kLayers]);
        }
    };

    TIndexScope lineIndex(lines, kLinesByPosition);
    TIndexScope cartIndex(carts, kCartsByLine);
    const QString key[1] = { m_orderKey };
    // The search only sets the starting place; the loop tests the key itself. An order without
    // lines therefore gives no rows and still returns true.
    lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    for (; !lines.Eof() && PaddedField(lines, lf::kOrderKey) == m_orderKey; lines.Next()) {
        TCartRow lineRow;
        for (const auto &[column, field] : kLineColumnFields) {
            lineRow[std::size_t(column)] = PaddedField(lines, field);
        }
        const bool counts = IsProductOrLot(lineRow[cc::kKind]);
        const QString lineKey[2] = { m_orderKey, lineRow[cc::kLineNumber] };
        carts.FindKeyFields(lineKey, TKeyFields { 2, cf::kOrderKey, cf::kLineNumber });
        bool first = true;
        // Further carts wait here because the first one is merged into the line's own row, which
        // must come before them. A line with three carts gives three rows: the line with its first
        // cart, then two rows holding cart columns only.
        std::vector<TCartRow> further;
        for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == m_orderKey
             && PaddedField(carts, cf::kLineNumber) == lineRow[cc::kLineNumber];
             carts.Next()) {
            if (first) {
                cartColumns(lineRow, counts);
                first = false;
            } else {
                TCartRow cartRow;
                cartColumns(cartRow, counts);
                further.push_back(cartRow);
            }
        }
        // A line without carts shows its own figures and counts them on the cart side too, so it
        // causes no difference in Warning. Its stored sequence stays blank, so Save writes it as a
        // new cart without kept fields.
        if (first) {
            lineRow[cc::kCartNumber] = PaddedField(lines, lf::kFirstCart);
            lineRow[cc::kPackages] = lineRow[cc::kLinePackages];
            lineRow[cc::kLayers] = lineRow[cc::kLineLayers];
            lineRow[cc::kLoadedPackages] = lineRow[cc::kPackages];
            lineRow[cc::kLoadedLayers] = lineRow[cc::kLayers];
            if (counts) {
                m_totals.cartPackages += TextToFloat(lineRow[cc::kPackages]);
                m_totals.cartLayers += TextToFloat(lineRow[cc::kLayers]);
            }
        }
        if (counts) {
            m_totals.linePackages += TextToFloat(lineRow[cc::kLinePackages]);
            m_totals.lineLayers += TextToFloat(lineRow[cc::kLineLayers]);
            m_totals.lineCarts += TextToFloat(lineRow[cc::kLineCarts]);
        }
        m_rows.push_back(lineRow);
        m_rows.insert(m_rows.end(), further.begin(), further.end());
    }
    return true;
}

// Expects the packages or the layers column. The loaded column holds the amount already in the
// total, so only the difference is added: 10 changed to 12 adds 2, and 10 cleared takes 10 off.
// Text that is no number returns false and counts as 0; the cell keeps the text while the loaded
// column is emptied, so a later correction adds its full amount.
bool TCartLoadingRows::ExitQuantityCell(TCartRow &row, int column)
{
    const bool packages = column == cc::kPackages;
    const int loadedColumn = packages ? cc::kLoadedPackages : cc::kLoadedLayers;
    QString &cell = row[std::size_t(column)];
    bool accepted = true;
    double value = 0;
    if (!IsBlank(cell)) {
        if (StartsLikeNumber(cell)) {
            value = double(RoundToInteger(TextToFloat(cell)));
            cell = PadLeft(QString::number(std::int64_t(value)),
                std::uint16_t(std::max(1, CartColumnWidth(column))), QLatin1Char(' '));
        } else {
            accepted = false;
        }
    }
    double &total = packages ? m_totals.cartPackages : m_totals.cartLayers;
    total += value - TextToFloat(row[std::size_t(loadedColumn)]);
    row[std::size_t(loadedColumn)] = accepted ? cell : QString();
    return accepted;
}

bool TCartLoadingRows::IsKnownRfidVersion(QObject *owner, const QString &code)
{
    if (IsBlank(code)) {
        return true;
    }
    TTableUse use(owner, nullptr, TableIdKEUZE);
    if (!use) {
        return false;
    }
    TDbfTb &choices = *use.Table();
    const QString key[2] = { table_use::KeyValueFor(choices, 1, QStringLiteral("RFIDRVER")),
        table_use::KeyValueFor(choices, 2, code) };
    // An empty key value for the code is refused before the search, so only a code with a usable
    // key can be found under RFIDRVER.
    return !key[1].isEmpty() && choices.FindKeyFields(key, TKeyFields { 2, 1, 2 });
}

// Empty when both pairs agree; both sentences can appear together. Lines with 10 packages against
// carts with 6 and 3 give the first one. The lines' cart figure, lineCarts, takes no part.
QString TCartLoadingRows::Warning() const
{
    QString text;
    if (DifferentValue4(m_totals.linePackages, m_totals.cartPackages)) {
        text += QStringLiteral("Ongelijk aantal fusten. ");
    }
    if (DifferentValue4(m_totals.lineLayers, m_totals.cartLayers)) {
        text += QStringLiteral("Ongelijk aantal legborden. ");
    }
    return text;
}

// Writes the rows in the order given, then clears the order's records beyond the last number used.
// The rows keep the sequences they were loaded with, so load them again before another Save: the
// renumbering may have given such a sequence to a different cart.
bool TCartLoadingRows::Save(QObject *owner, const std::vector<TCartRow> &rows)
{
    TTableUse use(owner, nullptr, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    const TKeyFields recordKey { 2, cf::kOrderKey, cf::kSequence };
    {
        // The order's records as stored before this save, by KBVNR: the
        // renumbering below overwrites them.
        std::map<QString, TStrList> stored;
        {
            TIndexScope scope(carts, 1);
            const QString key[1] = { m_orderKey };
            carts.FindKeyFields(key, TKeyFields { 1, cf::kOrderKey });
            for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == m_orderKey; carts.Next()) {
                TStrList values;
                carts.ReadRecordToList(values, cf::kFieldCount);
                stored[values.Get(cf::kSequence).trimmed()] = values;
            }
        }
        const int sequenceWidth = carts.FieldSize(cf::kSequence);
        int count = 0;
        QString lineNumber;
        for (const TCartRow &row : rows) {
            if (IsBlank(row[cc::kPackages])) {
                continue;
            }
            if (!IsBlank(row[cc::kProduct])) {
                lineNumber = row[cc::kLineNumber];
            } else if (lineNumber.isEmpty()) {
                continue;
            }
            // Only rows that are written count, so the sequences have no gaps: when the second of
            // three rows has blank packages, the third is stored as 2.
            ++count;
            TStrList values;
            values.Put(cf::kFieldCount, QString());
            // The copy matters when rows shift. If line A has no record and line B holds sequence
            // 1, A is saved as 1 and B as 2; B's kept fields must come from the copy of 1, since
            // the table now holds A there.
            const auto old = stored.find(row[cc::kStoredSequence].trimmed());
            if (!IsBlank(row[cc::kStoredSequence]) && old != stored.end()) {
                for (const int field : kKeptFields) {
                    values.Put(field, old->second.Get(field));
                }
            }
            values.Put(cf::kOrderKey, m_orderKey);
            values.Put(cf::kOrderNumber, m_orderNumber);
            values.Put(cf::kLineNumber, lineNumber);
            values.Put(cf::kSequence,
                PadLeft(QString::number(count), std::uint16_t(sequenceWidth), QLatin1Char(' ')));
            for (const auto &[column, field] : kCartColumnFields) {
                const QString &cell = row[std::size_t(column)];
                // The two RFID columns are stored as they stand in the cell; the others are
                // right-aligned to their field width.
                values.Put(field,
                    column == cc::kRfid || column == cc::kRfidVersion
                        ? cell
                        : RightAligned(cell, carts.FieldSize(field)));
            }
            values.Put(cf::kCompany, m_company);
            TIndexScope scope(carts, 1);
            carts.SaveListByKey(values, cf::kFieldCount, recordKey);
        }
        // The records beyond the last row written.
        TIndexScope scope(carts, 1);
        const QString surplus[2] = { m_orderKey,
            PadLeft(QString::number(count + 1), std::uint16_t(sequenceWidth), QLatin1Char(' ')) };
        carts.FindKeyFields(surplus, recordKey);
        while (!carts.Eof() && PaddedField(carts, cf::kOrderKey) == m_orderKey) {
            const double sequence = TextToFloat(PaddedField(carts, cf::kSequence));
            // Records 1 to count were just written and must survive, wherever the search lands.
            if (sequence >= 1 && sequence <= count) {
                carts.Next();
                continue;
            }
            carts.BlankRecord(carts.FieldCount());
            // The search starts again because blanking takes the record out of the order's key
            // range, which is also what lets the loop end. With five records stored and three
            // written, it clears 4, then 5, and then meets no more of the order.
            carts.FindKeyFields(surplus, recordKey);
        }
    }
    return true;
}

// Clears the stored records only; the rows and totals in memory stay as they are until the next
// Load.
bool TCartLoadingRows::DeleteAll(QObject *owner)
{
    TTableUse use(owner, nullptr, TableIdKARBEL);
    if (!use) {
        return false;
    }
    const QString key[1] = { m_orderKey };
    use->BlankRecordsWithKey(key, TKeyFields { 1, cf::kOrderKey });
    return true;
}
