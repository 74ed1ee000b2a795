// The stock bookings under their locks, the offer to assemble a short
// composed product, the product window's stock merge and the stock import.

#include "products/tests/products_test_support.h"

#include "core/tables/locks_counters.h"
#include "products/product_stock.h"

#include "core/globals.h"
#include "core/scripted_interaction.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>
#include <sys/time.h>

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

// The scripted interaction with something done at each progress step, after
// the step is counted (a file that comes in, a kill).
class StepHookInteraction : public TScriptedInteraction {
public:
    std::function<void(int step)> atStep;

protected:
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override
    {
        TScriptedInteraction::OnProgressStep(position, total, text);
        if (atStep) {
            atStep(++m_step);
        }
    }

private:
    int m_step = 0;
};

class ProductStockTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(m_dir.Root() + u"/tmp"_s);
        qputenv("TMPDIR", (m_dir.Root() + u"/tmp"_s).toUtf8());
    }
    void TearDown() override
    {
        SetProductStockServices({});
        qputenv("TMPDIR", m_previousTmp);
        ProductsTest::TearDown();
    }
    void AddStockProduct(const char *number, const char *stock, std::map<int, QString> fields = {})
    {
        fields[27] = QString::fromUtf8(stock);
        fields[38] = u"J"_s;
        AddProduct(QString::fromUtf8(number), fields);
    }
    QString Stock(const char *number) { return ProductText(QString::fromUtf8(number), 27); }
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
    QString WorkPath(const QString &name) const
    {
        return m_dir.Root() + u"/.werk-%1/"_s.arg(WorkstationNumber, 3, 10, QLatin1Char('0')) + name;
    }
    QByteArray m_previousTmp;
};

TEST_F(ProductStockTest, ABookingBeyondTheStockIsRefusedUnlessForced)
{
    AddStockProduct("1", "3");
    AddProduct(u"2"_s, {{27, u"3"_s}});
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 5));
    EXPECT_EQ(Stock("1"), u"3"_s);
    EXPECT_TRUE(BookProductStock(nullptr, {}, true, Nr("1"), QString(), 5));
    EXPECT_EQ(Stock("1"), u"-2"_s);
    EXPECT_TRUE(BookProductStock(nullptr, {}, false, Nr("2"), QString(), 5)) << "no stock kept";
    EXPECT_EQ(Stock("2"), u"3"_s);
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), u"T01"_s, -1))
        << "a cultivation booking needs the cultivations";
}

TEST_F(ProductStockTest, AShortComposedProductIsAssembledWhenTheUserAgrees)
{
    AddStockProduct("1", "3", {{36, u"2"_s}});
    double composed = 0;
    SetProductStockServices({[](const TStockTables &, const QString &) { return 2.0; },
                             [&composed](const TStockTables &, const QString &, double q) {
                                 composed += q;
                                 return true;
                             },
                             {}});
    Shown().AddAnswers({kChoiceFirst});
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 5)) << "Nee";
    EXPECT_EQ(Stock("1"), u"3"_s);
    Shown().AddAnswers({kChoiceSecond});
    EXPECT_TRUE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 5));
    EXPECT_EQ(Stock("1"), QString()) << "stock 0 is stored blank";
    EXPECT_DOUBLE_EQ(composed, 2.0);
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].question.caption, u"Onvoldoende voorraad beschikbaar!"_s);
    EXPECT_EQ(questions[1].question.lines.value(0), u"Product 1 is een samengesteld product"_s);
    EXPECT_FALSE(BookProductStock(nullptr, {}, false, Nr("1"), QString(), 3)) << "components fall short";
}

