#pragma once

// The invoice documents on the layout engine: the invoice per order
// (TFactDruk, form "FACTUUR"), the collective invoice that puts the selected
// orders on one invoice (TVerzFact, form "FACTUUR") and the reprint of an
// archived invoice (TArchiefFactuurDruk, form "ARCFAK").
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
// TVerzFact makes one invoice of all selected orders (answer 85: the number
// of an existing collective invoice to print again; answer 42 "S": the
// orders in the order they were selected). Its orders receive number, date
// and discount only after a complete run to paper or PDF; an order of the
// reprinted invoice that is no longer selected is taken off it.
//
// The done callback receives the last invoice number (blanks when none).
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

#include <QDate>

struct TInvoiceRun;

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
    void PrintOrder(TInvoiceRun &run, const QString &company, const QString &orderNumber, int pass);
    void ArchiveInvoice(TInvoiceRun &run);

    QString m_archiveCompany;
    QString m_archiveDate;
    QString m_archiveOrder;
    QString m_archiveInvoice;
    QString m_archiveBuyer;
    QString m_archiveReference;
};

class TVerzFact : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    using TDrukAlgemeenMetSelectie::TDrukAlgemeenMetSelectie;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Verzamelfacturen"); }
    void Prepare() override;
    QString GetFormCode() const override { return QStringLiteral("FACTUUR"); }
    bool SupportsPdf() const override { return true; }
    QString GetLayoutCode() const override;
    void DoeAfdruk(int outputKind) override;

    const QString &ResultText() const { return m_doneText; }

private:
    // The selected orders' keys in the order the invoice lists them.
    QList<QStringList> SelectedOrders(bool selectionOrder) const;
    void TakeOffReprintedOrders(TInvoiceRun &run, const QString &number,
        const QList<QStringList> &selected, bool store, bool &anyPaid, bool &anyExported,
        QString &dateText);
    void ArchiveInvoice(TInvoiceRun &run);

    QString m_archiveCompany;
    QString m_archiveDate;
    QString m_archiveOrder;
    QString m_archiveInvoice;
    QString m_archiveBuyer;
    QString m_archiveReference;
};

class TArchiefFactuurDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    using TDrukAlgemeen::TDrukAlgemeen;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Archief-Factuur"); }
    QString GetFormCode() const override { return QStringLiteral("ARCFAK"); }
    // Also to PDF, on the form's "PDF" layout.
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;
};
