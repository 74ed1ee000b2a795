#include "products/product_merge.h"

#include "core/data_version_update.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/invisible_busy_task.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/overview_selection_lines.h"
#include "products/product.h"
#include "products/product_sortings.h"
#include "products/table_use_p.h"
#include "products/vbn_products.h"

#include <array>
#include <exception>
#include <set>

using namespace products_internal;
namespace pf = product_fields;

namespace {

const QString kMergeCaption = QStringLiteral("Producten samenvoegen");

struct TMergeTable {
    int tableId;
    int field;
    int secondField = 0; // gets the target's search code
    // The field keeps the number right-aligned in a width of its own (the
    // order lines' ORPRD, 8); lines stored before hold PROD's form there,
    // so a number is matched without its blanks.
    bool ownWidth = false;
};

// Opens one table by id into its own list, on index 1; none when the
// dictionary does not define it or it cannot be opened.
TDbfTb *OpenInto(QObject *owner, int tableId, TDbList &list)
{
    if (!DictionaryDefines(tableId) || !OpenDbfTbls(owner, {tableId}, false, list)) {
        return nullptr;
    }
    TDbfTb *table = list.GetTable(tableId);
    table->SetIndexNr(1);
    return table;
}

qint64 RecordCount(TDbfTb &t)
{
    return qint64(t.Engine().RecordCount());
}

// Rewrites the records of one table; `checker` is a second handle of the
// same table for the look for a colliding key.
void RewriteTable(const TMergeTable &m, TDbfTb &t, TDbfTb &checker, const QString &target, const QString &source,
                  const QString &searchCode, qint64 &position, qint64 total)
{
    const TKeyFields keyMap = checker.KeyMap();
    const int parts = KeyPartCount(keyMap);
    bool keyed = false;
    for (int k = 1; k <= parts; ++k) {
        keyed |= keyMap[std::size_t(k)] == m.field;
    }
    t.SetIndexNr(0);
    for (t.First(); !t.Eof(); t.Next()) {
        Interaction().ProgressStep(++position, total);
        const QString stored = PaddedField(t, m.field);
        const bool isSource = m.ownWidth ? TrimBoth(stored) == TrimBoth(source)
                                         : stored == PadRight(source, std::uint16_t(stored.size()), QLatin1Char(' '));
        if (!isSource || IsBlank(source)) {
            continue;
        }
        const QString newValue =
            m.ownWidth ? PadLeft(TrimBoth(target), std::uint16_t(t.FieldSize(m.field)), QLatin1Char(' ')) : target;
        if (keyed) {
            std::vector<QString> key;
            for (int k = 1; k <= parts; ++k) {
                const int f = keyMap[std::size_t(k)];
                key.push_back(f == m.field ? PadRight(newValue, std::uint16_t(t.FieldSize(f)), QLatin1Char(' '))
                                           : PaddedField(t, f));
            }
            if (checker.FindKeyValues(key)) {
                // The target has this row already: the source's row goes
                // instead of standing beside it under the same key.
                t.BlankRecord();
                continue;
            }
        }
        t.EditWithRetry(2000);
        t.SetFieldText(m.field, newValue);
        if (m.secondField > 0) {
            t.SetFieldText(m.secondField, searchCode);
        }
        t.Post();
    }
}

// A saved overview selection keeps its products as OVERZS lines (overview
// number, kind "P", running number, key) in the layout the selection editor
// reads and writes: the key is the product number as PROD holds it, padded
// to the width of the field; the running numbers are 1, 2, 3 ... without
// gaps (the overviews take a kind as selected when its line 1 exists) and
// OVERZK field 8 is how many there are. Lines of the other kinds hold
// relations, crops, sales methods and auction centres, whatever their key
// begins with. The source's line becomes the target's; where the selection
// already holds the target the later line goes, the lines after it move up
// and the count follows. Selections without the source are not touched.
void MergeOverviewSelections(TDbfTb &lines, TDbfTb *selections, const QString &target, const QString &source,
                             qint64 &position, qint64 total)
{
    if (lines.FieldCount() < 4 || IsBlank(source)) {
        return;
    }
    const QString productKind = QStringLiteral("P");
    auto isSource = [&](const QString &key) { return key.left(kProductNumberWidth) == source; };
    const std::set<QString> overviews = OverviewsHoldingLines(
        lines, productKind, isSource, [&] { Interaction().ProgressStep(++position, total); });
    const QString targetKey = PadRight(target, std::uint16_t(lines.FieldSize(4)), QLatin1Char(' '));
    auto keep = [&](const QString &stored) {
        const QString key = isSource(stored) ? targetKey : stored;
        return TOverviewLineKey{key, key};
    };
    for (const QString &overview : overviews) {
        RewriteOverviewSelectionLines(lines, selections, overview, productKind, keep, 8, 2000);
    }
}

// Walks every PROD record from the first used one; `step` changes it.
template <class Step>
bool WalkProducts(QObject *owner, const QString &text, Step step)
{
    TDbList list;
    TDbfTb *prod = OpenInto(owner, TableIdPROD, list);
    if (prod == nullptr) {
        return false;
    }
    TProgressScope progress(text, RecordCount(*prod));
    qint64 position = 0;
    try {
        for (prod->GoToFirstUsedOfIndex(); !prod->Eof(); prod->Next()) {
            progress.Step(++position, RecordCount(*prod));
            step(*prod);
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool StartsLikeNumberText(const QString &text) { return StartsLikeNumber(text); }

} // namespace

bool MergeProducts(QObject *owner, TBusyWorkerLog *progress, const QString &target, const QString &source)
{
    if (IsBlank(target) || IsBlank(source) || TrimBoth(target) == TrimBoth(source)) {
        ShowGlyphMessage(3, QStringLiteral("Geef twee verschillende producten op om samen te voegen."), QStringList(),
                         10);
        return false;
    }
    if (!ProductExists(nullptr, target)) {
        ShowGlyphMessage(3, QStringLiteral("Product ") + TrimBoth(target) + QStringLiteral(" bestaat niet."),
                         QStringList(), 10);
        return false;
    }
    // "Ja" is preselected: Enter goes on.
    const int answer = ShowChoiceWindow(owner, 1, kMergeCaption, QStringLiteral("Wilt u doorgaan"),
                                        QStringLiteral("Nee"), QStringLiteral("Ja"), 2,
                                        {QStringLiteral("Alle handelingen met product ") + TrimLeftSpaces(source) +
                                         QStringLiteral(" zullen worden overgezet naar product: ") +
                                         TrimLeftSpaces(target)});
    if (answer != kChoiceSecond) {
        return false;
    }
    const std::vector<TMergeTable> order{
        {TableIdAANBR, 3},    {TableIdARCHIEF, 5}, {TableIdBSTRGL, 3},  {TableIdDAGPTY, 25},
        {TableIdFEORDR, 7},   {TableIdFUST, 11},   {TableIdORDREG, 6, 7, true}, {TableIdOVERZS, 4},
        {TableIdPRDSRT, 1},   {TableIdPRDTLT, 1},  {TableIdPRODBEL, 1}, {TableIdRELPROD, 2},
        {TableIdSBLNRSEL, 4, 6}};
    const QString searchCode = GetProductField31(nullptr, target);
    TDbList tables;
    TDbList checkers;
    std::vector<std::pair<TDbfTb *, TDbfTb *>> open;
    qint64 total = 0;
    for (const TMergeTable &m : order) {
        TDbfTb *t = OpenInto(owner, m.tableId, tables);
        TDbfTb *c = t != nullptr ? OpenInto(owner, m.tableId, checkers) : nullptr;
        open.emplace_back(t, c);
        total += t != nullptr ? RecordCount(*t) : 0;
    }
    // The headers of the overview selections hold the count of their product lines.
    TDbfTb *selections = OpenInto(owner, TableIdOVERZK, tables);
    TProgressScope scope(kMergeCaption, total);
    qint64 position = 0;
    try {
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (open[i].first == nullptr || open[i].second == nullptr) {
                continue;
            }
            if (order[i].tableId == TableIdOVERZS) {
                MergeOverviewSelections(*open[i].first, selections, target, source, position, total);
                continue;
            }
            RewriteTable(order[i], *open[i].first, *open[i].second, target, source, searchCode, position, total);
        }
    } catch (const std::exception &error) {
        ReportMessage(3, QStringLiteral("Samenvoegen producten afgebroken: ") + QString::fromLocal8Bit(error.what()),
                      progress);
        return false;
    }
    return true;
}

bool ConvertProductNumberKey(QObject *owner)
{
    return WalkProducts(owner, QStringLiteral("ConvertProductNumberKey"), [](TDbfTb &prod) {
        prod.EditWithRetry(2000);
        prod.SetFieldText(pf::kPlainNumber, TrimLeftSpaces(PaddedField(prod, pf::kNumber)));
        prod.Post();
    });
}

bool PositionProductSortCodes(QObject *owner)
{
    TDbList extra;
    TDbfTb *extraTable = OpenInto(owner, TableIdPRDSRT, extra);
    return WalkProducts(owner, QStringLiteral("Sorteerkenmerken positioneren bij product"), [&](TDbfTb &prod) {
        std::array<QString, 4> codes;
        std::array<QString, 4> values;
        for (int p = 0; p < 4; ++p) {
            codes[std::size_t(p)] = PaddedField(prod, pf::kCode1 + p);
            values[std::size_t(p)] = PaddedField(prod, pf::kValue1 + p);
        }
        const QString product = PaddedField(prod, pf::kNumber);
        TVbnSortCodes vbn;
        if (!GetVbnProductSortCodes8(owner, nullptr, PaddedField(prod, pf::kVbnCode), vbn)) {
            return;
        }
        std::array<QString, 4> vbnCodes;
        for (int p = 0; p < 4; ++p) {
            vbnCodes[std::size_t(p)] = vbn.codes[std::size_t(p)];
        }
        int added = 0, kept = 0;
        if (extraTable != nullptr) {
            SyncProductSortOverrides(owner, extraTable, nullptr, product, PaddedField(prod, pf::kVbnCode), vbnCodes,
                                     added, kept);
        }
        prod.EditWithRetry(2000);
        prod.SetFieldText(pf::kExtraSortings, WholeNumberFor(prod, pf::kExtraSortings, added + kept));
        for (int p = 0; p < 4; ++p) {
            prod.SetFieldText(pf::kCode1 + p, vbnCodes[std::size_t(p)]);
            prod.SetFieldText(pf::kValue1 + p, QStringLiteral("   "));
        }
        for (int i = 0; i < 4; ++i) {
            for (int p = 0; p < 4; ++p) {
                if (!IsBlank(codes[std::size_t(i)]) && codes[std::size_t(i)] == vbnCodes[std::size_t(p)]) {
                    prod.SetFieldText(pf::kValue1 + p, values[std::size_t(i)]);
                    break;
                }
            }
        }
        prod.Post();
    });
}

bool ZeroFillProductSortValues(QObject *owner)
{
    auto needsFill = [](const QString &value) {
        const QString v = TrimBoth(value);
        return StartsLikeNumberText(v) && v.size() <= 2;
    };
    const bool products = WalkProducts(owner, QStringLiteral("Sorteerwaarden aanvullen"), [&](TDbfTb &prod) {
        bool any = false;
        for (int p = 0; p < 4; ++p) {
            any |= needsFill(PaddedField(prod, pf::kValue1 + p));
        }
        if (!any) {
            return;
        }
        prod.EditWithRetry(2000);
        for (int p = 0; p < 4; ++p) {
            const QString v = TrimBoth(PaddedField(prod, pf::kValue1 + p));
            if (needsFill(v)) {
                prod.SetFieldText(pf::kValue1 + p,
                                  PadLeft(v, std::uint16_t(prod.FieldSize(pf::kValue1 + p)), QLatin1Char('0')));
            }
        }
        prod.Post();
    });
    TDbList extra;
    TDbfTb *extraTable = OpenInto(owner, TableIdPRDSRT, extra);
    if (extraTable == nullptr) {
        return products;
    }
    try {
        for (extraTable->GoToFirstUsedOfIndex(); !extraTable->Eof(); extraTable->Next()) {
            const QString v = TrimBoth(PaddedField(*extraTable, 3));
            if (needsFill(v)) {
                extraTable->EditWithRetry(2000);
                extraTable->SetFieldText(3, PadLeft(v, std::uint16_t(extraTable->FieldSize(3)), QLatin1Char('0')));
                extraTable->Post();
            }
        }
    } catch (const std::exception &) {
        return false;
    }
    return products;
}

void RegisterProductConversions(TVersionConversionRegistry &registry)
{
    if (!registry.Contains(QStringLiteral("ConvertProductNumberKey"))) {
        registry.Register({QStringLiteral("ConvertProductNumberKey"), QStringLiteral("17.8.16.77"),
                           TConversionPhase::Convert, [] { return ConvertProductNumberKey(nullptr); }});
    }
}
