#pragma once

// The program values (PROGWAARDE n) a delivery note of the auctions
// "FH    " and "VRM   " (and of "VBA   " and "VON   ", each a family of its own) gives its layout
// ("AVBRF" + the letter type's layout code): the sender's address, the header values of batch 1 and
// the values of each batch. The layout decides what it prints of them.
//
// Per letter the print job clears values 1 to 62 (ClearLetterValues), fills
// the header with batch 1's order line current, then each batch with its own
// line, and prints the section FillLineValuesFH returns.
//
// Numbers: "count" is the whole number without leading blanks, empty for 0;
// a sort value is the ORDSORT value without its leading zeros.
//
// Window thread only; null tables are opened for the call.

#include <QString>

class TAanvoerbrief;
class TDbfTb;
class TPrgWrds;

struct TLetterValueSources {
    QString AuctionCode; // the auction of the print run
    QString AdminNumber; // the grower's number at the auction
    QString CompanyNumber;
    QString SupplierRelation; // the supplying relation of the order; blank: the company
    QString LetterTypeCode;
    QString FilterCartNumber; // the cart the run prints, when one is chosen
    TDbfTb *Products = nullptr; // PROD
    TDbfTb *OrderSorts = nullptr; // ORDSORT
    TDbfTb *Relations = nullptr; // RELATIE
    TDbfTb *Companies = nullptr; // the company table
    TDbfTb *DeliveryLocations = nullptr; // AFLOC
    TDbfTb *AuctionCentres = nullptr; // LOCATIE
    TDbfTb *PackageSettings = nullptr; // PAKKET
    TDbfTb *LetterTypes = nullptr; // BRFTYPE
    TDbfTb *VbnSortCodes = nullptr; // VBNSCD
};

// The first of 30-06-2014: from then on location "B" is delivered as "NLD".
bool DeliveredFromNaaldwijkDate(const TAanvoerbrief &letter);

// The destination code of the letter; fhVrmFamily adds the "VRM" rule.
// deliveryLocationCode is the code of the letter's delivery location.
QString DeliveryNoteDestinationCode(
    const TAanvoerbrief &letter, bool fhVrmFamily, const QString &deliveryLocationCode);

void ClearLetterValues(TPrgWrds &values);
// Values 55 to 62: the sender (the supplying relation's delivery-note
// address, else the company's) and the administration number.
void FillSenderValues(TPrgWrds &values, const TLetterValueSources &sources);
// The header of batch 1 (orderLine: its ORDREG record). A direct sale of
// line kind "P" with a number makes the letter the one later letters
// belong to (letter.BelongsTo).
void FillHeaderValuesFH(TPrgWrds &values, TAanvoerbrief &letter, const TDbfTb &orderLine,
    const TLetterValueSources &sources);
// The values of batch 1 to 6 (orderLine: its ORDREG record); the section to
// print (2).
int FillLineValuesFH(TPrgWrds &values, const TAanvoerbrief &letter, int batch,
    const TDbfTb &orderLine, const TLetterValueSources &sources);

// The header of a letter of "VON   ".
void FillHeaderValuesVON(
    TPrgWrds &values, const TAanvoerbrief &letter, const TLetterValueSources &sources);
// The values of batch 1 to 6 of a "VON   " letter; the section to print (2).
int FillLineValuesVON(TPrgWrds &values, const TAanvoerbrief &letter, int batch,
    const TDbfTb &orderLine, const TLetterValueSources &sources);

// The header of a letter of "VBA   " (orderLine: batch 1's ORDREG record).
void FillHeaderValuesVBA(TPrgWrds &values, const TAanvoerbrief &letter, const TDbfTb &orderLine,
    const TLetterValueSources &sources);
// The values of batch 1 to 6 of a "VBA   " letter (after the header: value
// 34 is read); the section to print.
int FillLineValuesVBA(TPrgWrds &values, const TAanvoerbrief &letter, int batch,
    const TDbfTb &orderLine, const TLetterValueSources &sources);
