/*
 * Edits one product record with its tabs, embedded grids and two kinds of sub-window. Leaving a
 * field runs FieldExit and CheckField, which look up codes, show descriptions and may reformat the
 * text or fill other fields. EnterProductNumber and LoadRecord move to another product only after
 * the embedded tables and an open sub-window have let go of the one shown. WriteRecord stores the
 * record, then the embedded rows, and merges the three stock figures last, against the values
 * RememberValues kept. Sub-windows report back through SubWindowSaved, which stores their counts.
 */
#include "products/ui/product_window.h"

#include "products/ui/product_compositions_window.h"
#include "products/ui/product_auction_groups_table.h"
#include "products/ui/product_cultivations_table.h"
#include "products/ui/product_sortings_window.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "products/cultivations.h"
#include "products/photos.h"
#include "products/product.h"
#include "products/product_sortings.h"
#include "products/product_stock.h"
#include "products/sort_characteristics.h"
#include "products/table_use_p.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/table_browse.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

TProductWindowServices &Services()
{
    static TProductWindowServices services;
    return services;
}

// These equal the colours of the extra-sortings window, so both mark a characteristic alike. The
// low byte is red: 0x006C6CFF is red 255 with green and blue 108.
constexpr TColor kMandatoryColour = 0x006C6CFF;   // light red
constexpr TColor kOptionalColour = 0x0088FF88;    // light green

const char *const kDeleteReferences
    = "VRDMUT,1,ORDREG,6,OVERZT,5,AANBR,3,ARCHIEF,5,BSTRGL,3,RELPROD,2,DAGPTY,25,FEORDR,7,FUST,11";

QColor ToQColor(TColor colour) { return QColor(RedPart(colour), GreenPart(colour), BluePart(colour)); }
TColor FromQColor(const QColor &colour) { return MakeColour(colour.red(), colour.green(), colour.blue()); }

// The auction and location whose groups an auction-group field holds.
bool AuctionOfGroupField(int field, QString &auction, QString &location)
{
    // The reverse of AuctionGroupField is found by trying: eight locations with five variants
    // each, at most forty calls, until one yields the wanted field. Row 0 is the plain call, rows
    // 1 and 2 pass "J" and "+", rows 3 and 4 set one of the last two switches. Without a match the
    // two results stay as they were.
    static const char *const kAuctions[8][2] = {{"FH    ", "B"}, {"FH    ", "E"}, {"FH    ", "N"}, {"FH    ", "R"},
                                                {"VON   ", "O"}, {"VBA   ", "A"}, {"VBA   ", "V"}, {"VRM   ", "M"}};
    for (const auto &entry : kAuctions) {
        for (int row = 0; row < 5; ++row) {
            const QString flag = row == 1 ? u"J"_s : row == 2 ? u"+"_s : u"N"_s;
            if (AuctionGroupField(QString::fromUtf8(entry[0]), QString::fromUtf8(entry[1]), flag, row == 3, row == 4) == field) {
                auction = QString::fromUtf8(entry[0]);
                // The groups of both Aalsmeer locations are kept under "A".
                location = auction == u"VBA   "_s ? u"A"_s : QString::fromUtf8(entry[1]);
                return true;
            }
        }
    }
    return false;
}

bool IsAuctionGroupField(int field)
{
    QString auction, location;
    // The range alone is not enough: fields with other contents, such as the photo numbers 71 to
    // 74, lie inside it too.
    return field >= 55 && field <= 117 && AuctionOfGroupField(field, auction, location);
}

double StoredNumber(TDbfTb *table, int field) { return TextToFloat(table->GetFieldPadded(field)); }

} // namespace

TProductWindowServices SetProductWindowServices(TProductWindowServices services)
{
    // The swap hands back the set that stood before, so a caller can take it out with an empty
    // one, fill a gap and put it back. Build reads the set while it makes the tabs, so a later
    // change does not reach windows that are already open.
    std::swap(Services(), services);
    return services;
}

// ---- building ----

TProdMut::TProdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    m_clipboardMenu = true;
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

TProdMut::~TProdMut() = default;

