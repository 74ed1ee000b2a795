// The cell rules of the order lines window: what leaving a cell checks and
// derives, the search a cell asks for and what a choice fills in.

#include "orders/order_lines_model.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "orders/line_defaults.h"
#include "orders/order.h"
#include "products/packaging.h"
#include "products/product.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;

namespace order_lines {

namespace {

// The margin keeps rounding noise from counting as negative: -0.0004 passes as zero, -0.001 is
// negative.
bool IsNegative(double value) { return value < -0.0005; }

} // namespace

// CellExit asks this after an accepted exit. The listed fields make it run RecomputeOrderLines
// over the order; for other fields storing the row is enough.
bool TOrderLinesModel::RecomputesAfter(int field)
{
    switch (field) {
    case lf::kProduct:
    case lf::kProductSearchCode:
    case lf::kPackaging:
    case lf::kUnitsPerPackage:
    case lf::kPackages:
    case lf::kUnitPrice:
    case lf::kFirstCart:
    case lf::kPackagesPerLayer:
    case lf::kLayersPerCart:
    case lf::kKind:
    case lf::kLayers:
    case lf::kCarts:
    case lf::kTrip:
    case 75:
    case 76:
    case 77:
    case 78:
    case lf::kPhoto: return true;
    default: return false;
    }
}

// Invoice orders may carry negative quantities; in other orders a quantity is zero or more, within
// the margin of IsNegative.
bool TOrderLinesModel::IsAllowedQuantity(double value) const { return IsInvoice() || !IsNegative(value); }

// Looks the key up through the given index, first as given and then with its parts right-aligned.
// A missing table or an index with fewer key fields than the key has parts counts as not found.
// With a filter field the found record must also hold the filter value, blanks aside; 0 means no
// filter.
bool TOrderLinesModel::Exists(int tableId, const QStringList &key, int filterField, const QString &filterValue,
                              int indexNumber)
{
    TDbfTb *table = Table(tableId);
    if (table == nullptr) {
        return false;
    }
    // The index is chosen before the key map is read, because the map supplies the field numbers
    // that go with the key parts.
    TIndexScope scope(*table, indexNumber);
    TKeyFields keyFields = table->KeyMap();
    // The map needs its count slot plus one field for each key part; without this test the resize
    // below would add field numbers 0.
    if (keyFields.size() < std::size_t(key.size()) + 1) {
        return false;
    }
    // A key may be shorter than the index: for two parts a map of count, a, b, c is cut to 2, a,
    // b, and the search runs on the leading fields.
    keyFields.resize(std::size_t(key.size()) + 1);
    keyFields[0] = std::uint16_t(key.size());
    // Codes are stored left-aligned, numbers right-aligned: the key as
    // given first, then right-aligned.
    std::vector<QString> values(key.begin(), key.end());
    if (!table->FindKeyFields(values, keyFields)) {
        // Try the other alignment once: the tables differ in how they keep
        // their codes.
        for (int i = 0; i < key.size(); ++i) {
            const int field = keyFields[std::size_t(i) + 1];
            // "12" for a field of 3 becomes " 12". The parts are realigned together, not one at a
            // time.
            values[std::size_t(i)] = key[i].trimmed().rightJustified(table->FieldSize(field), QLatin1Char(' '));
        }
        if (!table->FindKeyFields(values, keyFields)) {
            return false;
        }
    }
    return filterField <= 0 || table->GetFieldPadded(filterField).trimmed() == filterValue.trimmed();
}

// Guards a changed number of carts against what has already left the house. CartsExit calls it
// only when the count differs from the accepted one, and puts the old count back when it returns
// false.
bool TOrderLinesModel::CheckCartCount(const TOrderLine &line, double carts)
{
    // The printed count is an upper limit: with 3 on the letter, 4 is refused while 3 and 2 pass.
    // A line without a printed count has no such limit.
    const QString printed = line.Trimmed(lf::kCartsPrinted);
    if (!printed.isEmpty() && carts > TextToFloat(printed)) {
        ShowLogged(u"Het aantal karren mag niet meer worden dan %1, wat op de brief oorspronkelijk is afgedrukt."_s
                       .arg(printed),
                   20);
        return false;
    }
    // The window statuses that count as sent. They are compared exactly, so a blank status matches
    // none of them.
    static const char *const kSent[] = { "Z", "K", "V", "G", "F", "B", "*", "X" };
    bool sent = false;
    for (const char *s : kSent) {
        sent = sent || m_windowStatus == QLatin1String(s);
    }
    // A line without a position counts as new here. On a sent order it may exist only with 0
    // carts.
    if (sent && line.Trimmed(lf::kPosition).isEmpty() && carts > 0) {
        ShowLogged(u"U mag op een nieuwe regel in een order die verzonden is alleen 0 karren opgeven"_s);
        return false;
    }
    return true;
}

// Gives the row a first cart number when it has none. It works on the stored row, so a caller must
// write its line before the call and read it again afterwards, or it loses one side's changes.
void TOrderLinesModel::DefaultCart(int row)
{
    if (m_hooks.defaultCartNumber && m_rows.Read(row).Trimmed(lf::kFirstCart).isEmpty()) {
        m_hooks.defaultCartNumber(m_rows, row);
    }
}

// Lets the hook copy this row's group fields; direct sales are left out. As with DefaultCart,
// write the line before and read it again after.
void TOrderLinesModel::GroupCopy(int row)
{
    if (m_hooks.copyGroupFields && !IsDirectSale(SalesMethod())) {
        m_hooks.copyGroupFields(m_rows, row);
    }
}

// In paired rows the row number decides the kind: odd rows are "P", even rows "L". The caller's
// line is changed but not stored; only the row below, when its kind is still blank, is written
// here. Row 3 thus becomes "P" and a blank row 4 becomes "L", while a row 4 that already has a
// kind keeps it.
void TOrderLinesModel::SetKindByPosition(TOrderLine &line, int row)
{
    const bool odd = row % 2 == 1;
    line.Set(lf::kKind, odd ? u"P"_s : u"L"_s);
    if (odd && row < m_rows.Count()) {
        TOrderLine next = m_rows.Read(row + 1);
        if (next.Trimmed(lf::kKind).isEmpty()) {
            next.Set(lf::kKind, u"L"_s);
            next.Set(lf::kDelivery, u"L"_s);
            m_rows.Write(row + 1, next);
        }
    }
}

// Validates the kind, or fills it in when Enter is pressed on a blank cell, and then completes the
// defaults that depend on it. A refused kind is blanked in the line, which CellExit then stores.
TCellExitResult TOrderLinesModel::KindExit(TOrderLine &line, int row, TExitWay way)
{
    TCellExitResult result;
    const QString kind = line.Kind();
    const bool direct = IsDirectSale(SalesMethod());
    if (kind.isEmpty()) {
        // Only Enter starts a new line; leaving a blank kind in another way passes and fills
        // nothing.
        if (way != TExitWay::Enter) {
            return result;
        }
        if (direct) {
            SetKindByPosition(line, row);
        } else {
            line.Set(lf::kKind, u"P"_s);
        }
        line.Set(lf::kDelivery, u"L"_s);
        line.Set(lf::kLargeLot, u"N"_s);
        line.Set(lf::kTrip, HeaderField(of::kTrip));
    } else if (kind == QLatin1String("P")) {
        // In a direct sale the row overrules the typed letter: "P" typed in row 4 becomes "L".
        if (direct) {
            SetKindByPosition(line, row);
        }
    } else if (kind == QLatin1String("L") && SalesMethod() == QLatin1String("DV ")) {
        // "L" is accepted only for the sales method "DV ", and there too the row decides, so "L"
        // typed in row 3 turns into "P". Under other methods "L" ends in the refusal below.
        SetKindByPosition(line, row);
    } else if (kind == QLatin1String("D")) {
        // A "D" line needs a filled line somewhere above it. In row 1 the loop does not run, so
        // "D" is refused there.
        bool first = true;
        for (int n = 1; n < row; ++n) {
            first = first && !m_rows.Read(n).IsFilled();
        }
        if (first) {
            ShowGlyph(3, u"Eerste regel mag geen Deelregel (D) zijn."_s);
            line.Set(lf::kKind, QString());
            result.accepted = false;
            return result;
        }
        // Without switch 29 a "D" line has no carts or layers of its own, so these counts start at
        // 0.
        if (!m_setup.PackageSwitch(29)) {
            line.Set(lf::kThirdCount, u"0"_s);
            line.Set(lf::kLayers, u"0"_s);
            line.Set(lf::kCarts, u"0"_s);
        }
    } else if ((kind == QLatin1String("T") || kind == QLatin1String("F")) && IsInvoice()) {
        // text and packaging lines belong to invoice orders
    } else {
        // This also catches "T" and "F" outside invoice orders.
        line.Set(lf::kKind, QString());
        result.accepted = false;
        return result;
    }
    // The new kind must be in the stored row before the cart hook runs, and the read below brings
    // the hook's changes back into the line.
    m_rows.Write(row, line);
    if (line.Kind() != QLatin1String("T")) {
        DefaultCart(row);
    }
    line = m_rows.Read(row);
    // Field 89 follows from the delivery location of the header, but only while it is blank, so a
    // value entered by hand survives a later change of kind.
    if (line.Trimmed(89).isEmpty() && !HeaderField(of::kDeliveryLocation).trimmed().isEmpty() && m_hooks.deliveryLocationIncoterm) {
        line.Set(89, m_hooks.deliveryLocationIncoterm(HeaderField(of::kDeliveryLocation)));
    }
    return result;
}

// Turns the typed text into a product and fills the line from it. The text is tried as a product
// number first, then the product picked in the search window is taken, and last the text is looked
// up as a search code. The line is refilled only when the text differs from the accepted copy,
// which is why that copy is set at the end.
TCellExitResult TOrderLinesModel::ProductExit(TOrderLine &line, int row, TExitWay way)
{
    TCellExitResult result;
    if (line.Kind() == QLatin1String("T")) {
        line.Set(lf::kProductSearchCode, QString());
        return result;
    }
    const QString text = line.Get(lf::kProductSearchCode);
    if (text.trimmed().isEmpty()) {
        // Enter on a blank product is refused; moving away in another way is allowed.
        result.accepted = way != TExitWay::Enter;
        return result;
    }
    // Unchanged text must not load the product again, since that would overwrite what was changed
    // in the line afterwards.
    if (text == line.Accepted(lf::kProductSearchCode)) {
        return result;
    }
    TDbfTb *products = Table(TableIdPROD);
    QString product;
    // Unless switch 23 is on, a product number goes before a search code of the same text. "123"
    // is right-aligned to the width of PROD field 1, with 8 positions "     123", before it is
    // looked up.
    if (products != nullptr && !m_setup.PackageSwitch(23)) {
        const QString number = TrimRightSpaces(text).rightJustified(products->FieldSize(1), QLatin1Char(' '));
        if (ProductExists(products, number)) {
            product = number;
        }
    }
    if (product.isEmpty()) {
        // ReceiveChoice left this number behind. It is not cleared after use, so it may count only
        // when the exit really comes from a choice.
        if (way == TExitWay::Chosen && !m_chosenProduct.isEmpty()) {
            product = m_chosenProduct;
        } else if (products != nullptr) {
            // The search code (PROD field 31) as typed.
            TIndexScope scope(*products, 3);
            // The search ignores case, and the record found is compared once more so that only a
            // complete match yields a product.
            const QString key[1] = { text.trimmed().toUpper() };
            if (products->FindKeyFields(key, TKeyFields { 1, 31 })
                && products->GetFieldPadded(31).trimmed().toUpper() == key[0]) {
                product = products->GetFieldPadded(1);
            }
        }
    }
    // Nothing matched: the typed text stays in the cell so that it can be corrected.
    if (product.trimmed().isEmpty()) {
        result.accepted = false;
        return result;
    }
    // The sort characteristics stored for this line belong to the former product, so they are
    // blanked under order key and line number. A line without a number has no such key yet.
    if (!line.Trimmed(lf::kLineNumber).isEmpty()) {
        if (TDbfTb *sorts = Table(TableIdORDSORT)) {
            TIndexScope scope(*sorts, 1);
            const QString key[2] = { line.Get(lf::kOrderKey), line.Get(lf::kLineNumber) };
            sorts->BlankRecordsWithKey(key, TKeyFields { 2, 1, 2 });
        }
    }
    // The fill hook works on the stored rows, so the typed text has to be there first.
    m_rows.Write(row, line);
    if (m_hooks.fillLineFromProduct) {
        m_hooks.fillLineFromProduct(m_rows, row, product);
        if (IsDirectSale(SalesMethod())) {
            // In a direct sale both rows of a pair carry the same product: from "P" in row 3 the
            // partner is row 4, from "L" in row 4 it is row 3. A partner outside the rows is
            // skipped.
            const int partner = line.Kind() == QLatin1String("L") ? row - 1 : row + 1;
            if (partner >= 1 && partner <= m_rows.Count()) {
                m_hooks.fillLineFromProduct(m_rows, partner, product);
            }
        }
    }
    line = m_rows.Read(row);
    // Reading the row again picks up what the hook filled in; only then is the product number set
    // in the form order lines use.
    line.Set(lf::kProduct, OrderLineProduct(product));
    line.SetAccepted(lf::kProductSearchCode, line.Get(lf::kProductSearchCode));
    // The packaging that came with the product counts as accepted, so passing that cell unchanged
    // does not apply the packaging load over the product's values.
    line.SetAccepted(lf::kPackaging, line.Get(lf::kPackaging));
    result.advance = 2;
    return result;
}

// Derives units per package, packages per layer and layers per cart from the packaging and the
// cart type. Without a hook or a load it returns false and leaves the line as it was;
// PackagingExit ignores that result and keeps the existing counts.
bool TOrderLinesModel::ApplyPackagingLoad(TOrderLine &line)
{
    QString cartType = HeaderField(of::kCartType);
    // For "DV " the kind of the line chooses the cart type, "001" for "P" and "002" for the
    // others, in place of the header's cart type.
    if (SalesMethod() == QLatin1String("DV ")) {
        cartType = line.Kind() == QLatin1String("P") ? u"001"_s : u"002"_s;
    }
    double units = 0, perLayer = 0, layers = 0;
    if (!m_hooks.packagingLoad || !m_hooks.packagingLoad(line, cartType, units, perLayer, layers)) {
        return false;
    }
    line.Set(lf::kUnitsPerPackage, Width(lf::kUnitsPerPackage, units, 0));
    line.SetBoth(lf::kPackagesPerLayer, Width(lf::kPackagesPerLayer, perLayer, 0));
    line.SetBoth(lf::kLayersPerCart, Width(lf::kLayersPerCart, layers, 0));
    return true;
}

// Checks the code, brings it into its stored form, applies the packaging load and then asks the
// stock check. A blank code is accepted without further steps, and an "F" line has its code
// blanked because it holds no packaging here.
TCellExitResult TOrderLinesModel::PackagingExit(TOrderLine &line, int row)
{
    TCellExitResult result;
    QString code = line.Get(lf::kPackaging);
    if (line.Kind() == QLatin1String("F")) {
        line.Set(lf::kPackaging, QString());
        return result;
    }
    if (code.trimmed().isEmpty()) {
        return result;
    }
    // Packaging codes are stored right-aligned: a code typed as "566" (or
    // filled in from a product load as "566 ") is the packaging " 566", and
    // the cell takes that stored form.
    const QString stored = FindFustCode(Table(TableIdFUST), code);
    // The code must exist and have "yes" in FUST field 10, the same restriction that CellSearch
    // puts on the search list.
    if (stored.isEmpty() || !IsFustField10Yes(Table(TableIdFUST), stored)) {
        line.Set(lf::kPackaging, QString());
        result.accepted = false;
        return result;
    }
    const int width = OrderLineFieldWidth(lf::kPackaging);
    // With a width of 4, "566 " and "566" both end as " 566". Without a known width the stored
    // form is taken as it is.
    code = width > 0 ? stored.trimmed().rightJustified(width, QLatin1Char(' ')) : stored;
    line.Set(lf::kPackaging, code);
    // Blanks are ignored, so another alignment of the same code is no change. The load is then not
    // applied again, and counts adjusted by hand remain.
    if (code.trimmed() == line.Accepted(lf::kPackaging).trimmed()) {
        line.SetAccepted(lf::kPackaging, code);
        return result;
    }
    // The length is measured without blanks: " 566" has three positions and passes, "1566" is
    // refused outside invoice orders.
    if (!IsInvoice() && code.trimmed().size() > 3) {
        // The refused code never becomes the last-accepted one: typing it
        // again must be refused again.
        ShowLogged(u"Foutieve invoer: fustcode van meer dan 3 posities wordt niet ondersteund in het EAB-bericht."_s);
        line.Set(lf::kPackaging, QString());
        result.accepted = false;
        return result;
    }
    ApplyPackagingLoad(line);
    m_rows.Write(row, line);
    // The stock check counts the change against the packaging accepted
    // last, so the copy follows only after it; a refused check keeps the
    // code in the cell, and leaving the cell again finds it unchanged.
    const bool stockAllowed = !m_hooks.checkPackagingStock || m_hooks.checkPackagingStock(m_rows, row);
    line = m_rows.Read(row);
    line.SetAccepted(lf::kPackaging, code);
    m_rows.Write(row, line);
    if (!stockAllowed) {
        result.accepted = false;
        return result;
    }
    if (m_hooks.checkPackagingStock) {
        m_hooks.checkPackagingStock(m_rows, row);
    }
    // Copying to the group waits until the stock check has allowed the packaging, so a refused one
    // does not spread to other lines.
    GroupCopy(row);
    line = m_rows.Read(row);
    return result;
}

// Validates the cart count and lets the fields that depend on it follow: the large-lot flag, the
// first cart number, and the layers of a line without carts. The row is stored before the group
// copy and the cart default, and read again after them.
TCellExitResult TOrderLinesModel::CartsExit(TOrderLine &line, int row)
{
    TCellExitResult result;
    if (line.Kind() == QLatin1String("F")) {
        line.Set(lf::kCarts, QString());
        return result;
    }
    const QString text = line.Get(lf::kCarts);
    // A blank cell passes this test; text that does not start like a number is refused before it
    // is converted.
    if (!text.trimmed().isEmpty() && !StartsLikeNumber(text)) {
        result.accepted = false;
        return result;
    }
    const double carts = TextToFloat(text);
    if (!IsAllowedQuantity(carts)) {
        result.accepted = false;
        return result;
    }
    // Only a changed count goes through the printed and sent checks, so passing over the cell
    // gives no message.
    if (text.trimmed() != line.Accepted(lf::kCarts).trimmed()) {
        if (!CheckCartCount(line, carts)) {
            // The last accepted count returns to the cell, so the refused one is not stored.
            line.Set(lf::kCarts, line.Accepted(lf::kCarts));
            result.accepted = false;
            return result;
        }
        if (TDbfTb *products = Table(TableIdPROD); products != nullptr && !line.Trimmed(lf::kProduct).isEmpty()) {
            line.Set(lf::kLargeLot,
                GetLargeLotFlagForCarts(products, StoredProductNumber(line.Get(lf::kProduct)), carts));
        }
    }
    // A line with 0 carts shares a cart with the nearest filled line above it, so its first cart
    // number is derived from that line and replaces what was there.
    if (std::abs(carts) < 0.0005) {
        int above = 0;
        for (int n = row - 1; n >= 1 && above == 0; --n) {
            if (m_rows.Read(n).IsFilled()) {
                above = n;
            }
        }
        if (above > 0) {
            const TOrderLine up = m_rows.Read(above);
            const double upCarts = up.Number(lf::kCarts);
            // This is the last cart of the line above: first cart 4 with 3 carts gives 4 + 2 = 6.
            // When that line has 0 carts itself, its own cart number 4 is passed on.
            const double number = up.Number(lf::kFirstCart) + (upCarts != 0 ? upCarts - 1 : 0);
            line.Set(lf::kFirstCart, Width(lf::kFirstCart, number, 0));
        }
        // Layers belong to the line that has the carts, so they are dropped here together with the
        // third count.
        if (line.Number(lf::kLayers) != 0) {
            line.SetBoth(lf::kThirdCount, u"0"_s);
            line.SetBoth(lf::kLayers, u"0"_s);
        }
    }
    // The accepted copy is set before the row is written, so that the row read back below still
    // has it.
    line.SetAccepted(lf::kCarts, line.Get(lf::kCarts));
    m_rows.Write(row, line);
    GroupCopy(row);
    if (line.IsFilled() && line.Kind() != QLatin1String("T")) {
        DefaultCart(row);
    }
    line = m_rows.Read(row);
    return result;
}

// The print status can be cleared by hand but not given by hand. Clearing it needs a delete
// message for the line; when that does not go through, the earlier status comes back.
TCellExitResult TOrderLinesModel::PrintStatusExit(TOrderLine &line, int row)
{
    TCellExitResult result;
    if (line.Kind() == QLatin1String("F")) {
        line.SetBoth(lf::kLetterPrinted, u" "_s);
        return result;
    }
    const QString value = line.Trimmed(lf::kLetterPrinted);
    const QString before = line.Accepted(lf::kLetterPrinted).trimmed();
    if (value.isEmpty()) {
        if (!before.isEmpty()) {
            // SendLineDeleteMessage takes the row number, not the line, so the current line must
            // be stored before the call and read again after either outcome.
            m_rows.Write(row, line);
            if (!SendLineDeleteMessage(row)) {
                line = m_rows.Read(row);
                line.Set(lf::kLetterPrinted, line.Accepted(lf::kLetterPrinted));
            } else {
                line = m_rows.Read(row);
            }
        }
        m_windowStatus = u" "_s;
    } else if (before.isEmpty()) {
        // The typed status is removed, yet the exit is accepted: the cursor may move on.
        ShowGlyph(2, u"U dient de brief af te drukken om de afdrukstatus \"Afgedrukt\" te krijgen"_s);
        line.Set(lf::kLetterPrinted, QString());
    }
    line.SetAccepted(lf::kLetterPrinted, line.Get(lf::kLetterPrinted));
    return result;
}

// Works like the print status: clearing withdraws the sent letters after a confirmation, and a
// status typed by hand is taken away again. The hooks are optional, and a step without its hook is
// skipped.
TCellExitResult TOrderLinesModel::SendStatusExit(TOrderLine &line, int row)
{
    TCellExitResult result;
    if (line.Kind() == QLatin1String("F")) {
        line.SetBoth(lf::kSendStatus, QString());
        return result;
    }
    const QString value = line.Trimmed(lf::kSendStatus);
    const QString before = line.Accepted(lf::kSendStatus).trimmed();
    if (value.isEmpty() && !before.isEmpty()) {
        m_rows.Write(row, line);
        if (ConfirmDeleteOfSentLine(row, u"Wilt u dit verwijderbericht versturen?"_s)) {
            // The letters are collected before the lines are released, because the delete message
            // and the release both need the list. Empty parts are dropped: "12,,13" gives two
            // letters.
            const QStringList letters = CollectLineLetters(line).split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (m_hooks.createDeleteMessage) {
                m_hooks.createDeleteMessage(letters, OrderKey());
            }
            QStringList released;
            if (m_hooks.releaseLetterLines) {
                released = m_hooks.releaseLetterLines(m_rows, letters);
            }
            if (m_hooks.writeDeliveryNoteDeleteRecord) {
                m_hooks.writeDeliveryNoteDeleteRecord(Company(), OrderNumber(), line.Get(lf::kLineNumber));
            }
            // The released lines come from the step above, so this call has to follow it; without
            // a release hook the list is empty.
            if (m_hooks.storeCartLoading) {
                m_hooks.storeCartLoading(released, false, line.Get(lf::kLineNumber));
            }
            // The release hook was given the stored rows, so the line is read again before
            // anything else is set in it.
            line = m_rows.Read(row);
            if (!m_windowStatus.trimmed().isEmpty()) {
                line.Set(lf::kLetterPrinted, m_windowStatus);
            }
        } else {
            line = m_rows.Read(row);
            // Without confirmation the status that was accepted before returns to the cell.
            line.Set(lf::kSendStatus, line.Accepted(lf::kSendStatus));
        }
    } else if (!value.isEmpty() && before.isEmpty()) {
        ShowGlyph(2, u"U dient de brief te verzenden om de afdrukstatus \"Verzonden\" te krijgen"_s);
        line.Set(lf::kSendStatus, QString());
    }
    line.SetAccepted(lf::kSendStatus, line.Get(lf::kSendStatus));
    return result;
}

// A trip must exist for the delivery date of the order and must be recorded in m_trips before the
// line may use it. A blank trip is allowed.
TCellExitResult TOrderLinesModel::TripExit(TOrderLine &line, int row)
{
    TCellExitResult result;
    const QString trip = line.Get(lf::kTrip);
    if (trip.trimmed().isEmpty()) {
        return result;
    }
    // Trips are looked up and stored right-aligned in 3: "7" becomes "  7".
    const QString padded = trip.trimmed().rightJustified(3, QLatin1Char(' '));
    if (!Exists(TableIdRIT, { HeaderField(of::kDeliveryDateYmd), padded })) {
        result.accepted = false;
        return result;
    }
    line.Set(lf::kTrip, padded);
    // Only a trip that is not in the map yet is recorded. When that fails, both entries are
    // erased; an entry left behind would make the next attempt look like a known trip and skip
    // RecordTrip.
    if (m_trips.limit.count(padded) == 0 && !RecordTrip(padded)) {
        m_trips.limit.erase(padded);
        m_trips.load.erase(padded);
        result.accepted = false;
        return result;
    }
    m_rows.Write(row, line);
    GroupCopy(row);
    line = m_rows.Read(row);
    return result;
}

// Switch 26 decides where the cultivation is checked: in the general table by its code alone, or
// in the product's table by product, cultivation and registration code together.
TCellExitResult TOrderLinesModel::CultivationExit(TOrderLine &line, int row)
{
    TCellExitResult result;
    (void)row;
    const QString cultivation = line.Get(lf::kCultivation);
    if (cultivation.trimmed().isEmpty()) {
        result.advance = 2;
        return result;
    }
    if (m_setup.PackageSwitch(26)) {
        result.accepted = Exists(TableIdTEELT, { cultivation });
    } else {
        const QString product = StoredProductNumber(line.Get(lf::kProduct));
        result.accepted = Exists(TableIdPRDTLT, { product, cultivation, line.Get(lf::kRegistrationCode) });
        // This second lookup only explains the refusal: the product has the cultivation without a
        // registration code, but not for the one on this line. The cell stays refused.
        if (!result.accepted && Exists(TableIdPRDTLT, { product, cultivation, QString() })
            && !line.Trimmed(lf::kRegistrationCode).isEmpty()) {
            ShowGlyph(3, u"De opgegeven teelt komt niet voor op deze afdeling / locatie (RC:"_s
                             + line.Trimmed(lf::kRegistrationCode) + u")"_s);
        }
    }
    result.advance = 2;
    return result;
}

// Central handler for leaving a cell. It reads the row, applies the rules of the field, stores the
// row and, on acceptance, marks the order modified and recomputes where needed. Steps that work on
// the stored rows are surrounded by a write and a new read, because the local line would otherwise
// overwrite their changes at the end.
TCellExitResult TOrderLinesModel::CellExit(int field, int row, TExitWay way)
{
    TCellExitResult result;
    if (row < 1 || row > m_rows.Count()) {
        return result;
    }
    TOrderLine line = m_rows.Read(row);
    const int column = m_columns.FirstColumnOf(field);
    const int kindColumn = m_columns.FirstColumnOf(lf::kKind);
    const int descriptionColumn = m_columns.FirstColumnOf(lf::kDescription);
    // Without a kind the cells to the right of it have no meaning: the input is dropped and the
    // cursor goes back to the kind. Cells to its left are handled normally.
    if (field != lf::kKind && column > kindColumn && line.Kind().isEmpty()) {
        line.Set(field, QString());
        m_rows.Write(row, line);
        result.nextField = lf::kKind;
        return result;
    }
    // A text line ends at its description. Input further right is dropped and the cursor moves to
    // the kind of the next row.
    if (line.Kind() == QLatin1String("T") && column > descriptionColumn) {
        line.Set(field, QString());
        m_rows.Write(row, line);
        result.nextField = lf::kKind;
        result.nextRow = row + 1;
        return result;
    }
    const bool packagingLine = line.Kind() == QLatin1String("F");
    // A blank cell passes as numeric; the cases below decide for themselves what blank means.
    const auto numeric = [&](int f) { return line.Trimmed(f).isEmpty() || StartsLikeNumber(line.Get(f)); };

    switch (field) {
    case lf::kTemplateLine:
        // Copying replaces the content of the line, so it happens only for a changed number, and
        // not while a template itself is being edited.
        if (line.Get(field) != line.Accepted(field) && !IsTemplate() && m_hooks.copyTemplateLineByNumber) {
            m_rows.Write(row, line);
            m_hooks.copyTemplateLineByNumber(m_rows, row, line.Get(field));
            line = m_rows.Read(row);
        }
        line.SetAccepted(field, line.Get(field));
        break;
    case lf::kProductSearchCode: result = ProductExit(line, row, way); break;
    case lf::kBuyerRemark:
        if (packagingLine) {
            line.Set(field, QString());
        }
        break;
    case lf::kDescription:
        // Emptying the description with Enter means deleting the line. After confirmation the
        // whole line is cleared; otherwise the accepted description returns.
        if (line.Trimmed(field).isEmpty() && way == TExitWay::Enter) {
            m_rows.Write(row, line);
            if (ConfirmDeleteOfSentLine(row, u"Wilt u de orderregel echter toch nu al verwijderen?"_s)) {
                line.Clear();
                result.nextField = lf::kKind;
            } else {
                line.Set(field, line.Accepted(field));
            }
        }
        line.SetAccepted(field, line.Get(field));
        break;
    case lf::kPackaging: result = PackagingExit(line, row); break;
    case lf::kUnitsPerPackage:
        if (packagingLine) {
            line.SetBoth(field, QString());
            break;
        }
        if (line.Trimmed(field).isEmpty()) {
            line.Set(field, Width(field, 1, 0));
        } else if (!numeric(field)) {
            result.accepted = false;
        } else {
            const double value = line.Number(field);
            // A negative value is replaced by 1 instead of being refused; with invoices it is
            // kept.
            line.Set(field, Width(field, IsAllowedQuantity(value) ? value : 1, 0));
        }
        if (result.accepted) {
            result.advance = m_setup.PackageSwitch(29) ? 1 : 2;
        }
        break;
    case lf::kPackages:
        if (line.Trimmed(field).isEmpty()) {
            line.Set(field, Width(field, 1, 0));
        } else if (!numeric(field)) {
            result.accepted = false;
        } else {
            double value = line.Number(field);
            // 9999 passes and 10000 is refused; invoice orders do not have this limit.
            if (!IsInvoice() && value > 9999) {
                ShowLogged(u"Foutieve invoer: in het EAB-bericht mag u maximaal 9999 fusten per regel aanleveren"_s);
                line.Set(field, QString());
                result.accepted = false;
            } else {
                if (!IsAllowedQuantity(value)) {
                    value = 1;
                }
                line.Set(field, Width(field, value, 0));
                // Without a known layout the packages are put on a single layer: 12 packages give
                // 12 per layer and 1 layer per cart. Values already present are kept.
                if (line.Trimmed(lf::kPackagesPerLayer).isEmpty()) {
                    line.SetBoth(lf::kPackagesPerLayer, Width(lf::kPackagesPerLayer, value, 0));
                }
                if (line.Trimmed(lf::kLayersPerCart).isEmpty()) {
                    line.SetBoth(lf::kLayersPerCart, Width(lf::kLayersPerCart, 1, 0));
                }
            }
        }
        m_rows.Write(row, line);
        DefaultCart(row);
        line = m_rows.Read(row);
        break;
    case lf::kRegistrationCode:
        // A cultivation may be tied to the registration code, as CultivationExit checks it, so it
        // has to be entered again after another code.
        if (line.Get(field) != line.Accepted(field)) {
            line.Set(lf::kCultivation, QString());
        }
        line.SetAccepted(field, line.Get(field));
        break;
    case lf::kUnitPrice:
    case 91:
    case 92:
    case 93:
        if (line.Trimmed(field).isEmpty()) {
            break;
        }
        if (!numeric(field)) {
            result.accepted = false;
            break;
        }
        // Prices are stored with three decimals: 2.5 becomes 2.500.
        line.Set(field, FormatFixed(line.Number(field), FieldWidth(field), 3));
        // Fields 91 and 92 exclude each other, and the one entered last wins. From 0.0005 a price
        // shows as at least 0.001 and counts as filled.
        if (field == 91 && line.Number(92) >= 0.0005) {
            line.Set(92, QString());
            ShowLogged(u"Minimumprijzen doordraai en retour leverancier niet beiden toegestaan. Minimumprijs (retour "
                         "leverancier) wordt nu leeggemaakt."_s);
        } else if (field == 92 && line.Number(91) >= 0.0005) {
            line.Set(91, QString());
            ShowLogged(u"Minimumprijzen doordraai en retour leverancier niet beiden toegestaan. Minimumprijs "
                         "(doordraai) wordt nu leeggemaakt."_s);
        }
        break;
    case lf::kVatCode:
        if (line.Trimmed(field).isEmpty()) {
            // A missing VAT code is refused only when Enter is pressed on a line that has a
            // product.
            result.accepted = line.Trimmed(lf::kProduct).isEmpty() || way != TExitWay::Enter;
        } else {
            result.accepted = Exists(TableIdBTWTRF, { line.Get(field) });
        }
        break;
    case lf::kFirstCart:
        m_rows.Write(row, line);
        GroupCopy(row);
        line = m_rows.Read(row);
        result.accepted = IsAllowedQuantity(line.Number(field));
        break;
    case lf::kPackagesPerLayer:
    case lf::kLayersPerCart:
        if (packagingLine) {
            line.Set(field, QString());
            break;
        }
        result.accepted = numeric(field);
        if (result.accepted && field == lf::kLayersPerCart) {
            if (line.Kind() == QLatin1String("D") && !m_setup.PackageSwitch(29)) {
                result.advance = 3;
            }
            // The cart default works on the stored row, so the count just entered has to be
            // written first.
            m_rows.Write(row, line);
            DefaultCart(row);
            line = m_rows.Read(row);
        }
        break;
    case lf::kRemark1:
    case lf::kRemark2:
    case lf::kRemark3:
    case lf::kMediationReference:
        if (packagingLine) {
            line.Set(field, QString());
        }
        break;
    case lf::kKind: result = KindExit(line, row, way); break;
    case lf::kComposition:
        m_rows.Write(row, line);
        GroupCopy(row);
        line = m_rows.Read(row);
        break;
    case lf::kThirdCount: result.accepted = IsAllowedQuantity(line.Number(field)); break;
    case lf::kAuctionGroup:
        if (!line.Trimmed(field).isEmpty()) {
            // Auction code and location form one key part together, and the group is the second;
            // index 3 is also the one CellSearch uses for this field.
            result.accepted
                = Exists(TableIdVEILGRP, { AuctionCode() + AuctionLocation(), line.Get(field) }, 0, QString(), 3);
        }
        if (result.accepted) {
            m_rows.Write(row, line);
            GroupCopy(row);
            line = m_rows.Read(row);
        }
        break;
    case lf::kLargeLot: {
        const QString flag = line.Trimmed(field);
        // Codes are compared with their trailing blanks, in six positions. In direct sales at this
        // auction the flag becomes "J" whatever was typed.
        if (AuctionCode() == QLatin1String("FH    ") && IsDirectSale(SalesMethod())) {
            line.Set(field, u"J"_s);
        } else if (flag == QLatin1String("J") || flag == QLatin1String("+")) {
            const bool vbaMediation = (IsMediationSale(SalesMethod()) || IsBoxSale(SalesMethod()))
                                      && AuctionCode() == QLatin1String("VBA   ");
            // A large lot needs carts; only mediation and box sales at "VBA   " may have the flag
            // with 0 carts.
            if (!vbaMediation && std::abs(line.Number(lf::kCarts)) < 0.0005) {
                ShowGlyph(3, u"GP of GP+ is niet toegestaan met 0 karren."_s);
                result.accepted = false;
            }
        } else if (flag != QLatin1String("N")) {
            result.accepted = false;
        }
        break;
    }
    case lf::kQuality:
        if (packagingLine) {
            line.Set(field, QString());
            break;
        }
        if (!line.Trimmed(field).isEmpty()) {
            result.accepted = Exists(TableIdKWAL, { line.Get(field) });
        }
        if (result.accepted) {
            // The comparison needs the previous quality, so the accepted copy is renewed only
            // after it.
            if (line.Get(field) != line.Accepted(field) && m_hooks.recomputeLineAuctionGroup) {
                m_hooks.recomputeLineAuctionGroup(line);
            }
            line.SetAccepted(field, line.Get(field));
            m_rows.Write(row, line);
            GroupCopy(row);
            line = m_rows.Read(row);
        }
        break;
    case lf::kLayers:
        if (packagingLine) {
            line.Set(field, QString());
            break;
        }
        // A line without carts cannot have layers. They are set back to 0 with a message, but the
        // exit is not refused for it.
        if (line.Number(field) != 0 && std::abs(line.Number(lf::kCarts)) < 0.0005) {
            line.SetBoth(lf::kThirdCount, u"0"_s);
            line.SetBoth(lf::kLayers, u"0"_s);
            ShowGlyph(3, u"U dient de platen bij de karregel op te geven."_s);
        }
        line.SetAccepted(field, line.Get(field));
        m_rows.Write(row, line);
        GroupCopy(row);
        line = m_rows.Read(row);
        result.accepted = IsAllowedQuantity(line.Number(field));
        break;
    case lf::kCarts: result = CartsExit(line, row); break;
    case lf::kLetterPrinted: result = PrintStatusExit(line, row); break;
    case lf::kSendStatus: result = SendStatusExit(line, row); break;
    case lf::kOrderedByBuyer:
        // Anything other than "J", a blank cell included, is stored as "N".
        if (line.Trimmed(field) != QLatin1String("J")) {
            line.Set(field, u"N"_s);
        }
        break;
    case 59:
    case 69:
        if (!line.Trimmed(field).isEmpty()) {
            // The field decides which layout name is checked. Without the hook a layout cannot be
            // confirmed, so a filled cell is refused.
            result.accepted = m_hooks.labelLayoutExists
                              && m_hooks.labelLayoutExists(field == 59 ? u"PRODETIKET"_s : u"PRODSTICKR"_s,
                                                           line.Get(field));
        }
        break;
    case lf::kTrip: result = TripExit(line, row); break;
    case lf::kCultivation: result = CultivationExit(line, row); break;
    case lf::kSupplier:
        if (!line.Trimmed(field).isEmpty() && m_hooks.supplierGrowerNumber) {
            QString grower;
            // An accepted supplier also determines the registration code of the line; a refused
            // one is blanked and leaves that code alone.
            if (!m_hooks.supplierGrowerNumber(line.Get(field), grower)) {
                line.Set(field, QString());
                result.accepted = false;
            } else {
                line.Set(lf::kRegistrationCode, grower);
            }
        }
        break;
    case 75:
    case 76:
    case 77:
    case 78: {
        const QString value = line.Trimmed(field);
        if (value.isEmpty()) {
            break;
        }
        // Each of the fields 75 to 78 belongs to the sort code at the same distance from
        // kSortCode1: field 77 uses the third code.
        const QString code = line.Get(lf::kSortCode1 + (field - 75));
        // Numeric values are kept in three positions with leading zeros, "7" as "007"; other
        // values are looked up as typed.
        const QString normal = StartsLikeNumber(value) ? value.rightJustified(3, QLatin1Char('0')) : value;
        result.accepted = Exists(TableIdSRTKMGW, { code, normal });
        if (result.accepted) {
            line.Set(field, normal);
            // The auction group is determined again only for a value that really changed, before
            // the accepted copies below are renewed.
            if (normal != line.Accepted(field).trimmed() && m_hooks.recomputeLineAuctionGroup) {
                m_hooks.recomputeLineAuctionGroup(line);
            }
            for (int f = 75; f <= 78; ++f) {
                line.SetAccepted(f, line.Get(f));
            }
        }
        break;
    }
    case 88:
        if (!line.Trimmed(field).isEmpty()) {
            result.accepted = Exists(TableIdRELATIE, { line.Get(field) });
            // A relation without an EAN number gives a warning only; the choice remains accepted.
            if (result.accepted && m_hooks.relationHasEan && !m_hooks.relationHasEan(line.Get(field))) {
                ShowMessageWindow(u"Bij de gekozen relatie is geen EAN-nummer opgegeven en wordt hierdoor niet in de "
                                    "EAB verzonden."_s,
                                  10);
            }
        }
        break;
    case 89:
        if (!line.Trimmed(field).isEmpty()) {
            result.accepted = Exists(TableIdINCOTERM, { line.Get(field) });
        }
        break;
    default: break;
    }
    // The row is stored after a refusal as well, so that a blanked or restored cell reaches the
    // grid.
    m_rows.Write(row, line);
    if (result.accepted) {
        Modified = true;
        // Recomputing comes after the write, so that it works with the value just entered.
        if (RecomputesAfter(field)) {
            RecomputeOrderLines();
        }
    }
    return result;
}

// Describes the search for a cell without running it: which table and index, which filter and what
// start text. Fields without a case keep the default kind. The filters follow the checks of
// CellExit where those restrict the choice, so that the list does not offer what the exit would
// refuse.
TOrderLineSearch TOrderLinesModel::CellSearch(int field, int row)
{
    TOrderLineSearch search;
    const TOrderLine line = m_rows.Read(row);
    search.tag = field;
    search.startText = line.Get(field).trimmed();
    const auto record = [&](int tableId, int index = 1) {
        search.kind = TOrderLineSearch::Kind::Record;
        search.tableId = tableId;
        search.indexNumber = index;
    };
    switch (field) {
    case lf::kProductSearchCode: {
        record(TableIdPROD, 2);
        // Digits search by product number through index 1, and the start text is right-aligned as
        // the numbers are stored: "123" gets five blanks in front in a width of 8. Other text uses
        // index 2.
        if (StartsLikeNumber(search.startText) && !search.startText.isEmpty()) {
            record(TableIdPROD, 1);
            TDbfTb *products = Table(TableIdPROD);
            search.startText
                = search.startText.rightJustified(products != nullptr ? products->FieldSize(1) : 8, QLatin1Char(' '));
        }
        break;
    }
    case lf::kPackaging:
        record(TableIdFUST, 3);
        // Only packagings that PackagingExit would take are offered.
        search.filterField = 10;
        search.filterValue = u"J"_s;
        break;
    case lf::kRegistrationCode: record(TableIdREGCD); break;
    case lf::kVatCode: record(TableIdBTWTRF); break;
    case lf::kSortCount:
        if (!line.Trimmed(lf::kProductSearchCode).isEmpty()) {
            search.kind = TOrderLineSearch::Kind::SortWindow;
        }
        break;
    case lf::kKind: search.kind = TOrderLineSearch::Kind::TemplatePicker; break;
    case lf::kLetterNumber: search.kind = TOrderLineSearch::Kind::LetterSettings; break;
    case lf::kAuctionGroup:
        record(TableIdVEILGRP, 3);
        search.filterField = 6;
        search.filterValue = AuctionCode() + AuctionLocation();
        break;
    case lf::kQuality: record(TableIdKWAL); break;
    case lf::kSendStatus:
        // An acknowledgement can be shown only for a line that has both a letter number and a
        // version.
        if (!line.Trimmed(lf::kLetterNumber).isEmpty() && !line.Trimmed(lf::kLetterVersion).isEmpty()) {
            search.kind = TOrderLineSearch::Kind::Acknowledgement;
        }
        break;
    case lf::kTrip:
        record(TableIdRIT);
        // TripExit accepts trips of the delivery date only, so the list is limited to that date.
        search.filterField = 1;
        search.filterValue = HeaderField(of::kDeliveryDateYmd);
        break;
    case lf::kCultivation:
        // The same switch as in CultivationExit, so that the search lists the table against which
        // the choice is checked afterwards.
        if (m_setup.PackageSwitch(26)) {
            record(TableIdTEELT, 2);
            search.filterField = 25;
            search.filterValue = u"J"_s;
        } else {
            record(TableIdPRDTLT, 4);
            search.filterField = 5;
            // The searchable cultivations of the line's product: "J" and the
            // number in the product's width (a line without one keeps its
            // blank field).
            const QString product = StoredProductNumber(line.Get(lf::kProduct));
            search.filterValue = u"J"_s + (product.isEmpty() ? line.Get(lf::kProduct) : product);
        }
        break;
    case lf::kPhoto: search.kind = TOrderLineSearch::Kind::NewPhoto; break;
    case 75:
    case 76:
    case 77:
    case 78: {
        const QString code = line.Get(lf::kSortCode1 + (field - 75));
        // Without a sort code in this position there is no list of values to choose from, so a
        // message replaces the search.
        if (code.trimmed().isEmpty()) {
            ShowLogged(u"Deze sortering kan niet worden ingevoerd"_s);
            break;
        }
        record(TableIdSRTKMGW);
        search.filterField = 1;
        search.filterValue = code;
        break;
    }
    case 88: record(TableIdRELATIE); break;
    case 89: record(TableIdINCOTERM); break;
    // The start text decides the index: digits go through 21, other text through 22.
    case lf::kSupplier: record(TableIdRELATIE, StartsLikeNumber(search.startText) ? 21 : 22); break;
    default: break;
    }
    return search;
}

// Puts a choice from a search window into the row and returns true when the row was filled. The
// value is not checked here; that is left to CellExit. A printer choice comes back through
// printerSelection, which is -1 in the other cases.
bool TOrderLinesModel::ReceiveChoice(int fieldOrCode, int row, TDbfTb *table, const QString &keyText,
                                     int &printerSelection)
{
    printerSelection = -1;
    // This code fills no cell; it only marks the order as modified.
    if (fieldOrCode == 123) {
        Modified = true;
        return false;
    }
    // A printer choice leaves the order unmodified; without a table the selection is 0.
    if (fieldOrCode == 998 || fieldOrCode == 999) {
        printerSelection = table != nullptr ? int(TextToFloat(table->GetFieldPadded(2))) : 0;
        return false;
    }
    TOrderLine line = m_rows.Read(row);
    // For these fields the value is in field 2 of the chosen record; without a table the key text
    // has to serve.
    const auto field2 = [&] { return table != nullptr ? table->GetFieldPadded(2) : keyText; };
    switch (fieldOrCode) {
    case lf::kProductSearchCode:
        if (table != nullptr) {
            // Kept for ProductExit, which takes it when the cell is left as chosen.
            m_chosenProduct = table->GetFieldPadded(1);
            line.Set(lf::kProduct, OrderLineProduct(m_chosenProduct));
            line.Set(lf::kProductSearchCode, table->GetFieldPadded(31));
        }
        // Blanking the accepted copy makes ProductExit see a change, so that choosing the same
        // product again still fills the line.
        line.SetAccepted(lf::kProductSearchCode, QString());
        break;
    // With switch 26 the key text is the cultivation itself; in the product's table it is taken
    // from field 2.
    case lf::kCultivation: line.Set(fieldOrCode, m_setup.PackageSwitch(26) ? keyText : field2()); break;
    case lf::kAuctionGroup:
    case 59:
    case lf::kTrip:
    case lf::kCultivationLocation:
    case 69:
    case 75:
    case 76:
    case 77:
    case 78: line.Set(fieldOrCode, field2()); break;
    case lf::kPosition: line.Set(fieldOrCode, table != nullptr ? table->GetFieldPadded(4) : keyText); break;
    case lf::kTemplateLine: line.Set(fieldOrCode, table != nullptr ? table->GetFieldPadded(80) : keyText); break;
    default: line.Set(fieldOrCode, keyText); break;
    }
    m_rows.Write(row, line);
    Modified = true;
    return true;
}

} // namespace order_lines
