#pragma once

// Services the start-up, the timers, the batch jobs and the business windows
// share: the mail envelope of the outbox, the checks of the message folders
// behind the status lights, moving a processed file with a report, the
// numbered generations of processed files, starting a program and waiting
// for it, file housekeeping and the photo packet for the auction's image
// service. The switch reader is in core/command_line.h.
//
// The company's folders come from providers the company layer installs;
// without one a folder counts as blank (missing). Window thread only.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>

class TBusyWorkerLog;
class TTempTb;

// The import files whose presence in the company's import folder means
// there is work, in the order they are looked for.
const QStringList &ImportFileNames();

// The time of the previous CheckOutgoingFolder; null (start-up) means the
// first run, which allows files of up to 7 days.
extern QDateTime LastOutgoingCheck;

// The company layer's folders of a company number (EDI send and receive
// folders, import folder, stock import file). Empty provider: blank.
using CompanyPathProvider = std::function<QString(const QString &companyNumber)>;
struct TCompanyPathProviders {
    CompanyPathProvider ediSendDir;
    CompanyPathProvider ediReceiveDir;
    CompanyPathProvider importDir;
    CompanyPathProvider stockImportFile;
};
void SetCompanyPathProviders(const TCompanyPathProviders &providers);
// The EDI receive folder of a company through its provider; blank without one.
QString CompanyEdiReceiveFolder(const QString &companyNumber);

// Writes the outbox envelope (Windows-1252, CR LF): "[recipient]",
// "[CC]" (only with a copy address), "[subject]", "[attachment]", each tag
// followed by its value without trailing blanks and without CR or LF
// anywhere (a value cannot add a header line). The file is written under
// a temporary name and then renamed, so a reader never sees half of it.
// True; throws EFileAccessError when it cannot be written.
bool WriteMailEnvelope(const QString &fileName, const QString &recipient, const QString &copyAddress,
                       const QString &subject, const QString &attachmentPath);

// Looks for messages that should have been sent by now in the company's EDI
// send folder. 0 the folder is blank or missing (status flag 2 and a
// message); 1 nothing waiting; 2 a message of 30 minutes or less; 3 an
// older one not reported before (status flag 1, a message shown or logged,
// and a line in the processing log). Sets LastOutgoingCheck.
int CheckOutgoingFolder(bool show);
// Whether the receive folder holds a file, the stock import file exists, or
// the import folder holds one of the ImportFileNames.
bool MessagesWaiting();
// Whether the send folder holds a file with another extension than ".XML";
// xmlWaiting tells whether an ".XML" file is there.
bool ReceiveFolderHasFiles(bool &xmlWaiting);

// Moves the file over an existing target; a failure (also a source still
// present afterwards) is reported at level 1, a success at level 2. Labels
// that are not blank are followed by two blanks.
bool MoveFileReported(const QString &sourceLabel, const QString &sourceFile, const QString &targetLabel,
                      const QString &targetFile, TBusyWorkerLog *job = nullptr);

// Keeps up to 200 numbered generations "<prefix>NN-<name>" (at least two
// digits): 200 is dropped, 199..1 move up one, and "<prefix><name>" becomes
// generation 1. A missing unnumbered file leaves generation 1 empty.
void ShiftNumberedFiles(const QString &folderPrefix, const QString &fileName);

// Deletes the files (not the folders) of the folder dated before today minus
// the days; nothing when the folder does not exist.
void DeleteFilesOlderThan(const QString &folder, int days);

// Runs the command line (never through a shell) and waits up to the
// time-out; returns its exit code, 259 after a time-out (the program is
// ended), or a non-zero error code when it could not start. The show mode
// of the Windows form has no meaning here and is ignored.
int RunAndWait(const QString &commandLine, int showWindowMode, int timeoutMs);
// The error code RunAndWait gives a program that could not be started (the
// Windows "file not found").
inline constexpr int kRunAndWaitNotStarted = 2;

// ---- photos for the auction's image service ----

// The image settings of an auction centre; none of them has a built-in
// value.
struct TImageServiceSettings {
    QString serviceEan;
    QString serviceAddress;
    QString userName;
    QString password;
};

struct TPhotoPacket {
    QString messageNumber;
    QString growerEan;
    QString photoNumber;
    QString deliveryNoteNumber;
    QString vbnNumber;
    QString photoType;
    QString photoKind;
    QString photoFile;
};

