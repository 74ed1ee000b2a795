#include "edi/florecom_orders.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/record_writing.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "edi/recent_texts.h"
#include "masters/company.h"
#include "masters/relation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

using table_use::TTableUse;

namespace {

// The keys the order tables are looked up and saved by, made once: a key
// list made for each call costs its memory at every record.
const TKeyFields kOrderKey{3, 1, 2, 17};
const TKeyFields kTwoFieldKey{2, 1, 2};
const TKeyFields kFirstFieldKey{1, 1};

// The party slots of FEORDRC in their order.
const std::array<const char *, 9> kPartySlots{"BY", "DP", "SE", "SR", "FO", "HC", "GX", "MF", "MA"};

int Width(const TIntList &widths, TDbfTb &table, int field)
{
    const int given = widths.Get(field);
    return given > 0 ? given : table.FieldWidth(field);
}

// PadLeft(text, width, fill), a short result handed out from the recent
// texts.
QString PaddedLeft(const QString &text, int width, char16_t fill)
{
    const int w = std::uint16_t(width);
    if (text.size() >= w || w > kLongestRecentText)
        return PadLeft(text, std::uint16_t(w), QChar(fill));
    QChar room[kLongestRecentText];
    const qsizetype pad = w - text.size();
    for (qsizetype i = 0; i < pad; ++i)
        room[i] = QChar(fill);
    std::copy_n(text.constData(), text.size(), room + pad);
    return RecentText(room, w);
}

// A whole number that a double holds exactly (below 2^53): FormatFixed and
// FormatFixedBlankZero write it without decimals as its plain digits, which
// Fixed and FixedBlankZero then write at once (most fields of a line are such
// numbers).
bool IsExactWhole(double value)
{
    return value == std::trunc(value) && std::fabs(value) < 9007199254740992.0;
}

// The digits of a whole number, right-aligned in `width` characters or
// longer; empty when they are longer and `fitting` is asked.
QString WholeText(qint64 value, int width, bool fitting)
{
    char digits[24];
    const int length = int(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (fitting && length > width)
        return QString();
    const int size = std::max(width, length);
    // A short text is made on the stack and handed out from the recent ones.
    QChar room[kLongestRecentText];
    QString text;
    QChar *out = room;
    if (size > kLongestRecentText) {
        text = QString(size, Qt::Uninitialized);
        out = text.data();
    }
    for (int i = 0; i < size - length; ++i)
        out[i] = QLatin1Char(' ');
    for (int i = 0; i < length; ++i)
        out[size - length + i] = QLatin1Char(digits[i]);
    return size > kLongestRecentText ? text : RecentText(room, size);
}

// `width` blanks (none for a width below 1).
QString Blanks(int width)
{
    return PaddedLeft(QString(), std::max(width, 0), u' ');
}

QString MakeFixed(double value, int width, int decimals)
{
    if (decimals == 0 && width >= 0 && IsExactWhole(value))
        return WholeText(qint64(value), width, false);
    return FormatFixed(value, width, decimals);
}

QString MakeFixedBlankZero(double value, int width, int decimals)
{
    if (decimals == 0 && width >= 0 && IsExactWhole(value)) {
        if (value == 0)
            return Blanks(width);
        // Too wide: FormatFixedBlankZero raises its error.
        const QString text = WholeText(qint64(value), width, true);
        if (!text.isEmpty())
            return text;
    }
    return FormatFixedBlankZero(value, width, decimals);
}

// A line's numbers are mostly those of the line before: the texts written
// last are kept by value (its bits), width, decimals and kind, and handed out
// again. A text that raised is not kept.
template <bool BlankZero>
QString KeptFixed(double value, int width, int decimals)
{
    struct TWritten {
        std::uint64_t bits = 0;
        int width = -1;
        int decimals = -1;
        QString text;
    };
    thread_local std::array<TWritten, 256> tWritten;
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t hash
        = (bits ^ (std::uint64_t(unsigned(width)) << 8) ^ std::uint64_t(unsigned(decimals))) * 0x9E3779B97F4A7C15ull;
    TWritten &written = tWritten[std::size_t(hash >> 56)];
    if (written.bits != bits || written.width != width || written.decimals != decimals) {
        QString text = BlankZero ? MakeFixedBlankZero(value, width, decimals) : MakeFixed(value, width, decimals);
        written.bits = bits;
        written.width = width;
        written.decimals = decimals;
        written.text = std::move(text);
    }
    return written.text;
}

QString Fixed(double value, int width, int decimals = 0)
{
    return KeptFixed<false>(value, width, decimals);
}

QString FixedBlankZero(double value, int width, int decimals = 0)
{
    return KeptFixed<true>(value, width, decimals);
}

QString PadSpacesLeft(const QString &text, int width)
{
    return PaddedLeft(text, width, u' ');
}

QString PadZerosLeft(const QString &text, int width)
{
    return PaddedLeft(text, width, u'0');
}

bool SaveByKey(TDbfTb &table, const TStrList &record, const TKeyFields &key)
{
    try {
        table.SaveListByKey(record, table.FieldCount(), key);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// True when no record of the table has a key on its first index that
// begins with `key` (field 1 of the records, padded to its width): every
// look for a record under it would find none, and a record saved under it
// is a new one. The key must be as SaveListByKey looks for it (in upper
// case) and not blank; otherwise, or when the look fails, false, and the
// caller looks for each record as always.
bool NoRecordsUnder(TDbfTb &table, const QString &key)
{
    if (IsBlank(key) || key != key.toUpper())
        return false;
    try {
        table.SetIndexNr(1);
        return !table.FindKeyFields(std::array<QString, 1>{key}, kFirstFieldKey);
    } catch (const std::exception &) {
        return false;
    }
}

// True when no key of the table's first index (field 1, then field 2)
// begins with `prefix`, a beginning of field 1: the look is the engine's, on
// the text as given (FindKeyFields would fill it out to the field's width).
// The same conditions as NoRecordsUnder; false, too, while the handle edits a
// record.
bool NothingStartsWith(TDbfTb &table, const QString &prefix)
{
    if (IsBlank(prefix) || prefix != prefix.toUpper())
        return false;
    try {
        table.SetIndexNr(1);
        return !table.Engine().SeekExact(prefix);
    } catch (const std::exception &) {
        return false;
    }
}

// SaveByKey of a record whose key no record has (NoRecordsUnder or
// FeOrderLinesOnFile found none under its field 1 and the records saved
// under it since differ in field 2): it goes to a free record or a new one,
// as SaveByKey's look would find no record of it.
bool SaveNew(TDbfTb &table, const TStrList &record, const TKeyFields &key)
{
    try {
        table.SetIndexNr(1);
        WriteListToFreeOrNewRecord(table, record, table.FieldCount(), key);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Field 2 of the key's records as a number.
int SequenceOf(TDbfTb &table)
{
    return int(std::lround(TextToFloat(table.GetFieldText(2))));
}

// Deletes the records of the key whose sequence number is `from` or higher.
void DeleteSurplus(TDbfTb &table, const QString &key, int from)
{
    const QString paddedKey = PadRight(key, std::uint16_t(table.FieldWidth(1)), QLatin1Char(' '));
    const QString number = Fixed(from, table.FieldWidth(2));
    for (int guard = 0; guard < 100000; ++guard) {
        table.FindKeyFields(std::array<QString, 2>{paddedKey, number}, kTwoFieldKey);
        if (table.Eof() || table.GetFieldPadded(1) != paddedKey || SequenceOf(table) < from)
            return;
        const std::uint32_t before = table.RecNo();
        table.BlankRecord();
        table.FindKeyFields(std::array<QString, 2>{paddedKey, number}, kTwoFieldKey);
        if (!table.Eof() && table.RecNo() == before && table.GetFieldPadded(1) == paddedKey)
            return;  // a record that could not be blanked would be found for ever
    }
}

// The items of a line's record buffer: item n is FEORDR field n, up to 91.
constexpr int kFeOrderLineItems = 92;

// FEORD fields 1, 2 and 17 of a FeOrderKey.
std::array<QString, 3> OrderKeyParts(TDbfTb &orders, const QString &orderKey)
{
    const int width1 = orders.FieldWidth(1);
    const int width2 = orders.FieldWidth(2);
    return {orderKey.left(width1), orderKey.mid(width1, width2), orderKey.mid(width1 + width2, orders.FieldWidth(17))};
}

}  // namespace

bool StoreFeOrderHeader(TDbfTb *table, const TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool companyFound,
                        const QString &buyerField38, const QString &buyerName, const QString &companyNumber,
                        const TFlcmMsgLin &line)
{
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use)
        return false;
    TDbfTb &orders = *use.Table();
    const int width2 = orders.FieldWidth(2);
    const int width3 = orders.FieldWidth(3);
    const int width4 = orders.FieldWidth(4);
    const QString number = PadSpacesLeft(header.OrderNumber, width3);
    const QString version = PadSpacesLeft(header.OrderVersion, width4);
    QString reaction;
    if (!header.OrderTime.trimmed().isEmpty())
        reaction = MinutesToTimeText(TimeTextToMinutes(header.OrderTime) + 30).trimmed();

    TStrList record;
    record.Put(1, PadRight(companyNumber, std::uint16_t(orders.FieldWidth(1)), QLatin1Char(' ')));
    record.Put(2, PadRight(interchange.SenderId, std::uint16_t(std::max(0, width2 - width3 - width4)), QLatin1Char(' ')) +
                      number + version);
    record.Put(3, number);
    record.Put(4, version);
    record.Put(6, interchange.SenderId);
    record.Put(7, buyerName);
    record.Put(8, header.OrderDate);
    record.Put(9, header.OrderDate.trimmed().isEmpty() ? QString() : DateTextToYmd(header.OrderDate));
    record.Put(10, reaction);
    if (companyFound) {
        record.Put(11, QStringLiteral("N"));
    } else {
        record.Put(11, QStringLiteral("J"));
        // "???" stands for an order that names no seller at all.
        const QString seller = TrimLeftSpaces(line.Parties.SupplierId());
        record.Put(16, QStringLiteral("Geen Bedrijf met EAN ") + (IsBlank(seller) ? QStringLiteral("???") : seller));
    }
    record.Put(12, QStringLiteral("N"));
    record.Put(15, Fixed(header.PackageCount, orders.FieldWidth(15)));
    record.Put(17, PadRight(line.Parties.BuyerId(), std::uint16_t(orders.FieldWidth(17)), QLatin1Char(' ')));
    record.Put(19, interchange.ControlReference);
    record.Put(24, header.OrderTime);
    record.Put(27, buyerField38);
    record.Put(29, header.PackageType);
    record.Put(30, header.IsResponse ? QStringLiteral("J") : QStringLiteral("N"));
    record.Put(31, QStringLiteral("N"));
    record.Put(32, interchange.TestIndicator ? QStringLiteral("J") : QStringLiteral("N"));
    record.Put(33, header.PreviousResponseNumber);
    record.Put(34, header.PreviousResponseVersion);
    record.Put(35, header.AssociationCode2);
    record.Put(36, header.IsResponse ? QStringLiteral("J") : QStringLiteral("N"));
    record.Put(37, header.ReplyTo);
    record.Put(38, QStringLiteral("N"));
    record.Put(52, QStringLiteral("N"));
    record.Put(53, QStringLiteral("J"));
    if (header.BeingStored)
        record.Put(kFeOrderIncompleteField, QString::fromLatin1(kFeOrderIncompleteMark));
    if (!SaveByKey(orders, record, kOrderKey))
        return false;
    header.OrderKey = record.Get(1) + PadRight(record.Get(2), std::uint16_t(width2), QLatin1Char(' ')) + record.Get(17);
    return true;
}

bool CheckFeOrderCompany(TDbfTb *table, const TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool companyRecognised,
                         const TRelationEanInfo &buyer, const QString &companyNumber, const TFlcmMsgLin &line,
                         QStringList &keysOfThisMessage, QString &reason)
{
    reason.clear();
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use)
        return false;
    TDbfTb &orders = *use.Table();
    QString company = companyNumber;
    bool found = companyRecognised && !IsBlank(company);
    if (!found) {
        // The recipient of the interchange may be the company.
        const QString byRecipient = FindCompanyByEan(nullptr, interchange.RecipientId);
        if (!IsBlank(byRecipient)) {
            company = byRecipient;
            found = true;
        }
    }
    const int width2 = orders.FieldWidth(2);
    const QString key =
        PadRight(company, std::uint16_t(orders.FieldWidth(1)), QLatin1Char(' ')) +
        PadRight(interchange.SenderId, std::uint16_t(std::max(0, width2 - orders.FieldWidth(3) - orders.FieldWidth(4))),
                 QLatin1Char(' ')) +
        PadSpacesLeft(header.OrderNumber, orders.FieldWidth(3)) + PadSpacesLeft(header.OrderVersion, orders.FieldWidth(4)) +
        PadRight(line.Parties.BuyerId(), std::uint16_t(orders.FieldWidth(17)), QLatin1Char(' '));
    if (!keysOfThisMessage.contains(key)) {
        const QString companyKey = key.left(orders.FieldWidth(1));
        const QString identification = key.mid(orders.FieldWidth(1), width2);
        const QString buyerKey = key.right(orders.FieldWidth(17));
        TIndexScope index(orders, 1);
        const bool stored =
            orders.FindKeyFields(std::array<QString, 3>{companyKey, identification, buyerKey}, kOrderKey) &&
            orders.GetFieldPadded(1) == companyKey && orders.GetFieldPadded(2) == identification &&
            orders.GetFieldPadded(17) == buyerKey;
        if (stored && IsFeOrderIncomplete(orders)) {
            // Left half-stored by a reading that broke off: this message
            // brings the whole order again.
            if (!DeleteFeOrder(&orders, nullptr, nullptr, nullptr, nullptr, nullptr, key))
                return false;
        } else if (stored) {
            reason = QStringLiteral("FlorEcom-order %1 versie %2 van %3 is al eerder ontvangen; het bericht wordt "
                                    "niet opnieuw ingelezen")
                         .arg(header.OrderNumber.trimmed(), header.OrderVersion.trimmed(),
                              interchange.SenderId.trimmed());
            return false;
        }
    }
    // The relation's own value; "N" only for a buyer that is no relation.
    const QString addToSalesOrder = IsBlank(buyer.number) ? QStringLiteral("N") : buyer.collect;
    header.BeingStored = true;
    if (!StoreFeOrderHeader(&orders, interchange, header, found, addToSalesOrder, buyer.name.trimmed(), company, line))
        return false;
    if (!keysOfThisMessage.contains(header.OrderKey))
        keysOfThisMessage << header.OrderKey;
    return true;
}

QString FeOrderKeyMisfit(TDbfTb *table, const TAlgIchHdr &interchange, const TFlcmMsgHdr &header,
                         const TFlcmMsgLin &line)
{
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use)
        return QString();
    TDbfTb &orders = *use.Table();
    const int width3 = orders.FieldWidth(3);
    const int width4 = orders.FieldWidth(4);
    const int senderWidth = orders.FieldWidth(2) - width3 - width4;
    const int width17 = orders.FieldWidth(17);
    auto tooLong = [](const char *what, const QString &value, int width) {
        return QStringLiteral("%1 %2 is langer dan %3 tekens").arg(QString::fromLatin1(what), value).arg(width);
    };
    const QString number = header.OrderNumber.trimmed();
    const QString version = header.OrderVersion.trimmed();
    const QString sender = interchange.SenderId.trimmed();
    const QString buyer = line.Parties.BuyerId().trimmed();
    if (number.size() > width3)
        return tooLong("het ordernummer", number, width3);
    if (version.size() > width4)
        return tooLong("de orderversie", version, width4);
    if (sender.size() > senderWidth)
        return tooLong("de afzender", sender, senderWidth);
    if (buyer.size() > width17)
        return tooLong("het GLN van de koper", buyer, width17);
    return QString();
}

bool DeleteFeOrder(TDbfTb *ordersTable, TDbfTb *linesTable, TDbfTb *characteristicsTable, TDbfTb *requirementsTable,
                   TDbfTb *linePartiesTable, TDbfTb *orderPartiesTable, const QString &orderKey)
{
    if (IsBlank(orderKey))
        return false;
    TTableUse orders(nullptr, ordersTable, TableIdFEORD);
    TTableUse lines(nullptr, linesTable, TableIdFEORDR);
    TTableUse characteristics(nullptr, characteristicsTable, TableIdFEORDS);
    TTableUse requirements(nullptr, requirementsTable, TableIdFEORDL);
    TTableUse lineParties(nullptr, linePartiesTable, TableIdFEORDRC);
    TTableUse orderParties(nullptr, orderPartiesTable, TableIdFEORDC);
    if (!orders || !lines || !characteristics || !requirements || !lineParties || !orderParties)
        return false;
    // Every line key begins with the order key in its full width, so one
    // prefix finds the records of all lines of the order.
    const QString key[1] = {orderKey};
    for (TTableUse *table : {&characteristics, &requirements, &lineParties, &orderParties, &lines})
        table->Table()->BlankRecordsWithKey(key, kFirstFieldKey);
    orders->BlankRecordsWithKey(OrderKeyParts(*orders.Table(), orderKey), kOrderKey);
    return true;
}

bool IsFeOrderIncomplete(TDbfTb &orders)
{
    return !orders.Eof() && orders.GetFieldText(kFeOrderIncompleteField).trimmed() ==
                                QLatin1String(kFeOrderIncompleteMark);
}

bool MarkFeOrderComplete(TDbfTb *table, const QString &orderKey)
{
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use)
        return false;
    TDbfTb &orders = *use.Table();
    const std::array<QString, 3> parts = OrderKeyParts(orders, orderKey);
    TIndexScope index(orders, 1);
    if (!orders.FindKeyFields(parts, kOrderKey) || orders.GetFieldPadded(1) != parts[0] ||
        orders.GetFieldPadded(2) != parts[1] || orders.GetFieldPadded(17) != parts[2])
        return false;
    if (IsFeOrderIncomplete(orders))
        orders.SetFieldAndPost(kFeOrderIncompleteField, QString());
    return true;
}

QStringList IncompleteFeOrders(TDbfTb *table)
{
    QStringList keys;
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use)
        return keys;
    TDbfTb &orders = *use.Table();
    TIndexScope index(orders, 0);
    for (orders.First(); !orders.Eof(); orders.Next()) {
        if (!IsBlank(orders.GetFieldText(1)) || !IsBlank(orders.GetFieldText(2))) {
            if (IsFeOrderIncomplete(orders))
                keys << orders.GetFieldPadded(1) + orders.GetFieldPadded(2) + orders.GetFieldPadded(17);
        }
    }
    return keys;
}

