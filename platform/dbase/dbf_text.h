#pragma once

// Windows-1252, the code page of every table this engine writes (language
// drivers "DBWINWE0" and "DBWINUS0"), converted by table rather than through
// a QStringDecoder per field: field reads are the hot path of every scan.
// The five bytes that Windows-1252 leaves undefined decode to the C1 control
// characters of the same value, as Windows does, so every byte round-trips.

#include <QByteArray>
#include <QString>

namespace plonix::dbase {

QString DecodeWindows1252(const char *bytes, int length);
// Characters outside the code page become '?'.
QByteArray EncodeWindows1252(const QString &text);
// Encodes into a fixed-width area: cut to `width` bytes or padded with blanks.
void EncodeWindows1252Padded(const QString &text, char *out, int width);

}  // namespace plonix::dbase
