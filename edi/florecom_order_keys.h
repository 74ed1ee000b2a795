#pragma once

// The wider keys of the received FlorEcom orders, brought to a data
// directory by the data-version update.
//
// Order numbers (BGM) run to 35 characters; FEORD field 3 held 10, so two
// orders whose numbers began alike were cut to one key and the second
// overwrote the first. The order number now has 35 characters, field 2 (the
// order identification: sender, number and version) grows by as much, and
// so do the keys of the line tables that begin with the order's key
// (FEORDR and FEORDC field 1, FEORDS, FEORDL and FEORDRC field 1); the
// document types FEORD 40 and 44-49 get the three characters of a document
// code. The sender's part of field 2 keeps its width.
//
// Two steps of the update:
//   - WidenFlorecomKeys (before the restructure) keeps the widths of
//     FEORD fields 2 and 3 in a file in the data directory and widens the
//     fields in the data's dictionary, so the restructure carries every
//     record over into the wider fields;
//   - ConvertFlorecomKeys (after it) rebuilds field 2 of every order
//     from its sender, number and version in the new widths, gives every
//     record of the line tables the new key of its order and removes the
//     file.
// Both are safe to run again: the widening changes only fields narrower
// than wanted and keeps the file it finds, the conversion runs only while
// the file exists and recognises records already converted.
//
// Window thread only; the tables are opened from the data directory.

#include "core/data_version_update.h"

#include <QString>

// Width of FEORD field 3 (and of the number part of field 2).
inline constexpr int kFeOrderNumberWidth = 35;
// Width of the document types FEORD 40 and 44-49.
inline constexpr int kFeOrderDocumentTypeWidth = 3;

// The file that keeps the former widths between the two steps.
QString FlorecomOrderKeyWidthsFile(const QString &dataDirectory);

// The steps; each throws std::runtime_error with a Dutch text when it cannot
// go on, and returns true when done.
bool WidenFlorecomOrderKeys(const QString &dataDirectory);
bool ConvertFlorecomOrderKeys(const QString &dataDirectory);

// The captions of FEORD field 32 (the order's test flag, "J"/"N") and field
// 18 (the mark of an order the intake has not stored whole yet) in the
// data's dictionary, while they read as the earlier build wrote them.
bool RenameFlorecomOrderFields();

// Registers the steps under the program version that brought them, for the
// data directory of the program at the time a step runs. Registering twice
// adds nothing.
void RegisterFlorecomOrderConversions(TVersionConversionRegistry &registry = VersionConversions());
