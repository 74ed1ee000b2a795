#pragma once

// Printing a pivot grid: the grid as the user sees it (collapsed groups
// stay collapsed) on pages of the device, its header rows repeated at the
// top of every page and its header columns at the left of every page; a
// grid wider than a page continues on further pages, first down, then
// across. Each page has the title and "Pagina n van m" above the grid.
//
// The device may be a printer (a queue, or a PDF file through the print
// dialog) or a QPdfWriter. Window thread only.

#include <QString>

class QPagedPaintDevice;
struct TPivotGridCopy;

// The pages painted (at least 1); 0 when the device cannot be painted on.
int PrintPivotGrid(const TPivotGridCopy &grid, QPagedPaintDevice &device, const QString &title);
