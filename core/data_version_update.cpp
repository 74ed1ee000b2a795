/*
 * Brings a data directory up to the version of the running program. RunDataUpdate compares the
 * stored version with the program's and refuses when it is unreadable or newer, or when a
 * conversion the data needs is not registered. Under the guard's locks and after the user's
 * consent it runs the Prepare steps, merges the program's dictionary into the data's, rebuilds the
 * tables and runs the Convert steps. The new version is stored last, so an update that fails
 * halfway leaves the old version and is offered again. The registry must be filled before the
 * update starts.
 */
#include "core/data_version_update.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "platform/os/system_info.h"
#include "platform/os/windows_services.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <stdexcept>

namespace {

const QString kSchedulerService = QStringLiteral("schedule");
const QString kMessageProcessorLock = QStringLiteral("BERICHT_VERWERKER");
const QString kFlorecomProcessorLock = QStringLiteral("FLORECOM_VERWERKER");

// A message that is entered in the message log and pops up for `seconds`.
void DataVersionUpdateLogMessage(const QString &text, double seconds, const QStringList &details = QStringList())
{
    // Without a logger the text goes straight to a window. A time of 0, as several refusals of the
    // update pass, then gives the red window and a positive time the green one.
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, details, true, seconds);
    else
        ShowColouredMessageWindow(text, seconds > 0 ? kMessageGreen : kMessageRed, seconds, details);
}

// A step with no version runs at every update.
bool StepDue(const TVersionConversion &step, const QString &dataVersion)
{
    // Without a data version nothing tells which conversions have run, so every step is due.
    if (step.version.isEmpty() || dataVersion.trimmed().isEmpty())
        return true;
    const std::optional<int> order = CompareVersions(dataVersion, step.version);
    return !order || *order < 0;
}

// Runs the steps; the first failure is thrown with its reason.
void RunSteps(const std::vector<const TVersionConversion *> &steps)
{
    for (const TVersionConversion *step : steps) {
        // A step reports failure by answering false or by throwing. Both leave the loop at once,
        // so later steps do not run on data that an earlier one left unfinished.
        if (!step->run())
            throw std::runtime_error(
                QStringLiteral("De conversie \"%1\" is niet voltooid.").arg(step->name).toStdString());
    }
}

// what() holds UTF-8 for the errors thrown by RunSteps, because toStdString() encodes them that
// way.
QString ErrorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

}  // namespace

// ---- versions ----------------------------------------------------------------------

std::optional<std::array<int, 4>> ParseVersion(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || part.startsWith(QLatin1Char('+')))
            return std::nullopt;
        numbers[std::size_t(i)] = value;
    }
    return numbers;
}

std::optional<int> CompareVersions(const QString &first, const QString &second)
{
    // Identical text is equal before any parsing, so two copies of the same malformed version give
    // 0 and not an empty result.
    if (first.compare(second, Qt::CaseInsensitive) == 0)
        return 0;
    const auto a = ParseVersion(first);
    const auto b = ParseVersion(second);
    if (!a || !b)
        return std::nullopt;
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

QString ProgramVersionText()
{
    // Always gives the four-part form that ParseVersion demands, so the result can be stored as
    // data version and compared at the next start.
    const plonix::os::FileVersion v = plonix::os::ProgramVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

// ---- the registry ------------------------------------------------------------------

void TVersionConversionRegistry::Register(TVersionConversion step)
{
    if (step.name.isEmpty() || !step.run)
        throw std::invalid_argument("conversion step without name or routine");
    // Steps() dereferences the parsed version without a check, so a malformed one has to be
    // stopped here. An empty version is allowed and marks a step that runs at every update.
    if (!step.version.isEmpty() && !ParseVersion(step.version))
        throw std::invalid_argument("conversion step with a malformed version: " + step.version.toStdString());
    // The name is the key by which MissingConversionSteps matches registered steps with the known
    // ones, so it has to be unique. The comparison is case-sensitive.
    if (Contains(step.name))
        throw std::invalid_argument("conversion step registered twice: " + step.name.toStdString());
    m_steps.push_back(std::move(step));
}

bool TVersionConversionRegistry::Contains(const QString &name) const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const TVersionConversion &s) { return s.name == name; });
}

std::vector<const TVersionConversion *> TVersionConversionRegistry::Steps(TConversionPhase phase) const
{
    // The pointers refer to elements of m_steps. A Register call while they are in use can move
    // the elements and leave them dangling, so registration must be finished before the steps are
    // run.
    std::vector<const TVersionConversion *> steps;
    for (const TVersionConversion &step : m_steps) {
        if (step.phase == phase)
            steps.push_back(&step);
    }
    // Steps without a version run after the versioned ones of their phase.
    std::stable_sort(steps.begin(), steps.end(), [](const TVersionConversion *a, const TVersionConversion *b) {
        // Two steps without a version compare as equal, as a strict ordering requires. The stable
        // sort leaves equal steps in registration order, so where one step builds on another of
        // the same version, the order of the Register calls decides.
        if (a->version.isEmpty() || b->version.isEmpty())
            return !a->version.isEmpty() && b->version.isEmpty();
        return *ParseVersion(a->version) < *ParseVersion(b->version);
    });
    return steps;
}

