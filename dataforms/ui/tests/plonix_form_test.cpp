/*
 * Tests the window base class, for the greater part against a settings database: showing a window
 * restores what its saver lists, and closing it stores that again under the current user. The
 * fixture connects the database and collects reported errors; user name, font size and
 * administrator right are process-wide, so TearDown resets them. Windows that are not modal delete
 * themselves through a deferred delete, which the tests have to deliver by hand because no event
 * loop runs. Modal windows block their caller, so a timer or a ModalAnswerer that can answer them
 * is set up beforehand.
 */
#include "dataforms/ui/plonix_form.h"

#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/ui/edit_component.h"
#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/plonix_message.h"
#include "dataforms/ui/tests/modal_helper.h"
#include "dataforms/ui/vertical_grid.h"
#include "platform/firebird/statement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace fb = plonix::firebird;

namespace {

// Makes an open dataset of two products, without a database. The caller owns it and must keep it
// as long as a window shows it. The tests count columns by position: 0 is CODE, 1 is NAAM, 2 is
// PRIJS.
std::unique_ptr<TGridDataSet> PlonixFormProducts()
{
    auto data = std::make_unique<TGridDataSet>();
    data->SetFields({{QStringLiteral("CODE"), QStringLiteral("Code"), QMetaType::Int},
                     {QStringLiteral("NAAM"), QStringLiteral("Omschrijving"), QMetaType::QString},
                     {QStringLiteral("PRIJS"), QStringLiteral("Prijs"), QMetaType::Double}});
    data->KeyField = QStringLiteral("CODE");
    data->SetRows({{1, QStringLiteral("Roos"), 0.35}, {2, QStringLiteral("Tulp"), 0.2}});
    data->Open();
    return data;
}

// A window with two grids of which the saver lists only grdMainView, so a test can tell a listed
// control from one that is not.
class TTestGridForm : public TPlonixForm {
    Q_OBJECT
public:
    explicit TTestGridForm(TGridDataSet *data)
    {
        // Object names matter here: the saver's lines name a control by them, and the lines for
        // the window's own place begin with this one, as in "frmTestGrid;Left;1".
        setObjectName(QStringLiteral("frmTestGrid"));
        auto *layout = new QVBoxLayout(this);
        grdMainView = new TcxGridDBTableView(this);
        grdMainView->setObjectName(QStringLiteral("grdMainView"));
        grdMainView->SetDataSet(data);
        layout->addWidget(grdMainView);
        grdOther = new TcxGridDBTableView(this);
        grdOther->setObjectName(QStringLiteral("grdOther"));
        layout->addWidget(grdOther);
        // This one line is enough for the whole column layout: order, widths and hidden columns
        // are stored along with the Tag.
        PlonixFormSaver()->Items = {QStringLiteral("grdMainView;Tag;1")};
        resize(500, 300);
    }
    TcxGridDBTableView *grdMainView = nullptr;
    TcxGridDBTableView *grdOther = nullptr;
};

// A window with one control of every kind that has a storage class: a grid
// view, a vertical grid with its editor rows, and a plain table grid.
class TTestLayoutForm : public TPlonixForm {
    Q_OBJECT
public:
    explicit TTestLayoutForm(TGridDataSet *data)
    {
        setObjectName(QStringLiteral("frmTestLayout"));
        auto *layout = new QVBoxLayout(this);
        grdMainView = new TcxGridDBTableView(this);
        grdMainView->setObjectName(QStringLiteral("grdMainView"));
        grdMainView->SetDataSet(data);
        layout->addWidget(grdMainView);
        vgSelectie = new TcxVerticalGrid(this);
        vgSelectie->setObjectName(QStringLiteral("vgSelectie"));
        // This row is left out of the saver's list below, so nothing may be restored into it.
        vgSelectie->AddEditorRow(QStringLiteral("vgDatumVanaf"), QStringLiteral("Datum vanaf"));
        vgSelectie->AddEditorRow(QStringLiteral("vgDatumSoort"), QStringLiteral("Datumsoort"));
        vgSelectie->AddEditorRow(QStringLiteral("vgDagafs"), QStringLiteral("Dagafschriften"));
        layout->addWidget(vgSelectie);
        grdRegels = new QTableView(this);
        grdRegels->setObjectName(QStringLiteral("grdRegels"));
        // Three columns, so that one can move, another can change its width and the sort can sit
        // on a column of its own.
        regels.setColumnCount(3);
        regels.setRowCount(2);
        grdRegels->setModel(&regels);
        layout->addWidget(grdRegels);
        // A plain grid has no tag: any of its properties names it.
        PlonixFormSaver()->Items = {QStringLiteral("grdMainView;Tag;1"), QStringLiteral("vgSelectie;Tag;1"),
                                    QStringLiteral("vgDatumSoort;Tag;1"), QStringLiteral("vgDagafs;Tag;1"),
                                    QStringLiteral("grdRegels;showGrid;1")};
        resize(500, 500);
    }
    TcxGridDBTableView *grdMainView = nullptr;
    TcxVerticalGrid *vgSelectie = nullptr;
    QTableView *grdRegels = nullptr;
    // A view does not own its model. As a member the model goes before the child view does, which
    // Qt's item views can handle.
    QStandardItemModel regels;
};

// GoogleTest makes a new fixture object for every test, so the dataset and the list of errors
// start afresh each time.
class PlonixFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_db.Ok());
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = QStringLiteral("JANSEN");
        Globals().FontSize = 8;
        TPlonixForm::SetErrorReporter([this](const QString &text) { m_errors.append(text); });
    }
    void TearDown() override
    {
        // The reporter holds this fixture and the setter points into m_db, so both are cleared
        // while the fixture still exists.
        TPlonixForm::SetErrorReporter(nullptr);
        Globals().UserName.clear();
        // Without a function nobody has the administrator's right, which is the state a test
        // starts from.
        Globals().MayAdministerWindowSettings = nullptr;
        Globals().FontSize = 8;
        m_setter.SetSystemDatabase(nullptr, nullptr);
    }
    // Rows of the test window (the message boxes keep their own place).
    int Rows(const QString &user)
    {
        // The class name is fixed, so rows of TTestLayoutForm are not counted either.
        return fb::QueryValue(m_db.Transaction(),
                              QStringLiteral("select count(*) from GEBRUIKERS_INSTELLINGEN where GBR_CODE = ? and "
                                             "FORMCLASS = 'TTestGridForm'"),
                              {user})
            .toInt();
    }

    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    std::unique_ptr<TGridDataSet> m_data = PlonixFormProducts();
    QStringList m_errors;
};

}  // namespace

