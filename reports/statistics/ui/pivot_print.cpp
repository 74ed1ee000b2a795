/*
 * Paints a copied pivot grid on a paged device. PrintPivotGrid measures the texts at the device's
 * own resolution, turns them into column widths, and lets Bands cut the columns and the rows into
 * stretches that fit beside the repeated headers. Each pair of a column stretch and a row stretch
 * is one page, so the page total is known before the first page is painted.
 */
#include "reports/statistics/ui/pivot_print.h"

#include "core/general/date_functions.h"
#include "reports/statistics/pivot_model.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Bands of consecutive indexes whose sizes, with the repeated part, fit.
std::vector<std::pair<int, int>> Bands(const std::vector<double> &sizes, int first, double fixed, double room)
{
    // With a repeated part of 100, room for 300 and sizes of 80 at indexes 2 to 4: 180 and 260
    // fit, 340 does not, so the bands are (2, 4) and (4, 5). The end is exclusive.
    std::vector<std::pair<int, int>> bands;
    int start = first;
    while (start < int(sizes.size())) {
        double used = fixed;
        int end = start;
        // At least one line or column a page, however wide it is.
        while (end < int(sizes.size()) && (end == start || used + sizes[std::size_t(end)] <= room)) {
            used += sizes[std::size_t(end)];
            ++end;
        }
        bands.emplace_back(start, end);
        start = end;
    }
    // A grid with nothing but headers still gives one empty band, and so one page.
    if (bands.empty())
        bands.emplace_back(first, first);
    return bands;
}

} // namespace

// The rows of cells must be as long as the first one, and kinds must have the same shape, since
// both are read with the same indexes. An empty grid gives one page with just the title line.
int PrintPivotGrid(const TPivotGridCopy &grid, QPagedPaintDevice &device, const QString &title)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    QFont font(u"Arial"_s, 8);
    QFont bold = font;
    bold.setBold(true);
    QFont titleFont(u"Arial"_s, 11);
    titleFont.setBold(true);
    painter.setFont(font);
    // Measured for the device, since a printer usually has far more dots per inch than the screen.
    const QFontMetricsF metrics(font, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    const double lineHeight = metrics.height() * 1.35;
    const double padding = metrics.horizontalAdvance(u' ') * 1.5;
    const QRectF page(0, 0, device.width(), device.height());

    const int rows = int(grid.cells.size());
    const int columns = rows > 0 ? int(grid.cells.front().size()) : 0;
    std::vector<double> widths(std::size_t(columns), metrics.horizontalAdvance(u"0000"_s));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString &text = grid.cells[std::size_t(r)][std::size_t(c)];
            // Measured in bold, because totals are painted bold; the padding counts for both sides
            // of the cell.
            if (!text.isEmpty())
                widths[std::size_t(c)]
                    = std::max(widths[std::size_t(c)], boldMetrics.horizontalAdvance(text) + 2 * padding);
        }
    }
    // No column takes more than a third of the page; a text that does not fit is cut with an
    // ellipsis when it is painted.
    for (double &width : widths)
        width = std::min(width, page.width() / 3);
    const std::vector<double> heights(std::size_t(rows), lineHeight);

    const double top = lineHeight * 2.5; // title and page number
    double fixedWidth = 0;
    for (int c = 0; c < std::min(grid.headerColumns, columns); ++c)
        fixedWidth += widths[std::size_t(c)];
    const double fixedHeight = std::min(grid.headerRows, rows) * lineHeight;
    const auto across = Bands(widths, std::min(grid.headerColumns, columns), fixedWidth, page.width());
    const auto down = Bands(heights, std::min(grid.headerRows, rows), fixedHeight, page.height() - top);
    // Two column bands and three row bands make 6 pages; page 4 then starts the second column band
    // at the first row below the headers.
    const int pages = int(across.size() * down.size());
    const QString printed = ProgramToday().toString(u"dd-MM-yyyy"_s);

    int number = 0;
    for (const auto &[firstColumn, endColumn] : across) {
        for (const auto &[firstRow, endRow] : down) {
            // painter.begin has already opened the first page, so a new one is asked for from the
            // second on.
            if (number > 0)
                device.newPage();
            ++number;
            painter.setFont(titleFont);
            painter.drawText(QRectF(0, 0, page.width(), lineHeight * 1.5), Qt::AlignLeft | Qt::AlignVCenter, title);
            painter.setFont(font);
            painter.drawText(QRectF(0, 0, page.width(), lineHeight * 1.5), Qt::AlignRight | Qt::AlignVCenter,
                u"%1   Pagina %2 van %3"_s.arg(printed).arg(number).arg(pages));
            std::vector<int> rowOrder;
            for (int r = 0; r < std::min(grid.headerRows, rows); ++r)
                rowOrder.push_back(r);
            for (int r = firstRow; r < endRow; ++r)
                rowOrder.push_back(r);
            std::vector<int> columnOrder;
            for (int c = 0; c < std::min(grid.headerColumns, columns); ++c)
                columnOrder.push_back(c);
            for (int c = firstColumn; c < endColumn; ++c)
                columnOrder.push_back(c);
            double y = top;
            for (int r : rowOrder) {
                double x = 0;
                for (int c : columnOrder) {
                    const QRectF cell(x, y, widths[std::size_t(c)], lineHeight);
                    const TPivotCellKind kind = grid.kinds[std::size_t(r)][std::size_t(c)];
                    const bool header = kind == TPivotCellKind::ColumnHeader || kind == TPivotCellKind::RowHeader
                        || kind == TPivotCellKind::Corner;
                    // Fill, border and text are painted in this order, because the fill would
                    // cover what was drawn before it.
                    if (header)
                        painter.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
                    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    const QString &text = grid.cells[std::size_t(r)][std::size_t(c)];
                    const bool total
                        = kind == TPivotCellKind::Total || text.endsWith(u" Totaal"_s) || text == u"Eindtotaal"_s;
                    painter.setFont(total ? bold : font);
                    const bool figure = kind == TPivotCellKind::Data || kind == TPivotCellKind::Total;
                    painter.drawText(cell.adjusted(padding, 0, -padding, 0),
                        (figure ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        metrics.elidedText(text, Qt::ElideRight, cell.width() - 2 * padding));
                    x += widths[std::size_t(c)];
                }
                y += lineHeight;
            }
            painter.setFont(font);
        }
    }
    painter.end();
    return pages;
}
