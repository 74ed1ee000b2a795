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
