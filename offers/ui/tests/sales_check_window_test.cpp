// The sales check window offscreen over a real CONTROLE table: the four
// lists for a period and an auction centre, linking and unlinking by hand,
// corrections written back (pieces recomputed only when the figures change),
// deleting, and the layout kept per user in the embedded Firebird settings
// database.

#include "offers/ui/sales_check_window.h"

#include "core/general/text_functions.h"
#include "dataforms/form_saver.h"
#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/ui/grid_view.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "offers/sales_check.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPointer>

using namespace Qt::StringLiterals;
namespace col = sales_check_columns;
namespace sc = sales_check;

namespace {

// The field texts of one CONTROLE row. The defaults agree with each other: 10 packages of 50
// pieces make 500 pieces, and 500 at 0.400 make a turnover of 200.00. A test therefore names just
// the fields in which its record departs from that.
struct TRecord {
    int id;
    QString kind;
    QString link;  // as stored: blank, "0" or the sent CTRID
    QString ymd;
    QString centre = u"FH    N"_s;
    QString letter = u"000101"_s;
    QString packages = u"10"_s;
    QString perPackage = u"50"_s;
    QString pieces = u"500"_s;
    QString price = u"0.400"_s;
    QString turnover = u"200.00"_s;
    QString differs = u"N"_s;
    QString checked = u"N"_s;
};

// Each test gets fresh records and an open window. The members are destroyed in reverse order of
// declaration, so the window goes before the setter and the settings database it works with.
class SalesCheckWindowTest : public edi_cycle_test::CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked for here before building on its result.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db.Ok());
        // The settings database and the user name are in place before OpenWindow, because the
        // window takes up its layout for that user when it opens.
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = u"JANSEN"_s;
        // Linked: sent 1 with received 2 (sold after the period), sent 3
        // marked different with received 4, whose pieces are no multiple of
        // its packages.
        AddRecord({1, u"V"_s, u"0"_s, u"20260302"_s});
        // Dated 10 March, two days past the period that OpenWindow sets. It can appear through its
        // link to sent record 1, not through its own date.
        AddRecord({2, u"O"_s, u"1"_s, u"20260310"_s});
        AddRecord({.id = 3, .kind = u"V"_s, .link = u"0"_s, .ymd = u"20260303"_s, .letter = u"000103"_s,
                   .differs = u"J"_s});
        // 10 packages of 49 would be 490 pieces, but 495 are stored, with the turnover that
        // belongs to 495 (495 x 0.400 = 198.00). An unwanted recomputation therefore shows up in
        // both figures.
        AddRecord({.id = 4, .kind = u"O"_s, .link = u"3"_s, .ymd = u"20260303"_s, .letter = u"000103"_s,
                   .perPackage = u"49"_s, .pieces = u"495"_s, .turnover = u"198.00"_s});
        // Unlinked: sent 5, received 6 of the same centre, 7 after the
        // period, 8 of Aalsmeer.
        AddRecord({.id = 5, .kind = u"V"_s, .link = {}, .ymd = u"20260304"_s, .letter = u"000105"_s});
        AddRecord({.id = 6, .kind = u"O"_s, .link = {}, .ymd = u"20260304"_s, .letter = u"000105"_s});
        AddRecord({.id = 7, .kind = u"O"_s, .link = {}, .ymd = u"20260310"_s, .letter = u"000107"_s});
        AddRecord({.id = 8, .kind = u"O"_s, .link = {}, .ymd = u"20260305"_s, .centre = u"VBA   A"_s,
                   .letter = u"000108"_s});
        OpenWindow();
    }
    void TearDown() override
    {
        // The window goes first, while the user name and the settings database it was opened with
        // are still set.
        m_window.reset();
        Globals().UserName.clear();
        m_setter.SetSystemDatabase(nullptr, nullptr);
        CycleTest::TearDown();
    }

    // Writes a record in the stored layout, with numbers right-aligned to their width. An id of 0
    // gives a blank CTRID. An empty link stays blank, which differs from "0": blank means
    // unlinked, "0" is what a linked sent record holds.
    void AddRecord(const TRecord &r)
    {
        std::map<int, QString> fields{{sc::kId, r.id > 0 ? FormatFixed(r.id, 8, 0) : QString()},
                                      {sc::kLink, r.link.isEmpty() ? QString() : FormatFixed(r.link.toInt(), 8, 0)},
                                      {sc::kKind, r.kind},
                                      {sc::kCentre, r.centre},
                                      {sc::kDateText, YmdToDateText(r.ymd, 8)},
                                      {sc::kDateYmd, r.ymd},
                                      {sc::kLetterNumber, r.letter},
                                      {sc::kLetterSequence, u" 1"_s},
                                      {sc::kPackages, PadLeft(r.packages, 8, QLatin1Char(' '))},
                                      {sc::kPiecesPerPackage, PadLeft(r.perPackage, 8, QLatin1Char(' '))},
                                      {sc::kPieces, PadLeft(r.pieces, 10, QLatin1Char(' '))},
                                      {sc::kPrice, PadLeft(r.price, 10, QLatin1Char(' '))},
                                      {sc::kTurnover, PadLeft(r.turnover, 12, QLatin1Char(' '))},
                                      {sc::kChecked, r.checked},
                                      {sc::kDiffers, r.differs}};
        Add(u"CONTROLE"_s, fields);
    }

    void OpenWindow()
    {
        m_window = std::make_unique<TfrmVerkoopcontrole>();
        // The unique_ptr owns the window. With delete-on-close left on, close() would make Qt
        // delete it as well, and the later reset() would free it a second time.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
        QApplication::processEvents();
        // The period becomes 2 to 8 March 2026. Sent record 1, dated 2 March, is inside it;
        // received records 2 and 7, dated 10 March, are outside.
        m_window->edtDatumTM->setDate(QDate(2026, 3, 8));
        m_window->edtDatumVA->setDate(QDate(2026, 3, 2));
    }

    // The CTRIDs in row order, so comparisons check the sorting as well as the contents. A blank
    // CTRID comes out as 0.
    static QList<int> Ids(const TGridDataSet &list)
    {
        QList<int> ids;
        for (int row = 0; row < list.rowCount(); ++row)
            ids << list.Value(row, col::kId).toInt();
        return ids;
    }
    // Field n of the CONTROLE record with this CTRID, trimmed.
    QString Stored(int id, int n)
    {
        // Opens the table anew instead of asking the window's lists, so the tests see what was
        // really written.
        auto table = Open(u"CONTROLE"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(sc::kId).trimmed() == QString::number(id))
                return table->GetFieldText(n).trimmed();
        }
        // A text of its own for a record that is not there, so that a deleted record cannot be
        // taken for one with a blank field.
        return u"<geen>"_s;
    }
    // Makes the record with this CTRID the current one, as a user would by clicking it. An ASSERT
    // that fails here ends this helper but not the test that called it.
    void Focus(TcxGridDBTableView *grid, TGridDataSet &list, int id)
    {
        m_window->GridEnter(grid);
        const int record = Ids(list).indexOf(id);
        ASSERT_GE(record, 0) << "no row " << id;
        // The list's record number and the grid's row number are different things, hence the
        // conversion by RowOfRecord. The check at the end confirms that the list followed the
        // grid.
        grid->SetFocusedRowIndex(grid->RowOfRecord(record));
        QApplication::processEvents();
        ASSERT_EQ(list.CurrentRow(), record);
    }
    // One correction as the grid makes it. The tests read the table straight after this call, so
    // Post has to have written the change back by then.
    void Change(TGridDataSet &list, int column, const QVariant &value)
    {
        list.Edit();
        list.SetFieldValue(column, value);
        list.Post();
    }
    QStringList Shown() { return m_interaction->Get().MessageTexts(); }

    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    std::unique_ptr<TfrmVerkoopcontrole> m_window;
};

