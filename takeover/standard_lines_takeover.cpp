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

QString StandardLinesL(const char *text) { return QString::fromLatin1(text); }

// The working state of one ImportStandardLines call. The lists keys and numbers must grow
// together, since a position found in one is used to read the other. A template found in the table
// is entered in both as well, with its key also in storedKeys, so later lookups still know that
// its lines must be left alone.
struct TStandardLineTables {
    explicit TStandardLineTables(TdmOrderAssist &m)
        : orders(m, StandardLinesL("ORDER"))
        , lines(m, StandardLinesL("ORDREG"))
        , sorts(m, StandardLinesL("ORDSORT"))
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

// What the line writer needs to know about its order. A caller may write lines only when
// orderNumber is filled and storedBefore is false. The code texts keep their padding, because they
// are joined without separators into ORBVLK.
struct TTemplate {
    QString orderNumber; // empty when none could be made
    QString cartType, companyLocation, auctionAndLocation;
    bool storedBefore = false; // an earlier run's: its lines are there
};

// Written to ORSBLNM and also used to recognise the templates of an earlier run. If this text
// changes, templates stored under the old one are no longer found and a further run adds them
// anew.
const char *const kTemplateName = "Priva Order-Assist standaardregels";

// Identifies a template whatever the padding of its fields. The bars keep the parts apart: company
// location 1 with cart 23 gives "1|23" and location 12 with cart 3 gives "12|3", where plain
// joining would make both "123".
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
        // ORDER holds other orders too, so a record counts only if it belongs to the current
        // company, is flagged as a template and bears the name used here.
        if (o.Get(StandardLinesL("OBDRNR")).trimmed() != CurrentCompanyNumber.trimmed() || o.Get(StandardLinesL("ORISSBL")) != QLatin1String("J")
            || o.Get(StandardLinesL("ORSBLNM")).trimmed() != QLatin1String(kTemplateName)) {
            continue;
        }
        // If two stored templates share a key, the one read last replaces the other in the hash.
        // The order number is kept as read, and is trimmed only for the log line.
        stored.insert(TemplateKey(o.Get(StandardLinesL("OVCNT")), o.Get(StandardLinesL("OTEELT")), o.Get(StandardLinesL("OKAR"))), o.Get(StandardLinesL("OID")));
    }
    return stored;
}

// The quantities of one loading. Zero means not given, and WriteTemplateLine then leaves the
// matching field alone, so a default TLoading serves a standard line that has no loading.
struct TLoading {
    QString layers; // srgb_lagen_p_wgn as written
    qint64 unitsPerLayer = 0, unitsPerCart = 0, piecesPerUnit = 0, packaging = 0;
};

// Looks in three places in turn: the templates already met in this call, those stored by an
// earlier run, and last a new record in ORDER. Whatever is found or made is entered in the lists,
// so the next request for the same combination ends at the first step.
TTemplate FindOrAddTemplateOrder(TdmOrderAssist &m, TStandardLineTables &t, const QString &auctionNumber,
    const QString &transportNumber, qint64 companyLocationNumber)
{
    m.LogLine(StandardLinesL("In SjabloonOrder"));
    TTemplate result;
    const TAuctionCode auction = AuctionFromPrivaNumber(auctionNumber);
    const int locationWidth = t.orders.Width(StandardLinesL("OTEELT"));
    // A negative number stands for no company location and becomes blanks over the full field
    // width, so the texts built by joining keep the same length with or without a location.
    result.companyLocation = companyLocationNumber < 0
        ? QString(locationWidth, QLatin1Char(' '))
        : FormatFixed(double(companyLocationNumber), locationWidth, 0);
    result.cartType = CartTypeFromPrivaNumber(transportNumber);
    result.auctionAndLocation = auction.code + auction.location;
    const QString key = result.auctionAndLocation + result.companyLocation + result.cartType;
    const qsizetype known = t.keys.indexOf(key);
    if (known >= 0) {
        m.LogLine(StandardLinesL("SjabloonOrder bestaat al"));
        result.orderNumber = t.numbers.at(known);
        // Passed on at every later request, not just the first; otherwise the second loading for
        // an earlier run's template would add lines to it.
        result.storedBefore = t.storedKeys.contains(key);
        return result;
    }
    // The table is scanned once, at the first combination not yet in the lists. Templates appended
    // afterwards are missing from this result, but they are found through keys before it is
    // consulted.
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
        // Entering the stored template in the lists also means that its log line appears once per
        // call, however many standard lines point to it.
        result.orderNumber = before.value();
        result.storedBefore = true;
        t.keys << key;
        t.numbers << result.orderNumber;
        t.storedKeys << key;
        return result;
    }
    // Taken only after both lookups have failed, so no order number is used up for a template that
    // exists.
    result.orderNumber = m.TakeNextOrderNumber();
    // Without a number no record is started and the key is not remembered, so the next loading
    // with this combination tries again. Callers recognise the case by the empty orderNumber.
    if (result.orderNumber.isEmpty()) {
        return result;
    }
    TTakeOverTable &o = t.orders;
    m.LogLine(StandardLinesL("SjabloonOrder Append"));
    o.Append();
    m.LogLine(StandardLinesL("SjabloonOrder Append done"));
    const QDate today = QDate::currentDate();
    o.Set(StandardLinesL("OBDRNR"), CurrentCompanyNumber);
    o.Set(StandardLinesL("OID"), result.orderNumber);
    o.Set(StandardLinesL("OVCNT"), result.auctionAndLocation);
    o.Set(StandardLinesL("OVW"), StandardLinesL("KLK"));
    // Today's date goes in twice: here as text fitted to the width of OODTM, and below in OIODTM
    // as eight digits that sort by date.
    o.Set(StandardLinesL("OODTM"), DateTextOfWidth(today, o.Width(StandardLinesL("OODTM"))));
    o.Set(StandardLinesL("OIODTM"), today.toString(QStringLiteral("yyyyMMdd")));
    o.Set(StandardLinesL("OKAR"), result.cartType);
    o.Set(StandardLinesL("ORISSBL"), StandardLinesL("J"));
    o.Set(StandardLinesL("ORSBLNM"), StandardLinesL(kTemplateName));
    o.Set(StandardLinesL("ORSBLBDR"), StandardLinesL("J") + CurrentCompanyNumber);
    o.Set(StandardLinesL("OTEELT"), result.companyLocation);
    m.LogLine(StandardLinesL("SjabloonOrder before post"));
    o.Apply();
    m.LogLine(StandardLinesL("SjabloonOrder posted"));
    t.keys << key;
    t.numbers << result.orderNumber;
    return result;
}

