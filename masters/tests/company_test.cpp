// The company record on real tables: the accessors' trimming, padding and
// defaults, a missing company, the finders, the counters under their lock
// item and the communication status flags.

#include "core/tables/locks_counters.h"
#include "masters/company.h"

#include <QDir>

#include <functional>

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class CompanyTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("BEDRF"),
            { { 1, S("001") }, { 2, S("  Kwekerij De Linde") }, { 3, S("Dorpsstraat 1") },
                { 4, S("2671 AB") }, { 5, S("Naaldwijk") }, { 6, S("0174-123456") },
                { 8, S("verkoop.afdeling.kwekerij@delinde.example.nl") }, { 10, S("41") },
                { 17, S("  /data/edi/uit  ") }, { 22, S("/data/edi/in/") }, { 23, S("1234") },
                { 25, S("5678") }, { 28, S(" 14 ") }, { 30, S("8712345000017") }, { 69, S("J") },
                { 81, S("9012") }, { 82, S("NL") }, { 85, S("2") }, { 96, S("3") },
                { 88, S("31-12-2023") }, { 103, S("X") }, { 110, S("3456") }, { 112, S("4") },
                { 119, S("J") }, { 121, S("J") }, { 126, S("J") } });
        AddRecord(S("BEDRF"),
            { { 1, S("002") }, { 2, S("Tweede bedrijf") }, { 19, S("VBA   ") }, { 23, S("1234") },
                { 30, S("8712345000017 ") } });
    }
};

TEST_F(CompanyTest, TextAccessorsPadTrimAndGiveEmptyForAMissingCompany)
{
    using Accessor = std::function<QString(const QString &)>;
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
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, S("FH    ")); },
            "1234  " },
        { "supplier VBA unpadded code",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, S("VBA")); },
            "5678  " },
        { "supplier VON",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, S("VON   ")); },
            "9012  " },
        { "supplier VRM",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, S("VRM   ")); },
            "3456  " },
        { "supplier other auction",
            [](const QString &c) { return GetCompanySupplierNumber(nullptr, c, S("XYZ   ")); },
            "" },
        { "reference other auction",
            [](const QString &c) {
                return GetCompanyAuctionOrderReference(nullptr, c, S("PLC   "));
            },
            "" },
        { "field 88 as ymd", [](const QString &c) { return GetCompanyField88Date(nullptr, c); },
            "20231231" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(S("001")), S(c.company001));
        EXPECT_EQ(c.get(S("009")), QString());
        // A number longer than the key never finds the company of its first
        // characters.
        EXPECT_EQ(c.get(S("0010")), QString());
    }
    EXPECT_TRUE(m_tableMessages.isEmpty()) << m_tableMessages.join(QLatin1Char('|')).toStdString();
}

TEST_F(CompanyTest, BlankFoldersGiveEmptyTextsNotTheRootFolder)
{
    EXPECT_EQ(GetCompanyEdiSendDir(nullptr, S("002")), QString());
    EXPECT_EQ(GetCompanyEdiReceiveDir(nullptr, S("002")), QString());
    EXPECT_EQ(GetCompanyEdiLogDir(nullptr, S("002")), QString());
}

TEST_F(CompanyTest, WindowsFoldersReadAsMissingAndAreReportedOnce)
{
    AddRecord(
        S("BEDRF"), { { 1, S("003") }, { 17, S("F:\\PLONIX\\EDI\\UIT\\") }, { 22, S("edi\\in") } });
    EXPECT_EQ(GetCompanyEdiSendDir(nullptr, S("003")), QString());
    EXPECT_EQ(GetCompanyEdiSendDir(nullptr, S("003")), QString());
    // A relative folder keeps its place, in Linux form.
    EXPECT_EQ(GetCompanyEdiReceiveDir(nullptr, S("003")), S("edi/in/"));
    const QStringList logged = LoggedMessages().filter(S("Windows-pad"));
    ASSERT_EQ(logged.size(), 1) << LoggedMessages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(logged[0].contains(S("bedrijf 003, veld 17")));
}

