// The clean-up jobs of the question window on a data directory from the
// default dictionary: what each deletes after "Ja" and keeps after "Nee",
// and the merge of one relation into another with the clean-up's refusal.

#include "reports/question/cleanup_jobs.h"
#include "reports/question/tests/question_job_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using question_job_test::N;

namespace {

// Every test here starts with company 001 in BEDRF and adds the records its own job works on.
class CleanupJobsTest : public question_job_test::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it is tested here
        // before a table is touched.
        if (HasFatalFailure())
            return;
        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
    }
};

TEST_F(CleanupJobsTest, OldAcknowledgementsGoUpToTheEndOfTheDayAfterJa)
{
    // The stamps run to the minute and lie around 15-03-24: the day before, the first and the last
    // minute of the day, and the midnight after it. The first three go, 202403160000 stays.
    for (const char *stamp : { "202403140800", "202403150001", "202403152359", "202403160000" })
        Add(u"APERAKR"_s, { { 1, QString::fromUtf8(stamp) }, { 2, u"000501"_s } });
    question_job_test::TJobHost host(14);
    host.SetFieldText(36, u"15-03-24"_s);

    // The answer is queued before the call that asks for it. In these questions the first choice
    // is "Nee" and the second "Ja".
    Shown().AddAnswers({ kChoiceFirst });
    EXPECT_FALSE(DeleteOldAcknowledgements(host));
    EXPECT_EQ(Column(u"APERAKR"_s, 1).size(), 4u) << "Nee deletes nothing";

    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(DeleteOldAcknowledgements(host));
    EXPECT_EQ(Column(u"APERAKR"_s, 1), std::vector<QString> { u"202403160000"_s });
    // Both runs asked, so two questions are on record and the last one belongs to the run answered
    // "Ja".
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.back().question.question,
        u"Beginnen met Verwijderen Oude Bevestigingen/Foutmeldingen tot en met 15-03-24?"_s);
    EXPECT_EQ(questions.back().question.defaultButton, kChoiceFirst) << "Nee preselected";
}

TEST_F(CleanupJobsTest, DayStatementsUpToTheDateAreDeletedAfterJaAndTheWindowStays)
{
    // L1 of 14 March and L2 of 16 March lie on either side of the 15-03-24 asked for. Each has one
    // DAGBUY record, tied to it by the lot in field 1.
    for (const auto &[lot, ymd] : { std::pair { "L1", "20240314" }, std::pair { "L2", "20240316" } }) {
        Add(u"DAGPTY"_s,
            { { 1, QString::fromUtf8(lot) }, { 2, u"000501"_s }, { 12, QString::fromUtf8(ymd) }, { 43, u"001"_s } });
        Add(u"DAGBUY"_s, { { 1, QString::fromUtf8(lot) }, { 3, N(201, 6) }, { 12, u"001"_s } });
    }
    question_job_test::TJobHost host(18);
    host.SetFieldText(56, u"15-03-24"_s);

    Shown().AddAnswers({ kChoiceFirst });
    // True after "Nee" as well, unlike DeleteOldAcknowledgements, so the result does not tell
    // whether anything was deleted; the record counts do.
    EXPECT_TRUE(DeleteDayStatements(host));
    EXPECT_EQ(Column(u"DAGPTY"_s, 1).size(), 2u);

    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(DeleteDayStatements(host));
    EXPECT_EQ(Column(u"DAGPTY"_s, 12), std::vector<QString> { u"20240316"_s });
    EXPECT_EQ(Column(u"DAGBUY"_s, 1).size(), 1u) << "the buyers go with their consignment";
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.back().question.caption, u"Verwijderen?"_s);
    EXPECT_EQ(questions.back().question.question,
        u"Weet u zeker dat u Dagafschriften TOT EN MET: 15-03-24 wilt verwijderen?"_s);
    EXPECT_EQ(questions.back().question.defaultButton, kChoiceFirst);
    EXPECT_FALSE(host.Closed());
}

