// A pass killed while it reads: a child process runs the unattended pass over
// a receive folder of day statements and is killed (SIGKILL) at a random
// moment; the next pass takes over the dead pass's lock items, puts back what
// it left in its work folder and reads the rest. Every file ends exactly once
// in "Verwerkt" and the bookings are those of one pass. Received files whose
// names no reader can use go to "Ongeldig" once, under a safe name.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/tables/locks_counters.h"
#include "edi/file_moves.h"
#include "edi/cycle/florecom_intake.h"
#include "platform/os/log_directory.h"
#include "products/product_installation.h"
#include "platform/os/system_info.h"
#include "testing/edifact_counts.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

const char *const kChildData = "PLONIX_PASS_CHILD_DATA";
const char *const kChildLog = "PLONIX_PASS_CHILD_LOG";

// One definitive day statement of delivery note `note` with one batch and
// one known buyer.
QByteArray Statement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+C" + number +
           "'UNH+M" + number + "+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+47'DTM+137:202603101125:203'"
           "PGI+1+1:::" + number + "'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
           "LOC+16+3'CTA+MC+12'PAT+1+A:150'PIA+5+12345:161'PRI+AAD:0.35'"
           "PAC+10+:2+575::172'MEA+AAE+X+1:50'PAC+2+:3+003::146'MEA+AAE+X+4:5'"
           "RFF+ACL:" + number + "'IMD+B+S20+040'"
           "LIN+1+ACT++1:1+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'NAD+BY+301::160++Koper'"
           "UNT+30+M" + number + "'UNZ+1+C" + number + "'";
}

// The child's side: the unattended pass over the parent's data directory,
// in a process of its own, until it is killed or ends.
TEST(KilledPassChild, DISABLED_RunPass)
{
    const QString data = qEnvironmentVariable(kChildData);
    ASSERT_FALSE(data.isEmpty());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = data;
    CurrentCompanyNumber = u"001"_s;
    SetProgramLogFilePath(qEnvironmentVariable(kChildLog));
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    ASSERT_TRUE(ok);
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    TInteractionScope<TScriptedInteraction> interaction;
    InstallCompanyServices();
    InstallMessageProcessingSteps();
    InstallFlorecomProductLookups();
    SetEdiClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    SetEdiClock({});
    TheMessageLogger.reset();
    TheDictionaryTable.reset();
}

class KilledPassTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Koper bekend"_s}, {20, u"   301"_s}});
        Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"S20"_s}, {4, u" 1"_s}});
    }

    std::unique_ptr<QProcess> StartChildPass()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromUtf8(kChildData), DataDirectory);
        env.insert(QString::fromUtf8(kChildLog), m_dir.Root() + u"/child.log"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath().isEmpty() ? m_self
                                                                          : QCoreApplication::applicationFilePath(),
                       {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=KilledPassChild.DISABLED_RunPass"_s});
        return process;
    }

    // Starts the child pass, waits until it has begun reading (`started`),
    // kills it up to `maxDelayMs` later and answers whether it was killed
    // while it still ran. A kill that came after the pass had ended halves
    // `maxDelayMs` for the next round: how long a pass takes depends on the
    // machine and on the build, and a fixed window would let a faster pass
    // end before every kill.
    bool KillChildPassWhileReading(const std::function<bool()> &started, int &maxDelayMs)
    {
        auto child = StartChildPass();
        EXPECT_TRUE(child->waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!started() && child->state() == QProcess::Running && waited.elapsed() < 60000) {
            QThread::msleep(2);
        }
        QThread::msleep(QRandomGenerator::global()->bounded(0, maxDelayMs));
        const bool running = child->state() == QProcess::Running;
        ::kill(pid_t(child->processId()), SIGKILL);
        EXPECT_TRUE(child->waitForFinished(10000));
        const bool killed = running && child->exitStatus() == QProcess::CrashExit;
        if (!killed)
            maxDelayMs = std::max(1, maxDelayMs / 2);
        return killed;
    }

    // Starts the child pass, waits until it has begun reading (`started`),
    // kills it `delayMs` later and answers whether it still ran then.
    bool KillChildPassAfter(const std::function<bool()> &started, int delayMs)
    {
        auto child = StartChildPass();
        EXPECT_TRUE(child->waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!started() && child->state() == QProcess::Running && waited.elapsed() < 60000) {
            QThread::msleep(1);
        }
        QThread::msleep(delayMs);
        const bool running = child->state() == QProcess::Running;
        ::kill(pid_t(child->processId()), SIGKILL);
        EXPECT_TRUE(child->waitForFinished(10000));
        return running && child->exitStatus() == QProcess::CrashExit;
    }

    // Every file below the receive folder (work folders too), by folder.
    QStringList FilesBelowReceive() const
    {
        QStringList files;
        QDirIterator it(m_receive, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(u"/Log/"_s)) {
                files << path.mid(m_receive.size());
            }
        }
        files.sort();
        return files;
    }

    // Whether the child has begun reading: a file has left the receive
    // folder's top.
    bool ReadingStarted(int placed, const QString &pattern = QStringLiteral("dag*.edi")) const
    {
        return QDir(m_receive).entryList({pattern}, QDir::Files).size() < placed;
    }

    int BookedBatches(QSet<QString> *notes)
    {
        int count = 0;
        auto table = Open(u"DAGPTY"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!IsBlank(table->GetFieldText(1))) {
                ++count;
                notes->insert(table->GetFieldText(2).trimmed());
            }
        }
        return count;
    }

    QString m_self = QFile::decodeName(QByteArray(program_invocation_name));
};

