/*
 * Carries the rules of an order form whose fields are known by number: it judges a field as it is
 * left, fills the fields that follow from it, and prepares searches and takes in their result. The
 * view holds the texts, so a routine reads what earlier ones have set, and auction and sales
 * method must stand before dates and numbers are derived. FieldExit fills standard values, marks a
 * changed order, refreshes the descriptions and then hands over to the field's own routine. The
 * remembered values decide whether a field really changed and its defaults may overwrite others.
 * Lookups leave the shared table on the record found, and callers read it from there.
 */
#include "orders/order_header_rules.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/auction_centres.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/delivery_locations.h"
#include "masters/letter_type_numbers.h"
#include "masters/letter_types.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/relation_contacts.h"
#include "masters/system_settings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Gives exactly width characters: "FH" at width 6 becomes "FH" with four blanks, and longer text
// loses its end. Keys and codes are compared at full width, so they have to pass through here
// first.
QString Pad(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' ')).left(width); }

QString RightAlign(const QString &text, int width)
{
    // Text that is too long keeps its last characters: "1234567" at width 6 gives "234567". Blank
    // text comes back as width blanks, not as an empty string.
    return text.trimmed().rightJustified(width, QLatin1Char(' ')).right(width);
}

bool IsMediationOrBox(const QString &method) { return IsMediationSalesMethod(method) || IsBoxSalesMethod(method); }

// ORDER field widths where the table is not at hand (the record layout's).
int OrderFieldWidth(TDbfTb *orders, int field, int fallback)
{
    // The field count is tested as well as the pointer, so a table with fewer fields than asked
    // for also yields the fallback instead of a width read beyond its last field.
    return orders != nullptr && field <= orders->FieldCount() ? orders->FieldSize(field) : fallback;
}

} // namespace

// ---- free functions ----

namespace order_header {

// Turns the send status letter into the text and colour shown with the order number.
// acknowledgementFound matters for "*" and "X" alone; a letter outside the list gives an empty
// text in blue.
TSendStatusText SendStatusText(const QString &letter, bool acknowledgementFound)
{
    const TColor blue = MakeColour(0, 0, 255);
    const TColor navy = MakeColour(0, 0, 128);
    const TColor red = MakeColour(255, 0, 0);
    // An empty letter counts as a blank one, so an order without any status reads as new.
    const QString l = letter.isEmpty() ? u" "_s : letter.left(1);
    if (l == u" "_s) return { u"Status: Nieuw"_s, blue };
    if (l == u"A"_s) return { u"Status: Afgedrukt"_s, blue };
    if (l == u"K"_s) return { u"Status: Klaargezet"_s, blue };
    if (l == u"V"_s) return { u"Status: Verzonden"_s, blue };
    if (l == u"G"_s) return { u"Status: Veiling kan niet bevestigen"_s, navy };
    if (l == u"F"_s) return { u"Status: Order is niet bevestigd"_s, red };
    if (l == u"B"_s) return { u"Status: Bevestiging ontv. zonder fouten"_s, blue };
    if (l == u"Z"_s) return { u"Status: Gewijzigd na verzending"_s, red };
    if (l == u"*"_s || l == u"X"_s) {
        return { acknowledgementFound ? u"Status: Fout via Bevestiging ontvangen"_s : u"Status: Order is niet bevestigd"_s,
            red };
    }
    return { QString(), blue };
}

// Tells which letters count as sent. "A" (printed) and "Z" (changed after sending) are not among
// them; IsChangedAfterSending deals with "Z" itself.
bool IsSentStatus(const QString &letter)
{
    static const QString kSent = u"KVGFB*X"_s;
    const QString l = letter.left(1);
    // The empty test has to come first: QString::contains finds an empty string in any text, so an
    // order without a status would otherwise count as sent.
    return !l.isEmpty() && l != u" "_s && kSent.contains(l);
}

// True for a field that a new order copies from its template. For a false one ApplyTemplateOrder
// blanks the field rather than leaving what was there. For example 16 and 26 are copied, while 17
// to 25 are cleared, dates and times of the template among them.
bool IsFieldKeptFromTemplate(int field)
{
    if (field < 4) return false;
    if (field == 9 || (field >= 17 && field <= 25) || (field >= 27 && field <= 32) || field == 34 || field == 39
        || field == 40 || field == 48 || (field >= 65 && field <= 70) || field == 81 || field == 82) {
        return false;
    }
    return true;
}

// Splits a text of three characters company and six characters number into the key of the ORDER
// table. "001000123" gives "001" and "   123"; a number of nothing but zeros ends as six blanks.
QStringList OrderStartKey(const QString &orderText)
{
    const QString company = orderText.left(3);
    QString number = orderText.mid(3, 6);
    // Stored numbers are padded with blanks, so the zeros must go before the number is aligned
    // again. The loop also ends on an empty text, which starts with nothing.
    while (number.startsWith(QLatin1Char('0'))) {
        number.remove(0, 1);
    }
    return { company, number.trimmed().rightJustified(6, QLatin1Char(' ')) };
}

} // namespace order_header

using namespace order_header;

// ---- the rules ----

TOrderHeaderRules::TOrderHeaderRules(QObject *owner, TOrderHeaderView &view, TDbList &tables)
    : m_owner(owner)
    , m_view(view)
    , m_tables(tables)
{
}

// Reads the settings once into m_switches; a setting changed later has no effect here until this
// is called again. The employee rule is taken for CurrentCompanyNumber, not for the company typed
// in field 1.
void TOrderHeaderRules::ReadSwitches()
{
    TDbfTb *company = Table(TableIdBEDRF);
    m_switches.quickSearch = IsPackageSwitchOn(nullptr, 51);
    m_switches.keepAuctionDate = IsPackageSwitchOn(nullptr, 39);
    m_switches.searchWithLines = IsPackageSwitchOn(nullptr, 3);
    m_switches.invoiceButton = IsPackageSwitchOn(nullptr, 8);
    m_switches.employeeRequired = IsEmployeeRequiredOnOrders(company, CurrentCompanyNumber);
    m_switches.handHeld = GetGlobalsQZT().HandHeldMode;
}

// Takes the loaded order's values from the view as already handled. Without this, leaving the
// buyer or the auction unchanged would look like a new choice and lay defaults over the stored
// order. The view must therefore have been filled first.
void TOrderHeaderRules::RememberLoadedValues()
{
    m_remembered.templateNumber = Text(3);
    m_remembered.buyer = Text(4);
    m_remembered.auction = Text(13);
    m_remembered.salesMethod = Text(14);
    m_remembered.deliveryDate = Text(18);
    m_remembered.consignor = Text(72);
    m_remembered.transporter1 = Text(5);
    m_remembered.transporter2 = Text(6);
}

// After this the next buyer, consignor or transporter that is filled in counts as new and brings
// its defaults along.
void TOrderHeaderRules::ForgetRememberedValues() { m_remembered = TOrderRememberedValues(); }

// Tells OrderNumberExit which order the view already shows. It compares both texts exactly, so the
// number has to be in the right-aligned form of PaddedOrderNumber; "123" instead of "   123" would
// make it load the order again.
void TOrderHeaderRules::SetLoadedOrder(const QString &company, const QString &number)
{
    m_loadedCompany = company;
    m_loadedNumber = number;
}

// ---- helpers ----

QString TOrderHeaderRules::Text(int field) const { return m_view.FieldText(field); }

// An id of zero or less gives a null pointer without asking the list. Callers have to reckon with
// null; Find treats it as not found.
TDbfTb *TOrderHeaderRules::Table(int tableId) const { return tableId > 0 ? m_tables.GetTable(tableId) : nullptr; }

// A blank company field stands for the current company, so lookups work before FieldExit has
// filled field 1.
QString TOrderHeaderRules::Company() const
{
    const QString company = Text(1);
    return company.trimmed().isEmpty() ? CurrentCompanyNumber : company;
}

// Field 13 holds six characters of auction and one of location: "FH    N" is auction "FH    " with
// location "N". Padding first makes a short or empty field come apart at the same place.
QString TOrderHeaderRules::Auction() const { return Pad(Text(13), 7).left(6); }

// The seventh character, or one blank when the field is shorter.
QString TOrderHeaderRules::Location() const { return Pad(Text(13), 7).mid(6, 1); }

// Looks a record up by the parts of index 1, in the order of that index. Fewer parts than the
// index has search on its first parts; surplus ones are ignored. On success the table stays on the
// record, which callers read straight afterwards, and the index in use before is put back either
// way.
bool TOrderHeaderRules::Find(TDbfTb *table, const QStringList &key)
{
    if (table == nullptr || key.isEmpty()) {
        return false;
    }
    const int previous = table->SetIndexNr(1);
    const TKeyFields map = table->KeyMap();
    const int parts = std::min<int>(int(key.size()), KeyPartCount(map));
    // The first element is the number of parts and the field numbers follow: a key on fields 1 and
    // 2 becomes { 2, 1, 2 }. This is why the loops below count from 1 while the values start at 0.
    TKeyFields fields { std::uint16_t(parts) };
    std::vector<QString> values;
    bool blank = true;
    for (int k = 1; k <= parts; ++k) {
        const int f = map[std::size_t(k)];
        fields.push_back(std::uint16_t(f));
        values.push_back(Pad(key.at(k - 1), table->FieldSize(f)));
        blank = blank && values.back().trimmed().isEmpty();
    }
    // A key is refused when all its parts are blank. A company with a blank number still goes to
    // the search, so callers that must exclude this test the number themselves.
    bool found = parts > 0 && !blank && table->FindKeyFields(values, fields);
    for (int k = 1; found && k <= parts; ++k) {
        // A hit counts when each part of the record equals the key at full width, ignoring upper
        // and lower case.
        found = table->GetFieldPadded(fields[std::size_t(k)]).toUpper() == values[std::size_t(k - 1)].toUpper();
    }
    table->SetIndexNr(previous);
    return found;
}

