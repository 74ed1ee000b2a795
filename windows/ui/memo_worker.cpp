/*
 * Drives a window with one plain text editor, a save button, a caret position panel and a find
 * dialog. Keys, buttons and closing from outside come together in Cancel, Save and FormCloseQuery,
 * which share m_leaving and hand it StoreText as the way to keep the text. The base class stores
 * nothing; TStdMmo loads and stores through m_store. Initialise must run before the text is
 * loaded, and WireEvents connects the keys and the close question after that.
 */
#include "windows/ui/memo_worker.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/ui/ui_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// The colour of the message that a search found nothing: olive.
constexpr TColor kOlive = 0x008080;

}  // namespace

TAlgMmo::TAlgMmo(TAlgChldVen *owner)
    : TAlgWrkr(owner)
{
    BuildControls();
}

TAlgMmo::~TAlgMmo() = default;

void TAlgMmo::BuildControls()
{
    m_statusLine->hide();
    m_waitMemo->hide();
    m_workPanel->setContentsMargins(5, 5, 5, 5);
    m_workPanel->show();
    auto *layout = new QVBoxLayout(m_workPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_memo = new TMutMmo(m_workPanel);
    // The editor stays hidden until the code that loads the text shows it.
    m_memo->hide();
    m_memo->setFrameStyle(QFrame::NoFrame);
    // Tab belongs to the text here and does not move the focus to the next control.
    m_memo->setTabChangesFocus(false);
    layout->addWidget(m_memo);

    int left = ButtonWidth;
    m_saveButton = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Bewaar"), ButtonWidth, RowHeight(), left);
    m_positionPanel = new QLabel(m_buttonBar);
    m_positionPanel->setAlignment(Qt::AlignCenter);
    m_positionPanel->setFixedSize(2 * ButtonWidth, RowHeight());
    // The layout holds just a stretch and the position panel, which pushes the panel to the right
    // edge. The save button is not in the layout.
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    bar->addWidget(m_positionPanel);
    if (Venster)
        Venster->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
}

// Sets mode, colours and font measures first and then leaves the placing to MemoPlacement, which
// gets all its sizes through one input record. The memo is neither filled nor shown here.
bool TAlgMmo::Initialise(QWidget *maker, int top, int left, int lines, int columns, const QString &caption, int mode)
{
    Maker = maker;
    Helper = nullptr;
    SetChanged(false);
    SetKindWord(quint16(mode));
    m_editable = MemoEditable(mode);
    m_memo->setReadOnly(!m_editable);
    m_memo->setLineWrapMode(MemoWordWrap(mode) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);

    m_calledWindowColours = CalledWindowColours;
    Venster->setWindowTitle(caption);
    ApplyColours(Venster.data(), m_calledWindowColours);
    ApplyColours(m_workPanel, SpareColours);
    ApplyColours(m_memo, SpareColours);

    const QFontMetrics metrics(Venster->font());
    // One and a half times the height of a capital less one pixel: a height of 12 gives 12 * 1.5 -
    // 1 = 17.
    m_lineHeight = Nearest(metrics.boundingRect(QStringLiteral("B")).height() * 1.5 - 1);
    m_charWidthK = metrics.horizontalAdvance(QLatin1Char('K'));

    // Without an owner the work area of the primary screen is the room to place the window in.
    QSize area;
    if (Eignr)
        area = Eignr->size();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry().size();
    // The sizes read below are those of the window after it has been fitted to its contents, so
    // this call has to come first.
    Venster->adjustSize();
    const QRect frame = Venster->FrameGeometry();
    TMemoPlacementInput in;
    in.areaWidth = area.width();
    in.areaHeight = area.height();
    in.windowLeft = frame.left();
    in.windowTop = frame.top();
    in.windowWidth = Venster->width();
    in.windowHeight = Venster->height();
    in.workPanelWidth = m_workPanel->width();
    in.workPanelHeight = m_workPanel->height();
    in.lineHeight = m_lineHeight;
    in.charWidthK = m_charWidthK;
    in.lines = lines;
    in.columns = columns;
    // The window may not become so narrow that the button bar is cut: the save button, a gap of
    // one row height and the position panel must fit. QRect::right() is the last pixel inside,
    // hence the + 1.
    in.minimumWidth = m_saveButton->geometry().right() + 1 + RowHeight() + m_positionPanel->width();
    in.top = top;
    in.left = left;
    const TMemoPlacement p = MemoPlacement(in);
    Venster->SetFrameGeometry(p.left, p.top, p.width, p.height);
    InitMenu();
    return true;
}

void TAlgMmo::InitMenu()
{
    if (!Venster)
        return;
    TAlgChldVen *window = Venster.data();
    bool present = false;
    // The item data 4 is the command number that ClipboardCommand answers with the find dialog. It
    // also marks the entry, so a second call adds no second one.
    for (QAction *item : window->Klembord1->actions())
        present = present || item->data().toInt() == 4;
    if (!present) {
        window->Klembord1->addSeparator();
        QAction *find = window->Klembord1->addAction(QStringLiteral("Zoeken"));
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        find->setData(4);
    }
    TAlgWrkr::InitMenu();
}

bool TAlgMmo::Modified() const
{
    return m_memo->document()->isModified();
}

void TAlgMmo::UpdatePosition()
{
    // Blocks count from 0 in Qt, so the first line is passed as 1; the column is passed as Qt
    // counts it, from 0.
    const QTextCursor cursor = m_memo->textCursor();
    m_positionPanel->setText(MemoPositionText(cursor.blockNumber() + 1, cursor.positionInBlock()));
}

// A blank search text counts as found, so FindNext ends without a question or a message. A miss
// returns false and leaves caret and selection as they were.
bool TAlgMmo::FindText(const QString &text, bool matchCase, int startAt)
{
    if (text.trimmed().isEmpty())
        return true;
    const QString plain = m_memo->toPlainText();
    const QTextCursor cursor = m_memo->textCursor();
    TMemoFindRequest request;
    request.needle = text;
    request.matchCase = matchCase;
    request.startAt = startAt;
    request.caret = cursor.selectionStart();
    request.selectionStart = cursor.selectionStart();
    request.selectionLength = cursor.selectionEnd() - cursor.selectionStart();
    const std::optional<int> found = MemoFindText(plain, request);
    if (!found)
        return false;
    QTextCursor select(m_memo->document());
    // Offsets in the plain text are also positions in the document, so the hit can be selected
    // directly. The caret ends behind the hit and the selection starts at it.
    select.setPosition(*found);
    select.setPosition(*found + int(text.size()), QTextCursor::KeepAnchor);
    m_memo->setTextCursor(select);
    UpdatePosition();
    return true;
}

void TAlgMmo::ShowFindDialog()
{
    // The dialog is built once and then only hidden, so the last search text and the match-case
    // choice are still there the next time.
    if (!m_findDialog) {
        m_findDialog = new QDialog(Venster.data());
        m_findDialog->setWindowTitle(QStringLiteral("Zoeken"));
        auto *layout = new QVBoxLayout(m_findDialog);
        m_findEdit = new QLineEdit(m_findDialog);
        m_findMatchCase = new QCheckBox(QStringLiteral("Hoofdletters/kleine letters"), m_findDialog);
        auto *button = new QPushButton(QStringLiteral("Volgende zoeken"), m_findDialog);
        button->setDefault(true);
        layout->addWidget(m_findEdit);
        layout->addWidget(m_findMatchCase);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this] { FindNext(); });
    }
    m_findDialog->move(Venster->mapToGlobal(QPoint(0, 0)));
    m_findDialog->show();
    m_findEdit->setFocus();
}

