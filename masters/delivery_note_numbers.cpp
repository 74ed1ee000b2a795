#include "masters/delivery_note_numbers.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/table_use_p.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QRegularExpression>

#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

constexpr int kAuctionField = 1;
constexpr int kFirstField = 2;
constexpr int kCountField = 3;
constexpr int kDisplayDateField = 4;
constexpr int kDateField = 5;
constexpr int kMaskField = 6;
const TKeyFields kSeriesKey { 3, kAuctionField, kDateField, kFirstField };

constexpr int kPackageSwitchNoAutomaticFetch = 49;
constexpr int kCompanyCountField = 16;
constexpr int kCompanyFhSupplierField = 23;
constexpr int kCompanyVrmSupplierField = 110;
constexpr int kCompanyFhAccessField = 53;
constexpr int kCompanyVrmAccessField = 111;
const TKeyFields kDeliveryNoteNumbersCompanyKey { 1, 1 };

const QString kResultFileName = QStringLiteral("DREVON.TXT");
const QString kProcessedFolder = QStringLiteral("Verwerkt");
const QString kDefaultMask = QStringLiteral("AAACCC");
const QString kSeriesLineMask = QStringLiteral("AAAAAL");
// A "<REEKS>" line carries no count: the service's series are this long.
constexpr int kSeriesLineCount = 759;

QString g_clientFolder;
std::chrono::milliseconds g_clientTimeout { 45000 };

bool IsAuction(const QString &code, const char *name)
{
    return TrimRightSpaces(code) == QLatin1String(name);
}

// An auction code as the key field holds it: six characters.
QString AuctionKey(const QString &code)
{
    return PadRight(TrimRightSpaces(code), 6, QLatin1Char(' '));
}

void ShowTimed(int kind, const QString &text, const QStringList &details, double seconds, bool messages)
{
    if (messages) {
        ShowGlyphMessage(kind, text, details, seconds);
    } else {
        QStringList lines { text };
        lines.append(details);
        WriteMessageToLogFile(lines.join(QLatin1Char(' ')));
    }
}

// A name inside a folder, found without regard to case when it exists,
// otherwise in the spelling given.
QString InFolder(const QString &folder, const QString &name)
{
    return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(folder) + name);
}

// "yyyymmdd" as "dd-mm-yy"; empty for a text that is no date.
QString DisplayDate(const QString &sortable)
{
    const QDate date = QDate::fromString(sortable, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yy")) : QString();
}

struct TSeriesLine {
    QString first;
    QString count;
    QString date; // "yyyymmdd"
    QString mask;
};

// One line of the result file in either of its two forms; false for any
// other line and for a line whose first number or date cannot be a series
// (a line cut off by a client that was stopped).
bool ParseSeriesLine(const QString &line, int countWidth, TSeriesLine &series)
{
    const QString dateTag = QStringLiteral("<DATUM>");
    if (line.contains(QLatin1String("<BRIEFNUMMERS>")) && line.contains(QLatin1String("<MAXAANTAL>"))) {
        // "<BRIEFNUMMERS>" + 6 characters + "<MAXAANTAL>" + count + "<DATUM>"
        // + "yyyymmdd": the service's own block, whose date lies two years
        // before the end of the series' validity.
        series.first = line.mid(14, 6);
        const qsizetype at = line.indexOf(dateTag);
        if (at < 31) {
            return false;
        }
        series.count = line.mid(31, at - 31).trimmed();
        const QString stamp = line.mid(at + dateTag.size(), 8);
        bool ok = false;
        const int year = stamp.left(4).toInt(&ok);
        if (!ok) {
            return false;
        }
        series.date = QStringLiteral("%1").arg(year + 2, 4, 10, QLatin1Char('0')) + stamp.mid(4, 4);
        series.mask = kDefaultMask;
        bool countOk = false;
        series.count.toInt(&countOk);
        if (!countOk) {
            return false;
        }
    } else if (line.contains(QLatin1String("<REEKS>"))) {
        // "<REEKS>" + 6 characters + "<DATUM>" + the end date "yyyymmdd".
        series.first = line.mid(7, 6);
        const qsizetype at = line.indexOf(dateTag);
        if (at < 0) {
            return false;
        }
        series.date = line.mid(at + dateTag.size(), 8);
        series.count = QString::number(kSeriesLineCount);
        series.mask = kSeriesLineMask;
    } else {
        return false;
    }
    if (series.first.size() != 6 || series.first.trimmed().isEmpty() || DisplayDate(series.date).isEmpty()) {
        return false;
    }
    series.count = PadLeft(series.count, std::uint16_t(countWidth), QLatin1Char(' '));
    return true;
}

// The first company from "001" on whose access code for the auction is
// filled; empty when there is none.
QString FirstCompanyWithAccessCode(TDbfTb &companies, int accessField)
{
    const QString start[1] = { KeyValueFor(companies, 1, u"001"_s) };
    companies.FindKeyFields(start, kDeliveryNoteNumbersCompanyKey);
    for (; !companies.Eof(); companies.Next()) {
        const QString number = PaddedField(companies, 1);
        if (number.trimmed().isEmpty()) {
            continue;
        }
        if (!PaddedField(companies, accessField).trimmed().isEmpty()) {
            return number;
        }
    }
    return QString();
}

// The lines "FOUT: ..." that the client wrote into the log file from the
// byte `from` on, without their time stamp and tag: why its run gave no
// series.
QStringList ClientFailures(const QString &logFile, qint64 from)
{
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(std::min(from, log.size()))) {
        return {};
    }
    QStringList failures;
    const QString tag = u" FOUT: "_s;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QRegularExpression(u"[\r\n]+"_s))) {
        const qsizetype at = line.indexOf(tag);
        if (line.startsWith(u" *"_s) && at >= 0) {
            failures.append(line.mid(at + tag.size()).trimmed());
        }
    }
    failures.removeAll(QString());
    return failures;
}

