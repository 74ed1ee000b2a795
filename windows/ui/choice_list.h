#pragma once

// The choice list window (TKiezer): the record search window (TAlgZkr,
// search_worker.h) over a list of texts instead of a table. The requester
// hands it fixed-width texts, the widths of the columns each is cut into and
// a start item; the chosen item's number and text come back through the
// requester's ReceiveChoice (no table). The logic lies in
// windows/choice_list.h.
//
// Key map and mouse as the record search: Esc closes without a report;
// Enter, "Ok" and a double click choose; Up/Down, PageUp/PageDown, Home/End
// scroll; any other key goes to the search box, and a change of the text's
// length searches at once. A refused action beeps.
//
// Opening: through OpenWorkerWindow (worker.h) with the requester's window as
// owner's MDI child. Window thread only.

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

class TChoiceListRows;
class TDbfTb;
class TIntList;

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
