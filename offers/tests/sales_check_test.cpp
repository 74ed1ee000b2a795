// The sales check's records: sent letters from the FLOWAV writer, sold
// batches from the day-statement booking, their links and the difference
// flag of the sent records. Real CONTROLE tables in a data directory; the
// last test sends a letter with the real delivery-note sender and sells it
// on a day statement read by a real receive pass.

#include "offers/sales_check.h"

#include "core/app_services.h"
#include "core/globals.h"
#include "core/settings_file.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "edi/flowav_writer.h"
#include "logistics/delivery_note_sender.h"
#include "offers/day_statement_installation.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace sales_check;

namespace {

struct TSent {
    QString centre = u"FH    N"_s;
    QString date = u"10-03-2026"_s;
    QString letter = u"123456"_s;
    int sequence = 1;
    QString packages = u"10"_s;
    QString perPackage = u"50"_s;
    QString price = u"0.40"_s;
    QString lineKey = u"001   123  1"_s;
    bool clock = false;
};

struct TSold {
    QString batch = u"2026031000001"_s;
    QString auction = u"FH    "_s;
    QString location = u"N"_s;
    QString ymd = u"20260310"_s;
    QString letter = u"123456"_s;
    QString sequence = u" 1"_s;
    QString packages = u"10"_s;
    QString pieces = u"500"_s;
    QString turnover = u"200.000"_s;
    QString priceInstrument = u"K"_s;
};

TFlowavPartij Letter(const TSent &sent)
{
    TFlowavPartij letter;
    letter.functionCode = u"9"_s;
    letter.auctionKey = sent.centre;
    letter.deliveryDate = sent.date;
    letter.letterNumber = sent.letter;
    letter.letterSequence = sent.sequence;
    letter.packageCount = sent.packages;
    letter.piecesPerPackage = sent.perPackage;
    letter.price = sent.price;
    letter.lineKey = sent.lineKey;
    letter.quality = u"A1"_s;
    letter.clockSale = sent.clock;
    return letter;
}

TStrList Batch(const TSold &sold)
{
    TStrList batch;
    batch.Put(1, sold.batch);
    batch.Put(2, sold.letter);
    batch.Put(3, sold.sequence);
    batch.Put(6, sold.auction);
    batch.Put(9, sold.priceInstrument);
    batch.Put(11, sold.pieces);
    batch.Put(12, sold.ymd);
    batch.Put(13, sold.packages);
    batch.Put(15, sold.turnover);
    batch.Put(20, sold.location);
    batch.Put(21, u"A1"_s);
    batch.Put(28, u"S20"_s);
    batch.Put(32, u"040"_s);
    batch.Put(43, u"001"_s);
    batch.Put(47, u"2"_s);
    return batch;
}

class SalesCheckTest : public edi_cycle_test::CycleTest {
protected:
    // Every CONTROLE record in record order, as the trimmed values of the
    // fields joined by "|".
    QStringList Records(std::initializer_list<int> fields)
    {
        QStringList rows;
        auto table = Open(u"CONTROLE"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (IsBlank(table->GetFieldText(kId)))
                continue;
            QStringList values;
            for (int n : fields)
                values << table->GetFieldText(n).trimmed();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Field n of the record with this kind and letter number date.
    QString FieldOf(const QString &kind, const QString &ymd, int n)
    {
        auto table = Open(u"CONTROLE"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(kKind).trimmed() == kind && table->GetFieldText(kDateYmd).trimmed() == ymd)
                return table->GetFieldText(n).trimmed();
        }
        return u"<geen>"_s;
    }
    void SetByHand(const QString &kind, int n, const QString &text)
    {
        auto table = Open(u"CONTROLE"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(kKind).trimmed() == kind) {
                table->SetFieldAndPost(n, text);
                return;
            }
        }
        FAIL() << "no record of kind " << kind.toStdString();
    }

    // True while a handle of this program has CONTROLE open: an exclusive
    // open is refused then.
    bool ControlTableInUse()
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"CONTROLE.DBF"_s);
        table.SetExclusive(true);
        return !table.TryOpen();
    }

    TFlowavObserver m_sent;
    TPricatObserver m_sold;
};

