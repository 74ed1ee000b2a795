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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class ImportDeleteMessagesTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_savedSupplierEdiId = SupplierEdiId;
        SupplierEdiId = u"WQK"_s;
        auto companies = Open(u"BEDRF"_s);
        companies->SetIndexNr(0);
        companies->First();
        companies->Edit();
        companies->SetFieldText(23, u"12345"_s);
        companies->Post();
        companies.reset();
        auto settings = Open(u"INSTEL"_s);
        settings->Append();
        settings->SetFieldText(7, u"41"_s);
        settings->Post();
        settings.reset();
        Add(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
        Add(u"LOCATIE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 4, u"klok@fh.nl"_s },
                { 5, u"FLOWAV;WQK"_s }, { 8, u"bb@fh.nl"_s } });
        // Buyer 5 (FH number 123) takes part in Decorum.
        Add(u"RELATIE"_s, { { 1, N(5, 6) }, { 2, u"BLOEMEN"_s }, { 20, N(123, 6) }, { 35, u"J"_s } });
        Add(u"PROD"_s, { { 1, N(42, 7) }, { 2, N(123, 6) }, { 3, u"Roos"_s } });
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
            { { 4, N(5, 6) }, { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 19, u"14-12-26"_s }, { 22, u"20261214"_s },
                { 35, u"002"_s }, { 40, status } });
        AddLine(order, 1,
            { { 6, N(42, 8) }, { 9, u"Rozen"_s }, { 10, u"551"_s }, { 11, u"50"_s }, { 12, u"10"_s },
                { 26, u"P"_s }, { 29, letter }, { 31, file }, { 39, u"1"_s }, { 41, u"L"_s }, { 45, u"A"_s },
                { 53, u"J"_s }, { 54, u"V"_s }, { 56, u" 1"_s }, { 57, status } });
        Add(u"KARBEL"_s,
            { { 1, OrderKey(u"001"_s, QString::number(order)) }, { 2, N(order, 6) }, { 3, N(1, 3) },
                { 4, N(1, 3) }, { 5, N(1, 6) }, { 6, u"  4711"_s }, { 7, u"10"_s }, { 8, u"5"_s }, { 9, letter },
                { 10, u" 1"_s }, { 11, u"001"_s }, { 12, u"A"_s }, { 13, status }, { 14, letter } });
    }
    void ImportAgain(int order)
    {
        const std::map<int, QString> record = { { 1, u"001"_s }, { 2, N(order, 6) }, { 3, u"000123"_s },
            { 4, u"KLK"_s }, { 5, u"FH"_s }, { 6, u"N"_s }, { 7, u"002"_s }, { 8, u"20261216"_s }, { 9, u"06:00"_s },
            { 10, u"20261216"_s }, { 11, u"07:00"_s } };
        WriteImport(u"VERKOOPORDERS.TXT"_s, { FixedLine(kSalesOrderImportWidths, record) });
        QStringList printList;
        QStringList secondList;
        ImportSalesOrdersFile(nullptr, &m_job, printList, secondList);
        ASSERT_EQ(printList.size(), 1) << ErrorLines().join(u"\n"_s).toStdString();
    }
    QStringList SendFiles(const char *prefix) const
    {
        return QDir(m_send).entryList({ QString::fromUtf8(prefix) + u"*"_s }, QDir::Files, QDir::Name);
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
    AddSentOrder(101, u"000501"_s, u"V"_s, u"AANVBR-0000000040.TXT"_s);
    ImportAgain(101);

    const QStringList files = SendFiles("AANVBR-");
    ASSERT_EQ(files.size(), 1) << Logged().join(u"\n"_s).toStdString();
    const QString message = SendFile(files.first());
    EXPECT_TRUE(message.contains(u"BGM+102++3'"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"000501"_s)) << message.toStdString();
    // A deletion of a delivered Decorum line goes with it.
    ASSERT_EQ(SendFiles("D-").size(), 1);
    EXPECT_TRUE(SendFile(SendFiles("D-").first()).contains(u",-500,10,"_s));
    // The import goes on to blank the order's carts and lines.
    EXPECT_EQ(Count(u"KARBEL"_s), 0);
    EXPECT_EQ(Count(u"ORDREG"_s), 0);
}

TEST_F(ImportDeleteMessagesTest, AWithdrawnQueuedFileGetsOnlyTheDecorumDeletion)
{
    AddSentOrder(102, u"000601"_s, u"K"_s, u"AANVBR-0000000040.TXT"_s);
    QFile queued(m_send + u"/AANVBR-0000000040.TXT"_s);
    ASSERT_TRUE(queued.open(QIODevice::WriteOnly));
    queued.write("UNB+UNOA:3'");
    queued.close();
    ImportAgain(102);

    EXPECT_TRUE(SendFiles("AANVBR-").isEmpty()) << "withdrawn, and no delete message for a letter never sent";
    const QStringList decorum = SendFiles("D-");
    ASSERT_EQ(decorum.size(), 1) << Logged().join(u"\n"_s).toStdString();
    EXPECT_TRUE(SendFile(decorum.first()).contains(u",-500,10,"_s)) << SendFile(decorum.first()).toStdString();
    EXPECT_EQ(Count(u"KARBEL"_s), 0);
}

TEST_F(ImportDeleteMessagesTest, TheInstalledLookupGivesTheNumberOfTheBusinessLocation)
{
    Add(u"LOCBLOC"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"    3"_s }, { 5, u"7788"_s } });
    EXPECT_EQ(LookupBusinessLocation(nullptr, u"001"_s, u"N"_s, u"FH    "_s, u"    3"_s), u"7788"_s);
    EXPECT_EQ(LookupBusinessLocation(nullptr, u"001"_s, u"N"_s, u"FH    "_s, u"    4"_s), QString());
    EXPECT_EQ(LookupBusinessLocation(nullptr, u"001"_s, u"B"_s, u"FH    "_s, u"    3"_s), QString());
}

} // namespace
