/*
 * Builds and runs the record search windows. TAlgZkr makes the controls and turns keys, mouse,
 * buttons and a scroll timer into virtual actions; TRcdZkr carries them out on a TSearchRows
 * object, which holds the position and the texts. Opening goes from the dictionary to rights and
 * measures, column widths, row controls, start position and last the showing; a failure closes the
 * window. A move hides the current row, lets m_rows move, copies the texts with ShowRows and shows
 * the current row again. Two workers can share one window as upper and lower part, with m_hasFocus
 * telling which one has the keyboard.
 */
#include "windows/ui/search_worker.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/ui/ui_support.h"
#include "windows/search_rows.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/search_row_controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// A requester may pass a short list: a switch beyond its end counts as off.
bool SwitchOn(std::span<const quint16> switches, std::size_t index)
{
    return switches.size() > index && switches[index] != 0;
}

TAlgZkr::Colours SearchWorkerColoursOf(const ColourQuad &quad)
{
    return {ToQColor(quad.background), ToQColor(quad.text)};
}

QFont HeaderFont()
{
    TFontDescription description;
    description.family = QStringLiteral("MS Sans Serif");
    description.pointSize = 8;
    return ToQFont(std::optional<TFontDescription>(description));
}

// The configured SearchFont goes first; without one the window uses bold MS Sans Serif in the
// description's default size.
QFont SearchWindowFont()
{
    if (SearchFont) {
        return ToQFont(SearchFont);
    }
    TFontDescription description;
    description.family = QStringLiteral("MS Sans Serif");
    description.bold = true;
    return ToQFont(std::optional<TFontDescription>(description));
}

// The area a search window is placed in: the owner's MDI area, the owner,
// or the screen.
QSize AvailableArea(QWidget *owner)
{
    if (QMdiArea *area = TAlgChldVen::MdiAreaOf(owner)) {
        return area->viewport()->size();
    }
    if (owner != nullptr) {
        return owner->size();
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        return screen->availableGeometry().size();
    }
    return {800, 600};
}