TFeOrderLinesOnFile FeOrderLinesOnFile(TDbfTb *linesTable, TDbfTb *linePartiesTable, TDbfTb *characteristicsTable,
                                       TDbfTb *requirementsTable, const QString &orderKey)
{
    TFeOrderLinesOnFile onFile;
    TTableUse lines(nullptr, linesTable, TableIdFEORDR);
    if (!lines)
        return onFile;
    // As StoreFeOrderLine and LastFeOrderLineNumber put it into field 1.
    const QString key = PadRight(orderKey, std::uint16_t(lines->FieldWidth(1)), QLatin1Char(' '));
    onFile.noLines = NothingStartsWith(*lines.Table(), key);
    if (!onFile.noLines)
        return onFile;
    const int lineKeyWidth = int(key.size()) + lines->FieldWidth(2);
    auto nothingUnder = [&](TDbfTb *table, int tableId) {
        TTableUse use(nullptr, table, tableId);
        return use && use->FieldWidth(1) >= lineKeyWidth && NothingStartsWith(*use.Table(), key);
    };
    onFile.noParties = nothingUnder(linePartiesTable, TableIdFEORDRC);
    onFile.noCharacteristics = nothingUnder(characteristicsTable, TableIdFEORDS);
    onFile.noRequirements = nothingUnder(requirementsTable, TableIdFEORDL);
    return onFile;
}

