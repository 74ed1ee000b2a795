#include "windows/ui/choice_list.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/ui/ui_support.h"
#include "windows/choice_list.h"
#include "windows/search_rows.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list_rows.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_row_controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QFrame>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

TChoiceCallback ChoiceCallbackOf(TAlgWrkr *requester)
{
    QPointer<TAlgWrkr> guard(requester);
    return [guard](QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) {
        if (guard) {
            guard->ReceiveChoice(sender, table, tag, keyText, fieldText);
        }
    };
}

// ---- TChoiceWorkerBase -----------------------------------------------------------------

TChoiceWorkerBase::TChoiceWorkerBase(TAlgChldVen *owner, QWidget *maker, int tag, TChoiceCallback onChosen,
                                     int rowCount)
    : TAlgWrkr(owner), m_tag(tag), m_onChosen(std::move(onChosen))
{
    Maker = maker;
    auto *layout = new QVBoxLayout(m_workPanel);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    m_searchBox = new MutItem(m_workPanel);
    m_searchBox->setFrame(false);
    m_searchBox->KeyHook = [this](QWidget *, QKeyEvent *event) {
        return !m_closing && event->type() == QEvent::KeyPress && KeyDown(event);
    };
    m_searchBox->MouseHook = [this](QWidget *, QMouseEvent *) {
        m_searchBox->clear();
        m_textLengthBefore = 0;
        m_searchBox->setFocus();
        return true;
    };
    QObject::connect(m_searchBox, &QLineEdit::textEdited, this, [this](const QString &text) { SearchTextEdited(text); });
    m_rowsView = new TChoiceRowsView(m_workPanel, rowCount);
    m_rowsView->OnRowPressed = [this](int row, Qt::KeyboardModifiers modifiers) {
        if (!m_closing) {
            RowPressed(row, modifiers);
        }
    };
    m_rowsView->OnRowDoubleClicked = [this](int row) {
        StopScrollTimer();
        if (!m_closing) {
            RowDoubleClicked(row);
        }
    };
    m_rowsView->OnRowDragged = [this](int row) {
        if (!m_closing) {
            RowDragged(row);
        }
    };
    m_rowsView->OnRowReleased = [this] { StopScrollTimer(); };
    auto *rowsArea = new QHBoxLayout;
    rowsArea->setContentsMargins(0, 0, 0, 0);
    rowsArea->setSpacing(0);
    m_rowButtonColumn = new QWidget(m_workPanel);
    m_rowButtonColumn->hide();
    rowsArea->addWidget(m_rowButtonColumn);
    rowsArea->addWidget(m_rowsView, 1);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(m_searchBox);
    searchRow->addStretch(1);
    m_indexPanel = new QWidget(m_workPanel);
    m_indexPanel->hide();
    searchRow->addWidget(m_indexPanel);
    layout->addLayout(searchRow);
    layout->addLayout(rowsArea, 1);

    int left = ButtonWidth;
    m_button1 = AddButton(owner, m_buttonBar, QStringLiteral("Ok"), Nearest(0.86 * ButtonWidth), RowHeight(), left);
    QObject::connect(m_button1, &QPushButton::clicked, this, [this] { ChooseGuarded(); });
    QObject::connect(m_escButton, &QPushButton::clicked, this, [this] {
        if (!m_busy && !m_closing) {
            Cancel();
        }
    });
    AddNavigationPanel();
    owner->OnCloseQuery = [this] {
        StopScrollTimer();
        m_closing = true;
        Maker = nullptr;  // no report can follow a close
        return true;
    };
}