// Changes two roles in a copy of the widget's palette, so its other colours stay. A child widget
// paints its Window colour only with autoFillBackground on.
void SetPanelColours(QWidget *widget, const TAlgZkr::Colours &colours)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colours.background);
    palette.setColor(QPalette::WindowText, colours.text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

// ---- TAlgZkr -------------------------------------------------------------------------------

TAlgZkr::TAlgZkr(TAlgChldVen *owner) : TAlgWrkr(owner)
{
    // The controls are made here, before a derived constructor opens tables, so that the opening
    // can size and fill them. The buttons are shown later, by ShowBuilt.
    BuildControls();
}

TAlgZkr::~TAlgZkr()
{
    // The timer is a child of the window and not of this worker, so it is stopped here and left
    // for the window to free.
    if (m_scrollTimer != nullptr) {
        m_scrollTimer->stop();
    }
}

// Makes the button bar, the navigation panel and the search panel with provisional sizes.
// SetUpLook and BuildSearchArea give the search panel its final font and heights once the
// dictionary has been read.
void TAlgZkr::BuildControls()
{
    TAlgChldVen *window = Venster.data();
    m_windowColours = SearchWorkerColoursOf(SearchWindowColours);
    ApplyWindowColours();
    m_statusLine->hide();
    {
        TFontDescription bar;
        bar.family = QStringLiteral("MS Sans Serif");
        m_buttonBar->setFont(ToQFont(std::optional<TFontDescription>(bar)));
    }
    const int bar = RowHeight();
    // The bar buttons are 86% of the Esc button's width and start at its right edge: for an Esc
    // button of 100 pixels, 86 wide from x = 100.
    const int width = Nearest(0.86 * m_escButton->width());
    int left = m_escButton->width();
    m_button1 = AddButton(window, m_buttonBar, QStringLiteral("Ok"), width, bar, left);
    m_allButton = AddButton(window, m_buttonBar, QStringLiteral("Alles"), width, bar, left);
    m_editButton = AddButton(window, m_buttonBar, QStringLiteral("&Muteer"), width, bar, left);
    m_button2 = AddButton(window, m_buttonBar, QStringLiteral("Verwijder"), width, bar, left);

    // The navigation panel, right-aligned on the bar.
    auto *panel = new QFrame(m_buttonBar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    // Six square buttons of bar - 6 and a margin of 2 at both ends: with bar = 24 that is 6 * 18 +
    // 4 = 112, the same as 6 * 24 - 32.
    panel->setFixedSize(6 * bar - 32, bar - 2);
    panel->hide();
    m_sparePanel = panel;
    auto *barLayout = new QHBoxLayout(m_buttonBar);
    barLayout->setContentsMargins(0, 1, 0, 1);
    barLayout->addStretch(1);
    barLayout->addWidget(panel);
    const QStyle::StandardPixmap glyphs[6] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                              QStyle::SP_ArrowUp,           QStyle::SP_ArrowDown,
                                              QStyle::SP_MediaSeekForward,  QStyle::SP_MediaSkipForward};
    const int side = bar - 6;
    int x = 2;
    for (int i = 0; i < 6; ++i) {
        QAbstractButton *button = nullptr;
        // The two outer buttons jump to an end and are plain; the four between them step by a line
        // or a page and repeat.
        if (i == 0 || i == 5) {
            button = AddSpeedButton(window, panel, QString(), side, side, x);
        } else {
            button = AddRepeatButton(window, panel, QString(), side, side, x);
        }
        button->setIcon(panel->style()->standardIcon(glyphs[i]));
        button->show();
        m_navigationButtons.push_back(button);
    }
    // These casts rely on the loop above: 0 and 5 are tool buttons, 1 to 4 repeat buttons.
    // WireEvents uses the same order for its actions, so a change of order has to be made in all
    // three places.
    m_firstButton = static_cast<QToolButton *>(m_navigationButtons[0]);
    m_repeatButton1 = static_cast<RepButton *>(m_navigationButtons[1]);
    m_lineUpButton = static_cast<RepButton *>(m_navigationButtons[2]);
    m_lineDownButton = static_cast<RepButton *>(m_navigationButtons[3]);
    m_repeatButton2 = static_cast<RepButton *>(m_navigationButtons[4]);
    m_lastButton = static_cast<QToolButton *>(m_navigationButtons[5]);

    // The search panel on top: the search box and, right, the index buttons.
    m_searchPanel = new QWidget(window);
    m_searchPanel->setFixedHeight(20);
    m_searchPanel->setFont(SearchWindowFont());
    // Position 0 puts the search panel above whatever the window's layout already holds.
    window->ClientLayout()->insertWidget(0, m_searchPanel);
    auto *searchLayout = new QHBoxLayout(m_searchPanel);
    searchLayout->setContentsMargins(4, 3, 1, 1);
    searchLayout->setSpacing(0);
    m_searchBox = new MutItem(m_searchPanel);
    m_searchBox->setFrame(false);
    searchLayout->addWidget(m_searchBox, 0, Qt::AlignTop);
    searchLayout->addStretch(1);
    m_indexPanel = new QFrame(m_searchPanel);
    static_cast<QFrame *>(m_indexPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_indexPanel->setFixedSize(panel->width(), 18);
    m_indexPanel->hide();
    searchLayout->addWidget(m_indexPanel);
    auto *indexLayout = new QHBoxLayout(m_indexPanel);
    indexLayout->setContentsMargins(2, 1, 2, 1);
    indexLayout->setSpacing(0);
    m_prevIndexButton = new QToolButton(m_indexPanel);
    m_prevIndexButton->setArrowType(Qt::LeftArrow);
    m_prevIndexButton->setToolTip(QStringLiteral("Vorige Index [Pijl links]"));
    m_nextIndexButton = new QToolButton(m_indexPanel);
    m_nextIndexButton->setArrowType(Qt::RightArrow);
    m_nextIndexButton->setToolTip(QStringLiteral("Volgende Index [Pijl rechts]"));
    for (QToolButton *button : {m_prevIndexButton, m_nextIndexButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        // Half of the panel inside its margins of 2: a panel of 112 wide gives two buttons of (112
        // - 4) / 2 = 54.
        button->setFixedSize(Nearest((m_indexPanel->width() - 4) / 2.0), 15);
        indexLayout->addWidget(button);
    }

    // Key presses go to KeyDown first, which answers false for a key that is no command, such as a
    // letter. Once the window is closing, no key is worked on here.
    m_searchBox->KeyHook = [this](QWidget *, QKeyEvent *event) {
        return !m_closing && event->type() == QEvent::KeyPress && KeyDown(event);
    };
    // A click in the box starts a new search text. The focus is set apart from TakeFocus, which
    // returns at once when this part already has it.
    m_searchBox->MouseHook = [this](QWidget *, QMouseEvent *) {
        ClearSearchBox();
        m_searchBox->setFocus();
        TakeFocus();
        return true;
    };
    // textEdited comes from the user's typing only. With textChanged, ClearSearchBox and the
    // rewrite to capitals would start searches too.
    QObject::connect(m_searchBox, &QLineEdit::textEdited, this,
                     [this](const QString &text) { SearchTextEdited(text); });
}

QAbstractButton *TAlgZkr::NavigationButton(int index) const
{
    return index >= 0 && index < int(m_navigationButtons.size()) ? m_navigationButtons[std::size_t(index)] : nullptr;
}

// Rows count from 1 and slot 0 of the list holds no control. Before BuildRows, or for a number out
// of range, the answer is none, which ShowCurrentRow and HideCurrentRow accept.
TZkRgl *TAlgZkr::Row(int row) const
{
    return row >= 1 && row < int(m_rowControls.size()) ? m_rowControls[std::size_t(row)] : nullptr;
}

void TAlgZkr::Beep() const
{
    QApplication::beep();
}

// The remembered length goes to 0 with the text, so that the first character typed afterwards
// counts as a change of length and searches.
void TAlgZkr::ClearSearchBox()
{
    m_searchBox->clear();
    m_textLengthBefore = 0;
    m_textMayChange = false;
}

// Gives the other part of a divided window: the lower part finds the upper one in Werker, the
// upper part finds the lower one in MeeWerker. An undivided window has neither flag and answers
// none.
TAlgZkr *TAlgZkr::Partner() const
{
    if (!Venster) {
        return nullptr;
    }
    if (m_isLowerPartner) {
        return dynamic_cast<TAlgZkr *>(Venster->Werker);
    }
    if (m_hasLowerPartner) {
        return dynamic_cast<TAlgZkr *>(Venster->MeeWerker);
    }
    return nullptr;
}

// Makes the header, the rows and, when the dictionary asks for it, the extra line. The measures of
// SetUpLook and the widths of ComputeColumnsWidth must be there already, since the geometry is
// worked out from them.
void TAlgZkr::BuildRows()
{
    const QFont header = HeaderFont();
    // The controls get the addresses of this worker's members, not copies, so widths that
    // PresetSearch computes anew reach them without another call.
    auto share = [this](TZkRgl *row) {
        row->FieldWidthsRef = &m_fieldWidths;
        row->PixelWidthsRef = &m_pixelWidths;
        row->FieldTypesRef = &m_fieldTypes;
        row->TextIndent = Nearest(m_digitWidth / 2.0);
    };
    const int width = m_columnsWidth + 3;
    m_header = new TZkRglKop(m_workPanel);
    share(m_header);
    m_header->ColumnListRef = &m_currentColumns;
    m_header->HeadersRef = &m_columnHeaders;
    m_header->setFont(header);
    m_header->SetColours(m_headerColours.background, m_headerColours.text);
    m_header->LineColour = m_rowColours.text;
    m_header->setGeometry(1, 4, width, m_rowsTop - 4);

    // Slot 0 stays empty so that index and row number are the same.
    m_rowControls.assign(1, nullptr);
    for (int n = 1; n <= m_rowCount; ++n) {
        auto *row = new TZkRgl(m_workPanel);
        share(row);
        row->ColumnListRef = &m_currentColumns;
        row->SetColours(m_rowColours.background, m_rowColours.text);
        // With m_rowsTop 27 and a row height of 20, row 3 starts at 27 + 2 * 20 = 67, right below
        // row 2.
        row->setGeometry(1, m_rowsTop + (n - 1) * m_searchRowHeight, width, m_searchRowHeight);
        // The row number is captured by value, one per control. The closing check keeps late mouse
        // events away from a window on its way out.
        row->OnMouseDown = [this, n](TZkRgl *, QMouseEvent *event) {
            if (!m_closing) {
                RowMouseDown(n, event);
            }
        };
        row->OnMouseMove = [this, n](TZkRgl *, QMouseEvent *event) {
            if (!m_closing) {
                RowMouseMove(n, event);
            }
        };
        row->OnMouseUp = [this, n](TZkRgl *, QMouseEvent *event) {
            if (!m_closing) {
                RowMouseUp(n, event);
            }
        };
        // The double click only sets a flag; the release of the button makes the choice in
        // RowMouseUp.
        row->OnDoubleClick = [this](TZkRgl *) {
            StopScrollTimer();
            m_chooseOnMouseUp = true;
        };
        m_rowControls.push_back(row);
    }
    if (!m_extraLineFields.empty()) {
        const int top = m_rowsTop + m_rowCount * m_searchRowHeight;
        m_extraHeader = new TXZkRglKop(m_workPanel);
        share(m_extraHeader);
        m_extraHeader->ColumnListRef = &m_extraLineColumns;
        m_extraHeader->HeadersRef = &m_columnHeaders;
        m_extraHeader->setFont(header);
        m_extraHeader->SetColours(m_headerColours.background, m_headerColours.text);
        m_extraHeader->LineColour = m_rowColours.text;
        m_extraHeader->setGeometry(1, top, width, m_searchRowHeight + 6);
        m_extraLine = new TXZkRgl(m_workPanel);
        share(m_extraLine);
        m_extraLine->ColumnListRef = &m_extraLineColumns;
        m_extraLine->SetColours(m_rowColours.background, m_rowColours.text);
        m_extraLine->setGeometry(1, top + m_extraHeader->height(), width,
                                 m_extraAreaHeight - m_extraHeader->height() - 1);
    }
    m_workPanel->setMinimumSize(width + 2, RowsPanelHeight());
}

// Height of the panel for header, rows and extra area: 10 rows of 20, a top of 27 and an extra
// area of 4 make 231.
int TAlgZkr::RowsPanelHeight() const
{
    return m_searchRowHeight * m_rowCount + m_rowsTop + m_extraAreaHeight;
}

// Sizes the window to its content and puts it against the right edge of the area, at the wanted
// top or as much higher as it needs to fit. The buttons must have been shown or hidden before.
void TAlgZkr::PlaceWindow(int top)
{
    TAlgChldVen *window = Venster.data();
    if (window == nullptr) {
        return;
    }
    const QSize available = AvailableArea(Eignr.data());
    // The bar buttons stand left to right in fixed places, so the left edge of the first one not
    // shown is where the shown ones end. With "Verwijder", the last, its own right edge counts;
    // QRect::right() lies one pixel inside, hence the + 1.
    int buttons = 0;
    if (m_deleteAllowed && m_deleteKind != 0) {
        buttons = m_button2->geometry().right() + 1;
    } else if (m_editAllowed && m_editKind != 0) {
        buttons = m_button2->geometry().left();
    } else {
        buttons = m_editButton->geometry().left();
    }
    buttons += RowHeight() + m_sparePanel->width();
    window->adjustSize();
    const int content = std::max(buttons, m_columnsWidth + 3 + 2);
    const int width = std::min(std::max(window->sizeHint().width(), content) + 12, available.width() - 4);
    const int height = std::min(window->sizeHint().height() + 30, available.height() - 4);
    // In an area 600 high, a window of 300 wanted at 500 goes to 600 - 300 - 4 = 296. The max
    // keeps the title bar in sight when the area is too small.
    const int y = std::max(0, std::min(top, available.height() - height - 4));
    const int x = std::max(0, available.width() - width - 4);
    window->SetFrameGeometry(x, y, width, height);
}

// The row is hidden first, because a refill can make another row the current one.
void TAlgZkr::RefreshRows()
{
    HideCurrentRow(CurrentRowNr());
    FillRows(1);
    ShowCurrentRow(CurrentRowNr());
}

// The base actions without a body do nothing: a derived search overrides those it supports, and
// keys or buttons for the others have no effect.
void TAlgZkr::FillRows(int)
{
}

// Chooses the colours of the current row. A mark goes before the focus; without focus the upper
// part of a divided window keeps a light tint, so that the record whose rows the lower part lists
// stays visible, and otherwise the row looks like an ordinary one.
void TAlgZkr::ShowCurrentRow(int row)
{
    TZkRgl *control = Row(row);
    if (control == nullptr) {
        return;
    }
    if (RowMarked(row)) {
        control->SetColours(m_markedCurrentRowColours.background, m_markedCurrentRowColours.text);
    } else if (m_hasFocus) {
        control->SetColours(m_currentRowColours.background, m_currentRowColours.text);
    } else if (m_hasLowerPartner) {
        control->SetColours(control->palette().color(QPalette::Light).darker(105), m_currentRowColours.text);
    } else {
        control->SetColours(m_rowColours.background, m_rowColours.text);
    }
}

// Gives the row its resting colours, which for a marked row are the mark's. Call it while the old
// row number is still current, before the rows move.
void TAlgZkr::HideCurrentRow(int row)
{
    TZkRgl *control = Row(row);
    if (control == nullptr) {
        return;
    }
    control->IsCurrent = false;
    const Colours &colours = RowMarked(row) ? m_markedRowColours : m_rowColours;
    control->SetColours(colours.background, colours.text);
}

// Ends a scroll action: a beep when there was nothing to move to. The typed text goes in both
// cases, as it belongs to the search before the move.
void TAlgZkr::Scrolled(bool done)
{
    if (!done) {
        Beep();
    }
    ClearSearchBox();
    ShowCurrentRow(CurrentRowNr());
}

void TAlgZkr::SelectButtonClick(int)
{
}

void TAlgZkr::ToggleCurrent(int)
{
}

void TAlgZkr::ToggleAll(int)
{
}

bool TAlgZkr::SearchKeyAction(int)
{
    return true;
}

bool TAlgZkr::LineScroll(int)
{
    return true;
}

bool TAlgZkr::PageScroll(int)
{
    return true;
}

// By default the last page is the same as the last record. TRcdZkr::GoToLast calls GoToLastPage in
// its turn, so a class with such a GoToLast has to override this one too, or the two call each
// other without end.
void TAlgZkr::GoToLastPage()
{
    GoToLast();
}

void TAlgZkr::SwitchIndex(int)
{
}

void TAlgZkr::OpenEditWindow(quint16)
{
}

bool TAlgZkr::StackWithPartner(const TKeyFields &)
{
    return false;
}

bool TAlgZkr::PlaceBesidePartner(const TKeyFields &, int)
{
    return false;
}

// m_closing is set before close(), so that keys, mouse and buttons that arrive during the close do
// nothing.
void TAlgZkr::Cancel()
{
    m_closing = true;
    if (Venster) {
        Venster->close();
    }
}

// Esc has no effect while a choice is being handed over or the window is already closing.
void TAlgZkr::CancelGuarded()
{
    if (!m_busy && !m_closing) {
        Cancel();
    }
}

// Runs Choose once at a time. Choose calls the requester's code, which may bring new keys or
// clicks and may even free this worker; the QPointer tells whether m_busy can still be reset.
void TAlgZkr::ChooseGuarded()
{
    if (m_busy || m_closing) {
        return;
    }
    m_busy = true;
    QPointer<TAlgZkr> self(this);
    Choose();
    if (self) {
        m_busy = false;
    }
}

// Reports nothing without a callback or a Maker. FormCloseQuery clears Maker, so a choice has to
// be reported before the window is closed.
void TAlgZkr::Report(TDbfTb *table, const QString &keyText, const QString &fieldText)
{
    if (m_onChosen && Maker) {
        m_onChosen(Venster.data(), table, m_tag, keyText, fieldText);
    }
}

// Handles the command keys of the window. A command key answers true even when its action is not
// allowed here, so that Tab, for one, does not move the focus; false leaves the key for typing.
bool TAlgZkr::KeyDown(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    // Pressing Ctrl alone does not break off a scroll that is running; another key does.
    if (key != Qt::Key_Control) {
        StopScrollTimer();
    }
    switch (key) {
    // Qt reports Shift+Tab as Key_Backtab. The Shift test under Key_Tab gives the same action when
    // it arrives as Tab with a modifier.
    case Qt::Key_Backtab:
        if (m_searchKeyAllowed) {
            SearchKeyAction(m_searchKeyArg);
        }
        return true;
    case Qt::Key_Tab:
        if (modifiers & Qt::ShiftModifier) {
            if (m_searchKeyAllowed) {
                SearchKeyAction(m_searchKeyArg);
            }
        } else if (m_selectAllowed && m_selectArg != 0) {
            ToggleCurrent(m_selectArg);
        }
        return true;
    case Qt::Key_Escape:
        CancelGuarded();
        return true;
    case Qt::Key_F5:
        if (m_selectAllowed && m_selectArg != 0) {
            ToggleAll(m_selectArg);
        }
        return true;
    case Qt::Key_A:
        // Ctrl+A is taken even where selecting is not allowed, so the box does not select its own
        // text. A plain A leaves the switch and is typed.
        if (modifiers & Qt::ControlModifier) {
            if (m_selectAllowed && m_selectArg != 0) {
                ToggleAll(m_selectArg);
            }
            return true;
        }
        break;
    // F7 is swallowed without an action.
    case Qt::Key_F7:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseGuarded();
        return true;
    case Qt::Key_PageUp:
        PageScroll(1);
        return true;
    case Qt::Key_PageDown:
        PageScroll(2);
        return true;
    case Qt::Key_Home:
        GoToFirstPage();
        return true;
    case Qt::Key_End:
        GoToLastPage();
        return true;
    // Left and Right change the index and do not move the cursor in the box. Home, End and Delete
    // likewise work on the list and not on the typed text.
    case Qt::Key_Left:
        SwitchIndex(1);
        return true;
    case Qt::Key_Right:
        SwitchIndex(2);
        return true;
    case Qt::Key_Up:
        // Ctrl+Up moves from the lower part to the upper one, Ctrl+Down back. In an undivided
        // window Ctrl makes no difference and the list scrolls a line.
        if ((modifiers & Qt::ControlModifier) && m_isLowerPartner) {
            if (TAlgZkr *upper = Partner()) {
                upper->TakeFocus();
            }
        } else {
            LineScroll(1);
        }
        return true;
    case Qt::Key_Down:
        if ((modifiers & Qt::ControlModifier) && m_hasLowerPartner) {
            if (TAlgZkr *lower = Partner()) {
                lower->TakeFocus();
            }
        } else {
            LineScroll(2);
        }
        return true;
    case Qt::Key_Insert:
        if (m_editAllowed && m_editKind != 0) {
            OpenEditWindow(m_editKind);
        }
        return true;
    case Qt::Key_Delete:
        if (m_deleteAllowed && m_deleteKind != 0) {
            OpenEditWindow(m_deleteKind);
        }
        return true;
    default:
        break;
    }
    // The key may change the text. Its length before the change is kept for SearchTextEdited to
    // compare with.
    m_textLengthBefore = int(m_searchBox->text().size());
    m_textMayChange = true;
    return false;
}

// Turns the typed text into capitals and starts the search. With "AB" in the box, typing C makes
// the length 3 and searches; replacing the B by an X leaves it 2 and does not.
void TAlgZkr::SearchTextEdited(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper != text) {
        const int cursor = m_searchBox->cursorPosition();
        m_searchBox->setText(upper);
        // setText puts the cursor at the end, so a character typed in the middle needs its cursor
        // place back. The call gives no textEdited and therefore does not come back here.
        m_searchBox->setCursorPosition(cursor);
    }
    // Only a change of length searches: a typed-over character does not.
    if (upper.size() != m_textLengthBefore) {
        SearchTypedText();
    }
    m_textLengthBefore = int(upper.size());
    m_textMayChange = false;
}

// Makes the pressed row current and remembers it as the start of a drag. A press on the row that
// is already current keeps the typed text; another row clears it.
void TAlgZkr::RowMouseDown(int row, QMouseEvent *)
{
    TakeFocus();
    m_pressedRow = row;
    const int target = std::clamp(row, 1, m_rowCount);
    if (target != CurrentRowNr()) {
        HideCurrentRow(CurrentRowNr());
        SetCurrentRowNr(target);
        ClearSearchBox();
        ShowCurrentRow(target);
    }
    m_searchBox->setFocus();
}

// Lets the current row follow a drag. Qt sends the moves to the row that was pressed, so y is
// measured from the top of that row and may be negative or larger than its height.
void TAlgZkr::RowMouseMove(int, QMouseEvent *event)
{
    // Row 0 means that no press is under way. The height test keeps the division below from a
    // zero.
    if (m_pressedRow == 0 || m_searchRowHeight <= 0) {
        return;
    }
    const double y = event->position().y();
    // With rows of 20 and row 3 pressed, y = 45 gives 2.25 - 0.5 = 1.75, rounded 2, so row 5; y =
    // -5 gives -0.75, rounded -1, so row 2.
    int row = m_pressedRow + int(std::lround(y / m_searchRowHeight - 0.5));
    int direction = 0;
    // Past the first or last row the current row stays at that edge and the timer scrolls the
    // list: direction 1 is up, 2 is down, as in LineScroll.
    if (row < 1) {
        row = 1;
        direction = 1;
    } else if (row > m_rowCount) {
        row = m_rowCount;
        direction = 2;
    }
    if (row != CurrentRowNr()) {
        HideCurrentRow(CurrentRowNr());
        SetCurrentRowNr(row);
        ShowCurrentRow(row);
    }
    if (direction != 0) {
        StartScrollTimer(direction);
    } else if (m_scrollDirection != 0) {
        StopScrollTimer();
    }
}

// Ends a drag, and makes the choice that a double click has asked for. The flag is cleared before
// the choice, and nothing of this worker is touched after it, because the choice closes the
// window.
void TAlgZkr::RowMouseUp(int, QMouseEvent *)
{
    StopScrollTimer();
    m_pressedRow = 0;
    if (m_chooseOnMouseUp && !m_busy && !m_closing) {
        m_chooseOnMouseUp = false;
        ChooseGuarded();
    }
}

// Does nothing when the timer already runs in this direction: a drag calls this at each mouse
// move, and a restart would undo the speeding up in ScrollTick. The lower part of a divided window
// does not scroll by dragging.
void TAlgZkr::StartScrollTimer(int direction)
{
    if ((direction == m_scrollDirection && m_scrollTimer != nullptr && m_scrollTimer->isActive()) || m_closing ||
        m_isLowerPartner) {
        return;
    }
    if (m_scrollTimer == nullptr) {
        m_scrollTimer = new QTimer(Venster.data());
        // Other windows stop a timer of this name before they show a message.
        m_scrollTimer->setObjectName(QStringLiteral("FScrlTimer"));
        QObject::connect(m_scrollTimer, &QTimer::timeout, this, [this] { ScrollTick(); });
    }
    m_scrollDirection = direction;
    m_scrollTimer->setInterval(200);
    m_scrollTimer->start();
}

// Direction 0 stands for no scrolling; RowMouseMove reads it to see whether there is something to
// stop.
void TAlgZkr::StopScrollTimer()
{
    m_scrollDirection = 0;
    if (m_scrollTimer != nullptr) {
        m_scrollTimer->stop();
    }
}

// Scrolls a line and speeds up: the interval drops by 20 at each tick, from 200 to 40 milliseconds
// in eight ticks, and stays there.
void TAlgZkr::ScrollTick()
{
    if (m_scrollTimer->interval() > 40) {
        m_scrollTimer->setInterval(m_scrollTimer->interval() - 20);
    }
    // An exception must not leave a slot called from Qt's event loop. The timer is stopped before
    // the message, because ticks would go on while the box is open and could bring up further
    // messages.
    try {
        LineScroll(m_scrollDirection);
    } catch (const std::exception &error) {
        StopScrollTimer();
        Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromLocal8Bit(error.what()));
    }
}

// Moves the keyboard to this part. The other part loses its flag before its row is shown again,
// since ShowCurrentRow picks the colours by that flag. Nothing happens when this part has the
// focus already.
void TAlgZkr::TakeFocus()
{
    if (m_hasFocus) {
        return;
    }
    if (TAlgZkr *other = Partner()) {
        other->m_hasFocus = false;
        other->ShowCurrentRow(other->CurrentRowNr());
    }
    m_hasFocus = true;
    m_searchBox->setFocus();
    ShowCurrentRow(CurrentRowNr());
}

void TAlgZkr::CloseHelper()
{
    CloseHelperDroppingChanges();
}

// Coming back to the window closes the helper windows of both parts, shows the button bars and
// puts the keyboard in the search box of the part that had it. Until ShowBuilt is through, the
// event is ignored.
void TAlgZkr::FormActivate()
{
    if (!m_built) {
        return;
    }
    CloseHelper();
    m_buttonBar->show();
    TAlgZkr *focused = this;
    if (TAlgZkr *other = Partner()) {
        other->CloseHelper();
        if (m_hasLowerPartner) {
            other->m_buttonBar->show();
        }
        if (other->m_hasFocus) {
            focused = other;
        }
    }
    focused->m_searchBox->setFocus();
}

// The button bars show only while the window is active. The upper part hides the lower one's too,
// as it handles the window events for both.
void TAlgZkr::FormDeactivate()
{
    if (!m_built) {
        return;
    }
    m_buttonBar->hide();
    if (m_hasLowerPartner) {
        if (TAlgZkr *lower = Partner()) {
            lower->m_buttonBar->hide();
        }
    }
}

// Lets the close go on in every case, and marks both parts as closing. This also covers a close
// that did not come through Cancel or Choose, such as one from the title bar.
bool TAlgZkr::FormCloseQuery()
{
    StopScrollTimer();
    m_closing = true;
    Maker = nullptr;  // no report can follow a close
    if (TAlgZkr *other = Partner()) {
        other->StopScrollTimer();
        other->m_closing = true;
        other->Maker = nullptr;
    }
    return true;
}

// Takes over colours and fonts and works out the measures that the building steps use.
// m_extraLineFields must be set before, because it decides the height of the extra area.
void TAlgZkr::SetUpLook(int rowCount)
{
    m_rowColours = SearchWorkerColoursOf(SearchRowColours);
    m_currentRowColours = SearchWorkerColoursOf(SearchCurrentRowColours);
    // Marked rows start with the same colours as the others; a window that shows marks has to set
    // its own after this call.
    m_markedRowColours = m_rowColours;
    m_markedCurrentRowColours = m_currentRowColours;
    m_headerColours = SearchWorkerColoursOf(SearchHeaderColours);
    m_windowColours = SearchWorkerColoursOf(SearchWindowColours);
    ApplyWindowColours();

    const QFont search = SearchWindowFont();
    m_workPanel->setFont(search);
    m_searchPanel->setFont(search);
    const QFontMetrics searchMetrics(search);
    // Font heights of 13 and 16 give rows of 18. The rows then start at 18 + 7 = 25, and the extra
    // area is 2 * 18 + 8 = 44, or 4 without an extra line.
    m_searchRowHeight = std::max(QFontMetrics(HeaderFont()).height(), searchMetrics.height()) + 2;
    m_searchBoxHeight = Nearest(1.1 * m_searchRowHeight);
    m_rowsTop = m_searchRowHeight + 7;
    m_extraAreaHeight = m_extraLineFields.empty() ? 4 : 2 * m_searchRowHeight + 8;
    m_rowCount = std::clamp(rowCount, 1, TSearchRows::kMaxRowCount);
    // The digit 0 and the capital B are the units in which columns and the search box are
    // measured.
    m_digitWidth = searchMetrics.horizontalAdvance(QLatin1Char('0'));
    m_letterWidth = searchMetrics.horizontalAdvance(QLatin1Char('B'));
}

void TAlgZkr::ApplyWindowColours()
{
    SetPanelColours(Venster.data(), m_windowColours);
}

// Gives the search panel its final heights and then builds the rows. With a box height of 20 the
// panel is 23, the box 18, the index panel 21 and its buttons 18.
void TAlgZkr::BuildSearchArea()
{
    m_searchPanel->setFixedHeight(m_searchBoxHeight + 3);
    {
        QPalette palette = m_searchBox->palette();
        // The box keeps black on white, whatever the window colours are.
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        m_searchBox->setPalette(palette);
    }
    m_searchBox->setFixedSize(20 * m_letterWidth, m_searchBoxHeight - 2);
    m_indexPanel->setFixedHeight(m_searchPanel->height() - 2);
    for (QToolButton *button : {m_prevIndexButton, m_nextIndexButton}) {
        button->setFixedHeight(m_searchPanel->height() - 5);
    }
    BuildRows();
}

// Shows the finished window. The buttons get their visibility first, because PlaceWindow measures
// the content with them.
void TAlgZkr::ShowBuilt(int top)
{
    TAlgChldVen *window = Venster.data();
    m_escButton->show();
    m_button1->show();
    m_editButton->setVisible(m_editAllowed && m_editKind != 0);
    m_button2->setVisible(m_deleteAllowed && m_deleteKind != 0);
    m_allButton->setVisible(m_selectAllowed && m_selectArg != 0);
    m_sparePanel->show();
    ShowWorkPanel();

    PlaceWindow(top);
    // Becoming an MDI child can give the window another place and size, so the computed frame is
    // kept and set again afterwards.
    const QRect placed = window->FrameGeometry();
    ShowAsMdiChild();
    window->SetFrameGeometry(placed.x(), placed.y(), placed.width(), placed.height());
    WireEvents();
    ShowCurrentRow(CurrentRowNr());
    // Set last: from here on FormActivate and FormDeactivate do their work.
    m_built = true;
}

void TAlgZkr::WireEvents()
{
    // A bar button is disabled while its action runs.
    auto wire = [this](QAbstractButton *button, std::function<void()> action) {
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button, action] {
            if (m_closing) {
                return;
            }
            QPointer<QAbstractButton> guard(button);
            button->setEnabled(false);
            action();
            if (guard) {
                guard->setEnabled(true);
            }
            // Unless the action has closed the window, typing goes on in an empty search box.
            if (!m_closing) {
                ClearSearchBox();
                m_searchBox->setFocus();
            }
        });
    };
    wire(m_escButton, [this] { CancelGuarded(); });
    wire(m_button1, [this] { ChooseGuarded(); });
    wire(m_allButton, [this] { ToggleAll(m_selectArg); });
    wire(m_editButton, [this] { OpenEditWindow(m_editKind); });
    wire(m_button2, [this] { OpenEditWindow(m_deleteKind); });
    // The order is that of the navigation buttons in BuildControls: first, page up, line up, line
    // down, page down, last. Argument 1 means back, 2 forward.
    const std::function<void()> actions[6] = {
        [this] { GoToFirstPage(); }, [this] { PageScroll(1); }, [this] { LineScroll(1); },
        [this] { LineScroll(2); },   [this] { PageScroll(2); }, [this] { GoToLastPage(); }};
    for (int i = 0; i < 6; ++i) {
        // Each connection keeps its own copy of the action; the array is gone when this method
        // returns.
        const std::function<void()> action = actions[i];
        QObject::connect(m_navigationButtons[std::size_t(i)], &QAbstractButton::clicked, this, [this, action] {
            if (!m_closing) {
                // In a divided window a navigation button works on its own part, which therefore
                // takes the keyboard first.
                TakeFocus();
                action();
                m_searchBox->setFocus();
            }
        });
    }
    QObject::connect(m_prevIndexButton, &QToolButton::clicked, this, [this] {
        if (!m_closing) {
            TakeFocus();
            SwitchIndex(1);
            m_searchBox->setFocus();
        }
    });
    QObject::connect(m_nextIndexButton, &QToolButton::clicked, this, [this] {
        if (!m_closing) {
            TakeFocus();
            SwitchIndex(2);
            m_searchBox->setFocus();
        }
    });
    TAlgChldVen *window = Venster.data();
    window->OnActivate = [this] { FormActivate(); };
    window->OnDeactivate = [this] { FormDeactivate(); };
    window->OnCloseQuery = [this] { return FormCloseQuery(); };
}

