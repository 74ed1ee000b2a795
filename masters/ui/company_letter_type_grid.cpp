/*
 * Shows, checks and saves the pairs of company and letter type that belong to one auction code and
 * location, both read from the owner's key values. Loading gives up the previous lock, takes the
 * one for the new centre and feeds the rows, with names and descriptions already looked up, to the
 * grid's buffer files. Leaving a cell checks its code and refreshes the computed column beside it.
 * Saving reads the grid back row by row and leaves the table work to TCompanyLetterTypes. m_rows
 * and m_loadedCentre link a load to the save that follows, so they must change together with the
 * centre shown.
 */
#include "masters/ui/company_letter_type_grid.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/company.h"
#include "masters/letter_type_numbers.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Releasing passes only this prefix and not the centre, so the grid need not remember which lock
// item it took last.
const char *const kCompanyLetterTypeGridLockPrefix = "LOCBDBT:";

// A table that is already open is left as it is; only a missing one is opened.
bool CompanyLetterTypeGridOpenIfNeeded(QWidget *window, TDbList &tables, int tableId)
{
    return tables.GetTable(tableId) != nullptr
        || OpenDbfTbls(window, { TTableSpec(tableId) }, false, tables);
}

// The company has a record in BEDRF (index 1: the company number).
bool CompanyExists(TDbfTb *table, const QString &company)
{
    table_use::TTableUse use(nullptr, table, TableIdBEDRF);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    const QString key[1] = { table_use::KeyValueFor(t, 1, company) };
    // A hit of the find is not enough: the field of the record found must equal the key in its
    // padded form.
    return t.FindKeyFields(key, TKeyFields { 1, 1 }) && table_use::PaddedField(t, 1) == key[0];
}

} // namespace

TLcBdBtTbl::TLcBdBtTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TTblCtrl(args)
{
    // All three tables must be open before DefineColumns, which takes column widths from BEDRF and
    // BRFTYPE. The && chain stops at the first failure.
    bool ok = CompanyLetterTypeGridOpenIfNeeded(Venster.data(), BrowseTables(), TableIdLOCBDRBR)
        && CompanyLetterTypeGridOpenIfNeeded(Venster.data(), BrowseTables(), TableIdBEDRF)
        && CompanyLetterTypeGridOpenIfNeeded(Venster.data(), BrowseTables(), TableIdBRFTYPE);
    ok = ok
        && Initialise(
            TableIdLOCBDRBR, args.colourScheme, args.keyValues, 6, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    // A constructor cannot return a result, so a failed step is reported through Shown.
    if (!ok) {
        Shown = false;
    }
}

TLcBdBtTbl::~TLcBdBtTbl()
{
    // A window id of 0 means that no lock is held, so there is nothing to release.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kCompanyLetterTypeGridLockPrefix), kLockReleasePrefix, false);
    }
}

QString TLcBdBtTbl::AuctionCode() const
{
    // Padded and cut to exactly 6 characters, so "VRM" becomes "VRM" plus three spaces. Because of
    // the fixed width, code and location can be joined in m_loadedCentre without two centres
    // giving the same text.
    return KeyValues().Get(1).leftJustified(6, QLatin1Char(' '), true);
}

QString TLcBdBtTbl::Location() const { return KeyValues().Get(2).left(1); }

bool TLcBdBtTbl::DefineColumns()
{
    // A 0 marks a column without a table field. Columns 0 to 5 thus hold field 3, the company
    // name, field 4, the description and the key fields 1 and 2; showing 4 columns hides the last
    // two.
    ColumnCount = SetColumnFields({ 3, 0, 4, 0, 1, 2 });
    ShownColumns = 4;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdLOCBDRBR, descriptions, pictures)) {
        return false;
    }
    TDbfTb *companies = BrowseTables().GetTable(TableIdBEDRF);
    TDbfTb *letterTypes = BrowseTables().GetTable(TableIdBRFTYPE);
    // The computed columns have no field of their own to take a width from, so they use that of
    // the looked-up field, or 30 when its table is not open.
    Grid.SetColumnWidth(kNameColumn, companies != nullptr ? companies->FieldSize(2) : 30);
    Grid.SetColumnWidth(kDescriptionColumn, letterTypes != nullptr ? letterTypes->FieldSize(10) : 30);
    ColumnCaptions.Put(kNameColumn, u"Bedrijfsnaam"_s);
    ColumnHints.Put(kNameColumn, u"Bedrijfsnaam"_s);
    ColumnCaptions.Put(kDescriptionColumn, u"Brieftype omschrijving"_s);
    ColumnHints.Put(kDescriptionColumn, u"Brieftype omschrijving"_s);
    AddColumnButtons({ 3, 4 }, { u"Zoeken"_s, u"Zoeken"_s }, u"Z"_s);
    return true;
}

