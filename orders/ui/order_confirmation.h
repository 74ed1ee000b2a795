#pragma once

// TOrdBevDruk: the order confirmation ("Orderbevestiging", form "ORDBEV")
// of each selected order, to the screen, the printer, a PDF file, by fax or
// by e-mail. It changes no data.
//
// E-mail goes through the mail printer (TMtmlDrkr): one message per order
// that printed a line, to the buyer's address; a company without e-mail
// address stops the run, a buyer without one skips that order. A fax goes
// through the configured fax command, one fax per order (layout "FAX"); when
// no fax command is set up the run says so and sends nothing; a buyer
// without fax number skips that order.
//
// Program values: 1 and 2 fax-driver codes (empty here: the fax command
// takes the number), 3 packages and 4 pieces of the product lines (blank
// when zero), 9 "T.a.v.: " + contact name. Sections: 2 a product line, 6
// any other line, 7 the totals, 5 the closing of each order.
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

class TOrdBevDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TOrdBevDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
        const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection = nullptr,
        TDoneCallback done = {}, const QString &printerCode = QString());

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Orderbevestiging"); }
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    QString GetFormCode() const override { return QStringLiteral("ORDBEV"); }
    bool SupportsPdf() const override { return true; }
    QString GetLayoutCode() const override;
    void StartPrint(int outputKind) override;
    void DoeAfdruk(int outputKind) override;

    int RequestedKind() const { return m_requestedKind; }
    // Orders mailed or faxed in the last run (their numbers, trimmed).
    const QStringList &SentOrders() const { return m_sentOrders; }

private:
    // Prints one order's document; false when it printed no line.
    bool PrintOrder(const QString &company, const QString &orderNumber);

    QStringList m_sentOrders;
    int m_requestedKind = 1;
};
