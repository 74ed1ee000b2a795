/*
 * Splits the pieces and turnover of day-statement batches over cultivations and stores the parts
 * in DAGTLT. DistributeLotOverCrops handles a single batch and reports whether the piece counts
 * agree; RecalculateCropYields walks the current company's recent batches, looks up the order
 * behind each, sums its pieces per cultivation and hands them on. The walk runs twice over the
 * same index, first to count and then to work, so the work done for a batch must leave the
 * position in DAGPTY alone. The counters of a run are handed back even when it fails.
 */
#include "offers/crop_yields.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/system_settings.h"
#include "orders/delivery_note_lookups.h"

#include <QCoreApplication>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// DAGTLT
constexpr int kCropLot = 1;
constexpr int kCropCode = 2;
constexpr int kCropPieces = 3;
constexpr int kCropAmount = 4;
constexpr int kCropCompany = 5;
// The first number tells how many fields follow. Lookups must pass their values in this same
// order, company before lot.
const TKeyFields kCropLotKey{2, kCropCompany, kCropLot};
const TKeyFields kCropLotCodeKey{3, kCropCompany, kCropLot, kCropCode};

// DAGPTY
constexpr int kYieldLotNumber = 1;
constexpr int kYieldLetter = 2;
constexpr int kYieldVersion = 3;
constexpr int kYieldAuction = 6;
constexpr int kYieldPieces = 11;
constexpr int kYieldSaleYmd = 12;
constexpr int kYieldTurnover = 15;
constexpr int kYieldFinal = 19;
constexpr int kYieldLocation = 20;
constexpr int kYieldCompany = 43;
constexpr int kYieldLotsByDate = 3;  // company, sale date, auction
const TKeyFields kYieldCompanyDateKey{2, kYieldCompany, kYieldSaleYmd};

constexpr int kEditRetryMs = 5000;

// Lot and cultivation code are left-aligned and filled with spaces to the field width, the form in
// which GetFieldPadded values are compared.
QString PadIn(const TDbfTb &table, int field, const QString &value)
{
    return PadRight(value.trimmed(), std::uint16_t(table.FieldSize(field)), u' ');
}

// Right-aligns: "7" in a width of 2 becomes " 7". A text that is already as wide or wider comes
// back trimmed but not cut.
QString RightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}

double Value(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

// The fields are compared again after the seek, so only a record of exactly this company and lot
// counts. Both arguments must already be padded to their field widths, or nothing matches.
bool HoldsRecordOf(TDbfTb &crops, const QString &company, const QString &lot)
{
    const QString key[2] = {company, lot};
    return crops.FindKeyFields(key, kCropLotKey) && !crops.Eof() && crops.GetFieldPadded(kCropCompany) == company &&
           crops.GetFieldPadded(kCropLot) == lot;
}

// Without a logger the text is dropped; in a background run it is logged but not shown.
void Log(const QString &text, bool show)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), show && !BackgroundFlag, show ? 10 : 0);
}

}  // namespace

// The result speaks only of the piece totals, not of whether records were written: an existing
// split that is left alone still gives false when the totals differ.
bool DistributeLotOverCrops(TDbfTb *crops, const QString &company, const QString &batchNumber,
                            const TStrNumList &piecesPerCultivation, bool final, double turnover, double pieces)
{
    if (IsBlank(batchNumber))
        return true;
    table_use::TTableUse use(QCoreApplication::instance(), crops, TableIdDAGTLT);
    if (!use)
        return true;
    TDbfTb &table = *use.Table();
    double q = 0;
    for (int i = 0; i < piecesPerCultivation.Count(); ++i)
        q += piecesPerCultivation.GetNumber(i);
    // Pieces are whole numbers on both sides: any difference counts.
    const bool differs = q != pieces;
    const QString paddedCompany = RightIn(company, table.FieldSize(kCropCompany));
    const QString paddedLot = PadIn(table, kCropLot, batchNumber);
    const std::array<QString, 2> lotKey{paddedCompany, paddedLot};
    // The old split has to go before the check below, because a record still found there ends the
    // call and a final split would not be renewed.
    if (final)
        table.BlankRecordsWithKey(lotKey, kCropLotKey);
    // A split made while the statement was provisional stays as it is.
    if (HoldsRecordOf(table, paddedCompany, paddedLot))
        return !differs;
    for (int i = 0; i < piecesPerCultivation.Count(); ++i) {
        const QString code = PadIn(table, kCropCode, piecesPerCultivation.Get(i));
        const double p = piecesPerCultivation.GetNumber(i);
        const std::array<QString, 3> key{paddedCompany, paddedLot, code};
        // A record that is found already carries the right key, so only its pieces and amount are
        // rewritten; a new one needs its three key fields first.
        if (table.FindOrPrepareRecordFields(key, kCropLotCodeKey)) {
            table.EditWithRetry(kEditRetryMs);
        } else {
            table.SetFieldText(kCropLot, paddedLot);
            table.SetFieldText(kCropCode, code);
            table.SetFieldText(kCropCompany, paddedCompany);
        }
        // Cultivations of 30 and 10 pieces (q = 40) in a batch of 60 pieces with a turnover of 20
        // get 30 / 40 * 60 = 45 and 15 pieces, and amounts of 15.00 and 5.00. With q zero the
        // listed pieces are stored as they are and the amount is 0, which avoids a division by
        // zero.
        const double share = !differs || IsZeroValue(q) ? p : p / q * pieces;
        const double amount = IsZeroValue(q) ? 0.0 : p / q * turnover;
        table.SetFieldText(kCropPieces, FormatFixed(share, table.FieldSize(kCropPieces), 0));
        table.SetFieldText(kCropAmount, FormatFixed(amount, table.FieldSize(kCropAmount), 2));
        table.Post();
    }
    return !differs;
}

