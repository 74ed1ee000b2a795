#pragma once

// Tests that need a program or server from outside (zbarimg, cupsd, an SMTP
// server, the built main program) say so with PLONIX_REQUIRE_TOOL. Where the
// tool is missing on a developer's machine the test is skipped with the
// tool's name; under CI (the environment variable CI set, as CI services and
// .ci/run do) the same test fails with that name, because there `make test`
// has installed every tool and a skip would hide a test that never ran.
//
// Use it only in a test body or a fixture's SetUp (it returns from the
// function, as GTEST_SKIP does).

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace plonix::testing {

// True when the environment variable CI is set to anything but "", "0",
// "false" or "no".
bool UnderCi();

// The full path of a program on PATH or in one of `folders`; empty when it
// is not there or not executable.
QString FindTool(const QString &program, const QStringList &folders = {});

// The text a missing tool is reported with.
std::string MissingToolText(const std::string &what);
inline std::string MissingToolText(const QString &what)
{
    return MissingToolText(what.toStdString());
}
inline std::string MissingToolText(const char *what)
{
    return MissingToolText(std::string(what));
}

}  // namespace plonix::testing

// Skips (outside CI) or fails (under CI) the running test when `present` is
// false; `what` names the tool and its Debian package, or why it cannot run.
#define PLONIX_REQUIRE_TOOL(present, what)                                          \
    do {                                                                            \
        if (!(present)) {                                                           \
            const std::string plonixMissingTool_ = ::plonix::testing::MissingToolText(what); \
            if (::plonix::testing::UnderCi())                                       \
                GTEST_FAIL() << plonixMissingTool_;                                 \
            else                                                                    \
                GTEST_SKIP() << plonixMissingTool_;                                 \
        }                                                                           \
    } while (false)