bool TProdMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // Package switch 37 "J": the stock is kept by hand, without cultivations.
    m_cultivations = !IsPackageSwitchOn(nullptr, 37);
    std::vector<TTableSpec> tables{TTableSpec(TableIdPROD)};
    // Tables of parts of the program this installation does not hold are
    // left out; their checks and tabs are then not offered.
    for (int id : {TableIdETIKS, TableIdFUSTBEL, TableIdINSTEL, TableIdVBNPROD, TableIdPRDSRT, TableIdPRDSS,
                   TableIdPRODBEL, TableIdPRDTLT, TableIdSRTKMGW, TableIdTEELT, TableIdVBNSCD, TableIdVEILGRP,
                   TableIdPRODLOC, TableIdLOCATIE, TableIdPRODVG, TableIdKEUZE, TableIdSRTKM, TableIdRELATIE,
                   TableIdBTWTRF, TableIdREGCD, TableIdOMZREK, TableIdFOTO}) {
        if (products_internal::DictionaryDefines(id)) {
            tables.push_back(TTableSpec(id));
        }
    }
    if (!OpenTables(tables) || Tables().GetTable(TableIdPROD) == nullptr) {
        return false;
    }
    // The label layout is offered only where a product label layout exists.
    if (TDbfTb *labels = Tables().GetTable(TableIdETIKS)) {
        const int previous = labels->SetIndexNr(1);
        const QString key[1] = {PadRight(u"PRODETIKET"_s, std::uint16_t(labels->FieldSize(1)), QLatin1Char(' '))};
        // The search may stop at another key, so the record found is compared with the padded
        // name.
        m_labelLayouts = labels->FindKeyFields(key, TKeyFields{1, 1}) && labels->GetFieldPadded(1) == key[0];
        labels->SetIndexNr(previous);
    }
    std::vector<int> main{1, 36, 31, 4, 2, 3, 95, 119, 25, 32};
    if (m_labelLayouts) {
        main.push_back(41);
    }
    main.insert(main.end(), {42, 15, 34, 39, 35});
    SetMainFields(main);
    Model().SetHeaderPositions(3);
    AddTab(u"Keur/barcodes"_s, {48, 49, 20, 45, 46, 47, 96}, QLatin1Char(' '), 0);
    AddTab(u"Sorteringen"_s, {16, 8, 17, 9, 18, 10, 19, 11, 37}, QLatin1Char(' '), 0);
    AddTab(u"Productherkenning"_s, {50, 51, 52, 53, 127, 128, 129, 130, 131, 126}, QLatin1Char(' '), 0);
    AddTab(u"Bestelinformatie"_s, {21, 22, 23, 24}, QLatin1Char(' '), 0);
    AddTab(u"Voorraad"_s, {40, 27, 26, 28, 29, 38}, QLatin1Char(' '), 0);
    const TProductWindowServices &services = Services();
    // Stands in for a grid that was not installed: a plain table of the product's rows, or an
    // empty class when the table is not defined, in which case the tab is left out.
    auto plainRows = [](int detailTableId, const char *subject) -> TTblCtrlClass {
        return products_internal::DictionaryDefines(detailTableId)
                   ? TDetailTblCtrl::Class(detailTableId, {}, {1}, QString::fromUtf8(subject))
                   : TTblCtrlClass();
    };
    const TTblCtrlClass groups = services.auctionGroupTable ? services.auctionGroupTable
                                                            : plainRows(TableIdPRODVG, "Veilgroepen van Product");
    if (groups) {
        AddTableTab(u"Veilgroep"_s, 118, groups, 8);
    }
    AddTab(u"Boekhouding"_s, {54}, QLatin1Char(' '), 0);
    AddTableTab(u"Belading"_s, 13, TblCtrlClass<TPrdBlTbl>(), 8);
    if (m_cultivations) {
        const TTblCtrlClass cultivations = services.cultivationTable
                                               ? services.cultivationTable
                                               : plainRows(TableIdPRDTLT, "Teelten van Product");
        if (cultivations) {
            AddTableTab(u"Teelten"_s, 5, cultivations, 8);
        }
    }
    const TTblCtrlClass locations = services.pictureAuctionTable
                                        ? services.pictureAuctionTable
                                        : plainRows(TableIdPRODLOC, "Beeldveillocaties van Product");
    if (locations) {
        AddTableTab(u"Beeldveilen"_s, 6, locations, 8);
    }
    AddTab(u"Prijzen"_s, {12, 125, 124, 123}, QLatin1Char(' '), 0);
    AddTab(u"Overig"_s, {120, 121, 122}, QLatin1Char(' '), 0);
    // The values stand beside their codes on the sortings tab.
    SetRightColumnFields({8, 9, 10, 11});
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // The product import, the VBN take-over and the searches fill these.
    std::vector<int> readOnly{2, 3, 4, 8, 9, 10, 11, 20, 25, 31, 45, 46, 47, 48, 49};
    if (m_cultivations) {
        readOnly.push_back(27); // computed from the cultivations on saving
    }
    for (int field : readOnly) {
        if (Model().IsField(field)) {
            Model().Row(field).editable = false;
        }
    }
    auto describe = [&](std::initializer_list<int> fields, int width) {
        for (int field : fields) {
            if (Model().IsField(field)) {
                SetDescriptionWidth(field, width);
            }
        }
    };
    describe({1, 21, 25, 32, 41, 42, 54}, 20);
    describe({2, 4}, 28);
    describe({8, 9, 10, 11, 16, 17, 18, 19, 20, 45, 46, 47, 48, 49}, 35);
    describe({71, 72, 73, 74, 85, 86, 87, 88}, 25);
    for (int field = 55; field <= 117; ++field) {
        if (IsAuctionGroupField(field) && Model().IsField(field)) {
            SetDescriptionWidth(field, 25);
        }
    }
    for (int field : {4, 8, 9, 10, 11}) {
        if (Model().IsField(field)) {
            Model().Row(field).widthFactor = 1.4;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    // A field can belong to the table and still have no place in the layout; buttons go only to
    // fields with a position.
    auto shown = [&](int field) { return Model().IsField(field) && Model().IsPosition(Model().PositionOf(field)); };
    std::vector<int> searched;
    for (int field : {8, 9, 10, 11, 20, 21, 32, 45, 46, 47, 48, 49, 54, 71, 72, 73, 74, 83, 84, 87, 88}) {
        if (shown(field)) {
            searched.push_back(field);
        }
    }
    for (int field = 55; field <= 117; ++field) {
        if (IsAuctionGroupField(field) && shown(field)) {
            searched.push_back(field);
        }
    }
    AddSearchButtons(searched);
    std::vector<int> buttons;
    QStringList captions;
    for (const auto &[field, text] :
         std::initializer_list<std::pair<int, const char *>>{{16, "Bijwerken"}, {36, "Selecteer"}, {37, "Selecteer"}}) {
        if (shown(field)) {
            buttons.push_back(field);
            captions.append(QString::fromUtf8(text));
        }
    }
    AddItemButtons(buttons, captions);
    SetFieldHint(24, u"Bestellen - Keuze uit: 'J' = Ja / 'N' = Nee"_s);
    if (m_cultivations) {
        SetFieldHint(27, u"Voorraad wordt berekend door optelling van teelt-gegevens."_s);
    }
    // The label's own background becomes the neutral colour that ColourSortCodes returns to. It
    // has to be read before a record is loaded, since loading recolours this same label.
    if (TMutLabel *label = ValueLabel(16)) {
        m_normalColour = FromQColor(label->palette().color(QPalette::Window));
    }
    m_sortColours.fill(m_normalColour);
    // Opened on a product, the window loads it at once, and a number that is not found loads
    // nothing. Otherwise field 1 gets a search button.
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        key[0] = StoredProductNumber(keyValues.first());
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({1});
    }
    EnterField(CurrentField());
    return true;
}

void TProdMut::LogGreen(const QString &text, double seconds)
{
    if (TheMessageLogger != nullptr) {
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    } else {
        ShowColouredMessageWindow(text, kMessageGreen, seconds);
    }
}

void TProdMut::InitMenu()
{
    if (Venster && Venster->Klembord1) {
        bool present = false;
        // The entry is looked for by its command number, 4, before it is added, so building the
        // menu again makes no second one. ClipboardCommand answers to the same number.
        for (QAction *item : Venster->Klembord1->actions()) {
            present = present || item->data().toInt() == 4;
        }
        if (!present) {
            QAction *item = Venster->Klembord1->addAction(u"NAW naar Klembord"_s);
            item->setData(4);
        }
    }
    TAlgMut::InitMenu();
}

QString TProdMut::ClipboardText()
{
    // Without a text in field 3 there is nothing to copy, which also makes ClipboardCommand answer
    // false.
    if (GetFieldText(3).trimmed().isEmpty()) {
        return QString();
    }
    QStringList lines{TrimRightSpaces(GetFieldText(3)), TrimRightSpaces(GetFieldText(4))};
    // Number fields stand right-aligned: the line takes their digits only.
    const QString third = (GetFieldText(15).trimmed().isEmpty() ? GetFieldText(6) : GetFieldText(15)).trimmed();
    const QString fifth = GetFieldText(5).trimmed();
    lines.append(fifth.isEmpty() ? third : third.isEmpty() ? fifth : fifth + u" "_s + third);
    if (!GetFieldText(7).trimmed().isEmpty()) {
        lines.append(TrimRightSpaces(GetFieldText(7)));
    }
    return lines.join(QLatin1Char('\n'));
}

