// The check of the day statements against the orders on one road in one
// data directory: an order whose delivery note the auction reports in a
// PRICAT statement read by a real processing pass, the check the pass runs,
// the batch's mark and code, the order line's payment, the crop split and
// both export files.

#include "offers/day_statement_check_run.h"

#include "core/app_services.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "offers/day_statement_exports.h"
#include "offers/day_statement_installation.h"

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// A statement of note 123456 sequence 1: 10 packages of 50 at 0.40, bought
// by 301; function "47" is final, "9" provisional.
QByteArray Statement(const QByteArray &function)
{
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+CTRL7'"
           "UNH+M77+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+" +
           function +
           "'DTM+137:202603101125:203'"
           "PGI+1+1:::123456'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
           "LOC+16+3'CTA+MC+12'PAT+1+A:150'PIA+5+12345:161'PRI+AAD:0.40'"
           "PAC+10+:2+575::172'MEA+AAE+X+1:50'PAC+2+:3+003::146'MEA+AAE+X+4:5'"
           "RFF+ACL:123456'IMD+B+S20+040'IMD+B+S98+A1'"
           "LIN+1+ACT++1:1+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'NAD+BY+301::160++Koper 301'"
           "UNT+40+M77'UNZ+1+CTRL7'";
}

// The same final statement for another delivery note, or for the same one
// with another number of packages, as another interchange.
QByteArray Statement(const QByteArray &letter, int packages, const QByteArray &reference,
                     const QByteArray &grower = "4711")
{
    QByteArray text = Statement("47");
    text.replace("NAD+MF+4711", QByteArray("NAD+MF+").append(grower));
    text.replace("123456", letter);
    const QByteArray count = QByteArray::number(packages);
    text.replace("PAC+10+", QByteArray("PAC+").append(count).append("+"));
    text.replace("QTY+66:10", QByteArray("QTY+66:").append(count));
    text.replace("CTRL7", QByteArray("C").append(reference));
    text.replace("M77", QByteArray("M").append(reference));
    return text;
}

class DayStatementCheckRunTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallDayStatementServices();
        InstallDayStatementCheck();
        m_export = m_dir.Root() + u"/Export/"_s;
        QDir().mkpath(m_export);
        SetField(u"BEDRF"_s, 67, m_export);
        SetDayStatementExportRetry({1, 1});
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Koper bekend"_s}, {20, u"   301"_s}});
        Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"S20"_s}, {4, u" 1"_s}});
        Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}});
        Add(u"PROD"_s, {{1, u"     12"_s}, {2, u" 12345"_s}});
        // Order 1 of the company, auctioned at Naaldwijk on the day, with its
        // line on delivery note 123456 sequence 1: 10 x 50 of crop TA.
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"     1"_s}, {13, u"FH    N"_s}, {14, u"KLK"_s},
                         {22, u"20260310"_s}, {39, u"N"_s}});
        Add(u"ORDREG"_s, {{1, u"001     1"_s}, {2, u"     1"_s}, {3, u"  1"_s}, {4, u"  1"_s},
                          {5, u"202603100800"_s}, {6, u"      12"_s}, {10, u"575"_s}, {11, u"  50"_s},
                          {12, u"     10"_s}, {13, u"   500"_s}, {15, u"  0.400"_s}, {26, u"P"_s},
                          {29, u"123456"_s}, {36, u"A1"_s}, {56, u" 1"_s}, {67, u"TA"_s}});
    }
    void TearDown() override
    {
        SetDayStatementCheck({});
        SetDayStatementExportRetry({});
        CycleTest::TearDown();
    }
    void RunPass(const QByteArray &statement, const QString &name)
    {
        Touch(m_receive + name, m_now, statement);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + name)) << name.toStdString();
    }
    QString LotField(int n)
    {
        const QStringList values = Fields(u"DAGPTY"_s, n);
        return values.isEmpty() ? u"<geen partij>"_s : values.first();
    }
    QStringList FileLines(const char *name)
    {
        QFile file(m_export + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(file.readAll()).split(u"\r\n"_s);
        lines.removeAll(QString());
        return lines;
    }
    // The statement read by a pass without the check, then the check on its
    // own: the posts to DAGPTY it made.
    std::uint32_t PostsOfOneCheck()
    {
        SetDayStatementCheck({});
        RunPass(Statement("47"), u"dag1.edi"_s);
        EXPECT_EQ(LotField(26), u"O"_s);
        const auto posts = [&] { return Open(u"DAGPTY"_s)->Engine().ChangeCounter(); };
        const std::uint32_t before = posts();
        TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 1);
        const TDayStatementCheckResult result = CheckDayStatementsAgainstOrders(worker, 1, QString(), QString());
        EXPECT_EQ(result.written, 1);
        return posts() - before;
    }
    QString m_export;
};

