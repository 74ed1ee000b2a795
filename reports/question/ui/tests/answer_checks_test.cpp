// The checks of the question window's answers on a host of their own: the
// date fields and their alignment to weeks and months, the choice fields and
// their combinations, the number fields, the lookups, the fields that must
// not be blank, and the dates of the deleting jobs that must be real dates.

#include "reports/question/ui/answer_checks.h"

#include "reports/question/ui/tests/answer_checks_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace answer_checks_test {
namespace {

using Checks = AnswerChecksTest;

// Field 71 holds the split, 12 the first date and 13 the last. With W, Wednesday 15-01-25 in both
// fields becomes Monday 13-01-25 and Sunday 19-01-25, two moved dates and so two messages. With M
// the range runs from the first day of the first month to the last day of the last. D moves
// nothing, and neither do dates already on the edges of a week.
TEST_F(Checks, DatesAreAlignedToWholeWeeksOrMonthsWithAMessagePerMovedDate)
{
    struct Case {
        const char *split;
        const char *from;
        const char *to;
        const char *alignedFrom;
        const char *alignedTo;
        int messages;
    };
    const Case cases[] = {
        {"W", "15-01-25", "15-01-25", "13-01-25", "19-01-25", 2},  // a Wednesday
        {"M", "15-01-25", "15-01-25", "01-01-25", "31-01-25", 2},
        {"M", "15-11-25", "10-12-25", "01-11-25", "31-12-25", 2},  // December ends the same year
        {"W", "13-01-25", "19-01-25", "13-01-25", "19-01-25", 0},  // already whole weeks
        {"D", "15-01-25", "16-01-25", "15-01-25", "16-01-25", 0},
    };
    // Gathers the texts over the rows, because clearing the service at the start of each row drops
    // them.
    QStringList allMessages;
    for (const Case &c : cases) {
        m_ui->Clear();
        TFakeQuestionHost host(6, &m_main);
        // Set before the dates are left, since leaving a date aligns it by the split in force at
        // that moment.
        host.SetFieldText(71, QString::fromUtf8(c.split));
        EXPECT_TRUE(host.Leave(12, QString::fromUtf8(c.from)).accepted);
        EXPECT_TRUE(host.Leave(13, QString::fromUtf8(c.to)).accepted);
        EXPECT_EQ(host.FieldText(12), QString::fromUtf8(c.alignedFrom)) << c.split << " " << c.from;
        EXPECT_EQ(host.FieldText(13), QString::fromUtf8(c.alignedTo)) << c.split << " " << c.to;
        EXPECT_EQ(host.FieldDescription(12), DayNameText(QString::fromUtf8(c.alignedFrom)));
        EXPECT_EQ(int(Glyphs().size()), c.messages) << c.split << " " << c.from;
        for (const TShownItem &item : Glyphs()) {
            // Kind 1 marks these as notices: the date was moved but the answer was accepted. The
            // refusals tested further down show kind 3.
            EXPECT_EQ(item.kind, 1);
        }
        allMessages += Messages();
    }
    // The week text comes from the first row's first date, the month text from the last dates of
    // the M rows.
    EXPECT_TRUE(allMessages.contains(
        u"De datum in het veld 'Beginnen met Datum' is aangepast naar de eerste dag van de week"_s));
    EXPECT_TRUE(allMessages.contains(
        u"De datum in het veld 'Tot en met Datum' is aangepast naar de laatste dag van de maand"_s));
}

TEST_F(Checks, FunctionEightAlignsWhenTheSplitIsLeftButNotWhenADateChangesAfterwards)
{
    // The dates are put in without being left, so nothing has aligned them when field 71 is left;
    // that one leave then moves both.
    TFakeQuestionHost host(8, &m_main);
    host.SetFieldText(12, u"15-01-25"_s);
    host.SetFieldText(13, u"15-01-25"_s);
    EXPECT_TRUE(host.Leave(71, u"W"_s).accepted);
    EXPECT_EQ(host.FieldText(12), u"13-01-25"_s);
    EXPECT_EQ(host.FieldText(13), u"19-01-25"_s);
    EXPECT_EQ(host.FieldDescription(71), u"Week"_s);
    // Thursday 16-01-25 stays as typed although field 71 still holds W. Under function 6 the same
    // split moves a date as soon as it is left.
    EXPECT_TRUE(host.Leave(12, u"16-01-25"_s).accepted);
    EXPECT_EQ(host.FieldText(12), u"16-01-25"_s);
}

// Field 18 is the subtotal, checked against the split already in field 71. A day subtotal is
// refused under a split by week or month, and a week subtotal under G. The same letter in both
// fields is accepted.
TEST_F(Checks, SubtotalAndSplitPerPeriodMustCombine)
{
    struct Case {
        const char *subtotal;
        const char *split;
        bool accepted;
    };
    const Case subtotals[] = {
        {"D", "W", false}, {"D", "M", false}, {"W", "G", false}, {"G", "G", true},
        {"W", "W", true},  {"D", "D", true},  {"X", "D", false}, {"", "D", false},
    };
    for (const Case &c : subtotals) {
        m_ui->Clear();
        TFakeQuestionHost host(6, &m_main);
        host.SetFieldText(71, QString::fromUtf8(c.split));
        EXPECT_EQ(host.Leave(18, QString::fromUtf8(c.subtotal)).accepted, c.accepted) << c.subtotal << "/" << c.split;
        // X and a blank are refused for themselves, not for the combination, so they must not
        // bring the combination message. The separate test for a blank is needed because contains
        // finds an empty string in any text.
        const bool combinationRefused = !c.accepted && QStringLiteral("DGMW").contains(QString::fromUtf8(c.subtotal)) &&
                                        !QString::fromUtf8(c.subtotal).isEmpty();
        EXPECT_EQ(Messages().contains(u"Ongeldige keuze, omdat 'Splitsen per Periode' = "_s + QString::fromUtf8(c.split)),
                  combinationRefused)
            << c.subtotal << "/" << c.split;
    }
    // Shown once more outside the loop to check the kind. The service still holds what the last
    // row showed, so the newest item is the one looked at.
    TFakeQuestionHost host(6, &m_main);
    host.SetFieldText(71, u"W"_s);
    host.Leave(18, u"D"_s);
    const std::vector<TShownItem> errors = Glyphs();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().kind, 3);
}

