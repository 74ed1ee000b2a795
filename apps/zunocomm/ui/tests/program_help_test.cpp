// "--help" and "-h" of the built program, run from a copy in a fresh folder.

#include "apps/shell/help_test_support.h"
#include "apps/zunocomm/start_up.h"

#include "testing/build_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

TEST(ProgramHelpTest, TheSwitchesArePrintedInDutchAndNothingIsLeft)
{
    plonix::apps::testing::ExpectHelpOfProgram(QStringLiteral("ZunoComm"), { QStringLiteral("STARTLOG"), QStringLiteral("UPDATE"), QStringLiteral("SUPERVISOR"), QStringLiteral("STARTSEND"), QStringLiteral("/minimized"), QStringLiteral("--create-data [DATADIRECTORY]") });
}

} // namespace

namespace {

// A first start where nothing has been made yet (no settings file, no data
// folder) names the file it looked for and the switch that makes the data
// folder; "--create-data" without a folder makes exactly that folder beside
// the program.
TEST(ProgramHelpTest, AFirstStartNamesTheSwitchThatMakesItsDataFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString copy = plonix::testing::ProgramCopy(QStringLiteral("ZunoComm"), root.filePath(QStringLiteral("bin")));
    ASSERT_FALSE(copy.isEmpty());
    // ZunoComm's own dictionary lies beside it, as the build puts it there.
    const QDir dictionary(plonix::testing::BinaryDir() + QStringLiteral("/bin/zunocomm-dictionary"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("bin/zunocomm-dictionary"))));
    for (const QString &file : dictionary.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dictionary.filePath(file), root.filePath(QStringLiteral("bin/zunocomm-dictionary/")) + file));
    const QString data = root.filePath(QStringLiteral("bin/Data/"));
    EXPECT_EQ(zunocomm::DefaultDataDirectory(root.filePath(QStringLiteral("bin"))), data);
    EXPECT_EQ(zunocomm::SettleDataDirectory(QString(), root.filePath(QStringLiteral("bin"))), data);
    const QString hint = zunocomm::CreateDataHint(data);
    EXPECT_TRUE(hint.contains(QStringLiteral("\"ZunoComm --create-data\""))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(data));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root.path());
    process.start(copy, { QStringLiteral("--create-data") });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << QString::fromUtf8(process.readAllStandardError()).toStdString();
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("DBFS.DBF")).isFile());
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("INSTEL.DBF")).isFile());
    EXPECT_EQ(zunocomm::SettleDataDirectory(QString(), root.filePath(QStringLiteral("bin"))), data);
}

} // namespace
