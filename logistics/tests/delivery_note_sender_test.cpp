// Sending printed delivery notes: the FLOWAV file of a request, the "K"
// stamps with the file that carries the letters, delete messages, and the
// interchange a direct-sales "P" line leaves open.

#include "logistics/delivery_note_sender.h"

#include "logistics/delivery_note_photos.h"
#include "core/tables/dbf_table.h"
#include "edi/tests/flowav_test_support.h"

#include <QDir>
#include <QFile>

#include <string>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixture with one company, two auctions, one sorting centre at "FH    N", one product and clock
// order 123. A test adds lines and carts, then builds a TAvbrfVerzender. The whole run takes place
// in that constructor, so tables, callbacks and planned cancels must be ready before it, and the
// assertions can read the files and stamps straight after it.
class DeliveryNoteSenderTest : public flowav_test::WriterTableTest {
protected:
    void SetUp() override
    {
        flowav_test::WriterTableTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        // Field 17 is the send folder, where the tests look for the written files. SetField
        // changes to BEDRF in the tests below work on this row.
        Add(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Test"_s}, {17, m_send}, {23, u"12345"_s}});
        // The counter that numbers the files: with 41 here the first file of a run is
        // AANVBR-0000000041.TXT and the next one AANVBR-0000000042.TXT. The same ten digits return
        // in the closing UNZ segment, so changing this value breaks the expected names throughout.
        SetField(u"INSTEL"_s, 7, u"41"_s);
        Add(u"VEILING"_s, {{1, u"FH    "_s}, {2, u"FloraHolland"_s}});
        Add(u"VEILING"_s, {{1, u"VBA   "_s}, {2, u"Aalsmeer"_s}});
        // The only centre in the table, for auction "FH    " and location "N". Field 4 is the
        // address that ends up in the "[recipient]" line at the top of the file.
        Add(u"LOCATIE"_s, {{1, u"FH    "_s},
                           {2, u"N"_s},
                           {3, u"Naaldwijk"_s},
                           {4, u"klok@fh.nl"_s},
                           {5, u"FLOWAV;WQK"_s},
                           {8, u"bb@fh.nl"_s}});
        // Links product 42, the number on the order lines, to code 123, which the letters carry as
        // GDS+123.
        Add(u"PROD"_s, {{1, u"     42"_s}, {2, u"   123"_s}, {4, u"S"_s}});
        AddOrder(u"   123"_s, u"KLK"_s);
    }

    // Here company and order number are two separate fields, while the line and cart tables hold
    // them joined in field 1. The number must therefore come padded to six characters: "   123"
    // gives the key "001   123". The sales method is also compared with its padding in mind, as in
    // "DV ".
    void AddOrder(const QString &number, const QString &salesMethod)
    {
        Add(u"ORDER"_s, {{1, u"001"_s},
                         {2, number},
                         {4, u"   100"_s},
                         {13, u"FH    N"_s},
                         {14, salesMethod},
                         {18, u"10-03-26"_s},
                         {19, u"11-03-26"_s},
                         {24, u"14:30"_s},
                         {35, u"003"_s}});
    }
    // Adds an order line that has not been sent: fields 31, 32 and 57 are left out, so whatever a
    // test finds there was written by the run. The kind goes into field 26, where "P" on a direct
    // sale keeps the interchange open for the next request.
    void AddLine(const QString &order, const QString &line, const QString &letter, const QString &kind = u" "_s)
    {
        Add(u"ORDREG"_s, {{1, u"001"_s + order},
                          {2, order},
                          {3, line},
                          {6, u"      42"_s},
                          {10, u"551"_s},
                          {11, u"50"_s},
                          {12, u"10"_s},
                          {26, kind},
                          {29, letter},
                          {39, u"1"_s},
                          {56, u" 1"_s}});
    }
    // Adds a cart whose letter has been printed, which is what the "A" in field 12 stands for. The
    // status in field 13 steers the run: blank is not yet sent, "K" is sent and "Z" is changed
    // since. The letter number goes into both field 9 and field 14, and field 22 stays empty for a
    // virtual number.
    void AddCart(const QString &order, const QString &line, const QString &cart, const QString &letter,
                 const QString &status = u" "_s)
    {
        Add(u"KARBEL"_s, {{1, u"001"_s + order},
                          {2, order},
                          {3, line},
                          {4, u"  1"_s},
                          {5, cart},
                          {6, u"  4711"_s},
                          {7, u"10"_s},
                          {8, u"5"_s},
                          {9, letter},
                          {10, u" 1"_s},
                          {11, u"001"_s},
                          {12, u"A"_s},
                          {13, status},
                          {14, letter}});
    }

    // The last member is the auction code padded to six characters with the location behind it, in
    // the same form as field 13 of the order.
    TAvbrfVerzendInfo Request(const QString &order, const QString &letter) const
    {
        return TAvbrfVerzendInfo{u"001"_s, order, letter, QString(), u"FH    N"_s};
    }

    // Field n of every record of a table, trimmed.
    QStringList Column(const QString &name, int n)
    {
        QStringList values;
        auto table = Open(name);
        table->SetIndexNr(0);
        // A blank field gives an empty string and is not skipped, so the list has one entry per
        // record and its length also proves how many records there are.
        for (table->First(); !table->Eof(); table->Next())
            values << table->GetFieldText(n).trimmed();
        return values;
    }

    // Splits a sent file into its lines. Each segment keeps its closing apostrophe, so expected
    // texts must include it. Dropping empty parts removes the piece after a final line end, so
    // last() gives the closing segment.
    QStringList Segments(const QString &file)
    {
        return QString::fromLatin1(ReadSendFile(file)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
};

// The basic case: a printed cart with blank status, sent in mode 1. It follows the data from the
// tables into the segments and then checks the stamps on both the cart and the order line.
TEST_F(DeliveryNoteSenderTest, ClockLetterIsWrittenAndStampedWithItsFile)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);

    ASSERT_EQ(sender.WrittenFiles(), QStringList({u"AANVBR-0000000041.TXT"_s}));
    const QStringList segments = Segments(u"AANVBR-0000000041.TXT"_s);
    EXPECT_EQ(segments.value(0), u"[recipient]klok@fh.nl"_s);
    // The last element of BGM tells the receiver what to do with the message: 9 is a first sending
    // here, while the tests below get 3 for a deletion and 5 for a change.
    EXPECT_TRUE(segments.contains(u"BGM+102++9'"_s));
    EXPECT_TRUE(segments.contains(u"PTY+123456+A'"_s));
    EXPECT_TRUE(segments.contains(u"NAD+MF+12345'"_s));
    EXPECT_TRUE(segments.contains(u"SGP+0+10'"_s));
    EXPECT_TRUE(segments.contains(u"GDS+123'"_s));
    EXPECT_TRUE(segments.contains(u"FTX+ABM++1'"_s));
    EXPECT_TRUE(segments.contains(u"QTY+52:50'"_s));
    // The 4711 is the value in field 6 of the cart, so this segment shows that the cart record was
    // read and not only the order line.
    EXPECT_TRUE(segments.contains(u"EQD+BX+4711+1'"_s)) << segments.join(u" "_s).toStdString();
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s}));
    EXPECT_EQ(Column(u"ORDREG"_s, 57), QStringList({u"K"_s}));
    EXPECT_EQ(Column(u"ORDREG"_s, 31), QStringList({u"AANVBR-0000000041.TXT"_s}));
    // The stamp reads as year, month, day, hour and minute: 10 March 2026, 12:00. It is not the
    // 14:30 of the order. An exact match like this only works while the run takes its time from a
    // fixed clock.
    EXPECT_EQ(Column(u"ORDREG"_s, 32), QStringList({u"202603101200"_s}));
}