// The reverse of the test above: here the split is left last, so it is accepted and the subtotal
// already given has to yield. A W under M may stay, while a D under W or M and a W under G are
// emptied. A subtotal that was blank already brings no warning.
TEST_F(Checks, SplitGNoneEmptiesAnIncompatibleSubtotalWithAWarning)
{
    const QString warning = u"In veld 'Subtotaal per' is de opgegeven keuze leeggemaakt. Ongeldige combinatie."_s;
    struct Case {
        const char *subtotal;
        const char *split;
        const char *subtotalAfter;
    };
    const Case cases[] = {
        {"W", "G", ""}, {"D", "W", ""}, {"D", "M", ""}, {"", "G", ""}, {"G", "G", "G"}, {"W", "M", "W"},
    };
    for (const Case &c : cases) {
        m_ui->Clear();
        TFakeQuestionHost host(6, &m_main);
        // Put in without leaving the field, because leaving it would check it against a split that
        // is still blank.
        host.SetFieldText(18, QString::fromUtf8(c.subtotal));
        EXPECT_TRUE(host.Leave(71, QString::fromUtf8(c.split)).accepted);
        EXPECT_EQ(host.FieldText(18), QString::fromUtf8(c.subtotalAfter)) << c.subtotal << "/" << c.split;
        const bool emptied = !QString::fromUtf8(c.subtotal).isEmpty() && QString::fromUtf8(c.subtotalAfter).isEmpty();
        EXPECT_EQ(Messages().contains(warning), emptied) << c.subtotal << "/" << c.split;
    }
    TFakeQuestionHost host(6, &m_main);
    // The split itself has no default: a blank is refused just like an unknown letter.
    EXPECT_FALSE(host.Leave(71, u""_s).accepted);
    EXPECT_FALSE(host.Leave(71, u"Q"_s).accepted);
}

