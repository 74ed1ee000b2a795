/*
 * Reads and updates the cart records of KARBEL for the order screens' questions about loading,
 * printing, sending and delivery-note letters. Each public function obtains the table through
 * TTableUse and reports false or an empty text when that fails. Two walkers set an index, go to
 * the first matching record and call back with the table standing on each record in turn;
 * functions that select by letter do the same with a loop of their own. Records marked as removed
 * are passed to the callbacks too, so each function decides for itself whether to skip them. Where
 * a change would touch the fields being searched on, the records are collected first and written
 * afterwards.
 */
#include "orders/cart_routines.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/package_switches.h"
#include "orders/cart_loading.h"
#include "orders/order.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

using table_use::PaddedField;
using table_use::TTableUse;
namespace cf = cart_fields;

namespace {

// KARBEL index numbers: 2 leads with order and line, 3 with order and cart number, 10 with order,
// line and cart number. A walk is valid only under an index whose leading fields are the ones it
// compares.
constexpr int kByLine = 2;
constexpr int kByCart = 3;
constexpr int kCartRoutinesByLineCart = 10;
constexpr int kEditTimeoutMs = 2000;

bool IsLive(const TDbfTb &carts) { return PaddedField(carts, cf::kRemoved) != QLatin1String("J"); }

// Brings a caller's text to the stored form, trimmed and right-aligned to the field's width.
// Without it "5" would not equal a stored "  5" and the loops would end at once.
QString Padded(const TDbfTb &carts, int field, const QString &value)
{
    return PadLeft(value.trimmed(), std::uint16_t(carts.FieldSize(field)), QLatin1Char(' '));
}

QString CartRoutinesWhole(const TDbfTb &carts, int field, double value)
{
    return PadLeft(QString::number(RoundToInteger(value)), std::uint16_t(carts.FieldSize(field)),
        QLatin1Char(' '));
}

// Calls visit on each record of the line (removed ones included) in the
// order of the index (2: by KBVNR, 10: by cart number).
template <typename Visit>
void ForEachLineCart(
    TDbfTb &carts, int index, const QString &orderKey, const QString &lineNumber, Visit visit)
{
    // The callback finds the table standing on the record and must leave it there, since Next goes
    // on from that position. It must not change fields of the active index either, or the walk
    // could skip or repeat records. A line without records gives no call at all.
    TIndexScope scope(carts, index);
    const QString line = Padded(carts, cf::kLineNumber, lineNumber);
    const QString key[2] = { orderKey, line };
    carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kLineNumber });
    for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == orderKey
         && PaddedField(carts, cf::kLineNumber) == line;
         carts.Next()) {
        visit();
    }
}

// The same walk over a whole order, with the same rules for the callback. The index has to begin
// with the order key, as 1 and 3 do.
template <typename Visit>
void ForEachOrderCart(TDbfTb &carts, int index, const QString &orderKey, Visit visit)
{
    TIndexScope scope(carts, index);
    const QString key[1] = { orderKey };
    carts.FindKeyFields(key, TKeyFields { 1, cf::kOrderKey });
    for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == orderKey; carts.Next()) {
        visit();
    }
}

// Writes one field of the current record as an edit of its own. Several fields that belong
// together are better set between one edit and one post, as StampCartLetter does.
void SetAndPost(TDbfTb &carts, int field, const QString &value)
{
    carts.EditWithRetry(kEditTimeoutMs);
    carts.SetFieldText(field, value);
    carts.Post();
}

} // namespace

// Takes an amount off the line's live carts, lowest sequence number first. Both amounts are passed
// by reference and come back as what could not be taken off, so zero means it all fitted.
bool ReduceCartLoading(QObject *owner, TDbfTb *table, const QString &orderKey, double &layers,
    double &packages, const QString &lineNumber)
{
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    for (auto [field, left] : { std::pair<int, double *> { cf::kPackages, &packages },
             std::pair<int, double *> { cf::kLayers, &layers } }) {
        // Packages and layers each get a walk of their own. To take 12 packages from carts with
        // 10, 10 and 5, the first goes to 0 and leaves 2, the second goes to 8 and leaves 0, and
        // the third is not written.
        ForEachLineCart(carts, kByLine, orderKey, lineNumber, [&] {
            if (*left <= 0 || !IsLive(carts)) {
                return;
            }
            const double onCart = TextToFloat(PaddedField(carts, field));
            double rest = 0;
            if (onCart >= *left) {
                rest = double(RoundToInteger(onCart)) - *left;
                *left = 0;
            } else {
                *left -= onCart;
            }
            SetAndPost(carts, field, CartRoutinesWhole(carts, field, rest));
        });
    }
    return true;
}

