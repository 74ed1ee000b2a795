// The edit controls: key and mouse hooks, repeat buttons, letter buttons,
// memo and picture fields, the overlap strips.

#include "windows/ui/edit_controls.h"

#include "windows/ui/tests/worker_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <vector>

using namespace Qt::StringLiterals;

using namespace worker_test;

namespace {

// A key as the keyboard gives it to the focused control.
void EditControlsPress(QWidget *widget, int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = {})
{
    // The event enters through the widget's event(), the place where Qt turns Tab into a change of
    // focus, so a hook that comes too late would show.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void Mouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // Qt reports the buttons held after the event: none after a release, the button itself after a
    // press or a double click.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// --- Key and mouse hooks ----------------------------------------------------------

template <class Editor>
class HookTest : public ::testing::Test {
protected:
    QString Text(Editor &editor)
    {
        // The branch is chosen at compile time, since the two Qt classes name this method
        // differently.
        if constexpr (std::is_base_of_v<QLineEdit, Editor>)
            return editor.text();
        else
            return editor.toPlainText();
    }
};

using Editors = ::testing::Types<MutItem, TMutMmo>;
// Each test of the suite runs twice, once with MutItem and once with TMutMmo.
TYPED_TEST_SUITE(HookTest, Editors);

TYPED_TEST(HookTest, AConsumedKeyNeverBecomesACharacter)
{
    QWidget window;
    auto *editor = new TypeParam(&window);
    // The control that would get the focus if Tab got past the hook.
    auto *next = new QLineEdit(&window);
    window.show();
    editor->setFocus();
    std::vector<int> seen;
    // True from the hook means the key is used up. Each key is noted before that decision, so seen
    // also holds the keys that pass on to the editor.
    editor->KeyHook = [&seen](QWidget *, QKeyEvent *event) {
        seen.push_back(event->key());
        // Enter, Tab, F7 and "x" are the window's; the rest types.
        return event->key() == Qt::Key_Return || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab
               || event->key() == Qt::Key_F7 || event->key() == Qt::Key_X;
    };
    EditControlsPress(editor, Qt::Key_A, u"a"_s);
    EditControlsPress(editor, Qt::Key_X, u"x"_s);
    EditControlsPress(editor, Qt::Key_Return, u"\r"_s);
    EditControlsPress(editor, Qt::Key_Tab, u"\t"_s);
    EditControlsPress(editor, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
    EditControlsPress(editor, Qt::Key_F7);
    EditControlsPress(editor, Qt::Key_B, u"b"_s);
    // Of the seven keys only a and b got through; x and the characters of Enter and Tab left no
    // trace.
    EXPECT_EQ(this->Text(*editor), u"ab"_s);
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_A, Qt::Key_X, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Backtab,
                                      Qt::Key_F7, Qt::Key_B}));
    // Tab went to the hook, not to the focus chain.
    EXPECT_FALSE(next->hasFocus());

    int presses = 0;
    editor->MouseHook = [&presses](QWidget *, QMouseEvent *event) {
        ++presses;
        return event->button() == Qt::LeftButton;
    };
    // A memo takes its mouse presses on its viewport.
    QWidget *surface = editor;
    if constexpr (std::is_base_of_v<QAbstractScrollArea, TypeParam>)
        surface = editor->viewport();
    Mouse(surface, QEvent::MouseButtonPress);
    Mouse(surface, QEvent::MouseButtonRelease);
    // The release does not reach the hook, so the count stays at the one press.
    EXPECT_EQ(presses, 1);
}

TEST(MutItemHooks, RightPressAndDoubleClickReachTheMouseHook)
{
    MutItem item(nullptr);
    std::vector<QEvent::Type> seen;
    item.MouseHook = [&seen](QWidget *, QMouseEvent *event) {
        seen.push_back(event->type());
        return true;
    };
    Mouse(&item, QEvent::MouseButtonPress, Qt::RightButton);
    Mouse(&item, QEvent::MouseButtonDblClick);
    Mouse(&item, QEvent::MouseButtonPress, Qt::MiddleButton); // not the hook's
    EXPECT_EQ(seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}));
}

// --- Buttons ----------------------------------------------------------------------

