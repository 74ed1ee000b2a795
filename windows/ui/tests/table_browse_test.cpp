// The browse windows on real tables, offscreen: an edit saved and the
// browse opened again, the closing and delete questions, typing by picture,
// the keys that move through a list read as it scrolls, and the browse
// embedded in a record window saving the detail rows of its record (and
// keeping its record shown while changed rows may not be left).

#include "windows/ui/table_browse.h"

#include "windows/ui/browse_row_store.h"

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/shown_record.h"
#include "windows/ui/table_browse_rows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Runs the event queue and then the deferred deletes, which processEvents leaves waiting. It takes
// four rounds because closing a window or deleting an object can post further events and deletes.
void Flush()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A record window over BRWHDR whose tab page shows the BRWDET rows of the
// record (REGEL and TEKST), linked by the header's code.
class THeaderWindow : public TAlgMut {
public:
    // Fields 1 and 2 are the header's own and the table tab is field 3, the number the tests pass
    // to EmbeddedTable and expect from CurrentField. In the tab's class, columns 2 and 3 of the
    // detail table are shown and {1} is the link.
    THeaderWindow(TAlgChldVen *owner, QWidget *maker) : TAlgMut(owner)
    {
        const int header = TableIdOf(QStringLiteral("BRWHDR"));
        const int detail = TableIdOf(QStringLiteral("BRWDET"));
        SetMainFields({1, 2});
        AddTableTab(QStringLiteral("Regels"), 3,
                    TDetailTblCtrl::Class(detail, {2, 3}, {1}, QStringLiteral("Regels van Kop")), 5);
        // The steps run in this order and stop at the first that fails, so no layout is made for a
        // window that could not be initialised.
        const bool ok = OpenTables({TTableSpec(header)}) &&
                        Initialise(maker, header, 0, QStringLiteral("Koppen"), 3, TOnChosen(), true) &&
                        LayoutFields(-1, -1);
        if (!ok) {
            // A constructor has no result to return, so a failed start is answered by closing the
            // window. The return keeps EnterField from being called on a window that is closing.
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
};

// The same detail rows through a descendant that defines its own columns:
// the number column is read-only and carries a hint of its own.
class TNumberedRows : public TDetailTblCtrl {
public:
    // The table, columns, link and title are fixed here, so a tab can name this class through
    // TblCtrlClass without giving them again.
    TNumberedRows(const TTblCtrlArgs &args, int &rightEdge)
        : TDetailTblCtrl(args, rightEdge, TableIdOf(QStringLiteral("BRWDET")), {2, 3}, {1},
                         QStringLiteral("Regels van Kop"))
    {
    }
    // Builds the columns first and only then changes them, because FieldColumn can translate a
    // field number to a grid column only once the columns exist. A false result means no column
    // was locked or given a hint.
    bool DefineColumns() override
    {
        if (!Rows().DefineColumns({2, 3}, 1)) {
            return false;
        }
        // Going through FieldColumn ties the lock and the hint to field 2 itself, so they follow
        // it if the order of the columns changes.
        Grid.SetColumnEditable(FieldColumn.Get(2), false);
        ColumnHints.Put(FieldColumn.Get(2), QStringLiteral("Volgnummer"));
        return true;
    }
};

// The same window as THeaderWindow apart from the class behind its tab, so a difference between
// the two in a test comes from TNumberedRows.
class TNumberedHeaderWindow : public TAlgMut {
public:
    TNumberedHeaderWindow(TAlgChldVen *owner, QWidget *maker) : TAlgMut(owner)
    {
        const int header = TableIdOf(QStringLiteral("BRWHDR"));
        SetMainFields({1, 2});
        AddTableTab(QStringLiteral("Regels"), 3, TblCtrlClass<TNumberedRows>(), 5);
        const bool ok = OpenTables({TTableSpec(header)}) &&
                        Initialise(maker, header, 0, QStringLiteral("Koppen"), 3, TOnChosen(), true) &&
                        LayoutFields(-1, -1);
        if (!ok) {
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
};

// A plain browse with columns and loading of its own: the code column read
// only with its hint, and a count of the loads.
class TCodedBrowse : public TTableBrowse {
public:
    // While a base constructor runs, virtual calls reach the base's own DefineColumns and
    // LoadRows, not the overrides below. The TDeferBuilding tag picks the constructor that leaves
    // the building until this object is complete; FinishBuilding is the call that does it.
    TCodedBrowse(TAlgChldVen *owner, QWidget *maker)
        : TTableBrowse(TDeferBuilding{}, owner, maker, -1, -1, TableIdOf(QStringLiteral("BRWTAB")), 0,
                       QStringLiteral("Codes"), 3, {}, TBrowseChosen(), {1, 2, 3}, 4)
    {
    }
    // Ignores the columns passed in, which are the constructor's 1, 2 and 3, and builds only 1 and
    // 2. Field 3 then has no place in the grid.
    bool DefineColumns(const std::vector<int> &) override
    {
        if (!TTableBrowse::DefineColumns({1, 2})) {
            return false;
        }
        Grid.SetColumnEditable(FieldColumn.Get(1), false);
        ColumnHints.Put(FieldColumn.Get(1), QStringLiteral("Vaste code"));
        return true;
    }
    // Counts the call before loading, so a load that fails is counted too.
    bool LoadRows() override
    {
        ++Loads;
        return TTableBrowse::LoadRows();
    }
    // Gets its 0 after the base constructor has run, so only loads made on the finished object can
    // show up in it.
    int Loads = 0;
};

// Gives each test new, empty tables in a directory of its own, a shown main window to open browses
// in, and questions answered from a script. A test adds its records, opens a window, queues the
// answers, sends keys, and then reads the tables back from disk.
class TableBrowseTest : public ::testing::Test {
protected:
    // The order matters: table names are registered before their ids are asked for, the data
    // directory is set before tables are opened in it, and the dictionary is built and opened
    // before MakeTable takes field definitions from it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        // The three test tables are not among the application's own, so their names are added by
        // hand; the windows find them with TableIdOf.
        for (const char *name : {"BRWTAB", "BRWHDR", "BRWDET"}) {
            TableNames->Add(QString::fromLatin1(name));
        }
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        const QDir windowsFolder(plonix::testing::TestSourceDir());
        // The dictionary holds the application's definitions together with those of the test
        // tables, so browses on BRWTAB, BRWHDR and BRWDET are described in the same way as real
        // ones.
        QStringList files = DictionaryTextFiles(windowsFolder.absoluteFilePath(QStringLiteral("../dictionary")));
        files.append(windowsFolder.absoluteFilePath(QStringLiteral("ui/tests/fixtures/table_browse_tables.txt")));
        BuildDictionaryTable(files, m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        for (const char *name : {"BRWTAB", "BRWHDR", "BRWDET"}) {
            MakeTable(QString::fromLatin1(name));
        }
        m_main.resize(1000, 700);
        // The main window has to be shown, since isVisible on a button inside it is true only when
        // its parents are visible as well.
        m_main.show();
    }
    void TearDown() override
    {
        // subWindowList returns a list by value, so deleting the windows in the loop does not
        // disturb the iteration.
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                // Some tests end with a window still open and its edits unsaved, as the Esc cases
                // do. Clearing the changed flag first lets the window go down as one without
                // edits; record windows get the same below through their model.
                if (auto *browse = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    browse->Modified = false;
                }
                if (auto *record = dynamic_cast<TAlgMut *>(window->Werker)) {
                    record->Model().SetModified(false);
                }
            }
            delete sub;
        }
        // Pending deletes run while the dictionary, the message routing and the data directory are
        // still there; objects destroyed later would find them gone.
        Flush();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }

    // Creates an empty table file from the dictionary's fields and indexes. A failing ASSERT
    // leaves only this function, so SetUp goes on to the next table.
    void MakeTable(const QString &name)
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition,
                                        true);
    }
    // Opens the table anew for each call, so what a test reads is what is in the file and not what
    // a browse holds in memory. Index 1 is selected because Stored looks records up by its key.
    std::unique_ptr<TDbfTb> OpenTable(const QString &name)
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        table->SetIndexNr(1);
        return table;
    }
    // Puts the texts in fields 1, 2 and so on; fields beyond the list stay as Append left them.
    // The text is not aligned first, so a number given as 1 is stored with its blanks behind it,
    // which the test of the detail rows depends on.
    void AddRecord(const QString &name, const QStringList &fields)
    {
        auto table = OpenTable(name);
        table->Append();
        for (int i = 0; i < fields.size(); ++i) {
            table->SetFieldText(i + 1, fields.at(i));
        }
        table->Post();
    }
    // Field n (from 1) of the record with the key, without trailing blanks;
    // empty when there is none.
    QString Stored(const QString &name, const QStringList &key, int field)
    {
        auto table = OpenTable(name);
        std::vector<QString> values(key.begin(), key.end());
        if (!table->FindKeyValues(values)) {
            // A marker instead of an empty text lets a test tell a record that is gone from one
            // whose field is blank.
            return QStringLiteral("<none>");
        }
        return table->GetFieldText(field).trimmed();
    }

    // Opens a browse on BRWTAB with fields 1, 2 and 3 as columns and four rows in view, and
    // returns null when no window came. The callback notes the mode of each report: 1 after saving
    // with F7, 2 after deleting, 3 after saving on close or behind a refused delete. It captures
    // the fixture, so the window may not outlive it; TearDown sees to that.
    TAlgTbl *OpenBrowse(quint16 kind = 3, const QStringList &keyValues = {})
    {
        m_window = OpenWorkerWindow<TTableBrowse>(&m_main, &m_main, -1, -1, TableIdOf(QStringLiteral("BRWTAB")), 0,
                                                  QStringLiteral("Browse"), kind, keyValues,
                                                  [this](QWidget *, const TStrList &, int mode) {
                                                      m_modes.append(mode);
                                                  },
                                                  std::vector<int>{1, 2, 3}, 4);
        return m_window ? static_cast<TAlgTbl *>(m_window->Werker) : nullptr;
    }
    TAlgTbl *Browse() { return static_cast<TAlgTbl *>(m_window->Werker); }
    // After Flush a closed window may be deleted already, which empties the pointer, or still
    // exist and be marked as closing. Both count.
    bool Closed() const { return m_window.isNull() || m_window->IsClosing(); }

    // Sends the press and the release straight to the editor, so the result is there when the call
    // returns and no keyboard focus is needed. A null editor fails the test here but ends only
    // this function.
    static void Key(MutItem *editor, int key, const QString &text = QString(),
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(editor, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(editor, &release);
    }
    // Asks for the active editor again at each key, because the key before may have moved to
    // another cell.
    void Key(int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Key(Browse()->ActiveEditor(), key, text, modifiers);
    }
    // Works out the key code from the character: n becomes Key_A plus 13, which is Key_N, and the
    // digit 3 has the code of Key_3 itself. The event's text keeps the case as typed, so any
    // change to upper case comes from the field. All characters go to the one editor given, even
    // if the current cell changes meanwhile.
    static void Type(MutItem *editor, const QString &text)
    {
        for (QChar c : text) {
            Key(editor, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()), QString(c));
        }
    }
    void Type(const QString &text) { Type(Browse()->ActiveEditor(), text); }
    // One record fewer than the rows in view, so a blank row is left under the list.
    void ThreeRecords()
    {
        AddRecord(QStringLiteral("BRWTAB"), {QStringLiteral("A1"), QStringLiteral("Eerste"), QStringLiteral("1")});
        AddRecord(QStringLiteral("BRWTAB"), {QStringLiteral("A2"), QStringLiteral("Tweede"), QStringLiteral("2")});
        AddRecord(QStringLiteral("BRWTAB"), {QStringLiteral("A3"), QStringLiteral("Derde"), QStringLiteral("3")});
    }

    // Members are destroyed in reverse order, so the main window goes first, then the scripted
    // answers, and the directory with the table files last.
    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
    QMdiArea m_main;
    // Empties itself when the window is deleted, which Closed relies on. Opening a second window
    // replaces the pointer, but the first stays in the main window until TearDown.
    QPointer<TAlgChldVen> m_window;
    // The modes reported by browses of this test, in order; an empty list means that nothing was
    // saved or deleted.
    QList<int> m_modes;
};