// Copies the sortings and qualities of one standard line to one template line. Both files are
// taken from the module's read sets by name, so ImportStandardLines must have imported them before
// the first line is written.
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
        const TReadSet &set = m.ReadSet(StandardLinesL(s.file));
        // The system number ties these rows to their standard line. It is not the line number in
        // the template, which is passed in separately.
        for (int r : set.RowsWhere(StandardLinesL(s.system), systemNumber)) {
            TTakeOverTable &os = t.sorts;
            const QString code = CharacteristicCode(set.Text(r, StandardLinesL(s.kind)), set.Number(r, StandardLinesL(s.number)));
            const QString value = set.Text(r, StandardLinesL(s.value));
            // A characteristic cut to its field would be another one.
            if (!os.Fits(StandardLinesL("OSSORT"), code) || !os.Fits(StandardLinesL("OSWRD"), value)) {
                // Both widths are tested before Append, so a characteristic that does not fit
                // leaves no started record behind.
                continue;
            }
            os.Append();
            // Company and order number joined, the same key as in ORBDOR of the order line;
            // together with the line number in OSVNR it ties the record to that line.
            os.Set(StandardLinesL("ORBDOR"), CurrentCompanyNumber + orderNumber);
            os.Set(StandardLinesL("ORID"), orderNumber);
            os.Set(StandardLinesL("OSVNR"), lineNumber);
            os.Set(StandardLinesL("OSSORT"), code);
            os.SetZeroPadded(StandardLinesL("OSWRD"), value);
            os.Apply();
        }
    }
}

