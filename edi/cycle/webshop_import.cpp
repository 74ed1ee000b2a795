/*
 * Takes the csv files waiting in the receive folder one by one, writes their orders to the FEORD
 * tables and files each away by its outcome. ImportIbsOrders moves a file to the work folder, lets
 * TIbsImport read it, and moves it on to "Verwerkt" or "Ongeldig". Within a file, the last "Kop"
 * read and a map from company to order carry over from line to line. For a "Reg" line, FindOffer
 * must come first: it leaves the offer tables on the found records, and OrderFor, ReadLine and
 * SaveSorts read from that position. A pass that reaches its end also clears old csv files out of
 * "Verwerkt".
 */
#include "edi/cycle/webshop_import.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/code_page.h"
#include "edi/cycle/cycle_support.h"
#include "edi/file_moves.h"
#include "edi/message_processor.h"
#include "masters/relation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include <dirent.h>
#include <strings.h>

namespace {

constexpr int kKeepProcessedDays = 30;

// Right-aligns the trimmed text by filling on the left to the width of the field: "1234" in a
// field of six becomes "  1234". Key fields are compared with their padding, so the width must
// come from the field the text is stored in.
QString Left(const QString &text, TDbfTb &table, int field)
{
    return PadLeft(text.trimmed(), std::uint16_t(table.FieldWidth(field)), QLatin1Char(' '));
}

// Whole-number text at the width of the field, without decimals.
QString Number(double value, TDbfTb &table, int field)
{
    return FormatFixed(value, table.FieldWidth(field), 0);
}

// One object serves a whole pass. The header and the orders by company start afresh with each
// file, while the tables and the count of orders made last for all files. OpenTables must have
// returned true before ImportFile is called, since the table pointers are used without a further
// check; only PROD may be null.
class TIbsImport {
public:
    TIbsImport(TEdiPassContext &context) : m_context(context) {}

    bool OpenTables()
    {
        QStringList names{QStringLiteral("FEORD"), QStringLiteral("FEORDR"), QStringLiteral("FEORDS"),
                          QStringLiteral("AANB"), QStringLiteral("AANBR"), QStringLiteral("AANBRS")};
        // All six tables are required; if the dictionary lacks one, nothing is opened.
        if (!DictionaryDefines(names)) {
            return false;
        }
        // PROD is optional: without it the order lines are still made, with field 6 empty.
        if (DictionaryDefines({QStringLiteral("PROD")})) {
            names << QStringLiteral("PROD");
        }
        std::vector<TTableSpec> missing;
        // Tables the pass already holds are shared; only the others are opened, into m_own.
        for (const QString &name : names) {
            if (PassTable(m_context, name) == nullptr) {
                missing.emplace_back(name);
            }
        }
        if (!missing.empty() && !OpenDbfTbls(nullptr, missing, false, m_own)) {
            return false;
        }
        m_orders = Table("FEORD");
        m_lines = Table("FEORDR");
        m_sorts = Table("FEORDS");
        m_offers = Table("AANB");
        m_offerLines = Table("AANBR");
        m_offerSorts = Table("AANBRS");
        m_products = Table("PROD");
        return true;
    }

    // The orders made from one file; false when nothing usable was in it.
    bool ImportFile(const QString &path, const QString &shownName)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ReportMessage(1, QStringLiteral("Importbestand %1 kon niet gelezen worden.").arg(shownName), m_context.worker);
            return false;
        }
        const QStringList lines = AnsiToText(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        // Nothing carries over from the previous file: the same company in two files gets two
        // orders, and a "Reg" line before any "Kop" gets an empty header instead of the last one
        // of another file.
        m_fileOrders.clear();
        m_header = THeader();
        int usable = 0;
        int lineNumber = 0;
        for (QString line : lines) {
            // Counted before any line is skipped, so the number in a log message matches the line
            // in the file.
            ++lineNumber;
            // The text is split at the line feed alone, which leaves the carriage return of a
            // Windows line ending on the last field.
            line.remove(QLatin1Char('\r'));
            if (!line.contains(QLatin1Char(';'))) {
                continue;
            }
            QStringList fields;
            SplitSemicolonText(line, fields);
            // value() gives empty text for a missing index, so short records need no length check
            // here or in the readers below.
            const QString kind = fields.value(0).trimmed();
            if (kind == QLatin1String("Kop")) {
                ReadHeader(fields);
            } else if (kind == QLatin1String("Reg")) {
                if (ReadLine(fields, lineNumber, shownName)) {
                    ++usable;
                }
            }
        }
        // One good line is enough. Refused lines beside it are only logged, and the file still
        // counts as processed.
        return usable > 0;
    }