void TAlgMmo::FindNext()
{
    // F3 does nothing until the find dialog has been opened once, as there is no search text
    // before that.
    if (!m_findDialog)
        return;
    m_findDialog->hide();
    const QString text = m_findEdit->text();
    const bool matchCase = m_findMatchCase->isChecked();
    // Must be read before the search, which moves the selection on a hit. When the search began at
    // the start, a miss has covered the whole text and the question to go on from the start is
    // left out.
    const bool fromStart = m_memo->textCursor().selectionStart() == 0;
    if (FindText(text, matchCase, -1))
        return;
    if (!fromStart) {
        const int answer = ShowChoiceWindow(Venster.data(), 1, QStringLiteral("Zoeken naar '") + text + QLatin1Char('\''),
                                            QStringLiteral("Verder Zoeken vanaf het Begin ?"), QStringLiteral("Ja"),
                                            QStringLiteral("Nee"), 1, {QStringLiteral("Einde van de Tekst bereikt")});
        if (answer != kChoiceFirst)
            return;
        if (FindText(text, matchCase, 0))
            return;
    }
    ShowColouredMessageWindow(MemoNotFoundText(text), kOlive, 0);
}

// With execute false this only tells whether the command can be used now; with execute true it
// carries it out as well. Cutting needs a selection and an editable text, copying a selection,
// pasting an editable text and text on the clipboard.
bool TAlgMmo::ClipboardCommand(int command, bool execute)
{
    const bool selection = m_memo->textCursor().hasSelection();
    switch (command) {
    case 1:
        if (!selection || !m_editable)
            return false;
        if (execute)
            m_memo->cut();
        return true;
    case 2:
        if (!selection)
            return false;
        if (execute)
            m_memo->copy();
        return true;
    case 3: {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (!m_editable || !data || !data->hasText())
            return false;
        if (execute)
            m_memo->paste();
        return true;
    }
    case 4:
        if (execute)
            ShowFindDialog();
        return true;
    default:
        return false;
    }
}

