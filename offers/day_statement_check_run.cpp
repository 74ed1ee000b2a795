#include "offers/day_statement_check_run.h"

#include "core/app_services.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_write_log.h"
#include "core/trade_rules.h"
#include "edi/fixed_width_file.h"
#include "masters/auction_centres.h"
#include "masters/auctions.h"
#include "masters/system_settings.h"
#include "offers/crop_yields.h"
#include "offers/day_statement_check.h"
#include "offers/day_statement_exports.h"
#include "orders/cart_routines.h"
#include "orders/delivery_note_lookups.h"
#include "orders/order_line_routines.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "platform/os/paths.h"
#include "products/cultivations.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY
constexpr int kLotNumber = 1;
constexpr int kLotLetter = 2;
constexpr int kLotVersion = 3;
constexpr int kLotAuction = 6;
constexpr int kLotClock = 7;
constexpr int kLotPriceInstrument = 9;
constexpr int kLotVbn = 10;
constexpr int kLotPieces = 11;
constexpr int kLotSaleYmd = 12;
constexpr int kLotTurnover = 15;
constexpr int kLotPackaging = 17;
constexpr int kLotFinal = 19;
constexpr int kLotLocation = 20;
constexpr int kLotQuality = 21;
constexpr int kLotOwnProduct = 25;
constexpr int kLotMark = 26;
constexpr int kLotDifference = 27;
constexpr int kLotFirstSortValue = 32;
constexpr int kLotOwnPrice = 42;
constexpr int kLotCompany = 43;
constexpr int kLotTransporter = 44;
constexpr int kLotCartType = 45;
constexpr int kLotPackagesPerCart = 46;
constexpr int kLotSalesMethod = 50;
constexpr int kLotCompanyLocation = 53;
const TKeyFields kLotKey{2, kLotCompany, kLotNumber};
// How long a write waits for the lock of a batch that another workstation
// holds (as SetFieldAndPost waits).
constexpr int kLotEditTimeoutMs = 3000;

// KARBEL
constexpr int kCartOrderKey = 1;
constexpr int kCartOrderNumber = 2;
constexpr int kCartLine = 3;
constexpr int kCartNumber = 5;
constexpr int kCartPackages = 7;
constexpr int kCartLayers = 8;
constexpr int kCartLetter = 9;
constexpr int kCartVersion = 10;
constexpr int kCartCompany = 11;
constexpr int kCartMainLetter = 14;
constexpr int kCartsByLetter = 5;        // company, letter, version
constexpr int kCartsByMainLetter = 9;    // main letter, order key, line

// ORDER
constexpr int kOrderTransporter = 5;
constexpr int kOrderCentre = 13;
constexpr int kOrderSalesMethod = 14;
constexpr int kOrderLocation = 75;
const TKeyFields kOrderKey{2, 1, 2};

// ORDREG
constexpr int kLineTotalPieces = 13;
constexpr int kLinePrice = 15;
constexpr int kLineAmount = 16;
constexpr int kLineCultivation = 67;

double FigureOf(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

QString PaddedIn(const TDbfTb &table, int field, const QString &value)
{
    return PadRight(value.trimmed(), std::uint16_t(table.FieldSize(field)), u' ');
}

QString RightAlignedIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}

bool FindLot(TDbfTb &lots, const QString &company, const QString &lot)
{
    const QString key[2] = {company, lot};
    return lots.FindKeyFields(key, kLotKey) && !lots.Eof() && lots.GetFieldPadded(kLotCompany) == company &&
           lots.GetFieldPadded(kLotNumber) == lot;
}

bool IsFreeShelvesAuction(const QString &auction)
{
    return auction == u"FH    "_s || auction == u"VBA   "_s || auction == u"VON   "_s || auction == u"VRM   "_s;
}

int FreeShelves(TDbfTb *settings, const QString &auction)
{
    int value = 0;
    if (auction == u"FH    "_s)
        GetFreeShelvesPerCartFH(settings, value);
    else if (auction == u"VBA   "_s)
        GetFreeShelvesPerCartVBA(settings, value);
    else if (auction == u"VON   "_s)
        GetFreeShelvesPerCartVON(settings, value);
    else
        GetFreeShelvesPerCartVRM(settings, value);
    return value;
}

// The cart loading of the note: the first cart record of (company, letter,
// version) whose order is for the batch's auction.
struct TCartFacts {
    bool found = false;
    QString orderKey, orderNumber, company, line;
    double packages = 0, layers = 0, count = 0;
    QString salesMethod;
};

TCartFacts FindCartLoading(TDgAfsVbrVglkr &worker, const QString &company, const QString &letter,
                           const QString &version, const QString &auction)
{
    TCartFacts facts;
    TDbfTb &carts = *worker.Table(TableIdKARBEL);
    TDbfTb &orders = *worker.Table(TableIdORDER);
    TIndexScope scope(carts, kCartsByLetter);
    const QString paddedCompany = PaddedIn(carts, kCartCompany, company);
    const QString paddedLetter = PaddedIn(carts, kCartLetter, letter);
    const QString paddedVersion = RightAlignedIn(version, carts.FieldSize(kCartVersion));
    const QString key[3] = {paddedCompany, paddedLetter, paddedVersion};
    bool found = carts.FindKeyFields(key, TKeyFields{3, kCartCompany, kCartLetter, kCartVersion});
    for (; found && !carts.Eof(); carts.Next()) {
        if (carts.GetFieldPadded(kCartCompany) != paddedCompany || carts.GetFieldPadded(kCartLetter) != paddedLetter ||
            carts.GetFieldPadded(kCartVersion) != paddedVersion)
            break;
        const QString orderKey = carts.GetFieldPadded(kCartOrderKey);
        const QString orderCompany = orderKey.left(3);
        const QString number = carts.GetFieldPadded(kCartOrderNumber);
        TIndexScope orderScope(orders, 1);
        const QString orderKeyValues[2] = {orderCompany, number};
        if (!orders.FindKeyFields(orderKeyValues, kOrderKey))
            continue;
        QString code, location;
        SplitAuctionKey(*worker.Table(TableIdLOCATIE), orders.GetFieldPadded(kOrderCentre), code, location);
        if (code != auction)
            continue;
        facts.found = true;
        facts.orderKey = orderKey;
        facts.orderNumber = number;
        facts.company = orderCompany;
        facts.line = carts.GetFieldPadded(kCartLine);
        facts.packages = FigureOf(carts.GetFieldText(kCartPackages));
        facts.layers = FigureOf(carts.GetFieldText(kCartLayers));
        facts.count = 1;
        facts.salesMethod = orders.GetFieldPadded(kOrderSalesMethod);
        return facts;
    }
    return facts;
}

// Clock and direct sales load a line over several carts: all of them count.
void SumCartLoadingOfLetter(TDbfTb &carts, const QString &letter, TCartFacts &facts)
{
    TIndexScope scope(carts, kCartsByMainLetter);
    const QString key[3] = {PaddedIn(carts, kCartMainLetter, letter), facts.orderKey, facts.line};
    bool found = carts.FindKeyFields(key, TKeyFields{3, kCartMainLetter, kCartOrderKey, kCartLine});
    double packages = 0, layers = 0;
    QSet<QString> numbers;
    for (; found && !carts.Eof(); carts.Next()) {
        if (carts.GetFieldPadded(kCartMainLetter) != key[0] || carts.GetFieldPadded(kCartOrderKey) != key[1] ||
            carts.GetFieldPadded(kCartLine) != key[2])
            break;
        packages += FigureOf(carts.GetFieldText(kCartPackages));
        layers += FigureOf(carts.GetFieldText(kCartLayers));
        numbers.insert(carts.GetFieldText(kCartNumber).trimmed());
    }
    if (!numbers.isEmpty()) {
        facts.packages = packages;
        facts.layers = layers;
        facts.count = numbers.size();
    }
}

