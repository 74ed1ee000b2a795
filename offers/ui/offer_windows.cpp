/*
 * Builds the two windows in which an offer is edited: a form for the offer header and a grid for
 * its lines. Leaving a field or cell normalises and checks its text and decides where the cursor
 * goes next, while a value picked in a search window comes back through ReceiveChoice and passes
 * the same check as typed text. Saving the grid stores the header first, because a new offer gets
 * its final number there, and then every line through the line store under the resulting key. The
 * grid finds its cells by field number, so the column list must be defined before anything reads
 * or writes a row. The price and characteristics windows are opened from the grid and report back
 * through a callback, and LinesClosed brings the stored header values back into the form.
 */
#include "offers/ui/offer_windows.h"

#include "core/app_services.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/trade_rules.h"
#include "core/ui/window_helpers.h"
#include "logistics/currencies.h"
#include "masters/company.h"
#include "offers/offer_lines.h"
#include "offers/offer_tables.h"
#include "offers/ui/offer_detail_windows.h"
#include "products/packaging.h"
#include "products/product.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace lf = offer_line_f;
namespace hf = offer_header_f;

namespace {

// These only need to differ from 0, the value of m_searchSource outside a menu choice. CellSearch
// tests for the reference lines alone; the products value simply falls through to the normal
// product search.
constexpr int kSourceProducts = 10;
constexpr int kSourceReferenceLines = 11;
constexpr quint16 kNone[5] = {0, 0, 0, 0, 0};

// The shown columns without a buyers' group, and with one.
const std::vector<int> kColumns24 = {2, 3, 4, 19, 20, 21, 5, 6, 7, 8, 9, 10, 16, 11, 12, 13, 22, 14, 15, 26, 27, 28, 30, 29};
// The position in the list is the grid column, the number is the field. The lists differ only in
// fields 23 and 24 behind 22, so field 14 is column 17 without a group and column 19 with one.
// Look columns up with ColumnOf instead of fixing their index.
const std::vector<int> kColumns26 = {2, 3, 4, 19, 20, 21, 5, 6, 7, 8, 9, 10, 16, 11, 12, 13, 22, 23, 24, 14, 15, 26, 27, 28, 30, 29};

// The first text is the heading of the message, the other three are passed as its detail lines, so
// the sentence must keep running on across the four entries.
const QString kAcknowledgedInfo[4] = {
    u"Deze regel is reeds verstuurd naar FlorEcom. Indien de regel verwijderd"_s,
    u"moet worden dient u de kolom 'Regel Verwijderen na Verzenden' op 'Ja'"_s,
    u"te zetten. Wanneer de aanbieding opnieuw verzonden wordt, wordt de regel"_s,
    u"automatisch verwijderd en ook bij FlorEcom doorgegeven als zijnde verwijderd."_s,
};

// Blank text stays blank here, so an empty cell is not turned into a formatted number. Other text
// is shown without decimals, right for the width of the column it goes to.
QString Whole(const QString &text, int width)
{
    return IsBlank(text) ? QString() : FormatFixed(TextToFloat(text), width, 0);
}

// Looks a code up in one list of the choice table, with list name and code both padded to their
// field widths to fit the key. The record found is compared again with what was asked, the code
// without regard to case. False also means that the table could not be opened, and the description
// is written only on success.
bool ChoiceCode(const QString &list, const QString &code, QString *description = nullptr)
{
    TDbList tables;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdKEUZE)}, false, tables))
        return false;
    TDbfTb &t = *tables.GetTable(TableIdKEUZE);
    t.SetIndexNr(1);
    const QString listKey = PadRight(list, std::uint16_t(t.FieldWidth(1)), QLatin1Char(' '));
    const QString codeKey = PadRight(code.trimmed(), std::uint16_t(t.FieldWidth(2)), QLatin1Char(' '));
    if (!t.FindKeyFields(std::array<QString, 2>{listKey, codeKey}, TKeyFields{2, 1, 2}) || t.GetFieldPadded(1) != listKey ||
        t.GetFieldText(2).trimmed().toUpper() != code.trimmed().toUpper())
        return false;
    if (description)
        *description = t.GetFieldText(3).trimmed();
    return true;
}

// The cart type of a typed text: a code when it starts like a number, else
// the entry whose field 4 is the text.
QString CartTypeCode(const QString &text)
{
    // A text that starts like a number is tried as a code only and never falls back to the
    // description. An empty result means that nothing matched, which CellExit answers with a beep.
    if (StartsLikeNumber(text))
        return ChoiceCode(u"KARTYPE "_s, text) ? text.trimmed() : QString();
    return FindChoiceCodeByField4(nullptr, u"KARTYPE "_s, text.trimmed()).trimmed();
}

} // namespace

// ---- the lines window ------------------------------------------------------------------

TAnbdrTbl::TAnbdrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
                     const QString &caption, quint16 kindWord, const QStringList &header, TBrowseChosen onClosed)
    : TAlgTbl(owner), m_header(header)
{
    // The key comes from m_header, which the initialiser list has already filled. The steps below
    // are chained through ok, so each one runs only when those before it succeeded.
    m_store = std::make_unique<TOfferLineStore>(OfferKey());
    bool ok = OpenTables({TTableSpec(TableIdAANBR), TTableSpec(TableIdAANB), TTableSpec(TableIdAANBRS),
                          TTableSpec(TableIdAANBRPR), TTableSpec(TableIdPROD), TTableSpec(TableIdFUST),
                          TTableSpec(TableIdVALUTA), TTableSpec(TableIdKEUZE), TTableSpec(TableIdFUSTBEL),
                          TTableSpec(TableIdPRDSRT), TTableSpec(TableIdPAKKET)}) &&
              Initialise(maker, tableId, std::move(onClosed), header, 20, 2, kindWord, caption, colourScheme);
    if (ok) {
        m_searchMenu = new QMenu(Venster.data());
        // The menu actions run SearchSource, which calls CellSearch again with mode 5. That mode
        // keeps an empty product cell from opening this menu a second time.
        m_searchMenu->addAction(u"Produkten"_s, this, [this] { SearchSource(kSourceProducts); });
        m_searchMenu->addAction(u"Aanbiedingsregels"_s, this, [this] { SearchSource(kSourceReferenceLines); });
        ok = DefineColumns() && ShowWindow(top, left);
    }
    // One workstation at a time in the lines of an offer.
    ok = ok && LockItem(u"AANBIED:"_s + OfferKey());
    // The rows are read only once the lock is held, so an offer whose lines are locked elsewhere
    // is never loaded for editing here.
    if (ok) {
        ShowOfferLabels();
        ok = LoadRows();
    }
    // A constructor cannot return a failure, so a window that could not be set up closes its
    // tables and then itself. Venster is tested because the failure may have come before there was
    // a window.
    if (!ok) {
        BrowseTables().CloseAll();
        if (Venster)
            Venster->close();
        return;
    }
    FillVisibleRows();
    CurrentColumn = ColumnOf(lf::kProduct);
    CurrentRow = 1;
    EnterCell();
}

TAnbdrTbl::~TAnbdrTbl() = default;