TEST_F(CompanyTest, DefaultsOfAuctionsFlagsCountsAndSwitches)
{
    QString auction;
    QString location;
    ASSERT_TRUE(GetCompanyDefaultAuction(nullptr, S("001"), auction, location));
    EXPECT_EQ(auction, S("FH    "));
    EXPECT_EQ(location, S("N"));
    ASSERT_TRUE(GetCompanyDefaultAuction(nullptr, S("002"), auction, location));
    EXPECT_EQ(auction, S("VBA   "));
    EXPECT_EQ(location, S("A"));
    EXPECT_FALSE(GetCompanyDefaultAuction(nullptr, S("009"), auction, location));
    EXPECT_TRUE(auction.isEmpty() && location.isEmpty());

    QString f68, f69, f103;
    ASSERT_TRUE(GetCompanyOrderFlags(nullptr, S("001"), f68, f69, f103));
    EXPECT_EQ(f68 + f69 + f103, S("NJN"));

    int first = -1, second = -1, third = -1;
    ASSERT_TRUE(GetDeliveryNoteCopyCounts(nullptr, S("001"), S("FH    "), first, second, third));
    EXPECT_EQ(std::vector<int>({ first, second, third }), std::vector<int>({ 2, 3, 0 }));
    ASSERT_TRUE(GetDeliveryNoteCopyCounts(nullptr, S("001"), S("VRM   "), first, second, third));
    EXPECT_EQ(first, 4);
    EXPECT_FALSE(GetDeliveryNoteCopyCounts(nullptr, S("001"), S("XYZ   "), first, second, third));
    EXPECT_EQ(first + second + third, 0);

    std::array<bool, 8> switches {};
    ASSERT_TRUE(GetCompanyOrderLineSwitches(nullptr, S("001"), switches));
    EXPECT_EQ(
        switches, (std::array<bool, 8> { true, false, true, false, false, false, false, true }));

    EXPECT_TRUE(AskDeliveryNotesPrintedOk(nullptr, S("001"))); // blank is not "N"
    EXPECT_FALSE(AskDeliveryNotesPrintedOk(nullptr, S("009")));
    EXPECT_EQ(GetMinimumDeliveryNoteStock(nullptr, S("001")), 0);

    TNawRecord naw;
    ASSERT_TRUE(GetCompanyAddressRecord(nullptr, S("001"), naw));
    EXPECT_EQ(naw.name, S("Kwekerij De Linde"));
    EXPECT_EQ(naw.postcode, S("2671 AB"));
    EXPECT_EQ(naw.countryCode, S("NL "));
    EXPECT_EQ(naw.telephone, S("0174-123456    "));
    EXPECT_EQ(naw.email, S("verkoop.afdeling.kwekerij@deli")); // cut to 30
}

TEST_F(CompanyTest, CallersTableGetsItsIndexBack)
{
    auto table = OpenTable(S("BEDRF"));
    table->SetIndexNr(0);
    EXPECT_EQ(GetCompanyName(table.get(), S("002")), S("Tweede bedrijf").leftJustified(40));
    EXPECT_EQ(table->SetIndexNr(0), 0);
    EXPECT_EQ(table->GetFieldPadded(1), S("002"));
}

TEST_F(CompanyTest, FindersAndTheNumberCheck)
{
    EXPECT_EQ(FindCompanyByEan(nullptr, S(" 8712345000017")), QString()); // leading blanks count
    EXPECT_EQ(FindCompanyByEan(nullptr, S("8712345000017   ")), S("001")); // the first in key order
    EXPECT_EQ(FindCompanyByEan(nullptr, S("   ")), QString());
    EXPECT_EQ(FindCompanyBySupplierNumber(nullptr, S("1234  ")), S("002")); // the last in key order
    EXPECT_EQ(FindCompanyBySupplierNumber(nullptr, S("1234")), QString()); // exact padded text
    EXPECT_EQ(FindCompanyBySupplierNumber(nullptr, S("      ")),
        QString()); // blank numbers match nothing
    EXPECT_FALSE(IsInvalidCompanyNumber(nullptr, S("002")));
    EXPECT_TRUE(IsInvalidCompanyNumber(nullptr, S("   ")));
    EXPECT_TRUE(IsInvalidCompanyNumber(nullptr, S("003")));
    EXPECT_EQ(InvalidCompanyNumberMessage(S("003"), 7),
        S("Waarde voor Bedrijfsnummer 003 is ongeldig, aangetroffen op regel 7"));
}

TEST_F(CompanyTest, StockImportFileIsCheckedAndReported)
{
    const QString folder = m_dir.Root() + S("/Import/");
    QDir().mkpath(folder);
    QFile(folder + S("voorraad.txt")).open(QIODevice::WriteOnly);
    AddRecord(S("BEDRF"), { { 1, S("003") }, { 70, folder + S("VOORRAAD.TXT") } });
    AddRecord(S("BEDRF"), { { 1, S("004") }, { 70, folder + S("weg.txt") } });

    QString file;
    EXPECT_TRUE(
        GetStockImportFile(nullptr, S("003"), file, true, true)); // found without regard to case
    EXPECT_FALSE(GetStockImportFile(nullptr, S("004"), file, true, true));
    EXPECT_EQ(file, folder + S("weg.txt"));
    EXPECT_TRUE(GetStockImportFile(nullptr, S("004"), file, true, false));
    EXPECT_FALSE(GetStockImportFile(nullptr, S("001"), file, true, false));
    EXPECT_FALSE(GetStockImportFile(nullptr, S("001"), file, false, false));
    const QString stored = folder + S("VOORRAAD.TXT");
    EXPECT_EQ(GetStockImportFileRaw(nullptr, S("003")), stored.leftJustified(120));

    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_EQ(
        shown[0].text, S("Voorraad importbestand ") + folder + S("weg.txt niet aangetroffen"));
    EXPECT_EQ(shown[1].kind, 2);
    EXPECT_EQ(
        shown[1].text, S("Voorraad importbestand niet opgegeven in stambestand bedrijfsgegevens"));
    EXPECT_EQ(shown[1].seconds, 5);
}

