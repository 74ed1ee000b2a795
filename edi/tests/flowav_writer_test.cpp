// The delivery-note interchange: its envelope, the recipient codes, the
// message references and file numbers from the counter tables, and one file
// per recipient written whole.

#include "edi/flowav_writer.h"

#include "edi/tests/flowav_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// ---- recipient codes --------------------------------------------------------------------

struct RecipientCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits or underscores, as GoogleTest requires.
    const char *name;
    // Padded with blanks to six characters, as in "FH    " and "VBA   "; the sales method is
    // padded to three, as in "DV ".
    const char *auction;
    const char *location;
    const char *salesMethod;
    // Passed in with each case instead of read from the working date, so a row can stand on either
    // side of a date limit.
    QDate today;
    // Empty where the combination has no recipient code, as for location "O" at "FH".
    const char *expected;
};

class RecipientCodeTest : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(RecipientCodeTest, FollowsTheAuctionAndLocation)
{
    const RecipientCase &c = GetParam();
    // Called on the class itself, so these cases need no writer, counter tables or data directory.
    EXPECT_EQ(TFlowavEdiMkr::InterchangeRecipientCode(QString::fromUtf8(c.auction), QString::fromUtf8(c.location), QString::fromUtf8(c.salesMethod), c.today),
              QString::fromUtf8(c.expected));
}

const QDate kToday(2026, 3, 10);

// At "FH" the location picks the code, and for "B" the sales method and date count too: "KLK"
// gives "04" on 29 June 2014 and "02" from 30 June, while "BB " gives "04" today. At "VRM" even
// location "X" gives "24". A row with a changed rule should keep its neighbours, since they pin
// both sides of the limit.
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
    // Each of these characters has a meaning in EDIFACT or is otherwise blanked, one blank for one
    // character, so the text keeps its length of 11.
    EXPECT_EQ(TFlowavEdiMkr::CleanText(u"A:B+C'D-E?F"_s), u"A B C D E F"_s);
    EXPECT_EQ(TFlowavEdiMkr::CleanText(u"Rozen rood"_s), u"Rozen rood"_s);
}

// ---- the interchange on the counter tables -------------------------------------------------

class FlowavWriterTest : public flowav_test::WriterTableTest {
protected:
    // One interchange with the given number of empty messages.
    void BuildInterchange(TFlowavEdiMkr &writer, int messages, const QString &supplier = u"12345"_s)
    {
        // Init comes first and lets one writer be used again: a second build holds none of the
        // first one's messages.
        writer.Init(nullptr, m_send, {}, supplier);
        // "FH", "N" and "KLK" give the recipient code "02" in the UNB segment; the last two
        // arguments end up in the [subject] and [recipient] lines.
        writer.BeginInterchange(u"FH    "_s, u"N"_s, true, u"KLK"_s, u"FLOWAV;WQK"_s, u"klok@fh.nl"_s);
        TFlowavContext context;
        context.salesMethod = u"KLK"_s;
        context.auctionCode = u"FH    "_s;
        context.productKind = u"S"_s;
        // With "O" the BGM segment expected below ends in 9; with "V" the observer test sees
        // function code 3.
        context.mutationKind = u"O"_s;
        context.locationLetter = u"N"_s;
        writer.SetContext(context);
        // No letters are written, so a message is just UNH, BGM and UNT, and its UNT counts 3
        // segments, itself and UNH included.
        for (int i = 0; i < messages; ++i) {
            writer.BeginMessage();
            writer.EndMessage();
        }
        writer.EndInterchange();
    }

    // GoogleTest makes a new fixture for each test, so no writer, recipient or observer carries
    // over. The factory keeps the writer; tests must not delete it.
    TFlowavEdiMkrFactory m_factory{u"212"_s};
};

