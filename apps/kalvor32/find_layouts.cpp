/*
 * Supplies the built-in layout of the search report, finds the line of a hit and prints the report
 * through the form printer. The marker definitions and the layout lines belong together, since the
 * lines call markers by number. A job starts with PrepareFromLists, which keeps both lists in
 * members; LoadOpenedLayout then builds the markers and sections from those members instead of
 * from a stored record. PutFindHit fills the values that the //REGELS line prints for one hit.
 */
#include "apps/kalvor32/find_layouts.h"

#include "printing/engine/layout_text.h"

using namespace Qt::StringLiterals;

namespace {

// The report prints in a fixed pitch on the printer of the first column,
// the one the dictionary names for lists.
constexpr double kFindCpi = 15.0;
constexpr double kFindLpi = 6.0;
constexpr int kFindPrinterColumn = 1;

QString Blanks(int count) { return QString(count, u' '); }

} // namespace

QStringList FindReportDefinitionLines()
{
    // The place in this list is the marker number, so an entry put in between shifts all later
    // ones. The sixteenth entry, the screen flag, and the fifteenth, the hiding marker, are named
    // by number in "evt verberg", and the layout lines count on the same order: @14 is the folder,
    // which is program value 3.
    return {
        u"datum=DATUM"_s,
        u"bladnr=PAGINA"_s,
        u"zoektxt=PROGWAARDE,2            L:=60"_s,
        u"srtlo=PROGWAARDE,4              L:=10"_s,
        u"frm1=PROGWAARDE,5               L:=10"_s,
        u"loc1=PROGWAARDE,6               L:=3"_s,
        u"srtmm=PROGWAARDE,7              L:=8"_s,
        u"regel=PROGWAARDE,8              L:=6  S:=N"_s,
        u"lttr norm=FONT,Arial,10,Normaal"_s,
        u"lttr grtr=FONT,Arial,11,Normaal"_s,
        u"lttr grt=FONT,Arial,11,Vet"_s,
        u"lttr klnr=FONT,Arial,8,Normaal"_s,
        u"strp enk1=TEKEN,LIJN,0.2,,,3"_s,
        u"dir=PROGWAARDE,3                L:=80"_s,
        u"verberg rgl=VERBERG,REGEL"_s,
        u"schermafdruk vlag=PROGWAARDE,9  L:=1"_s,
        // Hides the line on paper, where the screen flag 16 is empty: ALS
        // runs its second marker when the first is blank.
        u"evt verberg=ALS,LEEG,16,15"_s,
        u"y_offst+=POSOFFSET,A,,2.0"_s,
        u"y_offst0=POSOFFSET,A,0,0"_s,
    };
}

QStringList FindReportLayoutLines()
{
    const QString indent = Blanks(3);
    return {
        u"//KOP"_s,
        indent + u"@I10Resultaten van het zoeken naar:"_s + Blanks(4) + u"@I11@3"_s + Blanks(49) + u"@I9"_s,
        indent + u"@I17"_s,
        indent + u"@I17@I12LayOut's in:@14"_s + Blanks(74) + u"@I9"_s,
        indent + u"@I17"_s,
        // The heading of the line number stands right-aligned before the
        // right-aligning reference character.
        indent + u"@I18Soort"_s + Blanks(6) + u"@LayOut"_s + Blanks(7) + u"@Code"_s + Blanks(5) + u"@In"_s + Blanks(9)
            + u"@Regel"_s + QChar(kRefRight) + Blanks(7) + u"@Blad:@2~"_s + Blanks(1) + u"@I19"_s,
        indent + u"@13"_s + Blanks(67) + u"@13"_s,
        u"//REGELS"_s,
        indent + u"@4"_s + Blanks(10) + u"@5"_s + Blanks(12) + u"@6~"_s + Blanks(7) + u"@7"_s + Blanks(9) + u"@8"_s
            + Blanks(8),
        u"//SLOT"_s,
        QString(),
    };
}

int FirstLineContaining(const QStringList &lines, const QString &text, int matchKind)
{
    if (text.isEmpty())
        return 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Only the line is converted here: with kFindIgnoreCase "DATUM" finds "Datum", but a text
        // given as "Datum" would find nothing.
        if (matchKind == kFindIgnoreCase ? line.toUpper().contains(text) : line.contains(text))
            return i + 1;
    }
    return 0;
}

void PutFindHit(TPrgWrds &values, const QString &kindWord, const QString &code, const QString &number,
    bool inDefinitions, int line)
{
    values.Put(4, kindWord);
    values.Put(5, code);
    values.Put(6, number);
    values.Put(7, inDefinitions ? u"Velden"_s : u"LayOut"_s);
    values.Put(8, QString::number(line).rightJustified(6, u' '));
}

TFindDrkr::TFindDrkr(QObject *ownerWindow)
    : TFrmlDrkr(ownerWindow)
{
    SetDialect(TLayoutDialect::Kalvor32);
}

bool TFindDrkr::PrepareFromLists(const QStringList &definitions, const QStringList &lines, TDbList *tables,
    int outputKind, bool &busy)
{
    // Both lists must be in place before OpenLayout, because LoadOpenedLayout gets no lists passed
    // and reads these members.
    m_listDefinitions = definitions;
    m_listLines = lines;
    return OpenLayout(QString(), QString(), busy, tables, outputKind);
}

bool TFindDrkr::LoadOpenedLayout(const QString &, const QString &)
{
    m_printerColumn = kFindPrinterColumn;
    m_cpi = kFindCpi;
    m_lpi = kFindLpi;
    m_output->Cpi = m_cpi;
    m_output->Lpi = m_lpi;
    // Markers of an earlier job have to go first, or the numbers used in the layout lines would no
    // longer fit.
    m_markers.Clear();
    BuildMarkers(m_listDefinitions.join(u"\r\n"_s));
    m_lines = m_listLines;
    SplitSections();
    return true;
}

void TFindDrkr::SetTopMargin(double inches)
{
    m_topMargin = inches;
    ComputePageMetrics();
}

void TFindDrkr::PrintFirstHeader()
{
    // Set before the section prints, as the header shows the page number through marker 2
    // (PAGINA).
    m_pageNumber = 1;
    PrintSection(kSectionFirstHeader);
}
