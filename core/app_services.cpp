/*
 * Handles the files and outside calls around message exchange: it writes mail envelopes and photo
 * packets, checks the send, receive and import folders, moves and ages files, runs programs,
 * questions the image server and creates the sort table for printing. Folder paths, photo data,
 * the server exchange, the web viewer and the day statement check come from callbacks held in
 * static storage, so the Set functions must run before the work that needs them. An unset callback
 * leads to an empty value, a fallback, a failure result or, for the server exchange, an exception.
 * A photo goes from SendPhotoToImageServer through the server exchange to WritePhotoPacket, which
 * puts the XML in the send folder.
 */
#include "core/app_services.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/processing_log.h"
#include "core/tables/send_status.h"
#include "core/tables/temp_tables.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdlib>

// The time of the previous CheckOutgoingFolder call, invalid until the first one. It decides how
// far back the next call looks for old messages.
QDateTime LastOutgoingCheck;

namespace {

// A static inside the function exists from its first use on, whatever the order in which other
// static objects are built. The other callback holders below work the same way.
TCompanyPathProviders &Providers()
{
    static TCompanyPathProviders providers;
    return providers;
}

QString CompanyPath(const CompanyPathProvider &provider)
{
    // An unset provider gives an empty path, which IsFolder and AppServicesIsFile then treat as
    // not there.
    return provider ? provider(CurrentCompanyNumber).trimmed() : QString();
}

}  // namespace

// Takes the company from the caller, where CompanyPath uses the current one.
QString CompanyEdiReceiveFolder(const QString &companyNumber)
{
    const CompanyPathProvider &provider = Providers().ediReceiveDir;
    return provider ? provider(companyNumber).trimmed() : QString();
}

namespace {

void SetStatusFlag(int flagIndex)
{
    CallCommunicationStatusFlag(CurrentCompanyNumber, flagIndex, true, true, true);
}

// Only turns a blank path into an empty one and resolves the rest; whether the result exists is
// tested by the callers.
QString ExistingPath(const QString &path)
{
    if (path.trimmed().isEmpty()) {
        return QString();
    }
    return plonix::os::ResolvePath(path);
}

bool IsFolder(const QString &path)
{
    const QString resolved = ExistingPath(path);
    return !resolved.isEmpty() && QFileInfo(resolved).isDir();
}

bool AppServicesIsFile(const QString &path)
{
    const QString resolved = ExistingPath(path);
    return !resolved.isEmpty() && QFileInfo(resolved).isFile();
}

// The work folders of the message readers of every workstation in a folder
// (".werk-<workstation>", with a trailing "/"): a workstation started anew
// takes over what a stopped one left there (edi/file_moves.h, LeftWorkFile).
QStringList ReaderWorkFoldersIn(const QString &folder)
{
    QStringList folders;
    const QString resolved = ExistingPath(folder);
    if (resolved.isEmpty()) {
        return folders;
    }
    // Hidden is needed because on Linux a name that starts with a dot is a hidden one.
    for (const QString &name : QDir(resolved).entryList({QStringLiteral(".werk-*")},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        folders << IncludeTrailingPathDelimiter(resolved) + name + QLatin1Char('/');
    }
    return folders;
}

// Callers test the folder with IsFolder first, because a QDir with an empty path stands for the
// current directory. Subfolders are not listed.
QFileInfoList FilesOf(const QString &folder)
{
    return QDir(ExistingPath(folder)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Leading blanks stay, unlike with trimmed().
QString TrimTrailing(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.left(end);
}

QString Labelled(const QString &label, const QString &file)
{
    return label.trimmed().isEmpty() ? file : label + QStringLiteral("  ") + file;
}

// The two outputs do not depend on each other: without a message logger the text still goes to the
// log file.
void LogAndShow(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), true, 5);
    }
    try {
        WriteLogLine(text);
    } catch (const EFileAccessError &) {
        // The message logger has the text; a log file that cannot be written
        // must not stop the job.
    }
}

ImageServerExchange &Exchange()
{
    static ImageServerExchange exchange;
    return exchange;
}

// The stream writer escapes markup characters, so a value such as "A&B" cannot break the packet it
// is put in.
QString XmlElementLine(const QString &name, const QString &value)
{
    QString line;
    QXmlStreamWriter writer(&line);
    writer.writeTextElement(name, value);
    return line;
}

}  // namespace