void TChoiceWorkerBase::AddNavigationPanel()
{
    auto *panel = new QFrame(m_buttonBar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    const int bar = RowHeight();
    panel->setFixedSize(6 * bar - 32, bar - 2);
    auto *barLayout = new QHBoxLayout(m_buttonBar);
    barLayout->setContentsMargins(0, 1, 0, 1);
    barLayout->addStretch(1);
    barLayout->addWidget(panel);

    const QStyle::StandardPixmap glyphs[6] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                              QStyle::SP_ArrowUp,           QStyle::SP_ArrowDown,
                                              QStyle::SP_MediaSeekForward,  QStyle::SP_MediaSkipForward};
    const std::function<void()> actions[6] = {
        [this] { Scrolled(GoToFirstPage()); }, [this] { Scrolled(PageScroll(1)); },
        [this] { Scrolled(LineScroll(1)); },   [this] { Scrolled(LineScroll(2)); },
        [this] { Scrolled(PageScroll(2)); },   [this] { Scrolled(GoToLastPage()); }};
    const int side = bar - 6;
    int left = 2;
    for (int i = 0; i < 6; ++i) {
        // The four in the middle repeat while held.
        QAbstractButton *button = (i == 0 || i == 5)
                                      ? static_cast<QAbstractButton *>(AddSpeedButton(Venster.data(), panel, QString(), side, side, left))
                                      : AddRepeatButton(Venster.data(), panel, QString(), side, side, left);
        button->setIcon(panel->style()->standardIcon(glyphs[i]));
        button->show();
        const std::function<void()> action = actions[i];
        QObject::connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (!m_closing) {
                action();
                m_searchBox->setFocus();
            }
        });
        m_navigationButtons.push_back(button);
    }
}

QAbstractButton *TChoiceWorkerBase::NavigationButton(int index) const
{
    return index >= 0 && index < int(m_navigationButtons.size()) ? m_navigationButtons[std::size_t(index)] : nullptr;
}

bool TChoiceWorkerBase::KeyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Control) {
        StopScrollTimer();
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Backtab:
        return true;
    case Qt::Key_Tab:
        if (modifiers & Qt::ShiftModifier) {
            return true;
        }
        if (SelectAllowed()) {
            if (!ToggleCurrent()) {
                QApplication::beep();
            }
            m_searchBox->clear();
            m_textLengthBefore = 0;
            ShowRows();
        }
        return true;
    case Qt::Key_Escape:
        if (!m_busy && !m_closing) {
            Cancel();
        }
        return true;
    case Qt::Key_F5:
        if (SelectAllowed()) {
            ToggleAll();
        }
        return true;
    case Qt::Key_A:
        if (modifiers & Qt::ControlModifier) {
            if (SelectAllowed()) {
                ToggleAll();
            }
            return true;
        }
        break;
    case Qt::Key_F7:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseGuarded();
        return true;
    case Qt::Key_PageUp:
        Scrolled(PageScroll(1));
        return true;
    case Qt::Key_PageDown:
        Scrolled(PageScroll(2));
        return true;
    case Qt::Key_Home:
        Scrolled(GoToFirstPage());
        return true;
    case Qt::Key_End:
        Scrolled(GoToLastPage());
        return true;
    case Qt::Key_Left:
        SwitchIndex(1);
        Scrolled(true);
        return true;
    case Qt::Key_Right:
        SwitchIndex(2);
        Scrolled(true);
        return true;
    case Qt::Key_Up:
        Scrolled(LineScroll(1));
        return true;
    case Qt::Key_Down:
        Scrolled(LineScroll(2));
        return true;
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Editing from here needs a table and an edit window.
        return true;
    default:
        break;
    }
    m_textLengthBefore = int(m_searchBox->text().size());
    return false;
}

void TChoiceWorkerBase::SearchTextEdited(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper != text) {
        const int cursor = m_searchBox->cursorPosition();
        m_searchBox->setText(upper);
        m_searchBox->setCursorPosition(cursor);
    }
    // Only a change of length searches: a typed-over character does not.
    if (upper.size() != m_textLengthBefore) {
        SearchTypedText(upper);
        ShowRows();
    }
    m_textLengthBefore = int(upper.size());
}

void TChoiceWorkerBase::Cancel()
{
    m_closing = true;
    if (Venster) {
        Venster->close();
    }
}

void TChoiceWorkerBase::Scrolled(bool done)
{
    if (!done) {
        QApplication::beep();
    }
    m_searchBox->clear();
    m_textLengthBefore = 0;
    ShowRows();
}

