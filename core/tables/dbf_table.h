#pragma once

// TDbfTb: the one class for an open dBASE table of the classic part.
//
// It wraps a cursor of the dBASE engine (plonix::dbase::DbfTable) and adds
// what every window, report and job relies on: fields by 1-based position,
// fixed-width renderings of any field, index choice by number with a key map
// of the selected index, searches by composite key that fall back on the
// nearest record, positioning past the blank (free) records, reuse of blank
// records for new data, an edit that waits for another workstation's record
// lock, and the record writing of the layer (save a field-value list, blank
// a record as the layer's delete, numbered records, memo and blob writes).
//
// Calling order: create, set the location (SetDatabaseName, SetTableName,
// SetExclusive), TryOpen, SetIndexNr, then searches, reads and writes; the
// caller restores the index it changed and frees the table (a TDbList frees
// the tables it holds).
//
// Errors: the engine's refusals and damage reports reach the caller as
// plonix::dbase::DbaseError (the "database error" of the layer): TryOpen
// turns them into false, EditWithRetry waits on RecordLocked. Searches
// without a selected index return false without moving.
//
// Free records: a record whose key parts are all blank is free. When a free
// record is taken for new data its lock is taken first and its key is read
// again under the lock, so two workstations never fill the same record.
//
// Window thread only; a table cannot be copied.

#include "core/lists.h"
#include "core/tables/key_fields.h"
#include "platform/dbase/table.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

class QObject;

class TDbfTb {
public:
    explicit TDbfTb(QObject *maker = nullptr);
    virtual ~TDbfTb();
    TDbfTb(const TDbfTb &) = delete;
    TDbfTb &operator=(const TDbfTb &) = delete;

    QObject *Maker() const { return m_maker; }

    // ---- location and opening ----
    // The folder of the table ("database name") and its file name ("X.DBF").
    void SetDatabaseName(const QString &directory) { m_databaseName = directory; }
    const QString &DatabaseName() const { return m_databaseName; }
    void SetTableName(const QString &fileName) { m_tableName = fileName; }
    const QString &TableName() const { return m_tableName; }
    // The table name without its extension ("ORDER" for "ORDER.DBF").
    QString BaseTableName() const;
    void SetExclusive(bool exclusive) { m_exclusive = exclusive; }
    bool Exclusive() const { return m_exclusive; }
    // The file as found on disk (names matched without regard to case).
    QString FilePath() const;

    // Opens with the location set; the engine's error on failure.
    void Open();
    // Open, with every failure turned into false.
    bool TryOpen();
    void Close();
    bool Active() const { return m_engine != nullptr; }
    // The engine's cursor of an open table; InvalidState when closed.
    plonix::dbase::DbfTable &Engine();
    const plonix::dbase::DbfTable &Engine() const;

    // ---- navigation and state ----
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    std::uint32_t RecNo() const;
    plonix::dbase::CursorState State() const;
    // Plain engine edit (takes the record lock or fails at once).
    void Edit();
    void Append();
    virtual void Post();
    void Cancel();

    // ---- fields (N is 1-based) ----
    int FieldCount() const;
    QString FieldName(int n) const;
    // The engine's size of the field (its width in the file).
    int FieldSize(int n) const;
    plonix::dbase::FieldKind FieldKind(int n) const;
    QString GetFieldText(int n) const;
    QString GetFieldPadded(int n) const;
    double GetFieldNumber(int n) const;
    int FieldWidth(int n) const;
    void ReadRecordToList(TStrList &list, int count) const;
    // Writes a text into field N by its type (character: the text; numeric:
    // TextToFloat, blank gives 0; memo and blob: the text). Needs edit state.
    void SetFieldText(int n, const QString &text);

    // The rendering of numeric fields: exactly 12 characters.
    static QString NumericText(double value, bool isNull);

    // ---- index choice and key map ----
    int IndexCount() const;
    // The selected index's name; empty in record-number order.
    QString IndexName() const { return m_indexName; }
    // Selects an index by name directly (empty: record-number order); the key
    // map is left as it was until the next SetIndexNr.
    void SetIndexName(const QString &name);
    // Returns the 1-based number of the index selected before (0 in record
    // order); n <= 0 selects record order, 1..count that index, a larger n
    // changes nothing.
    int SetIndexNr(int n);
    void RebuildKeyMap();
    const TKeyFields &KeyMap() const { return m_keyMap; }
    const QString &KeyMapIndexName() const { return m_keyMapIndexName; }
    // The selected index's expression (empty in record order).
    QString IndexExpression() const;
    // Number of fields of an index over fields (1 for a tag on one plain
    // field), 0 for an expression index or no index.
    int IndexFieldCount() const;

    // ---- searches and positioning ----
    bool FindKeyFields(std::span<const QString> keyValues, const TKeyFields &keyFields);
    bool FindKeyValues(std::span<const QString> keyValues);
    bool FindKeyList(const QStringList &values);
    void GoToFirstUsed(const TKeyFields &keyFields);
    void GoToFirstUsedOfIndex();
    void GoToFirstWithLeadingKey(const QString &value);
    // Found: true, on the record. Not found: a free record is prepared and
    // the result is false; the prepared record stands in edit state with its
    // lock held until the caller posts or cancels.
    bool FindOrPrepareRecordFields(std::span<const QString> keyValues, const TKeyFields &keyFields);
    bool FindOrPrepareRecord(std::span<const QString> keyValues);

    // ---- key reading ----
    bool ReadKeyValues(const TKeyFields &keyFields, std::span<QString> keyValues) const;
    bool ReadCurrentKey(std::span<QString> keyValues) const;

