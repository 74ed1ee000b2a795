/*
 * Runs the ground work of a take-over: derives the folder tree from the data directory, opens the
 * tables it needs, reads the export files into memory and writes records to DBF tables.
 * Constructing the module creates folders and opens tables; the required folders and files are
 * checked by separate calls, to be made before reading starts. Read sets are kept by file name and
 * refilled on each read. Cancelling a progress display sets an abort flag in the module, which the
 * line loops look at. Set-up faults end the run with ETakeOverError, while a record or value that
 * cannot be stored is logged and counted so that the run can go on.
 */
#include "takeover/order_assist_module.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company.h"
#include "platform/dbase/dbase_error.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char *const kTablesNotOpenedText = "PlonixKweker tabellen konden niet geopend worden. Import is mislukt.";

QString Folder(const QString &base, const QString &name)
{
    return IncludeTrailingPathDelimiter(plonix::os::ResolvePath(base, name));
}

} // namespace

// The tree hangs on two levels above the data directory. For C:/App/Firma/Data the parent is
// C:/App/Firma, which gets Excel and Foto, and the root is C:/App, which gets ZunoComm, Edi,
// Import, Export and Conversie. Nested folders are built from fields filled earlier, so the order
// of the assignments matters.
TTakeOverFolders TakeOverFoldersOf(const QString &dataDirectory)
{
    TTakeOverFolders f;
    f.data = IncludeTrailingPathDelimiter(QDir::cleanPath(QFileInfo(dataDirectory).absoluteFilePath()));
    // cleanPath takes off the trailing delimiter first. With it still there, absolutePath would
    // give the data folder itself instead of the folder above it.
    f.parent = IncludeTrailingPathDelimiter(QFileInfo(QDir::cleanPath(f.data)).absolutePath());
    f.excel = Folder(f.parent, QStringLiteral("Excel"));
    f.photos = Folder(f.parent, QStringLiteral("Foto"));
    f.root = IncludeTrailingPathDelimiter(QFileInfo(QDir::cleanPath(f.parent)).absolutePath());
    f.communications = Folder(f.root, QStringLiteral("ZunoComm"));
    f.communicationsData = Folder(f.communications, QStringLiteral("Data"));
    f.edi = Folder(f.root, QStringLiteral("Edi"));
    f.ediData = Folder(f.edi, QStringLiteral("Data"));
    f.receive = Folder(f.ediData, QStringLiteral("In"));
    f.receiveLog = Folder(f.receive, QStringLiteral("Log"));
    f.invalid = Folder(f.receive, QStringLiteral("Ongeldig"));
    f.processedIn = Folder(f.receive, QStringLiteral("Verwerkt"));
    f.send = Folder(f.ediData, QStringLiteral("Uit"));
    f.processedOut = Folder(f.send, QStringLiteral("Verwerkt"));
    f.import = Folder(f.root, QStringLiteral("Import"));
    f.exportFolder = Folder(f.root, QStringLiteral("Export"));
    f.conversie = Folder(f.root, QStringLiteral("Conversie"));
    return f;
}

namespace {

// The folders in the order they are created and checked (Excel and photos
// are created but not required).
QStringList CheckedFolders(const TTakeOverFolders &f)
{
    // mkpath makes missing parents by itself, so for the check this order mainly decides which
    // missing folder is named first.
    return { f.data, f.parent, f.root, f.communications, f.communicationsData, f.edi, f.ediData, f.receive,
        f.receiveLog, f.invalid, f.processedIn, f.send, f.processedOut, f.import, f.exportFolder, f.conversie };
}

// The list drives both the opening and the id map, so Table() can only find names that stand here.
const QStringList kModuleTables = { QStringLiteral("RELATIE"), QStringLiteral("ORDREG"), QStringLiteral("PROD"),
    QStringLiteral("PAKKET"), QStringLiteral("VBNPROD"), QStringLiteral("BEDRF"), QStringLiteral("INSTEL"),
    QStringLiteral("LOCATIE"), QStringLiteral("LOCBLOC"), QStringLiteral("VBNSCD") };

} // namespace