bool TProdMut::ClipboardCommand(int command, bool execute)
{
    if (command != 4) {
        return TAlgMut::ClipboardCommand(command, execute);
    }
    const QString text = ClipboardText();
    if (execute && !text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
    return !text.isEmpty();
}

void TProdMut::CloseHelper()
{
    // The sub-window goes before the base closes its own helper, and the kind is reset with it, so
    // the two stay in step.
    if (m_subWindow) {
        m_subWindow->close();
    }
    m_subWindow.clear();
    m_subKind = 0;
    TAlgMut::CloseHelper();
}

// ---- looking codes up ----

bool TProdMut::Lookup(int field, int tableId, const QStringList &key, int descriptionField, int index)
{
    // The description is emptied first, so a code that is not found does not leave the former text
    // standing.
    SetFieldDescription(field, QString());
    TDbfTb *table = Tables().GetTable(tableId);
    if (table == nullptr) {
        return false;
    }
    const int previous = table->SetIndexNr(index);
    const TKeyFields map = table->KeyMap();
    const int parts = std::min<int>(int(key.size()), KeyPartCount(map));
    // The first element of TKeyFields is the number of parts and the fields follow from 1 on,
    // while values counts from 0: part k is fields[k] with values[k - 1]. A key shorter than the
    // index searches on its leading parts only. Each part is padded and cut to its field's size,
    // the form the comparison below needs.
    TKeyFields fields{std::uint16_t(parts)};
    std::vector<QString> values;
    for (int k = 1; k <= parts; ++k) {
        const int f = map[std::size_t(k)];
        fields.push_back(std::uint16_t(f));
        values.push_back(PadRight(key.at(k - 1), std::uint16_t(table->FieldSize(f)), QLatin1Char(' '))
                             .left(table->FieldSize(f)));
    }
    // The search may stop at a neighbouring record, so each part is compared and only an exact
    // match counts.
    bool found = parts > 0 && table->FindKeyFields(values, fields);
    for (int k = 1; found && k <= parts; ++k) {
        found = table->GetFieldPadded(fields[std::size_t(k)]) == values[std::size_t(k - 1)];
    }
    if (found) {
        SetFieldDescription(field, TrimRightSpaces(table->GetFieldPadded(descriptionField)));
    }
    table->SetIndexNr(previous);
    return found;
}

// Checks a value against the list of its characteristic and writes it back in stored form. A width
// above 0 aligns the entry with the fill character first, and keep above 0 leaves only that many
// characters from the right. Field 45 with "5" becomes "005" by width 3 and fill "0", is looked up
// as such when the list holds it, and goes back as "5" by keep 1. A blank value is accepted even
// without the table; a filled one is then refused.
bool TProdMut::CheckSortValue(int field, const QString &characteristic, int width, QChar fill, int keep)
{
    TDbfTb *values = Tables().GetTable(TableIdSRTKMGW);
    const QString text = GetFieldText(field);
    SetFieldDescription(field, QString());
    if (text.trimmed().isEmpty()) {
        return true;
    }
    if (values == nullptr) {
        return false;
    }
    QString entered = TrimRightSpaces(text);
    if (width > 0) {
        entered = PadLeft(entered.trimmed(), std::uint16_t(width), fill);
    }
    const QString stored = NormalizeSortValueCode(values, PadRight(characteristic, 3, QLatin1Char(' ')), entered);
    if (stored.isEmpty() || !Lookup(field, TableIdSRTKMGW, {characteristic, stored}, 3)) {
        return false;
    }
    if (keep > 0) {
        SetFieldText(field, stored.right(keep));
    } else {
        SetFieldText(field, stored);
    }
    return true;
}

bool TProdMut::CheckAuctionGroup(int field)
{
    QString auction, location;
    if (!AuctionOfGroupField(field, auction, location)) {
        return true;
    }
    const QString group = GetFieldText(field);
    if (group.trimmed().isEmpty()) {
        SetFieldDescription(field, QString());
        return true;
    }
    return Lookup(field, TableIdVEILGRP, {auction, location, group}, 3, 3);
}

// Text that is no number, and a value of zero, become empty rather than being refused; other
// values get three decimals, so 1.5 is shown as 1.500.
void TProdMut::FormatDecimals(int field)
{
    const QString text = GetFieldText(field).trimmed();
    if (!StartsLikeNumber(text)) {
        SetFieldText(field, QString());
        return;
    }
    const double value = TextToFloat(text);
    SetFieldText(field, value == 0 ? QString() : FormatFixed(value, Model().Row(field).width, 3));
}

bool TProdMut::CheckStockField(int field)
{
    const QString text = GetFieldText(field).trimmed();
    if (text.isEmpty()) {
        return true;
    }
    if (!StartsLikeNumber(text)) {
        return false;
    }
    const double value = TextToFloat(text);
    // With setting 22 at "N" a value such as -5 is refused and stays as typed, since the
    // reformatting comes after this test. Zero is accepted and shown as empty.
    if (value < 0 && GetSystemSetting(Tables().GetTable(TableIdINSTEL), 22).trimmed() == u"N"_s) {
        if (TheMessageLogger != nullptr) {
            TheMessageLogger->AddMessage(u"Geen negatieve voorraad toegestaan."_s, QStringList(), true, 0);
        } else {
            ShowMessageWindow(u"Geen negatieve voorraad toegestaan."_s, 0);
        }
        return false;
    }
    SetFieldText(field, value == 0 ? QString() : FormatFixed(value, Model().Row(field).width, 0));
    return true;
}

// ---- the product number ----

QString TProdMut::NextFreeNumber(const QString &from)
{
    // The counter may stand below numbers that the imports gave out: a
    // number in use is passed over, never overwritten.
    QString number = from;
    // A number in use moves the start one further: when 120 is taken, the next round asks from
    // 121. When the counter gives nothing, or after 1000 rounds without a free number, the result
    // is empty and WriteRecord gives up the save.
    for (int tries = 0; tries < 1000; ++tries) {
        number = NextSequenceNumber(Venster.data(), u"PROD"_s, StoredProductNumber(number), 2);
        if (number.trimmed().isEmpty()) {
            return QString();
        }
        number = StoredProductNumber(number);
        if (!ProductExists(Table(), number)) {
            return number;
        }
        number = QString::number(TextToFloat(number) + 1, 'f', 0);
    }
    return QString();
}

// Returns the position to go to: that of field 1 to stay there, the one after it to go on. A known
// number is loaded; an unknown one starts a new product, but only after the rows of the product
// shown before are settled. No record is written here; that waits for WriteRecord.
int TProdMut::EnterProductNumber()
{
    TDbfTb *table = Table();
    const int width = table->FieldSize(1);
    // The highest number in use, so the counter never proposes one of them.
    double highest = 0;
    {
        const int previous = table->SetIndexNr(1);
        table->Last();
        if (!table->IsEmpty()) {
            highest = StoredNumber(table, 1);
        }
        table->SetIndexNr(previous);
    }
    const QString typed = GetFieldText(1).trimmed();
    const QString minimum = StartsLikeNumber(typed) ? typed : u"1"_s;
    const QString counter
        = NextSequenceNumber(Venster.data(), u"PROD"_s, PadLeft(minimum, std::uint16_t(width), QLatin1Char(' ')), 1);
    double next = TextToFloat(counter);
    // The counter is moved up when it lags behind: with 119 as the highest number and a counter
    // giving 100, it is set to 120 and 120 is proposed.
    if (!counter.trimmed().isEmpty() && next < highest + 1) {
        SetSequenceNumber(Venster.data(), u"PROD"_s, QString::number(highest + 1, 'f', 0));
        next = highest + 1;
    }
    QString number;
    if (typed.isEmpty() || !StartsLikeNumber(typed)) {
        number = StoredProductNumber(QString::number(next, 'f', 0));
    } else {
        number = StoredProductNumber(typed);
    }
    if (number.isEmpty()) {
        return Model().PositionOf(1);
    }
    SetFieldText(1, number);
    TSltlArr key;
    key[0] = number;
    if (Model().LocateRecord(key)) {
        // Only another product is loaded. Leaving the field with the number already shown must not
        // read the record again, which would throw away changes in the other fields.
        if (number != Model().CurrentKey()[0]) {
            LoadRecord(*Table());
        }
    } else {
        // The tabs' rows belong to the product shown before: they are
        // offered for saving, then the tabs start empty under the new number
        // (so rows typed for it are saved with it, not with the other).
        const QString shownBefore = Model().CurrentKey()[0];
        for (int field : {6, 13, 118, 5}) {
            if (TTblCtrl *embedded = EmbeddedTable(field); embedded != nullptr && !embedded->MayLeave()) {
                SetFieldText(1, shownBefore);
                return Model().PositionOf(1);
            }
        }
        // So does the sub-window of the product shown before.
        if (ReportToSubWindow(1, nullptr)) {
            SetFieldText(1, shownBefore);
            return Model().PositionOf(1);
        }
        // This description is also the state that NewProduct reads, so its text has to keep the
        // word "nieuw". WriteRecord empties it once the record is stored.
        SetFieldDescription(1, u"(nieuw product)"_s);
        SetFieldText(126, number.trimmed());
        Model().ClearCurrentKey();
        RememberValues();
        EmbeddedTables().LoadRows();
    }
    return Model().PositionOf(1) + 1;
}

bool TProdMut::NewProduct() const { return GetFieldDescription(1).toUpper().contains(u"NIEUW"_s); }

void TProdMut::RememberValues()
{
    // The order 27, 28, 40 is the one WriteRecord uses for its stock fields and for the merge; the
    // three must stay alike. m_lastVbn keeps CheckField from applying the VBN product again while
    // its number is unchanged.
    m_remembered[0] = GetFieldFloat(27);
    m_remembered[1] = GetFieldFloat(28);
    m_remembered[2] = GetFieldFloat(40);
    m_rememberedMinimum = GetFieldText(26);
    m_lastVbn = GetFieldText(2);
}

// ---- the checks ----

int TProdMut::FieldExit(int field, int mode)
{
    const int position = Model().PositionOf(field);
    int next = position + 1;
    // Only field 1 changes next; the other checks leave it at the following position. A refused
    // field passes its own position on instead.
    bool valid = CheckField(field, next);
    std::vector<int> required{1, 4, 126};
    const QString kind = GetFieldText(4).trimmed();
    // A kind other than "O" also requires the VBN product number in field 2. While the kind is
    // blank field 2 is not asked for, as field 4 is itself still missing.
    if (!kind.isEmpty() && kind != u"O"_s) {
        required = {1, 4, 2, 126};
    }
    return NextPosition(field, mode, valid, required, valid ? next : position);
}

// False means the field's contents are refused. The checks also work on the window: they show
// descriptions, bring text into stored form, fill in defaults and may empty or change a related
// field. ShowDescriptions calls this for stored values as well, so a new side effect in a case it
// covers also happens when a record is loaded. A field without a case that is no auction group
// passes.
bool TProdMut::CheckField(int field, int &next)
{
    const QString text = GetFieldText(field);
    const bool blank = text.trimmed().isEmpty();
    bool valid = true;
    switch (field) {
    case 1:
        next = EnterProductNumber();
        break;
    case 2:
        if (blank) {
            SetFieldDescription(2, QString());
            break;
        }
        valid = Lookup(2, TableIdVBNPROD, {StoredVbnNumber(text)}, 3);
        // Only a changed number is applied, because ApplyVbnProduct replaces the description, the
        // sort codes with their values and the extra sortings. Passing through the field unchanged
        // must not undo what the user entered there.
        if (valid && text != m_lastVbn) {
            ApplyVbnProduct();
            const QString application = GetVbnProductApplicationCode(Tables().GetTable(TableIdVBNPROD), text).trimmed();
            // The application code picks the VAT tariff: "0" gives "0", "1" gives "L" and "2"
            // gives "H". Any other code leaves field 25 as it stands.
            if (application == u"0"_s) {
                SetFieldText(25, u"0"_s);
            } else if (application == u"1"_s) {
                SetFieldText(25, u"L"_s);
            } else if (application == u"2"_s) {
                SetFieldText(25, u"H"_s);
            }
            m_lastVbn = text;
        }
        break;
    case 3:
    case 31:
        valid = !blank;
        break;
    case 4:
        valid = blank || Lookup(4, TableIdKEUZE, {u"PRDSOORT"_s, text}, 3);
        if (blank) {
            SetFieldDescription(4, QString());
        }
        break;
    case 8:
    case 9:
    case 10:
    case 11:
        // The characteristic of a value stands eight fields further on: field 8 is checked against
        // the code in 16, field 11 against the one in 19.
        valid = CheckSortValue(field, GetFieldText(field + 8), 0, QLatin1Char(' '), 0);
        break;
    case 12:
    case 23:
    case 125:
        FormatDecimals(field);
        break;
    case 123:
    case 124: {
        FormatDecimals(field);
        const int other = field == 123 ? 124 : 123;
        // The two minimum prices exclude each other, and the one just entered wins. The limit
        // 0.0005 is half of the third decimal, so an amount that would round to 0.000 counts as
        // empty. FormatDecimals runs first, so an entered zero is already blank and leaves the
        // other price alone.
        if (!GetFieldText(field).trimmed().isEmpty() && GetFieldFloat(other) >= 0.0005) {
            LogGreen(field == 123 ? u"Minimumprijzen doordraai en retour leverancier niet beiden toegestaan. "
                                      "Minimumprijs (retour leverancier) wordt nu leeggemaakt."_s
                                  : u"Minimumprijzen doordraai en retour leverancier niet beiden toegestaan. "
                                      "Minimumprijs (doordraai) wordt nu leeggemaakt."_s,
                     10);
            SetFieldText(other, QString());
        }
        break;
    }
    case 5:
    case 6:
    case 13:
    case 118:
        if (TTblCtrl *embedded = EmbeddedTable(field)) {
            valid = embedded->MayLeave();
        }
        break;
    case 15:
        if (!StartsLikeNumber(text.trimmed())) {
            SetFieldText(15, QString());
        }
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        valid = blank || Lookup(field, TableIdSRTKM, {text}, 2);
        if (blank) {
            SetFieldDescription(field, QString());
        }
        ColourSortCodes();
        break;
    case 20:
        valid = CheckSortValue(20, u"S98"_s, 3, QLatin1Char(' '), 2);
        break;
    case 21:
        valid = blank || Lookup(21, TableIdRELATIE, {PadLeft(text.trimmed(), 6, QLatin1Char(' '))}, 3);
        if (blank) {
            SetFieldDescription(21, QString());
        }
        break;
    case 24:
        valid = text.startsWith(QLatin1Char('J')) || text.startsWith(QLatin1Char('N'));
        break;
    case 25:
        if (blank) {
            // A blank tariff takes the default from the settings. The lookup here only shows its
            // description; its result does not decide whether the field may be left.
            SetFieldText(25, GetProductVatTariff(Tables().GetTable(TableIdINSTEL)));
            Lookup(25, TableIdBTWTRF, {GetFieldText(25)}, 2);
        } else {
            valid = Lookup(25, TableIdBTWTRF, {text}, 2);
        }
        break;
    case 26:
    case 27:
    case 28:
    case 29:
        valid = CheckStockField(field);
        break;
    case 32:
        valid = blank || Lookup(32, TableIdREGCD, {text}, 3);
        if (blank) {
            SetFieldDescription(32, QString());
        }
        break;
    case 40:
        if (StartsLikeNumber(text.trimmed())) {
            const double value = TextToFloat(text);
            SetFieldText(40, value == 0 ? QString() : FormatFixed(value, Model().Row(40).width, 0));
        }
        break;
    case 41:
    case 42:
        valid = blank || Lookup(field, TableIdETIKS, {field == 41 ? u"PRODETIKET"_s : u"PRODSTICKR"_s, text}, 3);
        if (blank) {
            SetFieldDescription(field, QString());
        }
        break;
    case 45:
    case 46:
    case 47:
        valid = CheckSortValue(field, field == 45 ? u"P01"_s : field == 46 ? u"P02"_s : u"P03"_s, 3,
                               QLatin1Char('0'), 1);
        break;
    case 48:
    case 49:
        valid = CheckSortValue(field, field == 48 ? u"K01"_s : u"K02"_s, 0, QLatin1Char(' '), 0);
        break;
    case 54:
        valid = blank || Lookup(54, TableIdOMZREK, {text}, 2);
        if (blank) {
            SetFieldDescription(54, QString());
        }
        break;
    case 71:
    case 72:
    case 73:
    case 74:
    case 87:
    case 88:
        valid = blank || Lookup(field, TableIdFOTO, {text}, 2);
        if (blank) {
            SetFieldDescription(field, QString());
        }
        break;
    case 75:
        // Field 75 can be "J" only while 76 is "J": here it falls back to "N", and leaving 76 with
        // anything else sets 75 back as well.
        if (text.trimmed() == u"J"_s && GetFieldText(76).trimmed() != u"J"_s) {
            SetFieldText(75, u"N"_s);
            QApplication::beep();
            valid = false;
        }
        break;
    case 76:
        if (text.trimmed() != u"J"_s) {
            SetFieldText(75, u"N"_s);
        }
        break;
    case 85:
    case 86: {
        valid = StartsLikeNumber(text.trimmed());
        // Field 85 may not exceed field 86: with 86 at 10, entering 11 in 85 is refused, and so is
        // 9 in 86 when 85 holds 10. The comparison waits until the other field is filled, so
        // either can be entered first.
        const int other = field == 85 ? 86 : 85;
        if (valid && !GetFieldText(other).trimmed().isEmpty()) {
            const double value = TextToFloat(text);
            const double limit = GetFieldFloat(other);
            if (field == 85 && value > limit) {
                ShowGlyphMessage(3, u"Aantal karren moet kleiner dan dan het aantal voor een GP+ partij"_s,
                                 QStringList(), 10);
                valid = false;
            } else if (field == 86 && value < limit) {
                ShowGlyphMessage(3, u"Aantal karren moet groter dan dan het aantal voor een GP partij"_s,
                                 QStringList(), 10);
                valid = false;
            }
        }
        break;
    }
    case 126: {
        valid = !blank;
        if (valid) {
            const QString other = FindProductByPlainNumber(Table(), text.trimmed());
            // Finding the product itself is no conflict; only another product with the same plain
            // number refuses the code.
            if (!other.isEmpty() && other != StoredProductNumber(GetFieldText(1))) {
                ShowGlyphMessage(3, u"Deze code is al in gebruik bij product: %1."_s.arg(other.trimmed()),
                                 QStringList(), 10);
                valid = false;
            }
        }
        break;
    }
    default:
        if (IsAuctionGroupField(field)) {
            valid = CheckAuctionGroup(field);
        }
        break;
    }
    return valid;
}

// ---- the VBN product ----

bool TProdMut::SortCodesOfVbn(const QString &vbnCode)
{
    // Keeps the four codes and their mandatory marks for ColourSortCodes without touching the
    // fields. A blank or unknown VBN number clears them, so the next colouring turns neutral.
    TVbnSortCodes codes;
    const bool any = !vbnCode.trimmed().isEmpty()
                     && GetVbnProductSortCodes8(Venster.data(), Tables().GetTable(TableIdVBNSCD), vbnCode, codes);
    for (int i = 0; i < 4; ++i) {
        m_vbnCodes[std::size_t(i)] = any ? codes.codes[std::size_t(i)] : QString();
        m_vbnMandatory[std::size_t(i)] = any && codes.mandatory[std::size_t(i)];
    }
    return any;
}

// Takes the description and sort codes over from the VBN product. When it lists no codes the
// product's own four stay; when it does, each code i goes to field 16 + i and the value in 8 + i
// is emptied, because it belonged to the former code. The kept codes are refreshed before the
// colouring that compares with them. The old extra sortings are deleted from the table at once,
// not at the next save.
void TProdMut::ApplyVbnProduct()
{
    const QString vbn = GetFieldText(2);
    TDbfTb *vbnProducts = Tables().GetTable(TableIdVBNPROD);
    SetFieldText(3, TrimRightSpaces(GetVbnProductDescription(vbnProducts, vbn)));
    TVbnSortCodes codes;
    const bool any = !vbn.trimmed().isEmpty()
                     && GetVbnProductSortCodes8(Venster.data(), Tables().GetTable(TableIdVBNSCD), vbn, codes);
    if (any) {
        for (int i = 0; i < 4; ++i) {
            SetFieldText(16 + i, codes.codes[std::size_t(i)]);
            Lookup(16 + i, TableIdSRTKM, {codes.codes[std::size_t(i)]}, 2);
            SetFieldText(8 + i, QString());
            SetFieldDescription(8 + i, QString());
        }
    }
    SortCodesOfVbn(vbn);
    ColourSortCodes();
    const QString product = StoredProductNumber(GetFieldText(1));
    TDbfTb *extras = Tables().GetTable(TableIdPRDSRT);
    if (product.isEmpty() || extras == nullptr) {
        return;
    }
    DeleteProductSortOverrides(extras, product);
    // A new product has no final number yet, so only the count is shown and WriteRecord stores the
    // rows later. For an existing product the rows are brought up to date here, and the added and
    // kept ones together make the count.
    if (NewProduct()) {
        SetFieldText(37, any ? QString::number(codes.entriesAbove4) : QString());
    } else {
        int added = 0;
        int kept = 0;
        const std::array<QString, 4> own{GetFieldText(16), GetFieldText(17), GetFieldText(18), GetFieldText(19)};
        SyncProductSortOverrides(Venster.data(), extras, Tables().GetTable(TableIdVBNSCD), product, vbn, own, added,
                                 kept);
        SetFieldText(37, QString::number(added + kept));
    }
}

void TProdMut::SetSortCodeColour(int field, TColor colour)
{
    m_sortColours[std::size_t(field - 16)] = colour;
    if (TMutLabel *label = ValueLabel(field)) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, ToQColor(colour));
        label->setPalette(palette);
        label->update();
    }
}

