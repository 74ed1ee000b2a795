#pragma once

// Scratch tables in the user's temporary folder: the selection table
// (TRcSlTb) that remembers which records of another table the user picked
// and in which order, the general temporary table (TTempTb) with given
// character fields and indexes, and the sort table (TSortTb) with numbered
// fields and upper-cased composite indexes for report lines.
//
// Files: each table is named after a placeholder file "<prefix><4 hex>.tmp"
// made by MakeTempFileName; the table is that base name + ".DBF" (with .MDX
// and .DBT beside it) in the same folder, and the placeholder stays while
// the table exists, so no other table takes the name. Prefixes: "RSL" for
// selection tables, "SRT" for sort tables, the caller's for the others.
//
// Lifetime: the object owns its files. Freeing it closes the table and
// removes the placeholder, .DBF, .MDX and .DBT, also when creation failed
// part-way or the caller leaves by an exception; hold the tables in a
// std::unique_ptr. A table that reports ok false must not be used, only freed.
//
// The tables are private to the workstation and opened exclusively; window
// thread only.

#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

class QObject;

// Deletes tablePath + ".DBF", ".MDX" and ".DBT" and the placeholder, each
// when it exists; nothing when the table path is blank.
void DeleteTableFiles(const QString &tempFile, const QString &tablePath);

// The placeholder and the table files of one temporary table, removed when
// this goes.
class TemporaryTableFiles {
public:
    TemporaryTableFiles() = default;
    ~TemporaryTableFiles();
    TemporaryTableFiles(const TemporaryTableFiles &) = delete;
    TemporaryTableFiles &operator=(const TemporaryTableFiles &) = delete;

    // Makes the placeholder; false when no name could be made.
    bool Make(const QString &prefix);
    // The folder, with a trailing "/".
    const QString &Folder() const { return m_folder; }
    // The table's file name: base name + ".DBF".
    QString TableFile() const { return m_baseName + QStringLiteral(".DBF"); }
    const QString &TempFile() const { return m_tempFile; }
    // Folder + base name, without extension.
    const QString &TablePath() const { return m_tablePath; }

private:
    QString m_folder;
    QString m_baseName;
    QString m_tempFile;
    QString m_tablePath;
};

// The selection table for a source table. Its fields are the source's
// first dictionary index's key fields ("SLTLVLD" + source field number, the
// source's widths) and SLVLGNR, the selection's sequence number right-aligned
// in 8; index SLTL1 is on the key fields, SLTL2 on SLVLGNR + the key fields
// (the order of selection). A selected record is one whose key is not
// blank; deselecting blanks it for reuse.
class TRcSlTb : public TDbfTb {
public:
    // Builds and opens the selection table for the table id; ok says whether
    // it is usable. When not: "Selektie-HulpBestand Niet Geopend !".
    TRcSlTb(QObject *owner, bool &ok, int sourceTableId);
    ~TRcSlTb() override;

    // Exact search of a key (fewer values: its leading parts) on SLTL1.
    bool FindSelection(std::span<const QString> keyValues);
    // Selects a key that is not selected and deselects one that is; true when
    // it is selected now. Missing trailing values count as blank.
    virtual bool ToggleSelection(std::span<const QString> keyValues);
    // ToggleSelection with the current record's key of the source table
    // (each key field padded and upper-cased).
    virtual bool ToggleCurrentRecord(const TDbfTb &sourceTable);
    // Stands on the first selected record in the selected index's order and
    // gives its key values (room for KeyPartCount(OwnKey()) values); false
    // when nothing is selected.
    bool FirstSelection(std::span<QString> keyValues);
    int SelectionCount();

    // (n; 1..n): the key fields of this table.
    const TKeyFields &OwnKey() const { return m_ownKey; }
    // (n+1; n+1, 1..n): the sequence number followed by the key fields.
    const TKeyFields &OrderKey() const { return m_orderKey; }
    // (n; the source's field numbers): where the key lies in the source.
    const TKeyFields &SourceKey() const { return m_sourceKey; }
    int SelectionFieldCount() const { return m_fieldCount; }
    int SequenceCounter() const { return m_sequenceCounter; }
    const QString &TempFileName() const { return m_files.TempFile(); }
    QString TableFilePath() const { return m_files.TablePath() + QStringLiteral(".DBF"); }

private:
    friend void ClearSelection(TRcSlTb *selection);
    bool Build(int sourceTableId);
    bool CurrentIsSelected() const;

