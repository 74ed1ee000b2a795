#pragma once

// TBestDruk: the printed purchase order ("Bestelling", form "BESTEL",
// layout "ALG") of one order, to the screen, the printer, the fax, by e-mail
// to the supplier, or to a PDF file (layout "PDF"). The purchase-order window
// hands over the order's fields as the answers list (item N = BESTEL field
// N).
//
// The layout reads BEDRF (the current company), BESTEL (the order), RELATIE
// (the supplier), LEVWYZ, BETWIJZE and MEDE (the order's codes) and each
// BSTRGL line in turn (index 5, in the order's own sequence). Every record
// is found by its exact key: a code that does not exist leaves blanks under
// the layout's markers, never a neighbouring record. An order that is not
// stored prints nothing; a supplier that does not exist stops a fax or a
// mail with a message (the nearest supplier would get someone else's order).
//
// Program values: 1 the order date as "d mmmm yyyy", 2 the euro sign.
// Sections: 2 a line, 6 the closing block, 7 the remarks (only when BESTEL
// field 8 or 9 holds text), 5 the footer. The logo of the company (BEDRF 40,
// size 41 x 42 mm) prints at the top left when BEDRF 58 is "J".
//
// A fax goes through the configured fax command (form "BESTELFX" when the
// fax method of the settings is neither "WFX" nor blank). The send status in
// BESTEL field 7 is rewritten on the order's own record only after a run
// that went through: the first letter "A" after printing, the second "F"
// after a fax or a mail; the screen and PDF leave it as it is.
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

class TBestDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    TBestDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
              quint16 kind = 1, const QString &printerCode = QString());

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Bestelling"); }
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;

    // The mail and fax of the last run went out.
    bool Sent() const { return m_sent; }

private:
    // Puts the table (on the index) on the record whose key fields are
    // exactly the values; not found: a blank record under the markers.
    bool Position(int tableId, const QStringList &keys, int indexNr = 1);
    void ReleaseBlankRecords();
    void WriteSendStatus(int outputKind);

    bool m_sent = false;
};
