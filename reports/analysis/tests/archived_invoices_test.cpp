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

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

class ArchivedInvoiceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        const QDir dictionary(plonix::testing::SourcePath(S("dictionary")));
        BuildDictionaryTable(DictionaryTextFiles(dictionary.absolutePath()), m_dir.FilePath(S("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(S("ARCFAK"), definition.fields));
        IndexDefsFromDictionary(S("ARCFAK"), definition.indexes);
        if (!GetParam()) {
            // A history of an older installation: no order on company,
            // invoice number and year.
            std::erase_if(definition.indexes, [](const auto &index) {
                return index.name.compare(S("ARCFAK8"), Qt::CaseInsensitive) == 0;
            });
        }
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, S("ARCFAK.DBF")), definition, true);
        // Company 002 comes first in every order: it must never be taken.
        AddInvoice(S("002"), S("2019"), S("     500"));
        AddInvoice(S("001"), S("2024"), S("     500"));
        AddInvoice(S("001"), S("2022"), S("     500"));
        AddInvoice(S("001"), S("2023"), S("     501"));
        AddInvoice(S("001"), S("2021"), S("   A-700"));
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }
    void AddInvoice(const QString &company, const QString &year, const QString &number)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(S("ARCFAK.DBF"));
        table.Open();
        table.Append();
        table.SetFieldText(1, company);
        table.SetFieldText(2, year);
        table.SetFieldText(3, number);
        table.Post();
    }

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
        EXPECT_EQ(LookupArchivedInvoice(nullptr, nullptr, S(c.company), S(c.number)), S(c.year))
            << c.company << " " << c.number;
    }
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
}

TEST_P(ArchivedInvoiceTest, LeavesTheCallersTableOnItsOwnIndex)
{
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(S("ARCFAK.DBF"));
    table.Open();
    table.SetIndexNr(2);
    EXPECT_EQ(LookupArchivedInvoice(nullptr, &table, S("001"), S("501")), S("2023"));
    EXPECT_EQ(table.SetIndexNr(2), 2);
}

TEST(ArchivedInvoiceWithoutTable, GivesAnEmptyYear)
{
    plonix::testing::TempDataDirectory dir;
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = dir.DataDir();
    TInteractionScope<TScriptedInteraction> ui;
    EXPECT_EQ(LookupArchivedInvoice(nullptr, nullptr, S("001"), S("500")), QString());
    DataDirectory.clear();
}

std::string OrderName(const ::testing::TestParamInfo<bool> &param)
{
    return param.param ? "ByNumber" : "ByYearOnly";
}

INSTANTIATE_TEST_SUITE_P(Orders, ArchivedInvoiceTest, ::testing::Bool(), OrderName);

} // namespace
