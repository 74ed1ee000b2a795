/*
 * Holds the lines of one received order in memory for a grid window, checks and recalculates them
 * as cells are left, and writes them back to FEORDR and the tables beside it. LoadLines fills the
 * rows and remembers the stored texts; CellExit judges what was typed against them and answers
 * where the cursor goes. A new row's characteristics reach FEORDS before the row itself is stored,
 * under a provisional key, so a window that closes without saving needs DiscardUnsavedLines.
 * SaveAll looks for missing values, then for changed ones, writes the rows, marks the header
 * handled and finally deletes lines that were taken out. m_loaded (stored numbers not rewritten
 * yet) and m_written (numbers of the running save) carry the bookkeeping between these steps.
 */
#include "florecom/received_order_lines.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "edi/florecom_order_queries.h"
#include "edi/florecom_orders.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "orders/relation_products.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_compositions.h"
#include "products/product_load.h"
#include "products/product_sortings.h"
#include "products/product_stock.h"
#include "products/vbn_products.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

using namespace fe_lines;

namespace fe_lines {

// Maps a grid column to its FEORDR field. A 0 stands for a column without a field, whose text
// comes from a member of TFeLine or is empty. A field listed twice has one slot in the line, so
// both columns read and write the same text.
const std::array<int, kColumnCount> kColumnFields = {
    // The visible columns.
    2, 5, 6, 7, 8, 27, 46, 24, 9, 0, 29, 18, 26, 65, 17, 64, 0, 11, 21, 22, 25, 44, 43, 12, 69, 13, 14, 15, 16,
    40, 30, 63, 62, 67, 68, 75, 0, 36, 37, 38, 39, 23, 89, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88,
    // The hidden ones: key and codes, the remembered carts and packages,
    // the received values, the remembered status to layers, the marker.
    1, 3, 4, 10, 19, 20, 25, 29, 41, 42, 45, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 0, 5, 7, 8, 17, 22, 0};

// Answers the first column that shows the field, and the visible columns come first: field 5
// stands at column 1 and again among the hidden ones, and the answer is 1. SaveRow leans on the -1
// to find fields it must take from the stored record.
int ColumnOfField(int field)
{
    // Without this test field 0 would match the first column that has no field.
    if (field <= 0) {
        return -1;
    }
    for (int c = 0; c < kColumnCount; ++c) {
        if (kColumnFields[std::size_t(c)] == field) {
            return c;
        }
    }
    return -1;
}

} // namespace fe_lines

namespace {

// For the left-aligned parts of a key. Line numbers are right-aligned and go through PadLeft;
// mixing the two gives a key that finds nothing.
QString Padded(const QString &text, int width) { return PadRight(text, std::uint16_t(width), QLatin1Char(' ')); }

// Compares exactly, blanks and case included, so callers pass trimmed text.
bool IsOneOf(const QString &text, std::initializer_list<const char *> values)
{
    for (const char *value : values) {
        if (text == QLatin1String(value)) {
            return true;
        }
    }
    return false;
}

// The fields the lines window has no column for: a save takes them from the
// stored line.
bool HasColumn(int field) { return ColumnOfField(field) >= 0; }

} // namespace

// ---- TFeLine ----

QString TFeLine::Get(int field) const
{
    // Slot 0 stays unused because field numbers start at 1. A number outside the slots reads as
    // empty, which lets Cell pass on the 0 of a column without a field.
    return field > 0 && field < kFieldSlots ? f[std::size_t(field)] : QString();
}

void TFeLine::Set(int field, const QString &text)
{
    // A number outside the slots is dropped silently, so SetCell on a column without a field
    // changes nothing.
    if (field > 0 && field < kFieldSlots) {
        f[std::size_t(field)] = text;
    }
}

double TFeLine::Number(int field) const { return TextToFloat(Trimmed(field)); }

// The remembered texts live beside the current ones. They hold a field as it was loaded or last
// accepted, and the cell exits compare with them to see whether something really changed or to put
// the old text back.
QString TFeLine::Remembered(int field) const
{
    return field > 0 && field < kFieldSlots ? remembered[std::size_t(field)] : QString();
}

void TFeLine::Remember(int field, const QString &text)
{
    if (field > 0 && field < kFieldSlots) {
        remembered[std::size_t(field)] = text;
    }
}

QString TFeLine::Cell(int column) const
{
    // These columns are answered from members before the field map is consulted, as the map has no
    // field to offer for them.
    switch (column) {
    case kUnitTextColumn: return unitText;
    case kCartTypeTextColumn: return cartTypeText;
    case kEndCustomerColumn: return endCustomer;
    case kMarkerColumn: return marker;
    default: break;
    }
    // Comes after the switch and guards the array access below; a column outside the grid reads as
    // empty.
    if (column < 0 || column >= kColumnCount) {
        return QString();
    }
    return Get(kColumnFields[std::size_t(column)]);
}

// The counterpart of Cell with the same order of cases. It neither checks nor formats the text and
// does not touch the remembered value; that is left to CellExit.
void TFeLine::SetCell(int column, const QString &text)
{
    switch (column) {
    case kUnitTextColumn: unitText = text; return;
    case kCartTypeTextColumn: cartTypeText = text; return;
    case kEndCustomerColumn: endCustomer = text; return;
    case kMarkerColumn: marker = text; return;
    default: break;
    }
    if (column >= 0 && column < kColumnCount) {
        Set(kColumnFields[std::size_t(column)], text);
    }
}

// ---- the lock ----

QString FeOrderLockItem(const QString &orderKey)
{
    // The 40 hex digits of the SHA-1 are cut to 24, so the item is 30 characters long with its
    // prefix, however wide the order key is. The padding is hashed too: both sides of a lock must
    // build the key with the same field widths, or they lock different items.
    const QByteArray hash = QCryptographicHash::hash(orderKey.toUtf8(), QCryptographicHash::Sha1).toHex();
    return u"FEORD:"_s + QString::fromLatin1(hash.left(24)).toUpper();
}

// ---- tables ----

QStringList FeOrderLineTableNames()
{
    // The tables that stay open with the window. CodeExists is also asked about VALUTA and ETIKS,
    // which are not listed here; it obtains its table through TTableUse.
    return {u"FEORDR"_s, u"FEORDS"_s, u"FEORDL"_s, u"FEORDC"_s,  u"FEORDRC"_s, u"FUST"_s,   u"VBNPROD"_s,
            u"RELATIE"_s, u"PROD"_s,  u"PRDSRT"_s, u"PRDSS"_s,   u"SRTKMGW"_s, u"KEUZE"_s,  u"DCSALDO"_s,
            u"INSTEL"_s, u"RELPROD"_s, u"REGCD"_s, u"PRODBEL"_s, u"VBNSCD"_s};
}

bool OpenFeOrderLineTables(QObject *owner, TDbList &tables)
{
    std::vector<TTableSpec> specs;
    for (const QString &name : FeOrderLineTableNames()) {
        specs.emplace_back(name);
    }
    return OpenDbfTbls(owner, specs, false, tables);
}

// ---- the model ----

TFeOrderLinesModel::TFeOrderLinesModel(QObject *owner, TDbList &tables, const TStrList &header, bool writable)
    : m_owner(owner), m_tables(tables), m_header(header), m_writable(writable)
{
    // The key in the widths of the order table as it is, so that a widened
    // order identification keys its lines as the intake did.
    table_use::TTableUse orders(nullptr, nullptr, TableIdFEORD);
    // Without an order table or an order identification the key stays empty. LoadLines then
    // answers true with no rows, and DeleteAll does nothing.
    if (orders && !IsBlank(m_header.Get(2))) {
        m_orderKey = FeOrderKeyOf(*orders.Table(), m_header.Get(1), m_header.Get(2), m_header.Get(17));
    }
}

TDbfTb *TFeOrderLinesModel::Table(int tableId) const { return m_tables.GetTable(tableId); }

// Widths of FEORDR alone; the other tables are asked for their own. The answer is 0 without the
// table or for a field it does not have, so code that subtracts from it must allow for that.
int TFeOrderLinesModel::FieldWidth(int field) const
{
    TDbfTb *lines = Table(TableIdFEORDR);
    return lines != nullptr && field >= 1 && field <= lines->FieldCount() ? lines->FieldWidth(field) : 0;
}

QString TFeOrderLinesModel::OrderKey() const { return m_orderKey; }

QString TFeOrderLinesModel::LineKey(TFeLine &line)
{
    QString number = line.Trimmed(kLineNumber);
    if (number.isEmpty()) {
        // No stored line number contains "~": the records of a new line
        // cannot be taken for those of another.
        if (line.provisionalNumber.isEmpty()) {
            // LoadLines does not reset the counter, so a number handed out before a reload is not
            // given again by this model.
            line.provisionalNumber = QStringLiteral("~%1").arg(++m_provisional);
        }
        number = line.provisionalNumber;
    }
    return Padded(m_orderKey, FieldWidth(kOrderKey)) +
           PadLeft(number, std::uint16_t(FieldWidth(kLineNumber)), QLatin1Char(' '));
}

