// The question window's function table as a table of cases: the fields each
// function asks (by package option 35), the proposed dates, the defaults from
// the settings and the company, the help lines and the small per-function
// differences.

#include "reports/question/question_functions.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Flattens a function's defaults into one text per field, so a test can compare the whole set with
// a single map. An entry with a valid date is written as dd-MM-yy, whatever its text holds; any
// other entry keeps its text. Alignment and description are dropped here, so tests that care about
// those walk QuestionDefaults themselves. If a field came twice, the later entry would win.
std::map<int, QString> DefaultTexts(int function, bool askDateKind, const TQuestionDefaultSources &sources)
{
    std::map<int, QString> texts;
    for (const TQuestionDefault &entry : QuestionDefaults(function, askDateKind, sources))
        texts[entry.field] = entry.date.isValid() ? entry.date.toString(u"dd-MM-yy"_s) : entry.text;
    return texts;
}

// Sources with both dates on the same day, so a case doesn't depend on the clock of the machine.
// The setting and company texts stay as constructed; a test fills in the ones it needs.
TQuestionDefaultSources On(QDate today)
{
    TQuestionDefaultSources sources;
    sources.today = today;
    sources.workingDate = today;
    return sources;
}

// One row: the function, the state of the switch and the fields expected. The comparison is
// between vectors, so the order of asking counts as much as the set of fields.
struct FieldsCase {
    int function;
    bool askDateKind;
    std::vector<int> fields;
};

TEST(QuestionFunctionTable, FieldsFollowPackageOption35)
{
    // With the switch on, field 66 is asked and functions 6, 7, 8 and 29 keep one field of their
    // own next to it: 5, 72, 74 and 75. With it off, 66 goes, the eight range fields 129 to 136
    // come in, and the counted selections 5 and 72 are both asked, for 29 in addition to its own
    // 75.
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
        // A number without an entry gives a result that tests false, so this must stop the test
        // before the next line dereferences it.
        const auto function = QuestionFunction(c.function, c.askDateKind);
        ASSERT_TRUE(function) << c.function;
        EXPECT_EQ(function->fields, c.fields) << "function " << c.function << " switch " << c.askDateKind;
    }
    // Without the switch the to-fields stand in the right column, on the
    // rows of their from-fields; with it there are no pairs.
    EXPECT_EQ(QuestionFunction(6, false)->rightColumn, (std::vector<int>{130, 132, 134, 136}));
    // The flag goes with the right column: 130 belongs beside 129, 132 beside 131, and so on. With
    // the switch on, fields 129 to 136 are not asked, so there is nothing to pair.
    EXPECT_TRUE(QuestionFunction(6, false)->numberRangePairs);
    EXPECT_FALSE(QuestionFunction(6, true)->numberRangePairs);
    // A "Selecteer" button only for a selection the list shows.
    EXPECT_EQ(QuestionFunction(6, true)->selectButtons, (std::vector<int>{5}));
    // Field 72 joins only here because function 6 asks it only with the switch off. Function 29
    // with the switch on asks neither 5 nor 72, so its list of buttons is empty.
    EXPECT_EQ(QuestionFunction(6, false)->selectButtons, (std::vector<int>{5, 72}));
    EXPECT_TRUE(QuestionFunction(29, true)->selectButtons.empty());
}

