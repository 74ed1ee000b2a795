#pragma once

// TDagAfsDruk: the auction day statements of the current company as a
// printed overview ("Dagafschriften", form "DAGAFS", layout "ALG") on the
// screen or the printer. The consignments (DAGPTY) of the period are walked
// by sale date and auction code and grouped by sale date and, within a date,
// by auction centre and price instrument; each group ends with a subtotal
// (section 9) and each date with a total (section 10).
//
// Answers: 12 and 13 the period (both blank: the day before yesterday up to
// today), 14 the price instrument ("*" every one), 15 "J" to print the
// buyer lines of clock consignments, 25 a buyer, 101 a company location,
// 127 the grower's administration number at the auction. The record
// selection holds the auction centres (LOCATIE keys) to print.
//
// Sections and program values: 6 the date heading; 7 the centre heading
// (2 the centre's place name); 2 a clock consignment (3 stems per unit of
// its first buyer line, 13 the product description, 8, 9, 14, 15 the sort
// values, 16 the registration code); 8 a buyer line of a clock consignment
// and 11 of another consignment (3 its stems per unit, 4 its auction time);
// 9 the subtotal (5 amount, 6 units, 7 stems, 17 price per stem); 10 the
// date total (18, 19, 20, 21 likewise); 1 and 12 the period as long dates.
// Figures are right-aligned in 8 positions; a price over zero stems is
// empty.
//
// Output kind 3 writes the same walk as the workbook "Dagafschriften.xlsx"
// (one sheet "Dagafschriften": the title in row 1, the period in row 2, the
// 27 column headings in row 4, the data from row 6, with "Subtotaal" and
// "Totaal" rows) in the company's import/export folder (BEDRF field 67; the
// temporary folder when the company has none) and opens it. Figures go in
// as numbers; codes with leading zeros stay text.
//
// Mode 2 is the automatic run (the main window's timer): it prints at once,
// for every company, the consignments of the last three days not yet
// printed (DAGPTY field 51 "N") that the system settings ask for (INSTEL 33
// provisional, 34 definitive statements), one document per company, and with
// INSTEL 13 the company's rejected consignments (field 26 "N") in the list
// "DAGAFFP"/"ALG" with the order line delivered under the same delivery note
// (section 2; values 1, 2 the period, 3 the product, 5-9 the consignment's
// sort values and registration code, 10 its stems per unit, 11 the VBN code
// of the line's product, 13-21 the line's sort values, 22 its registration
// code). Only an order line of the company itself counts. Everything in that
// list is marked printed as well. Its progress shows in a status panel of
// the main window, whose own text comes back at the end.
//
// Printer output marks the consignments it printed (DAGPTY field 51 "J"),
// but only once the document was ended without an abort: a print that never
// came out leaves nothing marked that nobody has on paper. Screen output
// changes no data.
//
// Window thread only.

#include "dataforms/excel_workbook.h"
#include "printing/jobs/general_document.h"

#include <QStringList>

#include <functional>

// The status panel an automatic run shows its progress in.
struct TDayStatementStatusPanel {
    std::function<QString()> text;
    std::function<void(const QString &)> setText;
};

class TDagAfsDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TDagAfsDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Dagafschriften"); }
    QString GetFormCode() const override { return QStringLiteral("DAGAFS"); }
    void DoeAfdruk(int outputKind) override;
    // "Overzicht op Scherm", "Afdrukken Dagafschriften", "Exporteren
    // Dagafschriften".
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;

    // The workbook the last export wrote; empty when it wrote none.
    const QString &WorkbookFile() const { return m_workbookFile; }
    static QString WorkbookName() { return QStringLiteral("Dagafschriften.xlsx"); }

    // Mode 2: the run starts in Start, at once, on the printer.
    bool PrintImmediately() const override { return m_automatic; }
    int ImmediateOutputKind() const override { return 2; }
    bool Automatic() const { return m_automatic; }
    void SetStatusPanel(TDayStatementStatusPanel panel) { m_panel = std::move(panel); }

    // The consignment numbers (DAGPTY field 1) marked printed by the last run.
    const QStringList &MarkedConsignments() const { return m_marked; }

private:
    struct TTotals {
        double amount = 0;
        double units = 0;
        double stems = 0;
    };

    void AutomaticRun();
    void PrintCompanyAutomatically(const QString &from, const QString &to);
    void PrintRejectedList(const QString &from, const QString &to);
    void FindDeliveredOrderLine(TDbfTb *consignments);
    bool PassesAnswerFilters(TDbfTb *consignments) const;
    bool WantedAutomatically(TDbfTb *consignments) const;
    void ShowDots(const char *text);
    void Walk(const QString &from, const QString &to);
    bool PrintConsignment(TDbfTb *consignments);
    void CloseGroup();
    void PrintDateTotal();
    QString Description(TDbfTb *consignments);
    QString FirstStemsPerUnit(const QString &consignment);
    void PositionRelation(const QString &relation);
    void MarkPrinted();
    // Sections are printed, and rows written, only for their own output.
    void Section(int section);
    bool ToWorkbook() const { return OutputKind() == 3; }
    void Cell(int column, const QString &text);
    void NextRow(int rows = 1) { m_row += rows; }
    void WorkbookHead(const QString &from, const QString &to);
    void ConsignmentCells(TDbfTb *consignments, const QString &description);
    void TotalRow(const char *caption, const TTotals &totals);
    bool SaveWorkbook();

    bool m_automatic = false;
    bool m_printProvisional = false;
    bool m_printDefinitive = false;
    bool m_listRejected = false;
    int m_dots = 0;
    TDayStatementStatusPanel m_panel;
    QStringList m_rejected;
    QStringList m_centres;
    QStringList m_toMark;
    QStringList m_marked;
    QString m_company;
    QString m_previousDate;
    QString m_previousCentre;
    QString m_previousInstrument;
    TTotals m_group;
    TTotals m_date;
    bool m_groupOpen = false;
    TWorkbookContent m_sheet;
    QString m_workbookFile;
    int m_row = 1;
    bool m_sheetStarted = false;
};

// The name of a price instrument: "K" "Klok", "B" "Bemiddelingsbureau", "A"
// "Administratief", any other an empty text.
QString PriceInstrumentName(const QString &instrument);