TEST_F(DeliveryNoteSenderTest, DeleteMessageClearsTheStatus)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s, u"K"_s);
    // Mode 4 asks for a deletion. The cart starts as "K" and returns to blank, the same state as a
    // letter that was never sent.
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 4);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_TRUE(Segments(sender.WrittenFiles().first()).contains(u"BGM+102++3'"_s));
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u""_s}));
}

// The status alone makes the difference: the mode is 1, as for a first sending, but the "Z" on the
// cart turns the message into a change. Afterwards the cart is "K" again.
TEST_F(DeliveryNoteSenderTest, ChangedLetterGoesAsAChange)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s, u"Z"_s);
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_TRUE(Segments(sender.WrittenFiles().first()).contains(u"BGM+102++5'"_s));
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s}));
}

TEST_F(DeliveryNoteSenderTest, TwoRequestsOfOneOrderGetTwoFiles)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddLine(u"   123"_s, u"  2"_s, u"123457"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  2"_s, u"     2"_s, u"123457"_s);
    // Both requests belong to one clock order, yet each gets its own interchange and uses its own
    // number, 41 and then 42. Sharing a file is kept for the "P" lines of direct sales.
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s), Request(u"   123"_s, u"123457"_s)}, 1);
    EXPECT_EQ(sender.WrittenFiles(), QStringList({u"AANVBR-0000000041.TXT"_s, u"AANVBR-0000000042.TXT"_s}));
    EXPECT_EQ(Column(u"ORDREG"_s, 31), QStringList({u"AANVBR-0000000041.TXT"_s, u"AANVBR-0000000042.TXT"_s}));
}

