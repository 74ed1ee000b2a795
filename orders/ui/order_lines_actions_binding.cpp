// The save of the order lines window.

#include "orders/ui/order_lines_actions_binding.h"

#include "orders/order_lines_save.h"
#include "orders/ui/order_lines_window.h"

void InstallOrderLinesStore()
{
    TOrdrTbl::OrderLinesStoreHook() = [](TOrdrTbl &window) {
        const bool stored = order_lines::CheckAndSaveLines(window.Model(), &window.Tables(), 1);
        if (stored) {
            window.Modified = false;
        }
        return stored;
    };
}
