/*
 * Keeps the working state behind an order's lines: the column layout, the rows, the stock already
 * booked, the trip loads, the totals and the window status. The layout is worked out once, when
 * the model is built. LoadOrderLines fills the rows from the table and takes the order's own carts
 * off the trip loads; RecomputeOrderLines then scans the rows, refreshes the derived fields from
 * the last row up and adds the carts on screen back in a second pass. The footer and the trip
 * label are made from what those passes leave. Rows are read as copies, so a change counts once it
 * is written back.
 */
#include "orders/order_lines_model.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/letter_type_numbers.h"
#include "masters/letter_types.h"
#include "orders/order.h"
#include "products/product.h"
#include "products/vbn_products.h"
#include "orders/order_line_sorts.h"
#include "orders/order_routines.h"
#include "orders/trips.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <set>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;

namespace order_lines {

namespace {

// An exact comparison, blanks included, so the value must already be padded to the width of the
// list's entries.
bool OneOf(const QString &value, std::initializer_list<const char *> list)
{
    for (const char *item : list) {
        if (value == QLatin1String(item)) {
            return true;
        }
    }
    return false;
}

// The default widths of the ORDREG fields the model formats (the table's own
// widths win when it is open).
int DefaultWidth(int field)
{
    switch (field) {
    case lf::kUnitsPerPackage: return 4;
    case lf::kPackages: return 7;
    case lf::kTotalUnits: return 8;
    case lf::kUnitPrice: return 8;
    case lf::kAmount: return 10;
    case lf::kFirstCart: return 6;
    case lf::kPackagesPerLayer: return 3;
    case lf::kLayersPerCart: return 3;
    case lf::kThirdCount: return 2;
    case lf::kLayers: return 4;
    case lf::kCarts: return 3;
    case 91:
    case 92:
    case 93: return 8;
    default: return 10;
    }
}

} // namespace

// The sales method tests expect three characters: "DV" without its trailing blank is not
// recognised as a direct sale. SalesMethod() and SetUpColumns pad the header field before they
// ask.
bool IsClockSale(const QString &method) { return OneOf(method, { "KLK", "KLS", "KBK" }); }
bool IsDirectSale(const QString &method) { return OneOf(method, { "DV ", "MV ", "VV ", "LV " }); }
bool IsMediationSale(const QString &method)
{
    return OneOf(method, { "BB ", "BB1", "BB2", "BB3", "BB4", "BB5", "BB6", "BB7", "BB8", "PDM" });
}
bool IsBoxSale(const QString &method)
{
    return OneOf(method, { "BOX", "BX1", "BX2", "BX3", "BX4", "BX5", "BX6", "BX7", "BX8" });
}
bool IsInvoiceOrder(const QString &method) { return method == QLatin1String("FAC"); }

// ---- columns ----

int TColumnSet::FirstColumnOf(int field) const
{
    // Copy columns are passed over, so the answer is the column that holds the field's current
    // value. It can lie in the hidden part, at or beyond `shown`. -1 when the field has no column.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == TColumnKind::Field && columns[i].field == field) {
            return int(i);
        }
    }
    return -1;
}

int TColumnSet::ColumnOfKind(TColumnKind kind) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == kind) {
            return int(i);
        }
    }
    return -1;
}

