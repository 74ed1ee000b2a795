// The take-over data module: the code conversions, the export-file readers
// and their read sets, the file and folder checks and the order counter.

#include "takeover/code_conversions.h"
#include "takeover/export_files.h"
#include "takeover/order_assist_module.h"
#include "takeover/tests/takeover_test_support.h"

#include <QLocale>

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Auction codes are padded to six characters and the location is one character, also for an
// unknown number, which gives blanks of the same width. Callers join these texts into longer keys
// and rely on those widths.
TEST(TakeOverCodeConversions, AuctionsCartsSalesMethodsAndCharacteristics)
{
    const struct {
        const char *number, *code, *location;
    } auctions[] = { { "1", "VBA   ", "A" }, { "2", "FH    ", "N" }, { "10", "FH    ", "N" }, { "6", "VON   ", "O" },
        { "11", "      ", " " }, { "51", "      ", " " }, { "abc", "      ", " " }, { "2.0", "FH    ", "N" } };
    for (const auto &c : auctions) {
        const TAuctionCode a = AuctionFromPrivaNumber(QString::fromLatin1(c.number));
        EXPECT_EQ(a.code, QString::fromLatin1(c.code)) << c.number;
        EXPECT_EQ(a.location, QString::fromLatin1(c.location)) << c.number;
    }
    // The web shop is recognised by its number alone; the table above shows that 51 has no auction
    // code.
    EXPECT_TRUE(IsWebShopAuction(QStringLiteral("51")));
    EXPECT_EQ(CartTypeFromPrivaNumber(QStringLiteral("3")), QStringLiteral("003"));
    EXPECT_EQ(CartTypeFromPrivaNumber(QStringLiteral("7")), QStringLiteral("999"));
    // The result depends on channel and auction together: channel 4 gives a method at "FH    " and
    // none at "VBA   ". The code is passed with its padding.
    EXPECT_EQ(SalesMethodFromChannel(QStringLiteral("4"), QStringLiteral("FH    ")), QStringLiteral("BB4"));
    EXPECT_EQ(SalesMethodFromChannel(QStringLiteral("4"), QStringLiteral("VBA   ")), QString());
    EXPECT_EQ(SalesMethodFromChannel(QStringLiteral("02"), QStringLiteral("FH    ")), QString());
    EXPECT_EQ(SalesMethodFromChannel(QStringLiteral("3"), QStringLiteral("VON   ")), QStringLiteral("BOX"));
    // The first argument chooses the letter and the second is written with at least two digits: 5
    // becomes "05" and 123 stays whole. An unknown kind gives an empty text.
    EXPECT_EQ(CharacteristicCode(QStringLiteral("83"), 123), QStringLiteral("S123"));
    EXPECT_EQ(CharacteristicCode(QStringLiteral("83"), 5), QStringLiteral("S05"));
    EXPECT_EQ(CharacteristicCode(QStringLiteral("75"), 1), QStringLiteral("K01"));
    EXPECT_EQ(CharacteristicCode(QStringLiteral("99"), 1), QString());
}

TEST(TakeOverCodeConversions, DatesAndTimes)
{
    // Week 23 of 2005 runs from Monday 6 to Sunday 12 June.
    EXPECT_EQ(YearWeekDayToDateText(QStringLiteral("2005237"), 10), QStringLiteral("12-06-2005"));
    // Day 7 is the Sunday, six days after Monday 6 June. Width 8 leaves two digits for the year.
    EXPECT_EQ(YearWeekDayToDateText(QStringLiteral("2005237"), 8), QStringLiteral("12-06-05"));
    // An unreadable day falls back to the Monday of the week.
    EXPECT_EQ(YearWeekDayToDateText(QStringLiteral("200523x"), 10), QStringLiteral("06-06-2005"));
    // Here the year is counted from 1900: 10523 is year 105 and week 23, so 2005, and day 3 is
    // Wednesday 8 June.
    EXPECT_EQ(YearWeekNumberToDateText(10, 3, 10523), QStringLiteral("08-06-2005"));
    // Week 1 of 2021 starts in 2021 (4 January), of 2020 in 2019.
    EXPECT_EQ(MondayOfYearWeek(2021, 1), QDate(2021, 1, 4));
    // Week 1 is the week that holds 4 January. In 2020 that was a Saturday, so its Monday is 30
    // December 2019.
    EXPECT_EQ(MondayOfYearWeek(2020, 1), QDate(2019, 12, 30));
    // The last two digits are the minutes and the rest is the hour without a leading zero.
    // Unreadable and negative texts give midnight.
    const struct {
        const char *text, *time;
    } times[] = { { "1405", "14:05" }, { "905", "9:05" }, { "0", "0:00" }, { "abc", "0:00" }, { "-5", "0:00" } };
    for (const auto &c : times) {
        EXPECT_EQ(HhmmToTimeText(QString::fromLatin1(c.text)), QString::fromLatin1(c.time)) << c.text;
    }
}

