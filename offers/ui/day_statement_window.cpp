/*
 * Corrects one batch of the day statements together with its sales, sortings and crops, each in a
 * grid on its own tab. The window's fields name the batch: Lot() gathers them, and the grids ask
 * for it through OwnerLot() whenever they load, save or delete. A grid locks its batch before it
 * reads, and tells the window through Shown whether that worked. Changes in the sales grid flow
 * back at once into the batch totals on the window, before anything is saved. Saving a grid hands
 * its full list of rows to the save function of that detail table and then loads it again.
 */
#include "offers/ui/day_statement_window.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/relation.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QSet>

#include <algorithm>
#include <span>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY
constexpr int kLotNumber = 1;
// Together with the batch number this is the key of a batch. The window fills it with the current
// company itself; the user does not type it.
constexpr int kLotCompany = 43;
// The tab fields.
constexpr int kBuyersTab = 22;
constexpr int kSortingsTab = 23;
constexpr int kCropsTab = 54;
// DAGBUY: relation, administration number, price, packages, pieces per
// package, turnover.
constexpr int kRelation = 3;
constexpr int kAdmin = 6;
// Fields 4, 8 and 9 stand in two columns of the sales grid. The first column is the one edited,
// the second keeps the figures that the batch totals already include; see RecalculateRow.
constexpr int kBuyerPrice = 4;
constexpr int kPackages = 8;
constexpr int kPerPackage = 9;
constexpr int kTurnover = 5;
// The relation name column of the buyers.
constexpr int kNameColumn = 2;

}  // namespace

// ---- TDgAfsMut ---------------------------------------------------------------------------

TDgAfsMut::TDgAfsMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                     const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor cannot return a failure, so a window that could not be built closes itself
    // here.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)))
        Venster->close();
}

// The steps depend on each other: tables first, then the field lists and tabs, then Initialise,
// and only after that widths, layout and buttons. A false from here makes the constructor close
// the window.
bool TDgAfsMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                      const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdDAGSCD),
                     TTableSpec(TableIdDAGTLT), TTableSpec(TableIdRELATIE), TTableSpec(TableIdSRTKM),
                     TTableSpec(TableIdTEELT), TTableSpec(TableIdPROD), TTableSpec(TableIdVBNPROD),
                     TTableSpec(TableIdFUST), TTableSpec(TableIdKWAL), TTableSpec(TableIdVEILING),
                     TTableSpec(TableIdLOCATIE), TTableSpec(TableIdSRTKMGW), TTableSpec(TableIdBEDRFLOC)}) ||
        Tables().GetTable(TableIdDAGPTY) == nullptr)
        return false;
    SetMainFields({1, 2, 3, 4, 5, 6, 20, 25, 10, 17, 21, 36, 9, 7, 26, 19, 53, 27, 8});
    SetRightColumnFields({11, 13, 42, 14, 15, 16, 32, 33, 34, 35, 47, 48, 40, 41, 37, 38, 39, 62, 63, 64});
    AddTableTab(u"Verkoop"_s, kBuyersTab, TblCtrlClass<TDgBuyTbl>(), 8);
    AddTableTab(u"Sorteringen"_s, kSortingsTab, TblCtrlClass<TDgScdTbl>(), 8);
    AddTableTab(u"Teelten"_s, kCropsTab, TblCtrlClass<TDgTltTbl>(), 8);
    AddTab(u"Fotoreferenties"_s, {57, 58, 59, 60, 61}, QLatin1Char(' '), 0);
    AddTab(u"Referenties"_s, {55, 56, 65}, QLatin1Char(' '), 0);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true))
        return false;
    for (const auto &[field, width] : std::initializer_list<std::pair<int, int>>{
             {4, 12}, {6, 20}, {9, 20}, {10, 20}, {17, 20}, {20, 20}, {21, 20}, {25, 30}})
        SetDescriptionWidth(field, width);
    for (const auto &[field, factor] : std::initializer_list<std::pair<int, double>>{
             {2, 1.2}, {19, 1.2}, {20, 1.2}, {26, 1.2}, {37, 1.2}, {38, 1.2}, {39, 1.2}, {9, 2.0}, {18, 0.5},
             {21, 1.6}, {27, 0.6}}) {
        // Skips a field that the window does not hold; field 18, for one, stands in none of the
        // lists above.
        if (Model().IsField(field))
            Model().Row(field).widthFactor = factor;
    }
    if (!LayoutFields(top, left))
        return false;
    AddSearchButtons({1, 6, 10, 17, 20, 21, 25, 32, 33, 34, 35, 53});
    SetFieldHint(9, u"Prijsinstrument - Keuze uit: 'A' = Administratief / 'B' = Bem. Buro / 'K' = Klok / Leeg Laten"_s);
    // Moves rows from the place LayoutFields gave them, so it has to come after the layout.
    ArrangeFields();
    // Outside open mode 0 the caller names the batch by two key values and it is shown at once.
    // LoadRecord reads the record on which LocateRecord left the table, so nothing may move the
    // table in between.
    if (openMode != 0 && keyValues.size() >= 2) {
        const QString key[2] = {keyValues.value(0), keyValues.value(1)};
        if (LocateRecord(key))
            LoadRecord(*Table());
    }
    EnterField(1);
    return true;
}

