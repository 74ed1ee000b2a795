// The received orders handed on as text files (package option 62): orders
// stored by the real intake, exported by the processing pass, the three
// files read back by their field widths.

#include "florecom/order_export_file.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "products/product_installation.h"
#include "testing/required_tool.h"
#include "testing/edifact_counts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

const char kOrderExportCompanyEan[] = "8712345000008";
const char kOrderExportBuyerEan[] = "8711111000001";
const char kOtherSeller[] = "8799999999994";

// The fields of a line cut by the widths, each trimmed.
QStringList Cut(const QString &line, const std::vector<int> &widths)
{
    QStringList fields;
    int at = 0;
    for (int width : widths) {
        fields << line.mid(at, width).trimmed();
        at += width;
    }
    return fields;
}

const std::vector<int> kOrderWidths{3, 6, 6, 3, 7, 3, 8, 5, 8, 5, 6, 6, 6, 6, 1, 13, 5, 6, 30, 6, 1, 1, 1};
const std::vector<int> kLineWidths{3, 6, 3, 1, 8, 35, 13, 6, 7, 3, 2, 2, 2, 4, 6, 1, 2, 8, 10,
                                   3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 40, 1, 20, 1};
const std::vector<int> kCharacteristicWidths{3, 6, 3, 3, 3};

const char *const kChildData = "PLONIX_EXPORT_CHILD_DATA";

// The child's side of the killed pass: the export of the parent's data
// directory in a process of its own, until it is killed or ends.
TEST(OrderExportChild, DISABLED_RunExport)
{
    const QString data = qEnvironmentVariable(kChildData);
    ASSERT_FALSE(data.isEmpty());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = data;
    CurrentCompanyNumber = u"001"_s;
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    ASSERT_TRUE(ok);
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    TInteractionScope<TScriptedInteraction> interaction;
    InstallCompanyServices();
    InstallFlorecomProductLookups();
    bool stop = false;
    {
        TFEOrderExportToFile job(nullptr, &stop, 1, u"Exporteren Florecom-orders naar bestand."_s);
        job.Run();
    }
    TheMessageLogger.reset();
    TheDictionaryTable.reset();
}

class OrderExportFileTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        InstallFeOrderFileExport();
        m_export = m_dir.Root() + u"/Uitwisseling/"_s;
        QDir().mkpath(m_export);
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kOrderExportCompanyEan));
        SetField(u"BEDRF"_s, 67, m_export);
        SetField(u"PAKKET"_s, 62, u"J"_s);
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {20, u"  1234"_s},
                           {22, QString::fromUtf8(kOrderExportBuyerEan)}});
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {39, u"J"_s},
                        {126, u"A100"_s}});
    }
    void TearDown() override
    {
        PassSteps().exportFlorecomOrdersToFile = {};
        PassSteps().exportFlorecomOrdersToFileWanted = {};
        CycleTest::TearDown();
    }

    static QByteArray Line(int number, const char *auction, const char *date, const char *seller,
                           const char *cart, int piecesPerPackage, int characteristics)
    {
        QByteArray text = "LIN+" + QByteArray::number(number) + "++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'PAT+" +
                          auction + "'DTM+2:" + date + ":203'PAC+1+2:1+565:67:VBN'MEA+AAE++1:" +
                          QByteArray::number(piecesPerPackage) + "'PAC+1+3:1+" + cart +
                          ":146:EF'MEA+AAE++1:600'MEA+AAE++4:3'";
        for (int i = 1; i <= characteristics; ++i)
            text += "CCI+++S0" + QByteArray::number(i) + ":161:VBN'CAV+" + QByteArray::number(10 + i) + ":161:VBN'";
        text += QByteArray("NAD+BY+") + kOrderExportBuyerEan + ":160:9'RFF+ON:PO-" + QByteArray::number(number) + "'NAD+SE+" +
                seller + ":160:9'";
        return text;
    }
    void RunPass(const QByteArray &lines)
    {
        const QByteArray text = testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kOrderExportBuyerEan + ":14+" + kOrderExportCompanyEan +
                                ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'"
                                "DTM+137:202603101015:203'" +
                                lines + "UNS+S'UNT+30+1'UNZ+1+ICH1'");
        Touch(m_receive + u"orders.edi"_s, m_now, text);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    std::vector<QStringList> Read(const char *name, const std::vector<int> &widths)
    {
        std::vector<QStringList> records;
        QFile file(m_export + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            EXPECT_TRUE(line.endsWith('\r')) << "CR LF";
            records.push_back(Cut(QString::fromLatin1(line).remove(QLatin1Char('\r')), widths));
        }
        return records;
    }

    // Orders as the intake stores them, each with `lines` lines of product
    // 123 for the 12th at BVH; line L of order ID has the buyer's order
    // number "ID-L".
    void AddOrders(const QString &prefix, int count, int lines)
    {
        auto orders = Open(u"FEORD"_s);
        const int idWidth = orders->FieldWidth(2);
        const int buyerWidth = orders->FieldWidth(17);
        const int keyWidth = Open(u"FEORDR"_s)->FieldWidth(1);
        for (int i = 1; i <= count; ++i) {
            const QString id = prefix + QString::number(i);
            Add(u"FEORD"_s, {{1, u"001"_s}, {2, id}, {9, u"20260310"_s}, {17, QString::fromUtf8(kOrderExportBuyerEan)},
                             {38, u"N"_s}});
            const QString key = QString(u"001"_s + id.leftJustified(idWidth) +
                                        QString::fromUtf8(kOrderExportBuyerEan).leftJustified(buyerWidth))
                                    .leftJustified(keyWidth);
            for (int l = 1; l <= lines; ++l)
                Add(u"FEORDR"_s, {{1, key}, {2, QString::number(l).rightJustified(4)}, {6, u"   123"_s},
                                  {9, u"10"_s}, {17, u"565"_s}, {18, u"50"_s}, {20, u"001"_s},
                                  {46, id + u"-"_s + QString::number(l)}, {79, u"10:30"_s}, {82, u"BVH"_s},
                                  {91, u"20260312"_s}});
        }
    }
    // The files as they stood before: one record of an earlier pass each.
    void WriteEarlierRecords()
    {
        for (const char *name : {"VERKOOPORDERS.TXT", "ORDERREGELS.TXT", "SORTEERKENMERKEN.TXT"}) {
            QFile file(m_export + QString::fromLatin1(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("001     1 EERDER\r\n");
        }
    }
    QByteArray Bytes(const char *name)
    {
        QFile file(m_export + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(ontbreekt)");
    }
    // The buyer's order numbers of the order lines in ORDERREGELS.TXT.
    QStringList ExportedLines()
    {
        QStringList numbers;
        for (const QStringList &r : Read("ORDERREGELS.TXT", kLineWidths))
            numbers << r[6];
        return numbers;
    }
    // The orders marked exported, by identification.
    QStringList Marked()
    {
        QStringList ids;
        auto orders = Open(u"FEORD"_s);
        for (orders->First(); !orders->Eof(); orders->Next())
            if (orders->GetFieldPadded(38).trimmed() == u"J"_s)
                ids << orders->GetFieldPadded(2).trimmed();
        ids.sort();
        return ids;
    }
    void RunEmptyPass()
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }

    QString m_export;
};

TEST_F(OrderExportFileTest, EachPassAppendsTheUnexportedOrdersAndMarksThem)
{
    // One group (BVH, the 12th) over two sellers, the 13th at FLA, one of an
    // auction the export does not know.
    RunPass(Line(1, "BVH", "202603121030", kOrderExportCompanyEan, "001", 50, 5) +
            Line(2, "BVH", "202603121030", kOtherSeller, "002", 1200, 1) +
            Line(3, "FLA", "202603131100", kOrderExportCompanyEan, "003", 50, 0) +
            Line(4, "XYZ", "202603131100", kOrderExportCompanyEan, "004", 50, 0));
    ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s)) << ProcessingLog().toStdString();
    EXPECT_EQ(Fields(u"FEORD"_s, 38), QStringList{u"J"_s}) << "marked by the pass that stored it";

    const auto orders = Read("VERKOOPORDERS.TXT", kOrderWidths);
    ASSERT_EQ(orders.size(), 4u);
    struct Expected {
        const char *number, *admin, *method, *auction, *cart, *date, *time;
    };
    const Expected expected[] = {
        {"1", "1234", "BX1", "FH    N", "001", "20260312", "10:30"},  // the seller changes after line 1
        {"2", "1234", "BX1", "FH    N", "002", "20260312", "10:30"},
        {"3", "1234", "BX1", "FH    R", "003", "20260313", "11:00"},
        {"4", "", "BOX", "", "004", "20260313", "11:00"},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList &r = orders[i];
        const Expected &e = expected[i];
        EXPECT_EQ(r[0], u"001"_s);
        EXPECT_EQ(r[1], QString::fromLatin1(e.number));
        EXPECT_EQ(r[2], QString::fromLatin1(e.admin));
        EXPECT_EQ(r[3], QString::fromLatin1(e.method));
        EXPECT_EQ(r[4], QString::fromLatin1(e.auction).trimmed());
        EXPECT_EQ(r[5], QString::fromLatin1(e.cart));
        EXPECT_EQ(r[6], QString::fromLatin1(e.date));
        EXPECT_EQ(r[7], QString::fromLatin1(e.time));
        EXPECT_EQ(r[8], r[6]);
        EXPECT_EQ(r[9], r[7]);
    }

    const auto lines = Read("ORDERREGELS.TXT", kLineWidths);
    ASSERT_EQ(lines.size(), 4u);
    QStringList numbered;
    for (const QStringList &r : lines)
        numbered << r[1] + u"/"_s + r[2];
    EXPECT_EQ(numbered, (QStringList{u"1/1"_s, u"2/1"_s, u"3/1"_s, u"4/1"_s})) << "line numbers start again";
    const QStringList &first = lines[0];
    EXPECT_EQ(first[3], u"P"_s);
    EXPECT_EQ(first[4], u"100"_s);
    EXPECT_EQ(first[5], u"Roos Avalanche"_s);
    EXPECT_EQ(first[6], u"PO-1"_s);
    EXPECT_EQ(first[8], u"10"_s);
    EXPECT_EQ(first[9], u"50"_s);
    EXPECT_EQ(first[10], u"0"_s) << "600 a cart over 3 layers: 200 does not fit in 2 positions";
    EXPECT_EQ(first[11], u"3"_s);
    EXPECT_EQ((QStringList{first[21], first[22], first[23], first[24]}),
              (QStringList{u"S01"_s, u"S02"_s, u"S03"_s, u"S04"_s}))
        << "four of the five characteristics";
    EXPECT_EQ((QStringList{first[25], first[26], first[27], first[28]}),
              (QStringList{u"011"_s, u"012"_s, u"013"_s, u"014"_s}));
    EXPECT_EQ(lines[1][9], u"0"_s) << "1200 pieces a package do not fit in 3 positions";

    const auto characteristics = Read("SORTEERKENMERKEN.TXT", kCharacteristicWidths);
    QStringList written;
    for (const QStringList &r : characteristics)
        written << r.join(u"|"_s);
    EXPECT_EQ(written, (QStringList{u"001|1|1|S01|011"_s, u"001|1|1|S02|012"_s, u"001|1|1|S03|013"_s,
                                    u"001|1|1|S04|014"_s, u"001|1|1|S05|015"_s, u"001|2|1|S01|011"_s}));

    // The next pass finds nothing to export; an order stored without lines
    // is marked and writes nothing.
    Add(u"FEORD"_s, {{1, u"001"_s}, {2, u"LEEG"_s}, {9, u"20260309"_s}, {17, QString::fromUtf8(kOrderExportBuyerEan)},
                     {38, u"N"_s}});
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_EQ(Fields(u"FEORD"_s, 38), (QStringList{u"J"_s, u"J"_s}));
    EXPECT_EQ(Read("VERKOOPORDERS.TXT", kOrderWidths).size(), 4u);
    EXPECT_EQ(Read("ORDERREGELS.TXT", kLineWidths).size(), 4u);
}

