#pragma once

// The characters of the interchanges this program writes. Every UNB of
// every writer (delivery notes, order responses, offers, clock messages)
// declares the syntax level kEdifactSyntaxIdentifier, version 2: UNOA, level
// A of the EDIFACT syntax, whose repertoire is
//
//   A-Z  0-9  space  . , - ( ) / =  ! " % & * ; < >  and the service
//   characters ' + : ?
//
// No small letters, no accents, no "#", "$", "@" or "_". Texts from the
// records (product, relation and remark texts) hold all of those; each
// writer turns the segments it composes into this repertoire through
// UnoaSegmentLine, so a file never says UNOA and carries something else.

#include <QByteArray>
#include <QString>

// The syntax identifier of UNB element 1.
inline constexpr char kEdifactSyntaxIdentifier[] = "UNOA";

// True for the characters of the UNOA repertoire, the service characters
// included.
bool IsUnoaCharacter(char32_t c);

// A text in UNOA: small letters upper-cased; a letter with accents or other
// marks becomes its base letter (é and É become E, ç C, ñ N); letters
// without one are spelled with base letters (ß SS, æ AE, œ OE, ø O, þ TH,
// ł L, đ D); every other character outside the repertoire, control
// characters included, becomes a blank. The service characters stay: a
// segment composed with its releases keeps them right.
QString ToUnoaText(const QString &text);

// A composed segment (escaped, with its terminator) as its line in the file:
// in UNOA, Windows-1252 bytes (which for UNOA are ASCII), ended by CR LF.
QByteArray UnoaSegmentLine(const QString &segment);
