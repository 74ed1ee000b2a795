#pragma once

// TDrukVerkOvz: the sales overview "Verkoopoverzicht" (question-window
// function 21): the delivered order lines of a period, grouped by product
// search code, on the form "VERKOVZ" (layout "ALG").
//
// A line counts when its order (of the current company, dated within
// answers 12 and 13, both included) is no template, the line is to be
// delivered ("L" in field 41) and not marked "G" in field 49, and answer 75
// is blank or the line's registration code. The lines are gathered in a
// work table of search code, order key and line number, then printed in
// search-code order: section 2 per line with ORDREG on the line, ORDER on
// its order and RELATIE on the buyer (an empty record when that relation no
// longer exists), section 6 after a group that printed a line, closing
// section 5. Program values: 1 and 2 the period as entered, 3 the time of
// the run. A line and the group's closing section are kept on one page: a
// line that would leave no room for section 6 starts a new page.
//
// Window thread only.

#include "printing/jobs/general_document.h"

class TDrukVerkOvz : public TDrukAlgemeen {
    Q_OBJECT
public:
    TDrukVerkOvz(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Verkoopoverzicht"); }
    QString GetFormCode() const override { return QStringLiteral("VERKOVZ"); }
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    void DoeAfdruk(int outputKind) override;

    // The pages the forced page breaks began (tests).
    int ForcedPageBreaks() const { return m_forcedBreaks; }

private:
    class TPrinter;
    void Collect(TDbfTb *work);
    void Print(TDbfTb *work);

    int m_forcedBreaks = 0;
};