TEST_F(DeliveryNoteSenderTest, DirectSalesPLineAtTheEndIsStillWrittenAndStamped)
{
    // The only request of the run ends on a "P" line of a direct sale: its
    // interchange stays open for a following request that never comes.
    AddOrder(u"   124"_s, u"DV "_s);
    AddLine(u"   124"_s, u"  1"_s, u"223456"_s, u"P"_s);
    AddCart(u"   124"_s, u"  1"_s, u"     1"_s, u"223456"_s);
    // With no second request to close the interchange, the end of the run has to do it, and the
    // stamps can only be set after that because they need the name of the written file.
    TAvbrfVerzender sender(nullptr, {Request(u"   124"_s, u"223456"_s)}, 1);
    ASSERT_EQ(sender.WrittenFiles(), QStringList({u"AANVBR-0000000041.TXT"_s}));
    EXPECT_TRUE(Segments(u"AANVBR-0000000041.TXT"_s).contains(u"PTY+223456+A'"_s));
    // UNZ is the closing segment of an interchange: one message in it, with the control number 41.
    // Finding it last proves that the file was finished and not left open.
    EXPECT_EQ(Segments(u"AANVBR-0000000041.TXT"_s).last(), u"UNZ+1+0000000041'"_s);
    EXPECT_EQ(Column(u"ORDREG"_s, 31), QStringList({u"AANVBR-0000000041.TXT"_s}));
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s}));
}

TEST_F(DeliveryNoteSenderTest, DirectSalesPLineSharesTheFileOfTheNextRequest)
{
    AddOrder(u"   124"_s, u"DV "_s);
    AddLine(u"   124"_s, u"  1"_s, u"223456"_s, u"P"_s);
    AddLine(u"   124"_s, u"  2"_s, u"223457"_s, u"L"_s);
    AddCart(u"   124"_s, u"  1"_s, u"     1"_s, u"223456"_s);
    AddCart(u"   124"_s, u"  2"_s, u"     2"_s, u"223457"_s);
    TAvbrfVerzender sender(nullptr, {Request(u"   124"_s, u"223456"_s), Request(u"   124"_s, u"223457"_s)}, 1);
    ASSERT_EQ(sender.WrittenFiles(), QStringList({u"AANVBR-0000000041.TXT"_s}));
    const QStringList segments = Segments(u"AANVBR-0000000041.TXT"_s);
    // Each message starts with its own UNH, so two of them in the single file mean that both
    // letters went into one interchange and the counter was used once.
    EXPECT_EQ(segments.filter(u"UNH+"_s).size(), 2);
    // Both letters carry the file they went in, not one written before.
    EXPECT_EQ(Column(u"ORDREG"_s, 31), QStringList({u"AANVBR-0000000041.TXT"_s, u"AANVBR-0000000041.TXT"_s}));
}

TEST_F(DeliveryNoteSenderTest, OneLetterOnTwoCartsGetsVirtualLetterNumbers)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     2"_s, u"123456"_s);
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    // Two carts with one letter number would be indistinguishable to the receiver by that number.
    // The first cart keeps an empty field 22 and the second gets 90001, in the order in which they
    // were added.
    EXPECT_EQ(Column(u"KARBEL"_s, 22), QStringList({u""_s, u"90001"_s}));
    const QStringList segments = Segments(sender.WrittenFiles().first());
    EXPECT_EQ(segments.filter(u"EQD+BX+"_s).size(), 2) << segments.join(u" "_s).toStdString();
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s, u"K"_s}));
}

