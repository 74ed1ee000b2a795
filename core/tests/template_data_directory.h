#pragma once

// Test support: the data directory of a new installation, made once per test
// program from the repository's default dictionary, and copied into each
// test's own data directory (making it anew for every test would cost most
// of the test's time).

#include "core/globals.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "testing/build_paths.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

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
