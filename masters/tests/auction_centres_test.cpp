// Auction centres: the auction-date rule over weekends, the centre's own
// auction days and its non-auction days, and the fixed tables.

#include "masters/auction_centres.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Checks the rules that read the centre table: which day is the next auction day, what the fixed
// number and name tables return, and which field a lookup takes. The fixture stores a centre's
// auction days as five letters, J or N, in fields 36 to 40 for Monday to Friday. Days without an
// auction are kept apart, under auction and location joined into one key. Dates go in with a
// four-digit year and come out with two digits.
class AuctionCentresTest : public MastersTest {
protected:
    void AddCentre(const QString &auction, const QString &location, const QString &days)
    {
        std::map<int, QString> fields { { 1, auction }, { 2, location }, { 3, u"Centrum "_s + location } };
        for (int i = 0; i < days.size(); ++i) {
            // One letter goes into one field: in "JJNJJ" the N is at index 2 and lands in field
            // 38, Wednesday.
            fields[36 + i] = days.mid(i, 1);
        }
        AddRecord(u"LOCATIE"_s, fields);
    }
    void AddNonAuctionDay(const QString &centreKey, const QString &ymd)
    {
        AddRecord(u"NIETVEIL"_s, { { 1, centreKey }, { 2, u""_s }, { 4, ymd } });
    }
};

// The search starts on the day after the given date and skips weekends, the centre's own N days
// and its non-auction days. For FH N on Friday 12 June it passes Saturday and Sunday, finds Monday
// the 15th blocked, and gives Tuesday the 16th.
TEST_F(AuctionCentresTest, NextAuctionDateFollowsWeekendsAuctionDaysAndNonAuctionDays)
{
    AddCentre(u"FH    "_s, u"N"_s, u"JJJJJ"_s);
    AddCentre(u"FH    "_s, u"E"_s, u"JJNJJ"_s);
    AddCentre(u"VBA   "_s, u"A"_s, u"NNNNN"_s);
    AddNonAuctionDay(u"FH    N"_s, u"20090615"_s);
    struct Case {
        const char *date;
        const char *auction;
        const char *location;
        const char *kind;
        const char *expected;
    };
    // Kind V gives the date back unchanged, while O and an empty kind both search on. A centre
    // with five N days must not keep the search going for ever, so it gets its own date back.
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
        EXPECT_EQ(NextAuctionDate(QString::fromUtf8(c.date), nullptr, QString::fromUtf8(c.auction), QString::fromUtf8(c.location), QString::fromUtf8(c.kind)), QString::fromUtf8(c.expected))
            << c.date << " " << c.auction << c.location << " " << c.kind;
    }
}

TEST_F(AuctionCentresTest, FixedNumbersPlaceNamesAndFields)
{
    // Asked before this test adds a centre, so the answers do not depend on its records. A centre
    // unknown to the fixed table gives an empty text.
    EXPECT_EQ(GetAuctionCentreNumber(u"FH    "_s, u"N"_s), u"02"_s);
    EXPECT_EQ(GetAuctionCentreNumber(u"VRM   "_s, u"M"_s), u"24"_s);
    EXPECT_EQ(GetAuctionCentreNumber(u"FH    "_s, u"A"_s), u""_s);
    EXPECT_EQ(GetAuctionCentrePlaceName(u"FH    Z"_s), u"Venlo (ZON)"_s);
    EXPECT_EQ(GetAuctionCentrePlaceName(u"FH    A"_s), u""_s);

    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 7, u"Tekst FH"_s },
        { 27, u"8713783000027"_s }, { 33, u"8713783000033"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 12, u"N"_s } });
    EXPECT_EQ(GetAuctionCentreName(nullptr, u"FH    "_s, u"N"_s), u"Naaldwijk"_s);
    EXPECT_EQ(GetAuctionLetterText(nullptr, u"FH    "_s).trimmed(), u"Tekst FH"_s);
    // Field 12 was not filled for FH N and still counts as set. The N of VBA A turns it off, and
    // so does a missing record, as for VON O.
    EXPECT_TRUE(IsAuctionCentreField12Set(nullptr, u"FH    N"_s));
    EXPECT_FALSE(IsAuctionCentreField12Set(nullptr, u"VBA   A"_s));
    EXPECT_FALSE(IsAuctionCentreField12Set(nullptr, u"VON   O"_s));
    const bool switches[8] = { false, true, false, false, false, false, false, true };
    // The text present beforehand shows that the call really fills in the code. The later call
    // without switches leaves the variable as it is.
    QString ean = u"onveranderd"_s;
    GetAuctionCentreSalesMethodEan(nullptr, u"FH    "_s, u"N"_s, switches, ean);
    // Switches 2 and 8 are both on and fields 27 and 33 are both filled; the first switch wins.
    EXPECT_EQ(ean, u"8713783000027"_s);
    const bool none[8] = {};
    GetAuctionCentreSalesMethodEan(nullptr, u"FH    "_s, u"N"_s, none, ean);
    EXPECT_EQ(ean, u"8713783000027"_s);
    EXPECT_EQ(FindAuctionByLocation(nullptr, nullptr, u"A"_s), u"VBA   "_s);
    EXPECT_EQ(FindAuctionByLocation(nullptr, nullptr, u"Q"_s), u""_s);
}

} // namespace

namespace {

using namespace masters_test;

// Eelde starts with an N on Monday and ends with a J there, so existing values are overwritten and
// not just blanks filled in.
TEST_F(AuctionCentresTest, DefaultAuctionDaysLeaveOnlyEeldeWithoutWednesday)
{
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"E"_s }, { 36, u"N"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s } });
    SetDefaultAuctionDays(nullptr);
    QString eelde, naaldwijk;
    // Joins the five day fields into one text from Monday to Friday. Record 1 is Eelde and record
    // 2 Naaldwijk, the order in which they were added.
    for (int field = 36; field <= 40; ++field) {
        eelde += StoredField(u"LOCATIE"_s, 1, field);
        naaldwijk += StoredField(u"LOCATIE"_s, 2, field);
    }
    EXPECT_EQ(eelde, u"JJNJJ"_s);
    EXPECT_EQ(naaldwijk, u"JJJJJ"_s);
}

} // namespace
