// The answers the main window hands an overview window: item N is answer N,
// as the print jobs read the question window's answers.

#include "apps/plonixkweker/window_services.h"

#include "core/general/date_functions.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowServicesTest, RejectedDayStatementAnswersStandAtTheirAnswerNumbers)
{
    SetSystemDate(QStringLiteral("15-01-2025"));
    const TStrList answers = RejectedDayStatementAnswers();
    EXPECT_EQ(answers.Get(12), QStringLiteral("15-01-25"));
    EXPECT_EQ(answers.Get(13), QStringLiteral("13-01-25"));
    EXPECT_TRUE(answers.Get(11).isEmpty());
    ResetProgramClock();
}

} // namespace