// The key is nine characters: the company filled with blanks on the right to three, the number
// filled on the left to six. Company "12" with number "345" gives "12 " followed by "   345". The
// same text names the lock and the line store, so all of them must change together when the number
// does.
QString TAnbdrTbl::OfferKey() const
{
    return PadRight(m_header.Get(hf::kCompany).trimmed(), 3, QLatin1Char(' ')) +
           PadLeft(m_header.Get(hf::kNumber).trimmed(), 6, QLatin1Char(' '));
}

// Besides the column set, this decides how a product is applied to a line and whether a blank
// trade channel becomes D or C.
bool TAnbdrTbl::BuyersGroup() const
{
    return !IsBlank(m_header.Get(hf::kBuyersGroup));
}

// Gives the first column that holds the field, or -1 when there is none. The hidden columns are
// found too, as are the three copies of earlier values, which have numbers of their own above
// kFieldCount.
int TAnbdrTbl::ColumnOf(int field) const
{
    const auto it = std::find(m_fields.begin(), m_fields.end(), field);
    return it == m_fields.end() ? -1 : int(it - m_fields.begin());
}

// Lays out the shown columns, then the hidden ones, then three copies of earlier values. Both
// variants come to 33 columns: 24 shown, 6 hidden and 3 copies, or 26, 4 and 3. The fields left
// out of the shown list must stay in the hidden one, as RowAt collects a line from the columns
// alone.
bool TAnbdrTbl::DefineColumns()
{
    const std::vector<int> &shown = BuyersGroup() ? kColumns26 : kColumns24;
    m_fields = shown;
    std::vector<int> hidden = BuyersGroup() ? std::vector<int>{25, 1, 17, 18} : std::vector<int>{23, 24, 25, 1, 17, 18};
    for (int field : hidden)
        m_fields.push_back(field);
    // Two lists of equal length are made. The grid gets the real field numbers 4, 9 and 3 for the
    // copies, while m_fields gets marks of their own, so that ColumnOf can tell a copy from the
    // column it was taken from. The order of the three must be the same in both lists.
    std::vector<int> columnFields = m_fields;
    for (int copy : {4, 9, 3})
        columnFields.push_back(copy);
    m_fields.push_back(kPreviousDescription);
    m_fields.push_back(kPreviousPackaging);
    m_fields.push_back(kPreviousProduct);
    ColumnCount = SetColumnFields(columnFields);
    ShownColumns = int(shown.size());
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdAANBR, descriptions, pictures))
        return false;
    for (int field : {5, 7, 11, 16})
        ColumnWidthFactor.Put(ColumnOf(field), 1.2);
    ColumnWidthFactor.Put(ColumnOf(6), 2.2);
    // The line number is not typed: a blank one marks a line that has not been stored yet, which
    // the detail windows rely on.
    Grid.SetColumnEditable(ColumnOf(lf::kLineNumber), false);
    if (MaySave) {
        const QString tab = u"[Tab] = Zoeken"_s;
        auto hint = [this](int field, const QString &text) {
            ColumnHints.Put(ColumnOf(field), FieldDescriptionText(u"AANBR"_s, field) + u" ... "_s + text);
        };
        hint(3, tab + u" / "_s + u"[Tab] = Selecteren"_s);
        hint(4, u"[Enter] op Leeg = Hele Regel Wissen"_s);
        for (int field : {7, 8, 9, 20, 21})
            hint(field, tab);
        hint(13, u"[Tab] = "_s + u"Invoeren/Wijzigen Productprijzen"_s);
        hint(14, u"[Tab] = Selecteren"_s);
        hint(30, u"[Tab] = Foto maken, [F2] = Foto opzoeken"_s);
        // The three lists run parallel, nine entries each: field, button caption and one letter, S
        // with "Selecteer" and Z with "Zoeken". A field added to one list needs its entry at the
        // same place in the other two.
        AddColumnButtons({3, 7, 8, 9, 13, 14, 20, 21, 30},
                         {u"Selecteer"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Selecteer"_s, u"Selecteer"_s,
                          u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s},
                         u"SZZZSSZZZ"_s);
    } else {
        // Without the right to save, each shown column is closed for editing and its picture is
        // replaced, keeping only the leading N of those that have one.
        for (int column = 0; column < ShownColumns; ++column) {
            SetColumnPicture(column, GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
            Grid.SetColumnEditable(column, false);
        }
    }
    return true;
}

// Runs at opening and again when the header changes, because the heading and the save question
// both carry header values. m_labels keeps the second text without the legend on minimum stock,
// which is added only to the label and explains the colour set by RowColours.
void TAnbdrTbl::ShowOfferLabels()
{
    QString currency;
    CurrencyDescription(BrowseTables().GetTable(TableIdVALUTA), m_header.Get(hf::kCurrency), currency);
    m_labels[0] = u"Aanbieding Nr.: "_s + TrimLeftSpaces(m_header.Get(hf::kNumber)) + u"   Datum: "_s +
                  TrimLeftSpaces(m_header.Get(hf::kDate));
    m_labels[1] = u"Geldig t/m: "_s + TrimLeftSpaces(m_header.Get(hf::kValidUntil)) + u"   Valuta: "_s +
                  TrimLeftSpaces(m_header.Get(hf::kCurrency)) + u" - "_s + TrimLeftSpaces(currency);
    SaveQuestion = u"Wijzigingen in Aanbieding "_s + TrimLeftSpaces(m_header.Get(hf::kNumber));
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(m_labels[0]);
        HeadingLabels[0]->show();
    }
    if (HeadingLabels[1] != nullptr) {
        HeadingLabels[1]->SetLeftText(m_labels[1] + u"   "_s + u"= Minimale Voorraad is Bereikt"_s);
        HeadingLabels[1]->show();
    }
}

// Gathers a grid row into a list in which item N is field N, whatever the column order. The copies
// of earlier values are left out by their number. The offer key is put in last and comes from the
// header, so a row entered before the offer got its final number still goes under the right key.
TStrList TAnbdrTbl::RowAt(int row)
{
    TStrList line;
    line.Put(lf::kFieldCount, QString());
    for (int column = 0; column < int(m_fields.size()); ++column) {
        const int field = m_fields[std::size_t(column)];
        if (field >= 1 && field <= lf::kFieldCount)
            line.Put(field, GetCell(column, row));
    }
    line.Put(lf::kOfferKey, OfferKey());
    return line;
}

// The reverse of RowAt. It also sets the three copies to the new values, so the next exit from the
// product, description or packaging cell sees no change and does not fill the row again.
void TAnbdrTbl::ShowLine(int row, const TStrList &line)
{
    for (int column = 0; column < int(m_fields.size()); ++column) {
        const int field = m_fields[std::size_t(column)];
        if (field >= 1 && field <= lf::kFieldCount)
            SetCell(column, row, line.Get(field));
    }
    SetCell(ColumnOf(kPreviousDescription), row, line.Get(lf::kDescription));
    SetCell(ColumnOf(kPreviousPackaging), row, line.Get(lf::kPackaging));
    SetCell(ColumnOf(kPreviousProduct), row, line.Get(lf::kProduct));
}