TEST(TakeOverCodeConversions, DecimalTextsIgnoreTheLocaleAndChangeNothing)
{
    // A default-constructed QLocale copies the current default, which is put back below. The
    // checks in between are EXPECTs, so a failing one does not leave the Dutch locale set for
    // other tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    EXPECT_DOUBLE_EQ(DecimalFromField(QStringLiteral("12.50")), 12.5);
    EXPECT_DOUBLE_EQ(DecimalFromField(QString()), 0.0);
    // DecimalFromField takes an empty text as zero but refuses an unreadable one; DecimalOrZero
    // turns the unreadable one into zero.
    EXPECT_THROW(DecimalFromField(QStringLiteral("12,5x")), ETakeOverError);
    EXPECT_DOUBLE_EQ(DecimalOrZero(QStringLiteral("abc")), 0.0);
    // The workstation's separator stays what it was.
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    QLocale::setDefault(previous);
    EXPECT_EQ(WholeNumberItem(QStringLiteral("12")), 12);
    EXPECT_EQ(WholeNumberItem(QStringLiteral("x12")), 0);
    // This is 2 to the power 32, which does not fit a 32-bit integer.
    EXPECT_EQ(WholeNumberItem(QStringLiteral("4294967296")), 0);
}

// The cases fix the quoting rules: a doubled quote inside quotes stands for one, a comma inside
// quotes does not split, spaces around a quoted item are dropped, and a comma at the end gives one
// more, empty item.
TEST(TakeOverCommaText, UnquotedSpacesStayInTheItem)
{
    // The earlier reader ended "Rood Groot" at its space and moved every
    // later item one column on.
    const struct {
        const char *line;
        QStringList items;
    } cases[] = {
        { "1,Rood Groot,3", { "1", "Rood Groot", "3" } },
        { "\"a \"\"b\"\"\",c", { "a \"b\"", "c" } },
        { "1,,3,", { "1", "", "3", "" } },
        { " \"x\" ,y", { "x", "y" } },
        { "\"a,b\",c", { "a,b", "c" } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SplitCommaText(QString::fromLatin1(c.line)), c.items) << c.line;
    }
}

// Number 7 comes twice and the second row replaces the first, so three lines give two records. The
// long name is cut after 31 characters.
TEST_F(TakeOverTest, ImportKeepsTheLastLineOfAKeyAndCutsTexts)
{
    WriteExportFile(QStringLiteral("naw.txt"),
        { Line(24, { { 23, QStringLiteral("\"Eerste\"") }, { 24, QStringLiteral("7") } }),
            Line(
                24, { { 23, QStringLiteral("Tweede Naam Bloemen B.V. Aalsmeer Noord") }, { 24, QStringLiteral("7") } }),
            Line(24, { { 23, QStringLiteral("\"Kwekerij €\"") }, { 24, QStringLiteral("3") } }) });
    TdmOrderAssist module;
    TReadSet &set = module.ImportExportFile(QStringLiteral("naw.txt"));
    ASSERT_EQ(set.Count(), 2);
    // Ordered() gives row indexes in key order, so number 3 comes before 7 although it is last in
    // the file. FindFirst returns the same kind of index.
    const std::vector<int> &ordered = set.Ordered();
    EXPECT_EQ(set.Number(ordered[0], QStringLiteral("naw_nr")), 3);
    EXPECT_EQ(set.Text(ordered[0], QStringLiteral("naw_naam")), QStringLiteral("Kwekerij €"));
    EXPECT_EQ(set.Text(ordered[1], QStringLiteral("naw_naam")), QStringLiteral("Tweede Naam Bloemen B.V. Aalsme"));
    EXPECT_EQ(set.FindFirst(QStringLiteral("naw_nr"), QStringLiteral("7")), ordered[1]);
}

