#pragma once

// TVoorraadDruk: the stock list "Overzicht Voorraad" (question-window
// function 36), one line per product in search-code order on the form
// "VOORRD" (layout "ALG"): section 2 per product with PROD on the product
// and RELATIE on its supplier (an empty record when the supplier no longer
// exists), program value 1 the time of the run, closing section 5.
//
// Answer 43 "J" lists every product, any other answer only those with stock
// above 0. Products without a search code are not listed; the walk ends at
// the first product without a number.
//
// Window thread only.

#include "printing/jobs/general_document.h"

class TVoorraadDruk : public TDrukAlgemeen {
    Q_OBJECT
public:
    TVoorraadDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht Voorraad"); }
    QString GetFormCode() const override { return QStringLiteral("VOORRD"); }
    void DoeAfdruk(int outputKind) override;

private:
    void Body();
};