int LastFeOrderLineNumber(TDbfTb &lines, const QString &orderKey)
{
    TIndexScope index(lines, 1);
    const QString key = PadRight(orderKey, std::uint16_t(lines.FieldWidth(1)), QLatin1Char(' '));
    lines.FindKeyFields(std::array<QString, 2>{key, QString(lines.FieldWidth(2), QLatin1Char('z'))},
                        kTwoFieldKey);
    if (lines.Eof() || lines.GetFieldPadded(1) != key) {
        if (lines.Eof())
            lines.Last();
        else
            lines.Prior();
    }
    // Last and Prior may leave the end flags set on a record.
    if (!lines.IsEmpty() && lines.GetFieldPadded(1) == key)
        return int(std::lround(TextToFloat(lines.GetFieldText(2))));
    return 0;
}

bool StoreFeOrderLine(TDbfTb *table, const TFlcmMsgHdr &header, const TFlcmMsgLin &line, const TIntList &widths,
                      TStrList &record, const QString &registrationCode, const QString &product, int lineNumber)
{
    TTableUse use(nullptr, table, TableIdFEORDR);
    if (!use)
        return false;
    TDbfTb &lines = *use.Table();
    auto w = [&](int field) { return Width(widths, lines, field); };
    // A buffer that holds the last line's record is used again: the items
    // below are all given anew, and those a line may leave out (the second
    // price, the cart loading, the contract mark, the items no field fills)
    // are made empty first, so nothing of the last line stays. Any other
    // buffer is made anew, every item at once (the last one first), instead
    // of growing one at a time. A line costs no 92 items made and freed.
    if (record.Count() == kFeOrderLineItems) {
        for (int item : {0, 5, 11, 12, 13, 14, 15, 16, 25, 26, 28, 40, 43, 44, 45, 47, 67, 69, 75})
            record.Put(item, QString());
    } else {
        record.Clear();
        record.Put(kFeOrderLineItems - 1, QString());
    }
    record.Put(1, PadRight(header.OrderKey, std::uint16_t(w(1)), QLatin1Char(' ')));
    // A number the caller counts is higher than any of the order's on file:
    // no record has the line's key.
    const bool counted = lineNumber > 0;
    if (!counted)
        lineNumber = LastFeOrderLineNumber(lines, header.OrderKey) + 1;
    const QString numberText = Fixed(lineNumber, w(2));
    if (numberText.size() > w(2)) {
        // Cut to its field, the number would be an earlier line's: the
        // order cannot be kept whole.
        throw std::range_error(QStringLiteral("de order heeft meer dan %1 regels; een regelnummer heeft %2 tekens")
                                   .arg(QString(w(2), QLatin1Char('9')))
                                   .arg(w(2))
                                   .toStdString());
    }
    record.Put(2, numberText);
    record.Put(3, line.SubLineIndicator);
    record.Put(4, Fixed(line.LineNumber, w(4)));
    record.Put(6, Fixed(TextToFloat(line.ItemNumber), w(6)));
    record.Put(7, product);
    record.Put(8, line.Description);
    record.Put(9, FixedBlankZero(line.Quantity, w(9)));
    record.Put(10, PadZerosLeft(line.QuantityUnit, w(10)));
    const int prices = line.Prices.Count();
    if (prices > 0) {
        const TVeilPrsInf &price = line.Prices.At(0);
        record.Put(11, FixedBlankZero(price.Price, w(11), 3));
        record.Put(12, PadZerosLeft(price.PriceType.trimmed(), w(12)));
        record.Put(13, price.Currency);
    }
    if (prices > 1) {
        const TVeilPrsInf &price = line.Prices.At(1);
        record.Put(14, FixedBlankZero(price.Price, w(14), 3));
        record.Put(15, PadZerosLeft(price.PriceType.trimmed(), w(15)));
        record.Put(16, price.Currency);
    }
    record.Put(17, PadSpacesLeft(TrimRightSpaces(line.InnerPackageType), w(17)));
    record.Put(18, FixedBlankZero(line.PiecesPerInnerPackage, w(18)));
    record.Put(19, FixedBlankZero(line.Unit2Measure, w(19)));
    record.Put(20, PadZerosLeft(line.OuterPackageType, w(20)));
    record.Put(21, FixedBlankZero(line.PiecesPerOuterPackage, w(21)));
    record.Put(22, FixedBlankZero(line.LayersPerOuterPackage, w(22)));
    record.Put(23, line.FreeText1);
    record.Put(24, FixedBlankZero(line.Characteristics.Count(), w(24)));
    const qint64 packages = ComputeUnitQuantity(record.At(10), line.Quantity, line.PiecesPerInnerPackage,
                                                line.PiecesPerOuterPackage, line.LayersPerOuterPackage);
    record.Put(29, Fixed(double(packages), w(29)));
    TCartLoading loading;
    if (packages != 0 && CalculateCartLoading(loading, double(packages), line.PiecesPerInnerPackage,
                                              line.PiecesPerOuterPackage, line.LayersPerOuterPackage, false, false)) {
        record.Put(26, Fixed(double(loading.total), w(26)));
        record.Put(25, Fixed(double(loading.carts), w(25), 1));
        record.Put(43, Fixed(double(loading.packagesPerCart), w(43)));
        record.Put(44, Fixed(double(loading.layerBoards), w(44)));
        record.Put(45, Fixed(double(loading.lastCart), w(45)));
        if (std::abs(line.Unit2Measure) > 0.5)
            record.Put(28, Fixed(double(loading.total) / line.Unit2Measure, w(28)));
    }
    record.Put(27, registrationCode);
    record.Put(30, line.DocumentCode);
    for (int i = 0; i < 5; ++i)
        record.Put(31 + i, line.OtherReferences.At(i).left(30));
    record.Put(36, line.InnerPackageMarking);
    record.Put(37, PadSpacesLeft(line.InnerPackageMarkingType, w(37)));
    record.Put(38, line.OuterPackageMarking);
    record.Put(39, PadSpacesLeft(line.OuterPackageMarkingType, w(39)));
    record.Put(41, line.Texts2.At(0));
    record.Put(42, line.Texts2.At(1));
    record.Put(46, line.BuyerOrderNumber);
    if (line.Contract && IsBlank(record.At(11)))
        record.Put(47, QStringLiteral("J"));
    record.Put(48, QStringLiteral("N"));
    int copy = 49;
    for (int source : {6, 17, 20, 9, 19, 26, 29, 18, 25, 21, 11, 12, 13})
        record.Put(copy++, record.Get(source));
    record.Put(62, line.OfferReference);
    const int colon = int(line.SellerAgentOrderNumber.indexOf(QLatin1Char(':')));
    record.Put(63, colon >= 0 ? line.SellerAgentOrderNumber.left(colon) : line.SellerAgentOrderNumber);
    record.Put(64, line.OuterPackageGeneralCode);
    record.Put(65, line.InnerPackageGeneralCode);
    record.Put(66, QStringLiteral(" "));
    record.Put(68, line.ContractNumber);
    record.Put(70, line.InnerPackageDescriptionCode);
    record.Put(71, line.OuterPackageDescriptionCode);
    record.Put(72, line.ItemIdentification1);
    record.Put(73, line.ItemIdentification2);
    record.Put(74, line.ItemIdentification3);
    record.Put(76, line.DocumentDate);
    record.Put(77, line.DocumentTime);
    record.Put(78, line.DeliveryDate);
    record.Put(79, line.DeliveryTime);
    record.Put(80, line.DeliveryDate);
    record.Put(81, line.DeliveryTime);
    record.Put(82, line.PaymentTermsCode);
    record.Put(83, line.SellerVnReference);
    record.Put(84, line.SellerAgentVnReference);
    record.Put(85, line.SellerAgentAagReference);
    record.Put(86, line.SellerAagReference);
    record.Put(87, line.BuyerAajReference);
    record.Put(88, line.SellerAgentAajReference);
    record.Put(89, line.FreeText2);
    record.Put(90, line.CustomerArticleNumber);
    record.Put(91, IsBlank(line.DeliveryDate) ? QString() : DateTextToYmd(line.DeliveryDate));
    return counted ? SaveNew(lines, record, kTwoFieldKey) : SaveByKey(lines, record, kTwoFieldKey);
}

