/*
 * Draws a two-part button by hand and turns mouse events into clicks, a grouped down state or a
 * drop-down menu. Mouse handlers and setters change m_state together with the flags for dragging,
 * hovering, a pressed drop-down and an open menu, then ask for a repaint; paintEvent reads those
 * fields to draw frame, contents and arrow in that order. m_down is the lasting state of a grouped
 * button, while m_state is what is drawn at the moment. Buttons with the same parent and the same
 * non-zero group index write directly into one another's fields to stay in step. Opening the menu
 * blocks inside the mouse press until the menu closes, so the fields it needs are set beforehand.
 */
#include "apps/plonixedi/ui/speed_list_button.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace plonix::edimail {

namespace {

// One-pixel edges in the way Windows draws BDR_RAISEDINNER and
// BDR_SUNKENOUTER: top and left in the first colour, bottom and right in
// the second.
void DrawEdge(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    // Callers pass rectangles already shrunk by a pixel on all sides, so a very small button or a
    // drop-down width of 2 arrives here with nothing left to draw.
    if (rect.width() < 1 || rect.height() < 1)
        return;
    painter.setPen(topLeft);
    painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    // Drawn second on purpose: both passes touch the top-right and bottom-left corners, and the
    // later colour keeps them.
    painter.setPen(bottomRight);
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
}

// A push-button frame of two pixels, filled with the button face; pushed
// frames are sunk.
void DrawPushFrame(QPainter &painter, const QRect &rect, const QPalette &palette, bool pushed)
{
    // The raised look is marked opaque, so Qt does not clear the background first; this fill must
    // cover the whole rectangle or old pixels would stay behind the contents.
    painter.fillRect(rect, palette.button());
    if (pushed) {
        DrawEdge(painter, rect, palette.color(QPalette::Shadow), palette.color(QPalette::Light));
        DrawEdge(painter, rect.adjusted(1, 1, -1, -1), palette.color(QPalette::Dark), palette.color(QPalette::Midlight));
    } else {
        DrawEdge(painter, rect, palette.color(QPalette::Light), palette.color(QPalette::Shadow));
        DrawEdge(painter, rect.adjusted(1, 1, -1, -1), palette.color(QPalette::Midlight), palette.color(QPalette::Dark));
    }
}

}  // namespace

TSpeedListButton::TSpeedListButton(QWidget *parent) : QWidget(parent)
{
    resize(45, 25);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Makes Qt repaint the widget when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover, true);
}

TSpeedListButton::~TSpeedListButton() = default;

void TSpeedListButton::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TSpeedListButton::SetFlat(bool flat)
{
    m_flat = flat;
    // The opaque promise to Qt is tied to the raised look, so it has to change together with
    // m_flat.
    setAttribute(Qt::WA_OpaquePaintEvent, !flat);
    update();
}

// Changes the lasting down state under the group rules. Group 0 has none, so a request for down
// becomes a request for up there and normally ends at the equality test. Pressing one button
// raises the others of its group.
void TSpeedListButton::SetDown(bool down)
{
    if (m_groupIndex == 0)
        down = false;
    if (down == m_down)
        return;
    if (m_down && !m_allowAllUp)
        return;  // one button of a group stays down
    m_down = down;
    if (down) {
        if (m_state == bsUp)
            m_state = bsExclusive;
        // The other buttons of the group go up and take this one's AllowAllUp.
        if (parentWidget()) {
            // A group is made of direct children of one parent; equal indexes under different
            // parents do not affect each other.
            for (TSpeedListButton *other :
                 parentWidget()->findChildren<TSpeedListButton *>(Qt::FindDirectChildrenOnly)) {
                if (other == this || other->m_groupIndex != m_groupIndex)
                    continue;
                other->m_allowAllUp = m_allowAllUp;
                if (other->m_down) {
                    // The fields are set directly because SetDown(false) would refuse to raise a
                    // button whose m_allowAllUp is false.
                    other->m_down = false;
                    other->m_state = bsUp;
                    other->update();
                }
            }
        }
    } else {
        // A disabled button gets bsUp here as well; UpdateExclusive puts bsDisabled back at the
        // next paint.
        m_state = bsUp;
    }
    update();
}