// ---- what the unattended check remembers between its runs -------------------------

// A table file as it stands: its header (record count, the change counter
// every shared write increments, the date of the last write), its size and
// its time of change in ns, and the same of its memo file.
struct TFileStamp {
    QByteArray header;
    qint64 size = -1;
    qint64 changed = 0;
    qint64 memoSize = -1;
    qint64 memoChanged = 0;
    bool operator==(const TFileStamp &) const = default;
};

void StatFile(const QString &path, qint64 &size, qint64 &changed)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) {
        size = -1;
        changed = 0;
        return;
    }
    size = qint64(info.st_size);
    changed = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
}

// Of the table file at `path` (as found on disk) and its memo file beside it.
TFileStamp StampOfFile(const QString &path)
{
    TFileStamp stamp;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        stamp.header = file.read(32);
    StatFile(path, stamp.size, stamp.changed);
    // The memo file as the engine names it (a memo changes only with its
    // record, whose post the header's change counter tells anyway).
    StatFile(plonix::dbase::DbfTable::MemoPathFor(path), stamp.memoSize, stamp.memoChanged);
    return stamp;
}

TFileStamp StampOf(const QString &directory, const QString &tableFile)
{
    return StampOfFile(plonix::os::ResolvePath(directory, tableFile));
}

// An open table's file is the one its engine opened: no look in the folder.
TFileStamp StampOf(const TDbfTb &table)
{
    return table.Active() ? StampOfFile(table.Engine().Path()) : StampOf(table.DatabaseName(), table.TableName());
}

// Every table the comparison of a batch reads or its writing depends on,
// except the batches themselves (followed per delivery note) and the buyers
// and sort characteristics (read again for every export line).
std::vector<TFileStamp> OtherTableStamps(TDgAfsVbrVglkr &worker)
{
    std::vector<TFileStamp> stamps;
    for (int id : {TableIdBEDRF, TableIdPROD, TableIdDAGTLT, TableIdORDER, TableIdORDREG, TableIdORDSORT,
                   TableIdVBNSCD, TableIdLOCATIE, TableIdKARBEL, TableIdTEELT, TableIdINSTEL})
        if (TDbfTb *table = worker.Table(id))
            stamps.push_back(StampOf(*table));
    return stamps;
}

// The sales check's records (CONTROLE), which every written batch rewrites
// and the reading of every statement adds to, are followed per delivery
// note: a batch's record there depends on its own received record and on
// the sent records of its note.
QString ControlLetterKey(const QString &letter)
{
    QString key = letter.trimmed();
    while (key.size() > 1 && key.front() == u'0')
        key.remove(0, 1);
    return key;
}

// `path` keeps the file found last time: it is looked for in the folder
// again only when it is no longer there.
TFileStamp ControlStamp(QString &path)
{
    if (path.isEmpty() || !QFile::exists(path)) {
        TTableLocation control;
        if (TableIdCONTROLE <= 0 || !ResolveTableLocation(DataDirectory, TableNameOf(TableIdCONTROLE), control))
            return TFileStamp{};
        path = plonix::os::ResolvePath(control.databaseName, control.tableFile);
    }
    return StampOfFile(path);
}

// The note of a sales check record and the hash of the record.
struct TControlRecord {
    QString letter;
    quint64 hash = 0;
};

constexpr int kControlLetterField = 10;

TControlRecord ControlRecordOf(const TDbfTb &control)
{
    return {ControlLetterKey(control.GetFieldText(kControlLetterField)),
            quint64(qHashBits(control.Engine().RecordBuffer(), size_t(control.Engine().RecordLength()), 0))};
}

// The digest of each note in the sales check's records (the sum of the
// hashes of its records) and, when asked, what each record added to it.
QHash<QString, quint64> ControlDigests(QHash<quint32, TControlRecord> *records = nullptr)
{
    QHash<QString, quint64> digests;
    if (records)
        records->clear();
    if (TableIdCONTROLE <= 0)
        return digests;
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdCONTROLE)}, false, list))
        return digests;
    TDbfTb &control = *list.GetTable(TableIdCONTROLE);
    TIndexScope scope(control, 0);
    if (control.FieldCount() < kControlLetterField)
        return digests;
    for (control.First(); !control.Eof(); control.Next()) {
        TControlRecord record = ControlRecordOf(control);
        digests[record.letter] += record.hash;
        if (records)
            records->insert(control.RecNo(), std::move(record));
    }
    return digests;
}

// Brings the digests up to the records written since they were taken (by
// their numbers): each takes out what the record added then and adds what
// it adds now. False when one cannot be read again.
bool UpdateControlDigests(QHash<QString, quint64> &digests, QHash<quint32, TControlRecord> &records,
                          std::vector<std::uint32_t> written)
{
    if (written.empty())
        return true;
    if (TableIdCONTROLE <= 0)
        return false;
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdCONTROLE)}, false, list))
        return false;
    TDbfTb &control = *list.GetTable(TableIdCONTROLE);
    TIndexScope scope(control, 0);
    if (control.FieldCount() < kControlLetterField)
        return false;
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    for (const std::uint32_t recno : written) {
        if (recno == 0 || !control.Engine().GoTo(recno) || control.Engine().IsDeleted())
            return false;
        const auto before = records.constFind(recno);
        if (before != records.cend()) {
            auto digest = digests.find(before->letter);
            if (digest != digests.end() && (*digest -= before->hash) == 0)
                digests.erase(digest);
        }
        TControlRecord now = ControlRecordOf(control);
        digests[now.letter] += now.hash;
        records.insert(recno, std::move(now));
    }
    return true;
}

QString LetterKey(const QString &company, const QString &letter) { return company.trimmed() + u'|' + letter.trimmed(); }

// A delivery note by the hash of its company and letter (as LetterKey takes
// them): the digests are kept per note under it. Two notes that share one only make a change of the
// one compare the batches of the other again.
quint64 LetterId(const QString &company, const QString &letter)
{
    return quint64(qHashMulti(size_t(0), QStringView(company).trimmed(), QStringView(letter).trimmed()));
}

quint64 RecordHash(const TDbfTb &lots)
{
    const auto &engine = lots.Engine();
    return quint64(qHashBits(engine.RecordBuffer(), size_t(engine.RecordLength()), 0));
}

// What a batch record adds to the digest of its delivery note (company +
// letter, all versions): the hash of the record, so the digest, the sum
// over the note's records, changes with any batch of it. A deleted record
// or one without company and letter adds nothing.
struct TRecordTrace {
    quint64 letter = 0;
    quint64 hash = 0;
    bool counted = false;
};

TRecordTrace TraceOf(const TDbfTb &lots)
{
    if (lots.Engine().IsDeleted())
        return {};
    const QString company = lots.GetFieldText(kLotCompany);
    const QString letter = lots.GetFieldText(kLotLetter);
    if (IsBlank(company) && IsBlank(letter))
        return {};
    return {LetterId(company, letter), RecordHash(lots), true};
}

// A batch not yet approved, as the work list takes it: its key in the
// batches' order by company, mark and sale date (DAGPTY index 2), its number
// and what the list with a number of days asks of it.
struct TOpenLot {
    QString number;  // padded
    QString mark;    // trimmed
    QString saleYmd; // trimmed
    QString lotKey;  // LetterKey(company, number)
};
using TOpenLotPlace = std::pair<QByteArray, std::uint32_t>;  // key, record number: the index's order

