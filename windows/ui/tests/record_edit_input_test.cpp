// The record window's look-ups of codes in other tables, the keys while the
// user looks at another tab page than the current field's, the filtered
// selector with a linked table, the button bar of an inactive window and the
// scroll area following the window's size.

#include "windows/ui/record_edit.h"

#include "core/tables/temp_tables.h"
#include "windows/record_selection.h"
#include "windows/tests/record_edit_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_selection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The currency table with its key and name in the header and the other
// fields on two tab pages.
class TPagedValutaMut : public TAlgMut {
public:
    TPagedValutaMut(TAlgChldVen *owner, QWidget *maker) : TAlgMut(owner) {
        bool ok = OpenTables({TTableSpec(TableIdVALUTA)});
        if (ok) {
            SetMainFields({1, 2});
            ok = AddTab(QStringLiteral("Koers"), {3, 4}, QLatin1Char(' '), 2) &&
                 AddTab(QStringLiteral("Aantal"), {5}, QLatin1Char(' '), 2) &&
                 Initialise(maker, TableIdVALUTA, 0, QStringLiteral("Valuta's"), 3, TOnChosen(), true) &&
                 LayoutFields(-1, -1);
        }
        if (!ok) {
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
};

// A land window: its currency field is checked against the currency table.
class TPlainLandMut : public TAlgMut {
public:
    TPlainLandMut(TAlgChldVen *owner, QWidget *maker) : TAlgMut(owner) {
        const bool ok = OpenTables({TTableSpec(TableIdLAND)}) &&
                        Initialise(maker, TableIdLAND, 0, QStringLiteral("Landen"), 3, TOnChosen(), true) &&
                        LayoutFields(-1, -1);
        if (!ok) {
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
};

// A land window whose own write fails as a record another workstation holds
// makes it fail.
class TFailingLandMut : public TPlainLandMut {
public:
    using TPlainLandMut::TPlainLandMut;
    bool WriteRecord() override { throw std::runtime_error("Record is in gebruik"); }
};

class RecordInputTest : public record_edit_test::RecordTablesTest {
protected:
    void SetUp() override {
        RecordTablesTest::SetUp();
        AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("AUD"), QStringLiteral("Australische dollar")});
        AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
        AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("GBP"), QStringLiteral("Pond")});
        m_main.resize(1000, 700);
        m_main.show();
    }
    void TearDown() override {
        for (const QPointer<TAlgChldVen> &window : m_windows) {
            if (window) {
                if (auto *worker = dynamic_cast<TAlgMut *>(window->Werker)) {
                    worker->Model().SetModified(false);
                }
                window->close();
            }
        }
        QApplication::processEvents();
        RecordTablesTest::TearDown();
    }
    template <class W>
    W *Open() {
        TAlgChldVen *window = OpenWorkerWindow<W>(&m_main, &m_main);
        m_windows.append(window);
        return window != nullptr ? static_cast<W *>(window->Werker) : nullptr;
    }
    // A key press to the widget that holds the focus; true when a hook
    // consumed it.
    static bool PressOnFocus(int key) {
        QWidget *target = QApplication::focusWidget();
        if (target == nullptr) {
            return false;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        const bool delivered = QApplication::sendEvent(target, &press);
        QApplication::processEvents();
        return delivered && press.isAccepted();
    }

    QMdiArea m_main;
    QList<QPointer<TAlgChldVen>> m_windows;
};

TEST_F(RecordInputTest, LookupsValidateACodeAndShowItsDescription) {
    TPlainLandMut *land = Open<TPlainLandMut>();
    ASSERT_NE(land, nullptr);
    const TKeyFields byCode{1, 1};
    QLabel *label = land->DescriptionLabel(3);
    ASSERT_NE(label, nullptr);
    struct Case {
        const char *name;
        const char *code;
        const char *match;  // none: LookupDescription
        int descriptionField;
        bool found;
        const char *description;
    };
    const Case cases[] = {
        {"found", "EUR", nullptr, 2, true, "Euro"},
        {"another code", "GBP", nullptr, 2, true, "Pond"},
        {"not found empties", "USD", nullptr, 2, false, ""},
        {"blank empties", "   ", nullptr, 2, false, ""},
        {"matching name", "EUR", "Euro", 2, true, "Euro"},
        {"name does not match", "EUR", "Pond", 2, false, ""},
        {"no description field keeps the text", "AUD", nullptr, 0, true, "vorige"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        land->SetFieldDescription(3, QStringLiteral("vorige"));
        const QString key[1] = {QString::fromLatin1(c.code)};
        const bool found =
            c.match == nullptr
                ? land->LookupDescription(key, byCode, TableIdVALUTA, label, c.descriptionField)
                : land->LookupDescriptionWhere(key, byCode, TableIdVALUTA, label, c.descriptionField,
                                               QString::fromLatin1(c.match).leftJustified(30), 2);
        EXPECT_EQ(found, c.found);
        // The field's description and its label agree.
        EXPECT_EQ(land->GetFieldDescription(3), QString::fromLatin1(c.description));
        EXPECT_EQ(label->text(), QString::fromLatin1(c.description));
    }

    // A label of the subclass's own, and a look-up that only checks.
    QLabel own;
    const QString eur[1] = {QStringLiteral("EUR")};
    EXPECT_TRUE(land->LookupDescription(eur, byCode, TableIdVALUTA, &own, 2));
    EXPECT_EQ(own.text(), QStringLiteral("Euro"));
    EXPECT_TRUE(land->LookupDescription(eur, byCode, TableIdVALUTA, nullptr, 2));
    // A table that cannot be opened.
    EXPECT_FALSE(land->LookupDescription(eur, byCode, 0, &own, 2));
    EXPECT_EQ(own.text(), QString());
}

TEST_F(RecordInputTest, AnotherTabPageTakesTheWindowsKeysUntilTheFieldsPageShowsAgain) {
    TPagedValutaMut *valuta = Open<TPagedValutaMut>();
    ASSERT_NE(valuta, nullptr);
    TTabBladen *tabs = valuta->Tabs();
    ASSERT_NE(tabs, nullptr);
    valuta->SetFieldText(1, QStringLiteral("EUR"));
    valuta->EnterField(3);
    ASSERT_EQ(valuta->CurrentField(), 3);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // The user looks at the second page: the field stays current, the keys
    // go to the window.
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(valuta->LooksAtOtherPage());
    EXPECT_EQ(valuta->CurrentField(), 3);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(PressOnFocus(Qt::Key_Down));  // MoveField down: field 4, its page shows
    EXPECT_EQ(valuta->CurrentField(), 4);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(valuta->LooksAtOtherPage());
    EXPECT_TRUE(valuta->ActiveEditor()->Active);

    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(valuta->LooksAtOtherPage());
    EXPECT_TRUE(PressOnFocus(Qt::Key_Up));  // MoveField up: field 3
    EXPECT_EQ(valuta->CurrentField(), 3);
    EXPECT_FALSE(valuta->LooksAtOtherPage());

    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(valuta->LooksAtOtherPage());
    EXPECT_TRUE(PressOnFocus(Qt::Key_Return));  // Enter moves on as in the field
    EXPECT_EQ(valuta->CurrentField(), 4);

    // Keys the page passes on, and back on the field's own page.
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(valuta->LooksAtOtherPage());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(valuta->OffPageKeyDown(&tab));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(valuta->OffPageKeyDown(&letter));
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_FALSE(valuta->LooksAtOtherPage());
    EXPECT_EQ(valuta->CurrentField(), 4);
    EXPECT_TRUE(valuta->ActiveEditor()->Active);
    EXPECT_EQ(QApplication::focusWidget(), valuta->ActiveEditor());
}

TEST_F(RecordInputTest, FieldsOnAPageBeforeTheCurrentOneShowTheirPageWhenEntered) {
    TPagedValutaMut *valuta = Open<TPagedValutaMut>();
    ASSERT_NE(valuta, nullptr);
    valuta->SetFieldText(1, QStringLiteral("EUR"));
    valuta->EnterField(5);
    EXPECT_EQ(valuta->Tabs()->currentIndex(), 1);
    EXPECT_FALSE(valuta->LooksAtOtherPage());
    valuta->Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(valuta->LooksAtOtherPage());
    // A click on a field of the page shown makes it current there.
    valuta->FieldClick(3);
    EXPECT_EQ(valuta->CurrentField(), 3);
    EXPECT_FALSE(valuta->LooksAtOtherPage());
}

TEST_F(RecordInputTest, AnInactiveWindowHidesItsButtonBarAndTheScrollAreaFollowsItsWidth) {
    TPlainLandMut *land = Open<TPlainLandMut>();
    ASSERT_NE(land, nullptr);
    ASSERT_FALSE(land->ButtonBar()->isHidden());
    land->FormDeactivate();
    EXPECT_TRUE(land->ButtonBar()->isHidden());
    land->FormActivate();
    EXPECT_FALSE(land->ButtonBar()->isHidden());
    // The same through the MDI area: another window in front, then this one.
    TPlainLandMut *other = Open<TPlainLandMut>();
    ASSERT_NE(other, nullptr);
    m_main.setActiveSubWindow(other->Venster->SubWindow());
    QApplication::processEvents();
    EXPECT_TRUE(land->ButtonBar()->isHidden());
    m_main.setActiveSubWindow(land->Venster->SubWindow());
    QApplication::processEvents();
    EXPECT_FALSE(land->ButtonBar()->isHidden());
    EXPECT_TRUE(other->ButtonBar()->isHidden());

    auto *scroller = land->WorkPanel()->findChild<QScrollArea *>();
    ASSERT_NE(scroller, nullptr);
    land->Venster->resize(land->Venster->width() + 120, land->Venster->height() + 40);
    QApplication::processEvents();
    const int panelWidth = land->WorkPanel()->width();
    EXPECT_EQ(scroller->width(), panelWidth - 2 * scroller->x());
    EXPECT_EQ(scroller->height(), land->WorkPanel()->height() - scroller->y() - scroller->x());
    EXPECT_EQ(scroller->widget()->width(), panelWidth - 2);
}

TEST_F(RecordInputTest, TheFilteredSelectorWithALinkedTableOpensAsTheHelper) {
    AddRecord(QStringLiteral("LAND"), {QStringLiteral("NL"), QStringLiteral("Nederland"), QStringLiteral("EUR")});
    TPlainLandMut *land = Open<TPlainLandMut>();
    ASSERT_NE(land, nullptr);
    const std::vector<quint16> none;
    ASSERT_TRUE(land->OpenFilteredRecordSelectorPreset(TableIdVALUTA, land->ValueLabel(3)->mapToGlobal(QPoint()),
                                                       nullptr, 3, QString(), 2, 1, none,
                                                       QStringLiteral("EUR"), 1, TableIdLAND, 1));
    ASSERT_TRUE(land->Helper);
    m_windows.append(land->Helper);
    auto *selector = dynamic_cast<TRcdFSlr *>(land->Helper->Werker);
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(selector->Rows(), nullptr);
    QStringList shown;
    for (int r = 1; r <= selector->Rows()->FilledRows(); ++r) {
        shown.append(selector->Rows()->RowTexts(r).join(QLatin1Char('|')).trimmed());
    }
    // The filter still holds after the link: only the euro.
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("Euro"));  // the filter field is not shown
}

}  // namespace

namespace {

TEST_F(RecordInputTest, AWriteThatFailsWithAnErrorIsRefusedAndKeepsWhatWasTyped) {
    auto *land = Open<TFailingLandMut>();
    ASSERT_NE(land, nullptr);
    land->SetFieldText(1, QStringLiteral("NL"));
    land->SetFieldText(2, QStringLiteral("Nederland"));
    land->Model().SetModified(true);
    m_ui->AddAnswers({kChoiceFirst});
    land->Save();
    EXPECT_EQ(land->GetFieldText(2).trimmed(), QStringLiteral("Nederland")) << "nothing typed is cleared";
    bool shown = false;
    for (const TShownItem &item : m_ui->Shown()) {
        shown = shown || (item.text.contains(QStringLiteral("Gegevens konden niet bewaard worden")) &&
                          item.details.join(QLatin1Char(' ')).contains(QStringLiteral("Record is in gebruik")));
    }
    EXPECT_TRUE(shown);
}

}  // namespace
