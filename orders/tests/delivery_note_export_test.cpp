/*
 * Checks the text file that receives delivery note records by comparing its bytes with records
 * written out in full. The fixture stores an exchange folder in the company record and an order
 * with a product line and a text line; the tests then write export or delete records and read the
 * file back from that folder. Both kinds of record are appended to the same file, so earlier
 * content has to survive. A locked file and a blank folder must make the call fail.
 */
#include "orders/delivery_note_export.h"
#include "orders/tests/order_test_support.h"

#include <QDir>
#include <QFile>

#include <sys/file.h>

using namespace Qt::StringLiterals;

namespace orders_test {
namespace {

class DeliveryNoteExportTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_folder = m_dir.Root() + u"/uitwisseling"_s;
        ASSERT_TRUE(QDir().mkpath(m_folder));
        auto company = Open(u"BEDRF"_s);
        const QString key[1] = { u"001"_s };
        ASSERT_TRUE(company->FindKeyFields(key, TKeyFields { 1, 1 }));
        company->EditWithRetry(2000);
        company->SetFieldText(67, m_folder);
        company->Post();

        AddOrder(5,
            { { 4, u"    12"_s }, { 8, u"ADM1"_s }, { 13, u"VRM   2"_s }, { 14, u"KLK"_s },
                { 20, u"20261201"_s }, { 21, u"20261202"_s }, { 22, u"20261203"_s },
                { 35, u"001"_s }, { 72, u"    40"_s }, { 73, u"AV7"_s } });
        Add(u"PROD"_s, { { 1, u"  12345"_s }, { 2, u"123456"_s } });
        // Field 4 is the position of the sort code: S20 stands at 1 and L11 at 3, so positions 2
        // and 4 must come out blank.
        Add(u"VBNSCD"_s, { { 1, u"123456"_s }, { 2, u"S20"_s }, { 3, u"1"_s }, { 4, u" 1"_s } });
        Add(u"VBNSCD"_s, { { 1, u"123456"_s }, { 2, u"L11"_s }, { 3, u"2"_s }, { 4, u" 3"_s } });
        AddLine(5, 1,
            { { 4, u"  2"_s }, { 6, u"   12345"_s }, { 10, u"575"_s }, { 11, u"  10"_s },
                { 12, u"     20"_s }, { 14, u"RC1"_s }, { 15, u"   0.250"_s }, { 19, u"     4"_s },
                { 21, u"  5"_s }, { 22, u"  8"_s }, { 26, u"P"_s }, { 29, u"123456"_s },
                { 30, u"01"_s }, { 32, u"202612011230"_s }, { 34, u"G1"_s }, { 35, u"J"_s },
                { 36, u"A1"_s }, { 38, u"   4"_s }, { 39, u"  1"_s }, { 56, u" 1"_s },
                { 57, u"V"_s }, { 68, u"    77"_s }, { 81, u"1234567"_s } });
        AddLine(5, 2, { { 4, u"  1"_s }, { 9, u"Tekstregel"_s }, { 26, u"T"_s } });
        const QString key5 = OrderKey(u"001"_s, u"5"_s);
        for (const auto &[code, value] :
            std::initializer_list<std::pair<const char *, const char *>> { { "S20", "060" },
                { "L11", "Ro" }, { "K01", "K1" }, { "P01", "  x" }, { "P03", "Z" } }) {
            // K02 and P02 are absent and must leave blank columns. The leading blanks of P01 have
            // to go, since its column is one character wide.
            Add(u"ORDSORT"_s,
                { { 1, key5 }, { 2, N(5, 6) }, { 3, N(1, 3) }, { 4, QString::fromUtf8(code) }, { 5, QString::fromUtf8(value) } });
        }
    }
    // A file that cannot be opened gives a marker text, which keeps a missing file apart from an
    // empty one.
    std::string FileBytes() const
    {
        QFile file(m_folder + u"/AANVOERBRIEVEN.TXT"_s);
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
// The text line still fills the whole record: missing values become blanks of their column width,
// so that later columns keep their place.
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
    // The 3 taken off are the CR, the LF and the terminating zero of the literal; the record
    // length counts none of them.
    ASSERT_EQ(sizeof(kLine1) - 3, std::size_t(kDeliveryNoteLineRecordLength));
    ASSERT_EQ(sizeof(kLine2) - 3, std::size_t(kDeliveryNoteLineRecordLength));
    // No order 99 was added. It yields no record, yet the call as a whole still succeeds.
    ASSERT_TRUE(ExportDeliveryNotesFile(
        nullptr, { OrderKey(u"001"_s, u"5"_s), OrderKey(u"001"_s, u"99"_s) }));
    EXPECT_EQ(FileBytes(), std::string(kLine1) + kLine2);
    // A second export appends the same records again.
    ASSERT_TRUE(ExportDeliveryNotesFile(nullptr, { OrderKey(u"001"_s, u"5"_s) }));
    EXPECT_EQ(FileBytes(), std::string(kLine1) + kLine2 + kLine1 + kLine2);
}

TEST_F(DeliveryNoteExportTest, DeleteRecordCarriesTheLinePosition)
{
    ASSERT_EQ(sizeof(kDelete1) - 3, std::size_t(kDeliveryNoteDeleteRecordLength));
    EXPECT_TRUE(WriteDeliveryNoteDeleteRecord(nullptr, u"001"_s, u"5"_s, u"1"_s));
    EXPECT_FALSE(WriteDeliveryNoteDeleteRecord(nullptr, u"001"_s, u"6"_s, u"1"_s));
    EXPECT_FALSE(WriteDeliveryNoteDeleteRecord(nullptr, u"001"_s, u"5"_s, u"9"_s));
    EXPECT_EQ(FileBytes(), std::string(kDelete1));
}

// The file already exists under a lower-case name. The record must go there and not into a second,
// upper-case file, which a case-sensitive file system would allow.
TEST_F(DeliveryNoteExportTest, ExistingRecordsOfAnotherWriterStay)
{
    {
        QFile file(m_folder + u"/aanvoerbrieven.txt"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("eerder\r\n");
    }
    ASSERT_TRUE(WriteDeliveryNoteDeleteRecord(nullptr, u"001"_s, u"5"_s, u"1"_s));
    QFile file(m_folder + u"/aanvoerbrieven.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("eerder\r\n") + QByteArray(kDelete1));
    EXPECT_FALSE(QFile::exists(m_folder + u"/AANVOERBRIEVEN.TXT"_s));
}

TEST_F(DeliveryNoteExportTest, FileHeldByAnotherWriterIsTriedThreeTimesThenLeftAlone)
{
    QFile other(m_folder + u"/AANVOERBRIEVEN.TXT"_s);
    // Opening for append creates the file, so it reads as empty at the end, not as missing.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
    // The lock belongs to this open of the file, so it also conflicts with a second open and lock
    // within the same process.
    ASSERT_EQ(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    int pauses = 0;
    // The counter takes the place of the wait: three attempts have two pauses between them and
    // none after the last. The callback refers to a local variable, so it has to be taken out
    // before the test ends.
    DeliveryNoteExportInternal::SetPauseBetweenAttempts([&] { ++pauses; });
    EXPECT_FALSE(WriteDeliveryNoteDeleteRecord(nullptr, u"001"_s, u"5"_s, u"1"_s));
    DeliveryNoteExportInternal::SetPauseBetweenAttempts({});
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(u"kan niet geopend worden"_s));
    ::flock(other.handle(), LOCK_UN);
    other.close();
    EXPECT_EQ(FileBytes(), std::string());
}

TEST_F(DeliveryNoteExportTest, BlankFolderWritesNothing)
{
    auto company = Open(u"BEDRF"_s);
    const QString key[1] = { u"001"_s };
    ASSERT_TRUE(company->FindKeyFields(key, TKeyFields { 1, 1 }));
    company->EditWithRetry(2000);
    company->SetFieldText(67, QString());
    company->Post();
    EXPECT_FALSE(ExportDeliveryNotesFile(nullptr, { OrderKey(u"001"_s, u"5"_s) }));
    EXPECT_FALSE(QFile::exists(m_folder + u"/AANVOERBRIEVEN.TXT"_s));
}

} // namespace
} // namespace orders_test
