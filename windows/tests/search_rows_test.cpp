// The record search's positioning over real tables: the opening position,
// typing to the nearest key (text and number indexes), scrolling past both
// ends, switching the index, the choice, the filter, the linked lookup
// table, the extra line, the edit window's return and the row count rule.

#include "windows/search_rows.h"

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "windows/tests/search_test_support.h"
#include "testing/build_paths.h"

#include <array>
#include <memory>

using namespace search_test;

namespace {

class SearchRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        SetTableMessageHandler([this](const TableMessage &message) { m_messages.append(message.text); });
        m_ids = MakeSearchData(m_dir, plonix::testing::SourcePath(QStringLiteral("windows/tests/search_rows_test.cpp")));
    }
    void TearDown() override
    {
        m_rows.reset();
        m_tables.clear();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        DataDirectory.clear();
    }

    TDbfTb &OpenTable(const QString &name)
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        table->SetIndexNr(1);
        m_tables.push_back(std::move(table));
        return *m_tables.back();
    }

    TSearchRows &Open(const QString &name, int rowCount = 0)
    {
        TDbfTb &table = OpenTable(name);
        TSearchDefinition definition;
        QString message;
        EXPECT_TRUE(ReadSearchDefinition(table, name, definition, message)) << message.toStdString();
        const int rows = rowCount > 0 ? rowCount : SearchRowCount(definition.wantedRows, 1000, 16);
        m_rows = std::make_unique<TSearchRows>(table, std::move(definition), rows);
        return *m_rows;
    }

    TSearchRows &Start(const QString &name, const QString &startText = QString(), int indexNr = 1,
                       std::span<const QString> keys = {}, bool atEnd = false)
    {
        TSearchRows &rows = Open(name);
        rows.Start(indexNr, startText, keys, atEnd);
        return rows;
    }

    // The text of a column of a row, by field number in the index in use.
    static QString Cell(const TSearchRows &rows, int row, int field)
    {
        const std::vector<int> &columns = rows.CurrentColumns();
        const auto at = std::find(columns.begin(), columns.end(), field);
        return at == columns.end() ? QStringLiteral("?") : rows.RowTexts(row).value(int(at - columns.begin()));
    }
    static QString FirstCode(const TSearchRows &rows) { return Cell(rows, 1, 1); }

    plonix::testing::TempDataDirectory m_dir;
    SearchTables m_ids;
    std::vector<std::unique_ptr<TDbfTb>> m_tables;
    std::unique_ptr<TSearchRows> m_rows;
    QStringList m_messages;
};

TEST(SearchRowCountTest, FollowsTheDictionaryWithinTheScreenAndNeverAbove59)
{
    struct Case {
        int wanted, screen, rowHeight, expected;
    };
    const Case cases[] = {
        {0, 768, 16, 9},     // nothing asked: nine rows
        {2, 768, 16, 9},     // two or fewer: nine rows
        {3, 768, 16, 3},     // a short list
        {20, 768, 16, 20},   // fits in 80% of the screen (38 rows)
        {40, 768, 16, 9},    // does not fit: nine rows
        {60, 2400, 16, 59},  // a tall screen: never above 59
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SearchRowCount(c.wanted, c.screen, c.rowHeight), c.expected) << c.wanted << " " << c.screen;
        // A filtered selection falls back on ten rows instead of nine.
        EXPECT_EQ(SearchRowCount(c.wanted, c.screen, c.rowHeight, 10), c.expected == 9 ? 10 : c.expected)
            << c.wanted << " " << c.screen;
    }
}

TEST_F(SearchRowsTest, OpensOnTheFirstUsedRecordNeverOnABlankOne)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    EXPECT_EQ(rows.RowCount(), 12);  // the first index record asks for 12
    EXPECT_EQ(rows.FilledRows(), 12);
    EXPECT_EQ(FirstCode(rows), Code(1));
    EXPECT_EQ(Cell(rows, 12, 1), Code(12));
    EXPECT_EQ(rows.IndexNr(), 1);
    EXPECT_EQ(rows.LastIndexNr(), 3);
}

