// The memo over an owner's line list: saving copies the text into the list
// and calls the owner once, taking over copies a changed text without the
// call, reloading shows the list again unchanged; a list whose owner is
// gone is left alone. The file viewer shows a Windows-1252 file read-only.

#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/file_viewer_memo.h"
#include "windows/ui/line_list_memo.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Closed windows are deleted through posted events, which processEvents leaves alone when no event
// loop is running, so they are sent here by hand. The rounds repeat because handling one event can
// post another.
void LineListMemoFlushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The text replaced as typing would, so the memo counts as changed.
void Retype(TAlgMmo *memo, const QString &text)
{
    // Replacing a selection counts as an edit, whereas setPlainText would reset the document's
    // modified flag and leave nothing to save.
    memo->Memo()->selectAll();
    memo->Memo()->insertPlainText(text);
}

class LineListMemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main.resize(900, 700);
        m_main.show();
    }
    void TearDown() override
    {
        // subWindowList returns a list by value, so closing windows inside the loop does not
        // disturb it.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                // Clearing the flag first keeps the close from finding an unsaved change.
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
                window->close();
            }
        LineListMemoFlushDeletes();
    }
    // The memo works on the caller's own list and the callback on the caller's counter, so both
    // must outlive their use. Gives null when no window opened or its worker is of another type.
    TRglMmo *Open(QObject *listOwner, QStringList *lines, int *saved)
    {
        TAlgChldVen *window = OpenWorkerWindow<TRglMmo>(
            &m_main, &m_main, listOwner, lines, [saved] { ++*saved; }, QStringLiteral("Courier New,10,Normaal"),
            QStringLiteral("Velden"), 80, 20, 0, 0, 13);
        return window != nullptr ? dynamic_cast<TRglMmo *>(window->Werker) : nullptr;
    }

    QMdiArea m_main;
};

TEST_F(LineListMemoTest, SaveTakeOverAndReload)
{
    QObject owner;
    // The blanks around the second entry check that loading does not trim lines.
    QStringList lines { QStringLiteral("naam=DBVELD,RELATIE,2"), QStringLiteral("  ingesprongen  ") };
    int saved = 0;
    TRglMmo *memo = Open(&owner, &lines, &saved);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo()->toPlainText(), lines.join(QLatin1Char('\n')));
    EXPECT_FALSE(memo->Modified());
    EXPECT_FALSE(memo->TakeOverText());

    // The closing newline ends the second line and does not start a third, so the list gets two
    // entries.
    Retype(memo, QStringLiteral("een\ntwee\n"));
    EXPECT_TRUE(memo->Modified());
    EXPECT_TRUE(memo->TakeOverText());
    EXPECT_EQ(lines, QStringList({ QStringLiteral("een"), QStringLiteral("twee") }));
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(memo->Modified());

    Retype(memo, QStringLiteral("drie"));
    EXPECT_TRUE(memo->StoreText());
    EXPECT_EQ(lines, QStringList({ QStringLiteral("drie") }));
    EXPECT_EQ(saved, 1);

    // The list is replaced in place, at the address the memo was given, so ReloadText can pick up
    // the new entries.
    lines = QStringList { QStringLiteral("ander record") };
    memo->ReloadText(QStringLiteral("Velden 2"));
    EXPECT_EQ(memo->Memo()->toPlainText(), QStringLiteral("ander record"));
    EXPECT_EQ(memo->Venster->windowTitle(), QStringLiteral("Velden 2"));
    EXPECT_FALSE(memo->Modified());
}

TEST_F(LineListMemoTest, AListWhoseOwnerIsGoneIsLeftAlone)
{
    // Held by pointers so that both can be destroyed while the memo is still open.
    auto owner = std::make_unique<QObject>();
    auto lines = std::make_unique<QStringList>(QStringList { QStringLiteral("x") });
    int saved = 0;
    TRglMmo *memo = Open(owner.get(), lines.get(), &saved);
    ASSERT_NE(memo, nullptr);
    owner.reset();
    lines.reset();
    Retype(memo, QStringLiteral("y"));
    // The list is freed too, so the owner must be checked before the list is touched. The result
    // is true although nothing was stored: true does not prove that the text reached a list.
    EXPECT_TRUE(memo->StoreText());
    EXPECT_EQ(saved, 0);
}

TEST_F(LineListMemoTest, TheFileViewerShowsAWindowsFileReadOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FORMVELD.HLP"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In Windows-1252 E9 is é and 80 is the euro sign; Latin-1 has a control character at 80, so
    // that byte tells the two apart. Each hex escape must be followed by something that is no hex
    // digit, or it would swallow it.
    file.write("Veld\xe9\xe9n\r\nPrijs \x80 5\r\n");
    file.close();
    TAlgChldVen *window
        = OpenWorkerWindow<TFilMmo>(&m_main, &m_main, path, QStringLiteral("Veld Definities"), 80, 20, 0, 0);
    ASSERT_NE(window, nullptr);
    auto *viewer = dynamic_cast<TFilMmo *>(window->Werker);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Memo()->toPlainText(), QString::fromUtf8("Veldéén\nPrijs € 5\n"));
    EXPECT_TRUE(viewer->Memo()->isReadOnly());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Veld Definities"));

    // A QPointer, because the window for a file that does not exist may already be deleted when it
    // is checked.
    QPointer<TAlgChldVen> missing = OpenWorkerWindow<TFilMmo>(
        &m_main, &m_main, dir.filePath(QStringLiteral("GEEN.HLP")), QStringLiteral("Veld Definities"), 80, 20, 0, 0);
    LineListMemoFlushDeletes();
    EXPECT_TRUE(missing.isNull() || missing->IsClosing());
}

} // namespace
