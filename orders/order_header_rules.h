#pragma once

// The rules of the order header window (TOrdkMut, orders/ui/order_header_window.h)
// without a widget: what happens when a field of an ORDER record is left
// (FieldExit), which search a field asks for (FieldSearch) and what a choice
// from a search does (ReceiveChoice), with the routines they share: the
// buyer defaults, the buyer found by an administration number, the delivery
// and auction dates, applying a template order, the "changed after sending"
// test, the descriptions and the send-status text.
//
// Fields are ORDER field numbers. The rules read and write them through a
// TOrderHeaderView, which the window implements over its field rows and a
// test over a plain list. Tables come from the window's own table list; a
// table that is not in the list counts as holding nothing (a lookup in it
// fails). Messages and questions go through the interaction service
// (core/message_windows.h), so the rules run headless in tests.
//
// Remembered values: the value a field had when it was last accepted or
// loaded (template, buyer, transporters, auction code, sales method,
// delivery date, consignor). A rule that compares with them treats only a
// real change as a change, so leaving a field unchanged keeps what was
// derived from it.
//
// Window thread only.

#include "core/colour.h"
#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;
class TDbList;
class TDbfTb;

// What the rules need of the window that shows the header.
class TOrderHeaderView {
public:
    virtual ~TOrderHeaderView() = default;
    // The text of an ORDER field as the window holds it; empty for a field
    // the window does not show.
    virtual QString FieldText(int field) const = 0;
    virtual void SetFieldText(int field, const QString &text) = 0;
    virtual QString FieldDescription(int field) const = 0;
    virtual void SetFieldDescription(int field, const QString &text) = 0;
    // The colour of a description text (the send status beside the order
    // number).
    virtual void SetDescriptionColour(int field, TColor colour) = 0;
    // Loads the record the ORDER table stands on into the fields; the rules
    // remember the loaded values afterwards.
    virtual void LoadOrder(TDbfTb &orders) = 0;
    // The buyer's memo text (RELMEMO) shown as the buyer field's hint in a
    // pale yellow editor; empty: no memo, the normal colour.
    virtual void ShowBuyerMemo(const QString &memo) = 0;
};

namespace order_header {

// The check modes of FieldExit: Enter on the field, and the completion
// check before a save, before the lines open and when another field is
// clicked.
inline constexpr int kExitEnter = 1;
inline constexpr int kExitCheck = 2;

// The search modes of FieldSearch.
inline constexpr int kSearchRefused = 1; // Enter on a refused value
inline constexpr int kSearchTab = 2;
inline constexpr int kSearchName = 10; // F2, "N"
inline constexpr int kSearchFH = 11; // F3, "F"
inline constexpr int kSearchPlantion = 12; // F4, "P"
inline constexpr int kSearchRheinMaas = 13; // F5, "R"
inline constexpr int kSearchAcknowledgement = 14;

// The five auctions the rules know by code.
inline const QString kAuctionFH = QStringLiteral("FH    ");
inline const QString kAuctionVBA = QStringLiteral("VBA   ");
inline const QString kAuctionVON = QStringLiteral("VON   ");
inline const QString kAuctionVRM = QStringLiteral("VRM   ");

// The send status beside the order number: its text and colour by the
// letter of ORDER field 40 ("*" and "X" depend on whether the auction's
// error acknowledgement is found).
struct TSendStatusText {
    QString text;
    TColor colour = 0;
};
TSendStatusText SendStatusText(const QString &letter, bool acknowledgementFound);

// True for the letters of an order that was queued, sent or acknowledged:
// a watched change then marks it "Z".
bool IsSentStatus(const QString &letter);

// The ORDER fields compared with the stored order by the "changed after
// sending" test.
inline const std::vector<int> kWatchedFields { 4, 5, 6, 8, 11, 13, 14, 17, 18, 19, 35, 43, 44, 49 };

// The fields a template does not pass on (blanked in the order); field 39
// is left as it is.
bool IsFieldKeptFromTemplate(int field);

// The key of the order the program is started for ("ORDER=" value): the
// company of its first three characters and the order number of the next
// six, leading zeros dropped and right-aligned in six.
QStringList OrderStartKey(const QString &orderText);

} // namespace order_header

struct TOrderHeaderSwitches {
    bool quickSearch = false; // package switch 51: relation quick search
    bool employeeRequired = false; // the company demands an employee
    bool handHeld = false; // the hand-held layout
    bool keepAuctionDate = false; // package switch 39: the delivery date leaves the auction date
    bool searchWithLines = false; // package switch 3: order search with the lines beside
    bool invoiceButton = false; // package switch 8
};

struct TOrderRememberedValues {
    QString templateNumber; // 3
    QString buyer; // 4
    QString transporter1; // 5
    QString transporter2; // 6
    QString auction; // 13
    QString salesMethod; // 14
    QString deliveryDate; // 18
    QString consignor; // 72
};

// What a field's rule decided: accepted or not, and how many positions the
// cursor moves on when accepted (2 skips the next field).
struct TFieldExitResult {
    bool accepted = true;
    int advance = 1;
};

// The search a field asks for; the window opens it.
struct TOrderSearch {
    enum class Kind {
        None, // nothing to search (the window beeps)
        Record, // the record search of a table, optionally filtered
        QuickSearch, // the relation quick search (TzfrmRelatie)
        Calendar, // the date chooser
        OrderWithLines, // the order search with the lines of the highlighted order
        Acknowledgement, // the error acknowledgement of the order
    };
    Kind kind = Kind::None;
    int tableId = 0;
    // The index as the table names it: RELATIE and ORDER by the number of
    // their tag ("RELATIE31"), other tables by position.
    int indexNumber = 1;
    int filterField = 0; // 0: no filter
    QString filterValue;
    QString startText;
    int descriptionField = 0; // the field the search shows as description
    int quickKind = 0; // quick search: 1 buyers, 2 consignors
    int quickKey = 0; // quick search: the search-key item
    QString calendarStart; // calendar: the start date
    // Acknowledgement: found or not and its letter.
    bool acknowledgementFound = false;
    QString letterNumber;
    QString letterVersion;
};

