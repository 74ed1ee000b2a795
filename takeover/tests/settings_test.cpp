// The take-over of the auction locations' image-bank accounts and of the
// printers, read back with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/settings_takeover.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString T(const char *text) { return QString::fromLatin1(text); }

using SettingsTakeOverTest = TakeOverTest;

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
    EXPECT_FALSE(LogText().contains(T("wacht")));
}

TEST_F(SettingsTakeOverTest, ThreeDefinitionsPerPrinter)
{
    WriteExportFile(T("printer.txt"),
        { Line(10, { { 8, T("HP kantoor") }, { 9, T("1") }, { 10, T("1") } }),
            Line(10, { { 8, T("Brother hal") }, { 9, T("2") }, { 10, T("1") } }) });
    int errors = -1;
    {
        TdmOrderAssist module;
        errors = ImportPrinters(module);
    }
    EXPECT_EQ(errors, 0);
    const auto rows = ReadWithDbfread(T("DRKGEG"));
    ASSERT_EQ(rows.size(), 6u);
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

// The grower's own definitions keep their codes, and the layouts that name
// them keep finding them: a new definition takes the next code after the
// highest one present, never one that is there already.
TEST_F(SettingsTakeOverTest, NewDefinitionsAreNumberedAfterTheHighestCodePresent)
{
    AddRecord(T("DRKGEG"), { { 1, T("   1") }, { 2, T("Etiketten") }, { 3, T("Zebra hal") } });
    AddRecord(T("DRKGEG"), { { 1, T("  12") }, { 2, T("Kantoor") }, { 3, T("Kyocera") } });
    AddRecord(T("DRKGEG"), { { 1, T("   3") }, { 2, T("Pakbon") }, { 3, T("Zebra kas") } });
    WriteExportFile(T("printer.txt"),
        { Line(10, { { 8, T("HP kantoor") }, { 9, T("1") }, { 10, T("1") } }),
            Line(10, { { 8, T("Brother hal") }, { 9, T("2") }, { 10, T("1") } }) });
    int errors = -1;
    {
        TdmOrderAssist module;
        errors = ImportPrinters(module);
    }
    EXPECT_EQ(errors, 0);
    const auto rows = ReadWithDbfread(T("DRKGEG"));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(S(rows[0], "PRNR"), T("   1"));
    EXPECT_EQ(S(rows[0], "PRNM"), T("Etiketten"));
    EXPECT_EQ(S(rows[1], "PRNR"), T("  12"));
    EXPECT_EQ(S(rows[2], "PRNR"), T("   3"));
    const char *const codes[] = { "  13", "  14", "  15", "  16", "  17", "  18" };
    const char *const names[] = { "Standaard printer", "FloraHolland Naaldwijk A4", "FloraHolland Aalsmeer A4" };
    for (int i = 0; i < 6; ++i) {
        const QJsonObject &row = rows[size_t(i + 3)];
        EXPECT_EQ(S(row, "PRNR"), T(codes[i])) << i;
        EXPECT_EQ(S(row, "PRNM"), T(names[i % 3])) << i;
        EXPECT_EQ(S(row, "PRIN"), T(i < 3 ? "HP kantoor" : "Brother hal")) << i;
    }
}

} // namespace

namespace {

class LetterTypesTakeOverTest : public TakeOverTest {
protected:
    // stvk.txt: standard day (2), follow-up notes (3), stack (4), channel (5), auction (8).
    static QString Preference(const char *stack, const char *auction, const char *channel, const char *followUp = "0")
    {
        return Line(
            8, { { 2, T("1") }, { 3, T(followUp) }, { 4, T(stack) }, { 5, T(channel) }, { 8, T(auction) } });
    }

    // stpl.txt: FH series (6), last (18) and current (19) note number, description (25), number (26).
    static QString Stack(const char *number, const char *description, const char *fhSeries, const char *last, const char *current)
    {
        return Line(26,
            { { 6, T(fhSeries) }, { 18, T(last) }, { 19, T(current) }, { 25, T(description) }, { 26, T(number) } });
    }

    void WriteLetterTypeFiles()
    {
        // brfreeks.txt: last number (1), free (2), first (6), valid until yyyywwd (7).
        WriteExportFile(T("brfreeks.txt"),
            { Line(8, { { 1, T("A00999") }, { 2, T("12") }, { 6, T("A00001") }, { 7, T("2026103") } }),
                Line(8, { { 1, T("A00500") }, { 2, T("7") }, { 6, T("A00400") }, { 7, T("2026013") } }) });
        WriteExportFile(T("stpl.txt"),
            { Stack("1", "FloraHolland brieven", "1", "A00500", "A00411"),
                Stack("2", "Veiling Oost", "0", "", "000123"), Stack("3", "Zonder reeks", "1", "B77777", "B00001") });
        WriteExportFile(T("brlo.txt"), {});
    }

