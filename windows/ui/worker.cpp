/*
 * Builds the shared frame of a child window and keeps its links to the window that asked for it
 * and to the helpers it opened. The constructor leaves the wait memo in view until ShowWorkPanel
 * puts the work panel in its place. Before a helper is closed, IsOwnHelper checks that the
 * reference still leads to a window made for this one; the reference is then cleared whatever the
 * outcome. The free functions at the end find an existing child window in the owner's MDI area and
 * bring it forward.
 */
#include "windows/ui/worker.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dictionary.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_edit.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFont ButtonBarFont()
{
    TFontDescription bold;
    bold.family = QStringLiteral("MS Sans Serif");
    TextToFont(BoldFontText, bold);
    return ToQFont(bold);
}

QFont StatusLineFont()
{
    return ToQFont(PanelFont);
}

// A caption broken into the lines that fit the width, for push buttons,
// which do not wrap by themselves.
QString WrappedCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    // Six pixels stay free of text, so a button 80 wide wraps at 74. A width of 6 or less leaves
    // no room and the caption comes back unchanged.
    const int room = width - 6;
    if (room <= 0 || metrics.horizontalAdvance(caption) <= room)
        return caption;
    const QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A line is closed only when it already holds a word, so a single word wider than the room
        // gets its own line instead of leaving an empty one before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > room) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TAlgWrkr::TAlgWrkr(TAlgChldVen *owner) : QObject(owner), Venster(owner)
{
    Eignr = owner->OwnerWindow();
    m_rowHeight = ButtonHeight;

    // The status line and then the button bar at the bottom, the bar lowest;
    // the wait memo and the work panel take the rest.
    m_statusLine = new QLabel(owner);
    m_statusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Half a row plus two pixels: a row height of 30 gives 15 + 2 = 17.
    m_statusLine->setFixedHeight(Nearest(m_rowHeight / 2.0) + 2);
    m_statusLine->setFont(StatusLineFont());
    {
        QPalette palette = m_statusLine->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        m_statusLine->setPalette(palette);
    }

    m_buttonBar = new QWidget(owner);
    m_buttonBar->setFixedHeight(m_rowHeight);
    m_buttonBar->setFont(ButtonBarFont());

    m_waitMemo = new QTextEdit(owner);
    m_waitMemo->setReadOnly(true);
    m_waitMemo->setFocusPolicy(Qt::NoFocus);
    m_waitMemo->setFrameStyle(QFrame::NoFrame);
    m_waitMemo->setAcceptRichText(false);
    m_waitMemo->setBackgroundRole(QPalette::Button);
    m_waitMemo->viewport()->setBackgroundRole(QPalette::Button);
    m_waitMemo->setPlainText(QStringLiteral("\n\n\nEven Geduld a.u.b. . ."));
    // Alignment applies to the selected paragraphs, so everything is selected first to centre the
    // text as well as the empty lines; moving the cursor afterwards drops the selection.
    m_waitMemo->selectAll();
    m_waitMemo->setAlignment(Qt::AlignHCenter);
    m_waitMemo->moveCursor(QTextCursor::Start);

    m_workPanel = new TMutPanel(owner);
    m_workPanel->hide();

    m_escButton = new TEscBtn(m_buttonBar);
    m_escButton->setGeometry(0, 0, ButtonWidth, m_rowHeight);
    m_escButton->setIcon(QIcon(EscGlyph()));
    m_escButton->hide();

    QVBoxLayout *layout = owner->ClientLayout();
    // The memo and the panel have the same stretch, and a hidden widget takes no room in a layout,
    // so whichever of the two is visible fills the space above the status line.
    layout->addWidget(m_waitMemo, 1);
    layout->addWidget(m_workPanel, 1);
    layout->addWidget(m_statusLine);
    layout->addWidget(m_buttonBar);

    m_tables = std::make_unique<TDbList>();
    // MayChange holds from the start; a worker that never calls CheckTableRights keeps full
    // rights.
    m_rightsLetter = QStringLiteral("W");
}

TAlgWrkr::~TAlgWrkr()
{
    m_tables.reset();
}