bool TOrderHeaderRules::Find(int tableId, const QStringList &key) { return Find(Table(tableId), key); }

// Finds a record for a field and shows its description. filterField adds a condition on the
// record, such as field 33 being "J" for a transporter; zero for filterField or descriptionField
// leaves out that step.
bool TOrderHeaderRules::Lookup(int field, int tableId, const QStringList &key, int descriptionField, int filterField,
    const QString &filterValue)
{
    // Cleared before the search, so a refused value does not keep the description of the one
    // before it.
    Describe(field, QString());
    TDbfTb *table = Table(tableId);
    bool found = Find(table, key);
    if (found && filterField > 0) {
        found = table->GetFieldPadded(filterField).trimmed() == filterValue.trimmed();
    }
    if (found && descriptionField > 0) {
        Describe(field, table->GetFieldPadded(descriptionField).trimmed());
    }
    return found;
}

// Blank stays an empty string here, unlike in PaddedOrderNumber, so that clearing a relation field
// really empties it. "123" becomes "   123" at width 6.
QString TOrderHeaderRules::PaddedRelation(const QString &text) const
{
    TDbfTb *relations = Table(TableIdRELATIE);
    return text.trimmed().isEmpty() ? QString() : RightAlign(text, relations != nullptr ? relations->FieldSize(1) : 6);
}

// Blank text gives a full width of blanks, so a test for emptiness on the result needs trimmed().
QString TOrderHeaderRules::PaddedOrderNumber(const QString &text) const
{
    return RightAlign(text, OrderFieldWidth(Table(TableIdORDER), 2, 6));
}

QString TOrderHeaderRules::RelationField(const QString &relation, int field)
{
    return GetRelationField(Table(TableIdRELATIE), PaddedRelation(relation), field);
}

// Translates a code from one of the lists in KEUZE. The list name has to be passed at its full
// width of eight, as in "KARTYPE ".
QString TOrderHeaderRules::ChoiceText(const QString &list, const QString &code)
{
    TDbfTb *choices = Table(TableIdKEUZE);
    // A blank code is refused here because Find would not do so: the list name fills the first key
    // part, so the key as a whole is not blank.
    if (choices == nullptr || code.trimmed().isEmpty() || !Find(choices, { list, code })) {
        return QString();
    }
    return choices->GetFieldPadded(3).trimmed();
}

// Besides the answer this leaves ORDER on the stored record; StoredField and IsChangedAfterSending
// depend on that. Another lookup on ORDER in between would make them read a different order.
bool TOrderHeaderRules::OrderIsStored()
{
    const QString number = Text(2);
    return !number.trimmed().isEmpty() && Find(TableIdORDER, { Company(), PaddedOrderNumber(number) });
}

QString TOrderHeaderRules::StoredField(int field)
{
    TDbfTb *orders = Table(TableIdORDER);
    // The order of the two tests matters: without an ORDER table OrderIsStored is false, so the
    // pointer is not used.
    if (!OrderIsStored() || field > orders->FieldCount()) {
        return QString();
    }
    return orders->GetFieldPadded(field);
}

// Sets a date together with its twin in year-month-day form: 17 with 20, 18 with 21, 19 with 22.
// The twins can be compared as plain text, which DateExit does, so a date set without this routine
// would leave the comparison on an old value. A blank date clears the twin and the day name too.
void TOrderHeaderRules::SetDate(int field, const QString &displayDate)
{
    const int twin = field == 17 ? 20 : field == 18 ? 21 : field == 19 ? 22 : 0;
    Set(field, displayDate);
    if (twin > 0) {
        Set(twin, displayDate.trimmed().isEmpty() ? QString() : DateTextToYmd(displayDate));
    }
    Describe(field, displayDate.trimmed().isEmpty() ? QString() : DayNameText(displayDate));
}

// Fills the time in field 24 from the company's settings by sales method. A time already there
// stays, and a method that is neither clock, mediation nor box leaves the field blank.
void TOrderHeaderRules::SetDefaultDeliveryTime()
{
    if (!Text(24).trimmed().isEmpty()) {
        return;
    }
    const QString method = Text(14);
    if (IsClockSalesMethod(method)) {
        Set(24, GetCompanyClockOrderTime(Table(TableIdBEDRF), Company()).trimmed());
    } else if (IsMediationOrBox(method)) {
        Set(24, GetCompanyBbOrderTime(Table(TableIdBEDRF), Company()).trimmed());
    }
}

// Answers for the auction and location now in field 13. warn is passed on: callers that merely
// propose a date for a blank field 19 use false, those working from the sales method use true.
bool TOrderHeaderRules::HasLetterType(bool warn)
{
    return !GetLetterTypeCode(m_owner, Table(TableIdLOCBDRBR), warn, Auction(), Location(), Company())
                .trimmed()
                .isEmpty();
}

// The kind of letter type depends on auction, location and sales method, so fields 13 and 14 must
// be up to date before the call. Callers take an empty answer as no auction day known and keep the
// date they had.
QString TOrderHeaderRules::NextAuctionDateFrom(const QString &dateText)
{
    const QString kind = GetLetterTypeDate(Table(TableIdBRFTYPE), Auction(), Text(14), Location());
    return NextAuctionDate(dateText, Table(TableIdLOCATIE), Auction(), Location(), kind);
}

// Changes the auction from within the rules. The remembered value moves along with the field;
// otherwise AuctionExit would see a change by the user and wipe the sales method that was set with
// it.
void TOrderHeaderRules::SetAuctionCode(const QString &code)
{
    Set(13, code);
    m_remembered.auction = code;
    Describe(13, GetAuctionCentreDisplayName(Table(TableIdLOCATIE), Auction(), Location()));
}

// ---- FieldExit ----

