/*
 * Builds the hand-placed controls of record and table windows by adding hooks, colours and extra
 * painting to Qt widgets. In the editors a hooked key or mouse press goes first to a function set
 * by the owner, and reaches the Qt base class only when that function does not take it. The memo
 * and letter-button controls swap between a window and an editor colour set through ApplyColours
 * as they become active or inactive. Memo text travels between the document and a table by key,
 * with line ends and encoding converted on the way. Overlap strips and the picture panel are
 * siblings of the control they serve, so the code here has to move, show and raise them itself.
 */
#include "windows/ui/edit_controls.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/ui/ui_support.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringEncoder>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTextBlock>

#include <cmath>

namespace {

QColor ShadowColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Dark);
}

QColor LightColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Light);
}

// Reads the parent's Window colour so that a line or strip painted with it blends into the panel;
// a widget without a parent falls back to its own palette.
QColor ParentBackground(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return (parent != nullptr ? parent : widget)->palette().color(QPalette::Window);
}

// The memo part of the record windows stores Windows line ends.
QString ToStoredText(const QString &text)
{
    QString stored = text;
    // Existing pairs are reduced to a single line feed first, or the second replace would turn
    // "\r\n" into "\r\r\n". Example: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return stored;
}

QString FromStoredText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

QByteArray ToWindows1252(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

// Key presses are offered to the hook before the widget sees them, Tab and
// Shift+Tab included (the widget would move the focus on them first).
bool OfferKey(const TKeyHook &hook, QWidget *sender, QEvent *event)
{
    // Shortcuts of the main window's menu come first, as they always did;
    // what reaches the control goes to the hook before anything else.
    if (!hook || event->type() != QEvent::KeyPress)
        return false;
    // The cast is valid because the test above lets only KeyPress events through.
    auto *key = static_cast<QKeyEvent *>(event);
    if (hook(sender, key)) {
        // Accepting the event, together with the true that the caller's event() passes on, keeps
        // Qt from offering the key to the parent widget.
        key->accept();
        return true;
    }
    return false;
}

} // namespace

// --- Buttons ----------------------------------------------------------------------

TEscBtn::TEscBtn(QWidget *parent) : QPushButton(parent)
{
    setGeometry(0, 0, 73, 32);
    // Without a focus policy a click on the button leaves the focus in the editor that has it.
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(24, 24));
}

RepButton::RepButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(true);
    setAutoRepeatDelay(kFirstDelay);
    setAutoRepeatInterval(m_repPause);
}

void RepButton::SetRepeat(bool repeat)
{
    setAutoRepeat(repeat);
}

// Keeps the member and Qt's own interval in step. RepPause() answers from the member, so a direct
// call of setAutoRepeatInterval would leave it out of date.
void RepButton::SetRepPause(int milliseconds)
{
    m_repPause = milliseconds;
    setAutoRepeatInterval(milliseconds);
}

TItemButton::TItemButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

// The marker is only a painting state here: a change asks for a repaint, and TItemZkButton reads
// it there. An unchanged value returns early and saves the repaint.
void TItemButton::SetMarker(bool marker)
{
    if (marker == m_marker)
        return;
    m_marker = marker;
    update();
}

// The base class paints the button first and the edge lines go over it, so the order matters.
// Lines end at w - 1 and h - 1, the last pixels inside: a button of 20 by 16 has its right edge at
// 19 and its bottom edge at 15.
void TItemZkButton::paintEvent(QPaintEvent *event)
{
    TItemButton::paintEvent(event);
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, w - 1, 0);
    if (Marker()) {
        painter.drawLine(0, 1, w - 1, 1);
        painter.setPen(Qt::white);
        painter.drawLine(w - 1, 0, w - 1, h - 1);
        painter.drawLine(0, h - 1, w - 1, h - 1);
        // The light and dark inner lines make the raised look; leaving them out while the button
        // is down makes it look pressed.
        if (!isDown()) {
            painter.setPen(LightColour(this));
            painter.drawLine(1, 2, w - 2, 2);
            painter.setPen(ShadowColour(this));
            painter.drawLine(w - 2, 2, w - 2, h - 2);
            painter.drawLine(1, h - 2, w - 2, h - 2);
        }
    } else {
        // Painting the outermost column in the parent's colour makes the button look one pixel
        // narrower; the line at w - 2 then serves as its right border.
        painter.setPen(ParentBackground(this));
        painter.drawLine(w - 1, 1, w - 1, h - 1);
        painter.setPen(ShadowColour(this));
        painter.drawLine(0, 1, 0, h - 1);
        painter.setPen(isDown() ? QColor(Qt::white) : ShadowColour(this));
        painter.drawLine(w - 2, 1, w - 2, h - 1);
    }
}