class TOrderHeaderRules {
public:
    TOrderHeaderRules(QObject *owner, TOrderHeaderView &view, TDbList &tables);

    // Reads the switches of the package, the company and the global
    // settings (once, when the window is made).
    void ReadSwitches();
    TOrderHeaderSwitches &Switches() { return m_switches; }
    TOrderRememberedValues &Remembered() { return m_remembered; }
    const TOrderRememberedValues &Remembered() const { return m_remembered; }
    // After loading an order: the remembered values from its fields.
    void RememberLoadedValues();
    void ForgetRememberedValues();
    // The order the window holds as loaded (blank: none).
    void SetLoadedOrder(const QString &company, const QString &number);

    // ---- leaving a field ----
    // The common steps (blank company, location, exit-check status and
    // order switch get their defaults; a watched change of a sent order
    // makes field 40 "Z"; the descriptions are refreshed), then the field's
    // own rule.
    TFieldExitResult FieldExit(int field, int mode);
    // The fields an order must have filled, by its sales method, template
    // flag and the employee switch.
    std::vector<int> RequiredFields() const;

    // ---- shared routines ----
    void ApplyBuyerDefaults();
    void DeriveOrderDates();
    bool ApplyTemplateOrder(const QString &templateNumber);
    void SetConsignorAdminNumber(const QString &auction);
    bool IsChangedAfterSending();
    void RefreshHeaderDescriptions();
    void ShowOrderSendStatus(const QString &letter, const QString &orderNumber);
    // The first line of the order with send status "X" or "*" gives the
    // delivery note; true when the auction's acknowledgement record of it
    // is found.
    bool FindOrderAcknowledgement(QString &letterNumber, QString &letterVersion);
    // Who looks up the auction's acknowledgement of a delivery note (letter
    // number, letter version): the message processing, installed by the
    // window. Without one no acknowledgement is found.
    using TAcknowledgementFinder = std::function<bool(const QString &letterNumber, const QString &letterVersion)>;
    void SetAcknowledgementFinder(TAcknowledgementFinder finder) { m_acknowledgementFinder = std::move(finder); }

    // ---- searches ----
    // Which search the field asks for in the mode; `oneOrder` for a window
    // that serves one order (its order number has no search). In mode 1 the
    // field is emptied first.
    TOrderSearch FieldSearch(int field, int mode, bool oneOrder);
    // A choice for the field: `table` stands on the chosen record (none from
    // the quick search, which hands over the relation number as `value`).
    // Answers whether the window is to be marked changed. FieldExit in mode
    // 1 follows in the window.
    bool ReceiveChoice(int field, TDbfTb *table, const QString &description, const QString &value,
        bool fromQuickSearch);

    // ---- state ----
    QString Company() const;
    // The auction (6 characters) and location (1) of field 13.
    QString Auction() const;
    QString Location() const;
    // True when the order of fields 1 and 2 is stored in ORDER.
    bool OrderIsStored();
    // The stored order's field; empty when it is not stored.
    QString StoredField(int field);

private:
    QString Text(int field) const;
    void Set(int field, const QString &text) { m_view.SetFieldText(field, text); }
    void Describe(int field, const QString &text) { m_view.SetFieldDescription(field, text); }
    TDbfTb *Table(int tableId) const;
    // Positions the table on the record of the key on index 1; false when
    // there is none. The table's index is given back.
    bool Find(int tableId, const QStringList &key);
    bool Find(TDbfTb *table, const QStringList &key);
    // Find, then the description field of the record into the field's
    // description (cleared when not found). A filter field must hold the
    // filter value.
    bool Lookup(int field, int tableId, const QStringList &key, int descriptionField, int filterField = 0,
        const QString &filterValue = QString());
    QString RelationField(const QString &relation, int field);
    QString PaddedRelation(const QString &text) const;
    QString PaddedOrderNumber(const QString &text) const;
    QString ChoiceText(const QString &list, const QString &code);

    TFieldExitResult OrderNumberExit();
    TFieldExitResult BuyerExit();
    TFieldExitResult TransporterExit(int field);
    TFieldExitResult AdminNumberExit();
    TFieldExitResult AuctionExit();
    TFieldExitResult SalesMethodExit();
    TFieldExitResult DateExit(int field);
    TFieldExitResult CartTypeExit();
    TFieldExitResult ConsignorExit();
    void NewOrderDefaults();
    void SetDate(int field, const QString &displayDate);
    void SetDefaultDeliveryTime();
    void OfferTransporterRemarks(const QString &transporter);
    void SetAuctionCode(const QString &code);
    QString NextAuctionDateFrom(const QString &dateText);
    bool HasLetterType(bool warn);
    void BuyerDefaultsByAdminNumber(const QString &matchedAuctionCode);

    QObject *m_owner;
    TOrderHeaderView &m_view;
    TDbList &m_tables;
    TOrderHeaderSwitches m_switches;
    TOrderRememberedValues m_remembered;
    // Which index the last record search of field 8 used (for the choice).
    int m_adminSearchIndex = 5;
    int m_consignorAdminSearchIndex = 5;
    // The order last loaded into the window: leaving the order number
    // unchanged does not load it again over what was typed.
    QString m_loadedCompany;
    QString m_loadedNumber;
    TAcknowledgementFinder m_acknowledgementFinder;
};
