// The browse row store: stack files with their record format, the grid
// model's defaults, and a browse-like walk over a long list that must read
// only what comes into view and give back every row (and every edit) as it
// was.

#include "windows/browse_row_store.h"

#include "platform/os/system_info.h"

#include "core/tables/dbf_table.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// TMPDIR pointed at a folder of the test's own, to see what the store leaves.
class TempFolderScope {
public:
    // The initialiser list saves the old TMPDIR before the body overwrites it. Whether it was set
    // is kept apart from its value, because qgetenv returns an empty array both for an unset
    // variable and for one set to nothing.
    explicit TempFolderScope(const QString &folder)
        : m_hadOld(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
    {
        // The folder has to exist before files can be made in it, and pointing TMPDIR at it does
        // not create it.
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolderScope()
    {
        // Writing back an empty value would leave TMPDIR set where it was unset before, so that
        // case removes the variable instead.
        if (m_hadOld) {
            qputenv("TMPDIR", m_old);
        } else {
            qunsetenv("TMPDIR");
        }
    }

private:
    bool m_hadOld;
    QByteArray m_old;
};

// A row with cells of its own, shaped like the columns.
class TestRow {
public:
    TestRow(const std::vector<int> &widths, const QStringList &pictures = {})
    {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            auto cell = std::make_unique<TTblTextCell>();
            cell->Width = widths[i];
            cell->Column = static_cast<int>(i);
            // A picture list shorter than the widths is allowed, and the columns without one
            // become "a". The table test gives four pictures for five columns, so its last column
            // gets this default.
            cell->Picture = i < std::size_t(pictures.size()) ? pictures.at(qsizetype(i)) : QStringLiteral("a");
            // The row is handed a bare pointer while m_cells owns the cell. Holding the cells
            // through unique_ptr keeps their addresses fixed when the vector grows, so the
            // pointers already in the row stay valid.
            row.AddCell(cell.get());
            m_cells.push_back(std::move(cell));
        }
    }
    void Set(const QStringList &texts) { row.SetTexts(texts); }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < row.CellCount(); ++i) {
            texts.append(row.Cells(i)->Text());
        }
        return texts;
    }
    TTblRegel row;

private:
    std::vector<std::unique_ptr<TTblTextCell>> m_cells;
};

TIntList Widths(const std::vector<int> &widths)
{
    TIntList list;
    for (int w : widths) {
        list.Add(w);
    }
    return list;
}

class BrowseRowStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_tempFolder = m_dir.Root() + QStringLiteral("/tmp");
        m_tmpScope = std::make_unique<TempFolderScope>(m_tempFolder);
    }
    // Puts TMPDIR back before the fixture's members are destroyed, so the variable no longer
    // points into m_dir when that directory object goes.
    void TearDown() override { m_tmpScope.reset(); }

    // The files in the temporary folder and in the user's own folder in it,
    // where the work files are made.
    QStringList TempFiles() const
    {
        // Each folder's list is sorted by name, but the two are simply joined. The second path is
        // asked for at call time, so the result is meaningful only while the TMPDIR scope is in
        // force.
        return QDir(m_tempFolder).entryList(QDir::Files, QDir::Name) +
               QDir(plonix::os::PrivateTempDirectory()).entryList(QDir::Files, QDir::Name);
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_tempFolder;
    std::unique_ptr<TempFolderScope> m_tmpScope;
    const std::vector<int> m_widths{6, 20, 8};
};

