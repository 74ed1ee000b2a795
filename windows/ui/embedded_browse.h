#pragma once

// TTblCtrl: a table browse inside a record window (TAlgMut) instead of a
// window of its own: the detail rows of the record being edited shown in a
// tab page or panel. It borrows the record window's button bar, status line
// and table list, shows its navigation panel on that bar while it is being
// edited (BeginEdit .. EndEdit), and leaves Esc, the save key and saving to
// the owner, which binds OnCellClick and OnEditorKey.
//
// A descendant's constructor (same arguments, TTblCtrlArgs) runs
// Initialise, its DefineColumns and ShowInParent; the record window checks
// Shown afterwards and closes when a browse could not be made. Its
// LoadRows loads the rows of the owner's current record (the owner's field
// values are KeyValues, item N = field N).
//
// TTblCRefList is the list in which a record window keeps, per table tab,
// the class of the browse to create; TEmbeddedTables is the record window's
// side of the bargain (creating the browses on their pages, entering and
// leaving them, loading, saving and emptying them with the record).
//
// TDetailTblCtrl is the browse for the plain case: the records of a detail
// table whose first key parts equal fields of the owner's record.
//
// Ownership: the record window's TEmbeddedTables owns the browses; a browse
// frees its own panels (in the page) and its navigation panel (on the
// owner's bar), never the owner's bar, status line, tables or key values.
// Window thread only.

#include "windows/ui/table_browse.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QKeyEvent;
class QLabel;
class QTabWidget;
class TAlgMut;
class TKeyedTableRows;
class TMutMmo;
class TTblCtrl;

// What the owner gives a browse it creates.
struct TTblCtrlArgs {
    TAlgChldVen *owner = nullptr;  // the record window
    QWidget *parent = nullptr;     // the tab page or panel
    QWidget *buttonBar = nullptr;
    QLabel *statusLine = nullptr;
    TDbList *tables = nullptr;     // the owner's table list
    int tableId = 0;               // the owner's table
    int colourScheme = 0;
    quint16 kindWord = 0;
    int ownerField = 0;
    const TStrList *keyValues = nullptr;  // the owner's field values
};

// The class reference: makes the browse; rightEdge receives the right edge
// the owner widens itself to.
using TTblCtrlClass = std::function<TTblCtrl *(const TTblCtrlArgs &args, int &rightEdge)>;
// Makes the browse and then lets it finish its building (FinishBuilding), so
// that the columns a descendant defines are its own: a virtual call made in a
// base constructor would reach the base's version.
TTblCtrl *FinishedTblCtrl(TTblCtrl *browse, int &rightEdge);
template <class T>
TTblCtrlClass TblCtrlClass()
{
    return [](const TTblCtrlArgs &args, int &rightEdge) -> TTblCtrl * {
        return FinishedTblCtrl(new T(args, rightEdge), rightEdge);
    };
}

class TTblCtrl : public TAlgTbl {
    Q_OBJECT

public:
    explicit TTblCtrl(const TTblCtrlArgs &args);
    ~TTblCtrl() override;

    using TAlgTbl::Initialise;
    virtual bool Initialise(int tableId, int colourScheme, const TStrList *keyValues, int visibleRows,
                            int ownerField, quint16 kindWord);
    virtual bool DefineColumns() = 0;
    virtual bool ShowInParent(int &rightEdge);
    // Runs once the whole object exists (see TblCtrlClass); false marks the
    // browse not shown. Browses that define their columns in their own
    // constructor leave it as it is.
    virtual bool FinishBuilding(int &rightEdge);
    // "Wijzigingen"; descendants name their subject.
    virtual void SetSaveQuestion();
    // The save question when the rows changed: Yes saves, No drops, Esc
    // keeps the owner on the browse (false).
    virtual bool MayLeave();
    virtual bool LoadRows();
    virtual void BeginEdit();
    virtual void EndEdit();
    // No rows, current cell (0, 1), not modified.
    virtual void Reset();
    // The whole rows that fit the parent, minus 2, at least 2.
    virtual int VisibleRowCount() const;
    virtual void ParentResize();
    virtual void EnterFromOwner();
    virtual void ExitToOwner();
    bool ValidateCurrentCell();
    void ClearCurrentCell();
    void HideNavigator();
    // The rows that fit a client height with this row height, as above.
    static int RowsFitting(int clientHeight, int rowHeight);

