// The package switches as the package settings window lists and toggles
// them, on a data directory of a new installation.

#include "apps/plonixkweker/package_settings_data.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"
#include "core/interaction.h"
#include "masters/package_switches.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Makes sure that PAKKET has a record before a test starts, because the switches are fields of
// that record. The tests store a switch with SetPackageSetting, load the rows afresh and compare
// them with what is stored.
class PackageSettingsDataTest : public admin_test::AdminDataTest {
protected:
    void SetUp() override
    {
        AdminDataTest::SetUp();
        // A record is added only to an empty table, so an existing one keeps its values and gets
        // no second beside it.
        if (OpenTable(u"PAKKET"_s)->IsEmpty()) {
            AddRecord(u"PAKKET"_s, {});
        }
    }
    // Gives the index that Toggle expects, or -1 when no row has the record kind.
    int RowOf(const TPakketInstData &data, const QString &kind)
    {
        for (std::size_t i = 0; i < data.Rows().size(); ++i) {
            if (data.Rows()[i].srtRec == kind) {
                return int(i);
            }
        }
        return -1;
    }
};

TEST_F(PackageSettingsDataTest, RowsFollowTheDictionaryInRecordKindOrder)
{
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    // Ends the test on too short a list, because fixed rows up to index 9 are read below.
    ASSERT_GE(data.Rows().size(), 61u);
    EXPECT_EQ(data.Rows()[0].srtRec, u"F001"_s);
    EXPECT_EQ(data.Rows()[0].description, u"Dagafschrift functies"_s);
    EXPECT_EQ(data.Rows()[9].srtRec, u"F010"_s); // field 10 follows field 9
    // Starts at 1 because each row is compared with the one before it. Strictly less also rules
    // out a repeated kind, and the zero-padded numbers let text order agree with number order:
    // "F009" comes before "F010".
    for (std::size_t i = 1; i < data.Rows().size(); ++i) {
        EXPECT_LT(data.Rows()[i - 1].srtRec, data.Rows()[i].srtRec);
        EXPECT_NE(data.Rows()[i].srtRec, u"A"_s);
    }
}

TEST_F(PackageSettingsDataTest, OnlyJShowsTicked)
{
    SetPackageSetting(nullptr, 1, u"J"_s);
    SetPackageSetting(nullptr, 2, u"N"_s);
    SetPackageSetting(nullptr, 3, u""_s);
    SetPackageSetting(nullptr, 4, u"j"_s);
    SetPackageSetting(nullptr, 5, u"X"_s);
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    const std::vector<bool> expected { true, false, false, false, false };
    // Row i shows switch i + 1, since the rows begin with F001; the message therefore prints i +
    // 1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(data.Rows()[std::size_t(i)].value, expected[std::size_t(i)]) << i + 1;
    }
}

TEST_F(PackageSettingsDataTest, ToggleWritesNForJAndJForAnythingElse)
{
    struct Case {
        const char *stored;
        const char *written;
    };
    for (const Case &c : { Case { "J", "N" }, Case { "N", "J" }, Case { "", "J" },
             Case { "X", "J" }, Case { "j", "J" } }) {
        // Stored before Load, so that the rows read this value and the toggle starts from it.
        SetPackageSetting(nullptr, 7, QString::fromUtf8(c.stored));
        TPakketInstData data;
        ASSERT_TRUE(data.Load());
        const int row = RowOf(data, u"F007"_s);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(data.Toggle(row));
        // Trimmed because the stored field may be padded with spaces, as for the empty case.
        EXPECT_EQ(GetPackageSetting(nullptr, 7).trimmed(), QString::fromUtf8(c.written)) << c.stored;
        // The row in memory has to follow the stored value without a second Load.
        EXPECT_EQ(data.Rows()[std::size_t(row)].value, QString::fromUtf8(c.written) == u"J"_s);
    }
    // Switch 10 also moves the program's own flag.
    SetPackageSetting(nullptr, 10, u"N"_s);
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    data.Toggle(RowOf(data, u"F010"_s));
    EXPECT_TRUE(PackageSwitch10);
}

TEST_F(PackageSettingsDataTest, RecordKindsWithoutAFieldNumberNeverToggle)
{
    EXPECT_EQ(TPakketInstData::FieldNumberOf(u"F001"_s), 1);
    EXPECT_EQ(TPakketInstData::FieldNumberOf(u"F062"_s), 62);
    // 0 means that there is no field to write: the letter is not F, the digits are missing, or the
    // number itself is zero, as in "F000".
    for (const char *kind : { "I001", "FXYZ", "F", "F000", "", "A" }) {
        EXPECT_EQ(TPakketInstData::FieldNumberOf(QString::fromUtf8(kind)), 0) << kind;
    }
    // An index record of PAKKET and a field record without a number.
    AddRecord(
        u"DBFS"_s, { { 1, u"PAKKET"_s }, { 2, u"I001"_s }, { 3, u"PAKIDX"_s }, { 5, u"Index"_s } });
    // Both dictionary records have to be there before Load, which builds its rows from the
    // dictionary.
    AddRecord(u"DBFS"_s,
        { { 1, u"PAKKET"_s }, { 2, u"FXYZ"_s }, { 3, u"PAKXYZ"_s }, { 5, u"Zonder nummer"_s } });
    // Switch 1 serves as the witness: if the letter of "I001" were ignored, its number would point
    // at this field and the toggle would turn "J" into "N".
    SetPackageSetting(nullptr, 1, u"J"_s);
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    for (const char *kind : { "I001", "FXYZ" }) {
        const int row = RowOf(data, QString::fromUtf8(kind));
        ASSERT_GE(row, 0) << kind;
        EXPECT_FALSE(data.Rows()[std::size_t(row)].value);
        // The refusal is reported by the return value; the row stays in the list, unticked.
        EXPECT_FALSE(data.Toggle(row));
    }
    EXPECT_EQ(GetPackageSetting(nullptr, 1).trimmed(), u"J"_s);
}

TEST_F(PackageSettingsDataTest, MissingTableIsReported)
{
    // Removed after SetUp, which itself needs the table to be there.
    ASSERT_TRUE(QFile::remove(m_dir.FilePath(u"PAKKET.DBF"_s)));
    TPakketInstData data;
    QString error;
    EXPECT_FALSE(data.Load(&error));
    EXPECT_TRUE(data.Rows().empty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
