#pragma once

// The save of the order lines window (TOrdrTbl, order_lines_window.h): its
// store hook runs the checks and the storing of the lines
// (orders/order_lines_save.h) on the window's model and tables, and clears
// the window's changed state when everything was stored.

// Installs the store hook of the lines window; called where the window is
// bound as the order window's lines.
void InstallOrderLinesStore();