// Built from the window's fields and not from the stored record, so a changed auction or date that
// is not saved yet already counts for the grids.
TDayStatementLot TDgAfsMut::Lot()
{
    TStrList fields;
    for (int field : {1, 6, 12, 20, 43})
        fields.Put(field, GetFieldText(field));
    return TDayStatementLot::FromFields(fields);
}

// Returns the position of the field to go to, which is not the field number; returning the field's
// own position keeps the cursor there. The window's own checks come first, and TAlgMut::FieldExit
// is reached only when they pass.
int TDgAfsMut::FieldExit(int field, int mode)
{
    // Lot() reads this field, so it is filled before anything below can ask for the batch.
    SetFieldText(kLotCompany, CurrentCompanyNumber);
    if (field == 1) {
        // The window corrects the batches there are; it makes none.
        TDbfTb *batches = Tables().GetTable(TableIdDAGPTY);
        const QString number = GetFieldText(1);
        bool known = false;
        if (batches != nullptr && !IsBlank(number)) {
            TIndexScope scope(*batches, 1);
            // The key runs company first, then number, each padded to the width of its field,
            // because the stored values are compared at full width.
            const QString key[2] = {PadRight(CurrentCompanyNumber.trimmed(), std::uint16_t(batches->FieldWidth(43)), QLatin1Char(' ')),
                                    PadRight(number.trimmed(), std::uint16_t(batches->FieldWidth(1)), QLatin1Char(' '))};
            // The number of the found record is compared as well, so that only the exact batch
            // number counts as known.
            known = batches->FindKeyFields(key, TKeyFields{2, 43, 1}) && batches->GetFieldPadded(1) == key[1];
        }
        // A blank number ends here too, so field 1 cannot be left without an existing batch.
        if (!known) {
            SetFieldText(1, QString());
            return Model().PositionOf(1);
        }
        const int next = TAlgMut::FieldExit(1, mode);
        // A plain step forward becomes a step of four positions: in the order given in Build, from
        // field 1 to field 5, past 2, 3 and 4. Where TAlgMut::FieldExit answers anything else, its
        // answer stands.
        return mode == 1 && next == Model().PositionOf(1) + 1 ? Model().PositionOf(1) + 4 : next;
    }
    if (field == 4 && !IsBlank(GetFieldText(4))) {
        // The selections go by field 12: it follows the sale date.
        QString date = GetFieldText(4);
        // NormalizeDateText rewrites the text in place. A text it cannot read is cleared and the
        // cursor stays, so field 12 is never derived from a bad date.
        if (!NormalizeDateText(date)) {
            SetFieldText(4, QString());
            return Model().PositionOf(4);
        }
        SetFieldText(4, date);
        SetFieldText(12, DateTextToYmd(date));
        SetFieldDescription(4, DayNameText(date));
    }
    if (field == 5 && !IsBlank(GetFieldText(5)))
        SetFieldText(5, NormalizeTimeText(GetFieldText(5)));
    // A code of another table: found, with its description, or refused.
    auto known = [this](int field, int tableId, std::vector<std::pair<int, QString>> key, int description) {
        // Pads each key part to the width of its own field and looks it up, with the description
        // going to the label beside the field. The key has one or two parts. A table that is not
        // open counts as a refusal.
        TDbfTb *table = Tables().GetTable(tableId);
        if (table == nullptr)
            return false;
        std::vector<QString> values;
        for (const auto &[keyField, value] : key)
            values.push_back(PadRight(value.trimmed(), std::uint16_t(table->FieldWidth(keyField)), QLatin1Char(' ')));
        const TKeyFields fields = key.size() == 1 ? TKeyFields{1, key[0].first}
                                                  : TKeyFields{2, key[0].first, key[1].first};
        return LookupDescription(values, fields, tableId, DescriptionLabel(field), description);
    };
    const QString text = GetFieldText(field);
    // These codes may be left blank; only a filled one is checked.
    if (!IsBlank(text)) {
        bool valid = true;
        switch (field) {
        case 6:
            valid = known(6, TableIdVEILING, {{1, text}}, 2);
            break;
        case 20:
            // A location code is only unique within its auction, so the auction of field 6 is the
            // first part of the key.
            valid = known(20, TableIdLOCATIE, {{1, GetFieldText(6)}, {2, text}}, 3);
            break;
        case 21:
            valid = known(21, TableIdKWAL, {{1, text}}, 2);
            break;
        case 53: {
            // Location numbers stand right-aligned.
            TDbfTb *locations = Tables().GetTable(TableIdBEDRFLOC);
            // The helper above pads on the right, which would not match these numbers, so the key
            // is built here. In a field four wide, "7" becomes three spaces and a 7.
            const QString location =
                locations ? PadLeft(text.trimmed(), std::uint16_t(locations->FieldWidth(2)), QLatin1Char(' ')) : text;
            valid = locations != nullptr;
            if (valid) {
                const QString key[2] = {
                    PadRight(CurrentCompanyNumber.trimmed(), std::uint16_t(locations->FieldWidth(1)), QLatin1Char(' ')),
                    location};
                valid = LookupDescription(key, TKeyFields{2, 1, 2}, TableIdBEDRFLOC, DescriptionLabel(53), 3);
            }
            // The aligned form is written back only after it was found; a refused entry stays as
            // the user typed it.
            if (valid)
                SetFieldText(53, location);
            break;
        }
        case 32:
        case 33:
        case 34:
        case 35:
            // The value is looked up under the code that stands four fields earlier: field 32
            // under field 28, field 35 under field 31.
            valid = known(field, TableIdSRTKMGW, {{1, GetFieldText(field - 4)}, {2, text}}, 3);
            break;
        // An unknown code in fields 10, 17 and 25 is not refused: valid stays true, the
        // description says that it is unknown and the cursor may go on.
        case 10: {
            const QString description = GetVbnProductDescription(Tables().GetTable(TableIdVBNPROD), text).trimmed();
            SetFieldDescription(10, description.isEmpty() ? u"<<Onbekend Product>>"_s : description);
            break;
        }
        case 17: {
            const QString description = GetFustDescription(Tables().GetTable(TableIdFUST), text).trimmed();
            SetFieldDescription(17, description.isEmpty() ? u"<<Onbekend Fust>>"_s : description);
            break;
        }
        case 25: {
            const QString description = GetProductDescription(Tables().GetTable(TableIdPROD), text).trimmed();
            SetFieldDescription(25, description.isEmpty() ? u"<<Onbekend Product>>"_s : description);
            break;
        }
        default:
            break;
        }
        // The text is kept, so the user can correct it instead of typing it again.
        if (!valid)
            return Model().PositionOf(field);
    }
    // Stands outside the check for blank text on purpose: emptying the field has to clear its
    // description too.
    if (field == 9) {
        const QString instrument = GetFieldText(9).trimmed().toUpper();
        if (!instrument.isEmpty() && instrument != u"A"_s && instrument != u"B"_s && instrument != u"K"_s) {
            SetFieldText(9, QString());
            QApplication::beep();
            return Model().PositionOf(9);
        }
        SetFieldDescription(9, instrument == u"A"_s   ? u"Administratief"_s
                               : instrument == u"B"_s ? u"Bem. Buro"_s
                               : instrument == u"K"_s ? u"Klok"_s
                                                      : QString());
    }
    const int next = TAlgMut::FieldExit(field, mode);
    // Field 8 is the last of the main fields, so the next position begins the right-hand column.
    // Five positions instead of one pass over its first four fields, 11, 13, 42 and 14, of which
    // the first three are totals filled by SetLotTotals.
    return field == 8 && mode == 1 && next == Model().PositionOf(8) + 1 ? Model().PositionOf(8) + 5 : next;
}