// Builds the list in a fixed order: visible columns, then hidden ones, then the marking of
// repeated fields as copies. That order matters, because the first column of a field stays the
// live one and must be the visible one where there is one.
TColumnSet SetUpColumns(const TOrderLinesSetup &setup)
{
    TColumnSet set;
    const QString method = setup.header.Get(of::kSalesMethod).leftJustified(3, QLatin1Char(' ')).left(3);
    const QString auction = setup.header.Get(of::kAuctionCentre).leftJustified(6, QLatin1Char(' ')).left(6);
    const QString cartType = setup.header.Get(of::kCartType).trimmed();
    const bool clock = IsClockSale(method);
    const bool direct = IsDirectSale(method);
    const bool mediation = IsMediationSale(method);
    const bool box = IsBoxSale(method);
    const bool invoice = IsInvoiceOrder(method);
    const bool sw20 = setup.PackageSwitch(20);
    const bool sw29 = setup.PackageSwitch(29);
    int asked = 0;
    const auto add = [&](int field, TColumnKind kind = TColumnKind::Field) {
        ++asked;
        // Past the maximum nothing more is added and the list is flagged, which the constructor
        // logs. The entries lost are the last ones asked for, thus the hidden fields at the end
        // before the visible ones.
        if (int(set.columns.size()) >= kMaxColumnEntries) {
            set.truncated = true;
            return;
        }
        TColumn column;
        column.field = field;
        column.kind = kind;
        switch (kind) {
        case TColumnKind::PickSticker:
            column.caption = u"R"_s, column.description = u"Raapsticker status"_s, column.width = 1;
            break;
        case TColumnKind::DeliverySticker:
            column.caption = u"A"_s, column.description = u"Afleversticker status"_s, column.width = 1;
            break;
        case TColumnKind::CartSticker:
            column.caption = u"K"_s, column.description = u"Karsticker status"_s, column.width = 1;
            break;
        case TColumnKind::SortSummary:
            column.caption = u"Skm"_s, column.description = u"Sorteerkenmerken"_s, column.width = 30;
            break;
        case TColumnKind::CartList:
            column.caption = u"KBel"_s, column.description = u"Karbelading"_s, column.width = 35;
            break;
        default: break;
        }
        set.columns.push_back(column);
    };
    const auto stickers = [&] {
        add(0, TColumnKind::PickSticker);
        add(0, TColumnKind::DeliverySticker);
        add(0, TColumnKind::CartSticker);
    };

    // Visible columns.
    add(lf::kKind);
    if (setup.PackageSwitch(27)) {
        add(lf::kPosition);
    }
    if (setup.PackageSwitch(18)) {
        add(lf::kTemplateLine);
    }
    add(lf::kSupplier);
    add(lf::kProductSearchCode);
    add(lf::kDescription);
    add(86); // ORPOPM
    if (setup.decorumBuyer) {
        add(lf::kDecorum);
    }
    if (sw20) {
        if (setup.hasProductLabelLayout) {
            add(59);
        }
        if (setup.hasProductStickerLayout) {
            add(69);
        }
    }
    if (!clock && !direct) {
        add(lf::kBuyerRemark);
    }
    add(lf::kPackaging);
    // Switch 29 moves the carts and their loading in front of the packages; without it they follow
    // the total units. Either way these fields are added once in the visible part.
    if (sw29) {
        add(lf::kCarts), add(lf::kPackagesPerLayer), add(lf::kLayersPerCart), add(lf::kLayers);
    }
    add(lf::kPackages), add(lf::kUnitsPerPackage), add(lf::kTotalUnits);
    if (!sw29) {
        add(lf::kCarts);
        if (cartType != QLatin1String("001")) {
            add(lf::kLayers), add(lf::kThirdCount);
        }
        add(lf::kPackagesPerLayer), add(lf::kLayersPerCart);
    } else if (cartType != QLatin1String("001")) {
        add(lf::kThirdCount);
    }
    add(lf::kFirstCart), add(lf::kTrip);
    if (!invoice) {
        add(lf::kLargeLot);
    }
    add(lf::kRegistrationCode), add(lf::kCultivation), add(lf::kCultivationLocation);
    // Clock and direct sales have no price column, with one exception made by the second half:
    // KLS, a clock sale, does get it at VRM.
    if ((!clock && !direct)
        || (auction == QLatin1String("VRM   ") && OneOf(method, { "BB2", "BB5", "BX2", "BX5", "KLS" }))) {
        add(lf::kUnitPrice);
    }
    if ((mediation || box) && auction == QLatin1String("VBA   ")) {
        add(lf::kOrderedByBuyer);
    }
    if (clock || direct) {
        // The same rule as IsAuctionGroupRequired, which makes an empty group an error on the P
        // lines. A method added here belongs there too.
        if (OneOf(method, { "KLK", "KBK" })
            || (method == QLatin1String("KLS") && (auction == QLatin1String("VBA   ") || auction == QLatin1String("VON   ")))) {
            add(lf::kAuctionGroup);
        }
        add(lf::kQuality);
    } else if (mediation || box) {
        add(lf::kAuctionGroup), add(lf::kQuality);
    } else if (invoice) {
        add(lf::kVatCode), add(lf::kLevy), add(lf::kQuality);
    }
    add(lf::kPhoto);
    for (int i = 0; i < 4; ++i) {
        add(lf::kSortValue1 + i);
    }
    add(lf::kSortCount);
    if (sw20) {
        add(lf::kRemark1), add(lf::kRemark2), add(lf::kRemark3);
    }
    if (setup.PackageSwitch(56)) {
        add(94), add(95);
    }
    if (invoice) {
        add(lf::kPaymentStatus);
    } else {
        if (mediation || box) {
            add(lf::kMediationReference);
        }
        add(lf::kLetterPrinted), add(lf::kSendStatus);
    }
    if (sw20) {
        stickers();
    }
    if (!invoice) {
        add(lf::kLetterNumber), add(lf::kLetterVersion), add(lf::kLetterField), add(lf::kPaymentStatus);
    }
    if (clock || direct) {
        add(93), add(92), add(91);
    }
    add(82), add(87), add(88), add(89), add(84);
    // The border between visible and hidden: columns with an index below this number are on the
    // screen. Visible columns must be added above this line.
    set.shown = int(set.columns.size());

    // Hidden columns.
    add(lf::kProduct), add(lf::kAuctionGroup), add(lf::kQuality);
    add(0, TColumnKind::SortSummary);
    add(0, TColumnKind::CartList);
    // The sticker columns are present in both cases: on the screen with switch 20, hidden without
    // it.
    if (!sw20) {
        stickers();
    }
    add(lf::kCartsPrinted), add(85);
    // The description keeps its copy too, so that a delete that is not
    // confirmed puts the description back instead of leaving the line blank
    // (a line without description is not stored).
    for (int field : { lf::kProduct, lf::kPackaging, lf::kTotalUnits, lf::kPackages, lf::kPackagesPerLayer,
                       lf::kLayersPerCart, lf::kAuctionGroup, lf::kQuality, lf::kLayers, lf::kCarts,
                       lf::kRegistrationCode, lf::kDescription }) {
        add(field);
    }
    std::vector<int> tail = { 1, 2, 3, 4, 6, 7, 8 };
    for (int f = 10; f <= 16; ++f) {
        tail.push_back(f);
    }
    // ORM (27) rides along hidden: a composition's mixed-lot mark comes from
    // the product fill and would otherwise be lost on the line's first save.
    for (int f : { 19, 21, 22, 27, 29, 30, 31, 33, 34, 35, 36, 37, 38, 28, 39, 40, 41, 45, 53, 54, 56, 57, 58, 60, 61,
                   65, 71, 72, 73, 74, 75, 76, 77, 78, 80 }) {
        tail.push_back(f);
    }
    for (int f : tail) {
        add(f);
    }
    // A field's later columns are its last-accepted copy.
    std::set<int> seen;
    // Needs the complete list, as the first column seen for a field wins. The packaging, for
    // example, is added among the visible columns and again in the hidden part: the visible one
    // remains a Field, the hidden one becomes a Copy.
    for (TColumn &column : set.columns) {
        if (column.kind != TColumnKind::Field) {
            continue;
        }
        if (!seen.insert(column.field).second) {
            column.kind = TColumnKind::Copy;
        }
    }

    // Read-only columns and hints.
    for (int i = 0; i < set.shown; ++i) {
        const int field = set.columns[std::size_t(i)].field;
        // The list holds column indexes, not field numbers. The position is locked only in a
        // template order with switch 18 on; elsewhere it can be edited.
        if (field == lf::kPaymentStatus || field == lf::kCultivationLocation
            || (field == lf::kPosition && setup.PackageSwitch(18) && setup.header.Get(of::kIsTemplate) == QLatin1String("J"))) {
            set.readOnly.push_back(i);
        }
    }
    if (setup.writable) {
        set.hints[lf::kDescription] = u"Regels zonder Omschrijving worden niet bewaard"_s;
        set.hints[86] = u"Wordt door de veilingmeester voorgelezen"_s;
        set.hints[lf::kProductSearchCode] = u"[Tab] = Zoeken"_s;
        set.hints[lf::kPackaging] = u"[Tab] = Zoeken"_s;
        set.hints[lf::kSortCount] = u"[Tab] = Invoeren Sorteerkenmerken"_s;
        set.hints[lf::kLargeLot] = u"(N)=Geen GP, (J)= GP, (+)= GP+"_s;
        set.hints[lf::kPhoto] = u"[Tab] = Foto maken, [F2] = Foto opzoeken"_s;
        if (method == QLatin1String("DV ")) {
            set.hints[lf::kKind] = u" (P)=Monsterpartij (L)=Leverpartij [Tab]=Sjabloonregels overnemen"_s;
        } else if (invoice) {
            set.hints[lf::kKind] = u" (P)=Productregel (D)=Deelregel (T)=Tekstregel [Tab]=Sjabloonregels overnemen"_s;
        } else {
            set.hints[lf::kKind] = u" (P)=Productregel (D)=Deelregel [Tab]=Sjabloonregels overnemen"_s;
        }
        if (!invoice) {
            set.hints[lf::kLetterPrinted] = u" (A)=Afgedrukt"_s;
            if (method == QLatin1String("DV ")) {
                set.hints[lf::kSendStatus] = u" (V)=Verzonden"_s;
            } else {
                set.hints[lf::kSendStatus]
                    = u" (A)=Afgedrukt (K)=Klaargezet (V)=Verzonden (Z)=Gewijzigd na verzending (B)=Goed bevestigd "
                        "(X)=Fout bevestigd (F)=Andere fout"_s;
            }
        }
        // Three lists that run in step: entry i of the letters and of the hints belongs to entry i
        // of the fields. Field 89 therefore gets an empty hint instead of none, so that the hints
        // after it do not shift.
        set.buttonFields = { 26, 7, 10, 20, 14, 67, 29, 34, 36, 57, 59, 65 };
        for (int f = 68; f <= 78; ++f) {
            set.buttonFields.push_back(f);
        }
        for (int f : { 80, 88, 89 }) {
            set.buttonFields.push_back(f);
        }
        for (int f : set.buttonFields) {
            const bool selection = f == 26 || f == 20 || f == 29 || f == 57;
            set.buttonLetters += selection ? QLatin1Char('S') : QLatin1Char('Z');
            set.buttonHints << (f == 89 ? QString() : (f == 26 || f == 20 || f == 29) ? u"Selecteer"_s : u"Zoeken"_s);
        }
    }
    if (set.truncated) {
        (void)asked;
    }
    return set;
}