TEST_F(SalesCheckTest, ASoldBatchLinksToTheLatestLetterOfItsOwnCentre)
{
    TSent earlier;
    earlier.date = u"09-03-2026"_s;
    TSent latest;
    latest.lineKey = u"001   124  1"_s;
    TSent otherCentre;
    otherCentre.centre = u"VBA   A"_s;
    otherCentre.date = u"11-03-2026"_s;
    otherCentre.lineKey = u"001   125  1"_s;
    for (const TSent &sent : {earlier, latest, otherCentre})
        m_sent.Update(Letter(sent));
    ASSERT_EQ(Records({kId, kKind, kCentre, kDateText, kDateYmd, kLetterNumber, kLetterSequence}),
              (QStringList{u"1|V|FH    N|09-03-26|20260309|123456|1"_s, u"2|V|FH    N|10-03-26|20260310|123456|1"_s,
                           u"3|V|VBA   A|11-03-26|20260311|123456|1"_s}));

    m_sold.Update(Batch({}));
    TSold elsewhere;
    elsewhere.batch = u"2026031000002"_s;
    elsewhere.auction = u"VON   "_s;
    elsewhere.location = u"O"_s;
    m_sold.Update(Batch(elsewhere));

    // The received records: the FH batch to the letter of the 10th, the VON
    // batch to none; only the letter of the 10th has links.
    EXPECT_EQ(Records({kId, kLink, kKind, kReference}),
              (QStringList{u"1||V|001   123  1"_s, u"2|0|V|001   124  1"_s, u"3||V|001   125  1"_s,
                           u"4|2|O|0012026031000001"_s, u"5||O|0012026031000002"_s}));
}

TEST_F(SalesCheckTest, ABatchBookedAgainKeepsItsRecordRemarkCheckAndLink)
{
    m_sent.Update(Letter({}));
    TSent second;
    second.letter = u"777777"_s;
    second.lineKey = u"001   126  1"_s;
    m_sent.Update(Letter(second));
    m_sold.Update(Batch({}));
    // The user links it to the other letter, remarks and checks it.
    SetByHand(u"O"_s, kLink, u"       2"_s);
    SetByHand(u"O"_s, kRemark, u"nagekeken"_s);
    SetByHand(u"O"_s, kChecked, u"J"_s);

    TSold again;
    again.pieces = u"450"_s;
    again.turnover = u"180.000"_s;
    m_sold.Update(Batch(again));

    EXPECT_EQ(Records({kId, kLink, kKind, kPieces, kTurnover, kRemark, kChecked}),
              (QStringList{u"1|0|V|500|200.00||"_s, u"2||V|500|200.00||"_s,
                           u"3|2|O|450|180.00|nagekeken|J"_s}));
    // The letter it is linked to is judged against it.
    EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kDiffers), u"N"_s);
}

// A rewritten record keeps its stored link, also a blank one: a batch
// booked before its letter went out stays unlinked when it is booked again
// (the user links it in the sales check window), and the letter is not
// marked as having links it does not have.
TEST_F(SalesCheckTest, ABatchBookedBeforeItsLetterKeepsItsBlankLinkWhenBookedAgain)
{
    m_sold.Update(Batch({}));
    m_sent.Update(Letter({}));
    EXPECT_EQ(Records({kId, kLink, kKind}), (QStringList{u"1||O"_s, u"2||V"_s}));

    m_sold.Update(Batch({}));

    EXPECT_EQ(Records({kId, kLink, kKind, kDiffers}), (QStringList{u"1||O|"_s, u"2||V|"_s}));
}

// The difference flag of a sent record from the sums of its received ones.
struct TDifferenceCase {
    const char *what;
    bool clock;
    std::vector<std::pair<const char *, const char *>> sold;  // pieces, turnover
    const char *expected;
};

class SalesCheckDifferenceTest : public SalesCheckTest, public ::testing::WithParamInterface<TDifferenceCase> {};

TEST_P(SalesCheckDifferenceTest, SentRecordsAreJudgedByTheirLinkedSales)
{
    const TDifferenceCase &c = GetParam();
    TSent sent;
    sent.clock = c.clock;
    m_sent.Update(Letter(sent));
    int n = 0;
    for (const auto &[pieces, turnover] : c.sold) {
        TSold sold;
        sold.batch = u"20260310%1"_s.arg(++n, 5, 10, QLatin1Char('0'));
        sold.pieces = QString::fromLatin1(pieces);
        sold.turnover = QString::fromLatin1(turnover);
        m_sold.Update(Batch(sold));
    }
    EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kDiffers), QString::fromLatin1(c.expected)) << c.what;
    EXPECT_EQ(SentMatchesReceived(nullptr, u"1"_s), *c.expected == 'N') << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SalesCheckDifferenceTest,
    ::testing::Values(TDifferenceCase{"pieces and turnover agree", false, {{"500", "200.000"}}, "N"},
                      TDifferenceCase{"two batches add up", false, {{"300", "120.000"}, {"200", "80.000"}}, "N"},
                      TDifferenceCase{"turnover differs", false, {{"500", "199.990"}}, "J"},
                      TDifferenceCase{"pieces differ", false, {{"490", "200.000"}}, "J"},
                      TDifferenceCase{"a clock sale compares its pieces only", true, {{"500", "230.000"}}, "N"},
                      TDifferenceCase{"a clock sale with other pieces", true, {{"450", "200.000"}}, "J"}),
    [](const ::testing::TestParamInfo<TDifferenceCase> &info) {
        return QString::fromLatin1(info.param.what).replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s).toStdString();
    });