TEST_F(KilledPassTest, APassKilledWhileReadingLosesNoFileAndReadsNoneTwice)
{
    constexpr int kRounds = 5;
    constexpr int kFiles = 40;
    int killedWhileReading = 0;
    int maxDelayMs = 30;
    QStringList expected;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < kFiles; ++i) {
            const int note = 100000 + round * 100 + i;
            const QString name = u"dag%1.edi"_s.arg(note);
            Touch(m_receive + name, m_now, Statement(note));
            expected << u"Verwerkt/"_s + name;
        }
        // Somewhere in the middle of the files: the pass reads them in a few
        // tens of milliseconds.
        if (KillChildPassWhileReading([&] { return ReadingStarted(kFiles); }, maxDelayMs) &&
            !QDir(m_receive).entryList({u"dag*.edi"_s}, QDir::Files).isEmpty()) {
            ++killedWhileReading;
        }

        // The next pass, in this process.
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        expected.sort();
        EXPECT_EQ(FilesBelowReceive(), expected) << "every file once in Verwerkt, nothing left behind";
    }
    EXPECT_GT(killedWhileReading, 0) << "no round killed the pass while it read";
    QSet<QString> notes;
    EXPECT_EQ(BookedBatches(&notes), kRounds * kFiles) << "one batch per statement";
    EXPECT_EQ(notes.size(), kRounds * kFiles);
    EXPECT_EQ(Fields(u"DAGBUY"_s, 1).size(), kRounds * kFiles) << "one buyer line per statement";
    EXPECT_TRUE(LockTableItem(NewLockWindowId(), u"EDIVERWERKEN_MAIN"_s, kLockAcquire, false))
        << "no lock item of a killed pass is left blocking";
}

