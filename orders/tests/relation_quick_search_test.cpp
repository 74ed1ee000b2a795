// The relation quick search's keys, texts, type filters and cursor over a
// RELATIE table of the default dictionary.

#include "orders/relation_quick_search.h"

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

TEST(RelationQuickSearchText, KeysAndTheirTexts)
{
    using namespace quick_search;
    ASSERT_EQ(SearchKeys().size(), 6u);
    EXPECT_EQ(S(SearchKeys()[kAdminFH].text), S("Adm.nr. FloraHolland / Rhein Maas"));
    EXPECT_EQ(SearchKeys()[kNumber].indexTag, 1);
    EXPECT_EQ(PrepareSearchText(kName, S("jan"), 40), S("JAN"));
    EXPECT_EQ(PrepareSearchText(kNumber, S("12"), 6), S("    12"));
    EXPECT_EQ(PrepareSearchText(kEan, S(" 87 "), 13), S("           87"));
    EXPECT_EQ(PrepareSearchText(kNumber, S("12345678"), 6), S("123456")); // never longer than the field
    EXPECT_EQ(TypeFilterText(1), S("RLTYPE='KP ' OR RLTYPE='ZKP'"));
    EXPECT_EQ(TypeFilterText(2), S("RLTYPE='ZAV'"));
    EXPECT_TRUE(TypeFilterText(0).isEmpty());
    EXPECT_TRUE(PassesTypeFilter(1, S("ZKP")));
    EXPECT_FALSE(PassesTypeFilter(1, S("ZAV")));
    EXPECT_TRUE(PassesTypeFilter(2, S("ZAV")));
    EXPECT_TRUE(PassesTypeFilter(0, S("ZAV")));
}

class RelationQuickSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        // Numbers 1 to 30 are buyers, 12 a consignor in between.
        for (int n = 1; n <= 30; ++n) {
            plonix::testing::AddDataRecord(S("RELATIE"),
                { { 1, QString::number(n).rightJustified(6, QLatin1Char(' ')) },
                    { 3, S("RELATIE %1").arg(n, 2, 10, QLatin1Char('0')) },
                    { 18, n == 12 ? S("ZAV") : S("KP ") }, { 20, QString::number(1000 + n).rightJustified(6) } });
        }
        m_table = plonix::testing::OpenDataTable(S("RELATIE"));
    }
    void TearDown() override
    {
        m_table.reset();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TDbfTb> m_table;
};

TEST_F(RelationQuickSearchTest, SearchesByNumberAndAdministrationNumber)
{
    TRelationQuickSearch search(*m_table);
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kNumber));
    ASSERT_TRUE(search.Search(S("12")));
    EXPECT_EQ(search.CurrentNumber(), S("    12"));
    EXPECT_EQ(search.CurrentKeyText(), S("12"));
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kAdminFH));
    ASSERT_TRUE(search.Search(S("1020")));
    EXPECT_EQ(search.CurrentNumber(), S("    20"));
    // No exact match: the nearest in key order; past the end: the last.
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kName));
    ASSERT_TRUE(search.Search(S("relatie 15x")));
    EXPECT_EQ(search.CurrentNumber(), S("    16"));
    ASSERT_TRUE(search.Search(S("ZZZ")));
    EXPECT_EQ(search.CurrentNumber(), S("    30"));
    EXPECT_FALSE(search.SelectSearchKey(6));
}

TEST_F(RelationQuickSearchTest, ANameTypedInSmallLettersFindsTheNameAsStored)
{
    plonix::testing::AddDataRecord(S("RELATIE"), { { 1, S("    40") }, { 3, S("Jansen Bloemen") }, { 18, S("KP ") } });
    plonix::testing::AddDataRecord(S("RELATIE"), { { 1, S("    41") }, { 3, S("JBX Handel") }, { 18, S("KP ") } });
    m_table = plonix::testing::OpenDataTable(S("RELATIE"));
    TRelationQuickSearch search(*m_table);
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kName));
    ASSERT_TRUE(search.Search(S("jan")));
    EXPECT_EQ(search.CurrentNumber(), S("    40"));
    EXPECT_EQ(search.CurrentKeyText(), S("Jansen Bloemen"));
}

TEST_F(RelationQuickSearchTest, TypeFiltersPassOverTheOtherKind)
{
    TRelationQuickSearch search(*m_table);
    search.SelectSearchKey(quick_search::kNumber);
    search.SetTypeFilter(1);
    ASSERT_TRUE(search.Search(S("12")));
    EXPECT_EQ(search.CurrentNumber(), S("    13")); // the consignor is not listed
    ASSERT_TRUE(search.Move(-1));
    EXPECT_EQ(search.CurrentNumber(), S("    11"));
    search.SetTypeFilter(2);
    ASSERT_TRUE(search.Search(S("1")));
    EXPECT_EQ(search.CurrentNumber(), S("    12"));
    ASSERT_TRUE(search.Move(1)); // the only consignor stays current
    EXPECT_EQ(search.CurrentNumber(), S("    12"));
}

TEST_F(RelationQuickSearchTest, PagingStopsAtTheEnds)
{
    TRelationQuickSearch search(*m_table);
    search.SelectSearchKey(quick_search::kNumber);
    ASSERT_TRUE(search.Search(S("25")));
    ASSERT_TRUE(search.Move(20));
    EXPECT_EQ(search.CurrentNumber(), S("    30"));
    ASSERT_TRUE(search.Move(20));
    EXPECT_EQ(search.CurrentNumber(), S("    30"));
    ASSERT_TRUE(search.Move(-20));
    EXPECT_EQ(search.CurrentNumber(), S("    10"));
    ASSERT_TRUE(search.Move(-20));
    EXPECT_EQ(search.CurrentNumber(), S("     1"));
    // An empty text searches nothing: the cursor stays.
    EXPECT_TRUE(search.Search(QString()));
    EXPECT_EQ(search.CurrentNumber(), S("     1"));
}

} // namespace
