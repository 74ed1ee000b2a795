/*
 * Exchanges sales orders between installations as XML data packets. Outgoing,
 * TCentralMailbox::ExportOrder has ReadMailboxOrder collect an order from the tables and
 * WriteMailboxPacket turn it into bytes for the outbox. Incoming, ImportReceived picks files from
 * the receive folder, ReadMailboxPacket parses them into TMailboxOrder rows, and
 * StoreMailboxOrders checks, locks, prepares and writes those, putting the old records back when a
 * write fails. The four field lists drive both the packet's metadata and the reading of records.
 * Company and order numbers travel as blank-padded text in their stored width; the key comparisons
 * depend on that.
 */
#include "logistics/central_mailbox.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "dataforms/field_value.h"
#include "edi/auction_message_records.h"
#include "edi/cycle/receive_step.h"
#include "edi/file_moves.h"
#include "edi/message_processor.h"
#include "edi/outbox_file.h"
#include "logistics/delivery_note_sender.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "products/product.h"
#include "products/product_import.h"
#include "products/vbn_products.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

#include <memory>
#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Leading blanks stay, because right-aligned numbers carry their meaning in them: "  12  " becomes
// "  12".
QString TrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) {
        --n;
    }
    return text.left(n);
}

// Both cut a text that is too long at its end: Right("12", 6) gives four blanks and "12",
// Right("1234567", 6) gives "123456". Left keeps leading blanks and Right drops them, so a number
// that is already aligned passes through Right unchanged.
QString Right(const QString &text, int width) { return text.trimmed().rightJustified(width, QLatin1Char(' '), true); }
QString Left(const QString &text, int width) { return TrimRight(text).leftJustified(width, QLatin1Char(' '), true); }

// These names serve twice: as the attrname of the nested field in the metadata and as the element
// that holds the rows. A nested row element is "ROW" with the name behind it, such as
// ROWqryOrdreg.
const QString kLines = QStringLiteral("qryOrdreg");
const QString kSortings = QStringLiteral("qryOrdsort");
const QString kCarts = QStringLiteral("qryKarbel");

// ---- the packet ----

std::vector<TMailboxField> Numbered(std::vector<TMailboxField> fields, const char *const *names, int width)
{
    // The array must end with a nullptr; nothing else stops the loop.
    for (; *names != nullptr; ++names) {
        fields.push_back({ *names, width });
    }
    return fields;
}

// The declared type is "string" for numbers and dates too, so a packet written here is read back
// with its values as plain text by TPacketField.
void WriteFieldList(QXmlStreamWriter &w, const std::vector<TMailboxField> &fields)
{
    for (const TMailboxField &f : fields) {
        w.writeEmptyElement(u"FIELD"_s);
        w.writeAttribute(u"attrname"_s, QString::fromLatin1(f.name));
        w.writeAttribute(u"fieldtype"_s, u"string"_s);
        w.writeAttribute(u"WIDTH"_s, QString::number(f.width));
    }
}

// Leaves FIELD and FIELDS open, so that the caller can write the inner field list, and even a
// further nested set, before the matching EndNested.
void BeginNested(QXmlStreamWriter &w, const QString &name)
{
    w.writeStartElement(u"FIELD"_s);
    w.writeAttribute(u"attrname"_s, name);
    w.writeAttribute(u"fieldtype"_s, u"nested"_s);
    w.writeStartElement(u"FIELDS"_s);
}

// The order is part of the format: the inner FIELDS is closed first, so that PARAMS lands beside
// it inside the nested FIELD, just as the outer PARAMS stands beside the outer FIELDS.
void EndNested(QXmlStreamWriter &w)
{
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(u"PARAMS"_s);
    w.writeEndElement(); // FIELD
}

// The attributes of a row: every field of the list that has a value
// (trailing blanks cut, as the data set gives strings).
void WriteRowAttributes(QXmlStreamWriter &w, const std::vector<TMailboxField> &fields, const TMailboxRow &row)
{
    // Must run directly after the element was started, since the stream writer accepts attributes
    // only before any content. A field left out here reaches the receiver as declared but without
    // a value, which CopyByName there treats as null.
    for (const TMailboxField &f : fields) {
        const QString value = TrimRight(row.Value(QString::fromLatin1(f.name)));
        if (!value.isEmpty()) {
            w.writeAttribute(QString::fromLatin1(f.name), value);
        }
    }
}

// A parsed element.
struct TNode {
    QString name;
    QXmlStreamAttributes attributes;
    // The nodes are held by pointer, so a node keeps its address when this vector grows. The stack
    // of open elements in ReadMailboxPacket and the pointers NestedRows returns rely on that; they
    // are valid as long as the root node lives.
    std::vector<std::unique_ptr<TNode>> children;
};

// The declared types of the fields under a FIELDS element; the FIELDS of
// the nested data set `nested` (when asked for and present) through `inner`.
QHash<QString, QString> DeclaredTypes(const TNode *fields, const QString &nested = QString(),
                                      const TNode **inner = nullptr)
{
    // Keyed by upper-case name, like the values in TMailboxRow, so that the two can be compared
    // directly. Nested fields are not in the result. A packet without metadata gives an empty
    // table, and its values are then read as texts.
    QHash<QString, QString> types;
    if (fields == nullptr) {
        return types;
    }
    for (const auto &field : fields->children) {
        if (field->name.compare(u"FIELD"_s, Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString name = field->attributes.value(u"attrname"_s).toString();
        const QString type = field->attributes.value(u"fieldtype"_s).toString();
        if (type.compare(u"nested"_s, Qt::CaseInsensitive) == 0) {
            // When the nested set is not found, the caller's pointer is left as it was;
            // ReadMailboxPacket starts it at nullptr, which this function accepts as "no fields"
            // in the next call.
            if (inner != nullptr && name.compare(nested, Qt::CaseInsensitive) == 0) {
                for (const auto &child : field->children) {
                    if (child->name.compare(u"FIELDS"_s, Qt::CaseInsensitive) == 0) {
                        *inner = child.get();
                    }
                }
            }
            continue;
        }
        if (!name.isEmpty()) {
            types.insert(name.toUpper(), type);
        }
    }
    return types;
}

// Accepts a null node, so that lookups can be chained: a packet without METADATA gives nullptr for
// its FIELDS too, with no test in between. The first child of that name wins.
const TNode *Child(const TNode *node, const QString &name)
{
    if (node != nullptr) {
        for (const auto &child : node->children) {
            if (child->name.compare(name, Qt::CaseInsensitive) == 0) {
                return child.get();
            }
        }
    }
    return nullptr;
}

// The number text of a packet number; empty when it is none.
QString NumberText(const QString &value, bool integer)
{
    bool ok = false;
    const QString v = value.trimmed();
    if (integer) {
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QString::number(n) : QString();
    }
    const double d = v.toDouble(&ok);
    if (!ok) {
        return QString();
    }
    // Six decimals, then the trailing zeros go: 12.5 becomes "12.500000" and then "12.5". The loop
    // stops at the point, so 100 goes by way of "100.000000" and "100." to "100" and keeps its own
    // zeros.
    QString text = QString::number(d, 'f', 6);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    // A tiny negative number such as -0.0000001 rounds to "-0.000000" and would be left as "-0".
    return text == u"-0"_s ? u"0"_s : text;
}

// An attribute that is absent gives no entry in the values. Together with the declared types this
// tells a null field from one the packet does not know at all.
TMailboxRow RowOf(const TNode &node, const QHash<QString, QString> &types = {})
{
    TMailboxRow row;
    row.types = types;
    for (const QXmlStreamAttribute &a : node.attributes) {
        row.Set(a.name().toString(), a.value().toString());
    }
    return row;
}

// The row elements inside the nested data set of that name.
std::vector<const TNode *> NestedRows(const TNode &row, const QString &name)
{
    std::vector<const TNode *> rows;
    for (const auto &child : row.children) {
        if (child->name.compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const auto &r : child->children) {
            // Matching on the start of the name accepts a plain ROW as well as ROWqryOrdreg; other
            // elements in the nested set are passed over.
            if (r->name.startsWith(u"ROW"_s, Qt::CaseInsensitive)) {
                rows.push_back(r.get());
            }
        }
    }
    return rows;
}

// ---- tables ----

// Field numbers by upper-case name.
QHash<QString, int> FieldNumbers(const TDbfTb &t)
{
    // Field numbers start at 1, so callers can look a name up with 0 as the default and take 0 as
    // "not in this table".
    QHash<QString, int> numbers;
    for (int n = 1; n <= t.FieldCount(); ++n) {
        numbers.insert(t.FieldName(n).trimmed().toUpper(), n);
    }
    return numbers;
}

// Reads the record the table stands on, so the caller must have positioned it. A field of the list
// that the table lacks gives an empty value, which WriteRowAttributes later leaves out of the
// packet.
TMailboxRow RecordRow(const TDbfTb &t, const std::vector<TMailboxField> &fields)
{
    const QHash<QString, int> numbers = FieldNumbers(t);
    TMailboxRow row;
    for (const TMailboxField &f : fields) {
        const int n = numbers.value(QString::fromLatin1(f.name), 0);
        row.Set(QString::fromLatin1(f.name), n > 0 ? TrimRight(table_use::PaddedField(t, n)) : QString());
    }
    return row;
}

// An open table with its field numbers looked up once. The constructor throws when the table
// cannot be opened, so code that holds a TTable need not test it; StoreMailboxOrders and
// ExportOrder turn the exception into an error text.
struct TTable {
    explicit TTable(QObject *owner, int tableId) : use(owner, nullptr, tableId)
    {
        if (!use) {
            throw std::runtime_error("tabel kan niet worden geopend");
        }
        numbers = FieldNumbers(*use.Table());
    }
    TDbfTb &operator*() const { return *use.Table(); }
    TDbfTb *operator->() const { return use.Table(); }
    int Field(const char *name) const { return numbers.value(QString::fromLatin1(name), 0); }
    table_use::TTableUse use;
    QHash<QString, int> numbers;
};

// The records whose first key field (index 1) is the key, read as lists.
std::vector<TStrList> RecordsUnderKey(TDbfTb &t, int keyField, const QString &key)
{
    std::vector<TStrList> records;
    TIndexScope scope(t, 1);
    const QString values[1] = { key };
    if (!t.FindKeyFields(values, TKeyFields { 1, std::uint16_t(keyField) })) {
        return records;
    }
    // The records of one key lie together in index 1, so the walk can end at the first one with
    // another key. The comparison is on padded text: the key must come in the full width of the
    // field, such as "001" followed by "    12".
    for (; !t.Eof() && table_use::PaddedField(t, keyField) == key; t.Next()) {
        TStrList list;
        t.ReadRecordToList(list, t.FieldCount());
        records.push_back(list);
    }
    return records;
}

// Searches afresh after each record instead of stepping on, because blanking a record changes the
// key the index is ordered by. The loop ends because a blanked record no longer answers to the
// key.
void RemoveUnderKey(TDbfTb &t, int keyField, const QString &key)
{
    TIndexScope scope(t, 1);
    const QString values[1] = { key };
    while (t.FindKeyFields(values, TKeyFields { 1, std::uint16_t(keyField) })
        && table_use::PaddedField(t, keyField) == key) {
        t.BlankRecord();
    }
}

// The lists must already carry their key values, as the records are saved by them; for a new order
// that means PutKeys has run.
void WriteRecords(TDbfTb &t, const std::vector<TStrList> &records, const TKeyFields &keyFields)
{
    TIndexScope scope(t, 1);
    for (const TStrList &list : records) {
        t.SaveListByKey(list, t.FieldCount(), keyFields);
    }
}

// Copies the row's fields into the list by name, the declared ones that are
// null included (they clear what a resent order had); `skip` are left alone.
void CopyByName(const TMailboxRow &row, const QHash<QString, int> &numbers, TStrList &list,
                std::initializer_list<const char *> skip)
{
    // The names the row holds come first, then the declared ones without a value. For a resent
    // order this matters: a declared OREF that now comes without a value is copied as null, while
    // a field the packet does not declare keeps what the stored header had.
    QStringList names = row.names;
    for (auto it = row.types.cbegin(); it != row.types.cend(); ++it) {
        if (!row.values.contains(it.key())) {
            names << it.key();
        }
    }
    for (const QString &name : names) {
        bool skipped = false;
        for (const char *s : skip) {
            // The names in the row are in upper case and this comparison is exact, so the skip
            // list must be written in capitals.
            skipped = skipped || name == QLatin1String(s);
        }
        if (!skipped) {
            CopyFieldValue(row, name, list, numbers.value(name, 0));
        }
    }
}

// Gives each field of the table an empty entry, so that a new record starts from a list of full
// length.
TStrList BlankList(const TDbfTb &t)
{
    TStrList list;
    for (int n = 1; n <= t.FieldCount(); ++n) {
        list.Put(n, QString());
    }
    return list;
}

// An empty company number is refused before the search. After a hit the stored value is compared
// once more with the padded key, so that only an exact match counts.
bool CompanyExists(const QString &company)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdBEDRF);
    if (!use || company.trimmed().isEmpty()) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key[1] = { Left(company, t.FieldSize(1)) };
    return t.FindKeyFields(key, TKeyFields { 1, 1 }) && table_use::PaddedField(t, 1) == key[0];
}