TEST_F(DayStatementCheckRunTest, APassThatReadsAFinalStatementApprovesPaysSplitsAndExportsTheBatch)
{
    RunPass(Statement("47"), u"dag1.edi"_s);
    ASSERT_EQ(Fields(u"DAGPTY"_s, 1).size(), 1) << LoggedMessages().join(u'\n').toStdString();
    EXPECT_EQ(LotField(26), u"J"_s) << LotField(27).toStdString();
    const QStringList codes = [&] {
        auto lots = Open(u"DAGPTY"_s);
        lots->SetIndexNr(0);
        lots->First();
        while (!lots->Eof() && IsBlank(lots->GetFieldText(1)))
            lots->Next();
        return QStringList{lots->GetFieldPadded(27)};
    }();
    EXPECT_EQ(codes.first(), u"HB-  -  -  -  -  -  -  -  -  -  -  -  "_s);
    EXPECT_EQ(LotField(25), u"12"_s);
    EXPECT_EQ(LotField(42), u"0.40000"_s);
    EXPECT_EQ(LotField(50), u"KLK"_s);
    // The order line is paid at the batch's own average price.
    EXPECT_EQ(Fields(u"ORDREG"_s, 55), QStringList{u"B"_s});
    // The whole batch goes to the line's crop.
    EXPECT_EQ(Fields(u"DAGTLT"_s, 2), QStringList{u"TA"_s});
    EXPECT_EQ(Fields(u"DAGTLT"_s, 3), QStringList{u"500"_s});
    // Appended to both export files, with the difference code in its place.
    const QStringList batches = FileLines(kDayStatementBatchesFile);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].mid(0, 6), u"123456"_s);
    EXPECT_EQ(batches[0].mid(77, 1), u"J"_s);
    EXPECT_EQ(batches[0].mid(78, 38), codes.first());
    EXPECT_EQ(FileLines(kDayStatementBuyersFile).size(), 1);
    // The sales check's received record carries the checked batch.
    EXPECT_EQ(Fields(u"CONTROLE"_s, 3), QStringList{u"O"_s});
}

// The check keeps the sales check's table open over its batches and lets
// it go when it ends, while its worker (and the worker's tables) lives on.
TEST_F(DayStatementCheckRunTest, TheCheckLetsTheSalesCheckTableGoWhenItEnds)
{
    SetDayStatementCheck({});
    RunPass(Statement("47"), u"dag1.edi"_s);
    ASSERT_EQ(LotField(26), u"O"_s);
    const auto controlInUse = [] {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"CONTROLE.DBF"_s);
        table.SetExclusive(true);
        return !table.TryOpen();
    };
    TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 1);
    const TDayStatementCheckResult result = CheckDayStatementsAgainstOrders(worker, 1, QString(), QString());
    EXPECT_EQ(result.approved, 1);
    EXPECT_FALSE(controlInUse());
    EXPECT_EQ(Fields(u"CONTROLE"_s, 3), QStringList{u"O"_s});
}

// A compared batch is written in one post: its fields and its mark
// together, as each post of a shared table takes its lock, works out its
// index keys and writes a journal step.
TEST_F(DayStatementCheckRunTest, TheCheckWritesAComparedBatchInOnePost)
{
    EXPECT_EQ(PostsOfOneCheck(), 1u);
    EXPECT_EQ(LotField(26), u"J"_s) << LotField(27).toStdString();
    EXPECT_EQ(LotField(50), u"KLK"_s);
    EXPECT_EQ(LotField(21), u"A1"_s);
}

// A box sale's batch takes the order line's quality, in that same post.
TEST_F(DayStatementCheckRunTest, ABoxSaleTakesTheLinesQualityInTheBatchsOnePost)
{
    SetField(u"ORDER"_s, 14, u"BOX"_s);
    SetField(u"ORDREG"_s, 36, u"B2"_s);
    EXPECT_EQ(PostsOfOneCheck(), 1u);
    EXPECT_EQ(LotField(50), u"BOX"_s);
    EXPECT_EQ(LotField(21), u"B2"_s);
}

TEST_F(DayStatementCheckRunTest, AProvisionalBatchIsMarkedButTheOrderLineIsNotPaid)
{
    RunPass(Statement("9"), u"dag1.edi"_s);
    EXPECT_EQ(LotField(26), u"J"_s);
    EXPECT_EQ(Fields(u"ORDREG"_s, 55), QStringList{QString()});
}

