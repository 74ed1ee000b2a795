#pragma once

// The two texts of a stored layout and the layout records that hold them.
//
// A layout is a record of FORMLR (forms) or ETIKS (labels), found by a form or
// label code and a layout code. It holds
//   - the field-definition text: line n defines marker n, as
//       name=KEYWORD,arg1,...,arg7 L:=len D:=dec S:=align B:=mm
//     or name=(literal text);
//   - the layout-lines text: the page image in character cells, divided into
//     sections by header lines ("//KOP", "//REGELS", "//SLOT", "//BLOKBEGIN"),
//     with marker references "@n", "»n", "«n" and their inline form "@In".
// A layout can borrow its definitions, its lines or both from another layout
// of the same table (LAYOUTVERWIJZING), up to five levels deep.
//
// Texts are QString; the tables keep them in Windows-1252 and the table layer
// converts at the file edge, so "»" and "«" are single characters here.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <array>

class TDbfTb;

// Section numbers as print jobs address them.
inline constexpr int kSectionFirstHeader = 1;
inline constexpr int kSectionDetail = 2;
inline constexpr int kSectionContinuationFooter = 3;
inline constexpr int kSectionFollowHeader = 4;
inline constexpr int kSectionClosingFooter = 5;
inline constexpr int kFirstBlockSection = 6;
inline constexpr int kMaxSections = 100;

// Field numbers of the layout tables.
inline constexpr int kFormlrPrinterColumn = 4;
inline constexpr int kFormlrCpi = 5;
inline constexpr int kFormlrDefinitions = 6;
inline constexpr int kFormlrLines = 7;
inline constexpr int kFormlrLpi = 8;
inline constexpr int kFormlrFieldCount = 8;
inline constexpr int kEtiksPrinterColumn = 4;
inline constexpr int kEtiksCpi = 5;
inline constexpr int kEtiksLabelHeight = 6;
inline constexpr int kEtiksFirstColumnOffset = 7;
inline constexpr int kEtiksLabelWidth = 8;
inline constexpr int kEtiksRowsPerPage = 9;
inline constexpr int kEtiksLabelsAcross = 10;
inline constexpr int kEtiksDefinitions = 11;
inline constexpr int kEtiksLines = 12;
inline constexpr int kEtiksLpi = 13;
inline constexpr int kEtiksFieldCount = 13;

// The reference characters of a layout line and their anchors.
inline constexpr char16_t kRefLeft = u'@';
inline constexpr char16_t kRefRight = u'\u00BB';   // »
inline constexpr char16_t kRefCentre = u'\u00AB';  // «

// The two builds of the layout language. Kalvor32, the table maintenance
// tool, reads the same layout records with a few differences of its own:
//   - "W:=" (millimetres) limits the width instead of "B:=";
//   - "S:=" takes up to three characters (to the next space): the first is
//     the alignment, a second letter "S" marks a number for file output, a
//     "0" after the first letter shows zero values as digits;
//   - the keywords TIJD and KLEUR exist, DELING does not; SOM and PRODUKT
//     read markers 1 to 4;
//   - header lines are compared in upper case, "//BODY" names the detail
//     lines, and after "//KOP" and "//SLOT" only one character counts.
// A layout that uses only the common language prints the same in both.
enum class TLayoutDialect { Kweker, Kalvor32 };

// One definition line, parsed: the keyword, arguments 1 to 7 and the four
// option texts (empty when not given).
struct MarkerDefinition {
    QString Keyword;
    std::array<QString, 7> Arguments;
    QString L;
    QString D;
    QString S;
    // The maximum width in millimetres ("B:=", in Kalvor32 "W:=").
    QString B;
    // Argument n (1-based); empty beyond 7.
    QString Arg(int n) const { return n >= 1 && n <= 7 ? Arguments[std::size_t(n - 1)] : QString(); }
    void Clear() { *this = MarkerDefinition(); }
    // Kalvor32's flags after the alignment letter of "S:=".
    bool NumberForFile() const { return S.size() >= 2 && S[1] == QLatin1Char('S'); }
    bool ZeroAsDigits() const { return S.mid(1).contains(QLatin1Char('0')); }
};

// The keywords of the layout language.
bool IsMarkerKeyword(const QString &keyword, TLayoutDialect dialect = TLayoutDialect::Kweker);

// Reads definition line n. A faulty line gives false and the warning text
// that its warning marker shows ("MARKER n  ???" without "=", "MARKER n ???"
// for an unknown keyword). A table name of the global table-name list read
// as a keyword becomes a DBVELD definition.
bool ReadDefinitionLine(const QString &line, int n, MarkerDefinition &definition, QString &warning,
                        TLayoutDialect dialect = TLayoutDialect::Kweker);

// The sections of the layout lines: starts and counts indexed by section
// number (0 means not present); sectionCount is 5 plus the blocks found.
struct TLayoutSections {
    TIntList Starts;
    TIntList Counts;
    int SectionCount = 5;
};
// In Kalvor32 "//KOP1" or "//KOP" the first time is the first-page header,
// "//KOP2" or a later "//KOP" the follow-on header; "//SLOT1" or a "//SLOT"
// after the closing footer is the continuation footer, "//SLOT2" or the
// first "//SLOT" the closing footer; blocks beyond 100 reuse number 100.
void SplitLayoutSections(const QStringList &lines, TLayoutSections &sections,
                         TLayoutDialect dialect = TLayoutDialect::Kweker);

// Finds (code, layout code) on index 1 of an open layout table; exact match.
bool FindLayoutRecord(TDbfTb &table, const QString &code, const QString &layoutCode);
// A memo or text field of the current record.
QString LayoutFieldText(TDbfTb &table, int field);

// Replaces the lines text and/or the definitions text by those of the layouts
// the definitions refer to. kindWord is "Formulier" or "Etiket". Failures
// show their error box and give false.
bool ResolveLayoutReferences(TDbfTb &table, const QString &ownCode, const QString &ownLayoutCode, int depth,
                             int linesField, int definitionsField, QString &linesText, QString &definitionsText,
                             const QString &kindWord);

// The texts of a memo as lines (CR LF, LF or CR end a line).
QStringList LayoutTextLines(const QString &text);
