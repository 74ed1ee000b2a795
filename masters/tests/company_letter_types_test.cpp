// The letter types of the companies at an auction centre: loading one
// centre's rows in company order, saving (update, add, removal of rows
// without a code, the centre's default kept, the customer number the grid
// does not show), deleting a centre.

#include "masters/company_letter_types.h"
#include "masters/letter_types.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class CompanyLetterTypesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRow("FH    ", "N", "002", "B");
        AddRow("FH    ", "N", "", "A"); // the centre's default
        AddRow("FH    ", "N", "001", "C");
        AddRow("FH    ", "A", "001", "D"); // another location
        AddRow("VBA   ", "N", "001", "E"); // another auction
    }
    void AddRow(const char *auction, const char *location, const char *company, const char *code)
    {
        AddRecord(S("LOCBDRBR"), { { 1, S(auction) }, { 2, S(location) }, { 3, S(company) }, { 4, S(code) } });
    }
    QString Code(const char *auction, const char *location, const char *company)
    {
        return GetLetterTypeCode(nullptr, nullptr, false, S(auction), S(location), S(company));
    }
    int Count()
    {
        auto table = OpenTable(S("LOCBDRBR"));
        int n = 0;
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                ++n;
            }
        }
        return n;
    }
};

TEST_F(CompanyLetterTypesTest, LoadsTheCentresRowsInCompanyOrder)
{
    TCompanyLetterTypes rows(S("FH    "), S("N"));
    const std::vector<TCompanyLetterTypeRow> loaded = rows.Load(nullptr);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Company, QString());
    EXPECT_EQ(loaded[0].LetterType, S("A"));
    EXPECT_EQ(loaded[1].Company, S("001"));
    EXPECT_EQ(loaded[1].LetterType, S("C"));
    EXPECT_EQ(loaded[2].Company, S("002"));
    EXPECT_EQ(rows.LoadedCompanies(), QStringList({ S(""), S("001"), S("002") }));

    TCompanyLetterTypes none(S("VRM   "), S("M"));
    EXPECT_TRUE(none.Load(nullptr).empty());
    // The last centre of the table is found from its end.
    TCompanyLetterTypes last(S("VBA   "), S("N"));
    ASSERT_EQ(last.Load(nullptr).size(), 1u);
}

TEST_F(CompanyLetterTypesTest, SavingUpdatesAddsAndRemovesTheCentresRowsOnly)
{
    TCompanyLetterTypes rows(S("FH    "), S("N"));
    rows.Load(nullptr);
    // 001 changed, 002 without a code (removed), 003 new, a new blank
    // company not added, the default kept.
    ASSERT_TRUE(rows.Save(nullptr,
        { { S(""), S("A") }, { S("001"), S("F") }, { S("002"), S("") }, { S("003"), S("G") } }));
    EXPECT_EQ(Code("FH    ", "N", "001"), S("F"));
    EXPECT_EQ(Code("FH    ", "N", "003"), S("G"));
    EXPECT_EQ(Code("FH    ", "N", "002"), S("A")); // falls back on the default
    EXPECT_EQ(Code("FH    ", "A", "001"), S("D"));
    EXPECT_EQ(Code("VBA   ", "N", "001"), S("E"));
    EXPECT_EQ(rows.LoadedCompanies(), QStringList({ S(""), S("001"), S("003") }));
    EXPECT_EQ(Count(), 5);

    // A row removed from the grid goes, the default too once it is gone.
    ASSERT_TRUE(rows.Save(nullptr, { { S("003"), S("G") } }));
    TCompanyLetterTypes again(S("FH    "), S("N"));
    const std::vector<TCompanyLetterTypeRow> loaded = again.Load(nullptr);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Company, S("003"));

    // A blank company is never added as a default.
    ASSERT_TRUE(again.Save(nullptr, { { S(""), S("H") }, { S("003"), S("G") } }));
    EXPECT_EQ(TCompanyLetterTypes(S("FH    "), S("N")).Load(nullptr).size(), 1u);
}

TEST_F(CompanyLetterTypesTest, SavingKeepsTheCustomerNumberOfARowAndReusesNoOldOne)
{
    auto table = OpenTable(S("LOCBDRBR"));
    ASSERT_GE(table->FieldCount(), 5);
    const auto customerNumber = [&](const char *company) {
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == S("FH    ") && table->GetFieldPadded(2) == S("N")
                && table->GetFieldPadded(3).trimmed() == S(company)) {
                return table->GetFieldPadded(5).trimmed();
            }
        }
        return S("(geen)");
    };
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        if (table->GetFieldPadded(3).trimmed() == S("001") || table->GetFieldPadded(3).trimmed() == S("002")) {
            table->SetFieldAndPost(5, S("   500"));
        }
    }
    TCompanyLetterTypes rows(S("FH    "), S("N"));
    rows.Load(table.get());
    // 001 gets another letter type and keeps its number; 002 is removed.
    ASSERT_TRUE(rows.Save(table.get(), { { S(""), S("A") }, { S("001"), S("F") } }));
    EXPECT_EQ(customerNumber("001"), S("500"));
    EXPECT_EQ(customerNumber("002"), S("(geen)"));
    // The record 002 left is reused for 003, which has no number of its own.
    ASSERT_TRUE(rows.Save(table.get(), { { S(""), S("A") }, { S("001"), S("F") }, { S("003"), S("G") } }));
    EXPECT_EQ(customerNumber("003"), QString());
    EXPECT_EQ(Count(), 5);
}

TEST_F(CompanyLetterTypesTest, DeleteAllBlanksTheCentreOnly)
{
    TCompanyLetterTypes rows(S("FH    "), S("N"));
    rows.Load(nullptr);
    ASSERT_TRUE(rows.DeleteAll(nullptr));
    EXPECT_TRUE(rows.LoadedCompanies().isEmpty());
    EXPECT_TRUE(TCompanyLetterTypes(S("FH    "), S("N")).Load(nullptr).empty());
    EXPECT_EQ(Code("FH    ", "A", "001"), S("D"));
    EXPECT_EQ(Code("VBA   ", "N", "001"), S("E"));
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(CompanyLetterTypesLockItem(S("FH    "), S("N")), S("LOCBDBT:FH    N"));
}

} // namespace
