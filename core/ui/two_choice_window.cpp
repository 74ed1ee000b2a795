/*
 * Asks a question in a modal dialog whose size and place are computed once, in the constructor,
 * from the widths of the texts. Mouse input goes to a painted button, which keeps its own pressed
 * state and reports by signals; key input goes to the dialog, which sets that same state from
 * outside. Select keeps m_selected, the highlight of the buttons and the default mark of the Esc
 * button in step. A key that picks a painted button answers in two steps: the press marks the
 * button, and the release ends the dialog only if the mark is still there.
 */
#include "core/ui/two_choice_window.h"

#include "core/globals.h"
#include "core/ui/ui_support.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScreen>

#include <algorithm>

namespace {

// The client panel's width before the window fits itself to its texts.
constexpr int kInitialClientWidth = 240;

QLabel *TwoChoiceWindowMakeLabel(QWidget *parent, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(parent);
    // By default QLabel would render text that looks like HTML as markup. Plain text shows what
    // was passed in, which is also what the constructor measures.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// "  ja" gives "J". A blank caption gives an empty string, which IsHotKey takes as no key at all.
QString HotKeyOf(const QString &caption)
{
    const QString trimmed = caption.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed.left(1).toUpper();
}

bool IsEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The painted buttons tell a screen reader what they are: a button with its
// caption as name, pressed by the reader as by a click.
class TKlrBtnAccessible : public QAccessibleWidget {
public:
    explicit TKlrBtnAccessible(TKlrBtn *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // Caption returns a copy, so removing the "&" leaves the button's own caption alone.
        if (t == QAccessible::Name)
            return Button()->Caption().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Sends Clicked without MousePressed before it, so the dialog answers at once and skips
        // the selecting step.
        if (name == pressAction())
            emit Button()->Clicked(Button());
    }

private:
    TKlrBtn *Button() const { return static_cast<TKlrBtn *>(widget()); }
};

// Qt calls this with the class names of all kinds of objects. Null means "not mine" and lets Qt go
// on to its other factories.
QAccessibleInterface *PaintedButtonAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TKlrBtn"))
        if (auto *button = qobject_cast<TKlrBtn *>(object))
            return new TKlrBtnAccessible(button);
    return nullptr;
}

}  // namespace

// ---- TKlrBtn ---------------------------------------------------------------------

TKlrBtn::TKlrBtn(QWidget *parent, int value, const QString &caption)
    : QWidget(parent)
    , m_value(value)
    , m_caption(caption)
    , m_face(QApplication::palette().color(QPalette::Button))
    , m_text(QApplication::palette().color(QPalette::ButtonText))
{
    setFocusPolicy(Qt::NoFocus);
    // The factory goes first: naming the button already makes (and keeps)
    // its accessible interface.
    static const bool installed = [] {
        // The initialiser of the static runs for the first button only, so later buttons do not
        // install the factory again.
        QAccessible::installFactory(&PaintedButtonAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(QString(caption).remove(QLatin1Char('&')));
}

// These colours show only while the button is neither selected nor pressed; in those states the
// highlight colours of the application take over.
void TKlrBtn::SetColours(const QColor &face, const QColor &text)
{
    m_face = face;
    m_text = text;
    update();
}

void TKlrBtn::SetSelected(bool selected)
{
    m_selected = selected;
    // Hold Enter on the first button and press Right: the first button is released here, the
    // second is selected but not pressed, and letting go of Enter answers nothing.
    if (!selected)
        m_pressed = false;
    update();
}

// Used for the keys. It changes only the look and the state; no signal goes out, and selecting is
// left to the caller.
void TKlrBtn::SetPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

void TKlrBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette palette = QApplication::palette();
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor highlightText = palette.color(QPalette::HighlightedText);
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (!m_pressed) {
        // Draws three rings, each one pixel further in, white at the top and left and dark at the
        // bottom and right, which makes the button look raised. The dark lines come second and so
        // win the corners they share with the white ones.
        for (int i = 0; i < 3; ++i) {
            painter.setPen(Qt::white);
            painter.drawLine(r.left() + i, r.top() + i, r.right() - i, r.top() + i);
            painter.drawLine(r.left() + i, r.top() + i, r.left() + i, r.bottom() - i);
            painter.setPen(shadow);
            painter.drawLine(r.left() + i, r.bottom() - i, r.right() - i, r.bottom() - i);
            painter.drawLine(r.right() - i, r.top() + i, r.right() - i, r.bottom() - i);
        }
        // Switched on only after the straight edge lines, which would blur with it; the rounded
        // corners need it.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
        painter.setPen(Qt::white);
        painter.drawRoundedRect(r.adjusted(3, 3, -3, -3), 4, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? highlight : m_face);
        painter.drawRoundedRect(r.adjusted(4, 4, -4, -4), 4, 4);
        painter.setPen(m_selected ? highlightText : m_text);
        painter.drawText(rect().translated(0, -1), Qt::AlignCenter, m_caption);
    } else {
        painter.setPen(Qt::black);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(shadow);
        painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::white);
        painter.drawRoundedRect(r.adjusted(3, 3, -3, -3), 4, 4);
        painter.setPen(Qt::black);
        painter.drawRoundedRect(r.adjusted(4, 4, -4, -4), 4, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        painter.drawRoundedRect(r.adjusted(5, 5, -5, -5), 4, 4);
        painter.setPen(highlightText);
        // The raised caption is drawn one pixel up and this one a pixel to the right, so the text
        // moves one right and one down as the button goes in.
        painter.drawText(rect().translated(1, 0), Qt::AlignCenter, m_caption);
    }
}

void TKlrBtn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_selected = true;
    m_draggedOff = false;
    update();
    // The button has selected itself already; the dialog uses this signal to deselect the other
    // one.
    emit MousePressed(this);
}