// A client of this program that was still running when its fetch stopped
// waiting, by the result file it writes: the series it writes there belong
// to the auction it was started for, whichever fetch finds the file.
struct TPendingClient {
    qint64 pid = 0;
    QString startMark;
    QString auction;
};

std::map<QString, TPendingClient> &PendingClients()
{
    static std::map<QString, TPendingClient> pending;
    return pending;
}

bool StillRuns(const TPendingClient &client) { return plonix::os::ProcessStillRuns(client.pid, client.startMark); }

// Waits, keeping the window responsive, until the result file is there,
// until the client has ended, or for the client's time on the monotonic
// clock. The client is never stopped: one run makes two calls of the service
// (its description, then the numbers), each allowed 40 seconds, and a series
// the service hands out after the wait is still written into the result
// file, which the next fetch imports. The client writes that file whole (it
// takes its name at once), so a file that exists is complete. Gives the
// reasons why no result file came; `running` tells whether the client is
// still at work.
QStringList WaitForClient(
    const TPendingClient &client, const QString &program, const QString &resultFile, const QString &logFile,
    qint64 logStart, bool &running)
{
    QElapsedTimer clock; // monotonic
    clock.start();
    running = StillRuns(client);
    while (running && !QFileInfo::exists(resultFile) && clock.elapsed() < DeliveryNoteClientTimeout().count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
        // Its end is seen once more after the last look at the file: a
        // client that wrote the file and ended meanwhile still counts.
        running = StillRuns(client);
    }
    if (QFileInfo::exists(resultFile)) {
        return {};
    }
    if (running) {
        const QString text = u"Het briefnummerprogramma %1 heeft na %2 seconden nog geen briefnummers; wat het nog "
                              "ontvangt, wordt bij het volgende ophalen ingelezen."_s
                                 .arg(program)
                                 .arg(DeliveryNoteClientTimeout().count() / 1000.0);
        WriteMessageToLogFile(text);
        return { text };
    }
    QStringList reasons = ClientFailures(logFile, logStart);
    if (reasons.isEmpty()) {
        reasons.append(u"Het briefnummerprogramma %1 is gestopt zonder briefnummers te schrijven."_s.arg(program));
    }
    return reasons;
}

} // namespace

// ---- stored series ----

bool FindDeliveryNoteSeries(QObject *owner, TDbfTb *table, const QString &auctionCode, QString &mask,
    QString &date, QString &count, QString &firstNumber, bool consume)
{
    TTableUse use(owner, table, TableIdBRFREEKS);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString auction = AuctionKey(auctionCode);
    const QString givenDate = date;
    const QString givenFirst = firstNumber;
    const QString key[3] = { auction, givenDate, givenFirst };
    t.FindKeyFields(key, kSeriesKey);
    if (t.Eof() || PaddedField(t, kAuctionField) != auction) {
        return false;
    }
    const QString foundFirst = PaddedField(t, kFirstField);
    const QString foundDate = PaddedField(t, kDateField);
    firstNumber = foundFirst;
    count = PaddedField(t, kCountField);
    date = foundDate;
    mask = PaddedField(t, kMaskField).trimmed().isEmpty() ? kDefaultMask : PaddedField(t, kMaskField);
    const bool result = givenFirst.trimmed().isEmpty() || foundDate > givenDate
        || (foundDate == givenDate && foundFirst > givenFirst);
    if (consume) {
        t.BlankRecord();
    }
    return result;
}

