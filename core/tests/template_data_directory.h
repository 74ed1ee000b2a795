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

// CreateDataDirectory(dataDirectory, dictionaryFolder, error) with the
// default program and without standard layouts, for tests that need a new
// installation in a folder of their own: where the dictionary folder holds
// exactly the repository's dictionary texts and the data directory is
// <root>/Bedrijf/Data, the template's installation tree (the data directory
// and the folders around it, as CreateDataDirectory makes them) is copied
// into <root> instead of making every table again; otherwise, or where a
// data directory is there already, CreateDataDirectory itself runs.
inline bool CreateNewDataDirectory(const QString &dataDirectory, const QString &dictionaryFolder, QString *error)
{
    const QString data = QDir::cleanPath(dataDirectory) + QLatin1Char('/');
    const QString shape = QStringLiteral("/Bedrijf/Data/");
    const auto texts = [](const QString &folder) {
        std::map<QString, QByteArray> found;
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            found[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return found;
    };
    // Only the run's template: making one here would reset the globals the
    // test has set up.
    const QString from = qEnvironmentVariable("PLONIX_TEST_TEMPLATE") + QLatin1Char('/');
    const bool fits = from.size() > 1 && QFileInfo::exists(from + QStringLiteral("complete")) &&
                      data.endsWith(shape) && QDir(data).isEmpty() &&
                      texts(dictionaryFolder) == texts(SourcePath(QStringLiteral("dictionary")));
    if (!fits)
        return CreateDataDirectory(dataDirectory, dictionaryFolder, error);
    const QString to = data.left(data.size() - shape.size() + 1);
    const std::filesystem::path root(QFile::encodeName(from).toStdString());
    for (auto entry = std::filesystem::recursive_directory_iterator(root);
         entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        const std::filesystem::path relative = entry->path().lexically_relative(root);
        const std::filesystem::path target = std::filesystem::path(QFile::encodeName(to).toStdString()) / relative;
        std::error_code failed;
        if (entry->is_directory())
            std::filesystem::create_directories(target, failed);
        else if (relative != "complete")
            std::filesystem::copy_file(entry->path(), target, failed);
        if (failed) {
            if (error != nullptr)
                *error = QStringLiteral("De map ") + QFile::decodeName(target.c_str()) +
                         QStringLiteral(" kan niet worden aangemaakt.");
            return false;
        }
    }
    return true;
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
