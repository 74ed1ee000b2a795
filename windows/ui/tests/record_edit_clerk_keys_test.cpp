// A record window driven with real keys and the real two-choice window, as
// a clerk works: an amount with a decimal comma is the amount she meant,
// Enter at a question without a default answers as Esc and keeps every
// change in the window, and after a window opened from this one closes, the
// keys go back into this one.

#include "windows/ui/record_edit.h"

#include "core/message_windows.h"
#include "core/ui/qt_interaction.h"
#include "core/ui/two_choice_window.h"
#include "windows/tests/record_edit_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The currency table with every field in the main area: code, name, rate
// (a number of 10), active, count.
class TValutaMut : public TAlgMut {
public:
    TValutaMut(TAlgChldVen *owner, QWidget *maker) : TAlgMut(owner) {
        const bool ok = OpenTables({TTableSpec(TableIdVALUTA)}) && (SetMainFields({1, 2, 3, 5}), true) &&
                        Initialise(maker, TableIdVALUTA, 0, u"Valuta's"_s, 3, TOnChosen(), true) &&
                        LayoutFields(-1, -1);
        if (!ok) {
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
};

// What a question looked like when it came up, and how it was answered.
struct TAsked {
    QString question;
    int selected = -1;
    bool escShownAsDefault = false;
};

class RecordEditClerkKeysTest : public record_edit_test::RecordTablesTest {
protected:
    void SetUp() override {
        RecordTablesTest::SetUp();
        AddRecord(u"VALUTA"_s, {u"EUR"_s, u"Euro"_s});
        m_main.resize(1000, 700);
        m_main.show();
        m_service = std::make_unique<TInteractionScope<TQtInteraction>>(&m_main);
    }
    void TearDown() override {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *worker = dynamic_cast<TAlgMut *>(window->Werker)) {
                    worker->Model().SetModified(false);
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        m_service.reset();
        RecordTablesTest::TearDown();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    TValutaMut *Open() {
        TAlgChldVen *window = OpenWorkerWindow<TValutaMut>(&m_main, &m_main);
        Settle();
        return window != nullptr ? static_cast<TValutaMut *>(window->Werker) : nullptr;
    }
    // The next two-choice window gets the key (with its text) once it is up.
    void AnswerNextQuestion(int key, const QString &text = QString()) {
        auto *poll = new QTimer(&m_main);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, key, text] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *question = qobject_cast<TTk12Esc *>(widget);
                if (question == nullptr || !question->isVisible()) {
                    continue;
                }
                poll->stop();
                poll->deleteLater();
                const QList<QLabel *> labels = question->findChildren<QLabel *>();
                TAsked asked;
                for (QLabel *label : labels) {
                    if (label->text().endsWith(u"?"_s)) {
                        asked.question = label->text();
                    }
                }
                asked.selected = question->SelectedButton();
                asked.escShownAsDefault = question->EscButton()->isDefault();
                m_asked.append(asked);
                QTest::keyClick(question, Qt::Key(key), Qt::NoModifier);
                if (!text.isEmpty()) {
                    QTest::keyClicks(question, text);
                }
                return;
            }
        });
        poll->start();
    }
    // The raw text of VALUTA field 3 (the rate) of EUR.
    QString StoredRate() {
        auto table = OpenTable(u"VALUTA"_s);
        table->SetIndexNr(1);
        const QString key[1] = {u"EUR"_s};
        return table->FindKeyValues(key) ? table->GetFieldPadded(3) : u"<none>"_s;
    }
    // From field 1 of an empty window to the rate of EUR.
    void ToRateOfEuro(TValutaMut &window) {
        QTest::keyClicks(window.ActiveEditor(), u"EUR"_s);
        QTest::keyClick(window.ActiveEditor(), Qt::Key_Return);
        QTest::keyClick(window.ActiveEditor(), Qt::Key_Return);
        Settle();
    }

    QMdiArea m_main;
    std::unique_ptr<TInteractionScope<TQtInteraction>> m_service;
    QList<TAsked> m_asked;
};

TEST_F(RecordEditClerkKeysTest, AnAmountTypedWithADecimalCommaIsStoredAsThatAmount) {
    TValutaMut *window = Open();
    ASSERT_NE(window, nullptr);
    ToRateOfEuro(*window);
    ASSERT_EQ(window->CurrentField(), 3);
    QTest::keyClicks(window->ActiveEditor(), u"1,0850"_s);
    EXPECT_EQ(window->ActiveEditor()->text(), u"1,0850"_s);
    QTest::keyClick(window->ActiveEditor(), Qt::Key_Return);
    Settle();
    // Kept with the point, right-aligned in the width of 10; shown with the
    // comma in the value box and, back in the field, in the editor.
    EXPECT_EQ(window->GetFieldText(3), u"    1.0850"_s);
    EXPECT_EQ(window->ValueLabel(3)->text().trimmed(), u"1,0850"_s);
    QTest::keyClick(window->ActiveEditor(), Qt::Key_Up);
    Settle();
    ASSERT_EQ(window->CurrentField(), 3);
    EXPECT_EQ(window->ActiveEditor()->text(), u"1,0850"_s);
    // Ctrl+S, and "J" to the question: stored as typed, with the point.
    AnswerNextQuestion(Qt::Key_J, QString());
    QTest::keyClick(window->ActiveEditor(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].question, u"Bent U Akkoord met deze Gegevens ?"_s);
    EXPECT_EQ(StoredRate(), u"    1.0850"_s);
}

