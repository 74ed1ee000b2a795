#pragma once

// TDrukAfgDagaf: the "Overzicht afgekeurde Aanvoerbrieven", every
// consignment of the current company's auction day statements in a period of
// sale dates that was not approved (DAGPTY field 26 "N"; blank or "J" are
// never listed), on the screen or the printer (form "OV_AFG_DGF", layout
// "ALG").
//
// Answers 12 and 13 are the period, both ends included (given end first,
// they are taken in order); there is no default period. Section 2 prints once per consignment with that consignment as the
// current DAGPTY record, in the order company, sale date, own product
// number; the closing section 5 is filled down to the footer. A record
// without a valid sale date belongs to no period and is passed over. The
// job sets no program values and changes no data: printing does not mark
// anything.
//
// Started by the question window's function 9 and by the main window as the
// report class "TDrukAfgDagaf". Window thread only.

#include "printing/jobs/general_document.h"

class TDrukAfgDagaf : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TDrukAfgDagaf(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht afgekeurde Aanvoerbrieven"); }
    QString GetFormCode() const override { return QStringLiteral("OV_AFG_DGF"); }
    void DoeAfdruk(int outputKind) override;

    // The consignments (DAGPTY field 1, trimmed) the last run listed.
    const QStringList &Listed() const { return m_listed; }

private:
    QStringList m_listed;
};