// ---- TRcdZkr -------------------------------------------------------------------------------

TRcdZkr::TRcdZkr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                 int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                 TChoiceCallback onChosen)
    : TAlgZkr(owner)
{
    // These fields are set before Open, which shows and wires the window: a choice may come as
    // soon as it is visible.
    Maker = maker;
    m_tag = tag;
    m_returnFieldNr = returnFieldNr;
    m_onChosen = std::move(onChosen);
    // No filter is passed as a null pointer. An empty filter value is something else: the
    // constructor below passes its address, and ReadDictionary then sets a filter.
    Open(tableNr, top, startText, keyValues, indexNr, switches, nullptr, 0);
}

TRcdZkr::TRcdZkr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                 int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                 TChoiceCallback onChosen, const QString &filterValue, int filterField)
    : TAlgZkr(owner)
{
    Maker = maker;
    m_tag = tag;
    m_returnFieldNr = returnFieldNr;
    m_onChosen = std::move(onChosen);
    Open(tableNr, top, startText, keyValues, indexNr, switches, &filterValue, filterField);
}

// Does not open anything. Virtual calls made from this constructor would reach TRcdZkr's own
// Setup, RowsReady, StartRows and ShowRows; a derived class that overrides them has to call Open
// from its own constructor.
TRcdZkr::TRcdZkr(TAlgChldVen *owner, QWidget *maker, int tag, int returnFieldNr, TChoiceCallback onChosen)
    : TAlgZkr(owner)
{
    Maker = maker;
    m_tag = tag;
    m_returnFieldNr = returnFieldNr;
    m_onChosen = std::move(onChosen);
}

