#pragma once

// The delivery notes of the sales orders that the receive pass imported from
// files: the orders of the print list are printed at once without a question
// (mode 11, which also queues the printed letters; mode 18, print only, with
// package switch 58), and with package switch 58 the orders of the queue
// list are queued for sending (mode 3) and appended to the delivery-note
// export file. The job's answers carry the company's third order switch
// (company field 103) as item 60 and "N" as item 99.
//
// A print-list entry is company number + order number in the widths of
// ORDER fields 1 and 2, optionally behind a six-digit sort key; a queue-list
// entry has no sort key. Both lists are emptied. Each run writes its line in
// the pass's log; a run that did not print, queue or export what it was
// given, or an order of the print list that got no letter, is said there
// with the orders (and the reason per order), and the answer is false.
// Window thread only.

#include <QStringList>

struct TEdiPassContext;

bool PrintImportedOrders(TEdiPassContext &context, QStringList &printList, QStringList &queueList);

// The ORDER keys (company + order number) of the entries, in the entries'
// order; the six-digit sort key in front of a longer entry is skipped.
QStringList ImportedOrderKeys(const QStringList &entries);
