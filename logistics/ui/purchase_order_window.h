#pragma once

// TBstkMut: the header window of a purchase order (BESTEL), a header-and-
// lines window whose lines window is TBstrTbl (purchase_lines_window.h).
// The numbering, the defaults of a new order and the write of the header
// are in logistics/purchase_orders.h.
//
// Fields shown: 2 number, 3 order date, 4 supplier, 6, 8, 9 free texts,
// 10 delivery method, 11 delivery date, 12 payment method, 13 employee,
// 15 note marker ("Wijzigen" opens the note). Print kind (4) shows the
// number only; "Afdrukken" writes the order back and prints it; an order
// that is not stored is not printed (nor created). Leaving an empty number
// proposes the counter's next one; an unknown number starts a new order
// ("(nieuwe bestelling)") that keeps the supplier; the number is taken for
// good when the order is first written (by this window or by its lines).
//
// Owned by its child window. Window thread only.

#include "windows/ui/header_lines.h"

#include <QPointer>

class QMenu;

class TBstkMut : public TAlgKop {
    Q_OBJECT
public:
    TBstkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TBstkMut() override;

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool WriteRecord() override;
    void LoadRecord(TDbfTb &table) override;
    bool CreateLinesWindow(int mode) override;
    // Print kind (4): the order is written back and printed.
    void Save() override;
    // Checks and writes as Save does, then opens the purchase-order print
    // (TBestDruk) for the order shown, or brings its open one to the front.
    void Print(const QString &caption, int kind) override;
    // The send status (field 7) as the print job left it.
    void FormActivate() override;
    // The print job's window while it is open.
    TAlgChldVen *PrintWindow() const { return m_printWindow.data(); }
    void LinesClosed(QWidget *sender, const TStrList &headerValues, int mode) override;

    // The employee code of the signed-in user (at most 10 characters).
    const QString &EmployeeCode() const { return m_employee; }

    // The search key on the supplier shows a menu beside the field:
    // "Zoeken Leverancier" (tag 0, the suppliers) and "Leverancier via
    // Producten (te bestellen)" (tag 1, the products marked to be ordered,
    // whose supplier comes back; only while the order is not stored yet).
    // The menu shown, none when none is.
    QMenu *SupplierMenu() const { return m_supplierMenu.data(); }
    // What choosing an entry does: the search of that kind.
    bool SearchSupplierBy(int tag);
    int SupplierSearchMode() const { return m_supplierSearchMode; }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void CompanyIfBlank();
    bool CheckDate(int field);
    bool CheckCode(int field);
    bool CheckNumber(int mode);
    void ShowAll(const TStrList &header);

    void ShowSupplierMenu(const QPoint &point);
    // The checks of a save; with ask a changed order is written only after
    // the question; then the print job for the order shown.
    void PrintOrder(const QString &caption, bool ask);

    QString m_employee;
    int m_supplierSearchMode = 0;
    QPointer<QMenu> m_supplierMenu;
    QPointer<TAlgChldVen> m_printWindow;
};

// Binds "TBstkMut" as the edit window of BESTEL (the main window's purchase
// orders and the framework's searches open it by that name).
void BindPurchaseOrderWindowClasses();
