#pragma once

// The registration codes of the company's growing sites: the window TRegCdMut
// over REGCD (code, description, company location) with the tab
// "Oppervlakte", the grid TRgCOTbl of the code's surfaces per period (RGCO).
//
// The surfaces of one code are edited under the lock item "REGCD:" + code:
// another workstation showing the code gets no rows. A period is kept only
// with a begin date; its sequence number is handed out above the highest of
// the code, and its dates are also stored as "yyyymmdd" for the lookup of
// the surface on a date. A code still carried by products, order lines, day
// statements, archives or overviews is not deleted.
//
// Window thread only; the worker is owned by its window, the grid by the
// worker's embedded tables.

#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

class TRgCOTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TRgCOTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    // Writes every row with a begin date by (code, sequence number) and
    // deletes the periods loaded that are no longer in the grid; also for a
    // code typed new in the window, whose rows were never loaded. False,
    // after its message, when the table refused.
    bool SaveAll() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;

    // The registration code the rows belong to (the owner's field 1).
    QString Code() const;

private:
    QString m_loadedCode;
    QStringList m_loadedNumbers;
};

class TRegCdMut : public TAlgMut {
    Q_OBJECT
public:
    TRegCdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    bool MayDelete() override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // Field 4 cut by the widths of the company number and location code of
    // BEDRFLOC; true when that company location exists.
    bool CompanyLocationExists(const QString &text);
};