// Blanks the FEORDS records of one line. Blanking changes the key the index is sorted on, so the
// loop searches from the start of the key again instead of stepping on with Next.
void TFeOrderLinesModel::BlankCharacteristicsOf(const QString &lineKey)
{
    TDbfTb *table = Table(TableIdFEORDS);
    if (table == nullptr) {
        return;
    }
    TIndexScope scope(*table, 1);
    const QString padded = Padded(lineKey, table->FieldWidth(1));
    // The bound ends the loop even if a record should keep its key after the call below.
    for (int guard = 0; guard < 100000; ++guard) {
        const QString search[2] = {padded, QString()};
        // The first number in TKeyFields is the count of fields, the rest are the fields
        // themselves. With an empty second part no exact hit is expected, so the result is ignored
        // and the record the search stops at is tested instead.
        table->FindKeyFields(search, TKeyFields{2, 1, 2});
        if (table->Eof() || table->GetFieldPadded(1) != padded) {
            return;
        }
        table->BlankRecord();
    }
}

// Moves the characteristics of a line to another key. A record written with the new key drops out
// of the old one, so the search is repeated until nothing is left under it. The two keys must
// differ, or the same record would be found until the bound is reached; SaveRow meets this because
// the old key contains "~".
void TFeOrderLinesModel::RekeyCharacteristics(const QString &from, const QString &to)
{
    TDbfTb *table = Table(TableIdFEORDS);
    if (table == nullptr) {
        return;
    }
    TIndexScope scope(*table, 1);
    const QString padded = Padded(from, table->FieldWidth(1));
    for (int guard = 0; guard < 100000; ++guard) {
        const QString search[2] = {padded, QString()};
        table->FindKeyFields(search, TKeyFields{2, 1, 2});
        if (table->Eof() || table->GetFieldPadded(1) != padded) {
            return;
        }
        table->SetFieldAndPost(1, to);
    }
}

// Removes from FEORDS what unsaved rows have already written there. The rows themselves stay in
// memory.
void TFeOrderLinesModel::DiscardUnsavedLines()
{
    for (TFeLine &line : m_rows) {
        // The provisional number is tested before LineKey is called, since LineKey would otherwise
        // create one for a row that has no records under it.
        if (!line.provisionalNumber.isEmpty() && line.Trimmed(kLineNumber).isEmpty()) {
            BlankCharacteristicsOf(LineKey(line));
        }
    }
}

// Looks up a key in the leading fields of an index. On success the table stays on the record
// found, and ChoiceField4, ProductExit, ProductText and LoadLines read their values from it
// directly afterwards, before another lookup can move it.
bool TFeOrderLinesModel::CodeExists(int tableId, int indexNumber, const QStringList &key) const
{
    table_use::TTableUse use(nullptr, Table(tableId), tableId);
    if (!use) {
        return false;
    }
    TDbfTb &table = *use.Table();
    TIndexScope scope(table, indexNumber);
    const TKeyFields &map = table.KeyMap();
    // The key map starts with its own count. A key with more parts than the index is refused here;
    // a shorter one uses the leading fields: the map {2, 1, 2} with a one-part key gives the
    // fields {1, 1}.
    if (map.empty() || std::size_t(map[0]) < std::size_t(key.size()) || map.size() < std::size_t(key.size()) + 1) {
        return false;
    }
    TKeyFields fields{std::uint16_t(key.size())};
    for (int i = 0; i < key.size(); ++i) {
        fields.push_back(map[std::size_t(i) + 1]);
    }
    // Codes are kept left-aligned in some tables and right-aligned in others:
    // an exact hit in either counts.
    for (const bool right : {false, true}) {
        // Code "7" in a field of width 3 is tried as "7  " and then as "  7". All parts of a key
        // get the same alignment in one pass, so the list name of a choice is shifted along with
        // its code.
        std::vector<QString> values;
        for (int i = 0; i < key.size(); ++i) {
            const int width = table.FieldWidth(fields[std::size_t(i) + 1]);
            // Trimming first lets callers pass padded texts, such as the "KARTYPE " of the choice
            // lists or a value straight from a record.
            const QString bare = key[i].trimmed();
            values.push_back(right ? PadLeft(bare, std::uint16_t(width), QLatin1Char(' '))
                                   : PadRight(bare, std::uint16_t(width), QLatin1Char(' ')));
        }
        if (!table.FindKeyFields(values, fields)) {
            continue;
        }
        bool equal = true;
        for (int i = 0; i < key.size(); ++i) {
            // A reported hit counts after all parts agree over the full field width; a mere
            // beginning of a code is not enough.
            equal = equal && table.GetFieldPadded(fields[std::size_t(i) + 1]) == values[std::size_t(i)];
        }
        if (equal) {
            return true;
        }
    }
    return false;
}

bool TFeOrderLinesModel::ChoiceExists(const QString &list, const QString &code) const
{
    // A blank code is refused before the search, so a choice the buyer left out counts as unknown.
    return !IsBlank(code) && CodeExists(TableIdKEUZE, 1, {list, code});
}

void TFeOrderLinesModel::ShowLogged(const QString &text, double seconds)
{
    // Without a message logger the text is dropped and the caller goes on as usual.
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    }
}

QString TFeOrderLinesModel::PackagingStockProduct(const QString &packaging) const
{
    return GetFustStockProduct(Table(TableIdFUST), packaging);
}

QString TFeOrderLinesModel::ChoiceField4(const QString &list, const QString &code) const
{
    // An unknown code gives an empty text. The existence check is also what positions KEUZE for
    // the read below.
    if (IsBlank(code) || !CodeExists(TableIdKEUZE, 1, {list, code})) {
        return QString();
    }
    // CodeExists leaves the list's own table on the record it found.
    return Table(TableIdKEUZE) != nullptr ? Table(TableIdKEUZE)->GetFieldPadded(4).trimmed() : QString();
}

// ---- loading ----

void TFeOrderLinesModel::ApplyCodeChecks(TFeLine &line)
{
    // Gathers the names of the failing fields, each with a comma before it. A blank currency
    // passes, while a blank price condition, cart type, unit, VBN code or packaging counts as
    // invalid.
    QString invalid;
    if (!ChoiceExists(u"PRYSCOND"_s, line.Get(kPriceCondition))) {
        invalid += u",Prijsconditie verkoopprijs"_s;
    }
    if (!line.Trimmed(kCurrency).isEmpty() && !CodeExists(TableIdVALUTA, 1, {line.Get(kCurrency)})) {
        invalid += u",Valuta verkoopprijs"_s;
    }
    const bool cartTypeKnown = ChoiceExists(u"KARTYPE "_s, line.Get(kCartType));
    // The cell shows the text of the code, or "***" while the code in the line stays as it was
    // received.
    line.cartTypeText = cartTypeKnown ? ChoiceField4(u"KARTYPE "_s, line.Get(kCartType)) : u"***"_s;
    if (!cartTypeKnown) {
        invalid += u",Kartype"_s;
    }
    const bool unitKnown = ChoiceExists(u"MEASURE "_s, line.Get(kOrderUnit));
    line.unitText = unitKnown ? ChoiceField4(u"MEASURE "_s, line.Get(kOrderUnit)) : u"***"_s;
    if (!unitKnown) {
        invalid += u",Eenheid"_s;
    }
    if (IsBlank(line.Get(kVbnCode)) || !CodeExists(TableIdVBNPROD, 1, {line.Get(kVbnCode)})) {
        invalid += u",VBN Product"_s;
    }
    if (IsBlank(line.Get(kPackaging)) || !CodeExists(TableIdFUST, 1, {line.Get(kPackaging)})) {
        invalid += u",Fustcode"_s;
    }
    // With valid codes the status is left alone; a line that lacks pieces per package, pieces per
    // cart or layers per cart is merely marked.
    if (invalid.isEmpty()) {
        if (line.Trimmed(kPiecesPerPackage).isEmpty() || line.Trimmed(kPiecesPerCart).isEmpty() ||
            line.Trimmed(kLayersPerCart).isEmpty()) {
            line.marker = kMarkerIncompleteLoading;
        }
        return;
    }
    const int width = FieldWidth(kRemark);
    // mid(1) drops the leading comma. The opening text is 31 characters, so cutting the names at
    // width - 32 keeps the whole below the width of the remark: with width 60, 28 characters of
    // names and 59 in all. The max is needed because left() with a negative length returns the
    // whole string.
    line.checkText = u"Ongeldige waarde gevonden bij: "_s + invalid.mid(1).left(std::max(0, width - 32));
    // The line is rejected straight away in memory. The received status was remembered before this
    // call, so StatusExit can bring it back.
    line.Set(kStatus, u"A"_s);
    line.marker = kMarkerInvalidCode;
}

