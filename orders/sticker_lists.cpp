#include "orders/sticker_lists.h"

// The walks of BuildStickerLists per sort mode (pick, delivery and cart
// entries; transport entries have both registration codes blank except in
// mode 7, where they carry the record's code as code 1):
//
//   1  the carts in cart-number order            blank / blank
//   2  by cart number and registration code       blank / the record's code
//   3  registration-code passes per cart          blank / the record's code
//   4  as 1                                       code  / code
//   5  registration-code passes per cart          code  / code
//   6  registration-code passes per cart          code  / code, pick only "VlgRc"
//   7  as 1                                       code  / blank; a pick entry
//      for every counted line of kind "P", "D" or "L" whatever ORLEVEREN,
//      marked kind + "-Rgl"
//
// A cart record counts when field 19 is not "J"; at a production location
// only lines grown there count; outside mode 7's pick entries a counted
// line makes entries only when it is to be delivered ("L" in ORLEVEREN).
//
// Registration-code passes per cart: for each cart number whose first
// record counts, every code of the registration-code list in turn: the
// cart's records of that code make their entries (pick marked "1eRC " in
// modes 3 and 5, no pick in mode 6); when at least one of them made
// entries, the cart's records of the other codes (mode 6: all of them) each
// add a pick entry "VlgRc" with code 2 the record's code (code 1 blank in
// mode 3, the pass's code in modes 5 and 6).

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "orders/cart_loading.h"
#include "orders/order.h"

#include <algorithm>
#include <exception>

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;
namespace cf = cart_fields;
using stickers::TStickerEntryParts;
using stickers::TStickerLists;

constexpr int kCartIndexByCart = 3; // KBBDOR + KBNR
constexpr int kPickPrinted = 62;
constexpr int kCartPrinted = 63;
constexpr int kDeliveryPrinted = 64;
constexpr int kTransportPrinted = of::kOrderValue3; // ORAATST

QString Cut(const QString &text, int width)
{
    return width <= 0 ? QString() : PadRight(text, std::uint16_t(width), QLatin1Char(' '));
}

QString Part(const QString &entry, int start, int width)
{
    return PadRight(entry.mid(start - 1, width), std::uint16_t(std::max(width, 0)), QLatin1Char(' '));
}

// One cart record as the walk needs it.
struct TCartRecord {
    QString cartNumber;
    QString registrationCode;
    QString lineNumber; // KBORVNR
    QString position; // KBORRNR
    QString cartPart; // KBVNR
    bool removed = false;
};

// The line of a cart record, as far as the lists need it; found false when
// the order has no such line.
struct TLineFacts {
    bool found = false;
    bool counts = false;
    bool delivered = false;
    QString kind;
    double pickPrinted = 0;
    double cartPrinted = 0;
    double deliveryPrinted = 0;
};

class TListBuilder {
public:
    TListBuilder(stickers::TStickerSources &sources, int mode, bool notProductionLocation,
                 const QStringList &codes, TStickerLists &lists)
        : m_sources(sources),
          m_mode(mode),
          m_notProductionLocation(notProductionLocation),
          m_codes(codes),
          m_lists(lists),
          m_splitter(TFilterLstSplitter::ForTables(*sources.orders, *sources.carts, *sources.lines))
    {
    }

