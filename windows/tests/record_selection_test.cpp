// The record selection over a real table and a real selection table: marks,
// "Alles", Shift runs, the filter, the opening position, and who owns the
// selection table's files.

#include "windows/record_selection.h"

#include "platform/os/system_info.h"

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs TRecordSelectionRows against real files in a temporary data directory, so marks, scrolling
// and file ownership are checked end to end. SetUp builds a dictionary, creates and fills SELTEST
// from it and reads the selection definition; each test then opens a window on that shared
// m_table, through Open() or by constructing the rows itself when a filter or start at the end is
// needed. The selection table is either made by the window or handed in by the test, and which of
// the two it is decides who removes its files. Tests look at the page through Code() and Marks().
// TearDown must undo the process-wide state: the globals, the message handler and TMPDIR.
class RecordSelectionTest : public ::testing::Test {
protected:
    // The order matters: TMPDIR is redirected before a work file can be made, and the dictionary
    // is built and opened before SELTEST's fields and indexes are read from it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // An unset TMPDIR and an empty one both read as an empty value, so whether it was set is
        // kept apart for TearDown.
        m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        m_oldTmp = qgetenv("TMPDIR");
        m_tempFolder = m_dir.Root() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(m_tempFolder));
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder));

        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        // The handler captures this fixture, so it must be taken away before the fixture is
        // destroyed.
        SetTableMessageHandler([this](const TableMessage &message) { m_messages.append(message.text); });
        const QString here = plonix::testing::SourcePath(QStringLiteral("windows/tests"));
        QStringList files = DictionaryTextFiles(here + QStringLiteral("/../../dictionary"));
        files.append(here + QStringLiteral("/fixtures/record_selection_tables.txt"));
        BuildDictionaryTable(files, m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);

        m_tableId = TableNames->Add(QStringLiteral("SELTEST"));
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("SELTEST"), definition.fields));
        IndexDefsFromDictionary(QStringLiteral("SELTEST"), definition.indexes);
        plonix::dbase::DbfTable::Create(m_dir.FilePath(QStringLiteral("SELTEST.DBF")), definition, true);
        m_table.SetDatabaseName(DataDirectory);
        m_table.SetTableName(QStringLiteral("SELTEST.DBF"));
        m_table.Open();
        // G1 with codes C01..C25, G2 with D01..D05, and one blank (free) record.
        for (int n = 1; n <= 30; ++n) {
            // Names count down while codes count up, so the two indexes run in opposite order: n =
            // 1 gives G1, C01, "Naam 30"; n = 26 gives G2, D01, "Naam 05"; n = 30 gives G2, D05,
            // "Naam 01".
            const bool first = n <= 25;
            AddRecord(first ? QStringLiteral("G1") : QStringLiteral("G2"),
                      QStringLiteral("%1%2").arg(first ? QLatin1Char('C') : QLatin1Char('D')).arg(first ? n : n - 25, 2,
                                                                                               10, QLatin1Char('0')),
                      QStringLiteral("Naam %1").arg(31 - n, 2, 10, QLatin1Char('0')));
        }
        // The 31st record has no group or code. The windows must leave it out, which is why the
        // tests count 30 records.
        AddRecord(QString(), QString(), QString());
        m_table.SetIndexNr(1);
        m_table.First();
        ASSERT_TRUE(ReadSelectionDefinition(m_table, QStringLiteral("SELTEST"), m_definition, m_message))
            << m_message.toStdString();
    }
    // GoogleTest calls this even when an assertion in SetUp failed, so it has to cope with a setup
    // that stopped halfway.
    void TearDown() override
    {
        m_table.Close();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        DataDirectory.clear();
        if (m_hadTmp) {
            qputenv("TMPDIR", m_oldTmp);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    void AddRecord(const QString &group, const QString &code, const QString &name)
    {
        m_table.Append();
        m_table.SetFieldText(1, group);
        m_table.SetFieldText(2, code);
        m_table.SetFieldText(3, name);
        m_table.Post();
    }

    // Without a given table the window makes its own selection table. A failed construction is
    // reported here and gives null, so callers check the result before using it.
    std::unique_ptr<TRecordSelectionRows> Open(TRcSlTb *given = nullptr, int indexNr = 1,
                                               std::span<const QString> keys = {})
    {
        bool ok = false;
        auto rows = std::make_unique<TRecordSelectionRows>(nullptr, m_table, m_tableId, given, m_definition, ok);
        EXPECT_TRUE(ok);
        if (!ok) {
            return nullptr;
        }
        rows->Start(indexNr, QString(), keys);
        return rows;
    }

    // The code (field 2) of a row, wherever the index in use shows it.
    static QString Code(const TRecordSelectionRows &rows, int row)
    {
        // Columns hold field numbers in the order of the index in use, so the place of field 2
        // shifts: {1, 2, 3} gives position 1, {3, 1, 2} gives 2 and, under a group filter, {2, 3}
        // gives 0.
        const auto &columns = rows.CurrentColumns();
        const auto at = std::find(columns.begin(), columns.end(), 2) - columns.begin();
        return rows.RowTexts(row).value(qsizetype(at)).trimmed();
    }
    // Gives one character for each row of the window, filled or not, so a list of five records on
    // ten rows still yields ten characters.
    static QString Marks(const TRecordSelectionRows &rows)
    {
        QString marks;
        for (int r = 1; r <= rows.RowCount(); ++r) {
            marks += rows.Marked(r) ? QLatin1Char('x') : QLatin1Char('.');
        }
        return marks;
    }
    // The files in the temporary folder and in the user's own folder in it,
    // where the work files are made.
    QStringList TempFiles() const
    {
        return QDir(m_tempFolder).entryList(QDir::Files) +
               QDir(plonix::os::PrivateTempDirectory()).entryList(QDir::Files);
    }

    // Declared first and therefore destroyed last, after the table whose files lie in it.
    plonix::testing::TempDataDirectory m_dir;
    QString m_tempFolder;
    bool m_hadTmp = false;
    QByteArray m_oldTmp;
    QStringList m_messages;
    int m_tableId = -1;
    TDbfTb m_table;
    TSelectionDefinition m_definition;
    QString m_message;
};

TEST_F(RecordSelectionTest, TheDictionaryGivesCaptionColumnsAndKeys)
{
    EXPECT_EQ(m_definition.caption, QStringLiteral("Selectietabel"));
    ASSERT_EQ(m_definition.indexes.size(), 2u);
    EXPECT_EQ(m_definition.indexes[0].columns, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_definition.indexes[0].keyWidth, 10);
    EXPECT_EQ(m_definition.indexes[1].columns, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(m_definition.ColumnHeader(3), QStringLiteral("Naam"));
    EXPECT_EQ(m_definition.wantedRows, 10);

    TSelectionDefinition none;
    EXPECT_FALSE(ReadSelectionDefinition(m_table, QStringLiteral("ONBEKEND"), none, m_message));
    EXPECT_EQ(m_message, QStringLiteral("Geen Bestands Definitie gevonden voor Bestand ONBEKEND"));
}

TEST_F(RecordSelectionTest, ScrollsThroughTheListSkippingTheFreeRecord)
{
    auto rows = Open();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->Caption(), QStringLiteral("Selecteer Selectietabel"));
    EXPECT_EQ(rows->FilledRows(), 10);
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C01"));
    // Refused although the blank record sorts before C01: it does not count as a row to scroll to.
    EXPECT_FALSE(rows->LineScroll(1));
    // A page down makes the former last row the first, so C10 moves from row 10 to row 1.
    ASSERT_TRUE(rows->PageScroll(2));
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C10"));
    ASSERT_TRUE(rows->GoToLastPage());
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("D05"));
    EXPECT_EQ(rows->FilledRows(), 1);
    EXPECT_FALSE(rows->GoToLastPage());
    ASSERT_TRUE(rows->PageScroll(1));  // the former first row becomes the last
    EXPECT_EQ(Code(*rows, 10), QStringLiteral("D05"));
    rows->SetCurrentRow(10);
    EXPECT_FALSE(rows->LineScroll(2));
    // D05 is the 30th listed record; with it in row 10, row 1 holds the 21st, C21. The refused
    // scroll left the page as it was.
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C21"));
    ASSERT_TRUE(rows->GoToFirstPage());
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C01"));

    // The text is matched against group and code together, so the blanks after "g1" fill out the
    // group before the code starts. Case is ignored, and the first key from "G1  C2" on is C20.
    rows->SearchTypedText(QStringLiteral("g1  c2"));
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C20"));
    ASSERT_TRUE(rows->SwitchIndex(2));  // by name: C20 is "Naam 11"
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C20"));
    // C19 is "Naam 12", the next name after C20's "Naam 11".
    EXPECT_EQ(Code(*rows, 2), QStringLiteral("C19"));
    // There are only two indexes, so there is none after the second.
    EXPECT_FALSE(rows->SwitchIndex(2));
}

