#pragma once

// The QR code of a text, drawn into a picture for the layout printer.
//
// The text is written in the GS1 form of QR Code: the symbol starts with
// FNC1 in the first position, and every "\F" of the text becomes the field
// separator (GS, 0x1D), as the auctions' scanners expect of the delivery-note
// payload (delivery_note_qr.h). "\\" stands for one backslash; any other
// backslash is taken as it is. The text must be printable ASCII without
// "[" and "]", and every field must start with two digits (an identifier).
//
// Results: 0 for success, otherwise a non-zero code: the encoder's error
// number (zint's ZINT_ERROR_*), or one of the codes below. A failure also
// appends its reason to the processing log.
//
// Any thread that owns the picture; no shared state.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class QImage;

inline constexpr std::int32_t kQrInvalidText = std::int32_t(0x80070057u); // not in GS1 form
inline constexpr std::int32_t kQrInvalidPicture
    = std::int32_t(0x80004003u); // null picture or empty rectangle

// Draws the code, as large as it fits with a quiet zone of four modules,
// centred in the rectangle of the picture; the rest of the rectangle is
// white. On failure the picture is left as it was.
std::int32_t DrawQrCode(const QString &text, QImage &bitmap, const QRect &rectangle);

// Draws into the whole picture; a failure with crossOnFailure paints the
// picture white with a red cross, corner to corner.
std::int32_t QrCodeToBitmap(const QString &text, QImage &bitmap, bool crossOnFailure);

// The fields of the text between its separators, escapes translated; an
// empty list when the text is not in GS1 form (see above).
QStringList QrTextFields(const QString &text);
