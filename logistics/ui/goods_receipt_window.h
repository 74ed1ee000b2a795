#pragma once

// TOntvMut: the header window of a goods receipt (ONTVNG) of a purchase-
// order line, a header-and-lines window whose lines window is the purchase-
// order lines window TBstrTbl in receipt mode (purchase_lines_window.h),
// which books what was received. The receipt numbering and write are in
// masters/goods_receipts.h, the purchase orders in logistics/.
//
// Fields shown, in this order: 4 supplier, 2 purchase order, 8 line of the
// order, 3 receipt number, 5 date; 1 (the current company), 6, 7 and 9 are
// kept out of sight. Leaving an empty receipt number proposes the next one
// of the company counter "ONT" without taking it; an unknown number starts
// a new receipt ("(nieuwe ontvangst)", field 7 "J") that takes its number
// for good when it is first written. The lines window opens after a save;
// the header is written before the lines window gets it.
//
// A receipt is not deleted here: the lines window deletes whole purchase
// orders, never one receipt of one.
//
// Owned by its child window. Window thread only.

#include "windows/ui/header_lines.h"

class TOntvMut : public TAlgKop {
    Q_OBJECT
public:
    TOntvMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TOntvMut() override;

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    // Field 6 from 1 and 2, the number taken for a new receipt, field 9 from
    // the order when blank; the fields shown and the key follow what was
    // written.
    bool WriteRecord() override;
    bool MayDelete() override;
    // Writes the header, then opens the lines in receipt mode (or hands the
    // header to the open lines window), right below the receipt number's
    // row so that the whole header stays in view above the lines.
    bool CreateLinesWindow(int mode) override;
    // The print key: checks the fields as a save does and, when they changed
    // and the user agrees, writes the receipt. A receipt has no document of
    // its own; what was received prints from the purchase order.
    void Print(const QString &caption, int kind) override;
    // Back in the window: the descriptions follow what other windows changed
    // meanwhile (the order, its line, the supplier's name).
    void FormActivate() override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void CompanyIfBlank();
    bool CheckOrder();
    bool CheckReceiptNumber();
    bool CheckDate();
    bool CheckLine();
    void ShowDescriptions();
    // The purchase order of fields 1 and 2 into `header`; false when it does
    // not exist.
    bool ReadOrder(TStrList &header);
    QString OrderKey();
    // The top, in the main window's area, of a window right below field 3's
    // row; negative when the row cannot be placed.
    int TopBelowNumberRow();
};

// Binds "TOntvMut" as the edit window of ONTVNG (the main window's
// "&Ontvangen Producten" opens it by that name).
void BindGoodsReceiptWindowClasses();
