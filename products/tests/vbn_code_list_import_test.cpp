// The import of a set of VBN code-list files.

#include "products/tests/products_test_support.h"

#include "products/sort_characteristics.h"
#include "products/vbn_code_list_import.h"
#include "products/vbn_products.h"

#include <QDir>
#include <QFile>

using namespace products_test;

namespace {

class VbnCodeListImportTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_folder = DataDirectory + S("Unpack/");
        QDir().mkpath(m_folder);
    }

    void Write(const char *letter, const QByteArray &content)
    {
        QFile file(VbnCodeListFileName(m_folder, S("123456"), true, S(letter)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A whole set; every file holds one record of its kind and a record of
    // another kind, which is skipped.
    void WriteSet()
    {
        Write("C", "6;12;Red Naomi\r\n 6;13;Blank voor\r\n6x;14;Langer\r\n5;15;Ander\r\n6;7654321;Te lang\r\n");
        Write("G", "4;101;Rosa\n");
        Write("S", "5;201;101;Rosa hybrida\n");
        Write("T", "3;1;22;101;201;12\n");
        Write("R", "12;1;Verplicht\n");
        Write("U", "10;1;Groep een\n");
        Write("A", "2;1;Snijbloem\n");
        Write("Y", "11;1234;S20;1;1\r\n11;1234;S05;2;2\r\n");
        Write("E", "8;S20;20;Lengte\n");
        Write("V", "9;S20;060;60 cm\n9;S20;;leeg\n");
        Write("O", "16;10100;Rozen nieuw\n");
        Write("P", "1;1234;1;Roos groot;veld4;1;22;x;10100\n");
    }

    bool Import() { return ImportVbnCodeLists(m_folder, S("123456"), true); }

    QString VbnProductField(int field)
    {
        auto table = OpenTable(S("VBNPROD"));
        return table->FindKeyValues(std::array{Vbn("1234")}) ? table->GetFieldPadded(field) : S("<none>");
    }

    QString m_folder;
};

TEST_F(VbnCodeListImportTest, ACompleteSetRefillsTheCodeListsAndReplacesSortCodesAndValues)
{
    AddRecord(S("VBNSCD"), {{1, Vbn("999")}, {2, S("S01")}});
    AddRecord(S("SRTKMGW"), {{1, S("S01")}, {2, S("001")}});
    AddRecord(S("VBNPGRP"), {{1, S(" 10100")}, {2, S("Rozen")}});
    AddRecord(S("VBNPROD"), {{1, Vbn("1234")}, {5, S("001")}, {3, S("oud")}});
    WriteSet();
    ASSERT_TRUE(Import());

    EXPECT_EQ(CountRecords(S("CULTIVAR"), 1, S("    12")), 1);
    EXPECT_EQ(CountRecords(S("CULTIVAR"), 1, S("    13")), 0) << "a kind with blanks around it is skipped";
    EXPECT_EQ(CountRecords(S("CULTIVAR"), 1, S("    14")), 0) << "a kind that begins like it is skipped";
    EXPECT_EQ(CountRecords(S("CULTIVAR"), 1, S("765432")), 1) << "a right-aligned code keeps its first characters";
    EXPECT_EQ(CountRecords(S("GEWAS"), 3, S("    12")), 1) << "the cultivar of the crop is column 5";
    EXPECT_EQ(CountRecords(S("KEUZE"), 2, S("1")), 1);
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("999")), 0) << "the old sort codes are gone";
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("1234")), 2);
    EXPECT_FALSE(SortValueExists(nullptr, S("S01"), S("001")));
    EXPECT_TRUE(SortValueExists(nullptr, S("S20"), S("060")));
    EXPECT_EQ(CountRecords(S("SRTKMGW"), 1, S("S20")), 1) << "a value without code is skipped";
    EXPECT_EQ(CountRecords(S("SRTKMGW"), 1, S("P03")), 9);
    EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, S("P03"), S("003"))), S("FloraHolland Quality"));
    EXPECT_EQ(TrimBoth(GetVbnProductGroupDescription(nullptr, S(" 10100"))), S("Rozen")) << "groups are only added";
    EXPECT_EQ(TrimBoth(GetVbnProductDescription(nullptr, Vbn("1234"))), S("Roos groot"));
    EXPECT_EQ(TrimBoth(VbnProductField(5)), S("")) << "field 5 is always written empty";
    EXPECT_EQ(VbnProductField(7), S(" 1      22"));
    EXPECT_EQ(TrimBoth(GetVbnProductGroup(nullptr, Vbn("1234"))), S("10100"));
    EXPECT_EQ(TrimBoth(GetSortCharacteristicDescription(nullptr, S("S20"))), S("Lengte"));
    std::array<QString, 4> flags, codes;
    EXPECT_TRUE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("1234"), flags, codes));
    EXPECT_EQ(flags[0], S("J"));
    EXPECT_TRUE(QDir(DataDirectory).entryList({S("VbnImport-*")}, QDir::Dirs).isEmpty()) << "no work folder left";
}

TEST_F(VbnCodeListImportTest, AMissingFileChangesNothingAndAnswersFalse)
{
    AddRecord(S("VBNSCD"), {{1, Vbn("999")}, {2, S("S01")}});
    AddRecord(S("SRTKMGW"), {{1, S("S01")}, {2, S("001")}});
    WriteSet();
    QFile::remove(VbnCodeListFileName(m_folder, S("123456"), true, S("R")));
    EXPECT_FALSE(Import());
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("999")), 1) << "the sort codes stay";
    EXPECT_TRUE(SortValueExists(nullptr, S("S01"), S("001")));
    EXPECT_EQ(CountRecords(S("CULTIVAR"), 1, S("    12")), 0) << "nothing is read from an incomplete set";
    EXPECT_EQ(Shown().MessageTexts().size(), 1);
}

TEST_F(VbnCodeListImportTest, ACancelledImportAnswersFalseAndKeepsTheOldSortCodes)
{
    AddRecord(S("VBNSCD"), {{1, Vbn("999")}, {2, S("S01")}});
    WriteSet();
    Shown().CancelAtStep(3);
    EXPECT_FALSE(Import());
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("999")), 1);
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("1234")), 0);
    EXPECT_TRUE(QDir(DataDirectory).entryList({S("VbnImport-*")}, QDir::Dirs).isEmpty());
}

TEST_F(VbnCodeListImportTest, RecordsAreCutToTheirFieldAndOnlyEndedRecordsCount)
{
    auto cultivars = OpenTable(S("CULTIVAR"));
    bool abort = false;
    QFile file(m_folder + S("X.TXT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("6;1234567;Te lang\n\n6;7;Caf\xe9\r\n6;8;zonder einde");
    file.close();
    QStringList seen;
    const TCodeListWriter writer = [&](TDbfTb &, const std::vector<int> &widths, const QStringList &columns) {
        EXPECT_EQ(widths.at(1), 6);
        seen.append(columns.value(1) + S("|") + columns.value(2));
    };
    ASSERT_TRUE(ImportCodeListFile(*cultivars, S("tekst"), writer, abort, S("6"), m_folder + S("X.TXT")));
    EXPECT_EQ(seen, (QStringList{S("1234567|Te lang"), S("7|Café")}));

    seen.clear();
    abort = true;
    EXPECT_FALSE(ImportCodeListFile(*cultivars, S("tekst"), writer, abort, S("6"), m_folder + S("X.TXT")));
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