// Paints the raised look of the marked TItemZkButton without asking for the marker, so SetMarker
// has no effect on these lines.
void TTblItemButton::paintEvent(QPaintEvent *event)
{
    TItemButton::paintEvent(event);
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 1, w - 1, 1);
    painter.setPen(Qt::white);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    if (!isDown()) {
        painter.setPen(LightColour(this));
        painter.drawLine(2, 2, w - 3, 2);
        painter.setPen(ShadowColour(this));
        painter.drawLine(w - 2, 2, w - 2, h - 2);
        painter.drawLine(1, h - 2, w - 2, h - 2);
    }
}

// --- Letter buttons ---------------------------------------------------------------

TCheckButtons::TCheckButtons(QWidget *parent, int fieldNumber, const ColourQuad &windowColours,
                             const ColourQuad &editorColours, const QStringList &items, int defaultNumber,
                             bool enabled)
    : QFrame(parent), m_model(fieldNumber, QStringList(), defaultNumber), m_windowColours(windowColours),
      m_editorColours(editorColours)
{
    // Font and enabled state must be set before BuildButtons, which measures captions with the
    // panel's font and copies isEnabled() to each button. The model starts with an empty list for
    // the same reason: it gets its items there.
    setFrameStyle(QFrame::NoFrame);
    setFont(parent != nullptr ? parent->font() : font());
    setAutoFillBackground(true);
    ApplyColours(this, m_windowColours);
    setEnabled(enabled);
    setProperty("tag", fieldNumber);
    BuildButtons(items);
}

// Can be called again with other items. Buttons that exist are reused and surplus ones are deleted
// from the end, so each remaining button keeps the index that its click handler captured and its
// "tag" property holds.
void TCheckButtons::BuildButtons(const QStringList &items)
{
    m_model.Build(items);
    const int count = m_model.ButtonCount();
    while (int(m_buttons.size()) > count) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
    const QFontMetrics metrics(font());
    int x = 1;
    for (int i = 0; i < count; ++i) {
        QRadioButton *button = nullptr;
        if (i < int(m_buttons.size())) {
            button = m_buttons[std::size_t(i)];
        } else {
            button = new QRadioButton(this);
            // The panel decides which button is checked, not the group.
            button->setAutoExclusive(false);
            button->setFocusPolicy(Qt::NoFocus);
            button->installEventFilter(this);
            connect(button, &QRadioButton::clicked, this, [this, i] { ButtonClicked(i); });
            m_buttons.push_back(button);
        }
        const QString caption = m_model.ButtonAt(i).caption;
        button->setText(caption);
        button->setFont(font());
        button->setProperty("tag", i);
        button->setEnabled(isEnabled());
        // Room for the caption, the indicator and twice the scroll bar extent. With a caption of
        // 30, an extent of 17 and an indicator of 13 the button is 77 wide, so the first sits at x
        // = 1 and the next at x = 78.
        const int width = metrics.horizontalAdvance(caption) + 2 * arrow + indicator;
        // Before the panel has a height the buttons take the font height plus 6; Place later gives
        // them the height of the row.
        button->setGeometry(x, 0, width, height() > 0 ? height() : metrics.height() + 6);
        x += width;
    }
    setFixedWidth(x + 4);
    setToolTip(m_model.Hint());
    SyncChecks();
}

// The checks are synchronised whether or not the model accepts the index, so the buttons show the
// model's state after a refusal too.
bool TCheckButtons::SelectIndex(int index, QChar &value)
{
    const bool selected = m_model.SelectIndex(index, value);
    SyncChecks();
    return selected;
}

bool TCheckButtons::SelectByText(const QString &text, QChar &value)
{
    const bool selected = m_model.SelectByText(text, value);
    SyncChecks();
    return selected;
}

// m_pressedIndex is set only while OnMouseDown runs, so the pressed button is found only when this
// is called from that hook. At other times the current index is selected again.
bool TCheckButtons::SelectClicked(QChar &value)
{
    return SelectIndex(m_pressedIndex >= 0 ? m_pressedIndex : m_model.CurrentIndex(), value);
}

