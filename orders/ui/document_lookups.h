#pragma once

// What the order documents share for the tables their layouts read.

#include <QString>

#include <initializer_list>

class TDbfTb;

namespace order_documents {

// Puts the table on the record whose first key parts of index 1 are the
// values; true when found. Not found (or no table): the layout's fields show
// the first record, and no blank record is prepared in a master table.
bool Position(TDbfTb *table, std::initializer_list<QString> keys);

} // namespace order_documents