TEST_F(OrderExportFileTest, WithoutAnExportFolderNothingIsWrittenNorMarked)
{
    SetField(u"BEDRF"_s, 67, m_dir.Root() + u"/Bestaat/Niet/"_s);
    RunPass(Line(1, "BVH", "202603121030", kOrderExportCompanyEan, "001", 50, 1));
    EXPECT_EQ(Fields(u"FEORD"_s, 38), QStringList{u"N"_s});
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"Export mislukt. Exportmap bestaat niet."_s));
    EXPECT_TRUE(QDir(m_export).entryList(QDir::Files).isEmpty());
}

// A full disk: the export folder on a small file system of its own that
// has room for a part of the records only. Nothing is marked, the three files
// are as they were, and once there is room again every order goes out once.
TEST_F(OrderExportFileTest, AFullDiskLeavesTheFilesAsTheyWereAndMarksNoOrder)
{
    PLONIX_REQUIRE_TOOL(::geteuid() == 0, "a tmpfs of 64 KiB for the export folder (mount -t tmpfs needs root)");
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, m_export});
    ASSERT_TRUE(mount.waitForFinished(10000));
    PLONIX_REQUIRE_TOOL(mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0,
                        "mount -t tmpfs: " + QString::fromLocal8Bit(mount.readAllStandardError()).toStdString());
    struct TUnmount {
        QString folder;
        ~TUnmount() { QProcess::execute(u"umount"_s, {folder}); }
    } unmount{m_export};

    WriteEarlierRecords();
    AddOrders(u"V"_s, 20, 3);
    // Room for about a third of the 60 order lines of 230 characters.
    {
        QFile filler(m_export + u"vulling"_s);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        // The export writes work copies of the three files beside them first.
        qint64 copies = 0;
        for (const char *name : {"VERKOOPORDERS.TXT", "ORDERREGELS.TXT", "SORTEERKENMERKEN.TXT"})
            copies += (QFileInfo(m_export + QString::fromLatin1(name)).size() + 4095) / 4096 * 4096;
        const qint64 room = QStorageInfo(m_export).bytesAvailable() - copies - 5000;
        ASSERT_GT(room, 0);
        filler.write(QByteArray(room, 'x'));
        ASSERT_TRUE(filler.flush());
    }
    const QByteArray before[3] = {Bytes("VERKOOPORDERS.TXT"), Bytes("ORDERREGELS.TXT"), Bytes("SORTEERKENMERKEN.TXT")};

    RunEmptyPass();
    EXPECT_EQ(Marked(), QStringList());
    EXPECT_EQ(Bytes("VERKOOPORDERS.TXT"), before[0]);
    EXPECT_EQ(Bytes("ORDERREGELS.TXT"), before[1]);
    EXPECT_EQ(Bytes("SORTEERKENMERKEN.TXT"), before[2]);
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"Export mislukt. Exportbestanden konden niet worden geschreven."_s))
        << LoggedMessages().join(u"\n"_s).toStdString();

    ASSERT_TRUE(QFile::remove(m_export + u"vulling"_s));
    RunEmptyPass();
    EXPECT_EQ(Marked().size(), 20);
    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        for (int l = 1; l <= 3; ++l)
            expected << u"V%1-%2"_s.arg(i).arg(l);
    QStringList lines = ExportedLines();
    ASSERT_FALSE(lines.isEmpty());
    lines.removeFirst();  // the earlier record
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected) << "every line once";
    EXPECT_TRUE(Bytes("VERKOOPORDERS.TXT").startsWith("001     1 EERDER\r\n"));
    EXPECT_EQ(Read("VERKOOPORDERS.TXT", kOrderWidths).size(), 21u);
}