TFieldExitResult TOrderHeaderRules::FieldExit(int field, int mode)
{
    Q_UNUSED(mode);
    // The fills from here down run whichever field is left, so a new order has its company,
    // location, "001" in field 83 and the flag in field 84 after the first exit. Each touches a
    // blank field and no other.
    if (Text(1).trimmed().isEmpty()) {
        Set(1, CurrentCompanyNumber);
    }
    if (Text(75).trimmed().isEmpty() && !CurrentLocationCode.trimmed().isEmpty()) {
        Set(75, RightAlign(CurrentLocationCode, OrderFieldWidth(Table(TableIdORDER), 75, 5)));
    }
    if (Text(83).trimmed().isEmpty()) {
        Set(83, u"001"_s);
    }
    if (Text(84).trimmed().isEmpty()) {
        QString flag68, flag69, flag103;
        GetCompanyOrderFlags(Table(TableIdBEDRF), Company(), flag68, flag69, flag103);
        // The company's flag is a starting value: ApplyBuyerDefaults replaces it when the buyer
        // has a value of its own in relation field 85.
        Set(84, flag68.trimmed().isEmpty() ? u"N"_s : flag68.left(1));
    }
    // The typed value is already in the view, so a change in the field now being left counts.
    // Fields that the routine below fills are noticed at the next exit.
    if (IsChangedAfterSending()) {
        Set(40, u"Z"_s);
    }
    // Done before the field's own routine, which then overwrites or clears its description. The
    // other way round, the refresh would undo that.
    RefreshHeaderDescriptions();

    // Read after the fills above, so an emptied field 83 is looked up as "001" and not taken as
    // blank.
    const QString text = Text(field);
    const bool blank = text.trimmed().isEmpty();
    TFieldExitResult result;
    switch (field) {
    case 2:
        return OrderNumberExit();
    case 3:
        // Both numbers are padded before comparing, so "12" and "    12" are the same template and
        // leaving the field again does not copy it a second time.
        if (!blank && PaddedOrderNumber(text) != PaddedOrderNumber(m_remembered.templateNumber)) {
            result.accepted = ApplyTemplateOrder(text);
            if (result.accepted) {
                // The template brought its own buyer, auction, sales method and consignor. Taking
                // them as handled keeps the later exits of those fields from laying the standard
                // defaults over the template's values.
                m_remembered.templateNumber = Text(3);
                m_remembered.buyer = Text(4);
                m_remembered.auction = Text(13);
                m_remembered.salesMethod = Text(14);
                m_remembered.consignor = Text(72);
            }
        }
        return result;
    case 4:
        return BuyerExit();
    case 5:
    case 6:
        return TransporterExit(field);
    case 7:
        Describe(7, QString());
        if (blank) {
            Set(44, u"N"_s);
            return result;
        }
        Set(7, PaddedRelation(text));
        // Being a known relation is not enough here: it must also have an administration number
        // for the auction in field 13. Field 44 then records the outcome as "J" or "N".
        result.accepted = Lookup(7, TableIdRELATIE, { Text(7) }, 3)
            && !GetRelationAdminNumber(Table(TableIdRELATIE), Text(7), Auction(), true).trimmed().isEmpty();
        Set(44, result.accepted ? u"J"_s : u"N"_s);
        return result;
    case 8:
        return AdminNumberExit();
    case 9:
        Describe(9, QString());
        if (!blank) {
            result.accepted = Lookup(9, TableIdMEDE, { text }, 2);
        }
        return result;
    case 10:
        if (!blank) {
            TDbfTb *contacts = Table(TableIdRLCONT);
            const QString contact = RightAlign(text, contacts != nullptr ? contacts->FieldSize(2) : 6);
            // Contacts are keyed by buyer and contact number, so the same number means another
            // person once field 4 changes.
            result.accepted = Find(contacts, { Text(4), contact });
            if (result.accepted) {
                Set(10, contact);
            }
            Describe(10, result.accepted ? GetContactDisplayText(contacts, Text(4), contact) : QString());
        }
        return result;
    case 11:
        result.advance = 2; // past field 74, which the location fills
        if (!blank) {
            TDbfTb *locations = Table(TableIdAFLOC);
            const QString location = RightAlign(text, locations != nullptr ? locations->FieldSize(2) : 6);
            Set(11, location);
            result.accepted = Lookup(11, TableIdAFLOC, { Text(4), location }, 4);
            if (result.accepted && IsAgpPlusLocation(locations, Text(4), location)) {
                Set(74, GetDeliveryLocationEan(locations, Text(4), location));
            }
        }
        return result;
    case 13:
        return AuctionExit();
    case 14:
        return SalesMethodExit();
    case 16:
        if (!blank) {
            result.accepted = Lookup(16, TableIdKEUZE, { u"MEDIUM  "_s, text }, 3);
        }
        return result;
    case 17:
    case 18:
    case 19:
        return DateExit(field);
    case 23:
        // A blank field 23 becomes the current time, whereas 24 and 25 below may stay blank.
        Set(23, blank ? NormalizeTimeText(NowTimeText(2)).trimmed() : NormalizeTimeText(text).trimmed());
        return result;
    case 24:
    case 25:
        if (!blank) {
            Set(field, NormalizeTimeText(text).trimmed());
        }
        return result;
    case 33:
        if (!blank) {
            result.accepted = StartsLikeNumber(text.trimmed());
            if (result.accepted) {
                // Stored at the field's width with two decimals, so "12" becomes 12.00 padded to
                // that width.
                Set(33, FormatFixed(TextToFloat(text), OrderFieldWidth(Table(TableIdORDER), 33, 8), 2));
            }
        }
        return result;
    case 35:
        return CartTypeExit();
    case 36:
    case 38:
        result.accepted = blank || StartsLikeNumber(text.trimmed());
        return result;
    case 37:
        // Blank is refused in one case: cart type "002" with a value in field 36. With type "001",
        // or with 36 empty, it may stay blank.
        result.accepted = blank ? Text(36).trimmed().isEmpty() || Text(35).trimmed() != u"002"_s
                                : StartsLikeNumber(text.trimmed());
        return result;
    case 43:
    case 49:
    case 78:
    case 79:
        Describe(field, QString());
        if (!blank) {
            Set(field, PaddedRelation(text));
            result.accepted = Lookup(field, TableIdRELATIE, { Text(field) }, 3);
        }
        return result;
    case 68: {
        const QString value = text.trimmed();
        // An order that already has a send status cannot become a template. The field falls back
        // to "N" and an advance of 0 keeps the input where it is.
        if (!Text(40).trimmed().isEmpty() && !value.isEmpty() && value != u"N"_s) {
            ShowGlyphMessage(3, u"Van reeds afgedrukte orders kan geen sjabloon worden gemaakt."_s, QStringList(), 4);
            Set(68, u"N"_s);
            result.advance = 0;
        }
        // Field 70 joins the template flag and the company, for example "J001". The template
        // search of field 3 filters on exactly this text, so it must follow every change of field
        // 68.
        Set(70, Pad(Text(68), 1) + Company());
        return result;
    }
    case 71:
        if (!blank) {
            // Trip numbers are stored right-aligned, as typed numbers are not.
            Set(71, RightAlign(text, OrderFieldWidth(Table(TableIdORDER), 71, 3)));
            // Trips are keyed by the delivery date in field 21 plus their number, so the date has
            // to be filled in first. DateExit empties this field when that date changes.
            result.accepted = Find(TableIdRIT, { Text(21), Text(71) });
        }
        return result;
    case 72:
        return ConsignorExit();
    case 75:
        if (!blank) {
            Set(75, RightAlign(text, OrderFieldWidth(Table(TableIdORDER), 75, 5)));
            result.accepted = Find(TableIdBEDRFLOC, { Company(), Text(75) });
        }
        return result;
    case 81:
        // The same joining as for field 70: the name search of field 2 filters on "J" plus the
        // company in field 82.
        Set(82, Pad(Text(81), 1) + Company());
        return result;
    case 83:
        if (!blank) {
            result.accepted = Lookup(83, TableIdKEUZE, { u"UITGCONT"_s, text }, 3);
        }
        return result;
    default:
        return result;
    }
}

// Lists the fields that must be filled, depending on the kind of order. A template needs no buyer
// and no employee. A sales method other than mediation or box asks for the buyer (4); mediation,
// box and a still blank method ask for the administration number (8) instead, from which the buyer
// can be found.
std::vector<int> TOrderHeaderRules::RequiredFields() const
{
    if (Text(68).trimmed() == u"J"_s) {
        return { 2, 14, 35 };
    }
    const QString method = Text(14);
    if (!method.trimmed().isEmpty() && !IsMediationOrBox(method)) {
        return m_switches.employeeRequired ? std::vector<int> { 2, 9, 4, 14, 35 } : std::vector<int> { 2, 4, 14, 35 };
    }
    return m_switches.employeeRequired ? std::vector<int> { 2, 9, 14, 8, 35 } : std::vector<int> { 2, 14, 8, 35 };
}

// Sets order date, order time and the new-order mark. The order time must be set before it is
// copied to field 24.
void TOrderHeaderRules::NewOrderDefaults()
{
    const QString today = TodayText(1);
    SetDate(17, today);
    Set(23, NormalizeTimeText(NowTimeText(2)).trimmed());
    if (IsCopyOrderTimeToAuctionTime(Table(TableIdBEDRF), Company())) {
        Set(24, Text(23));
    }
    // A blank in field 39 marks an order that is not stored yet, "N" one that is; AuctionExit
    // allows an old centre on the strength of it.
    Set(39, u" "_s);
}

// Handles the order number in three ways: a blank one takes the next number, a stored one loads
// its order, an unknown one starts a new order. A text that does not start like a number is
// refused.
TFieldExitResult TOrderHeaderRules::OrderNumberExit()
{
    TFieldExitResult result;
    Describe(2, QString());
    QString number = Text(2);
    if (number.trimmed().isEmpty()) {
        // The counter's next number is shown, not taken: the store takes
        // the number (and passes over numbers in use meanwhile).
        const int width = OrderFieldWidth(Table(TableIdORDER), 2, 6);
        number = NextCompanySequenceNumber(m_owner, Company(), QString(width, QLatin1Char(' ')), 1, u"ORD"_s);
        if (number.trimmed().isEmpty()) {
            result.accepted = false;
            return result;
        }
        Set(2, number);
        NewOrderDefaults();
        Set(68, u"N"_s);
        // Forgotten so that the new order starts afresh: if its buyer happened to be that of the
        // previous order, BuyerExit would otherwise see no change and leave the defaults out.
        m_remembered.buyer.clear();
        m_remembered.templateNumber.clear();
        m_remembered.salesMethod.clear();
        m_remembered.deliveryDate.clear();
        m_remembered.auction.clear();
        m_remembered.consignor.clear();
    }
    if (!StartsLikeNumber(number.trimmed())) {
        result.accepted = false;
        return result;
    }
    number = PaddedOrderNumber(number);
    Set(2, number);
    TDbfTb *orders = Table(TableIdORDER);
    if (Find(orders, { Company(), number })) {
        // An order already in the view is not loaded again, because passing the number field a
        // second time would throw away what was typed since.
        if (!(m_loadedCompany == Company() && m_loadedNumber == number)) {
            m_view.LoadOrder(*orders);
            // Has to follow LoadOrder, as it reads the values from the view.
            RememberLoadedValues();
            m_loadedCompany = Company();
            m_loadedNumber = number;
        }
        Set(39, u"N"_s);
    } else {
        // No stored order is shown any more. Going back to the earlier number must load it again,
        // which the comparison above would prevent if these were kept.
        m_loadedCompany.clear();
        m_loadedNumber.clear();
        Set(12, GetCompanyHomeCurrency(Table(TableIdBEDRF), Company()));
        NewOrderDefaults();
        Set(26, u"N"_s);
        const QString templateOrder = GetCompanyLocationTemplateOrder(
            Table(TableIdBEDRFLOC), Company(), RightAlign(CurrentLocationCode, 5));
        // A company location can have a standing template, which is applied without being asked
        // for. Its number is remembered when the copy succeeds, so that leaving field 3 does not
        // start the copy again.
        if (!templateOrder.trimmed().isEmpty()) {
            Set(3, PaddedOrderNumber(templateOrder));
            if (ApplyTemplateOrder(Text(3))) {
                m_remembered.templateNumber = Text(3);
            }
        }
        Describe(2, u"(nieuwe Order)"_s);
        RefreshHeaderDescriptions();
        // With a template number filled in, the input passes over field 3.
        result.advance = Text(3).trimmed().isEmpty() ? 1 : 2;
        return result;
    }
    RefreshHeaderDescriptions();
    result.advance = Text(3).trimmed().isEmpty() ? 1 : 2;
    return result;
}

