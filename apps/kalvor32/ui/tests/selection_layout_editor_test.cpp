// The selection layout editor on a data directory the tool made: the
// layout of the header shown with the padding of its references (widths
// from the "M" lines), a "~" of the author kept, and saving writes the
// header's layout; a code without header gives its message. The form
// layout lines window pads the same way and shows another record's lines.

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/layout_text_editors.h"
#include "apps/kalvor32/ui/selection_layout_editor.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "core/tests/template_data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// Runs the two layout editors in real windows on a copy of the tool's data and checks the text
// they show and the text they store. Tests that need a stored header write its SELDEF records
// first, open the editor by the short code and read the layout back through a newly opened table.
// References appear filled with "~" up to their marker's width and are stored with blanks again.
// The form layout editor works on a list in memory instead. TearDown closes the windows while the
// dictionary and data directory are still set.
class SelectionLayoutEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in a helper ends just that helper; the macro makes it end SetUp too.
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                // The changed mark is cleared before the close, so that text a test left unsaved
                // plays no part in closing.
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
                window->close();
            }
        // Events posted by the closing windows are handled here, before the globals they may still
        // use are reset.
        FlushEvents();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    static QString Code(const char *code)
    {
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        return SelectionCode(*seldef, QString::fromLatin1(code));
    }
    static QString Layout(const char *code)
    {
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        // The find leaves the table on the header record, from which the layout is then read.
        // "<geen>" tells a missing header from an empty layout.
        return FindSelectionHeader(*seldef, QString::fromLatin1(code)) ? seldef->GetFieldText(kSelLayout) : u"<geen>"_s;
    }
    // Gives the first open selection layout editor, or null when no window holds one, which is how
    // a refused opening is seen.
    TSelLayoMmo *Editor()
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                if (auto *editor = dynamic_cast<TSelLayoMmo *>(window->Werker))
                    return editor;
        return nullptr;
    }

    // Declared before the MDI area and therefore destroyed after it, so the directory outlives the
    // windows.
    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(SelectionLayoutEditorTest, ShowsThePaddingKeepsATildeAndSavesTheHeader)
{
    const QString code = Code("3");
    plonix::testing::AddDataRecord(u"SELDEF"_s,
        { { 1, u"D"_s }, { 2, code }, { 4, u"Klanten"_s }, { 16, u"D"_s + code },
            { 23, u"//KOP\r\n@1          x ~ y\r\n@3  z\r\n"_s } });
    // Marker 1 is 10 wide; marker 2 is a gap; marker 3 is 6 wide. A line
    // keeps the marker's name in field 4 and its definition in field 15.
    plonix::testing::AddDataRecord(u"SELDEF"_s,
        { { 1, u"M"_s }, { 2, code }, { 3, u"  1"_s }, { 4, u"naam"_s }, { 6, u"M"_s }, { 15, u"PROGWAARDE,1  L:=10"_s },
            { 16, u"M"_s + code }, { 17, u"  1"_s } });
    // The line key is 2 but field 17 gives marker number 3, so the width lands at index 2 and
    // index 1 stays a gap.
    plonix::testing::AddDataRecord(u"SELDEF"_s,
        { { 1, u"M"_s }, { 2, code }, { 3, u"  2"_s }, { 4, u"plaats"_s }, { 6, u"M"_s }, { 15, u"PROGWAARDE,2  L:=6"_s },
            { 16, u"M"_s + code }, { 17, u"  3"_s } });

    OpenSelectionLayoutEditor(&m_main, u"3"_s);
    TSelLayoMmo *editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Venster->windowTitle(), u"LayOut voor Selectie:  Klanten"_s);
    ASSERT_EQ(editor->MarkerWidths().size(), 3u);
    EXPECT_EQ(editor->MarkerWidths()[0], 10);
    EXPECT_EQ(editor->MarkerWidths()[2], 6);
    // "@1" takes 2 of its 10 places and gets 8 tildes, leaving 2 of the 10 stored blanks. "@3"
    // gets 4 tildes although just 2 blanks were stored. The loose "~" is the author's own.
    EXPECT_EQ(editor->Memo()->toPlainText(), u"//KOP\n@1~~~~~~~~  x ~ y\n@3~~~~z"_s);

    // Saved without a change: the text stays as it was.
    editor->StoreText();
    EXPECT_EQ(Layout("3"), u"//KOP\r\n@1          x ~ y\r\n@3  z\r\n"_s);

    // Replacing the selection counts as an edit; setPlainText would reset the document's modified
    // mark.
    editor->Memo()->selectAll();
    editor->Memo()->insertPlainText(u"//KOP\n@1~~~~~~~~  x ~ y\n@3~~~~z\nnieuw ~"_s);
    editor->StoreText();
    // The retyped "@3" line returns to its 2 stored blanks, not 4, and the new line keeps its "~"
    // and gains a line end.
    EXPECT_EQ(Layout("3"), u"//KOP\r\n@1          x ~ y\r\n@3  z\r\nnieuw ~\r\n"_s);
    EXPECT_FALSE(editor->Modified());
}

