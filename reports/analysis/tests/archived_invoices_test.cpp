// The year of an archived invoice: the lowest year an invoice number occurs
// under for the company, on a history with the order company, number, year
// and on one made before that order existed.

#include "reports/analysis/archived_invoices.h"

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks LookupArchivedInvoice against a small ARCFAK table built afresh in a temporary directory
// for each parameterised test. SetUp goes from the dictionary texts to the dictionary table, from
// there to the ARCFAK definition, and only then to the file and its five records. The boolean
// parameter runs the same checks with and without index ARCFAK8, and the expected years are equal
// both times. The dictionary table and the data directory are globals, so TearDown resets them
// before the next test.
class ArchivedInvoiceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        const QDir dictionary(plonix::testing::SourcePath(u"dictionary"_s));
        BuildDictionaryTable(DictionaryTextFiles(dictionary.absolutePath()), m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(u"ARCFAK"_s, definition.fields));
        IndexDefsFromDictionary(u"ARCFAK"_s, definition.indexes);
        if (!GetParam()) {
            // A history of an older installation: no order on company,
            // invoice number and year.
            std::erase_if(definition.indexes, [](const auto &index) {
                return index.name.compare(u"ARCFAK8"_s, Qt::CaseInsensitive) == 0;
            });
        }
        // The definition must be final here: the file takes its indexes from it, so ARCFAK8 has to
        // be erased before this call.
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, u"ARCFAK.DBF"_s), definition, true);
        // Company 002 comes first in every order: it must never be taken.
        AddInvoice(u"002"_s, u"2019"_s, u"     500"_s);
        // 2024 is stored before 2022, so a lookup that took the first match in file order would
        // give 2024 instead of 2022.
        AddInvoice(u"001"_s, u"2024"_s, u"     500"_s);
        AddInvoice(u"001"_s, u"2022"_s, u"     500"_s);
        AddInvoice(u"001"_s, u"2023"_s, u"     501"_s);
        AddInvoice(u"001"_s, u"2021"_s, u"   A-700"_s);
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }
    // The number is stored as passed, so the caller supplies the leading blanks that make it eight
    // characters wide. The table object lives for this call only; the tests that pass a null table
    // therefore leave the opening to the lookup.
    void AddInvoice(const QString &company, const QString &year, const QString &number)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"ARCFAK.DBF"_s);
        table.Open();
        table.Append();
        table.SetFieldText(1, company);
        table.SetFieldText(2, year);
        table.SetFieldText(3, number);
        table.Post();
    }

    // Members are destroyed after TearDown, so the directory still exists when the dictionary
    // table inside it is let go.
    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
};

TEST_P(ArchivedInvoiceTest, GivesTheLowestYearOfTheCompanysInvoiceNumber)
{
    struct Case {
        const char *company;
        const char *number;
        const char *year;
    };
    const Case cases[] = {
        {"001", "500", "2022"},       // typed without its blanks; 2022 before 2024
        {"001", "     500", "2022"},  // as stored
        {"001", "501", "2023"},
        {"002", "500", "2019"},
        {"001", "502", ""},           // no such invoice
        {"003", "500", ""},           // no such company
        {"001", "   A-700", "2021"},  // not a number: as typed
        {"001", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LookupArchivedInvoice(nullptr, nullptr, QString::fromUtf8(c.company), QString::fromUtf8(c.number)), QString::fromUtf8(c.year))
            << c.company << " " << c.number;
    }
    // The lookup has to decide by itself: a question to the user that the script did not answer
    // would be counted here.
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
}

TEST_P(ArchivedInvoiceTest, LeavesTheCallersTableOnItsOwnIndex)
{
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(u"ARCFAK.DBF"_s);
    table.Open();
    table.SetIndexNr(2);
    EXPECT_EQ(LookupArchivedInvoice(nullptr, &table, u"001"_s, u"501"_s), u"2023"_s);
    // The return value is read as the index that was active before this call, so 2 shows that the
    // lookup put the caller's index back.
    EXPECT_EQ(table.SetIndexNr(2), 2);
}

TEST(ArchivedInvoiceWithoutTable, GivesAnEmptyYear)
{
    plonix::testing::TempDataDirectory dir;
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = dir.DataDir();
    TInteractionScope<TScriptedInteraction> ui;
    // The directory holds neither a dictionary nor ARCFAK. A missing table gives the same empty
    // text as an unknown invoice.
    EXPECT_EQ(LookupArchivedInvoice(nullptr, nullptr, u"001"_s, u"500"_s), QString());
    DataDirectory.clear();
}

std::string OrderName(const ::testing::TestParamInfo<bool> &param)
{
    // This text ends the test's name. GoogleTest wants such names unique and without blanks or
    // punctuation.
    return param.param ? "ByNumber" : "ByYearOnly";
}

INSTANTIATE_TEST_SUITE_P(Orders, ArchivedInvoiceTest, ::testing::Bool(), OrderName);

} // namespace
