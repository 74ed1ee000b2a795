// The question window's function table as a table of cases: the fields each
// function asks (by package option 35), the proposed dates, the defaults from
// the settings and the company, the help lines and the small per-function
// differences.

#include "reports/question/question_functions.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <map>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

std::map<int, QString> DefaultTexts(int function, bool askDateKind, const TQuestionDefaultSources &sources)
{
    std::map<int, QString> texts;
    for (const TQuestionDefault &entry : QuestionDefaults(function, askDateKind, sources))
        texts[entry.field] = entry.date.isValid() ? entry.date.toString(S("dd-MM-yy")) : entry.text;
    return texts;
}

TQuestionDefaultSources On(QDate today)
{
    TQuestionDefaultSources sources;
    sources.today = today;
    sources.workingDate = today;
    return sources;
}

struct FieldsCase {
    int function;
    bool askDateKind;
    std::vector<int> fields;
};

TEST(QuestionFunctionTable, FieldsFollowPackageOption35)
{
    const std::vector<FieldsCase> cases{
        {6, true, {12, 13, 66, 5, 67, 68, 69, 71, 18}},
        {6, false, {12, 13, 5, 72, 129, 130, 131, 132, 133, 134, 135, 136, 67, 68, 69, 71, 18}},
        {7, true, {12, 13, 66, 72, 73, 68, 69, 71, 18}},
        {7, false, {12, 13, 72, 5, 129, 130, 131, 132, 133, 134, 135, 136, 73, 68, 69, 71, 18}},
        {8, true, {12, 13, 66, 74, 73, 68, 69, 71, 18}},
        {8, false, {12, 13, 74, 5, 129, 130, 131, 132, 133, 134, 135, 136, 73, 68, 69, 71, 18}},
        {29, true, {12, 13, 66, 75, 73, 68, 69, 81, 71, 18}},
        {29, false, {12, 13, 75, 72, 5, 129, 130, 131, 132, 133, 134, 135, 136, 73, 68, 69, 81, 71, 18}},
        // Functions without the switch ask the same either way.
        {1, false, {1, 101, 2}},
        {4, true, {12, 13, 11, 14, 15, 127, 25, 101}},
        {30, false, {38, 12, 7, 13, 58, 102, 66, 103, 104}},
        {43, false, {57, 58, 4, 60, 99}},
        {44, false, {59, 30, 93, 125, 4}},
        {54, false, {45, 115, 116, 117, 118, 119, 120, 121}},
    };
    for (const FieldsCase &c : cases) {
        const auto function = QuestionFunction(c.function, c.askDateKind);
        ASSERT_TRUE(function) << c.function;
        EXPECT_EQ(function->fields, c.fields) << "function " << c.function << " switch " << c.askDateKind;
    }
    // Without the switch the to-fields stand in the right column, on the
    // rows of their from-fields; with it there are no pairs.
    EXPECT_EQ(QuestionFunction(6, false)->rightColumn, (std::vector<int>{130, 132, 134, 136}));
    EXPECT_TRUE(QuestionFunction(6, false)->numberRangePairs);
    EXPECT_FALSE(QuestionFunction(6, true)->numberRangePairs);
    // A "Selecteer" button only for a selection the list shows.
    EXPECT_EQ(QuestionFunction(6, true)->selectButtons, (std::vector<int>{5}));
    EXPECT_EQ(QuestionFunction(6, false)->selectButtons, (std::vector<int>{5, 72}));
    EXPECT_TRUE(QuestionFunction(29, true)->selectButtons.empty());
}

TEST(QuestionFunctionTable, EveryMenuNumberHasAnEntryAndTheOthersNone)
{
    const std::vector<int> none{3, 11, 15, 22, 46, 47, 49, 50, 52};
    std::vector<int> expected;
    for (int number = 1; number <= 62; ++number)
        if (std::find(none.begin(), none.end(), number) == none.end())
            expected.push_back(number);
    EXPECT_EQ(QuestionFunctionNumbers(), expected);
    for (int number : none)
        EXPECT_FALSE(QuestionFunction(number, false)) << number;
    EXPECT_FALSE(QuestionFunction(0, false));
    EXPECT_FALSE(QuestionFunction(63, false));
}

TEST(QuestionFunctionTable, LastWeekOnAWednesdayAndOnAMonday)
{
    struct Case {
        QDate today;
        QDate from;
        QDate to;
    };
    const std::vector<Case> cases{
        {QDate(2025, 1, 15), QDate(2025, 1, 6), QDate(2025, 1, 12)},   // Wednesday
        {QDate(2025, 1, 13), QDate(2025, 1, 6), QDate(2025, 1, 12)},   // Monday: the day before today
        {QDate(2025, 1, 19), QDate(2025, 1, 6), QDate(2025, 1, 12)},   // Sunday
        {QDate(2025, 1, 1), QDate(2024, 12, 23), QDate(2024, 12, 29)}, // over the turn of the year
    };
    for (const Case &c : cases) {
        for (int function : {6, 7, 8, 21, 29, 53}) {
            const auto texts = DefaultTexts(function, function != 21 && function != 53, On(c.today));
            EXPECT_EQ(texts.at(12), c.from.toString(S("dd-MM-yy"))) << function << " " << c.today.toString().toStdString();
            EXPECT_EQ(texts.at(13), c.to.toString(S("dd-MM-yy"))) << function;
        }
    }
}