// Writes one order line for one loading, followed by its characteristics. The order must have a
// number, since the line key and the line number are both built on it.
void WriteTemplateLine(TdmOrderAssist &m, TStandardLineTables &t, const TReadSet &standard, int row,
    const TTemplate &order, const TLoading &loading)
{
    TTakeOverTable &l = t.lines;
    const QString orderKey = CurrentCompanyNumber + order.orderNumber;
    // Each line is posted before the next is numbered, so two loadings that
    // land in one template never share a line number.
    const QString lineNumber = NextOrderLineNumber(&l.Table(), orderKey);
    const qint64 product = standard.Number(row, StandardLinesL("srgl_prod_nr"));
    // The product table's key is the number right-aligned in its width.
    const QString productText = StoredProductNumber(QString::number(product));
    TDbfTb *products = &m.Table(StandardLinesL("PROD"));
    // The description falls back in steps: the line's own text, then its second text, then the
    // product table. Each step is taken only when the text so far is blank.
    QString description = standard.Text(row, StandardLinesL("srgl_oms"));
    if (description.trimmed().isEmpty()) {
        description = standard.Text(row, StandardLinesL("srgl_oms_upc"));
    }
    if (description.trimmed().isEmpty()) {
        description = GetProductDescription(products, productText);
    }
    // An invalid price text ends the run (ETakeOverError).
    const double price = DecimalFromField(standard.Text(row, StandardLinesL("srgl_prijs")));
    // Append comes after the price has been read, so an invalid price ends the run before a new
    // line has been started.
    l.Append();
    l.Set(StandardLinesL("ORBDOR"), orderKey);
    l.Set(StandardLinesL("ORID"), order.orderNumber);
    l.Set(StandardLinesL("ORVNR"), lineNumber);
    l.Set(StandardLinesL("ORREGNR"), lineNumber);
    l.SetBlankZero(StandardLinesL("ORPRD"), double(product), 0);
    l.Set(StandardLinesL("ORPRDZ"), GetProductField31(products, productText));
    l.Set(StandardLinesL("ORPROMS"), description);
    if (loading.packaging > 0) {
        l.SetBlankZero(StandardLinesL("ORFUST"), double(loading.packaging), 0);
    }
    if (loading.piecesPerUnit > 0) {
        l.SetBlankZero(StandardLinesL("ORSTF"), double(loading.piecesPerUnit), 0);
    }
    if (loading.unitsPerCart > 0) {
        l.SetBlankZero(StandardLinesL("ORTFU"), double(loading.unitsPerCart), 0);
    }
    // Both factors are made double before multiplying, so large counts cannot overflow a whole
    // number. With 10 pieces per unit and 40 units per cart the total is 400, and a price of 0.25
    // gives 100.00 in ORBEDR. If either count is missing the total is 0, and neither ORTOTST nor
    // ORBEDR is set.
    const double totalPieces = loading.piecesPerUnit > 0 && loading.unitsPerCart > 0
        ? double(loading.piecesPerUnit) * double(loading.unitsPerCart)
        : 0.0;
    if (totalPieces > 0) {
        l.SetBlankZero(StandardLinesL("ORTOTST"), totalPieces, 0);
    }
    l.SetBlankZero(StandardLinesL("ORPPS"), price, 2);
    if (totalPieces > 0) {
        l.SetFixed(StandardLinesL("ORBEDR"), price * totalPieces, 2);
    }
    if (loading.unitsPerLayer > 0) {
        l.SetBlankZero(StandardLinesL("ORAFL"), double(loading.unitsPerLayer), 0);
    }
    // The layers arrive as text and may hold a decimal, unlike the other quantities, but ORALK is
    // written without decimals.
    const double layers = DecimalOrZero(loading.layers);
    if (layers > 0) {
        l.SetBlankZero(StandardLinesL("ORALK"), layers, 0);
    }
    l.Set(StandardLinesL("ORS"), StandardLinesL("P"));
    l.Set(StandardLinesL("ORGP"), StandardLinesL("N"));
    l.Set(StandardLinesL("ORKWA"), StandardLinesL("A1"));
    l.SetBlankZero(StandardLinesL("ORAKAR"), 1, 0);
    // The new line is already being filled here, so a product number that is not valid for the
    // group lookup must not break it off. The line is then stored without ORVBNPGR; other
    // exceptions still pass through.
    try {
        l.Set(StandardLinesL("ORVBNPGR"), GetVbnProductGroup(&m.Table(StandardLinesL("VBNPROD")), FormatFixedBlankZero(double(product), 6, 0)));
    } catch (const EInvalidNumber &) {
        m.LogLine(QStringLiteral("Product %1 heeft geen geldige VBN-code.").arg(product));
    }
    l.SetPadded(StandardLinesL("ORTLT"), standard.Text(row, StandardLinesL("srgl_tlt_kode")));
    // Keeps the export's own line number next to the new one. Several loadings of one standard
    // line share this number, while each has its own in ORREGNR.
    l.Set(StandardLinesL("OROASRGN"), FormatFixed(double(standard.Number(row, StandardLinesL("srgl_nr"))), l.Width(StandardLinesL("ORREGNR")), 0));
    l.Set(StandardLinesL("ORBVLK"), CurrentCompanyNumber + order.cartType + order.companyLocation + order.auctionAndLocation);
    l.SetBlankZero(StandardLinesL("ORPRDVBN"), double(product), 0);
    l.Apply();
    // Every loading gets its own copy of the characteristics: a standard line with three loadings
    // and two fitting sortings gives three order lines and six sorting records.
    WriteTemplateLineCharacteristics(m, t, order.orderNumber, lineNumber, standard.Number(row, StandardLinesL("srgl_sys_nr")));
}

} // namespace

