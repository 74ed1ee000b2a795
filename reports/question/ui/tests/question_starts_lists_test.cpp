// The starts of the master-data lists (functions 12, 13 and 31) through a
// question window of the test's own: each makes its list in the window it is
// given, with the answers at their items; the product list takes the
// selection of product kinds over.

#include "reports/print/master_lists.h"
#include "reports/question/ui/tests/question_starts_support.h"

#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

using namespace printing_test;
using question_starts_test::TTestContext;
using question_starts_test::TTestHost;

// Runs the registered start of each master-data list against a test host and checks the worker it
// makes: its exact type, its mode, the answers it was given and the window it came from. Setup
// sets the company and registers the starts, which must happen before QuestionStart can find them.
// The product list also gets a selection of product kinds, which is handed to the host before the
// start runs.
class QuestionStartsListsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        RegisterBuiltQuestionStarts();
    }
    void TearDown() override
    {
        // The list windows are children of m_main, which lives until the fixture itself is
        // destroyed. They are deleted here so that they are gone before the base class tears down
        // its part.
        for (QWidget *child : m_main.findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        PrintingTest::TearDown();
    }

    QWidget m_main;
};

TEST_F(QuestionStartsListsTest, EachListIsMadeInItsWindowWithTheAnswersAndTheProductsTakeTheKinds)
{
    struct Case {
        int function;
        const std::type_info *type;
        bool selectionReport;
        std::map<int, QString> answers;
        int answer;
    };
    // The last number names the answer that is checked on the job. For function 31 that is field
    // 15, the second of its two answers.
    const Case cases[] = {
        { 12, &typeid(TDrukSelRelType), false, { { 23, u"KOP"_s } }, 23 },
        { 13, &typeid(TDrukSelMailCd), false, { { 24, u"KERST"_s } }, 24 },
        { 31, &typeid(TProducten), true, { { 39, u"1"_s }, { 15, u"J"_s } }, 15 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        TTestHost host(c.function, &m_main);
        host.SetAnswers(c.answers);
        if (c.selectionReport) {
            bool ok = false;
            auto kinds = std::make_unique<TRcSlTb>(nullptr, ok, TableIdKEUZE);
            ASSERT_TRUE(ok);
            // A product kind is a record of the choice table, found by the group PRDSOORT and the
            // code within it.
            const QString key[2] = { u"PRDSOORT"_s, u"R"_s };
            kinds->ToggleSelection(key);
            host.SetRecordSelection(std::move(kinds));
        }
        TTestContext context(host, &m_main);
        const TQuestionStart *start = QuestionStart(c.function);
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE((*start)(context));
        ASSERT_EQ(context.made.size(), 1u);
        TAlgWrkr *made = context.made.front().worker;
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(typeid(*made) == *c.type) << typeid(*made).name();
        EXPECT_EQ(context.made.front().selectionReport, c.selectionReport);
        EXPECT_EQ(context.made.front().mode, 1);
        auto *job = dynamic_cast<TStamLijstDruk *>(made);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Answers().value(c.answer), c.answers.at(c.answer));
        // Works both ways: the product list must hold a selection, and the other two must not.
        EXPECT_EQ(job->SelectionDataset() != nullptr, c.selectionReport);
        EXPECT_EQ(job->Maker.data(), host.Window());
        EXPECT_FALSE(QuestionStartTables(c.function).isEmpty());
    }
}

} // namespace
