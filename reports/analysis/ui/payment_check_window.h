#pragma once

// TfrmBetalingscontrole ("Betalingscontrole"): what was sold set against
// what the auction settled. Layout 0 ("Openstaande orderregels") lists the
// open order lines of a period with, for the focused line, the day-statement
// consignments of its delivery notes, its carts and the focused
// consignment's buyer transactions; layout 1 ("Afgekeurde dagafschriften")
// lists the rejected consignments of the period with their transactions,
// order lines and carts. Corrections in the grids are written back at once;
// "Hercontrole (F3)" runs the check of the day statements again, "Betalen
// (F4)" and "Goedkeuren (F5)" mark the focused line paid or approved (layout
// 1: the focused consignment approved). A double-click opens the order or
// the day-statement window.
//
// The main window's "&Betalingscontrole" makes a new window each time; it is
// freed when closed. The work is in reports/analysis/payment_check.h; every
// message goes through the message service. Window thread only.

#include "dataforms/ui/grid_form.h"
#include "reports/analysis/payment_check.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QSplitter;
class TAlgChldVen;
class TDbList;
class TDbfTb;
class TcxGridDBTableView;

// The rows of one of the four lists; a posted row is handed to the window
// to be written back.
class TPaymentCheckDataSet : public TGridDataSet {
    Q_OBJECT
public:
    using TWriter = std::function<void(const QVariantList &before, const QVariantList &after)>;
    TPaymentCheckDataSet(const std::vector<TPaymentCheckColumn> &columns, QObject *parent = nullptr);
    TWriter Writer;
    // The row at the cursor; empty without one.
    QVariantList CurrentValues() const;

protected:
    void ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues) override;
};

class TfrmBetalingscontrole : public TQGridForm {
    Q_OBJECT
public:
    explicit TfrmBetalingscontrole(QWidget *parent = nullptr);
    ~TfrmBetalingscontrole() override;

    TPaymentCheckDataSet *cdsOrdReg = nullptr;
    TPaymentCheckDataSet *cdsDagPty = nullptr;
    TPaymentCheckDataSet *cdsKarBel = nullptr;
    TPaymentCheckDataSet *cdsDagBuy = nullptr;
    TcxGridDBTableView *grdDagPty = nullptr;
    TcxGridDBTableView *grdKarBel = nullptr;
    TcxGridDBTableView *grdDagBuy = nullptr;
    QDateEdit *edtDatumVA = nullptr;
    QDateEdit *edtDatumTM = nullptr;
    QComboBox *cbxVerkWijze = nullptr;
    QComboBox *cbxSchermIndeling = nullptr;
    QCheckBox *cbxLegenda = nullptr;
    QLabel *pnlLegenda = nullptr;
    QAction *aHercontrole = nullptr;
    QAction *aBetalen = nullptr;
    QAction *aGoedkeuren = nullptr;

    bool RejectedLayout() const { return m_rejectedLayout; }

    // Opens the tables and loads the period once (the window's show).
    void FormShow();
    // A date, the sales method or the layout changed.
    void PeriodChange();
    void LoadOpenOrderLines();
    void LoadOrderLineDetails();
    void LoadTransactions();
    void LoadRejectedDayStatements();
    void LoadRejectedDetails();
    void aHercontroleExecute();
    void aBetalenExecute();
    void aGoedkeurenExecute();
    void SetLayout(int layout);
    void ShowLegend(bool shown);
    // The double-clicks: the order window of the focused line or cart, the
    // day-statement window of the focused consignment.
    void OpenOrderWindow(TPaymentCheckDataSet *list);
    void OpenDayStatementWindow();

    // The record windows are opened through this; tests put their own.
    using TWindowOpener = std::function<void(
        const QString &className, int tableId, const QStringList &key, quint16 kind, std::function<void()> onClosed)>;
    TWindowOpener OpenWindow;

protected:
    void AfterShow() override;

private:
    TcxGridDBTableView *MakeGrid(TPaymentCheckDataSet *list, const QString &name, const std::vector<int> &columns,
        const std::vector<int> &editable);
    void Fill(TPaymentCheckDataSet *list, std::vector<TPaymentCheckRow> rows);
    void SetCurrentValue(TPaymentCheckDataSet *list, int column, const QVariant &value);
    void PostPending();
    // Runs the check again over the listed consignments (layout 0) or the
    // focused one (layout 1); false when it could not run.
    bool Recheck();
    void TogglePayment(bool approve);
    // The re-check's job window, centred in this window; none when it could
    // not be made (the check then runs without one).
    QPointer<TAlgChldVen> OpenJobWindow();
    // At the top left of the main window's client area, filling it.
    void PlaceInMainClientArea();
    QString FromYmd() const;
    QString ToYmd() const;
    void OpenRecordWindow(
        const QString &className, int tableId, const QStringList &key, quint16 kind, std::function<void()> onClosed);

    std::unique_ptr<TDbList> m_tables;
    TDbfTb *m_orders = nullptr;
    TDbfTb *m_lines = nullptr;
    TDbfTb *m_carts = nullptr;
    TDbfTb *m_lots = nullptr;
    TDbfTb *m_buyers = nullptr;
    TDbfTb *m_relations = nullptr;
    QSplitter *m_split = nullptr;
    QWidget *m_orderPanel = nullptr;
    QWidget *m_lotPanel = nullptr;
    bool m_loading = false;
    bool m_filling = false;
    bool m_rejectedLayout = false;
    bool m_shown = false;
    bool m_abort = false;
};