TEST_F(BrowseRowStoreTest, StackFilesPushAndPopInStackOrderAndSkipBlankRows)
{
    TTblTmpFiles files(Widths(m_widths), 3);
    // A column takes its width plus two characters in the record, so widths 6, 20 and 8 give 8 +
    // 22 + 10 = 40.
    EXPECT_EQ(files.RecordLength(), 6 + 2 + 20 + 2 + 8 + 2);
    TestRow row(m_widths);
    for (int file : {TTblTmpFiles::kUpperFile, TTblTmpFiles::kLowerFile}) {
        // A cell of blanks counts as empty just as a null string does. Push reports 0 for such a
        // row and the count stays 0, so callers can't use the number of pushes as the number of
        // stored rows.
        row.Set({QStringLiteral("   "), QString(), QString()});
        EXPECT_EQ(files.Push(file, row.row), 0);
        EXPECT_EQ(files.Count(file), 0);
        for (int n = 1; n <= 3; ++n) {
            row.Set({QString::number(n), QStringLiteral("rij %1").arg(n), QString()});
            EXPECT_EQ(files.Push(file, row.row), 1);
        }
        EXPECT_EQ(files.Count(file), 3);
        for (int n = 3; n >= 1; --n) {
            files.Pop(file, row.row);
            EXPECT_EQ(row.Texts(), (QStringList{QString::number(n), QStringLiteral("rij %1").arg(n), QString()}));
        }
        // Popping an empty file is allowed: it blanks the row, where the last texts would
        // otherwise remain, and the count does not drop below 0.
        files.Pop(file, row.row);
        EXPECT_TRUE(row.row.IsBlank());
        EXPECT_EQ(files.Count(file), 0);
    }
}

TEST_F(BrowseRowStoreTest, MoveAllKeepsListOrder)
{
    TTblTmpFiles files(Widths(m_widths), 3);
    TestRow row(m_widths);
    for (int n = 1; n <= 5; ++n) {
        row.Set({QString::number(n)});
        files.Push(TTblTmpFiles::kUpperFile, row.row);
    }
    // The argument names the file that receives the rows. Row 5 is on top of the upper file, so it
    // has to go over first and row 1 last. Row 1 then lies on top of the lower file, and popping
    // gives 1 to 5 in list order.
    files.MoveAll(TTblTmpFiles::kLowerFile);
    EXPECT_EQ(files.UpperCount(), 0);
    ASSERT_EQ(files.LowerCount(), 5);
    for (int n = 1; n <= 5; ++n) {
        files.Pop(TTblTmpFiles::kLowerFile, row.row);
        EXPECT_EQ(row.Texts().first(), QString::number(n));
    }
}

TEST_F(BrowseRowStoreTest, RecordsInPlaceAreAddressedFromOneAndBlanksReplaceOldTexts)
{
    TTblTmpFiles files(Widths(m_widths), 3);
    TestRow row(m_widths);
    for (int n = 1; n <= 3; ++n) {
        row.Set({QString::number(n), QStringLiteral("oud")});
        files.Push(TTblTmpFiles::kLowerFile, row.row);
    }
    row.Set({QStringLiteral("2"), QStringLiteral("nieuw")});
    // Writing and reading count differently. WriteRecordAt takes the number of records in front of
    // the one replaced, ReadRecordAt the record's own number from one. Position 1 here is
    // therefore the second record, read back below as number 2.
    files.WriteRecordAt(TTblTmpFiles::kLowerFile, 1, row.row);
    files.ReadRecordAt(TTblTmpFiles::kLowerFile, 2, row.row);
    EXPECT_EQ(row.Texts(), (QStringList{QStringLiteral("2"), QStringLiteral("nieuw"), QString()}));
    // Number 0 lies before the first record and yields a blank row, not an old text left in the
    // cells.
    files.ReadRecordAt(TTblTmpFiles::kLowerFile, 0, row.row);
    EXPECT_TRUE(row.row.IsBlank());

    // A row the user emptied stays empty; it must not bring back "oud".
    row.Set({});
    // Unlike Push, which drops a blank row, writing in place stores it. The count must stay 3, or
    // the records behind it would shift.
    files.WriteRecordAt(TTblTmpFiles::kLowerFile, 0, row.row);
    EXPECT_EQ(files.LowerCount(), 3);
    files.ReadRecordAt(TTblTmpFiles::kLowerFile, 1, row.row);
    EXPECT_TRUE(row.row.IsBlank());
}

