// The day statements through the processing pass: batches, buyer lines,
// characteristics and information lines; provisional against definitive
// statements; carrier figures of follow-up batches.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/app_services.h"
#include "core/tables/locks_counters.h"
#include "edi/cycle/florecom_intake.h"
#include "edi/cycle/pricat_booking.h"
#include "platform/dbase/mdx_format.h"
#include "platform/dbase/table.h"
#include "platform/os/log_directory.h"
#include "platform/os/paths.h"
#include "products/product_installation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

struct TBuyerSpec {
    const char *buyer;
    const char *packages;
    const char *price;
};

// One statement of note 123456 with one batch per sequence and the given
// buyer lines in every batch.
QByteArray Statement(const QByteArray &function, const QList<QByteArray> &sequences,
                     const QList<TBuyerSpec> &buyers, const QByteArray &carriers = "2",
                     const QByteArray &layers = "5")
{
    QByteArray text = "UNB+UNOA:2+02+8712345000008:14+260310:1130+CTRL7'"
                      "UNH+M77+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+" +
                      function + "'DTM+137:202603101125:203'";
    int parent = 0;
    for (const QByteArray &sequence : sequences) {
        text += "PGI+1+" + sequence + ":::123456'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
                "LOC+16+3'CTA+MC+12'PAT+1+A:150'PIA+5+12345:161'PRI+AAD:0.35'"
                "PAC+10+:2+575::172'MEA+AAE+X+1:50'PAC+" +
                carriers + "+:3+003::146'MEA+AAE+X+4:" + layers + "'"
                           "RFF+ACL:123456'RFF+IRN:I1'IMD+B+S20+040'IMD+B+S98+A1'IMD+B+K02+KK'"
                           "FTX+AAO++X1+Veilinginfo:regel twee'";
        for (const TBuyerSpec &buyer : buyers) {
            ++parent;
            text += "LIN+" + QByteArray::number(parent) + "+ACT++1:" + QByteArray::number(parent) +
                    "+7'DTM+7:084500:402'PRI+INV:" + buyer.price + "'QTY+66:" + buyer.packages + "'NAD+BY+" +
                    buyer.buyer + "::160++Koper " + buyer.buyer + "'";
        }
    }
    return text + "UNT+40+M77'UNZ+1+CTRL7'";
}

class DayStatementsTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Koper bekend"_s}, {20, u"   301"_s}});
        Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"S20"_s}, {4, u" 1"_s}});
    }
    void RunPass(const QByteArray &statement, const char *name)
    {
        Touch(m_receive + QString::fromUtf8(name), m_now, statement);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + QString::fromUtf8(name))) << name;
    }
    QStringList Batch(std::initializer_list<int> fields, int index = 0)
    {
        auto table = Open(u"DAGPTY"_s);
        table->SetIndexNr(0);
        int at = 0;
        for (table->First(); !table->Eof(); table->Next()) {
            if (IsBlank(table->GetFieldText(1)) || at++ != index) {
                continue;
            }
            QStringList values;
            for (int n : fields) {
                values << table->GetFieldText(n).trimmed();
            }
            return values;
        }
        return {};
    }
};

TEST_F(DayStatementsTest, AProvisionalStatementBooksTheBatchItsBuyersAndItsLines)
{
    // A central-mailbox order file waits for its own import.
    Touch(m_receive + u"order.xml"_s, m_now, "<?xml version=\"1.0\"?><DATAPACKET/>");
    RunPass(Statement("9", {"B"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}}), "dag1.edi");
    EXPECT_EQ(Batch({2, 3, 4, 6, 8, 10, 11, 13, 14, 15, 18, 19, 20, 21, 26, 28, 32, 40, 41, 43, 45, 47, 48}),
              (QStringList{u"123456"_s, u"2"_s, u"10-03-2026"_s, u"FH"_s, u"4711"_s, u"12345"_s, u"700"_s, u"14"_s,
                           u"0.350"_s, u"300.000"_s, u"00000000000M77"_s, u"N"_s, u"N"_s, u"A1"_s, u"O"_s, u"S20"_s,
                           u"040"_s, u"KK"_s, QString(), u"001"_s, u"003"_s, u"2"_s, u"5"_s}));
    const QString batchNumber = Batch({1}).value(0);
    EXPECT_TRUE(batchNumber.startsWith(u"20260310"_s)) << batchNumber.toStdString();
    // The known buyer by its FH number, the unknown one made.
    const QStringList relations = Fields(u"DAGBUY"_s, 3);
    ASSERT_EQ(relations.size(), 2);
    EXPECT_EQ(relations[0], u"10"_s);
    EXPECT_FALSE(relations[1].isEmpty());
    EXPECT_NE(relations[1], u"10"_s);
    EXPECT_EQ(Fields(u"DAGBUY"_s, 5), (QStringList{u"200.000"_s, u"100.000"_s}));
    EXPECT_EQ(Fields(u"DAGBUY"_s, 7), (QStringList{u"08:45:00"_s, u"08:45:00"_s}));
    // The filing date and the message reference as they are.
    EXPECT_EQ(Fields(u"DAGBUY"_s, 14), (QStringList{u"20260310M77"_s, u"20260310M77"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 2), (QStringList{u"S20"_s, u"S98"_s, u"K02"_s}));
    EXPECT_EQ(Fields(u"BIMUT"_s, 1), QStringList{u"FH    N"_s});
    EXPECT_EQ(Fields(u"BIMUT"_s, 5), QStringList{u"Veilinginfo"_s});
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"order.xml"_s));
}