// A pass killed while it exports (SIGKILL, in a process of its own, after
// it numbered a few of the orders): the export folder keeps its files with
// what they held, no order is marked that the files do not hold, and the
// next pass exports every order once.
TEST_F(OrderExportFileTest, AKilledExportLeavesTheFilesWholeAndMarksOnlyWhatTheyHold)
{
    WriteEarlierRecords();
    AddOrders(u"K"_s, 40, 3);
    const auto counter = [this] { return Fields(u"BEDRF"_s, 127).value(0).toInt(); };

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromUtf8(kChildData), DataDirectory);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString self = QCoreApplication::applicationFilePath().isEmpty()
                             ? QFile::decodeName(QByteArray(program_invocation_name))
                             : QCoreApplication::applicationFilePath();
    child.start(self, {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=OrderExportChild.DISABLED_RunExport"_s});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    int numbered = 0;
    while (child.state() == QProcess::Running && waited.elapsed() < 60000 && (numbered = counter()) < 6)
        QThread::msleep(1);
    ASSERT_EQ(child.state(), QProcess::Running) << "the export ended before it could be killed";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_GE(numbered, 6);

    EXPECT_TRUE(Bytes("VERKOOPORDERS.TXT").startsWith("001     1 EERDER\r\n")) << Bytes("VERKOOPORDERS.TXT").left(200).toStdString();
    EXPECT_TRUE(Bytes("ORDERREGELS.TXT").startsWith("001     1 EERDER\r\n"));
    EXPECT_TRUE(Bytes("SORTEERKENMERKEN.TXT").startsWith("001     1 EERDER\r\n"));
    QStringList held;
    for (const QString &line : ExportedLines().mid(1))
        held << line.section(u'-', 0, 0);
    held.removeDuplicates();
    held.sort();
    EXPECT_EQ(Marked(), held) << "marked exactly what the folder holds";

    RunEmptyPass();
    EXPECT_EQ(Marked().size(), 40);
    QStringList lines = ExportedLines().mid(1);
    QStringList expected;
    for (int i = 1; i <= 40; ++i)
        for (int l = 1; l <= 3; ++l)
            expected << u"K%1-%2"_s.arg(i).arg(l);
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected) << "every line once";
}

