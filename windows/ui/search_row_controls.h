#pragma once

// The painted rows of the search windows: a data row (TZkRgl), the column
// header (TZkRglKop), and the extra detail line (TXZkRgl) with its header
// (TXZkRglKop). A row holds only its texts; which fields are shown, their
// pixel widths and type letters belong to the owning worker and are read
// through references at every paint, so a switch of the owner's current
// column list shows in every row at its next paint without a call on them.
//
// Layout: the columns run from x = 2; a numeric column ("N") is
// right-aligned, TextIndent pixels from its right edge, any other
// left-aligned, TextIndent from its left edge; a text is clipped at its
// cell. Colours are the control's palette (Window for the background,
// WindowText for text and lines).
//
// The references must outlive the rows (the worker owns both and frees the
// rows first, as their parent window does). Window thread only.

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;

class TZkRgl : public QWidget {
    Q_OBJECT

public:
    explicit TZkRgl(QWidget *parent);

    // A data row and the extra line: item N - 1 is the text of column N.
    QStringList Texts;
    // The owner's variable that holds the current column list (field
    // numbers, left to right).
    const std::vector<int> *const *ColumnListRef = nullptr;
    // By field number: widths in characters, pixel widths, type letters.
    const std::vector<int> *FieldWidthsRef = nullptr;
    const std::vector<int> *PixelWidthsRef = nullptr;
    const QString *FieldTypesRef = nullptr;
    // The selection toggle of a selection window; none here.
    QToolButton *SelectButton = nullptr;
    // Dotted lines above and below the text.
    bool IsCurrent = false;
    int TextIndent = 0;

    // Mouse hooks of the owner: the row, the press position in the row.
    std::function<void(TZkRgl *row, QMouseEvent *event)> OnMouseDown;
    std::function<void(TZkRgl *row, QMouseEvent *event)> OnMouseMove;
    std::function<void(TZkRgl *row, QMouseEvent *event)> OnMouseUp;
    std::function<void(TZkRgl *row)> OnDoubleClick;

    // The colours of the row: background and text.
    void SetColours(QColor background, QColor text);
    QColor Background() const;
    QColor TextColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    // The text of column `column` (1-based) with field number `field`.
    virtual QString ColumnText(int column, int field) const;
    // Walks the columns: for each, its cell (from the running position) and
    // whether it is right-aligned; answers the final running position.
    int WalkColumns(const std::function<void(int left, int right, bool rightAligned, int column, int field)> &cell)
        const;
    void DrawCellText(class QPainter &painter, int left, int right, bool rightAligned, int textTop, int cellTop,
                      int cellBottom, const QString &text) const;
};

class TZkRglKop : public TZkRgl {
    Q_OBJECT

public:
    explicit TZkRglKop(QWidget *parent);
    // The owner's column headers by field number.
    const QStringList *HeadersRef = nullptr;
    QColor LineColour = Qt::white;

protected:
    void paintEvent(QPaintEvent *event) override;
    QString ColumnText(int column, int field) const override;
};

class TXZkRgl : public TZkRgl {
    Q_OBJECT

public:
    using TZkRgl::TZkRgl;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TXZkRglKop : public TZkRglKop {
    Q_OBJECT

public:
    using TZkRglKop::TZkRglKop;

protected:
    void paintEvent(QPaintEvent *event) override;
};
