#pragma once

// What the menu walks of the programs share: every command of a window is
// triggered as a user would, every question answered "Nee" (or Esc where
// there is no "Nee"), every window it opens closed again, and three things
// checked per command: the tables of the data directory are as they were,
// no window stands outside the screen's work area, and the command either
// opened a window or said something.

#include "core/interaction.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>

namespace plonix::testing {

// Records every text shown and answers every question with its "Nee"
// button (or the one given), whichever side it stands on, and Esc (or the
// choice given) where there is none: no job may take a "Ja" the user never
// gave.
class TWalkInteraction : public TInteraction {
public:
    explicit TWalkInteraction(const QString &answer = QStringLiteral("Nee"), int otherwise = kChoiceEsc)
        : m_answer(answer)
        , m_otherwise(otherwise)
    {
    }
    bool IsUnattended() const override { return false; }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor>, double) override
    {
        Record(text, details);
    }
    void ShowGlyphWindow(int, const QString &text, const QStringList &details, double) override
    {
        Record(text, details);
    }
    void ShowOkBox(TOkBoxKind, const QString &text) override { Record(text, {}); }
    int AskChoice(const TChoiceRequest &request) override
    {
        Record(request.question, request.lines);
        questions.append(request.question);
        if (!m_answer.isEmpty() && QString(request.firstCaption).remove(QLatin1Char('&')) == m_answer)
            return kChoiceFirst;
        if (!m_answer.isEmpty() && QString(request.secondCaption).remove(QLatin1Char('&')) == m_answer)
            return kChoiceSecond;
        return m_otherwise;
    }
    QStringList texts;
    QStringList questions;
    QStringList progress;

protected:
    void OnProgressStart(const QString &text, qint64) override { progress.append(text); }
    void OnProgressStep(qint64, qint64, const QString &) override { }
    void OnProgressFinish() override { }

private:
    void Record(const QString &text, const QStringList &details)
    {
        texts.append(text);
        texts.append(details);
    }

    QString m_answer;
    int m_otherwise;
};

// A command of a menu: its path of captions ("Programma/Kies Bedrijf",
// without the accelerator marks) and its action.
struct TMenuCommand {
    QString path;
    QAction *action = nullptr;
};

inline QString WithoutMarks(QString caption) { return caption.remove(QLatin1Char('&')); }

inline void CollectCommands(QMenu *menu, const QString &path, QList<TMenuCommand> &commands)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString caption = path + QLatin1Char('/') + WithoutMarks(action->text());
        if (QMenu *sub = action->menu())
            CollectCommands(sub, caption, commands);
        else
            commands.append({caption, action});
    }
}

// Every command of the menu bar, in menu order.
inline QList<TMenuCommand> MenuCommands(QMenuBar *bar)
{
    QList<TMenuCommand> commands;
    for (QAction *top : bar->actions()) {
        if (QMenu *menu = top->menu())
            CollectCommands(menu, WithoutMarks(menu->title()), commands);
    }
    return commands;
}

// The table files below a folder (dBASE tables, memos and indexes, Firebird
// databases), by path below it, with a hash of their bytes.
inline std::map<QString, QByteArray> TableHashes(const QString &folder)
{
    static const QSet<QString> kinds = {QStringLiteral("DBF"), QStringLiteral("DBT"), QStringLiteral("MDX"),
                                        QStringLiteral("FDB"), QStringLiteral("GDB")};
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!kinds.contains(QFileInfo(path).suffix().toUpper()))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files[QDir(folder).relativeFilePath(path)] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

