/*
 * Creates, rebuilds, indexes, cleans and repairs the dBASE tables that the data dictionary
 * describes, and can write a definition back from an existing table. A rebuild compares the file
 * with the dictionary, copies the records into a work table in the same folder, counts them and
 * only then swaps the files by renaming; the indexes follow as a separate step. Public operations
 * open a TRun, which nests, so that progress and the stop request belong to the outermost
 * operation. Leftovers of an interrupted swap or index repair are put right before a table is
 * checked again. CreateDataDirectory uses all this to fill a new directory, with the global
 * directory and dictionary switched for the duration.
 */
#include "core/table_maker.h"

#include "core/data_version_update.h"
#include "core/rights_catalogue.h"
#include "core/standard_layouts.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_swap.h"
#include "platform/dbase/table.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/same_directory.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>

using plonix::dbase::DbaseError;
using plonix::dbase::DbfTable;
using plonix::dbase::ErrorCode;
using plonix::dbase::FieldDefinition;
using plonix::dbase::FieldInfo;
using plonix::dbase::IndexDefinition;
using plonix::dbase::OpenMode;
using plonix::dbase::TableDefinition;

namespace {

// The olive of the "is OK" message ($00BBGGRR).
constexpr TColor kOlive = 0x008080;
// Element 0 of a TKeyFields is the number of key parts and the field numbers follow, so this key
// is table name plus record type. Lookups and saves in the dictionary both use it.
const TKeyFields kTableMakerDictionaryKey{2, kDbfsBestNaam, kDbfsSrtRec};
// Records between two progress steps while a table is copied.
constexpr quint32 kCopyStep = 4096;

const QString kTableMakerBackupSuffix = QStringLiteral(".OUD");

QString Resolve(const QString &directory, const QString &name)
{
    return plonix::os::ResolvePath(plonix::os::ToSlashes(directory), name);
}

QString ResolveFile(const QString &path) { return plonix::os::ResolvePath(path); }

bool TableMakerIsFile(const QString &path) { return QFileInfo(path).isFile(); }

// rename(2): one step, and it replaces an existing target.
bool TableMakerRenameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void TableMakerRenameOrThrow(const QString &from, const QString &to)
{
    // For steps that must not fail unnoticed. The exception lets SwapIn and the index repair take
    // their way back, whereas the plain rename leaves the decision to the caller.
    if (!TableMakerRenameFile(from, to))
        throw DbaseError(ErrorCode::AccessDenied, from, QStringLiteral("cannot rename to ") + to);
}

// The path with its last extension replaced (".DBF" to ".TDB").
QString WithExtension(const QString &path, const QString &extension)
{
    // Only the last extension goes: "A.B.DBF" with ".TDB" gives "A.B.TDB". An empty extension
    // gives the path without one, which the index repair uses in its messages.
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + extension;
}

// Numbers of both kinds are the database engine's floating-point fields.
char TypeClass(char type)
{
    return type == 'F' ? 'N' : type;
}

bool IsMemoType(char type) { return type == 'M' || type == 'B' || type == 'G'; }

// Accepts a decimal comma as well as a point: " 12,5 " becomes 12.5. A thousands separator is not
// understood: "1.234,5" turns into "1.234.5" and is refused, so that CopyField counts it as
// failed.
bool ParseNumber(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

struct TFieldCounters {
    int cut = 0;     // texts cut to the new width
    int failed = 0;  // values that did not fit the new type and stayed blank
};

// One value from a field of the old table into a field of the new one; the
// conversions the engine's batch move made between changed types and widths.
void CopyField(const DbfTable &src, int si, DbfTable &dst, int di, TFieldCounters &counters)
{
    const FieldInfo &sf = src.Field(si);
    const FieldInfo &df = dst.Field(di);
    // An unchanged field is copied as its stored bytes, without a round trip through a number or a
    // text. Memo fields are left out: their bytes are a block number that is valid only in the
    // source's own memo file, so the content has to be read and written again below.
    if (sf.type == df.type && sf.length == df.length && sf.decimals == df.decimals && !IsMemoType(sf.type)) {
        dst.SetRawField(di, src.RawField(si));
        return;
    }
    const char st = TypeClass(sf.type);
    const char dt = TypeClass(df.type);
    try {
        if (IsMemoType(dt)) {
            if (IsMemoType(st))
                dst.SetMemo(di, src.GetMemo(si));
            else
                dst.SetMemoText(di, src.GetString(si));
            return;
        }
        if (dt == 'N') {
            if (st == 'N') {
                // An empty number stays empty. Without the null flag it would arrive in the new
                // table as an entered value.
                bool isNull = false;
                const double value = src.GetDouble(si, &isNull);
                if (isNull)
                    dst.SetNull(di);
                else
                    dst.SetDouble(di, value);
                return;
            }
            const QString text = IsMemoType(st) ? src.GetMemoText(si) : src.GetString(si);
            double value = 0;
            // Blank text is an empty value, not a failure: it gives null and is not counted. Only
            // text with something in it that is no number, such as "abc", adds to the failures.
            if (text.trimmed().isEmpty()) {
                dst.SetNull(di);
            } else if (ParseNumber(text, value)) {
                dst.SetDouble(di, value);
            } else {
                ++counters.failed;
                dst.SetNull(di);
            }
            return;
        }
        const QString text = IsMemoType(st) ? src.GetMemoText(si) : src.GetString(si);
        if (dt == 'D') {
            // A text becomes a date only in the form yyyyMMdd: "20240131" is taken, "31-01-2024"
            // is counted as failed. For a failed or blank value nothing is written, so the field
            // keeps the blank it has in the freshly appended record.
            const QDate date = st == 'D' ? src.GetDate(si) : QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
            if (date.isValid())
                dst.SetDate(di, date);
            else if (!text.trimmed().isEmpty())
                ++counters.failed;
            return;
        }
        if (dt == 'L') {
            // T, J and Y stand for true, F and N for false, in either case. The whole trimmed text
            // must be that one letter, so "JA" counts as failed. Blank text leaves the field unset
            // and is not counted.
            const QString t = text.trimmed().toUpper();
            if (t == QLatin1String("T") || t == QLatin1String("J") || t == QLatin1String("Y"))
                dst.SetBool(di, true);
            else if (t == QLatin1String("F") || t == QLatin1String("N"))
                dst.SetBool(di, false);
            else if (!t.isEmpty())
                ++counters.failed;
            return;
        }
        if (text.size() > df.length)
            ++counters.cut;
        dst.SetString(di, text);
    } catch (const DbaseError &error) {
        // Only a value that does not fit is absorbed, and it leaves an empty field. Errors of
        // reading or writing go on to the caller: they end a rebuild, while RepairTable forgives
        // some of them for memo fields.
        if (error.Code() != ErrorCode::InvalidValue)
            throw;
        ++counters.failed;
        dst.SetNull(di);
    }
}

// A work name beside the table that none of the table's companions uses.
QString UniqueWorkPath(const QString &directory)
{
    // The counter starts from the low 16 bits of the clock and runs on between calls, so
    // successive rebuilds take different names. The value 0x0A3F gives "MTD0A3F.DBF". The loop can
    // pass through all 65536 values once before it gives up.
    static quint32 next = quint32(QDateTime::currentMSecsSinceEpoch()) & 0xFFFFu;
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        const QString base = QStringLiteral("MTD") + QString::number(next++ & 0xFFFFu, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        const QString dbf = Resolve(directory, base + QStringLiteral(".DBF"));
        // The memo and index names must be free too, because the memo of the work table is moved
        // along with it and TWorkFiles deletes all three names after a failure.
        if (!QFileInfo::exists(dbf) && !QFileInfo::exists(Resolve(directory, base + QStringLiteral(".DBT"))) &&
            !QFileInfo::exists(Resolve(directory, base + QStringLiteral(".MDX"))))
            return dbf;
    }
    throw DbaseError(ErrorCode::IoError, directory, QStringLiteral("no free work table name"));
}

// Removes the files of a work table whose building did not finish.
class TWorkFiles {
public:
    explicit TWorkFiles(QString path) : m_path(std::move(path)) {}
    ~TWorkFiles()
    {
        // Keep is called only after the swap has succeeded. On every earlier exit, exceptions
        // included, the half-made table and its companions are deleted here. File names that do
        // not exist are no problem, as the result of the removal is ignored.
        if (m_keep)
            return;
        for (const QString &p : {m_path, DbfTable::MemoPathFor(m_path), DbfTable::IndexPathFor(m_path)})
            QFile::remove(p);
    }
    TWorkFiles(const TWorkFiles &) = delete;
    TWorkFiles &operator=(const TWorkFiles &) = delete;
    void Keep() { m_keep = true; }

private:
    QString m_path;
    bool m_keep = false;
};

QString DictionaryText(const TDbfTb &table, int field) { return TrimRightSpaces(table.GetFieldText(field)); }

// Opens the dictionary of a directory on its first index, with the table
// layer's messages when it is missing or will not open.
std::unique_ptr<TDbfTb> OpenDictionaryAt(const QString &directory)
{
    const QString fileName = QStringLiteral("DBFS.DBF");
    const QString path = JoinDirectory(directory, fileName);
    if (!TableMakerIsFile(Resolve(directory, fileName))) {
        ShowFileNotFound(path);
        return nullptr;
    }
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(directory);
    table->SetTableName(fileName);
    try {
        if (table->TryOpen()) {
            if (table->IndexCount() > 0) {
                table->SetIndexNr(1);
                table->First();
            }
            return table;
        }
    } catch (const DbaseError &) {
    }
    // Reached when TryOpen returns false as well as when it throws, so the user gets the same
    // message for both.
    ShowFileNotOpened(path);
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

struct TDbfsMkr::TStructureCheck {
    // Stays false when no file was found, since CompareStructure is then not called.
    // CheckAndRebuildTable reads that as a table to be made new.
    bool exists = false;
    bool structureDiffers = false;
    bool driverDiffers = false;
    // True when the shorter of the two field lists has names that the longer one lacks. It tells a
    // possible renaming from fields that were merely added or dropped.
    bool namesChanged = false;
    // Filled from the dictionary by the caller before the comparison. The rebuild creates its work
    // table from the same list, so what was compared is also what gets made.
    std::vector<FieldDefinition> wanted;
};

// Keeps BeginRun and EndRun paired on every way out of an operation, exceptions and early returns
// included.
class TDbfsMkr::TRun {
public:
    explicit TRun(TDbfsMkr &maker) : m_maker(maker) { m_maker.BeginRun(); }
    ~TRun() { m_maker.EndRun(); }
    TRun(const TRun &) = delete;
    TRun &operator=(const TRun &) = delete;

private:
    TDbfsMkr &m_maker;
};

TDbfsMkr::TDbfsMkr(TMakerProgram program, QObject *owner) : m_program(program), m_owner(owner) {}

TDbfsMkr::~TDbfsMkr()
{
    // Closes runs that are still open, so the progress display is finished even when the maker
    // goes away in the middle of one.
    while (m_runDepth > 0)
        EndRun();
}

QString TDbfsMkr::LanguageDriverName() const
{
    // This is the mark put on new tables. CompareStructure accepts both names, so a table made
    // under the one is not rebuilt under the other.
    return m_program == TMakerProgram::Tool ? QStringLiteral("DBWINUS0") : QStringLiteral("DBWINWE0");
}

void TDbfsMkr::Close()
{
    // Only asks. The work goes on until the next place that calls Stopped, and outside a run the
    // request is ignored, so it cannot affect a later one.
    if (m_busy)
        m_stop = true;
}

bool TDbfsMkr::StopRequested() { return Stopped(); }

void TDbfsMkr::BeginRun()
{
    // Operations call each other, each with its own TRun. Only the outermost one resets the state:
    // if an inner start cleared m_stop, a stop asked earlier in the run would be lost, and
    // clearing the list of indexed paths would make UpdateAllTables index tables twice.
    if (m_runDepth++ == 0) {
        m_stop = false;
        m_busy = true;
        m_reindexedInRun.clear();
        m_progress = &Interaction();
        m_progress->ProgressStart(QString());
    }
}

void TDbfsMkr::EndRun()
{
    if (m_runDepth == 0)
        return;
    // The stop mark is left as it is, so a caller can still ask after the run whether it was
    // broken off. The next outermost run clears it.
    if (--m_runDepth == 0) {
        if (m_progress)
            m_progress->ProgressFinish();
        m_progress = nullptr;
        m_busy = false;
    }
}

bool TDbfsMkr::Stopped()
{
    // A cancel in the progress display is copied into m_stop, so it holds for the rest of the run
    // even if the display would later answer differently.
    if (!m_stop && m_progress && m_progress->ProgressCancelled())
        m_stop = true;
    return m_stop;
}

void TDbfsMkr::Step(const QString &text)
{
    if (m_progress)
        m_progress->ProgressStep(0, 0, text);
}

void TDbfsMkr::Log(const QString &line)
{
    // The line is kept in the report of this object as well as in the log file, so that values
    // lost in a rebuild can be looked up in both.
    m_report.append(line);
    WriteMessageToLogFile(line);
}

// Does nothing here. RebuildTable and SwapIn call it between their stages with the stage reached
// and the table's name. The calls in SwapIn lie inside its try block, so an exception from here
// makes it put the original files back.
void TDbfsMkr::AfterRebuildStep(TRebuildStep, const QString &) {}

bool TDbfsMkr::IsOpenDictionary(const QString &directory, const QString &tableName) const
{
    // Both the name and the directory must match: DBFS of another directory is an ordinary table
    // to these methods. The dictionary in use is refused, because the work on it would need the
    // very records that are being replaced.
    return tableName.trimmed().compare(QLatin1String("DBFS"), Qt::CaseInsensitive) == 0 &&
           plonix::os::SameDirectory(directory, DataDirectory);
}

TTableWork TDbfsMkr::MakeWork(const QString &tableName) const
{
    TTableWork work;
    work.name = tableName.trimmed();
    work.paddedName = PaddedDictionaryName(work.name);
    work.directory = TableDirectory(work.name);
    work.fileName = work.name + QStringLiteral(".DBF");
    return work;
}

// ---- table list ----

bool TDbfsMkr::ListTablesOf(TDbfTb &dictionary, QStringList &list)
{
    Step(QStringLiteral("Inlezen Bestandsnamen"));
    list.clear();
    if (dictionary.IndexCount() > 0)
        dictionary.SetIndexNr(1);
    // Every table's first record is its table record when it has one.
    for (dictionary.First(); !dictionary.Eof() && !Stopped(); dictionary.Next()) {
        const QString padded = dictionary.GetFieldPadded(kDbfsBestNaam);
        if (IsBlank(padded))
            continue;
        // Each line starts with the name at its full padded width. NamesOfList relies on that when
        // it cuts the names off again, and sorting the lines therefore sorts by table name.
        if (DictionaryText(dictionary, kDbfsSrtRec) == QLatin1String("A"))
            list.append(padded + QStringLiteral(" - ") + DictionaryText(dictionary, kDbfsOmschryvin));
    }
    list.sort();
    // After a stop the list holds just the tables read so far, so callers must look at the result
    // before they use it.
    return !Stopped();
}

bool TDbfsMkr::LoadTableNames(QStringList &list)
{
    list.clear();
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    TRun run(*this);
    const bool ok = ListTablesOf(*TheDictionaryTable, list);
    return ok;
}

bool TDbfsMkr::ListDefinedTablesIn(const QString &directory, QStringList &list)
{
    list.clear();
    // For the current data directory the dictionary that is already open is used, and no second
    // handle on the same file is needed.
    if (plonix::os::SameDirectory(directory, DataDirectory))
        return LoadTableNames(list);
    std::unique_ptr<TDbfTb> other = OpenDictionaryAt(directory);
    if (!other)
        return false;
    TRun run(*this);
    return ListTablesOf(*other, list);
}

namespace {

QStringList NamesOfList(const QStringList &lines)
{
    // The width is taken from a padded empty name, so it follows the dictionary's own name width.
    // If that were 8, "KLANT    - Klanten" would be cut to "KLANT   " and trimmed to "KLANT".
    const int width = int(PaddedDictionaryName(QString()).size());
    QStringList names;
    for (const QString &line : lines)
        names.append(TrimRightSpaces(line.left(width)));
    return names;
}

}  // namespace

// ---- check and rebuild ----

bool TDbfsMkr::CompareStructure(const QString &path, TStructureCheck &check)
{
    // The result says only whether the file could be opened and read; what was found is in the
    // check. The last argument of Open is also what DefinitionFromTable falls back on when an
    // index is missing or damaged, so a bad index does not hinder the comparison.
    try {
        std::unique_ptr<DbfTable> table = DbfTable::Open(path, OpenMode::Exclusive, true);
        check.exists = true;
        const std::vector<FieldDefinition> &wanted = check.wanted;
        bool differs = int(wanted.size()) != table->FieldCount();
        for (int i = 0; !differs && i < table->FieldCount(); ++i) {
            const FieldInfo &have = table->Field(i);
            const FieldDefinition &want = wanted[std::size_t(i)];
            // The engine stores field names in capitals.
            differs = have.name.compare(want.name, Qt::CaseInsensitive) != 0 ||
                      TypeClass(have.type) != TypeClass(want.type) ||
                      (want.type == 'C' && have.length != want.length);
        }
        check.structureDiffers = differs;
        if (differs) {
            int shared = 0;
            // The names of the shorter list are looked up in the longer one. With 5 fields wanted
            // and 7 in the file, finding all 5 means that two were dropped, while finding 4 means
            // that a name changed. The other branch does the same with the roles reversed, for
            // fields that were added or an equal number of them.
            if (int(wanted.size()) < table->FieldCount()) {
                for (const FieldDefinition &want : wanted)
                    shared += table->FieldIndex(want.name) >= 0 ? 1 : 0;
                check.namesChanged = shared < int(wanted.size());
            } else {
                for (int i = 0; i < table->FieldCount(); ++i) {
                    const QString name = table->Field(i).name;
                    for (const FieldDefinition &want : wanted) {
                        if (want.name.compare(name, Qt::CaseInsensitive) == 0) {
                            ++shared;
                            break;
                        }
                    }
                }
                check.namesChanged = shared < table->FieldCount();
            }
        } else {
            // Both programs' drivers are code page 1252 and our index order
            // is the same under either, so a table the other program made
            // is in order; only a driver of neither is rebuilt.
            const QString driver = table->LanguageDriverName();
            check.driverDiffers = driver != QLatin1String("DBWINWE0") && driver != QLatin1String("DBWINUS0");
        }
        return true;
    } catch (const DbaseError &) {
        return false;
    }
}

// Returns true only when the table was really rebuilt. It then stands without an index, so the
// caller has to run IndexTable. False covers a table that is in order, a refusal by the user and a
// failure; some of the failures also set the stop, and that is how a run learns of them.
bool TDbfsMkr::CheckAndRebuildTable(TTableWork &work, bool askRename, bool confirm, bool force)
{
    TRun run(*this);
    if (IsOpenDictionary(work.directory, work.name))
        return false;
    QString directoryKey;
    if (!DictionaryTableRecord(work.name, directoryKey))
        return false;
    work.description = TableDescription(work.name);
    TTableLocation location;
    if (!ResolveTableLocation(work.directory, work.name, location) || Stopped())
        return false;
    // This has to come before the file is looked for. After a swap that broke off halfway the
    // table can be missing while its backup is there; the check would then see no table and make
    // an empty one in its place.
    RecoverInterruptedSwap(work.directory, work.name);
    const QString path = Resolve(work.directory, location.tableFile);

    TStructureCheck check;
    // Without field definitions there is nothing to build. The stop is not set, so a run over many
    // tables goes on with the next one.
    if (!FieldDefsFromDictionary(work.name, check.wanted)) {
        ShowMessageWindow(QStringLiteral(" Geen Veld Definitie gevonden voor Bestand ") + work.name, 10);
        return false;
    }
    // A file that is there but cannot be read must not pass for a missing table, or it would be
    // replaced by an empty one. Setting the stop ends the work on this table just below, and with
    // it the run.
    if (TableMakerIsFile(path) && !CompareStructure(path, check))
        SetStop();
    if (Stopped()) {
        ShowFileNotAccessible(work.description);
        return false;
    }
    bool differs = !check.exists || check.structureDiffers || check.driverDiffers;
    if (!differs) {
        if (confirm)
            ShowColouredMessageWindow(QStringLiteral("Bestand  ") + location.description + QStringLiteral(" : ") +
                                          work.description + QStringLiteral("  is OK"),
                                      kOlive, 4);
        // A table in order is rebuilt only when forced, for instance to drop its deleted records
        // after a cleaning.
        differs = force;
    }
    if (!differs)
        return false;

    // Same fields: carried over by position, as they stand.
    bool byPosition = !check.structureDiffers;
    if (check.exists) {
        const int replace =
            confirm ? AskYesNo(m_owner, 1, QString(),
                               QStringLiteral("Vervangen Bestand  ") + location.description + QStringLiteral("  ?"),
                               kChoiceFirst)
                    : kChoiceFirst;
        if (replace == kChoiceSecond)
            return false;
        if (replace != kChoiceFirst) {
            SetStop();
            return false;
        }
        // The first answer keeps the values by place under their new names, the second matches by
        // name and leaves fields without a match empty. With a field KODE renamed to CODE, the
        // first carries its values over and the second does not. Without asking, the match is by
        // name. A window closed without either answer stops the run.
        if (check.namesChanged) {
            const int rename = askRename ? AskYesNo(m_owner, 1, QString(),
                                                    QStringLiteral("Veranderen Veldnamen van Bestand  ") +
                                                        location.description + QStringLiteral("  ?"),
                                                    kChoiceSecond)
                                         : kChoiceSecond;
            if (rename == kChoiceFirst) {
                byPosition = true;
            } else if (rename == kChoiceSecond) {
                byPosition = false;
            } else {
                SetStop();
                return false;
            }
        }
    }

    Step(QStringLiteral("Aanmaken Bestand  ") + location.description + QStringLiteral(" : ") + work.description);
    bool reading = false;
    try {
        // The flag comes back by reference and is true only if the old table could not be opened.
        // It decides whether the user reads that the file is not accessible or that it could not
        // be made.
        RebuildTable(work, path, check, byPosition, reading);
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QStringLiteral("Bestand ") + location.description + QStringLiteral(": ") +
                              QString::fromLocal8Bit(error.what()));
        if (reading)
            ShowFileNotAccessible(work.description);
        else
            ShowMessageWindow(QStringLiteral("Bestand  ") + location.description + QStringLiteral(" Niet Aangemaakt !"),
                              10);
        SetStop();
        return false;
    }
    return true;
}

// Fills a work table in the new layout and puts it in the old one's place. The original is only
// read until SwapIn, so a failure before that leaves it as it was and TWorkFiles clears the work
// table away. The progress per record goes through the display of the run the caller has opened.
void TDbfsMkr::RebuildTable(const TTableWork &work, const QString &path, const TStructureCheck &check,
                            bool byPosition, bool &reading)
{
    // The work table is made in the folder of the original, because the swap depends on rename,
    // which does not work across file systems.
    const QString directory = QFileInfo(path).absolutePath();
    const QString workPath = UniqueWorkPath(directory);
    TWorkFiles workFiles(workPath);
    TableDefinition definition;
    definition.fields = check.wanted;
    definition.languageDriver = plonix::dbase::LanguageDriverByte(LanguageDriverName());
    DbfTable::Create(workPath, definition);

    if (check.exists) {
        reading = true;
        std::unique_ptr<DbfTable> src = DbfTable::Open(path, OpenMode::Exclusive, true);
        reading = false;
        std::unique_ptr<DbfTable> dst = DbfTable::Open(workPath, OpenMode::Exclusive);

        // For each new field the number of the old field that feeds it, or -1 when it starts
        // empty. By name, old fields A, B, C and new fields A, C, D give 0, 2, -1; B is then
        // unused and is logged below as not carried over.
        std::vector<int> sourceOf(std::size_t(dst->FieldCount()), -1);
        std::vector<bool> used(std::size_t(src->FieldCount()), false);
        for (int di = 0; di < dst->FieldCount(); ++di) {
            const int si = byPosition ? (di < src->FieldCount() ? di : -1) : src->FieldIndex(dst->Field(di).name);
            sourceOf[std::size_t(di)] = si;
            if (si >= 0)
                used[std::size_t(si)] = true;
        }
        for (int si = 0; si < src->FieldCount(); ++si) {
            if (!used[std::size_t(si)])
                Log(QStringLiteral("Bestand ") + path + QStringLiteral(": veld ") + src->Field(si).name +
                    QStringLiteral(" komt in de nieuwe opbouw niet meer voor; de waarden ervan zijn niet overgenomen"));
        }

        std::vector<TFieldCounters> counters(std::size_t(dst->FieldCount()));
        const quint32 total = src->RecordCount();
        quint32 copied = 0;
        quint32 deleted = 0;
        // Deleted records are made visible so that they can be counted, and are then skipped. The
        // check after the loop needs both numbers: of 100 records with 8 deleted, 92 are copied,
        // and 92 + 8 must give 100 again. Any other sum means that the file was not read to its
        // end, and the original stays.
        src->SetShowDeleted(true);
        for (src->First(); !src->Eof(); src->Next()) {
            if (src->IsDeleted()) {
                ++deleted;
                continue;
            }
            dst->Append();
            for (int di = 0; di < dst->FieldCount(); ++di) {
                if (const int si = sourceOf[std::size_t(di)]; si >= 0)
                    CopyField(*src, si, *dst, di, counters[std::size_t(di)]);
            }
            dst->Post();
            if (++copied % kCopyStep == 0 && m_progress)
                m_progress->ProgressStep(copied + deleted, total);
        }
        if (copied + deleted != total)
            throw DbaseError(ErrorCode::TableDamaged, path,
                             QStringLiteral("%1 of %2 records read").arg(copied + deleted).arg(total));
        // Names and widths are noted now, because the new table is closed before the log lines
        // about cut and refused values are written.
        QStringList newNames;
        std::vector<int> newLengths;
        for (int di = 0; di < dst->FieldCount(); ++di) {
            newNames.append(dst->Field(di).name);
            newLengths.push_back(dst->Field(di).length);
        }
        // The exclusive handle has to go before the file is opened again, so that the count comes
        // from what was written to disk and not from this object's memory.
        dst->Flush();
        dst.reset();
        // The new table must hold every record before it takes the old one's place.
        const quint32 written = DbfTable::Open(workPath, OpenMode::ReadOnly, true)->RecordCount();
        if (written != copied)
            throw DbaseError(ErrorCode::IoError, workPath,
                             QStringLiteral("%1 records written of %2").arg(written).arg(copied));
        // Losses are logged only after the count has proved right, so a rebuild that fails on the
        // check reports none. The old table is still open here for its former field widths.
        for (int di = 0; di < int(counters.size()); ++di) {
            const TFieldCounters &c = counters[std::size_t(di)];
            const int si = sourceOf[std::size_t(di)];
            const QString field = QStringLiteral("Bestand ") + path + QStringLiteral(": veld ") +
                                  newNames[di];
            if (c.cut > 0)
                Log(field + QStringLiteral(" is ingekort van %1 naar %2 tekens; %3 waarden zijn afgekapt")
                                .arg(src->Field(si).length)
                                .arg(newLengths[std::size_t(di)])
                                .arg(c.cut));
            if (c.failed > 0)
                Log(field + QStringLiteral(": %1 waarden pasten niet in het nieuwe veldtype en zijn leeg gebleven")
                                .arg(c.failed));
        }
        // The old table is closed before SwapIn moves its files aside.
        src.reset();
    }
    AfterRebuildStep(TRebuildStep::WorkTableFilled, work.name);
    SwapIn(path, workPath);
    // From here the work files carry the table's own names, so there is nothing left for the guard
    // to delete.
    workFiles.Keep();
}

// The original's files take their backup names, the new files the table's
// names (the .DBF last: while it is missing the swap is unfinished), then the
// backups go. A failure on the way puts the original back.
void TDbfsMkr::SwapIn(const QString &path, const QString &workPath)
{
    const QString memo = ResolveFile(DbfTable::MemoPathFor(path));
    const QString index = ResolveFile(DbfTable::IndexPathFor(path));
    const QString workMemo = DbfTable::MemoPathFor(workPath);
    // Noted before the first rename, because the handler below has to know whether there is an
    // original to bring back, and by then the file may have moved.
    const bool original = TableMakerIsFile(path);
    const QFileInfo info(path);
    try {
        if (original) {
            // The .DBF is the first to go aside and the last to come in, so as long as the files
            // are mixed, the table name itself is absent. The old index goes aside too and no new
            // one takes its place: it points to records by their old numbers.
            TableMakerRenameOrThrow(path, path + kTableMakerBackupSuffix);
            if (TableMakerIsFile(memo))
                TableMakerRenameOrThrow(memo, memo + kTableMakerBackupSuffix);
            if (TableMakerIsFile(index))
                TableMakerRenameOrThrow(index, index + kTableMakerBackupSuffix);
        } else if (TableMakerIsFile(index)) {
            // An index left without its table describes nothing.
            QFile::remove(index);
        }
        AfterRebuildStep(TRebuildStep::OriginalSetAside, info.completeBaseName());
        // The work table has a memo file only when its layout needs one. Otherwise the old memo
        // has already been set aside and the table ends up without any.
        if (TableMakerIsFile(workMemo))
            TableMakerRenameOrThrow(workMemo, memo);
        AfterRebuildStep(TRebuildStep::NewMemoInPlace, info.completeBaseName());
        TableMakerRenameOrThrow(workPath, path);
    } catch (...) {
        // A table that did not exist before has nothing to be put back. In both cases the
        // exception goes on, so the caller reports the failure and TWorkFiles removes what still
        // has a work name.
        if (original)
            RecoverInterruptedSwap(info.absolutePath(), info.completeBaseName());
        throw;
    }
    // The backup of the table itself is removed last, after those of its index and memo. The
    // results are ignored, since the new table is already complete at this point.
    for (const QString &backup : QStringList{index + kTableMakerBackupSuffix, memo + kTableMakerBackupSuffix, path + kTableMakerBackupSuffix})
        QFile::remove(backup);
}

bool TDbfsMkr::RecoverInterruptedSwap(const QString &directory, const QString &tableName)
{
    const QString dbf = Resolve(directory, tableName + QStringLiteral(".DBF"));
    const QString dbt = ResolveFile(DbfTable::MemoPathFor(dbf));
    const QString mdx = ResolveFile(DbfTable::IndexPathFor(dbf));
    // The swap of a rebuild (core/tables/table_swap.h).
    QString line;
    bool ok = RecoverInterruptedTableSwap(directory, tableName, &line);
    if (!line.isEmpty())
        Log(line);
    // An index repair that did not finish: the table waits under ".TDB".
    const QString tdb = Resolve(directory, tableName + QStringLiteral(".TDB"));
    // RepairMissingIndexFile parks the records under ".TDB" and then has an empty table built,
    // which leads back to this method. The flag stops it from undoing that repair while it is
    // still at work.
    if (!m_inIndexRepair && TableMakerIsFile(tdb)) {
        const QString tdt = Resolve(directory, tableName + QStringLiteral(".TDT"));
        if (TableMakerIsFile(dbf)) {
            quint32 records = 1;
            try {
                records = DbfTable::Open(dbf, OpenMode::ReadOnly, true)->RecordCount();
            } catch (const DbaseError &) {
            }
            if (records != 0) {
                Log(QStringLiteral("Bestand ") + tdb + QStringLiteral(" staat naast ") + dbf +
                    QStringLiteral("; beide zijn bewaard"));
                return false;
            }
            QFile::remove(dbf);
            if (TableMakerIsFile(tdt))
                QFile::remove(dbt);
        }
        // The index made for the empty stand-in does not cover these records.
        QFile::remove(mdx);
        // The rename stands before "&& ok", so it is tried even after an earlier failure. The memo
        // goes back before the table, so once the table has its name again its memo is there too.
        if (TableMakerIsFile(tdt))
            ok = TableMakerRenameFile(tdt, WithExtension(dbf, QStringLiteral(".DBT"))) && ok;
        ok = TableMakerRenameFile(tdb, dbf) && ok;
        Log(QStringLiteral("Bestand ") + dbf +
            (ok ? QStringLiteral(": onderbroken indexherstel, het bestand is teruggezet")
                : QStringLiteral(": onderbroken indexherstel, terugzetten mislukt")));
    }
    return ok;
}

// ---- indexes ----

bool TDbfsMkr::ReindexTable(const QString &directory, const QString &tableName)
{
    return IndexTable(directory, tableName, false);
}

// Makes the indexes of one table anew from the dictionary. False also covers a table that is not
// in the dictionary or has no file, without a message. With evenWhenStopped an earlier stop is
// ignored, so that a table just rebuilt does not stay without its indexes.
bool TDbfsMkr::IndexTable(const QString &directory, const QString &tableName, bool evenWhenStopped)
{
    const QString name = tableName.trimmed();
    if (IsOpenDictionary(directory, name))
        return false;
    QString directoryKey;
    if (!DictionaryTableRecord(name, directoryKey))
        return false;
    TRun run(*this);
    const QString description = TableDescription(name);
    Step(QStringLiteral("Indexeren ") + description);
    TTableLocation location;
    if (!ResolveTableLocation(directory, name, location) || (!evenWhenStopped && Stopped()) || !location.exists)
        return false;
    const QString path = Resolve(directory, location.tableFile);
    std::vector<IndexDefinition> indexes;
    IndexDefsFromDictionary(name, indexes);
    // The field names stand in the table in capitals, so the expressions are brought to the same
    // form, whatever way they were typed into the dictionary.
    for (IndexDefinition &index : indexes)
        index.expression = index.expression.toUpper();

    // The engine's own reason comes first, then what the tool makes of it.
    const auto engineSays = [](const DbaseError &error) {
        ShowMessageWindow(table_messages::EngineReasonText(error), 10);
    };
    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::Open(path, OpenMode::Exclusive, true);
    } catch (const DbaseError &error) {
        engineSays(error);
        ShowFileNotAccessible(description);
        SetStop();
        return false;
    }
    try {
        // Making all indexes in one go is the normal way. The path is remembered so that
        // UpdateAllTables does not index the same table again in its second round.
        table->RecreateIndexes(indexes);
        m_reindexedInRun.append(path);
        return true;
    } catch (const DbaseError &) {
        // Find the tag that cannot be made: the ones before it stand.
    }
    try {
        // Second attempt, one index at a time from a clean start. It serves to name the index that
        // fails and to keep the ones before it, which the attempt at once could not tell.
        table->DeleteAllIndexes();
    } catch (const DbaseError &error) {
        engineSays(error);
        ShowFileNotAccessible(description);
        SetStop();
        return false;
    }
    for (const IndexDefinition &index : indexes) {
        try {
            table->AddIndex(index);
        } catch (const DbaseError &error) {
            WriteMessageToLogFile(QStringLiteral("Bestand ") + path + QStringLiteral(", Index ") + index.name +
                                  QStringLiteral(": ") + error.Reason());
            engineSays(error);
            ShowMessageWindow(QStringLiteral("Bestand  ") + name + QStringLiteral(", Index ") + index.name +
                                  QLatin1Char(':') + index.expression + QStringLiteral(" Niet Ok !"),
                              10);
            SetStop();
            return false;
        }
    }
    return true;
}

// Makes a new index file for a table whose header asks for one that is gone. True also means that
// nothing had to be done, so callers go on after it; false comes only after a failure that has set
// the stop. Callers that index the table themselves straight afterwards pass false for reindex.
bool TDbfsMkr::RepairMissingIndexFile(const QString &directory, const QString &tableName, bool reindex)
{
    const QString name = tableName.trimmed();
    TRun run(*this);
    RecoverInterruptedSwap(directory, name);
    // Without a first index in the dictionary the table needs no index file, so a missing one is
    // nothing to repair.
    if (!SeekDictionary(name, QStringLiteral("I001")))
        return true;
    const QString dbf = Resolve(directory, name + QStringLiteral(".DBF"));
    if (!TableMakerIsFile(dbf) || TableMakerIsFile(ResolveFile(DbfTable::IndexPathFor(dbf))))
        return true;
    try {
        // Opened the strict way, so a lost index shows as an error. If it opens all the same, the
        // header does not ask for an index and the table can stay as it is.
        DbfTable::Open(dbf, OpenMode::ReadOnly);
        return true;
    } catch (const DbaseError &error) {
        // Only a lost index is mended here; other damage is the check's.
        if (error.Code() != ErrorCode::IndexMissing)
            return true;
    }

    const QString base = WithExtension(dbf, QString());
    const QString tdb = WithExtension(dbf, QStringLiteral(".TDB"));
    const QString dbt = ResolveFile(DbfTable::MemoPathFor(dbf));
    const QString tdt = WithExtension(dbf, QStringLiteral(".TDT"));
    const bool hasMemo = TableMakerIsFile(dbt);
    if (!TableMakerRenameFile(dbf, tdb)) {
        ShowFileNotAccessible(base + QStringLiteral(".DBF / .TDB"));
        SetStop();
        return false;
    }
    if (hasMemo && !TableMakerRenameFile(dbt, tdt)) {
        // The table takes its own name back, so that it is not left apart from the memo that could
        // not be moved.
        TableMakerRenameFile(tdb, dbf);
        ShowFileNotAccessible(base + QStringLiteral(".DBF / .TDB"));
        SetStop();
        return false;
    }
    m_inIndexRepair = true;
    // Clears the mark on every way out. If it stayed set, later calls of RecoverInterruptedSwap on
    // this object would pass over parked tables.
    struct TRepairMark {
        bool &mark;
        ~TRepairMark() { mark = false; }
    } repairMark{m_inIndexRepair};
    try {
        // An empty table of the dictionary's layout gets the dictionary's tags:
        // that writes a new index file, which the records then fill.
        TTableWork work = MakeWork(name);
        work.directory = directory;
        // The table's name is free now, so the check finds no file and makes an empty table
        // without a question. ReindexTable then gives it the index file that was missing.
        if (!CheckAndRebuildTable(work, true, false, true) || !ReindexTable(directory, name))
            throw DbaseError(ErrorCode::IoError, dbf, QStringLiteral("no index could be made"));
        // Only the empty table and its memo go; the index file just made stays. The parked records
        // then take the table's name and so come to stand beside that index, which is filled next.
        if (!QFile::remove(dbf))
            throw DbaseError(ErrorCode::AccessDenied, dbf, QStringLiteral("cannot remove the empty table"));
        QFile::remove(ResolveFile(DbfTable::MemoPathFor(dbf)));
        TableMakerRenameOrThrow(tdb, dbf);
        if (hasMemo)
            TableMakerRenameOrThrow(tdt, dbt);
        if (reindex) {
            if (!ReindexTable(directory, name))
                throw DbaseError(ErrorCode::IoError, dbf, QStringLiteral("reindex failed"));
        } else {
            // The tags of the empty table cover no record yet; they must never
            // stand like that, also when the run stops before its reindex.
            DbfTable::Open(dbf, OpenMode::Exclusive)->Reindex();
        }
        return true;
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QStringLiteral("Bestand ") + dbf + QStringLiteral(": ") +
                              QString::fromLocal8Bit(error.what()));
        // Cleared by hand before the recovery, because the guard would do so only on leaving the
        // method, and with the mark still set the parked files would not be put back.
        m_inIndexRepair = false;
        RecoverInterruptedSwap(directory, name);
        ShowFileNotAccessible(base + QStringLiteral(".DBF"));
        SetStop();
        return false;
    }
}