TEST_F(SearchRowsTest, TypingPositionsOnTheFirstKeyAtOrAfterTheText)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    struct Case {
        const char *typed;
        QString first;
    };
    const Case cases[] = {
        {"A1", Code(10)},   // a leading part of the key
        {"a2", Code(20)},   // typed in lower case
        {"A105", Code(11)}, // between two keys: the next one
        {"A30", Code(30)},  // the last key exactly
        {"B", Code(1)},     // past every key: back to the first record
        {"", Code(1)},      // an empty box: the first record
    };
    for (const Case &c : cases) {
        rows.SearchTypedText(QString::fromLatin1(c.typed));
        EXPECT_EQ(FirstCode(rows), c.first) << c.typed;
        EXPECT_EQ(rows.CurrentRow(), 1);
    }
}

TEST_F(SearchRowsTest, ANumberIndexRightAlignsTheTypedDigits)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    ASSERT_TRUE(rows.SwitchIndex(2));
    ASSERT_TRUE(rows.SwitchIndex(2));
    ASSERT_EQ(rows.IndexNr(), 3);
    rows.SearchTypedText(QStringLiteral("12"));  // "    12": the first number from 12 is 15
    EXPECT_EQ(Cell(rows, 1, 1), Code(3));
    rows.SearchTypedText(QStringLiteral("100"));
    EXPECT_EQ(Cell(rows, 1, 1), Code(20));
    // A start text that looks like a number opens on the number index.
    TSearchRows &started = Start(QStringLiteral("ZKCODE"), QStringLiteral("    40"));
    EXPECT_EQ(started.IndexNr(), 3);
    EXPECT_EQ(Cell(started, 1, 1), Code(8));
    // Any other start text opens on a text index, leading blanks dropped.
    TSearchRows &text = Start(QStringLiteral("ZKCODE"), QStringLiteral("  a05"));
    EXPECT_EQ(text.IndexNr(), 1);
    EXPECT_EQ(FirstCode(text), Code(5));
}

TEST_F(SearchRowsTest, OpensOnGivenKeyValuesInTheFirstIndex)
{
    const std::array<QString, 1> key{Code(7)};
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"), QString(), 2, key);
    EXPECT_EQ(rows.IndexNr(), 1);
    EXPECT_EQ(FirstCode(rows), Code(7));
    // With "start at the end" the start record stands at the bottom of the
    // records before it, and a blank record above them is not shown.
    const std::array<QString, 1> early{Code(2)};
    TSearchRows &atEnd = Start(QStringLiteral("ZKCODE"), QString(), 1, early, true);
    EXPECT_EQ(atEnd.CurrentRow(), 2);
    EXPECT_EQ(FirstCode(atEnd), Code(1));
    EXPECT_EQ(Cell(atEnd, 2, 1), Code(2));
    TSearchRows &last = Start(QStringLiteral("ZKCODE"), QString(), 1, {}, true);
    EXPECT_EQ(last.CurrentRow(), 11);
    EXPECT_EQ(Cell(last, 11, 1), Code(30));
}

TEST_F(SearchRowsTest, ScrollsByLinePageAndEndsAndRefusesPastEitherEnd)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    EXPECT_FALSE(rows.LineScroll(1)) << "above the first record";
    EXPECT_FALSE(rows.PageScroll(1));
    EXPECT_FALSE(rows.GoToFirstPage());
    ASSERT_TRUE(rows.PageScroll(2));  // the former last row becomes the first
    EXPECT_EQ(FirstCode(rows), Code(12));
    ASSERT_TRUE(rows.PageScroll(1));  // and back: the former first row is the last
    EXPECT_EQ(Cell(rows, 12, 1), Code(12));
    EXPECT_EQ(FirstCode(rows), Code(1));
    for (int i = 1; i < 12; ++i) {
        ASSERT_TRUE(rows.LineScroll(2));
    }
    EXPECT_EQ(rows.CurrentRow(), 12);
    ASSERT_TRUE(rows.LineScroll(2));  // at the last row the rows move up
    EXPECT_EQ(FirstCode(rows), Code(2));
    EXPECT_EQ(Cell(rows, 12, 1), Code(13));
    ASSERT_TRUE(rows.GoToLastPage());  // End: the last record alone in row 1
    EXPECT_EQ(rows.FilledRows(), 1);
    EXPECT_EQ(FirstCode(rows), Code(30));
    EXPECT_FALSE(rows.GoToLastPage()) << "End with fewer than two rows";
    EXPECT_FALSE(rows.PageScroll(2));
    ASSERT_TRUE(rows.LineScroll(2));  // onto an empty row
    EXPECT_FALSE(rows.Choose(0).has_value()) << "no record in that row";
    ASSERT_TRUE(rows.GoToFirstPage());
    EXPECT_EQ(FirstCode(rows), Code(1));
}