TEST_F(ProductStockTest, AnOrderLineChangeIsBookedAsOneUnit)
{
    AddStockProduct("1", "10");
    AddStockProduct("2", "10");
    AddStockProduct("3", "2");
    // Product 1 (4) becomes product 2 (6).
    EXPECT_TRUE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("2"), Nr("1"), 6, 4}));
    EXPECT_EQ(Stock("1"), u"14"_s);
    EXPECT_EQ(Stock("2"), u"4"_s);
    // Only the quantity changes: the difference is booked.
    EXPECT_TRUE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("2"), Nr("2"), 6, 4}));
    EXPECT_EQ(Stock("2"), u"2"_s);
    // Too little of product 3: nothing changes for either.
    EXPECT_FALSE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("3"), Nr("1"), 6, 4}));
    EXPECT_EQ(Stock("1"), u"14"_s);
    EXPECT_EQ(Stock("3"), u"2"_s);
    // The packaging product is short: the product's booking is undone.
    EXPECT_FALSE(MutateProductStock(nullptr, 0, {}, false, QString(),
                                    {Nr("1"), Nr("1"), 5, 0, Nr("3"), QString(), 3, 0}));
    EXPECT_EQ(Stock("1"), u"14"_s);
    EXPECT_EQ(Stock("3"), u"2"_s);

    // Held by another window: nothing is booked.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, u"VOORRAAD"_s, kLockAcquire, false));
    EXPECT_FALSE(MutateProductStock(nullptr, 0, {}, false, QString(), {Nr("1"), QString(), 1, 0}));
    EXPECT_EQ(Stock("1"), u"14"_s);
    LockTableItem(other, u"VOORRAAD"_s, kLockRelease, false);
}

TEST_F(ProductStockTest, ALoweringThatReachesTheMinimumIsReported)
{
    AddStockProduct("1", "11", {{26, u"10"_s}, {3, u"Tulp"_s}});
    AdjustProductStock(nullptr, Nr("1"), 1);
    EXPECT_TRUE(LoggedMessages().filter(u"Minimale voorraad"_s).isEmpty());
    AdjustProductStock(nullptr, Nr("1"), -3);
    EXPECT_EQ(Stock("1"), u"9"_s);
    ASSERT_EQ(LoggedMessages().filter(u"Minimale voorraad"_s).size(), 1);
    EXPECT_TRUE(LoggedMessages().filter(u"Minimale voorraad"_s).first().contains(u"Product 1 - Tulp"_s));
}

TEST_F(ProductStockTest, PurchaseOrderChangesMoveTheQuantityOnOrder)
{
    AddProduct(u"1"_s, {{28, u"2.5"_s}});
    AddProduct(u"2"_s);
    EXPECT_TRUE(AdjustProductStockLocked(nullptr, 0, nullptr, Nr("1"), Nr("1"), 4, 1));
    EXPECT_EQ(ProductText(u"1"_s, 28), u"5.5"_s);
    EXPECT_TRUE(AdjustProductStockLocked(nullptr, 0, nullptr, Nr("2"), Nr("1"), 1.5, 5.5));
    EXPECT_EQ(ProductText(u"1"_s, 28), QString());
    EXPECT_EQ(ProductText(u"2"_s, 28), u"1.5"_s);
}

TEST_F(ProductStockTest, TheWindowsStockMergeAddsOnlyTheUsersChange)
{
    AddStockProduct("1", "7", {{28, u"3"_s}});
    // Loaded with stock 10 and 3 on order; the user typed 12; meanwhile
    // another workstation booked 3 out (stored 7).
    TStockMergeValues values;
    values.remembered[0] = 10;
    values.typed[0] = 12;
    values.remembered[1] = 3;
    values.typed[1] = 3;
    values.registrationCode = u"NL123"_s;
    EXPECT_EQ(MergeProductStockFields(0, nullptr, Nr("1"), values), TStockMergeResult::Merged);
    EXPECT_EQ(Stock("1"), u"9"_s);
    EXPECT_EQ(ProductText(u"1"_s, 32), u"NL123"_s);
    EXPECT_DOUBLE_EQ(values.remembered[0], 9);

    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, u"VOORRAAD"_s, kLockAcquire, false));
    values.typed[0] = 20;
    EXPECT_EQ(MergeProductStockFields(0, nullptr, Nr("1"), values), TStockMergeResult::Locked);
    EXPECT_EQ(Stock("1"), u"9"_s);
    EXPECT_FALSE(m_tableMessages.isEmpty()) << "the user is told that the lock is held";
    LockTableItem(other, u"VOORRAAD"_s, kLockRelease, false);
}

