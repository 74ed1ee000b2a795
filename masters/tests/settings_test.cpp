// The package switches and the system settings on real tables: the one
// record, an empty or missing table, padding and trimming, the typed
// defaults and warnings, the message counters, the EDI test switches and the
// search-window row counts in the data dictionary; the reads that share one
// handle of the settings and the company table.

#include "core/tables/dictionary.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "platform/dbase/dbase_error.h"

#include "testing/open_counter.h"

#include <functional>
#include <map>

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

class PackageSwitchesTest : public MastersTest { };

TEST_F(PackageSwitchesTest, EmptyTableReadsOffAndIsNotWritten)
{
    EXPECT_EQ(GetPackageSetting(nullptr, 10), QString());
    // A write needs an existing record: on the empty table it neither appends one nor raises, and
    // the two checks after it show the table still empty and the switch still off.
    SetPackageSetting(nullptr, 10, u"J"_s);
    EXPECT_TRUE(OpenTable(u"PAKKET"_s)->IsEmpty());
    EXPECT_FALSE(IsPackageSwitchOn(nullptr, 10));
    EXPECT_TRUE(m_tableMessages.isEmpty());
}

TEST_F(PackageSwitchesTest, SwitchesOfTheFirstRecord)
{
    // Field 62 is the last one of the table, so the record covers both ends of the range, and
    // field 49 holds a lower-case j to show that only the capital counts.
    AddRecord(u"PAKKET"_s, { { 1, u"J"_s }, { 49, u"j"_s }, { 62, u"N"_s } });
    AddRecord(u"PAKKET"_s, { { 2, u"J"_s } }); // a second record is never read
    EXPECT_EQ(GetPackageSetting(nullptr, 1), u"J"_s);
    // Record 2 holds J here and record 1 holds nothing, so the single space proves which record
    // was read. A blank field comes back padded, while a field number past the end gives an empty
    // string.
    EXPECT_EQ(GetPackageSetting(nullptr, 2), u" "_s);
    EXPECT_FALSE(IsPackageSwitchOn(nullptr, 49)); // lower case is off
    EXPECT_EQ(GetPackageSetting(nullptr, 70), QString()); // beyond the 62 fields

    auto table = OpenTable(u"PAKKET"_s);
    // The handle is moved to record 2 first, so the write has to go back to record 1 by itself;
    // the checks on both stored records would otherwise not tell the two apart.
    table->Last();
    SetPackageSetting(table.get(), 10, u"J"_s);
    // The global follows the write at once, in both directions: on after J here, off after the N
    // written below through a handle of the function's own.
    EXPECT_TRUE(PackageSwitch10);
    EXPECT_EQ(table->RecNo(), 1u); // the caller's table stands on the first record
    EXPECT_EQ(StoredField(u"PAKKET"_s, 1, 10), u"J"_s);
    EXPECT_EQ(StoredField(u"PAKKET"_s, 2, 10), u" "_s);
    SetPackageSetting(nullptr, 10, u"N"_s);
    EXPECT_FALSE(PackageSwitch10);
    // Reading past the last field is quiet, but writing there raises, so a wrong field number
    // cannot lose a value unnoticed.
    EXPECT_THROW(SetPackageSetting(nullptr, 63, u"J"_s), plonix::dbase::DbaseError);
}

class SystemSettingsTest : public MastersTest {
protected:
    // Passes no table, so that the setting function has to find its own handle; the text is stored
    // padded to the width of the field.
    void Set(int field, const char *text) { SetSystemSetting(nullptr, field, QString::fromUtf8(text)); }
};