// The order of the sender's company, order number and site an earlier
// packet stored; empty when none.
QString FindImportedOrder(TTable &orders, const QString &company, const QString &senderOrder, const QString &site)
{
    TDbfTb &t = *orders;
    TIndexScope scope(t, 1);
    const QString key[1] = { company };
    if (!t.FindKeyFields(key, TKeyFields { 1, 1 })) {
        return {};
    }
    // The sender's number is not part of index 1, so the company's orders are walked one by one.
    // The site belongs to the identity: order 12 of site 1 and order 12 of site 2 are two orders
    // here. A table without OTEELT is matched on the sender's number alone.
    const int external = orders.Field("OLORDNR");
    const int teelt = orders.Field("OTEELT");
    for (; !t.Eof() && table_use::PaddedField(t, 1) == company; t.Next()) {
        if (external > 0 && table_use::PaddedField(t, external).trimmed() == senderOrder.trimmed()
            && (teelt == 0 || table_use::PaddedField(t, teelt).trimmed() == site.trimmed())) {
            // The number is returned padded, as stored, so it can be used in keys without further
            // alignment.
            return table_use::PaddedField(t, 2);
        }
    }
    return {};
}

// Both values must be in their stored width. On success the table stands on the order's record,
// and callers use that: ReadMailboxOrder reads it next and Restore blanks it.
bool OrderExists(TDbfTb &t, const QString &company, const QString &number)
{
    TIndexScope scope(t, 1);
    const QString key[2] = { company, number };
    return t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) && table_use::PaddedField(t, 1) == company
        && table_use::PaddedField(t, 2) == number;
}

// An order ready to be written: every record built, only the number and
// the keys that hold it still open.
struct TPreparedOrder {
    // Padded to the width of the company field, because it forms the first part of the key of
    // every line, sorting and cart record.
    QString company;
    QString existingNumber; // empty for a new order
    // For an order stored before, this starts as the stored record with the packet's values laid
    // over it; for a new one it starts blank.
    TStrList header;
    std::vector<TStrList> lines;
    std::vector<TStrList> sortings;
    std::vector<TStrList> carts;
};

// Returns the first problem as a message for the user, or an empty text when the order can be
// stored. It looks at the packet's rows and the company table and changes nothing, so
// StoreMailboxOrders can run it over the whole packet before the first write.
QString CheckOrder(const TMailboxOrder &order)
{
    const QString company = order.row.Value(u"OBDRNR"_s);
    if (!CompanyExists(company)) {
        return u"Bedrijf '%1' van de verkooporder is geen bedrijf van deze installatie."_s.arg(company.trimmed());
    }
    if (order.row.Value(u"OID"_s).trimmed().isEmpty()) {
        return u"De verkooporder heeft geen ordernummer."_s;
    }
    // These sets mirror the keys WriteOrder saves by: the line number, the line number with the
    // sorting code, and the cart number. They must be unique within an order, or two rows would
    // claim the same record.
    std::set<QString> lineNumbers, sortKeys, cartNumbers;
    for (const TMailboxLine &line : order.lines) {
        const QString number = line.row.Value(u"ORVNR"_s).trimmed();
        // Compared trimmed, because RightAlign brings "1" and "  1" to the same stored number
        // later on.
        if (number.isEmpty() || !lineNumbers.insert(number).second) {
            return u"Regelnummer '%1' van verkooporder %2 ontbreekt of komt dubbel voor."_s
                .arg(number, order.row.Value(u"OID"_s).trimmed());
        }
        for (const TMailboxRow &sorting : line.sortings) {
            const QString key = sorting.Value(u"OSVNR"_s).trimmed() + QLatin1Char('|') + sorting.Value(u"OSSORT"_s).trimmed();
            if (!sortKeys.insert(key).second) {
                return u"Sorteerkenmerk '%1' van regel %2 komt dubbel voor."_s
                    .arg(sorting.Value(u"OSSORT"_s).trimmed(), number);
            }
        }
    }
    for (const TMailboxRow &cart : order.carts) {
        const QString number = cart.Value(u"KBVNR"_s).trimmed();
        if (number.isEmpty() || !cartNumbers.insert(number).second) {
            return u"Karvolgnummer '%1' van verkooporder %2 ontbreekt of komt dubbel voor."_s
                .arg(number, order.row.Value(u"OID"_s).trimmed());
        }
    }
    return {};
}

// The tables a store works with, opened together and kept open for the whole packet. If one of
// them cannot be opened the constructor throws, so nothing is written with an incomplete set.
struct TStoreTables {
    explicit TStoreTables(QObject *owner)
        : orders(owner, TableIdORDER), lines(owner, TableIdORDREG), sortings(owner, TableIdORDSORT),
          carts(owner, TableIdKARBEL), products(owner, TableIdPROD), vbn(owner, TableIdVBNPROD),
          relations(owner, TableIdRELATIE), locations(owner, TableIdLOCATIE)
    {
    }
    TTable orders, lines, sortings, carts, products, vbn, relations, locations;
};

// A field this installation's table does not have is silently skipped.
void SetByName(TTable &t, TStrList &list, const char *name, const QString &value)
{
    if (const int n = t.Field(name); n > 0) {
        list.Put(n, value);
    }
}