TEST_F(DayStatementsTest, DefinitiveStatementsReplaceProvisionalOnesAndNeverTheOtherWayRound)
{
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}}), "dag1.edi");
    const QString batchNumber = Batch({1}).value(0);
    // A second provisional statement updates the same batch.
    RunPass(Statement("9", {"1"}, {{"301", "12", "0.40"}, {"302", "4", "0.50"}}), "dag2.edi");
    EXPECT_EQ(Batch({1, 11}), (QStringList{batchNumber, u"800"_s}));
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1).size(), 1);
    // Definitive, with one buyer less: the lines are rebuilt.
    RunPass(Statement("47", {"1"}, {{"301", "20", "0.40"}}), "dag3.edi");
    EXPECT_EQ(Batch({1, 11, 15, 19}), (QStringList{batchNumber, u"1000"_s, u"400.000"_s, u"J"_s}));
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), QStringList{u"20"_s});
    // A provisional one afterwards changes nothing.
    RunPass(Statement("9", {"1"}, {{"301", "1", "9.99"}}), "dag4.edi");
    EXPECT_EQ(Batch({11, 19}), (QStringList{u"1000"_s, u"J"_s}));
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), QStringList{u"20"_s});
}

TEST_F(DayStatementsTest, ALongerDefinitiveVersionLeavesNoSurplusLinesWhenItShrinks)
{
    RunPass(Statement("47", {"1"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}, {"303", "1", "1.00"}}), "dag1.edi");
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8).size(), 3);
    RunPass(Statement("47", {"1"}, {{"301", "10", "0.40"}}), "dag2.edi");
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), QStringList{u"10"_s});
    EXPECT_EQ(Batch({13}), QStringList{u"10"_s});
}

TEST_F(DayStatementsTest, AFollowUpBatchGivesItsCarriersToTheFirstBatch)
{
    // The first batch came without carrier figures.
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}}, "0", "0"), "dag1.edi");
    ASSERT_EQ(Batch({47, 48}), (QStringList{QString(), QString()}));
    RunPass(Statement("9", {"2"}, {{"301", "10", "0.40"}}, "3"), "dag2.edi");
    EXPECT_EQ(Batch({3, 47, 48}, 0), (QStringList{u"1"_s, u"3"_s, u"5"_s}));
    EXPECT_EQ(Batch({3, 47, 48}, 1), (QStringList{u"2"_s, QString(), QString()}));
}

// The first batch held by another workstation that gives it carrier figures
// while the follow-up batch waits for it: those figures are kept, and the
// follow-up batch's go nowhere (the first batch has its own now).
TEST_F(DayStatementsTest, AFollowUpBatchKeepsTheFiguresAnotherWorkstationGaveTheFirstBatchDuringTheWait)
{
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}}, "0", "0"), "dag1.edi");
    ASSERT_EQ(Batch({47, 48}), (QStringList{QString(), QString()}));
    auto other = Open(u"DAGPTY"_s);
    other->SetIndexNr(0);
    for (other->First(); !other->Eof() && IsBlank(other->GetFieldText(1)); other->Next()) {
    }
    ASSERT_FALSE(other->Eof());
    other->Edit();
    bool posted = false;
    const QString carriers = QString(other->FieldWidth(47) - 1, u' ') + u"4"_s;
    QTimer::singleShot(300, [&] {
        other->SetFieldText(47, carriers);
        other->Post();
        posted = true;
    });
    RunPass(Statement("9", {"2"}, {{"301", "10", "0.40"}}, "3"), "dag2.edi");
    EXPECT_TRUE(posted);
    EXPECT_EQ(Batch({3, 47, 48}, 0), (QStringList{u"1"_s, u"4"_s, QString()}));
    EXPECT_EQ(Batch({3, 47, 48}, 1), (QStringList{u"2"_s, QString(), QString()}));
}

// The comparison with the sales orders starts after a pass that read day
// statements (mode 1, hidden), and not after one that read none.
TEST_F(DayStatementsTest, APassThatReadDayStatementsStartsTheirCheck)
{
    std::vector<int> modes;
    SetDayStatementCheck([&modes](QObject *, int mode, const QString &, const QString &) {
        modes.push_back(mode);
        return true;
    });
    RunPass(Statement("9", {"B"}, {{"301", "10", "0.40"}}), "dag1.edi");
    EXPECT_EQ(modes, std::vector<int>{1});

    modes.clear();
    Touch(m_receive + u"ander.edi"_s, m_now, "UNB+UNOA:2+S+R'UNH+1+INVOIC:D:96A:UN'UNT+2+1'UNZ+1'");
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_TRUE(modes.empty());
    SetDayStatementCheck({});
}

// A statement of a version the day-statement reader does not take is passed
// on like any other message type and ends in "Onbekend" when no reader takes
// it; a damaged file (no interchange header) goes to "Ongeldig".
TEST_F(DayStatementsTest, AVersionNobodyReadsEndsInOnbekendAndADamagedFileInOngeldig)
{
    // With the FlorEcom reader, the last one to pass the file on.
    InstallFlorecomProductLookups();
    Touch(m_receive + u"oud.edi"_s, m_now,
          "UNB+UNOA:2+02+8712345000008:14+260310:1130+CTRL8'UNH+M1+PRICAT:99:1:VBN:DAGSTA'UNT+2+M1'UNZ+1+CTRL8'");
    Touch(m_receive + u"kapot.edi"_s, m_now, "geen edifact");
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Onbekend/oud.edi"_s));
    EXPECT_FALSE(QFileInfo::exists(m_receive + u"Ongeldig/oud.edi"_s));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/kapot.edi"_s));
    EXPECT_TRUE(Fields(u"DAGPTY"_s, 1).isEmpty());
    SetFlorecomProductLookups({});
}

// What the booking makes of a statement's auction, dates, inspection codes
// and buyers: one statement per case, each a variation of the standard one.
struct TBookingCase {
    const char *what;
    // Segment replacements in the standard statement (from, to).
    QList<QPair<QByteArray, QByteArray>> edits;
    const char *dateKind;
    std::vector<int> fields;
    QStringList expected;
};

class DayStatementBookingTest : public DayStatementsTest, public ::testing::WithParamInterface<TBookingCase> {};

