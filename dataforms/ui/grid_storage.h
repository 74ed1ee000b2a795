#pragma once

// The storage classes of the framework's controls, and the colour text of
// the window-settings store.
//
// TcxCustomGridViewStorage keeps a grid view's columns: per field, its
// place, width and visibility. Loading leaves a column the layout does not
// name as it is, skips a stored field the view no longer has, and then gives
// every column its dataset's display label as caption; no filter is stored,
// so a view saved with an active filter comes back unfiltered.
// TUltimDBGridStorage does the same for any other table grid, as the lines of
// an INI text (the in-memory INI named by UltimDbGridIniFileName; nothing is
// written to disk), with its sort column and order.
//
// Byte formats (ours; each storage class reads only what it wrote):
//   grid view: QDataStream (Qt 6.4), "PLXGRIDVIEW" (QByteArray), version
//     (qint32 = 1), count (qint32, at most 4096), then per column the field
//     name (QString), visual index, width (qint32 each) and hidden (bool).
//   table grid: UTF-8 lines "[Layout]", "Count=<n>", "Column<i>=<visual>,
//     <width>,<hidden 0/1>" for i = 0..n-1, "SortColumn=<i>", "SortOrder=<0/1>".
// A stream that is short, damaged or of another kind throws
// std::runtime_error; the store swallows it.
//
// Window thread only.

#include "dataforms/storage_classes.h"

#include <QString>

class TcxCustomGridViewStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override;
    void LoadFromStream(QObject *control, QIODevice &stream) override;
    void SaveToStream(QObject *control, QIODevice &stream) override;
};

// TcxCustomPivotGridStorage keeps a pivot grid's layout (pivot_grid.h): the
// grid's own layout bytes, as the grid stores and restores them.
class TcxCustomPivotGridStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override;
    void LoadFromStream(QObject *control, QIODevice &stream) override;
    void SaveToStream(QObject *control, QIODevice &stream) override;
};

class TUltimDBGridStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override;
    void LoadFromStream(QObject *control, QIODevice &stream) override;
    void SaveToStream(QObject *control, QIODevice &stream) override;
};

// The user's own folder in the temporary folder followed by the login name
// and "_UB.INI".
QString UltimDbGridIniFileName();

// Registers the storage classes in their fixed order (grid view first, then
// the vertical grid (vertical_grid.h), the table grid, the pivot grid and the
// vertical grid's editor row) and the colour converter of the store; once
// per process.
void RegisterFrameworkStorageClasses();
void UnregisterFrameworkStorageClasses();

// Colour text as the settings rows hold it: "clRed" for a colour with an
// identifier, else the Windows colour number (blue, green, red bytes) in
// decimal.
QString ColourToText(const QColor &colour);
// The colour of an identifier or a number; invalid when it is neither.
QColor ColourFromText(const QString &text);
