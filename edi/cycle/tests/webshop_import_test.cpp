// The web-shop import: order files of the web shop become received FlorEcom
// orders from the offer lines they name.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/webshop_import.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// Fixture for the import tests: a receive folder with its "Verwerkt" folder, one relation and two
// companies that each have one offer of one line. Company 001's offer line has load figures 10, 5
// and 2 and two sorting records; company 002's has 0, 0 and 3 and no sorting records, which
// exercises the zero cases.
class WebshopImportTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // The import refuses to run without this folder, so it has to exist before a test calls
        // it.
        QDir().mkpath(m_receive + u"Verwerkt"_s);
        Add(u"RELATIE"_s, {{1, u"  1234"_s}, {3, u"Bloemenhandel Jansen"_s}});
        Add(u"AANB"_s, {{1, u"001"_s}, {2, u"   123"_s}, {9, u"EUR"_s}});
        // Field 1 joins the company and the right-aligned offer number in one text, the same form
        // as the offer key in a "Reg" line.
        Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {4, u"Rozen rood"_s}, {8, u"005"_s}, {9, u"   575"_s},
                         {10, u"10"_s}, {11, u"5"_s}, {12, u"2"_s}});
        Add(u"AANBRS"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {3, u"S20"_s}, {4, u"060"_s}});
        Add(u"AANBRS"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {3, u"S05"_s}, {4, u"A1"_s}});
        Add(u"AANB"_s, {{1, u"002"_s}, {2, u"   200"_s}, {9, u"EUR"_s}});
        Add(u"AANBR"_s, {{1, u"002   200"_s}, {2, u"   1"_s}, {4, u"Tulpen"_s}, {10, u"0"_s}, {11, u"0"_s}, {12, u"3"_s}});
    }
    // Writes the file straight into the receive folder; the name is appended as is, so m_receive
    // must end with a separator.
    void Arrives(const QString &name, const QByteArray &text)
    {
        QFile file(m_receive + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The record of the table whose field `keyField` (trimmed) is `key`.
    std::map<int, QString> Record(const QString &table, int keyField, const QString &key, int occurrence = 0)
    {
        auto t = Open(table);
        t->SetIndexNr(0);
        for (t->First(); !t->Eof(); t->Next()) {
            // The occurrence is counted down only on a matching key, since && stops at the first
            // false part. When nothing matches, the returned map is empty and each field looked up
            // in it reads as empty text.
            if (t->GetFieldText(keyField).trimmed() == key && occurrence-- == 0) {
                std::map<int, QString> fields;
                for (int n = 1; n <= t->FieldCount(); ++n) {
                    fields[n] = t->GetFieldText(n).trimmed();
                }
                return fields;
            }
        }
        return {};
    }
};

TEST_F(WebshopImportTest, OrdersPerCompanyFromTheOfferLinesWithTheirHeaderAndCounts)
{
    // Seven lines that give two orders: the line for offer 999 and the "Onbekend" record are
    // skipped, and the last line goes back to company 001 after the second "Kop". That order keeps
    // REF-9, because a header is copied only when the order is made.
    Arrives(u"bestelling.csv"_s, "Kop;1234;REF-9;25-12-2026\r\n"
                                 "Reg;001   123;1;P100;25;10;1,25\r\n"
                                 "Reg;001   999;1;P100;1;1;x\r\n"
                                 "Onbekend;1;2;3\r\n"
                                 "Kop;1234;REF-10;32-13-2026\r\n"
                                 "Reg;002   200;1;P200;4;3;2\r\n"
                                 "Reg;001   123;1;P100;5;10;1\r\n");
    auto pass = Pass();
    EXPECT_TRUE(ImportIbsOrders(pass->context));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/bestelling.csv"_s));
    EXPECT_FALSE(QFileInfo::exists(m_receive + u"bestelling.csv"_s));
    EXPECT_TRUE(pass->worker.LogLines().join(u"|"_s).contains(u"Gereed. Er zijn 2 IBS binnengekomen order(s) aangemaakt."_s))
        << pass->worker.LogLines().join(u"|"_s).toStdString();
    // The refused line for offer 999 must leave no trace, so just the two offers of SetUp remain.
    EXPECT_EQ(Fields(u"AANB"_s, 2).size(), 2) << "no offer is ever made";
    EXPECT_EQ(Fields(u"AANBR"_s, 2).size(), 2);

    auto first = Record(u"FEORD"_s, 1, u"001"_s);
    EXPECT_EQ(first[2], u"IBS_ORDER 0000000001"_s);
    EXPECT_EQ(first[3], u"0000000001"_s);
    EXPECT_EQ(first[5], u"047"_s);
    EXPECT_EQ(first[7], u"Bloemenhandel Jansen"_s);
    EXPECT_EQ(first[8], m_now.date().toString(u"dd-MM-yyyy"_s));
    EXPECT_EQ(first[9], u"20260310"_s);
    EXPECT_EQ(first[13], u"EUR"_s);
    // The first line gives 25 x 10 = 250 over 100, rounded up to 3; the last gives 5 x 10 = 50
    // over 100, rounded up to 1.
    EXPECT_EQ(first[15], u"4"_s) << "3 carts of the first line and 1 of the last";
    EXPECT_EQ(first[16], u"Ref.: REF-9"_s);
    EXPECT_EQ(first[20], u"25-12-2026"_s);
    EXPECT_EQ(first[24], u"12:00"_s);
    EXPECT_EQ(first[32], u"1234"_s);
    EXPECT_EQ(first[52], u"J"_s);
    // The second company's order has the header read before its first line.
    auto second = Record(u"FEORD"_s, 1, u"002"_s);
    EXPECT_EQ(second[16], u"Ref.: REF-10"_s);
    EXPECT_EQ(second[20], QString()) << "an invalid delivery date stays empty";
    // The load figures multiply to 0, so the count falls back to 4 x 3 = 12.
    EXPECT_EQ(second[15], u"12"_s) << "without load figures the count is Q x F";

    // Q 25, F 10, A10 10, A11 5, A12 2: U 100, T 250, C 3, P 10, Q mod P 5.
    auto line = Record(u"FEORDR"_s, 2, u"1"_s);
    EXPECT_EQ(line[1], u"001IBS_ORDER 0000000001"_s);
    EXPECT_EQ(line[7], u"P100"_s);
    EXPECT_EQ(line[8], u"Rozen rood"_s);
    EXPECT_EQ(line[9], u"25"_s);
    // Comes from field 9 of the offer line; the 1,25 in the file goes to another field.
    EXPECT_EQ(line[17], u"575"_s);
    EXPECT_EQ(line[20], u"005"_s);
    EXPECT_EQ(line[21], u"100"_s);
    EXPECT_EQ(line[25], u"3"_s);
    EXPECT_EQ(line[26], u"250"_s);
    EXPECT_EQ(line[43], u"10"_s);
    EXPECT_EQ(line[45], u"5"_s);
    EXPECT_EQ(line[23], u"IBS bestelling"_s);
    // Fields 49 and up repeat earlier fields of the same record; these two checks sample that
    // copy.
    EXPECT_EQ(line[49], line[6]);
    EXPECT_EQ(line[52], line[9]);
    // Each company has its own counter, so this order also ends in 0000000001 and only the company
    // in front tells the two apart.
    EXPECT_EQ(Record(u"FEORDR"_s, 1, u"002IBS_ORDER 0000000001"_s)[45], QString()) << "P is 0";
    EXPECT_EQ(Fields(u"FEORDR"_s, 1).count(u"001IBS_ORDER 0000000001"_s), 2) << "the later line joins the first order";
    const QStringList sorts = Fields(u"FEORDS"_s, 3);
    // Both order lines of company 001 name the same offer line, so its sorting records are copied
    // twice.
    EXPECT_EQ(sorts.count(u"S20"_s), 2);
    EXPECT_EQ(Record(u"FEORDS"_s, 3, u"S05"_s)[5], u"G"_s);
}

TEST_F(WebshopImportTest, FileWithoutAValidLineIsInvalidAndAnEmptyOneWaits)
{
    // Holds semicolons, but no known record kind in its first line and an offer that does not
    // exist in its second, so no line is usable.
    Arrives(u"prijslijst.csv"_s, "artikel;prijs\r\nReg;009   001;1;X;1;1;1\r\n");
    // A file of zero bytes is passed over before any move, so it stays in the receive folder and
    // does not make the import fail.
    Arrives(u"leeg.csv"_s, "");
    auto pass = Pass();
    EXPECT_TRUE(ImportIbsOrders(pass->context));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/prijslijst.csv"_s));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"leeg.csv"_s));
    EXPECT_TRUE(Fields(u"FEORD"_s, 1).isEmpty());
}

TEST_F(WebshopImportTest, MissingProcessedFolderStopsTheImport)
{
    QDir(m_receive + u"Verwerkt"_s).removeRecursively();
    Arrives(u"bestelling.csv"_s, "Reg;001   123;1;P100;25;10;1\r\n");
    auto pass = Pass();
    EXPECT_FALSE(ImportIbsOrders(pass->context));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"bestelling.csv"_s));
    EXPECT_TRUE(pass->worker.LogLines().join(u"|"_s).contains(QString::fromUtf8(kIbsNoProcessedFolder)));
}

}  // namespace

