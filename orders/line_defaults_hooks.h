#pragma once

// The line defaults, templates, cart counts and line groups (line_defaults.h,
// line_groups.h) installed as the hooks of the lines window model
// (order_lines_model.h).
//
// The model's lines pass to these routines as TOrderLineRow records and come
// back with every field, copy and the sort summary they changed (sticker
// statuses and the cart list stay the model's). The context follows the
// model's header and package switches at every call; a changed ORAKAR is
// checked by the model's own CheckCartCount. The hooks refer to the model:
// install them on the model that keeps them. Window thread only.

#include "orders/line_defaults.h"

namespace order_lines {
struct TOrderLine;
class TOrderLineRows;
class TOrderLinesModel;
} // namespace order_lines

// The model's line as a row of these routines, and back.
TOrderLineRow ToLineRow(const order_lines::TOrderLine &line);
void FromLineRow(const TOrderLineRow &row, order_lines::TOrderLine &line);

// The model's rows seen as TOrderLineRows.
class TModelLineRows : public TOrderLineRows {
public:
    explicit TModelLineRows(order_lines::TOrderLineRows &rows)
        : m_rows(rows)
    {
    }
    int Count() const override;
    TOrderLineRow Get(int row) const override;
    void Put(int row, const TOrderLineRow &line) override;
    void Insert(int row, const TOrderLineRow &line) override;

private:
    order_lines::TOrderLineRows &m_rows;
};

// The context of the model's current header and switches (INSTEL read for
// the call).
TOrderLineContext OrderLineContextOf(order_lines::TOrderLinesModel &model);

// Sets the model's hooks for the product fill, the cart counts, the cart
// number default, the group copy, the packaging stock check, the auction
// group, the template line by number, the packaging load, the letter release
// and the packaging's stock product.
void InstallLineDefaultHooks(order_lines::TOrderLinesModel &model);