// Field 89 takes the old number and 90 the new one. Both are filled up with zeros to six digits
// before they are compared, so "12" equals the "000012" already standing in field 89. When they
// are equal it is field 90 that is emptied, whichever of the two was left; only leaving 90 itself
// is also refused.
TEST_F(Checks, RenumberingNumbersArePaddedWithZerosAndMustDiffer)
{
    TFakeQuestionHost host(16, &m_main);
    EXPECT_TRUE(host.Leave(89, u"12"_s).accepted);
    EXPECT_EQ(host.FieldText(89), u"000012"_s);
    EXPECT_FALSE(host.Leave(90, u"12"_s).accepted);
    EXPECT_EQ(host.FieldText(90), QString());
    // The leading blank is dropped before the zeros are put in front.
    EXPECT_TRUE(host.Leave(90, u" 13"_s).accepted);
    EXPECT_EQ(host.FieldText(90), u"000013"_s);
    EXPECT_FALSE(host.Leave(89, u""_s).accepted);
    // The old number made equal to the new one: the new one goes.
    EXPECT_TRUE(host.Leave(89, u"13"_s).accepted);
    EXPECT_EQ(host.FieldText(90), QString());
}

// Each row runs on a new host with no other answers, so a default seen here depends only on the
// function, the field and the typed text.
TEST_F(Checks, ChoiceFieldsTakeTheirDefaultsAndRefuseOtherLetters)
{
    struct Case {
        int function;
        int field;
        const char *typed;
        bool accepted;
        const char *after;
    };
    // The letters allowed can depend on the function: field 42 takes S but not D in function 32,
    // and D but not S in function 37. A refused letter stays in the field. A blank takes a default
    // in fields 14, 15, 60 and 50, but stays blank in fields 66 and 53. In field 129 " 7" is
    // padded to ten digits, while "abc" in field 130 is left alone. Field 53 is padded to six
    // although the host gives it a width of 10. A time typed as "8.5" is read as five minutes past
    // eight.
    const Case cases[] = {
        {4, 14, "", true, "*"},   {4, 14, "X", false, "X"}, {4, 14, "K", true, "K"},  {4, 14, "*", true, "*"},
        {4, 15, "", true, "N"},   {43, 60, "", true, "N"},  {39, 50, "", true, "P"},  {39, 50, "F", true, "F"},
        {30, 66, "", true, ""},   {30, 66, "V", true, "V"}, {30, 66, "X", false, "X"}, {27, 86, "N", true, "N"},
        {27, 86, "X", false, "X"}, {32, 42, "S", true, "S"}, {32, 42, "D", false, "D"}, {37, 42, "D", true, "D"},
        {37, 42, "S", false, "S"}, {6, 129, " 7", true, "0000000007"}, {6, 130, "abc", true, "abc"},
        {30, 7, "8.5", true, " 8:05"},       {5, 53, " 12 ", true, "000012"}, {5, 53, "", true, ""},
    };
    for (const Case &c : cases) {
        TFakeQuestionHost host(c.function, &m_main);
        EXPECT_EQ(host.Leave(c.field, QString::fromUtf8(c.typed)).accepted, c.accepted) << c.function << ":" << c.field << " " << c.typed;
        EXPECT_EQ(host.FieldText(c.field), QString::fromUtf8(c.after)) << c.function << ":" << c.field << " " << c.typed;
    }
}

