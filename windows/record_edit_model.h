#pragma once

// TRecordEditModel: what a record window (TAlgMut, windows/ui/record_edit.h)
// knows and does without a widget.
//
// It holds the declared field order (positions, right column, tab pages),
// the rows read from the data dictionary (prompt, picture, width, editable,
// position of every field), the text each value box shows with its
// description, the modified mark and the keys; and it does the record work
// on the window's table: find, load, write by key in the table layer's
// fixed-width forms, the reference check and the delete, under the lock
// items of the window in the workstation lock table.
//
// The window owns one model and shows what it holds; every check that a
// subclass may replace (field checks, the before-delete work) stays a
// virtual operation of the window, which calls in here.
//
// Errors: the table layer's database errors are caught here, reported
// through the message service and turned into false, so a window never
// loses the user's input to an exception. Window thread only.

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

class TDbfTb;

namespace record_edit {

// One row of the window: one field of the table (or a placeholder).
struct TMutRow {
    int field = 0;
    QString prompt;
    QString picture;     // at most 4 characters
    bool editable = true;
    // Why a field that is not editable takes no keys (the status line says it
    // when a key is refused); empty: a beep only.
    QString protectedReason;
    int width = 1;       // characters
    double widthFactor = 0;
    int position = 0;    // position count + 1 for a field at no position
    int descriptionWidth = 0;
    QString letterButtons;  // WVLDMUTBLK of the field
    // A password: the value box shows asterisks and the editor hides what
    // is typed; the stored value is unchanged.
    bool masked = false;
    // What the value box shows and the description beside it.
    QString shown;
    QString description;
};

// A tab page as declared.
struct TTabDeclaration {
    QString caption;
    QChar letter;          // "M" memo, "I" image, other plain
    int tableField = 0;    // a page holding an embedded table: its field
    int tableKind = 0;
};

class TRecordEditModel {
public:
    TRecordEditModel();
    ~TRecordEditModel();
    TRecordEditModel(const TRecordEditModel &) = delete;
    TRecordEditModel &operator=(const TRecordEditModel &) = delete;

    // ---- declaration of the field order (before LoadDefinition) ----
    int SetMainFields(const std::vector<int> &fields);
    int SetRightColumnFields(const std::vector<int> &fields);
    bool AddTab(const QString &caption, const std::vector<int> &fields, QChar letter, int minimumRows);
    bool AddTableTab(const QString &caption, int field, int kindWord, int rows);

    // ---- reading the definition ----
    // Reads the table's definition from the data dictionary and builds the
    // rows (the steps of the window's Initialise after the colours): the
    // mismatch message when the dictionary's field count differs from the
    // table's, placeholder rows, positions, rights. False when the
    // dictionary has no definition, or the user has no right on the table
    // (after "Geen Rechten voor de gegevens in dit bestand (...)").
    bool LoadDefinition(int tableId, TDbfTb &table, bool keyed);

    int TableId() const { return m_tableId; }
    TDbfTb *Table() const { return m_table; }
    QString RightsLetter() const { return m_rights; }
    bool ReadOnly() const { return m_rights != QLatin1String("W"); }
    int PositionCount() const { return int(m_positions.size()) - 1; }
    int TableFieldCount() const { return m_tableFieldCount; }
    int RowCount() const { return int(m_rows.size()); }
    int HeaderPositions() const { return m_headerPositions; }
    void SetHeaderPositions(int count) { m_headerPositions = count; }
    int KeyPositions() const { return m_keyPositions; }
    void SetKeyPositions(int count) { m_keyPositions = count; }
    int MainAreaEnd() const { return m_pageBounds.Get(0); }
    // The last position of tab page k (k from 1).
    std::vector<int> PageBounds() const;
    int MinimumTabRows() const { return m_minimumTabRows; }
    const std::vector<TTabDeclaration> &Tabs() const { return m_tabs; }
    bool IsRightColumnField(int field) const;
    bool IsMemoField(int field) const;
    bool IsImageField(int field) const;
    const TKeyFields &KeyFields() const { return m_keyFields; }
    const TStrList &ReferencePairs() const { return m_referencePairs; }