bool StoreFeOrderParties(TDbfTb *table, const QString &lineKey, const TVeilNadGegList &parties, bool newLine)
{
    TTableUse use(nullptr, table, TableIdFEORDRC);
    if (!use)
        return false;
    TDbfTb &records = *use.Table();
    const QString key = PadRight(lineKey, std::uint16_t(records.FieldWidth(1)), QLatin1Char(' '));
    // A new line (the usual case) has no slots to blank or to find.
    const bool fresh = newLine || NoRecordsUnder(records, key);
    // The slots' qualifiers as texts, made once.
    using TQualifiers = std::array<QString, std::tuple_size_v<decltype(kPartySlots)>>;
    static const TQualifiers qualifiers = [] {
        TQualifiers texts;
        for (std::size_t k = 0; k < kPartySlots.size(); ++k)
            texts[k] = QString::fromLatin1(kPartySlots[k]);
        return texts;
    }();
    // The first party of each slot's qualifier (parties.IndexOf of each),
    // found in one walk over the parties.
    std::array<int, std::tuple_size_v<decltype(kPartySlots)>> slotParty;
    slotParty.fill(-1);
    for (int i = 0; i < parties.Count(); ++i) {
        const QString &qualifier = parties.At(i).Qualifier;
        for (std::size_t k = 0; k < qualifiers.size(); ++k) {
            if (qualifier == qualifiers[k]) {
                if (slotParty[k] < 0)
                    slotParty[k] = i;
                break;
            }
        }
    }
    // One buffer for the thread's calls, made at its full length once: every
    // slot gives the items 1 to 18 but 4 and 5, which no slot gives.
    thread_local TStrList record;
    for (int slot = 0; slot < int(kPartySlots.size()); ++slot) {
        const int index = slotParty[std::size_t(slot)];
        const bool none = index < 0 || IsBlank(parties.At(index).PartyId);
        if (none && fresh)
            continue;
        const QString number = Fixed(slot, records.FieldWidth(2));
        if (none) {
            if (records.FindKeyFields(std::array<QString, 2>{key, number}, kTwoFieldKey) &&
                records.GetFieldPadded(1) == key && records.GetFieldPadded(2) == number)
                records.BlankRecord();
            continue;
        }
        const TVeilNadGeg &party = parties.At(index);
        // Used for every slot: the contact items a party leaves out are made
        // empty.
        if (record.Count() == 0)
            record.Put(18, QString());
        record.Put(1, key);
        record.Put(2, number);
        record.Put(3, party.PartyId);
        for (int c = 0; c < 2; ++c) {
            const bool given = c < party.Contacts.Count();
            const TVeilContPers *contact = given ? &party.Contacts.At(c) : nullptr;
            record.Put(6 + 4 * c, given ? contact->ContactId : QString());
            record.Put(7 + 4 * c, given ? contact->ContactName : QString());
            record.Put(8 + 4 * c, given ? contact->Phone : QString());
            record.Put(9 + 4 * c, given ? contact->Fax : QString());
        }
        for (int t = 0; t < 5; ++t)
            record.Put(14 + t, party.AddressLines.At(t));
        if (!(fresh ? SaveNew(records, record, kTwoFieldKey) : SaveByKey(records, record, kTwoFieldKey)))
            return false;
    }
    return true;
}