void TProdMut::ColourSortCodes()
{
    for (int i = 0; i < 4; ++i) {
        const int field = 16 + i;
        const QString code = GetFieldText(field);
        const QString vbnCode = m_vbnCodes[std::size_t(i)];
        TColor colour = m_normalColour;
        // Codes are compared place by place, so a code that the VBN product lists at another
        // position stays neutral. Both are padded to three characters, which makes "S1" equal to a
        // stored "S1" with a trailing space.
        if (!code.trimmed().isEmpty() && !vbnCode.trimmed().isEmpty()
            && PadRight(code, 3, QLatin1Char(' ')) == PadRight(vbnCode, 3, QLatin1Char(' '))) {
            colour = m_vbnMandatory[std::size_t(i)] ? kMandatoryColour : kOptionalColour;
        }
        SetSortCodeColour(field, colour);
    }
}

TColor TProdMut::SortCodeColour(int field) const
{
    return field >= 16 && field <= 19 ? m_sortColours[std::size_t(field - 16)] : m_normalColour;
}

void TProdMut::ShowDescriptions()
{
    std::vector<int> checked{2, 4, 20, 32, 45, 46, 47, 48, 49};
    for (int field = 55; field <= 117; ++field) {
        if (IsAuctionGroupField(field)) {
            checked.push_back(field);
        }
    }
    checked.insert(checked.end(), {25, 41, 42, 54});
    for (int field : checked) {
        if (field == 2 || field == 4 || field == 20 || field == 32 || field == 25 || field == 41 || field == 42
            || field == 54 || (field >= 45 && field <= 49)) {
            // The checks show the descriptions; a stored value they would
            // refuse or reformat stays as it is.
            const QString stored = GetFieldText(field);
            // Field 2 is only looked up: its check could run ApplyVbnProduct, which would
            // overwrite the product's stored codes while they are merely being shown.
            if (field == 2) {
                if (!stored.trimmed().isEmpty()) {
                    Lookup(2, TableIdVBNPROD, {StoredVbnNumber(stored)}, 3);
                }
                continue;
            }
            // The check would fill in the default tariff; putting the blank back afterwards would
            // leave that tariff's description beside an empty field.
            if (field == 25 && stored.trimmed().isEmpty()) {
                continue;
            }
            int next = 0;
            CheckField(field, next);
            if (GetFieldText(field) != stored) {
                SetFieldText(field, stored);
            }
        } else {
            CheckAuctionGroup(field);
        }
    }
    for (int field : {71, 72, 73, 74, 87, 88}) {
        if (!GetFieldText(field).trimmed().isEmpty()) {
            Lookup(field, TableIdFOTO, {GetFieldText(field)}, 2);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const QString code = GetFieldText(16 + i);
        if (!code.trimmed().isEmpty()) {
            Lookup(16 + i, TableIdSRTKM, {code}, 2);
            if (!GetFieldText(8 + i).trimmed().isEmpty()) {
                Lookup(8 + i, TableIdSRTKMGW, {code, GetFieldText(8 + i)}, 3);
            }
        }
    }
}

// ---- the searches ----

bool TProdMut::FieldSearch(int field, int mode)
{
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(0, value->height())) : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = {0, 0, 0, 0, 0};
    auto values = [&](const char *characteristic, const QString &start) {
        return Tables().GetTable(TableIdSRTKMGW) != nullptr
               && OpenFilteredRecordSearch(TableIdSRTKMGW, point, field, start, 3, 1, none,
                                           PadRight(QString::fromUtf8(characteristic), 3, QLatin1Char(' ')), 1);
    };
    auto search = [&](int tableId, int returnField, int index = 1) {
        return Tables().GetTable(tableId) != nullptr
               && OpenRecordSearch(tableId, point, field, text, returnField, index);
    };
    switch (field) {
    case 1:
        return OpenMode() == 0
               && OpenRecordSearch(TableIdPROD, point, 1, text, 3, text.isEmpty() || StartsLikeNumber(text) ? 1 : 2);
    case 2:
        return search(TableIdVBNPROD, 3, text.isEmpty() || StartsLikeNumber(text) ? 1 : 2);
    case 4:
        return Tables().GetTable(TableIdKEUZE) != nullptr
               && OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none, u"PRDSOORT"_s, 1);
    case 8:
    case 9:
    case 10:
    case 11: {
        const QString code = GetFieldText(field + 8);
        return !code.trimmed().isEmpty() && Tables().GetTable(TableIdSRTKMGW) != nullptr
               && OpenFilteredRecordSearch(TableIdSRTKMGW, point, field, text, 3, 1, none, code, 1);
    }
    case 16:
        // "Bijwerken": the VBN product's characteristics again.
        ApplyVbnProduct();
        // ApplyVbnProduct changes the fields without going through ReceiveChoice, so the change is
        // marked here.
        Model().SetModified(true);
        return true;
    case 17:
    case 18:
    case 19:
        return search(TableIdSRTKM, 2);
    case 20:
        return values("S98", text);
    case 21:
        return Tables().GetTable(TableIdRELATIE) != nullptr
               && OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 3, StartsLikeNumber(text) ? 11 : 12,
                                           none, u"J"_s, 32);
    case 25:
        return search(TableIdBTWTRF, 2);
    case 32:
        return search(TableIdREGCD, 3);
    case 36:
    case 37:
        return OpenSubWindow(field == 36 ? 1 : 2);
    case 41:
    case 42:
        return Tables().GetTable(TableIdETIKS) != nullptr
               && OpenFilteredRecordSearch(TableIdETIKS, point, field, text, 3, 1, none,
                                           PadRight(field == 41 ? u"PRODETIKET"_s : u"PRODSTICKR"_s,
                                                    std::uint16_t(Tables().GetTable(TableIdETIKS)->FieldSize(1)),
                                                    QLatin1Char(' ')),
                                           1);
    case 45:
    case 46:
    case 47:
        return values(field == 45 ? "P01" : field == 46 ? "P02" : "P03",
                      text.isEmpty() ? text : PadLeft(text, 3, QLatin1Char('0')));
    case 48:
    case 49:
        return values(field == 48 ? "K01" : "K02", text);
    case 54:
        return search(TableIdOMZREK, 2);
    case 71:
    case 72:
    case 73:
    case 74:
    case 87:
    case 88:
        // Only a user who goes to the photos needs the folder; the list of
        // photo numbers opens all the same.
        if (GetPhotoDir(Tables().GetTable(TableIdINSTEL)).isEmpty()) {
            LogGreen(PhotoFolderMissingText(), 5);
        }
        return search(TableIdFOTO, 2);
    default:
        break;
    }
    QString auction, location;
    // The filter uses the auction and location as AuctionOfGroupField returns them, so a field of
    // VBA location "V" lists the groups kept under "A".
    if (IsAuctionGroupField(field) && AuctionOfGroupField(field, auction, location)) {
        TDbfTb *groups = Tables().GetTable(TableIdVEILGRP);
        return groups != nullptr
               && OpenFilteredRecordSearch(TableIdVEILGRP, point, field, text, 3, 3, none,
                                           PadRight(auction, std::uint16_t(groups->FieldSize(1)), QLatin1Char(' '))
                                               + location,
                                           1);
    }
    return TAlgMut::FieldSearch(field, mode);
}

