#pragma once

// TFEOrderExporter: books the accepted lines of the received FlorEcom orders
// that were handled and answered into the grower's own sales orders (ORDER
// with its lines ORDREG, their sorting characteristics ORDSORT and cart
// loadings KARBEL), and stamps each received order converted (FEORD 31 "J").
//
// Lines of one received order share a sales order when their departure
// date and time, cart type, delivery place (DP), transhipment place (HC) and
// seller (SE) are the same. When the buyer's relation asks for it (FEORD 27
// "V") the user is offered each not yet printed sales order of the buyer and
// departure date that fits, through the choice service; a line that joins a
// sales order takes that order's auction, location and delivery key.
//
// An order is the unit of work: it is converted as a whole and stamped as
// soon as it is done, so a run that is stopped (the caller's stop flag or
// the progress display's cancel, read before every order) leaves no order
// half converted and never converts an order twice. The header totals of a
// sales order get the carts and layers of the lines this run wrote for it,
// once per received order.
//
// Logic only (QtCore): questions and messages go through the interaction
// service; the pass step reports through the pass's busy worker. Window
// thread only, inside the processing pass that holds "FLORECOM_VERWERKER".

#include "core/tables/table_list.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QObject;
class TBusyWorkerLog;
class TDbfTb;
class TStrList;
struct TEdiPassContext;

// One sales order that the lines of the current received order chose, with
// the values later lines must match to join it, and the order's own auction,
// location and delivery key that every line joining it is written with.
struct TOrdSamenvoegInfo {
    QString orderNumber;   // ORDER 2
    QString dpId;          // party slot 1 of the line
    QString hcId;          // party slot 5
    QString cartType;      // FEORDR 20
    QString departureDate; // FEORDR 80 as "yyyymmdd", padded to 8
    QString departureTime; // FEORDR 81, padded to 5
    QString seRelation;    // relation of party slot 2, empty when none
    QString auctionCode;   // 6 characters
    QString location;      // 1 character
    QString dateTimeKey;   // ORDER 21 + hours and minutes of ORDER 24

    bool Matches(const TOrdSamenvoegInfo &other) const;
};

class TFEOrderExporter {
public:
    // Reads the cart split switch (package option 46 "J").
    TFEOrderExporter();
    ~TFEOrderExporter();
    TFEOrderExporter(const TFEOrderExporter &) = delete;
    TFEOrderExporter &operator=(const TFEOrderExporter &) = delete;

    // Converts the current company's eligible orders. `owner` owns the
    // questions, `progress` gets the progress texts (either may be none).
    // True when the run completed; false when it was stopped or failed.
    bool Run(QObject *owner, TBusyWorkerLog *progress, int mode, bool &stopFlag);

    bool CartSplitSwitch() const { return m_cartSplitSwitch; }

    // What one received line wrote.
    struct TWrittenLines {
        QStringList lineNumbers;
        double carts = 0;
        double layers = 0;
    };

private:
    bool ConvertCompanyOrders(bool &stopFlag);
    enum class TOrderOutcome { Converted, Refused, Failed };
    // Refused: a line's numbers do not fit a sales-order line; nothing was
    // written and the order stays to be converted. Failed: the order could
    // not be converted completely. Both are reported.
    TOrderOutcome ConvertOrder(const QString &company, const QString &orderId, const QString &buyerEan,
                               const TStrList &header, const QStringList &lineNumbers);
    const TOrdSamenvoegInfo *FindRunOrder(const TOrdSamenvoegInfo &values) const;
    bool AskEarlierSalesOrder(const QString &buyer, TOrdSamenvoegInfo &values);
    bool CreateSalesOrderHeader(const TStrList &header, const TStrList &line, const QString &buyer,
                                const QString &lineKey, TOrdSamenvoegInfo &values);
    TWrittenLines ConvertOrderLine(const TStrList &header, const TOrdSamenvoegInfo &target, const QString &buyer,
                                   const QString &orderKey, const QString &lineNumber);
    void ApplyCartCounts(const TWrittenLines &written, const QString &orderNumber);
    void AddWrittenCartsToOrderTotals(const QString &orderNumber, const QStringList &lineNumbers);
    void Log(const QString &text);

    TDbfTb *Table(int tableId) const;

    bool m_cartSplitSwitch = false;
    TDbList m_tables;
    QObject *m_owner = nullptr;
    TBusyWorkerLog *m_progress = nullptr;
    int m_mode = 0;
    // The sales orders chosen for the current received order.
    std::vector<TOrdSamenvoegInfo> m_runOrders;
};

// The pass step: a TFEOrderExporter over the pass's worker and stop flag.
bool BookFeOrders(TEdiPassContext &context);

// The texts of the conversion.
inline const char *const kFeConversionFailed = "Exporteren Florecom orders is mislukt.";
inline const char *const kFeConversionTablesFailed =
    "Exporteren Florecom orders is mislukt. Tabellen konden niet worden geopend.";
inline const char *const kFeConversionNothingFound = "Geen FlorEcom-Orders Gevonden met de juiste Status";
inline const char *const kFeEarlierOrderCaption =
    "Let op, gevonden order vertrekt eerder dan opgegeven bij deze order. ";

// Installs the mode-6 step bookFeOrders into the processing pass (which
// reads system settings 100 and 101 itself). Calling it again changes
// nothing.
void InstallFlorecomOrderConversion();
