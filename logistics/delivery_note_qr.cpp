/*
 * Builds the text of the QR code on an auction delivery note and draws it into a picture slot.
 * PutDeliveryNoteQrCode looks up the order line behind each batch in use, writes the letter's
 * header from the line of batch 1, then adds a block per batch with its product, packaging, prices
 * and sort characteristics. The builders append to the same m_qrText, so the order of the calls is
 * the order of the fields in the code. Each element is an identifier, a value and usually a
 * separator, chosen by an index into one table.
 */
#include "logistics/delivery_note_qr.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/processing_log.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "logistics/delivery_note.h"
#include "logistics/qr_code.h"
#include "masters/company.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "products/product.h"

#include <QImage>

#include <array>

using namespace Qt::StringLiterals;

using table_use::TrimBoth;
using table_use::TTableUse;

namespace {

// The position in this table is the element index that AppendQrElement and WithoutSeparator use,
// so inserting or moving an entry shifts the elements after it. Entry 1 is empty because its value
// runs on from element 0.
constexpr std::array<const char *, TDeliveryNoteQr::kElementCount> kIdentifiers
    = { "253", "", "901", "902", "910", "903", "919", "410", "911", "912", "913", "920", "921",
          "914", "915", "916", "8004", "12", "922", "923", "924", "917", "10", "240", "925", "30",
          "37", "941", "942", "943", "251", "918", "93" };

// Element 0 is continued by element 1, and the sort groups of element 32 place their own separator
// through forceSeparator.
bool WithoutSeparator(int index) { return index == 0 || index == 7 || index == 17 || index == 32; }

// The ORDREG field of the current record as stored.
QString LineField(const TDbfTb &line, int field) { return table_use::PaddedField(line, field); }

// The product number in the form of PROD (the order line's field is wider).
QString ProductOf(const TDbfTb &line)
{
    return StoredProductNumber(LineField(line, order_line_fields::kProduct));
}

bool IsSingleStemProduct(const TDbfTb &line, const TQrSources &sources)
{
    return GetProductField4(sources.Products, ProductOf(line)).trimmed() == QLatin1String("S");
}

// For the "VBA   " auction the letter numbers go in their last five digits.
QString AuctionLetterNumber(const TAanvoerbrief &letter, const QString &number)
{
    // Auction codes are compared with their padding, so the spaces in the literal count.
    if (letter.DestAuction != QLatin1String("VBA   ")) {
        return number;
    }
    // "123456" gives "23456"; a number of another length gives its first five characters.
    return number.size() == 6 ? number.mid(1, 5) : number.left(5);
}

// A group batch goes before a plus batch, and plus counts only for FH, BVO and VRM. Single stems
// give 2, 8 or 1 (group, plus, neither), other products 4, 9 or 3.
QString BatchKindDigit(const TAanvoerbrief &letter, bool singleStem)
{
    const bool plusOfFhGroup = letter.GroupBatchPlus && IsFhBvoVrmAuction(letter.DestAuction);
    if (!singleStem) {
        return letter.GroupBatch ? u"4"_s : plusOfFhGroup ? u"9"_s : u"3"_s;
    }
    return letter.GroupBatch ? u"2"_s : plusOfFhGroup ? u"8"_s : u"1"_s;
}

// The text depends first on the auction, then on the kind of letter. An empty result makes the
// header leave out element 14 altogether.
QString BatchText(const TAanvoerbrief &letter, const TDbfTb &line, bool singleStem)
{
    if (IsFhBvoVrmAuction(letter.DestAuction)) {
        if (!letter.GroupBatch && !letter.GroupBatchPlus) {
            return QString();
        }
        QString text;
        // A direct letter on a line of kind "L" gets "GPD" whether it is a group or a plus batch.
        if (letter.IsDirect
            && LineField(line, order_line_fields::kKind).trimmed() == QLatin1String("L")) {
            text = u"GPD"_s;
        } else {
            text = letter.GroupBatch ? u"GP"_s : u"GP+"_s;
        }
        // A letter without a main letter number ends in "/M", one that refers to a main letter in
        // "/V", for example "GP+/V".
        return text + (letter.MainLetterNumber.trimmed().isEmpty() ? u"/M"_s : u"/V"_s);
    }
    if (letter.DestAuction == QLatin1String("VBA   ")) {
        const QString product = singleStem ? u"SNY"_s : u"PL "_s;
        if (letter.DirectKind == QLatin1String("MV ")) {
            // The product part loses its third character here to make room for the "G": "SNMVG" is
            // as long as "SNYMV".
            return letter.GroupBatch ? product.left(2) + u"MVG"_s : product + u"MV"_s;
        }
        if (letter.DirectKind == QLatin1String("VV ")) {
            return product + (letter.GroupSequence == 1 ? u"VV"_s : u"LV"_s);
        }
        // Comes after the "MV" and "VV" tests, so "CC" is left for direct letters of another kind.
        if (letter.IsDirect) {
            return product + u"CC"_s;
        }
        return letter.GroupBatch ? product + u"GP"_s : product;
    }
    if (letter.DestAuction == QLatin1String("VON   ") && letter.GroupBatch) {
        return u"GP"_s;
    }
    return QString();
}

// ORDREG 91 to 93: the price in thousandths, halves away from zero.
QString Thousandths(const QString &stored)
{
    // A stored price of 1.25 becomes "1250", so the code holds no decimal sign.
    return QString::number(RoundToInteger(TextToFloat(stored) * 1000.0));
}

} // namespace

