#pragma once

// The by-key conveniences of record writing: look up or update fields of
// one record by its key, on a table the caller has open or, when the caller
// passes none, on the table of a table id opened for the call alone. With the
// caller's table, index 1 is selected for the search and the caller's index
// is restored afterwards.
//
// Field-number lists are spans of 1-based field numbers without a count
// element; a number of 0 or above the table's field count is skipped.

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>

#include <cstdint>
#include <span>

class TDbfTb;

void LookupFields(TDbfTb *table, int tableId, std::span<const QString> keyValues,
                  std::span<const std::uint16_t> fieldNumbers, TStrList &result, const TKeyFields &keyFields);
void LookupField(TDbfTb *table, int tableId, std::span<const QString> keyValues, QString &result,
                 int fieldNumber, const TKeyFields &keyFields);
bool UpdateFieldsByKey(TDbfTb *table, int tableId, std::span<const QString> keyValues,
                       std::span<const std::uint16_t> fieldNumbers, const TStrList &values,
                       const TKeyFields &keyFields);
bool UpdateFieldByKey(TDbfTb *table, int tableId, std::span<const QString> keyValues, int fieldNumber,
                      const QString &text, const TKeyFields &keyFields);
void BlankTableRecordsWithKey(int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields);

// TDbfTb::WriteListToFreeRecord without the writes that change nothing: the
// same record (the first free one in the current index, or a new one) gets
// the same bytes, but a new record, all blank from the start, gets only the
// list's non-empty texts of its character fields. For the writers of many
// wide records that are mostly blank.
void WriteListToFreeOrNewRecord(TDbfTb &table, const TStrList &list, int count, const TKeyFields &keyFields);
