/*
 * Prints and queues the delivery notes of freshly imported orders in two separate steps.
 * PrintImportedOrders turns a list into ORDER keys with ImportedOrderKeys and hands them to a
 * TAvbrfDruk job with the answers from JobAnswers. The print step needs only a non-empty print
 * list, the queue step also package switch 58. A failure is logged and turns the answer false, but
 * the remaining steps still run.
 */
#include "logistics/imported_orders_print.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/lists.h"
#include "edi/message_processor.h"
#include "logistics/delivery_note_print_job.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "orders/delivery_note_export.h"
#include "orders/order.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSortKeyWidth = 6;

// Items 0 to 99 all exist and stay blank, except the two set at the end.
TStrList JobAnswers(const QString &thirdOrderSwitch)
{
    TStrList answers;
    for (int i = 0; i <= 99; ++i) {
        answers.Add(QString());
    }
    answers.Put(60, thirdOrderSwitch);
    answers.Put(99, u"N"_s);
    return answers;
}

void Log(const TEdiPassContext &context, const QString &text) { ReportMessage(2, text, context.worker); }

// "order 101, 102" for the log.
QString OrderNumbers(const QStringList &keys)
{
    QStringList numbers;
    for (const QString &key : keys) {
        numbers << key.mid(order_fields::kCompanyWidth).trimmed();
    }
    return (numbers.size() == 1 ? u"order "_s : u"orders "_s) + numbers.join(u", "_s);
}

} // namespace

QStringList ImportedOrderKeys(const QStringList &entries)
{
    const int width = order_fields::kCompanyWidth + order_fields::kOrderNumberWidth;
    QStringList keys;
    for (const QString &entry : entries) {
        if (entry.trimmed().isEmpty()) {
            continue;
        }
        // Only the length tells whether a sort key is present: if the two widths add up to 9, a
        // 15-character entry gives its characters 7 to 15, while a 9-character entry is taken
        // whole.
        keys << (entry.size() > width ? entry.mid(kSortKeyWidth, width) : entry.left(width));
    }
    return keys;
}

bool PrintImportedOrders(TEdiPassContext &context, QStringList &printList, QStringList &queueList)
{
    bool done = true;
    QString flag68;
    QString flag69;
    QString flag103;
    GetCompanyOrderFlags(nullptr, CurrentCompanyNumber, flag68, flag69, flag103);
    const bool printOnly = IsPackageSwitchOn(nullptr, 58);

    if (!printList.isEmpty()) {
        QStringList entries = printList;
        // Must come before ImportedOrderKeys strips the sort keys, because they decide the print
        // order; they compare as text.
        std::sort(entries.begin(), entries.end());
        // Emptied before the job starts, so orders whose print fails do not stay in the list for a
        // next run.
        printList.clear();
        const QStringList keys = ImportedOrderKeys(entries);
        const int mode = printOnly ? avbrf_mode::kImportPrintNoSend : avbrf_mode::kImportPrint;
        Log(context, u"Afdrukken aanvoerbrieven van %1 ingelezen order(s)"_s.arg(keys.size()));
        TAvbrfDruk job(context.mainWindow, QString(), {}, keys, mode, JobAnswers(flag103),
                       u"Afdrukken aanvoerbrieven"_s);
        // Every imported order is to get its letters: one that got none is
        // named with the reason, also when the others printed.
        const bool printed = job.Start();
        if (!printed) {
            Log(context,
                u"De aanvoerbrieven van de ingelezen orders konden niet worden afgedrukt: "_s + OrderNumbers(keys));
            done = false;
        }
        for (const QString &reason : job.NotPrinted()) {
            Log(context, u"Geen aanvoerbrief afgedrukt. "_s + reason);
            done = false;
        }
    }

    if (printOnly && !queueList.isEmpty()) {
        const QStringList keys = ImportedOrderKeys(queueList);
        queueList.clear();
        Log(context, u"Klaarzetten voor verzending van %1 ingelezen order(s)"_s.arg(keys.size()));
        TAvbrfDruk job(context.mainWindow, QString(), {}, keys, avbrf_mode::kQueue, JobAnswers(flag103),
                       u"Klaarzetten voor verzending"_s);
        if (!job.Start()) {
            Log(context,
                u"De aanvoerbrieven van de ingelezen orders konden niet worden klaargezet: "_s + OrderNumbers(keys));
            done = false;
        }
        // The export is tried even when queueing failed. Its own failure counts only when the
        // company has an import/export directory filled in.
        if (!ExportDeliveryNotesFile(context.mainWindow, keys)
            && !TrimRightSpaces(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber)).isEmpty()) {
            Log(context,
                u"De aanvoerbrieven van de ingelezen orders konden niet worden geexporteerd naar "
                "AANVOERBRIEVEN.TXT: "_s
                    + OrderNumbers(keys));
            done = false;
        }
    }
    return done;
}