struct LengthCase {
    const char *name;
    std::vector<int> widths;
    bool accepted;
};

class RecordLengthTest : public BrowseRowStoreTest, public ::testing::WithParamInterface<LengthCase> { };

// The limit applies to the whole record, two extra characters per column included. A refusal comes
// from the constructor, and no destructor runs for an object whose constructor throws, so the
// constructor itself must leave no files behind.
TEST_P(RecordLengthTest, RecordsOfAtMostTwoThousandCharacters)
{
    const LengthCase &c = GetParam();
    const TIntList widths = Widths(c.widths);
    if (c.accepted) {
        TTblTmpFiles files(widths, int(c.widths.size()));
        EXPECT_EQ(files.RecordLength(), 2000);
        EXPECT_EQ(TempFiles().size(), 2);
        return;
    }
    try {
        TTblTmpFiles files(widths, int(c.widths.size()));
        ADD_FAILURE() << "accepted";
    } catch (const ETblBufferError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fout: Bufferruimte top/bot-tempbestanden onvoldoende groot."));
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

// The sums are 12 + 1988 = 2000 for the accepted case and 2001 for the other three. The single
// column of 1999 would fit by itself and goes over only through its two extra characters.
INSTANTIATE_TEST_SUITE_P(Widths, RecordLengthTest,
                         ::testing::Values(LengthCase{"Exactly2000", {10, 1986}, true},
                                           LengthCase{"FirstOneMore", {11, 1986}, false},
                                           LengthCase{"LastOneMore", {10, 1987}, false},
                                           LengthCase{"LastColumnLineEndOver", {1999}, false}),
                         [](const auto &param) { return std::string(param.param.name); });

// A picture that starts with N aligns to the right, the others to the left. Blanks around a number
// go first, so " 12,50 " becomes five characters behind three blanks. Text that is too long loses
// its end: "abcdef" in width 4 is "abcd".
TEST(CellTextTest, PaddedAsTheBufferRecordHoldsIt)
{
    struct Case {
        const char *text;
        const char *picture;
        int width;
        const char *padded;
    } cases[] = {
        {" 12,50 ", "N", 8, "   12,50"},
        {"ab", "a", 4, "ab  "},
        {"abcdef", "A", 4, "abcd"},
        {"7", "NN", 3, "  7"},
        {"", "N-", 2, "  "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PaddedCellText(QString::fromLatin1(c.text), QString::fromLatin1(c.picture), c.width),
                  QString::fromLatin1(c.padded))
            << c.text << " " << c.picture;
    }
    TTblTextCell cell;
    SetCellText(cell, QStringLiteral("12.5  "));
    EXPECT_EQ(cell.Text(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(GetCellNumber(cell), 12.5);
}

// Asking about column 3 answers with defaults and leaves the count at 0, while setting column 2
// grows the list to 3. A picture keeps four characters at most, so "N-xyz" is stored as "N-xy". A
// cell that does not exist is a null pointer, which callers must expect.
TEST(GridModelTest, UndeclaredColumnsHaveTheirDefaultsAndSettersGrowTheList)
{
    TMutTabel grid;
    EXPECT_EQ(grid.ColumnWidth(3), 1);
    EXPECT_EQ(grid.ColumnPicture(3), QStringLiteral("a"));
    EXPECT_TRUE(grid.ColumnEditable(3));
    EXPECT_EQ(grid.ColumnCount(), 0);
    grid.SetColumnPicture(2, QStringLiteral("N-xyz"));
    EXPECT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.ColumnPicture(2), QStringLiteral("N-xy"));
    grid.SetColumnEditable(1, false);
    EXPECT_FALSE(grid.ColumnEditable(1));
    EXPECT_EQ(grid.Cells(0, 0), nullptr);
}

TEST(GridRowTest, ColoursRepaintOnlyTheShownCellsAndOnlyWhenTheyChange)
{
    struct CountingCell : TTblTextCell {
        int repaints = 0;
        void Repaint() override { ++repaints; }
    };
    CountingCell cells[3];
    TTblRegel row;
    for (CountingCell &c : cells) {
        row.AddCell(&c);
    }
    // The last shown column is an index that counts itself as shown, so 1 covers cells 0 and 1 and
    // leaves the third without a repaint.
    row.LastShownColumn = 1;
    TColor colour = 5;
    row.OnColour = [&colour](TTblRegel &r) { r.CellColour = colour; };
    row.Clear();
    EXPECT_EQ(cells[0].repaints, 1);
    EXPECT_EQ(cells[1].repaints, 1);
    EXPECT_EQ(cells[2].repaints, 0);
    // The handler runs with the same colour 5 again, so nothing is repainted. The new text in the
    // first cell does not call Repaint either.
    row.SetTexts({QStringLiteral("x")});
    EXPECT_EQ(cells[0].repaints, 1);
}

// A browse of `visible` rows over the store, moving rows as the table
// browse does when it scrolls one line.
class MiniBrowse {
public:
    // The store is held by reference and must outlive the browse. At least one row is needed,
    // since Down and Up use the first and last rows without a check.
    MiniBrowse(TTblTmpFiles &files, const std::vector<int> &widths, int visible) : m_files(files)
    {
        for (int i = 0; i < visible; ++i) {
            m_rows.push_back(std::make_unique<TestRow>(widths));
        }
    }
    void Fill()
    {
        for (auto &r : m_rows) {
            m_files.Pop(TTblTmpFiles::kLowerFile, r->row);
        }
    }
    // False when no row followed.
    bool Down()
    {
        // The next row is popped into a spare row before anything moves, so that at the end of the
        // list the view and both files are still as they were.
        TestRow probe(m_widthsOfFirst());
        m_files.Pop(TTblTmpFiles::kLowerFile, probe.row);
        if (probe.row.IsBlank()) {
            return false;
        }
        // The top row must be saved before the shift below overwrites it. The shift runs from the
        // top down, so each row is copied before it is replaced.
        m_files.Push(TTblTmpFiles::kUpperFile, m_rows.front()->row);
        for (std::size_t i = 0; i + 1 < m_rows.size(); ++i) {
            m_rows[i]->row.CopyFrom(m_rows[i + 1]->row);
        }
        m_rows.back()->row.CopyFrom(probe.row);
        return true;
    }
    bool Up()
    {
        if (m_files.UpperCount() == 0) {
            return false;
        }
        // The bottom row goes back on the lower file, where the next Down finds it first. The
        // shift then has to run from the bottom up; the other way round would spread the first row
        // over the whole view.
        m_files.Push(TTblTmpFiles::kLowerFile, m_rows.back()->row);
        for (std::size_t i = m_rows.size() - 1; i > 0; --i) {
            m_rows[i]->row.CopyFrom(m_rows[i - 1]->row);
        }
        m_files.Pop(TTblTmpFiles::kUpperFile, m_rows.front()->row);
        return true;
    }
    TestRow &Row(int r) { return *m_rows[std::size_t(r)]; }
    QString FirstKey() { return Row(0).Texts().first(); }

private:
    std::vector<int> m_widthsOfFirst()
    {
        std::vector<int> widths;
        for (int i = 0; i < m_rows.front()->row.CellCount(); ++i) {
            widths.push_back(m_rows.front()->row.Cells(i)->Width);
        }
        return widths;
    }
    TTblTmpFiles &m_files;
    std::vector<std::unique_ptr<TestRow>> m_rows;
};

TEST_F(BrowseRowStoreTest, ALongListOpensWithTheRowsInViewAndScrollsBackToTheSameRows)
{
    constexpr int kListRows = 500000;
    constexpr int kVisible = 12;
    int asked = 0;
    int next = 1;
    {
        TTblTmpFiles files(Widths(m_widths), 3);
        // The source is asked for one row at a time. It fills the buffer columns and returns true,
        // or returns false when the list has ended. It captures the counters by reference, so they
        // are declared outside the block in which the store lives.
        files.SetLowerSource([&](TTblTmpFiles &f) {
            ++asked;
            if (next > kListRows) {
                return false;
            }
            f.SetBufferColumn(0, QString::number(next));
            f.SetBufferColumn(1, QStringLiteral("naam ") + QString::number(next));
            ++next;
            return true;
        });
        MiniBrowse browse(files, m_widths, kVisible);
        browse.Fill();
        EXPECT_EQ(asked, kVisible);
        EXPECT_EQ(browse.FirstKey(), QStringLiteral("1"));

        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(browse.Down());
        }
        EXPECT_EQ(browse.FirstKey(), QStringLiteral("301"));
        EXPECT_EQ(asked, kVisible + 300);
        // An edit on a row that then scrolls out above and back.
        browse.Row(0).Set({QStringLiteral("301"), QStringLiteral("gewijzigd")});
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(browse.Down());
        }
        // The first row is 401 by now, so 400 steps up reach row 1 and leave the upper file empty.
        // The source has been asked 12 + 400 = 412 times and no more, because rows seen before
        // come back from the files.
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(browse.Up());
        }
        EXPECT_FALSE(browse.Up());
        EXPECT_EQ(asked, kVisible + 400);
        for (int r = 0; r < kVisible; ++r) {
            EXPECT_EQ(browse.Row(r).Texts().first(), QString::number(r + 1));
        }
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(browse.Down());
        }
        EXPECT_EQ(browse.Row(0).Texts(),
                  (QStringList{QStringLiteral("301"), QStringLiteral("gewijzigd"), QString()}));
        EXPECT_EQ(browse.Row(1).Texts().at(1), QStringLiteral("naam 302"));
        EXPECT_EQ(TempFiles().size(), 2);
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(BrowseRowStoreTest, FetchRestPutsTheUnreadRowsBelowTheKnownOnes)
{
    TTblTmpFiles files(Widths(m_widths), 3);
    TestRow row(m_widths);
    int next = 1;
    files.SetLowerSource([&next](TTblTmpFiles &f) {
        if (next > 20) {
            return false;
        }
        // Row 7 is blank and closes up like any blank row.
        if (next != 7) {
            f.SetBufferColumn(0, QString::number(next));
        }
        ++next;
        return true;
    });
    MiniBrowse browse(files, m_widths, 3);
    browse.Fill();
    // The view goes from 1,2,3 to 5,6,8, since the fourth step passes over blank row 7. Rows 1 to
    // 4 are then on the upper file, and the Up that follows takes 4 back.
    for (int i = 0; i < 4; ++i) {
        browse.Down();
    }
    browse.Up();  // row 8 now lies on the lower file, 9 and on are unread
    EXPECT_EQ(files.LowerCount(), 1);
    EXPECT_EQ(files.UpperCount(), 3);
    // The unread rows 9 to 20 belong under row 8, which is already on the lower file. Pushing them
    // as they are read would put 20 on top and reverse the list.
    files.FetchRest();
    EXPECT_FALSE(files.HasPendingRows());
    EXPECT_EQ(files.UpperCount(), 3);
    QStringList below;
    while (files.LowerCount() > 0) {
        files.Pop(TTblTmpFiles::kLowerFile, row.row);
        below.append(row.Texts().first());
    }
    EXPECT_EQ(below.join(QLatin1Char(',')), QStringLiteral("8,9,10,11,12,13,14,15,16,17,18,19,20"));
}

// The throw leaves the block while the store is alive, so its destructor must remove both files
// during unwinding. The prefix checks rely on the sorted listing, in which TBT comes before TTP.
TEST_F(BrowseRowStoreTest, FilesAreRemovedWhenTheBrowseLeavesByAnException)
{
    try {
        TTblTmpFiles files(Widths(m_widths), 3);
        TestRow row(m_widths);
        row.Set({QStringLiteral("1")});
        files.Push(TTblTmpFiles::kLowerFile, row.row);
        ASSERT_EQ(TempFiles().size(), 2);
        EXPECT_TRUE(TempFiles().first().startsWith(QStringLiteral("TBT")));
        EXPECT_TRUE(TempFiles().last().startsWith(QStringLiteral("TTP")));
        throw std::runtime_error("browse failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(TempFiles().isEmpty());

}

TEST_F(BrowseRowStoreTest, RowsComeFromTheCurrentRecordOfATable)
{
    plonix::dbase::TableDefinition definition;
    definition.fields = {{QStringLiteral("CODE"), 'C', 6, 0},
                         {QStringLiteral("NAAM"), 'C', 30, 0},
                         {QStringLiteral("AANTAL"), 'N', 12, 2}};
    definition.indexes = {{QStringLiteral("TBL1"), QStringLiteral("CODE"), QString(), false, false}};
    plonix::dbase::DbfTable::Create(m_dir.FilePath(QStringLiteral("TBL.DBF")), definition, true);
    TDbfTb table;
    table.SetDatabaseName(m_dir.DataDir());
    table.SetTableName(QStringLiteral("TBL.DBF"));
    table.Open();
    for (int n = 1; n <= 3; ++n) {
        table.Append();
        table.SetFieldText(1, QStringLiteral("C%1").arg(n));
        table.SetFieldText(2, QStringLiteral("Naam die langer is dan de kolom %1").arg(n));
        table.SetFieldText(3, QString::number(n * 2.5));
        table.Post();
    }
    table.SetIndexNr(1);
    table.First();

    // Columns: code, name cut to 10, a computed column, the count, placeholder.
    const std::vector<int> widths{6, 10, 4, 12, 1};
    // Field numbers count from one, and 0 marks a column without a table field. Column 2 gets its
    // text from the callback given to the source; column 4 is the placeholder.
    TIntList columnFields;
    for (int f : {1, 2, 0, 3, 0}) {
        columnFields.Add(f);
    }
    TTblTmpFiles files(Widths(widths), int(widths.size()));
    files.SetLowerSource(TableRowSource(table, columnFields, int(widths.size()) - 1, {},
                                        [](TTblTmpFiles &f, const TDbfTb &) { f.SetBufferColumn(2, QStringLiteral("x")); }));
    TestRow row(widths, {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("N")});
    files.Pop(TTblTmpFiles::kLowerFile, row.row);
    EXPECT_EQ(row.Texts().mid(0, 3), (QStringList{QStringLiteral("C1"), QStringLiteral("Naam die l"), QStringLiteral("x")}));
    EXPECT_DOUBLE_EQ(GetCellNumber(*row.row.Cells(3)), 2.5);
    // The browse uses the table in between (to save a row, say).
    table.Last();
    // C2 and not the end of the list: the source keeps its own place in the table and returns to
    // it, whatever record the browse made current in the meantime.
    files.Pop(TTblTmpFiles::kLowerFile, row.row);
    EXPECT_EQ(row.Texts().first(), QStringLiteral("C2"));
    files.FetchRest();
    EXPECT_EQ(files.LowerCount(), 1);
    files.Pop(TTblTmpFiles::kLowerFile, row.row);
    EXPECT_EQ(row.Texts().first(), QStringLiteral("C3"));
    files.Pop(TTblTmpFiles::kLowerFile, row.row);
    EXPECT_TRUE(row.row.IsBlank());

    // A key range: only the records that the range admits.
    table.First();
    // A new source starts from the table's current record, hence the First above. Clearing the
    // counts makes the LowerCount below cover the new rows only.
    files.ClearCounts();
    files.SetLowerSource(TableRowSource(table, columnFields, int(widths.size()) - 1,
                                        [](const TDbfTb &t) { return t.GetFieldText(1).trimmed() != QStringLiteral("C3"); }));
    files.FetchRest();
    EXPECT_EQ(files.LowerCount(), 2);
}

}  // namespace
