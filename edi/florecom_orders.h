#pragma once

// The received FlorEcom order tables as the order intake writes them: the
// order header FEORD and per line FEORDR with its parties (FEORDRC), sorting
// characteristics (FEORDS) and delivery requirements (FEORDL).
//
// FeOrderKey: FEORD fields 1, 2 and 17 (company, order identification,
// buyer's GLN) joined in their full widths; it is field 1 of the order's
// lines. FeLineKey: FeOrderKey followed by FEORDR field 2 (the line number);
// it is field 1 of a line's FEORDRC, FEORDS and FEORDL records.
//
// The store routines take the caller's open table, or none to open it
// themselves; each returns false only when the table cannot be used or a
// record cannot be written. Window thread only.

#include "edi/florecom_order_reader.h"

#include <QString>

class TDbfTb;
class TIntList;
class TStrList;
struct TRelationEanInfo;

// While the intake stores an order its header carries "O" in FEORD field 18
// (a free field of the table); the intake blanks it when the message's last
// line is stored. An order still marked was left half-stored by a reading
// that broke off (a killed pass): it is no order received before, and the
// intake throws it away and reads its file again.
inline constexpr int kFeOrderIncompleteField = 18;
inline constexpr const char *kFeOrderIncompleteMark = "O";
// The current FEORD record is such an order.
bool IsFeOrderIncomplete(TDbfTb &orders);
// Blanks the mark of the order; false when the order is not found.
bool MarkFeOrderComplete(TDbfTb *orders, const QString &orderKey);
// The FeOrderKeys of the orders still marked.
QStringList IncompleteFeOrders(TDbfTb *orders);

// Writes (or rewrites as a whole) the FEORD record of the line's order and
// buyer and puts its FeOrderKey into the header. Without a company found the
// order is marked handled with "Geen Bedrijf met EAN " + the seller's GLN as
// its remark. buyerField38: FEORD field 27 as it is stored (the buyer
// relation's field 38). With header.BeingStored the order is marked as not
// yet complete.
bool StoreFeOrderHeader(TDbfTb *orders, const TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool companyFound,
                        const QString &buyerField38, const QString &buyerName, const QString &companyNumber,
                        const TFlcmMsgLin &line);

// The intake's check of a line's order: true when the header is stored and
// the lines may follow. An order that an earlier message brought already
// (same company, identification with number and version, and buyer) is
// refused, so a message read twice neither doubles its lines nor puts a
// handled or converted order back to waiting. keysOfThisMessage: the order
// keys the message being read has written so far (the caller empties it at
// each new message); `reason` gets the text for the log when the order is
// refused.
bool CheckFeOrderCompany(TDbfTb *orders, const TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool companyRecognised,
                         const TRelationEanInfo &buyer, const QString &companyNumber, const TFlcmMsgLin &line,
                         QStringList &keysOfThisMessage, QString &reason);

// Why the message's order cannot have a key of its own in FEORD: an order
// number, version, sender or buyer GLN wider than its part of the key (cut,
// two orders would share one record). Empty when it fits.
QString FeOrderKeyMisfit(TDbfTb *orders, const TAlgIchHdr &interchange, const TFlcmMsgHdr &header,
                         const TFlcmMsgLin &line);

// Removes the order of the key with everything stored under it: its lines
// and their characteristics, requirements and parties, its order-level
// parties and its header. The intake takes back a message that was not read
// through with it. Each table may be given open or left to open (null).
// Throws the table layer's exception when a record cannot be blanked; false
// when a table cannot be used.
bool DeleteFeOrder(TDbfTb *orders, TDbfTb *lines, TDbfTb *characteristics, TDbfTb *requirements,
                   TDbfTb *lineParties, TDbfTb *orderParties, const QString &orderKey);

// The highest line number of the order; 0 when it has none.
int LastFeOrderLineNumber(TDbfTb &lines, const QString &orderKey);

// What the tables hold of an order's lines, looked at once before its first
// line is stored. noLines: FEORDR holds no line of the order (no field 1
// begins with its FeOrderKey in that field's width); the caller numbers the
// lines 1, 2, ... and stores each as a new record. The other three, looked at
// only then: the table holds nothing under the order key, the beginning of
// every FeLineKey, so each line numbered so stores its parties,
// characteristics or requirements there as new records, without a look for
// each. An answer is false when its look fails, for a key in lower case
// (SaveListByKey looks for keys in upper case) and, for the line's tables,
// when their field 1 would cut a line key: the caller then looks for each
// line as always.
struct TFeOrderLinesOnFile {
    bool noLines = false;
    bool noParties = false;
    bool noCharacteristics = false;
    bool noRequirements = false;
};
TFeOrderLinesOnFile FeOrderLinesOnFile(TDbfTb *lines, TDbfTb *lineParties, TDbfTb *characteristics,
                                       TDbfTb *requirements, const QString &orderKey);

// Appends the FEORDR record of the line under the header's order key. A line
// number that does not fit FEORDR field 2 throws std::range_error: the order
// has more lines than its table can number. The
// record buffer holds it afterwards (item n = field n; items 1 and 2 the
// FeLineKey). Widths: by field number, from the table when empty.
// lineNumber 0: the highest of the order plus one, looked up. A number the
// caller counts (FeOrderLinesOnFile found no line of the order, and this is
// the order's next line) is stored as a new record without a look.
bool StoreFeOrderLine(TDbfTb *lines, const TFlcmMsgHdr &header, const TFlcmMsgLin &line, const TIntList &widths,
                      TStrList &record, const QString &registrationCode, const QString &product,
                      int lineNumber = 0);
// Writes the nine party slots of the line ("BY", "DP", "SE", "SR", "FO",
// "HC", "GX", "MF", "MA"); a slot without party or GLN is deleted.
// newLine: the caller knows that the table holds nothing under the line key
// (FeOrderLinesOnFile); otherwise the routines look for it.
bool StoreFeOrderParties(TDbfTb *table, const QString &lineKey, const TVeilNadGegList &parties, bool newLine = false);
// Rewrite the line's characteristics / requirements: entries with a blank
// code or value are passed over, surplus records of the key are deleted.
bool StoreFeOrderCharacteristics(TDbfTb *table, const QString &lineKey, const TVeilPrdKnmList &characteristics,
                                 bool newLine = false);
bool StoreFeOrderRequirements(TDbfTb *table, const QString &lineKey, const TVeilLevWyzList &requirements,
                              bool newLine = false);

// The product (AANBR field 3) of the offer line of an offer-line reference:
// company 3, offer 6 and line 4 digits (left-filled with "0"), or 11
// characters whose first is not "0" (the company's two leading zeros lost).
// Empty when there is no such line.
QString FindOfferLineForReference(TDbfTb *offerLines, const QString &reference);