TEST(QuestionFunctionTable, DefaultsOfTheFunctions)
{
    const QDate wednesday(2025, 1, 15);
    struct Case {
        int function;
        bool askDateKind;
        std::map<int, QString> defaults;
    };
    const std::vector<Case> cases{
        {1, false, {{2, S("15-01-25")}}},
        {2, false, {{4, S("*")}}},
        {4, false, {{11, S("*")}, {12, S("15-01-25")}, {13, S("15-01-25")}, {14, S("*")}, {15, S("N")}}},
        {6, false, {{5, S("*")}, {72, S("*")}, {12, S("06-01-25")}, {13, S("12-01-25")}, {67, S("N")}, {68, S("N")},
                    {69, S("N")}, {18, S("D")}, {71, S("D")}}},
        // With the date kind asked, field 72 is not shown and gets nothing.
        {6, true, {{5, S("*")}, {12, S("06-01-25")}, {13, S("12-01-25")}, {67, S("N")}, {68, S("N")}, {69, S("N")},
                   {18, S("D")}, {71, S("D")}}},
        {9, false, {{12, S("09-01-25")}, {13, S("15-01-25")}}},
        {14, false, {{36, S("01-01-25")}}},
        {17, false, {{4, S("*")}, {105, S("J")}}},
        {19, false, {{86, S("A")}}},
        {30, false, {{38, S("*")}, {66, S("V")}}},
        {37, false, {{13, S("12-01-25")}, {42, S("D")}, {59, S("AVV")}}},
        {44, false, {{30, S("15-01-25")}, {93, S("J")}, {125, S("J")}}},
        {54, false, {{45, S("03")}, {115, S("J")}, {116, S("J")}, {117, S("J")}, {118, S("J")}, {119, S("J")},
                     {120, S("J")}, {121, S("J")}}},
        {59, false, {{4, S("*")}, {86, S("N")}, {128, S("J")}}},
        {12, false, {}},
        {40, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultTexts(c.function, c.askDateKind, On(wednesday)), c.defaults) << "function " << c.function;

    // The "*" of the counted selections stands right-aligned; function 44
    // recommends its checks.
    for (const TQuestionDefault &entry : QuestionDefaults(6, false, On(wednesday)))
        EXPECT_EQ(entry.rightAligned, entry.field == 5 || entry.field == 72) << entry.field;
    for (const TQuestionDefault &entry : QuestionDefaults(44, false, On(wednesday)))
        if (entry.field == 93 || entry.field == 125)
            EXPECT_EQ(entry.description, S("Aanbevolen = Ja"));
    EXPECT_EQ(QuestionFunction(37, false)->startField, 59);
    EXPECT_EQ(QuestionFunction(12, false)->startField, 23);
}

TEST(QuestionFunctionTable, StickerDefaultsByTheLengthOfThePreferenceCodes)
{
    struct Case {
        QString codes;
        std::map<int, QString> defaults;
    };
    const std::vector<Case> cases{
        // Seven characters: no sticker print kind, "A" for all.
        {S("ABCDEFG"),
         {{63, S("A")}, {64, S("B")}, {65, S("C")}, {84, S("D")}, {100, S("E")}, {86, S("A")}}},
        {S("ABCDEFGHN"),
         {{63, S("A")}, {64, S("B")}, {65, S("C")}, {84, S("D")}, {100, S("E")}, {92, S("FGH")}, {86, S("N")}}},
        // Eight characters: the print kind, still "A"; a blank ninth too.
        {S("ABCDEFGH"),
         {{63, S("A")}, {64, S("B")}, {65, S("C")}, {84, S("D")}, {100, S("E")}, {92, S("FGH")}, {86, S("A")}}},
        {S("ABCDEFGH "),
         {{63, S("A")}, {64, S("B")}, {65, S("C")}, {84, S("D")}, {100, S("E")}, {92, S("FGH")}, {86, S("A")}}},
    };
    for (const Case &c : cases) {
        TQuestionDefaultSources sources = On(QDate(2025, 1, 15));
        sources.stickerCodes = c.codes;
        EXPECT_EQ(DefaultTexts(41, false, sources), c.defaults) << c.codes.toStdString();
    }
    TQuestionDefaultSources sources = On(QDate(2025, 1, 15));
    sources.stickerQuantityBasis = S("F");
    sources.stickerNewOnly = S("N");
    EXPECT_EQ(DefaultTexts(39, false, sources), (std::map<int, QString>{{50, S("F")}, {86, S("N")}}));
    // The company's switches: blank is "N", 103 is "J" or "N".
    sources.companySwitch69 = S(" ");
    sources.companySwitch103 = S("X");
    EXPECT_EQ(DefaultTexts(43, false, sources), (std::map<int, QString>{{60, S("N")}, {99, S("N")}}));
    sources.companySwitch69 = S("J");
    sources.companySwitch103 = S("J");
    EXPECT_EQ(DefaultTexts(43, false, sources), (std::map<int, QString>{{60, S("J")}, {99, S("J")}}));
}

TEST(QuestionFunctionTable, HelpLinesGeneralThenTheFunctionsOwn)
{
    struct Case {
        int function;
        int field;
        QString line;
    };
    const std::vector<Case> cases{
        {1, 1, S("[Tab] = Zoeken")},
        {1, 2, S("[Tab] = Zoeken")},
        {4, 14, S("Keuze uit: K = Klok / B = Bem. Buro / A = Administratief / * = Alles")},
        {4, 11, S("[Tab] = Selecteren")},
        {4, 25, S("[Tab] = Zoeken - U kunt desgewenst hier één koper opgeven.")},
        {4, 101, S("[Tab] = Zoeken - U kunt desgewenst hier één bedrijfslocatie opgeven.")},
        {4, 127, S("U kunt desgewenst hier één van uw administratienummers opgeven.")},
        {6, 5, S("[Tab] = Selecteren ( * = Alles )")},
        {6, 71, S("Keuze uit: 'D' = Dag / 'W' = Week / 'M' = Maand / 'G' = Geen splitsing")},
        {12, 23, S("[Tab] = Zoeken")},
        {13, 24, S("[Tab] = Selecteren")},
        {2, 4, S("[Tab] = Selecteren")},
        {41, 4, S("[Tab] = Zoeken")},
        {28, 12, S("[Enter] op Leeg = Datum van Vandaag (systeemdatum)")},
        {19, 12, S("[Tab] = Zoeken")},
        {40, 57, S("[Tab] = Zoeken")},
        {37, 42, S("Volgorde van inlezen:  'D' Datum,  'O' Ordernr,   'A' AanvoerBriefnummer")},
        {32, 42, S("Keuze uit: 'S' = Selectie volgorde / 'O' = Ordernummer volgorde")},
        {44, 93, S("Deze controle controleert of de dagafschriften overeen komen met de bijbehorende orders")},
        {51, 91, S("Keuze uit: 'A' = Alles / 'N' = Nieuw")},
    };
    for (const Case &c : cases) {
        const auto lines = QuestionHelpLines(c.function, false);
        const auto found = lines.find(c.field);
        ASSERT_NE(found, lines.end()) << c.function << "/" << c.field;
        EXPECT_EQ(found->second, c.line) << c.function << "/" << c.field;
    }
    // A field the function does not show has no line.
    EXPECT_EQ(QuestionHelpLines(12, false).count(1), 0u);
}

TEST(QuestionFunctionTable, ConfirmCaptionsOpenModesAndDateForms)
{
    const std::map<int, QString> captions{{2, S("Verder")}, {23, S("Verder")}, {26, S("Afdrukken")},
                                          {42, S("Afdrukken")}, {12, S("Ok")}, {1, S("Ok")}};
    for (const auto &[function, caption] : captions)
        EXPECT_EQ(QuestionFunction(function, false)->confirmCaption, caption) << function;
    for (int function : QuestionFunctionNumbers())
        EXPECT_EQ(QuestionFunction(function, false)->openMode, function == 40 || function == 43 ? 0 : 1) << function;
    EXPECT_EQ(QuestionFunction(32, false)->displayOnly, (std::vector<int>{85}));
    EXPECT_EQ(QuestionFunction(4, false)->prompts.at(25), S("Koper"));

    EXPECT_EQ(QuestionDefaultDateWidth(1, 2, 10, 8), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(14, 36, 10, 8), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(56, 12, 10, 8), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(44, 30, 8, 10), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(9, 12, 10, 10), 8);
}

TEST(QuestionFunctionTable, SelectionWarnings)
{
    const std::map<int, QString> warnings{
        {2, S("U heeft geen order(s) geselecteerd...")},
        {62, S("U heeft geen order(s) geselecteerd...")},
        {4, S("U heeft geen veilcentra geselecteerd...")},
        {24, S("U heeft geen aanbieding(en) opgegeven...")},
        {25, S("U heeft geen relatie(s) opgegeven...")},
        {30, S("U heeft geen transporteur(s) opgegeven...")},
        {31, S("U heeft geen productsoort opgegeven...")},
        {41, S("U heeft geen order(s) opgegeven...")},
        {40, S("U heeft geen orders geselecteerd voor het verzenden van aanvoerbrieven...")},
        {43, S("U heeft geen orders geselecteerd voor het afdrukken van aanvoerbrieven...")},
        {12, QString()},
    };
    for (const auto &[function, warning] : warnings)
        EXPECT_EQ(QuestionSelectionWarning(function), warning) << function;
}

} // namespace