void TAlgWrkr::InitMenu()
{
    if (!Venster)
        return;
    TAlgChldVen *window = Venster.data();
    window->Klembord1->menuAction()->setVisible(true);
    window->MainMenu1->setVisible(true);
    // Wired once, however often a worker asks.
    disconnect(window->Klembord1, &QMenu::aboutToShow, this, nullptr);
    connect(window->Klembord1, &QMenu::aboutToShow, this, [this, window] {
        for (QAction *item : window->Klembord1->actions())
            item->setEnabled(ClipboardCommand(item->data().toInt(), false));
    });
    // Wires the actions that are in the menu now, so the menu must be filled before this runs.
    // Each action carries its command number in its data.
    for (QAction *item : window->Klembord1->actions()) {
        disconnect(item, &QAction::triggered, this, nullptr);
        connect(item, &QAction::triggered, this, [this, item] { ClipboardCommand(item->data().toInt(), true); });
    }
}

void TAlgWrkr::ReceiveChoice(QObject *, TDbfTb *, int, const QString &, const QString &)
{
}

void TAlgWrkr::Print(const QString &, int)
{
    QApplication::beep();
}

// Refusing every command leaves the whole clipboard menu disabled until a descendant overrides
// this.
bool TAlgWrkr::ClipboardCommand(int, bool)
{
    return false;
}

// Empty in the base. CloseHelperDroppingChanges and CloseHandlanger call it on the other window's
// worker, so an override runs before that window closes.
void TAlgWrkr::CloseHelper()
{
}

QPoint TAlgWrkr::OwnerClientPoint(QPoint screenPoint) const
{
    QWidget *owner = Eignr.data();
    if (QMdiArea *area = TAlgChldVen::MdiAreaOf(owner)) {
        return area->viewport()->mapFromGlobal(screenPoint);
    }
    // Without an owner there is nothing to map to, and the screen point is returned as it came.
    return owner != nullptr ? owner->mapFromGlobal(screenPoint) : screenPoint;
}

int TAlgWrkr::HelperLineHeight() const
{
    const QWidget *font = Venster ? static_cast<QWidget *>(Venster.data()) : Eignr.data();
    return font != nullptr ? QFontMetrics(font->font()).height() + 4 : 20;
}

void TAlgWrkr::CloseHelperDroppingChanges()
{
    if (IsOwnHelper(Helper)) {
        try {
            // A local guarded pointer, because closing the nested helper can free this window or
            // change Helper; it is tested again before the close.
            QPointer<TAlgChldVen> window = Helper;
            if (TAlgWrkr *worker = window->Werker) {
                worker->CloseHelper();
                // A record worker keeps a second modified mark in its model. Both marks must be
                // cleared before close(), or the window could still ask about the changes.
                if (auto *record = dynamic_cast<TAlgMut *>(worker)) {
                    record->Model().SetModified(false);
                }
                worker->SetChanged(false);
            }
            if (window) {
                window->close();
            }
        } catch (...) {
            // A helper that fails to close is no longer ours either way.
        }
    }
    Helper = nullptr;
}

void TAlgWrkr::CloseHandlanger()
{
    // A window that is no longer ours stays open; just the reference is dropped.
    if (!IsOwnHelper(Handlanger)) {
        Handlanger = nullptr;
        return;
    }
    try {
        QPointer<TAlgChldVen> window = Handlanger;
        // Unlike CloseHelperDroppingChanges this clears no change marks, so the window closes with
        // its changes still marked.
        if (window->Werker != nullptr && window->Werker->IsSearchWorker())
            window->Werker->CloseHelper();
        if (window)
            window->close();
    } catch (...) {
        // Another window's trouble is not ours; the reference goes either way.
    }
    Handlanger = nullptr;
}

bool TAlgWrkr::OpenTables(const std::vector<TTableSpec> &tables)
{
    // The list is emptied first, so a repeated call does not add to the tables of an earlier one.
    m_tables->CloseAll();
    return OpenDbfTbls(Venster.data(), tables, true, *m_tables);
}

void TAlgWrkr::ShowAsMdiChild()
{
    if (!Venster)
        return;
    // The menu is wired before the window shows, so a descendant must set m_clipboardMenu before
    // this call.
    if (m_clipboardMenu)
        InitMenu();
    Venster->ShowAsMdiChild(Eignr.data());
}

QPushButton *TAlgWrkr::AddButton(QWidget *window, QWidget *parent, const QString &caption, int width, int height,
                                 int &left)
{
    Q_UNUSED(window);
    auto *button = new QPushButton(parent);
    button->hide();
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(parent->font());
    button->setGeometry(left, 0, width, height);
    button->setText(WrappedCaption(caption, QFontMetrics(parent->font()), width));
    // Moves the caller's position on: two buttons 80 wide starting from 0 land at 0 and 80 and
    // leave left at 160.
    left += width;
    return button;
}