    void CellClick(TTblLabel *cell) override;
    bool EditorKeyDown(QKeyEvent *event) override;

    std::function<void(TTblCtrl *)> OnCellClick;
    std::function<bool(TTblCtrl *, QKeyEvent *)> OnEditorKey;
    int OwnerField = 0;
    bool Editing = false;
    QPointer<QWidget> Parent;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void WireEvents() override;
    virtual void BuildControls();

private:
    QPointer<TMutMmo> m_memo;
};

// One entry of the list of classes.
class TTblCRef {
public:
    explicit TTblCRef(TTblCtrlClass tableClass) : Class(std::move(tableClass)) { }
    TTblCtrlClass Class;
};

class TTblCRefList {
public:
    int Add(TTblCtrlClass tableClass);
    // None beyond the end.
    TTblCtrlClass Get(int index) const;
    void Clear() { m_entries.clear(); }
    int Count() const { return int(m_entries.size()); }

private:
    std::vector<std::unique_ptr<TTblCRef>> m_entries;
};

// The detail records of the owner's record: the records of a detail table
// (index 1) whose first key parts equal the owner's link fields, with the
// given fields as columns. Rows of an owner whose link fields are blank are
// none; the lock item "<detail table>:<owner key>" is taken while they are
// loaded.
class TDetailTblCtrl : public TTblCtrl {
    Q_OBJECT
public:
    TDetailTblCtrl(const TTblCtrlArgs &args, int &rightEdge, int detailTableId, std::vector<int> fields,
                   std::vector<int> ownerLinkFields, QString subject);
    ~TDetailTblCtrl() override;
    static TTblCtrlClass Class(int detailTableId, const std::vector<int> &fields,
                               const std::vector<int> &ownerLinkFields, const QString &subject);

    bool DefineColumns() override;
    // The columns (DefineColumns, a descendant's own) and the placing in the
    // parent.
    bool FinishBuilding(int &rightEdge) override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void DeleteAll() override;
    TKeyedTableRows &Rows() const { return *m_rows; }

private:
    QStringList OwnerKey() const;

    int m_detailTableId = 0;
    bool m_initialised = false;
    std::vector<int> m_fields;
    std::vector<int> m_linkFields;
    QString m_subject;
    std::unique_ptr<TKeyedTableRows> m_rows;
};

// The record window's embedded browses.
class TEmbeddedTables {
public:
    explicit TEmbeddedTables(TAlgMut &owner);
    ~TEmbeddedTables();
    TEmbeddedTables(const TEmbeddedTables &) = delete;
    TEmbeddedTables &operator=(const TEmbeddedTables &) = delete;

    // The class of the browse of a table tab's field; kind 0 takes the
    // window's kind word.
    void Declare(int field, TTblCtrlClass tableClass, quint16 kindWord);
    // Makes the declared browses on their pages (pages[k] belongs to tab k
    // of the window's declaration); false when one could not be made.
    bool Create(const std::vector<QWidget *> &pages, QTabWidget *tabs);
    TTblCtrl *Table(int field) const;
    int Count() const { return int(m_tables.size()); }
    // The owner's field values as the browses see them.
    const TStrList &KeyValues() const { return m_keyValues; }
    void RefreshKeyValues();

    // Entering a table field: the key values, the save question, editing
    // in the browse. False for a field without browse.
    bool Enter(int field);
    // Leaving it: editing ends; true when the rows were changed.
    bool Leave(int field);
    // With the owner's record: loaded, saved (false when a save failed) or
    // emptied.
    void LoadRows();
    bool SaveAll();
    void Reset();
    void OwnerActivated(int currentField);
    void OwnerDeactivated(int currentField);
    // The keys a browse passes on to the record window: Esc and the save key
    // go to the window, Ctrl+Up and Ctrl+Down leave the browse.
    bool TableKeyDown(TTblCtrl *table, QKeyEvent *event);

private:
    struct Declaration {
        TTblCtrlClass tableClass;
        quint16 kindWord = 0;
    };
    TAlgMut &m_owner;
    TTblCRefList m_classes;
    std::map<int, Declaration> m_declared;
    std::map<int, QPointer<TTblCtrl>> m_tables;
    TStrList m_keyValues;
};
