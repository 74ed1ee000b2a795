// Selection, temporary and sort tables in a temporary folder of the test's
// own, which must be empty again once the tables are freed.

#include "core/tables/tests/table_test_support.h"

#include "platform/os/system_info.h"

#include "core/tables/temp_tables.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

using namespace tables_test;

namespace {

// Checks the work files behind selection, sort and temporary tables: their layout, their content
// and their removal. SetUp points TMPDIR at a folder inside the test's data directory, so
// TempFiles can list what the tables leave behind, and TearDown gives the variable back. A
// selection is built on the first index of a source table, here SELBRON, and toggling adds a key
// to it or takes it out. The table objects remove their files when they are freed, so several
// tests end by freeing them and expecting an empty folder.
class TempTablesTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        m_oldTmp = qgetenv("TMPDIR");
        // qgetenv gives an empty array for an unset variable and for an empty one; the flag tells
        // them apart, so that TearDown can either restore or unset it.
        m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        m_tempFolder = m_dir.Root() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(m_tempFolder));
        // The work files go below TMPDIR, so it must point here before a test makes its first one.
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder));
        // A selection table names its source by registry id, so SELBRON needs an entry besides its
        // file.
        m_sourceId = TableNames->Add(QStringLiteral("SELBRON"));
        MakeTable(DataDirectory, QStringLiteral("SELBRON"));
    }
    void TearDown() override {
        if (m_hadTmp) {
            qputenv("TMPDIR", m_oldTmp);
        } else {
            qunsetenv("TMPDIR");
        }
        TablesTest::TearDown();
    }

    // The files in the temporary folder and in the user's own folder in it,
    // where the work files are made.
    QStringList TempFiles() const
    {
        // Each part is sorted by name, but the two are simply joined. QDir::Files leaves out
        // folders, so the user's own folder does not count as a file.
        return QDir(m_tempFolder).entryList(QDir::Files, QDir::Name) +
               QDir(plonix::os::PrivateTempDirectory()).entryList(QDir::Files, QDir::Name);
    }

    std::unique_ptr<TRcSlTb> NewSelection() {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, m_sourceId);
        EXPECT_TRUE(ok);
        return ok ? std::move(selection) : nullptr;
    }

    // True means the key is selected now, false that the call took it out.
    static bool Toggle(TRcSlTb &selection, const char *code, const char *branch) {
        const std::array<QString, 2> key{QString::fromLatin1(code), QString::fromLatin1(branch)};
        return selection.ToggleSelection(key);
    }

    // The selected keys in the order of SLTL2, each "code/branch/sequence".
    static QStringList InSelectionOrder(TRcSlTb &selection) {
        selection.SetIndexNr(2);
        QStringList rows;
        TSltlArr values;
        // FirstSelection starts from the index set above and fills values, which isn't read here;
        // Next goes on in the same order. Field 3 is not trimmed, so the sequence shows its full
        // width of 8, as in "C/1/       2".
        for (bool any = selection.FirstSelection(values); any && !selection.Eof(); selection.Next()) {
            rows.append(selection.GetFieldText(1).trimmed() + QLatin1Char('/') + selection.GetFieldText(2).trimmed() +
                        QLatin1Char('/') + selection.GetFieldText(3));
        }
        selection.SetIndexNr(1);
        return rows;
    }

    QString m_tempFolder;
    QByteArray m_oldTmp;
    bool m_hadTmp = false;
    int m_sourceId = -1;
};

