/*
 * Connects the order-lines model to the routines that work on plain row records, by filling the
 * model's hooks with small adapters. A hook builds a fresh context where its routine needs one,
 * turns the model's line into a record or wraps the model's rows as a row list, calls the routine
 * and carries the changes back. The settings in that context are read once at installation, while
 * the header and the package switches are taken from the model at each call. The hooks keep a
 * pointer to the model, so they work only while it exists.
 */
#include "orders/line_defaults_hooks.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/system_settings.h"
#include "orders/line_groups.h"
#include "orders/order_lines_model.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_load.h"

#include <memory>

namespace lf = order_line_fields;
using order_lines::TOrderLine;
using order_lines::TOrderLinesModel;

TOrderLineRow ToLineRow(const TOrderLine &line)
{
    TOrderLineRow row;
    // Both bounds apply, so a field number that only one side knows is skipped; slot 0 is unused.
    for (int n = 1; n < order_lines::kLineSlots && n <= lf::kFieldCount; ++n) {
        row.SetField(n, line.Get(n));
        row.SetAccepted(n, line.Accepted(n));
    }
    row.sortSummary = line.summary;
    return row;
}

void FromLineRow(const TOrderLineRow &row, TOrderLine &line)
{
    for (int n = 1; n < order_lines::kLineSlots && n <= lf::kFieldCount; ++n) {
        line.Set(n, row.Field(n));
        line.SetAccepted(n, row.Accepted(n));
    }
    line.summary = row.sortSummary;
}

int TModelLineRows::Count() const { return m_rows.Count(); }

TOrderLineRow TModelLineRows::Get(int row) const
{
    return row >= 1 && row <= m_rows.Count() ? ToLineRow(m_rows.Read(row)) : TOrderLineRow {};
}

void TModelLineRows::Put(int row, const TOrderLineRow &line)
{
    // A row outside 1..Count is dropped silently here, whereas Insert moves it into range.
    if (row < 1 || row > m_rows.Count()) {
        return;
    }
    // The stored line is read first because FromLineRow replaces only the fields, their accepted
    // copies and the summary; whatever else the line carries survives the write.
    TOrderLine stored = m_rows.Read(row);
    FromLineRow(line, stored);
    m_rows.Write(row, stored);
}

void TModelLineRows::Insert(int row, const TOrderLineRow &line)
{
    // With 5 rows, row 9 becomes 6 (append) and row 0 becomes 1.
    row = std::clamp(row, 1, m_rows.Count() + 1);
    m_rows.Insert(row);
    TOrderLine inserted = m_rows.Read(row);
    FromLineRow(line, inserted);
    m_rows.Write(row, inserted);
}

namespace {

// The model's header and switches into the context.
void FollowModel(TOrderLineContext &context, TOrderLinesModel &model)
{
    const order_lines::TOrderLinesSetup &setup = model.Setup();
    for (int n = 1; n <= order_fields::kFieldCount; ++n) {
        context.header[std::size_t(n)] = setup.header.Get(n);
    }
    context.cartsFirst = setup.PackageSwitch(29);
    context.spreadEvenly = setup.PackageSwitch(30);
    context.keepTemplateCartNumbers = setup.PackageSwitch(40);
    // The check gets a temporary line built from the row, so a change made to that line never
    // reaches the row. The model is captured by reference and must outlive every copy of the
    // context.
    context.services.checkCartCount = [&model](const TOrderLineRow &row, double carts) {
        TOrderLine line;
        FromLineRow(row, line);
        return model.CheckCartCount(line, carts);
    };
}

} // namespace

TOrderLineContext OrderLineContextOf(TOrderLinesModel &model)
{
    TOrderLineContext context;
    // The order matters: FollowModel then replaces the three package switches with the model's,
    // while the other settings read here stay.
    ReadOrderLineSwitches(context);
    FollowModel(context, model);
    return context;
}

