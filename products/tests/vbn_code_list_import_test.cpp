// The import of a set of VBN code-list files.

#include "products/tests/products_test_support.h"

#include "products/sort_characteristics.h"
#include "products/vbn_code_list_import.h"
#include "products/vbn_products.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

class VbnCodeListImportTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        // The trailing slash matters, because file names are appended to this folder directly.
        m_folder = DataDirectory + u"Unpack/"_s;
        QDir().mkpath(m_folder);
    }

    // The set number and the flag must match those in Import, or the import looks for other file
    // names. A failed ASSERT_TRUE ends only this helper: the test is marked as failed but carries
    // on.
    void Write(const char *letter, const QByteArray &content)
    {
        QFile file(VbnCodeListFileName(m_folder, u"123456"_s, true, QString::fromUtf8(letter)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A whole set; every file holds one record of its kind and a record of
    // another kind, which is skipped.
    void WriteSet()
    {
        // The first column is the record kind, compared exactly: " 6", "6x" and "5" are not "6",
        // so three of these five records are skipped. Code "12" is stored as "    12", and
        // "7654321" is cut to "765432" because the field is six wide.
        Write("C", "6;12;Red Naomi\r\n 6;13;Blank voor\r\n6x;14;Langer\r\n5;15;Ander\r\n6;7654321;Te lang\r\n");
        Write("G", "4;101;Rosa\n");
        Write("S", "5;201;101;Rosa hybrida\n");
        // Columns count from 0 with the kind as column 0, so the cultivar "12" at the end is
        // column 5.
        Write("T", "3;1;22;101;201;12\n");
        Write("R", "12;1;Verplicht\n");
        Write("U", "10;1;Groep een\n");
        Write("A", "2;1;Snijbloem\n");
        Write("Y", "11;1234;S20;1;1\r\n11;1234;S05;2;2\r\n");
        Write("E", "8;S20;20;Lengte\n");
        // The second record has an empty value code and must not be stored, which leaves one value
        // for S20.
        Write("V", "9;S20;060;60 cm\n9;S20;;leeg\n");
        Write("O", "16;10100;Rozen nieuw\n");
        Write("P", "1;1234;1;Roos groot;veld4;1;22;x;10100\n");
    }

    bool Import() { return ImportVbnCodeLists(m_folder, u"123456"_s, true); }

    // The marker keeps a missing product apart from a product whose field is empty.
    QString VbnProductField(int field)
    {
        auto table = OpenTable(u"VBNPROD"_s);
        return table->FindKeyValues(std::array{Vbn("1234")}) ? table->GetFieldPadded(field) : u"<none>"_s;
    }

    QString m_folder;
};

TEST_F(VbnCodeListImportTest, ACompleteSetRefillsTheCodeListsAndReplacesSortCodesAndValues)
{
    // The old records show how the import treats each table: the sort codes and values are
    // replaced as a whole, an existing group keeps its description, and an existing product is
    // overwritten.
    AddRecord(u"VBNSCD"_s, {{1, Vbn("999")}, {2, u"S01"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S01"_s}, {2, u"001"_s}});
    AddRecord(u"VBNPGRP"_s, {{1, u" 10100"_s}, {2, u"Rozen"_s}});
    AddRecord(u"VBNPROD"_s, {{1, Vbn("1234")}, {5, u"001"_s}, {3, u"oud"_s}});
    WriteSet();
    ASSERT_TRUE(Import());

    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    12"_s), 1);
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    13"_s), 0) << "a kind with blanks around it is skipped";
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    14"_s), 0) << "a kind that begins like it is skipped";
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"765432"_s), 1) << "a right-aligned code keeps its first characters";
    EXPECT_EQ(CountRecords(u"GEWAS"_s, 3, u"    12"_s), 1) << "the cultivar of the crop is column 5";
    EXPECT_EQ(CountRecords(u"KEUZE"_s, 2, u"1"_s), 1);
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("999")), 0) << "the old sort codes are gone";
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("1234")), 2);
    EXPECT_FALSE(SortValueExists(nullptr, u"S01"_s, u"001"_s));
    EXPECT_TRUE(SortValueExists(nullptr, u"S20"_s, u"060"_s));
    EXPECT_EQ(CountRecords(u"SRTKMGW"_s, 1, u"S20"_s), 1) << "a value without code is skipped";
    // No file of the set contains a P03 value, so these nine come from the import itself, after
    // the old values were removed.
    EXPECT_EQ(CountRecords(u"SRTKMGW"_s, 1, u"P03"_s), 9);
    EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, u"P03"_s, u"003"_s)), u"FloraHolland Quality"_s);
    EXPECT_EQ(TrimBoth(GetVbnProductGroupDescription(nullptr, u" 10100"_s)), u"Rozen"_s) << "groups are only added";
    EXPECT_EQ(TrimBoth(GetVbnProductDescription(nullptr, Vbn("1234"))), u"Roos groot"_s);
    EXPECT_EQ(TrimBoth(VbnProductField(5)), u""_s) << "field 5 is always written empty";
    // Field 7 joins two columns, each right-aligned: "1" to two characters and "22" to eight.
    EXPECT_EQ(VbnProductField(7), u" 1      22"_s);
    EXPECT_EQ(TrimBoth(GetVbnProductGroup(nullptr, Vbn("1234"))), u"10100"_s);
    EXPECT_EQ(TrimBoth(GetSortCharacteristicDescription(nullptr, u"S20"_s)), u"Lengte"_s);
    std::array<QString, 4> flags, codes;
    EXPECT_TRUE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("1234"), flags, codes));
    EXPECT_EQ(flags[0], u"J"_s);
    EXPECT_TRUE(QDir(DataDirectory).entryList({u"VbnImport-*"_s}, QDir::Dirs).isEmpty()) << "no work folder left";
}