TRcdZkr::~TRcdZkr()
{
    // The rows read the table; they go before the worker base closes it.
    m_rows.reset();
}

TRcdFZkr::TRcdFZkr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                   int returnFieldNr, std::span<const QString> keyValues, int indexNr,
                   std::span<const quint16> switches, TChoiceCallback onChosen, const QString &filterValue,
                   int filterField)
    : TRcdZkr(owner, maker, tableNr, top, tag, startText, returnFieldNr, keyValues, indexNr, switches,
              std::move(onChosen), filterValue, filterField)
{
}

TDbfTb *TRcdZkr::Table() const
{
    return Tables().GetTable(m_tableNr);
}

QString TRcdZkr::FilterValue() const
{
    return m_rows ? m_rows->FilterValue() : QString();
}

int TRcdZkr::FilterField() const
{
    return m_rows ? m_rows->FilterField() : 0;
}

// Usable before ReadDictionary has made the rows, and after a failed opening: row 1 is current
// then, no row is filled and the filter is empty.
int TRcdZkr::CurrentRowNr() const
{
    return m_rows ? m_rows->CurrentRow() : 1;
}

void TRcdZkr::SetCurrentRowNr(int row)
{
    if (m_rows) {
        m_rows->SetCurrentRow(row);
    }
}

