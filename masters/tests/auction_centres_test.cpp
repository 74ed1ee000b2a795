// Auction centres: the auction-date rule over weekends, the centre's own
// auction days and its non-auction days, and the fixed tables.

#include "masters/auction_centres.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class AuctionCentresTest : public MastersTest {
protected:
    void AddCentre(const QString &auction, const QString &location, const QString &days)
    {
        std::map<int, QString> fields { { 1, auction }, { 2, location }, { 3, S("Centrum ") + location } };
        for (int i = 0; i < days.size(); ++i) {
            fields[36 + i] = days.mid(i, 1);
        }
        AddRecord(S("LOCATIE"), fields);
    }
    void AddNonAuctionDay(const QString &centreKey, const QString &ymd)
    {
        AddRecord(S("NIETVEIL"), { { 1, centreKey }, { 2, S("") }, { 4, ymd } });
    }
};

TEST_F(AuctionCentresTest, NextAuctionDateFollowsWeekendsAuctionDaysAndNonAuctionDays)
{
    AddCentre(S("FH    "), S("N"), S("JJJJJ"));
    AddCentre(S("FH    "), S("E"), S("JJNJJ"));
    AddCentre(S("VBA   "), S("A"), S("NNNNN"));
    AddNonAuctionDay(S("FH    N"), S("20090615"));
    struct Case {
        const char *date;
        const char *auction;
        const char *location;
        const char *kind;
        const char *expected;
    };
    const Case cases[] = {
        { "12-06-2009", "", "", "O", "15-06-09" },          // Friday, no auction: Monday
        { "13-06-2009", "", "", "O", "15-06-09" },          // Saturday
        { "14-06-2009", "", "", "O", "15-06-09" },          // Sunday
        { "10-06-2009", "", "", "O", "11-06-09" },          // Wednesday
        { "12-06-2009", "FH    ", "N", "O", "16-06-09" },   // Monday is a non-auction day
        { "12-06-2009", "FH    ", "N", "", "16-06-09" },
        { "14-06-2009", "FH    ", "N", "V", "14-06-09" },   // the day itself, also a Sunday
        { "09-06-2009", "FH    ", "E", "O", "11-06-09" },   // no auction on Wednesday at Eelde
        { "12-06-2009", "VBA   ", "A", "O", "12-06-09" },   // never auctions: the day itself
        { "12-06-2009", "FH    ", "B", "O", "15-06-09" },   // unknown centre: every working day
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NextAuctionDate(S(c.date), nullptr, S(c.auction), S(c.location), S(c.kind)), S(c.expected))
            << c.date << " " << c.auction << c.location << " " << c.kind;
    }
}

TEST_F(AuctionCentresTest, FixedNumbersPlaceNamesAndFields)
{
    EXPECT_EQ(GetAuctionCentreNumber(S("FH    "), S("N")), S("02"));
    EXPECT_EQ(GetAuctionCentreNumber(S("VRM   "), S("M")), S("24"));
    EXPECT_EQ(GetAuctionCentreNumber(S("FH    "), S("A")), S(""));
    EXPECT_EQ(GetAuctionCentrePlaceName(S("FH    Z")), S("Venlo (ZON)"));
    EXPECT_EQ(GetAuctionCentrePlaceName(S("FH    A")), S(""));

    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 7, S("Tekst FH") },
        { 27, S("8713783000027") }, { 33, S("8713783000033") } });
    AddRecord(S("LOCATIE"), { { 1, S("VBA   ") }, { 2, S("A") }, { 12, S("N") } });
    EXPECT_EQ(GetAuctionCentreName(nullptr, S("FH    "), S("N")), S("Naaldwijk"));
    EXPECT_EQ(GetAuctionLetterText(nullptr, S("FH    ")).trimmed(), S("Tekst FH"));
    EXPECT_TRUE(IsAuctionCentreField12Set(nullptr, S("FH    N")));
    EXPECT_FALSE(IsAuctionCentreField12Set(nullptr, S("VBA   A")));
    EXPECT_FALSE(IsAuctionCentreField12Set(nullptr, S("VON   O")));
    const bool switches[8] = { false, true, false, false, false, false, false, true };
    QString ean = S("onveranderd");
    GetAuctionCentreSalesMethodEan(nullptr, S("FH    "), S("N"), switches, ean);
    EXPECT_EQ(ean, S("8713783000027"));
    const bool none[8] = {};
    GetAuctionCentreSalesMethodEan(nullptr, S("FH    "), S("N"), none, ean);
    EXPECT_EQ(ean, S("8713783000027"));
    EXPECT_EQ(FindAuctionByLocation(nullptr, nullptr, S("A")), S("VBA   "));
    EXPECT_EQ(FindAuctionByLocation(nullptr, nullptr, S("Q")), S(""));
}

} // namespace

namespace {

using namespace masters_test;

TEST_F(AuctionCentresTest, DefaultAuctionDaysLeaveOnlyEeldeWithoutWednesday)
{
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("E") }, { 36, S("N") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") } });
    SetDefaultAuctionDays(nullptr);
    QString eelde, naaldwijk;
    for (int field = 36; field <= 40; ++field) {
        eelde += StoredField(S("LOCATIE"), 1, field);
        naaldwijk += StoredField(S("LOCATIE"), 2, field);
    }
    EXPECT_EQ(eelde, S("JJNJJ"));
    EXPECT_EQ(naaldwijk, S("JJJJJ"));
}

} // namespace
