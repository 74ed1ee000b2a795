// The lines browse of a selection definition over a real SELDEF, offscreen:
// criteria loaded with the lines they refer to, emptied with "Lege Regel"
// and saved renumbered; the rules of leaving a cell (a criterion or sort key
// only on a database-field line, values padded to their field, ranges with
// two asterisks refused); definition lines taking a field of a joined table
// from the field chooser; deleting all lines of a kind; and the
// definition's lock, which keeps a second browse closed. Growers refer to a
// product, a product to its group (fixtures/selection_tables.txt).

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/tests/selection_test_support.h"
#include "apps/kalvor32/ui/selection_lines_browse.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/general/text_functions.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/locks_counters.h"
#include "windows/choice_list.h"
#include "windows/search_rows.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/file_viewer_memo.h"
#include "windows/ui/search_worker.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kCode = u"3"_s;

class SelectionLinesBrowseTest : public selection_test::SelectionTablesTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        KalvorGlobalsInitialization();
        RegisterKalvorTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        BuildDictionaryTable(DictionaryTextFiles(plonix::testing::SourcePath(u"dictionary"_s)),
            { plonix::testing::SourcePath(u"apps/kalvor32/ui/tests/fixtures/selection_tables.txt"_s) },
            m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        m_seldef = MakeAndOpen(u"SELDEF"_s);
        MakeAndOpen(u"LOCKS"_s);
        Header();
        Line(1, u"NAAM"_s, u"KWEKER"_s, 2);
        Line(2, u"PLAATS"_s, u"KWEKER"_s, 4);
        Line(3, u"PRODUCT"_s, u"PRODUKT"_s, 2);
        Line(4, u"NUMMER"_s, u"KWEKER"_s, 1);
        Line(5, u"TITEL"_s, QString(), 0, u"(Kwekers)"_s);
        m_main.resize(1100, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *browse = dynamic_cast<TAlgTbl *>(window->Werker))
                    browse->Modified = false;
                window->close();
            }
        }
        kalvor_test::FlushEvents();
        m_seldef.reset();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }

    void Put(QChar kind, int lineKey, const std::vector<std::pair<int, QString>> &fields)
    {
        TDbfTb &t = *m_seldef;
        t.Append();
        t.SetFieldText(kSelKind, QString(kind));
        t.SetFieldText(kSelCode, SelectionCode(t, kCode));
        if (lineKey > 0)
            t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, lineKey));
        for (const auto &[field, text] : fields)
            t.SetFieldText(field, text);
        t.Post();
    }
    void Header()
    {
        Put(u'D', 0,
            { { kSelName, u"Kwekerlijst"_s }, { kSelTable, u"KWEKER"_s }, { kSelOutputType, u"L"_s },
                { kSelCombinedKey, SelectionCombinedKey(*m_seldef, u'D', kCode) } });
    }
    void Line(int number, const QString &name, const QString &table, int field, const QString &text = {})
    {
        const QChar letter = table.isEmpty() ? u'M' : u'V';
        Put(u'M', number,
            { { kSelName, name }, { kSelTable, table }, { kSelOutputType, QString(letter) },
                { kSelFieldNumber, field > 0 ? QString::number(field).rightJustified(7) : QString() },
                { kSelText, table.isEmpty() ? text : u"DBVELD,%1,%2"_s.arg(table).arg(field) },
                { kSelCombinedKey, SelectionCombinedKey(*m_seldef, letter, kCode) },
                { kSelLineNumber, SelectionLineText(*m_seldef, kSelLineNumber, number) } });
    }
    void Criterion(int key, const QString &connector, int line, const QString &op, const QString &value)
    {
        Put(u'K', key,
            { { kSelConnector, connector }, { kSelOperator, op }, { kSelText, value },
                { kSelCombinedKey, SelectionCombinedKey(*m_seldef, u'K', kCode) },
                { kSelLineNumber, SelectionLineText(*m_seldef, kSelLineNumber, line) } });
    }
    void SortKey(int key, int line, const QString &pageBreak)
    {
        Put(u'S', key,
            { { kSelPageBreak, pageBreak }, { kSelCombinedKey, SelectionCombinedKey(*m_seldef, u'S', kCode) },
                { kSelLineNumber, SelectionLineText(*m_seldef, kSelLineNumber, line) } });
    }

    // "key:line:field" per stored record of a kind of the code, in line-key
    // order, the field without trailing blanks.
    QStringList Stored(QChar kind, int field)
    {
        QStringList stored;
        m_seldef->SetIndexNr(1);
        const std::array<QString, 2> key { QString(kind), SelectionCode(*m_seldef, kCode) };
        m_seldef->FindKeyValues(key);
        for (; !m_seldef->Eof() && m_seldef->GetFieldText(kSelKind) == QString(kind)
             && m_seldef->GetFieldText(kSelCode).trimmed() == kCode;
             m_seldef->Next())
            stored << u"%1:%2:%3"_s.arg(m_seldef->GetFieldText(kSelLineKey).trimmed(),
                m_seldef->GetFieldText(kSelLineNumber).trimmed(), TrimRightSpaces(m_seldef->GetFieldText(field)));
        return stored;
    }
    int NonBlankRecords(QChar kind)
    {
        int count = 0;
        m_seldef->SetIndexNr(0);
        for (m_seldef->First(); !m_seldef->Eof(); m_seldef->Next())
            count += m_seldef->GetFieldText(kSelKind) == QString(kind) ? 1 : 0;
        return count;
    }

    QStringList MakerFields(const QString &description = u"Kwekerlijst"_s) const
    {
        QStringList fields(18);
        fields[1] = u"D"_s;
        fields[2] = u"     3"_s;
        fields[4] = description;
        fields[5] = u"KWEKER"_s;
        return fields;
    }
    TSelDefTbl *Open(int kind)
    {
        m_window = OpenSelectionLinesBrowse(
            &m_main, &m_maker, MakerFields(), kind, u"Criteria Kwekerlijst"_s, QPoint(10, 10));
        return m_window ? dynamic_cast<TSelDefTbl *>(m_window->Werker) : nullptr;
    }

    // The cell made current and its editor open.
    static void GoTo(TSelDefTbl *browse, int field, int row)
    {
        browse->LeaveCell();
        browse->CurrentColumn = browse->ColumnOf(field);
        browse->CurrentRow = row;
        browse->EnterCell();
    }
    // Types the text over the current cell's content and presses Enter.
    static void Enter(TSelDefTbl *browse, const QString &text)
    {
        MutItem *editor = browse->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString());
        QTest::keyClicks(editor, text);
        QTest::keyClick(browse->ActiveEditor(), Qt::Key_Return);
    }
    static QString Cell(TSelDefTbl *browse, int field, int row)
    {
        return TrimRightSpaces(browse->GetCell(browse->ColumnOf(field), row));
    }
    // Tab on the current cell; the chooser it opened, moved down `down` items
    // from its start and chosen.
    static void ChooseWithTab(TSelDefTbl *browse, int down, int expectedItems)
    {
        QTest::keyClick(browse->ActiveEditor(), Qt::Key_Tab);
        ASSERT_TRUE(browse->Helper);
        auto *chooser = dynamic_cast<TKiezer *>(browse->Helper->Werker);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->Rows().ItemCount(), expectedItems);
        for (int i = 0; i < down; ++i)
            chooser->LineScroll(2);
        chooser->Choose();
        kalvor_test::FlushEvents();
    }
    QStringList MessagesFor(double seconds)
    {
        QStringList texts;
        for (const TShownItem &item : m_ui->ShownOf(TShownItem::What::MessageWindow))
            if (item.seconds == seconds)
                texts << item.text;
        return texts;
    }

    std::unique_ptr<TDbfTb> m_seldef;
    TInteractionScope<TScriptedInteraction> m_ui;
    QMdiArea m_main;
    QWidget m_maker;
    QPointer<TAlgChldVen> m_window;
};

