// The other package's standard lines as template orders: one template per
// auction, auction location, company location and cart type, one line per
// standard line and loading, with its sorting and quality characteristics.

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "orders/order_line_routines.h"
#include "products/product.h"
#include "products/vbn_products.h"
#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <optional>

namespace {

QString L(const char *text) { return QString::fromLatin1(text); }

struct TStandardLineTables {
    explicit TStandardLineTables(TdmOrderAssist &m)
        : orders(m, L("ORDER"))
        , lines(m, L("ORDREG"))
        , sorts(m, L("ORDSORT"))
    {
    }
    TTakeOverTable orders, lines, sorts;
    // The templates made in this call: key and order number side by side.
    QStringList keys, numbers;
    // The templates of the standard lines stored before this call (an
    // earlier run's), by the same key; read at the first template.
    std::optional<QHash<QString, QString>> stored;
    QStringList storedKeys; // the keys of `keys` that are such templates
};

struct TTemplate {
    QString orderNumber; // empty when none could be made
    QString cartType, companyLocation, auctionAndLocation;
    bool storedBefore = false; // an earlier run's: its lines are there
};

const char *const kTemplateName = "Priva Order-Assist standaardregels";

QString TemplateKey(const QString &auctionAndLocation, const QString &companyLocation, const QString &cartType)
{
    return auctionAndLocation.trimmed() + QLatin1Char('|') + companyLocation.trimmed() + QLatin1Char('|')
        + cartType.trimmed();
}

// The company's templates of the standard lines in ORDER, by auction and
// location, company location and cart type: what the grower sees of them.
QHash<QString, QString> StoredTemplates(TTakeOverTable &o)
{
    QHash<QString, QString> stored;
    TDbfTb &table = o.Table();
    TIndexScope order(table, 0);
    for (table.First(); !table.Eof(); table.Next()) {
        if (o.Get(L("OBDRNR")).trimmed() != CurrentCompanyNumber.trimmed() || o.Get(L("ORISSBL")) != QLatin1String("J")
            || o.Get(L("ORSBLNM")).trimmed() != QLatin1String(kTemplateName)) {
            continue;
        }
        stored.insert(TemplateKey(o.Get(L("OVCNT")), o.Get(L("OTEELT")), o.Get(L("OKAR"))), o.Get(L("OID")));
    }
    return stored;
}

struct TLoading {
    QString layers; // srgb_lagen_p_wgn as written
    qint64 unitsPerLayer = 0, unitsPerCart = 0, piecesPerUnit = 0, packaging = 0;
};

TTemplate FindOrAddTemplateOrder(TdmOrderAssist &m, TStandardLineTables &t, const QString &auctionNumber,
    const QString &transportNumber, qint64 companyLocationNumber)
{
    m.LogLine(L("In SjabloonOrder"));
    TTemplate result;
    const TAuctionCode auction = AuctionFromPrivaNumber(auctionNumber);
    const int locationWidth = t.orders.Width(L("OTEELT"));
    result.companyLocation = companyLocationNumber < 0
        ? QString(locationWidth, QLatin1Char(' '))
        : FormatFixed(double(companyLocationNumber), locationWidth, 0);
    result.cartType = CartTypeFromPrivaNumber(transportNumber);
    result.auctionAndLocation = auction.code + auction.location;
    const QString key = result.auctionAndLocation + result.companyLocation + result.cartType;
    const qsizetype known = t.keys.indexOf(key);
    if (known >= 0) {
        m.LogLine(L("SjabloonOrder bestaat al"));
        result.orderNumber = t.numbers.at(known);
        result.storedBefore = t.storedKeys.contains(key);
        return result;
    }
    if (!t.stored) {
        t.stored = StoredTemplates(t.orders);
    }
    const QString storedKey = TemplateKey(result.auctionAndLocation, result.companyLocation, result.cartType);
    if (const auto before = t.stored->constFind(storedKey); before != t.stored->constEnd()) {
        // A second run over the same export: the template and its lines
        // are there, and the grower may have worked on them since.
        m.LogLine(QStringLiteral("Sjabloonorder %1 van veiling %2, bedrijfslocatie %3, kar %4 niet ingelezen. Bestaat al.")
                      .arg(before.value().trimmed(), result.auctionAndLocation.trimmed(),
                          result.companyLocation.trimmed(), result.cartType.trimmed()));
        result.orderNumber = before.value();
        result.storedBefore = true;
        t.keys << key;
        t.numbers << result.orderNumber;
        t.storedKeys << key;
        return result;
    }
    result.orderNumber = m.TakeNextOrderNumber();
    if (result.orderNumber.isEmpty()) {
        return result;
    }
    TTakeOverTable &o = t.orders;
    m.LogLine(L("SjabloonOrder Append"));
    o.Append();
    m.LogLine(L("SjabloonOrder Append done"));
    const QDate today = QDate::currentDate();
    o.Set(L("OBDRNR"), CurrentCompanyNumber);
    o.Set(L("OID"), result.orderNumber);
    o.Set(L("OVCNT"), result.auctionAndLocation);
    o.Set(L("OVW"), L("KLK"));
    o.Set(L("OODTM"), DateTextOfWidth(today, o.Width(L("OODTM"))));
    o.Set(L("OIODTM"), today.toString(QStringLiteral("yyyyMMdd")));
    o.Set(L("OKAR"), result.cartType);
    o.Set(L("ORISSBL"), L("J"));
    o.Set(L("ORSBLNM"), L(kTemplateName));
    o.Set(L("ORSBLBDR"), L("J") + CurrentCompanyNumber);
    o.Set(L("OTEELT"), result.companyLocation);
    m.LogLine(L("SjabloonOrder before post"));
    o.Apply();
    m.LogLine(L("SjabloonOrder posted"));
    t.keys << key;
    t.numbers << result.orderNumber;
    return result;
}

void WriteTemplateLineCharacteristics(TdmOrderAssist &m, TStandardLineTables &t, const QString &orderNumber,
    const QString &lineNumber, qint64 systemNumber)
{
    struct Source {
        const char *file, *system, *kind, *number, *value;
    };
    // Sortings first, then qualities, as the order lines show them.
    const Source sources[] = { { "srgs.txt", "srgs_srgl_sys_nr", "srgs_skde_c", "srgs_skde_i", "srgs_swde_nr" },
        { "srgk.txt", "srgk_srgl_sys_nr", "srgk_kkde_c", "srgk_kkde_i", "srgk_kwde_nr" } };
    for (const Source &s : sources) {
        const TReadSet &set = m.ReadSet(L(s.file));
        for (int r : set.RowsWhere(L(s.system), systemNumber)) {
            TTakeOverTable &os = t.sorts;
            const QString code = CharacteristicCode(set.Text(r, L(s.kind)), set.Number(r, L(s.number)));
            const QString value = set.Text(r, L(s.value));
            // A characteristic cut to its field would be another one.
            if (!os.Fits(L("OSSORT"), code) || !os.Fits(L("OSWRD"), value)) {
                continue;
            }
            os.Append();
            os.Set(L("ORBDOR"), CurrentCompanyNumber + orderNumber);
            os.Set(L("ORID"), orderNumber);
            os.Set(L("OSVNR"), lineNumber);
            os.Set(L("OSSORT"), code);
            os.SetZeroPadded(L("OSWRD"), value);
            os.Apply();
        }
    }
}

void WriteTemplateLine(TdmOrderAssist &m, TStandardLineTables &t, const TReadSet &standard, int row,
    const TTemplate &order, const TLoading &loading)
{
    TTakeOverTable &l = t.lines;
    const QString orderKey = CurrentCompanyNumber + order.orderNumber;
    // Each line is posted before the next is numbered, so two loadings that
    // land in one template never share a line number.
    const QString lineNumber = NextOrderLineNumber(&l.Table(), orderKey);
    const qint64 product = standard.Number(row, L("srgl_prod_nr"));
    // The product table's key is the number right-aligned in its width.
    const QString productText = StoredProductNumber(QString::number(product));
    TDbfTb *products = &m.Table(L("PROD"));
    QString description = standard.Text(row, L("srgl_oms"));
    if (description.trimmed().isEmpty()) {
        description = standard.Text(row, L("srgl_oms_upc"));
    }
    if (description.trimmed().isEmpty()) {
        description = GetProductDescription(products, productText);
    }
    // An invalid price text ends the run (ETakeOverError).
    const double price = DecimalFromField(standard.Text(row, L("srgl_prijs")));
    l.Append();
    l.Set(L("ORBDOR"), orderKey);
    l.Set(L("ORID"), order.orderNumber);
    l.Set(L("ORVNR"), lineNumber);
    l.Set(L("ORREGNR"), lineNumber);
    l.SetBlankZero(L("ORPRD"), double(product), 0);
    l.Set(L("ORPRDZ"), GetProductField31(products, productText));
    l.Set(L("ORPROMS"), description);
    if (loading.packaging > 0) {
        l.SetBlankZero(L("ORFUST"), double(loading.packaging), 0);
    }
    if (loading.piecesPerUnit > 0) {
        l.SetBlankZero(L("ORSTF"), double(loading.piecesPerUnit), 0);
    }
    if (loading.unitsPerCart > 0) {
        l.SetBlankZero(L("ORTFU"), double(loading.unitsPerCart), 0);
    }
    const double totalPieces = loading.piecesPerUnit > 0 && loading.unitsPerCart > 0
        ? double(loading.piecesPerUnit) * double(loading.unitsPerCart)
        : 0.0;
    if (totalPieces > 0) {
        l.SetBlankZero(L("ORTOTST"), totalPieces, 0);
    }
    l.SetBlankZero(L("ORPPS"), price, 2);
    if (totalPieces > 0) {
        l.SetFixed(L("ORBEDR"), price * totalPieces, 2);
    }
    if (loading.unitsPerLayer > 0) {
        l.SetBlankZero(L("ORAFL"), double(loading.unitsPerLayer), 0);
    }
    const double layers = DecimalOrZero(loading.layers);
    if (layers > 0) {
        l.SetBlankZero(L("ORALK"), layers, 0);
    }
    l.Set(L("ORS"), L("P"));
    l.Set(L("ORGP"), L("N"));
    l.Set(L("ORKWA"), L("A1"));
    l.SetBlankZero(L("ORAKAR"), 1, 0);
    try {
        l.Set(L("ORVBNPGR"), GetVbnProductGroup(&m.Table(L("VBNPROD")), FormatFixedBlankZero(double(product), 6, 0)));
    } catch (const EInvalidNumber &) {
        m.LogLine(QStringLiteral("Product %1 heeft geen geldige VBN-code.").arg(product));
    }
    l.SetPadded(L("ORTLT"), standard.Text(row, L("srgl_tlt_kode")));
    l.Set(L("OROASRGN"), FormatFixed(double(standard.Number(row, L("srgl_nr"))), l.Width(L("ORREGNR")), 0));
    l.Set(L("ORBVLK"), CurrentCompanyNumber + order.cartType + order.companyLocation + order.auctionAndLocation);
    l.SetBlankZero(L("ORPRDVBN"), double(product), 0);
    l.Apply();
    WriteTemplateLineCharacteristics(m, t, order.orderNumber, lineNumber, standard.Number(row, L("srgl_sys_nr")));
}

} // namespace

