#include "printing/jobs/print_job.h"

#include "printing/ui/preview_panel.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

namespace {

// The preview's own colour: the aqua of the preview panel.
const QColor kPreviewColour(0x00, 0xFF, 0xFF);

// Keeps the preview as large as the work area it stands in: the window gets
// its preview size only when it is shown again, after the pages were placed.
class TFillParent : public QObject {
public:
    explicit TFillParent(QWidget *child) : QObject(child), m_child(child)
    {
        if (QWidget *parent = child->parentWidget()) {
            parent->installEventFilter(this);
        }
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget()) {
            m_child->setGeometry(m_child->parentWidget()->rect());
        }
        return false;
    }

private:
    QWidget *m_child;
};

}  // namespace

TAlgDruk::TAlgDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                   quint16 kind)
    : TAlgBzg(owner, maker, top, kind)
{
    if (Built()) {
        m_createdCorrectly = CreatePreviewPanel();
    }
    m_windowTitle = title.left(80);
    m_answers = answers;
    m_outputKind = 1;
}

TAlgDruk::~TAlgDruk()
{
    // The layout printers delete their script files; the preview only lent
    // them, so it lets go first.
    if (m_preview) {
        m_preview->ClosePreview();
    }
    m_formPrinter.reset();
    m_labelPrinter.reset();
}

bool TAlgDruk::CreatePreviewPanel()
{
    m_preview = new TScrptFilShwPanel(Venster.data(), [this] { Cancel(); }, WorkPanel());
    new TFillParent(m_preview);
    return m_preview->StartedCorrectly();
}

void TAlgDruk::HookEvents()
{
    if (EscButton()) {
        QObject::connect(EscButton(), &QPushButton::clicked, this, [this] { Cancel(); });
        EscButton()->show();
    }
    if (Venster) {
        Venster->OnCloseQuery = [this] { return CloseQuery(); };
    }
}

bool TAlgDruk::KeyControlKeyDown(QKeyEvent *event)
{
    return KeyPressed(event);
}

bool TAlgDruk::KeyPressed(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    if (State() != MenuShown) {
        return false;
    }
    if (m_menu && m_menu->isVisible()) {
        m_menu->KeyPressed(event);
    }
    return true;
}

bool TAlgDruk::CloseQuery()
{
    if (State() == Printing) {
        m_abort = true;
        return false;
    }
    if (m_preview) {
        m_preview->ClosePreview();
    }
    return true;
}

void TAlgDruk::Cancel()
{
    switch (State()) {
    case PreviewShown:
        if (m_preview) {
            m_preview->ClosePreview();
        }
        if (m_closesWithPreview) {
            // A preview asked for at once ("Afdrukvoorbeeld" of a window) ends
            // with its preview: the user never chose from the output menu,
            // and a menu popping up in its place would stand over the window
            // she returns to.
            QPointer<QWidget> back = Maker;
            Close();
            ReturnToMaker(back);
            break;
        }
        if (Venster) {
            Venster->hide();
        }
        ShowMenu(m_outputKind);
        break;
    case Printing:
    case PrintFinished:
        m_abort = true;
        break;
    default:
        Close();
        break;
    }
}

void TAlgDruk::SetMenu(TSmnPan *menu)
{
    m_menu = menu;
    if (m_menu) {
        m_menu->OnChoice = [this](int line) { DoeAfdruk(line); };
    }
}

TSmnPan *TAlgDruk::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    const QStringList entries = {QStringLiteral("Overzicht op Scherm"),
                                 name.isEmpty() ? QStringLiteral("Afdrukken Overzicht")
                                                : QStringLiteral("Afdrukken ") + name};
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    auto *menu = new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
    progressTexts = {QStringLiteral("Samenstellen "), QStringLiteral("Afdrukken ")};
    return menu;
}

