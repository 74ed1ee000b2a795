/*
 * Makes data directories for tests by running the project's own programs as child processes. A new
 * directory is copied from a shared installation, while a demo directory is created and filled
 * afresh on each call. Failures return false or an empty path and leave the reason in error, which
 * must not be null.
 */
#include "testing/demo_directory.h"

#include "testing/build_paths.h"
#include "testing/program_copy.h"
#include "testing/shared_test_folder.h"

#include <QProcess>

namespace plonix::testing {

namespace {

bool RunProgram(const QString &name, const QString &folder, const QStringList &arguments, QString *error)
{
    const QString program = ProgramCopy(name, folder);
    if (program.isEmpty()) {
        *error = name + QStringLiteral(" is not built");
        return false;
    }
    QProcess tool;
    // The messages below quote readAll(), so standard error is merged in to be part of them.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // The limit is two minutes. A program that could not be started also ends up here, since
    // waitForFinished() then returns false.
    if (!tool.waitForFinished(120000)) {
        tool.kill();
        tool.waitForFinished();
        *error = name + QStringLiteral(" did not finish: ") + QString::fromLocal8Bit(tool.readAll());
        return false;
    }
    // An exit code means something only after a normal exit, so a crash is tested for first.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAll());
        return false;
    }
    return true;
}

}  // namespace

bool FillDemoDataDirectory(const QString &data, const QString &programs, QString *error)
{
    return RunProgram(QStringLiteral("plonix_make_demo"), programs, {data, SourcePath(QStringLiteral("tools/demo"))},
                      error);
}

QString MakeNewDataDirectory(const QString &root, QString *error)
{
    // The tool's installation holds no path of its own folder: one made once
    // per test run is copied.
    const auto make = [](const QString &scratch, QString *failure) -> QString {
        const QString installation = scratch + QStringLiteral("/installation");
        if (!RunProgram(QStringLiteral("Kalvor32"), scratch + QStringLiteral("/programs"),
                        {QStringLiteral("--create-data"), installation + QStringLiteral("/Bedrijf/Data")}, failure)) {
            return QString();
        }
        return installation + QLatin1Char('/');
    };
    const QString made = SharedTestFolder(QStringLiteral("kalvor32-new-installation"), make, error);
    if (made.isEmpty())
        return QString();
    // The result names what could not be copied; empty means success.
    const QString uncopied = CopyFolderTree(made, root + QLatin1Char('/'));
    if (!uncopied.isEmpty()) {
        *error = QStringLiteral("not copied: ") + uncopied;
        return QString();
    }
    return root + QStringLiteral("/Bedrijf/Data");
}

QString MakeDemoDataDirectory(const QString &root, QString *error)
{
    const QString data = root + QStringLiteral("/Bedrijf/Data");
    const QString programs = root + QStringLiteral("/programs");
    // The fill works on the directory that --create-data makes, and || skips it when that step
    // fails.
    if (!RunProgram(QStringLiteral("Kalvor32"), programs, {QStringLiteral("--create-data"), data}, error) ||
        !FillDemoDataDirectory(data, programs, error)) {
        return QString();
    }
    return data;
}

}  // namespace plonix::testing