// Three separate orders, so that each letter would get a file of its own. Stopping must fall
// between letters: the one in progress is completed, closed, stamped and exported, and the later
// ones keep their blank status.
TEST_F(DeliveryNoteSenderTest, EscAfterTheFirstLetterLeavesTheRestUnsentAndWhole)
{
    AddOrder(u"   124"_s, u"KLK"_s);
    AddOrder(u"   125"_s, u"KLK"_s);
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddLine(u"   124"_s, u"  1"_s, u"123457"_s);
    AddLine(u"   125"_s, u"  1"_s, u"123458"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    AddCart(u"   124"_s, u"  1"_s, u"     2"_s, u"123457"_s);
    AddCart(u"   125"_s, u"  1"_s, u"     3"_s, u"123458"_s);
    QStringList exported;
    TAvbrfSenderServices services;
    // Records each call as company plus order, so the final check shows that the export ran for
    // the finished letter only.
    services.exportToCentralMailbox = [&exported](const QString &company, const QString &order) {
        exported << company + order;
    };
    // The user presses Esc while the first letter is being written: the
    // busy window's next step finds the stop.
    (*m_interaction)->CancelAtStep(2);
    TAvbrfVerzender sender(nullptr,
                           {Request(u"   123"_s, u"123456"_s), Request(u"   124"_s, u"123457"_s),
                            Request(u"   125"_s, u"123458"_s)},
                           1, services);

    const auto starts = (*m_interaction)->ShownOf(TShownItem::What::ProgressStart);
    // One busy window covers the whole run of three requests, and it must also be closed when the
    // user stops it.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, u"Aanmaken EDI-berichten van aanvoerbrieven"_s);
    EXPECT_EQ((*m_interaction)->ShownOf(TShownItem::What::ProgressFinish).size(), 1u);
    EXPECT_TRUE(sender.Stopped());
    // The first letter went whole, in its own closed file, and is stamped.
    ASSERT_EQ(sender.WrittenFiles(), QStringList({u"AANVBR-0000000041.TXT"_s}));
    // Looks at the folder itself and not at the sender's own list, so a half-written file for the
    // second letter would be noticed.
    EXPECT_EQ(SendFiles(), QStringList({u"AANVBR-0000000041.TXT"_s}));
    const QStringList segments = Segments(u"AANVBR-0000000041.TXT"_s);
    EXPECT_TRUE(segments.contains(u"PTY+123456+A'"_s));
    // The filter text is a prefix of all three letter numbers, 123456, 123457 and 123458. Exactly
    // one hit therefore means that no later letter slipped into the first file.
    EXPECT_TRUE(segments.filter(u"PTY+12345"_s).size() == 1) << segments.join(u" "_s).toStdString();
    EXPECT_EQ(segments.last(), u"UNZ+1+0000000041'"_s);
    // The others are untouched, ready for the next run.
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s, u""_s, u""_s}));
    EXPECT_EQ(Column(u"ORDREG"_s, 31), QStringList({u"AANVBR-0000000041.TXT"_s, u""_s, u""_s}));
    EXPECT_EQ(Column(u"ORDREG"_s, 57), QStringList({u"K"_s, u""_s, u""_s}));
    EXPECT_EQ(exported, QStringList({u"001   123"_s}));
}

TEST_F(DeliveryNoteSenderTest, SalesCheckInstalledAtStartUpSeesEveryWrittenLetter)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    QStringList seen;
    // The sender below is built without a services argument, so it can reach this observer only
    // through the shared defaults. It must be installed before the constructor runs.
    DefaultAvbrfSenderServices().letterObserver = [&seen](const TFlowavPartij &letter) {
        seen << letter.letterNumber;
    };
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);
    // The defaults outlive this test while the lambda refers to the local list. Without this
    // reset, a later test using the defaults would write through a dead reference.
    DefaultAvbrfSenderServices().letterObserver = nullptr;
    EXPECT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_EQ(seen, QStringList({u"123456"_s}));
}

TEST_F(DeliveryNoteSenderTest, PrintServerRunsWithoutBusyWindow)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    (*m_interaction)->CancelAtStep(1);
    // Mode 16 opens no busy window, so the cancel planned for step 1 finds no step to act on and
    // the letter is still written.
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 16);
    EXPECT_TRUE((*m_interaction)->ShownOf(TShownItem::What::ProgressStart).empty());
    EXPECT_FALSE(sender.Stopped());
    EXPECT_EQ(sender.WrittenFiles().size(), 1);
}