// Of the parties, types 1 and 2 are kept and 3 and 4 dropped. Of the day statements, only lines
// that start with 11005 are kept, so row 1 is the third line of the file.
TEST_F(TakeOverTest, OwnReadersFilterTheirLines)
{
    auto party = [](const QString &type, const QString &number, const QString &quality) {
        return Line(58,
            { { 1, QStringLiteral("99") }, { 19, type }, { 43, quality }, { 55, number },
                { 57, QStringLiteral("1234") } });
    };
    WriteExportFile(QStringLiteral("tpty.txt"),
        { party(QStringLiteral("2"), QStringLiteral("B2"), QStringLiteral("A1")),
            party(QStringLiteral("3"), QStringLiteral("B3"), QString()),
            party(QStringLiteral("4"), QStringLiteral("B4"), QString()),
            party(QStringLiteral("1"), QStringLiteral("A1"), QStringLiteral("A 2")) });
    WriteExportFile(QStringLiteral("11005.PSM"),
        { Line(21, { { 1, QStringLiteral("11005") }, { 15, QStringLiteral("123456") } }),
            Line(21, { { 1, QStringLiteral("11006") }, { 15, QStringLiteral("999999") } }),
            Line(21, { { 1, QStringLiteral("11005") }, { 15, QStringLiteral("654321") } }) });
    TdmOrderAssist module;
    TReadSet &parties = module.ReadTransactionPartiesFile();
    ASSERT_EQ(parties.Count(), 2);
    const std::vector<int> &ordered = parties.Ordered();
    EXPECT_EQ(parties.Text(ordered[0], QStringLiteral("tpty_nr")), QStringLiteral("A1"));
    // The space in the quality kept every later column in place.
    EXPECT_EQ(parties.Text(ordered[0], QStringLiteral("tpty_kwaliteit")), QStringLiteral("A 2"));
    EXPECT_EQ(parties.Number(ordered[0], QStringLiteral("tpty_kwek_nr")), 1234);
    // Columns that are not taken stay empty.
    EXPECT_EQ(parties.Text(ordered[0], QStringLiteral("tpty_bi_percentage")), QString());
    TReadSet &records = module.ReadDayStatementFile();
    ASSERT_EQ(records.Count(), 2);
    EXPECT_EQ(records.Text(1, QStringLiteral("brief_nr")), QStringLiteral("654321"));
}

// The key is the auction in column 13 with the number in column 12. 500 at auction 2 comes twice
// and keeps "Later"; 500 at auction 1 is another buyer and sorts first.
TEST_F(TakeOverTest, BuyersAreKeptOncePerAuctionAndNumber)
{
    WriteExportFile(QStringLiteral("kopr.txt"),
        { Line(13, { { 10, QStringLiteral("Eerst") }, { 12, QStringLiteral("500") }, { 13, QStringLiteral("2") } }),
            Line(13, { { 10, QStringLiteral("Later") }, { 12, QStringLiteral("500") }, { 13, QStringLiteral("2") } }),
            Line(
                13, { { 10, QStringLiteral("Ander") }, { 12, QStringLiteral("500") }, { 13, QStringLiteral("1") } }) });
    TdmOrderAssist module;
    TReadSet &buyers = module.ReadBuyersFile();
    ASSERT_EQ(buyers.Count(), 2);
    EXPECT_EQ(buyers.Text(buyers.Ordered()[1], QStringLiteral("kopr_oms")), QStringLiteral("Later"));
}