void InstallLineDefaultHooks(TOrderLinesModel &model)
{
    order_lines::TOrderLinesHooks &hooks = model.Hooks();
    // INSTEL is read once; the header and the switches are the model's at
    // every call (the header window may change the header).
    const auto base = std::make_shared<const TOrderLineContext>(OrderLineContextOf(model));
    TOrderLinesModel *model_ = &model;
    // Each call works on its own copy of the base, so nothing a routine changes in the context
    // lasts into the next call.
    const auto contextOf = [base, model_]() {
        TOrderLineContext context = *base;
        FollowModel(context, *model_);
        return context;
    };

    // The final true expands a composed product, so rows may be inserted below this one during the
    // call and later row numbers shift.
    hooks.fillLineFromProduct
        = [contextOf](order_lines::TOrderLineRows &rows, int row, const QString &product) {
              TOrderLineContext context = contextOf();
              TModelLineRows lines(rows);
              return FillLineFromProduct(context, lines, row, product, true);
          };
    // The result and the figures are dropped. A count corrected by a limit still reaches the
    // model, because the row is copied back in either case.
    hooks.computeLineCarts = [contextOf](TOrderLine &line, int) {
        TOrderLineContext context = contextOf();
        TOrderLineRow row = ToLineRow(line);
        TLineCartFigures figures;
        ComputeLineCarts(context, row, true, true, false, figures);
        FromLineRow(row, line);
    };
    hooks.defaultCartNumber = [](order_lines::TOrderLineRows &rows, int row) {
        TModelLineRows lines(rows);
        DefaultCartNumber(lines, row);
    };
    hooks.copyGroupFields = [contextOf](order_lines::TOrderLineRows &rows, int row) {
        // The values are a snapshot taken before the copying starts, so rows changed along the way
        // do not alter them.
        const TOrderLine line = rows.Read(row);
        TLineGroupFields values;
        values.composition = line.Get(lf::kComposition);
        values.firstCart = line.Get(lf::kFirstCart);
        values.sendStatus = line.Get(lf::kSendStatus);
        values.letterPrinted = line.Get(lf::kLetterPrinted);
        values.quality = line.Get(lf::kQuality);
        values.trip = line.Get(lf::kTrip);
        values.auctionGroup = line.Get(lf::kAuctionGroup);
        values.packaging = line.Get(lf::kPackaging);
        TModelLineRows lines(rows);
        CopyGroupFields(contextOf().SalesMethod(), lines, row, values);
    };
    hooks.checkPackagingStock = [contextOf](order_lines::TOrderLineRows &rows, int row) {
        TOrderLineContext context = contextOf();
        TModelLineRows lines(rows);
        // The row only supplies the packaging; the check itself gets the whole row list and that
        // packaging's stock product.
        const QString packaging = table_use::TrimBoth(rows.Read(row).Get(lf::kPackaging));
        return CheckPackagingStock(context, lines, GetFustStockProduct(nullptr, packaging));
    };
    hooks.recomputeLineAuctionGroup = [contextOf](TOrderLine &line) {
        TOrderLineContext context = contextOf();
        TOrderLineRow row = ToLineRow(line);
        RecomputeLineAuctionGroup(context, row);
        FromLineRow(row, line);
    };
    hooks.copyTemplateLineByNumber
        = [contextOf](order_lines::TOrderLineRows &rows, int row, const QString &templateLine) {
              TOrderLineContext context = contextOf();
              // The routine edits a detached record and reports no result, so the row is written
              // back whether or not a template line was found.
              TOrderLineRow line = ToLineRow(rows.Read(row));
              CopyTemplateLineByNumber(context, line, templateLine);
              TModelLineRows(rows).Put(row, line);
          };
    hooks.packagingLoad = [contextOf](const TOrderLine &line, const QString &cartType,
                              double &units, double &perLayer, double &layers) {
        TOrderLineContext context = contextOf();
        const TOrderLineRow row = ToLineRow(line);
        QString first, second;
        // The sort values help select the load record, so they must be known before the lookup.
        // The cart type is the caller's, not one derived from the line.
        GetLineLoadingSortValues(context, row.Field(lf::kProduct), first, second, row);
        TProductLoadFigures figures;
        // When no load is found the three output figures keep the values the caller gave them.
        if (!GetLoadForProductAndFust(nullptr, nullptr, nullptr, cartType,
                StoredProductNumber(row.Field(lf::kProduct)), row.Field(lf::kPackaging), first,
                second, figures)) {
            return false;
        }
        units = TextToFloat(figures.piecesPerPackage);
        perLayer = TextToFloat(figures.packagesPerLayer);
        layers = TextToFloat(figures.layersPerCart);
        return true;
    };
    hooks.releaseLetterLines = [contextOf](
                                   order_lines::TOrderLineRows &rows, const QStringList &letters) {
        TOrderLineContext context = contextOf();
        TModelLineRows lines(rows);
        std::vector<std::pair<QString, int>> released;
        // The letters go in as one comma-separated text: "A" and "B" become "A,B".
        ReleaseLetterLines(context, lines, letters.join(QLatin1Char(',')), true, &released, true);
        QStringList numbers;
        for (const auto &entry : released) {
            // Only the text of each released pair is returned, in the order of release and with
            // duplicates kept.
            numbers << entry.first;
        }
        return numbers;
    };
    hooks.packagingStockProduct = [](const QString &packaging) {
        return GetFustStockProduct(nullptr, table_use::TrimBoth(packaging));
    };
}