// Replaces the rows by the stored lines of the order. False means that a table is missing; an
// order without a key or without lines is a success with no rows. The old rows are gone in either
// case, together with unsaved input.
bool TFeOrderLinesModel::LoadLines()
{
    m_rows.clear();
    m_loaded.clear();
    m_written.clear();
    m_changed = false;
    TDbfTb *lines = Table(TableIdFEORDR);
    if (lines == nullptr || Table(TableIdKEUZE) == nullptr || Table(TableIdPROD) == nullptr) {
        return false;
    }
    // Returning here matters: a blank key would otherwise be searched for as if it were an order.
    if (m_orderKey.isEmpty()) {
        return true;
    }
    TIndexScope scope(*lines, 1);
    const QString key = Padded(m_orderKey, lines->FieldWidth(kOrderKey));
    const QString search[2] = {key, QString()};
    lines->FindKeyFields(search, TKeyFields{2, 1, 2});
    // Fields past the slots of TFeLine are not read. SaveRow uses the same bound, so they are not
    // written from the line either.
    const int count = std::min(lines->FieldCount(), kFieldSlots - 1);
    std::vector<TFeLine> read;
    // Index 1 keeps an order's lines together, so the first record with another key ends the
    // order. All lines are copied before the checks below start their own searches.
    for (; !lines->Eof() && lines->GetFieldPadded(kOrderKey) == key; lines->Next()) {
        TFeLine line;
        for (int n = 1; n <= count; ++n) {
            line.Set(n, lines->GetFieldPadded(n));
        }
        read.push_back(line);
    }
    for (TFeLine &line : read) {
        // Taken before the description is filled in and before ApplyCodeChecks can reject the
        // line, so these are the values as stored. An empty remembered description later tells
        // CellExit that the text may be changed freely.
        for (int field : {kStatus, kProduct, kDescription, kPackaging, kPiecesPerPackage, kPiecesPerCart,
                          kLayersPerCart, kCarts, kPackages}) {
            line.Remember(field, line.Get(field));
        }
        // Kept exactly as padded in the table, because SaveRow looks the number up in this list by
        // plain comparison.
        m_loaded << line.Get(kLineNumber);
        // A line the buyer sent without a description shows the grower's
        // own product's.
        if (line.Trimmed(kDescription).isEmpty() && !line.Trimmed(kProduct).isEmpty() &&
            CodeExists(TableIdPROD, 1, {line.Get(kProduct)})) {
            line.Set(kDescription, Padded(Table(TableIdPROD)->GetFieldPadded(3).trimmed(), FieldWidth(kDescription)));
        }
        ApplyCodeChecks(line);
        int references = 0;
        // Counts the filled fields among these eight: with 31 and 72 filled, the cell shows 2.
        for (int field : {31, 32, 33, 34, 35, 72, 73, 74}) {
            references += line.Trimmed(field).isEmpty() ? 0 : 1;
        }
        line.Set(kReferenceCount, FormatFixed(references, FieldWidth(kReferenceCount), 0));
        line.endCustomer = EndCustomerOf(line);
        m_rows.push_back(line);
    }
    return true;
}

bool TFeOrderLinesModel::TakeOrderLock(int windowId)
{
    return LockTableItem(windowId, FeOrderLockItem(m_orderKey), kLockAcquire, true);
}

// Compares the price of each line with the one agreed for the buyer's relation, logs a message for
// a difference and answers how many there are. Lines stay acceptable; they get a marker at most.
int TFeOrderLinesModel::CheckAgreedPrices()
{
    const QString relation = FindRelationByEan(Table(TableIdRELATIE), m_header.Get(17).trimmed());
    int differing = 0;
    int count = 0;
    // Thousandths cut off, as the prices are kept; the small margin keeps a
    // price like 4.35 (4349.99.. in binary) at 4350.
    auto thousandths = [](double price) { return std::trunc(price * 1000 + 1e-7); };
    for (TFeLine &line : m_rows) {
        if (line.Trimmed(kVbnCode).isEmpty()) {
            continue;
        }
        // The number in the message counts the rows that have a VBN code, from 1. It is not the
        // stored line number: rows without a code are passed over and do not count.
        ++count;
        TStrList agreed;
        // Without a known relation or an agreement on the product there is nothing to compare, and
        // the line is not counted as different.
        if (relation.trimmed().isEmpty() ||
            !ReadRelationProduct(Table(TableIdRELPROD), relation, line.Get(kProduct), agreed)) {
            continue;
        }
        const double price = thousandths(line.Number(kPrice));
        const double agreedPrice = thousandths(TextToFloat(agreed.Get(6)));
        // Both sides are whole numbers after the truncation, so comparing them exactly is sound:
        // 4.3501 and 4.3509 both become 4350 and count as equal.
        if (price == agreedPrice) {
            continue;
        }
        ++differing;
        ShowLogged((price > agreedPrice ? u"De prijs op regel %1 is hoger dan afgesproken met deze koper."_s
                                        : u"De prijs op regel %1 is lager dan afgesproken met deze koper."_s)
                       .arg(count),
                   10);
        // The marker of an invalid code takes precedence and is not overwritten.
        if (line.marker != kMarkerInvalidCode) {
            line.marker = kMarkerOtherPrice;
        }
    }
    return differing;
}

QString TFeOrderLinesModel::EndCustomerOf(TFeLine &line)
{
    // Turns a numeric code into the relation's name, cut to 20 characters. Text that is not
    // numeric, or a number no relation has, is shown as it is.
    auto translate = [this](const QString &ean) {
        if (IsNumericText(ean)) {
            const QString name = GetRelationNameByEan(Table(TableIdRELATIE), ean);
            if (!name.isEmpty()) {
                return name.left(20);
            }
        }
        return ean;
    };
    QString party;
    // Field 42 is looked at last and wins when both fields start with "MA".
    for (int field : {41, 42}) {
        if (line.Get(field).startsWith(QLatin1String("MA"))) {
            party = line.Get(field);
        }
    }
    QString found;
    if (!party.isEmpty()) {
        // Skips "MA" and the separator after it and cuts at the next separator: "MA+123::9"
        // becomes "123::9" and then "123".
        QString ean = party.mid(3);
        const int end = int(ean.indexOf(QRegularExpression(u"[:+']"_s)));
        if (end >= 0) {
            ean = ean.left(end);
        }
        found = translate(ean.trimmed());
    }
    // The stored parties of the line are the second source, read when the line's own fields gave
    // nothing.
    if (found.isEmpty()) {
        std::array<TFeParty, kFePartySlots> parties;
        ReadFeLineParties(Table(TableIdFEORDRC), LineKey(line), parties);
        if (!parties[8].gln.isEmpty()) {
            found = translate(parties[8].gln);
        }
    }
    // The answer is a single blank instead of an empty text when no customer is found, so callers
    // must test it with a blank check, not with isEmpty.
    return found.isEmpty() ? u" "_s : found;
}

QString TFeOrderLinesModel::TestOrderText() const
{
    return m_header.Get(32).trimmed() == QLatin1String("J") ? u"-- TESTORDER --   "_s : QString();
}

QString TFeOrderLinesModel::DateText() const { return u"Datum: "_s + m_header.Get(8); }

QString TFeOrderLinesModel::ReactionTimeText() const { return u"Uiterlijke Reactie Tijd: "_s + m_header.Get(10); }

QString TFeOrderLinesModel::DeliveryAndContactText(TFeLine &line)
{
    // Needs a stored line number as well: the parties are filed under the line key, and an unsaved
    // line has none yet.
    if (m_header.Get(53).trimmed() != QLatin1String("J") || line.Trimmed(kLineNumber).isEmpty()) {
        return QString();
    }
    QString text = u"Leverdatum/tijd: %1 - %2"_s.arg(line.Get(78), line.Get(79));
    std::array<TFeParty, kFePartySlots> parties;
    ReadFeLineParties(Table(TableIdFEORDRC), LineKey(line), parties);
    // The order of the slots is the order of preference: the first party with a contact name is
    // shown, so slot 1 goes before slot 8 if both have one.
    for (int slot : {0, 1, 3, 8, 4, 5, 6}) {
        const TFeParty &party = parties[std::size_t(slot)];
        if (!party.contact1Name.trimmed().isEmpty()) {
            // All texts are handed to one arg call, which replaces the places in a single pass.
            // Chained calls would also replace a "%2" that happened to occur in a name.
            text = u"%1 Contactpersoon: %2 Telefoon: %3 Fax: %4"_s
                       .arg(text, party.contact1Name, party.contact1Phone, party.contact1Fax);
            break;
        }
    }
    return text;
}

QString TFeOrderLinesModel::OfferReferenceText(const TFeLine &line) const
{
    return line.Trimmed(62).isEmpty() ? QString() : u"Gebaseerd op LABnr. "_s + line.Get(62);
}

QString TFeOrderLinesModel::ProductText(const TFeLine &line) const
{
    QString searchCode;
    // An unknown or blank product leaves the search code empty and the text starts with "()",
    // followed by the description.
    if (!line.Trimmed(kProduct).isEmpty() && CodeExists(TableIdPROD, 1, {line.Get(kProduct)})) {
        searchCode = Table(TableIdPROD)->GetFieldPadded(31);
    }
    return u"("_s + searchCode + u")  "_s + line.Get(kDescription);
}

