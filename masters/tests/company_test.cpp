// The company record on real tables: the accessors' trimming, padding and
// defaults, a missing company, the finders, the counters under their lock
// item and the communication status flags.

#include "core/tables/locks_counters.h"
#include "masters/company.h"

#include <QDir>

#include <functional>

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Runs the company functions against a BEDRF table that holds two records: 001 with many fields
// filled and 002 nearly blank, so the same calls show stored values, defaults and blanks. Number
// 009 is not added by these tests and serves as the missing company. Most calls pass nullptr for
// the table; one test passes its own to see what state it comes back in. The counter tests reuse
// this fixture, change one field first and then look into LOCKS as well. Results are mostly
// compared with their padding, so field widths are part of what is checked.
class CompanyTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // records would still be added to tables that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        // The values are picked for their edges: leading blanks in fields 2, 17 and 28, no closing
        // slash in 17 but one in 22, and a text in field 8 longer than the 30 characters the
        // address record keeps.
        AddRecord(u"BEDRF"_s,
            { { 1, u"001"_s }, { 2, u"  Kwekerij De Linde"_s }, { 3, u"Dorpsstraat 1"_s },
                { 4, u"2671 AB"_s }, { 5, u"Naaldwijk"_s }, { 6, u"0174-123456"_s },
                { 8, u"verkoop.afdeling.kwekerij@delinde.example.nl"_s }, { 10, u"41"_s },
                { 17, u"  /data/edi/uit  "_s }, { 22, u"/data/edi/in/"_s }, { 23, u"1234"_s },
                { 25, u"5678"_s }, { 28, u" 14 "_s }, { 30, u"8712345000017"_s }, { 69, u"J"_s },
                { 81, u"9012"_s }, { 82, u"NL"_s }, { 85, u"2"_s }, { 96, u"3"_s },
                { 88, u"31-12-2023"_s }, { 103, u"X"_s }, { 110, u"3456"_s }, { 112, u"4"_s },
                { 119, u"J"_s }, { 121, u"J"_s }, { 126, u"J"_s } });
        // Company 002 repeats the number in field 23 and the EAN of 001, the latter with a
        // trailing blank, so that the finders have two candidates to choose from.
        AddRecord(u"BEDRF"_s,
            { { 1, u"002"_s }, { 2, u"Tweede bedrijf"_s }, { 19, u"VBA   "_s }, { 23, u"1234"_s },
                { 30, u"8712345000017 "_s } });
    }
};

TEST_F(CompanyTest, TextAccessorsPadTrimAndGiveEmptyForAMissingCompany)
{
    using Accessor = std::function<QString(const QString &)>;
    // The accessors take different arguments; wrapping each in a function of the company number
    // alone lets one loop put all of them through the same three lookups.
    const struct {
        const char *name;
        Accessor get;
        const char *company001;
    } cases[] = {
        { "name padded", [](const QString &c) { return GetCompanyName(nullptr, c); },
            "  Kwekerij De Linde                     " },
        { "looked-up name", [](const QString &c) { return LookupCompanyName(c); },
            "  Kwekerij De Linde" },
        { "EAN", [](const QString &c) { return GetCompanyEan(nullptr, c); }, "8712345000017" },
        { "send folder", [](const QString &c) { return GetCompanyEdiSendDir(nullptr, c); },
            "/data/edi/uit/" },
        { "receive folder", [](const QString &c) { return GetCompanyEdiReceiveDir(nullptr, c); },
            "/data/edi/in/" },
        { "log folder", [](const QString &c) { return GetCompanyEdiLogDir(nullptr, c); },
            "/data/edi/in/Log/" },
        { "order retention",
            [](const QString &c) { return GetFlorEcomOrderRetentionDays(nullptr, c); }, "14" },
        { "EDI retention blank",
            [](const QString &c) { return GetEdiFileRetentionDays(nullptr, c); }, "" },
        { "supplier FH",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, u"FH    "_s); },
            "1234  " },
        { "supplier VBA unpadded code",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, u"VBA"_s); },
            "5678  " },
        { "supplier VON",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, u"VON   "_s); },
            "9012  " },
        { "supplier VRM",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, u"VRM   "_s); },
            "3456  " },
        { "supplier other auction",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, u"XYZ   "_s); },
            "" },
        { "reference other auction",
            [](const QString &c) {
                return GetCompanyAuctionOrderReference(nullptr, c, u"PLC   "_s);
            },
            "" },
        { "field 88 as ymd", [](const QString &c) { return GetCompanyField88Date(nullptr, c); },
            "20231231" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(u"001"_s), QString::fromUtf8(c.company001));
        EXPECT_EQ(c.get(u"009"_s), QString());
        // A number longer than the key never finds the company of its first
        // characters.
        EXPECT_EQ(c.get(u"0010"_s), QString());
    }
    // A company that is not found is an ordinary answer here: none of the lookups of 009 and 0010
    // may leave a table message.
    EXPECT_TRUE(m_tableMessages.isEmpty()) << m_tableMessages.join(QLatin1Char('|')).toStdString();
}