int TRcdZkr::FilledRowCount() const
{
    return m_rows ? m_rows->FilledRows() : 0;
}

// Ends a failed opening by closing the window. An empty message means that the user has been told
// already.
void TRcdZkr::Fail(const QString &message)
{
    if (!message.isEmpty()) {
        Interaction().ShowOkBox(TOkBoxKind::Error, message);
    }
    m_closing = true;
    if (Venster) {
        Venster->close();
    }
}

// Opens the table, reads its dictionary, builds the window and starts the rows. Exceptions are
// caught here, so that the constructor that called completes and the window goes by the ordinary
// close.
void TRcdZkr::Open(int tableNr, int top, const QString &startText, std::span<const QString> keyValues, int indexNr,
                   std::span<const quint16> switches, const QString *filterValue, int filterField)
{
    m_tableNr = tableNr;
    try {
        if (!OpenTables({tableNr}) || Table() == nullptr) {
            Fail(QString());  // the table layer has said why
            return;
        }
        // A false answer needs no message here: for a definition that cannot be read,
        // ReadDictionary has already called Fail.
        if (!ReadDictionary(tableNr, indexNr, switches, filterValue, filterField)) {
            return;
        }
        BuildAndPosition(top, startText, keyValues, indexNr);
    } catch (const std::exception &error) {
        Fail(QStringLiteral("Zoeken in ") + TableNameOf(tableNr) + QStringLiteral(" is niet gelukt: ") +
             QString::fromLocal8Bit(error.what()));
        return;
    }
    m_searchBox->setFocus();
}

