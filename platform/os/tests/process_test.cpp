/*
 * Runs real programs and shell scripts through the process functions and checks that each way of
 * ending is told apart: finished with a code, timed out, crashed or not started. Scripts live in a
 * temporary data directory and report back through a file that the test polls. Other tests look up
 * running processes, tell a live process from an ended one by id and start mark, and hand a target
 * to the desktop's opener. The opener setting and PATH hold for the whole process, so a test that
 * changes one restores it before checking the result.
 */
#include "platform/os/process.h"

#include "testing/data_directory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using plonix::os::ProcessResult;
using plonix::testing::TempDataDirectory;

namespace {

QString WriteScript(const TempDataDirectory &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.WriteFile(name, "#!/bin/sh\n" + body);
    // The first line of the script names its interpreter, but starting it by path also needs the
    // execute bit; without it a start counts as NotStarted.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Polls every 10 ms for at most 5 seconds and gives an empty array when time runs out. A file
// exists as soon as the shell opens its redirection, before any text is in it, so the closing
// newline is the sign that the writer is done. What a script writes must therefore end in one.
QByteArray WaitForFile(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.endsWith('\n'))
                return bytes;
        }
        QThread::msleep(10);
    }
    return QByteArray();
}

TEST(RunProcess, ReturnsTheExitCode)
{
    const ProcessResult result
        = plonix::os::RunProcess(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5000);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Finished);
    EXPECT_EQ(result.exitCode, 3);
}

TEST(RunProcess, TimeOutEndsTheProgram)
{
    QElapsedTimer clock;
    clock.start();
    // Left alone the program would take 5 seconds. The limit is 200 ms and the bound below is
    // 3000, so a call that sat out the whole sleep fails the test even if it reports a time-out.
    const ProcessResult result = plonix::os::RunProcess(QStringLiteral("sleep"), {QStringLiteral("5")}, 200);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::TimedOut);
    EXPECT_EQ(result.exitCode, plonix::os::kStillActiveExitCode);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(RunProcess, MissingProgramIsNotStarted)
{
    TempDataDirectory dir;
    for (const QString &program : {QStringLiteral("plonix-no-such-program"), dir.FilePath(QStringLiteral("gone.sh"))}) {
        const ProcessResult result = plonix::os::RunProcess(program, {}, 1000);
        EXPECT_EQ(result.outcome, ProcessResult::Outcome::NotStarted);
        EXPECT_EQ(result.errorText, QStringLiteral("Het programma '%1' is niet gevonden.").arg(program));
    }
    // Not executable is not started either.
    const QString plain = dir.WriteFile(QStringLiteral("plain.sh"), "#!/bin/sh\n");
    EXPECT_EQ(plonix::os::RunProcess(plain, {}, 1000).outcome, ProcessResult::Outcome::NotStarted);
}

TEST(RunProcess, CrashIsReported)
{
    // The shell puts its own process id in place of $$, so it kills itself with signal 9 and
    // leaves no exit code.
    const ProcessResult result
        = plonix::os::RunProcess(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, 5000);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Crashed);
}

TEST(RunProcess, ProgramPathAndFolderFollowThePathRule)
{
    TempDataDirectory dir;
    WriteScript(dir, QStringLiteral("Tools/Report.sh"), "pwd > out.txt\nexit 7\n");
    // The file on disk is Tools/Report.sh, while the call asks for TOOLS\REPORT.SH in the folder
    // tools: both the backslash and the case must be resolved. The script writes to a relative
    // out.txt, and its pwd line shows which spelling of the folder it really ran in.
    const ProcessResult result = plonix::os::RunProcess(dir.DataDir() + QStringLiteral("TOOLS\\REPORT.SH"), {}, 5000,
                                                        dir.DataDir() + QStringLiteral("tools"));
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Finished) << result.errorText.toStdString();
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(WaitForFile(dir.FilePath(QStringLiteral("Tools/out.txt"))),
              (dir.DataDir() + QStringLiteral("Tools\n")).toUtf8());
}

TEST(RunCommandLine, SplitsLikeAShellButRunsNone)
{
    TempDataDirectory dir;
    const QString marker = dir.FilePath(QStringLiteral("injected"));
    // The quoted part must reach sh as one argument. Split at the space, sh would take exit as the
    // command and 4 as its $0, and end with 0.
    const ProcessResult quoted
        = plonix::os::RunCommandLine(QStringLiteral("sh -c \"exit 4\""), 5000);
    EXPECT_EQ(quoted.exitCode, 4);
    // A ";" is an argument of echo, not a second command.
    const ProcessResult injected = plonix::os::RunCommandLine(QStringLiteral("echo x ; touch ") + marker, 5000);
    EXPECT_EQ(injected.outcome, ProcessResult::Outcome::Finished);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(plonix::os::RunCommandLine(QStringLiteral("   "), 1000).outcome, ProcessResult::Outcome::NotStarted);
}

TEST(IsProcessRunning, FindsByFileNameOrFullPathIgnoringCase)
{
    qint64 pid = 0;
    ASSERT_TRUE(plonix::os::StartDetached(QStringLiteral("sleep"), {QStringLiteral("5")}, QString(), &pid).IsOk());
    const QString sleepPath = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath();
    EXPECT_TRUE(plonix::os::IsProcessRunning(QStringLiteral("SLEEP")));
    EXPECT_TRUE(plonix::os::IsProcessRunning(sleepPath.toUpper()));
    EXPECT_FALSE(plonix::os::IsProcessRunning(QStringLiteral("plonix-no-such-program")));
    EXPECT_FALSE(plonix::os::IsProcessRunning(QString()));
    ::kill(pid_t(pid), SIGKILL);
}