bool SetCartSendStatus(
    TDbfTb *table, const QString &company, const QString &orderNumber, const QString &status)
{
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    // "Z" is for carts that already have a status: a cart with a blank one has nothing to change
    // and stays blank. Any other status is written to all records of the order, removed ones
    // included.
    const bool changedOnly = status.trimmed() == QLatin1String("Z");
    ForEachOrderCart(carts, 1, OrderKey(company.trimmed(), orderNumber.trimmed()), [&] {
        if (!changedOnly || !IsBlank(PaddedField(carts, cf::kSendStatus))) {
            SetAndPost(carts, cf::kSendStatus, status);
        }
    });
    return true;
}

bool StampCartLetter(TDbfTb *table, const QString &orderKey, const QString &sequence,
    const QString &mainLetterNumber, const QString &printedMark, const QString &letterVersion,
    const QString &letterNumber)
{
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    const QString key[2] = { orderKey, Padded(carts, cf::kSequence, sequence) };
    if (!carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kSequence })) {
        // A cart that cannot be found counts as done. False is kept for a table that cannot be
        // used.
        return true;
    }
    carts.EditWithRetry(kEditTimeoutMs);
    // All letter fields go into one post, so another reader doesn't see a new letter number beside
    // an old version.
    carts.SetFieldText(cf::kLetterNumber, letterNumber);
    carts.SetFieldText(cf::kLetterVersion, letterVersion);
    carts.SetFieldText(cf::kPrinted, printedMark);
    carts.SetFieldText(cf::kMainLetter, mainLetterNumber);
    carts.Post();
    return true;
}

// Gives one text per live cart, such as "[3]-(10)" for cart 3 with 10 packages. The return value
// tells whether the line has records at all, so it can be true with an empty list when all its
// carts are removed.
bool ListCartNumbers(QObject *owner, TDbfTb *table, const QString &orderKey, QStringList &result,
    const QString &lineNumber)
{
    result.clear();
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    bool any = false;
    ForEachLineCart(carts, kByLine, orderKey, lineNumber, [&] {
        any = true;
        if (IsLive(carts)) {
            result << QStringLiteral("[") + PaddedField(carts, cf::kCartNumber).trimmed()
                    + QStringLiteral("]-(") + PaddedField(carts, cf::kPackages).trimmed()
                    + QStringLiteral(")");
        }
    });
    return any;
}

// Returns the line number padded as stored, ready to serve as a key. A removed cart still gives
// its line; an unknown sequence number gives an empty text.
QString GetCartOrderLineNumber(TDbfTb *table, const QString &orderKey, const QString &sequence)
{
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return QString();
    }
    TDbfTb &carts = *use.Table();
    const QString key[2] = { orderKey, Padded(carts, cf::kSequence, sequence) };
    return carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kSequence })
        ? PaddedField(carts, cf::kLineNumber)
        : QString();
}

// Looks for a live cart without a scan. A line with no live carts therefore gives true, and so
// does a line without records, while an unusable table gives false.
bool AllCartsOfLineScanned(
    QObject *owner, TDbfTb *table, const QString &orderKey, const QString &lineNumber)
{
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    bool all = true;
    ForEachLineCart(carts, kByLine, orderKey, lineNumber, [&] {
        if (IsLive(carts) && IsBlank(PaddedField(carts, cf::kScanned))) {
            all = false;
        }
    });
    return all;
}

