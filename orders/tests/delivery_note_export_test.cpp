#include "orders/delivery_note_export.h"
#include "orders/tests/order_test_support.h"

#include <QDir>
#include <QFile>

#include <sys/file.h>

namespace orders_test {
namespace {

class DeliveryNoteExportTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_folder = m_dir.Root() + S("/uitwisseling");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        auto company = Open(S("BEDRF"));
        const QString key[1] = { S("001") };
        ASSERT_TRUE(company->FindKeyFields(key, TKeyFields { 1, 1 }));
        company->EditWithRetry(2000);
        company->SetFieldText(67, m_folder);
        company->Post();

        AddOrder(5,
            { { 4, S("    12") }, { 8, S("ADM1") }, { 13, S("VRM   2") }, { 14, S("KLK") },
                { 20, S("20261201") }, { 21, S("20261202") }, { 22, S("20261203") },
                { 35, S("001") }, { 72, S("    40") }, { 73, S("AV7") } });
        Add(S("PROD"), { { 1, S("  12345") }, { 2, S("123456") } });
        Add(S("VBNSCD"), { { 1, S("123456") }, { 2, S("S20") }, { 3, S("1") }, { 4, S(" 1") } });
        Add(S("VBNSCD"), { { 1, S("123456") }, { 2, S("L11") }, { 3, S("2") }, { 4, S(" 3") } });
        AddLine(5, 1,
            { { 4, S("  2") }, { 6, S("   12345") }, { 10, S("575") }, { 11, S("  10") },
                { 12, S("     20") }, { 14, S("RC1") }, { 15, S("   0.250") }, { 19, S("     4") },
                { 21, S("  5") }, { 22, S("  8") }, { 26, S("P") }, { 29, S("123456") },
                { 30, S("01") }, { 32, S("202612011230") }, { 34, S("G1") }, { 35, S("J") },
                { 36, S("A1") }, { 38, S("   4") }, { 39, S("  1") }, { 56, S(" 1") },
                { 57, S("V") }, { 68, S("    77") }, { 81, S("1234567") } });
        AddLine(5, 2, { { 4, S("  1") }, { 9, S("Tekstregel") }, { 26, S("T") } });
        const QString key5 = OrderKey(S("001"), S("5"));
        for (const auto &[code, value] :
            std::initializer_list<std::pair<const char *, const char *>> { { "S20", "060" },
                { "L11", "Ro" }, { "K01", "K1" }, { "P01", "  x" }, { "P03", "Z" } }) {
            Add(S("ORDSORT"),
                { { 1, key5 }, { 2, N(5, 6) }, { 3, N(1, 3) }, { 4, S(code) }, { 5, S(value) } });
        }
    }
    std::string FileBytes() const
    {
        QFile file(m_folder + S("/AANVOERBRIEVEN.TXT"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<none>";
    }

    QString m_folder;
};

// clang-format off
const char kLine1[] =
    "001     5" "    40" "    12" "ADM1  " "VRM   2" "KLK" "20261201" "20261202" "20261203" "001"
    "  1" "   12345" "575 " "  10" "     20" "RC1 " "   0.250" "     4" "  5" "  8" "123456" "01"
    "G1 " "J" "A1" "  1" "   4" " 1"
    "S20" "   " "L11" "   "            // sort codes of positions 1-4
    "060" "   " "Ro " "   "            // the line's values of them
    "K1 " "   " "x" " " "Z"            // K01, K02, P01-P03
    "    77" "AV7   " "202612011230" "1234567" "V" "\r\n";
const char kLine2[] =
    "001     5" "    40" "    12" "ADM1  " "VRM   2" "KLK" "20261201" "20261202" "20261203" "001"
    "  2" "        " "    " "    " "       " "    " "        " "      " "   " "   " "      " "  "
    "   " " " "  " "   " "    " "  "
    "            " "            " "      " "   "
    "      " "AV7   " "            " "       " " " "\r\n";
const char kDelete1[] =
    "001     5" "    40" "    12" "ADM1  " "VRM   2" "KLK" "20261201" "20261202" "20261203" "001"
    "  2" "VERWIJDERDE AANVOERBRIEF" "\r\n";
// clang-format on

TEST_F(DeliveryNoteExportTest, LineRecordsOfEveryKindByteForByte)
{
    ASSERT_EQ(sizeof(kLine1) - 3, std::size_t(kDeliveryNoteLineRecordLength));
    ASSERT_EQ(sizeof(kLine2) - 3, std::size_t(kDeliveryNoteLineRecordLength));
    ASSERT_TRUE(ExportDeliveryNotesFile(
        nullptr, { OrderKey(S("001"), S("5")), OrderKey(S("001"), S("99")) }));
    EXPECT_EQ(FileBytes(), std::string(kLine1) + kLine2);
    // A second export appends the same records again.
    ASSERT_TRUE(ExportDeliveryNotesFile(nullptr, { OrderKey(S("001"), S("5")) }));
    EXPECT_EQ(FileBytes(), std::string(kLine1) + kLine2 + kLine1 + kLine2);
}

TEST_F(DeliveryNoteExportTest, DeleteRecordCarriesTheLinePosition)
{
    ASSERT_EQ(sizeof(kDelete1) - 3, std::size_t(kDeliveryNoteDeleteRecordLength));
    EXPECT_TRUE(WriteDeliveryNoteDeleteRecord(nullptr, S("001"), S("5"), S("1")));
    EXPECT_FALSE(WriteDeliveryNoteDeleteRecord(nullptr, S("001"), S("6"), S("1")));
    EXPECT_FALSE(WriteDeliveryNoteDeleteRecord(nullptr, S("001"), S("5"), S("9")));
    EXPECT_EQ(FileBytes(), std::string(kDelete1));
}

TEST_F(DeliveryNoteExportTest, ExistingRecordsOfAnotherWriterStay)
{
    {
        QFile file(m_folder + S("/aanvoerbrieven.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("eerder\r\n");
    }
    ASSERT_TRUE(WriteDeliveryNoteDeleteRecord(nullptr, S("001"), S("5"), S("1")));
    QFile file(m_folder + S("/aanvoerbrieven.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("eerder\r\n") + QByteArray(kDelete1));
    EXPECT_FALSE(QFile::exists(m_folder + S("/AANVOERBRIEVEN.TXT")));
}

TEST_F(DeliveryNoteExportTest, FileHeldByAnotherWriterIsTriedThreeTimesThenLeftAlone)
{
    QFile other(m_folder + S("/AANVOERBRIEVEN.TXT"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    int pauses = 0;
    DeliveryNoteExportInternal::SetPauseBetweenAttempts([&] { ++pauses; });
    EXPECT_FALSE(WriteDeliveryNoteDeleteRecord(nullptr, S("001"), S("5"), S("1")));
    DeliveryNoteExportInternal::SetPauseBetweenAttempts({});
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(Logged().join(S("\n")).contains(S("kan niet geopend worden")));
    ::flock(other.handle(), LOCK_UN);
    other.close();
    EXPECT_EQ(FileBytes(), std::string());
}

TEST_F(DeliveryNoteExportTest, BlankFolderWritesNothing)
{
    auto company = Open(S("BEDRF"));
    const QString key[1] = { S("001") };
    ASSERT_TRUE(company->FindKeyFields(key, TKeyFields { 1, 1 }));
    company->EditWithRetry(2000);
    company->SetFieldText(67, QString());
    company->Post();
    EXPECT_FALSE(ExportDeliveryNotesFile(nullptr, { OrderKey(S("001"), S("5")) }));
    EXPECT_FALSE(QFile::exists(m_folder + S("/AANVOERBRIEVEN.TXT")));
}

} // namespace
} // namespace orders_test
