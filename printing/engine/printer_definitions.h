#pragma once

// The printer tables of a workstation and the rules of the printer
// definition window that do not need a window.
//
// DRKGEG holds one printer definition per printer code (current structure:
// 15 fields, the device settings text in field 14 wider than 100; the older
// structure kept the orientation in field 4, the font in 6 and the bin in 9).
// DEFDRUK holds, per printer column, the printer code (record 1) and the
// number of copies (record 2).

#include <QString>
#include <QStringList>

namespace printing {

// Field numbers of DRKGEG, current structure.
inline constexpr int kPrinterCodeField = 1;
inline constexpr int kPrinterNameField = 3;
inline constexpr int kPrinterBinField = 4;
inline constexpr int kPrinterBaseFontField = 5;
inline constexpr int kPrinterBottomMarginField = 11;
inline constexpr int kPrinterTopMarginField = 12;
inline constexpr int kPrinterLeftMarginField = 13;
inline constexpr int kPrinterSetupField = 14;
inline constexpr int kPrinterSwitchBoxField = 15;

// The older structure is recognised by a device settings field of at most
// 100 characters.
bool IsOldPrinterStructure(int setupFieldWidth);
// The fields the definition window shows, in its order.
QList<int> PrinterDefinitionFieldsShown(bool oldStructure);
// The bin field of the structure.
inline int PrinterBinField(bool oldStructure) { return oldStructure ? 9 : 4; }

// "Laser 2 on LPT1:" -> "Laser 2": a printer name followed by " ON " (any
// case, not at the very start) and a port is cut to the name; surrounding
// blanks go.
QString PrinterNameWithoutPort(const QString &text);
// A margin as the window shows it: a non-blank number rewritten with two
// decimals, right-aligned in the field width; blank stays blank.
QString MarginText(const QString &text, int width);
// A text in a numeric code field that does not start like a number (first
// non-blank a digit, "-" or ".") is cleared.
QString NumericCodeText(const QString &text);
// An entry of the bin list: the bin number 4 wide, then its name.
QString BinListEntry(int bin, const QString &name);
// The bin number of an entry; -1 for none.
int BinOfEntry(const QString &entry);

}  // namespace printing
