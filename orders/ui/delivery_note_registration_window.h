#pragma once

// TOrdRRegistrTbl: the registration of delivery-note lines
// ("Orderregistratie - Aanvoerbriefregels"): per unpaid lot of the
// selection (answers 13, 42 and 59 of the question window) what the auction
// made of it, its payment status, and the split of an overbid lot into two
// lines. The rows and their rules are orders/order_registration.h; this
// class lays them out in the grid (the upper buffer, the visible rows and
// the lower buffer are the list's rows in order) and saves them back.
//
// F1 (and the search of the delivery-note number) shows the day statements
// of the row's delivery note, F2 (and the search of the order number) opens
// the row's order. The day-statement lines window is installed by the part
// of the program that keeps the day statements (DayStatementWindowHook);
// without one a message says it is not available.
//
// OpenOrderRegistration is what the question window's order-registration
// function calls: the invoices for sales method "FAC", else this list, whose
// report after a save recomputes the payment status of every order in a
// busy window.
//
// Owned by its child window. Window thread only.

#include "windows/ui/table_browse.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QPushButton;

namespace order_registration {
struct TRegistrationRow;
}

class TOrdRRegistrTbl : public TAlgTbl {
    Q_OBJECT
public:
    TOrdRRegistrTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &answers, quint16 kindWord,
        const QString &caption, int left, int top, TBrowseChosen onChosen);

    bool DefineColumns();
    bool LoadRows();
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void RowColours(TTblRegel &row) override;
    bool SaveAll() override;
    bool EditorKeyDown(QKeyEvent *event) override;

    // "&Splits partij": a copy of the current row's lot below it.
    void SplitLotClick();
    // The day statements of the row's delivery note; the order of the row.
    void ShowDayStatements(int row);
    void OpenOrder(int row);

    // The list's rows in order (every buffered row read).
    std::vector<order_registration::TRegistrationRow> AllRows();
    // Logical row n (from 1) of the list.
    order_registration::TRegistrationRow RowAt(int n);
    QPushButton *SplitButton() const { return m_splitButton; }
    TAlgChldVen *AttachedWindow() const { return m_attached.data(); }

    // Columns (0-based).
    static constexpr int kOrderColumn = 0;
    static constexpr int kAuctionColumn = 1;
    static constexpr int kSalesMethodColumn = 2;
    static constexpr int kDateColumn = 3;
    static constexpr int kLetterColumn = 4;
    static constexpr int kVersionColumn = 5;
    static constexpr int kStatusColumn = 6;
    static constexpr int kDescriptionColumn = 7;
    static constexpr int kFirstSortColumn = 8; // S1-S4, P1-P3, K1, K2
    static constexpr int kPackagesColumn = 17;
    static constexpr int kUnitsColumn = 18;
    static constexpr int kTotalColumn = 19;
    static constexpr int kPriceColumn = 20;
    static constexpr int kPackagingColumn = 21;
    static constexpr int kQualityColumn = 22;
    static constexpr int kCartsColumn = 23;
    static constexpr int kLayersColumn = 24;
    static constexpr int kThirdCountColumn = 25;
    static constexpr int kRemarkColumn = 26;
    static constexpr int kMarkColumn = 27;
    static constexpr int kOrderKeyColumn = 28;
    static constexpr int kLineNumberColumn = 29;
    static constexpr int kProductColumn = 30;
    static constexpr int kLoadedUnitsColumn = 31;
    static constexpr int kLoadedPackagesColumn = 32;
    static constexpr int kLastStatusColumn = 33;
    static constexpr int kSortCodesColumn = 34;
    static constexpr int kSourceLineColumn = 35;
    static constexpr int kShownColumns = 27;

    // Opens the day-statement lines window (caption "Bekijk Dagafschriften")
    // for the answers at the top; none when it could not be opened.
    using TDayStatementWindow
        = std::function<TAlgChldVen *(QWidget *owner, QWidget *maker, const QStringList &answers, int top)>;
    static TDayStatementWindow &DayStatementWindowHook();

private:
    void ReadRowInto(const order_registration::TRegistrationRow &row, int gridRow);
    order_registration::TRegistrationRow RowOfGrid(int gridRow);
    void WriteLogical(int n, const order_registration::TRegistrationRow &row);
    void Attach(TAlgChldVen *window);

    QStringList m_answers;
    QPushButton *m_splitButton = nullptr;
    QPointer<TAlgChldVen> m_attached;
};

// Opens the list of delivery-note lines for the answers; none when it could
// not be opened.
TAlgChldVen *OpenDeliveryNoteLineRegistration(QWidget *owner, QWidget *maker, const QStringList &answers,
    int left, int top, TBrowseChosen onChosen);

// The question window's order registration (its function 37): answer 59
// "FAC" opens the invoices, any other the delivery-note lines, whose report
// after a save runs RecomputeOrderPaymentStatusInBusyWindow.
TAlgChldVen *OpenOrderRegistration(QWidget *owner, QWidget *maker, const QStringList &answers, int left,
    int top);

// Recomputes the payment status of every order ("Orderstatus doorvoeren...
// "); on a screen its progress shows in a busy window over the owner.
bool RecomputeOrderPaymentStatusInBusyWindow(QWidget *owner);
