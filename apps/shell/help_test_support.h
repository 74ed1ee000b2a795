#pragma once

// The test of a program's "--help" and "-h": the program of the build, run
// from a copy in a fresh folder (testing/program_copy.h) with no display, a
// working folder and a home of the test's own, prints its switches in Dutch
// on the standard output, ends with 0 and leaves no file behind: neither
// beside itself nor in the working folder or the home.

#include "testing/program_copy.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plonix::apps::testing {

inline QStringList FilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(folder.size()));
    files.sort();
    return files;
}

// `expected`: texts the help must hold (its switches).
inline void ExpectHelpOfProgram(const QString &program, const QStringList &expected)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString copy = plonix::testing::ProgramCopy(program, root.filePath(QStringLiteral("bin")));
    ASSERT_FALSE(copy.isEmpty()) << "the program " << program.toStdString() << " is not built";
    const QString work = root.filePath(QStringLiteral("werk"));
    const QString home = root.filePath(QStringLiteral("thuis"));
    ASSERT_TRUE(QDir().mkpath(work) && QDir().mkpath(home));
    const QStringList before = FilesUnder(root.path());
    for (const QString &argument : { QStringLiteral("--help"), QStringLiteral("-h") }) {
        SCOPED_TRACE(argument.toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display at all: a program that made a window would fail here.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        process.start(copy, { argument });
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << QString::fromUtf8(process.readAllStandardError()).toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("Gebruik: ") + program)) << out.toStdString();
        for (const QString &text : expected)
            EXPECT_TRUE(out.contains(text)) << text.toStdString() << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("--help, -h")));
    }
    EXPECT_EQ(FilesUnder(root.path()), before);
}

} // namespace plonix::apps::testing