// Qt keeps sending moves to the widget that got the press, also when the pointer is outside it.
// Leaving releases the button but keeps it selected, and m_draggedOff remembers that it may go
// down again on return. A button released by SetSelected lacks that mark and stays up.
void TKlrBtn::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside && m_pressed) {
        m_pressed = false;
        m_draggedOff = true;
        update();
    } else if (inside && m_draggedOff) {
        m_pressed = true;
        m_draggedOff = false;
        update();
    }
}

void TKlrBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Has to be worked out before m_pressed is cleared. Letting go outside the button is no click,
    // which lets the user back out of a press.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    m_draggedOff = false;
    update();
    if (click)
        emit Clicked(this);
}

// ---- TTk12Esc --------------------------------------------------------------------

TTk12Esc::TTk12Esc(const TChoiceRequest &request, QWidget *owner)
    : QDialog(owner ? owner : qobject_cast<QWidget *>(request.owner),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(request.caption);

    QFont font;
    QColor windowColour;
    QColor textColour;
    // Kinds 1 and 2 have a style of their own; any other value gets the last branch.
    if (request.kind == 1) {
        font = ToQFont(WindowFont);
        windowColour = QApplication::palette().color(QPalette::Midlight);
        textColour = Qt::black;
    } else if (request.kind == 2) {
        font = ToQFont(SearchFont);
        windowColour = ToQColor(0x808000);
        textColour = Qt::white;
    } else {
        font = ToQFont(SearchFont);
        windowColour = ToQColor(0x0000FF);
        textColour = Qt::white;
    }
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, windowColour);
    setPalette(palette);
    setAutoFillBackground(true);

    const int frameStyle = request.kind == 1 ? (QFrame::Panel | QFrame::Raised) : (QFrame::Panel | QFrame::Sunken);
    m_bottomPanel = new QFrame(this);
    m_bottomPanel->setFrameStyle(frameStyle);
    m_clientPanel = new QFrame(this);
    m_clientPanel->setFrameStyle(frameStyle);
    m_escButton = new QPushButton(EscGlyph(), QStringLiteral("Esc"), m_bottomPanel);
    m_escButton->setFocusPolicy(Qt::NoFocus);
    m_escButton->setAutoDefault(false);
    connect(m_escButton, &QPushButton::clicked, this, [this] { done(kChoiceEsc); });

    // Must be the font the labels inherit from the dialog, since their widths are set by hand from
    // these measurements. The buttons are measured separately in bold.
    const QFontMetrics metrics(font);
    m_question = TwoChoiceWindowMakeLabel(m_clientPanel, request.question, textColour);
    // A font 20 pixels high gives rows of 26. The row height is raised further down if the bold
    // font needs more.
    int lineHeight = Nearest(1.3 * metrics.height());
    const int m = metrics.horizontalAdvance(QLatin1Char('M'));
    int content = metrics.horizontalAdvance(request.question) + m;
    const QStringList lines = request.lines.mid(0, kMaxDetailLines);
    for (const QString &line : lines)
        content = std::max(content, metrics.horizontalAdvance(line) + m);

    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // Both buttons get the width of the wider caption.
    const int textWidth = std::max(boldMetrics.horizontalAdvance(request.firstCaption),
                                   boldMetrics.horizontalAdvance(request.secondCaption));
    lineHeight = std::max(lineHeight, boldMetrics.height());
    const int buttonWidth = textWidth + 2 * m;
    content = std::max(content, 2 * textWidth + 6 * m);

    QWidget *main = UsableMessageMainWindow();
    // The side margin of eight M widths is added when there is no main window or when it is wide
    // enough for the result. With content 180 and m 10 it has to be at least 260 wide.
    if (!main || main->width() >= content + 8 * m)
        content += 8 * m;
    const int clientWidth = std::max(kInitialClientWidth, content);
    // Centred on the panel as it ends up, so a window that kept its width
    // still shows its texts in the middle.
    const int centre = Nearest(clientWidth / 2.0);

    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        QLabel *label = TwoChoiceWindowMakeLabel(m_clientPanel, lines[i], textColour);
        const int w = metrics.horizontalAdvance(lines[i]) + m;
        label->setGeometry(centre - Nearest(w / 2.0), (i + 1) * lineHeight, w, lineHeight);
        m_lineLabels.append(label);
    }
    // The top of the question, after an empty first row. With three detail lines these fill rows 1
    // to 3, row 4 stays empty and the question stands on row 5; without detail lines it stands on
    // row 1.
    const int block = n == 0 ? lineHeight : (n + 2) * lineHeight;
    const int questionWidth = metrics.horizontalAdvance(request.question) + m;
    m_question->setGeometry(centre - Nearest(questionWidth / 2.0), block, questionWidth, lineHeight);

    const QString captions[2] = {request.firstCaption, request.secondCaption};
    for (int i = 0; i < 2; ++i) {
        // The value is also the answer passed to done, so it has to agree with the kChoiceFirst
        // and kChoiceSecond that Ask tests for.
        m_buttons[i] = new TKlrBtn(m_clientPanel, i + 1, captions[i]);
        m_buttons[i]->setFont(bold);
        m_buttons[i]->SetColours(windowColour, textColour);
        m_hotKeys[i] = HotKeyOf(captions[i]);
        connect(m_buttons[i], &TKlrBtn::MousePressed, this, [this](TKlrBtn *button) { Select(button->Value()); });
        connect(m_buttons[i], &TKlrBtn::Clicked, this, [this](TKlrBtn *button) { done(button->Value()); });
    }
    const int buttonTop = 2 * lineHeight + block;
    // With m 10, captions 60 wide and a panel of 260, the centre is 130 and each button 80 wide:
    // the first runs from 30 to 110, the second from 140 to 220.
    m_buttons[0]->setGeometry(centre - buttonWidth - 2 * m, buttonTop, buttonWidth, 2 * lineHeight);
    m_buttons[1]->setGeometry(centre + m, buttonTop, buttonWidth, 2 * lineHeight);

    // Counted from the question: its own row, an empty one, two for the buttons and an empty one
    // below them.
    const int clientHeight = block + 5 * lineHeight;
    m_clientPanel->setGeometry(0, 0, clientWidth, clientHeight);
    m_bottomPanel->setGeometry(0, clientHeight, clientWidth, ButtonHeight);
    m_escButton->setGeometry(2, 2, ButtonWidth, ButtonHeight - 4);
    // The parts are placed by hand without a layout and would not follow a resize. The placing
    // below reads width and height, so the size must be set before it.
    setFixedSize(clientWidth, clientHeight + ButtonHeight);

    // The share of the free height that goes above the window. On a screen 1080 high, a window of
    // 280 with factor 0.65 starts at 520. If the main window is lower than this one, it is centred
    // on it instead.
    const double factor = [&] {
        double f = request.kind == 2 ? 0.85 : request.kind == 3 ? 0.75 : 0.65;
        if (main && main->height() < height())
            f = 0.5;
        return f;
    }();
    QRect screen(0, 0, 1024, 768);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();
    const int w = width();
    const int h = height();
    int left = Nearest((screen.width() - w) / 2.0);
    int top = Nearest((screen.height() - h) * factor);
    if (main) {
        const QRect frame = main->frameGeometry();
        left = Nearest((frame.width() - w) / 2.0) + frame.left();
        top = Nearest((frame.height() - h) * factor) + frame.top();
        // Up to half the window may stick out on the left, but nothing on the right. For a width
        // of 260 on a screen of 1920, left may run from -130 to 1660; outside that the window is
        // centred on the screen.
        if (left < -w / 2.0 || left > screen.width() - w)
            left = Nearest((screen.width() - w) / 2.0);
        // The same rule for the height, but the fallback is the plain middle and does not use the
        // factor.
        if (top < -h / 2.0 || top > screen.height() - h)
            top = Nearest((screen.height() - h) / 2.0);
    }
    move(left, top);

    // Without a default button Enter answers as Esc does: the Esc button then
    // shows as the one Enter presses, so no user takes Enter for a "Ja".
    Select(request.defaultButton == 1 || request.defaultButton == 2 ? request.defaultButton : 0);
}

