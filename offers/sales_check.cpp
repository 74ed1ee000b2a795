/*
 * Keeps the control table CONTROLE, in which sent letters (kind "V") stand beside received sales
 * batches (kind "O"). TFlowavObserver writes a record per letter; TPricatObserver writes one per
 * batch, links a new one to the latest letter with the same centre, letter number and sequence,
 * and then has SentMatchesReceived compare the totals to set the letter's differs mark. The letter
 * must therefore be stored before its batch for the link to be made here. Where the table cannot
 * be had, both observers return without storing anything. InstallSalesCheckObservers hooks them
 * into the default reading and sending services.
 */
#include "offers/sales_check.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/flowav_content.h"
#include "edi/pricat_reader.h"
#include "logistics/delivery_note_sender.h"
#include "offers/day_statement_tables.h"

#include <array>
#include <cmath>
#include <memory>

namespace sc = sales_check;

namespace {

const TKeyFields kIdKey{1, sc::kId};
const TKeyFields kSentLetterKey{5, sc::kKind, sc::kCentre, sc::kDateYmd, sc::kLetterNumber, sc::kLetterSequence};
const TKeyFields kReferenceKey{2, sc::kKind, sc::kReference};
// The same fields as kSentLetterKey but with the date last, so that the records of one letter lie
// together in date order and the latest can be found without knowing its date.
const TKeyFields kLinkSearchKey{5, sc::kKind, sc::kCentre, sc::kLetterNumber, sc::kLetterSequence, sc::kDateYmd};
const TKeyFields kLinkKey{1, sc::kLink};
// For a new batch record: the link is not among the kept fields, so the one just found is written.
const std::uint16_t kKeptFields[] = {sc::kRemark, sc::kChecked, sc::kDiffers};
// For a batch record that exists already: its link stays as stored, whatever the search found.
const std::uint16_t kKeptWithLink[] = {sc::kLink, sc::kRemark, sc::kChecked, sc::kDiffers};

// CONTROLE in a list of its own; none when the data has no such table or it
// cannot be opened.
class TControlTable {
public:
    TControlTable()
    {
        if (TableIdCONTROLE <= 0)
            return;
        try {
            if (OpenDbfTbls(nullptr, {TTableSpec(TableIdCONTROLE)}, false, m_list))
                m_table = m_list.GetTable(TableIdCONTROLE);
        } catch (const std::exception &) {
            // A failed open counts as no table, so the exception does not reach the booking or
            // sending that called the observer.
            m_table = nullptr;
        }
        // Records are written up to kFieldCount, so a table with fewer columns is treated as
        // absent.
        if (m_table && m_table->FieldCount() < sc::kFieldCount)
            m_table = nullptr;
    }
    TDbfTb *Get() const { return m_table; }

private:
    // m_table is taken from this list and must not be used after this object is gone.
    TDbList m_list;
    TDbfTb *m_table = nullptr;
};

// Cuts as well as fills: the result has exactly the column's width and can be compared directly
// with GetFieldPadded. A longer value would otherwise never equal what is stored.
QString Padded(const TDbfTb &table, int field, const QString &value)
{
    const int width = table.FieldWidth(field);
    return PadRight(value.left(width), std::uint16_t(width), QLatin1Char(' '));
}

QString Number(const TDbfTb &table, int field, double value, int decimals)
{
    return FormatFixed(value, table.FieldWidth(field), decimals);
}

// Letter numbers as the day statements store them: zero-padded.
QString LetterNumber(const TDbfTb &table, const QString &number)
{
    return PadLeft(number.trimmed(), std::uint16_t(table.FieldWidth(sc::kLetterNumber)), QLatin1Char('0'));
}

QString LetterSequence(const TDbfTb &table, double sequence)
{
    return Number(table, sc::kLetterSequence, std::round(sequence), 0);
}

// Sums of amounts carry small floating-point errors. The margin absorbs those and is still far
// below one cent, so a real difference of 0.01 is noticed.
bool Equal(double a, double b) { return std::fabs(a - b) < 0.00005; }

// Empty when the counter gave no number; the callers then store no record. The number is formatted
// just as FindById formats its key, so the record can be found again.
QString NextId(const TDbfTb &table)
{
    const QString number = NextSequenceNumber(nullptr, QString::fromLatin1(sc::kCounterName),
                                              QString(table.FieldWidth(sc::kId), QLatin1Char(' ')), 2);
    return number.trimmed().isEmpty() ? QString() : Number(table, sc::kId, TextToFloat(number), 0);
}

bool FindById(TDbfTb &table, const QString &id)
{
    // Index 1 stays selected and, on success, the table stands on the record; callers edit it
    // straight away.
    table.SetIndexNr(1);
    // Numbers stand right-aligned; a number given without its blanks finds
    // its record too.
    const std::array<QString, 1> key{Number(table, sc::kId, TextToFloat(id), 0)};
    // A blank id is refused here, since its key was built as if it were a number.
    return !IsBlank(id) && table.FindKeyFields(key, kIdKey) && table.GetFieldPadded(sc::kId) == key[0];
}

// The latest sent record of the centre, letter and sequence: its CTRID, or
// empty. The search starts past the last date and steps back one record.
QString FindSentRecord(TDbfTb &table, const QString &centre, const QString &letter, const QString &sequence)
{
    TIndexScope scope(table, 5);
    // The "z" filling sorts after every digit. With letters of 20240105 and 20240112 the search
    // ends behind the second, and one step back gives 20240112.
    const std::array<QString, 5> key{Padded(table, sc::kKind, QStringLiteral("V")), Padded(table, sc::kCentre, centre),
                                     Padded(table, sc::kLetterNumber, letter),
                                     Padded(table, sc::kLetterSequence, sequence),
                                     QString(table.FieldWidth(sc::kDateYmd), QLatin1Char('z'))};
    // Last and Prior may leave the end flags set while a record is current:
    // the fields decide.
    auto matches = [&] {
        return !table.IsEmpty() && table.GetFieldPadded(sc::kKind) == key[0] &&
               table.GetFieldPadded(sc::kCentre) == key[1] && table.GetFieldPadded(sc::kLetterNumber) == key[2] &&
               table.GetFieldPadded(sc::kLetterSequence) == key[3];
    };
    table.FindKeyFields(key, kLinkSearchKey);
    // At the end of the table no higher key exists, so the last record is the candidate. Otherwise
    // the search stands on the record after the letter's last one, unless that already matches.
    if (table.Eof())
        table.Last();
    else if (!matches())
        table.Prior();
    // The step back may have reached another letter, or there may be no earlier record, so the
    // candidate is checked once more.
    return matches() ? table.GetFieldPadded(sc::kId) : QString();
}

// The record of this kind and reference (index 3): true with its values in
// `id` and `link`.
bool FindByReference(TDbfTb &table, const QString &kind, const QString &reference, QString &id, QString &link)
{
    TIndexScope scope(table, 3);
    const std::array<QString, 2> key{Padded(table, sc::kKind, kind), Padded(table, sc::kReference, reference)};
    // The fields are compared after the search, so a neighbouring record is not taken for a hit.
    // When nothing is found, `id` and `link` stay as they were.
    if (!table.FindKeyFields(key, kReferenceKey) || table.GetFieldPadded(sc::kKind) != key[0] ||
        table.GetFieldPadded(sc::kReference) != key[1])
        return false;
    id = table.GetFieldPadded(sc::kId);
    link = table.GetFieldPadded(sc::kLink);
    return true;
}

// The record must hold its id in kId before the call, as that is the key it is saved under.
// Callers read RecNo right afterwards to report the record written.
void Save(TDbfTb &table, TStrList &record, std::span<const std::uint16_t> kept)
{
    TIndexScope scope(table, 1);
    table.SaveListByKeyKeeping(record, sc::kFieldCount, kept, kIdKey);
}

}  // namespace