std::vector<const TVersionConversion *> TVersionConversionRegistry::StepsDue(TConversionPhase phase,
                                                                            const QString &dataVersion) const
{
    std::vector<const TVersionConversion *> due;
    // Filtering the sorted list keeps its order, so the due steps run from the oldest version to
    // the newest and end with the ones that have no version.
    for (const TVersionConversion *step : Steps(phase)) {
        if (StepDue(*step, dataVersion))
            due.push_back(step);
    }
    return due;
}

TVersionConversionRegistry &VersionConversions()
{
    // Built on the first call, so code that registers steps during start-up finds it ready
    // whatever the order of static initialisation.
    static TVersionConversionRegistry registry;
    return registry;
}

// Lists the conversions the program should have, apart from the registry, so that an unregistered
// one is noticed instead of passed over. A name must equal the registered name exactly, and tables
// are written in capitals without extension, as MissingConversionSteps looks them up. A step with
// an empty table list counts as needed for any data directory. A new conversion needs an entry
// here as well as its registration, or its absence from the registry goes unreported.
const std::vector<TKnownConversionStep> &KnownConversionStepTable()
{
    // The tables are those a step reads or changes in the data directory.
    static const std::vector<TKnownConversionStep> steps = [] {
        const auto S = [](const char *version, const char *name, std::initializer_list<const char *> tables) {
            TKnownConversionStep step;
            step.version = QString::fromLatin1(version);
            step.name = QString::fromLatin1(name);
            for (const char *table : tables)
                step.tables.append(QString::fromLatin1(table));
            return step;
        };
        return std::vector<TKnownConversionStep>{
            S("7.1.1.10", "RunOrderInvoiceNumberUpdate", {"ORDER"}),
            S("7.1.1.11", "RenumberPrinterUsages", {"FORMLR", "ETIKS", "DEFDRUK"}),
            S("", "RefreshLayouts", {"FORMLR"}),
            S("7.1.1.6", "ConvertOrderLineCartCounts", {"ORDREG"}),
            S("7.1.1.6", "DeleteAuctionCentre VBA V", {"LOCATIE"}),
            S("7.1.1.6", "SetPrinterFontDefaults", {"DEFDRUK", "DRKGEG"}),
            S("7.1.1.7", "ConvertOrderLineField28", {"ORDREG"}),
            S("7.1.1.7", "SystemSetting102 FEC010102.ZIP", {"INSTEL"}),
            S("7.1.1.8", "SystemSettings123124", {"INSTEL"}),
            S("7.1.1.9", "SystemSettings102125 FEC010103.ZIP", {"INSTEL"}),
            S("7.1.1.9", "AddRheinMaasAuctionCentre", {"LOCATIE"}),
            S("7.1.1.9", "AuctionGroupsRheinMaasUpdate", {"VEILGRP"}),
            S("7.1.1.9", "DeleteAuctionCentre T", {"LOCATIE"}),
            S("7.1.1.10", "SystemSetting128 FEC040101.ZIP", {"INSTEL"}),
            S("7.1.1.11", "ClearOverviewCropCodes", {"OVERZK"}),
            S("7.1.1.11", "SortCharacteristicValidValuesUpdate", {"SRTKM", "SRTKMGW"}),
            S("7.1.1.11", "RestorePrinterUsages", {"DEFDRUK"}),
            S("7.1.1.13", "ImageServiceFH-N VBA-A", {"LOCATIE"}),
            S("7.1.15.15", "ImageServiceFH-R FH-B", {"LOCATIE"}),
            S("7.1.15.15", "EnsureInfoCodeCharacteristic", {"SRTKM"}),
            S("7.1.15.15", "SetAuctionCentreSalesMethodEans", {"LOCATIE"}),
            S("7.1.15.15", "RunSoftwareAccountImport", {"LOCATIE"}),
            S("7.1.15.15", "RunOrderCompanyBuyerKeyUpdate", {"ORDER"}),
            S("7.1.15.15", "RunFlorecomUpdate Linnaeus", {"GEWAS", "GESLACHT", "SOORT", "CULTIVAR", "SRTKMGW"}),
            S("7.1.16.35", "FetchDeliveryNoteNumbersIfNeeded", {"BRFREEKS"}),
            S("7.1.16.36", "ImageServiceVON-O", {"LOCATIE"}),
            S("7.1.16.36", "ConvertOrderLineStickerStatus", {"ORDREG"}),
            S("17.0.7.37", "SetDefaultAuctionDays", {"LOCATIE"}),
            S("17.0.7.37", "SetAuctionCentreEdiAddresses", {"LOCATIE"}),
            S("17.0.7.41", "RunDeliveryLocationTextUpdate", {"AFLOC"}),
            S("17.3.8.47", "SystemSetting102 FEC010104.ZIP", {"INSTEL"}),
            S("17.8.13.67", "EnsurePlantconnectAuction", {"VEILING"}),
            S("17.8.13.67", "EnsurePlantconnectAuctionCentre", {"LOCATIE"}),
            S("17.8.14.70", "AuctionGroupsBleiswijkUpdate", {"VEILGRP"}),
            S("17.8.14.70", "ConvertAuctionGroupLocations", {"VEILGRP"}),
            S("17.8.16.77", "ConvertProductNumberKey", {"PROD"}),
            // Drevon.ini beside the program: no table of the data directory.
            S("17.8.29.160", "WriteNumberServiceUrl", {}),
            S("", "ApplySearchWindowRowCounts", {"INSTEL"}),
            S("17.8.31.0", "WidenFlorecomKeys", {"FEORD"}),
            S("17.8.31.0", "ConvertFlorecomKeys", {"FEORD"}),
            // The texts of the product merge's answers in the data's
            // dictionary: a data directory without the question table has
            // none to put right.
            S("17.8.34.0", "RelabelProductMergeQuestions", {"VRAGEN"}),
        };
    }();
    return steps;
}