// ---- fetching ----

void FetchDeliveryNoteNumbersIfNeeded(QObject *mainWindow)
{
    if (IsPackageSwitchOn(nullptr, kPackageSwitchNoAutomaticFetch)) {
        return;
    }
    for (const QString &auction : { u"FH    "_s, u"VRM   "_s }) {
        QString mask, date, count, first;
        if (!FindDeliveryNoteSeries(mainWindow, nullptr, auction, mask, date, count, first, false)) {
            FetchDeliveryNoteNumbers(mainWindow, nullptr, auction, false);
        }
    }
}

bool FetchDeliveryNoteNumbers(QObject *owner, TDbfTb *companyTable, const QString &auctionCode, bool messages)
{
    const bool vrm = IsAuction(auctionCode, "VRM");
    const int accessField = vrm ? kCompanyVrmAccessField : kCompanyFhAccessField;
    QString company;
    {
        TTableUse use(owner, companyTable, TableIdBEDRF);
        if (!use) {
            return false;
        }
        company = FirstCompanyWithAccessCode(*use.Table(), accessField);
    }
    if (company.isEmpty()) {
        if (messages && TheMessageLogger) {
            TheMessageLogger->AddMessage(
                u"'Wachtwoord ophalen briefnummers' staat niet ingesteld in de bedrijfsgegevens."_s, {}, true, 10);
        } else if (!messages) {
            WriteMessageToLogFile(
                u"'Wachtwoord ophalen briefnummers' staat niet ingesteld in de bedrijfsgegevens."_s);
        }
        return false;
    }

    QString importDir, supplier, accessCode, count, receiveDir;
    {
        TTableUse use(owner, companyTable, TableIdBEDRF);
        if (!use) {
            return false;
        }
        importDir = GetCompanyImportDir(use.Table(), company);
        receiveDir = GetCompanyEdiReceiveDir(use.Table(), company);
        const QString key[1] = { company };
        if (use->FindKeyFields(key, kDeliveryNoteNumbersCompanyKey)) {
            TDbfTb &t = *use.Table();
            supplier = TrimLeftSpaces(PaddedField(t, vrm ? kCompanyVrmSupplierField : kCompanyFhSupplierField))
                           .trimmed();
            accessCode = TrimRightSpaces(PaddedField(t, accessField));
            count = TrimLeftSpaces(PaddedField(t, kCompanyCountField)).trimmed();
        }
    }

    QStringList missing;
    if (importDir.isEmpty()) {
        missing.append(u"Import-map"_s);
    }
    if (supplier.isEmpty()) {
        missing.append(u"Aanvoernummer"_s);
    }
    if (accessCode.isEmpty()) {
        missing.append(u"Wachtwoord"_s);
    }
    if (count.isEmpty()) {
        missing.append(u"Aantal briefnummer op te halen"_s);
    }
    if (receiveDir.isEmpty()) {
        missing.append(u"Ontvang-map EDI-bestanden"_s);
    }
    if (!missing.isEmpty()) {
        QStringList details { u"Eén of meerdere van de volgende bedrijfgegevens ontbreken voor het ophalen van "
                                "een briefnummerreeks:"_s };
        details.append(missing);
        ShowTimed(3, u"Ophalen van briefnummers is afgebroken..."_s, details, 10, messages);
        return false;
    }

    const QString use = QFileInfo(plonix::os::ResolvePath(DeliveryNoteTestEnvironmentFolder())).isDir()
        ? u"TEST"_s
        : u"LIVE"_s;
    const QString logFile = InFolder(InFolder(receiveDir, u"Log"_s), u"VERW.LOG"_s);
    return RunDeliveryNoteNumberClient(
        owner, importDir, supplier, auctionCode, use, logFile, accessCode, count, messages);
}