TEST_F(Checks, TheDatesOfDeletingJobsMustBeRealDates)
{
    // A text that is no date once made the confirmations' limit "9999" and
    // deleted every confirmation; archiving and compaction took it too.
    struct Case {
        int function;
        int field;
        const char *typed;
        bool accepted;
    };
    // 31-02-25 and 32-13-25 have the shape of a date but name no existing day, so checking the
    // shape alone would not do. A blank is refused in field 36 of function 14 but accepted in
    // field 30 of function 44.
    const Case cases[] = {
        {14, 36, "", false},       {14, 36, "xx", false},    {14, 36, "31-02-25", false},
        {14, 36, "14-01-25", true}, {44, 30, "abc", false},  {44, 30, "32-13-25", false},
        {44, 30, "", true},        {35, 30, "9999", false},  {35, 30, "03-01-25", true},
    };
    for (const Case &c : cases) {
        TFakeQuestionHost host(c.function, &m_main);
        EXPECT_EQ(host.Leave(c.field, QString::fromUtf8(c.typed)).accepted, c.accepted) << c.function << ":" << c.field << " " << c.typed;
    }
    // The accepted blank does not stay blank: it becomes the fixture's today, so the job still
    // gets a real date.
    TFakeQuestionHost host(44, &m_main);
    host.Leave(30, u""_s);
    EXPECT_EQ(host.FieldText(30), u"17-01-25"_s);
    EXPECT_EQ(host.FieldDescription(30), DayNameText(u"17-01-25"_s));
}

TEST_F(Checks, DateFieldsBecomeTodayWhenEmptyAndRefuseTextsThatAreNoDate)
{
    // Field 71 is blank on this host, so no alignment gets in the way of the dates expected here.
    TFakeQuestionHost host(4, &m_main);
    EXPECT_TRUE(host.Leave(12, u""_s).accepted);
    EXPECT_EQ(host.FieldText(12), u"17-01-25"_s);
    EXPECT_EQ(host.FieldDescription(12), DayNameText(u"17-01-25"_s));
    // A refused date has no day name in its description.
    EXPECT_FALSE(host.Leave(13, u"40-01-25"_s).accepted);
    EXPECT_EQ(host.FieldDescription(13), QString());
    // Six digits without dashes are read as day, month and year and written back with the dashes.
    EXPECT_TRUE(host.Leave(13, u"030125"_s).accepted);
    EXPECT_EQ(host.FieldText(13), u"03-01-25"_s);
    // Function 62 leaves a blank date blank: its order selection then goes by company.
    TFakeQuestionHost sixtyTwo(62, &m_main);
    EXPECT_TRUE(sixtyTwo.Leave(12, u""_s).accepted);
    EXPECT_EQ(sixtyTwo.FieldText(12), QString());
}

TEST_F(Checks, AnAuctionDateLeftEmptyOnAFridayIsTheNextMonday)
{
    // Rests on the fixture's clock: Friday 17-01-25 plus three days skips the weekend and gives
    // Monday 20-01-25. Moving the clock to another weekday changes the expected date.
    TFakeQuestionHost host(43, &m_main);
    EXPECT_TRUE(host.Leave(57, u""_s).accepted);
    EXPECT_EQ(host.FieldText(57), u"20-01-25"_s);
    EXPECT_EQ(host.FieldDescription(57), DayNameText(u"20-01-25"_s));
}

TEST_F(Checks, MergedProductsMustDifferAndShareTheirVbnCode)
{
    // Field 2 is the code being compared: products 10 and 11 share 100, product 12 has 200.
    AddRecord(u"PROD"_s, {{1, N(10, 7)}, {2, u"   100"_s}, {3, u"Roos rood"_s}});
    AddRecord(u"PROD"_s, {{1, N(11, 7)}, {2, u"   100"_s}, {3, u"Roos rood oud"_s}});
    AddRecord(u"PROD"_s, {{1, N(12, 7)}, {2, u"   200"_s}, {3, u"Tulp"_s}});
    struct Case {
        const char *first;
        const char *second;
        bool accepted;
        const char *message;
    };
    // An unknown product is refused without a message from this check, so its row expects silence.
    // With the first product still blank there is nothing to compare, and the second is accepted.
    const Case cases[] = {
        {"10", "11", true, nullptr},
        {"10", "10", false, "De gekozen producten mogen niet dezelfde zijn."},
        {"10", "12", false, "De VBN code van gekozen producten is niet gelijk aan elkaar"},
        {"10", "99", false, nullptr},  // no such product
        {"", "12", true, nullptr},
    };
    for (const Case &c : cases) {
        m_ui->Clear();
        TFakeQuestionHost host(55, &m_main);
        host.SetFieldText(122, QString::fromUtf8(c.first));
        EXPECT_EQ(host.Leave(123, QString::fromUtf8(c.second)).accepted, c.accepted) << c.first << "/" << c.second;
        if (c.message != nullptr) {
            // Compares the whole list, so a second message would fail the row as well.
            EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(Glyphs().front().kind, 3);
        } else {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u"|"_s).toStdString();
        }
    }
    TFakeQuestionHost host(55, &m_main);
    host.Leave(122, u"12"_s);
    EXPECT_EQ(host.FieldDescription(122), u"Tulp"_s);
}

