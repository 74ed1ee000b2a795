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
#include "orders/ui/invoice_registration_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }
QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }
namespace of = order_fields;

class InvoiceRegistrationWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        Settle();
        CloseDataDirectory();
    }
    void Invoice(int order, const char *invoice, const char *status)
    {
        plonix::testing::AddDataRecord(S("ORDER"),
            { { of::kCompany, S("001") }, { of::kOrderNumber, N(order, 6) },
                { of::kSalesMethod, S("FAC") }, { of::kInvoiceNumber, S(invoice) },
                { of::kPaymentStatus, S(status) }, { of::kRecordStatus, S("N") } });
    }
    QString Stored(int order, int field)
    {
        auto orders = plonix::testing::OpenDataTable(S("ORDER"));
        const QString key[2] = { S("001"), N(order, 6) };
        return orders->FindKeyFields(key, TKeyFields { 2, 1, 2 })
            ? orders->GetFieldPadded(field).trimmed()
            : S("<none>");
    }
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
    Invoice(2, "     101", "N");
    Invoice(3, "     102", "B");
    Invoice(4, "     103", " ");
    QStringList answers;
    for (int i = 0; i <= 60; ++i) {
        answers << QString();
    }
    answers[59] = S("FAC");
    TAlgChldVen *window = OpenInvoiceRegistration(&m_main, &m_main, answers, 0, 0, {});
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TOrdKRegistrTbl *>(window->Werker);
    EXPECT_EQ(window->windowTitle(), S("Orderregistratie - Facturen"));
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kInvoiceColumn, 1).trimmed(), S("103"));
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kInvoiceColumn, 2).trimmed(), S("101"));
    EXPECT_TRUE(grid.GetCell(TOrdKRegistrTbl::kInvoiceColumn, 3).trimmed().isEmpty());
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kDaysColumn, 2).trimmed(), S("NVT"));

    ASSERT_TRUE(Type(grid, TOrdKRegistrTbl::kMarkColumn, 2, S("b")));
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kMarkColumn, 2), S("B"));
    EXPECT_FALSE(Type(grid, TOrdKRegistrTbl::kDateColumn, 2, S("31-02-26")));
    ASSERT_TRUE(Type(grid, TOrdKRegistrTbl::kDateColumn, 2, QString()));
    const QString today = ProgramToday().toString(S("dd-MM-yy"));
    EXPECT_EQ(grid.GetCell(TOrdKRegistrTbl::kDateColumn, 2), today);
    ASSERT_TRUE(grid.SaveAll());
    EXPECT_FALSE(grid.Modified);
    EXPECT_EQ(Stored(1, of::kPaymentStatus), S("B"));
    EXPECT_EQ(Stored(2, of::kPaymentStatus), S("B"));
    EXPECT_EQ(Stored(2, of::kPaymentDate), today);
    EXPECT_EQ(Stored(4, of::kPaymentStatus), S(""));
}

} // namespace