TEST_P(DayStatementBookingTest, StoresTheBatchAsTheStatementSays)
{
    const TBookingCase &c = GetParam();
    if (*c.dateKind != '\0') {
        auto settings = Open(u"INSTEL"_s);
        settings->First();
        settings->EditWithRetry(2000);
        settings->SetFieldText(21, QString::fromLatin1(c.dateKind));
        settings->Post();
    }
    QByteArray statement = Statement("9", {"1"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}});
    for (const auto &[from, to] : c.edits) {
        ASSERT_TRUE(statement.contains(from)) << c.what << ": " << from.constData();
        statement.replace(from, to);
    }
    RunPass(statement, "dag1.edi");
    QStringList values;
    for (int field : c.fields)
        values << Batch({field}).value(0);
    EXPECT_EQ(values, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayStatementBookingTest,
    ::testing::Values(
        TBookingCase{"auction 24", {{"NAD+AV+02::160", "NAD+AV+24::160"}}, "", {6, 20}, {u"VRM"_s, u"M"_s}},
        TBookingCase{"auction 99", {{"NAD+AV+02::160", "NAD+AV+99::160"}}, "", {6, 20}, {QString(), QString()}},
        // The batch was sold on the 5th; kind "B" files by the message date,
        // which is missing: today.
        TBookingCase{"date kind B without a message date",
                     {{"DTM+137:202603101125:203'", ""}, {"DTM+35:202603100830:203'", "DTM+35:202603050830:203'"}},
                     "B", {4, 12}, {u"10-03-2026"_s, u"20260310"_s}},
        TBookingCase{"date kind T files by the batch date",
                     {{"DTM+35:202603100830:203'", "DTM+35:202603050830:203'"}}, "T", {4, 12},
                     {u"05-03-2026"_s, u"20260305"_s}},
        TBookingCase{"inspection codes K02 and K03 with K01 empty",
                     {{"IMD+B+K02+KK'", "IMD+B+K01+'IMD+B+K02+x'IMD+B+K03+y'"}}, "", {40, 41}, {u"x"_s, u"y"_s}},
        TBookingCase{"buyers without pieces per package",
                     {{"MEA+AAE+X+1:50'", "MEA+AAE+X+1:0'"}}, "", {11, 42}, {QString(), QString()}}),
    [](const ::testing::TestParamInfo<TBookingCase> &info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
        return name.toStdString();
    });

// The statement with the information lines of its batches replaced, batch
// by batch (the standard statement sends one in every batch).
QByteArray WithInformationLines(QByteArray statement, const QList<QByteArray> &perBatch)
{
    const QByteArray standard = "FTX+AAO++X1+Veilinginfo:regel twee'";
    qsizetype at = 0;
    for (const QByteArray &lines : perBatch) {
        at = statement.indexOf(standard, at);
        if (at < 0)
            return {};
        statement.replace(at, standard.size(), lines);
        at += lines.size();
    }
    return statement;
}

// The auction's information lines (BIMUT) of a statement whose batches send
// them again and again: one record per code, with the texts of the last
// batch that sent the code.
struct TInformationCase {
    const char *what;
    QList<QByteArray> perBatch;
    QStringList codes;
    QStringList texts;
};

class DayStatementInformationTest : public DayStatementsTest,
                                    public ::testing::WithParamInterface<TInformationCase> {};

TEST_P(DayStatementInformationTest, StoresEachLineAsTheLastBatchSentIt)
{
    const TInformationCase &c = GetParam();
    const QByteArray statement =
        WithInformationLines(Statement("9", {"1", "2", "3"}, {{"301", "10", "0.40"}}), c.perBatch);
    ASSERT_FALSE(statement.isEmpty());
    RunPass(statement, "dag1.edi");
    EXPECT_EQ(Fields(u"BIMUT"_s, 4), c.codes);
    EXPECT_EQ(Fields(u"BIMUT"_s, 5), c.texts);
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayStatementInformationTest,
    ::testing::Values(
        TInformationCase{"the same line in every batch",
                         {"FTX+AAO++X1+Een'", "FTX+AAO++X1+Een'", "FTX+AAO++X1+Een'"}, {u"X1"_s}, {u"Een"_s}},
        TInformationCase{"changed by the second batch and back by the third",
                         {"FTX+AAO++X1+Een'", "FTX+AAO++X1+Twee'", "FTX+AAO++X1+Een'"}, {u"X1"_s}, {u"Een"_s}},
        TInformationCase{"changed by the last batch",
                         {"FTX+AAO++X1+Een'", "FTX+AAO++X1+Een'", "FTX+AAO++X1+Twee'"}, {u"X1"_s}, {u"Twee"_s}},
        TInformationCase{"two codes, the second changed in between",
                         {"FTX+AAO++X1+Een'FTX+AAO++X2+Drie'", "FTX+AAO++X2+Vier'",
                          "FTX+AAO++X1+Een'FTX+AAO++X2+Drie'"},
                         {u"X1"_s, u"X2"_s}, {u"Een"_s, u"Drie"_s}},
        // The save of the code in lower case finds the line of the code in
        // capitals and takes it over; the code in capitals after it finds
        // no line and makes one.
        TInformationCase{"a code in lower case takes the line in capitals over",
                         {"FTX+AAO++X1+Een'", "FTX+AAO++x1+Twee'", "FTX+AAO++X1+Een'"}, {u"x1"_s, u"X1"_s},
                         {u"Twee"_s, u"Een"_s}}),
    [](const ::testing::TestParamInfo<TInformationCase> &param) {
        QString name = QString::fromLatin1(param.param.what);
        name.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
        return name.toStdString();
    });

// An information line changed on file after a statement (another
// workstation) is saved again by the next statement that sends it.
TEST_F(DayStatementsTest, TheNextStatementPutsAnInformationLineChangedOnFileRight)
{
    const QByteArray statement = Statement("9", {"1", "2"}, {{"301", "10", "0.40"}});
    RunPass(statement, "dag1.edi");
    ASSERT_EQ(Fields(u"BIMUT"_s, 5), QStringList{u"Veilinginfo"_s});
    SetField(u"BIMUT"_s, 5, u"Anders"_s);
    RunPass(statement, "dag2.edi");
    EXPECT_EQ(Fields(u"BIMUT"_s, 5), QStringList{u"Veilinginfo"_s});
    EXPECT_EQ(Fields(u"BIMUT"_s, 6), QStringList{u"regel twee"_s});
}