TEST_F(FlowavWriterTest, TwoRecipientsGiveTwoFilesWithConsecutiveNumbers)
{
    // The counter holds the next number to hand out: 41 is itself used for the first file, then 42
    // for the second.
    SetField(u"INSTEL"_s, 7, u"41"_s);
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    BuildInterchange(writer, 1);
    // Added after EndInterchange and still served, because the files are made per recipient in
    // WriteFiles.
    writer.AddRecipient(u"kopie@kweker.nl"_s);
    EXPECT_EQ(writer.WriteFiles(), 2);

    ASSERT_EQ(SendFiles(), QStringList({u"AANVBR-0000000041.TXT"_s, u"AANVBR-0000000042.TXT"_s}));
    // With several files, the name of the last one written remains.
    EXPECT_EQ(writer.FileName, u"AANVBR-0000000042.TXT"_s);
    const QString reference = FlowavApplicationReference();
    // Address and number are all that differ between the files. The number stands in both UNB and
    // UNZ and must be the same in each; the message reference stays 000001, as the messages are
    // built once.
    auto expected = [&](const char *address, const char *number) {
        return (u"[recipient]"_s + QString::fromUtf8(address) + u"\r\n[subject]FLOWAV;WQK\r\n[attextension]att\r\n"
                                                 "[conttype]application/EDIFACT\r\n"
                                                 "UNB+UNOA:2+12345:ZZ+02:ZZ+260310:1200+"_s
                + QString::fromUtf8(number) + u"++"_s + reference + u"++1++0'\r\n"
                                                      "UNH+000001+FLOWAV:002:012:EF'\r\n"
                                                      "BGM+102++9'\r\n"
                                                      "UNT+3+000001'\r\n"
                                                      "UNZ+1+"_s
                + QString::fromUtf8(number) + u"'\r\n"_s)
            .toLatin1();
    };
    EXPECT_EQ(ReadSendFile(u"AANVBR-0000000041.TXT"_s), expected("klok@fh.nl", "0000000041"));
    EXPECT_EQ(ReadSendFile(u"AANVBR-0000000042.TXT"_s), expected("kopie@kweker.nl", "0000000042"));
    // Writing uses up the recipients, so they have to be added again before another send.
    EXPECT_TRUE(writer.Recipients().isEmpty());
}

TEST_F(FlowavWriterTest, RecipientsMustLookLikeAddressesAndCountOnce)
{
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    writer.Init(nullptr, m_send, {}, u"12345"_s);
    writer.AddRecipient(u"geen-adres"_s);
    writer.AddRecipient(u"klok@fh.nl"_s);
    // Counted twice, this address would get a second file and use up another file number.
    writer.AddRecipient(u"klok@fh.nl"_s);
    EXPECT_EQ(writer.Recipients(), QStringList({u"klok@fh.nl"_s}));

    // An address without "@" as the only one: nothing is written, nothing shown.
    TFlowavEdiMkr second;
    second.Init(nullptr, m_send, {}, u"12345"_s);
    // The address given here passes the same check as one given to AddRecipient.
    second.BeginInterchange(u"FH    "_s, u"N"_s, false, u"KLK"_s, u"FLOWAV;WQK"_s, u"klok.fh.nl"_s);
    second.EndInterchange();
    EXPECT_EQ(second.WriteFiles(), 0);
    EXPECT_TRUE(second.FileName.isEmpty());
    EXPECT_TRUE(SendFiles().isEmpty());
    EXPECT_TRUE(MessageWindows().isEmpty());
}

TEST_F(FlowavWriterTest, EnvelopeValues)
{
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    BuildInterchange(writer, 2, u"12-3+4"_s);
    // A copy, so the second build further down does not change these lines.
    const QStringList lines = writer.Lines();
    // UNB is at index 3 here although four bracketed lines precede it in a written file: the
    // [recipient] line differs per file and is not among these lines.
    ASSERT_GE(lines.size(), 5);
    // A supplier number with "-" or "+" stands with blanks; no acknowledgement
    // request gives an empty element.
    EXPECT_TRUE(lines[3].startsWith(u"UNB+UNOA:2+12 3 4:ZZ+02:ZZ+260310:1200+@@@VOLGNR@@@++"_s)) << lines[3].toStdString();
    // Two messages on one working date: consecutive references.
    EXPECT_EQ(lines.filter(u"UNH+"_s), QStringList({u"UNH+000001+FLOWAV:002:012:EF'"_s,
                                                    u"UNH+000002+FLOWAV:002:012:EF'"_s}));
    // The placeholder stays in Lines() and is replaced in the written files, which lets one
    // interchange go out under several numbers.
    EXPECT_EQ(lines.last(), u"UNZ+2+@@@VOLGNR@@@'"_s);

    // A new working date starts the references again.
    SetNow(QDateTime(QDate(2026, 3, 11), QTime(7, 5)));
    BuildInterchange(writer, 1);
    EXPECT_EQ(writer.Lines().filter(u"UNH+"_s), QStringList({u"UNH+000001+FLOWAV:002:012:EF'"_s}));
    EXPECT_TRUE(writer.Lines()[3].contains(u"+260311:0705+"_s)) << writer.Lines()[3].toStdString();
}