// The files that are new, changed or gone; files whose name (upper case) is
// in `ignored` do not count.
inline QStringList ChangedTables(const std::map<QString, QByteArray> &before,
                                 const std::map<QString, QByteArray> &after, const QSet<QString> &ignored = {})
{
    QStringList changed;
    const auto counts = [&](const QString &path) { return !ignored.contains(QFileInfo(path).fileName().toUpper()); };
    for (const auto &[path, hash] : after) {
        const auto found = before.find(path);
        if (!counts(path))
            continue;
        if (found == before.end())
            changed.append(path + QStringLiteral(" (nieuw)"));
        else if (found->second != hash)
            changed.append(path);
    }
    for (const auto &[path, hash] : before) {
        if (after.count(path) == 0 && counts(path))
            changed.append(path + QStringLiteral(" (weg)"));
    }
    return changed;
}

// The work area of the screen the widget stands on.
inline QRect WorkArea(const QWidget *widget)
{
    QScreen *screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// The area a window must stand in: the work area of its screen, for a work
// window inside an MDI area the part of that area's viewport on the screen.
inline QRect AllowedArea(const QWidget *widget)
{
    QRect area = WorkArea(widget);
    if (!widget->isWindow()) {
        if (auto *mdi = qobject_cast<QMdiArea *>(widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr))
            area &= QRect(mdi->viewport()->mapToGlobal(QPoint(0, 0)), mdi->viewport()->size());
    }
    return area;
}

inline QRect FrameOnScreen(const QWidget *widget)
{
    return widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

inline QString Placement(const QWidget *widget, const QRect &frame, const QRect &area)
{
    return QStringLiteral("%1 [%2,%3 %4x%5 in %6,%7 %8x%9]")
        .arg(widget->windowTitle())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// "caption [x,y wxh in area]" of a shown window that would fit in its area
// (AllowedArea) but whose frame leaves it; empty when it is inside or does
// not fit at all (LargerThanItsArea).
inline QString OutsideWorkArea(const QWidget *widget)
{
    const QRect frame = FrameOnScreen(widget);
    const QRect area = AllowedArea(widget);
    if (area.contains(frame) || frame.width() > area.width() || frame.height() > area.height())
        return QString();
    return Placement(widget, frame, area);
}

// The same for a window larger than its area: it cannot stand inside it
// on this screen at all.
inline QString LargerThanItsArea(const QWidget *widget)
{
    const QRect frame = FrameOnScreen(widget);
    const QRect area = AllowedArea(widget);
    if (frame.width() <= area.width() && frame.height() <= area.height())
        return QString();
    return Placement(widget, frame, area);
}

// The shown windows: the top-level widgets and the work windows of every
// MDI area among them.
inline QList<QWidget *> ShownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
            continue;
        windows.append(widget);
        for (QMdiArea *area : widget->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                if (sub->isVisible())
                    windows.append(sub);
            }
        }
    }
    return windows;
}

// While it lives, every modal window that shows is noted (its caption, and
// whether it stands outside the work area) and closed at once, as Esc
// would: a dialog is rejected, any other window closed.
class TModalCloser {
public:
    TModalCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { CloseModal(); });
        m_timer.start();
    }
    void CloseModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        // A window that is gone may leave its address to the next one.
        const bool noted = std::any_of(m_noted.cbegin(), m_noted.cend(),
                                       [modal](const QPointer<QWidget> &seen) { return seen.data() == modal; });
        if (!noted) {
            m_noted.append(modal);
            titles.append(modal->windowTitle());
            const QString outside = OutsideWorkArea(modal);
            if (!outside.isEmpty())
                outsideWorkArea.append(outside);
            const QString large = LargerThanItsArea(modal);
            if (!large.isEmpty())
                tooLarge.append(large);
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    void Clear()
    {
        titles.clear();
        outsideWorkArea.clear();
        tooLarge.clear();
        // A dialog kept for the next time (the font dialog) counts again.
        m_noted.clear();
    }
    QStringList titles;
    QStringList outsideWorkArea;
    QStringList tooLarge;

private:
    QTimer m_timer;
    QList<QPointer<QWidget>> m_noted;
};

