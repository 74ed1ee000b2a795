/*
 * Imports relations from RELATIES.TXT (fixed width) or RELATIES.CSV in the company's import folder
 * into RELATIE. Each line is split into columns, completed to the full column count, checked,
 * turned into a field list and stored, either as an update of the relation with that number or as
 * a new one. A refused line goes to the program's report and to IMPORTFOUTEN.TXT and does not stop
 * the lines after it. The order matters: CheckLine also normalises the country column that
 * BuildRelation reads, and the error file must be open before the first line is stored.
 */
#include "masters/relation_import.h"

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/trade_rules.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "masters/table_use_p.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>

using masters_internal::TrimBoth;

namespace {

// Opens each line of the error file; the blanks fill it to 13 characters so that the date after it
// starts at a fixed column.
const QString kTag = QStringLiteral("RELATIES     ");

// The update of an existing relation rewrites these fields only; its search
// code, its notes and everything the window maintains stay.
constexpr std::array<int, 36> kUpdatedFields = {3,  4,  5,  6,  7,  8,  10, 11, 12, 15, 16, 17,
                                                18, 20, 21, 22, 28, 29, 30, 31, 32, 33, 35, 36,
                                                37, 48, 49, 68, 69, 70, 71, 72, 73, 0,  0,  0};

void Report(TBusyWorkerLog *progress, const QString &text) { ReportMessage(2, text, progress); }

// Column numbers count from 1, as they do throughout this import, while the list itself counts
// from 0: column 12 is columns[11]. A column outside the list reads as empty.
QString Col(const QStringList &columns, int n) { return n >= 1 && n <= columns.size() ? columns[n - 1] : QString(); }

QString RelationImportRightAligned(const QString &text, int width)
{
    return PadLeft(TrimRightSpaces(TrimLeftSpaces(text)), std::uint16_t(width), QLatin1Char(' '));
}

// An import file: read whole at the start, moved to "Verwerkt" when done.
struct TImportFile {
    QString path;
    bool csv = false;
    QStringList lines;

    bool Read()
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        // This encoding has one byte per character, so the column widths of the fixed-width file
        // hold for the decoded text as well.
        QStringDecoder decoder("windows-1252");
        const QString text = decoder(file.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Lines are split at the line feed alone; the carriage return of a Windows line end
            // would otherwise stay in the last column.
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            if (!line.isEmpty()) {
                lines.append(line);
            }
        }
        return true;
    }

    // Into the subfolder "Verwerkt" of its folder, made when missing.
    void MoveToProcessed() const
    {
        const QFileInfo info(path);
        const QString folder = plonix::os::ResolvePath(info.absolutePath(), QStringLiteral("Verwerkt"));
        QDir().mkpath(folder);
        MoveFileWithMessage(QString(), path, QString(), folder + QLatin1Char('/') + info.fileName());
    }
};

// Appends refused lines to IMPORTFOUTEN.TXT, which keeps what earlier runs wrote. Open must have
// succeeded before Write is called.
class TErrorFile {
public:
    bool Open(const QString &folder)
    {
        // The folder must already exist; it is not made here, and the import does not start
        // without it.
        if (IsBlank(folder) || !QFileInfo(folder).isDir()) {
            return false;
        }
        m_file.setFileName(plonix::os::ResolvePath(folder, QStringLiteral("IMPORTFOUTEN.TXT")));
        return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    QString FileName() const { return m_file.fileName(); }
    void Write(const QString &reason, const QString &rawLine)
    {
        // Layout: tag, date, time, reason in 30 positions, then the line as received. The longest
        // reason in use has 27 characters; a new one should stay within 30 so that the received
        // line keeps its column.
        const QString line = kTag + TodayText(3) + NowTimeText(2) +
                             PadRight(reason, 30, QLatin1Char(' ')) + rawLine + QStringLiteral("\r\n");
        QStringEncoder encoder("windows-1252");
        m_file.write(encoder(line));
        // Flushed per line, so refusals already written do not wait in the buffer while the rest
        // of the import runs.
        m_file.flush();
    }

private:
    QFile m_file;
};

} // namespace

// Each column starts where the previous one ended: widths 3 and 2 cut "ABCDE" into "ABC" and "DE".
// A line that is too short still gives every column, the missing ones empty. Blanks inside a
// column are kept, so trimming is left to the readers.
QStringList SplitFixedWidthLine(const QString &line)
{
    QStringList columns;
    int position = 0;
    for (int width : kRelationImportWidths) {
        columns.append(line.mid(position, width));
        position += width;
    }
    return columns;
}

