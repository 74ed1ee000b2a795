/*
 * Lays out, colours and runs the message windows. The base constructor measures the texts, sizes
 * the window around them and places it; the glyph window then measures the same labels again in
 * its own font and replaces size, colours and position. Show() starts the timer and enters the
 * modal loop. Time-out, keys and mouse meet in CloseOnce(), where m_closing lets the first one
 * through. That flag is not set back, so a window object serves for one showing.
 */
#include "core/ui/message_window.h"

#include "core/ui/ui_support.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Bevel, border width and single border of the outer panel.
constexpr int kFrame = 5;
constexpr int kGlyphLeft = 8;

QLabel *MakeLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from reading a message with "<b>" in it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    // Clicks on the label must reach the window, whose mouse handlers close it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void SetBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget does not paint its palette's window colour by itself; without this the panels
    // would not show it.
    widget->setAutoFillBackground(true);
}

void SetTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QRect ScreenArea()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 1024, 768);
}

}  // namespace

TMldng::TMldng(QWidget *owner, const QString &text, double seconds, const QStringList &details)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    // 2.5 seconds gives 2500. A negative number gives a negative time-out, for which Show() starts
    // no timer, so the window waits for a key or the mouse.
    m_timeoutMs = seconds != 0 ? Nearest(seconds * 1000) : 5000;

    m_outer = new QFrame(this);
    m_outer->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_outer->setLineWidth(2);
    m_outer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_inner = new QFrame(m_outer);
    m_inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_inner->setLineWidth(1);
    m_inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    const GlyphKind kinds[3] = {GlyphKind::Information, GlyphKind::Warning, GlyphKind::Error};
    for (int i = 0; i < 3; ++i) {
        m_images[i] = new QLabel(m_inner);
        m_images[i]->setPixmap(MessageGlyph(kinds[i]));
        m_images[i]->setFixedSize(kGlyphSize, kGlyphSize);
        m_images[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Hidden explicitly, so the images stay hidden when the window is shown; the glyph window
        // shows one of them.
        m_images[i]->hide();
    }

    QFont font = ToQFont(SearchFont);
    setFont(font);
    const QFontMetrics metrics(font);
    m_lineHeight = Nearest(1.3 * metrics.height());
    m_mWidth = metrics.horizontalAdvance(QLatin1Char('M'));

    const int n = static_cast<int>(details.size());
    const int innerHeight = n > 0 ? Nearest((n + 3.8) * m_lineHeight) : Nearest(2.8 * m_lineHeight);
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        QLabel *label = MakeLabel(m_inner, details[i]);
        // The extra "M" leaves half a letter of room on both sides of the centred text.
        label->setGeometry(0, (i + 1) * m_lineHeight, metrics.horizontalAdvance(details[i]) + m_mWidth,
                           m_lineHeight);
        widest = std::max(widest, label->width());
        m_detailLabels.append(label);
    }
    m_textLabel = MakeLabel(m_inner, text);
    m_textLabel->setGeometry(0, n > 0 ? (n + 2) * m_lineHeight : m_lineHeight,
                             metrics.horizontalAdvance(text) + m_mWidth, m_lineHeight);
    widest = std::max(widest, m_textLabel->width());

    const int width = widest + 7 * m_mWidth;
    const int height = innerHeight + 2 * kFrame;
    resize(width, height);
    m_outer->setGeometry(0, 0, width, height);
    m_inner->setGeometry(kFrame - 2, kFrame - 2, width - 2 * (kFrame - 2), height - 2 * (kFrame - 2));
    // Centring has to wait until the widest label has set the window's width. Labels are
    // positioned inside the inner panel, so its offset of 3 is taken off: a label of 100 in a
    // window of 300 goes to 100 - 3 = 97.
    for (QLabel *label : m_detailLabels)
        label->move(Nearest((width - label->width()) / 2.0) - m_inner->x(), label->y());
    m_textLabel->move(Nearest((width - m_textLabel->width()) / 2.0) - m_inner->x(), m_textLabel->y());
    for (QLabel *label : m_detailLabels)
        SetTextColour(label, Qt::white);
    SetTextColour(m_textLabel, Qt::white);
    // TColor keeps red in the lowest byte, so this is red.
    SetColour(0x0000FF);
    PlaceBelowMainWindow();
}

void TMldng::PlaceBelowMainWindow()
{
    const QRect screen = ScreenArea();
    const int w = width();
    const int h = height();
    int left;
    int top;
    if (QWidget *main = UsableMessageMainWindow()) {
        const QRect frame = main->frameGeometry();
        left = Nearest((frame.width() - w) / 2.0) + frame.left();
        // Leaves one window height free below: a main window from 100 to 900 and a message 150
        // high give 600, so the message ends at 750.
        top = frame.top() + frame.height() - 2 * h;
        // Up to half the window may stick out at the left or the top, nothing at the right or the
        // bottom. Otherwise that direction alone is centred on the screen: with a width of 300,
        // -150 is kept and -151 is not.
        if (left < -w / 2.0 || left > screen.width() - w)
            left = Nearest((screen.width() - w) / 2.0);
        if (top < -h / 2.0 || top > screen.height() - h)
            top = Nearest((screen.height() - h) / 2.0);
    } else {
        left = Nearest((screen.width() - w) / 2.0);
        top = screen.height() - 2 * h;
    }
    move(left, top);
}

