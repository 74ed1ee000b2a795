/*
 * Builds window captions from actions, keeps windows inside their screen or MDI area, and converts
 * fonts and printer settings to and from comma-separated text. What must be remembered about a
 * window is stored on the window itself: a dynamic property marks it closed, and a child object
 * with an event filter refits it. The font overloads all go through TFontParts, so parsing and
 * formatting exist once. Printer settings travel through TPrinterSetup, whose text form is
 * positional, and one paper table serves both reading from and applying to a QPrinter.
 */
#include "core/ui/window_helpers.h"

#include "core/general/text_functions.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Key of the dynamic property that MarkFormClosed sets and IsFormClosed reads; it lives on the
// widget and disappears with it.
const char kClosedProperty[] = "plonixFormClosed";

bool InArea(const QMdiArea *area, const QObject *form)
{
    for (const QMdiSubWindow *sub : area->subWindowList()) {
        // Callers may hold either the sub window or the widget inside it, so both count as a
        // match.
        if (sub == form || sub->widget() == form)
            return true;
    }
    return false;
}

// The windows of owner: its own top-level children and the MDI children of
// its MDI area (owner itself or a child of it, such as a main window's
// central widget). Only pointers are compared until a match is found, and
// only windows are visited, so this stays cheap with many controls open.
bool IsWindowOf(const QWidget *owner, const QWidget *form)
{
    const QObject *wanted = form;
    if (const auto *area = qobject_cast<const QMdiArea *>(owner); area != nullptr && InArea(area, wanted))
        return true;
    for (const QObject *child : owner->children()) {
        // The pointer equals a live child here, so it may be followed; an ordinary control
        // embedded in owner is a child too, but isWindow() answers false for it.
        if (child == wanted)
            return static_cast<const QWidget *>(wanted)->isWindow();
        if (const auto *area = qobject_cast<const QMdiArea *>(child); area != nullptr && InArea(area, wanted))
            return true;
    }
    return false;
}

QMenu *ParentMenu(const QAction *item)
{
    // An action can stand in several menus; the first one found counts as its parent, which
    // settles the path in captions and letters.
    for (QObject *object : item->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(object))
            return menu;
    }
    return nullptr;
}

bool StandsInMenuBar(const QAction *item)
{
    for (QObject *object : item->associatedObjects()) {
        if (qobject_cast<QMenuBar *>(object) != nullptr)
            return true;
    }
    return false;
}

// The item a menu's own action stands for; none for the root of a menu bar.
const QAction *ParentItem(const QAction *item)
{
    QMenu *menu = ParentMenu(item);
    return menu == nullptr ? nullptr : menu->menuAction();
}

bool IsMenuItem(const QAction *item)
{
    return ParentMenu(item) != nullptr || StandsInMenuBar(item);
}

// The text without its first occurrence of sign; at most 80 characters of
// what followed the sign are kept.
QString RemoveFirst(const QString &text, const QString &sign)
{
    const qsizetype at = text.indexOf(sign);
    if (at < 0)
        return text;
    // With sign "&", "&Print..." becomes "Print..."; the limit of 80 applies only to the part
    // after the sign, and only when the sign occurs.
    return text.left(at) + text.mid(at + sign.size(), 80);
}

QString MenuItemCaption(const QAction *item)
{
    // Only the first "&" and the first "..." go, whereas ActionCaption removes every "&".
    return RemoveFirst(RemoveFirst(item->text(), QStringLiteral("&")), QStringLiteral("..."));
}

QString ActionCaption(const QAction *item)
{
    if (!IsBlank(item->statusTip()))
        return item->statusTip();
    QString caption = item->text();
    caption.remove(QLatin1Char('&'));
    return caption;
}

QChar AcceleratorLetter(const QAction *item)
{
    const QString caption = item->text();
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    // "E&xit" gives "X". An "&" at the very end has no letter after it and gives a null QChar,
    // which AcceleratorPath leaves out.
    if (amp >= 0)
        return amp + 1 < caption.size() ? caption.at(amp + 1).toUpper() : QChar();
    // Without an "&" the first character that is not a space stands in, in the case it was written
    // in.
    const QString trimmed = TrimLeftSpaces(caption);
    return trimmed.isEmpty() ? QChar() : trimmed.front();
}

