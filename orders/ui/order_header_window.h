#pragma once

// TOrdkMut: the window of a sales-order header (for clock sales also the
// header of the auction delivery note) over ORDER, in its normal layout or
// the hand-held one. A header-and-lines worker (TAlgKop): "Bewaar" stores
// and stays, Enter on the last field stores and goes on to the lines, the
// bottom bar has "&Belading", "Afleverbon", "Factuur Afdrukken" (package
// switch 8), "Prognose" and "EKT", each of which stores first.
//
// The field rules are TOrderHeaderRules (orders/order_header_rules.h); this
// class is their view and opens the searches they ask for. Headers are
// stored only through WriteOrderRecord (orders/order_routines.h).
//
// Open mode 0 browses and enters any number of orders; any other mode
// serves the one order of the key and closes after its save (not after
// "&Belading"). In a window of one order the buttons "Afleverbon",
// "Factuur Afdrukken", "Prognose" and "EKT" do their action and then close;
// an action that this build does not have yet says so and the window stays.
//
// The lines window, the cart loading, the delivery docket, the invoice
// print, the sales forecast and the EKT message belong to other parts of
// the program: each is reached through a hook (TOrderWindowHooks) that the
// part installs; without it the window says in Dutch that the action is not
// available and keeps the order as stored.
//
// Window thread only. The worker is owned by its window.

#include "orders/order_header_rules.h"
#include "windows/ui/header_lines.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QPushButton;
class QToolButton;
class TzfrmRelatie;

// The parts of the program the order window reaches without linking them:
// each hook gets the window's worker and the header list (item N = ORDER
// field N) and answers whether it started its window or job. An empty hook
// means the part is not in this build.
struct TOrderWindowHooks {
    using THook = std::function<bool(class TOrdkMut &worker, const TStrList &header, int mode)>;
    THook openLines; // the order lines window (mode 1 edit, 2 delete, 4 photo column)
    THook openCartLoading; // the cart loading (mode 1)
    THook printDeliveryDocket; // the delivery docket of the one order
    THook printInvoice; // the invoice; writes the invoice number into field 27
    THook showSalesForecast; // the sales forecast of the buyer for the week of the order date
    THook createEktMessage; // the EKT (CLOCKT) message of the order
    // The order search with the lines of the highlighted order below it (the
    // search the field asked for, the screen point, the tag and the index
    // position); empty: the plain record search takes its place.
    std::function<bool(class TOrdkMut &worker, const TOrderSearch &search, QPoint point, int tag, int indexNr)>
        openOrderSearchWithLines;
};
TOrderWindowHooks &OrderWindowHooks();

// What the order window says when a part is not in this build.
inline constexpr const char *kLinesNotAvailable
    = "Het venster met de orderregels is in deze versie nog niet beschikbaar. De orderkop is bewaard.";
inline constexpr const char *kActionNotAvailable = " is in deze versie nog niet beschikbaar. De order is bewaard.";

class TOrdkMut : public TAlgKop, public TOrderHeaderView {
    Q_OBJECT

public:
    // The button kinds of the bottom bar.
    enum TButtonKind { kNoButton = 0, kCartLoading = 10, kDeliveryDocket = 11, kInvoice = 12, kForecast = 13, kEkt = 14 };

    TOrdkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TOrdkMut() override;

    TOrderHeaderRules &Rules() { return *m_rules; }

    // ---- the record worker's operations ----
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void FormActivate() override;
    void Save() override;
    void Delete() override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;
    bool EditorKeyDown(MutItem *editor, QKeyEvent *event) override;
    void OpenLines(int mode) override;
    bool CreateLinesWindow(int mode) override;
    void LinesClosed(QWidget *sender, const TStrList &headerValues, int mode) override;
    // The lines window of the order in the mode, made by `open` (the lines
    // window's own opener, orders/ui/order_lines_window.h).
    bool OpenLinesWindowWith(int mode, const std::function<TAlgChldVen *(const TLinesRequest &)> &open);

    // ---- the order header as the rules see it ----
    QString FieldText(int field) const override;
    void SetFieldText(int field, const QString &text) override;
    QString FieldDescription(int field) const override;
    void SetFieldDescription(int field, const QString &text) override;
    void SetDescriptionColour(int field, TColor colour) override;
    void LoadOrder(TDbfTb &orders) override;
    void ShowBuyerMemo(const QString &memo) override;

    // ---- the bottom bar ----
    // Runs a button of kinds 10 to 14 as a click does.
    void RunButton(int kind);
    QPushButton *Button(int kind) const;
    int StartKind() const { return m_startKind; }
    // The header list of the window (item N = field N).
    TStrList HeaderList();
    // The quick search this window opened, while it lives.
    TzfrmRelatie *QuickSearch() const;
    // The colour of the send status text beside the order number.
    TColor StatusColour() const { return m_statusColour; }
    QString BuyerHint() const { return m_buyerHint; }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void DeclareLayout(bool handHeld);
    void AddBottomButtons(bool handHeld);
    void AddSmallButtons();
    void PlaceTimesBesideDates();
    void SmallButtonClick(int field, int mode);
    bool StartSearch(const TOrderSearch &search, int field);
    int PositionAfter(int field, const TFieldExitResult &result, int mode);
    // After a check that stopped at position p: a required field still blank
    // there is named in a message, so the user knows why nothing happened.
    void SayMissingField(int p);
    void FollowUp(int kind);
    // The follow-up of a button; false when it could not run.
    bool RunFollowUp(int kind);
    void ShowOrderFieldHelp(int field);
    bool RunHook(const TOrderWindowHooks::THook &hook, const QString &what, int mode);
    void CloseSoon();
    void TimerTick();

    std::unique_ptr<TOrderHeaderRules> m_rules;
    TOnChosen m_onChosen;
    int m_startKind = 3;
    int m_buttonKind = kNoButton;
    QTimer m_timer;
    std::vector<std::pair<int, QPushButton *>> m_buttons;
    QPointer<TzfrmRelatie> m_quickSearch;
    QString m_buyerHint;
    TColor m_statusColour = 0;
    bool m_closeAfterSave = false;
};

// Binds "TOrdkMut" in the edit-class registry.
void BindOrderWindowClasses();

// A document window that the order window started (its output choice, its
// preview) closes with the order window it belongs to. A window of one order
// closes by itself right after starting its action; its document stays.
void CloseWithOrderWindow(TOrdkMut &worker, QWidget *documentWindow);
