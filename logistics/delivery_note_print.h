#pragma once

// PrintLetter: one delivery note printed on the layout engine. It keeps the
// run's open document (form, layout and printer; a letter of another letter
// type reloads the layout on the screen and ends the printer document),
// takes the letter's number for the printer (a copy run keeps the number it
// read; a Venlo letter with batch sequence 7 to 26 reuses the number of the
// letter before it), decides the number of copies, and per copy puts the
// auction logo and the QR code into the picture list, fills the program
// values of the auction's family (delivery_note_values.h) and prints each
// batch as a detail section and the closing section.
//
// Output kinds as the layout engine has them: 0 and 1 the screen (one copy,
// no number taken), any other a printer.
//
// Window thread only. The run borrows the layout printer and the job's
// tables; they must outlive it.

#include "logistics/delivery_note_values.h"

#include <QString>

#include <functional>

class TAanvoerbrief;
class TDbList;
class TLayoDrkr;

struct TDeliveryNotePrintRun {
    TLayoDrkr *Printer = nullptr;
    TDbList *JobTables = nullptr;
    int OutputKind = 1;
    int Mode = 0; // the print job's mode (10: one copy of a group's follow-up letters)
    bool CartFilter = false; // the run prints one cart: no progress steps
    TLetterValueSources Sources;
    // The mill of the busy window, by a step (0.5 per batch and per copy).
    std::function<void(double step)> Progress;

    // Set when the run must stop (no number, layout not available); the
    // printer's wait for a free printer stops on it too.
    bool Cancelled = false;
    // The open document.
    bool DocumentOpen = false;
    QString FormCode;
    QString LayoutCode;
    QString PrinterNumber;
};

// True for "VON   " with a batch-1 sequence from 7 to 26.
bool IsVonSequencedLetter(const QString &auctionCode, int sequence);

// False, with run.Cancelled set, when no number could be taken (after the
// message) or the layout could not be opened; the letter is then not
// printed.
bool PrintLetter(TDeliveryNotePrintRun &run, TAanvoerbrief &letter, const QString &auctionCode,
    bool copyRun, const QString &printerNumber, const QString &layoutCode, const QString &formCode,
    const QString &letterTypeCode);