// A statement finds its batch again by note, sequence and sale date, or by
// the record just before that key in the index, a sale of the batch within
// 61 days before; any other batch is a new one. Two statements per case,
// with or without a batch of a later note booked in between (without, the
// second statement's key lies past the end of the index and the batch it
// may find is the index's last record); the first books the batch that the
// second may find.
struct TStoredBatchCase {
    const char *what;
    const char *firstSequence;
    const char *firstSale;  // DTM 35 of the first statement
    // A batch of a later note booked in between (the found batch is then
    // not the last one of the index).
    bool laterNote;
    const char *secondSale;
    int batchesOfTheNote;
    // Field 4 (the sale date) of the note's first batch after the second
    // statement.
    const char *firstBatchSale;
};

class DayStatementStoredBatchTest : public DayStatementsTest,
                                    public ::testing::WithParamInterface<TStoredBatchCase> {};

TEST_P(DayStatementStoredBatchTest, FindsTheBatchOfAnEarlierSaleWithin61Days)
{
    const TStoredBatchCase &c = GetParam();
    QByteArray first = Statement("9", {c.firstSequence}, {{"301", "10", "0.40"}});
    first.replace("DTM+35:202603100830:203'", QByteArray(QByteArray("DTM+35:") + c.firstSale + "0830:203'"));
    RunPass(first, "dag1.edi");
    if (c.laterNote) {
        QByteArray later = Statement("9", {"1"}, {{"301", "3", "0.40"}});
        later.replace(":::123456'", ":::999999'");
        RunPass(later, "dag2.edi");
    }
    QByteArray second = Statement("9", {"1"}, {{"301", "12", "0.40"}});
    second.replace("DTM+35:202603100830:203'", QByteArray(QByteArray("DTM+35:") + c.secondSale + "0830:203'"));
    RunPass(second, "dag3.edi");
    QStringList sales;
    auto table = Open(u"DAGPTY"_s);
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        if (!IsBlank(table->GetFieldText(1)) && table->GetFieldText(2).trimmed() == u"123456"_s)
            sales << table->GetFieldText(4).trimmed();
    }
    EXPECT_EQ(sales.size(), c.batchesOfTheNote) << sales.join(u","_s).toStdString();
    EXPECT_EQ(sales.value(0), QString::fromLatin1(c.firstBatchSale));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayStatementStoredBatchTest,
    ::testing::Values(
        TStoredBatchCase{"the same sale date, the last batch of the index", "1", "20260310", false, "20260310", 1,
                         "10-03-2026"},
        TStoredBatchCase{"the same sale date", "1", "20260310", true, "20260310", 1, "10-03-2026"},
        TStoredBatchCase{"an earlier sale", "1", "20260305", true, "20260310", 1, "10-03-2026"},
        TStoredBatchCase{"a sale 61 days before", "1", "20260108", true, "20260310", 1, "10-03-2026"},
        TStoredBatchCase{"a sale 62 days before", "1", "20260107", true, "20260310", 2, "07-01-2026"},
        TStoredBatchCase{"a later sale of the batch", "1", "20260312", true, "20260310", 2, "12-03-2026"},
        TStoredBatchCase{"another sequence of the note", "2", "20260305", true, "20260310", 2, "05-03-2026"},
        TStoredBatchCase{"an earlier sale, the last batch of the index", "1", "20260305", false, "20260310", 1,
                         "10-03-2026"},
        TStoredBatchCase{"a sale 61 days before, the last batch of the index", "1", "20260108", false, "20260310", 1,
                         "10-03-2026"},
        TStoredBatchCase{"a sale 62 days before, the last batch of the index", "1", "20260107", false, "20260310", 2,
                         "07-01-2026"}),
    [](const ::testing::TestParamInfo<TStoredBatchCase> &param) {
        QString name = QString::fromLatin1(param.param.what);
        name.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
        return name.toStdString();
    });