// Web-shop order files, the pass killed at every 10 ms of their import:
// each file ends exactly once in Verwerkt, never under a work name outside
// the receive folder nor over another file of its name.
TEST_F(KilledPassTest, WebshopFilesOfAPassKilledAtAnyMomentEndEachInOnePlace)
{
    QDir().mkpath(m_receive + u"Verwerkt"_s);
    Add(u"RELATIE"_s, {{1, u"  1234"_s}, {3, u"Bloemenhandel Jansen"_s}});
    Add(u"AANB"_s, {{1, u"001"_s}, {2, u"   123"_s}, {9, u"EUR"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {4, u"Rozen rood"_s}, {8, u"005"_s}, {9, u"   575"_s},
                     {10, u"10"_s}, {11, u"5"_s}, {12, u"2"_s}});
    constexpr int kFiles = 12;
    constexpr int kSteps = 10;
    QStringList expected;
    int killedWhileImporting = 0;
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step * 10);
        for (int i = 0; i < kFiles; ++i) {
            // The same names every round: a file of a later round goes
            // beside the one of that name already processed.
            const QString name = u"web%1.csv"_s.arg(i);
            Touch(m_receive + name, m_now,
                  "Kop;1234;REF-" + QByteArray::number(step * 100 + i) + ";25-12-2026\r\n"
                  "Reg;001   123;1;P100;25;10;1\r\n");
        }
        if (KillChildPassAfter([&] { return ReadingStarted(kFiles, u"*.csv"_s); }, step * 10) &&
            !QDir(m_receive).entryList({u"*.csv"_s}, QDir::Files).isEmpty())
            ++killedWhileImporting;

        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        const QStringList files = FilesBelowReceive();
        EXPECT_EQ(files.size(), (step + 1) * kFiles) << files.join(u"\n"_s).toStdString();
        for (const QString &file : files)
            EXPECT_TRUE(file.startsWith(u"Verwerkt/web"_s) && file.endsWith(u".csv"_s)) << file.toStdString();
    }
    EXPECT_GT(killedWhileImporting, 0) << "no round killed the pass while it imported";
}

// A FlorEcom order of `lines` lines for company 001 (EAN 8712345000008),
// order number `number`.
QByteArray Order(int number, int lines)
{
    const QByteArray id = QByteArray::number(number);
    QByteArray text = "UNB+UNOA:2+8711111000001:14+8712345000008:14+260310:1130+O" + id +
                      "'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+K" + id + ":1+9'DTM+137:202603101015:203'";
    for (int n = 1; n <= lines; ++n) {
        text += "LIN+" + QByteArray::number(n) + "++123:VBN'QTY+21:" + QByteArray::number(n) +
                ":003'NAD+BY+8711111000001:160:9'CTA+IC+:Piet'COM+0297123456:TE'NAD+SE+8712345000008:160:9'"
                "CCI+++S20:161:VBN'CAV+40:161:VBN'RCS+999+011:161:VBN:Snel+D01'";
    }
    return testing_edifact::WithSegmentCounts(text + "UNS+S'UNT+30+1'UNZ+1+O" + id + "'");
}

// A day statement of note `note` with two batches of two buyers each.
QByteArray TwoBatchStatement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    QByteArray text = "UNB+UNOA:2+02+8712345000008:14+260310:1130+C" + number + "'UNH+M" + number +
                      "+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+47'DTM+137:202603101125:203'";
    int line = 0;
    for (const char *sequence : {"1", "2"}) {
        text += QByteArray("PGI+1+") + sequence + ":::" + number +
                "'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'PIA+5+12345:161'PRI+AAD:0.35'"
                "PAC+10+:2+575::172'MEA+AAE+X+1:50'IMD+B+S20+040'";
        for (const char *buyer : {"301", "302"}) {
            ++line;
            text += "LIN+" + QByteArray::number(line) + "+ACT++1:" + QByteArray::number(line) +
                    "+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:" + QByteArray::number(line) + "'NAD+BY+" + buyer +
                    "::160++Koper'";
        }
    }
    return text + "UNT+40+M" + number + "'UNZ+1+C" + number + "'";
}

// The kill test over orders and day statements: a few rounds in the suite,
// more with PLONIX_KILL_ROUNDS.
int KillRounds(int quick)
{
    const int asked = qEnvironmentVariableIntValue("PLONIX_KILL_ROUNDS");
    return asked > 0 ? asked : quick;
}

