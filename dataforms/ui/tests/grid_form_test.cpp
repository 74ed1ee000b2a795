/*
 * Drives a grid window over a small Firebird table through its search box, actions, navigator
 * buttons, filter box and close handling, and compares what the grid shows with what the table
 * holds. The fixture builds the table and sets the framework's globals before each test. Window
 * and checks share the fixture's transaction, so a test can look up a stored value without a
 * commit. A message box holds up the code that opens it, so an answerer object has to exist before
 * the action that asks. Columns are addressed by their place in the SELECT: 0 NAAM, 1 SOORT, 2 NR,
 * 3 PRIJS.
 */
#include "dataforms/ui/grid_form.h"

#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/ui/grid_utilities.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/plonix_message.h"
#include "dataforms/ui/speed_buttons.h"
#include "dataforms/ui/tests/modal_helper.h"
#include "platform/firebird/statement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace fb = plonix::firebird;

namespace {

// A grid window over the plants of the system database; every change is
// written with parameters.
class TPlantGridForm : public TQGridForm {
public:
    explicit TPlantGridForm(fb::Transaction &transaction)
    {
        setObjectName(QStringLiteral("frmPlanten"));
        // ORDER BY NR makes row numbers predictable: row 0 is NR 1, row 2 is NR 3. Changing the
        // column order here would shift the field numbers in the tests, where SetFieldValue(2, 8)
        // means NR = 8.
        query = new TFirebirdQueryDataSet(transaction,
                                          QStringLiteral("SELECT NAAM, SOORT, NR, PRIJS FROM PLANTEN ORDER BY NR"), {},
                                          this);
        query->Name = QStringLiteral("qryPlanten");
        query->KeyField = QStringLiteral("NR");
        // The names are matched to the question marks by position, so both lists must change
        // together. The WHERE takes OLD_NR and not NR, which keeps the key of the row to change
        // apart from the values being written.
        query->SetUpdateSql(QStringLiteral("UPDATE PLANTEN SET NAAM = ?, SOORT = ?, PRIJS = ? WHERE NR = ?"),
                            {QStringLiteral("NAAM"), QStringLiteral("SOORT"), QStringLiteral("PRIJS"),
                             QStringLiteral("OLD_NR")});
        // NR comes first here although it is the third column of the SELECT; only the order of the
        // question marks counts.
        query->SetInsertSql(QStringLiteral("INSERT INTO PLANTEN (NR, NAAM, SOORT, PRIJS) VALUES (?, ?, ?, ?)"),
                            {QStringLiteral("NR"), QStringLiteral("NAAM"), QStringLiteral("SOORT"),
                             QStringLiteral("PRIJS")});
        query->SetDeleteSql(QStringLiteral("DELETE FROM PLANTEN WHERE NR = ?"), {QStringLiteral("OLD_NR")});
        query->Open();
        dsMain->SetDataSet(query);
    }
    // No test assigns searchItem, so the windows here start with -1, and with that value a search
    // looks through all visible columns until one is picked in cmbbxZoekenOp.
    int SearchItem() const override { return searchItem; }