// Makes the rows object from the table's dictionary. The order matters: Setup needs the definition
// before it is moved away and computes the row count that the rows object is made with, and the
// column widths are then read from that object.
bool TRcdZkr::ReadDictionary(int tableNr, int indexNr, std::span<const quint16> switches, const QString *filterValue,
                             int filterField)
{
    TSearchDefinition definition;
    QString message;
    if (!ReadSearchDefinition(*Table(), TableNameOf(tableNr), definition, message)) {
        Fail(message);
        return false;
    }
    if (!Setup(definition, switches)) {
        return false;
    }
    // The definition now belongs to the rows; from here on it is read through
    // m_rows->Definition().
    m_rows = std::make_unique<TSearchRows>(*Table(), std::move(definition), m_rowCount);
    if (filterValue != nullptr) {
        m_rows->SetFilter(*filterValue, filterField, indexNr);
    }
    ComputeColumnsWidth();
    return RowsReady();
}

// Copies what the window needs from the definition and works out what the user may do. A derived
// class can override this to adjust the definition before the rows take it.
bool TRcdZkr::Setup(TSearchDefinition &definition, std::span<const quint16> switches)
{
    // Rights, switches, colours, metrics.
    m_rightsLetter = definition.rightsLetter;
    m_caption = definition.caption;
    m_editKind = definition.editKind;
    m_deleteKind = definition.deleteKind;
    m_wantedRows = definition.wantedRows;
    m_extraLineFields = definition.extraLineFields;
    // Editing needs its switch and some right at all, deleting its switch and the right to change.
    m_editAllowed = SwitchOn(switches, 0) && !HasNoRights();
    m_deleteAllowed = SwitchOn(switches, 1) && MayChange();
    // This switch alone shows no selection: the keys and the "Alles" button also ask for a nonzero
    // m_selectArg, which is not set here.
    m_selectAllowed = SwitchOn(switches, 2);
    m_searchKeyAllowed = SwitchOn(switches, 3);
    m_startAtEnd = SwitchOn(switches, 4);

    // The 9 is provisional. SetUpLook has to come first because SearchRowCount needs the row
    // height, and its answer then replaces the count.
    SetUpLook(9);
    // Without a screen a height of 600 is assumed.
    int screenHeight = 600;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        screenHeight = screen->geometry().height();
    }
    m_rowCount = SearchRowCount(m_wantedRows, screenHeight, m_searchRowHeight);
    return true;
}

// Fills the tables that the row controls read, indexed by field number with slot 0 unused. Runs
// again after PresetSearch has linked a table, as that raises the last field number.
void TRcdZkr::ComputeColumnsWidth()
{
    const TSearchDefinition &definition = m_rows->Definition();
    const int last = m_rows->LastFieldNumber();
    m_fieldWidths.assign(std::size_t(last) + 1, 1);
    m_pixelWidths.assign(std::size_t(last) + 1, 0);
    m_fieldTypes = QString(last + 1, QLatin1Char(' '));
    m_columnHeaders = QStringList{QString()};
    for (int f = 1; f <= last; ++f) {
        const int w = m_rows->FieldWidth(f);
        m_fieldWidths[std::size_t(f)] = w;
        // Linked columns are measured in digits.
        if (m_digitColumns) {
            m_pixelWidths[std::size_t(f)] = SearchColumnPixels(w, m_digitWidth);
        } else {
            // Numbers above fieldCount are fields of the linked table. One of 10 characters with
            // digits of 8 pixels takes (10 + 1) * 8 = 88.
            m_pixelWidths[std::size_t(f)] =
                f <= definition.fieldCount ? SearchColumnPixels(w, m_letterWidth) : (w + 1) * m_digitWidth;
        }
        m_fieldTypes[f] = m_rows->FieldType(f);
        m_columnHeaders.append(m_rows->ColumnHeader(f));
    }
    // The widest index decides: with indexes of 300 and 420 pixels the rows are 420 wide, so
    // switching the index needs no resizing.
    m_columnsWidth = 0;
    for (const TSelectionIndex &index : definition.indexes) {
        int sum = 0;
        for (int field : index.columns) {
            sum += field >= 1 && field <= last ? m_pixelWidths[std::size_t(field)] : 0;
        }
        m_columnsWidth = std::max(m_columnsWidth, sum);
    }
    m_currentColumns = &m_rows->CurrentColumns();
}

// Builds the controls, fills them and shows the window last. The selection buttons come after
// BuildSearchArea, which makes the rows they belong to.
void TRcdZkr::BuildAndPosition(int top, const QString &startText, std::span<const QString> keyValues, int indexNr)
{
    Venster->setWindowTitle(m_caption);
    BuildSearchArea();
    if (m_selectAllowed && m_selectArg != 0) {
        AddSelectButtons();
    }

    StartRows(indexNr, startText, keyValues);
    // The start may have chosen another index than the one current when the widths were computed,
    // so the column list is fetched again before the rows are filled.
    m_currentColumns = &m_rows->CurrentColumns();
    ShowRows();
    FollowIndex();
    ShowBuilt(top);
}

void TRcdZkr::StartRows(int indexNr, const QString &startText, std::span<const QString> keyValues)
{
    m_rows->Start(indexNr, startText, keyValues, m_startAtEnd);
}

// Brings the header, the index buttons and the box's hint in line with the current index. It has
// to run after each change of index, since the row controls read their columns through
// m_currentColumns.
void TRcdZkr::FollowIndex()
{
    m_currentColumns = &m_rows->CurrentColumns();
    const bool several = m_rows->FirstIndexNr() < m_rows->LastIndexNr();
    m_prevIndexButton->setEnabled(m_rows->IndexNr() > m_rows->FirstIndexNr());
    m_nextIndexButton->setEnabled(m_rows->IndexNr() < m_rows->LastIndexNr());
    m_indexPanel->setVisible(several);
    // Typing searches the key of the current index only (its first column):
    // the box says how to reach the others.
    m_searchBox->setToolTip(several ? QStringLiteral("Typ het begin van de eerste kolom; [Pijl links] / [Pijl rechts] "
                                                     "= zoeken op een andere kolom (vorige / volgende index)")
                                    : QString());
    if (m_header != nullptr) {
        m_header->update();
    }
}

// Copies the texts from the rows object into the controls and draws them as rows that are not
// current; the caller shows the current row afterwards. SetColours ends with update(), which makes
// the new texts appear.
void TRcdZkr::ShowRows()
{
    for (int r = 1; r <= m_rowCount && r < int(m_rowControls.size()); ++r) {
        TZkRgl *row = m_rowControls[std::size_t(r)];
        row->Texts = m_rows->RowTexts(r);
        row->IsCurrent = false;
        const Colours &colours = RowMarked(r) ? m_markedRowColours : m_rowColours;
        row->SetColours(colours.background, colours.text);
    }
    if (m_header != nullptr) {
        m_header->update();
    }
}

void TRcdZkr::FillRows(int)
{
    m_rows->Refill();
    ShowRows();
}

// Shows the row and what depends on it: the extra line and, in a divided window, the records of
// the lower part. A repaint for a change of focus therefore searches the lower part anew as well.
void TRcdZkr::ShowCurrentRow(int row)
{
    TAlgZkr::ShowCurrentRow(row);
    if (m_extraLine != nullptr) {
        m_extraLine->Texts = m_rows->ExtraLineTexts(row);
        m_extraLine->update();
    }
    if (m_hasLowerPartner) {
        if (auto *lower = dynamic_cast<TRcdZkr *>(Partner())) {
            const std::optional<QString> key = m_rows->RowKeyText(row, m_partnerKeyFields);
            // A row without a key passes NoPartnerValue(), so that the lower part does not go on
            // listing the records of the row before.
            lower->SetPartnerKey(key ? *key : TSearchRows::NoPartnerValue());
        }
    }
}

void TRcdZkr::GoToLast()
{
    // End in this window shows the last record alone; see GoToLastPage.
    GoToLastPage();
}

// Searches for the text in the box and shows the result from row 1. An empty text is passed on as
// well, which SetPartnerKey uses after a change of filter.
void TRcdZkr::SearchTypedText()
{
    HideCurrentRow(m_rows->CurrentRow());
    m_rows->SearchTypedText(m_searchBox->text());
    ShowRows();
    ShowCurrentRow(1);
}

