#pragma once

// The relation table RELATIE and the routines the rest of the program reads
// it through: one record per relation number (field 1, right-aligned in 6),
// every field text, addressed by number.
//
// Every routine takes the caller's open RELATIE table or none; with none it
// opens the table for the call and frees it, with one it switches to the
// index it needs and gives the caller's index back (the cursor stays where
// the search left it). Keys are compared in their stored, padded form:
// relation and administration numbers right-aligned in 6, EAN codes in 13;
// "5" does not find relation "     5". A relation that does not exist, or a
// table that cannot be opened, gives the routine's default (empty, false,
// "0"); the readers show no message of their own, except the administration
// numbers read with the warning switch.
//
// The indexes of RELATIE are selected by tag name, "RELATIE" followed by the
// number the routines use (RELATIE5 holds the FH administration numbers), so
// the table may carry other tags between them.
//
// Window thread only.

#include "core/lists.h"

#include <QString>

class QObject;
class TDbfTb;

// Field numbers the rest of the program writes by name.
namespace relation_fields {
inline constexpr int kNumber = 1;
inline constexpr int kSearchCode = 2;
inline constexpr int kName = 3;
inline constexpr int kCountryName = 7;
inline constexpr int kAuctionCentre = 17;
inline constexpr int kType = 18;
inline constexpr int kAdminFH = 20;
inline constexpr int kAdminVBA = 21;
inline constexpr int kEan = 22;
inline constexpr int kMessageCounter = 24;
inline constexpr int kCollect = 38;
inline constexpr int kAdminVON = 48;
inline constexpr int kCountryNumber = 49;
inline constexpr int kIbsLogin = 57;
inline constexpr int kAdminVRM = 89;
inline constexpr int kFieldCount = 102;
} // namespace relation_fields

// Selects the RELATIE index with tag "RELATIE" + number; false when the
// table has no such tag (the selection is then unchanged).
bool SelectRelationIndex(TDbfTb &table, int indexNumber);

// ---- one field of a relation ----
// Field n of the relation, padded to its width; empty for a blank number or
// a missing relation.
QString GetRelationField(TDbfTb *table, const QString &relationNumber, int field);

QString GetRelationName(TDbfTb *table, const QString &relationNumber); // 3, trimmed
QString GetRelationSearchCode(TDbfTb *table, const QString &relationNumber); // 2
QString GetRelationPhone(TDbfTb *table, const QString &relationNumber); // 8
QString GetRelationEmail(TDbfTb *table, const QString &relationNumber); // 12
QString GetRelationCurrency(TDbfTb *table, const QString &relationNumber); // 14
QString GetRelationVatGroup(TDbfTb *table, const QString &relationNumber); // 15
QString GetRelationAuctionCentre(TDbfTb *table, const QString &relationNumber); // 17
// The administration numbers; with `warn` a blank result shows "Deze
// Relatie heeft geen geldig Administratienummer".
QString GetRelationAdminNumberFH(TDbfTb *table, const QString &relationNumber, bool warn); // 20
QString GetRelationAdminNumberVBA(TDbfTb *table, const QString &relationNumber, bool warn); // 21
QString GetRelationAdminNumberVON(TDbfTb *table, const QString &relationNumber, bool warn); // 48
QString GetRelationAdminNumberVRM(TDbfTb *table, const QString &relationNumber, bool warn); // 89
QString GetRelationEan(TDbfTb *table, const QString &relationNumber); // 22
QString GetRelationFlorEcomId(TDbfTb *table, const QString &relationNumber); // 23
QString GetRelationDefaultSalesMethod(TDbfTb *table, const QString &relationNumber); // 28
QString GetRelationInvoiceDiscount(TDbfTb *table, const QString &relationNumber); // 34
bool IsDecorumRelation(TDbfTb *table, const QString &relationNumber); // 35 "J"
QString GetRelationDecorumEan(TDbfTb *table, const QString &relationNumber); // 36
bool HasRelationImageLink(TDbfTb *table, const QString &relationNumber); // 47 "J"
QString GetRelationLogiflorRemark54(TDbfTb *table, const QString &relationNumber);
QString GetRelationLogiflorRemark55(TDbfTb *table, const QString &relationNumber);
QString GetRelationLogiflorRemark56(TDbfTb *table, const QString &relationNumber);
QString GetRelationIbsEmail(TDbfTb *table, const QString &relationNumber); // 59, trimmed
// True unless field 66 is "N", also for an unknown relation.
bool IsRelationField66Set(TDbfTb *table, const QString &relationNumber);
QString GetRelationGrowerNumber(TDbfTb *table, const QString &relationNumber); // 69
QString GetCarrierWebServiceUser(TDbfTb *table, const QString &relationNumber); // 80, trimmed
// The password as stored (81, trimmed); for the transport-order sender only:
// callers never log or show it.
QString GetCarrierWebServicePassword(TDbfTb *table, const QString &relationNumber);
QString GetCarrierWebServiceUrl(TDbfTb *table, const QString &relationNumber); // 82, trimmed
QString GetCarrierEmail(TDbfTb *table, const QString &relationNumber); // 83, trimmed
QString GetRelationField85(TDbfTb *table, const QString &relationNumber); // 85, trimmed
QString GetRelationEabEmail(TDbfTb *table, const QString &relationNumber); // 87
QString GetRelationEktSupplierNumber(TDbfTb *table, const QString &relationNumber); // 96
QString GetRelationEktField97(TDbfTb *table, const QString &relationNumber);
QString GetRelationEktField98(TDbfTb *table, const QString &relationNumber);
QString GetRelationEktField99(TDbfTb *table, const QString &relationNumber);
QString GetRelationEktEmail(TDbfTb *table, const QString &relationNumber); // 100