    // Reads column 0 through the view's model, so the names come in the order shown, after sorting
    // and filtering, and not in the order of the table.
    QStringList ShownNames() const
    {
        QStringList names;
        for (int row = 0; row < grdMainView->RowCount(); ++row)
            names << grdMainView->model()->index(row, 0).data().toString();
        return names;
    }
    QString FocusedName() const { return grdMainView->FocusedValue(0).toString(); }
    // This is the text as displayed, including any filter in brackets such as "PRIJS [5]".
    // ColumnCaption gives the caption without it.
    QString Header(int column) const
    {
        return grdMainView->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    TFirebirdQueryDataSet *query = nullptr;
    int searchItem = -1;
};

// Answers the framework's message boxes with the button of the caption
// ("Ja", "Nee", "Annuleren", "OK") and records their texts.
class TMessageAnswers {
public:
    // The handler captures this object, so an instance has to stay in scope until the action under
    // test has returned. Each test block makes its own, which also starts texts empty for the next
    // count of questions.
    explicit TMessageAnswers(const QString &button)
        : m_answerer([this, button](QWidget *modal) {
              // Other modal windows are left alone, so they are neither recorded nor answered.
              auto *message = qobject_cast<TPlonixMessage *>(modal);
              if (message == nullptr)
                  return;
              // Recorded before a button is sought, so the text is kept even when no caption
              // matches.
              texts << message->lblMessage->text();
              for (QPushButton *press : {message->btnB1, message->btnB2, message->btnB3}) {
                  // Unused buttons of the box are hidden and must not be pressed. The ampersand
                  // marks the shortcut letter, so "&Ja" compares equal to "Ja". The click comes 10
                  // ms later, after this handler has returned, and lapses if the button is
                  // destroyed first.
                  if (!press->isHidden() && press->text().remove(QLatin1Char('&')) == button)
                      QTimer::singleShot(10, press, &QPushButton::click);
              }
          })
    {
    }
    QStringList texts;

private:
    // Declared after texts, so it is built last and destroyed first; the handler cannot run while
    // the list it appends to is gone.
    ModalAnswerer m_answerer;
};

class GridFormTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without a
    // database. The system database, user name and error reporter are global and stay set until
    // TearDown undoes them.
    void SetUp() override
    {
        ASSERT_TRUE(m_db.Ok());
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = QStringLiteral("JANSEN");
        // Errors are collected instead of shown; the tests end by checking that the list is empty.
        // The reporter captures the fixture, so it must be taken away before the fixture is
        // destroyed.
        TPlonixForm::SetErrorReporter([this](const QString &text) { m_errors << text; });
        fb::Execute(m_db.Transaction(), QStringLiteral("CREATE TABLE PLANTEN (NR INTEGER NOT NULL PRIMARY KEY, "
                                                       "NAAM VARCHAR(30), SOORT VARCHAR(20), PRIJS DOUBLE PRECISION)"));
        fb::Statement insert(m_db.Transaction(), QStringLiteral("INSERT INTO PLANTEN VALUES (?, ?, ?, ?)"));
        // The names are picked for the searches: three contain "ro", but only Roos and Rozemarijn
        // begin with it. NR order differs from alphabetical order, so sorting on NAAM visibly
        // moves rows. Two of the seven rows are of the kind Potplant.
        const struct {
            int nr;
            const char *naam;
            const char *soort;
            double prijs;
        } rows[] = {{1, "Aster", "Snijbloem", 0.25},      {2, "Margriet rood", "Snijbloem", 0.3},
                    {3, "Roos", "Snijbloem", 0.35},       {4, "Ficus", "Potplant", 5},
                    {5, "Rozemarijn", "Potplant", 2.5},   {6, "Tulp", "Snijbloem", 0.2},
                    {7, "Chrysant", "Snijbloem", 0.4}};
        for (const auto &row : rows)
            insert.Execute({row.nr, QString::fromLatin1(row.naam), QString::fromLatin1(row.soort), row.prijs});
    }
    void TearDown() override
    {
        TPlonixForm::SetErrorReporter(nullptr);
        Globals().UserName.clear();
        m_setter.SetSystemDatabase(nullptr, nullptr);
    }
    // Asks the table itself through the shared transaction, bypassing the dataset, so it tells a
    // stored change from one that exists only in the grid.
    QVariant Stored(const QString &sql) { return fb::QueryValue(m_db.Transaction(), sql); }

    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    QStringList m_errors;
};

TEST_F(GridFormTest, SearchOverAllColumnsFiltersAQuarterSecondAfterTheLastKey)
{
    TPlantGridForm form(m_db.Transaction());
    form.show();
    ASSERT_EQ(form.grdMainView->RowCount(), 7);
    form.edtZoek->setFocus();
    QTest::keyClicks(form.edtZoek, QStringLiteral("r"));
    // Keys fall at about 0 and 150 ms, and the check below comes at about 300 ms. A delay counted
    // from the first key would have ended at 250 ms; counted from the second it ends at about 400
    // ms.
    QTest::qWait(150);
    QTest::keyClicks(form.edtZoek, QStringLiteral("o"));
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    // The first key's time has passed, but the second one restarted it.
    QTest::qWait(150);
    EXPECT_EQ(form.grdMainView->RowCount(), 7);
    // Polls in short steps until the filter takes hold, and gives up after 3 seconds so that a
    // filter that does not come fails the test instead of hanging it.
    while (form.grdMainView->RowCount() == 7 && sinceLastKey.elapsed() < 3000)
        QTest::qWait(5);
    // The stopwatch starts only after the key click has returned, so it may read slightly less
    // than the full 250 ms.
    EXPECT_GE(sinceLastKey.elapsed(), 245);
    // Some visible column holds "ro", in any case.
    EXPECT_EQ(form.ShownNames(), (QStringList{QStringLiteral("Margriet rood"), QStringLiteral("Roos"),
                                              QStringLiteral("Rozemarijn")}));
    // The first row whose first field begins with the text.
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Roos"));
    // The typed text is wrapped in wildcards for the filter, and the header shows that pattern.
    EXPECT_EQ(form.Header(0), QStringLiteral("NAAM [%ro%]"));

    // Enter in the search box goes to the grid; Down moves on a row there.
    QTest::keyClick(form.edtZoek, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.grdMainView);
    form.edtZoek->setFocus();
    // Down pressed in the search box acts on the grid: the focus goes from Roos to the next row of
    // the filtered list.
    QTest::keyClick(form.edtZoek, Qt::Key_Down);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Rozemarijn"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
    // Hidden and not closed: closing a window of this class queues it for deletion, as the closing
    // test shows, and this one lives on the stack.
    form.hide();
}

TEST_F(GridFormTest, SearchColumnSortsLocatesTheLongestBeginningAndDropsTheFilter)
{
    TPlantGridForm form(m_db.Transaction());
    form.show();
    form.grdMainView->setColumnHidden(2, true);  // NR
    // The list of search columns is filled on activation, so it is called by hand after the column
    // was hidden.
    form.FormActivate();
    // Hidden columns are not offered, and stay unfilterable when shown again.
    QStringList offered;
    for (int i = 0; i < form.cmbbxZoekenOp->count(); ++i)
        offered << form.cmbbxZoekenOp->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("NAAM"), QStringLiteral("SOORT"), QStringLiteral("PRIJS")}));
    form.grdMainView->setColumnHidden(2, false);
    form.FormActivate();
    EXPECT_EQ(form.cmbbxZoekenOp->count(), 3);

    // With no column picked this filters, and the result is the number of rows left: "plant"
    // occurs only in the SOORT of Ficus and Rozemarijn.
    EXPECT_EQ(form.ApplySearch(QStringLiteral("plant")), 2);
    form.cmbbxZoekenOp->setCurrentIndex(0);  // NAAM
    EXPECT_FALSE(form.grdMainView->Filter().HasItems());
    EXPECT_EQ(form.grdMainView->SortedColumn(), 0);
    EXPECT_EQ(form.ShownNames().first(), QStringLiteral("Aster"));
    EXPECT_EQ(form.ShownNames().last(), QStringLiteral("Tulp"));
    // With a column picked the search moves the focus and leaves all 7 rows. No name begins with
    // "rox", so the text is shortened to "ro", whose first match in sorted order is Roos. "roz"
    // matches Rozemarijn in full. Not even the "x" of "xyz" begins a name, so the focus goes to
    // the first row.
    EXPECT_EQ(form.ApplySearch(QStringLiteral("rox")), 7);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Roos"));
    EXPECT_EQ(form.ApplySearch(QStringLiteral("roz")), 7);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Rozemarijn"));
    EXPECT_EQ(form.ApplySearch(QStringLiteral("xyz")), 7);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Aster"));
    form.hide();
}

