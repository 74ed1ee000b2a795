#pragma once

// TcxCustomPivotGrid: what the framework asks of a pivot grid, whatever its
// model: its layout (which fields stand in which area, in which order, and
// what they leave out) as bytes of its own kind, and a copy of what it shows
// on the clipboard. The window-settings store keeps the bytes through
// TcxCustomPivotGridStorage (grid_storage.h); the data windows' "copy to
// clipboard" copies the focused pivot grid when no table grid has the focus
// (grid_utilities.h).
//
// Window thread only.

#include <QByteArray>
#include <QWidget>

class TcxCustomPivotGrid : public QWidget {
    Q_OBJECT
    // The property a window's settings list names the grid by
    // ("<grid>;Tag"), as it names its grid views.
    Q_PROPERTY(int Tag MEMBER m_tag)
public:
    using QWidget::QWidget;

    // The layout as bytes that RestoreLayout of the same kind of grid reads.
    virtual QByteArray StoreLayout() const = 0;
    // Applies stored bytes. Bytes the grid refuses (damaged, of another kind
    // or version, fields it does not have) throw std::runtime_error with a
    // Dutch reason, and the layout stays as it was.
    virtual void RestoreLayout(const QByteArray &bytes) = 0;
    // The cells as shown (collapsed groups collapsed), one line per row,
    // tab between cells.
    virtual void CopyToClipboard() const = 0;

private:
    int m_tag = 0;
};