// ---- lines and rows ----

double TOrderLine::Number(int field) const { return TextToFloat(Get(field)); }

bool TOrderLine::IsBlank() const
{
    return std::all_of(f.begin(), f.end(), [](const QString &t) { return t.trimmed().isEmpty(); });
}

// The accepted packaging and registration code are set aside first, because the assignment resets
// the whole line, accepted copies included. They are the two values that survive a cleared row.
void TOrderLine::Clear()
{
    const QString packaging = accepted[lf::kPackaging];
    const QString code = accepted[lf::kRegistrationCode];
    *this = TOrderLine();
    accepted[lf::kPackaging] = packaging;
    accepted[lf::kRegistrationCode] = code;
}

// Decides what AddToBaseline counts: a filled line whose delivery field is "L".
// RecomputeOrderLines sets that "L" on the P, L and D lines of the current block.
bool IsStockBookingLine(const TOrderLine &line)
{
    return line.IsFilled() && line.Trimmed(lf::kDelivery) == QLatin1String("L");
}

// Rows count from 1. A number outside the list gives a blank line, so callers can ask for row 0 or
// the row after the last without a test.
TOrderLine TMemoryOrderLineRows::Read(int n)
{
    return n >= 1 && n <= Count() ? m_lines[std::size_t(n - 1)] : TOrderLine();
}

// A row number outside the list is ignored; writing does not add rows, Insert and Replace do.
void TMemoryOrderLineRows::Write(int n, const TOrderLine &line)
{
    if (n >= 1 && n <= Count()) {
        m_lines[std::size_t(n - 1)] = line;
    }
}

void TMemoryOrderLineRows::Insert(int n)
{
    // Count() + 1 appends after the last row; numbers beyond the ends are pulled back to the
    // nearest valid place, so 0 inserts in front.
    n = std::clamp(n, 1, Count() + 1);
    m_lines.insert(m_lines.begin() + (n - 1), TOrderLine());
}

// Cultivation "12" and product "345" give "12", six blanks, five blanks and "345": 16 characters.
// A cultivation that is too long keeps its first 8 characters, a product its last 8.
QString StockKey(const QString &cultivation, const QString &product)
{
    // One key for a product however its line field holds it (right-aligned
    // in the line's width or in the product number's).
    return cultivation.leftJustified(8, QLatin1Char(' ')).left(8)
        + product.trimmed().rightJustified(8, QLatin1Char(' ')).right(8);
}

// ---- print switches and colours ----

TPrintSwitches DecidePrintSwitches(const QString &auctionDateYmd, const QString &todayYmd, bool packageSwitch58,
                                   const std::array<bool, 8> *companySwitches, bool clockSale)
{
    TPrintSwitches result;
    // The dates are compared as text, which is right as long as both are written year, month, day
    // without separators. A blank date sorts before today and so counts as past. In these cases
    // the result keeps its default values.
    if (auctionDateYmd.trimmed() < todayYmd || !packageSwitch58 || companySwitches == nullptr) {
        return result;
    }
    const bool today = auctionDateYmd.trimmed() == todayYmd;
    const auto &sw = *companySwitches; // item 0 is field 119
    // Items 0 to 3 serve clock sales, 4 to 7 the other methods; in each pair the first is for an
    // auction today, the second for a later one. A clock sale to be auctioned tomorrow takes items
    // 1 and 3, which are fields 120 and 122.
    if (clockSale) {
        result.printVisible = today ? sw[0] : sw[1];
        result.stagingAllowed = today ? sw[2] : sw[3];
    } else {
        result.printVisible = today ? sw[4] : sw[5];
        result.stagingAllowed = today ? sw[6] : sw[7];
    }
    return result;
}

namespace {
// Red sits in the lowest byte and blue in the third: Rgb(0, 0, 255) is 0xFF0000. Colours written
// as a plain hexadecimal number must follow the same order.
constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
} // namespace

// The first match decides, so the order of the tests is the rule. A faulty line gets white text
// whatever its kind; next come partial and text lines, then lines not yet printed, then printed
// lines not yet sent. An invoice order skips those last two and stays blue until it has an invoice
// number other than zero.
TRowColours RowColoursOf(const TOrderLine &line, const QString &salesMethod, const QString &invoiceNumber)
{
    TRowColours colours;
    if (line.Trimmed(lf::kCheckResult) == QLatin1String("F")) {
        colours.faulty = true;
        colours.textColour = Rgb(255, 255, 255);
        return colours;
    }
    const bool invoice = IsInvoiceOrder(salesMethod);
    const QString kind = line.Kind();
    if (kind == QLatin1String("D")) {
        colours.textColour = 0x535353;
    } else if (kind == QLatin1String("T")) {
        colours.textColour = Rgb(0, 98, 0);
    } else if (line.Trimmed(lf::kLetterPrinted).isEmpty() && !invoice) {
        colours.textColour = Rgb(128, 0, 0);
    } else if (line.Trimmed(lf::kSendStatus).isEmpty() && !invoice) {
        colours.textColour = Rgb(0, 0, 255);
    } else if (!invoiceNumber.trimmed().isEmpty() && TextToFloat(invoiceNumber) != 0) {
        colours.textColour = 0;
    } else if (!invoice) {
        colours.textColour = 0;
    } else {
        colours.textColour = Rgb(0, 0, 255);
    }
    return colours;
}

// ---- the model ----

TOrderLinesModel::TOrderLinesModel(QObject *owner, TDbList &tables, TOrderLineRows &rows, TOrderLinesSetup setup,
                                   TOrderLinesHooks hooks)
    : m_owner(owner), m_tables(tables), m_rows(rows), m_setup(std::move(setup)), m_hooks(std::move(hooks))
{
    // Built from the member, because the parameter was moved from in the initialiser list and no
    // longer holds the setup.
    m_columns = SetUpColumns(m_setup);
    if (m_columns.truncated && TheMessageLogger) {
        TheMessageLogger->AddMessage(u"Aantal velden in de lijst is te groot"_s);
    }
}

TOrderLinesModel::~TOrderLinesModel() = default;

TDbfTb *TOrderLinesModel::Table(int tableId) const { return m_tables.GetTable(tableId); }