TEST_F(FlowavWriterTest, LongApplicationReferenceWarnsAndStillWrites)
{
    // Thirteen characters instead of the fixture's three make the reference too long; TearDown
    // puts the saved id back.
    SupplierEdiId = u"8712345000004"_s;
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    BuildInterchange(writer, 1);
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(
        u"Waarschuwing: applicatie-referentie is te lang. Hierdoor kan het bericht afgekeurd worden."_s));
    // The id stands in the segment in full, not cut to fit.
    EXPECT_TRUE(writer.Lines()[3].contains(u"++8712345000004 "_s)) << writer.Lines()[3].toStdString();
    EXPECT_EQ(writer.WriteFiles(), 1);
}

TEST_F(FlowavWriterTest, SupplierIdComesFromTheSetting)
{
    // Set after SetUp gave it another value, which shows that the setting is read at the call.
    SupplierEdiId = u"ABC"_s;
    EXPECT_TRUE(FlowavApplicationReference().startsWith(u"ABC "_s)) << FlowavApplicationReference().toStdString();
}

TEST_F(FlowavWriterTest, AFileThatCannotBeWrittenLeavesNoFileName)
{
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    // Unlike m_send, this folder is not created, so opening the file fails.
    const QString missing = m_dir.Root() + u"/Geen/Map/"_s;
    writer.Init(nullptr, missing, {}, u"12345"_s);
    writer.BeginInterchange(u"FH    "_s, u"N"_s, false, u"KLK"_s, u"FLOWAV;WQK"_s, u"klok@fh.nl"_s);
    writer.EndInterchange();
    EXPECT_EQ(writer.WriteFiles(), 0);
    EXPECT_TRUE(writer.FileName.isEmpty());
    const QStringList shown = MessageWindows();
    ASSERT_EQ(shown.size(), 1);
    // The file number between the two checked ends is left out of the comparison.
    EXPECT_TRUE(shown[0].startsWith(u"Edi-Berichten Bestand "_s + missing + u"AANVBR-"_s)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(u" Niet Geopend"_s)) << shown[0].toStdString();
}

TEST_F(FlowavWriterTest, FactoryKeepsOneWriterAndObserversSeeEveryLetter)
{
    TFlowavEdiMkr *first = m_factory.GetMaker();
    EXPECT_EQ(first, m_factory.GetMaker());
    EXPECT_NE(dynamic_cast<TFlowavEdiMkr212 *>(first), nullptr);

    QStringList seen;
    // Registered before Init and still called afterwards, so Init keeps the observers. The list is
    // captured by reference and must outlive the writing.
    first->AddObserver([&seen](const TFlowavPartij &letter) {
        seen << letter.functionCode + QLatin1Char('/') + letter.auctionKey + QLatin1Char('/') + letter.deliveryDate;
    });
    first->Init(nullptr, m_send, {}, u"12345"_s);
    first->BeginInterchange(u"FH    "_s, u"N"_s, false, u"KLK"_s, u"FLOWAV;WQK"_s, u"klok@fh.nl"_s);
    TFlowavContext context;
    context.salesMethod = u"KLK"_s;
    context.auctionCode = u"FH    "_s;
    context.productKind = u"S"_s;
    context.mutationKind = u"V"_s;
    context.locationLetter = u"N"_s;
    context.deliveryDate = u"11-03-2026"_s;
    first->SetContext(context);
    first->BeginMessage();
    TFlowavPartij letter;
    letter.letterNumber = u"123456"_s;
    // The letter brings just its number; the rest comes from the context: "V" gives function code
    // 3, and auction "FH    " with location "N" gives the key "FH    N". The observer has run by
    // the time this call returns, before any EndMessage.
    first->WriteLetter(letter);
    EXPECT_EQ(seen, QStringList({u"3/FH    N/11-03-2026"_s}));
}

} // namespace