// The criteria come with the names and fields of their lines; one on a
// line that is no database field loses its number. "Lege Regel" on the
// third empties it, and the save renumbers the rest and blanks the old
// records above them.
TEST_F(SelectionLinesBrowseTest, CriteriaLoadWithTheirLinesAndSaveRenumberedWithoutTheEmptiedOnes)
{
    Criterion(1, u"ALS"_s, 1, u"="_s, u"JANSEN"_s);
    Criterion(2, u"EN"_s, 2, u"="_s, u"AALSMEER"_s);
    Criterion(3, u"OF"_s, 4, u">="_s, u"   5"_s);
    Criterion(4, u"EN"_s, 5, u"="_s, u"X"_s);
    Criterion(5, u"OF"_s, 3, u"<>"_s, u"ROOS"_s);
    TSelDefTbl *browse = Open(2);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->KindLetter(), u'K');
    EXPECT_EQ(Cell(browse, kSelConnector, 1), u"ALS"_s);
    EXPECT_EQ(Cell(browse, kSelName, 1), u"NAAM"_s);
    EXPECT_EQ(Cell(browse, kSelTable, 1), u"KWEKER"_s);
    EXPECT_EQ(browse->GetCell(browse->ColumnOf(kSelFieldLength), 1).trimmed(), u"20"_s);
    EXPECT_EQ(Cell(browse, kSelPicture, 3), u"N"_s);
    EXPECT_EQ(Cell(browse, kSelLineNumber, 4), QString()) << "line 5 is no database field";
    EXPECT_EQ(Cell(browse, kSelTable, 4), QString());

    GoTo(browse, kSelConnector, 3);
    ChooseWithTab(browse, 1, 3); // from "OF" to "Lege Regel"
    for (const int field :
        std::initializer_list<int> { kSelConnector, kSelLineNumber, kSelName, kSelOperator, kSelText })
        EXPECT_EQ(Cell(browse, field, 3), QString()) << field;
    EXPECT_TRUE(browse->Modified);

    m_ui->AddAnswers({ kChoiceFirst });
    browse->Save(1);
    kalvor_test::FlushEvents();
    EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(Stored(u'K', kSelText), (QStringList { u"1:1:JANSEN"_s, u"2:2:AALSMEER"_s, u"3:3:ROOS"_s }));
    EXPECT_EQ(Stored(u'K', kSelConnector), (QStringList { u"1:1:ALS"_s, u"2:2:EN"_s, u"3:3:OF"_s }));
    EXPECT_EQ(NonBlankRecords(u'K'), 3);
    EXPECT_EQ(NonBlankRecords(u'M'), 5);
}

