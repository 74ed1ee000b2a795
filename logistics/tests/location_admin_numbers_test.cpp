// The administration numbers per auction location and business location:
// look-up, loading of one location's links, saving (update, add, removal of
// links without a number), the business-location check, deleting a location.

#include "logistics/location_admin_numbers.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class LocationAdminNumbersTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    1") }, { 3, S("Kas Noord") } });
        Add(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    2") }, { 3, S("Kas Zuid") } });
        AddLink("FH    ", "N", "001", "    1", "4711");
        AddLink("FH    ", "N", "002", "    1", "9999"); // another company
        AddLink("FH    ", "A", "001", "    1", "5000"); // another location
    }
    void AddLink(const char *auction, const char *location, const char *company, const char *code,
        const char *number)
    {
        Add(S("LOCBLOC"),
            { { 1, S(auction) }, { 2, S(location) }, { 3, S(company) }, { 4, S(code) },
                { 5, S(number) } });
    }
    QString Number(const char *location, const char *company, const char *code)
    {
        QString number;
        LookupAdministrationNumber(nullptr, S("FH    "), S(location), S(company), S(code), number);
        return number;
    }
};

TEST_F(LocationAdminNumbersTest, LookupFindsTheLinkOfAllFourKeyParts)
{
    EXPECT_EQ(Number("N", "001", "1"), S("4711"));
    EXPECT_EQ(Number("N", "002", "    1"), S("9999"));
    EXPECT_EQ(Number("A", "001", "1"), S("5000"));
    EXPECT_EQ(Number("N", "001", "2"), QString()); // no link
    QString number = S("old");
    EXPECT_FALSE(
        LookupAdministrationNumber(nullptr, S("VBA   "), S("N"), S("001"), S("1"), number));
    EXPECT_TRUE(number.isEmpty());
}

TEST_F(LocationAdminNumbersTest, SavingUpdatesAddsAndRemovesTheCompanysLinksOnly)
{
    TLocationAdminNumbers links(S("FH    "), S("N"), S("001"));
    const std::vector<TLocationAdminRow> loaded = links.Load(nullptr);
    ASSERT_EQ(loaded.size(), 1u); // the other company's link is not shown
    EXPECT_EQ(loaded[0].BusinessLocation, S("1"));
    EXPECT_EQ(loaded[0].AdminNumber, S("4711"));

    links.Save(nullptr, { { S("1"), S("4712") }, { S("2"), S("6000") }, { S(""), S("123") } });
    EXPECT_EQ(Number("N", "001", "1"), S("4712"));
    EXPECT_EQ(Number("N", "001", "2"), S("6000"));
    EXPECT_EQ(links.LoadedCodes(), QStringList({ S("1"), S("2") }));

    // A cleared number removes the link.
    links.Save(nullptr, { { S("1"), S("") }, { S("2"), S("6000") } });
    EXPECT_EQ(Number("N", "001", "1"), QString());
    EXPECT_EQ(Number("N", "001", "2"), S("6000"));
    EXPECT_EQ(Number("N", "002", "1"), S("9999"));
    EXPECT_EQ(Number("A", "001", "1"), S("5000"));
    EXPECT_EQ(Count(S("LOCBLOC")), 3);
}

TEST_F(LocationAdminNumbersTest, BusinessLocationMustBeOneOfTheCompany)
{
    TLocationAdminNumbers links(S("FH    "), S("N"), S("001"));
    EXPECT_TRUE(links.IsKnownBusinessLocation(nullptr, S("")));
    EXPECT_TRUE(links.IsKnownBusinessLocation(nullptr, S("2")));
    EXPECT_FALSE(links.IsKnownBusinessLocation(nullptr, S("3")));
    TLocationAdminNumbers other(S("FH    "), S("N"), S("002"));
    EXPECT_FALSE(other.IsKnownBusinessLocation(nullptr, S("1")));
}

TEST_F(LocationAdminNumbersTest, DeletingALocationRemovesTheLinksOfEveryCompany)
{
    TLocationAdminNumbers links(S("FH    "), S("N"), S("001"));
    links.DeleteAll(nullptr);
    EXPECT_EQ(Number("N", "001", "1"), QString());
    EXPECT_EQ(Number("N", "002", "1"), QString());
    EXPECT_EQ(Number("A", "001", "1"), S("5000"));
    EXPECT_EQ(LocationAdminLockItem(S("FH    "), S("N")), S("LOCBLOC:FH    N"));
}

} // namespace