TEST_F(Checks, CodesAreLookedUpWithTheirDescriptions)
{
    AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}});
    AddRecord(u"RELTYP"_s, {{1, u"KOP"_s}, {2, u"Kopers"_s}});
    // Field 30 tells whether the relation is a buyer: 5 is one, 6 is not. Function 4 takes both,
    // function 10 refuses 6.
    AddRecord(u"RELATIE"_s, {{1, N(5, 6)}, {3, u"Bloemenhandel Jansen"_s}, {30, u"J"_s}});
    AddRecord(u"RELATIE"_s, {{1, N(6, 6)}, {3, u"Leverancier Pietersen"_s}, {30, u"N"_s}});
    AddRecord(u"KEUZE"_s, {{1, u"VERKWZ_S"_s}, {2, u"AVV"_s}, {3, u"Aanvoer via veiling"_s}});
    AddRecord(u"VEILING"_s, {{1, u"FH"_s}, {2, u"FloraHolland"_s}, {8, u"J"_s}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    2"_s}, {3, u"Kas Noord"_s}});
    struct Case {
        int function;
        int field;
        const char *typed;
        bool accepted;
        const char *description;
    };
    // Whether a blank passes depends on the function: field 25 may be blank in function 4 but not
    // in 26, and field 59 in 44 but not in 37. Where a blank is accepted or a code refused, the
    // description is empty. The numbers are typed without padding, "5" for the stored "     5", so
    // the check has to align them before it searches.
    const Case cases[] = {
        {12, 23, "KOP", true, "Kopers"},       {12, 23, "XYZ", false, ""},        {12, 23, "", false, ""},
        {4, 25, "5", true, "Bloemenhandel Jansen"}, {4, 25, "", true, ""},     {4, 25, "6", true, "Leverancier Pietersen"},
        {10, 25, "5", true, "Bloemenhandel Jansen"}, {10, 25, "6", false, ""}, {26, 25, "", false, ""},
        {37, 59, "AVV", true, "Aanvoer via veiling"}, {37, 59, "", false, ""}, {44, 59, "", true, ""},
        {5, 124, "FH", true, "FloraHolland"},  {5, 124, "", false, ""},         {1, 101, "2", true, "Kas Noord"},
        {1, 101, "", true, ""},                {1, 101, "3", false, ""},        {1, 1, "001", true, "Kwekerij De Bloem"},
        {1, 1, "002", false, ""},              {45, 35, "5", true, "Bloemenhandel Jansen"},
    };
    for (const Case &c : cases) {
        TFakeQuestionHost host(c.function, &m_main);
        // The locations of field 101 are stored per company, so that lookup needs a company in
        // field 1. For the rows on field 1 itself, Leave overwrites it.
        host.SetFieldText(1, u"001"_s);
        EXPECT_EQ(host.Leave(c.field, QString::fromUtf8(c.typed)).accepted, c.accepted) << c.function << ":" << c.field << " " << c.typed;
        EXPECT_EQ(host.FieldDescription(c.field), QString::fromUtf8(c.description)) << c.function << ":" << c.field << " " << c.typed;
    }
    TFakeQuestionHost company(1, &m_main);
    company.Leave(1, u""_s);  // blank becomes the current company
    EXPECT_EQ(company.FieldText(1), u"001"_s);
    // The company's name also goes into field 3, filled up to 40 characters: 17 of text and 23
    // blanks.
    EXPECT_EQ(company.FieldText(3), u"Kwekerij De Bloem"_s.leftJustified(40, QLatin1Char(' ')));
    TFakeQuestionHost merge(45, &m_main);
    merge.SetFieldText(34, u"5"_s);
    EXPECT_FALSE(merge.Leave(35, u"5"_s).accepted);  // merged into itself
    TFakeQuestionHost sixtyOne(61, &m_main);
    // With field 49 filled, function 61 accepts a blank field 124, which function 5 refuses in the
    // table above.
    sixtyOne.SetFieldText(49, u"12"_s);
    EXPECT_TRUE(sixtyOne.Leave(124, u""_s).accepted);
}

TEST_F(Checks, ARelationOfTheCollectiveInvoiceThatIsNoBuyerIsLoggedAndTheOrdersChosenGo)
{
    // The N in field 30 makes relation 6 exist without being a buyer, so the lookup succeeds and
    // the refusal comes from the buyer check.
    AddRecord(u"RELATIE"_s, {{1, N(6, 6)}, {3, u"Leverancier Pietersen"_s}, {30, u"N"_s}});
    TFakeQuestionHost host(32, &m_main);
    host.SetRecordSelection(OrderSelection({1, 2}));
    host.SetFieldText(85, u"     100"_s);
    EXPECT_FALSE(host.Leave(25, u"6"_s).accepted);
    // The selection is emptied but stays with the host, and field 4 follows with a count of 0.
    // Orders chosen for an earlier relation must not remain behind a refused one.
    EXPECT_EQ(host.RecordSelection()->SelectionCount(), 0);
    EXPECT_EQ(host.FieldText(4), u"     0"_s);
    EXPECT_EQ(host.FieldText(85), QString());
    // The reason goes to the log and not to a window, hence the empty message list at the end.
    // Only the end of the line is compared, leaving room for what the logger puts in front.
    const TStrList &log = TheMessageLogger->Lines();
    ASSERT_GT(log.Count(), 0);
    EXPECT_TRUE(log[log.Count() - 1].endsWith(u"De gekozen relatie is geen koper"_s));
    EXPECT_TRUE(Messages().isEmpty());
}

// What is typed into field 4 does not count: it is replaced by the number of selected records.
// With no selection, or one without records, the field is refused even with "*" in it.
TEST_F(Checks, FieldFourShowsTheCountOfTheSelectionAndRefusesNone)
{
    TFakeQuestionHost host(2, &m_main);
    host.SetFieldText(4, u"*"_s);
    EXPECT_FALSE(host.Leave(4, u"*"_s).accepted);  // no selection yet
    host.SetRecordSelection(OrderSelection({}));
    EXPECT_FALSE(host.Leave(4, u"*"_s).accepted);
    EXPECT_EQ(host.FieldText(4), QString());
    host.SetRecordSelection(OrderSelection({1, 2, 3}));
    // Three orders give "     3", right-aligned in the field's width of 6. The advance says how
    // many fields the cursor moves on.
    const TAnswerCheck check = host.Leave(4, QString());
    EXPECT_TRUE(check.accepted);
    EXPECT_EQ(check.advance, 1);
    EXPECT_EQ(host.FieldText(4), u"     3"_s);
    TFakeQuestionHost collective(32, &m_main);
    collective.SetRecordSelection(OrderSelection({1}));
    EXPECT_EQ(collective.Leave(4, QString()).advance, 2);  // past the display-only field 85
    // Field 5 of function 7 may go without a selection: it is accepted blank and shows a "*" at
    // the right edge of its six positions.
    TFakeQuestionHost products(7, &m_main);
    EXPECT_TRUE(products.Leave(5, QString()).accepted);
    EXPECT_EQ(products.FieldText(5), u"     *"_s);
}

TEST_F(Checks, AnArchivedInvoiceNumberGetsItsYearAndReference)
{
    // The same number exists in two years. The check settles on 2023, the earlier year, although
    // the record of 2024 was added first.
    AddRecord(u"ARCFAK"_s, {{1, u"001"_s}, {2, u"2024"_s}, {3, N(500, 8)}, {8, u"Week 3"_s}});
    AddRecord(u"ARCFAK"_s, {{1, u"001"_s}, {2, u"2023"_s}, {3, N(500, 8)}, {8, u"Week 51"_s}});
    TFakeQuestionHost host(26, &m_main);
    EXPECT_TRUE(host.Leave(54, u"500"_s).accepted);
    EXPECT_EQ(host.FieldText(55), u"2023"_s);
    EXPECT_EQ(host.FieldDescription(54), u"Week 51"_s);
    EXPECT_FALSE(host.Leave(54, u"501"_s).accepted);
    // The year found for invoice 500 must not stay beside a number that was not found.
    EXPECT_EQ(host.FieldText(55), QString());
    EXPECT_FALSE(host.Leave(54, u""_s).accepted);
}

TEST_F(Checks, LeavingTheArchivingDateSelectsItsOrdersAndShowsTheCount)
{
    // Field 21 holds the date as year, month and day, field 14 the order's status. Against a limit
    // of 15-03-24 order 3 is a day too late, and order 2 lies on the limit itself.
    AddOrder(1, {{14, u"KLK"_s}, {21, u"20240310"_s}});
    AddOrder(2, {{14, u"FAC"_s}, {21, u"20240315"_s}});
    AddOrder(3, {{14, u"KLK"_s}, {21, u"20240316"_s}});
    TFakeQuestionHost host(44, &m_main);
    host.SetFieldText(59, u"AVV"_s);
    EXPECT_TRUE(host.Leave(30, u"15-03-24"_s).accepted);
    ASSERT_NE(host.RecordSelection(), nullptr);
    EXPECT_EQ(host.RecordSelection()->SelectionCount(), 1);
    EXPECT_EQ(host.FieldText(4), u"     1"_s);
    // With field 59 blank the same date gives 2 orders instead of 1, which fits orders 1 and 2 and
    // means the limit day is included. The date is left again unchanged, so the new count shows
    // that the selection does not depend on the date having changed.
    host.SetFieldText(59, QString());
    EXPECT_TRUE(host.Leave(30, u"15-03-24"_s).accepted);
    EXPECT_EQ(host.FieldText(4), u"     2"_s) << "the selection is made anew";
    TFakeQuestionHost compaction(35, &m_main);
    EXPECT_TRUE(compaction.Leave(30, u"15-03-24"_s).accepted);
    EXPECT_EQ(compaction.RecordSelection(), nullptr) << "only the archiving selects orders";
}

TEST_F(Checks, ArchivingWithoutACheckIsAskedAgainAndOnlyJaKeepsIt)
{
    struct Case {
        int field;
        int answer;
        const char *after;
    };
    // The second button, "Ja", keeps the N. The first button, "Nee", turns it back into J, and so
    // does Esc in field 93, so that leaving the question without choosing keeps the check on.
    const Case cases[] = {
        {93, kChoiceSecond, "N"}, {93, kChoiceFirst, "J"}, {93, kChoiceEsc, "J"},
        {125, kChoiceSecond, "N"}, {125, kChoiceFirst, "J"},
    };
    for (const Case &c : cases) {
        m_ui->Clear();
        // Queued before the field is left, because the question is put and answered within that
        // one call.
        m_ui->AddAnswers({c.answer});
        TFakeQuestionHost host(44, &m_main);
        EXPECT_TRUE(host.Leave(c.field, u"N"_s).accepted);
        EXPECT_EQ(host.FieldText(c.field), QString::fromUtf8(c.after)) << c.field << " " << c.answer;
        const auto questions = m_ui->ShownOf(TShownItem::What::Question);
        // Asserted and not merely expected, since the lines below read the first question.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions.front().question.caption, u"Archiveren zonder controle?"_s);
        EXPECT_EQ(questions.front().question.firstCaption, u"Nee"_s);
        EXPECT_EQ(questions.front().question.secondCaption, u"Ja"_s);
    }
    TFakeQuestionHost host(44, &m_main);
    // Answering J skips nothing, so there is nothing to confirm and no question may appear.
    m_ui->Clear();
    host.Leave(93, u"J"_s);
    EXPECT_TRUE(m_ui->ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
}

TEST_F(Checks, MandatoryFieldsPerFunction)
{
    // The lists depend on the function number alone and are compared in order as well as content.
    // They do not cover every refusal on leaving: function 14 has none here, yet a blank in its
    // field 36 is refused when that field is left.
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {1, 2}},  {5, {124}},  {6, {18}},     {29, {18}},         {16, {89, 90, 124}}, {24, {24}},
        {25, {33}},   {26, {25, 54}}, {48, {12, 13}}, {57, {12, 13}}, {56, {12, 13, 44, 126}}, {2, {}},
        {14, {}},
    };
    for (const auto &[function, fields] : cases) {
        EXPECT_EQ(MandatoryAnswers(function), fields) << function;
    }
}

