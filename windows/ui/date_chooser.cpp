#include "windows/ui/date_chooser.h"

#include "core/globals.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// The calendar's own colours: blue cells with white text and lines.
const QColor kCalendarCell(0, 0, 128);
const QColor kCalendarText(Qt::white);

}  // namespace

TDtmrTbl::TDtmrTbl(TAlgChldVen *owner, TDateChosen onDateChosen, const QString &dateText, int tag,
                   const QString &caption, int colourScheme, int left, int top, QWidget *requestingWindow)
    : TAlgWrkr(owner)
    , m_onDateChosen(std::move(onDateChosen))
    , m_startText(dateText)
    , m_dateTag(tag)
    , m_dateWidth(int(dateText.size()))
{
    Q_UNUSED(colourScheme);
    Maker = requestingWindow;
    SetKindWord(1);
    owner->setWindowTitle(caption);
    owner->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    owner->setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    m_statusLine->hide();
    m_waitMemo->hide();
    auto *layout = new QVBoxLayout(m_workPanel);
    layout->setContentsMargins(0, 4, 0, 0);
    m_table = new QTableWidget(kCalendarRows, kCalendarShownColumns, m_workPanel);
    layout->addWidget(m_table);
    m_workPanel->show();

    m_escButton->show();
    int buttonLeft = ButtonWidth;
    m_okButton = AddButton(owner, m_buttonBar, QStringLiteral("Ok"), ButtonWidth, RowHeight(), buttonLeft);
    m_okButton->show();
    connect(m_escButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { Save(); });

    DefineColumns();
    FillCalendar();

    owner->adjustSize();
    const int width = m_table->verticalHeader()->width() + m_table->horizontalHeader()->length() + 8;
    const int height = m_table->horizontalHeader()->height() + m_table->verticalHeader()->length() + RowHeight() + 16;
    owner->SetFrameGeometry(std::max(left, 0), std::max(top, 0), width, height);
    ShowAsMdiChild();
    m_table->setFocus();
}

void TDtmrTbl::DefineColumns()
{
    QFont font = ToQFont(TFontDescription{QStringLiteral("MS Sans Serif"), 8, false, false});
    m_table->setFont(font);
    const QFontMetrics metrics(font);
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    QStringList headers;
    for (int c = 0; c < kCalendarShownColumns; ++c)
        headers.append(kCalendarHeaders[std::size_t(c)].trimmed());
    m_table->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < kCalendarShownColumns; ++c)
        m_table->setColumnWidth(c, kCalendarWidths[std::size_t(c)] * charWidth);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setTabKeyNavigation(false);
    QPalette palette = m_table->palette();
    palette.setColor(QPalette::Base, kCalendarCell);
    palette.setColor(QPalette::Text, kCalendarText);
    palette.setColor(QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::HighlightedText, kCalendarCell);
    m_table->setPalette(palette);
    m_table->setGridStyle(Qt::SolidLine);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: white; }"));
    for (int r = 0; r < kCalendarRows; ++r)
        for (int c = 0; c < kCalendarShownColumns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment((c == kCalendarMonthColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
}

void TDtmrTbl::FillCalendar()
{
    m_grid.FillCalendar(m_startText);
    ShowRows();
}

void TDtmrTbl::ShowRows()
{
    for (int r = 1; r <= kCalendarRows; ++r)
        for (int c = 0; c < kCalendarShownColumns; ++c)
            m_table->item(r - 1, c)->setText(m_grid.Cell(c, r));
    m_table->setCurrentCell(m_grid.CurrentRow() - 1, m_grid.CurrentColumn());
}

void TDtmrTbl::Save()
{
    const QDate date = m_grid.CurrentDate();
    if (m_onDateChosen && Maker && date.isValid())
        m_onDateChosen(Venster.data(), nullptr, m_dateTag, CalendarDateText(date, m_dateWidth), QString());
    SetChanged(false);
    if (Venster)
        Venster->close();
}

void TDtmrTbl::Cancel()
{
    if (Venster)
        Venster->close();
}

bool TDtmrTbl::EditorKeyDown(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;  // the search key opens nothing here
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Save();
        return true;
    case Qt::Key_Up:
        m_grid.MoveCell(1);
        break;
    case Qt::Key_Down:
        m_grid.MoveCell(2);
        break;
    case Qt::Key_Left:
        if (!m_insertMode || ctrl) {
            if (!m_grid.MoveCell(3))
                QApplication::beep();
        }
        break;
    case Qt::Key_Right:
        if (!m_insertMode || ctrl) {
            if (!m_grid.MoveCell(4))
                QApplication::beep();
        }
        break;
    case Qt::Key_PageUp:
        m_grid.PageScroll(1);
        break;
    case Qt::Key_PageDown:
        m_grid.PageScroll(2);
        break;
    case Qt::Key_Home:
        m_grid.JumpTo(1);
        break;
    case Qt::Key_End:
        m_grid.JumpTo(2);
        break;
    case Qt::Key_Insert:
        m_insertMode = !m_insertMode;
        break;
    default:
        // No column takes input.
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || !event->text().isEmpty())
            QApplication::beep();
        break;
    }
    ShowRows();
    return true;
}

bool TDtmrTbl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress)
        return EditorKeyDown(static_cast<QKeyEvent *>(event));
    if (watched == m_table->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton)
                return true;
            const QModelIndex index = m_table->indexAt(mouse->position().toPoint());
            if (index.isValid())
                m_grid.SetCurrentCell(index.column(), index.row() + 1);
            ShowRows();
            if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
                Save();
            return true;
        }
    }
    return TAlgWrkr::eventFilter(watched, event);
}

bool OpenCalendar(TAlgWrkr *worker, QPoint screenPoint, int tag, const QString &dateText, TDateChosen callback)
{
    if (worker == nullptr || !worker->Venster)
        return false;
    try {
        QWidget *owner = worker->Eignr.data();
        const QPoint point = worker->OwnerClientPoint(screenPoint);
        const QString caption = worker->Venster->windowTitle() + QStringLiteral(" - Kalender");
        QPointer<TAlgChldVen> window(OpenWorkerWindow<TDtmrTbl>(owner, std::move(callback), dateText, tag, caption, 0,
                                                                point.x(), point.y(), worker->Venster.data()));
        if (!window || !IsChildFormOf(owner, window.data()))
            return false;
        worker->Helper = window;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
