#pragma once

// TfrmCentralePostbus ("Centrale Postbus"): the sales orders of an order-
// date range ("Datum vanaf:" .. "Datum t/m:", ten days back to today at
// first) with the actions "Verzenden" (the selected orders into the send
// folder) and "Ontvangen" (the received order files imported). The main
// window opens it modally; the work is TCentralMailbox's
// (logistics/central_mailbox.h).
//
// Showing raises std::runtime_error with "Geen of ongeldige map opgegeven
// voor te verzenden berichten" or "... te ontvangen berichten" when the
// company's EDI send or receive folder is blank or missing.
//
// Window thread only.

#include "dataforms/ui/grid_form.h"
#include "logistics/central_mailbox.h"

#include <QStringList>

#include <memory>

class QAction;
class QLineEdit;
class TGridDataSet;
class TcxGridDBTableView;

class TfrmCentralePostbus : public TQGridForm {
public:
    explicit TfrmCentralePostbus(QWidget *parent = nullptr);
    ~TfrmCentralePostbus() override;

    // The order list, the caption with the mailbox address, the folder
    // checks.
    void FormShow();
    // Reloads the orders of the date range (edtDatumVAChange).
    void Reload();
    void aExporteerExecute();
    void aImporteerExecute();

    // The keys (company + order number) of the selected rows, else of the
    // focused one.
    QStringList SelectedOrderKeys() const;
    TCentralMailbox &Mailbox() { return *m_mailbox; }

    // The lines of the focused order, the sorting rows of its focused line
    // and its carts, below the orders.
    void ShowDetails();
    void ShowSortings();

    TGridDataSet *cdsOrders = nullptr;
    TGridDataSet *cdsLines = nullptr;
    TGridDataSet *cdsSortings = nullptr;
    TGridDataSet *cdsCarts = nullptr;
    TcxGridDBTableView *grdLinesView = nullptr;
    TcxGridDBTableView *grdSortingsView = nullptr;
    TcxGridDBTableView *grdCartsView = nullptr;
    QLineEdit *edtDatumVA = nullptr;
    QLineEdit *edtDatumTM = nullptr;
    QAction *aExporteer = nullptr;
    QAction *aImporteer = nullptr;

private:
    TCentralMailbox::TUserInterface Ui();

    std::unique_ptr<TCentralMailbox> m_mailbox;
    std::vector<QString> m_keys;
    TMailboxOrder m_shown;
};

// A stored "yyyymmddhhnn" (or "yyyymmdd") as "dd-mm-yyyy hh:nn" ("dd-mm-
// yyyy"); zeros give an empty text, anything else stays as it is.
QString StampDisplayText(const QString &stamp);

// Opens the window modally (the main window's "&Centrale Postbus").
void OpenCentralMailboxWindow(QWidget *parent);