QString TFeOrderLinesModel::CharacteristicSummary(TFeLine &line)
{
    // The text is built once and kept in the line. Even without a single value it holds the three
    // separators, so an empty summary surely means that it has not been built, or was cleared when
    // the description cell was left.
    if (!line.summary.isEmpty()) {
        return line.summary;
    }
    std::array<QString, 4> flags;
    std::array<QString, 4> sortCodes;
    GetVbnProductSortCodes(Table(TableIdVBNSCD), m_owner, line.Get(kVbnCode), flags, sortCodes);
    QStringList codes;
    QStringList values;
    ListFeLineCharacteristics(Table(TableIdFEORDS), LineKey(line), codes, values);
    QStringList parts;
    for (const QString &code : sortCodes) {
        QString value;
        for (int i = 0; i < codes.size(); ++i) {
            // A blank sort code matches nothing, or it would pick up a characteristic that has a
            // blank code itself.
            if (!code.trimmed().isEmpty() && codes[i].trimmed() == code.trimmed()) {
                value = values[i].trimmed();
                break;
            }
        }
        // A missing value still takes its place, so the position tells which characteristic is
        // meant: "10", none, "5", none gives "10 -  - 5 - ".
        parts << value;
    }
    line.summary = parts.join(u" - "_s);
    return line.summary;
}

// Blanks the order in FEORDR and in the four tables beside it. The latter start their first field
// with the order key as well, followed by the line number, so one test on the beginning fits them
// all and also catches the records of provisional lines.
void TFeOrderLinesModel::DeleteAll()
{
    // An empty key begins every key: nothing is deleted without one.
    if (IsBlank(m_orderKey)) {
        return;
    }
    for (int tableId : {int(TableIdFEORDR), int(TableIdFEORDS), int(TableIdFEORDL), int(TableIdFEORDC),
                        int(TableIdFEORDRC)}) {
        TDbfTb *table = Table(tableId);
        if (table == nullptr) {
            continue;
        }
        // The whole table is walked under order 0 and not under the key index, where blanking a
        // record would change its place in the middle of the walk.
        TIndexScope scope(*table, 0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1).startsWith(m_orderKey)) {
                table->BlankRecord();
            }
        }
    }
    // The lists are emptied with the rows, so that a later SaveAll does not go looking for lines
    // that are gone.
    m_rows.clear();
    m_loaded.clear();
    m_written.clear();
    m_changed = false;
}

int TFeOrderLinesModel::AppendRow()
{
    // The row becomes a line of the order when its product is accepted; an
    // empty row left at the end is no line and stops no save.
    m_rows.emplace_back();
    m_changed = true;
    return Count() - 1;
}

// Takes the row out of memory. The FEORDR record of a stored line is not touched here; SaveAll
// deletes the numbers still left in m_loaded, so closing without a save leaves that line in the
// table.
void TFeOrderLinesModel::RemoveRow(int row)
{
    if (row >= 0 && row < Count()) {
        TFeLine &line = Row(row);
        // Characteristics under a provisional number have to go now: once the row is erased,
        // nothing knows their key any more.
        if (!line.provisionalNumber.isEmpty() && line.Trimmed(kLineNumber).isEmpty()) {
            BlankCharacteristicsOf(LineKey(line));
        }
        m_rows.erase(m_rows.begin() + row);
        m_changed = true;
    }
}

// ---- leaving a cell ----

TFeCellExit TFeOrderLinesModel::Next(int column, int row, int step) const
{
    // Step 1 goes to the next column, step 2 passes one over. Beyond the last visible column the
    // cursor starts at column 0 of the next row, which may be one past the last row; the caller
    // has to deal with that.
    TFeCellExit exit;
    exit.nextColumn = column + step;
    exit.nextRow = row;
    if (exit.nextColumn >= kVisibleColumns) {
        exit.nextColumn = 0;
        exit.nextRow = row + 1;
    }
    return exit;
}

// Refuses the cell: the cursor stays and accepted becomes false.
TFeCellExit TFeOrderLinesModel::Stay(int column, int row) const
{
    TFeCellExit exit;
    exit.accepted = false;
    exit.nextColumn = column;
    exit.nextRow = row;
    return exit;
}

// Takes a typed product over into the line. Its number is checked and its data copied before the
// characteristics and the stock are handled, since those steps search the product table again.
TFeCellExit TFeOrderLinesModel::ProductExit(int column, int row, bool enter)
{
    TFeLine &line = Row(row);
    const QString typed = line.Trimmed(kProduct);
    if (typed.isEmpty() && !enter) {
        return Next(column, row, 1);
    }
    // Unchanged input ends here, also an empty cell that was empty before, even on Enter. Clearing
    // a product that was there and pressing Enter is what reaches the refusal below.
    if (typed == line.Remembered(kProduct).trimmed()) {
        return Next(column, row, 1);
    }
    if (typed.isEmpty()) {
        return Stay(column, row);
    }
    TDbfTb *products = Table(TableIdPROD);
    if (products == nullptr || !CodeExists(TableIdPROD, 1, {typed})) {
        return Stay(column, row);
    }
    // The table is on the record CodeExists found. The number is copied now because later lookups
    // move the table.
    const QString product = products->GetFieldPadded(1);
    line.Set(kProduct, PadLeft(typed, std::uint16_t(FieldWidth(kProduct)), QLatin1Char(' ')));
    // Setting the order key is what makes an appended row count as a line of the order; SaveAll
    // leaves rows without it out of its checks.
    if (IsBlank(line.Get(kOrderKey))) {
        line.Set(kOrderKey, Padded(m_orderKey, FieldWidth(kOrderKey)));
    }
    line.Set(kPackagesPerCart, QString());
    line.Set(kVbnCode, products->GetFieldPadded(2));
    // The product's description is used where the buyer sent none; a received text is kept.
    if (line.Remembered(kDescription).trimmed().isEmpty()) {
        line.Set(kDescription, products->GetFieldPadded(3));
    }
    line.Set(kRegistrationCode, products->GetFieldPadded(32));
    // Remembering the product makes a second visit to the cell end at the comparison above,
    // without another round of lookups and stock messages.
    line.Remember(kProduct, line.Get(kProduct));
    AddProductCharacteristics(product, LineKey(line));
    // The answers are not used: a shortage is reported but does not hold the cursor or undo the
    // product.
    CheckStock(product, false);
    CheckStock(PackagingStockProduct(line.Get(kPackaging)), true);
    return Next(column, row, 1);
}

TFeCellExit TFeOrderLinesModel::StatusExit(int column, int row, bool enter)
{
    TFeLine &line = Row(row);
    const QString typed = line.Trimmed(kStatus).toUpper();
    if (typed.isEmpty()) {
        return enter ? Stay(column, row) : Next(column, row, 1);
    }
    // Rejecting is the one change the user can type. Anything else puts the remembered status
    // back, and the other statuses are set by the checks during the save.
    if (typed != QLatin1String("A")) {
        line.Set(kStatus, line.Remembered(kStatus));
        return Next(column, row, 2);
    }
    const int answer = ShowChoiceWindow(m_owner, 2, QString(), u"Wilt u verder gaan?"_s, u"Ja"_s, u"Nee"_s, 2,
                                        {u"De regel wordt gemarkeerd als (Afgewezen)."_s});
    // Unless the first button is chosen, the remembered status returns, so a line rejected on
    // loading can be freed again here.
    line.Set(kStatus, answer == kChoiceFirst ? u"A"_s : line.Remembered(kStatus));
    // The VBN code is not to be typed: the cursor passes it.
    return Next(column, row, 2);
}

TFeCellExit TFeOrderLinesModel::LoadingExit(int column, int row, int field)
{
    TFeLine &line = Row(row);
    // The text is brought into the table's format first, and then numbers are compared, so a mere
    // difference in blanks or zeros does not recompute the loading.
    const QString formatted = FormatFixedBlankZero(line.Number(field), FieldWidth(field), 0);
    line.Set(field, formatted);
    if (TextToFloat(formatted) != TextToFloat(line.Remembered(field))) {
        RecomputeCartLoading(row, false, true);
        // Remembered after the calculation, which may itself have rewritten this field.
        line.Remember(field, line.Get(field));
    }
    return Next(column, row, 1);
}

TFeCellExit TFeOrderLinesModel::CartsExit(int column, int row)
{
    TFeLine &line = Row(row);
    const double entered = line.Number(kCarts);
    line.Set(kCarts, FormatFixed(entered, FieldWidth(kCarts), 1));
    // Compared with a tolerance because both values come from text with one decimal.
    if (std::abs(TextToFloat(line.Remembered(kCarts)) - TextToFloat(line.Get(kCarts))) < 0.00005) {
        return Next(column, row, 1);
    }
    RecomputeCartLoading(row, true, true);
    // The cell is accepted if the calculation kept the number of carts that was entered. Suppose
    // 2.5 was typed: it goes in rounded as 3, and if 3 comes out, the cell shows 3.0 and the
    // cursor stays. RecomputeCartLoading has remembered that 3.0, so leaving the cell once more
    // passes at the test above.
    if (std::abs(line.Number(kCarts) - TextToFloat(FormatFixed(entered, FieldWidth(kCarts), 1))) <= 0.0001) {
        return Next(column, row, 1);
    }
    return Stay(column, row);
}