// Checks the buyer and, when it differs from the one last handled, replaces the dependent fields
// by its defaults. The number is padded first because the remembered one is in padded form too.
TFieldExitResult TOrderHeaderRules::BuyerExit()
{
    TFieldExitResult result;
    Describe(4, QString());
    if (Text(4).trimmed().isEmpty()) {
        Set(42, QString());
        return result;
    }
    Set(4, PaddedRelation(Text(4)));
    result.accepted = Lookup(4, TableIdRELATIE, { Text(4) }, 3);
    if (result.accepted && Text(4) != m_remembered.buyer) {
        ApplyBuyerDefaults();
        m_remembered.buyer = Text(4);
        result.advance = 2;
    }
    return result;
}

// Copies the buyer's standard values into the order. Most fields are overwritten even when the
// relation has nothing there; 12 and 84 keep their value in that case. The order of steps counts:
// sales method, then auction, then the numbers that depend on the auction, and the dates last.
void TOrderHeaderRules::ApplyBuyerDefaults()
{
    const QString buyer = Text(4);
    TDbfTb *relations = Table(TableIdRELATIE);
    auto field = [&](int n) { return GetRelationField(relations, buyer, n); };
    Set(15, field(92).left(OrderFieldWidth(Table(TableIdORDER), 15, 30)));
    Set(42, field(2));
    if (!field(85).trimmed().isEmpty()) {
        Set(84, field(85).left(1));
    }
    if (!field(14).trimmed().isEmpty()) {
        Set(12, field(14));
    }
    TDbfTb *locations = Table(TableIdAFLOC);
    const QString location = GetStandardDeliveryLocation(locations, buyer);
    Set(11, location);
    Describe(11, location.trimmed().isEmpty() ? QString()
                                              : GetDeliveryLocationDescription(locations, buyer, location).trimmed());
    // The standard sales method only when the buyer's auction offers it.
    QString method = field(28);
    // The list of methods is chosen by the buyer's own auction in relation field 17, because field
    // 13 still holds the previous one at this point.
    const QString buyerAuction = Pad(field(17), 7).left(6);
    if (!method.trimmed().isEmpty() && !Find(TableIdKEUZE, { GetSalesMethodChoiceKey(buyerAuction), method })) {
        method.clear();
    }
    Set(14, method);
    m_remembered.salesMethod = method;
    // Fills a blank time. DeriveOrderDates below sets it again for clock, mediation and box
    // methods, unless it stops early because of a distant auction date.
    SetDefaultDeliveryTime();
    Set(5, field(45));
    Set(7, field(88));
    Set(44, Text(7).trimmed().isEmpty() ? u"N"_s : u"J"_s);
    Set(35, field(46));
    Describe(35, ChoiceText(u"KARTYPE "_s, Text(35)));
    const QString contact = GetSendToContact(m_owner, Table(TableIdRLCONT), buyer);
    Set(10, contact);
    Describe(10, contact.trimmed().isEmpty() ? QString() : GetContactDisplayText(Table(TableIdRLCONT), buyer, contact));
    if (!IsFacSalesMethod(Text(14))) {
        // The auction goes first: Auction() reads field 13, and both numbers below are looked up
        // for the auction it gives.
        SetAuctionCode(field(17));
        SetConsignorAdminNumber(Auction());
        Set(8, GetRelationAdminNumber(relations, buyer, Auction(), false));
        Set(44, Text(7).trimmed().isEmpty() ? u"N"_s : u"J"_s);
    } else {
        Set(8, QString());
        if (Text(33).trimmed().isEmpty()) {
            Set(33, field(34));
        }
    }
    DeriveOrderDates();
    TDbfTb *memos = Table(TableIdRELMEMO);
    // An empty text is passed on when the buyer has no memo, so the previous buyer's memo is not
    // shown with this one.
    m_view.ShowBuyerMemo(Find(memos, { buyer }) ? memos->GetFieldText(2).trimmed() : QString());
    Describe(5, Text(5).trimmed().isEmpty() ? QString() : GetRelationName(relations, Text(5)));
}

// Serves both transporter fields; a relation is accepted when its field 33 is "J". The standard
// remarks are offered once per change of transporter, not each time the field is passed.
TFieldExitResult TOrderHeaderRules::TransporterExit(int field)
{
    TFieldExitResult result;
    Describe(field, QString());
    // A reference, so the assignments below reach the memory of the field being left and the two
    // transporters do not disturb each other.
    QString &remembered = field == 5 ? m_remembered.transporter1 : m_remembered.transporter2;
    if (Text(field).trimmed().isEmpty()) {
        remembered.clear();
        return result;
    }
    Set(field, PaddedRelation(Text(field)));
    result.accepted = Lookup(field, TableIdRELATIE, { Text(field) }, 3, 33, u"J"_s);
    if (result.accepted && Text(field) != remembered) {
        OfferTransporterRemarks(Text(field));
    }
    remembered = Text(field);
    return result;
}

// Takes over up to three standard remarks of the transporter. An empty order field is filled
// without a question, equal texts are left alone, and a differing text is replaced after a yes.
void TOrderHeaderRules::OfferTransporterRemarks(const QString &transporter)
{
    struct Remark {
        int relationField;
        int orderField;
        const char *question;
    };
    // Each row pairs a relation field with the order field that receives it, so the texts of 54,
    // 55 and 56 go to 50, 55 and 60.
    static const Remark kRemarks[] = {
        { 54, 50,
            "Order heeft reeds een laadopmerking. Wilt u de standaard laadopmerking van de transporteur overnemen?" },
        { 55, 55,
            "Order heeft reeds afleverinformatie. Wilt u de standaard afleverinformatie van de transporteur overnemen?" },
        { 56, 60,
            "Order heeft reeds transportinformatie. Wilt u de standaard transportinformatie van de transporteur "
            "overnemen?" },
    };
    for (const Remark &remark : kRemarks) {
        const QString standard = RelationField(transporter, remark.relationField);
        if (standard.trimmed().isEmpty()) {
            continue;
        }
        const QString current = Text(remark.orderField);
        if (current.trimmed().isEmpty()) {
            Set(remark.orderField, standard);
        } else if (current.trimmed() != standard.trimmed()
            && AskYesNo(m_owner, 1, QString(), QString::fromUtf8(remark.question), 2) == 1) {
            Set(remark.orderField, standard);
        }
    }
}

// Works back from an administration number to the buyer and the auction. A number that nobody
// holds leaves buyer and auction as they are; no path here refuses the field.
TFieldExitResult TOrderHeaderRules::AdminNumberExit()
{
    TFieldExitResult result;
    TDbfTb *relations = Table(TableIdRELATIE);
    const QString value = Text(8);
    if (value.trimmed().isEmpty()) {
        return result;
    }
    const QString admin = RightAlign(value, relations != nullptr ? relations->FieldSize(20) : 6);
    Set(8, admin);
    // 1. The buyer already holds the number.
    if (!Text(4).trimmed().isEmpty()) {
        // A number the buyer already has at one of the auctions changes nothing, so sales method
        // and dates survive passing this field.
        for (int f : { 20, 21, 37, 48, 89 }) {
            if (RelationField(Text(4), f) == admin) {
                return result;
            }
        }
    }
    // 2. The relation of the number, FH first.
    struct Search {
        int index;
        int field;
        const char *auction;
    };
    // The index, the relation field it runs on and the auction code that goes with a hit. The
    // first hit ends the search, so the order of the rows decides when two auctions use the same
    // number.
    static const Search kSearches[] = { { 5, 20, "FH    N" }, { 6, 21, "VBA   A" }, { 17, 48, "VON   O" },
        { 32, 89, "VRM   M" } };
    QString matchedCode;
    if (relations != nullptr) {
        for (const Search &search : kSearches) {
            const int previous = relations->SetIndexNr(1);
            if (SelectRelationIndex(*relations, search.index)) {
                const QString key[1] = { admin };
                if (relations->FindKeyFields(key, TKeyFields { 1, std::uint16_t(search.field) })
                    && relations->GetFieldPadded(search.field) == admin) {
                    Set(4, relations->GetFieldPadded(1));
                    matchedCode = QString::fromUtf8(search.auction);
                }
            }
            // The index is put back in each round, before the loop may be left; the fields of the
            // hit have been read by then.
            relations->SetIndexNr(previous);
            if (!matchedCode.isEmpty()) {
                break;
            }
        }
    }
    // The six auction characters are compared and not the location: with "VBA   V" in the field, a
    // hit for "VBA   A" leaves it as it is. A real change clears the sales method, since each
    // auction has its own list.
    if (!matchedCode.isEmpty() && Auction() != matchedCode.left(6)) {
        SetAuctionCode(matchedCode);
        SetConsignorAdminNumber(Auction());
        Set(14, QString());
        m_remembered.salesMethod.clear();
    }
    // 3. A new buyer takes its defaults.
    if (Text(4).trimmed().isEmpty() || Text(4) == m_remembered.buyer) {
        return result;
    }
    Describe(4, QString());
    Describe(8, QString());
    if (!Lookup(4, TableIdRELATIE, { Text(4) }, 3)) {
        return result;
    }
    BuyerDefaultsByAdminNumber(matchedCode);
    m_remembered.buyer = Text(4);
    return result;
}

