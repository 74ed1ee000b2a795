// The window of the invisible busy task: hidden and shown kinds, the width
// its message gives it within the maker, the log area that ShowLog sizes
// and HideLog gives back while the log stays hidden, the keys and closing.

#include "windows/ui/invisible_busy_window.h"

#include "core/globals.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Closed windows are deleted later through a DeferredDelete event. processEvents does not deliver
// those outside a running event loop, so they are sent explicitly; without this a QPointer to a
// closed window would still read non-null.
void InvisibleBusyWindowFlushDeletes()
{
    // Several rounds, because deleting one object can post new events or deletes that a single
    // round would leave behind.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The window that started the job.
class TJobStarter : public TAlgWrkr {
public:
    explicit TJobStarter(TAlgChldVen *owner)
        : TAlgWrkr(owner)
    {
        // The size matters to the width test: it is the limit the busy window's text is measured
        // against.
        owner->resize(500, 300);
        owner->show();
    }
};

class InvisibleBusyWindowTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so tests may use m_starter without
    // checking it.
    void SetUp() override
    {
        UnitGlobsInitialization();
        m_main.resize(900, 700);
        m_main.show();
        m_starter = QPointer<TAlgChldVen>(OpenWorkerWindow<TJobStarter>(&m_main));
        ASSERT_TRUE(m_starter);
    }
    void TearDown() override
    {
        // Walks the open windows instead of using m_window, since a test may open several and
        // m_window holds just the last one.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TAlgChldVen *>(widget)) {
                // A locked window refuses to close, so a test that stopped halfway with the lock
                // set would leave its window to the next one.
                if (auto *busy = dynamic_cast<TInvisibleBzgWindow *>(window->Werker))
                    busy->Task().SetCloseLock(false);
                window->close();
            }
        InvisibleBusyWindowFlushDeletes();
    }
    // Without a maker the job belongs to m_starter, a worker's window; tests that pass &m_main get
    // a plain widget instead, which changes what closing does to cancelFlag. Each call overwrites
    // m_window, and the returned pointer is valid only as long as that window lives.
    TInvisibleBzgWindow *Open(const QString &message, int kind, bool *cancelFlag = nullptr, QWidget *maker = nullptr)
    {
        m_window = OpenInvisibleBusyWindow(&m_main, maker != nullptr ? maker : m_starter.data(), 40, message, kind,
                                           cancelFlag);
        return m_window ? dynamic_cast<TInvisibleBzgWindow *>(m_window->Werker) : nullptr;
    }
    // sendEvent handles the key before it returns, but a window closed by it is deleted only at
    // the next flush.
    static void Press(QWidget *widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QCoreApplication::processEvents();
    }

    QWidget m_main;
    // QPointers turn null when the window is deleted, which is how the tests tell a closed window
    // from one that stayed.
    QPointer<TAlgChldVen> m_starter;
    QPointer<TAlgChldVen> m_window;
};