TEST_F(TempTablesTest, SelectionTableTakesTheSourcesFirstIndex) {
    auto selection = NewSelection();
    ASSERT_TRUE(selection);
    TDbfTb &table = *selection;
    // The source's first index is built on its fields 1 and 3, so the selection has those two and
    // a sequence number as its third. Its own key therefore reads {2, 1, 2}, but the key into the
    // source {2, 1, 3}: a count, then the field numbers.
    ASSERT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.FieldName(1), QStringLiteral("SLTLVLD1"));
    EXPECT_EQ(table.FieldName(2), QStringLiteral("SLTLVLD3"));
    EXPECT_EQ(table.FieldName(3), QStringLiteral("SLVLGNR"));
    EXPECT_EQ(table.FieldSize(1), 6);
    EXPECT_EQ(table.FieldSize(2), 4);
    EXPECT_EQ(table.FieldSize(3), 8);
    ASSERT_EQ(table.IndexCount(), 2);
    EXPECT_EQ(table.IndexName(), QStringLiteral("SLTL1"));
    EXPECT_EQ(table.IndexExpression(), QStringLiteral("SLTLVLD1+SLTLVLD3"));
    table.SetIndexNr(2);
    EXPECT_EQ(table.IndexExpression(), QStringLiteral("SLVLGNR+SLTLVLD1+SLTLVLD3"));
    EXPECT_EQ(selection->OwnKey(), (TKeyFields{2, 1, 2}));
    EXPECT_EQ(selection->OrderKey(), (TKeyFields{3, 3, 1, 2}));
    EXPECT_EQ(selection->SourceKey(), (TKeyFields{2, 1, 3}));
    EXPECT_EQ(selection->SelectionFieldCount(), 3);

    const QString base = QFileInfo(selection->TempFileName()).completeBaseName();
    EXPECT_TRUE(base.startsWith(QStringLiteral("RSL"))) << base.toStdString();
    // Three files share one base name: the data, the index and a placeholder, which exists even
    // when a temporary table is asked for by name only.
    EXPECT_EQ(TempFiles(), (QStringList{base + QStringLiteral(".DBF"), base + QStringLiteral(".MDX"),
                                        base + QStringLiteral(".tmp")}));
    selection.reset();
    EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(TempTablesTest, TogglingKeepsTheOrderOfSelection) {
    auto selection = NewSelection();
    ASSERT_TRUE(selection);
    // X takes sequence 1 and is removed again, but the counter is not set back, so C, A and B get
    // 2, 3 and 4.
    EXPECT_TRUE(Toggle(*selection, "X", "1"));
    EXPECT_FALSE(Toggle(*selection, "X", "1"));
    EXPECT_EQ(selection->SelectionCount(), 0);
    TSltlArr values;
    EXPECT_FALSE(selection->FirstSelection(values));

    EXPECT_TRUE(Toggle(*selection, "C", "1"));
    EXPECT_TRUE(Toggle(*selection, "A", "1"));
    EXPECT_TRUE(Toggle(*selection, "B", "2"));
    EXPECT_EQ(InSelectionOrder(*selection),
              (QStringList{QStringLiteral("C/1/       2"), QStringLiteral("A/1/       3"),
                           QStringLiteral("B/2/       4")}));
    // In key order the first is A.
    ASSERT_TRUE(selection->FirstSelection(values));
    EXPECT_EQ(values[0], QStringLiteral("A     "));
    EXPECT_EQ(values[1], QStringLiteral("1   "));
    // A shorter key does not stand for a longer one: ("B") is not ("B", "2").
    const std::array<QString, 1> onlyCode{QStringLiteral("B")};
    // True shows that this was added as a fourth key; had it matched B/2, the call would have
    // removed that one and returned false.
    EXPECT_TRUE(selection->ToggleSelection(onlyCode));
    EXPECT_EQ(selection->SelectionCount(), 4);

    // A deselected record is reused by the next selection.
    const std::uint32_t records = selection->Engine().RecordCount();
    EXPECT_FALSE(Toggle(*selection, "A", "1"));
    EXPECT_TRUE(Toggle(*selection, "D", "1"));
    // A went out and D came in, so an unchanged record count means that D took over a freed
    // record.
    EXPECT_EQ(selection->Engine().RecordCount(), records);
    EXPECT_TRUE(selection->FindSelection(std::array<QString, 2>{QStringLiteral("D"), QStringLiteral("1")}));
    EXPECT_FALSE(selection->FindSelection(std::array<QString, 2>{QStringLiteral("A"), QStringLiteral("1")}));

    ClearSelection(selection.get());
    EXPECT_EQ(selection->SelectionCount(), 0);
    // Unlike a deselection, clearing puts the counter back to 0, so E starts at 1 again.
    EXPECT_EQ(selection->SequenceCounter(), 0);
    EXPECT_EQ(selection->IndexName(), QStringLiteral("SLTL1"));
    EXPECT_TRUE(Toggle(*selection, "E", "1"));
    EXPECT_EQ(InSelectionOrder(*selection), QStringList{QStringLiteral("E/1/       1")});
}

