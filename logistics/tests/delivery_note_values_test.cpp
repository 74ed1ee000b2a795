// The program values of the FloraHolland and Rhein Maas delivery notes: the
// destination code, the sender, the header values by sales kind and cart
// type, and the values of a batch.

#include "core/trade_rules.h"
#include "logistics/delivery_note.h"
#include "logistics/delivery_note_values.h"
#include "orders/tests/order_test_support.h"
#include "printing/engine/markers.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Runs the delivery note fill functions over one seeded order line and checks the numbered values
// they leave in a TPrgWrds. The fixture stores the company, relations, location, product and sort
// records; Letter() then builds a letter that refers to them by key. Each fixture test changes the
// fields that matter to it, such as auction, sale kind or cart type, and fills the header or batch
// values. The order line must be found before a fill function that takes the table is called. The
// key below is company 001 followed by the order number, right-aligned in six places.
const QString kDeliveryNoteValuesOrder7 = QStringLiteral("001     7");

TEST(DeliveryNoteDestinationCode, ByAuctionLocationSaleAndDate)
{
    // Auction codes are blank-padded to six characters. Most rows pin one location letter; the
    // others pin the exceptions: a switch of result between two dates, an unknown letter giving an
    // empty code, and a delivery location overriding the letter.
    const struct {
        const char *auction;
        const char *location;
        bool mediation;
        bool clock;
        // The date decides only for location B in a clock sale: 29 June 2014 still gives BLW, 30
        // June 2014 gives NLD. The mediation row on that second day shows that the switch does not
        // touch other sale kinds.
        QDate date;
        // A filled delivery location goes before the location letter: Thuis01 gives THUIS,
        // although the letter says N.
        const char *deliveryLocation;
        bool fhFamily;
        const char *code;
    } cases[] = {
        { "VRM   ", "N", false, true, QDate(2026, 1, 5), "", true, "VRM" },
        { "VRM   ", "N", false, true, QDate(2026, 1, 5), "", false,
            "NLD" }, // VON family: no VRM rule
        { "VBA   ", "R", true, false, QDate(2026, 1, 5), "", true, "VBA" },
        { "VON   ", "R", true, false, QDate(2026, 1, 5), "", true, "VON" },
        { "FH    ", "B", false, true, QDate(2014, 6, 29), "", true, "BLW" },
        { "FH    ", "B", false, true, QDate(2014, 6, 30), "", true, "NLD" },
        { "FH    ", "B", true, false, QDate(2014, 6, 30), "", true,
            "BLW" }, // neither clock nor direct
        { "FH    ", "R", false, true, QDate(2026, 1, 5), "", true, "RBG" },
        { "FH    ", "E", false, true, QDate(2026, 1, 5), "", true, "ELD" },
        { "FH    ", "Z", false, true, QDate(2026, 1, 5), "", true, "ZON" },
        { "FH    ", "K", false, true, QDate(2026, 1, 5), "", true, "BSKP" },
        { "FH    ", "Q", false, true, QDate(2026, 1, 5), "", true, "" },
        { "FH    ", "N", false, true, QDate(2026, 1, 5), "Thuis01", true, "THUIS" },
    };
    for (const auto &c : cases) {
        // A new letter for each row keeps flags of the previous row from leaking into the next.
        TAanvoerbrief letter;
        letter.DestAuction = QString::fromLatin1(c.auction);
        letter.DestLocation = QString::fromLatin1(c.location);
        letter.IsMediation = c.mediation;
        letter.IsClock = c.clock;
        letter.DeliveryDate = c.date;
        // All rows share this one check, so the inputs are added to the message to show which row
        // failed.
        EXPECT_EQ(DeliveryNoteDestinationCode(
                      letter, c.fhFamily, QString::fromLatin1(c.deliveryLocation)),
            QString::fromLatin1(c.code))
            << c.auction << c.location << c.date.toString().toStdString();
    }
}

class DeliveryNoteValuesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first; the records below are added to what it sets up. The
        // company name expected in value 55 is not among the fields set here.
        OrdersTest::SetUp();
        // The company record is edited, not added, so one must already be current once the table
        // is open.
        auto companies = Open(u"BEDRF"_s);
        companies->EditWithRetry(2000);
        companies->SetFieldText(3, u"Kasweg 1"_s);
        companies->SetFieldText(4, u"2671 AA"_s);
        companies->SetFieldText(5, u"Naaldwijk"_s);
        companies->Post();
        // Relation 11 is the transporter and 12 the supplier in Letter(). The header shows field 3
        // of the transporter, while the batch shows field 2 of the supplier, so both fields are
        // filled with different texts.
        Add(u"RELATIE"_s, { { 1, N(11, 6) }, { 2, u"TRANS"_s }, { 3, u"Transport BV"_s } });
        Add(u"RELATIE"_s, { { 1, N(12, 6) }, { 2, u"KWEKER2"_s }, { 3, u"Kweker Twee"_s } });
        // Field 6 of this record is the text expected in header value 6. The code NLD in value 15
        // is a separate result, from the destination rules.
        Add(u"LOCATIE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 6, u"FH-NLD"_s } });
        // Field 2 is the product number expected in batch value 20, not the key 101 that the order
        // line carries.
        Add(u"PROD"_s, { { 1, u"    101"_s }, { 2, u"  1234"_s }, { 4, u"P"_s } });
        // The 10 in field 11 is the count per package: with the letter's 24 packages it gives the
        // 240 expected in batch value 32.
        AddLine(7, 1,
            { { 6, u"101"_s }, { 11, u"  10"_s }, { 26, u"P"_s }, { 34, u"12 "_s },
                { 36, u"A1"_s } });
        // The sort values carry leading zeros and a blank on purpose. The FH note prints them as
        // numbers, 5 and 7, while the Venlo note keeps 005 and 07; the text abc shows that a value
        // that is no number passes unchanged.
        for (const auto &[code, value] : { std::pair { "K01", "005" }, std::pair { "P01", " 07" },
                 std::pair { "INF", "abc" } }) {
            Add(u"ORDSORT"_s,
                { { 1, kDeliveryNoteValuesOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, QString::fromUtf8(code) },
                    { 5, QString::fromUtf8(value) } });
        }
        m_sources.AuctionCode = u"FH    "_s;
        m_sources.AdminNumber = u"4711"_s;
        m_sources.CompanyNumber = u"001"_s;
    }
    // Builds a letter with one filled batch and sets no sale kind, so each test that depends on
    // clock, direct or mediation must set its own flag. Its keys must match the records of SetUp.
    TAanvoerbrief Letter()
    {
        TAanvoerbrief letter;
        letter.DestAuction = u"FH    "_s;
        letter.DestLocation = u"N"_s;
        letter.LetterNumber = u"012345"_s;
        letter.CartType = u"001"_s;
        letter.Shelves = 12;
        letter.CartCount = 2;
        letter.Transporter1 = N(11, 6);
        letter.DeliveryDate = QDate(2026, 12, 15);
        // The batch is taken by reference, so that the assignments below land in the letter that
        // is returned.
        TAanvoerbriefBatch &b = letter.Batch(1);
        b.OrderKey = kDeliveryNoteValuesOrder7;
        b.LineNumber = N(1, 3);
        b.Sequence = 7;
        b.Packages = 24;
        b.Supplier = N(12, 6);
        return letter;
    }
    TPrgWrds Header(TAanvoerbrief &letter)
    {
        auto lines = Open(u"ORDREG"_s);
        const QString key[2] = { kDeliveryNoteValuesOrder7, N(1, 3) };
        // An EXPECT is used here because the fatal ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(lines->FindKeyValues(key));
        TPrgWrds values;
        ClearLetterValues(values);
        FillHeaderValuesFH(values, letter, *lines, m_sources);
        return values;
    }
    TLetterValueSources m_sources;
};

// Covers the clock sale with cart type 001: the shelves go to value 1, value 31 is marked and the
// sale text in value 14 stays empty. The letter number appears twice, in values 35 and 38.
TEST_F(DeliveryNoteValuesTest, ClockSaleHeaderWithShelvesSenderAndCentreText)
{
    TAanvoerbrief letter = Letter();
    letter.IsClock = true;
    letter.Bradopbr = true;
    const TPrgWrds v = Header(letter);
    EXPECT_EQ(v.Get(55), u"Kwekerij De Tuin"_s);
    EXPECT_EQ(v.Get(56), u"Kasweg 1"_s);
    EXPECT_EQ(v.Get(58), u"Naaldwijk"_s);
    EXPECT_EQ(v.Get(62), u"4711"_s);
    EXPECT_EQ(v.Get(38), u"012345"_s);
    EXPECT_EQ(v.Get(42), u"J"_s);
    EXPECT_EQ(v.Get(1), u"12"_s);
    EXPECT_EQ(v.Get(6), u"FH-NLD"_s);
    EXPECT_EQ(v.Get(12), u"Transport BV"_s);
    EXPECT_EQ(v.Get(31), u"1"_s);
    EXPECT_EQ(v.Get(14), QString());
    EXPECT_EQ(v.Get(15), u"NLD"_s);
    EXPECT_EQ(v.Get(16), u"12"_s);
    EXPECT_EQ(v.Get(35), u"012345"_s);
    EXPECT_EQ(v.Get(36), QString());
}