// Decides what happens when a cell is left: the typed value is checked or formatted according to
// its field, and the answer says where the cursor goes. `enter` tells that the cell was left with
// Enter: many empty cells may then not be passed, while they may be otherwise.
TFeCellExit TFeOrderLinesModel::CellExit(int column, int row, bool enter)
{
    if (row < 0 || row >= Count() || column < 0 || column >= kColumnCount) {
        return Next(column, row, 1);
    }
    const int field = kColumnFields[std::size_t(column)];
    // The cart type text has field 0 but can be edited, so it is named apart. Columns without a
    // field, and the line number, VBN code and characteristic count, are passed over, as is the
    // whole grid when the model is not writable.
    const bool editable = m_writable && column < kVisibleColumns &&
                          (column == kCartTypeTextColumn ||
                           (field != 0 && field != kLineNumber && field != kVbnCode && field != kCharacteristicCount));
    if (!editable) {
        return Next(column, row, 1);
    }
    TFeLine &line = Row(row);
    const bool empty = IsBlank(line.Cell(column));
    auto byCode = [&](bool known) { return known ? Next(column, row, 1) : Stay(column, row); };
    if (column == kCartTypeTextColumn) {
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        // The user types the text, the line stores the code. The code is looked up by its text and
        // filled with zeros on the left, so "1" becomes "001" at a width of 3; an unknown text
        // keeps the cursor here and the old code in place.
        const QString code = FindChoiceCodeByField4(Table(TableIdKEUZE), u"KARTYPE "_s, line.cartTypeText.trimmed());
        if (IsBlank(code)) {
            return Stay(column, row);
        }
        line.Set(kCartType, PadLeft(code.trimmed(), std::uint16_t(FieldWidth(kCartType)), QLatin1Char('0')));
        return Next(column, row, 1);
    }
    switch (field) {
    case kProduct: return ProductExit(column, row, enter);
    case kStatus: return StatusExit(column, row, enter);
    case kDescription: {
        const QString remembered = line.Remembered(kDescription);
        if (!IsBlank(remembered) && line.Get(kDescription).trimmed() != remembered.trimmed()) {
            // The buyer's description is kept: the cursor stays on it.
            line.Set(kDescription, remembered);
            // The cursor stays, yet the exit counts as accepted, because the text is already
            // restored. Stay would report it as refused.
            TFeCellExit exit = Next(column, row, 1);
            exit.nextColumn = column;
            exit.nextRow = row;
            return exit;
        }
        // Clearing the summary has CharacteristicSummary read the characteristics anew.
        line.summary.clear();
        return Next(column, row, 2);
    }
    case kPrice:
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        // A price of 0 is formatted as blank, and the blank is then refused, so a zero price
        // cannot be entered. The second price below follows the same rule, but may be left empty.
        line.Set(kPrice, FormatFixedBlankZero(line.Number(kPrice), FieldWidth(kPrice), 3));
        return byCode(!IsBlank(line.Get(kPrice)));
    case kSecondPrice:
        if (empty) {
            return Next(column, row, 1);
        }
        line.Set(kSecondPrice, FormatFixedBlankZero(line.Number(kSecondPrice), FieldWidth(kSecondPrice), 3));
        return byCode(!IsBlank(line.Get(kSecondPrice)));
    case kPriceCondition:
    case kSecondCondition:
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        return byCode(ChoiceExists(u"PRYSCOND"_s, line.Get(field)));
    case kCurrency:
    case kSecondCurrency:
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        return byCode(!empty && CodeExists(TableIdVALUTA, 1, {line.Get(field)}));
    case kPackaging:
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        return byCode(!empty && CodeExists(TableIdFUST, 1, {line.Get(field)}));
    case kPiecesPerPackage:
    case kPiecesPerCart:
    case kPackages: return LoadingExit(column, row, field);
    case kLayersPerCart: {
        const double layers = std::round(line.Number(kLayersPerCart));
        if (layers == 0) {
            return Next(column, row, 1);
        }
        const double perCart = std::round(line.Number(kPiecesPerCart));
        // A full cart must divide evenly over its layers: 480 pieces on 6 layers give 80 a layer
        // and pass, while 7 layers leave 4 over and keep the cursor. Zero layers were let through
        // above, which also keeps the division defined.
        if (std::fmod(perCart, layers) != 0) {
            ShowLogged(u"Het aantal stuks (per volle kar) kan niet gelijkmatig worden verdeeld over dit aantal "
                         "lagen."_s,
                       10);
            return Stay(column, row);
        }
        return LoadingExit(column, row, field);
    }
    case kCarts: return CartsExit(column, row);
    case kRegistrationCode:
        if (empty) {
            return Next(column, row, 1);
        }
        return byCode(CodeExists(TableIdREGCD, 1, {line.Get(field)}));
    case kDocumentType:
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        return byCode(ChoiceExists(u"FEDOCTYP"_s, line.Get(field)));
    case 36:
    // These two fields are put in capitals without a check.
    case 38: line.Set(field, line.Get(field).toUpper()); return Next(column, row, 1);
    case 37:
    case 39:
        if (empty && !enter) {
            return Next(column, row, 1);
        }
        return byCode(ChoiceExists(u"MARKTEXT"_s, line.Get(field)));
    case kLabelCode:
        if (empty) {
            return Next(column, row, 1);
        }
        return byCode(CodeExists(TableIdETIKS, 1, {u"PRODETIKET"_s, line.Get(field)}));
    default: return Next(column, row, 1);
    }
}

// ---- searches ----

TFeLineSearch TFeOrderLinesModel::CellSearch(int column, int row) const
{
    // Describes the search window that belongs to a cell; a search without a kind means that the
    // cell has none. Nothing is opened here, and the choice comes back through ReceiveChoice.
    TFeLineSearch search;
    if (row < 0 || row >= Count() || column < 0 || column >= kColumnCount) {
        return search;
    }
    const TFeLine &line = Row(row);
    search.startText = line.Cell(column).trimmed();
    // Limits the search to records whose filter field has the given value, such as a single list
    // of KEUZE.
    auto filtered = [&](int tableId, int index, int filterField, const QString &value) {
        search.kind = TFeLineSearch::Kind::Filtered;
        search.tableId = tableId;
        search.indexNumber = index;
        search.filterField = filterField;
        search.filterValue = value;
    };
    if (column == kCartTypeTextColumn) {
        // The start text selects the order: something that looks like a number searches on index
        // 1, other text on index 3. The products do the same with indexes 8 and 9.
        filtered(TableIdKEUZE, StartsLikeNumber(search.startText) ? 1 : 3, 1, u"KARTYPE "_s);
        return search;
    }
    switch (kColumnFields[std::size_t(column)]) {
    case kProduct: filtered(TableIdPROD, StartsLikeNumber(search.startText) ? 8 : 9, 39, u"J"_s); break;
    case kPriceCondition:
    case kSecondCondition: filtered(TableIdKEUZE, 1, 1, u"PRYSCOND"_s); break;
    case kPackaging: filtered(TableIdFUST, 3, 10, u"J"_s); break;
    case kCharacteristicCount: search.kind = TFeLineSearch::Kind::Characteristics; break;
    case kRegistrationCode:
        search.kind = TFeLineSearch::Kind::Record;
        search.tableId = TableIdREGCD;
        break;
    case kDocumentType: filtered(TableIdKEUZE, 1, 1, u"FEDOCTYP"_s); break;
    case 37:
    case 39: filtered(TableIdKEUZE, 1, 1, u"MARKTEXT"_s); break;
    case kExtraRequirements: search.kind = TFeLineSearch::Kind::Requirements; break;
    case kLabelCode: filtered(TableIdETIKS, 1, 1, u"PRODETIKET"_s); break;
    case kReferenceCount: search.kind = TFeLineSearch::Kind::Contacts; break;
    default: break;
    }
    return search;
}

// Copies the chosen record's value into the line without checking it or filling in what depends on
// it. That happens when the cell is left, as if the value had been typed.
void TFeOrderLinesModel::ReceiveChoice(int column, int row, const TDbfTb &chosen)
{
    if (row < 0 || row >= Count() || column < 0 || column >= kColumnCount) {
        return;
    }
    TFeLine &line = Row(row);
    if (column == kCartTypeTextColumn) {
        // Sets the text alone; CellExit finds the code that goes with it.
        line.cartTypeText = chosen.GetFieldPadded(4).trimmed();
        m_changed = true;
        return;
    }
    const int field = kColumnFields[std::size_t(column)];
    switch (field) {
    case kProduct:
    case kPackaging:
    // These tables have their code in field 1. The lists below have the list name there and the
    // code in field 2.
    case kRegistrationCode: line.Set(field, chosen.GetFieldPadded(1)); break;
    case kPriceCondition:
    // The second condition is filled as the first: a chosen code that is not
    // taken over would leave the grower's choice unseen.
    case kSecondCondition:
    case kDocumentType:
    case 37:
    case 39:
    case kLabelCode: line.Set(field, chosen.GetFieldPadded(2)); break;
    default: return;
    }
    m_changed = true;
}