inline void FlushWalkEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What one command did, as the walk saw it.
struct TCommandOutcome {
    // Windows it opened (captions): shown and still open afterwards, or
    // modal and closed by the walk.
    QStringList opened;
    // Texts it showed through the interaction service or on a status bar.
    QStringList said;
    // Windows outside the work area, and windows larger than it.
    QStringList outside;
    QStringList tooLarge;
    // Commands of the kept windows that it switched on or off (a pause
    // switches its resume on), as "caption an"/"caption uit".
    QStringList switched;
    bool DidSomethingVisible() const { return !opened.isEmpty() || !said.isEmpty(); }
};

// Whether each command (action or button) of the windows is on.
inline std::map<QObject *, bool> CommandStates(const QList<QWidget *> &windows)
{
    std::map<QObject *, bool> states;
    for (QWidget *window : windows) {
        for (QAction *action : window->findChildren<QAction *>())
            states[action] = action->isEnabled() && action->isVisible();
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            states[button] = button->isEnabled() && button->isVisible();
    }
    return states;
}

// Triggers one command and looks at what it did: the windows it opened
// (closed again afterwards, but `keep`), what it said through the
// interaction service `ui` and on the status bars of the shown windows, and
// whether any window it showed stands outside the work area.
inline TCommandOutcome TriggerCommand(const std::function<void()> &press, TWalkInteraction &ui, TModalCloser &closer,
                                      const QList<QWidget *> &keep)
{
    TCommandOutcome outcome;
    ui.texts.clear();
    ui.questions.clear();
    ui.progress.clear();
    closer.Clear();
    const QList<QWidget *> shownBefore = ShownWindows();
    std::map<QStatusBar *, QString> statusBefore;
    for (QWidget *window : shownBefore) {
        for (QStatusBar *bar : window->findChildren<QStatusBar *>())
            statusBefore[bar] = bar->currentMessage();
    }
    const std::map<QObject *, bool> statesBefore = CommandStates(keep);
    press();
    FlushWalkEvents();
    closer.CloseModal();
    FlushWalkEvents();

    outcome.opened = closer.titles;
    outcome.outside = closer.outsideWorkArea;
    outcome.tooLarge = closer.tooLarge;
    for (const QString &text : std::as_const(ui.texts)) {
        if (!text.trimmed().isEmpty())
            outcome.said.append(text);
    }
    outcome.said.append(ui.progress);
    for (const auto &[bar, message] : statusBefore) {
        if (!bar->currentMessage().isEmpty() && bar->currentMessage() != message)
            outcome.said.append(bar->currentMessage());
    }
    for (const auto &[object, on] : CommandStates(keep)) {
        const auto found = statesBefore.find(object);
        if (found == statesBefore.end() || found->second == on)
            continue;
        QString caption = object->objectName();
        if (auto *action = qobject_cast<QAction *>(object))
            caption = WithoutMarks(action->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(object); button && caption.isEmpty())
            caption = WithoutMarks(button->text());
        outcome.switched.append(caption + (on ? QStringLiteral(" an") : QStringLiteral(" uit")));
    }
    QList<QPointer<QWidget>> opened;
    for (QWidget *window : ShownWindows()) {
        if (shownBefore.contains(window))
            continue;
        outcome.opened.append(window->windowTitle());
        const QString outside = OutsideWorkArea(window);
        if (!outside.isEmpty())
            outcome.outside.append(outside);
        const QString large = LargerThanItsArea(window);
        if (!large.isEmpty())
            outcome.tooLarge.append(large);
        if (!keep.contains(window))
            opened.append(window);
    }
    for (const QPointer<QWidget> &window : std::as_const(opened)) {
        if (!window.isNull() && window->isVisible())
            window->close();
        FlushWalkEvents();
        closer.CloseModal();
        FlushWalkEvents();
    }
    return outcome;
}

inline TCommandOutcome TriggerCommand(QAction *action, TWalkInteraction &ui, TModalCloser &closer,
                                      const QList<QWidget *> &keep)
{
    return TriggerCommand([action] { action->trigger(); }, ui, closer, keep);
}

}  // namespace plonix::testing