void TAnbdrTbl::ClearRow(int row)
{
    if (TTblRegel *r = GridRow(row))
        r->Clear();
}

// Reads all lines from the store at once, but passes them to the grid's buffer one at a time as it
// asks for them. A failed read shows the message and returns false, on which the constructor
// closes the window.
bool TAnbdrTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TStrList> rows;
    try {
        rows = m_store->Load();
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    if (BufferFiles) {
        // The rows and the reading position are shared pointers because the source function is
        // called after this method has returned and must keep them alive itself. For the same
        // reason it takes a copy of the column list instead of a reference.
        auto shared = std::make_shared<std::vector<TStrList>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        const std::vector<int> fields = m_fields;
        BufferFiles->SetLowerSource([shared, next, fields](TTblTmpFiles &files) {
            if (*next >= shared->size())
                return false;
            const TStrList &line = (*shared)[(*next)++];
            files.ClearBuffer();
            for (int column = 0; column < int(fields.size()); ++column) {
                // A number above kFieldCount marks a copy column, and 1000 less is the field it
                // copies: 1004 reads field 4. A loaded row thus starts with copies equal to its
                // own values.
                int field = fields[std::size_t(column)];
                if (field > lf::kFieldCount)
                    field -= 1000;
                if (field >= 1 && field <= lf::kFieldCount)
                    files.SetBufferColumn(column, line.Get(field));
            }
            return true;
        });
    }
    RestoreCursor(previous);
    Modified = false;
    return true;
}

// The stock check applies only to rows on the screen that have a product, so the scratch row and
// empty rows keep the colours of the base class. The limit itself counts as reached: with a
// minimum of 50 a stock of 50 is coloured and a stock of 51 is not. Products that keep no stock
// are never coloured.
void TAnbdrTbl::RowColours(TTblRegel &row)
{
    TAlgTbl::RowColours(row);
    const TTblCell *product = row.Cells(ColumnOf(lf::kProduct));
    if (product == nullptr || product->Row < 1 || product->Row > VisibleRows || IsBlank(product->Text()))
        return;
    TDbfTb *products = BrowseTables().GetTable(TableIdPROD);
    const QString number = PadLeft(product->Text().trimmed(), 7, QLatin1Char(' '));
    const bool low = ProductKeepsStock(products, number) &&
                     GetProductMinimumStock(products, number) >= GetProductStockValue(products, number);
    row.TextColour = low ? TColor(0x000000FF) : TColor(0);
}

// Stems per bunch has a meaning only with the unit kUnitPerBunch, so the value is wiped from
// visible rows with another unit. Whether a cell can be edited is set for a whole column, not for
// one row, and must therefore be set again for the current row at each entry, before the base
// class enters the cell.
void TAnbdrTbl::EnterCell()
{
    const int stems = ColumnOf(lf::kStemsPerBunch);
    const int unit = ColumnOf(lf::kUnit);
    for (int r = 1; r <= VisibleRows; ++r) {
        if (GetCell(unit, r).trimmed() != QLatin1String(kUnitPerBunch) && !IsBlank(GetCell(stems, r)))
            SetCell(stems, r, QString());
    }
    if (MaySave && CurrentRow >= 1)
        Grid.SetColumnEditable(stems, GetCell(unit, CurrentRow).trimmed() == QLatin1String(kUnitPerBunch));
    TAlgTbl::EnterCell();
}

