// The take-over of the auction locations' image-bank accounts and of the
// printers, read back with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/settings_takeover.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Gives an empty string when the field is absent, null or read as a number, since toString
// converts only JSON strings. An expected empty value is therefore also met by a misspelt field
// name.
QString SettingsS(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString SettingsT(const char *text) { return QString::fromLatin1(text); }

using SettingsTakeOverTest = TakeOverTest;

// Of the three export lines only auction 2 finds its location, FH N. Auction 9 is FH K, for which
// LOCATIE has no record, and 51 matches neither record; both must leave the table at two records.
TEST_F(SettingsTakeOverTest, ImageBankAccountsOnlyForLocationsThatExist)
{
    RemoveAllRecords(SettingsT("LOCATIE"));
    AddRecord(SettingsT("LOCATIE"), { { 1, SettingsT("FH    ") }, { 2, SettingsT("N") } });
    AddRecord(SettingsT("LOCATIE"), { { 1, SettingsT("FH    ") }, { 2, SettingsT("A") } });
    // Only number and URL vary. Items 2 and 3 are the same on each line and come back in LCBVWW
    // and LCBVGEBR.
    const auto auction = [](const char *number, const char *url) {
        return Line(18, { { 2, SettingsT("wacht") }, { 3, SettingsT("kweker1") }, { 4, SettingsT(url) }, { 18, SettingsT(number) } });
    };
    WriteExportFile(SettingsT("veil.txt"),
        { auction("2", "https://beeld.example/nl"), auction("51", "https://web.example"),
            auction("9", "https://beeld.example/k") });
    {
        // The inner scope destroys the module before python opens the table file from its own
        // process.
        TdmOrderAssist module;
        ImportAuctionLocations(module);
    }
    const auto rows = ReadWithDbfread(SettingsT("LOCATIE"));
    // ASSERT ends the test on a wrong count, because the checks below index the rows without
    // testing the size.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(SettingsS(rows[0], "LCBVURL"), SettingsT("https://beeld.example/nl"));
    EXPECT_EQ(SettingsS(rows[0], "LCBVGEBR"), SettingsT("kweker1"));
    EXPECT_EQ(SettingsS(rows[0], "LCBVWW"), SettingsT("wacht"));
    // FH A is not in the export, so its URL stays empty; a match on the code FH alone would have
    // filled it.
    EXPECT_EQ(SettingsS(rows[1], "LCBVURL"), QString());
    EXPECT_TRUE(LogText().contains(SettingsT("Einde opslaan veilinglocaties.")));
    // The text of item 2 goes into the table but must not turn up in the log.
    EXPECT_FALSE(LogText().contains(SettingsT("wacht")));
}

// Two printers times three definitions make six records. Rows 0 to 2 belong to the first printer
// and rows 3 to 5 to the second, so row 5 is the third definition of Brother hal.
TEST_F(SettingsTakeOverTest, ThreeDefinitionsPerPrinter)
{
    WriteExportFile(SettingsT("printer.txt"),
        { Line(10, { { 8, SettingsT("HP kantoor") }, { 9, SettingsT("1") }, { 10, SettingsT("1") } }),
            Line(10, { { 8, SettingsT("Brother hal") }, { 9, SettingsT("2") }, { 10, SettingsT("1") } }) });
    // Starts at -1, so the 0 expected below can only come from the import.
    int errors = -1;
    {
        TdmOrderAssist module;
        errors = ImportPrinters(module);
    }
    EXPECT_EQ(errors, 0);
    const auto rows = ReadWithDbfread(SettingsT("DRKGEG"));
    ASSERT_EQ(rows.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // PRNR is text with leading spaces, hence the trim before comparing.
        EXPECT_EQ(SettingsS(rows[size_t(i)], "PRNR").trimmed(), QString::number(i + 1));
    }
    EXPECT_EQ(SettingsS(rows[0], "PRNM"), SettingsT("Standaard printer"));
    EXPECT_EQ(SettingsS(rows[0], "PRIN"), SettingsT("HP kantoor"));
    EXPECT_EQ(SettingsS(rows[1], "PRGK2"), SettingsT("Arial Narrow,48,Normaal"));
    EXPECT_EQ(SettingsS(rows[5], "PRNM"), SettingsT("FloraHolland Aalsmeer A4"));
    EXPECT_EQ(SettingsS(rows[5], "PRIN"), SettingsT("Brother hal"));
    EXPECT_EQ(SettingsS(rows[5], "PRKK1"), SettingsT("Courier New,12,Normaal"));
    EXPECT_TRUE(LogText().contains(SettingsT("Einde opslaan printers. Aantal fouten: 0")));
}

// The grower's own definitions keep their codes, and the layouts that name
// them keep finding them: a new definition takes the next code after the
// highest one present, never one that is there already.
TEST_F(SettingsTakeOverTest, NewDefinitionsAreNumberedAfterTheHighestCodePresent)
{
    // The highest code, 12, stands in the middle: neither the last record (3) nor the number of
    // records leads to the expected next code, 13.
    AddRecord(SettingsT("DRKGEG"), { { 1, SettingsT("   1") }, { 2, SettingsT("Etiketten") }, { 3, SettingsT("Zebra hal") } });
    AddRecord(SettingsT("DRKGEG"), { { 1, SettingsT("  12") }, { 2, SettingsT("Kantoor") }, { 3, SettingsT("Kyocera") } });
    AddRecord(SettingsT("DRKGEG"), { { 1, SettingsT("   3") }, { 2, SettingsT("Pakbon") }, { 3, SettingsT("Zebra kas") } });
    WriteExportFile(SettingsT("printer.txt"),
        { Line(10, { { 8, SettingsT("HP kantoor") }, { 9, SettingsT("1") }, { 10, SettingsT("1") } }),
            Line(10, { { 8, SettingsT("Brother hal") }, { 9, SettingsT("2") }, { 10, SettingsT("1") } }) });
    int errors = -1;
    {
        TdmOrderAssist module;
        errors = ImportPrinters(module);
    }
    EXPECT_EQ(errors, 0);
    const auto rows = ReadWithDbfread(SettingsT("DRKGEG"));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(SettingsS(rows[0], "PRNR"), SettingsT("   1"));
    EXPECT_EQ(SettingsS(rows[0], "PRNM"), SettingsT("Etiketten"));
    EXPECT_EQ(SettingsS(rows[1], "PRNR"), SettingsT("  12"));
    EXPECT_EQ(SettingsS(rows[2], "PRNR"), SettingsT("   3"));
    const char *const codes[] = { "  13", "  14", "  15", "  16", "  17", "  18" };
    const char *const names[] = { "Standaard printer", "FloraHolland Naaldwijk A4", "FloraHolland Aalsmeer A4" };
    for (int i = 0; i < 6; ++i) {
        // The three existing records keep rows 0 to 2, so new definition i is row i + 3. For i = 4
        // that is row 7: code 17, the Naaldwijk name (4 % 3 = 1) and Brother hal.
        const QJsonObject &row = rows[size_t(i + 3)];
        EXPECT_EQ(SettingsS(row, "PRNR"), SettingsT(codes[i])) << i;
        EXPECT_EQ(SettingsS(row, "PRNM"), SettingsT(names[i % 3])) << i;
        EXPECT_EQ(SettingsS(row, "PRIN"), SettingsT(i < 3 ? "HP kantoor" : "Brother hal")) << i;
    }
}

} // namespace