bool TDgAfsMut::FieldSearch(int field, int mode)
{
    // Done before the text is read below, so in this mode the search opens without a starting
    // text.
    if (mode == 1)
        SetFieldText(field, QString());
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(0, 0)) : QPoint();
    const QString text = GetFieldText(field).trimmed();
    // Filter values stand padded to the filtered field's width.
    auto padded = [this](int tableId, int filterField, const QString &value) {
        TDbfTb *table = Tables().GetTable(tableId);
        return table != nullptr ? PadRight(value.trimmed(), std::uint16_t(table->FieldWidth(filterField)), QLatin1Char(' '))
                                : value;
    };
    const std::span<const quint16> none;
    switch (field) {
    case 1:
        if (OpenMode() != 0)
            return false;
        return OpenFilteredRecordSearch(TableIdDAGPTY, point, field, text, 2, 1, none,
                                        padded(TableIdDAGPTY, kLotCompany, CurrentCompanyNumber), kLotCompany);
    case 6:
        return OpenFilteredRecordSearch(TableIdVEILING, point, field, text, 2, 1, none, u"J"_s, 8);
    case 10:
        return OpenRecordSearch(TableIdVBNPROD, point, field, text, 3, 1);
    case 17:
        return OpenRecordSearch(TableIdFUST, point, field, text, 2, 1);
    case 20:
        // Only the locations of the auction in field 6 are offered, the same ones that FieldExit
        // accepts.
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, field, text, 3, 1, none,
                                        padded(TableIdLOCATIE, 1, GetFieldText(6)), 1);
    case 21:
        return OpenRecordSearch(TableIdKWAL, point, field, text, 2, 1);
    case 25:
        // The active products (field 39 "J"), by number (index 1) when the
        // text starts like one, else by name (index 5).
        return OpenFilteredRecordSearch(TableIdPROD, point, field, text, 3,
                                        text.isEmpty() || StartsLikeNumber(text) ? 1 : 5, none, u"J"_s, 39);
    case 32:
    case 33:
    case 34:
    case 35:
        // Narrowed by the code four fields earlier, with the same pairing as in FieldExit.
        return OpenFilteredRecordSearch(TableIdSRTKMGW, point, field, text, 3, 1, none,
                                        padded(TableIdSRTKMGW, 1, GetFieldText(field - 4)), 1);
    case 53:
        return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, field, text, 3, 1, none,
                                        padded(TableIdBEDRFLOC, 1, CurrentCompanyNumber), 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

