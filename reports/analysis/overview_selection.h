#pragma once

// The saved overview selections as the selection editor (TOvzkMut,
// reports/analysis/ui/overview_selection_window.h) keeps them: the rules of
// its fields that need no window, and the lists of a selection in OVERZS.
//
// An OVERZS line is (overview number, kind, running number, key): kind "V"
// a sales method (the KEUZE list "VERKWZ_S" and the code), "L" an auction
// centre (LOCATIE auction + location), "R" a relation, "P" a product, "T" a
// crop; each key part padded to its field's width and in capitals. The
// running numbers of one overview and kind are 1, 2, 3 ... without gaps.
//
// The caller opens OVERZS; the routines leave its index as they found it.
// Errors of the table layer reach the caller. Window thread only.

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDbfTb;

namespace overview_selection {

// The lists of a selection in the order they are written: kind letter,
// the table the keys come from, the OVERZK field that shows the count.
struct TSelectionKind {
    QChar kind;
    int tableId;
    int countField;
};
const std::vector<TSelectionKind> &SelectionKinds();

// The KEUZE list of the sales methods (padded to KEUZE field 1's width).
inline constexpr const char *kSalesMethodList = "VERKWZ_S";
// The KEUZE list of the sort orders.
inline constexpr const char *kSortOrderList = "OVZSRT  ";
// The layout form of the revenue overview.
inline constexpr const char *kLayoutForm = "OVZSAMENST";
// The description field 1 shows for a number that has no selection yet.
inline constexpr const char *kNewSelection = "(nieuw overzicht selectie)";

inline constexpr const char *kCalendarYearMessage =
    "Bij deze lay-out moet de opgegeven datum binnen 1 (kalender)jaar vallen.";
inline constexpr const char *kDateSortMessage = "Sorteren op datum is niet mogelijk bij deze lay-out.";
inline constexpr const char *kRelationMergeMessage = "Samenvoegen op Relaties is niet mogelijk bij deze lay-out.";
inline constexpr const char *kProductMergeMessage = "Samenvoegen op Producten is niet mogelijk bij deze lay-out.";
inline constexpr const char *kNoHeaderLinesMessage = "0 regels geeft een leeg overzicht en is daarom niet toegestaan.";

// The layouts that compare with the year before ("2JR", "2JP", "2JC").
bool IsTwoYearLayout(const QString &layout);
// Layouts that cannot be sorted on the date.
bool RefusesDateSort(const QString &layout);
// Layouts that cannot merge relations, products.
bool RefusesRelationMerge(const QString &layout);
bool RefusesProductMerge(const QString &layout);
// False when both dates are valid and lie in different years; true when
// one is blank or not a date (their own checks catch that).
bool SameCalendarYear(const QString &from, const QString &to);

// The keys of the lines of one kind in their running order; a key for which
// exists answers false is passed over (its record was deleted since).
QStringList ReadSelectionKeys(TDbfTb &lines, const QString &overviewNumber, QChar kind,
                              const std::function<bool(const QString &key)> &exists = {});
// Writes the keys as lines 1..n of the kind (a line of that number is
// overwritten) and deletes the lines of the kind numbered above n.
void WriteSelectionKeys(TDbfTb &lines, const QString &overviewNumber, QChar kind, const QStringList &keys);
// Deletes every line of the overview, of every kind.
void DeleteSelectionLines(TDbfTb &lines, const QString &overviewNumber);

} // namespace overview_selection
