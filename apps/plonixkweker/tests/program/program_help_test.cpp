// "--help" and "-h" of the built program, run from a copy in a fresh folder.

#include "apps/shell/help_test_support.h"

namespace {

TEST(ProgramHelpTest, TheSwitchesArePrintedInDutchAndNothingIsLeft)
{
    plonix::apps::testing::ExpectHelpOfProgram(QStringLiteral("PlonixKweker"), { QStringLiteral("/BACKGROUND"), QStringLiteral("PDA"), QStringLiteral("ORDER=NUMMER"), QStringLiteral("EDI[=SECONDEN]"), QStringLiteral("DRKDATYD"), QStringLiteral("TERMINALSERVER"), QStringLiteral("PRIVACONVERSIE"), QStringLiteral("UPDATE") });
}

} // namespace