// ---- the product's characteristics ----

void TFeOrderLinesModel::AddProductCharacteristics(const QString &product, const QString &lineKey)
{
    // Files the product's characteristics under the line. A code the line already has keeps its
    // value, so what the buyer asked for is not replaced by the product's own data.
    TDbfTb *characteristics = Table(TableIdFEORDS);
    if (characteristics == nullptr || IsBlank(product) || IsBlank(lineKey)) {
        return;
    }
    TProductSortCharacteristics sorts;
    ReadProductSortCharacteristics(Table(TableIdPROD), product, sorts);
    QStringList codes;
    QStringList values;
    for (std::size_t i = 0; i < 4; ++i) {
        codes << sorts.codes[i];
        values << sorts.values[i];
    }
    // The codes and values are parallel lists, and the overrides below work on both. An entry
    // added to one must be added to the other.
    codes << u"P01"_s << u"P02"_s << u"P03"_s << u"K01"_s << u"K02"_s;
    values << sorts.p01 << sorts.p02 << sorts.p03 << sorts.k01 << sorts.k02;
    ListProductSortOverrides(Table(TableIdPRDSRT), product, codes, values, false);

    TDbfTb &records = *characteristics;
    const QString key = Padded(lineKey, records.FieldWidth(1));
    const int numberWidth = records.FieldWidth(2);
    // Finds the highest number in use for this line. The search for a row of "z" stops behind the
    // line's last record, or at the end of the table, and one step back reaches that record.
    int last = 0;
    {
        TIndexScope scope(records, 1);
        const QString search[2] = {key, QString(numberWidth, QLatin1Char('z'))};
        records.FindKeyFields(search, TKeyFields{2, 1, 2});
        if (records.Eof()) {
            records.Last();
        } else {
            records.Prior();
        }
        // The key is compared before the number is read: a line without characteristics lands on
        // another line's record and must start at 1.
        if (!records.IsEmpty() && !records.Bof() && records.GetFieldPadded(1) == key) {
            last = int(std::lround(TextToFloat(records.GetFieldText(2))));
        } else if (!records.IsEmpty() && records.GetFieldPadded(1) == key) {
            last = int(std::lround(TextToFloat(records.GetFieldText(2))));
        }
    }
    // Index 2 is sorted on line key and code, for the test on codes already present.
    TIndexScope scope(records, 2);
    for (int i = 0; i < codes.size(); ++i) {
        if (IsBlank(codes[i]) || IsBlank(values[i])) {
            continue;
        }
        const QString code = Padded(codes[i].trimmed(), records.FieldWidth(3));
        const QString search[2] = {key, code};
        if (records.FindKeyFields(search, TKeyFields{2, 1, 3}) && records.GetFieldPadded(1) == key &&
            records.GetFieldPadded(3) == code) {
            continue;
        }
        TStrList record;
        record.Put(1, key);
        // Raised just for a record that is written, so skipped codes leave no gaps: with 3 as the
        // last number, the next two records get 4 and 5.
        record.Put(2, FormatFixed(++last, numberWidth, 0));
        record.Put(3, code);
        record.Put(4, values[i]);
        record.Put(5, u"G"_s);
        records.WriteListToFreeRecord(record, records.FieldCount(), TKeyFields{2, 1, 2});
    }
}

// ---- the cart loading ----

void TFeOrderLinesModel::RecomputeCartLoading(int row, bool useEnteredCarts, bool showMessages)
{
    // Works out carts, total pieces and the figures of the last cart from the packages.
    // CalculateCartLoading is tried first; where it finds no equal loading, the load table PRODBEL
    // decides. If neither has an answer, the line keeps the figures it had.
    if (row < 0 || row >= Count()) {
        return;
    }
    TFeLine &line = Row(row);
    const double packages = line.Number(kPackages);
    // Without packages there is nothing to load, and the existing figures are left as they are,
    // not cleared.
    if (packages == 0) {
        return;
    }
    const double perPackage = line.Number(kPiecesPerPackage);
    const double perCart = line.Number(kPiecesPerCart);
    const double layers = line.Number(kLayersPerCart);
    TCartLoading loading;
    // The calculation takes whole carts, so an entered 2.5 goes in as 3.
    loading.carts = std::llround(line.Number(kCarts));
    CalculateCartLoading(loading, packages, perPackage, perCart, layers, useEnteredCarts, showMessages);
    double carts = double(loading.carts);
    double pieces = double(loading.total);
    double packagesPerCart = double(loading.packagesPerCart);
    double extraLayers = double(loading.layerBoards);
    double lastCart = double(loading.lastCart);
    bool found = false;
    if (!loading.equalLoading) {
        const QString product = line.Get(kProduct);
        TProductSortCharacteristics sorts;
        ReadProductSortCharacteristics(Table(TableIdPROD), product, sorts);
        QStringList codes;
        QStringList values;
        ListFeLineCharacteristics(Table(TableIdFEORDS), LineKey(line), codes, values);
        // The characteristic given on the order line goes before the product's own; a blank or
        // missing one falls back to the product. The first two positions select the load record.
        auto valueOf = [&](std::size_t position) {
            const QString code = sorts.codes[position].trimmed();
            for (int i = 0; i < codes.size(); ++i) {
                if (!code.isEmpty() && codes[i].trimmed() == code && !IsBlank(values[i])) {
                    return values[i];
                }
            }
            return sorts.values[position];
        };
        // The load table pads codes on the right to its own widths; the
        // product number is kept as the products keep it.
        QString packaging = line.Trimmed(kPackaging);
        TProductLoadFigures figures;
        TProductLoadResult result;
        // A load record is used if its pieces per package equal those of the line; otherwise its
        // layers would describe another way of packing.
        if (ComputeProductLoad(Table(TableIdPRODBEL), product, valueOf(0).trimmed(), valueOf(1).trimmed(),
                               line.Trimmed(kCartType), packages, packaging, figures, result) &&
            TextToFloat(figures.piecesPerPackage) == perPackage) {
            found = true;
            // With 8 packages on a layer, 6 layers and 10 pieces in a package, the line gets 480
            // pieces per full cart and 6 layers.
            const double perLayer = TextToFloat(figures.packagesPerLayer);
            const double layersPerCart = TextToFloat(figures.layersPerCart);
            // The load record counts packages; the line keeps pieces per
            // full cart, as the cart loading and the rule on layers read it.
            line.Set(kPiecesPerCart,
                     FormatFixed(perLayer * layersPerCart * perPackage, FieldWidth(kPiecesPerCart), 0));
            line.Set(kLayersPerCart, FormatFixed(layersPerCart, FieldWidth(kLayersPerCart), 0));
            carts = result.carts;
            pieces = result.pieces;
            packagesPerCart = result.packagesPerCart;
            extraLayers = result.layers;
            lastCart = result.lastCart;
        }
    }
    if (loading.equalLoading || found) {
        line.Set(kCarts, FormatFixed(carts, FieldWidth(kCarts), 1));
        // Remembered as well, so that the calculated number is not taken for a change by the user
        // when the carts cell is left.
        line.Remember(kCarts, line.Get(kCarts));
        line.Set(kTotalPieces, FormatFixed(pieces, FieldWidth(kTotalPieces), 0));
        line.Set(kPackagesPerCart, FormatFixed(packagesPerCart, FieldWidth(kPackagesPerCart), 0));
        line.Set(kExtraLayers, FormatFixed(extraLayers, FieldWidth(kExtraLayers), 0));
        line.Set(kLastCart, FormatFixed(lastCart, FieldWidth(kLastCart), 0));
    }
}

// ---- stock ----

double TFeOrderLinesModel::StockDemand(const QString &product, bool packagingMode)
{
    // Adds up the whole order, since several lines may draw on the same stock. Two lines of one
    // product with 10 and 5 packages of 12 need 180 pieces. In packaging mode packages are
    // counted, and codes that share a stock product are added together: here 15.
    double demand = 0;
    const QString bare = product.trimmed();
    for (const TFeLine &line : m_rows) {
        if (packagingMode) {
            if (PackagingStockProduct(line.Get(kPackaging)).trimmed() == bare) {
                demand += line.Number(kPackages);
            }
        } else if (line.Trimmed(kProduct) == bare) {
            demand += line.Number(kPackages) * line.Number(kPiecesPerPackage);
        }
    }
    return demand;
}

// True means enough stock or nothing to check: a blank product, the check switched off by setting
// 22, or a product that keeps no stock.
bool TFeOrderLinesModel::CheckStock(const QString &product, bool packagingMode)
{
    if (IsBlank(product) || GetSystemSetting(Table(TableIdINSTEL), 22).trimmed() == QLatin1String("J")) {
        return true;
    }
    TDbfTb *products = Table(TableIdPROD);
    if (!ProductKeepsStock(products, product)) {
        return true;
    }
    // What can be composed from other products counts as available next to the product's own
    // stock.
    const double available =
        GetProductStockValue(products, product) + GetComposableQuantity(products, Table(TableIdPRDSS), product);
    // A demand equal to the stock is still sufficient.
    if (StockDemand(product, packagingMode) > available) {
        ReportInsufficientStock(m_owner, product, packagingMode, available);
        return false;
    }
    return true;
}

