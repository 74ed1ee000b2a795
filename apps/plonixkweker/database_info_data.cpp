/*
 * Lists the tables and fields of the data dictionary, shows one dBASE table row by row and writes
 * a value into chosen rows. OpenTable puts the table on its first index and Reload walks it once,
 * keeping the record numbers; a row is from then on a position in that list. Cell reads a record
 * when asked and holds the last row read. FillField turns rows back into record numbers, writes,
 * and reloads, so row numbers held from before may point to other records.
 */
#include "apps/plonixkweker/database_info_data.h"

#include "core/general/text_functions.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "platform/dbase/dbase_error.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

using plonix::dbase::DbaseError;
using plonix::dbase::ErrorCode;
using plonix::dbase::FieldKind;

namespace {

// Handed to EditWithRetry for one record at a time, so it does not limit the length of a whole
// fill.
constexpr int kEditTimeoutMs = 2000;

// Opened afresh for a call and closed when the caller drops it. A failing Open throws, and
// TableNames and FieldNames let that pass to their caller.
std::unique_ptr<TDbfTb> OpenDictionary(const QString &directory)
{
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(directory);
    table->SetTableName(QStringLiteral("DBFS.DBF"));
    table->Open();
    return table;
}

// A set has no order, hence the sort. QString compares by character code, so capitals come before
// small letters and names that differ in case stay separate.
QStringList SortedUnique(const QSet<QString> &names)
{
    QStringList list(names.begin(), names.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

QString DatabaseErrorText(const std::exception &error)
{
    // The pointer form of the cast gives null for another kind of exception instead of throwing.
    const auto *database = dynamic_cast<const DbaseError *>(&error);
    if (database == nullptr) {
        return QString::fromUtf8(error.what());
    }
    // The folder is left out: "/data/DBFS.DBF" is reported as "DBFS.DBF".
    const QString file = QFileInfo(database->File()).fileName();
    switch (database->Code()) {
    case ErrorCode::FileNotFound:
        return QStringLiteral("Bestand ") + file + QStringLiteral(" niet gevonden");
    case ErrorCode::AccessDenied:
        return QStringLiteral("Geen toegang tot bestand ") + file;
    case ErrorCode::TableInUse:
        return QStringLiteral("Bestand ") + file + QStringLiteral(" is in gebruik");
    case ErrorCode::RecordLocked:
        return QStringLiteral("Record van ") + file
            + QStringLiteral(" is in gebruik op een ander station");
    case ErrorCode::TableDamaged:
    case ErrorCode::MemoDamaged:
        return QStringLiteral("Bestand ") + file + QStringLiteral(" is beschadigd");
    case ErrorCode::IndexMissing:
    case ErrorCode::IndexDamaged:
        return QStringLiteral("Index van ") + file
            + QStringLiteral(" ontbreekt of is beschadigd; herindexeer het bestand");
    case ErrorCode::FieldNotFound:
        return QStringLiteral("Veld niet gevonden in ") + file;
    case ErrorCode::InvalidValue:
        return QStringLiteral("Waarde past niet in het veld van ") + file;
    // Kinds without a sentence of their own show the engine's reason, so a new error code still
    // gives a usable line.
    default:
        return QStringLiteral("Fout in bestand ") + file + QStringLiteral(": ")
            + database->Reason();
    }
}

// ---- TdmPlonixKweker ---------------------------------------------------------------

namespace {
// Not owned here: replacing the pointer frees nothing, so the maker must set it to null before it
// frees the module.
TdmPlonixKweker *g_mainDataModule = nullptr;
}  // namespace

TdmPlonixKweker *dmPlonixKweker() { return g_mainDataModule; }

void SetMainDataModule(TdmPlonixKweker *module) { g_mainDataModule = module; }

TdmPlonixKweker::TdmPlonixKweker()
    : m_params { QStringLiteral("PATH="), QStringLiteral("DEFAULT DRIVER=PARADOX"),
        QStringLiteral("ENABLE BCD=FALSE") }
{
}

// From the three starting parameters the empty "PATH=" goes and the filled one is added at the
// end, leaving the driver, the BCD setting and the path. A second call replaces that path again
// rather than adding another.
void TdmPlonixKweker::DataModuleCreate()
{
    for (qsizetype i = m_params.size() - 1; i >= 0; --i) {
        if (m_params[i].contains(QLatin1String("PATH="))) {
            m_params.removeAt(i);
            break;
        }
    }
    m_params.append(QStringLiteral("PATH=") + DataDirectory);
}

// Searches from the back, as DataModuleCreate does. For "PATH=/data" the text is found at 0 and
// the result starts at 5, the length of "PATH=", giving "/data"; without such a parameter the
// result is empty.
QString TdmPlonixKweker::Path() const
{
    for (qsizetype i = m_params.size() - 1; i >= 0; --i) {
        const qsizetype at = m_params[i].indexOf(QLatin1String("PATH="));
        if (at >= 0) {
            return m_params[i].mid(at + 5);
        }
    }
    return QString();
}

// ---- TDatabaseInfoData ---------------------------------------------------------------

TDatabaseInfoData::TDatabaseInfoData(const QString &dataDirectory)
    : m_dataDirectory(dataDirectory)
{
}

TDatabaseInfoData::~TDatabaseInfoData() = default;

// Worked out at each call, so without a folder of its own the object follows a later change of
// DataDirectory.
QString TDatabaseInfoData::Directory() const
{
    return m_dataDirectory.isEmpty() ? DataDirectory : m_dataDirectory;
}

QStringList TDatabaseInfoData::TableNames() const
{
    std::unique_ptr<TDbfTb> dictionary = OpenDictionary(Directory());
    plonix::dbase::DbfTable &engine = dictionary->Engine();
    QSet<QString> names;
    for (engine.First(); !engine.Eof(); engine.Next()) {
        const QString name = dictionary->GetFieldText(kDbfsBestNaam).trimmed();
        if (!name.isEmpty()) {
            names.insert(name);
        }
    }
    return SortedUnique(names);
}

QStringList TDatabaseInfoData::FieldNames(const QString &tableName) const
{
    const QString wanted = tableName.trimmed();
    std::unique_ptr<TDbfTb> dictionary = OpenDictionary(Directory());
    plonix::dbase::DbfTable &engine = dictionary->Engine();
    QSet<QString> names;
    for (engine.First(); !engine.Eof(); engine.Next()) {
        // Blanks are cut and case is ignored here, so "prod" finds the records of "PROD ".
        if (dictionary->GetFieldText(kDbfsBestNaam).trimmed().compare(wanted, Qt::CaseInsensitive)
            != 0) {
            continue;
        }
        // Only field records name fields; the others hold index names and
        // the table's directory key, which cannot be filled.
        if (!dictionary->GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('F'))) {
            continue;
        }
        const QString name = dictionary->GetFieldText(kDbfsDivNaam).trimmed();
        if (!name.isEmpty()) {
            names.insert(name);
        }
    }
    return SortedUnique(names);
}

bool TDatabaseInfoData::OpenTable(const QString &tableName, QString *error)
{
    // The old table is let go before the new one is tried, so a failure leaves no rows, key fields
    // or cached cells of the previous table.
    m_table.reset();
    m_records.clear();
    m_keyFields.clear();
    m_cachedRow = -1;
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(Directory());
    table->SetTableName(tableName.trimmed() + QStringLiteral(".DBF"));
    try {
        table->Open();
        // Index numbers count from 1. Without an index the key fields stay empty and the rows
        // follow the record order.
        if (table->IndexCount() > 0) {
            table->SetIndexNr(1);
            m_keyFields = KeyFieldsOfExpression(table->IndexExpression());
        }
    } catch (const std::exception &failure) {
        if (error != nullptr) {
            *error = DatabaseErrorText(failure);
        }
        return false;
    }
    m_table = std::move(table);
    // Reload reads through m_table, so the table has to be moved there first.
    Reload();
    return true;
}

QString TDatabaseInfoData::TableFileName() const
{
    return m_table ? m_table->TableName() : QString();
}

void TDatabaseInfoData::Reload()
{
    m_records.clear();
    m_cachedRow = -1;
    if (!m_table) {
        return;
    }
    plonix::dbase::DbfTable &engine = m_table->Engine();
    // Brings the engine up to date before the count and the walk, which both depend on it.
    engine.Refresh();
    m_records.reserve(engine.RecordCount());
    for (engine.First(); !engine.Eof(); engine.Next()) {
        m_records.push_back(engine.RecNo());
    }
}

int TDatabaseInfoData::ColumnCount() const { return m_table ? m_table->FieldCount() : 0; }

// Columns count from 0 in the grid and from 1 in the table, hence the plus one; column 0 is field
// 1.
QString TDatabaseInfoData::ColumnName(int column) const
{
    return m_table && column >= 0 && column < ColumnCount() ? m_table->FieldName(column + 1)
                                                            : QString();
}

int TDatabaseInfoData::ColumnWidth(int column) const
{
    return m_table && column >= 0 && column < ColumnCount() ? m_table->FieldSize(column + 1) : 0;
}

// Dbase records are numbered from 1, so 0 can stand for a row that does not exist.
std::uint32_t TDatabaseInfoData::RecordNumber(int row) const
{
    return row >= 0 && row < RowCount() ? m_records[std::size_t(row)] : 0;
}

// Expects an open table and a valid row, which Cell has checked. When GoTo fails the cells stay
// empty and the row remains cached as blank.
void TDatabaseInfoData::ReadRow(int row) const
{
    m_cachedRow = row;
    m_cachedCells.clear();
    plonix::dbase::DbfTable &engine = m_table->Engine();
    if (!engine.GoTo(m_records[std::size_t(row)])) {
        return;
    }
    for (int n = 1; n <= m_table->FieldCount(); ++n) {
        // The engine counts fields from 0, the table object from 1; both are used in this loop.
        switch (engine.Kind(n - 1)) {
        case FieldKind::Memo:
            m_cachedCells.append(engine.GetMemoText(n - 1));
            break;
        case FieldKind::Blob:
            m_cachedCells.append(
                engine.GetMemo(n - 1).isEmpty() ? QString() : QStringLiteral("(Blob)"));
            break;
        case FieldKind::String:
            m_cachedCells.append(TrimRightSpaces(m_table->GetFieldText(n)));
            break;
        default:
            // Numbers come right-aligned in their width.
            m_cachedCells.append(m_table->GetFieldText(n).trimmed());
            break;
        }
    }
}

QString TDatabaseInfoData::Cell(int row, int column) const
{
    if (!m_table || row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) {
        return QString();
    }
    // Asking for the cells of one row in turn reads its record once; going back to an earlier row
    // reads it again.
    if (row != m_cachedRow) {
        try {
            ReadRow(row);
        } catch (const std::exception &) {
            // A record that cannot be read shows blank; the next read tries again.
            m_cachedRow = -1;
            return QString();
        }
    }
    return m_cachedCells.value(column);
}

// "UPPER(NAAM)+CODE" becomes "UPPER(NAAM);CODE", then "NAAM);CODE" and at last "NAAM;CODE".
QString TDatabaseInfoData::KeyFieldsOfExpression(const QString &expression)
{
    QString keys = expression;
    keys.replace(QLatin1Char('+'), QLatin1Char(';'));
    keys.remove(QStringLiteral("UPPER("), Qt::CaseInsensitive);
    keys.remove(QLatin1Char(')'));
    return keys;
}

int TDatabaseInfoData::FillField(
    const std::vector<int> &rows, const QString &fieldName, const QString &value)
{
    if (!m_table) {
        return 0;
    }
    plonix::dbase::DbfTable &engine = m_table->Engine();
    // Moves the engine's index to the table's count from 1: index 0 gives field 1, and -1 gives 0,
    // which is refused below.
    const int field = engine.FieldIndex(fieldName) + 1;
    if (field < 1) {
        throw DbaseError(
            ErrorCode::FieldNotFound, m_table->FilePath(), QStringLiteral("no field ") + fieldName);
    }
    // The record numbers first: each write may move rows in the index order.
    std::vector<std::uint32_t> records;
    for (int row : rows) {
        if (row >= 0 && row < RowCount()) {
            records.push_back(m_records[std::size_t(row)]);
        }
    }
    int written = 0;
    try {
        for (std::uint32_t record : records) {
            // A record that is gone or marked deleted is passed over and not counted.
            if (!engine.GoTo(record) || engine.IsDeleted()) {
                continue;
            }
            m_table->EditWithRetry(kEditTimeoutMs);
            try {
                m_table->SetFieldText(field, value);
                m_table->Post();
            } catch (...) {
                // Gives up the open edit before the error travels on, so the record is not left
                // half changed.
                m_table->Cancel();
                throw;
            }
            ++written;
        }
    } catch (...) {
        // Records written earlier in the run stay written and may have moved in the index, so the
        // rows are read again on failure too.
        Reload();
        throw;
    }
    Reload();
    return written;
}
