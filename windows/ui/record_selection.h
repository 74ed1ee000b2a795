#pragma once

// The record selection window (TRcdSlr; with a filter value TRcdFSlr): the
// record search (TRcdZkr, search_worker.h) with a mark per record, ten rows
// (a filtered one: the rows its dictionary asks for, as a search shows them,
// else ten), columns measured in digits and the selection colours. Tab, the selection
// button in front of a row, Ctrl+click and a double click toggle the current
// record, Shift+click a run of rows, "Alles" (F5, Ctrl+A) selects every
// listed record or clears the whole selection; Enter or "Ok" hands the
// selection table to the requester through its ReceiveChoice (the table
// argument, empty key and field texts). The marks are kept by
// windows/record_selection.h on the search's own rows.
//
// The selection table. A requester that passes its own keeps it: toggles are
// written at once and stay after Esc. Otherwise the window makes one; a
// requester that wants to keep that one takes it with ReleaseSelectionTable()
// inside its ReceiveChoice. A table the window still owns when it goes is
// freed with its files, also when the window closes with Esc.
//
// Window thread only.

#include "windows/ui/search_worker.h"

#include <QPoint>

#include <memory>
#include <span>
#include <vector>

class QToolButton;

class TRcSlTb;
class TRecordSelectionRows;

class TRcdSlr : public TRcdZkr {
    Q_OBJECT

public:
    // As the record search: the table id to select from, the window's top,
    // the tag, a start text, the return field (unused here), the first-index
    // key values of a record to start on (a requester with a selection passes
    // its first selected key), the start index, the switches ([0] edit, [1]
    // delete, [2] selection keys, [4] start at the end) and the requester's
    // ReceiveChoice; then the requester's selection table or none.
    TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
            int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
            TChoiceCallback onChosen, TRcSlTb *selectionTable);
    ~TRcdSlr() override;

    bool OwnsTable() const;
    // The table the window made, for the requester to keep; none when the
    // requester passed its own.
    std::unique_ptr<TRcSlTb> ReleaseSelectionTable();
    const TRecordSelectionRows *Rows() const { return m_selection.get(); }
    // "Alles" (selection switch), "&Muteer" (switch [0], some right) and
    // "Verwijder" (switch [1], right "W"); none when not allowed.
    QPushButton *AllButton() const;
    QPushButton *EditButton() const;
    QPushButton *DeleteButton() const;
    // The selection button in front of a row (1-based); none without the
    // selection switch.
    QToolButton *SelectButton(int row) const;
    // "Vorige Index" and "Volgende Index"; none with a single index.
    QToolButton *PrevIndexButton() const;
    QToolButton *NextIndexButton() const;

    // ---- slots ----
    void SelectButtonClick(int row) override;
    void RowMouseDown(int row, QMouseEvent *event) override;
    void RowMouseUp(int row, QMouseEvent *event) override;
    void Choose() override;
    void ToggleCurrent(int arg) override;
    void ToggleAll(int arg) override;
    void ShowCurrentRow(int row) override;
    void AddSelectButtons() override;

protected:
    // TRcdFSlr: the filter comes before the opening.
    TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
            std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
            TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField);

    bool Setup(TSearchDefinition &definition, std::span<const quint16> switches) override;
    bool RowsReady() override;
    void StartRows(int indexNr, const QString &startText, std::span<const QString> keyValues) override;
    void ShowRows() override;
    bool RowMarked(int row) const override;

private:
    // Toggles the current row's record; a beep on an empty row.
    void ToggleShown();

    TRcSlTb *m_givenTable = nullptr;
    bool m_filtered = false;
    std::unique_ptr<TRecordSelectionRows> m_selection;
    std::vector<QToolButton *> m_selectButtons;
};

// Only the records whose field filterField holds filterValue (padded); the
// rows the dictionary asks for when more than 2 and they fit in 80% of the
// screen, else ten, never above 59.
class TRcdFSlr : public TRcdSlr {
    Q_OBJECT

public:
    TRcdFSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
             int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
             TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField);
};

// ---- openers for record and browse workers ----
//
// As the search openers (search_worker.h): a new child window of the
// requester's owner one text line below the screen point, the requester's
// window as maker and its ReceiveChoice as callback, the window becomes the
// requester's Helper. When the selection table holds a selection the window
// starts on its first selected key (given back in startKey, 9 values, when
// asked), else without key values. Answers the window, or none.
TAlgChldVen *OpenRecordSelectorWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                      const QString &startText, int returnField, int indexNr,
                                      std::span<const quint16> switches, TRcSlTb *selectionTable,
                                      std::vector<QString> *startKey = nullptr);
TAlgChldVen *OpenFilteredRecordSelectorWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                              const QString &startText, int returnField, int indexNr,
                                              std::span<const quint16> switches, TRcSlTb *selectionTable,
                                              const QString &filterValue, int filterField,
                                              std::vector<QString> *startKey = nullptr);
