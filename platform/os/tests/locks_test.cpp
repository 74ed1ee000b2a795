/*
 * Tests presence mutexes, named semaphores and the checks on lock folders with real files, modes
 * and processes. The fixture points PLONIX_LOCK_DIR into a temporary folder, below which the tests
 * expect "global" and "local" with lock files of known names. Another process is played by the
 * flock program on such a file, a second session by another NamedSemaphore in this process. The
 * last two tests give files to another user, so they need an account that may do that.
 */
#include "platform/os/locks.h"

#include "testing/data_directory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

using plonix::os::NamedSemaphore;
using plonix::testing::TempDataDirectory;

namespace {

// Every test gets lock folders of its own.
class Locks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown, which unsets the variable when this is empty.
        m_saved = qgetenv("PLONIX_LOCK_DIR");
        // The folder is only named here, not made: some tests leave that to the lock code, others
        // make a subfolder first to set its owner and mode.
        qputenv("PLONIX_LOCK_DIR", QFile::encodeName(m_dir.Root() + QStringLiteral("/locks")));
    }
    void TearDown() override
    {
        if (m_saved.isEmpty())
            qunsetenv("PLONIX_LOCK_DIR");
        else
            qputenv("PLONIX_LOCK_DIR", m_saved);
    }

    // A lock file held for a second by another process (util-linux flock),
    // shared like a presence mutex.
    bool HoldInOtherProcess(QProcess &process, const QString &lockFile)
    {
        process.start(QStringLiteral("flock"), {QStringLiteral("-s"), lockFile, QStringLiteral("sleep"),
                                                QStringLiteral("1")});
        // Started does not mean locked: flock may not have reached the file yet, so callers wait
        // with WaitFor until the lock shows.
        return process.waitForStarted(5000);
    }

    // googletest makes a new fixture object for each test, and with it a new folder.
    TempDataDirectory m_dir;
    QByteArray m_saved;
};

// Tries the condition every 10 ms for at most 5 seconds. It may run many times, so a condition
// that changes something must undo that before it returns false.
bool WaitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return false;
}

TEST_F(Locks, PresenceMutexExistsUnderBothNamesForTheProcessLifetime)
{
    const QString name = QStringLiteral("PlonixKwekerMutex");
    EXPECT_FALSE(plonix::os::PresenceMutexExists(name));
    // The returned status is gone after this line while the name must stay held, so the hold
    // cannot hang on it.
    ASSERT_TRUE(plonix::os::CreatePresenceMutex(name).IsOk());
    EXPECT_TRUE(plonix::os::PresenceMutexExists(name));
    EXPECT_TRUE(plonix::os::PresenceMutexExists(QStringLiteral("Global\\PlonixKwekerMutex")));
    EXPECT_TRUE(plonix::os::PresenceMutexExists(QStringLiteral("Local\\PlonixKwekerMutex")));
    // Our own hold does not count as another's.
    EXPECT_FALSE(plonix::os::PresenceMutexHeldByOtherProcess(name));
    EXPECT_TRUE(plonix::os::CreatePresenceMutex(name).IsOk()) << "a second create never refuses";
    // A name without a prefix leaves a lock file in both folders, which is why both prefixes find
    // it above.
    EXPECT_TRUE(QFile::exists(m_dir.Root() + QStringLiteral("/locks/global/mutex-PlonixKwekerMutex.lock")));
    EXPECT_TRUE(QFile::exists(m_dir.Root() + QStringLiteral("/locks/local/mutex-PlonixKwekerMutex.lock")));
}

