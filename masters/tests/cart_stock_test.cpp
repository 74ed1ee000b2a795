// The cart types of the choice list and the stock rows of one cart type for
// one company: loading in location order, saving (update, add, a row whose
// location was cleared removed, other companies and cart types untouched).

#include "masters/cart_stock.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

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
        AddRecord(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"001"_s }, { 3, u"Stapelwagen"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"002"_s }, { 3, u"Deense container"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"FOTO_SRT"_s }, { 2, u"003"_s }, { 3, u"Foto"_s } });
        AddRow("001", "001", "    2", "10");
        AddRow("001", "001", "    1", "20");
        AddRow("001", "002", "    1", "30"); // another company
        AddRow("002", "001", "    1", "40"); // another cart type
    }
    void AddRow(const char *type, const char *company, const char *location, const char *begin)
    {
        AddRecord(u"KARVRD"_s, { { 1, QString::fromUtf8(type) }, { 2, QString::fromUtf8(company) }, { 3, QString::fromUtf8(location) }, { 4, QString::fromUtf8(begin) } });
    }
    // "location=begin" of every used record of the cart type and company.
    QStringList Stored(const char *type, const char *company)
    {
        QStringList rows;
        auto table = OpenTable(u"KARVRD"_s);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1).trimmed() == QString::fromUtf8(type) && table->GetFieldPadded(2).trimmed() == QString::fromUtf8(company)) {
                rows << table->GetFieldPadded(3).trimmed() + u"="_s + table->GetFieldPadded(4).trimmed();
            }
        }
        return rows;
    }
};

TEST_F(CartStockTest, CartTypesAreTheEntriesOfTheirOwnList)
{
    QString description;
    EXPECT_TRUE(FindCartType(nullptr, u"002"_s, &description));
    EXPECT_EQ(description, u"Deense container"_s);
    EXPECT_FALSE(FindCartType(nullptr, u"003"_s)); // an entry of another list
    EXPECT_FALSE(FindCartType(nullptr, u""_s));
    EXPECT_FALSE(FindCartType(nullptr, u"00"_s));
    EXPECT_EQ(CartStockLockItem(u"001"_s), u"KARVRD:001"_s);
    EXPECT_EQ(StoredCartStockLocation(nullptr, u" 2"_s), u"    2"_s);
    EXPECT_EQ(StoredCartStockLocation(nullptr, u"  "_s), QString());
}

TEST_F(CartStockTest, LoadsTheRowsOfTheCartTypeAndCompanyInLocationOrder)
{
    TCartStock stock(u"001"_s, u"001"_s);
    const std::vector<TCartStockRow> rows = stock.Load(nullptr);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Location, u"    1"_s);
    EXPECT_EQ(rows[0].Figures[0].trimmed(), u"20"_s);
    EXPECT_EQ(rows[1].Location, u"    2"_s);
    EXPECT_EQ(stock.LoadedLocations(), QStringList({ u"    1"_s, u"    2"_s }));
    EXPECT_TRUE(TCartStock(u"006"_s, u"001"_s).Load(nullptr).empty());
}

TEST_F(CartStockTest, SavingUpdatesAddsAndRemovesOnlyThisCartTypeAndCompany)
{
    TCartStock stock(u"001"_s, u"001"_s);
    stock.Load(nullptr);
    // Location 1 changed, 2 cleared (removed), 3 new, typed without its
    // leading blanks.
    TCartStockRow changed { u"    1"_s, { u"25"_s, u"1"_s, u""_s, u""_s, u""_s, u""_s } };
    TCartStockRow cleared { u""_s, { u"10"_s } };
    TCartStockRow added { u"3"_s, { u"5"_s } };
    ASSERT_TRUE(stock.Save(nullptr, { changed, cleared, added }));
    EXPECT_EQ(Stored("001", "001"), QStringList({ u"1=25"_s, u"3=5"_s }));
    EXPECT_EQ(Stored("001", "002"), QStringList({ u"1=30"_s }));
    EXPECT_EQ(Stored("002", "001"), QStringList({ u"1=40"_s }));
    EXPECT_EQ(stock.LoadedLocations(), QStringList({ u"    1"_s, u"    3"_s }));

    // A second save of the same rows changes nothing; the blank record
    // location 2 left is used again by a new location.
    ASSERT_TRUE(stock.Save(nullptr, { changed, added, TCartStockRow { u"4"_s, { u"7"_s } } }));
    EXPECT_EQ(Stored("001", "001").size(), 3);
    auto table = OpenTable(u"KARVRD"_s);
    int used = 0, records = 0;
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next(), ++records) {
        used += table->GetFieldPadded(1).trimmed().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(used, 5);
    EXPECT_EQ(records, 5);
}

} // namespace
