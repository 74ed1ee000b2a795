#pragma once

// Reading a received FlorEcom order (edi/florecom_orders.h) into the fixed
// record that the order print and the order response work from: the header
// of FEORD and the order's parties of FEORDC.
//
// Texts are copied right-trimmed and cut to the record's lengths (GLN and
// contact codes 13, names 35, telephone and fax 15, party codes 3). Each
// routine takes the caller's open table, or none to open it for the call.
// Window thread only.

#include <QString>
#include <QStringList>

#include <array>

class TDbfTb;
class TStrList;

// One party of an order or line: FEORDC / FEORDRC fields 3 and 6 to 18.
struct TFeParty {
    QString gln;
    QString contact1Code;
    QString contact1Name;
    QString contact1Phone;
    QString contact1Fax;
    QString contact2Code;
    QString contact2Name;
    QString contact2Phone;
    QString contact2Fax;
    std::array<QString, 5> codes;
};

// The party slots: 0 "BY", 1 "DP", 2 "SE", 3 "SR", 4 "FO", 5 "HC", 6 "GX",
// 7 "MF", 8 "MA".
inline constexpr int kFePartySlots = 9;

struct TFeOrderHeaderRecord {
    bool lineLevelForm = false;   // FEORD 53 "J"
    QString senderGln;            // 6
    QString interchangeReference; // filled by the order response
    QString associationCode;      // 35
    QString testFlag;             // 32
    QString deliveryDate;         // 20
    QString deliveryTime;         // 21
    QString remark;               // 16
    QString previousResponseNumber;  // 33, empty for an original order
    QString previousResponseVersion; // 34, empty for an original order
    QString orderNumber;          // 3, left-trimmed
    QString orderVersion;         // 4, left-trimmed
    std::array<TFeParty, kFePartySlots> parties;
    QString currency;             // 13
    QString orderCode;            // 14
    double packageCount = 0;      // 15
    QString packageTypeCode;      // 29
    QString replyTo;              // 37
};

// The FeOrderKey of (company, order identification, buyer GLN) in the
// widths of the table's fields 1, 2 and 17.
QString FeOrderKeyOf(const TDbfTb &orders, const QString &company, const QString &orderId, const QString &buyerGln);

// Empties the record, then fills it from the order (company, identification,
// buyer GLN); party 0 gets the buyer's GLN. False when the identification
// is blank, the table cannot be used or the order does not exist.
bool ReadFeOrderHeader(TDbfTb *orders, const QString &company, const QString &orderId, TFeOrderHeaderRecord &record,
                       const QString &buyerGln);

// Copies the order's FEORDC records into the record's parties: a record
// whose slot (field 2) reads as 0 to 8 and whose GLN is not blank replaces
// that party; others are passed over. Nothing when the key is blank.
void ReadFeOrderContacts(TDbfTb *contacts, const QString &orderKey, TFeOrderHeaderRecord &record);

// Copies the line's FEORDRC records into the parties by slot, as
// ReadFeOrderContacts does for the order (the parties are emptied first).
void ReadFeLineParties(TDbfTb *lineParties, const QString &lineKey, std::array<TFeParty, kFePartySlots> &parties);

// Fields 3 and 4 (padded) of the line's FEORDS records in sequence order;
// both lists are cleared first. True unless the table cannot be used.
bool ListFeLineCharacteristics(TDbfTb *characteristics, const QString &lineKey, QStringList &codes,
                               QStringList &values);

// Writes the order header (item N = FEORD field N) by its key, fields 1, 2
// and 17: the stored record is rewritten, otherwise a free one is used. A
// blank item 30 (response made) is stored as "N". False when the table
// cannot be opened or the record cannot be written.
bool SaveFeOrderHeaderRecord(TStrList &header);

// The header window's save: `loaded` is the header as the window read it,
// `header` as it stands now. Only the fields that differ between the two
// are written into the stored order; every other field keeps what is stored
// now, read under the record lock, so a stamp that another workstation's
// processing wrote meanwhile (30 response made, 31 converted, 38 exported)
// is never reset by a window that still showed the old value. A blank 30 of
// the stored order becomes "N". When the order is not stored, or the key
// (1, 2, 17) is not the loaded one, the whole header is written as
// SaveFeOrderHeaderRecord does. `header` comes back as stored. False when
// the table cannot be opened or the record cannot be written.
bool SaveFeOrderHeaderChanges(const TStrList &loaded, TStrList &header);