QString TKnownConversionStep::Entry() const { return version.isEmpty() ? name : version + QLatin1Char(' ') + name; }

QStringList KnownConversionSteps()
{
    QStringList entries;
    for (const TKnownConversionStep &step : KnownConversionStepTable())
        entries.append(step.Entry());
    return entries;
}

// This overload looks at the registry alone and lists every known step without a registration,
// whatever the version or tables of the data. The overload below narrows that down to one data
// directory.
QStringList MissingConversionSteps(const TVersionConversionRegistry &registry)
{
    QStringList missing;
    for (const TKnownConversionStep &step : KnownConversionStepTable()) {
        if (!registry.Contains(step.name))
            missing.append(step.Entry());
    }
    return missing;
}

TMissingConversions MissingConversionSteps(const TVersionConversionRegistry &registry, const QString &dataVersion,
                                           const QString &dataDirectory)
{
    // The tables on disk, by upper-case base name; any case of the name and
    // of ".dbf" counts.
    QSet<QString> present;
    for (const QString &file : QDir(dataDirectory).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            present.insert(file.left(file.size() - 4).toUpper());
    }
    TMissingConversions result;
    // Sorts each unregistered step that is due into one of two lists: missing, which makes
    // RunDataUpdate refuse, and notApplicable, which it merely logs.
    for (const TKnownConversionStep &step : KnownConversionStepTable()) {
        if (registry.Contains(step.name))
            continue;
        // StepDue reads nothing but the version, so this otherwise empty step applies the same
        // rule by which StepsDue chooses the registered ones.
        TVersionConversion probe;
        probe.version = step.version;
        if (!StepDue(probe, dataVersion))
            continue;
        // One table on disk is enough. For a step over SRTKM and SRTKMGW, a directory with just
        // SRTKMGW.DBF makes the step missing; with neither file it is not applicable.
        const bool touchesData = step.tables.isEmpty() || std::any_of(step.tables.begin(), step.tables.end(),
                                                                      [&](const QString &t) { return present.contains(t); });
        (touchesData ? result.missing : result.notApplicable).append(step.Entry());
    }
    return result;
}

// ---- the data's dictionary brought up to the program's ---------------------------------