TEST_F(Locks, PresenceMutexOfAnotherProcessIsSeen)
{
    const QString name = QStringLiteral("PlonixEdiMutex");
    QString error;
    // Asked for before flock starts, since flock makes a missing lock file but not the folder it
    // goes in.
    const QString folder = plonix::os::LockDirectory(name, &error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    const QString file = folder + QStringLiteral("/mutex-PlonixEdiMutex.lock");

    QProcess other;
    ASSERT_TRUE(HoldInOtherProcess(other, file));
    EXPECT_TRUE(WaitFor([&] { return plonix::os::PresenceMutexExists(name); }));
    EXPECT_TRUE(plonix::os::PresenceMutexHeldByOtherProcess(name));
    // Holding it ourselves as well does not hide the other holder.
    ASSERT_TRUE(plonix::os::HoldPresenceMutex(name).IsOk());
    EXPECT_TRUE(plonix::os::PresenceMutexHeldByOtherProcess(name));

    ASSERT_TRUE(other.waitForFinished(5000));
    EXPECT_TRUE(WaitFor([&] { return !plonix::os::PresenceMutexHeldByOtherProcess(name); }))
        << "the name goes with its holder";
    // The other holder has ended, so only our own hold from above can keep the name alive.
    EXPECT_TRUE(plonix::os::PresenceMutexExists(name));
}

TEST_F(Locks, SemaphoreKeepsTwoSessionsApart)
{
    NamedSemaphore first(QStringLiteral("ZunoCommSessie"));
    NamedSemaphore second(QStringLiteral("ZunoCommSessie"));
    // A time-out of 0 tries without waiting.
    ASSERT_TRUE(first.Acquire(0)) << first.ErrorText().toStdString();
    // Taking it again is not counted: the single Release below is enough to let the second session
    // in.
    EXPECT_TRUE(first.Acquire(0)) << "already held";
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(second.Acquire(150));
    // The refusal must come after the full wait, not at once.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(second.ErrorText().isEmpty()) << "a time-out is no error";
    first.Release();
    EXPECT_TRUE(second.Acquire(0));
    {
        NamedSemaphore third(QStringLiteral("ZunoCommSessie"));
        EXPECT_FALSE(third.Acquire(0));
    }
    second.Release();
    {
        NamedSemaphore scoped(QStringLiteral("ZunoCommSessie"));
        EXPECT_TRUE(scoped.Acquire(0));
    }  // given back by the destructor
    // An object can take the semaphore again after its Release.
    EXPECT_TRUE(first.Acquire(0));
}

TEST_F(Locks, SemaphoreCountsUpToItsMaximum)
{
    // With a maximum of 2, a and b fill both places and c is refused after 50 ms; the place that a
    // gives back then goes to c.
    NamedSemaphore a(QStringLiteral("Global\\Teller"), 2);
    NamedSemaphore b(QStringLiteral("Global\\Teller"), 2);
    NamedSemaphore c(QStringLiteral("Global\\Teller"), 2);
    EXPECT_TRUE(a.Acquire(0));
    EXPECT_TRUE(b.Acquire(0));
    EXPECT_FALSE(c.Acquire(50));
    a.Release();
    EXPECT_TRUE(c.Acquire(50));
}

TEST_F(Locks, SemaphoreOfAnotherProcessIsWaitedFor)
{
    QString error;
    const QString folder = plonix::os::LockDirectory(QStringLiteral("Sessie"), &error);
    ASSERT_FALSE(folder.isEmpty());
    QProcess other;
    // Without -s flock takes the file exclusively, and holds it for the 0.4 seconds that sleep
    // runs.
    other.start(QStringLiteral("flock"), {folder + QStringLiteral("/sem-Sessie.lock"), QStringLiteral("sleep"),
                                          QStringLiteral("0.4")});
    ASSERT_TRUE(other.waitForStarted(5000));
    NamedSemaphore mine(QStringLiteral("Sessie"));
    // Taking the semaphore ourselves means flock has not got it yet. It is given back at once, as
    // flock waits for the file and could otherwise never take it; the first refusal shows that it
    // has.
    ASSERT_TRUE(WaitFor([&] {
        if (!mine.Acquire(0))
            return true;
        mine.Release();
        return false;
    })) << "the other process took it";
    EXPECT_TRUE(mine.Acquire(5000)) << "taken once the other process ends";
    other.waitForFinished(5000);
}

TEST_F(Locks, UnusableLockFolderIsReported)
{
    // A plain file where the lock folder should be, so no subfolder can be made below it.
    const QString file = m_dir.WriteFile(QStringLiteral("not-a-folder"), "x");
    qputenv("PLONIX_LOCK_DIR", QFile::encodeName(file));
    const auto status = plonix::os::CreatePresenceMutex(QStringLiteral("PlonixKwekerMutex"));
    EXPECT_FALSE(status.IsOk());
    EXPECT_TRUE(status.Message().contains(QLatin1String("vergrendelmap"))) << status.Message().toStdString();
    // An earlier test in the same process may still hold this name in its own lock folder; the
    // answer must go by the folder set now.
    EXPECT_FALSE(plonix::os::PresenceMutexExists(QStringLiteral("PlonixKwekerMutex")));
    NamedSemaphore semaphore(QStringLiteral("Sessie"));
    EXPECT_FALSE(semaphore.Acquire(0));
    // Acquire returns false for a time-out as well; the text tells them apart, being empty after a
    // time-out.
    EXPECT_FALSE(semaphore.ErrorText().isEmpty());
}

}  // namespace

