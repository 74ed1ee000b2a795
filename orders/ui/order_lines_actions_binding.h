#pragma once

// The save and the action buttons of the order lines window (TOrdrTbl,
// order_lines_window.h). The store hook runs the checks and the storing of
// the lines (orders/order_lines_save.h) on the window's model and tables,
// and clears the window's changed state when everything was stored. The
// buttons below the grid run the actions of orders/order_lines_actions.h
// with the window's cell, save, callback and close; each is disabled while
// its action runs, "RAK-stickers" until the sticker run it started reports
// back (TOrdrTbl::RefreshAfterPrint).

#include <QString>

#include <vector>

class TOrdrTbl;

// One button of the lines window's bottom bar: its caption (the short one
// on a hand-held station), its width as a factor of the "Bewaar" button's,
// its object name (the long caption without "&") and whether it shows.
struct TLinesWindowButton {
    QString caption;
    QString name;
    double widthFactor = 1.0;
    bool shown = true;
};
// What decides the buttons.
struct TLinesWindowButtonSwitches {
    bool handHeld = false;
    bool invoice = false; // sales method "FAC"
    bool templateOrder = false; // ORISSBL "J"
    bool printVisible = true; // the print switches of the delivery date
    bool printStages = false; // printing also stages for sending
    bool cartLoading = false; // package switch 22
    bool stickers = false; // package switch 20
    bool writable = true;
};
// The eight buttons in bar order: print, cart loading, delete line,
// preview, resend, stickers, pick list, forecast.
std::vector<TLinesWindowButton> LinesWindowButtons(const TLinesWindowButtonSwitches &switches);

// Installs the store hook of the lines window; called where the window is
// bound as the order window's lines.
void InstallOrderLinesStore();

// Adds the action buttons to the window's bottom bar (after its own
// buttons); called once the window is shown.
void AddOrderLinesActionButtons(TOrdrTbl &window);

// The search codes of the printer selection: the delivery notes and the pick
// list.
inline constexpr int kPrinterSelectionDeliveryNotes = 999;
inline constexpr int kPrinterSelectionPickList = 998;
// Prints the delivery notes (999) or the pick list (998) of the window's
// order through the printer selection chosen for it (DRKSEL field 2 as a
// number, 0 none).
void PrintWithPrinterSelection(TOrdrTbl &window, int searchCode, int selection);

// The window's delete: the whole order, with the delete messages of its sent
// delivery notes first.
void DeleteOrderOfLinesWindow(TOrdrTbl &window);
