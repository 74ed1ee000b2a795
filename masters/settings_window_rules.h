#pragma once

// The rules of the system settings window (TInstMut) that need no widget:
// the fields of its tab of Excel templates (which depend on the overview
// layouts the installation has), the checks and stored forms of typed
// values, and the refresh of the choice list of directory keys ("DBF_DIRS")
// from the settings file's [BestDirs] lines.
//
// Window thread only where a table is used.

#include "core/lists.h"

#include <QString>

#include <functional>
#include <vector>

class TDbfTb;

namespace settings_window {

inline constexpr const char *kSearchRowsMessage = "U mag maximaal %d regels tonen in het zoekvenster.";
inline constexpr int kMaximumSearchRows = 60;
inline constexpr const char *kNotMediationMessage = "De opgegeven verkoopwijze is geen BB-verkoopwijze";
inline constexpr const char *kNotBoxMessage = "De opgegeven verkoopwijze is geen BOX-verkoopwijze";

// The fields of the tab "Excel sjablonen": 77, then the template fields of
// the overview layouts that exist (each field once), then 38 to 41 and 82.
std::vector<int> ExcelTemplateFields(const std::function<bool(const QString &layoutCode)> &hasOverviewLayout);
// True when FORMLR (the caller's open table or none) holds the layout with
// form code "OVZSAMENST" and the layout code.
bool HasOverviewLayout(TDbfTb *layouts, const QString &layoutCode);

// Field 1: three decimals right-aligned in the width; blank below 0.001.
QString PercentageText(const QString &typed, int width);
// Field 53: numeric and from 5 to 20.
bool IsValidOrderWindowRowCount(const QString &text);
// Fields 119 to 122: at most 60 (a blank counts as 0).
bool IsValidSearchRowCount(const QString &text);
// Field 80: "@" put in front unless there; blank stays blank.
QString FaxDomainText(const QString &typed);
// Field 21: "T" or "B"; anything else becomes "T".
QString DayStatementDateKindText(const QString &typed);

// Removes every choice of the list "DBF_DIRS" from KEUZE and stores one per
// [BestDirs] line (code its first character, description the whole line),
// or, without lines, code "A" with the data directory. Database errors reach
// the caller.
void RefreshDirectoryChoices(TDbfTb &choices, const TStrList &directoryLines, const QString &dataDirectory);

} // namespace settings_window