namespace {

// The shared folder of another account (a user who made it first after a
// boot), or one that anybody may empty, is refused by name; a lock file
// planted as a link, or one of another account, is never made world-writable.
TEST_F(Locks, ASharedLockFolderOfAnotherAccountOrOpenToAllIsRefused)
{
    const QString root = m_dir.Root() + QStringLiteral("/locks");
    const QString global = root + QStringLiteral("/global");
    // Made beforehand, so that the lock code meets an existing folder whose owner and mode the
    // cases can set.
    ASSERT_TRUE(QDir().mkpath(global));
    const QByteArray native = QFile::encodeName(global);
    struct Case {
        const char *label;
        uid_t owner;
        mode_t mode;
        bool refused;
    };
    // Owner and mode count together: 01777 is refused from another account but accepted when the
    // folder is ours, and 0755 needs no sticky bit because others cannot write. The usable cases
    // come last, as the rest of the test needs the folder that they leave behind.
    const Case cases[] = {
        {"another account's, sticky", 65534, 01777, true},
        {"ours, writable by all without the sticky bit", ::geteuid(), 0777, true},
        {"ours, writable by the group without the sticky bit", ::geteuid(), 0770, true},
        {"ours, sticky", ::geteuid(), 01777, false},
        {"ours, closed to others", ::geteuid(), 0755, false},
    };
    for (const Case &c : cases) {
        // The group is left as it is (-1). Without the right to give files away the test stops
        // here.
        ASSERT_EQ(::chown(native.constData(), c.owner, gid_t(-1)), 0) << c.label;
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0) << c.label;
        QString error;
        const QString folder = plonix::os::LockDirectory(QStringLiteral("Global\\PlonixEDI"), &error);
        EXPECT_EQ(folder.isEmpty(), c.refused) << c.label << ": " << error.toStdString();
        NamedSemaphore guard(QStringLiteral("Global\\PlonixEDI"));
        EXPECT_EQ(guard.Acquire(0), !c.refused) << c.label;
        if (c.refused) {
            // The user has to learn which folder is at fault, so both messages must hold its path.
            EXPECT_TRUE(guard.ErrorText().contains(global)) << c.label << ": " << guard.ErrorText().toStdString();
            EXPECT_TRUE(error.contains(global)) << c.label;
        }
        guard.Release();
    }
    EXPECT_FALSE(plonix::os::LockDirectory(QStringLiteral("Global\\X")).isEmpty()) << "the last case is usable";