TEST_F(DayStatementCheckRunTest, TheMenusCheckWritesNothingForABatchWithoutAnOrderLine)
{
    // The line is on another delivery note: the batch finds nothing.
    SetField(u"ORDREG"_s, 29, u"999999"_s);
    SetDayStatementCheck({});
    RunPass(Statement("47"), u"dag1.edi"_s);
    ASSERT_EQ(LotField(26), u"O"_s);
    TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 11);
    CheckDayStatementsAgainstOrders(worker, 2, QString(), QString());
    EXPECT_EQ(LotField(26), u"O"_s);
    EXPECT_EQ(LotField(27), QString());
    // Mode 1 writes it: nothing found ("BR"), rejected.
    CheckDayStatementsAgainstOrders(worker, 1, QString(), QString());
    EXPECT_EQ(LotField(26), u"N"_s);
    EXPECT_TRUE(LotField(27).startsWith(u"BR-"_s));
}

TEST_F(DayStatementCheckRunTest, WithoutAMatchedLineTheCartsOwnOrderLineIsPaid)
{
    // Order 1's line is on another note now; its cart still carries note
    // 123456. Order 2 has a line on 123456, but for another auction, so the
    // matching looks at it and passes it by: it must not be paid.
    SetField(u"ORDREG"_s, 29, u"999999"_s);
    Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"     2"_s}, {13, u"VBA   A"_s}, {14, u"KLK"_s}, {22, u"20260310"_s},
                     {39, u"N"_s}});
    Add(u"ORDREG"_s, {{1, u"001     2"_s}, {2, u"     2"_s}, {3, u"  1"_s}, {4, u"  1"_s},
                      {5, u"202603100800"_s}, {6, u"      12"_s}, {12, u"     10"_s}, {26, u"P"_s},
                      {29, u"123456"_s}, {56, u" 1"_s}});
    Add(u"KARBEL"_s, {{1, u"001     1"_s}, {2, u"     1"_s}, {3, u"  1"_s}, {5, u"1"_s}, {7, u"10"_s},
                      {8, u"5"_s}, {9, u"123456"_s}, {10, u" 1"_s}, {11, u"001"_s}});
    RunPass(Statement("47"), u"dag1.edi"_s);
    EXPECT_TRUE(LotField(27).startsWith(u"VB-"_s)) << LotField(27).toStdString();
    EXPECT_EQ(LotField(25), u"12"_s);
    // ORDREG in record order: order 1's line, then order 2's.
    EXPECT_EQ(Fields(u"ORDREG"_s, 55), (QStringList{u"B"_s, QString()}));
}

// The batch takes the order's company location (ORDER 75) as the order
// holds it, right-aligned as BEDRFLOC keeps its codes: the per-location
// reports look the batches up by (company, location, date).
TEST_F(DayStatementCheckRunTest, TheBatchKeepsTheOrdersCompanyLocationAsTheOrderHoldsIt)
{
    SetField(u"ORDER"_s, 75, u"    1"_s);
    RunPass(Statement("47"), u"dag1.edi"_s);
    ASSERT_EQ(LotField(26), u"J"_s) << LotField(27).toStdString();
    auto lots = Open(u"DAGPTY"_s);
    lots->SetIndexNr(0);
    QStringList locations;
    for (lots->First(); !lots->Eof(); lots->Next()) {
        if (!IsBlank(lots->GetFieldText(1)))
            locations << lots->GetFieldPadded(53);
    }
    EXPECT_EQ(locations, QStringList{u"    1"_s});
}

// Every record of a table (all fields as stored), blank ones left out, sorted:
// what a run left, whatever records it reused.
QStringList Records(const QString &name)
{
    QStringList records;
    auto table = plonix::testing::OpenDataTable(name);
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        QString record;
        for (int n = 1; n <= table->FieldCount(); ++n)
            record += table->GetFieldPadded(n) + u'|';
        if (!record.remove(u'|').trimmed().isEmpty()) {
            record.clear();
            for (int n = 1; n <= table->FieldCount(); ++n)
                record += table->GetFieldPadded(n) + u'|';
            records << record;
        }
    }
    std::sort(records.begin(), records.end());
    return records;
}