TEST_F(SystemSettingsTest, GenericReadsAndWrites)
{
    Set(20, "H");
    Set(30, "FH    N");
    EXPECT_EQ(GetFaxResolution(nullptr), u"H  "_s); // three wide, padded
    EXPECT_EQ(GetSystemSetting(nullptr, 30), u"FH    N"_s);
    EXPECT_EQ(GetDefaultAuctionCentre(nullptr), u"FH    N"_s);
    // Field 136 lies past the end of the table: a read gives an empty string, and the write at the
    // end of this test raises.
    EXPECT_EQ(GetSystemSetting(nullptr, 136), QString());

    // The stale entry must be gone afterwards: the list is replaced, not appended to. Its order
    // follows the requested numbers, 30 before 20, and the unknown field 200 still takes a place,
    // so callers can index the result by their own request.
    QStringList list { u"stale"_s };
    static constexpr int kFields[] = { 30, 20, 200 };
    GetSystemSettingsList(nullptr, list, kFields);
    EXPECT_EQ(list, QStringList({ u"FH    N"_s, u"H  "_s, QString() }));

    // The caller's table gets its index back and stands on the record.
    auto table = OpenTable(u"INSTEL"_s);
    SetSystemSetting(table.get(), 27, u"002"_s);
    // The second argument is the fallback. It differs from the stored 002, so the result can only
    // come from the record.
    EXPECT_EQ(GetDefaultCompanyNumber(table.get(), u"001"_s), u"002"_s);
    EXPECT_EQ(table->RecNo(), 1u);
    EXPECT_THROW(SetSystemSetting(nullptr, 136, u"x"_s), plonix::dbase::DbaseError);
}

TEST_F(SystemSettingsTest, EmptyOrMissingTableReadsAsNothing)
{
    RemoveAllRecords(u"INSTEL"_s);
    // A plain setting does not create the record, unlike the sequence counters, which do so on an
    // empty table.
    Set(27, "002");
    EXPECT_TRUE(OpenTable(u"INSTEL"_s)->IsEmpty());
    EXPECT_EQ(GetDefaultCompanyNumber(nullptr, u"001"_s), u"001"_s);
    // All three start as true, so the false values below show that the function sets its outputs
    // even when there is no record to read.
    bool s33 = true, s34 = true, s13 = true;
    // The return value tells whether the table could be used, not whether it holds a record: true
    // for the empty table here, false once the file is removed below.
    EXPECT_TRUE(GetDayStatementPrintSwitches(nullptr, s33, s34, s13));
    EXPECT_FALSE(s33 || s34 || s13);
    EXPECT_EQ(
        GetStickerPreferenceCodes(nullptr), u"       "_s); // callers take characters by position

    ASSERT_TRUE(QFile::remove(m_dir.FilePath(u"INSTEL.DBF"_s)));
    EXPECT_FALSE(GetDayStatementPrintSwitches(nullptr, s33, s34, s13));
    EXPECT_EQ(GetSystemSetting(nullptr, 27), QString());
    Set(27, "002"); // writes nothing and raises nothing
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, 1), QString());
    EXPECT_FALSE(m_tableMessages.isEmpty()); // the table layer said the file is missing
}

// The company number sits in field 27, so a shorter table must lead to the fallback instead of an
// error or a neighbouring field.
TEST_F(SystemSettingsTest, DefaultCompanyNeedsTwentySevenFields)
{
    // An INSTEL of an older installation with 26 fields.
    RemoveAllRecords(u"INSTEL"_s);
    {
        plonix::dbase::TableDefinition definition;
        for (int i = 1; i <= 26; ++i) {
            definition.fields.push_back({ QStringLiteral("F%1").arg(i), 'C', 3, 0 });
        }
        // The existing file is removed before a new one with the short structure is created under
        // the same name.
        ASSERT_TRUE(QFile::remove(m_dir.FilePath(u"INSTEL.DBF"_s)));
        plonix::dbase::DbfTable::Create(m_dir.FilePath(u"INSTEL.DBF"_s), definition, false);
    }
    // The last field that does exist gets 005, so a read that slipped one field back would show up
    // as 005 instead of the fallback 001.
    AddRecord(u"INSTEL"_s, { { 26, u"005"_s } });
    EXPECT_EQ(GetDefaultCompanyNumber(nullptr, u"001"_s), u"001"_s);
}