// Walks through the filters one after another on the same window. Each is put back before the next
// is tried, so that the effects don't mix.
TEST_F(SalesCheckWindowTest, ListsFollowThePeriodTheCentreAndTheFocusedSentRecord)
{
    TfrmVerkoopcontrole &w = *m_window;
    EXPECT_EQ(w.windowTitle(), u"Verkoopcontrole"_s);
    // Linked sent records 1 and 3. Record 5 is also sent and within the period, but has a blank
    // link and belongs in the unlinked list.
    EXPECT_EQ(Ids(*w.cdsVerzGek), (QList<int>{1, 3}));
    // A linked record sold after "t/m:" still shows; an unlinked one not.
    Focus(w.grdVerzGek, *w.cdsVerzGek, 1);
    EXPECT_EQ(Ids(*w.cdsOntvGek), QList<int>{2});
    EXPECT_EQ(Ids(*w.cdsVerzOngek), QList<int>{5});
    // Record 7 is left out because its 10 March lies after the period, and it has no link that
    // would bring it in.
    EXPECT_EQ(Ids(*w.cdsOntvOngek), (QList<int>{6, 8}));
    Focus(w.grdVerzGek, *w.cdsVerzGek, 3);
    EXPECT_EQ(Ids(*w.cdsOntvGek), QList<int>{4});
    // The stored 495 is shown, not the 490 that 10 packages of 49 would give.
    EXPECT_EQ(w.cdsOntvGek->Value(0, col::kPieces).toInt(), 495);
    EXPECT_EQ(w.cdsOntvGek->Value(0, col::kDate).toDate(), QDate(2026, 3, 3));
    // The different one is drawn orange.
    EXPECT_TRUE(w.cdsVerzGek->data(w.cdsVerzGek->index(1, 0), Qt::BackgroundRole).isValid());
    // Row 0 is record 1, which holds "N" for different and so has no background of its own. Row 1
    // is record 3, with "J".
    EXPECT_FALSE(w.cdsVerzGek->data(w.cdsVerzGek->index(0, 0), Qt::BackgroundRole).isValid());

    // "Verschillen": only the sent records marked different.
    w.cxToon->setCurrentIndex(1);
    EXPECT_EQ(Ids(*w.cdsVerzGek), QList<int>{3});
    EXPECT_EQ(Ids(*w.cdsOntvGek), QList<int>{4});
    w.cxToon->setCurrentIndex(0);

    // One centre: its records only, and no centre column.
    ASSERT_EQ(w.cxVeilcentra->itemText(2), u"FloraHolland Aalsmeer"_s);
    // The entry is chosen by position, so its text is checked first. Record 8, with centre "VBA
    // A", is the one record that belongs to it.
    w.cxVeilcentra->setCurrentIndex(2);
    EXPECT_TRUE(w.cdsVerzGek->IsEmpty());
    EXPECT_TRUE(w.cdsVerzOngek->IsEmpty());
    EXPECT_EQ(Ids(*w.cdsOntvOngek), QList<int>{8});
    EXPECT_TRUE(w.grdOntvOngek->isColumnHidden(col::kCentre));
    w.cxVeilcentra->setCurrentIndex(0);
    EXPECT_FALSE(w.grdOntvOngek->isColumnHidden(col::kCentre));
    EXPECT_EQ(Ids(*w.cdsOntvOngek), (QList<int>{6, 8}));
}

