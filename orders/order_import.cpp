/*
 * Imports a company's sales orders from a fixed-width or CSV file into the order tables and writes
 * refused records, with a reason, to an error file. ImportSalesOrdersFile finds and opens the
 * input, reads it whole into memory and hands the records to TSalesOrderImport::Run. There a
 * record goes through Rework (one common form), Check (refusal, or the relations looked up) and
 * Store (header saved, old lines blanked). Checks and storing share the open tables and one error
 * file, and the numbers of stored orders come back in the print list. The input class needs Find,
 * then Open, then ReadAll, because Find decides which of the two formats the later calls work
 * with.
 */
#include "orders/order_import.h"

#include "core/app_functions.h"
#include "core/app_services.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/send_status.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/csv_file.h"
#include "edi/file_moves.h"
#include "edi/fixed_width_file.h"
#include "masters/auction_centres.h"
#include "masters/company.h"
#include "masters/delivery_locations.h"
#include "masters/fixed_locations.h"
#include "masters/relation.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/order_routines.h"
#include "platform/os/paths.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using table_use::PaddedField;
using table_use::TrimBoth;
namespace of = order_fields;
namespace lf = order_line_fields;

// ---- shared pieces ----

TImportErrorFile::TImportErrorFile(QString recordTag)
    : m_tag(PadRight(recordTag, 13, QLatin1Char(' ')))
{
}

// Close may run any number of times: it drops the file pointer, so a second call finds nothing to
// do.
TImportErrorFile::~TImportErrorFile() { Close(); }

// The stamp is taken once here, so the lines of one run carry the same date and time. After a
// failed open the file pointer is empty again and writes return false instead of failing. Opening
// a second time first closes the file of the first.
bool TImportErrorFile::Open(const QString &exportFolder)
{
    Close();
    m_stamp = TodayText(3) + NowTimeText(2);
    m_file = std::make_unique<TFileVVLen>(std::vector<int> {}, kFileVVLenExport);
    if (!m_file->Open(exportFolder, QStringLiteral("IMPORTFOUTEN.TXT"))) {
        m_file.reset();
        return false;
    }
    return true;
}

bool TImportErrorFile::Write(const QString &reason, const QString &record, TBusyWorkerLog *report)
{
    return WriteTagged(m_tag, reason, record, report);
}

// A line is the tag in 13 characters, the stamp, the reason and the record text. Returns false
// when no file is open or the write fails; the failure is also put in the report, so a caller that
// ignores the result still leaves a trace.
bool TImportErrorFile::WriteTagged(
    const QString &tag, const QString &reason, const QString &record, TBusyWorkerLog *report)
{
    if (!m_file) {
        return false;
    }
    // The reason fills at least 30 characters and is never cut. "Kartype ongeldig" gets 14 spaces,
    // while a reason that a caller padded to 45 stays at 45 and moves the record text 15 places to
    // the right.
    const QString paddedReason
        = reason.size() >= 30 ? reason : PadRight(reason, 30, QLatin1Char(' '));
    // Only a file access error is caught. The import can go on with its next record when a line of
    // the error file cannot be written.
    try {
        m_file->WriteLine(PadRight(tag, 13, QLatin1Char(' ')) + m_stamp + paddedReason + record);
        return true;
    } catch (const EFileAccessError &error) {
        ReportMessage(2, error.Message(), report);
        return false;
    }
}

void TImportErrorFile::Close()
{
    if (m_file) {
        m_file->Close();
        m_file.reset();
    }
}

TImportInputFile::TImportInputFile(QString baseName, std::vector<int> widths, bool csvAllowed)
    : m_baseName(std::move(baseName))
    , m_widths(std::move(widths))
    , m_csvAllowed(csvAllowed)
{
}

TImportInputFile::~TImportInputFile() { Close(); }

// Looks for the .TXT file first, so it wins when a .CSV lies beside it. The format chosen here
// steers FileName and Open, which is why both need a Find that returned true: after a failed one
// the object is left on CSV.
bool TImportInputFile::Find(const QString &importFolder)
{
    m_folder = IncludeTrailingPathDelimiter(importFolder);
    const QString txt = m_baseName + QStringLiteral(".TXT");
    const QString csv = m_baseName + QStringLiteral(".CSV");
    // A fixed-width file a stopped import left in the work folder counts.
    if (FixedWidthImportWaiting(m_folder, txt)) {
        m_csv = false;
        return true;
    }
    m_csv = true;
    return m_csvAllowed && QFileInfo(plonix::os::ResolvePath(m_folder, csv)).isFile();
}

QString TImportInputFile::FileName() const
{
    // The name as it stands on the disk, which may differ in case.
    const QString asked = m_baseName + (m_csv ? QStringLiteral(".CSV") : QStringLiteral(".TXT"));
    return QFileInfo(plonix::os::ResolvePath(m_folder, asked)).fileName();
}

// Works on the name that Find settled, so it belongs after Find; the import calls it just before
// Open.
void TImportInputFile::ShiftGenerations() const
{
    ShiftNumberedFiles(ProcessedFolderOf(m_folder) + QLatin1Char('/'), FileName());
}

// Sets exactly one of the two readers, and ReadAll, Close and Restore look only at which one is
// set. A reader that cannot open is dropped at once, so after a failure ReadAll gives an empty
// list and Close does nothing.
bool TImportInputFile::Open()
{
    if (m_csv) {
        m_delimited = std::make_unique<TCSV>(QLatin1Char(','), 1);
        if (!m_delimited->Open(m_folder, FileName())) {
            m_delimited.reset();
            return false;
        }
        return true;
    }
    m_fixed = std::make_unique<TFileVVLen>(m_widths, kFileVVLenImport);
    if (!m_fixed->Open(m_folder, FileName())) {
        m_fixed.reset();
        return false;
    }
    return true;
}

