/*
 * Turns the stored record of a print layout into the pieces a print job works with.
 * FindLayoutRecord puts the table on a record, LayoutFieldText reads its two texts, and
 * ResolveLayoutReferences swaps in texts borrowed from other records. LayoutTextLines then cuts a
 * text into lines, ReadDefinitionLine parses one definition line and SplitLayoutSections finds the
 * line range of each section. Nothing is remembered between calls except the position of the
 * table, which a lookup moves, so a caller must read other fields of its own record before it
 * resolves references.
 */
#include "printing/engine/layout_text.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"

#include <algorithm>

namespace {

// Counts the characters after the first "="; what lies beyond is dropped, which in a long literal
// text includes its closing parenthesis.
constexpr int kMaxBodyLength = 300;
// Depths 0 to 4 are accepted and 5 fails, which also ends a circle such as A referring to B and B
// to A.
constexpr int kMaxReferenceDepth = 5;

const QString kReferenceKeyword = QStringLiteral("LAYOUTVERWIJZING");

void LayoutTextShowError(const QString &text)
{
    Interaction().ShowOkBox(TOkBoxKind::Error, text);
}

// Both codes must match for two sources to be equal. The codes are stored without trailing blanks,
// as the comparison is exact.
struct TLayoutSource {
    QString code;
    QString layoutCode;
    friend bool operator==(const TLayoutSource &, const TLayoutSource &) = default;
};

}  // namespace

// The match is exact, including case. The differences of Kalvor32 are settled before the common
// list is consulted, because that list contains DELING and would accept it. LAYOUTVERWIJZING
// counts as a keyword, so a reference line that stays in the definitions parses without a warning.
bool IsMarkerKeyword(const QString &keyword, TLayoutDialect dialect)
{
    if (dialect == TLayoutDialect::Kalvor32) {
        if (keyword == QLatin1String("TIJD") || keyword == QLatin1String("KLEUR")) {
            return true;
        }
        if (keyword == QLatin1String("DELING")) {
            return false;
        }
    }
    static const QStringList keywords = {
        QStringLiteral("TEKST"),     QStringLiteral("DATUM"),     QStringLiteral("DBVELD"),
        QStringLiteral("PROGWAARDE"), QStringLiteral("TRIM"),     QStringLiteral("PLAK"),
        QStringLiteral("KNIP"),      QStringLiteral("ALS"),       QStringLiteral("SOM"),
        QStringLiteral("PRODUKT"),   QStringLiteral("DELING"),    QStringLiteral("TOTAAL"),
        QStringLiteral("SUBTOTAAL"), QStringLiteral("PAGINA"),    QStringLiteral("FONT"),
        QStringLiteral("BAK"),       QStringLiteral("TEKEN"),     QStringLiteral("CODE"),
        QStringLiteral("BEST2PRINTER"), QStringLiteral("POSOFFSET"), QStringLiteral("VERBERG"),
        kReferenceKeyword,
    };
    return keywords.contains(keyword);
}

