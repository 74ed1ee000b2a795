#pragma once

// The compositions of composed products (PRDSS: field 1 the composed
// product, field 2 the component, 3 description, 4 quantity per unit (2
// decimals), 5 unit (choice list "EENHEID "), 6 price (3 decimals), 7 kind:
// "O" mixed into the package, "L" loose product, "A" accessory; index 1 on
// fields 1 and 2). PROD field 36 holds the number of components; a product
// with a number above 0 is composed.
//
// The stock side (how many units the components allow, the booking of a
// composition on the components) and the data work of the composition grid
// (the component check, the cell forms, loading and saving its rows).
// Product numbers are passed in their stored form. Window thread only.

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

// The smallest whole number of units that the stock of each component
// allows (stock ÷ quantity, truncated towards zero), over the components
// that keep stock and have a quantity above 0, all kinds; 0 when none
// counts. Each table is the caller's (its index is given back) or none.
double GetComposableQuantity(TDbfTb *products, TDbfTb *compositions, const QString &product);

// Books a change of the composed product on the stock of its "O" parts
// that keep stock: stock + change × quantity (2 decimals); a part that
// reaches its minimum stock is reported. Parts "L" and "A" are not booked.
// True.
bool ComposeProduct(TDbfTb *products, TDbfTb *compositions, const QString &product, double change);

// One row of the composition grid.
struct TCompositionRow {
    QString component;   // field 2
    QString description; // field 3
    QString quantity;    // field 4
    QString kind;        // field 7
    QString price;       // field 6
    QString unit;        // field 5
};

// What the component cell's check found.
enum class TComponentCheck {
    Empty,     // blank: accepted, the row is not stored
    Unknown,   // no such product
    Composed,  // a composed product may not be a component
    Circular,  // the product itself
    Accepted,
};
// Checks a typed component for the composed product; for an accepted one
// that differs from `previous` the row's description, price and kind are
// filled from the component ("A" when its kind is "O", else "O"). The
// refusals show their message (warning, 20 seconds).
TComponentCheck CheckCompositionComponent(TDbfTb *products, const QString &product, const QString &previous,
                                          TCompositionRow &row);

// The quantity cell: empty becomes "1.00"; a number is written with 2
// decimals right-aligned in the width; other text stays.
QString FormatCompositionQuantity(const QString &text, int width);
// The price cell: with 3 decimals right-aligned; empty (refused unless the
// kind is "O") for zero or a text that is no number.
QString FormatCompositionPrice(const QString &text, int width);
// The kind cell: true for "O", "A", "L", or for a row without component.
bool CompositionKindValid(const TCompositionRow &row);

// The rows of the product in index order; `loaded` gets their components.
std::vector<TCompositionRow> LoadCompositionRows(TDbfTb *compositions, const QString &product, QStringList &loaded);
// Writes every row with a component and a description (each with its own
// kind), deletes the loaded components that were not written; `loaded`
// becomes the written ones. The number of components written.
int SaveCompositionRows(TDbfTb *compositions, const QString &product, const std::vector<TCompositionRow> &rows,
                        QStringList &loaded);
// PROD field 36 for a number of components: a whole number right-aligned
// in the field's width, blank for 0.
QString CompositionCountText(TDbfTb *products, int count);