// The text of the photo data packet, lines ended by CR LF, every value
// escaped as XML text.
QString PhotoPacketText(const TImageServiceSettings &settings, const TPhotoPacket &packet);
// The Dutch text of the settings that are missing, empty when all four are
// filled.
QString MissingImageSettingsText(const TImageServiceSettings &settings);
// Writes the packet to the send folder as "<message number>.XML" (temporary
// name, then renamed). With settings missing nothing is written; the
// message "Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto
// kan daardoor niet verzonden worden." and which ones are missing go to the
// message logger (shown) and to the log file. The packet holds the password
// and is never logged. False when nothing was written.
bool WritePhotoPacket(const QString &sendFolder, const TImageServiceSettings &settings, const TPhotoPacket &packet);

// The exchange with the image-management server: a request text in, the
// reply text out. The server is a Windows automation server that does not
// exist on this system; until a replacement is installed the exchange
// throws EImageServerUnavailable.
class EImageServerUnavailable : public std::runtime_error {
public:
    explicit EImageServerUnavailable(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};
using ImageServerExchange = std::function<QString(const QString &request, bool flag1, bool flag2)>;
void SetImageServerExchange(ImageServerExchange exchange);
QString ExchangeWithImageServer(const QString &request, bool flag1, bool flag2);

// Asks the image server for the photo id of the EAN: 0 for an empty reply or
// a reply without a readable "FOTOID". Server errors reach the caller.
int RequestPhotoInfo(const QString &ean, int mode);

// What SendPhotoToImageServer needs of the company and table layers; an
// empty hook counts as "nothing there" (no settings, no text, no number).
struct TPhotoServiceHooks {
    // Adds the photo number to the photo references; true when it was there
    // already.
    std::function<bool(const QString &photoNumber)> ensurePhotoReference;
    // The auction centre's image settings and its photo type and kind codes.
    std::function<bool(const QString &auctionCode, const QString &locationLetter, TImageServiceSettings &settings,
                       QString &typeCode, QString &kindCode)>
        imageSettings;
    // The text of a code in a choice list ("FOTO_TYP", "FOTO_SRT").
    std::function<QString(const QString &list, const QString &code)> choiceText;
    // The next number of the company counter "BVL" in the given width.
    std::function<QString(const QString &companyNumber, int width)> nextMessageNumber;
    // The company's EDI send folder.
    std::function<QString(const QString &companyNumber)> sendFolder;
};
void SetPhotoServiceHooks(const TPhotoServiceHooks &hooks);

// Sends a new photo's data to the image service: asks the image server for
// the photo's type, kind and file, then writes the packet (WritePhotoPacket)
// under the next "BVL" number. A server that cannot be reached is reported
// ("Er is geen contact met Glimo. ...") with the server's own message. True
// when a packet was written.
bool SendPhotoToImageServer(int numberWidth, const QString &growerEan, const QString &photoNumber, int photoId,
                            const QString &deliveryNoteNumber, const QString &vbnNumber, const QString &auctionCode,
                            const QString &locationLetter, const QString &companyNumber);

// A temporary table for printing: character fields VELD0001 ... of the
// widths; each key group is {count, field numbers ...} and its valid field
// numbers (1 to the number of fields) make the index "SLTL1" (group 1) or
// "SLTL2" (group 2) on "UPPER(" + the VELD names joined by "+" + ")". The
// indexes are made only when group 1 gives one. True with the table open;
// otherwise (also when the stop flag is set) no table, and, unless stopped
// before the start, "Afdruk-Sorteerbestand Niet Geopend".
bool CreatePrintSortFile(QString &tempFile, QString &tablePath, std::span<const int> fieldWidths,
                         std::span<const int> keyGroup1, std::span<const int> keyGroup2,
                         std::unique_ptr<TTempTb> &table, const bool *stop = nullptr);

// ---- shell, web page, day-statement check ---------------------------------------------

// Opens the file (both texts trimmed of blanks): a program is started with the
// parameters (split as a shell splits them, never run through one); any other
// file, folder or address goes to the desktop's opener. True when it started.
bool ShellOpenWithParameters(QObject *owner, const QString &file, const QString &parameters);

// The internet window of the main program shows the address; installed by
// the windows library. Without one the desktop's browser opens it.
using TWebPageViewer = std::function<void(QObject *owner, const QString &address)>;
void SetWebPageViewer(TWebPageViewer viewer);
void ShowWebPage(QObject *owner, const QString &address);

// The comparison of the day statements with the sales orders (the offers and
// settlement subsystem installs it): runs it with the mode and the two texts
// in a busy task of kind 1 (mode 1, hidden) or 11 with the message
// "Controleren Dagafschriften". Without it nothing runs and false comes back.
using TDayStatementCheck = std::function<bool(QObject *mainWindow, int mode, const QString &text1,
                                              const QString &text2)>;
void SetDayStatementCheck(TDayStatementCheck check);
bool StartDayStatementCheck(QObject *mainWindow, int mode, const QString &text1, const QString &text2);