// First tests that the order's live cart numbers run on without a gap, then, if the package
// setting asks for it, that shared carts hold whole lines. The run may start at any positive
// number. An order without numbered carts fails.
bool CheckCartNumbersConsecutive(TDbfTb *table, const QString &company, const QString &orderNumber)
{
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    const QString orderKey = OrderKey(company.trimmed(), orderNumber.trimmed());
    std::set<std::int64_t> numbers;
    ForEachOrderCart(carts, 1, orderKey, [&] {
        if (IsLive(carts)) {
            numbers.insert(RoundToInteger(TextToFloat(PaddedField(carts, cf::kCartNumber))));
        }
    });
    // Carts with number zero have not been numbered and take no part in the test.
    numbers.erase(0);
    if (numbers.empty() || *numbers.begin() <= 0) {
        return false;
    }
    // A set holds each number once: it runs on exactly when its size spans it.
    if (*numbers.rbegin() - *numbers.begin() + 1 != std::int64_t(numbers.size())) {
        return false;
    }
    if (GetPackageSetting(nullptr, 53).trimmed() != QLatin1String("J")) {
        return true;
    }
    // A shared cart may only carry lines that lie wholly on it.
    for (const std::int64_t number : numbers) {
        std::set<QString> lines;
        {
            // The inner block ends this index choice before the line walk below sets its own. The
            // set of line numbers is gathered in full first, because that walk moves the table
            // away from this cart.
            TIndexScope scope(carts, kByCart);
            const QString cart = CartRoutinesWhole(carts, cf::kCartNumber, double(number));
            const QString key[2] = { orderKey, cart };
            carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kCartNumber });
            for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == orderKey
                 && PaddedField(carts, cf::kCartNumber) == cart;
                 carts.Next()) {
                lines.insert(PaddedField(carts, cf::kLineNumber));
            }
        }
        // One line may spread over several carts as long as it has them to itself, so a cart with
        // a single line needs no further test.
        if (lines.size() <= 1) {
            continue;
        }
        for (const QString &line : lines) {
            bool whollyOnIt = true;
            ForEachLineCart(carts, kCartRoutinesByLineCart, orderKey, line, [&] {
                if (RoundToInteger(TextToFloat(PaddedField(carts, cf::kCartNumber))) != number) {
                    whollyOnIt = false;
                }
            });
            if (!whollyOnIt) {
                return false;
            }
        }
    }
    return true;
}

// Counts carts, not records: the records of all lines on one cart are brought together first, and
// each cart is then counted as printed or to print. Both tables must be usable, otherwise the
// counts stay zero.
bool CountCartsToPrint(QObject *owner, TDbfTb *table, TDbfTb *lineTable, TCartPrintCount &count,
    bool boxSales, bool notGrouped, bool allLocations, const QString &orderKey)
{
    count = {};
    TTableUse lineUse(owner, lineTable, TableIdORDREG);
    if (!lineUse) {
        return false;
    }
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    TDbfTb &lines = *lineUse.Table();
    namespace lf = order_line_fields;
    // What the records of one cart say together. Each flag is set by a single record that meets
    // its condition and is not taken back by the others.
    struct TGroup {
        bool printed = false;
        bool ungroupedLine = false;
    };
    std::map<QString, TGroup> groups; // by cart number text, in key order
    const QString location = CurrentLocationCode.trimmed();
    ForEachOrderCart(carts, kByCart, orderKey, [&] {
        TGroup &group = groups[PaddedField(carts, cf::kCartNumber)];
        if (!IsLive(carts)) {
            return;
        }
        const QString key[2] = { orderKey, PaddedField(carts, cf::kLineNumber) };
        const bool lineExists
            = lines.FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber });
        // A cart counts as printed once one of its lines bears the mark "A". Unless all locations
        // are asked for, that line must also be of the current location.
        if (lineExists && PaddedField(carts, cf::kPrinted) == QLatin1String("A")
            && (allLocations
                || PaddedField(lines, lf::kCultivationLocation).trimmed() == location)) {
            group.printed = true;
        }
        if (boxSales && lineExists && PaddedField(lines, lf::kLargeLot) == QLatin1String("N")) {
            group.ungroupedLine = true;
        }
    });
    // Carts of box sales that share one letter come to one to print
    // together, beside the carts that go on letters of their own.
    bool anyGrouped = false;
    // Printed takes precedence over the other flag. With box sales and grouping on, take five
    // carts: one printed, two with a line marked "N", two without. That gives 1 printed and 2 + 1
    // = 3 to print.
    for (const auto &[cart, group] : groups) {
        if (group.printed) {
            ++count.printed;
        } else if (notGrouped || !boxSales || group.ungroupedLine) {
            ++count.toPrint;
        } else {
            anyGrouped = true;
        }
    }
    if (anyGrouped) {
        ++count.toPrint;
    }
    return true;
}

// ---- letters of carts ----

