/*
 * Books auction sale statements into DAGPTY, DAGSCD, DAGBUY and BIMUT: batches, their
 * characteristics, buyer lines and the auction's information lines. IsReady has to open the tables
 * first; ProcessMessage then runs the base reader, HandleLine books one batch and HandleMessageEnd
 * removes surplus buyer lines of an earlier version. Posts gather in table batches, which
 * CommitBatches writes after the held batch numbers and AbandonBatches drops when the message
 * throws. Some steps commit halfway, so a later failure takes back only what came after them.
 * Look-up answers are kept for one message.
 */
#include "edi/cycle/pricat_booking.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/counter_scope.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/cycle/cycle_support.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "platform/dbase/table_batch.h"
#include "platform/os/paths.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The position of a name here is its position in m_openTables, so both must have the same length;
// IsReady checks that when compiling. Table() searches this list by name.
const char *const kTables[] = {"BEDRF", "BIMUT", "DAGBUY", "DAGSCD", "DAGPTY", "KARBEL",
                               "RELATIE", "INSTEL", "VBNSCD", "ORDER", "ORDREG", "LOCATIE"};
// The tables the booking posts to in batches, in the order of their commit.
const char *const kBatchedTables[] = {"DAGPTY", "DAGSCD", "DAGBUY", "BIMUT"};

// DAGPTY
constexpr int kBatchNumber = 1;
constexpr int kNote = 2;
constexpr int kSequence = 3;
constexpr int kAuction = 6;
constexpr int kGrower = 8;
constexpr int kAveragePrice = 14;
constexpr int kMessageReference = 18;
constexpr int kDefinitive = 19;
constexpr int kCarrierType = 45;
constexpr int kCarriers = 47;
constexpr int kLayers = 48;
constexpr int kSaleYmd = 12;
constexpr int kCompany = 43;
const TKeyFields kBatchKey{2, kCompany, kBatchNumber};
const TKeyFields kBatchSearch{4, kCompany, kNote, kSequence, kSaleYmd};
// DAGSCD
constexpr int kCharacteristicLine = 4;
// DAGBUY
const TKeyFields kBuyerKey{4, 12, 1, 14, 15};
// As in the other keys, the first number counts the fields and the rest are the field numbers in
// key order: here two fields, the company (12) and the batch number (1).
const TKeyFields kBuyerBatch{2, 12, 1};
const TKeyFields kBuyerReference{2, 14, 15};

bool IsZero(double value)
{
    return std::fabs(value) <= 0.0005;
}

// A number right-aligned in the width; blanks for zero when asked.
QString Number(double value, int width, int decimals, bool blankZero = false)
{
    // The limit is half a unit of the last decimal shown, so whatever would round to zero becomes
    // blanks: 0.4 with no decimals, or 0.0004 with three.
    if (blankZero && std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        return QString(width, QLatin1Char(' '));
    return FormatFixed(value, width, decimals);
}

// Going through a number drops leading zeros, so a key looks the same however the sender padded
// it: "0012" in a width of 5 becomes "   12".
QString WholeNumber(const QString &text, int width)
{
    return Number(TextToFloat(text), width, 0);
}

// The highest line number among the batch's characteristics (0: none), and
// whether the batch has any.
long HighestCharacteristicLine(TDbfTb &characteristics, const QString &batchNumber, bool &any)
{
    TIndexScope scope(characteristics, 1);
    long highest = 0;
    any = false;
    characteristics.FindKeyFields(std::array<QString, 1>{batchNumber}, TKeyFields{1, 1});
    // The records come in key order, that is by characteristic code and not by line number, so the
    // whole batch is read to find the highest.
    for (; !characteristics.Eof() && characteristics.GetFieldPadded(1) == batchNumber; characteristics.Next()) {
        any = true;
        highest = std::max(highest, std::lround(TextToFloat(characteristics.GetFieldText(kCharacteristicLine))));
    }
    return highest;
}

// "dd-mm-yy" or "dd-mm-yyyy" to a date; invalid when it is none or when its
// year has more than four digits.
QDate DateOf(const QString &text)
{
    const QDate date = DateTimeToQDate(TextToDate(text));
    // Sale dates are compared as "yyyyMMdd" text further on, which only works while the year takes
    // exactly four digits.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999 ? date : QDate();
}

// The forms in which the booking writes a date: "yyyyMMdd", "dd-MM-yyyy" and
// "dd-MM-yy", put together digit by digit for a year of four digits (the
// format text of QDate::toString is read again at every call); any other
// year as toString writes it.
enum class TDateForm { Ymd, DayMonthYear, DayMonthShortYear };

QString DateText(const QDate &date, TDateForm form)
{
    // Indexed by the value of TDateForm, so the order of the texts must stay that of the
    // enumeration.
    static const QString kFormats[] = {QStringLiteral("yyyyMMdd"), QStringLiteral("dd-MM-yyyy"),
                                       QStringLiteral("dd-MM-yy")};
    const int year = date.year();
    if (!date.isValid() || year < 1000 || year > 9999)
        return date.toString(kFormats[int(form)]);
    // Ten characters hold the longest form, "dd-MM-yyyy". No closing zero is written: the length
    // goes along when the QString is made.
    char16_t text[10];
    int at = 0;
    auto digits = [&](int value, int count) {
        // Filled from the last digit back, which gives leading zeros by itself: 7 in two digits
        // becomes "07". For 7 March 2024 the three forms are "20240307", "07-03-2024" and
        // "07-03-24".
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
        at += count;
    };
    if (form == TDateForm::Ymd) {
        digits(year, 4);
        digits(date.month(), 2);
        digits(date.day(), 2);
    } else {
        digits(date.day(), 2);
        text[at++] = u'-';
        digits(date.month(), 2);
        text[at++] = u'-';
        digits(form == TDateForm::DayMonthYear ? year : year % 100, form == TDateForm::DayMonthYear ? 4 : 2);
    }
    return QString(reinterpret_cast<const QChar *>(text), at);
}

}  // namespace

TPlonixKwekerPricat::TPlonixKwekerPricat(QObject *owner, TBusyWorkerLog *window, int busyKind,
                                         const QString &caption, const QString &options, bool *cancelFlag, bool &ok)
    : TEdiPricat(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

TPlonixKwekerPricat::~TPlonixKwekerPricat() = default;

// Gives the pointer kept by IsReady when there is one, else asks the table list. IsReady itself
// relies on that second way, because it fills m_openTables through this method while the entries
// are still empty. The answer is null for a table that is not open, so callers check the tables
// they can do without.
TDbfTb *TPlonixKwekerPricat::Table(const char *name) const
{
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
        if (m_openTables[i] && std::strcmp(kTables[i], name) == 0)
            return m_openTables[i];
    }
    const int id = TableIdOf(QString::fromLatin1(name));
    return id >= 0 && Tables() ? Tables()->GetTable(id) : nullptr;
}

// Opens the tables and reads what stays the same for the life of the reader. m_ready is set last,
// so a call that failed on the way is done again at the next one, while a call after success
// returns at once.
bool TPlonixKwekerPricat::IsReady()
{
    if (m_ready)
        return true;
    std::vector<TTableSpec> specs;
    for (const char *name : kTables)
        specs.emplace_back(QString::fromLatin1(name));
    if (!Tables() || !OpenDbfTbls(m_owner, specs, false, *Tables()))
        return false;
    // Found once: the booking asks for its tables many times per batch.
    static_assert(std::size(kTables) == std::tuple_size_v<decltype(m_openTables)>);
    for (std::size_t i = 0; i < std::size(kTables); ++i)
        m_openTables[i] = Table(kTables[i]);
    TDbfTb *batches = Table("DAGPTY");
    if (!batches)
        return false;
    m_fieldCount = batches->FieldCount();
    // The day is fixed here and used both in the name of the counter and in the batch number, so
    // the two keep matching when a reading runs past midnight.
    m_today = EdiNow().date().toString(QStringLiteral("yyyyMMdd"));
    // A batch number is eight digits of date followed by the counter, so the counter gets what the
    // field has left: a field of 14 leaves 6 positions. The template is never empty, however
    // narrow the field.
    m_counterTemplate = QString(std::max(1, batches->FieldWidth(kBatchNumber) - 8), QLatin1Char(' '));
    m_dateKind = GetDayStatementDateKind(Table("INSTEL")).trimmed();
    m_ready = true;
    return true;
}

// True when nobody can be kept waiting by a window: no messages are shown, and there is no worker
// or one that is invisible and not on screen. ProcessMessage and Report decide by it how long the
// counter table may stay held.
bool TPlonixKwekerPricat::ShowsNothing() const
{
    if (ShowMessages())
        return false;
    TBusyWorkerLog *worker = BusyWorker();
    const auto *hidden = dynamic_cast<const TInvisibleBzg *>(worker);
    return !worker || (hidden && !hidden->IsShown());
}

