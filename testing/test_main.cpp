// The main of every test program: a Qt application object (a widget one for
// the windows tests), offscreen unless the environment says otherwise, then
// GoogleTest.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef PLONIX_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The logs a program writes beside itself (its program log, the busy
    // windows' log files) go into a folder of this run, not into the build
    // folder beside the test program; the programs a test starts inherit it.
    QTemporaryDir logFolder;
    if (qEnvironmentVariableIsEmpty("PLONIX_LOG_DIR") && logFolder.isValid())
        qputenv("PLONIX_LOG_DIR", QFile::encodeName(logFolder.path()));
    // The key that protects the passwords of the settings files, likewise:
    // never the one in the home folder of whoever runs the tests.
    if (qEnvironmentVariableIsEmpty("PLONIX_KEY_FILE") && logFolder.isValid())
        qputenv("PLONIX_KEY_FILE", QFile::encodeName(logFolder.path() + QStringLiteral("/plonix.key")));
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