// Wraps the file-local TControlTable, so that the class can own one without its declaration
// knowing the type.
struct TPricatObserver::THeldTable {
    TControlTable control;
};

TPricatObserver::TPricatObserver(bool active) : TObserver(active) {}

// Defined here because destroying the held table needs the complete THeldTable.
TPricatObserver::~TPricatObserver() = default;

// Opens nothing itself: the next Update opens the table and keeps it for those that follow, until
// ReleaseTable. This spares a run of batches an open for each one.
void TPricatObserver::HoldTable() { m_holding = true; }

void TPricatObserver::ReleaseTable()
{
    m_holding = false;
    m_held.reset();
}

void TPricatObserver::Update(const TStrList &batch)
{
    namespace dp = day_statement;
    if (!Active())
        return;
    // The held table, else an open of this batch's own (held from now on
    // when holding).
    std::unique_ptr<THeldTable> own;
    THeldTable *control = m_held.get();
    // A held object whose open failed has no table, so the open is tried again with each batch.
    if (!control || !control->control.Get()) {
        own = std::make_unique<THeldTable>();
        control = own.get();
        // Only the ownership moves; `control` still points to the same object. Without holding,
        // `own` closes the table when Update returns.
        if (m_holding)
            m_held = std::move(own);
    }
    TDbfTb *table = control->control.Get();
    if (!table)
        return;
    auto value = [&](int field) { return batch.Get(field); };
    auto number = [&](int field) { return TextToFloat(batch.Get(field)); };

    TStrList record;
    record.Put(sc::kKind, QStringLiteral("O"));
    const QString reference = PadRight(value(dp::kCompany) + value(dp::kBatchNumber),
                                       std::uint16_t(table->FieldWidth(sc::kReference)), QLatin1Char(' '))
                                  .left(table->FieldWidth(sc::kReference));
    record.Put(sc::kReference, reference);
    const QString centre = value(dp::kAuctionCode) + value(dp::kLocationLetter);
    record.Put(sc::kCentre, centre);
    const QString ymd = value(dp::kSaleYmd).trimmed();
    record.Put(sc::kDateText, YmdToDateText(ymd, 8));
    record.Put(sc::kDateYmd, ymd);
    // A box sale outranks the price instrument and gets the same "X" that the letters use.
    record.Put(sc::kChannel,
               IsBoxSalesMethod(value(dp::kSalesMethod)) ? QStringLiteral("X") : value(dp::kPriceInstrument));
    const QString letter = LetterNumber(*table, value(dp::kLetterNumber));
    const QString sequence = LetterSequence(*table, number(dp::kLetterSequence));
    record.Put(sc::kLetterNumber, letter);
    record.Put(sc::kLetterSequence, sequence);
    const double packages = number(dp::kPackages);
    const double pieces = number(dp::kPieces);
    const double turnover = number(dp::kTurnover);
    const long roundPackages = std::lround(packages);
    record.Put(sc::kPackages, Number(*table, sc::kPackages, packages, 0));
    // Whole-number division: 100 pieces in 3 packages are stored as 33. Zero packages give 0
    // instead of a division by zero.
    record.Put(sc::kPiecesPerPackage,
               Number(*table, sc::kPiecesPerPackage,
                      roundPackages == 0 ? 0.0 : double(std::lround(pieces) / roundPackages), 0));
    record.Put(sc::kPieces, Number(*table, sc::kPieces, pieces, 0));
    record.Put(sc::kCarts, Number(*table, sc::kCarts, number(dp::kCarts), 0));
    // The average price over the batch: a turnover of 81.25 for 250 pieces gives 0.325. Without
    // pieces it is 0.
    record.Put(sc::kPrice, Number(*table, sc::kPrice, Equal(pieces, 0) ? 0.0 : turnover / pieces, 3));
    record.Put(sc::kTurnover, Number(*table, sc::kTurnover, turnover, 2));
    record.Put(sc::kQuality, value(dp::kQuality));
    for (int i = 0; i < 4; ++i) {
        record.Put(sc::kFirstSortCode + i, value(dp::kFirstSortCode + i));
        record.Put(sc::kFirstSortValue + i, value(dp::kFirstSortValue + i));
    }

    // The sent letter it belongs to.
    const QString sent = FindSentRecord(*table, centre, letter, sequence);
    QString id;
    QString storedLink;
    const bool known = FindByReference(*table, QStringLiteral("O"), reference, id, storedLink);
    // A rewritten record keeps the link it has, also a blank one: a link
    // made or undone by hand in the sales check window is never redone by
    // a new booking or check of the batch. Only a new record takes what the
    // search found.
    const QString link = known ? storedLink : sent;
    // The letter the record is linked to has links from now on; one the
    // record does not link to is left as it is, so an unlinked letter does
    // not come back among the linked ones without a batch.
    if (!sent.isEmpty() && link.trimmed() == sent.trimmed() && FindById(*table, sent)) {
        table->EditWithRetry(2000);
        // A letter points to no other record. The 0 only marks it as having batches, whereas a
        // batch carries the letter's id here.
        table->SetFieldText(sc::kLink, Number(*table, sc::kLink, 0, 0));
        table->Post();
        // When set, m_written gathers the numbers of the records changed. A letter can appear
        // twice, here and again after its differs mark is set.
        if (m_written)
            m_written->push_back(table->RecNo());
    }
    if (!known)
        id = NextId(*table);
    if (IsBlank(id))
        return;
    record.Put(sc::kId, id);
    record.Put(sc::kLink, link);
    Save(*table, record, known ? std::span<const std::uint16_t>(kKeptWithLink) : std::span<const std::uint16_t>(kKeptFields));
    if (m_written)
        m_written->push_back(table->RecNo());

    if (!IsBlank(link) && FindById(*table, link)) {
        // Must come after Save, so that the batch just stored is part of the sums.
        const bool same = SentMatchesReceived(table, link);
        // The comparison has walked through the linked batches and left the table elsewhere.
        // Without this second search the mark would not land on the letter.
        FindById(*table, link);
        table->EditWithRetry(2000);
        table->SetFieldText(sc::kDiffers, same ? QStringLiteral("N") : QStringLiteral("J"));
        table->Post();
        if (m_written)
            m_written->push_back(table->RecNo());
    }
}