TEST_F(SearchRowsTest, SwitchingTheIndexKeepsTheCurrentRecordOnTop)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    EXPECT_FALSE(rows.SwitchIndex(1)) << "no index before the first";
    rows.SetCurrentRow(3);
    ASSERT_TRUE(rows.SwitchIndex(2));
    EXPECT_EQ(rows.IndexNr(), 2);
    EXPECT_EQ(rows.CurrentColumns(), (std::vector<int>{2, 1}));
    EXPECT_EQ(Cell(rows, 1, 1), Code(3));
    EXPECT_EQ(Cell(rows, 2, 1), Code(2));  // names run the other way
    ASSERT_TRUE(rows.SwitchIndex(2));
    EXPECT_FALSE(rows.SwitchIndex(2)) << "no index after the last";
}

TEST_F(SearchRowsTest, TheChoiceGivesThePaddedKeyAndFieldAndLeavesTheTableOnIt)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    rows.SetCurrentRow(5);
    const auto choice = rows.Choose(2);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->keyText, Padded(Code(5), 6));
    EXPECT_EQ(choice->chosenKey, (std::vector<QString>{Padded(Code(5), 6)}));
    EXPECT_EQ(choice->fieldText, Padded(QStringLiteral("Naam 26"), 20));
    EXPECT_EQ(m_tables.back()->GetFieldText(1), Code(5));
    EXPECT_TRUE(rows.Choose(99)->fieldText.isEmpty()) << "no such field: no field text";
}

TEST_F(SearchRowsTest, TheExtraLineShowsItsFieldsForTheRowsRecord)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    ASSERT_TRUE(rows.SwitchIndex(2));
    EXPECT_EQ(rows.Definition().extraLineFields, (std::vector<int>{4, 3}));
    rows.SearchTypedText(QStringLiteral("NAAM 05"));  // A26
    EXPECT_EQ(rows.ExtraLineTexts(1), (QStringList{QStringLiteral("G2"), QStringLiteral("   130")}));
    EXPECT_TRUE(rows.ExtraLineTexts(rows.FilledRows() + 1).isEmpty());
    EXPECT_EQ(Cell(rows, 1, 1), Code(26)) << "reading the extra line leaves the rows where they were";
}