    void Order(const QString &company, const QString &number)
    {
        TDbfTb &orders = *m_sources.orders;
        orders.SetIndexNr(order_indexes::kKey);
        const QString key[2] = {company, number};
        if (!orders.FindKeyFields(key, TKeyFields{2, of::kCompany, of::kOrderNumber})) {
            return;
        }
        m_company = orders.GetFieldPadded(of::kCompany);
        m_orderNumber = orders.GetFieldPadded(of::kOrderNumber);
        m_orderKey = m_company + m_orderNumber;
        m_transportPrinted = orders.GetFieldNumber(kTransportPrinted);
        const std::vector<TCartRecord> records = ReadCarts();
        if (m_mode == 3 || m_mode == 5 || m_mode == 6) {
            CodePasses(records);
            return;
        }
        for (const TCartRecord &record : records) {
            PlainRecord(record);
        }
    }

private:
    // The order's cart records by cart number (and, in modes 2, 3, 5 and 6,
    // registration code), records of one key in the order they were stored.
    std::vector<TCartRecord> ReadCarts()
    {
        TDbfTb &carts = *m_sources.carts;
        std::vector<TCartRecord> records;
        TIndexScope scope(carts, kCartIndexByCart);
        carts.GoToFirstWithLeadingKey(m_orderKey);
        for (; !carts.Eof() && carts.GetFieldPadded(cf::kOrderKey) == m_orderKey; carts.Next()) {
            TCartRecord record;
            record.cartNumber = carts.GetFieldPadded(cf::kCartNumber);
            record.registrationCode = carts.GetFieldPadded(cf::kRegistrationCode);
            record.lineNumber = carts.GetFieldPadded(cf::kLineNumber);
            record.position = carts.GetFieldPadded(cf::kPosition);
            record.cartPart = carts.GetFieldPadded(cf::kSequence);
            record.removed = carts.GetFieldText(cf::kRemoved).trimmed().toUpper() == QLatin1String("J");
            records.push_back(record);
        }
        if (m_mode != 1 && m_mode != 4 && m_mode != 7) {
            std::stable_sort(records.begin(), records.end(), [](const TCartRecord &a, const TCartRecord &b) {
                return std::make_pair(a.cartNumber, a.registrationCode) <
                       std::make_pair(b.cartNumber, b.registrationCode);
            });
        }
        return records;
    }

    TLineFacts LineOf(const TCartRecord &record)
    {
        TLineFacts facts;
        if (record.removed) {
            return facts;
        }
        TDbfTb &lines = *m_sources.lines;
        lines.SetIndexNr(order_line_indexes::kKey);
        const QString key[2] = {m_orderKey, record.lineNumber};
        if (!lines.FindKeyFields(key, TKeyFields{2, lf::kOrderKey, lf::kLineNumber})) {
            return facts;
        }
        facts.found = true;
        facts.counts = m_notProductionLocation ||
                       lines.GetFieldText(lf::kCultivationLocation).trimmed() == m_sources.currentLocation.trimmed();
        facts.delivered = lines.GetFieldText(lf::kDelivery).trimmed().toUpper() == QLatin1String("L");
        facts.kind = lines.GetFieldText(lf::kKind).trimmed().toUpper();
        facts.pickPrinted = lines.GetFieldNumber(kPickPrinted);
        facts.cartPrinted = lines.GetFieldNumber(kCartPrinted);
        facts.deliveryPrinted = lines.GetFieldNumber(kDeliveryPrinted);
        return facts;
    }

    QString Entry(const TCartRecord &record, const QString &code1, const QString &code2, const QString &marker,
                  double printed) const
    {
        return m_splitter.Compose(code1, m_company, m_orderNumber, record.cartNumber, code2, record.position,
                                  record.cartPart, marker, printed);
    }

    // The delivery, cart and transport entries of a record (and, unless
    // pickMarker is null, its pick entry).
    void AddEntries(const TCartRecord &record, const TLineFacts &line, const QString &code1, const QString &code2,
                    const QString *pickMarker)
    {
        if (pickMarker != nullptr) {
            m_lists.pick << Entry(record, code1, code2, *pickMarker, line.pickPrinted);
        }
        m_lists.delivery << Entry(record, code1, code2, stickers::kMarkerNone, line.deliveryPrinted);
        m_lists.cart << Entry(record, code1, code2, stickers::kMarkerNone, line.cartPrinted);
        const QString transportCode = m_mode == 7 ? record.registrationCode : QString();
        m_lists.transport << Entry(record, transportCode, QString(), stickers::kMarkerNone, m_transportPrinted);
    }