TEST_F(GridFormTest, RecordActionsAskAboutUnsavedChanges)
{
    TPlantGridForm form(m_db.Transaction());
    TGridDataSet *data = form.query;
    form.grdMainView->SetFocusedRowIndex(2);
    {
        // F9 without changes inserts at the focused row at once.
        TMessageAnswers answers(QStringLiteral("Ja"));
        form.aNew->trigger();
        EXPECT_TRUE(answers.texts.isEmpty());
        EXPECT_EQ(data->State(), TDataSetState::dsInsert);
        EXPECT_EQ(data->CurrentRow(), 2);
        // NR is the primary key and may not be null, so it must be filled before the record can be
        // stored further on.
        data->SetFieldValue(2, 8);
        data->SetFieldValue(0, QStringLiteral("Lelie"));
        EXPECT_EQ(form.PanelText(0), QStringLiteral("Gewijzigd"));
    }
    {
        // With changes, Annuleren ends the action.
        TMessageAnswers answers(QStringLiteral("Annuleren"));
        form.aNew->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Wijzigingen opslaan?")});
        EXPECT_EQ(data->State(), TDataSetState::dsInsert);
        // Seven stored rows plus the new one, which so far exists only in the dataset.
        EXPECT_EQ(data->rowCount(), 8);
    }
    {
        // Ja stores the new record and goes into edit.
        TMessageAnswers answers(QStringLiteral("Ja"));
        form.aEdit->trigger();
        EXPECT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(data->State(), TDataSetState::dsEdit);
        EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM PLANTEN WHERE NR = 8")).toString(), QStringLiteral("Lelie"));
        // Brings the enabled state of the actions up to date at once, without waiting for the
        // window to do so.
        form.UpdateActions();
        EXPECT_TRUE(form.aSave->isEnabled());
        // Nothing was changed since the edit began, so cancelling leaves Lelie in the table and
        // the panel loses its "Gewijzigd".
        form.aCancel->trigger();
        EXPECT_EQ(form.PanelText(0), QString());
    }
    {
        // Delete asks with Nee preselected; Nee keeps the record.
        TMessageAnswers answers(QStringLiteral("Nee"));
        form.aDelete->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Verwijderen?")});
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PLANTEN")).toInt(), 8);
    }
    {
        TMessageAnswers answers(QStringLiteral("Ja"));
        // The focus is still on the new record, so Ja removes NR 8 and the seven original plants
        // remain.
        form.aDelete->trigger();
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PLANTEN WHERE NR = 8")).toInt(), 0);
    }
    // Delete on an empty dataset asks nothing.
    fb::Execute(m_db.Transaction(), QStringLiteral("DELETE FROM PLANTEN"));
    data->Refresh();
    {
        TMessageAnswers answers(QStringLiteral("Ja"));
        form.aDelete->trigger();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
}

TEST_F(GridFormTest, ClosingWithChangesCanKeepTheWindowOpenAfterStoringTheLayout)
{
    // The window deletes itself when closed, so it is made with new, and the QPointer turns null
    // once it is gone.
    QPointer<TPlantGridForm> form = new TPlantGridForm(m_db.Transaction());
    form->show();
    QHeaderView *header = form->grdMainView->horizontalHeader();
    // moveSection takes visual positions, while 3 is the logical number of PRIJS, hence the
    // conversion.
    header->moveSection(header->visualIndex(3), 0);  // PRIJS first
    header->setSectionHidden(2, true);               // NR hidden
    // A change that is not stored, so that closing has something to ask about.
    form->query->SetCurrentRow(0);
    form->query->SetFieldValue(0, QStringLiteral("Aster blauw"));
    {
        TMessageAnswers answers(QStringLiteral("Annuleren"));
        form->close();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Wijzigingen opslaan?")});
    }
    // Deletion after a close is deferred to the event loop, which does not run here. Delivering
    // those events by hand shows that the cancelled close queued none; without this line the next
    // check would pass too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An ASSERT, because the lines below use the pointer.
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    // The layout is kept per user and component. It is already there although the close was
    // cancelled, so it is stored whatever the answer is.
    const int stored = Stored(QStringLiteral("SELECT COUNT(*) FROM GEBRUIKERS_INSTELLINGEN WHERE GBR_CODE = 'JANSEN' "
                                             "AND COMPONENT = 'grdMainView'"))
                           .toInt();
    EXPECT_EQ(stored, 1);
    {
        // Nee drops the change and closes.
        TMessageAnswers answers(QStringLiteral("Nee"));
        form->close();
        EXPECT_EQ(answers.texts.size(), 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM PLANTEN WHERE NR = 1")).toString(), QStringLiteral("Aster"));

    // The next window of the class comes back with the user's layout.
    TPlantGridForm again(m_db.Transaction());
    again.show();
    const QHeaderView *restored = again.grdMainView->horizontalHeader();
    EXPECT_EQ(restored->logicalIndex(0), 3);
    EXPECT_TRUE(restored->isSectionHidden(2));
    EXPECT_FALSE(restored->isSectionHidden(0));
    again.done(TPlonixForm::mrOk);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
}

TEST_F(GridFormTest, HeadersShowTheirFilterAndTheNavigatorKeepsThePlace)
{
    TPlantGridForm form(m_db.Transaction());
    form.show();
    SetColumnFilter(form.grdMainView, QStringLiteral("PRIJS"), 5, TcxFilterOperatorKind::foEqual);
    EXPECT_EQ(form.Header(3), QStringLiteral("PRIJS [5]"));
    // An empty value takes the filter off the column again.
    SetColumnFilter(form.grdMainView, QStringLiteral("PRIJS"), QVariant(), TcxFilterOperatorKind::foEqual);
    // Added straight to the filter model, since "%" matches any text. The item restricts nothing,
    // so the header must not announce a filter.
    form.grdMainView->FilterModel().ChangeFilter([](TGridFilter &filter) {
        filter.Add(TGridFilterItem{QStringLiteral("NAAM"), TcxFilterOperatorKind::foLike, QStringLiteral("%"),
                                   QStringLiteral("%")});
    });
    EXPECT_EQ(form.Header(0), QStringLiteral("NAAM"));
    EXPECT_EQ(form.Header(3), QStringLiteral("PRIJS"));
    // The export takes the plain captions.
    EXPECT_EQ(form.grdMainView->ColumnCaption(0), QStringLiteral("NAAM"));

    // Each step starts where the one before ended: 5 goes to the last row, 2 back one, 0 to the
    // first, 3 on one to Margriet rood, and 1 leaves the focus there.
    const struct {
        int button;
        const char *focused;
    } steps[] = {{5, "Chrysant"}, {2, "Tulp"}, {0, "Aster"}, {3, "Margriet rood"}, {1, "Margriet rood"}};
    for (const auto &step : steps) {
        form.DBNavButtonsButtonClick(step.button);
        EXPECT_EQ(form.FocusedName(), QString::fromLatin1(step.focused)) << step.button;
    }
    // Enter moves on cell by cell, into the next row after the last.
    form.grdMainView->setFocus();
    // Column 2 is next to last, so the first Enter stays in the row and the second wraps to column
    // 0 of the following row, from Margriet rood to Roos. The window must also stay open, as Enter
    // could otherwise accept a dialog.
    form.grdMainView->SetFocusedColumn(2);
    QTest::keyClick(form.grdMainView, Qt::Key_Return);
    EXPECT_EQ(form.grdMainView->FocusedColumn(), 3);
    QTest::keyClick(form.grdMainView, Qt::Key_Return);
    EXPECT_EQ(form.grdMainView->FocusedColumn(), 0);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Roos"));
    EXPECT_TRUE(form.isVisible());
    form.DBNavButtonsButtonClick(2);
    form.DBNavButtonsButtonClick(13);  // bookmark on "Margriet rood"
    // Removing NR 1 moves Margriet rood from row 1 to row 0. After button 12 reads the data again,
    // focus and bookmark must follow the record and not the row number.
    fb::Execute(m_db.Transaction(), QStringLiteral("DELETE FROM PLANTEN WHERE NR = 1"));
    form.grdMainView->SetTopRowIndex(0);
    form.DBNavButtonsButtonClick(12);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Margriet rood"));
    EXPECT_EQ(form.grdMainView->RowCount(), 6);
    form.DBNavButtonsButtonClick(5);
    form.DBNavButtonsButtonClick(14);
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Margriet rood"));
    form.hide();
}

TEST_F(GridFormTest, FilterBoxIndicatorHintsAndStyle)
{
    TPlantGridForm form(m_db.Transaction());
    form.show();
    TcxGridDBTableView *view = form.grdMainView;
    TcxGridFilterBox *box = form.grdMainFilterBox;
    EXPECT_TRUE(box->isHidden());
    SetColumnFilter(view, QStringLiteral("SOORT"), QStringLiteral("Potplant"), TcxFilterOperatorKind::foEqual);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->lblFilter->text(), QStringLiteral("[SOORT] = 'Potplant'"));
    EXPECT_TRUE(box->chkActive->isChecked());
    EXPECT_EQ(view->RowCount(), 2);
    // Switched off: every row, the filter kept; on again: filtered.
    box->chkActive->click();
    EXPECT_EQ(view->RowCount(), 7);
    EXPECT_FALSE(box->isHidden());
    box->chkActive->click();
    EXPECT_EQ(view->RowCount(), 2);
    box->btnClear->click();
    EXPECT_EQ(view->RowCount(), 7);
    EXPECT_FALSE(view->Filter().HasItems());
    EXPECT_TRUE(box->isHidden());

    // The indicator follows the focused row and its record's state.
    auto indicator = [view](int row) { return view->model()->headerData(row, Qt::Vertical).toString(); };
    view->SetFocusedRowIndex(2);
    EXPECT_EQ(indicator(2), QString(TcxGridDBTableView::kIndicatorBrowse));
    EXPECT_EQ(indicator(1), QString());
    form.aEditExecute();
    EXPECT_EQ(indicator(2), QString(TcxGridDBTableView::kIndicatorEdit));
    form.aCancelExecute();
    form.aNewExecute();
    // The focused row is asked for again, because inserting and cancelling can change which row
    // has the focus.
    EXPECT_EQ(indicator(view->FocusedRowIndex()), QString(TcxGridDBTableView::kIndicatorInsert));
    form.aCancelExecute();
    EXPECT_EQ(indicator(view->FocusedRowIndex()), QString(TcxGridDBTableView::kIndicatorBrowse));
    // Cancelling the new record takes only that record out of the grid.
    EXPECT_EQ(form.ShownNames(), (QStringList{QStringLiteral("Aster"), QStringLiteral("Margriet rood"),
                                              QStringLiteral("Roos"), QStringLiteral("Ficus"),
                                              QStringLiteral("Rozemarijn"), QStringLiteral("Tulp"),
                                              QStringLiteral("Chrysant")}));
    EXPECT_EQ(form.FocusedName(), QStringLiteral("Roos"));

    // A cell too narrow for its text hints it; one that fits does not.
    view->horizontalHeader()->setStretchLastSection(false);
    view->setColumnWidth(0, 20);
    // Only widths change below, so this index stays valid for both checks. The same text gets a
    // hint at 20 pixels and none at 400.
    const QModelIndex narrow = view->model()->index(1, 0);  // "Margriet rood"
    EXPECT_EQ(view->CellHint(narrow), QStringLiteral("Margriet rood"));
    view->setColumnWidth(0, 400);
    EXPECT_EQ(view->CellHint(narrow), QString());

    // The default style sheet: light blue even rows, a bold selection.
    EXPECT_EQ(view->palette().color(QPalette::AlternateBase), QColor(0xDE, 0xEB, 0xF5));
    EXPECT_EQ(view->palette().color(QPalette::Highlight), QColor(0xAA, 0xCC, 0xE6));
    // Filled in by hand as a delegate would receive it, so the style can be tested without
    // painting.
    QStyleOptionViewItem option;
    option.widget = view;
    option.state = QStyle::State_Selected;
    ApplyViewItemStyle(&option);
    EXPECT_TRUE(option.font.bold());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
    form.hide();
}

TEST_F(GridFormTest, RequiredFieldCheckAndStateHandlersWhenBound)
{
    TPlantGridForm form(m_db.Transaction());
    // Fields are changed on a copy and take effect only when handed back with SetFields.
    std::vector<TGridField> fields = form.query->Fields();
    fields[0].Required = true;
    fields[0].DisplayLabel = QStringLiteral("Naam");
    form.query->SetFields(fields);
    // The required-field check and the enabling of actions hang on these two signals, so they are
    // connected before the window is used.
    QObject::connect(form.dsMain, &TDataSource::UpdateData, &form, &TQGridForm::dsMainUpdateData);
    QObject::connect(form.dsMain, &TDataSource::StateChange, &form, &TQGridForm::dsMainStateChange);
    form.show();
    // Called directly because the dataset was opened before the connection, and its change of
    // state went by unheard.
    form.dsMainStateChange();
    EXPECT_TRUE(form.aEdit->isEnabled());
    EXPECT_EQ(form.PanelText(5), QStringLiteral("F9 = Nieuw"));

    form.aNew->trigger();
    EXPECT_FALSE(form.aNew->isEnabled());
    EXPECT_TRUE(form.aSave->isEnabled());
    EXPECT_EQ(form.PanelText(4), QString());
    form.query->SetFieldValue(2, 9);
    // Two spaces count as no value. The message names the field by its DisplayLabel "Naam", not by
    // the column name NAAM.
    form.query->SetFieldValue(0, QStringLiteral("  "));
    {
        TMessageAnswers answers(QStringLiteral("OK"));
        form.aSave->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("In veld [Naam] moet een waarde worden ingevuld!")});
    }
    // Abandoned silently: still inserting, the focus on the field.
    EXPECT_EQ(form.query->State(), TDataSetState::dsInsert);
    EXPECT_EQ(form.grdMainView->FocusedColumn(), 0);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PLANTEN WHERE NR = 9")).toInt(), 0);
    form.query->SetFieldValue(0, QStringLiteral("Iris"));
    // The same record is saved again without starting over, which works because the refused save
    // left it in the insert state.
    form.aSave->trigger();
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM PLANTEN WHERE NR = 9")).toString(), QStringLiteral("Iris"));
    EXPECT_EQ(form.PanelText(6), QStringLiteral("F10 = Wissen"));

    // Read-only takes the buttons and actions away altogether instead of only disabling them.
    form.SetReadOnlyState(true);
    EXPECT_FALSE(form.WqkNewSpBtn->isVisibleTo(&form));
    EXPECT_FALSE(form.aDelete->isVisible());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'|').toStdString();
    form.hide();
}

}  // namespace
