/*
 * Checks that a shared folder is made once, whether several processes ask at the same time, one
 * process asks twice, or no run is set. MakeData is the maker in these tests and adds a line to a
 * count file at each run, so the content of that file tells how often a folder was made. For the
 * case with several processes this program starts itself again with a filter that picks the
 * disabled child test.
 */
#include "testing/shared_test_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using plonix::testing::SharedTestFolder;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// Makes <scratch>/Bedrijf/Data/ with a file and a subfolder, and adds a line
// to `count` each time it runs.
QString MakeData(const QString &scratch, const QString &count)
{
    const QString data = scratch + QStringLiteral("/Bedrijf/Data/");
    // Making RIGHTS makes the folders above it too. The count line comes last, so it stands for a
    // make whose files were written; any step that fails gives the empty answer that means
    // failure.
    if (!QDir().mkpath(data + QStringLiteral("RIGHTS")) || !Write(data + QStringLiteral("DBFS.DBF"), "tabel") ||
        !Write(data + QStringLiteral("RIGHTS/R.DBF"), "recht") ||
        !Write(count, "gemaakt\n", QIODevice::Append))
        return QString();
    return data;
}

// Sets PLONIX_TEST_TEMPLATE for the test's life, the way ctest sets it.
class RunTemplate {
public:
    // The initializers read the old value before the body changes it. m_had is kept because
    // qgetenv answers an empty array both for an unset variable and for an empty one.
    explicit RunTemplate(const QString &value) : m_old(qgetenv("PLONIX_TEST_TEMPLATE")), m_had(qEnvironmentVariableIsSet("PLONIX_TEST_TEMPLATE"))
    {
        if (value.isEmpty())
            qunsetenv("PLONIX_TEST_TEMPLATE");
        else
            qputenv("PLONIX_TEST_TEMPLATE", QFile::encodeName(value));
    }
    ~RunTemplate()
    {
        if (m_had)
            qputenv("PLONIX_TEST_TEMPLATE", m_old);
        else
            qunsetenv("PLONIX_TEST_TEMPLATE");
    }

private:
    QByteArray m_old;
    bool m_had;
};

}  // namespace

// Run by SharedTestFolder.SeveralProcessesAtOnceMakeItOnce only.
TEST(SharedTestFolderChild, DISABLED_TakesTheFolder)
{
    // The parent test passes this path; without it the child stops here.
    const QString count = qEnvironmentVariable("PLONIX_SHARED_COUNT");
    ASSERT_FALSE(count.isEmpty());
    QString error;
    const QString folder = SharedTestFolder(
        QStringLiteral("gedeeld"), [&count](const QString &scratch, QString *) { return MakeData(scratch, count); },
        &error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    EXPECT_EQ(ReadAll(folder + QStringLiteral("DBFS.DBF")), QByteArray("tabel"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("RIGHTS/R.DBF")), QByteArray("recht"));
}

TEST(SharedTestFolder, SeveralProcessesAtOnceMakeItOnceAndEachFindsItWhole)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    const QString count = run.filePath(QStringLiteral("count.txt"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the children only; the environment of this process stays as it is.
    environment.insert(QStringLiteral("PLONIX_TEST_TEMPLATE"), run.filePath(QStringLiteral("template-data")));
    environment.insert(QStringLiteral("PLONIX_SHARED_COUNT"), count);
    std::vector<std::unique_ptr<QProcess>> children;
    // All six are started before the first is waited for, so that their calls can overlap.
    for (int i = 0; i < 6; ++i) {
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(environment);
        // With both channels merged, the readAll below shows the child's whole output when it
        // failed.
        child->setProcessChannelMode(QProcess::MergedChannels);
        // The DISABLED_ prefix keeps the child test out of a normal run, hence the extra flag; the
        // filter keeps the child from running this test and starting children of its own.
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=SharedTestFolderChild.DISABLED_TakesTheFolder")});
        children.push_back(std::move(child));
    }
    for (auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }
    // A second make would have left two lines.
    EXPECT_EQ(ReadAll(count), QByteArray("gemaakt\n")) << "made by one process only";
    // The path is the template's name with ".shared" added, then the folder's name; the file in
    // the subfolder shows that the copy goes below the top level.
    EXPECT_TRUE(QFile::exists(run.filePath(QStringLiteral("template-data.shared/gedeeld/RIGHTS/R.DBF"))));
}

TEST(SharedTestFolder, AFailedMakeIsReportedAndTriedAgainAndAMadeOneIsNotMadeTwice)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    const RunTemplate scope(run.filePath(QStringLiteral("template-data")));
    const QString count = run.filePath(QStringLiteral("count.txt"));
    QString error;
    // This maker fails as a real one does: a reason in *why and an empty answer. The reason must
    // reach the caller unchanged.
    EXPECT_TRUE(SharedTestFolder(
                    QStringLiteral("mislukt"),
                    [](const QString &, QString *why) {
                        *why = QStringLiteral("geen woordenboek");
                        return QString();
                    },
                    &error)
                    .isEmpty());
    EXPECT_EQ(error, QStringLiteral("geen woordenboek"));
    EXPECT_FALSE(QFile::exists(run.filePath(QStringLiteral("template-data.shared/mislukt.complete"))));

    const auto make = [&count](const QString &scratch, QString *) { return MakeData(scratch, count); };
    // The same name as the failed call, on purpose: the failure must not stick to it.
    const QString folder = SharedTestFolder(QStringLiteral("mislukt"), make, &error);
    EXPECT_EQ(folder, run.filePath(QStringLiteral("template-data.shared/mislukt/")));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("RIGHTS/R.DBF")), QByteArray("recht"));
    // The second call gives the same path, and the count file still holds the one line of the
    // first.
    EXPECT_EQ(SharedTestFolder(QStringLiteral("mislukt"), make, &error), folder);
    EXPECT_EQ(ReadAll(count), QByteArray("gemaakt\n"));
}

TEST(SharedTestFolder, WithoutARunTheProcessMakesItsOwnOnce)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    // An empty value unsets the variable. The braces matter: with round brackets this line would
    // declare a function and no object.
    const RunTemplate scope{QString()};
    const QString count = run.filePath(QStringLiteral("count.txt"));
    const auto make = [&count](const QString &scratch, QString *) { return MakeData(scratch, count); };
    QString error;
    const QString folder = SharedTestFolder(QStringLiteral("eigen"), make, &error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/plonix-shared-")));
    // Here the path ends as the maker's own answer does, unlike the answer within a run, which
    // ends in the name of the shared folder.
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Bedrijf/Data/")));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("DBFS.DBF")), QByteArray("tabel"));
    EXPECT_EQ(SharedTestFolder(QStringLiteral("eigen"), make, &error), folder);
    EXPECT_EQ(ReadAll(count), QByteArray("gemaakt\n"));
}
