// The program values of the FloraHolland and Rhein Maas delivery notes: the
// destination code, the sender, the header values by sales kind and cart
// type, and the values of a batch.

#include "core/trade_rules.h"
#include "logistics/delivery_note.h"
#include "logistics/delivery_note_values.h"
#include "orders/tests/order_test_support.h"
#include "printing/engine/markers.h"

using namespace orders_test;

namespace {

const QString kOrder7 = QStringLiteral("001     7");

TEST(DeliveryNoteDestinationCode, ByAuctionLocationSaleAndDate)
{
    const struct {
        const char *auction;
        const char *location;
        bool mediation;
        bool clock;
        QDate date;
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
        TAanvoerbrief letter;
        letter.DestAuction = QString::fromLatin1(c.auction);
        letter.DestLocation = QString::fromLatin1(c.location);
        letter.IsMediation = c.mediation;
        letter.IsClock = c.clock;
        letter.DeliveryDate = c.date;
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
        OrdersTest::SetUp();
        auto companies = Open(S("BEDRF"));
        companies->EditWithRetry(2000);
        companies->SetFieldText(3, S("Kasweg 1"));
        companies->SetFieldText(4, S("2671 AA"));
        companies->SetFieldText(5, S("Naaldwijk"));
        companies->Post();
        Add(S("RELATIE"), { { 1, N(11, 6) }, { 2, S("TRANS") }, { 3, S("Transport BV") } });
        Add(S("RELATIE"), { { 1, N(12, 6) }, { 2, S("KWEKER2") }, { 3, S("Kweker Twee") } });
        Add(S("LOCATIE"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 6, S("FH-NLD") } });
        Add(S("PROD"), { { 1, S("    101") }, { 2, S("  1234") }, { 4, S("P") } });
        AddLine(7, 1,
            { { 6, S("101") }, { 11, S("  10") }, { 26, S("P") }, { 34, S("12 ") },
                { 36, S("A1") } });
        for (const auto &[code, value] : { std::pair { "K01", "005" }, std::pair { "P01", " 07" },
                 std::pair { "INF", "abc" } }) {
            Add(S("ORDSORT"),
                { { 1, kOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S(code) },
                    { 5, S(value) } });
        }
        m_sources.AuctionCode = S("FH    ");
        m_sources.AdminNumber = S("4711");
        m_sources.CompanyNumber = S("001");
    }
    TAanvoerbrief Letter()
    {
        TAanvoerbrief letter;
        letter.DestAuction = S("FH    ");
        letter.DestLocation = S("N");
        letter.LetterNumber = S("012345");
        letter.CartType = S("001");
        letter.Shelves = 12;
        letter.CartCount = 2;
        letter.Transporter1 = N(11, 6);
        letter.DeliveryDate = QDate(2026, 12, 15);
        TAanvoerbriefBatch &b = letter.Batch(1);
        b.OrderKey = kOrder7;
        b.LineNumber = N(1, 3);
        b.Sequence = 7;
        b.Packages = 24;
        b.Supplier = N(12, 6);
        return letter;
    }
    TPrgWrds Header(TAanvoerbrief &letter)
    {
        auto lines = Open(S("ORDREG"));
        const QString key[2] = { kOrder7, N(1, 3) };
        EXPECT_TRUE(lines->FindKeyValues(key));
        TPrgWrds values;
        ClearLetterValues(values);
        FillHeaderValuesFH(values, letter, *lines, m_sources);
        return values;
    }
    TLetterValueSources m_sources;
};

TEST_F(DeliveryNoteValuesTest, ClockSaleHeaderWithShelvesSenderAndCentreText)
{
    TAanvoerbrief letter = Letter();
    letter.IsClock = true;
    letter.Bradopbr = true;
    const TPrgWrds v = Header(letter);
    EXPECT_EQ(v.Get(55), S("Kwekerij De Tuin"));
    EXPECT_EQ(v.Get(56), S("Kasweg 1"));
    EXPECT_EQ(v.Get(58), S("Naaldwijk"));
    EXPECT_EQ(v.Get(62), S("4711"));
    EXPECT_EQ(v.Get(38), S("012345"));
    EXPECT_EQ(v.Get(42), S("J"));
    EXPECT_EQ(v.Get(1), S("12"));
    EXPECT_EQ(v.Get(6), S("FH-NLD"));
    EXPECT_EQ(v.Get(12), S("Transport BV"));
    EXPECT_EQ(v.Get(31), S("1"));
    EXPECT_EQ(v.Get(14), QString());
    EXPECT_EQ(v.Get(15), S("NLD"));
    EXPECT_EQ(v.Get(16), S("12"));
    EXPECT_EQ(v.Get(35), S("012345"));
    EXPECT_EQ(v.Get(36), QString());
}