namespace {

// The fields that tie a cart to its letter. ResetRecord clears them together, so a letter field
// added to the table would have to be added here to be released too.
const int kLetterFields[]
    = { cf::kLetterNumber, cf::kLetterVersion, cf::kPrinted, cf::kMainLetter, cf::kVirtualLetter };

// True for a cart with no send status and for one marked "Z". Letters of such carts still have
// something to send.
bool NotSentOrChanged(const TDbfTb &carts)
{
    const QString status = PaddedField(carts, cf::kSendStatus);
    return IsBlank(status) || status == QLatin1String("Z");
}

// Clears the send status in any case and the letter fields on request, in one post. The removed
// mark and the loading are left as they are.
void ResetRecord(TDbfTb &carts, bool clearLetters)
{
    carts.EditWithRetry(kEditTimeoutMs);
    carts.SetFieldText(cf::kSendStatus, QString());
    if (clearLetters) {
        for (const int field : kLetterFields) {
            carts.SetFieldText(field, QString());
        }
    }
    carts.Post();
}

// The current company in the width of the company field, as the index on company and main letter
// needs it.
QString CompanyKey()
{
    return PadLeft(CurrentCompanyNumber.trimmed(), order_fields::kCompanyWidth, QLatin1Char(' '));
}

} // namespace

// Releases the carts of a line and of the main letter it is on, and also the carts of the lines
// listed. The order of steps matters: the letter group is read before anything is cleared, since
// clearing blanks the main letter number by which the group is found.
bool ResetCartLetterData(QObject *owner, TDbfTb *table, const QString &orderKey,
    const std::vector<TCartLetterReset> *lines, bool clearLetters, const QString &lineNumber)
{
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    std::set<QString> sequences;
    QString mainLetter;
    ForEachLineCart(carts, kByLine, orderKey, lineNumber, [&] {
        sequences.insert(PaddedField(carts, cf::kSequence));
        // The first main letter found on the line stands for the whole line. If none of its carts
        // has one, just the line's own carts are released.
        if (mainLetter.isEmpty() && !IsBlank(PaddedField(carts, cf::kMainLetter))) {
            mainLetter = PaddedField(carts, cf::kMainLetter);
        }
    });
    if (!mainLetter.isEmpty()) {
        // Index 7 runs by company and main letter. Clearing records during this walk would take
        // them out of the index under the loop, so it just notes their sequence numbers.
        TIndexScope scope(carts, 7);
        const QString key[2] = { CompanyKey(), mainLetter };
        carts.FindKeyFields(key, TKeyFields { 2, cf::kCompany, cf::kMainLetter });
        for (; !carts.Eof() && PaddedField(carts, cf::kCompany) == key[0]
             && PaddedField(carts, cf::kMainLetter) == mainLetter;
             carts.Next()) {
            // A main letter can cover carts of other orders. Those are passed over, since the
            // sequence numbers gathered here apply within this order.
            if (PaddedField(carts, cf::kOrderKey) == orderKey) {
                sequences.insert(PaddedField(carts, cf::kSequence));
            }
        }
    }
    if (lines != nullptr) {
        for (const TCartLetterReset &line : *lines) {
            // Record numbers are noted first and the records reset after the walk, so the position
            // in the table is free to move.
            std::vector<std::uint32_t> records;
            ForEachLineCart(carts, kByLine, orderKey, line.lineNumber,
                [&] { records.push_back(carts.RecNo()); });
            for (const std::uint32_t record : records) {
                carts.Engine().GoTo(record);
                // Kinds 1 and 3 also clear the letter fields. For another kind just the send
                // status goes.
                ResetRecord(carts, line.kind == 1 || line.kind == 3);
            }
        }
    }
    // Sequence numbers stay the same throughout, so these records can be found again even though
    // the loop above may have changed their letter fields.
    TIndexScope scope(carts, 1);
    for (const QString &sequence : sequences) {
        const QString key[2] = { orderKey, sequence };
        if (carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kSequence })) {
            ResetRecord(carts, clearLetters);
        }
    }
    return true;
}