// ---- runs ----

void TDbfsMkr::RestructureTables(const QStringList &tableNames, bool force, bool confirm, bool askRename)
{
    TRun run(*this);
    m_tableNames = tableNames;
    for (const QString &tableName : tableNames) {
        if (Stopped())
            break;
        TTableWork work = MakeWork(tableName);
        // A failed repair has set the stop, so this skips the damaged table and the test at the
        // top of the loop then ends the run.
        if (!RepairMissingIndexFile(work.directory, work.name, true))
            continue;
        if (Stopped())
            break;
        // A rebuilt table gets its indexes also when a stop was asked
        // meanwhile: the stop takes effect before the next table.
        if (CheckAndRebuildTable(work, askRename, confirm, force))
            IndexTable(work.directory, work.name, true);
    }
}

void TDbfsMkr::RestructureTable(const QString &tableName)
{
    // A stop left from earlier work is cleared, so a single table chosen by the user is always
    // handled. The call then forces the rebuild, with both questions on.
    m_stop = false;
    RestructureTables({tableName}, true, true, true);
}

bool TDbfsMkr::UpdateAllTables(bool ask)
{
    if (ask && AskYesNo(m_owner, 2, QString(), QStringLiteral("Beginnen met Uitvoeren van de Bestands-Update ?"),
                        kChoiceFirst) != kChoiceFirst)
        return false;
    // This outer run spans both rounds. The runs inside it do not reset anything, so the list of
    // paths indexed during the rebuilds is still there when the second round looks at it.
    TRun run(*this);
    try {
        QStringList lines;
        if (!LoadTableNames(lines))
            return false;
        const QStringList names = NamesOfList(lines);
        // Runs without force and without questions: only tables that differ are rebuilt, and
        // renamed fields are matched by name.
        RestructureTables(names, false, false, false);
        for (const QString &name : names) {
            if (Stopped())
                break;
            const QString directory = TableDirectory(name);
            const QString path = Resolve(directory, name + QStringLiteral(".DBF"));
            // The rebuilt tables were indexed along the way. This round is for the others, so that
            // in the end the whole set has fresh indexes.
            if (!m_reindexedInRun.contains(path))
                ReindexTable(directory, name);
        }
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QString::fromLocal8Bit(error.what()));
        SetStop();
        return false;
    }
    return !Stopped();
}