// The administration number at an auction ("FH    ", "VBA   " never warns,
// "VON   ", "VRM   "); empty for any other auction code.
QString GetRelationAdminNumber(TDbfTb *table, const QString &relationNumber, const QString &auctionCode, bool warn);
bool RelationExists(TDbfTb *table, const QString &relationNumber);

// ---- finders and creators ----
// The relation of an auction administration number. Roles "ZAV", "AV " and
// "ZKP" take the first relation with the number whose type is the role; any
// other role the first relation with the number.
QString FindRelationByAdminNumber(TDbfTb *table, const QString &adminNumber, const QString &auctionCode,
                                  const QString &role);
// A new buyer relation for an unknown administration number (named after
// the location letter when no name is given); the number comes from counter
// "RELATIE", skipping numbers in use. Empty without a table or a number.
QString CreateUnknownBuyerRelation(QObject *owner, TDbfTb *table, TStrList &workList, const QString &name,
                                   const QString &adminNumber, const QString &auctionCode,
                                   const QString &locationLetter, int numberWidth);
// The EAN code as stored: trailing blanks removed, padded on the left with
// "0" to 13 (a longer code cut to 13).
QString StoredEan(const QString &ean);
// The relation of an EAN code; a relation "<<Onbekende Relatie>>" is made
// when there is none. The table is left on index 10. Empty without a table
// or for a blank code.
QString FindOrCreateRelationByEan(QObject *owner, TDbfTb *table, const QString &ean);
QString FindRelationByEan(TDbfTb *table, const QString &ean);
QString GetRelationNameByEan(TDbfTb *table, const QString &ean);
QString GetRelationFieldByEan(TDbfTb *table, const QString &ean, int field);
struct TRelationEanInfo {
    QString number;
    QString name;
    QString collect = QStringLiteral("N");
};
TRelationEanInfo GetRelationInfoByEan(TDbfTb *table, const QString &ean);
QString FindRelationByIbsLogin(QObject *owner, TDbfTb *table, const QString &loginName);

// The per-relation message counter (field 24): mode 1 reads, mode 2 takes
// the value and stores the next. The value zero-padded in 14 characters,
// "0" for an unknown relation. A record locked beyond 4 seconds raises.
QString NextRelationSequenceNumber(TDbfTb *table, const QString &relationNumber, int mode);
// True when no other relation has the administration number in field 20 or
// 21 and this relation holds it at most once.
bool IsAdminNumberFree(TDbfTb *table, const QString &relationNumber, const QString &adminNumber);

// The fixed address record handed to the writers of fixed-width files.
struct TRelationAddressRecord {
    static constexpr int kNameLength = 40;
    static constexpr int kAddressLength = 30;
    static constexpr int kPostcodeLength = 10;
    static constexpr int kCityLength = 30;
    static constexpr int kCountryLength = 3;
    static constexpr int kTelephoneLength = 15;
    static constexpr int kFaxLength = 15;
    static constexpr int kEmailLength = 30;
    QString name;
    QString address;
    QString postcode;
    QString city;
    QString country;
    QString telephone;
    QString fax;
    QString email;
};
void GetRelationAddressRecord(TDbfTb *table, const QString &relationNumber, TRelationAddressRecord &record);
void GetRelationDeliveryNoteAddressRecord(TDbfTb *table, const QString &relationNumber,
                                          TRelationAddressRecord &record);
bool IsRelationGrowerAtAuction(TDbfTb *table, const QString &relationNumber, const QString &supplierRelation,
                               const QString &auctionCode);
struct TFlorEcomSwitches {
    bool first = true;
    bool second = true;
    bool third = true;
};
bool GetRelationFlorEcomSwitches(TDbfTb *table, const QString &relationNumber, TFlorEcomSwitches &switches);
bool GetRelationEktSwitches(TDbfTb *table, const QString &relationNumber, bool &first, bool &second);

// ---- relation types (RELTYP) ----
bool RelationTypeHasAdminNumbers(TDbfTb *table, const QString &type);
// Fields 3 to 8 of the type joined (6 letters); empty for a blank or unknown type.
QString GetRelationTypeSwitches(TDbfTb *table, const QString &type);
QString GetDefaultEanRelationType(TDbfTb *table);
QString GetDefaultRelationType(TDbfTb *table);
// The last type in index order whose switches match.
QString FindRelationTypeBySwitches(QObject *owner, TDbfTb *table, bool grower, bool buyer, bool carrier,
                                   bool supplier, bool independentBuyer);

// ---- countries (LAND) ----
// Fields 1 and 4 of the country whose code (field 3) is given; both empty
// when there is none.
void FindCountry(QObject *owner, TDbfTb *table, const QString &countryCode, QString &number, QString &name);
QString GetCountryField3(TDbfTb *table, const QString &countryNumber);