// Two groups are treated differently here. The lines in the list lose send status and letter
// fields whatever store says; store decides whether the letter fields go for the carts of
// lineNumber and its main letter.
bool StoreCartLoading(QObject *owner, TDbfTb *table, const QString &orderKey,
    const QStringList &lineNumbers, bool store, const QString &lineNumber)
{
    std::vector<TCartLetterReset> lines;
    for (const QString &number : lineNumbers) {
        if (!IsBlank(number)) {
            // Released with both clearings: send status and letter fields.
            lines.push_back({ number, 3 });
        }
    }
    return ResetCartLetterData(owner, table, orderKey, &lines, store, lineNumber);
}

// Lists the line's live carts on a given letter, one entry per cart, so carts on the same letter
// give equal entries. Each entry joins company, letter number and version in their stored widths.
bool ListCartsOfLetter(TDbfTb *table, const QString &orderKey, const QString &lineNumber,
    QStringList &result, const QString &letterVersion, const QString &letterNumber)
{
    result.clear();
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    const QString number = Padded(carts, cf::kLetterNumber, letterNumber);
    const QString version = Padded(carts, cf::kLetterVersion, letterVersion);
    ForEachLineCart(carts, kByLine, orderKey, lineNumber, [&] {
        // A blank version asks for the letter number alone and accepts each version of it.
        if (IsLive(carts) && PaddedField(carts, cf::kLetterNumber) == number
            && (IsBlank(letterVersion) || PaddedField(carts, cf::kLetterVersion) == version)) {
            result << PaddedField(carts, cf::kCompany) + PaddedField(carts, cf::kLetterNumber)
                    + PaddedField(carts, cf::kLetterVersion);
        }
    });
    return true;
}

// Fills two lists that run side by side: numbers[i] belongs with versions[i]. A letter shared by
// several carts appears once, while two versions of one number appear as two entries.
bool ListLettersOfOrderLine(TDbfTb *table, const QString &orderKey, QStringList &versions,
    QStringList &numbers, const QString &lineNumber)
{
    versions.clear();
    numbers.clear();
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    std::set<std::pair<QString, QString>> seen;
    ForEachLineCart(carts, kByLine, orderKey, lineNumber, [&] {
        const QString number = PaddedField(carts, cf::kLetterNumber);
        const QString version = PaddedField(carts, cf::kLetterVersion);
        // The insert comes last in the condition, so a pair is noted as seen only when it also
        // goes into the lists.
        if (IsLive(carts) && !IsBlank(number) && seen.insert({ number, version }).second) {
            numbers << number;
            versions << version;
        }
    });
    return true;
}

// Adds to the list it is given instead of clearing it, and leaves out numbers already in it. A
// caller can therefore gather several main letters into one list, but must start with an empty one
// for a single result.
bool ListLettersBelongingTo(QObject *owner, TDbfTb *table, const QString &mainLetterNumber,
    QStringList &result, const QString &orderKey)
{
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    TIndexScope scope(carts, 7);
    const QString main = Padded(carts, cf::kMainLetter, mainLetterNumber);
    const QString key[2] = { CompanyKey(), main };
    carts.FindKeyFields(key, TKeyFields { 2, cf::kCompany, cf::kMainLetter });
    for (; !carts.Eof() && PaddedField(carts, cf::kCompany) == key[0]
         && PaddedField(carts, cf::kMainLetter) == main;
         carts.Next()) {
        const QString number = PaddedField(carts, cf::kLetterNumber);
        // The index covers all orders of the company under this main letter, so the order has to
        // be tested for each record.
        if (IsLive(carts) && PaddedField(carts, cf::kOrderKey) == orderKey
            && !result.contains(number)) {
            result << number;
        }
    }
    return true;
}

// Collects the main letters of carts that are printed and have not been sent or are marked "Z".
// Like the function above it adds to the caller's list and skips what is already there.
bool CollectChangedCartLetterNumbers(
    QObject *owner, TDbfTb *table, const QString &orderKey, QStringList &result)
{
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    ForEachOrderCart(carts, 1, orderKey, [&] {
        if (IsLive(carts) && PaddedField(carts, cf::kPrinted) == QLatin1String("A")
            && NotSentOrChanged(carts)) {
            // The entry is the main letter number directly followed by the order key, both in
            // stored width. Entries from different orders can thus share one list without being
            // confused.
            const QString entry = PaddedField(carts, cf::kMainLetter) + orderKey;
            if (!result.contains(entry)) {
                result << entry;
            }
        }
    });
    return true;
}