bool TDbfsMkr::ReindexAllTables(const std::function<bool()> &afterYes)
{
    // The main program's reindex is the tool's without a follow-up step.
    return ReindexTables({}, afterYes);
}

bool TDbfsMkr::CreateChangedTables()
{
    if (AskYesNo(m_owner, 2, QString(), QStringLiteral("Beginnen met Aanmaken ALLE Bestanden ?"), kChoiceFirst) !=
        kChoiceFirst)
        return false;
    TRun run(*this);
    QStringList lines;
    if (!LoadTableNames(lines))
        return false;
    // Only tables that differ are touched, and for each one that exists the user is asked whether
    // to replace it and, if names changed, whether to rename.
    RestructureTables(NamesOfList(lines), false, true, true);
    return !Stopped();
}

bool TDbfsMkr::CreateAllTables(bool force, bool ask, bool askRename)
{
    if (ask) {
        const QString question = QStringLiteral("Beginnen met ") +
                                 (force ? QString() : QStringLiteral("Kontroleren en eventueel ")) +
                                 QStringLiteral("Her-Aanmaken ALLE Bestanden ?");
        if (AskYesNo(m_owner, 2, QString(), question, kChoiceFirst) != kChoiceFirst)
            return false;
    }
    TRun run(*this);
    try {
        QStringList lines;
        if (!LoadTableNames(lines))
            return false;
        // The answer to "ask" counts twice: it brings the question at the start and also a
        // confirmation for each existing table. CreateDataDirectory passes false everywhere and so
        // runs without a question.
        RestructureTables(NamesOfList(lines), force, ask, askRename);
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QString::fromLocal8Bit(error.what()));
        SetStop();
        return false;
    }
    return !Stopped();
}