QString TOrderLinesModel::Company() const { return HeaderField(of::kCompany); }
QString TOrderLinesModel::OrderNumber() const { return HeaderField(of::kOrderNumber); }
// The leading colons reach the free function; inside the class the bare name finds this method
// itself.
QString TOrderLinesModel::OrderKey() const { return ::OrderKey(Company(), OrderNumber()); }
QString TOrderLinesModel::SalesMethod() const
{
    return HeaderField(of::kSalesMethod).leftJustified(3, QLatin1Char(' ')).left(3);
}
QString TOrderLinesModel::AuctionCode() const
{
    return HeaderField(of::kAuctionCentre).leftJustified(7, QLatin1Char(' ')).left(6);
}
// The header keeps the auction code and its location in one field: six characters for the code,
// the seventh for the location. Padding to seven makes a missing location a blank instead of an
// empty text, so it can be compared with padded fields.
QString TOrderLinesModel::AuctionLocation() const
{
    return HeaderField(of::kAuctionCentre).leftJustified(7, QLatin1Char(' ')).mid(6, 1);
}
bool TOrderLinesModel::IsTemplate() const { return HeaderField(of::kIsTemplate) == QLatin1String("J"); }

void TOrderLinesModel::ShowLogged(const QString &text, double seconds)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    }
}

void TOrderLinesModel::ShowGlyph(int kind, const QString &text, double seconds)
{
    ShowGlyphMessage(kind, text, QStringList(), seconds);
}

// The open table's own width wins; the defaults serve when the table is not open or the field
// number falls outside it.
int TOrderLinesModel::FieldWidth(int field) const
{
    TDbfTb *lines = Table(TableIdORDREG);
    if (lines != nullptr && field >= 1 && field <= lines->FieldCount()) {
        return lines->FieldSize(field);
    }
    return DefaultWidth(field);
}

QString TOrderLinesModel::Width(int field, double value, int decimals) const
{
    const int width = FieldWidth(field);
    // A value that would print as zero becomes blanks over the full width. With 2 decimals the
    // border is 0.005: 0.004 gives blanks, 0.01 is printed. Number fields in the rows are thus
    // empty rather than zero.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) {
        return QString(width, QLatin1Char(' '));
    }
    return FormatFixed(value, width, decimals);
}

// In a direct sale the cart type follows the line, "001" for a P line and "002" for the others,
// and the header's type is not looked at. Otherwise the header's type holds for all lines.
QString TOrderLinesModel::CartTypeOf(const TOrderLine &line) const
{
    if (IsDirectSale(SalesMethod())) {
        return line.Kind() == QLatin1String("P") ? u"001"_s : u"002"_s;
    }
    return HeaderField(of::kCartType);
}

double TOrderLinesModel::TripLoadOf(const TOrderLine &line) const
{
    return line.Number(lf::kCarts) * PackagingLoadFactor(CartTypeOf(line));
}

// Kinds other than P and L are never counted, whatever their location. A blank location means the
// company's own.
bool TOrderLinesModel::IsLineOfThisLocation(const TOrderLine &line) const
{
    const QString kind = line.Kind();
    if (kind != QLatin1String("P") && kind != QLatin1String("L")) {
        return false;
    }
    const QString location = line.Trimmed(lf::kCultivationLocation);
    return location.isEmpty() || location == m_setup.companyLocation.trimmed();
}

// Brings a trip into the administration once: takes its lock and reads its limit and booked load.
// The trip is recorded even when the lock is refused; the result only tells how the lock went, and
// a later call for the same trip returns true at once.
bool TOrderLinesModel::RecordTrip(const QString &trip)
{
    if (m_trips.limit.count(trip) != 0) {
        return true;
    }
    const QString date = HeaderField(of::kDeliveryDateYmd);
    bool locked = true;
    if (m_hooks.lockItem) {
        locked = m_hooks.lockItem(u"RIT:"_s + date + trip);
    }
    TDbfTb *trips = Table(TableIdRIT);
    double limit = trips != nullptr ? TripLimit(trips, date, trip) : 0;
    // A limit of 0, or no trips table, means unlimited and is stored as 999999. That keeps the
    // comparison in RecomputeOrderLines simple, and TripLabel leaves out limits of 1000 and more.
    m_trips.limit[trip] = limit == 0 ? 999999 : limit;
    m_trips.load[trip] = trips != nullptr ? TripLoad(trips, date, trip) : 0;
    return locked;
}

// To be called before LoadOrderLines: the header's trip is recorded here, and the load skips
// recording that one. The order is locked first, and when that fails the trip is not touched.
bool TOrderLinesModel::TakeOrderLocks()
{
    if (m_hooks.lockItem && !m_hooks.lockItem(u"ORDERS:"_s + Company() + OrderNumber())) {
        return false;
    }
    const QString trip = HeaderField(of::kTrip);
    if (!trip.trimmed().isEmpty()) {
        return RecordTrip(trip);
    }
    return true;
}

void TOrderLinesModel::AddToBaseline(const TOrderLine &line)
{
    // Only what books stock goes into the baseline, so that storing gives
    // back exactly what was booked.
    if (!IsStockBookingLine(line)) {
        return;
    }
    const QString stockProduct = PackagingStockProduct(line.Get(lf::kPackaging));
    if (!stockProduct.trimmed().isEmpty()) {
        m_baseline[stockProduct] += line.Number(lf::kPackages);
    }
    // One map holds several sorts of keys: the packaging's stock product, the 16 characters of
    // StockKey, and the cart parts by cart type. Amounts under the same key add up: two lines with
    // 10 and 5 packages in the same packaging leave 15.
    m_baseline[StockKey(line.Get(lf::kCultivation), line.Get(lf::kProduct))] += line.Number(lf::kTotalUnits);
    const QString cartType = HeaderField(of::kCartType);
    // L lines are booked under cart type "002" whatever the header says; for the other lines the
    // header's type is the suffix. The three keys below share it, so carts, layers and the third
    // count stay together.
    const QString suffix = (line.Kind() == QLatin1String("L") || cartType == QLatin1String("002")) ? u"002"_s : cartType;
    m_baseline[u"KAR"_s + suffix] += line.Number(lf::kCarts);
    m_baseline[u"LGB"_s + suffix] += line.Number(lf::kLayers);
    m_baseline[u"OZS"_s + suffix] += line.Number(lf::kThirdCount);
}