TEST_F(ProductStockTest, StockFileBooksKnownProductsCreatesUnknownOnesAndReportsInvalidLines)
{
    AddStockProduct("1", "10", {{40, u"8"_s}});
    const QString path = m_dir.Root() + u"/voorraad.txt"_s;
    WriteFile(path, "1;5\r\n2;0\r\n3\r12345678;4\r\n;;\r4;2.7;x\r");
    EXPECT_TRUE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), u"15"_s);
    EXPECT_EQ(ProductText(u"1"_s, 40), u"3"_s);
    EXPECT_EQ(ProductText(u"2"_s, 1), u"<no product>"_s) << "quantity 0 is skipped";
    EXPECT_EQ(ProductText(u"4"_s, 3), u"Onbekend - geïmporteerd - product"_s);
    EXPECT_EQ(ProductText(u"4"_s, 31), u"??????????"_s);
    EXPECT_EQ(ProductText(u"4"_s, 27), u"3"_s);
    EXPECT_EQ(ProductText(u"4"_s, 40), u"0"_s);
    EXPECT_EQ(ProductText(u"4"_s, 126), u"4"_s);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(m_dir.Root() + u"/Verwerkt/voorraad.txt"_s));
    const QStringList texts = Shown().MessageTexts();
    EXPECT_TRUE(texts.contains(u"IMPORTEREN VOORRAAD - 1 ongeldige regel(s) aangetroffen in importbestand"_s));
    const auto glyphs = Shown().ShownOf(TShownItem::What::GlyphWindow);
    bool codesReported = false;
    for (const TShownItem &item : glyphs) {
        codesReported |= item.details.contains(u"12345678"_s);
    }
    EXPECT_TRUE(codesReported);
}

TEST_F(ProductStockTest, ACancelledStockImportPutsBackOnlyTheLinesNotYetBooked)
{
    AddStockProduct("1", "10");
    const QString path = m_dir.Root() + u"/voorraad.txt"_s;
    WriteFile(path, "1;1\r1;2\r1;4\r");
    Shown().CancelAtStep(2);
    EXPECT_FALSE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), u"13"_s);
    EXPECT_EQ(ReadFile(path), QByteArray("1;4\r"));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"zijn al in de voorraad gezet!"_s));
    // The next pass books the rest once.
    EXPECT_TRUE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), u"17"_s);
}