// Stops at the first shortage, so the user gets one message and not a series.
bool TFeOrderLinesModel::StockWarningOverAllLines()
{
    for (const TFeLine &line : m_rows) {
        if (!CheckStock(line.Get(kProduct), false) ||
            !CheckStock(PackagingStockProduct(line.Get(kPackaging)), true)) {
            return false;
        }
    }
    return true;
}

// ---- the line checks ----

bool TFeOrderLinesModel::CheckLine(int row, int mode, bool rejected)
{
    // Mode 0 looks for missing values, another mode for differences with what the buyer sent. True
    // lets the save go on with this line, possibly with a new status; false means that the user
    // wants to change it first.
    TFeLine &line = Row(row);
    const QString number = TrimLeftSpaces(line.Get(kLineNumber));
    const bool priceToBeSupplied =
        line.Trimmed(kReceivedPrice).isEmpty() && line.Trimmed(kPriceToBeSupplied) == QLatin1String("J");
    QStringList messages;
    // A value counts as missing when neither the buyer nor the grower gave it. If only the
    // grower's is blank, mode 1 gets to compare the two.
    auto bothEmpty = [&](int received, int current) {
        return line.Trimmed(received).isEmpty() && line.Trimmed(current).isEmpty();
    };
    if (mode == 0) {
        if (line.Trimmed(kProduct).isEmpty()) {
            messages << u"- Het Product moet ingevuld worden."_s;
        }
        if (line.Trimmed(kPrice).isEmpty() && priceToBeSupplied) {
            messages << u"- De prijs moet aangevuld worden."_s;
        }
        // A rejected line needs no quantities; the product and a price that must be supplied are
        // still asked for.
        if (!rejected) {
            if (line.Trimmed(kPackaging) == QLatin1String("800") && line.Trimmed(kPiecesPerPackage) != QLatin1String("1")) {
                messages << u"- Het aantal per fust bij fustcode 800 moet 1 zijn."_s;
            }
            if (bothEmpty(kReceivedPackages, kPackages)) {
                messages << u"- Het aantal fust moet ingevuld worden."_s;
            }
            if (bothEmpty(kReceivedPiecesPerPackage, kPiecesPerPackage)) {
                messages << u"- Het aantal per fust moet ingevuld worden."_s;
            }
            if (bothEmpty(kReceivedCarts, kCarts) && line.Trimmed(kCartType) != QLatin1String("999")) {
                messages << u"- Het aantal karren moet ingevuld worden."_s;
            }
            if (bothEmpty(kReceivedTotalPieces, kTotalPieces)) {
                messages << u"- Het totaal aantal stuks moet ingevuld worden."_s;
            }
        }
        if (messages.isEmpty()) {
            return true;
        }
        messages.prepend(u"De volgende items van regelnummer %1 moeten behandeld worden:"_s.arg(number));
        // The first button rejects the line, and that settles its missing values. Any other answer
        // sends the user back to the line and stops the save.
        if (ShowChoiceWindow(m_owner, 2, QString(), QString(), u"Regel Afkeuren"_s, u"Regel wijzigen"_s, 2,
                             messages) == kChoiceFirst) {
            line.Set(kStatus, u"A"_s);
            return true;
        }
        return false;
    }

    auto differs = [&](int current, int received) { return line.Trimmed(current) != line.Trimmed(received); };
    auto numberDiffers = [&](int current, int received) { return line.Number(current) != line.Number(received); };
    auto given = [&](int received) { return !line.Trimmed(received).isEmpty(); };
    // A received code "999" is treated like one that was not given, so replacing it is no change
    // to report.
    auto givenCode = [&](int received) { return given(received) && line.Trimmed(received) != QLatin1String("999"); };
    if (TrimLeftSpaces(line.Get(kVbnCode)).trimmed() != TrimLeftSpaces(line.Get(kReceivedVbn)).trimmed()) {
        messages << u"- De VBN code is gewijzigd."_s;
    }
    // Raising the price is a change, lowering it is not. A price the buyer left to the grower has
    // nothing to be compared with.
    if (!priceToBeSupplied && line.Number(kPrice) > line.Number(kReceivedPrice)) {
        messages << u"- De verkoopprijs is verhoogd."_s;
    }
    if (givenCode(kReceivedPackaging) && differs(kPackaging, kReceivedPackaging)) {
        messages << u"- De fustcode is gewijzigd."_s;
    }
    if (givenCode(kReceivedCartType) && differs(kCartType, kReceivedCartType)) {
        messages << u"- Het kartype is gewijzigd."_s;
    }
    if (given(kReceivedPackages) && numberDiffers(kPackages, kReceivedPackages)) {
        messages << u"- Het aantal fust is gewijzigd."_s;
    }
    if (given(kReceivedPiecesPerPackage) && numberDiffers(kPiecesPerPackage, kReceivedPiecesPerPackage)) {
        messages << u"- Het aantal per fust is gewijzigd."_s;
    }
    if (given(kReceivedQuantity) && numberDiffers(kQuantity, kReceivedQuantity)) {
        messages << u"- Het aantal eenheden is gewijzigd."_s;
    }
    {
        // Checks that the total pieces still match the quantity ordered in its own unit: "001"
        // counts the quantity itself, "003" times the pieces per package, "004" times the pieces
        // per layer and "005" times the pieces per cart. For "004", 2 layers of a cart with 480
        // pieces on 6 layers must give 160. Other units are not checked.
        const QString unit = line.Trimmed(kOrderUnit);
        const double quantity = line.Number(kQuantity);
        const double total = line.Number(kTotalPieces);
        const double perCart = std::round(line.Number(kPiecesPerCart));
        const double layers = std::round(line.Number(kLayersPerCart));
        bool changed = false;
        bool noLoading = false;
        if (unit == QLatin1String("001")) {
            changed = quantity != total;
        } else if (unit == QLatin1String("003")) {
            changed = quantity * line.Number(kPiecesPerPackage) != total;
        } else if (unit == QLatin1String("004") || unit == QLatin1String("005")) {
            // Catches blank loading figures before the division below; the user is then told about
            // the loading and not about a changed quantity.
            if (perCart == 0 || layers == 0) {
                noLoading = true;
            } else if (unit == QLatin1String("004")) {
                changed = quantity * std::trunc(perCart / layers) != total;
            } else {
                changed = quantity * line.Number(kPiecesPerCart) != total;
            }
        }
        if (noLoading) {
            messages << u"- Karbelading is niet (correct) opgegeven."_s;
        } else if (changed) {
            messages << u"- Het aantal (te leveren) eenheden is gewijzigd."_s;
        }
    }
    if (given(kReceivedBunches) && numberDiffers(kBunches, kReceivedBunches)) {
        messages << u"- Het aantal bossen is gewijzigd."_s;
    }
    // Unlike the currency below, a condition the buyer left blank is compared too, so filling it
    // in counts as a change.
    if (differs(kPriceCondition, kReceivedCondition)) {
        messages << u"- De verkoopprijs conditie is gewijzigd."_s;
    }
    if (given(kReceivedCurrency) && differs(kCurrency, kReceivedCurrency)) {
        messages << u"- De verkoopprijs valuta is gewijzigd."_s;
    }
    if (given(kReceivedTotalPieces) && numberDiffers(kTotalPieces, kReceivedTotalPieces)) {
        messages << u"- Het totaal aantal stuks is gewijzigd."_s;
    }
    if (messages.isEmpty()) {
        // Without differences the line is accepted, also when it carried another status from an
        // earlier round.
        line.Set(kStatus, u"G"_s);
        return true;
    }
    messages.prepend(u"Regelnummer %1 kan niet worden geaccepteerd omdat:"_s.arg(number));
    if (ShowChoiceWindow(m_owner, 2, QString(), u"Wilt u verder gaan ?"_s, u" Doorgaan "_s, u" Wijzigen "_s, 2,
                         messages) != kChoiceFirst) {
        return false;
    }
    const int how = ShowChoiceWindow(m_owner, 2, u"Doorgaan met aangepaste regel..."_s,
                                     u"of in overleg (met de koper) de regel aanpassen..."_s, u"Tegenvoorstel"_s,
                                     u"Goedgekeurd na overleg"_s, 0, {u"U kunt een tegenvoorstel doen,"_s});
    // "V" is a counter-proposal and "B" a change approved by the buyer. SaveAll counts "B" as
    // accepted, while a "V" makes the order not fully accepted.
    line.Set(kStatus, how == kChoiceFirst ? u"V"_s : u"B"_s);
    return true;
}

// ---- saving ----

QString TFeOrderLinesModel::NextLineNumber()
{
    TDbfTb *lines = Table(TableIdFEORDR);
    if (lines == nullptr) {
        return QString();
    }
    // Reads the table, not the rows, so a line saved a moment ago in the same pass is counted:
    // after 12 the next one gets 13.
    return FormatFixed(LastFeOrderLineNumber(*lines, m_orderKey) + 1, lines->FieldWidth(kLineNumber), 0);
}