bool BarHolds(const QList<QAction *> &actions, const QAction *item)
{
    // Searches depth first, so an item deep in a submenu of the bar is found as well.
    for (const QAction *action : actions) {
        if (action == item)
            return true;
        if (action->menu() != nullptr && BarHolds(action->menu()->actions(), item))
            return true;
    }
    return false;
}

QString NameOfAtMost31(const QString &text)
{
    // Names are cut here both when stored and when ApplyPrinterSetup compares them, so a printer
    // with a longer name can still be matched.
    return text.left(TPrinterSetup::kNameLength - 1);
}

template <class T>
T Clamped(double value)
{
    // The limits are tested in double before the conversion, because converting a value that does
    // not fit T is undefined. For std::int16_t 70000 gives 32767, and for std::uint16_t -5 gives
    // 0.
    const double rounded = std::round(value);
    if (rounded < double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (rounded > double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(rounded);
}

} // namespace

bool IsChildFormOf(QWidget *owner, const QWidget *form)
{
    if (owner == nullptr || form == nullptr)
        return false;
    if (!IsWindowOf(owner, form))
        return false;
    // The closed mark is read through the pointer, so this has to follow the search that proves
    // the window is still there.
    return !IsFormClosed(form);
}

void MarkFormClosed(QWidget *form)
{
    if (form != nullptr)
        form->setProperty(kClosedProperty, true);
}

bool IsFormClosed(const QWidget *form)
{
    return form != nullptr && form->property(kClosedProperty).toBool();
}

QString MenuCaptionPath(const QAction *item, std::uint16_t levels)
{
    if (item == nullptr)
        return QString();
    // This also ends the recursion at a menu that stands in no other menu or bar, such as a
    // context menu: its own action is then captioned by the rule for plain actions.
    if (!IsMenuItem(item))
        return ActionCaption(item);
    const QString caption = MenuItemCaption(item);
    // Levels 0 and 1 both give the item's own caption; testing before the subtraction below also
    // keeps the unsigned count from wrapping.
    if (levels < 2)
        return caption;
    const QAction *parent = ParentItem(item);
    if (parent == nullptr)
        return caption;
    // Each step up uses one level. With levels 2, "&Print..." in the menu "&File" gives "File -
    // Print"; an empty parent path adds no separator.
    const QString path = MenuCaptionPath(parent, std::uint16_t(levels - 1));
    return path.isEmpty() ? caption : path + QStringLiteral(" - ") + caption;
}

QString AcceleratorPath(const QAction *item)
{
    if (item == nullptr || !IsMenuItem(item))
        return QString();
    QString path;
    // The parent's letters come first and the climb has no level limit: "&Print" in "&File" gives
    // "FP".
    if (const QAction *parent = ParentItem(item))
        path = AcceleratorPath(parent);
    const QChar letter = AcceleratorLetter(item);
    if (!letter.isNull())
        path += letter;
    return path;
}

QString BuildWindowCaption(const QAction *item, std::uint16_t levels, const QMenuBar *actionBar)
{
    QString caption;
    QString letters;
    // An item held by the bar gets its status tip or plain text as caption, and levels then plays
    // no part. Without an item both parts are empty and the result is "  - []".
    if (item != nullptr && actionBar != nullptr && BarHolds(actionBar->actions(), item)) {
        caption = ActionCaption(item);
        letters = AcceleratorPath(item);
    } else {
        caption = MenuCaptionPath(item, levels);
        letters = AcceleratorPath(item);
    }
    return caption + QStringLiteral("  - [") + letters + QLatin1Char(']');
}

void GetWorkAreaSize(const QWidget *owner, bool useBar, int barHeight, int &width, int &height)
{
    if (owner != nullptr) {
        // The client area of a main window is the MDI area its children live in.
        QRect client = owner->contentsRect();
        // A window that has not been shown but was given an explicit size carries WA_Resized, so
        // its size can already be used.
        bool sized = owner->isVisible() || owner->testAttribute(Qt::WA_Resized);
        if (const auto *main = qobject_cast<const QMainWindow *>(owner)) {
            if (const auto *area = qobject_cast<const QMdiArea *>(main->centralWidget())) {
                client = area->viewport()->rect();
                // Before the main window is first shown (while the program
                // starts) its area has not been laid out and has no size of
                // its own yet: the screen stands for it.
                sized = area->isVisible();
            }
        }
        // A client area of 800 x 600 with a bar of 30 gives 796 x 566.
        if (sized) {
            width = client.width() - 4;
            height = client.height() - 4 - (useBar ? barHeight : 0);
            return;
        }
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen != nullptr ? screen->size() : QSize(0, 0);
    width = size.width() - 4;
    height = size.height() - 4;
}

namespace {

const char kWorkAreaKeeper[] = "plonixWorkAreaKeeper";

// The window's frame widths: left, top, right, bottom.
QMargins FrameMargins(const QWidget *window)
{
    // Both rectangles are in screen coordinates for a top-level window, so the differences are the
    // frame widths; they are all 0 while the window has no frame.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

void FitIntoWorkArea(QWidget *window)
{
    // Child widgets have no place of their own on the screen, and resizing a maximised,
    // full-screen or minimised window would disturb that state.
    if (!window->isWindow() || !window->isVisible()
        || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        return;
    }
    const QScreen *screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(window);
    // What the frame leaves for the client area: 1000 wide with frame sides of 5 leaves 990. The
    // lower limit of 1 keeps a frame larger than the area from giving a negative size.
    const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                     std::max(1, area.height() - frame.top() - frame.bottom()));
    QSize size = window->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        size = size.boundedTo(room);
        // resize() does not go below the minimum size, so the minimum has to come down first.
        if (window->minimumWidth() > size.width() || window->minimumHeight() > size.height()) {
            // A screen smaller than the window's controls: the controls
            // make room rather than the window reaching past the screen.
            if (QLayout *layout = window->layout()) {
                // Otherwise the layout could put its own minimum back on the window the next time
                // it is activated.
                layout->setSizeConstraint(QLayout::SetNoConstraint);
            }
            window->setMinimumSize(window->minimumSize().boundedTo(size));
        }
        window->resize(size);
    }
    // Read again, since the resize above may have changed the outer size.
    const QRect outer = window->frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1. In an area from 0 to 999 a window 300
    // wide at 900 moves to 700. The inner std::max keeps the upper bound from falling below the
    // lower one, which std::clamp requires; a window still too wide then lines up with the left
    // edge.
    const int left = std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top()) {
        // A top-level window is moved by its frame.
        window->move(left, top);
    }
}

// Fits its window at every show and whenever the frame's widths change.
class TWorkAreaKeeper : public QObject {
public:
    // The window is the parent, so the keeper is deleted with it and needs no other owner.
    explicit TWorkAreaKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        // KeepInWorkArea finds an existing keeper by this name.
        setObjectName(QString::fromLatin1(kWorkAreaKeeper));
        window->installEventFilter(this);
        // Covers a window that is already on the screen, for which no Show event may follow; a
        // hidden one is skipped by FitIntoWorkArea and fitted at its Show.
        Fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
                Fit();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // Without the comparison every drag by the user would be pulled back at once. The
                // m_fitting test skips the Move and Resize events that the fitting itself causes.
                if (!m_fitting && m_window->isVisible() && FrameMargins(m_window) != m_frame) {
                    Fit();
                }
                break;
            default:
                break;
            }
        }
        // The base class answers false, so the window still receives its events.
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        // Moving or resizing a visible window can deliver events before the call returns, so Fit
        // may be reached again from inside itself.
        if (m_fitting) {
            return;
        }
        m_fitting = true;
        FitIntoWorkArea(m_window);
        // Taken after the fit, so later events are compared with the frame this fit has dealt
        // with.
        m_frame = FrameMargins(m_window);
        m_fitting = false;
    }

    // Also the keeper's parent, so it is there for as long as the keeper handles events.
    QWidget *m_window;
    // The frame widths at the last fit.
    QMargins m_frame;
    bool m_fitting = false;
};

}  // namespace