    std::vector<QJsonObject> Run(int *errors = nullptr)
    {
        TdmOrderAssist module;
        const int e = ImportLetterTypes(module);
        if (errors) {
            *errors = e;
        }
        return ReadWithDbfread(T("BRFTYPE"));
    }
};

TEST_F(LetterTypesTakeOverTest, FirstPreferenceOfAnAuctionDecides)
{
    RemoveAllRecords(T("BRFTYPE"));
    WriteLetterTypeFiles();
    // Auction 2 and 3 are both FloraHolland: the first decides. Stack 9 does
    // not exist and must not claim auction 6 (VON) before the one with stack 2.
    WriteExportFile(T("stvk.txt"),
        { Preference("1", "2", "2", "1"), Preference("2", "3", "1"), Preference("9", "6", "1"),
            Preference("2", "6", "3") });
    int errors = -1;
    const auto rows = Run(&errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(rows.size(), 2u);
    const QJsonObject &fh = rows[0];
    EXPECT_EQ(S(fh, "BRVEILNG"), T("FH"));
    EXPECT_EQ(S(fh, "BRVLLOC"), T("N"));
    EXPECT_EQ(S(fh, "BRVWZ"), T("BB1"));
    EXPECT_EQ(S(fh, "BRMAXPA").trimmed(), T("5"));
    EXPECT_EQ(S(fh, "BRMPFH"), T("J"));
    EXPECT_EQ(S(fh, "BRFLOCD"), T("A4F"));
    EXPECT_EQ(S(fh, "BRBRFOPM"), T("AAAAAL"));
    EXPECT_EQ(S(fh, "BRVOLGBRNR"), T("A00411"));
    EXPECT_EQ(S(fh, "BRLAY"), T("FloraHolland brieven"));
    EXPECT_EQ(S(fh, "BRMTVLG"), T("J"));
    EXPECT_EQ(S(fh, "BRBBDAT"), T("V"));
    EXPECT_EQ(S(fh, "BRAANT").trimmed(), T("7"));
    // Week 1 of 2026 starts on Monday 29-12-2025; day 3 is the 31st.
    EXPECT_EQ(S(fh, "BRBRDAT"), T("31-12-25"));
    EXPECT_EQ(S(fh, "BRBRIDAT"), T("20251231"));
    const QJsonObject &von = rows[1];
    EXPECT_EQ(S(von, "BRVEILNG"), T("VON"));
    EXPECT_EQ(S(von, "BRVLLOC"), T("O"));
    EXPECT_EQ(S(von, "BRVWZ"), T("BOX"));
    EXPECT_EQ(S(von, "BRMAXPA").trimmed(), T("6"));
    EXPECT_EQ(S(von, "BRFLOCD"), T("AVN"));
    EXPECT_EQ(S(von, "BRBRFOPM"), T("CCCCCC"));
    EXPECT_EQ(S(von, "BRMTVLG"), T("N"));
    EXPECT_EQ(S(von, "BRAANT").trimmed(), QString());
    EXPECT_TRUE(LogText().contains(T("Einde opslaan briefreeksen / brieftypen. Aantal fouten: 0")));
}

TEST_F(LetterTypesTakeOverTest, FhSeriesWithoutMatchingNumbersLeavesTheSeriesEmpty)
{
    RemoveAllRecords(T("BRFTYPE"));
    WriteLetterTypeFiles();
    WriteExportFile(T("stvk.txt"), { Preference("3", "10", "1") });
    const auto rows = Run();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(S(rows[0], "BRBRFOPM"), T("AAAAAL"));
    EXPECT_EQ(S(rows[0], "BRAANT").trimmed(), QString());
    EXPECT_EQ(S(rows[0], "BRBRDAT").trimmed(), QString());
    EXPECT_EQ(S(rows[0], "BRBRIDAT").trimmed(), QString());
}

TEST_F(LetterTypesTakeOverTest, SecondRunKeepsTheExistingLetterTypes)
{
    RemoveAllRecords(T("BRFTYPE"));
    AddRecord(T("BRFTYPE"), { { 1, T("FH    ") }, { 2, T("FH    ") }, { 6, T("Z99999") } });
    WriteLetterTypeFiles();
    WriteExportFile(T("stvk.txt"), { Preference("1", "2", "2"), Preference("2", "1", "1") });
    Run();
    const auto rows = Run();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(S(rows[0], "BRVEILNG"), T("FH"));
    EXPECT_EQ(S(rows[0], "BRVOLGBRNR"), T("Z99999"));
    EXPECT_EQ(S(rows[1], "BRVEILNG"), T("VBA"));
    EXPECT_TRUE(LogText().contains(T("Brieftype van veiling FH niet ingelezen. Bestaat al.")));
    EXPECT_TRUE(LogText().contains(T("Brieftype van veiling VBA niet ingelezen. Bestaat al.")));
}

} // namespace
