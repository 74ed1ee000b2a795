#pragma once

// Copying one selection definition from a SELDEF file in another directory
// into the tool's own SELDEF, under a new or the same selection code.
//
// Record by record, kind by kind ("D", "K", "M", "S", "X"): a line that
// the target has under its line key is rewritten, a new one is appended,
// and the target's lines beyond the last copied key (of a kind the source
// lacks: all of them) are removed. The copy is all or nothing: when a step
// fails midway (a record another workstation keeps locked, a write the
// engine refuses) every record already written, appended or removed gets
// its former contents back, so the target keeps the definition it had
// instead of a half-copied mix of two.
//
// Messages and the replace question go through the message service.
// Window thread only.

#include <QString>

// sourcePath: the full path of the other SELDEF file; any other file name
// does nothing and answers true. The codes as they stand in the dialog's
// rows (blanks around them do not matter). False only when the source has
// no such definition.
bool CopySelectionDefinition(const QString &sourcePath, const QString &sourceCode, const QString &targetCode);

// The key that follows a line key: counted from the end, the first
// character not beyond "y" goes one up in 0-9, A-Z, a-z (a character below
// "0" becomes "0"), the characters after it become "0".
QString SelectionKeySuccessor(const QString &key);