TEST_F(PlonixFormTest, AGridsColumnLayoutSurvivesACloseAndReopen)
{
    {
        // The window deletes itself after closing; QPointer then turns null, where a plain pointer
        // would dangle.
        QPointer<TTestGridForm> form = new TTestGridForm(m_data.get());
        form->show();
        QHeaderView *header = form->grdMainView->horizontalHeader();
        // moveSection takes visual positions, the two calls below take logical columns. So PRIJS,
        // logical column 2, goes to the front, NAAM gets the width of 173 and CODE is hidden,
        // wherever they stand on the screen.
        header->moveSection(header->visualIndex(2), 0);  // PRIJS first
        header->resizeSection(1, 173);
        header->setSectionHidden(0, true);
        form->grdMainView->setProperty("Tag", 5);
        form->move(40, 50);
        form->close();
        // Closing only schedules the deletion. Without a running event loop it has to be delivered
        // here, or the window would still exist at the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << "a window that is not modal deletes itself when closed";
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
    // The grid row and the five rows of the window's place, size and state.
    EXPECT_EQ(Rows(QStringLiteral("JANSEN")), 6);

    auto form = std::make_unique<TTestGridForm>(m_data.get());
    // The unique_ptr owns this second window, so Qt must not delete it as well.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    const QHeaderView *header = form->grdMainView->horizontalHeader();
    // logicalIndex(0) tells which column stands first: 2 is PRIJS, as it was moved before the
    // close.
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_EQ(header->sectionSize(1), 173);
    EXPECT_TRUE(header->isSectionHidden(0));
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_EQ(form->grdMainView->property("Tag").toInt(), 5);
    EXPECT_EQ(form->Left(), 40);
    EXPECT_EQ(form->Top(), 50);
    // Captions are the dataset's labels.
    EXPECT_EQ(form->grdMainView->ColumnCaption(1), QStringLiteral("Omschrijving"));
    form->hide();
}

TEST_F(PlonixFormTest, EveryKindOfControlKeepsItsLayoutThroughACloseAndReopen)
{
    {
        QPointer<TTestLayoutForm> form = new TTestLayoutForm(m_data.get());
        form->show();
        QHeaderView *columns = form->grdMainView->horizontalHeader();
        // The move names a visual position, so NAAM is looked up first; the resize below names
        // logical column 2, PRIJS.
        columns->moveSection(columns->visualIndex(1), 0);
        columns->resizeSection(2, 151);
        TcxVerticalGrid *grid = form->vgSelectie;
        // Nothing has moved yet, so visual position 2 is still row 2. EditorRow below keeps
        // counting by logical row, and EditorRow(2) is vgDagafs wherever it is shown.
        grid->verticalHeader()->moveSection(2, 0);  // Dagafschriften first
        grid->SetRowHeaderWidth(133);
        grid->EditorRow(1)->SetValue(2);
        grid->EditorRow(2)->SetValue(false);
        grid->EditorRow(2)->SetVisible(false);
        grid->EditorRow(2)->setProperty("Tag", 7);
        QHeaderView *lines = form->grdRegels->horizontalHeader();
        lines->moveSection(2, 0);
        lines->resizeSection(1, 127);
        // The table has its own kind of storage: the sort column and direction come back with the
        // order and the widths, next to the listed showGrid property.
        lines->setSortIndicator(1, Qt::DescendingOrder);
        form->grdRegels->setShowGrid(false);
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();

    TTestLayoutForm form(m_data.get());
    form.show();
    // Grid view: column order and width.
    EXPECT_EQ(form.grdMainView->horizontalHeader()->logicalIndex(0), 1);
    EXPECT_EQ(form.grdMainView->horizontalHeader()->sectionSize(2), 151);
    // Vertical grid: row order and the width of the captions.
    TcxVerticalGrid *grid = form.vgSelectie;
    EXPECT_EQ(grid->verticalHeader()->logicalIndex(0), 2);
    EXPECT_EQ(grid->RowHeaderWidth(), 133);
    // Editor rows: value, visibility and tag.
    EXPECT_EQ(grid->Value(1).toInt(), 2);
    EXPECT_EQ(grid->Value(2).toBool(), false);
    // An invalid QVariant also gives false from toBool, so only this check shows that the stored
    // false really came back.
    EXPECT_TRUE(grid->Value(2).isValid());
    EXPECT_FALSE(grid->EditorRow(2)->Visible());
    EXPECT_EQ(grid->EditorRow(2)->property("Tag").toInt(), 7);
    EXPECT_EQ(grid->RowCaption(1), QStringLiteral("Datumsoort"));
    EXPECT_FALSE(grid->Value(0).isValid()) << "a row the window does not list keeps its value";
    // Table grid: order, width and sort.
    const QHeaderView *lines = form.grdRegels->horizontalHeader();
    EXPECT_EQ(lines->logicalIndex(0), 2);
    EXPECT_EQ(lines->sectionSize(1), 127);
    EXPECT_EQ(lines->sortIndicatorSection(), 1);
    EXPECT_EQ(lines->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_FALSE(form.grdRegels->showGrid());
    // This window lives on the stack, so it is hidden and not closed: a closed window that is not
    // modal would delete itself.
    form.hide();
}

// A load that fails must not leave its mark on the row: each damaged stream has to throw and the
// value has to stay.
TEST(EditorRowStorage, ADamagedStreamLeavesTheRowAsItWas)
{
    // There is no window in this test, so it registers the storage classes itself before it asks
    // the manager for one.
    RegisterFrameworkStorageClasses();
    TcxVerticalGrid grid;
    grid.AddEditorRow(QStringLiteral("vgSoort"), QStringLiteral("Layout"));
    TcxEditorRow *row = grid.EditorRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(grid.findChild<TcxEditorRow *>(QStringLiteral("vgSoort")), row);
    // The manager picks the storage by the object it is given; the cast below checks that a row
    // gets the one for editor rows.
    TWqkStorageClass *storage = StorageManager()->FindStorage(row);
    ASSERT_NE(dynamic_cast<TcxRowEditorStorage *>(storage), nullptr);
    row->SetValue(QStringLiteral("Koper - omzet"));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        storage->SaveToStream(row, buffer);
    }
    // The row now differs from what was saved, so a load that put back "Koper - omzet" before it
    // failed would be noticed.
    row->SetValue(QStringLiteral("Product - aantallen"));
    // Three kinds of damage: the last two bytes missing, a short text in place of the stream, and
    // nothing at all. The copy is not const because QBuffer wants a pointer to an array it could
    // change.
    for (QByteArray damaged : {bytes.left(bytes.size() - 2), QByteArray("PLXGRIDVIEW"), QByteArray()}) {
        QBuffer buffer(&damaged);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_THROW(storage->LoadFromStream(row, buffer), std::runtime_error);
        EXPECT_EQ(row->Value().toString(), QStringLiteral("Product - aantallen"));
    }
}

TEST_F(PlonixFormTest, AWindowShownTwiceKeepsOneSetOfPositionLinesAndRows)
{
    auto form = std::make_unique<TTestGridForm>(m_data.get());
    form->show();
    form->hide();
    form->show();
    const QStringList items = form->PlonixFormSaver()->Items;
    // One line for the grid and five for the window's place, size and state. Adding the five again
    // at the second show would make eleven.
    EXPECT_EQ(items.size(), 6) << items.join(u'|').toStdString();
    EXPECT_EQ(items.filter(QStringLiteral("frmTestGrid;Left;1")).size(), 1);
    // done() stores the settings as closing does; the number of rows matches the number of lines.
    form->done(TPlonixForm::mrOk);
    EXPECT_EQ(Rows(QStringLiteral("JANSEN")), 6);
}

TEST_F(PlonixFormTest, SysdbaKeepsNoPositionButTheOtherSettings)
{
    // The name has to be recognised in lower case too, and it is stored as written: the query
    // below looks for 'sysdba'.
    Globals().UserName = QStringLiteral("sysdba");
    auto form = std::make_unique<TTestGridForm>(m_data.get());
    form->show();
    // Only the grid's own line; for this user the show adds no lines for the window's place.
    EXPECT_EQ(form->PlonixFormSaver()->Items.size(), 1);
    form->done(TPlonixForm::mrOk);
    // list() joins the component and property of every row this user has, so one stray position
    // row would already change the text.
    EXPECT_EQ(fb::QueryValue(m_db.Transaction(),
                             QStringLiteral("select list(COMPONENT || '.' || PROPERTY) from GEBRUIKERS_INSTELLINGEN "
                                            "where GBR_CODE = 'sysdba'"))
                  .toString(),
              QStringLiteral("grdMainView.Tag"));
    // The first show also wrote the defaults.
    EXPECT_EQ(Rows(QStringLiteral("DEFAULT")), 1);
}

TEST_F(PlonixFormTest, F12ClosesModalAndNonModalWindows)
{
    auto modal = std::make_unique<TTestGridForm>(m_data.get());
    // exec() blocks in its own event loop, so the key press is planned before it and arrives while
    // it runs. The key goes to the grid and not to the window, which shows that it works from a
    // child control.
    QTimer::singleShot(50, modal.get(), [&modal] { QTest::keyClick(modal->grdMainView, Qt::Key_F12); });
    EXPECT_EQ(modal->exec(), TPlonixForm::mrCancel);

    QPointer<TTestGridForm> plain = new TTestGridForm(m_data.get());
    plain->show();
    // This window is shown without exec(), so control returns at once and the key can be sent
    // directly.
    plain->grdMainView->setFocus();
    QTest::keyClick(plain->grdMainView, Qt::Key_F12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(plain.isNull());
}

// Esc closes a window as F12 does, from wherever the focus is, unless the
// control in focus takes it first.
TEST_F(PlonixFormTest, EscClosesModalAndNonModalWindowsAsF12Does)
{
    auto modal = std::make_unique<TTestGridForm>(m_data.get());
    // Planned ahead for the same reason as with F12: nothing after exec() runs until the window
    // has closed.
    QTimer::singleShot(50, modal.get(), [&modal] { QTest::keyClick(modal->grdMainView, Qt::Key_Escape); });
    EXPECT_EQ(modal->exec(), TPlonixForm::mrCancel);

    QPointer<TTestGridForm> plain = new TTestGridForm(m_data.get());
    plain->show();
    plain->grdMainView->setFocus();
    QTest::keyClick(plain->grdMainView, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(plain.isNull());
}

TEST_F(PlonixFormTest, FontSizeStaysBetweenSixAndFifteen)
{
    TTestGridForm form(m_data.get());
    // Each case is a start size, a direction and the size expected. One step is one point, so 14
    // becomes 15 and 7 becomes 6, while 15 and 6 are the limits and stay.
    const struct {
        int start;
        bool larger;
        int result;
    } cases[] = {{14, true, 15}, {15, true, 15}, {7, false, 6}, {6, false, 6}, {8, true, 9}};
    for (const auto &c : cases) {
        // The size is global and the step before changed it, so each case sets its own start.
        Globals().FontSize = c.start;
        if (c.larger) {
            form.aVergrootFontExecute();
        } else {
            form.aVerkleinFontExecute();
        }
        EXPECT_EQ(Globals().FontSize, c.result) << c.start;
        // The window's font is compared with the new size only when the step changed something; at
        // a limit its own size stands on both sides.
        EXPECT_EQ(form.font().pointSize(), c.result == c.start ? form.font().pointSize() : c.result);
    }
    // Windows made later take the size over.
    Globals().FontSize = 11;
    TTestGridForm later(m_data.get());
    EXPECT_EQ(later.font().pointSize(), 11);
}

TEST_F(PlonixFormTest, FunctionKeyListAndDesignMode)
{
    TTestGridForm form(m_data.get());
    // The action is only a child of the form and was not added with addAction; that is enough to
    // be listed.
    auto *extra = new QAction(QStringLiteral("&Bewaren"), &form);
    extra->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto *hidden = new QAction(QStringLiteral("Verborgen"), &form);
    hidden->setShortcut(QKeySequence(Qt::Key_F9));
    // F9 must be missing from the list below, because a hidden action is left out.
    hidden->setVisible(false);
    // Asked for after both actions exist: the list is built once, so an action made later would
    // not be in it.
    QStandardItemModel *keys = form.FunctionKeys();
    QStringList rows;
    for (int r = 0; r < keys->rowCount(); ++r) {
        rows.append(keys->item(r, 0)->text() + QLatin1Char('=') + keys->item(r, 1)->text());
    }
    // The form's own keys come first and the added one last. The ampersand of "&Bewaren" marks the
    // access key and is dropped from the text.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("F2=Zoeken"), QStringLiteral("F12=Sluiten"),
                                 QStringLiteral("Ctrl+F1=Tonen functietoetsen"),
                                 QStringLiteral("Ctrl+Shift+.=Vergroot lettertype"),
                                 QStringLiteral("Ctrl+Shift+,=Verklein lettertype"), QStringLiteral("Ctrl+S=Bewaren")}));
    EXPECT_EQ(keys->item(0, 2)->text(), QStringLiteral("Opent een zoekscherm"));
    // Built once.
    EXPECT_EQ(form.FunctionKeys(), keys);

    // Design mode reaches the grids the saver lists only.
    form.aToggleDesignmodeExecute();
    EXPECT_TRUE(form.DesignMode());
    EXPECT_TRUE(form.grdMainView->QuickCustomization());
    EXPECT_FALSE(form.grdOther->QuickCustomization());
    // The same action switches design mode off again.
    form.aToggleDesignmodeExecute();
    EXPECT_FALSE(form.grdMainView->QuickCustomization());
}

TEST_F(PlonixFormTest, DefaultsAndOtherUsersNeedTheAdministratorsRight)
{
    // These users fill the editor's list of users; the count of two further on depends on them.
    m_db.AddUser(QStringLiteral("JANSEN"));
    m_db.AddUser(QStringLiteral("PIETERS"));
    TTestGridForm form(m_data.get());
    TfrmEditComponent editor(&form);
    editor.SetForm(&form);
    // The form is never shown in this test, so its saver holds the grid's line and none for the
    // window's place.
    EXPECT_EQ(editor.cbxComponent->count(), 1);
    EXPECT_EQ(editor.cbxComponent->currentText(), QStringLiteral("grdMainView"));
    // Called by hand because the editor is not shown either. It fills the list of users and
    // selects the one from Globals().
    editor.FormShow();
    EXPECT_EQ(editor.cbxGebruikers->count(), 2);
    EXPECT_EQ(editor.cbxGebruikers->currentText(), QStringLiteral("JANSEN"));

    QStringList shown;
    // The clicks below block while a message is open. The text is noted as soon as the message is
    // active, and 20 ms later its preselected button is pressed from within the message's own
    // event loop, so a question gets its default answer.
    ModalAnswerer answerer([&shown](QWidget *modal) {
        if (auto *message = qobject_cast<TPlonixMessage *>(modal)) {
            shown.append(message->lblMessage->text());
            QTimer::singleShot(20, message, [message] { message->PreselectedButton()->click(); });
        }
    });
    // Without the right: refused with a message, nothing stored.
    editor.cbxGebruikers->setCurrentText(QStringLiteral("PIETERS"));
    // Three ways to write for somebody else: saving for PIETERS, making a default in the editor,
    // and the form's own action. Each has to give one message, three in all.
    editor.btnSaveAsClick();
    editor.btnMaakDefaultClick();
    form.aSaveAsDefaultExecute();
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(Rows(QStringLiteral("PIETERS")), 0);
    EXPECT_EQ(Rows(QStringLiteral("DEFAULT")), 0);
    // One's own settings need no right.
    editor.cbxGebruikers->setCurrentText(QStringLiteral("JANSEN"));
    editor.btnSaveAsClick();
    EXPECT_EQ(Rows(QStringLiteral("JANSEN")), 1);

    // With it: stored; the question of the form's action is asked first.
    Globals().MayAdministerWindowSettings = [] { return true; };
    // The same calls as before, now with the right granted just above; each user gets one row, for
    // the single line in the saver.
    editor.cbxGebruikers->setCurrentText(QStringLiteral("PIETERS"));
    editor.btnSaveAsClick();
    editor.btnMaakDefaultClick();
    EXPECT_EQ(Rows(QStringLiteral("PIETERS")), 1);
    EXPECT_EQ(Rows(QStringLiteral("DEFAULT")), 1);
    shown.clear();
    form.aSaveAsDefaultExecute();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Huidige instellingen opslaan als standaard?")});

    // "Wissen" asks with the user's name and reports.
    shown.clear();
    // The list was last set to PIETERS here, yet the question names JANSEN, the user in Globals(),
    // and it is the rows of JANSEN that go.
    editor.btnClearClick();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Wilt u de gebruikersinstellingen voor JANSEN in dit venster wissen?"),
                                  QStringLiteral("De gebruikersinstellingen zijn gewist.")}));
    EXPECT_EQ(Rows(QStringLiteral("JANSEN")), 0);
    // Clearing also switches off storing at close; otherwise closing this window would write the
    // cleared settings again.
    EXPECT_FALSE(form.PlonixFormSaver()->SaveOnClose);
}

#include "plonix_form_test.moc"