// An ordered map by place over a sorted vector: the lists here change by a
// few entries a run and are walked whole every run, which a vector does
// without a cache miss for every entry.
template <class T>
class TPlaceMap {
public:
    using Entry = std::pair<TOpenLotPlace, T>;
    void insert_or_assign(const TOpenLotPlace &place, T value)
    {
        const auto at = LowerBound(place);
        if (at != m_entries.end() && at->first == place)
            at->second = std::move(value);
        else
            m_entries.insert(at, Entry{place, std::move(value)});
    }
    void erase(const TOpenLotPlace &place)
    {
        const auto at = LowerBound(place);
        if (at != m_entries.end() && at->first == place)
            m_entries.erase(at);
    }
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }
    typename std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    typename std::vector<Entry>::iterator LowerBound(const TOpenLotPlace &place)
    {
        // Appending in order (as the walks do) needs no search.
        if (m_entries.empty() || m_entries.back().first < place)
            return m_entries.end();
        return std::lower_bound(m_entries.begin(), m_entries.end(), place,
                                [](const Entry &entry, const TOpenLotPlace &p) { return entry.first < p; });
    }
    std::vector<Entry> m_entries;
};

// An order line's share in its crop's revenue, and a crop's priced lines in
// the order the revenue adds them up.
struct TLineShare {
    double pieces = 0;
    double amount = 0;
};
using TCropLines = TPlaceMap<TLineShare>;

QString LineKey(const QString &orderKey, const QString &lineNumber)
{
    return orderKey.trimmed() + u'|' + lineNumber.trimmed();
}

QString PaymentState(const TDbfTb &lines)
{
    namespace lf = order_line_fields;
    return lines.GetFieldPadded(lf::kUnitPrice) + u'|' + lines.GetFieldPadded(lf::kAmount) + u'|' +
           lines.GetFieldPadded(lf::kPaymentStatus);
}

// The payment fields of the order line a payment was registered on and of
// the lines it also marks (the "D" lines after it), as they are now.
void RememberPaymentFields(TDbfTb &lines, const QString &orderKey, const QString &lineNumber,
                           QHash<QString, QString> &states, QHash<QString, double> &prices,
                           QStringList &remembered)
{
    const auto remember = [&](const QString &line) {
        const QString state = PaymentState(lines);
        states.insert(line, state);
        prices.insert(line, TextToFloat(state.section(u'|', 0, 0)));
        remembered << line;
    };
    namespace lf = order_line_fields;
    if (IsBlank(lineNumber))
        return;
    TIndexScope scope(lines, order_line_indexes::kKey);
    const QString key[2] = {orderKey, RightAlignedIn(lineNumber, lines.FieldSize(lf::kLineNumber))};
    if (!lines.FindKeyFields(key, TKeyFields{2, lf::kOrderKey, lf::kLineNumber}) || lines.Eof() ||
        lines.GetFieldPadded(lf::kOrderKey) != orderKey ||
        lines.GetFieldText(lf::kLineNumber).trimmed() != lineNumber.trimmed())
        return;
    remember(LineKey(orderKey, lineNumber));
    if (lines.GetFieldPadded(lf::kDelivery) == u"L"_s)
        return;
    for (lines.Next(); !lines.Eof() && lines.GetFieldPadded(lf::kOrderKey) == orderKey &&
                       lines.GetFieldPadded(lf::kKind) == u"D"_s;
         lines.Next())
        remember(LineKey(orderKey, lines.GetFieldText(lf::kLineNumber)));
}

// What the last comparison of a batch read and wrote.
struct TLotMemo {
    std::vector<std::pair<quint64, quint64>> letters;  // the notes it read (LetterId), with their digest after it
    QString matchedLine;                               // the order line whose price it compared
    double matchedPrice = 0;
    QString paidLine;                                  // the order line it registered the payment on
    QString paidState;                                 // that line's payment fields after it
    QString controlLetter;                             // its note in the sales check's records
    bool twice = false;                                // compared again after the others (and their marks)
    QStringList codes;                                 // the crops it added to the revenue refresh
    bool approved = false;
    bool paid = false;
    bool listed = false;                               // on this run's list (cleared at its end)
    // Not known to hold since something it depends on changed (or since it
    // was made): Unchanged looks at it again. The others hold.
    bool suspect = true;
};

}  // namespace

struct TDayStatementCheckMemory::TState {
    bool valid = false;
    std::vector<TFileStamp> stamps;
    // The batches (DAGPTY) as the last run left them: what each record adds
    // to its note's digest, the digests, and the open batches of each
    // company (its padded number) in the order the work list takes them.
    // What changed since is told by the log of the records this program
    // posted, as long as the table's change counter moved by as many posts
    // (see core/tables/table_write_log.h); otherwise the table is read again.
    bool lotsKnown = false;
    std::unique_ptr<TTableWriteLog> lotsLog;
    std::uint32_t lotsCounter = 0;
    std::uint32_t lotsCount = 0;
    std::vector<TRecordTrace> traces;  // by record number - 1
    QHash<quint64, quint64> letters;
    QStringList companies;  // of BEDRF (padded), in the order the work list takes them
    std::map<QString, TPlaceMap<TOpenLot>> open;
    QHash<std::uint32_t, std::pair<QString, QByteArray>> openAt;  // record number: company, key
    QString controlPath;
    // The priced order lines of the crops whose revenue the runs refreshed
    // (padded code), as the table stood at the end of the last refresh; the
    // log tells what this program posted since.
    std::unique_ptr<TTableWriteLog> linesLog;
    std::uint32_t linesCounter = 0;
    int linesIndex = -1;
    QHash<QString, TCropLines> cropLines;
    QHash<std::uint32_t, std::pair<QString, QByteArray>> cropLineAt;  // record number: crop, key
    QHash<QString, QString> lineStates;
    QHash<QString, double> linePrices;  // the unit price of lineStates' lines, read
    QHash<QString, TLotMemo> lots;  // company|batch number
    TFileStamp controlStamp;
    QHash<QString, quint64> controlLetters;  // at the end of the last run
    QHash<quint32, TControlRecord> controlRecords;  // what each record added to them
    QSet<QString> changedControl;            // notes whose sales check records changed since
    // Which batches (LetterKey of company and number) depend on a note's
    // digest, an order line's payment fields or a note's sales check
    // records: a change of one makes them suspect.
    QHash<quint64, QStringList> readersOfLetter;
    QHash<QString, QStringList> readersOfLine;
    QHash<QString, QStringList> readersOfControl;

    void Suspect(const QStringList &lotKeys)
    {
        for (const QString &lotKey : lotKeys) {
            const auto memo = lots.find(lotKey);
            if (memo != lots.end())
                memo->suspect = true;
        }
    }
    void LetterChanged(quint64 letter)
    {
        const auto readers = readersOfLetter.constFind(letter);
        if (readers != readersOfLetter.cend())
            Suspect(*readers);
    }
    void LineChanged(const QString &line)
    {
        const auto readers = readersOfLine.constFind(line);
        if (readers != readersOfLine.cend())
            Suspect(*readers);
    }
    void ControlChanged(const QString &letter)
    {
        const auto readers = readersOfControl.constFind(letter);
        if (readers != readersOfControl.cend())
            Suspect(*readers);
    }
    void SuspectAll()
    {
        for (TLotMemo &memo : lots)
            memo.suspect = true;
    }
    // The memo's place in the lists of what it depends on.
    void Link(const QString &lotKey, const TLotMemo &memo)
    {
        const auto add = [&](QStringList &list) {
            if (!list.contains(lotKey))
                list << lotKey;
        };
        for (const auto &letter : memo.letters)
            add(readersOfLetter[letter.first]);
        for (const QString *line : {&memo.matchedLine, &memo.paidLine})
            if (!line->isEmpty())
                add(readersOfLine[*line]);
        add(readersOfControl[memo.controlLetter]);
    }
    void Unlink(const QString &lotKey, const TLotMemo &memo)
    {
        const auto drop = [&](auto &index, const auto &key) {
            const auto list = index.find(key);
            if (list != index.end() && list->removeAll(lotKey) > 0 && list->isEmpty())
                index.erase(list);
        };
        for (const auto &letter : memo.letters)
            drop(readersOfLetter, letter.first);
        for (const QString *line : {&memo.matchedLine, &memo.paidLine})
            if (!line->isEmpty())
                drop(readersOfLine, *line);
        drop(readersOfControl, memo.controlLetter);
    }
    void Store(const QString &lotKey, TLotMemo memo)
    {
        const auto old = lots.constFind(lotKey);
        if (old != lots.cend())
            Unlink(lotKey, *old);
        memo.suspect = true;
        Link(lotKey, memo);
        lots.insert(lotKey, std::move(memo));
    }

