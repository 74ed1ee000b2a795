#pragma once

// What each crop (TEELT code) earned: the pieces and turnover of a
// day-statement batch split over the cultivations of the order lines of its
// delivery note, kept in DAGTLT (company, batch number, cultivation code;
// pieces with 0 decimals, the turnover share with 2, right-aligned in their
// widths, rounded half away from zero).
//
// A split, once made, stays as it is while the statement is provisional; a
// final statement's split is removed and made again on every call, so the
// recalculation renews final batches and fills in missing splits of the
// others. When the cultivations' pieces do not add up to the batch's, each
// cultivation gets its proportional part of the batch's pieces.
//
// Window thread only; DAGTLT records are edited with a 5-second retry in
// case another workstation holds them.

#include "core/lists.h"

#include <QString>

class TDbfTb;

inline constexpr const char *kCropYieldsCaption = "Dagafschriften-teeltopbrengst (her)berekenen";

// Splits one batch of the company over the (cultivation code, pieces) pairs
// of the list. True when the list's pieces add up exactly to the batch's
// pieces (also for a blank batch number or a DAGTLT that cannot be opened,
// where nothing happens). `crops` is an open DAGTLT or none.
bool DistributeLotOverCrops(TDbfTb *crops, const QString &company, const QString &batchNumber,
                            const TStrNumList &piecesPerCultivation, bool final, double turnover, double pieces);

struct TCropYieldRun {
    int days = 0;      // the system setting of the window (INSTEL 111)
    int batches = 0;   // the batches with a letter number and version in it
    int warnings = 0;  // batches whose cultivations' pieces differ
};

// Redoes the split of the current company's batches sold in the last N days
// (N from INSTEL 111) that carry a delivery-note number and version, through
// the first order of the letter at the batch's auction centre. Reports in
// the message log (the totals also shown for 10 seconds unless unattended);
// shows progress and stops between batches on a cancel or *abort. False when
// the run failed ("De volgende fout is opgetreden: " in the log).
bool RecalculateCropYields(bool *abort = nullptr, TCropYieldRun *run = nullptr);
