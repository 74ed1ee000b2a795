/*
 * Supplies the receive step with four EDIFACT readers, each a lambda that runs later with the
 * folders and options of the pass in its call. The day-statement, acknowledgement and order
 * lambdas first test whether the tables or product lookups they need exist; if not, they log that
 * and return true with nothing read, so the step goes on and the files stay. Day statements are
 * read from one folder, while the other three go through ReadFolders, which may add the receive
 * folder itself. File and message counts travel back in the call, and the follow-up work after a
 * read hangs on afterRead.
 */
#include "edi/cycle/received_readers.h"

#include "core/app_services.h"
#include "core/invisible_busy_task.h"
#include "edi/cycle/aperak_booking.h"
#include "edi/cycle/aperak_export.h"
#include "edi/cycle/cycle_support.h"
#include "edi/cycle/florecom_intake.h"
#include "edi/cycle/pricat_booking.h"
#include "edi/cycle/prodat_booking.h"
#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The busy kind of the acknowledgement and relation-data readers.
constexpr int kReaderBusyKind = 24;

// Callers answer a false from here with true and untouched counts: tables that are not defined yet
// are no failure, and a failing reader would stop the readers after it.
bool TablesDefined(const TReceiveReaderCall &call, const QStringList &tables, const QString &what)
{
    if (DictionaryDefines(tables))
        return true;
    ReportMessage(2,
                  QStringLiteral("De %1 kunnen nog niet worden ingelezen (tabellen %2 niet gedefinieerd); de "
                                 "bestanden blijven in %3 staan.")
                      .arg(what, tables.join(QStringLiteral(", ")), QDir::toNativeSeparators(call.folder)),
                  call.context->worker);
    return false;
}

// Both the day-statement reader and FoldersToRead test this one list. They have to agree, because
// the other readers must look in the receive folder exactly when the day-statement reader does not
// pass files on.
QStringList DayStatementTables()
{
    return {QStringLiteral("DAGPTY"), QStringLiteral("DAGSCD"), QStringLiteral("DAGBUY"), QStringLiteral("BIMUT"),
            QStringLiteral("ORDER"),  QStringLiteral("ORDREG"), QStringLiteral("KARBEL")};
}

// The day-statement reader passes the other messages of the receive folder
// on into "Checking". While it is not installed they stay in the receive
// folder, so the readers below read that folder first and take from it only
// the files that hold their own messages.
QStringList FoldersToRead(const TReceiveReaderCall &call)
{
    QStringList folders;
    if (!HasReceivedMessageReader(TReceivedMessageKind::DayStatements) || !DictionaryDefines(DayStatementTables())) {
        // The call's folder is a subfolder of the receive folder: "R/Checking/" becomes
        // "R/Checking//..", which cleanPath reduces to "R". It also drops the closing slash, so
        // that is put back below.
        QString receive = QDir::cleanPath(call.folder + QStringLiteral("/.."));
        folders << receive + QLatin1Char('/');
    }
    folders << call.folder;
    return folders;
}

// Runs one reader over each folder in turn and leaves the totals in the call. The read argument
// gets the folder, the place for messages of another kind, whether to take only its own messages,
// and two counters to fill.
template <typename Read>
bool ReadFolders(TReceiveReaderCall &call, const Read &read)
{
    call.files = 0;
    call.messages = 0;
    for (const QString &folder : FoldersToRead(call)) {
        // In the receive folder the place for other kinds is that folder itself and only own
        // messages are taken, so files meant for another reader are not moved away. In "Checking"
        // the normal folder for other kinds applies.
        const bool receiveFolder = folder != call.folder;
        // Fresh counters for each folder, added up only after success: 2 files from the receive
        // folder and 3 from "Checking" give 5. When a folder fails, the later one is not read and
        // the totals hold just the folders before it.
        int files = 0;
        int messages = 0;
        if (!read(folder, receiveFolder ? folder : call.otherKindFolder, receiveFolder, files, messages))
            return false;
        call.files += files;
        call.messages += messages;
    }
    return true;
}

}  // namespace

