#include "platform/os/single_instance.h"

#include "testing/data_directory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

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
    EXPECT_FALSE(ActivatePreviousInstance(QStringLiteral("KRW-Plonix Kweker -E"), 500)) << "another title";
    EXPECT_TRUE(ActivatePreviousInstance(title));
    ASSERT_TRUE(first.waitForFinished(10000));
    output += first.readAllStandardOutput();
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

}  // namespace