// Searches for a text given by code and leaves the search box as it is. A blank text does nothing.
void TRcdZkr::SeekText(const QString &text)
{
    if (IsBlank(text)) {
        return;
    }
    HideCurrentRow(m_rows->CurrentRow());
    m_rows->SeekText(text);
    ShowRows();
    ShowCurrentRow(m_rows->CurrentRow());
}

// Takes the key of the upper part's current record as filter and searches again with the text
// still standing in this part's own box. Does nothing when this part has no rows.
void TRcdZkr::SetPartnerKey(const QString &text)
{
    if (!m_rows) {
        return;
    }
    m_rows->SetFilterValue(text);
    SearchTypedText();
}

// The old row is hidden before the move, as m_rows changes its current row while scrolling. The
// answer is true even when nothing moved; Scrolled gets the real outcome and beeps. The page and
// end moves below work the same way.
bool TRcdZkr::LineScroll(int direction)
{
    HideCurrentRow(m_rows->CurrentRow());
    const bool done = m_rows->LineScroll(direction);
    ShowRows();
    Scrolled(done);
    return true;
}

bool TRcdZkr::PageScroll(int direction)
{
    HideCurrentRow(m_rows->CurrentRow());
    const bool done = m_rows->PageScroll(direction);
    ShowRows();
    Scrolled(done);
    return true;
}

void TRcdZkr::GoToFirstPage()
{
    HideCurrentRow(m_rows->CurrentRow());
    const bool done = m_rows->GoToFirstPage();
    ShowRows();
    Scrolled(done);
}

void TRcdZkr::GoToLastPage()
{
    HideCurrentRow(m_rows->CurrentRow());
    const bool done = m_rows->GoToLastPage();
    ShowRows();
    Scrolled(done);
}

// Goes to the previous (1) or next (2) index. At the first or last index, or for another
// direction, it returns silently and leaves the typed text alone.
void TRcdZkr::SwitchIndex(int direction)
{
    const int before = m_rows->CurrentRow();
    if ((direction == 1 && m_rows->IndexNr() <= m_rows->FirstIndexNr()) ||
        (direction == 2 && m_rows->IndexNr() >= m_rows->LastIndexNr()) || (direction != 1 && direction != 2)) {
        return;
    }
    HideCurrentRow(before);
    m_rows->SwitchIndex(direction);
    // The column list has to be renewed before the rows are drawn, and the typed text goes because
    // it was meant for the key of the old index.
    FollowIndex();
    ClearSearchBox();
    ShowRows();
    if (m_extraHeader != nullptr) {
        m_extraHeader->update();
    }
    ShowCurrentRow(1);
}

// Hands the current record to the requester and closes the window. A lower part without the
// keyboard or without a callback leaves the choice to the upper part.
void TRcdZkr::Choose()
{
    if (m_isLowerPartner && (!m_hasFocus || !m_onChosen)) {
        if (TAlgZkr *upper = Partner()) {
            upper->Choose();
        }
        return;
    }
    const std::optional<TSearchRows::Choice> choice = m_rows->Choose(m_returnFieldNr);
    // Nothing to choose, as on an empty row: the window stays open, and the request of a double
    // click is dropped so that a later release does not choose.
    if (!choice) {
        m_chooseOnMouseUp = false;
        ClearSearchBox();
        m_searchBox->setFocus();
        Beep();
        return;
    }
    // m_closing goes on first, so that events arriving while the requester works are ignored. The
    // report comes before close(), because the close clears Maker. The requester may have closed
    // the window itself, hence the test on Venster.
    m_closing = true;
    m_chosenKey = choice->chosenKey;
    Report(Table(), choice->keyText, choice->fieldText);
    if (Venster) {
        Venster->close();
    }
}

// Opens the table's edit window on the current record, for editing or deleting according to kind.
// A lower part does this itself only with the keyboard and an edit class for its table; otherwise
// the upper part does it.
void TRcdZkr::OpenEditWindow(quint16 kind)
{
    if (m_isLowerPartner && !(m_hasFocus && GetEditClass(m_tableNr))) {
        if (TAlgZkr *upper = Partner()) {
            upper->OpenEditWindow(kind);
        }
        return;
    }
    const std::optional<QStringList> chosen = m_rows->PrepareEdit(kind);
    if (!chosen) {
        Beep();
        return;
    }
    if (!GetEditClass(m_tableNr)) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, also when the opening throws.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    m_chosenKey.clear();
    // The kept key leaves out the empty values; the edit window gets the full list, with each
    // value in its place.
    for (const QString &value : *chosen) {
        if (!value.isEmpty()) {
            m_chosenKey.push_back(value);
        }
    }
    const QRect frame = Venster->FrameGeometry();
    // The edit window is asked for three rows below the top of the rows panel and ten digits left
    // of this window: with rows of 18 and digits of 8 that is 54 down and 80 to the left.
    const int top = frame.top() + m_workPanel->y() + 3 * m_searchRowHeight;
    const int left = frame.left() - 10 * m_digitWidth;
    // The edit window can outlive this worker, so its callback holds a QPointer and does nothing
    // once the worker is gone.
    QPointer<TRcdZkr> self(this);
    Helper = OpenEditClassWindow(Eignr.data(), Venster.data(), m_tableNr, top, left, *chosen, kind,
                                 [self](QWidget *sender, TDbfTb *table, const QStringList &keyValues) {
                                     if (self) {
                                         self->EditWindowDone(sender, table, keyValues);
                                     }
                                 });
}

// Called when the edit window reports its record. The table is refreshed before the rows read it
// again; otherwise they could show the record as it was. The result is shown from row 1.
void TRcdZkr::EditWindowDone(QWidget *, TDbfTb *, const QStringList &keyValues)
{
    if (m_closing || !m_rows) {
        return;
    }
    HideCurrentRow(m_rows->CurrentRow());
    // The edit window wrote through a handle of its own.
    Table()->Engine().Refresh();
    std::vector<QString> values(keyValues.begin(), keyValues.end());
    m_rows->EditWindowDone(values);
    ClearSearchBox();
    ShowRows();
    ShowCurrentRow(1);
}

// Moves to the record with these key values. The rows are drawn again also when it is not found,
// as the position may have changed; the answer tells which it was.
bool TRcdZkr::GoToKeyValues(std::span<const QString> keyValues, int direction)
{
    HideCurrentRow(m_rows->CurrentRow());
    const bool found = m_rows->GoToKeyValues(keyValues, direction);
    ShowRows();
    ShowCurrentRow(m_rows->CurrentRow());
    return found;
}

// Adds columns from a second table to a search that is already open. Linking adds field numbers,
// so the widths are computed again and the header, rows, extra line and window are resized. When
// the second table cannot be opened, the columns stay as they were.
void TRcdZkr::PresetSearch(int linkedTableNr, const TKeyFields &linkKeyFields)
{
    if (!m_rows) {
        return;
    }
    m_linkedTableNr = linkedTableNr;
    m_linkKeyFields = linkKeyFields;
    if (!OpenDbfTbls(Venster.data(), {linkedTableNr}, false, Tables())) {
        return;
    }
    TDbfTb *linked = Tables().GetTable(linkedTableNr);
    if (linked == nullptr) {
        return;
    }
    m_rows->LinkTable(*linked, TableNameOf(linkedTableNr), linkKeyFields);
    ComputeColumnsWidth();
    const int width = m_columnsWidth + 3;
    // The extra header and line exist only when the dictionary asks for them.
    for (TZkRgl *control : std::initializer_list<TZkRgl *>{m_header, m_extraHeader, m_extraLine}) {
        if (control != nullptr) {
            control->resize(width, control->height());
        }
    }
    for (std::size_t r = 1; r < m_rowControls.size(); ++r) {
        m_rowControls[r]->resize(width, m_rowControls[r]->height());
    }
    m_workPanel->setMinimumSize(width + 2, RowsPanelHeight());
    // The window keeps its top but is placed anew, as the added columns can make it wider.
    PlaceWindow(Venster->FrameGeometry().top());
    ShowRows();
    ShowCurrentRow(m_rows->CurrentRow());
}

