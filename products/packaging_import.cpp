/*
 * Imports the waiting fixed-width packaging file of the current company into the packaging and
 * load tables. Each line is checked, turned into a packaging record and, when its load column is
 * filled, a general load as well, then saved by key. A refused line is reported and copied to the
 * error file, and the run goes on with the next one. The error file has to be open before the
 * first line is read, and the number of lines read less the number imported gives the final error
 * count.
 */
#include "products/packaging_import.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/fixed_width_file.h"
#include "masters/company.h"
#include "platform/dbase/dbase_error.h"
#include "platform/os/paths.h"
#include "products/packaging.h"
#include "products/table_use_p.h"

#include <QFileInfo>

#include <vector>

using namespace products_internal;
namespace ff = fust_fields;
namespace bf = fust_load_fields;

namespace {

// The trailing blanks belong to the text: an error line is joined from its parts without
// separators, so they keep the columns in place.
const QString kTag = QStringLiteral("FUSTEN       ");
const QString kMandatoryReason = QStringLiteral("Niet alle verplichte velden   ");
const QString kFileName = QStringLiteral("FUSTEN.TXT");
const QString kErrorFileName = QStringLiteral("IMPORTFOUTEN.TXT");

// What the packaging window edits and the file does not carry.
constexpr std::array<std::uint16_t, 3> kKeptFields
    = { ff::kStockProduct, ff::kRevenueAccount, ff::kCartType };

void Report(TBusyWorkerLog *worker, const QString &text) { ReportMessage(2, text, worker); }

// Columns count from 1, as the table fields do. A line with fewer columns gives empty text, which
// the mandatory checks then treat as not filled in.
QString Column(const QStringList &fields, int n)
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : QString();
}

// Trimming comes first, so a figure aligned for the file's column width is aligned anew for the
// width of the table field.
QString RightAligned(const TDbfTb &t, int field, const QString &text)
{
    return PadLeft(TrimBoth(text), std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

} // namespace

void ImportFustFile(TBusyWorkerLog *worker)
{
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TableIdBEDRF, TableIdFUST, TableIdFUSTBEL }, false, tables)) {
        return;
    }
    TDbfTb *company = tables.GetTable(TableIdBEDRF);
    TDbfTb *fust = tables.GetTable(TableIdFUST);
    TDbfTb *loads = tables.GetTable(TableIdFUSTBEL);
    if (company == nullptr || fust == nullptr || loads == nullptr) {
        return;
    }
    const QString folder = GetCompanyImportDir(company, CurrentCompanyNumber);
    const QString errorFolder = GetCompanyImportExportDir(company, CurrentCompanyNumber);
    // This return comes before the begin message, so a pass with nothing to import leaves no trace
    // in the log.
    if (IsBlank(folder) || !FixedWidthImportWaiting(folder, kFileName)) {
        return;
    }
    Report(worker, QStringLiteral("---> Plonix Kweker Import --- Begin Importeren Fusten"));

    TFileVVLen input(
        std::vector<int>(kFustImportWidths.begin(), kFustImportWidths.end()), kFileVVLenImport);
    // No column widths are given, because the error lines are written as complete texts.
    TFileVVLen errors(std::vector<int>(), kFileVVLenExport);
    bool reading = input.Open(folder, kFileName);
    // Without a place for its error lines the file is left for a later
    // pass, unread, so no refused record goes unrecorded.
    if (reading
        && (IsBlank(errorFolder) || !QFileInfo(errorFolder).isDir()
            || !errors.Open(errorFolder, kErrorFileName))) {
        input.CloseAndRestore();
        reading = false;
    }

    int n = 0;
    int imported = 0;
    QStringList fields;
    QString line;
    while (reading && input.ReadRecord(fields, line)) {
        ++n;
        const QString number = QString::number(n);
        auto refuse = [&](const QString &message) {
            Report(worker, message);
            try {
                // Failing to write the error line is only reported. Letting the exception out
                // would end the import and leave the remaining lines unread.
                errors.WriteLine(kTag + TodayText(3) + NowTimeText(2) + kMandatoryReason + line);
            } catch (const std::exception &) {
                Report(worker,
                    QStringLiteral("Foutregel van regel ") + number
                        + QStringLiteral(" kon niet worden geschreven"));
            }
        };
        // A code of zeros only names no packaging, however it is aligned.
        const QString bareCode
            = TrimBoth(TrimLeadingText(TrimBoth(Column(fields, 1)), QStringLiteral("0")));
        // The code is tested after its zeros are stripped: "00012" becomes "12" and is padded on
        // the left, while "000" becomes empty and is refused.
        if (bareCode.isEmpty() || IsBlank(Column(fields, 2))) {
            refuse(QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + number);
            continue;
        }
        const QString code
            = PadLeft(bareCode, std::uint16_t(fust->FieldSize(ff::kCode)), QLatin1Char(' '));

        TStrList record;
        record.Put(ff::kFieldCount, QString());
        record.Put(ff::kCode, code);
        // File columns 2 to 7 have the same numbers as the packaging fields, so one counter serves
        // both.
        for (int f = ff::kDescription; f <= ff::kPiecesPerUnit; ++f) {
            record.Put(f, Column(fields, f));
        }
        record.Put(ff::kSearchList, QStringLiteral("J"));
        try {
            // Column 9, the units per layer for other cart types, decides whether the line carries
            // a load. The sort values are not filled, so the record saved is the packaging's
            // general load.
            if (!IsBlank(Column(fields, 9))) {
                TStrList load;
                load.Put(bf::kFieldCount, QString());
                load.Put(bf::kCode, code);
                load.Put(bf::kPiecesPerUnit,
                    RightAligned(*loads, bf::kPiecesPerUnit, Column(fields, 7)));
                // The file has its load figures one after another in table order: column 8 goes to
                // field 5 and column 11 to field 8.
                for (int k = 0; k < 4; ++k) {
                    load.Put(bf::kUnitsPerLayerDc + k,
                        RightAligned(*loads, bf::kUnitsPerLayerDc + k, Column(fields, 8 + k)));
                }
                loads->SetIndexNr(1);
                loads->SaveListByKey(load, bf::kFieldCount, loads->KeyMap());
            }
            // The packaging is saved after its load, so a load that cannot be stored also keeps
            // the packaging record from being written, and the line counts as refused.
            fust->SetIndexNr(1);
            fust->SaveListByKeyKeeping(record, ff::kFieldCount, kKeptFields, fust->KeyMap());
            ++imported;
        } catch (const plonix::dbase::DbaseError &) {
            refuse(QStringLiteral("Fust ") + bareCode
                + QStringLiteral(" kon niet worden opgeslagen, aangetroffen op regel ") + number);
        }
    }
    input.Close();
    errors.Close();
    Report(
        worker, QStringLiteral("Aantal regels gevonden in importbestand: ") + QString::number(n));
    // With 10 lines read and 8 imported, 2 are reported as faulty. An empty or unread file gives
    // neither this message nor the one of full approval.
    if (imported < n) {
        Report(
            worker, QStringLiteral("Aantal regels met fouten: ") + QString::number(n - imported));
    } else if (n > 0) {
        Report(worker, QStringLiteral("Alle regels zijn goedgekeurd en geimporteerd"));
    }
    Report(worker, QStringLiteral("---> Plonix Kweker Import --- Eind Importeren Fusten"));
}