    TemporaryTableFiles m_files;
    TKeyFields m_ownKey{0};
    TKeyFields m_orderKey{0};
    TKeyFields m_sourceKey{0};
    TStrList m_workList;
    int m_sequenceCounter = 0;
    int m_fieldCount = 0;
};

// Deselects everything and sets the sequence counter back to 0; index 1
// stays selected. Nothing for none.
void ClearSelection(TRcSlTb *selection);

class TTempTb : public TDbfTb {
public:
    // Makes the temporary name and sets the location. With makeTable:
    // creates the table (exclusive) with character fields, fieldNames[i] of
    // fieldWidths[i] as far as both lists go, and with makeIndexes as well
    // the indexes indexNames[i] on indexExpressions[i] as far as both go,
    // the first one selected. The table is not opened. Any failure leaves ok
    // false.
    TTempTb(QObject *owner, bool &ok, bool makeIndexes, bool makeTable, std::span<const int> fieldWidths,
            const QStringList &indexExpressions, const QStringList &indexNames, const QStringList &fieldNames,
            const QString &prefix);
    ~TTempTb() override;

    const QString &TempFileName() const { return m_files.TempFile(); }
    // Folder + base name, without extension.
    const QString &TablePath() const { return m_files.TablePath(); }

private:
    TemporaryTableFiles m_files;
};

// The sort table: fields VELD0001, VELD0002, ... of the given widths; index
// groups as one flat array (a count c, then c field numbers, then the next
// count ...; a count is cut to the elements that remain). A group with at
// least one valid field number (1 to the number of widths) makes the index
// "SLTL" + its number in four digits on "UPPER(" + the VELD names of its
// valid fields joined by "+" + ")"; invalid numbers are skipped. The first
// index is selected and the table is open. When it cannot be made or opened:
// "Het Sorteerbestand kon Niet worden Gemaakt / Geopend" and ok false.
class TSortTb : public TTempTb {
public:
    TSortTb(QObject *owner, bool &ok, std::span<const int> indexGroups, std::span<const int> fieldWidths);

private:
    struct Layout {
        QStringList fieldNames;
        QStringList indexNames;
        QStringList indexExpressions;
    };
    static Layout SortLayout(std::span<const int> indexGroups, int fieldCount);
    TSortTb(QObject *owner, bool &ok, const Layout &layout, std::span<const int> fieldWidths);
};

// A TTempTb, or none when it could not be made.
std::unique_ptr<TTempTb> NewTempTable(QObject *owner, const QString &prefix, bool makeIndexes, bool makeTable,
                                      std::span<const int> fieldWidths, const QStringList &indexExpressions,
                                      const QStringList &indexNames, const QStringList &fieldNames);
// NewTempTable with the application as owner; `prefixAndTablePath` holds the
// prefix on entry. On success the placeholder's path and the table path
// without extension come back in the two texts.
std::unique_ptr<TTempTb> CreateTempTable(QString &tempFile, QString &prefixAndTablePath, bool makeIndexes,
                                         bool makeTable, std::span<const int> fieldWidths,
                                         const QStringList &indexExpressions, const QStringList &indexNames,
                                         const QStringList &fieldNames);
// A TSortTb, or none when it could not be made or opened.
std::unique_ptr<TSortTb> NewSortTable(QObject *owner, std::span<const int> fieldWidths,
                                      std::span<const int> indexGroups);
// NewSortTable with the application as owner; on success the table path
// without extension, the placeholder and the table.
bool CreateSortTable(QString &tablePath, QString &tempFile, std::span<const int> fieldWidths,
                     std::unique_ptr<TSortTb> &table, std::span<const int> indexGroups);
