#pragma once

// The header lines of a mail message and the lookups the decoder, the
// encoder and the clients make on them.
//
// TmsHeaders holds one raw header line per entry (continuation lines are
// entries of their own), one character per byte. Names compare without
// regard to case. Values pass through DecodeHeaderWords and are at most
// kShortTextLength characters.

#include <QString>
#include <QStringList>

using TmsHeaders = QStringList;

class TmsMailAddress;

// The value of the first line "name:" (the colon is added when missing),
// its continuation lines joined with one space, encoded words decoded.
// Optional blanks after the colon are skipped, so "Subject:x" reads "x".
QString FieldValue(const TmsHeaders &headers, const QString &name);
// The comma-separated items of every line that begins with `name` and of
// the lines after it up to the next line with a colon; commas inside double
// quotes do not separate; empty items are left out.
void FieldValues(const TmsHeaders &headers, const QString &name, QStringList &list);
// Deletes the first line "name:" and its continuation lines.
void DeleteField(TmsHeaders &headers, const QString &name);
// Deletes the first empty line and everything after it.
void TruncateAtBlankLine(TmsHeaders &headers);
// The parameter `name` of a header value ("boundary", "name", "filename").
QString HeaderParam(const QString &name, const QString &value);
// The value up to its first blank or ";".
QString MediaType(const QString &value);
// "Name <address>", "address (Name)" or a bare address.
void ParseAddress(const QString &text, TmsMailAddress &address);
