/*
 * Keeps the locations of one company in a grid: it loads them, checks printer codes, switches and
 * template orders as cells are left, and writes them back. Loading also notes the codes found, in
 * m_loadedCodes with m_loadedCompany. Saving writes every row that has a code and strikes it from
 * that list; what is left over was removed from the grid and is deleted. The two members are
 * therefore only of use together, and a successful save renews both.
 */
#include "masters/ui/company_locations_window.h"

#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/company_window_rules.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/table_browse_rows.h"

#include <QPoint>

using namespace Qt::StringLiterals;

namespace {

// Table fields in the order of the columns. The same list drives SaveAll, so a field added here is
// shown and also written back. Field 1, the company, is not a column.
const std::vector<int> kLocationColumns { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 15, 18, 19 };
// These fields share the wide column, the search button and the printer check.
const std::vector<int> kPrinterFields { 11, 12, 13, 14, 20 };

bool IsPrinterField(int field)
{
    return std::find(kPrinterFields.begin(), kPrinterFields.end(), field) != kPrinterFields.end();
}

} // namespace

TBdrLocTbl::TBdrLocTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdBEDRFLOC, kLocationColumns, { 1 }, u"Bedrijfslocaties van Bedrijf"_s)
{
}

QString TBdrLocTbl::CompanyNumber() const { return KeyValues().Get(1); }

bool TBdrLocTbl::DefineColumns()
{
    if (!Rows().DefineColumns(kLocationColumns, 0)) {
        return false;
    }
    // Widths are set by field number through FieldColumn, so they stay right when the column order
    // changes.
    for (int field : { 3, 4, 5, 6 }) {
        ColumnWidthFactor.Put(FieldColumn.Get(field), 0.75);
    }
    for (int field : kPrinterFields) {
        ColumnWidthFactor.Put(FieldColumn.Get(field), 2.0);
    }
    const int codeColumn = FieldColumn.Get(2);
    ColumnHints.Put(codeColumn, ColumnHints.Get(codeColumn) + QString::fromUtf8(company_locations::kLocationCodeHintEnd));
    std::vector<int> searched = kPrinterFields;
    // Field 19 gets a search button too, but not the printer check. The hints below are collected
    // in the same order as the fields.
    searched.push_back(19);
    QStringList hints;
    for (int field : searched) {
        hints.append(ColumnHints.Get(FieldColumn.Get(field)));
    }
    AddColumnButtons(searched, hints, QString());
    return true;
}

void TBdrLocTbl::SetSaveQuestion()
{
    const QString company = CompanyNumber().trimmed();
    SaveQuestion = company.isEmpty() ? u"Wijzigingen"_s : u"Wijzigingen in Bedrijfslocaties van Bedrijf "_s + company;
}

bool TBdrLocTbl::LoadRows()
{
    // The locations take no lock item: the company's own record is what
    // two workstations are kept from editing at once.
    SetSaveQuestion();
    Reset();
    const QString company = CompanyNumber();
    // Without a company there are no rows to fetch, and the emptied grid counts as loaded.
    if (company.trimmed().isEmpty()) {
        return true;
    }
    if (!Rows().Load({ company }, false)) {
        return false;
    }
    FillVisibleRows();
    m_loadedCompany = company;
    m_loadedCodes.clear();
    // FillVisibleRows covers only what is on screen; for the list of codes all rows must be
    // fetched.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        // Rows without a code are left out of the list, as SaveAll skips them as well.
        const QString code = GetCell(FieldColumn.Get(2), scratch);
        if (!code.trimmed().isEmpty()) {
            m_loadedCodes.append(code);
        }
    }
    GridRow(scratch)->Clear();
    return true;
}