void TChoiceWorkerBase::RowPressed(int row, Qt::KeyboardModifiers)
{
    m_searchBox->setFocus();
    // Above or below the rows: the first or last row, and from there a line.
    const int target = std::clamp(row, 1, m_rowsView->RowCount());
    if (target != CurrentRow()) {
        SetCurrentRow(target);
        Scrolled(true);
    } else if (row != target) {
        Scrolled(LineScroll(row < 1 ? 1 : 2));
    }
    if (row != target) {
        StartScrollTimer(row < 1 ? 1 : 2);
    }
}

void TChoiceWorkerBase::RowDragged(int row)
{
    const int target = std::clamp(row, 1, m_rowsView->RowCount());
    if (target != CurrentRow()) {
        SetCurrentRow(target);
        Scrolled(true);
    }
    if (row != target) {
        StartScrollTimer(row < 1 ? 1 : 2);
    } else {
        StopScrollTimer();
    }
}

void TChoiceWorkerBase::StartScrollTimer(int direction)
{
    if (direction == m_scrollDirection || m_closing) {
        return;
    }
    if (m_scrollTimer == nullptr) {
        // Other windows look for a timer of this name to stop it before
        // they show a message.
        m_scrollTimer = new QTimer(Venster.data());
        m_scrollTimer->setObjectName(QStringLiteral("FScrlTimer"));
        QObject::connect(m_scrollTimer, &QTimer::timeout, this, [this] {
            if (m_scrollTimer->interval() > 40) {
                m_scrollTimer->setInterval(m_scrollTimer->interval() - 20);
            }
            // An exception may not leave a timer's slot: the timer stops
            // and the error is shown here instead.
            try {
                Scrolled(LineScroll(m_scrollDirection));
            } catch (const std::exception &error) {
                StopScrollTimer();
                Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromLocal8Bit(error.what()));
            }
        });
    }
    m_scrollDirection = direction;
    m_scrollTimer->start(200);
}

void TChoiceWorkerBase::StopScrollTimer()
{
    m_scrollDirection = 0;
    if (m_scrollTimer != nullptr) {
        m_scrollTimer->stop();
    }
}

void TChoiceWorkerBase::RowDoubleClicked(int)
{
    ChooseGuarded();
}

void TChoiceWorkerBase::ChooseGuarded()
{
    if (m_busy || m_closing) {
        return;
    }
    m_busy = true;
    Choose();
    m_busy = false;
}

void TChoiceWorkerBase::Report(TDbfTb *table, const QString &keyText, const QString &fieldText)
{
    if (m_onChosen && Maker) {
        m_onChosen(Venster.data(), table, m_tag, keyText, fieldText);
    }
}

void TChoiceWorkerBase::PlaceAndShow(int top, const QString &caption, int rowsWidth)
{
    TAlgChldVen *window = Venster.data();
    window->setWindowTitle(caption);
    m_searchBox->setFixedWidth(std::min(rowsWidth, 20 * QFontMetrics(m_searchBox->font()).horizontalAdvance(QLatin1Char('B'))));
    m_rowsView->setMinimumSize(m_rowsView->sizeHint());
    m_escButton->show();
    m_button1->show();
    ShowWorkPanel();

    QSize available(800, 600);
    if (QMdiArea *area = TAlgChldVen::MdiAreaOf(Eignr.data())) {
        available = area->viewport()->size();
    } else if (Eignr) {
        available = Eignr->size();
    }
    window->adjustSize();
    int buttons = 0;
    for (QPushButton *button : m_buttonBar->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (!button->isHidden()) {
            buttons = std::max(buttons, button->geometry().right());
        }
    }
    buttons += RowHeight() + 6 * RowHeight() - 32;
    const int width = std::min(std::max(window->sizeHint().width(), std::max(rowsWidth + 12, buttons)),
                               available.width() - 4);
    const int height = std::min(window->sizeHint().height() + 30, available.height() - 4);
    const int y = std::max(0, std::min(top, available.height() - height - 4));
    const int x = std::max(0, available.width() - width - 4);
    window->SetFrameGeometry(x, y, width, height);
    ShowAsMdiChild();
    window->SetFrameGeometry(x, y, width, height);
    ShowRows();
    m_searchBox->setFocus();
    m_built = true;
}

// ---- TKiezer ---------------------------------------------------------------------------

