// PlonixEDI's settings window offscreen over a settings database of the
// test's own: what the window stores is read back through a second
// connection, and what it makes drives the cycle's queries.

#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "apps/plonixedi/ui/main_window.h"
#include "apps/plonixedi/ui/settings_window.h"
#include "core/scripted_interaction.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

// Works the settings window as a user does, with keys, clicks and actions, and compares what it
// shows with what the database holds. Accounts are added before Window() opens the form, so they
// are in its grid from the start. Stored() and StoredOrders() read through a connection of their
// own, which separates a committed change from one that is still being edited. Tests that expect a
// question or a message put a scripted interaction in place first, which gives the answers and
// keeps what was shown.
class SettingsWindowTest : public SettingsDatabaseFixture {
protected:
    void AddAccount(const QString &code, int order, const QString &ras = QString())
    {
        TAccount account;
        account.INST_CODE = code;
        account.INST_ORDER = order;
        account.INST_RAS_NAME = ras;
        StoreAccount(Tx(), account);
    }
    // The accounts as another connection sees them: only what was committed.
    std::vector<TAccount> Stored()
    {
        // A new connection for each call, so each call sees what was committed up to then and not
        // the state of an earlier read.
        TdmMain second;
        TDbConfig config;
        config.connection = m_settings;
        config.complete = true;
        // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(second.Connect(config), TdmMain::TResult::Connected);
        return AllAccounts(second.Transaction());
    }
    QString StoredOrders()
    {
        QStringList orders;
        for (const TAccount &account : Stored())
            orders << QStringLiteral("%1=%2").arg(account.INST_CODE).arg(account.INST_ORDER);
        // Sorted by the text, which starts with the code, so the result, such as "ACC1=1 ACC2=2",
        // does not depend on the order in which the accounts are read.
        orders.sort();
        return orders.join(QLatin1Char(' '));
    }
    std::unique_ptr<TfrmSettings> Window()
    {
        auto window = std::make_unique<TfrmSettings>(Dm());
        window->show();
        // The tests ask QApplication for the widget with the focus, which needs an active window.
        QApplication::setActiveWindow(window.get());
        return window;
    }
    static QString GridCode(TfrmSettings &window, int row)
    {
        return window.Accounts().Value(row, window.Accounts().FieldIndex(QStringLiteral("INST_CODE"))).toString();
    }
    // Types at the cursor and leaves existing text in place; a caller that wants to replace the
    // text clears it first.
    static void Type(QWidget *widget, const QString &text)
    {
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }
};

