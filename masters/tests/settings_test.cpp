// The package switches and the system settings on real tables: the one
// record, an empty or missing table, padding and trimming, the typed
// defaults and warnings, the message counters, the EDI test switches and the
// search-window row counts in the data dictionary.

#include "core/tables/dictionary.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "platform/dbase/dbase_error.h"

#include <functional>

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class PackageSwitchesTest : public MastersTest { };

TEST_F(PackageSwitchesTest, EmptyTableReadsOffAndIsNotWritten)
{
    EXPECT_EQ(GetPackageSetting(nullptr, 10), QString());
    SetPackageSetting(nullptr, 10, S("J"));
    EXPECT_TRUE(OpenTable(S("PAKKET"))->IsEmpty());
    EXPECT_FALSE(IsPackageSwitchOn(nullptr, 10));
    EXPECT_TRUE(m_tableMessages.isEmpty());
}

TEST_F(PackageSwitchesTest, SwitchesOfTheFirstRecord)
{
    AddRecord(S("PAKKET"), { { 1, S("J") }, { 49, S("j") }, { 62, S("N") } });
    AddRecord(S("PAKKET"), { { 2, S("J") } }); // a second record is never read
    EXPECT_EQ(GetPackageSetting(nullptr, 1), S("J"));
    EXPECT_EQ(GetPackageSetting(nullptr, 2), S(" "));
    EXPECT_FALSE(IsPackageSwitchOn(nullptr, 49)); // lower case is off
    EXPECT_EQ(GetPackageSetting(nullptr, 70), QString()); // beyond the 62 fields

    auto table = OpenTable(S("PAKKET"));
    table->Last();
    SetPackageSetting(table.get(), 10, S("J"));
    EXPECT_TRUE(PackageSwitch10);
    EXPECT_EQ(table->RecNo(), 1u); // the caller's table stands on the first record
    EXPECT_EQ(StoredField(S("PAKKET"), 1, 10), S("J"));
    EXPECT_EQ(StoredField(S("PAKKET"), 2, 10), S(" "));
    SetPackageSetting(nullptr, 10, S("N"));
    EXPECT_FALSE(PackageSwitch10);
    EXPECT_THROW(SetPackageSetting(nullptr, 63, S("J")), plonix::dbase::DbaseError);
}

class SystemSettingsTest : public MastersTest {
protected:
    void Set(int field, const char *text) { SetSystemSetting(nullptr, field, S(text)); }
};

TEST_F(SystemSettingsTest, GenericReadsAndWrites)
{
    Set(20, "H");
    Set(30, "FH    N");
    EXPECT_EQ(GetFaxResolution(nullptr), S("H  ")); // three wide, padded
    EXPECT_EQ(GetSystemSetting(nullptr, 30), S("FH    N"));
    EXPECT_EQ(GetDefaultAuctionCentre(nullptr), S("FH    N"));
    EXPECT_EQ(GetSystemSetting(nullptr, 136), QString());

    QStringList list { S("stale") };
    static constexpr int kFields[] = { 30, 20, 200 };
    GetSystemSettingsList(nullptr, list, kFields);
    EXPECT_EQ(list, QStringList({ S("FH    N"), S("H  "), QString() }));

    // The caller's table gets its index back and stands on the record.
    auto table = OpenTable(S("INSTEL"));
    SetSystemSetting(table.get(), 27, S("002"));
    EXPECT_EQ(GetDefaultCompanyNumber(table.get(), S("001")), S("002"));
    EXPECT_EQ(table->RecNo(), 1u);
    EXPECT_THROW(SetSystemSetting(nullptr, 136, S("x")), plonix::dbase::DbaseError);
}

TEST_F(SystemSettingsTest, EmptyOrMissingTableReadsAsNothing)
{
    RemoveAllRecords(S("INSTEL"));
    Set(27, "002");
    EXPECT_TRUE(OpenTable(S("INSTEL"))->IsEmpty());
    EXPECT_EQ(GetDefaultCompanyNumber(nullptr, S("001")), S("001"));
    bool s33 = true, s34 = true, s13 = true;
    EXPECT_TRUE(GetDayStatementPrintSwitches(nullptr, s33, s34, s13));
    EXPECT_FALSE(s33 || s34 || s13);
    EXPECT_EQ(
        GetStickerPreferenceCodes(nullptr), S("       ")); // callers take characters by position

    ASSERT_TRUE(QFile::remove(m_dir.FilePath(S("INSTEL.DBF"))));
    EXPECT_FALSE(GetDayStatementPrintSwitches(nullptr, s33, s34, s13));
    EXPECT_EQ(GetSystemSetting(nullptr, 27), QString());
    Set(27, "002"); // writes nothing and raises nothing
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, 1), QString());
    EXPECT_FALSE(m_tableMessages.isEmpty()); // the table layer said the file is missing
}