    int OrdersMade() const { return m_ordersMade; }

private:
    // Values of the last "Kop" line. They apply to orders made after it; an order that already
    // exists keeps the header it was made with.
    struct THeader {
        QString buyer;
        QString reference;
        QString deliveryDate;
        bool deliveryDateValid = false;
    };
    // What later lines need of an order already written. The two key parts stay padded so that
    // they can be joined into the FEORDR key and used to find the FEORD record again; the line
    // count gives the next line number.
    struct TOrder {
        QString company;  // padded
        QString identification;  // padded
        int lines = 0;
    };

    // Looks first among the tables of the pass, then in m_own. A name without a table id gives
    // null.
    TDbfTb *Table(const char *name)
    {
        const QString tableName = QString::fromLatin1(name);
        if (TDbfTb *table = PassTable(m_context, tableName)) {
            return table;
        }
        const int id = TableIdOf(tableName);
        return id >= 0 ? m_own.GetTable(id) : nullptr;
    }

    void ReadHeader(const QStringList &fields)
    {
        m_header.buyer = fields.value(1).trimmed();
        m_header.reference = fields.value(2).trimmed();
        // Not const, because NormalizeDateText works on the variable itself and the stored date is
        // what it leaves there. With "32-13-2026" the date stays empty, while the buyer and
        // reference are still used.
        QString date = fields.value(3).trimmed();
        m_header.deliveryDateValid = !date.isEmpty() && NormalizeDateText(date);
        m_header.deliveryDate = m_header.deliveryDateValid ? date : QString();
    }

    // Looks up the offer and then its line. On true both tables stand on the found records, and
    // the rest of ReadLine depends on that position, so nothing in between may move them.
    bool FindOffer(const QString &offerKey, const QString &offerLine)
    {
        const int companyWidth = m_offers->FieldWidth(1);
        const int numberWidth = m_offers->FieldWidth(2);
        // The key is cut by position: with widths 3 and 6, "001   123" gives "001" and "123",
        // which is padded again to "   123". Spaces before the number therefore do not matter, but
        // the company must fill its full width.
        const QString company = offerKey.left(companyWidth);
        const QString number = PadLeft(offerKey.mid(companyWidth).trimmed(), std::uint16_t(numberWidth), QLatin1Char(' '));
        // A key with an empty part is refused here and never reaches the search.
        if (company.trimmed().isEmpty() || number.trimmed().isEmpty() || offerLine.trimmed().isEmpty()) {
            return false;
        }
        m_offers->SetIndexNr(1);
        if (!m_offers->FindKeyFields(std::array<QString, 2>{company, number}, TKeyFields{2, 1, 2})) {
            return false;
        }
        m_offerLines->SetIndexNr(1);
        // Field 1 of an offer line holds company and number joined, so the key is built from the
        // padded fields of the offer just found and not from the text in the file.
        const QString key = m_offers->GetFieldPadded(1) + m_offers->GetFieldPadded(2);
        const QString line = PadLeft(offerLine.trimmed(), std::uint16_t(m_offerLines->FieldWidth(2)), QLatin1Char(' '));
        return m_offerLines->FindKeyFields(std::array<QString, 2>{key, line}, TKeyFields{2, 1, 2});
    }

