#pragma once

// What the header-and-lines windows (TAlgKop, windows/ui/header_lines.h)
// decide without a widget: the caption of a lines window, the key of a
// header in the field-value list a lines window hands back, the delete of a
// header once its lines window has deleted the lines, and the delete of the
// lines of one header in a lines table.
//
// The header's delete goes through TRecordEditModel::DeleteStoredRecord, as
// every delete of a record window does: the reference check of the data
// dictionary and the window's before-delete work run first, so a header that
// another table came to refer to while its lines were being deleted stays,
// and the dependent records a header window removes in BeforeDelete are
// never left behind.
//
// Window thread only (the table layer is not shared between threads).

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>

#include <functional>
#include <span>

class TDbfTb;

namespace record_edit {
class TRecordEditModel;
}

namespace header_lines {

// The lines window's mode: 1 edit the lines, 2 delete the whole order.
inline constexpr int kLinesEdit = 1;
inline constexpr int kLinesDelete = 2;
// What a lines window reports when it ends: 1 saved, 2 deleted, 3 saved
// after its closing question.
inline constexpr int kLinesSaved = 1;
inline constexpr int kLinesDeleted = 2;
inline constexpr int kLinesSavedOnClose = 3;

// The header window's caption followed by " - Regels".
QString LinesCaption(const QString &headerCaption);

// The key of the header in a field-value list (item N = field N), upper
// case as the table layer keys it; false when every key part is blank.
bool HeaderKeyFromValues(const TStrList &headerValues, const TKeyFields &keyFields, TSltlArr &key);

enum class THeaderDelete {
    NoKey, // the values give no key
    NotStored, // no header with the key (never stored, or gone already)
    Deleted, // deleted, after the before-delete work
    Refused, // the reference check (its message shown) or a lock kept it
};

// Deletes the header whose key the lines window handed back, through the
// model's one delete routine (reference check, beforeDelete, then the
// fields blanked). The model must be loaded with the header table.
THeaderDelete DeleteHeaderOfLines(record_edit::TRecordEditModel &model,
    const TStrList &headerValues,
    const std::function<void(std::span<const QString>, const TKeyFields &)> &beforeDelete);

// Deletes (blanks) every record of the lines table whose leading key parts
// on the index equal the header's key values; answers how many went. The
// table's index is restored; its cursor stands where the search left it.
int DeleteLinesOfHeader(TDbfTb &lines, int indexNr, std::span<const QString> headerKey);

// How many records of the lines table belong to the header (same rule).
int CountLinesOfHeader(TDbfTb &lines, int indexNr, std::span<const QString> headerKey);

} // namespace header_lines