    // ---- editing ----
    // Puts the current record in edit state, retrying while another handle
    // holds its lock: at least max(timeout, 3000) ms (whole seconds) and at
    // least 10 tries; the final attempt's error reaches the caller. Nothing
    // happens when the record already is in edit or insert state.
    void EditWithRetry(int timeoutMs);

    // ---- record writing ----
    void SetFieldsFromList(const TStrList &list, int count);
    void SetFieldAndPost(int n, const QString &text);
    void WriteListToFreeRecord(const TStrList &list, int count, const TKeyFields &keyFields);
    // The layer's delete: fields 1..count blanked by type, posted.
    void BlankRecord(int count);
    void BlankRecord() { BlankRecord(FieldCount()); }
    void BlankRecordsWithKey(std::span<const QString> keyValues, const TKeyFields &keyFields);
    void SaveListByKey(const TStrList &list, int count, const TKeyFields &keyFields);
    void SaveListByKeyKeeping(TStrList &list, int count, std::span<const std::uint16_t> keepFields,
                              const TKeyFields &keyFields);
    void SaveListWithCounter(TStrList &list, int count, const QString &counterSuffix, int numberField,
                             const TKeyFields &keyFields);
    void SaveListWithSequenceNumber(TStrList &list, int count, int numberField, const TKeyFields &keyFields);
    void WriteBlobToFreeRecord(std::span<const QString> keyValues, int blobField, const QByteArray &source,
                               const TKeyFields &keyFields);
    void StoreBlobByKey(std::span<const QString> keyValues, int blobField, const QByteArray &source,
                        const TKeyFields &keyFields);

    // A look for a free record (the first record of the current index, its
    // key blank) that found none while a batch of this handle held the
    // table's write lock stays true as long as that batch holds it and the
    // handle posted nothing since but new records with a key: no other writer
    // can free one meanwhile. NoteNoFreeRecord after such a record's post
    // (or after the look itself), KnowsNoFreeRecord before the next look.
    void NoteNoFreeRecord(const TKeyFields &keyFields);
    bool KnowsNoFreeRecord(const TKeyFields &keyFields) const;

    // The conversion that a write into a free record uses, without
    // positioning or posting (for tests of the conversions).
    void WriteListFieldsForTest(const TStrList &list, int count) { WriteListFields(list, count, true); }

protected:
    // For descendants that make their own files.
    void ResetKeyMap();

private:
    bool IndexSelected() const { return m_indexName.size() >= 2; }
    // The engine's tag of the selected index; -1 in record order.
    int SelectedTag() const;
    int SelectedIndexNumber() const;
    // The field (0-based) the selected index's key is, when it is one plain
    // field; -1 for an expression or no index.
    int PlainKeyField() const;
    QString SearchText(std::span<const QString> keyValues, int count, const TKeyFields &keyFields,
                       bool widthsByFieldWidth) const;
    bool SeekText(const QString &text);
    bool SearchByKeyFields(std::span<const QString> keyValues, const TKeyFields &keyFields);
    bool KeyOfCurrentBlank(const TKeyFields &keyFields) const;
    void PrepareFreeRecord(const TKeyFields &keyFields);
    // Stands on the first free record that could be locked, in edit state;
    // false when there is none (the caller appends).
    bool LocateAndLockFreeRecord(const TKeyFields &keyFields);
    void AppendBlankAndLock(const TKeyFields &keyFields);
    void BlankFields(int count);
    void WriteListFields(const TStrList &list, int count, bool forFreeRecord);
    void CheckField(int n) const;
    bool MatchesKeyPrefix(std::span<const QString> keyValues, const TKeyFields &keyFields, int lastLength) const;

    QObject *m_maker = nullptr;
    QString m_databaseName;
    QString m_tableName;
    bool m_exclusive = false;
    std::unique_ptr<plonix::dbase::DbfTable> m_engine;
    QString m_indexName;
    TKeyFields m_keyMap{0};
    QString m_keyMapIndexName;
    // The key map of each index expression met on this handle: readers that
    // switch indexes for every record would otherwise parse the expression
    // again at each switch. The fields of an open handle do not change.
    QHash<QString, TKeyFields> m_keyMapsByExpression;
    // PlainKeyField of each index expression met on this handle.
    mutable QHash<QString, int> m_plainKeyFields;
    struct TNoFreeRecord {
        std::uint64_t batch = 0;  // 0: nothing noted
        std::uint32_t counter = 0;
        int tag = -1;
        bool showDeleted = false;
        TKeyFields keyFields;
    };
    TNoFreeRecord m_noFreeRecord;
};

// Selects an index of a table for the length of a scope and gives the
// caller's index back when the scope ends.
class TIndexScope {
public:
    TIndexScope(TDbfTb &table, int indexNr) : m_table(table), m_previous(table.SetIndexNr(indexNr)) { }
    ~TIndexScope()
    {
        try {
            m_table.SetIndexNr(m_previous);
        } catch (...) {
            // A table that fails here fails the caller's next call too.
        }
    }
    TIndexScope(const TIndexScope &) = delete;
    TIndexScope &operator=(const TIndexScope &) = delete;

private:
    TDbfTb &m_table;
    int m_previous;
};

// True for a database error that EditWithRetry waits on and the retry loops
// of the layer try again after.
bool IsRetryableDatabaseError(const plonix::dbase::DbaseError &error);

// Lets pending events run and sleeps briefly on the monotonic clock, so that
// a retry loop neither spins nor freezes the window.
void PauseBetweenTries();