class DayStatementCheckMemoryTest : public DayStatementCheckRunTest {
protected:
    // Two open batches from the first pass: 4 packages on note 123456, whose
    // order line says 10 (rejected: packages and pieces), and one on note
    // 777777, which has no order line ("BR").
    void FirstPass()
    {
        Touch(m_receive + u"a.edi"_s, m_now, Statement("123456", 4, "1"));
        Touch(m_receive + u"b.edi"_s, m_now, Statement("777777", 3, "2"));
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        ASSERT_EQ(Fields(u"DAGPTY"_s, 26), (QStringList{u"N"_s, u"N"_s})) << LoggedMessages().join(u'\n').toStdString();
    }
    TDayStatementCheckMemory &Memory() { return DayStatementCheckMemoryOf(DataDirectory); }
    QString MarkOf(const QString &letter)
    {
        const QStringList letters = Fields(u"DAGPTY"_s, 2);
        const QStringList marks = Fields(u"DAGPTY"_s, 26);
        const qsizetype at = letters.indexOf(letter);
        return at < 0 ? u"<geen partij>"_s : marks[at];
    }
};

TEST_F(DayStatementCheckMemoryTest, APassThatReadsOneNewStatementComparesOnlyItsBatch)
{
    FirstPass();
    EXPECT_EQ(Memory().LastRun().compared, 2);
    RunPass(Statement("888888", 5, "3"), u"c.edi"_s);
    const TDayStatementCheckResult run = Memory().LastRun();
    EXPECT_EQ(run.batches, 3);
    EXPECT_EQ(run.compared, 1);
    EXPECT_EQ(run.carriedOver, 2);
    EXPECT_EQ(MarkOf(u"888888"_s), u"N"_s);
    // The batches carried over still go to the export files, as every run
    // of the check appends the batches it went through.
    EXPECT_EQ(FileLines(kDayStatementBatchesFile).size(), 2 + 3);
}

struct TChangeCase {
    const char *what;
    std::function<void()> change;
    int compared;
    QString markOf123456;
};