void TAlgDruk::ShowMenu(int entry)
{
    if (MillPanel()) {
        MillPanel()->hide();
    }
    if (LevelBar()) {
        LevelBar()->hide();
    }
    if (m_preview) {
        m_preview->hide();
    }
    if (Venster) {
        Venster->setWindowFlags((Venster->windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint);
        const QRect area = Area();
        const int spacing = LineHeight();
        if (!m_menuSize.isValid()) {
            m_menuSize = Venster->size();
        }
        int width = m_menuSize.width();
        int height = m_menuSize.height();
        if (m_menu) {
            // The menu takes the place of the status memo.
            height = std::max(height, m_menu->height() + 2 * spacing + (ButtonBar() ? ButtonBar()->height() : 0));
            width = std::max(width, m_menu->width() + 2 * spacing);
        }
        // Never larger than the area, and moved so that it fits.
        height = std::min(height, area.height() - 4);
        width = std::min(width, area.width() - 4);
        const QPoint at = PositionInArea();
        const int top = std::max(0, std::min(at.y(), area.height() - height - 4));
        const int left = std::max(1, std::min(at.x(), area.width() - width - 4));
        PlaceInArea(left, top, width, height);
        m_menuSize = QSize(width, height);
        Venster->setWindowTitle(m_windowTitle);
        Venster->show();
    }
    if (WorkPanel()) {
        WorkPanel()->show();
        WorkPanel()->raise();
    }
    SetWorkCaption(QString());
    if (m_menu) {
        m_menu->show();
        m_menu->raise();
        m_menu->SelectItem(entry - 1);
    }
    if (WorkPanel()) {
        WorkPanel()->setFocus();
    }
    SetJobState(MenuShown);
}

void TAlgDruk::ReturnToMaker(QWidget *maker)
{
    if (maker == nullptr) {
        return;
    }
    QWidget *top = maker->window();
    top->raise();
    top->activateWindow();
    // The maker may be a child window inside the main window's area: that
    // sub window becomes the active one again.
    for (QWidget *w = maker; w != nullptr && w != top; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            if (sub->mdiArea() != nullptr) {
                sub->mdiArea()->setActiveSubWindow(sub);
            }
            break;
        }
    }
    maker->setFocus();
}

void TAlgDruk::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

void TAlgDruk::BeginPrinting(int outputKind)
{
    m_abort = false;
    m_outputKind = outputKind;
    SetJobState(Printing);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TAlgDruk::DoeAfdruk(int outputKind)
{
    (void)outputKind;
    Beep();
}

void TAlgDruk::ShowPreview(int top, int left, bool &failed)
{
    TLayoDrkr *printer = m_formPrinter ? static_cast<TLayoDrkr *>(m_formPrinter.get())
                                       : static_cast<TLayoDrkr *>(m_labelPrinter.get());
    ShowScriptFile(top, left, 2, printer ? printer->GetScriptFileName() : QString(), m_windowTitle, failed);
}

QRect TAlgDruk::PreviewArea() const
{
    QRect area = Area();
    if (!Venster || !Venster->isWindow()) {
        return area;
    }
    // The preview is a window of its own: it stays on the screen, its frame
    // included, also where the owner's area reaches past the screen's edge.
    const QScreen *screen = Venster->screen() != nullptr ? Venster->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return area;
    }
    const QPoint origin = Eignr ? Eignr->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    QRect visible = area.translated(origin).intersected(screen->availableGeometry());
    if (visible.isEmpty()) {
        visible = screen->availableGeometry();
    }
    const QSize frame = Venster->frameGeometry().size() - Venster->size();
    visible.setSize((visible.size() - frame).expandedTo(QSize(1, 1)));
    return visible.translated(-origin);
}

void TAlgDruk::ShowScriptFile(int top, int left, double factor, const QString &fileName, const QString &caption,
                              bool &failed)
{
    if (MillPanel()) {
        MillPanel()->hide();
    }
    if (LevelBar()) {
        LevelBar()->hide();
    }
    if (fileName.isEmpty() || failed || !m_preview || !Venster) {
        failed = true;
        return;
    }
    // A job that shows its preview before its menu keeps the window's size
    // from before the preview for the menu.
    if (!m_menuSize.isValid()) {
        m_menuSize = Venster->size();
    }
    Venster->hide();
    QPalette colours = Venster->palette();
    colours.setColor(QPalette::Window, kPreviewColour);
    Venster->setPalette(colours);
    const QRect area = PreviewArea();
    QSize preferred = m_preview->LoadFile(fileName);
    if (factor > 0) {
        preferred.setHeight(int(preferred.height() * factor));
    }
    const int panelHeight = WorkPanel() ? WorkPanel()->height() : 0;
    const int panelWidth = WorkPanel() ? WorkPanel()->width() : 0;
    const int height = std::min(Venster->height() + preferred.height() - panelHeight, area.height());
    const int width = std::min(Venster->width() + preferred.width() - panelWidth, area.width());
    const QPoint at = PositionInArea();
    int newTop = top >= 0 ? top : at.y();
    int newLeft = left >= 0 ? left : at.x();
    newTop = std::max(area.top(), std::min(newTop, area.top() + area.height() - height));
    newLeft = std::max(area.left(), std::min(newLeft, area.left() + area.width() - width));
    PlaceInArea(newLeft, newTop, width, height);
    Venster->setWindowFlags(Venster->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    Venster->setWindowTitle(caption);
    if (m_menu) {
        m_menu->hide();
    }
    m_preview->setGeometry(WorkPanel() ? WorkPanel()->rect() : QRect());
    m_preview->raise();
    Venster->show();
    if (m_preview->ShowFile(fileName, false)) {
        SetJobState(PreviewShown);
    } else {
        failed = true;
    }
}