int ImportStandardLines(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import standaardregels"));
    const TReadSet &standard = m.ImportExportFile(L("srgl.txt"));
    const TReadSet &loadings = m.ImportExportFile(L("srgb.txt"));
    m.ImportExportFile(L("srgs.txt"));
    m.ImportExportFile(L("srgk.txt"));
    m.LogLine(L("Einde import standaardregels"));
    TStandardLineTables t(m);
    m.LogLine(QStringLiteral("Begin opslaan %1 standaardregels").arg(standard.Count()));
    TConversionProgress progress(m, L("opslaan standaardregels"), standard.Count());
    for (int row : standard.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        m.LogLine(L("Standaardregel"));
        const QString auctionNumber = standard.Text(row, L("srgl_veil_nr"));
        const qint64 companyLocation = standard.Number(row, L("srgl_vest_nr"));
        const std::vector<int> &own = loadings.RowsWhere(L("srgb_srgl_sys_nr"), standard.Number(row, L("srgl_sys_nr")));
        if (!own.empty()) {
            m.LogLine(L("Standaardregelbelading gevonden"));
            for (int b : own) {
                m.LogLine(L("Standaardregelbelading"));
                const TTemplate order
                    = FindOrAddTemplateOrder(m, t, auctionNumber, loadings.Text(b, L("srgb_trpm_nr")), companyLocation);
                m.LogLine(L("SjabloonOrder gedaan"));
                if (!order.orderNumber.isEmpty() && !order.storedBefore) {
                    TLoading loading;
                    loading.layers = loadings.Text(b, L("srgb_lagen_p_wgn"));
                    loading.unitsPerLayer = loadings.Number(b, L("srgb_eenh_p_laag"));
                    loading.unitsPerCart = loadings.Number(b, L("srgb_eenh_p_wgn"));
                    loading.piecesPerUnit = loadings.Number(b, L("srgb_stuks_p_eenh"));
                    loading.packaging = loadings.Number(b, L("srgb_fust_nr"));
                    WriteTemplateLine(m, t, standard, row, order, loading);
                    m.LogLine(L("SjabloonOrderRgl gedaan"));
                }
            }
        } else {
            m.LogLine(L("Standaardregelbelading niet gevonden"));
            const TTemplate order = FindOrAddTemplateOrder(m, t, auctionNumber, L("1"), companyLocation);
            m.LogLine(L("SjabloonOrder gedaan"));
            if (!order.orderNumber.isEmpty() && !order.storedBefore) {
                WriteTemplateLine(m, t, standard, row, order, TLoading());
                m.LogLine(L("SjabloonOrderRgl gedaan"));
            }
        }
        // Every record is posted as it is written; these lines mark where the
        // standard line's records are complete.
        m.LogLine(L("Updates order"));
        m.LogLine(L("Updates orderregel"));
        m.LogLine(L("Updates orderregelsortering"));
        m.LogLine(L("Klaar met applyupdates"));
        progress.Step();
    }
    const int errors = t.orders.Errors() + t.lines.Errors() + t.sorts.Errors();
    m.LogLine(QStringLiteral("Einde opslaan standaardregels. Aantal fouten: %1").arg(errors));
    // Package switch 18: the templates came from the other package.
    TDbfTb &package = m.Table(L("PAKKET"));
    TIndexScope order(package, 0);
    package.First();
    if (package.Eof()) {
        m.LogLine(L("Schakelaar 18 niet gezet: de pakkettabel is leeg."));
    } else {
        package.EditWithRetry(5000);
        package.SetFieldText(18, L("J"));
        package.Post();
    }
    return errors;
}
