#pragma once

// TDgAfsMut: one batch of the day statements (DAGPTY) with its sales,
// sortings and crops in three embedded tables (TDgBuyTbl, TDgScdTbl,
// TDgTltTbl) and its photo and other references on two more tabs. The main
// menu's "Verkoop > Dagafschriften > &Wijzigen" opens it with kind 3 (save
// and delete), or 4 (view only) with package switch 1 "J". The window
// corrects existing batches of the current company and makes none.
//
// Each embedded table locks its batch ("DGBYTBL:", "DGSCDTBL:",
// "DGTLTTBL:" + batch number) when it loads; a table whose lock another
// window holds does not load and the batch window stays empty. The tables'
// rows are read and written by offers/day_statement_details.h; a changed
// sale moves the batch totals of the window (fields 11, 13, 15, 42).
//
// Window thread only; the workers are owned by their windows.

#include "offers/day_statement_details.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <vector>

class TDgAfsMut : public TAlgMut {
    Q_OBJECT
public:
    TDgAfsMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    // Field 1 must name a batch of the current company; accepted, the
    // cursor moves four positions on (past the letter, its sequence and the
    // sale date), field 8 five (past the totals the sales make).
    int FieldExit(int field, int mode) override;
    // The code fields' searches; field 1 lists the company's batches only
    // in a window that was not opened for one batch.
    bool FieldSearch(int field, int mode) override;
    // The chosen record's value into the field (its field 2 for the values
    // of a sorting, a company location and an auction centre, else its
    // field 1), then the field's check.
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;

    // The buyers table's callback: the batch totals into 11, 13, 42 and 15.
    void SetLotTotals(const TDayStatementLotTotals &totals);
    TDayStatementLot Lot();

    // With the right-hand column in use: 40 and 41 side by side on the line
    // of field 7, 37 to 39 on the line of 26, 62 to 64 on the line of 19.
    void ArrangeFields();

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};

// The common part of the three tables: the owner's batch, the lock, the
// rows shown from a list and read back.
class TDgDetailTbl : public TTblCtrl {
    Q_OBJECT
public:
    TDgDetailTbl(const TTblCtrlArgs &args, int tableId, const char *lockPrefix, std::vector<int> columnFields,
                 int shownColumns, QString saveQuestion, int &rightEdge);

    bool DefineColumns() override;
    void SetSaveQuestion() override;
    bool LoadRows() override;
    bool SaveAll() override;
    void SaveRow(int, int) override {}

    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    // The search column (relation, sorting code, crop) lists RELATIE, SRTKM
    // or TEELT; the chosen record's field 1 goes into the cell, which is
    // then checked.
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int SearchColumn() const { return ColumnOf(m_searchField); }

protected:
    TDayStatementLot OwnerLot() const;
    virtual bool LoadList(TDbfTb &table, std::vector<TStrList> &rows) = 0;
    virtual bool SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure) = 0;
    // The rows as the grid holds them, by field number.
    std::vector<TStrList> GridRows();

    int m_tableId = 0;
    // The field of the search column and the table it searches.
    int m_searchField = 0;
    int m_searchTableId = 0;
    const char *m_lockPrefix = nullptr;
    std::vector<int> m_columnFields;
    int m_shownColumns = 0;
    QString m_saveQuestion;
    std::vector<TStrList> m_rows;
};

class TDgBuyTbl : public TDgDetailTbl {
    Q_OBJECT
public:
    TDgBuyTbl(const TTblCtrlArgs &args, int &rightEdge);
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    void DeleteAll() override;

private:
    bool LoadList(TDbfTb &table, std::vector<TStrList> &rows) override;
    bool SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure) override;
    void RecalculateRow(int row);
    QStringList m_loadedKeys;
};

class TDgScdTbl : public TDgDetailTbl {
    Q_OBJECT
public:
    TDgScdTbl(const TTblCtrlArgs &args, int &rightEdge);
    // A code must be a sorting characteristic (SRTKM); empty is accepted.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // On the code cell the status line names the characteristic.
    void EnterCell() override;
    void DeleteAll() override;

private:
    bool LoadList(TDbfTb &table, std::vector<TStrList> &rows) override;
    bool SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure) override;
};

class TDgTltTbl : public TDgDetailTbl {
    Q_OBJECT
public:
    TDgTltTbl(const TTblCtrlArgs &args, int &rightEdge);
    // A crop code must be a crop (TEELT); the amount a number, shown with 2
    // decimals; empty values are accepted.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    void DeleteAll() override;

private:
    bool LoadList(TDbfTb &table, std::vector<TStrList> &rows) override;
    bool SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure) override;
    QStringList m_loadedCodes;
};

// Binds TDgAfsMut in the edit-class registry (the main menu's "&Wijzigen").
void BindDayStatementWindowClass();