TEST_F(DayStatementCheckMemoryTest, WhatARunComparingOnlyTheChangedBatchesLeavesIsWhatAFullRunLeaves)
{
    FirstPass();
    const QString data = DataDirectory;
    const auto newStatement = [this](const QByteArray &letter, int packages, const QByteArray &grower = "4711") {
        return [this, letter, packages, grower] {
            Touch(m_receive + u"c.edi"_s, m_now, Statement(letter, packages, "3", grower));
            TEdiVerwerker processor(nullptr);
            int counter = 0;
            processor.Run(kEdiPassTimer, counter, false);
        };
    };
    // The rejected batch (note 123456) gets the packages, pieces and turnover
    // the order line holds, written by this program's table layer or by the
    // engine directly, as another program would (which no log of this one
    // tells about).
    const auto soldAsOrdered = [](bool throughTheTableLayer) {
        return [throughTheTableLayer] {
            const std::pair<int, QString> figures[] = {{11, u"500"_s}, {13, u"10"_s}, {15, u"200.00"_s}};
            if (throughTheTableLayer) {
                auto lots = plonix::testing::OpenDataTable(u"DAGPTY"_s);
                lots->SetIndexNr(0);
                for (lots->First(); !lots->Eof(); lots->Next())
                    if (lots->GetFieldText(2).trimmed() == u"123456"_s)
                        for (const auto &[field, value] : figures)
                            lots->SetFieldAndPost(field, value);
                return;
            }
            auto lots = plonix::dbase::DbfTable::Open(DataDirectory + u"DAGPTY.DBF"_s);
            for (lots->First(); !lots->Eof(); lots->Next()) {
                if (lots->GetString(1).trimmed() != u"123456"_s)
                    continue;
                lots->Edit();
                for (const auto &[field, value] : figures)
                    lots->SetString(field - 1, value.rightJustified(lots->Field(field - 1).length));
                lots->Post();
            }
        };
    };
    const TChangeCase cases[] = {
        {"a statement for another note", newStatement("888888", 5), 1, u"N"_s},
        {"the order line of the rejected batch now holds what the auction sold",
         [&] {
             auto lines = Open(u"ORDREG"_s);
             lines->SetIndexNr(0);
             lines->First();
             lines->SetFieldAndPost(12, u"      4"_s);
             lines->SetFieldAndPost(13, u"   200"_s);
             newStatement("888888", 5)();
         },
         3, u"J"_s},
        // The same note sold the same day: its 6 packages go to the batch,
        // which then has the 10 of the order line.
        {"another statement for the rejected batch", newStatement("123456", 6), 1, u"J"_s},
        // Under another grower's number: a batch of its own, whose 6 packages
        // make the note's 10 with the 4 of the first, so both are approved.
        {"a second batch on the rejected batch's note", newStatement("123456", 6, "4712"), 2, u"J"_s},
        // An approved batch of 6 packages put beside it on the note by hand
        // (no statement read, no sales check record): only the rejected
        // batch is compared again, and approved.
        {"an approved batch added to the rejected batch's note",
         [&] {
             auto lots = Open(u"DAGPTY"_s);
             lots->SetIndexNr(0);
             std::map<int, QString> fields;
             for (lots->First(); !lots->Eof(); lots->Next())
                 if (lots->GetFieldText(2).trimmed() == u"123456"_s)
                     for (int n = 1; n <= lots->FieldCount(); ++n)
                         fields[n] = lots->GetFieldPadded(n);
             lots.reset();
             fields[1] = u"20260310  99"_s;
             fields[11] = u"300"_s;
             fields[13] = u"6"_s;
             fields[15] = u"120.00"_s;
             fields[26] = u"J"_s;
             Add(u"DAGPTY"_s, fields);
         },
         1, u"J"_s},
        {"the rejected batch's record changed in this program", soldAsOrdered(true), 1, u"J"_s},
        {"the rejected batch's record changed by another program", soldAsOrdered(false), 1, u"J"_s},
    };
    // Each case from the state the first pass left, in a copy of its own.
    const QString start = m_dir.Root() + u"/start/"_s;
    QDir().mkpath(start);
    ASSERT_TRUE(plonix::testing::CopyDataFiles(data, start).isEmpty());
    const QString startExport = m_dir.Root() + u"/start-export/"_s;
    QDir().mkpath(startExport);
    ASSERT_TRUE(plonix::testing::CopyDataFiles(m_export, startExport).isEmpty());
    int round = 0;
    for (const TChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        // The memory of the first pass, in a directory of the round.
        const QString mine = m_dir.Root() + u"/kort%1/"_s.arg(round);
        const QString full = m_dir.Root() + u"/vol%1/"_s.arg(round);
        const QString mineExport = m_dir.Root() + u"/kort%1-export/"_s.arg(round);
        const QString fullExport = m_dir.Root() + u"/vol%1-export/"_s.arg(round);
        for (const QString &folder : {mine, full, mineExport, fullExport})
            QDir().mkpath(folder);
        ASSERT_TRUE(plonix::testing::CopyDataFiles(start, mine).isEmpty());
        ASSERT_TRUE(plonix::testing::CopyDataFiles(startExport, mineExport).isEmpty());
        DataDirectory = mine;
        SetField(u"BEDRF"_s, 67, mineExport);
        m_export = mineExport;
        {
            // The run that made the copy's memory: a full run over it, as the first pass did.
            TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 1);
            CheckDayStatementsAgainstOrders(worker, 1, QString(), QString(), &DayStatementCheckMemoryOf(mine));
        }
        // The change, then the check without (full) and with the memory.
        SetDayStatementCheck({});
        c.change();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(mine, full).isEmpty());
        ASSERT_TRUE(plonix::testing::CopyDataFiles(mineExport, fullExport).isEmpty());
        TDayStatementCheckResult shortRun;
        {
            TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 1);
            shortRun = CheckDayStatementsAgainstOrders(worker, 1, QString(), QString(), &DayStatementCheckMemoryOf(mine));
        }
        EXPECT_EQ(shortRun.compared, c.compared);
        EXPECT_EQ(MarkOf(u"123456"_s), c.markOf123456);
        QStringList left[2][5];
        QString exported[2][2];
        const char *const tables[] = {"DAGPTY", "ORDREG", "DAGTLT", "TEELT", "CONTROLE"};
        for (int side = 0; side < 2; ++side) {
            if (side == 1) {
                DataDirectory = full;
                SetField(u"BEDRF"_s, 67, fullExport);
                TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 1);
                const TDayStatementCheckResult fullRun =
                    CheckDayStatementsAgainstOrders(worker, 1, QString(), QString());
                EXPECT_EQ(fullRun.compared, fullRun.batches);
                EXPECT_EQ(fullRun.batches, shortRun.batches);
            }
            for (int t = 0; t < 5; ++t)
                left[side][t] = Records(QString::fromLatin1(tables[t]));
            const QString folder = side == 0 ? mineExport : fullExport;
            for (int f = 0; f < 2; ++f) {
                QFile file(folder + QString::fromLatin1(f == 0 ? kDayStatementBatchesFile : kDayStatementBuyersFile));
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                exported[side][f] = QString::fromLatin1(file.readAll());
            }
        }
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(left[0][t], left[1][t]) << tables[t];
        EXPECT_EQ(exported[0][0], exported[1][0]);
        EXPECT_EQ(exported[0][1], exported[1][1]);
        EXPECT_FALSE(exported[0][0].isEmpty());
        DataDirectory = data;
        InstallDayStatementCheck();
    }
}

}  // namespace
