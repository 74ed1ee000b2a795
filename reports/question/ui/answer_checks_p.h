#pragma once

// What the answer checks, searches and choices share: record lookups through
// the table layer, the shapes of counts and codes, the window's selections.
// Private to reports/question/ui/answer_*.cpp.

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class TDbfTb;
class TQuestionHost;
class TRcSlTb;

namespace answer_checks_internal {

// One part of a lookup key: the text, right-aligned to the key field's width
// when it is a number (codes of number fields are stored so, typed answers
// often are not).
struct TKeyPart {
    QString text;
    bool number = false;
};

// Finds the record with the key on the table's first index, opened for the
// call; onFound reads it. False for a blank key, a record not found and a
// table that cannot be opened (the table layer has reported that).
bool LookupRecord(int tableId, std::initializer_list<TKeyPart> key,
                  const std::function<void(const TDbfTb &)> &onFound = {});
// LookupRecord that gives the trimmed text of descriptionField.
bool LookupDescription(int tableId, std::initializer_list<TKeyPart> key, int descriptionField, QString &description);

// The current company number as the window's field 1 holds it, else the
// program's.
QString CompanyNumber(TQuestionHost &host);
// The text right-aligned in the field's width.
QString RightAligned(TQuestionHost &host, int field, const QString &text);
// A count as fields 4, 5, 72 and 74 show it: right-aligned, or "*" for none
// (starForNone).
QString CountText(TQuestionHost &host, int field, int count, bool starForNone);
bool IsBlankOrZero(const QString &text);

// The window's record selection over the table, made when it holds none.
TRcSlTb *EnsureRecordSelection(TQuestionHost &host, int tableId);
TRcSlTb *EnsureRelationSelection(TQuestionHost &host);
// The keys of a selection in selection order.
std::vector<std::vector<QString>> SelectedKeys(TRcSlTb &selection);

// The number of the table's index that begins with the fields; fallback when
// the table has none (or cannot be opened).
int IndexByFields(int tableId, std::initializer_list<int> fields, int fallback);

} // namespace answer_checks_internal