// Checks the cell being left and says where to go next. True means that nextColumn and nextRow
// hold the new position; false keeps the cursor in the cell. In mode 1 a blank in a required cell
// is refused, in other modes it is let through, so one can still move away from an unfinished row.
bool TAnbdrTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = column >= 0 && column < int(m_fields.size()) ? m_fields[std::size_t(column)] : 0;
    const int description = ColumnOf(lf::kDescription);
    const int width = ColumnWidth(column);
    QString text = GetCell(column, row);
    nextRow = row;
    nextColumn = column + 1;
    auto refuse = [&] {
        nextColumn = column;
        nextRow = row;
        return false;
    };
    // For text that matches no known code or date: the cell is emptied as well, so the wrong value
    // cannot stay behind and be saved.
    auto beepRefuse = [&] {
        SetCell(column, row, QString());
        Beep();
        return refuse();
    };
    // Nothing right of an empty description.
    if (column > description && IsBlank(GetCell(description, row))) {
        // The typed text is dropped, but the exit succeeds and sends the cursor to the
        // description. The product column lies to the left and is not held back, since a product
        // can fill in the description.
        SetCell(column, row, QString());
        nextColumn = description;
        return true;
    }
    switch (field) {
    case lf::kProduct: {
        if (IsBlank(text)) {
            if (mode == 1)
                return refuse();
            break;
        }
        TStrList line = RowAt(row);
        const bool changed = text.trimmed() != GetCell(ColumnOf(kPreviousProduct), row).trimmed();
        QString warning;
        // The product is applied to a copy of the row, so a refusal leaves the grid cells as they
        // were except for the product itself. The copy is shown only when the result is Applied.
        // Passing whether the number changed lets the call tell a new product from a second pass
        // through the same cell.
        const TProductApplied applied = ApplyProductToLine(line, text, changed, BuyersGroup(), &warning);
        if (applied == TProductApplied::Refused) {
            if (!warning.isEmpty())
                ShowGlyphMessage(2, warning, QStringList(), 5);
            SetCell(column, row, QString());
            return refuse();
        }
        if (applied == TProductApplied::Applied) {
            ShowLine(row, line);
            SetCell(ColumnOf(kPreviousDescription), row, GetCell(description, row));
        }
        if (IsBlank(GetCell(ColumnOf(lf::kWithdraw), row)))
            SetCell(ColumnOf(lf::kWithdraw), row, u"N"_s);
        // Remembers the product as it now stands in the cell, after any reformatting, so leaving
        // the cell again counts as unchanged.
        SetCell(ColumnOf(kPreviousProduct), row, GetCell(column, row));
        break;
    }
    case lf::kDescription: {
        const QString previous = GetCell(ColumnOf(kPreviousDescription), row);
        // Emptying the description removes the row only while the line has no acknowledged action.
        // Once it has one, the earlier text is put back and the message points to the withdraw
        // column, because the line must then be withdrawn by a new transmission.
        if (IsBlank(GetCell(ColumnOf(lf::kAcknowledgedAction), row))) {
            if (IsBlank(text)) {
                // The whole row goes; the save removes its line.
                ClearRow(row);
                nextColumn = 0;
                return true;
            }
        } else if (IsBlank(text) && !IsBlank(previous)) {
            SetCell(column, row, previous);
            ShowGlyphMessage(1, kAcknowledgedInfo[0],
                             QStringList{kAcknowledgedInfo[1], kAcknowledgedInfo[2], kAcknowledgedInfo[3]}, 4);
        }
        SetCell(ColumnOf(kPreviousDescription), row, GetCell(column, row));
        break;
    }
    case lf::kQuantity:
    case lf::kUnitsPerPackage:
    case lf::kStemsPerBunch:
        if (field == lf::kStemsPerBunch && GetCell(ColumnOf(lf::kUnit), row).trimmed() != QLatin1String(kUnitPerBunch))
            break;
        if (IsBlank(text)) {
            if (mode == 1)
                return refuse();
            break;
        }
        SetCell(column, row, Whole(text, width));
        // With a unit other than the bunch there are no stems to enter, so the cursor jumps to the
        // column behind that cell.
        if (field == lf::kUnitsPerPackage && GetCell(ColumnOf(lf::kUnit), row).trimmed() != QLatin1String(kUnitPerBunch))
            nextColumn = ColumnOf(lf::kStemsPerBunch) + 1;
        break;
    case lf::kMinimumQuantity:
    case lf::kPackagesPerLayer:
    case lf::kLayersPerCart:
        SetCell(column, row, Whole(text, width));
        if (field == lf::kMinimumQuantity)
            nextColumn = ColumnOf(lf::kCartType);
        break;
    case lf::kUnit:
        if (IsBlank(text)) {
            if (mode == 1)
                return refuse();
            break;
        }
        if (!ChoiceCode(u"MEASURE "_s, text))
            return beepRefuse();
        break;
    case lf::kCartType: {
        if (IsBlank(text)) {
            if (mode == 1)
                return refuse();
            break;
        }
        const QString code = CartTypeCode(text);
        if (code.isEmpty())
            return beepRefuse();
        SetCell(column, row, code);
        break;
    }
    case lf::kPackaging: {
        if (IsBlank(text))
            break;
        TDbfTb *fust = BrowseTables().GetTable(TableIdFUST);
        // The code is filled on the left to the width of the key field. If the table is not there
        // the width falls back to 4, and it is never less than 1.
        const QString code = PadLeft(text.trimmed(), std::uint16_t(std::max(fust ? fust->FieldWidth(1) : 4, 1)), QLatin1Char(' '));
        if (!IsFustField10Yes(fust, code))
            return beepRefuse();
        // Only a changed packaging code sets the units per package again, worked out from the
        // first two sort values of the product and the cart type of the row. Leaving the cell with
        // the same code keeps a number the user typed over it.
        if (code.trimmed() != GetCell(ColumnOf(kPreviousPackaging), row).trimmed()) {
            QStringList codes, values;
            ReadProductSortCodeLists(BrowseTables().GetTable(TableIdPROD), GetCell(ColumnOf(lf::kProduct), row), codes,
                                     values, true);
            const QString pieces = GetFustPiecesPerUnit(fust, BrowseTables().GetTable(TableIdFUSTBEL), code,
                                                        values.value(0), values.value(1), GetCell(ColumnOf(lf::kCartType), row));
            SetCell(ColumnOf(lf::kUnitsPerPackage), row, Whole(pieces, ColumnWidth(ColumnOf(lf::kUnitsPerPackage))));
        }
        SetCell(ColumnOf(kPreviousPackaging), row, code);
        break;
    }
    case lf::kPrice: {
        if (IsBlank(text)) {
            if (mode == 1)
                return refuse();
            break;
        }
        const QString price = FormatFixedBlankZero(TextToFloat(text), width, 2);
        SetCell(column, row, price);
        // A price of zero is turned into a blank by the formatting and is then refused in every
        // mode, unlike an empty cell, which is refused in mode 1 only.
        if (IsBlank(price))
            return refuse();
        break;
    }
    case lf::kWithdraw:
        // Withdrawing is meant for lines that were already acknowledged. For another line the user
        // is offered to clear the row at once; with any answer but 1 the J simply stays in the
        // cell.
        if (text.trimmed().toUpper() == QLatin1String("J") && IsBlank(GetCell(ColumnOf(lf::kAcknowledgedAction), row))) {
            const int answer = ShowChoiceWindow(Venster.data(), 2, u"Regel is nog niet verzonden naar FlorEcom."_s,
                                                u"Wilt u de regel nu wissen?"_s, u"Ja"_s, u"Nee"_s, 0,
                                                {u"Aangezien de regel nog niet verzonden is naar FlorEcom, mag de regel"_s,
                                                 u"reeds nu leeggemaakt/gewist worden."_s});
            if (answer == 1) {
                ClearRow(row);
                nextColumn = 0;
                return true;
            }
        }
        break;
    case lf::kValidFrom:
    case lf::kValidUntil: {
        // Mode 1 on an empty cell takes the date from the header. In other modes the cell may stay
        // empty.
        if (IsBlank(text) && mode == 1)
            text = m_header.Get(field == lf::kValidFrom ? hf::kValidFrom : hf::kValidUntil);
        if (IsBlank(text))
            break;
        if (!NormalizeDateText(text))
            return beepRefuse();
        SetCell(column, row, text);
        // The dates are compared in year-month-day form, in which the order of the texts is the
        // order of the dates. The two ends are treated differently: a new start date beyond the
        // end date wipes the end date, while an end date before the start is itself refused. Equal
        // dates pass.
        const QString from = DateTextToYmd(GetCell(ColumnOf(lf::kValidFrom), row));
        const QString until = GetCell(ColumnOf(lf::kValidUntil), row);
        if (field == lf::kValidFrom && !IsBlank(until) && from > DateTextToYmd(until))
            SetCell(ColumnOf(lf::kValidUntil), row, QString());
        if (field == lf::kValidUntil && !IsBlank(GetCell(ColumnOf(lf::kValidFrom), row)) && DateTextToYmd(text) < from) {
            SetCell(column, row, QString());
            ShowGlyphMessage(2, u"De datum t/m dient gelijk aan of later dan de datum vanaf te zijn"_s, QStringList(), 5);
            return refuse();
        }
        break;
    }
    case lf::kTradeChannel: {
        if (IsBlank(text)) {
            // The default follows the buyers' group. Typed text needs only to begin with C or D in
            // either case and is cut to that letter, so "direct" becomes "D".
            SetCell(column, row, BuyersGroup() ? u"D"_s : u"C"_s);
            break;
        }
        const QString upper = text.trimmed().toUpper();
        if (!upper.startsWith(QLatin1Char('C')) && !upper.startsWith(QLatin1Char('D')))
            return refuse();
        SetCell(column, row, upper.left(1));
        break;
    }
    default:
        break;
    }
    // The checks above may have rewritten the cell, so the text being edited is read back from it.
    // Behind the last shown column the cursor goes to the first column of the next row, which can
    // lie below the visible rows; the caller has to limit it, as ReceiveChoice does.
    CellText = GetCell(column, row);
    if (nextColumn >= ShownColumns) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

