// The stock bookings under their locks, the offer to assemble a short
// composed product, the product window's stock merge and the stock import.

#include "products/tests/products_test_support.h"

#include "core/tables/locks_counters.h"
#include "products/product_stock.h"

#include <QDir>
#include <QFile>

using namespace products_test;

namespace {

class ProductStockTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(m_dir.Root() + S("/tmp"));
        qputenv("TMPDIR", (m_dir.Root() + S("/tmp")).toUtf8());
    }
    void TearDown() override
    {
        SetProductStockServices({});
        qputenv("TMPDIR", m_previousTmp);
        ProductsTest::TearDown();
    }
    void AddStockProduct(const char *number, const char *stock, std::map<int, QString> fields = {})
    {
        fields[27] = S(stock);
        fields[38] = S("J");
        AddProduct(S(number), fields);
    }
    QString Stock(const char *number) { return ProductText(S(number), 27); }
    void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QByteArray m_previousTmp;
};

TEST_F(ProductStockTest, ABookingBeyondTheStockIsRefusedUnlessForced)
{
    AddStockProduct("1", "3");
    AddProduct(S("2"), {{27, S("3")}});
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 5));
    EXPECT_EQ(Stock("1"), S("3"));
    EXPECT_TRUE(BookProductStock(nullptr, {}, true, Nr("1"), QString(), 5));
    EXPECT_EQ(Stock("1"), S("-2"));
    EXPECT_TRUE(BookProductStock(nullptr, {}, false, Nr("2"), QString(), 5)) << "no stock kept";
    EXPECT_EQ(Stock("2"), S("3"));
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), S("T01"), -1))
        << "a cultivation booking needs the cultivations";
}

TEST_F(ProductStockTest, AShortComposedProductIsAssembledWhenTheUserAgrees)
{
    AddStockProduct("1", "3", {{36, S("2")}});
    double composed = 0;
    SetProductStockServices({[](const TStockTables &, const QString &) { return 2.0; },
                             [&composed](const TStockTables &, const QString &, double q) {
                                 composed += q;
                                 return true;
                             },
                             {}});
    Shown().AddAnswers({kChoiceFirst});
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 5)) << "Nee";
    EXPECT_EQ(Stock("1"), S("3"));
    Shown().AddAnswers({kChoiceSecond});
    EXPECT_TRUE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 5));
    EXPECT_EQ(Stock("1"), QString()) << "stock 0 is stored blank";
    EXPECT_DOUBLE_EQ(composed, 2.0);
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].question.caption, S("Onvoldoende voorraad beschikbaar!"));
    EXPECT_EQ(questions[1].question.lines.value(0), S("Product 1 is een samengesteld product"));
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 3)) << "components fall short";
}

TEST_F(ProductStockTest, AnOrderLineChangeIsBookedAsOneUnit)
{
    AddStockProduct("1", "10");
    AddStockProduct("2", "10");
    AddStockProduct("3", "2");
    // Product 1 (4) becomes product 2 (6).
    EXPECT_TRUE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("2"), Nr("1"), 6, 4}));
    EXPECT_EQ(Stock("1"), S("14"));
    EXPECT_EQ(Stock("2"), S("4"));
    // Only the quantity changes: the difference is booked.
    EXPECT_TRUE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("2"), Nr("2"), 6, 4}));
    EXPECT_EQ(Stock("2"), S("2"));
    // Too little of product 3: nothing changes for either.
    EXPECT_FALSE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("3"), Nr("1"), 6, 4}));
    EXPECT_EQ(Stock("1"), S("14"));
    EXPECT_EQ(Stock("3"), S("2"));
    // The packaging product is short: the product's booking is undone.
    EXPECT_FALSE(MutateProductStock(nullptr, 0, {}, false, QString(),
                                    {Nr("1"), Nr("1"), 5, 0, Nr("3"), QString(), 3, 0}));
    EXPECT_EQ(Stock("1"), S("14"));
    EXPECT_EQ(Stock("3"), S("2"));

    // Held by another window: nothing is booked.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("VOORRAAD"), kLockAcquire, false));
    EXPECT_FALSE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("1"), QString(), 1, 0}));
    EXPECT_EQ(Stock("1"), S("14"));
    LockTableItem(other, S("VOORRAAD"), kLockRelease, false);
}