// Record 4 is the one to edit here, because its stored pieces differ from packages times pieces
// per package. Recomputing on a remark would turn 495 into 490 and 198.00 into 196.00.
TEST_F(SalesCheckWindowTest, EditingARemarkKeepsTheReceivedPiecesChangingPackagesRecomputes)
{
    TfrmVerkoopcontrole &w = *m_window;
    Focus(w.grdVerzGek, *w.cdsVerzGek, 3);
    Focus(w.grdOntvGek, *w.cdsOntvGek, 4);
    Change(*w.cdsOntvGek, col::kRemark, u"Nagekeken"_s);
    EXPECT_EQ(Stored(4, sc::kRemark), u"Nagekeken"_s);
    EXPECT_EQ(Stored(4, sc::kPieces), u"495"_s);
    EXPECT_DOUBLE_EQ(TextToFloat(Stored(4, sc::kTurnover)), 198.0);
    EXPECT_EQ(w.cdsOntvGek->Value(0, col::kPieces).toInt(), 495);
    // The write-back must not lose the link, or the record would drop out from under sent record
    // 3.
    EXPECT_EQ(Stored(4, sc::kLink), u"3"_s);
    // Checked by the user: kept with its mark.
    Change(*w.cdsOntvGek, col::kChecked, true);
    // The grid's true is stored as the letter "J".
    EXPECT_EQ(Stored(4, sc::kChecked), u"J"_s);
    EXPECT_EQ(Stored(4, sc::kPieces), u"495"_s);

    Change(*w.cdsOntvGek, col::kPackages, 11);
    // Now a figure did change: 11 packages of 49 make 539 pieces, and 539 x 0.400 gives the
    // turnover of 215.60.
    EXPECT_EQ(w.cdsOntvGek->Value(0, col::kPieces).toInt(), 539);
    EXPECT_EQ(Stored(4, sc::kPieces), u"539"_s);
    EXPECT_EQ(Stored(4, sc::kTurnover), u"215.60"_s);
    // The sent record's 500 pieces no longer match: still different.
    EXPECT_EQ(Stored(3, sc::kDiffers), u"J"_s);
}