// Lets a silent reading hold the counter table over many messages, yet gives other workstations a
// turn. The clock starts at the first message that finds the table held; once kCounterTurnMs has
// passed, the next message begins by releasing it and pausing. As this is called only before a
// message is read, a turn never ends between taking a number and writing it.
void TPlonixKwekerPricat::TakeCounterTurn()
{
    if (!m_counters)
        m_counters = std::make_unique<TCounterScope>(m_owner);
    if (!TCounterScope::TableHeld()) {
        // Without the table in hand no turn is running; the clock starts anew when a later message
        // finds it held.
        m_countersHeld.invalidate();
        return;
    }
    if (!m_countersHeld.isValid()) {
        m_countersHeld.start();
        return;
    }
    if (m_countersHeld.elapsed() < kCounterTurnMs)
        return;
    // The others try every 1 to 5 ms: the pause outlasts their wait between
    // two tries.
    TCounterScope::Release();
    m_countersHeld.invalidate();
    std::this_thread::sleep_for(std::chrono::milliseconds(kCounterPauseMs));
}

bool TPlonixKwekerPricat::ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header,
                                         bool &typeKnown, bool &versionOk, bool &notMine, bool *cancelFlag,
                                         QString &messageType, QString &messageVersion)
{
    // Declared before everything else so that it is destroyed last: the scope still exists when
    // CommitBatches or AbandonBatches writes the held numbers. A silent reading uses the lasting
    // scope of TakeCounterTurn instead.
    std::optional<TCounterScope> counters;
    if (ShowsNothing())
        TakeCounterTurn();
    else
        counters.emplace(m_owner);
    // Empties the look-up answers both before and after the message, also when an exception leaves
    // the method. Other workstations may change relations, carts and companies in between, so an
    // answer must not outlive the message it was asked for.
    struct TForget {
        TPlonixKwekerPricat &reader;
        TForget(TPlonixKwekerPricat &r) : reader(r) { Clear(); }
        ~TForget() { Clear(); }
        void Clear()
        {
            reader.m_relationsOfMessage.clear();
            reader.m_companiesOfMessage.clear();
            reader.m_cartCompaniesOfMessage.clear();
            reader.m_informationOfMessage.clear();
            reader.m_datesOfMessage.clear();
            reader.m_sortCodesOfMessage.clear();
        }
    } forget{*this};
    try {
        // The base class reads the file and comes back here through HandleLine and
        // HandleMessageEnd. What they post stays in the open batches until the commit below,
        // except where a step commits on its own.
        const bool read = TEdiPricat::ProcessMessage(file, options, header, typeKnown, versionOk, notMine, cancelFlag,
                                                     messageType, messageVersion);
        CommitBatches();
        return read;
    } catch (...) {
        AbandonBatches();
        throw;
    }
}

// May be called at any time: it does nothing while batches are open. It has to be called again
// after each CommitBatches that is followed by more posts, since the commit leaves none open.
void TPlonixKwekerPricat::OpenBatches()
{
    if (!m_batches.empty())
        return;
    for (const char *name : kBatchedTables) {
        if (TDbfTb *table = Table(name))
            m_batches.push_back(std::make_unique<plonix::dbase::DbfBatch>(table->Engine()));
    }
}

// Writes the held numbers, then the tables in the order of kBatchedTables, and tells the observers
// last, so that they hear only of batches that are on file. With nothing open it still writes the
// held numbers.
void TPlonixKwekerPricat::CommitBatches()
{
    // After the first commit that fails the others are abandoned (the
    // failure reaches the caller): the tables stay as the commits before
    // left them, whole for the batches committed so far.
    std::vector<std::unique_ptr<plonix::dbase::DbfBatch>> batches = std::exchange(m_batches, {});
    // Both lists are moved out of the members before anything can fail, so an exception leaves the
    // reader without open batches and without records waiting for the observers.
    std::vector<TStrList> unobserved = std::exchange(m_unobserved, {});
    // The batch numbers go to the counter table first: a program killed
    // after it skips them, one killed before it leaves nothing of them.
    if (!TCounterScope::WriteHeldNumbers())
        throw std::runtime_error(QStringLiteral("Kan bestand met Volgnummers Niet Benaderen !").toStdString());
    for (auto &batch : batches)
        batch->Commit();
    for (const TStrList &record : unobserved)
        NotifyObservers(record);
}

void TPlonixKwekerPricat::AbandonBatches() noexcept
{
    std::vector<std::unique_ptr<plonix::dbase::DbfBatch>> batches = std::exchange(m_batches, {});
    // Newest table first or last makes no difference here: nothing of these batches has reached a
    // file yet. What an earlier CommitBatches of the same message wrote stays.
    for (auto &batch : batches)
        batch->Abandon();
    // The numbers the message took are skipped, as numbers taken by a
    // message that failed always were; a loss among them is of no account
    // now that nothing of the message is written.
    try {
        // The method is noexcept and runs inside the catch of ProcessMessage: an exception leaving
        // it would end the program and hide the first one, hence the empty catch.
        TCounterScope::WriteHeldNumbers();
    } catch (...) {
    }
    m_unobserved.clear();
    // What the message had booked is gone with its batches.
    m_messageBatches.clear();
    // Otherwise the refusals of the failed message would make HandleMessageEnd report the next one
    // as not whole.
    m_refusedBatches = 0;
}

// Remembers the answer per role, auction and number, a blank one included. A relation made during
// the message can therefore make a stored answer wrong, which is why BookBuyerLines empties this
// store before it creates one.
QString TPlonixKwekerPricat::RelationOfAdminNumber(TDbfTb &relations, const QString &adminNumber,
                                                  const QString &auctionCode, const QString &role)
{
    const QString key = role + QLatin1Char('|') + auctionCode + QLatin1Char('|') + adminNumber;
    auto known = m_relationsOfMessage.constFind(key);
    if (known == m_relationsOfMessage.constEnd())
        known = m_relationsOfMessage.insert(key, FindRelationByAdminNumber(&relations, adminNumber, auctionCode, role));
    return known.value();
}

QDate TPlonixKwekerPricat::DateOfMessage(const QString &text)
{
    // A text that is no date is remembered too, as an invalid date; the caller puts today in its
    // place.
    auto known = m_datesOfMessage.constFind(text);
    if (known == m_datesOfMessage.constEnd())
        known = m_datesOfMessage.insert(text, DateOf(text));
    return known.value();
}

// Looks for the first cart record with this note and takes its company. The note keeps the zeros
// HandleLine put before it and is filled up with blanks to the width of the cart field, because
// the comparison is on the full field. An empty answer means no cart names the note, and the
// caller goes on to the grower's number.
QString TPlonixKwekerPricat::CompanyOfCartNote(TDbfTb &carts, const QString &note)
{
    auto known = m_cartCompaniesOfMessage.constFind(note);
    if (known != m_cartCompaniesOfMessage.constEnd())
        return known.value();
    QString company;
    {
        TIndexScope scope(carts, 4);
        const QString cartNote = PadLeft(note.trimmed(), std::uint16_t(carts.FieldWidth(9)), QLatin1Char(' '));
        carts.FindKeyFields(std::array<QString, 1>{cartNote}, TKeyFields{1, 9});
        if (!carts.Eof() && carts.GetFieldPadded(9) == cartNote)
            company = carts.GetFieldPadded(11);
    }
    m_cartCompaniesOfMessage.insert(note, company);
    return company;
}

QString TPlonixKwekerPricat::CompanyOfSupplierNumber(TDbfTb *companies, const QString &grower)
{
    auto known = m_companiesOfMessage.constFind(grower);
    if (known == m_companiesOfMessage.constEnd())
        known = m_companiesOfMessage.insert(grower, FindCompanyBySupplierNumber(companies, grower));
    return known.value();
}

// A report may put a window on the screen and wait for the user, so what was booked is written
// first and the counter table is let go, unless nothing is shown. Afterwards no batches are open:
// code that goes on posting has to call OpenBatches again. A failure later in the message no
// longer takes back what was committed here.
bool TPlonixKwekerPricat::Report(int level, const QString &text, QObject *form)
{
    if (level != 0) {
        CommitBatches();
        if (!ShowsNothing())
            TCounterScope::Release();
    }
    return TEdiPricat::Report(level, text, form);
}