// Opens the search that belongs to the cell. Mode 1 empties the cell first, mode 5 comes from the
// source menu and mode 0 on the photo column comes from F2. The searches receive the column as
// their tag, by which ReceiveChoice later knows where the value goes.
bool TAnbdrTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave)
        return false;
    const int field = column >= 0 && column < int(m_fields.size()) ? m_fields[std::size_t(column)] : 0;
    if (mode == 1)
        SetCell(column, row, QString());
    const QString text = GetCell(column, row).trimmed();
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    TBrowseSearchArguments arguments;
    switch (field) {
    case lf::kProduct:
        if (mode == 5 && m_searchSource == kSourceReferenceLines)
            return SelectReferenceOfferLines();
        if (mode != 5 && text.isEmpty()) {
            m_searchMenu->popup(point);
            return true;
        }
        // Text that starts like a number searches the products through index 8, other text through
        // index 9.
        arguments.indexNr = StartsLikeNumber(text) ? 8 : 9;
        return OpenFilteredRecordSearch(TableIdPROD, point, arguments, text, column, u"J"_s, 39);
    case lf::kUnit:
    case lf::kCartType:
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(TableIdKEUZE, point, arguments, text, column,
                                        field == lf::kUnit ? u"MEASURE "_s : u"KARTYPE "_s, 1);
    case lf::kPackaging:
        return OpenFilteredRecordSearch(TableIdFUST, point, arguments, text, column, u"J"_s, 10);
    case lf::kPrice:
        // The detail windows open only for a row with a description, since a row without one is
        // empty as far as CellExit is concerned.
        return !IsBlank(GetCell(ColumnOf(lf::kDescription), row)) && OpenLinePrices(column, row);
    case lf::kSortCount:
        return !IsBlank(GetCell(ColumnOf(lf::kDescription), row)) && OpenLineSortCharacteristics(column, row);
    case lf::kValidFrom:
    case lf::kValidUntil:
        return OpenCalendar(this, point, column,
                            IsBlank(text) ? DateToText(10, WorkingDate) : text,
                            [this](QObject *sender, TDbfTb *table, int tag, const QString &date, const QString &fieldText) {
                                ReceiveChoice(sender, table, tag, date, fieldText);
                            });
    case lf::kPhotoId:
        try {
            const QString ean = GetCompanyEan(nullptr, m_header.Get(hf::kCompany)).trimmed();
            // Only a positive number is put in the cell; otherwise the photo already there is
            // kept. An exception ends in a message, and the key counts as handled in either case.
            const int number = RequestPhotoInfo(ean, mode == 0 ? 0 : 1);
            if (number > 0) {
                SetCell(column, row, FormatFixed(number, ColumnWidth(column), 0));
                Modified = true;
            }
        } catch (const std::exception &error) {
            ShowGlyphMessage(2, u"Er is geen contact met de beeldbank."_s, QStringList{QString::fromLocal8Bit(error.what())}, 10);
        }
        return true;
    default:
        return false;
    }
}

void TAnbdrTbl::LookUpPhoto()
{
    if (CurrentColumn == ColumnOf(lf::kPhotoId))
        CellSearch(CurrentColumn, CurrentRow, 0);
}

bool TAnbdrTbl::EditorKeyDown(QKeyEvent *event)
{
    if (event != nullptr && event->key() == Qt::Key_F2) {
        LookUpPhoto();
        return true;
    }
    return TAlgTbl::EditorKeyDown(event);
}

// The source is set only for the duration of this call. CellSearch reads it at once, and the reset
// keeps a later search from going to the reference lines by mistake.
void TAnbdrTbl::SearchSource(int source)
{
    m_searchSource = source;
    CellSearch(ColumnOf(lf::kProduct), CurrentRow, 5);
    m_searchSource = 0;
}

bool TAnbdrTbl::SelectReferenceOfferLines()
{
    if (IsBlank(m_header.Get(hf::kReferenceOffer))) {
        ShowGlyphMessage(2, u"Geen Aanbieding Gekozen in de Aanbieding-kop"_s, QStringList(), 0);
        return false;
    }
    bool made = false;
    auto selection = std::make_unique<TRcSlTb>(Venster.data(), made, TableIdAANBR);
    if (!made)
        return false;
    // The selection is kept in a member because the chosen lines come back later, through
    // ReceiveChoice with the tag kReferenceChoice, when this method has long returned. A new
    // selection replaces the one before it.
    m_referenceSelection = std::move(selection);
    TTblLabel *label = Label(CurrentColumn, CurrentRow);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    // Built the same way as OfferKey, but with the number of the reference offer, so the selector
    // is limited to the lines of that one offer.
    const QString key = PadRight(m_header.Get(hf::kCompany).trimmed(), 3, QLatin1Char(' ')) +
                        PadLeft(m_header.Get(hf::kReferenceOffer).trimmed(), 6, QLatin1Char(' '));
    TBrowseSearchArguments arguments;
    arguments.switches = {0, 0, 1, 0, 0};
    return OpenFilteredRecordSelector(TableIdAANBR, point, m_referenceSelection.get(), arguments, QString(),
                                      kReferenceChoice, key, lf::kOfferKey);
}

void TAnbdrTbl::CopyReferenceOfferLines(const std::vector<QString> &lines)
{
    if (lines.empty())
        return;
    const QCursor previous = SetHourglassCursor();
    // Rows changed before the copy are not stored by it: the window keeps
    // its changed mark, so closing still asks about them.
    const bool changed = Modified;
    const QString reference = PadRight(m_header.Get(hf::kCompany).trimmed(), 3, QLatin1Char(' ')) +
                              PadLeft(m_header.Get(hf::kReferenceOffer).trimmed(), 6, QLatin1Char(' '));
    int at = std::max(CurrentRow, 1);
    for (const QString &line : lines) {
        TStrList row;
        try {
            // An empty result means that there is nothing to copy for this line, and the next one
            // is tried. An exception stops the copying, but the rows inserted before it stay in
            // the grid.
            row = m_store->CopyReferenceLine(reference, line, BuyersGroup());
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, u"Regel kon niet gekopieerd worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
            break;
        }
        if (row.IsEmpty())
            continue;
        InsertRowAt(at);
        ShowLine(at, row);
        if (at < VisibleRows)
            ++at;
    }
    Modified = changed;
    RestoreCursor(previous);
    EnterCell();
}

// Searches the visible rows only. A blank line number never matches, as any unsaved row would
// otherwise be found.
int TAnbdrTbl::FindRowOfLine(const QString &line)
{
    const int column = ColumnOf(lf::kLineNumber);
    for (int r = 1; r <= VisibleRows; ++r) {
        if (GetCell(column, r).trimmed() == line.trimmed() && !line.trimmed().isEmpty())
            return r;
    }
    return -1;
}

// Takes over what a detail window changed in its line. Just the pending action and, for the
// characteristics, their count are copied, so other edits made in the row since then are kept. The
// window is marked as changed because the detail window stores its own rows but not the line
// itself.
void TAnbdrTbl::DetailClosed(const TStrList &line, int kind, bool sorts)
{
    if (kind == 2)
        return;
    int row = FindRowOfLine(line.Get(lf::kLineNumber));
    const int scratch = ScratchRow();
    int logical = -1;
    if (row < 0) {
        // The line has scrolled out of view, so all rows are brought into the buffer and read one
        // by one into the scratch row. The changed cells are then set there and written back to
        // the same place in the list; without that WriteRow they would be lost.
        FetchAllRows();
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            if (GetCell(ColumnOf(lf::kLineNumber), scratch).trimmed() == line.Get(lf::kLineNumber).trimmed()) {
                logical = n;
                row = scratch;
                break;
            }
        }
        if (row < 0)
            return;
    }
    if (sorts)
        SetCell(ColumnOf(lf::kSortCount), row, line.Get(lf::kSortCount));
    SetCell(ColumnOf(lf::kPendingAction), row, line.Get(lf::kPendingAction));
    if (logical > 0)
        WriteRow(logical, scratch);
    Modified = true;
}