// The batch window orders a batch's characteristics by their line numbers:
// the booking numbers them in the order received, and a statement booked
// again keeps the numbers and puts a new characteristic after the last.
TEST_F(DayStatementsTest, CharacteristicsGetLineNumbersThatABookingAgainKeeps)
{
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}}), "dag1.edi");
    EXPECT_EQ(Fields(u"DAGSCD"_s, 2), (QStringList{u"S20"_s, u"S98"_s, u"K02"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 4), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QByteArray again = Statement("9", {"1"}, {{"301", "12", "0.40"}});
    again.replace("IMD+B+S20+040'", "IMD+B+P01+007'IMD+B+S20+050'");
    RunPass(again, "dag2.edi");
    EXPECT_EQ(Fields(u"DAGSCD"_s, 2), (QStringList{u"S20"_s, u"S98"_s, u"K02"_s, u"P01"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 3), (QStringList{u"050"_s, u"A1"_s, u"KK"_s, u"007"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 4), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

// A code sent twice for one new batch is one characteristic: the second
// value over the first, on the first's line.
TEST_F(DayStatementsTest, ACharacteristicSentTwiceForANewBatchIsOneRecord)
{
    QByteArray statement = Statement("9", {"1"}, {{"301", "10", "0.40"}});
    statement.replace("IMD+B+K02+KK'", "IMD+B+K02+KK'IMD+B+S20+050'");
    RunPass(statement, "dag1.edi");
    EXPECT_EQ(Fields(u"DAGSCD"_s, 2), (QStringList{u"S20"_s, u"S98"_s, u"K02"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 3), (QStringList{u"050"_s, u"A1"_s, u"KK"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 4), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

// Lines already on file under the number a new batch gets (the counter
// started again) belong to the batch: a line of the statement with the same
// key replaces its line, and the totals count every line of the batch.
TEST_F(DayStatementsTest, LinesOnFileUnderANewBatchNumberCountInItsTotals)
{
    const QString number = u"20260310     1"_s;
    // The statement's own first line (reference and line 1) and a line of
    // another statement.
    Add(u"DAGBUY"_s, {{1, number}, {5, u"     999.000"_s}, {8, u"      99"_s}, {9, u"       1"_s},
                      {10, u"     1"_s}, {12, u"001"_s}, {14, u"20260310M77"_s}, {15, u"     1"_s}});
    Add(u"DAGBUY"_s, {{1, number}, {5, u"     100.000"_s}, {8, u"       5"_s}, {9, u"      50"_s},
                      {10, u"     9"_s}, {12, u"001"_s}, {14, u"20260309X1"_s}, {15, u"     9"_s}});
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}}), "dag1.edi");
    ASSERT_EQ(Batch({1}).value(0), number.trimmed());
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), (QStringList{u"10"_s, u"5"_s, u"4"_s}));
    // 10 and 4 packages of 50 from the statement, 5 of 50 from the other.
    EXPECT_EQ(Batch({11, 13, 15}), (QStringList{u"950"_s, u"19"_s, u"400.000"_s}));
}

TEST_F(DayStatementsTest, BuyerLinesKeepTheTransactionNumberTheAuctionCodeAndTheReference)
{
    QByteArray statement = Statement("9", {"1"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}});
    statement.replace("LIN+1+ACT++1:1+7'", "LIN+1+ACT++1:91001+7'");
    statement.replace("LIN+2+ACT++1:2+7'", "LIN+2+ACT++1:91002+7'");
    RunPass(statement, "dag1.edi");
    EXPECT_EQ(Fields(u"DAGBUY"_s, 2), (QStringList{u"91001"_s, u"91002"_s})) << "two sales, each its own number";
    EXPECT_EQ(Fields(u"DAGBUY"_s, 13), (QStringList{u"FH"_s, u"FH"_s})) << "the batch's auction code";
    EXPECT_EQ(Fields(u"DAGBUY"_s, 14), (QStringList{u"20260310M77"_s, u"20260310M77"_s}));
}

TEST_F(DayStatementsTest, AStatementBookedByTheEarlierBuildBooksNoLineTwiceWhenDeliveredAgain)
{
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}}), "dag1.edi");
    // The reference as the earlier build stored it: padded with zeros.
    {
        auto buyers = Open(u"DAGBUY"_s);
        buyers->SetIndexNr(0);
        for (buyers->First(); !buyers->Eof(); buyers->Next())
            buyers->SetFieldAndPost(14, u"2026031000000000000M77"_s);
    }
    RunPass(Statement("9", {"1"}, {{"301", "12", "0.40"}, {"302", "4", "0.50"}}), "dag2.edi");
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), (QStringList{u"12"_s, u"4"_s}));
    EXPECT_EQ(Fields(u"DAGBUY"_s, 14), (QStringList{u"20260310M77"_s, u"20260310M77"_s}));
}

TEST_F(DayStatementsTest, ANumberWiderThanItsFieldRefusesItsBatchWithTheReason)
{
    // 123456789 packages do not fit the eight characters of DAGBUY field 8.
    QByteArray statement = Statement("9", {"1", "2"}, {{"301", "10", "0.40"}});
    statement.replace("QTY+66:10'", "QTY+66:123456789'");
    statement.replace("LIN+2+ACT++1:2+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:123456789'",
                      "LIN+2+ACT++1:2+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'");
    Touch(m_receive + u"dag1.edi"_s, m_now, statement);
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/dag1.edi"_s)) << "the file is kept aside";
    EXPECT_EQ(Fields(u"DAGPTY"_s, 3), QStringList{u"2"_s}) << "only the batch that fits";
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), QStringList{u"10"_s});
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(
        u"Partij van aanvoerbrief 123456 volgnummer 1 niet ingelezen: het aantal fust 123456789 is langer dan 8 tekens"_s))
        << LoggedMessages().join(u"|"_s).toStdString();
}

// EDIFACT writes a number as digits with a decimal mark, never with an
// exponent: a quantity, price, allowance or count written so would be booked
// as its mantissa ("-1e308" as -1). Its batch is refused with the reason, as
// one too long for its field; the other batch is booked.
TEST_F(DayStatementsTest, ANumberWithAnExponentRefusesItsBatchWithTheReason)
{
    struct Case {
        const char *from;
        const char *to;
        const char *carriers;
        QString reason;
    };
    const QString noExponent = u" is geen geldig getal (een EDIFACT-getal heeft geen exponent)"_s;
    const Case cases[] = {
        {"QTY+66:10'", "QTY+66:-1e308'", "2", u"het aantal fust -1e308"_s + noExponent},
        {"QTY+66:10'", "QTY+66:1E3'", "2", u"het aantal fust 1E3"_s + noExponent},
        {"PRI+INV:0.40'", "PRI+INV:4.0e-1'", "2", u"de prijs 4.0e-1"_s + noExponent},
        {"PRI+AAD:0.35'", "PRI+AAD:3.5E-1'", "2", u"de prijs 3.5E-1"_s + noExponent},
        {"PRI+AAD:0.35'", "PRI+AAD:0.35'ALC+A++++FA'PCD+12:X:5e-2'", "2", u"het percentage FA 5e-2"_s + noExponent},
        {"PRI+AAD:0.35'", "PRI+AAD:0.35'ALC+A++++TD'MOA+23:X:1e11'", "2", u"het bedrag TD 1e11"_s + noExponent},
        {"PRI+AAD:0.35'", "PRI+AAD:0.35'", "2e0", u"het aantal karren 2e0"_s + noExponent},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        SCOPED_TRACE(c.carriers);
        for (const char *table : {"DAGPTY", "DAGBUY", "DAGSCD"}) {
            auto records = Open(QString::fromLatin1(table));
            records->SetIndexNr(0);
            for (records->First(); !records->Eof(); records->Next())
                records->BlankRecord();
        }
        // The first batch carries the number, the second is sound.
        QByteArray statement = Statement("9", {"1"}, {{"301", "10", "0.40"}}, c.carriers);
        statement.replace(c.from, c.to);
        QByteArray second = Statement("9", {"2"}, {{"301", "10", "0.40"}});
        second = second.mid(second.indexOf("PGI+"));
        second = second.left(second.indexOf("UNT+"));
        second.replace("LIN+1+ACT++1:1+7'", "LIN+2+ACT++1:2+7'");
        statement.insert(statement.indexOf("UNT+"), second);
        const QString name = u"dag%1.edi"_s.arg(++round);
        Touch(m_receive + name, m_now, statement);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/"_s + name)) << "the file is kept aside";
        EXPECT_EQ(Fields(u"DAGPTY"_s, 3), QStringList{u"2"_s}) << "only the sound batch";
        EXPECT_EQ(Fields(u"DAGBUY"_s, 8), QStringList{u"10"_s});
        EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(
            u"Partij van aanvoerbrief 123456 volgnummer 1 niet ingelezen: "_s + c.reason))
            << LoggedMessages().join(u"|"_s).toStdString();
    }
}