bool TDbfsMkr::ReindexTable(const QString &tableName)
{
    TRun run(*this);
    const QString name = tableName.trimmed();
    const QString directory = TableDirectory(name);
    // A lost index file is put back first, without filling it completely through this route, since
    // the full reindex follows on the next line.
    if (!RepairMissingIndexFile(directory, name, false))
        return false;
    return ReindexTable(directory, name);
}

bool TDbfsMkr::ReindexTables(const std::function<bool()> &callback, const std::function<bool()> &afterYes)
{
    if (ConfirmReindex(QString(), m_owner) != kChoiceFirst)
        return false;
    // Runs after the user's yes and before any table is opened. When it returns false, nothing has
    // been touched.
    if (afterYes && !afterYes())
        return false;
    {
        // The run gets a block of its own, so the progress display is finished before the
        // follow-up step starts.
        TRun run(*this);
        QStringList lines;
        if (!LoadTableNames(lines))
            return false;
        for (const QString &name : NamesOfList(lines)) {
            if (Stopped())
                break;
            const QString directory = TableDirectory(name);
            if (RepairMissingIndexFile(directory, name, false))
                ReindexTable(directory, name);
        }
        if (Stopped())
            return false;
    }
    // Reached only when the run was not stopped. Without a follow-up step the reindex itself is
    // the result.
    return callback ? callback() : true;
}