namespace {

// Fixture for the letter types. A test writes its own stvk.txt from Preference lines, takes the
// other three files from WriteLetterTypeFiles and gets the BRFTYPE records back from Run.
class LetterTypesTakeOverTest : public TakeOverTest {
protected:
    // stvk.txt: standard day (2), follow-up notes (3), stack (4), channel (5), auction (8).
    static QString Preference(const char *stack, const char *auction, const char *channel, const char *followUp = "0")
    {
        // The parameters are not in file order. Preference("1", "2", "2", "1") means stack 1,
        // auction 2, channel 2, follow-up 1 and gives the line ",1,1,1,2,,,2".
        return Line(
            8, { { 2, SettingsT("1") }, { 3, SettingsT(followUp) }, { 4, SettingsT(stack) }, { 5, SettingsT(channel) }, { 8, SettingsT(auction) } });
    }

    // stpl.txt: FH series (6), last (18) and current (19) note number, description (25), number (26).
    static QString Stack(const char *number, const char *description, const char *fhSeries, const char *last, const char *current)
    {
        // Line joins the items with bare commas and no quotes, so a comma in the description would
        // shift the number out of item 26.
        return Line(26,
            { { 6, SettingsT(fhSeries) }, { 18, SettingsT(last) }, { 19, SettingsT(current) }, { 25, SettingsT(description) }, { 26, SettingsT(number) } });
    }