// ---- counters ----

struct TCounterCase {
    const char *name;
    const char *kind;
    int field;
    const char *stored; // before
    const char *minimum;
    int mode;
    const char *result;
    const char *after; // the field afterwards, trimmed
};

class CompanyCounterTest : public CompanyTest,
                           public ::testing::WithParamInterface<TCounterCase> { };

TEST_P(CompanyCounterTest, IssuesAndStores)
{
    const TCounterCase &c = GetParam();
    {
        auto table = OpenTable(S("BEDRF"));
        table->SetFieldAndPost(c.field, S(c.stored));
    }
    EXPECT_EQ(
        NextCompanySequenceNumber(nullptr, S("001"), S(c.minimum), c.mode, S(c.kind)), S(c.result));
    const QString after = StoredField(S("BEDRF"), 1, c.field);
    EXPECT_EQ(after.trimmed(), S(c.after));
    if (c.mode == 2 && *c.result != 0) {
        EXPECT_EQ(after, S(c.after).rightJustified(10)); // right-aligned in the field's width
    }
    // The lock item was given back.
    auto locks = OpenTable(S("LOCKS"));
    for (locks->First(); !locks->Eof(); locks->Next()) {
        EXPECT_TRUE(IsBlank(locks->GetFieldText(2))) << locks->GetFieldText(2).toStdString();
    }
}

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
        return std::string(param.param.name);
    });

TEST_F(CompanyTest, CounterWaitsForNoOneWhenItsLockItemIsHeld)
{
    const int otherWindow = 999000; // ids are handed out from 1
    ASSERT_TRUE(LockTableItem(otherWindow, S("BEDRIJF:001"), kLockAcquire, false));
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, S("001"), S("      "), 2, S("ORD")), QString());
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 10).trimmed(), S("41"));
    EXPECT_TRUE(m_tableMessages.join(QLatin1Char('|')).contains(S("Druk op een toets")));
    // Another company's counter is not held up.
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, S("002"), S("      "), 2, S("ORD")), S("     1"));
    ASSERT_TRUE(LockTableItem(otherWindow, S("BEDRIJF:001"), kLockRelease, false));
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, S("001"), S("      "), 2, S("ORD")), S("    41"));
    EXPECT_EQ(NextCompanySequenceNumber(nullptr, S("009"), S("      "), 2, S("ORD")), QString());
}

// ---- communication status flags ----

TEST_F(CompanyTest, StatusFlagsTakeTheirTwoPositions)
{
    // A stored text shorter than 105 characters is padded first.
    SetCommunicationStatusFlag(nullptr, S("001"), 3, true, true, true);
    QString flags = StoredField(S("BEDRF"), 1, 105);
    EXPECT_EQ(flags.size(), 105);
    EXPECT_EQ(flags.mid(3, 1), S("J"));
    EXPECT_EQ(flags.mid(53, 1), S("J"));
    EXPECT_EQ(flags.count(QLatin1Char('J')), 2);
    ASSERT_FALSE(LoggedMessages().isEmpty());
    EXPECT_TRUE(LoggedMessages().last().endsWith(S("Er is een Florecom order ontvangen")));

    // Clearing only the pending alert keeps the status mark.
    SetCommunicationStatusFlag(nullptr, S("001"), 3, true, false, false);
    flags = StoredField(S("BEDRF"), 1, 105);
    EXPECT_EQ(flags.mid(3, 1), S("N"));
    EXPECT_EQ(flags.mid(53, 1), S("J"));
    EXPECT_TRUE(GetCommunicationStatusFlag(nullptr, S("001"), 3, true, false));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, S("001"), 3, false, true));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, S("001"), 3, false, false));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, S("001"), 0, true, true));

    // The last flag reaches the last position; beyond it nothing changes.
    SetCommunicationStatusFlag(nullptr, S("001"), 49, false, true, true);
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 105).mid(99, 1), S("J"));
    const QString before = StoredField(S("BEDRF"), 1, 105);
    SetCommunicationStatusFlag(nullptr, S("001"), 50, true, true, true);
    SetCommunicationStatusFlag(nullptr, S("009"), 1, true, true, true);
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 105), before);
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, S("009"), 1, true, true));
}

} // namespace
