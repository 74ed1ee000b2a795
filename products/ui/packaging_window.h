#pragma once

// The packaging window TFustMut over FUST, one packaging at a time, with the
// packaging's loads (FUSTBEL) on the tab "Belading" in the grid TFstBlTbl
// and its revenue account on the tab "Boekhouding".
//
// The description, usage, amounts and default pieces (fields 2 to 7) come
// from the packaging import and are read-only here; the window keeps the
// search-list switch, the stock product (a product that exists) and the
// revenue account (an account of OMZREK, its description beside it).
// A packaging is not deleted while any table still refers to its code; its
// loads go with it.
//
// The load grid holds the lock item "FUSTBEL:" + code while it shows a
// packaging's loads; a load held elsewhere leaves the window empty. Sort
// values are numbers with leading zeros to the column width, the figures
// whole numbers; a row cleared completely is deleted on save, a row whose
// sort values changed moves to its new key.
//
// Window thread only; the workers are owned by their windows.

#include "products/packaging.h"
#include "products/ui/simple_master_window.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/shown_record.h"

#include <QStringList>

class TFstBlTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TFstBlTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    bool SaveAll() override;
    void DeleteAll() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;

    // False after a load that could not take the packaging's lock.
    bool Loaded() const { return m_loaded; }
    // The text of a cell by FUSTBEL field, for the window and the tests.
    QString CellOfField(int field, int row);
    void SetCellOfField(int field, int row, const QString &text);
    int ColumnOfField(int field) const { return FieldColumn.Get(field); }

private:
    QString Code() const;
    QStringList m_loadedKeys;
    bool m_loaded = true;
};

class TFustMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TFustMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    bool LayoutFields(int top, int left) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;
    bool MayDelete() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;

    TFstBlTbl *LoadTable() const;

protected:
    void DeclareTabs() override;

private:
    bool CheckField(int field);
    void FormatAmount(int field, int decimals);

    // The packaging shown, kept while the load tab may not be left.
    TShownRecord m_shownRecord;
};

// Binds "TFustMut" in the edit-class registry.
void BindPackagingWindowClasses();
