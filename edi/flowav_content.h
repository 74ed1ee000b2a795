#pragma once

// What one electronic delivery note (FLOWAV 002/012) carries: the letter
// record the sender fills per delivery note (TFlowavPartij), the carts of a
// send request (TKarVerzendInfo) and the cart rows of the request's cart
// information (TFlowavCartRow), together with the codes derived from the
// auction and the sales method (document, function and "FTX+ABM" codes).
//
// The records hold texts as the tables store them; the writer
// (flowav_writer.h) cleans and formats them. Nothing here touches a table.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// One cart of a send request.
struct TKarVerzendInfo {
    QString letterNumber;
    // KARBEL field 6, trimmed, right-aligned in 6 characters.
    QString cartId;
    // "001" to "006".
    QString cartType;
    // The letter the cart starts with; empty for the first cart.
    QString firstLetter;
    int packageCount = 0;
    int shelfCount = 0;
    int cartCount = 0;
};
using TKarVerzendInfoList = std::vector<TKarVerzendInfo>;

// One row of the request's cart information: the fields the writer reads.
struct TFlowavCartRow {
    int packageCount = 0;         // AANTFUST
    QString letterNumber;         // BRIEFNR
    int letterSequence = 0;       // BRIEFVNR
    QString mainLetterNumber;     // BRIEFHBNR
    QString virtualLetterNumber;  // KBVIRTBRF
};
using TFlowavCartRows = std::vector<TFlowavCartRow>;

// The letter record of one delivery note of one order line, in the order of
// its fields (the numbers are the field numbers of the record).
struct TFlowavPartij {
    QString packagingSettlementNumber;   // 1
    QString buyerAdminNumber;            // 2
    QString intermediary;                // 3
    QString aayMark;                     // 4
    QString quality;                     // 5
    QString productRemarkCode;           // 6
    QString vbnCode;                     // 7
    std::array<QString, 4> vbnSortCodes; // 8-11
    QString packagingCode;               // 12
    QString packageCount;                // 13, whole number, blank when 0
    QString piecesPerPackage;            // 14
    QString registrationCode;            // 15
    QString ilReference;                 // 16
    QString price;                       // 17
    QString productKind;                 // 18
    QString imageReference;              // 19
    QString deliveryLocationEan;         // 20
    QString carrierEan;                  // 21
    QString transshipmentEan;            // 22
    QString secondCarrierEan;            // 23
    QString fixedLocation;               // 24
    QString coiMark;                     // 25
    QString aayBSwitch;                  // 26
    QString orderReference;              // 27
    QString productCodeCc9;              // 28
    QString productCodeCcDpd;            // 29
    QString productCodeSa91;             // 30
    QString relationProductCodeIn92;     // 31
    QString relationProductCodeUa92;     // 32
    QString lcEan;                       // 33
    QString requestedLetterNumber;       // 34
    QString letterNumber;                // 35
    QString aceReference;                // 36
    QString aagReference;                // 37
    QString airReference;                // 38
    QString remark1;                     // 39
    QString remark2;                     // 40
    QString deliveryAddress;             // 41
    QString deliveryPostcode;            // 42
    QString deliveryCity;                // 43
    QString deliveryCountry;             // 44
    std::array<QString, 6> deliveryTerms; // 45-50
    QString functionCode;                // 51, set by WriteLetter
    QString lineKey;                     // 52
    QString auctionKey;                  // 53, set by WriteLetter
    QString deliveryDate;                // 54, set by WriteLetter
    QString priceAp;                     // 55
    QString priceNe;                     // 56
    QString pricePro;                    // 57
    int letterSequence = 0;              // 58
    bool oneLetterOnSeveralCarts = false; // 59
    bool largeBatch = false;             // 60
    const TKarVerzendInfoList *carts = nullptr; // 61, not owned
    QStringList sortingCodes;            // 62
    QStringList sortingValues;           // 63
    const TFlowavCartRows *cartRows = nullptr;  // 64, not owned
    // The sales channel of the message's sales method, set by WriteLetter:
    // clock, connect (mediation) or box; the sales check compares clock
    // sales by their pieces only.
    bool clockSale = false;              // 65
    bool connectSale = false;            // 66
    bool boxSale = false;                // 67
};

// What the sender knows of the variant of the messages it writes.
struct TFlowavContext {
    QString salesMethod;    // ORDER field 14, 3 characters
    QString auctionCode;    // 6 characters
    QString dispatchTime;   // "hh:mm"
    QString deliveryDate;
    QString dispatchDate;
    QString largeBatchMark; // ORDREG field 35
    QString productKind;    // PROD field 4, "S" for cut flowers
    QString mutationKind;   // "O", "V", "A" or "D"
    QString locationLetter;
    bool agpPlusLocation = false;
    bool lineKindL = false;
};

// The codes derived from a context.
struct TFlowavCodes {
    QString documentCode; // BGM element 1
    QString functionCode; // BGM element 3
    QString abmCode;      // "FTX+ABM"
    bool largeBatch = false;
};

TFlowavCodes DeriveFlowavCodes(const TFlowavContext &context);
// "9" for a first sending ("O" or empty), "3" delete ("V"), "5" change
// ("A"), "2" ("D"); empty for any other kind.
QString FlowavFunctionCode(const QString &mutationKind);

// The warning for a sales method or an auction the message does not know.
inline constexpr const char *kFlowavUnsupportedSalesMethod =
    "Waarschuwing: de gekozen verkoopwijze wordt niet ondersteund in het EAB-bericht.";

// A number text times 1000, rounded half away from zero ("1.2345" 1235).
qint64 FlowavThousandths(const QString &number);
// The "RFF+ON" value of an order reference (parts joined by ":"), already
// cleaned; empty when nothing is to be written.
QString FlowavOrderReference(const QString &reference);