// Cuts the options off first and then splits the rest at its first "=". For example
// "p=DBVELD,FORMLR,5 L:=10 S:=R" gives keyword DBVELD, arguments "FORMLR" and "5", L "10" and S
// "R". The name before "=" is not returned. After a false result the definition may still hold the
// options already read.
bool ReadDefinitionLine(const QString &line, int n, MarkerDefinition &definition, QString &warning,
                        TLayoutDialect dialect)
{
    const bool kalvor = dialect == TLayoutDialect::Kalvor32;
    definition.Clear();
    warning.clear();
    qsizetype earliest = -1;
    auto option = [&](const char *name, QString &target, bool number) {
        const qsizetype at = line.indexOf(QLatin1String(name));
        if (at < 0) {
            return;
        }
        // Options may stand in any order, so the leftmost one found marks the end of the
        // definition proper. The search covers the whole line, so an option mark within a literal
        // text ends that text too.
        if (earliest < 0 || at < earliest) {
            earliest = at;
        }
        if (number) {
            // Stored as a rounded whole number in text form, so an option that is present is not
            // empty even without a usable number; empty means not given.
            target = QString::number(RoundToInteger(TextToFloat(line.mid(at + 3, 30))));
        } else {
            // Taken as it stands, so "S:=R L:=5" gives "R" with a blank behind it.
            target = line.mid(at + 3, 2);
        }
    };
    option("L:=", definition.L, true);
    option("D:=", definition.D, true);
    option("S:=", definition.S, false);
    // The width option of the other dialect is not recognised and stays part of the body.
    option(kalvor ? "W:=" : "B:=", definition.B, true);
    // Replaces the two characters taken above, which would lose a third flag: "S:=RS0" gives "RS"
    // there and "RS0" here, so that both NumberForFile and ZeroAsDigits hold.
    if (const qsizetype at = line.indexOf(QLatin1String("S:=")); kalvor && at >= 0) {
        // Up to three characters, ending at a space.
        QString flags = line.mid(at + 3, 3);
        if (const qsizetype space = flags.indexOf(QLatin1Char(' ')); space >= 0) {
            flags.truncate(space);
        }
        definition.S = flags;
    }
    // The cut must come before the search for "=", since each option mark contains one itself. A
    // line with only "L:=5" leaves nothing here and is reported as faulty.
    const QString proper = TrimRightSpaces(earliest < 0 ? line : line.left(earliest));
    const qsizetype equals = proper.indexOf(QLatin1Char('='));
    if (equals < 0) {
        warning = QStringLiteral("MARKER ") + QString::number(n) + QStringLiteral("  ???");
        return false;
    }
    const QString body = proper.mid(equals + 1, kMaxBodyLength);
    // A literal is not split, so its commas survive. Only one closing parenthesis is removed, and
    // it may be absent: "(a (b))" gives "a (b)".
    if (body.startsWith(QLatin1Char('('))) {
        definition.Keyword = QStringLiteral("TEKST");
        QString text = body.mid(1);
        if (text.endsWith(QLatin1Char(')'))) {
            text.chop(1);
        }
        definition.Arguments[0] = text;
        return true;
    }
    qsizetype start = 0;
    // Part 0 is the keyword and part 7 takes all that is left, commas included:
    // "K,1,2,3,4,5,6,7,8" ends with argument 7 as "7,8". Pieces are not trimmed, so a blank after
    // a comma belongs to the argument.
    for (int part = 0; part <= 7; ++part) {
        const qsizetype comma = part < 7 ? body.indexOf(QLatin1Char(','), start) : -1;
        const QString piece = comma < 0 ? body.mid(start) : body.mid(start, comma - start);
        if (part == 0) {
            definition.Keyword = piece;
        } else {
            definition.Arguments[std::size_t(part - 1)] = piece;
        }
        if (comma < 0) {
            break;
        }
        start = comma + 1;
    }
    if (IsMarkerKeyword(definition.Keyword, dialect)) {
        return true;
    }
    // Tested after the keywords, so a keyword wins over a table of the same name. The field moves
    // to argument 2 before argument 1 is overwritten with the table name; a second argument of the
    // short form is lost.
    if (TableIdOf(definition.Keyword) >= 0) {
        // The short form of a database field: TABLE,field.
        definition.Arguments[1] = definition.Arguments[0];
        definition.Arguments[0] = definition.Keyword;
        definition.Keyword = QStringLiteral("DBVELD");
        return true;
    }
    warning = QStringLiteral("MARKER ") + QString::number(n) + QStringLiteral(" ???");
    return false;
}