// The tag is the field number that FieldSearch gave to the search. The value is taken from the
// chosen record itself and not from keyText, because for some tables the field stores only the
// second part of the key.
void TDgAfsMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (!Model().IsField(tag) || table == nullptr) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The key of a sorting value, a company location and an auction centre
    // begins with its owner's code; the field holds the second part.
    const bool secondPart = tag == 20 || tag == 53 || (tag >= 32 && tag <= 35);
    TAlgMut::ReceiveChoice(sender, table, tag, table->GetFieldPadded(secondPart ? 2 : 1), fieldText.trimmed());
}

// Puts small groups of fields from the right-hand column on the lines of fields 7, 26 and 19, side
// by side. With one column there is no room beside those lines, so nothing moves.
void TDgAfsMut::ArrangeFields()
{
    if (!Layout().twoColumns)
        return;
    const std::pair<int, std::vector<int>> lines[] = {{7, {40, 41}}, {26, {37, 38, 39}}, {19, {62, 63, 64}}};
    for (const auto &[lineField, fields] : lines) {
        TMutLabel *line = ValueLabel(lineField);
        if (line == nullptr)
            continue;
        // Minus one means that no field of the group has been placed yet.
        int right = -1;
        for (int field : fields) {
            TMutLabel *value = ValueLabel(field);
            // Positions can be compared only within the same parent. The group stops here, as each
            // later field is placed against the one before it.
            if (value == nullptr || value->parentWidget() != line->parentWidget())
                break;
            QLabel *prompt = PromptLabel(field);
            const int promptX = prompt != nullptr ? prompt->x() : value->x();
            // The first keeps its place in the right-hand column; each next
            // one stands right of the one before.
            const int dx = right < 0 ? 0 : right + 10 - promptX;
            // Example: the previous field ends at 520 and this prompt starts at 400, so the row
            // moves 520 + 10 - 400 = 130 to the right. Vertically it moves by the difference
            // between the two lines.
            MoveFieldRow(field, dx, line->y() - value->y());
            QLabel *description = DescriptionLabel(field);
            // Measured after the move. A description with no width is left out, so it does not
            // push the next field away.
            right = std::max(value->geometry().right(),
                             description != nullptr && description->width() > 0 ? description->geometry().right() : 0);
        }
    }
}

// Both checks guard the link between window and grids: no batch is replaced while a grid holds
// changes the user wants to keep, and no batch is shown without its details.
void TDgAfsMut::LoadRecord(TDbfTb &table)
{
    for (int field : {kBuyersTab, kSortingsTab, kCropsTab}) {
        // Asked before anything is loaded, so a refusal leaves the window and its grids on the
        // batch they had.
        TTblCtrl *detail = EmbeddedTable(field);
        if (detail != nullptr && detail->Modified && !detail->MayLeave())
            return;
    }
    TAlgMut::LoadRecord(table);
    // A table whose batch another window holds did not load: the batch is
    // not shown here.
    for (int field : {kBuyersTab, kSortingsTab, kCropsTab}) {
        auto *detail = dynamic_cast<TDgDetailTbl *>(EmbeddedTable(field));
        // Shown is cleared by TDgDetailTbl::LoadRows when the lock or the reading failed.
        if (detail != nullptr && !detail->Shown) {
            ClearFields(1, Model().RowCount() - 1);
            return;
        }
    }
}

bool TDgAfsMut::WriteRecord()
{
    // Set again here, so that the record is stored under the current company even when no field
    // was left before the save.
    SetFieldText(kLotCompany, CurrentCompanyNumber);
    return TAlgMut::WriteRecord();
}

void TDgAfsMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    // The details go first, while the window's fields still name the batch they belong to.
    BlankDayStatementDetails(Tables().GetTable(TableIdDAGBUY), Tables().GetTable(TableIdDAGSCD),
                             Tables().GetTable(TableIdDAGTLT), Lot());
    TAlgMut::BeforeDelete(keyValues, keyFields);
}