    // The two series overlap: A00411 lies in both A00001-A00999 and A00400-A00500. Only the last
    // number tells which one a stack uses, and the free counts 12 and 7 show which was picked.
    void WriteLetterTypeFiles()
    {
        // brfreeks.txt: last number (1), free (2), first (6), valid until yyyywwd (7).
        WriteExportFile(SettingsT("brfreeks.txt"),
            { Line(8, { { 1, SettingsT("A00999") }, { 2, SettingsT("12") }, { 6, SettingsT("A00001") }, { 7, SettingsT("2026103") } }),
                Line(8, { { 1, SettingsT("A00500") }, { 2, SettingsT("7") }, { 6, SettingsT("A00400") }, { 7, SettingsT("2026013") } }) });
        // Stack 1 ends at A00500 like the second series, stack 2 has no last number, and stack 3
        // ends at B77777, which no series has.
        WriteExportFile(SettingsT("stpl.txt"),
            { Stack("1", "FloraHolland brieven", "1", "A00500", "A00411"),
                Stack("2", "Veiling Oost", "0", "", "000123"), Stack("3", "Zonder reeks", "1", "B77777", "B00001") });
        // An empty list still writes the title line, so the file exists but holds no data.
        WriteExportFile(SettingsT("brlo.txt"), {});
    }