// Refreshes the line's sort codes and values and returns them as one text of fixed layout: 4 marks
// J or N for mandatory, 4 values of 3 characters, k01 and k02 of 3 each, one character for each of
// p01 to p03, and inf in 3. That makes 28 characters, and readers go by position, so each part is
// padded or cut to its width.
QString TOrderLinesModel::SortSummaryOf(TOrderLine &line, bool chosen, bool *matchesVbn)
{
    std::array<QString, 4> codes;
    std::array<bool, 4> mandatory { false, false, false, false };
    TDbfTb *products = Table(TableIdPROD);
    const bool withProduct = products != nullptr && !line.Trimmed(lf::kProduct).isEmpty();
    TProductSortCharacteristics own;
    if (chosen) {
        // What the sort window stored replaces what the row held: the codes
        // start from the product's own, the values from nothing.
        if (withProduct) {
            ReadProductSortCharacteristics(products, StoredProductNumber(line.Get(lf::kProduct)), own);
        }
        codes = own.codes;
        for (int i = 0; i < 4; ++i) {
            line.SetBoth(lf::kSortValue1 + i, QString());
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            codes[std::size_t(i)] = line.Get(lf::kSortCode1 + i);
        }
    }
    if (matchesVbn != nullptr) {
        *matchesVbn = true;
    }
    if (withProduct) {
        const QString vbn = GetProductVbnCode(products, StoredProductNumber(line.Get(lf::kProduct)));
        // The codes by position live in VBNSCD (VBNPROD holds the product
        // group and description only).
        TDbfTb *vbnSortCodes = Table(TableIdVBNSCD);
        std::array<QString, 4> flags;
        // Without a VBN number or the sort code table the four marks stay at not mandatory and the
        // codes remain as they were.
        if (vbnSortCodes != nullptr && !vbn.trimmed().isEmpty()) {
            const bool agrees = GetVbnProductSortCodes(vbnSortCodes, m_owner, vbn, flags, codes);
            for (int i = 0; i < 4; ++i) {
                mandatory[std::size_t(i)] = flags[std::size_t(i)].trimmed() == QLatin1String("J");
            }
            TVbnSortCodes known;
            // A difference is reported only when the caller asked for it and the second lookup
            // finds this VBN number. A number unknown to the standard is therefore not called a
            // mismatch.
            if (!agrees && matchesVbn != nullptr && GetVbnProductSortCodes8(m_owner, vbnSortCodes, vbn, known)) {
                *matchesVbn = false;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        line.SetBoth(lf::kSortCode1 + i, codes[std::size_t(i)]);
    }
    TOrderLineSortValues values;
    bool stored = false;
    TDbfTb *sorts = Table(TableIdORDSORT);
    // A line without a number has no stored record yet, so there is nothing to look up and the
    // extra values in the summary stay blank.
    if (sorts != nullptr && !line.Trimmed(lf::kLineNumber).isEmpty()) {
        stored = GetOrderLineSortValues(sorts, line.Get(lf::kOrderKey), line.Get(lf::kLineNumber), values, codes);
    }
    for (int i = 0; i < 4; ++i) {
        // After the sort window a stored blank replaces the value, since the user may have emptied
        // it. On a plain load a stored blank leaves the value that came with the line.
        if (stored && (chosen || !values.values[std::size_t(i)].trimmed().isEmpty())) {
            line.SetBoth(lf::kSortValue1 + i, values.values[std::size_t(i)]);
        }
    }
    QString summary;
    for (bool m : mandatory) {
        summary += m ? QLatin1Char('J') : QLatin1Char('N');
    }
    for (int i = 0; i < 4; ++i) {
        summary += line.Get(lf::kSortValue1 + i).leftJustified(3, QLatin1Char(' ')).left(3);
    }
    // Takes the last character of a value, or one blank when it is empty, so that the part always
    // fills its single position: "003" gives "3".
    const auto last = [](const QString &v) { return v.trimmed().isEmpty() ? u" "_s : v.trimmed().right(1); };
    summary += values.k01.leftJustified(3, QLatin1Char(' ')).left(3);
    summary += values.k02.leftJustified(3, QLatin1Char(' ')).left(3);
    summary += last(values.p01) + last(values.p02) + last(values.p03);
    summary += values.inf.trimmed().rightJustified(3, QLatin1Char(' ')).right(3);
    return summary;
}

bool TOrderLinesModel::SortCharacteristicsChosen(int row, const QString &count)
{
    // A row that does not exist has nothing to complain about, hence true.
    if (row < 1 || row > m_rows.Count()) {
        return true;
    }
    TOrderLine line = m_rows.Read(row);
    const int width = std::max(FieldWidth(lf::kSortCount), 1);
    const double number = TextToFloat(count.trimmed());
    line.SetBoth(lf::kSortCount, QString::number(qint64(std::llround(number))).rightJustified(width, QLatin1Char(' ')));
    bool matches = true;
    line.summary = SortSummaryOf(line, true, &matches);
    // Written back before the message is shown, so the row already holds the new characteristics
    // while the user reads it.
    m_rows.Write(row, line);
    if (!matches) {
        ShowGlyph(2, u"De sorteerkenmerken in de stamgegevens komen niet overeen met de VBN-standaard, bij product: "_s
                         + line.Trimmed(lf::kProduct) + u"-"_s + line.Trimmed(lf::kProductSearchCode));
    }
    return matches;
}

void TOrderLinesModel::FillStickerStatuses(TOrderLine &line) const
{
    const double total = line.Number(lf::kTotalUnits);
    // The order is that of the sticker states in the line, not that of the field numbers: 64 comes
    // before 63.
    const int fields[3] = { 62, 64, 63 }; // picking, delivery, cart sticker counts
    for (int i = 0; i < 3; ++i) {
        const double count = line.Number(fields[i]);
        QString status;
        // Tested first, so a line without units and without stickers shows blank instead of
        // complete. With 100 units, 100 stickers give "A" and 40 give "I"; so do 120, as the count
        // then differs from the total.
        if (count < 0.005) {
            status = u" "_s;
        } else if (std::abs(count - total) < 0.0001) {
            status = u"A"_s;
        } else {
            status = u"I"_s;
        }
        line.stickers[std::size_t(i)] = status;
    }
}

// Replaces the rows by the stored lines in the order of their position. The trip loads are not
// reset here, though the order's own carts are taken off them, so a second load has to go through
// ReloadOrderLines. False when the table is not open or a trip's lock is refused.
bool TOrderLinesModel::LoadOrderLines()
{
    m_baseline.clear();
    m_totals = TOrderLineTotals();
    Modified = false;
    std::vector<TOrderLine> loaded;
    StoredLineNumbers.clear();
    bool ok = true;
    TDbfTb *lines = Table(TableIdORDREG);
    if (lines == nullptr) {
        m_rows.Replace({});
        return false;
    }
    const QString orderKey = OrderKey();
    const QString headerTrip = HeaderField(of::kTrip);
    {
        TIndexScope scope(*lines, order_line_indexes::kByPosition);
        const QString key[1] = { orderKey };
        // The outcome of the search needs no test: the loop compares the key of the record it
        // stands on and ends at once when the order has no lines.
        lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
        // Fields are numbered from 1 and used as slot numbers, so the highest that fits is
        // kLineSlots - 1. A table with more fields is read up to there.
        const int fieldCount = std::min(lines->FieldCount(), kLineSlots - 1);
        for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey; lines->Next()) {
            TOrderLine line;
            for (int f = 1; f <= fieldCount; ++f) {
                line.SetBoth(f, lines->GetFieldPadded(f));
            }
            const QString trip = line.Get(lf::kTrip);
            if (!trip.trimmed().isEmpty() && trip != headerTrip && m_trips.limit.count(trip) == 0) {
                if (!RecordTrip(trip)) {
                    ok = false;
                }
            }
            if (!trip.trimmed().isEmpty() && line.Trimmed(lf::kDelivery) == QLatin1String("L")
                && m_trips.load.count(trip) != 0) {
                // The booked load includes this order's stored lines, which the recompute adds
                // again from the screen. With 20 booked, 6 of them from this order, 14 remain; if
                // the rows now hold 8, the trip comes to 22. Without this step it would come to
                // 28.
                m_trips.load[trip] -= TripLoadOf(line);
            }
            AddToBaseline(line);
            line.summary = SortSummaryOf(line);
            if (m_hooks.listCartNumbers) {
                QString list;
                for (const QString &entry : m_hooks.listCartNumbers(orderKey, line.Get(lf::kLineNumber))) {
                    list += entry + QLatin1Char(' ');
                }
                // Cuts to the 35 characters of the column: 32 of the list and three dots.
                if (list.size() > 35) {
                    list = list.left(32) + u"..."_s;
                }
                line.cartList = list;
            }
            FillStickerStatuses(line);
            StoredLineNumbers << line.Get(lf::kLineNumber);
            loaded.push_back(std::move(line));
            // The line whose trip was refused is still kept, but reading stops there. The rows are
            // then incomplete, which the caller must conclude from the false result.
            if (!ok) {
                break;
            }
        }
    }
    m_rows.Replace(std::move(loaded));
    return ok;
}

bool TOrderLinesModel::ReloadOrderLines()
{
    TDbfTb *trips = Table(TableIdRIT);
    const QString date = HeaderField(of::kDeliveryDateYmd);
    // Puts the load of the known trips back to the booked figure first. LoadOrderLines subtracts
    // the order's own carts again, and without this they would come off twice. Limits and locks
    // are kept as they are.
    for (const auto &[trip, limit] : m_trips.limit) {
        (void)limit;
        m_trips.load[trip] = trips != nullptr ? TripLoad(trips, date, trip) : 0;
    }
    return LoadOrderLines();
}

// A line already marked "Z" counts as changed without further search. The comparison with the
// stored record is made only when strict, and only for a status in the list; a line never sent
// cannot be changed after sending.
bool TOrderLinesModel::IsLineChangedAfterSending(const TOrderLine &line, bool strict)
{
    const QString status = line.Trimmed(lf::kSendStatus);
    if (status == QLatin1String("Z")) {
        return true;
    }
    if (!strict || !OneOf(status, { "K", "V", "G", "F", "B", "*", "X" })) {
        return false;
    }
    TDbfTb *lines = Table(TableIdORDREG);
    // Without a number the line has not been stored, so there is nothing to compare it with.
    if (lines == nullptr || line.Trimmed(lf::kLineNumber).isEmpty()) {
        return false;
    }
    TIndexScope scope(*lines, order_line_indexes::kKey);
    const QString key[2] = { line.Get(lf::kOrderKey), line.Get(lf::kLineNumber) };
    if (!lines->FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
        return false;
    }
    for (int f : { lf::kProduct, lf::kPackaging, lf::kUnitsPerPackage, lf::kPackages, lf::kRegistrationCode,
                   lf::kUnitPrice, lf::kPackagesPerLayer, lf::kLayersPerCart, lf::kThirdCount, lf::kAuctionGroup,
                   lf::kLargeLot, lf::kQuality, lf::kLayers, lf::kCarts, lf::kPhoto, 71, 72, 73, 74, 75, 76, 77,
                   78 }) {
        // Trimmed on both sides, because the screen and the table may align the same value
        // differently.
        if (lines->GetFieldPadded(f).trimmed() != line.Get(f).trimmed()) {
            return true;
        }
    }
    // The cart numbers are compared without any blanks, also those in the middle: "1 - 4" equals
    // "1-4". The texts are copies, as remove() alters them in place.
    QString stored = lines->GetFieldPadded(lf::kFirstCart);
    QString shown = line.Get(lf::kFirstCart);
    return stored.remove(QLatin1Char(' ')) != shown.remove(QLatin1Char(' '));
}

// Gathers what the recompute has to know beforehand: whether something changed after sending,
// which rows form the block around the current row, and the highest letter with its highest lot.
// It is not a pure read: it can also renumber the first carts and write those rows back.
TOrderLinesModel::TScan TOrderLinesModel::ScanOrderLines()
{
    TScan scan;
    scan.changed = HeaderField(of::kSendStatus) == QLatin1String("Z");
    const int count = m_rows.Count();
    const int current = m_rows.CurrentRow();
    bool renumber = false;
    if (TDbfTb *orders = Table(TableIdORDER)) {
        // Carts are renumbered only while the delivery note is unprinted: the stored letter status
        // and the status the window had before this pass must both be blank. On a printed note the
        // numbers must stay what the paper says.
        renumber = GetOrderField83(orders, Company(), OrderNumber()).trimmed() == QLatin1String("001")
                   && GetOrderLetterStatus(orders, Company(), OrderNumber()).trimmed().isEmpty()
                   && m_statusBeforePass.trimmed().isEmpty();
    }
    double running = 0;
    double previousNumbered = 0;
    bool sent = false;
    bool unprinted = false;
    for (int n = 1; n <= count; ++n) {
        TOrderLine line = m_rows.Read(n);
        if (!line.IsFilled()) {
            continue;
        }
        const bool partial = line.Kind() == QLatin1String("D");
        // Ends as the last filled row at or above the current one that is not a partial line, thus
        // the head of the current block. It stays 0 when there is no such row.
        if (!partial && n <= current) {
            scan.blockFirst = n;
        }
        if (renumber) {
            // Numbering starts at the first number found. If a line starts at 5 with 3 carts, the
            // next line with carts gets 8; a line without carts in between repeats 5, since its
            // goods ride along on the carts before it. Partial lines get a number but do not move
            // the count on, as their carts belong to the product line.
            const double first = line.Number(lf::kFirstCart);
            if (running == 0 && first != 0) {
                running = first;
            }
            if (running != 0) {
                QString number;
                if (line.Number(lf::kCarts) == 0) {
                    number = previousNumbered > 0 ? Width(lf::kFirstCart, previousNumbered, 0) : QString();
                } else {
                    number = Width(lf::kFirstCart, running, 0);
                    previousNumbered = running;
                }
                if (number != line.Get(lf::kFirstCart)) {
                    line.Set(lf::kFirstCart, number);
                    m_rows.Write(n, line);
                }
                if (!partial) {
                    running += line.Number(lf::kCarts);
                }
            }
        }
        if (IsLineOfThisLocation(line)) {
            if (!line.Trimmed(lf::kSendStatus).isEmpty()) {
                sent = true;
            }
            if (!scan.changed) {
                // Only the current row is compared with its stored record; for the others the
                // status on the line is enough. Once a change is found the question is not asked
                // again.
                scan.changed = IsLineChangedAfterSending(line, n == current);
            }
            if (line.Trimmed(lf::kLetterPrinted).isEmpty() || line.Trimmed(lf::kSendStatus).isEmpty()) {
                unprinted = true;
            }
            const QString letter = line.Get(lf::kLetterNumber);
            if (!letter.trimmed().isEmpty()) {
                // A higher letter number replaces the lot as well, even when its lot is lower;
                // within the same letter the highest lot counts. Letter 12 with lot 3 after letter
                // 11 with lot 8 gives 3.
                if (scan.highestLetter.isEmpty() || TextToFloat(letter) > TextToFloat(scan.highestLetter)) {
                    scan.highestLetter = letter;
                    scan.highestLot = line.Number(lf::kLetterVersion);
                } else if (TextToFloat(letter) == TextToFloat(scan.highestLetter)) {
                    scan.highestLot = std::max(scan.highestLot, line.Number(lf::kLetterVersion));
                }
            }
        }
    }
    // Extends the block over the partial lines below its head and stops at the next line of
    // another kind. Unfilled rows in between do not end it.
    if (scan.blockFirst > 0) {
        scan.blockLast = scan.blockFirst;
        for (int n = scan.blockFirst + 1; n <= count; ++n) {
            const TOrderLine line = m_rows.Read(n);
            if (!line.IsFilled()) {
                continue;
            }
            if (line.Kind() != QLatin1String("D")) {
                break;
            }
            scan.blockLast = n;
        }
    }
    // Sent lines beside lines not yet printed or sent mean that a line was added after sending, so
    // the whole order counts as changed.
    if (sent && unprinted) {
        scan.changed = true;
    }
    return scan;
}

void TOrderLinesModel::RecomputeOrderLines()
{
    QString status;
    if (TDbfTb *orders = Table(TableIdORDER)) {
        status = GetOrderLetterStatus(orders, Company(), OrderNumber());
    }
    // A blank or "A" is replaced by "K" as the starting point; the first pass below lowers it
    // again when it meets lines that are not sent or not printed.
    if (status.trimmed().isEmpty() || status == QLatin1String("A")) {
        status = u"K"_s;
    }
    // The renumbering of the carts looks at the status the window had
    // before this pass (blank for a delivery note not yet printed).
    m_statusBeforePass = m_windowStatus;
    // Overwritten only after the old value was kept, and both before the scan, which uses that old
    // value to decide about renumbering.
    m_windowStatus = status;
    m_totals = TOrderLineTotals();
    // The loads of this pass are built up from zero in the second loop; left standing, the
    // previous pass would count double.
    m_trips.passLoad.clear();
    const TScan scan = ScanOrderLines();
    const int count = m_rows.Count();
    const int current = m_rows.CurrentRow();
    const bool invoice = IsInvoice();
    bool metFilled = false;
    double blockTotal = 0;
    double divided = 0;
    bool currentIsPartial = false;

    // First pass, from the last line to the first.
    for (int n = count; n >= 1; --n) {
        TOrderLine line = m_rows.Read(n);
        if (!line.IsFilled()) {
            continue;
        }
        metFilled = true;
        bool write = false;
        const QString kind = line.Kind();
        // Once an unprinted line has blanked the window status, the rows above it skip this part,
        // because the loop runs upwards.
        if (!m_windowStatus.trimmed().isEmpty()) {
            if (kind == QLatin1String("D")) {
                if (n >= scan.blockFirst && n <= scan.blockLast) {
                    // The partial lines of the block being edited lose their letter number and
                    // lot; those of other blocks keep theirs.
                    line.Set(lf::kLetterNumber, QString());
                    line.Set(lf::kLetterVersion, QString());
                    write = true;
                }
            } else if (scan.changed && !invoice && IsLineOfThisLocation(line)) {
                m_windowStatus = u"Z"_s;
                const bool printedAndSent
                    = !line.Trimmed(lf::kLetterPrinted).isEmpty() && !line.Trimmed(lf::kSendStatus).isEmpty();
                const bool onLetter
                    = !line.Trimmed(lf::kLetterNumber).isEmpty() && !line.Trimmed(lf::kLetterVersion).isEmpty();
                // A line that was printed and sent, or already has its place on a letter, is
                // marked as changed after sending. A line that is neither is new on a sent letter
                // and must still fit within the letter's lots.
                if (printedAndSent || onLetter) {
                    line.SetBoth(lf::kLetterPrinted, u"A"_s);
                    line.SetBoth(lf::kSendStatus, u"Z"_s);
                    write = true;
                } else {
                    int maximum = 0;
                    if (TDbfTb *types = Table(TableIdBRFTYPE)) {
                        const QString code = GetLetterTypeCode(m_owner, Table(TableIdLOCBDRBR), false, AuctionCode(),
                                                               AuctionLocation(), Company());
                        maximum = GetLetterTypeMaxLots(types, AuctionCode(), code);
                    }
                    // A new line would take the lot after the highest one. With a maximum of 10,
                    // highest lot 9 gives 10 and passes, highest lot 10 gives 11 and the row is
                    // emptied. A maximum of 0 means no limit is known and lets the line through.
                    if (maximum > 0 && double(maximum) < double(RoundToInteger(scan.highestLot + 1))) {
                        ShowLogged(QString::fromUtf8("Niet toegestaan om meer dan %1 partijen bij deze gewijzigde "
                                                     "brief na verzending in te voeren.")
                                       .arg(maximum));
                        line.Clear();
                        m_rows.Write(n, line);
                        continue;
                    }
                }
            }
            if (kind != QLatin1String("D")) {
                // Two steps whose order counts: a line not sent lowers the status to "A", and a
                // line not printed then blanks it, so unprinted wins over unsent.
                if (line.Trimmed(lf::kSendStatus).isEmpty() && !m_windowStatus.trimmed().isEmpty()) {
                    m_windowStatus = u"A"_s;
                }
                if (line.Trimmed(lf::kLetterPrinted).isEmpty()) {
                    m_windowStatus = u" "_s;
                }
            }
        }
        // The derived fields are worked out for the block of the current row only; the other rows
        // keep the figures they have. With no block (blockFirst 0) nothing is worked out.
        if (n >= scan.blockFirst && n <= scan.blockLast && scan.blockFirst > 0) {
            if (kind == QLatin1String("F")) {
                line.Set(lf::kTotalUnits, Width(lf::kTotalUnits, line.Number(lf::kPackages), 0));
                for (int f : { lf::kPackagesPerLayer, lf::kLayersPerCart, lf::kThirdCount, lf::kLayers, lf::kCarts }) {
                    line.Set(f, QString());
                }
            } else if (kind == QLatin1String("T")) {
            } else if (kind == QLatin1String("D")) {
                line.Set(lf::kDelivery, u"L"_s);
                // The hook comes before the units, so that these are based on the packages it
                // leaves in the line.
                if (m_hooks.computeLineCarts) {
                    m_hooks.computeLineCarts(line, n);
                }
                const double units = line.Number(lf::kUnitsPerPackage) * line.Number(lf::kPackages);
                line.Set(lf::kTotalUnits, Width(lf::kTotalUnits, units, 0));
                // 10 units in a package and 12 packages give 120 units; at a price of 0.35 the
                // amount is 42.00. A result of zero is written as blanks.
                line.Set(lf::kAmount, Width(lf::kAmount, units * line.Number(lf::kUnitPrice), 2));
                divided += units;
                if (n == current) {
                    currentIsPartial = true;
                }
            } else if (kind == QLatin1String("P") || kind == QLatin1String("L")) {
                line.Set(lf::kDelivery, u"L"_s);
                if (m_hooks.computeLineCarts) {
                    m_hooks.computeLineCarts(line, n);
                }
                const double units = line.Number(lf::kUnitsPerPackage) * line.Number(lf::kPackages);
                line.Set(lf::kTotalUnits, Width(lf::kTotalUnits, units, 0));
                for (int f : { lf::kPackages, lf::kPackagesPerLayer, lf::kLayersPerCart, lf::kLayers, lf::kCarts }) {
                    line.SetAccepted(f, line.Get(f));
                }
                // Taken only when the current row lies below this one in its block; it is the
                // total that the partial lines have to share out.
                if (current > n && current <= scan.blockLast) {
                    blockTotal = units;
                }
            }
            write = true;
        }
        if (write) {
            m_rows.Write(n, line);
        }
    }

    // The remainder of a divided product line.
    m_remainder = TRemainder();
    if (currentIsPartial) {
        // A product line of 500 units with partial lines of 200 and 180 leaves 120. The rest is
        // negative when more was divided than there is, and green appears only when it comes out
        // at zero.
        const double rest = blockTotal - divided;
        m_remainder.visible = true;
        m_remainder.text = u"Nog in te delen: "_s + FormatFixed(rest, 0, 0).trimmed();
        m_remainder.green = std::abs(rest) < 0.0001;
    }

    // Second pass: the lots, their trips and the totals.
    for (int n = count; n >= 1; --n) {
        // Reads the rows anew, so the totals are made from the figures the first pass has written.
        // Merging the two loops would add up stale values.
        const TOrderLine line = m_rows.Read(n);
        if (!line.IsFilled()) {
            continue;
        }
        const QString kind = line.Kind();
        const QString delivery = line.Trimmed(lf::kDelivery);
        // Partial lines are left out because they divide a product line that is already counted;
        // including them would double its units and carts.
        const bool lot = (kind != QLatin1String("D") && delivery == QLatin1String("L"))
                         || (kind == QLatin1String("P") && delivery == QLatin1String("D"));
        if (!lot) {
            continue;
        }
        const QString trip = line.Get(lf::kTrip);
        if (!trip.trimmed().isEmpty()) {
            if (m_trips.limit.count(trip) == 0) {
                RecordTrip(trip); // a refused lock here is ignored
            }
            // The line that brings a trip in counts on it too.
            const double load = TripLoadOf(line);
            const double total = m_trips.load[trip] + m_trips.passLoad[trip] + load;
            double &limit = m_trips.limit[trip];
            // Reaching the limit is enough: with a limit of 20 a total of 20 warns. The limit is
            // then stored as -20, which marks that the warning was given and keeps the next passes
            // from repeating it. Code that reads a limit must therefore ignore its sign.
            if (limit > 0 && total >= limit) {
                ShowGlyph(3, u"Rit: "_s + trip + u" is overbeladen, het maximaal aantal karren is:"_s
                                 + FormatFixed(limit, 4, 0));
                limit = -limit;
            }
            m_trips.passLoad[trip] += load;
        }
        m_totals.packages += line.Number(lf::kPackages);
        m_totals.units += line.Number(lf::kTotalUnits);
        // Computed from units and price instead of the line's amount field, which the first pass
        // fills for partial lines but not for P and L lines.
        m_totals.amount += line.Number(lf::kTotalUnits) * line.Number(lf::kUnitPrice);
        m_totals.layers += line.Number(lf::kLayers);
        m_totals.carts += line.Number(lf::kCarts);
        m_totals.thirdCount += line.Number(lf::kThirdCount);
    }
    for (auto &[trip, limit] : m_trips.limit) {
        // Runs after the loop, when the loads are complete. A warned trip that has dropped below
        // its limit gets the positive limit back, so that a later overload warns again.
        if (limit < 0 && m_trips.load[trip] + m_trips.passLoad[trip] < -limit) {
            limit = -limit;
        }
    }
    // With at least one filled row a change after sending overrules what the first pass made of
    // the status. Without filled rows the status from the start of the pass stands.
    if (metFilled) {
        m_windowStatus = scan.changed ? u"Z"_s : m_windowStatus;
    } else {
        m_windowStatus = status;
    }
}

std::map<int, QString> TOrderLinesModel::FooterTexts() const
{
    std::map<int, QString> texts;
    texts[lf::kPackages] = FormatFixed(m_totals.packages, FieldWidth(lf::kPackages), 0);
    texts[lf::kTotalUnits] = FormatFixed(m_totals.units, FieldWidth(lf::kTotalUnits), 0);
    texts[lf::kLayers] = FormatFixed(m_totals.layers, FieldWidth(lf::kLayers), 0);
    texts[lf::kCarts] = FormatFixed(m_totals.carts, FieldWidth(lf::kCarts), 0);
    texts[lf::kThirdCount] = FormatFixed(m_totals.thirdCount, FieldWidth(lf::kThirdCount), 0);
    // The total amount is shown under the price column but formatted in the width of the amount
    // field, which is the wider one by default.
    texts[lf::kUnitPrice] = FormatFixed(m_totals.amount, FieldWidth(lf::kAmount), 2);
    return texts;
}

QString TOrderLinesModel::TripLabel(bool &red) const
{
    red = false;
    std::set<QString> trips;
    const int count = m_rows.Count();
    const QString headerTrip = HeaderField(of::kTrip);
    // The header's trip counts even when none of the lines use it, so an order whose lines all
    // ride on one other trip is reported as divided.
    if (!headerTrip.trimmed().isEmpty()) {
        trips.insert(headerTrip);
    }
    for (int n = 1; n <= count; ++n) {
        // Read is not a const method of the rows; the cast is for reading only and nothing is
        // written through it.
        const TOrderLine line = const_cast<TOrderLineRows &>(m_rows).Read(n);
        if (line.IsFilled() && !line.Trimmed(lf::kTrip).isEmpty()) {
            trips.insert(line.Get(lf::kTrip));
        }
    }
    if (trips.empty()) {
        return u"Geen rit toegewezen"_s;
    }
    if (trips.size() > 1) {
        red = true;
        return u"Order verdeeld over verschillende ritten"_s;
    }
    const QString trip = *trips.begin();
    const auto load = m_trips.load.find(trip);
    const auto limit = m_trips.limit.find(trip);
    QString text = u"Ritbelading: "_s + FormatFixed(load != m_trips.load.end() ? load->second : 0, 5, 1);
    // Limits of 1000 and more are left out, which covers the 999999 that stands for unlimited. The
    // sign is dropped because a negative limit only tells that the overload warning was given.
    if (limit != m_trips.limit.end() && std::abs(limit->second) < 1000) {
        text += u"  ("_s + FormatFixed(std::abs(limit->second), 5, 1) + u"=vol)"_s;
    }
    return text;
}

} // namespace order_lines
