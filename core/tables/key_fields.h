#pragma once

// The shapes in which the table layer passes keys around.
//
// A key-field array (TKeyFields) holds in element 0 the number of key parts n
// and in elements 1..n the 1-based field numbers of the parts in key order:
// {2, 1, 3} is a key over fields 1 and 3. A key-value array is a span of
// texts whose element k-1 holds the value of key part k; TSltlArr (9 texts)
// is the usual one. An operation that searches with a key-value array uses
// min(size, n) values, so a caller passes a shorter span (std::span(values)
// .first(2)) to search with a leading part of the key. An operation that
// fills one writes n values and needs room for them.
//
// A field-value list is a TStrList whose item N holds the text of field N;
// item 0 is an empty placeholder.

#include "core/lists.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

using TKeyFields = std::vector<std::uint16_t>;

// The number of parts (element 0), 0 for an empty array; never more than
// the array holds.
int KeyPartCount(const TKeyFields &keyFields);

class TDbfTb;

// The concatenation of the upper-cased, size-padded texts of the key parts
// of the table's current record.
QString RecordKeyText(const TDbfTb &table, const TKeyFields &keyFields);

// Value k-1 becomes the upper-cased list item at the field number of part k;
// true when at least one of them is not blank.
bool ListKeyValues(const TStrList &list, const TKeyFields &keyFields, std::span<QString> keyValues);

// True when the first m values are equal (exact comparison), m = min(n, both sizes).
bool CompareKeyValues(std::span<const QString> keyValues1, std::span<const QString> keyValues2,
                      const TKeyFields &keyFields);

// True when the first min(size, n) values are all blank.
bool KeyValuesBlank(std::span<const QString> keyValues, const TKeyFields &keyFields);

// Empties values 0 to n-1 (as far as the array holds).
void ClearKeyValues(std::span<QString> keyValues, const TKeyFields &keyFields);

// The number of the first index of the open table whose key begins with the
// given fields in that order; 0 when none does (or the table is closed). The
// table's own index is selected again afterwards. For callers that need an
// order by its fields, whatever number the installation's dictionary gave it.
int IndexNumberWithLeadingFields(TDbfTb &table, std::initializer_list<int> fields);