// Returns false for location "10" alone, which leaves it to the caller to find the centre from the
// carts. For "02" it gives "FH    " and "N". A code that is not in the list returns true with both
// texts empty, so true does not mean that an auction was found. The names are padded to six
// characters.
bool TPlonixKwekerPricat::AuctionOfLocation(const QString &locationCode, QString &auction, QString &letter)
{
    struct TLocation {
        const char *code;
        const char *auction;
        const char *letter;
    };
    static const TLocation locations[] = {{"01", "VBA   ", "A"}, {"02", "FH    ", "N"}, {"03", "FH    ", "R"},
                                          {"04", "FH    ", "B"}, {"05", "FH    ", "Z"}, {"07", "FH    ", "E"},
                                          {"08", "VBA   ", "V"}, {"06", "VON   ", "O"}, {"24", "VRM   ", "M"}};
    auction.clear();
    letter.clear();
    if (locationCode == QLatin1String("10"))
        return false;
    for (const TLocation &location : locations) {
        if (locationCode == QLatin1String(location.code)) {
            auction = QString::fromLatin1(location.auction);
            letter = QString::fromLatin1(location.letter);
        }
    }
    return true;
}

std::array<QString, 4> TPlonixKwekerPricat::VbnSortCodes(const QString &vbnNumber)
{
    auto known = m_sortCodesOfMessage.constFind(vbnNumber);
    if (known == m_sortCodesOfMessage.constEnd())
        known = m_sortCodesOfMessage.insert(vbnNumber, ReadVbnSortCodes(vbnNumber));
    return known.value();
}

// Gives up to four sort codes of a VBN number, each at the place its position number says; a
// position without a record stays empty. The number is formatted to the key's width first, so
// leading zeros in the message do not matter.
std::array<QString, 4> TPlonixKwekerPricat::ReadVbnSortCodes(const QString &vbnNumber)
{
    std::array<QString, 4> sortCodes;
    TDbfTb *codes = Table("VBNSCD");
    if (!codes || IsBlank(vbnNumber))
        return sortCodes;
    TIndexScope scope(*codes, 1);
    const QString number = WholeNumber(vbnNumber, codes->FieldWidth(1));
    codes->FindKeyFields(std::array<QString, 1>{number}, TKeyFields{1, 1});
    // Per position the first record of the number that has it.
    std::array<bool, 4> found{};
    for (; !codes->Eof() && codes->GetFieldPadded(1) == number; codes->Next()) {
        // The position is read in two ways, as a number and from the text of the field. When both
        // give the same, the second does nothing, because `found` is set already; a value outside
        // 1 to 4 is passed over.
        for (const long position : {std::lround(codes->GetFieldNumber(4)), std::lround(TextToFloat(codes->GetFieldText(4)))}) {
            if (position >= 1 && position <= 4 && !found[std::size_t(position - 1)]) {
                found[std::size_t(position - 1)] = true;
                sortCodes[std::size_t(position - 1)] = codes->GetFieldPadded(2);
            }
        }
    }
    return sortCodes;
}

bool TPlonixKwekerPricat::InterchangeReferenceNames() const
{
    // Three states: 0 not read yet, 1 off, 2 on. The answer holds for one message, so that all its
    // buyer lines get the same form of reference; HandleMessageEnd sets it back to 0.
    if (m_interchangeReference == 0) {
        // PAKKET stays open for the reading (a shared handle sees what other
        // workstations changed); where it cannot be opened the switch is read
        // as before, from a table opened for the look.
        if (!m_packageTables) {
            auto tables = std::make_unique<TDbList>();
            if (OpenDbfTbls(m_owner, {TTableSpec(QStringLiteral("PAKKET"))}, false, *tables))
                m_packageTables = std::move(tables);
        }
        TDbfTb *package = m_packageTables ? m_packageTables->GetTable(TableIdPAKKET) : nullptr;
        m_interchangeReference = GetPackageSetting(package, 60).trimmed() == QLatin1String("J") ? 2 : 1;
    }
    return m_interchangeReference == 2;
}

// Makes the reference that ties buyer lines to their statement, and by which a statement sent
// again finds its own lines. For a sale on 20240307, a width of 14 and reference "123", the switch
// on gives "20240307" with "00000000000123" of the interchange; off gives "20240307123" of the
// message.
QString TPlonixKwekerPricat::EdiReference(const TPricatMsgHdr &header, const QString &saleYmd) const
{
    TDbfTb *batches = Table("DAGPTY");
    const int width = batches ? batches->FieldWidth(kMessageReference) : 14;
    if (InterchangeReferenceNames())
        return saleYmd + PadLeft(InterchangeControlReference.trimmed(), std::uint16_t(width), QLatin1Char('0'));
    return saleYmd + header.MessageReference.trimmed();
}

// The form with zeros that lines already on file may carry: for message reference "123" and a
// width of 14, "2024030700000000000123" where EdiReference now gives "20240307123". BookBuyerLines
// has such lines renamed before it looks for them.
QString TPlonixKwekerPricat::EarlierEdiReference(const TPricatMsgHdr &header, const QString &saleYmd) const
{
    if (InterchangeReferenceNames())
        return EdiReference(header, saleYmd);  // that form has not changed
    TDbfTb *batches = Table("DAGPTY");
    const int width = batches ? batches->FieldWidth(kMessageReference) : 14;
    return saleYmd + PadLeft(header.MessageReference.trimmed(), std::uint16_t(width), QLatin1Char('0'));
}

// Returns the reason why a number of the batch or its buyers does not fit its field, or an empty
// text when all do. It relies on Number and WholeNumber giving a text longer than the width when
// the value is too large. DAGPTY must be open, which HandleLine has checked; without DAGBUY only
// the batch itself is judged.
QString TPlonixKwekerPricat::BatchMisfit(const std::vector<TBuyerNumbers> &buyerNumbers, const TStrList &record) const
{
    TDbfTb *batches = Table("DAGPTY");
    TDbfTb *buyers = Table("DAGBUY");
    auto misfit = [](const char *what, const QString &value, int width) {
        return QStringLiteral("%1 %2 is langer dan %3 tekens").arg(QString::fromLatin1(what), value.trimmed()).arg(width);
    };
    struct TNumberField {
        int field;
        const char *what;
    };
    static const TNumberField kBatchNumbers[] = {
        {kNote, "het aanvoerbriefnummer"}, {kSequence, "het volgnummer"},  {kGrower, "het kwekernummer"},
        {10, "de VBN-code"},               {kAveragePrice, "de prijs"},    {kMessageReference, "de berichtreferentie"},
        {36, "de registratiecode"},        {kCarrierType, "de karsoort"},  {kCarriers, "het aantal karren"},
        {kLayers, "het aantal lagen"},     {62, "de prijs CT"},            {63, "de prijs PC"},
        {64, "de prijs PE"}};
    // A field number beyond the table's last field is skipped, so a DAGPTY with fewer fields can
    // still be booked.
    for (const TNumberField &number : kBatchNumbers) {
        if (number.field <= batches->FieldCount() && record.Get(number.field).size() > batches->FieldWidth(number.field))
            return misfit(number.what, record.Get(number.field), batches->FieldWidth(number.field));
    }
    if (!buyers)
        return QString();
    auto width = [&](int field) { return buyers->FieldWidth(field); };
    // The order decides which number the user reads about: a price or package count that is too
    // long often makes the turnover too long as well, and then the number that was sent is named,
    // not the product.
    for (const TBuyerNumbers &line : buyerNumbers) {
        // The values as sent first, then what the booking computes of them.
        const std::pair<const QString &, int> numbers[] = {
            {line.parent, 2},   {line.price, 4},      {line.buyer, 6}, {line.packages, 8},
            {line.perPackage, 9}, {line.turnover, 5}, {line.line, 10}, {line.lineAgain, 15}};
        // Indexed by the DAGBUY field number, so the empty texts are fields that are not checked
        // here; adding a field to the list above needs its name at that place.
        static const char *const kWhat[] = {"", "", "het transactienummer", "", "de prijs", "de omzet",
                                            "het kopernummer", "", "het aantal fust", "het aantal stuks per fust",
                                            "het regelnummer", "", "", "", "", "het regelnummer"};
        for (const auto &[text, field] : numbers) {
            if (text.size() > width(field))
                return misfit(kWhat[field], text, width(field));
        }
    }
    return QString();
}