TEST_F(SystemSettingsTest, TypedDefaults)
{
    using Check = std::function<bool()>;
    // Each check returns true when the expectation holds, so the expectations of "off" are negated
    // inside the lambda. A blank value does not mean the same everywhere: field 87 blank is on,
    // field 78 blank is off.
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
            [] { return GetQuotesMessageVersion(nullptr) == u"132"_s; } },
        { "quote version set", 135, "133",
            [] { return GetQuotesMessageVersion(nullptr) == u"133"_s; } },
        { "photo folder trimmed", 52, "  /data/fotos/  ",
            [] { return GetPhotoDir(nullptr) == u"/data/fotos/"_s; } },
        { "row count", 53, " 12", [] { return GetOrderWindowRowCount(nullptr) == 12; } },
        { "row count not numeric", 53, "abc", [] { return GetOrderWindowRowCount(nullptr) == 0; } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is kept between the cases, so a case must set the field it depends on; the
        // passive FTP case also relies on the FlorEcom switch not being set by an earlier one.
        Set(c.field, c.value);
        EXPECT_TRUE(c.check());
    }

    // The user loses only its trailing spaces and keeps the two leading ones, while the provider
    // keeps the padding to three characters.
    Set(112, "  kweker ");
    Set(117, "M");
    const TSmsSettings sms = GetSmsSettings(nullptr);
    EXPECT_EQ(sms.user, u"  kweker"_s);
    EXPECT_EQ(sms.provider, u"M  "_s);

    Set(100, "N");
    // Both variables start opposite to the expected result, so neither check can pass on an
    // untouched value: N in field 100 gives false, the blank field 101 gives true.
    bool r100 = true, r101 = false;
    GetOrderResponseSwitches(nullptr, r100, r101);
    EXPECT_FALSE(r100);
    EXPECT_TRUE(r101);

    MarkAuctionNumberConversionDone(nullptr);
    EXPECT_EQ(GetSystemSetting(nullptr, 109), u"J"_s);
}

TEST_F(SystemSettingsTest, FreeShelvesNeedANumber)
{
    // The whole text must be a number: "3x" is refused although it starts with a digit. A fraction
    // is rounded, 2.5 to 3, and a negative number is accepted as it stands.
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
        // The start value -99 occurs in no case, so the 0 expected for blank and unreadable text
        // must have been set by the function.
        int value = -99;
        EXPECT_EQ(GetFreeShelvesPerCartFH(nullptr, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(GetFreeShelvesPerCartVRM(nullptr, value), c.ok);
        // Only fields 54 and 125 are filled, so the VBA read fails in every case, also when the
        // other two succeed.
        EXPECT_FALSE(GetFreeShelvesPerCartVBA(nullptr, value));
    }
}

TEST_F(SystemSettingsTest, VatWarningsOnEveryBlankRead)
{
    QStringList tariffs;
    // All three packaging fields are blank, yet the call gives one message, not one for each
    // field.
    GetPackagingVatTariffs(nullptr, tariffs);
    GetProductVatTariff(nullptr);
    // The same read is done twice on purpose: the warning is repeated on each call, so the
    // expected list below holds the product text two times.
    GetProductVatTariff(nullptr);
    Set(4, "L");
    Set(47, "H");
    // With field 4 filled this second call adds no message, and the list holds three entries again
    // instead of six.
    GetPackagingVatTariffs(nullptr, tariffs);
    EXPECT_EQ(tariffs, QStringList({ u"   "_s, u"L  "_s, u"   "_s })); // fields 2, 4, 3
    EXPECT_EQ(GetLevyVatTariff(nullptr), u"H  "_s);
    GetRelationVatGroupDefault(nullptr);

    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    QStringList texts;
    for (const auto &item : shown) {
        EXPECT_EQ(item.kind, 2);
        texts.append(item.text);
    }
    EXPECT_EQ(texts,
        QStringList(
            { u"Fust BTW-tarieven in de systeeminstellingen zijn niet allemaal ingesteld."_s,
                u"Producten BTW-tarief in de systeeminstellingen is niet ingesteld."_s,
                u"Producten BTW-tarief in de systeeminstellingen is niet ingesteld."_s,
                u"BTW-groep relaties in de systeeminstellingen is niet ingesteld."_s }));
}

// One counter case: the kind asked for, the INSTEL field behind it with its text before and after
// the call, and the number issued. The name becomes part of the test name.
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
    // Every counter field starts at 5, so a kind that used the wrong field would issue 5 instead
    // of the number expected from its own field.
    for (int field : { 7, 12, 14, 49, 60, 130 }) {
        Set(field, "5");
    }
    if (c.field != 0) {
        Set(c.field, c.stored);
    }
    // For the kinds without a counter no field can be named to check, so the joined text of fields
    // 7 and 12 is compared before and after.
    const QString before = StoredField(u"INSTEL"_s, 1, 7) + StoredField(u"INSTEL"_s, 1, 12);
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, c.kind), QString::fromUtf8(c.result));
    if (c.field != 0) {
        EXPECT_EQ(GetSystemSetting(nullptr, c.field), QString::fromUtf8(c.after));
    } else {
        EXPECT_EQ(StoredField(u"INSTEL"_s, 1, 7) + StoredField(u"INSTEL"_s, 1, 12), before);
    }
}