TEST_F(SalesCheckTest, FiguresOfEmptyBatchesAndLongSortListsStayInTheirFields)
{
    TSold noPackages;
    noPackages.packages = u"0"_s;
    noPackages.pieces = u"0"_s;
    noPackages.turnover = u"12.500"_s;
    m_sold.Update(Batch(noPackages));
    EXPECT_EQ(Records({kPackages, kPiecesPerPackage, kPieces, kPrice, kTurnover, kChannel, kCarts}),
              QStringList{u"0|0|0|0.000|12.50|K|2"_s});

    TSent sorted;
    TFlowavPartij letter = Letter(sorted);
    for (int i = 1; i <= 12; ++i) {
        letter.sortingCodes << u"S%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        letter.sortingValues << u"%1"_s.arg(i * 10);
    }
    m_sent.Update(letter);
    EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kFirstSortCode + 9), u"S10"_s);
    EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kFirstSortValue + 9), u"100"_s);
    EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kRemark), QString()) << "the 11th pair is not in the remark";

    // The same letter sent again (a change) keeps its record.
    letter.functionCode = u"5"_s;
    letter.packageCount = u"12"_s;
    m_sent.Update(letter);
    EXPECT_EQ(Records({kId, kKind, kChange, kPackages, kPieces, kTurnover}),
              (QStringList{u"1|O||0|0|12.50"_s, u"2|V|G|12|600|240.00"_s}));
}

// A held table stays open from the first batch to the release, and sees
// what other handles wrote in between: a letter sent after the first batch
// was booked (the next batch of that letter links to it) and a remark made
// by hand.
TEST_F(SalesCheckTest, AHeldTableStaysOpenUntilReleasedAndSeesWhatOthersWrote)
{
    m_sold.Update(Batch({}));
    EXPECT_FALSE(ControlTableInUse()) << "without holding, every batch opens and closes the table";
    m_sold.HoldTable();
    EXPECT_FALSE(ControlTableInUse()) << "the first batch opens it";
    m_sold.Update(Batch({}));
    EXPECT_TRUE(ControlTableInUse());

    m_sent.Update(Letter({}));
    SetByHand(u"O"_s, kRemark, u"nagekeken"_s);
    TSold again;
    again.pieces = u"450"_s;
    again.turnover = u"180.000"_s;
    m_sold.Update(Batch(again));
    TSold next;
    next.batch = u"2026031000002"_s;
    m_sold.Update(Batch(next));
    EXPECT_TRUE(ControlTableInUse());

    m_sold.ReleaseTable();
    EXPECT_FALSE(ControlTableInUse());
    EXPECT_EQ(Records({kId, kLink, kKind, kPieces, kRemark}),
              (QStringList{u"1||O|450|nagekeken"_s, u"2|0|V|500|"_s, u"3|2|O|500|"_s}));
    EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kDiffers), u"N"_s);
    // Released, the next batch opens the table for itself again.
    m_sold.Update(Batch({}));
    EXPECT_FALSE(ControlTableInUse());
}

TEST_F(SalesCheckTest, InactiveObserversAndAMissingTableWriteNothing)
{
    TFlowavObserver sent(false);
    TPricatObserver sold(false);
    sent.Update(Letter({}));
    sold.Update(Batch({}));
    EXPECT_TRUE(Records({kId}).isEmpty());

    ASSERT_TRUE(QFile::remove(m_dir.FilePath(u"CONTROLE.DBF"_s)));
    m_sent.Update(Letter({}));
    m_sold.Update(Batch({}));
    EXPECT_FALSE(SentMatchesReceived(nullptr, u"1"_s));
}

// The writer gives each letter the sales channel of its message's sales
// method; the sent record shows it.
TEST_F(SalesCheckTest, TheWriterCarriesTheSalesChannelIntoTheSentRecord)
{
    const std::pair<const char *, const char *> cases[] = {{"KLK", "K"}, {"BB ", "B"}, {"BX1", "X"}, {"DV ", ""}};
    int sequence = 0;
    for (const auto &[method, channel] : cases) {
        TFlowavEdiMkrFactory factory(u"FH    "_s);
        TFlowavEdiMkr &writer = *factory.GetMaker();
        writer.AddObserver([this](const TFlowavPartij &letter) { m_sent.Update(letter); });
        writer.Init(nullptr, m_send, {}, u"12345"_s);
        writer.BeginInterchange(u"FH    "_s, u"N"_s, false, QString::fromLatin1(method), u"s"_s, u"a@b.nl"_s);
        TFlowavContext context;
        context.salesMethod = QString::fromLatin1(method);
        context.auctionCode = u"FH    "_s;
        context.deliveryDate = u"10-03-2026"_s;
        context.locationLetter = u"N"_s;
        writer.SetContext(context);
        writer.BeginMessage();
        TSent sent;
        sent.sequence = ++sequence;
        sent.lineKey = u"001   123%1"_s.arg(sequence, 3);
        TFlowavPartij letter = Letter(sent);
        writer.WriteLetter(letter);
        EXPECT_EQ(FieldOf(u"V"_s, u"20260310"_s, kId).isEmpty(), false);
        auto table = Open(u"CONTROLE"_s);
        table->SetIndexNr(0);
        table->Last();
        EXPECT_EQ(table->GetFieldText(kChannel).trimmed(), QString::fromLatin1(channel)) << method;
    }
}