    // Field at a position (0 for none); position of a field.
    int FieldAt(int position) const;
    int PositionOf(int field) const;
    bool IsPosition(int position) const { return position >= 1 && position <= PositionCount(); }
    TMutRow &Row(int field);
    const TMutRow &Row(int field) const;
    bool IsField(int field) const { return field >= 1 && field < RowCount(); }

    // ---- field texts ----
    // The text as the window hands it out (padded or cut to the width).
    QString FieldText(int field) const;
    void SetShownText(int field, const QString &text);
    QString Description(int field) const;
    void SetDescription(int field, const QString &text);
    bool FieldBlank(int field) const;
    // True when every positioned field is blank.
    bool AllFieldsBlank() const;

    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // ---- keys ----
    // The upper-cased text of each key field; true when one is not blank.
    bool BuildKey(TSltlArr &key) const;
    TSltlArr &CurrentKey() { return m_currentKey; }
    TSltlArr &BuiltKey() { return m_builtKey; }
    void ClearCurrentKey();

    // ---- record work ----
    void CollectFields(TStrList &list) const;
    // False for blank values; else searches index 1 with the key fields.
    bool LocateRecord(std::span<const QString> keyValues);
    // Shows the table's current record in the fields; not modified.
    void LoadRecordValues();
    // Stores the fields by key (overwrite the record with the key, else a
    // free record). False, with the reason shown, when the record's lock
    // item is held elsewhere, the record stays locked by another
    // workstation, or the table refuses; the fields are then kept.
    bool WriteRecord();
    // Empties fields first..last and their descriptions; baseline values
    // follow; not modified; the current key is emptied.
    void ClearFieldValues(int first, int last);
    // The reference check of the dictionary for the record with the key,
    // when it exists: false (after its message) when another table refers
    // to it.
    bool ReferencesAllow();
    // Deletes the stored record with the key: the reference check, the
    // caller's before-delete work, then the table layer's delete (fields
    // blanked). Every delete of a stored record goes through here, so the
    // before-delete work is never skipped. False when refused or not found.
    bool DeleteStoredRecord(std::span<const QString> keyValues,
                            const std::function<void(std::span<const QString>, const TKeyFields &)> &beforeDelete,
                            bool checkReferences = true);

    // ---- lock items of the window ----
    int LockWindowId() const { return m_lockWindowId; }
    // The lock item that guards the record with this key; none by default
    // (a window that guards shared records gives one).
    void SetLockItemMaker(std::function<QString(std::span<const QString>)> maker) { m_lockItemMaker = std::move(maker); }
    QString LockItemOf(std::span<const QString> keyValues) const;
    // Takes the record's lock item for the window; true when held now (or
    // when the record needs none). A blocked item shows
    // " <item> is op dit moment in Gebruik  !".
    bool LockRecord(std::span<const QString> keyValues);
    void ReleaseRecordLock(std::span<const QString> keyValues);
    void ReleaseAllLocks();

    // Baseline values (the field values as last cleared or written).
    const TStrList &Baseline() const { return m_baseline; }
    const TStrList &FieldValues() const { return m_fieldValues; }

private:
    void AddRow(int field, const QString &prompt, const QString &picture, int width);

    std::vector<TMutRow> m_rows;
    std::vector<int> m_positions{0};
    TIntList m_pageBounds;
    std::vector<int> m_rightColumn;
    std::vector<int> m_memoFields;
    std::vector<int> m_imageFields;
    std::vector<TTabDeclaration> m_tabs;
    int m_minimumTabRows = 4;
    int m_headerPositions = 1;
    int m_keyPositions = 1;
    int m_tableId = 0;
    TDbfTb *m_table = nullptr;
    int m_tableFieldCount = 0;
    QString m_rights = QStringLiteral("W");
    TKeyFields m_keyFields{0};
    TStrList m_referencePairs;
    TStrList m_fieldValues;
    TStrList m_baseline;
    TSltlArr m_currentKey;
    TSltlArr m_builtKey;
    bool m_modified = false;
    int m_lockWindowId = 0;
    std::function<QString(std::span<const QString>)> m_lockItemMaker;
};

}  // namespace record_edit
