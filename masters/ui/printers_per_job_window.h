#pragma once

// The printers-per-job window TDfprMut over DEFDRUK, the workstation's
// table of printer columns: in its printer view (any kind but 4) record 1,
// one field per print job, each holding the printer code (DRKGEG) that
// serves the job, shown with the printer's description and listed by the
// jobs' captions from the data dictionary; in its copies view (kind 4)
// record 2, the number of copies per column (columns 4 onward).
//
// TDfprMutSpKw is the variant the main window opens with its action
// "Printers". Window thread only; the worker is owned by its window.

#include "core/lists.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

class TDfprMut : public TAlgMut {
    Q_OBJECT
public:
    TDfprMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    bool WriteRecord() override;
    // The window stays on the table's record after a save.
    void Save() override;

    // The table's print-job fields in the order of their captions (item 0 a
    // 0, the fields at 1 to count); answers the count.
    virtual int LoadPrinterJobNumbers(int tableId, TIntList &numbers);

    bool CopiesView() const { return m_view == 4; }
    const std::vector<int> &ShownFields() const { return m_fields; }

protected:
    // The building steps; a descendant's constructor runs them itself so
    // that its LoadPrinterJobNumbers is the one called.
    struct TDeferred {};
    TDfprMut(TAlgChldVen *owner, TDeferred);
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               quint16 kindWord, TOnChosen onChosen);

private:
    // Loads record n (from 1) of DEFDRUK in record order; false when the
    // table has fewer records.
    bool LoadRecordNumber(int n);

    int m_view = 0;
    std::vector<int> m_fields;
};

class TDfprMutSpKw : public TDfprMut {
    Q_OBJECT
public:
    TDfprMutSpKw(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int LoadPrinterJobNumbers(int tableId, TIntList &numbers) override;
};