    // What the last comparison of the batch left, when comparing it again
    // would write what it holds; none otherwise.
    TLotMemo *Unchanged(const QString &lotKey)
    {
        const auto memo = lots.find(lotKey);
        if (memo == lots.end() || memo->twice)
            return nullptr;
        if (!memo->suspect)
            return &*memo;
        if (changedControl.contains(memo->controlLetter))
            return nullptr;
        for (const auto &[letter, digest] : memo->letters)
            if (letters.value(letter) != digest)
                return nullptr;
        if (!memo->matchedLine.isEmpty()) {
            const auto price = linePrices.constFind(memo->matchedLine);
            if (price != linePrices.cend() && *price != memo->matchedPrice)
                return nullptr;
        }
        if (!memo->paidLine.isEmpty()) {
            const auto state = lineStates.constFind(memo->paidLine);
            if (state == lineStates.cend() ? !memo->paidState.isEmpty() : *state != memo->paidState)
                return nullptr;
        }
        memo->suspect = false;
        return &*memo;
    }
};

TDayStatementCheckMemory::TDayStatementCheckMemory() : m_state(std::make_unique<TState>()) {}
TDayStatementCheckMemory::~TDayStatementCheckMemory() = default;

void TDayStatementCheckMemory::Forget() { *m_state = TState{}; }

TDayStatementCheckMemory &DayStatementCheckMemoryOf(const QString &dataDirectory)
{
    static std::map<QString, std::unique_ptr<TDayStatementCheckMemory>> memories;
    auto &memory = memories[QDir::cleanPath(dataDirectory)];
    if (!memory)
        memory = std::make_unique<TDayStatementCheckMemory>();
    return *memory;
}