TAlgTbl *TProdMut::SubWindowGrid() const
{
    auto *window = qobject_cast<TAlgChldVen *>(m_subWindow.data());
    // A window that is hidden, closing or asked to close counts as gone even while the pointer
    // still holds it. Callers can therefore take a null result as no sub-window at all.
    if (window == nullptr || !window->isVisible() || window->IsClosing()) {
        return nullptr;
    }
    auto *grid = dynamic_cast<TAlgTbl *>(window->Werker);
    return grid != nullptr && !grid->CloseRequested() ? grid : nullptr;
}

// Tells the sub-window that the record is changing and returns true when it is still open
// afterwards. Kind 1 goes with the product now shown, or with null when none is stored yet;
// BeforeDelete sends 2. HeaderChanged may close the grid, so it is asked for again and the earlier
// pointer is not used any more.
bool TProdMut::ReportToSubWindow(quint16 kind, TDbfTb *record)
{
    TAlgTbl *grid = SubWindowGrid();
    if (grid == nullptr) {
        return false;
    }
    grid->HeaderChanged(kind, record);
    if (SubWindowGrid() != nullptr) {
        return true;
    }
    m_subWindow.clear();
    m_subKind = 0;
    return false;
}

bool TProdMut::OpenSubWindow(int kind)
{
    // The compositions and extra sortings hang on the stored product; the
    // write tells an open one of the product as stored.
    if (!WriteRecord()) {
        return false;
    }
    // This is asked only after the write, because the report to the sub-window may have closed it.
    // One of the same kind that is still open comes to the front.
    if (SubWindowGrid() != nullptr && m_subKind == kind) {
        if (auto *window = qobject_cast<TAlgChldVen *>(m_subWindow.data())) {
            BringChildWindowToFront(window);
        }
        return true;
    }
    if (m_subWindow) {
        m_subWindow->close();
        m_subWindow.clear();
    }
    const QString description = GetFieldText(3).trimmed();
    const QString caption
        = (kind == 1 ? u"Productsamenstelling voor "_s : u"Aanvullende sorteringen voor "_s) + description;
    // The opened window reports a save through SubWindowSaved.
    m_subWindow = kind == 1 ? OpenProductCompositions(*this, caption) : OpenProductSortings(*this, caption);
    m_subKind = m_subWindow ? kind : 0;
    return bool(m_subWindow);
}

void TProdMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The code is taken from the second field of the chosen record, as in the lists whose first
    // field is a characteristic or group. Fields 20 and 45 to 47 keep only its end, as
    // CheckSortValue does: "005" gives "05" in field 20 and "5" in field 45.
    const QString value = table != nullptr && table->FieldCount() >= 2 ? table->GetFieldPadded(2) : keyText;
    bool description = true;
    if (field == 1) {
        SetFieldText(1, table != nullptr ? table->GetFieldPadded(1) : keyText);
        description = false;
    } else if (field == 4) {
        SetFieldText(4, value);
    } else if (field == 20) {
        SetFieldText(20, value.right(2));
    } else if (field >= 45 && field <= 47) {
        SetFieldText(field, value.right(1));
    } else if ((field >= 8 && field <= 11) || field == 41 || field == 42 || field == 48 || field == 49
               || IsAuctionGroupField(field)) {
        SetFieldText(field, value);
        // Fields 8 to 11, like field 1, get their description from the check in FieldExit below,
        // so the text from the search is not used.
        description = !(field >= 8 && field <= 11);
    } else {
        SetFieldText(field, keyText);
    }
    if (description) {
        SetFieldDescription(field, TrimRightSpaces(fieldText));
    }
    // The mark comes before FieldExit, because a choice in field 1 can load a product, and
    // LoadRecord then has the last word and clears it.
    Model().SetModified(true);
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// ---- loading, saving, deleting ----