// The defaults for a buyer found through its number. Unlike ApplyBuyerDefaults it leaves
// reference, contact and memo alone, and it can derive the auction from the number itself.
void TOrderHeaderRules::BuyerDefaultsByAdminNumber(const QString &matchedAuctionCode)
{
    const QString buyer = Text(4);
    TDbfTb *relations = Table(TableIdRELATIE);
    auto field = [&](int n) { return GetRelationField(relations, buyer, n); };
    Set(42, field(2));
    if (!field(14).trimmed().isEmpty()) {
        Set(12, field(14));
    }
    TDbfTb *locations = Table(TableIdAFLOC);
    const QString location = GetStandardDeliveryLocation(locations, buyer);
    Set(11, location);
    Describe(11, location.trimmed().isEmpty() ? QString()
                                              : GetDeliveryLocationDescription(locations, buyer, location).trimmed());
    Set(14, field(28));
    m_remembered.salesMethod = Text(14);
    // For these methods the routine ends here, so auction, administration number and dates keep
    // their present values.
    if (IsFacSalesMethod(Text(14))) {
        Set(33, field(34));
        return;
    }
    Set(5, field(45));
    Set(7, field(88));
    Set(35, field(46));
    Describe(35, ChoiceText(u"KARTYPE "_s, Text(35)));
    // The auction is sought in steps: the buyer's own, the one whose number equals field 8, the
    // one the search matched, and at last the standard centre. A buyer without an auction whose
    // field 48 equals the number typed gets "VON   O".
    QString code = field(17);
    if (code.trimmed().isEmpty()) {
        // The auction of the number that matched.
        const QString admin = Text(8);
        static const std::pair<int, const char *> kByField[] = { { 20, "FH    N" }, { 21, "VBA   A" },
            { 37, "VBA   V" }, { 48, "VON   O" }, { 89, "VRM   M" } };
        for (const auto &[f, auction] : kByField) {
            if (field(f) == admin) {
                code = QString::fromUtf8(auction);
                break;
            }
        }
        if (code.trimmed().isEmpty()) {
            code = matchedAuctionCode.isEmpty() ? GetDefaultAuctionCentre(nullptr) : matchedAuctionCode;
        }
    }
    // From here on field 13 decides: both administration numbers are fetched for it and the dates
    // use its auction days, so these lines cannot move above it.
    SetAuctionCode(Pad(code, 7));
    Set(8, GetRelationAdminNumber(relations, buyer, Auction(), false));
    SetConsignorAdminNumber(Auction());
    DeriveOrderDates();
    Set(44, Text(7).trimmed().isEmpty() ? u"N"_s : u"J"_s);
}

// Checks the auction and location, then renews what depends on them. Besides existing in LOCATIE,
// the centre must have "J" in field 21.
TFieldExitResult TOrderHeaderRules::AuctionExit()
{
    TFieldExitResult result;
    Describe(13, QString());
    if (Text(13).trimmed().isEmpty()) {
        m_remembered.auction.clear();
        return result;
    }
    Set(13, Pad(Text(13).toUpper(), 7));
    const QString auction = Auction();
    const QString location = Location();
    if (auction == kAuctionFH && location == u"K"_s) {
        ShowGlyphMessage(2, u"Voor veiling Boskoop kan geen aanvoerbrief worden gemaakt."_s, QStringList(), 10);
        result.accepted = false;
        return result;
    }
    // A blank field 39 means the order is new. Stored orders of this location pass here and leave
    // through the next test, without the lookup and without renewed numbers.
    if (auction == kAuctionVBA && location == u"V"_s && Text(39).trimmed().isEmpty()) {
        ShowGlyphMessage(
            2, u"Voor veiling Vleuten kan geen nieuwe aanvoerbrief meer worden gemaakt."_s, QStringList(), 10);
        result.accepted = false;
        return result;
    }
    if (auction == kAuctionVBA && location == u"V"_s) {
        return result; // a stored order keeps its old centre as it is
    }
    result.accepted = Lookup(13, TableIdLOCATIE, { auction, location }, 3, 21, u"J"_s);
    if (!result.accepted) {
        return result;
    }
    Describe(13, GetAuctionCentreDisplayName(Table(TableIdLOCATIE), auction, location));
    if (Text(15).trimmed().isEmpty()) {
        Set(15, GetCompanyAuctionOrderReference(Table(TableIdBEDRF), Company(), auction));
    }
    // Sales methods belong to an auction, so another auction or location empties the method. The
    // remembered code is replaced at the end, after this comparison has used it.
    if (Text(13) != m_remembered.auction) {
        Set(14, QString());
        Describe(14, QString());
        m_remembered.salesMethod.clear();
    }
    Set(8, GetRelationAdminNumber(Table(TableIdRELATIE), Text(4), auction, false));
    SetConsignorAdminNumber(auction);
    m_remembered.auction = Text(13);
    return result;
}

// Checks the method against the list of the auction in field 13, then applies what the method
// demands: the cart type for direct sales, the permitted centres for group 25, and new dates when
// it changed.
TFieldExitResult TOrderHeaderRules::SalesMethodExit()
{
    TFieldExitResult result;
    const QString method = Pad(Text(14).toUpper(), 3);
    if (!method.trimmed().isEmpty()) {
        Set(14, method);
    }
    result.accepted = Lookup(14, TableIdKEUZE, { GetSalesMethodChoiceKey(Auction()), method }, 3);
    if (IsDirectSalesMethod(method)) {
        // The message appears when another cart type was filled in; the type is set to "001" in
        // either case, and a method refused by the lookup does not prevent it.
        if (Text(35).trimmed() != u"001"_s) {
            ShowGlyphMessage(3, u"Bij denenveilen moet in de order een stapelwagen ingevoerd zijn"_s, QStringList(), 10);
        }
        Set(35, u"001"_s);
        Describe(35, ChoiceText(u"KARTYPE "_s, Text(35)));
    }
    if (result.accepted && IsSalesMethodGroup25(method)) {
        const QString location = Location();
        // VRM is allowed at any location, FH at Z, E and B. So "FH    Z" passes and "FH    N" is
        // refused.
        const bool allowed = Auction() == kAuctionVRM
            || (Auction() == kAuctionFH && (location == u"Z"_s || location == u"E"_s || location == u"B"_s));
        if (!allowed) {
            ShowGlyphMessage(3, u"Klokservice is alleen toegestaan bij Venlo, Eelde en Bleiswijk"_s, QStringList(), 5);
            result.accepted = false;
        }
    }
    // Leaving the field with the same method must not reset dates that were typed, hence the
    // comparison with the remembered one.
    if (result.accepted && method != m_remembered.salesMethod) {
        if (IsFacSalesMethod(method)) {
            Set(33, RelationField(Text(4), 34));
        }
        DeriveOrderDates();
        m_remembered.salesMethod = method;
    }
    return result;
}