QStringList TTk12Esc::ShownLines() const
{
    QStringList lines;
    for (const QLabel *label : m_lineLabels)
        lines.append(label->text());
    return lines;
}

int TTk12Esc::Ask()
{
    QApplication::beep();
    const int answer = exec();
    // Any other result, such as the 0 of QDialog's own Rejected, counts as Esc.
    return answer == kChoiceFirst || answer == kChoiceSecond ? answer : kChoiceEsc;
}

// Takes 0, 1 or 2. Deselecting a button also releases it, so a key still held down for the old
// selection no longer answers.
void TTk12Esc::Select(int button)
{
    m_selected = button;
    for (TKlrBtn *b : m_buttons)
        b->SetSelected(b->Value() == button);
    m_escButton->setDefault(button == 0);
}

// The typed text is compared first, so the keyboard layout decides. The key code is the fallback
// when the text is missing or differs, as with Ctrl held down; it works for ASCII only, where Qt's
// code for a letter equals its capital: "J" is 0x4A in both. The button must be 1 or 2, as it
// indexes m_hotKeys.
bool TTk12Esc::IsHotKey(const QKeyEvent *event, int button) const
{
    const QString &hot = m_hotKeys[button - 1];
    if (hot.isEmpty())
        return false;
    if (!event->text().isEmpty() && event->text().toUpper() == hot)
        return true;
    return hot.size() == 1 && hot[0].unicode() < 0x80 && event->key() == hot[0].unicode();
}

