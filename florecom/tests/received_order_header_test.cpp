// The rules of the received-order header without its window: the reaction
// deadline and its countdown texts at a fixed clock, and the booking of an
// order's stock on an order the real intake stored: the accepted lines once,
// a failing line (its product held by a second handle) undoing the lines
// before it.

#include "florecom/received_order_header.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "products/product_installation.h"
#include "products/product_stock.h"
#include "testing/edifact_counts.h"

#include <QTimer>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

TEST(ReceivedOrderDeadline, CountdownTexts)
{
    // A deadline is built from the order's date, its reaction time and the time it was sent, then
    // both texts are read at a fixed clock, so the outcome does not depend on when the test runs.
    struct Case {
        const char *name;
        const char *date; // FEORD 8
        const char *time; // FEORD 10
        const char *orderTime; // FEORD 24
        QDateTime now;
        // The two wordings differ: this one is in proper singular or plural, while the text on
        // leaving the field puts the number right-aligned in four positions before a fixed
        // "minu(u)t(en)", hence the extra blanks before 5 and the fewer before 12.
        const char *afterLoading;
        const char *onLeaving;
    };
    const QDate day(2026, 3, 10);
    // Gives a clock on 10 March 2026, moved by whole days when asked: at(0, 5, 1) is five past
    // midnight on 11 March.
    auto at = [&](int h, int m, int days = 0) { return QDateTime(day.addDays(days), QTime(h, m)); };
    // The calendar day is compared before the minutes: at 23:59 a deadline of 00:01 is two minutes
    // off and still reads "Volgende dag". On the day itself the minutes count, and zero minutes
    // left is already "Te laat". A reaction time earlier than the order time moves the deadline a
    // day on, so 00:15 for an order of 23:45 becomes 11 March 00:15, which at 00:05 that day
    // leaves 10 minutes.
    const Case cases[] = {
        {"five minutes ahead", "10-03-2026", "14:05", "09:00:00", at(14, 0), "Nog 5 minuten",
         "Nog    5 minu(u)t(en)"},
        {"one minute ahead", "10-03-2026", "14:01", "09:00:00", at(14, 0), "Nog 1 minuut", "Nog    1 minu(u)t(en)"},
        {"twelve minutes ahead", "10-03-2026", "14:12", "09:00:00", at(14, 0), "Nog 12 minuten",
         "Nog   12 minu(u)t(en)"},
        {"one minute past", "10-03-2026", "13:59", "09:00:00", at(14, 0), "Te laat", "Te laat"},
        {"now", "10-03-2026", "14:00", "09:00:00", at(14, 0), "Te laat", "Te laat"},
        {"tomorrow early", "11-03-2026", "00:01", "", at(23, 59), "Volgende dag", "Volgende dag"},
        {"tomorrow late", "11-03-2026", "23:59", "", at(0, 1), "Volgende dag", "Volgende dag"},
        {"yesterday", "09-03-2026", "23:59", "", at(0, 1), "Te laat", "Te laat"},
        // An order sent at 23:45 asking for an answer by 00:15: that is the
        // next morning, not a quarter to midnight.
        {"order at 23:45", "10-03-2026", "00:15", "23:45:00", at(23, 46), "Volgende dag", "Volgende dag"},
        {"order at 23:45, after midnight", "10-03-2026", "00:15", "23:45:00", at(0, 5, 1), "Nog 10 minuten",
         "Nog   10 minu(u)t(en)"},
        {"no date", "", "14:00", "", at(14, 0), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime deadline = FeReactionDeadline(QString::fromUtf8(c.date), QString::fromUtf8(c.time),
                                                      QString::fromUtf8(c.orderTime));
        EXPECT_EQ(FeReactionCountdown(deadline, c.now), QString::fromUtf8(c.afterLoading));
        EXPECT_EQ(FeReactionCountdownOnLeaving(deadline, c.now), QString::fromUtf8(c.onLeaving));
    }
}

// N, J and U are the values the handled field takes. G is among the refused ones because it is a
// status of a line, not of the order.
TEST(ReceivedOrderHeaderRules, HandledStatusTakesNJU)
{
    for (const char *value : {"N", "J", "U"})
        EXPECT_TRUE(FeHandledStatusAccepted(QString::fromUtf8(value))) << value;
    for (const char *value : {"X", "", "G"})
        EXPECT_FALSE(FeHandledStatusAccepted(QString::fromUtf8(value))) << value;
}

// This number has to be the same in BEDRF field 30 and in the message, where it is both the
// recipient and the seller, NAD+SE.
const char kReceivedHeaderCompanyEan[] = "8712345000008";
// The buyer is the sender of the message and its NAD+BY party, and RELATIE field 22 ties the
// number to relation 10.
const char kReceivedHeaderBuyerEan[] = "8711111000001";

// Lines 1 and 2 of product 100 (500 and 200 pieces), line 3 of product 200
// (150 pieces).
const QByteArray kThreeLines =
    "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'<parties>"
    "LIN+2++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos wit'QTY+21:4:003'PRI+INV:0.45::14'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'<parties>"
    "LIN+3++124:VBN'PIA+1+B200:SA:57'IMD+F++:::Tulp geel'QTY+21:3:003'PRI+INV:0.30::14'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'<parties>";

// Every test starts from an order that went through a real processing pass, so the keys and piece
// counts the booking reads are those the intake writes. The tests then set the review by hand with
// Review and compare the stock of products 100 and 200, both starting at 1000.
class ReceivedOrderStockTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kReceivedHeaderCompanyEan));
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {22, QString::fromUtf8(kReceivedHeaderBuyerEan)}});
        // Field 27 is the stock the tests read back. Field 126 holds the article code that the
        // message sends in PIA, which is how A100 in a line ends up as product 100.
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos"_s}, {27, u"1000"_s}, {38, u"J"_s},
                        {126, u"A100"_s}});
        Add(u"PROD"_s, {{1, u"    200"_s}, {2, u"   124"_s}, {3, u"Tulp"_s}, {27, u"1000"_s}, {38, u"J"_s},
                        {126, u"B200"_s}});
        Add(u"FUST"_s, {{1, u"565"_s}, {2, u"Emmer"_s}});
        const QByteArray parties = QByteArray("NAD+BY+") + kReceivedHeaderBuyerEan + ":160:9'NAD+SE+" + kReceivedHeaderCompanyEan + ":160:9'";
        QByteArray lines = kThreeLines;
        // The placeholder stands once in every order line, so this one replace gives all three
        // lines their buyer and seller.
        lines.replace("<parties>", parties);
        Touch(m_receive + u"orders.edi"_s, m_now,
              testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kReceivedHeaderBuyerEan + ":14+" + kReceivedHeaderCompanyEan +
                  ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'" +
                  lines + "UNS+S'UNT+30+1'UNZ+1+ICH1'"));
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        // The file in Verwerkt shows that the pass took the order in. A failed ASSERT here ends
        // SetUp, and the test body is then not run against missing data.
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s)) << ProcessingLog().toStdString();
        // Pieces are packages times pieces per package: 10 x 50, 4 x 50 and 3 x 50. The stock
        // figures in the tests below are reckoned from these three numbers.
        ASSERT_EQ(Fields(u"FEORDR"_s, 26), (QStringList{u"500"_s, u"200"_s, u"150"_s}));
        ASSERT_EQ(Fields(u"FEORDR"_s, 7), (QStringList{u"100"_s, u"100"_s, u"200"_s}));
        auto header = Open(u"FEORD"_s);
        header->SetIndexNr(0);
        header->First();
        // The three parts are kept with their padding, as the booking receives them to find the
        // order again; trimmed values would not have the width of the stored fields.
        m_company = header->GetFieldPadded(1);
        m_orderId = header->GetFieldPadded(2);
        m_buyer = header->GetFieldPadded(17);
    }

    // Stands in for the grower's review: the statuses go to the lines in line order, then the
    // handled flag goes to the header. With the default "J" the order is ready to be booked.
    void Review(std::initializer_list<const char *> statuses, const char *handled = "J")
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(1);
        lines->First();
        for (const char *status : statuses) {
            lines->SetFieldAndPost(5, QString::fromUtf8(status));
            lines->Next();
        }
        SetField(u"FEORD"_s, 11, QString::fromUtf8(handled));
    }

    // The result is 0 when nothing failed, also when there was nothing to book, and otherwise the
    // number of the line that was refused. A table that cannot be opened, or an undo that fails,
    // comes as a std::runtime_error instead.
    int Book() { return BookFeOrderStock(nullptr, 0, m_company, m_orderId, m_buyer); }
    QStringList Stock() { return Fields(u"PROD"_s, 27); }

    QString m_company;
    QString m_orderId;
    QString m_buyer;
};