// Completes and checks one of the three dates. A blank order or delivery date becomes today; a
// blank auction date is derived from the delivery date. An invalid date is cleared together with
// its twin and refused.
TFieldExitResult TOrderHeaderRules::DateExit(int field)
{
    TFieldExitResult result;
    const int twin = field == 17 ? 20 : field == 18 ? 21 : 22;
    Describe(field, QString());
    QString text = Text(field).trimmed();
    // Must be read before SetDate below, which overwrites the twin; the trip test needs the old
    // delivery date.
    const QString previousYmd = Text(twin);
    if (text.isEmpty()) {
        if (field == 19) {
            // The delivery date, moved to the next auction day when the
            // centre has a letter type.
            text = Text(18).trimmed();
            if (HasLetterType(false)) {
                // Without a usable delivery date the search for the next auction day starts from
                // today.
                const QString from = IsNoDate(TextToDate(text)) || text.isEmpty() ? TodayText(1) : text;
                const QString next = NextAuctionDateFrom(from);
                if (!next.isEmpty()) {
                    text = next;
                }
            }
        } else {
            text = TodayText(1);
        }
    }
    const bool valid = NormalizeDateText(text);
    SetDate(field, valid ? text : QString());
    if (!valid) {
        result.accepted = false;
        return result;
    }
    const QString orderYmd = Text(20);
    // The order date is not held against the other two here; they are compared with it when they
    // are left themselves.
    if (field == 17) {
        return result;
    }
    if (field == 18) {
        // Trips belong to a delivery date, so a new date cuts the link after a message. This
        // happens before the date is weighed against the order date, and so also when it is then
        // refused.
        if (previousYmd != Text(21) && !Text(71).trimmed().isEmpty()) {
            ShowGlyphMessage(2,
                u"Bij verandering van de Aanvoerdatum / Afleverdatum worden alle gekoppelde ritten losgekoppeld"_s,
                QStringList(), 10);
            Set(71, QString());
        }
        if (!orderYmd.trimmed().isEmpty() && orderYmd > Text(21)) {
            result.accepted = false;
            return result;
        }
        SetDefaultDeliveryTime();
        // The auction date follows a changed delivery date, except for FAC methods. Passing the
        // field unchanged leaves an auction date that was typed by hand.
        if (Text(18) != m_remembered.deliveryDate && !IsFacSalesMethod(Text(14))) {
            m_remembered.deliveryDate = Text(18);
            if (!m_switches.keepAuctionDate) {
                QString auctionDate = Text(18);
                // For clock sales the auction date moves on to the next auction day; for other
                // methods it equals the delivery date.
                if (IsClockSalesMethod(Text(14)) && HasLetterType(true)) {
                    const QString next = NextAuctionDateFrom(Text(18));
                    if (!next.isEmpty()) {
                        auctionDate = next;
                    }
                }
                SetDate(19, auctionDate);
            }
        }
        return result;
    }
    // Field 19: not before the order date nor before the delivery date.
    if ((!orderYmd.trimmed().isEmpty() && orderYmd > Text(22))
        || (!Text(21).trimmed().isEmpty() && Text(22) < Text(21))) {
        // Equal dates are accepted. An empty order or delivery date puts no limit on the auction
        // date.
        result.accepted = false;
    }
    return result;
}

// Accepts a cart type as a number or as its short name and leaves the three-digit code in the
// field.
TFieldExitResult TOrderHeaderRules::CartTypeExit()
{
    TFieldExitResult result;
    Describe(35, QString());
    const QString text = Text(35);
    if (text.trimmed().isEmpty()) {
        return result;
    }
    if (StartsLikeNumber(text.trimmed())) {
        // "1" is aligned to "  1" and then filled to "001", the form in which the codes are
        // compared and looked up.
        QString code = RightAlign(text, 3).replace(QLatin1Char(' '), QLatin1Char('0'));
        if (IsDirectSalesMethod(Text(14)) && code != u"001"_s) {
            ShowGlyphMessage(2, u"Denen-veil-partijen moeten in de kop een stapelwagen hebben"_s, QStringList(), 10);
            code = u"001"_s;
        }
        Set(35, code);
        result.accepted = Lookup(35, TableIdKEUZE, { u"KARTYPE "_s, code }, 3);
        return result;
    }
    // A short name stands for its code (KEUZE index 3: list kind and field 4).
    result.accepted = false;
    if (TDbfTb *choices = Table(TableIdKEUZE)) {
        const int previous = choices->SetIndexNr(3);
        const QString key[2] = { u"KARTYPE "_s, Pad(text, choices->FieldSize(4)) };
        // The key has two parts, fields 1 and 4. The record is compared again without regard to
        // case, so a short name may be typed in small letters.
        if (choices->FindKeyFields(key, TKeyFields { 2, 1, 4 }) && choices->GetFieldPadded(1) == key[0]
            && choices->GetFieldPadded(4).toUpper() == key[1].toUpper()) {
            Set(35, choices->GetFieldPadded(2));
            Describe(35, choices->GetFieldPadded(3).trimmed());
            result.accepted = true;
        }
        // Put back after the record has been read, and also when nothing was found, because other
        // lookups share this table.
        choices->SetIndexNr(previous);
    }
    return result;
}

// A consignor must have "J" in relation field 68. A new one brings its auction, its name cut to 30
// characters as the reference, and its administration number; clearing it clears the number as
// well.
TFieldExitResult TOrderHeaderRules::ConsignorExit()
{
    TFieldExitResult result;
    Describe(72, QString());
    if (Text(72).trimmed().isEmpty()) {
        Set(73, QString());
        m_remembered.consignor.clear();
        return result;
    }
    Set(72, PaddedRelation(Text(72)));
    result.accepted = Lookup(72, TableIdRELATIE, { Text(72) }, 3, 68, u"J"_s);
    if (result.accepted && Text(72) != m_remembered.consignor) {
        const QString code = RelationField(Text(72), 17);
        // A consignor without an auction leaves field 13 alone. Its number is then fetched for the
        // auction already there, so this step must come before field 73 is set.
        if (!code.trimmed().isEmpty()) {
            Set(13, Pad(code, 7));
        }
        Set(15, RelationField(Text(72), 3).left(30));
        Describe(13, GetAuctionCentreDisplayName(Table(TableIdLOCATIE), Auction(), Location()));
        Set(73, GetRelationAdminNumber(Table(TableIdRELATIE), Text(72), Auction(), false));
        m_remembered.consignor = Text(72);
        result.advance = 2;
    }
    return result;
}

// ---- shared routines ----

void TOrderHeaderRules::DeriveOrderDates()
{
    // Derives delivery and auction date from today, sales method and auction. Unlike
    // SetDefaultDeliveryTime it overwrites a time already in field 24 for clock, mediation and box
    // methods.
    const QString today = TodayText(1);
    const QString auctionDate = Text(19).trimmed();
    int days = 0;
    if (!auctionDate.isEmpty() && !IsNoDate(TextToDate(auctionDate))) {
        days = DaysBetween(TextToDate(today), TextToDate(auctionDate));
    }
    // An auction date more than 60 days from today, either way, is left alone with everything
    // else: at 61 days nothing changes, at 60 the dates are derived again. A blank date counts as
    // 0 days.
    if (days < -60 || days > 60) {
        return;
    }
    const QString method = Text(14);
    TDbfTb *company = Table(TableIdBEDRF);
    if (IsClockSalesMethod(method)) {
        SetDate(18, today);
        Set(24, GetCompanyClockOrderTime(company, Company()).trimmed());
    } else if (IsMediationOrBox(method)) {
        Set(24, GetCompanyBbOrderTime(company, Company()).trimmed());
    }
    QString date = today;
    // Without a sales method or a letter type, and for FAC methods, both dates come out as today.
    if (!method.trimmed().isEmpty() && !IsFacSalesMethod(method) && HasLetterType(true)) {
        const QString next = NextAuctionDateFrom(today);
        if (!next.isEmpty()) {
            date = next;
        }
    }
    // Clock orders are delivered today for the next auction day, others on the auction day itself.
    // If that is two days off, a clock order gets today and today plus two; a mediation order gets
    // today plus two for both.
    if (!IsClockSalesMethod(method)) {
        SetDate(18, date);
    }
    SetDate(19, date);
}

// Copies a template into the order. False means that the template does not exist; declining the
// copy still gives true, with the typed fields kept and the dates derived.
bool TOrderHeaderRules::ApplyTemplateOrder(const QString &templateNumber)
{
    TDbfTb *orders = Table(TableIdORDER);
    const QString number = PaddedOrderNumber(templateNumber);
    if (!Find(orders, { Company(), number })) {
        Describe(3, QString());
        return false;
    }
    Set(3, number);
    Describe(3, orders->GetFieldPadded(69).trimmed());
    TStrList stored;
    // The whole record is read into a list first, so the copying does not depend on where ORDER
    // stands after the question below.
    orders->ReadRecordToList(stored, orders->FieldCount());
    bool filled = false;
    for (int f = 4; f <= 11; ++f) {
        filled = filled || !Text(f).trimmed().isEmpty();
    }
    bool copy = true;
    if (filled) {
        // "Nee" first, and preselected: Enter keeps what was typed.
        copy = ShowChoiceWindow(m_owner, 1, u"Er zijn al gegevens ingevoerd..."_s, u"Wilt u doorgaan"_s, u"Nee"_s,
                   u"Ja"_s, kChoiceFirst, { u"Het gekozen sjabloon zal de bestaande order overschrijven."_s })
            == kChoiceSecond;
    }
    if (copy) {
        for (int f = 4; f <= orders->FieldCount(); ++f) {
            // Field 39 says whether this order is new or stored, which a template must not change.
            if (f == 39) {
                continue;
            }
            // Fields that are not kept are emptied, so nothing of an earlier entry remains mixed
            // with the template.
            Set(f, IsFieldKeptFromTemplate(f) ? stored.Get(f) : QString());
        }
        SetDate(17, TodayText(1));
        Set(23, NormalizeTimeText(NowTimeText(2)).trimmed());
        if (IsCopyOrderTimeToAuctionTime(Table(TableIdBEDRF), Company())) {
            Set(24, Text(23));
        }
        // The loop has blanked the flags in 68, 81 and 82. They are set to "N" so that the new
        // order is not itself a template; 82 carries the company behind it, as FieldExit composes
        // it.
        Set(68, u"N"_s);
        Set(69, QString());
        Set(81, u"N"_s);
        Set(82, u"N"_s + Company());
        RefreshHeaderDescriptions();
    }
    // After a copy field 19 is blank, so the limit of 60 days does not apply and new dates follow
    // from the template's method and auction. After a refusal a typed distant auction date stays.
    DeriveOrderDates();
    return true;
}