    // The order of the offer's company in this file, made at its first line.
    TOrder *OrderFor(const QString &company)
    {
        // A std::map keeps its elements in place when others are added, so the pointer returned
        // stays valid until the map is cleared for the next file.
        auto found = m_fileOrders.find(company);
        if (found != m_fileOrders.end()) {
            return &found->second;
        }
        TDbfTb &orders = *m_orders;
        // The web shop's order numbers keep their ten digits in the wider
        // number field: the order responses and prints show 13 characters
        // of a number, which zeros to 35 would fill.
        const int numberWidth = std::min(orders.FieldWidth(3), 10);
        // The counter name includes the company, such as FEORD001, so each company has its own
        // series and two companies can both have number 1.
        const QString counter = NextSequenceNumber(nullptr, QStringLiteral("FEORD") + company.trimmed(),
                                                   QString(numberWidth, QLatin1Char(' ')), 2);
        // No map entry is made on this path, so the current line is not usable and the next line
        // of the same company asks for a number again.
        if (counter.trimmed().isEmpty()) {
            ReportMessage(1, QStringLiteral("Geen ordernummer voor de IBS-order van bedrijf %1 (volgnummers niet "
                                            "beschikbaar).")
                                 .arg(company.trimmed()),
                          m_context.worker);
            return nullptr;
        }
        const QDateTime now = EdiNow();
        TStrList record;
        // Counter 1 becomes 0000000001, and with the prefix below the identification is "IBS_ORDER
        // 0000000001".
        const QString number = PadLeft(counter.trimmed(), std::uint16_t(numberWidth), QLatin1Char('0'));
        record.Put(1, company);
        record.Put(2, QStringLiteral("IBS_ORDER ") + number);
        record.Put(3, number);
        record.Put(4, Number(1, orders, 4));
        record.Put(5, QStringLiteral("047"));
        // Relation numbers are stored right-aligned, as field 32 holds them.
        record.Put(7, GetRelationName(nullptr, Left(m_header.buyer, orders, 32)));
        record.Put(8, now.date().toString(QStringLiteral("dd-MM-yyyy")));
        record.Put(9, now.date().toString(QStringLiteral("yyyyMMdd")));
        // Read from the offer FindOffer stands on, so the first line of a company decides this
        // field for the whole order.
        record.Put(13, m_offers->GetFieldText(9));
        record.Put(14, QStringLiteral("1"));
        // Starts at zero; ReadLine adds the count of each line after saving it.
        record.Put(15, Number(0, orders, 15));
        record.Put(16, QStringLiteral("Ref.: ") + m_header.reference);
        record.Put(20, m_header.deliveryDate);
        record.Put(24, now.time().toString(QStringLiteral("HH:mm")));
        record.Put(32, Left(m_header.buyer, orders, 32));
        record.Put(52, QStringLiteral("J"));
        orders.SaveListByKey(record, orders.FieldCount(), TKeyFields{2, 1, 2});
        ++m_ordersMade;
        // The identification is filled with spaces to its full width, because the FEORDR key joins
        // it behind the company and FEORD is searched with it.
        TOrder order{company, PadRight(record.Get(2), std::uint16_t(orders.FieldWidth(2)), QLatin1Char(' ')), 0};
        return &m_fileOrders.emplace(company, order).first->second;
    }

    // Field 2 of the product's PROD record, or empty text when there is no PROD table, the product
    // is blank or it is not found. A missing product does not stop the order line.
    QString VbnCode(const QString &product)
    {
        if (m_products == nullptr || product.trimmed().isEmpty()) {
            return QString();
        }
        m_products->SetIndexNr(1);
        const QString key = PadLeft(product.trimmed(), std::uint16_t(m_products->FieldWidth(1)), QLatin1Char(' '));
        return m_products->FindKeyFields(std::array<QString, 1>{key}, TKeyFields{1, 1}) ? m_products->GetFieldText(2)
                                                                                          : QString();
    }