const QStringList &ImportFileNames()
{
    static const QStringList names = {
        QStringLiteral("PRODUCTEN.TXT"),     QStringLiteral("PRODUCTEN.CSV"),   QStringLiteral("RELATIES.TXT"),
        QStringLiteral("RELATIES.CSV"),      QStringLiteral("VERKOOPORDERS.TXT"), QStringLiteral("VERKOOPORDERS.CSV"),
        QStringLiteral("ORDERREGELS.TXT"),   QStringLiteral("ORDERREGELS.CSV"), QStringLiteral("BRIEFNUMMERS.TXT"),
        QStringLiteral("FUSTEN.TXT")};
    return names;
}

void SetCompanyPathProviders(const TCompanyPathProviders &providers) { Providers() = providers; }

bool WriteMailEnvelope(const QString &fileName, const QString &recipient, const QString &copyAddress,
                       const QString &subject, const QString &attachmentPath)
{
    // A value holds no line break: a name or subject from the data must not
    // add a header line of its own (an "[attachment]" with a local path).
    const auto value = [](QString text) {
        // The breaks are removed, not replaced: "Order", a line break and "[CC]x" become the
        // single line "Order[CC]x", which stays inside its own header.
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        return TrimTrailing(text);
    };
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("[recipient]") + value(recipient) + crlf;
    const QString copy = value(copyAddress);
    // A blank copy address leaves the whole line out, while the other three headers are written
    // even when empty.
    if (!copy.isEmpty()) {
        text += QStringLiteral("[CC]") + copy + crlf;
    }
    text += QStringLiteral("[subject]") + value(subject) + crlf;
    text += QStringLiteral("[attachment]") + value(attachmentPath) + crlf;
    return SaveTextToFile(fileName, text, false, FileTextEncoding::Windows1252);
}

// Returns 0 without a usable folder, 1 when no file counts, 2 when there are only recent files and
// 3 when at least one is older than half an hour; 3 goes before 2. The show flag only chooses
// between a window and the message logger for the old-message text. The processing log gets its
// line either way, and a missing folder is reported whatever the flag says.
int CheckOutgoingFolder(bool show)
{
    const QString folder = CompanyPath(Providers().ediSendDir);
    const bool exists = IsFolder(folder);
    if (!exists) {
        SetStatusFlag(2);
        ShowGlyphMessage(3, QStringLiteral("Geen of ongeldige map opgegeven voor te verzenden berichten"),
                         QStringList(), 5);
    }
    const QDateTime now = ProgramNow();
    const qint64 halfHourMs = 30LL * 60 * 1000;
    // The first check has no earlier one to measure from and looks back seven days.
    qint64 allowedMs = 7LL * 24 * 60 * 60 * 1000;
    if (LastOutgoingCheck.isValid()) {
        // Later checks look back 1.2 times the time since the previous one plus half an hour.
        // After 60 minutes that is 72 + 30 = 102 minutes, so a file that was still recent last
        // time, now at most 90 minutes old, falls inside it.
        allowedMs = static_cast<qint64>(1.2 * static_cast<double>(LastOutgoingCheck.msecsTo(now))) + halfHourMs;
    }
    // Must come after the limit is worked out, or the time since the previous check would be zero.
    // It is also set when the folder is missing.
    LastOutgoingCheck = now;

    bool oldMessage = false;
    bool recentMessage = false;
    if (exists) {
        for (const QFileInfo &file : FilesOf(folder)) {
            // The absolute value lets a file stamped ten minutes ahead of the program's clock
            // count as ten minutes old.
            const qint64 age = std::llabs(file.lastModified().msecsTo(now));
            // A file as old as the limit or older falls in neither group and does not affect the
            // result.
            if (age > halfHourMs && age < allowedMs) {
                oldMessage = true;
            } else if (age <= halfHourMs) {
                recentMessage = true;
            }
        }
    }
    if (oldMessage) {
        SetStatusFlag(1);
        const QString text =
            QStringLiteral("Er zijn nog te verzenden berichten aangetroffen. De communicatie staat waarschijnlijk uit.");
        if (show) {
            ShowGlyphMessage(3, text, QStringList(), 5);
        } else if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text);
        }
        AppendProcessingLog(QStringLiteral("MELDING: Er zijn nog te verzenden berichten aangetroffen, ouder dan een "
                                           "½ uur. De communicatie staat waarschijnlijk uit."));
        return 3;
    }
    if (recentMessage) {
        return 2;
    }
    return exists ? 1 : 0;
}