void KeepInWorkArea(QWidget *window)
{
    if (window == nullptr) {
        return;
    }
    // A second keeper would fit the window twice for each event. Looking at direct children only
    // keeps the keeper of a dialog owned by this window from being taken for its own.
    if (window->findChild<QObject *>(QString::fromLatin1(kWorkAreaKeeper), Qt::FindDirectChildrenOnly) != nullptr) {
        FitIntoWorkArea(window);
        return;
    }
    new TWorkAreaKeeper(window);
}

void CascadeSubWindows(QMdiArea *area)
{
    if (area == nullptr) {
        return;
    }
    // Bottom first, so the window on top ends on top again.
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::StackingOrder);
    const QSize room = area->viewport()->size();
    int x = 0;
    int y = 0;
    for (QMdiSubWindow *window : windows) {
        // Skipped windows use up no step, so the cascade has no gaps.
        if (window->isHidden() || window->isMinimized()) {
            continue;
        }
        if (window->isMaximized()) {
            window->showNormal();
        }
        // One step is the height of the title bar: each caption stays in view.
        const int step = window->widget() != nullptr ? std::max(window->widget()->geometry().top(), 16) : 24;
        // Taken after showNormal, so a window that was maximised contributes its normal size; only
        // a side longer than the area is cut.
        const QSize size = window->size().boundedTo(room);
        // A window that would stick out starts a new cascade in the corner. In an area of 800 x
        // 600 with windows of 500 x 400 and a step of 24, the tenth would stand at y 216 and end
        // at 616, so it goes to 0,0.
        if (x + size.width() > room.width() || y + size.height() > room.height()) {
            x = 0;
            y = 0;
        }
        window->setGeometry(x, y, size.width(), size.height());
        // Raising in bottom-to-top order puts each window above the one placed before it, so the
        // title bars stay visible.
        window->raise();
        x += step;
        y += step;
    }
    if (!windows.isEmpty()) {
        // The last in stacking order was on top before the rearranging, so it becomes the active
        // window.
        area->setActiveSubWindow(windows.last());
    }
}