void InstallReceivedMessageReaders()
{
    TReceivedMessageReader dayStatements;
    dayStatements.read = [](TReceiveReaderCall &call) {
        if (!TablesDefined(call, DayStatementTables(), QStringLiteral("dagafschriften (PRICAT)")))
            return true;
        TEdiPassContext &context = *call.context;
        return ReadPricatDirectory(context.mainWindow, context.worker, kReaderBusyKind, &context.abortFlag,
                                   call.messages, call.files, PlonixKwekerPricatFactory(), call.invalidFolder,
                                   call.otherKindFolder, call.processedFolder, QStringLiteral("*"), call.folder,
                                   call.options);
    };
    // Day statements that came in are compared with the sales orders at once
    // ("Controleren Dagafschriften"), as the menu's check does on request.
    dayStatements.afterRead = [](const TReceiveReaderCall &call) {
        // Without messages there is nothing new to compare, so the check is not started.
        if (call.messages <= 0) {
            return;
        }
        StartDayStatementCheck(call.context != nullptr ? call.context->mainWindow : nullptr, 1, QString(), QString());
        // Lets the window handle its waiting events before the step goes on.
        QCoreApplication::processEvents();
    };
    RegisterReceivedMessageReader(TReceivedMessageKind::DayStatements, std::move(dayStatements));

    TReceivedMessageReader acknowledgements;
    acknowledgements.read = [](TReceiveReaderCall &call) {
        if (!TablesDefined(call,
                           {QStringLiteral("APERAKR"), QStringLiteral("EDIDEF"), QStringLiteral("AANBRPR"),
                            QStringLiteral("ORDER"), QStringLiteral("ORDREG"), QStringLiteral("KARBEL"),
                            QStringLiteral("MEDE")},
                           QStringLiteral("bevestigingen (APERAK)")))
            return true;
        TEdiPassContext &context = *call.context;
        return ReadFolders(call, [&](const QString &folder, const QString &otherKind, bool onlyOwn, int &files, int &messages) {
            return ReadAperakDirectory(context.mainWindow, context.worker, kReaderBusyKind, &context.abortFlag,
                                       messages, files, PlonixKwekerAperakFactory(), call.invalidFolder, otherKind,
                                       call.processedFolder, QStringLiteral("*"), folder, call.options,
                                       call.companyNumber, onlyOwn);
        });
    };
    acknowledgements.afterRead = [](const TReceiveReaderCall &) {
        ExportAperakFile();
        SendAperakConfirmationMails();
    };
    RegisterReceivedMessageReader(TReceivedMessageKind::Acknowledgements, std::move(acknowledgements));

    TReceivedMessageReader relations;
    relations.read = [](TReceiveReaderCall &call) {
        TEdiPassContext &context = *call.context;
        return ReadFolders(call, [&](const QString &folder, const QString &otherKind, bool onlyOwn, int &files, int &messages) {
            return ReadProdatDirectory(context.mainWindow, context.worker, kReaderBusyKind, &context.abortFlag,
                                       messages, files, PlonixKwekerProdatFactory(), call.invalidFolder, otherKind,
                                       call.processedFolder, QStringLiteral("*"), folder, call.options,
                                       call.companyNumber, onlyOwn);
        });
    };
    RegisterReceivedMessageReader(TReceivedMessageKind::RelationData, std::move(relations));

    TReceivedMessageReader orders;
    orders.read = [](TReceiveReaderCall &call) {
        // The test comes before storedOrders is set, so a skipped read leaves it at -1, not
        // counted, instead of reporting zero orders.
        if (!HasFlorecomProductLookups()) {
            ReportMessage(2,
                          QStringLiteral("De FlorEcom-orders (ORDERS) kunnen nog niet worden ingelezen (productgegevens "
                                         "niet beschikbaar); de bestanden blijven in %1 staan.")
                              .arg(QDir::toNativeSeparators(call.folder)),
                          call.context->worker);
            return true;
        }
        TEdiPassContext &context = *call.context;
        // Counting starts here. The reader factory gets the address of this one field for both
        // folders, so it must not be reset between them.
        call.storedOrders = 0;
        return ReadFolders(call, [&](const QString &folder, const QString &otherKind, bool onlyOwn, int &files, int &messages) {
            return ReadFlorecomOrderDirectory(context.mainWindow, context.worker, kReaderBusyKind, &context.abortFlag,
                                              messages, files, PlonixKwekerFlrcmOrdFactory(&call.storedOrders),
                                              call.invalidFolder,
                                              otherKind, call.processedFolder, QStringLiteral("*"), folder,
                                              call.options, call.companyNumber, onlyOwn);
        });
    };
    RegisterReceivedMessageReader(TReceivedMessageKind::FlorecomOrders, std::move(orders));
}