// Leaving cells of new criteria: a line that is no database field is
// refused with its message, a database field fills the row and pads the
// value; an ordering comparison takes "A*B" but not "*A*"; the connector of
// the first row is "ALS", on later rows chosen; a row without operator is
// not stored.
TEST_F(SelectionLinesBrowseTest, LeavingCriterionCellsChecksLinesAndValues)
{
    TSelDefTbl *browse = Open(2);
    ASSERT_NE(browse, nullptr);
    const int lineColumn = browse->ColumnOf(kSelLineNumber);
    const int operatorColumn = browse->ColumnOf(kSelOperator);
    const int valueColumn = browse->ColumnOf(kSelText);

    // Row 1: the number field; its value right-aligned in 4.
    EXPECT_EQ(Cell(browse, kSelConnector, 1), u"ALS"_s);
    GoTo(browse, kSelLineNumber, 1);
    Enter(browse, u"4"_s);
    EXPECT_EQ(browse->CurrentColumn, operatorColumn);
    EXPECT_EQ(Cell(browse, kSelName, 1), u"NUMMER"_s);
    EXPECT_EQ(Cell(browse, kSelPicture, 1), u"N"_s);
    ChooseWithTab(browse, 0, 6); // "="
    EXPECT_EQ(Cell(browse, kSelOperator, 1), u"="_s);
    EXPECT_EQ(browse->CurrentColumn, valueColumn);
    Enter(browse, u"7 "_s);
    EXPECT_EQ(browse->GetCell(valueColumn, 1).left(4), u"   7"_s);
    EXPECT_EQ(browse->CurrentRow, 2);
    EXPECT_EQ(browse->CurrentColumn, 0);

    // Row 2: "ALS" typed in is no connector there; Enter on the blank cell
    // opens the chooser.
    browse->SetCell(browse->ColumnOf(kSelConnector), 2, u"ALS"_s);
    QTest::keyClick(browse->ActiveEditor(), Qt::Key_Return);
    EXPECT_EQ(Cell(browse, kSelConnector, 2), QString());
    ASSERT_TRUE(browse->Helper);
    EXPECT_NE(dynamic_cast<TKiezer *>(browse->Helper->Werker), nullptr);
    browse->CloseHelper();
    kalvor_test::FlushEvents();
    GoTo(browse, kSelConnector, 2);
    ChooseWithTab(browse, 0, 3); // "EN"
    EXPECT_EQ(Cell(browse, kSelConnector, 2), u"EN"_s);
    EXPECT_EQ(browse->CurrentColumn, lineColumn);
    m_ui->Clear();
    Enter(browse, u"5"_s);
    EXPECT_EQ(browse->CurrentColumn, lineColumn);
    EXPECT_EQ(MessagesFor(5), QStringList { u"Selecteren is alleen mogelijk op Database-Velden"_s });
    Enter(browse, u"2"_s);
    EXPECT_EQ(browse->CurrentColumn, operatorColumn);
    ChooseWithTab(browse, 2, 6); // ">="
    EXPECT_EQ(Cell(browse, kSelOperator, 2), u">="_s);
    m_ui->Clear();
    Enter(browse, u"*a*"_s);
    EXPECT_EQ(MessagesFor(5), QStringList { u"Vergelijking Niet Uitvoerbaar"_s });
    EXPECT_EQ(Cell(browse, kSelText, 2), QString());
    EXPECT_EQ(browse->CurrentColumn, valueColumn);
    Enter(browse, u"a*b"_s);
    EXPECT_TRUE(MessagesFor(5).size() == 1);
    EXPECT_EQ(browse->CurrentRow, 3);

    // Row 3: "*A*" is a pattern for "=".
    GoTo(browse, kSelConnector, 3);
    ChooseWithTab(browse, 1, 3); // "OF"
    Enter(browse, u"1"_s);
    ChooseWithTab(browse, 0, 6);
    Enter(browse, u"*a*"_s);
    EXPECT_EQ(browse->CurrentRow, 4);
    // Row 4 gets no operator: it is not stored.
    ChooseWithTab(browse, 0, 3);
    Enter(browse, u"2"_s);
    EXPECT_EQ(Cell(browse, kSelName, 4), u"PLAATS"_s);

    m_ui->AddAnswers({ kChoiceFirst });
    browse->Save(1);
    kalvor_test::FlushEvents();
    EXPECT_EQ(Stored(u'K', kSelText), (QStringList { u"1:4:   7"_s, u"2:2:A*B"_s, u"3:1:*A*"_s }));
    EXPECT_EQ(Stored(u'K', kSelOperator), (QStringList { u"1:4:="_s, u"2:2:>="_s, u"3:1:="_s }));
    EXPECT_EQ(Stored(u'K', kSelConnector), (QStringList { u"1:4:ALS"_s, u"2:2:EN"_s, u"3:1:OF"_s }));
    EXPECT_EQ(Stored(u'K', kSelTable), (QStringList { u"1:4:KWEKER"_s, u"2:2:KWEKER"_s, u"3:1:KWEKER"_s }));
}