TEST_F(DeliveryNoteSenderTest, PhotoGivesTheImageReference)
{
    SetField(u"BEDRF"_s, 30, u"8712345000004"_s);
    SetField(u"PAKKET"_s, 9, u"J"_s);
    SetField(u"PAKKET"_s, 45, u"J"_s);
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    {
        auto lines = Open(u"ORDREG"_s);
        lines->SetIndexNr(0);
        lines->First();
        // AddLine sets no photo number. This puts 77 on the first line, which is what makes the
        // sender offer a photo for the letter.
        lines->SetFieldAndPost(70, u"77"_s);
    }
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    QStringList photos;
    TAvbrfSenderServices services;
    services.sendPhoto = [&photos](const TLetterPhoto &photo) {
        // Joins the details with slashes so that one string can be checked from both ends:
        // auction, product code, letter, photo number and start of the reference in front, the
        // company's number from field 30 behind.
        photos << photo.auctionCode + QLatin1Char('/') + photo.vbnCode + QLatin1Char('/') + photo.letterNumber
                + QLatin1Char('/') + photo.photoNumber.trimmed() + QLatin1Char('/') + photo.imageReference
                + QLatin1Char('/') + photo.gln;
        return true;
    };
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1, services);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    const QStringList references = Segments(sender.WrittenFiles().first()).filter(u"RFF+IRN:"_s);
    ASSERT_EQ(references.size(), 1);
    EXPECT_TRUE(references[0].startsWith(u"RFF+IRN:8712345000004"_s)) << references[0].toStdString();
    // The reference starts with the company's number and ends with the photo number, here 77. What
    // stands in between is left unchecked on purpose by testing only start and end.
    EXPECT_TRUE(references[0].endsWith(u"77::1'"_s)) << references[0].toStdString();
    ASSERT_EQ(photos.size(), 1);
    EXPECT_TRUE(photos[0].startsWith(u"FH    /123/123456/77/8712345000004"_s)) << photos[0].toStdString();
    EXPECT_TRUE(photos[0].endsWith(u"/8712345000004"_s)) << photos[0].toStdString();
}

// The photo service itself: the grower's own photo table, the data packet in
// the send folder, FOTOREF only after the packet.
class DeliveryNotePhotoTest : public DeliveryNoteSenderTest {
protected:
    // The base SetUp has to come first, because it creates the tables and folders that are changed
    // here. A line with photo 77 and a printed cart are added as well, so the derived tests only
    // need to build a sender.
    void SetUp() override
    {
        DeliveryNoteSenderTest::SetUp();
        SetField(u"BEDRF"_s, 30, u"8712345000004"_s);
        SetField(u"PAKKET"_s, 9, u"J"_s);
        // The closing slash is needed: the paths below are made by plain concatenation, so without
        // it the result would be "FotosROOS".
        m_photos = m_dir.Root() + u"/Fotos/"_s;
        QDir().mkpath(m_photos + u"ROOS"_s);
        SetField(u"INSTEL"_s, 52, m_photos);
        {
            auto centres = Open(u"LOCATIE"_s);
            centres->SetIndexNr(0);
            centres->First();
            centres->Edit();
            // Fields 13 and 15 come back in the data packet as AGENTEANNR and GEBRNAAM.
            centres->SetFieldText(13, u"8713783000007"_s);
            centres->SetFieldText(14, u"https://beeld.example.nl/service"_s);
            centres->SetFieldText(15, u"kweker"_s);
            centres->SetFieldText(16, u"geheim"_s);
            centres->Post();
        }
        // The packet must carry the descriptions and not the codes: type T1 becomes "Productfoto"
        // and sort ROOS becomes "Rozen".
        Add(u"KEUZE"_s, {{1, u"FOTO_TYP"_s}, {2, u"T1"_s}, {3, u"Productfoto"_s}});
        Add(u"KEUZE"_s, {{1, u"FOTO_SRT"_s}, {2, u"ROOS"_s}, {3, u"Rozen"_s}});
        // The sort code in field 4 doubles as the name of the subfolder, so the file belongs at
        // ROOS/avalanche.jpg under the photo folder.
        Add(u"FOTO"_s, {{1, u"    77"_s}, {2, u"Avalanche"_s}, {3, u"avalanche.jpg"_s}, {4, u"ROOS"_s}, {5, u"T1"_s}});
        QFile picture(m_photos + u"ROOS/avalanche.jpg"_s);
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("\xFF\xD8\xFF\xD9");
        picture.close();
        AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
        {
            auto lines = Open(u"ORDREG"_s);
            lines->SetIndexNr(0);
            lines->First();
            lines->SetFieldAndPost(70, u"77"_s);
        }
        AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
        // Connects the sender to the real photo service, unlike the recording callback of the
        // previous test. It is kept in the fixture and handed to each sender, so the shared
        // defaults stay unchanged.
        m_services.sendPhoto = [](const TLetterPhoto &photo) { return SendDeliveryNotePhoto(nullptr, photo); };
    }