bool TDbfsMkr::CreateDictionaryFile(const QString &directory)
{
    TRun run(*this);
    TTableWork work = MakeWork(QStringLiteral("DBFS"));
    work.directory = directory;
    // Refused before anything is done when the directory is that of the open dictionary, whose
    // definitions are the source for this work.
    if (IsOpenDictionary(directory, work.name))
        return false;
    if (!CheckAndRebuildTable(work, true, true, true))
        return false;
    if (!ReindexTable(directory, work.name))
        return false;
    // The new dictionary is empty, so it first receives the definition of DBFS itself from the
    // open one. The definitions of other tables are not copied here.
    return CopyDefinition(directory, work.name, false);
}

// ---- cleaning ----

bool TDbfsMkr::DeleteEmptyRecords(const QString &tableName)
{
    // Marks empty records as deleted and then rebuilds the table to get rid of them. Without an
    // index each record is judged by all its fields; with one only the key of the first index
    // counts.
    const QString name = tableName.trimmed();
    const QString directory = TableDirectory(name);
    if (IsOpenDictionary(directory, name))
        return false;
    QString directoryKey;
    if (!DictionaryTableRecord(name, directoryKey))
        return false;
    TRun run(*this);
    Step(QStringLiteral("Verwijderen Lege Records uit Bestand ") + name + QStringLiteral(" : ") +
         TableDescription(name));
    const QString shown = JoinDirectory(directory, name + QStringLiteral(".DBF"));
    const QString path = Resolve(directory, name + QStringLiteral(".DBF"));
    if (!TableMakerIsFile(path)) {
        ShowFileNotFound(shown);
        SetStop();
        return false;
    }
    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::Open(path, OpenMode::Exclusive);
    } catch (const DbaseError &) {
        ShowFileNotOpened(shown);
        SetStop();
        return false;
    }
    try {
        if (table->IndexCount() == 0) {
            const quint32 total = table->RecordCount();
            quint32 position = 0;
            for (table->First(); !table->Eof() && !Stopped(); table->Next()) {
                // Empty: no field holds a value. A number, date, logical or
                // memo is a value as much as a text is.
                bool blank = true;
                // The inner loop ends at the first field with a value. Text made up of blanks is
                // empty, and for the other types the engine's null decides, so a number 0 that was
                // entered keeps its record.
                for (int f = 0; blank && f < table->FieldCount(); ++f) {
                    if (table->Field(f).type == 'C')
                        blank = table->GetString(f).trimmed().isEmpty();
                    else
                        blank = table->IsNull(f);
                }
                if (blank)
                    table->Delete();
                if (m_progress)
                    m_progress->ProgressStep(++position, total);
            }
        } else {
            // Blank keys sort first: delete from the front until a key is not blank.
            TStrList fieldNames;
            // Position 0 is a filler, so that field n stands at position n, as the key field
            // numbers count from 1. That is also why 1 is taken off when the key values are read
            // below.
            fieldNames.Add(QString());
            for (int f = 0; f < table->FieldCount(); ++f)
                fieldNames.Add(table->Field(f).name);
            TKeyFields keyFields{0};
            ExpressionToKeyFields(fieldNames, table->FieldCount(), table->Index(0).expression.toUpper(), keyFields);
            table->SelectIndex(0);
            auto keyBlank = [&] {
                for (int k = 1; k <= KeyPartCount(keyFields); ++k) {
                    if (!table->GetString(int(keyFields[std::size_t(k)]) - 1).trimmed().isEmpty())
                        return false;
                }
                // A key in which no field was recognised does not count as blank. Otherwise the
                // loop below would find every record blank and empty the table.
                return KeyPartCount(keyFields) > 0;
            };
            // The loop goes back to the first record after each deletion rather than on to the
            // next, so what stands in front is judged each time. It ends at the first key with a
            // value, since the blank ones sort before it.
            for (table->First(); !table->Eof() && !Stopped() && keyBlank(); table->First())
                table->Delete();
        }
    } catch (const DbaseError &) {
        ShowFileNotAccessible(shown);
        SetStop();
        return false;
    }
    // The exclusive handle must be closed before the rebuild opens the same file.
    table.reset();
    if (Stopped())
        return false;
    // Forced, because the structure has not changed. RebuildTable does not copy deleted records,
    // and so the empty ones leave the file here.
    RestructureTables({name}, true, false, true);
    return !Stopped();
}

// ---- definition maintenance ----

bool TDbfsMkr::ReadDirectoryKinds(TStrList &list, const QString &defaultDirectory)
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    TRun run(*this);
    // A copy of the list as the user had it, because the list is cleared and built again from the
    // dictionary. The directories filled in earlier are taken from this copy below.
    const TStrList before(list.ToStringList());
    list.Clear();
    Step(QStringLiteral("Inlezen Soorten Directory's"));
    TDbfTb &dictionary = *TheDictionaryTable;
    if (dictionary.IndexCount() > 0)
        dictionary.SetIndexNr(1);
    for (dictionary.First(); !dictionary.Eof() && !Stopped(); dictionary.Next()) {
        if (IsBlank(dictionary.GetFieldPadded(kDbfsBestNaam)) ||
            DictionaryText(dictionary, kDbfsSrtRec) != QLatin1String("A"))
            continue;
        const QString key = DictionaryText(dictionary, kDbfsSrtVeldOfi);
        if (key.isEmpty())
            continue;
        const QString line = key + QLatin1Char('=') + defaultDirectory;
        // At this stage all lines have the same default directory, so comparing whole lines is
        // enough to keep each key once.
        if (list.IndexOf(line) < 0)
            list.Add(line);
    }
    for (int i = 0; i < list.Count(); ++i) {
        const QString key = list.Names(i);
        const QString earlier = before.Values(key);
        // A directory that was filled in before wins from the default. With the default "C" and an
        // earlier line "KEY=D", the new "KEY=C" becomes "KEY=D" again. Keys that the dictionary no
        // longer has do not come back.
        if (!IsBlank(earlier))
            list.Put(i, key + QLatin1Char('=') + earlier);
    }
    list.Sort();
    return !Stopped();
}

