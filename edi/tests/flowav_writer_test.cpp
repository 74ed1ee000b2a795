// The delivery-note interchange: its envelope, the recipient codes, the
// message references and file numbers from the counter tables, and one file
// per recipient written whole.

#include "edi/flowav_writer.h"

#include "edi/tests/flowav_test_support.h"

#include <gtest/gtest.h>

namespace {

using flowav_test::S;

// ---- recipient codes --------------------------------------------------------------------

struct RecipientCase {
    const char *name;
    const char *auction;
    const char *location;
    const char *salesMethod;
    QDate today;
    const char *expected;
};

class RecipientCodeTest : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(RecipientCodeTest, FollowsTheAuctionAndLocation)
{
    const RecipientCase &c = GetParam();
    EXPECT_EQ(TFlowavEdiMkr::InterchangeRecipientCode(S(c.auction), S(c.location), S(c.salesMethod), c.today),
              S(c.expected));
}

const QDate kToday(2026, 3, 10);

INSTANTIATE_TEST_SUITE_P(
    Codes, RecipientCodeTest,
    ::testing::Values(RecipientCase{"FhN", "FH    ", "N", "KLK", kToday, "02"},
                      RecipientCase{"FhBClock", "FH    ", "B", "KLK", kToday, "02"},
                      RecipientCase{"FhBDirect", "FH    ", "B", "DV ", kToday, "02"},
                      RecipientCase{"FhBMediation", "FH    ", "B", "BB ", kToday, "04"},
                      RecipientCase{"FhBClockBefore2014", "FH    ", "B", "KLK", QDate(2014, 6, 29), "04"},
                      RecipientCase{"FhBClockOnTheDay", "FH    ", "B", "KLK", QDate(2014, 6, 30), "02"},
                      RecipientCase{"FhR", "FH    ", "R", "KLK", kToday, "03"},
                      RecipientCase{"FhE", "FH    ", "E", "KLK", kToday, "07"},
                      RecipientCase{"FhZ", "FH    ", "Z", "KLK", kToday, "05"},
                      RecipientCase{"FhOther", "FH    ", "O", "KLK", kToday, ""},
                      RecipientCase{"VonO", "VON   ", "O", "KLK", kToday, "06"},
                      RecipientCase{"VbaA", "VBA   ", "A", "KLK", kToday, "01"},
                      RecipientCase{"VbaV", "VBA   ", "V", "KLK", kToday, "08"},
                      RecipientCase{"VrmAny", "VRM   ", "X", "BB ", kToday, "24"},
                      RecipientCase{"OtherAuction", "PLA   ", "N", "KLK", kToday, ""}),
    [](const ::testing::TestParamInfo<RecipientCase> &p) { return std::string(p.param.name); });

TEST(FlowavCleanTextTest, TurnsTheSyntaxCharactersIntoBlanks)
{
    EXPECT_EQ(TFlowavEdiMkr::CleanText(S("A:B+C'D-E?F")), S("A B C D E F"));
    EXPECT_EQ(TFlowavEdiMkr::CleanText(S("Rozen rood")), S("Rozen rood"));
}

// ---- the interchange on the counter tables -------------------------------------------------

class FlowavWriterTest : public flowav_test::WriterTableTest {
protected:
    // One interchange with the given number of empty messages.
    void BuildInterchange(TFlowavEdiMkr &writer, int messages, const QString &supplier = S("12345"))
    {
        writer.Init(nullptr, m_send, {}, supplier);
        writer.BeginInterchange(S("FH    "), S("N"), true, S("KLK"), S("FLOWAV;WQK"), S("klok@fh.nl"));
        TFlowavContext context;
        context.salesMethod = S("KLK");
        context.auctionCode = S("FH    ");
        context.productKind = S("S");
        context.mutationKind = S("O");
        context.locationLetter = S("N");
        writer.SetContext(context);
        for (int i = 0; i < messages; ++i) {
            writer.BeginMessage();
            writer.EndMessage();
        }
        writer.EndInterchange();
    }

