#pragma once

// The confirmation mail of an order placed in the grower's web shop (IBS),
// the answer such an order gets instead of an order-response message.
//
// TIBSDruk mails the company's web-shop text (BDRMEMO, one detail section 2
// a line with the line as program value 1, form "IBS", layout "EML") from
// the company's e-mail address (BEDRF 8) to the relation's web-shop address
// (RELATIE 59), with the subject company name + " - IBS order referentie " +
// the order's remark. Only when the mail went out is the order stamped
// answered (FEORD 30 "J"); a mail server that is down leaves it "N", and the
// next processing pass tries again.
//
// A company without a web-shop text sends nothing; that is written to the
// message log and the program log (no window), so the grower can find why
// the order stays unanswered.
//
// Answers: 1 the relation of the order's sender, 2 the company, 3 the order
// identification, 4 the buyer's GLN.
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

class QObject;
class TDbfTb;

class TIBSDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    TIBSDruk(
        TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers, quint16 kind);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Emailen IBS order bevestiging"); }
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    QString GetFormCode() const override { return QStringLiteral("IBS"); }
    QString GetLayoutCode() const override { return QStringLiteral("EML"); }
    bool PrintImmediately() const override { return true; }
    int ImmediateOutputKind() const override { return 4; }
    void DoeAfdruk(int outputKind) override;

    // True when the last DoeAfdruk sent the mail.
    bool Sent() const { return m_sent; }

private:
    bool m_sent = false;
};

// Starts the confirmation mail of the order in a job window of its own under
// the owner ("Verzenden IBS bevestigingsmail"); nothing when the order does
// not exist. Never throws: a failure to start is logged.
void SendIbsOrderConfirmation(
    QObject *owner, TDbfTb *orders, const QString &company, const QString &orderId, const QString &buyerGln);

// Gives the order responses the confirmation mail for web-shop orders.
void InstallIbsOrderConfirmation();
