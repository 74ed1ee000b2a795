#pragma once

// Read-only order documents on the layout engine: the order overview
// TDrukOrdOvz ("Overzicht Orders", form "OV_ORDERS"): the orders of a
// delivery-date range (answers 12 and 13) that are not settled, with their
// open lines; the delivery-note overview TAvbrfOverzDruk ("Aanvoerbrieven
// overzicht", form "OV_AVBRF", layout "FLP"): one line per order line of the
// range with its delivery-note data, sort values and quantities, for one
// buyer (answer 25) and one supplying relation (answer 106) when given; and
// the docket reprint TArchiefAfleverbDruk
// ("Archief-Afleverbon", form "ARCAFLB"): the delivery docket of order
// answer 96 as kept in the history ARCBON. Outputs 1 screen, 2 printer,
// 3 PDF (on the form's "PDF" layout).
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

class TDrukOrdOvz : public TDrukAlgemeen {
    Q_OBJECT
public:
    using TDrukAlgemeen::TDrukAlgemeen;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht Orders"); }
    QString GetFormCode() const override { return QStringLiteral("OV_ORDERS"); }
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;

private:
    // The order's open lines (not paid, not folded), with its heading
    // before the first; false when it has none.
    bool PrintOrder(const QString &orderKey);
};

class TAvbrfOverzDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    using TDrukAlgemeen::TDrukAlgemeen;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Aanvoerbrieven overzicht"); }
    QString GetFormCode() const override { return QStringLiteral("OV_AVBRF"); }
    QString GetLayoutCode() const override { return QStringLiteral("FLP"); }
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;

    // A quantity in its column: `decimals` decimals, at least `width` wide;
    // "###" when the rounded value reaches `limit`, blanks for zero when
    // `blankZero`.
    static QString ColumnValue(const QString &stored, int width, int decimals, double limit, bool blankZero);

private:
    // Program values 4 to 31 of the line the tables stand on.
    void PutLineValues();
};

class TArchiefAfleverbDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    using TDrukAlgemeen::TDrukAlgemeen;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Archief-Afleverbon"); }
    QString GetFormCode() const override { return QStringLiteral("ARCAFLB"); }
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;
};