// A criterion's line number chosen from the definition's database-field
// lines: the search lists only those.
TEST_F(SelectionLinesBrowseTest, TheLineNumberSearchListsTheDatabaseFieldLines)
{
    TSelDefTbl *browse = Open(2);
    ASSERT_NE(browse, nullptr);
    GoTo(browse, kSelLineNumber, 1);
    QTest::keyClick(browse->ActiveEditor(), Qt::Key_Tab);
    ASSERT_TRUE(browse->Helper);
    auto *search = dynamic_cast<TRcdZkr *>(browse->Helper->Werker);
    ASSERT_NE(search, nullptr);
    ASSERT_NE(search->Rows(), nullptr);
    EXPECT_EQ(search->Rows()->FilledRows(), 4) << "lines 1 to 4, not the title line 5";
    search->LineScroll(2);
    search->Choose();
    kalvor_test::FlushEvents();
    EXPECT_EQ(browse->GetCell(browse->ColumnOf(kSelLineNumber), 1).trimmed(), u"2"_s);
    EXPECT_EQ(Cell(browse, kSelName, 1), u"PLAATS"_s);
    EXPECT_EQ(browse->CurrentColumn, browse->ColumnOf(kSelOperator));
}

// Sort keys: Enter on a line that is no database field is refused with its
// message; a click elsewhere leaves the row without number, and the save
// drops it. The page break is "J" or "N".
TEST_F(SelectionLinesBrowseTest, SortKeysOnlyOnDatabaseFieldsWithAPageBreakOfJOrN)
{
    SortKey(1, 1, u"J"_s);
    TSelDefTbl *browse = Open(3);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(Cell(browse, kSelName, 1), u"NAAM"_s);
    EXPECT_EQ(Cell(browse, kSelPageBreak, 1), u"J"_s);

    GoTo(browse, kSelLineNumber, 2);
    Enter(browse, u"5"_s);
    EXPECT_EQ(MessagesFor(5), QStringList { u"Sorteren is alleen mogelijk op Database-Velden"_s });
    EXPECT_EQ(browse->CurrentColumn, browse->ColumnOf(kSelLineNumber));
    EXPECT_EQ(browse->CurrentRow, 2);
    browse->CellClick(browse->Label(browse->ColumnOf(kSelPageBreak), 1));
    EXPECT_EQ(browse->CurrentRow, 1);
    EXPECT_EQ(Cell(browse, kSelLineNumber, 2), QString());

    GoTo(browse, kSelLineNumber, 3);
    Enter(browse, u"3"_s);
    EXPECT_EQ(Cell(browse, kSelName, 3), u"PRODUCT"_s);
    EXPECT_EQ(browse->CurrentColumn, browse->ColumnOf(kSelPageBreak));
    Enter(browse, u"x"_s);
    EXPECT_EQ(Cell(browse, kSelPageBreak, 3), u"N"_s);
    EXPECT_EQ(browse->CurrentRow, 3) << "an unknown answer is not accepted";
    QTest::keyClick(browse->ActiveEditor(), Qt::Key_Return);
    EXPECT_EQ(browse->CurrentRow, 4);

    m_ui->AddAnswers({ kChoiceFirst });
    browse->Save(1);
    kalvor_test::FlushEvents();
    EXPECT_EQ(Stored(u'S', kSelPageBreak), (QStringList { u"1:1:J"_s, u"2:3:N"_s }));
    EXPECT_EQ(NonBlankRecords(u'S'), 2);
}

