#pragma once

// The painted rows of the choice list and the record selection: a header
// line and a fixed number of rows, each cut into columns of given pixel
// widths, right-aligned where asked; the current row in its own colours (or,
// in a selection window, between dotted lines), marked rows in the marked
// colours. The rows hold texts only; the window's logic fills them. A mouse
// press reports the row under it (0 above the rows, RowCount() + 1 below)
// with the keyboard modifiers; a double click reports the row too.
//
// Window thread only.

#include "core/globals.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class TChoiceRowsView : public QWidget {
    Q_OBJECT

public:
    struct Column {
        int pixelWidth = 0;
        bool rightAligned = false;
    };

    TChoiceRowsView(QWidget *parent, int rowCount);

    int RowCount() const { return m_rowCount; }
    int RowHeight() const { return m_rowHeight; }
    int HeaderHeight() const { return m_rowHeight + 7; }
    void SetColumns(const std::vector<Column> &columns, const QStringList &headers);
    int ColumnsWidth() const;
    // 1-based row.
    void SetRow(int row, const QStringList &texts, bool marked);
    QStringList RowTexts(int row) const;
    void SetCurrentRow(int row);
    int CurrentRow() const { return m_currentRow; }
    // Selection windows show the current row between dotted lines in its row
    // colours instead of the current-row colours.
    void SetDottedCurrent(bool dotted) { m_dottedCurrent = dotted; }
    void SetColours(const ColourQuad &rows, const ColourQuad &current, const ColourQuad &marked,
                    const ColourQuad &header);
    // The row under a point in this widget: 0 above the rows, RowCount() + 1
    // below them.
    int RowAt(int y) const;
    QSize sizeHint() const override;

    std::function<void(int row, Qt::KeyboardModifiers modifiers)> OnRowPressed;
    std::function<void(int row)> OnRowDoubleClicked;
    // The left button held and moved: the row under the mouse, as RowAt.
    std::function<void(int row)> OnRowDragged;
    std::function<void()> OnRowReleased;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Row {
        QStringList texts;
        bool marked = false;
    };
    void PaintTexts(QPainter &painter, const QStringList &texts, int top, int height);

    int m_rowCount;
    int m_rowHeight = 16;
    int m_currentRow = 1;
    bool m_dottedCurrent = false;
    std::vector<Column> m_columns;
    QStringList m_headers;
    std::vector<Row> m_rows;
    ColourQuad m_rowColours;
    ColourQuad m_currentColours;
    ColourQuad m_markedColours;
    ColourQuad m_headerColours;
};