// Tab lists the defined markers; the chosen one goes in at the caret,
// padded to its width, or bare when the reference is as long (marker 12
// of width 2).
TEST_F(SelectionLayoutEditorTest, TabListsTheMarkersAndPutsInThePaddedReference)
{
    const QString code = Code("5");
    plonix::testing::AddDataRecord(u"SELDEF"_s,
        { { 1, u"D"_s }, { 2, code }, { 4, u"Kwekers"_s }, { 16, u"D"_s + code }, { 23, u"regel \r\n"_s } });
    const struct {
        int number;
        const char *name;
        const char *text;
    } lines[] = { { 1, "naam", "PROGWAARDE,1  L:=10" }, { 12, "klein", "PROGWAARDE,12  L:=2" } };
    for (const auto &line : lines)
        plonix::testing::AddDataRecord(u"SELDEF"_s,
            { { 1, u"M"_s }, { 2, code }, { 3, QString::number(line.number).rightJustified(4) },
                { 4, QString::fromUtf8(line.name) }, { 6, u"M"_s }, { 15, QString::fromUtf8(line.text) },
                { 16, u"M"_s + code }, { 17, QString::number(line.number).rightJustified(4) } });
    OpenSelectionLayoutEditor(&m_main, u"5"_s);
    TSelLayoMmo *editor = Editor();
    ASSERT_NE(editor, nullptr);
    // The list runs to the highest marker number, gaps included, so marker n is at index n - 1.
    ASSERT_EQ(editor->MarkerLines().size(), 12);

    // textCursor() returns a copy; the move takes effect once it is set back.
    QTextCursor cursor = editor->Memo()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->Memo()->setTextCursor(cursor);
    editor->Memo()->setFocus();
    QTest::keyClick(editor->Memo(), Qt::Key_Tab);
    ASSERT_NE(editor->FieldList(), nullptr);
    EXPECT_EQ(editor->FieldList()->windowTitle(), u"Gedefiniëerde Velden"_s);
    EXPECT_EQ(editor->Memo()->toPlainText(), u"regel "_s) << "Tab puts no tab in the text";

    // Called directly in place of a choice in the list. The caret ends behind the inserted
    // reference, so the second one follows the first.
    editor->ReceiveChoice(nullptr, nullptr, 1, QString(), editor->MarkerLines().at(0));
    editor->ReceiveChoice(nullptr, nullptr, 1, QString(), editor->MarkerLines().at(11));
    EXPECT_EQ(editor->Memo()->toPlainText(), u"regel @1~~~~~~~~@12"_s);
    editor->StoreText();
    EXPECT_EQ(Layout("5"), u"regel @1        @12\r\n"_s);
}

TEST_F(SelectionLayoutEditorTest, AMissingHeaderIsReported)
{
    OpenSelectionLayoutEditor(&m_main, u"77"_s);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_interaction->MessageTexts().contains(u"Selectie-Definitie 77 Niet Gevonden"_s));
}

TEST_F(SelectionLayoutEditorTest, TheFormLayoutLinesWindowPadsAndRefreshes)
{
    QObject owner;
    QStringList lines { u"@1          x ~"_s, u"@2 y"_s };
    int saved = 0;
    const QStringList definitions { u"naam=PROGWAARDE,1  L:=10"_s, u"nr=PROGWAARDE,2  L:=2"_s };
    // The editor gets a pointer to the lines and writes its text back into them; the callback
    // counts saves.
    TAlgChldVen *window = OpenWorkerWindow<TLayoRglMmo>(
        &m_main, &m_main, definitions, [&saved] { ++saved; }, &owner, &lines, u"LayOut voor Formulier  FACTUUR-PDF"_s);
    ASSERT_NE(window, nullptr);
    auto *editor = dynamic_cast<TLayoRglMmo *>(window->Werker);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Memo()->toPlainText(), u"@1~~~~~~~~  x ~\n@2 y"_s);
    editor->Memo()->selectAll();
    editor->Memo()->insertPlainText(u"@1~~~~~~~~  x ~\n@1~~~~~~~~z"_s);
    EXPECT_TRUE(editor->TakeOverText());
    // Each "~" of the padding becomes one blank, 8 before the "z". Taking over the text fills the
    // list without calling the save callback.
    EXPECT_EQ(lines, QStringList({ u"@1          x ~"_s, u"@1        z"_s }));
    EXPECT_EQ(saved, 0);

    lines = QStringList { u"@1 a"_s };
    // The lines are replaced first because the refresh takes just definitions and title and reads
    // the text through the pointer given at opening. With width 4, "@1 a" shows 2 tildes for its
    // one blank.
    editor->RefreshLayoutText({ u"kort=PROGWAARDE,1  L:=4"_s }, u"LayOut voor Formulier  FACTUUR-ALG"_s);
    EXPECT_EQ(editor->Memo()->toPlainText(), u"@1~~a"_s);
    EXPECT_EQ(window->windowTitle(), u"LayOut voor Formulier  FACTUUR-ALG"_s);
    EXPECT_FALSE(editor->Modified());
}

} // namespace