// The numbers of the keys right-aligned in their fields, as this
// installation stores them.
void RightAlign(TTable &t, TStrList &list, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        // An empty value stays empty instead of becoming a field of blanks. Otherwise "3" in a
        // field of width 3 becomes "  3", the form in which the index and the padded comparisons
        // expect it.
        if (const int n = t.Field(name); n > 0 && !list.Get(n).trimmed().isEmpty()) {
            list.Put(n, Right(list.Get(n), t->FieldSize(n)));
        }
    }
}

// Gives an empty text both for an empty field and for one the table does not have.
QString ByName(TTable &t, const TStrList &list, const char *name)
{
    const int n = t.Field(name);
    return n > 0 ? list.Get(n) : QString();
}

// Builds the records of an order (the products looked up or made now).
TPreparedOrder Prepare(QObject *owner, TStoreTables &tb, const TMailboxOrder &order)
{
    TPreparedOrder p;
    // Padded first, because FindImportedOrder compares it with the padded company field.
    p.company = Left(order.row.Value(u"OBDRNR"_s), tb.orders->FieldSize(1));
    const QString senderOrder = order.row.Value(u"OID"_s);
    p.existingNumber = FindImportedOrder(tb.orders, p.company, senderOrder, order.row.Value(u"OTEELT"_s));
    p.header = BlankList(*tb.orders);
    // The stored record is the base for a resent order, so that fields the packet does not declare
    // survive the replacement.
    if (!p.existingNumber.isEmpty()) {
        TIndexScope scope(*tb.orders, 1);
        const QString key[2] = { p.company, p.existingNumber };
        if (tb.orders->FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
            tb.orders->ReadRecordToList(p.header, tb.orders->FieldCount());
        }
    }
    // The sender's own numbers must not land in this installation's keys. His OID goes into
    // OLORDNR instead, and PutKeys fills in the number used here: his order 123 may be stored as
    // 457, and a resend of 123 finds 457 again through OLORDNR.
    CopyByName(order.row, tb.orders.numbers, p.header, { "OID", "OLORDNR", "BEDRNRORDNR" });
    SetByName(tb.orders, p.header, "OLORDNR", senderOrder.trimmed());
    p.header.Put(1, p.company);

    // The buyer and the supplier are this installation's relations of the
    // administration numbers at the auction.
    QString auction, location;
    // The auction key of the order is taken apart through the location table. The two lookups
    // below need the auction and require the location to be known as well; without them the
    // relation fields stay as copied.
    SplitAuctionKey(*tb.locations, ByName(tb.orders, p.header, "OVCNT"), auction, location);
    const QString buyerAdmin = ByName(tb.orders, p.header, "OADMIN");
    if (!buyerAdmin.trimmed().isEmpty() && !auction.trimmed().isEmpty() && !location.trimmed().isEmpty()) {
        // Relation numbers differ between installations, so the sender's ORLKPR is replaced by the
        // relation found here. The combined key and the search code follow from it and must change
        // along with it; when no relation is found the search code is cleared and the combined key
        // is the company alone.
        const QString buyer = FindRelationByAdminNumber(&*tb.relations, buyerAdmin, auction, QString());
        SetByName(tb.orders, p.header, "ORLKPR", buyer);
        SetByName(tb.orders, p.header, "OBDKPR", TrimRight(p.company + buyer));
        SetByName(tb.orders, p.header, "OZCKPR",
            buyer.trimmed().isEmpty() ? QString() : GetRelationSearchCode(&*tb.relations, buyer));
    }
    const QString supplierAdmin = ByName(tb.orders, p.header, "OADMAV");
    if (!supplierAdmin.trimmed().isEmpty() && !auction.trimmed().isEmpty() && !location.trimmed().isEmpty()) {
        SetByName(tb.orders, p.header, "ORLAVR",
            FindRelationByAdminNumber(&*tb.relations, supplierAdmin, auction, u"ZAV"_s));
    }

    for (const TMailboxLine &line : order.lines) {
        // Lines start blank even for a resent order, since WriteOrder removes the stored lines and
        // writes these in their place.
        TStrList l = BlankList(*tb.lines);
        // The sender's order key and number are left out here, and likewise for the sortings
        // below; PutKeys fills them once the number is known.
        CopyByName(line.row, tb.lines.numbers, l, { "ORBDOR", "ORID" });
        RightAlign(tb.lines, l, { "ORVNR", "ORREGNR" });
        TVeilPrdKnmList characteristics;
        // Pairs code i with value i: ORSC2 goes with ORSW2. The pairs are added whether or not
        // they are filled, so the list has four items for each line.
        for (int i = 1; i <= 4; ++i) {
            TVeilPrdKnm &item = characteristics.Items(characteristics.Add());
            item.Code = ByName(tb.lines, l, QStringLiteral("ORSC%1").arg(i).toLatin1().constData());
            item.Value = ByName(tb.lines, l, QStringLiteral("ORSW%1").arg(i).toLatin1().constData());
        }
        // The VBN code as the VBN and product tables hold it.
        const QString vbn = ByName(tb.lines, l, "ORPRDVBN").trimmed().isEmpty()
            ? QString()
            : Right(ByName(tb.lines, l, "ORPRDVBN"), tb.vbn->FieldSize(1));
        // An existing product with this VBN code and these characteristics is preferred; only when
        // there is none is one made. Restore covers just the four order tables, so a product made
        // here remains when the order itself cannot be written.
        QString product = vbn.isEmpty()
            ? QString()
            : FindProductByVbnAndAuctionSorting(owner, &*tb.products, vbn, characteristics);
        if (product.trimmed().isEmpty() && !vbn.isEmpty()) {
            product.clear();
            // The new product's number comes back through `product`. When the creation fails the
            // line is still stored, without a product.
            if (!CreateProductFromVbn(owner, &*tb.products, &*tb.vbn, product, vbn.trimmed(), &characteristics, true)) {
                product.clear();
            }
        }
        // Written even when no product was found: CopyByName has put the sender's product number
        // in this field, and that number means nothing in this installation's product table.
        if (const int n = tb.lines.Field("ORPRD"); n > 0) {
            l.Put(n, product.trimmed().isEmpty() ? QString() : Right(product, tb.lines->FieldSize(n)));
        }
        // Search code, description and product group are taken from this installation's tables as
        // well, so that they agree with the product number above rather than with the sender's.
        SetByName(tb.lines, l, "ORPRDZ",
            product.trimmed().isEmpty() ? QString() : GetProductField31(&*tb.products, product));
        SetByName(tb.lines, l, "ORPROMS",
            product.trimmed().isEmpty() ? QString() : GetProductDescription(&*tb.products, product));
        SetByName(tb.lines, l, "ORVBNPGR", GetVbnProductGroup(&*tb.vbn, vbn));
        p.lines.push_back(l);
        for (const TMailboxRow &sorting : line.sortings) {
            // The sortings of all lines go into one flat list. What ties each to its line is the
            // line number in OSVNR, right-aligned the same way as ORVNR.
            TStrList s = BlankList(*tb.sortings);
            CopyByName(sorting, tb.sortings.numbers, s, { "ORBDOR", "ORID" });
            RightAlign(tb.sortings, s, { "OSVNR" });
            p.sortings.push_back(s);
        }
    }
    for (const TMailboxRow &cart : order.carts) {
        TStrList c = BlankList(*tb.carts);
        // The company is skipped here too, because a cart record holds it in a field of its own
        // (KBBNR), which PutKeys fills.
        CopyByName(cart, tb.carts.numbers, c, { "KBBDOR", "KBORNR", "KBBNR" });
        RightAlign(tb.carts, c, { "KBORVNR", "KBVNR" });
        p.carts.push_back(c);
    }
    return p;
}

// What the order had before it was replaced.
struct TOrderBackup {
    // False for a new order. Restore then has no header to put back and blanks the one that was
    // written, if it got that far.
    bool existed = false;
    TStrList header;
    std::vector<TStrList> lines, sortings, carts;
};

// Completes the prepared records with the number, which for a new order is issued only after
// Prepare. The order key is the company directly followed by the padded number: company "001" and
// number "    12" give "001    12". It must run before WriteOrder, as the records are found and
// saved by these fields.
void PutKeys(TStoreTables &tb, TPreparedOrder &p, const QString &number)
{
    const QString key = p.company + number;
    p.header.Put(2, number);
    for (TStrList &l : p.lines) {
        SetByName(tb.lines, l, "ORBDOR", key);
        SetByName(tb.lines, l, "ORID", number);
    }
    for (TStrList &s : p.sortings) {
        SetByName(tb.sortings, s, "ORBDOR", key);
        SetByName(tb.sortings, s, "ORID", number);
    }
    for (TStrList &c : p.carts) {
        SetByName(tb.carts, c, "KBBDOR", key);
        SetByName(tb.carts, c, "KBORNR", number);
        SetByName(tb.carts, c, "KBBNR", p.company);
    }
}

// A key description starts with the count of fields, followed by their numbers: two names whose
// fields are number 1 and 3 give { 2, 1, 3 }.
TKeyFields Key(TTable &t, std::initializer_list<const char *> names)
{
    TKeyFields fields { std::uint16_t(names.size()) };
    for (const char *name : names) {
        fields.push_back(std::uint16_t(t.Field(name)));
    }
    return fields;
}