// Looks at the receive folder, the stock file and the import files in that order and stops at the
// first find. A receive folder or stock file that is not set is passed over; without an import
// folder the answer is false, as nothing is left to look at.
bool MessagesWaiting()
{
    // One listing per folder for the whole check: the import folder is
    // asked for ten names, at start and on every timer tick.
    plonix::os::FolderListingScope listings;
    const QString receive = CompanyPath(Providers().ediReceiveDir);
    // Any file counts here, hidden ones included, while the stock and import checks look for fixed
    // names.
    if (IsFolder(receive) && !FilesOf(receive).isEmpty()) {
        return true;
    }
    const QString stock = ExistingPath(CompanyPath(Providers().stockImportFile));
    if (!stock.isEmpty()) {
        // The stock file, or the one a stopped import left in a work folder
        // beside it (read first by the next one).
        const QFileInfo file(stock);
        if (file.isFile()) {
            return true;
        }
        for (const QString &work : ReaderWorkFoldersIn(file.absolutePath())) {
            if (AppServicesIsFile(work + file.fileName())) {
                return true;
            }
        }
    }
    const QString import = CompanyPath(Providers().importDir);
    if (!IsFolder(import)) {
        return false;
    }
    const QString folder = IncludeTrailingPathDelimiter(import);
    // An import file a stopped job left in a work folder beside it
    // (edi/file_moves.h, ReaderWorkFolder) waits as well: the next import of
    // that file reads it first.
    const QStringList works = ReaderWorkFoldersIn(folder);
    for (const QString &name : ImportFileNames()) {
        if (AppServicesIsFile(folder + name)) {
            return true;
        }
        for (const QString &work : works) {
            if (AppServicesIsFile(work + name)) {
                return true;
            }
        }
    }
    return false;
}

bool ReceiveFolderHasFiles(bool &xmlWaiting)
{
    xmlWaiting = false;
    bool other = false;
    const QString folder = CompanyPath(Providers().ediSendDir);
    if (!IsFolder(folder)) {
        return false;
    }
    for (const QFileInfo &file : FilesOf(folder)) {
        // The suffix is compared in capitals, so "a.xml" and "A.XML" both count as XML.
        if (file.suffix().toUpper() == QStringLiteral("XML") && file.fileName().contains(QLatin1Char('.'))) {
            xmlWaiting = true;
        } else {
            other = true;
        }
        // Once both kinds have been seen, further files cannot change the outcome.
        if (xmlWaiting && other) {
            break;
        }
    }
    // Tells only about files that are not XML: a folder with nothing but XML files gives false
    // with xmlWaiting true, so callers need both values.
    return other;
}

