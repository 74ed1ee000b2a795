// The sales forecast window over real order tables: forecast quantities
// summed per buyer and product against what ordinary orders sold, only
// product lines counted, templates never realised, the period inclusive and
// recomputed on every date change; opened for a buyer and a product from
// the order windows; its grid layout kept per user in the embedded Firebird
// settings database.

#include "reports/analysis/tests/revenue_overview_fixture.h"
#include "reports/analysis/ui/sales_forecast_window.h"

#include "dataforms/framework_globals.h"
#include "dataforms/form_saver.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/ui/grid_view.h"
#include "orders/order_neighbours.h"
#include "orders/ui/order_header_window.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace revenue_test;

namespace {

// The week of Monday 4 March 2024.
const QDate kMonday(2024, 3, 4);
const QDate kSunday(2024, 3, 10);

struct TLine {
    int product;
    int quantity;
    const char *kind = "P";
};

class SalesForecastWindowTest : public RevenueOverviewFixture {
protected:
    void SetUp() override
    {
        RevenueOverviewFixture::SetUp();
        TPlonixForm::SetErrorReporter([](const QString &) {});
        // Forecast orders of buyer 101: two in the week (the second on its
        // Sunday) with text and delivery lines beside the product lines,
        // one of buyer 102 and one the day after the week.
        AddSalesOrder(1, 101, u"20240304"_s, true, false,
                      {{1234, 100}, {2345, 50}, {1234, 999, "T"}, {1234, 7, "L"}});
        AddSalesOrder(2, 101, u"20240310"_s, true, false, {{1234, 30}});
        AddSalesOrder(3, 102, u"20240305"_s, true, false, {{2345, 10}});
        AddSalesOrder(4, 101, u"20240311"_s, true, false, {{1234, 5}});
        // What was sold: ordinary orders, a template, a pair never forecast.
        AddSalesOrder(11, 101, u"20240305"_s, false, false, {{1234, 60}, {1234, 11, "D"}});
        AddSalesOrder(12, 101, u"20240310"_s, false, false, {{1234, 40}});
        AddSalesOrder(13, 101, u"20240306"_s, false, true, {{1234, 1000}, {2345, 1000}});
        AddSalesOrder(14, 102, u"20240306"_s, false, false, {{1234, 20}});
        AddSalesOrder(15, 101, u"20240313"_s, false, false, {{1234, 8}});
    }
    void TearDown() override
    {
        TPlonixForm::SetErrorReporter(nullptr);
        RevenueOverviewFixture::TearDown();
    }

    void AddSalesOrder(int number, int buyer, const QString &ymd, bool forecast, bool templ,
                       std::initializer_list<TLine> lines)
    {
        const QString flag = forecast ? u"J"_s : u"N"_s;
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, N(number, 6)}, {4, N(buyer, 6)}, {14, u"FAC"_s}, {21, ymd},
                        {68, templ ? u"J"_s : u"N"_s}, {81, flag}, {82, flag + u"001"_s}});
        int n = 0;
        for (const TLine &line : lines) {
            Add(u"ORDREG"_s, {{1, u"001"_s + N(number, 6)}, {2, N(number, 6)}, {3, N(++n, 3)},
                             {6, N(line.product, 8)}, {13, N(line.quantity, 8)},
                             {26, QString::fromLatin1(line.kind)}});
        }
    }

    static QStringList Rows(const TfrmVerkoopPrognose &form)
    {
        QStringList rows;
        const TGridDataSet &data = *form.cdsPrognose;
        for (int r = 0; r < data.rowCount(); ++r) {
            QStringList values;
            for (int c = 0; c < data.columnCount(); ++c) {
                values << data.Value(r, c).toString();
            }
            rows << values.join(u'|');
        }
        return rows;
    }
    std::unique_ptr<TfrmVerkoopPrognose> Show(const QString &buyer = QString(), const QString &product = QString())
    {
        auto form = std::make_unique<TfrmVerkoopPrognose>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->SetSelection(buyer, product, kMonday, kSunday);
        form->FormShow();
        form->show();
        QApplication::processEvents();
        return form;
    }
};