// One pass in which each header line closes the section before it and opens its own. The lines
// "//KOP1", "a", "b", "//REGELS", "c" give section 1 start 1 and count 2, section 2 start 4 and
// count 1. Lines before the first header belong to no section, and a repeated header replaces the
// earlier range.
void SplitLayoutSections(const QStringList &lines, TLayoutSections &sections, TLayoutDialect dialect)
{
    const bool kalvor = dialect == TLayoutDialect::Kalvor32;
    bool firstHeaderSeen = false;
    bool closingFooterSeen = false;
    // Block entries from 6 up are not cleared; SectionCount tells which of them are valid.
    for (int s = 1; s <= 5; ++s) {
        sections.Starts.Put(s, 0);
        sections.Counts.Put(s, 0);
    }
    sections.SectionCount = 5;
    int current = 0;
    const int count = int(lines.size());
    for (int i = 0; i < count; ++i) {
        const QString line = kalvor ? TrimLeftSpaces(lines[i]).toUpper() : TrimLeftSpaces(lines[i]);
        int selected = 0;
        bool header = false;
        if (kalvor) {
            // The single character behind the word: "//KOP" is 5 long, the other case assumes the
            // 6 of "//SLOT". "//KOP10" therefore counts as 1.
            const QString after = line.mid(line.startsWith(QLatin1String("//KOP")) ? 5 : 6, 1);
            if (line.startsWith(QLatin1String("//KOP"))) {
                header = true;
                selected = after == QLatin1String("1")   ? kSectionFirstHeader
                           : after == QLatin1String("2") ? kSectionFollowHeader
                           : firstHeaderSeen             ? kSectionFollowHeader
                                                         : kSectionFirstHeader;
            } else if (line.startsWith(QLatin1String("//SLOT"))) {
                header = true;
                selected = after == QLatin1String("1")   ? kSectionContinuationFooter
                           : after == QLatin1String("2") ? kSectionClosingFooter
                           : closingFooterSeen           ? kSectionContinuationFooter
                                                         : kSectionClosingFooter;
            } else if (line.startsWith(QLatin1String("//REGELS")) || line.startsWith(QLatin1String("//BODY"))) {
                header = true;
                selected = kSectionDetail;
            } else if (line.startsWith(QLatin1String("//BLOKBEGIN"))) {
                header = true;
                // The count starts at 5, so the first block becomes section 6. At the limit the
                // number stays 100 and a further block overwrites that range.
                if (sections.SectionCount < kMaxSections) {
                    ++sections.SectionCount;
                }
                selected = sections.SectionCount;
            }
            // Set only when the section itself was chosen, so a "//KOP" that follows just a
            // "//KOP2" is still the first-page header.
            firstHeaderSeen = firstHeaderSeen || selected == kSectionFirstHeader;
            closingFooterSeen = closingFooterSeen || selected == kSectionClosingFooter;
        } else if (line.startsWith(QLatin1String("//KOP"))) {
            header = true;
            // No number reads as 0 and gives the first-page header; for "//SLOT" below, anything
            // but 1 gives the closing footer.
            selected = int(TextToFloat(line.mid(5, 2))) > 1 ? kSectionFollowHeader : kSectionFirstHeader;
        } else if (line.startsWith(QLatin1String("//SLOT"))) {
            header = true;
            selected = int(TextToFloat(line.mid(6, 2))) == 1 ? kSectionContinuationFooter : kSectionClosingFooter;
        } else if (line.startsWith(QLatin1String("//REGELS"))) {
            header = true;
            selected = kSectionDetail;
        } else if (line.startsWith(QLatin1String("//BLOKBEGIN"))) {
            header = true;
            // Beyond the limit the selection stays 0, so the lines of that block end up in no
            // section instead of spoiling section 100.
            if (sections.SectionCount < kMaxSections) {
                ++sections.SectionCount;
                selected = sections.SectionCount;
            }
        }
        // Other lines that begin with "//" are ordinary content of the current section.
        if (!header) {
            continue;
        }
        if (current > 0) {
            sections.Counts.Put(current, i - sections.Starts.Get(current));
        }
        current = selected;
        if (current > 0) {
            // The start is the index of the line after the header, hence at least 1, which leaves
            // 0 free to mean absent.
            sections.Starts.Put(current, i + 1);
            sections.Counts.Put(current, 0);
        }
    }
    if (current > 0) {
        sections.Counts.Put(current, count - sections.Starts.Get(current));
    }
    // Copies the range, not the lines, so both sections print the same text. A header line without
    // lines under it has a start above 0 and counts as present: that is how a layout leaves
    // follow-on pages without a header.
    auto takeOver = [&sections](int to, int from) {
        sections.Starts.Put(to, sections.Starts.Get(from));
        sections.Counts.Put(to, sections.Counts.Get(from));
    };
    if (sections.Starts.Get(kSectionFirstHeader) == 0 && sections.Counts.Get(kSectionFirstHeader) == 0) {
        takeOver(kSectionFirstHeader, kSectionFollowHeader);
    }
    if (sections.Starts.Get(kSectionFollowHeader) == 0) {
        takeOver(kSectionFollowHeader, kSectionFirstHeader);
    }
    if (sections.Starts.Get(kSectionClosingFooter) == 0) {
        takeOver(kSectionClosingFooter, kSectionContinuationFooter);
    }
    if (sections.Starts.Get(kSectionContinuationFooter) == 0) {
        takeOver(kSectionContinuationFooter, kSectionClosingFooter);
    }
}

// Success leaves the table on the found record with index 1 selected; LayoutFieldText reads from
// there.
bool FindLayoutRecord(TDbfTb &table, const QString &code, const QString &layoutCode)
{
    if (!table.Active() || table.FieldCount() < 2) {
        return false;
    }
    table.SetIndexNr(1);
    // The codes are padded to the full field width, as the key fields hold them with trailing
    // blanks.
    const QString keys[2] = {PadRight(code, std::uint16_t(table.FieldWidth(1)), QLatin1Char(' ')),
                             PadRight(layoutCode, std::uint16_t(table.FieldWidth(2)), QLatin1Char(' '))};
    return table.FindKeyValues(keys);
}

QString LayoutFieldText(TDbfTb &table, int field)
{
    if (field < 1 || field > table.FieldCount() || table.Eof()) {
        return QString();
    }
    const auto kind = table.FieldKind(field);
    if (kind == plonix::dbase::FieldKind::Memo || kind == plonix::dbase::FieldKind::Blob) {
        // Fields count from 1 here and from 0 in the engine.
        return table.Engine().GetMemoText(field - 1);
    }
    return table.GetFieldText(field);
}

