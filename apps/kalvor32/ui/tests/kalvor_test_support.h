#pragma once

// What Kalvor32's window tests share: data directories made by the tool
// itself ("Kalvor32 --create-data"), copied per test from one made per test
// run, the tool's globals on such a directory, and reading a table back
// with python3-dbfread while the window that wrote it is still open.

#include "apps/kalvor32/kalvor_tables.h"
#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tests/template_data_directory.h"
#include "testing/build_paths.h"
#include "testing/shared_test_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kalvor_test {

inline QString ToolProgram() { return plonix::testing::BinaryDir() + QStringLiteral("/bin/Kalvor32"); }

// The data directory "<root>/Bedrijf/Data/" made by the tool; empty with the
// reason in `error` when that failed. The tests write the layouts they work
// on themselves: FORMLR is the bare table of the dictionary, without the
// standard layouts the tool installs.
inline QString MakeToolDataDirectory(const QString &root, QString *error)
{
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    QProcess tool;
    tool.start(ToolProgram(), { QStringLiteral("--create-data"), data });
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
        *error = QString::fromUtf8(tool.readAllStandardError()) + ToolProgram();
        return QString();
    }
    const QString bare = plonix::testing::TemplateDataDirectory(error);
    if (bare.isEmpty())
        return QString();
    for (const char *file : { "FORMLR.DBF", "FORMLR.DBT", "FORMLR.MDX" }) {
        const QString name = QString::fromLatin1(file);
        if (!QFile::remove(data + name) || !QFile::copy(bare + name, data + name)) {
            *error = QStringLiteral("FORMLR not replaced: ") + name;
            return QString();
        }
    }
    return data;
}

// One made per test run (plonix::testing::SharedTestFolder), copied for
// each test.
inline QString CopyOfToolDataDirectory(const QString &root, QString *error)
{
    const QString source = plonix::testing::SharedTestFolder(QStringLiteral("kalvor32-create-data"),
                                                              MakeToolDataDirectory, error);
    if (source.isEmpty())
        return QString();
    const QString target = root + QStringLiteral("/Bedrijf/Data/");
    QDir().mkpath(target);
    const QString uncopied = plonix::testing::CopyDataFiles(source, target);
    if (!uncopied.isEmpty()) {
        *error = QStringLiteral("copy failed: ") + source + uncopied;
        return QString();
    }
    return target;
}

// The tool's globals on a definitions directory: its registry, the
// dictionary open.
inline bool OpenToolDirectory(const QString &data)
{
    UnitGlobsInitialization();
    KalvorGlobalsInitialization();
    RegisterKalvorTables();
    DataDirectory = data;
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, data, TableIdDBFS, ok);
    return ok;
}

// A fixture's start: a copy of the tool's data directory under `dir`, its
// path in `data`, with the tool's globals on it. Fatal failures: call it
// under ASSERT_NO_FATAL_FAILURE.
inline void OpenCopyOfToolData(const QTemporaryDir &dir, QString &data)
{
    ASSERT_TRUE(dir.isValid());
    QString error;
    data = CopyOfToolDataDirectory(dir.path(), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    ASSERT_TRUE(OpenToolDirectory(data));
}

inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs a Python script; its standard output (trimmed), or the failure in
// `error`.
inline QString RunPython(const QString &script, QString *error)
{
    QProcess python;
    python.start(Python(), { QStringLiteral("-c"), script });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return QString();
    }
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// The dictionary records of a table as dbfread sees them now: one line per
// record, "SRTREC|DIVNAAM|VELDLENGTE|OMSCHRYVIN", in file order.
inline QString DictionaryRecords(const QString &data, const QString &table, QString *error)
{
    return RunPython(
        QStringLiteral("import dbfread\n"
                       "for r in dbfread.DBF('%1DBFS.DBF', encoding='cp1252', char_decode_errors='replace'):\n"
                       "    if r['BESTNAAM'].strip() == '%2':\n"
                       "        print('%s|%s|%s|%s' % (r['SRTREC'].rstrip(), r['DIVNAAM'].rstrip(),\n"
                       "              r['VELDLENGTE'].strip(), r['OMSCHRYVIN'].rstrip()))\n")
            .arg(data, table),
        error);
}

inline void FlushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace kalvor_test