// The folders are fixed here from the value DataDirectory has now. When the tables do not open the
// constructor throws, so there is no module without its tables.
TdmOrderAssist::TdmOrderAssist(QObject *ownerForm)
    : m_ownerForm(ownerForm)
    , m_folders(TakeOverFoldersOf(DataDirectory))
    , m_tables(std::make_unique<TDbList>())
{
    // Creation errors are not reported here: the run checks the folders
    // before it reads or writes anything.
    QStringList all = CheckedFolders(m_folders);
    all << m_folders.excel << m_folders.photos;
    for (const QString &folder : all) {
        QDir().mkpath(folder);
    }
    std::vector<TTableSpec> specs;
    for (const QString &name : kModuleTables) {
        specs.emplace_back(name);
    }
    bool opened = false;
    // An exception and a false result are treated alike: callers get the same ETakeOverError, and
    // the text of the exception is not passed on.
    try {
        opened = OpenDbfTbls(ownerForm, specs, false, *m_tables);
    } catch (const std::exception &) {
        opened = false;
    }
    if (!opened) {
        throw ETakeOverError(QString::fromUtf8(kTablesNotOpenedText));
    }
    for (const QString &name : kModuleTables) {
        m_tableIds.insert(name, TableIdOf(name));
    }
    // The folder is filled in only when INSTEL.DBF is there at this moment; a file that appears
    // later is not noticed.
    const QString instel = plonix::os::ResolvePath(m_folders.communicationsData, QStringLiteral("INSTEL.DBF"));
    if (QFileInfo(instel).isFile()) {
        m_communicationsInstelFolder = m_folders.communicationsData;
    }
}

TdmOrderAssist::~TdmOrderAssist() = default;

// The name must be spelled as in kModuleTables, capitals included. An unknown name and an id
// without a table both throw.
TDbfTb &TdmOrderAssist::Table(const QString &name)
{
    const auto found = m_tableIds.constFind(name);
    TDbfTb *table = found == m_tableIds.constEnd() ? nullptr : m_tables->GetTable(found.value());
    if (table == nullptr) {
        throw ETakeOverError(QString::fromUtf8(kTablesNotOpenedText));
    }
    return *table;
}

// Stops at the first folder that is missing, or whose path turns out to be a file. This is where a
// folder that the constructor could not create comes to light.
void TdmOrderAssist::CheckRequiredFolders() const
{
    for (const QString &folder : CheckedFolders(m_folders)) {
        if (!QFileInfo(folder).isDir()) {
            throw ETakeOverError(QStringLiteral("De map %1 is niet aangetroffen.").arg(folder));
        }
    }
}

QStringList TdmOrderAssist::OrderAssistFileNames()
{
    QStringList names;
    for (const char *name : { "kopr", "naw", "aflc", "verv", "tpty", "trns", "vest", "tpts", "tlt", "tptt", "tptk",
             "prod", "psor", "fust", "srgl", "srgb", "srgs", "srgk", "brfreeks", "stpl", "stvk", "brlo", "veve", "comm",
             "printer", "tltfase", "config", "vgrp", "vgrpprod", "veil" }) {
        names << QString::fromLatin1(name) + QStringLiteral(".txt");
    }
    return names;
}

namespace {

// Only the presence of a file is tested, through the same path the readers use; an empty file
// passes. The first missing name ends the check.
void RequireFiles(const TdmOrderAssist &module, const QStringList &names)
{
    for (const QString &name : names) {
        if (!QFileInfo(module.ExportFilePath(name)).isFile()) {
            throw ETakeOverError(QStringLiteral("Vereist importbestand %1 is niet aangetroffen in map: %2")
                                     .arg(name, module.ConversieFolder()));
        }
    }
}

} // namespace

void TdmOrderAssist::CheckOrderAssistFiles() const { RequireFiles(*this, OrderAssistFileNames()); }

void TdmOrderAssist::CheckTeeltAssistFiles() const
{
    RequireFiles(*this, { QStringLiteral("11005.psm"), QStringLiteral("afzb.txt") });
}

QString TdmOrderAssist::ExportFilePath(const QString &fileName) const
{
    return plonix::os::ResolvePath(m_folders.conversie, fileName);
}

