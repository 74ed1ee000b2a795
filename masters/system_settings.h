#pragma once

// The system settings: the one record of INSTEL, read and written by field
// number. Installation-wide switches ("J"/"N"), folders, file names, FTP and
// SMS account data, default codes, the system-wide message counters and the
// EDI test switches.
//
// Every accessor takes the caller's open INSTEL table or none; with none the
// table is opened for the call alone and closed again. A caller's table is
// left on its first record with its own index given back. Every operation
// works on the first record. Texts come back padded to the field width
// unless the routine says trimmed (trailing blanks removed, and for the
// folders and file names also leading ones); a missing table or a table
// without record reads as empty texts, false and 0.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <span>

class QObject;
class TDbfTb;

// ---- one handle for a run of reads ----

// While one lives, the reads of the system settings (INSTEL), of the
// company records (BEDRF, masters/company.h) and of their locations
// (BEDRFLOC, masters/company_locations.h) that are given no table share one
// handle of each table, opened at its first read and closed with the scope,
// instead of opening the table (and reading its index file) for every read. For a stretch of many reads in a row, such as the program's
// start; never across something that may take a table exclusively (a
// restructure or conversion). A scope inside another shares the outer's
// handles. The handle reads what other handles and programs wrote, as any
// shared handle does. Window thread only.
class TSettingsTablesScope {
public:
    TSettingsTablesScope();
    ~TSettingsTablesScope();
    TSettingsTablesScope(const TSettingsTablesScope &) = delete;
    TSettingsTablesScope &operator=(const TSettingsTablesScope &) = delete;
};

// The shared handle of INSTEL, BEDRF or BEDRFLOC (by table id) of the data
// directory of now while a scope lives; nullptr without scope or when it
// cannot be opened (the read then opens the table itself, as without scope).
TDbfTb *SharedSettingsTable(int tableId);

// ---- generic operations ----

// The padded text of the field; empty when the table is empty, cannot be
// opened or has fewer fields.
QString GetSystemSetting(TDbfTb *table, int fieldNumber);
// Sets the field of the first record (edit with retry, 2000 ms, which the
// table layer raises to its minimum of 3 s and 10 tries) and posts. Nothing
// is written when the table cannot be opened or has no record; a record
// that stays locked, or a field the table lacks, raises the database error.
void SetSystemSetting(TDbfTb *table, int fieldNumber, const QString &text);
// The field as a whole number (rounded half away from zero), true. False and
// 0 when the field is blank or holds no plain number ("abc", "3x").
bool GetSystemSettingInteger(TDbfTb *table, int fieldNumber, int &value);
// One item per requested field, in the order asked: the padded text, empty
// when there is no record or the table has fewer fields.
void GetSystemSettingsList(TDbfTb *table, QStringList &list, std::span<const int> fieldNumbers);

// ---- typed accessors ----
//
// The four VAT accessors show a warning (kind 2) on every call that finds
// the setting blank; the caller goes on with the empty value.

