#pragma once

// The record selection window (TRcdSlr; with a filter value TRcdFSlr): the
// record search with a mark per record. Tab, Ctrl+click and a double click
// toggle the current record, Shift+click a run of rows, "Alles" (F5, Ctrl+A)
// selects every listed record or clears the whole selection; Enter or "Ok"
// hands the selection table to the requester through its ReceiveChoice (the
// table argument, empty key and field texts). The logic is in
// windows/record_selection.h.
//
// The selection table. A requester that passes its own keeps it: toggles are
// written at once and stay after Esc. Otherwise the window makes one; a
// requester that wants to keep that one takes it with ReleaseSelectionTable()
// inside its ReceiveChoice. A table the window still owns when it goes is
// freed with its files, also when the window closes with Esc.
//
// Window thread only.

#include "windows/ui/choice_list.h"

#include <QPoint>

#include <memory>
#include <span>
#include <vector>

class QToolButton;

class TRcSlTb;
class TRecordSelectionRows;

class TRcdSlr : public TChoiceWorkerBase {
    Q_OBJECT

public:
    // As the record search: the table id to select from, the window's top,
    // the tag, a start text, the return field (unused here), the first-index
    // key values of a record to start on (a requester with a selection passes
    // its first selected key), the start index, the switches ([1] delete,
    // [2] selection keys) and the requester's ReceiveChoice; then the
    // requester's selection table or none.
    TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
            int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
            TChoiceCallback onChosen, TRcSlTb *selectionTable);
    ~TRcdSlr() override;

    bool OwnsTable() const;
    // The table the window made, for the requester to keep; none when the
    // requester passed its own.
    std::unique_ptr<TRcSlTb> ReleaseSelectionTable();
    const TRecordSelectionRows *Rows() const { return m_rows.get(); }
    QPushButton *AllButton() const { return m_allButton; }
    // "&Muteer" (switch [0], some right) and "Verwijder" (switch [1], right
    // "W"); none when not allowed.
    QPushButton *EditButton() const { return m_editButton; }
    QPushButton *DeleteButton() const { return m_deleteButton; }
    // The selection button in front of a row (1-based); none without the
    // selection switch.
    QToolButton *SelectButton(int row) const;
    // "Vorige Index" and "Volgende Index"; none with a single index.
    QToolButton *PrevIndexButton() const { return m_prevIndexButton; }
    QToolButton *NextIndexButton() const { return m_nextIndexButton; }

    // Insert (kind 1, with switch [0]) and Delete (kind 2, with switch [1]):
    // the table's registered record window on the current row (a new record
    // on an empty row for Insert); afterwards the list starts on the record
    // it saved, or where it was after a delete.
    void OpenEditWindow(quint16 kind);
    void EditWindowDone(QWidget *sender, TDbfTb *table, const QStringList &keyValues);
    // Back in the window: a record window opened from here closes without
    // asking, the button bar shows and the search box has the focus. Another
    // window active: the button bar hides.
    void FormActivate();
    void FormDeactivate();
    void CloseHelper() override;
    // Links a lookup table to the list through the key fields, as the
    // record search's PresetSearch does; the window widens for its columns.
    void PresetSearch(int linkedTableNr, const TKeyFields &linkKeyFields);

protected:
    // TRcdFSlr: the filter comes before the opening.
    TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
            std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
            TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField,
            bool filtered);

    bool LineScroll(int direction) override;
    bool PageScroll(int direction) override;
    bool GoToFirstPage() override;
    bool GoToLastPage() override;
    bool SwitchIndex(int direction) override;
    bool ToggleCurrent() override;
    void ToggleAll() override;
    bool SelectAllowed() const override { return m_selectAllowed; }
    void Choose() override;
    void SearchTypedText(const QString &text) override;
    void ShowRows() override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;
    void RowPressed(int row, Qt::KeyboardModifiers modifiers) override;
    void RowDoubleClicked(int row) override;
    bool KeyDown(QKeyEvent *event) override;

private:
    void Open(int tableNr, int top, const QString &startText, std::span<const QString> keyValues, int indexNr,
              std::span<const quint16> switches, TRcSlTb *selectionTable, const QString *filterValue,
              int filterField);
    void Fail(const QString &message);
    void AddSelectButtons();
    void SelectButtonClick(int row);
    void AddIndexButtons();
    // The width of the widest index's columns, in digits of the rows' font.
    int ColumnsWidth() const;

    std::unique_ptr<TRecordSelectionRows> m_rows;
    QPushButton *m_allButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    std::vector<QToolButton *> m_selectButtons;
    QToolButton *m_prevIndexButton = nullptr;
    QToolButton *m_nextIndexButton = nullptr;
    bool m_selectAllowed = false;
    int m_shownIndex = 0;
    int m_tableNr = 0;
    bool m_editAllowed = false;
    bool m_deleteAllowed = false;
};

// Only the records whose field filterField holds filterValue (padded).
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