void WriteOrder(TStoreTables &tb, const TPreparedOrder &p, const QString &key)
{
    WriteRecords(*tb.orders, { p.header }, TKeyFields { 2, 1, 2 });
    // The old lines, sortings and carts are removed before the new ones are written. A resent
    // order may have become shorter: when three lines shrink to two, saving by key alone would
    // leave the old third line in place.
    RemoveUnderKey(*tb.lines, tb.lines.Field("ORBDOR"), key);
    RemoveUnderKey(*tb.sortings, tb.sortings.Field("ORBDOR"), key);
    RemoveUnderKey(*tb.carts, tb.carts.Field("KBBDOR"), key);
    WriteRecords(*tb.lines, p.lines, Key(tb.lines, { "ORBDOR", "ORVNR" }));
    WriteRecords(*tb.sortings, p.sortings, Key(tb.sortings, { "ORBDOR", "OSVNR", "OSSORT" }));
    WriteRecords(*tb.carts, p.carts, Key(tb.carts, { "KBBDOR", "KBVNR" }));
}

// Undoes a WriteOrder that stopped at any point. Everything under the order key goes first,
// whether old or new, so that no half-written record mixes with the backup; then the backup is
// written back with the same keys.
void Restore(TStoreTables &tb, const TPreparedOrder &p, const QString &number, const TOrderBackup &backup)
{
    const QString key = p.company + number;
    RemoveUnderKey(*tb.lines, tb.lines.Field("ORBDOR"), key);
    RemoveUnderKey(*tb.sortings, tb.sortings.Field("ORBDOR"), key);
    RemoveUnderKey(*tb.carts, tb.carts.Field("KBBDOR"), key);
    if (backup.existed) {
        WriteRecords(*tb.orders, { backup.header }, TKeyFields { 2, 1, 2 });
        WriteRecords(*tb.lines, backup.lines, Key(tb.lines, { "ORBDOR", "ORVNR" }));
        WriteRecords(*tb.sortings, backup.sortings, Key(tb.sortings, { "ORBDOR", "OSVNR", "OSSORT" }));
        WriteRecords(*tb.carts, backup.carts, Key(tb.carts, { "KBBDOR", "KBVNR" }));
    } else if (OrderExists(*tb.orders, p.company, number)) {
        tb.orders->BlankRecord();
    }
}

// Test seam: a write that fails after this many records of the lines.
int g_failAfterLineWrites = -1;

} // namespace

// Names are kept in upper case, so lookups must use capitals. Setting a name again replaces its
// value but keeps its first place in the order of names, so that each name is listed once.
void TMailboxRow::Set(const QString &name, const QString &value)
{
    const QString upper = name.toUpper();
    if (!values.contains(upper)) {
        names << upper;
    }
    values.insert(upper, value);
}

namespace {

// Expects the type in lower case; TPacketField lowers it first. Unsigned kinds are read as signed
// 64-bit numbers too, so a larger ui8 value fails to parse and stays a text.
bool IsIntegerType(const QString &type)
{
    return type == u"i1"_s || type == u"i2"_s || type == u"i4"_s || type == u"i8"_s || type == u"ui1"_s
           || type == u"ui2"_s || type == u"ui4"_s || type == u"ui8"_s;
}

// A field of a received packet row: its text as sent, read in the kind the
// packet declares. A value its kind cannot read counts as a text, so the
// sender's value is kept as it came.
class TPacketField : public TDataField {
public:
    // The name must be in upper case already. A field that is declared but has no value in the row
    // is null; one without a declared type keeps the default kind, string.
    TPacketField(const TMailboxRow &row, const QString &upperName)
        : m_null(!row.values.contains(upperName))
        , m_value(row.values.value(upperName))
    {
        const QString type = row.types.value(upperName).toLower();
        const QString v = m_value.trimmed();
        bool ok = false;
        if (IsIntegerType(type)) {
            m_integer = v.toLongLong(&ok);
            // With kind i4 the text "012" gives the integer 12, while "12a" is passed on as the
            // text "12a".
            m_type = ok ? TFieldType::ftInteger : TFieldType::ftString;
        } else if (type == u"r4"_s || type == u"r8"_s) {
            m_float = v.toDouble(&ok);
            m_type = ok ? TFieldType::ftFloat : TFieldType::ftString;
        } else if (type == u"fixed"_s || type == u"fixedfmt"_s || type == u"bcd"_s) {
            // Kept as decimal text rather than as a double, so that amounts go through without
            // binary rounding.
            m_decimal = NormalisedDecimalText(v);
            m_type = m_decimal.isEmpty() ? TFieldType::ftString : TFieldType::ftBCD;
        } else if (type == u"boolean"_s) {
            const QString upper = v.toUpper();
            m_boolean = upper == u"TRUE"_s;
            m_type = upper == u"TRUE"_s || upper == u"FALSE"_s ? TFieldType::ftBoolean : TFieldType::ftString;
        } else if (type == u"date"_s || type == u"datetime"_s || type == u"sqldatetime"_s) {
            // "yyyymmdd", with "Thh:nn:ss..." behind it for a date-time.
            const QDate date = QDate::fromString(v.left(8), u"yyyyMMdd"_s);
            // The time of day is dropped, since a date field of the tables holds the day alone:
            // "20240131T101500" becomes 31 January 2024 at midnight.
            m_dateTime = QDateTime(date, QTime(0, 0));
            m_type = date.isValid() ? TFieldType::ftDateTime : TFieldType::ftString;
        }
    }

    TFieldType DataType() const override { return m_type; }
    bool IsNull() const override { return m_null; }
    // The setters do nothing: a packet row is only the source of a copy.
    void Clear() override { }
    QString AsString() const override { return m_value; }
    void SetAsString(const QString &) override { }
    qint64 AsInteger() const override { return m_integer; }
    void SetAsInteger(qint64) override { }
    bool AsBoolean() const override { return m_boolean; }
    void SetAsBoolean(bool) override { }
    double AsFloat() const override { return m_float; }
    void SetAsFloat(double) override { }
    QString AsBCD() const override { return m_decimal; }
    void SetAsBCD(const QString &) override { }
    QDateTime AsDateTime() const override { return m_dateTime; }
    void SetAsDateTime(const QDateTime &) override { }
    QVariant AsVariant() const override { return m_value; }
    void SetAsVariant(const QVariant &) override { }

private:
    bool m_null;
    QString m_value;
    TFieldType m_type = TFieldType::ftString;
    qint64 m_integer = 0;
    double m_float = 0;
    bool m_boolean = false;
    QString m_decimal;
    QDateTime m_dateTime;
};

// A field of a dBASE record held as a list: every kind stored as the text
// the table keeps for it (numbers without padding, "T"/"F", "yyyymmdd").
class TRecordListField : public TDataField {
public:
    // Keeps a reference to the list, not a copy, so that a set value goes straight into the record
    // being built. The list must outlive this object.
    TRecordListField(TStrList &list, int field)
        : m_list(list)
        , m_field(field)
    {
    }

    TFieldType DataType() const override { return TFieldType::ftString; }
    // The list has no separate mark for null; a field of blanks counts as one.
    bool IsNull() const override { return m_list.Get(m_field).trimmed().isEmpty(); }
    void Clear() override { m_list.Put(m_field, QString()); }
    QString AsString() const override { return m_list.Get(m_field); }
    void SetAsString(const QString &value) override { m_list.Put(m_field, value); }
    qint64 AsInteger() const override { return m_list.Get(m_field).trimmed().toLongLong(); }
    void SetAsInteger(qint64 value) override { m_list.Put(m_field, QString::number(value)); }
    bool AsBoolean() const override { return m_list.Get(m_field).trimmed().toUpper() == u"T"_s; }
    void SetAsBoolean(bool value) override { m_list.Put(m_field, value ? u"T"_s : u"F"_s); }
    double AsFloat() const override { return m_list.Get(m_field).trimmed().toDouble(); }
    // Seventeen digits carry a double over without loss, and NumberText then cuts the noise: 0.1
    // goes by way of "0.10000000000000001" to "0.1".
    void SetAsFloat(double value) override { m_list.Put(m_field, NumberText(QString::number(value, 'g', 17), false)); }
    QString AsBCD() const override { return NormalisedDecimalText(m_list.Get(m_field)); }
    void SetAsBCD(const QString &decimal) override { m_list.Put(m_field, decimal); }
    QDateTime AsDateTime() const override
    {
        // A blank field gives an invalid date-time rather than some default day.
        return QDateTime(QDate::fromString(m_list.Get(m_field).trimmed(), u"yyyyMMdd"_s), QTime(0, 0));
    }
    // An invalid date gives an empty text and so leaves the field blank.
    void SetAsDateTime(const QDateTime &value) override { m_list.Put(m_field, value.date().toString(u"yyyyMMdd"_s)); }
    QVariant AsVariant() const override { return m_list.Get(m_field); }
    void SetAsVariant(const QVariant &value) override { m_list.Put(m_field, value.toString()); }

private:
    TStrList &m_list;
    int m_field;
};

} // namespace

void CopyFieldValue(const TMailboxRow &source, const QString &name, TStrList &target, int targetField)
{
    const QString upper = name.toUpper();
    const bool declared = source.types.contains(upper);
    // The two optionals hold the adapters on the stack for the length of the call. A field that is
    // declared without a value becomes a null source field, whereas one the packet does not know
    // at all becomes no source field.
    std::optional<TPacketField> from;
    if (declared || source.values.contains(upper)) {
        from.emplace(source, upper);
    }
    std::optional<TRecordListField> to;
    if (targetField > 0) {
        to.emplace(target, targetField);
    }
    // A side that does not exist is passed as nullptr: a name unknown to the packet, or a name the
    // target table does not have (field number 0).
    CopyFieldValue(from ? &*from : nullptr, to ? &*to : nullptr);
}