TEST_F(DeliveryNoteValuesTest, CartTypeAndDistributionCentreDecideTheCartValues)
{
    TAanvoerbrief danish = Letter();
    danish.IsClock = true;
    // Cart type 002 moves the shelves from value 1 to value 8 and puts the cart count, 2, in value
    // 7.
    danish.CartType = u"002"_s;
    TPrgWrds v = Header(danish);
    EXPECT_EQ(v.Get(1), QString());
    EXPECT_EQ(v.Get(7), u"2"_s);
    EXPECT_EQ(v.Get(8), u"12"_s);

    TAanvoerbrief ldc = danish;
    ldc.HasLdcRelation = true;
    v = Header(ldc);
    // The joined text is empty only if all three values are, so a distribution centre relation
    // must suppress the cart values of either type.
    EXPECT_EQ(v.Get(1) + v.Get(7) + v.Get(8), QString());
}

TEST_F(DeliveryNoteValuesTest, GroupBatchOfADirectSaleBelongsToItsFirstLetter)
{
    TAanvoerbrief letter = Letter();
    letter.IsDirect = true;
    letter.GroupBatch = true;
    // The group totals differ from the letter's own 2 carts, 24 packages and 12 shelves, so the
    // check on values 3 to 5 shows that the group's numbers are used.
    letter.GroupCarts = 3;
    letter.GroupPackages = 72;
    letter.GroupShelves = 36;
    // This record is reached through the auction code and letter type A in the sources; its field
    // 6 supplies the number in value 43.
    Add(u"BRFTYPE"_s, { { 1, u"FH    "_s }, { 2, u"A"_s }, { 6, u"012346"_s } });
    m_sources.LetterTypeCode = u"A"_s;
    const TPrgWrds v = Header(letter);
    EXPECT_EQ(v.Get(2), u"012345"_s); // no main letter: its own number
    EXPECT_EQ(v.Get(3) + u"|"_s + v.Get(4) + u"|"_s + v.Get(5), u"3|72|36"_s);
    EXPECT_EQ(v.Get(14), u"GP/M"_s);
    EXPECT_EQ(v.Get(31), QString());
    EXPECT_EQ(v.Get(17), u"1"_s);
    EXPECT_EQ(v.Get(43), u"HOORT BIJ: 012346"_s);
    // Filling the header also stores the letter's own number as the one the group belongs to. A
    // caller that passes a copy would lose this.
    EXPECT_EQ(letter.BelongsTo, u"012345"_s);
}

TEST_F(DeliveryNoteValuesTest, MediationAtRheinMaasIsMarkedB)
{
    TAanvoerbrief letter = Letter();
    letter.DestAuction = u"VRM   "_s;
    letter.IsMediation = true;
    // Without a letter number, value 35 falls back to the text Brf-Nr.
    letter.LetterNumber.clear();
    const TPrgWrds v = Header(letter);
    EXPECT_EQ(v.Get(14), u"FHC"_s);
    EXPECT_EQ(v.Get(16), u"LOG"_s);
    EXPECT_EQ(v.Get(34), u"B"_s);
    EXPECT_EQ(v.Get(15), u"VRM"_s);
    EXPECT_EQ(v.Get(35), u"Brf-Nr"_s);
}