    // Turns one "Reg" line into an order line with its sorting records, and adds its count to the
    // order. False means that nothing was stored for the line, because its offer does not exist or
    // its order got no number.
    bool ReadLine(const QStringList &fields, int lineNumber, const QString &shownName)
    {
        // Left untrimmed, because FindOffer takes the company from the first positions.
        const QString offerKey = fields.value(1);
        const QString offerLine = fields.value(2);
        if (!FindOffer(offerKey, offerLine)) {
            ReportMessage(2, QStringLiteral("%1 regel %2 overgeslagen: aanbieding %3 regel %4 bestaat niet.")
                                 .arg(shownName)
                                 .arg(lineNumber)
                                 .arg(offerKey.trimmed(), offerLine.trimmed()),
                          m_context.worker);
            return false;
        }
        TOrder *order = OrderFor(m_offers->GetFieldPadded(1));
        if (order == nullptr) {
            return false;
        }
        TDbfTb &lines = *m_lines;
        TDbfTb &offerLines = *m_offerLines;
        // The trimmed text goes into the record as the file gave it; the parsed numbers serve the
        // calculations only.
        const QString quantityText = fields.value(4).trimmed();
        const QString factorText = fields.value(5).trimmed();
        const double q = TextToFloat(quantityText);
        const double f = TextToFloat(factorText);
        const double a10 = offerLines.GetFieldNumber(10);
        const double a11 = offerLines.GetFieldNumber(11);
        const double a12 = offerLines.GetFieldNumber(12);
        // With Q 25, F 10 and offer figures 10, 5 and 2: u = 100, p = 10, t = 250, and c = 250 /
        // 100 rounded up = 3.
        const double u = a10 * a11 * a12;
        const double p = a11 * a12;
        const double t = q * f;
        // Without load figures u is 0 and t itself is the count, which also avoids a division by
        // zero. The small subtraction absorbs floating-point noise: a quotient of
        // 3.0000000000000004 would otherwise be rounded up to 4.
        const double c = u == 0 ? t : std::ceil(t / u - 1e-9);

        TStrList record;
        const QString orderKey = order->company + order->identification;
        record.Put(1, orderKey);
        // Lines are numbered from 1 within each order, in file order, even when lines for other
        // companies stand in between.
        record.Put(2, Number(++order->lines, lines, 2));
        record.Put(6, VbnCode(fields.value(3)));
        record.Put(7, Left(fields.value(3), lines, 7));
        record.Put(8, offerLines.GetFieldText(4));
        record.Put(9, Left(quantityText, lines, 9));
        record.Put(10, QStringLiteral("003"));
        record.Put(11, Left(fields.value(6), lines, 11));
        record.Put(12, QStringLiteral("014"));
        record.Put(13, m_offers->GetFieldText(9));
        record.Put(14, record.Get(11));
        record.Put(15, QStringLiteral("014"));
        record.Put(16, record.Get(13));
        record.Put(17, offerLines.GetFieldText(9));
        record.Put(18, Left(factorText, lines, 18));
        record.Put(20, offerLines.GetFieldText(8));
        record.Put(21, Number(u, lines, 21));
        record.Put(22, Number(a12, lines, 22));
        record.Put(23, QStringLiteral("IBS bestelling"));
        record.Put(25, Number(c, lines, 25));
        record.Put(26, Number(t, lines, 26));
        record.Put(29, Left(quantityText, lines, 29));
        record.Put(31, m_offers->GetFieldText(2).trimmed());
        record.Put(32, offerLine);
        record.Put(43, Number(p, lines, 43));
        record.Put(44, Number(a12, lines, 44));
        // The remainder needs a whole divisor other than zero. For p = 10 and a quantity of 25 it
        // is 5; when p rounds to 0, field 45 is not filled.
        const std::int64_t packages = RoundToInteger(p);
        if (packages != 0) {
            record.Put(45, Number(double(RoundToInteger(q) % packages), lines, 45));
        }
        record.Put(48, QStringLiteral("N"));
        int copy = 49;
        // The position in the list decides the target: field 6 goes to 49, 17 to 50, and so on up
        // to 13 in 61. The loop has to stay below the lines that fill the source fields, or it
        // copies empty text.
        for (int source : {6, 17, 20, 9, 19, 26, 29, 18, 25, 21, 11, 12, 13}) {
            record.Put(copy++, record.Get(source));
        }
        lines.SaveListByKey(record, lines.FieldCount(), TKeyFields{2, 1, 2});

        if (c > 0) {
            TDbfTb &orders = *m_orders;
            // The order is looked up again because the table may stand on another company's order
            // by now. The count is added to the stored value, so lines of 3 and 1 give 4; a count
            // of zero or less leaves it as it is.
            orders.SetIndexNr(1);
            if (orders.FindKeyFields(std::array<QString, 2>{order->company, order->identification}, TKeyFields{2, 1, 2})) {
                orders.SetFieldAndPost(15, Number(orders.GetFieldNumber(15) + c, orders, 15));
            }
        }
        // The first part is filled to its full field width so that the line number behind it
        // starts at a fixed position in the FEORDS key.
        SaveSorts(PadRight(orderKey, std::uint16_t(lines.FieldWidth(1)), QLatin1Char(' ')) +
                  PadLeft(record.Get(2), std::uint16_t(lines.FieldWidth(2)), QLatin1Char(' ')));
        return true;
    }

