#pragma once

// TDbvrTbl: Kalvor32's record browser of any table the data dictionary
// describes: the free-field grid (TSpcTbl) with 19 lines and 3 header rows,
// every changed cell written to the table at once (TDbvrTblLines), the
// dictionary's index records to choose from ("Index Zoeken"), memo fields in
// a memo editor and blob pictures in the image viewer, and a pop-up menu that
// aligns a text field or multiplies its numbers over all records.
//
// The window is opened by class name through the edit-class registry
// ("TDbvrTbl") with the table id and the caption "<table name> -
// <description>"; RegisterRecordBrowserClass binds that name once at
// start-up. A table that cannot be opened or described closes the window at
// once (the table layer has said why); nothing is written then.
//
// Window thread only; the window owns the worker.

#include "apps/kalvor32/record_browser_lines.h"
#include "apps/kalvor32/ui/table_grid.h"

#include <functional>

class QMenu;

// The recalculation dialog's answers: factor, decimals and the answer to
// "Nul-Uitkomsten Leeg maken  ( J/N )"; the dialog is given the last answers.
struct TRecalculationAnswers {
    QString factor;
    QString decimals;
    QString blankZero;
};
// Opens the recalculation dialog titled "Omrekenen Veldwaarden" at a point of
// the browser and answers whether it was confirmed. The program binds its
// dialog here at start-up; without one the choice does nothing.
using TRecalculationDialog = std::function<bool(TAlgWrkr &browser, QPoint at, TRecalculationAnswers &answers)>;
void SetRecalculationDialog(TRecalculationDialog dialog);

class TDbvrTbl : public TSpcTbl {
    Q_OBJECT

public:
    TDbvrTbl(TAlgChldVen *owner, QWidget *maker, int tableId, const QString &caption, TSpcTblDone onDone = {},
        int kind = 1, int colourScheme = 0, int left = 0, int top = 0);

    TDbvrTblLines &Browser() const { return static_cast<TDbvrTblLines &>(Lines()); }

    void ShowHeader() override;
    bool CellAction(int column, int row, int code) override;
    void ReceiveChoice(
        QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) override;

    // The pop-up menu's choices (0 left, 1 right, 2 recalculate) on the
    // current column.
    void MenuChoice(int choice);
    QMenu *PopupMenu() const { return m_menu; }
    QPushButton *IndexSearchButton() const { return m_indexSearch; }
    // The memo editor's window the browser opened (none when closed).
    TAlgChldVen *MemoWindow() const { return m_memoWindow.data(); }
    TRecalculationAnswers LastAnswers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ReleaseLocksOnClose() override;
    // Activated again: the memo editor it opened closes, then the window
    // last opened from it (picture, index choice, recalculation dialog).
    void ActivationHook() override;

private:
    void OpenMemo(int column, int row);
    void OpenBlob(int column, int row);

    QMenu *m_menu = nullptr;
    QPushButton *m_indexSearch = nullptr;
    QPointer<TAlgChldVen> m_memoWindow;
    int m_menuChoice = -1;
};

// Binds "TDbvrTbl" in the edit-class registry (windows/ui/
// edit_class_registry.h): the request's table id and caption open the
// browser. Kalvor32's start-up calls it once.
void RegisterRecordBrowserClass();