TEST_F(KilledPassTest, APassKilledWhileItStoresOrdersAndDayStatementsLeavesNothingHalfStoredLostOrTwice)
{
    Add(u"RELATIE"_s, {{1, u"    11"_s}, {3, u"Bloemenhandel"_s}, {22, u"8711111000001"_s}});
    SetField(u"BEDRF"_s, 30, u"8712345000008"_s);
    InstallFlorecomProductLookups();
    const int rounds = KillRounds(3);
    constexpr int kOrders = 12;
    constexpr int kLines = 15;
    constexpr int kStatements = 12;
    int killedWhileReading = 0;
    int killedWhileStoringAnOrder = 0;
    int maxDelayMs = 300;
    QStringList expected;
    // A kill lands at a random moment: the rounds go on (up to four times as
    // many) until one has killed the pass while it read. What was booked is
    // counted over the rounds that ran.
    int ran = 0;
    for (int round = 0; round < rounds || (killedWhileReading == 0 && round < 4 * rounds); ++round) {
        SCOPED_TRACE(round);
        ++ran;
        for (int i = 0; i < kOrders; ++i) {
            const int number = round * 100 + i;
            const QString name = u"ord%1.edi"_s.arg(number);
            Touch(m_receive + name, m_now, Order(number, kLines));
            expected << u"Verwerkt/"_s + name;
        }
        for (int i = 0; i < kStatements; ++i) {
            const int note = 200000 + round * 100 + i;
            const QString name = u"dag%1.edi"_s.arg(note);
            Touch(m_receive + name, m_now, TwoBatchStatement(note));
            expected << u"Verwerkt/"_s + name;
        }
        // Anywhere from the day statements to the last order.
        if (KillChildPassWhileReading([&] { return ReadingStarted(kOrders + kStatements, u"*.edi"_s); }, maxDelayMs))
            ++killedWhileReading;
        // How the kill found the orders: one marked as being read was cut
        // off while it was stored.
        if (Fields(u"FEORD"_s, 18).contains(u"O"_s))
            ++killedWhileStoringAnOrder;

        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        expected.sort();
        EXPECT_EQ(FilesBelowReceive(), expected) << "every file once in Verwerkt, nothing left behind";
    }
    EXPECT_GT(killedWhileReading, 0) << "no round killed the pass while it read";
    RecordProperty("killed_while_storing_an_order", killedWhileStoringAnOrder);
    std::printf("%d of %d rounds killed the pass while it stored an order\n", killedWhileStoringAnOrder, ran);

    // Every order once, whole and marked complete: its lines 1 to kLines,
    // each with its characteristic, requirement and two parties.
    std::map<QString, QStringList> lines;
    {
        auto table = Open(u"FEORDR"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!IsBlank(table->GetFieldText(1)))
                lines[table->GetFieldText(1).trimmed()] << table->GetFieldText(2).trimmed();
        }
    }
    QStringList wanted;
    for (int n = 1; n <= kLines; ++n)
        wanted << QString::number(n);
    EXPECT_EQ(int(lines.size()), ran * kOrders) << "every order";
    for (auto &[key, numbers] : lines) {
        std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(numbers, wanted) << key.toStdString();
    }
    EXPECT_EQ(Fields(u"FEORD"_s, 3).size(), ran * kOrders) << "one header per order";
    EXPECT_EQ(Fields(u"FEORD"_s, 18).filter(u"O"_s).size(), 0) << "no order left marked as being read";
    EXPECT_EQ(Fields(u"FEORDS"_s, 1).size(), ran * kOrders * kLines);
    EXPECT_EQ(Fields(u"FEORDL"_s, 1).size(), ran * kOrders * kLines);
    EXPECT_EQ(Fields(u"FEORDRC"_s, 1).size(), ran * kOrders * kLines * 2);

    // Every batch once with its two buyers, its totals those of its lines.
    QSet<QString> notes;
    EXPECT_EQ(BookedBatches(&notes), ran * kStatements * 2);
    EXPECT_EQ(notes.size(), ran * kStatements);
    EXPECT_EQ(Fields(u"DAGBUY"_s, 1).size(), ran * kStatements * 4);
    std::map<QString, double> packages;
    {
        auto buyers = Open(u"DAGBUY"_s);
        buyers->SetIndexNr(0);
        for (buyers->First(); !buyers->Eof(); buyers->Next()) {
            if (!IsBlank(buyers->GetFieldText(1)))
                packages[buyers->GetFieldText(1).trimmed()] += TextToFloat(buyers->GetFieldText(8));
        }
        auto batches = Open(u"DAGPTY"_s);
        batches->SetIndexNr(0);
        for (batches->First(); !batches->Eof(); batches->Next()) {
            if (IsBlank(batches->GetFieldText(1)))
                continue;
            const QString batch = batches->GetFieldText(1).trimmed();
            EXPECT_EQ(TextToFloat(batches->GetFieldText(13)), packages[batch]) << batch.toStdString();
        }
    }
    EXPECT_EQ(Fields(u"RELATIE"_s, 1).size(), 3) << "the buyer relation, 301's and 302's made once";
    SetFlorecomProductLookups({});
}