    void PlainRecord(const TCartRecord &record)
    {
        const TLineFacts line = LineOf(record);
        if (!line.found || !line.counts) {
            return;
        }
        const QString &rc = record.registrationCode;
        QString code1;
        QString code2;
        switch (m_mode) {
        case 2:
            code2 = rc;
            break;
        case 4:
            code1 = rc;
            code2 = rc;
            break;
        case 7:
            code1 = rc;
            break;
        default:
            break;
        }
        if (m_mode == 7) {
            if (line.kind == QLatin1String("P") || line.kind == QLatin1String("D") || line.kind == QLatin1String("L")) {
                m_lists.pick << Entry(record, code1, code2, line.kind + QStringLiteral("-Rgl"), line.pickPrinted);
            }
            if (line.delivered) {
                AddEntries(record, line, code1, code2, nullptr);
            }
            return;
        }
        if (line.delivered) {
            AddEntries(record, line, code1, code2, &stickers::kMarkerNone);
        }
    }

    void CodePasses(const std::vector<TCartRecord> &records)
    {
        const int width = m_splitter.RegistrationCodeWidth();
        for (std::size_t first = 0; first < records.size();) {
            std::size_t end = first;
            while (end < records.size() && records[end].cartNumber == records[first].cartNumber) {
                ++end;
            }
            if (!records[first].removed) {
                for (const QString &listed : m_codes) {
                    const QString code = Cut(listed, width);
                    bool made = false;
                    for (std::size_t i = first; i < end; ++i) {
                        const TCartRecord &record = records[i];
                        if (Cut(record.registrationCode, width) != code) {
                            continue;
                        }
                        const TLineFacts line = LineOf(record);
                        if (!line.found || !line.counts || !line.delivered) {
                            continue;
                        }
                        const QString code1 = m_mode == 3 ? QString() : record.registrationCode;
                        AddEntries(record, line, code1, record.registrationCode,
                                   m_mode == 6 ? nullptr : &stickers::kMarkerFirstCode);
                        made = true;
                    }
                    if (!made) {
                        continue;
                    }
                    for (std::size_t i = first; i < end; ++i) {
                        const TCartRecord &record = records[i];
                        if (m_mode != 6 && Cut(record.registrationCode, width) == code) {
                            continue;
                        }
                        const TLineFacts line = LineOf(record);
                        if (!line.found || !line.counts || !line.delivered) {
                            continue;
                        }
                        m_lists.pick << Entry(record, m_mode == 3 ? QString() : code, record.registrationCode,
                                              stickers::kMarkerNextCode, line.pickPrinted);
                    }
                }
            }
            first = end;
        }
    }

    stickers::TStickerSources &m_sources;
    int m_mode;
    bool m_notProductionLocation;
    const QStringList &m_codes;
    TStickerLists &m_lists;
    TFilterLstSplitter m_splitter;
    QString m_company;
    QString m_orderNumber;
    QString m_orderKey;
    double m_transportPrinted = 0;
};

} // namespace

// ---- TFilterLstSplitter ----

TFilterLstSplitter::TFilterLstSplitter(int registrationCodeWidth, int printedWidth, int cartPartWidth, int lineWidth,
                                       int cartWidth, int orderWidth, int companyWidth)
    : m_registrationCodeWidth(std::max(registrationCodeWidth, 0)),
      m_printedWidth(std::max(printedWidth, 0)),
      m_cartPartWidth(std::max(cartPartWidth, 0)),
      m_lineWidth(std::max(lineWidth, 0)),
      m_cartWidth(std::max(cartWidth, 0)),
      m_orderWidth(std::max(orderWidth, 0)),
      m_companyWidth(std::max(companyWidth, 0))
{
    m_companyStart = m_registrationCodeWidth + 1;
    m_orderStart = m_companyStart + m_companyWidth;
    m_cartStart = m_orderStart + m_orderWidth;
    m_registrationCode2Start = m_cartStart + m_cartWidth;
    m_lineStart = m_registrationCode2Start + m_registrationCodeWidth;
    m_cartPartStart = m_lineStart + m_lineWidth;
    m_markerStart = m_cartPartStart + m_cartPartWidth;
    m_printedStart = m_markerStart + stickers::kMarkerWidth;
}

