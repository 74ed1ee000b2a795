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

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

// Each round first runs the posted events and then the deferred deletions, which processEvents()
// leaves alone when no event loop is running. Handling one event can post another, hence more than
// one round; the fixed three keep the wait bounded even if something posts events without end.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The base class provides the demo directory and the session; this fixture adds the MDI area that
// the order windows open in. The location code and both hooks outlive a test object, so they are
// set before each test and reset after it.
class DemoDataDirectoryTest : public TDemoSessionTest {
protected:
    DemoDataDirectoryTest() : TDemoSessionTest(u"/tmp/plonix-demo-order-XXXXXX"_s) {}

    void SetUp() override
    {
        TDemoSessionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before going on without a directory.
        if (HasFatalFailure()) {
            return;
        }
        CurrentLocationCode = u"    1"_s;
        OrderWindowHooks() = TOrderWindowHooks();
        TOrdrTbl::OrderLinesStoreHook() = {};
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // A test that stops halfway can leave a lines table marked as modified. The mark is
        // cleared before the windows close, so no unsaved row counts as a pending change then.
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    lines->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        // Deferred deletions of closed windows run here, while the hooks, the location code and
        // the base session are still in place.
        Settle();
        OrderWindowHooks() = TOrderWindowHooks();
        TOrdrTbl::OrderLinesStoreHook() = {};
        CurrentLocationCode.clear();
        TDemoSessionTest::TearDown();
    }
    // Types the value into the header field and presses Enter.
    static void Enter(TOrdkMut &worker, int field, const QString &text)
    {
        // FieldExit returns a position in the entry order, not a field number, so FieldAt
        // translates it, and only after IsPosition has accepted it. A refused value is not
        // reported here; the caller notices it in the field or in the stored record.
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
        // The table is opened anew on each call, so the answer comes from what was stored and not
        // from a window's buffer.
        auto records = std::make_unique<TDbfTb>();
        records->SetDatabaseName(DataDirectory);
        records->SetTableName(table + u".DBF"_s);
        records->Open();
        records->SetIndexNr(1);
        // The first element is the number of key fields, the field numbers follow: for a key on
        // fields 1 and 2 the list becomes 2, 1, 2.
        TKeyFields fields{std::uint16_t(key.size())};
        std::vector<QString> values;
        for (const auto &[number, value] : key) {
            fields.push_back(std::uint16_t(number));
            values.push_back(value);
        }
        if (!records->FindKeyFields(values, fields)) {
            return u"<none>"_s;
        }
        for (const auto &[number, value] : key) {
            if (records->GetFieldPadded(number) != value) {
                return u"<none>"_s;
            }
        }
        return records->GetFieldPadded(field);
    }
    // What the windows showed, with the details of each message.
    QString Shown() const
    {
        QStringList texts;
        // Texts are grouped by kind of window, so their order in the result is not the order in
        // which they appeared.
        for (auto what : {TShownItem::What::MessageWindow, TShownItem::What::GlyphWindow, TShownItem::What::OkBox}) {
            for (const TShownItem &item : m_interaction->Get().ShownOf(what)) {
                texts << item.text + (item.details.isEmpty() ? QString() : u": "_s + item.details.join(u"; "_s));
            }
        }
        return texts.join(u" | "_s);
    }

    QMdiArea m_main;
};

TEST_F(DemoDataDirectoryTest, ANewOrderForADemoBuyerWithALineIsStored)
{
    // QPointer turns null when the window is destroyed, which the assertion below then catches
    // before Werker is used.
    QPointer<TAlgChldVen> headerWindow = OpenWorkerWindow<TOrdkMut>(
        &m_main, &m_main, 0, 0, TableIdORDER, 0, u"Aanvoerbrieven"_s, QStringList{QString()}, 3, TOnChosen());
    ASSERT_TRUE(headerWindow);
    auto *header = static_cast<TOrdkMut *>(headerWindow->Werker);
    // Leaving the number field empty makes the window fill in a number. It is read back untrimmed,
    // because Stored compares padded values.
    Enter(*header, 2, QString());
    const QString number = header->GetFieldText(2);
    ASSERT_FALSE(number.trimmed().isEmpty());
    Enter(*header, 4, u"100"_s);
    Enter(*header, 13, u"FH    N"_s);
    Enter(*header, 14, u"BB"_s);
    EXPECT_EQ(header->GetFieldText(14), u"BB "_s) << Shown().toStdString();
    Enter(*header, 8, u"4101"_s);
    Enter(*header, 35, u"002"_s);
    header->SaveButtonClick();
    const std::vector<std::pair<int, QString>> orderKey{{1, u"001"_s}, {2, number}};
    // Fatal, since the lines below are built on the stored header.
    ASSERT_EQ(Stored(u"ORDER"_s, orderKey, 4), u"   100"_s) << Shown().toStdString();
    EXPECT_EQ(Stored(u"ORDER"_s, orderKey, 14), u"BB "_s);
    EXPECT_EQ(Stored(u"ORDER"_s, orderKey, 35), u"002"_s);

    // The lines of the stored order: product 1 by its search code, its load
    // taken from the product (cart type 002), 40 packages at 0.35 on cart 1.
    QStringList headerFields{QString()};
    // The empty string already in the list takes index 0, so that index f holds field f, up to 84.
    for (int f = 1; f <= 84; ++f) {
        headerFields << Stored(u"ORDER"_s, orderKey, f);
    }
    // SetUp emptied the lines store hook, so the store is installed before the lines window opens
    // and saves.
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> linesWindow = OpenWorkerWindow<TOrdrTbl>(
        &m_main, &m_main, 0, 0, TableIdORDREG, 0, u"Orders - Regels"_s, 1, headerFields, TBrowseChosen());
    Settle();
    ASSERT_TRUE(linesWindow && linesWindow->isVisible());
    auto *lines = static_cast<TOrdrTbl *>(linesWindow->Werker);
    int nextColumn = 0;
    int nextRow = 0;
    // A fatal assertion leaves only this lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto type = [&](int field, const QString &text) {
        const int column = lines->ColumnOf(field);
        ASSERT_GE(column, 0) << field;
        lines->CurrentColumn = column;
        lines->SetCell(column, 1, text);
        ASSERT_TRUE(lines->CellExit(column, 1, 1, nextColumn, nextRow)) << field << " " << Shown().toStdString();
    };
    lines->CurrentRow = 1;
    ASSERT_NO_FATAL_FAILURE(type(lf::kKind, u"P"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kProductSearchCode, u"ROSA AVALA"_s));
    // Leaving the search code cell must have filled product and packaging in the model's row;
    // neither was typed.
    EXPECT_EQ(lines->Model().Rows().Read(1).Trimmed(lf::kProduct), u"1"_s);
    EXPECT_EQ(lines->Model().Rows().Read(1).Get(lf::kPackaging), u" 566"_s) << "the product's load";
    ASSERT_NO_FATAL_FAILURE(type(lf::kPackages, u"40"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kUnitPrice, u"0.35"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kFirstCart, u"1"_s));
    lines->Model().RecomputeOrderLines();
    EXPECT_TRUE(lines->SaveAll()) << Shown().toStdString();
    // ORDREG holds company and order number joined in one key field, where ORDER has them in two.
    const QString lineKey = u"001"_s + number;
    EXPECT_EQ(Stored(u"ORDREG"_s, {{lf::kOrderKey, lineKey}, {lf::kLineNumber, u"  1"_s}}, lf::kPackages).trimmed(),
              u"40"_s)
        << Shown().toStdString();
}

}  // namespace
