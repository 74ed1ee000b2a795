// The checks of the order lines before they are stored.

#include "orders/order_lines_checks.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/auction_centres.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_routines.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <cmath>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;

namespace order_lines {

namespace {

// Values smaller than 0.0001 count as zero, so the rest left by a calculation is not taken for an
// entry: 0.00005 is zero, 0.01 is not.
bool IsZero(double value) { return std::abs(value) < 0.0001; }

qint64 Rounded(double value) { return RoundToInteger(value); }

// The caller's tables, and the ones it does not hold opened for the call.
class TCheckTables {
public:
    explicit TCheckTables(TDbList *given)
        : m_given(given)
    {
    }
    // The caller's table wins. Otherwise the table is opened once into a list of its own and kept,
    // so a check that runs for hundreds of rows opens it a single time. Null when the open fails;
    // the list stays in the map, so the open is not tried again.
    TDbfTb *Get(int id)
    {
        if (m_given != nullptr) {
            if (TDbfTb *table = m_given->GetTable(id)) {
                return table;
            }
        }
        auto &list = m_own[id];
        if (!list) {
            list = std::make_unique<TDbList>();
            if (!OpenDbfTbls(nullptr, { id }, false, *list)) {
                return nullptr;
            }
        }
        return list->GetTable(id);
    }

private:
    TDbList *m_given;
    // One list per table id, made at the first request the caller's list cannot meet. They live as
    // long as this object, so a pointer from Get must not outlast it.
    std::map<int, std::unique_ptr<TDbList>> m_own;
};

} // namespace

// Both codes are compared with their trailing blanks: "VBA" without its three blanks does not
// match. SetUpColumns shows the auction group column by the same rule; change both together, or
// the user gets an error about a column that is not on the screen.
bool IsAuctionGroupRequired(const QString &salesMethod, const QString &auctionCode)
{
    if (salesMethod == QLatin1String("KLS")) {
        return auctionCode == QLatin1String("VBA   ") || auctionCode == QLatin1String("VON   ");
    }
    return salesMethod == QLatin1String("KLK") || salesMethod == QLatin1String("KBK");
}

void CheckLine(
    const TLineCheckContext &context, TOrderLine &line, int rowNumber, TLineCheckState &state)
{
    const QString kind = line.Kind();
    // Rows that are not filled, and kinds T and F, skip the checks. They are still marked "G",
    // which also wipes an "F" from an earlier pass.
    if (!line.IsFilled() || kind == QLatin1String("T") || kind == QLatin1String("F")) {
        line.Set(lf::kCheckResult, u"G"_s);
        return;
    }
    // Two flags with different jobs: faulty decides the mark at the end, lineError holds back the
    // sort check below once the row has an error.
    bool faulty = false;
    bool lineError = false;
    const auto text = [rowNumber](const QString &format) {
        return QString(format).replace(u"%d"_s, QString::number(rowNumber));
    };
    // With mark false the error still blocks the save through state.error, but does not by itself
    // turn the row's mark to "F".
    const auto error = [&](const QString &format, bool mark = true) {
        state.messages << text(format);
        state.error = true;
        lineError = true;
        faulty = faulty || mark;
    };
    const auto warning = [&](const QString &format) {
        state.messages << text(format);
        state.warning = true;
    };
    const QString method = context.salesMethod;
    const bool fh = context.auctionCode == QLatin1String("FH    ");
    const bool direct = IsDirectSale(method);
    const bool clock = IsClockSale(method);
    const bool invoice = IsInvoiceOrder(method);

    // 1
    if (kind.isEmpty()) {
        error(u"Regel %d - Fout: Geen regelsoort opgegeven."_s);
    }
    // 2: checks 3 to 10 only outside an invoice order.
    if (!invoice) {
        if (IsZero(line.Number(lf::kUnitsPerPackage))) {
            error(u"Regel %d - Fout: Geen stuks per fust (St/Fu) opgegeven."_s);
        }
        if (line.Trimmed(lf::kPackaging).isEmpty()) {
            error(u"Regel %d - Fout: Geen fustcode opgegeven."_s);
        }
        if (line.Trimmed(lf::kVbnProductGroup).isEmpty() && kind != QLatin1String("D")) {
            error(
                u"Regel %d - Fout: VBN-nummer of VBN-productgroep is onbekend bij dit product."_s);
        }
        // Runs only while the row has no error so far and the context brought a function. A row
        // without a packaging code therefore hears about its missing sort characteristic after the
        // packaging is filled in. Moving this check up or down changes which messages appear
        // together.
        if (context.missingMandatorySort && !lineError && !kind.isEmpty()
            && kind != QLatin1String("D")) {
            const QString missing = context.missingMandatorySort(line);
            if (!missing.isEmpty()) {
                error(u"Regel %d - Fout: Sorteringskenmerk "_s + missing.trimmed()
                    + u" is niet opgegeven."_s);
            }
        }
        // The margin lets exactly 1 cart pass; 2 carts fail. The flag is set directly instead of
        // through error(), so the save is blocked without marking the row. The message needs both
        // loading fields filled; a loading field left blank is the business of checks 12 and 13.
        if (kind == QLatin1String("P") && fh && direct && line.Number(lf::kCarts) > 1 + 0.0001) {
            state.error = true;
            if (!line.Trimmed(lf::kPackagesPerLayer).isEmpty()
                && !line.Trimmed(lf::kLayersPerCart).isEmpty()) {
                state.messages << text(
                    u"Regel %d - Fout: Bij Flora Holland DC Veilen mag de monsterpartij maximaal "
                      "maar 1 kar zijn. (wel GP)"_s);
            }
        }
        if (line.Trimmed(lf::kLargeLot) != QLatin1String("J") && fh && direct) {
            error(u"Regel %d - Fout: Flora Holland DC Veilen altijd een grote partij."_s, false);
        }
        // previousLargeLot comes from the row before and is set by RunPreSendChecks, so this check
        // depends on the rows being passed in order.
        if (state.previousLargeLot && Rounded(line.Number(lf::kCarts)) == 0) {
            error(u"Regel %d - Fout: 0 karren op een regel na een GP of GP+ regel is niet "
                    "toegestaan."_s);
        }
        const qint64 carts = Rounded(line.Number(lf::kCarts));
        const qint64 perCart
            = Rounded(line.Number(lf::kPackagesPerLayer) * line.Number(lf::kLayersPerCart));
        const qint64 packages = Rounded(line.Number(lf::kPackages));
        // With 2 carts, 10 packages per layer and 4 layers the carts hold 2 x 40 = 80: 80 packages
        // pass, 81 are an error. Zero carts skip the comparison, as nothing could fit on them.
        if (carts * perCart < packages && carts != 0 && !context.cartCapacityCheckOff) {
            error(u"Regel %d - Fout: Aantal fusten groter dan maximaal op de kar(ren) past."_s);
        }
    }
    // 11
    if (line.Trimmed(lf::kFirstCart).isEmpty() && !context.isTemplate) {
        warning(u"Regel %d - Waarschuwing: Geen Karnummer(s) opgegeven."_s);
    }
    // 12, 13
    if (IsZero(line.Number(lf::kPackagesPerLayer))) {
        error(u"Regel %d - Fout: Geen geldige belading (Fu/Lg) opgegeven."_s);
    }
    if (IsZero(line.Number(lf::kLayersPerCart))) {
        error(u"Regel %d - Fout: Geen geldige belading (Lg/K) opgegeven."_s);
    }
    // 14
    if (!line.Trimmed(lf::kPhoto).isEmpty() && context.photoNeedsCompanyEan) {
        error(u"Regel %d - Fout: Foto is opgegeven, maar er is geen EAN-nummer bij "
                "bedrijfsgegevens ingevuld."_s);
    }
    // 15
    if (clock || direct) {
        if (line.Trimmed(lf::kAuctionGroup).isEmpty() && kind == QLatin1String("P")
            && IsAuctionGroupRequired(method, context.auctionCode)) {
            error(u"Regel %d - Fout: Geen veilgroep opgegeven."_s);
        }
        if (line.Trimmed(lf::kQuality).isEmpty() && kind == QLatin1String("P")) {
            error(u"Regel %d - Fout: Geen kwaliteit opgegeven."_s);
        }
    } else if (!context.priceCheckOff && IsZero(line.Number(lf::kUnitPrice)) && !invoice) {
        // Clock and direct sales do not get here: they are asked for an auction group and a
        // quality instead of a price.
        error(u"Regel %d - Fout: Geen of ongeldige prijs opgegeven."_s);
    }
    // 16
    if (context.buyerOrderedCheck && line.Trimmed(lf::kOrderedByBuyer).isEmpty()) {
        error(u"Regel %d - Fout: Koper Besteld is niet opgegeven."_s);
    }
    // 17
    line.Set(lf::kCheckResult, faulty ? u"F"_s : u"G"_s);
}

TLineCheckContext LineCheckContextOf(TOrderLinesModel &model, TDbList *tables, int mode)
{
    TLineCheckContext context;
    context.salesMethod = model.SalesMethod();
    context.auctionCode = model.AuctionCode();
    context.isTemplate = model.IsTemplate();
    // The same condition under which SetUpColumns shows the column for this field, so the user can
    // fill in what is asked.
    context.buyerOrderedCheck = context.auctionCode == QLatin1String("VBA   ")
        && (IsMediationSale(context.salesMethod) || IsBoxSale(context.salesMethod));
    context.priceCheckOff = model.Setup().PackageSwitch(28);
    // Shared, because the function stored in the context below keeps using it after this method
    // has returned. The caller's list is held as a bare pointer and must outlive the context.
    auto own = std::make_shared<TCheckTables>(tables);
    // When the settings table cannot be opened the switch keeps its default and the cart capacity
    // is checked.
    if (TDbfTb *settings = own->Get(TableIdINSTEL)) {
        context.cartCapacityCheckOff
            = GetSystemSetting(settings, 78).trimmed() == QLatin1String("J");
    }
    if (model.Setup().PackageSwitch(9)) {
        context.photoNeedsCompanyEan
            = GetCompanyEan(own->Get(TableIdBEDRF), model.Company()).trimmed().isEmpty();
    }
    // In another mode the function stays empty, which CheckLine takes as a sign to skip the sort
    // characteristics.
    if (mode == 1) {
        // The same for the whole order, so it is read once here and captured instead of being
        // looked up for every row.
        const QString field24 = GetAuctionCentreField24(
            own->Get(TableIdLOCATIE), model.AuctionCode(), model.AuctionLocation());
        const QString company = model.Company();
        const QString orderNumber = model.OrderNumber();
        context.missingMandatorySort = [own, field24, company, orderNumber](
                                           const TOrderLine &line) {
            QStringList values;
            QStringList codes;
            const std::array<QString, 4> lineValues { line.Get(lf::kSortValue1),
                line.Get(lf::kSortValue1 + 1), line.Get(lf::kSortValue1 + 2),
                line.Get(lf::kSortValue1 + 3) };
            // Gathers the line's sort codes and values into two lists, which the check further
            // down holds against the mandatory codes of the product's VBN number.
            CollectOrderLineSortValues(own->Get(TableIdORDSORT), own->Get(TableIdPRDSRT),
                own->Get(TableIdPROD), &values, &codes, false, field24, orderNumber, company,
                line.summary, lineValues, line.Get(lf::kProduct), line.Get(lf::kLineNumber),
                line.Get(lf::kOrderKey));
            const QString vbn
                = GetProductVbnCode(own->Get(TableIdPROD), StoredProductNumber(line.Get(lf::kProduct)));
            QString missing;
            if (!CheckMandatoryVbnSortCodes(
                    own->Get(TableIdVBNSCD), nullptr, vbn, &codes, &values, missing)) {
                return missing;
            }
            return QString();
        };
    }
    return context;
}

bool RunPreSendChecks(TOrderLinesModel &model, TDbList *tables, int mode)
{
    // A refused header ends the phase before a row is read, so no row gets a new mark.
    if (!WriteOrderRecord(nullptr, model.Setup().lockWindowId, model.Header())) {
        return false;
    }
    const TLineCheckContext context = LineCheckContextOf(model, tables, mode);
    TLineCheckState state;
    TOrderLineRows &rows = model.Rows();
    const int count = rows.Count();
    {
        // The enclosing block ends the progress display before a message or question appears.
        TProgressScope progress(u"Controle orderregels"_s, count);
        for (int n = 1; n <= count; ++n) {
            // Read hands out a copy; the mark set by CheckLine reaches the window's rows through
            // the Write at the end of the loop.
            TOrderLine line = rows.Read(n);
            Interaction().ProgressStep(n, count);
            CheckLine(context, line, n, state);
            const QString large = line.Trimmed(lf::kLargeLot);
            // Set after the check, so that row n is judged by row n - 1. Unfilled rows set it too:
            // a blank row after a "J" row clears it for the row that follows.
            state.previousLargeLot = large == QLatin1String("J") || large == QLatin1String("+");
            rows.Write(n, line);
        }
    }
    if (state.error || state.warning) {
        ShowGlyphMessage(state.error ? 3 : 2,
            u"Er zijn één of meerdere regel(s) met waarschuwingen/fouten aangetroffen."_s,
            state.messages, 0);
    }
    // An error refuses without a question, even when there are warnings as well. With warnings
    // alone, an answer other than the first choice also returns false.
    if (state.error) {
        return false;
    }
    if (state.warning) {
        return AskYesNo(nullptr, 2, u"Regel(s) met waarschuwingen aangetroffen"_s,
                   u"Wilt u doorgaan?"_s, 1)
            == kChoiceFirst;
    }
    return true;
}

} // namespace order_lines