void TTk12Esc::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler is not called, so Esc and Enter do only what is written here and the
    // default button is not clicked by it.
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        done(kChoiceEsc);
        return;
    }
    // If both captions start with the same letter, the first button gets the key.
    for (int button = 1; button <= 2; ++button) {
        if (IsHotKey(event, button)) {
            Select(button);
            m_buttons[button - 1]->SetPressed(true);
            return;
        }
    }
    if (event->key() == Qt::Key_Left) {
        if (m_selected != 1)
            Select(1);
    } else if (event->key() == Qt::Key_Right) {
        if (m_selected != 2)
            Select(2);
    } else if (IsEnter(event)) {
        if (m_selected == 0)
            done(kChoiceEsc);
        else
            m_buttons[m_selected - 1]->SetPressed(true);
    }
}

void TTk12Esc::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    // A held key can send repeated releases, which would answer while the user is still pressing.
    // With nothing selected, the index below would be -1.
    if (event->isAutoRepeat() || m_selected == 0)
        return;
    TKlrBtn *button = m_buttons[m_selected - 1];
    // The button must have been pressed in this window: the release of an Enter that went down
    // before the window opened finds it up and answers nothing.
    if ((IsHotKey(event, m_selected) || IsEnter(event)) && button->Pressed())
        done(m_selected);
}