    // Copies the sorting records of the current offer line to the order line with the given key.
    // m_offerLines must still stand on the line FindOffer found.
    void SaveSorts(const QString &lineKey)
    {
        TDbfTb &source = *m_offerSorts;
        const QString offerKey = m_offerLines->GetFieldPadded(1);
        const QString offerLine = m_offerLines->GetFieldPadded(2);
        source.SetIndexNr(1);
        // The result is not needed: the loop below compares both key fields itself, so an offer
        // line without sorting records copies nothing.
        source.FindKeyFields(std::array<QString, 2>{offerKey, offerLine}, TKeyFields{2, 1, 2});
        int count = 0;
        // Collected first and written afterwards, so the walk through the source is finished
        // before the first FEORDS record is saved.
        std::vector<std::pair<QString, QString>> values;
        while (!source.Eof() && source.GetFieldPadded(1) == offerKey && source.GetFieldPadded(2) == offerLine) {
            values.emplace_back(source.GetFieldText(3), source.GetFieldText(4));
            source.Next();
        }
        for (const auto &[code, value] : values) {
            TStrList record;
            record.Put(1, lineKey);
            // Numbered from 1 for each order line, in the order the source index gave them.
            record.Put(2, Number(++count, *m_sorts, 2));
            record.Put(3, code);
            record.Put(4, value);
            record.Put(5, QStringLiteral("G"));
            record.Put(6, value);
            m_sorts->SaveListByKey(record, m_sorts->FieldCount(), TKeyFields{2, 1, 2});
        }
    }

    // Held by reference, so the context must outlive this object.
    TEdiPassContext &m_context;
    TDbList m_own;
    TDbfTb *m_orders = nullptr;
    TDbfTb *m_lines = nullptr;
    TDbfTb *m_sorts = nullptr;
    TDbfTb *m_offers = nullptr;
    TDbfTb *m_offerLines = nullptr;
    TDbfTb *m_offerSorts = nullptr;
    TDbfTb *m_products = nullptr;
    THeader m_header;
    // Keyed by the padded company; holds the orders of the current file only.
    std::map<QString, TOrder> m_fileOrders;
    int m_ordersMade = 0;
};