// The processed web-shop files of 30 days and older go at every import;
// younger ones, and the other files of "Verwerkt" (every processed message
// lies there), stay.
TEST_F(WebshopImportTest, ProcessedWebshopFilesGoAfterThirtyDaysAndNothingElse)
{
    const QString processed = m_receive + u"Verwerkt/"_s;
    const struct {
        const char *name;
        int daysOld;
        bool stays;
    } cases[] = {
        {"oud.csv", 30, false},      {"OUD2.CSV", 45, false}, {"jong.csv", 29, true},
        {"bericht.edi", 90, true},   {".verborgen.csv", 90, true}, {"csv", 90, true},
    };
    for (const auto &c : cases) {
        QFile file(processed + QString::fromLatin1(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The byte has to reach the disk before the time is set; a write at closing would make the
        // file new again.
        file.flush();
        ASSERT_TRUE(file.setFileTime(m_now.addDays(-c.daysOld), QFileDevice::FileModificationTime));
    }
    // A folder whose name ends in ".csv" matches by name and must survive through the file check.
    QDir().mkpath(processed + u"map.csv"_s);
    // No order file waits here, which shows that the clean-up does not depend on there being
    // something to import.
    auto pass = Pass();
    EXPECT_TRUE(ImportIbsOrders(pass->context));
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(processed + QString::fromLatin1(c.name)), c.stays) << c.name;
    EXPECT_TRUE(QFileInfo(processed + u"map.csv"_s).isDir());
}