bool TAnbdrTbl::OpenLineSortCharacteristics(int column, int row)
{
    // The detail rows hang on the line number, which a new line does not have yet. Everything is
    // therefore saved first, and if that fails no window is opened.
    if (IsBlank(GetCell(ColumnOf(lf::kLineNumber), row)) && !SaveAll())
        return false;
    QStringList line;
    const TStrList values = RowAt(row);
    // Items are copied by number from 0 up, so that item N stays field N for the detail window.
    for (int i = 0; i <= lf::kFieldCount; ++i)
        line << values.Get(i);
    QStringList header;
    for (int i = 0; i < m_header.Count(); ++i)
        header << m_header.Get(i);
    TTblLabel *label = Label(column, row);
    // The position is taken relative to this window and not to the screen, unlike the searches in
    // CellSearch, because the detail window gets this window as its maker.
    const QPoint point = label != nullptr ? label->mapTo(Venster.data(), QPoint(0, label->height())) : QPoint();
    m_detail = OpenOfferLineSortCharacteristics(Eignr.data(), Venster.data(), header, line, 1,
                                                point.x(), point.y(), [this](QWidget *, const TStrList &returned, int kind) {
                                                    DetailClosed(returned, kind, true);
                                                });
    return m_detail != nullptr;
}

// Works as OpenLineSortCharacteristics does, but reports back with sorts false: changed prices
// leave the number of characteristics alone.
bool TAnbdrTbl::OpenLinePrices(int column, int row)
{
    if (IsBlank(GetCell(ColumnOf(lf::kLineNumber), row)) && !SaveAll())
        return false;
    QStringList line;
    const TStrList values = RowAt(row);
    for (int i = 0; i <= lf::kFieldCount; ++i)
        line << values.Get(i);
    QStringList header;
    for (int i = 0; i < m_header.Count(); ++i)
        header << m_header.Get(i);
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapTo(Venster.data(), QPoint(0, label->height())) : QPoint();
    m_detail = OpenOfferLinePrices(Eignr.data(), Venster.data(), header, line, 1, point.x(),
                                   point.y(), [this](QWidget *, const TStrList &returned, int kind) {
                                       DetailClosed(returned, kind, false);
                                   });
    return m_detail != nullptr;
}

void TAnbdrTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // The chosen reference lines are gathered before any is copied, in the order of index 2.
    // Records with a blank first field are skipped. Without a table the list stays empty and
    // nothing is copied.
    if (tag == kReferenceChoice) {
        std::vector<QString> lines;
        if (table != nullptr) {
            TIndexScope order(*table, 2);
            for (table->First(); !table->Eof(); table->Next()) {
                if (!IsBlank(table->GetFieldPadded(1)))
                    lines.push_back(table->GetFieldPadded(2));
            }
        }
        CopyReferenceOfferLines(lines);
        return;
    }
    if (tag < 0 || tag >= ShownColumns || !ColumnEditable(tag)) {
        TAlgTbl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    const int field = m_fields[std::size_t(tag)];
    QString value = keyText;
    // Units and cart types come from the choice table, where field 1 is the name of the list and
    // the code is in field 2. The other tables have their code in field 1, and the calendar, which
    // has no table, gives the date as the key text.
    if (table != nullptr)
        value = (field == lf::kUnit || field == lf::kCartType) ? table->GetFieldPadded(2) : table->GetFieldPadded(1);
    SetCell(tag, CurrentRow, value);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // The choice is checked just like typed text, but with mode 2, so a blank is not held back. If
    // it is refused the cursor stays where it was.
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

void TAnbdrTbl::SaveRow(int row, int)
{
    m_saving.push_back(RowAt(row));
}

// Stores the header, then all lines. The order matters: the lines carry the offer key, which is
// final only after the header is stored. The changed mark is cleared at the very end, so after a
// failure closing the window still asks about the changes.
bool TAnbdrTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    // The header first: a new offer gets its number here.
    if (!StoreOfferHeader(m_header, QString(), QString())) {
        RestoreCursor(previous);
        return false;
    }
    const QString key = OfferKey();
    if (key != m_store->OfferKey()) {
        // A new offer took another number than the one typed: the lock
        // follows the offer.
        m_store = std::make_unique<TOfferLineStore>(key);
        LockItem(u"AANBIED:"_s + key);
    }
    for (int i = 0; i < m_header.Count(); ++i)
        m_ownKeyValues.Put(i, m_header.Get(i));
    // The loop runs over the whole list and not just the screen, so rows that were not read yet
    // must be fetched before the save starts. Each one passes through the scratch row, which
    // leaves the visible cells and the cursor alone.
    FetchAllRows();
    const int scratch = ScratchRow();
    try {
        m_store->BeginSave();
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            TStrList line = RowAt(scratch);
            // True means that the line list was changed by the store, so it is written back to the
            // grid; otherwise the row would keep its old values.
            if (m_store->SaveRow(line)) {
                ShowLine(scratch, line);
                WriteRow(n, scratch);
            }
        }
        GridRow(scratch)->Clear();
        m_store->EndSave();
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Regels konden niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    Modified = false;
    RestoreCursor(previous);
    return true;
}

void TAnbdrTbl::DeleteAll()
{
    m_store->DeleteAll();
}

// Answers a change in the header record only when it concerns this offer, judged by a key built as
// in OfferKey. The new values then replace the header and its labels, and a kindWord of 2 deletes
// the lines as well. Other records go to the base class.
void TAnbdrTbl::HeaderChanged(quint16 kindWord, TDbfTb *record)
{
    if (record != nullptr && record->Active()) {
        TStrList header;
        record->ReadRecordToList(header, record->FieldCount());
        if (PadRight(header.Get(hf::kCompany).trimmed(), 3, QLatin1Char(' ')) +
                PadLeft(header.Get(hf::kNumber).trimmed(), 6, QLatin1Char(' ')) ==
            OfferKey()) {
            m_header = header;
            ShowOfferLabels();
            if (kindWord == 2)
                Delete();
            return;
        }
    }
    TAlgTbl::HeaderChanged(kindWord, record);
}

// ---- the header window -----------------------------------------------------------------

TAnbdMut::TAnbdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgKop(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)) && Venster)
        Venster->close();
}

TAnbdMut::~TAnbdMut() = default;