// A positive acknowledgement of delivery note `note`, letter A, from FH.
QByteArray KilledPassAcknowledgement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+R" + number +
           "'UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB" + number + "+9'DTM+137:202603101125:203'RFF+ACL:" + number +
           "'ERC+000'RFF+ACL:" + number + ":A'UNT+7+1'UNZ+1+R" + number + "'";
}

// The relation data of buyer `buyer` (an EAN code of its own).
QByteArray KilledPassRelationData(int buyer)
{
    const QByteArray number = QByteArray::number(buyer);
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+P" + number +
           "'UNH+1+PRODAT:D:96A:UN:DF1010'BGM+Z01+1+9'LIN+1'NAD+BY+87123" + number.rightJustified(8, '0') +
           ":160:9++Koper " + number + "+Weg 1+Aalsmeer++1431AB+NL'RFF+IT:" + number + ":1'UNT+6+1'UNZ+1+P" +
           number + "'";
}

// The pass killed at every 10 ms step over a receive folder of every kind
// of file (day statements, acknowledgements, relation data, FlorEcom
// orders, web-shop orders and an XML order file no step of this pass
// reads), with the names of the earlier rounds, so that every file meets
// one of its name where it goes: after the next pass each file is in
// exactly one place - never under no name, never twice, never over
// another, never left in a work folder. A few steps here; PLONIX_KILL_STEPS
// sweeps further (tools/kill_pass_sweep.sh).
TEST_F(KilledPassTest, AMixedFolderOfAPassKilledAtEvery10MsEndsEachFileInExactlyOnePlace)
{
    Add(u"RELATIE"_s, {{1, u"    11"_s}, {3, u"Bloemenhandel"_s}, {22, u"8711111000001"_s}});
    Add(u"RELATIE"_s, {{1, u"  1234"_s}, {3, u"Bloemenhandel Jansen"_s}});
    Add(u"AANB"_s, {{1, u"001"_s}, {2, u"   123"_s}, {9, u"EUR"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {4, u"Rozen rood"_s}, {8, u"005"_s}, {9, u"   575"_s},
                     {10, u"10"_s}, {11, u"5"_s}, {12, u"2"_s}});
    SetField(u"BEDRF"_s, 30, u"8712345000008"_s);
    InstallFlorecomProductLookups();
    constexpr int kEach = 8;
    const int asked = qEnvironmentVariableIntValue("PLONIX_KILL_STEPS");
    const int steps = asked > 0 ? asked : 8;
    // Every file placed, by its bytes (each is unique), and how many stay
    // in the receive folder itself (the XML files).
    QList<QByteArray> placed;
    int killedWhileReading = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step * 10);
        QList<std::pair<QString, QByteArray>> files;
        for (int i = 0; i < kEach; ++i) {
            const int unique = step * 10 + i;
            files.append({u"dag%1.edi"_s.arg(i), Statement(300000 + unique)});
            files.append({u"ack%1.edi"_s.arg(i), KilledPassAcknowledgement(400000 + unique)});
            files.append({u"prodat%1.edi"_s.arg(i), KilledPassRelationData(500000 + unique)});
            files.append({u"ord%1.edi"_s.arg(i), Order(600000 + unique, 5)});
            files.append({u"web%1.csv"_s.arg(i), "Kop;1234;REF-" + QByteArray::number(700000 + unique) +
                                                    ";25-12-2026\r\nReg;001   123;1;P100;25;10;1\r\n"});
        }
        // The XML order files keep their names: they stay where they are.
        files.append({u"order%1.xml"_s.arg(step), "<?xml version=\"1.0\"?><DATAPACKET nr=\"" +
                                                       QByteArray::number(step) + "\"/>"});
        for (const auto &[name, bytes] : files) {
            Touch(m_receive + name, m_now, bytes);
            placed.append(bytes);
        }
        const int inFolder = int(QDir(m_receive).entryList(QDir::Files).size());
        if (KillChildPassAfter([&] { return int(QDir(m_receive).entryList(QDir::Files).size()) < inFolder; },
                               step * 10)) {
            ++killedWhileReading;
            std::printf("killed at %d ms with %d of %d files in the receive folder\n", step * 10,
                        int(QDir(m_receive).entryList(QDir::Files).size()), inFolder);
        }

        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);

        std::map<QByteArray, QStringList> where;
        for (const QString &file : FilesBelowReceive()) {
            QFile in(m_receive + file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
            where[in.readAll()] << file;
            EXPECT_FALSE(file.contains(u".werk"_s)) << file.toStdString() << ": left in a work folder";
            EXPECT_TRUE(file.contains(u'/') || file.endsWith(u".xml"_s))
                << file.toStdString() << ": left in the receive folder";
        }
        int missing = 0;
        for (const QByteArray &bytes : std::as_const(placed)) {
            const QStringList names = where[bytes];
            if (names.size() != 1) {
                ++missing;
                ADD_FAILURE() << "a file in " << names.size() << " places: " << names.join(u", "_s).toStdString()
                              << "\n" << bytes.left(60).constData();
            }
        }
        EXPECT_EQ(int(where.size()), int(placed.size())) << "no file but those placed";
        if (missing > 0)
            break;
    }
    EXPECT_GT(killedWhileReading, 0) << "no step killed the pass while it read";
    SetFlorecomProductLookups({});
}

