#pragma once

// TzfrmRelatie: the relation quick search "Relaties", a small browse over
// RELATIE in which the user finds a relation by typing the start of its
// name, search code, administration number, EAN number or relation number
// (the keys of orders/relation_quick_search.h) and hands the chosen
// relation number back to the window that asked for it. Insert, a double
// click and "Wijzig geselecteerde relatie" open the relation's own window.
//
// The form is an MDI child of the owner's work area, shown without waiting;
// it frees itself when it closes and reports back exactly once then: the
// chosen number after Enter, an empty one after Escape or any other close.
// The grid shows a page of relations from the one before the current one
// on, so it stays quick on a large table.
//
// Window thread only.

#include "orders/relation_quick_search.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TDbfTb;
class TDbList;

class TzfrmRelatie : public QWidget {
    Q_OBJECT

public:
    // (requester, form, table (none), description (empty), chosen relation
    // number or empty, the field number given at creation)
    using TChosen = std::function<void(QObject *requester, TzfrmRelatie *form, TDbfTb *table,
        const QString &description, const QString &relationNumber, int field)>;

    TzfrmRelatie(QWidget *owner, TChosen chosen, QObject *requester, int field);
    ~TzfrmRelatie() override;

    void SetRelationTypeFilter(int kind);
    void SelectSearchKey(int item);
    void SetSearchText(const QString &text);
    // Shows the form in the owner's work area at the point (owner coordinates).
    void ShowAt(QPoint topLeft);

    QLineEdit *edtSearch = nullptr;
    QComboBox *cbxZoekenOp = nullptr;
    QPushButton *btnWijzig = nullptr;
    QTableWidget *grdMain = nullptr;

    QString ChosenNumber() const { return m_chosen; }
    QString CurrentNumber() const;
    int Field() const { return m_field; }
    bool IsOpen() const;

    // The handlers of the form.
    void cbxZoekenOpChange();
    void edtSearchChange();
    bool edtSearchKeyDown(int key);
    void btnWijzigClick();
    void grdMainDblClick();
    void tblRelatieAfterScroll();
    void FormShow();
    bool FormKeyDown(int key);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillGrid();
    void OpenRelationWindow();
    void Finish();

    TChosen m_onChosen;
    QPointer<QObject> m_requester;
    int m_field = 0;
    QString m_chosen;
    QString m_lastText;
    bool m_skip = false;
    bool m_reported = false;
    QWidget *m_owner = nullptr;
    QWidget *m_frame = nullptr; // the MDI sub-window, when shown in one
    std::unique_ptr<TDbList> m_tables;
    std::unique_ptr<TRelationQuickSearch> m_search;
    std::vector<int> m_columnFields;
};