QCursor SetHourglassCursor()
{
    const QCursor *current = QGuiApplication::overrideCursor();
    // Without an override there is no cursor to report, and the arrow is returned in its place.
    const QCursor previous = current != nullptr ? *current : QCursor(Qt::ArrowCursor);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Handles waiting events, so other handlers of the program can run before this returns.
    QCoreApplication::processEvents();
    return previous;
}

void RestoreCursor(const QCursor &previous)
{
    // Every SetHourglassCursor pushed one override; taking it off brings back
    // what was set before, also when that was an hourglass of an outer caller.
    Q_UNUSED(previous);
    // A call with no override in force does nothing. Every SetHourglassCursor needs one matching
    // call, or the hourglass stays.
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

QString FontStyleToText(const TFontStyles &style)
{
    QStringList words;
    if (style.bold)
        words << QStringLiteral("Vet");
    if (style.italic)
        words << QStringLiteral("Italic");
    if (style.underline)
        words << QStringLiteral("Onderstreept");
    if (style.strikeOut)
        words << QStringLiteral("Doorgehaald");
    return words.isEmpty() ? QStringLiteral("Normaal") : words.join(QLatin1Char('+'));
}

TFontStyles TextToFontStyle(const QString &text)
{
    const QString upper = text.toUpper();
    TFontStyles style;
    // The words are looked for anywhere in the text, in any case and with any separator. "Normaal"
    // contains none of them and so gives no styles.
    style.bold = upper.contains(QLatin1String("VET"));
    style.italic = upper.contains(QLatin1String("ITALIC"));
    style.underline = upper.contains(QLatin1String("ONDERSTREEPT"));
    style.strikeOut = upper.contains(QLatin1String("DOORGEHAALD"));
    return style;
}

void TextToFont(const QString &description, TFontParts &font)
{
    // ",12" has its comma at 0: the name is empty and stays as it was, the rest "12" sets the
    // size, and without a second comma the style stays too.
    const qsizetype comma = description.indexOf(QLatin1Char(','));
    if (comma < 0) {
        const QString name = TrimRightSpaces(description);
        if (!name.isEmpty())
            font.name = name;
        return;
    }
    const QString name = TrimRightSpaces(description.left(comma));
    if (!name.isEmpty())
        font.name = name;
    const QString rest = description.mid(comma + 1, 50);
    // The size is rounded to a whole number; a result of 0 or less counts as not given.
    const int size = int(std::lround(TextToFloat(rest)));
    if (size > 0)
        font.size = size;
    const qsizetype second = rest.indexOf(QLatin1Char(','));
    if (second >= 0) {
        const QString style = rest.mid(second + 1, 50);
        // A style that is given replaces all four flags, so "Normaal" clears them, while a blank
        // one leaves them alone.
        if (!IsBlank(style))
            font.style = TextToFontStyle(style);
    }
}

void TextToFont(const QString &description, QFont &font)
{
    TFontParts parts;
    parts.name = font.family();
    // A font sized in pixels reports -1 as its point size, so 8 is used for it.
    parts.size = font.pointSize() > 0 ? font.pointSize() : 8;
    parts.style = {font.bold(), font.italic(), font.underline(), font.strikeOut()};
    const int sizeBefore = parts.size;
    TextToFont(description, parts);
    font.setFamily(parts.name);
    // pointSize() is a whole number, so writing an unchanged size back would lose a fractional one
    // such as 9.5. A font sized in pixels is always given a point size here.
    if (parts.size != sizeBefore || font.pointSize() <= 0)
        font.setPointSize(parts.size);
    font.setBold(parts.style.bold);
    font.setItalic(parts.style.italic);
    font.setUnderline(parts.style.underline);
    font.setStrikeOut(parts.style.strikeOut);
}

void TextToFont(const QString &description, TFontDescription &font)
{
    TFontParts parts;
    parts.name = font.family;
    parts.size = font.pointSize;
    parts.style.bold = font.bold;
    // The parts start from the font's present values, so whatever the description omits is copied
    // back unchanged below.
    TextToFont(description, parts);
    font.family = parts.name;
    font.pointSize = parts.size;
    font.bold = parts.style.bold;
}

QString FontToText(const TFontParts &font)
{
    return font.name + QLatin1Char(',') + QString::number(font.size) + QLatin1Char(',')
           + FontStyleToText(font.style);
}

QString FontToText(const QFont &font)
{
    TFontParts parts;
    parts.name = font.family();
    parts.size = font.pointSize();
    parts.style = {font.bold(), font.italic(), font.underline(), font.strikeOut()};
    return FontToText(parts);
}

QString FontToText(const TFontDescription &font)
{
    TFontParts parts;
    parts.name = font.family;
    parts.size = font.pointSize;
    // The other three styles stay false, so the style word is either "Vet" or "Normaal".
    parts.style.bold = font.bold;
    return FontToText(parts);
}

QString PrinterSetupToText(const TPrinterSetup &setup)
{
    // The order is the text format: TextToPrinterSetup reads these values by position, so both
    // must change together. long long holds the signed and the unsigned fields alike.
    const long long numbers[] = {setup.dmSpecVersion, setup.dmDriverVersion, setup.dmSize,      setup.dmDriverExtra,
                                 setup.dmFields,      setup.dmOrientation,   setup.dmPaperSize, setup.dmPaperLength,
                                 setup.dmPaperWidth,  setup.dmScale,         setup.dmCopies,    setup.dmDefaultSource,
                                 setup.dmPrintQuality, setup.dmColor,        setup.dmDuplex};
    QString text = setup.deviceName + QLatin1Char(',');
    for (long long number : numbers)
        text += QString::number(number) + QLatin1Char(',');
    return text + setup.formName;
}

void TextToPrinterSetup(const QString &text, TPrinterSetup &setup)
{
    QStringList items;
    SplitCommaText(text, items);
    // Checked before anything is written, so a text that is too short leaves no half-filled
    // record.
    if (items.size() < 16)
        return;
    // Items are counted from 1 with the device name as item 1, so number(2) reads items.at(1) and
    // number(16) reads the last item the check above guarantees.
    auto number = [&items](int item) { return TextToFloat(items.at(item - 1)); };
    setup.deviceName = NameOfAtMost31(items.at(0));
    setup.dmSpecVersion = Clamped<std::uint16_t>(number(2));
    setup.dmDriverVersion = Clamped<std::uint16_t>(number(3));
    setup.dmSize = Clamped<std::uint16_t>(number(4));
    setup.dmDriverExtra = Clamped<std::uint16_t>(number(5));
    setup.dmFields = Clamped<std::uint32_t>(number(6));
    setup.dmOrientation = Clamped<std::int16_t>(number(7));
    setup.dmPaperSize = Clamped<std::int16_t>(number(8));
    setup.dmPaperLength = Clamped<std::int16_t>(number(9));
    setup.dmPaperWidth = Clamped<std::int16_t>(number(10));
    setup.dmScale = Clamped<std::int16_t>(number(11));
    setup.dmCopies = Clamped<std::int16_t>(number(12));
    setup.dmDefaultSource = Clamped<std::int16_t>(number(13));
    setup.dmPrintQuality = Clamped<std::int16_t>(number(14));
    setup.dmColor = Clamped<std::int16_t>(number(15));
    setup.dmDuplex = Clamped<std::int16_t>(number(16));
    // With exactly 16 items the form name keeps its earlier value.
    if (items.size() >= 17)
        setup.formName = NameOfAtMost31(items.at(16));
}

void CopyPrinterSetup(const TPrinterSetup &source, TPrinterSetup &dest)
{
    // Copied before the names are compared, because the orientation carries over between different
    // printers.
    dest.dmOrientation = source.dmOrientation;
    if (source.deviceName != dest.deviceName)
        return;
    // The version, size and dmFields values of dest are not touched, even when the names are
    // equal.
    dest.dmPaperSize = source.dmPaperSize;
    dest.dmPaperLength = source.dmPaperLength;
    dest.dmPaperWidth = source.dmPaperWidth;
    dest.dmScale = source.dmScale;
    dest.dmCopies = source.dmCopies;
    dest.dmDefaultSource = source.dmDefaultSource;
    dest.dmPrintQuality = source.dmPrintQuality;
    dest.dmColor = source.dmColor;
    dest.dmDuplex = source.dmDuplex;
    dest.formName = source.formName;
}

namespace {

// The device-mode paper codes that have a Qt page size.
struct PaperCode {
    std::int16_t code;
    QPageSize::PageSizeId size;
};

// Searched from the top in both directions. A4 stands under 9 and 10: applying either code gives
// A4, while reading an A4 printer gives 9, the first match.
constexpr PaperCode kPaperCodes[] = {
    {1, QPageSize::Letter},   {3, QPageSize::Tabloid}, {4, QPageSize::Ledger},  {5, QPageSize::Legal},
    {7, QPageSize::Executive}, {8, QPageSize::A3},     {9, QPageSize::A4},      {10, QPageSize::A4},
    {11, QPageSize::A5},      {12, QPageSize::B4},     {13, QPageSize::B5},     {14, QPageSize::Folio},
    {20, QPageSize::Comm10E}, {27, QPageSize::DLE},    {28, QPageSize::C5E},    {70, QPageSize::A6},
};

// The bits of dmFields for the settings carried here.
constexpr std::uint32_t kFieldOrientation = 0x00000001u;
constexpr std::uint32_t kFieldPaperSize = 0x00000002u;
constexpr std::uint32_t kFieldPaperLength = 0x00000004u;
constexpr std::uint32_t kFieldPaperWidth = 0x00000008u;
constexpr std::uint32_t kFieldCopies = 0x00000100u;
constexpr std::uint32_t kFieldColor = 0x00000800u;
constexpr std::uint32_t kFieldDuplex = 0x00001000u;

} // namespace

TPrinterSetup PrinterSetupFromPrinter(const QPrinter &printer)
{
    TPrinterSetup setup;
    setup.deviceName = NameOfAtMost31(printer.printerName());
    // Length and width are left out of the mask here and added only when the paper has no code in
    // the table.
    setup.dmFields = kFieldOrientation | kFieldPaperSize | kFieldCopies | kFieldColor | kFieldDuplex;
    setup.dmOrientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? kOrientationLandscape : kOrientationPortrait;
    const QPageSize::PageSizeId size = printer.pageLayout().pageSize().id();
    setup.dmPaperSize = 0;
    for (const PaperCode &paper : kPaperCodes) {
        if (paper.size == size) {
            setup.dmPaperSize = paper.code;
            break;
        }
    }
    // 0 means that no code was found, so the size itself is stored in tenths of a millimetre: a
    // page 100 wide and 150 high gives width 1000 and length 1500.
    if (setup.dmPaperSize == 0) {
        const QSizeF millimetres = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
        setup.dmPaperLength = Clamped<std::int16_t>(millimetres.height() * 10);
        setup.dmPaperWidth = Clamped<std::int16_t>(millimetres.width() * 10);
        setup.dmFields |= kFieldPaperLength | kFieldPaperWidth;
    }
    setup.dmScale = 100;
    setup.dmCopies = Clamped<std::int16_t>(printer.copyCount());
    setup.dmColor = printer.colorMode() == QPrinter::Color ? 2 : 1;
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
        setup.dmDuplex = 2;
        break;
    case QPrinter::DuplexShortSide:
        setup.dmDuplex = 3;
        break;
    // Automatic duplex has no value of its own here and is stored as 1, like no duplex.
    default:
        setup.dmDuplex = 1;
        break;
    }
    return setup;
}