void TLcBdBtTbl::SetSaveQuestion()
{
    SaveQuestion = TrimRightSpaces(u"Wijzigingen in locatie - bedrijf - brieftypen "_s
        + KeyValues().Get(1) + u" "_s + KeyValues().Get(2))
                       .left(120);
}

QString TLcBdBtTbl::CompanyNameOf(const QString &company) const
{
    if (company.trimmed().isEmpty()) {
        return QString();
    }
    return TrimRightSpaces(GetCompanyName(BrowseTables().GetTable(TableIdBEDRF), company));
}

bool TLcBdBtTbl::LetterTypeExists(const QString &code) const
{
    // Both key parts are compared, because the same letter-type code under another auction must
    // not count as a match.
    table_use::TTableUse use(nullptr, BrowseTables().GetTable(TableIdBRFTYPE), TableIdBRFTYPE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 2);
    const QString key[2] = { table_use::KeyValueFor(t, 1, AuctionCode()),
        table_use::KeyValueFor(t, 2, code) };
    return t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) && table_use::PaddedField(t, 1) == key[0]
        && table_use::PaddedField(t, 2) == key[1];
}

QString TLcBdBtTbl::DescriptionOf(const QString &code) const
{
    if (code.trimmed().isEmpty()) {
        return QString();
    }
    return TrimRightSpaces(
        GetLetterTypeDescription(BrowseTables().GetTable(TableIdBRFTYPE), AuctionCode(), code));
}

bool TLcBdBtTbl::LoadRows()
{
    // Released before anything else, also ahead of the early return for a blank auction code, so a
    // cleared window does not keep another workstation out.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kCompanyLetterTypeGridLockPrefix), kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    // The grid is emptied before the lock is tried; when the lock is refused, no rows of the
    // previous centre remain on screen.
    Reset();
    m_rows.reset();
    m_loadedCentre.clear();
    if (AuctionCode().trimmed().isEmpty()) {
        return true;
    }
    if (!LockItem(CompanyLetterTypesLockItem(AuctionCode(), Location()))) {
        return false;
    }
    // The object that loads the rows is kept, because SaveAll saves through the same one as long
    // as the centre stays the same.
    m_rows = std::make_unique<TCompanyLetterTypes>(AuctionCode(), Location());
    auto rows = std::make_shared<std::vector<TCompanyLetterTypeRow>>(
        m_rows->Load(BrowseTables().GetTable(TableIdLOCBDRBR)));
    m_loadedCentre = AuctionCode() + Location();
    if (BufferFiles) {
        // Names and descriptions are looked up once here, in step with the rows, so supplying a
        // row later needs no table access.
        auto names = std::make_shared<std::vector<QString>>();
        auto descriptions = std::make_shared<std::vector<QString>>();
        for (const TCompanyLetterTypeRow &row : *rows) {
            names->push_back(CompanyNameOf(row.Company));
            descriptions->push_back(DescriptionOf(row.LetterType));
        }
        // The position is shared through a pointer, as are the lists: they must outlive this
        // method, and a copy of the callback has to continue at the same row.
        auto next = std::make_shared<std::size_t>(0);
        const QString auction = AuctionCode();
        const QString location = Location();
        BufferFiles->SetLowerSource(
            [rows, names, descriptions, next, auction, location](TTblTmpFiles &files) {
                // Each call delivers one row and moves on; false tells the buffer files that the
                // rows are used up. With two rows, the third call returns false.
                if (*next >= rows->size()) {
                    return false;
                }
                const std::size_t k = (*next)++;
                files.ClearBuffer();
                files.SetBufferColumn(kCompanyColumn, (*rows)[k].Company);
                files.SetBufferColumn(kNameColumn, (*names)[k]);
                files.SetBufferColumn(kLetterTypeColumn, (*rows)[k].LetterType);
                files.SetBufferColumn(kDescriptionColumn, (*descriptions)[k]);
                // The hidden key columns get the centre's values, the same for every row.
                files.SetBufferColumn(4, auction);
                files.SetBufferColumn(5, location);
                return true;
            });
    }
    FillVisibleRows();
    return true;
}