// Puts the buyers' numbers into text before anything is saved, so BatchMisfit can refuse the batch
// whole. BookBuyerLines later uses the same texts by index, so the list must stay in the order of
// batch.Buyers.
std::vector<TPlonixKwekerPricat::TBuyerNumbers> TPlonixKwekerPricat::BuyerNumbers(const TPricatMsgHdr &header,
                                                                                  const TPricatBatch &batch) const
{
    std::vector<TBuyerNumbers> numbers;
    TDbfTb *buyers = Table("DAGBUY");
    if (!buyers)
        return numbers;
    auto width = [&](int field) { return buyers->FieldWidth(field); };
    const QString perPackage = Number(batch.ItemsPerPackage, width(9), 0, true);
    numbers.reserve(std::size_t(batch.Buyers.Count()));
    // Counts on a copy: with LineCounter at 5, three buyers get 6, 7 and 8, while the header stays
    // at 5 until BookBuyerLines counts the same lines. A batch that is refused thus uses no line
    // numbers.
    int counter = header.LineCounter;
    for (int i = 0; i < batch.Buyers.Count(); ++i) {
        const TPricatBuyer &buyer = batch.Buyers.At(i);
        ++counter;
        // The turnover is price times packages times pieces per package: 0.25 for 10 packages of
        // 50 gives 125.000. It is written as a figure even when zero, whereas a zero price or
        // package count becomes blanks.
        numbers.push_back({Number(buyer.ParentLineNumber, width(2), 0), Number(buyer.Price, width(4), 3, true),
                           Number(buyer.Price * buyer.Packages * batch.ItemsPerPackage, width(5), 3),
                           WholeNumber(buyer.BuyerNumber, width(6)), Number(buyer.Packages, width(8), 0, true),
                           perPackage, Number(counter, width(10), 0), Number(counter, width(15), 0)});
    }
    return numbers;
}