// Enter on the last column of a filled row goes to the first column of the
// next row, with the keys a clerk presses, in each of the three kinds.
TEST_F(SelectionLinesBrowseTest, EnterOnTheLastColumnGoesToTheNextRow)
{
    for (const int kind : { 1, 2, 3 }) {
        SCOPED_TRACE(kind);
        TSelDefTbl *browse = Open(kind);
        ASSERT_NE(browse, nullptr);
        // The definition lines hold rows 1 to 5; criteria and sort keys none.
        const int row = kind == 1 ? 6 : 1;
        const int last = browse->ShownColumns - 1;
        GoTo(browse, kSelLineNumber, row);
        Enter(browse, kind == 1 ? u"6"_s : u"1"_s);
        for (int column = 0; column < last; ++column)
            if (browse->GetCell(column, row).trimmed().isEmpty())
                browse->SetCell(column, row, kind == 2 && column == 0 ? u"ALS"_s : u"="_s);
        GoTo(browse, browse->ColumnField.Get(last), row);
        ASSERT_EQ(browse->CurrentColumn, last);
        Enter(browse, kind == 3 ? u"J"_s : u"WAARDE"_s);
        EXPECT_EQ(browse->CurrentRow, row + 1);
        EXPECT_EQ(browse->CurrentColumn, 0);
        // A stored row left unchanged: Enter alone, from the last column of
        // row 1, with the keys going where the focus is.
        if (kind == 1) {
            m_main.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
            GoTo(browse, browse->ColumnField.Get(last), 1);
            browse->ActiveEditor()->setFocus();
            for (int i = 0; i < 2; ++i) {
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            EXPECT_EQ(browse->CurrentRow, 2);
            EXPECT_EQ(browse->CurrentColumn, 1);
        }
        browse->Modified = false;
        m_window->close();
        kalvor_test::FlushEvents();
    }
    // On the last visible row the lines scroll: the cursor stands on the
    // new row below the one it left.
    for (int key = 1; key <= 30; ++key)
        Criterion(key, key == 1 ? u"ALS"_s : u"EN"_s, 1, u"="_s, u"W%1"_s.arg(key));
    TSelDefTbl *browse = Open(2);
    ASSERT_NE(browse, nullptr);
    const int bottom = browse->VisibleRows;
    GoTo(browse, kSelText, bottom);
    const QString left = Cell(browse, kSelText, bottom);
    QTest::keyClick(browse->ActiveEditor(), Qt::Key_Return);
    EXPECT_EQ(browse->CurrentRow, bottom);
    EXPECT_EQ(browse->CurrentColumn, 0);
    EXPECT_EQ(Cell(browse, kSelText, bottom - 1), left);
    EXPECT_EQ(Cell(browse, kSelText, bottom), u"W%1"_s.arg(bottom + 1));
}

// Definition lines: the field chooser offers the scanned table's fields
// and those of the tables it reaches, breadth first; a chosen field names
// the line after its table and makes a database-field line of it. A second
// row with a number already stored is not saved.
TEST_F(SelectionLinesBrowseTest, DefinitionLinesTakeFieldsOfJoinedTablesAndKeepOneRowPerNumber)
{
    TSelDefTbl *browse = Open(1);
    ASSERT_NE(browse, nullptr);
    QStringList tables;
    for (const QString &line : browse->FieldChoices())
        tables << line.mid(51, 8).trimmed() + u","_s + line.mid(59, 7).trimmed();
    EXPECT_EQ(tables,
        (QStringList { u"KWEKER,001"_s, u"KWEKER,002"_s, u"KWEKER,003"_s, u"KWEKER,004"_s, u"PRODUKT,001"_s,
            u"PRODUKT,002"_s, u"PRODUKT,003"_s, u"GROEP,001"_s, u"GROEP,002"_s }));
    EXPECT_EQ(Cell(browse, kSelName, 5), u"TITEL"_s);
    EXPECT_EQ(Cell(browse, kSelText, 5), u"(Kwekers)"_s);

    // A name without a line number sends the cursor to the number first.
    GoTo(browse, kSelName, 6);
    Enter(browse, u"Iets"_s);
    EXPECT_EQ(browse->CurrentColumn, browse->ColumnOf(kSelLineNumber));

    Enter(browse, u"6"_s);
    EXPECT_EQ(browse->CurrentColumn, browse->ColumnOf(kSelName));
    ChooseWithTab(browse, 5, 9); // PRODUKT's description
    EXPECT_EQ(Cell(browse, kSelName, 6), u"Produkten-Omschrijving"_s);
    EXPECT_EQ(Cell(browse, kSelText, 6), u"DBVELD,PRODUKT,2"_s);
    EXPECT_EQ(browse->CurrentColumn, browse->ColumnOf(kSelText));

    GoTo(browse, kSelLineNumber, 7);
    Enter(browse, u"6"_s);
    Enter(browse, u"Dubbel"_s);
    Enter(browse, u"(x)"_s);
    GoTo(browse, kSelLineNumber, 8);
    Enter(browse, u"7"_s);
    ChooseWithTab(browse, 0, 9); // the grower's number, a numeric field
    EXPECT_EQ(Cell(browse, kSelText, 8), u"DBVELD,KWEKER,1    S:=N"_s);

    m_ui->AddAnswers({ kChoiceFirst });
    browse->Save(1);
    kalvor_test::FlushEvents();
    EXPECT_EQ(Stored(u'M', kSelText),
        (QStringList { u"1:1:DBVELD,KWEKER,2"_s, u"2:2:DBVELD,KWEKER,4"_s, u"3:3:DBVELD,PRODUKT,2"_s,
            u"4:4:DBVELD,KWEKER,1"_s, u"5:5:(Kwekers)"_s, u"6:6:DBVELD,PRODUKT,2"_s,
            u"7:7:DBVELD,KWEKER,1    S:=N"_s }));
    EXPECT_EQ(Stored(u'M', kSelOutputType).mid(4), (QStringList { u"5:5:M"_s, u"6:6:V"_s, u"7:7:V"_s }));
    EXPECT_EQ(Stored(u'M', kSelTable).at(5), u"6:6:PRODUKT"_s);
}

// The help menu shows FORMVELD.HLP in "Veld Definities" when it is there.
TEST_F(SelectionLinesBrowseTest, TheHelpShowsTheFieldDefinitionsFile)
{
    TSelDefTbl *browse = Open(1);
    ASSERT_NE(browse, nullptr);
    QTemporaryDir folder;
    browse->HelpFolder = folder.path();
    ASSERT_EQ(browse->Venster->Help1->actions().size(), 1);
    EXPECT_EQ(browse->ShowFieldHelp(), nullptr);
    QFile file(folder.filePath(u"FORMVELD.HLP"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("DBVELD,bestand,veldnummer\r\n");
    file.close();
    browse->Venster->Help1->actions().first()->trigger();
    int shown = 0;
    for (QMdiSubWindow *sub : m_main.subWindowList())
        if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
            shown += window->windowTitle() == u"Veld Definities"_s && dynamic_cast<TFilMmo *>(window->Werker) ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

// Deleting all rows blanks this kind's records of the code and nothing
// else. The definition window's notice keeps the browse open for the same
// kind of the same definition, and cancels it otherwise.
TEST_F(SelectionLinesBrowseTest, DeleteAllBlanksOnlyThisKindAndTheDefinitionWindowsNotice)
{
    SortKey(1, 1, u"J"_s);
    SortKey(2, 2, u"N"_s);
    Criterion(1, u"ALS"_s, 1, u"="_s, u"JANSEN"_s);
    TSelDefTbl *browse = Open(3);
    ASSERT_NE(browse, nullptr);
    m_ui->AddAnswers({ kChoiceFirst });
    browse->Delete();
    kalvor_test::FlushEvents();
    EXPECT_EQ(NonBlankRecords(u'S'), 0);
    EXPECT_EQ(NonBlankRecords(u'K'), 1);
    EXPECT_EQ(NonBlankRecords(u'M'), 5);
    EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());

    // The same kind of the same definition stays, changed by a new
    // description; a notice of another kind cancels as Esc does.
    browse = Open(3);
    ASSERT_NE(browse, nullptr);
    browse->MakerChanged(3, MakerFields(u"Andere omschrijving"_s));
    kalvor_test::FlushEvents();
    EXPECT_FALSE(m_window.isNull() || m_window->IsClosing());
    EXPECT_TRUE(browse->Modified);
    m_ui->AddAnswers({ kChoiceSecond });
    browse->MakerChanged(1, MakerFields(u"Andere omschrijving"_s));
    kalvor_test::FlushEvents();
    EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(NonBlankRecords(u'S'), 0) << "dropped changes store nothing";
}

// The definition's lock: held by another workstation the browse reports it
// and does not open; while one browse holds it, a second does not open
// either; closing lets go of it.
TEST_F(SelectionLinesBrowseTest, ALockHeldElsewhereKeepsTheBrowseClosed)
{
    const QString item = u"SEL-DEF:"_s + SelectionCode(*m_seldef, kCode);
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, item, kLockAcquire, false));
    EXPECT_EQ(Open(2), nullptr);
    EXPECT_TRUE(m_ui->MessageTexts().join(u'\n').contains(u"is op dit moment in Gebruik"_s))
        << m_ui->MessageTexts().join(u'\n').toStdString();
    LockTableItem(other, item, kLockRelease, false);

    TSelDefTbl *first = Open(2);
    ASSERT_NE(first, nullptr);
    QPointer<TAlgChldVen> firstWindow = m_window;
    EXPECT_EQ(Open(1), nullptr);
    firstWindow->close();
    kalvor_test::FlushEvents();
    EXPECT_TRUE(LockTableItem(other, item, kLockAcquire, false));
    LockTableItem(other, item, kLockRelease, false);
}

} // namespace