// Renews the consignor's number for the four auctions named here; for another auction field 73
// keeps what it held.
void TOrderHeaderRules::SetConsignorAdminNumber(const QString &auction)
{
    const QString a = Pad(auction, 6);
    if (a == kAuctionFH || a == kAuctionVBA || a == kAuctionVON || a == kAuctionVRM) {
        Set(73, GetRelationAdminNumber(Table(TableIdRELATIE), Text(72), a, false));
    }
}

// Tells whether a sent order now differs from its stored record. Once "Z" stands in the record or
// in the view the answer stays true, even if the typed value is changed back.
bool TOrderHeaderRules::IsChangedAfterSending()
{
    TDbfTb *orders = Table(TableIdORDER);
    if (!OrderIsStored()) {
        return Text(40).left(1) == u"Z"_s;
    }
    const QString stored = orders->GetFieldPadded(40).left(1);
    if (stored == u"Z"_s || Text(40).left(1) == u"Z"_s) {
        return true;
    }
    // An order that is new or merely printed has nothing out at the auction, so its fields may
    // change freely.
    if (!IsSentStatus(stored)) {
        return false;
    }
    for (int f : kWatchedFields) {
        // Reads the record on which OrderIsStored left the table. Both sides are trimmed, because
        // "   123" in the record and "123" in the view are the same value.
        if (f <= orders->FieldCount() && orders->GetFieldPadded(f).trimmed() != Text(f).trimmed()) {
            return true;
        }
    }
    return false;
}

// Builds the descriptions anew from the field values, so it can be called after any change and
// blank fields lose theirs. It describes without refusing: an unknown code does not affect the
// field itself.
void TOrderHeaderRules::RefreshHeaderDescriptions()
{
    TDbfTb *relations = Table(TableIdRELATIE);
    Describe(3, GetCompanyName(Table(TableIdBEDRF), Company()).trimmed());
    for (int f : { 4, 5, 6, 7, 43, 49, 72, 78, 79 }) {
        Describe(f, Text(f).trimmed().isEmpty() ? QString() : GetRelationName(relations, PaddedRelation(Text(f))));
    }
    if (!Text(9).trimmed().isEmpty() && Find(TableIdMEDE, { Text(9) })) {
        Describe(9, Table(TableIdMEDE)->GetFieldPadded(2).trimmed());
    } else {
        Describe(9, QString());
    }
    Describe(10, Text(10).trimmed().isEmpty() ? QString() : GetContactDisplayText(Table(TableIdRLCONT), Text(4), Text(10)));
    Describe(11, Text(11).trimmed().isEmpty()
            ? QString()
            : GetDeliveryLocationDescription(Table(TableIdAFLOC), Text(4), Text(11)).trimmed());
    Describe(13, Text(13).trimmed().isEmpty()
            ? QString()
            : GetAuctionCentreDisplayName(Table(TableIdLOCATIE), Auction(), Location()));
    Describe(14, ChoiceText(GetSalesMethodChoiceKey(Auction()), Text(14)));
    Describe(16, ChoiceText(u"MEDIUM  "_s, Text(16)));
    Describe(35, ChoiceText(u"KARTYPE "_s, Text(35)));
    Describe(83, ChoiceText(u"UITGCONT"_s, Text(83)));
    for (int f : { 17, 18, 19 }) {
        Describe(f, Text(f).trimmed().isEmpty() ? QString() : DayNameText(Text(f)));
    }
    const QString stored = StoredField(40);
    // For a stored order the letter comes from the ORDER record, not from the view. A "Z" that
    // FieldExit has just set is therefore shown once the order has been stored with it.
    ShowOrderSendStatus(OrderIsStored() ? stored.left(1) : Text(40).left(1), Text(2));
}

void TOrderHeaderRules::ShowOrderSendStatus(const QString &letter, const QString &orderNumber)
{
    if (orderNumber.trimmed().isEmpty()) {
        Describe(2, QString());
        return;
    }
    bool found = false;
    const QString l = letter.isEmpty() ? u" "_s : letter.left(1);
    // The order's lines are searched for these two letters alone, since SendStatusText uses the
    // answer for no other.
    if (l == u"*"_s || l == u"X"_s) {
        QString number, version;
        found = FindOrderAcknowledgement(number, version);
    }
    const TSendStatusText status = SendStatusText(l, found);
    Describe(2, status.text);
    m_view.SetDescriptionColour(2, status.colour);
}

// Finds the delivery note whose acknowledgement reported an error, from the first order line with
// status "X" or "*". The number and version can be filled in even when the answer is false.
bool TOrderHeaderRules::FindOrderAcknowledgement(QString &letterNumber, QString &letterVersion)
{
    letterNumber.clear();
    letterVersion.clear();
    TDbfTb *lines = Table(TableIdORDREG);
    if (lines == nullptr || Text(2).trimmed().isEmpty()) {
        return false;
    }
    // Lines are keyed by company and number in one text of nine characters, for example "001
    // 123".
    const QString orderKey = Pad(Company(), 3) + PaddedOrderNumber(Text(2));
    const int previous = lines->SetIndexNr(1);
    const QString key[1] = { orderKey };
    lines->FindKeyFields(key, TKeyFields { 1, 1 });
    // The result of the search before it is not needed: the loop compares the key itself and ends
    // at once when the table does not stand on a line of this order.
    for (; !lines->Eof() && lines->GetFieldPadded(1) == orderKey; lines->Next()) {
        const QString status = lines->GetFieldPadded(57).left(1);
        if (status == u"X"_s || status == u"*"_s) {
            letterNumber = lines->GetFieldPadded(29);
            letterVersion = lines->GetFieldPadded(56);
            break;
        }
    }
    lines->SetIndexNr(previous);
    if (letterNumber.trimmed().isEmpty() || letterVersion.trimmed().isEmpty()) {
        return false;
    }
    // Without an installed finder the answer is false, as if there were no acknowledgement.
    return m_acknowledgementFinder && m_acknowledgementFinder(letterNumber, letterVersion);
}

// ---- searches ----

