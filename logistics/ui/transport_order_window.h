#pragma once

// TTropMut: the transport-order window over TROP ("Transportopdracht"),
// with its lines on the tab "Regels" (TTroprTbl over TROPR) and the button
// "&Verzend", which saves the order, writes it as "to2.csv" beside the
// sender program of the system settings (field 106) and runs that program
// (logistics/transport_orders.h does the work).
//
// A blank number proposes the next one of the company counter "TRO"
// without taking it; a new order takes it when it is first written (at
// least the typed number). The lines are written with the header; a line
// without "GLN Leverancier" is not kept.
//
// Window thread only; the workers are owned by their window.

#include "logistics/transport_orders.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/table_browse.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QPushButton;

// The lines of the owner's transport order (key values 1 company, 2
// number). Columns: TROPR fields 3, 5-15, 24, 16-23; the line number is a
// hidden column.
class TTroprTbl : public TTblCtrl {
    Q_OBJECT
public:
    TTroprTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    // The owner writes the lines with its header (TTropMut::WriteRecord);
    // on their own (the question when they are left) through
    // TTropMut::SaveShownLines.
    bool SaveAll() override;
    void DeleteAll() override;

    // Every row of the grid as TROPR fields (items 1..24), with the line
    // numbers as loaded.
    TTransportOrderLines CollectLines();
    // After the owner wrote them: these are the stored lines now.
    void LinesStored(const TTransportOrderLines &lines);

    // The column of a TROPR field; -1 when it has none.
    static int ColumnOf(int field);
    static int FieldOf(int column);

private:
    QStringList m_loadedNumbers;
};

// "Fustbestelling muteren": the crate orders (TROPRF) of one transport-
// order line (key values: item 1 the line key, the header's key followed by
// the line number). Codes must be packaging codes of FUST.
class TTroprfTbl : public TTableBrowse {
    Q_OBJECT
public:
    TTroprfTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &lineKey);

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    // Every row with a code and a quantity stored by (line key, code); the
    // stored codes no longer shown are removed.
    bool SaveAll() override;
    const QString &LineKey() const { return m_lineKey; }

private:
    QString m_lineKey;
};

class TTropMut : public TAlgMut {
    Q_OBJECT
public:
    TTropMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;

    TTroprTbl *Lines() const;
    QPushButton *SendButton() const { return m_sendButton.data(); }
    // "&Verzend": validates and saves the order shown (asking when it
    // changed), then sends it; the order stays in the window. True when it
    // was sent.
    bool SendClick();
    // How the sender program is run (tests put their own in).
    std::function<bool(const QString &program, QString *error)> RunSender = RunTransportOrderSender;
    // Whether the order shown is not stored yet.
    bool IsNew() const { return m_new; }
    // "Selecteer" on a line (logical row from 1): the order is written
    // first (nothing happens when that fails or the line is not kept), then
    // the crate orders of the line open; an open crate-order window of
    // another line is closed first.
    bool OpenCrateOrders(int row);
    // The lines as shown written under the stored order shown (the lines'
    // own save, when they are left for another order); false for an order
    // that is not stored yet.
    bool SaveShownLines();
    TTroprfTbl *CrateOrders() const;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void CompanyIfBlank();
    bool CheckNumber();
    void ShowDescriptions();

    QPointer<QPushButton> m_sendButton;
    QPointer<TAlgChldVen> m_crates;
    bool m_new = false;
};

// Binds "TTropMut" in the edit-class registry (the main window's
// "T&ransportopdracht" opens it by that name).
void BindTransportOrderWindowClasses();