namespace {

// A field or index record, as far as the merge compares it.
struct TDefinition {
    QString name;        // DIVNAAM, in capitals
    QString type;        // the field's storage kind: "C", "N", "M" or "B"
    int width = 0;       // VELDLENGTE
    QString expression;  // OMSCHRYVIN of an index, in capitals
};

// Keyed by the number in the record kind, so F005 is stored under 5. The maps therefore run in
// field and index order, and the last key of fields is the highest field number.
struct TTableDefinitions {
    std::map<int, TDefinition> fields;
    std::map<int, TDefinition> indexes;
};

// 5 for ("F005", 'F'); 0 for a record of another kind.
int RecordNumber(const QString &kind, QChar letter)
{
    // The kind must be the letter and three characters that form a positive number. "F000" and
    // "F-01" give 0 as well, so the callers can use the result directly as a condition.
    const QString text = kind.trimmed().toUpper();
    if (text.size() != 4 || text[0] != letter)
        return 0;
    bool ok = false;
    const int number = text.mid(1).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

// Both the data's records and the program's pass through here before they are compared. Padding
// and letter case therefore cause no false differences, and widths are compared as numbers and not
// as text.
TDefinition DefinitionOf(const QString &name, const QString &width, const QString &description, const QString &type)
{
    TDefinition definition;
    definition.name = name.trimmed().toUpper();
    // As the table maker reads the type: anything else is a character field.
    const QString letter = type.trimmed().left(1).toUpper();
    definition.type = letter == QLatin1String("N") || letter == QLatin1String("M") || letter == QLatin1String("B")
                          ? letter
                          : QStringLiteral("C");
    definition.width = int(RoundToInteger(TextToFloat(width.trimmed())));
    definition.expression = description.trimmed().toUpper();
    return definition;
}

// The width matters for character and number fields. For "M" and "B" it is ignored in the
// comparison and left out of the log text.
bool HasWidth(const TDefinition &field) { return field.type == QLatin1String("C") || field.type == QLatin1String("N"); }

bool FieldsDiffer(const TDefinition &a, const TDefinition &b)
{
    // Testing the width rule on one side is enough: by then the types are known to be equal.
    return a.name != b.name || a.type != b.type || (HasWidth(a) && a.width != b.width);
}

QString FieldText(const TDefinition &field)
{
    return HasWidth(field) ? QStringLiteral("%1 (%2, %3)").arg(field.name, field.type).arg(field.width)
                           : QStringLiteral("%1 (%2)").arg(field.name, field.type);
}

QString IndexText(const TDefinition &index) { return index.name + QStringLiteral(": ") + index.expression; }

// The first of the program's field names that the expression uses and the
// data's table lacks; empty when it has them all. Other words of the
// expression (UPPER, DTOS, ...) are no fields of the program's table.
QString FieldLacking(const QString &expression, const QSet<QString> &programFields, const QSet<QString> &dataFields)
{
    // DefinitionOf has already put the expression in capitals, so the pattern needs no lower case.
    // For UPPER(NAAM)+DTOS(DATUM), with both fields in the program's table and only NAAM in the
    // data's, the answer is DATUM.
    static const QRegularExpression kWord(QStringLiteral("[A-Z_][A-Z0-9_]*"));
    for (auto it = kWord.globalMatch(expression); it.hasNext();) {
        const QString word = it.next().captured();
        if (programFields.contains(word) && !dataFields.contains(word))
            return word;
    }
    return QString();
}

void AppendRecord(TDbfTb &dictionary, const TDictionaryRecord &record)
{
    // Copies the program's record unchanged. The values count from 0 and the table's columns from
    // 1, hence the shift by one.
    dictionary.Append();
    for (int c = 0; c < 9; ++c)
        dictionary.SetFieldText(c + 1, record.values[c]);
    dictionary.Post();
}

}  // namespace

// Adds to the data's dictionary and overwrites none of its records. Tables the data lacks come
// first. For a table both sides define, fields join when their number lies above the data's
// highest, and indexes when their number is unused. Where the two sides disagree the data's
// definition stays and the conflict goes into differences. The order matters: the fields of a
// table are added before its indexes are judged, because an index may use a field that has just
// joined.
TDictionaryMerge MergeProgramDictionary(TDbfTb &dictionary, const std::vector<TDictionaryRecord> &records)
{
    TDictionaryMerge merge;
    // The tables answered here are passed over by the field and index merge below, which handles
    // tables the data already had.
    merge.tables = AddMissingDictionaryTables(dictionary, records);

    // What the data's dictionary defines.
    std::map<QString, TTableDefinitions> data;
    QSet<QString> defined;
    {
        // The block limits this index scope to the scan, so it has ended before the merge appends
        // records.
        const TIndexScope natural(dictionary, 0);
        for (dictionary.First(); !dictionary.Eof(); dictionary.Next()) {
            const QString name = dictionary.GetFieldText(kDbfsBestNaam).trimmed().toUpper();
            const QString kind = dictionary.GetFieldPadded(kDbfsSrtRec);
            const TDefinition definition =
                DefinitionOf(dictionary.GetFieldText(kDbfsDivNaam), dictionary.GetFieldText(kDbfsVeldLengte),
                             dictionary.GetFieldText(kDbfsOmschryvin), dictionary.GetFieldText(kDbfsSrtVeldOfi));
            // The kind is read padded to four characters, hence the three spaces. Only this record
            // makes a table count as defined; field and index records of a table without one are
            // collected but not merged.
            if (kind == QLatin1String("A   "))
                defined.insert(name);
            else if (const int field = RecordNumber(kind, QLatin1Char('F')))
                data[name].fields[field] = definition;
            else if (const int index = RecordNumber(kind, QLatin1Char('I')))
                data[name].indexes[index] = definition;
        }
    }

    // The program's records of the tables both define, in the records' order.
    // The table maker never rebuilds the dictionary itself.
    QStringList order;
    std::map<QString, std::vector<const TDictionaryRecord *>> program;
    for (const TDictionaryRecord &record : records) {
        const QString &name = record.values[0];
        // The program's name is looked up as it stands among names that were trimmed and put in
        // capitals, so the records must carry it in that form to take part.
        if (!defined.contains(name) || merge.tables.contains(name) || name == QLatin1String("DBFS"))
            continue;
        // The map sorts by name. The separate list keeps the tables in the order in which the
        // program's records first mention them, and records are appended and logged in that order.
        if (program.find(name) == program.end())
            order.append(name);
        program[name].push_back(&record);
    }

    for (const QString &table : order) {
        TTableDefinitions &have = data[table];
        // Each definition is kept with the record it came from: the definition is for comparing,
        // the record is what gets appended.
        std::map<int, std::pair<TDefinition, const TDictionaryRecord *>> wantFields, wantIndexes;
        QSet<QString> programFields;
        for (const TDictionaryRecord *record : program[table]) {
            const TDefinition definition = DefinitionOf(record->values[2], record->values[3], record->values[4],
                                                        record->values[5]);
            if (const int field = RecordNumber(record->values[1], QLatin1Char('F'))) {
                wantFields[field] = {definition, record};
                programFields.insert(definition.name);
            } else if (const int index = RecordNumber(record->values[1], QLatin1Char('I'))) {
                wantIndexes[index] = {definition, record};
            }
        }

        // Fields: the data's stay as they are; the program's beyond them join.
        QSet<QString> dataFields;
        for (const auto &[number, field] : have.fields) {
            dataFields.insert(field.name);
            // Fields are matched by number and not by name: the data's F004 is held against the
            // program's F004 even if their names differ. A field that only the data has is kept
            // without being reported.
            const auto want = wantFields.find(number);
            if (want != wantFields.end() && FieldsDiffer(field, want->second.first))
                merge.differences.append(QStringLiteral("%1 veld %2 is in de gegevens %3 en in het programma %4; "
                                                        "het veld blijft zoals het in de gegevens is")
                                             .arg(table)
                                             .arg(number)
                                             .arg(FieldText(field), FieldText(want->second.first)));
        }
        // With fields 1 to 12 in the data and 1 to 14 in the program, upper_bound(12) starts at
        // 13, so 13 and 14 join. A table without field records starts at 1. A number absent below
        // the highest is not filled in.
        const int highest = have.fields.empty() ? 0 : have.fields.rbegin()->first;
        for (auto it = wantFields.upper_bound(highest); it != wantFields.end(); ++it) {
            const auto &[number, want] = *it;
            const TDefinition &field = want.first;
            // A second field of that name could not be made; the fields after
            // it would take its number.
            if (dataFields.contains(field.name)) {
                merge.differences.append(QStringLiteral("%1 veld %2 (%3) en de velden erna zijn niet toegevoegd: het "
                                                        "bestand heeft al een veld %4")
                                             .arg(table)
                                             .arg(number)
                                             .arg(field.name, field.name));
                break;
            }
            AppendRecord(dictionary, *want.second);
            have.fields[number] = field;
            // Makes the new field count in the duplicate check of the next one and in the check of
            // the index expressions below.
            dataFields.insert(field.name);
            merge.fields.append(QStringLiteral("%1 veld %2 (%3)").arg(table).arg(number).arg(field.name));
        }

        // Indexes: the data's stay; those it lacks join while the table can
        // carry them.
        QSet<QString> indexNames;
        for (const auto &[number, index] : have.indexes)
            indexNames.insert(index.name);
        // Once one index cannot join, the later absent ones stay out too. If index 3 uses a field
        // the data lacks, index 4 is not added even when its own fields exist, since it would end
        // up in third place. The loop still runs on, so that indexes the data does have are
        // compared.
        bool blocked = false;
        for (const auto &[number, want] : wantIndexes) {
            const TDefinition &index = want.first;
            const auto stored = have.indexes.find(number);
            if (stored != have.indexes.end()) {
                if (stored->second.name != index.name || stored->second.expression != index.expression)
                    merge.differences.append(QStringLiteral("%1 index %2 is in de gegevens %3 en in het programma %4; "
                                                            "de index blijft zoals hij in de gegevens is")
                                                 .arg(table)
                                                 .arg(number)
                                                 .arg(IndexText(stored->second), IndexText(index)));
                continue;
            }
            if (blocked)
                continue;
            // The indexes are used by their place: one left out moves the
            // ones after it.
            QString reason;
            if (indexNames.contains(index.name))
                reason = QStringLiteral("het bestand heeft al een index ") + index.name;
            else if (const QString lacking = FieldLacking(index.expression, programFields, dataFields);
                     !lacking.isEmpty())
                reason = QStringLiteral("het bestand heeft geen veld ") + lacking;
            if (!reason.isEmpty()) {
                merge.differences.append(QStringLiteral("%1 index %2 (%3) en de indexen erna zijn niet toegevoegd: %4")
                                             .arg(table)
                                             .arg(number)
                                             .arg(IndexText(index), reason));
                blocked = true;
                continue;
            }
            AppendRecord(dictionary, *want.second);
            indexNames.insert(index.name);
            merge.indexes.append(QStringLiteral("%1 index %2 (%3)").arg(table).arg(number).arg(IndexText(index)));
        }
    }
    return merge;
}

// ---- marker files ------------------------------------------------------------------

QStringList VersionMarkerFiles(const QString &dataDirectory)
{
    // The whole name must be VER and four digits, in any case: "ver7114" is a marker, "VER71110"
    // and "VER7114.TXT" are not.
    static const QRegularExpression kMarker(QStringLiteral("^VER[0-9]{4}$"), QRegularExpression::CaseInsensitiveOption);
    QStringList markers;
    const QDir dir(dataDirectory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (kMarker.match(name).hasMatch())
            markers.append(name);
    }
    markers.sort();
    return markers;
}

QString VersionFromMarkers(const QStringList &markerNames)
{
    QString greatest;
    // Marker names are equally long, so the greatest text is also the greatest number: of VER7112
    // and VER7116 the second wins and gives 7.1.1.6.
    for (const QString &name : markerNames)
        greatest = std::max(greatest, name.toUpper());
    // VER7111 to VER7118 are recognised. Any other greatest name gives an empty version, even when
    // a recognised marker lies beside it.
    for (int n = 1; n <= 8; ++n) {
        if (greatest == QStringLiteral("VER711%1").arg(n))
            return QStringLiteral("7.1.1.%1").arg(n);
    }
    return QString();
}

// ---- the update --------------------------------------------------------------------

namespace {

// Takes over a marker file when no version is stored. The markers are
// removed only once the settings file holds what they said.
bool TakeOverMarkers(TDataUpdateOptions &options)
{
    TProgramSettings &settings = *options.settings;
    const QStringList markers = VersionMarkerFiles(options.dataDirectory);
    const QString version = VersionFromMarkers(markers);
    if (!version.isEmpty())
        settings.dataVersion = version;
    // The settings are written whether or not the markers gave a version. When the write fails the
    // marker files stay, so the next start can read them again.
    if (!ReadWriteSettings(2, options.handHeld, nullptr, settings, options.settingsFile))
        return false;
    const QDir dir(options.dataDirectory);
    for (const QString &marker : markers)
        QFile::remove(dir.filePath(marker));
    return true;
}

// The locks, timers and the task scheduler around an update; all are put
// back when the scope ends, also after an error.
class TUpdateGuard {
public:
    explicit TUpdateGuard(TDataUpdateHost &host) : m_host(host)
    {
        // The lock function is stored in the host and holds one window id, so the destructor
        // releases the locks under the same id that acquired them.
        if (!m_host.lockItem) {
            const int windowId = NewLockWindowId();
            m_host.lockItem = [windowId](const QString &item, int mode) {
                return LockWorkstationItem(windowId, item, mode, true);
            };
        }
        // The timers go off before the locks are tried, whatever the outcome. The destructor
        // therefore turns them on again even when no lock was obtained.
        if (m_host.timers)
            m_host.timers(false);
        m_first = m_host.lockItem(kMessageProcessorLock, kLockAcquire);
        // The second lock is tried once the first is held, and each has its own flag. If the
        // second fails, the destructor releases just the first.
        m_second = m_first && m_host.lockItem(kFlorecomProcessorLock, kLockAcquire);
        if (!Locked())
            return;
        const plonix::os::OsStatus stopped = plonix::os::StopWindowsService(kSchedulerService);
        // An unavailable service control is noted in the program log, while a failed stop is shown
        // to the user. Neither prevents the update.
        if (stopped.GetCode() == plonix::os::OsStatus::Code::NotAvailable)
            WriteMessageToLogFile(QStringLiteral("Taakplanner niet gestopt voor de bestandsupdate: ") + stopped.Message());
        else if (!stopped.IsOk())
            DataVersionUpdateLogMessage(QStringLiteral("De taakplanner service kon niet gestopt worden. De update kan wel uitgevoerd worden."), 2);
    }
    ~TUpdateGuard()
    {
        // The locks are released in the opposite order of acquiring. The flags keep their values,
        // so Locked() below still tells whether the constructor got as far as the scheduler.
        if (m_second)
            m_host.lockItem(kFlorecomProcessorLock, kLockRelease);
        if (m_first)
            m_host.lockItem(kMessageProcessorLock, kLockRelease);
        if (m_host.timers)
            m_host.timers(true);
        if (!Locked())
            return;
        const plonix::os::OsStatus started = plonix::os::StartWindowsService(kSchedulerService);
        if (started.GetCode() == plonix::os::OsStatus::Code::NotAvailable)
            WriteMessageToLogFile(QStringLiteral("Taakplanner niet gestart na de bestandsupdate: ") + started.Message());
        else if (!started.IsOk())
            DataVersionUpdateLogMessage(QStringLiteral("De taakplanner service kon niet gestart worden. Herstart uw computer."), 10);
    }
    // A copy would release the locks and start the service a second time.
    TUpdateGuard(const TUpdateGuard &) = delete;
    TUpdateGuard &operator=(const TUpdateGuard &) = delete;