void TSpeedListButton::SetGroupIndex(int index)
{
    m_groupIndex = index;
    // Leaving the group releases the button. SetDown(false) cannot do this, since it refuses when
    // m_allowAllUp is false.
    if (index == 0 && m_down) {
        m_down = false;
        m_state = bsUp;
        update();
    }
}

// The permission belongs to the group as a whole, so siblings with the same index receive the same
// value; in group 0 it stays with this button.
void TSpeedListButton::SetAllowAllUp(bool allow)
{
    m_allowAllUp = allow;
    if (parentWidget() && m_groupIndex != 0) {
        for (TSpeedListButton *other : parentWidget()->findChildren<TSpeedListButton *>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->m_groupIndex == m_groupIndex)
                other->m_allowAllUp = allow;
        }
    }
}

void TSpeedListButton::SetLayout(TButtonLayout layout)
{
    m_layout = layout;
    update();
}

void TSpeedListButton::SetMargin(int margin)
{
    if (margin < -1)
        return;
    m_margin = margin;
    update();
}

void TSpeedListButton::SetSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

void TSpeedListButton::SetNumGlyphs(int count)
{
    m_numGlyphs = qBound(1, count, 4);
    update();
}

void TSpeedListButton::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    // The null and height tests come first so that the remainder never divides by zero. A 64 by 16
    // strip gives 4 images, an 80 by 16 strip gives 5 and is taken as one image. A width that is
    // no multiple of the height leaves the count as it was, so call SetNumGlyphs after this method
    // to override the result.
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        const int count = glyph.width() / glyph.height();
        m_numGlyphs = count < 5 ? count : 1;
    }
    update();
}

void TSpeedListButton::SetDropDownWidth(int width)
{
    // With a width of 0, InDropDown is false for points within the button, so the whole face acts
    // as the main part.
    m_dropDownWidth = qMax(0, width);
    update();
}

void TSpeedListButton::SetDropDownArrowColor(const QColor &color)
{
    m_arrowColor = color;
    update();
}

void TSpeedListButton::SetHistoryListMenu(QMenu *menu)
{
    m_menu = menu;
}

// Replaces the followed action. The old one's signals are cut first, so it can no longer change
// this button; passing null leaves caption, hint and enabled state as they last were.
void TSpeedListButton::SetAction(QAction *action)
{
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (action) {
        connect(action, &QAction::changed, this, &TSpeedListButton::SyncFromAction);
        SyncFromAction();
    }
}

void TSpeedListButton::SyncFromAction()
{
    if (!m_action)
        return;
    m_caption = m_action->text();
    setToolTip(m_action->toolTip());
    // A real change raises EnabledChange, and changeEvent then brings m_state and the hover flag
    // into line.
    setEnabled(m_action->isEnabled());
    update();
}

QPoint TSpeedListButton::ArrowOrigin() const
{
    // For width 45 and drop-down 15 this is 45 - 15 + 20 / 2 - 6 = 34; for height 25, y is 12. The
    // divisions drop the remainder.
    QPoint origin(width() - m_dropDownWidth + (m_dropDownWidth + 5) / 2 - 6, height() / 2);
    // The arrow moves with whichever part is pushed: the drop-down while its menu is open, or the
    // main part during a press. A button resting in bsExclusive does not move it.
    if ((m_menuOpen && m_dropDownPressed) || (m_state == bsDown && !m_dropDownPressed))
        origin += QPoint(1, 1);
    return origin;
}

// Runs the action before the callback; when both are set, one click reaches both.
void TSpeedListButton::Click()
{
    if (m_action)
        m_action->trigger();
    if (OnClick)
        OnClick();
}

// Cuts the image for the current state out of the strip, with fallbacks when the strip is short.
// With a 64 by 16 strip of 4, w is 16 and bsExclusive copies the part starting at x = 48; with 3
// images it borrows the down image, with fewer the first.
QPixmap TSpeedListButton::GlyphImage() const
{
    if (m_glyph.isNull())
        return {};
    const int count = qMax(1, qMin(m_numGlyphs, 4));
    const int w = m_glyph.width() / count;
    auto image = [&](int index) { return m_glyph.copy(index * w, 0, w, m_glyph.height()); };
    switch (m_state) {
    case bsDisabled:
        if (count >= 2)
            return image(1);
        {
            // With a single image there is no disabled picture to copy, so the widget style
            // derives one from the first.
            QStyleOption option;
            option.initFrom(this);
            return style()->generatedIconPixmap(QIcon::Disabled, image(0), &option);
        }
    case bsDown:
        return count >= 3 ? image(2) : image(0);
    case bsExclusive:
        return count >= 4 ? image(3) : (count >= 3 ? image(2) : image(0));
    case bsUp:
        break;
    }
    return image(0);
}