// Gives the set without reading the file, so it is empty until one of the import methods has
// filled it.
TReadSet &TdmOrderAssist::ReadSet(const QString &fileName)
{
    const TExportFileLayout &layout = ExportFileLayout(fileName);
    // Keyed by the layout's own spelling. Layouts are found without regard to case, so KOPR.TXT
    // and kopr.txt share one set.
    auto &slot = m_readSets[layout.fileName];
    if (!slot) {
        slot = std::make_unique<TReadSet>(layout);
    }
    return *slot;
}

// Lines go through Store, so repeated keys replace earlier records. The abort flag is not looked
// at here: the file is read to its end.
TReadSet &TdmOrderAssist::ImportExportFile(const QString &fileName)
{
    TReadSet &set = ReadSet(fileName);
    // Cleared before loading, so when the file cannot be read the set stays empty rather than
    // holding records of an earlier read.
    set.Clear();
    const QStringList lines = LoadExportLines(ExportFilePath(set.Layout().fileName));
    TProgressScope status(set.Layout().statusText, lines.size());
    qint64 position = 0;
    for (const QString &line : lines) {
        set.Store(SplitCommaText(line));
        status.Step(++position, lines.size());
    }
    return set;
}

// The accept function sees the raw items of a line, before conversion and cutting, and decides
// whether it is kept. After an abort the set holds just the lines read so far, so the caller must
// test Aborted() before relying on it.
TReadSet &TdmOrderAssist::ReadWithOwnReader(
    const QString &fileName, const std::function<bool(const QStringList &)> &accept)
{
    TReadSet &set = ReadSet(fileName);
    set.Clear();
    const QStringList lines = LoadExportLines(ExportFilePath(set.Layout().fileName));
    // A run that is already aborted gets an empty set and no progress display.
    if (Aborted()) {
        return set;
    }
    TConversionProgress progress(*this, set.Layout().statusText, lines.size());
    // Without key columns each accepted line becomes a record, duplicates included; giving such a
    // layout a key would turn this into replacement.
    const bool keyed = !set.Layout().keyColumns.isEmpty();
    for (const QString &line : lines) {
        if (Aborted()) {
            break;
        }
        const QStringList items = SplitCommaText(line);
        if (accept(items)) {
            if (keyed) {
                set.Store(items);
            } else {
                set.Append(items);
            }
        }
        // Rejected lines count too, so that the position reaches the total.
        progress.Step();
    }
    return set;
}

TReadSet &TdmOrderAssist::ReadBuyersFile()
{
    return ReadWithOwnReader(QStringLiteral("kopr.txt"), [](const QStringList &) { return true; });
}

TReadSet &TdmOrderAssist::ReadTransactionPartiesFile()
{
    // Letter types 3 and 4 are no sales of the grower's own.
    return ReadWithOwnReader(QStringLiteral("tpty.txt"), [](const QStringList &items) {
        // Position 18 counts from 0, so this is the nineteenth item. A line too short to have it
        // gives an empty text and is kept.
        const QString type = items.value(18);
        return type != QLatin1String("3") && type != QLatin1String("4");
    });
}

TReadSet &TdmOrderAssist::ReadTransactionsFile()
{
    return ReadWithOwnReader(QStringLiteral("trns.txt"), [](const QStringList &) { return true; });
}

TReadSet &TdmOrderAssist::ReadDayStatementFile()
{
    // Lines whose first item is another text, or empty, are dropped.
    return ReadWithOwnReader(
        QStringLiteral("11005.PSM"), [](const QStringList &items) { return items.value(0) == QLatin1String("11005"); });
}

// An unknown carrier gives an empty text too, so the caller cannot tell it from an empty carrier
// number.
QString TdmOrderAssist::CarrierRelationNumber(const QString &carrierNumber) const
{
    if (carrierNumber.isEmpty()) {
        return QString();
    }
    return m_carrierRelations.value(carrierNumber);
}

void TdmOrderAssist::SetCarrierRelationNumber(const QString &carrierNumber, const QString &relationNumber)
{
    m_carrierRelations.insert(carrierNumber, relationNumber);
}

