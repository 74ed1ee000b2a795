// A re-imported sales order whose delivery notes went out: through the
// installed delivery-note job the import sends a delete message for a letter
// the auction has (mode 12), and for a queued file it withdraws it sends the
// Decorum deletion of the order (mode 13) and no delete message; both while
// the order's carts and lines are still there, before the import blanks them.
// The same installation gives the order documents the administration
// numbers of LOCBLOC.

#include "logistics/delivery_note_print_job.h"

#include "core/globals.h"
#include "orders/order_import.h"
#include "orders/order_neighbours.h"
#include "orders/tests/import_test_support.h"

#include <QDir>
#include <QFile>

using namespace orders_test;

namespace {

class ImportDeleteMessagesTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_savedSupplierEdiId = SupplierEdiId;
        SupplierEdiId = S("WQK");
        auto companies = Open(S("BEDRF"));
        companies->SetIndexNr(0);
        companies->First();
        companies->Edit();
        companies->SetFieldText(23, S("12345"));
        companies->Post();
        companies.reset();
        auto settings = Open(S("INSTEL"));
        settings->Append();
        settings->SetFieldText(7, S("41"));
        settings->Post();
        settings.reset();
        Add(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
        Add(S("LOCATIE"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 4, S("klok@fh.nl") },
                { 5, S("FLOWAV;WQK") }, { 8, S("bb@fh.nl") } });
        // Buyer 5 (FH number 123) takes part in Decorum.
        Add(S("RELATIE"), { { 1, N(5, 6) }, { 2, S("BLOEMEN") }, { 20, N(123, 6) }, { 35, S("J") } });
        Add(S("PROD"), { { 1, N(42, 7) }, { 2, N(123, 6) }, { 3, S("Roos") } });
        OrderNeighbourServices().reverseOrderStockBookings
            = [](QObject *, const QString &, const QString &, const QString &) { return true; };
        InstallDeliveryNoteJobs();
    }
    void TearDown() override
    {
        SupplierEdiId = m_savedSupplierEdiId;
        ImportTest::TearDown();
    }

    // A clock order of yesterday with one line and one cart on a letter in
    // the given send status.
    void AddSentOrder(int order, const QString &letter, const QString &status, const QString &file)
    {
        AddOrder(order,
            { { 4, N(5, 6) }, { 13, S("FH    N") }, { 14, S("KLK") }, { 19, S("14-12-26") }, { 22, S("20261214") },
                { 35, S("002") }, { 40, status } });
        AddLine(order, 1,
            { { 6, N(42, 8) }, { 9, S("Rozen") }, { 10, S("551") }, { 11, S("50") }, { 12, S("10") },
                { 26, S("P") }, { 29, letter }, { 31, file }, { 39, S("1") }, { 41, S("L") }, { 45, S("A") },
                { 53, S("J") }, { 54, S("V") }, { 56, S(" 1") }, { 57, status } });
        Add(S("KARBEL"),
            { { 1, OrderKey(S("001"), QString::number(order)) }, { 2, N(order, 6) }, { 3, N(1, 3) },
                { 4, N(1, 3) }, { 5, N(1, 6) }, { 6, S("  4711") }, { 7, S("10") }, { 8, S("5") }, { 9, letter },
                { 10, S(" 1") }, { 11, S("001") }, { 12, S("A") }, { 13, status }, { 14, letter } });
    }
    void ImportAgain(int order)
    {
        const std::map<int, QString> record = { { 1, S("001") }, { 2, N(order, 6) }, { 3, S("000123") },
            { 4, S("KLK") }, { 5, S("FH") }, { 6, S("N") }, { 7, S("002") }, { 8, S("20261216") }, { 9, S("06:00") },
            { 10, S("20261216") }, { 11, S("07:00") } };
        WriteImport(S("VERKOOPORDERS.TXT"), { FixedLine(kSalesOrderImportWidths, record) });
        QStringList printList;
        QStringList secondList;
        ImportSalesOrdersFile(nullptr, &m_job, printList, secondList);
        ASSERT_EQ(printList.size(), 1) << ErrorLines().join(S("\n")).toStdString();
    }
    QStringList SendFiles(const char *prefix) const
    {
        return QDir(m_send).entryList({ S(prefix) + S("*") }, QDir::Files, QDir::Name);
    }
    QString SendFile(const QString &name) const
    {
        QFile file(m_send + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    QString m_savedSupplierEdiId;
};

TEST_F(ImportDeleteMessagesTest, ALetterTheAuctionHasGetsADeleteMessage)
{
    AddSentOrder(101, S("000501"), S("V"), S("AANVBR-0000000040.TXT"));
    ImportAgain(101);

    const QStringList files = SendFiles("AANVBR-");
    ASSERT_EQ(files.size(), 1) << Logged().join(S("\n")).toStdString();
    const QString message = SendFile(files.first());
    EXPECT_TRUE(message.contains(S("BGM+102++3'"))) << message.toStdString();
    EXPECT_TRUE(message.contains(S("000501"))) << message.toStdString();
    // A deletion of a delivered Decorum line goes with it.
    ASSERT_EQ(SendFiles("D-").size(), 1);
    EXPECT_TRUE(SendFile(SendFiles("D-").first()).contains(S(",-500,10,")));
    // The import goes on to blank the order's carts and lines.
    EXPECT_EQ(Count(S("KARBEL")), 0);
    EXPECT_EQ(Count(S("ORDREG")), 0);
}

TEST_F(ImportDeleteMessagesTest, AWithdrawnQueuedFileGetsOnlyTheDecorumDeletion)
{
    AddSentOrder(102, S("000601"), S("K"), S("AANVBR-0000000040.TXT"));
    QFile queued(m_send + S("/AANVBR-0000000040.TXT"));
    ASSERT_TRUE(queued.open(QIODevice::WriteOnly));
    queued.write("UNB+UNOA:3'");
    queued.close();
    ImportAgain(102);

    EXPECT_TRUE(SendFiles("AANVBR-").isEmpty()) << "withdrawn, and no delete message for a letter never sent";
    const QStringList decorum = SendFiles("D-");
    ASSERT_EQ(decorum.size(), 1) << Logged().join(S("\n")).toStdString();
    EXPECT_TRUE(SendFile(decorum.first()).contains(S(",-500,10,"))) << SendFile(decorum.first()).toStdString();
    EXPECT_EQ(Count(S("KARBEL")), 0);
}

TEST_F(ImportDeleteMessagesTest, TheInstalledLookupGivesTheNumberOfTheBusinessLocation)
{
    Add(S("LOCBLOC"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("001") }, { 4, S("    3") }, { 5, S("7788") } });
    EXPECT_EQ(LookupBusinessLocation(nullptr, S("001"), S("N"), S("FH    "), S("    3")), S("7788"));
    EXPECT_EQ(LookupBusinessLocation(nullptr, S("001"), S("N"), S("FH    "), S("    4")), QString());
    EXPECT_EQ(LookupBusinessLocation(nullptr, S("001"), S("B"), S("FH    "), S("    3")), QString());
}

} // namespace