bool TDbfsMkr::CopyDefinition(const QString &otherDirectory, const QString &tableName, bool intoOpen)
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    TRun run(*this);
    const QString name = tableName.trimmed();
    Step(QStringLiteral("Kopiëren Bestandsdefinitie van  ") + name);
    std::unique_ptr<TDbfTb> other = OpenDictionaryAt(otherDirectory);
    if (!other)
        return false;
    // One loop serves both directions: into the open dictionary from the other one, or out of it,
    // as for a newly made dictionary file.
    TDbfTb &source = intoOpen ? *other : *TheDictionaryTable;
    TDbfTb &target = intoOpen ? *TheDictionaryTable : *other;
    // The two dictionaries may differ in their number of fields; only those both have are copied,
    // by position.
    const int count = std::min(source.FieldCount(), target.FieldCount());
    const QString padded = PadRight(name, std::uint16_t(source.FieldSize(kDbfsBestNaam)), QLatin1Char(' '));
    try {
        source.SetIndexNr(1);
        // A blank record type sorts before the real ones, so the search lands on the first record
        // of the table. The loop then follows the index until the name changes, which takes in the
        // table record, the fields and the indexes.
        const QString key[2] = {padded, QStringLiteral(" ")};
        source.FindKeyFields(key, kTableMakerDictionaryKey);
        while (!source.Eof() && source.GetFieldPadded(kDbfsBestNaam) == padded) {
            TStrList values;
            source.ReadRecordToList(values, count);
            target.SaveListByKey(values, count, kTableMakerDictionaryKey);
            source.Next();
        }
    } catch (const DbaseError &) {
        ShowFileNotAccessible(JoinDirectory(otherDirectory, QStringLiteral("DBFS.DBF")));
        SetStop();
        return false;
    }
    return true;
}

namespace {

// A field or index name as the dictionary stores it: a name longer than the
// width is cut so that its number fits behind it ("LEVERANCIER_NAAM" as
// field 2 in 10 gives "LEVERANCI2"), so two long names that begin alike stay
// two names.
QString StoredDictionaryName(const QString &name, int number, int width)
{
    if (name.size() <= width)
        return name;
    const QString digits = QString::number(number);
    // Field 17 in a width of 10 keeps eight letters before its number. The lower limit of 0 covers
    // a width smaller than the number itself.
    return name.left(std::max(0, width - int(digits.size()))) + digits;
}

} // namespace

bool TDbfsMkr::AgreeToLongNames(const QString &firstLine, const QString &secondLine)
{
    // "Nee" is the first button and also the default, so going on takes a deliberate "Ja". Every
    // other result, such as a closed window, counts as a refusal.
    return ShowChoiceWindow(m_owner, 2, QString(), QStringLiteral("Wilt U Toch Doorgaan ?"), QStringLiteral("Nee"),
                            QStringLiteral("Ja"), kChoiceFirst, {firstLine, secondLine}) == kChoiceSecond;
}

// Writes the dictionary records for an existing table: one for the table, one for each field and
// one for each index. The file must open and all questions must be answered before the old
// definition is blanked, so a refusal or an unreadable file changes nothing.
bool TDbfsMkr::DefinitionFromTable(const QString &database, const QString &tableName)
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    TRun run(*this);
    QString path;
    QString directory;
    // When the first argument is itself a path to a .DBF file, the table name is taken from that
    // path and the second argument is not used.
    if (database.trimmed().endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)) {
        path = ResolveFile(plonix::os::ToSlashes(database.trimmed()));
        directory = QFileInfo(path).absolutePath() + QLatin1Char('/');
    } else {
        TTableLocation location;
        if (!ResolveTableLocation(database, tableName.trimmed(), location))
            return false;
        directory = IncludeTrailingPathDelimiter(database);
        path = Resolve(database, location.tableFile);
    }
    if (!TableMakerIsFile(path)) {
        ShowFileNotFound(path);
        return false;
    }
    // The name is cut to eight characters: "leveranciers.dbf" becomes "LEVERANC". Two files that
    // share their first eight characters therefore share one definition, and the question below is
    // then about overwriting.
    const QString name = FileBaseName(path).toUpper().left(8);
    const QString padded = PaddedDictionaryName(name);
    // The table must open before its old definition may go: a file that
    // cannot be read leaves the dictionary as it was.
    std::unique_ptr<DbfTable> table;
    try {
        // A missing or damaged index is no reason to refuse, because the fields can still be read;
        // the second attempt opens the table without it. Any other error goes to the outer
        // handler.
        try {
            table = DbfTable::Open(path, OpenMode::ReadOnly);
        } catch (const DbaseError &error) {
            if (error.Code() != ErrorCode::IndexMissing && error.Code() != ErrorCode::IndexDamaged)
                throw;
            table = DbfTable::Open(path, OpenMode::ReadOnly, true);
        }
    } catch (const DbaseError &) {
        ShowFileNotOpened(path);
        return false;
    }
    const QString probe[2] = {padded, QStringLiteral(" ")};
    TheDictionaryTable->SetIndexNr(1);
    TheDictionaryTable->FindKeyFields(probe, kTableMakerDictionaryKey);
    // The search may land on the next table's record when this name is absent, so the name found
    // is compared as well.
    const bool replacing =
        !TheDictionaryTable->Eof() && TheDictionaryTable->GetFieldPadded(kDbfsBestNaam) == padded;
    if (replacing &&
        AskYesNo(m_owner, 2, QString(),
                 QStringLiteral("Bestaande Definitie van ") + name + QStringLiteral(" Overschrijven ?"),
                 kChoiceSecond) != kChoiceFirst)
        return false;
    // Names longer than DIVNAAM are stored cut, with their number behind
    // them; the user agrees to that first. The old definition goes only once
    // both questions are answered, so a Nee here keeps it.
    const int nameWidth = TheDictionaryTable->FieldSize(kDbfsDivNaam);
    auto longerThanWidth = [&](auto nameOf, int count) {
        for (int i = 0; i < count; ++i) {
            if (nameOf(i).size() > nameWidth)
                return true;
        }
        return false;
    };
    if (longerThanWidth([&](int f) { return table->Field(f).name; }, table->FieldCount()) &&
        !AgreeToLongNames(QStringLiteral("De Maximale Lengte van een Veldnaam in het Definitie Bestand is ") +
                              QString::number(nameWidth) + QStringLiteral(" tekens,"),
                          QStringLiteral("de Tabel bevat Veldnamen die Langer zijn.")))
        return false;
    if (longerThanWidth([&](int i) { return table->Index(i).name; }, table->IndexCount()) &&
        !AgreeToLongNames(QStringLiteral("Een Indexnaam in het Definitie Bestand is Maximaal ") +
                              QString::number(nameWidth) + QStringLiteral(" tekens lang,"),
                          QStringLiteral("de Tabel bevat Indexnamen die Langer zijn.")))
        return false;
    if (replacing) {
        // The key has one part, the table name, so the records of all types go: the table record
        // and the old fields and indexes. Otherwise a definition with fewer fields would keep the
        // surplus ones of the old.
        const QString names[1] = {padded};
        TheDictionaryTable->BlankRecordsWithKey(names, TKeyFields{1, kDbfsBestNaam});
    }

    Step(QStringLiteral("Aanmaken Bestandsdefinitie van  ") + name);

    // Puts the values at positions 1 to 9, behind a filler at 0, and fills up with blanks. The
    // table record has 6 values, which makes 7 entries, so 3 blanks are added to reach 10. Writing
    // the blanks too leaves nothing of an older record in the later fields.
    auto save = [&](const QStringList &values) {
        TStrList list;
        list.Add(QString());
        for (const QString &v : values)
            list.Add(v);
        while (list.Count() < 10)
            list.Add(QString());
        TheDictionaryTable->SaveListByKey(list, 9, kTableMakerDictionaryKey);
    };
    QString directoryKey;
    if (DirectoryKeys) {
        // The first key whose directory is the table's own goes into the table record. If none
        // matches, the key stays blank.
        for (int i = 0; i < DirectoryKeys->Count(); ++i) {
            const QString value = DirectoryKeys->ValueFromIndex(i);
            if (!IsBlank(value) && plonix::os::SameDirectory(value, directory)) {
                directoryKey = DirectoryKeys->Names(i).toUpper();
                break;
            }
        }
    }
    try {
        save({padded, QStringLiteral("A   "), QStringLiteral("----DB"), QString(), QStringLiteral("Tabel ") + name,
              directoryKey});
        TStrList fieldNames;
        fieldNames.Add(QString());
        for (int f = 0; f < table->FieldCount(); ++f) {
            const FieldInfo &field = table->Field(f);
            QString kind;
            int width = 10;
            // Only real text fields keep their own width. Numbers get 12 and dates 10 whatever
            // they take up in the file.
            switch (table->Kind(f)) {
            case plonix::dbase::FieldKind::String: kind = QStringLiteral("Ca"); width = field.length; break;
            case plonix::dbase::FieldKind::SmallInt:
            case plonix::dbase::FieldKind::Integer: kind = QStringLiteral("NN"); width = 12; break;
            case plonix::dbase::FieldKind::Float: kind = QStringLiteral("N"); width = 12; break;
            case plonix::dbase::FieldKind::Boolean: kind = QStringLiteral("CJ"); width = 1; break;
            case plonix::dbase::FieldKind::Date: kind = QStringLiteral("CA"); width = 10; break;
            case plonix::dbase::FieldKind::Memo: kind = QStringLiteral("M"); width = 10; break;
            case plonix::dbase::FieldKind::Blob: kind = QStringLiteral("B"); width = 10; break;
            case plonix::dbase::FieldKind::Other: kind = QStringLiteral("Ca"); width = 30; break;
            }
            // The key fields of the indexes are found by the long names.
            const QString fieldName = field.name.toUpper();
            fieldNames.Add(fieldName);
            // The number is padded to three digits so that the records sort in field order: the
            // second field is F002 and comes before F010. The full name in small letters is stored
            // in the last value, as the name field may hold a cut one.
            save({padded, QLatin1Char('F') + QString::number(f + 1).rightJustified(3, QLatin1Char('0')),
                  StoredDictionaryName(fieldName, f + 1, nameWidth),
                  PadLeft(QString::number(width), 3, QLatin1Char(' ')), QStringLiteral("Veld ") + field.name, kind,
                  QString(), QString(), field.name.toLower()});
        }
        for (int i = 0; i < table->IndexCount(); ++i) {
            const IndexDefinition index = table->Index(i);
            TKeyFields keyFields{0};
            ExpressionToKeyFields(fieldNames, table->FieldCount(), index.expression.toUpper(), keyFields);
            QStringList numbers;
            // The index record names its key fields by number: an expression built on the first
            // and the fourth field gives "1,4". The numbers are those of the F records above,
            // which is why both count from 1.
            for (int k = 1; k <= KeyPartCount(keyFields); ++k)
                numbers.append(QString::number(keyFields[std::size_t(k)]));
            save({padded, QLatin1Char('I') + QString::number(i + 1).rightJustified(3, QLatin1Char('0')),
                  StoredDictionaryName(index.name.toUpper(), i + 1, nameWidth), QString(),
                  index.expression.toUpper(), QStringLiteral("A"),
                  numbers.join(QLatin1Char(','))});
        }
    } catch (const DbaseError &) {
        ShowFileNotAccessible(QStringLiteral("DBFS.dbf"));
        SetStop();
        return false;
    }
    return true;
}