namespace {

using TState = TDayStatementCheckMemory::TState;

constexpr int kOpenLotsIndex = 2;  // DAGPTY: company, mark, sale date

TOpenLot OpenLotOf(const TDbfTb &lots, const QString &company, const QString &mark)
{
    TOpenLot lot;
    lot.number = lots.GetFieldPadded(kLotNumber);
    lot.mark = mark;
    lot.saleYmd = lots.GetFieldText(kLotSaleYmd).trimmed();
    lot.lotKey = LetterKey(company, lot.number);
    return lot;
}

// Brings what the memory holds of record `recno` (its trace, its note's
// digest and, `withOpen`, its place on the work list) up to the record as it
// is now. The index of `lots` is kept; its position is not.
void Retrace(TState &memo, TDbfTb &lots, std::uint32_t recno, bool withOpen = true)
{
    if (recno == 0)
        return;
    TIndexScope scope(lots, kOpenLotsIndex);
    auto &engine = lots.Engine();
    TRecordTrace now;
    bool open = false;
    QString company, mark;
    if (engine.GoTo(recno)) {
        now = TraceOf(lots);
        mark = lots.GetFieldText(kLotMark).trimmed();
        open = !engine.IsDeleted() && mark != u"J"_s;
        company = lots.GetFieldPadded(kLotCompany);
    }
    if (memo.traces.size() < recno)
        memo.traces.resize(recno);
    TRecordTrace &before = memo.traces[recno - 1];
    if (before.counted != now.counted || before.letter != now.letter || before.hash != now.hash) {
        if (before.counted)
            memo.LetterChanged(before.letter);
        if (now.counted)
            memo.LetterChanged(now.letter);
    }
    if (before.counted) {
        const auto digest = memo.letters.find(before.letter);
        if (digest != memo.letters.end() && (*digest -= before.hash) == 0)
            memo.letters.erase(digest);
    }
    if (now.counted)
        memo.letters[now.letter] += now.hash;
    before = now;
    if (!withOpen)
        return;
    const auto at = memo.openAt.constFind(recno);
    if (at != memo.openAt.cend()) {
        memo.open[at->first].erase(TOpenLotPlace{at->second, recno});
        memo.openAt.erase(at);
    }
    if (open) {
        const QByteArray key = engine.CurrentKey();
        memo.open[company].insert_or_assign(TOpenLotPlace{key, recno}, OpenLotOf(lots, company, mark));
        memo.openAt.insert(recno, {company, key});
    }
}

// Reads the batches into the memory: every record's trace and the open
// batches of every company of BEDRF, walked as CollectDayStatementLotsToCheck
// walks them for every open batch. False when *abort stopped it.
bool ReadLots(TState &memo, TDbfTb &companies, TDbfTb &lots, const bool *abort)
{
    memo.traces.assign(lots.Engine().RecordCount(), TRecordTrace{});
    memo.letters.clear();
    memo.open.clear();
    memo.openAt.clear();
    memo.companies.clear();
    {
        TIndexScope scope(lots, 0);
        for (lots.First(); !lots.Eof(); lots.Next()) {
            const TRecordTrace trace = TraceOf(lots);
            if (!trace.counted)
                continue;
            memo.letters[trace.letter] += trace.hash;
            const std::uint32_t recno = lots.RecNo();
            if (memo.traces.size() < recno)
                memo.traces.resize(recno);
            memo.traces[recno - 1] = trace;
        }
    }
    TIndexScope companyScope(companies, 1);
    TIndexScope scope(lots, kOpenLotsIndex);
    for (companies.First(); !companies.Eof(); companies.Next()) {
        if (abort && *abort)
            return false;
        const QString company = companies.GetFieldText(1);
        if (IsBlank(company))
            continue;
        const QString padded = company.trimmed().rightJustified(lots.FieldSize(kLotCompany), u' ');
        memo.companies << padded;
        if (memo.open.count(padded))
            continue;  // listed twice: its batches are read
        auto &group = memo.open[padded];
        const QString key[1] = {padded};
        // The approved batches of the company lie together: stepped past
        // with one seek (see CollectDayStatementLotsToCheck).
        const QByteArray approved = lots.Engine().KeyFromText(padded + u"J"_s);
        bool found = lots.FindKeyFields(key, TKeyFields{1, kLotCompany});
        while (found && !lots.Eof()) {
            if (lots.GetFieldPadded(kLotCompany) != padded)
                break;
            const QString mark = lots.GetFieldText(kLotMark).trimmed();
            if (mark != u"J"_s) {
                const QByteArray place = lots.Engine().CurrentKey();
                group.insert_or_assign(TOpenLotPlace{place, lots.RecNo()}, OpenLotOf(lots, padded, mark));
                memo.openAt.insert(lots.RecNo(), {padded, place});
            } else if (lots.Engine().CurrentKey().startsWith(approved)) {
                found = lots.Engine().SeekNearest(padded + u"K"_s);
                continue;
            }
            lots.Next();
        }
    }
    return true;
}

// True when the log holds every post to the batches since the memory last
// looked at them: the table's change counter moved by as many.
bool LogTellsAll(const TState &memo, const plonix::dbase::DbfTable &engine)
{
    return memo.lotsKnown && memo.lotsLog && memo.lotsLog->TablePath() == engine.Path() &&
           memo.lotsLog->Complete() && engine.RecordCount() >= memo.lotsCount &&
           std::uint64_t(std::uint32_t(engine.ChangeCounter() - memo.lotsCounter)) == memo.lotsLog->Posts();
}

// The memory looks at the table as it is now: later posts go to a new log.
void RestartLotsLog(TState &memo, const plonix::dbase::DbfTable &engine)
{
    if (!memo.lotsLog || memo.lotsLog->TablePath() != engine.Path())
        memo.lotsLog = std::make_unique<TTableWriteLog>(engine.Path());
    memo.lotsLog->Clear();
    memo.lotsCounter = engine.ChangeCounter();
    memo.lotsCount = engine.RecordCount();
}

// Takes in the records of the log (LogTellsAll holds).
void ApplyLotsLog(TState &memo, TDbfTb &lots)
{
    std::vector<std::uint32_t> written = memo.lotsLog->Records();
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    for (const std::uint32_t recno : written)
        Retrace(memo, lots, recno);
    RestartLotsLog(memo, lots.Engine());
}

// Brings the memory's picture of the batches up to the table: from the log
// of this program's posts when they are all that changed, by reading the
// table otherwise.
void CatchUpLots(TState &memo, TDbfTb &companies, TDbfTb &lots, const bool *abort)
{
    lots.Engine().Refresh();
    if (LogTellsAll(memo, lots.Engine())) {
        ApplyLotsLog(memo, lots);
        return;
    }
    memo.lotsKnown = ReadLots(memo, companies, lots, abort);
    memo.SuspectAll();
    RestartLotsLog(memo, lots.Engine());
}

// At the end of a run: the records it posted itself are taken in; when
// something else wrote the table meanwhile, the next run reads it.
void TakeInOwnPosts(TState &memo, TDbfTb &lots)
{
    lots.Engine().Refresh();
    if (LogTellsAll(memo, lots.Engine()))
        ApplyLotsLog(memo, lots);
    else
        memo.lotsKnown = false;
}

// The work list of the unattended check from the memory: what
// CollectDayStatementLotsToCheck lists for a run that does not check every
// batch, as the company and the batch in the memory. The memory's open
// batches stay where they are until the run ends (see Retrace).
using TWorkItem = std::pair<const QString *, const TOpenLot *>;

void ListOpenLots(const TState &memo, TDbfTb *settings, std::vector<TWorkItem> &items)
{
    const int days = GetDayStatementCheckDays(settings);
    const QString fromYmd = days > 0 ? ProgramToday().addDays(-days).toString(u"yyyyMMdd"_s) : QString();
    std::size_t open = 0;
    for (const QString &padded : memo.companies) {
        const auto group = memo.open.find(padded);
        open += group == memo.open.end() ? 0 : group->second.size();
    }
    items.reserve(open);
    for (const QString &padded : memo.companies) {
        const auto group = memo.open.find(padded);
        if (group == memo.open.end())
            continue;
        if (days <= 0) {
            for (const auto &entry : group->second)
                items.emplace_back(&padded, &entry.second);
            continue;
        }
        for (const QString &mark : {u"O"_s, u"N"_s})
            for (const auto &entry : group->second)
                if (entry.second.mark == mark && entry.second.saleYmd >= fromYmd)
                    items.emplace_back(&padded, &entry.second);
    }
}

// What an order line adds to its crop's revenue: its pieces and amount,
// when it has a price.
bool LineShareOf(const TDbfTb &lines, TLineShare &share)
{
    if (lines.Engine().IsDeleted() || !IsNonZero(FigureOf(lines.GetFieldText(kLinePrice))))
        return false;
    share.pieces = FigureOf(lines.GetFieldText(kLineTotalPieces));
    share.amount = FigureOf(lines.GetFieldText(kLineAmount));
    return true;
}

// Adds up the priced order lines of the crop `padded` in the order of the
// index `index` (record order without one), and keeps them in that order in
// `crop` when given.
void ReadCropLines(TDbfTb &lines, int index, const QString &padded, double &pieces, double &amount,
                   TCropLines *crop, QHash<std::uint32_t, std::pair<QString, QByteArray>> *placeOf)
{
    TLineShare share;
    const auto take = [&](bool keyed) {
        if (!LineShareOf(lines, share))
            return;
        pieces += share.pieces;
        amount += share.amount;
        if (!crop)
            return;
        const QByteArray key = keyed ? lines.Engine().CurrentKey() : QByteArray();
        crop->insert_or_assign(TOpenLotPlace{key, lines.RecNo()}, share);
        placeOf->insert(lines.RecNo(), {padded, key});
    };
    if (index > 0) {
        TIndexScope scope(lines, index);
        const QString key[1] = {padded};
        bool found = lines.FindKeyFields(key, TKeyFields{1, kLineCultivation});
        for (; found && !lines.Eof() && lines.GetFieldPadded(kLineCultivation) == padded; lines.Next())
            take(true);
    } else {
        TIndexScope scope(lines, 0);
        for (lines.First(); !lines.Eof(); lines.Next())
            if (lines.GetFieldPadded(kLineCultivation) == padded)
                take(false);
    }
}

// Brings the crops' lines in the memory up to order line `recno` as it is now.
void RetraceLine(TState &memo, TDbfTb &lines, int index, std::uint32_t recno)
{
    const auto at = memo.cropLineAt.constFind(recno);
    if (at != memo.cropLineAt.cend()) {
        const auto crop = memo.cropLines.find(at->first);
        if (crop != memo.cropLines.end())
            crop->erase(TOpenLotPlace{at->second, recno});
        memo.cropLineAt.erase(at);
    }
    TIndexScope scope(lines, std::max(index, 0));
    if (!lines.Engine().GoTo(recno))
        return;
    const QString padded = lines.GetFieldPadded(kLineCultivation);
    const auto crop = memo.cropLines.find(padded);
    TLineShare share;
    if (crop == memo.cropLines.end() || !LineShareOf(lines, share))
        return;
    const QByteArray key = index > 0 ? lines.Engine().CurrentKey() : QByteArray();
    crop->insert_or_assign(TOpenLotPlace{key, recno}, share);
    memo.cropLineAt.insert(recno, {padded, key});
}

// The revenue of each crop of `codes` from the priced order lines of the
// crop. With a memory the lines of each crop are kept: a later run reads
// again only the order lines posted since (by this program; when another
// wrote the table, all of them), and adds up the kept ones in the same order.
void UpdateCultivationRevenues(TDgAfsVbrVglkr &worker, const QStringList &codes, TState *memo)
{
    TDbfTb &lines = *worker.Table(TableIdORDREG);
    const int index = IndexNumberWithLeadingFields(lines, {kLineCultivation});
    if (memo) {
        auto &engine = lines.Engine();
        engine.Refresh();
        const bool logged = memo->linesLog && memo->linesLog->TablePath() == engine.Path() &&
                            memo->linesLog->Complete() && memo->linesIndex == index &&
                            std::uint64_t(std::uint32_t(engine.ChangeCounter() - memo->linesCounter)) ==
                                memo->linesLog->Posts();
        if (logged) {
            std::vector<std::uint32_t> written = memo->linesLog->Records();
            std::sort(written.begin(), written.end());
            written.erase(std::unique(written.begin(), written.end()), written.end());
            for (const std::uint32_t recno : written)
                RetraceLine(*memo, lines, index, recno);
        } else {
            memo->cropLines.clear();
            memo->cropLineAt.clear();
        }
    }
    for (const QString &code : codes) {
        if (IsBlank(code))
            continue;
        const QString padded = PaddedIn(lines, kLineCultivation, code);
        double pieces = 0, amount = 0;
        const auto kept = memo ? memo->cropLines.find(padded) : QHash<QString, TCropLines>::iterator();
        if (memo && kept != memo->cropLines.end()) {
            for (const auto &entry : *kept) {
                pieces += entry.second.pieces;
                amount += entry.second.amount;
            }
        } else if (memo) {
            ReadCropLines(lines, index, padded, pieces, amount, &*memo->cropLines.insert(padded, TCropLines{}),
                          &memo->cropLineAt);
        } else {
            ReadCropLines(lines, index, padded, pieces, amount, nullptr, nullptr);
        }
        if (IsNonZero(pieces) && IsNonZero(amount))
            SetCultivationRevenue(worker.Table(TableIdTEELT), code.trimmed(), pieces, amount);
    }
    if (memo) {
        auto &engine = lines.Engine();
        if (!memo->linesLog || memo->linesLog->TablePath() != engine.Path())
            memo->linesLog = std::make_unique<TTableWriteLog>(engine.Path());
        memo->linesLog->Clear();
        memo->linesCounter = engine.ChangeCounter();
        memo->linesIndex = index;
    }
}

}  // namespace