// Empty lines are kept, because a line's position is its marker number: "a", CR LF, CR LF, "b"
// gives three lines. A break at the very end adds no empty line, and an empty text gives an empty
// list.
QStringList LayoutTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (ch == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size) {
        lines.append(text.mid(start));
    }
    return lines;
}

// The two texts come in as those of the own record and are replaced in place. After a false result
// they may already be partly replaced, so they should not be used.
bool ResolveLayoutReferences(TDbfTb &table, const QString &ownCode, const QString &ownLayoutCode, int depth,
                             int linesField, int definitionsField, QString &linesText, QString &definitionsText,
                             const QString &kindWord)
{
    if (depth >= kMaxReferenceDepth) {
        LayoutTextShowError(QStringLiteral("Te Veel Nivo's van Verwijzingen in ") + kindWord + QStringLiteral("-Layout-Velden"));
        return false;
    }
    if (!definitionsText.contains(kReferenceKeyword)) {
        return true;
    }
    const TLayoutSource own{TrimRightSpaces(ownCode), TrimRightSpaces(ownLayoutCode)};
    // Both start as the own layout, so a part that no reference names keeps its text, and a
    // reference to itself changes nothing.
    TLayoutSource fields = own;
    TLayoutSource lines = own;
    bool wholeForm = false;
    bool result = true;

    qsizetype at = definitionsText.indexOf(kReferenceKeyword);
    // Only the first two reference lines count, enough for one VELDEN and one LAYOUT.
    for (int occurrence = 0; occurrence < 2 && at >= 0; ++occurrence) {
        qsizetype end = at;
        while (end < definitionsText.size() && definitionsText[end] != QLatin1Char('\r') &&
               definitionsText[end] != QLatin1Char('\n')) {
            ++end;
        }
        // The parts are keyword, kind, code and layout code. Missing ones fall back to the own
        // codes: "LAYOUTVERWIJZING,LAYOUT,,NL" borrows the lines of layout NL under the same code.
        const QStringList parts = definitionsText.mid(at, end - at).split(QLatin1Char(','));
        const QString kind = parts.value(1);
        const QString code = parts.value(2);
        const QString layoutCode = parts.value(3);
        // Trailing blanks carry no meaning in a code: the table pads them.
        const TLayoutSource source{IsBlank(code) ? own.code : TrimRightSpaces(code),
                                   IsBlank(layoutCode) ? own.layoutCode : TrimRightSpaces(layoutCode)};
        if (kind == QLatin1String("VELDEN")) {
            fields = source;
            wholeForm = false;
        } else if (kind == QLatin1String("LAYOUT")) {
            lines = source;
            wholeForm = false;
        } else if (kind == QLatin1String("FORMULIER")) {
            // FORMULIER sets only the definitions source; the flag brings the lines along. A
            // LAYOUT line after it clears the flag, so definitions then come from the form and
            // lines from the other layout.
            fields = source;
            wholeForm = true;
        }
        at = definitionsText.indexOf(kReferenceKeyword, end);
    }
    const bool sameSource = fields == lines;

    if (!(fields == own)) {
        if (FindLayoutRecord(table, fields.code, fields.layoutCode)) {
            definitionsText = LayoutFieldText(table, definitionsField);
            if (wholeForm) {
                linesText = LayoutFieldText(table, linesField);
                // The lines go into the recursion too, so references inside the borrowed form can
                // replace both texts.
                result = ResolveLayoutReferences(table, fields.code, fields.layoutCode, depth + 1, linesField,
                                                 definitionsField, linesText, definitionsText, kindWord);
            } else {
                // The recursion works on a copy of the lines, since following references for
                // definitions must not change the page image. When VELDEN and LAYOUT name the same
                // record, its lines are taken before that, as stored.
                QString scratch = LayoutFieldText(table, linesField);
                if (sameSource) {
                    linesText = scratch;
                }
                result = ResolveLayoutReferences(table, fields.code, fields.layoutCode, depth + 1, linesField,
                                                 definitionsField, scratch, definitionsText, kindWord);
            }
        } else {
            LayoutTextShowError(kindWord + QStringLiteral("  ") + fields.code + QStringLiteral(" met LayOutcode ") +
                      fields.layoutCode + QStringLiteral(" Niet Gevonden"));
            return false;
        }
    }
    // A new lookup is needed because the steps above may have left the table on another record.
    // References in the record that supplies only the lines are not followed.
    if (!(lines == own) && !sameSource && !wholeForm) {
        if (FindLayoutRecord(table, lines.code, lines.layoutCode)) {
            linesText = LayoutFieldText(table, linesField);
        } else {
            LayoutTextShowError(kindWord + QStringLiteral(" ") + lines.code + QStringLiteral(" met LayOutcode ") +
                      lines.layoutCode + QStringLiteral(" Niet Gevonden"));
            return false;
        }
    }
    return result;
}