// Takes the lowest-numbered live cart that has a letter and is unsent or marked "Z". The text
// returned comes from the letter number field of that cart. It is empty when no cart qualifies.
QString GetLineMainLetterNumber(TDbfTb *table, const QString &orderKey, const QString &lineNumber)
{
    TTableUse use(nullptr, table, TableIdKARBEL);
    if (!use) {
        return QString();
    }
    TDbfTb &carts = *use.Table();
    QString result;
    ForEachLineCart(carts, kCartRoutinesByLineCart, orderKey, lineNumber, [&] {
        if (result.isEmpty() && IsLive(carts) && NotSentOrChanged(carts)
            && !IsBlank(PaddedField(carts, cf::kLetterNumber))) {
            result = PaddedField(carts, cf::kLetterNumber);
        }
    });
    return result;
}

// Takes version and number from the line's first record by cart number, whether or not it is
// removed or has a letter. True thus means that the line has a record, and the number can still be
// blank. When false is returned, both texts are as the caller left them.
bool GetLineLetterFromCarts(QObject *owner, TDbfTb *table, const QString &orderKey,
    QString &letterVersion, QString &letterNumber, const QString &lineNumber)
{
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    bool found = false;
    ForEachLineCart(carts, kCartRoutinesByLineCart, orderKey, lineNumber, [&] {
        if (!found) {
            letterVersion = PaddedField(carts, cf::kLetterVersion);
            letterNumber = PaddedField(carts, cf::kLetterNumber);
            found = true;
        }
    });
    return found;
}

QString CompanyOfLetterNumber(TDbfTb *table, const QString &letterNumber)
{
    TTableUse use(nullptr, table, TableIdKARBEL);
    // A blank number would match the carts that have no letter yet and give the company of an
    // arbitrary one, so it is turned away first.
    if (!use || IsBlank(letterNumber)) {
        return QString();
    }
    TDbfTb &carts = *use.Table();
    TIndexScope scope(carts, 4);
    const QString key[1] = { Padded(carts, cf::kLetterNumber, letterNumber) };
    return carts.FindKeyFields(key, TKeyFields { 1, cf::kLetterNumber })
            && PaddedField(carts, cf::kLetterNumber) == key[0]
        ? PaddedField(carts, cf::kCompany)
        : QString();
}

// Adds up what each live cart holds above the limit. With limit 4 and carts of 6, 3 and 5 layers
// this is 2 + 0 + 1 = 3; the cart below the limit does not make up for the others. A blank line
// number covers the whole order.
bool SumLayersAbove(QObject *owner, TDbfTb *table, const QString &orderKey, double &sum,
    double limit, const QString &lineNumber)
{
    sum = 0;
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    const auto add = [&] {
        const double layers = TextToFloat(PaddedField(carts, cf::kLayers));
        if (IsLive(carts) && layers > limit) {
            sum += layers - limit;
        }
    };
    if (IsBlank(lineNumber)) {
        ForEachOrderCart(carts, 1, orderKey, add);
    } else {
        ForEachLineCart(carts, kByLine, orderKey, lineNumber, add);
    }
    return true;
}

// The same sum for the carts of one order on one main letter, whichever lines they belong to. The
// key puts main letter before order, so the walk stops as soon as either changes.
bool SumLayersAboveForLetterGroup(QObject *owner, TDbfTb *table, const QString &mainLetterNumber,
    double &sum, int limit, const QString &orderKey)
{
    sum = 0;
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    TIndexScope scope(carts, 9);
    const QString main = Padded(carts, cf::kMainLetter, mainLetterNumber);
    const QString key[2] = { main, orderKey };
    carts.FindKeyFields(key, TKeyFields { 2, cf::kMainLetter, cf::kOrderKey });
    for (; !carts.Eof() && PaddedField(carts, cf::kMainLetter) == main
         && PaddedField(carts, cf::kOrderKey) == orderKey;
         carts.Next()) {
        const double layers = TextToFloat(PaddedField(carts, cf::kLayers));
        if (IsLive(carts) && layers > limit) {
            sum += layers - limit;
        }
    }
    return true;
}