// Called on the upper part, with the fields of its record that make the lower part's filter. The
// lower part must be another TRcdZkr in the same window; otherwise the answer is false and the
// window is unchanged.
bool TRcdZkr::StackWithPartner(const TKeyFields &partnerKeyFields)
{
    if (!Venster || dynamic_cast<TRcdZkr *>(Venster->MeeWerker) == nullptr || Venster->MeeWerker == this) {
        return false;
    }
    m_partnerKeyFields = partnerKeyFields;
    LayOutPartners(true, 0);
    return true;
}

// The same with the two parts side by side; minWidthInDigits is the least width of the right part
// when the area is too narrow for both.
bool TRcdZkr::PlaceBesidePartner(const TKeyFields &partnerKeyFields, int minWidthInDigits)
{
    if (!Venster || dynamic_cast<TRcdZkr *>(Venster->MeeWerker) == nullptr || Venster->MeeWerker == this) {
        return false;
    }
    m_partnerKeyFields = partnerKeyFields;
    LayOutPartners(false, minWidthInDigits);
    return true;
}

void TRcdZkr::LayOutPartners(bool stacked, int minWidthInDigits)
{
    TAlgChldVen *window = Venster.data();
    // Both callers have checked with dynamic_cast that MeeWerker is a TRcdZkr.
    auto *lower = static_cast<TRcdZkr *>(window->MeeWerker);
    QVBoxLayout *layout = window->ClientLayout();
    // Both parts built their panels into the one window: take them all out
    // and put them back in the two-part order.
    for (TRcdZkr *part : {this, lower}) {
        for (QWidget *widget : {part->m_searchPanel, static_cast<QWidget *>(part->m_waitMemo),
                                static_cast<QWidget *>(part->m_workPanel), static_cast<QWidget *>(part->m_statusLine),
                                part->m_buttonBar}) {
            layout->removeWidget(widget);
        }
        // The wait memo is not put back in either arrangement, so it has to be hidden.
        part->m_waitMemo->hide();
    }
    const QSize available = AvailableArea(Eignr.data());
    window->setWindowTitle(TableDescription(TableNameOf(m_tableNr)));
    // The lower part's hint panel is its caption bar.
    QLabel *caption = lower->m_statusLine;
    caption->setText(QStringLiteral("  ") + TableDescription(TableNameOf(lower->m_tableNr)));
    caption->setAutoFillBackground(true);
    {
        QPalette palette = caption->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
        caption->setPalette(palette);
    }
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Stacked, "Ok" and Esc stay on the lower bar only. The upper rows get a fixed height, so
    // extra height goes to the lower rows, which have the stretch.
    if (stacked) {
        m_button1->hide();
        m_escButton->hide();
        m_workPanel->setFixedHeight(RowsPanelHeight());
        layout->addWidget(m_searchPanel);
        layout->addWidget(m_workPanel);
        layout->addWidget(m_buttonBar);
        layout->addWidget(caption);
        caption->show();
        layout->addWidget(lower->m_searchPanel);
        layout->addWidget(lower->m_workPanel, 1);
        layout->addWidget(lower->m_buttonBar);
        window->adjustSize();
        const QRect frame = window->FrameGeometry();
        const int height = std::min(window->sizeHint().height() + 30, available.height() - 4);
        // The window does not get narrower than it was, though the area's width limits it below.
        const int width = std::max(frame.width(), window->sizeHint().width() + 12);
        const int top = std::max(0, std::min(frame.top(), available.height() - height - 4));
        window->SetFrameGeometry(std::max(0, std::min(frame.left(), available.width() - width - 4)), top,
                                 std::min(width, available.width() - 4), height);
    } else {
        // Side by side it is the other way round: the upper part's bar keeps Esc, "Ok" and the
        // navigation, and the lower part loses these and its index buttons.
        lower->m_indexPanel->hide();
        lower->m_sparePanel->hide();
        lower->m_escButton->hide();
        lower->m_button1->hide();
        const int columns = m_columnsWidth + 3;
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *left = new QWidget(window);
        auto *leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->setSpacing(0);
        leftLayout->addWidget(m_searchPanel);
        leftLayout->addWidget(m_workPanel, 1);
        leftLayout->addWidget(m_buttonBar);
        auto *separator = new QFrame(window);
        separator->setFrameStyle(QFrame::Panel | QFrame::Raised);
        separator->setFixedWidth(std::max(1, m_digitWidth));
        auto *right = new QWidget(window);
        auto *rightLayout = new QVBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        rightLayout->setSpacing(0);
        rightLayout->addWidget(lower->m_searchPanel);
        rightLayout->addWidget(lower->m_workPanel, 1);
        rightLayout->addWidget(lower->m_buttonBar);
        const int frameExtra = 12;
        int rightWidth = lower->m_columnsWidth + 3 + 2;
        int width = columns + 2 + separator->width() + rightWidth + frameExtra;
        // With columns 400, a separator of 8 and a right part of 305 the window wants 400 + 2 + 8
        // + 305 + 12 = 727. In an area of 700 it gets 696 and the right part 696 - 12 - 400 - 2 -
        // 8 = 274, or its minimum when that is more.
        if (width > available.width() - 4) {
            width = available.width() - 4;
            rightWidth = std::max(width - frameExtra - columns - 2 - separator->width(),
                                  minWidthInDigits * m_digitWidth);
        }
        right->setFixedWidth(rightWidth);
        // BuildRows gave this panel its full column width as minimum; without lifting that it
        // could not fit in a narrower right part.
        lower->m_workPanel->setMinimumWidth(0);
        row->addWidget(left, 1);
        row->addWidget(separator);
        row->addWidget(right);
        layout->addLayout(row, 1);
        window->adjustSize();
        const int height = std::min(window->sizeHint().height() + 30, available.height() - 4);
        const QRect frame = window->FrameGeometry();
        const int top = std::max(0, std::min(frame.top(), available.height() - height - 4));
        const int x = std::max(0, std::min(frame.left(), available.width() - width - 4));
        window->SetFrameGeometry(x, top, width, height);
    }
    lower->m_isLowerPartner = true;
    m_hasLowerPartner = true;
    // The focus is first given to the lower part, because TakeFocus returns at once for a part
    // that has it. Its call then moves the focus up, draws both current rows and, with
    // m_hasLowerPartner set, sends the lower part its first filter.
    m_hasFocus = false;
    lower->m_hasFocus = true;
    // The window's events are the upper part's (it was built last), and it
    // answers them for both parts.
    TakeFocus();
}

// ---- openers -------------------------------------------------------------------------------

TAlgChldVen *OpenRecordSearchWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                    const QString &startText, int returnField, int indexNr,
                                    std::span<const quint16> switches)
{
    return OpenSearchHelper(requester, screenPoint, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
        // One empty text as key values: there is no record to start on.
        const std::vector<QString> noKey(1);
        return OpenWorkerWindow<TRcdZkr>(owner, maker, tableId, top, tag, startText, returnField,
                                         std::span<const QString>(noKey), indexNr, switches, std::move(callback));
    });
}

TAlgChldVen *OpenFilteredRecordSearchWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                            const QString &startText, int returnField, int indexNr,
                                            std::span<const quint16> switches, const QString &filterValue,
                                            int filterField)
{
    return OpenSearchHelper(requester, screenPoint, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
        const std::vector<QString> noKey(1);
        return OpenWorkerWindow<TRcdFZkr>(owner, maker, tableId, top, tag, startText, returnField,
                                          std::span<const QString>(noKey), indexNr, switches, std::move(callback),
                                          filterValue, filterField);
    });
}

// Opens the filtered search first and then adds the columns of the linked table, which resizes the
// window already shown. Without a window, or when its worker is no record search, that step is
// skipped.
TAlgChldVen *OpenFilteredRecordSearchPresetWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                                  const QString &startText, int returnField, int indexNr,
                                                  std::span<const quint16> switches, const QString &filterValue,
                                                  int filterField, int linkedTableId, int linkField)
{
    TAlgChldVen *window = OpenFilteredRecordSearchWindow(requester, tableId, screenPoint, tag, startText,
                                                         returnField, indexNr, switches, filterValue, filterField);
    if (window != nullptr) {
        if (auto *search = dynamic_cast<TRcdZkr *>(window->Werker)) {
            search->PresetSearch(linkedTableId, TKeyFields{1, std::uint16_t(linkField)});
        }
    }
    return window;
}