QStringList SplitRelationCsvLine(const QString &line)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('\'')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('\'')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(',')) {
            fields.append(current);
            current.clear();
            // An apostrophe opens a quoted part only at the start of a field; further on, as in
            // d'or, it is ordinary text.
            wasQuoted = false;
        } else if (c == QLatin1Char('\'') && current.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else {
            current += c;
        }
    }
    // The last field has no comma after it and is added here, so a line ending in a comma gets an
    // empty last field.
    fields.append(current);
    return fields;
}

namespace {

// The table pointers are taken from list by OpenImportTables and are meant for use only as long as
// this struct exists.
struct TImportTables {
    TDbList list;
    TDbfTb *relations = nullptr;
    TDbfTb *types = nullptr;
    TDbfTb *countries = nullptr;
    std::vector<TDbfTb *> dependents; // emptied under a reused number
};

bool OpenImportTables(TImportTables &tables)
{
    std::vector<TTableSpec> specs{TableIdBEDRF, TableIdINSTEL, TableIdRELATIE, TableIdRELMEMO,
                                  TableIdRELMCD, TableIdRELTYP, TableIdLAND};
    // Contacts, relation products and delivery locations belong to other
    // parts of the program; they are emptied where this data directory has them.
    std::vector<int> optional;
    // The dictionary is asked first, so a data directory without one of these tables can still
    // import; a table it does define must open like the others.
    for (int id : {TableIdRLCONT, TableIdRELPROD, TableIdAFLOC}) {
        QString key;
        if (DictionaryTableRecord(TableNameOf(id), key)) {
            specs.emplace_back(id);
            optional.push_back(id);
        }
    }
    if (!OpenDbfTbls(nullptr, specs, false, tables.list)) {
        return false;
    }
    tables.relations = tables.list.GetTable(TableIdRELATIE);
    tables.types = tables.list.GetTable(TableIdRELTYP);
    tables.countries = tables.list.GetTable(TableIdLAND);
    for (int id : {TableIdRELMEMO, TableIdRELMCD}) {
        tables.dependents.push_back(tables.list.GetTable(id));
    }
    for (int id : optional) {
        tables.dependents.push_back(tables.list.GetTable(id));
    }
    return true;
}

// The caller decides on message alone, so a refusal must always fill it.
struct TLineCheck {
    QString message; // the report line; empty when the line passes
    QString reason;  // the reason column of the error file
};

// Checks in the order required columns, J/N switches, country, and returns the first failure. It
// also writes columns[11], so the list must hold at least 12 columns on entry.
TLineCheck CheckLine(QStringList &columns, int lineNumber, TDbfTb *countries)
{
    const QString at = QStringLiteral(" is ongeldig, aangetroffen op regel ") + QString::number(lineNumber);
    for (int n : {1, 2, 8, 9, 10, 11, 12}) {
        if (IsBlank(Col(columns, n))) {
            return {QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + QString::number(lineNumber),
                    QStringLiteral("Niet alle verplichte velden")};
        }
    }
    // The comparison is exact: "j" or "J " is refused. BuildRelation can therefore take anything
    // other than "J" as "N".
    for (int n : {8, 9, 10, 11}) {
        const QString value = Col(columns, n);
        if (value != QLatin1String("J") && value != QLatin1String("N")) {
            return {QStringLiteral("Waarde voor Kweker (J/N) ") + value + at, QStringLiteral("Kweker JN ongeldig")};
        }
    }
    const QString countryName = TrimBoth(Col(columns, 31)).toUpper();
    // A country name that is found overrides the number in column 12; an unknown name leaves the
    // number in force. Column 12 must be filled in either case, since it is one of the required
    // columns.
    if (!countryName.isEmpty()) {
        const QString number = FindCountryByField4(countries, countryName);
        if (!IsBlank(number)) {
            columns[11] = TrimBoth(number);
        }
    }
    const QString country = TrimBoth(Col(columns, 12));
    // Filled with zeros to at least three positions: "31" becomes "031", while a longer value such
    // as "1234" keeps its length.
    columns[11] = PadLeft(country, std::uint16_t(std::max<int>(3, int(country.size()))), QLatin1Char('0'));
    if (!CountryExists(countries, columns[11])) {
        return {QStringLiteral("Waarde voor Land ") + columns[11] + at, QStringLiteral("Land ongeldig")};
    }
    return {};
}

// Maps the columns onto RELATIE's field numbers and does no checking, so it expects columns that
// CheckLine has passed. A field added here reaches existing relations only when kUpdatedFields
// names it too.
TStrList BuildRelation(const QStringList &c, bool csv, TImportTables &tables)
{
    TDbfTb &t = *tables.relations;
    TStrList list;
    QString number = TrimBoth(Col(c, 1));
    // Leading zeros go before the number is right-aligned, so "000101" finds the relation stored
    // as "   101". The last digit is kept: "000" becomes "0".
    while (number.size() > 1 && number.startsWith(QLatin1Char('0'))) {
        number.remove(0, 1);
    }
    list.Put(1, RelationImportRightAligned(number, t.FieldSize(1)));
    const QString name = Col(c, 2);
    list.Put(3, name);
    // Without a search code in column 25 the first ten characters of the name serve, in capitals:
    // "Bloemenhof Noord" gives "BLOEMENHOF". This counts for new relations only, as an update
    // leaves field 2 alone.
    list.Put(2, IsBlank(Col(c, 25)) ? TrimBoth(name).left(10).toUpper() : Col(c, 25));
    list.Put(22, Col(c, 3));
    list.Put(20, RelationImportRightAligned(Col(c, 4), t.FieldSize(20)));
    list.Put(21, RelationImportRightAligned(Col(c, 5), t.FieldSize(21)));
    list.Put(37, RelationImportRightAligned(Col(c, 6), t.FieldSize(37)));
    list.Put(48, RelationImportRightAligned(Col(c, 7), t.FieldSize(48)));
    list.Put(29, Col(c, 8));
    list.Put(30, Col(c, 9));
    list.Put(33, Col(c, 10));
    list.Put(32, Col(c, 11));
    list.Put(49, Col(c, 12));
    list.Put(68, Col(c, 13));
    list.Put(69, Col(c, 14));
    for (int i = 0; i < 4; ++i) {
        list.Put(70 + i, Col(c, 15 + i));
    }
    // Columns 19 to 24 go to fields 74 to 79 only when column 13 is "J", the same test that gives
    // StoreRelation its withDeliveryAddress; the two must stay alike, or an update would write
    // fields that were never put in the list.
    if (Col(c, 13) == QLatin1String("J")) {
        for (int i = 0; i < 6; ++i) {
            list.Put(74 + i, Col(c, 19 + i));
        }
    }
    // Each pair is a field number followed by the column that fills it.
    const int pairs[][2] = {{15, 26}, {16, 27}, {4, 28}, {5, 29}, {6, 30}, {7, 31}, {8, 32},
                            {10, 33}, {11, 34}, {12, 35}, {17, 36}, {28, 37}};
    for (const auto &p : pairs) {
        list.Put(p[0], Col(c, p[1]));
    }
    list.Put(31, csv ? QStringLiteral("J") : QStringLiteral("N"));
    list.Put(18, FindRelationTypeBySwitches(nullptr, tables.types, Col(c, 8) == QLatin1String("J"),
                                            Col(c, 9) == QLatin1String("J"), Col(c, 10) == QLatin1String("J"),
                                            Col(c, 11) == QLatin1String("J"), csv));
    // Fields 35 and 36 are among the updated fields, so an existing relation gets these values
    // again at each import; field 66 is set for a new relation only.
    list.Put(35, QStringLiteral("N"));
    list.Put(36, QString());
    list.Put(66, QStringLiteral("J"));
    return list;
}

// Updates the relation when its number exists and adds it otherwise. Field 1 of the list must
// already be in stored form, since it serves as the search key and is compared with the padded
// field.
void StoreRelation(TImportTables &tables, const TStrList &list, bool withDeliveryAddress)
{
    TDbfTb &t = *tables.relations;
    const QString number = list.Get(1);
    t.SetIndexNr(1);
    const std::array<QString, 1> key{number};
    if (t.FindKeyValues(key) && t.GetFieldPadded(1) == number) {
        t.EditWithRetry(2000);
        for (int field : kUpdatedFields) {
            // The zeros at the end of kUpdatedFields only fill up the array and name no field. For
            // the others the list's value is written even when blank, so an empty column empties
            // the stored field.
            if (field != 0) {
                t.SetFieldText(field, list.Get(field));
            }
        }
        // Without a delivery address in the line, the stored fields 74 to 79 stay as they are
        // instead of being blanked.
        if (withDeliveryAddress) {
            for (int field = 74; field <= 79; ++field) {
                t.SetFieldText(field, list.Get(field));
            }
        }
        t.Post();
        return;
    }
    // A number used before: what an earlier relation left under it goes.
    for (TDbfTb *dependent : tables.dependents) {
        if (dependent != nullptr) {
            dependent->BlankRecordsWithKey(key, TKeyFields{1, 1});
        }
    }
    t.SetIndexNr(1);
    // The smaller of the two counts keeps the save within the fields this data directory's table
    // really has.
    t.SaveListByKey(list, std::min(relation_fields::kFieldCount, t.FieldCount()), TKeyFields{1, 1});
}

} // namespace

