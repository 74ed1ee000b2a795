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
constexpr int kLetter = 2;
constexpr int kVersion = 3;
constexpr int kAuction = 6;
constexpr int kClock = 7;
constexpr int kPriceInstrument = 9;
constexpr int kVbn = 10;
constexpr int kPieces = 11;
constexpr int kSaleYmd = 12;
constexpr int kTurnover = 15;
constexpr int kPackaging = 17;
constexpr int kFinal = 19;
constexpr int kLocation = 20;
constexpr int kQuality = 21;
constexpr int kOwnProduct = 25;
constexpr int kMark = 26;
constexpr int kDifference = 27;
constexpr int kFirstSortValue = 32;
constexpr int kOwnPrice = 42;
constexpr int kCompany = 43;
constexpr int kTransporter = 44;
constexpr int kCartType = 45;
constexpr int kPackagesPerCart = 46;
constexpr int kSalesMethod = 50;
constexpr int kCompanyLocation = 53;
const TKeyFields kLotKey{2, kCompany, kLotNumber};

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

double Value(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

QString Padded(const TDbfTb &table, int field, const QString &value)
{
    return PadRight(value.trimmed(), std::uint16_t(table.FieldSize(field)), u' ');
}

QString RightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}

bool FindLot(TDbfTb &lots, const QString &company, const QString &lot)
{
    const QString key[2] = {company, lot};
    return lots.FindKeyFields(key, kLotKey) && !lots.Eof() && lots.GetFieldPadded(kCompany) == company &&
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
    const QString paddedCompany = Padded(carts, kCartCompany, company);
    const QString paddedLetter = Padded(carts, kCartLetter, letter);
    const QString paddedVersion = RightIn(version, carts.FieldSize(kCartVersion));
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
        facts.packages = Value(carts.GetFieldText(kCartPackages));
        facts.layers = Value(carts.GetFieldText(kCartLayers));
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
    const QString key[3] = {Padded(carts, kCartMainLetter, letter), facts.orderKey, facts.line};
    bool found = carts.FindKeyFields(key, TKeyFields{3, kCartMainLetter, kCartOrderKey, kCartLine});
    double packages = 0, layers = 0;
    QSet<QString> numbers;
    for (; found && !carts.Eof(); carts.Next()) {
        if (carts.GetFieldPadded(kCartMainLetter) != key[0] || carts.GetFieldPadded(kCartOrderKey) != key[1] ||
            carts.GetFieldPadded(kCartLine) != key[2])
            break;
        packages += Value(carts.GetFieldText(kCartPackages));
        layers += Value(carts.GetFieldText(kCartLayers));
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

TFileStamp StampOf(const QString &directory, const QString &tableFile)
{
    TFileStamp stamp;
    const QString path = plonix::os::ResolvePath(directory, tableFile);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        stamp.header = file.read(32);
    StatFile(path, stamp.size, stamp.changed);
    QString memo = tableFile;
    memo.chop(1);
    memo += tableFile.endsWith(u'F') ? u'T' : u't';
    StatFile(plonix::os::ResolvePath(directory, memo), stamp.memoSize, stamp.memoChanged);
    return stamp;
}

TFileStamp StampOf(const TDbfTb &table) { return StampOf(table.DatabaseName(), table.TableName()); }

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

TFileStamp ControlStamp()
{
    TTableLocation control;
    if (TableIdCONTROLE <= 0 || !ResolveTableLocation(DataDirectory, TableNameOf(TableIdCONTROLE), control))
        return TFileStamp{};
    return StampOf(control.databaseName, control.tableFile);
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

quint64 RecordHash(const TDbfTb &lots)
{
    const auto &engine = lots.Engine();
    return quint64(qHashBits(engine.RecordBuffer(), size_t(engine.RecordLength()), 0));
}

// The digest of each delivery note (company + letter, all versions): the sum
// of the hashes of its batch records, so it changes with any batch of it.
QHash<QString, quint64> LetterDigests(TDbfTb &lots)
{
    QHash<QString, quint64> digests;
    TIndexScope scope(lots, 0);
    for (lots.First(); !lots.Eof(); lots.Next()) {
        const QString company = lots.GetFieldText(kCompany);
        const QString letter = lots.GetFieldText(kLetter);
        if (IsBlank(company) && IsBlank(letter))
            continue;
        digests[LetterKey(company, letter)] += RecordHash(lots);
    }
    return digests;
}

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
                           QHash<QString, QString> &states, QHash<QString, double> &prices)
{
    const auto remember = [&](const QString &line) {
        const QString state = PaymentState(lines);
        states.insert(line, state);
        prices.insert(line, TextToFloat(state.section(u'|', 0, 0)));
    };
    namespace lf = order_line_fields;
    if (IsBlank(lineNumber))
        return;
    TIndexScope scope(lines, order_line_indexes::kKey);
    const QString key[2] = {orderKey, RightIn(lineNumber, lines.FieldSize(lf::kLineNumber))};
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
    std::vector<std::pair<QString, quint64>> letters;  // the notes it read, with their digest after it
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
};

}  // namespace

struct TDayStatementCheckMemory::TState {
    bool valid = false;
    std::vector<TFileStamp> stamps;
    TFileStamp lotsStamp;
    QHash<QString, quint64> letters;
    QHash<QString, QString> lineStates;
    QHash<QString, double> linePrices;  // the unit price of lineStates' lines, read
    QHash<QString, TLotMemo> lots;  // company|batch number
    TFileStamp controlStamp;
    QHash<QString, quint64> controlLetters;  // at the end of the last run
    QHash<quint32, TControlRecord> controlRecords;  // what each record added to them
    QSet<QString> changedControl;            // notes whose sales check records changed since

    // What the last comparison of the batch left, when comparing it again
    // would write what it holds; none otherwise.
    TLotMemo *Unchanged(const QString &lotKey)
    {
        const auto memo = lots.find(lotKey);
        if (memo == lots.end() || memo->twice || changedControl.contains(memo->controlLetter))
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

void UpdateCultivationRevenues(TDgAfsVbrVglkr &worker, const QStringList &codes)
{
    TDbfTb &lines = *worker.Table(TableIdORDREG);
    const int index = IndexNumberWithLeadingFields(lines, {kLineCultivation});
    for (const QString &code : codes) {
        if (IsBlank(code))
            continue;
        const QString padded = Padded(lines, kLineCultivation, code);
        double pieces = 0, amount = 0;
        const auto add = [&] {
            if (IsNonZero(Value(lines.GetFieldText(kLinePrice)))) {
                pieces += Value(lines.GetFieldText(kLineTotalPieces));
                amount += Value(lines.GetFieldText(kLineAmount));
            }
        };
        if (index > 0) {
            TIndexScope scope(lines, index);
            const QString key[1] = {padded};
            bool found = lines.FindKeyFields(key, TKeyFields{1, kLineCultivation});
            for (; found && !lines.Eof() && lines.GetFieldPadded(kLineCultivation) == padded; lines.Next())
                add();
        } else {
            TIndexScope scope(lines, 0);
            for (lines.First(); !lines.Eof(); lines.Next())
                if (lines.GetFieldPadded(kLineCultivation) == padded)
                    add();
        }
        if (IsNonZero(pieces) && IsNonZero(amount))
            SetCultivationRevenue(worker.Table(TableIdTEELT), code.trimmed(), pieces, amount);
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
    const bool oneBatch = !IsBlank(company) && !IsBlank(batchNumber);
    if (oneBatch) {
        numbers << Padded(lots, kLotNumber, batchNumber);
        companies << RightIn(company, lots.FieldSize(kCompany));
    } else {
        CollectDayStatementLotsToCheck(*worker.Table(TableIdBEDRF), lots, settings, numbers, companies, mode == 2,
                                       worker.AbortFlag());
    }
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
        if (!partial || !(memo->lotsStamp == StampOf(lots)))
            memo->letters = LetterDigests(lots);
        memo->changedControl.clear();
        // The sales check's records are walked when something other than
        // these runs wrote them since; the runs' own writes are followed by
        // their record numbers.
        if (!partial) {
            memo->controlLetters = ControlDigests(&memo->controlRecords);
        } else if (!(memo->controlStamp == ControlStamp())) {
            QHash<QString, quint64> now = ControlDigests(&memo->controlRecords);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                if (memo->controlLetters.value(it.key()) != it.value())
                    memo->changedControl.insert(it.key());
            for (auto it = memo->controlLetters.cbegin(); it != memo->controlLetters.cend(); ++it)
                if (!now.contains(it.key()))
                    memo->changedControl.insert(it.key());
            memo->controlLetters = std::move(now);
        }
        memo->valid = false;  // until this run has ended well
    }
    const int listed = numbers.size();
    const int companyWidth = lots.FieldSize(kCompany);
    const int letterWidth = lots.FieldSize(kLetter);
    const auto noteKeys = [&](const QStringList &notes, std::vector<QString> &keys) {
        for (const QString &note : notes)
            keys.push_back(LetterKey(note.left(companyWidth), note.mid(companyWidth, letterWidth)));
    };
    TFileVVLen batchesFile(nullptr, kFileVVLenExport);
    TFileVVLen buyersFile(nullptr, kFileVVLenExport);
    const bool exporting = OpenDayStatementExportFiles(worker.Table(TableIdBEDRF), batchesFile, buyersFile);
    QStringList requeued;
    QStringList cultivationCodes;
    const int ownPriceWidth = lots.FieldSize(kOwnPrice);
    const int perCartWidth = lots.FieldSize(kPackagesPerCart);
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
        TProgressScope progress(u"Controleren Dagafschriften"_s, numbers.size());
        for (int i = 0; i < numbers.size(); ++i) {
            const QString lotCompany = companies[i];
            const QString lot = numbers[i];
            const QString lotKey = LetterKey(lotCompany, lot);
            TLotMemo *carried = partial && i < listed ? memo->Unchanged(lotKey) : nullptr;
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
                    if (!cultivationCodes.contains(code))
                        cultivationCodes << code;
                if (exporting) {
                    lots.SetIndexNr(1);
                    if (FindLot(lots, lotCompany, lot)) {
                        TStrList batch;
                        lots.ReadRecordToList(batch, lots.FieldCount());
                        WriteDayStatementExportLines(*worker.Table(TableIdDAGSCD), *worker.Table(TableIdDAGBUY),
                                                     batchesFile, buyersFile, batch);
                    }
                }
                progress.Step(i + 1, numbers.size());
                continue;
            }
            lots.SetIndexNr(1);
            if (!FindLot(lots, lotCompany, lot)) {
                progress.Step(i + 1, numbers.size());
                continue;
            }
            ++result.batches;
            ++result.compared;
            const quint64 hashBefore = memo ? RecordHash(lots) : 0;
            TLotMemo next;
            std::vector<QString> readLetters;
            QStringList lotCodes;
            TStrNumList pieces;
            const QString letter = lots.GetFieldPadded(kLetter);
            readLetters.push_back(LetterKey(lotCompany, letter));
            next.controlLetter = ControlLetterKey(letter);
            QString version = lots.GetFieldPadded(kVersion);
            // A blank or "0" version is the first.
            if (IsZeroValue(Value(version)))
                version = RightIn(u"1"_s, lots.FieldSize(kVersion));
            const QString auction = lots.GetFieldPadded(kAuction);
            const QString location = lots.GetFieldPadded(kLocation);
            TDifferenceFigures f;
            f.auctionCode = auction;
            f.location = location;
            f.packagesFree = IsAuctionCentreSwitch19(centres, auction, location);
            f.plusCartsFree = IsAuctionCentreSwitch20(centres, auction, location);
            f.vbnProduct = lots.GetFieldPadded(kVbn);
            f.packaging = lots.GetFieldPadded(kPackaging);
            f.quality = lots.GetFieldPadded(kQuality);
            for (int k = 0; k < 4; ++k)
                f.sortValues[std::size_t(k)] = lots.GetFieldPadded(kFirstSortValue + k);
            f.cartType = lots.GetFieldPadded(kCartType);
            f.versionIsOne = SameValue4(Value(version), 1);
            const QString saleYmd = lots.GetFieldText(kSaleYmd).trimmed();
            const QString clock = lots.GetFieldPadded(kClock);
            const QString priceInstrument = lots.GetFieldPadded(kPriceInstrument);
            const bool final = lots.GetFieldText(kFinal).trimmed() == u"J"_s;
            const double turnover = Value(lots.GetFieldText(kTurnover));
            const double lotPieces = Value(lots.GetFieldText(kPieces));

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
                if (!cultivationCodes.contains(code))
                    cultivationCodes << code;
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
                f.productVbn = GetProductVbnCode(products, RightIn(product, products->FieldSize(1)));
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
            bool lineFound = matched;
            if (matched) {
                outcome = BuildDifferenceCode(f);
                if (outcome.takeQuality)
                    lots.SetFieldAndPost(kQuality, Padded(lots, kQuality, match.quality));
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
                lots.SetFieldAndPost(kOwnProduct, Padded(lots, kOwnProduct, product));
                lots.SetFieldAndPost(kDifference, outcome.code);
                const QString ownPrice = IsNonZero(turnover) && IsNonZero(lotPieces)
                                             ? FormatFixed(turnover / lotPieces, ownPriceWidth, 5)
                                             : QString(ownPriceWidth, u' ');
                lots.SetFieldAndPost(kOwnPrice, ownPrice);
                lots.SetFieldAndPost(kTransporter, Padded(lots, kTransporter, transporter));
                lots.SetFieldAndPost(kPackagesPerCart, IsZeroValue(packagesPerCart)
                                                           ? QString(perCartWidth, u' ')
                                                           : FormatFixed(packagesPerCart, perCartWidth, 0));
                lots.SetFieldAndPost(kSalesMethod, Padded(lots, kSalesMethod, salesMethod));
                // The order's company location as it holds it: the per-location
                // reports seek the batches by it next to BEDRFLOC's codes.
                lots.SetFieldAndPost(kCompanyLocation,
                                     companyLocation.leftJustified(lots.FieldSize(kCompanyLocation), u' ', true));
                DistributeLotOverCrops(worker.Table(TableIdDAGTLT), lotCompany, lot, pieces, final, turnover,
                                       lotPieces);
                lots.SetFieldAndPost(kMark, outcome.difference ? u"N"_s : u"J"_s);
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
                RegisterOrderLinePayment(lines, orderKey, lineNumber, !recheck, lots.GetFieldPadded(kOwnPrice));
                next.paid = !recheck;
                if (!recheck)
                    ++result.paid;
                if (memo) {
                    RememberPaymentFields(*lines, orderKey, lineNumber, memo->lineStates, memo->linePrices);
                    next.paidLine = LineKey(orderKey, lineNumber);
                    next.paidState = memo->lineStates.value(next.paidLine);
                }
            }
            if (memo) {
                // The batch's own record changed with what was written into it.
                lots.SetIndexNr(1);
                if (FindLot(lots, lotCompany, lot))
                    memo->letters[readLetters.front()] += RecordHash(lots) - hashBefore;
                for (const QString &key : readLetters)
                    next.letters.emplace_back(key, memo->letters.value(key));
                next.twice = next.twice || requeued.contains(lot);
                next.listed = true;
                memo->lots[lotKey] = std::move(next);
            }
            progress.Step(i + 1, numbers.size());
        }
        // Closed before the memory takes its stamp of the table.
        worker.ReleaseSalesCheckTable();
        worker.CollectSalesCheckRecords(nullptr);
        UpdateCultivationRevenues(worker, cultivationCodes);
        if (memo) {
            // Batches approved or removed since are not asked about again:
            // what the run did not carry over or compare goes.
            for (auto it = memo->lots.begin(); it != memo->lots.end();) {
                if (!it->listed) {
                    it = memo->lots.erase(it);
                } else {
                    it->listed = false;
                    ++it;
                }
            }
            memo->stamps = OtherTableStamps(worker);
            memo->lotsStamp = StampOf(lots);
            memo->controlStamp = ControlStamp();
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