TEST_F(ReceivedOrderStockTest, TheAcceptedLinesAreBookedOnceAndRejectedOnesNever)
{
    Review({"G", "A", "B"});
    EXPECT_EQ(Book(), 0);
    EXPECT_EQ(Stock(), (QStringList{u"500"_s, u"850"_s})) << "line 2 is rejected";
    // Field 54 of the header is the stamp that the stock was booked; it is what keeps the second
    // call from taking the pieces off again.
    EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), u"J"_s);
    // A second processing of the same order books nothing again.
    EXPECT_EQ(Book(), 0);
    EXPECT_EQ(Stock(), (QStringList{u"500"_s, u"850"_s}));
}

TEST_F(ReceivedOrderStockTest, AnOrderNotReviewedBooksNothingAndStaysToBeBooked)
{
    // The lines are accepted but the order is not handled, and the order's flag decides.
    Review({"G", "G", "G"}, "N");
    EXPECT_EQ(Book(), 0);
    EXPECT_EQ(Stock(), (QStringList{u"1000"_s, u"1000"_s}));
    // No stamp may be left by a call that booked nothing, otherwise the booking after the flag
    // turns to J would be skipped. That later call takes 500 + 200 from product 100 and 150 from
    // product 200.
    EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), QString());
    SetField(u"FEORD"_s, 11, u"J"_s);
    EXPECT_EQ(Book(), 0);
    EXPECT_EQ(Stock(), (QStringList{u"300"_s, u"850"_s}));
}

