#include "reports/analysis/archived_invoices.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <exception>

namespace {

constexpr int kArchivedInvoicesCompany = 1;
constexpr int kYear = 2;
constexpr int kArchivedInvoicesNumber = 3;

// An invoice number as the history stores it: right-aligned in its field
// when it is a number (as typed it often is not), else as typed.
QString StoredNumber(const TDbfTb &table, const QString &number)
{
    const QString trimmed = table_use::TrimBoth(number);
    if (!trimmed.isEmpty() && StartsLikeNumber(trimmed)) {
        return PadLeft(trimmed, std::uint16_t(table.FieldWidth(kArchivedInvoicesNumber)), QLatin1Char(' '));
    }
    return number;
}

} // namespace

QString LookupArchivedInvoice(QObject *window, TDbfTb *invoiceHistory, const QString &companyNumber,
                              const QString &invoiceNumber)
{
    if (IsBlank(invoiceNumber)) {
        return QString();
    }
    try {
        table_use::TTableUse use(window, invoiceHistory, TableIdARCFAK);
        if (!use) {
            return QString();
        }
        TDbfTb &table = *use.Table();
        const QString company =
            PadRight(TrimRightSpaces(companyNumber), std::uint16_t(table.FieldWidth(kArchivedInvoicesCompany)), QLatin1Char(' '));
        const QString number = PadRight(StoredNumber(table, invoiceNumber), std::uint16_t(table.FieldWidth(kArchivedInvoicesNumber)),
                                        QLatin1Char(' '));
        auto matches = [&]() {
            return !table.Eof() && table.RecNo() != 0 && table.GetFieldPadded(kArchivedInvoicesCompany) == company &&
                   table.GetFieldPadded(kArchivedInvoicesNumber) == number;
        };
        // The order company, invoice number, year finds the lowest year at
        // once; a history made before that order existed is walked on
        // company, year, number instead.
        if (const int byNumber = IndexNumberWithLeadingFields(table, {kArchivedInvoicesCompany, kArchivedInvoicesNumber, kYear}); byNumber > 0) {
            table.SetIndexNr(byNumber);
            const QString values[3] = {company, number, QString()};
            table.FindKeyValues(values);
            return matches() ? table.GetFieldPadded(kYear) : QString();
        }
        const int byYear = IndexNumberWithLeadingFields(table, {kArchivedInvoicesCompany});
        if (byYear == 0) {
            return QString();
        }
        table.SetIndexNr(byYear);
        table.GoToFirstWithLeadingKey(company);
        for (; !table.Eof() && table.GetFieldPadded(kArchivedInvoicesCompany) == company; table.Next()) {
            if (matches()) {
                return table.GetFieldPadded(kYear);
            }
        }
    } catch (const std::exception &) {
        // The table layer has reported it; the invoice counts as not found.
    }
    return QString();
}
