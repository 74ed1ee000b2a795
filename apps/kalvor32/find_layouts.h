#pragma once

// The search in all layouts: which memo of a form or label layout holds a
// text, and the report that lists the hits. The report's own layout is not
// stored in a layout table; its marker definitions and lines are made here
// and TFindDrkr prints them as a stored form layout would be printed, at 15
// characters and 6 lines per inch on the printer of column 1.
//
// The report's program values: 1 today as "d mmmm yyyy", 2 the search text,
// 3 the folder of FORMLR, 4 "Formulier" or "Etiket", 5 the layout code, 6
// its number, 7 "Velden" or "LayOut", 8 the first line with a hit
// (right-aligned in 6), 9 "S" on screen and empty on paper: the lines that
// carry marker 17 (the blank lines and the folder line) hide when it is
// empty.
//
// Window thread only (the printer is a layout printer).

#include "printing/engine/layout_printer.h"

#include <QString>
#include <QStringList>

class TDbList;

// The report's field definitions (line n defines marker n) and its layout
// lines ("//KOP" header, "//REGELS" one hit, "//SLOT").
QStringList FindReportDefinitionLines();
QStringList FindReportLayoutLines();

// Match kinds of the search: 1 case-sensitive, 2 not (the text and every
// line compared in upper case).
inline constexpr int kFindMatchCase = 1;
inline constexpr int kFindIgnoreCase = 2;

// The number (from 1) of the first line that contains `text`, 0 when none
// does. For kFindIgnoreCase the caller gives the text in upper case.
int FirstLineContaining(const QStringList &lines, const QString &text, int matchKind);

// The program values of a hit: 4 to 8.
void PutFindHit(TPrgWrds &values, const QString &kindWord, const QString &code, const QString &number,
    bool inDefinitions, int line);

class TFindDrkr : public TFrmlDrkr {
public:
    explicit TFindDrkr(QObject *ownerWindow = nullptr);

    // Takes the definitions and lines instead of a layout record and sets
    // the output up for the choice. Busy (true returned, nothing done) while
    // another job prints; false when the output cannot be set up.
    bool PrepareFromLists(const QStringList &definitions, const QStringList &lines, TDbList *tables,
        int outputKind, bool &busy);
    // The screen's own top margin, in inches.
    void SetTopMargin(double inches);
    // The header starts the first page at once, so that a search without
    // hits still prints it.
    void PrintFirstHeader();

protected:
    bool LoadOpenedLayout(const QString &code, const QString &layoutCode) override;

private:
    QStringList m_listDefinitions;
    QStringList m_listLines;
};