TEST_F(SearchRowsTest, AFilterListsOnlyItsRecordsOnTheIndexesItStarts)
{
    TSearchRows &rows = Open(QStringLiteral("ZKREGEL"));
    rows.SetFilter(QStringLiteral("100001"), 1, 1);
    rows.Start(1, QString(), {}, false);
    EXPECT_EQ(rows.FirstIndexNr(), 1);
    EXPECT_EQ(rows.LastIndexNr(), 2);
    EXPECT_EQ(rows.CurrentColumns(), (std::vector<int>{2, 3, 1002})) << "the filter field is not shown";
    EXPECT_EQ(rows.FilledRows(), 4);
    // Typed text covers the line number only, right-aligned.
    rows.SearchTypedText(QStringLiteral("3"));
    EXPECT_EQ(Cell(rows, 1, 2), QStringLiteral("  3"));
    rows.SearchTypedText(QStringLiteral("9"));  // past the last line: the last line
    EXPECT_EQ(Cell(rows, 1, 2), QStringLiteral("  4"));
    EXPECT_EQ(rows.FilledRows(), 1);
    ASSERT_TRUE(rows.GoToFirstPage());
    ASSERT_TRUE(rows.GoToLastPage());
    EXPECT_EQ(Cell(rows, 1, 2), QStringLiteral("  4"));

    // A value no record holds lists nothing, whatever is done.
    rows.SetFilterValue(TSearchRows::NoPartnerValue());
    rows.SearchTypedText(QString());
    EXPECT_EQ(rows.FilledRows(), 0);
    rows.SearchTypedText(QStringLiteral("1"));
    EXPECT_EQ(rows.FilledRows(), 0);
    EXPECT_FALSE(rows.GoToLastPage());
    EXPECT_FALSE(rows.PageScroll(2));
}

TEST_F(SearchRowsTest, AFilterFieldThatStartsNoIndexLeavesEveryIndexAndColumn)
{
    TSearchRows &rows = Open(QStringLiteral("ZKREGEL"));
    rows.SetFilter(Padded(Code(1), 6), 3, 1);
    rows.Start(1, QString(), {}, false);
    EXPECT_EQ(rows.FirstIndexNr(), 1);
    EXPECT_EQ(rows.LastIndexNr(), 3);
    EXPECT_EQ(rows.CurrentColumns(), (std::vector<int>{1, 2, 3, 1002}));
    EXPECT_EQ(rows.FilledRows(), 1) << "order 100001 line 2 alone holds A01";
    for (int r = 1; r <= rows.FilledRows(); ++r) {
        EXPECT_EQ(Cell(rows, r, 3), Code(1));
    }
}

// Products of the default dictionary: PRNR (7) and the supplier PRRLNRLEV
// (6) hold numbers right-aligned, the index on UPPER(PROMS) text. Products
// 1..50, a blank (free) record first; supplier n % 4 + 1; field 39 "J"
// (active) except for every third product and product 50; two products
// with a name that begins with a number.
void MakeProducts()
{
    CreateTable(QStringLiteral("PROD"));
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(QStringLiteral("PROD.DBF"));
    table.Open();
    table.Append();
    table.Post();
    for (int n = 1; n <= 50; ++n) {
        table.Append();
        table.SetFieldText(1, QString::number(n).rightJustified(7, QLatin1Char(' ')));
        const QString name = n == 12 ? QStringLiteral("12 Rozen")
                             : n == 5 ? QStringLiteral("5 Tulpen")
                                      : QStringLiteral("Product %1").arg(n, 2, 10, QLatin1Char('0'));
        table.SetFieldText(3, name);
        table.SetFieldText(21, QString::number(n % 4 + 1).rightJustified(6, QLatin1Char(' ')));
        table.SetFieldText(39, n % 3 == 0 || n == 50 ? QStringLiteral("N") : QStringLiteral("J"));
        table.Post();
    }
}

// Relations of the default dictionary: RLNR (6) right-aligned, 1..20.
void MakeRelations()
{
    CreateTable(QStringLiteral("RELATIE"));
    std::vector<QStringList> relations;
    for (int n = 1; n <= 20; ++n) {
        relations.push_back({QString::number(n).rightJustified(6, QLatin1Char(' ')),
                             QStringLiteral("ZC%1").arg(n), QStringLiteral("Relatie %1").arg(n)});
    }
    AddRecords(QStringLiteral("RELATIE"), relations);
}