TEST_F(TempTablesTest, SelectionCountIsExact) {
    auto selection = NewSelection();
    ASSERT_TRUE(selection);
    int selected = 0;
    for (int wanted : {1, 2, 3, 17, 1000}) {
        // selected runs on from one round to the next, so the keys "0" to "999" are toggled once
        // each; a second toggle would remove them.
        for (; selected < wanted; ++selected) {
            const std::array<QString, 2> key{QString::number(selected), QStringLiteral("V")};
            ASSERT_TRUE(selection->ToggleSelection(key));
        }
        EXPECT_EQ(selection->SelectionCount(), wanted);
    }
    // Counting on SLTL1 leaves the caller's index selected.
    selection->SetIndexNr(2);
    EXPECT_EQ(selection->SelectionCount(), 1000);
    EXPECT_EQ(selection->IndexName(), QStringLiteral("SLTL2"));
}

TEST_F(TempTablesTest, ToggleCurrentRecordUsesTheSourceKeyUpperCased) {
    auto source = OpenTable(QStringLiteral("SELBRON"));
    source->Append();
    // Fields 1 and 3 make the key, as in the source's index; "naam" in field 2 plays no part. The
    // record's "ab1" and "n" become "AB1" and "N".
    source->SetFieldText(1, QStringLiteral("ab1"));
    source->SetFieldText(2, QStringLiteral("naam"));
    source->SetFieldText(3, QStringLiteral("n"));
    source->Post();
    auto selection = NewSelection();
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->ToggleCurrentRecord(*source));
    EXPECT_TRUE(selection->FindSelection(std::array<QString, 2>{QStringLiteral("AB1"), QStringLiteral("N")}));
    EXPECT_FALSE(selection->ToggleCurrentRecord(*source));
    EXPECT_EQ(selection->SelectionCount(), 0);
}

TEST_F(TempTablesTest, SelectionWithoutIndexDefinitionIsRefused) {
    // LOCKS has no index in the dictionary.
    bool ok = true;
    // ok goes in as true, so the false below must come from the constructor.
    auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdOf(QStringLiteral("LOCKS")));
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_messages.size(), 1U);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("Selektie-HulpBestand Niet Geopend !"));
    EXPECT_EQ(m_messages[0].seconds, 10);
    selection.reset();
    EXPECT_EQ(TempFiles(), QStringList());
}

// groups is a flat list: a count, then that many field numbers, then the next count. A group that
// keeps at least one valid field gives one index, and expressions lists those in order.
struct SortCase {
    const char *name;
    std::vector<int> widths;
    std::vector<int> groups;
    QStringList expressions;
};
void PrintTo(const SortCase &c, std::ostream *os) { *os << c.name; }


class SortLayoutTest : public TempTablesTest, public ::testing::WithParamInterface<SortCase> { };