TEST_F(TableBrowseTest, AnEditSavedAndReopenedShowsTheNewValues)
{
    ThreeRecords();
    AddRecord(QStringLiteral("BRWTAB"), {QStringLiteral("A4"), QStringLiteral("Vierde"), QStringLiteral("4"),
                                         QStringLiteral("bewaard")});
    TAlgTbl *browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    // GetCell takes the column first, counted from 0, and then the row in view, counted from 1.
    // Row 0 is the heading.
    EXPECT_EQ(browse->GetCell(0, 1).trimmed(), QStringLiteral("A1"));
    EXPECT_EQ(browse->GetCell(1, 3).trimmed(), QStringLiteral("Derde"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);  // overwrite mode: to the next cell
    EXPECT_EQ(browse->CurrentColumn, 1);
    // Overwrite mode replaces only as many characters as are typed: five over Tweede leave its
    // last e, which gives Nieuwe.
    Type(QStringLiteral("Nieuw"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);  // A4's row scrolls into view and up past it: a blank new row
    Key(Qt::Key_Left);
    // Typed in lower case and stored as B7, as the code column turns letters into upper case; the
    // lookup below needs that form.
    Type(QStringLiteral("b7"));
    Key(Qt::Key_Right);
    Type(QStringLiteral("Zeven"));
    m_ui->AddAnswers({kChoiceFirst});  // "Bent U Akkoord met deze Gegevens ?"
    Key(Qt::Key_F7);
    Flush();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(m_modes, QList<int>{1});
    EXPECT_EQ(Stored(QStringLiteral("BRWTAB"), {QStringLiteral("A2")}, 2), QStringLiteral("Nieuwe"));
    EXPECT_EQ(Stored(QStringLiteral("BRWTAB"), {QStringLiteral("B7")}, 2), QStringLiteral("Zeven"));
    // A field outside the grid keeps its stored value.
    EXPECT_EQ(Stored(QStringLiteral("BRWTAB"), {QStringLiteral("A4")}, 4), QStringLiteral("bewaard"));

    browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->GetCell(1, 2).trimmed(), QStringLiteral("Nieuwe"));
    // The first Ctrl+End goes to the last column. From there the second goes to the end of the
    // list and shows its last row at the top, so B7, sorted after A4, is in row 1.
    Key(Qt::Key_End, QString(), Qt::ControlModifier);
    Key(Qt::Key_End, QString(), Qt::ControlModifier);  // the last row of the list
    EXPECT_EQ(browse->GetCell(0, 1).trimmed(), QStringLiteral("B7"));
}

// One way to answer the closing questions and what must follow. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct CloseCase {
    const char *name;
    // Given in the order the questions come: first whether to keep the changes and, only after
    // Yes, whether the data are right.
    QList<int> answers;
    bool closed;
    bool saved;
};