// This list is used three times: for the metadata of the packet, for the fields read from the
// order record and for the attributes of a row. A field added here therefore appears in all of
// them. The width is only declared in the packet; values are not cut to it.
const std::vector<TMailboxField> &MailboxOrderFields()
{
    static const std::vector<TMailboxField> fields = [] {
        std::vector<TMailboxField> f { { "BEDRNRORDNR", 9 }, { "OBDRNR", 3 }, { "OID", 6 }, { "OSJABL", 6 },
            { "ORLKPR", 6 }, { "ORLTR1", 6 }, { "ORLTR2", 6 }, { "ORLDC", 6 }, { "OADMIN", 6 }, { "OMEDE", 6 },
            { "OCONT", 6 }, { "OAFLOC", 4 }, { "OVAL", 3 }, { "OVCNT", 7 }, { "OVW", 3 }, { "OREF", 30 },
            { "OBRON", 3 }, { "OODTM", 8 }, { "OVDTM", 8 }, { "OLDTM", 8 }, { "OIODTM", 8 }, { "OIVDTM", 8 },
            { "OILDTM", 8 }, { "OOTD", 5 }, { "OVTD", 5 }, { "OLTD", 5 }, { "OBST", 1 }, { "OFACTNR", 8 },
            { "OFDTM", 8 }, { "OFIDTM", 8 }, { "OFBEDR", 10 }, { "OFBETDTM", 8 }, { "OFBETOPM", 50 },
            { "OFACKRT", 8 }, { "OFKORTB", 8 }, { "OKAR", 3 }, { "OAK", 3 }, { "OAL", 3 }, { "OAOZ", 3 },
            { "OSTS", 1 }, { "OAVBS", 1 }, { "OBDKPR", 9 }, { "OZCKPR", 10 }, { "OOVERSLG", 6 },
            { "OKARRUIL", 1 }, { "OBTWH", 5 }, { "OBTWL", 5 }, { "OBTWN", 5 }, { "OGEEXP", 1 },
            { "ORLNRVRB", 6 } };
        // Runs of fields with the same width are given as bare names and closed by the nullptr
        // Numbered looks for.
        static const char *const texts[] = { "ORLOPM1", "ORLOPM2", "ORLOPM3", "ORLOPM4", "ORLOPM5", "ORAINF1",
            "ORAINF2", "ORAINF3", "ORAINF4", "ORAINF5", "ORTINF1", "ORTINF2", "ORTINF3", "ORTINF4", "ORTINF5",
            nullptr };
        f = Numbered(f, texts, 70);
        for (TMailboxField tail : { TMailboxField { "ORAKVTO1", 7 }, TMailboxField { "ORAKVTO2", 7 },
                 TMailboxField { "ORAATST", 7 }, TMailboxField { "ORISSBL", 1 }, TMailboxField { "ORSBLNM", 35 },
                 TMailboxField { "ORSBLBDR", 4 }, TMailboxField { "ORRIT", 3 }, TMailboxField { "ORLAVR", 6 },
                 TMailboxField { "OADMAV", 6 }, TMailboxField { "OEADAPG", 13 }, TMailboxField { "OTEELT", 5 },
                 TMailboxField { "OBDRVW", 6 }, TMailboxField { "OLORDNR", 6 } }) {
            f.push_back(tail);
        }
        return f;
    }();
    return fields;
}

// The names are looked up in the line table by RecordRow, so they must be its field names. Prepare
// depends on several of them at the receiving side: ORVNR for the key, ORPRDVBN and the ORSC and
// ORSW pairs for finding the product.
const std::vector<TMailboxField> &MailboxLineFields()
{
    static const std::vector<TMailboxField> fields = [] {
        std::vector<TMailboxField> f { { "ORBDOR", 9 }, { "ORID", 6 }, { "ORVNR", 3 }, { "ORREGNR", 3 },
            { "ORIVDTM", 12 }, { "ORPRD", 8 }, { "ORPRDZ", 10 }, { "ORKPROPM", 13 }, { "ORPROMS", 35 },
            { "ORFUST", 4 }, { "ORSTF", 4 }, { "ORTFU", 7 }, { "ORTOTST", 8 }, { "ORRC", 4 }, { "ORPPS", 8 },
            { "ORBEDR", 10 }, { "ORBTW", 1 }, { "ORPVS", 1 }, { "ORKAR", 6 }, { "ORSKM", 2 }, { "ORAFL", 3 },
            { "ORALK", 3 }, { "OROPMR", 40 }, { "OROPML", 40 }, { "OROPMK", 40 }, { "ORS", 1 }, { "ORM", 1 },
            { "ORAOZ", 2 }, { "ORABRFNR", 6 }, { "ORAVB", 2 }, { "OREDIF", 20 }, { "OREDITIJD", 12 },
            { "ORKLR", 1 }, { "ORVGRP", 3 }, { "ORGP", 1 }, { "ORKWA", 2 }, { "ORBBORD", 13 }, { "ORALAAG", 4 },
            { "ORAKAR", 3 }, { "ORVBNPGR", 8 } };
        static const char *const flags[] = { "ORLEVEREN", "ORSTOB", "ORSTRL", "ORSTAB", "ORSTAF", "ORSTBS",
            "ORSTKRR", "ORSTGRPT", "ORSTGLD", "ORSTVRT", "ORSTAFG", nullptr };
        f = Numbered(f, flags, 1);
        f.push_back({ "ORSTAFT", 13 });
        for (TMailboxField m : { TMailboxField { "ORDEC", 1 }, TMailboxField { "ORSTDEC", 1 },
                 TMailboxField { "ORSTBET", 1 }, TMailboxField { "ORABVN", 2 }, TMailboxField { "ORSTVERZ", 1 },
                 TMailboxField { "ORKOBEST", 1 }, TMailboxField { "ORLAYCDPE", 3 } }) {
            f.push_back(m);
        }
        static const char *const stamps[] = { "ORATSTRLAF", "ORATPRETAF", "ORATSTRSAF", "ORATSTKSAF",
            "ORATSTTSAF", nullptr };
        f = Numbered(f, stamps, 8);
        for (TMailboxField m : { TMailboxField { "ORRIT", 3 }, TMailboxField { "ORTLTLOC", 5 },
                 TMailboxField { "ORTLT", 8 }, TMailboxField { "ORLEV", 6 }, TMailboxField { "ORLAYCDPS", 3 },
                 TMailboxField { "ORFOTO", 13 } }) {
            f.push_back(m);
        }
        static const char *const sorting[] = { "ORSC1", "ORSC2", "ORSC3", "ORSC4", "ORSW1", "ORSW2", "ORSW3",
            "ORSW4", nullptr };
        f = Numbered(f, sorting, 3);
        for (TMailboxField m : { TMailboxField { "ORBVLK", 18 }, TMailboxField { "OROASRGN", 6 },
                 TMailboxField { "ORPRDVBN", 7 }, TMailboxField { "ORAANBID", 26 }, TMailboxField { "ORAKARAFD", 3 },
                 TMailboxField { "ORPLPASPRT", 26 }, TMailboxField { "OREKARTNR", 13 }, TMailboxField { "ORPOPM", 35 },
                 TMailboxField { "ORPOPM2", 70 }, TMailboxField { "ORPFISCV", 6 }, TMailboxField { "ORPINCOT", 8 } }) {
            f.push_back(m);
        }
        return f;
    }();
    return fields;
}

// OSVNR holds the line number the sorting belongs to. ReadMailboxOrder matches it with ORVNR to
// hang the sorting under the right line.
const std::vector<TMailboxField> &MailboxSortingFields()
{
    static const std::vector<TMailboxField> fields { { "ORBDOR", 9 }, { "ORID", 6 }, { "OSVNR", 3 },
        { "OSSORT", 3 }, { "OSWRD", 3 }, { "OSOMS", 35 } };
    return fields;
}

// Carts hang directly under the order, not under a line. KBVNR numbers them and together with the
// order key identifies the record.
const std::vector<TMailboxField> &MailboxCartFields()
{
    static const std::vector<TMailboxField> fields { { "KBBDOR", 9 }, { "KBORNR", 6 }, { "KBORVNR", 3 },
        { "KBVNR", 3 }, { "KBNR", 6 }, { "KBID", 6 }, { "KBATF", 7 }, { "KBAL", 3 }, { "KBAVBRFNR", 6 },
        { "KBAVBVN", 2 }, { "KBBNR", 3 }, { "KBBRAFG", 1 }, { "KBBRVERZ", 1 }, { "KBBRHBBRF", 6 }, { "KBRC", 4 },
        { "KBATXSC", 3 }, { "KBORRNR", 3 }, { "KBAFGAFB", 1 }, { "KBVWNAVZ", 1 }, { "KBRFID", 26 } };
    return fields;
}