bool RunDeliveryNoteNumberClient(QObject *owner, const QString &importDir, const QString &supplierNumber,
    const QString &auctionCode, const QString &use, const QString &logFile, const QString &accessCode,
    const QString &count, bool messages)
{
    const QString program = DeliveryNoteClientProgram();
    if (!QFileInfo(program).isFile()) {
        ShowTimed(3, u"Het programma %1 is niet gevonden."_s.arg(program), {}, 2, messages);
        return false;
    }
    const QString resultFile = InFolder(importDir, kResultFileName);
    const QString auction = AuctionKey(auctionCode);
    auto &pending = PendingClients();
    // Both auctions' clients write the same file: what a client started for
    // the other auction left there is that auction's, and while it still
    // runs no client is started for this one.
    if (const auto other = pending.find(resultFile); other != pending.end() && other->second.auction != auction) {
        const TPendingClient client = other->second;
        if (QFileInfo::exists(resultFile)) {
            pending.erase(other);
            int stored = 0;
            ImportDeliveryNoteNumberFile(owner, client.auction, importDir, &stored);
            WriteMessageToLogFile(u"%1 briefnummerreeks(en) van veiling %2 ingelezen uit %3."_s
                                      .arg(stored)
                                      .arg(client.auction.trimmed(), resultFile));
        } else if (StillRuns(client)) {
            ShowTimed(3, u"Het ophalen van nieuwe briefnummers is niet gelukt"_s,
                { u"Het briefnummerprogramma haalt nog briefnummers op voor veiling %1; probeer het later opnieuw."_s
                        .arg(client.auction.trimmed()) },
                2, messages);
            return false;
        } else {
            pending.erase(other);
        }
    }
    QStringList reasons;
    if (!QFileInfo::exists(resultFile)) {
        const qint64 logStart = QFileInfo(logFile).size();
        TPendingClient client;
        if (const auto same = pending.find(resultFile); same != pending.end() && StillRuns(same->second)) {
            // The client of an earlier fetch for this auction is still at
            // work: its series is waited for, not asked for a second time.
            client = same->second;
        } else {
            QString error;
            if (!WriteDeliveryNoteClientIni(
                    DeliveryNoteClientIniFile(), supplierNumber, accessCode, count, resultFile, logFile, use, &error)) {
                ShowTimed(3, error, {}, 5, messages);
                return false;
            }
            const plonix::os::OsStatus started
                = plonix::os::StartDetached(program, { u"RUN"_s }, QString(), &client.pid);
            if (!started.IsOk()) {
                WriteMessageToLogFile(started.Message());
                ShowTimed(3, u"Het ophalen van nieuwe briefnummers is niet gelukt"_s, { started.Message() }, 2, messages);
                return false;
            }
            client.startMark = plonix::os::ProcessStartMark(client.pid);
            client.auction = auction;
        }
        bool running = false;
        reasons = WaitForClient(client, program, resultFile, logFile, logStart, running);
        if (running) {
            pending[resultFile] = client;
        } else {
            pending.erase(resultFile);
        }
    }
    if (QFileInfo::exists(resultFile)) {
        pending.erase(resultFile);
        int stored = 0;
        const bool imported = ImportDeliveryNoteNumberFile(owner, auctionCode, importDir, &stored);
        if (imported && stored > 0) {
            ShowTimed(1, u"Het ophalen van nieuwe briefnummers is gelukt"_s, {}, 2, messages);
            return true;
        }
        reasons = { imported ? u"Het bestand %1 bevat geen briefnummerreeks."_s.arg(resultFile)
                             : u"Het bestand %1 kon niet worden ingelezen."_s.arg(resultFile) };
    }
    ShowTimed(3, u"Het ophalen van nieuwe briefnummers is niet gelukt"_s, reasons, 2, messages);
    return false;
}

bool WriteDeliveryNoteClientIni(const QString &iniFile, const QString &supplierNumber, const QString &accessCode,
    const QString &count, const QString &resultFile, const QString &logFile, const QString &use, QString *error)
{
    const QString path = plonix::os::ResolvePath(iniFile);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The file carries the access code: readable by its owner only, also in
    // the moment between writing and renaming (the new file takes the
    // permissions of the one it replaces).
    if (!QFileInfo::exists(path)) {
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly)) {
            if (error) {
                *error = u"Fout opgetreden bij het benaderen van het %1 bestand."_s.arg(path);
            }
            return false;
        }
        create.close();
    }
    QFile::setPermissions(path, ownerOnly);
    plonix::ini::IniFile ini(path);
    const QString section = QString::fromLatin1(kDrevonSection);
    ini.WriteString(section, u"Kweker"_s, supplierNumber);
    ini.WriteString(section, u"Wachtwoord"_s, accessCode);
    ini.WriteString(section, u"Softwareleverancier"_s, u"WQK"_s);
    ini.WriteString(section, u"Aantal"_s, count);
    ini.WriteString(section, u"Doelfile"_s, resultFile);
    ini.WriteString(section, u"Logfile"_s, logFile);
    ini.WriteString(section, u"Gebruik"_s, use);
    const auto status = ini.UpdateFile();
    QFile::setPermissions(path, ownerOnly);
    if (!status.IsOk()) {
        if (error) {
            *error = u"Fout opgetreden bij het benaderen van het %1 bestand."_s.arg(path);
        }
        return false;
    }
    return true;
}