TEST_F(RecordSelectionTest, TogglesWriteTheKeysAtOnceAndAllesSelectsOrClearsEverything)
{
    auto rows = Open();
    ASSERT_TRUE(rows);
    rows->SetCurrentRow(3);
    ASSERT_TRUE(rows->ToggleCurrent());
    EXPECT_EQ(Marks(*rows), QStringLiteral("..x......."));
    EXPECT_EQ(rows->SelectionTable().SelectionCount(), 1);
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C01"));  // the list did not move
    ASSERT_TRUE(rows->ToggleCurrent());
    EXPECT_EQ(rows->SelectionTable().SelectionCount(), 0);

    // Nothing selected: "Alles" takes every listed record; again: none.
    rows->PageScroll(2);
    rows->ToggleAll();
    EXPECT_EQ(rows->SelectionTable().SelectionCount(), 30);
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C01"));
    EXPECT_EQ(Marks(*rows), QStringLiteral("xxxxxxxxxx"));
    rows->ToggleAll();
    EXPECT_EQ(rows->SelectionTable().SelectionCount(), 0);
    EXPECT_EQ(Marks(*rows), QStringLiteral(".........."));

    rows->SetCurrentRow(5);
    rows->GoToLastPage();
    // The last page holds D05 alone in row 1, so row 2 has no record to mark.
    rows->SetCurrentRow(2);  // an empty row
    EXPECT_FALSE(rows->ToggleCurrent());
}

