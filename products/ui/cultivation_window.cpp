/*
 * Edits one cultivation record and, in the phase layout, its grid of dated phases. The package
 * switch is read once when the window is made and settles the recipe, the tab and the required
 * fields. Typed text passes through FieldExit, which checks it, books changed counts against the
 * ones LoadRecord remembered and answers with the next position. The grid knows its owner by field
 * 19, the company, and field 1, the code; it locks that pair before reading and at save time
 * compares the loaded dates with its rows.
 */
#include "products/ui/cultivation_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/package_switches.h"
#include "products/cultivations.h"
#include "products/product.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"

#include <QCursor>

using namespace Qt::StringLiterals;

namespace {

// Stands for the phase tab among the field numbers: DeclareTabs adds the tab under it and
// FieldExit finds the grid by it.
constexpr int kPhaseTabField = 24;
// The columns of the phase grid: start date, surface, and the hidden key.
constexpr int kDateColumn = 0;
constexpr int kSurfaceColumn = 1;
constexpr int kKeyColumn = 2;

bool PhaseLayoutSwitch() { return IsPackageSwitchOn(nullptr, 15); }

TSimpleMasterRecipe CultivationRecipe(bool phases, bool forOneRecord)
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdTEELT;
    r.tables = {TTableSpec(TableIdTEELT), TTableSpec(TableIdPROD), TTableSpec(TableIdTLTFASE),
                TTableSpec(TableIdBEDRFLOC), TTableSpec(TableIdPRDTLT)};
    // The order counts: FieldExit moves to the position after the current one, so field 18 follows
    // the code in the phase layout and field 20 does so in the planting layout. Field 19, the
    // company, is in neither list.
    r.positions = phases ? std::vector<int>{1, 18, 20, 21, 22, 23, 2, 3, 4, 5, 15, 16, 17, 25}
                         : std::vector<int>{1, 20, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 25};
    r.descriptionWidths = {{23, 35}};
    if (!forOneRecord) {
        r.searchButtons = {18, 21, 22, 23};
    }
    r.newRecordText = u"(nieuwe Teelt)"_s;
    return r;
}

bool BlankOrNumber(const QString &text) { return IsBlank(text) || StartsLikeNumber(text); }

} // namespace

// ---- the phase grid ----

TTltFTbl::TTltFTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdTLTFASE, {3, 4, 5}, {19, 1}, u"Teeltfasen"_s)
{
}

bool TTltFTbl::DefineColumns()
{
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    // The "yyyymmdd" key travels with the row unseen.
    ShownColumns = 2;
    return true;
}

void TTltFTbl::SetSaveQuestion() { SaveQuestion = u"Wijzigingen in Teeltfasen"_s; }

bool TTltFTbl::LoadRows()
{
    const TStrList &owner = KeyValues();
    // The window's earlier phase lock goes first, by its prefix, so that stepping to another
    // cultivation does not keep the former one locked.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), u"TLTFTBL:"_s, kLockReleasePrefix, false);
    }
    // A new cultivation has no code yet and takes no lock. For the texts 01 and R12 the item is
    // TLTFTBL:01R12; when it cannot be had, the grid is emptied.
    if (!IsBlank(owner.Get(1)) && !LockItem(u"TLTFTBL:"_s + owner.Get(19) + owner.Get(1))) {
        Reset();
        return false;
    }
    const bool loaded = TDetailTblCtrl::LoadRows();
    // The start dates the save deletes when their rows are gone.
    m_loadedKeys.clear();
    if (loaded && !IsBlank(owner.Get(1)) && !IsBlank(owner.Get(19))) {
        // Read from the table and not from the rows on screen: when a phase moves from 20240301 to
        // 20240308, the old date stays in this list without a row, and the save removes its
        // record.
        LoadCultivationPhases(BrowseTables().GetTable(TableIdTLTFASE), owner.Get(19), owner.Get(1), m_loadedKeys);
    }
    return loaded;
}

bool TTltFTbl::SaveAll()
{
    const TStrList &owner = KeyValues();
    // Without a company or a code there is no key to store phases under; the grid then counts as
    // unmodified.
    if (IsBlank(owner.Get(1)) || IsBlank(owner.Get(19))) {
        Modified = false;
        return true;
    }
    // A phase without a surface is not kept: the phase save passes over it,
    // so a record stored for it goes.
    std::vector<TCultivationPhaseRow> rows;
    // Rows not fetched yet would be missing from `rows`, and the save would take their dates for
    // removed ones and delete them.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back({GetCell(kDateColumn, scratch), GetCell(kSurfaceColumn, scratch)});
    }
    GridRow(scratch)->Clear();
    // Needs the dates as they were loaded; the reload that follows renews m_loadedKeys, so a
    // second save compares with what this one stored.
    SaveCultivationPhases(BrowseTables().GetTable(TableIdTLTFASE), owner.Get(19), owner.Get(1), rows, m_loadedKeys);
    // Shown again as stored, in the order of the start dates.
    LoadRows();
    return true;
}