    // The rows are read while the module still exists, so the import itself must have put its
    // records in the file by then. Pass a pointer to get the error count; null drops it.
    std::vector<QJsonObject> Run(int *errors = nullptr)
    {
        TdmOrderAssist module;
        const int e = ImportLetterTypes(module);
        if (errors) {
            *errors = e;
        }
        return ReadWithDbfread(SettingsT("BRFTYPE"));
    }
};

TEST_F(LetterTypesTakeOverTest, FirstPreferenceOfAnAuctionDecides)
{
    RemoveAllRecords(SettingsT("BRFTYPE"));
    WriteLetterTypeFiles();
    // Auction 2 and 3 are both FloraHolland: the first decides. Stack 9 does
    // not exist and must not claim auction 6 (VON) before the one with stack 2.
    WriteExportFile(SettingsT("stvk.txt"),
        { Preference("1", "2", "2", "1"), Preference("2", "3", "1"), Preference("9", "6", "1"),
            Preference("2", "6", "3") });
    int errors = -1;
    // Four preferences leave two records: stack 1 for FH through channel 2, and stack 2 for VON
    // through channel 3.
    const auto rows = Run(&errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(rows.size(), 2u);
    const QJsonObject &fh = rows[0];
    EXPECT_EQ(SettingsS(fh, "BRVEILNG"), SettingsT("FH"));
    EXPECT_EQ(SettingsS(fh, "BRVLLOC"), SettingsT("N"));
    // Channel 2 of the deciding preference gives BB1; channel 3 gives BOX for VON below.
    EXPECT_EQ(SettingsS(fh, "BRVWZ"), SettingsT("BB1"));
    EXPECT_EQ(SettingsS(fh, "BRMAXPA").trimmed(), SettingsT("5"));
    EXPECT_EQ(SettingsS(fh, "BRMPFH"), SettingsT("J"));
    EXPECT_EQ(SettingsS(fh, "BRFLOCD"), SettingsT("A4F"));
    EXPECT_EQ(SettingsS(fh, "BRBRFOPM"), SettingsT("AAAAAL"));
    EXPECT_EQ(SettingsS(fh, "BRVOLGBRNR"), SettingsT("A00411"));
    EXPECT_EQ(SettingsS(fh, "BRLAY"), SettingsT("FloraHolland brieven"));
    EXPECT_EQ(SettingsS(fh, "BRMTVLG"), SettingsT("J"));
    EXPECT_EQ(SettingsS(fh, "BRBBDAT"), SettingsT("V"));
    // The 7 belongs to the series ending at A00500, the last number of stack 1; a 12 would mean
    // that the wider series was taken.
    EXPECT_EQ(SettingsS(fh, "BRAANT").trimmed(), SettingsT("7"));
    // Week 1 of 2026 starts on Monday 29-12-2025; day 3 is the 31st.
    EXPECT_EQ(SettingsS(fh, "BRBRDAT"), SettingsT("31-12-25"));
    EXPECT_EQ(SettingsS(fh, "BRBRIDAT"), SettingsT("20251231"));
    const QJsonObject &von = rows[1];
    EXPECT_EQ(SettingsS(von, "BRVEILNG"), SettingsT("VON"));
    EXPECT_EQ(SettingsS(von, "BRVLLOC"), SettingsT("O"));
    EXPECT_EQ(SettingsS(von, "BRVWZ"), SettingsT("BOX"));
    EXPECT_EQ(SettingsS(von, "BRMAXPA").trimmed(), SettingsT("6"));
    EXPECT_EQ(SettingsS(von, "BRFLOCD"), SettingsT("AVN"));
    EXPECT_EQ(SettingsS(von, "BRBRFOPM"), SettingsT("CCCCCC"));
    EXPECT_EQ(SettingsS(von, "BRMTVLG"), SettingsT("N"));
    // Stack 2 has no last number, so no series is found and the free count stays blank.
    EXPECT_EQ(SettingsS(von, "BRAANT").trimmed(), QString());
    EXPECT_TRUE(LogText().contains(SettingsT("Einde opslaan briefreeksen / brieftypen. Aantal fouten: 0")));
}

// The letter type is still written when its stack matches no series; just the free count and both
// date fields stay blank.
TEST_F(LetterTypesTakeOverTest, FhSeriesWithoutMatchingNumbersLeavesTheSeriesEmpty)
{
    RemoveAllRecords(SettingsT("BRFTYPE"));
    WriteLetterTypeFiles();
    WriteExportFile(SettingsT("stvk.txt"), { Preference("3", "10", "1") });
    const auto rows = Run();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(SettingsS(rows[0], "BRBRFOPM"), SettingsT("AAAAAL"));
    EXPECT_EQ(SettingsS(rows[0], "BRAANT").trimmed(), QString());
    EXPECT_EQ(SettingsS(rows[0], "BRBRDAT").trimmed(), QString());
    EXPECT_EQ(SettingsS(rows[0], "BRBRIDAT").trimmed(), QString());
}

TEST_F(LetterTypesTakeOverTest, SecondRunKeepsTheExistingLetterTypes)
{
    RemoveAllRecords(SettingsT("BRFTYPE"));
    // The note number Z99999 occurs in no export file, so finding it afterwards proves that the
    // record was not overwritten.
    AddRecord(SettingsT("BRFTYPE"), { { 1, SettingsT("FH    ") }, { 2, SettingsT("FH    ") }, { 6, SettingsT("Z99999") } });
    WriteLetterTypeFiles();
    WriteExportFile(SettingsT("stvk.txt"), { Preference("1", "2", "2"), Preference("2", "1", "1") });
    // The first run adds VBA and finds FH present. Only the second run can log that VBA exists
    // already, so the last check depends on running twice.
    Run();
    const auto rows = Run();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(SettingsS(rows[0], "BRVEILNG"), SettingsT("FH"));
    EXPECT_EQ(SettingsS(rows[0], "BRVOLGBRNR"), SettingsT("Z99999"));
    EXPECT_EQ(SettingsS(rows[1], "BRVEILNG"), SettingsT("VBA"));
    EXPECT_TRUE(LogText().contains(SettingsT("Brieftype van veiling FH niet ingelezen. Bestaat al.")));
    EXPECT_TRUE(LogText().contains(SettingsT("Brieftype van veiling VBA niet ingelezen. Bestaat al.")));
}

} // namespace