class TableBrowseCloseTest : public TableBrowseTest, public ::testing::WithParamInterface<CloseCase> {
};

// Closing by the window's own close button with unsaved edits: Yes saves and
// closes (it used to keep the window and save nothing), No drops, Esc keeps.
TEST_P(TableBrowseCloseTest, ClosingWithChangesAsksAndDoesWhatWasAnswered)
{
    ThreeRecords();
    ASSERT_NE(OpenBrowse(), nullptr);
    Key(Qt::Key_Right);
    // Overwrites the first letter of Eerste, so a saved edit is stored as Xerste and a dropped one
    // leaves Eerste.
    Type(QStringLiteral("X"));
    // The answers are queued before the close, because the questions are asked while close is
    // still running.
    for (int answer : GetParam().answers) {
        m_ui->AddAnswers({answer});
    }
    m_window->close();
    Flush();
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(m_ui->Shown().front().question.question, QStringLiteral("Wilt U Wijzigingen Bewaren ?"));
    EXPECT_EQ(Closed(), GetParam().closed);
    EXPECT_EQ(Stored(QStringLiteral("BRWTAB"), {QStringLiteral("A1")}, 2),
              GetParam().saved ? QStringLiteral("Xerste") : QStringLiteral("Eerste"));
    // Saving by way of the closing question reports mode 3, where F7 reports 1. Dropping the edits
    // or staying in the window reports nothing.
    EXPECT_EQ(m_modes, GetParam().saved ? QList<int>{3} : QList<int>{});
}