TEST(QuestionFunctionTable, EveryMenuNumberHasAnEntryAndTheOthersNone)
{
    // The gaps in the numbering. Leaving these nine out of 1 to 62 gives 53 numbers, which
    // QuestionFunctionNumbers must return in ascending order. A function added in a gap has to
    // leave this list; one added past 62 also needs the loop bound and the check on 63 moved.
    const std::vector<int> none{3, 11, 15, 22, 46, 47, 49, 50, 52};
    std::vector<int> expected;
    for (int number = 1; number <= 62; ++number)
        if (std::find(none.begin(), none.end(), number) == none.end())
            expected.push_back(number);
    EXPECT_EQ(QuestionFunctionNumbers(), expected);
    for (int number : none)
        EXPECT_FALSE(QuestionFunction(number, false)) << number;
    // Just outside either end of the range, the lookup must report no entry as it does for a gap.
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
    // Last week is the full Monday to Sunday before the week that holds today. Wednesday 15
    // January lies in the week from the 13th, which gives the 6th to the 12th. Sunday the 19th
    // still closes that same week, so it gives the same dates and not the 13th to the 19th. For 1
    // January 2025 the current week starts on 30 December, hence 23 to 29 December.
    const std::vector<Case> cases{
        {QDate(2025, 1, 15), QDate(2025, 1, 6), QDate(2025, 1, 12)},   // Wednesday
        {QDate(2025, 1, 13), QDate(2025, 1, 6), QDate(2025, 1, 12)},   // Monday: the day before today
        {QDate(2025, 1, 19), QDate(2025, 1, 6), QDate(2025, 1, 12)},   // Sunday
        {QDate(2025, 1, 1), QDate(2024, 12, 23), QDate(2024, 12, 29)}, // over the turn of the year
    };
    for (const Case &c : cases) {
        for (int function : {6, 7, 8, 21, 29, 53}) {
            // Functions 21 and 53 are read with the switch off, the other four with it on. Only
            // fields 12 and 13 are looked at, and at() throws when one has no default, so a
            // missing date fails the test and isn't taken for an empty one.
            const auto texts = DefaultTexts(function, function != 21 && function != 53, On(c.today));
            EXPECT_EQ(texts.at(12), c.from.toString(u"dd-MM-yy"_s)) << function << " " << c.today.toString().toStdString();
            EXPECT_EQ(texts.at(13), c.to.toString(u"dd-MM-yy"_s)) << function;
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
    // Each map is the complete set of defaults, so a default too many fails as surely as a missing
    // one. Not every date range is last week: function 9 proposes seven days up to and including
    // today, 9 to 15 January, and function 37 gives only an end date, the Sunday of last week. An
    // empty map, as for 12 and 40, means the function exists but proposes nothing.
    const std::vector<Case> cases{
        {1, false, {{2, u"15-01-25"_s}}},
        {2, false, {{4, u"*"_s}}},
        {4, false, {{11, u"*"_s}, {12, u"15-01-25"_s}, {13, u"15-01-25"_s}, {14, u"*"_s}, {15, u"N"_s}}},
        {6, false, {{5, u"*"_s}, {72, u"*"_s}, {12, u"06-01-25"_s}, {13, u"12-01-25"_s}, {67, u"N"_s}, {68, u"N"_s},
                    {69, u"N"_s}, {18, u"D"_s}, {71, u"D"_s}}},
        // With the date kind asked, field 72 is not shown and gets nothing.
        {6, true, {{5, u"*"_s}, {12, u"06-01-25"_s}, {13, u"12-01-25"_s}, {67, u"N"_s}, {68, u"N"_s}, {69, u"N"_s},
                   {18, u"D"_s}, {71, u"D"_s}}},
        {9, false, {{12, u"09-01-25"_s}, {13, u"15-01-25"_s}}},
        {14, false, {{36, u"01-01-25"_s}}},
        {17, false, {{4, u"*"_s}, {105, u"J"_s}}},
        {19, false, {{86, u"A"_s}}},
        {30, false, {{38, u"*"_s}, {66, u"V"_s}}},
        {37, false, {{13, u"12-01-25"_s}, {42, u"D"_s}, {59, u"AVV"_s}}},
        {44, false, {{30, u"15-01-25"_s}, {93, u"J"_s}, {125, u"J"_s}}},
        {54, false, {{45, u"03"_s}, {115, u"J"_s}, {116, u"J"_s}, {117, u"J"_s}, {118, u"J"_s}, {119, u"J"_s},
                     {120, u"J"_s}, {121, u"J"_s}}},
        {59, false, {{4, u"*"_s}, {86, u"N"_s}, {128, u"J"_s}}},
        {12, false, {}},
        {40, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultTexts(c.function, c.askDateKind, On(wednesday)), c.defaults) << "function " << c.function;

    // The "*" of the counted selections stands right-aligned; function 44
    // recommends its checks.
    for (const TQuestionDefault &entry : QuestionDefaults(6, false, On(wednesday)))
        EXPECT_EQ(entry.rightAligned, entry.field == 5 || entry.field == 72) << entry.field;
    // Checks only the entries it meets. That 93 and 125 are there at all is covered by the row for
    // function 44 above.
    for (const TQuestionDefault &entry : QuestionDefaults(44, false, On(wednesday)))
        if (entry.field == 93 || entry.field == 125)
            EXPECT_EQ(entry.description, u"Aanbevolen = Ja"_s);
    // The field named here is the one the function starts on; for 37 that is the field that gets
    // the default "AVV".
    EXPECT_EQ(QuestionFunction(37, false)->startField, 59);
    EXPECT_EQ(QuestionFunction(12, false)->startField, 23);
}

TEST(QuestionFunctionTable, StickerDefaultsByTheLengthOfThePreferenceCodes)
{
    struct Case {
        QString codes;
        std::map<int, QString> defaults;
    };
    // The codes are read by position: characters one to five go to fields 63, 64, 65, 84 and 100,
    // six to eight together to 92, and the ninth to 86. So "ABCDEFGHN" gives "FGH" and "N". With
    // seven characters the "F" and "G" are not used in part: field 92 gets no entry at all, which
    // differs from an entry with an empty text.
    const std::vector<Case> cases{
        // Seven characters: no sticker print kind, "A" for all.
        {u"ABCDEFG"_s,
         {{63, u"A"_s}, {64, u"B"_s}, {65, u"C"_s}, {84, u"D"_s}, {100, u"E"_s}, {86, u"A"_s}}},
        {u"ABCDEFGHN"_s,
         {{63, u"A"_s}, {64, u"B"_s}, {65, u"C"_s}, {84, u"D"_s}, {100, u"E"_s}, {92, u"FGH"_s}, {86, u"N"_s}}},
        // Eight characters: the print kind, still "A"; a blank ninth too.
        {u"ABCDEFGH"_s,
         {{63, u"A"_s}, {64, u"B"_s}, {65, u"C"_s}, {84, u"D"_s}, {100, u"E"_s}, {92, u"FGH"_s}, {86, u"A"_s}}},
        {u"ABCDEFGH "_s,
         {{63, u"A"_s}, {64, u"B"_s}, {65, u"C"_s}, {84, u"D"_s}, {100, u"E"_s}, {92, u"FGH"_s}, {86, u"A"_s}}},
    };
    for (const Case &c : cases) {
        // Fresh sources for each row, so the codes of one row can't carry over into the next.
        TQuestionDefaultSources sources = On(QDate(2025, 1, 15));
        sources.stickerCodes = c.codes;
        EXPECT_EQ(DefaultTexts(41, false, sources), c.defaults) << c.codes.toStdString();
    }
    // Function 39 takes field 86 from its own setting, where function 41 takes it from the ninth
    // sticker code. The codes are left unset here, and the exact map shows that none of their
    // fields turn up.
    TQuestionDefaultSources sources = On(QDate(2025, 1, 15));
    sources.stickerQuantityBasis = u"F"_s;
    sources.stickerNewOnly = u"N"_s;
    EXPECT_EQ(DefaultTexts(39, false, sources), (std::map<int, QString>{{50, u"F"_s}, {86, u"N"_s}}));
    // The company's switches: blank is "N", 103 is "J" or "N".
    sources.companySwitch69 = u" "_s;
    // A value that is neither "J" nor "N", to show that it ends up as "N" and isn't passed on to
    // the field.
    sources.companySwitch103 = u"X"_s;
    EXPECT_EQ(DefaultTexts(43, false, sources), (std::map<int, QString>{{60, u"N"_s}, {99, u"N"_s}}));
    sources.companySwitch69 = u"J"_s;
    sources.companySwitch103 = u"J"_s;
    EXPECT_EQ(DefaultTexts(43, false, sources), (std::map<int, QString>{{60, u"J"_s}, {99, u"J"_s}}));
}

TEST(QuestionFunctionTable, HelpLinesGeneralThenTheFunctionsOwn)
{
    struct Case {
        int function;
        int field;
        QString line;
    };
    // The same field can have another line in another function, so both are listed where they
    // differ: field 4 selects in function 2 but searches in 41, and fields 12 and 42 change their
    // text as well. The comparison is exact, double spaces included.
    const std::vector<Case> cases{
        {1, 1, u"[Tab] = Zoeken"_s},
        {1, 2, u"[Tab] = Zoeken"_s},
        {4, 14, u"Keuze uit: K = Klok / B = Bem. Buro / A = Administratief / * = Alles"_s},
        {4, 11, u"[Tab] = Selecteren"_s},
        {4, 25, u"[Tab] = Zoeken - U kunt desgewenst hier één koper opgeven."_s},
        {4, 101, u"[Tab] = Zoeken - U kunt desgewenst hier één bedrijfslocatie opgeven."_s},
        {4, 127, u"U kunt desgewenst hier één van uw administratienummers opgeven."_s},
        {6, 5, u"[Tab] = Selecteren ( * = Alles )"_s},
        {6, 71, u"Keuze uit: 'D' = Dag / 'W' = Week / 'M' = Maand / 'G' = Geen splitsing"_s},
        {12, 23, u"[Tab] = Zoeken"_s},
        {13, 24, u"[Tab] = Selecteren"_s},
        {2, 4, u"[Tab] = Selecteren"_s},
        {41, 4, u"[Tab] = Zoeken"_s},
        {28, 12, u"[Enter] op Leeg = Datum van Vandaag (systeemdatum)"_s},
        {19, 12, u"[Tab] = Zoeken"_s},
        {40, 57, u"[Tab] = Zoeken"_s},
        {37, 42, u"Volgorde van inlezen:  'D' Datum,  'O' Ordernr,   'A' AanvoerBriefnummer"_s},
        {32, 42, u"Keuze uit: 'S' = Selectie volgorde / 'O' = Ordernummer volgorde"_s},
        {44, 93, u"Deze controle controleert of de dagafschriften overeen komen met de bijbehorende orders"_s},
        {51, 91, u"Keuze uit: 'A' = Alles / 'N' = Nieuw"_s},
    };
    for (const Case &c : cases) {
        const auto lines = QuestionHelpLines(c.function, false);
        // Looked up with find, so a field without a line stops the test here and end() is never
        // dereferenced.
        const auto found = lines.find(c.field);
        ASSERT_NE(found, lines.end()) << c.function << "/" << c.field;
        EXPECT_EQ(found->second, c.line) << c.function << "/" << c.field;
    }
    // A field the function does not show has no line.
    EXPECT_EQ(QuestionHelpLines(12, false).count(1), 0u);
}

TEST(QuestionFunctionTable, ConfirmCaptionsOpenModesAndDateForms)
{
    const std::map<int, QString> captions{{2, u"Verder"_s}, {23, u"Verder"_s}, {26, u"Afdrukken"_s},
                                          {42, u"Afdrukken"_s}, {12, u"Ok"_s}, {1, u"Ok"_s}};
    for (const auto &[function, caption] : captions)
        EXPECT_EQ(QuestionFunction(function, false)->confirmCaption, caption) << function;
    // Walks the whole table, so a new function must open in mode 1 or be added to the exceptions
    // 40 and 43.
    for (int function : QuestionFunctionNumbers())
        EXPECT_EQ(QuestionFunction(function, false)->openMode, function == 40 || function == 43 ? 0 : 1) << function;
    EXPECT_EQ(QuestionFunction(32, false)->displayOnly, (std::vector<int>{85}));
    EXPECT_EQ(QuestionFunction(4, false)->prompts.at(25), u"Koper"_s);

    // The last two arguments are the widths offered. Function 44 gets them the other way round, 8
    // and 10, and still answers 10. Function 9 answers 8 although both are 10, so its width comes
    // from neither of them.
    EXPECT_EQ(QuestionDefaultDateWidth(1, 2, 10, 8), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(14, 36, 10, 8), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(56, 12, 10, 8), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(44, 30, 8, 10), 10);
    EXPECT_EQ(QuestionDefaultDateWidth(9, 12, 10, 10), 8);
}

TEST(QuestionFunctionTable, SelectionWarnings)
{
    // Functions 2 and 62 share one text; the others have their own. Function 12 has no warning:
    // QString compares null and empty as equal, so either result passes.
    const std::map<int, QString> warnings{
        {2, u"U heeft geen order(s) geselecteerd..."_s},
        {62, u"U heeft geen order(s) geselecteerd..."_s},
        {4, u"U heeft geen veilcentra geselecteerd..."_s},
        {24, u"U heeft geen aanbieding(en) opgegeven..."_s},
        {25, u"U heeft geen relatie(s) opgegeven..."_s},
        {30, u"U heeft geen transporteur(s) opgegeven..."_s},
        {31, u"U heeft geen productsoort opgegeven..."_s},
        {41, u"U heeft geen order(s) opgegeven..."_s},
        {40, u"U heeft geen orders geselecteerd voor het verzenden van aanvoerbrieven..."_s},
        {43, u"U heeft geen orders geselecteerd voor het afdrukken van aanvoerbrieven..."_s},
        {12, QString()},
    };
    for (const auto &[function, warning] : warnings)
        EXPECT_EQ(QuestionSelectionWarning(function), warning) << function;
}

} // namespace
