/*
 * Runs a search window over a fixed list of texts. The rows object holds the position and does the
 * scrolling and searching; the window copies its texts into the row controls. A scroll or search
 * first hides the current row, then moves the rows object, then redraws from it. A choice goes
 * back through the requester's callback, after which the window closes.
 */
#include "windows/ui/choice_list.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/ui/ui_support.h"
#include "windows/choice_list.h"
#include "windows/search_rows.h"
#include "windows/ui/child_window.h"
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
    // The guard turns null when the worker is destroyed, and a late call then does nothing.
    QPointer<TAlgWrkr> guard(requester);
    return [guard](QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) {
        if (guard) {
            guard->ReceiveChoice(sender, table, tag, keyText, fieldText);
        }
    };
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
    // Index 0 stays unused so that column numbers index directly: three columns give four entries,
    // of which 1 to 3 are filled.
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
    // The larger width wins: 20 digits of 7 pixels ask for 140, but columns adding up to 150 give
    // 150.
    m_columnsWidth = std::max(widthInDigits * m_digitWidth, columnsWidth);

    Venster->setWindowTitle(caption);
    BuildSearchArea();
    m_rows->Start(startItem, startText);
    ShowRows();
    ShowBuilt(top);
    m_searchBox->setFocus();
}

// Defined here, where TChoiceListRows is a complete type, as the unique_ptr needs to delete it.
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
        // The rows shown lose their current mark here, so marking the current row has to come
        // after this.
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
    // Hidden before the search, because the search may move the current row and the old number
    // would be lost.
    HideCurrentRow(m_rows->CurrentRow());
    m_rows->SearchTypedText(m_searchBox->text());
    ShowRows();
    ShowCurrentRow(m_rows->CurrentRow());
}

bool TKiezer::LineScroll(int direction)
{
    HideCurrentRow(m_rows->CurrentRow());
    Stepped(m_rows->LineScroll(direction));
    // True even when the step did not succeed; that outcome goes to Scrolled through Stepped.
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
    // The report runs the requester's code, so the window is tested after it and not before.
    if (Venster) {
        Venster->close();
    }
}