void TFlowavObserver::Update(const TFlowavPartij &letter)
{
    if (!Active())
        return;
    TControlTable control;
    TDbfTb *table = control.Get();
    if (!table)
        return;

    TStrList record;
    record.Put(sc::kKind, QStringLiteral("V"));
    const QString function = letter.functionCode.trimmed();
    record.Put(sc::kChange, function == u"3" ? QStringLiteral("V")
                        : function == u"5" ? QStringLiteral("G")
                        : function == u"9" ? QStringLiteral("N")
                                           : QString());
    record.Put(sc::kReference, letter.lineKey);
    record.Put(sc::kCentre, letter.auctionKey);
    const QString ymd = DateTextToYmd(letter.deliveryDate);
    record.Put(sc::kDateText, YmdToDateText(ymd, 8));
    record.Put(sc::kDateYmd, ymd);
    // A later indication replaces an earlier one.
    QString channel;
    // A letter marked for both clock and box ends as "X". This matters later: only "K" leaves the
    // turnover out of the comparison.
    if (letter.clockSale)
        channel = QStringLiteral("K");
    if (letter.connectSale)
        channel = QStringLiteral("B");
    if (letter.boxSale)
        channel = QStringLiteral("X");
    record.Put(sc::kChannel, channel);
    const QString letterNumber = LetterNumber(*table, letter.letterNumber);
    const QString sequence = LetterSequence(*table, letter.letterSequence);
    record.Put(sc::kLetterNumber, letterNumber);
    record.Put(sc::kLetterSequence, sequence);
    const double packages = TextToFloat(letter.packageCount);
    const double perPackage = TextToFloat(letter.piecesPerPackage);
    const double price = TextToFloat(letter.price);
    record.Put(sc::kPackages, Number(*table, sc::kPackages, packages, 0));
    record.Put(sc::kPiecesPerPackage, Number(*table, sc::kPiecesPerPackage, perPackage, 0));
    // A letter gives packages and pieces per package, so the totals are worked out: 10 packages of
    // 50 at 0.25 are 500 pieces and a turnover of 125.00.
    record.Put(sc::kPieces, Number(*table, sc::kPieces, packages * perPackage, 0));
    double carts = 0;
    // The cart list may be absent; the letter then counts 0 carts.
    if (letter.carts) {
        for (const TKarVerzendInfo &cart : *letter.carts)
            carts += cart.cartCount;
    }
    record.Put(sc::kCarts, Number(*table, sc::kCarts, carts, 0));
    record.Put(sc::kPrice, Number(*table, sc::kPrice, price, 3));
    record.Put(sc::kTurnover, Number(*table, sc::kTurnover, packages * perPackage * price, 2));
    record.Put(sc::kQuality, letter.quality);
    // Codes beyond the columns available are dropped. A code without a value gets an empty one, as
    // value() does not fail past the end of the list.
    const int pairs = std::min<int>(sc::kSortPairs, int(letter.sortingCodes.size()));
    for (int i = 0; i < pairs; ++i) {
        record.Put(sc::kFirstSortCode + i, letter.sortingCodes.at(i));
        record.Put(sc::kFirstSortValue + i, letter.sortingValues.value(i));
    }

    // The letter sent again keeps its record; its figures are replaced.
    QString id;
    {
        // Unlike the search for a batch's letter, this one includes the date: the same letter
        // number on another delivery date gets a record of its own.
        TIndexScope scope(*table, 2);
        const std::array<QString, 5> key{Padded(*table, sc::kKind, QStringLiteral("V")),
                                         Padded(*table, sc::kCentre, letter.auctionKey),
                                         Padded(*table, sc::kDateYmd, ymd),
                                         Padded(*table, sc::kLetterNumber, letterNumber),
                                         Padded(*table, sc::kLetterSequence, sequence)};
        if (table->FindKeyFields(key, kSentLetterKey) && table->GetFieldPadded(sc::kKind) == key[0] &&
            table->GetFieldPadded(sc::kCentre) == key[1] && table->GetFieldPadded(sc::kDateYmd) == key[2] &&
            table->GetFieldPadded(sc::kLetterNumber) == key[3] && table->GetFieldPadded(sc::kLetterSequence) == key[4])
            id = table->GetFieldPadded(sc::kId);
    }
    if (id.isEmpty())
        id = NextId(*table);
    if (IsBlank(id))
        return;
    record.Put(sc::kId, id);
    // The link field holds the 0 that marks a letter with batches, and a resend must not blank it.
    // The remark and both marks survive for the same reason.
    const std::uint16_t kept[] = {sc::kLink, sc::kRemark, sc::kChecked, sc::kDiffers};
    Save(*table, record, kept);
}

