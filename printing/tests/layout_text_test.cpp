// Definition lines, sections of the layout lines and references between
// layouts.

#include "printing/engine/layout_text.h"
#include "printing_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using printing_test::Text;

namespace {

// Checks the three steps that make a stored layout usable: a definition line is read into keyword,
// arguments and options, layout lines are split into numbered sections, and references to other
// layouts are followed. The first two work on plain strings, mostly from tables of cases. The
// reference tests store forms first and then go through Resolve, which loads a record's own texts
// and lets ResolveLayoutReferences replace them in place.
struct DefinitionCase {
    const char *line;
    bool valid;
    const char *keyword;  // or the warning text of a faulty line
    std::vector<const char *> arguments;
    const char *l = "";
    const char *d = "";
    const char *s = "";
    const char *b = "";
};

class DefinitionLineTest : public printing_test::PrintingTest { };

TEST_F(DefinitionLineTest, LinesAreReadIntoKeywordArgumentsAndOptions)
{
    // Text in parentheses becomes one TEKST argument, commas included, and the closing parenthesis
    // may be missing. Sizes are rounded to whole numbers: B:=12.5 gives 13 and L:=8.4 gives 8. A
    // keyword must be in capitals, so som is refused, while ORDER and order both become a DBVELD
    // whose first argument keeps its case.
    const std::vector<DefinitionCase> cases = {
        {"Totaal=SOM,3,4 L:=10 D:=2", true, "SOM", {"3", "4"}, "10", "2"},
        {"Kop=(Factuur)", true, "TEKST", {"Factuur"}},
        {"Kop=(Factuur", true, "TEKST", {"Factuur"}},
        {"Kop=(A,B)", true, "TEKST", {"A,B"}},
        {"Kop=(Totaal:) S:=C B:=12.5", true, "TEKST", {"Totaal:"}, "", "", "C", "13"},
        {"Bedrag=PROGWAARDE,3 S:=N L:=8.4", true, "PROGWAARDE", {"3"}, "8", "", "N"},
        {"Veel=PLAK,1,2,3,4,5,6,7,8,9", true, "PLAK", {"1", "2", "3", "4", "5", "6", "7,8,9"}},
        {"Prijs=ORDER,12", true, "DBVELD", {"ORDER", "12"}},
        {"prijs=order,12", true, "DBVELD", {"order", "12"}},
        {"Geen is teken", false, "MARKER 7  ???", {}},
        {"Kop=XYZ,1", false, "MARKER 7 ???", {}},
        {"x=som,1,2", false, "MARKER 7 ???", {}},
    };
    for (const DefinitionCase &c : cases) {
        MarkerDefinition definition;
        QString warning;
        // The 7 is the line number that comes back in the warning text of a faulty line.
        const bool valid = ReadDefinitionLine(QString::fromUtf8(c.line), 7, definition, warning);
        SCOPED_TRACE(c.line);
        ASSERT_EQ(valid, c.valid);
        if (!c.valid) {
            EXPECT_EQ(warning, QString::fromUtf8(c.keyword));
            continue;
        }
        EXPECT_EQ(definition.Keyword, QString::fromUtf8(c.keyword));
        // All seven arguments are compared, so one that the line leaves out must read as empty.
        // The seventh takes the rest of the line: nine values after PLAK leave 7,8,9 in it.
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(definition.Arg(i + 1), i < int(c.arguments.size()) ? QString::fromUtf8(c.arguments[std::size_t(i)]) : QString())
                << "argument " << i + 1;
        }
        EXPECT_EQ(definition.L, QString::fromUtf8(c.l));
        EXPECT_EQ(definition.D, QString::fromUtf8(c.d));
        // Only the first character of S is compared; anything behind it would go unnoticed here.
        EXPECT_EQ(definition.S.left(1), QString::fromUtf8(c.s));
        EXPECT_EQ(definition.B, QString::fromUtf8(c.b));
    }
}

struct SectionCase {
    const char *name;
    std::vector<const char *> lines;
    // Start and count of sections 1 to 5.
    std::array<std::pair<int, int>, 5> sections;
    // The five fixed sections count even when they have no lines; blocks are numbered from 6, so
    // two blocks give 7.
    int count = 5;
};

