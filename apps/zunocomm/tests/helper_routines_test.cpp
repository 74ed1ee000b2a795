/*
 * Checks the mail address test, the stripping of a leading character and the running of a program
 * file, the last with a real shell script in a temporary folder.
 */
#include "apps/zunocomm/helper_routines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zunocomm;

TEST(ZunoCommHelpers, EmailAddresses)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // Nothing before the @ is accepted, as in "@veiling.nl". Refused are a second @, a dot right
    // after the @, a domain without a dot, a missing domain and blank text.
    for (const Case &c : {Case{"@veiling.nl", true}, Case{"kweker@roos.nl", true}, Case{"a@b@c.nl", false},
                          Case{"a@.nl", false}, Case{"a@roos", false}, Case{"a@", false}, Case{"  ", false}}) {
        EXPECT_EQ(IsValidEmailAddress(QString::fromLatin1(c.text)), c.valid) << c.text;
    }
    EXPECT_EQ(StripLeadingChar(QLatin1Char('.'), QStringLiteral("..edi")), QStringLiteral("edi"));
}

TEST(ZunoCommHelpers, RunProgramAndWaitRunsOnlyAProgramFile)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("beeld.sh"));
    const QString marker = dir.filePath(QStringLiteral("gedraaid"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A run shows in two ways: the marker file exists, and the exit code 3 comes back as the
    // return value, which cannot be mistaken for the 0 of a program that did not run.
    file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 3\n").arg(marker).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Arguments after the name: no such file, nothing runs.
    EXPECT_EQ(RunProgramAndWait(program + QStringLiteral(" /x"), 10000), 0);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(RunProgramAndWait(program, 10000), 3);
    EXPECT_TRUE(QFile::exists(marker));
}