// Besides the look this sets m_active, which decides in ButtonClicked whether a click may move the
// current index. raise() puts the framed panel above its siblings.
void TCheckButtons::ShowActive()
{
    m_active = true;
    ApplyColours(this, m_editorColours);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    raise();
}

void TCheckButtons::ShowInactive()
{
    m_active = false;
    ApplyColours(this, m_windowColours);
    setFrameStyle(QFrame::NoFrame);
}

// Changes position and height only: the panel's width was fixed by BuildButtons, and the buttons
// keep the x and width they got there.
void TCheckButtons::Place(int left, int top, int height)
{
    setGeometry(left, top, width(), height);
    for (QRadioButton *button : m_buttons)
        button->setGeometry(button->x(), 0, button->width(), height);
}

// Watches the radio buttons' mouse events for the panel. The hooks run before the button handles
// the event itself, so OnMouseUp comes before the click and OnClick. The second press of a double
// click has another event type and does not reach OnMouseDown.
bool TCheckButtons::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QRadioButton *>(watched);
    if (button != nullptr && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressedIndex = button->property("tag").toInt();
            if (OnMouseDown)
                OnMouseDown(this, mouse);
            // Reset as soon as the hook returns, so that a later SelectClicked does not pick up an
            // old press.
            m_pressedIndex = -1;
        } else if (OnMouseUp) {
            OnMouseUp(this, mouse);
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Sets every button from the model, because Qt toggles a clicked button by itself: with
// auto-exclusion off, a click on the checked button would uncheck it. If the checked index matches
// no button, all are cleared.
void TCheckButtons::SyncChecks()
{
    const int checked = m_model.CheckedIndex();
    for (int i = 0; i < int(m_buttons.size()); ++i)
        m_buttons[std::size_t(i)]->setChecked(i == checked);
}

// On an inactive panel the index stays as it was, and selecting it again undoes the check mark
// that Qt has just toggled. On an active panel the index moves first, so OnClick already sees the
// new one.
void TCheckButtons::ButtonClicked(int index)
{
    if (m_active) {
        m_model.SetCurrentIndex(index);
        if (OnClick)
            OnClick(this);
    }
    QChar value;
    // The index is read again from the model, since OnClick may have changed it. The value is not
    // needed here; it only fills the output parameter.
    SelectIndex(m_model.CurrentIndex(), value);
}

// --- Shared editors ---------------------------------------------------------------

MutItem::MutItem(QWidget *parent) : QLineEdit(parent)
{
}

bool MutItem::event(QEvent *event)
{
    if (OfferKey(KeyHook, this, event))
        return true;
    return QLineEdit::event(event);
}

void MutItem::mousePressEvent(QMouseEvent *event)
{
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && MouseHook
        && MouseHook(this, event)) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// Qt sends a normal press before the double click, so the hook is called twice for one double
// click; the event type tells the two apart.
void MutItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && MouseHook && MouseHook(this, event)) {
        event->accept();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

TMutMmo::TMutMmo(QWidget *parent) : QPlainTextEdit(parent)
{
}

bool TMutMmo::event(QEvent *event)
{
    if (OfferKey(KeyHook, this, event))
        return true;
    return QPlainTextEdit::event(event);
}

// Qt passes presses on the viewport to this handler, so the hook gets the control as sender but a
// position that counts from the viewport.
void TMutMmo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && MouseHook && MouseHook(this, event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

// --- Memo field -------------------------------------------------------------------

TMmoCtrl::TMmoCtrl(QWidget *parent, QLabel *statusControl, int openMode, int mode)
    : TMutMmo(parent), m_statusControl(statusControl), m_openMode(openMode)
{
    // Hidden until all settings are made, so the half-configured control is not shown. The parent
    // must not be null, as its font is taken over.
    hide();
    setGeometry(4, 4, 40, 40);
    setFont(parent->font());
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(false);
    m_windowColours = openMode != 0 ? CalledWindowColours : WindowColours;
    m_editorColours = openMode != 0 ? CalledFieldColours : FieldColours;
    // Example: mode 12 becomes mode 2 with a scroll bar, which is editable and wraps; mode 13
    // becomes 3, which does not wrap. Mode 10 itself is not reduced.
    if (mode > 10) {
        mode -= 10;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_mode = mode;
    setReadOnly(mode == 1);
    setLineWrapMode(mode < 3 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    ApplyColours(this, m_windowColours);
    show();
    // Handles waiting events now, so other handlers can run before the constructor returns and
    // before the caller has the pointer.
    QCoreApplication::processEvents();
}

void TMmoCtrl::Activate()
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    ApplyColours(this, m_editorColours);
    setFocus();
    // Set after setFocus, so a handler that runs during the focus change still sees Active as
    // false.
    Active = true;
}

void TMmoCtrl::Deactivate()
{
    Active = false;
    ApplyColours(this, m_windowColours);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

bool TMmoCtrl::Modified() const
{
    return document()->isModified();
}

QString TMmoCtrl::CaretPositionText(int line, int column)
{
    return QStringLiteral("Rgl") + QString::number(line).rightJustified(4, QLatin1Char(' '))
           + QStringLiteral("    Pos") + QString::number(column).rightJustified(3, QLatin1Char(' '));
}

void TMmoCtrl::ShowCaretPosition()
{
    if (m_statusControl == nullptr)
        return;
    const QTextCursor cursor = textCursor();
    // Blocks are the paragraphs of the text, so a long line that wraps over several rows still
    // counts as one line, and the column runs on across those rows.
    m_statusControl->setText(CaretPositionText(cursor.blockNumber() + 1, cursor.positionInBlock()));
}

void TMmoCtrl::Clear()
{
    clear();
    document()->setModified(false);
}

void TMmoCtrl::LoadFromTable(TDbfTb &table, int memoField, const TKeyFields &keyFields,
                             const QStringList &keyValues)
{
    // Emptying first means that a blank key or a record that is not found leaves an empty memo,
    // not the text of the previous record.
    clear();
    // The span only looks into keyValues and copies nothing, so the list must stay unchanged while
    // the span is in use.
    const std::span<const QString> key(keyValues.constData(), std::size_t(keyValues.size()));
    if (!KeyValuesBlank(key, keyFields)) {
        // The search runs on index 1, and the table is not set back to its earlier index here.
        table.SetIndexNr(1);
        if (table.FindKeyFields(key, keyFields))
            setPlainText(FromStoredText(table.GetFieldText(memoField)));
    }
    // Filling the control must not count as an edit, so the flag is cleared after the text is set.
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
}

void TMmoCtrl::SaveToTable(TDbfTb &table, int memoField, const TKeyFields &keyFields,
                           const QStringList &keyValues)
{
    m_keptCaret = textCursor().position();
    const std::span<const QString> key(keyValues.constData(), std::size_t(keyValues.size()));
    if (!KeyValuesBlank(key, keyFields)) {
        const QString text = toPlainText();
        // Only a text without any character counts as empty; spaces or a single line break are
        // stored like other text.
        if (text.isEmpty())
            table.BlankRecordsWithKey(key, keyFields);
        else
            table.StoreBlobByKey(key, memoField, ToWindows1252(ToStoredText(text)), keyFields);
    }
    // Cleared on each path, a blank key included, so Modified() tells only about edits made after
    // this call.
    document()->setModified(false);
}

// With execute false this only answers whether the command is possible, for example to enable a
// menu item. Commands are 1 cut, 2 copy and 3 paste; other numbers answer false.
bool TMmoCtrl::ClipboardCommand(int command, bool execute)
{
    switch (command) {
    case 1:
    case 2: {
        const bool available = textCursor().hasSelection();
        if (available && execute)
            command == 1 ? cut() : copy();
        return available;
    }
    case 3: {
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        const bool available = mime != nullptr && mime->hasText();
        if (available && execute)
            paste();
        return available;
    }
    default:
        return false;
    }
}

// --- Picture field ----------------------------------------------------------------

TImgCtrl::TImgCtrl(QWidget *parent, QLabel *statusControl, int openMode, int mode)
    : TMutMmo(parent), m_statusControl(statusControl), m_openMode(openMode)
{
    setFont(parent->font());
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(false);
    setReadOnly(true);
    m_windowColours = openMode != 0 ? CalledWindowColours : WindowColours;
    m_editorColours = openMode != 0 ? CalledFieldColours : FieldColours;
    if (mode > 10) {
        mode -= 10;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    m_mode = mode;
    ApplyColours(this, m_windowColours);

    // The panel is a child of the parent, not of this control, so the parent owns it and hiding or
    // moving the control does not affect it. Being created later it also lies above the memo part.
    m_picturePanel = new QFrame(parent);
    m_picturePanel->setFrameStyle(QFrame::NoFrame);
    m_picturePanel->setLineWidth(2);
    m_picturePanel->setAutoFillBackground(true);
    ApplyColours(m_picturePanel, m_windowColours);
    m_image = new QLabel(m_picturePanel);
    m_image->setScaledContents(true);
    m_image->installEventFilter(this);
    show();
    m_picturePanel->show();
    // Clear ends in FitPicture, which uses the panel and the label, so both must exist by now.
    Clear();
    QCoreApplication::processEvents();
}

// Passes a press on the picture to the same handler as a press on the memo part, so MouseHook sees
// this control as sender. The position in the event still counts from the picture label. Answering
// true keeps the label from handling it as well.
bool TImgCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && event->type() == QEvent::MouseButtonPress) {
        mousePressEvent(static_cast<QMouseEvent *>(event));
        return true;
    }
    return TMutMmo::eventFilter(watched, event);
}

void TImgCtrl::Clear()
{
    clear();
    m_picture = QImage();
    document()->setModified(false);
    FitPicture();
    m_changed = false;
}

QRect TImgCtrl::FittedRect(QSize client, QSize picture)
{
    // Guards the divisions below; without a picture the panel takes the whole client.
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRect(QPoint(0, 0), client);
    const double across = double(client.width()) / picture.width();
    const double down = double(client.height()) / picture.height();
    if (across >= down) {
        const int width = int(std::lround(picture.width() * down));
        return QRect(int(std::lround((client.width() - width) / 2.0)), 0, width, client.height());
    }
    const int height = int(std::lround(picture.height() * across));
    return QRect(0, int(std::lround((client.height() - height) / 2.0)), client.width(), height);
}

// Sizes the panel in the parent, then the label inside the panel's frame, and the label stretches
// the pixmap to its size. It also clears m_changed, so a picture given through SetPicture does not
// count as an edit.
void TImgCtrl::FitPicture()
{
    QWidget *parent = parentWidget();
    const QSize client = parent != nullptr ? parent->contentsRect().size() : size();
    m_picturePanel->setGeometry(FittedRect(client, m_picture.size()));
    m_image->setGeometry(m_picturePanel->contentsRect());
    m_image->setPixmap(m_picture.isNull() ? QPixmap() : QPixmap::fromImage(m_picture));
    m_changed = false;
}

void TImgCtrl::Activate()
{
    Active = true;
    QWidget *parent = parentWidget();
    // The memo part starts 20 pixels above the parent's top and ends at the bottom of its
    // contents: with a contents height of 100 it runs from -20 to 100.
    if (parent != nullptr)
        setGeometry(0, -20, parent->width(), parent->contentsRect().height() + 20);
    // The frame must be set before FitPicture, because its two-pixel line makes the contents
    // rectangle smaller and the label has to fit inside it.
    m_picturePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFocus();
    FitPicture();
}

void TImgCtrl::Deactivate()
{
    m_picturePanel->setFrameStyle(QFrame::NoFrame);
    Active = false;
}

void TImgCtrl::SetPicture(const QImage &picture)
{
    m_picture = picture;
    FitPicture();
}

bool TImgCtrl::ClipboardCommand(int command, bool execute)
{
    QClipboard *clipboard = QApplication::clipboard();
    switch (command) {
    case 2:
        if (execute)
            clipboard->setImage(m_picture);
        return true;
    case 3: {
        const QMimeData *mime = clipboard->mimeData();
        const bool available = mime != nullptr && mime->hasImage();
        if (available && execute) {
            m_picture = clipboard->image();
            FitPicture();
        }
        m_changed = true;
        return available;
    }
    default:
        return false;
    }
}

// --- Labels -----------------------------------------------------------------------

TKosLabel::TKosLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Replaces QLabel's painting completely, so the vertical alignment from the constructor is not
// used: the text is drawn at the top. A text that does not fit is drawn from the left to keep its
// beginning readable.
void TKosLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const Qt::Alignment alignment = width() > textWidth + 2 ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(rect(), int(alignment | Qt::AlignTop), text());
}

TLftRgtLabel::TLftRgtLabel(QWidget *panel) : QLabel(panel)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    hide();
}

void TLftRgtLabel::SetRightText(const QString &text)
{
    m_rightText = text;
    // QLabel knows nothing of the right text, so the repaint that setText gives for the left one
    // must be asked for here.
    update();
}

void TLftRgtLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter), text());
    painter.drawText(rect(), int(Qt::AlignRight | Qt::AlignVCenter), QStringLiteral("   ") + m_rightText);
}