bool TBdrLocTbl::SaveAll()
{
    TDbfTb *table = Rows().Table();
    const QString company = CompanyNumber();
    // With no table or no company there is nothing to store under, so the changes are dropped and
    // the save counts as done.
    if (table == nullptr || company.trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    const int count = table->FieldCount();
    // Gives the width for the stored form: with a width of 3, a typed "7" becomes two spaces and
    // "7".
    const int codeWidth = table->FieldSize(2);
    // Location codes are compared as stored: right-aligned numbers.
    auto stored = [codeWidth](const QString &code) { return code.trimmed().rightJustified(codeWidth, QLatin1Char(' ')); };
    QStringList loaded;
    // Codes loaded for another company must not lead to deletions here. The list then stays empty
    // and this save only writes.
    if (m_loadedCompany == company) {
        for (const QString &code : m_loadedCodes) {
            loaded.append(stored(code));
        }
    }
    QStringList saved;
    // The searches and deletions below use index 1; the previous index is put back on both ways
    // out.
    const int previous = table->SetIndexNr(1);
    try {
        FetchAllRows();
        const int scratch = ScratchRow();
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            const QString code = GetCell(FieldColumn.Get(2), scratch);
            // A row whose code was wiped is skipped, but its old code stays in loaded, so that
            // location is deleted after the loop.
            if (code.trimmed().isEmpty()) {
                continue;
            }
            TStrList record;
            const QString key[2] = { company, stored(code) };
            if (table->FindKeyFields(key, TKeyFields { 2, 1, 2 }) && table->GetFieldPadded(1) == key[0]
                && table->GetFieldPadded(2) == key[1]) {
                // The stored record is the starting point, which preserves the fields that have no
                // column. For a new location the list starts empty.
                table->ReadRecordToList(record, count);
            }
            for (int f = 1; f <= count; ++f) {
                record.Put(f, record.Get(f));
            }
            for (int field : kLocationColumns) {
                record.Put(field, GetCell(FieldColumn.Get(field), scratch));
            }
            // The key comes after the grid's values, because the loop above also puts the code as
            // typed into field 2, and that need not be right-aligned.
            record.Put(1, company);
            record.Put(2, key[1]);
            table->SaveListByKey(record, count, TKeyFields { 2, 1, 2 });
            saved.append(key[1]);
            // What was written is no longer a candidate for deletion. When code 3 is changed to 4,
            // record 4 is written, 3 stays in the list and is deleted below.
            loaded.removeAll(key[1]);
        }
        GridRow(scratch)->Clear();
        // Deleting waits until all rows are written, so an error while writing leaves the removed
        // locations in the table.
        for (const QString &code : loaded) {
            const QString key[2] = { company, code };
            table->BlankRecordsWithKey(key, TKeyFields { 2, 1, 2 });
        }
    } catch (const std::exception &error) {
        // The loaded codes and Modified are not touched here, so a repeated save still knows what
        // to delete.
        table->SetIndexNr(previous);
        ShowGlyphMessage(3, u"Bedrijfslocaties konden niet bewaard worden"_s,
                         QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    table->SetIndexNr(previous);
    m_loadedCompany = company;
    m_loadedCodes = saved;
    Modified = false;
    return true;
}

bool TBdrLocTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The checks go by table field and not by column number, so they follow the column order of
    // kLocationColumns.
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row);
    bool valid = true;
    switch (field) {
    case 9:
    case 10: {
        QString stored;
        valid = company_locations::YesNoCellText(text, stored);
        if (valid) {
            // The normalised text replaces what was typed. The message below then appears whenever
            // the cell is left with "J", not just at the first change.
            SetCell(column, row, stored);
            if (stored == QLatin1String("J") && field == 9) {
                ShowGlyphMessage(1, QString::fromUtf8(company_locations::kExternalLocationMessage),
                    QStringList { u"- INFORMATIE -"_s,
                        u"U heeft deze bedrijfslocatie als extern gemarkeerd. Dit heeft tot gevolg dat de raap-, "
                          "aflever- en/of"_s,
                        u"karstickers gefaxt worden naar het faxnummer dat bij deze bedrijfslocatie is opgegeven."_s },
                    60);
            } else if (stored == QLatin1String("J")) {
                ShowGlyphMessage(2, QString::fromUtf8(company_locations::kProductionLocationMessage),
                    QStringList { u"- WAARSCHUWING -"_s,
                        u"Indien u in PlonixKweker aan het werk bent in deze bedrijfslocatie en het is een "
                          "productielocatie,"_s,
                        u"dan worden bij het afdrukken van een aanvoerbrief alleen de verkooporderregels "
                          "afgedrukt met"_s,
                        u"dezelfde teeltlocatie (T.Loc). Wanneer er geen regels aangetroffen zijn bij het "
                          "afdrukken krijgt u anders"_s,
                        u"de volgende melding: Geen regels af te drukken bij order: ..."_s },
                    60);
            }
        }
        break;
    }
    case 19:
        // The company number goes along because only a template order of this company is accepted.
        valid = company_locations::IsTemplateOrderOrEmpty(nullptr, CompanyNumber(), text);
        break;
    default:
        if (IsPrinterField(field)) {
            valid = company_locations::IsPrinterCodeOrEmpty(BrowseTables().GetTable(TableIdDRKGEG), text);
        }
        break;
    }
    // A refused value keeps the cursor in its cell, and the base class does not get to handle the
    // exit.
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    return TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
}

bool TBdrLocTbl::CellSearch(int column, int row, int)
{
    const int field = ColumnField.Get(column);
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, 0)) : QPoint();
    const QString start = GetCell(column, row).trimmed();
    if (IsPrinterField(field)) {
        return OpenRecordSearch(TableIdDRKGEG, point, TBrowseSearchArguments { 2, 1, {} }, start, column);
    }
    if (field == 19) {
        // The list shows only orders whose field 70 carries the template mark of this company.
        return OpenFilteredRecordSearch(TableIdORDER, point, TBrowseSearchArguments { 2, 1, {} }, start, column,
            company_locations::TemplateOrderMark(CompanyNumber()), 70);
    }
    return false;
}

void TBdrLocTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // A chosen template order gives its order number, not the order key.
    if (ColumnField.Get(tag) == 19 && table != nullptr && table->FieldCount() >= 2) {
        TDetailTblCtrl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(2).trimmed(), fieldText);
        return;
    }
    // For the other columns the key of the chosen record is itself the value wanted.
    TDetailTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
}