TEST_F(TakeOverTest, TitleOnlyFileAndMissingFiles)
{
    // With no lines the file holds only its title row, which reads as zero records and not as an
    // error.
    WriteExportFile(QStringLiteral("afzb.txt"), {});
    TdmOrderAssist module;
    EXPECT_EQ(module.ImportExportFile(QStringLiteral("afzb.txt")).Count(), 0);
    // A try block instead of EXPECT_THROW, because the text of the error is checked too.
    try {
        module.CheckTeeltAssistFiles();
        FAIL() << "no error for a missing 11005.psm";
    } catch (const ETakeOverError &error) {
        EXPECT_EQ(error.Message(),
            QStringLiteral("Vereist importbestand 11005.psm is niet aangetroffen in map: %1").arg(ConversieFolder()));
    }
    // The check asks for 11005.psm and accepts the name in capitals, so the case of the file name
    // does not matter.
    WriteExportFile(QStringLiteral("11005.PSM"), {});
    EXPECT_NO_THROW(module.CheckTeeltAssistFiles());
    try {
        module.CheckOrderAssistFiles();
        FAIL() << "no error for a missing kopr.txt";
    } catch (const ETakeOverError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Vereist importbestand kopr.txt is niet aangetroffen")));
    }
}

// Constructing the module is enough to make the folders, as no other call comes before the checks.
// CheckRequiredFolders only looks: after Export is removed it throws and does not make the folder
// again.
TEST_F(TakeOverTest, FoldersAreMadeAndChecked)
{
    TdmOrderAssist module;
    EXPECT_EQ(module.ConversieFolder(), ConversieFolder());
    EXPECT_TRUE(QFileInfo(m_dir.Root() + QStringLiteral("/Edi/Data/In/Verwerkt")).isDir());
    EXPECT_NO_THROW(module.CheckRequiredFolders());
    // Empty because this test makes no communications data directory; RunOrderAssistConversion
    // refuses to start in that case.
    EXPECT_TRUE(module.CommunicationsInstelFolder().isEmpty());
    QDir(m_dir.Root() + QStringLiteral("/Export")).removeRecursively();
    EXPECT_THROW(module.CheckRequiredFolders(), ETakeOverError);
}

// Field 10 of the company record holds the next number to give out. The call returns that value
// right-aligned in six characters and stores it plus one: 999 is returned and 1000 is stored for
// the next call.
TEST_F(TakeOverTest, OrderNumbersComeFromTheLockedCompanyCounter)
{
    RemoveAllRecords(QStringLiteral("BEDRF"));
    AddRecord(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 10, QStringLiteral("999") } });
    TdmOrderAssist module;
    EXPECT_EQ(module.TakeNextOrderNumber(), QStringLiteral("   999"));
    EXPECT_EQ(StoredField(QStringLiteral("BEDRF"), 1, 10).trimmed(), QStringLiteral("1000"));
    EXPECT_EQ(module.TakeNextOrderNumber(), QStringLiteral("  1000"));
}

TEST_F(TakeOverTest, TablesAreWrittenByFieldName)
{
    TdmOrderAssist module;
    {
        // The inner block ends the table object before the stored record is read back.
        TTakeOverTable table(module, QStringLiteral("DAGSCD"));
        table.Append();
        table.Set(QStringLiteral("DSDBNR"), QStringLiteral("20050608     1"));
        // Field names are found whatever their case, and a text longer than the field is cut:
        // "S05TE LANG" is stored as "S05".
        table.Set(QStringLiteral("dsscode"), QStringLiteral("S05TE LANG"));
        EXPECT_EQ(table.Apply(), 0);
        EXPECT_THROW(table.Field(QStringLiteral("GEENVELD")), ETakeOverError);
    }
    EXPECT_EQ(StoredField(QStringLiteral("DAGSCD"), 1, 2), QStringLiteral("S05"));
}

} // namespace