// An empty result means that no number was obtained; the caller must test for it before storing an
// order.
QString TdmOrderAssist::TakeNextOrderNumber()
{
    // Through the company counter and its lock: a second workstation taking
    // order numbers at the same time must never get the same number.
    LogLine(QStringLiteral("Volgend ordernummer ophalen"));
    const QString number = NextCompanySequenceNumber(
        m_ownerForm, CurrentCompanyNumber, QStringLiteral("     1"), 2, QStringLiteral("ORD"));
    if (number.trimmed().isEmpty()) {
        LogLine(QStringLiteral("Volgend ordernummer is niet opgehaald"));
        return QString();
    }
    LogLine(QStringLiteral("Volgend ordernummer opgehaald"));
    // Right-aligned to six positions: 123 becomes three spaces and 123. A number longer than six
    // is not cut.
    return number.trimmed().rightJustified(6, QLatin1Char(' '));
}

void TdmOrderAssist::LogLine(const QString &text) const { WriteLogLine(text); }

// ---- TConversionProgress ----

TConversionProgress::TConversionProgress(TdmOrderAssist &module, const QString &text, qint64 total)
    : m_module(module)
    , m_scope(std::make_unique<TProgressScope>(QStringLiteral("Bezig met ") + text, total))
    , m_total(total)
{
}

TConversionProgress::~TConversionProgress() = default;

// Cancelling only sets the module's flag; the loop that calls Step() must test Aborted() to stop.
void TConversionProgress::Step()
{
    m_scope->Step(++m_position, m_total);
    if (m_scope->Cancelled()) {
        m_module.SetAborted(true);
    }
}

// ---- TTakeOverTable ----

TTakeOverTable::TTakeOverTable(TdmOrderAssist &module, const QString &tableName, const QString &folder)
    : m_module(module)
    , m_table(std::make_unique<TDbfTb>(module.OwnerForm()))
{
    const QString directory = folder.isEmpty() ? DataDirectory : folder;
    m_table->SetDatabaseName(directory);
    m_table->SetTableName(tableName + QStringLiteral(".DBF"));
    if (!m_table->TryOpen()) {
        throw ETakeOverError(QStringLiteral("Tabel %1 kon niet geopend worden in map %2.").arg(tableName, directory));
    }
    // Field numbers start at 1, which leaves 0 free for Field() to mean "not found". Names are
    // stored in capitals, so callers may use either case.
    for (int n = 1; n <= m_table->FieldCount(); ++n) {
        m_fields.insert(m_table->FieldName(n).trimmed().toUpper(), n);
    }
}

// A record begun but not yet applied is cancelled, not posted. Nothing may be thrown out of a
// destructor, as that would end the program.
TTakeOverTable::~TTakeOverTable()
{
    try {
        if (m_table->Active()) {
            m_table->Cancel();
            m_table->Close();
        }
    } catch (...) {
        // Closing a table that failed already changes nothing stored.
    }
}

int TTakeOverTable::Field(const QString &name) const
{
    const int n = m_fields.value(name.toUpper(), 0);
    if (n == 0) {
        throw ETakeOverError(QStringLiteral("Veld %1 ontbreekt in tabel %2.").arg(name, m_table->BaseTableName()));
    }
    return n;
}

int TTakeOverTable::Width(const QString &name) const { return m_table->FieldSize(Field(name)); }

void TTakeOverTable::Append() { m_table->Append(); }

// On false the record is not open for change, so the caller must skip the Set and Apply calls for
// it. The failure is already logged and counted.
bool TTakeOverTable::Edit()
{
    try {
        m_table->EditWithRetry(5000);
        return true;
    } catch (const plonix::dbase::DbaseError &error) {
        ++m_errors;
        m_module.LogLine(QStringLiteral("Record van %1 kon niet gewijzigd worden: %2")
                             .arg(m_table->BaseTableName(), QString::fromStdString(error.what())));
        return false;
    }
}

