/*
 * Deletes the current company's records dated on or before a cutoff from the sales archive and the
 * two histories. The three public functions differ only in the table and field numbers they pass
 * to one shared routine, which opens the table, turns the cutoff into year-month-day text and
 * blanks each due record. With an index on company and date it stops at the first record that is
 * not due; without one it reads the whole table.
 */
#include "reports/analysis/sales_archive.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <array>

namespace {

struct TCleanupTable {
    int tableId;
    int companyField;
    int dateField;
};

bool CleanUp(QObject *window, TDbfTb *callerTable, bool *cancel, const QString &cutoffText,
             const TCleanupTable &target)
{
    table_use::TTableUse use(window, callerTable, target.tableId);
    if (!use) {
        return false;
    }
    TDbfTb &table = *use.Table();
    TProgressScope progress(QStringLiteral("Archief opschonen"));
    const QString company = PadRight(TrimRightSpaces(CurrentCompanyNumber),
                                     std::uint16_t(table.FieldWidth(target.companyField)), QLatin1Char(' '));
    const QString cutoff = DateTextToYmd(cutoffText);
    // Has to be tested before due(), which reads the date without looking at Eof itself.
    auto ours = [&] { return !table.Eof() && table.GetFieldPadded(target.companyField) == company; };
    auto due = [&] {
        const QString date = table.GetFieldPadded(target.dateField);
        // Year-first text sorts as dates do: with cutoff "20201231" a record of "20201231" is due
        // and one of "20210101" is not. An empty cutoff sorts below every filled date, so nothing
        // is due.
        return !IsBlank(date) && date <= cutoff;
    };
    qint64 deleted = 0;
    auto deleteCurrent = [&] {
        table.BlankRecord();
        progress.Step(++deleted, 0);
        // The flag is only raised here, never cleared, so the caller has to start it at false.
        if (cancel != nullptr && progress.Cancelled()) {
            *cancel = true;
        }
    };
    const int order = IndexNumberWithLeadingFields(table, {target.companyField, target.dateField});
    if (order > 0) {
        // In date order the due records are the company's first dated ones:
        // after each deletion the search starts again at the company, past
        // the records without a date.
        table.SetIndexNr(order);
        const std::array<QString, 2> start{company, QStringLiteral("00000000")};
        for (;;) {
            table.FindKeyValues(std::span<const QString>(start).first(1));
            while (ours() && IsBlank(table.GetFieldPadded(target.dateField))) {
                table.Next();
            }
            // A blanked record no longer matches the company, so each round has one fewer to find.
            if (!ours() || !due()) {
                break;
            }
            deleteCurrent();
        }
    } else {
        // A table of an installation without that order: every record is
        // looked at once.
        table.SetIndexNr(0);
        for (table.First(); !table.Eof(); table.Next()) {
            if (ours() && due()) {
                deleteCurrent();
            }
        }
    }
    return true;
}

} // namespace

bool CleanUpSalesArchive(QObject *, QObject *window, TDbfTb *archive, bool *cancel, const QString &cutoff)
{
    return CleanUp(window, archive, cancel, cutoff,
                   {TableIdARCHIEF, archive_fields::kCompany, archive_fields::kAuctionDate});
}

bool CleanUpInvoiceHistory(QObject *, QObject *window, TDbfTb *invoiceHistory, bool *cancel, const QString &cutoff)
{
    return CleanUp(window, invoiceHistory, cancel, cutoff, {TableIdARCFAK, 1, 7});
}

bool CleanUpDeliveryNoteHistory(QObject *, QObject *window, TDbfTb *deliveryNoteHistory, bool *cancel,
                                const QString &cutoff)
{
    return CleanUp(window, deliveryNoteHistory, cancel, cutoff, {TableIdARCBON, 2, 7});
}