// --- Strips and scroll areas ------------------------------------------------------

TOverlap::TOverlap(const QImage &pattern, QWidget *panel) : QWidget(panel), m_patternImage(pattern)
{
    setGeometry(0, 0, 100, 5);
    setEnabled(false);
    hide();
    Recolour();
}

// Starts from the untouched pattern image each time. Working on the last bitmap would fail once
// the background pixels have taken a colour that also occurs in the hatch.
void TOverlap::Recolour()
{
    const QColor colour = ParentBackground(this);
    m_lastColour = colour;
    QImage image = m_patternImage.convertToFormat(QImage::Format_ARGB32);
    if (!image.isNull()) {
        // The top left pixel defines the background. It is kept in a variable because the loop
        // recolours that very pixel first, and the later comparisons need the old value.
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < std::min(9, image.height()); ++y)
            for (int x = 0; x < std::min(9, image.width()); ++x)
                if (image.pixel(x, y) == background)
                    image.setPixel(x, y, colour.rgb());
    }
    m_patternBitmap = QPixmap::fromImage(image);
}

void TOverlap::paintEvent(QPaintEvent *)
{
    // A colour change of the parent is noticed here, at the next painting, so callers need not
    // call Recolour after it.
    if (ParentBackground(this) != m_lastColour)
        Recolour();
    QPainter painter(this);
    if (!m_patternBitmap.isNull())
        painter.drawTiledPixmap(rect(), m_patternBitmap);
}