void TMldng::SetColour(TColor colour)
{
    const QColor qcolour = ToQColor(colour);
    SetBackground(this, qcolour);
    SetBackground(m_outer, qcolour);
    SetBackground(m_inner, qcolour);
}

QString TMldng::Text() const
{
    return m_textLabel->text();
}

QStringList TMldng::DetailLines() const
{
    QStringList lines;
    for (const QLabel *label : m_detailLabels)
        lines.append(label->text());
    return lines;
}

void TMldng::Show()
{
    if (m_timeoutMs > 0) {
        m_closeTimer = new QTimer(this);
        m_closeTimer->setSingleShot(true);
        connect(m_closeTimer, &QTimer::timeout, this, &TMldng::CloseOnce);
        // Must start before exec(), which does not return until the window has closed.
        m_closeTimer->start(m_timeoutMs);
    }
    QApplication::beep();
    exec();
}

void TMldng::CloseOnce()
{
    if (m_closing)
        return;
    // Set before done(), so that an event arriving during the closing finds the flag and returns.
    m_closing = true;
    if (m_closeTimer)
        m_closeTimer->stop();
    done(QDialog::Accepted);
}

void TMldng::keyPressEvent(QKeyEvent *event)
{
    // The key is not passed to QDialog, where Esc would reject the dialog; here it closes with
    // Accepted like other keys.
    event->accept();
    CloseOnce();
}

void TMldng::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A left press hides without setting m_closing, which leaves CloseOnce() open to the release.
    // Other buttons close directly, and their release then finds the flag set.
    if (event->button() == Qt::LeftButton && !m_closing)
        hide();
    else
        CloseOnce();
}

void TMldng::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    CloseOnce();
}

TMldngMtGlyph::TMldngMtGlyph(QWidget *owner, int kind, const QString &text, double seconds,
                             const QStringList &details, const std::optional<TFontDescription> &font)
    : TMldng(owner, text, seconds, details)
    , m_kind(kind)
{
    const QFont qfont = ToQFont(font);
    setFont(qfont);
    const QFontMetrics metrics(qfont);
    // The base class worked these out for SearchFont; the layout below needs them for this font.
    m_lineHeight = Nearest(1.3 * metrics.height());
    m_mWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    const QColor textColour = QApplication::palette().color(QPalette::ButtonText);

    const int n = static_cast<int>(m_detailLabels.size());
    int textHeight = n > 0 ? Nearest((n + 3.8) * m_lineHeight) : 3 * m_lineHeight;
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        QLabel *label = m_detailLabels[i];
        label->setFont(qfont);
        SetTextColour(label, textColour);
        label->setGeometry(0, (i + 1) * m_lineHeight, metrics.horizontalAdvance(label->text()) + m_mWidth,
                           m_lineHeight);
        widest = std::max(widest, label->width());
    }
    m_textLabel->setFont(qfont);
    SetTextColour(m_textLabel, textColour);
    m_textLabel->setGeometry(0, n > 0 ? Nearest((n + 1.5) * m_lineHeight) : m_lineHeight,
                             metrics.horizontalAdvance(m_textLabel->text()) + m_mWidth, m_lineHeight);
    widest = std::max(widest, m_textLabel->width());

    const QLabel *anchor = n > 0 ? m_detailLabels.first() : m_textLabel;
    const int glyphTop = std::max(0, anchor->y() + (anchor->height() - kGlyphSize) / 2);
    // The index follows the order in which the base constructor made the images; kinds other than
    // 1 and 2 take the error glyph.
    const int glyphIndex = kind == 1 ? 0 : kind == 2 ? 1 : 2;
    for (QLabel *image : m_images)
        image->move(kGlyphLeft, glyphTop);
    m_images[glyphIndex]->show();

    int innerHeight = std::max(textHeight + 4, kGlyphSize + 2 * glyphTop);
    // Room for the glyph is counted on both sides, although it stands at the left, so that centred
    // text stays clear of it.
    const int width = widest + 2 * (kGlyphLeft + kGlyphSize);
    const int height = innerHeight + 2 * kFrame;
    resize(width, height);
    m_outer->setGeometry(0, 0, width, height);
    m_inner->setGeometry(kFrame - 2, kFrame - 2, width - 2 * (kFrame - 2), height - 2 * (kFrame - 2));
    // A third of a glyph to the right of the middle, which moves the text away from the glyph.
    const int centre = width / 2 + kGlyphSize / 3;
    for (QLabel *label : m_detailLabels)
        label->move(centre - label->width() / 2 - m_inner->x(), label->y());
    m_textLabel->move(centre - m_textLabel->width() / 2 - m_inner->x(), m_textLabel->y());

    const TColor outer = kind == 1 ? 0xFF0000 : kind == 2 ? 0x00FFFF : 0x0000FF;
    SetColour(outer);
    // Must follow SetColour(), which paints the inner panel too; the kind's colour then remains as
    // a border around the grey.
    SetBackground(m_inner, ToQColor(0xC0C0C0));

    const QRect screen = ScreenArea();
    // Replaces the place the base constructor chose. A window higher than the screen starts at its
    // top edge.
    move(Nearest((screen.width() - width) / 2.0), std::max(0, Nearest((screen.height() - height) / 2.0)));
}

int TMldngMtGlyph::VisibleGlyph() const
{
    for (int i = 0; i < 3; ++i)
        if (!m_images[i]->isHidden())
            return i;
    return -1;
}
