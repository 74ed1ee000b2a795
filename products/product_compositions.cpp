/*
 * Works with the component lines of composed products: how many units the stock allows, booking
 * the components' stock, and checking, formatting, loading and saving the lines of the editor. The
 * stock routines walk the composition records of a product and look up each component in the
 * product table, which is a separate table, so the walk keeps its place. In the editor,
 * LoadCompositionRows fills a list of component numbers that SaveCompositionRows needs later to
 * tell which records were removed.
 */
#include "products/product_compositions.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/table_registry.h"
#include "products/product.h"
#include "products/table_use_p.h"

#include <cmath>

using namespace products_internal;
namespace pf = product_fields;

namespace {

// On success the table stands on the product's record, and the callers read its fields from there.
// A number that gives no key counts as not found.
bool FindProduct(TDbfTb &t, const QString &product)
{
    const QString key = KeyValueFor(t, pf::kNumber, product);
    return !key.isEmpty() && t.FindKeyValues(std::array{key});
}

double ProductCompositionsNumber(const TDbfTb &t, int field) { return TextToFloat(PaddedField(t, field)); }

// Calls `visit` on every composition record of the product, in index order.
template <typename Visit>
void WalkComponents(TDbfTb &compositions, const QString &product, Visit visit)
{
    // Without this test an empty key would be used for the seek; a product number that gives no
    // key has no components to visit.
    const QString key = KeyValueFor(compositions, 1, product);
    if (key.isEmpty()) {
        return;
    }
    const QStringList leading{key};
    // The visitor must leave the composition table on its record, since Next continues from
    // wherever it stands.
    for (bool found = SeekLeading(compositions, leading); found && MatchesLeading(compositions, leading);
         compositions.Next()) {
        visit(compositions);
    }
}

} // namespace

// The scarcest component decides. With stock 10 at 3 per unit and stock 7 at 2 per unit, both
// allow 3 whole units; with stock 5 for the second, the answer drops to 2.
double GetComposableQuantity(TDbfTb *products, TDbfTb *compositions, const QString &product)
{
    TTableUse use(nullptr, compositions, TableIdPRDSS);
    TTableUse productsUse(nullptr, products, TableIdPROD);
    if (!use || !productsUse) {
        return 0;
    }
    // Tells "no limiting component yet" from a real minimum of 0; without it the initial 0 would
    // win over every positive number.
    bool any = false;
    double smallest = 0;
    WalkComponents(*use.Table(), product, [&](TDbfTb &c) {
        const double quantity = ProductCompositionsNumber(c, 4);
        TDbfTb &p = *productsUse.Table();
        // Components that are unknown or keep no stock set no limit. The quantity test comes first
        // and also keeps the division below from dividing by zero.
        if (!(quantity > 0) || !FindProduct(p, PaddedField(c, 2)) ||
            TrimBoth(PaddedField(p, pf::kKeepsStock)) != QStringLiteral("J")) {
            return;
        }
        const double units = std::trunc(ProductCompositionsNumber(p, pf::kStock) / quantity);
        if (!any || units < smallest) {
            smallest = units;
            any = true;
        }
    });
    return any ? smallest : 0;
}

// The change is signed and counts units of the composed product: -2 with a component quantity of 3
// lowers that component's stock by 6, and +2 raises it by 6.
bool ComposeProduct(TDbfTb *products, TDbfTb *compositions, const QString &product, double change)
{
    TTableUse use(nullptr, compositions, TableIdPRDSS);
    TTableUse productsUse(nullptr, products, TableIdPROD);
    if (!use || !productsUse) {
        return true;
    }
    WalkComponents(*use.Table(), product, [&](TDbfTb &c) {
        // Lines of another kind, such as accessories, leave the stock untouched.
        if (TrimBoth(PaddedField(c, 7)) != QStringLiteral("O")) {
            return;
        }
        TDbfTb &p = *productsUse.Table();
        const QString component = PaddedField(c, 2);
        if (!FindProduct(p, component) || TrimBoth(PaddedField(p, pf::kKeepsStock)) != QStringLiteral("J")) {
            return;
        }
        // The stock as it stands once the record is held: what another
        // workstation booked during the wait is not written over.
        p.EditWithRetry(3000);
        const double stock = ProductCompositionsNumber(p, pf::kStock) + change * ProductCompositionsNumber(c, 4);
        p.SetFieldText(pf::kStock, DecimalsFor(p, pf::kStock, stock, 2));
        p.Post();
        // Reaching the minimum is enough: a minimum of 5 warns at a new stock of 5, not at 6. The
        // test follows the post, so the booking is already stored when the message appears.
        if (ProductCompositionsNumber(p, pf::kMinimumStock) >= stock) {
            ShowGlyphMessage(2,
                             QStringLiteral("Minimale voorraad van prodnr. ") + TrimBoth(component) +
                                 QStringLiteral(" is bereikt!"),
                             QStringList(), 5);
        }
    });
    return true;
}