bool TAnbdMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({TTableSpec(TableIdAANB), TTableSpec(TableIdBEDRF)}) || Tables().GetTable(TableIdAANB) == nullptr)
        return false;
    SetMainFields({2, 17, 18, 3, 15, 5, 7, 9, 10, 11, 12, 13, 14, 19, 20, 21, 22});
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true))
        return false;
    for (int field : {2, 9, 10, 18})
        SetDescriptionWidth(field, 30);
    for (int field : {3, 5, 7})
        SetDescriptionWidth(field, 10);
    if (!LayoutFields(top, left))
        return false;
    // With an open mode other than 0 and key values given, the existing offer is looked up and
    // shown. Otherwise the form starts empty, with search buttons and hints for typing a number.
    if (openMode != 0 && !keyValues.isEmpty() && Venster) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        key[0] = keyValues.value(0).leftJustified(3, QLatin1Char(' '), true);
        // The parts of the key need fixed widths: three characters for the company, filled on the
        // right, and six for the number, filled on the left. Longer values are cut off.
        key[1] = keyValues.value(1).trimmed().rightJustified(6, QLatin1Char(' '), true);
        if (LocateRecord(key))
            LoadRecord(*Table());
    } else {
        AddSearchButtons({2, 3, 5, 7, 9, 10, 11, 18});
        SetFieldHint(2, u"[Tab] = Zoeken"_s + u" ... [Enter] op Leeg = Volgend Vrij Nummer"_s);
        for (int field : {3, 5, 7})
            SetFieldHint(field, u"[Tab] = Zoeken"_s + u" ... [Enter] op Leeg = Huidige Datum"_s);
        SetFieldHint(18, u"[Tab] = Zoeken"_s +
                             u" ... Indien opgegeven stuurt het LAB de aanbieding door naar de kopers en evt. bemiddelaars veiling"_s);
    }
    EnterField(2);
    return true;
}

// Called before each use of the key, since an offer number means something only together with its
// company. A company already filled in is left as it is.
void TAnbdMut::CompanyIfBlank()
{
    if (IsBlank(GetFieldText(hf::kCompany)))
        SetFieldText(hf::kCompany, CurrentCompanyNumber);
}

// Turns the typed number into an existing or a new offer. A blank is accepted only in mode 1,
// where the next free number is proposed and the date set to today. Text that does not start like
// a number is wiped, and zero becomes blank in the formatting, so both are refused.
bool TAnbdMut::CheckNumber(int mode)
{
    SetFieldDescription(hf::kNumber, QString());
    QString text = GetFieldText(hf::kNumber);
    if (IsBlank(text)) {
        if (mode != 1)
            return false;
        // Shown, not taken: the first store takes the number.
        text = NextCompanySequenceNumber(Venster.data(), GetFieldText(hf::kCompany), u"     1"_s, 1, u"ANB"_s);
        if (IsBlank(text))
            return false;
        QString today = DateToText(Table()->FieldSize(hf::kDate), QDateToDateTime(ProgramToday()));
        SetFieldText(hf::kDate, today);
        SetFieldDescription(hf::kDate, DayNameText(today));
    }
    if (!StartsLikeNumber(text)) {
        SetFieldText(hf::kNumber, QString());
        return false;
    }
    SetFieldText(hf::kNumber, FormatFixedBlankZero(TextToFloat(text), Table()->FieldSize(hf::kNumber), 0));
    if (IsBlank(GetFieldText(hf::kNumber)))
        return false;
    TSltlArr key;
    Model().BuildKey(key);
    if (Model().LocateRecord(key)) {
        // The record is loaded only when it is another offer than the one on the form. Without
        // this test, leaving the number field again would overwrite fields the user has changed.
        if (key[0] != Model().CurrentKey()[0] || key[1] != Model().CurrentKey()[1])
            LoadRecord(*Table());
        SetFieldText(hf::kNewNumber, u"N"_s);
        return true;
    }
    SetFieldDescription(hf::kNumber, u"(nieuwe aanbieding)"_s);
    // J marks the offer as new for the store, and the current key is cleared so that no earlier
    // offer still counts as the one being edited.
    SetFieldText(hf::kNewNumber, u"J"_s);
    Model().ClearCurrentKey();
    return true;
}

// Each date field has the same date in year-month-day form in the field right behind it, so both
// must be set together. If the date is missing or wrong the companion is emptied, so that no old
// value stays behind. In mode 1 a blank date becomes today.
bool TAnbdMut::CheckDate(int field, int mode)
{
    SetFieldDescription(field, QString());
    QString text = GetFieldText(field);
    if (IsBlank(text) && mode == 1)
        text = DateToText(Table()->FieldSize(field), QDateToDateTime(ProgramToday()));
    if (IsBlank(text) || !NormalizeDateText(text)) {
        SetFieldText(field + 1, QString());
        return false;
    }
    SetFieldText(field, text);
    SetFieldDescription(field, DayNameText(text));
    SetFieldText(field + 1, DateTextToYmd(text));
    return true;
}

// A blank group is valid. Any other code must be found in its table and is compared in full width,
// without regard to case; the description is shown only after all checks have passed.
bool TAnbdMut::CheckBuyersGroup()
{
    const QString code = GetFieldText(hf::kBuyersGroup);
    SetFieldDescription(hf::kBuyersGroup, QString());
    if (IsBlank(code))
        return true;
    TDbList tables;
    if (!OpenDbfTbls(Venster.data(), {TTableSpec(TableIdMAILCD)}, false, tables))
        return false;
    TDbfTb &codes = *tables.GetTable(TableIdMAILCD);
    codes.SetIndexNr(1);
    const QString padded = PadRight(code.trimmed(), std::uint16_t(codes.FieldWidth(1)), QLatin1Char(' '));
    if (!codes.FindKeyFields(std::array<QString, 1>{padded}, TKeyFields{1, 1}) ||
        codes.GetFieldPadded(1).toUpper() != padded.toUpper())
        return false;
    // Buyers' systems take the group's code as it is: upper-case printable
    // characters only.
    const QString trimmed = code.trimmed();
    // Each character must lie between the blank and the tilde and not be a lower-case letter: "AB
    // 1" passes, "Ab1" does not. A code of a single character is not tested.
    const bool printable = trimmed.size() <= 1 || std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
                               return c.unicode() >= 0x20 && c.unicode() < 0x7F && !c.isLower();
                           });
    if (!printable) {
        ShowGlyphMessage(2, u"De gekozen kopersgroep bevat één of meerdere ongeldige karakters"_s, QStringList(), 5);
        return false;
    }
    SetFieldDescription(hf::kBuyersGroup, codes.GetFieldText(2).trimmed());
    return true;
}

// Checks the field being left and gives the next position. Normally that is the following one, but
// a valid number goes on to the buyers' group and the web shop field ends the form with a position
// past the last row. An invalid field passes its own position, so the cursor stays there.
int TAnbdMut::FieldExit(int field, int mode)
{
    CompanyIfBlank();
    bool valid = true;
    int next = Model().PositionOf(field) + 1;
    switch (field) {
    case hf::kNumber:
        valid = CheckNumber(mode);
        if (valid)
            next = Model().PositionOf(hf::kBuyersGroup);
        break;
    case hf::kDate:
    case hf::kValidFrom:
    case hf::kValidUntil:
        valid = CheckDate(field, mode);
        break;
    case hf::kCurrency: {
        SetFieldDescription(field, QString());
        if (!IsBlank(GetFieldText(field))) {
            QString text;
            CurrencyDescription(nullptr, GetFieldText(field).trimmed(), text);
            // An unknown currency shows itself by an empty description. A blank one is accepted.
            valid = !text.isEmpty();
            SetFieldDescription(field, text.trimmed());
        }
        break;
    }
    case hf::kReferenceOffer:
        if (!IsBlank(GetFieldText(field))) {
            TDbfTb &offers = *Tables().GetTable(TableIdAANB);
            // The offers table is also used by the form itself, so the index is chosen through a
            // scope object that lasts only for this search.
            TIndexScope scope(offers, 1);
            const QString company = PadRight(CurrentCompanyNumber, 3, QLatin1Char(' '));
            const QString number = PadLeft(GetFieldText(field).trimmed(), 6, QLatin1Char(' '));
            valid = offers.FindKeyFields(std::array<QString, 2>{company, number}, TKeyFields{2, 1, 2}) &&
                    offers.GetFieldPadded(2) == number;
            if (valid)
                SetFieldText(field, number);
        }
        break;
    case hf::kBuyersGroup:
        valid = CheckBuyersGroup();
        break;
    case hf::kWebShop:
        next = Model().RowCount() + 1;
        break;
    default:
        break;
    }
    return NextPosition(field, mode, valid, {hf::kCompany, hf::kNumber, hf::kDate, hf::kValidFrom, hf::kValidUntil},
                        valid ? next : Model().PositionOf(field));
}