// Numbers are ten wide and right-aligned. Anything below 1 counts as 1: "0", blank and "-3" all
// issue 1 and store 2. At 9999999999 the next number would need eleven digits, so nothing is
// issued and the stored value stays.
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
    RemoveAllRecords(u"INSTEL"_s);
    // The counter adds the missing record itself: it issues 1 and leaves 2 in field 7, ready for
    // the next call.
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, 3), u"         1"_s);
    EXPECT_EQ(GetSystemSetting(nullptr, 7), u"         2"_s);

    // Another workstation holds the record: the plain edit fails at once.
    auto other = OpenTable(u"INSTEL"_s);
    other->Edit();
    EXPECT_THROW(NextSystemSequenceNumber(nullptr, 3), plonix::dbase::DbaseError);
    other->Cancel();
    // The failed call used up no number: once the other handle lets go, the 2 stored before it is
    // issued.
    EXPECT_EQ(NextSystemSequenceNumber(nullptr, 3), u"         2"_s);
}

TEST_F(SystemSettingsTest, EdiTestSwitches)
{
    EXPECT_FALSE(IsEdiTestMode(nullptr, nullptr, 3));
    Set(17, "J");
    Set(18, "J");
    EXPECT_TRUE(IsEdiTestMode(nullptr, nullptr, 3));
    EXPECT_TRUE(IsEdiTestMode(nullptr, nullptr, 4));
    // Both switches are still J here, so these kinds are off because they have no test switch, not
    // because a field is blank.
    for (int kind : { 0, 1, 2, 5, 6, 7 }) {
        EXPECT_FALSE(IsEdiTestMode(nullptr, nullptr, kind)) << kind;
    }
    RemoveAllRecords(u"INSTEL"_s);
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
        // A successful seek leaves the dictionary table on the index record, which is then edited;
        // otherwise a new one is appended with its table name and record kind filled in.
        if (SeekDictionary(QString::fromUtf8(name), u"I001"_s)) {
            TheDictionaryTable->Edit();
        } else {
            TheDictionaryTable->Append();
            TheDictionaryTable->SetFieldText(kDbfsBestNaam, QString::fromUtf8(name));
            TheDictionaryTable->SetFieldText(kDbfsSrtRec, u"I001"_s);
        }
        TheDictionaryTable->SetFieldText(kDbfsVeldLengte, u" 20"_s);
        TheDictionaryTable->Post();
    }
    // The seek is made for its side effect, placing the global dictionary table on the record
    // whose length column holds the row count.
    auto rows = [](const char *name) {
        SeekDictionary(QString::fromUtf8(name), u"I001"_s);
        return TheDictionaryTable->GetFieldPadded(kDbfsVeldLengte);
    };

    // Field 119 is left blank and the other three test the limits: 61 is just too high, 60 is just
    // allowed, and -4 is refused. Refused values leave the 20 rows set above.
    Set(120, "61");
    Set(121, "60");
    Set(122, "-4");
    ApplySearchWindowRowCounts();
    EXPECT_EQ(GetSystemSetting(nullptr, 119), u" 15"_s); // blank becomes 15
    EXPECT_EQ(rows("ORDER"), u" 15"_s);
    EXPECT_EQ(rows("RELATIE"), u" 20"_s); // above 60: unchanged
    EXPECT_EQ(rows("PROD"), u" 60"_s);
    EXPECT_EQ(rows("FUST"), u" 20"_s);
    // A refused setting keeps its own text; only the blank one is filled in.
    EXPECT_EQ(GetSystemSetting(nullptr, 122), u"-4 "_s);
}

} // namespace