TEST_F(ProductStockTest, ALoweringThatReachesTheMinimumIsReported)
{
    AddStockProduct("1", "11", {{26, S("10")}, {3, S("Tulp")}});
    AdjustProductStock(nullptr, Nr("1"), 1);
    EXPECT_TRUE(LoggedMessages().filter(S("Minimale voorraad")).isEmpty());
    AdjustProductStock(nullptr, Nr("1"), -3);
    EXPECT_EQ(Stock("1"), S("9"));
    ASSERT_EQ(LoggedMessages().filter(S("Minimale voorraad")).size(), 1);
    EXPECT_TRUE(LoggedMessages().filter(S("Minimale voorraad")).first().contains(S("Product 1 - Tulp")));
}

TEST_F(ProductStockTest, PurchaseOrderChangesMoveTheQuantityOnOrder)
{
    AddProduct(S("1"), {{28, S("2.5")}});
    AddProduct(S("2"));
    EXPECT_TRUE(AdjustProductStockLocked(nullptr, 0, nullptr, Nr("1"), Nr("1"), 4, 1));
    EXPECT_EQ(ProductText(S("1"), 28), S("5.5"));
    EXPECT_TRUE(AdjustProductStockLocked(nullptr, 0, nullptr, Nr("2"), Nr("1"), 1.5, 5.5));
    EXPECT_EQ(ProductText(S("1"), 28), QString());
    EXPECT_EQ(ProductText(S("2"), 28), S("1.5"));
}

TEST_F(ProductStockTest, TheWindowsStockMergeAddsOnlyTheUsersChange)
{
    AddStockProduct("1", "7", {{28, S("3")}});
    // Loaded with stock 10 and 3 on order; the user typed 12; meanwhile
    // another workstation booked 3 out (stored 7).
    TStockMergeValues values;
    values.remembered[0] = 10;
    values.typed[0] = 12;
    values.remembered[1] = 3;
    values.typed[1] = 3;
    values.registrationCode = S("NL123");
    EXPECT_EQ(MergeProductStockFields(0, nullptr, Nr("1"), values), TStockMergeResult::Merged);
    EXPECT_EQ(Stock("1"), S("9"));
    EXPECT_EQ(ProductText(S("1"), 32), S("NL123"));
    EXPECT_DOUBLE_EQ(values.remembered[0], 9);

    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("VOORRAAD"), kLockAcquire, false));
    values.typed[0] = 20;
    EXPECT_EQ(MergeProductStockFields(0, nullptr, Nr("1"), values), TStockMergeResult::Locked);
    EXPECT_EQ(Stock("1"), S("9"));
    EXPECT_FALSE(m_tableMessages.isEmpty()) << "the user is told that the lock is held";
    LockTableItem(other, S("VOORRAAD"), kLockRelease, false);
}

TEST_F(ProductStockTest, StockFileBooksKnownProductsCreatesUnknownOnesAndReportsInvalidLines)
{
    AddStockProduct("1", "10", {{40, S("8")}});
    const QString path = m_dir.Root() + S("/voorraad.txt");
    WriteFile(path, "1;5\r\n2;0\r\n3\r12345678;4\r\n;;\r4;2.7;x\r");
    EXPECT_TRUE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), S("15"));
    EXPECT_EQ(ProductText(S("1"), 40), S("3"));
    EXPECT_EQ(ProductText(S("2"), 1), S("<no product>")) << "quantity 0 is skipped";
    EXPECT_EQ(ProductText(S("4"), 3), S("Onbekend - geïmporteerd - product"));
    EXPECT_EQ(ProductText(S("4"), 31), S("??????????"));
    EXPECT_EQ(ProductText(S("4"), 27), S("3"));
    EXPECT_EQ(ProductText(S("4"), 40), S("0"));
    EXPECT_EQ(ProductText(S("4"), 126), S("4"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(m_dir.Root() + S("/Verwerkt/voorraad.txt")));
    const QStringList texts = Shown().MessageTexts();
    EXPECT_TRUE(texts.contains(S("IMPORTEREN VOORRAAD - 1 ongeldige regel(s) aangetroffen in importbestand")));
    const auto glyphs = Shown().ShownOf(TShownItem::What::GlyphWindow);
    bool codesReported = false;
    for (const TShownItem &item : glyphs) {
        codesReported |= item.details.contains(S("12345678"));
    }
    EXPECT_TRUE(codesReported);
}

TEST_F(ProductStockTest, ACancelledStockImportPutsBackOnlyTheLinesNotYetBooked)
{
    AddStockProduct("1", "10");
    const QString path = m_dir.Root() + S("/voorraad.txt");
    WriteFile(path, "1;1\r1;2\r1;4\r");
    Shown().CancelAtStep(2);
    EXPECT_FALSE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), S("13"));
    EXPECT_EQ(ReadFile(path), QByteArray("1;4\r"));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("zijn al in de voorraad gezet!")));
    // The next pass books the rest once.
    EXPECT_TRUE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), S("17"));
}

} // namespace