TEST_F(RecordSelectionTest, AShiftClickRunTakesTheMarkOfItsNeighbour)
{
    auto rows = Open();
    ASSERT_TRUE(rows);
    rows->ToggleRun(4);  // nothing marked: only the clicked row
    EXPECT_EQ(Marks(*rows), QStringLiteral("...x......"));
    // Row 4 now differs from the unmarked row 3 above it and takes that row's state, which leaves
    // the page without marks for the next step.
    rows->ToggleRun(4);
    rows->SetCurrentRow(1);
    rows->ToggleCurrent();
    rows->ToggleRun(4);  // row 1 marked above: rows 2 to 4 follow it
    EXPECT_EQ(Marks(*rows), QStringLiteral("xxxx......"));
    EXPECT_EQ(rows->CurrentRow(), 4);
    rows->ToggleRun(2);  // nothing differs above: rows 2..4 take row 5's mark
    EXPECT_EQ(Marks(*rows), QStringLiteral("x........."));
}

TEST_F(RecordSelectionTest, TheWindowsOwnTableGoesUnlessTheRequesterTakesIt)
{
    {
        auto rows = Open();
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->OwnsTable());
        rows->ToggleCurrent();
        // Shows that there are files while the window lives; without this the check for an empty
        // folder after the block would prove nothing.
        EXPECT_FALSE(TempFiles().isEmpty());
    }
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(QLatin1Char(' ')).toStdString();

    std::unique_ptr<TRcSlTb> taken;
    {
        auto rows = Open();
        ASSERT_TRUE(rows);
        rows->ToggleCurrent();
        // Ownership passes to the caller, so the table and its files outlive the window that ends
        // with this block.
        taken = rows->TakeSelectionTable();
        EXPECT_FALSE(rows->OwnsTable());
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->SelectionCount(), 1);
    // The files go only when the new owner lets go of the table.
    taken.reset();
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(RecordSelectionTest, ARequestersTableKeepsItsMarksAndTheWindowStartsOnTheFirstSelected)
{
    bool ok = false;
    TRcSlTb selection(nullptr, ok, m_tableId);
    ASSERT_TRUE(ok);
    {
        auto rows = Open(&selection);
        ASSERT_TRUE(rows);
        EXPECT_FALSE(rows->OwnsTable());
        rows->PageScroll(2);  // C10 on top
        rows->SetCurrentRow(3);
        rows->ToggleCurrent();  // C12
        // A table that belongs to the requester cannot be taken over, so the window hands out
        // nothing.
        EXPECT_EQ(rows->TakeSelectionTable(), nullptr);
    }
    TSltlArr first;
    ASSERT_TRUE(selection.FirstSelection(first));
    // The key values count from zero: first[0] is the group, first[1] the code.
    EXPECT_EQ(first[1].trimmed(), QStringLiteral("C12"));
    // Reopened on the first selected key: that record with the one above it.
    auto rows = Open(&selection, 2, std::span<const QString>(first).first(2));
    ASSERT_TRUE(rows);
    // The keys are group and code, yet the window stays on the name index: the record is found by
    // its key and then shown in name order.
    EXPECT_EQ(rows->IndexNr(), 2);
    EXPECT_EQ(Code(*rows, 2), QStringLiteral("C12"));
    EXPECT_EQ(Code(*rows, 1), QStringLiteral("C13"));  // by name, C13 comes first
    // C12 is marked because the second window reads the same selection table the first one wrote
    // to.
    EXPECT_EQ(Marks(*rows), QStringLiteral(".x........"));
}