TEST_P(SortLayoutTest, FieldsAndIndexes) {
    const SortCase &c = GetParam();
    auto table = NewSortTable(nullptr, c.widths, c.groups);
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->Active());
    ASSERT_EQ(table->FieldCount(), int(c.widths.size()));
    for (int i = 1; i <= table->FieldCount(); ++i) {
        EXPECT_EQ(table->FieldName(i), QStringLiteral("VELD%1").arg(i, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(table->FieldSize(i), c.widths[std::size_t(i - 1)]);
    }
    ASSERT_EQ(table->IndexCount(), int(c.expressions.size()));
    for (int i = 0; i < table->IndexCount(); ++i) {
        EXPECT_EQ(table->Engine().Index(i).name, QStringLiteral("SLTL%1").arg(i + 1, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(table->Engine().Index(i).expression, c.expressions[i]);
    }
    EXPECT_EQ(table->IndexName(), c.expressions.isEmpty() ? QString() : QStringLiteral("SLTL0001"));
    EXPECT_TRUE(QFileInfo(table->TempFileName()).fileName().startsWith(QStringLiteral("SRT")));
    table.reset();
    EXPECT_EQ(TempFiles(), QStringList());
}

// In {2, 3, 1, 1, 7} the first group is fields 3 and 1; the second names field 7 alone, which
// three widths do not provide, and yields no index. In {1, 2, 5, 1} the count of 5 finds one
// number left and uses that. In {3, 0, -1, 2, 0, 1, 1} the first group keeps field 2, the count of
// 0 is passed over and the last group gives field 1.
INSTANTIATE_TEST_SUITE_P(
    Groups, SortLayoutTest,
    ::testing::Values(
        SortCase{"InvalidFieldSkipped", {10, 5, 8}, {2, 3, 1, 1, 7}, {QStringLiteral("UPPER(VELD0003+VELD0001)")}},
        SortCase{"CountCutToWhatRemains", {4, 4}, {1, 2, 5, 1}, {QStringLiteral("UPPER(VELD0002)"),
                                                                  QStringLiteral("UPPER(VELD0001)")}},
        SortCase{"ZeroAndNegativeSkipped", {4, 4}, {3, 0, -1, 2, 0, 1, 1}, {QStringLiteral("UPPER(VELD0002)"),
                                                                          QStringLiteral("UPPER(VELD0001)")}},
        SortCase{"NoGroups", {6}, {}, {}}),
    [](const ::testing::TestParamInfo<SortCase> &p) { return std::string(p.param.name); });

TEST_F(TempTablesTest, SortTableSortsWithoutRegardToCase) {
    QString path;
    QString tempFile;
    std::unique_ptr<TSortTb> table;
    // The group {2, 2, 1} sorts by column 2, then column 1. By character code "B" comes before
    // "a", so without upper-casing the result would begin 1B, 1A.
    ASSERT_TRUE(CreateSortTable(path, tempFile, std::vector<int>{6, 3}, table, std::vector<int>{2, 2, 1}));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".DBF")));
    EXPECT_EQ(tempFile, table->TempFileName());
    const char *rows[][2] = {{"b", "2"}, {"A", "2"}, {"a", "1"}, {"B", "1"}};
    for (const auto &row : rows) {
        table->Append();
        table->SetFieldText(1, QString::fromLatin1(row[0]));
        table->SetFieldText(2, QString::fromLatin1(row[1]));
        table->Post();
    }
    QStringList order;
    for (table->First(); !table->Eof(); table->Next()) {
        order.append(table->GetFieldText(2).trimmed() + table->GetFieldText(1).trimmed().toUpper());
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("1A"), QStringLiteral("1B"), QStringLiteral("2A"),
                                  QStringLiteral("2B")}));
}

TEST_F(TempTablesTest, SortTableThatCannotBeMadeIsReportedAndLeavesNoFiles) {
    // A width of 0 and one of 300 must both fail, the first although the field before it is valid.
    for (const std::vector<int> &widths : {std::vector<int>{10, 0}, std::vector<int>{300}}) {
        m_messages.clear();
        EXPECT_FALSE(NewSortTable(nullptr, widths, std::vector<int>{1, 1}));
        ASSERT_EQ(m_messages.size(), 1U);
        EXPECT_EQ(m_messages[0].text, QStringLiteral("Het Sorteerbestand kon Niet worden Gemaakt / Geopend"));
        EXPECT_EQ(m_messages[0].seconds, 0);
        EXPECT_EQ(TempFiles(), QStringList());
    }
}

