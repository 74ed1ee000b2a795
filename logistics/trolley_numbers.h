#pragma once

// The trolley numbers of an order's carts. The carts of an order are
// numbered 1, 2, 3 ... (KARBEL KBNR); the physical trolleys that carry them
// have numbers of their own, kept in KBID of every cart record with that
// cart number.
//
// Window thread only; the table is the caller's (or opened for the call when
// null) and its index is given back.

#include <QString>

#include <cstdint>
#include <vector>

class TDbfTb;

struct TTrolleyNumberRow {
    int CartNumber = 0;
    std::int64_t TrolleyNumber = 0;
};

// The largest trolley number KBID holds (six positions).
inline constexpr std::int64_t kMaxTrolleyNumber = 999999;

// One row per cart number of the order, in cart-number order, removed
// records included; the trolley number is that of the first record of each
// cart number (blank counts as 0).
std::vector<TTrolleyNumberRow> LoadTrolleyNumbers(
    TDbfTb *carts, const QString &company, const QString &orderNumber);

// The Dutch reason a typed trolley number cannot be stored; empty when it
// can (blank is 0).
QString CheckTrolleyNumberText(const QString &text);

// Writes each row's trolley number, right-aligned in six positions, into
// KBID of every record of the order with its cart number (removed ones
// included). A record locked beyond two seconds raises the table layer's
// error; the records written before it stay written. A number outside 0 to
// kMaxTrolleyNumber raises std::out_of_range before anything is written.
void SaveTrolleyNumbers(TDbfTb *carts, const QString &company, const QString &orderNumber,
    const std::vector<TTrolleyNumberRow> &rows);