void TAlgMmo::CloseWindow()
{
    if (Venster)
        Venster->close();
}

bool TAlgMmo::StoreText()
{
    return true;
}

void TAlgMmo::Cancel()
{
    // StoreText goes along as a function, so the leaving rules decide whether it is called. Any
    // outcome but Close keeps the window and gives the focus back to the text.
    if (m_leaving.Cancel(Modified(), m_editable, [this] { return StoreText(); }, Venster.data()) == TMemoLeave::Close)
        CloseWindow();
    else
        m_memo->setFocus();
}

void TAlgMmo::Save()
{
    if (m_leaving.Save(Modified(), [this] { return StoreText(); }, Venster.data()) == TMemoLeave::Close)
        CloseWindow();
    else
        m_memo->setFocus();
}

bool TAlgMmo::FormCloseQuery()
{
    const bool may = m_leaving.CloseQuery(Modified(), m_editable, [this] { return StoreText(); }, Venster.data());
    if (may)
        Maker = nullptr;
    else
        m_memo->setFocus();
    return may;
}

// Returns true when the key is used up and must not reach the editor. F7 and Ctrl+S are used up in
// a read-only window too, where they do nothing.
bool TAlgMmo::MemoKeyDown(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
        if (m_editable)
            Save();
        return true;
    case Qt::Key_S:
        // A plain S leaves the switch and is typed as a letter.
        if (!ctrl)
            break;
        if (m_editable)
            Save();
        return true;
    case Qt::Key_F3:
        FindNext();
        return true;
    case Qt::Key_F:
        if (ctrl) {
            ShowFindDialog();
            return false;
        }
        break;
    default:
        break;
    }
    // The editor has not handled the key yet, so this shows the caret before the move;
    // cursorPositionChanged brings the panel up to date afterwards.
    UpdatePosition();
    return false;
}

void TAlgMmo::WireEvents()
{
    connect(m_escButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { Save(); });
    // A click takes the focus to the button; on release it returns to the text, so typing can go
    // on when the window stays.
    connect(m_escButton, &QPushButton::released, this, [this] { m_memo->setFocus(); });
    connect(m_saveButton, &QPushButton::released, this, [this] { m_memo->setFocus(); });
    if (Venster)
        Venster->OnCloseQuery = [this] { return FormCloseQuery(); };
    m_memo->KeyHook = [this](QWidget *, QKeyEvent *event) { return MemoKeyDown(event); };
    connect(m_memo, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdatePosition(); });
}

// ---- TStdMmo ------------------------------------------------------------------

TStdMmo::TStdMmo(TAlgChldVen *owner, QWidget *maker, int top, int left, int lines, int columns,
                 const QString &caption, int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields,
                 int mode)
    : TAlgMmo(owner)
{
    bool ok = false;
    // Mode 13 with 60 columns becomes mode 3 with 62 columns and a fixed scroll bar.
    if (mode <= 10) {
        ok = Initialise(maker, top, left, lines, columns, caption, mode);
    } else {
        ok = Initialise(maker, top, left, lines, columns + 2, caption, mode - 10);
        m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    if (!ok || !LoadText(tableId, keyValues, keyFields)) {
        // Nothing was shown or changed: the window goes without a question.
        m_leaving.Cancel(false, false, {});
        owner->close();
    }
}

// Fetches the text before anything is shown, so a failure returns with the window still unwired.
// The events are connected after the text is set, so filling the editor does not run the handlers,
// and the position panel is filled by hand at the end.
bool TStdMmo::LoadText(int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    m_tableId = tableId;
    QString stored;
    if (!m_store.LoadText(tableId, keyValues, keyFields, stored))
        return false;
    m_memo->setPlainText(MemoTextFromStorage(stored));
    m_escButton->show();
    m_saveButton->setVisible(m_editable);
    m_memo->document()->setModified(false);
    m_memo->moveCursor(QTextCursor::Start);
    m_memo->show();
    ShowAsMdiChild();
    m_memo->setFocus();
    WireEvents();
    UpdatePosition();
    return true;
}

bool TStdMmo::StoreText()
{
    // m_store knows table and key from the loading, so the text alone is passed, turned back into
    // its stored form first.
    return m_store.StoreText(MemoTextForStorage(m_memo->toPlainText()));
}
