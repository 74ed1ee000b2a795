#pragma once

// Test support: the data directory of a new installation, made once per test
// program from the repository's default dictionary, and copied into each
// test's own data directory (making it anew for every test would cost most
// of the test's time).

#include "core/globals.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/build_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>

namespace plonix::testing {

// Makes the data directory of a new installation from the repository's
// default dictionary below `root` (as <root>/Bedrijf/Data/); false with the
// reason in `error` when that failed.
inline bool MakeTemplateDataDirectory(const QString &root, QString *error)
{
    UnitGlobsInitialization();
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    QString failure;
    const bool made = CreateDataDirectory(data, SourcePath(QStringLiteral("dictionary")), &failure);
    TheDictionaryTable.reset();
    DataDirectory.clear();
    if (error != nullptr) {
        *error = failure;
    }
    return made;
}

// The template made from the default dictionary; empty when that failed (the
// reason in `error`). A CTest run makes it once for all test programs
// (plonix_test_template, named by PLONIX_TEST_TEMPLATE); a test program run
// by hand makes its own, once per process.
inline QString TemplateDataDirectory(QString *error = nullptr)
{
    static QTemporaryDir root;
    static QString made;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QString shared = qEnvironmentVariable("PLONIX_TEST_TEMPLATE");
        if (!shared.isEmpty() && QFileInfo::exists(shared + QStringLiteral("/complete"))) {
            made = shared + QStringLiteral("/Bedrijf/Data/");
        } else if (MakeTemplateDataDirectory(root.path(), &failure)) {
            made = root.path() + QStringLiteral("/Bedrijf/Data/");
        }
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
    // std::filesystem copies in the kernel; QFile::copy goes through a
    // temporary file per table, which costs most of a short test's time.
    for (const QString &file : QDir(source).entryList(QDir::Files)) {
        std::error_code failed;
        if (!std::filesystem::copy_file(QString(source + file).toStdString(), QString(target + file).toStdString(), failed))
            return file;
    }
    return QString();
}

// Makes `dataDirectory` (with a trailing "/") the test's data directory: the
// template's files copied into it, the globals and the application's tables
// set up, DataDirectory set and its dictionary opened (TheDictionaryTable).
// Empty when all went well, else what failed.
inline QString UseTemplateDataDirectory(const QString &dataDirectory)
{
    QString error;
    const QString source = TemplateDataDirectory(&error);
    if (source.isEmpty())
        return QStringLiteral("no template: ") + error;
    const QString uncopied = CopyDataFiles(source, dataDirectory);
    if (!uncopied.isEmpty())
        return QStringLiteral("not copied: ") + uncopied;
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = dataDirectory;
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    return ok ? QString() : QStringLiteral("the dictionary does not open");
}

// A table of the test's data directory (DataDirectory), opened shared on
// index 1 (record order when it has none) and on its first record.
inline std::unique_ptr<TDbfTb> OpenDataTable(const QString &name)
{
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(DataDirectory);
    table->SetTableName(name + QStringLiteral(".DBF"));
    table->Open();
    table->SetIndexNr(1);
    table->First();
    return table;
}

// Appends a record with the given fields to a table of the data directory.
inline void AddDataRecord(const QString &name, const std::map<int, QString> &fields)
{
    auto table = OpenDataTable(name);
    table->Append();
    for (const auto &[field, text] : fields) {
        table->SetFieldText(field, text);
    }
    table->Post();
}

}  // namespace plonix::testing