bool StoreFeOrderCharacteristics(TDbfTb *table, const QString &lineKey, const TVeilPrdKnmList &characteristics,
                                 bool newLine)
{
    TTableUse use(nullptr, table, TableIdFEORDS);
    if (!use)
        return false;
    TDbfTb &records = *use.Table();
    const QString key = PadRight(lineKey, std::uint16_t(records.FieldWidth(1)), QLatin1Char(' '));
    // A new line has nothing stored to find, nor a surplus to delete.
    const bool fresh = newLine || NoRecordsUnder(records, key);
    int n = 0;
    // One buffer for every record of the thread's calls: each gives all its
    // items.
    thread_local TStrList record;
    for (int i = 0; i < characteristics.Count(); ++i) {
        const TVeilPrdKnm &characteristic = characteristics.At(i);
        if (IsBlank(characteristic.Code) || IsBlank(characteristic.Value))
            continue;
        if (record.Count() == 0)
            record.Put(5, QString());
        record.Put(1, key);
        record.Put(2, Fixed(++n, records.FieldWidth(2)));
        record.Put(3, characteristic.Code);
        record.Put(4, characteristic.Value);
        record.Put(5, QStringLiteral("F"));
        if (!(fresh ? SaveNew(records, record, kTwoFieldKey) : SaveByKey(records, record, kTwoFieldKey)))
            return false;
    }
    if (!fresh)
        DeleteSurplus(records, key, n + 1);
    return true;
}