    bool Locked() const { return m_first && m_second; }

private:
    // A reference, so the host must outlive the guard. The destructor still calls its lock and
    // timer functions.
    TDataUpdateHost &m_host;
    bool m_first = false;
    bool m_second = false;
};

bool PrepareDataUpdate(const TVersionConversionRegistry &registry, const QString &dataVersion)
{
    try {
        RunSteps(registry.StepsDue(TConversionPhase::Prepare, dataVersion));
        return true;
    } catch (const std::exception &error) {
        // Nothing has been restructured yet at this point, so this message, unlike the one for the
        // Convert steps, only gives the reason.
        DataVersionUpdateLogMessage(ErrorText(error), 10);
        return false;
    }
}

bool RunVersionConversions(const TVersionConversionRegistry &registry, const QString &dataVersion)
{
    try {
        // These steps run on tables that already have the new layout. After a failure the old
        // version stays stored, so a new attempt finds the same steps due, which is why the
        // message asks the user to try again.
        RunSteps(registry.StepsDue(TConversionPhase::Convert, dataVersion));
        return true;
    } catch (const std::exception &error) {
        DataVersionUpdateLogMessage(QStringLiteral("Het volgende probleem is opgetreden: ") + ErrorText(error) +
                       QStringLiteral(" Probeer de update opnieuw uit te voeren."),
                   600);
        return false;
    }
}

// What the program's dictionary brings and the data's lacks joins it; each
// addition and each difference left is logged. Answers the differences.
QStringList AddNewDefinitions(const QString &dictionaryFolder)
{
    // Without a folder or an open dictionary nothing is merged, and the tables are rebuilt from
    // the data's dictionary as it stands.
    if (dictionaryFolder.isEmpty() || !TheDictionaryTable || !TheDictionaryTable->Active())
        return {};
    const TDictionaryMerge merge =
        MergeProgramDictionary(*TheDictionaryTable, ReadDictionaryText(DictionaryTextFiles(dictionaryFolder)));
    for (const QString &name : merge.tables)
        WriteMessageToLogFile(QStringLiteral("Bestandsupdate: nieuw bestand in het woordenboek: ") + name);
    for (const QString &field : merge.fields)
        WriteMessageToLogFile(QStringLiteral("Bestandsupdate: nieuw veld in het woordenboek: ") + field);
    for (const QString &index : merge.indexes)
        WriteMessageToLogFile(QStringLiteral("Bestandsupdate: nieuwe index in het woordenboek: ") + index);
    for (const QString &difference : merge.differences)
        WriteMessageToLogFile(QStringLiteral("Bestandsupdate: ") + difference);
    return merge.differences;
}

// The data's dictionary itself in this program's layout: an earlier build
// made DBFS.DBF with a 3-wide SRTVELDOFI, too narrow for a field's type
// letter and its kind codes. The table maker never rebuilds the open
// dictionary, so it is closed, widened with every record and reopened as it
// was; then its own field records give the widths the file now has.
void WidenOpenDictionary()
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return;
    TDbfTb &dictionary = *TheDictionaryTable;
    // A dictionary file with fewer than nine columns is compared over the columns it has. The
    // widths count from 0, the columns from 1.
    const int columns = std::min(9, dictionary.FieldCount());
    bool narrower = false;
    for (int c = 1; c <= columns; ++c)
        narrower = narrower || dictionary.FieldSize(c) < kDbfsWidths[c - 1];
    if (narrower) {
        const QString path = dictionary.FilePath();
        dictionary.Close();
        // An error during the widening is held back until the dictionary is open again, because
        // the rest of the program uses this same table object. If reopening fails, that error is
        // thrown instead of the one held back.
        std::exception_ptr failure;
        bool widened = false;
        try {
            widened = WidenDictionaryTable(path);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!dictionary.TryOpen())
            throw EDictionaryText(QStringLiteral("Het woordenboek %1 kan niet opnieuw worden geopend").arg(path));
        // The index and position are set before a held error is thrown, so the dictionary is left
        // in this state after a failed widening too.
        if (dictionary.IndexCount() > 0) {
            dictionary.SetIndexNr(1);
            dictionary.First();
        }
        if (failure)
            std::rethrow_exception(failure);
        if (widened)
            WriteMessageToLogFile(QStringLiteral("Bestandsupdate: het woordenboek ") + path +
                                  QStringLiteral(" heeft de veldbreedtes van dit programma gekregen"));
    }
    for (int c = 1; c <= columns; ++c) {
        // The number is padded to three digits: column 6 is looked up as F006. A column without
        // such a record is skipped.
        if (!SeekDictionary(QStringLiteral("DBFS"), QStringLiteral("F%1").arg(c, 3, 10, QLatin1Char('0'))))
            continue;
        const int width = dictionary.FieldSize(c);
        // A recorded width is raised to the file's and never lowered. If a column is 5 wide in the
        // file and its record says 3, the record gets 5; if it says 8, it stays. This runs even
        // when nothing was widened now, so records left behind by an earlier attempt are corrected
        // as well.
        if (std::lround(TextToFloat(dictionary.GetFieldText(kDbfsVeldLengte))) >= width)
            continue;
        dictionary.EditWithRetry(2000);
        dictionary.SetFieldText(kDbfsVeldLengte,
                                PadLeft(QString::number(width), std::uint16_t(kDbfsWidths[kDbfsVeldLengte - 1]),
                                        QLatin1Char(' ')));
        dictionary.Post();
    }
}

bool Restructure(const TDataUpdateHost &host, const QString &dictionaryFolder, QStringList &differences)
{
    try {
        // The order is needed: the dictionary must be wide enough before the merge writes program
        // records into it, and must hold the new definitions before the tables are rebuilt. A host
        // function replaces just the rebuild; the first two steps run either way.
        WidenOpenDictionary();
        differences = AddNewDefinitions(dictionaryFolder);
        if (host.restructure)
            return host.restructure();
        TDbfsMkr maker(TMakerProgram::MainProgram);
        return maker.UpdateAllTables(false);
    } catch (const std::exception &error) {
        DataVersionUpdateLogMessage(ErrorText(error), 10);
        return false;
    }
}

// Writes the new version; on failure the stored version stays the old one.
bool StoreVersion(TDataUpdateOptions &options, const QString &version)
{
    TProgramSettings &settings = *options.settings;
    const QString previous = settings.dataVersion;
    settings.dataVersion = version;
    if (!ReadWriteSettings(2, options.handHeld, nullptr, settings, options.settingsFile)) {
        settings.dataVersion = previous;
        return false;
    }
    // By now the settings file already holds the new version. If the system version cannot be
    // stored, the old one is put back in memory and written to the file again, so the update
    // remains due.
    if (options.host.storeSystemVersion && !options.host.storeSystemVersion(version)) {
        settings.dataVersion = previous;
        ReadWriteSettings(2, options.handHeld, nullptr, settings, options.settingsFile);
        return false;
    }
    return true;
}

}  // namespace