TEST_F(DayStatementsTest, AnUnknownBuyerOfLocation08OrOfAnUnknownLocationIsAddedOnce)
{
    for (const char *location : {"08", "99"}) {
        SCOPED_TRACE(location);
        const int before = Fields(u"RELATIE"_s, 1).size();
        QByteArray first = Statement("9", {"1"}, {{"555", "10", "0.40"}});
        first.replace("NAD+AV+02::160", QByteArray(QByteArray("NAD+AV+") + location + "::160"));
        first.replace(":::123456'", QByteArray(QByteArray(":::") + location + "1111'"));
        RunPass(first, "dag1.edi");
        EXPECT_EQ(Fields(u"RELATIE"_s, 1).size(), before + 1);
        // The same statement again, and one of another note.
        RunPass(first, "dag2.edi");
        QByteArray other = first;
        other.replace(QByteArray(QByteArray(":::") + location + "1111'"), QByteArray(QByteArray(":::") + location + "2222'"));
        RunPass(other, "dag3.edi");
        EXPECT_EQ(Fields(u"RELATIE"_s, 1).size(), before + 1) << "found again, not added again";
        QStringList relations;
        auto buyers = Open(u"DAGBUY"_s);
        buyers->SetIndexNr(0);
        for (buyers->First(); !buyers->Eof(); buyers->Next()) {
            if (buyers->GetFieldText(6).trimmed() == u"555"_s && buyers->GetFieldText(1).trimmed().size() > 0)
                relations << buyers->GetFieldText(3).trimmed();
        }
        relations.removeDuplicates();
        EXPECT_EQ(relations.size(), location == QByteArray("08") ? 1 : 2) << relations.join(u","_s).toStdString();
        for (const char *name : {"dag1.edi", "dag2.edi", "dag3.edi"})
            QFile::remove(m_receive + u"Verwerkt/"_s + QString::fromUtf8(name));
    }
}

// One message of two batches: each batch its own number from the counter
// (the table closed again once the reading is done), the buyer unknown in
// the first batch made once and found again in the second, and the sort
// codes of the product per position from the first record in VBNSCD's order.
TEST_F(DayStatementsTest, TwoBatchesOfOneMessageShareTheBuyerMadeInTheFirstAndTakeTwoNumbers)
{
    Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"S98"_s}, {4, u" 3"_s}});
    Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"K02"_s}, {4, u" 3"_s}});
    Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"S05"_s}, {4, u" 2"_s}});
    const int before = Fields(u"RELATIE"_s, 1).size();
    RunPass(Statement("9", {"B", "C"}, {{"301", "10", "0.40"}, {"302", "4", "0.50"}}), "dag1.edi");
    EXPECT_EQ(Fields(u"RELATIE"_s, 1).size(), before + 1) << "the unknown buyer is made once";
    const QStringList relations = Fields(u"DAGBUY"_s, 3);
    ASSERT_EQ(relations.size(), 4);
    EXPECT_EQ(relations[0], u"10"_s);
    EXPECT_EQ(relations[2], u"10"_s);
    EXPECT_FALSE(relations[1].isEmpty());
    EXPECT_NE(relations[1], u"10"_s);
    EXPECT_EQ(relations[3], relations[1]) << "the second batch finds the buyer the first one made";
    const QStringList numbers = Fields(u"DAGPTY"_s, 1);
    ASSERT_EQ(numbers.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(numbers[i].startsWith(u"20260310"_s)) << numbers[i].toStdString();
        EXPECT_EQ(numbers[i].mid(8).trimmed(), QString::number(i + 1)) << numbers[i].toStdString();
    }
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(Batch({28, 29, 30, 31, 32, 33, 34, 35}, index),
                  (QStringList{u"S20"_s, u"S05"_s, u"K02"_s, QString(), u"040"_s, QString(), u"KK"_s, QString()}))
            << "batch " << index;
    }
    try {
        plonix::dbase::DbfTable::Open(plonix::os::ResolvePath(DataDirectory, u"VOLGNR.DBF"_s),
                                      plonix::dbase::OpenMode::Exclusive);
    } catch (const plonix::dbase::DbaseError &error) {
        ADD_FAILURE() << "the counter table is still held: " << error.what();
    }
}