// Draws a dark line with a light one to its right, just before the drop-down part. At width 45 and
// drop-down 15 they lie at x = 29 and 30; a pushed main part moves them to 30 and 31 and shortens
// them by a pixel at both ends.
void TSpeedListButton::PaintSeparator(QPainter &painter)
{
    const QPalette &palette = this->palette();
    int x = width() - m_dropDownWidth - 1;
    int top = 1;
    int bottom = height() - 2;
    if ((m_state == bsDown || m_state == bsExclusive) && !m_dropDownPressed) {
        ++x;
        top = 2;
        bottom = height() - 3;
    }
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(x, top, x, bottom);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(x + 1, top, x + 1, bottom);
}

// Fills the background, draws the frame for the current state, and shrinks rect to the area left
// for the contents. The caller depends on that changed rect.
void TSpeedListButton::PaintFrame(QPainter &painter, QRect &rect)
{
    const QPalette &palette = this->palette();
    const bool down = m_state == bsDown || m_state == bsExclusive;
    const QRect dropDown(width() - m_dropDownWidth, 0, m_dropDownWidth, height());
    const QColor light = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    if (m_flat) {
        painter.fillRect(rect, palette.window());
        const bool framed = down || (m_mouseInControl && isEnabled());
        if (framed) {
            // A press on the main part sinks the whole frame, whereas a press on the drop-down
            // keeps the outer frame raised and treats the drop-down as a button of its own.
            if (!m_dropDownPressed) {
                if (down)
                    DrawEdge(painter, rect, shadow, light);
                else
                    DrawEdge(painter, rect, light, shadow);
                PaintSeparator(painter);
            } else if (m_menuOpen) {
                DrawEdge(painter, rect, light, shadow);
                DrawEdge(painter, dropDown, shadow, light);
            } else {
                DrawEdge(painter, rect, light, shadow);
                DrawEdge(painter, dropDown, light, shadow);
                PaintSeparator(painter);
            }
        }
        // The inset applies without a visible frame too, so glyph and caption stay put when
        // hovering makes the frame appear.
        rect.adjust(1, 1, -1, -1);
        return;
    }
    if (!m_dropDownPressed) {
        DrawPushFrame(painter, rect, palette, down);
        PaintSeparator(painter);
    } else if (m_menuOpen) {
        DrawPushFrame(painter, rect, palette, false);
        DrawPushFrame(painter, dropDown, palette, true);
    } else {
        DrawPushFrame(painter, rect, palette, false);
        DrawPushFrame(painter, dropDown, palette, false);
        PaintSeparator(painter);
    }
    rect.adjust(2, 2, -2, -2);
}