QToolButton *TAlgWrkr::AddSpeedButton(QWidget *window, QWidget *parent, const QString &caption, int width,
                                      int height, int &left)
{
    Q_UNUSED(window);
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(parent->font());
    button->setText(caption);
    button->setGeometry(left, 2, width, height);
    left += width;
    return button;
}

RepButton *TAlgWrkr::AddRepeatButton(QWidget *window, QWidget *parent, const QString &caption, int width,
                                     int height, int &left)
{
    Q_UNUSED(window);
    auto *button = new RepButton(parent);
    button->setFont(parent->font());
    button->setText(caption);
    button->setGeometry(left, 2, width, height);
    left += width;
    return button;
}

bool TAlgWrkr::IsOwnHelper(const QPointer<TAlgChldVen> &ref) const
{
    try {
        if (!ref || !Venster)
            return false;
        if (!IsChildFormOf(Eignr.data(), ref.data()))
            return false;
        const TAlgWrkr *worker = ref->Werker;
        // A window whose Maker was cleared or now names another window is not ours, even though it
        // has the same owner.
        return worker != nullptr && worker->Maker.data() == Venster.data();
    } catch (...) {
        return false;
    }
}

bool TAlgWrkr::MakerIsWorkerWindow() const
{
    return MakerWorker() != nullptr;
}

TAlgWrkr *TAlgWrkr::MakerWorker() const
{
    // The main window can be Maker too; the cast then gives none, as it does for a freed window.
    auto *window = qobject_cast<TAlgChldVen *>(Maker.data());
    if (window == nullptr || window->IsClosing())
        return nullptr;
    return window->Werker;
}

QString TAlgWrkr::NoRightsMessage(const QString &tableName)
{
    return QStringLiteral("Geen Rechten voor de gegevens in dit bestand (") + TrimRightSpaces(tableName)
           + QLatin1Char(')');
}

bool TAlgWrkr::CheckTableRights(const QString &tableName)
{
    // The letter is stored before the test, so after a refusal MayChange is false. Any letter that
    // is not blank passes, so writing still needs MayChange.
    m_rightsLetter = TableRights(tableName);
    if (!IsBlank(m_rightsLetter))
        return true;
    ShowMessageWindow(NoRightsMessage(tableName), 5);
    return false;
}

void TAlgWrkr::ShowWorkPanel()
{
    m_waitMemo->hide();
    m_workPanel->show();
}

bool IsLiveWindowOf(QWidget *owner, const QPointer<TAlgChldVen> &window)
{
    // The pointer is tested first because IsClosing needs a live window. Worker and Maker play no
    // part here, unlike in IsOwnHelper.
    return window && !window->IsClosing() && IsChildFormOf(owner, window.data());
}

TAlgChldVen *FindChildWindow(QWidget *owner, const std::function<bool(const TAlgWrkr *)> &matches, quint16 kind,
                             bool matchKind, bool *uncertain)
{
    if (uncertain != nullptr)
        *uncertain = false;
    QMdiArea *area = TAlgChldVen::MdiAreaOf(owner);
    if (area == nullptr)
        return nullptr;
    const QList<QMdiSubWindow *> children = area->subWindowList(QMdiArea::CreationOrder);
    // Newest window first. The index is signed, so an empty list starts at -1 and the loop is
    // skipped.
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        auto *window = qobject_cast<TAlgChldVen *>(children.at(i)->widget());
        if (window == nullptr || window->IsClosing())
            continue;
        const TAlgWrkr *worker = window->Werker;
        if (worker == nullptr) {
            // Stays set even when a later child matches, so a caller can get a window and
            // uncertain together.
            if (uncertain != nullptr)
                *uncertain = true;
            continue;
        }
        if (!matches(worker) || worker->Maker.data() != owner)
            continue;
        if (matchKind && worker->KindWord() != kind)
            continue;
        return window;
    }
    return nullptr;
}

void BringChildWindowToFront(TAlgChldVen *window)
{
    if (window == nullptr)
        return;
    QWidget *frame = window->Frame();
    if (frame->isMinimized())
        frame->showNormal();
    // Inside an MDI area the area does the activating; a window without a subwindow is raised as a
    // top-level one.
    if (QMdiSubWindow *sub = window->SubWindow()) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        window->raise();
        window->activateWindow();
    }
}