// The whole string must be the single letter; an unknown, empty or padded location gives an empty
// string.
QString DocumentTypeGln(const QString &locationLetter)
{
    static const std::array<std::pair<char, const char *>, 8> kTable
        = { { { 'N', "8714231140184" }, { 'B', "8714231141891" }, { 'A', "8714231140214" },
            { 'R', "8713783439081" }, { 'E', "8713783846230" }, { 'Z', "8714231141914" },
            { 'O', "8713783461181" }, { 'M', "8713783453094" } } };
    for (const auto &[letter, gln] : kTable) {
        if (locationLetter == QLatin1Char(letter)) {
            return QString::fromLatin1(gln);
        }
    }
    return QString();
}

// A table apart from DocumentTypeGln, as the same letter maps to another number here and N, B and
// Z share one. An unknown letter gives an empty string.
QString ShipToGln(const QString &locationLetter)
{
    static const std::array<std::pair<char, const char *>, 8> kTable
        = { { { 'N', "8713783479070" }, { 'B', "8713783479070" }, { 'Z', "8713783479070" },
            { 'A', "8713783479063" }, { 'R', "8713783479087" }, { 'E', "8713783205822" },
            { 'O', "8713783875018" }, { 'M', "4002420001205" } } };
    for (const auto &[letter, gln] : kTable) {
        if (locationLetter == QLatin1Char(letter)) {
            return QString::fromLatin1(gln);
        }
    }
    return QString();
}

// Expects the code at its padded width of six; a trimmed "FH" does not match.
bool IsFhBvoVrmAuction(const QString &auctionCode)
{
    return auctionCode == QLatin1String("FH    ") || auctionCode == QLatin1String("BVO   ")
        || auctionCode == QLatin1String("VRM   ");
}

QString TDeliveryNoteQr::Identifier(int index)
{
    return index >= 0 && index < kElementCount ? QString::fromLatin1(kIdentifiers[std::size_t(index)]) : QString();
}

// Writes identifier, value and separator in that order. forceSeparator can only add a separator
// where the index has none; withIdentifier false lets a value continue the element before it.
void TDeliveryNoteQr::AppendQrElement(
    int index, const QString &value, bool forceSeparator, bool withIdentifier)
{
    if (withIdentifier) {
        m_qrText += Identifier(index);
    }
    // A backslash of the data itself is doubled, so that a value holding "\F"
    // stays one field instead of ending at a separator.
    m_qrText += QString(value).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    if (forceSeparator || !WithoutSeparator(index)) {
        m_qrText += QString::fromLatin1(kSeparator);
    }
}