TEST_F(DeliveryNoteValuesTest, CartTypeAndDistributionCentreDecideTheCartValues)
{
    TAanvoerbrief danish = Letter();
    danish.IsClock = true;
    danish.CartType = S("002");
    TPrgWrds v = Header(danish);
    EXPECT_EQ(v.Get(1), QString());
    EXPECT_EQ(v.Get(7), S("2"));
    EXPECT_EQ(v.Get(8), S("12"));

    TAanvoerbrief ldc = danish;
    ldc.HasLdcRelation = true;
    v = Header(ldc);
    EXPECT_EQ(v.Get(1) + v.Get(7) + v.Get(8), QString());
}

TEST_F(DeliveryNoteValuesTest, GroupBatchOfADirectSaleBelongsToItsFirstLetter)
{
    TAanvoerbrief letter = Letter();
    letter.IsDirect = true;
    letter.GroupBatch = true;
    letter.GroupCarts = 3;
    letter.GroupPackages = 72;
    letter.GroupShelves = 36;
    Add(S("BRFTYPE"), { { 1, S("FH    ") }, { 2, S("A") }, { 6, S("012346") } });
    m_sources.LetterTypeCode = S("A");
    const TPrgWrds v = Header(letter);
    EXPECT_EQ(v.Get(2), S("012345")); // no main letter: its own number
    EXPECT_EQ(v.Get(3) + S("|") + v.Get(4) + S("|") + v.Get(5), S("3|72|36"));
    EXPECT_EQ(v.Get(14), S("GP/M"));
    EXPECT_EQ(v.Get(31), QString());
    EXPECT_EQ(v.Get(17), S("1"));
    EXPECT_EQ(v.Get(43), S("HOORT BIJ: 012346"));
    EXPECT_EQ(letter.BelongsTo, S("012345"));
}

TEST_F(DeliveryNoteValuesTest, MediationAtRheinMaasIsMarkedB)
{
    TAanvoerbrief letter = Letter();
    letter.DestAuction = S("VRM   ");
    letter.IsMediation = true;
    letter.LetterNumber.clear();
    const TPrgWrds v = Header(letter);
    EXPECT_EQ(v.Get(14), S("FHC"));
    EXPECT_EQ(v.Get(16), S("LOG"));
    EXPECT_EQ(v.Get(34), S("B"));
    EXPECT_EQ(v.Get(15), S("VRM"));
    EXPECT_EQ(v.Get(35), S("Brf-Nr"));
}