// Deletes a stored line together with its records in the other tables. All three parts of each
// search are compared afterwards, because a search can stop at a neighbouring record.
void TFeOrderLinesModel::DeleteLine(const QString &orderKey, const QString &lineNumber)
{
    TDbfTb *lines = Table(TableIdFEORDR);
    if (lines == nullptr) {
        return;
    }
    const QString key = Padded(orderKey, lines->FieldWidth(kOrderKey));
    const QString number = PadLeft(lineNumber.trimmed(), std::uint16_t(lines->FieldWidth(kLineNumber)), QLatin1Char(' '));
    {
        TIndexScope scope(*lines, 1);
        const QString search[2] = {key, number};
        if (lines->FindKeyFields(search, TKeyFields{2, 1, 2}) && lines->GetFieldPadded(kOrderKey) == key &&
            lines->GetFieldPadded(kLineNumber) == number) {
            lines->BlankRecord();
        }
    }
    // The line's characteristics, requirements and parties go with it: a new
    // line that takes the number (the last one + 1) must not send the buyer
    // the parties of the line it replaces.
    const QString lineKey = key + number;
    for (int tableId : {int(TableIdFEORDS), int(TableIdFEORDL), int(TableIdFEORDRC)}) {
        TDbfTb *table = Table(tableId);
        if (table == nullptr) {
            continue;
        }
        TIndexScope scope(*table, 1);
        const QString padded = Padded(lineKey, table->FieldWidth(1));
        // Searches again after every record, as in BlankCharacteristicsOf, because the blanked
        // record leaves its place in the index.
        for (int guard = 0; guard < 100000; ++guard) {
            const QString search[2] = {padded, QString()};
            table->FindKeyFields(search, TKeyFields{2, 1, 2});
            if (table->Eof() || table->GetFieldPadded(1) != padded) {
                break;
            }
            table->BlankRecord();
        }
    }
}

// Writes one row, replacing the stored line with its number or adding a new one. A row without a
// VBN code is no line yet and counts as done.
bool TFeOrderLinesModel::SaveRow(int row)
{
    TDbfTb *lines = Table(TableIdFEORDR);
    if (lines == nullptr || row < 0 || row >= Count()) {
        return false;
    }
    TFeLine &line = Row(row);
    if (IsBlank(line.Get(kVbnCode))) {
        return true;
    }
    const int count = std::min(lines->FieldCount(), kFieldSlots - 1);
    const QString key = Padded(m_orderKey, lines->FieldWidth(kOrderKey));
    TIndexScope scope(*lines, 1);
    if (line.Trimmed(kLineNumber).isEmpty()) {
        // The provisional key has to be taken before the number is set: from then on LineKey
        // answers with the real one, and the characteristics could no longer be found.
        const QString provisional = line.provisionalNumber.isEmpty() ? QString() : LineKey(line);
        line.Set(kLineNumber, NextLineNumber());
        if (!provisional.isEmpty()) {
            RekeyCharacteristics(provisional, LineKey(line));
            line.provisionalNumber.clear();
        }
    }
    const QString number =
        PadLeft(line.Trimmed(kLineNumber), std::uint16_t(lines->FieldWidth(kLineNumber)), QLatin1Char(' '));
    const QString search[2] = {key, number};
    // Leaves the table on the stored line if there is one; the loop below reads the fields without
    // a column from it, so nothing may move the table in between.
    const bool exists = lines->FindKeyFields(search, TKeyFields{2, 1, 2}) && lines->GetFieldPadded(kOrderKey) == key &&
                        lines->GetFieldPadded(kLineNumber) == number;
    TStrList record;
    record.Put(kOrderKey, key);
    for (int n = 2; n <= count; ++n) {
        if (HasColumn(n)) {
            record.Put(n, line.Get(n));
        } else if (exists) {
            record.Put(n, lines->GetFieldPadded(n));
        }
    }
    // Puts the padded number over the text from the cell, so that the stored key matches the one
    // searched for.
    record.Put(kLineNumber, number);
    // A line whose characteristics were all removed in their window carries
    // "F" in the cell; what is stored is their number.
    if (line.Trimmed(kCharacteristicCount) == QLatin1String("F")) {
        record.Put(kCharacteristicCount, QString());
    }
    if (exists) {
        lines->SetFieldsFromList(record, count);
    } else {
        lines->WriteListToFreeRecord(record, count, TKeyFields{2, 1, 2});
    }
    line.Set(kOrderKey, key);
    m_written << number;
    const int loaded = int(m_loaded.indexOf(number));
    if (loaded >= 0) {
        // Emptying the entry marks this stored line as rewritten; SaveAll deletes the numbers that
        // are still there at the end.
        m_loaded[loaded] = QString();
    }
    return true;
}

// Saves the order in a fixed sequence: missing values, changed values with the writing of each
// row, the header, and last the deletions. True means that the order is stored as handled. After a
// false the header is not marked here, though rows may have been written already.
bool TFeOrderLinesModel::SaveAll()
{
    try {
        // A warning for the user; its answer does not stop the save.
        StockWarningOverAllLines();
        m_written.clear();
        // Runs over all rows before the first is written, so a missing value stops the save with
        // the tables still unchanged.
        for (int row = 0; row < Count(); ++row) {
            if (!IsBlank(Row(row).Get(kOrderKey)) && !CheckLine(row, 0, Row(row).Trimmed(kStatus) == QLatin1String("A"))) {
                return false;
            }
        }
        QString allAccepted = u"J"_s;
        bool refused = false;
        for (int row = 0; row < Count() && !refused; ++row) {
            TFeLine &line = Row(row);
            if (IsBlank(line.Get(kOrderKey))) {
                continue;
            }
            const QString status = line.Trimmed(kStatus);
            // An undecided line is taken as accepted first; the comparison below can still turn it
            // into "V" or "B".
            if (status.isEmpty() || status == QLatin1String("U")) {
                line.Set(kStatus, u"G"_s);
            }
            // Rejected lines are not compared with what the buyer sent. The row that is refused
            // here is still written below, and then the loop ends.
            if (line.Trimmed(kStatus) != QLatin1String("A") && !CheckLine(row, 1, false)) {
                refused = true;
            }
            if (line.Trimmed(kCharacteristicCount) == QLatin1String("F")) {
                // Set after the comparison so that it stands: a line stripped of its
                // characteristics goes out as a counter-proposal, and the order is then not fully
                // accepted.
                line.Set(kStatus, u"V"_s);
            }
            if (!IsOneOf(line.Trimmed(kStatus), {"G", "B"})) {
                allAccepted = u"N"_s;
            }
            SaveRow(row);
        }
        if (refused) {
            // The lines up to the refused one are kept; the order is not
            // handled until every line has been reviewed.
            return false;
        }
        // The header as stored now: the header window may have saved it
        // since these lines were opened, and only the flags are the lines'.
        TStrList header = m_header;
        {
            table_use::TTableUse orders(nullptr, nullptr, TableIdFEORD);
            if (orders) {
                TDbfTb &table = *orders.Table();
                TIndexScope scope(table, 1);
                const int w1 = table.FieldWidth(1);
                const int w2 = table.FieldWidth(2);
                // Cuts the key back into company, order identification and buyer by the widths of
                // the order table, as the constructor joined them: with widths 2 and 6 the parts
                // are characters 0-1, 2-7 and the rest. If no record matches, the header the
                // window was opened with is written.
                const QString key[3] = {m_orderKey.left(w1), m_orderKey.mid(w1, w2), m_orderKey.mid(w1 + w2)};
                if (table.FindKeyFields(key, TKeyFields{3, 1, 2, 17}) && table.GetFieldPadded(1) == key[0] &&
                    table.GetFieldPadded(2) == key[1] && table.GetFieldPadded(17) == key[2]) {
                    TStrList stored;
                    table.ReadRecordToList(stored, table.FieldCount());
                    header = stored;
                }
            }
        }
        // Field 11 marks the order as handled; 12 tells whether all its lines were accepted.
        header.Put(11, u"J"_s);
        header.Put(12, allAccepted);
        if (!SaveFeOrderHeaderRecord(header)) {
            // The lines are written; the order stays unhandled until its
            // header can be written too (another save of the lines).
            ShowGlyphMessage(3, u"De orderkop kon niet bewaard worden; de order is nog niet behandeld."_s,
                             QStringList(), 0);
            return false;
        }
        m_header = header;
        const QStringList loaded = m_loaded;
        // What is left in the list was loaded but not rewritten, so its row was removed in the
        // window. These deletions come after the header, so a failed header leaves the removed
        // lines in the table.
        for (const QString &number : loaded) {
            if (!number.isEmpty()) {
                DeleteLine(m_orderKey, number);
            }
        }
        // The lines just written become the starting point for the next save from the same window,
        // which can then tell removed lines again.
        m_loaded = m_written;
        m_changed = false;
        return true;
    } catch (const std::exception &error) {
        // A line held by another workstation past the retry: what was
        // written stays, the rest waits for the next save.
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
}