// An unknown number leaves the row as typed, while the circular and composed cases clear it after
// a message. An accepted number is put back in its stored, right-aligned form.
TComponentCheck CheckCompositionComponent(TDbfTb *products, const QString &product, const QString &previous,
                                          TCompositionRow &row)
{
    if (IsBlank(row.component)) {
        return TComponentCheck::Empty;
    }
    TTableUse use(nullptr, products, TableIdPROD);
    if (!use) {
        return TComponentCheck::Unknown;
    }
    TDbfTb &p = *use.Table();
    // Both this number and those it is compared with go through the same normalisation, so "12"
    // and a padded "12" count as the same product.
    const QString component = StoredProductNumber(row.component);
    if (component.isEmpty() || !FindProduct(p, component)) {
        return TComponentCheck::Unknown;
    }
    // The product itself is composed too; it is named as the circular case.
    if (component == StoredProductNumber(product)) {
        ShowGlyphMessage(2, QStringLiteral("Een samengesteld producten mag geen circulaire verwijzing hebben."),
                         QStringList(), 20);
        row = TCompositionRow();
        return TComponentCheck::Circular;
    }
    if (ProductCompositionsNumber(p, pf::kComponentLines) > 0) {
        ShowGlyphMessage(2,
                         QStringLiteral("In de productsamenstelling mogen geen samengestelde producten gekozen "
                                        "worden."),
                         QStringList(), 20);
        row = TCompositionRow();
        return TComponentCheck::Composed;
    }
    row.component = component;
    // Defaults are taken over just when the component changes, so checking the same number again
    // keeps a description, price or kind the user has edited. A product of kind "O" becomes an "A"
    // line, any other an "O" line.
    if (StoredProductNumber(previous) != component) {
        row.description = TrimRightSpaces(PaddedField(p, pf::kDescription));
        row.price = PaddedField(p, pf::kPrice);
        row.kind = TrimBoth(PaddedField(p, pf::kKind)) == QStringLiteral("O") ? QStringLiteral("A")
                                                                             : QStringLiteral("O");
    }
    return TComponentCheck::Accepted;
}

QString FormatCompositionQuantity(const QString &text, int width)
{
    if (IsBlank(text)) {
        return QStringLiteral("1.00");
    }
    if (StartsLikeNumber(text)) {
        return FormatFixed(TextToFloat(text), width, 2);
    }
    // Text that is not a number is handed back unchanged, so the input stays visible to the user.
    return text;
}

QString FormatCompositionPrice(const QString &text, int width)
{
    const double value = TextToFloat(text);
    // Judged at the three decimals that are shown: 0.0004 rounds to 0 thousandths and becomes
    // empty, 0.0006 rounds to 1 and stays.
    if (!StartsLikeNumber(text) || RoundToInteger(value * 1000) == 0) {
        return QString();
    }
    return FormatFixed(value, width, 3);
}

bool CompositionKindValid(const TCompositionRow &row)
{
    // A row without a component is not stored by SaveCompositionRows, so its kind does not matter.
    if (IsBlank(row.component)) {
        return true;
    }
    const QString kind = TrimBoth(row.kind);
    return kind == QStringLiteral("O") || kind == QStringLiteral("A") || kind == QStringLiteral("L");
}

std::vector<TCompositionRow> LoadCompositionRows(TDbfTb *compositions, const QString &product, QStringList &loaded)
{
    std::vector<TCompositionRow> rows;
    loaded.clear();
    TTableUse use(nullptr, compositions, TableIdPRDSS);
    if (!use) {
        return rows;
    }
    WalkComponents(*use.Table(), product, [&](TDbfTb &c) {
        // The values follow the order of the row's members, not of the fields: kind (7) comes
        // before price (6) and unit (5).
        rows.push_back({PaddedField(c, 2), PaddedField(c, 3), PaddedField(c, 4), PaddedField(c, 7),
                        PaddedField(c, 6), PaddedField(c, 5)});
        loaded.append(PaddedField(c, 2));
    });
    return rows;
}

// Records are matched by product and component. With A and B loaded and rows for B and C, B is
// updated, C is added and A is blanked. The result counts different components, and the list then
// holds exactly those.
int SaveCompositionRows(TDbfTb *compositions, const QString &product, const std::vector<TCompositionRow> &rows,
                        QStringList &loaded)
{
    TTableUse use(nullptr, compositions, TableIdPRDSS);
    if (!use) {
        return 0;
    }
    TDbfTb &t = *use.Table();
    const QString number = KeyValueFor(t, 1, product);
    if (number.isEmpty()) {
        return 0;
    }
    // Loaded numbers are normalised so that they can be struck off by the stored form of the rows.
    QStringList remembered;
    for (const QString &c : loaded) {
        const QString stored = StoredProductNumber(c);
        if (!stored.isEmpty()) {
            remembered.append(stored);
        }
    }
    QStringList written;
    for (const TCompositionRow &row : rows) {
        const QString component = StoredProductNumber(row.component);
        // A row without a description is not written; if its component was loaded, it stays in the
        // remembered list and its record is blanked below.
        if (component.isEmpty() || IsBlank(row.description)) {
            continue;
        }
        // Each row keeps its own kind: an accessory stays an accessory
        // (and off the stock) whatever rows come before it.
        TStrList list;
        list.Put(1, number);
        list.Put(2, component);
        list.Put(3, row.description);
        list.Put(4, row.quantity);
        list.Put(5, row.unit);
        list.Put(6, row.price);
        list.Put(7, TrimBoth(row.kind));
        // An existing record is overwritten in place, so of two rows with the same component the
        // later one remains.
        if (t.FindKeyValues(std::array{number, component})) {
            t.SetFieldsFromList(list, t.FieldCount());
        } else {
            t.WriteListToFreeRecord(list, t.FieldCount(), t.KeyMap());
        }
        remembered.removeAll(component);
        if (!written.contains(component)) {
            written.append(component);
        }
    }
    for (const QString &component : remembered) {
        // A record that has meanwhile gone is passed over.
        if (t.FindKeyValues(std::array{number, component})) {
            t.BlankRecord();
        }
    }
    loaded = written;
    return int(written.size());
}

QString CompositionCountText(TDbfTb *products, int count)
{
    TTableUse use(nullptr, products, TableIdPROD);
    // The width of 3 stands in when the product table cannot be had. A count of 0 is shown as
    // blanks of that width.
    const int width = use ? use->FieldSize(pf::kComponentLines) : 3;
    return count == 0 ? RepeatChar(QLatin1Char(' '), width) : FormatFixed(count, width, 0);
}
