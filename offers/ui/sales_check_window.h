#pragma once

// TfrmVerkoopcontrole ("Verkoopcontrole"): the delivery-note letters sent to
// the auction against the sold batches it reported, per auction centre and
// period, in four lists of CONTROLE records: linked sent, linked received
// (the records linked to the focused sent record), unlinked sent and
// unlinked received. The user links and unlinks by hand, deletes unlinked
// records, corrects figures, adds a remark and marks records as checked;
// the difference flag of a linked sent record follows its received records
// unless it is checked. The work is in offers/sales_check_window_rules.h.
//
// The main window opens it free-standing; it is freed when closed. Its
// layout is kept per user by the window-settings store. Messages go through
// the message service. Window thread only.

#include "dataforms/ui/plonix_db_form.h"
#include "offers/sales_check_window_rules.h"

#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSplitter;
class TDbList;
class TDbfTb;
class TcxGridDBTableView;

// The rows of one list; a posted row is handed to the window to be written
// back.
class TSalesCheckDataSet : public TGridDataSet {
    Q_OBJECT
public:
    using TWriter = std::function<void(TSalesCheckDataSet *, const QVariantList &before, const QVariantList &after)>;
    explicit TSalesCheckDataSet(QObject *parent = nullptr);
    TWriter Writer;
    // Rows whose CTRVERSCH is true show orange.
    bool MarkDifferences = false;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    void ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues) override;
};

class TfrmVerkoopcontrole : public TPlonixDBForm {
    Q_OBJECT
public:
    explicit TfrmVerkoopcontrole(QWidget *parent = nullptr);
    ~TfrmVerkoopcontrole() override;

    TSalesCheckDataSet *cdsVerzGek = nullptr;
    TSalesCheckDataSet *cdsOntvGek = nullptr;
    TSalesCheckDataSet *cdsVerzOngek = nullptr;
    TSalesCheckDataSet *cdsOntvOngek = nullptr;
    TcxGridDBTableView *grdVerzGek = nullptr;
    TcxGridDBTableView *grdOntvGek = nullptr;
    TcxGridDBTableView *grdVerzOngek = nullptr;
    TcxGridDBTableView *grdOntvOngek = nullptr;
    QComboBox *cxVeilcentra = nullptr;
    QDateEdit *edtDatumVA = nullptr;
    QDateEdit *edtDatumTM = nullptr;
    QComboBox *cxToon = nullptr;
    QAction *aKoppel = nullptr;
    QAction *aOntkoppel = nullptr;
    QAction *aVerwijder = nullptr;

    // The grid last entered; none before the first.
    TcxGridDBTableView *CurrentGrid() const { return m_currentGrid; }

    void FormShow();
    void LoadList(bool linked, bool sent);
    void LoadAllLists();
    void cxVeilcentraPropertiesChange();
    void cxToonPropertiesChange();
    void grdVerzGekViewFocusedRecordChanged();
    // A grid entered: it becomes the current grid and sets the actions.
    void GridEnter(TcxGridDBTableView *grid);
    void aKoppelExecute();
    void aOntkoppelExecute();
    void aVerwijderExecute();

    TcxGridDBTableView *MainGrid() const override { return m_currentGrid; }

protected:
    void AfterShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TcxGridDBTableView *MakeGrid(TSalesCheckDataSet *list, const QString &name, QLabel *&title);
    TSalesCheckFilter Filter() const;
    void WriteRow(TSalesCheckDataSet *list, const QVariantList &before, const QVariantList &after);
    void KeepDifferenceUp(TSalesCheckDataSet *list);
    // The current row of a list into the other list, and out of this one.
    void MoveRow(TSalesCheckDataSet *from, TSalesCheckDataSet *to);
    void SetRowValue(TSalesCheckDataSet *list, int column, const QVariant &value);
    void UpdateDifference();
    void LinkReceived();

    std::unique_ptr<TDbList> m_tables;
    TDbfTb *m_control = nullptr;
    TcxGridDBTableView *m_currentGrid = nullptr;
    QLabel *m_titles[4] = {};
    bool m_shown = false;
    bool m_linking = false;
    bool m_loading = false;
    // While set, a posted row is not given a further difference upkeep.
    bool m_recomputeGuard = true;
    TSalesCheckDataSet *m_postedList = nullptr;
};
