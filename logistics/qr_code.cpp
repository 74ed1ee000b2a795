/*
 * Turns a text whose fields are parted by "\F" into a GS1 QR symbol and paints it into a picture.
 * QrTextFields splits the text, AppendField rewrites each field in the bracketed notation the
 * encoder reads, and DrawQrCode encodes the result, samples the encoder's raster once per module
 * and repaints it in whole-pixel squares. Painting starts only after the last check, so a failed
 * call has not touched the picture. QrCodeToBitmap does the same for a whole picture and can put a
 * red cross there on failure.
 */
#include "logistics/qr_code.h"

#include "core/tables/processing_log.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <memory>
#include <zint.h>

namespace {

// GS1 identifiers whose first two digits mark a predefined length: no
// separator follows them. The encoder places a separator after every other
// identifier, so each field of the text is written as such identifiers
// followed by exactly one other one.
bool IsPredefinedLength(const QString &twoDigits)
{
    const int n = twoDigits.toInt();
    return (n >= 0 && n <= 4) || (n >= 11 && n <= 20) || n == 23 || (n >= 31 && n <= 36) || n == 41;
}

// The limit of 128 matters because isDigit also accepts the digits of other scripts. Near the end
// of the text the answer is false, so callers need no length check of their own.
bool IsDigitPair(const QString &text, qsizetype at)
{
    return at + 1 < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128
        && text.at(at + 1).isDigit() && text.at(at + 1).unicode() < 128;
}

// One field as the encoder's bracketed identifiers ("[25]3871...").
// `last`: nothing follows, so the field may end on a predefined identifier.
bool AppendField(const QString &field, bool last, QByteArray &out)
{
    // An empty field fails here too, so an empty text, a doubled "\F" or one at either end makes
    // the whole text invalid.
    if (!IsDigitPair(field, 0)) {
        return false;
    }
    const QString head = field.left(2);
    if (last || !IsPredefinedLength(head)) {
        out += '[' + head.toLatin1() + ']' + field.mid(2).toLatin1();
        return true;
    }
    // A predefined identifier gets no separator, so the field is cut at the first later digit pair
    // that is not predefined. Starting at 3 leaves the first identifier at least one character of
    // data. "0112378" becomes "[01]12[37]8": the pair "23" is passed over, "37" is taken, and
    // without the brackets the characters are unchanged.
    for (qsizetype cut = 3; cut < field.size(); ++cut) {
        if (IsDigitPair(field, cut) && !IsPredefinedLength(field.mid(cut, 2))) {
            out += '[' + head.toLatin1() + ']' + field.mid(2, cut - 2).toLatin1();
            out += '[' + field.mid(cut, 2).toLatin1() + ']' + field.mid(cut + 2).toLatin1();
            return true;
        }
    }
    return false;
}

struct ZintDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

void PaintCross(QImage &bitmap, const QRect &rectangle)
{
    QPainter painter(&bitmap);
    const int penWidth = std::max(1, (rectangle.x() + rectangle.width()) / 100);
    painter.setPen(QPen(Qt::white, penWidth));
    painter.fillRect(rectangle, Qt::white);
    painter.setPen(QPen(Qt::red, penWidth));
    const int right = rectangle.x() + rectangle.width();
    const int bottom = rectangle.y() + rectangle.height();
    painter.drawLine(rectangle.x(), rectangle.y(), right, bottom);
    painter.drawLine(right, rectangle.y(), rectangle.x(), bottom);
}

} // namespace

QStringList QrTextFields(const QString &text)
{
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Both escapes consume two characters, read from the left. Two backslashes followed by F
        // therefore give a backslash and an ordinary F, not a separator.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('F')) {
                fields << field;
                field.clear();
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                field += c;
                ++i;
                continue;
            }
        }
        // Brackets are refused because they delimit the identifiers in the encoder's input.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char('[')
            || c == QLatin1Char(']')) {
            return {};
        }
        field += c;
    }
    fields << field;
    return fields;
}

std::int32_t DrawQrCode(const QString &text, QImage &bitmap, const QRect &rectangle)
{
    if (bitmap.isNull() || rectangle.isEmpty()) {
        return kQrInvalidPicture;
    }
    const QStringList fields = QrTextFields(text);
    QByteArray data;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!AppendField(fields.at(i), i + 1 == fields.size(), data)) {
            data.clear();
            break;
        }
    }
    // Empty data covers both failures: a text refused by QrTextFields yields no fields, and a
    // refused field clears what was already gathered.
    if (data.isEmpty()) {
        AppendProcessingLog(QStringLiteral("QR code not created: the text is not in GS1 form"));
        return kQrInvalidText;
    }

    std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        return ZINT_ERROR_MEMORY;
    }
    symbol->symbology = BARCODE_QRCODE;
    // The check of identifiers is switched off because AppendField cuts fields wherever a suitable
    // digit pair occurs, so the pieces need not have the lengths GS1 lays down.
    symbol->input_mode = GS1_MODE | GS1NOCHECK_MODE;
    symbol->option_1 = 2; // error correction level M
    int result = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    // Codes below ZINT_ERROR are warnings; they still give a usable symbol and end as 0.
    if (result < ZINT_ERROR) {
        symbol->scale = 0.5f; // one pixel per module
        symbol->whitespace_width = 0;
        symbol->border_width = 0;
        result = ZBarcode_Buffer(symbol.get(), 0);
    }
    if (result >= ZINT_ERROR) {
        AppendProcessingLog(
            QStringLiteral("QR code not created: ") + QString::fromLatin1(symbol->errtxt));
        return result;
    }
    const int modules = symbol->width;
    const int bw = symbol->bitmap_width;
    const int bh = symbol->bitmap_height;
    if (modules <= 0 || symbol->rows != modules || bw <= 0 || bh <= 0
        || symbol->bitmap == nullptr) {
        AppendProcessingLog(QStringLiteral("QR code not created: the encoder gave no symbol"));
        return ZINT_ERROR_ENCODING_PROBLEM;
    }
    const int span = std::min(rectangle.width(), rectangle.height());
    // The 8 is four quiet modules on each side. For 21 modules in a 100 by 100 rectangle, 100 / 29
    // gives 3 pixels per module, a side of 63 and an offset of 18.
    const int moduleSize = std::max(1, span / (modules + 8));
    const int side = moduleSize * modules;
    const int left = rectangle.x() + (rectangle.width() - side) / 2;
    const int top = rectangle.y() + (rectangle.height() - side) / 2;

    QPainter painter(&bitmap);
    painter.fillRect(rectangle, Qt::white);
    for (int row = 0; row < modules; ++row) {
        // Sampling the middle of each module keeps this right at any raster scale: with 42 pixels
        // for 21 modules, row 0 reads pixel row 1.
        const int y = std::min(bh - 1, int((row + 0.5) * bh / modules));
        for (int column = 0; column < modules; ++column) {
            const int x = std::min(bw - 1, int((column + 0.5) * bw / modules));
            const unsigned char red = symbol->bitmap[(std::size_t(y) * bw + x) * 3];
            if (red < 128) {
                painter.fillRect(left + column * moduleSize, top + row * moduleSize, moduleSize,
                    moduleSize, Qt::black);
            }
        }
    }
    return 0;
}

std::int32_t QrCodeToBitmap(const QString &text, QImage &bitmap, bool crossOnFailure)
{
    const QRect rectangle = bitmap.rect();
    const std::int32_t result = DrawQrCode(text, bitmap, rectangle);
    if (result != 0 && crossOnFailure && !bitmap.isNull()) {
        PaintCross(bitmap, rectangle);
    }
    return result;
}
