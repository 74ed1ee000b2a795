/*
 * Checks how a missing tool is reported: as a skip outside CI, as a fatal failure under it.
 * CiScope sets the environment variable CI for one case, small functions use PLONIX_REQUIRE_TOOL
 * as a test would, and GoogleTest's fake reporter catches what they report, so that an expected
 * failure does not fail the run itself.
 */
#include "testing/required_tool.h"

#include <gtest/gtest-spi.h>

#include <QByteArray>

#include <optional>

using plonix::testing::UnderCi;

namespace {

// Sets or clears CI for one test and puts back what was there.
class CiScope {
public:
    explicit CiScope(const char *value)
    {
        // An optional keeps a CI that was unset apart from one set to an empty value, so the
        // destructor can put back either.
        if (qEnvironmentVariableIsSet("CI"))
            m_old = qgetenv("CI");
        if (value == nullptr)
            qunsetenv("CI");
        else
            qputenv("CI", value);
    }
    ~CiScope()
    {
        if (m_old)
            qputenv("CI", *m_old);
        else
            qunsetenv("CI");
    }

private:
    std::optional<QByteArray> m_old;
};

void NeedsAbsentTool()
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(QStringLiteral("plonix-no-such-tool")).isEmpty(),
                        "plonix-no-such-tool (package plonix-none)");
    // Reached only if the macro did not leave the function; it would then add a second result and
    // break the count of one that the callers check.
    ADD_FAILURE() << "the test went on without its tool";
}

void NeedsPresentTool(bool *ran)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(QStringLiteral("sh")).isEmpty(), "sh");
    *ran = true;
}

// What a test that lacks its tool reports, caught before it reaches the run.
std::vector<testing::TestPartResult> ResultsOf(void (*test)())
{
    testing::TestPartResultArray results;
    {
        // Takes the results of this thread until the block ends; after that, assertions report to
        // the real run again.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        test();
    }
    // A TestPartResultArray cannot be copied, so its results go into a vector that can be
    // returned.
    std::vector<testing::TestPartResult> list;
    for (int i = 0; i < results.size(); ++i)
        list.push_back(results.GetTestPartResult(i));
    return list;
}

}  // namespace

TEST(RequiredTool, CiIsSetByAnyValueButTheEmptyAndTheNegativeOnes)
{
    const struct {
        const char *value;
        bool ci;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"false", false}, {"FALSE", false},
                 {"no", false},    {"1", true},  {"true", true}, {"yes", true},    {"woodpecker", true}};
    for (const auto &c : cases) {
        // Made anew for each case, so the old value is back before the next case starts.
        CiScope scope(c.value);
        EXPECT_EQ(UnderCi(), c.ci) << (c.value ? c.value : "(unset)");
    }
}

TEST(RequiredTool, AMissingToolSkipsOutsideCiAndFailsUnderCiWithItsName)
{
    {
        CiScope scope(nullptr);
        const auto results = ResultsOf(&NeedsAbsentTool);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].type(), testing::TestPartResult::kSkip);
        EXPECT_NE(std::string(results[0].message()).find("plonix-no-such-tool (package plonix-none)"),
                  std::string::npos)
            << results[0].message();
    }
    {
        CiScope scope("true");
        const auto results = ResultsOf(&NeedsAbsentTool);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].type(), testing::TestPartResult::kFatalFailure);
        EXPECT_NE(std::string(results[0].message()).find("missing tool: plonix-no-such-tool"), std::string::npos)
            << results[0].message();
    }
}

TEST(RequiredTool, APresentToolLetsTheTestRunUnderCiAndOutside)
{
    // The cast gives both elements one type; a bare nullptr beside "1" would not make an
    // initializer list.
    for (const char *ci : {static_cast<const char *>(nullptr), "1"}) {
        CiScope scope(ci);
        bool ran = false;
        testing::TestPartResultArray results;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            NeedsPresentTool(&ran);
        }
        // Both are needed: a skip would leave ran false, a stray report would show in results.
        EXPECT_TRUE(ran);
        EXPECT_EQ(results.size(), 0);
    }
}