TEST_F(ReceivedOrderStockTest, AFailingThirdBookingUndoesTheFirstTwoAndNamesItsLine)
{
    Review({"G", "G", "G"});
    {
        // Another workstation holds product 200.
        auto held = Open(u"PROD"_s);
        // Products come in number order here, so the second record is 200; the ASSERT below guards
        // against holding the wrong one, which would make another line fail.
        held->SetIndexNr(0);
        held->First();
        held->Next();
        ASSERT_EQ(held->GetFieldText(1).trimmed(), u"200"_s);
        held->Edit();
        EXPECT_EQ(Book(), 3);
        held->Cancel();
    }
    EXPECT_EQ(Stock(), (QStringList{u"1000"_s, u"1000"_s})) << "lines 1 and 2 are undone";
    EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), QString()) << "the next processing books the order";
    EXPECT_EQ(FeStockFailureMessage(3), u"De voorraad van het product van regel 3 kon niet bijgewerkt worden."_s);
    EXPECT_EQ(Book(), 0);
    EXPECT_EQ(Stock(), (QStringList{u"300"_s, u"850"_s}));
}

// Another workstation booked the order while this one waited for its
// header: the stamp it posted is seen, and nothing is booked again.
TEST_F(ReceivedOrderStockTest, AnOrderBookedElsewhereDuringTheWaitIsNotBookedAgain)
{
    Review({"G", "A", "B"});
    // The second handle is in edit on the header when the booking starts, so the booking has to
    // wait for it.
    auto other = Open(u"FEORD"_s);
    other->SetIndexNr(0);
    other->First();
    ASSERT_FALSE(other->Eof());
    other->Edit();
    bool posted = false;
    // The timer can fire only if events are processed while the booking waits; the check on posted
    // further down confirms that it did. The stamp thus appears after the booking began, so a
    // header read before the wait would be out of date.
    QTimer::singleShot(300, [&] {
        other->SetFieldText(54, u"J"_s);
        other->Post();
        posted = true;
    });
    int calls = 0;
    // This booking function counts its calls and changes no stock, so a single call would already
    // show a double booking.
    const TFeStockBooking book = [&calls](QObject *, int, bool, int, const TStockMutation &) {
        ++calls;
        return true;
    };
    EXPECT_EQ(BookFeOrderStock(nullptr, 0, m_company, m_orderId, m_buyer, book), 0);
    EXPECT_TRUE(posted);
    EXPECT_EQ(calls, 0) << "booked once, by the other workstation";
    EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), u"J"_s);
}

