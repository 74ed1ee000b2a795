#pragma once

// TTblLabel: the cell of a table browse on screen, the window side of
// TTblCell (windows/browse_row_store.h). It paints itself in its row's
// colours: a header cell with its double line below, a footer cell with a
// line along its top, a data cell with the vertical line at its left edge
// (and at its right edge in the last shown column), so columns are divided by
// vertical lines and data rows have no lines between them.
//
// The browse's window owns every label (Qt parent) and frees it; rows and
// the grid model only refer to it. Window thread only.

#include "windows/browse_row_store.h"

#include <QLabel>

class TTblLabel : public QLabel, public TTblCell {
    Q_OBJECT

public:
    explicit TTblLabel(QWidget *owner);

    QString Text() const override { return text(); }
    void SetText(const QString &text) override { setText(text); }
    void Repaint() override { update(); }

    bool RightAligned() const { return Picture.startsWith(QLatin1Char('N')); }
    // How the text is drawn: as the column aligns, except a caption of the
    // header row wider than its cell, which reads from its start (cut off at
    // the left it would run into the caption before it).
    bool DrawsRightAligned() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