    TFlowavEdiMkrFactory m_factory{S("212")};
};

TEST_F(FlowavWriterTest, TwoRecipientsGiveTwoFilesWithConsecutiveNumbers)
{
    SetField(S("INSTEL"), 7, S("41"));
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    BuildInterchange(writer, 1);
    writer.AddRecipient(S("kopie@kweker.nl"));
    EXPECT_EQ(writer.WriteFiles(), 2);

    ASSERT_EQ(SendFiles(), QStringList({S("AANVBR-0000000041.TXT"), S("AANVBR-0000000042.TXT")}));
    EXPECT_EQ(writer.FileName, S("AANVBR-0000000042.TXT"));
    const QString reference = FlowavApplicationReference();
    auto expected = [&](const char *address, const char *number) {
        return (S("[recipient]") + S(address) + S("\r\n[subject]FLOWAV;WQK\r\n[attextension]att\r\n"
                                                 "[conttype]application/EDIFACT\r\n"
                                                 "UNB+UNOA:2+12345:ZZ+02:ZZ+260310:1200+")
                + S(number) + S("++") + reference + S("++1++0'\r\n"
                                                      "UNH+000001+FLOWAV:002:012:EF'\r\n"
                                                      "BGM+102++9'\r\n"
                                                      "UNT+3+000001'\r\n"
                                                      "UNZ+1+")
                + S(number) + S("'\r\n"))
            .toLatin1();
    };
    EXPECT_EQ(ReadSendFile(S("AANVBR-0000000041.TXT")), expected("klok@fh.nl", "0000000041"));
    EXPECT_EQ(ReadSendFile(S("AANVBR-0000000042.TXT")), expected("kopie@kweker.nl", "0000000042"));
    EXPECT_TRUE(writer.Recipients().isEmpty());
}

TEST_F(FlowavWriterTest, RecipientsMustLookLikeAddressesAndCountOnce)
{
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    writer.Init(nullptr, m_send, {}, S("12345"));
    writer.AddRecipient(S("geen-adres"));
    writer.AddRecipient(S("klok@fh.nl"));
    writer.AddRecipient(S("klok@fh.nl"));
    EXPECT_EQ(writer.Recipients(), QStringList({S("klok@fh.nl")}));

    // An address without "@" as the only one: nothing is written, nothing shown.
    TFlowavEdiMkr second;
    second.Init(nullptr, m_send, {}, S("12345"));
    second.BeginInterchange(S("FH    "), S("N"), false, S("KLK"), S("FLOWAV;WQK"), S("klok.fh.nl"));
    second.EndInterchange();
    EXPECT_EQ(second.WriteFiles(), 0);
    EXPECT_TRUE(second.FileName.isEmpty());
    EXPECT_TRUE(SendFiles().isEmpty());
    EXPECT_TRUE(MessageWindows().isEmpty());
}

TEST_F(FlowavWriterTest, EnvelopeValues)
{
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    BuildInterchange(writer, 2, S("12-3+4"));
    const QStringList lines = writer.Lines();
    ASSERT_GE(lines.size(), 5);
    // A supplier number with "-" or "+" stands with blanks; no acknowledgement
    // request gives an empty element.
    EXPECT_TRUE(lines[3].startsWith(S("UNB+UNOA:2+12 3 4:ZZ+02:ZZ+260310:1200+@@@VOLGNR@@@++"))) << lines[3].toStdString();
    // Two messages on one working date: consecutive references.
    EXPECT_EQ(lines.filter(S("UNH+")), QStringList({S("UNH+000001+FLOWAV:002:012:EF'"),
                                                    S("UNH+000002+FLOWAV:002:012:EF'")}));
    EXPECT_EQ(lines.last(), S("UNZ+2+@@@VOLGNR@@@'"));

    // A new working date starts the references again.
    SetNow(QDateTime(QDate(2026, 3, 11), QTime(7, 5)));
    BuildInterchange(writer, 1);
    EXPECT_EQ(writer.Lines().filter(S("UNH+")), QStringList({S("UNH+000001+FLOWAV:002:012:EF'")}));
    EXPECT_TRUE(writer.Lines()[3].contains(S("+260311:0705+"))) << writer.Lines()[3].toStdString();
}

TEST_F(FlowavWriterTest, LongApplicationReferenceWarnsAndStillWrites)
{
    SupplierEdiId = S("8712345000004");
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    BuildInterchange(writer, 1);
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(
        S("Waarschuwing: applicatie-referentie is te lang. Hierdoor kan het bericht afgekeurd worden.")));
    EXPECT_TRUE(writer.Lines()[3].contains(S("++8712345000004 "))) << writer.Lines()[3].toStdString();
    EXPECT_EQ(writer.WriteFiles(), 1);
}

TEST_F(FlowavWriterTest, SupplierIdComesFromTheSetting)
{
    SupplierEdiId = S("ABC");
    EXPECT_TRUE(FlowavApplicationReference().startsWith(S("ABC "))) << FlowavApplicationReference().toStdString();
}

TEST_F(FlowavWriterTest, AFileThatCannotBeWrittenLeavesNoFileName)
{
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    const QString missing = m_dir.Root() + S("/Geen/Map/");
    writer.Init(nullptr, missing, {}, S("12345"));
    writer.BeginInterchange(S("FH    "), S("N"), false, S("KLK"), S("FLOWAV;WQK"), S("klok@fh.nl"));
    writer.EndInterchange();
    EXPECT_EQ(writer.WriteFiles(), 0);
    EXPECT_TRUE(writer.FileName.isEmpty());
    const QStringList shown = MessageWindows();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(S("Edi-Berichten Bestand ") + missing + S("AANVBR-"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(S(" Niet Geopend"))) << shown[0].toStdString();
}

TEST_F(FlowavWriterTest, FactoryKeepsOneWriterAndObserversSeeEveryLetter)
{
    TFlowavEdiMkr *first = m_factory.GetMaker();
    EXPECT_EQ(first, m_factory.GetMaker());
    EXPECT_NE(dynamic_cast<TFlowavEdiMkr212 *>(first), nullptr);

    QStringList seen;
    first->AddObserver([&seen](const TFlowavPartij &letter) {
        seen << letter.functionCode + QLatin1Char('/') + letter.auctionKey + QLatin1Char('/') + letter.deliveryDate;
    });
    first->Init(nullptr, m_send, {}, S("12345"));
    first->BeginInterchange(S("FH    "), S("N"), false, S("KLK"), S("FLOWAV;WQK"), S("klok@fh.nl"));
    TFlowavContext context;
    context.salesMethod = S("KLK");
    context.auctionCode = S("FH    ");
    context.productKind = S("S");
    context.mutationKind = S("V");
    context.locationLetter = S("N");
    context.deliveryDate = S("11-03-2026");
    first->SetContext(context);
    first->BeginMessage();
    TFlowavPartij letter;
    letter.letterNumber = S("123456");
    first->WriteLetter(letter);
    EXPECT_EQ(seen, QStringList({S("3/FH    N/11-03-2026")}));
}

} // namespace