// The same code is left twice on the same host, and only the table file is gone the second time.
// The check must then refuse it and clear the description found before, instead of failing in some
// other way.
TEST_F(Checks, ALookupInATableThatCannotBeOpenedCountsAsNotFound)
{
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {20, u"Rozen kas 1"_s}});
    TFakeQuestionHost host(56, &m_main);
    EXPECT_TRUE(host.Leave(126, u"T1"_s).accepted);
    EXPECT_EQ(host.FieldDescription(126), u"Rozen kas 1"_s);
    // If the file stayed, the second lookup would simply find the record again, so the test stops
    // here when the removal fails.
    ASSERT_TRUE(QFile::remove(m_dir.FilePath(u"TEELT.DBF"_s)));
    EXPECT_FALSE(host.Leave(126, u"T1"_s).accepted);
    EXPECT_EQ(host.FieldDescription(126), QString());
    EXPECT_FALSE(Messages().isEmpty());  // the table layer said why
}

TEST_F(Checks, TheLetterPrintTakesTheCompanySwitchesWhenFieldSixtyIsBlank)
{
    // Fields 69 and 103 of the company's record hold the switches that fill fields 60 and 99 of
    // the window.
    AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}, {69, u"J"_s}, {103, u"J"_s}});
    TFakeQuestionHost host(43, &m_main);
    host.Leave(4, QString());
    EXPECT_EQ(host.FieldText(60), u"J"_s);
    EXPECT_EQ(host.FieldText(99), u"J"_s);
    host.SetFieldText(99, u"N"_s);
    host.Leave(4, QString());  // field 60 is filled: the switches stay as answered
    EXPECT_EQ(host.FieldText(99), u"N"_s);
    // Another function leaves field 60 blank, although the company's record has the same switches.
    TFakeQuestionHost other(40, &m_main);
    other.Leave(4, QString());
    EXPECT_EQ(other.FieldText(60), QString());
}

// Both dates are left once before the selection is set, so that the later leaves have an earlier
// answer to be compared with. Leaving 19-01-25 again keeps the two orders. Changing the first date
// to 14-01-25 empties the selection, because its orders were chosen for the old period. Field 4
// then becomes blank, not a 0 as in function 32.
TEST_F(Checks, FunctionSixtyTwoEmptiesItsSelectionWhenADateChanges)
{
    TFakeQuestionHost host(62, &m_main);
    host.Leave(12, u"13-01-25"_s);
    host.Leave(13, u"19-01-25"_s);
    host.SetRecordSelection(OrderSelection({1, 2}));
    host.SetFieldText(4, u"     2"_s);
    host.Leave(13, u"19-01-25"_s);  // unchanged
    EXPECT_EQ(host.RecordSelection()->SelectionCount(), 2);
    host.Leave(12, u"14-01-25"_s);
    EXPECT_EQ(host.RecordSelection()->SelectionCount(), 0);
    EXPECT_EQ(host.FieldText(4), QString());
}

} // namespace
} // namespace answer_checks_test
