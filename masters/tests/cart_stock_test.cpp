// The cart types of the choice list and the stock rows of one cart type for
// one company: loading in location order, saving (update, add, a row whose
// location was cleared removed, other companies and cart types untouched).

#include "masters/cart_stock.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class CartStockTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("001") }, { 3, S("Stapelwagen") } });
        AddRecord(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("002") }, { 3, S("Deense container") } });
        AddRecord(S("KEUZE"), { { 1, S("FOTO_SRT") }, { 2, S("003") }, { 3, S("Foto") } });
        AddRow("001", "001", "    2", "10");
        AddRow("001", "001", "    1", "20");
        AddRow("001", "002", "    1", "30"); // another company
        AddRow("002", "001", "    1", "40"); // another cart type
    }
    void AddRow(const char *type, const char *company, const char *location, const char *begin)
    {
        AddRecord(S("KARVRD"), { { 1, S(type) }, { 2, S(company) }, { 3, S(location) }, { 4, S(begin) } });
    }
    // "location=begin" of every used record of the cart type and company.
    QStringList Stored(const char *type, const char *company)
    {
        QStringList rows;
        auto table = OpenTable(S("KARVRD"));
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1).trimmed() == S(type) && table->GetFieldPadded(2).trimmed() == S(company)) {
                rows << table->GetFieldPadded(3).trimmed() + S("=") + table->GetFieldPadded(4).trimmed();
            }
        }
        return rows;
    }
};

TEST_F(CartStockTest, CartTypesAreTheEntriesOfTheirOwnList)
{
    QString description;
    EXPECT_TRUE(FindCartType(nullptr, S("002"), &description));
    EXPECT_EQ(description, S("Deense container"));
    EXPECT_FALSE(FindCartType(nullptr, S("003"))); // an entry of another list
    EXPECT_FALSE(FindCartType(nullptr, S("")));
    EXPECT_FALSE(FindCartType(nullptr, S("00")));
    EXPECT_EQ(CartStockLockItem(S("001")), S("KARVRD:001"));
    EXPECT_EQ(StoredCartStockLocation(nullptr, S(" 2")), S("    2"));
    EXPECT_EQ(StoredCartStockLocation(nullptr, S("  ")), QString());
}

TEST_F(CartStockTest, LoadsTheRowsOfTheCartTypeAndCompanyInLocationOrder)
{
    TCartStock stock(S("001"), S("001"));
    const std::vector<TCartStockRow> rows = stock.Load(nullptr);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Location, S("    1"));
    EXPECT_EQ(rows[0].Figures[0].trimmed(), S("20"));
    EXPECT_EQ(rows[1].Location, S("    2"));
    EXPECT_EQ(stock.LoadedLocations(), QStringList({ S("    1"), S("    2") }));
    EXPECT_TRUE(TCartStock(S("006"), S("001")).Load(nullptr).empty());
}

TEST_F(CartStockTest, SavingUpdatesAddsAndRemovesOnlyThisCartTypeAndCompany)
{
    TCartStock stock(S("001"), S("001"));
    stock.Load(nullptr);
    // Location 1 changed, 2 cleared (removed), 3 new, typed without its
    // leading blanks.
    TCartStockRow changed { S("    1"), { S("25"), S("1"), S(""), S(""), S(""), S("") } };
    TCartStockRow cleared { S(""), { S("10") } };
    TCartStockRow added { S("3"), { S("5") } };
    ASSERT_TRUE(stock.Save(nullptr, { changed, cleared, added }));
    EXPECT_EQ(Stored("001", "001"), QStringList({ S("1=25"), S("3=5") }));
    EXPECT_EQ(Stored("001", "002"), QStringList({ S("1=30") }));
    EXPECT_EQ(Stored("002", "001"), QStringList({ S("1=40") }));
    EXPECT_EQ(stock.LoadedLocations(), QStringList({ S("    1"), S("    3") }));

    // A second save of the same rows changes nothing; the blank record
    // location 2 left is used again by a new location.
    ASSERT_TRUE(stock.Save(nullptr, { changed, added, TCartStockRow { S("4"), { S("7") } } }));
    EXPECT_EQ(Stored("001", "001").size(), 3);
    auto table = OpenTable(S("KARVRD"));
    int used = 0, records = 0;
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next(), ++records) {
        used += table->GetFieldPadded(1).trimmed().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(used, 5);
    EXPECT_EQ(records, 5);
}

} // namespace
