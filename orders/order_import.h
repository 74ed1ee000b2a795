#pragma once

// The sales-order import: order headers that another system (an order
// intake, a web shop, our own electronic-order export) leaves as
// "VERKOOPORDERS.TXT" (fixed widths, 19 fields, 110 characters) or, when that
// is absent, "VERKOOPORDERS.CSV" (the same fields and a 24th, comma-separated,
// "'" as quote) in the company's import folder. The receive pass of the
// message processing calls ImportSalesOrdersFile, then the order-line import
// for the orders it stored; then the delivery notes of those orders are
// printed.
//
// Every record is checked field by field; a good one is stored as the header
// of the file's order number (the counter "ORD" is not used: the other
// system owns these numbers). A header of that number that is already there
// is replaced completely, and its lines, carts and sort characteristics are
// blanked so that the order-line import delivers them afresh; when its
// auction date is at most 7 days old, its queued delivery-note files are
// withdrawn from the send folder, or delete messages are made for the letters
// already issued. A refused record changes nothing (a CSV delete record
// deletes the header) and leaves a line in "IMPORTFOUTEN.TXT".
//
// The three text imports of the orders share the pieces below: the error
// file in the company's import/export folder and the input file that is read
// whole before anything is written, and moved into the "Verwerkt" subfolder
// of the import folder with up to 200 numbered generations of earlier files.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QObject;
class TBusyWorkerLog;
class TCSV;
class TFileVVLen;

inline constexpr std::array<int, 19> kSalesOrderImportWidths
    = { 3, 6, 6, 3, 6, 1, 3, 8, 5, 8, 5, 6, 6, 6, 6, 1, 13, 5, 13 };

// The modes of the delivery-note job that a re-import starts: delete
// messages for the listed letters (entries letter number + order key), and
// the Decorum delete messages of the listed orders (order keys).
inline constexpr int kLetterDeleteImported = 12;
inline constexpr int kLetterDecorumDeleteImported = 13;

// ---- shared by the text imports of the orders ----

// "IMPORTFOUTEN.TXT" in the export folder, appended to: one line per refused
// record, the record tag left-aligned in 13, the run's date "yyyymmdd" and
// time "hh:mm" (taken when the file is opened), the reason padded to 30 (a
// longer one stays whole), the input line as read (nothing for a CSV file),
// CR LF. While the run works the file lies under a temporary name; Close
// puts it back.
class TImportErrorFile {
public:
    explicit TImportErrorFile(QString recordTag);
    ~TImportErrorFile();
    TImportErrorFile(const TImportErrorFile &) = delete;
    TImportErrorFile &operator=(const TImportErrorFile &) = delete;

    bool Open(const QString &exportFolder);
    // False when the line could not be written (the reason is reported).
    bool Write(const QString &reason, const QString &record, TBusyWorkerLog *report);
    // The same line under another record tag.
    bool WriteTagged(
        const QString &tag, const QString &reason, const QString &record, TBusyWorkerLog *report);
    void Close();

private:
    QString m_tag;
    QString m_stamp;
    std::unique_ptr<TFileVVLen> m_file;
};

// One record of an input file: its fields (field N at index N - 1) and, for
// a fixed-width file, the line as read.
struct TImportRecord {
    QStringList fields;
    QString line;
    // The CSV reader refused the line's quoting: the reason, else empty.
    QString csvError;

    QString Field(int n) const { return n >= 1 && n <= fields.size() ? fields[n - 1] : QString(); }
};

// The input file of a text import: "<base>.TXT" cut by the widths or, when
// that is absent, "<base>.CSV" split at ",". Open shifts the generations in
// "Verwerkt" and takes the file; ReadAll reads every record before the
// import writes anything; Close moves the file into "Verwerkt", Restore puts
// a fixed-width file back unread.
class TImportInputFile {
public:
    // Without `csvAllowed` only the fixed-width file is looked for.
    TImportInputFile(QString baseName, std::vector<int> widths, bool csvAllowed = true);
    ~TImportInputFile();
    TImportInputFile(const TImportInputFile &) = delete;
    TImportInputFile &operator=(const TImportInputFile &) = delete;

    // Whether "<base>.TXT" or "<base>.CSV" is in the folder (which is chosen).
    bool Find(const QString &importFolder);
    bool IsCsv() const { return m_csv; }
    QString FileName() const;
    // Shifts the numbered copies of the chosen name in "Verwerkt".
    void ShiftGenerations() const;
    bool Open();
    // With `stopAtBlankFirstField` a CSV file ends at the first line whose
    // first field is blank; otherwise such lines are skipped when they hold
    // no field at all.
    std::vector<TImportRecord> ReadAll(bool stopAtBlankFirstField);
    void Close();
    void Restore();

private:
    QString m_baseName;
    std::vector<int> m_widths;
    QString m_folder;
    bool m_csv = false;
    bool m_csvAllowed = true;
    std::unique_ptr<TFileVVLen> m_fixed;
    std::unique_ptr<TCSV> m_delimited;
};

// The text without leading "0" characters and surrounding blanks,
// right-aligned with blanks in the width ("000123" in 6 is "   123").
QString ImportNumber(const QString &text, int width);
// A valid "yyyymmdd" date.
bool IsImportDate(const QString &text);
// A valid "hh:mm" time (hours 00-23, minutes 00-59).
bool IsImportTime(const QString &text);

// ---- the import ----

// Runs the import for CurrentCompanyNumber. The report lines go through
// ReportMessage at level 2 to `report`. `printList` is emptied and receives
// company number + order number of every header stored, in file order;
// `secondList` is emptied and receives nothing.
void ImportSalesOrdersFile(
    QObject *mainWindow, TBusyWorkerLog *report, QStringList &printList, QStringList &secondList);
