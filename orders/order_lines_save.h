#pragma once

// Storing the lines of the order lines window: the one save of the window
// (CheckAndSaveLines), after its checks (order_lines_checks.h).
//
// The storing phase books the stock differences (the model's
// BookStockDifferences; a refusal stores nothing), writes every filled row
// into ORDREG (SaveLine: its line number, position, delivery stamp, amount,
// VBN code, send status and its system-wide number, field 90, from the
// counter "ORDREG"), stores the trip loads, removes the lines the user took
// out of the window (with their sort characteristics and cart loading),
// regenerates the cart loading of every line, stores the four sort
// characteristics of every line and the order's cart totals.
//
// Fields that the window carries in no column keep, for a stored line, the
// values stored with it (delivered, loaded and departed marks, the message
// time and the like); a new line stores them as the row holds them.
//
// The lines stored before (as loaded, then as last saved) are the model's
// StoredLineNumbers(): what is left of them after a save's writes are the
// lines deleted in the window.
//
// Modes: 1 the ordinary save, 2 the save before the sort-characteristics
// window opens (no mandatory sort check), 3 the save after template lines
// were inserted (no collecting of sort characteristics per line).
//
// Window thread only; the window holds the order's lock item.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;
class TDbList;

namespace order_lines {

class TOrderLinesModel;

// The highest stored ORVNR of the order plus 1 (1 for none), right-aligned
// in the width of ORVNR. The table's index is given back.
QString NextLineNumber(TDbfTb &lines, const QString &orderKey);

// The save of the window: the checks, then the storing. `tables` are the
// window's open tables (those it lacks are opened for the call). True when
// everything was stored. An exception is caught, reported ("De volgende fout
// is opgetreden: " + text) and answered with false.
bool CheckAndSaveLines(TOrderLinesModel &model, TDbList *tables, int mode);

// The storing phase alone (the checks passed).
bool StoreOrderLines(TOrderLinesModel &model, TDbList *tables, int mode);

} // namespace order_lines