// Received record 4 is the only one linked to sent record 3. Unlinking it leaves 3 without
// partners, so both must move to the unlinked lists.
TEST_F(SalesCheckWindowTest, UnlinkingTheLastReceivedRecordMovesTheSentRecordBack)
{
    TfrmVerkoopcontrole &w = *m_window;
    Focus(w.grdVerzGek, *w.cdsVerzGek, 3);
    Focus(w.grdOntvGek, *w.cdsOntvGek, 4);
    // The linked received list was entered last, and the actions follow from that: unlinking is
    // offered, linking is not.
    EXPECT_TRUE(w.aOntkoppel->isEnabled());
    EXPECT_FALSE(w.aKoppel->isEnabled());
    w.aOntkoppel->trigger();

    EXPECT_EQ(Ids(*w.cdsVerzGek), QList<int>{1});
    EXPECT_TRUE(Ids(*w.cdsVerzOngek).contains(3));
    EXPECT_TRUE(Ids(*w.cdsOntvOngek).contains(4));
    EXPECT_EQ(Stored(4, sc::kLink), QString());
    // The sent record's link goes from "0" to blank. Left at "0" it would still count as linked,
    // with nothing under it.
    EXPECT_EQ(Stored(3, sc::kLink), QString());
    // The mark goes too, because with no received record left there is nothing to differ from.
    EXPECT_EQ(Stored(3, sc::kDiffers), u"N"_s);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u"|"_s).toStdString();
}

// Tries a pair from two centres first and then a pair from one centre, so the second half also
// shows that the refusal left the window usable.
TEST_F(SalesCheckWindowTest, LinkingNeedsTheSameCentre)
{
    TfrmVerkoopcontrole &w = *m_window;
    // Linking takes the current record of both unlinked lists, so each is focused in turn:
    // received 8 of "VBA   A" against sent 5 of "FH    N".
    Focus(w.grdOntvOngek, *w.cdsOntvOngek, 8);
    Focus(w.grdVerzOngek, *w.cdsVerzOngek, 5);
    EXPECT_TRUE(w.aKoppel->isEnabled());
    EXPECT_TRUE(w.aVerwijder->isEnabled());
    EXPECT_FALSE(w.aOntkoppel->isEnabled());
    w.aKoppel->trigger();
    EXPECT_EQ(Shown(), QStringList{u"Koppelen is niet mogelijk omdat de veilcentra verschillen."_s});
    EXPECT_EQ(Ids(*w.cdsVerzOngek), QList<int>{5});
    // The refusal must come before anything is written, so the link in the table is still blank.
    EXPECT_EQ(Stored(8, sc::kLink), QString());

    // The same centre: the sent record becomes a linked one with the
    // received record under it.
    Focus(w.grdOntvOngek, *w.cdsOntvOngek, 6);
    Focus(w.grdVerzOngek, *w.cdsVerzOngek, 5);
    w.aKoppel->trigger();
    EXPECT_TRUE(w.cdsVerzOngek->IsEmpty());
    EXPECT_EQ(Ids(*w.cdsVerzGek), (QList<int>{1, 3, 5}));
    // The record just linked becomes the current one, which is why the list under it shows
    // received record 6 without a further Focus.
    EXPECT_EQ(w.cdsVerzGek->Value(w.cdsVerzGek->CurrentRow(), col::kId).toInt(), 5);
    EXPECT_EQ(Ids(*w.cdsOntvGek), QList<int>{6});
    EXPECT_EQ(Ids(*w.cdsOntvOngek), QList<int>{8});
    // The two sides store the link differently: the sent record gets "0", the received one the
    // CTRID of the sent record, here 5.
    EXPECT_EQ(Stored(5, sc::kLink), u"0"_s);
    EXPECT_EQ(Stored(6, sc::kLink), u"5"_s);
    // Same pieces and turnover: not different.
    EXPECT_EQ(Stored(5, sc::kDiffers), u"N"_s);
}

