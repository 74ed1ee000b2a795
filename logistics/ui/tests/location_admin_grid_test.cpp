// The grid of administration numbers per business location, in a record
// window over the auction locations: loading the company's links with the
// names, the business-location check, saving and removing links.

#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "logistics/location_admin_numbers.h"
#include "logistics/ui/location_admin_grid.h"
#include "logistics/ui/trip_window_classes.h"
#include "masters/ui/auction_centre_window.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/record_edit.h"

#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// An auction-location window with only the tab of the administration
// numbers (LOCATIE field 17 marks its place).
class TLocationHostMut : public TAlgMut {
public:
    // The steps run in a fixed order: open the table, name the key fields and the tab, initialise
    // and lay out, and look the record up last. A step that fails returns at once, so the window
    // then exists without a loaded location.
    TLocationHostMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId,
        int openMode, const QString &caption, const QStringList &keyValues, quint16 kindWord,
        TOnChosen onChosen)
        : TAlgMut(owner)
    {
        if (!OpenTables({ TTableSpec(TableIdLOCATIE) })) {
            return;
        }
        SetMainFields({ 1, 2, 3 });
        AddTableTab(QStringLiteral("Bedrijfslocatie - Administratienummers"), 17,
            TblCtrlClass<TLcBLocTbl>(), 6);
        if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)
            || !LayoutFields(top, left)) {
            return;
        }
        TSltlArr key;
        // The key has the form in which SetUp stores it: "FH" is padded to the six characters "FH
        // ", and the second part is cut to one character. A missing key value becomes blanks or an
        // empty text, not an error.
        key[0] = keyValues.value(0).leftJustified(6, QLatin1Char(' '));
        key[1] = keyValues.value(1).left(1);
        // Only a location that is found gets loaded; otherwise the window stays open with no
        // record in it.
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    }
};

class LocationAdminGridTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
        Add(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    1"_s }, { 3, u"Kas Noord"_s } });
        Add(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    2"_s }, { 3, u"Kas Zuid"_s } });
        // Company 002 is the counter-example. Its location 3 and its link with number 9999 must
        // not show up in the grid, must not be accepted in a cell and must survive a save.
        Add(u"BEDRFLOC"_s, { { 1, u"002"_s }, { 2, u"    3"_s }, { 3, u"Ander bedrijf"_s } });
        Add(u"LOCBLOC"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"    1"_s },
                { 5, u"4711"_s } });
        Add(u"LOCBLOC"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"002"_s }, { 4, u"    3"_s },
                { 5, u"9999"_s } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows go before the base fixture is torn down. Outside a running event loop,
        // processEvents leaves deleteLater requests waiting, so the DeferredDelete events are sent
        // explicitly. It takes several rounds because destroying one object can post events for
        // another.
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        OrdersTest::TearDown();
    }
    // Opens the location FH / N and hands out the grid that sits at field 17. The result is null
    // when the window, the worker or the grid is not of the expected kind, so the tests assert on
    // it before using it.
    TLcBLocTbl *OpenGrid()
    {
        TAlgChldVen *window = OpenWorkerWindow<TLocationHostMut>(&m_main, &m_main, 0, 0,
            TableIdLOCATIE, 1, QString(), QStringList { u"FH"_s, u"N"_s }, quint16(1), TOnChosen());
        auto *worker
            = window != nullptr ? dynamic_cast<TLocationHostMut *>(window->Werker) : nullptr;
        return worker != nullptr ? dynamic_cast<TLcBLocTbl *>(worker->EmbeddedTable(17)) : nullptr;
    }
    // Fills a cell and leaves it for the next column of the same row. The result says whether the
    // cell may be left; where the grid wants the cursor to go next is dropped here.
    bool Exits(TLcBLocTbl &grid, int column, int row, const QString &typed)
    {
        grid.SetCell(column, row, typed);
        int nextColumn = column + 1, nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    // Reads the link back through the lookup instead of the grid, so it shows what is stored and
    // not what a cell holds. The text stays empty when there is no link, which is how a removed
    // one is recognised. The code is passed without the padding it has in the table.
    QString Number(const char *company, const char *code)
    {
        QString number;
        LookupAdministrationNumber(nullptr, u"FH    "_s, u"N"_s, QString::fromUtf8(company), QString::fromUtf8(code), number);
        return number;
    }
    QMdiArea m_main;
};