// Yes needs a second Yes to save. A No to that second question cancels the whole close, so the
// window stays open with its edits and nothing is written.
INSTANTIATE_TEST_SUITE_P(Answers, TableBrowseCloseTest,
                         ::testing::Values(CloseCase{"Yes", {kChoiceFirst, kChoiceFirst}, true, true},
                                           CloseCase{"YesNotConfirmed", {kChoiceFirst, kChoiceSecond}, false, false},
                                           CloseCase{"No", {kChoiceSecond}, true, false},
                                           CloseCase{"Esc", {kChoiceEsc}, false, false}),
                         [](const auto &param) { return std::string(param.param.name); });

// One way through the delete question and the questions that may follow it. storedA1 is the name
// expected in record A1 afterwards, or the marker of Stored when the record must be gone.
struct DeleteCase {
    const char *name;
    QList<int> answers;
    bool closed;
    QString storedA1;
    QList<int> modes;
};

class TableBrowseDeleteTest : public TableBrowseTest, public ::testing::WithParamInterface<DeleteCase> {
};

// No to the delete question no longer drops unsaved edits without asking.
TEST_P(TableBrowseDeleteTest, TheDeleteQuestionAndTheEditsBehindIt)
{
    ThreeRecords();
    ASSERT_NE(OpenBrowse(), nullptr);
    Key(Qt::Key_Right);
    Type(QStringLiteral("X"));
    for (int answer : GetParam().answers) {
        m_ui->AddAnswers({answer});
    }
    // The delete question comes first, edits or not. Yes deletes and closes without asking about
    // the edits, No goes on to the question about saving them, and Esc stops there.
    Browse()->DeleteButton()->click();
    Flush();
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(m_ui->Shown().front().question.question, QStringLiteral("Deze Gegevens Verwijderen ?"));
    EXPECT_EQ(Closed(), GetParam().closed);
    EXPECT_EQ(Stored(QStringLiteral("BRWTAB"), {QStringLiteral("A1")}, 2), GetParam().storedA1);
    EXPECT_EQ(m_modes, GetParam().modes);
}

