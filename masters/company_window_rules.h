#pragma once

// The rules of the company window (TBdrMut) and the company-locations grid
// (TBdrLocTbl) that need no widget: the checks of the typed values and the
// texts they store, the pairs of print and send switches, the tables that
// keep a company from being deleted. The windows (masters/ui) call these and
// show what they answer.
//
// Pure functions over texts unless a routine names a table. Window thread
// only where a table is used.

#include <QString>

class TDbfTb;

namespace company_window {

// The tables (with the field that holds the company number) that keep a
// company from being deleted, in the form the reference check reads.
inline constexpr const char *kCompanyReferences
    = "DAGBUY,12,BESTEL,1,AVBRF,1,ARCFAK,1,APERAK,1,AANB,1,DAGPTY,43,DCSALDO,1,FEORD,1,INSTEL,27,ONTVNG,1,"
      "ORDER,1,SBLNK,1";

inline constexpr const char *kNumberFetchCountMessage
    = "Deze nummers zijn alleen aan te vragen in een veelvoud van 100, met een max van 1000 per dag.";
inline constexpr const char *kSendWithoutPrintMessage = "Verzenden zonder afdrukken is niet toegestaan.";
inline constexpr const char *kOnlyCompanyOneFetches
    = "Briefnummers kunnen alleen bij bedrijf 1 worden opgehaald. Andere bedrijven gebruiken dezelfde reeks";
inline constexpr const char *kNewCompany = "(nieuw bedrijf)";

// The number of delivery-note numbers fetched at a time (field 16): empty,
// or a whole number from 100 to 1000 that is a multiple of 100.
bool IsValidNumberFetchCount(const QString &text);

// A folder as the window stores it: trimmed both, with a trailing
// separator; empty stays empty.
QString FolderFieldText(const QString &typed);
// True when the folder exists on this system.
bool FolderExists(const QString &folder);
// The refusal of a folder (as stored, with its separator) longer than the
// field that keeps it: stored cut, it would name a folder that is not there.
// Empty when it fits.
QString FolderTooLongMessage(const QString &folder, int width);

// The logo width and height (fields 41, 42): a number above 0 becomes two
// decimals right-aligned in the width (true); anything else false.
bool PositiveAmountText(const QString &typed, int width, QString &stored);

// Field 65: a number above 0 and below 999999.
bool IsValidField65(const QString &text);

// The send switch (121, 122, 125, 126) that belongs to a print switch (119,
// 120, 123, 124), and back; 0 for any other field.
int SendSwitchOf(int printField);
int PrintSwitchOf(int sendField);

// The delivery-note numbers are fetched for the whole installation under
// company 001's identity.
bool MayFetchDeliveryNoteNumbers(const QString &companyNumber);

} // namespace company_window

namespace company_locations {

// The location's yes/no switches (fields 9 and 10): empty becomes "N";
// only "J" and "N" are accepted (a lower-case "j" is refused).
bool YesNoCellText(const QString &typed, QString &stored);

inline constexpr const char *kExternalLocationMessage = "Bedrijfslocatie is opgegeven als zijnde extern.";
inline constexpr const char *kProductionLocationMessage
    = "Kijk dus uit voordat u besluit om van een bedrijfslocatie een productielocatie te maken.";
inline constexpr const char *kLocationCodeHintEnd = "  ..  Regels zonder locatienummer worden niet bewaard";

// True when the printer code is empty or a code of DRKGEG (the caller's
// open table or none).
bool IsPrinterCodeOrEmpty(TDbfTb *printers, const QString &code);
// True when the order number is empty or an order of the company whose
// field 70 holds "J" followed by the company number: a template order of
// the company. Without the order table (none in this data directory) a
// filled number is refused.
bool IsTemplateOrderOrEmpty(TDbfTb *orders, const QString &companyNumber, const QString &orderNumber);
// The filter value of field 70 for the company's template orders.
QString TemplateOrderMark(const QString &companyNumber);

} // namespace company_locations
