#pragma once

// The picking lists ("Raaplijst", form "RAAPLIJST"): what the nursery staff
// collect for delivery.
//
// TRaaplDruk prints over a range of delivery dates (answers 12 and 13):
// mode 1 one list line per order line, mode 2 totals per delivery date, time
// and description, mode 3 totals per description, packaging and pieces per
// package over the selected orders (layout "PFI"). TRaaplDrukOrd prints the
// lines of the selected orders, each order on a new page. Answer 86 "N"
// lists only pieces not yet on a list printed on paper.
//
// The lines are chosen once per run. The order lines window's list with an
// explicit printer prints on that printer and then on the layout's own; both
// passes show the same lines, and only after the run are the listed lines
// counted as put on a list (picking_lists::MarkLinesListed). Only a run to
// paper counts: the screen and PDF change nothing.
//
// Program values and sections are described in picking_list_documents.cpp.
// Window thread only; the job's window owns the job.

#include "orders/picking_lists.h"
#include "printing/jobs/general_document.h"

#include <map>
#include <vector>

class TRaaplAlgemeenDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TRaaplAlgemeenDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                       int mode, std::unique_ptr<TDbfTb> selection = nullptr, TDoneCallback done = {},
                       const QString &printerCode = QString());

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Raaplijst"); }
    QString GetFormCode() const override { return QStringLiteral("RAAPLIJST"); }
    bool SupportsPdf() const override { return true; }
    QString GetLayoutCode() const override { return QStringLiteral("ALG"); }
    // The pick lists have no layout of their own for PDF: it takes the
    // printer's layout.
    void StartPrint(int outputKind) override;

    int Mode() const { return m_mode; }
    bool OnlyNew() const;
    // The printer output kind: the run that puts lines on a list.
    static constexpr int kPrinterKind = 2;

    // Prints the current order's line (the lines table stands on it) with
    // the pieces counted when it was chosen.
    void PrintPickLine(const picking_lists::TPickLine &line, bool useDescription);

protected:
    bool OpenLayout(int outputKind);
    // The order's tables positioned: delivery location, buyer, employee and
    // contact.
    void PositionOrderTables();
    // Remembers a line printed on paper (once, also over two passes).
    void NoteListed(const picking_lists::TPickLine &line);
    void MarkListedLines();

    std::vector<picking_lists::TPickLine> m_listed;
    int m_mode = 1;
};

class TRaaplDruk : public TRaaplAlgemeenDruk {
    Q_OBJECT
public:
    using TRaaplAlgemeenDruk::TRaaplAlgemeenDruk;

    QString GetLayoutCode() const override;
    void DoeAfdruk(int outputKind) override;

    // One totals line: PV5 description, PV6 packaging, PV16 packages, PV18
    // pieces per package; section 7.
    void PrintTotalLine(const QString &description, const QString &packaging, double piecesPerPackage,
                        double packages);

private:
    struct TSortRef {
        QString company;
        QString orderNumber;
        QString lineNumber;
    };
    void AddLineToSortTable(int mode);
    void PrintTotals(int mode);

    // The sort table: the three grouping values (padded, joined) to the
    // lines of that group in the order they were added.
    std::map<QString, std::vector<TSortRef>> m_sortTable;
};

class TRaaplDrukOrd : public TRaaplAlgemeenDruk {
    Q_OBJECT
public:
    using TRaaplAlgemeenDruk::TRaaplAlgemeenDruk;

    void DoeAfdruk(int outputKind) override;
    // The passes of the last run (1, or 2 with an explicit printer on paper).
    int Passes() const { return m_passes; }

private:
    int m_passes = 0;
};

// The pick list of the order lines window's "Raaplijst": asks for the whole
// list or only the new lines, then prints the order's list in a job window
// of its own (a job still running is brought to the front instead). Installed
// as the order lines' pick-list job; other jobs go to the hook installed
// before it.
void InstallOrderPickListJob();
