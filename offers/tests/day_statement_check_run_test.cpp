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

}  // namespace
