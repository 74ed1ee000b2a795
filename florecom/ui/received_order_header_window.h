#pragma once

// TFEOrdkMut: the header window of the received FlorEcom orders (FEORD), a
// header-and-lines window (TAlgKop) whose lines window is TFEOrdrTbl
// (received_order_lines_window.h). The main window's "&FlorEcom-orders"
// opens it browsing, with the search of the company's received orders; a
// loaded order opens its lines at once.
//
// Beside "Bewaar", the lines and "Verwijder" the bar has "&Verwerken" (save,
// then the message processor's FlorEcom pass through the main window's hook
// FeOrderProcessingHook, then the order's stock booked once, then the
// window cleared; hidden with package option 62 "J", where the received
// orders go to another program instead) and "&Afdrukken" (save, then the
// order's print). The rules that need no widget are in
// florecom/received_order_header.h.
//
// The clock of the reaction countdown can be set (tests); by default it is
// the system's.
//
// Window thread only. The worker is owned by its window.

#include "core/lists.h"
#include "windows/ui/header_lines.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

class QPushButton;

class TFEOrdkMut : public TAlgKop {
    Q_OBJECT

public:
    // The save kinds of the two buttons.
    enum TSaveKind { kPlainSave = 0, kProcess = 10, kPrint = 11 };

    TFEOrdkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
               const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TFEOrdkMut() override;

    // ---- the framework's operations ----
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void CloseHelper() override;
    void Save() override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;
    bool CreateLinesWindow(int mode) override;
    void LinesClosed(QWidget *sender, const TStrList &headerValues, int mode) override;
    // The order's identification may be clicked whatever the current field
    // holds: from there the grower looks up another order.
    bool ClickAlwaysAllowed(int field) const override;
    // Passed on only once the window is built.
    void FormActivate() override;

    // ---- its own operations ----
    void ShowOrderState();
    void ShowDeadlineCountdown();
    // The FlorEcom pass; false when it did not run.
    bool RunFlorEcomProcessing();
    void ShowRelation(int field);
    void ArrangeFields();
    void PrintReceivedOrder();
    void ProcessButtonClick();
    void PrintButtonClick();
    // The failing line's number, or 0.
    int BookOrderStock();

    QPushButton *ProcessButton() const { return m_processButton; }
    QPushButton *PrintButton() const { return m_printButton; }
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime Now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    // The header list of the window (item N = field N).
    TStrList HeaderList();
    const QString &DefaultAuction() const { return m_auction; }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void DeclareLayout(bool handHeld, bool exportTab);
    void AddBottomButtons();
    void RunWithSaveKind(QPushButton *button, int kind);
    void CompanyIfBlank();
    int Steps(int field, int steps) const;
    // Field 2: the order typed or chosen; -1 keeps the cursor.
    int OrderIdExit();
    QPoint FieldPoint(int field);

    QString m_auction;
    QString m_location;
    QPushButton *m_processButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPointer<TAlgChldVen> m_relationWindow;
    std::function<QDateTime()> m_clock;
    int m_saveKind = kPlainSave;
    // The header as the window read it (or last saved it): a save writes
    // only what differs from it, so the stamps another workstation wrote
    // meanwhile stay. Empty while no order is shown.
    TStrList m_loadedHeader;
};

// Binds "TFEOrdkMut" as the edit window of FEORD (the main window's
// "&FlorEcom-orders" opens it by that name).
void BindReceivedOrderWindowClasses();