TEST_F(DeliveryNoteValuesTest, BatchValuesCarrySequenceLetterSortsAndSupplier)
{
    TAanvoerbrief letter = Letter();
    auto lines = Open(u"ORDREG"_s);
    const QString key[2] = { kDeliveryNoteValuesOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    // The result is a number that depends on auction and sale kind: the Vleuten tests below get 8,
    // 7 or 2 from their own routine.
    EXPECT_EQ(FillLineValuesFH(v, letter, 1, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(18), u"7"_s);
    EXPECT_EQ(v.Get(40), u"B"_s); // (7 - 1) mod 5
    EXPECT_EQ(v.Get(19), u"24"_s);
    EXPECT_EQ(v.Get(20).trimmed(), u"1234"_s);
    EXPECT_EQ(v.Get(25), u"5"_s);
    EXPECT_EQ(v.Get(27), u"7"_s);
    EXPECT_EQ(v.Get(33), u"abc"_s);
    EXPECT_EQ(v.Get(32), u"240"_s);
    EXPECT_EQ(v.Get(50).trimmed(), u"KWEKER2"_s);
}

// The barcode text in value 35 is the admin number in five digits followed by the letter number in
// six: 501 and 777 give 00501 and 000777. Blanks in the source must become zeros.
TEST_F(DeliveryNoteValuesTest, VenloHeaderPadsItsNumbersAndNamesTheCart)
{
    TAanvoerbrief letter = Letter();
    letter.DestAuction = u"VON   "_s;
    letter.LetterNumber = u"777"_s;
    letter.IsClock = true;
    letter.CartId = u"   512"_s;
    m_sources.AdminNumber = u"  501"_s;
    TPrgWrds v;
    ClearLetterValues(v);
    FillHeaderValuesVON(v, letter, m_sources);
    EXPECT_EQ(v.Get(35), u"00501000777"_s);
    EXPECT_EQ(v.Get(38), u"000777"_s);
    EXPECT_EQ(v.Get(14), u"KLOK"_s);
    EXPECT_EQ(v.Get(46), u"001"_s);
    EXPECT_EQ(v.Get(1) + u"|"_s + v.Get(3), u"12|2"_s);
    EXPECT_EQ(v.Get(64), QString()); // package switch 33 is off
    EXPECT_EQ(v.Get(47) + u"|"_s + v.Get(48) + u"|"_s + v.Get(49),
        u"Stapelwagen|19|Legbord (statiegeld)"_s);
    EXPECT_EQ(v.Get(15), u"NLD"_s);

    letter.HasLdcRelation = true;
    letter.CartType = u"002"_s;
    // The same values are filled again without clearing them. Values 46 and 47 held 001 and
    // Stapelwagen, so the routine itself has to write the empty texts; the cart's number and name
    // in 48 and 49 remain filled.
    FillHeaderValuesVON(v, letter, m_sources);
    EXPECT_EQ(v.Get(46) + v.Get(47) + v.Get(7), QString());
    EXPECT_EQ(v.Get(48) + u"|"_s + v.Get(49), u"11|Deense container bled"_s);
}

TEST_F(DeliveryNoteValuesTest, VenloBatchLetterComesFromItsSequence)
{
    TAanvoerbrief letter = Letter();
    // Sequence 9 tells the two letterings apart: Venlo gives the ninth letter, I, where the FH
    // cycle of five would give (9 - 1) mod 5 = 3, a D.
    letter.Batch(1).Sequence = 9;
    auto lines = Open(u"ORDREG"_s);
    const QString key[2] = { kDeliveryNoteValuesOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    EXPECT_EQ(FillLineValuesVON(v, letter, 1, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(18), u"I"_s);
    EXPECT_EQ(v.Get(25), u"005"_s); // as read
    EXPECT_EQ(v.Get(27), u"07"_s);
    EXPECT_EQ(v.Get(34), u"PL"_s);
}

TEST_F(DeliveryNoteValuesTest, VleutenHeaderOfAMediationSale)
{
    // The name is longer than one print line. The first 24 characters go to value 28 and the rest
    // to value 37, even in the middle of a word.
    Add(u"RELATIE"_s,
        { { 1, N(13, 6) }, { 2, u"KOPER"_s },
            { 3, u"Bloemenhandel De Grote Veiling Koper BV"_s } });
    TAanvoerbrief letter = Letter();
    letter.DestAuction = u"VBA   "_s;
    letter.DestLocation = u"V"_s;
    letter.LetterNumber = u"123456"_s;
    letter.IsMediation = true;
    letter.Buyer = N(13, 6);
    m_sources.AdminNumber = u"12345"_s;
    auto lines = Open(u"ORDREG"_s);
    const QString key[2] = { kDeliveryNoteValuesOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    ClearLetterValues(v);
    FillHeaderValuesVBA(v, letter, *lines, m_sources);
    // Only the last five digits of letter number 123456 are used, here and in the barcode.
    EXPECT_EQ(v.Get(1), u"23456"_s);
    // The digit 2, the admin number in six digits and the five letter digits make the twelve
    // digits that an EAN-13 takes before its check digit. The expected text comes from the same
    // encoder, so this checks the digits, not the bars.
    EXPECT_EQ(v.Get(44), Ean13BarcodeText(u"2"_s + u"012345"_s + u"23456"_s));
    EXPECT_EQ(v.Get(2), u"FHC"_s);
    EXPECT_EQ(v.Get(34) + u"|"_s + v.Get(36) + u"|"_s + v.Get(42), u"FHC|LOG|FHC"_s);
    EXPECT_EQ(v.Get(28), u"Bloemenhandel De Grote V"_s);
    EXPECT_EQ(v.Get(37), u"eiling Koper BV"_s);
    EXPECT_EQ(v.Get(43), u"J"_s);
    EXPECT_EQ(v.Get(29), u"VLEUTEN"_s);
    EXPECT_EQ(v.Get(24), u"12"_s); // cart type 001

    // The batch is filled into a copy of the header values. Value numbers differ by layout: the
    // sort value that the FH note has in 25 is in 15 here.
    TPrgWrds line = v;
    EXPECT_EQ(FillLineValuesVBA(line, letter, 1, *lines, m_sources), 8);
    EXPECT_EQ(line.Get(33), u"PL"_s);
    EXPECT_EQ(line.Get(35), u"PL, FHC"_s);
    EXPECT_EQ(line.Get(15), u"5"_s);
    EXPECT_EQ(line.Get(38), u"24"_s);
}

TEST_F(DeliveryNoteValuesTest, VleutenGroupBatchSplitsItsPackagesOverTheCarts)
{
    AddLine(7, 2, { { 6, u"101"_s }, { 11, u"  10"_s }, { 21, u"  5"_s }, { 22, u"  4"_s } });
    TAanvoerbrief letter = Letter();
    letter.DestAuction = u"VBA   "_s;
    letter.IsMediation = true;
    letter.GroupBatch = true;
    letter.GroupCarts = 3;
    letter.GroupPackages = 55;
    letter.GroupShelves = 30;
    auto lines = Open(u"ORDREG"_s);
    const QString key[2] = { kDeliveryNoteValuesOrder7, N(2, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    ClearLetterValues(v);
    FillHeaderValuesVBA(v, letter, *lines, m_sources);
    EXPECT_EQ(v.Get(21), u"20"_s);
    // 55 packages at 20 per cart fill 2 carts and leave 15 for a third.
    EXPECT_EQ(v.Get(20) + u"|"_s + v.Get(22), u"2|15"_s);
    EXPECT_EQ(v.Get(34), u"GP/FHC"_s);
    EXPECT_EQ(v.Get(24), u"30"_s); // the group's shelves: no main letter yet
    EXPECT_EQ(v.Get(61), u"1"_s);

    letter.GroupPackages = 60;
    FillHeaderValuesVBA(v, letter, *lines, m_sources);
    // 60 packages fill exactly 3 carts. The 15 of the previous fill must be overwritten with an
    // empty text, not with a zero, since the values were not cleared.
    EXPECT_EQ(v.Get(20) + u"|"_s + v.Get(22), u"3|"_s);
}

TEST_F(DeliveryNoteValuesTest, VleutenBatchSectionsBySaleAndProductKind)
{
    auto lines = Open(u"ORDREG"_s);
    const QString key[2] = { kDeliveryNoteValuesOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TAanvoerbrief direct = Letter();
    direct.DestAuction = u"VBA   "_s;
    direct.IsDirect = true;
    direct.DirectKind = u"VV "_s;
    TPrgWrds v;
    // The same order line gives section 7 in a direct sale and 2 in a clock sale, so the sale kind
    // alone makes this difference.
    EXPECT_EQ(FillLineValuesVBA(v, direct, 1, *lines, m_sources), 7);
    // The direct kind is copied with its trailing blank.
    EXPECT_EQ(v.Get(35), u"PL, VV "_s);
    EXPECT_EQ(v.Get(8), u"2"_s); // the letter's carts

    TAanvoerbrief clock = Letter();
    clock.DestAuction = u"VBA   "_s;
    clock.IsClock = true;
    EXPECT_EQ(FillLineValuesVBA(v, clock, 1, *lines, m_sources), 2);
    // A clock batch counts as 1 cart, not the letter's 2.
    EXPECT_EQ(v.Get(8), u"1"_s);
    EXPECT_EQ(FillLineValuesVBA(v, clock, 2, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(8), QString()); // only batch 1 counts carts
}

} // namespace
