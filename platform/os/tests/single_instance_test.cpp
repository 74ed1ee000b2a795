/*
 * Checks that a second start finds a running instance by its title and has it raise its window.
 * The two sides meet in a lock folder, where a registration keeps a lock file and a local socket;
 * the request is the line RAISE and the answer OK. A process does not take its own registration
 * for a previous instance, so the other side is played by this test program started again, by a
 * plain Qt client, or by a Qt server on its own thread. The folder comes from PLONIX_LOCK_DIR,
 * which the tests point at a temporary directory and put back afterwards.
 */
#include "platform/os/single_instance.h"

#include "platform/os/locks_p.h"
#include "testing/data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using plonix::os::ActivatePreviousInstance;
using plonix::os::InstanceRegistration;
using plonix::testing::TempDataDirectory;

namespace {

const char kTitleVariable[] = "PLONIX_TEST_INSTANCE_TITLE";

// Run by the test below in a second process: registers the title, says so,
// and waits for a raise request.
TEST(SingleInstanceHelper, DISABLED_RegisterAndWaitForRaise)
{
    const QString title = qEnvironmentVariable(kTitleVariable);
    ASSERT_FALSE(title.isEmpty());
    QString error;
    auto registration = InstanceRegistration::Register(title, &error);
    ASSERT_TRUE(registration) << error.toStdString();
    QEventLoop loop;
    bool raised = false;
    QObject::connect(registration.get(), &InstanceRegistration::RaiseRequested, &loop, [&] {
        raised = true;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);  // let the answer go out
    });
    // Ends the helper when no request comes; it then prints NOT RAISED. READY goes out only after
    // the title is registered, and is flushed because output to a pipe is buffered and the waiting
    // test would not see it.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    std::printf("READY\n");
    std::fflush(stdout);
    loop.exec();
    std::printf(raised ? "RAISED\n" : "NOT RAISED\n");
    std::fflush(stdout);
}

TEST(SingleInstance, SecondStartRaisesTheFirst)
{
    TempDataDirectory dir;
    const QString locks = dir.Root() + QStringLiteral("/locks");
    const QByteArray saved = qgetenv("PLONIX_LOCK_DIR");
    qputenv("PLONIX_LOCK_DIR", QFile::encodeName(locks));
    const QString title = QStringLiteral("KRW-Plonix Kweker ");

    EXPECT_FALSE(ActivatePreviousInstance(title, 500)) << "nobody runs yet";

    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLONIX_LOCK_DIR"), locks);
    environment.insert(QString::fromLatin1(kTitleVariable), title);
    first.setProcessEnvironment(environment);
    // The helper is this same executable. The filter alone would not run it: its DISABLED_ name
    // also needs the switch for disabled tests.
    first.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SingleInstanceHelper.DISABLED_RegisterAndWaitForRaise")});
    ASSERT_TRUE(first.waitForStarted(5000));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains("READY") && clock.elapsed() < 10000) {
        first.waitForReadyRead(100);
        output += first.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("READY")) << output.toStdString();

    EXPECT_FALSE(InstanceRegistration::Register(title)) << "the title is taken";
    // The first title ends in a space and this one begins with all of it, so a match on the
    // beginning alone would fail here.
    EXPECT_FALSE(ActivatePreviousInstance(QStringLiteral("KRW-Plonix Kweker -E"), 500)) << "another title";
    EXPECT_TRUE(ActivatePreviousInstance(title));
    ASSERT_TRUE(first.waitForFinished(10000));
    output += first.readAllStandardOutput();
    // RAISED is also part of NOT RAISED, so both have to be checked.
    EXPECT_TRUE(output.contains("RAISED\n") && !output.contains("NOT RAISED")) << output.toStdString();

    // The first one ended: the title is free, and our own registration is
    // not taken for a previous instance.
    EXPECT_FALSE(ActivatePreviousInstance(title, 500));
    auto mine = InstanceRegistration::Register(title);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(ActivatePreviousInstance(title, 500));
    mine.reset();

    if (saved.isEmpty())
        qunsetenv("PLONIX_LOCK_DIR");
    else
        qputenv("PLONIX_LOCK_DIR", saved);
}

// The lock folder of a test, set for as long as the object lives.
class TLockFolder {
public:
    // The old value is read before the body overwrites it. Tests declare this object before their
    // registration, so that the registration goes first and the folder setting outlives it.
    explicit TLockFolder(const QString &folder) : m_saved(qgetenv("PLONIX_LOCK_DIR"))
    {
        qputenv("PLONIX_LOCK_DIR", QFile::encodeName(folder));
    }
    ~TLockFolder()
    {
        if (m_saved.isEmpty())
            qunsetenv("PLONIX_LOCK_DIR");
        else
            qputenv("PLONIX_LOCK_DIR", m_saved);
    }

private:
    QByteArray m_saved;
};

// The sockets of the registrations in a lock folder, wherever it keeps them.
QStringList SocketsIn(const QString &folder)
{
    QStringList sockets;
    QDir top(folder);
    // Looks in the folder and one level below. QDir lists sockets only with the System filter;
    // without it the result would be empty.
    for (const QFileInfo &entry : top.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QFileInfoList inner = entry.isDir() ? QDir(entry.filePath()).entryInfoList(QDir::System | QDir::Files)
                                                  : QFileInfoList{entry};
        for (const QFileInfo &file : inner) {
            if (file.fileName().endsWith(QLatin1String(".sock")))
                sockets << file.filePath();
        }
    }
    return sockets;
}