    // Photo packets are the XML files in the send folder. The letters are TXT files, so the two do
    // not mix in the counts.
    QStringList Packets() const { return QDir(m_send).entryList({u"*.XML"_s}, QDir::Files, QDir::Name); }
    // Reads the first file of the given sender only. The check for an empty list is needed because
    // first() may not be called on one.
    QStringList ImageReferences(const TAvbrfVerzender &sender)
    {
        return sender.WrittenFiles().isEmpty() ? QStringList()
                                               : Segments(sender.WrittenFiles().first()).filter(u"RFF+IRN:"_s);
    }

    QString m_photos;
    TAvbrfSenderServices m_services;
};

TEST_F(DeliveryNotePhotoTest, OwnPhotoGoesOutAsDataPacketOnceAndTheLetterNamesIt)
{
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1, m_services);
    const QStringList references = ImageReferences(sender);
    ASSERT_EQ(references.size(), 1) << LoggedMessages().join(u"|"_s).toStdString();
    ASSERT_EQ(Packets().size(), 1) << SendFiles().join(u" "_s).toStdString();
    const QString packet = QString::fromUtf8(ReadSendFile(Packets().first()));
    for (const QString &element :
         {u"<AGENTEANNR>8713783000007</AGENTEANNR>"_s, u"<BEDRFEANNR>8712345000004</BEDRFEANNR>"_s,
          u"<GEBRNAAM>kweker</GEBRNAAM>"_s, u"<FOTONR>77</FOTONR>"_s, u"<BRIEFNR>123456</BRIEFNR>"_s,
          u"<VBNNR>123</VBNNR>"_s, u"<FOTOTYPE>Productfoto</FOTOTYPE>"_s, u"<FOTOSOORT>Rozen</FOTOSOORT>"_s,
          u"avalanche.jpg</FOTOBESTAND>"_s})
        EXPECT_TRUE(packet.contains(element)) << element.toStdString() << "\n" << packet.toStdString();
    // Cuts the bare reference out of the segment: "RFF+IRN:" is 8 characters, and the section up
    // to the next colon drops the "::1'" at the end. The result must equal the single entry in
    // FOTOREF, which is what later runs recognise the photo by.
    const QString reference = references[0].mid(8).section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(Column(u"FOTOREF"_s, 1), QStringList({reference}));

    // The next letter with the same photo reference: no second packet, and
    // the letter still names the photo the service has.
    {
        auto carts = Open(u"KARBEL"_s);
        carts->SetIndexNr(0);
        carts->First();
        // After the first run the cart is "K" and would not be sent again. Setting it to "Z" makes
        // the second run write a letter, so that its image reference can be checked.
        carts->SetFieldAndPost(13, u"Z"_s);
    }
    TAvbrfVerzender again(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1, m_services);
    EXPECT_EQ(ImageReferences(again).size(), 1);
    EXPECT_EQ(Packets().size(), 1);
}

// Why a photo cannot go: the test spoils one thing and names the detail line.
struct TPhotoFailure {
    // Becomes the last part of the test name, so it must be unique in the list and may hold only
    // letters, digits and underscores.
    const char *name;
    // A plain function pointer, so the lambdas in the list cannot capture anything and get all
    // they need through the fixture.
    void (*spoil)(DeliveryNotePhotoTest &t);
    const char *reason;
};

