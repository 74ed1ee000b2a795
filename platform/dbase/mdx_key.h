#pragma once

// Key bytes as the production index stores them, and their order.
//
//  'C'  the Windows-1252 bytes, blank padded; compared as unsigned bytes, so
//       a blank sorts before every printable character.
//  'N'  dBASE's 12-byte BCD number (mdx_format.md); compared by value.
//  'D'  a little-endian IEEE double holding the Julian day number; by value.
//
// CompareKeys never reads past `length` bytes of either side and is total on
// any bytes (a damaged numeric key still compares, it just compares oddly).

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace plonix::dbase::mdx {

// <0, 0, >0 as a sorts before, with or after b in ascending order.
int CompareKeys(char keyType, const std::uint8_t *a, const std::uint8_t *b, int length);

// The BCD key of a number written as text ("  -12.50", "1e3" is not
// accepted: dBASE numeric fields hold plain decimals). Blank or invalid text
// gives the key of 0, as a blank numeric field does.
QByteArray EncodeNumericKey(QByteArrayView text);
// The number of a BCD key as plain decimal text ("-12.5", "0").
QByteArray DecodeNumericKey(const std::uint8_t *key);

// The date key of "yyyymmdd"; blank or invalid text gives 0 (before every date).
QByteArray EncodeDateKey(QByteArrayView yyyymmdd);
double DateKeyValue(const std::uint8_t *key);

// Upper case of one Windows-1252 byte (the letters of the Western European
// code page, accented ones included).
std::uint8_t UpperWindows1252(std::uint8_t c);

}  // namespace plonix::dbase::mdx