bool RecalculateCropYields(bool *abort, TCropYieldRun *result)
{
    TCropYieldRun run;
    TDbList tables;
    try {
        if (!OpenDbfTbls(QCoreApplication::instance(),
                         {TTableSpec(TableIdDAGPTY), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDER),
                          TTableSpec(TableIdDAGTLT), TTableSpec(TableIdINSTEL)},
                         false, tables))
            throw std::runtime_error("de tabellen konden niet geopend worden");
        TDbfTb &lots = *tables.GetTable(TableIdDAGPTY);
        run.days = GetCropYieldRecalcDays(tables.GetTable(TableIdINSTEL));
        // Zero days is reported but does not end the run; the start date is then today.
        if (run.days == 0)
            Log(u"De systeeminstelling 'Aantal dagen dagafs teeltopb berekenen' staat niet ingesteld of op 0."_s, true);
        // With the year first and fixed widths, comparing these texts gives the same order as
        // comparing the dates.
        const QString fromYmd = ProgramToday().addDays(-run.days).toString(u"yyyyMMdd"_s);
        const QString company = RightIn(CurrentCompanyNumber, lots.FieldSize(kYieldCompany));
        // Both walks depend on this order: it keeps a company's batches together, so the first
        // batch of another company ends the walk.
        TIndexScope scope(lots, kYieldLotsByDate);
        const QString key[2] = {company, fromYmd};
        // Both passes walk the same batches: the company's, from the start date on.
        const auto walk = [&](auto &&visit) {
            // The outcome of the seek is not used; the loop tests company and date for itself on
            // each record.
            lots.FindKeyFields(key, kYieldCompanyDateKey);
            for (; !lots.Eof() && !(abort && *abort); lots.Next()) {
                if (lots.GetFieldPadded(kYieldCompany) != company)
                    break;
                if (lots.GetFieldText(kYieldSaleYmd).trimmed() < fromYmd)
                    continue;
                if (IsBlank(lots.GetFieldText(kYieldLetter)) || IsBlank(lots.GetFieldText(kYieldVersion)))
                    continue;
                if (!visit())
                    break;
            }
        };
        // Counting first gives the progress display its total and tells whether there is anything
        // to do.
        walk([&] {
            ++run.batches;
            return true;
        });
        if (run.batches == 0) {
            Log(u"Geen dagafschriften aangetroffen in de afgelopen %1 dagen om te (her)berekenen"_s.arg(run.days),
                true);
        } else {
            TProgressScope progress(QString::fromUtf8(kCropYieldsCaption), run.batches);
            TDbfTb *lines = tables.GetTable(TableIdORDREG);
            TDbfTb *orders = tables.GetTable(TableIdORDER);
            TDbfTb *crops = tables.GetTable(TableIdDAGTLT);
            int done = 0;
            // This visit looks things up in the order tables and writes to DAGTLT, but only reads
            // from `lots`, since the walk goes on from its current record.
            walk([&] {
                const QString letter = lots.GetFieldText(kYieldLetter);
                const QString version = lots.GetFieldText(kYieldVersion);
                const QString orderKey =
                    FindOrderByLetter(nullptr, lines, orders, lots.GetFieldText(kYieldLocation),
                                      lots.GetFieldText(kYieldAuction), version, letter, nullptr);
                // A batch without an order gets no split and no warning, yet still counts as a
                // progress step.
                if (!orderKey.isEmpty()) {
                    TStrNumList list;
                    SumLetterPiecesPerCultivation(nullptr, lines, orderKey, list, version, letter);
                    if (!DistributeLotOverCrops(crops, lots.GetFieldText(kYieldCompany),
                            lots.GetFieldText(kYieldLotNumber), list,
                            lots.GetFieldText(kYieldFinal).trimmed() == u"J"_s,
                            Value(lots.GetFieldText(kYieldTurnover)), Value(lots.GetFieldText(kYieldPieces)))) {
                        // Each difference goes to the log only; the number of them is shown once,
                        // after the walk.
                        Log(u"Stuksverschil teelt(en) bij dagafschrift met briefnummer: "_s + letter + u' ' + version,
                            false);
                        ++run.warnings;
                    }
                }
                progress.Step(++done, run.batches);
                return !progress.Cancelled();
            });
            Log(u"Van %1 dagafschriften in de afgelopen %2 dagen zijn de teeltopbrengsten (her)berekend"_s.arg(
                    run.batches)
                    .arg(run.days),
                true);
            if (run.warnings > 0) {
                Log(u"Waarschuwing: bij %1 dagafschrift(en) komt het aantal stuks niet overeen met het aantal stuks uit de teelten!"_s
                        .arg(run.warnings),
                    true);
                Log(u"Raadpleeg de log via: Vensters - Laatste meldingen"_s, true);
            }
        }
    } catch (const std::exception &error) {
        Log(u"De volgende fout is opgetreden: "_s + QString::fromLocal8Bit(error.what()), true);
        if (result)
            *result = run;
        return false;
    }
    if (result)
        *result = run;
    return true;
}
