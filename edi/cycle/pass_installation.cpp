#include "edi/cycle/pass_installation.h"

#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/processing_log.h"
#include "edi/cycle/receive_step.h"
#include "edi/cycle/received_readers.h"
#include "edi/cycle/send_checks.h"
#include "edi/cycle/sms_alerts.h"
#include "edi/florecom_order_queries.h"
#include "edi/florecom_order_keys.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "masters/delivery_note_numbers.h"
#include "masters/relation_import.h"
#include "masters/system_settings.h"

void InstallMessageProcessingSteps()
{
    TEdiPassSteps &steps = PassSteps();
    steps.movePendingMessages = MovePendingMessages;
    steps.deleteOldEdiMessages = DeleteOldEdiMessages;
    steps.deleteOldFlorecomOrders = DeleteOldFlorecomOrders;
    steps.checkSentMessages = [](TEdiPassContext &context) { CheckSentMessages(context); };
    steps.checkAperakTimeout = CheckAperakTimeout;
    steps.checkAperakErrors = CheckAperakErrors;
    steps.translateReceivedMessages = TranslateReceivedMessages;
    steps.raiseAlerts = RaiseAlerts;
    // Whether the FlorEcom pass answers handled orders (setting 100) and
    // books accepted ones into sales orders (101): read once per pass, for
    // both steps.
    steps.orderResponseSwitches = [](bool &makeResponses, bool &bookOrders) {
        GetOrderResponseSwitches(nullptr, makeResponses, bookOrders);
    };
    // Orders waiting to be reviewed light the FlorEcom light.
    steps.hasUnhandledFeOrders = [] {
        const bool stop = false;
        bool currentCompany = false;
        return HasUnhandledFeOrders(nullptr, nullptr, stop, currentCompany);
    };
    // After each pass, as at start-up: a series for FloraHolland and Rhein
    // Maas when the auction has none left (Drevon, without messages).
    steps.fetchDeliveryNoteNumbersIfNeeded = [](TEdiPassContext &context) {
        FetchDeliveryNoteNumbersIfNeeded(context.mainWindow);
    };

    // The received FlorEcom orders, in the order a pass opens them: after the
    // company, before the settings.
    QStringList &tables = PassTableNames();
    if (!tables.contains(QStringLiteral("FEORD"))) {
        const int at = int(tables.indexOf(QStringLiteral("BEDRF"))) + 1;
        tables.insert(at, QStringLiteral("FEORDRC"));
        tables.insert(at, QStringLiteral("FEORDL"));
        tables.insert(at, QStringLiteral("FEORDS"));
        tables.insert(at, QStringLiteral("FEORDC"));
        tables.insert(at, QStringLiteral("FEORDR"));
        tables.insert(at, QStringLiteral("FEORD"));
    }

    // The received orders' wider keys in a data directory of an older version.
    RegisterFlorecomOrderConversions(VersionConversions());

    SetCompanyEdiLogDirProvider([](const QString &company) { return GetCompanyEdiLogDir(nullptr, company); });

    InstallReceivedMessageReaders();

    TReceiveImports &imports = ReceiveImports();
    if (!imports.relations) {
        imports.relations = [](TEdiPassContext &context) { ImportRelationsFile(context.worker); };
    }
}
