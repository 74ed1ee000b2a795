// The web-shop import: order files of the web shop become received FlorEcom
// orders from the offer lines they name.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/webshop_import.h"

using namespace edi_cycle_test;

namespace {

class WebshopImportTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        QDir().mkpath(m_receive + S("Verwerkt"));
        Add(S("RELATIE"), {{1, S("  1234")}, {3, S("Bloemenhandel Jansen")}});
        Add(S("AANB"), {{1, S("001")}, {2, S("   123")}, {9, S("EUR")}});
        Add(S("AANBR"), {{1, S("001   123")}, {2, S("   1")}, {4, S("Rozen rood")}, {8, S("005")}, {9, S("   575")},
                         {10, S("10")}, {11, S("5")}, {12, S("2")}});
        Add(S("AANBRS"), {{1, S("001   123")}, {2, S("   1")}, {3, S("S20")}, {4, S("060")}});
        Add(S("AANBRS"), {{1, S("001   123")}, {2, S("   1")}, {3, S("S05")}, {4, S("A1")}});
        Add(S("AANB"), {{1, S("002")}, {2, S("   200")}, {9, S("EUR")}});
        Add(S("AANBR"), {{1, S("002   200")}, {2, S("   1")}, {4, S("Tulpen")}, {10, S("0")}, {11, S("0")}, {12, S("3")}});
    }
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
    Arrives(S("bestelling.csv"), "Kop;1234;REF-9;25-12-2026\r\n"
                                 "Reg;001   123;1;P100;25;10;1,25\r\n"
                                 "Reg;001   999;1;P100;1;1;x\r\n"
                                 "Onbekend;1;2;3\r\n"
                                 "Kop;1234;REF-10;32-13-2026\r\n"
                                 "Reg;002   200;1;P200;4;3;2\r\n"
                                 "Reg;001   123;1;P100;5;10;1\r\n");
    auto pass = Pass();
    EXPECT_TRUE(ImportIbsOrders(pass->context));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/bestelling.csv")));
    EXPECT_FALSE(QFileInfo::exists(m_receive + S("bestelling.csv")));
    EXPECT_TRUE(pass->worker.LogLines().join(S("|")).contains(S("Gereed. Er zijn 2 IBS binnengekomen order(s) aangemaakt.")))
        << pass->worker.LogLines().join(S("|")).toStdString();
    EXPECT_EQ(Fields(S("AANB"), 2).size(), 2) << "no offer is ever made";
    EXPECT_EQ(Fields(S("AANBR"), 2).size(), 2);

    auto first = Record(S("FEORD"), 1, S("001"));
    EXPECT_EQ(first[2], S("IBS_ORDER 0000000001"));
    EXPECT_EQ(first[3], S("0000000001"));
    EXPECT_EQ(first[5], S("047"));
    EXPECT_EQ(first[7], S("Bloemenhandel Jansen"));
    EXPECT_EQ(first[8], m_now.date().toString(S("dd-MM-yyyy")));
    EXPECT_EQ(first[9], S("20260310"));
    EXPECT_EQ(first[13], S("EUR"));
    EXPECT_EQ(first[15], S("4")) << "3 carts of the first line and 1 of the last";
    EXPECT_EQ(first[16], S("Ref.: REF-9"));
    EXPECT_EQ(first[20], S("25-12-2026"));
    EXPECT_EQ(first[24], S("12:00"));
    EXPECT_EQ(first[32], S("1234"));
    EXPECT_EQ(first[52], S("J"));
    // The second company's order has the header read before its first line.
    auto second = Record(S("FEORD"), 1, S("002"));
    EXPECT_EQ(second[16], S("Ref.: REF-10"));
    EXPECT_EQ(second[20], QString()) << "an invalid delivery date stays empty";
    EXPECT_EQ(second[15], S("12")) << "without load figures the count is Q x F";

    // Q 25, F 10, A10 10, A11 5, A12 2: U 100, T 250, C 3, P 10, Q mod P 5.
    auto line = Record(S("FEORDR"), 2, S("1"));
    EXPECT_EQ(line[1], S("001IBS_ORDER 0000000001"));
    EXPECT_EQ(line[7], S("P100"));
    EXPECT_EQ(line[8], S("Rozen rood"));
    EXPECT_EQ(line[9], S("25"));
    EXPECT_EQ(line[17], S("575"));
    EXPECT_EQ(line[20], S("005"));
    EXPECT_EQ(line[21], S("100"));
    EXPECT_EQ(line[25], S("3"));
    EXPECT_EQ(line[26], S("250"));
    EXPECT_EQ(line[43], S("10"));
    EXPECT_EQ(line[45], S("5"));
    EXPECT_EQ(line[23], S("IBS bestelling"));
    EXPECT_EQ(line[49], line[6]);
    EXPECT_EQ(line[52], line[9]);
    EXPECT_EQ(Record(S("FEORDR"), 1, S("002IBS_ORDER 0000000001"))[45], QString()) << "P is 0";
    EXPECT_EQ(Fields(S("FEORDR"), 1).count(S("001IBS_ORDER 0000000001")), 2) << "the later line joins the first order";
    const QStringList sorts = Fields(S("FEORDS"), 3);
    EXPECT_EQ(sorts.count(S("S20")), 2);
    EXPECT_EQ(Record(S("FEORDS"), 3, S("S05"))[5], S("G"));
}

TEST_F(WebshopImportTest, FileWithoutAValidLineIsInvalidAndAnEmptyOneWaits)
{
    Arrives(S("prijslijst.csv"), "artikel;prijs\r\nReg;009   001;1;X;1;1;1\r\n");
    Arrives(S("leeg.csv"), "");
    auto pass = Pass();
    EXPECT_TRUE(ImportIbsOrders(pass->context));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Ongeldig/prijslijst.csv")));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("leeg.csv")));
    EXPECT_TRUE(Fields(S("FEORD"), 1).isEmpty());
}

TEST_F(WebshopImportTest, MissingProcessedFolderStopsTheImport)
{
    QDir(m_receive + S("Verwerkt")).removeRecursively();
    Arrives(S("bestelling.csv"), "Reg;001   123;1;P100;25;10;1\r\n");
    auto pass = Pass();
    EXPECT_FALSE(ImportIbsOrders(pass->context));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("bestelling.csv")));
    EXPECT_TRUE(pass->worker.LogLines().join(S("|")).contains(QString::fromUtf8(kIbsNoProcessedFolder)));
}

}  // namespace