// Gives all records in file order. The stop at a blank first field applies only to a CSV file; a
// fixed-width file is read to its end. The text of the whole line is kept only for a fixed-width
// record.
std::vector<TImportRecord> TImportInputFile::ReadAll(bool stopAtBlankFirstField)
{
    std::vector<TImportRecord> records;
    if (m_fixed) {
        TImportRecord record;
        // One record object is refilled for each line, and the list gets a copy of it.
        while (m_fixed->ReadRecord(record.fields, record.line)) {
            records.push_back(record);
        }
        return records;
    }
    if (!m_delimited) {
        return records;
    }
    for (;;) {
        TImportRecord record;
        try {
            if (!m_delimited->ReadLine(record.fields)) {
                break;
            }
        } catch (const ECsvError &error) {
            // An unreadable line becomes a record with no fields and an error text, not the end of
            // the reading. It keeps its place in the list, so the numbers of the records after it
            // still count it and the caller can refuse it by number.
            record.fields.clear();
            record.csvError = error.Message();
            records.push_back(record);
            continue;
        }
        // With the stop asked for, an empty line ends the reading here as well. The skip below
        // therefore matters only to callers that read on past blanks, and for them a skipped line
        // gets no place in the numbering.
        if (stopAtBlankFirstField && (record.fields.isEmpty() || IsBlank(record.fields.front()))) {
            break;
        }
        if (record.fields.isEmpty()) {
            continue;
        }
        records.push_back(record);
    }
    return records;
}

void TImportInputFile::Close()
{
    if (m_fixed) {
        m_fixed->Close();
        m_fixed.reset();
    }
    if (m_delimited) {
        m_delimited->Close();
        m_delimited.reset();
    }
}

// For an import that cannot go on after Open: the fixed-width file is closed through
// CloseAndRestore instead of Close. The pointer is dropped first, so the Close below, or a later
// one, does not close it again.
void TImportInputFile::Restore()
{
    if (m_fixed) {
        m_fixed->CloseAndRestore();
        m_fixed.reset();
    }
    // A CSV file is read where it lies and goes to "Verwerkt" as always.
    Close();
}

// Brings a number to the form the tables hold: no leading zeros, spaces on the left. With width 6,
// "001234" becomes "  1234", and both "" and "000000" become six spaces. The result is thus not
// empty for a missing number, so callers must test it with IsBlank and not with isEmpty.
// Characters other than zeros and spaces pass through unchecked.
QString ImportNumber(const QString &text, int width)
{
    // Trimmed twice, because spaces can stand behind the zeros: "00 12" first becomes " 12" and
    // then "12".
    const QString digits = TrimBoth(TrimLeadingText(TrimBoth(text), QStringLiteral("0")));
    return digits.isEmpty() ? QString(width, QLatin1Char(' '))
                            : PadLeft(digits, std::uint16_t(width), QLatin1Char(' '));
}