// The longest path, NoThenSave, takes three answers: No to deleting, Yes to keeping the changes
// and Yes to the confirmation. It ends with mode 3, like a save on close. NoThenStay and Esc both
// leave the window open, but Esc does so at the first question.
INSTANTIATE_TEST_SUITE_P(
    Answers, TableBrowseDeleteTest,
    ::testing::Values(DeleteCase{"YesDeletesEveryRow", {kChoiceFirst}, true, QStringLiteral("<none>"), {2}},
                      DeleteCase{"NoThenSave", {kChoiceSecond, kChoiceFirst, kChoiceFirst}, true,
                                 QStringLiteral("Xerste"), {3}},
                      DeleteCase{"NoThenDrop", {kChoiceSecond, kChoiceSecond}, true, QStringLiteral("Eerste"), {}},
                      DeleteCase{"NoThenStay", {kChoiceSecond, kChoiceEsc}, false, QStringLiteral("Eerste"), {}},
                      DeleteCase{"Esc", {kChoiceEsc}, false, QStringLiteral("Eerste"), {}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(TableBrowseTest, SavingWithoutChangesAsksNothingAndReportsMode1)
{
    ThreeRecords();
    ASSERT_NE(OpenBrowse(), nullptr);
    // Without changes F7 skips the confirmation, closes the window and still reports mode 1, so
    // the caller hears of a save even when nothing was typed.
    Key(Qt::Key_F7);
    Flush();
    EXPECT_TRUE(m_ui->Shown().empty());
    EXPECT_TRUE(Closed());
    EXPECT_EQ(m_modes, QList<int>{1});
}

TEST_F(TableBrowseTest, TypingFollowsThePictureAndTheTypingMode)
{
    AddRecord(QStringLiteral("BRWTAB"), {QStringLiteral("ABC"), QStringLiteral("ABC"), QStringLiteral("12")});
    TAlgTbl *browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    Key(Qt::Key_Right);
    Type(QStringLiteral("X"));  // overwrite: XBC with the B selected
    EXPECT_EQ(browse->ActiveEditor()->text(), QStringLiteral("XBC"));
    EXPECT_EQ(browse->ActiveEditor()->selectedText(), QStringLiteral("B"));
    Key(Qt::Key_Right);  // the number column
    EXPECT_EQ(browse->ActiveEditor()->text(), QStringLiteral("12"));
    Type(QStringLiteral("a"));  // refused in a number
    EXPECT_EQ(browse->ActiveEditor()->text(), QStringLiteral("12"));
    Type(QStringLiteral("34567"));  // the whole number was selected: replaced, then cut at the width
    EXPECT_EQ(browse->ActiveEditor()->text(), QStringLiteral("34567"));
    Key(Qt::Key_Home, QString(), Qt::ControlModifier);  // the first column
    EXPECT_EQ(browse->CurrentColumn, 0);
    // Switches from overwriting to inserting, so typed characters now push the rest of the text to
    // the right.
    Key(Qt::Key_Insert);
    EXPECT_TRUE(browse->InsertMode);
    Key(Qt::Key_Home);  // caret to the start inside the text... at the start: first row
    Type(QStringLiteral("z"));  // the code column is upper case
    EXPECT_EQ(browse->ActiveEditor()->text(), QStringLiteral("ZABC"));
    // The code column holds four characters. Inserting after the Z would make ZQABC, which is
    // five, so the C at the end is lost.
    Type(QStringLiteral("q"));  // full in insert mode: the last one goes
    EXPECT_EQ(browse->ActiveEditor()->text(), QStringLiteral("ZQAB"));
    EXPECT_TRUE(browse->Modified);
}

TEST_F(TableBrowseTest, EnterOnTheLastCellOfTheLastRowGivesANewRowAndShiftEnterCopiesFromAbove)
{
    // Four records fill the four rows in view exactly, so a step past the last one has to scroll.
    for (int i = 1; i <= 4; ++i) {
        AddRecord(QStringLiteral("BRWTAB"),
                  {QStringLiteral("C%1").arg(i), QStringLiteral("Naam %1").arg(i), QStringLiteral("12")});
    }
    TAlgTbl *browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(browse->NothingBelowRows());
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Down);
    }
    Key(Qt::Key_End, QString(), Qt::ControlModifier);  // the last shown column
    // Enter on the last cell of row 4 moves the list up by one. C4 goes from row 4 to row 3, one
    // row is now above the view, and the blank new row becomes row 4, which stays the current row.
    Key(Qt::Key_Return);
    EXPECT_EQ(browse->CurrentRow, 4);
    EXPECT_EQ(browse->CurrentColumn, 0);
    EXPECT_EQ(browse->GetCell(0, 3).trimmed(), QStringLiteral("C4"));
    EXPECT_EQ(browse->UpperCount(), 1);
    Key(Qt::Key_End, QString(), Qt::ControlModifier);
    // The new row takes 12 from C4 above it and, being left from its last cell, scrolls up in
    // turn. So row 3 now shows 12 with an empty code, and row 4 is another blank row.
    Key(Qt::Key_Return, QString(), Qt::ShiftModifier);  // the number of the row above, and on
    EXPECT_TRUE(browse->Modified);
    EXPECT_EQ(browse->UpperCount(), 2);
    EXPECT_EQ(browse->GetCell(2, 3).trimmed(), QStringLiteral("12"));
    EXPECT_TRUE(browse->GetCell(0, 3).trimmed().isEmpty());
    EXPECT_EQ(browse->CurrentRow, 4);
}

TEST_F(TableBrowseTest, ARightOtherThanWMakesTheBrowseReadOnly)
{
    ThreeRecords();
    // Kind 1 leaves out the delete button but keeps the save button, so the refusal below has to
    // come from MaySave.
    TAlgTbl *browse = OpenBrowse(1);
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(browse->DeleteButton()->isVisible());
    EXPECT_TRUE(browse->SaveButton()->isVisible());
    browse->MaySave = false;  // what a right other than "W" leaves
    Key(Qt::Key_F7);
    Flush();
    // The save key is refused as a whole: the window stays open and no mode is reported.
    EXPECT_FALSE(Closed());
    EXPECT_TRUE(m_modes.isEmpty());
}

TEST_F(TableBrowseTest, ARecordWindowShowsAndSavesTheDetailRowsOfItsRecord)
{
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("H1"), QStringLiteral("Kop een")});
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H1"), QStringLiteral("1"), QStringLiteral("aap")});
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H1"), QStringLiteral("2"), QStringLiteral("noot")});
    // A row of another header with the same number 1, to show that neither loading nor saving H1
    // touches it.
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H2"), QStringLiteral("1"), QStringLiteral("mies")});
    m_window = OpenWorkerWindow<THeaderWindow>(&m_main, &m_main);
    ASSERT_FALSE(m_window.isNull());
    auto *record = static_cast<TAlgMut *>(m_window->Werker);
    TTblCtrl *rows = record->EmbeddedTable(3);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Shown);
    Type(record->ActiveEditor(), QStringLiteral("H1"));
    // Return leaves the code field, and that loads the header with this key together with its
    // detail rows.
    Key(record->ActiveEditor(), Qt::Key_Return);
    EXPECT_EQ(rows->GetCell(1, 1).trimmed(), QStringLiteral("aap"));
    EXPECT_EQ(rows->GetCell(1, 2).trimmed(), QStringLiteral("noot"));
    EXPECT_TRUE(rows->GetCell(1, 3).trimmed().isEmpty());  // H2's row is not H1's

    // A click on a cell while not editing goes to the record window.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event goes straight to the label of the text column in row 1, so it has to move the
    // record window to field 3 and start the editing in the table by itself.
    QApplication::sendEvent(rows->Label(1, 1), &press);
    EXPECT_EQ(record->CurrentField(), 3);
    EXPECT_TRUE(rows->Editing);
    // The title given to the tab is completed with the key of the header shown.
    EXPECT_EQ(rows->SaveQuestion, QStringLiteral("Wijzigingen in Regels van Kop H1"));
    Key(rows->ActiveEditor(), Qt::Key_End, QString(), Qt::ControlModifier);
    Key(rows->ActiveEditor(), Qt::Key_End, QString(), Qt::ControlModifier);  // the last row as the only one
    EXPECT_EQ(rows->GetCell(1, 1).trimmed(), QStringLiteral("noot"));
    // Down goes to the blank row below noot and Left to its number column. Return after the 3 then
    // moves on to the text column, where wim is typed.
    Key(rows->ActiveEditor(), Qt::Key_Down);
    Key(rows->ActiveEditor(), Qt::Key_Left);
    Type(rows->ActiveEditor(), QStringLiteral("3"));
    Key(rows->ActiveEditor(), Qt::Key_Return);
    Type(rows->ActiveEditor(), QStringLiteral("wim"));
    // The save key goes to the record window, which saves its detail rows.
    m_ui->AddAnswers({kChoiceFirst});
    Key(rows->ActiveEditor(), Qt::Key_F7);
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    // The key is written out as it is stored: the code filled up to four characters and the number
    // set to the right in three.
    EXPECT_EQ(Stored(QStringLiteral("BRWDET"), {QStringLiteral("H1  "), QStringLiteral("  3")}, 3),
              QStringLiteral("wim"));
    // Stored unaligned, written back aligned by the number picture: the old
    // record goes, no second one stays behind; the other header's row stays.
    EXPECT_EQ(Stored(QStringLiteral("BRWDET"), {QStringLiteral("H1  "), QStringLiteral("  1")}, 3),
              QStringLiteral("aap"));
    EXPECT_EQ(Stored(QStringLiteral("BRWDET"), {QStringLiteral("H1  "), QStringLiteral("1  ")}, 3),
              QStringLiteral("<none>"));
    EXPECT_EQ(Stored(QStringLiteral("BRWDET"), {QStringLiteral("H2  "), QStringLiteral("1  ")}, 3),
              QStringLiteral("mies"));
    EXPECT_TRUE(rows->GetCell(1, 1).trimmed().isEmpty());  // emptied with the record
}

