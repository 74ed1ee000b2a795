// The letter types of the companies at an auction centre: loading one
// centre's rows in company order, saving (update, add, removal of rows
// without a code, the centre's default kept, the customer number the grid
// does not show), deleting a centre.

#include "masters/company_letter_types.h"
#include "masters/letter_types.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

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
        AddRecord(u"LOCBDRBR"_s, { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(location) }, { 3, QString::fromUtf8(company) }, { 4, QString::fromUtf8(code) } });
    }
    QString Code(const char *auction, const char *location, const char *company)
    {
        return GetLetterTypeCode(nullptr, nullptr, false, QString::fromUtf8(auction), QString::fromUtf8(location), QString::fromUtf8(company));
    }
    int Count()
    {
        auto table = OpenTable(u"LOCBDRBR"_s);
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
    TCompanyLetterTypes rows(u"FH    "_s, u"N"_s);
    const std::vector<TCompanyLetterTypeRow> loaded = rows.Load(nullptr);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Company, QString());
    EXPECT_EQ(loaded[0].LetterType, u"A"_s);
    EXPECT_EQ(loaded[1].Company, u"001"_s);
    EXPECT_EQ(loaded[1].LetterType, u"C"_s);
    EXPECT_EQ(loaded[2].Company, u"002"_s);
    EXPECT_EQ(rows.LoadedCompanies(), QStringList({ u""_s, u"001"_s, u"002"_s }));

    TCompanyLetterTypes none(u"VRM   "_s, u"M"_s);
    EXPECT_TRUE(none.Load(nullptr).empty());
    // The last centre of the table is found from its end.
    TCompanyLetterTypes last(u"VBA   "_s, u"N"_s);
    ASSERT_EQ(last.Load(nullptr).size(), 1u);
}

TEST_F(CompanyLetterTypesTest, SavingUpdatesAddsAndRemovesTheCentresRowsOnly)
{
    TCompanyLetterTypes rows(u"FH    "_s, u"N"_s);
    rows.Load(nullptr);
    // 001 changed, 002 without a code (removed), 003 new, a new blank
    // company not added, the default kept.
    ASSERT_TRUE(rows.Save(nullptr,
        { { u""_s, u"A"_s }, { u"001"_s, u"F"_s }, { u"002"_s, u""_s }, { u"003"_s, u"G"_s } }));
    EXPECT_EQ(Code("FH    ", "N", "001"), u"F"_s);
    EXPECT_EQ(Code("FH    ", "N", "003"), u"G"_s);
    EXPECT_EQ(Code("FH    ", "N", "002"), u"A"_s); // falls back on the default
    EXPECT_EQ(Code("FH    ", "A", "001"), u"D"_s);
    EXPECT_EQ(Code("VBA   ", "N", "001"), u"E"_s);
    EXPECT_EQ(rows.LoadedCompanies(), QStringList({ u""_s, u"001"_s, u"003"_s }));
    EXPECT_EQ(Count(), 5);

    // A row removed from the grid goes, the default too once it is gone.
    ASSERT_TRUE(rows.Save(nullptr, { { u"003"_s, u"G"_s } }));
    TCompanyLetterTypes again(u"FH    "_s, u"N"_s);
    const std::vector<TCompanyLetterTypeRow> loaded = again.Load(nullptr);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Company, u"003"_s);

    // A blank company is never added as a default.
    ASSERT_TRUE(again.Save(nullptr, { { u""_s, u"H"_s }, { u"003"_s, u"G"_s } }));
    EXPECT_EQ(TCompanyLetterTypes(u"FH    "_s, u"N"_s).Load(nullptr).size(), 1u);
}

TEST_F(CompanyLetterTypesTest, SavingKeepsTheCustomerNumberOfARowAndReusesNoOldOne)
{
    auto table = OpenTable(u"LOCBDRBR"_s);
    ASSERT_GE(table->FieldCount(), 5);
    const auto customerNumber = [&](const char *company) {
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == u"FH    "_s && table->GetFieldPadded(2) == u"N"_s
                && table->GetFieldPadded(3).trimmed() == QString::fromUtf8(company)) {
                return table->GetFieldPadded(5).trimmed();
            }
        }
        return u"(geen)"_s;
    };
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        if (table->GetFieldPadded(3).trimmed() == u"001"_s || table->GetFieldPadded(3).trimmed() == u"002"_s) {
            table->SetFieldAndPost(5, u"   500"_s);
        }
    }
    TCompanyLetterTypes rows(u"FH    "_s, u"N"_s);
    rows.Load(table.get());
    // 001 gets another letter type and keeps its number; 002 is removed.
    ASSERT_TRUE(rows.Save(table.get(), { { u""_s, u"A"_s }, { u"001"_s, u"F"_s } }));
    EXPECT_EQ(customerNumber("001"), u"500"_s);
    EXPECT_EQ(customerNumber("002"), u"(geen)"_s);
    // The record 002 left is reused for 003, which has no number of its own.
    ASSERT_TRUE(rows.Save(table.get(), { { u""_s, u"A"_s }, { u"001"_s, u"F"_s }, { u"003"_s, u"G"_s } }));
    EXPECT_EQ(customerNumber("003"), QString());
    EXPECT_EQ(Count(), 5);
}

TEST_F(CompanyLetterTypesTest, DeleteAllBlanksTheCentreOnly)
{
    TCompanyLetterTypes rows(u"FH    "_s, u"N"_s);
    rows.Load(nullptr);
    ASSERT_TRUE(rows.DeleteAll(nullptr));
    EXPECT_TRUE(rows.LoadedCompanies().isEmpty());
    EXPECT_TRUE(TCompanyLetterTypes(u"FH    "_s, u"N"_s).Load(nullptr).empty());
    EXPECT_EQ(Code("FH    ", "A", "001"), u"D"_s);
    EXPECT_EQ(Code("VBA   ", "N", "001"), u"E"_s);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(CompanyLetterTypesLockItem(u"FH    "_s, u"N"_s), u"LOCBDBT:FH    N"_s);
}

} // namespace