TEST_F(VbnCodeListImportTest, AMissingFileChangesNothingAndAnswersFalse)
{
    AddRecord(u"VBNSCD"_s, {{1, Vbn("999")}, {2, u"S01"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S01"_s}, {2, u"001"_s}});
    WriteSet();
    // The other eleven files are still there, so one missing file is enough to refuse the whole
    // set before anything is read or deleted, with one message.
    QFile::remove(VbnCodeListFileName(m_folder, u"123456"_s, true, u"R"_s));
    EXPECT_FALSE(Import());
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("999")), 1) << "the sort codes stay";
    EXPECT_TRUE(SortValueExists(nullptr, u"S01"_s, u"001"_s));
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    12"_s), 0) << "nothing is read from an incomplete set";
    EXPECT_EQ(Shown().MessageTexts().size(), 1);
}

TEST_F(VbnCodeListImportTest, ACancelledImportAnswersFalseAndKeepsTheOldSortCodes)
{
    AddRecord(u"VBNSCD"_s, {{1, Vbn("999")}, {2, u"S01"_s}});
    WriteSet();
    // A cancelled import must not leave the sort codes half replaced: the old code of 999 is still
    // there, none of 1234 has arrived, and the work folder is removed as after a full run.
    Shown().CancelAtStep(3);
    EXPECT_FALSE(Import());
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("999")), 1);
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("1234")), 0);
    EXPECT_TRUE(QDir(DataDirectory).entryList({u"VbnImport-*"_s}, QDir::Dirs).isEmpty());
}

TEST_F(VbnCodeListImportTest, RecordsAreCutToTheirFieldAndOnlyEndedRecordsCount)
{
    auto cultivars = OpenTable(u"CULTIVAR"_s);
    bool abort = false;
    QFile file(m_folder + u"X.TXT"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Covers the record ends: a bare line feed and a carriage return with line feed both count, an
    // empty line is skipped, and the last record is dropped because nothing ends it. The byte E9
    // is é in Latin-1, so the text must be converted and not read as UTF-8.
    file.write("6;1234567;Te lang\n\n6;7;Caf\xe9\r\n6;8;zonder einde");
    file.close();
    QStringList seen;
    // The writer receives the columns uncut, "1234567" with all seven characters, together with
    // the field widths. Cutting to the field is left to the writer. Widths are indexed by field
    // number, so field 1 is at index 1.
    const TCodeListWriter writer = [&](TDbfTb &, const std::vector<int> &widths, const QStringList &columns) {
        EXPECT_EQ(widths.at(1), 6);
        seen.append(columns.value(1) + u"|"_s + columns.value(2));
    };
    ASSERT_TRUE(ImportCodeListFile(*cultivars, u"tekst"_s, writer, abort, u"6"_s, m_folder + u"X.TXT"_s));
    EXPECT_EQ(seen, (QStringList{u"1234567|Te lang"_s, u"7|Café"_s}));

    seen.clear();
    // With the abort flag already set, the same file that was just read gives false and the writer
    // is not called at all.
    abort = true;
    EXPECT_FALSE(ImportCodeListFile(*cultivars, u"tekst"_s, writer, abort, u"6"_s, m_folder + u"X.TXT"_s));
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