// Files a killed pass left in a reader's work folder (of this or another
// workstation) go back and are read; the batch log says so.
TEST_F(KilledPassTest, FilesOfAStoppedPassInTheWorkFoldersAreReadByTheNextPass)
{
    QDir().mkpath(m_receive + u".werk-001"_s);
    QDir().mkpath(m_receive + u".werk-007"_s);
    Touch(m_receive + u".werk-001/dag1.edi"_s, m_now, Statement(1));
    Touch(m_receive + u".werk-007/dag2.edi"_s, m_now, Statement(2));
    // One of that name came in since: both are kept.
    Touch(m_receive + u"dag2.edi"_s, m_now, Statement(3));
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    const qint64 logged = busyLog.size();
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_EQ(FilesBelowReceive(),
              (QStringList{u"Verwerkt/dag1.edi"_s, u"Verwerkt/dag2.edi"_s, u"Verwerkt/dag2_1.edi"_s}));
    QSet<QString> notes;
    EXPECT_EQ(BookedBatches(&notes), 3);
    ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
    busyLog.seek(logged);
    const QString log = QString::fromUtf8(busyLog.readAll());
    EXPECT_TRUE(log.contains(u"van een afgebroken verwerking teruggezet als"_s)) << log.toStdString();
}

// A pass killed with its last file in the work folder leaves the receive
// folder empty: the next pass still reads it.
TEST_F(KilledPassTest, AFileLeftInTheWorkFolderAloneIsReadByTheNextPass)
{
    QDir().mkpath(m_receive + u".werk-001"_s);
    Touch(m_receive + u".werk-001/dag1.edi"_s, m_now, Statement(1));
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_EQ(FilesBelowReceive(), QStringList{u"Verwerkt/dag1.edi"_s});
    QSet<QString> notes;
    EXPECT_EQ(BookedBatches(&notes), 1);
}

// A lock item held by a running pass: the pass that finds it says so in its
// log (the main pass in the program log, the receive step in the batch log)
// and reads nothing.
TEST_F(KilledPassTest, APassThatFindsTheItemHeldSaysSoAndLeavesTheFiles)
{
    Touch(m_receive + u"dag1.edi"_s, m_now, Statement(1));
    const struct {
        const char *item;
        QString log;
        const char *line;
    } cases[] = {
        {"BERICHT_VERWERKER", m_dir.Root() + u"/test.log"_s,
         "Verwerking overgeslagen: \"BERICHT_VERWERKER\" is in gebruik door werkstation"},
        {"EDIVERWERKEN_MAIN", plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s,
         "De ontvangen berichten worden nu niet verwerkt: \"EDIVERWERKEN_MAIN\" is in gebruik door werkstation"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const int holder = NewLockWindowId();
        ASSERT_TRUE(LockTableItem(holder, QString::fromUtf8(c.item), kLockAcquire, false));
        QFile log(c.log);
        const qint64 logged = log.size();
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        LockTableItem(holder, QString::fromUtf8(c.item), kLockRelease, false);
        EXPECT_EQ(FilesBelowReceive(), QStringList{u"dag1.edi"_s});
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(logged);
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.line))) << text.toStdString();
    }
}

