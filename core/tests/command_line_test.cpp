/*
 * Checks how switches are read from the program's arguments: by whole name, with an optional value
 * after the equals sign, and as intervals with a default and a floor. A test stores an argument
 * list with SetProgramArguments and then calls the reading functions, which take no list
 * themselves. That list is global state, so the shared fixture clears it after each test. Two
 * tables of cases drive the parameterised tests; two plain tests cover the remaining switches.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(std::initializer_list<const char *> args) {
    QStringList list;
    for (const char *a : args) {
        list.append(QString::fromUtf8(a));
    }
    return list;
}

class CommandLineTest : public ::testing::Test {
protected:
    // Without this the arguments of one test would still be there in the next.
    void TearDown() override { ClearProgramArguments(); }
};

struct SwitchCase {
    const char *name;
    QStringList arguments;
    const char *switchName;
    bool found;
    const char *value;
};

class SwitchLookupTest : public CommandLineTest, public ::testing::WithParamInterface<SwitchCase> {};

// The value starts as "stale" so that a lookup which finds nothing must still empty it: the cases
// with found false expect "".
TEST_P(SwitchLookupTest, FindsTheLastMatchingArgument) {
    const SwitchCase &c = GetParam();
    SetProgramArguments(c.arguments);
    QString value = QStringLiteral("stale");
    EXPECT_EQ(ReadCommandLineSwitch(QString::fromUtf8(c.switchName), value), c.found);
    EXPECT_EQ(value, QString::fromUtf8(c.value));
}

// Names match in any case and the value comes back in capitals: "order=ab12" looked up as ORDER
// gives "AB12". The first equals sign ends the name, so "ORDER=a=b" gives "A=B".
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchLookupTest,
    ::testing::Values(
        SwitchCase{"ValueInCapitals", Args({"X", "order=ab12"}), "ORDER", true, "AB12"},
        SwitchCase{"LastArgumentWins", Args({"ORDER=1", "ORDER=2"}), "ORDER", true, "2"},
        SwitchCase{"NoValueWithoutEquals", Args({"/background"}), "/BACKGROUND", true, ""},
        SwitchCase{"LeadingSlashOptional", Args({"BACKGROUND"}), "/BACKGROUND", true, ""},
        SwitchCase{"SlashOnArgumentOnly", Args({"/PDA"}), "PDA", true, ""},
        // A switch is a whole name: UPDATE is not PDA, /EDIT is not EDI, and
        // an order text holding "PDA" is no hand-held run.
        SwitchCase{"UpdateIsNotPda", Args({"UPDATE"}), "PDA", false, ""},
        SwitchCase{"EditIsNotEdi", Args({"/EDIT"}), "EDI", false, ""},
        SwitchCase{"ValueDoesNotMatch", Args({"ORDER=PDA123"}), "PDA", false, ""},
        SwitchCase{"ValueKeepsFurtherEquals", Args({"ORDER=a=b"}), "ORDER", true, "A=B"},
        SwitchCase{"Absent", Args({}), "TERMINALSERVER", false, ""}),
    [](const ::testing::TestParamInfo<SwitchCase> &caseInfo) { return std::string(caseInfo.param.name); });

struct IntervalCase {
    const char *name;
    QStringList arguments;
    bool found;
    int interval;
};

class EdiIntervalTest : public CommandLineTest, public ::testing::WithParamInterface<IntervalCase> {};

// The start value -99 shows that the interval is set even when the switch is absent; that case
// expects false together with 300.
TEST_P(EdiIntervalTest, ReadsTheInterval) {
    const IntervalCase &c = GetParam();
    SetProgramArguments(c.arguments);
    int interval = -99;
    EXPECT_EQ(ReadEdiInterval(interval), c.found);
    EXPECT_EQ(interval, c.interval);
}

// A missing or unreadable number becomes 300, and 120.6 rounds to 121. The floor is 60, so 30
// becomes 60. With SUPERVISOR or ADMINISTRATOR as first argument the floor drops to 1: 30 stays 30
// and 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Edi, EdiIntervalTest,
    ::testing::Values(IntervalCase{"NoValueGives300", Args({"EDI"}), true, 300},
                      IntervalCase{"LettersGive300", Args({"EDI=abc"}), true, 300},
                      IntervalCase{"Rounded", Args({"EDI=120.6"}), true, 121},
                      IntervalCase{"BelowFloorRaised", Args({"EDI=30"}), true, 60},
                      IntervalCase{"SupervisorKeepsShortInterval", Args({"supervisor", "EDI=30"}), true, 30},
                      IntervalCase{"AdministratorKeepsShortInterval", Args({"ADMINISTRATOR", "EDI=5"}), true, 5},
                      // Only the whole words lift the floor: "SUPER" lies within
                      // "SUPERVISOR;ADMINISTRATOR" but is no supervisor.
                      IntervalCase{"PartOfSupervisorDoesNot", Args({"SUPER", "EDI=30"}), true, 60},
                      IntervalCase{"SupervisorNotFirst", Args({"EDI=30", "SUPERVISOR"}), true, 60},
                      IntervalCase{"NeverBelowOneSecond", Args({"SUPERVISOR", "EDI=0"}), true, 1},
                      IntervalCase{"AbsentStillFloored", Args({"X"}), false, 300}),
    [](const ::testing::TestParamInfo<IntervalCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CommandLineTest, AutoPrintIntervalDefaultsTo60) {
    SetProgramArguments(Args({"DRKDATYD"}));
    int seconds = 0;
    EXPECT_TRUE(ReadAutoPrintInterval(seconds));
    EXPECT_EQ(seconds, 60);
    SetProgramArguments(Args({"drkdatyd=45"}));
    EXPECT_TRUE(ReadAutoPrintInterval(seconds));
    EXPECT_EQ(seconds, 45);
    // With the switch gone only the result is checked, not the seconds.
    SetProgramArguments(Args({}));
    EXPECT_FALSE(ReadAutoPrintInterval(seconds));
}

TEST_F(CommandLineTest, ConversionAndFolderUpdateSwitches) {
    SetProgramArguments(Args({"privaconversie"}));
    EXPECT_TRUE(IsConversionRequested());
    EXPECT_FALSE(IsFolderUpdateForced());
    SetProgramArguments(Args({"/UPDATE"}));
    EXPECT_TRUE(IsFolderUpdateForced());
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("PDA")));
}

}  // namespace