TEST_F(RecordSelectionTest, AFilterListsAndSelectsOnlyItsRecordsButClearsEverything)
{
    bool ok = false;
    TRcSlTb selection(nullptr, ok, m_tableId);
    ASSERT_TRUE(ok);
    const std::array<QString, 2> outside{QStringLiteral("G1"), QStringLiteral("C01")};
    selection.ToggleSelection(outside);

    bool made = false;
    // Built directly instead of through Open(), which calls Start() at once; the filter has to be
    // set before that.
    TRecordSelectionRows rows(nullptr, m_table, m_tableId, &selection, m_definition, made);
    ASSERT_TRUE(made);
    rows.SetFilter(QStringLiteral("G2  "), 1);
    // Asks for index 2, but that one starts with the name. Only index 1 starts with the filtered
    // group, so the window falls back on it.
    rows.Start(2, QString(), {});
    EXPECT_EQ(rows.FirstIndexNr(), 1);
    EXPECT_EQ(rows.LastIndexNr(), 1);
    EXPECT_EQ(rows.IndexNr(), 1);
    // The group is the same on every row, so its column is dropped.
    EXPECT_EQ(rows.CurrentColumns(), (std::vector<int>{2, 3}));
    EXPECT_EQ(rows.FilledRows(), 5);
    EXPECT_EQ(rows.RowTexts(1).value(0).trimmed(), QStringLiteral("D01"));
    rows.SearchTypedText(QStringLiteral("D04"));
    EXPECT_EQ(rows.RowTexts(1).value(0).trimmed(), QStringLiteral("D04"));

    rows.ToggleAll();  // one key is selected: everything is cleared, also outside the list
    EXPECT_EQ(selection.SelectionCount(), 0);
    // Nothing is selected any more, so this marks the listed records: the five of G2, not all 30.
    rows.ToggleAll();
    EXPECT_EQ(selection.SelectionCount(), 5);
    EXPECT_EQ(Marks(rows), QStringLiteral("xxxxx....."));
}

TEST_F(RecordSelectionTest, StartingAtTheEndFillsTheRowsAboveTheLastRecord)
{
    struct Case {
        const char *filter;  // group, or none
        const char *row1;
        int currentRow;
        const char *current;
    };
    // Without a filter D05 is the 30th record and lands in row 9, so row 1 holds the 22nd, C22. In
    // G2 there are only four records above it, so it lands in row 5.
    const Case cases[] = {
        {nullptr, "C22", 9, "D05"},  // the start record and the eight before it
        {"G2  ", "D01", 5, "D05"},    // stops at the first record outside the filter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter != nullptr ? c.filter : "no filter");
        bool ok = false;
        TRecordSelectionRows rows(nullptr, m_table, m_tableId, nullptr, m_definition, ok);
        ASSERT_TRUE(ok);
        if (c.filter != nullptr) {
            rows.SetFilter(QString::fromLatin1(c.filter), 1);
        }
        rows.Start(1, QString(), {}, true);
        EXPECT_EQ(Code(rows, 1), QString::fromLatin1(c.row1));
        EXPECT_EQ(rows.CurrentRow(), c.currentRow);
        EXPECT_EQ(Code(rows, rows.CurrentRow()), QString::fromLatin1(c.current));
        // The table still stands on row 1's record: scrolling goes on from there.
        EXPECT_TRUE(rows.LineScroll(1) || rows.CurrentRow() == c.currentRow - 1);
    }
}

TEST_F(RecordSelectionTest, EndInAFilterReachesItsLastRecordAlsoAtTheEndOfTheIndex)
{
    struct Case {
        const char *filter;
        const char *last;
    };
    // The two groups end differently: after C25 the index goes on with D01, while after D05 it has
    // no further record. Both must still find their own last record.
    for (const Case &c : {Case{"G1  ", "C25"}, Case{"G2  ", "D05"}}) {
        SCOPED_TRACE(c.filter);
        bool ok = false;
        TRecordSelectionRows rows(nullptr, m_table, m_tableId, nullptr, m_definition, ok);
        ASSERT_TRUE(ok);
        rows.SetFilter(QString::fromLatin1(c.filter), 1);
        rows.Start(1, QString(), {});
        ASSERT_TRUE(rows.GoToLastPage());
        EXPECT_EQ(Code(rows, 1), QString::fromLatin1(c.last));
        EXPECT_EQ(rows.FilledRows(), 1);
    }
}

}  // namespace