// Each standard line leads to one template line per loading, or to a single line when it has no
// loadings. Lines go only to templates made in this call; those of an earlier run are left as they
// are.
int ImportStandardLines(TdmOrderAssist &m)
{
    m.LogLine(StandardLinesL("Begin import standaardregels"));
    const TReadSet &standard = m.ImportExportFile(StandardLinesL("srgl.txt"));
    const TReadSet &loadings = m.ImportExportFile(StandardLinesL("srgb.txt"));
    // The results of this import and the next are not kept here, because the characteristics are
    // fetched later from the module by file name.
    m.ImportExportFile(StandardLinesL("srgs.txt"));
    m.ImportExportFile(StandardLinesL("srgk.txt"));
    m.LogLine(StandardLinesL("Einde import standaardregels"));
    TStandardLineTables t(m);
    m.LogLine(QStringLiteral("Begin opslaan %1 standaardregels").arg(standard.Count()));
    TConversionProgress progress(m, StandardLinesL("opslaan standaardregels"), standard.Count());
    for (int row : standard.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        m.LogLine(StandardLinesL("Standaardregel"));
        const QString auctionNumber = standard.Text(row, StandardLinesL("srgl_veil_nr"));
        const qint64 companyLocation = standard.Number(row, StandardLinesL("srgl_vest_nr"));
        const std::vector<int> &own = loadings.RowsWhere(StandardLinesL("srgb_srgl_sys_nr"), standard.Number(row, StandardLinesL("srgl_sys_nr")));
        if (!own.empty()) {
            m.LogLine(StandardLinesL("Standaardregelbelading gevonden"));
            for (int b : own) {
                m.LogLine(StandardLinesL("Standaardregelbelading"));
                // Looked up per loading, because the transport number decides the cart type and so
                // the template. Two loadings with the same cart type become two lines in one
                // template; different cart types give separate templates.
                const TTemplate order
                    = FindOrAddTemplateOrder(m, t, auctionNumber, loadings.Text(b, StandardLinesL("srgb_trpm_nr")), companyLocation);
                m.LogLine(StandardLinesL("SjabloonOrder gedaan"));
                if (!order.orderNumber.isEmpty() && !order.storedBefore) {
                    TLoading loading;
                    loading.layers = loadings.Text(b, StandardLinesL("srgb_lagen_p_wgn"));
                    loading.unitsPerLayer = loadings.Number(b, StandardLinesL("srgb_eenh_p_laag"));
                    loading.unitsPerCart = loadings.Number(b, StandardLinesL("srgb_eenh_p_wgn"));
                    loading.piecesPerUnit = loadings.Number(b, StandardLinesL("srgb_stuks_p_eenh"));
                    loading.packaging = loadings.Number(b, StandardLinesL("srgb_fust_nr"));
                    WriteTemplateLine(m, t, standard, row, order, loading);
                    m.LogLine(StandardLinesL("SjabloonOrderRgl gedaan"));
                }
            }
        } else {
            m.LogLine(StandardLinesL("Standaardregelbelading niet gevonden"));
            // Without a loading there is no transport number, so "1" is used to choose the cart
            // type.
            const TTemplate order = FindOrAddTemplateOrder(m, t, auctionNumber, StandardLinesL("1"), companyLocation);
            m.LogLine(StandardLinesL("SjabloonOrder gedaan"));
            if (!order.orderNumber.isEmpty() && !order.storedBefore) {
                // The empty loading leaves the quantity fields and the line amount unset; product,
                // description, price and characteristics are still written.
                WriteTemplateLine(m, t, standard, row, order, TLoading());
                m.LogLine(StandardLinesL("SjabloonOrderRgl gedaan"));
            }
        }
        // Every record is posted as it is written; these lines mark where the
        // standard line's records are complete.
        m.LogLine(StandardLinesL("Updates order"));
        m.LogLine(StandardLinesL("Updates orderregel"));
        m.LogLine(StandardLinesL("Updates orderregelsortering"));
        m.LogLine(StandardLinesL("Klaar met applyupdates"));
        progress.Step();
    }
    // Adds the failures of all three tables, so one standard line can count more than once.
    const int errors = t.orders.Errors() + t.lines.Errors() + t.sorts.Errors();
    m.LogLine(QStringLiteral("Einde opslaan standaardregels. Aantal fouten: %1").arg(errors));
    // Package switch 18: the templates came from the other package.
    TDbfTb &package = m.Table(StandardLinesL("PAKKET"));
    TIndexScope order(package, 0);
    package.First();
    // An empty table has no record to edit. That case is logged and does not change the error
    // count that is returned.
    if (package.Eof()) {
        m.LogLine(StandardLinesL("Schakelaar 18 niet gezet: de pakkettabel is leeg."));
    } else {
        package.EditWithRetry(5000);
        package.SetFieldText(18, StandardLinesL("J"));
        package.Post();
    }
    return errors;
}