// Starts by clearing the text, so it must run before the first BuildQrLine. orderLine has to stand
// on the record of the first batch, because the stem kind, batch text and auction group are read
// from it.
void TDeliveryNoteQr::BuildQrHeader(
    const TAanvoerbrief &letter, const TDbfTb &orderLine, const TQrSources &sources)
{
    m_qrText.clear();
    const bool singleStem = IsSingleStemProduct(orderLine, sources);
    // Elements 0 and 1 join into one field, since the first has no separator and the second no
    // identifier: location "N" gives "2538714231140184001".
    AppendQrElement(0, DocumentTypeGln(letter.DestLocation));
    AppendQrElement(1, u"001"_s, false, false);
    AppendQrElement(2, u"001"_s);
    AppendQrElement(3, u"001"_s);
    AppendQrElement(4, AuctionLetterNumber(letter, letter.LetterNumber));
    AppendQrElement(5, u"102"_s);
    AppendQrElement(6, TrimBoth(sources.AdminNumber));
    AppendQrElement(7, ShipToGln(letter.DestLocation));
    AppendQrElement(8, QString::number(letter.GroupSequence));
    // An optional element is left out together with its identifier when its value is blank, so a
    // reader finds no empty field.
    if (!letter.MainLetterNumber.trimmed().isEmpty()) {
        AppendQrElement(9, AuctionLetterNumber(letter, letter.MainLetterNumber));
    }
    if (letter.IsDirect && !letter.BelongsTo.trimmed().isEmpty()) {
        AppendQrElement(10, letter.BelongsTo);
    }
    if (!letter.LdcRelation.trimmed().isEmpty()) {
        AppendQrElement(11, TrimLeftSpaces(letter.LdcRelation));
    }
    AppendQrElement(13, BatchKindDigit(letter, singleStem));
    const QString batchText = BatchText(letter, orderLine, singleStem);
    if (!batchText.isEmpty()) {
        AppendQrElement(14, batchText);
    }
    AppendQrElement(15, TrimBoth(LineField(orderLine, order_line_fields::kAuctionGroup)));
    const QDate date = letter.DeliveryDate;
    // Year, month and day in two digits each: 5 March 2024 becomes "240305". The zero padding
    // keeps the value at six digits, which matters because this element has no separator.
    AppendQrElement(17,
        QStringLiteral("%1%2%3")
            .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0')));
    AppendQrElement(18, letter.CartType == QLatin1String("001") ? u"1"_s : u"2"_s);
    if (letter.Shelves > 0) {
        AppendQrElement(19, QString::number(letter.Shelves));
    }
    if (letter.GroupBatch) {
        AppendQrElement(20, QString::number(letter.GroupCarts));
    }
    if (!letter.PlantPassport.trimmed().isEmpty()) {
        AppendQrElement(21, TrimRightSpaces(letter.PlantPassport));
    }
}

// Appends one batch to the text; orderLine must already stand on the record of that batch.
void TDeliveryNoteQr::BuildQrLine(
    const TAanvoerbrief &letter, int batch, const TDbfTb &orderLine, const TQrSources &sources)
{
    const TAanvoerbriefBatch &b = letter.Batch(batch);
    // 64 is the character before "A", so batch 1 gives "A" and batch 2 "B". VON letters count by
    // the batch's own sequence instead.
    const int letterCode
        = 64 + (letter.DestAuction == QLatin1String("VON   ") ? b.Sequence : batch);
    AppendQrElement(22, QString(QChar(letterCode)));
    AppendQrElement(23, TrimLeftSpaces(GetProductVbnCode(sources.Products, ProductOf(orderLine))));
    AppendQrElement(24, TrimLeftSpaces(LineField(orderLine, order_line_fields::kPackaging)));
    AppendQrElement(25, TrimLeftSpaces(LineField(orderLine, order_line_fields::kUnitsPerPackage)));
    AppendQrElement(26, QString::number(b.Packages));
    // Fields 91, 92 and 93 go to elements 27, 28 and 29. A price that is left out does not shift
    // the others, as each keeps its own identifier.
    for (int k = 0; k < 3; ++k) {
        const QString price = TrimBoth(LineField(orderLine, 91 + k));
        if (!price.isEmpty() && price != QLatin1String("0")) {
            AppendQrElement(27 + k, Thousandths(price));
        }
    }
    const QString photo = TrimBoth(LineField(orderLine, order_line_fields::kPhoto));
    if (!photo.isEmpty()) {
        // The order key begins with the company number, which selects the EAN. The photo number is
        // filled with zeros to 13 positions, so "12345" becomes "0000000012345".
        const QString company
            = LineField(orderLine, order_line_fields::kOrderKey).left(order_fields::kCompanyWidth);
        const QString ean = TrimBoth(GetCompanyEan(sources.Companies, company));
        AppendQrElement(31, ean + photo.rightJustified(13, QLatin1Char('0')));
    }
    AppendSortGroups(letter, batch, orderLine, sources);
}

// The quality first ("S98"), then the line's sort characteristics from the
// last code back, five code-value pairs to one "93" element.
void TDeliveryNoteQr::AppendSortGroups(
    const TAanvoerbrief &, int, const TDbfTb &orderLine, const TQrSources &sources)
{
    // The quality is the first pair of the first group, which is why entries starts at 1. It is
    // written even when the line has no sort characteristics.
    const QString quality = u"S98"_s + LineField(orderLine, order_line_fields::kQuality);
    AppendQrElement(32, quality.leftJustified(6, QLatin1Char(' ')));
    int entries = 1;
    TTableUse use(nullptr, sources.OrderSorts, TableIdORDSORT);
    if (use) {
        TDbfTb &sorts = *use.Table();
        const QString orderKey = LineField(orderLine, order_line_fields::kOrderKey);
        const QString lineNumber = LineField(orderLine, order_line_fields::kLineNumber);
        // "ZZZ" serves as a code beyond the line's real ones. The result of the search is not
        // used, only the position it leaves: one step back, or the last record at end of table, is
        // where the backward walk starts.
        const QString key[3] = { orderKey, lineNumber, u"ZZZ"_s };
        sorts.FindKeyFields(key,
            TKeyFields { 3, order_sort_fields::kOrderKey, order_sort_fields::kLineNumber,
                order_sort_fields::kCode });
        if (!sorts.IsEmpty()) {
            if (sorts.Eof()) {
                sorts.Last();
            } else {
                sorts.Prior();
            }
            // The walk ends at the first record of another order or line, so both key fields are
            // compared at full width.
            while (!sorts.Bof() && sorts.GetFieldPadded(order_sort_fields::kOrderKey) == orderKey
                && sorts.GetFieldPadded(order_sort_fields::kLineNumber) == lineNumber) {
                const QString code = sorts.GetFieldPadded(order_sort_fields::kCode);
                const QString value = sorts.GetFieldPadded(order_sort_fields::kValue);
                // Skipped characteristics do not raise the count, so the groups of five stay
                // filled.
                if (code.trimmed() != QLatin1String("INF") && !value.trimmed().isEmpty()) {
                    ++entries;
                    // Pairs 2 to 5 run on behind the quality without identifier, the fifth closes
                    // the group, and pair 6 opens a new "93".
                    AppendQrElement(32, code + value, entries % 5 == 0, entries % 5 == 1);
                }
                sorts.Prior();
            }
        }
    }
    // Closes a last group of fewer than five pairs; at 5 or 10 pairs the loop has already written
    // the separator.
    if (entries % 5 != 0) {
        m_qrText += QString::fromLatin1(kSeparator);
    }
}

void TDeliveryNoteQr::FinishQrText()
{
    if (m_qrText.endsWith(QString::fromLatin1(kSeparator))) {
        // The 2 is the length of the separator "\F" and must change along with it.
        m_qrText.chop(2);
    }
}

// Returns false and leaves the pictures alone for a letter that is neither clock nor direct.
// Otherwise a picture is put in the slot and the answer is true, also when drawing reported an
// error.
bool PutDeliveryNoteQrCode(
    const TAanvoerbrief &letter, const TQrSources &sources, TDbfTb *orderLines, TPictList &pictures)
{
    if (!letter.IsClock && !letter.IsDirect) {
        return false;
    }
    TDeliveryNoteQr qr;
    {
        TTableUse use(nullptr, orderLines, TableIdORDREG);
        if (use) {
            TDbfTb &lines = *use.Table();
            for (int batch = 1; batch <= TAanvoerbrief::kBatchCount; ++batch) {
                const TAanvoerbriefBatch &b = letter.Batch(batch);
                if (!b.InUse()) {
                    continue;
                }
                const QString orderKey
                    = table_use::KeyValueFor(lines, order_line_fields::kOrderKey, b.OrderKey);
                // The key must have the stored form: in a field of three positions line "7" is
                // searched as "  7".
                const QString lineNumber = b.LineNumber.trimmed().rightJustified(
                    lines.FieldSize(order_line_fields::kLineNumber), QLatin1Char(' '));
                const QString key[2] = { orderKey, lineNumber };
                // The fields found are compared again with the key, so a record of another order
                // or line never enters the code; a batch without its line is skipped.
                if (!lines.FindKeyFields(key,
                        TKeyFields {
                            2, order_line_fields::kOrderKey, order_line_fields::kLineNumber })
                    || LineField(lines, order_line_fields::kOrderKey) != orderKey
                    || LineField(lines, order_line_fields::kLineNumber) != lineNumber) {
                    continue;
                }
                // The header goes before the line of the same batch, because it empties the text.
                if (batch == 1) {
                    qr.BuildQrHeader(letter, lines, sources);
                }
                qr.BuildQrLine(letter, batch, lines, sources);
            }
        }
    }
    qr.FinishQrText();
    QImage picture(kQrPictureSize, kQrPictureSize, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background is set before the code is drawn.
    picture.fill(Qt::white);
    const std::int32_t result = QrCodeToBitmap(qr.QrText(), picture, true);
    if (result != 0) {
        AppendProcessingLog(u"Failed to draw QRcode"_s + QString::number(result));
    }
    pictures.Put(kQrPictureSlot, QVariant(picture));
    return true;
}