TEST_F(DeliveryNoteValuesTest, BatchValuesCarrySequenceLetterSortsAndSupplier)
{
    TAanvoerbrief letter = Letter();
    auto lines = Open(S("ORDREG"));
    const QString key[2] = { kOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    EXPECT_EQ(FillLineValuesFH(v, letter, 1, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(18), S("7"));
    EXPECT_EQ(v.Get(40), S("B")); // (7 - 1) mod 5
    EXPECT_EQ(v.Get(19), S("24"));
    EXPECT_EQ(v.Get(20).trimmed(), S("1234"));
    EXPECT_EQ(v.Get(25), S("5"));
    EXPECT_EQ(v.Get(27), S("7"));
    EXPECT_EQ(v.Get(33), S("abc"));
    EXPECT_EQ(v.Get(32), S("240"));
    EXPECT_EQ(v.Get(50).trimmed(), S("KWEKER2"));
}

TEST_F(DeliveryNoteValuesTest, VenloHeaderPadsItsNumbersAndNamesTheCart)
{
    TAanvoerbrief letter = Letter();
    letter.DestAuction = S("VON   ");
    letter.LetterNumber = S("777");
    letter.IsClock = true;
    letter.CartId = S("   512");
    m_sources.AdminNumber = S("  501");
    TPrgWrds v;
    ClearLetterValues(v);
    FillHeaderValuesVON(v, letter, m_sources);
    EXPECT_EQ(v.Get(35), S("00501000777"));
    EXPECT_EQ(v.Get(38), S("000777"));
    EXPECT_EQ(v.Get(14), S("KLOK"));
    EXPECT_EQ(v.Get(46), S("001"));
    EXPECT_EQ(v.Get(1) + S("|") + v.Get(3), S("12|2"));
    EXPECT_EQ(v.Get(64), QString()); // package switch 33 is off
    EXPECT_EQ(v.Get(47) + S("|") + v.Get(48) + S("|") + v.Get(49),
        S("Stapelwagen|19|Legbord (statiegeld)"));
    EXPECT_EQ(v.Get(15), S("NLD"));

    letter.HasLdcRelation = true;
    letter.CartType = S("002");
    FillHeaderValuesVON(v, letter, m_sources);
    EXPECT_EQ(v.Get(46) + v.Get(47) + v.Get(7), QString());
    EXPECT_EQ(v.Get(48) + S("|") + v.Get(49), S("11|Deense container bled"));
}

TEST_F(DeliveryNoteValuesTest, VenloBatchLetterComesFromItsSequence)
{
    TAanvoerbrief letter = Letter();
    letter.Batch(1).Sequence = 9;
    auto lines = Open(S("ORDREG"));
    const QString key[2] = { kOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    EXPECT_EQ(FillLineValuesVON(v, letter, 1, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(18), S("I"));
    EXPECT_EQ(v.Get(25), S("005")); // as read
    EXPECT_EQ(v.Get(27), S("07"));
    EXPECT_EQ(v.Get(34), S("PL"));
}

TEST_F(DeliveryNoteValuesTest, VleutenHeaderOfAMediationSale)
{
    Add(S("RELATIE"),
        { { 1, N(13, 6) }, { 2, S("KOPER") },
            { 3, S("Bloemenhandel De Grote Veiling Koper BV") } });
    TAanvoerbrief letter = Letter();
    letter.DestAuction = S("VBA   ");
    letter.DestLocation = S("V");
    letter.LetterNumber = S("123456");
    letter.IsMediation = true;
    letter.Buyer = N(13, 6);
    m_sources.AdminNumber = S("12345");
    auto lines = Open(S("ORDREG"));
    const QString key[2] = { kOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    ClearLetterValues(v);
    FillHeaderValuesVBA(v, letter, *lines, m_sources);
    EXPECT_EQ(v.Get(1), S("23456"));
    EXPECT_EQ(v.Get(44), Ean13BarcodeText(S("2") + S("012345") + S("23456")));
    EXPECT_EQ(v.Get(2), S("FHC"));
    EXPECT_EQ(v.Get(34) + S("|") + v.Get(36) + S("|") + v.Get(42), S("FHC|LOG|FHC"));
    EXPECT_EQ(v.Get(28), S("Bloemenhandel De Grote V"));
    EXPECT_EQ(v.Get(37), S("eiling Koper BV"));
    EXPECT_EQ(v.Get(43), S("J"));
    EXPECT_EQ(v.Get(29), S("VLEUTEN"));
    EXPECT_EQ(v.Get(24), S("12")); // cart type 001

    TPrgWrds line = v;
    EXPECT_EQ(FillLineValuesVBA(line, letter, 1, *lines, m_sources), 8);
    EXPECT_EQ(line.Get(33), S("PL"));
    EXPECT_EQ(line.Get(35), S("PL, FHC"));
    EXPECT_EQ(line.Get(15), S("5"));
    EXPECT_EQ(line.Get(38), S("24"));
}

TEST_F(DeliveryNoteValuesTest, VleutenGroupBatchSplitsItsPackagesOverTheCarts)
{
    AddLine(7, 2, { { 6, S("101") }, { 11, S("  10") }, { 21, S("  5") }, { 22, S("  4") } });
    TAanvoerbrief letter = Letter();
    letter.DestAuction = S("VBA   ");
    letter.IsMediation = true;
    letter.GroupBatch = true;
    letter.GroupCarts = 3;
    letter.GroupPackages = 55;
    letter.GroupShelves = 30;
    auto lines = Open(S("ORDREG"));
    const QString key[2] = { kOrder7, N(2, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TPrgWrds v;
    ClearLetterValues(v);
    FillHeaderValuesVBA(v, letter, *lines, m_sources);
    EXPECT_EQ(v.Get(21), S("20"));
    EXPECT_EQ(v.Get(20) + S("|") + v.Get(22), S("2|15"));
    EXPECT_EQ(v.Get(34), S("GP/FHC"));
    EXPECT_EQ(v.Get(24), S("30")); // the group's shelves: no main letter yet
    EXPECT_EQ(v.Get(61), S("1"));

    letter.GroupPackages = 60;
    FillHeaderValuesVBA(v, letter, *lines, m_sources);
    EXPECT_EQ(v.Get(20) + S("|") + v.Get(22), S("3|"));
}

TEST_F(DeliveryNoteValuesTest, VleutenBatchSectionsBySaleAndProductKind)
{
    auto lines = Open(S("ORDREG"));
    const QString key[2] = { kOrder7, N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    TAanvoerbrief direct = Letter();
    direct.DestAuction = S("VBA   ");
    direct.IsDirect = true;
    direct.DirectKind = S("VV ");
    TPrgWrds v;
    EXPECT_EQ(FillLineValuesVBA(v, direct, 1, *lines, m_sources), 7);
    EXPECT_EQ(v.Get(35), S("PL, VV "));
    EXPECT_EQ(v.Get(8), S("2")); // the letter's carts

    TAanvoerbrief clock = Letter();
    clock.DestAuction = S("VBA   ");
    clock.IsClock = true;
    EXPECT_EQ(FillLineValuesVBA(v, clock, 1, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(8), S("1"));
    EXPECT_EQ(FillLineValuesVBA(v, clock, 2, *lines, m_sources), 2);
    EXPECT_EQ(v.Get(8), QString()); // only batch 1 counts carts
}

} // namespace