// Books one batch, in the numbered steps below. False means that the batch was refused because of
// a number, which m_refusedBatches counts for HandleMessageEnd; a batch that is ignored, such as a
// provisional one after a definitive one, returns true.
bool TPlonixKwekerPricat::HandleLine(TPricatMsgHdr &header, TPricatBatch &batch)
{
    TDbfTb *batches = Table("DAGPTY");
    TDbfTb *relations = Table("RELATIE");
    TDbfTb *carts = Table("KARBEL");
    TDbfTb *companies = Table("BEDRF");
    TDbfTb *centres = Table("LOCATIE");
    TDbfTb *characteristics = Table("DAGSCD");
    TDbfTb *information = Table("BIMUT");
    if (!batches || !relations || !carts || !characteristics || !information)
        return true;
    // Before the first post, since an earlier batch of this message may have committed and left
    // none open.
    OpenBatches();
    TStrList &record = RecordBuffer();
    record.Clear();
    auto width = [&](int field) { return batches->FieldWidth(field); };

    // 1, 2: definitive; number and sequence.
    const bool definitive = header.MessageFunction.trimmed() == QLatin1String("47");
    const QString note = PadLeft(TrimLeftSpaces(batch.DeliveryNoteNumber), std::uint16_t(width(kNote)), QLatin1Char('0'));
    double sequenceValue = TextToFloat(batch.Sequence);
    const QString sequenceText = batch.Sequence.trimmed();
    // A sequence may come as a letter: "A" becomes 1, "C" becomes 3 and "Z" 26. Only the first
    // character counts, and only when the text gave no number of its own.
    if (sequenceValue < 0.5 && !sequenceText.isEmpty() && sequenceText.at(0) >= QLatin1Char('A') &&
        sequenceText.at(0) <= QLatin1Char('Z'))
        sequenceValue = sequenceText.at(0).unicode() - u'A' + 1;
    const QString sequence = Number(sequenceValue, width(kSequence), 0);
    // A number the reader could not take as written: nothing of the batch
    // is booked, as with a number too long for its field.
    if (!batch.NumberFault.isEmpty()) {
        const QString text = QStringLiteral("Partij van aanvoerbrief %1 volgnummer %2 niet ingelezen: %3")
                                 .arg(note.trimmed(), sequence.trimmed(), batch.NumberFault);
        // When Report returns false the text goes to the message logger, if there is one, so the
        // reason for the refusal is kept.
        if (!Report(1, text) && TheMessageLogger)
            TheMessageLogger->AddMessage(text);
        ++m_refusedBatches;
        return false;
    }

    // 3: auction and centre letter.
    QString auction;
    QString letter;
    // Only location "10" comes in here. The centre is sought through the carts of the note and
    // their order; if that gives nothing, the batch is booked under "FH" with letter "N".
    if (!AuctionOfLocation(batch.AuctionLocationCode, auction, letter)) {
        const QString date = IsBlank(header.CompilationDate) ? header.DocumentDate : header.CompilationDate;
        QString centre;
        if (TDbfTb *orders = Table("ORDER")) {
            // The order of the note's carts: the sale lies within 60 days of
            // its delivery date.
            TIndexScope cartScope(*carts, 6);
            const QString cartNote = PadLeft(note.trimmed(), std::uint16_t(carts->FieldWidth(9)), QLatin1Char(' '));
            const QString cartVersion = Number(sequenceValue, carts->FieldWidth(10), 0);
            carts->FindKeyFields(std::array<QString, 2>{cartNote, cartVersion}, TKeyFields{2, 9, 10});
            TIndexScope orderScope(*orders, 1);
            const QDate sale = DateOf(date);
            for (; centre.isEmpty() && !carts->Eof() && carts->GetFieldPadded(9) == cartNote &&
                   carts->GetFieldPadded(10) == cartVersion;
                 carts->Next()) {
                const QString key = carts->GetFieldPadded(1);
                const int companyWidth = orders->FieldWidth(1);
                // The order is found by the first field of the cart, cut to the width of the
                // order's first key field, and the cart's second field. A cart without such an
                // order is passed over.
                if (!orders->FindKeyFields(std::array<QString, 2>{key.left(companyWidth), carts->GetFieldPadded(2)},
                                           TKeyFields{2, 1, 2}))
                    continue;
                const QDate delivered = DateOf(orders->GetFieldText(19));
                // Keeps an old cart with the same note number from giving its centre: with a sale
                // on 7 March 2024, an order delivered on 20 December 2023 is 78 days away and is
                // passed over. When either date cannot be read the test does not apply.
                if (sale.isValid() && delivered.isValid() && std::abs(sale.daysTo(delivered)) > 60)
                    continue;
                centre = orders->GetFieldPadded(13);
            }
        }
        if (!IsBlank(centre) && centres) {
            SplitAuctionKey(*centres, centre, auction, letter);
        } else {
            auction = QStringLiteral("FH    ");
            letter = QStringLiteral("N");
        }
    }

    // 4: grower, its relation, the company.
    const QString grower = WholeNumber(batch.GrowerNumber, width(kGrower));
    const int adminWidth = relations->FieldWidth(20);
    const QString growerAdmin = PadLeft(batch.GrowerNumber.trimmed(), std::uint16_t(adminWidth), QLatin1Char(' '));
    QString growerRelation = RelationOfAdminNumber(*relations, growerAdmin, auction, QString());
    // Three sources in order of preference: the carts that were sent with the note, the company
    // that has this grower number, and last the current company. The result is padded to the
    // field, because the search below compares full fields.
    QString company = CompanyOfCartNote(*carts, note);
    if (IsBlank(company))
        company = CompanyOfSupplierNumber(companies, grower);
    if (IsBlank(company))
        company = CurrentCompanyNumber;
    company = PadRight(company.trimmed(), std::uint16_t(width(kCompany)), QLatin1Char(' '));

    // 5: sale date.
    QDate sale;
    // The setting read in IsReady chooses the date: "B" takes the document date of the message,
    // anything else the sale date of the batch. A date that is missing or cannot be read becomes
    // today, so the batch always has a date for its key.
    if (m_dateKind != QLatin1String("B"))
        sale = IsBlank(batch.SaleDate) ? EdiNow().date() : DateOfMessage(batch.SaleDate);
    else
        sale = IsBlank(header.DocumentDate) ? EdiNow().date() : DateOfMessage(header.DocumentDate);
    if (!sale.isValid())
        sale = EdiNow().date();
    const QString saleYmd = DateText(sale, TDateForm::Ymd);
    header.SaleDateText = DateText(sale, TDateForm::DayMonthYear);
    // Kept for HandleMessageEnd, which makes the same reference from it as BookBuyerLines does.
    m_lastSaleYmd = saleYmd;
    // How far back a stored batch may lie and still be taken for this one: for a sale on 20240307
    // that is 20240106.
    const QString lowerBound = DateText(sale.addDays(-61), TDateForm::Ymd);

    // 6: the stored batch.
    bool stored = false;
    bool storedDefinitive = false;
    QString batchNumber;
    QString storedProduct;
    double averagePrice = batch.AveragePrice;
    double carriers = batch.CarrierCount;
    double layers = batch.LayersPerCarrier;
    {
        // Looks for the batch by company, note, sequence and sale date. When the search lands on a
        // record of the same batch, only one with exactly this date will do; otherwise the record
        // before it may be an earlier sale. A batch stored for 20240301 and sent again for
        // 20240307 is found by that step back, since 20240301 is not before 20240106.
        TIndexScope scope(*batches, 7);
        batches->FindKeyFields(std::array<QString, 4>{company, note, sequence, saleYmd}, kBatchSearch);
        // Whether the cursor is on a record; Last() leaves Eof set on the
        // last record.
        bool onRecord = !batches->Eof();
        auto sameBatch = [&] {
            return onRecord && batches->GetFieldPadded(kCompany) == company &&
                   batches->GetFieldPadded(kNote) == note && batches->GetFieldPadded(kSequence) == sequence;
        };
        QString earliest = saleYmd;
        if (!sameBatch()) {
            // The record before the key may be an earlier sale of the batch;
            // past the end of the index, that is the last record (the
            // newest note's batch, the one most often sent again).
            if (onRecord) {
                batches->Prior();
            } else {
                batches->Last();
                onRecord = batches->RecNo() != 0;
            }
            earliest = lowerBound;
        }
        for (; sameBatch() && batches->GetFieldText(kSaleYmd) <= saleYmd;
             batches->Next(), onRecord = !batches->Eof()) {
            if (batches->GetFieldText(kSaleYmd) < earliest)
                continue;
            // The index does not hold the auction and the grower, so a record with the same note
            // and sequence can still be another batch; it is passed over.
            if (batches->GetFieldPadded(kAuction) != PadRight(auction, std::uint16_t(width(kAuction)), QLatin1Char(' ')) ||
                batches->GetFieldPadded(kGrower) != grower)
                continue;
            // The number on file is kept, so the save below replaces the record and the buyer
            // lines still belong to it. The relation and the product on file are kept as well;
            // price, carriers and layers are taken from it only where the message brings none.
            stored = true;
            batchNumber = batches->GetFieldPadded(kBatchNumber);
            const QString relation = batches->GetFieldText(24);
            if (!IsBlank(relation))
                growerRelation = relation;
            storedProduct = batches->GetFieldText(25);
            storedDefinitive = batches->GetFieldText(kDefinitive).trimmed() == QLatin1String("J");
            if (IsZero(averagePrice))
                averagePrice = batches->GetFieldNumber(kAveragePrice);
            if (IsZero(carriers))
                carriers = TextToFloat(batches->GetFieldText(kCarriers));
            if (IsZero(layers))
                layers = TextToFloat(batches->GetFieldText(kLayers));
            break;
        }
    }

    // 7: a provisional statement never overwrites a definitive one.
    if (!definitive && storedDefinitive)
        return true;
    const QString messageReference =
        PadLeft(header.MessageReference.trimmed(), std::uint16_t(width(kMessageReference)), QLatin1Char('0'));
    if (!stored) {
        // Held until the batches are committed (CommitBatches): the number
        // reaches the file with them.
        const QString counter = TakeHeldSequenceNumber(m_owner, QStringLiteral("DAGPTY") + m_today, m_counterTemplate);
        if (counter.trimmed().isEmpty()) {
            Report(1, QStringLiteral("Geen partijnummer voor aanvoerbrief %1 (volgnummers niet beschikbaar).")
                          .arg(note.trimmed()));
            return true;
        }
        // With six counter positions, number 42 on 7 March 2024 becomes "20240307    42". The
        // blanks keep the batches of one day in order when the numbers are compared as text.
        batchNumber = m_today + PadLeft(counter.trimmed(), std::uint16_t(m_counterTemplate.size()), QLatin1Char(' '));
    }

    // 8: the batch record.
    record.Put(kBatchNumber, batchNumber);
    record.Put(kNote, note);
    record.Put(kSequence, sequence);
    record.Put(4, header.SaleDateText);
    record.Put(5, batch.SaleTime);
    record.Put(kAuction, auction);
    record.Put(7, batch.Clock);
    record.Put(kGrower, grower);
    record.Put(9, batch.PriceInstrument);
    record.Put(10, WholeNumber(batch.VbnProduct, width(10)));
    record.Put(kSaleYmd, saleYmd);
    record.Put(kAveragePrice, Number(averagePrice, width(kAveragePrice), 3));
    record.Put(16, PadLeft(batch.Inspector.trimmed(), std::uint16_t(width(16)), QLatin1Char(' ')));
    record.Put(17, PadLeft(batch.PackagingCode.trimmed(), std::uint16_t(width(17)), QLatin1Char(' ')));
    record.Put(kMessageReference, messageReference);
    record.Put(kDefinitive, definitive ? QStringLiteral("J") : QStringLiteral("N"));
    record.Put(20, letter);
    record.Put(21, batch.Characteristics.ValueOf(QStringLiteral("S98")));
    record.Put(24, growerRelation);
    record.Put(25, stored ? storedProduct : QString());
    record.Put(26, QStringLiteral("O"));
    // Code and value go to fields with the same offset: the first to 28 and 32, the fourth to 31
    // and 35. A position without a code gets an empty value, so the others do not shift.
    const std::array<QString, 4> sortCodes = VbnSortCodes(batch.VbnProduct);
    for (int i = 0; i < 4; ++i) {
        const QString &code = sortCodes[std::size_t(i)];
        record.Put(28 + i, code);
        record.Put(32 + i, IsBlank(code) ? QString() : batch.Characteristics.ValueOf(code.trimmed()));
    }
    record.Put(36, WholeNumber(batch.ReferenceACL, width(36)));
    const QString p01 = TrimLeadingText(batch.Characteristics.ValueOf(QStringLiteral("P01")), QStringLiteral("0"));
    record.Put(37, p01);
    record.Put(38, TrimLeadingText(batch.Characteristics.ValueOf(QStringLiteral("P02")), QStringLiteral("0")));
    record.Put(39, TrimLeadingText(batch.Characteristics.ValueOf(QStringLiteral("P03")), QStringLiteral("0")));
    const QString k01 = batch.Characteristics.ValueOf(QStringLiteral("K01"));
    const QString k02 = batch.Characteristics.ValueOf(QStringLiteral("K02"));
    const QString k03 = batch.Characteristics.ValueOf(QStringLiteral("K03"));
    // Three values have to go into two fields without a gap in front. K01 and K02 fill both when
    // present; K03 takes the first field still empty: with K02 and K03 alone they become 40 and
    // 41, with K01 and K03 likewise, and with K03 alone it goes to 40. When K01 and K02 are both
    // there, K03 is left out.
    QString field40 = !IsBlank(k01) ? k01 : k02;
    QString field41 = !IsBlank(k01) ? k02 : QString();
    if (!IsBlank(k03)) {
        if (IsBlank(field40))
            field40 = k03;
        else if (IsBlank(field41))
            field41 = k03;
    }
    record.Put(40, field40);
    record.Put(41, field41);
    record.Put(kCompany, company);
    record.Put(kCarrierType, IsBlank(batch.CarrierType)
                                 ? QString()
                                 : PadLeft(batch.CarrierType.trimmed(), std::uint16_t(width(kCarrierType)), QLatin1Char('0')));
    record.Put(kCarriers, Number(carriers, width(kCarriers), 0, true));
    record.Put(kLayers, Number(layers, width(kLayers), 0, true));
    record.Put(49, batch.SaleDate);
    record.Put(51, QStringLiteral("N"));
    record.Put(52, saleYmd + auction + letter + batch.PriceInstrument + note);
    record.Put(55, batch.ReferenceIL);
    record.Put(56, batch.ReferenceAIR);
    for (int i = 0; i < 5; ++i)
        record.Put(57 + i, batch.ReferencesIRN.value(i));
    record.Put(62, Number(batch.PriceCT, width(62), 3, true));
    record.Put(63, Number(batch.PricePC, width(63), 3, true));
    record.Put(64, Number(batch.PricePE, width(64), 3, true));
    record.Put(65, batch.ReferenceAAG);
    // From the second batch of a note on, the carriers and layers belong to the first batch, so
    // that they are not counted twice. A batch already on file only loses them here; a new one
    // first offers them to the first batch.
    if (sequenceValue > 1.5) {
        if (stored) {
            record.Put(kCarriers, QString());
            record.Put(kLayers, QString());
        } else {
            MoveCarrierFigures(*batches, company, note, saleYmd, record);
        }
    }
    // A number that does not fit its field would be stored as another
    // number: the batch is not booked, and says why.
    const std::vector<TBuyerNumbers> buyerNumbers = BuyerNumbers(header, batch);
    // Done while the batch's own record, characteristics and buyer lines are still unsaved, so a
    // refusal leaves none of them behind. A number just taken for the batch is skipped.
    const QString misfit = BatchMisfit(buyerNumbers, record);
    if (!misfit.isEmpty()) {
        const QString text = QStringLiteral("Partij van aanvoerbrief %1 volgnummer %2 niet ingelezen: %3")
                                 .arg(note.trimmed(), sequence.trimmed(), misfit);
        if (!Report(1, text) && TheMessageLogger)
            TheMessageLogger->AddMessage(text);
        ++m_refusedBatches;
        return false;
    }
    // A definitive statement over a provisional batch starts its buyer lines
    // afresh; they go before the batch is marked definitive, so a reading
    // broken off in between leaves no provisional lines beside the
    // definitive ones when the file is read again.
    if (TDbfTb *buyers = Table("DAGBUY")) {
        if (definitive && stored && !storedDefinitive) {
            {
                TIndexScope scope(*buyers, 1);
                buyers->BlankRecordsWithKey(std::array<QString, 2>{company, batchNumber}, kBuyerBatch);
            }
            // A commit of its own is needed here: CommitBatches writes DAGPTY before DAGBUY, so in
            // one commit the definitive mark would reach the file before the old lines were gone.
            CommitBatches();
            OpenBatches();
        }
    }
    std::uint32_t batchRecord = 0;
    {
        TIndexScope scope(*batches, 1);
        batches->SaveListByKey(record, m_fieldCount, kBatchKey);
        // Remembered so that WriteTotals can see that the table is still on this record and leave
        // out a search.
        batchRecord = batches->RecNo();
    }
    if (ShowBusy() && m_stepBusy)
        m_stepBusy();

    // 9: characteristics. A characteristic the batch had keeps its line
    // number (the batch window's order); a new one follows the last line.
    const bool numbered = characteristics->FieldCount() >= kCharacteristicLine;
    // A batch without characteristics on file knows only the codes this
    // loop stored: the others need no look.
    bool batchHasCharacteristics = false;
    long lastLine = numbered ? HighestCharacteristicLine(*characteristics, batchNumber, batchHasCharacteristics) : 0;
    QSet<QString> storedCodes;
    TIndexScope characteristicsScope(*characteristics, 1);
    for (int i = 0; i < batch.Characteristics.Count(); ++i) {
        const TVeilPrdKnm &item = batch.Characteristics.At(i);
        TStrList characteristic;
        characteristic.Put(1, batchNumber);
        characteristic.Put(2, PadRight(item.Code, std::uint16_t(characteristics->FieldWidth(2)), QLatin1Char(' ')));
        characteristic.Put(3, PadLeft(item.Value.trimmed(), std::uint16_t(characteristics->FieldWidth(3)), QLatin1Char(' ')));
        if (!numbered) {
            characteristics->SaveListByKey(characteristic, characteristics->FieldCount(), TKeyFields{2, 1, 2});
            continue;
        }
        // The key's look compares upper case: so do the codes stored.
        const QString codeKey = characteristic.Get(2).toUpper();
        // A search is made only when the code can be there: the batch had characteristics on file,
        // or this loop stored the same code before. A code that comes twice in the message thus
        // updates its own record and does not make a second one.
        const bool known = (batchHasCharacteristics || storedCodes.contains(codeKey)) &&
                           characteristics->FindKeyFields(
                               std::array<QString, 2>{batchNumber, characteristic.Get(2)}, TKeyFields{2, 1, 2});
        storedCodes.insert(codeKey);
        if (!known || IsBlank(characteristics->GetFieldText(kCharacteristicLine)))
            characteristic.Put(kCharacteristicLine,
                               Number(double(++lastLine), characteristics->FieldWidth(kCharacteristicLine), 0));
        if (!known) {
            // The look found nothing (or needed none): the save's own look
            // would find nothing either, and write the record to a free one.
            characteristics->WriteListToFreeRecord(characteristic, characteristics->FieldCount(), TKeyFields{2, 1, 2});
            continue;
        }
        const std::uint16_t keep[] = {std::uint16_t(kCharacteristicLine)};
        // The list carries no line number for a record that has one, so field 4 is named as a
        // field to keep. When the stored number was blank nothing is kept, and the new number is
        // written.
        characteristics->SaveListByKeyKeeping(characteristic, characteristics->FieldCount(),
                                              known && !IsBlank(characteristics->GetFieldText(kCharacteristicLine))
                                                  ? std::span<const std::uint16_t>(keep)
                                                  : std::span<const std::uint16_t>(),
                                              TKeyFields{2, 1, 2});
    }
    if (ShowBusy() && m_stepBusy)
        m_stepBusy();

    // 10, 11: buyer lines.
    const std::optional<TBuyerTotals> totals = BookBuyerLines(header, batch, buyerNumbers, record, auction, stored);

    // 12: totals, then the observers.
    if (totals)
        WriteTotals(company, batchNumber, *totals, batchRecord);
    else
        RecomputeTotals(company, batchNumber, batchRecord);
    // HandleMessageEnd may only touch lines of batches in this list. Each batch is in it once,
    // however often the message brings it, so its totals are not worked out twice.
    if (!m_messageBatches.contains(qMakePair(company, batchNumber)))
        m_messageBatches.append(qMakePair(company, batchNumber));
    if (HasObservers()) {
        // The observers get the record as the totals left it, once it is on
        // file. The totals left DAGPTY on the batch: no second look for it.
        TIndexScope scope(*batches, 1);
        const bool onBatch = !batches->Eof() && batches->GetFieldPadded(kCompany) == company &&
                             batches->GetFieldPadded(kBatchNumber) == batchNumber;
        if (onBatch || (batches->FindKeyFields(std::array<QString, 2>{company, batchNumber}, kBatchKey) &&
                        batches->GetFieldPadded(kBatchNumber) == batchNumber)) {
            batches->ReadRecordToList(record, m_fieldCount);
            // Held back until CommitBatches, as the record is not on file yet; if the message
            // fails, it is dropped and the observers hear nothing.
            m_unobserved.push_back(record);
        }
    }

    // 13: the auction's information lines.
    for (int i = 0; i < batch.InformationLines.Count(); ++i) {
        const TVeilBIMut &info = batch.InformationLines.At(i);
        TStrList line;
        line.Put(1, auction + letter);
        line.Put(2, saleYmd);
        line.Put(3, DateText(sale, TDateForm::DayMonthShortYear));
        line.Put(4, PadRight(info.Reference, std::uint16_t(information->FieldWidth(4)), QLatin1Char(' ')));
        // A text may be shortened to its field, unlike the numbers above, where a cut would give
        // another value.
        line.Put(5, TrimRightSpaces(info.Text1).left(information->FieldWidth(5)));
        line.Put(6, TrimRightSpaces(info.Text2).left(information->FieldWidth(6)));
        SaveInformationLine(*information, line);
    }
    return true;
}