void ApplyPrinterSetup(const TPrinterSetup &setup, QPrinter &printer)
{
    if (!setup.deviceName.isEmpty()) {
        for (const QString &name : QPrinterInfo::availablePrinterNames()) {
            // The stored name may be cut, so the installed name is cut for the comparison but set
            // in full. If several share their first 31 characters the first one listed is taken;
            // without a match the printer stays as it was.
            if (NameOfAtMost31(name) == setup.deviceName) {
                printer.setPrinterName(name);
                break;
            }
        }
    }
    // A value of 0 matches none of the tests from here on, so a default-constructed setup leaves
    // the printer unchanged.
    if (setup.dmOrientation == kOrientationPortrait)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (setup.dmOrientation == kOrientationLandscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    bool paperSet = false;
    for (const PaperCode &paper : kPaperCodes) {
        if (paper.code == setup.dmPaperSize) {
            printer.setPageSize(QPageSize(paper.size));
            paperSet = true;
            break;
        }
    }
    // A code that is neither 0 nor in the table leaves the page size alone. QSizeF takes the width
    // first, so width 1000 and length 1500 become 100 x 150 mm.
    if (!paperSet && setup.dmPaperSize == 0 && setup.dmPaperLength > 0 && setup.dmPaperWidth > 0)
        printer.setPageSize(QPageSize(QSizeF(setup.dmPaperWidth / 10.0, setup.dmPaperLength / 10.0),
                                      QPageSize::Millimeter));
    if (setup.dmCopies > 0)
        printer.setCopyCount(setup.dmCopies);
    if (setup.dmColor == 1)
        printer.setColorMode(QPrinter::GrayScale);
    else if (setup.dmColor == 2)
        printer.setColorMode(QPrinter::Color);
    switch (setup.dmDuplex) {
    case 1:
        printer.setDuplex(QPrinter::DuplexNone);
        break;
    case 2:
        printer.setDuplex(QPrinter::DuplexLongSide);
        break;
    case 3:
        printer.setDuplex(QPrinter::DuplexShortSide);
        break;
    // Other values, including the 0 of a record that was never filled, keep the printer's present
    // duplex mode.
    default:
        break;
    }
}
