/*
 * Checks the modal message window: the caption, buttons, focus and icon that go with each type,
 * and the number it returns for Enter, for F12 and when it closes by itself. ShowMessageForm
 * blocks until the window is answered, so a ModalAnswerer is made first and works from a timer
 * inside the window's event loop. In the results 1 stands for OK, 2 for cancel, 6 for yes and 7
 * for no.
 */
#include "dataforms/ui/plonix_message.h"

#include "dataforms/ui/tests/modal_helper.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// What the window showed just before the key was sent. The captions run from btnB1 to btnB3
// without the hidden buttons; an icon of -1 means that nothing was recorded.
struct Seen {
    QString caption;
    QStringList buttons;
    QString focused;
    int icon = -1;
};

// Shows the message, records what the window shows and answers with a key
// on the focused button.
int ShowAndPress(const QString &text, int type, int defaultButton, Qt::Key key, Seen *seen, int closeAfterMs = 0)
{
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *message = qobject_cast<TPlonixMessage *>(modal);
        if (message == nullptr) {
            return;
        }
        // The focus moves once the window is really shown.
        QTimer::singleShot(30, message, [message, seen, key] {
            if (seen != nullptr) {
                seen->caption = message->windowTitle();
                for (QPushButton *button : {message->btnB1, message->btnB2, message->btnB3}) {
                    // isHidden looks at the button's own setting and does not depend on whether
                    // the window around it is visible.
                    if (!button->isHidden()) {
                        seen->buttons.append(button->text());
                    }
                }
                QWidget *focus = QApplication::focusWidget();
                seen->focused = focus ? focus->objectName() : QString();
                seen->icon = message->imgLogo->property("IconIndex").toInt();
            }
            // Key_unknown stands for no key at all: the window is then left to close by itself
            // after closeAfterMs.
            if (key != Qt::Key_unknown) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : message, key);
            }
        });
    });
    return ShowMessageForm(text, type, defaultButton, closeAfterMs);
}

}  // namespace

TEST(PlonixMessageTest, TypesButtonsAndTheAnswerOfEnter)
{
    // The default button counts from zero over the buttons in use, and these fill up from the
    // right. Type 3 uses btnB2 and btnB3, so 0 focuses btnB2 and Enter gives 6, while 1 focuses
    // btnB3 and gives 7. In the row with 5, a number beyond the only button still ends at OK.
    const struct {
        int type;
        int defaultButton;
        const char *caption;
        QStringList buttons;
        const char *focused;
        int icon;
        int enter;
    } cases[] = {
        {0, 0, "Waarschuwing", {QStringLiteral("&OK")}, "btnB3", 0, 1},
        {1, 0, "Fout", {QStringLiteral("&OK")}, "btnB3", 1, 1},
        {2, 5, "Informatie", {QStringLiteral("&OK")}, "btnB3", 2, 1},
        {3, 0, "Bevestiging", {QStringLiteral("&Ja"), QStringLiteral("&Nee")}, "btnB2", 3, 6},
        {3, 1, "Bevestiging", {QStringLiteral("&Ja"), QStringLiteral("&Nee")}, "btnB3", 3, 7},
        {4, 0, "Bevestiging", {QStringLiteral("&Ja"), QStringLiteral("&Nee"), QStringLiteral("&Annuleren")}, "btnB1", 3, 6},
        {4, 1, "Bevestiging", {QStringLiteral("&Ja"), QStringLiteral("&Nee"), QStringLiteral("&Annuleren")}, "btnB2", 3, 7},
        {4, 2, "Bevestiging", {QStringLiteral("&Ja"), QStringLiteral("&Nee"), QStringLiteral("&Annuleren")}, "btnB3", 3, 2},
    };
    for (const auto &c : cases) {
        Seen seen;
        const int result = ShowAndPress(QStringLiteral("Doorgaan?"), c.type, c.defaultButton, Qt::Key_Return, &seen);
        EXPECT_EQ(result, c.enter) << c.type << "/" << c.defaultButton;
        EXPECT_EQ(seen.caption, QString::fromLatin1(c.caption)) << c.type;
        EXPECT_EQ(seen.buttons, c.buttons) << c.type;
        EXPECT_EQ(seen.focused, QString::fromLatin1(c.focused)) << c.type << "/" << c.defaultButton;
        EXPECT_EQ(seen.icon, c.icon) << c.type;
    }
}

TEST(PlonixMessageTest, EscapeIsBoundToNothingAndF12Cancels)
{
    // Escape first: the window stays, then F12 closes it with 2.
    ModalAnswerer answerer([](QWidget *modal) {
        // The answerer serves each window once, so both keys have to go out in the same call.
        QTimer::singleShot(30, modal, [modal] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(modal->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        });
    });
    EXPECT_EQ(ShowMessageForm(QStringLiteral("Opslaan?"), 4, 2, 0), 2);
    // With only an OK button F12 still gives 2, not the 1 that Enter would give.
    EXPECT_EQ(ShowMessageForm(QStringLiteral("Let op"), 0, 0, 0), 2);
}

TEST(PlonixMessageTest, AutoCloseAnswersOkForInformationAndThePreselectedButtonForQuestions)
{
    // A window with only OK returns 6 when it closes by itself, unlike the 1 it returns for Enter.
    // Questions return the number of their preselected button, so type 4 with button 2 gives 2.
    const struct {
        int type;
        int defaultButton;
        int result;
    } cases[] = {
        {0, 0, 6}, {2, 0, 6}, {3, 0, 6}, {3, 1, 7}, {4, 1, 7}, {4, 2, 2},
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ShowAndPress(QStringLiteral("Even geduld"), c.type, c.defaultButton, Qt::Key_unknown, nullptr, 150),
                  c.result)
            << c.type << "/" << c.defaultButton;
        // Ten milliseconds below the 150 asked for, because Qt's coarse timers may fire slightly
        // early.
        EXPECT_GE(timer.elapsed(), 140);
    }
}

TEST(PlonixMessageTest, LongTextWrapsAndTheWindowStaysWithinTheScreen)
{
    TPlonixMessage message;
    // 17 characters repeated 400 times make 6800, far more than fits on one line.
    const QString text = QStringLiteral("Een lange tekst. ").repeated(400);
    // This fills the window without showing it, so nothing blocks and no answerer is needed.
    SetupMessage(&message, text, 2, 0);
    EXPECT_TRUE(message.lblMessage->wordWrap());
    EXPECT_EQ(message.lblMessage->text(), text);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(message.width(), screen.width());
    EXPECT_LE(message.height(), screen.height());
    // An icon beyond the list leaves the logo.
    ShowIcon(&message, 9);
    EXPECT_EQ(message.imgLogo->property("IconIndex").toInt(), 2);
}