TEST_F(LocationAdminGridTest, ShowsTheCompanysLinksWithTheLocationName)
{
    TLcBLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kCodeColumn, 1).trimmed(), u"1"_s);
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNameColumn, 1).trimmed(), u"Kas Noord"_s);
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNumberColumn, 1).trimmed(), u"4711"_s);
    EXPECT_TRUE(
        grid->GetCell(TLcBLocTbl::kCodeColumn, 2).trimmed().isEmpty()); // not the other company's
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in locatie - bedrijfslocatie FH     N"_s);
}

TEST_F(LocationAdminGridTest, AnUnknownBusinessLocationCannotBeLeftInItsCell)
{
    TLcBLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    // Row 2 is the blank row under the only link of company 001. Code 3 does exist in BEDRFLOC, so
    // the refusal shows that the check looks at company and code together.
    EXPECT_FALSE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, u"3"_s)); // a location of another company
    // An empty code is no error, so the user can get out of a row started by mistake.
    EXPECT_TRUE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, u""_s));
    EXPECT_TRUE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, u"2"_s));
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNameColumn, 2).trimmed(), u"Kas Zuid"_s);
}

TEST_F(LocationAdminGridTest, SavingKeepsRowsWithANumberAndRemovesClearedOnes)
{
    TLcBLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    // The code goes in through the exit check, as if typed, before its number is set. Row 2 thus
    // becomes a new link for location 2, next to the existing link in row 1.
    ASSERT_TRUE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, u"2"_s));
    grid->SetCell(TLcBLocTbl::kNumberColumn, 2, u"6000"_s);
    // Only the number is cleared; the code 1 stays in the row. An empty number is therefore enough
    // to remove the stored link.
    grid->SetCell(TLcBLocTbl::kNumberColumn, 1, u""_s);
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(Number("001", "1"), QString());
    EXPECT_EQ(Number("001", "2"), u"6000"_s);
    // Company 002 has a link to the same auction location, so this shows that the save leaves the
    // rows of other companies alone.
    EXPECT_EQ(Number("002", "3"), u"9999"_s);
}

} // namespace

// Bound at start-up, the grid is the tab of field 17 of the auction-location
// window itself, loaded with the location shown.
TEST_F(LocationAdminGridTest, TheAuctionLocationWindowShowsTheBoundGrid)
{
    // The binding is emptied first, so that the assertion below can only hold if the start-up call
    // has set it. It outlives the test and is emptied again at the end.
    SetLocationAdminGridClass({});
    BindTripAndMasterWindowClasses();
    ASSERT_TRUE(bool(LocationAdminGridClass()));
    Add(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"R"_s }, { 3, u"Rijnsburg"_s } });
    TAlgChldVen *window = OpenWorkerWindow<TLocatieMut>(&m_main, &m_main, 0, 0, TableIdLOCATIE, 1,
        QString(), QStringList { u"FH"_s, u"N"_s }, quint16(1), TOnChosen());
    auto *worker = window != nullptr ? dynamic_cast<TLocatieMut *>(window->Werker) : nullptr;
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TLcBLocTbl *>(worker->EmbeddedTable(17));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNumberColumn, 1).trimmed(), u"4711"_s);

    // Changed rows that are not saved keep the location shown.
    grid->SetCell(TLcBLocTbl::kNumberColumn, 1, u"4712"_s);
    grid->Modified = true;
    // This answers the question about the unsaved rows with Esc, which keeps the window where it
    // is.
    m_interaction->Get().AddAnswers({ kChoiceEsc });
    const QString other[2] = { u"FH    "_s, u"R"_s };
    // Finding the record and showing it are separate steps. The search for R succeeds, yet after
    // LoadRecord the fields still show N, because the changed grid holds the load back.
    ASSERT_TRUE(worker->LocateRecord(other));
    worker->LoadRecord(*worker->Table());
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"N"_s);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Naaldwijk"_s);
    // The 4712 was only in the cell; cancelling must not store it.
    EXPECT_EQ(Number("001", "1"), u"4711"_s);
    // Once they may be left, the other location is shown.
    grid->Modified = false;
    ASSERT_TRUE(worker->LocateRecord(other));
    worker->LoadRecord(*worker->Table());
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Rijnsburg"_s);
    SetLocationAdminGridClass({});
}