// A table the booking cannot open: the grower is told and the order stays
// to be booked, instead of counting as booked with nothing booked.
TEST_F(ReceivedOrderStockTest, ATableThatCannotBeOpenedIsReportedAndBooksNothing)
{
    Review({"G", "G", "G"});
    // The lines table and the product table are taken away in turn, as the booking needs both.
    for (const char *name : {"FEORDR", "PROD"}) {
        SCOPED_TRACE(name);
        // The directory is asked for the name because QDir matches it without regard to case, and
        // the rename needs the spelling on disk.
        const QStringList found =
            QDir(DataDirectory).entryList({QString::fromUtf8(name) + u".DBF"_s}, QDir::Files);
        ASSERT_EQ(found.size(), 1);
        const QString path = IncludeTrailingPathDelimiter(DataDirectory) + found[0];
        ASSERT_TRUE(QFile::rename(path, path + u".weg"_s));
        QString reported;
        try {
            Book();
        } catch (const std::runtime_error &error) {
            reported = QString::fromUtf8(error.what());
        }
        // The table is put back before the result is checked, so that the next round and the
        // closing booking find it again.
        ASSERT_TRUE(QFile::rename(path + u".weg"_s, path));
        EXPECT_EQ(reported, u"de voorraad van de order is niet bijgewerkt: tabel "_s + QString::fromUtf8(name) +
                                u" kan niet worden geopend"_s);
    }
    EXPECT_EQ(Stock(), (QStringList{u"1000"_s, u"1000"_s}));
    EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), QString());
    // The booking now succeeds in full, which shows that the two failed attempts left neither a
    // half booking nor a stamp.
    EXPECT_EQ(Book(), 0);
    EXPECT_EQ(Stock(), (QStringList{u"300"_s, u"850"_s}));
}

// Line 3 is refused and the undo of line 1 fails as well: the grower learns
// which lines' stock is off, and the order stays to be booked.
TEST_F(ReceivedOrderStockTest, AnUndoThatFailsNamesTheLinesLeftBooked)
{
    Review({"G", "G", "G"});
    QStringList calls;
    const TFeStockBooking book = [&calls](QObject *, int, bool, int line, const TStockMutation &mutation) {
        const bool undo = mutation.quantityNew < 0;
        calls << QString::number(line) + (undo ? u"-"_s : u"+"_s);
        return line != 3 && !(undo && line == 1);
    };
    QString reported;
    try {
        BookFeOrderStock(nullptr, 0, m_company, m_orderId, m_buyer, book);
    } catch (const std::runtime_error &error) {
        reported = QString::fromUtf8(error.what());
    }
    EXPECT_EQ(calls, (QStringList{u"1+"_s, u"2+"_s, u"3+"_s, u"1-"_s, u"2-"_s}));
    EXPECT_EQ(reported, u"De voorraad van het product van regel 3 kon niet bijgewerkt worden. De boeking van regel 1 "
                        u"kon niet ongedaan gemaakt worden; controleer de voorraad van die regels."_s);
    EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), QString());
}

} // namespace
