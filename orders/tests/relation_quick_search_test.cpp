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

using namespace Qt::StringLiterals;

namespace {

// Covers the quick search in two steps: first the functions that turn a typed text and a type
// choice into what the table is searched with, then the cursor that uses them on thirty relations.
// The cursor works in a fixed sequence: select a key, optionally set a type filter, search, then
// move from the record found. It refers to the fixture's open table and does not own it, so the
// table has to outlive it.
TEST(RelationQuickSearchText, KeysAndTheirTexts)
{
    using namespace quick_search;
    ASSERT_EQ(SearchKeys().size(), 6u);
    EXPECT_EQ(QString::fromUtf8(SearchKeys()[kAdminFH].text), u"Adm.nr. FloraHolland / Rhein Maas"_s);
    EXPECT_EQ(SearchKeys()[kNumber].indexTag, 1);
    // Names are put in capitals and left unpadded, so that they can match the beginning of a name.
    // Numbers are trimmed and right-aligned to the field width, the way they are stored.
    EXPECT_EQ(PrepareSearchText(kName, u"jan"_s, 40), u"JAN"_s);
    EXPECT_EQ(PrepareSearchText(kNumber, u"12"_s, 6), u"    12"_s);
    EXPECT_EQ(PrepareSearchText(kEan, u" 87 "_s, 13), u"           87"_s);
    EXPECT_EQ(PrepareSearchText(kNumber, u"12345678"_s, 6), u"123456"_s); // never longer than the field
    // The filter exists as an expression on the table and as a test on one value, and the two must
    // agree. The type is three positions wide, hence the space after KP.
    EXPECT_EQ(TypeFilterText(1), u"RLTYPE='KP ' OR RLTYPE='ZKP'"_s);
    EXPECT_EQ(TypeFilterText(2), u"RLTYPE='ZAV'"_s);
    EXPECT_TRUE(TypeFilterText(0).isEmpty());
    EXPECT_TRUE(PassesTypeFilter(1, u"ZKP"_s));
    EXPECT_FALSE(PassesTypeFilter(1, u"ZAV"_s));
    EXPECT_TRUE(PassesTypeFilter(2, u"ZAV"_s));
    EXPECT_TRUE(PassesTypeFilter(0, u"ZAV"_s));
}

class RelationQuickSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // The function returns an error text; empty means success.
        ASSERT_EQ(plonix::testing::UseTemplateDataDirectory(m_dir.DataDir()), QString());
        // Numbers 1 to 30 are buyers, 12 a consignor in between.
        for (int n = 1; n <= 30; ++n) {
            // The two-digit names make name order equal to number order, and field 20 holds 1000
            // plus the number, so each key has a predictable result.
            plonix::testing::AddDataRecord(u"RELATIE"_s,
                { { 1, QString::number(n).rightJustified(6, QLatin1Char(' ')) },
                    { 3, u"RELATIE %1"_s.arg(n, 2, 10, QLatin1Char('0')) },
                    { 18, n == 12 ? u"ZAV"_s : u"KP "_s }, { 20, QString::number(1000 + n).rightJustified(6) } });
        }
        m_table = plonix::testing::OpenDataTable(u"RELATIE"_s);
    }
    void TearDown() override
    {
        // The table is closed before the dictionary and the directory setting that it was opened
        // with are given up.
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
    ASSERT_TRUE(search.Search(u"12"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    12"_s);
    EXPECT_EQ(search.CurrentKeyText(), u"12"_s);
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kAdminFH));
    // Administration number 1020 belongs to relation 1020 - 1000 = 20.
    ASSERT_TRUE(search.Search(u"1020"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    20"_s);
    // No exact match: the nearest in key order; past the end: the last.
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kName));
    // In capitals the text is "RELATIE 15X", which sorts after "RELATIE 15" and before "RELATIE
    // 16", so the cursor lands on 16.
    ASSERT_TRUE(search.Search(u"relatie 15x"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    16"_s);
    ASSERT_TRUE(search.Search(u"ZZZ"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    30"_s);
    // The six keys are numbered 0 to 5; the first number beyond them is refused.
    EXPECT_FALSE(search.SelectSearchKey(6));
}

TEST_F(RelationQuickSearchTest, ANameTypedInSmallLettersFindsTheNameAsStored)
{
    plonix::testing::AddDataRecord(u"RELATIE"_s, { { 1, u"    40"_s }, { 3, u"Jansen Bloemen"_s }, { 18, u"KP "_s } });
    plonix::testing::AddDataRecord(u"RELATIE"_s, { { 1, u"    41"_s }, { 3, u"JBX Handel"_s }, { 18, u"KP "_s } });
    // Assigning closes the earlier table, so this has to happen before the search object takes its
    // reference.
    m_table = plonix::testing::OpenDataTable(u"RELATIE"_s);
    TRelationQuickSearch search(*m_table);
    ASSERT_TRUE(search.SelectSearchKey(quick_search::kName));
    // Names stored in mixed case make this more than a matter of capitals: compared by character
    // code, "JAN" comes before "JBX" and "JBX" before "Jan", so a plain nearest search would stop
    // at relation 41.
    ASSERT_TRUE(search.Search(u"jan"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    40"_s);
    // The key text shows the name as stored, not the capitals used for searching.
    EXPECT_EQ(search.CurrentKeyText(), u"Jansen Bloemen"_s);
}

TEST_F(RelationQuickSearchTest, TypeFiltersPassOverTheOtherKind)
{
    TRelationQuickSearch search(*m_table);
    search.SelectSearchKey(quick_search::kNumber);
    search.SetTypeFilter(1);
    ASSERT_TRUE(search.Search(u"12"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    13"_s); // the consignor is not listed
    // Moving applies the filter too: from 13 one step back passes over 12 and reaches 11.
    ASSERT_TRUE(search.Move(-1));
    EXPECT_EQ(search.CurrentNumber(), u"    11"_s);
    search.SetTypeFilter(2);
    // Relation 1 is a buyer, so the search runs on to the first record that passes the filter.
    ASSERT_TRUE(search.Search(u"1"_s));
    EXPECT_EQ(search.CurrentNumber(), u"    12"_s);
    ASSERT_TRUE(search.Move(1)); // the only consignor stays current
    EXPECT_EQ(search.CurrentNumber(), u"    12"_s);
}

TEST_F(RelationQuickSearchTest, PagingStopsAtTheEnds)
{
    TRelationQuickSearch search(*m_table);
    search.SelectSearchKey(quick_search::kNumber);
    ASSERT_TRUE(search.Search(u"25"_s));
    // Five records follow 25, so a page of 20 is cut off at 30. Move still returns true, also when
    // the cursor cannot go any further.
    ASSERT_TRUE(search.Move(20));
    EXPECT_EQ(search.CurrentNumber(), u"    30"_s);
    ASSERT_TRUE(search.Move(20));
    EXPECT_EQ(search.CurrentNumber(), u"    30"_s);
    // A full page back gives 30 - 20 = 10; the next would pass the beginning and stops at 1.
    ASSERT_TRUE(search.Move(-20));
    EXPECT_EQ(search.CurrentNumber(), u"    10"_s);
    ASSERT_TRUE(search.Move(-20));
    EXPECT_EQ(search.CurrentNumber(), u"     1"_s);
    // An empty text searches nothing: the cursor stays.
    EXPECT_TRUE(search.Search(QString()));
    EXPECT_EQ(search.CurrentNumber(), u"     1"_s);
}

} // namespace
