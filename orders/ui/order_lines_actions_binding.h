#pragma once

// The save and the action buttons of the order lines window (TOrdrTbl,
// order_lines_window.h). The store hook runs the checks and the storing of
// the lines (orders/order_lines_save.h) on the window's model and tables,
// and clears the window's changed state when everything was stored. The
// buttons below the grid run the actions of orders/order_lines_actions.h
// with the window's cell, save, callback and close; each is disabled while
// its action runs.

class TOrdrTbl;

// Installs the store hook of the lines window; called where the window is
// bound as the order window's lines.
void InstallOrderLinesStore();

// Adds the action buttons to the window's bottom bar (after its own
// buttons); called once the window is shown.
void AddOrderLinesActionButtons(TOrdrTbl &window);

// The window's delete: the whole order, with the delete messages of its sent
// delivery notes first.
void DeleteOrderOfLinesWindow(TOrdrTbl &window);