TEST_F(CompanyTest, BlankFoldersGiveEmptyTextsNotTheRootFolder)
{
    // Fields 17 and 22 are blank for 002. Adding the closing slash to a blank folder would give
    // "/", and the log folder would become "/Log/".
    EXPECT_EQ(GetCompanyEdiSendDir(nullptr, u"002"_s), QString());
    EXPECT_EQ(GetCompanyEdiReceiveDir(nullptr, u"002"_s), QString());
    EXPECT_EQ(GetCompanyEdiLogDir(nullptr, u"002"_s), QString());
}

TEST_F(CompanyTest, WindowsFoldersReadAsMissingAndAreReportedOnce)
{
    // Field 17 has a drive letter, which has no place on Linux; field 22 has backslashes but no
    // drive, so it can still be converted.
    AddRecord(
        u"BEDRF"_s, { { 1, u"003"_s }, { 17, u"F:\\PLONIX\\EDI\\UIT\\"_s }, { 22, u"edi\\in"_s } });
    EXPECT_EQ(GetCompanyEdiSendDir(nullptr, u"003"_s), QString());
    // The second, identical call is there for the count below: it must give the same empty text
    // without a second log line.
    EXPECT_EQ(GetCompanyEdiSendDir(nullptr, u"003"_s), QString());
    // A relative folder keeps its place, in Linux form.
    EXPECT_EQ(GetCompanyEdiReceiveDir(nullptr, u"003"_s), u"edi/in/"_s);
    const QStringList logged = LoggedMessages().filter(u"Windows-pad"_s);
    ASSERT_EQ(logged.size(), 1) << LoggedMessages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(logged[0].contains(u"bedrijf 003, veld 17"_s));
}

TEST_F(CompanyTest, DefaultsOfAuctionsFlagsCountsAndSwitches)
{
    QString auction;
    QString location;
    // Field 19 of 001 is blank, which gives the default "FH    " with location N; 002 stores "VBA
    // " and gets location A.
    ASSERT_TRUE(GetCompanyDefaultAuction(nullptr, u"001"_s, auction, location));
    EXPECT_EQ(auction, u"FH    "_s);
    EXPECT_EQ(location, u"N"_s);
    ASSERT_TRUE(GetCompanyDefaultAuction(nullptr, u"002"_s, auction, location));
    EXPECT_EQ(auction, u"VBA   "_s);
    EXPECT_EQ(location, u"A"_s);
    // Both texts still hold the values of 002, so this shows that a failed call empties them
    // rather than leaving the old ones.
    EXPECT_FALSE(GetCompanyDefaultAuction(nullptr, u"009"_s, auction, location));
    EXPECT_TRUE(auction.isEmpty() && location.isEmpty());

    QString f68, f69, f103;
    // The record has nothing in field 68, J in 69 and X in 103, yet the answer is N, J, N:
    // anything but J comes back as N.
    ASSERT_TRUE(GetCompanyOrderFlags(nullptr, u"001"_s, f68, f69, f103));
    EXPECT_EQ(f68 + f69 + f103, u"NJN"_s);

    // Starting from -1 shows that the call writes all three counts, also the one that is blank in
    // the record and becomes 0.
    int first = -1, second = -1, third = -1;
    ASSERT_TRUE(GetDeliveryNoteCopyCounts(nullptr, u"001"_s, u"FH    "_s, first, second, third));
    EXPECT_EQ(std::vector<int>({ first, second, third }), std::vector<int>({ 2, 3, 0 }));
    ASSERT_TRUE(GetDeliveryNoteCopyCounts(nullptr, u"001"_s, u"VRM   "_s, first, second, third));
    EXPECT_EQ(first, 4);
    // An auction without counts returns false and also clears the 4 left in the first count by the
    // call before.
    EXPECT_FALSE(GetDeliveryNoteCopyCounts(nullptr, u"001"_s, u"XYZ   "_s, first, second, third));
    EXPECT_EQ(first + second + third, 0);

    std::array<bool, 8> switches {};
    ASSERT_TRUE(GetCompanyOrderLineSwitches(nullptr, u"001"_s, switches));
    // The record has J in fields 119, 121 and 126. Counted from 119 these are places 0, 2 and 7,
    // the three that are true.
    EXPECT_EQ(
        switches, (std::array<bool, 8> { true, false, true, false, false, false, false, true }));

    EXPECT_TRUE(AskDeliveryNotesPrintedOk(nullptr, u"001"_s)); // blank is not "N"
    EXPECT_FALSE(AskDeliveryNotesPrintedOk(nullptr, u"009"_s));
    EXPECT_EQ(GetMinimumDeliveryNoteStock(nullptr, u"001"_s), 0);

    TNawRecord naw;
    ASSERT_TRUE(GetCompanyAddressRecord(nullptr, u"001"_s, naw));
    // Here the name loses its leading blanks, unlike in GetCompanyName, while the country code is
    // filled up to 3 characters and the telephone number to 15.
    EXPECT_EQ(naw.name, u"Kwekerij De Linde"_s);
    EXPECT_EQ(naw.postcode, u"2671 AB"_s);
    EXPECT_EQ(naw.countryCode, u"NL "_s);
    EXPECT_EQ(naw.telephone, u"0174-123456    "_s);
    EXPECT_EQ(naw.email, u"verkoop.afdeling.kwekerij@deli"_s); // cut to 30
}