// Names the readers cannot take: each goes to "Ongeldig" once, under a safe
// name of its own, and nothing leaves the receive folder's tree.
TEST_F(KilledPassTest, UnusableNamesGoToInvalidUnderSafeNamesOnce)
{
    struct TCase {
        const char *label;
        QByteArray raw;
        const char *safe;
    };
    const std::vector<TCase> cases = {
        {"a relative Windows path", "..\\Out\\x.TXT", "_._Out_x.TXT"},
        {"a Windows folder", "In\\dag.edi", "In_dag.edi"},
        {"Windows-1252 bytes", "caf\xe9.edi", "caf\xc3\xa9.edi"},
        {"a lone continuation byte", "a\x80z.edi", "a\xe2\x82\xacz.edi"},
        {"a backslash at the end", "eind\\", "eind_"},
    };
    QDir().mkpath(m_dir.Root() + u"/Edi/Out"_s);
    Touch(m_dir.Root() + u"/Edi/Out/x.TXT"_s, m_now, "buiten");
    const QByteArray folder = QFile::encodeName(m_receive);
    for (const TCase &c : cases) {
        const QByteArray path = folder + c.raw;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << c.label;
        ASSERT_EQ(::write(fd, c.raw.constData(), size_t(c.raw.size())), c.raw.size());
        ::close(fd);
        EXPECT_FALSE(IsUsableFileName(c.raw)) << c.label;
    }
    EXPECT_TRUE(IsUsableFileName("dag 1 (kopie).edi"));
    // Odd names the readers can take are read like any other: these hold no
    // interchange and go to "Ongeldig" under their own names.
    const QList<QByteArray> odd = {" voor.edi", "achter.edi ", "ster*.edi", "vraag?.edi", "dubbel:punt.edi",
                                   "\xc3\xbc" "ber.edi", "[haak].edi", "-streep.edi", "regel\nbreuk.edi"};
    for (const QByteArray &name : odd) {
        const QByteArray path = folder + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ASSERT_EQ(::write(fd, "geen edi", 8), 8);
        ::close(fd);
        EXPECT_TRUE(IsUsableFileName(name)) << name.constData();
    }
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    const qint64 logged = busyLog.size();
    for (int pass = 0; pass < 2; ++pass) {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    QStringList expected;
    for (const TCase &c : cases) {
        expected << u"Ongeldig/"_s + QString::fromUtf8(c.safe);
        QFile moved(m_receive + u"Ongeldig/"_s + QString::fromUtf8(c.safe));
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << c.label;
        EXPECT_EQ(moved.readAll(), c.raw) << c.label << ": the file itself";
    }
    for (const QByteArray &name : odd) {
        expected << u"Ongeldig/"_s + QFile::decodeName(name);
    }
    expected.sort();
    EXPECT_EQ(FilesBelowReceive(), expected);
    QFile outside(m_dir.Root() + u"/Edi/Out/x.TXT"_s);
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), QByteArray("buiten")) << "the file outside is not touched";
    ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
    busyLog.seek(logged);
    const QString log = QString::fromUtf8(busyLog.readAll());
    EXPECT_TRUE(log.contains(u"Bestand \"..\\Out\\x.TXT\" heeft een naam die niet gelezen kan worden; verplaatst naar"_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"Bestand \"caf\u00e9.edi\" heeft een naam"_s));
    EXPECT_EQ(log.count(u"heeft een naam die niet gelezen kan worden"_s), int(cases.size())) << "once each";
}

}  // namespace