THorzStrp::THorzStrp(int kind, QWidget *panel) : QWidget(panel), m_kind(kind)
{
    setGeometry(0, 0, 100, 2);
    setEnabled(false);
    hide();
}

// Kind 1 paints only the first of the two rows; the other is left as it is.
void THorzStrp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_kind == 1) {
        painter.setPen(Qt::white);
        painter.drawLine(0, 0, width() - 1, 0);
        return;
    }
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(ShadowColour(this));
    painter.drawLine(0, 1, width() - 1, 1);
}

namespace {

// The shared overlap patterns: a light diagonal hatch on a background that
// the strip recolours.
QImage OverlapPattern(bool horizontal)
{
    // The corner pixel (0, 0) must stay background, since TOverlap takes it as the colour to
    // replace. The hatch runs from (0, 8) to (8, 0) and does not touch it.
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int i = 0; i < 9; ++i)
        image.setPixel(horizontal ? i : (8 - i), horizontal ? (8 - i) % 9 : i, qRgb(128, 128, 128));
    return image;
}

} // namespace

TMutScroller::TMutScroller(QWidget *panel) : QScrollArea(panel)
{
    setFrameStyle(QFrame::NoFrame);
    setFont(panel->font());
    setBackgroundRole(QPalette::Window);
    const auto *frame = qobject_cast<QFrame *>(panel);
    move(frame != nullptr ? frame->lineWidth() : 0, y());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Made a child of the panel and not of the scroll area, so it stays in place while the
    // contents scroll.
    m_overlap = new TOverlap(OverlapPattern(true), panel);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateOverlap(); });
}

