#pragma once

// The receive step of the processing pass: everything other programs and
// sites left for the grower. Under the lock items "EDIVERWERKEN_MAIN" (the
// whole step) and "EDIVERWERKER_BZG" (imports and readers) it runs, in this
// order: the central-mailbox import, the text imports (relations, products,
// packaging), the sales-order and order-line imports with the printing or
// queueing of the imported orders, the web-shop orders, and the EDIFACT
// readers of the receive folder R:
//
//   day statements   (PRICAT)  R          -> Verwerkt | Checking | Ongeldig
//   acknowledgements (APERAK)  Checking   -> Verwerkt | Checking | Ongeldig
//   relation data    (PRODAT)  Checking   -> Verwerkt | Checking | Ongeldig
//   FlorEcom orders  (ORDERS)  Checking   -> Verwerkt | Onbekend | Ongeldig
//
// then the stock import. A reader that fails stops the later readers.
//
// The readers and imports belong to the subsystems that own their data; each
// registers itself here. A reader that is not registered yet is passed over
// with a log line, so its files stay where they are (in R for the day
// statements) until it exists. Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

struct TEdiPassContext;

enum class TReceivedMessageKind { DayStatements = 0, Acknowledgements = 1, RelationData = 2, FlorecomOrders = 3 };

// What a reader is given and gives back.
struct TReceiveReaderCall {
    TEdiPassContext *context = nullptr;
    QString companyNumber;
    // "+B+M+L+" when the pass is interactive, "+B+L+" otherwise; the
    // FlorEcom order reader gets "BDR_VW=I" behind it.
    QString options;
    QString folder;  // read with the mask "*"
    QString processedFolder;
    QString otherKindFolder;
    QString invalidFolder;
    int files = 0;
    int messages = 0;
    // The FlorEcom order reader: the orders it stored (a message it refused,
    // or one without lines, stores none). -1: not counted.
    int storedOrders = -1;
};

struct TReceivedMessageReader {
    // Runs the reader over the folder; false when it could not be made or
    // failed.
    std::function<bool(TReceiveReaderCall &call)> read;
    // After a successful read with messages: the day-statement comparison,
    // the acknowledgement export and mails.
    std::function<void(const TReceiveReaderCall &call)> afterRead;
};

// Installs (or, with an empty reader, removes) the reader of a kind.
void RegisterReceivedMessageReader(TReceivedMessageKind kind, TReceivedMessageReader reader);
// Whether a reader of the kind is installed.
bool HasReceivedMessageReader(TReceivedMessageKind kind);

// The imports before the readers; an empty one is skipped.
struct TReceiveImports {
    std::function<void(TEdiPassContext &)> centralMailbox;
    std::function<void(TEdiPassContext &)> relations;
    std::function<void(TEdiPassContext &)> products;
    std::function<void(TEdiPassContext &)> packaging;
    // Fill the print list and the queue list (company number followed by
    // order number).
    std::function<void(TEdiPassContext &, QStringList &printList, QStringList &queueList)> salesOrders;
    std::function<void(TEdiPassContext &, QStringList &printList)> orderLines;
    // Prints and queues the imported orders (the delivery-note print job
    // installs it); called only while the automatic order import of the
    // system settings (INSTEL field 87) is on. False when it did not print,
    // queue or export all it was given: the step then counts as failed.
    std::function<bool(TEdiPassContext &, QStringList &printList, QStringList &queueList)> printImportedOrders;
    std::function<void(TEdiPassContext &)> stockImport;
};
TReceiveImports &ReceiveImports();

// The step; true when at least one reader ran successfully and the step
// neither failed nor was aborted. Sets context.errorFlag when it failed or
// was aborted.
bool TranslateReceivedMessages(TEdiPassContext &context);