bool ImportDeliveryNoteNumberFile(QObject *owner, const QString &auctionCode, const QString &importDir, int *stored)
{
    if (stored != nullptr) {
        *stored = 0;
    }
    TDbList list;
    if (!OpenDbfTbls(owner, { TableIdBRFREEKS }, true, list)) {
        return false;
    }
    TDbfTb *series = list.GetTable(TableIdBRFREEKS);
    const QString folder = TrimRightSpaces(importDir);
    if (folder.isEmpty() || series == nullptr) {
        return false;
    }
    const QString processed = InFolder(folder, kProcessedFolder);
    if (!QFileInfo(processed).isDir()) {
        QDir().mkpath(processed);
    }
    const QString resultFile = InFolder(folder, kResultFileName);
    if (!QFileInfo::exists(resultFile)) {
        return false;
    }
    // The client's lock file: no client adds to the file between its
    // reading here and its move into "Verwerkt", so no series is lost and
    // none comes back after it was imported.
    QLockFile lock(resultFile + u".lck"_s);
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000)) {
        WriteMessageToLogFile(u"Het bestand %1 is in gebruik en kan niet worden ingelezen."_s.arg(resultFile));
        return false;
    }
    QFile file(resultFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The file is ASCII as the client writes it; a line without its line end
    // at the end of the file counts like any other.
    const QString text = QString::fromLatin1(file.readAll());
    file.close();

    const QString auction = AuctionKey(auctionCode);
    const int countWidth = series->FieldSize(kCountField);
    for (const QString &raw : text.split(QRegularExpression(u"[\r\n]"_s), Qt::SkipEmptyParts)) {
        TSeriesLine line;
        if (!ParseSeriesLine(raw, countWidth, line)) {
            continue;
        }
        TStrList record;
        record.Put(kAuctionField, auction);
        record.Put(kFirstField, line.first);
        record.Put(kCountField, line.count);
        record.Put(kDisplayDateField, DisplayDate(line.date));
        record.Put(kDateField, line.date);
        record.Put(kMaskField, line.mask);
        series->SaveListByKey(record, kMaskField, kSeriesKey);
        if (stored != nullptr) {
            ++*stored;
        }
    }

    const QString archived = InFolder(processed, kResultFileName);
    if (QFileInfo::exists(archived)) {
        QFile::remove(archived);
    }
    if (!QFile::rename(resultFile, archived)) {
        // The series are stored; a file left behind would be imported again
        // at the next fetch instead of starting the client.
        QFile::remove(resultFile);
    }
    return true;
}

// ---- the client's settings ----

QString DefaultNumberServiceUrl()
{
    return u"https://drevon.veiling.example/CcxRbu/FHDrevon.asmx?wsdl"_s;
}

void WriteNumberServiceUrl()
{
    const QString path = plonix::os::ResolvePath(DeliveryNoteClientIniFile());
    const bool existed = QFileInfo::exists(path);
    const auto status = plonix::ini::WriteIniString(
        path, QString::fromLatin1(kDrevonSection), u"URLWebservice"_s, DefaultNumberServiceUrl());
    if (!existed) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!status.IsOk()) {
        throw std::runtime_error(
            u"Fout opgetreden bij het benaderen van het %1 bestand."_s.arg(path).toStdString());
    }
}

QString DeliveryNoteClientFolder()
{
    return IncludeTrailingPathDelimiter(g_clientFolder.isEmpty() ? plonix::os::ProgramDirectory() : g_clientFolder);
}

void SetDeliveryNoteClientFolder(const QString &folder) { g_clientFolder = folder; }

QString DeliveryNoteClientProgram() { return InFolder(DeliveryNoteClientFolder(), u"Drevon"_s); }

QString DeliveryNoteClientIniFile() { return InFolder(DeliveryNoteClientFolder(), u"Drevon.ini"_s); }

QString DeliveryNoteTestEnvironmentFolder()
{
    return IncludeTrailingPathDelimiter(DataDirectory) + u"DrevonTest"_s;
}

std::chrono::milliseconds DeliveryNoteClientTimeout() { return g_clientTimeout; }

void SetDeliveryNoteClientTimeout(std::chrono::milliseconds timeout) { g_clientTimeout = timeout; }