void TMutScroller::SetTopWithOverlap(int top)
{
    move(x(), top);
    m_overlap->move(m_overlap->x(), top);
}

// Uses the current x as margin on both sides, so the left position must be right before the call.
// With x = 2 and a width of 300 the area becomes 296 wide and the strip 282.
void TMutScroller::SetWidthWithOverlap(int width)
{
    resize(width - 2 * x(), height());
    m_overlap->resize(width - 18, m_overlap->height());
}

void TMutScroller::UpdateOverlap()
{
    if (verticalScrollBar()->value() >= 3) {
        m_overlap->show();
        m_overlap->raise();
    } else {
        m_overlap->hide();
    }
}

TTblScroller::TTblScroller(QWidget *panel) : QScrollArea(panel)
{
    setFrameStyle(QFrame::NoFrame);
    setFont(panel->font());
    setBackgroundRole(QPalette::Window);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_overlap = new TOverlap(OverlapPattern(false), panel);
    m_overlap->resize(5, m_overlap->height());
    m_strip1 = new THorzStrp(0, panel);
    m_strip2 = new THorzStrp(1, panel);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateStrips(); });
}

// The second line strip goes directly under the overlap, so the overlap must have its height
// before this call, or be followed by SetHeightWithOverlap with fixedPart true.
void TTblScroller::SetTopWithStrips(int top)
{
    move(x(), top);
    m_overlap->move(m_overlap->x(), top);
    m_strip1->move(m_strip1->x(), top);
    m_strip2->move(m_strip2->x(), top + m_overlap->height());
}