TEST_F(TableBrowseTest, ADetailBrowseDefinesTheColumnsOfItsDescendant)
{
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("H1"), QStringLiteral("Kop een")});
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H1"), QStringLiteral("1"), QStringLiteral("aap")});
    m_window = OpenWorkerWindow<TNumberedHeaderWindow>(&m_main, &m_main);
    ASSERT_FALSE(m_window.isNull());
    auto *record = static_cast<TAlgMut *>(m_window->Werker);
    TTblCtrl *rows = record->EmbeddedTable(3);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Shown);
    // Columns are looked up by field number here too, so the checks hold whatever place the
    // descendant gives them.
    const int numberColumn = rows->FieldColumn.Get(2);
    EXPECT_FALSE(rows->Grid.ColumnEditable(numberColumn));
    EXPECT_TRUE(rows->Grid.ColumnEditable(rows->FieldColumn.Get(3)));
    EXPECT_EQ(rows->Label(numberColumn, 0)->toolTip(), QStringLiteral("Volgnummer"));
    Type(record->ActiveEditor(), QStringLiteral("H1"));
    Key(record->ActiveEditor(), Qt::Key_Return);
    // The rows are still loaded and put in the right columns when the descendant defines the
    // columns itself.
    EXPECT_EQ(rows->GetCell(1, 1).trimmed(), QStringLiteral("aap"));
}

TEST_F(TableBrowseTest, APlainBrowseDefinesTheColumnsOfItsDescendant)
{
    AddRecord(QStringLiteral("BRWTAB"), {QStringLiteral("A1"), QStringLiteral("Aap"), QStringLiteral("3")});
    m_window = OpenWorkerWindow<TCodedBrowse>(&m_main, &m_main);
    ASSERT_FALSE(m_window.isNull());
    auto *browse = static_cast<TCodedBrowse *>(m_window->Werker);
    // One load on opening shows that the building ran on the finished object and reached the
    // override, and that it ran just once.
    EXPECT_EQ(browse->Loads, 1);
    // A field without a column of its own is mapped to the last column, the one past the grid's
    // own. For the plain browse below, field 3 therefore has to lie before it.
    EXPECT_EQ(browse->FieldColumn.Get(3), browse->ColumnCount - 1);  // not in the grid
    const int codeColumn = browse->FieldColumn.Get(1);
    EXPECT_FALSE(browse->Grid.ColumnEditable(codeColumn));
    EXPECT_TRUE(browse->Grid.ColumnEditable(browse->FieldColumn.Get(2)));
    EXPECT_EQ(browse->Label(codeColumn, 0)->toolTip(), QStringLiteral("Vaste code"));
    EXPECT_EQ(browse->GetCell(codeColumn, 1).trimmed(), QStringLiteral("A1"));
    EXPECT_TRUE(browse->FinishBuilding());  // once: a second call answers the first
    EXPECT_EQ(browse->Loads, 1);

    // The plain browse keeps its own columns, all three.
    TAlgTbl *plain = OpenBrowse();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->Grid.ColumnEditable(plain->FieldColumn.Get(1)));
    EXPECT_LT(plain->FieldColumn.Get(3), plain->ColumnCount - 1);
}

// The header window whose table field refuses a current row reading
// "fout".
class TCheckedHeaderWindow : public THeaderWindow {
public:
    using THeaderWindow::THeaderWindow;
    // Handles only the table field; the other fields keep the checks of THeaderWindow.
    int FieldExit(int field, int mode) override
    {
        if (field != 3) {
            return THeaderWindow::FieldExit(field, mode);
        }
        TTblCtrl *rows = EmbeddedTable(3);
        // Looks at the text column of the current row alone, so the same word in another row does
        // not stop the user.
        bool valid = !rows->GetCell(1, rows->CurrentRow).contains(QStringLiteral("fout"));
        const int position = Model().PositionOf(field);
        // When valid, the proposed position is the one after the table; when refused, it is the
        // table's own. NextPosition also gets the mode and the verdict, and with a jump such as
        // Ctrl+Up the user still leaves a refused table.
        return NextPosition(field, mode, valid, {1}, valid ? position + 1 : position);
    }
};

