#pragma once

// What the day statements hand the rest of the program at start-up: their
// steps of the data-version update and the sales check's observers of the
// day-statement reader and the delivery-note writer, and the order lines'
// question whether a delivery note still has batches. May be called again;
// nothing doubles.
void InstallDayStatementServices();

// Only the order routines' questions on the batches of a delivery note and
// the marking of an approved note's batches (part of the above).
void InstallDayStatementLotServices();