// Saves an information line unless the same line was the last one saved under its key in this
// message, so a text repeated with every batch is written once. When a key brings A, then B, then
// A again, all three are saved, and the file ends with the last.
void TPlonixKwekerPricat::SaveInformationLine(TDbfTb &information, const TStrList &line)
{
    static const TKeyFields kKey{3, 1, 2, 4};
    // The key padded to its fields, in capitals: lines whose saves may find
    // the same record share it. A key part wider than its field may find no
    // record and make one at every save: such a line is always saved.
    QString key;
    bool fits = true;
    // Starts at 1 because element 0 of the key holds the number of fields.
    for (int part = 1; part <= 3; ++part) {
        const int field = kKey[std::size_t(part)];
        const int width = information.FieldSize(field);
        const QString value = line.Get(field);
        fits = fits && value.size() <= width;
        key += PadRight(value, std::uint16_t(width), QLatin1Char(' ')).toUpper();
    }
    QStringList texts;
    for (int field = 1; field <= information.FieldCount(); ++field)
        texts << line.Get(field);
    // The separator keeps texts apart that would be equal when joined: "ab" with "c" is not "a"
    // with "bc".
    const QString saved = texts.join(QChar(0x1f));
    auto known = m_informationOfMessage.constFind(key);
    if (fits && known != m_informationOfMessage.constEnd() && known.value() == saved)
        return;
    information.SaveListByKey(line, information.FieldCount(), kKey);
    if (fits)
        m_informationOfMessage.insert(key, saved);
}

