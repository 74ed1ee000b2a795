#pragma once

// TfrmVerkoopPrognose ("Verkoopprognose"): per buyer and product, the
// quantity on forecast orders of a period beside what was sold on ordinary
// orders (reports/analysis/sales_forecast.h). The grid is read only; the
// grid form gives it its search, filter, Excel export and the layout kept
// per user. Every change of either date recomputes it.
//
// Opened modally from the main window's menu (no buyer, no product, the
// current week), from the order window (its buyer, the week of the order
// date) and from the order-lines window (also the line's product):
// ShowSalesForecast does the three. InstallSalesForecastHooks gives the
// order windows their entry.
//
// FormShow raises std::runtime_error("PlonixKweker tabellen konden niet
// geopend worden.") when the order tables cannot be opened. Window thread
// only.

#include "dataforms/ui/grid_form.h"

#include <QDate>
#include <QString>

#include <memory>

class QDateEdit;
class TStrList;
class TDbList;
class TGridDataSet;

class TfrmVerkoopPrognose : public TQGridForm {
    Q_OBJECT
public:
    explicit TfrmVerkoopPrognose(QWidget *parent = nullptr);
    ~TfrmVerkoopPrognose() override;

    // Buyer and product in the form of ORDER field 4 and ORDREG field 6,
    // blank for all; an invalid date leaves its box at the current week.
    void SetSelection(const QString &buyer, const QString &product, const QDate &from, const QDate &to);
    void FormShow();
    // The change handler of both date boxes: the grid computed afresh.
    void edtDatumVAChange();

    bool IsReadOnly() const override { return true; }

    TGridDataSet *cdsPrognose = nullptr;
    QDateEdit *edtDatumVA = nullptr;
    QDateEdit *edtDatumTM = nullptr;

    enum TColumn { kBuyer = 0, kBuyerName, kProduct, kProductDescription, kForecast, kRealised };

private:
    std::unique_ptr<TDbList> m_tables;
    QString m_buyer;
    QString m_product;
    bool m_shown = false;
};

// The Monday and Sunday of the week of a date.
void WeekOf(const QDate &date, QDate &monday, QDate &sunday);

// Shows the forecast modally over the parent and returns when it is closed.
// A window that cannot open its tables says so and shows nothing.
void ShowSalesForecast(QWidget *parent, const QString &buyer, const QString &product, const QDate &from,
                       const QDate &to);

// The forecast of an order header (item N = ORDER field N): its buyer, all
// products, the week of the order date.
void ShowSalesForecastForOrder(QWidget *parent, const TStrList &header);

// The order window's "Prognose" and the order-lines window's "Prognose".
void InstallSalesForecastHooks();
