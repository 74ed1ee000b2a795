/*
 * Links photo numbers, picture files and their characteristics: file names become photo numbers
 * and numbers become paths, new numbers are handed out, references are checked against FOTOREF and
 * JPEG data is decoded. Table work goes through a TTableUse, and a table that cannot be had gives
 * an empty or false result instead of an error. RegisterPhotoFile takes its numbers from
 * NextPhotoNumber, and DecodeJpegFile passes through DecodeJpeg to the C-style DecodeJpegRaw.
 * LoadPhotoCharacteristics hands out the list of stored codes that SavePhotoCharacteristics needs
 * later to see what to delete.
 */
#include "products/photos.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/system_settings.h"
#include "platform/dbase/dbase_error.h"
#include "platform/os/paths.h"
#include "products/table_use_p.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

using namespace products_internal;
namespace phf = photo_fields;

namespace {

// The highest photo number stored (0 for an empty table); the table's
// index 1 orders the right-aligned numbers, blank records first.
std::int64_t HighestPhotoNumber(TDbfTb &t)
{
    TIndexScope scope(t, 1);
    // After Last the cursor stands on the last record with Eof set.
    t.Last();
    if (t.IsEmpty()) {
        return 0;
    }
    return std::max<std::int64_t>(
        0, RoundToInteger(TextToFloat(TrimBoth(PaddedField(t, phf::kNumber)))));
}

// Right-aligning makes the text order of index 1 the numeric order: unpadded, "10" would sort
// before "9" and HighestPhotoNumber would read the wrong last record.
QString StoredNumber(const TDbfTb &t, std::int64_t number)
{
    return PadLeft(
        QString::number(number), std::uint16_t(t.FieldSize(phf::kNumber)), QLatin1Char(' '));
}

bool PhotoExists(TDbfTb &t, const QString &number)
{
    TIndexScope scope(t, 1);
    return t.FindKeyValues(std::array { number });
}

// Positions the photo table on the photo; false when it is unknown.
bool FindPhoto(TDbfTb &t, const QString &photoNumber)
{
    if (IsBlank(photoNumber)) {
        return false;
    }
    const QString key
        = PadLeft(TrimBoth(photoNumber), std::uint16_t(t.FieldSize(phf::kNumber)), QLatin1Char(' '));
    return key.size() == t.FieldSize(phf::kNumber) && t.FindKeyValues(std::array { key });
}

// A path resolved against the disk where it can be (capitals), else as
// composed.
QString Resolved(const QString &path)
{
    try {
        return plonix::os::ResolvePath(path);
    } catch (const std::exception &) {
        return path;
    }
}

// ---- libjpeg with an error manager that returns instead of exiting ----
struct TJpegError {
    // Must stay the first member: libjpeg knows only the address of the manager, and JpegErrorExit
    // casts that address back to the whole TJpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg calls this for a fatal error and does not expect it to return. The text is formatted
// first, then the jump lands in the setjmp branch of DecodeJpegRaw with the value 1.
void JpegErrorExit(j_common_ptr info)
{
    auto *error = reinterpret_cast<TJpegError *>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Drops the warnings and traces of libjpeg. Damage that libjpeg can carry on with, such as a file
// cut off near its end, therefore still decodes and returns true.
void JpegSilent(j_common_ptr, int) { }

// Decodes into `rgb`; C-style on purpose: nothing with a destructor is made
// between setjmp and a possible longjmp.
bool DecodeJpegRaw(const unsigned char *data, unsigned long size, int &width, int &height,
    QByteArray &rgb, char *message, std::size_t messageSize)
{
    jpeg_decompress_struct info;
    TJpegError error;
    // jpeg_std_error fills in the default handlers, so the replacements come after it. Handlers
    // and setjmp must both be ready before jpeg_create_decompress, which can already report an
    // error.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilent;
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
        std::snprintf(message, messageSize, "%s", error.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Widened before multiplying: 65500 x 65500 is 4,290,250,000, more than a 32-bit int holds.
    // The test precedes the allocation; 10000 x 10000 just passes, 20000 x 6000 (120,000,000) is
    // refused.
    const qint64 pixels = qint64(info.image_width) * qint64(info.image_height);
    if (info.image_width == 0 || info.image_height == 0 || pixels > kMaxPicturePixels) {
        std::snprintf(message, messageSize, "afmeting %ux%u niet toegestaan",
            unsigned(info.image_width), unsigned(info.image_height));
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Has to stand between jpeg_read_header, which sets the default colour space, and
    // jpeg_start_decompress, which uses it. A grey picture comes out as RGB too; a CMYK one cannot
    // be converted and ends in the error branch.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The buffer below counts on 3 bytes a pixel; more components would write past the end of a
    // row.
    if (info.output_components != 3) {
        std::snprintf(message, messageSize, "kleurruimte niet ondersteund");
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = int(info.output_width);
    height = int(info.output_height);
    const qsizetype stride = qsizetype(width) * 3;
    rgb.resize(stride * height);
    // jpeg_read_scanlines raises output_scanline itself, so the same counter ends the loop and
    // gives the place of the next row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row
            = reinterpret_cast<JSAMPROW>(rgb.data() + stride * qsizetype(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

QString PhotoFileNameOf(const QString &path)
{
    qsizetype cut = -1;
    for (QChar separator : { QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':') }) {
        cut = std::max(cut, path.lastIndexOf(separator));
    }
    return path.mid(cut + 1);
}

QString RegisterPhotoFile(QObject *owner, TDbfTb *photoTable, const QString &pathOrNumber)
{
    const QString name = PhotoFileNameOf(pathOrNumber);
    // The folder part is dropped here as well: "map.1/123" gives "123", unpadded and not checked
    // against the table.
    if (!name.contains(QLatin1Char('.'))) {
        return name;
    }
    TTableUse use(owner, photoTable, TableIdFOTO);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const int nameWidth = t.FieldSize(phf::kFileName);
    if (name.size() > nameWidth) {
        // A name the field cannot hold would be stored cut and never be
        // found again under its own name.
        return QString();
    }
    try {
        t.SetIndexNr(2);
        const QString key = PadRight(name, std::uint16_t(nameWidth), QLatin1Char(' '));
        t.FindKeyValues(std::array { key });
        // The result of the search is not used; the record under the cursor counts only when its
        // name equals the given one, so "Roos.jpg" does not stand for "roos.jpg".
        if (!t.Eof() && TrimRightSpaces(PaddedField(t, phf::kFileName)) == name) {
            return PaddedField(t, phf::kNumber);
        }
        // The number is taken from the counter before the record exists: when the write below
        // fails, it is not put back and leaves a gap.
        const QString number = NextPhotoNumber(owner, &t, true);
        if (number.isEmpty()) {
            return QString();
        }
        TStrList record;
        record.Put(phf::kFieldCount, QString());
        record.Put(phf::kNumber, number);
        record.Put(phf::kFileName, name);
        t.SetIndexNr(1);
        t.WriteListToFreeRecord(record, phf::kFieldCount, t.KeyMap());
        return number;
    } catch (const plonix::dbase::DbaseError &) {
        return QString();
    }
}

QString PhotoFolderMissingText()
{
    return QString::fromUtf8("Geef eerst de 'Map productfoto's' op in de systeeminstellingen");
}

QString PhotoKindFolder(const QString &photoFolder, const QString &kind)
{
    QString folder = IncludeTrailingPathDelimiter(TrimRightSpaces(photoFolder));
    const QString sub = TrimBoth(kind);
    if (!sub.isEmpty()) {
        folder += sub + QLatin1Char('/');
    }
    return folder;
}

QString GetPhotoFilePath(TDbfTb *settingsTable, TDbfTb *photoTable, const QString &photoNumber)
{
    const QString photoFolder = GetPhotoDir(settingsTable);
    QString kind;
    QString file;
    {
        // The block ends the table use before Resolved goes to the disk. An unknown photo leaves
        // kind and file empty, so the path stops at the photo folder.
        TTableUse use(nullptr, photoTable, TableIdFOTO);
        if (use && FindPhoto(*use.Table(), photoNumber)) {
            kind = PaddedField(*use.Table(), phf::kKind);
            file = TrimBoth(PaddedField(*use.Table(), phf::kFileName));
        }
    }
    return Resolved(PhotoKindFolder(photoFolder, kind) + file);
}

QString GetPhotoDescription(TDbfTb *photoTable, const QString &photoNumber)
{
    TTableUse use(nullptr, photoTable, TableIdFOTO);
    if (!use || !FindPhoto(*use.Table(), photoNumber)) {
        return QString();
    }
    return TrimRightSpaces(PaddedField(*use.Table(), phf::kDescription));
}

// True is given only for a record that was found. A reference just added, a blank or too long one
// and a table error all give false.
bool EnsurePhotoReference(TDbfTb *referenceTable, const QString &reference)
{
    if (IsBlank(reference)) {
        return false;
    }
    TTableUse use(nullptr, referenceTable, TableIdFOTOREF);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key = KeyValueFor(t, 1, reference);
    if (key.isEmpty()) {
        // Longer than the field: it could not be found again once stored.
        return false;
    }
    try {
        if (t.FindKeyValues(std::array { key })) {
            return true;
        }
        TStrList record;
        record.Put(t.FieldCount(), QString());
        record.Put(1, key);
        t.WriteListToFreeRecord(record, t.FieldCount(), t.KeyMap());
    } catch (const plonix::dbase::DbaseError &) {
    }
    return false;
}

void AddPhotoReferenceHook(TPhotoServiceHooks &hooks)
{
    hooks.ensurePhotoReference
        = [](const QString &reference) { return EnsurePhotoReference(nullptr, reference); };
}

QString ProposedPhotoNumber(TDbfTb *photoTable)
{
    TTableUse use(nullptr, photoTable, TableIdFOTO);
    if (!use) {
        return QString();
    }
    return StoredNumber(*use.Table(), HighestPhotoNumber(*use.Table()) + 1);
}

QString NextPhotoNumber(QObject *owner, TDbfTb *photoTable, bool take)
{
    TTableUse use(owner, photoTable, TableIdFOTO);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const int width = t.FieldSize(phf::kNumber);
    QString least = StoredNumber(t, HighestPhotoNumber(t) + 1);
    // With 41 as the highest number the first round asks for at least 42; if another workstation
    // has stored 42 meanwhile, the next asks for at least 43. The limit ends the search after 1000
    // numbers in use.
    for (int tries = 0; tries < 1000; ++tries) {
        const QString number
            = NextSequenceNumber(owner, QStringLiteral("FOTO"), least, take ? 2 : 1);
        // A number that has outgrown the field is refused: in a width of 4, 10000 gives an empty
        // result.
        if (IsBlank(number) || number.size() > width) {
            return QString();
        }
        if (!PhotoExists(t, number)) {
            return number;
        }
        // Only looking: the counter does not move, so look past the number.
        least = StoredNumber(t, RoundToInteger(TextToFloat(number)) + 1);
    }
    return QString();
}

QString PhotoNumberFromText(const QString &text, int width)
{
    // The leading number: sign, digits and one decimal point; a comma ends it.
    const QString t = TrimBoth(text);
    qsizetype i = 0;
    QString number;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        number += t[i++];
    }
    bool point = false;
    bool digits = false;
    for (; i < t.size(); ++i) {
        if (t[i].isDigit()) {
            digits = true;
            number += t[i];
        } else if (t[i] == QLatin1Char('.') && !point) {
            point = true;
            number += t[i];
        } else {
            // "12.5 cm" stops at the blank and gives 12.5, "12,7" gives 12, and a second point
            // ends the number as well.
            break;
        }
    }
    const double value = digits ? number.toDouble() : 0.0;
    // The negative side is mirrored, so -2.5 becomes -3 just as 2.5 becomes 3; floor(value + 0.5)
    // alone would make it -2.
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return PadLeft(QString::number(qint64(rounded)), std::uint16_t(width), QLatin1Char(' '));
}

TPictureFit FitPicture(int outerWidth, int outerHeight, int pictureWidth, int pictureHeight)
{
    const double r = pictureHeight <= 0 ? 1.0 : double(pictureWidth) / double(pictureHeight);
    const double frame = outerHeight <= 0 ? 1.0 : double(outerWidth) / double(outerHeight);
    TPictureFit fit;
    // The picture is wider in shape than the frame, so the width decides. Frame 400 x 300, picture
    // 800 x 400: ratio 2 against 1.33, a = 200, giving left 0, top 50, width 398, height 198. The
    // centring uses a itself, before the 2 comes off.
    if (r > frame) {
        const int a = int(std::lround(outerWidth / r));
        fit.left = 0;
        fit.width = outerWidth - 2;
        fit.height = a - 2;
        fit.top = int(std::lround((outerHeight - a) / 2.0));
    } else {
        // The height decides, also for equal ratios. Picture 300 x 600 in a frame of 400 x 300: b
        // = 150, giving left 125, top 0, width 148, height 298.
        const int b = int(std::lround(outerHeight * r));
        fit.width = b - 2;
        fit.left = int(std::lround((outerWidth - b) / 2.0));
        fit.top = 0;
        fit.height = outerHeight - 2;
    }
    return fit;
}

bool LooksLikeJpeg(const QByteArray &bytes)
{
    // The length is tested first, as a short file lacks these bytes. The casts matter where char
    // is signed: there 0xFF reads as -1 and would never equal 255.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xD8
        && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

bool DecodeJpeg(const QByteArray &bytes, TDecodedPicture &picture, QString *reason)
{
    picture = TDecodedPicture();
    if (!LooksLikeJpeg(bytes)) {
        if (reason != nullptr) {
            *reason = QStringLiteral("Geen JPEG-bestand");
        }
        return false;
    }
    char message[JMSG_LENGTH_MAX + 64];
    message[0] = '\0';
    // The decode works on locals, since an error halfway leaves sizes set and rows partly filled;
    // picture gets them only after success.
    int width = 0;
    int height = 0;
    QByteArray rgb;
    if (!DecodeJpegRaw(reinterpret_cast<const unsigned char *>(bytes.constData()),
            static_cast<unsigned long>(bytes.size()), width, height, rgb, message,
            sizeof message)) {
        if (reason != nullptr) {
            *reason = QStringLiteral("JPEG-bestand onleesbaar: ") + QString::fromLocal8Bit(message);
        }
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb = std::move(rgb);
    return true;
}

bool DecodeJpegFile(const QString &path, TDecodedPicture &picture, QString *reason)
{
    picture = TDecodedPicture();
    QFile file(path);
    // A picture of more bytes than pixels allowed cannot be a sane JPEG.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPicturePixels) {
        if (reason != nullptr) {
            *reason
                = QStringLiteral("Bestand ") + path + QStringLiteral(" kan niet worden gelezen");
        }
        return false;
    }
    return DecodeJpeg(file.readAll(), picture, reason);
}

std::vector<TPhotoCharacteristic> LoadPhotoCharacteristics(
    TDbfTb *table, const QString &photoNumber, QStringList &storedCodes)
{
    std::vector<TPhotoCharacteristic> rows;
    // Emptied before any early return: codes left over from another photo would mislead a later
    // save about what to delete.
    storedCodes.clear();
    if (IsBlank(photoNumber)) {
        return rows;
    }
    TTableUse use(nullptr, table, TableIdFOTOKM);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    // The number must come as FOTO stores it, right-aligned. Padding on the right only fills up a
    // short text, so a trimmed "42" would not match the stored number with blanks in front.
    const QStringList leading { PadRight(
        photoNumber, std::uint16_t(t.FieldSize(1)), QLatin1Char(' ')) };
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        rows.push_back({ PaddedField(t, 2), PaddedField(t, 3) });
        storedCodes.append(PaddedField(t, 2));
    }
    return rows;
}

bool SavePhotoCharacteristics(QObject *owner, TDbfTb *table, const QString &photoNumber,
    const std::vector<TPhotoCharacteristic> &rows, QStringList &storedCodes)
{
    if (IsBlank(photoNumber)) {
        return false;
    }
    TTableUse use(owner, table, TableIdFOTOKM);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString photo = PadRight(photoNumber, std::uint16_t(t.FieldSize(1)), QLatin1Char(' '));
    QStringList written;
    try {
        for (const TPhotoCharacteristic &row : rows) {
            // An emptied row is not written; its old code is then missing from written and gets
            // deleted below.
            if (IsBlank(row.code) && IsBlank(row.value)) {
                continue;
            }
            const QString code
                = PadRight(row.code, std::uint16_t(t.FieldSize(2)), QLatin1Char(' '));
            TStrList list;
            list.Put(t.FieldCount(), QString());
            list.Put(1, photo);
            list.Put(2, code);
            list.Put(3, row.value);
            t.SetIndexNr(1);
            t.SaveListByKey(list, t.FieldCount(), t.KeyMap());
            if (!written.contains(code)) {
                written.append(code);
            }
        }
        // Deleting comes after writing, so a failure while writing has removed nothing. Stored A
        // and B, rows B and C: B is overwritten, C added, A blanked.
        for (const QString &code : storedCodes) {
            const QString stored = PadRight(code, std::uint16_t(t.FieldSize(2)), QLatin1Char(' '));
            if (written.contains(stored)) {
                continue;
            }
            t.SetIndexNr(1);
            if (t.FindKeyValues(std::array { photo, stored })) {
                t.BlankRecord();
            }
        }
    } catch (const plonix::dbase::DbaseError &) {
        // storedCodes keeps its old contents, so a repeated save still knows which codes to
        // delete.
        return false;
    }
    storedCodes = written;
    return true;
}

void DeletePhotoCharacteristics(TDbfTb *table, const QString &photoNumber)
{
    if (IsBlank(photoNumber)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdFOTOKM);
    if (!use) {
        return;
    }
    // Only the first key field is given, so the photo's records match whatever their code.
    use->BlankRecordsWithKey(
        std::array { PadRight(photoNumber, std::uint16_t(use->FieldSize(1)), QLatin1Char(' ')) },
        use->KeyMap());
}