bool TLcBdBtTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base class goes first, since the code below tests and may overrule the next position.
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    const QString code = GetCell(column, row);
    if (column == kCompanyColumn) {
        if (code.trimmed().isEmpty()) {
            SetCell(kNameColumn, row, QString());
            return true;
        }
        const QString name = CompanyNameOf(code);
        TDbfTb *companies = BrowseTables().GetTable(TableIdBEDRF);
        // Existence decides, not the name: a company whose name is empty is still accepted.
        if (!CompanyExists(companies, code)) {
            SetCell(kNameColumn, row, QString());
            nextColumn = column;
            nextRow = row;
            return false;
        }
        SetCell(kNameColumn, row, name);
        // The computed name cannot be typed in, so a step from column 0 to 1 is turned into one to
        // column 2. Other targets are left alone.
        if (nextColumn == kNameColumn) {
            nextColumn = kLetterTypeColumn;
        }
        return true;
    }
    if (column == kLetterTypeColumn) {
        if (!code.trimmed().isEmpty() && !LetterTypeExists(code)) {
            SetCell(kDescriptionColumn, row, QString());
            nextColumn = column;
            nextRow = row;
            return false;
        }
        SetCell(kDescriptionColumn, row, DescriptionOf(code));
        // Only a move to the right wraps: from column 2 to 3 in row 5 becomes column 0 in row 6.
        // Moving back or staying in the column is not changed.
        if (nextColumn > kLetterTypeColumn) {
            nextColumn = kCompanyColumn;
            nextRow = row + 1;
        }
    }
    return true;
}

bool TLcBdBtTbl::CellSearch(int column, int row, int)
{
    TTblLabel *label = Label(column, row);
    const QPoint point
        = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const QString text = GetCell(column, row).trimmed();
    if (column == kCompanyColumn) {
        // The column goes along as the tag, by which ReceiveChoice knows which cell was searched
        // for.
        return OpenRecordSearch(TableIdBEDRF, point, TBrowseSearchArguments { 2, 1, {} }, text, column);
    }
    if (column == kLetterTypeColumn) {
        // The list is limited to records whose field 1 holds this auction code, matching the check
        // in LetterTypeExists.
        return OpenFilteredRecordSearch(TableIdBRFTYPE, point, TBrowseSearchArguments { 10, 2, {} },
            text, column, AuctionCode(), 1);
    }
    return false;
}

void TLcBdBtTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (table != nullptr && (tag == kCompanyColumn || tag == kLetterTypeColumn)) {
        // The code is read from the chosen record itself, in its padded form, rather than from
        // keyText.
        const QString value = tag == kCompanyColumn ? table->GetFieldPadded(1) : table->GetFieldPadded(2);
        TTblCtrl::ReceiveChoice(sender, table, tag, value, fieldText);
        int nextColumn = tag + 1, nextRow = CurrentRow;
        // Run by hand to fill the name or description of the chosen code. The next position it
        // returns is dropped, so the cursor is not moved by it.
        CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
        Modified = true;
        return;
    }
    TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

bool TLcBdBtTbl::SaveAll()
{
    if (AuctionCode().trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    // Rows loaded for another centre are no deletions of this one.
    if (!m_rows || m_loadedCentre != AuctionCode() + Location()) {
        m_rows = std::make_unique<TCompanyLetterTypes>(AuctionCode(), Location());
    }
    std::vector<TCompanyLetterTypeRow> rows;
    // Rows reach the grid one at a time from the source, so the rest must be fetched before the
    // list is counted and read.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // Each row is read into the scratch row, which keeps the rows on screen as they are; it is
        // cleared after the loop.
        ReadRow(n, scratch);
        rows.push_back({ GetCell(kCompanyColumn, scratch), GetCell(kLetterTypeColumn, scratch) });
    }
    GridRow(scratch)->Clear();
    try {
        // On a refusal or an exception Modified stays set, so the changes still count as unsaved.
        if (!m_rows->Save(BrowseTables().GetTable(TableIdLOCBDRBR), rows)) {
            return false;
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Brieftypen per bedrijf konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    m_loadedCentre = AuctionCode() + Location();
    Modified = false;
    return true;
}

void TLcBdBtTbl::DeleteAll()
{
    if (AuctionCode().trimmed().isEmpty()) {
        return;
    }
    TCompanyLetterTypes(AuctionCode(), Location()).DeleteAll(BrowseTables().GetTable(TableIdLOCBDRBR));
    // The loaded rows no longer exist in the table, so a later SaveAll has to begin with a new
    // object.
    m_rows.reset();
}
