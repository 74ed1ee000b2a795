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
    // Closes VOLGNR now (nothing when no scope holds it); the next number
    // under the scope opens it again.
    static void Release();
};