bool TDbfsMkr::ListAccessTables(const QString &databaseFile, QStringList &list, int width)
{
    Q_UNUSED(width);
    list.clear();
    if (!databaseFile.trimmed().endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive) ||
        !TableMakerIsFile(ResolveFile(plonix::os::ToSlashes(databaseFile.trimmed()))))
        return false;
    QString alias;
    return OpenAccessAlias(databaseFile, QStringLiteral("MSACCESS"), alias);
}

// ---- repair of a damaged table ----

namespace {

// The engine's failure in Dutch only: the user reads the code's text, the
// technical reason (English) stays out of the box.
QString DutchEngineReason(const DbaseError &error)
{
    return table_messages::EngineReasonText(DbaseError(error.Code(), error.File(), QString()));
}

// The block a memo field of the current record points to, as stored.
QString MemoBlockText(const DbfTable &table, int field)
{
    const QByteArray raw = table.RawField(field);
    // A field of four bytes holds the block number in binary, lowest byte first: 2A 01 00 00 is 42
    // + 1 * 256 = 298. Any other width is read as digits in text. The number is only shown to the
    // user, to point out the damaged memo.
    if (table.Field(field).length == 4 && raw.size() == 4) {
        const auto *p = reinterpret_cast<const unsigned char *>(raw.constData());
        return QString::number(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    }
    return QString::fromLatin1(raw).trimmed();
}

// At most this many damaged memos are named one by one in the closing
// message; the rest are counted.
constexpr int kNamedDamages = 20;
// Records the repair copies between two reopens of its target.
constexpr quint32 kRepairReopenRecords = 500;

} // namespace

// Appends the records of a damaged table to an existing target table, field by field in order of
// position, so the target should have the same layout. The source is opened for reading what can
// be saved. Only after the copy has been counted is its index deleted and the index mark in its
// header cleared.
bool TDbfsMkr::RepairTable(const QString &source, const QString &target)
{
    const QString sourcePath = ResolveFile(plonix::os::ToSlashes(source));
    const QString targetPath = ResolveFile(plonix::os::ToSlashes(target));
    if (!TableMakerIsFile(sourcePath) || !TableMakerIsFile(targetPath)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("Gekozen bestand(en) is/zijn niet aangetroffen."));
        return false;
    }
    TRun run(*this);
    // The source is read as it is (without its index, every whole record of
    // a file cut short) and changed only once the copy is safe in the
    // target: a failed copy leaves it as the user had it.
    QStringList damages;
    int unnamedDamages = 0;
    QString shortFile;
    bool indexMark = false;
    try {
        std::unique_ptr<DbfTable> src = DbfTable::OpenToSalvage(sourcePath);
        // Remembered now because the source is closed before the mark is cleared near the end.
        indexMark = src->HasProductionIndex();
        // The header promises more records than the file contains, for instance 120 against 100.
        // The 100 are still copied; the text is kept for the closing message, where the user
        // learns what was lost.
        if (src->HeaderRecordCount() > src->RecordCount())
            shortFile = QStringLiteral("Het bronbestand is ingekort: de kop telt %1 records maar het bestand bevat er "
                                       "maar %2.")
                            .arg(src->HeaderRecordCount())
                            .arg(src->RecordCount());
        std::unique_ptr<DbfTable> dst = DbfTable::Open(targetPath, OpenMode::Exclusive);
        // The target need not be empty: the copy is added to what it holds. With 30 records before
        // and 100 copied, the count at the end must be 130.
        const quint32 before = dst->RecordCount();
        const int fields = std::min(src->FieldCount(), dst->FieldCount());
        const quint32 total = src->RecordCount();
        quint32 position = 0;
        quint32 copied = 0;
        quint32 sinceReopen = 0;
        std::vector<TFieldCounters> counters(static_cast<std::size_t>(fields));
        for (src->First(); !src->Eof(); src->Next()) {
            dst->Append();
            for (int f = 0; f < fields; ++f) {
                try {
                    CopyField(*src, f, *dst, f, counters[std::size_t(f)]);
                } catch (const DbaseError &error) {
                    // A memo that cannot be read is left blank in the copy;
                    // the record and the records after it are saved.
                    const bool memo = IsMemoType(src->Field(f).type);
                    // Only unreadable memo content is forgiven. An error in another type of field,
                    // or of another kind, ends the repair with the source unchanged.
                    if (!memo || (error.Code() != ErrorCode::MemoDamaged && error.Code() != ErrorCode::IoError))
                        throw;
                    if (damages.size() < kNamedDamages)
                        damages.append(QStringLiteral("record %1, veld %2: het memo (blok %3) is onleesbaar en is "
                                                      "leeg gekopieerd")
                                           .arg(src->RecNo())
                                           .arg(src->Field(f).name, MemoBlockText(*src, f)));
                    else
                        ++unnamedDamages;
                }
            }
            dst->Post();
            ++copied;
            // The target is closed and opened again after record 501 and then
            // every 500 records: its header and index on disk then hold what
            // is copied so far, should the program be stopped halfway.
            if (sinceReopen == kRepairReopenRecords) {
                dst->Close();
                dst.reset();
                dst = DbfTable::Open(targetPath, OpenMode::Exclusive);
                sinceReopen = 0;
            }
            // The bar steps with every record, and the window's messages run.
            if (m_progress)
                m_progress->ProgressStep(++position, total);
            ++sinceReopen;
        }
        dst->Close();
        dst.reset();
        src.reset();
        // Safe: the target holds every record copied.
        const quint32 written = DbfTable::Open(targetPath, OpenMode::ReadOnly, true)->RecordCount();
        if (written != before + copied)
            throw DbaseError(ErrorCode::IoError, targetPath,
                             QStringLiteral("%1 records written of %2").arg(written - before).arg(copied));
    } catch (const DbaseError &error) {
        Interaction().ShowOkBox(TOkBoxKind::Error,
                                QStringLiteral("Repareren is niet gelukt: ") + error.File() + QStringLiteral(" (") +
                                    DutchEngineReason(error) +
                                    QStringLiteral("). Het bronbestand is niet gewijzigd."));
        return false;
    }
    // The source's lost or doubtful index goes, and with it the header's
    // mark, so that the table opens again and can be rebuilt.
    const QString sourceIndex = ResolveFile(DbfTable::IndexPathFor(sourcePath));
    // The index file goes before the mark in the header. If it cannot be removed, the method ends
    // here and the header still matches a file that is there.
    if (TableMakerIsFile(sourceIndex) && !QFile::remove(sourceIndex)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("Het indexbestand ") + sourceIndex +
                                                       QStringLiteral(" kan niet verwijderd worden."));
        return false;
    }
    if (indexMark) {
        ShowGlyphMessage(2, QStringLiteral("Index is niet aangetroffen. Bron DBF-bestand wordt nu gepatched."),
                         QStringList(), 0);
        try {
            DbfTable::ClearProductionIndexFlag(sourcePath);
        } catch (const DbaseError &error) {
            Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("Repareren is niet gelukt: ") + error.File() +
                                                           QStringLiteral(" (") + DutchEngineReason(error) +
                                                           QLatin1Char(')'));
            return false;
        }
    }
    // Losses are told in a warning before the message that the repair is finished, so a partly
    // read source does not pass as complete.
    if (!shortFile.isEmpty() || !damages.isEmpty()) {
        QStringList lines;
        if (!shortFile.isEmpty())
            lines.append(shortFile);
        lines += damages;
        if (unnamedDamages > 0)
            lines.append(QStringLiteral("en nog %1 memo's die onleesbaar zijn en leeg zijn gekopieerd").arg(unnamedDamages));
        Interaction().ShowOkBox(TOkBoxKind::Warning,
                                QStringLiteral("Niet alles kon gelezen worden:\n") + lines.join(QLatin1Char('\n')));
    }
    Interaction().ShowOkBox(TOkBoxKind::Information, QStringLiteral("Repareren is voltooid."));
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// Puts the data directory and the open dictionary back when a run on another
// directory ends.
class TDataDirectoryScope {
public:
    // Moving the dictionary out leaves the global one empty, so the run can open its own. The old
    // directory is saved before it is overwritten.
    explicit TDataDirectoryScope(const QString &directory)
        : m_directory(DataDirectory), m_dictionary(std::move(TheDictionaryTable))
    {
        DataDirectory = directory;
    }
    ~TDataDirectoryScope()
    {
        // The assignment first lets go of the dictionary opened for the run and then restores the
        // previous one. This also happens when the creation fails halfway, because the scope ends
        // on every return.
        TheDictionaryTable = std::move(m_dictionary);
        DataDirectory = m_directory;
    }
    TDataDirectoryScope(const TDataDirectoryScope &) = delete;
    TDataDirectoryScope &operator=(const TDataDirectoryScope &) = delete;

private:
    QString m_directory;
    std::unique_ptr<TDbfTb> m_dictionary;
};