TEST_F(SalesCheckWindowTest, UnlinkedRecordsKeepTheirBlankLinkAndAreDeletedWithoutQuestion)
{
    // An id of 0 makes AddRecord leave the CTRID blank. The window from SetUp was already open, so
    // it is opened again to read the new record.
    AddRecord({.id = 0, .kind = u"O"_s, .link = {}, .ymd = u"20260306"_s, .letter = u"000109"_s});
    m_window.reset();
    OpenWindow();
    TfrmVerkoopcontrole &w = *m_window;
    EXPECT_EQ(Ids(*w.cdsOntvOngek), (QList<int>{6, 8, 0}));

    Focus(w.grdOntvOngek, *w.cdsOntvOngek, 6);
    Change(*w.cdsOntvOngek, col::kRemark, u"Nog uitzoeken"_s);
    EXPECT_EQ(Stored(6, sc::kRemark), u"Nog uitzoeken"_s);
    // Saving a remark must leave the blank link blank. A "0" written in its place would no longer
    // say unlinked.
    EXPECT_EQ(Stored(6, sc::kLink), QString());

    // A record without number is left alone.
    Focus(w.grdOntvOngek, *w.cdsOntvOngek, 0);
    w.aVerwijder->trigger();
    EXPECT_EQ(Ids(*w.cdsOntvOngek), (QList<int>{6, 8, 0}));
    Focus(w.grdOntvOngek, *w.cdsOntvOngek, 8);
    w.aVerwijder->trigger();
    EXPECT_EQ(Ids(*w.cdsOntvOngek), (QList<int>{6, 0}));
    // No record with CTRID 8 remains, so the helper gives its own text whichever field is asked
    // for.
    EXPECT_EQ(Stored(8, sc::kKind), u"<geen>"_s);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SalesCheckWindowTest, LayoutIsKeptPerUser)
{
    // The header belongs to the window, so this pointer is not used again once the window has been
    // reset.
    QHeaderView *header = m_window->grdVerzGek->horizontalHeader();
    // 211 is just a width that the window is not expected to have of its own accord. The last
    // check of this test relies on that.
    header->resizeSection(col::kRemark, 211);
    m_window->close();
    m_window.reset();
    // Settings rows are found by user, window class and grid name together. On failure the rows
    // present are printed.
    EXPECT_FALSE(m_db.Rows().filter(u"JANSEN|TfrmVerkoopcontrole|grdVerzGek"_s).isEmpty())
        << m_db.Rows().join(u"\n"_s).toStdString();

    OpenWindow();
    EXPECT_EQ(m_window->grdVerzGek->horizontalHeader()->sectionSize(col::kRemark), 211);
    // Another user starts from the window as built.
    m_window.reset();
    Globals().UserName = u"PIETERS"_s;
    OpenWindow();
    EXPECT_NE(m_window->grdVerzGek->horizontalHeader()->sectionSize(col::kRemark), 211);
}

} // namespace
