// A new order in the demo data directory, offscreen: the directory made as
// "make run" makes it (Kalvor32 --create-data, then plonix_make_demo), and a
// grower typing a new order for a demo buyer in the order window and a line
// in its lines window. Every code the header is checked against must be in
// the demo's master data, or the order cannot be stored.

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "orders/order.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/order_lines_actions_binding.h"
#include "orders/ui/order_lines_window.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"
#include "tools/tests/demo_session.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace lf = order_line_fields;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class DemoDataDirectoryTest : public TDemoSessionTest {
protected:
    DemoDataDirectoryTest() : TDemoSessionTest(S("/tmp/plonix-demo-order-XXXXXX")) {}

    void SetUp() override
    {
        TDemoSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        CurrentLocationCode = S("    1");
        OrderWindowHooks() = TOrderWindowHooks();
        TOrdrTbl::OrderLinesStoreHook() = {};
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    lines->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        OrderWindowHooks() = TOrderWindowHooks();
        TOrdrTbl::OrderLinesStoreHook() = {};
        CurrentLocationCode.clear();
        TDemoSessionTest::TearDown();
    }
    // Types the value into the header field and presses Enter.
    static void Enter(TOrdkMut &worker, int field, const QString &text)
    {
        worker.EnterField(field);
        worker.SetFieldText(field, text);
        const int next = worker.FieldExit(field, 1);
        if (worker.Model().IsPosition(next)) {
            worker.EnterField(worker.Model().FieldAt(next));
        }
    }
    // Field `field` of the record whose fields keyFields[i] hold key[i]
    // (index 1 of the table), "<none>" when there is none.
    static QString Stored(const QString &table, const std::vector<std::pair<int, QString>> &key, int field)
    {
        auto records = std::make_unique<TDbfTb>();
        records->SetDatabaseName(DataDirectory);
        records->SetTableName(table + S(".DBF"));
        records->Open();
        records->SetIndexNr(1);
        TKeyFields fields{std::uint16_t(key.size())};
        std::vector<QString> values;
        for (const auto &[number, value] : key) {
            fields.push_back(std::uint16_t(number));
            values.push_back(value);
        }
        if (!records->FindKeyFields(values, fields)) {
            return S("<none>");
        }
        for (const auto &[number, value] : key) {
            if (records->GetFieldPadded(number) != value) {
                return S("<none>");
            }
        }
        return records->GetFieldPadded(field);
    }
    // What the windows showed, with the details of each message.
    QString Shown() const
    {
        QStringList texts;
        for (auto what : {TShownItem::What::MessageWindow, TShownItem::What::GlyphWindow, TShownItem::What::OkBox}) {
            for (const TShownItem &item : m_interaction->Get().ShownOf(what)) {
                texts << item.text + (item.details.isEmpty() ? QString() : S(": ") + item.details.join(S("; ")));
            }
        }
        return texts.join(S(" | "));
    }

    QMdiArea m_main;
};

TEST_F(DemoDataDirectoryTest, ANewOrderForADemoBuyerWithALineIsStored)
{
    QPointer<TAlgChldVen> headerWindow = OpenWorkerWindow<TOrdkMut>(
        &m_main, &m_main, 0, 0, TableIdORDER, 0, S("Aanvoerbrieven"), QStringList{QString()}, 3, TOnChosen());
    ASSERT_TRUE(headerWindow);
    auto *header = static_cast<TOrdkMut *>(headerWindow->Werker);
    Enter(*header, 2, QString());
    const QString number = header->GetFieldText(2);
    ASSERT_FALSE(number.trimmed().isEmpty());
    Enter(*header, 4, S("100"));
    Enter(*header, 13, S("FH    N"));
    Enter(*header, 14, S("BB"));
    EXPECT_EQ(header->GetFieldText(14), S("BB ")) << Shown().toStdString();
    Enter(*header, 8, S("4101"));
    Enter(*header, 35, S("002"));
    header->SaveButtonClick();
    const std::vector<std::pair<int, QString>> orderKey{{1, S("001")}, {2, number}};
    ASSERT_EQ(Stored(S("ORDER"), orderKey, 4), S("   100")) << Shown().toStdString();
    EXPECT_EQ(Stored(S("ORDER"), orderKey, 14), S("BB "));
    EXPECT_EQ(Stored(S("ORDER"), orderKey, 35), S("002"));

    // The lines of the stored order: product 1 by its search code, its load
    // taken from the product (cart type 002), 40 packages at 0.35 on cart 1.
    QStringList headerFields{QString()};
    for (int f = 1; f <= 84; ++f) {
        headerFields << Stored(S("ORDER"), orderKey, f);
    }
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> linesWindow = OpenWorkerWindow<TOrdrTbl>(
        &m_main, &m_main, 0, 0, TableIdORDREG, 0, S("Orders - Regels"), 1, headerFields, TBrowseChosen());
    Settle();
    ASSERT_TRUE(linesWindow && linesWindow->isVisible());
    auto *lines = static_cast<TOrdrTbl *>(linesWindow->Werker);
    int nextColumn = 0;
    int nextRow = 0;
    auto type = [&](int field, const QString &text) {
        const int column = lines->ColumnOf(field);
        ASSERT_GE(column, 0) << field;
        lines->CurrentColumn = column;
        lines->SetCell(column, 1, text);
        ASSERT_TRUE(lines->CellExit(column, 1, 1, nextColumn, nextRow)) << field << " " << Shown().toStdString();
    };
    lines->CurrentRow = 1;
    ASSERT_NO_FATAL_FAILURE(type(lf::kKind, S("P")));
    ASSERT_NO_FATAL_FAILURE(type(lf::kProductSearchCode, S("ROSA AVALA")));
    EXPECT_EQ(lines->Model().Rows().Read(1).Trimmed(lf::kProduct), S("1"));
    EXPECT_EQ(lines->Model().Rows().Read(1).Get(lf::kPackaging), S(" 566")) << "the product's load";
    ASSERT_NO_FATAL_FAILURE(type(lf::kPackages, S("40")));
    ASSERT_NO_FATAL_FAILURE(type(lf::kUnitPrice, S("0.35")));
    ASSERT_NO_FATAL_FAILURE(type(lf::kFirstCart, S("1")));
    lines->Model().RecomputeOrderLines();
    EXPECT_TRUE(lines->SaveAll()) << Shown().toStdString();
    const QString lineKey = S("001") + number;
    EXPECT_EQ(Stored(S("ORDREG"), {{lf::kOrderKey, lineKey}, {lf::kLineNumber, S("  1")}}, lf::kPackages).trimmed(),
              S("40"))
        << Shown().toStdString();
}

}  // namespace
