#pragma once

// Two small windows of the main window's menu.
//
// TDrslMut, "Printerselecties": the record window of the printer selections
// (DRKSEL: 1 selection code, the key; 2 a printer code of DRKGEG; 3 a
// description). A selection code that exists loads its record, a new one
// shows "(nieuwe printerselectie)" and is written as a new record; the
// printer code must be one of DRKGEG, whose name (DRKGEG field 2) stands
// beside it. Searches on both codes. The order lines window prints its
// delivery notes and pick lists through one of these selections.
//
// TBITbl, "&BI mutaties": the list of the auction's information lines that
// the day-statement import stores (BIMUT), at most the first 150 records of
// index 1 (a longer table says so on the information line); the columns are
// fields 1, 3, 4, 5, 6 and 2, the first five read-only. It shows 12 rows,
// fewer when a window of 12 does not fit the main window's room (see
// BiRowsThatFit); with the main window's speed bar showing it keeps its
// bottom 5 pixels above the line one speed bar's height above the status
// bar (BiTopAboveSpeedBarLine).
//
// Window thread only; each worker is owned by its window.

#include "windows/ui/record_edit.h"
#include "windows/ui/table_browse.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDrslMut : public TAlgMut {
    Q_OBJECT
public:
    TDrslMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(
        QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // The printer's name for a code as typed (a whole number counts
    // right-aligned, as the printer codes are stored); false when DRKGEG has
    // no such printer. The code is given back in its stored form.
    bool FindPrinter(QString &code, QString &name);
};

class TBITbl : public TAlgTbl {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 150;

    // speedBarHeight: the height of the main window's speed bar while it
    // shows, 0 while it is hidden.
    TBITbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &caption, int speedBarHeight = 0);

    // For a number of visible rows: the height of the grid area, and the
    // frame height the browse gives a window of them before the main
    // window's room limits it.
    int GridAreaHeight(int rows) const;
    int WindowHeightFor(int rows) const;

    // The rows read (at most kMaxRows) and the information line's text.
    int LoadedRows() const { return int(m_rows.size()); }
    const QString &InformationText() const { return m_information; }
    // The text of a column of a loaded row (0-based row and column).
    QString LoadedText(int row, int column) const;

private:
    bool DefineColumns();
    bool LoadRows();
    // The main window's room for its child windows (the height of its MDI
    // area, between the bars).
    int RoomHeight() const;
    void KeepAboveSpeedBarLine(int speedBarHeight);
    void Fail();

    std::vector<std::vector<QString>> m_rows;
    QString m_information;
};

inline constexpr int kBiVisibleRows = 12;
// The rows of the BI list: 12 when a window of 12 rows (windowHeight, its
// grid area gridAreaHeight) fits the usable height, else
// round((usable + grid area - window) / row height) - 4, at least 1.
int BiRowsThatFit(int usableHeight, int gridAreaHeight, int windowHeight, int rowHeight);
// The top of a window of that height so that it ends 5 pixels above the
// line speedBarHeight above the bottom of the room, when it reaches below
// that line; never below 0.
int BiTopAboveSpeedBarLine(int top, int height, int roomHeight, int speedBarHeight);

// Binds "TDrslMut" in the edit-class registry.
void BindPrinterSelectionWindowClasses();
// The BI mutation list as the main window opens it, in the window given.
TAlgWrkr *OpenBiMutationList(TAlgChldVen *window, QWidget *maker, int top, int left, const QString &caption,
                             int speedBarHeight = 0);