// Hands the carriers and layers of a later batch to batch 1 of the same note and sale date, if
// that one has none. If batch 1 has none and batch 2 brings 3 carriers, batch 1 gets the 3 and
// batch 2 is left blank. Without a batch 1 the record stays as it is.
void TPlonixKwekerPricat::MoveCarrierFigures(TDbfTb &batches, const QString &company, const QString &number,
                                             const QString &saleYmd, TStrList &record)
{
    TIndexScope scope(batches, 7);
    const QString first = Number(1, batches.FieldWidth(kSequence), 0);
    if (!batches.FindKeyFields(std::array<QString, 4>{company, number, first, saleYmd}, kBatchSearch) ||
        batches.GetFieldPadded(kCompany) != company || batches.GetFieldPadded(kNote) != number ||
        batches.GetFieldPadded(kSequence) != first || batches.GetFieldText(kSaleYmd) != saleYmd)
        return;  // no first batch: this one keeps its figures
    const auto firstHasFigures = [&] {
        // Carriers of type "001" do not count as a figure here: a first batch of that type still
        // takes over what a later one brings, unless it has layers.
        const bool carriers = batches.GetFieldText(kCarrierType).trimmed() != QLatin1String("001") &&
                              !IsZero(TextToFloat(batches.GetFieldText(kCarriers)));
        return carriers || !IsZero(TextToFloat(batches.GetFieldText(kLayers)));
    };
    const double carriers = TextToFloat(record.Get(kCarriers));
    const double layers = TextToFloat(record.Get(kLayers));
    if (!firstHasFigures() && (carriers > 0.0005 || layers > 0.0005)) {
        // Looked at again once the first batch is held: figures another
        // workstation gave it while this one waited are kept.
        batches.EditWithRetry(4000);
        // The record may have become another batch's while waiting, so its key is compared again
        // as well as its figures; Cancel gives up the edit without a change.
        if (batches.GetFieldPadded(kCompany) != company || batches.GetFieldPadded(kNote) != number ||
            batches.GetFieldPadded(kSequence) != first || firstHasFigures()) {
            batches.Cancel();
        } else {
            if (carriers > 0.0005)
                batches.SetFieldText(kCarriers, record.Get(kCarriers));
            if (layers > 0.0005)
                batches.SetFieldText(kLayers, record.Get(kLayers));
            batches.Post();
        }
    }
    // Also blanked when the first batch already had figures of its own: these are kept, and the
    // later batch's are dropped.
    record.Put(kCarriers, QString());
    record.Put(kLayers, QString());
}

// Saves one line per buyer and returns the totals only when the batch had no lines on file before.
// Otherwise it returns nothing, because lines that this message does not bring may count too, and
// the caller has the totals summed from the table.
std::optional<TPlonixKwekerPricat::TBuyerTotals>
TPlonixKwekerPricat::BookBuyerLines(TPricatMsgHdr &header, TPricatBatch &batch,
                                    const std::vector<TBuyerNumbers> &buyerNumbers, TStrList &record,
                                    const QString &auction, bool stored)
{
    TDbfTb *buyers = Table("DAGBUY");
    TDbfTb *relations = Table("RELATIE");
    TDbfTb *batches = Table("DAGPTY");
    if (!buyers || !relations || !batches)
        return std::nullopt;
    const QString batchNumber = record.Get(kBatchNumber);
    const QString company = record.Get(kCompany);
    const QString letter = record.Get(20);
    const QString saleYmd = record.Get(kSaleYmd);
    const QString reference = EdiReference(header, saleYmd);
    // One choice of the index for all the lines: a choice costs a look-up.
    TIndexScope scope(*buyers, 1);
    // A batch numbered just now has no lines on file, which one look makes
    // sure of: then no line needs a look for its key, and the totals are
    // those of the lines written here, in the order of their line numbers
    // (the order in which a read-back would sum them).
    bool fresh = false;
    if (!stored) {
        buyers->FindKeyFields(std::array<QString, 2>{company, batchNumber}, TKeyFields{2, 12, 1});
        fresh = buyers->Eof() || buyers->GetFieldPadded(12) != company || buyers->GetFieldPadded(1) != batchNumber;
    }
    if (!fresh)
        RenameEarlierReferences(company, batchNumber, EarlierEdiReference(header, saleYmd), reference);
    TBuyerTotals totals;
    const int adminWidth = relations->FieldWidth(20);
    auto width = [&](int field) { return buyers->FieldWidth(field); };
    const QString auctionCode = PadRight(auction, std::uint16_t(width(13)), QLatin1Char(' ')).left(width(13));
    for (int i = 0; i < batch.Buyers.Count(); ++i) {
        const TPricatBuyer &buyer = batch.Buyers.At(i);
        const TBuyerNumbers &numbers = buyerNumbers[std::size_t(i)];
        // Counts exactly as BuyerNumbers did, so after the message LineCounter is the highest line
        // number in use; HandleMessageEnd removes what lies above it.
        ++header.LineCounter;
        const QString admin = PadLeft(buyer.BuyerNumber.trimmed(), std::uint16_t(adminWidth), QLatin1Char(' '));
        const QString &buyerNumber = numbers.buyer;
        bool made = false;
        // The buyer's relation is sought in four steps: by number with role "ZKP", by number
        // without a role, among relations made for earlier sales, and last by making a new one. A
        // buyer without a number stops after the second step, and its line is stored without a
        // relation.
        QString relation = RelationOfAdminNumber(*relations, admin, auction, QStringLiteral("ZKP"));
        if (IsBlank(relation))
            relation = RelationOfAdminNumber(*relations, admin, auction, QString());
        // A relation made for this buyer by an earlier statement: where the
        // relation cannot keep the buyer's number (location 08, a location
        // no auction has), the earlier sales name it.
        if (IsBlank(relation) && !IsBlank(buyer.BuyerNumber))
            relation = EarlierUnknownBuyer(auctionCode, letter, buyerNumber);
        if (IsBlank(relation) && !IsBlank(buyer.BuyerNumber)) {
            m_relationsOfMessage.clear();  // the new relation answers look-ups that found none
            relation = CreateUnknownBuyerRelation(m_owner, relations, m_createdBuyers, buyer.BuyerName, admin, auction,
                                                  letter, batches->FieldWidth(24));
            if (!IsBlank(relation)) {
                // Added to the buyers known from earlier sales, so the next line or message of
                // this reader finds the relation and does not make another.
                m_unknownBuyers.insert(UnknownBuyerKey(auctionCode, letter, buyerNumber), relation);
                made = true;
            }
        }
        TStrList line;
        line.Put(1, batchNumber);
        line.Put(2, numbers.parent);
        line.Put(3, relation);
        line.Put(4, numbers.price);
        line.Put(5, numbers.turnover);
        line.Put(6, buyerNumber);
        line.Put(7, buyer.AuctionTime);
        line.Put(8, numbers.packages);
        line.Put(9, numbers.perPackage);
        line.Put(10, numbers.line);
        line.Put(11, saleYmd);
        line.Put(12, company);
        line.Put(13, auctionCode);
        line.Put(14, reference);
        line.Put(15, numbers.lineAgain);
        line.Put(16, buyer.Number);
        line.Put(17, buyer.SecondDate);
        line.Put(18, buyer.LineAction);
        line.Put(19, buyer.ChargeText);
        line.Put(20, buyer.ChargeCode);
        line.Put(21, record.Get(kGrower));
        line.Put(22, record.Get(24));
        line.Put(23, buyer.AuctionDate);
        if (fresh) {
            buyers->WriteListToFreeRecord(line, buyers->FieldCount(), kBuyerKey);
            // Adds the texts as they were written, not the values of the message, so that rounding
            // to the field is the same as when the lines are read back.
            totals.Add(line.Get(5), line.Get(8), line.Get(9));
        } else {
            buyers->SaveListByKey(line, buyers->FieldCount(), kBuyerKey);
        }
        if (made) {
            // The relation is on file already; its sale goes there too, by
            // which a buyer whose relation cannot keep the auction number is
            // found again.
            CommitBatches();
            OpenBatches();
        }
    }
    if (!fresh)
        return std::nullopt;
    return totals;
}

void TPlonixKwekerPricat::RenameEarlierReferences(const QString &company, const QString &batchNumber,
                                                  const QString &earlier, const QString &reference)
{
    TDbfTb *buyers = Table("DAGBUY");
    if (earlier == reference)
        return;
    const QString padded = PadRight(earlier, std::uint16_t(buyers->FieldWidth(14)), QLatin1Char(' '));
    TIndexScope scope(*buyers, 1);
    // Searches anew after each change: the reference is part of the index key, so a renamed line
    // moves to another place and stepping on from there could miss lines. The loop ends when no
    // line has the earlier reference; the guard bounds it in case a line keeps matching.
    for (int guard = 0; guard < 1000000; ++guard) {
        buyers->FindKeyFields(std::array<QString, 3>{company, batchNumber, padded}, TKeyFields{3, 12, 1, 14});
        if (buyers->Eof() || buyers->GetFieldPadded(12) != company || buyers->GetFieldPadded(1) != batchNumber ||
            buyers->GetFieldPadded(14) != padded)
            return;
        buyers->SetFieldAndPost(14, reference);
    }
}

// Trimmed on all parts, because the same values come once from the message and once from fields
// filled up with blanks.
QString TPlonixKwekerPricat::UnknownBuyerKey(const QString &auctionCode, const QString &letter,
                                             const QString &buyerNumber)
{
    return auctionCode.trimmed() + QLatin1Char('|') + letter.trimmed() + QLatin1Char('|') + buyerNumber.trimmed();
}