// Makes two protected members of the fixture public, because the spoiling lambdas stand outside
// the class. They receive the base type and cast it down, which holds because the object passed in
// is always an instance of this class.
class DeliveryNotePhotoFailureTest : public DeliveryNotePhotoTest,
                                     public ::testing::WithParamInterface<TPhotoFailure> {
public:
    using DeliveryNotePhotoTest::m_photos;
    using DeliveryNotePhotoTest::Open;
};

TEST_P(DeliveryNotePhotoFailureTest, PhotoThatCannotGoLeavesNoReferenceAndSaysWhy)
{
    // Has to happen before the sender is built, since the constructor already offers the photo.
    GetParam().spoil(*this);
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1, m_services);
    ASSERT_EQ(sender.WrittenFiles().size(), 1);
    EXPECT_TRUE(ImageReferences(sender).isEmpty());
    EXPECT_TRUE(Packets().isEmpty());
    // Not recorded as sent: the next letter offers the photo again.
    EXPECT_EQ(Column(u"FOTOREF"_s, 1).join(QString()), QString());
    const QString log = LoggedMessages().join(u"|"_s);
    EXPECT_TRUE(log.contains(
        u"Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto kan daardoor niet verzonden worden."_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().reason))) << log.toStdString();
    // The letter itself went out and is stamped.
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s}));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, DeliveryNotePhotoFailureTest,
    ::testing::Values(
        TPhotoFailure{"UnknownPhoto",
                      [](DeliveryNotePhotoTest &t) {
                          auto photos = static_cast<DeliveryNotePhotoFailureTest &>(t).Open(u"FOTO"_s);
                          photos->SetIndexNr(0);
                          photos->First();
                          // Renumbers the photo to 78 while the order line still asks for 77, so
                          // the lookup fails and the message names 77.
                          photos->SetFieldAndPost(1, u"78"_s);
                      },
                      "Foto 77 staat niet in de fototabel."},
        TPhotoFailure{"FileMissing",
                      [](DeliveryNotePhotoTest &t) {
                          // The row in FOTO stays and only the file goes. The expected text stops
                          // after "Fotobestand " because the path that may follow depends on the
                          // temporary folder of the test.
                          QFile::remove(static_cast<DeliveryNotePhotoFailureTest &>(t).m_photos
                                        + u"ROOS/avalanche.jpg"_s);
                      },
                      "Fotobestand "},
        TPhotoFailure{"NoPasswordAtTheCentre",
                      [](DeliveryNotePhotoTest &t) {
                          auto centres = static_cast<DeliveryNotePhotoFailureTest &>(t).Open(u"LOCATIE"_s);
                          centres->SetIndexNr(0);
                          centres->First();
                          centres->SetFieldAndPost(16, u""_s);
                      },
                      ""}),
    [](const ::testing::TestParamInfo<TPhotoFailure> &info) { return std::string(info.param.name); });

TEST_F(DeliveryNoteSenderTest, NoStampWithoutAWrittenFile)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    // A folder in the way of the file: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(m_send + u"AANVBR-0000000041.TXT"_s));
    // The blocked name is the one this run will choose, because the counter stands at 41. The
    // stamps depend on the file being written: cart and line stay blank and the log names the
    // letter and order.
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);
    EXPECT_TRUE(sender.WrittenFiles().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u""_s}));
    EXPECT_EQ(Column(u"ORDREG"_s, 31), QStringList({u""_s}));
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(
        u"Aanvoerbrief 123456 van order 001-123 is niet verzonden: er is geen EDI-bestand geschreven."_s))
        << LoggedMessages().join(u"|"_s).toStdString();
}

TEST_F(DeliveryNoteSenderTest, RequestsThatAreNotSent)
{
    // Unprinted cart, an auction not in VEILING, no address at the centre.
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    // Written out by hand because AddCart always marks the cart as printed. Here field 12 is
    // blank, which keeps the letter from being sent.
    Add(u"KARBEL"_s, {{1, u"001   123"_s}, {3, u"  1"_s}, {5, u"     1"_s}, {9, u"123456"_s}, {10, u" 1"_s},
                      {11, u"001"_s}, {12, u" "_s}, {14, u"123456"_s}});
    TAvbrfVerzender unprinted(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);
    EXPECT_TRUE(unprinted.WrittenFiles().isEmpty());
    TAvbrfVerzender unknownAuction(nullptr, {TAvbrfVerzendInfo{u"001"_s, u"   123"_s, u"123456"_s, QString(),
                                                               u"PLA   N"_s}},
                                   1);
    EXPECT_TRUE(unknownAuction.WrittenFiles().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u""_s}));
    EXPECT_TRUE(SendFiles().isEmpty());
}