// ---- The line record of the order response; selections by flag, single
// values and stamps -----------------------------------------------------------
//
// Orders are found by company, identification (FEORD 2) and buyer GLN
// (FEORD 17); lines by their FeOrderKey and line number (FEORDR 2 as
// stored). A blank identification, line number or key answers false (or
// nothing) without touching a table. `stop` is the caller's stop flag,
// looked at while a routine walks records.

class QObject;

inline constexpr int kFeLineCharacteristics = 18;
inline constexpr int kFeLineConditions = 10;

struct TFeLineCharacteristic {
    QString code;  // FEORDS 3
    QString value; // FEORDS 4
};

struct TFeLineCondition {
    QString code;  // FEORDL 3, right-trimmed
    QString value; // FEORDL 4, left-trimmed
    QString text;  // FEORDL 5, right-trimmed
};

// A received line as the order response writes it. Texts are right-trimmed
// and cut to the lengths given; numbers are the stored values.
struct TFeOrderLineRecord {
    QString vbnCode;                  // FEORDR 6 (7)
    double lineNumber = 0;            // 2
    QString subLine;                  // 3 (3)
    double messageLineNumber = 0;     // 4
    QString productNumber;            // 7 (10)
    QString description;              // 8 (35)
    double responseQuantity = 0;      // from 26, 18, 21, 22 and 10
    QString responseUnit;             // "001", "003", "004", "005" or empty
    QString deliveryDate;             // 78 (10)
    QString deliveryTime;             // 79 (5)
    QString remark;                   // 23 (70)
    std::array<TFeLineCharacteristic, kFeLineCharacteristics> characteristics;
    double price = 0;                 // 11
    QString priceCode;                // 12 (3)
    QString priceCurrency;            // 13 (3)
    double secondPrice = 0;           // 14
    QString secondPriceCode;          // 15 (3)
    QString secondPriceCurrency;      // 16 (3)
    QString innerPackageCode;         // 17 (4)
    QString innerPackageGeneralCode;  // 65 (3)
    double piecesPerInnerPackage = 0; // 18
    double unit2Measure = 0;          // 19
    QString innerMarking;             // 36 (35)
    QString innerMarkingType;         // 37 (4)
    QString outerMarking;             // 38 (35)
    QString outerMarkingType;         // 39 (3)
    QString outerPackageCode;         // 20 (3)
    QString outerPackageGeneralCode;  // 64 (3)
    double piecesPerOuterPackage = 0; // 21
    double layersPerOuterPackage = 0; // 22
    QString documentCode;             // 30 (3)
    std::array<QString, 5> otherReferences; // 31-35 (30), as received
    QString sellerAgentOrderNumber;   // 63 (31)
    QString buyerOrderNumber;         // 46 (31)
    std::array<TFeLineCondition, kFeLineConditions> conditions;
    std::array<QString, 2> partyTexts; // 41, 42 (24), as received
    QString offerReference;           // 62 (26)
    QString spareLineText;            // 67 (13)
    QString contractNumber;           // 68 (13)
    QString status;                   // 5 (1)
    std::array<QString, 3> itemIdentifications; // 72-74 (26), as received
    QString paymentTerms;             // 82 (3)
    std::array<TFeParty, kFePartySlots> parties;
    QString sellerVnReference;        // 83 (26); a new FLORECOMKWEKERREF number when blank
    QString sellerAgentVnReference;   // 84 (26)
    QString sellerAgentAagReference;  // 85 (26)
    QString sellerAagReference;       // 86 (26)
    QString buyerAajReference;        // 87 (26)
    QString sellerAgentAajReference;  // 88 (26)
};

// The quantity and unit a line is answered in, from its total pieces q,
// pieces per inner package a, per outer package b, layers c and order unit
// u: q / a in "003", q / (b / c) in "004", q / b in "005" when the unit is
// that one and the division comes out whole; q in "001" otherwise; 0 and no
// unit when any of the four numbers is 0.
void FeResponseQuantity(double pieces, double perInner, double perOuter, double layers, const QString &unit,
                        double &quantity, QString &responseUnit);