// Called by the sales grid after a row was recalculated. Only the fields on the window change; no
// record is written here.
void TDgAfsMut::SetLotTotals(const TDayStatementLotTotals &totals)
{
    auto width = [this](int field) { return Table() ? Table()->FieldWidth(field) : 10; };
    SetFieldText(11, FormatFixed(totals.pieces, width(11), 0));
    SetFieldText(13, FormatFixed(totals.packages, width(13), 0));
    // This one is already text, so it is not formatted again.
    SetFieldText(42, totals.ownAveragePrice);
    SetFieldText(15, FormatFixed(totals.turnover, width(15), 2));
}

// ---- the detail tables -----------------------------------------------------------------

TDgDetailTbl::TDgDetailTbl(const TTblCtrlArgs &args, int tableId, const char *lockPrefix,
                           std::vector<int> columnFields, int shownColumns, QString saveQuestion, int &rightEdge)
    : TTblCtrl(args)
    , m_tableId(tableId)
    , m_searchField(tableId == TableIdDAGBUY ? kRelation : 2)
    , m_searchTableId(tableId == TableIdDAGBUY   ? TableIdRELATIE
                      : tableId == TableIdDAGSCD ? TableIdSRTKM
                                                 : TableIdTEELT)
    , m_lockPrefix(lockPrefix)
    , m_columnFields(std::move(columnFields))
    , m_shownColumns(shownColumns)
    , m_saveQuestion(std::move(saveQuestion))
{
    // Opens the detail table only when the shared set does not have it yet. Each next step runs
    // only if the one before succeeded, and a failure in any of them clears Shown.
    bool ok = BrowseTables().GetTable(tableId) != nullptr ||
              OpenDbfTbls(Venster.data(), {TTableSpec(tableId)}, false, BrowseTables());
    ok = ok && Initialise(tableId, args.colourScheme, args.keyValues, VisibleRowCount(), args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok)
        Shown = false;
}

bool TDgDetailTbl::DefineColumns()
{
    ColumnCount = SetColumnFields(m_columnFields);
    // Columns beyond this count still carry data. The sales grid has 25 columns and shows 15;
    // among the others are the second copies of fields 8, 9 and 4.
    ShownColumns = m_shownColumns;
    FixedColumns = 1;
    TStrList descriptions, pictures;
    if (!InitTblArrays(m_tableId, descriptions, pictures))
        return false;
    // The buyers' relation name: shown only, as wide as RELATIE field 3.
    if (m_tableId == TableIdDAGBUY) {
        TDbfTb *relations = BrowseTables().GetTable(TableIdRELATIE);
        ColumnCaptions.Put(kNameColumn, u"Relatienaam"_s);
        Grid.SetColumnEditable(kNameColumn, false);
        Grid.SetColumnWidth(kNameColumn, relations ? relations->FieldWidth(3) : 30);
    }
    // No search button on a grid that may not save; CellSearch refuses in the same case.
    if (MaySave)
        AddColumnButtons({m_searchField}, {u"Zoeken"_s}, u"Z"_s);
    return true;
}

bool TDgDetailTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave || column != SearchColumn())
        return false;
    if (mode == 1)
        SetCell(column, row, QString());
    const QString text = GetCell(column, row).trimmed();
    TTblLabel *label = Label(column, row);
    // The search opens just under the cell.
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    TBrowseSearchArguments arguments;
    // Relations by number, or by search code when a text is typed.
    if (m_searchTableId == TableIdRELATIE && !text.isEmpty() && !StartsLikeNumber(text))
        arguments.indexNr = 2;
    // The column goes along as the tag, which tells ReceiveChoice where the chosen value belongs.
    return OpenRecordSearch(m_searchTableId, point, arguments, text, column);
}

void TDgDetailTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                                 const QString &fieldText)
{
    // The padded first field of the chosen record is the value for the cell; keyText serves only
    // when no table came with the choice.
    TTblCtrl::ReceiveChoice(sender, table, tag, table != nullptr ? table->GetFieldPadded(1) : keyText, fieldText);
}

void TDgDetailTbl::SetSaveQuestion() { SaveQuestion = m_saveQuestion; }

TDayStatementLot TDgDetailTbl::OwnerLot() const
{
    // The live fields of the window come first. Only a grid outside such a window falls back on
    // the key values it was opened with.
    auto *owner = Venster ? dynamic_cast<TDgAfsMut *>(Venster->Werker) : nullptr;
    return owner != nullptr ? owner->Lot() : TDayStatementLot::FromFields(KeyValues());
}

