#pragma once

// Test support: the data directory of a new installation, made once per test
// program from the repository's default dictionary, and copied into each
// test's own data directory (making it anew for every test would cost most
// of the test's time).

#include "core/globals.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "testing/build_paths.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace plonix::testing {

// The template made from the default dictionary; empty when that failed (the
// reason in `error`).
inline QString TemplateDataDirectory(QString *error = nullptr)
{
    static QTemporaryDir root;
    static QString made;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        UnitGlobsInitialization();
        const QString data = root.path() + QStringLiteral("/Bedrijf/Data/");
        if (CreateDataDirectory(data, SourcePath(QStringLiteral("dictionary")), &failure)) {
            made = data;
        }
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    if (error != nullptr) {
        *error = failure;
    }
    return made;
}

// Copies the files of a template data directory into `target` (both with a
// trailing "/"); returns the first file that could not be copied, empty when
// all were.
inline QString CopyDataFiles(const QString &source, const QString &target)
{
    for (const QString &file : QDir(source).entryList(QDir::Files)) {
        if (!QFile::copy(source + file, target + file))
            return file;
    }
    return QString();
}

}  // namespace plonix::testing