TEST(EscButton, SizeAndNoTabStop)
{
    QWidget bar;
    TEscBtn esc(&bar);
    EXPECT_EQ(esc.geometry(), QRect(0, 0, 73, 32));
    // Without focus of its own, a click on it leaves the focus in the field being edited.
    EXPECT_EQ(esc.focusPolicy(), Qt::NoFocus);
}

TEST(RepeatButton, HeldItClicksAfter400msThenEveryPause)
{
    QWidget bar;
    auto *button = new RepButton(&bar);
    button->setGeometry(0, 0, 40, 20);
    bar.show();
    std::vector<qint64> clicks;
    QElapsedTimer clock;
    QObject::connect(button, &QToolButton::clicked, [&] { clicks.push_back(clock.elapsed()); });

    clock.start();
    Mouse(button, QEvent::MouseButtonPress);
    // Three clicks are due after about 400, 500 and 600 ms; the 3000 ms are a limit for a slow
    // machine.
    ASSERT_TRUE(WaitFor([&] { return clicks.size() >= 3; }, 3000));
    // Counted before the release, so that the click of the release itself can be told apart.
    const std::size_t whileHeld = clicks.size();
    Mouse(button, QEvent::MouseButtonRelease);
    // Qt's timers may fire a few percent early.
    EXPECT_EQ(button->autoRepeatDelay(), 400);
    EXPECT_EQ(button->autoRepeatInterval(), 100);
    // The lower bounds lie under the nominal 400 and 100 ms; the upper one of 300 leaves room for
    // a late timer.
    EXPECT_GE(clicks.front(), 350);
    EXPECT_GE(clicks[1] - clicks[0], 80);
    EXPECT_LT(clicks[1] - clicks[0], 300);
    // Releasing gives the ordinary click, then nothing more.
    EXPECT_EQ(clicks.size(), whileHeld + 1);
    // The condition never becomes true, so this just runs events for 250 ms, more than two pauses
    // of 100, in which a timer still running would show.
    WaitFor([] { return false; }, 250);
    EXPECT_EQ(clicks.size(), whileHeld + 1);

    // Without repeat it is an ordinary speed button.
    clicks.clear();
    button->SetRepeat(false);
    Mouse(button, QEvent::MouseButtonPress);
    // 500 ms is longer than the delay of 400, so a repeat left on would have clicked by now.
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(clicks.empty());
    Mouse(button, QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks.size(), 1u);
}

// --- Letter buttons ---------------------------------------------------------------

TEST(CheckButtons, RadioButtonsFollowTheChoiceAndTheHintNamesTheLetters)
{
    QWidget parent;
    // The list holds pairs of caption and letter, so four texts make two buttons.
    TCheckButtons buttons(&parent, 5, WindowColours, FieldColours,
                          {u"Ja"_s, u"J"_s, u"Nee"_s, u"N"_s}, 1, true);
    ASSERT_EQ(buttons.ButtonCount(), 2);
    EXPECT_EQ(buttons.Button(0)->text(), u"Ja"_s);
    EXPECT_TRUE(buttons.Button(0)->isChecked());
    EXPECT_EQ(buttons.toolTip(), u"Typ een  'J'  of een  'N'"_s);
    EXPECT_EQ(buttons.property("tag").toInt(), 5);
    // QRect's right() is the last column inside, one less than x plus width; with 1 added it is
    // the edge, and 4 pixels of margin follow.
    EXPECT_EQ(buttons.width(), buttons.Button(1)->geometry().right() + 1 + 4);
    EXPECT_EQ(buttons.Button(0)->x(), 1);

    QChar value;
    // A lower-case n finds the letter N, and value gets it as the list has it.
    EXPECT_TRUE(buttons.SelectByText(u"n"_s, value));
    EXPECT_EQ(value, QLatin1Char('N'));
    EXPECT_FALSE(buttons.Button(0)->isChecked());
    EXPECT_TRUE(buttons.Button(1)->isChecked());
    // A text that fits no letter returns false and leaves the selection on N.
    EXPECT_FALSE(buttons.SelectByText(u"RIGHT"_s, value));
    EXPECT_EQ(buttons.CurrentValue(), QLatin1Char('N'));

    // A click while active makes the button current and tells the worker.
    int clicks = 0;
    buttons.OnClick = [&clicks](TCheckButtons *) { ++clicks; };
    // A radio button checks itself when clicked, so the control has to put the old choice back as
    // long as it is not active.
    buttons.Button(0)->click();
    EXPECT_EQ(clicks, 0); // inactive: the field is not being edited
    EXPECT_EQ(buttons.CurrentIndex(), 1);
    EXPECT_TRUE(buttons.Button(1)->isChecked());
    buttons.ShowActive();
    buttons.Button(0)->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(buttons.CurrentValue(), QLatin1Char('J'));
    EXPECT_TRUE(buttons.Button(0)->isChecked());
    EXPECT_FALSE(buttons.Button(1)->isChecked());

    // Rebuilding reuses buttons and drops the ones no longer needed.
    QRadioButton *first = buttons.Button(0);
    buttons.BuildButtons({u"Aan"_s, u"A"_s});
    EXPECT_EQ(buttons.ButtonCount(), 1);
    // The same object is kept, so a pointer to a button that remains stays good; one to a dropped
    // button does not.
    EXPECT_EQ(buttons.Button(0), first);
    EXPECT_EQ(first->text(), u"Aan"_s);
}