// The base class sets the next cell; the checks here give the answer. A date lives in two cells,
// the text the user sees and the hidden key.
bool TTltFTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    if (column == kDateColumn) {
        QString date = GetCell(column, row);
        if (IsBlank(date)) {
            SetCell(kKeyColumn, row, QString());
            return true;
        }
        if (!NormalizeDateText(date)) {
            SetCell(column, row, QString());
            return false;
        }
        SetCell(column, row, date);
        SetCell(kKeyColumn, row, DateTextToYmd(date));
        return true;
    }
    if (column == kSurfaceColumn) {
        return BlankOrNumber(GetCell(column, row));
    }
    return true;
}

bool TTltFTbl::CellSearch(int column, int row, int)
{
    if (column != kDateColumn) {
        return false;
    }
    const QString text = IsBlank(GetCell(column, row)) ? DateToText(10, QDateToDateTime(ProgramToday())) : GetCell(column, row);
    return OpenCalendar(this, QCursor::pos(), column, text,
                        [this, row](QObject *, TDbfTb *, int, const QString &date, const QString &) {
                            SetCell(kDateColumn, row, date);
                            Modified = true;
                            int nextColumn = 0, nextRow = 0;
                            // A chosen date takes the same path as a typed one, since CellExit is
                            // what fills the hidden key from the date.
                            CellExit(kDateColumn, row, 2, nextColumn, nextRow);
                        });
}

// ---- the cultivation window ----

TTeeltMut::TTeeltMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode,
                     const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner), m_phaseLayout(PhaseLayoutSwitch())
{
    if (!Build(CultivationRecipe(m_phaseLayout, openMode != 0), maker, top, left, openMode, caption, keyValues,
               kindWord, std::move(onChosen))) {
        Venster->close();
        return;
    }
    if (openMode == 0) {
        SetFieldHint(1, u"Regels zonder code worden niet bewaard"_s);
    }
}

void TTeeltMut::DeclareTabs()
{
    if (m_phaseLayout) {
        AddTableTab(u"Teeltfasen"_s, kPhaseTabField, TblCtrlClass<TTltFTbl>(), 6);
    }
}

// Reads the screen, so the text just typed is already in the result. Fields 2, 3, 4 and 5 are
// planted, stock, sold and lost, in that member order.
TCultivationCounts TTeeltMut::Counts()
{
    return {TextToFloat(GetFieldText(2)), TextToFloat(GetFieldText(3)), TextToFloat(GetFieldText(4)),
            TextToFloat(GetFieldText(5))};
}

void TTeeltMut::ShowCounts(const TCultivationCounts &counts)
{
    const int width = Table() != nullptr ? Table()->FieldSize(3) : 8;
    auto whole = [width](double value) {
        return IsZeroValue(value) ? QString() : FormatFixed(double(RoundToInteger(value)), width, 0);
    };
    SetFieldText(3, whole(counts.stock));
    SetFieldText(5, whole(counts.lost));
}

// Fills a blank company only, so a record that already has one keeps it. The location and product
// checks call it first.
void TTeeltMut::FillCompany()
{
    if (IsBlank(GetFieldText(19))) {
        SetFieldText(19, CurrentCompanyNumber);
    }
}

