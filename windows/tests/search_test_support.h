#pragma once

// A data directory for the search tests: the default dictionary with the
// tables of fixtures/search_tables.txt, and those tables filled.
//
// ZKCODE: one blank (free) record, then codes A01..A30 named "Naam 30" down
// to "Naam 01" (so the name index runs the other way), numbers 5, 10, ...
// 150 right-aligned in 6 characters, groups G1 (A01..A15) and G2.
// ZKREGEL: order 100001 with lines 1..4 (codes A03, A01, A07, X99 - the
// last has no code record), order 100002 with lines 1..2; one blank record.
// ZKORDER: orders 100001, 100002 and 100003 (without lines).
// ZKGEHEIM: codes S1, S2 behind the rights key ZKGEHEIM.
// ZKFOUT: a table with one index more than its dictionary knows.

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace search_test {

inline QString Padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

inline QString Code(int n)
{
    return QStringLiteral("A%1").arg(n, 2, 10, QLatin1Char('0'));
}

struct SearchTables {
    int code = -1;
    int line = -1;
    int order = -1;
    int secret = -1;
    int wrong = -1;
};

inline void CreateTable(const QString &name, bool extraIndex = false)
{
    plonix::dbase::TableDefinition definition;
    ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields));
    IndexDefsFromDictionary(name, definition.indexes);
    if (extraIndex) {
        plonix::dbase::IndexDefinition more;
        more.name = name + QStringLiteral("9");
        more.expression = definition.fields.front().name;
        definition.indexes.push_back(more);
    }
    plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition, true);
}

inline void AddRecords(const QString &name, const std::vector<QStringList> &records)
{
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(name + QStringLiteral(".DBF"));
    table.Open();
    for (const QStringList &values : records) {
        table.Append();
        for (int f = 0; f < values.size(); ++f) {
            table.SetFieldText(f + 1, values[f]);
        }
        table.Post();
    }
}

// Builds DBFS and the tables in the data directory (DataDirectory must be
// set, the globals initialised); opens the dictionary.
inline SearchTables MakeSearchData(const plonix::testing::TempDataDirectory &dir, const QString &testFile)
{
    SearchTables ids;
    const QString here = QFileInfo(testFile).absolutePath();
    // Logic tests lie in windows/tests, window tests in windows/ui/tests.
    const QString tests = QFileInfo(here + QStringLiteral("/fixtures/search_tables.txt")).exists()
                              ? here
                              : here + QStringLiteral("/../../tests");
    QStringList files = DictionaryTextFiles(tests + QStringLiteral("/../../dictionary"));
    files.append(tests + QStringLiteral("/fixtures/search_tables.txt"));
    BuildDictionaryTable(files, dir.FilePath(QStringLiteral("DBFS.DBF")));
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    EXPECT_TRUE(ok);
    ids.code = TableNames->Add(QStringLiteral("ZKCODE"));
    ids.line = TableNames->Add(QStringLiteral("ZKREGEL"));
    ids.order = TableNames->Add(QStringLiteral("ZKORDER"));
    ids.secret = TableNames->Add(QStringLiteral("ZKGEHEIM"));
    ids.wrong = TableNames->Add(QStringLiteral("ZKFOUT"));

    CreateTable(QStringLiteral("ZKCODE"));
    std::vector<QStringList> codes{{QString(), QString(), QString(), QString()}};
    for (int n = 1; n <= 30; ++n) {
        codes.push_back({Code(n), QStringLiteral("Naam %1").arg(31 - n, 2, 10, QLatin1Char('0')),
                         QString::number(5 * n).rightJustified(6, QLatin1Char(' ')),
                         n <= 15 ? QStringLiteral("G1") : QStringLiteral("G2")});
    }
    AddRecords(QStringLiteral("ZKCODE"), codes);

    CreateTable(QStringLiteral("ZKREGEL"));
    AddRecords(QStringLiteral("ZKREGEL"), {{QStringLiteral("100001"), QStringLiteral("  1"), Code(3), QStringLiteral("Eerste")},
                                           {QStringLiteral("100001"), QStringLiteral("  2"), Code(1), QStringLiteral("Tweede")},
                                           {QStringLiteral("100001"), QStringLiteral("  3"), Code(7), QStringLiteral("Derde")},
                                           {QStringLiteral("100001"), QStringLiteral("  4"), QStringLiteral("X99"), QStringLiteral("Vierde")},
                                           {QStringLiteral("100002"), QStringLiteral("  1"), Code(2), QStringLiteral("Anders")},
                                           {QStringLiteral("100002"), QStringLiteral("  2"), Code(4), QStringLiteral("Beter")},
                                           {QString(), QString(), QString(), QString()}});

    CreateTable(QStringLiteral("ZKORDER"));
    AddRecords(QStringLiteral("ZKORDER"), {{QStringLiteral("100001"), QStringLiteral("Klant een")},
                                           {QStringLiteral("100002"), QStringLiteral("Klant twee")},
                                           {QStringLiteral("100003"), QStringLiteral("Klant drie")}});

    CreateTable(QStringLiteral("ZKGEHEIM"));
    AddRecords(QStringLiteral("ZKGEHEIM"), {{QStringLiteral("S1")}, {QStringLiteral("S2")}});

    CreateTable(QStringLiteral("ZKFOUT"), true);
    AddRecords(QStringLiteral("ZKFOUT"), {{QStringLiteral("F1")}});
    return ids;
}

}  // namespace search_test
