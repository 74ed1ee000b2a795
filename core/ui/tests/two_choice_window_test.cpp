/*
 * Drives the two-choice window, the message windows that close by themselves and the Qt
 * interaction service by sending events to real widgets and reading the outcome back. Where a test
 * holds the choice window itself, it shows it without blocking and sets the result to 0 before
 * reading it, so an answer stands out from no answer. Calls that block until the window closes
 * need their key from a timer started beforehand, or a short time-out. Time limits are wide, so a
 * slow machine doesn't fail them.
 */
#include "core/ui/two_choice_window.h"

#include "core/message_windows.h"
#include "core/ui/message_window.h"
#include "core/ui/qt_interaction.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The default button is 1 for the first, 2 for the second and 0 when none is preselected.
TChoiceRequest YesNo(int defaultButton, int kind = 1)
{
    TChoiceRequest request;
    request.kind = kind;
    request.question = u"Doorgaan ?"_s;
    request.firstCaption = u"Ja"_s;
    request.secondCaption = u"Nee"_s;
    request.defaultButton = defaultButton;
    return request;
}

// A key as the keyboard gives it: pressed, then released.
void Type(QWidget *window, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &release);
}

// One row of the table: the keys are typed in order into a window with the given default button,
// and the result must equal the answer, where 0 means the window is still waiting.
struct KeyCase {
    const char *name;
    int defaultButton;
    std::vector<std::pair<int, const char *>> keys;
    int answer;
};

class TwoChoiceKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TwoChoiceKeys, Answer)
{
    const KeyCase &c = GetParam();
    // The window is shown rather than executed, so the test keeps control and can type the keys
    // itself.
    TTk12Esc window(YesNo(c.defaultButton));
    window.setResult(0);
    window.show();
    for (const auto &[key, text] : c.keys)
        Type(&window, key, QString::fromUtf8(text));
    EXPECT_EQ(window.result(), c.answer);
}