// Fields 2, 4 and 3, in that order; warns when all three are blank.
void GetPackagingVatTariffs(TDbfTb *table, QStringList &list);
QString GetProductVatTariff(TDbfTb *table); // 5
QString GetRelationVatGroupDefault(TDbfTb *table); // 6
QString GetLevyVatTariff(TDbfTb *table); // 47
QString GetFaxMethod(TDbfTb *table); // 19, "QPF" or "WFX"
QString GetFaxResolution(TDbfTb *table); // 20, "H  " or "L  " (padded)
QString GetDayStatementDateKind(TDbfTb *table); // 21
// Fields 24, 25, 26, 37, 11, 79 and 127 joined; callers take the characters
// by position, so a setting that cannot be read counts as one blank and the
// text always has at least seven characters.
QString GetStickerPreferenceCodes(TDbfTb *table);
void GetStickerPreferenceTexts(TDbfTb *table, QString &text132, QString &text133, QString &text134);
// The value passed in, replaced by the padded field 27 when the table has a
// record with at least 27 fields and field 27 is not blank.
QString GetDefaultCompanyNumber(TDbfTb *table, const QString &value);
bool IsSystemSwitch35(TDbfTb *table);
bool IsSystemSwitch36(TDbfTb *table);
QString GetOrderNumberOrDateMode(TDbfTb *table); // 48, "N" or "D"
QString GetIbsExportDir(TDbfTb *table); // 50, trimmed
QString GetIbsExportFile(TDbfTb *table); // 51, trimmed
QString GetDefaultAuctionCentre(TDbfTb *table); // 30, trimmed (auction code + location)
QString GetPhotoDir(TDbfTb *table); // 52, trimmed
int GetOrderWindowRowCount(TDbfTb *table); // 53, 0 when not numeric
// Fields 54, 55, 56 and 125 by GetSystemSettingInteger.
bool GetFreeShelvesPerCartFH(TDbfTb *table, int &value);
bool GetFreeShelvesPerCartVBA(TDbfTb *table, int &value);
bool GetFreeShelvesPerCartVON(TDbfTb *table, int &value);
bool GetFreeShelvesPerCartVRM(TDbfTb *table, int &value);
bool IsCartCapacityCheckOn(TDbfTb *table); // 78 "J"
// Fields 33, 34 and 13, each true when "J"; false only when INSTEL cannot be
// opened.
bool GetDayStatementPrintSwitches(TDbfTb *table, bool &switch33, bool &switch34, bool &switch13);
bool IsOrderLineImportOn(TDbfTb *table); // 87, true unless "N"
bool IsProductRelationImportOn(TDbfTb *table); // 88, true unless "N"
int GetDayStatementCheckDays(TDbfTb *table); // 89
// Fields 100 and 101, each true unless "N".
void GetOrderResponseSwitches(TDbfTb *table, bool &switch100, bool &switch101);
QString GetMaintenanceFtpServer(TDbfTb *table); // 90 to 94, trimmed
QString GetMaintenanceFtpUser(TDbfTb *table);
QString GetMaintenanceFtpPassword(TDbfTb *table);
QString GetMaintenanceFtpLocalDir(TDbfTb *table);
QString GetMaintenanceFtpRemoteDir(TDbfTb *table);
QString GetFlorEcomFtpServer(TDbfTb *table); // 95 to 99, trimmed
QString GetFlorEcomFtpUser(TDbfTb *table);
QString GetFlorEcomFtpPassword(TDbfTb *table);
QString GetFlorEcomFtpLocalDir(TDbfTb *table);
QString GetFlorEcomFtpRemoteDir(TDbfTb *table);
bool IsMaintenanceFtpPassive(TDbfTb *table); // 107 "J"
bool IsFlorEcomFtpPassive(TDbfTb *table); // 108 "J"
QString GetFlorEcomUpdateFileProducts(TDbfTb *table); // 65, trimmed
QString GetFlorEcomUpdateFileCompanies(TDbfTb *table); // 102, trimmed
QString GetFlorEcomUpdateFileEmail(TDbfTb *table); // 128, trimmed
QString GetNotifierFile(TDbfTb *table); // 105, trimmed
QString GetTransportOrderExportFile(TDbfTb *table); // 106, trimmed
// Writes "J" into field 109.
void MarkAuctionNumberConversionDone(TDbfTb *table);
bool IsSystemSwitch110Off(TDbfTb *table); // 110, true unless "J"
int GetCropYieldRecalcDays(TDbfTb *table); // 111

// Fields 112 to 117: 112 to 116 trimmed, the provider code 117 padded.
struct TSmsSettings {
    QString user;
    QString password;
    QString accountId;
    QString recipient;
    QString field116;
    QString provider;
};
TSmsSettings GetSmsSettings(TDbfTb *table);

QString GetOverviewSelectionKind(TDbfTb *table); // 118
bool IsNotifierSwitch123(TDbfTb *table); // "J" after trimming
bool IsNotifierSwitch124(TDbfTb *table);
QString GetSystemSetting131(TDbfTb *table); // sound file, trimmed
// Field 135 trimmed; "132" when it is blank, the version the offer messages
// are written in when nothing was chosen.
QString GetQuotesMessageVersion(TDbfTb *table);

// ---- message counters and EDI test switches ----
//
// Counter kinds and their fields: 1 field 12 (order responses), 3 field 7
// (auction delivery-note message files), 4 field 14, 8 field 49, 9 field 60
// (central-mailbox order files), 10 field 130 (CLOCKT messages).

// Issues the counter's number, right-aligned in the field's width (at least
// 1), and stores the following one. The record is taken with the plain edit,
// which fails at once when another workstation holds it: that database error
// reaches the caller. An empty table gets its record. Empty, with nothing
// stored, for an unknown kind, when INSTEL cannot be opened, or when the
// following number would no longer fit the field (then an error message
// says so: numbers must never repeat).
QString NextSystemSequenceNumber(QObject *owner, int kind);
// Kind 3 when field 17 is "J", kind 4 when field 18 is "J"; every other kind
// is off.
bool IsEdiTestMode(QObject *owner, TDbfTb *table, int kind);

// ---- search-window row counts ----

// Field f read as a number: 0 is first stored as " 15" and taken as 15; a
// value from above 0 up to 60 is written into field 4 of the table's index
// record ("I001") of the open data dictionary (TheDictionaryTable); larger
// values change nothing. The table name is padded to keyWidth for the
// dictionary search.
void ApplySearchWindowRowCount(int tableId, int fieldNumber, int keyWidth);
// Fields 119 to 122 for ORDER, RELATIE, PROD and FUST, in that order.
void ApplySearchWindowRowCounts();
