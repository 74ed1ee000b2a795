#pragma once

// What the database information window works with: the main data module
// (TdmPlonixKweker, the named database of the data directory), the table
// and field names of the data dictionary, one dBASE table of the data
// directory read row by row, and "Veld vullen", which writes a value into
// one field of chosen records.
//
// The table is read in the order of its first index (record order when it
// has none); only the record numbers of that order are kept, and a row's
// fields are read when it is asked for, so a large table opens quickly.
// The chosen rows are written by their record numbers, which name each
// record exactly even when keys repeat. Window thread only.

#include "core/tables/dbf_table.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

// The main data module: the database "PlonixKweker" on the data directory.
// The dBASE tables of this system are opened by folder, so nothing opens
// through it; it keeps the parameters the newer windows read.
// A Dutch line for a failure of the table layer: the engine's error by its
// kind with the file concerned, any other error by its own text.
QString DatabaseErrorText(const std::exception &error);

class TdmPlonixKweker {
public:
    TdmPlonixKweker();

    // Removes the last parameter that holds "PATH=" and adds "PATH=" + the
    // data directory.
    void DataModuleCreate();
    QString DatabaseName() const { return QStringLiteral("PlonixKweker"); }
    const QStringList &Params() const { return m_params; }
    // The folder after "PATH=" of the last such parameter.
    QString Path() const;

private:
    QStringList m_params;
};

// The program's one main data module; none before the main block (or
// Execute) made it and after it was freed. The maker owns it.
TdmPlonixKweker *dmPlonixKweker();
void SetMainDataModule(TdmPlonixKweker *module);

class TDatabaseInfoData {
public:
    // The data directory; DataDirectory when empty.
    explicit TDatabaseInfoData(const QString &dataDirectory = QString());
    ~TDatabaseInfoData();
    TDatabaseInfoData(const TDatabaseInfoData &) = delete;
    TDatabaseInfoData &operator=(const TDatabaseInfoData &) = delete;

    QString Directory() const;

    // The dictionary's table names: every non-blank BESTNAAM once, sorted.
    QStringList TableNames() const;
    // The field names (DIVNAAM) of the table's records, each once, sorted.
    QStringList FieldNames(const QString &tableName) const;

    // Closes the table shown and opens name + ".DBF" of the data directory
    // on its first index. False, with the engine's reason, when it cannot be
    // opened; then no table is shown.
    bool OpenTable(const QString &tableName, QString *error = nullptr);
    bool IsOpen() const { return m_table != nullptr; }
    // The file name shown ("DBFS.DBF").
    QString TableFileName() const;
    // Reads the order of the rows again (after a write).
    void Reload();

    int RowCount() const { return int(m_records.size()); }
    int ColumnCount() const;
    QString ColumnName(int column) const;
    // The width of the column's field in characters.
    int ColumnWidth(int column) const;
    QString Cell(int row, int column) const;
    std::uint32_t RecordNumber(int row) const;
    // The grid's key fields: the first index's expression with "+" turned
    // into ";" and "UPPER(" and ")" removed; empty without an index.
    QString KeyFields() const { return m_keyFields; }
    static QString KeyFieldsOfExpression(const QString &expression);

    // Writes the value, as it stands, into the named field of the rows, in
    // the order given; a row that no longer exists is skipped. Returns the
    // number written. A failing write stops with the database error (the
    // records before it stay written); an unknown field raises it at once.
    int FillField(const std::vector<int> &rows, const QString &fieldName, const QString &value);

private:
    void ReadRow(int row) const;

    QString m_dataDirectory;
    std::unique_ptr<TDbfTb> m_table;
    std::vector<std::uint32_t> m_records;
    QString m_keyFields;
    mutable int m_cachedRow = -1;
    mutable QStringList m_cachedCells;
};
