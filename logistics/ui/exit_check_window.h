#pragma once

// TfrmUitgangscontrole ("Uitgangscontrole"): the orders of the current
// company that wait for the exit check, the barcode field the scanner types
// into (keyboard input, Enter ends a barcode), and the print server that
// prints the queued carts' delivery notes every second while it is on. The
// main window opens it modally. The work is TExitCheck's
// (logistics/exit_check.h).
//
// Actions: "Scannen aan (F3)", "Scannen uit (F4)", "Afdrukken (F5)", the
// check boxes "EAB verzenden na scannen (F6)", "Uitgesteld afdrukken
// aanvoerbrieven (F7)" (hand-held only; nothing reads it) and "Printserver",
// and "Sluiten". In hand-held mode (GetGlobalsQZT().HandHeldMode) the window
// shows only pnlHandHeld: its own grid on the same order list, its own
// barcode field and scan message, and buttons for the actions; it has no
// border, is maximised and stands at 0,0. Both barcode fields scan the same
// way and the message shows in both scan labels.
//
// Showing raises std::runtime_error("PlonixKweker tabellen konden niet
// geopend worden.") when the tables cannot be opened. Window thread only.

#include "dataforms/ui/grid_form.h"
#include "logistics/exit_check.h"

#include <QString>

#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class TGridDataSet;
class TcxGridDBTableView;

class TfrmUitgangscontrole : public TQGridForm {
public:
    explicit TfrmUitgangscontrole(QWidget *parent = nullptr);
    ~TfrmUitgangscontrole() override;

    // Opens the tables and loads the order list (the window's show).
    void FormShow();
    void LoadOrders();
    // Enter in the barcode field.
    void edtBarcodeEnter();
    void aScannenAanExecute();
    void aScannenUitExecute();
    void aAfdrukkenExecute();
    void aPrintserverExecute();
    void PrintServerTimerTimer();

    // The print of one queued cart; the print job in mode 16 unless a test
    // puts its own.
    TExitCheck::TPrintCart PrintCart;

    TGridDataSet *cdsUitgContr = nullptr;
    QFrame *pnlScan = nullptr;
    QLineEdit *edtBarcode = nullptr;
    QLabel *lblScanMessage = nullptr;
    // The hand-held layout; null on a desktop.
    QFrame *pnlHandHeld = nullptr;
    TcxGridDBTableView *grdHandHeld = nullptr;
    QFrame *pnlScanHandHeld = nullptr;
    QLineEdit *edtBarcodeHandHeld = nullptr;
    QLabel *lblScanMessageHandHeld = nullptr;
    QAction *aScannenAan = nullptr;
    QAction *aScannenUit = nullptr;
    QAction *aAfdrukken = nullptr;
    QAction *aEABVerzendenNaScannen = nullptr;
    QAction *aUitgesteldAfdrukkenAvbrf = nullptr;
    QAction *aSluiten = nullptr;
    QAction *aPrintserver = nullptr;
    QTimer *PrintServerTimer = nullptr;

    static constexpr int kOrderField = 0;
    static constexpr int kBuyerField = 1;
    static constexpr int kBuyerNameField = 2;
    static constexpr int kToScanField = 3;
    static constexpr int kTotalField = 4;

    TExitCheck &Check() { return *m_check; }

private:
    void BuildHandHeldLayout();
    void ShowScanMessage(const QString &text);
    void FillGrid();
    QString CurrentOrderNumber() const;
    bool MoveToOrder(const QString &orderNumber);
    void RefreshOrderRow(const QString &orderNumber);

    std::unique_ptr<TExitCheck> m_check;
    std::vector<TExitCheckRow> m_rows;
    bool m_scanning = false;
};