// ---- one handle for a run of reads ------------------------------------------------

namespace {

class SettingsTablesScopeTest : public SystemSettingsTest { };

TEST_F(SettingsTablesScopeTest, ReadsInAScopeOpenEachTableOnceAndSeeWhatOthersWrite)
{
    Set(20, "H");
    Set(27, "001");
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Test"_s } });
    // Four of these reads go to INSTEL and four to BEDRF, all without a table of the caller's,
    // which gives the counts of 4 expected below. A read added here changes those counts.
    const auto reads = [] {
        int number = 0;
        return QStringList { GetSystemSetting(nullptr, 20), GetSystemSetting(nullptr, 27),
            QString::number(GetSystemSettingInteger(nullptr, 27, number) ? number : -1),
            GetDefaultCompanyNumber(nullptr, QString()), GetCompanyName(nullptr, u"001"_s),
            GetCompanyName(nullptr, u"002"_s), GetCompanyEdiReceiveDir(nullptr, u"001"_s),
            QString::number(GetCommunicationStatusFlag(nullptr, u"001"_s, 0, true, false)) };
    };
    // Created after the test records are written, so the opens needed for that are not counted.
    plonix::testing::OpenCounter counter(m_dir.DataDir());
    ASSERT_TRUE(counter.Watching());
    const QStringList alone = reads();
    std::map<QString, int> opens = counter.Take();
    EXPECT_EQ(opens[u"INSTEL.DBF"_s], 4);
    EXPECT_EQ(opens[u"BEDRF.DBF"_s], 4);
    {
        const TSettingsTablesScope shared;
        EXPECT_EQ(reads(), alone);
        {
            // A scope inside shares the handles.
            const TSettingsTablesScope inner;
            EXPECT_EQ(reads(), alone);
        }
        // Taking the counts also starts them afresh, so the 1 covers both rounds of reads in the
        // outer and the inner scope, sixteen reads in all.
        opens = counter.Take();
        EXPECT_EQ(opens[u"INSTEL.DBF"_s], 1);
        EXPECT_EQ(opens[u"BEDRF.DBF"_s], 1);
        // Written through a handle of its own, read through the shared one.
        {
            auto settings = OpenTable(u"INSTEL"_s);
            // The shared handle has already read this record, so the check that follows shows that
            // it gives the new value and not the one it read earlier.
            SetSystemSetting(settings.get(), 20, u"K"_s);
        }
        EXPECT_EQ(GetSystemSetting(nullptr, 20).trimmed(), u"K"_s);
    }
    // Without the scope every read opens the table again.
    counter.Take();
    reads();
    // The opens made within the scope were taken and dropped before this run, so the 4 belongs to
    // it alone.
    EXPECT_EQ(counter.Take()[u"INSTEL.DBF"_s], 4);
}

}  // namespace