// A statement whose booking fails midway leaves nothing of itself: its
// second batch is held in another workstation's batch window, so the first
// batch, booked before it, keeps its figures too, and no new batch, line or
// characteristic is on file; the file goes aside with the reason, and the
// observers (the sales check) heard of none of its batches. Read again once
// the batch is free, the statement is booked whole, and the observers get
// every batch as it is on file.
TEST_F(DayStatementsTest, AStatementWhoseBookingFailsMidwayIsBookedWholeOrNotAtAll)
{
    RunPass(Statement("9", {"1", "2"}, {{"301", "10", "0.40"}}), "dag1.edi");
    // What the observers were given, and what a table of their own found
    // on file of the batch then.
    QStringList observed;
    QStringList onFile;
    DefaultPricatObservers().push_back([&](const TStrList &record) {
        observed << record.Get(1).trimmed() + u"/"_s + record.Get(13).trimmed();
        auto batches = Open(u"DAGPTY"_s);
        batches->SetIndexNr(0);
        for (batches->First(); !batches->Eof(); batches->Next()) {
            if (batches->GetFieldPadded(1) == record.Get(1))
                onFile << batches->GetFieldText(1).trimmed() + u"/"_s + batches->GetFieldText(13).trimmed();
        }
    });
    struct TForget {
        ~TForget() { DefaultPricatObservers().pop_back(); }
    } forget;
    ASSERT_EQ(Fields(u"DAGPTY"_s, 3), (QStringList{u"1"_s, u"2"_s}));
    const QStringList characteristics = Fields(u"DAGSCD"_s, 1);
    ASSERT_EQ(characteristics.size(), 6);
    auto other = Open(u"DAGPTY"_s);
    other->SetIndexNr(0);
    std::uint32_t held = 0;
    for (other->First(); !other->Eof() && held == 0; other->Next()) {
        if (!IsBlank(other->GetFieldText(1)) && other->GetFieldText(3).trimmed() == u"2"_s)
            held = other->RecNo();
    }
    ASSERT_NE(held, 0u);
    ASSERT_TRUE(other->Engine().TryLockRecord(held));

    const QByteArray statement = Statement("9", {"1", "2", "3"}, {{"301", "12", "0.40"}});
    Touch(m_receive + u"dag2.edi"_s, m_now, statement);
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    const qint64 logged = busyLog.exists() ? busyLog.size() : 0;
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/dag2.edi"_s));
    ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
    busyLog.seek(logged);
    const QString log = QString::fromUtf8(busyLog.readAll());
    EXPECT_TRUE(log.contains(u"Fout bij het verwerken van bestand dag2.edi"_s)) << log.toStdString();
    EXPECT_EQ(Fields(u"DAGPTY"_s, 3), (QStringList{u"1"_s, u"2"_s})) << "no batch of the failed statement";
    EXPECT_EQ(Fields(u"DAGPTY"_s, 13), (QStringList{u"10"_s, u"10"_s})) << "the batches keep their figures";
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), (QStringList{u"10"_s, u"10"_s})) << "no buyer line of the failed statement";
    EXPECT_EQ(Fields(u"DAGSCD"_s, 1), characteristics) << "no characteristic of the failed statement";
    EXPECT_TRUE(observed.isEmpty()) << observed.join(u","_s).toStdString();

    other->Engine().UnlockRecord(held);
    ASSERT_TRUE(QFile::rename(m_receive + u"Ongeldig/dag2.edi"_s, m_receive + u"dag3.edi"_s));
    RunPass(statement, "dag3.edi");
    EXPECT_EQ(Fields(u"DAGPTY"_s, 3), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(Fields(u"DAGPTY"_s, 13), (QStringList{u"12"_s, u"12"_s, u"12"_s}));
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), (QStringList{u"12"_s, u"12"_s, u"12"_s}));
    EXPECT_EQ(Fields(u"DAGSCD"_s, 1).size(), 9);
    QStringList booked;
    for (const QString &number : Fields(u"DAGPTY"_s, 1))
        booked << number + u"/12"_s;
    EXPECT_EQ(observed, booked) << "every batch once, with its figures";
    EXPECT_EQ(onFile, booked) << "each of them on file when the observers heard of it";
}

// The batch numbers a statement took before its booking failed are not
// given again: read again, the statement gets the numbers after them, as
// the batches of any later statement would.
TEST_F(DayStatementsTest, TheNumbersOfAStatementWhoseBookingFailedAreNotGivenAgain)
{
    RunPass(Statement("9", {"1"}, {{"301", "10", "0.40"}}), "dag1.edi");
    ASSERT_EQ(Fields(u"DAGPTY"_s, 1), QStringList{u"20260310     1"_s});
    auto other = Open(u"DAGPTY"_s);
    other->SetIndexNr(0);
    other->First();
    const std::uint32_t held = other->RecNo();
    ASSERT_TRUE(other->Engine().TryLockRecord(held));

    // A new batch (number 2) before the batch held in another workstation's
    // window, which fails the booking.
    const QByteArray statement = Statement("9", {"2", "1"}, {{"301", "12", "0.40"}});
    Touch(m_receive + u"dag2.edi"_s, m_now, statement);
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    ASSERT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/dag2.edi"_s));
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1), QStringList{u"20260310     1"_s}) << "no batch of the failed statement";

    other->Engine().UnlockRecord(held);
    ASSERT_TRUE(QFile::rename(m_receive + u"Ongeldig/dag2.edi"_s, m_receive + u"dag3.edi"_s));
    RunPass(statement, "dag3.edi");
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1), (QStringList{u"20260310     1"_s, u"20260310     3"_s}));
}

// The change counter of a table's production index: one more for every
// update finished on file (a journaled step of the table and its index).
std::uint32_t IndexUpdates(const QString &table)
{
    QFile file(plonix::os::ResolvePath(DataDirectory, table + u".MDX"_s));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(plonix::dbase::mdx::kHdrOwnCounter + 4);
    if (header.size() < plonix::dbase::mdx::kHdrOwnCounter + 4)
        return 0;
    return qFromLittleEndian<std::uint32_t>(header.constData() + plonix::dbase::mdx::kHdrOwnCounter);
}

