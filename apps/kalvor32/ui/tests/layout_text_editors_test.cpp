// The layout text windows' own keys and menus: Tab in the layout lines opens
// the defined fields and puts the chosen one in, padded to its width; the
// field definitions window's help shows FORMVELD.HLP when it is there and
// does nothing without it.

#include "apps/kalvor32/ui/layout_text_editors.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/file_viewer_memo.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// The fixture opens its editors as child windows of one shared QMdiArea. Tests reach the editor
// through the window's Werker, cast to the expected type, and drive its memo or menu directly.
class LayoutTextEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                // Clearing the modified flag first lets the close that follows meet no changed
                // text.
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
                window->close();
            }
        FlushEvents();
    }
    int WindowsTitled(const QString &title)
    {
        int count = 0;
        // A window that is already closing is left out, since it can stay in the list until its
        // deletion has been carried out.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                count += window->windowTitle() == title && !window->IsClosing() ? 1 : 0;
        return count;
    }

    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(LayoutTextEditorsTest, TabListsTheDefinedFieldsAndPutsInThePaddedReference)
{
    // Eleven fields are 3 wide and the twelfth is 10 wide, so the padding checked below can only
    // come from the twelfth definition.
    QStringList definitions;
    for (int n = 1; n <= 11; ++n)
        definitions << u"v%1=PROGWAARDE,%1  L:=3"_s.arg(n);
    definitions << u"twaalf=PROGWAARDE,12  L:=10"_s;
    QObject owner;
    QStringList lines { u"regel "_s };
    TAlgChldVen *window = OpenWorkerWindow<TLayoRglMmo>(
        &m_main, &m_main, definitions, [] {}, &owner, &lines, u"LayOut voor Formulier  A-1"_s);
    ASSERT_NE(window, nullptr);
    auto *editor = dynamic_cast<TLayoRglMmo *>(window->Werker);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->MarkerLines().size(), 12);

    // textCursor() gives a copy, so the moved cursor has to be set back; without that the
    // reference would not land behind "regel ".
    QTextCursor cursor = editor->Memo()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->Memo()->setTextCursor(cursor);
    editor->Memo()->setFocus();
    QTest::keyClick(editor->Memo(), Qt::Key_Tab);
    ASSERT_NE(editor->FieldList(), nullptr);
    EXPECT_EQ(editor->FieldList()->windowTitle(), u"Gedefiniëerde Velden"_s);
    EXPECT_EQ(editor->Memo()->toPlainText(), u"regel "_s) << "Tab puts no tab in the text";

    // The choice is handed over directly instead of being picked in the list. Row index 11 is the
    // twelfth definition: "@12" takes 3 characters and 7 tildes fill it to L:=10. TakeOverText
    // then writes those tildes as 7 spaces into `lines`.
    editor->ReceiveChoice(nullptr, nullptr, 1, QString(), editor->MarkerLines().at(11));
    EXPECT_EQ(editor->Memo()->toPlainText(), u"regel @12~~~~~~~"_s);
    EXPECT_TRUE(editor->TakeOverText());
    EXPECT_EQ(lines, QStringList({ u"regel @12       "_s }));
}

TEST_F(LayoutTextEditorsTest, TheHelpShowsTheFieldDefinitionsFileWhenItIsThere)
{
    QTemporaryDir folder;
    QObject owner;
    QStringList lines { u"naam=PROGWAARDE,1"_s };
    // Gives null both when no window opens and when its worker is of another type, so one
    // assertion covers both. The temporary folder goes in as the directory of the help file.
    auto open = [&]() -> TVldnRglMmo * {
        TAlgChldVen *window = OpenWorkerWindow<TVldnRglMmo>(&m_main, &m_main, &owner, &lines,
            TRglMmo::TLinesSaved([] {}), u"Gebruikte Velden voor Formulier  A-1"_s, 80, 20, -1, -1, folder.path());
        return window != nullptr ? dynamic_cast<TVldnRglMmo *>(window->Werker) : nullptr;
    };
    TVldnRglMmo *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Memo()->toPlainText(), u"naam=PROGWAARDE,1"_s);
    // The help item is offered even while the folder is still empty; the file only matters when it
    // is clicked.
    ASSERT_TRUE(editor->Venster->Help1->menuAction()->isVisible());
    ASSERT_EQ(editor->Venster->Help1->actions().size(), 1);

    // Without the file nothing opens.
    editor->Venster->Help1->actions().first()->trigger();
    EXPECT_EQ(WindowsTitled(u"Veld Definities"_s), 0);

    // The file is made while the editor is already open. The second click on the same item must
    // therefore look for it anew and not rely on what was found at opening.
    QFile file(folder.filePath(u"FORMVELD.HLP"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PROGWAARDE,n  L:=breedte\r\n");
    file.close();
    editor->Venster->Help1->actions().first()->trigger();
    EXPECT_EQ(WindowsTitled(u"Veld Definities"_s), 1);
}

} // namespace