// The start is chosen so that the key must make the difference: LetterJ begins on button 2 yet
// expects the first, and LeftThenEnter moves from 2 to 1 before Enter answers. RightThenEnter
// begins with nothing selected and lands on the second. The lambda turns each row's name into the
// test name, so names must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Keys, TwoChoiceKeys,
    ::testing::Values(KeyCase{"EscWithDefault", 1, {{Qt::Key_Escape, ""}}, kChoiceEsc},
                      KeyCase{"EnterPressesTheDefault", 2, {{Qt::Key_Return, "\r"}}, kChoiceSecond},
                      KeyCase{"EnterOnKeypad", 1, {{Qt::Key_Enter, "\r"}}, kChoiceFirst},
                      KeyCase{"EnterWithoutDefault", 0, {{Qt::Key_Return, "\r"}}, kChoiceEsc},
                      KeyCase{"LetterJ", 2, {{Qt::Key_J, "j"}}, kChoiceFirst},
                      KeyCase{"LetterN", 0, {{Qt::Key_N, "N"}}, kChoiceSecond},
                      KeyCase{"RightThenEnter", 0, {{Qt::Key_Right, ""}, {Qt::Key_Return, "\r"}}, kChoiceSecond},
                      KeyCase{"LeftThenEnter", 2, {{Qt::Key_Left, ""}, {Qt::Key_Return, "\r"}}, kChoiceFirst},
                      KeyCase{"OtherKeysDoNothing", 1, {{Qt::Key_X, "x"}, {Qt::Key_Down, ""}}, 0}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(TwoChoiceWindow, DefaultButtonIsSelectedAndPressingWaitsForTheRelease)
{
    TTk12Esc window(YesNo(2, 2));
    window.setResult(0);
    EXPECT_EQ(window.SelectedButton(), 2);
    EXPECT_TRUE(window.SecondButton()->Selected());
    EXPECT_FALSE(window.FirstButton()->Selected());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(&window, &press);
    // The press alone only pushes the button down; the result stays 0 until the release.
    EXPECT_TRUE(window.SecondButton()->Pressed());
    EXPECT_EQ(window.result(), 0);
    // Moving away before the release: the pressed button lets go, no answer.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &left);
    // By now the selection has moved from 2 to 1. The late release may answer neither the button
    // that was pressed nor the one that is now selected.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(&window, &release);
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(window.SelectedButton(), 1);
}

// The button Enter answers is the one shown as selected: the preselected
// button, or the Esc button when none is preselected; a button selected with
// the arrows takes that over.
TEST(TwoChoiceWindow, TheButtonEnterAnswersIsShown)
{
    // These windows are never shown, so the marking has to be right as soon as the constructor is
    // done.
    TTk12Esc none(YesNo(0, 2));
    EXPECT_EQ(none.SelectedButton(), 0);
    EXPECT_TRUE(none.EscButton()->isDefault());
    EXPECT_FALSE(none.FirstButton()->Selected());
    EXPECT_FALSE(none.SecondButton()->Selected());
    // One press without a release is enough, as arrows act on the press; from no selection, Right
    // goes to the second button.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(&none, &right);
    EXPECT_FALSE(none.EscButton()->isDefault());
    EXPECT_TRUE(none.SecondButton()->Selected());

    TTk12Esc second(YesNo(2, 2));
    EXPECT_FALSE(second.EscButton()->isDefault());
    EXPECT_TRUE(second.SecondButton()->Selected());
}

TEST(TwoChoiceWindow, ShowsAtMostEightLinesAndFitsItsTexts)
{
    TChoiceRequest request = YesNo(0, 3);
    for (int i = 1; i <= 12; ++i)
        request.lines << QStringLiteral("regel %1 met een lange tekst die de breedte bepaalt").arg(i);
    TTk12Esc window(request);
    // Of the twelve lines the first eight are kept, so the last one shown is index 7, "regel 8".
    EXPECT_EQ(window.ShownLineCount(), 8);
    EXPECT_EQ(window.ShownLines().last(), request.lines[7]);
    const QFontMetrics metrics(window.font());
    EXPECT_GT(window.width(), metrics.horizontalAdvance(request.lines[0]));
    // The buttons lie side by side inside the window, the first to the left.
    EXPECT_LT(window.FirstButton()->geometry().right(), window.SecondButton()->geometry().left());
    EXPECT_LE(window.SecondButton()->geometry().right(), window.width());
}

TEST(TwoChoiceWindow, MouseClickAndEscButton)
{
    TTk12Esc window(YesNo(0));
    window.setResult(0);
    window.show();
    TKlrBtn *button = window.SecondButton();
    // The event needs the same point twice, in the button's own coordinates and on the screen.
    const QPointF inside(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    EXPECT_EQ(window.SelectedButton(), 2);
    // On release no button is held any more, so the state is NoButton while the left button is
    // still named as the cause.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, button->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
    EXPECT_EQ(window.result(), kChoiceSecond);

    TTk12Esc other(YesNo(1));
    other.setResult(0);
    other.EscButton()->click();
    EXPECT_EQ(other.result(), kChoiceEsc);
}

// A screen reader hears the captions, not only "Esc", and can press them.
TEST(TwoChoiceWindow, TheButtonsAreNamedButtonsForAScreenReader)
{
    TTk12Esc window(YesNo(0));
    window.setResult(0);
    window.show();
    const struct {
        TKlrBtn *button;
        const char *name;
    } cases[] = {{window.FirstButton(), "Ja"}, {window.SecondButton(), "Nee"}};
    for (const auto &c : cases) {
        // Qt keeps the interface in its own cache, so the test must not delete it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c.button);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button) << c.name;
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(c.button->accessibleName(), QString::fromUtf8(c.name));
    }
    QAccessibleInterface *nee = QAccessible::queryAccessibleInterface(window.SecondButton());
    ASSERT_NE(nee->actionInterface(), nullptr);
    // The accessible press must end in the same answer as a mouse click or a key.
    nee->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window.result(), kChoiceSecond);
}

TEST(MessageWindow, TimeOutAndClosingOnce)
{
    // The time-out is given in seconds: 2.5 becomes 2500 milliseconds, and 0 stands for the
    // default of 5000.
    EXPECT_EQ(TMldng(nullptr, u"x"_s, 0).TimeoutMilliseconds(), 5000);
    EXPECT_EQ(TMldng(nullptr, u"x"_s, 2.5).TimeoutMilliseconds(), 2500);

    TMldng window(nullptr, u"Klaar"_s, 0.2, {u"regel 1"_s, u"regel 2"_s});
    EXPECT_EQ(window.DetailLines(), (QStringList{u"regel 1"_s, u"regel 2"_s}));
    QElapsedTimer clock;
    clock.start();
    window.Show();  // closes by itself
    // Show returns only once the window has closed. The 200 milliseconds asked for get some slack
    // below, while the upper limit stays under the default of 5000, so an ignored time-out would
    // fail.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(window.IsClosing());
}

TEST(MessageWindow, AnyKeyClosesIt)
{
    // With 30 seconds to go, returning within 5 can only be due to the key. The timer fires inside
    // the event loop that Show runs.
    TMldng window(nullptr, u"Klaar"_s, 30);
    QTimer::singleShot(50, &window, [&window] { Type(&window, Qt::Key_Space, u" "_s); });
    QElapsedTimer clock;
    clock.start();
    window.Show();
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(MessageWindow, GlyphByKind)
{
    const std::optional<TFontDescription> font;
    EXPECT_EQ(TMldngMtGlyph(nullptr, 1, u"i"_s, 1, {}, font).VisibleGlyph(), 0);
    EXPECT_EQ(TMldngMtGlyph(nullptr, 2, u"w"_s, 1, {}, font).VisibleGlyph(), 1);
    EXPECT_EQ(TMldngMtGlyph(nullptr, 3, u"e"_s, 1, {}, font).VisibleGlyph(), 2);
    // A kind above 3 gets the same glyph as kind 3.
    EXPECT_EQ(TMldngMtGlyph(nullptr, 7, u"e"_s, 1, {}, font).VisibleGlyph(), 2);
    // Room for the glyph beside the widest text.
    TMldngMtGlyph wide(nullptr, 1, u"Een melding"_s, 1, {u"met een veel langere detailregel"_s}, font);
    const QFontMetrics metrics(wide.font());
    // Here the detail line is wider than the message, so it sets the width, with 82 pixels added.
    EXPECT_GE(wide.width(), metrics.horizontalAdvance(u"met een veel langere detailregel"_s) + 2 * 41);
}

TEST(QtInteraction, QuestionThroughTheServiceIsAnsweredByTheWindow)
{
    TInteractionScope<TQtInteraction> service;
    // Answer the modal window once it is up.
    QTimer::singleShot(50, [] {
        // The window is created inside the call below, so the test has no pointer to it and has to
        // look it up among the visible top-level windows.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TTk12Esc *>(widget); window && window->isVisible())
                Type(window, Qt::Key_N, u"n"_s);
    });
    EXPECT_EQ(AskYesNo(nullptr, 2, u"Vraag"_s, u"Verwerken?"_s, 1), kChoiceSecond);
}

TEST(QtInteraction, GlyphMessageShowsAndClosesByItself)
{
    TInteractionScope<TQtInteraction> service;
    QElapsedTimer clock;
    clock.start();
    // The call blocks until the window has closed after a tenth of a second; no key is sent.
    ShowGlyphMessage(1, u"Klaar"_s, QStringList{u"detail"_s}, 0.1);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(QtInteraction, ProgressWindowSetsTheCancelFlag)
{
    TInteractionScope<TQtInteraction> service;
    // The service must be installed before the progress scope, which gets its window from it;
    // leaving the test undoes them in reverse order.
    TProgressScope progress(u"herindexeren"_s, 100);
    ASSERT_TRUE(service->ProgressWindow());
    EXPECT_FALSE(progress.Cancelled());
    progress.Step(10, 100, u"ORDER.DBF"_s);
    // This stands for the user pressing cancel; the flag must then be seen through the scope,
    // which the working code asks.
    service->ProgressWindow()->cancel();
    EXPECT_TRUE(progress.Cancelled());
}

}  // namespace