// A statement reaches each of its tables in one journaled step, however
// many batches and buyers it has (a post of its own cost every record one).
TEST_F(DayStatementsTest, AStatementReachesEachOfItsTablesInOneStep)
{
    Add(u"RELATIE"_s, {{1, u"    11"_s}, {3, u"Koper twee"_s}, {20, u"   302"_s}});
    const QList<TBuyerSpec> buyers{{"301", "10", "0.40"}, {"302", "4", "0.50"}};
    const struct {
        const char *what;
        QByteArray statement;
        // The tables that must change (one step each); the others take one
        // step at most.
        QStringList changed;
    } cases[] = {
        {"three new batches", Statement("9", {"1", "2", "3"}, buyers),
         {u"DAGPTY"_s, u"DAGSCD"_s, u"DAGBUY"_s, u"BIMUT"_s}},
        {"the same statement again", Statement("9", {"1", "2", "3"}, buyers), {}},
        {"new figures", Statement("9", {"1", "2", "3"}, {{"301", "12", "0.40"}, {"302", "5", "0.50"}}),
         {u"DAGPTY"_s, u"DAGBUY"_s}},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::map<QString, std::uint32_t> before;
        for (const QString &table : {u"DAGPTY"_s, u"DAGSCD"_s, u"DAGBUY"_s, u"BIMUT"_s})
            before[table] = IndexUpdates(table);
        RunPass(c.statement, QStringLiteral("dag%1.edi").arg(++file).toUtf8().constData());
        for (const auto &[table, updates] : before) {
            const std::uint32_t steps = IndexUpdates(table) - updates;
            EXPECT_LE(steps, 1u) << table.toStdString();
            if (c.changed.contains(table)) {
                EXPECT_EQ(steps, 1u) << table.toStdString();
            }
        }
    }
    EXPECT_EQ(Fields(u"DAGPTY"_s, 13), (QStringList{u"17"_s, u"17"_s, u"17"_s}));
    EXPECT_EQ(Fields(u"DAGBUY"_s, 8), (QStringList{u"12"_s, u"5"_s, u"12"_s, u"5"_s, u"12"_s, u"5"_s}));
}

const char *const kCounterChildData = "PLONIX_COUNTER_CHILD_DATA";
const char *const kCounterChildReport = "PLONIX_COUNTER_CHILD_REPORT";

// The other workstation's side: numbers from the counter table, one every
// 10 ms, each with the moments its wait began and ended (ms since the epoch),
// until the parent asks it to stop.
TEST(CounterChild, DISABLED_TakeNumbers)
{
    const QString data = qEnvironmentVariable(kCounterChildData);
    const QString report = qEnvironmentVariable(kCounterChildReport);
    ASSERT_FALSE(data.isEmpty());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = data;
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    ASSERT_TRUE(ok);
    QStringList lines;
    QElapsedTimer running;
    running.start();
    QFile(report + u".started"_s).open(QIODevice::WriteOnly);
    while (!QFileInfo::exists(report + u".stop"_s) && running.elapsed() < 60000) {
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        const QString number = NextSequenceNumber(nullptr, u"PROEF"_s, u"      "_s, 2);
        lines << u"%1 %2 %3"_s.arg(from).arg(QDateTime::currentMSecsSinceEpoch()).arg(number.trimmed().isEmpty() ? 0 : 1);
        QThread::msleep(10);
    }
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join(u"\n"_s).toUtf8());
    TheDictionaryTable.reset();
}

// The unattended pass keeps the counter table over many statements, but
// lets it go after every turn: another workstation that asks for numbers all
// the while gets them during the pass, and never waits long for one.
TEST_F(DayStatementsTest, AnotherWorkstationGetsItsNumbersWhileAPassBooksManyStatements)
{
    // Enough for a pass of several turns also where the booking is quick.
    constexpr int kStatements = 5000;
    for (int i = 0; i < kStatements; ++i) {
        QByteArray statement = Statement("9", {"1"}, {{"301", "10", "0.40"}});
        statement.replace(":::123456'", QByteArray(":::" + QByteArray::number(200000 + i) + "'"));
        Touch(m_receive + u"dag%1.edi"_s.arg(i), m_now, statement);
    }
    const QString report = m_dir.Root() + u"/numbers.txt"_s;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromUtf8(kCounterChildData), DataDirectory);
    env.insert(QString::fromUtf8(kCounterChildReport), report);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString self = QCoreApplication::applicationFilePath().isEmpty()
                             ? QFile::decodeName(QByteArray(program_invocation_name))
                             : QCoreApplication::applicationFilePath();
    child.start(self, {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=CounterChild.DISABLED_TakeNumbers"_s});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(report + u".started"_s) && waited.elapsed() < 30000)
        QThread::msleep(5);
    QThread::msleep(50);

    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    QFile(report + u".stop"_s).open(QIODevice::WriteOnly);
    ASSERT_TRUE(child.waitForFinished(70000));
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1).size(), kStatements);

    // A pass that lasts several turns, or the test shows nothing.
    ASSERT_GT(end - start, 4 * TPlonixKwekerPricat::kCounterTurnMs);
    QFile in(report);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    int takenDuringThePass = 0;
    qint64 longest = 0;
    for (const QByteArray &line : in.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        ASSERT_EQ(parts.size(), 3) << line.constData();
        const qint64 from = parts[0].toLongLong();
        const qint64 to = parts[1].toLongLong();
        EXPECT_EQ(parts[2], "1") << "a number handed out";
        if (to >= start && from <= end) {
            longest = std::max(longest, to - from);
            if (to <= end)
                ++takenDuringThePass;
        }
    }
    EXPECT_GE(takenDuringThePass, int((end - start) / (4 * TPlonixKwekerPricat::kCounterTurnMs)))
        << "over " << end - start << " ms";
    EXPECT_LT(longest, 4 * TPlonixKwekerPricat::kCounterTurnMs) << "the pass lasted " << end - start << " ms";
}

TEST(DayStatementCodes, AuctionLocations)
{
    QString auction;
    QString letter;
    EXPECT_TRUE(TPlonixKwekerPricat::AuctionOfLocation(u"08"_s, auction, letter));
    EXPECT_EQ(auction + letter, u"VBA   V"_s);
    EXPECT_TRUE(TPlonixKwekerPricat::AuctionOfLocation(u"24"_s, auction, letter));
    EXPECT_EQ(auction + letter, u"VRM   M"_s);
    EXPECT_TRUE(TPlonixKwekerPricat::AuctionOfLocation(u"99"_s, auction, letter));
    EXPECT_TRUE(auction.isEmpty() && letter.isEmpty());
    EXPECT_FALSE(TPlonixKwekerPricat::AuctionOfLocation(u"10"_s, auction, letter)) << "the order's centre";
}

}  // namespace
