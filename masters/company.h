#pragma once

// The company record: one record of BEDRF per company, keyed by its
// three-character company number (index 1 on field 1). Every part of the
// program reads it through these accessors, by field number.
//
// Unless a routine says otherwise it takes the caller's open BEDRF table or
// none (then the table is opened for the call alone), and a company number.
// A caller's table is searched on index 1 and gets its own index back; its
// cursor stays where the search left it. A company that does not exist (a
// blank number, a number longer than the key field) gives empty texts,
// false and 0, and is not reported. Texts come back padded to the field
// width unless the routine says trimmed (trailing blanks removed) or trimmed
// both (leading and trailing).
//
// Folders and file names the program works with (EDI send and receive
// folders, import folders, the central mailbox, the stock import file) come
// back in their Linux form: trimmed both, backslashes as "/". A drive-letter
// or UNC path left from a Windows installation is not a folder on this
// system: it reads as empty (so callers report the folder as missing), and
// the reason is written to the log once per value.
//
// Window thread only.

#include <QString>

#include <array>

class QObject;
class TDbfTb;

// ---- names, addresses and codes ----

// Field 2 as stored (without trailing blanks), opening the table itself.
QString LookupCompanyName(const QString &companyNumber);
QString GetCompanyName(TDbfTb *table, const QString &companyNumber); // 2
QString GetCompanyEmail(TDbfTb *table, const QString &companyNumber); // 8
QString GetCompanyHomeCurrency(TDbfTb *table, const QString &companyNumber); // 14
QString GetCompanyEan(TDbfTb *table, const QString &companyNumber); // 30
QString GetCompanyLabelRelation(TDbfTb *table, const QString &companyNumber); // 39
QString GetCompanyPriceCondition(TDbfTb *table, const QString &companyNumber); // 52
QString GetCompanyDecorumLicence(TDbfTb *table, const QString &companyNumber); // 54
QString GetCompanyDecorumRelation(TDbfTb *table, const QString &companyNumber); // 55
QString GetPlantPassportRegistration(TDbfTb *table, const QString &companyNumber); // 63

// The sender block of delivery notes: counted strings of at most the given
// number of characters. Name, address, postcode and city are trimmed both;
// the others are as read; each is cut to its length.
struct TNawRecord {
    static constexpr int kNameLength = 40;
    static constexpr int kAddressLength = 30;
    static constexpr int kPostcodeLength = 10;
    static constexpr int kCityLength = 30;
    static constexpr int kCountryLength = 3;
    static constexpr int kTelephoneLength = 15;
    static constexpr int kFaxLength = 15;
    static constexpr int kEmailLength = 30;

    QString name; // field 2
    QString address; // 3
    QString postcode; // 4
    QString city; // 5
    QString countryCode; // 82
    QString telephone; // 6
    QString fax; // 7
    QString email; // 8
};
// Fills the record (all empty for a missing company); true when found.
bool GetCompanyAddressRecord(TDbfTb *table, const QString &companyNumber, TNawRecord &record);

// ---- folders and files ----

// Field 17 with a trailing "/". A blank field gives an empty text (a lone
// separator would name the root folder).
QString GetCompanyEdiSendDir(TDbfTb *table, const QString &companyNumber);
// Field 22 with a trailing "/"; empty when blank.
QString GetCompanyEdiReceiveDir(TDbfTb *table, const QString &companyNumber);
// The receive folder followed by "Log/", the folder of the processing log;
// empty when there is no receive folder.
QString GetCompanyEdiLogDir(TDbfTb *table, const QString &companyNumber);
QString GetCompanyImportDir(TDbfTb *table, const QString &companyNumber); // 92
QString GetCompanyImportExportDir(TDbfTb *table, const QString &companyNumber); // 67
QString GetCentralMailboxDir(TDbfTb *table, const QString &companyNumber); // 45
// Field 70 in its Linux form into `file`. False when it is blank (with
// `report`: the warning "Voorraad importbestand niet opgegeven in
// stambestand bedrijfsgegevens") or, with `mustExist`, when the file is not
// there (with `report`: the error "Voorraad importbestand <file> niet
// aangetroffen"); both shown for 5 seconds.
bool GetStockImportFile(
    TDbfTb *table, const QString &companyNumber, QString &file, bool report, bool mustExist);
// Field 70 as stored.
QString GetStockImportFileRaw(TDbfTb *table, const QString &companyNumber);
QString GetDebtorExportFile(TDbfTb *table, const QString &companyNumber); // 78
QString GetInvoiceExportFile(TDbfTb *table, const QString &companyNumber); // 79

// ---- auctions ----
//
// Auction codes are "FH    ", "VBA   ", "VON   " and "VRM   " (trailing blanks
// may be left off); the record has fields for exactly these four, and the
// routines below answer empty (or false) for any other code.

// Fields 19 and 20: a blank auction becomes "FH    "; a blank location
// becomes "N" at "FH    " and "A" at "VBA   ".
bool GetCompanyDefaultAuction(
    TDbfTb *table, const QString &companyNumber, QString &auctionCode, QString &location);
// Supplier number: "FH    " 23, "VBA   " 25, "VON   " 81, "VRM   " 110.
QString GetCompanySupplierNumber(
    TDbfTb *table, const QString &companyNumber, const QString &auctionCode);
// Default order reference: "FH    " 93, "VBA   " 94, "VON   " 95, "VRM   " 115.
QString GetCompanyAuctionOrderReference(
    TDbfTb *table, const QString &companyNumber, const QString &auctionCode);
// The three delivery-note print counts of the auction (rounded, blank 0):
// FH 85/96/99, VBA 86/97/100, VON 87/98/101, VRM 112/113/114.
bool GetDeliveryNoteCopyCounts(TDbfTb *table, const QString &companyNumber,
    const QString &auctionCode, int &first, int &second, int &third);
