#pragma once

// TCounterScope: one open of the counter table VOLGNR for the numbers of one
// piece of work, such as the booking of one received message.
//
// Outside a scope NextSequenceNumber and SetSequenceNumber open VOLGNR
// exclusively for every number. Under a scope the first of them opens it in
// the same way (30 seconds of tries, the same message when it cannot be had)
// and the ones after it use that open until the scope ends; a scope in which
// no number is asked for never opens the table. Meanwhile the table stays
// exclusive to this program: other workstations wait for it with their usual
// tries, so a scope holds it no longer than the booking of one message (or of
// the messages of a short turn, after which Release lets the others have it)
// and never while it waits for the user.
//
// Every number is on file when it is handed out: its record is written and
// the table flushed before NextSequenceNumber returns, so a program killed
// inside a scope leaves the counter as a program killed between two separate
// calls would (no number handed out twice, none that was handed out lost).
// HoldCounterTable under a scope closes the scope's open first; the next
// number opens it again. A scope inside a scope adds nothing: the outermost
// one holds the table, and its end closes it.
//
// Numbers taken with TakeHeldSequenceNumber are the exception: their
// counter's record is written with the next WriteHeldNumbers, before any
// other operation on the counter table, and before the scope lets the table
// go, once for all the numbers held since. They are for numbers that reach
// a file only with a write the caller makes after WriteHeldNumbers (the
// posts of a batch it commits then): a program killed before that write
// leaves neither the numbers nor what carries them, so none is handed out
// twice. Held numbers whose write failed, or whose open went with a failure,
// are lost; WriteHeldNumbers reports it, and the caller must then not write
// what carries them.
//
// One thread: the scope serves the numbers of the thread that made it.

class QObject;

class TCounterScope {
public:
    explicit TCounterScope(QObject *owner = nullptr);
    ~TCounterScope();
    TCounterScope(const TCounterScope &) = delete;
    TCounterScope &operator=(const TCounterScope &) = delete;

    // Whether a scope of this thread holds VOLGNR open now.
    static bool TableHeld();
    // Writes the numbers held under the scope, and flushes the table. False
    // when held numbers were lost since the last call (a failure meanwhile);
    // a write that fails throws what it met instead (its numbers are lost).
    static bool WriteHeldNumbers();
    // Closes VOLGNR now (nothing when no scope holds it); the next number
    // under the scope opens it again.
    static void Release();
};
