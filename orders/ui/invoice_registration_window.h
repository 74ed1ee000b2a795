#pragma once

// TOrdKRegistrTbl: the registration list of invoices ("Orderregistratie -
// Facturen"): the unpaid invoices of one sales method (answer 59) with their
// payment mark, payment date and remark to fill in, the days outstanding,
// and the archived invoice behind the button of the invoice number. The
// rows come from orders/order_registration.h. Owned by its child window.
// Window thread only.

#include "windows/ui/table_browse.h"

#include <QPointer>
#include <QStringList>

namespace order_registration {
struct TInvoiceRegistrationRow;
}

class TOrdKRegistrTbl : public TAlgTbl {
    Q_OBJECT
public:
    TOrdKRegistrTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &answers, quint16 kindWord,
        const QString &caption, int left, int top, TBrowseChosen onChosen);

    bool DefineColumns();
    bool LoadRows();
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    bool SaveAll() override;
    // Opens the archived invoice of the row (the window opened earlier comes
    // to the front while it is open).
    void ShowInvoice(int row);

    // Columns (0-based).
    static constexpr int kOrderColumn = 0;
    static constexpr int kInvoiceColumn = 1;
    static constexpr int kMarkColumn = 2;
    static constexpr int kDateColumn = 3;
    static constexpr int kRemarkColumn = 4;
    static constexpr int kInvoiceDateColumn = 5;
    static constexpr int kDaysColumn = 6;
    static constexpr int kBuyerColumn = 10;
    static constexpr int kCompanyColumn = 13;
    static constexpr int kLoadedMarkColumn = 14;
    static constexpr int kLoadedDateColumn = 15;
    static constexpr int kShownColumns = 13;

    TAlgChldVen *InvoiceWindow() const { return m_invoiceWindow.data(); }

private:
    order_registration::TInvoiceRegistrationRow RowOf(int row);

    QStringList m_answers;
    QPointer<TAlgChldVen> m_invoiceWindow;
};

// Opens the list for the answers of the question window (answer 59 the
// sales method); none when it could not be opened.
TAlgChldVen *OpenInvoiceRegistration(QWidget *owner, QWidget *maker, const QStringList &answers,
    int left, int top, TBrowseChosen onChosen);