void TProdMut::LoadRecord(TDbfTb &table)
{
    // Before anything is replaced, each embedded table has to agree to be left. The first refusal
    // puts the old number back in field 1 and ends the loading, with the shown product untouched.
    // The cultivation tab is asked only when the stock runs through cultivations.
    std::vector<int> tableFields{6, 13, 118};
    if (m_cultivations) {
        tableFields.push_back(5);
    }
    for (int field : tableFields) {
        if (TTblCtrl *embedded = EmbeddedTable(field); embedded != nullptr && !embedded->MayLeave()) {
            // The user stays with the unsaved rows of the shown product.
            SetFieldText(1, Model().CurrentKey()[0]);
            return;
        }
    }
    if (SubWindowGrid() != nullptr) {
        // The sub-window of the product shown so far hears of the product
        // that is coming; with unsaved rows kept open the window stays with
        // its product.
        TSltlArr coming;
        coming[0] = table.GetFieldPadded(1);
        // A sub-window that stays open is an obstacle only when another product is coming. Loading
        // the same product again goes on, and the grid has then heard of the record.
        if (ReportToSubWindow(1, &table)
            && StoredProductNumber(coming[0]) != StoredProductNumber(Model().CurrentKey()[0])) {
            SetFieldText(1, Model().CurrentKey()[0]);
            return;
        }
        // A save from the sub-window during the report moves the product table, as SubWindowSaved
        // seeks its own product. The coming record is therefore sought again.
        if (!Model().LocateRecord(coming)) {
            return;
        }
    }
    TAlgMut::LoadRecord(*Table());
    if (Model().CurrentKey()[0].trimmed().isEmpty()) {
        // Another window holds the product: nothing is shown.
        RememberValues();
        return;
    }
    // The VBN codes must be known before the colours are set. The figures and the VBN number are
    // remembered before ShowDescriptions runs its checks, and the modified mark is cleared last,
    // so that showing a record does not count as a change.
    SortCodesOfVbn(GetFieldText(2));
    ColourSortCodes();
    RememberValues();
    ShowDescriptions();
    Model().SetModified(false);
}

// Saves in stages: settle the number, write the record with the stock figures held back, save the
// embedded tables, then merge the figures under the product's lock. False can also come after the
// record is stored, when an embedded table refuses or the product is locked; the window then stays
// modified and a second save carries on from there. OpenSubWindow relies on this result before it
// opens a grid on the product.
bool TProdMut::WriteRecord()
{
    TDbfTb *table = Table();
    // The typed figures are set aside, because the three fields hold other values while the record
    // is written. They are put back right after the write, whether it succeeded or not.
    const QString typedStock[3] = {GetFieldText(27), GetFieldText(28), GetFieldText(40)};
    const int stockFields[3] = {27, 28, 40};
    QString number = StoredProductNumber(GetFieldText(1));
    if (number.isEmpty() || table == nullptr) {
        return false;
    }
    const bool isNew = NewProduct();
    TSltlArr key;
    key[0] = number;
    if (!isNew) {
        if (Model().LocateRecord(key)) {
            // The figures change only through the merge below.
            for (int i = 0; i < 3; ++i) {
                SetFieldText(stockFields[i], table->GetFieldPadded(stockFields[i]));
            }
        } else {
            // Without a stored record the typed figures go out with the record itself. Remembering
            // the same figures leaves the merge no difference to add.
            for (int i = 0; i < 3; ++i) {
                m_remembered[i] = TextToFloat(typedStock[i]);
            }
        }
    } else {
        // A number taken meanwhile by another workstation gives way to the
        // counter's next free number; a typed number below the counter is
        // kept when it is free.
        const QString peek = NextSequenceNumber(Venster.data(), u"PROD"_s, number, 1);
        const bool taken = ProductExists(table, number);
        // Suppose the counter gives 120. A free 50 is kept and the counter is left alone; 50
        // already in use gives way to the first free number from 120 on; 120 itself is drawn
        // through NextFreeNumber, so that the counter moves along.
        if (taken || peek.trimmed().isEmpty() || TextToFloat(number) >= TextToFloat(peek)) {
            const QString free = NextFreeNumber(taken ? QString::number(TextToFloat(peek), 'f', 0) : number.trimmed());
            if (free.isEmpty()) {
                return false;
            }
            number = free;
        }
        SetFieldText(1, number);
        if (GetFieldText(126).trimmed().isEmpty() || taken) {
            SetFieldText(126, number.trimmed());
        }
        // ApplyVbnProduct only counted the extra sortings of a new product. They are written now
        // that the number is final, and before the record, so that field 37 is stored with the
        // right count.
        if (TDbfTb *extras = Tables().GetTable(TableIdPRDSRT)) {
            int added = 0;
            int kept = 0;
            const std::array<QString, 4> own{GetFieldText(16), GetFieldText(17), GetFieldText(18), GetFieldText(19)};
            SyncProductSortOverrides(Venster.data(), extras, Tables().GetTable(TableIdVBNSCD), number,
                                     GetFieldText(2), own, added, kept);
            SetFieldText(37, added + kept > 0 ? QString::number(added + kept) : QString());
        }
        // A new record starts from the figures the number was entered with;
        // what the user typed since is added by the merge, exactly once.
        for (int i = 0; i < 3; ++i) {
            // With 0 remembered and 25 typed, the record is first written with an empty figure,
            // and the merge then brings in the 25.
            SetFieldText(stockFields[i], m_remembered[i] == 0 ? QString()
                                                              : FormatFixed(m_remembered[i],
                                                                            Model().Row(stockFields[i]).width, 0));
        }
    }
    const bool written = Model().WriteRecord();
    for (int i = 0; i < 3; ++i) {
        SetFieldText(stockFields[i], typedStock[i]);
    }
    if (!written) {
        return false;
    }
    // EnterProductNumber cleared the key of a new product; it is filled in before the embedded
    // tables save their rows.
    Model().CurrentKey()[0] = number;
    // Emptying the description ends the state of a new product. If a later step fails, the next
    // save finds an existing record and does not draw another number.
    SetFieldDescription(1, QString());
    if (!EmbeddedTables().SaveAll()) {
        // The record is stored but the figures are not merged yet. The typed and remembered values
        // both stay in the window, so the next save still sees the difference.
        Model().SetModified(true);
        return false;
    }
    Model().SetModified(false);

    TStockMergeValues merge;
    for (int i = 0; i < 3; ++i) {
        merge.remembered[i] = m_remembered[i];
        // The merge gets both sides of the user's change: 10 remembered and 15 typed means that 5
        // were added, whatever the table holds by now.
        merge.typed[i] = TextToFloat(typedStock[i]);
    }
    merge.registrationCode = GetFieldText(32);
    if (m_cultivations) {
        // With cultivation links the stock is what the cultivations hold.
        QString registration;
        QStringList codes;
        // The stock summed from the cultivations replaces the typed figure of field 27, and their
        // registration code replaces field 32. When the listing gives no result, the values in the
        // window go into the merge.
        if (ListProductCultivations(Venster.data(), Tables().GetTable(TableIdPRDTLT), number, registration, codes)) {
            double planted = 0;
            double inStock = 0;
            double sold = 0;
            SumCultivationCounts(Venster.data(), Tables().GetTable(TableIdTEELT), codes, planted, inStock, sold);
            merge.typed[0] = inStock;
            merge.registrationCode = registration;
            SetFieldText(32, registration);
        }
    }
    switch (MergeProductStockFields(Model().LockWindowId(), table, number, merge)) {
    case TStockMergeResult::Merged:
        for (int i = 0; i < 3; ++i) {
            // The merge hands back the new base. Remembering it keeps the same change from being
            // added again by the next save.
            m_remembered[i] = merge.remembered[i];
            SetFieldText(stockFields[i], merge.remembered[i] == 0
                                             ? QString()
                                             : FormatFixed(merge.remembered[i], Model().Row(stockFields[i]).width, 0));
        }
        break;
    case TStockMergeResult::Locked:
        // The lock message has been shown; the typed figures stay in the
        // window, so a second save merges them.
        Model().SetModified(true);
        return false;
    case TStockMergeResult::Failed:
        break;
    }
    if (SubWindowGrid() != nullptr) {
        TSltlArr stored;
        stored[0] = number;
        if (Model().LocateRecord(stored)) {
            ReportToSubWindow(1, table);
        }
    }
    return true;
}

