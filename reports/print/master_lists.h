#pragma once

// The lists of master data on the layout engine, each a print job in a
// child window of its own that offers the screen or the printer, opens its
// form layout (layout code "ALG") over the job's tables and prints one
// detail section per record; the layout's table fields read the tables'
// current records.
//
//   TProducten       "Producten", form "OV_PROD" over PROD and KEUZE: per
//                    selected product kind (the record selection over
//                    KEUZE, in key order) section 6 (answer 15 "J"), 7, then
//                    per product of that kind in number order 2 and 8
//                    (answer 15 "J"); a kind is closed with section 4, the
//                    last with 5. Program values 1 the kind code, 2 its
//                    description (KEUZE "PRDSOORT").
//   TFusten          "Overzicht Fusten", form "OV_FUSTEN": every FUST record
//                    in code order, section 2; closing section 5.
//   TMedewerkers     "Overzicht Medewerkers", form "OV_MEDW": every MEDE
//                    record in code order, section 2; closing section 5.
//   TDrukSelRelType  "Relaties per Relatietype", form "RELRELTP": the
//                    relations of relation type answer 23, by search code
//                    and number, section 2; KEUZE stands on the type's own
//                    record ("RELTYPE ").
//   TDrukSelMailCd   "Relaties per Mailingcode", form "RELMCD": the RELMCD
//                    records of mailing code answer 24, by relation number,
//                    section 2 for each whose relation still exists; MAILCD
//                    stands on the code's own record.
// The two relation lists set program value 1 to the working date
// ("dd-mm-yy"). A record the layout looks for that does not exist leaves
// its table past the end, so its fields print empty.
//
// The order of the records is made here from the fields rather than taken
// from an index number: the index numbers of PROD, RELATIE and RELMCD
// differ between data directories, and a wrong index would list the wrong
// records in silence.
//
// Esc (or closing the window) while printing: the packaging and employee
// lists stop before the next record and end with the layout's abort line;
// the product list stops before the next product kind and the relation
// lists print to the end, both closing as if complete. An aborted run shows
// the output menu again; a printer run that ended closes the window.
//
// Window thread only; the job is owned by its window.

#include "printing/jobs/general_document.h"

#include <QStringList>

#include <memory>

// The frame every list prints in; a member writes Walk.
class TStamLijstDruk : public TDrukAlgemeenMetSelectie {
    Q_OBJECT
public:
    TStamLijstDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind, std::unique_ptr<TDbfTb> selection);

    void DoeAfdruk(int outputKind) override;

    // Records printed with section 2 by the last run (tests and the busy
    // window's count).
    int PrintedRecords() const { return m_printed; }

protected:
    // Selects indexes and stands the looked-up tables on their records.
    virtual void PositionTables() { }
    virtual void SetProgramValues() { }
    // Prints the records and closes the document's last page.
    virtual void Walk() = 0;
    // Whether the busy window shows the output kind's text and the title.
    virtual bool ShowsProgressText() const { return true; }

    // The detail section of one record; counts it.
    void PrintRecord();
    // The closing section 5 filled to the footer line (the abort line for an
    // aborted list); a list that printed no record gets the section alone.
    void CloseList(bool aborted);
    // Stands a table on the record with the key of its first index, or past
    // the last record when there is none.
    static void PositionOrPassEnd(TDbfTb *table, const QStringList &key);
    // Every record of a table that is in use, in the order of its first
    // index, section 2 each; Esc stops before the next record and the closing
    // section then carries the abort line.
    void WalkWholeTable(int tableId);

    int m_printed = 0;
};

class TProducten : public TStamLijstDruk {
    Q_OBJECT
public:
    TProducten(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Producten"); }
    QString GetFormCode() const override { return QStringLiteral("OV_PROD"); }
    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;

protected:
    void Walk() override;

private:
    // The selected product kinds, trimmed, in the selection's key order.
    QStringList SelectedKinds();
};

class TFusten : public TStamLijstDruk {
    Q_OBJECT
public:
    TFusten(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht Fusten"); }
    QString GetFormCode() const override { return QStringLiteral("OV_FUSTEN"); }

protected:
    void Walk() override;
    bool ShowsProgressText() const override { return false; }
};

class TMedewerkers : public TStamLijstDruk {
    Q_OBJECT
public:
    TMedewerkers(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Overzicht Medewerkers"); }
    QString GetFormCode() const override { return QStringLiteral("OV_MEDW"); }

protected:
    void Walk() override;
    bool ShowsProgressText() const override { return false; }
};

class TDrukSelRelType : public TStamLijstDruk {
    Q_OBJECT
public:
    TDrukSelRelType(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Relaties per Relatietype"); }
    QString GetFormCode() const override { return QStringLiteral("RELRELTP"); }

protected:
    void PositionTables() override;
    void SetProgramValues() override;
    void Walk() override;
};

class TDrukSelMailCd : public TStamLijstDruk {
    Q_OBJECT
public:
    TDrukSelMailCd(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
        quint16 kind = 1, std::unique_ptr<TDbfTb> selection = nullptr);

    void DeclareTables() override;
    QString GetTitle() const override { return QStringLiteral("Relaties per Mailingcode"); }
    QString GetFormCode() const override { return QStringLiteral("RELMCD"); }

protected:
    void PositionTables() override;
    void SetProgramValues() override;
    void Walk() override;
};

// The packaging or employee list as the main window opens it: in the window
// with output kind 1, no answers, the caption as title and the main window
// as maker. The job, or none when its window closed (a table that could not
// be opened).
TAlgWrkr *OpenPackagingList(TAlgChldVen *window, QWidget *maker, int top, const QString &caption);
TAlgWrkr *OpenEmployeeList(TAlgChldVen *window, QWidget *maker, int top, const QString &caption);
