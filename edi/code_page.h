#pragma once

// The code page of the message and import files at the file edge:
// Windows-1252. Inside the program all text is QString.
//
// Encoding never produces a byte the text did not mean: a character that
// Windows-1252 cannot hold becomes a blank, not "?" (which in an EDIFACT file
// would release the character after it).

#include <QByteArray>
#include <QString>

QString AnsiToText(const QByteArray &bytes);
QString AnsiToText(const char *bytes, qsizetype size);
// AnsiToText into `text`, whose buffer is used again when it is the text's
// own and large enough.
void AnsiToTextInto(const char *bytes, qsizetype size, QString &text);
QByteArray TextToAnsi(const QString &text);
// Upper-cases the letters a to z only, as the segment writer does.
QString UpperCaseAsciiLetters(const QString &text);