TFilterLstSplitter TFilterLstSplitter::ForTables(const TDbfTb &orders, const TDbfTb &carts, const TDbfTb &lines)
{
    return TFilterLstSplitter(carts.FieldWidth(cf::kRegistrationCode), lines.FieldWidth(kPickPrinted),
                              carts.FieldWidth(cf::kSequence), carts.FieldWidth(cf::kPosition),
                              carts.FieldWidth(cf::kCartNumber), orders.FieldWidth(of::kOrderNumber),
                              orders.FieldWidth(of::kCompany));
}

TStickerEntryParts TFilterLstSplitter::Split(const QString &entry) const
{
    TStickerEntryParts parts;
    parts.registrationCode1 = Part(entry, 1, m_registrationCodeWidth);
    parts.company = Part(entry, m_companyStart, m_companyWidth);
    parts.orderNumber = Part(entry, m_orderStart, m_orderWidth);
    parts.cartNumber = Part(entry, m_cartStart, m_cartWidth);
    parts.registrationCode2 = Part(entry, m_registrationCode2Start, m_registrationCodeWidth);
    parts.line = Part(entry, m_lineStart, m_lineWidth);
    parts.cartPart = Part(entry, m_cartPartStart, m_cartPartWidth);
    parts.marker = Part(entry, m_markerStart, stickers::kMarkerWidth);
    parts.printedText = Part(entry, m_printedStart, m_printedWidth);
    parts.printed = TextToFloat(parts.printedText);
    return parts;
}

QString TFilterLstSplitter::Compose(const QString &registrationCode1, const QString &company,
                                    const QString &orderNumber, const QString &cartNumber,
                                    const QString &registrationCode2, const QString &line, const QString &cartPart,
                                    const QString &marker, double printed) const
{
    QString printedText;
    try {
        printedText = FormatFixedBlankZero(printed, m_printedWidth, 0);
    } catch (const std::exception &) {
        // A count wider than its field cannot be stored either; the entry
        // keeps its width, so every position of the list stays right.
        printedText = QString(m_printedWidth, QLatin1Char('9'));
    }
    return Cut(registrationCode1, m_registrationCodeWidth) + Cut(company, m_companyWidth) +
           Cut(orderNumber, m_orderWidth) + Cut(cartNumber, m_cartWidth) +
           Cut(registrationCode2, m_registrationCodeWidth) + Cut(line, m_lineWidth) +
           Cut(cartPart, m_cartPartWidth) + Cut(marker, stickers::kMarkerWidth) + printedText;
}

namespace stickers {

QStringList RegistrationCodeList(TDbfTb &registrationCodes, int registrationCodeWidth)
{
    QStringList codes{QString(std::max(registrationCodeWidth, 0), QLatin1Char(' '))};
    TIndexScope scope(registrationCodes, 1);
    for (registrationCodes.First(); !registrationCodes.Eof(); registrationCodes.Next()) {
        const QString code = registrationCodes.GetFieldPadded(1);
        if (IsBlank(code)) {
            continue;
        }
        if (!codes.contains(code)) {
            codes << code;
        }
    }
    return codes;
}

void BuildStickerLists(TStickerSources &sources, int mode, bool notProductionLocation,
                       const QStringList &registrationCodes, TStickerLists &lists)
{
    lists = TStickerLists();
    if (mode < 1 || mode > 7) {
        mode = 3;
    }
    TListBuilder builder(sources, mode, notProductionLocation, registrationCodes, lists);
    for (const auto &[company, number] : sources.selectedOrders) {
        if (sources.abort != nullptr && *sources.abort) {
            break;
        }
        if (IsBlank(company) && IsBlank(number)) {
            continue;
        }
        builder.Order(company, number);
        if (sources.afterOrder) {
            sources.afterOrder();
        }
    }
}

void SortPickList(int mode, TStickerLists &lists)
{
    if (mode == 3 || mode == 5) {
        return;
    }
    std::stable_sort(lists.pick.begin(), lists.pick.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

int StickerSortMode(const QString &answer)
{
    const int mode = int(RoundToInteger(TextToFloat(answer)));
    return mode >= 1 && mode <= 7 ? mode : 3;
}

} // namespace stickers