// Wants exactly eight digits that form a day of the calendar: "20240229" passes, "20230229" does
// not, and neither does a text with spaces around it.
bool IsImportDate(const QString &text)
{
    if (text.size() != 8) {
        return false;
    }
    for (QChar c : text) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

// Wants exactly "hh:mm" from 00:00 to 23:59. "9:30" fails on its length and "24:00" on the hour. A
// blank text fails too, so callers to whom a time is optional test for blank first.
bool IsImportTime(const QString &text)
{
    if (text.size() != 5 || text[2] != QLatin1Char(':')) {
        return false;
    }
    // The digits are tested before toInt is used below, since toInt gives 0 for a text that is no
    // number and such a text would then pass as hour or minute 0.
    for (int i : { 0, 1, 3, 4 }) {
        if (!text[i].isDigit()) {
            return false;
        }
    }
    return text.left(2).toInt() <= 23 && text.mid(3).toInt() <= 59;
}

// ---- the sales-order import ----

namespace {

// Ends in a space because the record number is put straight behind it.
const QString kLineText = QStringLiteral(", aangetroffen op regel ");

// The tables that one import works on. The import object keeps a reference to this struct, so it
// must live until the run is over.
struct TSalesOrderTables {
    TDbList list;
    TDbfTb *companies = nullptr;
    TDbfTb *centres = nullptr;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *sorts = nullptr;
    TDbfTb *relations = nullptr;
    TDbfTb *carts = nullptr;
};

// True only when all seven tables are there. The code after it uses the pointers without testing
// them again.
bool OpenTables(QObject *owner, TSalesOrderTables &t)
{
    if (!OpenDbfTbls(owner,
            { TableIdBEDRF, TableIdLOCATIE, TableIdORDER, TableIdORDREG, TableIdORDSORT,
                TableIdRELATIE, TableIdKARBEL },
            false, t.list)) {
        return false;
    }
    t.companies = t.list.GetTable(TableIdBEDRF);
    t.centres = t.list.GetTable(TableIdLOCATIE);
    t.orders = t.list.GetTable(TableIdORDER);
    t.lines = t.list.GetTable(TableIdORDREG);
    t.sorts = t.list.GetTable(TableIdORDSORT);
    t.relations = t.list.GetTable(TableIdRELATIE);
    t.carts = t.list.GetTable(TableIdKARBEL);
    return t.companies && t.centres && t.orders && t.lines && t.sorts && t.relations && t.carts;
}

// A record as the checks rework it.
struct TSalesOrderRecord {
    QString company, orderNumber, admin, salesMethod, auction, location, cartType;
    QString deliveryDate, departureTime, auctionDate, auctionTime;
    QString transporter1, transhipment, transporter2, dc, locationLetter, locationEan, cultivation,
        field19;
    QString deleteMark;
    // Found by the checks.
    QString buyer, buyerEan, consignor, dcRelation;
};

QString Field(const TImportRecord &record, int n) { return record.Field(n); }

// A date of a CSV file in any form the program reads, as "yyyymmdd"; a
// "yyyymmdd" text stays as it is. Empty when it is no date.
QString CsvDate(const QString &text)
{
    const QString trimmed = TrimBoth(text);
    if (IsImportDate(trimmed)) {
        return trimmed;
    }
    const TDateTime date = TextToDate(trimmed);
    return IsNoDate(date) ? QString() : DateToYmd(date);
}

struct TCheckResult {
    QString message; // empty: no message (the reason alone)
    QString reason;
};

// Takes the records of one file through rework, check and store. It holds references to the tables
// and the error file, which must outlive it. Run adds a record to either the stored or the
// rejected count, so together the two equal the number of records handled.
class TSalesOrderImport {
public:
    TSalesOrderImport(QObject *mainWindow, TBusyWorkerLog *report, TSalesOrderTables &tables,
        bool csv, TImportErrorFile &errors)
        : m_mainWindow(mainWindow)
        , m_report(report)
        , m_t(tables)
        , m_csv(csv)
        , m_errors(errors)
    {
    }

    void Run(const std::vector<TImportRecord> &records, QStringList &printList);
    int Stored() const { return m_stored; }
    int Rejected() const { return m_rejected; }

private:
    void Report(const QString &text) { ReportMessage(2, text, m_report); }
    // Puts a refusal in the report and in the error file but does not count it: Run does the
    // counting, because Check can refuse one CSV record twice (supplier and buyer). An empty
    // message leaves only the line in the error file. For a CSV file that line ends after the
    // reason, as ReadAll keeps no line text there.
    void Reject(const TImportRecord &input, const QString &message, const QString &reason)
    {
        if (!message.isEmpty()) {
            Report(message);
        }
        m_errors.Write(reason, m_csv ? QString() : input.line, m_report);
    }
    TSalesOrderRecord Rework(const TImportRecord &input) const;
    bool Check(const TImportRecord &input, TSalesOrderRecord &r, const QString &n);
    bool Store(TSalesOrderRecord &r, QStringList &printList);
    void WithdrawDeliveryNotes(const QString &company, const QString &orderNumber);

    QObject *m_mainWindow;
    TBusyWorkerLog *m_report;
    TSalesOrderTables &m_t;
    // Besides the padding this decides what field 19 means (supplier number or buyer's EAN code),
    // whether the delete mark is looked at and whether the error file repeats the record.
    bool m_csv;
    TImportErrorFile &m_errors;
    int m_stored = 0;
    int m_rejected = 0;
};

// Copies the fields and brings the two formats to one form; it refuses nothing and leaves the
// tables alone. Values it cannot improve go on as they are, so that Check can name them in its
// message.
TSalesOrderRecord TSalesOrderImport::Rework(const TImportRecord &input) const
{
    TSalesOrderRecord r;
    r.company = Field(input, 1);
    r.orderNumber = Field(input, 2);
    r.admin = Field(input, 3);
    r.salesMethod = Field(input, 4);
    r.auction = Field(input, 5);
    r.location = Field(input, 6);
    r.cartType = Field(input, 7);
    r.deliveryDate = Field(input, 8);
    r.departureTime = Field(input, 9);
    r.auctionDate = Field(input, 10);
    r.auctionTime = Field(input, 11);
    r.transporter1 = Field(input, 12);
    r.transhipment = Field(input, 13);
    r.transporter2 = Field(input, 14);
    r.dc = Field(input, 15);
    r.locationLetter = Field(input, 16);
    r.locationEan = Field(input, 17);
    r.cultivation = Field(input, 18);
    r.field19 = Field(input, 19);
    r.deleteMark = Field(input, 24);
    if (m_csv) {
        // CSV fields come without padding, while the lookups and the stored centre code count on
        // six characters: "VBA" becomes "VBA   ", the text that the AGP check compares with.
        r.auction = PadRight(r.auction, 6, QLatin1Char(' '));
        r.admin = PadLeft(TrimBoth(r.admin), 6, QLatin1Char(' '));
        if (!IsBlank(r.field19)) {
            r.field19 = PadLeft(TrimBoth(r.field19),
                std::uint16_t(m_t.orders->FieldSize(of::kConsignorAdmin)), QLatin1Char(' '));
        }
        // An unreadable date stays as it was, so that its check names it.
        const QString delivery = CsvDate(r.deliveryDate);
        const QString auction = CsvDate(r.auctionDate);
        r.deliveryDate = delivery.isEmpty() ? r.deliveryDate : delivery;
        r.auctionDate = auction.isEmpty() ? r.auctionDate : auction;
    } else {
        // Here leading zeros go as well: "001234" becomes "  1234". A CSV number is only trimmed
        // and padded above, so it keeps its zeros.
        r.admin = ImportNumber(r.admin, 6);
    }
    return r;
}

// Runs the checks in a fixed order and stops at the first refusal, except that a CSV record with
// an unknown supplier still has its buyer looked up. It also changes the record: numbers get their
// table form, some sales methods are replaced, and the relations found are filled in for Store. It
// only looks things up and stores nothing, so a refused record leaves no trace in the tables. The
// text n is the record's number for the messages.
bool TSalesOrderImport::Check(const TImportRecord &input, TSalesOrderRecord &r, const QString &n)
{
    // a. company
    if (IsInvalidCompanyNumber(m_t.companies, r.company)) {
        Reject(input,
            QStringLiteral("Waarde voor Bedrijfsnummer ") + r.company
                + QStringLiteral(" is ongeldig") + kLineText + n,
            QStringLiteral("Bedrijfsnummer ongeldig"));
        return false;
    }
    // b. auction
    if (GetAuctionCentreNumber(r.auction, r.location).isEmpty()) {
        Reject(input,
            QStringLiteral("Waarde voor Veiling ") + r.auction + QStringLiteral(" en/of Locatie ")
                + r.location + QStringLiteral(" is ongeldig") + kLineText + n,
            QStringLiteral("Veiling ongeldig"));
        return false;
    }
    // c. buyer (a CSV file first names the supplier)
    bool good = true;
    if (m_csv) {
        // The supplier is looked up within the auction of the record, just like the buyer below,
        // and ends up as the order's consignor.
        r.consignor = FindRelationByAdminNumber(m_t.relations, r.field19, r.auction, QString());
        if (r.consignor.isEmpty()) {
            Reject(input,
                QStringLiteral("Waarde voor Administratienummer ") + r.field19
                    + QStringLiteral(" is ongeldig") + kLineText + n,
                QStringLiteral("Administratienummer ongeldig"));
            // No return yet: the buyer is looked up first, so that one run shows both wrong
            // numbers. The record is refused further down.
            good = false;
        }
    }
    r.buyer = FindRelationByAdminNumber(m_t.relations, r.admin, r.auction, QString());
    // With sales method KLK an unknown number is no refusal yet: the buyer may come from the link
    // code of the auction centre. The number is then cleared, because it did not lead to this
    // buyer and must not be stored with the order.
    if (r.buyer.isEmpty() && TrimRightSpaces(r.salesMethod) == QLatin1String("KLK")) {
        r.buyer = GetAuctionCentreLinkCode(m_t.centres, r.auction, r.location);
        if (!IsBlank(r.buyer)) {
            r.admin.clear();
        } else {
            // A link code of only spaces has to become empty, because the tests that follow use
            // isEmpty and would take spaces for a buyer.
            r.buyer.clear();
        }
    }
    // Field 19 is the buyer's EAN code only in the fixed-width file (a CSV
    // file holds the supplier there). The relation is made only when the
    // record is stored: a refused record changes nothing.
    if (r.buyer.isEmpty() && !m_csv && !IsBlank(r.field19)) {
        r.buyerEan = r.field19;
        r.buyer = FindRelationByEan(m_t.relations, r.field19);
        if (r.buyer.isEmpty()) {
            // Marks a buyer that is known only by its EAN code. It passes the test for an empty
            // buyer below, and Store replaces it with the number of a real relation before
            // anything uses it. A record that also names a distribution centre is refused at step
            // l, as no relation found there equals "?".
            r.buyer = QStringLiteral("?");
        }
    }
    if (r.buyer.isEmpty()) {
        Reject(input,
            QStringLiteral("Waarde voor Administratienummer ") + r.admin
                + QStringLiteral(" is ongeldig") + kLineText + n,
            QStringLiteral("Administratienummer ongeldig"));
        return false;
    }
    if (!good) {
        return false;
    }
    // d. the delivery location is found or made when the record is stored.
    // e. sales method
    const QString method = TrimRightSpaces(r.salesMethod);
    static const QStringList kMethods = { QStringLiteral("BB"), QStringLiteral("BB1"),
        QStringLiteral("BB2"), QStringLiteral("BB3"), QStringLiteral("BB4"), QStringLiteral("BB5"),
        QStringLiteral("BB6"), QStringLiteral("BOX"), QStringLiteral("BX1"), QStringLiteral("BX2"),
        QStringLiteral("BX3"), QStringLiteral("BX4"), QStringLiteral("BX5"), QStringLiteral("BX6"),
        QStringLiteral("KLK"), QStringLiteral("VV"), QStringLiteral("DV"), QStringLiteral("AGP") };
    if (!kMethods.contains(method)) {
        Reject(input,
            QStringLiteral("Waarde voor Verkoopwijze ") + r.salesMethod
                + QStringLiteral(" is ongeldig") + kLineText + n,
            QStringLiteral("Verkoopwijze ongeldig"));
        return false;
    }
    // VV is stored as DV. Both get cart type 001 whatever the file says, and this has to come
    // before the cart type check, which then tests the replaced value.
    r.salesMethod = method == QLatin1String("VV") ? QStringLiteral("DV ") : method;
    if (method == QLatin1String("VV") || method == QLatin1String("DV")) {
        r.cartType = QStringLiteral("001");
    }
    // AGP is accepted only with an EAN code for the delivery location and only for auction VBA,
    // location A. It is then stored as BB.
    if (method == QLatin1String("AGP")) {
        if (IsBlank(r.locationEan)) {
            Reject(input,
                QStringLiteral("Verkoopwijze AGP zonder EAN code afleverlocatie") + kLineText + n,
                QStringLiteral("Verkoopwijze AGP zonder EAN"));
            return false;
        }
        if (r.auction != QLatin1String("VBA   ") || r.location != QLatin1String("A")) {
            Reject(input, QString(), QStringLiteral("Verk.w. AGP bij andere veiling"));
            return false;
        }
        r.salesMethod = QStringLiteral("BB");
    }
    // f. cart type
    static const QStringList kCartTypes
        = { QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
              QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006") };
    // The text must match in full: "001" passes, "1" does not.
    if (!kCartTypes.contains(r.cartType)) {
        Reject(input,
            QStringLiteral("Waarde voor Kartype ") + r.cartType + QStringLiteral(" is ongeldig")
                + kLineText + n,
            QStringLiteral("Kartype ongeldig"));
        return false;
    }
    // g-j. dates and times: real dates and times only, not just a text that
    // starts with a digit or has a ":" in third place.
    if (!IsImportDate(r.deliveryDate)) {
        Reject(input,
            QStringLiteral("Waarde voor Aanvoerdatum / Afleverdatum ") + r.deliveryDate
                + QStringLiteral(" is ongeldig") + kLineText + n,
            PadRight(QStringLiteral("Aanvoerdatum / Afleverdatum ongeldig"), 45, QLatin1Char(' ')));
        return false;
    }
    // The times are optional: a blank one is accepted and stored blank.
    if (!IsBlank(r.departureTime) && !IsImportTime(r.departureTime)) {
        Reject(input,
            QStringLiteral("Waarde voor Vertrektijd ") + r.departureTime
                + QStringLiteral(" is ongeldig") + kLineText + n,
            PadRight(QStringLiteral("Aanvoertijd / Aflevertijd ongeldig"), 44, QLatin1Char(' ')));
        return false;
    }
    if (!IsImportDate(r.auctionDate)) {
        Reject(input,
            QStringLiteral("Waarde voor Veildatum / Verrekendatum ") + r.auctionDate
                + QStringLiteral(" is ongeldig") + kLineText + n,
            PadRight(QStringLiteral("Veildatum / Verrekendatum ongeldig"), 43, QLatin1Char(' ')));
        return false;
    }
    if (!IsBlank(r.auctionTime) && !IsImportTime(r.auctionTime)) {
        Reject(input,
            QStringLiteral("Waarde voor Veiltijd / Verrekentijd ") + r.auctionTime
                + QStringLiteral(" is ongeldig") + kLineText + n,
            PadRight(QStringLiteral("Veiltijd / Verrekentijd ongeldig"), 42, QLatin1Char(' ')));
        return false;
    }
    // k. transporters and transhipment
    struct TRelationCheck {
        QString *value;
        const char *label;
        const char *reason;
    };
    const TRelationCheck relations[] = {
        { &r.transporter1, "Waarde voor Relatienummer 1e Transport ",
            "Relatie 1e transp. ongeldig" },
        { &r.transhipment, "Waarde voor Relatienummer Overslaglocatie ",
            "Relatie oversl. ongeldig" },
        { &r.transporter2, "Waarde voor Relatienummer 2e Transport ",
            "Relatie 2e transp. ongeldig" },
    };
    for (const TRelationCheck &check : relations) {
        if (IsBlank(*check.value)) {
            // Spaces become an empty text, so that the header gets an empty field. The number
            // after this is brought to six characters before the lookup, and that form is also
            // what Store saves.
            check.value->clear();
            continue;
        }
        *check.value = ImportNumber(*check.value, 6);
        if (!RelationExists(m_t.relations, *check.value)) {
            Reject(input,
                QString::fromUtf8(check.label) + *check.value + QStringLiteral(" is ongeldig")
                    + kLineText + n,
                QString::fromUtf8(check.reason));
            return false;
        }
    }
    // l. the distribution centre must be the buyer itself
    if (!IsBlank(r.dc)) {
        // The file gives an administration number, so it is turned into a relation first and that
        // relation is compared with the buyer. Store saves the relation, not the number.
        r.dc = ImportNumber(r.dc, 6);
        r.dcRelation = FindRelationByAdminNumber(m_t.relations, r.dc, r.auction, QString());
        if (r.dcRelation.isEmpty() || r.dcRelation != r.buyer) {
            Reject(input,
                QStringLiteral("Waarde voor Administratienummer DC ") + r.dc
                    + QStringLiteral(" is ongeldig") + kLineText + n,
                QStringLiteral("Administratienr. DC ongeldig"));
            return false;
        }
    } else {
        r.dc.clear();
    }
    return true;
}

// Takes back the delivery notes of an order that is about to be replaced. The order table must
// stand on that order at the call, since its send status is read from the current record. With
// status "K" the message files of its lines are removed from the send folder; when that withdraws
// nothing, the letters named in the cart records are handed to a delete job.
void TSalesOrderImport::WithdrawDeliveryNotes(const QString &company, const QString &orderNumber)
{
    const QString orderKey = OrderKey(company, orderNumber);
    TDbfTb &orders = *m_t.orders;
    TDbfTb &lines = *m_t.lines;
    bool withdrawn = false;
    // The status routine works on the order the table stands on.
    const auto findOrder = [&] {
        orders.SetIndexNr(order_indexes::kKey);
        const QString key[2] = { company, orderNumber };
        orders.FindKeyFields(key, TKeyFields { 2, 1, 2 });
    };
    if (TrimBoth(PaddedField(orders, of::kSendStatus)) == QLatin1String("K")) {
        const QString sendFolder = GetCompanyEdiSendDir(m_t.companies, CurrentCompanyNumber);
        // Every file is handled once, however often the walk starts again.
        QSet<QString> handled;
        bool again = true;
        while (again) {
            again = false;
            TIndexScope scope(lines, 1);
            const QString key[1] = { orderKey };
            lines.FindKeyFields(key, TKeyFields { 1, 1 });
            for (; !lines.Eof() && lines.GetFieldPadded(lf::kOrderKey) == orderKey; lines.Next()) {
                const QString fileName = TrimBoth(lines.GetFieldText(lf::kMessageFile));
                // Skips lines that were not sent, have no message file or name a file already
                // dealt with. Several lines can share one file, and the status change for it is
                // made once.
                if (TrimBoth(lines.GetFieldText(lf::kSendStatus)) != QLatin1String("K")
                    || fileName.isEmpty() || sendFolder.isEmpty() || handled.contains(fileName)) {
                    continue;
                }
                handled.insert(fileName);
                // Read before the status change, which is given the same line table and may leave
                // it on another record.
                const QString letter = lines.GetFieldPadded(lf::kLetterNumber);
                const QString fileStamp = lines.GetFieldPadded(lf::kMessageFile);
                const QString timeStamp = lines.GetFieldPadded(lf::kMessageTime);
                // Only a bare name of the send folder: a path in the record
                // must not remove a file elsewhere.
                const QString path = BareFileInFolder(sendFolder, fileName);
                if (!path.isEmpty()) {
                    QFile::remove(path);
                    // What counts is whether the file is gone, not what remove returned, so a file
                    // that was already absent is withdrawn too. While the file still exists, the
                    // status of its lines is left alone.
                    if (QFileInfo::exists(path)) {
                        withdrawn = false;
                        ShowGlyphMessage(2,
                            QStringLiteral(
                                "De bestanden worden NU verzonden, probeer het verwijderen "
                                "over 1 minuut"),
                            QStringList(), 10);
                        // Nothing was changed in the tables, so the walk can go on from this line
                        // without a restart.
                        continue;
                    }
                    withdrawn = true;
                    StartLetterDeleteJob(m_mainWindow, kLetterDecorumDeleteImported, { orderKey });
                    findOrder();
                    SetDeliveryNoteStatus(orders, lines, *m_t.carts, letter, QStringLiteral(" "),
                        fileStamp, timeStamp, QString());
                } else {
                    withdrawn = false;
                    findOrder();
                    SetDeliveryNoteStatus(orders, lines, *m_t.carts, letter, QStringLiteral("V"),
                        fileStamp, timeStamp, QString());
                }
                // The status change worked on the table being walked, so its position can no
                // longer be trusted: the walk starts again from the first line of the order.
                again = true;
                break;
            }
        }
    }
    // Also reached when the order did not have status "K". The letters come from the cart records,
    // so this must happen before Store blanks them. Several carts can share a letter; each letter
    // is put in the list once and one job gets them all.
    if (!withdrawn) {
        QStringList entries;
        TDbfTb &carts = *m_t.carts;
        TIndexScope scope(carts, 2);
        const QString key[1] = { orderKey };
        carts.FindKeyFields(key, TKeyFields { 1, cart_fields::kOrderKey });
        for (; !carts.Eof() && carts.GetFieldPadded(cart_fields::kOrderKey) == orderKey;
             carts.Next()) {
            const QString letter = carts.GetFieldPadded(cart_fields::kMainLetter);
            if (IsBlank(letter)) {
                continue;
            }
            const QString entry = letter + orderKey;
            if (!entries.contains(entry)) {
                entries.append(entry);
            }
        }
        if (!entries.isEmpty()) {
            StartLetterDeleteJob(m_mainWindow, kLetterDeleteImported, entries);
        }
    }
}

// Saves the order header and clears what belonged to an earlier version of the order. Returns
// false only when a new buyer cannot be made; other failures come out as exceptions, which Run
// catches and treats as a refusal.
bool TSalesOrderImport::Store(TSalesOrderRecord &r, QStringList &printList)
{
    TDbfTb &orders = *m_t.orders;
    // Company and order number are padded to their table widths here, since they are the key for
    // finding the old header, saving the new one and filling the print list.
    const QString company = PadLeft(TrimBoth(r.company), of::kCompanyWidth, QLatin1Char(' '));
    const QString orderNumber = ImportNumber(r.orderNumber, of::kOrderNumberWidth);
    if (r.buyer == QLatin1String("?")) {
        r.buyer = FindOrCreateRelationByEan(m_mainWindow, m_t.relations, r.buyerEan);
        if (r.buyer.isEmpty()) {
            return false;
        }
    }
    // The buyer's delivery location, found or added.
    QString deliveryLocation;
    // The EAN code goes before the location letter. A letter takes three steps: letter to auction,
    // auction plus letter to a centre code (VBA and A give "VBA   A"), centre code to the EAN code
    // of a fixed location. When a step finds nothing, the order is stored without a delivery
    // location and is not refused.
    if (!IsBlank(r.locationEan)) {
        deliveryLocation = FindOrAddDeliveryLocationByEan(m_mainWindow, nullptr, r.buyer,
            r.locationEan, QStringLiteral("VBA   A"), QStringLiteral("J"));
    } else if (!IsBlank(r.locationLetter)) {
        const QString auction = FindAuctionByLocation(m_mainWindow, m_t.centres, r.locationLetter);
        if (!IsBlank(auction)) {
            const QString centre = PadRight(auction, 6, QLatin1Char(' ')) + r.locationLetter;
            const QString ean = FindFixedLocation(m_mainWindow, nullptr, centre, false, QString());
            if (!IsBlank(ean)) {
                deliveryLocation = FindOrAddDeliveryLocationByEan(
                    m_mainWindow, nullptr, r.buyer, ean, centre, QStringLiteral("N"));
            }
        }
    }

    const QString today = TodayText(3);
    const QString company3 = company;
    TStrList fields;
    fields.Put(of::kFieldCount, QString());
    fields.Put(of::kCompany, company3);
    fields.Put(of::kOrderNumber, orderNumber);
    fields.Put(of::kBuyer, r.buyer);
    fields.Put(of::kTransporter1, r.transporter1);
    fields.Put(of::kTransporter2, r.transporter2);
    fields.Put(of::kDistributionCentre, r.dcRelation);
    // Blank when a KLK order got its buyer from the auction centre, because Check cleared the
    // number then.
    fields.Put(of::kAdminNumber,
        IsBlank(r.admin) ? QString()
                         : PadLeft(TrimRightSpaces(r.admin),
                             std::uint16_t(orders.FieldSize(of::kAdminNumber)), QLatin1Char(' ')));
    // Only a CSV file names a supplier; in a fixed-width file field 19 held the buyer's EAN code
    // and must not land here.
    if (m_csv) {
        fields.Put(of::kConsignor, r.consignor);
        fields.Put(of::kConsignorAdmin, r.field19);
    }
    fields.Put(of::kDeliveryLocation, deliveryLocation);
    // Joined without a separator, so the auction has to be six characters wide for the location to
    // land in the seventh.
    fields.Put(of::kAuctionCentre, r.auction + r.location);
    fields.Put(of::kSalesMethod, r.salesMethod);
    fields.Put(of::kOrderDate, DateToText(8, QDateToDateTime(ProgramToday())));
    // Each date is stored twice, as date text and as "yyyymmdd". The replace check below reads the
    // second form and falls back on the first.
    fields.Put(of::kDeliveryDate, YmdToDateText(r.deliveryDate, 8));
    fields.Put(of::kAuctionDate, YmdToDateText(r.auctionDate, 8));
    fields.Put(of::kOrderDateYmd, today);
    fields.Put(of::kDeliveryDateYmd, r.deliveryDate);
    fields.Put(of::kAuctionDateYmd, r.auctionDate);
    fields.Put(of::kOrderTime, NormalizeTimeText(NowTimeText(2)));
    fields.Put(of::kDeliveryTime, r.departureTime);
    fields.Put(of::kAuctionTime, r.auctionTime);
    fields.Put(of::kCartType, r.cartType);
    fields.Put(of::kCompanyBuyer, company3 + PadLeft(TrimBoth(r.buyer), 6, QLatin1Char(' ')));
    fields.Put(of::kBuyerSearchCode, GetRelationSearchCode(m_t.relations, r.buyer));
    fields.Put(of::kTranshipment, r.transhipment);
    fields.Put(of::kAgpEan, r.locationEan);
    fields.Put(of::kCompanyLocation, r.cultivation);
    // Stored, so "N": a header whose status is still blank counts as new
    // and would get another number the first time a window stores it,
    // leaving its lines behind under the number of the file.
    fields.Put(of::kRecordStatus, QStringLiteral("N"));

    // A recent header that is replaced takes its delivery notes with it.
    orders.SetIndexNr(order_indexes::kKey);
    const QString key[2] = { company3, orderNumber };
    // This look at the old header must come before the new one is saved: saving replaces the
    // auction date tested here and the send status that WithdrawDeliveryNotes reads.
    if (orders.FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
        QString storedYmd = TrimBoth(PaddedField(orders, of::kAuctionDateYmd));
        QDate stored = QDate::fromString(storedYmd, QStringLiteral("yyyyMMdd"));
        if (!stored.isValid()) {
            const TDateTime date = TextToDate(TrimBoth(PaddedField(orders, of::kAuctionDate)));
            stored = IsNoDate(date) ? QDate() : DateTimeToQDate(date);
        }
        // Recent means an auction date up to seven days back, or in the future: on 15 March a
        // header of 8 March still counts, one of 7 March does not. Without a readable date the
        // delivery notes are left alone.
        if (stored.isValid() && ProgramToday().addDays(-7) <= stored) {
            WithdrawDeliveryNotes(company3, orderNumber);
        }
    }
    // The header first: when it cannot be stored, the old lines stay. Once
    // it is stored the order is in the print list, so that the order-line
    // import delivers its lines even when the old ones could not all be
    // blanked (a delivered line replaces the old one of its number).
    orders.SetIndexNr(order_indexes::kKey);
    // Saves under company and order number, so an order that is sent again replaces its header. If
    // this throws, neither the print list nor the old lines have been touched.
    orders.SaveListByKey(fields, of::kFieldCount, TKeyFields { 2, 1, 2 });
    // An order that the file repeats is printed once.
    if (!printList.contains(company3 + orderNumber)) {
        printList.append(company3 + orderNumber);
    }
    const QString orderKey = OrderKey(company3, orderNumber);
    const QString lineKey[1] = { orderKey };
    // The three tables are blanked one after the other, so a failure leaves the later ones as they
    // were. It is only reported: the header is saved by now and the order still counts as stored.
    try {
        m_t.carts->BlankRecordsWithKey(lineKey, TKeyFields { 1, cart_fields::kOrderKey });
        m_t.lines->BlankRecordsWithKey(lineKey, TKeyFields { 1, lf::kOrderKey });
        m_t.sorts->BlankRecordsWithKey(lineKey, TKeyFields { 1, 1 });
    } catch (const std::exception &error) {
        Report(QStringLiteral("De oude regels van order ") + TrimBoth(orderNumber)
            + QStringLiteral(" konden niet alle worden verwijderd: ")
            + QString::fromUtf8(error.what()));
    }
    return true;
}

// Handles the records one by one, so that a refused or failed record does not stop those after it.
// The counter starts at 1 and also counts unreadable records; it is the number the messages show.
void TSalesOrderImport::Run(const std::vector<TImportRecord> &records, QStringList &printList)
{
    int counter = 0;
    for (const TImportRecord &input : records) {
        ++counter;
        const QString n = QString::number(counter);
        if (!input.csvError.isEmpty()) {
            Reject(input,
                QStringLiteral("Fout in regel ") + n + QStringLiteral(": ") + input.csvError,
                QStringLiteral("Regel onleesbaar"));
            ++m_rejected;
            continue;
        }
        bool mandatory = true;
        // Company, order number, administration number, sales method, auction, location, cart
        // type, delivery date and auction date. All nine are tested before one message is given,
        // however many are missing. The times, transporters and other fields may be blank.
        for (int f : { 1, 2, 3, 4, 5, 6, 7, 8, 10 }) {
            mandatory = mandatory && !IsBlank(Field(input, f));
        }
        if (!mandatory) {
            Reject(input, QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + n,
                QStringLiteral("Verplichte velden ontbreken"));
            ++m_rejected;
            continue;
        }
        TSalesOrderRecord r = Rework(input);
        const bool good = Check(input, r, n);
        // Compared after trimming and in capitals, so " j" counts as well. Such a record does not
        // go on to Store and is added to the rejected count.
        if (m_csv && TrimBoth(r.deleteMark).toUpper() == QLatin1String("J")) {
            DeleteOrderHeader(m_mainWindow, m_t.orders,
                PadLeft(TrimBoth(r.company), 3, QLatin1Char(' ')),
                ImportNumber(r.orderNumber, of::kOrderNumberWidth));
            ++m_rejected;
            continue;
        }
        if (!good) {
            ++m_rejected;
            continue;
        }
        bool stored = false;
        // An exception is reported with its own text and then follows the same road as a false
        // result: an error line with the order number and one more rejected record.
        try {
            stored = Store(r, printList);
        } catch (const std::exception &error) {
            Report(QString::fromUtf8(error.what()));
        }
        if (stored) {
            ++m_stored;
        } else {
            Reject(input,
                QStringLiteral("Order ") + TrimBoth(r.orderNumber)
                    + QStringLiteral(" kon niet worden opgeslagen") + kLineText + n,
                QStringLiteral("Order niet opgeslagen"));
            ++m_rejected;
        }
    }
}

} // namespace

// Runs the whole import for the current company. Both lists are emptied before anything can return
// early, so the caller never sees orders of an earlier run; only the first is filled here. A
// missing folder setting is reported, while the absence of a file ends the import without a word.
void ImportSalesOrdersFile(
    QObject *mainWindow, TBusyWorkerLog *report, QStringList &printList, QStringList &secondList)
{
    printList.clear();
    secondList.clear();
    const QString importFolder
        = TrimRightSpaces(GetCompanyImportDir(nullptr, CurrentCompanyNumber));
    if (importFolder.isEmpty()) {
        ReportMessage(
            2, QStringLiteral("---> PlonixKweker Import --- Geen importmap ingesteld"), report);
        return;
    }
    // The widths are used only when a fixed-width file is found; a CSV file is split at its
    // commas.
    TImportInputFile input(QStringLiteral("VERKOOPORDERS"),
        std::vector<int>(kSalesOrderImportWidths.begin(), kSalesOrderImportWidths.end()));
    const bool found = input.Find(importFolder);
    const QString exportFolder
        = TrimRightSpaces(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber));
    // Tested before the result of the search is used, so a missing export folder is reported even
    // when there is nothing to import.
    if (exportFolder.isEmpty()) {
        ReportMessage(
            2, QStringLiteral("---> PlonixKweker Import --- Geen exportmap ingesteld"), report);
        return;
    }
    if (!found) {
        return;
    }
    // Declared before the run object, which refers to it, and so destroyed after it. The same goes
    // for the error file below.
    TSalesOrderTables tables;
    if (!OpenTables(mainWindow, tables)) {
        return;
    }
    ReportMessage(
        2, QStringLiteral("---> PlonixKweker Import --- Begin Importeren Verkooporders"), report);
    input.ShiftGenerations();
    if (input.Open()) {
        TImportErrorFile errors(QStringLiteral("VERKOOPORDERS"));
        // Without an error file refused records would vanish unseen, so nothing is read and a
        // fixed-width file is put back.
        if (!errors.Open(exportFolder)) {
            input.Restore();
        } else {
            const std::vector<TImportRecord> records = input.ReadAll(true);
            TSalesOrderImport run(mainWindow, report, tables, input.IsCsv(), errors);
            run.Run(records, printList);
            if (run.Stored() > 0) {
                ReportMessage(2,
                    QStringLiteral("Aantal regels geimporteerd uit importbestand: ")
                        + QString::number(run.Stored()),
                    report);
            }
            if (run.Rejected() == 0) {
                ReportMessage(
                    2, QStringLiteral("Alle regels zijn goedgekeurd en geimporteerd"), report);
            } else {
                ReportMessage(2,
                    QStringLiteral("Aantal regels met fouten: ") + QString::number(run.Rejected()),
                    report);
            }
        }
    }
    ReportMessage(
        2, QStringLiteral("---> PlonixKweker Import --- Eind Importeren Verkooporders"), report);
    // Does nothing after a failed Open or a Restore, since both leave no reader behind.
    input.Close();
}