TEST_F(RecordEditClerkKeysTest, ARateThatIsNoNumberIsRefusedWithAMessage) {
    TValutaMut *window = Open();
    ASSERT_NE(window, nullptr);
    ToRateOfEuro(*window);
    ASSERT_EQ(window->CurrentField(), 3);
    QTest::keyClicks(window->ActiveEditor(), u"1,2,3"_s);
    // The message window closes on any key; it is up while Enter is handled.
    QString shown;
    QTimer::singleShot(100, &m_main, [&shown] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->inherits("TMldng")) {
                for (QLabel *label : widget->findChildren<QLabel *>()) {
                    shown += label->text();
                }
                QTest::keyClick(widget, Qt::Key_Space);
            }
        }
    });
    QTest::keyClick(window->ActiveEditor(), Qt::Key_Return);
    Settle();
    EXPECT_TRUE(shown.contains(u"\"1,2,3\" is geen getal (bijvoorbeeld 0,45)."_s)) << shown.toStdString();
    EXPECT_EQ(window->CurrentField(), 3);
    EXPECT_EQ(window->ActiveEditor()->text(), u"1,2,3"_s);
    // The main window active again, as the window manager makes it once the
    // message has gone: the keys go to the rate again.
    m_main.activateWindow();
    Settle();
    QWidget *focus = QApplication::focusWidget();
    EXPECT_EQ(focus, window->ActiveEditor()) << (focus ? focus->metaObject()->className() : "none");
}

// Enter at "Bent U Akkoord met deze Gegevens ?" and at "Wilt U Wijzigingen
// Bewaren ?" (neither has a default button) answers as Esc: nothing is
// stored and nothing is dropped; the window still holds what was typed and
// the Esc button shows that Enter is Esc. "J" then stores it.
TEST_F(RecordEditClerkKeysTest, EnterAtAQuestionWithoutADefaultKeepsTheChangeInTheWindow) {
    TValutaMut *window = Open();
    ASSERT_NE(window, nullptr);
    ToRateOfEuro(*window);
    ASSERT_EQ(window->CurrentField(), 3);
    QTest::keyClicks(window->ActiveEditor(), u"2,5"_s);

    AnswerNextQuestion(Qt::Key_Return);
    QPushButton *save = nullptr;
    for (QPushButton *button : window->Venster->findChildren<QPushButton *>()) {
        if (button->text().remove(u'&') == u"Bewaar"_s) {
            save = button;
        }
    }
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    Settle();
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].question, u"Bent U Akkoord met deze Gegevens ?"_s);
    EXPECT_EQ(m_asked[0].selected, 0);
    EXPECT_TRUE(m_asked[0].escShownAsDefault);
    EXPECT_EQ(StoredRate(), u"          "_s);
    EXPECT_TRUE(window->Model().Modified());
    EXPECT_EQ(window->GetFieldText(3), u"       2.5"_s);

    AnswerNextQuestion(Qt::Key_Return);
    QTest::keyClick(window->ActiveEditor(), Qt::Key_Escape);
    Settle();
    ASSERT_EQ(m_asked.size(), 2);
    EXPECT_EQ(m_asked[1].question, u"Wilt U Wijzigingen Bewaren ?"_s);
    EXPECT_TRUE(m_asked[1].escShownAsDefault);
    EXPECT_TRUE(window->Model().Modified());
    EXPECT_EQ(window->GetFieldText(3), u"       2.5"_s);
    EXPECT_EQ(StoredRate(), u"          "_s);

    AnswerNextQuestion(Qt::Key_J);
    QTest::keyClick(window->ActiveEditor(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(StoredRate(), u"       2.5"_s);
}

// A search opened from the window (Enter on an empty code) and closed with
// Esc or by choosing with Enter: the keys go back into the window, and Esc
// (twice after a choice: the first empties the window) closes it.
TEST_F(RecordEditClerkKeysTest, AfterAWindowOpenedFromItClosesEscClosesTheWindow) {
  for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
    TValutaMut *window = Open();
    ASSERT_NE(window, nullptr);
    QPointer<TAlgChldVen> own = window->Venster.data();
    const int windows = int(m_main.subWindowList().size());
    QTest::keyClick(window->ActiveEditor(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(int(m_main.subWindowList().size()), windows + 1);
    QWidget *search = QApplication::focusWidget();
    ASSERT_NE(search, nullptr);
    QTest::keyClick(search, closing);
    Settle();
    ASSERT_EQ(int(m_main.subWindowList().size()), windows);
    ASSERT_TRUE(own);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, window->ActiveEditor()) << focus->metaObject()->className();
    for (int i = 0; i < 2 && own && own->isVisible(); ++i) {
        focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Escape);
        Settle();
    }
    EXPECT_FALSE(own && own->isVisible()) << closing;
  }
}

// A window of its own opened from the window after its field was left (as a
// job's busy or print window is) and closed again: once the main window is
// active again, the keys are in the field again, not on the window's frame,
// and Esc closes the empty window.
TEST_F(RecordEditClerkKeysTest, AfterAJobWindowOfItsOwnClosesTheKeysAreBackInTheField) {
    TValutaMut *window = Open();
    ASSERT_NE(window, nullptr);
    QPointer<TAlgChldVen> own = window->Venster.data();
    window->LeaveField(window->CurrentField());
    QPointer<TAlgChldVen> job = new TAlgChldVen(&m_main);
    job->resize(300, 120);
    job->show();
    job->activateWindow();
    Settle();
    ASSERT_FALSE(job->IsMdiChild());
    job->close();
    Settle();
    ASSERT_TRUE(job.isNull());
    // What the window manager does once the job window has gone.
    m_main.activateWindow();
    Settle();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, window->ActiveEditor()) << focus->metaObject()->className();
    QTest::keyClick(focus, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(own && own->isVisible());
}

}  // namespace
