// "--help" and "-h" of the built program, run from a copy in a fresh folder.

#include "apps/shell/help_test_support.h"

namespace {

TEST(ProgramHelpTest, TheSwitchesArePrintedInDutchAndNothingIsLeft)
{
    plonix::apps::testing::ExpectHelpOfProgram(QStringLiteral("PlonixEDI"), { QStringLiteral("/BACKGROUND"), QStringLiteral("POSTBUSCODE"), QStringLiteral("/MEMCHECK"), QStringLiteral("--create-settings") });
}

} // namespace