    // A link planted in place of the lock file, to a file of another user.
    ASSERT_EQ(::chmod(native.constData(), 01777), 0);
    const QString victim = m_dir.WriteFile(QStringLiteral("id_rsa"), "geheim");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    // The accepted cases took this semaphore and left its lock file, and a link cannot be made
    // over an existing name.
    QFile::remove(global + QStringLiteral("/sem-PlonixEDI.lock"));
    ASSERT_TRUE(QFile::link(victim, global + QStringLiteral("/sem-PlonixEDI.lock")));
    {
        NamedSemaphore guard(QStringLiteral("Global\\PlonixEDI"));
        EXPECT_FALSE(guard.Acquire(0)) << "a link is no lock file";
        EXPECT_FALSE(guard.ErrorText().isEmpty());
    }
    ASSERT_TRUE(plonix::os::CreatePresenceMutex(QStringLiteral("Nep")).IsOk());
    // Removing it must succeed, which also shows that a name without a prefix got its file in the
    // shared folder.
    ASSERT_TRUE(QFile::remove(global + QStringLiteral("/mutex-Nep.lock")));
    ASSERT_TRUE(QFile::link(victim, global + QStringLiteral("/mutex-Ander.lock")));
    // The same refusal for a presence mutex, whose file is opened for a shared hold.
    EXPECT_FALSE(plonix::os::HoldPresenceMutex(QStringLiteral("Global\\Ander")).IsOk());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
    // A mode set through the link would show here, as lock files that we make get 0666.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600)) << "the link's target keeps its mode";

    // A lock file that another account made: used as it is, its mode kept.
    const QString foreign = global + QStringLiteral("/sem-Vreemd.lock");
    // Made empty by the test and then given away, with a mode that differs from the 0666 of our
    // own lock files.
    ASSERT_TRUE(QFile(foreign).open(QIODevice::WriteOnly));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, gid_t(-1)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0644), 0);
    {
        NamedSemaphore guard(QStringLiteral("Global\\Vreemd"));
        EXPECT_TRUE(guard.Acquire(0)) << guard.ErrorText().toStdString();
    }
    ASSERT_EQ(::stat(QFile::encodeName(foreign).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0644));
    // One we make ourselves others may open too.
    {
        NamedSemaphore guard(QStringLiteral("Global\\Nieuw"));
        EXPECT_TRUE(guard.Acquire(0));
    }
    ASSERT_EQ(::stat(QFile::encodeName(global + QStringLiteral("/sem-Nieuw.lock")).constData(), &st), 0);
    // Exactly 0666, whatever the umask: with a umask of 022, creating the file with that mode
    // would give only 0644.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0666));
}

// The user's own folder must be the user's and closed to others.
TEST_F(Locks, APrivateLockFolderOpenToOthersIsRefused)
{
    // A name without a prefix gets its folder from "local", so that is the one to spoil.
    const QString local = m_dir.Root() + QStringLiteral("/locks/local");
    ASSERT_TRUE(QDir().mkpath(local));
    const QByteArray native = QFile::encodeName(local);
    ASSERT_EQ(::chmod(native.constData(), 0777), 0);
    QString error;
    EXPECT_TRUE(plonix::os::LockDirectory(QStringLiteral("Sessie"), &error).isEmpty());
    EXPECT_TRUE(error.contains(local)) << error.toStdString();
    // First the mode was wrong and the owner right; now the mode is right and the owner wrong, so
    // each check is tested by itself.
    ASSERT_EQ(::chmod(native.constData(), 0700), 0);
    ASSERT_EQ(::chown(native.constData(), 65534, gid_t(-1)), 0);
    EXPECT_TRUE(plonix::os::LockDirectory(QStringLiteral("Sessie"), &error).isEmpty());
    ASSERT_EQ(::chown(native.constData(), ::geteuid(), gid_t(-1)), 0);
    // With both put right the same folder is accepted, so the refusals came from owner and mode
    // alone.
    EXPECT_FALSE(plonix::os::LockDirectory(QStringLiteral("Sessie"), &error).isEmpty()) << error.toStdString();
}

}  // namespace