// Locks the batch, reads its rows into m_rows and lets the grid draw from there. False means that
// the batch could not be locked or read, and leaves the grid empty with Shown cleared.
bool TDgDetailTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    m_rows.clear();
    const TDayStatementLot lot = OwnerLot();
    // Without a batch there is nothing to lock or read; an empty grid is a good result.
    if (IsBlank(lot.batchNumber))
        return true;
    // Each kind of grid has its own prefix, so the three grids of one window can hold the same
    // batch number without getting in each other's way.
    const QString prefix = QString::fromLatin1(m_lockPrefix);
    if (LockWindowId() != 0)
        LockTableItem(LockWindowId(), prefix, kLockReleasePrefix, false);
    TDbfTb *table = BrowseTables().GetTable(m_tableId);
    // The order matters: the rows are read only once the lock is held, so no other window holding
    // to the same lock can change them afterwards.
    if (table == nullptr || !LockItem(prefix + lot.batchNumber.trimmed()) || !LoadList(*table, m_rows)) {
        Shown = false;
        return false;
    }
    Shown = true;
    ClearBuffers();
    if (BufferFiles) {
        // The counter is shared because the source below goes on being called after this method
        // has returned. Each call delivers one row of m_rows, so that list must stay as it is
        // until the next load.
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([this, next](TTblTmpFiles &files) {
            if (*next >= m_rows.size())
                return false;
            const TStrList &row = m_rows[(*next)++];
            files.ClearBuffer();
            for (int column = 0; column < ColumnCount && column < int(m_columnFields.size()); ++column) {
                const int field = m_columnFields[std::size_t(column)];
                // Column field 0 has no field in the table. For the sales it is the relation name,
                // read from the place one past the last field: with 23 fields, place 24.
                if (field > 0)
                    files.SetBufferColumn(column, row.Get(field));
                else if (column == kNameColumn && m_tableId == TableIdDAGBUY)
                    files.SetBufferColumn(column, row.Get(BrowseTables().GetTable(m_tableId)->FieldCount() + 1));
            }
            return true;
        });
    }
    FillVisibleRows();
    // LoadRecord of the window asks about changes by this flag, so freshly loaded rows must not
    // count as changed.
    Modified = false;
    return true;
}

// Turns the grid back into rows by field number, the form that the save functions take.
std::vector<TStrList> TDgDetailTbl::GridRows()
{
    std::vector<TStrList> rows;
    // Rows that were not scrolled to may still wait in the source; without this they would be
    // missing from the saved list.
    FetchAllRows();
    // Every row is read through this spare row, so the visible rows keep their contents. It is
    // cleared at the end.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TStrList row;
        QSet<int> taken;
        for (int column = 0; column < ColumnCount && column < int(m_columnFields.size()); ++column) {
            const int field = m_columnFields[std::size_t(column)];
            // A field shown twice: the first column is the one edited.
            if (field > 0 && !taken.contains(field)) {
                row.Put(field, GetCell(column, scratch));
                taken.insert(field);
            }
        }
        rows.push_back(std::move(row));
    }
    GridRow(scratch)->Clear();
    return rows;
}

bool TDgDetailTbl::SaveAll()
{
    const TDayStatementLot lot = OwnerLot();
    TDbfTb *table = BrowseTables().GetTable(m_tableId);
    // Without a batch or a table there is nothing to save under. The flag is cleared so that the
    // grid does not hold up leaving.
    if (IsBlank(lot.batchNumber) || table == nullptr) {
        Modified = false;
        return true;
    }
    std::vector<TStrList> rows = GridRows();
    QString failure;
    // On failure the rows and the Modified flag stay as they are, so the user can correct the
    // input and save again.
    if (!SaveList(*table, rows, failure)) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList{failure}, 0);
        return false;
    }
    // Reading again renews what the grid remembers of the stored records, which the next save of
    // sales or crops is given, and clears Modified.
    LoadRows();
    return true;
}

// ---- TDgBuyTbl -------------------------------------------------------------------------

TDgBuyTbl::TDgBuyTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDgDetailTbl(args, TableIdDAGBUY, kBuyerLockPrefix,
                   {3, 6, 0, 8, 9, 4, 5, 2, 7, 16, 17, 23, 18, 19, 20, 1, 8, 9, 4, 10, 11, 12, 13, 14, 15}, 15,
                   u"Wijzigingen in Dagafschriften Verkoop"_s, rightEdge)
{
    // When the base constructor failed, the columns may not exist, so no hint can be set.
    if (!Shown)
        return;
    const int relation = ColumnOf(kRelation);
    ColumnHints.Put(relation, ColumnHints.Get(relation) + u" ... "_s + u"[Tab] = Zoeken"_s + u" ... "_s +
                                  u"[Enter] op Leeg = Hele Regel Wissen"_s);
}

bool TDgBuyTbl::LoadList(TDbfTb &table, std::vector<TStrList> &rows)
{
    // m_loadedKeys is filled here and handed back in SaveList, so the save knows which records the
    // grid started from. A load therefore has to come before a save.
    return LoadDayStatementBuyerRows(table, BrowseTables().GetTable(TableIdRELATIE), OwnerLot(), rows, m_loadedKeys);
}