// An invalid field offers its own position again, a valid one the next. NextPosition also gets the
// required fields, so a blank location is left to it although case 18 lets blanks pass.
int TTeeltMut::FieldExit(int field, int mode)
{
    bool valid = true;
    const QString text = GetFieldText(field);
    switch (field) {
    case 1:
        valid = ExitKeyField();
        break;
    case 2:
        valid = BlankOrNumber(text);
        break;
    case 3:
        valid = IsBlank(text) || (StartsLikeNumber(text) && CheckCultivationStock(Counts()));
        break;
    case 4: {
        if (IsBlank(text)) {
            break;
        }
        if (!StartsLikeNumber(text)) {
            valid = false;
            break;
        }
        TCultivationCounts counts = Counts();
        const double sold = TextToFloat(text);
        // Leaving the field without a change must not bring up the question. m_sold is the loaded
        // count, or 0 after ClearFields.
        if (std::abs(sold - m_sold) < kValueTolerance) {
            break;
        }
        const int answer =
            ShowChoiceWindow(this, 1, u"Mutatie in aantal verkochte planten!"_s,
                             u"Waar wilt u het verschil naar toe boeken?"_s, u"Uitval"_s, u"Voorraad"_s, 0,
                             {u"U heeft het aantal verkochte planten aangepast"_s});
        // With 40 remembered and 50 typed, the difference of 10 is booked to stock when the second
        // button is chosen and to the lost count otherwise. A text as answer means a refusal: the
        // other counts stay as they are.
        valid = ApplyCultivationSoldChange(counts, sold, m_sold, answer == kChoiceSecond).isEmpty();
        if (valid) {
            ShowCounts(counts);
        }
        break;
    }
    case 5: {
        if (IsBlank(text)) {
            break;
        }
        if (!StartsLikeNumber(text)) {
            valid = false;
            break;
        }
        TCultivationCounts counts = Counts();
        const double lost = TextToFloat(text);
        valid = ApplyCultivationLostChange(counts, lost, m_lost).isEmpty();
        if (valid) {
            counts.lost = lost;
            ShowCounts(counts);
        }
        break;
    }
    case 18: {
        if (IsBlank(text)) {
            break;
        }
        FillCompany();
        TDbfTb *locations = Tables().GetTable(TableIdBEDRFLOC);
        valid = false;
        if (locations != nullptr) {
            TIndexScope scope(*locations, 1);
            // The key must have the padding of the stored fields: the company is filled up at the
            // right, the location at the left, so 7 in a field of four becomes three blanks and a
            // 7.
            const QString key[2] = {
                PadRight(TrimRightSpaces(GetFieldText(19)), std::uint16_t(locations->FieldSize(1)), QLatin1Char(' ')),
                PadLeft(text.trimmed(), std::uint16_t(locations->FieldSize(2)), QLatin1Char(' '))};
            valid = locations->FindKeyValues(key);
        }
        break;
    }
    case 21:
    case 22: {
        if (IsBlank(text)) {
            break;
        }
        QString date = text;
        valid = NormalizeDateText(date);
        SetFieldText(field, valid ? date : QString());
        break;
    }
    case 23: {
        // Cleared first so that a blank or unknown number does not keep the former product's
        // description.
        SetFieldDescription(23, QString());
        if (IsBlank(text)) {
            break;
        }
        FillCompany();
        const QString product = StoredProductNumber(text);
        valid = !product.isEmpty() && ProductExists(Tables().GetTable(TableIdPROD), product);
        if (valid) {
            SetFieldText(23, product);
            SetFieldDescription(23, GetProductDescription(Tables().GetTable(TableIdPROD), product));
        }
        break;
    }
    case kPhaseTabField: {
        TTblCtrl *tab = EmbeddedTable(kPhaseTabField);
        valid = tab == nullptr || tab->ValidateCurrentCell();
        break;
    }
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    const std::vector<int> required = m_phaseLayout ? std::vector<int>{1, 18} : std::vector<int>{1};
    return NextPosition(field, mode, valid, required, valid ? position + 1 : position);
}

bool TTeeltMut::FieldSearch(int field, int mode)
{
    const QString text = GetFieldText(field).trimmed();
    switch (field) {
    case 18: {
        if (mode == 1) {
            SetFieldText(18, QString());
        }
        TDbfTb *locations = Tables().GetTable(TableIdBEDRFLOC);
        const QString company = locations != nullptr
                                    ? PadRight(CurrentCompanyNumber, std::uint16_t(locations->FieldSize(1)),
                                               QLatin1Char(' '))
                                    : CurrentCompanyNumber;
        const quint16 none[5] = {0, 0, 0, 0, 0};
        return OpenFilteredRecordSearch(TableIdBEDRFLOC, SearchPoint(18), 18, text, 3, 1, none, company, 1);
    }
    case 21:
    case 22:
        return OpenCalendar(this, SearchPoint(field), field, IsBlank(text) ? DateToText(10, QDateToDateTime(ProgramToday())) : text,
                            [this, field](QObject *, TDbfTb *, int, const QString &date, const QString &) {
                                TakeChoice(field, date, QString(), true);
                            });
    case 23:
        if (mode == 1) {
            SetFieldText(23, QString());
        }
        return OpenRecordSearch(TableIdPROD, SearchPoint(23), 23, text, 3, StartsLikeNumber(text) ? 1 : 2);
    case 1:
        return TSimpleMasterMut::FieldSearch(field, mode);
    default:
        return false;
    }
}

void TTeeltMut::LoadRecord(TDbfTb &table)
{
    TSimpleMasterMut::LoadRecord(table);
    // FieldExit measures typed counts against these two, so they are read after the base class has
    // filled the fields.
    m_sold = TextToFloat(GetFieldText(4));
    m_lost = TextToFloat(GetFieldText(5));
    if (!IsBlank(GetFieldText(23))) {
        SetFieldDescription(23, GetProductDescription(Tables().GetTable(TableIdPROD), GetFieldText(23)));
    }
}

bool TTeeltMut::WriteRecord()
{
    // The links are touched after the record itself was written, so a failed write leaves them
    // with the flag they had.
    if (!TSimpleMasterMut::WriteRecord()) {
        return false;
    }
    // The product links carry the cultivation's search flag.
    UpdateCultivationLinks(nullptr, Tables().GetTable(TableIdPRDTLT), GetFieldText(1), GetFieldText(25));
    return true;
}

void TTeeltMut::ClearFields(int first, int last)
{
    // A cleared record counts from zero: 30 sold in a new cultivation is a change of 30. The range
    // of fields cleared does not matter.
    TSimpleMasterMut::ClearFields(first, last);
    m_sold = 0;
    m_lost = 0;
}
