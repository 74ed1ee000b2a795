/*
 * Holds trade rules as free functions: tests on sales method codes, cart and package quantities,
 * check digits, composed codes, and field lookups in tables. The rules before the lookups work on
 * their arguments alone, apart from the messages that cart loading can show. The lookups share the
 * current index of a table, which may belong to the caller. TLookupTable, or LookupEdiCodeText
 * itself, therefore puts that index back, with one exception in GetLabelText.
 */
#include "core/trade_rules.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/record_writing.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

// The comparison is exact, including case and trailing spaces. Codes are three characters wide, so
// "BB " matches but a trimmed "BB" does not.
bool OneOf(const QString &code, std::initializer_list<const char *> codes) {
    for (const char *c : codes) {
        if (code == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

// Halves go to the even neighbour.
qint64 Nearest(double x) { return qint64(std::nearbyint(x)); }
// Cuts towards zero, for places where a package or layer that fits only partly must not count.
qint64 Trunc(double x) { return qint64(std::trunc(x)); }

// Shifts each digit to the character that lies as far after base: 3 gives D for base A and N for
// base K. The input must hold digits only.
QString DigitsInSet(const QString &digits, char base) {
    QString out;
    for (QChar ch : digits) {
        out += QChar(char16_t(base + (ch.unicode() - u'0')));
    }
    return out;
}

// A table of the caller or one opened for the call; the caller's index comes
// back when the call ends.
class TLookupTable {
public:
    // UseOrOpenTable fills in the table, its previous index and whether it was opened for this
    // call. The members have defaults so that the destructor does nothing if this fails.
    TLookupTable(TDbfTb *table, int tableId) : m_table(table) {
        m_ok = UseOrOpenTable(nullptr, m_table, tableId, m_previousIndex, m_created, m_list);
        if (m_ok && m_created) {
            // Searches by the key map need it built for the first index.
            m_table->SetIndexNr(1);
        }
    }
    // Runs before m_list is destroyed. A table opened for the call needs no index put back, since
    // nobody else uses it.
    ~TLookupTable() {
        if (m_ok && !m_created && m_restoreIndex) {
            m_table->SetIndexNr(m_previousIndex);
        }
    }
    // A copy would put the index back a second time, possibly after the caller had chosen another.
    TLookupTable(const TLookupTable &) = delete;
    TLookupTable &operator=(const TLookupTable &) = delete;

    // Null when no table could be had, so callers test this before use.
    TDbfTb *Table() const { return m_ok ? m_table : nullptr; }
    bool Created() const { return m_created; }
    void KeepIndex() { m_restoreIndex = false; }

private:
    TDbfTb *m_table = nullptr;
    int m_previousIndex = 0;
    bool m_created = false;
    bool m_ok = false;
    bool m_restoreIndex = true;
    std::unique_ptr<TDbList> m_list;
};

// The values are matched with the first fields of the table in order, so {listKind, code} means
// fields 1 and 2. The result of LookupField is not passed on: a failed lookup shows itself only as
// the text left in result, which starts empty.
QString FieldByKey(TDbfTb *table, int tableId, std::initializer_list<QString> key, int field) {
    const std::vector<QString> values(key);
    TKeyFields keyFields{std::uint16_t(values.size())};
    for (std::size_t i = 0; i < values.size(); ++i) {
        keyFields.push_back(std::uint16_t(i + 1));
    }
    QString result;
    LookupField(table, tableId, values, result, field, keyFields);
    return result;
}

// Field `field` of the record found on index `index` with the key values;
// empty when absent.
QString FieldOnIndex(TDbfTb *table, int tableId, int index, const QStringList &key, int field) {
    TLookupTable lookup(table, tableId);
    TDbfTb *t = lookup.Table();
    if (t == nullptr) {
        return QString();
    }
    t->SetIndexNr(index);
    const std::vector<QString> values(key.begin(), key.end());
    // The index is selected first, because an empty index name then tells that the table lacks
    // this index and cannot be searched on it. Leaving early still restores the caller's index
    // through the destructor of lookup.
    if (t->IndexName().isEmpty() || !t->FindKeyValues(values)) {
        return QString();
    }
    return field >= 1 && field <= t->FieldCount() ? t->GetFieldPadded(field) : QString();
}

}  // namespace

// ---- Sales methods -------------------------------------------------------------

bool IsClockSalesMethod(const QString &code) { return OneOf(code, {"KLK", "KLS", "KBK"}); }
bool IsFacSalesMethod(const QString &code) { return code == QLatin1String("FAC"); }
bool IsMediationSalesMethod(const QString &code) {
    return OneOf(code, {"BB ", "BB1", "BB2", "BB3", "BB4", "BB5", "BB6", "BB7", "BB8", "PDM"});
}
bool IsBoxSalesMethod(const QString &code) {
    return OneOf(code, {"BOX", "BX1", "BX2", "BX3", "BX4", "BX5", "BX6", "BX7", "BX8"});
}
// The numbered groups cut across the kinds above: BB5 is a mediation method and is also in groups
// 456 and 25. Do not treat the tests as excluding each other.
bool IsSalesMethodGroup456(const QString &code) { return OneOf(code, {"BB4", "BB5", "BB6", "BX4", "BX5", "BX6"}); }
bool IsSalesMethodGroup25(const QString &code) { return OneOf(code, {"BB2", "BB5", "BX2", "BX5", "KLS"}); }
bool IsPdmSalesMethod(const QString &code) { return code == QLatin1String("PDM"); }
bool IsSalesMethodGroup36(const QString &code) { return OneOf(code, {"BB3", "BB6", "BX3", "BX6"}); }
bool IsDirectSalesMethod(const QString &code) { return OneOf(code, {"DV ", "MV ", "VV ", "LV "}); }
bool IsClockOrDirectSalesMethod(const QString &code) { return IsClockSalesMethod(code) || IsDirectSalesMethod(code); }
bool IsSalesMethodGroup8(const QString &code) { return OneOf(code, {"KBK", "BX8", "BB8"}); }
bool IsSalesMethodGroup7(const QString &code) { return OneOf(code, {"BX7", "BB7"}); }
bool IsKwkSalesMethod(const QString &code) { return code == QLatin1String("KWK"); }

// ---- Auctions and layouts ------------------------------------------------------------

QString AuctionLocationCode(const QString &auctionCode, const QString &locationLetter) {
    // Both arguments must match a row exactly, with the auction code padded to six characters. An
    // unknown pair gives an empty text.
    struct Row {
        const char *auction;
        const char *letter;
        const char *code;
    };
    static const Row rows[] = {
        {"FH    ", "N", "NLD"}, {"FH    ", "B", "BLW"}, {"FH    ", "R", "RYB"}, {"FH    ", "Z", "ZON"},
        {"FH    ", "O", "VON"}, {"FH    ", "E", "EEL"}, {"VBA   ", "V", "VLT"}, {"VBA   ", "A", "ALM"},
    };
    for (const Row &row : rows) {
        if (auctionCode == QLatin1String(row.auction) && locationLetter == QLatin1String(row.letter)) {
            return QString::fromLatin1(row.code);
        }
    }
    return QString();
}

bool IsA4DeliveryNoteLayout(const QString &layoutCode) { return OneOf(layoutCode, {"A4F", "A42", "VRM", "A4G"}); }

// 1 gives A and 26 gives Z. Numbers outside that range also give A, so an A does not prove that n
// was 1.
QString LetterForNumber(int n) {
    return QString(QChar(char16_t(n >= 1 && n <= 26 ? u'A' + (n - 1) : u'A')));
}

// ---- Quantities -----------------------------------------------------------------------

qint64 ComputeUnitQuantity(const QString &unitCode, double q, double p, double c, double l) {
    // Without package size, capacity and layers the answer is 0 for each unit code, also for 003,
    // which otherwise needs none of them. If at least one is filled in, the others count as 1 at
    // least.
    if (p == 0 && c == 0 && l == 0) {
        return 0;
    }
    const qint64 packageSize = std::max<qint64>(Nearest(p), 1);
    // Counts whole packages per cart, then whole packages per layer, with 1 as the lowest value so
    // that no division by zero follows. With p 50, c 400 and l 4 there are 8 packages on a cart
    // and 2 on a layer, so q 2 gives 2 for unit 003, 4 for 004 and 16 for 005.
    const qint64 perCart = std::max<qint64>(Trunc(c / double(packageSize)), 1);
    const qint64 layers = Nearest(l);
    const qint64 perLayer = std::max<qint64>(Trunc(double(perCart) / double(std::max<qint64>(layers, 1))), 1);
    if (unitCode == QLatin1String("003")) {
        return Nearest(q);
    }
    if (unitCode == QLatin1String("004")) {
        return Nearest(q * double(perLayer));
    }
    if (unitCode == QLatin1String("005")) {
        return Nearest(double(perCart) * q);
    }
    // For other unit codes q is divided by the package size: 100 with packages of 50 gives 2.
    return Nearest(q / double(packageSize));
}

// Divides packages over carts as evenly as possible. 50 packages of 10 with capacity 240 and 4
// layers: 24 fit on a cart and 6 on a layer, so 3 carts are needed. Spread evenly that is 17, 17
// and 16, with 3 layers on each and 6 layer boards in total.
bool CalculateCartLoading(TCartLoading &loading, double quantity, double piecesPerPackage, double capacity,
                          double layersPerCart, bool fixedCarts, bool showMessages) {
    loading.equalLoading = true;
    // The number of carts is both input and output, so the wish is saved before the field is
    // overwritten.
    const qint64 wanted = loading.carts;
    const qint64 q = Nearest(quantity);
    qint64 p = Nearest(piecesPerPackage);
    // Taken before p is raised to 1, so a package size of 0 gives a total of 0.
    loading.total = q * p;
    // Nothing to load (also no quantity at all: there is no cart to divide by).
    if (capacity < 1 || q <= 0) {
        loading.carts = 0;
        loading.layerBoards = 0;
        loading.packagesPerCart = q;
        loading.lastCart = 0;
        return true;
    }
    p = std::max<qint64>(p, 1);
    const qint64 c = std::max<qint64>(Nearest(capacity), 1);
    const qint64 l = std::max<qint64>(Nearest(layersPerCart), 1);
    qint64 perCart = std::max<qint64>(c / p, 1);
    const qint64 perLayer = std::max<qint64>(perCart / l, 1);

    // The wish is followed only if that many carts can hold everything. 50 packages on 5 carts
    // gives 10 per cart. It can still come out lower: 10 packages on 7 carts are rounded up to 2
    // per cart, which fills 5.
    if (fixedCarts && wanted >= 1 && wanted * perCart >= q) {
        perCart = q / wanted + (wanted * (q / wanted) < q ? 1 : 0);
    }
    qint64 carts = q / perCart;
    if (carts * perCart < q) {
        ++carts;
    }
    // Spreads the load again over the carts found, rounded up, so that the last cart is not left
    // nearly empty. This never exceeds the earlier load per cart, so at least one package remains
    // for the last cart.
    perCart = q / carts;
    if (carts * perCart < q) {
        ++perCart;
    }
    // Adding 0.9998 before cutting rounds up: 17 packages at 6 per layer give 3 layers, while 12
    // give exactly 2.
    const qint64 layersUsed = std::max<qint64>(Trunc(double(perCart) / double(perLayer) + 0.9998), 1);
    qint64 last = q - (carts - 1) * perCart;
    if (last != perCart) {
        loading.equalLoading = false;
        const qint64 lastLayersMinusOne =
            std::max<qint64>(Trunc(double(last) / double(perLayer) + 0.9998) - 1, 0);
        // A cart needs one board fewer than it has layers, and the last cart is counted apart
        // because it may have fewer layers. In the example: 2 carts with 2 boards, plus 2, makes
        // 6.
        loading.layerBoards = (carts - 1) * (layersUsed - 1) + lastLayersMinusOne;
    } else {
        // Zero here means that no cart differs from the rest, not that the last one is empty.
        last = 0;
        loading.layerBoards = (layersUsed - 1) * carts;
    }
    loading.carts = carts;
    loading.packagesPerCart = perCart;
    loading.lastCart = last;

    // False is returned only when messages are on and the loads differ. A caller that turns them
    // off must look at equalLoading itself. The results are already filled in either way.
    if (showMessages) {
        if (fixedCarts && carts != wanted) {
            ShowGlyphMessage(3, QStringLiteral("Het Gekozen Aantal Karren is Niet Mogelijk"), QStringList(), 0);
        }
        if (!loading.equalLoading) {
            ShowGlyphMessage(3, QStringLiteral("Geen Gelijke Belading Mogelijk"), QStringList(), 0);
            return false;
        }
    }
    return true;
}

// ---- Numbers and codes -------------------------------------------------------------------

bool IsValidBankAccount(const QString &text) {
    QString number = text.trimmed();
    number.remove(QLatin1Char('.'));
    // Leading zeros are removed only until nine digits are left, so a number padded to ten still
    // passes.
    while (number.size() > 9 && number.startsWith(QLatin1Char('0'))) {
        number.remove(0, 1);
    }
    if (number.size() != 9) {
        return false;
    }
    int sum = 0;
    for (int i = 1; i <= 9; ++i) {
        const QChar ch = number.at(i - 1);
        const int digit = ch >= u'0' && ch <= u'9' ? ch.unicode() - u'0' : 0;
        // The eleven test: weights run from 9 down to 1 and the sum must be divisible by 11.
        // 123456789 gives 165, which is 15 times 11. The test for a sum above 0 keeps out nine
        // zeros.
        sum += (10 - i) * digit;
    }
    return sum > 0 && sum % 11 == 0;
}

QString Ean13BarcodeText(const QString &text) {
    if (text.size() != 12 || std::any_of(text.begin(), text.end(), [](QChar ch) { return ch < u'0' || ch > u'9'; })) {
        return QString();
    }
    int even = 0;
    int odd = 0;
    for (int i = 0; i < 12; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        ((i + 1) % 2 == 0 ? even : odd) += digit;
    }
    // Positions count from 1 and the even ones weigh three times. For 123456789012 the sums are 22
    // and 26, so 66 + 26 = 92 and the check digit is 8. The outer remainder turns 10 into 0.
    const int check = (10 - (3 * even + odd) % 10) % 10;
    const QString digits = text + QChar(char16_t(u'0' + check));
    // Left-half parity of digits 2 to 7 by the first digit.
    static const char *const parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                           "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
    // The first digit is not encoded itself but chooses the sets for the next six. 1234567890128
    // uses AABABB and becomes 1CDOFQR*ijabci+, with * in the middle and + at the end.
    const char *sets = parity[digits.at(0).unicode() - u'0'];
    QString out(digits.at(0));
    for (int i = 1; i <= 6; ++i) {
        out += DigitsInSet(digits.mid(i, 1), sets[i - 1] == 'A' ? 'A' : 'K');
    }
    out += QLatin1Char('*');
    out += DigitsInSet(digits.mid(7, 6), 'a');
    out += QLatin1Char('+');
    return out;
}

void ComposeGlnNumber(const TGlnSources &sources, const QString &relationNumber, const QString &number,
                      const QString &numberPrefix, int width, QString &gln, QString &identifier) {
    // The GLN of the relation is used only if its switch is on and a relation number is given. If
    // it is blank, that of the company takes its place.
    gln.clear();
    if (sources.relationGlnSwitch && !IsBlank(relationNumber)) {
        gln = sources.relationGln;
    }
    if (IsBlank(gln)) {
        gln = sources.companyGln;
    }
    gln = PadLeft(TrimRightSpaces(gln), 13, QLatin1Char('0'));

    identifier.clear();
    // Without a number the identifier stays empty, but gln is already filled in for the caller.
    if (IsBlank(number)) {
        return;
    }
    // Taking the number as it is goes before the prefix switch. The width counts only in the form
    // without a prefix.
    if (sources.numberAsIsSwitch) {
        identifier = gln + TrimLeftSpaces(number);
    } else if (!sources.prefixSwitch || IsBlank(numberPrefix)) {
        identifier = gln + PadLeft(number.trimmed(), std::uint16_t(std::max(width, 0)), QLatin1Char('0'));
    } else {
        // Only the last 7 characters of the number are kept here: prefix 12 and number 123456789
        // give 000012 followed by 0000003456789.
        identifier = gln + PadLeft(numberPrefix.trimmed(), 6, QLatin1Char('0')) +
                     PadLeft(number.trimmed().right(7), 13, QLatin1Char('0'));
    }
}

QString FaxNumberCode(const QString &faxNumber, const QString &extension) {
    if (IsBlank(extension)) {
        return QStringLiteral("^[D=") + faxNumber.trimmed() + QStringLiteral("^]");
    }
    QString ext = extension;
    // Dashes in the extension become slashes: number 123 with extension 12-3 gives ^[D=123
    // ^[U=12/3^].
    ext.replace(QLatin1Char('-'), QLatin1Char('/'));
    return QStringLiteral("^[D=") + faxNumber.trimmed() + QStringLiteral(" ^[U=") + ext.trimmed() +
           QStringLiteral("^]");
}

QString FaxAddressCode(const QString &name, const QString &subject, const QString &kind) {
    QString code = QStringLiteral("^[A=") + name.trimmed() + QStringLiteral("^[B=") + subject.trimmed();
    // The kind is compared with its padding of two spaces; a trimmed L would leave the low setting
    // out.
    if (kind == QLatin1String("L  ")) {
        code += QStringLiteral("^[R=laag");
    }
    return code + QStringLiteral("^]");
}

// ---- Lookups ----------------------------------------------------------------------------

QString GetChoiceText(TDbfTb *table, const QString &listKind, const QString &code) {
    return FieldByKey(table, TableIdKEUZE, {listKind, code}, 3);
}
QString GetChoiceField4(TDbfTb *table, const QString &listKind, const QString &code) {
    return FieldByKey(table, TableIdKEUZE, {listKind, code}, 4);
}
QString GetChoiceField5(TDbfTb *table, const QString &listKind, const QString &code) {
    return FieldByKey(table, TableIdKEUZE, {listKind, code}, 5);
}
// Searches the other way round: index 3 finds the record by list kind and field 4, and field 2
// gives the code back.
QString FindChoiceCodeByField4(TDbfTb *table, const QString &listKind, const QString &value) {
    return FieldOnIndex(table, TableIdKEUZE, 3, {listKind, value}, 2);
}
QString FindChoiceTextByField4(TDbfTb *table, const QString &listKind, const QString &value) {
    return FieldOnIndex(table, TableIdKEUZE, 3, {listKind, value}, 3);
}
QString GetQualityText(TDbfTb *table, const QString &code) { return FieldByKey(table, TableIdKWAL, {code}, 2); }
QString GetRegulationCodeText(TDbfTb *table, const QString &code) {
    return FieldByKey(table, TableIdVBNRGLG, {code}, 2);
}
QString GetCountryField4(TDbfTb *table, const QString &code) { return FieldByKey(table, TableIdLAND, {code}, 4); }

bool CountryExists(TDbfTb *table, const QString &code) {
    // A blank code is answered before a table is opened or its index touched.
    if (IsBlank(code)) {
        return false;
    }
    TLookupTable lookup(table, TableIdLAND);
    TDbfTb *t = lookup.Table();
    const QString key[1] = {code};
    return t != nullptr && !t->IndexName().isEmpty() && t->FindKeyValues(key);
}

QString FindCountryByField4(TDbfTb *table, const QString &value) {
    return FieldOnIndex(table, TableIdLAND, 3, {value}, 1);
}

// A missing key is not without effect: the search prepares a record for it. With a table of the
// caller that record is left open, so the caller must expect edit state after an empty answer.
QString GetLabelText(TDbfTb *table, const QString &key1, const QString &key2) {
    TLookupTable lookup(table, TableIdETIKS);
    TDbfTb *t = lookup.Table();
    if (t == nullptr) {
        return QString();
    }
    const QString key[2] = {key1, key2};
    if (t->FindOrPrepareRecordFields(key, t->KeyMap())) {
        return t->GetFieldPadded(3);
    }
    if (lookup.Created()) {
        // The prepared record has no use in a table opened just for this call, so it is dropped
        // before the table goes.
        t->Cancel();
    } else {
        // The prepared record stays in edit state for the caller; the index
        // cannot change under it.
        lookup.KeepIndex();
    }
    return QString();
}

void LookupEdiCodeText(TDbfTb *table, int dataElementNumber, const QString &code, QString &text1,
                       QString &text2) {
    text1.clear();
    text2.clear();
    // Unlike the other lookups this one does not open a table itself; without an active one both
    // texts stay empty.
    if (table == nullptr || !table->Active()) {
        return;
    }
    const int previous = table->SetIndexNr(1);
    // The key values are shaped to the widths of the fields they are compared with, so a short
    // code is filled up with spaces.
    const std::vector<QString> key{FormatFixed(dataElementNumber, table->FieldWidth(1), 0),
                          PadRight(code, std::uint16_t(table->FieldWidth(2)), QLatin1Char(' '))};
    if (!table->IndexName().isEmpty() && table->FindKeyValues(key)) {
        text1 = TrimRightSpaces(table->GetFieldText(3));
        text2 = TrimRightSpaces(table->GetFieldText(4));
    }
    table->SetIndexNr(previous);
}