bool StoreFeOrderRequirements(TDbfTb *table, const QString &lineKey, const TVeilLevWyzList &requirements,
                              bool newLine)
{
    TTableUse use(nullptr, table, TableIdFEORDL);
    if (!use)
        return false;
    TDbfTb &records = *use.Table();
    const QString key = PadRight(lineKey, std::uint16_t(records.FieldWidth(1)), QLatin1Char(' '));
    const bool fresh = newLine || NoRecordsUnder(records, key);
    int n = 0;
    // As the characteristics' buffer.
    thread_local TStrList record;
    for (int i = 0; i < requirements.Count(); ++i) {
        const TVeilLevWyz &requirement = requirements.At(i);
        if (IsBlank(requirement.Code) || IsBlank(requirement.Description))
            continue;
        if (record.Count() == 0)
            record.Put(5, QString());
        record.Put(1, key);
        record.Put(2, Fixed(++n, records.FieldWidth(2)));
        record.Put(3, requirement.Code);
        record.Put(4, PadSpacesLeft(TrimLeftSpaces(requirement.Description), records.FieldWidth(4)));
        record.Put(5, requirement.Remark);
        if (!(fresh ? SaveNew(records, record, kTwoFieldKey) : SaveByKey(records, record, kTwoFieldKey)))
            return false;
    }
    if (!fresh)
        DeleteSurplus(records, key, n + 1);
    return true;
}

