#pragma once

// Which record window class maintains a table, as constructors.
//
// The table registry (core/tables/table_registry.h) records at start-up, per
// table id, the name of the record window class that maintains the table
// (EditClassRegistry()). The classes themselves live in the windows
// libraries: each binds its name to its constructor here
// (BindEditClass("TStdcMut", ...)), and a search window opens the
// maintenance window of the record the user points at through
// OpenEditClassWindow without knowing the class.
//
// Contract of a bound class, as OpenEditClassWindow calls it: owner a new
// TAlgChldVen, maker the asking window, a top and left, the table id, open
// mode 1, an empty caption, 9 key values (the record's first-index key, or
// all empty for a new record), the kind word (1 change, 2 delete) and a
// callback. The class builds its window as any record window with the
// caption "Muteren  " or "Verwijderen  " + the table's description, loads
// the record when the key is not blank, and after a save or delete closes
// and calls back with the 9 key values of the saved record, or one empty
// value after a delete; a cancel closes without calling back. A class that
// cannot build its window closes it itself.
//
// Filled once at start-up, read afterwards. Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TAlgChldVen;
class TAlgWrkr;
class TDbfTb;

// What a record window for one record reports (the same type as the record
// edit worker's TOnChosen): the window, its table and the key values.
using TEditClassChosen = std::function<void(QWidget *sender, TDbfTb *table, const QStringList &keyValues)>;

// The parameters of a record window class's constructor.
struct TEditClassRequest {
    QWidget *maker = nullptr;
    int top = 0;
    int left = 0;
    int tableId = 0;
    int openMode = 1;
    QString caption;
    QStringList keyValues; // 9 values
    quint16 kind = 1;
    TEditClassChosen onChosen;
};

// A class reference: builds the worker on the given window.
using TEditClass = std::function<TAlgWrkr *(TAlgChldVen *owner, const TEditClassRequest &request)>;

// The number of key values a record window for one record is given.
inline constexpr int kEditClassKeyCount = 9;

// Binds a class name to its constructor (a later binding replaces one of
// the same name).
void BindEditClass(const QString &className, TEditClass constructor);
// The constructor bound to a name; empty for an unbound name.
TEditClass EditClassNamed(const QString &className);
// The constructor of the class that maintains the table; empty when the
// table has none or its class is not bound.
TEditClass GetEditClass(int tableId);
// Forgets every binding (tests).
void ClearEditClassBindings();

// Opens the maintenance window of a record: a new TAlgChldVen owned by
// owner, the table's class with open mode 1, an empty caption and the key
// values (filled up or cut to 9). Answers the window, or none when the table
// has no class or the class closed its window.
TAlgChldVen *OpenEditClassWindow(QWidget *owner, QWidget *maker, int tableId, int top, int left,
                                 const QStringList &keyValues, quint16 kind, TEditClassChosen onChosen);