TEST_F(SystemSettingsTest, DefaultCompanyNeedsTwentySevenFields)
{
    // An INSTEL of an older installation with 26 fields.
    RemoveAllRecords(S("INSTEL"));
    {
        plonix::dbase::TableDefinition definition;
        for (int i = 1; i <= 26; ++i) {
            definition.fields.push_back({ QStringLiteral("F%1").arg(i), 'C', 3, 0 });
        }
        ASSERT_TRUE(QFile::remove(m_dir.FilePath(S("INSTEL.DBF"))));
        plonix::dbase::DbfTable::Create(m_dir.FilePath(S("INSTEL.DBF")), definition, false);
    }
    AddRecord(S("INSTEL"), { { 26, S("005") } });
    EXPECT_EQ(GetDefaultCompanyNumber(nullptr, S("001")), S("001"));
}

TEST_F(SystemSettingsTest, TypedDefaults)
{
    using Check = std::function<bool()>;
    const struct {
        const char *name;
        int field;
        const char *value;
        Check check;
    } cases[] = {
        { "order-line import on when blank", 87, "", [] { return IsOrderLineImportOn(nullptr); } },
        { "order-line import off for N", 87, "N", [] { return !IsOrderLineImportOn(nullptr); } },
        { "product import on unless N", 88, "J",
            [] { return IsProductRelationImportOn(nullptr); } },
        { "cart check off when blank", 78, "", [] { return !IsCartCapacityCheckOn(nullptr); } },
        { "cart check on for J", 78, "J", [] { return IsCartCapacityCheckOn(nullptr); } },
        { "switch 110 off unless J", 110, "", [] { return IsSystemSwitch110Off(nullptr); } },
        { "switch 110 on for J", 110, "J", [] { return !IsSystemSwitch110Off(nullptr); } },
        { "passive FTP", 107, "J",
            [] { return IsMaintenanceFtpPassive(nullptr) && !IsFlorEcomFtpPassive(nullptr); } },
        { "quote version default", 135, "",
            [] { return GetQuotesMessageVersion(nullptr) == S("132"); } },
        { "quote version set", 135, "133",
            [] { return GetQuotesMessageVersion(nullptr) == S("133"); } },
        { "photo folder trimmed", 52, "  /data/fotos/  ",
            [] { return GetPhotoDir(nullptr) == S("/data/fotos/"); } },
        { "row count", 53, " 12", [] { return GetOrderWindowRowCount(nullptr) == 12; } },
        { "row count not numeric", 53, "abc", [] { return GetOrderWindowRowCount(nullptr) == 0; } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.field, c.value);
        EXPECT_TRUE(c.check());
    }

    Set(112, "  kweker ");
    Set(117, "M");
    const TSmsSettings sms = GetSmsSettings(nullptr);
    EXPECT_EQ(sms.user, S("  kweker"));
    EXPECT_EQ(sms.provider, S("M  "));

    Set(100, "N");
    bool r100 = true, r101 = false;
    GetOrderResponseSwitches(nullptr, r100, r101);
    EXPECT_FALSE(r100);
    EXPECT_TRUE(r101);

    MarkAuctionNumberConversionDone(nullptr);
    EXPECT_EQ(GetSystemSetting(nullptr, 109), S("J"));
}