void TTblScroller::SetLeftWithStrips(int left)
{
    move(left, y());
    m_overlap->move(left, m_overlap->y());
    m_strip1->move(left + 3, m_strip1->y());
    m_strip2->move(left + 2, m_strip2->y());
}

void TTblScroller::SetWidthWithStrips(int width)
{
    resize(width, height());
    m_strip1->resize(width + 6, m_strip1->height());
    m_strip2->resize(width + 6, m_strip2->height());
}

void TTblScroller::SetHeightWithOverlap(int height, bool fixedPart)
{
    if (fixedPart) {
        m_fixedHeight = height;
        m_overlap->resize(m_overlap->width(), height);
        // The same rule as in SetTopWithStrips: with the area at y = 30 and a height of 100 the
        // strip comes at 130.
        m_strip2->move(m_strip2->x(), y() + height);
        resize(width(), height + 20);
    }
    resize(width(), height);
}

void TTblScroller::HideOverlap()
{
    if (!m_overlap->isVisible())
        return;
    // Changing the value runs UpdateStrips at once, which hides the strips and puts the area back.
    // The calls below cover a bar that already stands at 0 and so sends no signal.
    horizontalScrollBar()->setValue(0);
    m_overlap->hide();
    m_strip1->hide();
    m_strip2->hide();
}

// Moves the area to the right of the overlap when x, in panel coordinates, falls under it. With
// strip and area at 4, a strip 5 wide and a panel of 400, an x of 6 moves the area to 9 and makes
// it 385 wide. The distance is then 5, so the test for less than 2 stops a second shift.
void TTblScroller::AvoidOverlap(int x)
{
    if (!m_overlap->isVisible() || parentWidget() == nullptr)
        return;
    if (this->x() - m_overlap->x() < 2 && x >= m_overlap->x() && x < m_overlap->x() + m_overlap->width()) {
        move(m_overlap->x() + m_overlap->width(), y());
        // Must follow the move, because the width is worked out from the new left edge.
        resize(parentWidget()->width() - this->x() - 6, height());
    }
}

// Runs at each change of the horizontal scroll bar. raise() is needed because the strips are
// siblings of the area and could lie behind it.
void TTblScroller::UpdateStrips()
{
    if (horizontalScrollBar()->value() > 2) {
        for (QWidget *strip : {static_cast<QWidget *>(m_overlap), static_cast<QWidget *>(m_strip1),
                               static_cast<QWidget *>(m_strip2)}) {
            strip->show();
            strip->raise();
        }
    } else if (m_overlap->isVisible()) {
        m_overlap->hide();
        m_strip1->hide();
        m_strip2->hide();
        if (parentWidget() != nullptr) {
            // The overlap's x serves as the area's normal left edge, so this undoes a shift made
            // by AvoidOverlap.
            move(m_overlap->x(), y());
            resize(parentWidget()->width() - x() - 6, height());
        }
    }
}

TMutPanel::TMutPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
}

// Measures in the panel's own font and as a single line: a line break in the text does not add a
// row.
int TMutPanel::TextHeight(const QString &text) const
{
    return fontMetrics().boundingRect(text).height();
}

int TMutPanel::TextWidth(const QString &text) const
{
    return fontMetrics().horizontalAdvance(text);
}

TTabBladen::TTabBladen(QWidget *scrollArea) : QTabWidget(scrollArea)
{
    hide();
}

void TTabBladen::paintEvent(QPaintEvent *event)
{
    // The tabs are painted first, so what the hook draws lies on top of them. The hook runs inside
    // the paint event and may therefore paint on this control.
    QTabWidget::paintEvent(event);
    if (PaintHook)
        PaintHook(this);
}

// Starts from the widget's present palette, so roles not set here, such as the Light and Dark used
// for button edges, stay as they are. Background and text each go to three roles because panels,
// editors and buttons read different ones. The colours apply to the disabled state too.
void ApplyColours(QWidget *widget, const ColourQuad &colours)
{
    QPalette palette = widget->palette();
    const QColor background = ToQColor(colours.background);
    const QColor text = ToQColor(colours.text);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Button, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    widget->setPalette(palette);
}