TEST_F(SearchRowsTest, ANumberTypedOnAKeyOfNumbersIsSoughtRightAlignedInTheFieldsWidth)
{
    MakeProducts();
    MakeRelations();
    struct Case {
        const char *table;
        int index;
        const char *typed;
        int field;         // the column that tells the first row
        const char *first; // its text, trimmed
    };
    const Case cases[] = {
        {"PROD", 1, "42", 1, "42"},
        {"PROD", 1, "7", 1, "7"},
        {"PROD", 1, " 13 ", 1, "13"},    // blanks around the number
        {"PROD", 1, "100", 1, "1"},      // past every number: the first product
        {"RELATIE", 1, "13", 1, "13"},
        {"RELATIE", 1, "2", 1, "2"},
        {"PROD", 6, "3", 21, "3"},       // the supplier part of supplier + product
        {"PROD", 5, "5", 3, "5 Tulpen"}, // a text key: as typed
        {"PROD", 5, "12", 3, "12 Rozen"},
        {"PROD", 5, "PRODUCT 4", 3, "Product 40"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.index) + " '" + c.typed + "'");
        TSearchRows &rows = Start(QString::fromLatin1(c.table), QString(), c.index);
        ASSERT_EQ(rows.IndexNr(), c.index);
        rows.SearchTypedText(QString::fromLatin1(c.typed));
        EXPECT_EQ(Cell(rows, 1, c.field).trimmed(), QString::fromLatin1(c.first));
    }
    // A start text as a record window passes it, without its leading blanks.
    TSearchRows &started = Start(QStringLiteral("PROD"), QStringLiteral("42"));
    EXPECT_EQ(started.IndexNr(), 1);
    EXPECT_EQ(FirstCode(started).trimmed(), QStringLiteral("42"));
    TSearchRows &relation = Start(QStringLiteral("RELATIE"), QStringLiteral("13"));
    EXPECT_EQ(FirstCode(relation).trimmed(), QStringLiteral("13"));
}

