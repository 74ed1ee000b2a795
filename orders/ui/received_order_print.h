#pragma once

// TOrderBonDruk: the print of orders received electronically (FlorEcom),
// "Electronisch ontvangen Orders", form "FLECORD", layout "ALG": per
// selected received order (FEORD keys company, order identification and
// buyer GLN) its lines with their sorting characteristics, remark and
// packaging instructions.
//
// Menu: 1 "Alle regels op scherm", 2 "Geaccepteerde regels op scherm", 3
// "Alle regels afdrukken", 4 "Geaccepteerde regels afdrukken", and to PDF 5
// "Alle regels naar PDF", 6 "Geaccepteerde regels naar PDF". Accepted lines
// are those with status "G" or "B". Mode 2 prints all lines at once.
//
// Program values: PV1-PV4 the line's values of the VBN product's sort codes
// at positions 1-4; PV5 the cart kind ("STW", "DC" or its number); PV6 the
// name of the relation with the buyer's GLN (party 0), PV7 and PV8 that
// party's first contact name and telephone, PV9 the name of the relation
// with the sender's GLN, PV10 the name of the delivery party's relation
// (party 1), PV11 the text of a text line, PV12 and PV13 fields 20 and 21
// of the buyer's relation, PV14 the name of the sales agent's relation
// (party 3) and PV15 its contact name; PV16 the unit ("Stuk", "Fust",
// "Laag", "Kar " or its number). Sections: 2 a line, 6 a text or packaging
// instruction under it, 5 the end of each order. The layout's own fields
// read FEORD, FEORDR, FEORDRC (the line's first party), PROD and RELATIE.
//
// Nothing is written: a line without parties has its FEORDRC fields blank
// for the layout (a free record, released after the line).
//
// Window thread only; the job's window owns the job.

#include "printing/jobs/general_document.h"

class TOrderBonDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    // selection: a TRcSlTb over FEORD.
    TOrderBonDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                  int mode, std::unique_ptr<TDbfTb> selection = nullptr, TDoneCallback done = {});

    static constexpr int kAllOnScreen = 1;
    static constexpr int kAcceptedOnScreen = 2;
    static constexpr int kAllPrinted = 3;
    static constexpr int kAcceptedPrinted = 4;
    static constexpr int kAllToPdf = 5;
    static constexpr int kAcceptedToPdf = 6;

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Electronisch ontvangen Orders"); }
    QString GetFormCode() const override { return QStringLiteral("FLECORD"); }
    bool SupportsPdf() const override { return true; }
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    bool PrintImmediately() const override { return m_mode == 2; }
    int ImmediateOutputKind() const override { return kAllPrinted; }
    void StartPrint(int outputKind) override;
    void FinishPrint() override;
    // entry: the menu entry (1-6).
    void DoeAfdruk(int entry) override;

    int Mode() const { return m_mode; }

    // The texts of a line's unit (FEORDR 10) and cart kind (FEORDR 20).
    static QString UnitText(const QString &unit);
    static QString CartKindText(const QString &kind);

private:
    void PrintOrder(const QString &orderKey, bool acceptedOnly);
    void PrintLine(const QString &lineKey);

    int m_mode = 1;
    int m_entry = 1;
};

// Prints one received order (the received-order window's print, mode 10):
// opens the job in a new child window of the owner with a selection holding
// the order. False when the job could not be started.
bool StartReceivedOrderPrint(QWidget *owner, const QString &company, const QString &orderId,
                             const QString &buyerGln, int mode = 10);