// The metadata is written in full whatever the orders contain, because the receiver uses it to
// tell a cleared field from an unknown one. The nesting there must match that of the rows:
// sortings inside lines, lines and carts inside the order.
QByteArray WriteMailboxPacket(const std::vector<TMailboxOrder> &orders)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    // The document opens with the XML declaration, by which ImportReceived recognises an order
    // file.
    w.writeStartDocument(u"1.0"_s, true);
    w.writeStartElement(u"DATAPACKET"_s);
    w.writeAttribute(u"Version"_s, u"2.0"_s);
    w.writeStartElement(u"METADATA"_s);
    w.writeStartElement(u"FIELDS"_s);
    WriteFieldList(w, MailboxOrderFields());
    BeginNested(w, kLines);
    WriteFieldList(w, MailboxLineFields());
    BeginNested(w, kSortings);
    WriteFieldList(w, MailboxSortingFields());
    EndNested(w);
    EndNested(w);
    BeginNested(w, kCarts);
    WriteFieldList(w, MailboxCartFields());
    EndNested(w);
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(u"PARAMS"_s);
    w.writeEndElement(); // METADATA
    w.writeStartElement(u"ROWDATA"_s);
    for (const TMailboxOrder &order : orders) {
        w.writeStartElement(u"ROW"_s);
        WriteRowAttributes(w, MailboxOrderFields(), order.row);
        // An empty nested set is left out altogether; NestedRows then finds no rows, which comes
        // to the same.
        if (!order.lines.empty()) {
            w.writeStartElement(kLines);
            for (const TMailboxLine &line : order.lines) {
                w.writeStartElement(u"ROW"_s + kLines);
                WriteRowAttributes(w, MailboxLineFields(), line.row);
                if (!line.sortings.empty()) {
                    w.writeStartElement(kSortings);
                    for (const TMailboxRow &sorting : line.sortings) {
                        // The stream writer still accepts attributes after an empty element was
                        // started, until the next thing is written.
                        w.writeEmptyElement(u"ROW"_s + kSortings);
                        WriteRowAttributes(w, MailboxSortingFields(), sorting);
                    }
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        if (!order.carts.empty()) {
            w.writeStartElement(kCarts);
            for (const TMailboxRow &cart : order.carts) {
                w.writeEmptyElement(u"ROW"_s + kCarts);
                WriteRowAttributes(w, MailboxCartFields(), cart);
            }
            w.writeEndElement();
        }
        w.writeEndElement(); // ROW
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    return bytes;
}

// The rows are built only after the whole document was parsed and accepted, so on failure the list
// is empty rather than half filled. A packet without rows is accepted and gives an empty list.
bool ReadMailboxPacket(const QByteArray &xml, std::vector<TMailboxOrder> &orders, QString *error)
{
    orders.clear();
    auto fail = [error](const QString &text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    // A packet that names no encoding and is no UTF-8 comes from a writer
    // in the Windows code page.
    const qsizetype declarationEnd = xml.indexOf("?>");
    // Looks inside the XML declaration only, so that the word "encoding" in an order's text does
    // not count.
    const bool namesEncoding = declarationEnd > 0 && xml.left(declarationEnd).contains("encoding");
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoded text itself is not needed, but the decoder works only when its result is
    // converted to a QString, and hasError means nothing before that.
    const QString checked = utf8.decode(xml);
    Q_UNUSED(checked);
    QXmlStreamReader r;
    // A single byte E9, an e with an acute accent in Windows-1252, is not valid UTF-8 and brings
    // the packet here. The reader then gets text that is already decoded. Latin-1 stands in when
    // Qt offers no decoder for the code page.
    if (!namesEncoding && utf8.hasError()) {
        QStringDecoder windows("windows-1252");
        r.addData(windows.isValid() ? QString(windows.decode(xml)) : QString::fromLatin1(xml));
    } else {
        r.addData(xml);
    }
    // Element names are compared as written; a prefix that nobody declared is then no error.
    r.setNamespaceProcessing(false);
    TNode root;
    // The stack of elements that are still open. An artificial root lies at the bottom and
    // collects the document element, so the stack always has a parent to hang a new node under.
    std::vector<TNode *> open { &root };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            // Refused at once, before anything behind the DTD is read, so a packet cannot bring
            // entity definitions of its own. The predefined references, such as the one for an
            // ampersand, arrive as ordinary characters and are not affected below.
            return fail(u"Het orderbestand bevat een DTD; zo'n bestand wordt niet gelezen."_s);
        case QXmlStreamReader::EntityReference:
            return fail(u"Het orderbestand bevat een entiteitsverwijzing; zo'n bestand wordt niet gelezen."_s);
        case QXmlStreamReader::StartElement: {
            // The artificial root counts, so sixteen nested elements are accepted and the
            // seventeenth is refused. The packet written here needs at most eight, for the fields
            // of the sortings inside the metadata.
            if (open.size() > 16) {
                return fail(u"Het orderbestand is te diep genest."_s);
            }
            auto node = std::make_unique<TNode>();
            node->name = r.name().toString();
            node->attributes = r.attributes();
            // Taken before the node is moved into its parent, after which `node` is empty.
            TNode *raw = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // The loop also ends when the reader meets an error, so a truncated or malformed file shows
    // only here.
    if (r.hasError()) {
        return fail(u"Het orderbestand is geen geldig XML-bestand (regel %1: %2)."_s
                        .arg(r.lineNumber())
                        .arg(r.errorString()));
    }
    if (root.children.size() != 1 || root.children.front()->name.compare(u"DATAPACKET"_s, Qt::CaseInsensitive) != 0) {
        return fail(u"Het orderbestand is geen orderpakket."_s);
    }
    // The field types of the four data sets, as the packet declares them.
    const TNode *orderFields = Child(Child(root.children.front().get(), u"METADATA"_s), u"FIELDS"_s);
    // These stay null when the packet does not declare the nested set; its rows are then read
    // without types.
    const TNode *lineFields = nullptr;
    const TNode *sortingFields = nullptr;
    const TNode *cartFields = nullptr;
    const QHash<QString, QString> orderTypes = DeclaredTypes(orderFields, kLines, &lineFields);
    // DeclaredTypes hands back one nested set for each call, so the order fields are walked a
    // second time for the carts; the types themselves are already known.
    DeclaredTypes(orderFields, kCarts, &cartFields);
    const QHash<QString, QString> lineTypes = DeclaredTypes(lineFields, kSortings, &sortingFields);
    const QHash<QString, QString> sortingTypes = DeclaredTypes(sortingFields);
    const QHash<QString, QString> cartTypes = DeclaredTypes(cartFields);
    for (const auto &section : root.children.front()->children) {
        if (section->name.compare(u"ROWDATA"_s, Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const auto &rowNode : section->children) {
            // At this level the name must be exactly ROW, unlike the rows of the nested sets.
            if (rowNode->name.compare(u"ROW"_s, Qt::CaseInsensitive) != 0) {
                continue;
            }
            TMailboxOrder order;
            order.row = RowOf(*rowNode, orderTypes);
            for (const TNode *lineNode : NestedRows(*rowNode, kLines)) {
                TMailboxLine line;
                line.row = RowOf(*lineNode, lineTypes);
                for (const TNode *sortingNode : NestedRows(*lineNode, kSortings)) {
                    line.sortings.push_back(RowOf(*sortingNode, sortingTypes));
                }
                order.lines.push_back(std::move(line));
            }
            for (const TNode *cartNode : NestedRows(*rowNode, kCarts)) {
                order.carts.push_back(RowOf(*cartNode, cartTypes));
            }
            orders.push_back(std::move(order));
        }
    }
    return true;
}

// Returns false when the order does not exist and throws when a table cannot be opened. The order
// is emptied first, so a caller never sees rows of an earlier one.
bool ReadMailboxOrder(const QString &company, const QString &orderNumber, TMailboxOrder &order)
{
    order = {};
    TTable orders(nullptr, TableIdORDER);
    // Brings both values to their stored width, so that a bare "12" is found as well as the padded
    // number.
    const QString c = Left(company, orders->FieldSize(1));
    const QString n = Right(orderNumber, orders->FieldSize(2));
    if (!OrderExists(*orders, c, n)) {
        return false;
    }
    // Reads the record on which OrderExists left the table.
    order.row = RecordRow(*orders, MailboxOrderFields());
    order.row.Set(u"BEDRNRORDNR"_s, c + n);
    const QString key = c + n;
    TTable lines(nullptr, TableIdORDREG);
    TTable sortings(nullptr, TableIdORDSORT);
    TTable carts(nullptr, TableIdKARBEL);
    {
        TDbfTb &t = *lines;
        TIndexScope scope(t, 1);
        const int keyField = lines.Field("ORBDOR");
        const QString values[1] = { key };
        // The lines have to be complete before the sortings are read, because each sorting is
        // added to the line that is already in the order.
        if (t.FindKeyFields(values, TKeyFields { 1, std::uint16_t(keyField) })) {
            for (; !t.Eof() && table_use::PaddedField(t, keyField) == key; t.Next()) {
                TMailboxLine line;
                line.row = RecordRow(t, MailboxLineFields());
                order.lines.push_back(std::move(line));
            }
        }
    }
    {
        TDbfTb &t = *sortings;
        TIndexScope scope(t, 1);
        const int keyField = sortings.Field("ORBDOR");
        const int lineField = sortings.Field("OSVNR");
        const QString values[1] = { key };
        if (t.FindKeyFields(values, TKeyFields { 1, std::uint16_t(keyField) })) {
            for (; !t.Eof() && table_use::PaddedField(t, keyField) == key; t.Next()) {
                const QString lineNumber = table_use::PaddedField(t, lineField).trimmed();
                for (TMailboxLine &line : order.lines) {
                    // A sorting whose number fits none of the lines is not sent.
                    if (line.row.Value(u"ORVNR"_s).trimmed() == lineNumber) {
                        line.sortings.push_back(RecordRow(t, MailboxSortingFields()));
                        break;
                    }
                }
            }
        }
    }
    {
        TDbfTb &t = *carts;
        TIndexScope scope(t, 1);
        const int keyField = carts.Field("KBBDOR");
        const QString values[1] = { key };
        if (t.FindKeyFields(values, TKeyFields { 1, std::uint16_t(keyField) })) {
            for (; !t.Eof() && table_use::PaddedField(t, keyField) == key; t.Next()) {
                order.carts.push_back(RecordRow(t, MailboxCartFields()));
            }
        }
    }
    return true;
}

namespace {

// The application locks the order windows take on an order: the cart
// window "ORDER:" and the lines window "ORDERS:", each followed by the
// company and the order number as stored. Held for the whole store, so
// that no window opens the order meanwhile and none still open on it saves
// its older rows over the new ones; released when the store ends.
class TOrderWindowLocks {
public:
    TOrderWindowLocks() = default;
    // A copy would release the same locks a second time, and do so while the original still counts
    // on them.
    TOrderWindowLocks(const TOrderWindowLocks &) = delete;
    TOrderWindowLocks &operator=(const TOrderWindowLocks &) = delete;
    ~TOrderWindowLocks()
    {
        for (const QString &item : std::as_const(m_items)) {
            // Each release is guarded by itself: a failure must not keep the other locks from
            // being released, and an exception may not leave a destructor that can run while
            // another one is under way.
            try {
                LockTableItem(m_windowId, item, kLockRelease, false);
            } catch (...) {
            }
        }
    }
    // False when a window here or on another workstation holds one of them.
    bool Take(const QString &orderKey)
    {
        // A window number is requested only when there is something to lock, so a packet of new
        // orders takes none; 0 means not requested yet.
        if (m_windowId == 0) {
            m_windowId = NewLockWindowId();
        }
        for (const QString &prefix : { u"ORDER:"_s, u"ORDERS:"_s }) {
            const QString item = prefix + orderKey;
            // The same stored order can occur twice in a packet; what is held already is not asked
            // for again.
            if (m_items.contains(item)) {
                continue;
            }
            if (!LockTableItem(m_windowId, item, kLockAcquire, false)) {
                return false;
            }
            // Noted only after the lock was obtained, so the destructor never releases one that
            // another window holds. If the second lock is refused, the first is in the list and is
            // released with the object.
            m_items << item;
        }
        return true;
    }

private:
    int m_windowId = 0;
    QStringList m_items;
};

} // namespace

// Works in three rounds over the packet: check all orders, lock those already stored, then write
// them one at a time. A problem in the first two rounds leaves the order tables untouched. In the
// third, only the failing order is put back; orders written before it stay, and their keys are in
// the result.
TMailboxStoreResult StoreMailboxOrders(QObject *owner, const std::vector<TMailboxOrder> &orders)
{
    TMailboxStoreResult result;
    for (const TMailboxOrder &order : orders) {
        if (const QString problem = CheckOrder(order); !problem.isEmpty()) {
            result.error = problem;
            return result;
        }
    }
    try {
        // Opened before the locks are taken, so that on leaving the locks are released first and
        // the tables closed after that.
        TStoreTables tb(owner);
        // Every order of the packet that is stored already is taken from
        // the windows first; while one is open nothing is stored and the
        // packet waits for the next time.
        TOrderWindowLocks locks;
        for (const TMailboxOrder &order : orders) {
            const QString company = Left(order.row.Value(u"OBDRNR"_s), tb.orders->FieldSize(1));
            const QString existing
                = FindImportedOrder(tb.orders, company, order.row.Value(u"OID"_s), order.row.Value(u"OTEELT"_s));
            // A new order has no number here yet and so cannot be open in a window; only stored
            // ones need the locks.
            if (!existing.isEmpty() && !locks.Take(company + existing)) {
                result.busy = true;
                result.error = u"Verkooporder %1 is op dit moment in gebruik; het bestand wordt later opnieuw "
                                 "ingelezen."_s
                                   .arg(existing.trimmed());
                return result;
            }
        }
        for (const TMailboxOrder &order : orders) {
            TPreparedOrder p = Prepare(owner, tb, order);
            const int width = tb.orders->FieldSize(2);
            QString number = p.existingNumber;
            TOrderBackup backup;
            if (number.isEmpty()) {
                // The counter may lag behind the table and issue a number that is in use; that one
                // is dropped and the next is tried: with order 41 present, 41 is passed over and
                // 42 taken. The limit of a hundred keeps a counter that is far behind from holding
                // the import, and an empty answer ends the search at once.
                for (int tries = 0; tries < 100 && number.isEmpty(); ++tries) {
                    const QString taken
                        = NextCompanySequenceNumber(owner, p.company, QString(width, QLatin1Char(' ')), 2, u"ORD"_s);
                    if (taken.trimmed().isEmpty()) {
                        break;
                    }
                    number = Right(taken, width);
                    if (OrderExists(*tb.orders, p.company, number)) {
                        number.clear();
                    }
                }
                if (number.isEmpty()) {
                    result.error = u"Er kon geen ordernummer worden uitgegeven voor bedrijf %1."_s.arg(p.company.trimmed());
                    return result;
                }
            } else {
                backup.existed = true;
                backup.header = p.header;
                TIndexScope scope(*tb.orders, 1);
                const QString key[2] = { p.company, number };
                // Read again from the table, because p.header already has the packet's values laid
                // over the stored ones.
                if (tb.orders->FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
                    tb.orders->ReadRecordToList(backup.header, tb.orders->FieldCount());
                }
                const QString orderKey = p.company + number;
                // The backup must be complete before WriteOrder, which starts by replacing the
                // header and removing these records.
                backup.lines = RecordsUnderKey(*tb.lines, tb.lines.Field("ORBDOR"), orderKey);
                backup.sortings = RecordsUnderKey(*tb.sortings, tb.sortings.Field("ORBDOR"), orderKey);
                backup.carts = RecordsUnderKey(*tb.carts, tb.carts.Field("KBBDOR"), orderKey);
            }
            PutKeys(tb, p, number);
            try {
                // With the limit at 1 and an order of three lines, one line is really written
                // before the error is raised, so that a test goes through Restore with a
                // half-stored order. A negative limit switches this off.
                if (g_failAfterLineWrites >= 0 && int(p.lines.size()) > g_failAfterLineWrites) {
                    TPreparedOrder partial = p;
                    partial.lines.resize(std::size_t(g_failAfterLineWrites));
                    WriteOrder(tb, partial, p.company + number);
                    throw std::runtime_error("schrijffout");
                }
                WriteOrder(tb, p, p.company + number);
            } catch (const std::exception &error) {
                QString restoreError;
                // A failure while restoring is caught separately, so that the message names both
                // the original error and the fact that the order could not be put back.
                try {
                    Restore(tb, p, number, backup);
                } catch (const std::exception &second) {
                    restoreError = u" Herstellen van de order is mislukt: "_s + QString::fromLocal8Bit(second.what());
                }
                // The three texts are filled in by one call, so a percent sign with a digit inside
                // an error text is not taken for a placeholder.
                result.error = u"Verkooporder %1 kon niet worden opgeslagen: %2.%3"_s
                                   .arg(number.trimmed(), QString::fromLocal8Bit(error.what()), restoreError);
                return result;
            }
            result.orderKeys << p.company + number;
        }
    } catch (const std::exception &error) {
        // Catches what happens outside the writing of an order, such as a table that cannot be
        // opened or a failing product lookup.
        result.error = u"De verkooporder(s) konden niet worden opgeslagen: "_s + QString::fromLocal8Bit(error.what());
        return result;
    }
    result.ok = true;
    return result;
}

// A negative number restores normal operation.
void SetMailboxLineWriteFailureForTest(int afterLines) { g_failAfterLineWrites = afterLines; }

QString MailboxFileName(const QString &counterNumber)
{
    QString number = counterNumber;
    // The counter's number is padded with blanks, which do not belong in a file name: "    12"
    // becomes "000012".
    for (QChar &c : number) {
        if (c == QLatin1Char(' ')) {
            c = QLatin1Char('0');
        }
    }
    return CentralMailboxOutboxName(number);
}

// ---- the engine ----

TCentralMailbox::TCentralMailbox(QObject *owner, const QString &company, bool hidden)
    : m_owner(owner), m_company(company), m_hidden(hidden)
{
    // The settings are read once; a change in the company's data is seen by a new object, not by
    // this one.
    m_mailAddress = TrimRight(GetCentralMailboxDir(nullptr, company));
    m_sendFolder = GetCompanyEdiSendDir(nullptr, company);
    m_receiveFolder = GetCompanyEdiReceiveDir(nullptr, company).trimmed();
}

bool TCentralMailbox::ExportOrder(const QString &company, const QString &orderNumber, QString *error)
{
    const QString key = company + orderNumber;
    // Only a hidden mailbox remembers what it exported; a user who selects an order again gets it
    // sent again. The memory lasts as long as this object.
    if (m_hidden && m_exported.contains(key)) {
        return true;
    }
    auto fail = [error](const QString &text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (m_mailAddress.isEmpty() || m_sendFolder.trimmed().isEmpty()) {
        // An installation without a mailbox address or send folder fails with an empty text.
        // Callers take that as "not set up" and log nothing.
        return fail(QString());
    }
    try {
        TMailboxOrder order;
        if (!ReadMailboxOrder(company, orderNumber, order)) {
            return fail(u"Verkooporder %1 bestaat niet."_s.arg(orderNumber.trimmed()));
        }
        // Built before a file number is requested, so that an order that cannot be read does not
        // use one up.
        const QByteArray packet = WriteMailboxPacket({ order });
        const QString number = NextSystemSequenceNumber(m_owner, 9);
        if (number.trimmed().isEmpty()) {
            return fail(u"Er kon geen volgnummer voor het orderbestand worden uitgegeven."_s);
        }
        QString folder = m_sendFolder;
        // The folder may be entered with or without a closing separator, in either style.
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) {
            folder += QLatin1Char('/');
        }
        const QString path = folder + MailboxFileName(number);
        QString writeError;
        // Success needs both a write without error and the file being present under its resolved
        // path.
        if (!WriteOutboxFile(path, CentralMailboxOutboxHeader(m_mailAddress), packet, &writeError)
            || !QFileInfo::exists(plonix::os::ResolvePath(path))) {
            return fail(writeError);
        }
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    if (m_hidden) {
        // Noted only after the file is in place, so an order that failed can be tried again.
        m_exported << key;
    }
    return true;
}

// Returns how many orders were not exported: all of them when there is no mailbox address, none
// when the user declines. Each callback of the interface may be absent; without `ask` the export
// starts without a question. A failing order does not stop the rest.
int TCentralMailbox::ExportSelected(const QStringList &orderKeys, const TUserInterface &ui)
{
    if (m_mailAddress.isEmpty()) {
        if (ui.error) {
            ui.error(u"E-mailadres centrale postbus staat niet ingesteld in de bedrijfsgegevens."_s);
        }
        return int(orderKeys.size());
    }
    if (ui.ask && ui.ask(u"Wilt u de geselecteerde verkooporder(s) klaarzetten voor verzending?"_s) != kChoiceFirst) {
        return 0;
    }
    int failed = 0;
    int done = 0;
    if (ui.begin) {
        ui.begin(int(orderKeys.size()));
    }
    for (const QString &key : orderKeys) {
        QString error;
        // The key is split as it was joined: "001    12" gives company "001" and number "    12",
        // blanks included.
        const QString company = key.left(3);
        const QString number = key.mid(3);
        if (!ExportOrder(company, number, &error)) {
            ++failed;
            // The cause goes to the log and the user gets a plain message for the order. An empty
            // error, for a mailbox that is not set up, is not logged.
            if (ui.log && !error.isEmpty()) {
                ui.log(error, 10);
            }
            if (ui.inform && !m_hidden) {
                ui.inform(u"Klaarzetten voor verzending van verkooporder %1 is mislukt."_s.arg(number.trimmed()));
            }
        }
        if (ui.progress) {
            ui.progress(++done, int(orderKeys.size()));
        }
    }
    if (ui.end) {
        ui.end();
    }
    if (ui.inform) {
        if (failed == 0) {
            ui.inform(u"De geselecteerde verkooporder(s) zijn klaargezet voor verzending."_s);
        } else {
            ui.inform(u"%1 van de %2 verkooporder(s) zijn niet klaargezet voor verzending."_s
                          .arg(failed)
                          .arg(orderKeys.size()));
        }
    }
    return failed;
}

// `error` and `later` are written without a test and must not be null. `later` is set from the
// store's busy flag only; an unreadable file or an invalid packet leaves it as the caller set it.
bool TCentralMailbox::ImportFile(const QString &path, QString *error, bool *later)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"Bestand %1 kan niet worden gelezen: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Closed before the orders are stored, because the caller moves the file afterwards and
    // Windows does not move a file that is still open.
    file.close();
    std::vector<TMailboxOrder> orders;
    if (!ReadMailboxPacket(bytes, orders, error)) {
        *error = u"Bestand %1: %2"_s.arg(path, *error);
        return false;
    }
    const TMailboxStoreResult stored = StoreMailboxOrders(m_owner, orders);
    if (!stored.ok) {
        *error = u"Bestand %1: %2"_s.arg(path, stored.error);
        *later = stored.busy;
        return false;
    }
    return true;
}

TCentralMailbox::TImportResult TCentralMailbox::ImportReceived(const TUserInterface &ui)
{
    TImportResult result;
    if (m_receiveFolder.isEmpty()) {
        return result;
    }
    auto log = [&ui](const QString &text, double seconds) {
        if (ui.log) {
            ui.log(text, seconds);
        }
    };
    const QString folder = plonix::os::ResolvePath(m_receiveFolder);
    QDir dir(folder);
    QStringList orderFiles;
    // Only files directly in the folder are listed, so those already moved to the subfolders
    // Verwerkt and Ongeldig are not read again. They are handled in order of name.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QFile file(info.absoluteFilePath());
        // The content decides, not the name: the very first bytes must open an XML declaration.
        // Any other file in the folder is left alone and not counted.
        if (file.open(QIODevice::ReadOnly) && file.read(5) == "<?xml") {
            orderFiles << info.absoluteFilePath();
        }
    }
    result.files = int(orderFiles.size());
    if (orderFiles.isEmpty()) {
        if (!m_hidden && ui.inform) {
            ui.inform(u"Er zijn geen verkooporder(s) ontvangen."_s);
        }
        return result;
    }
    // Without an `ask` callback, or in a hidden mailbox, the import goes ahead unasked. After a
    // refusal the result still gives the number of files found.
    if (!m_hidden && ui.ask) {
        result.asked = true;
        if (ui.ask(u"Wilt u %1 ontvangen verkooporder(s) importeren?"_s.arg(orderFiles.size())) != kChoiceFirst) {
            return result;
        }
    }
    const QString processed = dir.filePath(u"Verwerkt"_s);
    const QString invalid = dir.filePath(u"Ongeldig"_s);
    for (const QString &path : std::as_const(orderFiles)) {
        const QString name = QFileInfo(path).fileName();
        QString error;
        bool later = false;
        if (ImportFile(path, &error, &later)) {
            QString moveError;
            // Counts as imported only when the file has also left the folder; otherwise the next
            // import would read it again.
            if (MoveFileIntoFolder(path, processed, name, &moveError)) {
                ++result.imported;
                continue;
            }
            error = u"Bestand %1 is geimporteerd, maar kan niet verplaatst worden. Herstart uw computer of "
                      "server en verwijder handmatig dit bestand."_s
                        .arg(path);
        }
        // Reached by a file that could not be imported and by one that was imported but not moved;
        // `error` tells which. The second kind is counted with the refused ones.
        log(error, 10);
        if (later) {
            // An order of it is open in a window: the file stays for the
            // next import.
            ++result.deferred;
            continue;
        }
        ++result.refused;
        // The outcome of this move is not looked at: when it fails the file stays where it is and
        // is tried again at the next import.
        MoveFileIntoFolder(path, invalid, name, nullptr);
    }
    // A hidden mailbox logs the errors of single files above but gives no summary.
    if (!m_hidden) {
        if (result.deferred > 0) {
            log(u"%1 van de %2 ontvangen verkooporder(s) zijn nog niet geimporteerd, omdat de order in gebruik is; "
                  "ze worden later opnieuw ingelezen."_s
                    .arg(result.deferred)
                    .arg(result.files),
                10);
        }
        if (result.refused == 0 && result.deferred == 0) {
            log(u"De verkooporder(s) zijn succesvol geimporteerd."_s, 10);
        } else {
            log(u"%1 van de %2 ontvangen verkooporder(s) zijn niet geimporteerd (zie de map Ongeldig)."_s
                    .arg(result.refused)
                    .arg(result.files),
                10);
        }
    }
    return result;
}

void InstallCentralMailboxServices()
{
    // The delivery-note sender exports each order of its run once.
    TAvbrfSenderServices &sender = DefaultAvbrfSenderServices();
    // An export that is already installed is kept, so a test can set its own beforehand and a
    // second call of this function changes nothing. The import below follows the same rule.
    if (!sender.exportToCentralMailbox) {
        sender.exportToCentralMailbox = [](const QString &company, const QString &orderNumber) {
            // The mailbox is made when the sender calls, not at installation, so it uses the
            // company that is current at that moment.
            TCentralMailbox mailbox(nullptr, CurrentCompanyNumber, true);
            QString error;
            // An empty error means the central mailbox is not set up; for this background run that
            // is no news and is not logged.
            if (!mailbox.ExportOrder(company, orderNumber, &error) && !error.isEmpty() && TheMessageLogger) {
                TheMessageLogger->AddMessage(
                    u"Centrale postbus, verkooporder %1: %2"_s.arg(orderNumber.trimmed(), error), {}, true, 10);
            }
        };
    }
    TReceiveImports &imports = ReceiveImports();
    if (!imports.centralMailbox) {
        imports.centralMailbox = [](TEdiPassContext &context) {
            TCentralMailbox mailbox(context.mainWindow, CurrentCompanyNumber, true);
            TCentralMailbox::TUserInterface ui;
            // Only the log is connected: a receive pass must not stop for a question or a message
            // window. The logger is tested at each message, as it may not exist at that moment.
            ui.log = [](const QString &text, double seconds) {
                if (TheMessageLogger) {
                    TheMessageLogger->AddMessage(text, {}, true, seconds);
                }
            };
            mailbox.ImportReceived(ui);
        };
    }
}