TEST_F(CleanupJobsTest, OneArchiveCleanUpCleansOnlyTheFirstTableAnsweredJa)
{
    // The answers go to the archive, the invoices and the notes in that order; the numbers are the
    // records left in each. With "Nee", "Ja" the archive keeps 1, the invoices drop to 0, and the
    // notes keep 1 because their question is not reached.
    const struct {
        std::initializer_list<int> answers;
        std::size_t archive, invoices, notes;
        bool closed;
    } cases[] = {
        { { kChoiceSecond }, 0, 1, 1, true },
        { { kChoiceFirst, kChoiceSecond }, 1, 0, 1, true },
        { { kChoiceFirst, kChoiceFirst, kChoiceSecond }, 1, 1, 0, true },
        { { kChoiceFirst, kChoiceFirst, kChoiceFirst }, 1, 1, 1, false },
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(round);
        ++round;
        // All three records are dated 31 December 2023, the limit itself, so a record that stays
        // was spared by the answers and not by its date.
        Add(u"ARCHIEF"_s, { { 1, u"001"_s }, { 2, N(round, 8) }, { 4, u"20231231"_s } });
        Add(u"ARCFAK"_s, { { 1, u"001"_s }, { 2, u"2023"_s }, { 3, N(round, 8) }, { 7, u"20231231"_s } });
        Add(u"ARCBON"_s, { { 1, N(round, 6) }, { 2, u"001"_s }, { 7, u"20231231"_s } });
        question_job_test::TJobHost host(23);
        for (int field : { 31, 97, 98 })
            host.SetFieldText(field, u"31-12-23"_s);
        // Drops the questions of the round before; without it the list compared after the loop
        // would hold those of all four rounds.
        Shown().Clear();
        Shown().AddAnswers(c.answers);

        CleanUpArchives(host);

        EXPECT_EQ(Column(u"ARCHIEF"_s, 2).size(), c.archive);
        EXPECT_EQ(Column(u"ARCFAK"_s, 3).size(), c.invoices);
        EXPECT_EQ(Column(u"ARCBON"_s, 7).size(), c.notes);
        EXPECT_EQ(host.Closed(), c.closed);
        // Nothing left in the queue shows that the job asked as often as the case has answers, and
        // stopped asking after the first "Ja".
        EXPECT_EQ(Shown().RemainingAnswers(), 0);
        // Clean for the next round.
        for (const QString &table : { u"ARCHIEF"_s, u"ARCFAK"_s, u"ARCBON"_s }) {
            // A record is blanked rather than removed, so one blanked in an earlier round can come
            // by again and is skipped.
            auto records = plonix::testing::OpenDataTable(table);
            records->SetIndexNr(0);
            for (records->First(); !records->Eof(); records->Next())
                if (!IsBlankRecord(*records))
                    records->BlankRecord();
        }
    }
    // The last round answered "Nee" three times, which makes it the one that shows all three
    // questions and their order.
    EXPECT_EQ(Questions(),
        (QStringList { u"Beginnen met het opschonen van het archief t/m: 31-12-23 ?"_s,
            u"Beginnen met het opschonen van het Factuurhistorie t/m: 31-12-23 ?"_s,
            u"Beginnen met het opschonen van het Bonnenhistorie t/m: 31-12-23 ?"_s }));
}

// The merge of function 45 used to change nothing and behave as a success.
TEST_F(CleanupJobsTest, ARelationIsMergedIntoTheOtherWithEveryReferenceRenumbered)
{
    Add(u"RELATIE"_s, { { 1, N(7, 6) }, { 2, u"DUBBEL"_s }, { 3, u"Bloemenhandel (dubbel)"_s } });
    Add(u"RELATIE"_s, { { 1, N(8, 6) }, { 2, u"KOPER"_s }, { 3, u"Bloemenhandel"_s } });
    // The order names both relations, 7 in field 4 and 8 in field 5, and the archive names 7 in
    // field 3. After the merge each 7 has to read 8.
    Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, N(1, 6) }, { 4, N(7, 6) }, { 5, N(8, 6) } });
    Add(u"ARCHIEF"_s, { { 1, u"001"_s }, { 2, N(1, 8) }, { 3, N(7, 6) }, { 4, u"20240315"_s } });
    question_job_test::TJobHost host(45);
    // Field 34 takes the relation that disappears, field 35 the one that remains.
    host.SetFieldText(34, u"7"_s);
    host.SetFieldText(35, u"8"_s);

    Shown().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(StartReplaceDuplicateRelations(host));
    EXPECT_EQ(Column(u"ORDER"_s, 4), std::vector<QString> { N(7, 6) }) << "Nee changes nothing";

    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(StartReplaceDuplicateRelations(host));
    EXPECT_EQ(Column(u"ORDER"_s, 4), std::vector<QString> { N(8, 6) });
    EXPECT_EQ(Column(u"ARCHIEF"_s, 3), std::vector<QString> { N(8, 6) });
    EXPECT_EQ(Column(u"RELATIE"_s, 1), std::vector<QString> { N(8, 6) }) << "the merged relation is gone";
    // One message over both runs: the run answered "Nee" reports nothing.
    EXPECT_EQ(Messages(), QStringList { u"Relatie 7 is samengevoegd met relatie 8"_s });
}

TEST_F(CleanupJobsTest, ARelationWithContactsOfItsOwnIsNotMerged)
{
    Add(u"RELATIE"_s, { { 1, N(7, 6) }, { 2, u"DUBBEL"_s } });
    Add(u"RELATIE"_s, { { 1, N(8, 6) }, { 2, u"KOPER"_s } });
    // This one contact of relation 7 is what blocks the merge; the two relations and the order are
    // otherwise as a merge would find them.
    Add(u"RLCONT"_s, { { 1, N(7, 6) }, { 2, N(1, 6) }, { 3, u"Jan de Koper"_s } });
    Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, N(1, 6) }, { 4, N(7, 6) } });
    question_job_test::TJobHost host(45);
    host.SetFieldText(34, u"7"_s);
    host.SetFieldText(35, u"8"_s);
    Shown().AddAnswers({ kChoiceSecond });

    // A refusal returns true too, so it shows only in the message and in the unchanged tables.
    EXPECT_TRUE(StartReplaceDuplicateRelations(host));

    EXPECT_EQ(Column(u"ORDER"_s, 4), std::vector<QString> { N(7, 6) });
    EXPECT_EQ(Column(u"RELATIE"_s, 1), (std::vector<QString> { N(7, 6), N(8, 6) }));
    EXPECT_EQ(Column(u"RLCONT"_s, 1).size(), 1u);
    ASSERT_EQ(Messages().size(), 1);
    // Only the opening is compared, which leaves the reason given after it free to change.
    EXPECT_TRUE(Messages().front().startsWith(u"Relatie 7 is niet samengevoegd"_s));
}

} // namespace