// A stock import killed while it books leaves its file where the next
// import finds it, never in the temporary folder nor under another name; the
// next import books it first, then a newer file of the name, and every file
// that goes into "Verwerkt" goes beside the one of its name there.
TEST_F(ProductStockTest, AKilledStockImportLeavesItsFileWhereTheNextImportBooksItFirst)
{
    const QString path = m_dir.Root() + u"/voorraad.txt"_s;
    const QString processed = m_dir.Root() + u"/Verwerkt/"_s;
    AddStockProduct("1", "10");
    for (const int killAt : {1, 3}) {
        SCOPED_TRACE(killAt);
        const int before = Stock("1").toInt();
        QDir(processed).removeRecursively();
        QDir().mkpath(processed);
        WriteFile(processed + u"voorraad.txt"_s, "1;1000\r");
        WriteFile(path, "1;1\r1;2\r1;4\r");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto killer = std::make_unique<StepHookInteraction>();
            killer->atStep = [killAt](int step) {
                if (step == killAt) {
                    ::raise(SIGKILL);
                }
            };
            SetInteraction(std::move(killer));
            ImportStockFile(nullptr, path);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(ReadFile(WorkPath(u"voorraad.txt"_s)), QByteArray("1;1\r1;2\r1;4\r"));
        EXPECT_EQ(ReadFile(processed + u"voorraad.txt"_s), QByteArray("1;1000\r"));
        EXPECT_TRUE(QDir(m_dir.Root() + u"/tmp"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(StockFileWaiting(path)) << "the pass imports it with no stock file in the folder";

        // A newer file came in meanwhile: it waits for its turn.
        WriteFile(path, "1;100\r");
        EXPECT_TRUE(ImportStockFile(nullptr, path));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(WorkPath(u"voorraad.txt"_s)));
        EXPECT_FALSE(StockFileWaiting(path));
        EXPECT_EQ(ReadFile(processed + u"voorraad.txt"_s), QByteArray("1;1000\r"));
        EXPECT_EQ(ReadFile(processed + u"voorraad_1.txt"_s), QByteArray("1;1\r1;2\r1;4\r"));
        EXPECT_EQ(ReadFile(processed + u"voorraad_2.txt"_s), QByteArray("1;100\r"));
        // The lines booked before the kill are booked again: the file gives
        // no way to tell them.
        EXPECT_GE(Stock("1").toInt(), before + 107);
        QDir(processed).removeRecursively();
    }
}

// A workstation without a fixed number draws a new one at every start: the
// stock file a killed import left in the work folder of its old number is
// booked by the next import under another number, once its program is gone.
TEST_F(ProductStockTest, AStockFileLeftUnderAnEarlierWorkstationNumberIsBookedByTheNextStart)
{
    const int own = WorkstationNumber;
    qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + u"/locks"_s).toUtf8());
    const QString path = m_dir.Root() + u"/voorraad.txt"_s;
    AddStockProduct("1", "10");
    WriteFile(path, "1;1\r1;2\r1;4\r");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WorkstationNumber = 5;
        auto killer = std::make_unique<StepHookInteraction>();
        killer->atStep = [](int step) {
            if (step == 2) {
                ::raise(SIGKILL);
            }
        };
        SetInteraction(std::move(killer));
        ImportStockFile(nullptr, path);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const QString left = m_dir.Root() + u"/.werk-005/voorraad.txt"_s;
    ASSERT_TRUE(QFile::exists(left));

    // Another number's folder is taken over once it has been quiet for an
    // hour (a workstation on another computer may be reading it).
    WorkstationNumber = 7;
    EXPECT_FALSE(StockFileWaiting(path));
    const struct timeval twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(m_dir.Root() + u"/.werk-005"_s).constData(), twoHoursAgo), 0);
    EXPECT_TRUE(StockFileWaiting(path));
    EXPECT_TRUE(ImportStockFile(nullptr, path));
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_FALSE(StockFileWaiting(path));
    EXPECT_EQ(ReadFile(m_dir.Root() + u"/Verwerkt/voorraad.txt"_s), QByteArray("1;1\r1;2\r1;4\r"));
    EXPECT_GE(Stock("1").toInt(), 17);
    WorkstationNumber = own;
    qunsetenv("PLONIX_LOCK_DIR");
}

// Cancelled while a newer stock file came in: the lines not yet booked wait
// in the work folder under the file's name and are booked first, the newer
// file keeps its name untouched.
TEST_F(ProductStockTest, ACancelledStockImportLeavesTheNewerFileOfItsNameAlone)
{
    AddStockProduct("1", "10");
    const QString path = m_dir.Root() + u"/voorraad.txt"_s;
    WriteFile(path, "1;1\r1;2\r1;4\r");
    {
        TInteractionScope<StepHookInteraction> hook;
        hook->CancelAtStep(2);
        hook->atStep = [&](int step) {
            if (step == 1) {
                WriteFile(path, "1;100\r");
            }
        };
        EXPECT_FALSE(ImportStockFile(nullptr, path));
    }
    EXPECT_EQ(Stock("1"), u"13"_s);
    EXPECT_EQ(ReadFile(path), QByteArray("1;100\r"));
    EXPECT_EQ(ReadFile(WorkPath(u"voorraad.txt"_s)), QByteArray("1;4\r"));
    EXPECT_EQ(ReadFile(m_dir.Root() + u"/Verwerkt/voorraad.txt"_s), QByteArray("1;1\r1;2\r1;4\r"));
    EXPECT_TRUE(ImportStockFile(nullptr, path));
    EXPECT_EQ(Stock("1"), u"117"_s);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(WorkPath(u"voorraad.txt"_s)));
    EXPECT_EQ(ReadFile(m_dir.Root() + u"/Verwerkt/voorraad_1.txt"_s), QByteArray("1;4\r"));
    EXPECT_EQ(ReadFile(m_dir.Root() + u"/Verwerkt/voorraad_2.txt"_s), QByteArray("1;100\r"));
}

} // namespace