TEST_F(SalesForecastWindowTest, ForecastAndSoldQuantitiesPerBuyerAndProductOfTheWeek)
{
    std::unique_ptr<TfrmVerkoopPrognose> form = Show();
    EXPECT_EQ(form->windowTitle(), u"Verkoopprognose"_s);
    EXPECT_EQ(form->pnlGridTitel->text(), u"Verkoopprognose"_s);
    const TGridDataSet &data = *form->cdsPrognose;
    ASSERT_EQ(data.columnCount(), 6);
    QStringList labels;
    for (int c = 0; c < data.columnCount(); ++c) {
        labels << data.headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(labels, (QStringList{u"Relatienummer koper"_s, u"Kopernaam"_s, u"Productnummer"_s,
                                   u"Productomschrijving"_s, u"Aantal geprognosticeerd"_s, u"Aantal gerealiseerd"_s}));
    // Buyer 101: 100 + 30 (on the Sunday) of 1234 forecast, 60 + 40 sold
    // (the template's 1000 and the text, delivery and other lines never
    // count); 2345 forecast and not sold. Buyer 102: 2345 forecast; the
    // 1234 it bought was never forecast.
    EXPECT_EQ(Rows(*form), (QStringList{u"101|Bloemen BV|1234|Roos Avalanche|130|100"_s,
                                        u"101|Bloemen BV|2345|Tulp Strong Gold|50|0"_s,
                                        u"102|Plantenhandel|2345|Tulp Strong Gold|10|0"_s}));
}

TEST_F(SalesForecastWindowTest, EveryDateChangeRecomputesAndAPeriodWithoutForecastsIsEmpty)
{
    std::unique_ptr<TfrmVerkoopPrognose> form = Show();
    ASSERT_EQ(form->cdsPrognose->rowCount(), 3);
    // The week after: an ordinary order on the 13th, no forecast.
    form->edtDatumTM->setDate(QDate(2024, 3, 17));
    form->edtDatumVA->setDate(QDate(2024, 3, 12));
    EXPECT_TRUE(Rows(*form).isEmpty());
    form->edtDatumVA->setDate(QDate(2024, 3, 11));
    EXPECT_EQ(Rows(*form), QStringList{u"101|Bloemen BV|1234|Roos Avalanche|5|8"_s});
    form->edtDatumTM->setDate(QDate(2024, 3, 10));
    EXPECT_TRUE(Rows(*form).isEmpty());
}

TEST_F(SalesForecastWindowTest, FromAnOrderTheBuyerAndFromALineAlsoTheProduct)
{
    std::unique_ptr<TfrmVerkoopPrognose> order = Show(N(101, 6));
    EXPECT_EQ(order->pnlGridTitel->text(), u"Verkoopprognose van: Bloemen BV"_s);
    EXPECT_EQ(Rows(*order).size(), 2);
    std::unique_ptr<TfrmVerkoopPrognose> line = Show(N(101, 6), N(1234, 8));
    EXPECT_EQ(line->pnlGridTitel->text(), u"Verkoopprognose van: Bloemen BV voor: Roos Avalanche"_s);
    EXPECT_EQ(Rows(*line), QStringList{u"101|Bloemen BV|1234|Roos Avalanche|130|100"_s});
}

// The order windows reach the forecast through their hooks, which show it
// modally for the order's buyer (and the line's product) and the week of
// the order date.
TEST_F(SalesForecastWindowTest, TheOrderWindowsOpenItModallyForTheWeekOfTheOrderDate)
{
    OrderWindowHooks().showSalesForecast = {};
    OrderNeighbourServices().openSalesForecast = {};
    InstallSalesForecastHooks();
    const auto header = OrderWindowHooks().showSalesForecast;
    const auto lines = OrderNeighbourServices().openSalesForecast;
    OrderWindowHooks().showSalesForecast = {};
    OrderNeighbourServices().openSalesForecast = {};
    ASSERT_TRUE(bool(header));
    ASSERT_TRUE(bool(lines));

    QStringList seen;
    const auto look = [&seen] {
        QTimer::singleShot(0, [&seen] {
            auto *shown = qobject_cast<TfrmVerkoopPrognose *>(QApplication::activeModalWidget());
            if (shown != nullptr) {
                seen << shown->edtDatumVA->date().toString(u"yyyyMMdd"_s) + u'-' +
                            shown->edtDatumTM->date().toString(u"yyyyMMdd"_s) + u'|' + Rows(*shown).join(u';');
                shown->reject();
            }
        });
    };
    look();
    lines(nullptr, N(101, 6), N(2345, 8), kMonday, kSunday);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], u"20240304-20240310|101|Bloemen BV|2345|Tulp Strong Gold|50|0"_s);

    // The header of an order of Wednesday 6 March of buyer 102: its
    // buyer, every product, Monday to Sunday of that week.
    TStrList list;
    list.Put(4, N(102, 6));
    list.Put(17, u"06-03-24"_s);
    list.Put(20, u"20240306"_s);
    look();
    ShowSalesForecastForOrder(nullptr, list);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], u"20240304-20240310|102|Plantenhandel|2345|Tulp Strong Gold|10|0"_s);
}

TEST_F(SalesForecastWindowTest, TheGridLayoutIsKeptPerUser)
{
    TestSettingsDatabase db;
    ASSERT_TRUE(db.Ok());
    TWqkSystemDBSetter setter;
    setter.SetSystemDatabase(&db.Database(), &db.Transaction());
    Globals().UserName = u"JANSEN"_s;
    std::unique_ptr<TfrmVerkoopPrognose> form = Show();
    form->grdMainView->horizontalHeader()->resizeSection(TfrmVerkoopPrognose::kBuyerName, 233);
    form->close();
    form.reset();
    EXPECT_FALSE(db.Rows().filter(u"JANSEN|TfrmVerkoopPrognose|grdMainView"_s).isEmpty())
        << db.Rows().join(u"\n"_s).toStdString();

    form = Show();
    EXPECT_EQ(form->grdMainView->horizontalHeader()->sectionSize(TfrmVerkoopPrognose::kBuyerName), 233);
    form.reset();
    Globals().UserName = u"PIETERS"_s;
    form = Show();
    EXPECT_NE(form->grdMainView->horizontalHeader()->sectionSize(TfrmVerkoopPrognose::kBuyerName), 233);
    form.reset();
    Globals().UserName.clear();
    setter.SetSystemDatabase(nullptr, nullptr);
}

} // namespace
