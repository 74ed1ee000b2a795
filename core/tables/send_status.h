#pragma once

// The send-status letters of orders, order lines and carts, from printing
// to the auction's acknowledgement: their order of progress, which are
// errors, and which letter may not overwrite which.

#include <QChar>
#include <QString>

// The rank of a letter: " " 0, "A" 1, "K" 2, "V" 3, "G" 4, "F" 5, "B" 6,
// "*" 7, "X" 8; any other letter (the "Z" of a change after sending) 0.
int StatusIndex(const QString &letter);
// "*", "X" and "F".
bool IsErrorStatus(const QString &letter);
// False only when the new letter is "F" and the old one is "*", "X" or "B".
bool StatusMayChange(const QString &oldLetter, const QString &newLetter);