// Field 15, rounded; blank 0.
int GetMinimumDeliveryNoteStock(TDbfTb *table, const QString &companyNumber);
QString GetCompanyClockOrderTime(TDbfTb *table, const QString &companyNumber); // 66
QString GetCompanyBbOrderTime(TDbfTb *table, const QString &companyNumber); // 117

// ---- switches and counts ----

QString GetFlorEcomOrderRetentionDays(
    TDbfTb *table, const QString &companyNumber); // 28, trimmed both
QString GetEdiFileRetentionDays(TDbfTb *table, const QString &companyNumber); // 80, trimmed both
QString GetInvoiceCopyCount(TDbfTb *table, const QString &companyNumber); // 56
QString GetPickListCopyCount(TDbfTb *table, const QString &companyNumber); // 13
bool IsCultivarExportEnabled(TDbfTb *table, const QString &companyNumber); // 64 "J"
bool IsEmployeeRequiredOnOrders(TDbfTb *table, const QString &companyNumber); // 12 "J"
bool IsCopyOrderTimeToAuctionTime(TDbfTb *table, const QString &companyNumber); // 118 "J"
// 90: true unless "N" (false for a missing company).
bool AskDeliveryNotesPrintedOk(TDbfTb *table, const QString &companyNumber);
// 68 and 69 ("N" when blank) and 103 ("N" unless "J" or "N").
bool GetCompanyOrderFlags(TDbfTb *table, const QString &companyNumber, QString &flag68,
    QString &flag69, QString &flag103);
// Fields 119 to 126 in field order, each true when "J".
bool GetCompanyOrderLineSwitches(
    TDbfTb *table, const QString &companyNumber, std::array<bool, 8> &switches);
// Field 88 (dd-mm-yyyy) as "yyyymmdd" (eight blanks for no date); empty for a
// missing company.
QString GetCompanyField88Date(TDbfTb *table, const QString &companyNumber);

// ---- accounting ----

QString GetLedgerAccountPackagingN(TDbfTb *table, const QString &companyNumber); // 71
QString GetLedgerAccountPackagingL(TDbfTb *table, const QString &companyNumber); // 72
QString GetLedgerAccountPackagingH(TDbfTb *table, const QString &companyNumber); // 73
QString GetLedgerAccountLevy(TDbfTb *table, const QString &companyNumber); // 74
QString GetLedgerDayBookCode(TDbfTb *table, const QString &companyNumber); // 75
QString GetLedgerSetting76(TDbfTb *table, const QString &companyNumber); // 76
QString GetLedgerCreditLimitCode(TDbfTb *table, const QString &companyNumber); // 77

// ---- finding companies ----

// The (padded) number of the first company in key order whose EAN code
// (trailing blanks removed) equals the value's; empty for a blank value or
// when none matches.
QString FindCompanyByEan(TDbfTb *table, const QString &ean);
// The number of the last company in key order whose supplier number at any
// of the four auctions equals the value exactly (the padded field text);
// empty for a blank value or when none matches.
QString FindCompanyBySupplierNumber(TDbfTb *table, const QString &supplierNumber);
// True when the number is blank or no company record carries it. The text
// imports skip a line with such a number, reporting
// InvalidCompanyNumberMessage.
bool IsInvalidCompanyNumber(TDbfTb *table, const QString &companyNumber);
// "Waarde voor Bedrijfsnummer <value> is ongeldig, aangetroffen op regel <n>"
QString InvalidCompanyNumberMessage(const QString &value, int lineNumber);

// ---- counters ----
//
// Kinds and fields: "ORD" 10, "FAK" 11, "PRL" 9, "SBL" 21, "BST" 33,
// "ONT" 34, "ANB" 51, "KST" 65, "VTO" 83, "DTO" 84, "BVL" 104, "TRO" 106,
// "FXO" 127, any other kind 102.
int CompanyCounterField(const QString &kind);

// The next number of the company's counter, right-aligned with blanks in as
// many characters as the minimum text has: the stored counter, at least 1
// and at least the number the minimum text starts with. Mode 2 takes it and
// stores the following number (right-aligned in the field's width); any
// other mode only reads. Runs under the lock item "BEDRIJF:" + company number
// (blocked: the lock table's message, an empty result, nothing written).
// Empty for a missing company, and, with an error message, when the number
// no longer fits the minimum text's width or the following one no longer
// fits the field: numbers must never repeat. Table errors reach the caller;
// the lock item is released in every case.
QString NextCompanySequenceNumber(QObject *owner, const QString &companyNumber,
    const QString &minimumText, int mode, const QString &kind);

// ---- communication status flags ----
//
// Field 105 holds 105 characters, "J" raised. Flag i (0 to 49) has its
// pending alert at position i + 1 and its status mark at position i + 51.

inline constexpr int kCommunicationFlagCount = 50;
// The fixed message of flags 0 to 3; empty for the others.
QString CommunicationStatusFlagMessage(int flagIndex);

// Writes "J" (raise) or "N" into the pending and/or the status position, the
// field padded with blanks to 105 characters first. Raising adds the flag's
// message to the message log (shown for 10 seconds). A missing company or a
// flag outside 0 to 49 changes nothing.
void SetCommunicationStatusFlag(TDbfTb *table, const QString &companyNumber, int flagIndex,
    bool pendingPosition, bool statusPosition, bool raise);
// With statusPosition: whether position flag + 51 is "J"; otherwise, with
// pendingPosition, whether position flag + 1 is "J"; otherwise false.
bool GetCommunicationStatusFlag(TDbfTb *table, const QString &companyNumber, int flagIndex,
    bool statusPosition, bool pendingPosition);
