#pragma once

// TDCSaldoDruk: the overview of the returnable carts and containers that
// relations hold ("Overzicht DC Saldo", form "OV_DCSAL"), to the screen, the
// printer or a PDF file (layout "PDF"). Per selected relation, or for all
// relations together when the selection holds none or every relation: the
// balance before the period, every movement in it in date order (the
// entries of DCSALDO and the orders that carried carts), and the balances
// at the end.
//
// Two balances of eight counters (DC, DC-LB, OZS, EUC, PAL, EUP, EUC-LB,
// STW-LB) are kept: A without the rented entries ("H") and without the
// orders that do not count for the grower's own carts (ORDER field 7 filled,
// or status "G" or "B"); B with them. An entry "L" lowers both, "H" raises
// B, "R" raises both; other kinds print but change nothing in the period
// (before it they count in both). An order lowers the balances by the
// counts of its cart type; a stacking cart ("001") counts its shelves above
// the auction's rent-free number.
//
// Answers: 12 the first and 13 the last date of the period. The entries
// before the company's start date of the administration (BEDRF field 88)
// are left out of a relation's opening balance.
//
// Program values: 1, 2 the dates; 10 to 16 and 21 a balance; 22 a relation
// name; an order line 3 to 9 and 20 its counts, 17 "Order " + number + the
// reference, 23 "L"/"R", 24 "-"/"x"; an entry line 24 "+"/"-". Sections: 2 an
// entry, 6 an order, 10 the opening balance B (all together), 7 the opening
// balance A, 8 and 9 the closing balances A and B.
//
// Started by the question window with the selection of relations; nothing
// is written. Window thread only.

#include "printing/jobs/general_document.h"

#include <array>

class TDCSaldoDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    using TBalance = std::array<double, 8>;

    TDCSaldoDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                 quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr, TDoneCallback done = {},
                 const QString &printerCode = QString());

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht DC Saldo"); }
    QString GetFormCode() const override { return QStringLiteral("OV_DCSAL"); }
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;

    // The balances A and B at the end of the last relation printed.
    const TBalance &ClosingA() const { return m_a; }
    const TBalance &ClosingB() const { return m_b; }

private:
    bool PrintRelation(const QString &relation);
    // The counts of an order by cart type (in the order of TBalance).
    TBalance OrderCounts(TDbfTb *orders);
    void PutBalance(const TBalance &balance);
    void PutRelationName(const QString &relation);
    int FreeShelves(const QString &auctionCode);

    TBalance m_a {};
    TBalance m_b {};
    QString m_company;
    QString m_first;
    QString m_last;
    QString m_start;
    std::array<int, 4> m_freeShelves { -1, -1, -1, -1 };
};