// Every outcome is reported once to the job, with kind 1 for a failure and 2 for a success. The
// labels serve only these messages and play no part in the move.
bool MoveFileReported(const QString &sourceLabel, const QString &sourceFile, const QString &targetLabel,
                      const QString &targetFile, TBusyWorkerLog *job)
{
    const QString from = Labelled(sourceLabel, sourceFile);
    const QString to = Labelled(targetLabel, targetFile);
    bool moved = false;
    const QString source = ExistingPath(sourceFile);
    // A blank or missing source skips the move and ends in the failure message below.
    if (QFileInfo(source).isFile()) {
        // The move replaces the target in one step, so an existing target
        // stays whole when the move fails.
        const FileMessageHandler previous = SetFileMessageHandler([](const QString &) {});
        moved = MoveFileWithMessage(QString(), source, QString(), targetFile);
        // The move ran with a silent handler, since the outcome is reported below with both
        // labels; the earlier handler goes back before anything else is reported.
        SetFileMessageHandler(previous);
        // A source that is still there after the move counts as a failure. The target is then
        // removed, so that the same message does not stand in two places.
        if (moved && QFileInfo::exists(source)) {
            RemoveFile(targetFile);
            moved = false;
        }
    }
    if (!moved) {
        ReportMessage(1, QStringLiteral("Kan  ") + from + QStringLiteral("  Niet Verplaatsen naar  ") + to, job);
        return false;
    }
    ReportMessage(2, from + QStringLiteral("  Verplaatst naar  ") + to, job);
    return true;
}

// Keeps up to 200 older generations of a file, the newest as 01. The prefix is put before the name
// as it stands, so it must end with a path separator. Two digits is a minimum width: "log.txt"
// becomes "01-log.txt" and later "150-log.txt".
void ShiftNumberedFiles(const QString &folderPrefix, const QString &fileName)
{
    const auto generation = [&](int n) -> QString {
        return folderPrefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + QLatin1Char('-') + fileName;
    };
    // The oldest generation goes first, to free the place that number 199 moves into.
    if (AppServicesIsFile(generation(200))) {
        RemoveFile(ExistingPath(generation(200)));
    }
    // Runs downwards so that each target is already vacant. Upwards, 01 would land on 02 before 02
    // had been moved. A gap in the numbers simply moves up with the rest.
    for (int n = 199; n >= 1; --n) {
        if (AppServicesIsFile(generation(n))) {
            MoveFileWithMessage(QString(), ExistingPath(generation(n)), QString(), generation(n + 1));
        }
    }
    const QString current = folderPrefix + fileName;
    if (AppServicesIsFile(current)) {
        MoveFileWithMessage(QString(), ExistingPath(current), QString(), generation(1));
    }
}

void DeleteFilesOlderThan(const QString &folder, int days)
{
    if (!IsFolder(folder)) {
        return;
    }
    // Counts from midnight, not from the present hour: with 7 days on 15 May, files changed on or
    // after 8 May 00:00 stay, at whatever time this runs.
    const QDateTime limit(ProgramNow().date().addDays(-days), QTime(0, 0));
    for (const QFileInfo &file : FilesOf(folder)) {
        if (file.lastModified() < limit) {
            QFile::remove(file.absoluteFilePath());
        }
    }
}

// Brings the outcome of a run down to one number; the window mode is accepted but has no effect.
int RunAndWait(const QString &commandLine, int /*showWindowMode*/, int timeoutMs)
{
    const plonix::os::ProcessResult result = plonix::os::RunCommandLine(commandLine, timeoutMs);
    switch (result.outcome) {
    case plonix::os::ProcessResult::Outcome::Finished:
        return result.exitCode;
    case plonix::os::ProcessResult::Outcome::TimedOut:
        // The number is shared with real exit codes, so a program that itself ends with this value
        // looks like one that timed out.
        return plonix::os::kStillActiveExitCode;
    case plonix::os::ProcessResult::Outcome::Crashed:
        // A crash must not pass for a success or for an unset code, so 0 and -1 become 1; any
        // other code is kept.
        return result.exitCode == 0 || result.exitCode == -1 ? 1 : result.exitCode;
    case plonix::os::ProcessResult::Outcome::NotStarted:
        break;
    }
    return kRunAndWaitNotStarted;
}

// ---- photos ----