// Handles one file per call: when both exist the TXT file is taken and the CSV file waits for a
// later call.
void ImportRelationsFile(TBusyWorkerLog *progress)
{
    const QString folder = GetCompanyImportDir(nullptr, CurrentCompanyNumber);
    if (IsBlank(folder)) {
        return;
    }
    TImportFile file;
    const QString txt = plonix::os::ResolvePath(folder, QStringLiteral("RELATIES.TXT"));
    const QString csv = plonix::os::ResolvePath(folder, QStringLiteral("RELATIES.CSV"));
    if (QFileInfo(txt).isFile()) {
        file.path = txt;
    } else if (QFileInfo(csv).isFile()) {
        file.path = csv;
        file.csv = true;
    } else {
        return;
    }
    // With the import switched off the waiting file is removed unread, so it is not imported later
    // when the switch is turned on.
    if (!IsProductRelationImportOn(nullptr)) {
        RemoveFile(file.path);
        return;
    }
    TImportTables tables;
    // Returns before anything is reported or moved, so the file is still there for the next
    // attempt.
    if (!OpenImportTables(tables)) {
        return;
    }
    Report(progress, QStringLiteral("---> Plonix Kweker Import --- Begin Importeren Relaties"));
    int lines = 0;
    int imported = 0;
    if (!file.Read()) {
        Report(progress, QStringLiteral("Bestand ") + QFileInfo(file.path).fileName() +
                             QStringLiteral(" kan niet gelezen worden"));
    } else {
        TErrorFile errors;
        // Opened before the first line is handled: without a place for refused lines nothing is
        // imported and the import file stays where it is.
        if (!errors.Open(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber))) {
            Report(progress, QStringLiteral("Foutenbestand IMPORTFOUTEN.TXT kan niet geopend worden; ") +
                                 QFileInfo(file.path).fileName() + QStringLiteral(" blijft staan"));
        } else {
            for (const QString &raw : file.lines) {
                QStringList columns = file.csv ? SplitRelationCsvLine(raw) : SplitFixedWidthLine(raw);
                // A CSV line may have fewer columns than the layout; the empty ones added here
                // make columns[11] exist for CheckLine.
                while (columns.size() < int(kRelationImportWidths.size())) {
                    columns.append(QString());
                }
                ++lines;
                const TLineCheck check = CheckLine(columns, lines, tables.countries);
                if (!check.message.isEmpty()) {
                    Report(progress, check.message);
                    errors.Write(check.reason, file.csv ? QString() : raw);
                    continue;
                }
                // Lines are stored one at a time, so when a number occurs twice in the file the
                // later line updates the relation the earlier one added.
                StoreRelation(tables, BuildRelation(columns, file.csv, tables),
                              Col(columns, 13) == QLatin1String("J"));
                ++imported;
            }
            // The file is moved even when lines were refused; the lines that passed are already
            // stored by then.
            file.MoveToProcessed();
        }
    }
    Report(progress, QStringLiteral("Aantal regels gevonden in importbestand: ") + QString::number(lines));
    // Every line that was counted but not imported was refused, so 10 lines with 8 imported report
    // 2 errors. With no lines at all, neither the error count nor the message of approval appears.
    if (lines != imported) {
        Report(progress, QStringLiteral("Aantal regels met fouten: ") + QString::number(lines - imported));
    } else if (lines > 0) {
        Report(progress, QStringLiteral("Alle regels zijn goedgekeurd en geimporteerd"));
    }
    Report(progress, QStringLiteral("---> Plonix Kweker Import --- Eind Importeren Relaties"));
}