bool TableMakerFail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

namespace {

// A new data directory is made from this program's dictionary, so it is at
// this program's version: the system settings record (one record, the data
// version in field 126) says so, and the first start runs no update.
bool StampDataVersion(const QString &directory)
{
    const QString file = Resolve(directory, QStringLiteral("INSTEL.DBF"));
    // A dictionary without this table, or with too few fields in it, has no place for a version.
    // That is no failure, and the creation goes on.
    if (!TableMakerIsFile(file))
        return true;
    try {
        TDbfTb settings;
        settings.SetDatabaseName(directory);
        settings.SetTableName(QStringLiteral("INSTEL.DBF"));
        settings.Open();
        if (settings.FieldCount() < kDataVersionSettingField)
            return true;
        // The settings are one record: a freshly made table is empty and gets it here, and an
        // existing first record is changed rather than followed by a second.
        if (settings.IsEmpty()) {
            settings.Append();
        } else {
            settings.First();
            settings.Edit();
        }
        settings.SetFieldText(kDataVersionSettingField, ProgramVersionText());
        settings.Post();
        return true;
    } catch (const DbaseError &) {
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// The delivery terms of EDIFACT code list 4053 (the Incoterms 2020) that an
// Incoterm record is checked against and that electronic delivery notes
// carry: a new installation has nothing else to choose them from. An EDI
// code table that holds anything already is left as it is.
bool SeedDeliveryTermCodes(const QString &directory)
{
    const QString file = Resolve(directory, QStringLiteral("EDIDEF.DBF"));
    if (!TableMakerIsFile(file))
        return true;
    static const char *const kTerms[][3] = {
        {"EXW", "Af fabriek", "Ex Works"},
        {"FCA", "Franco vervoerder", "Free Carrier"},
        {"CPT", "Vracht betaald tot", "Carriage Paid To"},
        {"CIP", "Vracht en verzekering betaald tot", "Carriage and Insurance Paid To"},
        {"DAP", "Geleverd ter plaatse", "Delivered at Place"},
        {"DPU", "Geleverd ter plaatse gelost", "Delivered at Place Unloaded"},
        {"DDP", "Geleverd, rechten betaald", "Delivered Duty Paid"},
        {"FAS", "Vrij langs schip", "Free Alongside Ship"},
        {"FOB", "Vrij aan boord", "Free on Board"},
        {"CFR", "Kosten en vracht", "Cost and Freight"},
        {"CIF", "Kosten, verzekering en vracht", "Cost, Insurance and Freight"},
    };
    try {
        TDbfTb codes;
        codes.SetDatabaseName(directory);
        codes.SetTableName(QFileInfo(file).fileName());
        codes.Open();
        // A table with fewer than four fields cannot take the codes, and one with records is not
        // added to; both count as success.
        if (codes.FieldCount() < 4 || !codes.IsEmpty())
            return true;
        // The element code is aligned to the right over the full width of the field: with a width
        // of 6 it becomes two blanks followed by 4053.
        const QString element = QStringLiteral("4053").rightJustified(codes.FieldSize(1), QLatin1Char(' '));
        for (const auto &term : kTerms) {
            codes.Append();
            codes.SetFieldText(1, element);
            codes.SetFieldText(2, QString::fromLatin1(term[0]));
            codes.SetFieldText(3, QString::fromUtf8(term[1]));
            codes.SetFieldText(4, QString::fromUtf8(term[2]));
            codes.Post();
        }
        return true;
    } catch (const DbaseError &) {
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// A new installation has no users yet: everyone may use and change
// everything until the administrator sets the rights in the rights window.
bool WriteDefaultRightsFile(const QString &directory, const QString &fileName)
{
    const QString folder = Resolve(directory, QStringLiteral("RIGHTS"));
    if (!QDir().mkpath(folder))
        return false;
    const QString path = Resolve(IncludeTrailingPathDelimiter(folder), fileName);
    // An existing rights file is kept, so rights that were already set are not opened up again by
    // this default.
    if (QFileInfo::exists(path))
        return true;
    plonix::ini::IniFile rights(path);
    for (const QString &key : RightsKeys())
        rights.WriteString(DefaultRightsSection, key, QStringLiteral("W"));
    // The entries are written out here, and the result tells whether that worked; the writes above
    // return nothing that is looked at.
    return rights.UpdateFile().IsOk();
}

}  // namespace

// Builds a complete data directory: folders, dictionary, tables, version, delivery terms, layouts
// and rights, in that order, since the later steps fill tables that the earlier ones make. The
// first failure ends it with a reason in *error. What was made up to then stays on disk, and
// because DBFS.DBF may be among it, a second attempt on the same directory can be refused.
bool CreateDataDirectory(const QString &dataDirectory, const QString &dictionaryFolder, QString *error,
                         TMakerProgram program, bool standardLayouts)
{
    QString directory;
    try {
        directory = plonix::os::LinuxPathFromSetting(dataDirectory);
    } catch (const plonix::os::WindowsPathError &windowsPath) {
        return TableMakerFail(error, windowsPath.Message());
    }
    if (directory.isEmpty())
        return TableMakerFail(error, QStringLiteral("Geen datadirectory opgegeven."));
    directory = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(directory));
    const QString dbfs = Resolve(directory, QStringLiteral("DBFS.DBF"));
    // The dictionary file marks a directory that is in use. The test comes before anything is
    // written, so existing data is not touched.
    if (QFileInfo::exists(dbfs))
        return TableMakerFail(error, QStringLiteral("De datadirectory ") + directory +
                                         QStringLiteral(" bestaat al (DBFS.DBF is aanwezig); er wordt niets overschreven."));
    const QStringList files = DictionaryTextFiles(dictionaryFolder);
    // Checked before the directory is made, so a wrong dictionary folder leaves no empty data
    // directory behind.
    if (files.isEmpty())
        return TableMakerFail(error, QStringLiteral("Geen woordenboekbestanden (*.txt) gevonden in ") + dictionaryFolder);
    if (!QDir().mkpath(directory))
        return TableMakerFail(error, QStringLiteral("De map ") + directory + QStringLiteral(" kan niet worden aangemaakt."));

    try {
        const TGlobalsQZT folders(directory);
        QString folderError;
        if (!folders.CreateMissingFolders(&folderError))
            return TableMakerFail(error, folderError);
        for (const QString &folder : {folders.ExcelDir, folders.PhotoDir, folders.PlonixEdiDir, folders.ZunoCommDir,
                                      folders.ZunoCommDataDir, folders.ImportDir, folders.ExportDir,
                                      folders.ConversionDir}) {
            if (!QDir().mkpath(folder))
                return TableMakerFail(error, QStringLiteral("De map ") + folder + QStringLiteral(" kan niet worden aangemaakt."));
        }
        BuildDictionaryTable(files, directory + QStringLiteral("DBFS.DBF"));
    } catch (const EGlobalsError &e) {
        return TableMakerFail(error, e.Message());
    } catch (const EDictionaryText &e) {
        return TableMakerFail(error, e.Message());
    } catch (const DbaseError &e) {
        return TableMakerFail(error, QStringLiteral("Het woordenboek ") + e.File() + QStringLiteral(" kan niet worden geschreven."));
    }

    // From here the global directory and dictionary are those of the new installation, which is
    // what the table maker works with. The scope is declared before the maker, so the maker is
    // gone before the old values return.
    TDataDirectoryScope scope(directory);
    TheDictionaryTable = OpenDictionaryAt(directory);
    if (!TheDictionaryTable)
        return TableMakerFail(error, QStringLiteral("Het woordenboek ") + dbfs + QStringLiteral(" kan niet worden geopend."));
    TDbfsMkr maker(program);
    // Without questions and without force: the directory is new, so the tables are missing and get
    // made for that reason.
    const bool ran = maker.CreateAllTables(false, false, false);
    QStringList lines;
    maker.LoadTableNames(lines);
    QStringList missing;
    // The result of the run is not enough. A table without field definitions, for instance, is
    // passed over with a message and without a stop, and the run still ends well. So each table of
    // the dictionary is looked for on disk, and the missing ones are named in the error.
    for (const QString &name : NamesOfList(lines)) {
        if (!TableMakerIsFile(Resolve(TableDirectory(name), name + QStringLiteral(".DBF"))))
            missing.append(name);
    }
    if (!ran || !missing.isEmpty())
        return TableMakerFail(error, QStringLiteral("Niet alle bestanden zijn aangemaakt in ") + directory +
                                         (missing.isEmpty() ? QString() : QStringLiteral(": ") + missing.join(QStringLiteral(", "))));
    if (!StampDataVersion(directory))
        return TableMakerFail(error, QStringLiteral("De gegevensversie kan niet worden vastgelegd in ") + directory +
                                         QStringLiteral("INSTEL.DBF"));
    if (!SeedDeliveryTermCodes(directory))
        return TableMakerFail(error, QStringLiteral("De leveringscondities kunnen niet worden vastgelegd in ") + directory +
                                         QStringLiteral("EDIDEF.DBF"));
    if (standardLayouts) {
        QString layoutError;
        // Comes after the tables, because the layouts are stored as records in two of them. The
        // texts are read from the same folder as the dictionary.
        if (!InstallStandardLayouts(directory, dictionaryFolder, &layoutError))
            return TableMakerFail(error, layoutError);
    }
    // Two rights files are written, both with the same full rights for every key.
    for (const QString &rightsFile : {QStringLiteral("PlonixKweker.URG"), QStringLiteral("PlonixKweker_PDA.URG")}) {
        if (!WriteDefaultRightsFile(directory, rightsFile))
            return TableMakerFail(error, QStringLiteral("Het rechtenbestand ") + rightsFile +
                                             QStringLiteral(" kan niet worden geschreven in ") + directory +
                                             QStringLiteral("RIGHTS"));
    }
    return true;
}