void TSpeedListButton::PaintContents(QPainter &painter, const QRect &area)
{
    // Ends just before the separator. Raised, at width 45 and drop-down 15, area.left() is 2 and
    // the width is 45 - 15 - 2 - 1 = 27, which covers x = 2 to 28.
    QRect client(area.left(), area.top(), qMax(0, width() - m_dropDownWidth - area.left() - 1), area.height());
    const bool down = (m_state == bsDown || m_state == bsExclusive) && !m_dropDownPressed;
    if (m_state == bsExclusive && (!m_flat || !m_mouseInControl)) {
        // The checkered look of a button held down in its group.
        painter.fillRect(client, QBrush(palette().color(QPalette::Light), Qt::Dense4Pattern));
    }
    if (down)
        client.translate(1, 1);
    const QPixmap glyph = GlyphImage();
    // Divides by the pixel ratio so that a high-resolution pixmap is measured in the same units as
    // the widget.
    const QSize glyphSize = glyph.isNull() ? QSize() : glyph.size() / glyph.devicePixelRatio();
    const QFontMetrics metrics(font());
    const QSize textSize = m_caption.isEmpty()
                               ? QSize()
                               : metrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, m_caption);
    const bool horizontal = m_layout == blGlyphLeft || m_layout == blGlyphRight;
    const int clientExtent = horizontal ? client.width() : client.height();
    const int glyphExtent = horizontal ? glyphSize.width() : glyphSize.height();
    const int textExtent = horizontal ? textSize.width() : textSize.height();
    int margin = m_margin;
    // Spacing applies between two items; with one missing it is 0, even when m_spacing is -1.
    int spacing = (glyph.isNull() || m_caption.isEmpty()) ? 0 : m_spacing;
    // Example with an extent of 100, a glyph of 16 and text of 40. Margin and spacing both -1 give
    // (100 - 56) / 3 = 14 for each. Margin -1 with spacing 4 gives (100 - 60 + 1) / 2 = 20. Margin
    // 5 with spacing -1 gives a spacing of (100 - 5 - 56) / 2 = 19.
    if (margin == -1) {
        if (spacing == -1) {
            const int total = glyphExtent + textExtent;
            margin = (clientExtent - total) / 3;
            spacing = margin;
        } else {
            margin = (clientExtent - (glyphExtent + spacing + textExtent) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (clientExtent - margin - glyphExtent - textExtent) / 2;
    }
    QPoint glyphAt;
    QPoint textAt;
    // Margin and spacing run along the layout axis; across it, glyph and caption are centred
    // separately.
    switch (m_layout) {
    case blGlyphLeft:
        glyphAt = {client.left() + margin, client.top() + (client.height() - glyphSize.height()) / 2};
        textAt = {client.left() + margin + glyphExtent + spacing, client.top() + (client.height() - textSize.height()) / 2};
        break;
    case blGlyphRight:
        textAt = {client.left() + margin, client.top() + (client.height() - textSize.height()) / 2};
        glyphAt = {client.left() + margin + textExtent + spacing, client.top() + (client.height() - glyphSize.height()) / 2};
        break;
    case blGlyphTop:
        glyphAt = {client.left() + (client.width() - glyphSize.width()) / 2, client.top() + margin};
        textAt = {client.left() + (client.width() - textSize.width()) / 2, client.top() + margin + glyphExtent + spacing};
        break;
    case blGlyphBottom:
        textAt = {client.left() + (client.width() - textSize.width()) / 2, client.top() + margin};
        glyphAt = {client.left() + (client.width() - glyphSize.width()) / 2, client.top() + margin + textExtent + spacing};
        break;
    }
    painter.save();
    // Keeps a long caption or large glyph off the separator and the drop-down part.
    painter.setClipRect(client);
    if (!glyph.isNull())
        painter.drawPixmap(glyphAt, glyph);
    if (!m_caption.isEmpty()) {
        const QRect textRect(textAt, textSize);
        const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop;
        if (m_state == bsDisabled) {
            // Embossed: the highlight one pixel down and right, the shadow on
            // top, both in solid pixels as the old look had them.
            QFont solid = font();
            solid.setStyleStrategy(QFont::NoAntialias);
            painter.setFont(solid);
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(textRect.translated(1, 1), flags, m_caption);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawText(textRect, flags, m_caption);
        } else {
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(textRect, flags, m_caption);
        }
    }
    // Lifts the clip again; otherwise the arrow that paintEvent draws next would be cut away.
    painter.restore();
}

void TSpeedListButton::paintEvent(QPaintEvent *)
{
    // Must run before drawing, because frame, glyph and caption all choose their look from
    // m_state.
    UpdateExclusive();
    QPainter painter(this);
    QRect rect(0, 0, width(), height());
    PaintFrame(painter, rect);
    PaintContents(painter, rect);
    // The arrow: rows of 6, 4 and 2 pixels, each centred under the one above.
    const QPoint origin = ArrowOrigin();
    painter.setPen(Qt::NoPen);
    const QColor arrow = isEnabled() ? m_arrowColor : palette().color(QPalette::Dark);
    for (int row = 0; row < 3; ++row)
        painter.fillRect(origin.x() + row, origin.y() + row, 6 - 2 * row, 1, arrow);
}

// Brings m_state in line with the widget's enabled flag. Enabling acts on bsDisabled alone, so a
// press in progress is not disturbed by the call at each paint.
void TSpeedListButton::UpdateExclusive()
{
    if (!isEnabled()) {
        m_state = bsDisabled;
        // Ends a running press, so a later release does not count as a click.
        m_dragging = false;
    } else if (m_state == bsDisabled) {
        m_state = (m_down && m_groupIndex != 0) ? bsExclusive : bsUp;
    }
}

void TSpeedListButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        UpdateExclusive();
        // enterEvent ignores a disabled button, so the hover flag must be worked out from the
        // cursor position once the button is enabled.
        if (isEnabled())
            m_mouseInControl = m_flat && rect().contains(mapFromGlobal(QCursor::pos()));
        update();
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void TSpeedListButton::OpenMenu()
{
    if (!m_menu) {
        // mousePressEvent has already set this flag; leaving it set would make the next press on
        // the drop-down do nothing.
        m_menuOpen = false;
        return;
    }
    // In the raised look the menu overlaps the button's last pixel row; in the flat look it starts
    // below it.
    const QPoint at = mapToGlobal(QPoint(0, m_flat ? height() : height() - 1));
    if (OnMenuShow)
        OnMenuShow();
    // exec runs its own event loop, in which the button may be destroyed; no member may be touched
    // afterwards until self is checked.
    QPointer<TSpeedListButton> self(this);
    QPointer<QMenu> menu(m_menu);
    menu->exec(at);
    if (!self)
        return;
    // The click that closed the menu is the menu's; nothing of it reaches
    // the button (Qt hands it to the menu, so no queued mouse events are
    // left to remove here).
    m_state = bsUp;
    m_dropDownPressed = false;
    m_menuOpen = false;
    update();
    // Called after the state is reset, so the callback already finds the button closed.
    if (OnMenuHide)
        OnMenuHide();
}

void TSpeedListButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (InDropDown(point)) {
        m_dropDownPressed = true;
        // Without a drag, the release that follows is passed on to QWidget and makes no click.
        m_dragging = false;
        if (!m_menuOpen) {
            // Set before the repaint so that the sunk drop-down is on screen at once; update()
            // would leave the painting to an event loop that has not started yet.
            m_menuOpen = true;
            repaint();
            OpenMenu();
        }
        return;
    }
    m_dropDownPressed = false;
    // A button already held down in its group keeps its bsExclusive look while pressed again.
    if (!m_down) {
        m_state = bsDown;
        repaint();
    }
    m_dragging = true;
}

void TSpeedListButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Dragging off the button lets it spring up and dragging back pushes it in, before the release
    // decides whether it was a click.
    TButtonState state = Inside(event->position().toPoint()) ? bsDown : bsUp;
    if (m_down)
        state = bsExclusive;
    if (state != m_state) {
        m_state = state;
        update();
    }
}

void TSpeedListButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    const bool inside = Inside(event->position().toPoint());
    // Click handlers may destroy the button, so the hover update at the end checks this pointer
    // first.
    QPointer<TSpeedListButton> self(this);
    if (inside) {
        if (m_groupIndex == 0) {
            // Reset and repainted before Click, so the button already looks up while a slow
            // handler runs.
            m_state = bsUp;
            m_mouseInControl = false;
            repaint();
        } else {
            // The toggle may be refused: the last button down stays down unless m_allowAllUp is
            // set. The click is still reported.
            SetDown(!m_down);
            if (m_down)
                repaint();
        }
        Click();
    } else if (m_groupIndex == 0) {
        m_state = bsUp;
        m_mouseInControl = false;
    } else {
        if (m_down)
            m_state = bsExclusive;
        update();
    }
    if (self && m_flat && isEnabled())
        m_mouseInControl = rect().contains(mapFromGlobal(QCursor::pos()));
}

// Qt sends a double click in place of the second press, so it is handled as a press unless a
// button held down has an OnDblClick handler. Without this, the second of two quick clicks would
// be lost.
void TSpeedListButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_down && OnDblClick)
        OnDblClick();
    else
        mousePressEvent(event);
}

void TSpeedListButton::enterEvent(QEnterEvent *event)
{
    if (m_flat && isEnabled()) {
        m_mouseInControl = true;
        update();
    }
    QWidget::enterEvent(event);
}

void TSpeedListButton::leaveEvent(QEvent *event)
{
    if (m_flat && m_mouseInControl) {
        m_mouseInControl = false;
        // During a drag, mouseMoveEvent takes care of repainting when the pushed look changes.
        if (!m_dragging)
            update();
    }
    QWidget::leaveEvent(event);
}

}  // namespace plonix::edimail