QString FindOfferLineForReference(TDbfTb *offerLines, const QString &reference)
{
    if (IsBlank(reference))
        return QString();
    TTableUse use(nullptr, offerLines, TableIdAANBR);
    if (!use)
        return QString();
    TDbfTb &lines = *use.Table();
    QString company;
    QString offer;
    QString lineNumber;
    if (reference.size() == 11 && reference.front() != QLatin1Char('0')) {
        // The company's two leading zeros were lost on the way.
        company = QStringLiteral("00") + reference.left(1);
        offer = reference.mid(1, 6);
        lineNumber = reference.mid(7, 4);
    } else {
        company = reference.left(3);
        offer = reference.mid(3, 6);
        lineNumber = reference.mid(9, 4);
    }
    auto rightAligned = [](QString digits, int width) {
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return PadSpacesLeft(digits.left(width), width);
    };
    const QString key = company + rightAligned(offer, lines.FieldWidth(1) - 3);
    const QString number = rightAligned(lineNumber, lines.FieldWidth(2));
    if (lines.FindKeyFields(std::array<QString, 2>{key, number}, kTwoFieldKey) &&
        lines.GetFieldPadded(1) == key && lines.GetFieldPadded(2) == number)
        return lines.GetFieldPadded(3);
    return QString();
}
