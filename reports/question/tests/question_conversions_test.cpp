// The data update's relabelling of the product merge's answers in the data
// dictionary, on a data directory from the default dictionary.

#include "reports/question/question_conversions.h"

#include "core/data_version_update.h"
#include "reports/question/tests/question_job_test_support.h"

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

using question_job_test::JobTest;

class QuestionConversionsTest : public JobTest {
protected:
    // The description (40 wide) and the column text (20) of a VRAGEN field
    // record, as stored.
    static std::array<QString, 2> Texts(const QString &field)
    {
        if (!SeekDictionary(u"VRAGEN"_s, field))
            return {u"<none>"_s, u"<none>"_s};
        return {TheDictionaryTable->GetFieldPadded(kDbfsOmschryvin), TheDictionaryTable->GetFieldPadded(kDbfsKolomSchr)};
    }
    static void Put(const QString &field, const QString &description, const QString &column)
    {
        ASSERT_TRUE(SeekDictionary(u"VRAGEN"_s, field));
        TheDictionaryTable->EditWithRetry(2000);
        TheDictionaryTable->SetFieldText(kDbfsOmschryvin, description);
        TheDictionaryTable->SetFieldText(kDbfsKolomSchr, column);
        TheDictionaryTable->Post();
    }
};

// All four texts of an earlier build become the new ones; a second run (an
// update that failed later runs again) leaves them so, though field 123's
// new description is field 122's old one.
TEST_F(QuestionConversionsTest, TheOldTextsBecomeTheNewOnesAndASecondRunKeepsThem)
{
    Put(u"F122"_s, u"Product dat vervalt"_s, u"Product oud"_s);
    Put(u"F123"_s, u"Samenvoegen met product"_s, u"Product nieuw"_s);
    const std::array<QString, 2> kept{u"Product dat blijft"_s.leftJustified(40), u"Product blijft"_s.leftJustified(20)};
    const std::array<QString, 2> gone{u"Product dat vervalt"_s.leftJustified(40), u"Product vervalt"_s.leftJustified(20)};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(RelabelProductMergeQuestions());
        EXPECT_EQ(Texts(u"F122"_s), kept);
        EXPECT_EQ(Texts(u"F123"_s), gone);
    }
}

TEST_F(QuestionConversionsTest, TheStepIsRegisteredOnceUnderTheVersionTheUpdateKnowsItBy)
{
    TVersionConversionRegistry registry;
    RegisterQuestionConversions(registry);
    RegisterQuestionConversions(registry);
    const auto steps = registry.Steps(TConversionPhase::Convert);
    ASSERT_EQ(steps.size(), 1u);
    const auto &known = KnownConversionStepTable();
    const auto entry = std::find_if(known.begin(), known.end(),
                                    [&](const TKnownConversionStep &step) { return step.name == steps[0]->name; });
    ASSERT_NE(entry, known.end());
    EXPECT_EQ(steps[0]->version, entry->version);
    // Due for the data of the build before it, not for its own.
    EXPECT_EQ(registry.StepsDue(TConversionPhase::Convert, u"17.8.33.0"_s).size(), 1u);
    EXPECT_TRUE(registry.StepsDue(TConversionPhase::Convert, u"17.8.34.0"_s).empty());
}

}  // namespace