// A lock's holder is known by id and start mark: a killed holder has ended,
// and so has one whose id a newer process got (its mark differs).
TEST(ProcessStillRuns, EndedOrReusedIdsAreGoneTheLivingOneRuns)
{
    const qint64 self = plonix::os::CurrentProcessId();
    const QString mark = plonix::os::ProcessStartMark(self);
    ASSERT_FALSE(mark.isEmpty());
    EXPECT_EQ(plonix::os::ProcessStartMark(self), mark) << "the mark of one process does not change";
    EXPECT_TRUE(plonix::os::ProcessStillRuns(self, mark));
    // With an empty mark only the id is left to go by, so a live process counts as running.
    EXPECT_TRUE(plonix::os::ProcessStillRuns(self, QString()));
    EXPECT_FALSE(plonix::os::ProcessStillRuns(self, mark + QStringLiteral("1"))) << "the id was handed out again";

    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const QString childMark = plonix::os::ProcessStartMark(pid);
    EXPECT_FALSE(childMark.isEmpty());
    // Two processes started in one clock tick have one mark: a holder is
    // known by its id and its mark together.
    EXPECT_TRUE(plonix::os::ProcessStillRuns(pid, childMark));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_FALSE(plonix::os::ProcessStillRuns(pid, childMark));
    EXPECT_TRUE(plonix::os::ProcessStartMark(pid).isEmpty());
    EXPECT_FALSE(plonix::os::ProcessStillRuns(0, QString()));

    // A child that has ended but is not collected yet has ended.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    // The forked copy must leave at once: _exit skips the exit handlers and output buffers copied
    // from the test program, and no further test code runs in it.
    if (ended == 0)
        ::_exit(0);
    const QString endedMark = plonix::os::ProcessStartMark(ended);
    // Allows 100 times 10 ms, about a second, for the child to exit. It is collected only after
    // the checks, because until waitpid it keeps its id as a zombie, and kill(id, 0) would still
    // find it; that state must count as ended.
    for (int i = 0; i < 100 && plonix::os::ProcessStillRuns(ended, endedMark); ++i)
        ::usleep(10000);
    EXPECT_FALSE(plonix::os::ProcessStillRuns(ended, endedMark));
    EXPECT_FALSE(plonix::os::ProcessStillRuns(ended, QString()));
    ::waitpid(ended, nullptr, 0);
}

TEST(ShellOpen, MissingOpenerIsNotStarted)
{
    plonix::os::SetShellOpenProgram(QStringLiteral("plonix-no-such-opener"));
    const auto status = plonix::os::ShellOpen(QStringLiteral("/tmp/x.pdf"));
    plonix::os::SetShellOpenProgram(QString());
    EXPECT_FALSE(status.IsOk());
    EXPECT_TRUE(status.Message().contains(QLatin1String("plonix-no-such-opener"))) << status.Message().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        EXPECT_FALSE(plonix::os::ShellOpen(QStringLiteral("/tmp/x.pdf")).IsOk());
    }
    EXPECT_FALSE(plonix::os::ShellOpen(QStringLiteral("  ")).IsOk());
}

// The programs open their logs and documents through the desktop's opener;
// the installation brings it (xdg-utils), so it is found and started. A
// target that does not exist lets xdg-open end at once, opening nothing.
TEST(ShellOpen, TheDesktopOpenerIsInstalledAndStarted)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        << "xdg-open is missing: install xdg-utils (tools/debian-packages.txt)";
    EXPECT_EQ(plonix::os::ShellOpenProgram(), QStringLiteral("xdg-open"));
    const QString target = QStringLiteral("/tmp/plonix-geen-bestand-%1.log").arg(QCoreApplication::applicationPid());
    const auto status = plonix::os::ShellOpen(target);
    EXPECT_TRUE(status.IsOk()) << status.Message().toStdString();

    // Only where it really is missing does the message say so, with the
    // package that brings it.
    const QByteArray path = qgetenv("PATH");
    TempDataDirectory empty;
    // An empty folder as PATH hides xdg-open without removing it. The old value returns straight
    // after the call, since other tests find sh and sleep through it.
    qputenv("PATH", empty.Root().toLocal8Bit());
    const auto missing = plonix::os::ShellOpen(target);
    qputenv("PATH", path);
    EXPECT_FALSE(missing.IsOk());
    EXPECT_TRUE(missing.Message().contains(QLatin1String("'xdg-open' ontbreekt (pakket xdg-utils)")))
        << missing.Message().toStdString();
}

TEST(ShellOpen, HandsTheTargetToTheOpenerAsOneArgument)
{
    TempDataDirectory dir;
    const QString out = dir.FilePath(QStringLiteral("opened.txt"));
    // The script writes its argument count and its first argument. The target below has spaces and
    // a semicolon: split at the spaces it would give a count of 4, not 1, and a shell in between
    // would run its second half as a command.
    const QString opener = WriteScript(dir, QStringLiteral("opener.sh"),
                                       "printf '%s|%s\\n' \"$#\" \"$1\" > '" + out.toUtf8() + "'\n");
    plonix::os::SetShellOpenProgram(opener);
    const auto status = plonix::os::ShellOpen(QStringLiteral("mailto:jan@example.nl; rm -rf x"));
    plonix::os::SetShellOpenProgram(QString());
    ASSERT_TRUE(status.IsOk()) << status.Message().toStdString();
    EXPECT_EQ(WaitForFile(out), QByteArray("1|mailto:jan@example.nl; rm -rf x\n"));
}

}  // namespace
