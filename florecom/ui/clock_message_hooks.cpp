/*
 * Fills the two hook slots with lambdas that forward to CreateEktMessage: the order window's sends
 * kind 0 with header items 1 and 2, the delivery note's passes its own kind through.
 */
#include "florecom/ui/clock_message_hooks.h"

#include "core/lists.h"
#include "florecom/clock_message.h"
#include "logistics/delivery_note_print_job.h"
#include "orders/ui/order_header_window.h"

void InstallClockMessageHooks()
{
    // The message reports its own result; the window has nothing to add.
    OrderWindowHooks().createEktMessage = [](TOrdkMut &worker, const TStrList &header, int) {
        CreateEktMessage(&worker, 0, header.Get(1), header.Get(2));
        return true;
    };
    DeliveryNoteEktHook() = [](QObject *owner, int kind, const QString &companyNumber, const QString &orderNumber) {
        CreateEktMessage(owner, kind, companyNumber, orderNumber);
    };
}