TEST_F(CompanyTest, CallersTableGetsItsIndexBack)
{
    auto table = OpenTable(u"BEDRF"_s);
    table->SetIndexNr(0);
    EXPECT_EQ(GetCompanyName(table.get(), u"002"_s), u"Tweede bedrijf"_s.leftJustified(40));
    // SetIndexNr hands back the index that was active until then, so 0 means the lookup restored
    // the caller's index. The table does stay on the record that was found, as the next line
    // shows.
    EXPECT_EQ(table->SetIndexNr(0), 0);
    EXPECT_EQ(table->GetFieldPadded(1), u"002"_s);
}

TEST_F(CompanyTest, FindersAndTheNumberCheck)
{
    EXPECT_EQ(FindCompanyByEan(nullptr, u" 8712345000017"_s), QString()); // leading blanks count
    EXPECT_EQ(FindCompanyByEan(nullptr, u"8712345000017   "_s), u"001"_s); // the first in key order
    EXPECT_EQ(FindCompanyByEan(nullptr, u"   "_s), QString());
    // Both companies have 1234 in field 23. This finder keeps the last match, whereas the EAN
    // finder above stops at the first.
    EXPECT_EQ(FindCompanyBySupplierNumber(nullptr, u"1234  "_s), u"002"_s); // the last in key order
    EXPECT_EQ(FindCompanyBySupplierNumber(nullptr, u"1234"_s), QString()); // exact padded text
    EXPECT_EQ(FindCompanyBySupplierNumber(nullptr, u"      "_s),
        QString()); // blank numbers match nothing
    EXPECT_FALSE(IsInvalidCompanyNumber(nullptr, u"002"_s));
    EXPECT_TRUE(IsInvalidCompanyNumber(nullptr, u"   "_s));
    EXPECT_TRUE(IsInvalidCompanyNumber(nullptr, u"003"_s));
    EXPECT_EQ(InvalidCompanyNumberMessage(u"003"_s, 7),
        u"Waarde voor Bedrijfsnummer 003 is ongeldig, aangetroffen op regel 7"_s);
}