// False also means that there is no table or no such record, not only that the totals differ. The
// table given is left on another record, so a caller must search again before editing.
bool SentMatchesReceived(TDbfTb *table, const QString &sentId)
{
    std::unique_ptr<TControlTable> own;
    if (!table) {
        own = std::make_unique<TControlTable>();
        table = own->Get();
        if (!table)
            return false;
    }
    TIndexScope scope(*table, 1);
    if (!FindById(*table, sentId))
        return false;
    // The letter's values are read before the walk below, which moves the table off its record.
    const QString id = table->GetFieldPadded(sc::kId);
    const double pieces = TextToFloat(table->GetFieldText(sc::kPieces));
    const double turnover = TextToFloat(table->GetFieldText(sc::kTurnover));
    const bool clockSale = table->GetFieldText(sc::kChannel).trimmed() == u"K";
    double soldPieces = 0;
    double soldTurnover = 0;
    table->SetIndexNr(6);
    const std::array<QString, 1> key{Padded(*table, sc::kLink, id)};
    table->FindKeyFields(key, kLinkKey);
    // A letter of 500 pieces and 125.00 matches batches of 300 pieces for 75.00 and 200 for 50.00.
    // Without any batch the sums stay 0, so a letter with pieces does not match.
    for (; !table->Eof() && table->GetFieldPadded(sc::kLink) == key[0]; table->Next()) {
        soldPieces += TextToFloat(table->GetFieldText(sc::kPieces));
        soldTurnover += TextToFloat(table->GetFieldText(sc::kTurnover));
    }
    // Pieces must agree for every channel; for a clock sale the turnover may differ.
    return Equal(soldPieces, pieces) && (clockSale || Equal(soldTurnover, turnover));
}

void InstallSalesCheckObservers()
{
    static bool installed = false;
    // A second installation would store each batch and letter twice.
    if (installed)
        return;
    installed = true;
    DefaultPricatObservers().push_back([observer = std::make_shared<TPricatObserver>()](const TStrList &batch) {
        observer->Update(batch);
    });
    TAvbrfSenderServices &sender = DefaultAvbrfSenderServices();
    // An observer set earlier is taken over and called first, so installing this one does not
    // silence it. Anyone replacing letterObserver later must pass calls on in the same way.
    auto earlier = std::move(sender.letterObserver);
    sender.letterObserver = [observer = std::make_shared<TFlowavObserver>(), earlier](const TFlowavPartij &letter) {
        if (earlier)
            earlier(letter);
        observer->Update(letter);
    };
}
