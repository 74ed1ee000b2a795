#pragma once

// Small rules of the lines window that keep a group of lines consistent,
// propose a cart number, release lines from their delivery notes and check
// the stock of a packaging's stock product.
//
// A group is a product line ("P") with the partial lines ("D") directly
// below it. A partial line with no product line above it belongs to no
// group: the group routines then write nothing.
//
// Rows are the window's logical rows (TOrderLineRows, line_defaults.h),
// numbered from 1. Window thread only.

#include "orders/line_defaults.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The values the group copy writes into every line of the group.
struct TLineGroupFields {
    QString composition; // ORM 27
    QString firstCart; // ORKAR 19
    QString sendStatus; // ORSTVERZ 57
    QString letterPrinted; // ORSTAF 45
    QString quality; // ORKWA 36
    QString trip; // ORRIT 65
    QString auctionGroup; // ORVGRP 34
    QString packaging; // ORFUST 10
};

// The first and last row of the row's group; {0, 0} when it has none.
std::pair<int, int> LineGroupOf(const TOrderLineRows &rows, int row);

// Writes the fields into every line of the row's group; nothing in a direct
// sale ("DV ", "MV ", "VV ", "LV ").
void CopyGroupFields(
    const QString &salesMethod, TOrderLineRows &rows, int row, const TLineGroupFields &values);

// ORAKAR := carts and ORALAAG := layers in every line of the row's group.
void SetGroupCartsAndLayers(
    TOrderLineRows &rows, int row, const QString &carts, const QString &layers);

// A blank ORKAR of the row gets its default: a partial line the cart number
// of the row above (or the last one in use when there is none), any other
// line the last cart number in use + 1. Always true.
bool DefaultCartNumber(TOrderLineRows &rows, int row);

// Clears the delivery-note data of every line on the delivery notes and on
// the other letters of their groups (the order's live carts whose main
// letter is the number): with `clearSend` OREDIF, OREDITIJD and ORSTVERZ, with
// `clearLetter` ORABRFNR, ORAVB, ORSTAF, ORABVN and ORAKARAFD; in the rows
// and in the stored lines. `released`, when given, receives (ORVNR, 2 for
// clear-send + 1 for clear-letter) per released line.
void ReleaseLetterLines(TOrderLineContext &context, TOrderLineRows &rows,
    const QString &letterNumbers, bool clearSend, std::vector<std::pair<QString, int>> *released,
    bool clearLetter);

// The packages the rows need of the stock product against its stock (the
// composable quantity + PROD field 27): a row that would go beyond it loses
// its ORTFU; then the shortage is reported and the result is false. True at
// once without stock administration, for a blank product or one that keeps
// no stock.
bool CheckPackagingStock(
    TOrderLineContext &context, TOrderLineRows &rows, const QString &stockProduct);
