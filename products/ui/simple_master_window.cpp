/*
 * Runs a record window over one master table from a recipe. Build opens the tables, declares the
 * positions and tabs, lays out the fields and, when the window is opened with keys, loads the
 * matching record. Leaving a field goes through FieldExit, which picks the check for that kind of
 * field and turns the outcome into a next position. A choice window opened by FieldSearch answers
 * through ReceiveChoice with the field number as tag, and TakeChoice passes the code through the
 * same FieldExit, so a chosen code meets the checks of a typed one.
 */
#include "products/ui/simple_master_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/ui/listed_codes.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"

#include <algorithm>

TSimpleMasterMut::TSimpleMasterMut(TAlgChldVen *owner) : TAlgMut(owner) { }

bool TSimpleMasterMut::Build(TSimpleMasterRecipe recipe, QWidget *maker, int top, int left, int openMode,
                             const QString &caption, const QStringList &keyValues, quint16 kindWord,
                             TOnChosen onChosen)
{
    // Stored before anything else because the steps below read m_recipe, and an overridden
    // DeclareTabs can reach it through Recipe().
    m_recipe = std::move(recipe);
    if (!OpenTables(m_recipe.tables) || Tables().GetTable(m_recipe.tableId) == nullptr) {
        return false;
    }
    SetMainFields(m_recipe.positions);
    DeclareTabs();
    if (!Initialise(maker, m_recipe.tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    for (const auto &[field, width] : m_recipe.descriptionWidths) {
        SetDescriptionWidth(field, width);
    }
    Model().SetHeaderPositions(m_recipe.fixedHeaderPositions);
    for (const auto &[field, factor] : m_recipe.widthFactors) {
        // A factor of 0.005 or less leaves the row's own width alone, as does a field the window
        // does not have.
        if (Model().IsField(field) && factor > 0.005) {
            Model().Row(field).widthFactor = factor;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    std::vector<int> buttons = m_recipe.searchButtons;
    // Keys beyond the size of TSltlArr are ignored. When no record matches, nothing is loaded but
    // the window still opens and Build returns true.
    if (openMode != 0) {
        Venster->setWindowTitle(MakeCaption(m_recipe.tableId, kindWord));
        TSltlArr key;
        const int count = std::min(int(keyValues.size()), int(key.size()));
        for (int i = 0; i < count; ++i) {
            key[std::size_t(i)] = keyValues.at(i);
        }
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        // Only mode 0 gives field 1 a button, in line with FieldSearch, which refuses the key
        // search in every other mode.
        buttons.insert(buttons.begin(), 1);
    }
    if (!buttons.empty()) {
        AddSearchButtons(buttons);
    }
    EnterField(CurrentField());
    return true;
}

// Returns true for an unknown key as well, since that is how a new record starts; only a blank key
// or text that is no number in a numeric field fails.
bool TSimpleMasterMut::ExitKeyField()
{
    SetFieldDescription(1, QString());
    if (IsBlank(GetFieldText(1))) {
        return false;
    }
    const record_edit::TMutRow &row = Model().Row(1);
    if (record_edit::IsNumericPicture(row.picture)) {
        // A numeric key stands right-aligned; text that is no number is dropped.
        const QString text = GetFieldText(1);
        if (!StartsLikeNumber(text)) {
            SetFieldText(1, QString());
            return false;
        }
    }
    TSltlArr key;
    if (Model().BuildKey(key)) {
        if (!Model().LocateRecord(key)) {
            SetFieldDescription(1, m_recipe.newRecordText);
            // Forgetting the current key lets an earlier record load again: after stored key A and
            // then unknown key B, typing A once more differs from the cleared key and reaches
            // LoadRecord.
            Model().ClearCurrentKey();
        } else if (key != Model().CurrentKey()) {
            // Set before loading, so leaving the key field again with the same key skips
            // LoadRecord and keeps what was typed in the other fields.
            Model().CurrentKey() = key;
            LoadRecord(*Table());
        }
    }
    return true;
}

bool TSimpleMasterMut::LookupDescription(int field, const QString &code, QString &description)
{
    description.clear();
    const auto found = m_recipe.codeFields.find(field);
    if (found == m_recipe.codeFields.end() || IsBlank(code)) {
        return false;
    }
    const TCodeLookup &lookup = found->second;
    TDbfTb *table = Tables().GetTable(lookup.tableId);
    // Holds the lookup table when the window has not opened it itself. It is declared ahead of the
    // index scope below, so the scope is destroyed first, while its table still exists.
    std::unique_ptr<TDbList> own;
    if (table == nullptr) {
        own = std::make_unique<TDbList>();
        if (!OpenDbfTbls(nullptr, {TTableSpec(lookup.tableId)}, true, *own)) {
            return false;
        }
        table = own->GetTable(lookup.tableId);
    }
    if (table == nullptr) {
        return false;
    }
    TIndexScope scope(*table, 1);
    std::vector<QString> key;
    int keyField = 1;
    // In a choice list the first key field holds the list name and the code is the second; a plain
    // lookup table has the code as its first key field.
    if (!lookup.listName.isEmpty()) {
        key.push_back(PadRight(lookup.listName, std::uint16_t(table->FieldSize(1)), QLatin1Char(' ')));
        keyField = 2;
    }
    const QString value = TrimRightSpaces(code);
    if (value.size() > table->FieldSize(keyField)) {
        return false;
    }
    // Codes stand as the window formats them: numbers right-aligned, text left.
    const bool rightAligned = code.startsWith(QLatin1Char(' '));
    // The padding must match the stored key: in a field of four, "  7" becomes "   7", while "A"
    // becomes "A" with three blanks behind it.
    key.push_back(rightAligned ? PadLeft(TrimLeftSpaces(value), std::uint16_t(table->FieldSize(keyField)), QLatin1Char(' '))
                               : PadRight(value, std::uint16_t(table->FieldSize(keyField)), QLatin1Char(' ')));
    if (!table->FindKeyValues(key)) {
        return false;
    }
    description = TrimRightSpaces(table->GetFieldPadded(lookup.descriptionField));
    return true;
}

bool TSimpleMasterMut::ExitCodeField(int field)
{
    QString description;
    bool valid = LookupDescription(field, GetFieldText(field), description);
    // Also set after a failed lookup, when it is empty, so the description of the previous code
    // disappears.
    SetFieldDescription(field, description);
    if (!valid && IsBlank(GetFieldText(field))) {
        valid = CodeMayStayBlank(field);
    }
    return valid;
}

bool TSimpleMasterMut::CodeMayStayBlank(int field) const
{
    // A choice list that a new data directory does not bring holds no code
    // until the user enters some; until then there is nothing to choose and
    // a blank must not keep the record from being saved.
    const auto found = m_recipe.codeFields.find(field);
    // A field with a plain lookup table has no list name and stops here with false, so its blank
    // stays invalid.
    return found != m_recipe.codeFields.end() && !found->second.listName.isEmpty() &&
           !ListHoldsCodes(found->second.tableId, found->second.listName, false);
}

int TSimpleMasterMut::Next(int field, int mode, bool valid)
{
    const int position = Model().PositionOf(field);
    // A valid field at position 3 proposes position 4, an invalid one proposes 3 again, which
    // keeps the cursor there.
    return NextPosition(field, mode, valid, {1}, valid ? position + 1 : position);
}

int TSimpleMasterMut::FieldExit(int field, int mode)
{
    // The kinds exclude each other in this order: a code field also listed in requiredText gets
    // only the code check. A field of no kind is valid.
    bool valid = true;
    if (field == 1) {
        valid = ExitKeyField();
    } else if (m_recipe.codeFields.contains(field)) {
        valid = ExitCodeField(field);
    } else if (std::find(m_recipe.requiredText.begin(), m_recipe.requiredText.end(), field) !=
               m_recipe.requiredText.end()) {
        valid = !IsBlank(GetFieldText(field));
    }
    return Next(field, mode, valid);
}

QPoint TSimpleMasterMut::SearchPoint(int field) const
{
    TMutLabel *label = ValueLabel(field);
    return label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
}

bool TSimpleMasterMut::FieldSearch(int field, int mode)
{
    // Read before mode 1 empties the field, so the search still starts from the text that stood
    // there.
    const QString text = GetFieldText(field).trimmed();
    if (mode == 1) {
        SetFieldText(field, QString());
    }
    if (field == 1) {
        return OpenMode() == 0 && OpenRecordSearch(m_recipe.tableId, SearchPoint(field), 1, text, 2, 1);
    }
    const auto found = m_recipe.codeFields.find(field);
    if (found == m_recipe.codeFields.end()) {
        return false;
    }
    const TCodeLookup &lookup = found->second;
    if (!lookup.listName.isEmpty()) {
        const quint16 none[5] = {0, 0, 0, 0, 0};
        return OpenFilteredRecordSearch(lookup.tableId, SearchPoint(field), field, text, lookup.descriptionField, 1,
                                        none, lookup.listName, 1);
    }
    return OpenRecordSearch(lookup.tableId, SearchPoint(field), field, text, lookup.descriptionField, 1);
}

void TSimpleMasterMut::TakeChoice(int field, const QString &code, const QString &description, bool markChanged)
{
    // Without a current field the first position is entered before the choice is filled in.
    if (CurrentField() == 0 && Model().IsPosition(1)) {
        EnterField(Model().FieldAt(1));
    }
    SetFieldText(field, code);
    if (markChanged) {
        Model().SetModified(true);
    }
    // Field 1 is left out because ExitKeyField sets its description itself, in the FieldExit
    // below.
    if (field != 1) {
        SetFieldDescription(field, description);
    }
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

void TSimpleMasterMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                                     const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    QString code = keyText;
    const auto found = m_recipe.codeFields.find(field);
    // With a record at hand the key is read from the record itself; keyText serves when there is
    // none, and for plain lookup tables.
    if (table != nullptr && field == 1) {
        code = table->GetFieldPadded(1);
    } else if (table != nullptr && found != m_recipe.codeFields.end() && !found->second.listName.isEmpty()) {
        // A choice list's record: its code is field 2.
        code = table->GetFieldPadded(2);
    }
    TakeChoice(field, code, TrimRightSpaces(fieldText), true);
}