TEST(SplitSectionsTest, HeadersSelectSectionsAndMissingOnesFallBack)
{
    const std::vector<SectionCase> cases = {
        {"all five",
         {"voor", "//KOP", "k", "//KOP02", "k2", "//REGELS", "r", "r", "//SLOT1", "s1", "//SLOT", "s"},
         {{{2, 1}, {6, 2}, {9, 1}, {4, 1}, {11, 1}}}},
        {"only a header serves as follow-on header too", {"//KOP1", "a", "b"}, {{{1, 2}, {0, 0}, {0, 0}, {1, 2}, {0, 0}}}},
        {"only a follow-on header serves the first page", {"//KOP 3", "a"}, {{{1, 1}, {0, 0}, {0, 0}, {1, 1}, {0, 0}}}},
        {"continuation footer alone closes too", {"//SLOT1", "s"}, {{{0, 0}, {0, 0}, {1, 1}, {0, 0}, {1, 1}}}},
        {"slot with number 2 closes", {"//SLOT2", "s", "  //REGELS", "r"}, {{{0, 0}, {3, 1}, {1, 1}, {0, 0}, {1, 1}}}},
        {"a later header wins", {"//REGELS", "a", "//REGELS", "b", "c"}, {{{0, 0}, {3, 2}, {0, 0}, {0, 0}, {0, 0}}}},
        {"other comment lines are ordinary", {"//REGELS", "//nota", "a"}, {{{0, 0}, {1, 2}, {0, 0}, {0, 0}, {0, 0}}}},
        {"blocks are numbered in order", {"//BLOKBEGIN", "b6", "//BLOKBEGIN", "b7", "b7"},
         {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}, 7},
    };
    for (const SectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (const char *line : c.lines) {
            lines << QString::fromUtf8(line);
        }
        TLayoutSections sections;
        SplitLayoutSections(lines, sections);
        for (int s = 1; s <= 5; ++s) {
            EXPECT_EQ(sections.Starts.Get(s), c.sections[std::size_t(s - 1)].first) << "section " << s;
            EXPECT_EQ(sections.Counts.Get(s), c.sections[std::size_t(s - 1)].second) << "section " << s;
        }
        EXPECT_EQ(sections.SectionCount, c.count);
    }
    // The blocks of the last case.
    TLayoutSections sections;
    // The table only holds sections 1 to 5, so the block ranges are checked apart. The second
    // header at index 2 ends block 6 after one line, and block 7 runs from index 3 to the end.
    SplitLayoutSections({u"//BLOKBEGIN"_s, u"b6"_s, u"//BLOKBEGIN"_s, u"b7"_s, u"b7"_s}, sections);
    EXPECT_EQ(sections.Starts.Get(6), 1);
    EXPECT_EQ(sections.Counts.Get(6), 1);
    EXPECT_EQ(sections.Starts.Get(7), 3);
    EXPECT_EQ(sections.Counts.Get(7), 2);
}

TEST(SplitSectionsTest, AtMostHundredSections)
{
    QStringList lines;
    // Each block takes two lines, so block i, counted from 0, has its text at index 2 * i + 1 and
    // becomes section 6 + i. Section 100 is therefore i = 94, with its text at index 189.
    for (int i = 0; i < 120; ++i) {
        lines << u"//BLOKBEGIN"_s << QStringLiteral("blok %1").arg(i);
    }
    TLayoutSections sections;
    SplitLayoutSections(lines, sections);
    EXPECT_EQ(sections.SectionCount, 100);
    // The 96th block header closes block 100 and starts no section.
    EXPECT_EQ(sections.Starts.Get(100), 2 * 94 + 1);
    EXPECT_EQ(sections.Counts.Get(100), 1);
}

class LayoutReferenceTest : public printing_test::PrintingTest {
protected:
    // Both texts go in as the record's own and come out as the ones to use. The record check is an
    // EXPECT because a gtest ASSERT cannot be used in a function that returns bool.
    bool Resolve(const QString &code, const QString &layoutCode, QString &lines, QString &definitions)
    {
        auto table = OpenTable(u"FORMLR"_s);
        EXPECT_TRUE(FindLayoutRecord(*table, code, layoutCode));
        lines = LayoutFieldText(*table, 7);
        definitions = LayoutFieldText(*table, 6);
        return ResolveLayoutReferences(*table, code, layoutCode, 0, 7, 6, lines, definitions, u"Formulier"_s);
    }
};