// Empties the record, then fills it from the line (FeOrderKey and line
// number); the characteristics, conditions and parties are read by their
// own routines. A blank seller's reference (FEORDR 83) takes the next number
// of the counter "FLORECOMKWEKERREF" on every call; the line keeps its blank.
bool ReadFeOrderLine(QObject *owner, TDbfTb *lines, const QString &orderKey, TFeOrderLineRecord &record,
                     const QString &lineNumber);
// The line's FEORDS records in sequence order, those with code and value,
// into the first 18 entries.
void ReadFeOrderLineCharacteristics(TDbfTb *characteristics, const QString &lineKey, TFeOrderLineRecord &record);
// The line's FEORDL records with code and value into the first 10 entries.
void ReadFeOrderLineConditions(TDbfTb *conditions, const QString &lineKey, TFeOrderLineRecord &record);

// Item N = FEORD field N (padded) of the order; the list is cleared first.
// True when found and not stopped.
bool ReadFeOrderRecord(TDbfTb *orders, const QString &company, const QString &orderId, const bool &stop,
                       TStrList &record, const QString &buyerGln);
// Item N = FEORDR field N of the line; true when found and not stopped.
bool ReadFeOrderLineRecord(TDbfTb *lines, const QString &orderKey, const QString &lineNumber, const bool &stop,
                           TStrList &record);

// The company's orders in key order (identifications into `orderIds`, buyer
// GLNs beside them) that are handled (FEORD 11 "J") and not answered (30 not
// "J"); for the conversion those answered and not converted (31 not "J").
// Both lists are cleared first. True when not stopped.
bool CollectFeOrdersToAnswer(TDbfTb *orders, const QString &company, QStringList &orderIds, const bool &stop,
                             QStringList &buyerGlns);
bool CollectFeOrdersForConversion(TDbfTb *orders, const QString &company, QStringList &orderIds, const bool &stop,
                                  QStringList &buyerGlns);
// The line numbers (FEORDR 2 as stored) of the order in key order: with
// `anyStatus` every line with a status, with `acceptedOnly` the lines "G"
// and "B"; a line that meets either is listed. The list is cleared first.
bool CollectFeOrderLineNumbers(TDbfTb *lines, const QString &orderKey, QStringList &numbers, bool acceptedOnly,
                               bool anyStatus);
// As ListFeLineCharacteristics, nothing for a blank key; true when not
// stopped.
bool ReadFeLineCharacteristics(TDbfTb *characteristics, const QString &lineKey, QStringList &codes, const bool &stop,
                               QStringList &values);

// The GLN (field 3, padded) of the party in the slot of a line (FEORDRC) or
// an order (FEORDC); empty when there is none.
void GetFeLinePartyId(TDbfTb *lineParties, const QString &lineKey, int slot, QString &gln);
void GetFeOrderPartyId(TDbfTb *orderParties, const QString &orderKey, int slot, QString &gln);
// The contacts' codes (fields 6 and 10) and names (7 and 11), padded; the
// codes are emptied first. True when the slot's record exists.
bool GetFeLinePartyContacts(TDbfTb *lineParties, const QString &lineKey, int slot, QString &code1, QString &code2,
                            QString &name1, QString &name2);
bool GetFeOrderPartyContacts(TDbfTb *orderParties, const QString &orderKey, int slot, QString &code1,
                             QString &code2, QString &name1, QString &name2);

// True when an order of any company is not handled yet (FEORD 11 "N");
// `currentCompany` is set when one of them belongs to the company chosen in
// the program (CurrentCompanyNumber), and left as it was otherwise.
bool HasUnhandledFeOrders(QObject *owner, TDbfTb *orders, const bool &stop, bool &currentCompany);
// FEORD 52 "J": an order of the web shop.
bool IsIbsFeOrder(TDbfTb *orders, const QString &company, const QString &orderId, const QString &buyerGln);
// FEORD 16; false when the order is not there.
bool GetFeOrderRemark(TDbfTb *orders, const QString &company, const QString &orderId, QString &remark,
                      const QString &buyerGln);
// Writes field 31 (converted) and field 30 (answered) of the order, each
// only when its text is not empty. True whenever the table could be used and
// the identification is not blank, also when there is no such order.
bool SetFeOrderStamps(TDbfTb *orders, const QString &company, const QString &orderId, const QString &field31,
                      const QString &field30, const QString &buyerGln);