TEST_F(TableBrowseTest, ARefusedTableFieldEmptiesTheCurrentCellBeforeAJump)
{
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("H1"), QStringLiteral("Kop een")});
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H1"), QStringLiteral("1"), QStringLiteral("aap")});
    m_window = OpenWorkerWindow<TCheckedHeaderWindow>(&m_main, &m_main);
    ASSERT_FALSE(m_window.isNull());
    auto *record = static_cast<TAlgMut *>(m_window->Werker);
    TTblCtrl *rows = record->EmbeddedTable(3);
    ASSERT_NE(rows, nullptr);
    Type(record->ActiveEditor(), QStringLiteral("H1"));
    Key(record->ActiveEditor(), Qt::Key_Return);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(rows->Label(1, 1), &press);
    ASSERT_EQ(record->CurrentField(), 3);
    Key(rows->ActiveEditor(), Qt::Key_Right);  // the text column
    Key(rows->ActiveEditor(), Qt::Key_Insert);
    Type(rows->ActiveEditor(), QStringLiteral("fout"));
    ASSERT_TRUE(rows->GetCell(1, 1).contains(QStringLiteral("fout"))) << rows->GetCell(1, 1).toStdString();
    // Ctrl+Up leaves the table: the check refuses it, the cell is emptied.
    Key(rows->ActiveEditor(), Qt::Key_Up, QString(), Qt::ControlModifier);
    EXPECT_TRUE(rows->GetCell(1, 1).trimmed().isEmpty()) << rows->GetCell(1, 1).toStdString();
    // The refusal costs the user the cell, not the jump: the field before the table becomes
    // current.
    EXPECT_EQ(record->CurrentField(), 2);
}

// The header window that keeps the header shown while its changed rows may
// not be left (field 2 has no table: it is passed over).
class TKeepingHeaderWindow : public THeaderWindow {
public:
    using THeaderWindow::THeaderWindow;
    // Loads a header only when the tabs let the shown one go. On a refusal it returns before the
    // base has written anything, so the fields and rows on screen remain.
    void LoadRecord(TDbfTb &table) override
    {
        if (m_shownRecord.KeepWhileTabsStay(*this, {2, 3})) {
            return;
        }
        THeaderWindow::LoadRecord(table);
        // Remembers the header only after loading, when the window holds its fields, and only if
        // it has a code, so that a blank window does not count as a header to keep.
        if (!GetFieldText(1).trimmed().isEmpty()) {
            m_shownRecord.Remember(*this);
        }
    }
    // Clears first and then reports from which field on, so that the remembered header is dropped
    // when its code has been emptied.
    void ClearFields(int first, int last) override
    {
        THeaderWindow::ClearFields(first, last);
        m_shownRecord.FieldsCleared(first);
    }

private:
    // The header to go back to when its rows may not be left. While the base constructor runs,
    // virtual calls do not reach the overrides above, so this member is not used before it exists.
    TShownRecord m_shownRecord;
};

TEST_F(TableBrowseTest, AHeaderWhoseChangedRowsAreKeptStaysShownWithItsKey)
{
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("H1"), QStringLiteral("Kop een")});
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("H2"), QStringLiteral("Kop twee")});
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H1"), QStringLiteral("1"), QStringLiteral("aap")});
    AddRecord(QStringLiteral("BRWDET"), {QStringLiteral("H2"), QStringLiteral("1"), QStringLiteral("mies")});
    m_window = OpenWorkerWindow<TKeepingHeaderWindow>(&m_main, &m_main);
    ASSERT_FALSE(m_window.isNull());
    auto *record = static_cast<TAlgMut *>(m_window->Werker);
    TTblCtrl *rows = record->EmbeddedTable(3);
    ASSERT_NE(rows, nullptr);
    const int text = rows->FieldColumn.Get(3);
    // Counts the questions shown so far. Comparing the count before and after a step proves that
    // the step asked nothing.
    auto questions = [this] { return m_ui->ShownOf(TShownItem::What::Question).size(); };
    auto shownKey = [record] { return record->Model().CurrentKey()[0].trimmed(); };
    Type(record->ActiveEditor(), QStringLiteral("H1"));
    Key(record->ActiveEditor(), Qt::Key_Return);
    ASSERT_EQ(rows->GetCell(text, 1).trimmed(), QStringLiteral("aap"));

    // Changed rows kept by the user (Esc): the next header is not loaded and
    // the key is the shown header's again, though the step had set the next.
    rows->SetCell(text, 1, QStringLiteral("wim"));
    // The cell was set directly and not typed, so the flag that makes the rows count as changed is
    // set by hand.
    rows->Modified = true;
    m_ui->AddAnswers({kChoiceEsc});
    // Steps to the next header, from H1 to H2.
    record->BrowseRecord(2);
    EXPECT_EQ(m_ui->RemainingAnswers(), 0);
    EXPECT_EQ(record->GetFieldText(1).trimmed(), QStringLiteral("H1"));
    EXPECT_EQ(record->GetFieldText(2).trimmed(), QStringLiteral("Kop een"));
    EXPECT_EQ(shownKey(), QStringLiteral("H1"));
    EXPECT_EQ(rows->GetCell(text, 1).trimmed(), QStringLiteral("wim"));
    // So leaving the code of the header shown asks nothing again.
    const std::size_t asked = questions();
    // Leaves the code field with H1 still in it. This would bring up the question again if the key
    // had stayed at H2 after the refused step.
    record->FieldExit(1, 1);
    EXPECT_EQ(questions(), asked);
    EXPECT_EQ(rows->GetCell(text, 1).trimmed(), QStringLiteral("wim"));

    // Dropped (No): the next header comes with its own rows.
    m_ui->AddAnswers({kChoiceSecond});
    // The same step again. It arrives at H2 because the key was put back to H1 before; counted
    // from H2 it would have run past the last header.
    record->BrowseRecord(2);
    EXPECT_EQ(m_ui->RemainingAnswers(), 0);
    EXPECT_EQ(record->GetFieldText(1).trimmed(), QStringLiteral("H2"));
    EXPECT_EQ(record->GetFieldText(2).trimmed(), QStringLiteral("Kop twee"));
    EXPECT_EQ(shownKey(), QStringLiteral("H2"));
    EXPECT_EQ(rows->GetCell(text, 1).trimmed(), QStringLiteral("mies"));

    // Emptied, the window has no header to keep: rows typed since then do
    // not stop the header typed next.
    record->ClearFields(1, record->Model().RowCount() - 1);
    rows->SetCell(text, 1, QStringLiteral("zus"));
    rows->Modified = true;
    record->SetFieldText(1, QStringLiteral("H1"));
    const std::size_t askedAfterClear = questions();
    // H1 is loaded although the rows are marked as changed: without a remembered header there is
    // nothing to ask about, and aap replaces the typed zus.
    record->FieldExit(1, 1);
    EXPECT_EQ(questions(), askedAfterClear);
    EXPECT_EQ(record->GetFieldText(2).trimmed(), QStringLiteral("Kop een"));
    EXPECT_EQ(shownKey(), QStringLiteral("H1"));
    EXPECT_EQ(rows->GetCell(text, 1).trimmed(), QStringLiteral("aap"));
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
}

