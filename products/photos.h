#pragma once

// Product photos: picture files in a photo folder tree, registered in FOTO
// and known everywhere by their photo number; FOTOREF keeps the references
// already handed to the image bank.
//
// FOTO: 1 photo number (a whole number right-aligned, the key), 2
// description, 3 file name without folder (case counts), 4 photo kind
// (KEUZE "FOTO_SRT", also the sub-folder of the photo folder that holds the
// file), 5 photo type (KEUZE "FOTO_TYP"), 6 VBN product, 7 date, 8 the place
// of the characteristics tab (FOTOKM), 9 and 11 free, 10 web address.
// Index 1 on field 1, index 2 on field 3. FOTOREF: field 1 the reference
// (index 1), other fields empty.
//
// A photo's file lies in the photo folder (the system setting, INSTEL 52),
// the kind code's sub-folder: photo folder + kind + "/" + file name; with a
// blank kind the file lies in the photo folder itself. Existing folders and
// files are found whatever their capitals.
//
// New photo numbers come from the counter "FOTO" (kept at least one above
// the highest stored number; numbers in use are passed over), so two
// workstations registering at the same moment never share a number.
//
// A table argument is the caller's open table or none (opened for the
// call); the caller's index comes back. Window thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QObject;
class TDbfTb;
struct TPhotoServiceHooks;

namespace photo_fields {
inline constexpr int kNumber = 1;
inline constexpr int kDescription = 2;
inline constexpr int kFileName = 3;
inline constexpr int kKind = 4;
inline constexpr int kType = 5;
inline constexpr int kVbnProduct = 6;
inline constexpr int kDate = 7;
inline constexpr int kCharacteristicsTab = 8;
inline constexpr int kFree9 = 9;
inline constexpr int kWebAddress = 10;
inline constexpr int kFree11 = 11;
inline constexpr int kFieldCount = 11;
} // namespace photo_fields

// The file name part of a path: what follows the last "/", "\" or ":".
QString PhotoFileNameOf(const QString &path);

// The photo number of the file: a text without "." in its file name part is
// taken to be a photo number already and returned as it is (no table is
// read); a file name stored in field 3 (exactly, case counts) gives that
// photo's number; otherwise the name is registered under a new number
// (every other field empty) and that number is returned. Empty when the
// table cannot be opened or written.
QString RegisterPhotoFile(QObject *owner, TDbfTb *photoTable, const QString &pathOrNumber);

// The message for a photo folder that is not set, naming the setting as the
// settings window captions it.
QString PhotoFolderMissingText();

// The folder of a photo kind below the photo folder, ending in "/".
QString PhotoKindFolder(const QString &photoFolder, const QString &kind);
// The full path of the photo's file; for an unknown photo the photo folder
// (ending in "/"). `settingsTable` is INSTEL or none.
QString GetPhotoFilePath(TDbfTb *settingsTable, TDbfTb *photoTable, const QString &photoNumber);
// Field 2 without trailing blanks; empty for an unknown photo.
QString GetPhotoDescription(TDbfTb *photoTable, const QString &photoNumber);
// True when the reference is in FOTOREF already; otherwise it is added and
// the result is false (false too when the table cannot be opened).
bool EnsurePhotoReference(TDbfTb *referenceTable, const QString &reference);

// Gives the image-bank sending of the core its check of references sent
// before (EnsurePhotoReference on FOTOREF); the program passes the hooks on
// with the company services.
void AddPhotoReferenceHook(TPhotoServiceHooks &hooks);

// The highest stored photo number plus one, right-aligned in the width of
// field 1 (1 for an empty table): the number the photo window proposes.
QString ProposedPhotoNumber(TDbfTb *photoTable);
// The counter's next photo number, at least ProposedPhotoNumber, passing
// over numbers in use; `take` takes it from the counter, otherwise it is
// only looked at (the number a new photo is offered). Empty when the
// counter or the table cannot be had.
QString NextPhotoNumber(QObject *owner, TDbfTb *photoTable, bool take);
// A typed photo number in its stored form: the leading number of the text
// (0 without one) rounded half away from zero, right-aligned in `width`.
QString PhotoNumberFromText(const QString &text, int width);

// Where the picture goes in its frame: the inner panel's place for a
// picture of w x h in an outer panel of W x H, the picture's ratio kept.
struct TPictureFit {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
TPictureFit FitPicture(int outerWidth, int outerHeight, int pictureWidth, int pictureHeight);

// A JPEG file decoded by libjpeg-turbo into 8-bit RGB rows (3 bytes a
// pixel, no padding). Files are read whole and checked before decoding:
// pictures above kMaxPicturePixels are refused rather than allocated.
inline constexpr qint64 kMaxPicturePixels = 100'000'000;
struct TDecodedPicture {
    int width = 0;
    int height = 0;
    QByteArray rgb;
};
// True when the file starts like a JPEG file (FF D8 FF).
bool LooksLikeJpeg(const QByteArray &bytes);
// False with the reason (Dutch) for a file that is no readable JPEG.
bool DecodeJpegFile(const QString &path, TDecodedPicture &picture, QString *reason = nullptr);
bool DecodeJpeg(const QByteArray &bytes, TDecodedPicture &picture, QString *reason = nullptr);

// ---- the sorting characteristics of a photo (FOTOKM) ----
// FOTOKM: 1 photo number (as stored in FOTO), 2 characteristic code (SRTKM),
// 3 value (a value code of SRTKMGW for a code that starts with "S", free
// text otherwise). Index 1 on (1, 2).
struct TPhotoCharacteristic {
    QString code;
    QString value;
};
// The photo's characteristics in code order; `storedCodes` gets their codes.
std::vector<TPhotoCharacteristic> LoadPhotoCharacteristics(
    TDbfTb *table, const QString &photoNumber, QStringList &storedCodes);
// Writes every row with a code or a value (an existing (photo, code) record
// overwritten, else a free record used), then deletes each stored code the
// save did not write; `storedCodes` becomes the written codes (each once).
// False when the table could not be written.
bool SavePhotoCharacteristics(QObject *owner, TDbfTb *table, const QString &photoNumber,
    const std::vector<TPhotoCharacteristic> &rows, QStringList &storedCodes);
// Every characteristic of the photo is deleted (with the photo).
void DeletePhotoCharacteristics(TDbfTb *table, const QString &photoNumber);