// A folder named SORTEERKENMERKEN.TXT that takes the file's place in the
// export folder while a pass (in a process of its own) writes the three work
// copies: that file cannot go back, so none of the three goes out and no
// order is marked. Once the folder is gone the next pass exports every order
// once: VERKOOPORDERS.TXT holds each order one time.
TEST_F(OrderExportFileTest, AFileThatCannotGoBackKeepsAllThreeOutAndMarksNoOrder)
{
    WriteEarlierRecords();
    const QString blocker = m_export + u"SORTEERKENMERKEN.TXT"_s;
    const QString work = m_dir.Root() + u"/werk"_s;
    ASSERT_TRUE(QDir().mkpath(work));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(work).constData(), IN_CREATE), 0);
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } closeWatch{watch};

    // The pass may put the files back before the folder is made; then its
    // orders are out and marked, and the next try has new ones.
    int orders = 0;
    bool made = false;
    for (int attempt = 1; attempt <= 5 && !made; ++attempt) {
        SCOPED_TRACE(attempt);
        AddOrders(u"B%1x"_s.arg(attempt), 10, 2);
        orders += 10;
        const QByteArray before[3] = {Bytes("VERKOOPORDERS.TXT"), Bytes("ORDERREGELS.TXT"),
                                      Bytes("SORTEERKENMERKEN.TXT")};
        const QStringList markedBefore = Marked();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromUtf8(kChildData), DataDirectory);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TMPDIR"_s, work);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString self = QCoreApplication::applicationFilePath().isEmpty()
                                 ? QFile::decodeName(QByteArray(program_invocation_name))
                                 : QCoreApplication::applicationFilePath();
        child.start(self,
                    {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=OrderExportChild.DISABLED_RunExport"_s});
        ASSERT_TRUE(child.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        int copies = 0;
        while (!made && waited.elapsed() < 60000 && !child.waitForFinished(0)) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // The third work copy: all three files are being written.
                if (event->len > 0 && qstrncmp(event->name, "EXP", 3) == 0 && ++copies == 3)
                    made = QFile::remove(blocker) && QDir().mkdir(blocker);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0);
        if (!made) {
            // All three went back before: every order of the try is out and marked.
            EXPECT_EQ(Marked().size(), markedBefore.size() + 10);
            continue;
        }
        EXPECT_EQ(Marked(), markedBefore) << "no order is marked";
        EXPECT_EQ(Bytes("VERKOOPORDERS.TXT"), before[0]) << "the sales orders did not go out";
        EXPECT_EQ(Bytes("ORDERREGELS.TXT"), before[1]) << "the order lines did not go out";
        EXPECT_TRUE(QFileInfo(blocker).isDir());
        Q_UNUSED(before[2]);
    }
    ASSERT_TRUE(made) << "the folder could not be made while the pass had the files out";

    ASSERT_TRUE(QDir().rmdir(blocker));
    RunEmptyPass();
    EXPECT_EQ(Marked().size(), orders);
    EXPECT_EQ(Read("VERKOOPORDERS.TXT", kOrderWidths).size(), std::size_t(1 + orders)) << "each order once";
    QStringList lines = ExportedLines().mid(1);
    const int count = int(lines.size());
    lines.removeDuplicates();
    EXPECT_EQ(count, 2 * orders);
    EXPECT_EQ(int(lines.size()), count) << "each line once";
}

}  // namespace