TEST_F(TempTablesTest, TempTableIsMadeButNotOpened) {
    QString tempFile;
    QString prefixAndPath = QStringLiteral("AB");
    // The first flag asks for the indexes, the second for the table file. prefixAndPath goes in as
    // the name's prefix "AB" and comes back as the table's path without extension.
    auto table = CreateTempTable(tempFile, prefixAndPath, true, true, std::vector<int>{5, 7, 9},
                                 {QStringLiteral("NAAM+CODE"), QStringLiteral("CODE"), QStringLiteral("NAAM")},
                                 {QStringLiteral("TMP1"), QStringLiteral("TMP2")},
                                 {QStringLiteral("CODE"), QStringLiteral("NAAM")});
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->Active());
    EXPECT_TRUE(QFileInfo(tempFile).fileName().startsWith(QStringLiteral("AB0")));
    EXPECT_EQ(prefixAndPath, table->TablePath());
    EXPECT_EQ(QFileInfo(prefixAndPath).completeBaseName(), QFileInfo(tempFile).completeBaseName());
    EXPECT_EQ(QDir::cleanPath(QFileInfo(prefixAndPath).absolutePath()),
              QDir::cleanPath(plonix::os::PrivateTempDirectory()));
    ASSERT_TRUE(table->TryOpen());
    EXPECT_TRUE(table->Exclusive());
    EXPECT_EQ(table->FieldCount(), 2);  // as many as the shorter list
    EXPECT_EQ(table->FieldSize(2), 7);
    EXPECT_EQ(table->IndexCount(), 2);
    EXPECT_EQ(table->IndexName(), QStringLiteral("TMP1"));
    EXPECT_EQ(table->IndexExpression(), QStringLiteral("NAAM+CODE"));

    // Without the table flag only the name is made; without the index flag
    // no index.
    auto nameOnly = NewTempTable(nullptr, QStringLiteral("XYZ"), true, false, std::vector<int>{5}, {}, {},
                                 {QStringLiteral("CODE")});
    ASSERT_TRUE(nameOnly);
    EXPECT_FALSE(QFile::exists(nameOnly->TablePath() + QStringLiteral(".DBF")));
    EXPECT_TRUE(QFile::exists(nameOnly->TempFileName()));
    auto noIndex = NewTempTable(nullptr, QStringLiteral("XYZ"), false, true, std::vector<int>{5},
                                {QStringLiteral("CODE")}, {QStringLiteral("X1")}, {QStringLiteral("CODE")});
    ASSERT_TRUE(noIndex);
    ASSERT_TRUE(noIndex->TryOpen());
    EXPECT_EQ(noIndex->IndexCount(), 0);

    // A field name the engine refuses: none, and nothing left.
    EXPECT_FALSE(NewTempTable(nullptr, QStringLiteral("BAD"), false, true, std::vector<int>{5}, {}, {},
                              {QStringLiteral("1NAAM")}));
    table.reset();
    nameOnly.reset();
    noIndex.reset();
    EXPECT_EQ(TempFiles(), QStringList());
    // The refused field name gives a null table without a message, unlike a failure of
    // NewSortTable, so a caller has to check the pointer.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(TempTablesTest, FilesAreRemovedWhenTheCallerLeavesByAnException) {
    try {
        auto selection = NewSelection();
        auto sort = NewSortTable(nullptr, std::vector<int>{4}, std::vector<int>{1, 1});
        QString tempFile;
        QString path = QStringLiteral("TMP");
        auto temp = CreateTempTable(tempFile, path, false, true, std::vector<int>{4}, {}, {}, {QStringLiteral("A")});
        ASSERT_TRUE(selection && sort && temp);
        Toggle(*selection, "A", "1");
        sort->Append();
        sort->SetFieldText(1, QStringLiteral("x"));
        // Data, index and placeholder for the selection and for the sort table; the temporary
        // table has no index and so two files. The appended sort record is still unposted when the
        // exception unwinds the three objects.
        EXPECT_EQ(TempFiles().size(), 3 + 3 + 2);
        throw std::runtime_error("afgebroken");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(TempTablesTest, DeleteTableFilesRemovesEveryCompanion) {
    // The path has no extension; the table's files are found by adding theirs to it.
    const QString path = m_tempFolder + QStringLiteral("/SRT1234");
    const QString placeholder = path + QStringLiteral(".tmp");
    auto touch = [](const QString &file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    for (const char *extension : {".DBF", ".MDX", ".DBT", ".tmp"}) {
        touch(path + QLatin1String(extension));
    }
    // A blank table path touches nothing, not even the placeholder.
    DeleteTableFiles(placeholder, QStringLiteral("  "));
    EXPECT_EQ(TempFiles().size(), 4);
    DeleteTableFiles(placeholder, path);
    EXPECT_EQ(TempFiles(), QStringList());
    // Missing files are no error.
    DeleteTableFiles(placeholder, path);
}

}  // namespace
