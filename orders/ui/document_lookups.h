#pragma once

// What the order documents share for the tables their layouts read.

#include <QString>

#include <initializer_list>

class TDbfTb;
class TLayoDrkr;

namespace order_documents {

// Puts the table on the record whose first key parts of index 1 are the
// values; true when found. Not found (or no table): the layout's fields show
// the first record, and no blank record is prepared in a master table.
bool Position(TDbfTb *table, std::initializer_list<QString> keys);

// Position on the product of an order line: the line's wider product field
// is aligned to the product number's width first, so that a number stored
// right-aligned in the line finds its product and never another one. A
// blank or too long number is not found.
bool PositionOnProduct(TDbfTb *products, const QString &lineProduct);

// Prints a kept document again: the stored print-script lines (CR LF
// separated) replayed on the printer, until the job is aborted.
void ReplayKeptScript(TLayoDrkr &printer, const QString &script, const bool *aborted);

} // namespace order_documents