TEST_F(SystemSettingsTest, FreeShelvesNeedANumber)
{
    const struct {
        const char *stored;
        bool ok;
        int value;
    } cases[] = { { "99", true, 99 }, { "  3", true, 3 }, { "", false, 0 }, { "abc", false, 0 },
        { "3x", false, 0 }, { "2.5", true, 3 }, { "-1", true, -1 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        Set(54, c.stored);
        Set(125, c.stored);
        int value = -99;
        EXPECT_EQ(GetFreeShelvesPerCartFH(nullptr, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(GetFreeShelvesPerCartVRM(nullptr, value), c.ok);
        EXPECT_FALSE(GetFreeShelvesPerCartVBA(nullptr, value));
    }
}

TEST_F(SystemSettingsTest, VatWarningsOnEveryBlankRead)
{
    QStringList tariffs;
    GetPackagingVatTariffs(nullptr, tariffs);
    GetProductVatTariff(nullptr);
    GetProductVatTariff(nullptr);
    Set(4, "L");
    Set(47, "H");
    GetPackagingVatTariffs(nullptr, tariffs);
    EXPECT_EQ(tariffs, QStringList({ S("   "), S("L  "), S("   ") })); // fields 2, 4, 3
    EXPECT_EQ(GetLevyVatTariff(nullptr), S("H  "));
    GetRelationVatGroupDefault(nullptr);

    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    QStringList texts;
    for (const auto &item : shown) {
        EXPECT_EQ(item.kind, 2);
        texts.append(item.text);
    }
    EXPECT_EQ(texts,
        QStringList(
            { S("Fust BTW-tarieven in de systeeminstellingen zijn niet allemaal ingesteld."),
                S("Producten BTW-tarief in de systeeminstellingen is niet ingesteld."),
                S("Producten BTW-tarief in de systeeminstellingen is niet ingesteld."),
                S("BTW-groep relaties in de systeeminstellingen is niet ingesteld.") }));
}

struct TSystemCounterCase {
    const char *name;
    int kind;
    int field; // 0: none
    const char *stored;
    const char *result;
    const char *after;
};

class SystemCounterTest : public SystemSettingsTest,
                          public ::testing::WithParamInterface<TSystemCounterCase> { };

TEST_P(SystemCounterTest, IssuesTheNumberAndStoresTheNext)
{
    const TSystemCounterCase &c = GetParam();
    for (int field : { 7, 12, 14, 49, 60, 130 }) {
        Set(field, "5");
    }
    if (c.field != 0) {
        Set(c.field, c.stored);
    }
    const QString before = StoredField(S("INSTEL"), 1, 7) + StoredField(S("INSTEL"), 1, 12);
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, c.kind), S(c.result));
    if (c.field != 0) {
        EXPECT_EQ(GetSystemSetting(nullptr, c.field), S(c.after));
    } else {
        EXPECT_EQ(StoredField(S("INSTEL"), 1, 7) + StoredField(S("INSTEL"), 1, 12), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SystemCounterTest,
    ::testing::Values(
        TSystemCounterCase { "OrderResponse", 1, 12, "41", "        41", "        42" },
        TSystemCounterCase { "DeliveryNoteFile", 3, 7, "0", "         1", "         2" },
        TSystemCounterCase { "Blank", 4, 14, "", "         1", "         2" },
        TSystemCounterCase { "Negative", 8, 49, "-3", "         1", "         2" },
        TSystemCounterCase { "Mailbox", 9, 60, "9", "         9", "        10" },
        TSystemCounterCase { "Clockt", 10, 130, "100", "       100", "       101" },
        TSystemCounterCase { "Full", 1, 12, "9999999999", "", "9999999999" },
        TSystemCounterCase { "KindTwo", 2, 0, "", "", "" },
        TSystemCounterCase { "KindFive", 5, 0, "", "", "" }),
    [](const ::testing::TestParamInfo<TSystemCounterCase> &param) {
        return std::string(param.param.name);
    });

TEST_F(SystemSettingsTest, CounterOfAnEmptyTableStartsAtOneAndALockedRecordFails)
{
    RemoveAllRecords(S("INSTEL"));
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, 3), S("         1"));
    EXPECT_EQ(GetSystemSetting(nullptr, 7), S("         2"));

    // Another workstation holds the record: the plain edit fails at once.
    auto other = OpenTable(S("INSTEL"));
    other->Edit();
    EXPECT_THROW(NextSystemSequenceNumber(nullptr, 3), plonix::dbase::DbaseError);
    other->Cancel();
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, 3), S("         2"));
}

TEST_F(SystemSettingsTest, EdiTestSwitches)
{
    EXPECT_FALSE(IsEdiTestMode(nullptr, nullptr, 3));
    Set(17, "J");
    Set(18, "J");
    EXPECT_TRUE(IsEdiTestMode(nullptr, nullptr, 3));
    EXPECT_TRUE(IsEdiTestMode(nullptr, nullptr, 4));
    for (int kind : { 0, 1, 2, 5, 6, 7 }) {
        EXPECT_FALSE(IsEdiTestMode(nullptr, nullptr, kind)) << kind;
    }
    RemoveAllRecords(S("INSTEL"));
    EXPECT_FALSE(IsEdiTestMode(nullptr, nullptr, 3));
}

TEST_F(SystemSettingsTest, SearchWindowRowCountsGoIntoTheDictionary)
{
    // The index records of the four tables, 20 rows each: added where the
    // dictionary does not define the table (yet), set where it does.
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    ASSERT_TRUE(ok);
    for (const char *name : { "ORDER", "RELATIE", "PROD", "FUST" }) {
        if (SeekDictionary(S(name), S("I001"))) {
            TheDictionaryTable->Edit();
        } else {
            TheDictionaryTable->Append();
            TheDictionaryTable->SetFieldText(kDbfsBestNaam, S(name));
            TheDictionaryTable->SetFieldText(kDbfsSrtRec, S("I001"));
        }
        TheDictionaryTable->SetFieldText(kDbfsVeldLengte, S(" 20"));
        TheDictionaryTable->Post();
    }
    auto rows = [](const char *name) {
        SeekDictionary(S(name), S("I001"));
        return TheDictionaryTable->GetFieldPadded(kDbfsVeldLengte);
    };

    Set(120, "61");
    Set(121, "60");
    Set(122, "-4");
    ApplySearchWindowRowCounts();
    EXPECT_EQ(GetSystemSetting(nullptr, 119), S(" 15")); // blank becomes 15
    EXPECT_EQ(rows("ORDER"), S(" 15"));
    EXPECT_EQ(rows("RELATIE"), S(" 20")); // above 60: unchanged
    EXPECT_EQ(rows("PROD"), S(" 60"));
    EXPECT_EQ(rows("FUST"), S(" 20"));
    EXPECT_EQ(GetSystemSetting(nullptr, 122), S("-4 "));
}

} // namespace