TDgAfsVbrVglkr::TDgAfsVbrVglkr(const QString &caption, int kind, bool *abortFlag)
    : TInvisibleBzg(caption, kind, abortFlag), m_abort(abortFlag)
{
    const int ids[] = {TableIdBEDRF,   TableIdPROD,   TableIdDAGPTY,  TableIdDAGBUY,  TableIdDAGSCD,
                       TableIdDAGTLT,  TableIdORDER,  TableIdORDREG,  TableIdORDSORT, TableIdVBNSCD,
                       TableIdLOCATIE, TableIdKARBEL, TableIdTEELT,   TableIdINSTEL};
    std::vector<TTableSpec> specs;
    for (int id : ids)
        specs.emplace_back(id);
    if (!OpenDbfTbls(QCoreApplication::instance(), specs, false, m_tables))
        throw std::runtime_error(kCheckTablesFailed);
}

TDgAfsVbrVglkr::~TDgAfsVbrVglkr() = default;

void TDgAfsVbrVglkr::Notify(const TStrList &batch)
{
    if (m_observer.Active())
        m_observer.Update(batch);
}

TDayStatementCheckResult CheckDayStatementsAgainstOrders(TDgAfsVbrVglkr &worker, int mode, const QString &company,
                                                         const QString &batchNumber, TDayStatementCheckMemory *memory)
{
    TDayStatementCheckResult result;
    worker.SetRunning(true);
    TDbfTb &lots = *worker.Table(TableIdDAGPTY);
    TDbfTb *lines = worker.Table(TableIdORDREG);
    TDbfTb *orders = worker.Table(TableIdORDER);
    TDbfTb *centres = worker.Table(TableIdLOCATIE);
    TDbfTb *carts = worker.Table(TableIdKARBEL);
    TDbfTb *settings = worker.Table(TableIdINSTEL);
    TIndexScope scope(lots, 1);
    QStringList numbers, companies;
    std::vector<TWorkItem> remembered;  // the work list from the memory, before `numbers`
    const bool oneBatch = !IsBlank(company) && !IsBlank(batchNumber);
    // The unattended check compares again only what changed since its last
    // run (see TDayStatementCheckMemory); when another table it reads
    // changed, or it has not run here before, it compares every batch.
    TDayStatementCheckMemory::TState *memo = memory && mode == 1 && !oneBatch ? memory->m_state.get() : nullptr;
    bool partial = false;
    if (memo) {
        const std::vector<TFileStamp> stamps = OtherTableStamps(worker);
        partial = memo->valid && memo->stamps == stamps;
        if (!partial)
            memory->Forget();
        // The batches as they are now, and from them the work list.
        CatchUpLots(*memo, *worker.Table(TableIdBEDRF), lots, worker.AbortFlag());
        if (memo->lotsKnown)
            ListOpenLots(*memo, settings, remembered);
        lots.SetIndexNr(1);
        memo->changedControl.clear();
        // The sales check's records are walked when something other than
        // these runs wrote them since; the runs' own writes are followed by
        // their record numbers.
        if (!partial) {
            memo->controlLetters = ControlDigests(&memo->controlRecords);
        } else if (!(memo->controlStamp == ControlStamp(memo->controlPath))) {
            QHash<QString, quint64> now = ControlDigests(&memo->controlRecords);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                if (memo->controlLetters.value(it.key()) != it.value())
                    memo->changedControl.insert(it.key());
            for (auto it = memo->controlLetters.cbegin(); it != memo->controlLetters.cend(); ++it)
                if (!now.contains(it.key()))
                    memo->changedControl.insert(it.key());
            memo->controlLetters = std::move(now);
            for (const QString &letter : std::as_const(memo->changedControl))
                memo->ControlChanged(letter);
        }
        memo->valid = false;  // until this run has ended well
    }
    if (oneBatch) {
        numbers << PaddedIn(lots, kLotNumber, batchNumber);
        companies << RightAlignedIn(company, lots.FieldSize(kLotCompany));
    } else if (!memo) {
        CollectDayStatementLotsToCheck(*worker.Table(TableIdBEDRF), lots, settings, numbers, companies, mode == 2,
                                       worker.AbortFlag());
    }
    const int fromMemory = int(remembered.size());
    const int listed = fromMemory + int(numbers.size());
    const auto count = [&] { return fromMemory + int(numbers.size()); };
    const int companyWidth = lots.FieldSize(kLotCompany);
    const int letterWidth = lots.FieldSize(kLotLetter);
    const auto noteKeys = [&](const QStringList &notes, std::vector<quint64> &keys) {
        for (const QString &note : notes)
            keys.push_back(LetterId(note.left(companyWidth), note.mid(companyWidth, letterWidth)));
    };
    TFileVVLen batchesFile(nullptr, kFileVVLenExport);
    TFileVVLen buyersFile(nullptr, kFileVVLenExport);
    const bool exporting = OpenDayStatementExportFiles(worker.Table(TableIdBEDRF), batchesFile, buyersFile);
    QStringList requeued;
    QStringList cultivationCodes;  // in the order met
    QSet<QString> cultivationCodeSet;
    const int ownPriceWidth = lots.FieldSize(kLotOwnPrice);
    const int perCartWidth = lots.FieldSize(kLotPackagesPerCart);
    const auto finish = [&] {
        worker.ReleaseSalesCheckTable();
        worker.CollectSalesCheckRecords(nullptr);
        if (exporting) {
            batchesFile.Close();
            buyersFile.Close();
        }
        worker.SetRunning(false);
    };
    std::vector<std::uint32_t> controlWritten;
    try {
        worker.HoldSalesCheckTable();
        if (memo)
            worker.CollectSalesCheckRecords(&controlWritten);
        TProgressScope progress(u"Controleren Dagafschriften"_s, count());
        for (int i = 0; i < count(); ++i) {
            const bool fromList = i < fromMemory;
            // Only read until a batch is put on the list again.
            const QString &listedCompany = fromList ? *remembered[std::size_t(i)].first : companies[i - fromMemory];
            const QString &listedLot = fromList ? remembered[std::size_t(i)].second->number : numbers[i - fromMemory];
            TLotMemo *carried =
                partial && i < listed
                    ? memo->Unchanged(fromList ? remembered[std::size_t(i)].second->lotKey
                                               : LetterKey(listedCompany, listedLot))
                    : nullptr;
            if (carried) {
                // Compared before and nothing it depends on changed since
                // (the digest of its note still counts it, so it is there).
                TLotMemo &kept = *carried;
                kept.listed = true;
                ++result.batches;
                ++result.carriedOver;
                ++result.written;
                result.approved += kept.approved ? 1 : 0;
                result.paid += kept.paid ? 1 : 0;
                for (const QString &code : kept.codes)
                    if (!cultivationCodeSet.contains(code)) {
                        cultivationCodeSet.insert(code);
                        cultivationCodes << code;
                    }
                if (exporting) {
                    lots.SetIndexNr(1);
                    if (FindLot(lots, listedCompany, listedLot)) {
                        TStrList batch;
                        lots.ReadRecordToList(batch, lots.FieldCount());
                        WriteDayStatementExportLines(*worker.Table(TableIdDAGSCD), *worker.Table(TableIdDAGBUY),
                                                     batchesFile, buyersFile, batch);
                    }
                }
                progress.Step(i + 1, count());
                continue;
            }
            const QString lotCompany = listedCompany;
            const QString lot = listedLot;
            const QString lotKey = fromList ? remembered[std::size_t(i)].second->lotKey : LetterKey(lotCompany, lot);
            lots.SetIndexNr(1);
            if (!FindLot(lots, lotCompany, lot)) {
                progress.Step(i + 1, count());
                continue;
            }
            ++result.batches;
            ++result.compared;
            TLotMemo next;
            std::vector<quint64> readLetters;  // LetterId
            QStringList lotCodes;
            TStrNumList pieces;
            const QString letter = lots.GetFieldPadded(kLotLetter);
            readLetters.push_back(LetterId(lotCompany, letter));
            next.controlLetter = ControlLetterKey(letter);
            QString version = lots.GetFieldPadded(kLotVersion);
            // A blank or "0" version is the first.
            if (IsZeroValue(FigureOf(version)))
                version = RightAlignedIn(u"1"_s, lots.FieldSize(kLotVersion));
            const QString auction = lots.GetFieldPadded(kLotAuction);
            const QString location = lots.GetFieldPadded(kLotLocation);
            TDifferenceFigures f;
            f.auctionCode = auction;
            f.location = location;
            f.packagesFree = IsAuctionCentreSwitch19(centres, auction, location);
            f.plusCartsFree = IsAuctionCentreSwitch20(centres, auction, location);
            f.vbnProduct = lots.GetFieldPadded(kLotVbn);
            f.packaging = lots.GetFieldPadded(kLotPackaging);
            f.quality = lots.GetFieldPadded(kLotQuality);
            for (int k = 0; k < 4; ++k)
                f.sortValues[std::size_t(k)] = lots.GetFieldPadded(kLotFirstSortValue + k);
            f.cartType = lots.GetFieldPadded(kLotCartType);
            f.versionIsOne = SameValue4(FigureOf(version), 1);
            const QString saleYmd = lots.GetFieldText(kLotSaleYmd).trimmed();
            const QString clock = lots.GetFieldPadded(kLotClock);
            const QString priceInstrument = lots.GetFieldPadded(kLotPriceInstrument);
            const bool final = lots.GetFieldText(kLotFinal).trimmed() == u"J"_s;
            const double turnover = FigureOf(lots.GetFieldText(kLotTurnover));
            const double lotPieces = FigureOf(lots.GetFieldText(kLotPieces));

            const TLetterTotals totals = SumDayStatementLetter(lots, lotCompany, letter, version, saleYmd, auction);
            f.letterPackages = totals.packages;
            f.letterPieces = totals.pieces;
            f.letterAveragePrice = totals.averagePrice;
            f.letterCarts = totals.carts;
            f.letterShelves = totals.shelves;
            lots.SetIndexNr(1);
            FindLot(lots, lotCompany, lot);

            TDayStatementMatch match;
            const bool matched = MatchDayStatementLine(nullptr, lines, orders, pieces, lotCodes, version, letter,
                                                       auction, YmdToDateText(saleYmd, 10), match, centres);
            for (const QString &code : lotCodes)
                if (!cultivationCodeSet.contains(code)) {
                    cultivationCodeSet.insert(code);
                    cultivationCodes << code;
                }
            next.codes = lotCodes;
            QString orderKey, lineNumber, product, transporter, salesMethod, companyLocation, deliveryStamp;
            QString deliveryYmd;
            double packagesPerCart = 0;
            if (matched) {
                orderKey = match.company + match.orderNumber;
                lineNumber = match.lineNumber;
                product = match.product;
                transporter = match.transporter;
                salesMethod = match.salesMethod;
                companyLocation = match.companyLocation;
                deliveryStamp = match.deliveryStamp;
                deliveryYmd = DateTextToYmd(match.deliveryDate);
                packagesPerCart = match.packagesPerCart;
                next.matchedLine = LineKey(orderKey, lineNumber);
                next.matchedPrice = match.price;
                f.salesMethod = match.salesMethod;
                f.orderPackages = match.packages;
                f.orderPieces = match.totalPieces;
                f.orderPrice = match.price;
                f.piecesPerPackage = match.piecesPerPackage;
                f.orderPackaging = match.packaging;
                f.orderQuality = match.quality;
                f.largeLot = match.largeLot;
                f.letterField = match.letterField;
                f.orderCarts = match.carts;
                f.orderShelves = match.layers;
                if (match.cartTypeMark && IsFreeShelvesAuction(auction)) {
                    double above = 0;
                    SumLayersAboveForLetterGroup(nullptr, carts, letter, above, FreeShelves(settings, auction),
                                                 orderKey);
                    f.orderShelves = above;
                }
                // The order line holds the product number in a wider field.
                TDbfTb *products = worker.Table(TableIdPROD);
                f.productVbn = GetProductVbnCode(products, RightAlignedIn(product, products->FieldSize(1)));
                std::array<QString, 4> flags, codes, regulations;
                GetVbnProductSortCodesAll(worker.Table(TableIdVBNSCD), nullptr, f.productVbn, flags, codes,
                                          regulations);
                TOrderLineSortValues values;
                GetOrderLineSortValues(worker.Table(TableIdORDSORT), orderKey, lineNumber, values, codes);
                for (int k = 0; k < 4; ++k)
                    f.orderSortValues[std::size_t(k)] =
                        IsBlank(codes[std::size_t(k)]) ? QString() : values.values[std::size_t(k)];
            }
            TCartFacts cart = FindCartLoading(worker, lotCompany, letter, version, auction);
            if (cart.found) {
                if (!matched)
                    f.largeLot = GetOrderLineLargeLotFlag(nullptr, lines, cart.orderKey, cart.line);
                const QString method = matched ? salesMethod : cart.salesMethod;
                if (IsClockSalesMethod(method) || IsDirectSalesMethod(method))
                    SumCartLoadingOfLetter(*carts, letter, cart);
                f.cartsFound = true;
                f.cartPackages = cart.packages;
                f.cartLayers = cart.layers;
                f.cartCount = cart.count;
            }
            TDifferenceOutcome outcome;
            QString takenQuality;  // the order line's, when the batch takes it
            bool lineFound = matched;
            if (matched) {
                outcome = BuildDifferenceCode(f);
                // Written with the batch's other fields (a matched batch is
                // always written).
                if (outcome.takeQuality)
                    takenQuality = PaddedIn(lots, kLotQuality, match.quality);
                if (outcome.collect) {
                    next.twice = true;
                    if (!requeued.contains(lot)) {
                        requeued << lot;
                        numbers << lot;
                        companies << lotCompany;
                    } else {
                        QStringList notes;
                        ListCartsOfLetter(carts, orderKey, lineNumber, notes, version, letter);
                        noteKeys(notes, readLetters);
                        if (!AllLettersApproved(lots, deliveryYmd, auction, notes))
                            outcome.difference = true;
                        lots.SetIndexNr(1);
                        FindLot(lots, lotCompany, lot);
                    }
                }
            } else {
                if (cart.found) {
                    TDeliveryNoteLineData data;
                    f.cartLineRead = ReadDeliveryNoteLineData(nullptr, lines, orders, pieces, cart.line,
                                                              cart.orderNumber, cart.company, data);
                    if (f.cartLineRead) {
                        // The payment belongs to the cart's own order line.
                        lineFound = true;
                        orderKey = cart.orderKey;
                        lineNumber = cart.line;
                        product = data.product;
                        transporter = data.transporter;
                        salesMethod = data.salesMethod;
                        companyLocation = data.companyLocation;
                        deliveryStamp = data.deliveryStamp;
                        packagesPerCart = data.packagesPerCart;
                    }
                }
                outcome = BuildUnmatchedDifferenceCode(f);
            }
            if (IsBlank(salesMethod))
                salesMethod = DefaultSalesMethodCode(priceInstrument, clock, auction);
            const bool write = mode == 1 || lineFound;
            if (write) {
                // The comparison's fields and the mark in one post (a post of
                // its own for each cost as much again: the lock, the index keys,
                // the journal); the record stays in edit while the crops' split
                // is made, as the mark comes after it.
                lots.EditWithRetry(kLotEditTimeoutMs);
                if (!takenQuality.isNull())
                    lots.SetFieldText(kLotQuality, takenQuality);
                lots.SetFieldText(kLotOwnProduct, PaddedIn(lots, kLotOwnProduct, product));
                lots.SetFieldText(kLotDifference, outcome.code);
                const QString ownPrice = IsNonZero(turnover) && IsNonZero(lotPieces)
                                             ? FormatFixed(turnover / lotPieces, ownPriceWidth, 5)
                                             : QString(ownPriceWidth, u' ');
                lots.SetFieldText(kLotOwnPrice, ownPrice);
                lots.SetFieldText(kLotTransporter, PaddedIn(lots, kLotTransporter, transporter));
                lots.SetFieldText(kLotPackagesPerCart, IsZeroValue(packagesPerCart)
                                                           ? QString(perCartWidth, u' ')
                                                           : FormatFixed(packagesPerCart, perCartWidth, 0));
                lots.SetFieldText(kLotSalesMethod, PaddedIn(lots, kLotSalesMethod, salesMethod));
                // The order's company location as it holds it: the per-location
                // reports seek the batches by it next to BEDRFLOC's codes.
                lots.SetFieldText(kLotCompanyLocation,
                                  companyLocation.leftJustified(lots.FieldSize(kLotCompanyLocation), u' ', true));
                try {
                    DistributeLotOverCrops(worker.Table(TableIdDAGTLT), lotCompany, lot, pieces, final, turnover,
                                           lotPieces);
                } catch (...) {
                    // Nothing of the batch is written: it stays open, and the
                    // next run compares it again.
                    lots.Cancel();
                    throw;
                }
                lots.SetFieldText(kLotMark, outcome.difference ? u"N"_s : u"J"_s);
                lots.Post();
                ++result.written;
                next.approved = !outcome.difference;
                if (!outcome.difference)
                    ++result.approved;
                TStrList batch;
                lots.ReadRecordToList(batch, lots.FieldCount());
                worker.Notify(batch);
                lots.SetIndexNr(1);
                FindLot(lots, lotCompany, lot);
                if (exporting)
                    WriteDayStatementExportLines(*worker.Table(TableIdDAGSCD), *worker.Table(TableIdDAGBUY),
                                                 batchesFile, buyersFile, batch);
            }
            bool recheck = outcome.recheck;
            if (final && recheck && matched) {
                QStringList notes;
                if (match.letterField == 0)
                    notes << lotCompany + letter + version;
                else
                    ListCartsOfLetter(carts, orderKey, lineNumber, notes, version, letter);
                noteKeys(notes, readLetters);
                const TLetterTotals sums = SumDayStatementLetters(lots, deliveryYmd, notes);
                recheck = ((IsMediationSalesMethod(salesMethod) || IsBoxSalesMethod(salesMethod)) &&
                           DifferentValue4(f.orderPrice, sums.averagePrice)) ||
                          DifferentValue4(f.orderPieces, sums.pieces) ||
                          DifferentValue4(f.orderPackages, sums.packages) ||
                          (DifferentValue4(f.orderCarts, sums.carts) && f.versionIsOne) ||
                          (f.cartType == u"002"_s && f.versionIsOne && DifferentValue4(f.orderShelves, sums.shelves));
                lots.SetIndexNr(1);
                FindLot(lots, lotCompany, lot);
            }
            if (final && lineFound && WithinSixtyDays(deliveryStamp.left(8), saleYmd)) {
                RegisterOrderLinePayment(lines, orderKey, lineNumber, !recheck, lots.GetFieldPadded(kLotOwnPrice));
                next.paid = !recheck;
                if (!recheck)
                    ++result.paid;
                if (memo) {
                    QStringList paymentLines;
                    RememberPaymentFields(*lines, orderKey, lineNumber, memo->lineStates, memo->linePrices,
                                          paymentLines);
                    for (const QString &line : std::as_const(paymentLines))
                        memo->LineChanged(line);
                    next.paidLine = LineKey(orderKey, lineNumber);
                    next.paidState = memo->lineStates.value(next.paidLine);
                }
            }
            if (memo) {
                // The batch's own record changed with what was written into it.
                lots.SetIndexNr(1);
                if (FindLot(lots, lotCompany, lot))
                    Retrace(*memo, lots, lots.RecNo(), false);  // its place on the list at the end
                for (const quint64 key : readLetters)
                    next.letters.emplace_back(key, memo->letters.value(key));
                next.twice = next.twice || requeued.contains(lot);
                next.listed = true;
                memo->Store(lotKey, std::move(next));
            }
            progress.Step(i + 1, count());
        }
        // Closed before the memory takes its stamp of the table.
        worker.ReleaseSalesCheckTable();
        worker.CollectSalesCheckRecords(nullptr);
        UpdateCultivationRevenues(worker, cultivationCodes, memo);
        if (memo) {
            // Batches approved or removed since are not asked about again:
            // what the run did not carry over or compare goes.
            for (auto it = memo->lots.begin(); it != memo->lots.end();) {
                if (!it->listed) {
                    memo->Unlink(it.key(), *it);
                    it = memo->lots.erase(it);
                } else {
                    it->listed = false;
                    ++it;
                }
            }
            memo->stamps = OtherTableStamps(worker);
            TakeInOwnPosts(*memo, lots);
            memo->controlStamp = ControlStamp(memo->controlPath);
            if (!UpdateControlDigests(memo->controlLetters, memo->controlRecords, std::move(controlWritten)))
                memo->controlLetters = ControlDigests(&memo->controlRecords);
            memo->changedControl.clear();
            memo->valid = !(worker.AbortFlag() && *worker.AbortFlag());
            memory->m_lastRun = result;
        }
    } catch (...) {
        if (memory)
            memory->Forget();
        finish();
        throw;
    }
    finish();
    return result;
}

void InstallDayStatementCheck()
{
    SetDayStatementCheck([](QObject *, int mode, const QString &, const QString &) {
        try {
            TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, mode == 1 ? 1 : 11);
            CheckDayStatementsAgainstOrders(worker, mode, QString(), QString(),
                                            mode == 1 ? &DayStatementCheckMemoryOf(DataDirectory) : nullptr);
            return true;
        } catch (const std::exception &error) {
            if (TheMessageLogger)
                TheMessageLogger->AddMessage(QString::fromLocal8Bit(error.what()), QStringList(), !BackgroundFlag,
                                             10);
            return false;
        }
    });
}
