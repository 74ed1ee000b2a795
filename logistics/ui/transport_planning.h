#pragma once

// TTransPlanning: the planning of the company's orders per selected
// transporter ("Transplanning", form "OV_TR_PL"), to the screen, the
// printer, the fax (one fax per transporter through the fax command, layout
// "FAX"), by e-mail as a workbook "TransPl.xlsx" per transporter, or to a
// PDF file (layout "PDF").
//
// Per transporter the orders it carries in the period, by date and time
// (answer 66 "V": the V date and time of the order, fields 21 and 24; else
// the L date and time, 22 and 25): from answer 12 at answer 7 to answer 13
// at answer 58 ("24:00" when blank). Per order the groups of lines with one
// registration code and trip (answer 102 blank: every trip, else only that
// trip) with their carts; a "DV " order prints its STW carts (lines "P")
// and its DC carts (lines "L") on two lines, any other order the carts of
// its lines "P". Section 2 a line, 7 the first line of a new time within a
// day, 6 the day's closing block, 5 the footer of each transporter.
//
// Program values: 1 first date and start time, 2 last date and end time, 3
// the carts, 4 the transporter's name ("<<Onbekende Relatie>>"), 5 its
// number, 6 the cart type text, 7 the registration code, 8 the time, 11 to
// 13 answers 103, 104 and 66, 14 the trip; 9 and 10 stay empty (the fax
// command takes the number).
//
// The workbook ("Tabel", or the settings' template, INSTEL field 77, as
// .xlsx): the company heading, the period, the column titles in row 11, a
// row per line group from row 12 and the totals of STW, DC and "Overig"
// under them (as numbers: the workbook layer writes no formulas). It is
// mailed from the company's address with the subject "Transportplanning"
// and removed once the mail system took it; a transporter without a valid
// address keeps its workbook in the temporary folder.
//
// Started by the question window with the selection of transporters.
// Nothing is written to the database. Window thread only.

#include "dataforms/excel_workbook.h"
#include "printing/jobs/general_document.h"

class TTransPlanning : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TTransPlanning(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                   quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr, TDoneCallback done = {},
                   const QString &printerCode = QString());

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Transplanning"); }
    QString GetFormCode() const override { return QStringLiteral("OV_TR_PL"); }
    QString GetLayoutCode() const override;
    bool SupportsPdf() const override { return true; }
    void DoeAfdruk(int outputKind) override;

    // The workbook file of a transporter (in the temporary folder).
    static QString WorkbookPath();
    // Transporters whose planning went out by mail or fax in the last run.
    const QStringList &Sent() const { return m_sent; }

private:
    void PlanTransporter(const QString &transporter, int outputKind);
    void WorkbookHeader();
    void WorkbookRow(TDbfTb *orders, const QString &trip, const QString &code, double stw, double dc, double other,
                     const QString &buyerName, const QString &location);
    bool SendWorkbook(const QString &transporter, const QString &address, const QString &searchCode);

    TWorkbookContent m_book;
    int m_row = 12;
    double m_totals[3] = { 0, 0, 0 };
    int m_dateField = 22;
    int m_timeField = 25;
    QString m_first;
    QString m_last;
    QString m_startTime;
    QString m_endTime;
    QString m_trip;
    QString m_companyAddress;
    QStringList m_sent;
};
