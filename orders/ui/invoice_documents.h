#pragma once

// The invoice documents on the layout engine: the invoice per order
// (TFactDruk, form "FACTUUR") and the reprint of an archived invoice
// (TArchiefFactuurDruk, form "ARCFAK").
//
// TFactDruk is the one order document that changes data. A run to paper or
// PDF numbers each selected order that has no invoice number yet from the
// company counter "FAK" (stored at once), fixes the invoice date (asking
// when the program was started on another day), stores amount, date,
// discount and VAT percentages in the order header and keeps the printed
// pages of the last pass in the invoice history ARCFAK; a screen run
// numbers nothing and stores only the invoice amount. A run whose layout
// cannot be opened stores and numbers nothing. An aborted run stores
// nothing more for the invoice being printed (it keeps a number it got).
//
// Program values and sections of the layout are listed in invoice_documents.cpp.
// The done callback receives the last invoice number (blanks when none).
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

#include <QDate>

class TFactDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    using TDrukAlgemeenMetSelectie::TDrukAlgemeenMetSelectie;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Facturen"); }
    void Prepare() override;
    QString GetFormCode() const override { return QStringLiteral("FACTUUR"); }
    bool SupportsPdf() const override { return true; }
    QString GetLayoutCode() const override;
    void DoeAfdruk(int outputKind) override;

    // The invoice number handed to the done callback.
    const QString &ResultText() const { return m_doneText; }

private:
    struct TRun;
    void PrintOrder(TRun &run, const QString &company, const QString &orderNumber, int pass);
    void ArchiveInvoice(TRun &run);
    void StoreInvoice(TRun &run, double total, double discount);

    QString m_archiveCompany;
    QString m_archiveDate;
    QString m_archiveOrder;
    QString m_archiveInvoice;
    QString m_archiveBuyer;
    QString m_archiveReference;
    int m_requestedKind = 1;
};

class TArchiefFactuurDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    using TDrukAlgemeen::TDrukAlgemeen;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Archief-Factuur"); }
    QString GetFormCode() const override { return QStringLiteral("ARCFAK"); }
    void DoeAfdruk(int outputKind) override;
};