QString PhotoPacketText(const TImageServiceSettings &settings, const TPhotoPacket &packet)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">") + crlf +
                   QStringLiteral("<BEELDVEILINFO>") + crlf;
    // The array fixes the order of the elements. A blank value still gets its element, so each
    // packet holds the same set.
    const std::pair<const char *, QString> elements[] = {
        {"AGENTEANNR", settings.serviceEan},  {"ADRESWEBSRVC", settings.serviceAddress},
        {"BERICHTNR", packet.messageNumber},  {"BEDRFEANNR", packet.growerEan},
        {"GEBRNAAM", settings.userName},      {"WACHTWOORD", settings.password},
        {"FOTONR", packet.photoNumber},       {"BRIEFNR", packet.deliveryNoteNumber},
        {"VBNNR", packet.vbnNumber},          {"FOTOTYPE", packet.photoType},
        {"FOTOSOORT", packet.photoKind},      {"FOTOBESTAND", packet.photoFile}};
    for (const auto &[name, value] : elements) {
        text += XmlElementLine(QString::fromLatin1(name), value) + crlf;
    }
    text += QStringLiteral("</BEELDVEILINFO>") + crlf + QStringLiteral("</DATAPACKET>") + crlf;
    return text;
}

// An empty result means that all four settings are filled. SendPhotoToImageServer uses it as a
// test before it takes a message number, and WritePhotoPacket also logs the text.
QString MissingImageSettingsText(const TImageServiceSettings &settings)
{
    QStringList missing;
    if (settings.serviceEan.trimmed().isEmpty()) {
        missing << QStringLiteral("EAN van de beeldcentrale");
    }
    if (settings.serviceAddress.trimmed().isEmpty()) {
        missing << QStringLiteral("adres van de webservice");
    }
    if (settings.userName.trimmed().isEmpty()) {
        missing << QStringLiteral("gebruikersnaam");
    }
    if (settings.password.trimmed().isEmpty()) {
        missing << QStringLiteral("wachtwoord");
    }
    if (missing.isEmpty()) {
        return QString();
    }
    return QStringLiteral("Niet ingevuld bij de veilingvestiging: ") + missing.join(QStringLiteral(", ")) +
           QLatin1Char('.');
}

// Checks the settings first, then the folder, and only then writes. Each failure is logged here,
// so a caller needs no message of its own.
bool WritePhotoPacket(const QString &sendFolder, const TImageServiceSettings &settings, const TPhotoPacket &packet)
{
    const QString missing = MissingImageSettingsText(settings);
    if (!missing.isEmpty()) {
        LogAndShow(QStringLiteral("Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto kan daardoor niet "
                                  "verzonden worden."));
        LogAndShow(missing);
        return false;
    }
    if (!IsFolder(sendFolder)) {
        LogAndShow(QStringLiteral("Geen of ongeldige map opgegeven voor te verzenden berichten"));
        return false;
    }
    // The message number names the file, so it must be filled and must differ between packets that
    // wait in the same folder.
    const QString fileName =
        IncludeTrailingPathDelimiter(ExistingPath(sendFolder)) + packet.messageNumber.trimmed() + QStringLiteral(".XML");
    try {
        // The XML declaration names no encoding, which XML readers take as UTF-8, so the file has
        // to be saved as such.
        SaveTextToFile(fileName, PhotoPacketText(settings, packet), false, FileTextEncoding::Utf8);
    } catch (const EFileAccessError &error) {
        LogAndShow(error.Message());
        return false;
    }
    return true;
}