TEST_F(CompanyTest, StockImportFileIsCheckedAndReported)
{
    const QString folder = m_dir.Root() + u"/Import/"_s;
    QDir().mkpath(folder);
    // The unnamed QFile creates an empty file and closes it again at the end of the statement. Its
    // name is in lower case, while field 70 of company 003 has it in capitals.
    QFile(folder + u"voorraad.txt"_s).open(QIODevice::WriteOnly);
    AddRecord(u"BEDRF"_s, { { 1, u"003"_s }, { 70, folder + u"VOORRAAD.TXT"_s } });
    AddRecord(u"BEDRF"_s, { { 1, u"004"_s }, { 70, folder + u"weg.txt"_s } });

    QString file;
    EXPECT_TRUE(
        GetStockImportFile(nullptr, u"003"_s, file, true, true)); // found without regard to case
    EXPECT_FALSE(GetStockImportFile(nullptr, u"004"_s, file, true, true));
    // The stored name is handed back even when the file is not there.
    EXPECT_EQ(file, folder + u"weg.txt"_s);
    // With the last switch off the file is not looked for, so the same missing file is accepted.
    EXPECT_TRUE(GetStockImportFile(nullptr, u"004"_s, file, true, false));
    EXPECT_FALSE(GetStockImportFile(nullptr, u"001"_s, file, true, false));
    // Without a stored name the answer is false either way; the switch before the last one only
    // decides whether a window tells the user.
    EXPECT_FALSE(GetStockImportFile(nullptr, u"001"_s, file, false, false));
    const QString stored = folder + u"VOORRAAD.TXT"_s;
    EXPECT_EQ(GetStockImportFileRaw(nullptr, u"003"_s), stored.leftJustified(120));

    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    // Of the five calls two show a window: the missing file of 004, and 001 without a file name
    // when messages are on.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_EQ(
        shown[0].text, u"Voorraad importbestand "_s + folder + u"weg.txt niet aangetroffen"_s);
    EXPECT_EQ(shown[1].kind, 2);
    EXPECT_EQ(
        shown[1].text, u"Voorraad importbestand niet opgegeven in stambestand bedrijfsgegevens"_s);
    EXPECT_EQ(shown[1].seconds, 5);
}

// ---- counters ----

struct TCounterCase {
    const char *name;
    const char *kind;
    int field;
    const char *stored; // before
    // Does two jobs: its value is the lowest number to issue, and its length is the width of the
    // result. Three blanks give "  1", six give "     1".
    const char *minimum;
    // 2 issues the number and stores the next one; 1 only reads, leaving the field as it was.
    int mode;
    // Empty when no number can be issued.
    const char *result;
    const char *after; // the field afterwards, trimmed
};

class CompanyCounterTest : public CompanyTest,
                           public ::testing::WithParamInterface<TCounterCase> { };

TEST_P(CompanyCounterTest, IssuesAndStores)
{
    const TCounterCase &c = GetParam();
    {
        // The inner block lets go of this table before the counter runs, so the test has no table
        // of its own open on BEDRF meanwhile.
        auto table = OpenTable(u"BEDRF"_s);
        table->SetFieldAndPost(c.field, QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(
        NextCompanySequenceNumber(nullptr, u"001"_s, QString::fromUtf8(c.minimum), c.mode, QString::fromUtf8(c.kind)), QString::fromUtf8(c.result));
    const QString after = StoredField(u"BEDRF"_s, 1, c.field);
    EXPECT_EQ(after.trimmed(), QString::fromUtf8(c.after));
    // Only a number that was really issued rewrites the field; in the other cases it still has the
    // text posted above, which is not right-aligned.
    if (c.mode == 2 && *c.result != 0) {
        EXPECT_EQ(after, QString::fromUtf8(c.after).rightJustified(10)); // right-aligned in the field's width
    }
    // The lock item was given back.
    auto locks = OpenTable(u"LOCKS"_s);
    // The record in LOCKS may remain; what counts is that field 2 is blank again in each of them.
    for (locks->First(); !locks->Eof(); locks->Next()) {
        EXPECT_TRUE(IsBlank(locks->GetFieldText(2))) << locks->GetFieldText(2).toStdString();
    }
}

// The last two rows fail for different reasons. 1000 needs four characters where the minimum text
// has three. 9999999999 fits its ten, but the next number, 10000000000, would need eleven in a
// field of ten. In both cases the stored number stays as it is.
INSTANTIATE_TEST_SUITE_P(Kinds, CompanyCounterTest,
    ::testing::Values(TCounterCase { "TakeOrder", "ORD", 10, "41", "      ", 2, "    41", "42" },
        TCounterCase { "ReadOnly", "ORD", 10, "41", "      ", 1, "    41", "41" },
        TCounterCase { "ZeroGivesOne", "FAK", 11, "0", "      ", 2, "     1", "2" },
        TCounterCase { "BlankGivesOne", "BVL", 104, "", "   ", 2, "  1", "2" },
        TCounterCase { "NegativeGivesOne", "TRO", 106, "-7", "    ", 2, "   1", "2" },
        TCounterCase { "MinimumWins", "ORD", 10, "41", "   500", 2, "   500", "501" },
        TCounterCase { "UnknownKindUsesField102", "XYZ", 102, "7", "  ", 2, " 7", "8" },
        TCounterCase { "FlorEcomExport", "FXO", 127, "12", "      ", 2, "    12", "13" },
        TCounterCase { "TooWideForTheMinimumText", "ORD", 10, "1000", "   ", 2, "", "1000" },
        TCounterCase { "FieldFull", "ORD", 10, "9999999999", "          ", 2, "", "9999999999" }),
    [](const ::testing::TestParamInfo<TCounterCase> &param) {
        // The name becomes part of the test's name, so it must be unique and made of letters,
        // digits or underscores.
        return std::string(param.param.name);
    });

TEST_F(CompanyTest, CounterWaitsForNoOneWhenItsLockItemIsHeld)
{
    const int otherWindow = 999000; // ids are handed out from 1
    // The lock item carries the company number, so a held item blocks the counters of that company
    // only.
    ASSERT_TRUE(LockTableItem(otherWindow, u"BEDRIJF:001"_s, kLockAcquire, false));
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, u"001"_s, u"      "_s, 2, u"ORD"_s), QString());
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 10).trimmed(), u"41"_s);
    EXPECT_TRUE(m_tableMessages.join(QLatin1Char('|')).contains(u"Druk op een toets"_s));
    // Another company's counter is not held up.
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, u"002"_s, u"      "_s, 2, u"ORD"_s), u"     1"_s);
    ASSERT_TRUE(LockTableItem(otherWindow, u"BEDRIJF:001"_s, kLockRelease, false));
    // The refused attempt above used up no number: 41 is still the next one.
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, u"001"_s, u"      "_s, 2, u"ORD"_s), u"    41"_s);
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, u"009"_s, u"      "_s, 2, u"ORD"_s), QString());
}

