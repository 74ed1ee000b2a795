#pragma once

// The text of the QR code on a delivery note of a clock or direct sale.
//
// The text is a chain of data elements in the manner of GS1 application
// identifiers: identifier, value, and after most values the two characters
// "\F", which the QR drawing (qr_code.h) turns into the GS1 field separator.
// The identifiers 10, 12, 30, 37, 240, 251, 253, 410 and 8004 are public GS1
// identifiers; 90 to 99 (901 to 943 and 93) lie in the range GS1 leaves to
// internal use and carry the auction's own data.
//
// Per printed copy the print job calls BuildQrHeader with the order line of
// batch 1, then BuildQrLine for each batch in use with that batch's order
// line, then FinishQrText, and draws QrText().
//
// The element table (index -> identifier):
//    0 253    8 911   16 8004   24 925   32 93
//    1 -      9 912   17 12     25 30
//    2 901   10 913   18 922    26 37
//    3 902   11 920   19 923    27 941
//    4 910   12 921   20 924    28 942
//    5 903   13 914   21 917    29 943
//    6 919   14 915   22 10     30 251
//    7 410   15 916   23 240    31 918
// Indexes 0, 7, 17 and 32 take no separator after their value; 12, 16 and 30
// are never written.
//
// Window thread only (the tables are the job's).

#include <QString>

class TAanvoerbrief;
class TDbfTb;

// What the payload reads besides the letter and its order line. Null tables
// are opened for the call.
struct TQrSources {
    QString AdminNumber; // the grower's administration number at the auction
    TDbfTb *Products = nullptr; // PROD
    TDbfTb *OrderSorts = nullptr; // ORDSORT
    TDbfTb *Companies = nullptr; // the company table (its EAN code)
};

// The GLN of the document type (after "253") and of the ship-to location
// (after "410") for a location letter; empty for an unknown letter.
QString DocumentTypeGln(const QString &locationLetter);
QString ShipToGln(const QString &locationLetter);

// "FH    ", "BVO   " and "VRM   " (the auctions whose batch text is the group
// batch mark).
bool IsFhBvoVrmAuction(const QString &auctionCode);

class TDeliveryNoteQr {
public:
    static constexpr int kElementCount = 33;
    // The separator as the text carries it.
    static constexpr const char *kSeparator = "\\F";

    const QString &QrText() const { return m_qrText; }

    // Appends the identifier of the index (when withIdentifier), the value,
    // and the separator unless the index is one of 0, 7, 17, 32 (or always
    // with forceSeparator).
    void AppendQrElement(
        int index, const QString &value, bool forceSeparator = false, bool withIdentifier = true);
    // Clears the text and appends the header elements; orderLine stands on
    // the ORDREG record of batch 1.
    void BuildQrHeader(
        const TAanvoerbrief &letter, const TDbfTb &orderLine, const TQrSources &sources);
    // Appends the elements of batch 1 to 6; orderLine stands on its record.
    void BuildQrLine(
        const TAanvoerbrief &letter, int batch, const TDbfTb &orderLine, const TQrSources &sources);
    // A final separator is removed.
    void FinishQrText();

    static QString Identifier(int index);

private:
    void AppendSortGroups(
        const TAanvoerbrief &letter, int batch, const TDbfTb &orderLine, const TQrSources &sources);

    QString m_qrText;
};

class TPictList;

// The picture slot of the QR code in the delivery-note layouts.
inline constexpr int kQrPictureSlot = 3;
// The size of the QR picture, pixels.
inline constexpr int kQrPictureSize = 500;

// The QR code of a letter of a clock or direct sale into the picture list
// of the layout printer (slot 3): the text is built from the batches in use
// whose order line is found in ORDREG (null: opened for the call), the
// header before batch 1's elements, and drawn into a new 500 x 500 picture.
// A drawing that fails leaves the red cross in the slot and appends "Failed
// to draw QRcode" with the result to the processing log. Letters of other
// sales get no QR code (false, the slot is left alone).
bool PutDeliveryNoteQrCode(const TAanvoerbrief &letter, const TQrSources &sources,
    TDbfTb *orderLines, TPictList &pictures);
