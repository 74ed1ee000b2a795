#pragma once

// The rows of the sales statistics (STAT): one row per sale, from the
// auction day statements (DAGPTY with its buyers in DAGBUY, or its crops in
// DAGTLT) and from the invoiced sales orders (ORDER with ORDREG), and what
// the statistics window does with them: the pivot fields, their first
// areas and the eight layouts of "Layout".
//
// Every refresh also writes its rows anew as the temporary table STAT
// ("Stat.dbf" in the user's temporary folder, WriteStatisticsTable), which
// all statistics windows of the user share. Each window shows the rows of
// its own last refresh, which it keeps in memory: a refresh in another
// window recreates the file, never what this one shows.
//
// Numbers read as text are taken as the nearest whole number where a whole
// number is asked, a half going to the even number. Errors of the table
// layer reach the caller (the window reports them); the progress display
// is closed in every case. Window thread only.

#include "reports/statistics/pivot_model.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class TDbList;

// The STAT columns in their order.
enum class TStatColumn {
    StatId,
    Datum,
    Week,
    Maand,
    RelatieNr,
    RelatieZoekCd,
    RelatieNaam,
    ProdZoekCd,
    ProdNr,
    ProdOms,
    VeilCentr,
    Fust,
    Kwal,
    RegCd,
    VerkWz,
    Sort1,
    Sort2,
    Sort3,
    Sort4,
    Teelt,
    Teeltlocatie,
    Decorum,
    Aantal,
    Omzet,
};
inline constexpr int kStatColumnCount = 24;

struct TStatRow {
    int StatId = 0;
    QDate Datum;
    int RelatieNr = 0;
    QString RelatieZoekCd;
    QString RelatieNaam;
    QString ProdZoekCd;
    int ProdNr = 0;
    QString ProdOms;
    QString VeilCentr;
    QString Fust;
    QString Kwal;
    QString RegCd;
    QString VerkWz;
    QString Sort[4];
    QString Teelt;
    int Teeltlocatie = 0;
    // Filled by no source; the column stays empty.
    std::optional<int> Decorum;
    std::int64_t Aantal = 0;
    double Omzet = 0;
};

// The pivot fields: one per STAT column, named after it.
std::vector<std::pair<QString, TPivotFieldType>> StatPivotFields();
TPivotData StatPivotData(const std::vector<TStatRow> &rows);

// "Datumsoort": which order date the invoiced orders are selected on.
enum class TStatDateKind { Invoer = 0, AanvoerAflever = 1, VeilVerreken = 2 };

struct TStatSelection {
    QDate from;
    QDate to;
    TStatDateKind dateKind = TStatDateKind::VeilVerreken;
    bool dayStatements = true; // "Dagafschriften"
    bool allFinal = true; // "Definitief": every batch, else only final ones
    bool invoices = true; // "Facturen"
    // Day-statement batches give one row per crop instead of per buyer.
    bool cropRows = false;
};

// The tables the collection reads, opened into the list (DAGPTY, DAGBUY,
// DAGTLT, PROD, RELATIE, ORDER, ORDREG); false when one could not be opened
// (the table layer has reported it).
bool OpenStatisticsTables(QObject *owner, TDbList &tables);

// The rows of the current company for the selection, numbered from 1 on
// across both sources. `step` is called after every row written and every
// consignment or order read (the window's busy window turns its mill);
// without it the busy display "Bezig met verzamelen gegevens" of the
// interaction service shows the steps. The tables must be open
// (OpenStatisticsTables); when one is not, std::runtime_error with a Dutch
// text.
std::vector<TStatRow> CollectSalesStatistics(const TStatSelection &selection, TDbList &tables,
                                             const std::function<void()> &step = {});

// Writes the rows as STAT: "Stat.dbf" with its production index "Stat.mdx"
// in `folder` (with "/"), both deleted first when they exist and made anew,
// the rows in their order. The columns are those of TStatColumn, in that
// order: integers as numbers of 11 without decimals, Datum a date, Omzet a
// number of 20 with 4 decimals, the texts in their widths; Decorum stays
// blank. A dBASE IV name holds 10 characters, so RelatieZoekCd,
// RelatieNaam and Teeltlocatie are kept as their first 10 ("RELATIEZOE",
// "RELATIENAA", "TEELTLOCAT"), and the unique index on StatId as
// "FIELD1INDE". The file is closed when this returns; what the engine
// raises (a file another program holds, a full disk) reaches the caller.
inline constexpr const char *kStatTableFile = "Stat.dbf";
void WriteStatisticsTable(const std::vector<TStatRow> &rows, const QString &folder);

// The message when a date of the period is missing.
inline constexpr const char *kStatNoPeriod = "Geef eerst een datumbereik op.";
inline constexpr const char *kStatBusyText = "Bezig met verzamelen gegevens";

// The fields' first areas: columns Maand, Week; rows ProdOms, ProdNr; data
// Aantal; the rest in the filter area.
void SetInitialStatisticsAreas(TPivotModel &model);

// The choices of "Layout", position 0 to 7.
QStringList StatisticsLayoutNames();
// Applies a choice: the eight main fields to the filter area, Omzet (odd)
// or Aantal (even) first in the data area, Maand and Week first in the
// column area, and the choice's fields first in the row area. Other fields
// keep their areas. Positions outside 0..7 change nothing.
void ApplyStatisticsLayout(TPivotModel &model, int position);
// Whether a refresh reads the crops of the batches: Teelt stands in the row
// or the column area.
bool StatisticsWantsCropRows(const TPivotModel &model);