TEST_F(DeliveryNoteSenderTest, ModeThirteenWritesOnlyDecorumDeletions)
{
    // Points at relation 900, the partner added below, whose field 12 holds its mail address.
    SetField(u"BEDRF"_s, 55, u"900"_s);
    Add(u"RELATIE"_s, {{1, u"   100"_s}, {35, u"J"_s}});
    Add(u"RELATIE"_s, {{1, u"   900"_s}, {3, u"Decorum"_s}, {12, u"decorum@partner.nl"_s}});
    Add(u"ORDREG"_s, {{1, u"001   123"_s}, {3, u"  1"_s}, {6, u"      42"_s}, {11, u"5"_s}, {12, u"2"_s},
                      {41, u"L"_s}, {53, u"J"_s}, {54, u"V"_s}});
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s, u"K"_s);
    // The request names no letter, only the order. The deletion file appears in the send folder
    // but not in WrittenFiles, and unlike mode 4 this run leaves the "K" on the cart.
    TAvbrfVerzender sender(nullptr, {TAvbrfVerzendInfo{u"001"_s, u"   123"_s, QString(), QString(), u"FH    N"_s}}, 13);
    EXPECT_TRUE(sender.WrittenFiles().isEmpty());
    EXPECT_EQ(SendFiles(), QStringList({u"D-000001.TXT"_s}));
    // The deletion shows in the sign: the quantity is written as -10.
    EXPECT_TRUE(ReadSendFile(u"D-000001.TXT"_s).contains(",-10,2,")) << ReadSendFile(u"D-000001.TXT"_s).constData();
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({u"K"_s}));
}

TEST_F(DeliveryNoteSenderTest, MissingSendFolderSendsNothing)
{
    SetField(u"BEDRF"_s, 17, u""_s);
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 1);
    EXPECT_TRUE(sender.WrittenFiles().isEmpty());
    // This problem is reported in a message window, where the user sees it, and the test looks
    // there and not in the log.
    EXPECT_TRUE(MessageWindows().join(u"|"_s).contains(u"Geen of ongeldige map opgegeven voor te verzenden berichten"_s))
        << MessageWindows().join(u"|"_s).toStdString();
}

TEST_F(DeliveryNoteSenderTest, TheRunSaysHowManyLettersItQueued)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddLine(u"   123"_s, u"  2"_s, u"123457"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  2"_s, u"     2"_s, u"123457"_s);
    {
        TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s), Request(u"   123"_s, u"123457"_s)}, 3);
        // Counts letters and not orders: both requests are for order 123, and the result is 2.
        EXPECT_EQ(sender.QueuedLetters(), 2);
    }
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"2 aanvoerbrieven klaargezet voor verzending."_s))
        << LoggedMessages().join(u"|"_s).toStdString();

    // Both letters are queued now: a second run finds nothing to send and says so.
    TAvbrfVerzender again(nullptr, {Request(u"   123"_s, u"123456"_s)}, 17);
    EXPECT_EQ(again.QueuedLetters(), 0);
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(
        u"Er zijn geen aanvoerbrieven klaargezet voor verzending: de gekozen orders hebben geen afgedrukte "
        "aanvoerbrieven die nog verzonden moeten worden."_s))
        << LoggedMessages().join(u"|"_s).toStdString();
}

TEST_F(DeliveryNoteSenderTest, ADeleteRunQueuesNoLetters)
{
    AddLine(u"   123"_s, u"  1"_s, u"123456"_s);
    AddCart(u"   123"_s, u"  1"_s, u"     1"_s, u"123456"_s, u"K"_s);
    TAvbrfVerzender sender(nullptr, {Request(u"   123"_s, u"123456"_s)}, 4);
    EXPECT_EQ(sender.QueuedLetters(), 0);
    // This fragment occurs both in the message with the count and in the one saying that nothing
    // was queued, so its absence shows that a deletion run logs neither.
    EXPECT_FALSE(LoggedMessages().join(u"|"_s).contains(u"klaargezet voor verzending"_s))
        << LoggedMessages().join(u"|"_s).toStdString();
}

} // namespace