// --- Memo field -------------------------------------------------------------------

class MemoFieldTest : public WorkerTablesTest {};

TEST_F(MemoFieldTest, CaretPositionShowsLineAndColumn)
{
    EXPECT_EQ(TMmoCtrl::CaretPositionText(3, 0), u"Rgl   3    Pos  0"_s);
    QWidget parent;
    QLabel status(&parent);
    TMmoCtrl memo(&parent, &status, 0, 2);
    memo.setPlainText(u"een\ntwee\ndrie"_s);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(9); // start of the third line
    memo.setTextCursor(cursor);
    memo.ShowCaretPosition();
    EXPECT_EQ(status.text(), u"Rgl   3    Pos  0"_s);
    // The second line starts at position 4, so 6 is column 2. Lines count from 1 and columns from
    // 0.
    cursor.setPosition(6);
    memo.setTextCursor(cursor);
    memo.ShowCaretPosition();
    EXPECT_EQ(status.text(), u"Rgl   2    Pos  2"_s);
}

TEST_F(MemoFieldTest, ModesSetWrappingReadOnlyAndScrollBar)
{
    QWidget parent;
    TMmoCtrl readOnly(&parent, nullptr, 0, 1);
    EXPECT_TRUE(readOnly.isReadOnly());
    EXPECT_EQ(readOnly.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(readOnly.geometry(), QRect(4, 4, 40, 40));
    TMmoCtrl scrolled(&parent, nullptr, 1, 13);
    // Given 13, the control reports mode 3: the mode is not the number as passed.
    EXPECT_EQ(scrolled.Mode(), 3);
    EXPECT_FALSE(scrolled.isReadOnly());
    EXPECT_EQ(scrolled.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(scrolled.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    scrolled.ShowCaretPosition(); // no status control: nothing happens
}

TEST_F(MemoFieldTest, SavesAndLoadsByKeyAndAnEmptyTextBlanksTheRecord)
{
    TDbList list;
    ASSERT_TRUE(OpenDbfTbls(nullptr, {u"WRKTAB"_s}, false, list));
    TDbfTb *table = list.GetTable(TableIdOf(u"WRKTAB"_s));
    ASSERT_NE(table, nullptr);
    const TKeyFields key{1, 1};
    QWidget parent;
    TMmoCtrl memo(&parent, nullptr, 0, 2);

    // insertPlainText marks the document as changed, which setPlainText would not do.
    memo.insertPlainText(u"Eerste regel €\nTweede regel"_s);
    EXPECT_TRUE(memo.Modified());
    memo.SaveToTable(*table, 3, key, {u"K1"_s});
    EXPECT_FALSE(memo.Modified());

    memo.Clear();
    memo.LoadFromTable(*table, 3, key, {u"K1"_s});
    EXPECT_EQ(memo.toPlainText(), u"Eerste regel €\nTweede regel"_s);
    EXPECT_FALSE(memo.Modified());
    EXPECT_EQ(memo.textCursor().position(), 0);

    // Stored with Windows line ends for the other programs.
    ASSERT_TRUE(table->FindKeyFields(std::vector<QString>{u"K1"_s}, key));
    EXPECT_EQ(table->GetFieldText(3), u"Eerste regel €\r\nTweede regel"_s);

    // K1's text is still shown here; a key that is not found has to clear it, or it would pass for
    // the other record's text.
    memo.LoadFromTable(*table, 3, key, {u"ZZ"_s});
    EXPECT_TRUE(memo.toPlainText().isEmpty());

    memo.LoadFromTable(*table, 3, key, {u"K1"_s});
    // clear() is Qt's own, not the control's Clear() used above. Saving the emptied text
    // overwrites what K1 had, which the reload confirms.
    memo.clear();
    memo.SaveToTable(*table, 3, key, {u"K1"_s});
    memo.LoadFromTable(*table, 3, key, {u"K1"_s});
    EXPECT_TRUE(memo.toPlainText().isEmpty());

    // Blank key values touch nothing.
    memo.setPlainText(u"zonder sleutel"_s);
    memo.SaveToTable(*table, 3, key, {u"    "_s});
    // Loading with a blank key still empties the control, so the unsaved text does not stay on
    // view.
    memo.LoadFromTable(*table, 3, key, {u"    "_s});
    EXPECT_TRUE(memo.toPlainText().isEmpty());
}

TEST_F(MemoFieldTest, ClipboardCommandsFollowSelectionAndClipboard)
{
    QWidget parent;
    TMmoCtrl memo(&parent, nullptr, 0, 2);
    memo.setPlainText(u"knippen"_s);
    // With false the call asks whether the command is possible, with true it carries it out.
    // Nothing is selected yet, so command 2 is refused.
    EXPECT_FALSE(memo.ClipboardCommand(2, false));
    memo.selectAll();
    // Asking changes nothing: the copy below still finds the whole text.
    EXPECT_TRUE(memo.ClipboardCommand(1, false));
    EXPECT_TRUE(memo.ClipboardCommand(2, true));
    EXPECT_EQ(QApplication::clipboard()->text(), u"knippen"_s);
    EXPECT_TRUE(memo.ClipboardCommand(3, false));
    EXPECT_FALSE(memo.ClipboardCommand(4, false));
}

// --- Picture field ----------------------------------------------------------------

struct FitCase {
    QSize client;
    QSize picture;
    // Given as x, y, width and height within the client area.
    QRect expected;
};

class PictureFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, KeepsTheShapeAndCentres)
{
    EXPECT_EQ(TImgCtrl::FittedRect(GetParam().client, GetParam().picture), GetParam().expected);
}

// A picture of 200 by 100 in a square of 100 is halved to 100 by 50, with (100 - 50) / 2 = 25
// above it. One of 50 by 50 in 300 by 100 is doubled to 100 by 100, with 100 to its left. A
// picture without a width, or the invalid size of {}, gets the whole area.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureFit,
                         ::testing::Values(FitCase{{100, 100}, {200, 100}, {0, 25, 100, 50}},
                                           FitCase{{100, 100}, {100, 200}, {25, 0, 50, 100}},
                                           FitCase{{300, 100}, {50, 50}, {100, 0, 100, 100}},
                                           FitCase{{120, 80}, {0, 40}, {0, 0, 120, 80}},
                                           FitCase{{120, 80}, {}, {0, 0, 120, 80}}));

TEST(PictureField, PasteMarksChangedAndFitsThePicture)
{
    QWidget page;
    page.resize(100, 100);
    TImgCtrl picture(&page, nullptr, 0, 0);
    EXPECT_TRUE(picture.isReadOnly());
    EXPECT_FALSE(picture.Changed());
    EXPECT_EQ(picture.PicturePanel()->geometry(), QRect(0, 0, 100, 100));

    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QApplication::clipboard()->setImage(wide);
    EXPECT_TRUE(picture.ClipboardCommand(3, false));
    EXPECT_TRUE(picture.Changed()); // asking to paste counts already
    EXPECT_TRUE(picture.ClipboardCommand(3, true));
    EXPECT_EQ(picture.Picture().size(), QSize(200, 100));
    // Half size and centred, as in the first case of the fitting test.
    EXPECT_EQ(picture.PicturePanel()->geometry(), QRect(0, 25, 100, 50));
    EXPECT_TRUE(picture.ClipboardCommand(2, false));
    EXPECT_FALSE(picture.ClipboardCommand(1, false));

    picture.Clear();
    EXPECT_FALSE(picture.Changed());
    EXPECT_TRUE(picture.Picture().isNull());
    EXPECT_EQ(picture.PicturePanel()->geometry(), QRect(0, 0, 100, 100));
}

// --- Strips and scroll areas ------------------------------------------------------

TEST(RecordScroller, OverlapShowsFromThreePixelsDown)
{
    TMutPanel panel(nullptr);
    panel.resize(300, 200);
    TMutScroller scroller(&panel);
    auto *rows = new QWidget;
    // Taller than the 200 pixels of the scroller; without a range the scroll bar would clamp the
    // values set below to 0.
    rows->resize(280, 1000);
    scroller.setWidget(rows);
    scroller.setGeometry(0, 0, 300, 200);
    // isVisible() is true only when the parents are shown as well, so the checks below need the
    // panel on screen.
    panel.show();
    scroller.SetWidthWithOverlap(300);
    EXPECT_EQ(scroller.Overlap()->width(), 282);
    scroller.verticalScrollBar()->setValue(2);
    EXPECT_FALSE(scroller.Overlap()->isVisible());
    scroller.verticalScrollBar()->setValue(3);
    EXPECT_TRUE(scroller.Overlap()->isVisible());
    scroller.verticalScrollBar()->setValue(0);
    EXPECT_FALSE(scroller.Overlap()->isVisible());
}

TEST(TableScroller, StripsShowWhileScrolledRightAndHideOverlapReturns)
{
    TMutPanel panel(nullptr);
    panel.resize(300, 200);
    TTblScroller scroller(&panel);
    auto *cells = new QWidget;
    cells->resize(1000, 150);
    scroller.setWidget(cells);
    scroller.setGeometry(0, 0, 300, 180);
    panel.show();
    scroller.SetLeftWithStrips(10);
    // The strips stand 3 and 2 pixels to the right of the left edge given.
    EXPECT_EQ(scroller.Strip1()->x(), 13);
    EXPECT_EQ(scroller.Strip2()->x(), 12);
    scroller.horizontalScrollBar()->setValue(2);
    EXPECT_FALSE(scroller.Overlap()->isVisible());
    scroller.horizontalScrollBar()->setValue(3);
    EXPECT_TRUE(scroller.Overlap()->isVisible());
    EXPECT_TRUE(scroller.Strip1()->isVisible());
    // Hiding also scrolls the cells back to the start, so the strips and the scroll position keep
    // agreeing.
    scroller.HideOverlap();
    EXPECT_EQ(scroller.horizontalScrollBar()->value(), 0);
    EXPECT_FALSE(scroller.Overlap()->isVisible());
    EXPECT_FALSE(scroller.Strip2()->isVisible());
}

TEST(Overlap, BackgroundPixelsTakeTheStripColour)
{
    QWidget panel;
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    panel.setPalette(palette);
    QImage pattern(9, 9, QImage::Format_RGB32);
    pattern.fill(Qt::white);
    // One black pixel on white: it has to survive while the white around it takes the panel's
    // window colour.
    pattern.setPixel(4, 4, qRgb(0, 0, 0));
    TOverlap overlap(pattern, &panel);
    const QImage recoloured = overlap.PatternBitmap().toImage();
    EXPECT_EQ(QColor(recoloured.pixel(0, 0)), QColor(10, 20, 30));
    EXPECT_EQ(QColor(recoloured.pixel(4, 4)), QColor(0, 0, 0));
    EXPECT_EQ(overlap.geometry(), QRect(0, 0, 100, 5));
    EXPECT_FALSE(overlap.isEnabled());
}

TEST(Labels, LeftRightLabelKeepsBothTexts)
{
    QWidget panel;
    TLftRgtLabel label(&panel);
    // isHidden() is about the label's own state, so the panel not being shown has no part in it.
    EXPECT_TRUE(label.isHidden());
    label.SetLeftText(u"Links"_s);
    label.SetRightText(u"Rechts"_s);
    EXPECT_EQ(label.GetLeftText(), u"Links"_s);
    EXPECT_EQ(label.GetRightText(), u"Rechts"_s);
}

} // namespace