bool TDgBuyTbl::SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure)
{
    return SaveDayStatementBuyerRows(table, OwnerLot(), rows, m_loadedKeys, &failure);
}

// Brings the row's turnover and the batch totals up to date after a change. The second copies of
// packages, pieces and price are what the totals already include. Example: the copy says 10
// packages and the user types 12; both go to RecalculateBuyerRow, after which the copy becomes 12.
// Leaving the cell again then finds no difference and counts nothing twice.
void TDgBuyTbl::RecalculateRow(int row)
{
    auto *owner = Venster ? dynamic_cast<TDgAfsMut *>(Venster->Werker) : nullptr;
    if (owner == nullptr)
        return;
    // Copy 0 is the edited column, copy 1 the accepted one; a missing column counts as zero.
    auto value = [this, row](int field, int copy) {
        const std::vector<int> columns = ColumnsOfField(field);
        return copy < int(columns.size()) ? TextToFloat(GetCell(columns[std::size_t(copy)], row)) : 0.0;
    };
    const TBuyerRowFigures accepted{value(kPackages, 1), value(kPerPackage, 1), value(kBuyerPrice, 1)};
    const TBuyerRowFigures edited{value(kPackages, 0), value(kPerPackage, 0), value(kBuyerPrice, 0)};
    if (accepted.packages == edited.packages && accepted.perPackage == edited.perPackage &&
        accepted.price == edited.price)
        return;
    // Starts from the totals now on the window, so changes in several rows add up before anything
    // is saved.
    TDayStatementLotTotals totals{owner->GetFieldFloat(11), owner->GetFieldFloat(13), owner->GetFieldFloat(15), QString()};
    const double turnover = RecalculateBuyerRow(accepted, edited, totals);
    SetCell(ColumnOf(kTurnover), row, FormatFixed(turnover, ColumnWidth(ColumnOf(kTurnover)), 2));
    owner->SetLotTotals(totals);
    // Must come last: from here on the new figures count as included in the totals.
    for (int field : {kPackages, kPerPackage, kBuyerPrice}) {
        const std::vector<int> columns = ColumnsOfField(field);
        if (columns.size() >= 2)
            SetCell(columns[1], row, GetCell(columns[0], row));
    }
}

// Relation and administration number fill each other in, depending on which of the two was left. A
// refusal returns false with the same cell as the next one.
bool TDgBuyTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const TDayStatementLot lot = OwnerLot();
    if (field == kRelation && !IsBlank(GetCell(column, row))) {
        // A buyer (mark "J") with a number at the batch's auction.
        TDbfTb *relations = BrowseTables().GetTable(TableIdRELATIE);
        // Relation numbers stand right-aligned.
        const QString relation = relations ? PadLeft(GetCell(column, row).trimmed(),
                                                     std::uint16_t(relations->FieldWidth(1)), QLatin1Char(' '))
                                           : GetCell(column, row);
        SetCell(column, row, relation);
        // The number stays empty both for a relation that is no buyer and for a buyer without a
        // number at this auction, so one check below refuses both.
        const QString number = GetRelationField(relations, relation, 30).trimmed() == u"J"_s
                                   ? GetRelationAdminNumber(relations, relation, lot.auctionCode, false)
                                   : QString();
        if (IsBlank(number)) {
            nextColumn = column;
            nextRow = row;
            return false;
        }
        SetCell(ColumnOf(kAdmin), row, number);
        SetCell(kNameColumn, row, GetRelationName(relations, relation));
    }
    if (field == kAdmin && !IsBlank(GetCell(column, row))) {
        const QString relation =
            BuyerOfAdminNumber(BrowseTables().GetTable(TableIdRELATIE), lot.auctionCode, GetCell(column, row));
        // The relation is cleared along with the refusal, so the row does not keep a buyer that
        // does not belong to the number.
        if (relation.isEmpty()) {
            SetCell(ColumnOf(kRelation), row, QString());
            nextColumn = column;
            nextRow = row;
            return false;
        }
        SetCell(ColumnOf(kRelation), row, relation);
    }
    // Rounded before RecalculateRow reads it, so the totals count the price as shown: 0.128 counts
    // as 0.13.
    if (field == kBuyerPrice && !IsBlank(GetCell(column, row)))
        SetCell(column, row, FormatFixed(TextToFloat(GetCell(column, row)), ColumnWidth(column), 2));
    // Packages without a number of pieces count as one piece each; a blank would make the row
    // count as zero pieces.
    if (field == kPerPackage && IsBlank(GetCell(column, row)) && !IsBlank(GetCell(ColumnOf(kPackages), row)))
        SetCell(column, row, u"1"_s);
    if (field == kPackages || field == kPerPackage || field == kBuyerPrice)
        RecalculateRow(row);
    return TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
}

