#pragma once

// TSpeedListButton: a flat-or-raised push button in two parts. The main
// part behaves as a speed button (click, grouped down state, hover frame in
// the flat look, glyph and caption); the narrow drop-down part on the right
// edge carries a small arrow and opens the HistoryListMenu under the button.
// PlonixEDI's cancel button is one: a click cancels the running account,
// the menu offers "Huidige account afbreken" and "Stoppen".
//
// The button paints itself (frames, separator, arrow, glyph, caption), so
// what the user sees does not depend on the style of the desktop. Window
// thread only. The menu is not owned; the reference clears itself when the
// menu is destroyed.

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace plonix::edimail {

class TSpeedListButton : public QWidget {
    Q_OBJECT
public:
    enum TButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

    explicit TSpeedListButton(QWidget *parent = nullptr);
    ~TSpeedListButton() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    bool Down() const { return m_down; }
    void SetDown(bool down);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return m_margin; }
    // Values below -1 are ignored; -1 centres glyph and caption.
    void SetMargin(int margin);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);
    int NumGlyphs() const { return m_numGlyphs; }
    // 1 to 4 images side by side (up, disabled, down, exclusive); above 4
    // is taken as 4.
    void SetNumGlyphs(int count);
    const QPixmap &Glyph() const { return m_glyph; }
    // A bitmap whose width is a multiple of its height below 5 sets
    // NumGlyphs to that multiple.
    void SetGlyph(const QPixmap &glyph);
    int DropDownWidth() const { return m_dropDownWidth; }
    void SetDropDownWidth(int width);
    QColor DropDownArrowColor() const { return m_arrowColor; }
    void SetDropDownArrowColor(const QColor &color);
    QMenu *HistoryListMenu() const { return m_menu; }
    void SetHistoryListMenu(QMenu *menu);
    // A click triggers the action; caption, hint and enabled state follow it.
    void SetAction(QAction *action);

    TButtonState State() const { return m_state; }
    // Left edge of the arrow's top row (the arrow's top-left pixel when the
    // button is up).
    QPoint ArrowOrigin() const;

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnMenuShow;
    std::function<void()> OnMenuHide;

    QSize sizeHint() const override { return {45, 25}; }

    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool InDropDown(const QPoint &point) const { return point.x() > width() - m_dropDownWidth; }
    bool Inside(const QPoint &point) const
    {
        return point.x() >= 0 && point.x() < width() && point.y() >= 0 && point.y() <= height();
    }
    void OpenMenu();
    void UpdateExclusive();
    void SyncFromAction();
    void PaintFrame(class QPainter &painter, QRect &rect);
    void PaintSeparator(QPainter &painter);
    void PaintContents(QPainter &painter, const QRect &rect);
    QPixmap GlyphImage() const;

    QString m_caption;
    bool m_flat = false;
    bool m_down = false;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    int m_numGlyphs = 1;
    QPixmap m_glyph;
    int m_dropDownWidth = 15;
    QColor m_arrowColor = Qt::black;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;

    TButtonState m_state = bsUp;
    bool m_dragging = false;
    bool m_mouseInControl = false;
    bool m_dropDownPressed = false;
    bool m_menuOpen = false;
};

}  // namespace plonix::edimail