TEST_F(LayoutReferenceTest, LinesFieldsOrTheWholeFormAreBorrowed)
{
    // An empty form code between the commas means the form itself. LAYOUT borrows the lines only,
    // VELDEN the definitions only and FORMULIER both.
    AddForm(u"BESTEL"_s, u"ALG"_s, Text({"Ref=LAYOUTVERWIJZING,LAYOUT,,ALT", "Eigen=(eigen)"}), Text({"eigen regels"}));
    AddForm(u"BESTEL"_s, u"ALT"_s, Text({"Alt=(alt)"}), Text({"alt regels"}));
    AddForm(u"BESTEL"_s, u"VLD"_s, Text({"Ref=LAYOUTVERWIJZING,VELDEN,,ALT"}), Text({"vld regels"}));
    AddForm(u"FACTUUR"_s, u"ALG"_s, Text({"Ref=LAYOUTVERWIJZING,FORMULIER,BESTEL,ALG"}), Text({"factuur regels"}));

    QString lines;
    QString definitions;
    ASSERT_TRUE(Resolve(u"BESTEL"_s, u"ALG"_s, lines, definitions));
    EXPECT_EQ(lines, Text({"alt regels"}));
    EXPECT_EQ(definitions, Text({"Ref=LAYOUTVERWIJZING,LAYOUT,,ALT", "Eigen=(eigen)"}));

    ASSERT_TRUE(Resolve(u"BESTEL"_s, u"VLD"_s, lines, definitions));
    EXPECT_EQ(lines, Text({"vld regels"}));
    EXPECT_EQ(definitions, Text({"Alt=(alt)"}));

    // The whole form, and its own reference followed.
    ASSERT_TRUE(Resolve(u"FACTUUR"_s, u"ALG"_s, lines, definitions));
    // FACTUUR first takes both texts of BESTEL ALG. The LAYOUT reference in those definitions then
    // swaps the lines for those of ALT, so the result comes from two different records.
    EXPECT_EQ(definitions, Text({"Ref=LAYOUTVERWIJZING,LAYOUT,,ALT", "Eigen=(eigen)"}));
    EXPECT_EQ(lines, Text({"alt regels"}));
    EXPECT_TRUE(ShownTexts(TShownItem::What::OkBox).isEmpty());
}

TEST_F(LayoutReferenceTest, OnlyTheFirstTwoReferencesCount)
{
    // The first two references use up the limit although they are of another kind, and their
    // targets X and Y need not exist. If R3 counted, the lines would become those of ALT.
    AddForm(u"A"_s, u"ALG"_s,
            Text({"R1=LAYOUTVERWIJZING,TEKST,,X", "R2=LAYOUTVERWIJZING,TEKST,,Y", "R3=LAYOUTVERWIJZING,LAYOUT,,ALT"}),
            Text({"eigen"}));
    AddForm(u"A"_s, u"ALT"_s, Text({"x=(x)"}), Text({"alt"}));
    QString lines;
    QString definitions;
    ASSERT_TRUE(Resolve(u"A"_s, u"ALG"_s, lines, definitions));
    EXPECT_EQ(lines, Text({"eigen"}));
}

TEST_F(LayoutReferenceTest, MissingLayoutsAndDeepChainsFail)
{
    // Each form points to the next and K6 points to K7, which is not stored. The expected message
    // is about too many levels, so the chain must be cut off before K7 is looked up.
    for (int i = 1; i <= 6; ++i) {
        AddForm(QStringLiteral("K%1").arg(i), u"ALG"_s,
                QStringLiteral("R=LAYOUTVERWIJZING,FORMULIER,K%1,ALG\r\n").arg(i + 1), Text({"k"}));
    }
    AddForm(u"V"_s, u"ALG"_s, Text({"R=LAYOUTVERWIJZING,VELDEN,NIETS,ALG"}), Text({"v"}));
    AddForm(u"L"_s, u"ALG"_s, Text({"R=LAYOUTVERWIJZING,LAYOUT,NIETS,XYZ"}), Text({"l"}));

    QString lines;
    QString definitions;
    EXPECT_FALSE(Resolve(u"K1"_s, u"ALG"_s, lines, definitions));
    EXPECT_FALSE(Resolve(u"V"_s, u"ALG"_s, lines, definitions));
    EXPECT_FALSE(Resolve(u"L"_s, u"ALG"_s, lines, definitions));
    // One message for each failed call, in call order. The texts are compared exactly, including
    // the double space in the one for borrowed definitions.
    EXPECT_EQ(ShownTexts(TShownItem::What::OkBox),
              (QStringList{u"Te Veel Nivo's van Verwijzingen in Formulier-Layout-Velden"_s,
                           u"Formulier  NIETS met LayOutcode ALG Niet Gevonden"_s,
                           u"Formulier NIETS met LayOutcode XYZ Niet Gevonden"_s}));
}

}  // namespace