TEST_F(SettingsWindowTest, EarlierAndLaterExchangeTheNeighboursByCode)
{
    struct Case {
        const char *name;
        int row;
        bool earlier;
        const char *orders;
        // The row where the moved account must end, or -1 when that is left open. In the last case
        // D goes from 3 to 2 and B from 2 to 3, while C keeps 2; C and D then share a number, so
        // D's row is not fixed.
        int rowAfter;
    };
    // B and C share a number, as a list made by hand may have: only the
    // two accounts that change places move.
    const Case cases[] = {
        {"earlier on the first row", 0, true, "A=1 B=2 C=2 D=3 E=4", 0},
        {"later on the last row", 4, false, "A=1 B=2 C=2 D=3 E=4", 4},
        {"earlier on order 4", 4, true, "A=1 B=2 C=2 D=4 E=3", 3},
        {"later on order 3", 3, false, "A=1 B=2 C=2 D=4 E=3", 4},
        {"earlier past a shared number", 3, true, "A=1 B=3 C=2 D=2 E=4", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the same five accounts, as the exchange of the case before
        // has been committed.
        plonix::firebird::Execute(Tx(), QStringLiteral("DELETE FROM SETTINGS"));
        AddAccount(QStringLiteral("A"), 1);
        AddAccount(QStringLiteral("B"), 2);
        AddAccount(QStringLiteral("C"), 2);
        AddAccount(QStringLiteral("D"), 3);
        AddAccount(QStringLiteral("E"), 4);
        auto window = Window();
        // The code is kept from before the click, because the row number may stand for another
        // account after it.
        const QString moved = GridCode(*window, c.row);
        window->Grid()->selectRow(c.row);
        // The buttons work on the current row, so the case means nothing if the selection did not
        // make this row current.
        ASSERT_EQ(window->Accounts().CurrentRow(), c.row);
        (c.earlier ? window->btnEerder : window->btnLater)->click();
        EXPECT_EQ(StoredOrders(), QLatin1String(c.orders));
        // The grid shows the new order and keeps the moved account current.
        EXPECT_EQ(GridCode(*window, window->Accounts().CurrentRow()), moved);
        if (c.rowAfter >= 0) {
            EXPECT_EQ(window->Accounts().CurrentRow(), c.rowAfter);
        }
    }
}

TEST_F(SettingsWindowTest, SpaceAndCtrlSpaceFlipTheirColumnsAndStoreAtOnce)
{
    AddAccount(QStringLiteral("ACC1"), 1);
    auto window = Window();
    window->Grid()->setFocus();
    // Space flips INST_USE_SETTING and Ctrl+Space flips INST_POP_LEAVE_COPY. No save is triggered;
    // the second connection must see the change straight after the key.
    QTest::keyClick(window->Grid(), Qt::Key_Space);
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_TRUE(Stored()[0].INST_USE_SETTING);
    EXPECT_FALSE(Stored()[0].INST_POP_LEAVE_COPY);
    QTest::keyClick(window->Grid(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(Stored()[0].INST_POP_LEAVE_COPY);
    QTest::keyClick(window->Grid(), Qt::Key_Space);
    EXPECT_FALSE(Stored()[0].INST_USE_SETTING);
    // Still in browse state: the flips leave no open edit that would later raise the question
    // about saving.
    EXPECT_EQ(window->Accounts().State(), TDataSetState::dsBrowse);
}

TEST_F(SettingsWindowTest, AnAccountAndARuleMadeHereDriveTheNextCycle)
{
    TInteractionScope<TScriptedInteraction> interaction;
    // This account is there for its number and is not in use: the new account must get 4 + 1 = 5,
    // and the list of active accounts must leave this one out.
    AddAccount(QStringLiteral("OUD"), 4);
    auto window = Window();
    window->aNew->trigger();
    ASSERT_EQ(window->Accounts().State(), TDataSetState::dsInsert);
    EXPECT_EQ(window->SubPages()->currentIndex(), 1);
    // A new record that nobody has typed into does not count as changed yet; the first typed text
    // turns the panel to "Gewijzigd".
    EXPECT_EQ(window->PanelText(1), QString());
    // The code goes in capitals, whatever is typed.
    Type(window->Editor(QStringLiteral("INST_CODE")), QStringLiteral("nieuw"));
    EXPECT_EQ(window->PanelText(1), QStringLiteral("Gewijzigd"));
    window->Editor(QStringLiteral("INST_USE_SETTING"))->setFocus();
    static_cast<QCheckBox *>(window->Editor(QStringLiteral("INST_USE_SETTING")))->click();
    Type(window->Editor(QStringLiteral("INST_POP_SERVER")), QStringLiteral("127.0.0.1"));
    Type(window->Editor(QStringLiteral("INST_POP_PASSWORD")), QStringLiteral("geheim"));
    EXPECT_EQ(static_cast<QLineEdit *>(window->Editor(QStringLiteral("INST_POP_PASSWORD")))->echoMode(),
              QLineEdit::Password);
    EXPECT_TRUE(window->aSave->isEnabled());
    window->aSave->trigger();
    // If the save is refused, the messages that the window gave are printed as the reason.
    ASSERT_EQ(window->Accounts().State(), TDataSetState::dsBrowse) << interaction->MessageTexts().join(u'|').toStdString();

    // The rule, typed in the grid: capitals except the sender's address.
    window->Tabs()->setCurrentIndex(2);
    ASSERT_TRUE(window->aFolderNew->isEnabled());
    window->aFolderNew->trigger();
    QTableView *rules = window->RulesGrid();
    const auto cell = [&](const char *field, const QString &text) {
        // The column is found by its field name, so the test does not depend on the order of the
        // columns. Setting the current cell comes first, as the keys go to that cell.
        rules->setCurrentIndex(window->Rules().index(window->Rules().CurrentRow(),
                                                     window->Rules().FieldIndex(QLatin1String(field))));
        rules->setFocus();
        // The first key opens the cell's editor, which takes the rest.
        QTest::keyClicks(rules, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    cell("FOL_CODE", QStringLiteral("r1"));
    cell("FOL_SUBJECTSTRING", QStringLiteral("factuur"));
    cell("FOL_SENDERADRESS", QStringLiteral("Edi@Veiling.nl"));
    // Typed in the grid, the path goes in capitals like the other cells and is stored as
    // "/DATA/IN". A path chosen with the folder picker keeps its case.
    cell("FOL_SAVETOFOLDER", QStringLiteral("/data/in"));
    window->aFolderSave->trigger();
    ASSERT_EQ(window->Rules().State(), TDataSetState::dsBrowse) << interaction->MessageTexts().join(u'|').toStdString();
    window->close();
    EXPECT_FALSE(window->isVisible());

    // Asked on the connection that the window itself uses, with the query for the accounts that
    // are in use.
    const std::vector<TAccount> active = ActiveAccounts(Tx());
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].INST_CODE, QStringLiteral("NIEUW"));
    EXPECT_EQ(active[0].INST_ORDER, 5);
    EXPECT_EQ(active[0].INST_POP_PASSWORD, QStringLiteral("geheim"));
    // Reads the bare column, past the code that gives the password back as typed. The column must
    // hold something else than "geheim", but not nothing, or a lost password would pass.
    const QString stored =
        plonix::firebird::QueryValue(Tx(), QStringLiteral("SELECT INST_POP_PASSWORD FROM SETTINGS WHERE INST_CODE = 'NIEUW'"))
            .toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("geheim")));
    EXPECT_FALSE(stored.isEmpty());
    // The rule's text "FACTUUR" stands in the middle of the subject, so this also checks that a
    // part of the subject is enough.
    EXPECT_EQ(FolderForSubject(Tx(), QStringLiteral("NIEUW"), QStringLiteral("Uw FACTUUR 12")), QStringLiteral("/DATA/IN"));
    EXPECT_EQ(plonix::firebird::QueryValue(Tx(), QStringLiteral("SELECT FOL_SENDERADRESS FROM FOLDERS")).toString(),
              QStringLiteral("Edi@Veiling.nl"));
    EXPECT_TRUE(interaction->MessageTexts().isEmpty()) << interaction->MessageTexts().join(u'|').toStdString();
}

TEST_F(SettingsWindowTest, ARuleWithoutItsFolderIsRefusedWithTheFieldsCaption)
{
    TInteractionScope<TScriptedInteraction> interaction;
    AddAccount(QStringLiteral("ACC1"), 1);
    auto window = Window();
    window->SubPages()->setCurrentIndex(1);
    window->Tabs()->setCurrentIndex(2);
    window->aFolderNew->trigger();
    window->RulesGrid()->setCurrentIndex(
        window->Rules().index(window->Rules().CurrentRow(), window->Rules().FieldIndex(QStringLiteral("FOL_CODE"))));
    window->RulesGrid()->setFocus();
    QTest::keyClicks(window->RulesGrid(), QStringLiteral("R1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    window->aFolderSave->trigger();
    // The message names the field by its caption on the screen, not by its column
    // FOL_SAVETOFOLDER.
    EXPECT_EQ(interaction->MessageTexts(),
              QStringList{QStringLiteral("In veld [Opslaan in map] moet een waarde worden ingevuld!")});
    EXPECT_EQ(window->Rules().State(), TDataSetState::dsInsert);
    // The refused save moves to the cell that has to be filled in, and F2 below relies on it: the
    // test does not choose the cell itself.
    EXPECT_EQ(window->RulesGrid()->currentIndex().column(), window->Rules().FieldIndex(QStringLiteral("FOL_SAVETOFOLDER")));
    EXPECT_EQ(plonix::firebird::QueryValue(Tx(), QStringLiteral("SELECT COUNT(*) FROM FOLDERS")).toInt(), 0);

    // The picker fills it in; then the rule is stored.
    window->folderDialog = [](const QString &) { return QStringLiteral("/data/ontvangen"); };
    QTest::keyClick(window->RulesGrid(), Qt::Key_F2);
    window->aFolderSave->trigger();
    EXPECT_EQ(window->Rules().State(), TDataSetState::dsBrowse);
    // The picked path is stored in its own case, unlike a path typed in the same cell.
    EXPECT_EQ(plonix::firebird::QueryValue(Tx(), QStringLiteral("SELECT FOL_SAVETOFOLDER FROM FOLDERS")).toString(),
              QStringLiteral("/data/ontvangen"));
}

TEST_F(SettingsWindowTest, NewWithUnsavedChangesAsksAndCancelKeepsTheRecord)
{
    AddAccount(QStringLiteral("ACC1"), 1);
    auto window = Window();
    window->SubPages()->setCurrentIndex(1);
    Type(window->Editor(QStringLiteral("INST_SENDER_NAME")), QStringLiteral("Kwekerij"));
    ASSERT_TRUE(window->Accounts().Modified());
    {
        // Each question gets an interaction in a block of its own, so its answers and the list of
        // what was shown start empty.
        TInteractionScope<TScriptedInteraction> interaction;
        interaction->AddAnswers({kChoiceEsc});
        window->aNewExecute();
        ASSERT_EQ(interaction->ShownOf(TShownItem::What::Question).size(), 1u);
        EXPECT_EQ(interaction->ShownOf(TShownItem::What::Question)[0].question.question,
                  QStringLiteral("Wijzigingen opslaan?"));
    }
    // After Esc nothing has moved on: the record is still in edit, no row was added and the typed
    // name is still there.
    EXPECT_EQ(window->Accounts().State(), TDataSetState::dsEdit);
    EXPECT_EQ(window->Accounts().rowCount(), 1);
    EXPECT_EQ(window->Accounts().FieldValue(QStringLiteral("INST_SENDER_NAME")).toString(), QStringLiteral("Kwekerij"));
    // "Nee" drops the change and inserts.
    {
        TInteractionScope<TScriptedInteraction> interaction;
        interaction->AddAnswers({kChoiceSecond});
        window->aNewExecute();
    }
    EXPECT_EQ(window->Accounts().State(), TDataSetState::dsInsert);
    // Read from the database: the dropped name never got there, so the account still has the empty
    // name it was stored with.
    EXPECT_EQ(Stored()[0].INST_SENDER_NAME, QString());
    // Closing with the new record typed into: "Ja" stores it.
    Type(window->Editor(QStringLiteral("INST_CODE")), QStringLiteral("ACC2"));
    {
        TInteractionScope<TScriptedInteraction> interaction;
        interaction->AddAnswers({kChoiceFirst});
        window->close();
    }
    EXPECT_FALSE(window->isVisible());
    // The new account gets the number after the highest one, 1 + 1 = 2, and is committed by the
    // close itself.
    EXPECT_EQ(StoredOrders(), QStringLiteral("ACC1=1 ACC2=2"));
}

TEST_F(SettingsWindowTest, ASecondAccountWithATakenCodeGivesTheErrorAndStaysInEdit)
{
    TInteractionScope<TScriptedInteraction> interaction;
    AddAccount(QStringLiteral("ACC1"), 1);
    auto window = Window();
    window->aNew->trigger();
    // Without a code: the required check names the row, the focus goes there.
    window->aSave->trigger();
    EXPECT_EQ(interaction->MessageTexts(),
              QStringList{QStringLiteral("In veld [Postbus] moet een waarde worden ingevuld!")});
    EXPECT_EQ(QApplication::focusWidget(), window->Editor(QStringLiteral("INST_CODE")));
    EXPECT_EQ(window->Accounts().State(), TDataSetState::dsInsert);
    // Forgets the message about the missing code, so the checks below see just what the second
    // save shows.
    interaction->Clear();
    // Typed in small letters but stored in capitals, so it meets the existing "ACC1".
    Type(window->Editor(QStringLiteral("INST_CODE")), QStringLiteral("acc1"));
    Type(window->Editor(QStringLiteral("INST_SENDER_NAME")), QStringLiteral("Tweede"));
    window->aSave->trigger();
    ASSERT_EQ(interaction->ShownOf(TShownItem::What::OkBox).size(), 1u);
    EXPECT_EQ(interaction->ShownOf(TShownItem::What::OkBox)[0].kind, 2) << "the error box";
    EXPECT_EQ(window->Accounts().State(), TDataSetState::dsInsert);
    // The refused record keeps what was typed, so the user can correct the code without filling in
    // the rest again.
    EXPECT_EQ(window->Accounts().FieldValue(QStringLiteral("INST_SENDER_NAME")).toString(), QStringLiteral("Tweede"));
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].INST_SENDER_NAME, QString()) << "the stored account is untouched";
    // Another code stores it.
    auto *code = static_cast<QLineEdit *>(window->Editor(QStringLiteral("INST_CODE")));
    // The field still holds the refused code, and typing would add to it.
    code->clear();
    Type(code, QStringLiteral("acc2"));
    window->aSave->trigger();
    EXPECT_EQ(window->Accounts().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(StoredOrders(), QStringLiteral("ACC1=1 ACC2=2"));
}

TEST_F(SettingsWindowTest, LeavingTheDialInPageStoresBothBands)
{
    auto window = Window();
    // F4 opens the page with the schedule and F3 goes back to the accounts. Leaving that page with
    // F3 is what stores the bands; no save is triggered.
    QTest::keyClick(window->Grid(), Qt::Key_F4);
    ASSERT_EQ(window->Pages()->currentIndex(), 1);
    // Automatic checking is off in a new database: the bands are greyed.
    EXPECT_FALSE(window->ScheduleGroup()->isEnabled());
    window->AutoCheck()->click();
    EXPECT_TRUE(window->ScheduleGroup()->isEnabled());
    // Monday of band 1, Sunday of band 2.
    window->DayCheck(1, 0)->click();
    window->DayFrom(1, 0)->setTime(QTime(7, 30));
    window->DayUntil(1, 0)->setTime(QTime(18, 0));
    window->DayInterval(1, 0)->setValue(15);
    window->DayCheck(2, 6)->click();
    window->DayInterval(2, 6)->setValue(45);
    QTest::keyClick(window->AutoCheck(), Qt::Key_F3);
    ASSERT_EQ(window->Pages()->currentIndex(), 0);

    const TScheduleRow one = ReadSchedule(Tx(), 1);
    const TScheduleRow two = ReadSchedule(Tx(), 2);
    // The stored row counts from Sunday, unlike the editors: Monday is editor 0 and days[1],
    // Sunday is editor 6 and days[0]. A shift of one day would show here.
    EXPECT_TRUE(one.days[1].check);
    EXPECT_EQ(one.days[1].from, QTime(7, 30));
    EXPECT_EQ(one.days[1].until, QTime(18, 0));
    EXPECT_EQ(one.days[1].interval, 15);
    EXPECT_FALSE(one.days[0].check);
    EXPECT_TRUE(two.days[0].check);
    EXPECT_EQ(two.days[0].interval, 45);
    // The switch is stored when the window closes.
    EXPECT_FALSE(ReadInits(Tx()).INIT_AUTO_CHECK);
    window->close();
    EXPECT_TRUE(ReadInits(Tx()).INIT_AUTO_CHECK);
}

TEST_F(SettingsWindowTest, SearchSortAndTheExclusiveContentTypeSwitches)
{
    // Code, number and connection each give another order: by number ZETA, ACBD, ALFA, and by code
    // ACBD, ALFA, ZETA. The first row therefore tells which sort is in use.
    AddAccount(QStringLiteral("ZETA"), 1, QStringLiteral("Modem"));
    AddAccount(QStringLiteral("ALFA"), 3);
    AddAccount(QStringLiteral("ACBD"), 2, QStringLiteral("Lan"));
    auto window = Window();
    // Opened in INST_ORDER; the first caption sorts by code.
    EXPECT_EQ(GridCode(*window, 0), QStringLiteral("ZETA"));
    window->SearchList()->setCurrentIndex(0);
    // Qt sends activated() for a choice by the user and not for setCurrentIndex(), so the test
    // sends it itself.
    emit window->SearchList()->activated(0);
    EXPECT_EQ(GridCode(*window, 0), QStringLiteral("ACBD"));
    // Small letters find "ALFA", so the search does not look at case. ACBD, the first row, also
    // starts with an A, so both letters count.
    Type(window->SearchText(), QStringLiteral("al"));
    EXPECT_EQ(GridCode(*window, window->Accounts().CurrentRow()), QStringLiteral("ALFA"));
    window->SearchText()->clear();
    // clear() does not send textEdited() in Qt, which stands for typing by the user. An empty
    // search goes back to the first row.
    emit window->SearchText()->textEdited(QString());
    EXPECT_EQ(window->Accounts().CurrentRow(), 0);
    // Up wraps to the next caption: "Verbinding", sorted by INST_ORDER.
    QTest::keyClick(window->SearchText(), Qt::Key_Up);
    EXPECT_EQ(window->SearchList()->currentIndex(), 1);
    EXPECT_EQ(GridCode(*window, 0), QStringLiteral("ZETA"));
    // The search now runs in the connection names: "LA" finds "Lan" of ACBD, in the second row,
    // and not the code ALFA.
    Type(window->SearchText(), QStringLiteral("LA"));
    EXPECT_EQ(GridCode(*window, window->Accounts().CurrentRow()), QStringLiteral("ACBD"));

    auto *accept = static_cast<QCheckBox *>(window->Editor(QStringLiteral("INST_IN_CONTENT_TYPE_ERROR")));
    auto *skip = static_cast<QCheckBox *>(window->Editor(QStringLiteral("INST_IN_CONTENT_TYPE_SKIP")));
    window->SubPages()->setCurrentIndex(1);
    window->Tabs()->setCurrentIndex(1);
    // The two switches exclude each other but may both be off: turning one on clears the other,
    // and turning one off leaves the other as it was.
    accept->click();
    EXPECT_TRUE(accept->isChecked());
    skip->click();
    EXPECT_TRUE(skip->isChecked());
    EXPECT_FALSE(accept->isChecked());
    skip->click();
    EXPECT_FALSE(skip->isChecked());
    EXPECT_FALSE(accept->isChecked());
    accept->click();
    accept->click();
    EXPECT_FALSE(skip->isChecked());
    EXPECT_EQ(window->Accounts().FieldValue(QStringLiteral("INST_IN_CONTENT_TYPE_SKIP")).toInt(), 0);

    // F2 on a folder row picks into the field; the status bar says so.
    window->folderDialog = [](const QString &start) -> QString { return start + QStringLiteral("/uit"); };
    window->Editor(QStringLiteral("INST_OUT_FOLDER"))->setFocus();
    EXPECT_EQ(window->PanelText(2), QStringLiteral("F2 = Zoekscherm openen"));
    QTest::keyClick(window->Editor(QStringLiteral("INST_OUT_FOLDER")), Qt::Key_F2);
    EXPECT_EQ(window->Accounts().FieldValue(QStringLiteral("INST_OUT_FOLDER")).toString(), QStringLiteral("/uit"));
    // The record still holds unsaved changes and no scripted answer is in place here, so they are
    // dropped before the window goes.
    window->aCancel->trigger();
}

TEST_F(SettingsWindowTest, TheMainWindowOpensItFromInstellingen)
{
    TfrmMain main(Dm(), Path(QStringLiteral("PlonixEDI.ini")));
    ASSERT_TRUE(main.aInstellingen->isEnabled());
    bool seen = false;
    // Has to be set before the action is triggered: the settings window is modal and trigger()
    // does not return until it closes. The timer fires inside the window's own event loop.
    QTimer::singleShot(0, &main, [&seen] {
        auto *settings = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        seen = settings != nullptr;
        if (settings) {
            settings->AutoCheck()->setChecked(true);
            // Closing the window here ends the modal loop; without it the trigger below would not
            // return.
            settings->aSluiten->trigger();
        }
    });
    main.aInstellingen->trigger();
    EXPECT_TRUE(seen);
    // The switch made there is what the main window reads afterwards.
    EXPECT_TRUE(Dm().qryInits().INIT_AUTO_CHECK);
}

// The accounts grid kept every column in its cells, the passwords among
// them: hidden from the eye, but read by an accessibility client.
TEST_F(SettingsWindowTest, NoPasswordStandsInWhatAnAccessibilityClientReads)
{
    TAccount account;
    account.INST_CODE = QStringLiteral("ACC1");
    account.INST_ORDER = 1;
    // Three different passwords, so a failure tells which of them came through.
    account.INST_POP_PASSWORD = QStringLiteral("pop-geheim-71");
    account.INST_SMTP_PASSWORD = QStringLiteral("smtp-geheim-72");
    account.INST_RAS_PASSWORD = QStringLiteral("ras-geheim-73");
    StoreAccount(Tx(), account);
    auto window = Window();
    // Every text of the window as an accessibility client reads it: the
    // password editors give only masks, the grid's cells their values.
    QStringList texts;
    // A std::function, because a lambda held in auto cannot call itself by its name here. The
    // depth limit of 40 ends the walk if the tree should lead back into itself.
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (!node || depth > 40)
            return;
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help})
            texts << node->text(kind);
        // Table cells are asked for by row and column as well, so the check does not depend on the
        // grid offering them as children.
        if (QAccessibleTableInterface *table = node->tableInterface()) {
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    if (QAccessibleInterface *cell = table->cellAt(row, column))
                        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
                            texts << cell->text(kind);
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window.get()), 0);
    // The walk must have gathered real texts; an empty list would hold no password either and pass
    // the checks below.
    ASSERT_GT(texts.size(), 20);
    const QString all = texts.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("ACC1"))) << "the walk reached the grid's cells";
    for (const QString &secret : {account.INST_POP_PASSWORD, account.INST_SMTP_PASSWORD, account.INST_RAS_PASSWORD})
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
    // Nor does a copy of the grid's cells hold them.
    const TSettingsTable &accounts = window->Accounts();
    // Asks the model directly for the row of the one account, over all its columns and the roles
    // through which its text can be shown, edited, read aloud or copied.
    for (int column = 0; column < accounts.columnCount(); ++column)
        for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::AccessibleTextRole), int(Qt::ToolTipRole)})
            for (const QString &secret : {account.INST_POP_PASSWORD, account.INST_SMTP_PASSWORD, account.INST_RAS_PASSWORD})
                EXPECT_FALSE(accounts.data(accounts.index(0, column), role).toString().contains(secret)) << column;
}

}  // namespace