// Blanks the stored sales records at once, without waiting for a save, and then empties the grid.
void TDgBuyTbl::DeleteAll()
{
    BlankDayStatementDetails(BrowseTables().GetTable(TableIdDAGBUY), nullptr, nullptr, OwnerLot());
    Reset();
}

// ---- TDgScdTbl, TDgTltTbl ------------------------------------------------------------------

TDgScdTbl::TDgScdTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDgDetailTbl(args, TableIdDAGSCD, kSortingLockPrefix, {2, 3, 4, 1}, 2,
                   u"Wijzigingen in Dagafschriften Sorteringen"_s, rightEdge)
{
}

bool TDgScdTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // A blank code is allowed; a filled one must exist, or the cursor stays in the cell.
    if (ColumnField.Get(column) == 2 && !IsBlank(GetCell(column, row)) &&
        !SortCharacteristicExists(BrowseTables().GetTable(TableIdSRTKM), GetCell(column, row))) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    return TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
}

// Replaces the hint of the code column by the description of the code in the current row, so the
// hint changes from row to row. A blank code gets the general hint back.
void TDgScdTbl::EnterCell()
{
    const int code = ColumnOf(2);
    // The code column may be absent and the current row may lie outside the visible rows; reading
    // the cell needs both to be in range.
    if (code >= 0 && code < m_columnHints.size() && CurrentRow >= 1 && CurrentRow <= VisibleRows) {
        const QString value = GetCell(code, CurrentRow);
        m_columnHints[code] =
            IsBlank(value) ? ColumnHints.Get(code)
                           : GetSortCharacteristicDescription(BrowseTables().GetTable(TableIdSRTKM), value).trimmed() +
                                 u" ... "_s + u"[Tab] = Zoeken"_s + u" ... "_s + u"[Enter] op Leeg = Hele Regel Wissen"_s;
    }
    // Comes after the hint is set, so that the base class works with the text of this row.
    TDgDetailTbl::EnterCell();
}

bool TDgScdTbl::LoadList(TDbfTb &table, std::vector<TStrList> &rows)
{
    // The sortings are found by batch number alone, while sales and crops take the whole batch
    // identity.
    return LoadDayStatementSortingRows(table, OwnerLot().batchNumber, rows);
}

bool TDgScdTbl::SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure)
{
    return SaveDayStatementSortingRows(table, OwnerLot().batchNumber, rows, &failure);
}

void TDgScdTbl::DeleteAll()
{
    BlankDayStatementDetails(nullptr, BrowseTables().GetTable(TableIdDAGSCD), nullptr, OwnerLot());
    Reset();
}

TDgTltTbl::TDgTltTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDgDetailTbl(args, TableIdDAGTLT, kCropLockPrefix, {2, 3, 4, 1}, 3, u"Wijzigingen in Dagafschriften Teelten"_s,
                   rightEdge)
{
}

// Checks the crop code in field 2 and the number in field 4. Blank cells pass, and the other
// columns are not checked here.
bool TDgTltTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row);
    bool valid = true;
    if (field == 2 && !IsBlank(text)) {
        TDbfTb *crops = BrowseTables().GetTable(TableIdTEELT);
        valid = crops != nullptr;
        if (valid) {
            TIndexScope scope(*crops, 1);
            const QString key[1] = {PadRight(text.trimmed(), std::uint16_t(crops->FieldWidth(1)), QLatin1Char(' '))};
            // The found record must carry exactly this code; a near match is refused.
            valid = crops->FindKeyFields(key, TKeyFields{1, 1}) && crops->GetFieldPadded(1) == key[0];
        }
    } else if (field == 4 && !IsBlank(text)) {
        bool number = false;
        const double amount = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
        valid = number;
        if (number)
            SetCell(column, row, FormatFixed(amount, ColumnWidth(column), 2));
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    return TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
}

bool TDgTltTbl::LoadList(TDbfTb &table, std::vector<TStrList> &rows)
{
    // As with the sales, the codes remembered here go back to the save, so a load has to come
    // first.
    return LoadDayStatementCropRows(table, OwnerLot(), rows, m_loadedCodes);
}

bool TDgTltTbl::SaveList(TDbfTb &table, std::vector<TStrList> &rows, QString &failure)
{
    return SaveDayStatementCropRows(table, OwnerLot(), rows, m_loadedCodes, &failure);
}

void TDgTltTbl::DeleteAll()
{
    BlankDayStatementDetails(nullptr, nullptr, BrowseTables().GetTable(TableIdDAGTLT), OwnerLot());
    Reset();
}

// Ties the class name to its constructor, so that the window can be opened by name. It has to run
// before the first such request.
void BindDayStatementWindowClass()
{
    BindEditClass(u"TDgAfsMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDgAfsMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                             request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
