#pragma once

// Delivery-note number series: the auctions "FH    " and "VRM   " hand out
// the numbers of their delivery notes in series. The number client Drevon
// (apps/drevon) asks the auction's number service for a series and appends
// it to its result file DREVON.TXT in the company's import folder; this
// unit starts the client, waits for it and imports that file into BRFREEKS,
// from which the letter-type routines take the next series over when the
// current one runs out.
//
// BRFREEKS: 1 auction code, 2 first number (6), 3 count (right-aligned),
// 4 date "dd-mm-yy", 5 the same date "yyyymmdd", 6 number mask ("AAACCC"
// when blank). Index 1 is auction, date "yyyymmdd", first number, so a walk
// over index 1 gives an auction's series oldest first.
//
// The client's settings file Drevon.ini (section "Drevon_FH") lies beside
// the client. It holds the grower's access code, so it is written readable
// by its owner only (mode 0600).
//
// Window thread only; the wait for the client keeps the window responsive.

#include <QString>

#include <chrono>

class QObject;
class TDbfTb;

// ---- stored series ----

// Looks up the first stored series of the auction at or after (date
// "yyyymmdd", first number) on index 1. When the series found belongs to the
// auction its first number, count, date ("yyyymmdd") and mask ("AAACCC" when
// blank) are given back whatever the result, and with `consume` the series is
// deleted (blanked). True when it belongs to the auction and either no first
// number was given, or its date is later than the given date, or the dates
// are equal and its first number is greater. With an empty date and first
// number the call answers whether the auction has any stored series.
bool FindDeliveryNoteSeries(QObject *owner, TDbfTb *table, const QString &auctionCode, QString &mask,
    QString &date, QString &count, QString &firstNumber, bool consume);

// ---- fetching ----

// At start and after each pass of the message cycle: unless package switch
// 49 is "J", fetches a series for "FH    " and then for "VRM   " when the
// auction has none stored, without messages.
void FetchDeliveryNoteNumbersIfNeeded(QObject *mainWindow);

// Fetches a series for "FH    " or "VRM   " with the identity of the first
// company (from "001" on) that has an access code for the auction (field 53
// for "FH    ", 111 for "VRM   "). True when a series was imported. With
// `messages` off (the automatic fetches) nothing is shown; what went wrong
// goes to the program log.
bool FetchDeliveryNoteNumbers(QObject *owner, TDbfTb *companyTable, const QString &auctionCode, bool messages);

// Runs the client: unless a result file of an earlier run lies in the import
// folder, writes the settings file, starts the client with "RUN" and waits
// for its result file (45 seconds at most, on the monotonic clock, and no
// longer than the client runs). A client still running then is left to
// finish: what it writes is imported by the next fetch. Then imports the
// result file. Both auctions' clients write the same file: a client still
// running is remembered with its auction, its series are stored for that
// auction whichever fetch finds them, no second client is started while it
// runs, and none for the other auction. True when a series was imported;
// otherwise "Het ophalen van
// nieuwe briefnummers is niet gelukt" with the reason (the client's "FOUT:"
// lines of the log, the wait that ran out, a file without series).
bool RunDeliveryNoteNumberClient(QObject *owner, const QString &importDir, const QString &supplierNumber,
    const QString &auctionCode, const QString &use, const QString &logFile, const QString &accessCode,
    const QString &count, bool messages = true);

// Writes the keys "Kweker", "Wachtwoord", "Softwareleverancier" ("WQK"),
// "Aantal", "Doelfile", "Logfile" and "Gebruik" of section "Drevon_FH" in
// this order, leaving the other keys of the file as they are. False (with
// the reason in `error`) when the file could not be written.
bool WriteDeliveryNoteClientIni(const QString &iniFile, const QString &supplierNumber, const QString &accessCode,
    const QString &count, const QString &resultFile, const QString &logFile, const QString &use,
    QString *error = nullptr);

// Imports DREVON.TXT of the import folder into BRFREEKS for the auction and
// moves it into the folder's subfolder "Verwerkt" (replacing an earlier
// one), holding the client's lock file "DREVON.TXT.lck" meanwhile. Every
// line counts, also a last one without a line end; lines of neither known
// form, and lines whose number or date is unusable, are skipped. True when
// the file was found and imported; `stored`, when given, gets the number of
// series stored.
bool ImportDeliveryNoteNumberFile(
    QObject *owner, const QString &auctionCode, const QString &importDir, int *stored = nullptr);

// ---- the client's settings ----

// The section of the client's settings file.
inline constexpr const char *kDrevonSection = "Drevon_FH";
// The address of the number service's description that WriteNumberServiceUrl
// writes; https unless the installation says otherwise.
QString DefaultNumberServiceUrl();
// The data-version step: writes "URLWebservice" into the client's settings
// file. On failure raises "Fout opgetreden bij het benaderen van het <file>
// bestand." as std::runtime_error.
void WriteNumberServiceUrl();

// The client's folder: the folder of this program unless set (tests, a
// program installed apart).
QString DeliveryNoteClientFolder();
void SetDeliveryNoteClientFolder(const QString &folder);
// The client program and its settings file in that folder.
QString DeliveryNoteClientProgram();
QString DeliveryNoteClientIniFile();
// The installation runs against the auction's test service when this folder
// exists: "DrevonTest" in the data directory.
QString DeliveryNoteTestEnvironmentFolder();
// How long a fetch waits for the client's result file; 45 seconds unless set
// (tests). The client itself is never stopped.
std::chrono::milliseconds DeliveryNoteClientTimeout();
void SetDeliveryNoteClientTimeout(std::chrono::milliseconds timeout);
