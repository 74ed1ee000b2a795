#pragma once

// The choice list window (TKiezer) and what it shares with the record
// selection window (TRcdSlr, record_selection.h): a search box on top, a
// stack of painted rows, "Ok" and Esc on the button bar, the search windows'
// key map, and the report to the requester through its ReceiveChoice.
//
// TChoiceWorkerBase is the part of the search worker that these two windows
// need; the windows' logic lies in windows/choice_list.h and
// windows/record_selection.h.
//
// Key map: Esc closes without a report; Enter (and "Ok", and a double click
// in the choice list) chooses; Up/Down, PageUp/PageDown, Home/End scroll;
// Left/Right switch the index where there is more than one; Tab toggles and
// F5 or Ctrl+A runs "Alles" where the window selects; F7 does nothing. Any
// other key goes to the search box, and a change of the text's length
// searches at once. A refused action beeps.
//
// Opening: through OpenWorkerWindow (worker.h) with the requester's window as
// owner's MDI child; a window that cannot open closes itself, so the opener
// finds none. Window thread only.

#include "windows/ui/choice_callback.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/worker.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class MutItem;
class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QTimer;
class TChoiceListRows;
class TChoiceRowsView;
class TDbfTb;
class TIntList;

class TChoiceWorkerBase : public TAlgWrkr {
    Q_OBJECT

public:
    TChoiceWorkerBase(TAlgChldVen *owner, QWidget *maker, int tag, TChoiceCallback onChosen, int rowCount);

    bool IsSearchWorker() const override { return true; }
    MutItem *SearchBox() const { return m_searchBox; }
    TChoiceRowsView *RowsView() const { return m_rowsView; }
    QPushButton *OkButton() const { return m_button1; }
    // The navigation panel's buttons from left to right: first page, page
    // up, line up, line down, page down, last page (0..5).
    QAbstractButton *NavigationButton(int index) const;
    bool Built() const { return m_built; }
    // The auto-scroll timer ("FScrlTimer"), made on first use; 0 none, 1 up,
    // 2 down.
    QTimer *ScrollTimer() const { return m_scrollTimer; }
    int ScrollDirection() const { return m_scrollDirection; }
    bool Closing() const { return m_closing; }

    // The key map; true when the key was handled.
    virtual bool KeyDown(QKeyEvent *event);
    // Closes the window without a report.
    virtual void Cancel();

protected:
    virtual bool LineScroll(int direction) = 0;
    virtual bool PageScroll(int direction) = 0;
    virtual bool GoToFirstPage() = 0;
    virtual bool GoToLastPage() = 0;
    virtual bool SwitchIndex(int) { return false; }
    virtual bool ToggleCurrent() { return false; }
    virtual void ToggleAll() { }
    virtual bool SelectAllowed() const { return false; }
    virtual void Choose() = 0;
    virtual void SearchTypedText(const QString &text) = 0;
    // Puts the logic's rows into the view.
    virtual void ShowRows() = 0;
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
    virtual void RowPressed(int row, Qt::KeyboardModifiers modifiers);
    virtual void RowDoubleClicked(int row);

    // Runs an action that scrolls: beeps when refused, clears the search box
    // and shows the rows.
    void Scrolled(bool done);
    // Sizes the rows and places the window at `top` against the right edge of
    // the owner's client area, then shows it as MDI child with the focus in
    // the search box.
    void PlaceAndShow(int top, const QString &caption, int rowsWidth);
    void ChooseGuarded();
    // Scrolls a line every tick while the mouse is held above or below the
    // rows, faster as it goes on.
    void StartScrollTimer(int direction);
    void StopScrollTimer();
    void RowDragged(int row);
    void Report(TDbfTb *table, const QString &keyText, const QString &fieldText);

    int m_tag = 0;
    TChoiceCallback m_onChosen;
    MutItem *m_searchBox = nullptr;
    TChoiceRowsView *m_rowsView = nullptr;
    // Left of the rows, empty and hidden unless a selection window puts its
    // row buttons there.
    QWidget *m_rowButtonColumn = nullptr;
    // Right of the search box, empty and hidden unless the window has more
    // than one index to switch through.
    QWidget *m_indexPanel = nullptr;
    bool m_built = false;
    bool m_closing = false;
    bool m_busy = false;
    int m_textLengthBefore = 0;

private:
    void SearchTextEdited(const QString &text);
    void AddNavigationPanel();

    std::vector<QAbstractButton *> m_navigationButtons;
    QTimer *m_scrollTimer = nullptr;
    int m_scrollDirection = 0;
};

// The choice list: the search window over a list of texts, with the record
// search's painted rows, search box, navigation panel, key map, mouse and
// colours; one index, no dictionary, no edit, selection or partner buttons.
class TKiezer : public TAlgZkr {
    Q_OBJECT

public:
    // widthInDigits: the rows' width in widths of "0". items: the texts to
    // choose from (copied). widths: the column widths, item 0 the first
    // column. types: the list's kind, then a type letter per column. startItem
    // 0 for none. switches as for the search windows (none matter here).
    TKiezer(TAlgChldVen *owner, QWidget *maker, int top, int widthInDigits, const QString &caption, int tag,
            const QString &startText, const QStringList &items, const TIntList &widths, const QString &types,
            int startItem, std::span<const quint16> switches, TChoiceCallback onChosen);
    ~TKiezer() override;

    const TChoiceListRows &Rows() const { return *m_rows; }

    // ---- slots ----
    void FillRows(int order) override;
    void GoToLast() override;
    void SearchTypedText() override;
    void Choose() override;
    bool LineScroll(int direction) override;
    bool PageScroll(int direction) override;
    void GoToFirstPage() override;
    void GoToLastPage() override;

protected:
    int CurrentRowNr() const override;
    void SetCurrentRowNr(int row) override;
    int FilledRowCount() const override;

private:
    // The logic's rows into the row controls.
    void ShowRows();
    // Shows the rows after a scrolling step of the logic.
    void Stepped(bool done);

    std::unique_ptr<TChoiceListRows> m_rows;
    // The columns 1..n of the list, all shown.
    std::vector<int> m_columns;
};