// Adds up the loading of the chosen carts over all lines of the order that are on them. The count
// is the number of carts chosen; it is set beforehand and says nothing about whether they were
// found.
bool SumCartsOfSelection(QObject *owner, const QString &orderKey, const QStringList &cartNumbers,
    TCartSelectionSums &sums)
{
    sums = {};
    sums.count = int(cartNumbers.size());
    TTableUse use(owner, nullptr, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    TIndexScope scope(carts, kByCart);
    for (const QString &number : cartNumbers) {
        const QString cart = Padded(carts, cf::kCartNumber, number);
        const QString key[2] = { orderKey, cart };
        carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kCartNumber });
        for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == orderKey
             && PaddedField(carts, cf::kCartNumber) == cart;
             carts.Next()) {
            // A record contributes when it is live, scanned and not yet printed. A chosen cart
            // outside these conditions still counts in sums.count but adds no packages or layers.
            if (IsLive(carts) && IsBlank(PaddedField(carts, cf::kPrinted))
                && !IsBlank(PaddedField(carts, cf::kScanned))) {
                sums.packages
                    += double(RoundToInteger(TextToFloat(PaddedField(carts, cf::kPackages))));
                sums.layers += double(RoundToInteger(TextToFloat(PaddedField(carts, cf::kLayers))));
            }
        }
    }
    return true;
}

// Finds the order line and order behind a letter and hands back all their fields. It goes through
// the carts on that letter and takes the first whose line and order exist, whose auction centre
// fits and whose date is near enough. On false both lists are empty.
bool FindOrderLinesOfLetter(QObject *owner, TDbfTb *table, TDbfTb *lineTable,
    QStringList &lineValues, QStringList &orderValues, const QString &letterVersion,
    const QString &letterNumber, const QString &auctionCentre, const QString &dateText,
    TDbfTb *orderTable)
{
    lineValues.clear();
    orderValues.clear();
    TTableUse use(owner, table, TableIdKARBEL);
    TTableUse lineUse(owner, lineTable, TableIdORDREG);
    TTableUse orderUse(owner, orderTable, TableIdORDER);
    if (!use || !lineUse || !orderUse) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    TDbfTb &lines = *lineUse.Table();
    TDbfTb &orders = *orderUse.Table();
    namespace lf = order_line_fields;
    namespace of = order_fields;
    const TDateTime date = TextToDate(dateText);
    TIndexScope scope(carts, 6);
    const QString key[2] = { Padded(carts, cf::kLetterNumber, letterNumber),
        Padded(carts, cf::kLetterVersion, letterVersion) };
    carts.FindKeyFields(key, TKeyFields { 2, cf::kLetterNumber, cf::kLetterVersion });
    for (; !carts.Eof() && PaddedField(carts, cf::kLetterNumber) == key[0]
         && PaddedField(carts, cf::kLetterVersion) == key[1];
         carts.Next()) {
        const QString lineKey[2]
            = { PaddedField(carts, cf::kOrderKey), PaddedField(carts, cf::kLineNumber) };
        if (!lines.FindKeyFields(lineKey, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
            continue;
        }
        // The order key begins with the company, so its leading part serves as the company in the
        // order table's own key.
        const QString orderKey[2]
            = { lineKey[0].left(of::kCompanyWidth), PaddedField(carts, cf::kOrderNumber) };
        if (!orders.FindKeyFields(orderKey, TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
            continue;
        }
        // A blank auction centre leaves this test out and accepts orders of each centre.
        if (!IsBlank(auctionCentre)
            && PaddedField(orders, of::kAuctionCentre).trimmed() != auctionCentre.trimmed()) {
            continue;
        }
        const TDateTime orderDate = TextToDate(PaddedField(orders, of::kAuctionDate));
        // The order may lie up to 60 days either side of the given date: for 1 March, an order of
        // 30 April still fits and one of 1 May does not. Without a usable date on either side the
        // cart is passed over, so an unreadable dateText always ends in false.
        if (IsNoDate(date) || IsNoDate(orderDate)
            || std::llabs(RoundToInteger(orderDate - date)) > 60) {
            continue;
        }
        // An empty entry goes first because fields are numbered from 1. Entry n of the list is
        // then field n of the record, and the same holds for the order's list.
        lineValues << QString();
        for (int n = 1; n <= lines.FieldCount(); ++n) {
            lineValues << PaddedField(lines, n);
        }
        orderValues << QString();
        for (int n = 1; n <= orders.FieldCount(); ++n) {
            orderValues << PaddedField(orders, n);
        }
        return true;
    }
    return false;
}