TOrderSearch TOrderHeaderRules::FieldSearch(int field, int mode, bool oneOrder)
{
    TOrderSearch search;
    // Kept before a refused value is wiped from the field, so the search can still open at what
    // the user typed. The choice between number and name index below also follows this text.
    search.startText = Text(field).trimmed();
    if (mode == kSearchRefused) {
        Set(field, QString());
    }
    if (Text(1).trimmed().isEmpty()) {
        Set(1, CurrentCompanyNumber);
    }
    const QString company = Company();
    const bool numeric = StartsLikeNumber(search.startText);
    // Fills in a search through one table: the index to run on, the field to describe with, and a
    // filter on one field where a number above zero is given.
    auto record = [&](int tableId, int index, int description, int filterField = 0,
                      const QString &filterValue = QString()) {
        search.kind = TOrderSearch::Kind::Record;
        search.tableId = tableId;
        search.indexNumber = index;
        search.descriptionField = description;
        search.filterField = filterField;
        search.filterValue = filterValue;
    };
    auto quick = [&](int kind, int key) {
        search.kind = TOrderSearch::Kind::QuickSearch;
        search.tableId = TableIdRELATIE;
        search.quickKind = kind;
        search.quickKey = key;
    };
    // The quick search's keys: 1 search code, 2 FH / Rhein Maas, 3 Plantion, 5 relation number.
    const bool plantion = Auction() == kAuctionVON;
    switch (field) {
    case 2:
        // With a single order in the window no other order may be searched for; the search goes
        // back with its start text and no kind set.
        if (oneOrder) {
            return search;
        }
        if (mode == kSearchName) {
            search.kind = TOrderSearch::Kind::OrderWithLines;
            search.tableId = TableIdORDER;
            search.indexNumber = 19;
            search.filterField = 82;
            search.filterValue = u"J"_s + company;
            search.descriptionField = 15;
            return search;
        }
        if (mode == kSearchAcknowledgement) {
            search.kind = TOrderSearch::Kind::Acknowledgement;
            search.acknowledgementFound = FindOrderAcknowledgement(search.letterNumber, search.letterVersion);
            return search;
        }
        record(TableIdORDER, GetOrderNumberOrDateMode(nullptr).trimmed() == u"D"_s ? 2 : 1, 15, 1, company);
        // Under date order a text shorter than eight characters is still taken as an order number
        // and searched on index 1.
        if (!search.startText.isEmpty() && search.startText.size() < 8) {
            search.indexNumber = 1;
        }
        // Comes last and overrides the two choices above: "ABC" is searched on index 9, starting
        // from "ABCZ".
        if (!search.startText.isEmpty() && !IsNumericText(search.startText)) {
            search.indexNumber = 9;
            search.startText += u"Z"_s;
        }
        if (m_switches.searchWithLines) {
            search.kind = TOrderSearch::Kind::OrderWithLines;
        }
        return search;
    case 3:
        record(TableIdORDER, numeric ? 14 : 11, 69, 70, u"J"_s + company);
        return search;
    case 4:
        // The quick search takes precedence over the modes below, which therefore count only when
        // that switch is off.
        if (m_switches.quickSearch) {
            quick(1, numeric ? 5 : 1);
            return search;
        }
        switch (mode) {
        case kSearchName: record(TableIdRELATIE, 31, 3); break;
        case kSearchFH: record(TableIdRELATIE, 5, 3); break;
        case kSearchPlantion: record(TableIdRELATIE, 7, 3); break;
        case kSearchRheinMaas: record(TableIdRELATIE, 32, 3); break;
        default: record(TableIdRELATIE, numeric ? 8 : 9, 3, 31, u"J"_s); break;
        }
        return search;
    case 5:
    case 6:
        record(TableIdRELATIE, numeric ? 13 : 14, 3, 33, u"J"_s);
        return search;
    case 7:
        record(TableIdRELATIE, 31, 3);
        return search;
    case 8:
        if (m_switches.quickSearch) {
            quick(1, plantion ? 3 : 2);
            return search;
        }
        record(TableIdRELATIE, 2, 3);
        if (numeric) {
            // Index 5 is the choice when no relation holds the number. The loop then probes four
            // number indexes and takes the first on which the exact number exists.
            record(TableIdRELATIE, 5, 3);
            static const std::pair<int, int> kIndexes[] = { { 5, 20 }, { 6, 21 }, { 7, 37 }, { 17, 48 } };
            for (const auto &[index, f] : kIndexes) {
                if (TDbfTb *relations = Table(TableIdRELATIE)) {
                    // Each number field has its own width, so the typed text is aligned anew for
                    // every index.
                    const QString admin = RightAlign(search.startText, relations->FieldSize(f));
                    const int previous = relations->SetIndexNr(1);
                    bool holds = false;
                    if (SelectRelationIndex(*relations, index)) {
                        const QString key[1] = { admin };
                        holds = relations->FindKeyFields(key, TKeyFields { 1, std::uint16_t(f) })
                            && relations->GetFieldPadded(f) == admin;
                    }
                    relations->SetIndexNr(previous);
                    if (holds) {
                        search.indexNumber = index;
                        break;
                    }
                }
            }
        }
        // ReceiveChoice needs this index to know which auction's number was searched, so a plain
        // choice for field 8 has to follow this call.
        m_adminSearchIndex = search.indexNumber;
        return search;
    case 9:
        record(TableIdMEDE, 1, 2);
        return search;
    case 10:
        record(TableIdRLCONT, numeric ? 1 : 5, 3, 1, Text(4));
        return search;
    case 11:
        record(TableIdAFLOC, 1, 4, 1, Text(4));
        return search;
    case 13:
        record(TableIdLOCATIE, 3, 3, 21, u"J"_s);
        return search;
    case 14:
        record(TableIdKEUZE, 1, 3, 1, GetSalesMethodChoiceKey(Auction()));
        return search;
    case 16:
        record(TableIdKEUZE, 1, 3, 1, u"MEDIUM  "_s);
        return search;
    case 17:
    case 18:
    case 19:
        search.kind = TOrderSearch::Kind::Calendar;
        search.calendarStart = search.startText.isEmpty() ? TodayText(1) : search.startText;
        return search;
    case 35:
        record(TableIdKEUZE, numeric ? 1 : 3, 3, 1, u"KARTYPE "_s);
        return search;
    case 43:
    case 49:
    case 78:
    case 79:
        record(TableIdRELATIE, numeric ? 1 : 2, 3);
        return search;
    case 71:
        // Lists the trips of the delivery date in field 21, the same key part that the check of
        // field 71 uses.
        record(TableIdRIT, 1, 3, 1, Text(21));
        return search;
    case 72:
        if (m_switches.quickSearch) {
            quick(2, 5);
            return search;
        }
        record(TableIdRELATIE, numeric ? 19 : 20, 3, 68, u"J"_s);
        return search;
    case 73:
        if (m_switches.quickSearch) {
            quick(2, plantion ? 3 : 2);
            return search;
        }
        record(TableIdRELATIE, numeric ? 19 : 20, 3, 68, u"J"_s);
        // This is 19 or 20, neither of which is in ReceiveChoice's index table, so a choice made
        // here takes the standard auction centre.
        m_consignorAdminSearchIndex = search.indexNumber;
        return search;
    case 75:
        record(TableIdBEDRFLOC, 1, 3, 1, company);
        return search;
    case 80:
        record(TableIdTROP, 1, 3, 1, company);
        return search;
    case 83:
        record(TableIdKEUZE, 1, 3, 1, u"UITGCONT"_s);
        return search;
    default:
        return search;
    }
}

// Puts the chosen record into the order's fields. table stands on that record, or is null when the
// choice is in value. Nothing is judged or derived from defaults here. The result is true for a
// plain search and false for a quick search.
bool TOrderHeaderRules::ReceiveChoice(
    int field, TDbfTb *table, const QString &description, const QString &value, bool fromQuickSearch)
{
    TDbfTb *relations = Table(TableIdRELATIE);
    // Sets relation, administration number and auction together from one choice, so the three
    // belong to each other.
    auto adminFromPlainSearch = [&](int numberField, int adminField, int index) {
        if (table == nullptr) {
            return;
        }
        const QString relation = table->GetFieldPadded(1);
        Set(numberField, relation);
        struct ByIndex {
            int index;
            int field;
            const char *auction;
        };
        static const ByIndex kByIndex[]
            = { { 5, 20, "FH    N" }, { 6, 21, "VBA   A" }, { 7, 37, "VBA   V" }, { 17, 48, "VON   O" } };
        for (const ByIndex &by : kByIndex) {
            // The index searched tells the auction: 17 means the number comes from field 48 and
            // field 13 becomes "VON   O".
            if (by.index == index) {
                Set(adminField, table->GetFieldPadded(by.field));
                Set(13, QString::fromUtf8(by.auction));
                return;
            }
        }
        QString centre = GetDefaultAuctionCentre(nullptr);
        Set(13, Pad(centre, 7));
        const QString a = Auction();
        // For other indexes the standard centre decides which number is taken: VBA has a separate
        // one for location V (37, otherwise 21), VON uses 48, and the rest fall back to 20.
        const int f = a == kAuctionVBA ? (Location() == u"V"_s ? 37 : 21) : a == kAuctionVON ? 48 : 20;
        Set(adminField, table->GetFieldPadded(f));
    };
    switch (field) {
    case 2:
    // Field 102 delivers an order choice as well and is written to field 2. The template number
    // comes along when there is a record to read it from.
    case 102:
        if (table != nullptr) {
            Set(2, table->GetFieldPadded(2));
            Set(3, table->GetFieldPadded(3));
        } else {
            Set(2, value);
        }
        break;
    case 3:
        Set(3, table != nullptr ? table->GetFieldPadded(2) : value);
        break;
    case 4:
    case 72:
        if (fromQuickSearch) {
            // A blank value from the quick search means that nothing was chosen; the field keeps
            // its content.
            if (!value.trimmed().isEmpty()) {
                Set(field, PaddedRelation(value));
            }
        } else {
            Set(field, table != nullptr ? table->GetFieldPadded(1) : value);
            Describe(field, description.trimmed());
        }
        break;
    case 8:
        if (fromQuickSearch) {
            if (!value.trimmed().isEmpty()) {
                // The relation is set first, because its number for the auction is looked up from
                // field 4.
                Set(4, PaddedRelation(value));
                Set(8, GetRelationAdminNumber(relations, Text(4), Auction(), false));
            }
        } else {
            adminFromPlainSearch(4, 8, m_adminSearchIndex);
        }
        break;
    case 73:
        if (fromQuickSearch) {
            if (!value.trimmed().isEmpty()) {
                Set(72, PaddedRelation(value));
            }
            return false; // continues as field 72 in the window
        }
        adminFromPlainSearch(72, 73, m_consignorAdminSearchIndex);
        break;
    case 10:
    case 14:
    case 16:
    case 35:
    case 83:
        if (table != nullptr) {
            // In these tables the code is field 2 and the description field 3; delivery locations
            // below have their description in field 4.
            Set(field, table->GetFieldPadded(2));
            Describe(field, table->GetFieldPadded(3).trimmed());
        } else {
            Set(field, value);
        }
        break;
    case 11:
        if (table != nullptr) {
            Set(11, table->GetFieldPadded(2));
            Describe(11, table->GetFieldPadded(4).trimmed());
        } else {
            Set(11, value);
        }
        break;
    case 75:
    case 80:
        if (table != nullptr) {
            Set(field, table->GetFieldPadded(2));
            Describe(field, table->GetFieldPadded(3).trimmed());
        } else {
            Set(field, value);
        }
        break;
    case 71:
        Set(71, table != nullptr ? table->GetFieldPadded(2) : value);
        break;
    default:
        Set(field, value);
        Describe(field, description.trimmed());
        break;
    }
    return !fromQuickSearch;
}
