// The take-over of the auction locations' image-bank accounts and of the
// printers, read back with python3-dbfread.

#include "masters/takeover/order_assist_module.h"
#include "masters/takeover/settings_takeover.h"
#include "masters/takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Writes small export files, runs one import at a time and compares the resulting tables with what
// the files said. Each import runs in a block of its own, so the module is gone before the tables
// are read back from outside. The two short helpers keep the comparisons readable: one takes a
// field from a row as text, the other turns a literal into a QString.
QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString T(const char *text) { return QString::fromLatin1(text); }

using SettingsTakeOverTest = TakeOverTest;

// Number 2 belongs to FH N, so the first line fills that record. The lines for 51 and 9 match
// neither record: FH A stays empty and no record is added.
TEST_F(SettingsTakeOverTest, ImageBankAccountsOnlyForLocationsThatExist)
{
    RemoveAllRecords(T("LOCATIE"));
    AddRecord(T("LOCATIE"), { { 1, T("FH    ") }, { 2, T("N") } });
    AddRecord(T("LOCATIE"), { { 1, T("FH    ") }, { 2, T("A") } });
    const auto auction = [](const char *number, const char *url) {
        return Line(18, { { 2, T("wacht") }, { 3, T("kweker1") }, { 4, T(url) }, { 18, T(number) } });
    };
    WriteExportFile(T("veil.txt"),
        { auction("2", "https://beeld.example/nl"), auction("51", "https://web.example"),
            auction("9", "https://beeld.example/k") });
    {
        TdmOrderAssist module;
        ImportAuctionLocations(module);
    }
    const auto rows = ReadWithDbfread(T("LOCATIE"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(S(rows[0], "LCBVURL"), T("https://beeld.example/nl"));
    EXPECT_EQ(S(rows[0], "LCBVGEBR"), T("kweker1"));
    EXPECT_EQ(S(rows[0], "LCBVWW"), T("wacht"));
    EXPECT_EQ(S(rows[1], "LCBVURL"), QString());
    EXPECT_TRUE(LogText().contains(T("Einde opslaan veilinglocaties.")));
    // The password is stored in the table but may not turn up in the log.
    EXPECT_FALSE(LogText().contains(T("wacht")));
}

TEST_F(SettingsTakeOverTest, ThreeDefinitionsPerPrinter)
{
    WriteExportFile(T("printer.txt"),
        { Line(10, { { 8, T("HP kantoor") }, { 9, T("1") }, { 10, T("1") } }),
            Line(10, { { 8, T("Brother hal") }, { 9, T("2") }, { 10, T("1") } }) });
    // Starts at -1, so the 0 checked below must come from the import.
    int errors = -1;
    {
        TdmOrderAssist module;
        errors = ImportPrinters(module);
    }
    EXPECT_EQ(errors, 0);
    const auto rows = ReadWithDbfread(T("DRKGEG"));
    ASSERT_EQ(rows.size(), 6u);
    // The numbers run on over the printers: the first printer gets 1 to 3, the second 4 to 6. So
    // rows[5] is the third definition of the second printer.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(S(rows[size_t(i)], "PRNR").trimmed(), QString::number(i + 1));
    }
    EXPECT_EQ(S(rows[0], "PRNM"), T("Standaard printer"));
    EXPECT_EQ(S(rows[0], "PRIN"), T("HP kantoor"));
    EXPECT_EQ(S(rows[1], "PRGK2"), T("Arial Narrow,48,Normaal"));
    EXPECT_EQ(S(rows[5], "PRNM"), T("FloraHolland Aalsmeer A4"));
    EXPECT_EQ(S(rows[5], "PRIN"), T("Brother hal"));
    EXPECT_EQ(S(rows[5], "PRKK1"), T("Courier New,12,Normaal"));
    EXPECT_TRUE(LogText().contains(T("Einde opslaan printers. Aantal fouten: 0")));
}

} // namespace
