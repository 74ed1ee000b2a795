/*
 * Keeps the fields of one record as shown texts and moves them between the window and the table.
 * The declaration methods fill m_positions and m_pageBounds; LoadDefinition then builds the rows
 * and links them to the positions, so declarations come before it. After that LocateRecord puts
 * the table's cursor on a record, LoadRecordValues reads it, and WriteRecord and
 * DeleteStoredRecord change the table after asking for a workstation lock. Rows, positions and
 * value lists carry a filler at element 0, so field and position numbers index them directly.
 */
#include "windows/record_edit_model.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/dbase_error.h"
#include "windows/record_edit_pictures.h"

#include <algorithm>

namespace record_edit {

namespace {

QString PlaceholderPrompt(int field) { return QStringLiteral("veld ") + QString::number(field) + QStringLiteral(" ?"); }

// Reports a database error of a record write or delete; the record lock of
// another workstation gets the message of an item in use.
void ReportDatabaseError(const TDbfTb &table, const plonix::dbase::DbaseError &error, const QString &what) {
    if (IsRetryableDatabaseError(error)) {
        table_messages::ShowFileInUse(table.BaseTableName());
        return;
    }
    ShowGlyphMessage(3, what, QStringList{QString::fromUtf8(error.what())}, 0);
}

}  // namespace

TRecordEditModel::TRecordEditModel() {
    // Row 0 is the filler that Row falls back on, so m_rows must not become empty.
    m_rows.push_back(TMutRow{});
    m_pageBounds.Clear();
}

TRecordEditModel::~TRecordEditModel() = default;

// ---- declaration ----

int TRecordEditModel::SetMainFields(const std::vector<int> &fields) {
    // Starts the order afresh and sets bound 0, the end of the main area. Positions of tabs
    // declared earlier are dropped, so tabs are added after this call.
    m_positions.assign(1, 0);
    m_positions.insert(m_positions.end(), fields.begin(), fields.end());
    m_pageBounds.Clear();
    m_pageBounds.Add(int(fields.size()));
    return int(fields.size());
}

int TRecordEditModel::SetRightColumnFields(const std::vector<int> &fields) {
    m_rightColumn = fields;
    for (int field : fields) {
        // A field that already has a position, even on a tab page, keeps it and is merely marked
        // for the right column.
        if (std::find(m_positions.begin() + 1, m_positions.end(), field) != m_positions.end()) {
            continue;
        }
        if (m_pageBounds.Count() <= 1) {
            m_positions.push_back(field);
        } else {
            // Goes in behind the main area and ahead of the first tab page, so the later bounds
            // shift. With bounds {3, 5} the new field gets position 4 and the bounds become {4,
            // 6}.
            m_positions.insert(m_positions.begin() + 1 + m_pageBounds.Get(0), field);
            for (int k = 1; k < m_pageBounds.Count(); ++k) {
                m_pageBounds.Put(k, m_pageBounds.Get(k) + 1);
            }
        }
        m_pageBounds.Put(0, m_pageBounds.Get(0) + 1);
    }
    return int(fields.size());
}

bool TRecordEditModel::AddTab(const QString &caption, const std::vector<int> &fields, QChar letter,
                              int minimumRows) {
    if (fields.empty()) {
        return false;
    }
    // With no bound yet, the main area is closed here, so that bound 0 keeps its meaning and bound
    // k belongs to tab k.
    if (m_pageBounds.Count() == 0) {
        m_pageBounds.Add(PositionCount());
    }
    m_positions.insert(m_positions.end(), fields.begin(), fields.end());
    m_pageBounds.Add(PositionCount());
    if (letter == QLatin1Char('M')) {
        m_memoFields.push_back(fields.back());
    } else if (letter == QLatin1Char('I')) {
        m_imageFields.push_back(fields.back());
    }
    m_tabs.push_back(TTabDeclaration{caption, letter, 0, 0});
    m_minimumTabRows = std::max(m_minimumTabRows, minimumRows);
    return true;
}

bool TRecordEditModel::AddTableTab(const QString &caption, int field, int kindWord, int rows) {
    if (m_pageBounds.Count() == 0) {
        m_pageBounds.Add(PositionCount());
    }
    // A table tab takes one position of its own, which keeps the bounds in step with m_tabs.
    m_positions.push_back(field);
    m_pageBounds.Add(PositionCount());
    m_tabs.push_back(TTabDeclaration{caption, QLatin1Char('V'), field, kindWord});
    m_minimumTabRows = std::max(m_minimumTabRows, rows);
    return true;
}

std::vector<int> TRecordEditModel::PageBounds() const {
    std::vector<int> bounds;
    // Bound 0 ends the main area and is left out; the rest have the form of
    // TLayoutInput::pageBounds.
    for (int k = 1; k < m_pageBounds.Count(); ++k) {
        bounds.push_back(m_pageBounds.Get(k));
    }
    return bounds;
}

bool TRecordEditModel::IsRightColumnField(int field) const {
    return std::find(m_rightColumn.begin(), m_rightColumn.end(), field) != m_rightColumn.end();
}

bool TRecordEditModel::IsMemoField(int field) const {
    return std::find(m_memoFields.begin(), m_memoFields.end(), field) != m_memoFields.end();
}

bool TRecordEditModel::IsImageField(int field) const {
    return std::find(m_imageFields.begin(), m_imageFields.end(), field) != m_imageFields.end();
}

// ---- definition ----

void TRecordEditModel::AddRow(int field, const QString &prompt, const QString &pictureText, int width) {
    TMutRow row;
    row.field = field;
    row.prompt = prompt;
    row.picture = PictureOf(pictureText);
    row.editable = IsEditablePicture(pictureText);
    row.width = std::max(width, 1);
    row.position = 0;
    // The row's index must equal its field number, so callers add rows in ascending order without
    // gaps.
    m_rows.push_back(row);
}

bool TRecordEditModel::LoadDefinition(int tableId, TDbfTb &table, bool keyed) {
    m_tableId = tableId;
    m_table = &table;
    m_rows.assign(1, TMutRow{});
    TStrList prompts;
    TStrList captions;
    TStrList letterButtons;
    TStrList kinds;
    int dictionaryCount = 0;
    bool loadIndex = keyed;
    if (!LoadTableDefinitionLists(tableId, prompts, captions, letterButtons, m_referencePairs, loadIndex, m_keyFields,
                                  dictionaryCount, kinds)) {
        return false;
    }
    // Swapped before the field counts are compared, so that placeholders land in the list the rows
    // use.
    if (PromptsFromColumnCaptions) {
        prompts = captions;
    }
    m_tableFieldCount = table.FieldCount();
    const QString tableName = TrimRightSpaces(TableNameOf(tableId));
    m_rights = TableRights(tableName);

    // A mismatch is reported but loading goes on. With 12 table fields and 10 described, fields 11
    // and 12 get prompts such as "veld 11 ?". Surplus described fields get rows below, but lie
    // outside m_tableFieldCount and are neither read nor written.
    if (dictionaryCount != m_tableFieldCount) {
        ShowMessageWindow(QStringLiteral("Bestandsopbouw wijkt af van Bestandsdefinitie !"), 8);
        for (int n = dictionaryCount + 1; n <= m_tableFieldCount; ++n) {
            prompts.Put(n, PlaceholderPrompt(n));
            kinds.Put(n, QStringLiteral("-"));
        }
    }
    if (m_positions.size() == 1 && m_tabs.empty()) {
        for (int n = 1; n <= m_tableFieldCount; ++n) {
            m_positions.push_back(n);
        }
    }
    if (m_pageBounds.Count() == 0) {
        m_pageBounds.Add(PositionCount());
    }
    for (int n = 1; n <= m_tableFieldCount; ++n) {
        AddRow(n, prompts.Get(n), kinds.Get(n), table.FieldWidth(n));
    }
    for (int n = m_tableFieldCount + 1; n <= dictionaryCount; ++n) {
        AddRow(n, prompts.Get(n), kinds.Get(n), 1);
    }
    // The list holds two entries per field and the first is taken: entry 5 for field 3.
    for (int n = 1; n < RowCount(); ++n) {
        m_rows[std::size_t(n)].letterButtons = letterButtons.Get(2 * n - 1);
    }
    // Fields without a declared place share the position one past the last, which loops over the
    // positions do not reach.
    const int hiddenPosition = PositionCount() + 1;
    for (TMutRow &row : m_rows) {
        row.position = hiddenPosition;
    }
    // From the last position down, so that a field declared twice keeps
    // its first place.
    for (int p = PositionCount(); p >= 1; --p) {
        int field = m_positions[std::size_t(p)];
        // An unknown number gets a new row at the end, and the position is pointed at it: 99 in a
        // table of 12 fields becomes row 13 with the prompt "veld 99 ?". Row 13 lies above the
        // table's fields, so it is not stored.
        if (field <= 0 || field >= RowCount()) {
            AddRow(RowCount(), PlaceholderPrompt(field), QStringLiteral("-"), 1);
            m_rows.back().position = hiddenPosition;
            field = RowCount() - 1;
            m_positions[std::size_t(p)] = field;
        }
        m_rows[std::size_t(field)].position = p;
    }
    m_rows[0].position = 0;
    if (RowCount() > 1) {
        m_rows[1].descriptionWidth = 18;
    }
    m_headerPositions = 1;
    m_keyPositions = 1;
    m_fieldValues.Clear();
    m_fieldValues.Add(QString());
    m_baseline.Clear();
    m_baseline.Add(QString());
    ClearCurrentKey();
    // Checked last: when this returns false, the rows and positions are already filled.
    if (TrimRightSpaces(m_rights).isEmpty()) {
        ShowMessageWindow(QStringLiteral("Geen Rechten voor de gegevens in dit bestand (") + tableName +
                              QStringLiteral(")"),
                          5);
        return false;
    }
    return true;
}

int TRecordEditModel::FieldAt(int position) const {
    return IsPosition(position) ? m_positions[std::size_t(position)] : 0;
}

int TRecordEditModel::PositionOf(int field) const { return IsField(field) ? Row(field).position : 0; }

TMutRow &TRecordEditModel::Row(int field) {
    // A number out of range gives a row rather than an error: filler row 0 below the range, the
    // last row above it. The setters test IsField first, so that a wrong number does not overwrite
    // such a row.
    return m_rows[std::size_t(std::clamp(field, 0, RowCount() - 1))];
}

const TMutRow &TRecordEditModel::Row(int field) const {
    return m_rows[std::size_t(std::clamp(field, 0, RowCount() - 1))];
}

// ---- field texts ----

QString TRecordEditModel::FieldText(int field) const {
    const TMutRow &row = Row(field);
    return record_edit::FieldText(row.picture, row.shown, row.width);
}

void TRecordEditModel::SetShownText(int field, const QString &text) {
    if (IsField(field)) {
        TMutRow &row = Row(field);
        // The text passes through KeptText and then ShownText, so the row holds the picture's form
        // of it rather than the raw input.
        row.shown = ShownText(record_edit::KeptText(row.picture, text));
    }
}

QString TRecordEditModel::Description(int field) const { return IsField(field) ? Row(field).description : QString(); }

void TRecordEditModel::SetDescription(int field, const QString &text) {
    if (IsField(field)) {
        Row(field).description = text;
    }
}

bool TRecordEditModel::FieldBlank(int field) const { return Row(field).shown.trimmed().isEmpty(); }

bool TRecordEditModel::AllFieldsBlank() const {
    // Looks at declared positions alone; text in an undeclared field does not count.
    for (int p = 1; p <= PositionCount(); ++p) {
        if (!FieldBlank(FieldAt(p))) {
            return false;
        }
    }
    return true;
}

// ---- keys ----

bool TRecordEditModel::BuildKey(TSltlArr &key) const {
    for (QString &value : key) {
        value.clear();
    }
    bool any = false;
    // Places beyond the key's parts stay empty. Key fields count from 1, key values from 0.
    const int parts = std::min(KeyPartCount(m_keyFields), int(key.size()));
    for (int k = 1; k <= parts; ++k) {
        key[std::size_t(k - 1)] = FieldText(m_keyFields[std::size_t(k)]).toUpper();
        any = any || !key[std::size_t(k - 1)].trimmed().isEmpty();
    }
    return any;
}

void TRecordEditModel::ClearCurrentKey() {
    for (QString &value : m_currentKey) {
        value.clear();
    }
}

// ---- record work ----

void TRecordEditModel::CollectFields(TStrList &list) const {
    list.Clear();
    list.Add(QString());
    for (int n = 1; n <= m_tableFieldCount; ++n) {
        list.Put(n, FieldText(n));
    }
}

bool TRecordEditModel::LocateRecord(std::span<const QString> keyValues) {
    // False covers no table, no key, a blank key, no match and a reported database error alike, so
    // callers cannot tell them apart.
    if (m_table == nullptr || KeyPartCount(m_keyFields) == 0 || KeyValuesBlank(keyValues, m_keyFields)) {
        return false;
    }
    try {
        m_table->SetIndexNr(1);
        return m_table->FindKeyFields(keyValues, m_keyFields);
    } catch (const plonix::dbase::DbaseError &error) {
        ReportDatabaseError(*m_table, error, QStringLiteral("Gegevens konden niet gelezen worden"));
        return false;
    }
}

void TRecordEditModel::LoadRecordValues() {
    if (m_table == nullptr) {
        return;
    }
    // Reads at the cursor, so LocateRecord must have succeeded first. Descriptions belong to the
    // former record and are cleared.
    m_table->ReadRecordToList(m_fieldValues, m_tableFieldCount);
    for (int n = 1; n <= m_tableFieldCount; ++n) {
        SetShownText(n, m_fieldValues.Get(n));
        SetDescription(n, QString());
    }
    m_modified = false;
}

bool TRecordEditModel::WriteRecord() {
    if (m_table == nullptr) {
        return false;
    }
    CollectFields(m_fieldValues);
    // The key comes from the fields as they are now, and the lock is asked for before the save; if
    // it is refused, nothing is written.
    TSltlArr key;
    BuildKey(key);
    if (!LockRecord(key)) {
        return false;
    }
    try {
        m_table->SaveListByKey(m_fieldValues, m_tableFieldCount, m_keyFields);
    } catch (const plonix::dbase::DbaseError &error) {
        // Ends a pending edit before the message is shown. A failing Cancel is swallowed so that
        // the first error is the one reported.
        try {
            m_table->Cancel();
        } catch (const plonix::dbase::DbaseError &) {
            // Nothing was in edit state.
        }
        ReportDatabaseError(*m_table, error, QStringLiteral("Gegevens konden niet bewaard worden"));
        return false;
    }
    // The lock item stays with the window while the record is shown; it
    // goes when the fields are cleared or the window closes.
    m_baseline = m_fieldValues;
    m_modified = false;
    return true;
}

void TRecordEditModel::ClearFieldValues(int first, int last) {
    for (int n = std::max(first, 1); n <= std::min(last, RowCount() - 1); ++n) {
        Row(n).shown.clear();
        Row(n).description.clear();
    }
    // Both releases need key values to name their lock item, so ClearCurrentKey has to come after
    // them.
    ReleaseRecordLock(m_currentKey);
    ReleaseRecordLock(m_builtKey);
    // The emptied fields become the new baseline; table fields outside the range enter it with the
    // text they still have.
    CollectFields(m_baseline);
    m_modified = false;
    ClearCurrentKey();
}

bool TRecordEditModel::ReferencesAllow() {
    // Overwrites m_currentKey with the key in the fields. A blank key or no located record answers
    // true without a reference check.
    if (!BuildKey(m_currentKey) || !LocateRecord(m_currentKey)) {
        return true;
    }
    return CheckReferences(nullptr, FieldText(1), m_referencePairs);
}

bool TRecordEditModel::DeleteStoredRecord(
    std::span<const QString> keyValues,
    const std::function<void(std::span<const QString>, const TKeyFields &)> &beforeDelete, bool checkReferences) {
    // The returns up to LockRecord happen with no lock taken here; after it, success and database
    // errors both run on to ReleaseRecordLock at the end. LocateRecord also refuses a null
    // m_table, which the uses below rely on.
    if (!LocateRecord(keyValues)) {
        return false;
    }
    // Checks field 1 of the stored record, not the text in the window as ReferencesAllow does.
    if (checkReferences && !CheckReferences(nullptr, m_table->GetFieldPadded(1), m_referencePairs)) {
        return false;
    }
    if (!LockRecord(keyValues)) {
        return false;
    }
    bool deleted = false;
    try {
        if (beforeDelete) {
            beforeDelete(keyValues, m_keyFields);
        }
        // The before-delete work may have moved the cursor.
        if (LocateRecord(keyValues)) {
            m_table->BlankRecord(m_tableFieldCount);
            deleted = true;
        }
    } catch (const plonix::dbase::DbaseError &error) {
        try {
            m_table->Cancel();
        } catch (const plonix::dbase::DbaseError &) {
        }
        ReportDatabaseError(*m_table, error, QStringLiteral("Gegevens konden niet verwijderd worden"));
    }
    ReleaseRecordLock(keyValues);
    return deleted;
}

// ---- locks ----

QString TRecordEditModel::LockItemOf(std::span<const QString> keyValues) const {
    return m_lockItemMaker ? m_lockItemMaker(keyValues) : QString();
}

bool TRecordEditModel::LockRecord(std::span<const QString> keyValues) {
    const QString item = LockItemOf(keyValues);
    // Without a lock item maker the item is empty and locking is off: callers go on as if the lock
    // were held.
    if (item.isEmpty()) {
        return true;
    }
    // The id is fetched at the first lock. While it is 0 no lock has been asked for, and the
    // release methods do nothing.
    if (m_lockWindowId == 0) {
        m_lockWindowId = NewLockWindowId();
    }
    return LockWorkstationItem(m_lockWindowId, item, kLockAcquire, true);
}

void TRecordEditModel::ReleaseRecordLock(std::span<const QString> keyValues) {
    const QString item = LockItemOf(keyValues);
    if (!item.isEmpty() && m_lockWindowId != 0) {
        LockWorkstationItem(m_lockWindowId, item, kLockRelease, false);
    }
}

void TRecordEditModel::ReleaseAllLocks() {
    if (m_lockWindowId != 0) {
        LockWorkstationItem(m_lockWindowId, QString(), kLockReleaseAll, false);
    }
}

}  // namespace record_edit
