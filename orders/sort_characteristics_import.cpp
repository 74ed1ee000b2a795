/*
 * Imports sort characteristics for existing order lines from a fixed-width text file and passes
 * them on to the order lines the caller has just imported. The checks on folders, tables, required
 * characteristics and the error file all come before the first record is read, and any of them
 * ends the run. After that each record stands alone: it is validated, saved under its line and
 * code, and copied into the matching line in memory. Refusals go both to the progress log and to
 * the error file, and the closing totals are reported from two counters.
 */
#include "orders/sort_characteristics_import.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/company.h"
#include "orders/order.h"
#include "orders/order_import.h"
#include "orders/order_line_sorts.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"

using table_use::TrimBoth;
namespace of = order_fields;
namespace lf = order_line_fields;
namespace sf = order_sort_fields;

namespace {

const QString kSortLineText = QStringLiteral(", aangetroffen op regel ");
const QString kTag = QStringLiteral("SORTEERKENM");
const QString kEndText
    = QStringLiteral("---> Plonix Kweker Import --- Eind Importeren Sorteerkenmerken");

// The list opens the tables and the pointers are looked up in it, so keep the two together for the
// whole import.
struct TSortImportTables {
    TDbList list;
    TDbfTb *companies = nullptr;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *sorts = nullptr;
    TDbfTb *values = nullptr;
    TDbfTb *codes = nullptr;
    TDbfTb *vbnSortCodes = nullptr;
};

// True means that all seven pointers are set; the import uses them without further null checks.
bool OpenTables(QObject *owner, TSortImportTables &t)
{
    if (!OpenDbfTbls(owner,
            { TableIdBEDRF, TableIdORDER, TableIdORDREG, TableIdORDSORT, TableIdSRTKMGW,
                TableIdSRTKM, TableIdVBNSCD },
            false, t.list)) {
        return false;
    }
    t.companies = t.list.GetTable(TableIdBEDRF);
    t.orders = t.list.GetTable(TableIdORDER);
    t.lines = t.list.GetTable(TableIdORDREG);
    t.sorts = t.list.GetTable(TableIdORDSORT);
    t.values = t.list.GetTable(TableIdSRTKMGW);
    t.codes = t.list.GetTable(TableIdSRTKM);
    t.vbnSortCodes = t.list.GetTable(TableIdVBNSCD);
    return t.companies && t.orders && t.lines && t.sorts && t.values && t.codes && t.vbnSortCodes;
}

// Selects index 1 before searching, so the result does not depend on the index an earlier step
// left active. On success the table stands on the record found.
bool Find(TDbfTb &table, const std::vector<QString> &key, const TKeyFields &fields)
{
    table.SetIndexNr(1);
    return table.FindKeyFields(key, fields);
}

} // namespace

