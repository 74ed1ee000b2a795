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

using namespace orders_test;

namespace {

// An auction-location window with only the tab of the administration
// numbers (LOCATIE field 17 marks its place).
class TLocationHostMut : public TAlgMut {
public:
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
        key[0] = keyValues.value(0).leftJustified(6, QLatin1Char(' '));
        key[1] = keyValues.value(1).left(1);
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
        Add(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
        Add(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    1") }, { 3, S("Kas Noord") } });
        Add(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    2") }, { 3, S("Kas Zuid") } });
        Add(S("BEDRFLOC"), { { 1, S("002") }, { 2, S("    3") }, { 3, S("Ander bedrijf") } });
        Add(S("LOCBLOC"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("001") }, { 4, S("    1") },
                { 5, S("4711") } });
        Add(S("LOCBLOC"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("002") }, { 4, S("    3") },
                { 5, S("9999") } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        OrdersTest::TearDown();
    }
    TLcBLocTbl *OpenGrid()
    {
        TAlgChldVen *window = OpenWorkerWindow<TLocationHostMut>(&m_main, &m_main, 0, 0,
            TableIdLOCATIE, 1, QString(), QStringList { S("FH"), S("N") }, quint16(1), TOnChosen());
        auto *worker
            = window != nullptr ? dynamic_cast<TLocationHostMut *>(window->Werker) : nullptr;
        return worker != nullptr ? dynamic_cast<TLcBLocTbl *>(worker->EmbeddedTable(17)) : nullptr;
    }
    bool Exits(TLcBLocTbl &grid, int column, int row, const QString &typed)
    {
        grid.SetCell(column, row, typed);
        int nextColumn = column + 1, nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    QString Number(const char *company, const char *code)
    {
        QString number;
        LookupAdministrationNumber(nullptr, S("FH    "), S("N"), S(company), S(code), number);
        return number;
    }
    QMdiArea m_main;
};

TEST_F(LocationAdminGridTest, ShowsTheCompanysLinksWithTheLocationName)
{
    TLcBLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kCodeColumn, 1).trimmed(), S("1"));
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNameColumn, 1).trimmed(), S("Kas Noord"));
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNumberColumn, 1).trimmed(), S("4711"));
    EXPECT_TRUE(
        grid->GetCell(TLcBLocTbl::kCodeColumn, 2).trimmed().isEmpty()); // not the other company's
    EXPECT_EQ(grid->SaveQuestion, S("Wijzigingen in locatie - bedrijfslocatie FH     N"));
}

TEST_F(LocationAdminGridTest, AnUnknownBusinessLocationCannotBeLeftInItsCell)
{
    TLcBLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, S("3"))); // a location of another company
    EXPECT_TRUE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, S("")));
    EXPECT_TRUE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, S("2")));
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNameColumn, 2).trimmed(), S("Kas Zuid"));
}

TEST_F(LocationAdminGridTest, SavingKeepsRowsWithANumberAndRemovesClearedOnes)
{
    TLcBLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(Exits(*grid, TLcBLocTbl::kCodeColumn, 2, S("2")));
    grid->SetCell(TLcBLocTbl::kNumberColumn, 2, S("6000"));
    grid->SetCell(TLcBLocTbl::kNumberColumn, 1, S(""));
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(Number("001", "1"), QString());
    EXPECT_EQ(Number("001", "2"), S("6000"));
    EXPECT_EQ(Number("002", "3"), S("9999"));
}

} // namespace

// Bound at start-up, the grid is the tab of field 17 of the auction-location
// window itself, loaded with the location shown.
TEST_F(LocationAdminGridTest, TheAuctionLocationWindowShowsTheBoundGrid)
{
    SetLocationAdminGridClass({});
    BindTripAndMasterWindowClasses();
    ASSERT_TRUE(bool(LocationAdminGridClass()));
    Add(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    Add(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("R") }, { 3, S("Rijnsburg") } });
    TAlgChldVen *window = OpenWorkerWindow<TLocatieMut>(&m_main, &m_main, 0, 0, TableIdLOCATIE, 1,
        QString(), QStringList { S("FH"), S("N") }, quint16(1), TOnChosen());
    auto *worker = window != nullptr ? dynamic_cast<TLocatieMut *>(window->Werker) : nullptr;
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TLcBLocTbl *>(worker->EmbeddedTable(17));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TLcBLocTbl::kNumberColumn, 1).trimmed(), S("4711"));

    // Changed rows that are not saved keep the location shown.
    grid->SetCell(TLcBLocTbl::kNumberColumn, 1, S("4712"));
    grid->Modified = true;
    m_interaction->Get().AddAnswers({ kChoiceEsc });
    const QString other[2] = { S("FH    "), S("R") };
    ASSERT_TRUE(worker->LocateRecord(other));
    worker->LoadRecord(*worker->Table());
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("N"));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Naaldwijk"));
    EXPECT_EQ(Number("001", "1"), S("4711"));
    // Once they may be left, the other location is shown.
    grid->Modified = false;
    ASSERT_TRUE(worker->LocateRecord(other));
    worker->LoadRecord(*worker->Table());
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Rijnsburg"));
    SetLocationAdminGridClass({});
}