// Keeps the QString beside the converted text of the base class, so that the message can be logged
// without converting it back.
EImageServerUnavailable::EImageServerUnavailable(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

void SetImageServerExchange(ImageServerExchange exchange) { Exchange() = std::move(exchange); }

// Both photo requests pass through here. SendPhotoToImageServer catches the exception for a
// missing exchange; RequestPhotoInfo lets it through to its own caller.
QString ExchangeWithImageServer(const QString &request, bool flag1, bool flag2)
{
    if (!Exchange()) {
        throw EImageServerUnavailable(
            QStringLiteral("De koppeling met de beeldbankserver is op dit systeem niet beschikbaar."));
    }
    return Exchange()(request, flag1, flag2);
}

// Returns the FOTOID from the reply. An empty reply, a reply without that element and a text that
// is no number all give 0, so a caller cannot tell these apart.
int RequestPhotoInfo(const QString &ean, int mode)
{
    QString request;
    {
        QXmlStreamWriter writer(&request);
        writer.writeStartDocument(QStringLiteral("1.0"));
        writer.writeStartElement(QStringLiteral("FOTOINFO"));
        writer.writeTextElement(QStringLiteral("EANNUMMER"), ean);
        // No writeEndDocument: it would add a line end the server never got.
        writer.writeEndElement();
    }
    // Mode 0 sends the flags true and false, mode 1 sends false and true, and any other mode sends
    // true twice.
    const QString reply = ExchangeWithImageServer(request, mode != 1, mode != 0);
    if (reply.isEmpty()) {
        return 0;
    }
    // The text of FOTOID directly under the document element.
    QXmlStreamReader reader(reply);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // Depth 1 is the document element itself, so a FOTOID nested deeper than its direct
            // children is passed over.
            if (depth == 2 && reader.name() == QLatin1String("FOTOID")) {
                return reader.readElementText().trimmed().toInt();
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return 0;
}

namespace {

TPhotoServiceHooks &PhotoHooks()
{
    static TPhotoServiceHooks hooks;
    return hooks;
}

QString XmlText(QXmlStreamReader &reader) { return reader.readElementText(QXmlStreamReader::IncludeChildElements); }

}  // namespace

void SetPhotoServiceHooks(const TPhotoServiceHooks &hooks) { PhotoHooks() = hooks; }

// Gathers the type, kind and file of a photo and writes its packet; true only when the packet file
// was written. Type and kind come from the settings and their choice texts, with the server's
// reply filling in what is blank; the file path comes from the reply alone. Each unset hook is
// skipped or leaves its value empty.
bool SendPhotoToImageServer(int numberWidth, const QString &growerEan, const QString &photoNumber, int photoId,
                            const QString &deliveryNoteNumber, const QString &vbnNumber, const QString &auctionCode,
                            const QString &locationLetter, const QString &companyNumber)
{
    const TPhotoServiceHooks &hooks = PhotoHooks();
    if (hooks.ensurePhotoReference && hooks.ensurePhotoReference(photoNumber)) {
        return false;  // sent before
    }
    TImageServiceSettings settings;
    QString typeCode;
    QString kindCode;
    if (hooks.imageSettings) {
        hooks.imageSettings(auctionCode, locationLetter, settings, typeCode, kindCode);
    }
    QString typeText = hooks.choiceText ? hooks.choiceText(QStringLiteral("FOTO_TYP"), typeCode) : QString();
    QString kindText = hooks.choiceText ? hooks.choiceText(QStringLiteral("FOTO_SRT"), kindCode) : QString();
    QString photoFile;

    QString request;
    {
        QXmlStreamWriter writer(&request);
        writer.writeStartDocument(QStringLiteral("1.0"));
        writer.writeStartElement(QStringLiteral("FOTOINFO"));
        writer.writeTextElement(QStringLiteral("FOTOID"), QString::number(photoId));
        writer.writeTextElement(QStringLiteral("EANNUMMER"), growerEan);
        writer.writeEndElement();
    }
    try {
        // Both flags are false, a pair that no mode of RequestPhotoInfo sends.
        const QString reply = ExchangeWithImageServer(request, false, false);
        QXmlStreamReader reader(reply);
        int depth = 0;
        while (!reply.isEmpty() && !reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                // Passes over the document element and anything deeper than its children; their
                // end tags still bring the depth down again.
                if (++depth != 2) {
                    continue;
                }
                const QStringView name = reader.name();
                if (name == QLatin1String("FOTOTYPE")) {
                    const QString text = XmlText(reader);
                    // XmlText has already read up to the end tag of this element, so the loop will
                    // not see it and the depth must be lowered here. Without this the next sibling
                    // would count as depth 3 and be missed.
                    --depth;
                    // A text found through the settings goes before the one from the server.
                    if (typeText.trimmed().isEmpty()) {
                        typeText = text;
                    }
                } else if (name == QLatin1String("FOTOSOORT")) {
                    const QString text = XmlText(reader);
                    --depth;
                    if (kindText.trimmed().isEmpty()) {
                        kindText = text;
                    }
                } else if (name == QLatin1String("FOTOPAD")) {
                    photoFile = XmlText(reader);
                    --depth;
                }
            } else if (reader.isEndElement()) {
                --depth;
            }
        }
    } catch (const EImageServerUnavailable &error) {
        // This handler stands before the one for std::exception, which would otherwise catch this
        // type too and log the converted text in place of the QString.
        LogAndShow(QStringLiteral("Er is geen contact met Glimo. Foto %1 wordt niet verstuurd naar de beeldcentrale.")
                       .arg(photoId));
        LogAndShow(error.Message());
        return false;
    } catch (const std::exception &error) {
        LogAndShow(QStringLiteral("Er is geen contact met Glimo. Foto %1 wordt niet verstuurd naar de beeldcentrale.")
                       .arg(photoId));
        LogAndShow(QString::fromLocal8Bit(error.what()));
        return false;
    }
    // All three are needed for a packet. An empty reply also ends here, because the file path then
    // stays empty; this exit logs nothing.
    if (typeText.trimmed().isEmpty() || kindText.trimmed().isEmpty() || photoFile.trimmed().isEmpty()) {
        return false;
    }
    // The values go in by position, so their order must follow the fields of TPhotoPacket. The
    // message number stays empty until the settings have been checked.
    TPhotoPacket packet{QString(), growerEan,  photoNumber, deliveryNoteNumber,
                        vbnNumber, typeText,   kindText,    photoFile};
    // A number is asked for only with complete settings, so that a packet that cannot be written
    // uses none up. With incomplete settings WritePhotoPacket below logs what is missing and
    // returns false.
    if (MissingImageSettingsText(settings).isEmpty()) {
        packet.messageNumber =
            hooks.nextMessageNumber ? hooks.nextMessageNumber(companyNumber, numberWidth) : QString();
        // Leading blanks are cut off, so a number made up of blanks alone counts as none.
        while (packet.messageNumber.startsWith(QLatin1Char(' '))) {
            packet.messageNumber.remove(0, 1);
        }
        if (packet.messageNumber.isEmpty()) {
            LogAndShow(QStringLiteral("Geen berichtnummer \"BVL\" verkregen. De foto kan daardoor niet verzonden worden."));
            return false;
        }
    }
    // Without the hook the folder is empty, which WritePhotoPacket refuses with a logged message.
    const QString folder = hooks.sendFolder ? hooks.sendFolder(companyNumber).trimmed() : QString();
    return WritePhotoPacket(folder, settings, packet);
}

namespace {

// The first number of a group tells how many follow, and the others are field numbers counted from
// 1: 2, 3, 1 gives UPPER(VELD0003+VELD0001). An empty result means no index.
QString SortIndexExpression(std::span<const int> group, const QStringList &fieldNames)
{
    if (group.empty()) {
        return QString();
    }
    // The stated count is limited to the numbers that are really there, so a group that is too
    // short is not read past its end. A count of 0 or less gives no names.
    const qsizetype count = std::min<qsizetype>(group[0], static_cast<qsizetype>(group.size()) - 1);
    QStringList names;
    for (qsizetype i = 1; i <= count; ++i) {
        const int number = group[static_cast<std::size_t>(i)];
        // Numbers outside the list of fields are left out and the rest of the key still counts.
        if (number >= 1 && number <= fieldNames.size()) {
            names.append(fieldNames.at(number - 1));
        }
    }
    return names.isEmpty() ? QString() : QStringLiteral("UPPER(") + names.join(QLatin1Char('+')) + QLatin1Char(')');
}

}  // namespace

// Makes a temporary table with one field per width, named VELD0001 onwards, and up to two sort
// indexes. The caller's table is emptied at the start and filled only on success. A stop that is
// already set on entry returns false without a message.
bool CreatePrintSortFile(QString &tempFile, QString &tablePath, std::span<const int> fieldWidths,
                         std::span<const int> keyGroup1, std::span<const int> keyGroup2,
                         std::unique_ptr<TTempTb> &table, const bool *stop)
{
    table.reset();
    const auto stopped = [stop] { return stop != nullptr && *stop; };
    if (stopped()) {
        return false;
    }
    tempFile.clear();
    tablePath = QStringLiteral("SRT");
    bool ok = false;
    try {
        QStringList fieldNames;
        std::vector<int> widths;
        for (std::size_t i = 0; i < fieldWidths.size() && !stopped(); ++i) {
            fieldNames.append(QStringLiteral("VELD%1").arg(static_cast<int>(i) + 1, 4, 10, QLatin1Char('0')));
            widths.push_back(fieldWidths[i]);
        }
        QStringList expressions;
        QStringList indexNames;
        const QString first = SortIndexExpression(keyGroup1, fieldNames);
        if (!first.isEmpty()) {
            expressions.append(first);
            indexNames.append(QStringLiteral("SLTL1"));
            // The second key is looked at only when the first gives an expression, so a second
            // group alone makes no index.
            const QString second = SortIndexExpression(keyGroup2, fieldNames);
            if (!second.isEmpty()) {
                expressions.append(second);
                indexNames.append(QStringLiteral("SLTL2"));
            }
        }
        if (!stopped()) {
            std::unique_ptr<TTempTb> made =
                CreateTempTable(tempFile, tablePath, !first.isEmpty(), true, widths, expressions, indexNames, fieldNames);
            // The table is handed over only after it has opened; otherwise the local pointer
            // destroys it at the end of this block.
            if (made && made->TryOpen()) {
                table = std::move(made);
                ok = true;
            }
        }
    } catch (const std::exception &) {
        table.reset();
        ok = false;
    }
    if (!ok) {
        ShowGlyphMessage(3, QStringLiteral("Afdruk-Sorteerbestand Niet Geopend"), QStringList(), 0);
    }
    return ok;
}

namespace {

TWebPageViewer &WebPageViewer()
{
    static TWebPageViewer viewer;
    return viewer;
}

TDayStatementCheck &DayStatementCheck()
{
    static TDayStatementCheck check;
    return check;
}

}  // namespace

// True means that the program was started or the target was handed to the system, not that it has
// finished. The parameters are used only for an executable file.
bool ShellOpenWithParameters(QObject *, const QString &file, const QString &parameters)
{
    const QString target = file.trimmed();
    if (target.isEmpty()) {
        return false;
    }
    const QFileInfo info(target);
    if (info.isFile() && info.isExecutable()) {
        // The parameters are split into separate arguments with Qt's quoting rules, so a path with
        // blanks must stand in double quotes.
        return plonix::os::StartDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters.trimmed()))
            .IsOk();
    }
    return plonix::os::ShellOpen(target).IsOk();
}

void SetWebPageViewer(TWebPageViewer viewer) { WebPageViewer() = std::move(viewer); }

void ShowWebPage(QObject *owner, const QString &address)
{
    // An installed viewer goes before the system's own way of opening the address, and gets the
    // address untrimmed.
    if (WebPageViewer()) {
        WebPageViewer()(owner, address);
        return;
    }
    plonix::os::ShellOpen(address.trimmed());
}

void SetDayStatementCheck(TDayStatementCheck check) { DayStatementCheck() = std::move(check); }

// False can also mean that no check was installed, which the caller cannot tell from a check that
// answered false.
bool StartDayStatementCheck(QObject *mainWindow, int mode, const QString &text1, const QString &text2)
{
    if (!DayStatementCheck()) {
        return false;
    }
    return DayStatementCheck()(mainWindow, mode, text1, text2);
}