// Answers true when the data is at the program's version, either because it already was or because
// the update succeeded. Every refusal, failure or "no" from the user gives false. The options are
// changed along the way: an empty data directory is filled in, and the guard may store its lock
// function in the host.
bool RunDataUpdate(TDataUpdateOptions &options)
{
    if (!options.settings)
        throw std::invalid_argument("RunDataUpdate without settings");
    TProgramSettings &settings = *options.settings;
    if (options.dataDirectory.isEmpty())
        options.dataDirectory = DataDirectory;
    const QString program = options.programVersion.isEmpty() ? ProgramVersionText() : options.programVersion;
    const TVersionConversionRegistry &registry = options.registry ? *options.registry : VersionConversions();

    // Taking over a marker records the version the data already has; it
    // marks nothing as converted.
    if (settings.dataVersion.trimmed().isEmpty() && !TakeOverMarkers(options))
        return false;
    const QString stored = settings.dataVersion.trimmed();

    // Still empty after the markers means data of unknown age, for which every step will be due.
    bool needed = stored.isEmpty();
    if (!needed) {
        const std::optional<int> order = CompareVersions(stored, program);
        if (!order) {
            // Guessing what a damaged version meant could run conversions
            // twice or skip them; the user must put it right first.
            DataVersionUpdateLogMessage(QStringLiteral("De gegevensversie \"%1\" in %2 is ongeldig. De bestandsupdate kan niet "
                                      "worden uitgevoerd.")
                           .arg(stored, options.settingsFile),
                       0);
            return false;
        }
        if (*order > 0) {
            // An older program would restructure newer tables back to its own
            // dictionary and skip what the newer one relies on.
            DataVersionUpdateLogMessage(QString::fromUtf8(kDataNewerThanProgram).arg(stored, program), 0);
            return false;
        }
        needed = *order < 0;
    }
    if (!needed)
        return true;
    // A batch run never updates and start-up fails; the line in the program
    // log tells the operator why the batch did nothing.
    if (BackgroundFlag) {
        WriteMessageToLogFile(QString::fromUtf8(kUpdateNeededInBatch)
                                  .arg(program, stored.isEmpty() ? QStringLiteral("onbekend") : stored));
        return false;
    }

    // Storing the new version without a conversion the data needs would mark
    // the data as converted for good: that conversion would never run. Steps
    // over tables this data directory does not hold have nothing to convert.
    const TMissingConversions conversions = MissingConversionSteps(registry, stored, options.dataDirectory);
    // These are logged and do not stop the update. Once the new version is stored, the versioned
    // ones among them are no longer due.
    for (const QString &entry : conversions.notApplicable)
        WriteMessageToLogFile(QString::fromLatin1(kConversionNotApplicable) + entry);
    if (!conversions.missing.isEmpty()) {
        const QString text = QString::fromLatin1(kUpdateImpossible) + conversions.missing.join(QStringLiteral(", "));
        WriteMessageToLogFile(text);
        DataVersionUpdateLogMessage(text, 0);
        return false;
    }

    // As a local object the guard undoes its work on every return below, including the user's
    // refusal and a failed step. The locks are already held while the question is on screen.
    TUpdateGuard guard(options.host);
    if (!guard.Locked()) {
        DataVersionUpdateLogMessage(QString::fromLatin1(kUpdateLocked), 10);
        return false;
    }
    if (options.host.showMainWindow)
        options.host.showMainWindow();
    // Any answer but the first choice ends here, before the dictionary or a table has been
    // changed. Only a marker take-over can have written something by then.
    if (AskYesNo(nullptr, 1, QString(), QString::fromLatin1(kUpdateQuestion), 0) != kChoiceFirst)
        return false;

    QStringList differences;
    if (!PrepareDataUpdate(registry, stored) || !Restructure(options.host, options.dictionaryFolder, differences) ||
        !RunVersionConversions(registry, stored))
        return false;
    // If this fails, the data is already converted but still carries the old version, and the next
    // update runs the same steps again. A conversion step must therefore cope with data it has
    // already handled.
    if (!StoreVersion(options, program))
        return false;
    // The definitions the data keeps against the program's are shown with
    // the result, so the administrator sees them; the program log has them.
    if (!differences.isEmpty())
        differences.prepend(QString::fromLatin1(kUpdateDifferences));
    DataVersionUpdateLogMessage(QString::fromLatin1(kUpdateDone).arg(program), 18000, differences);
    return true;
}