TEST_F(InvisibleBusyWindowTest, KindsUpToTenStayHiddenAndAboveTenShowTheBusyText)
{
    TInvisibleBzgWindow *hidden = Open(QStringLiteral("de achtergrondsverwerking"), 1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(m_window->isVisible());
    hidden->Start(QStringLiteral("iets anders"));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(hidden->WorkCaption(), QStringLiteral("Bezig met iets anders"));
    // Log lines stay in the hidden log, stamped like the processing log.
    EXPECT_EQ(hidden->AddLogLines({QStringLiteral("regel")}, 0, 1), 0);
    // Must stop here on an empty list, because last() needs at least one element.
    ASSERT_FALSE(hidden->Task().LogLines().isEmpty());
    // Compares only the end of the line, as the stamp before it varies.
    EXPECT_TRUE(hidden->Task().LogLines().last().endsWith(QStringLiteral(" regel")));
    m_window->close();
    InvisibleBusyWindowFlushDeletes();

    TInvisibleBzgWindow *shown = Open(QStringLiteral("Controleren Dagafschriften"), 11);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(shown->KindWord(), 1);  // the base gets kind - 10
    EXPECT_EQ(shown->WorkCaption(), QStringLiteral("Bezig met Controleren Dagafschriften"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Even Geduld a.u.b. . ."));
    EXPECT_TRUE(shown->EscButton()->isHidden());
    EXPECT_FALSE(shown->MillPanel()->isHidden());
}

TEST_F(InvisibleBusyWindowTest, StartSizesTheWindowToItsTextWithinTheMaker)
{
    TInvisibleBzgWindow *busy = Open(QStringLiteral("kort"), 11);
    ASSERT_NE(busy, nullptr);
    const int shortWidth = m_window->width();
    // Start is called again on the open window, so this checks resizing and not just the initial
    // size.
    busy->Start(QStringLiteral("een veel langere melding over het verwerken van de berichten"));
    const int longWidth = m_window->width();
    EXPECT_GT(longWidth, shortWidth);
    // Within the maker, at least 2 from its left edge and 6 from its right.
    const QPoint left = m_starter->mapFromGlobal(m_window->FrameGeometry().topLeft());
    EXPECT_GE(left.x(), 2);
    EXPECT_LE(left.x() + longWidth + 6, m_starter->width());
    busy->Start(QString(QLatin1Char('M')).repeated(400));  // wider than the maker
    // The text no longer decides the width here: with a maker 500 wide the window stops at 494.
    EXPECT_EQ(m_window->width(), m_starter->width() - 6);
    EXPECT_EQ(busy->WorkCaption().left(10), QStringLiteral("Bezig met "));
    // An empty message drops the "Bezig met " prefix and leaves only the dots.
    busy->Start(QString());
    EXPECT_EQ(busy->WorkCaption(), QStringLiteral(". . ."));
}

TEST_F(InvisibleBusyWindowTest, ShowLogMakesRoomThatHideLogGivesBackAndTheLogStaysHidden)
{
    TInvisibleBzgWindow *busy = Open(QStringLiteral("de achtergrondsverwerking"), 11, nullptr, &m_main);
    ASSERT_NE(busy, nullptr);
    const int height = m_window->height();
    const int width = m_window->width();
    busy->ShowLog(86, 11);
    EXPECT_TRUE(busy->LogAreaSized());
    EXPECT_GT(m_window->height(), height);
    EXPECT_GE(m_window->width(), width);
    // isHidden looks at the memo's own state, so it holds even though the window around it is
    // visible.
    for (QPlainTextEdit *memo : m_window->findChildren<QPlainTextEdit *>())
        EXPECT_TRUE(memo->isHidden());
    EXPECT_EQ(busy->AddLogLines({QStringLiteral("na ShowLog")}, 0, 3), 0);  // never waits for Ok
    busy->HideLog();
    EXPECT_FALSE(busy->LogAreaSized());
    // The height must return exactly, so ShowLog has to leave the earlier size recoverable.
    EXPECT_EQ(m_window->height(), height);
    EXPECT_EQ(busy->WorkCaption(), QStringLiteral("Bezig met de achtergrondsverwerking"));
}

TEST_F(InvisibleBusyWindowTest, EscClosesOnlyAJobWithACancelFlagAndEnterLetsAWaitGoOn)
{
    TInvisibleBzgWindow *busy = Open(QStringLiteral("export"), 11);
    ASSERT_NE(busy, nullptr);
    Press(busy->KeyControl(), Qt::Key_Escape);
    InvisibleBusyWindowFlushDeletes();
    EXPECT_TRUE(m_window);  // nothing to cancel: the job goes on
    busy->OkButton()->show();
    Press(busy->KeyControl(), Qt::Key_Return);
    EXPECT_TRUE(busy->Task().ContinueFlag());
    m_window->close();
    InvisibleBusyWindowFlushDeletes();

    // The window keeps using this local through its pointer, so it must be closed and flushed
    // before the test returns.
    bool cancelled = false;
    busy = Open(QStringLiteral("export"), 11, &cancelled);
    ASSERT_NE(busy, nullptr);
    Press(busy->KeyControl(), Qt::Key_Escape);
    InvisibleBusyWindowFlushDeletes();
    EXPECT_FALSE(m_window);
    EXPECT_TRUE(cancelled);  // the maker is a worker's window
}

TEST_F(InvisibleBusyWindowTest, TheCloseLockKeepsTheWindowAndClosingWritesTheLog)
{
    plonix::testing::TempDataDirectory dir;
    ASSERT_TRUE(dir.IsValid());
    const QString file = dir.FilePath(QStringLiteral("VERW_TEST.LOG"));
    bool cancelled = false;
    TInvisibleBzgWindow *busy = Open(QStringLiteral("de achtergrondsverwerking"), 1, &cancelled, &m_main);
    ASSERT_NE(busy, nullptr);
    busy->SetLogFile(file, true);
    // Passing the window as the last argument sends the message to its log, which the file is
    // checked for below.
    ReportMessage(2, QStringLiteral("bericht verwerkt"), busy);
    busy->Task().SetCloseLock(true);
    EXPECT_FALSE(m_window->close());
    // Flushing after the refused close shows that no delete was left pending either.
    InvisibleBusyWindowFlushDeletes();
    ASSERT_TRUE(m_window);
    busy->Task().SetCloseLock(false);
    EXPECT_TRUE(m_window->close());
    InvisibleBusyWindowFlushDeletes();
    EXPECT_FALSE(m_window);
    EXPECT_FALSE(cancelled);  // the main window is no worker's window
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the CR LF line end is compared as stored.
    EXPECT_TRUE(log.readAll().contains("bericht verwerkt\r\n"));
}

}  // namespace
