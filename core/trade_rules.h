#pragma once

// Small rules of the flower trade shared by windows, documents, imports and
// message writers: sales-method groups, the auction location codes, the A4
// delivery-note layouts, packages from order quantities, cart loading, the
// Dutch eleven-test of bank account numbers, the text of an EAN-13 barcode
// font, GLN identifiers, the fax driver's control texts, and one-line
// lookups in the code tables.
//
// Sales-method codes are three characters and compared exactly, trailing
// blanks included ("BB " is a mediation code, "BB" is not).
//
// The lookups take the caller's open table, or open the table by its id for
// the call alone; an absent record gives empty texts. They restore the index
// of the caller's table. Window thread only.

#include <QString>

class TDbfTb;

// ---- Sales methods -------------------------------------------------------------

bool IsClockSalesMethod(const QString &code);
bool IsFacSalesMethod(const QString &code);
bool IsMediationSalesMethod(const QString &code);
bool IsBoxSalesMethod(const QString &code);
bool IsSalesMethodGroup456(const QString &code);
bool IsSalesMethodGroup25(const QString &code);
bool IsPdmSalesMethod(const QString &code);
bool IsSalesMethodGroup36(const QString &code);
bool IsDirectSalesMethod(const QString &code);
bool IsClockOrDirectSalesMethod(const QString &code);
bool IsSalesMethodGroup8(const QString &code);
bool IsSalesMethodGroup7(const QString &code);
bool IsKwkSalesMethod(const QString &code);

// ---- Auctions and layouts ------------------------------------------------------------

// The three letters of an auction location ("FH    " with "N" is "NLD"); empty
// for any other pair.
QString AuctionLocationCode(const QString &auctionCode, const QString &locationLetter);
bool IsA4DeliveryNoteLayout(const QString &layoutCode);
// "A" to "Z" for 1 to 26, "A" for any other number.
QString LetterForNumber(int n);

// ---- Quantities -----------------------------------------------------------------------

// The number of packages an order quantity in a unit comes to: "001" pieces,
// "003" packages, "004" layers, "005" carts; any other unit counts pieces.
// 0 when pieces per package, cart capacity and layers are all 0.
qint64 ComputeUnitQuantity(const QString &unitCode, double quantity, double piecesPerPackage,
                           double cartCapacityPieces, double layersPerCart);

struct TCartLoading {
    // In: the number of carts wanted (used with fixedCarts).
    qint64 carts = 0;
    // Out.
    qint64 total = 0;          // pieces: packages x pieces per package
    qint64 layerBoards = 0;
    qint64 packagesPerCart = 0;
    qint64 lastCart = 0;       // packages on the last cart when it differs, else 0
    bool equalLoading = true;
};

// Spreads the packages evenly over carts and layers. With showMessages, a
// number of carts that cannot be kept and an unequal loading are shown as
// errors, and an unequal loading gives false; otherwise the result is true.
bool CalculateCartLoading(TCartLoading &loading, double quantity, double piecesPerPackage, double cartCapacityPieces,
                          double layersPerCart, bool fixedCarts, bool showMessages);

// ---- Numbers and codes -------------------------------------------------------------------

// The Dutch eleven-test of a bank account number of nine digits (dots and
// the surplus leading zeros of a longer text ignored).
bool IsValidBankAccount(const QString &text);
// The text an EAN-13 barcode font draws for 12 digits with their check digit;
// empty for anything but 12 digits.
QString Ean13BarcodeText(const QString &twelveDigits);

// The package switches and GLNs that an identifier is built from.
struct TGlnSources {
    bool relationGlnSwitch = false;   // package switch 14 "J": the relation's GLN first
    bool numberAsIsSwitch = false;    // package switch 52 "J"
    bool prefixSwitch = false;        // package switch 42 "J"
    QString relationGln;              // of the relation given, when one is given
    QString companyGln;               // of the current company
};
// GLN (13 characters, padded with "0") and the identifier built from it and
// the number; the identifier is empty for a blank number.
void ComposeGlnNumber(const TGlnSources &sources, const QString &relationNumber, const QString &number,
                      const QString &numberPrefix, int width, QString &gln, QString &identifier);

QString FaxNumberCode(const QString &faxNumber, const QString &extension);
QString FaxAddressCode(const QString &name, const QString &subject, const QString &kind);

// ---- Lookups ----------------------------------------------------------------------------

QString GetChoiceText(TDbfTb *table, const QString &listKind, const QString &code);
QString GetChoiceField4(TDbfTb *table, const QString &listKind, const QString &code);
QString GetChoiceField5(TDbfTb *table, const QString &listKind, const QString &code);
// The code (padded) and the description of the KEUZE record with the value
// in field 4 (index 3).
QString FindChoiceCodeByField4(TDbfTb *table, const QString &listKind, const QString &value);
QString FindChoiceTextByField4(TDbfTb *table, const QString &listKind, const QString &value);
QString GetQualityText(TDbfTb *table, const QString &code);
QString GetRegulationCodeText(TDbfTb *table, const QString &code);
QString GetCountryField4(TDbfTb *table, const QString &code);
bool CountryExists(TDbfTb *table, const QString &code);
// LAND field 1 of the record with the value in field 4 (index 3).
QString FindCountryByField4(TDbfTb *table, const QString &value);
// ETIKS field 3. When the record is absent, a free record is prepared for
// it (in edit state, its lock held, on the caller's table) and the text is
// blank; on a table opened for the call the preparation is undone.
QString GetLabelText(TDbfTb *table, const QString &key1, const QString &key2);
// Only with an open EDIDEF table: the two descriptions of the code of a
// data element, without trailing blanks; both empty when absent.
void LookupEdiCodeText(TDbfTb *table, int dataElementNumber, const QString &code, QString &text1,
                       QString &text2);