// Text too long for a string field is cut silently: ABCDEFGH in a width of 6 is stored as ABCDEF.
// Other kinds are passed on uncut, as cutting 12345 to 123 would make it a different value. Use
// SetWhole where a cut text is not acceptable.
void TTakeOverTable::Set(const QString &name, const QString &text)
{
    const int n = Field(name);
    if (m_table->FieldKind(n) == plonix::dbase::FieldKind::String) {
        m_table->SetFieldText(n, text.left(m_table->FieldSize(n)));
    } else {
        m_table->SetFieldText(n, text);
    }
}

QString TTakeOverTable::Get(const QString &name) const { return m_table->GetFieldPadded(Field(name)); }

// Returns the number of failures, 0 or 1, for the caller to add up. The same failure is already in
// m_errors, so adding both counts it twice.
int TTakeOverTable::Apply()
{
    try {
        m_table->Post();
        return 0;
    } catch (const plonix::dbase::DbaseError &error) {
        // An error from Cancel is swallowed so that the failure of Post is still counted and
        // logged below.
        try {
            m_table->Cancel();
        } catch (...) {
            // The record was not stored either way.
        }
        ++m_errors;
        m_module.LogLine(QStringLiteral("Record van %1 kon niet opgeslagen worden: %2")
                             .arg(m_table->BaseTableName(), QString::fromStdString(error.what())));
        return 1;
    }
}

// A value that does not fit leaves the field as it was: 1234.5 with two decimals needs seven
// characters, so in a width of 6 it is logged and counted, not cut.
void TTakeOverTable::SetFixed(const QString &name, double value, int decimals)
{
    const int width = Width(name);
    const QString text = FormatFixed(value, width, decimals);
    if (text.size() > width) {
        ++m_errors;
        m_module.LogLine(QStringLiteral("Waarde %1 past niet in veld %2 van %3.")
                             .arg(text.trimmed(), name, m_table->BaseTableName()));
        return;
    }
    Set(name, text);
}

// Here a value that does not fit shows up as EInvalidNumber from the formatting, before Set is
// reached, so the field again keeps its content.
void TTakeOverTable::SetBlankZero(const QString &name, double value, int decimals)
{
    const int width = Width(name);
    try {
        Set(name, FormatFixedBlankZero(value, width, decimals));
    } catch (const EInvalidNumber &) {
        ++m_errors;
        m_module.LogLine(QStringLiteral("Waarde %1 past niet in veld %2 van %3.")
                             .arg(FormatFixed(value, 0, decimals), name, m_table->BaseTableName()));
    }
}

// Aligns to the right: 42 in a width of 6 gets four leading spaces.
void TTakeOverTable::SetPadded(const QString &name, const QString &text)
{
    Set(name, PadLeft(text, std::uint16_t(Width(name)), QLatin1Char(' ')));
}

void TTakeOverTable::SetZeroPadded(const QString &name, const QString &text)
{
    Set(name, PadLeft(text, std::uint16_t(Width(name)), QLatin1Char('0')));
}

// Not a plain test: a text that is too long is logged and counted on each call, so calling it
// before SetWhole reports the same value twice.
bool TTakeOverTable::Fits(const QString &name, const QString &text)
{
    if (text.size() <= Width(name)) {
        return true;
    }
    ++m_errors;
    m_module.LogLine(QStringLiteral("Waarde %1 past niet in veld %2 van %3 (%4 tekens).")
                         .arg(text, name, m_table->BaseTableName())
                         .arg(Width(name)));
    return false;
}

// Stores the text complete or not at all. This suits codes and keys, where a cut text could equal
// that of another record; on false the field is unchanged.
bool TTakeOverTable::SetWhole(const QString &name, const QString &text)
{
    if (!Fits(name, text)) {
        return false;
    }
    Set(name, text);
    return true;
}

bool TTakeOverTable::SetWholePadded(const QString &name, const QString &text)
{
    if (!Fits(name, text)) {
        return false;
    }
    SetPadded(name, text);
    return true;
}

// The length is tested before the zeros are added: 42 in a width of 6 becomes 000042, while a
// seven-character text is refused.
bool TTakeOverTable::SetWholeZeroPadded(const QString &name, const QString &text)
{
    if (!Fits(name, text)) {
        return false;
    }
    SetZeroPadded(name, text);
    return true;
}