// Field 39 leads no index of PROD: the search walks the index in use and
// lists only the active products, on every index.
TEST_F(SearchRowsTest, AFilterOnAFieldThatLeadsNoIndexWalksTheIndexPastOtherValues)
{
    MakeProducts();
    auto active = [](int n) { return n % 3 != 0 && n != 50; };
    std::vector<int> listed;
    for (int n = 1; n <= 50; ++n) {
        if (active(n)) {
            listed.push_back(n);
        }
    }
    TSearchRows &rows = Open(QStringLiteral("PROD"));
    rows.SetFilter(QStringLiteral("J"), 39, 1);
    rows.Start(1, QString(), {}, false);
    EXPECT_EQ(rows.FirstIndexNr(), 1);
    EXPECT_EQ(rows.LastIndexNr(), 12);
    EXPECT_EQ(rows.CurrentColumns(), (std::vector<int>{1, 3, 31}));
    auto number = [&rows](int row) { return Cell(rows, row, 1).trimmed().toInt(); };
    auto page = [&rows, &number]() {
        std::vector<int> shown;
        for (int r = 1; r <= rows.FilledRows(); ++r) {
            shown.push_back(number(r));
        }
        return shown;
    };
    const int rowCount = rows.RowCount();
    ASSERT_EQ(rowCount, 15);
    EXPECT_EQ(page(), std::vector<int>(listed.begin(), listed.begin() + rowCount));

    // Scrolling: a line, a page down and back up, both ends.
    for (int r = 1; r < rowCount; ++r) {
        ASSERT_TRUE(rows.LineScroll(2));
    }
    ASSERT_TRUE(rows.LineScroll(2));
    EXPECT_EQ(page(), std::vector<int>(listed.begin() + 1, listed.begin() + 1 + rowCount));
    ASSERT_TRUE(rows.LineScroll(1));
    ASSERT_TRUE(rows.GoToFirstPage());
    EXPECT_EQ(number(1), 1);
    ASSERT_TRUE(rows.PageScroll(2));
    EXPECT_EQ(page(), std::vector<int>(listed.begin() + rowCount - 1, listed.begin() + 2 * rowCount - 1));
    ASSERT_TRUE(rows.PageScroll(1));
    EXPECT_EQ(page(), std::vector<int>(listed.begin(), listed.begin() + rowCount));
    ASSERT_TRUE(rows.GoToLastPage());
    EXPECT_EQ(page(), std::vector<int>{49}) << "the last active product alone in row 1";
    EXPECT_FALSE(rows.PageScroll(2));
    ASSERT_TRUE(rows.LineScroll(1));
    EXPECT_EQ(page(), (std::vector<int>{47, 49}));

    // Typing: an inactive number gives the next active one, a number past
    // the last active product that product.
    struct Typed {
        const char *typed;
        int first;
    };
    const Typed typed[] = {{"42", 43}, {"3", 4}, {"48", 49}, {"50", 49}, {"", 1}};
    for (const Typed &t : typed) {
        rows.SearchTypedText(QString::fromLatin1(t.typed));
        EXPECT_EQ(number(1), t.first) << t.typed;
        for (int r = 1; r <= rows.FilledRows(); ++r) {
            EXPECT_TRUE(active(number(r))) << t.typed << " row " << r;
        }
    }

    // Another index: the names, still only the active products.
    rows.SearchTypedText(QStringLiteral("45"));  // 46 on top
    ASSERT_TRUE(rows.SwitchIndex(2));
    ASSERT_TRUE(rows.ShowIndex(5));
    EXPECT_EQ(number(1), 46);
    rows.SearchTypedText(QStringLiteral("PRODUCT 3"));
    EXPECT_EQ(number(1), 31) << "Product 30 is not active";
    rows.SearchTypedText(QStringLiteral("12"));
    EXPECT_EQ(Cell(rows, 1, 3), QStringLiteral("5 Tulpen")) << "12 Rozen is not active";
    rows.SetCurrentRow(2);
    const auto choice = rows.Choose(39);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->fieldText, QStringLiteral("J"));
    EXPECT_EQ(choice->keyText, QStringLiteral("      1")) << "Product 01 follows 5 Tulpen";

    // The other value lists the other records; a value nobody holds nothing.
    TSearchRows &inactive = Open(QStringLiteral("PROD"));
    inactive.SetFilter(QStringLiteral("N"), 39, 1);
    inactive.Start(1, QString(), {}, true);
    EXPECT_EQ(inactive.CurrentRow(), 14);
    EXPECT_EQ(Cell(inactive, 14, 1).trimmed(), QStringLiteral("50"));
    EXPECT_EQ(Cell(inactive, 1, 1).trimmed(), QStringLiteral("12")) << "the rows above hold 12 .. 48";
    TSearchRows &none = Open(QStringLiteral("PROD"));
    none.SetFilter(QStringLiteral("X"), 39, 1);
    none.Start(1, QString(), {}, false);
    EXPECT_EQ(none.FilledRows(), 0);
    none.SearchTypedText(QStringLiteral("4"));
    EXPECT_EQ(none.FilledRows(), 0);
    EXPECT_FALSE(none.GoToLastPage());
    EXPECT_FALSE(none.LineScroll(1));
}

TEST_F(SearchRowsTest, ALinkedTableFillsItsColumnsAndBlanksAMissingRecord)
{
    TSearchRows &rows = Open(QStringLiteral("ZKREGEL"));
    rows.SetFilter(QStringLiteral("100001"), 1, 1);
    rows.Start(1, QString(), {}, false);
    EXPECT_TRUE(Cell(rows, 1, 1002).isEmpty()) << "no linked table yet";
    TDbfTb &codes = OpenTable(QStringLiteral("ZKCODE"));
    const int fieldCount = rows.Definition().fieldCount;
    rows.LinkTable(codes, QStringLiteral("ZKCODE"), TKeyFields{1, 3});
    const int v = fieldCount + 1;  // the first virtual field
    ASSERT_EQ(rows.CurrentColumns().back(), v);
    EXPECT_EQ(rows.ColumnHeader(v), QStringLiteral("Naam"));
    EXPECT_EQ(rows.FieldWidth(v), 20);
    EXPECT_EQ(Cell(rows, 1, v), QStringLiteral("Naam 28"));  // line 1: A03
    EXPECT_EQ(Cell(rows, 2, v), QStringLiteral("Naam 30"));  // line 2: A01
    EXPECT_TRUE(Cell(rows, 4, v).isEmpty()) << "X99 has no code record";
    EXPECT_EQ(codes.RecNo() == 0 || codes.State() == plonix::dbase::CursorState::Browse, true)
        << "the lookup never edits the linked table";
}

