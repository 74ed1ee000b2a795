/*
 * Builds the list of package switches by joining two tables and writes a changed switch back. Load
 * walks the dictionary for the records that describe PAKKET, derives a field number from each
 * record kind and reads that field from the first package record, the only one used. Toggle takes
 * an index into the sorted rows, so Load must have run before it, and ends by loading again.
 */
#include "apps/plonixkweker/package_settings_data.h"

#include "apps/plonixkweker/database_info_data.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "masters/package_switches.h"

#include <algorithm>
#include <memory>

namespace {

const QString kPackageTable = QStringLiteral("PAKKET");

// The caller owns the table, which stands on its first record, or at Eof when it is empty.
std::unique_ptr<TDbfTb> OpenShared(const QString &directory, const QString &fileName)
{
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(directory);
    table->SetTableName(fileName);
    table->Open();
    table->First();
    return table;
}

// Field N of the package record with its trailing blanks removed, as the
// record is read field by field; empty without record or field.
QString StoredSwitch(TDbfTb &package, int field)
{
    if (field < 1 || field > package.FieldCount()) {
        return QString();
    }
    return TrimRightSpaces(GetPackageSetting(&package, field));
}

} // namespace

TPakketInstData::TPakketInstData(const QString &dataDirectory)
    : m_dataDirectory(dataDirectory)
{
}

// Worked out at each call, so an object made without a directory follows the value DataDirectory
// has at that moment.
QString TPakketInstData::Directory() const
{
    return m_dataDirectory.isEmpty() ? DataDirectory : m_dataDirectory;
}

int TPakketInstData::FieldNumberOf(const QString &srtRec)
{
    if (!srtRec.startsWith(QLatin1Char('F'), Qt::CaseInsensitive) || srtRec.size() < 4) {
        return 0;
    }
    bool ok = false;
    // "F010" gives "010" and so 10, read as decimal despite the leading zero. "F01" is too short,
    // "F1A2" is no number and "F000" is below 1: all three give 0.
    const int number = srtRec.mid(1, 3).toInt(&ok);
    return ok && number >= 1 ? number : 0;
}

bool TPakketInstData::Load(QString *error)
{
    // Clearing here invalidates references a caller still holds from Rows(); Toggle comes through
    // here too.
    m_rows.clear();
    try {
        std::unique_ptr<TDbfTb> dictionary = OpenShared(Directory(), QStringLiteral("DBFS.DBF"));
        std::unique_ptr<TDbfTb> package = OpenShared(Directory(), QStringLiteral("PAKKET.DBF"));
        plonix::dbase::DbfTable &engine = dictionary->Engine();
        for (engine.First(); !engine.Eof(); engine.Next()) {
            if (dictionary->GetFieldText(kDbfsBestNaam)
                    .trimmed()
                    .compare(kPackageTable, Qt::CaseInsensitive)
                != 0) {
                continue;
            }
            const QString kind = TrimRightSpaces(dictionary->GetFieldText(kDbfsSrtRec));
            if (kind == QLatin1String("A")) {
                continue;
            }
            TPackageSwitchRow row;
            row.srtRec = kind;
            row.description = TrimRightSpaces(dictionary->GetFieldText(kDbfsOmschryvin));
            const int field = FieldNumberOf(kind);
            // A record kind without a field number, or with one past the last field, is still
            // listed, but as off.
            row.value = field >= 1 && StoredSwitch(*package, field).trimmed() == QLatin1String("J");
            m_rows.push_back(row);
        }
    } catch (const std::exception &failure) {
        // Drops the rows gathered before the failure, so that a caller never sees half a list.
        m_rows.clear();
        if (error != nullptr) {
            *error = DatabaseErrorText(failure);
        }
        return false;
    }
    // Compared as text, which puts "F002" before "F010" thanks to the leading zeros; equal kinds
    // keep their dictionary order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
        [](const TPackageSwitchRow &a, const TPackageSwitchRow &b) { return a.srtRec < b.srtRec; });
    return true;
}

bool TPakketInstData::Toggle(int row)
{
    if (row < 0 || row >= int(m_rows.size())) {
        return false;
    }
    const int field = FieldNumberOf(m_rows[std::size_t(row)].srtRec);
    if (field < 1) {
        return false;
    }
    {
        // The inner block destroys this table object before Load opens PAKKET.DBF again.
        std::unique_ptr<TDbfTb> package = OpenShared(Directory(), QStringLiteral("PAKKET.DBF"));
        if (package->Eof() || field > package->FieldCount()) {
            return false;
        }
        // Read afresh rather than taken from m_rows: if the field became "J" since the last load,
        // "N" is written even though the row still says off. A blank field becomes "J".
        const QString stored = StoredSwitch(*package, field);
        SetPackageSetting(package.get(), field,
            stored == QLatin1String("J") ? QStringLiteral("N") : QStringLiteral("J"));
    }
    Load();
    return true;
}