// The lines are changed in place: the codes and values of matching ones are filled in, and no line
// is added or removed.
void ImportSortCharacteristicsFile(
    QObject *mainWindow, TBusyWorkerLog *progress, TImportedOrderLines &lines)
{
    auto report = [progress](const QString &text) { ReportMessage(2, text, progress); };
    const QString importFolder
        = TrimRightSpaces(GetCompanyImportDir(nullptr, CurrentCompanyNumber));
    if (importFolder.isEmpty()) {
        report(QStringLiteral("---> Plonix Kweker Import --- Geen importmap ingesteld"));
        return;
    }
    const QString exportFolder
        = TrimRightSpaces(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber));
    if (exportFolder.isEmpty()) {
        report(QStringLiteral("---> Plonix Kweker Import --- Geen exportmap ingesteld"));
        return;
    }
    TImportInputFile input(QStringLiteral("SORTEERKENMERKEN"),
        std::vector<int>(
            kSortCharacteristicsImportWidths.begin(), kSortCharacteristicsImportWidths.end()),
        false);
    // No input file ends the run without a message, unlike the failures after it, which report the
    // end text.
    if (!input.Find(importFolder)) {
        return;
    }
    TSortImportTables t;
    // The tables are opened before the generations are shifted, so a table that cannot be opened
    // ends the run with that step not yet done.
    if (!OpenTables(mainWindow, t)) {
        report(kEndText);
        return;
    }
    report(QStringLiteral("---> Plonix Kweker Import --- Begin Importeren Sorteerkenmerken"));
    input.ShiftGenerations();
    // Stops at the first missing code. The message names all five, so it does not tell which one
    // is absent.
    for (const char *code : { "K01", "K02", "P01", "P02", "P03" }) {
        if (!SortCharacteristicExists(t.codes, QString::fromLatin1(code))) {
            report(QStringLiteral(
                "Sorteerkenmerk(en) K01, K02, P01, P02 en/of P03 bestaat/bestaan niet"));
            report(kEndText);
            return;
        }
    }
    if (!input.Open()) {
        report(kEndText);
        return;
    }
    TImportErrorFile errors(kTag);
    // Without an error file refused records could not be handed back, so the input is restored and
    // nothing is imported.
    if (!errors.Open(exportFolder)) {
        input.Restore();
        report(QStringLiteral("Het foutenbestand IMPORTFOUTEN.TXT kan niet worden geopend; ")
            + input.FileName() + QStringLiteral(" is niet ingelezen"));
        report(kEndText);
        return;
    }
    const std::vector<TImportRecord> records = input.ReadAll(false);
    int imported = 0;
    int rejected = 0;
    int counter = 0;
    for (const TImportRecord &record : records) {
        // Counts every record from 1, refused ones included, so the number in a message is the
        // record's place among those read.
        const QString n = QString::number(++counter);
        // Logs the message and writes the original record with its reason, but leaves the counting
        // to the caller. That matters because it also serves for the notice of a new sort value,
        // which is no rejection.
        auto refuse = [&](const QString &message, const QString &reason, const QString &tag) {
            report(message);
            errors.WriteTagged(tag, reason, record.line, progress);
        };
        QString company = record.Field(1);
        QString orderNumber = record.Field(2);
        QString lineNumber = record.Field(3);
        const QString code = record.Field(4);
        const QString value = record.Field(5);
        // This exit skips the count at the end of the loop, so it adds to the rejected total
        // itself.
        if (IsBlank(company) || IsBlank(orderNumber) || IsBlank(lineNumber) || IsBlank(code)
            || IsBlank(value)) {
            refuse(QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + n,
                QStringLiteral("Niet alle verplichte velden   "), kTag);
            ++rejected;
            continue;
        }
        // Brought to the width of the line-number field, because the same text is used for the
        // search, the saved record and the comparison with the imported lines.
        lineNumber = ImportNumber(lineNumber, t.lines->FieldSize(lf::kLineNumber));
        bool good = true;
        try {
            if (IsInvalidCompanyNumber(t.companies, company)) {
                // The record name of this one reason is "SORTEEKKENM": the
                // programs that read the error file know it so.
                refuse(QStringLiteral("Waarde voor Bedrijfsnummer ") + company
                        + QStringLiteral(" is ongeldig") + kSortLineText + n,
                    QStringLiteral("Bedrijsfnummer ongeldig       "),
                    QStringLiteral("SORTEEKKENM"));
                good = false;
            }
            // The order key is the company followed by the order number at its fixed width. It is
            // built before the checks because both the line search and the saved record need it.
            const QString orderKey = company + ImportNumber(orderNumber, of::kOrderNumberWidth);
            if (good) {
                orderNumber = ImportNumber(orderNumber, of::kOrderNumberWidth);
                // The order is looked up before the line, so a missing order gives one message and
                // not a second one about its line.
                if (!Find(*t.orders, { company, orderNumber },
                        TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
                    refuse(QStringLiteral("Order met bedrijfsnummer ") + company
                            + QStringLiteral(" en ordernummer ") + TrimLeftSpaces(orderNumber)
                            + QStringLiteral(" bestaat niet") + kSortLineText + n,
                        QStringLiteral("Order bestaat niet            "), kTag);
                    good = false;
                } else if (!Find(*t.lines, { orderKey, lineNumber },
                               TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
                    refuse(QStringLiteral("Orderregel met ordersnummer ") + company + orderNumber
                            + QStringLiteral(" en regelnummer ") + TrimLeftSpaces(lineNumber)
                            + QStringLiteral(" bestaat niet") + kSortLineText + n,
                        QStringLiteral("Order bestaat niet            "), kTag);
                    good = false;
                }
            }
            // A new value is listed even when the record itself is refused.
            if (SortCharacteristicExists(t.codes, code)) {
                // The value is added at once, so a later record with the same code and value finds
                // it and is not noted again. The record stays good: the entry in the error file is
                // a notice here.
                if (!SortValueExists(t.values, code, value)) {
                    AddSortValue(t.values, code, value);
                    refuse(QStringLiteral("Sorteringswaarde ") + value
                            + QStringLiteral(" voor sorteringskenmerk ") + code
                            + QStringLiteral(" is nieuw aangemaakt") + kSortLineText + n,
                        QStringLiteral("Sorteringwaarde aangemaakt    "), kTag);
                }
            } else {
                // This check also runs after a company or order failure, so one record can put two
                // entries in the error file.
                refuse(QStringLiteral("Sorteringscode ") + code + QStringLiteral(" is ongeldig")
                        + kSortLineText + n,
                    QStringLiteral("Sorteringscode ongeldig       "), kTag);
                good = false;
            }
            if (good) {
                TStrList sort;
                sort.Put(sf::kFieldCount, QString());
                sort.Put(sf::kOrderKey, orderKey);
                sort.Put(sf::kOrderNumber, orderNumber);
                sort.Put(sf::kLineNumber, lineNumber);
                sort.Put(sf::kCode, code);
                sort.Put(sf::kValue, value);
                t.sorts->SetIndexNr(1);
                // Line and code are part of the key, so one line can hold several characteristics
                // but one value per code. The same code twice for a line leaves the later value.
                t.sorts->SaveListByKey(sort, sf::kFieldCount,
                    TKeyFields { 3, sf::kOrderKey, sf::kLineNumber, sf::kCode });
                ++imported;
                // The imported lines are compared on a company number padded on the left with
                // blanks, so the field is trimmed and padded to that form first.
                const QString paddedCompany
                    = PadLeft(TrimBoth(company), of::kCompanyWidth, QLatin1Char(' '));
                for (TImportedOrderLine &line : lines) {
                    if (line.company != paddedCompany || line.orderNumber != orderNumber
                        || line.lineNumber != lineNumber) {
                        continue;
                    }
                    // The slot follows from the product, not from the order of the records: a code
                    // at position 3 for this VBN code goes to index 2. When the code is at none of
                    // the five positions, the line in memory stays as it was, though the record is
                    // saved.
                    for (int position = 1; position <= 5; ++position) {
                        if (GetVbnSortCodeAtPosition(
                                t.vbnSortCodes, mainWindow, line.vbnCode, position)
                            == code) {
                            line.codes[std::size_t(position - 1)] = code;
                            line.values[std::size_t(position - 1)] = value;
                            break;
                        }
                    }
                    // Stops at the first imported line with this company, order and line number.
                    break;
                }
            }
        } catch (const std::exception &error) {
            refuse(QStringLiteral("Regel ") + n + QStringLiteral(" kon niet worden opgeslagen: ")
                    + QString::fromUtf8(error.what()),
                QStringLiteral("Regel niet opgeslagen"), kTag);
            good = false;
        }
        // Counts the record once, however many reasons were written for it.
        if (!good) {
            ++rejected;
        }
    }
    if (imported > 0) {
        report(QStringLiteral("Aantal regels geimporteerd uit importbestand: ")
            + QString::number(imported));
    }
    // Notices of new sort values do not add to this total, so a run with only those still reports
    // that everything was accepted.
    if (rejected == 0) {
        report(QStringLiteral("Alle regels zijn goedgekeurd en geimporteerd"));
    } else {
        report(QStringLiteral("Aantal regels met fouten: ") + QString::number(rejected));
    }
    input.Close();
    errors.Close();
    report(kEndText);
}