TEST_F(SearchRowsTest, RowKeyTextIsWhatTheLowerPartnerFiltersOn)
{
    TSearchRows &rows = Start(QStringLiteral("ZKORDER"));
    EXPECT_EQ(rows.RowKeyText(2, TKeyFields{1, 1}), std::optional<QString>(QStringLiteral("100002")));
    EXPECT_FALSE(rows.RowKeyText(4, TKeyFields{1, 1}).has_value());
}

TEST_F(SearchRowsTest, TheEditWindowsReturnStartsOnTheSavedRecordOrGoesBack)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    rows.SearchTypedText(QStringLiteral("A10"));
    rows.SetCurrentRow(2);
    const auto edit = rows.PrepareEdit(2);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->size(), 9);
    EXPECT_EQ(edit->at(0), Padded(Code(11), 6));
    // A new record by another handle, as the edit window writes it.
    AddRecords(QStringLiteral("ZKCODE"), {{QStringLiteral("A155"), QStringLiteral("Nieuw")}});
    m_tables.front()->Engine().Refresh();
    const std::array<QString, 1> saved{QStringLiteral("A155")};
    rows.EditWindowDone(saved);
    EXPECT_EQ(FirstCode(rows), QStringLiteral("A155"));
    // Blank key values (a delete): back to where the edit started.
    const std::array<QString, 1> none{};
    rows.EditWindowDone(none);
    EXPECT_EQ(FirstCode(rows), Code(11));
    // An empty row: only a new record (kind 1) may be made there.
    ASSERT_TRUE(rows.GoToLastPage());
    rows.SetCurrentRow(3);
    EXPECT_FALSE(rows.PrepareEdit(2).has_value());
    const auto fresh = rows.PrepareEdit(1);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(std::all_of(fresh->begin(), fresh->end(), [](const QString &v) { return v.isEmpty(); }));
}

TEST_F(SearchRowsTest, GoToKeyValuesOnlyMovesToARecordThatIsThere)
{
    TSearchRows &rows = Start(QStringLiteral("ZKCODE"));
    const std::array<QString, 1> there{Code(20)};
    EXPECT_TRUE(rows.GoToKeyValues(there, 0));
    EXPECT_EQ(FirstCode(rows), Code(20));
    const std::array<QString, 1> missing{QStringLiteral("A999")};
    EXPECT_FALSE(rows.GoToKeyValues(missing, 0));
    EXPECT_EQ(FirstCode(rows), Code(20));
    const std::array<QString, 1> blank{};
    EXPECT_FALSE(rows.GoToKeyValues(blank, 0));
}

TEST_F(SearchRowsTest, DictionaryTroubleIsReportedInTheWindowsWords)
{
    TSearchDefinition definition;
    QString message;
    TDbfTb &wrong = OpenTable(QStringLiteral("ZKFOUT"));
    EXPECT_FALSE(ReadSearchDefinition(wrong, QStringLiteral("ZKFOUT"), definition, message));
    EXPECT_EQ(message, QStringLiteral(" Aantal Indexen Wijkt af van Definitie voor Bestand ZKFOUT  "));
    EXPECT_FALSE(ReadSearchDefinition(wrong, QStringLiteral("ONBEKEND"), definition, message));
    EXPECT_EQ(message, QStringLiteral("Geen Bestands Definitie gevonden voor Bestand ONBEKEND"));
    TDbfTb &codes = OpenTable(QStringLiteral("ZKCODE"));
    ASSERT_TRUE(ReadSearchDefinition(codes, QStringLiteral("ZKCODE"), definition, message));
    EXPECT_EQ(definition.editKind, 1);
    EXPECT_EQ(definition.deleteKind, 2);
    EXPECT_EQ(definition.caption, QStringLiteral("Zoekcodes"));
}

}  // namespace
