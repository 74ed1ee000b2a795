// The registration list of invoices offscreen: the unpaid invoices listed,
// the cells, and the save into the orders and their lines.

#include "orders/ui/tests/window_test_support.h"
#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "orders/tests/order_test_support.h"
#include "orders/ui/invoice_registration_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using orders_test::N;
namespace of = order_fields;

class InvoiceRegistrationWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        // Leaves SetUp at once when the data directory cannot be opened, instead of going on
        // without tables.
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows close and their pending events are handled before the data directory goes,
        // as an open list still works on its tables.
        m_main.closeAllSubWindows();
        Settle();
        CloseDataDirectory();
    }
    void Invoice(int order, const char *invoice, const char *status)
    {
        // The invoice number and status are stored just as given, so a status of " " makes a blank
        // one. Orders given the same number together form one collective invoice.
        plonix::testing::AddDataRecord(u"ORDER"_s,
            { { of::kCompany, u"001"_s }, { of::kOrderNumber, N(order, 6) },
                { of::kSalesMethod, u"FAC"_s }, { of::kInvoiceNumber, QString::fromUtf8(invoice) },
                { of::kPaymentStatus, QString::fromUtf8(status) }, { of::kRecordStatus, u"N"_s } });
    }
    QString Stored(int order, int field)
    {
        auto orders = plonix::testing::OpenDataTable(u"ORDER"_s);
        const QString key[2] = { u"001"_s, N(order, 6) };
        return orders->FindKeyFields(key, TKeyFields { 2, 1, 2 })
            ? orders->GetFieldPadded(field).trimmed()
            : u"<none>"_s;
    }
    // Stands in for typing in a cell: the value is set, the grid is marked changed by hand as no
    // keys are sent, and CellExit judges the value. False means the cell refused it.
    static bool Type(TOrdKRegistrTbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }

};

TEST_F(InvoiceRegistrationWindowTest, TheUnpaidInvoicesAreMarkedPaidOnSave)
{
    Invoice(1, "     101", "N");
    // The same number as order 1: the two must share one row in the list and be paid together.
    Invoice(2, "     101", "N");
    Invoice(3, "     102", "B");
    Invoice(4, "     103", " ");
    QStringList answers;
    for (int i = 0; i <= 60; ++i) {
        answers << QString();
    }
    // Answer 59 selects the sales method, the FAC that Invoice stores on its orders.
    answers[59] = u"FAC"_s;
    TAlgChldVen *window = OpenInvoiceRegistration(&m_main, &m_main, answers, 0, 0, {});
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TOrdKRegistrTbl *>(window->Werker);
    EXPECT_EQ(window->windowTitle(), u"Orderregistratie - Facturen"_s);
    // Four orders give two rows: 103 counts as unpaid with its blank status, 101 covers two
    // orders, and 102 is left out because it is already paid (B).
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kInvoiceColumn, 1).trimmed(), u"103"_s);
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kInvoiceColumn, 2).trimmed(), u"101"_s);
    EXPECT_TRUE(grid.GetCell(TOrdKRegistrTbl::kInvoiceColumn, 3).trimmed().isEmpty());
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kDaysColumn, 2).trimmed(), u"NVT"_s);

    // A small letter is accepted and turned into the capital that is stored.
    ASSERT_TRUE(Type(grid, TOrdKRegistrTbl::kMarkColumn, 2, u"b"_s));
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kMarkColumn, 2), u"B"_s);
    // 31 February does not exist, so the cell is refused; leaving the date empty, as below, fills
    // in today.
    EXPECT_FALSE(Type(grid, TOrdKRegistrTbl::kDateColumn, 2, u"31-02-26"_s));
    ASSERT_TRUE(Type(grid, TOrdKRegistrTbl::kDateColumn, 2, QString()));
    const QString today = ProgramToday().toString(u"dd-MM-yy"_s);
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kDateColumn, 2), today);
    ASSERT_TRUE(grid.SaveAll());
    EXPECT_FALSE(grid.Modified);
    EXPECT_EQ(Stored(1, of::kPaymentStatus), u"B"_s);
    // One marked row updates both orders on invoice 101.
    EXPECT_EQ(Stored(2, of::kPaymentStatus), u"B"_s);
    EXPECT_EQ(Stored(2, of::kPaymentDate), today);
    // The row of 103 was not marked, so saving leaves its order's status blank.
    EXPECT_EQ(Stored(4, of::kPaymentStatus), u""_s);
}

} // namespace