bool TProdMut::MayDelete()
{
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    const QString product = StoredProductNumber(GetFieldText(1));
    // A number that is blank or has no stored record cannot be referred to, so the list is not
    // checked. Otherwise CheckReferences decides over the tables in kDeleteReferences.
    if (product.isEmpty()) {
        return true;
    }
    TSltlArr key;
    key[0] = product;
    if (!Model().LocateRecord(key)) {
        return true;
    }
    TStrList pairs;
    ParseReferenceList(QString::fromLatin1(kDeleteReferences), pairs);
    return CheckReferences(Venster.data(), product, pairs);
}

void TProdMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    // A sub-window may still save its rows before they go with the product.
    ReportToSubWindow(2, Table());
    // The extra sortings and compositions go before the product itself, so no rows stay behind
    // under a number that a later product could get. A table this installation does not have is
    // passed over.
    if (!keyValues.empty()) {
        const QString product = keyValues[0];
        if (TDbfTb *extras = Tables().GetTable(TableIdPRDSRT)) {
            DeleteProductSortOverrides(extras, product);
        }
        if (TDbfTb *components = Tables().GetTable(TableIdPRDSS)) {
            const int previous = components->SetIndexNr(1);
            const QString key[1] = {product};
            components->BlankRecordsWithKey(key, TKeyFields{1, 1});
            components->SetIndexNr(previous);
        }
    }
    TAlgMut::BeforeDelete(keyValues, keyFields);
}

// A range that starts at field 1 takes the product number away, so the sub-window is told first,
// while the old values still stand. What was remembered is reset for any range: with m_lastVbn
// empty, the same VBN number entered again is applied anew, and with the stock base at zero no
// figures of the former product reach a merge.
void TProdMut::ClearFields(int first, int last)
{
    if (first <= 1) {
        // The product leaves the window, its sub-window with it.
        ReportToSubWindow(1, nullptr);
    }
    TAlgMut::ClearFields(first, last);
    m_lastVbn.clear();
    for (double &value : m_remembered) {
        value = 0;
    }
    m_rememberedMinimum.clear();
    m_vbnCodes.fill(QString());
    m_vbnMandatory.fill(false);
    for (int field = 16; field <= 19; ++field) {
        SetSortCodeColour(field, m_normalColour);
    }
}

// Stores the count after a sub-window has saved: kind 1 writes the compositions to field 36 and
// their price to field 12, any other kind writes the extra sortings to field 37. The counts are
// taken from the stored rows, not from the grid. A product that no longer exists is passed over.
void TProdMut::SubWindowSaved(int kind, const QString &product)
{
    TDbfTb *table = Table();
    const QString number = StoredProductNumber(product);
    if (table == nullptr || number.isEmpty()) {
        return;
    }
    // The counts belong to the product whose rows were saved, also when the
    // window has moved on to another one (field 1 then holds that one's
    // number); only a product still shown is shown again.
    const bool shown = number == StoredProductNumber(GetFieldText(1));
    TSltlArr key;
    key[0] = number;
    if (!Model().LocateRecord(key)) {
        return;
    }
    try {
        if (kind == 1) {
            int count = 0;
            double sum = 0;
            if (TDbfTb *lines = Tables().GetTable(TableIdPRDSS)) {
                const int previous = lines->SetIndexNr(1);
                const QString first[1] = {number};
                // The result of the search is not needed: when the product has no lines the table
                // stands at another product or at the end, the loop does not start, and count and
                // sum stay 0.
                lines->FindKeyFields(first, TKeyFields{1, 1});
                for (; !lines->Eof() && lines->GetFieldPadded(1) == number; lines->Next()) {
                    ++count;
                    // Every line counts, but only those with "O" in field 7 add to the sum. Two
                    // such lines of 2 x 0.350 and 3 x 0.100 give 1.000 for field 12.
                    if (lines->GetFieldPadded(7).trimmed() == u"O"_s) {
                        sum += StoredNumber(lines, 4) * StoredNumber(lines, 6);
                    }
                }
                lines->SetIndexNr(previous);
            }
            Model().LocateRecord(key);
            table->EditWithRetry(5000);
            table->SetFieldText(36, FormatFixed(count, table->FieldSize(36), 0));
            table->Post();
            table->EditWithRetry(5000);
            table->SetFieldText(12, FormatFixed(sum, table->FieldSize(12), 3));
            table->Post();
        } else {
            int count = 0;
            if (TDbfTb *extras = Tables().GetTable(TableIdPRDSRT)) {
                QStringList codes, values;
                ListProductSortOverrides(extras, number, codes, values, true);
                count = int(codes.size());
            }
            Model().LocateRecord(key);
            table->EditWithRetry(5000);
            table->SetFieldText(37, FormatFixed(count, table->FieldSize(37), 0));
            table->Post();
        }
    } catch (const std::exception &) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList(), 10);
        return;
    }
    if (!shown) {
        return;
    }
    std::vector<int> fields;
    for (int field = 1; field <= Model().TableFieldCount(); ++field) {
        fields.push_back(field);
    }
    ReloadFields(fields);
    // The record was saved before the sub-window opened: the stored figures
    // are the base of the next merge.
    RememberValues();
    Model().SetModified(false);
}

// Fills only the empty places, so a grid installed earlier is kept. It has to run before the first
// product window is built, because Build falls back to plain rows for a missing grid. Binding the
// class lets a window be made from a request by the name "TProdMut", with the request's fields
// passed on in the constructor's order.
void BindProductWindowClasses()
{
    // The product's own grids: the cultivation links on the tab "Teelten"
    // and the auction groups.
    TProductWindowServices services = SetProductWindowServices({});
    if (!services.cultivationTable) {
        services.cultivationTable = TblCtrlClass<TPrdTltTbl>();
    }
    if (!services.auctionGroupTable) {
        services.auctionGroupTable = TblCtrlClass<TPrdVgTbl>();
    }
    SetProductWindowServices(std::move(services));
    BindEditClass(u"TProdMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TProdMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
