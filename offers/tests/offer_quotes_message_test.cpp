// The QUOTES offer message: which lines go in and how, the outbox file it
// makes, its refusals, and the loop with the buyers' acknowledgement read by
// a real receive pass.

#include "offers/tests/offer_test_support.h"

#include "edi/outbox_file.h"
#include "edi/tests/unoa_checker.h"
#include "offers/offer_quotes_message.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace offers_test;

namespace {

// Padded to six characters, as the relation table stores it. File names and messages show it
// without the padding, as 100.
const QString kRelation = u"   100"_s;
const QString kCompanyGln = u"8711111111117"_s;
const QString kRelationGln = u"8719999999993"_s;

// Sends offer 7 to one relation and judges the result by the outbox file, the texts shown and the
// send count of the offer. SetUp fills the company, relation, location and product records a
// message needs, and AddSendLine adds a line that is complete by default. Tests override single
// fields or add records, call Send, and pick segments out of the file by their tag. Two tests go
// further: one has a strict reader go through the whole file, the other feeds an acknowledgement
// into a receive pass and sends again.
class QuotesMessageTest : public OfferTest {
protected:
    void SetUp() override
    {
        OfferTest::SetUp();
        SetField(u"BEDRF"_s, 14, u"EUR"_s);
        SetField(u"BEDRF"_s, 30, kCompanyGln);
        SetField(u"BEDRF"_s, 52, u"014"_s);
        Add(u"RELATIE"_s, {{1, kRelation}, {2, u"JANSEN"_s}, {22, kRelationGln}, {23, u"koper@florecom.nl"_s}});
        Add(u"VSTLOC"_s, {{1, u"     1"_s}, {2, u"02"_s}, {3, u"8713783000005"_s}, {6, u"FH    N"_s}});
        Add(u"VSTLOC"_s, {{1, u"     2"_s}, {2, u"01"_s}, {3, u"8713783000012"_s}, {6, u"VBA   A"_s}});
        // Field 2 holds 2931, the product code that returns in the LIN segments, while 1234 from
        // field 126 appears in the IMD and PIA segments.
        Add(u"PROD"_s, {{1, u"   1234"_s}, {2, u"  2931"_s}, {3, u"Roos Avalanche"_s}, {4, u"S"_s}, {126, u"1234"_s}});
        Add(u"PROD"_s, {{1, u"   5678"_s}, {2, u"      "_s}, {3, u"Bosje"_s}, {4, u"S"_s}, {126, u"5678"_s}});
        // Each date is stored twice, as day-month-year and as year-month-day. A test that changes
        // one should change its counterpart too, or the offer contradicts itself.
        AddOffer(u"7"_s, {{offer_header_f::kDate, u"10-03-2026"_s}, {offer_header_f::kDateYmd, u"20260310"_s},
                          {offer_header_f::kValidFrom, u"11-03-2026"_s}, {offer_header_f::kValidFromYmd, u"20260311"_s},
                          {offer_header_f::kValidUntil, u"31-03-2026"_s}, {offer_header_f::kValidUntilYmd, u"20260331"_s},
                          {offer_header_f::kCurrency, u"EUR"_s}});
    }
    // A complete line per stem of product 1234, new; the fields given
    // override.
    void AddSendLine(const QString &line, std::map<int, QString> fields = {})
    {
        std::map<int, QString> all = {{offer_line_f::kProduct, u"   1234"_s},
                                      {offer_line_f::kDescription, u"Roos Avalanche"_s},
                                      {offer_line_f::kQuantity, u"     500"_s},
                                      {offer_line_f::kMinimumQuantity, u"      50"_s},
                                      {offer_line_f::kUnit, u"001"_s},
                                      {offer_line_f::kCartType, u"001"_s},
                                      {offer_line_f::kPackaging, u"   581"_s},
                                      {offer_line_f::kUnitsPerPackage, u"      50"_s},
                                      {offer_line_f::kPackagesPerLayer, u"       6"_s},
                                      {offer_line_f::kLayersPerCart, u"       4"_s},
                                      {offer_line_f::kPrice, u"      0.35"_s},
                                      {offer_line_f::kPendingAction, u"1"_s},
                                      {offer_line_f::kWithdraw, u"N"_s},
                                      {offer_line_f::kTradeChannel, u"C"_s}};
        // Overrides replace the defaults field by field. With no overrides the line is new:
        // pending action 1, no acknowledgement and not withdrawn.
        for (const auto &[field, value] : fields)
            all[field] = value;
        AddLine(u"7"_s, line, all);
    }
    bool Send() { return SendFlorEcomOffer(nullptr, u"001"_s, u"7"_s, kRelation); }
    // The outbox files in the send folder, by name.
    QStringList OutboxFiles() { return QDir(m_send).entryList({u"*.TXT"_s}, QDir::Files, QDir::Name); }
    QString OutboxText(const QString &name)
    {
        QFile file(m_send + name);
        // A file that cannot be opened reads as empty text. The lists of segments are then empty
        // too, and the comparisons fail instead of the program.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    // The segments of the last file whose tag is one of the given.
    QStringList Segments(const QString &name, const QStringList &tags)
    {
        QStringList found;
        // Relies on the writer ending each segment with a line break. The tag is the part before
        // the first plus sign, and the order of the file is kept.
        for (const QString &line : OutboxText(name).split(u"\r\n"_s)) {
            if (tags.contains(line.section(QLatin1Char('+'), 0, 0)))
                found << line;
        }
        return found;
    }
    // Blank for an offer that was not sent yet, not "0".
    QString SendCount() { return OfferRecord(u"7"_s).Get(offer_header_f::kSendCount).trimmed(); }
};

TEST_F(QuotesMessageTest, ACompleteNewLineGivesTheGoldenOutboxFile)
{
    // The remark contains a plus, a colon and a question mark, which are separators or the release
    // character in EDIFACT, so the file compared also covers their release.
    AddSendLine(u"1"_s, {{offer_line_f::kRemark, u"Lengte 60+: top?"_s}});
    Add(u"AANBRS"_s, {{1, OfferKey(u"7"_s)}, {2, u"   1"_s}, {3, u"S20"_s}, {4, u"60"_s}});
    Add(u"AANBRPR"_s, {{1, OfferKey(u"7"_s) + u"   1"_s}, {2, u"  1"_s}, {3, u"     100"_s}, {4, u"001"_s},
                       {5, u"      0.30"_s}, {6, u"014"_s}});
    ASSERT_TRUE(Send()) << Shown().join(u" | "_s).toStdString();
    // The relation's counter gave reference 1; the name carries the next.
    ASSERT_EQ(OutboxFiles(), QStringList{u"FEANBD-100-00000000000002.TXT"_s});
    const QByteArray golden = plonix::testing::ReadFixture(u"quotes_df0132_new_line.txt"_s);
    // An empty fixture stops the test here, before it could show up as a difference over the whole
    // file.
    ASSERT_FALSE(golden.isEmpty());
    QFile file(m_send + u"FEANBD-100-00000000000002.TXT"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 gives each byte a character of its own, so this compares the files byte for byte
    // while a failure still prints as text.
    EXPECT_EQ(QString::fromLatin1(file.readAll()), QString::fromLatin1(golden));
    EXPECT_EQ(SendCount(), u"1"_s);
    // The writer changes no line.
    EXPECT_EQ(LineRecord(u"7"_s, u"1"_s).Get(offer_line_f::kPendingAction), u"1"_s);
    EXPECT_TRUE(LineRecord(u"7"_s, u"1"_s).Get(offer_line_f::kAcknowledgedAction).trimmed().isEmpty());
}

TEST_F(QuotesMessageTest, WhichLinesGoInAndWithWhichAction)
{
    struct Case {
        const char *what;
        std::vector<std::map<int, QString>> lines;
        QStringList lin; // the LIN segments written, empty: refused
        QString shown;   // the last message when refused
    };
    using namespace offer_line_f;
    const QString ack = u"1"_s;
    // Each case lists only the fields that differ from a new, complete line. In the LIN segments
    // the first number counts the lines written and the second is the action: 2 for a deletion, 3
    // for a change.
    const Case cases[] = {
        {"acknowledged lines marked for withdrawal go as deletions, an unchanged one stays out",
         {{{kAcknowledgedAction, ack}, {kWithdraw, u"J"_s}}, {{kAcknowledgedAction, u"3"_s}, {kWithdraw, u"J"_s}},
          {{kAcknowledgedAction, ack}}},
         {u"LIN+1+2+2931:CC:57:VBN'"_s, u"LIN+2+2+2931:CC:57:VBN'"_s},
         QString()},
        {"a new line withdrawn before it was acknowledged goes as a deletion",
         {{{kWithdraw, u"J"_s}}},
         {u"LIN+1+2+2931:CC:57:VBN'"_s},
         QString()},
        {"a changed line goes as a change",
         {{{kPendingAction, u"3"_s}, {kAcknowledgedAction, ack}}},
         {u"LIN+1+3+2931:CC:57:VBN'"_s},
         QString()},
        {"nothing changed since the acknowledgement",
         {{{kAcknowledgedAction, ack}}},
         {},
         u"Aanbieding bevat geen gewijzigde / te verzenden regels. Aanbieding-bericht is niet aangemaakt."_s},
        {"a line per bunch without stems per bunch is incomplete",
         {{{kUnit, u"002"_s}}},
         {},
         u"Aanbieding bevat één of meer te verzenden onvolledige regels. Aanbieding-bericht is niet aangemaakt."_s},
    };
    for (const Case &c : cases) {
        {
            auto lines = Open(u"AANBR"_s);
            lines->SetIndexNr(0);
            for (lines->First(); !lines->Eof(); lines->Next())
                lines->BlankRecord();
        }
        // The files of the case before are removed as well, since a successful case expects
        // exactly one.
        for (const QString &file : OutboxFiles())
            QFile::remove(m_send + file);
        int number = 0;
        for (const auto &fields : c.lines)
            AddSendLine(QString::number(++number), fields);
        const bool sent = Send();
        // An empty list of LIN segments stands for a refusal, so it also decides which branch is
        // checked.
        EXPECT_EQ(sent, !c.lin.isEmpty()) << c.what;
        if (sent) {
            ASSERT_EQ(OutboxFiles().size(), 1) << c.what;
            EXPECT_EQ(Segments(OutboxFiles().value(0), {u"LIN"_s}), c.lin) << c.what;
        } else {
            EXPECT_TRUE(OutboxFiles().isEmpty()) << c.what;
            // value() returns an empty text when nothing was shown, where last() would not allow
            // an empty list.
            EXPECT_EQ(Shown().value(Shown().size() - 1), c.shown) << c.what;
        }
    }
}

TEST_F(QuotesMessageTest, TheOfferIsSentAtMost999Times)
{
    AddSendLine(u"1"_s);
    // Starts just under the limit, so one accepted and one refused sending are enough to see both
    // sides of it.
    SetField(u"AANB"_s, offer_header_f::kSendCount, u"998"_s);
    ASSERT_TRUE(Send());
    EXPECT_EQ(SendCount(), u"999"_s);
    // The message carries the count after it was raised, 999, behind the offer reference
    // 001000007.
    EXPECT_EQ(Segments(OutboxFiles().value(0), {u"BGM"_s}), QStringList{u"BGM+310:42:6+001000007:999'"_s});
    EXPECT_FALSE(Send());
    EXPECT_EQ(Shown().last(), u"Aanbieding mag maximaal 999 keer verzonden worden. Aanbieding-bericht is niet aangemaakt."_s);
    // The refusal comes before the count is raised and before a file is made, so both stay as the
    // first sending left them.
    EXPECT_EQ(SendCount(), u"999"_s);
    EXPECT_EQ(OutboxFiles().size(), 1);
}

TEST_F(QuotesMessageTest, ALinePerBunchWithProductLoadsIsSentWithItsStemsPerBunch)
{
    // Unit "002" with 10 stems per bunch; the product has a load of 40
    // bunches per package, 5 packages per layer and 3 layers per cart.
    AddSendLine(u"1"_s, {{offer_line_f::kUnit, u"002"_s}, {offer_line_f::kStemsPerBunch, u"  10"_s}});
    // The load is for packaging 581, the same as on the line, but with other figures, so its
    // groups can be told from the line's own.
    Add(u"PRODBEL"_s, {{1, u"   1234"_s}, {2, u" 581"_s}, {3, u"060"_s}, {6, u"   40"_s}, {7, u"   5"_s}, {8, u"   5"_s},
                       {9, u"   3"_s}, {10, u"   3"_s}});
    ASSERT_TRUE(Send()) << Shown().join(u" | "_s).toStdString();
    const QStringList packaging = Segments(OutboxFiles().value(0), {u"PAC"_s, u"MEA"_s});
    // The line's own group, then the load's variants (their own figures,
    // the line's stems per bunch).
    ASSERT_GE(packaging.size(), 12) << packaging.join(u"\n"_s).toStdString();
    // Quantities are in stems: 50 bunches of 10 make 500 per package, and 50 x 6 x 4 x 10 makes
    // 12000 per cart. The other two figures are the 50 bunches and the 4 layers.
    EXPECT_EQ(packaging.mid(0, 6), (QStringList{u"PAC++2+581:67:VBN:MB'"_s, u"MEA+AAE++1:500'"_s, u"MEA+AAE++2:50'"_s,
                                                u"PAC++3+1:146:EF:MB'"_s, u"MEA+AAE++1:12000'"_s, u"MEA+AAE++4:4'"_s}));
    // The same sums with the load's figures: 40 x 10 = 400 stems per package and 40 x 5 x 3 x 10 =
    // 6000 per cart, on 3 layers.
    EXPECT_EQ(packaging.mid(6, 6), (QStringList{u"PAC++2+581:67:VBN:BM'"_s, u"MEA+AAE++1:400'"_s, u"MEA+AAE++2:40'"_s,
                                                u"PAC++3+1:146:EF:BM'"_s, u"MEA+AAE++1:6000'"_s, u"MEA+AAE++4:3'"_s}));
}

TEST_F(QuotesMessageTest, APackagingGroupProducedTwiceIsWrittenOnceAndDf0131HasNoMarks)
{
    // This setting selects the DF0131 form of the message, seen in the UNH segment. Its PAC
    // segments end without the MB and BM marks of the other form.
    SetField(u"INSTEL"_s, 135, u"131"_s);
    // The load's figures equal the line's own.
    AddSendLine(u"1"_s);
    // 50 per package, 6 per layer and 4 layers, exactly the defaults of AddSendLine. The variant
    // for cart type 1 thus equals the line's own group and is dropped, while the one for cart type
    // 2 stays.
    Add(u"PRODBEL"_s, {{1, u"   1234"_s}, {2, u" 581"_s}, {6, u"   50"_s}, {7, u"   6"_s}, {8, u"   6"_s},
                       {9, u"   4"_s}, {10, u"   4"_s}});
    ASSERT_TRUE(Send()) << Shown().join(u" | "_s).toStdString();
    const QString name = OutboxFiles().value(0);
    EXPECT_EQ(Segments(name, {u"UNH"_s}), QStringList{u"UNH+00000000000001+QUOTES:D:02A:UN:DF0131'"_s});
    const QStringList groups = Segments(name, {u"PAC"_s});
    EXPECT_EQ(groups.count(u"PAC++2+581:67:VBN'"_s), 2) << groups.join(u"\n"_s).toStdString()
                                                       << ": the own group and the variant of the other cart type";
    EXPECT_EQ(groups.count(u"PAC++3+1:146:EF'"_s), 1);
    EXPECT_EQ(groups.count(u"PAC++3+2:146:EF'"_s), 1);
}

TEST_F(QuotesMessageTest, PricesAndDatesOfTheMessage)
{
    // No offer currency, none at the relation: the home currency with the
    // rate of the offer date.
    SetField(u"AANB"_s, offer_header_f::kCurrency, QString());
    // The rate starts on 1 March and the offer is dated 10 March, so this rate applies.
    Add(u"KOERS"_s, {{1, u"EUR"_s}, {2, u"20260301"_s}, {3, u"  2.00000000"_s}, {4, u"  1.00000000"_s}});
    AddSendLine(u"1"_s, {{offer_line_f::kValidFrom, u"12-03-2026"_s}});
    Add(u"AANBRPR"_s, {{1, OfferKey(u"7"_s) + u"   1"_s}, {2, u"  1"_s}, {3, u"     100"_s}, {4, u"001"_s},
                       {5, u"      0.30"_s}, {6, u"RTP"_s}});
    ASSERT_TRUE(Send()) << Shown().join(u" | "_s).toStdString();
    const QString name = OutboxFiles().value(0);
    // Both prices are multiplied by the rate of 2: 0.35 becomes 0.700 and 0.30 becomes 0.60. The
    // line price is written with three decimals and the band price with two.
    EXPECT_EQ(Segments(name, {u"PRI"_s}), (QStringList{u"PRI+INV:0.700::14:1:1'"_s, u"PRI+AAE:0.60::RTP:1:1'"_s}));
    // One currency segment for each of the two prices.
    EXPECT_EQ(Segments(name, {u"CUX"_s}), (QStringList{u"CUX+6:EUR'"_s, u"CUX+6:EUR'"_s}));
    // Only the line's valid-from: the offer's period in both.
    EXPECT_EQ(Segments(name, {u"DTM"_s}).mid(2),
              (QStringList{u"DTM+36:202603312359:203'"_s, u"DTM+7:202603110000:203'"_s}));
}

TEST_F(QuotesMessageTest, TwoMessagesToOneRelationHaveConsecutiveReferencesAndNames)
{
    AddSendLine(u"1"_s);
    ASSERT_TRUE(Send());
    ASSERT_TRUE(Send()) << "nothing was acknowledged: the same line again";
    EXPECT_EQ(OutboxFiles(), (QStringList{u"FEANBD-100-00000000000002.TXT"_s, u"FEANBD-100-00000000000003.TXT"_s}));
    // The reference in the file is one behind the number in its name: the second message has
    // reference 2 and is stored as 3.
    EXPECT_EQ(Segments(u"FEANBD-100-00000000000003.TXT"_s, {u"UNZ"_s}), QStringList{u"UNZ+1+00000000000002'"_s});
    EXPECT_EQ(SendCount(), u"2"_s);
}

TEST_F(QuotesMessageTest, FreeTextsAreReleasedAndKeptToUnoa)
{
    SetField(u"BEDRF"_s, 64, u"J"_s);
    AddSendLine(u"1"_s, {{offer_line_f::kDescription, u"Roos 'Avalanche' + extra: wit? é_ok"_s},
                         {offer_line_f::kRemark, u"Prijs: €0,35 [vast]"_s}});
    ASSERT_TRUE(Send());
    const QString name = OutboxFiles().value(0);
    // The apostrophe, plus, colon and question mark each get a question mark in front. Letters
    // become capitals, é becomes E and the underscore a space.
    EXPECT_EQ(Segments(name, {u"IMD"_s}), QStringList{u"IMD+++1234:161:86:ROOS ?'AVALANCHE?' ?+ EXTRA?: WIT?? E OK'"_s});
    // The euro sign and both brackets each become one space. With the spaces already there this
    // gives the double ones, and a space before the closing apostrophe of the segment.
    EXPECT_EQ(Segments(name, {u"FTX"_s}), QStringList{u"FTX+ACB+++PRIJS?:  0,35  VAST '"_s});
}

// The file declares UNOA and holds nothing else: a strict reader of that
// level accepts it, and the product text and the remark come through
// released, in UNOA's letters.
TEST_F(QuotesMessageTest, AStrictUnoaReaderAcceptsTheFile)
{
    SetField(u"BEDRF"_s, 64, u"J"_s);
    const QString name = QString::fromUtf8(unoa_check::kAwkwardName);
    // The same awkward text goes into the description and the remark, because they leave through
    // different segments, IMD and FTX.
    AddSendLine(u"1"_s, {{offer_line_f::kDescription, name}, {offer_line_f::kRemark, name}});
    ASSERT_TRUE(Send());
    QFile file(m_send + OutboxFiles().value(0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const unoa_check::TInterchange interchange = unoa_check::Read(file.readAll());
    // The reader collects what it objects to, and the list is printed on failure, so one run shows
    // every objection.
    EXPECT_TRUE(interchange.faults.isEmpty()) << interchange.faults.join(u"\n"_s).toStdString();
    const QString unoa = QString::fromUtf8(unoa_check::kAwkwardNameInUnoa);
    EXPECT_TRUE(interchange.Values(u"IMD"_s).contains(unoa)) << interchange.Values(u"IMD"_s).join(u"|"_s).toStdString();
    EXPECT_TRUE(interchange.Values(u"FTX"_s).contains(unoa)) << interchange.Values(u"FTX"_s).join(u"|"_s).toStdString();
}

TEST_F(QuotesMessageTest, MissingMasterDataGivesTheSevenReasonsAndNothingIsWritten)
{
    AddSendLine(u"1"_s);
    {
        auto relations = Open(u"RELATIE"_s);
        relations->SetIndexNr(0);
        relations->First();
        // Blanks the GLN of the one relation seeded in SetUp; everything else stays complete.
        relations->SetFieldAndPost(22, QString());
    }
    EXPECT_FALSE(Send());
    const auto shown = m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow);
    // Must hold before back() is used, which is undefined on an empty container.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, u"Geen bericht aangemaakt voor relatie 100 om één van de volgende redenen:"_s);
    // The window lists all seven possible reasons, not just the one that applies here, the second.
    // The size is asserted first because entries 1 and 6 are read by index.
    ASSERT_EQ(shown.back().details.size(), 7);
    EXPECT_EQ(shown.back().details[1], u"2. Geen EAN-nummer bij Relatie 100 ingesteld."_s);
    EXPECT_EQ(shown.back().details[6], u"7. Standaard Prijsconditie bij Bedrijf 001 mag geen Retail Prijs zijn."_s);
    EXPECT_TRUE(OutboxFiles().isEmpty());
    // This refusal falls before the count is raised, unlike the failure on a product load in the
    // next test.
    EXPECT_TRUE(SendCount().isEmpty());
}

TEST_F(QuotesMessageTest, AProductLoadWithZeroFiguresMakesNoMessageButKeepsTheRaisedCount)
{
    AddSendLine(u"1"_s);
    // Zero per package makes the product 0 x 5 x 3 = 0. The load is for packaging 582 while the
    // line uses 581, so a load the line does not use can stop the message too.
    Add(u"PRODBEL"_s, {{1, u"   1234"_s}, {2, u" 582"_s}, {6, u"    0"_s}, {7, u"   5"_s}, {8, u"   5"_s},
                       {9, u"   3"_s}, {10, u"   3"_s}});
    EXPECT_FALSE(Send());
    const QStringList texts = Shown();
    ASSERT_GE(texts.size(), 2);
    // Every check of the group runs; the last failure is the one shown.
    EXPECT_EQ(texts[texts.size() - 2], u"Bij een prod. belading van product 1234 is At/Fu * Fu/Lg * Lg/Kar = 0"_s);
    EXPECT_EQ(texts.last(), u"Er is geen bericht gemaakt"_s);
    EXPECT_TRUE(OutboxFiles().isEmpty());
    // Hidden files are included, so a half-written file under a hidden name would be found as
    // well.
    EXPECT_TRUE(QDir(m_send).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary file left behind";
    // The count was raised before the load was checked and is not put back, so a failed attempt
    // uses up a sending.
    EXPECT_EQ(SendCount(), u"1"_s);
}

TEST_F(QuotesMessageTest, ToTheLabelRelationThePhotoGoesToTheImageBankAndTheMessageIsMadeWithoutIt)
{
    // The company's own relation at the auction; no image server here.
    SetField(u"BEDRF"_s, 39, kRelation);
    // The relation is entered both at the company and at the location. Together these make it the
    // label relation, and the BGM segment below starts with 9 where other relations get 310.
    Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {35, kRelation}});
    AddSendLine(u"1"_s, {{offer_line_f::kPhotoId, u"     12345"_s}, {offer_line_f::kSecondItemNumber, u"A-77"_s}});
    ASSERT_TRUE(Send()) << Shown().join(u" | "_s).toStdString();
    // The failure to reach the image bank is reported to the user but does not stop the sending.
    EXPECT_TRUE(Shown().join(u"|"_s).contains(u"Er is geen contact met Glimo."_s)) << Shown().join(u" | "_s).toStdString();
    const QString name = OutboxFiles().value(0);
    EXPECT_EQ(Segments(name, {u"BGM"_s}), QStringList{u"BGM+9:42:6+001000007:1'"_s});
    EXPECT_EQ(Segments(name, {u"PIA"_s}), QStringList{u"PIA+5+1234:SA:57:91+A-77:CC:57:9'"_s});
    // The image reference is the company's GLN followed by photo number 12345 filled up with
    // zeros. It is written even though the photo could not be delivered.
    EXPECT_EQ(Segments(name, {u"RFF"_s}).value(0), u"RFF+IRN:87111111111170000000012345::1'"_s);
    EXPECT_EQ(Segments(name, {u"NAD"_s}).value(1), u"NAD+GX+8719999999993:160:9'"_s);
}

// The road of an offer: sent, acknowledged by the buyer through a receive
// pass, not sent again until a line changes.
TEST_F(QuotesMessageTest, AfterAPositiveAcknowledgementOnlyChangedLinesAreSentAgain)
{
    QDir().mkpath(m_receive + u"Checking"_s);
    Add(u"KEUZE"_s, {{1, u"BEVTYPE "_s}, {2, u"002"_s}, {3, u"Aanbieding"_s}});
    AddSendLine(u"1"_s);
    AddSendLine(u"2"_s);
    Add(u"AANBRS"_s, {{1, OfferKey(u"7"_s)}, {2, u"   2"_s}, {3, u"S20"_s}, {4, u"60"_s}});
    ASSERT_TRUE(Send());
    // Plays the buyer: writes an APERAK from the relation's GLN to the company's, puts it in the
    // receive folder and runs one pass over it. Each call needs its own file name.
    auto acknowledge = [this](const QStringList &lines, const QByteArray &name) {
        QByteArray message = "UNB+UNOA:2+8719999999993:14+8711111111117:14+260310:1300+ACK1'"
                             "UNH+1+APERAK:D:96A:UN:DF0930'BGM+305+OFF1+9'DTM+137:20260310:102'RFF+DM:OFF1'";
        for (const QString &line : lines)
            message += "ERC+000'RFF+AAG:" + line.toLatin1() + "'";
        // The count of 9 fits exactly two lines: four segments before them, two for each line and
        // the UNT itself. A call with another number of lines needs another count.
        message += "UNT+9+1'UNZ+1+ACK1'";
        Touch(m_receive + QString::fromLatin1(name), m_now, message);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    };
    acknowledge({u"0010000070001"_s, u"0010000070002"_s}, "aperak1.edi");
    // Both lines had pending action 1, which the pass records as acknowledged. That leaves nothing
    // to send in the next call.
    EXPECT_EQ(LineFields(u"7"_s, offer_line_f::kAcknowledgedAction), (QStringList{u"1"_s, u"1"_s}));

    EXPECT_FALSE(Send());
    EXPECT_EQ(Shown().last(),
              u"Aanbieding bevat geen gewijzigde / te verzenden regels. Aanbieding-bericht is niet aangemaakt."_s);
    EXPECT_EQ(OutboxFiles().size(), 1);

    // Line 1 changes, line 2 is withdrawn.
    {
        auto lines = Open(u"AANBR"_s);
        lines->SetIndexNr(1);
        lines->First();
        lines->SetFieldAndPost(offer_line_f::kPendingAction, u"3"_s);
        lines->Next();
        lines->SetFieldAndPost(offer_line_f::kWithdraw, u"J"_s);
    }
    ASSERT_TRUE(Send());
    ASSERT_EQ(OutboxFiles().size(), 2);
    // The change goes out with action 3 and the withdrawal with action 2, both in the second file.
    EXPECT_EQ(Segments(OutboxFiles().value(1), {u"LIN"_s}),
              (QStringList{u"LIN+1+3+2931:CC:57:VBN'"_s, u"LIN+2+2+2931:CC:57:VBN'"_s}));
    acknowledge({u"0010000070001"_s, u"0010000070002"_s}, "aperak2.edi");
    // The withdrawn line stays in the table until the buyer has acknowledged its deletion; only
    // this second pass removes it.
    EXPECT_EQ(LineFields(u"7"_s, offer_line_f::kLineNumber), QStringList{u"1"_s});
    EXPECT_EQ(LineFields(u"7"_s, offer_line_f::kAcknowledgedAction), QStringList{u"3"_s});
    EXPECT_EQ(LineFields(u"7"_s, offer_line_f::kPendingAction), QStringList{u"1"_s});
    EXPECT_TRUE(Fields(u"AANBRS"_s, 1).isEmpty()) << "the withdrawn line's characteristics go with it";
    EXPECT_FALSE(Send());
}

} // namespace