TEST(EmbeddedBrowse, VisibleRowsAndClassList)
{
    // Five line heights give three rows, so two are used up. Three line heights would leave one,
    // and ten pixels none, but both still give two rows.
    EXPECT_EQ(TTblCtrl::RowsFitting(5 * 20, 20), 3);
    EXPECT_EQ(TTblCtrl::RowsFitting(3 * 20, 20), 2);
    EXPECT_EQ(TTblCtrl::RowsFitting(10, 20), 2);
    TTblCRefList list;
    // Add returns the place of the new entry, counted from 0. Get answers a place past the end or
    // below 0 with an empty entry, so the caller can test the result instead of checking the range
    // first.
    EXPECT_EQ(list.Add(TDetailTblCtrl::Class(1, {1}, {1}, QString())), 0);
    EXPECT_TRUE(static_cast<bool>(list.Get(0)));
    EXPECT_FALSE(static_cast<bool>(list.Get(1)));
    EXPECT_FALSE(static_cast<bool>(list.Get(-1)));
}

}  // namespace

TEST_F(TableBrowseTest, ACellsSearchFillsTheCellWithTheChosenKey)
{
    ThreeRecords();
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("K1"), QStringLiteral("Kop een")});
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("K2"), QStringLiteral("Kop twee")});
    TAlgTbl *browse = OpenBrowse();
    ASSERT_TRUE(browse);
    ASSERT_EQ(browse->CurrentRow, 1);
    const QPoint point = browse->Label(0, 1)->mapToGlobal(QPoint(0, 0));
    ASSERT_TRUE(browse->OpenRecordSearch(TableIdOf(QStringLiteral("BRWHDR")), point, TBrowseSearchArguments{2, 1, {}},
                                         QString(), 0));
    ASSERT_TRUE(browse->Helper);
    auto *search = dynamic_cast<TRcdZkr *>(browse->Helper->Werker);
    ASSERT_TRUE(search);
    // The search window knows the browse's window as its maker, which is where the chosen key has
    // to go.
    EXPECT_EQ(search->Maker, m_window.data());
    Type(search->SearchBox(), QStringLiteral("K2"));
    // Return chooses the record found. Its key fills the current cell, replacing A1, and counts as
    // an edit like a typed one.
    Key(search->SearchBox(), Qt::Key_Return);
    Flush();
    EXPECT_EQ(browse->GetCell(0, 1).trimmed(), QStringLiteral("K2"));
    EXPECT_TRUE(browse->Modified);
}

// A search window opened from a browse goes when the browse closes: its
// choice would otherwise go to a window that is gone.
TEST_F(TableBrowseTest, ClosingTheBrowseClosesItsOpenSearchWindow)
{
    ThreeRecords();
    AddRecord(QStringLiteral("BRWHDR"), {QStringLiteral("K1"), QStringLiteral("Kop een")});
    TAlgTbl *browse = OpenBrowse();
    ASSERT_TRUE(browse);
    const QPoint point = browse->Label(0, 1)->mapToGlobal(QPoint(0, 0));
    ASSERT_TRUE(browse->OpenRecordSearch(TableIdOf(QStringLiteral("BRWHDR")), point, TBrowseSearchArguments{2, 1, {}},
                                         QString(), 0));
    // Both windows are held by QPointer because Flush may delete them; the checks accept a window
    // that is gone as well as one that is only closing.
    QPointer<TAlgChldVen> search = browse->Helper;
    ASSERT_TRUE(search);
    QPointer<TAlgChldVen> window = browse->Venster;
    window->close();
    Flush();
    EXPECT_TRUE(!window || window->IsClosing());
    EXPECT_FALSE(search && !search->IsClosing());
}
