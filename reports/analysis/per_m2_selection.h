#pragma once

// The rules of the per-m2 selection window (TOvztmMut,
// reports/analysis/ui/per_m2_window.h) apart from the window: how its fields
// are checked and shown, and how its record is stored. The selection is kept
// in the single record of OVZTM2; its field texts are the answers of the two
// per-m2 reports (reports/print/crop_yield_reports.h):
//
//   1, 2  company location code from, to (blank: every location)
//   3, 4  year-week from, to ("yyyy-ww")
//   5     "J": crops over the location area as well (kind 1)
//   6     "K" buyer, "T" crop, "P" product (kind 1)
//   7     "J": per sale date (kind 1)
//   8, 17 crops, products: "*" or the number selected, right-aligned (kind 2)
//   9-16  sort values 1-4 from, to (kind 2)
//
// QtCore only. Window thread only.

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

inline constexpr const char *kPerM2KindRefused = "Vul een K van koper, een T van teelt of een P van product in.";
inline constexpr const char *kPerM2KindHint = "Toegestane invoer: K - Koper, T - Teelt, P - Product";
inline constexpr const char *kPerM2AllHint = " ( * = Alles )";

// The fields in the order the window shows them: kind 1 per buyer, crop or
// product, kind 2 the weekly totals (10, 12, 14 and 16 in the right-hand
// column beside 9, 11, 13 and 15).
std::vector<int> PerM2MainFields(int kind);
std::vector<int> PerM2RightColumnFields(int kind);

// A location code is blank or starts (after blanks) with a digit, "-" or ".".
bool PerM2LocationCodeValid(const QString &text);

// A week as typed (a week number, "yyyyww", "yyyy-ww" or a date) as
// "yyyy-ww"; blank is the week of today. Empty when there is no such week.
QString PerM2YearWeek(const QString &text);

// The default weeks: the week of a week ago.
QString PerM2DefaultWeek();

// A sort value that starts like a number, trimmed and padded with "0" on
// the left to the width ("5" in 3 is "005"); any other text as it is.
QString PerM2SortValue(const QString &text, int width);

// "*" for all, or the number of selected records, right-aligned.
QString PerM2SelectionText(int selected, int width);

// Leaving the kind (field 6): blank is "K". Refused for anything but "K",
// "T" and "P". For "T" field 5 opens with "N"; for the others it closes
// with "J".
struct TPerM2Kind {
    QString kind;
    bool valid = true;
    QString field5;
    bool field5Open = false;
};
TPerM2Kind PerM2KindExit(const QString &text);

// Stores the texts (item n = field n, item 0 unused) over the first record
// of OVZTM2, or as a new record when the table has none; the record is
// edited with retry. Raises what the table layer raises.
void StorePerM2Selection(TDbfTb &table, const QStringList &texts);