// Opens the search for a field, with the field number as the tag under which the choice returns.
// The number can be searched only in open mode 0, as in the other modes the offer is already
// fixed. Searches for offers are limited to the company of the form.
bool TAnbdMut::FieldSearch(int field, int mode)
{
    if (mode == 1)
        SetFieldText(field, QString());
    const QPoint point = ValueLabel(field) != nullptr ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
                                                      : QPoint();
    const QString text = GetFieldText(field).trimmed();
    CompanyIfBlank();
    const QString company = PadRight(GetFieldText(hf::kCompany).trimmed(), 3, QLatin1Char(' '));
    switch (field) {
    case hf::kNumber:
        if (OpenMode() != 0)
            return false;
        return OpenFilteredRecordSearch(TableIdAANB, point, field, text, 2, 1, kNone, company, 1);
    case hf::kReferenceOffer:
        return OpenFilteredRecordSearch(TableIdAANB, point, field, text, 2, 1, kNone, company, 1);
    case hf::kCurrency:
        return OpenRecordSearch(TableIdVALUTA, point, field, text, 1, 1);
    case hf::kEmployee:
        return OpenRecordSearch(TableIdMEDE, point, field, text, 4, 1);
    case hf::kBuyersGroup:
        return OpenRecordSearch(TableIdMAILCD, point, field, text, 1, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TAnbdMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // A choice without a table, or for something that is not a field of this form, is left to the
    // base class. For the others the switch knows in which field of the searched table the value
    // is found.
    if (!Model().IsField(tag) || table == nullptr) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    switch (tag) {
    case hf::kNumber:
    case hf::kReferenceOffer:
        SetFieldText(tag, table->GetFieldPadded(2));
        break;
    case hf::kCurrency:
        SetFieldText(tag, table->GetFieldPadded(1));
        break;
    case hf::kEmployee:
        SetFieldText(tag, table->GetFieldPadded(4));
        break;
    default:
        SetFieldText(tag, keyText);
        break;
    }
    Model().SetModified(true);
    // Running the exit in mode 1 gives the choice the same checks and description as a typed
    // value, and for an offer number it also loads the record.
    const int next = FieldExit(tag, 1);
    if (Model().IsPosition(next))
        EnterField(Model().FieldAt(next));
}

void TAnbdMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    // The validity dates as loaded are kept beside the form, because WriteRecord hands both the
    // old and the new ones to StoreOfferHeader.
    m_loadedValidFrom = GetFieldText(hf::kValidFrom);
    m_loadedValidUntil = GetFieldText(hf::kValidUntil);
    for (int field : {hf::kDate, hf::kValidFrom, hf::kValidUntil})
        SetFieldDescription(field, DayNameText(GetFieldText(field)));
}

// Stores the form and then takes the fields back from the store, since it may have changed them; a
// new offer gets its number there. False leaves the form and its changed mark as they were, so
// nothing typed is lost.
bool TAnbdMut::WriteRecord()
{
    CompanyIfBlank();
    TStrList fields;
    Model().CollectFields(fields);
    bool stored = false;
    try {
        stored = StoreOfferHeader(fields, m_loadedValidFrom, m_loadedValidUntil);
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, {QString::fromLocal8Bit(error.what())}, 0);
        return false;
    }
    if (!stored)
        return false;
    for (int field = 1; field < Model().RowCount(); ++field)
        SetFieldText(field, fields.Get(field));
    SetFieldDescription(hf::kNumber, QString());
    m_loadedValidFrom = fields.Get(hf::kValidFrom);
    m_loadedValidUntil = fields.Get(hf::kValidUntil);
    // The key is built again from the stored fields, and the table and the current key are moved
    // to it. CheckNumber then recognises the offer as the one already shown and does not load it
    // again.
    Model().BuildKey(Model().BuiltKey());
    TSltlArr key = Model().BuiltKey();
    Model().LocateRecord(key);
    Model().CurrentKey() = key;
    Model().SetModified(false);
    return true;
}

bool TAnbdMut::CreateLinesWindow(int mode)
{
    CompanyIfBlank();
    return OpenLinesWindowOf<TAnbdrTbl>(mode, TableIdAANBR);
}

// Brings the form up to date after the lines window reports back. In modes 1 and 3 the header is
// recognised by company and date and not by number, because a new offer may have been given
// another number while it was stored. Values of another header are ignored, and other modes go to
// the base class.
void TAnbdMut::LinesClosed(QWidget *sender, const TStrList &headerValues, int mode)
{
    if (mode == 1 || mode == 3) {
        const bool same = headerValues.Get(hf::kCompany).trimmed() == GetFieldText(hf::kCompany).trimmed() &&
                          headerValues.Get(hf::kDate).trimmed() == GetFieldText(hf::kDate).trimmed();
        // The offer was opened by its key and the lines are finished, so the form is emptied for
        // the next one. The changed mark is cleared with it, as the emptied fields are not an edit
        // to be saved.
        if (same && OpenMode() != 0 && mode == 1) {
            for (int field = 1; field < Model().RowCount(); ++field)
                SetFieldText(field, QString());
            Model().SetModified(false);
            EnterField(Model().FieldAt(1));
            return;
        }
        if (same) {
            // The lines window stored the header: a new offer has its number.
            for (int field = 1; field < Model().RowCount(); ++field)
                SetFieldText(field, headerValues.Get(field));
            SetFieldDescription(hf::kNumber, QString());
            m_loadedValidFrom = headerValues.Get(hf::kValidFrom);
            m_loadedValidUntil = headerValues.Get(hf::kValidUntil);
            Model().BuildKey(Model().BuiltKey());
            TSltlArr key = Model().BuiltKey();
            Model().LocateRecord(key);
            Model().CurrentKey() = key;
            Model().SetModified(false);
        }
        return;
    }
    TAlgKop::LinesClosed(sender, headerValues, mode);
}

// Registers how the header window is made under its class name, so that it can be opened from a
// request without the caller knowing the class. This must have run before the first such request.
void BindOfferWindowClasses()
{
    BindEditClass(u"TAnbdMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TAnbdMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