// A program of the suite built with Qt's local sockets asks ours to raise
// its window: it is answered as before, the socket is the owner's only,
// and a line that is no request raises nothing.
TEST(SingleInstance, RegistrationAnswersQtLocalSockets)
{
    TempDataDirectory dir;
    const QString locks = dir.Root() + QStringLiteral("/locks");
    const TLockFolder folder(locks);
    auto registration = InstanceRegistration::Register(QStringLiteral("ZunoComm"));
    ASSERT_TRUE(registration);
    int raised = 0;
    QObject::connect(registration.get(), &InstanceRegistration::RaiseRequested, [&] { ++raised; });
    const QStringList sockets = SocketsIn(locks);
    ASSERT_EQ(sockets.size(), 1) << sockets.join(QLatin1Char(' ')).toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(sockets[0]).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // 0077 keeps the bits of group and others: mode 0600 gives 0, 0660 would give 060.
    EXPECT_EQ(status.st_mode & 0077, 0u) << "group and others may not connect";

    // raisedAfter is the running total, not the count of one case: HELLO leaves it at 1, and the
    // RAISE after it brings it to 2, so a refused line does not stop the registration from
    // listening.
    struct TCase {
        QByteArray request;
        QByteArray answer;
        int raisedAfter;
    };
    const TCase cases[] = {
        {"RAISE\n", "OK\n", 1},
        {"HELLO\n", "", 1},
        {"RAISE\n", "OK\n", 2},
    };
    for (const TCase &c : cases) {
        QLocalSocket client;
        QByteArray answer;
        QEventLoop loop;
        QObject::connect(&client, &QLocalSocket::connected, [&] { client.write(c.request); });
        QObject::connect(&client, &QLocalSocket::readyRead, [&] { answer += client.readAll(); });
        QObject::connect(&client, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&client, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        client.connectToServer(sockets[0]);
        loop.exec();
        answer += client.readAll();
        EXPECT_EQ(answer, c.answer) << c.request.toStdString();
        EXPECT_EQ(raised, c.raisedAfter) << c.request.toStdString();
    }
    registration.reset();
    EXPECT_TRUE(SocketsIn(locks).isEmpty()) << "the socket goes with the registration";
}

// And the other way round: a start of ours finds a running program that
// listens with Qt's local server (holding the title's lock, as every
// registration does) and has it raise its window.
TEST(SingleInstance, SecondStartRaisesAQtLocalServer)
{
    TempDataDirectory dir;
    const QString locks = dir.Root() + QStringLiteral("/locks");
    const TLockFolder folder(locks);
    const QString title = QStringLiteral("KRW-Plonix Kweker ");
    // Where a registration of the title keeps its lock and socket.
    QString socketPath;
    {
        auto probe = InstanceRegistration::Register(title);
        ASSERT_TRUE(probe);
        const QStringList sockets = SocketsIn(locks);
        ASSERT_EQ(sockets.size(), 1);
        socketPath = sockets[0];
    }
    // Drops the 5 characters of .sock, so that name.sock gives name.lock.
    const QString lockPath = socketPath.chopped(5) + QStringLiteral(".lock");
    const int lock = plonix::os::detail::OpenLockFile(lockPath, true);
    ASSERT_GE(lock, 0) << lockPath.toStdString();
    // LOCK_NB makes a lock that is still held fail at once instead of hanging the test; the probe
    // gave it up at the end of its block.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    // ActivatePreviousInstance holds this thread until it has its outcome, so the server needs an
    // event loop of its own. The anchor object belongs to the peer thread: calls made through it
    // run there, and the server becomes its child.
    QThread peer;
    QLocalServer *server = nullptr;
    QAtomicInt requests = 0;
    peer.start();
    QEventLoop ready;
    QObject *anchor = new QObject;
    anchor->moveToThread(&peer);
    QMetaObject::invokeMethod(anchor, [&] {
        server = new QLocalServer(anchor);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        server->listen(socketPath);
        QObject::connect(server, &QLocalServer::newConnection, server, [&] {
            while (QLocalSocket *socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [&requests, socket] {
                    // A request may arrive in parts; nothing is read until its newline is in.
                    if (!socket->canReadLine())
                        return;
                    if (socket->readLine() == "RAISE\n") {
                        ++requests;
                        socket->write("OK\n");
                        socket->flush();
                    }
                    socket->disconnectFromServer();
                });
            }
        });
        // Queued, because a quit before exec has begun would have no effect. After exec returns,
        // server has been set.
        QMetaObject::invokeMethod(&ready, &QEventLoop::quit, Qt::QueuedConnection);
    });
    ready.exec();
    ASSERT_TRUE(server->isListening());

    EXPECT_TRUE(ActivatePreviousInstance(title));
    EXPECT_EQ(requests.loadAcquire(), 1);

    // The server must be deleted in its own thread while that still handles events, so the call
    // blocks until this is done. Only then is the thread stopped and waited for, as a QThread may
    // not be destroyed while it runs.
    QMetaObject::invokeMethod(anchor, [anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
    peer.quit();
    peer.wait();
    ::close(lock);
    // Nobody listens any more: the next start asks nobody.
    EXPECT_FALSE(ActivatePreviousInstance(title, 500));
}

}  // namespace