TKiezer::TKiezer(TAlgChldVen *owner, QWidget *maker, int top, int widthInDigits, const QString &caption, int tag,
                 const QString &startText, const QStringList &items, const TIntList &widths, const QString &types,
                 int startItem, std::span<const quint16>, TChoiceCallback onChosen)
    : TAlgZkr(owner), m_rows(std::make_unique<TChoiceListRows>(items, widths, types))
{
    Maker = maker;
    m_tag = tag;
    m_onChosen = std::move(onChosen);
    SetUpLook(TChoiceListRows::kRowCount);

    // The list's columns are its "fields" 1..n.
    const int count = m_rows->ColumnCount();
    m_fieldWidths.assign(std::size_t(count) + 1, 1);
    m_pixelWidths.assign(std::size_t(count) + 1, 0);
    m_fieldTypes = QString(count + 1, QLatin1Char(' '));
    m_columnHeaders = QStringList{QString()};
    int columnsWidth = 0;
    for (int c = 1; c <= count; ++c) {
        const int w = std::max(1, m_rows->ColumnWidth(c));
        m_fieldWidths[std::size_t(c)] = w;
        m_pixelWidths[std::size_t(c)] = SearchColumnPixels(w, m_letterWidth);
        m_fieldTypes[c] = m_rows->RightAligned(c) ? QLatin1Char('N') : QLatin1Char('A');
        m_columnHeaders.append(QString());
        m_columns.push_back(c);
        columnsWidth += m_pixelWidths[std::size_t(c)];
    }
    m_currentColumns = &m_columns;
    m_columnsWidth = std::max(widthInDigits * m_digitWidth, columnsWidth);

    Venster->setWindowTitle(caption);
    BuildSearchArea();
    m_rows->Start(startItem, startText);
    ShowRows();
    ShowBuilt(top);
    m_searchBox->setFocus();
}

TKiezer::~TKiezer() = default;

int TKiezer::CurrentRowNr() const
{
    return m_rows->CurrentRow();
}

void TKiezer::SetCurrentRowNr(int row)
{
    m_rows->SetCurrentRow(row);
}

int TKiezer::FilledRowCount() const
{
    return m_rows->FilledRows();
}

void TKiezer::ShowRows()
{
    for (int r = 1; r <= m_rowCount && r < int(m_rowControls.size()); ++r) {
        TZkRgl *row = m_rowControls[std::size_t(r)];
        row->Texts = m_rows->RowTexts(r);
        row->IsCurrent = false;
        row->SetColours(m_rowColours.background, m_rowColours.text);
    }
}

void TKiezer::Stepped(bool done)
{
    ShowRows();
    Scrolled(done);
}

void TKiezer::FillRows(int)
{
    ShowRows();
}

void TKiezer::GoToLast()
{
    GoToLastPage();
}

void TKiezer::SearchTypedText()
{
    HideCurrentRow(m_rows->CurrentRow());
    m_rows->SearchTypedText(m_searchBox->text());
    ShowRows();
    ShowCurrentRow(m_rows->CurrentRow());
}

bool TKiezer::LineScroll(int direction)
{
    HideCurrentRow(m_rows->CurrentRow());
    Stepped(m_rows->LineScroll(direction));
    return true;
}

bool TKiezer::PageScroll(int direction)
{
    HideCurrentRow(m_rows->CurrentRow());
    Stepped(m_rows->PageScroll(direction));
    return true;
}

void TKiezer::GoToFirstPage()
{
    HideCurrentRow(m_rows->CurrentRow());
    Stepped(m_rows->GoToFirstPage());
}

void TKiezer::GoToLastPage()
{
    HideCurrentRow(m_rows->CurrentRow());
    Stepped(m_rows->GoToLastPage());
}

void TKiezer::Choose()
{
    const auto choice = m_rows->Choose();
    if (!choice) {
        m_chooseOnMouseUp = false;
        ClearSearchBox();
        m_searchBox->setFocus();
        Beep();
        return;
    }
    m_closing = true;
    Report(nullptr, choice->numberText, choice->itemText);
    if (Venster) {
        Venster->close();
    }
}