// Finds the relation that earlier sales gave to this buyer number at this auction and centre, or
// an empty text. The first call reads the whole of DAGBUY; after that answers come from
// m_unknownBuyers, which BookBuyerLines adds to.
QString TPlonixKwekerPricat::EarlierUnknownBuyer(const QString &auctionCode, const QString &letter,
                                                 const QString &buyerNumber)
{
    if (!m_unknownBuyersRead) {
        // Once per reading: the buyer lines of the statements before, with
        // the location of their batch.
        m_unknownBuyersRead = true;
        TDbfTb *buyers = Table("DAGBUY");
        TDbfTb *batches = Table("DAGPTY");
        const int codeWidth = buyers->FieldWidth(13);
        QHash<QString, QString> letters;
        TIndexScope batchScope(*batches, 1);
        TIndexScope scope(*buyers, 0);
        for (buyers->First(); !buyers->Eof(); buyers->Next()) {
            const QString code = buyers->GetFieldPadded(13);
            const QString relation = buyers->GetFieldText(3);
            // Passes over blanked records and lines that were stored without a relation.
            if (IsBlank(buyers->GetFieldText(1)) || IsBlank(relation) || codeWidth < 2)
                continue;
            const QString company = buyers->GetFieldPadded(12);
            const QString batchNumber = buyers->GetFieldPadded(1);
            const QString batchKey = company + batchNumber;
            // Buyer lines do not hold the centre letter, so it comes from their batch; it is
            // remembered per batch, as a batch can have many lines. A batch that is gone gives an
            // empty letter.
            auto known = letters.constFind(batchKey);
            if (known == letters.constEnd()) {
                QString batchLetter;
                if (batches->FindKeyFields(std::array<QString, 2>{company, batchNumber}, kBatchKey) &&
                    batches->GetFieldPadded(kBatchNumber) == batchNumber)
                    batchLetter = batches->GetFieldText(20);
                known = letters.insert(batchKey, batchLetter);
            }
            const QString key = UnknownBuyerKey(code, known.value(), buyers->GetFieldText(6));
            // When lines name different relations for one buyer, the one read first stays.
            if (!m_unknownBuyers.contains(key))
                m_unknownBuyers.insert(key, relation);
        }
    }
    return m_unknownBuyers.value(UnknownBuyerKey(auctionCode, letter, buyerNumber));
}

// Sums the lines from the table, for a batch that had lines before or has just lost some. Without
// a batchRecord WriteTotals looks the batch up by its key.
void TPlonixKwekerPricat::RecomputeTotals(const QString &company, const QString &batchNumber,
                                          std::uint32_t batchRecord)
{
    TDbfTb *buyers = Table("DAGBUY");
    TDbfTb *batches = Table("DAGPTY");
    if (!buyers || !batches)
        return;
    TBuyerTotals totals;
    {
        TIndexScope scope(*buyers, 2);
        buyers->FindKeyFields(std::array<QString, 2>{company, batchNumber}, kBuyerBatch);
        for (; !buyers->Eof() && buyers->GetFieldPadded(12) == company && buyers->GetFieldPadded(1) == batchNumber;
             buyers->Next())
            totals.Add(buyers->GetFieldText(5), buyers->GetFieldText(8), buyers->GetFieldText(9));
    }
    WriteTotals(company, batchNumber, totals, batchRecord);
}

void TPlonixKwekerPricat::TBuyerTotals::Add(const QString &turnoverText, const QString &packagesText,
                                            const QString &perPackageText)
{
    const double linePackages = TextToFloat(packagesText);
    const double lineItems = linePackages * TextToFloat(perPackageText);
    items += lineItems;
    // Packages count only on lines that have pieces: 10 packages of 50 add 500 pieces and 10
    // packages, while 10 packages without a number per package add neither. The turnover of such a
    // line is still added.
    if (!IsZero(lineItems))
        packages += linePackages;
    turnover += TextToFloat(turnoverText);
}

// Writes pieces, packages and turnover into the batch's record and leaves the other fields alone.
// Zero pieces or packages become blanks, a zero turnover is written as a figure.
void TPlonixKwekerPricat::WriteTotals(const QString &company, const QString &batchNumber, const TBuyerTotals &totals,
                                      std::uint32_t batchRecord)
{
    TDbfTb *batches = Table("DAGPTY");
    if (!batches)
        return;
    const double items = totals.items;
    const double packages = totals.packages;
    const double turnover = totals.turnover;
    TIndexScope scope(*batches, 1);
    // The record number alone is not enough: company and batch number are compared too, so that
    // the totals cannot land on another batch's record. If the table has moved, the batch is
    // searched; if it is not there, nothing is written.
    const bool onBatch = batchRecord != 0 && !batches->Eof() && batches->RecNo() == batchRecord &&
                         batches->GetFieldPadded(kCompany) == company &&
                         batches->GetFieldPadded(kBatchNumber) == batchNumber;
    if (!onBatch && (!batches->FindKeyFields(std::array<QString, 2>{company, batchNumber}, kBatchKey) ||
                     batches->GetFieldPadded(kBatchNumber) != batchNumber))
        return;
    batches->EditWithRetry(4000);
    batches->SetFieldText(11, Number(items, batches->FieldWidth(11), 0, true));
    batches->SetFieldText(13, Number(packages, batches->FieldWidth(13), 0, true));
    batches->SetFieldText(15, Number(turnover, batches->FieldWidth(15), 3));
    batches->Post();
}

// Closes a message: removes buyer lines that an earlier, longer version of the statement left
// behind, and returns false when a batch was refused. Both the list of booked batches and the
// count of refusals are emptied before the first return, so the next message starts clean.
bool TPlonixKwekerPricat::HandleMessageEnd(TPricatMsgHdr &header, TPricatBatch &)
{
    // The next message reads the package switch again.
    struct TForget {
        int &form;
        ~TForget() { form = 0; }
    } forget{m_interchangeReference};
    TDbfTb *buyers = Table("DAGBUY");
    const QList<QPair<QString, QString>> booked = std::exchange(m_messageBatches, {});
    // A refused batch keeps the file aside (the reader sends it to the
    // invalid folder); the batches that fitted are booked.
    const bool whole = std::exchange(m_refusedBatches, 0) == 0;
    // Only lines of batches this message booked: a statement that was
    // ignored (provisional after definitive) must leave the lines alone.
    if (!buyers || IsBlank(header.SaleDateText) || m_lastSaleYmd.isEmpty() || booked.isEmpty())
        return whole;
    // The message may have committed on its way here, and the blanking below posts again.
    OpenBatches();
    // Lines of an earlier, longer version of this statement.
    const QString reference = PadRight(EdiReference(header, m_lastSaleYmd), std::uint16_t(buyers->FieldWidth(14)),
                                       QLatin1Char(' '));
    TIndexScope scope(*buyers, 3);
    // The lines are in order of reference and line number, so the search starts just after the
    // last line booked: if the earlier version had 12 lines and this one 9, it starts at 10 and
    // blanks 10, 11 and 12.
    const QString from = Number(header.LineCounter + 1, buyers->FieldWidth(15), 0);
    buyers->FindKeyFields(std::array<QString, 2>{reference, from}, kBuyerReference);
    bool removed = false;
    while (!buyers->Eof() && buyers->GetFieldPadded(14) == reference) {
        // A line with this reference whose batch was not booked by this message is stepped over
        // and stays.
        if (TextToFloat(buyers->GetFieldText(15)) > header.LineCounter &&
            booked.contains(qMakePair(buyers->GetFieldPadded(12), buyers->GetFieldPadded(1)))) {
            buyers->BlankRecord();
            removed = true;
            // Blanking takes the line out of its place in the index, so the search is made again
            // from the same key. Lines stepped over before are met again, but each round has one
            // line less, so the loop ends.
            buyers->FindKeyFields(std::array<QString, 2>{reference, from}, kBuyerReference);
        } else {
            buyers->Next();
        }
    }
    // The totals were summed before the surplus lines went.
    if (removed) {
        for (const auto &[company, batchNumber] : booked)
            RecomputeTotals(company, batchNumber);
    }
    return whole;
}

// Judged by the first bytes alone: a file that starts with "<?xml" is left where it is.
bool TPlonixKwekerPricat::LeavesFileAlone(const QString &, const QByteArray &head) const
{
    return head.startsWith("<?xml");
}

// Makes a new reader at every call, each with its own stores, batches and counter turn, so nothing
// is shared between two readers made by it.
TEdiReaderFactory<TEdiPricat> PlonixKwekerPricatFactory()
{
    return [](QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
              bool *cancelFlag, bool &ok) -> std::unique_ptr<TEdiPricat> {
        return std::make_unique<TPlonixKwekerPricat>(owner, window, busyKind, caption, options, cancelFlag, ok);
    };
}
