#pragma once

// Short texts handed out again instead of made anew.
//
// A received message repeats its texts: every line of an order names the
// same parties, units, codes, dates and references, and the files after it
// the same again; the numbers of a line's fields are mostly the numbers of
// the line before. RecentText gives the text of some characters from a small
// table of the texts it made last on this thread, shared (QString's implicit
// sharing), when the same characters are there, and otherwise makes the text
// and keeps it there in place of the one it meets. A caller gets a text equal
// to the characters either way; it costs no memory of its own while shared,
// and a change to it makes it a text of its own as with any QString.
//
// The table holds at most kRecentTexts texts of at most kLongestRecentText
// characters per thread; longer texts are made as they are.

#include <QString>

inline constexpr qsizetype kLongestRecentText = 40;

// The text of `size` characters at `chars`.
QString RecentText(const QChar *chars, qsizetype size);