// A letter the delivery-note sender sends and a day statement then sells:
// one sent and one received record, linked, judged alike.
TEST_F(SalesCheckTest, ALetterSentAndThenSoldGivesTwoLinkedRecords)
{
    InstallDayStatementServices();
    const QString savedSupplier = SupplierEdiId;
    SupplierEdiId = u"WQK"_s;
    {
        auto companies = Open(u"BEDRF"_s);
        companies->SetIndexNr(0);
        companies->First();
        companies->SetFieldAndPost(23, u"4711"_s);
    }
    {
        auto settings = Open(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        settings->SetFieldAndPost(7, u"41"_s);
    }
    Add(u"VEILING"_s, {{1, u"FH    "_s}, {2, u"FloraHolland"_s}});
    Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}, {4, u"klok@fh.nl"_s}, {5, u"FLOWAV;WQK"_s},
                       {8, u"bb@fh.nl"_s}});
    Add(u"PROD"_s, {{1, u"     42"_s}, {2, u" 12345"_s}, {4, u"S"_s}});
    Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"   123"_s}, {4, u"   100"_s}, {13, u"FH    N"_s}, {14, u"KLK"_s},
                     {18, u"10-03-26"_s}, {19, u"10-03-26"_s}, {24, u"14:30"_s}, {35, u"003"_s}});
    Add(u"ORDREG"_s, {{1, u"001   123"_s}, {2, u"   123"_s}, {3, u"  1"_s}, {6, u"      42"_s}, {10, u"575"_s},
                      {11, u"50"_s}, {12, u"14"_s}, {26, u" "_s}, {29, u"123456"_s}, {39, u"1"_s}, {56, u" 1"_s}});
    Add(u"KARBEL"_s, {{1, u"001   123"_s}, {2, u"   123"_s}, {3, u"  1"_s}, {4, u"  1"_s}, {5, u"     1"_s},
                      {6, u"  4711"_s}, {7, u"14"_s}, {8, u"5"_s}, {9, u"123456"_s}, {10, u" 1"_s}, {11, u"001"_s},
                      {12, u"A"_s}, {13, u" "_s}, {14, u"123456"_s}});
    TAvbrfVerzender sender(nullptr, {TAvbrfVerzendInfo{u"001"_s, u"   123"_s, u"123456"_s, QString(), u"FH    N"_s}}, 1);
    SupplierEdiId = savedSupplier;
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    ASSERT_EQ(Records({kKind, kCentre, kDateYmd, kLetterNumber, kLetterSequence, kChannel, kPackages, kPieces}),
              QStringList{u"V|FH    N|20260310|123456|1|K|14|700"_s});

    // Sold on the day statement of that day: 14 packages of 50 to two buyers.
    const QByteArray statement =
        "UNB+UNOA:2+02+8712345000008:14+260310:1130+CTRL7'UNH+M77+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+9'"
        "DTM+137:202603101125:203'PGI+1+1:::123456'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
        "PAT+1+K:150'PIA+5+12345:161'PRI+AAD:0.35'PAC+14+:2+575::172'MEA+AAE+X+1:50'"
        "LIN+1+ACT++1:1+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'NAD+BY+301::160++Koper'"
        "LIN+2+ACT++1:2+7'DTM+7:084600:402'PRI+INV:0.30'QTY+66:4'NAD+BY+302::160++Koper'UNT+20+M77'UNZ+1+CTRL7'";
    Touch(m_receive + u"dag.edi"_s, m_now, statement);
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);

    const QStringList records = Records({kId, kLink, kKind, kCentre, kLetterNumber, kLetterSequence, kPieces,
                                         kDiffers});
    ASSERT_EQ(records.size(), 2) << records.join(u" / "_s).toStdString();
    EXPECT_EQ(records[0], u"1|0|V|FH    N|123456|1|700|N"_s);
    EXPECT_EQ(records[1], u"2|1|O|FH    N|123456|1|700|"_s);
}

}  // namespace