// The names of the "*.csv" entries of `folder` (capitals ignored, hidden
// ones left out). Read from the folder's listing alone: "Verwerkt" keeps
// every message file the passes processed, tens of thousands, and only
// these few are looked at further.
QStringList CsvNamesIn(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be read gives an empty list, so nothing is deleted.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        const std::size_t length = std::strlen(name);
        // The length check comes before the pointer arithmetic, which for a name such as "csv"
        // would point before its first character.
        if (name[0] != '.' && length > 4 && ::strcasecmp(name + length - 4, ".csv") == 0) {
            // decodeName makes its own copy, which is needed because the next readdir may
            // overwrite the entry.
            names << QFile::decodeName(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Old processed web-shop files go after 30 days.
void DeleteOldImportFiles(const QString &processed)
{
    // Whole calendar days, with the limit included: on 10 March 2026 it is 8 February, and a file
    // last modified on that day goes.
    const QDate limit = EdiNow().date().addDays(-kKeepProcessedDays);
    for (const QString &name : CsvNamesIn(processed)) {
        const QFileInfo file(processed + name);
        // A folder can also have a name ending in ".csv"; only files are removed.
        if (file.isFile() && file.lastModified().date() <= limit) {
            QFile::remove(file.absoluteFilePath());
        }
    }
}

}  // namespace

// Checks the folders first, so that no file is touched when there is nowhere to put it afterwards.
// Files with refused lines, or with no usable line at all, do not make the result false; trouble
// with folders, tables or moving a file does.
bool ImportIbsOrders(TEdiPassContext &context)
{
    const QString receive = EdiReceiveFolder(context);
    if (receive.isEmpty() || !QFileInfo(receive + QStringLiteral("Verwerkt")).isDir()) {
        ReportMessage(1, QString::fromUtf8(kIbsNoProcessedFolder), context.worker);
        return false;
    }
    const QString invalid = receive + QStringLiteral("Ongeldig");
    if (!QDir().mkpath(invalid)) {
        ReportMessage(1, QStringLiteral("Directory %1 kon niet aangemaakt worden").arg(QDir::toNativeSeparators(invalid)),
                      context.worker);
        return false;
    }
    // A list made once, sorted by name, which also fixes the order in which numbers are given out.
    // Files that arrive during the loop wait for the next pass.
    const QFileInfoList files =
        QDir(receive, QStringLiteral("*.csv"), QDir::Name, QDir::Files).entryInfoList();
    bool result = true;
    TIbsImport import(context);
    bool tablesOpen = false;
    // The workstation's work folder inside the receive folder: a file a
    // killed pass left there goes back to the receive folder when the next
    // pass begins, so it is always under a name the grower finds.
    const QString workFolder = ReaderWorkFolder(receive);
    if (workFolder.isEmpty()) {
        ReportMessage(1, QStringLiteral("Werkmap in  %1  kan niet worden aangemaakt").arg(QDir::toNativeSeparators(receive)),
                      context.worker);
        return false;
    }
    for (const QFileInfo &file : files) {
        // An empty file stays where it is and is looked at again at the next pass.
        if (file.size() == 0) {
            continue;
        }
        // Opened at the first file with content, so a pass without orders needs no offer or order
        // tables. When opening fails, no file has been moved yet.
        if (!tablesOpen) {
            if (!import.OpenTables()) {
                ReportMessage(2, QStringLiteral("IBS-orders niet ingelezen: de tabellen voor ontvangen orders en "
                                                "aanbiedingen zijn niet beschikbaar."),
                              context.worker);
                return false;
            }
            tablesOpen = true;
        }
        QString workFile = workFolder + file.fileName();
        if (!file.exists()) {
            break;
        }
        // The move may settle on another free name and puts it back in workFile, so the code below
        // must use that variable and not rebuild the path.
        if (!MoveToFreeName(file.absoluteFilePath(), workFile, &workFile)) {
            if (file.exists()) {
                ReportMessage(1, QStringLiteral("Import afgebroken. Importbestand %1 kon niet verplaatst worden.")
                                     .arg(QDir::toNativeSeparators(file.absoluteFilePath())),
                              context.worker);
            }
            // Ends the loop but not the function: orders of earlier files stand, and the clean-up
            // and the closing message still follow.
            result = false;
            break;
        }
        // Messages show the name the file arrived with, since the one in the work folder may
        // differ.
        const bool usable = import.ImportFile(workFile, file.fileName());
        // Beside an earlier file of the same name, never over it.
        QString target =
            (usable ? QString(receive + QStringLiteral("Verwerkt/")) : QString(invalid + QLatin1Char('/'))) + file.fileName();
        if (!usable) {
            ReportMessage(2, QStringLiteral("%1 bevat geen geldige orderregels en is verplaatst naar %2.")
                                 .arg(file.fileName(), QDir::toNativeSeparators(invalid)),
                          context.worker);
        }
        // The orders are already saved at this point, so a failed move only turns the result to
        // false and the next file is still handled.
        if (!MoveToFreeName(workFile, target, &target)) {
            // Never lose the buyer's file: say where it is.
            ReportMessage(1, QStringLiteral("Importbestand %1 kon niet verplaatst worden naar %2; het staat in %3.")
                                 .arg(file.fileName(), QDir::toNativeSeparators(target), QDir::toNativeSeparators(workFile)),
                          context.worker);
            result = false;
        }
    }
    // rmdir removes only an empty folder, so a file that could not be moved on keeps its place.
    QDir().rmdir(workFolder);
    DeleteOldImportFiles(receive + QStringLiteral("Verwerkt/"));
    // The total over all files of this pass; it is reported even when it is 0.
    ReportMessage(2, QStringLiteral("Gereed. Er zijn %1 IBS binnengekomen order(s) aangemaakt.").arg(import.OrdersMade()),
                  context.worker);
    return result;
}