// ---- communication status flags ----

TEST_F(CompanyTest, StatusFlagsTakeTheirTwoPositions)
{
    // A stored text shorter than 105 characters is padded first.
    SetCommunicationStatusFlag(nullptr, u"001"_s, 3, true, true, true);
    QString flags = StoredField(u"BEDRF"_s, 1, 105);
    EXPECT_EQ(flags.size(), 105);
    // Flag n has two positions counted from 0, n and n + 50. For flag 3 these are 3 and 53.
    EXPECT_EQ(flags.mid(3, 1), u"J"_s);
    EXPECT_EQ(flags.mid(53, 1), u"J"_s);
    EXPECT_EQ(flags.count(QLatin1Char('J')), 2);
    ASSERT_FALSE(LoggedMessages().isEmpty());
    EXPECT_TRUE(LoggedMessages().last().endsWith(u"Er is een Florecom order ontvangen"_s));

    // Clearing only the pending alert keeps the status mark.
    SetCommunicationStatusFlag(nullptr, u"001"_s, 3, true, false, false);
    flags = StoredField(u"BEDRF"_s, 1, 105);
    EXPECT_EQ(flags.mid(3, 1), u"N"_s);
    EXPECT_EQ(flags.mid(53, 1), u"J"_s);
    // Position 53 still holds J and position 3 now holds N. So the first switch of the reader asks
    // for the second half, and the other switch for the first half.
    EXPECT_TRUE(GetCommunicationStatusFlag(nullptr, u"001"_s, 3, true, false));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 3, false, true));
    // With neither half asked for the answer is false, whatever is stored.
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 3, false, false));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 0, true, true));

    // The last flag reaches the last position; beyond it nothing changes.
    SetCommunicationStatusFlag(nullptr, u"001"_s, 49, false, true, true);
    // Flag 49 has its second position at 49 + 50 = 99.
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 105).mid(99, 1), u"J"_s);
    const QString before = StoredField(u"BEDRF"_s, 1, 105);
    // Flag 50 must be refused: its positions would be 50 and 100, and 50 already belongs to flag
    // 0.
    SetCommunicationStatusFlag(nullptr, u"001"_s, 50, true, true, true);
    SetCommunicationStatusFlag(nullptr, u"009"_s, 1, true, true, true);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 105), before);
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"009"_s, 1, true, true));
}

} // namespace
