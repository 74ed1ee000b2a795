// The administration numbers per auction location and business location:
// look-up, loading of one location's links, saving (update, add, removal of
// links without a number), the business-location check, deleting a location.

#include "logistics/location_admin_numbers.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Runs the look-up and TLocationAdminNumbers against three LOCBLOC links, of which the second and
// third differ from the first only in company or only in auction location. A change or deletion
// that ignored one key part would therefore show up in a neighbouring number. An object of the
// class is bound to one auction, location and company when it is built, and the tests read the
// outcome back from the table through Number.
class LocationAdminNumbersTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    1"_s }, { 3, u"Kas Noord"_s } });
        Add(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    2"_s }, { 3, u"Kas Zuid"_s } });
        AddLink("FH    ", "N", "001", "    1", "4711");
        AddLink("FH    ", "N", "002", "    1", "9999"); // another company
        AddLink("FH    ", "A", "001", "    1", "5000"); // another location
    }
    void AddLink(const char *auction, const char *location, const char *company, const char *code,
        const char *number)
    {
        Add(u"LOCBLOC"_s,
            { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(location) }, { 3, QString::fromUtf8(company) }, { 4, QString::fromUtf8(code) },
                { 5, QString::fromUtf8(number) } });
    }
    QString Number(const char *location, const char *company, const char *code)
    {
        // The look-up's result is dropped and only the text is returned, so a missing link reads
        // as an empty string.
        QString number;
        LookupAdministrationNumber(nullptr, u"FH    "_s, QString::fromUtf8(location), QString::fromUtf8(company), QString::fromUtf8(code), number);
        return number;
    }
};

TEST_F(LocationAdminNumbersTest, LookupFindsTheLinkOfAllFourKeyParts)
{
    // The code is stored as "    1"; the look-up has to find it as "1" and in its padded form
    // alike.
    EXPECT_EQ(Number("N", "001", "1"), u"4711"_s);
    EXPECT_EQ(Number("N", "002", "    1"), u"9999"_s);
    EXPECT_EQ(Number("A", "001", "1"), u"5000"_s);
    EXPECT_EQ(Number("N", "001", "2"), QString()); // no link
    // Starting from a filled text shows that a failed look-up clears it, so a number found earlier
    // cannot linger.
    QString number = u"old"_s;
    EXPECT_FALSE(
        LookupAdministrationNumber(nullptr, u"VBA   "_s, u"N"_s, u"001"_s, u"1"_s, number));
    EXPECT_TRUE(number.isEmpty());
}

TEST_F(LocationAdminNumbersTest, SavingUpdatesAddsAndRemovesTheCompanysLinksOnly)
{
    TLocationAdminNumbers links(u"FH    "_s, u"N"_s, u"001"_s);
    const std::vector<TLocationAdminRow> loaded = links.Load(nullptr);
    ASSERT_EQ(loaded.size(), 1u); // the other company's link is not shown
    EXPECT_EQ(loaded[0].BusinessLocation, u"1"_s);
    EXPECT_EQ(loaded[0].AdminNumber, u"4711"_s);

    // Code 1 goes from 4711 to 4712, code 2 has no link yet and gets one, and the row without a
    // code does not end up among the loaded codes.
    links.Save(nullptr, { { u"1"_s, u"4712"_s }, { u"2"_s, u"6000"_s }, { u""_s, u"123"_s } });
    EXPECT_EQ(Number("N", "001", "1"), u"4712"_s);
    EXPECT_EQ(Number("N", "001", "2"), u"6000"_s);
    EXPECT_EQ(links.LoadedCodes(), QStringList({ u"1"_s, u"2"_s }));

    // A cleared number removes the link.
    links.Save(nullptr, { { u"1"_s, u""_s }, { u"2"_s, u"6000"_s } });
    EXPECT_EQ(Number("N", "001", "1"), QString());
    EXPECT_EQ(Number("N", "001", "2"), u"6000"_s);
    EXPECT_EQ(Number("N", "002", "1"), u"9999"_s);
    EXPECT_EQ(Number("A", "001", "1"), u"5000"_s);
    // Left are 6000 for code 2, 9999 of company 002 and 5000 of location A.
    EXPECT_EQ(Count(u"LOCBLOC"_s), 3);
}

TEST_F(LocationAdminNumbersTest, BusinessLocationMustBeOneOfTheCompany)
{
    TLocationAdminNumbers links(u"FH    "_s, u"N"_s, u"001"_s);
    // An empty code counts as known; a filled one has to be in BEDRFLOC for the object's own
    // company.
    EXPECT_TRUE(links.IsKnownBusinessLocation(nullptr, u""_s));
    EXPECT_TRUE(links.IsKnownBusinessLocation(nullptr, u"2"_s));
    EXPECT_FALSE(links.IsKnownBusinessLocation(nullptr, u"3"_s));
    TLocationAdminNumbers other(u"FH    "_s, u"N"_s, u"002"_s);
    EXPECT_FALSE(other.IsKnownBusinessLocation(nullptr, u"1"_s));
}

TEST_F(LocationAdminNumbersTest, DeletingALocationRemovesTheLinksOfEveryCompany)
{
    TLocationAdminNumbers links(u"FH    "_s, u"N"_s, u"001"_s);
    // The object was built for company 001, yet the link of 002 goes too: the deletion goes by
    // auction and location alone.
    links.DeleteAll(nullptr);
    EXPECT_EQ(Number("N", "001", "1"), QString());
    EXPECT_EQ(Number("N", "002", "1"), QString());
    EXPECT_EQ(Number("A", "001", "1"), u"5000"_s);
    // The lock name has no company in it either, matching the reach of the deletion.
    EXPECT_EQ(LocationAdminLockItem(u"FH    "_s, u"N"_s), u"LOCBLOC:FH    N"_s);
}

} // namespace
