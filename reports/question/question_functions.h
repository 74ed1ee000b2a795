#pragma once

// The function table of the question window: for each function number (1 to
// 62) the VRAGEN fields it asks in display order, the fields of its right
// column, its search and "Selecteer" buttons, its defaults, help lines,
// prompts, description widths, editor width factors, confirm caption, start
// field and open mode. Data only: the window (ui/question_window.h) builds
// itself from it, and the tests read it as a table.
//
// Two field lists exist for functions 6, 7, 8 and 29, chosen by package
// option 35 (the ask-date-kind switch). Numbers that belong to no menu
// action (3, 15, 22, 46, 47, 49, 50, 52) have no entry.
//
// Pure data and functions; any thread.

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

struct TQuestionFunction {
    int number = 0;
    // Display order.
    std::vector<int> fields;
    std::vector<int> rightColumn;
    std::vector<int> searchButtons;
    std::vector<int> selectButtons;
    // Shown, never edited, and no choice is written into them.
    std::vector<int> displayOnly;
    // Prompts the function replaces (without the " :" the window adds).
    std::map<int, QString> prompts;
    // "Ok", "Verder" or "Afdrukken".
    QString confirmCaption;
    // The field the editor starts on (the first field unless said).
    int startField = 0;
    // 1: a cancel that cleared the window closes it; 0 (functions 40 and 43):
    // the cleared window stays open.
    int openMode = 1;
    // Functions 6, 7, 8, 29 without the switch: the from/to pairs 129-130 ..
    // 135-136 stand on one row each.
    bool numberRangePairs = false;
    // Function 30: the times 7 and 58 beside the dates 12 and 13.
    bool timesBesideDates = false;
    // Function 51: the window twice as high and twice as wide.
    bool doubleSize = false;
    // Function 37: the editor of field 13 as wide as field 59 with its
    // search button.
    bool field13AsWideAs59 = false;
};

// The entry of the function; none for a number without one.
std::optional<TQuestionFunction> QuestionFunction(int number, bool askDateKind);
// The numbers that have an entry, ascending.
std::vector<int> QuestionFunctionNumbers();

// Description widths in characters of the window font (fields not listed
// keep the framework's width) and editor width factors (the dictionary
// width multiplied by the factor). The same for every function.
const std::map<int, int> &QuestionDescriptionWidths();
const std::map<int, double> &QuestionWidthFactors();

// The status-line texts of the function's fields: the general ones first,
// replaced by the function's own.
std::map<int, QString> QuestionHelpLines(int number, bool askDateKind);

// What the defaults are taken from.
struct TQuestionDefaultSources {
    QDate today;
    // The program's working date (function 44, field 30).
    QDate workingDate;
    // INSTEL fields 24, 25, 26, 37, 11, 79 and 127 joined (function 41).
    QString stickerCodes;
    // INSTEL fields 132 and 134 (function 39, fields 50 and 86).
    QString stickerQuantityBasis;
    QString stickerNewOnly;
    // BEDRF fields 69 and 103 of the current company (function 43).
    QString companySwitch69;
    QString companySwitch103;
};

// One default: a text, or a date the window writes in the form its width
// asks for (QuestionDefaultDateWidth).
struct TQuestionDefault {
    int field = 0;
    QString text;
    QDate date;
    // Shown right-aligned in the field's width ("*" of fields 5, 72, 74).
    bool rightAligned = false;
    // A description shown beside the default ("Aanbevolen = Ja").
    QString description;
    // The description comes from this KEUZE list (field 59 "VERKWZ_S").
    QString choiceList;
};
std::vector<TQuestionDefault> QuestionDefaults(int number, bool askDateKind, const TQuestionDefaultSources &sources);

// The Monday of the week of today minus 7 days, and that Monday plus 6.
QDate LastWeekStart(QDate today);
QDate LastWeekEnd(QDate today);

// The width whose form a date default takes: 8 ("dd-mm-yy") except in
// functions 1, 14 and 56 (the field's own width) and for field 30 of
// function 44 (the width of field 57).
int QuestionDefaultDateWidth(int number, int field, int fieldWidth, int field57Width);

// The warning of a selection report started with nothing selected; empty
// for a function that has none.
QString QuestionSelectionWarning(int number);

// Functions 6, 7, 8 and 29: the relation selection is their own and item 66
// of the answers is "V" when the date kind is not asked.
bool IsSalesOverviewFunction(int number);
