// The package switches as the package settings window lists and toggles
// them, on a data directory of a new installation.

#include "apps/plonixkweker/package_settings_data.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"
#include "core/interaction.h"
#include "masters/package_switches.h"

#include <gtest/gtest.h>

namespace {

using admin_test::S;

class PackageSettingsDataTest : public admin_test::AdminDataTest {
protected:
    void SetUp() override
    {
        AdminDataTest::SetUp();
        if (OpenTable(S("PAKKET"))->IsEmpty()) {
            AddRecord(S("PAKKET"), {});
        }
    }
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
    ASSERT_GE(data.Rows().size(), 61u);
    EXPECT_EQ(data.Rows()[0].srtRec, S("F001"));
    EXPECT_EQ(data.Rows()[0].description, S("Dagafschrift functies"));
    EXPECT_EQ(data.Rows()[9].srtRec, S("F010")); // field 10 follows field 9
    for (std::size_t i = 1; i < data.Rows().size(); ++i) {
        EXPECT_LT(data.Rows()[i - 1].srtRec, data.Rows()[i].srtRec);
        EXPECT_NE(data.Rows()[i].srtRec, S("A"));
    }
}

TEST_F(PackageSettingsDataTest, OnlyJShowsTicked)
{
    SetPackageSetting(nullptr, 1, S("J"));
    SetPackageSetting(nullptr, 2, S("N"));
    SetPackageSetting(nullptr, 3, S(""));
    SetPackageSetting(nullptr, 4, S("j"));
    SetPackageSetting(nullptr, 5, S("X"));
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    const std::vector<bool> expected { true, false, false, false, false };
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
        SetPackageSetting(nullptr, 7, S(c.stored));
        TPakketInstData data;
        ASSERT_TRUE(data.Load());
        const int row = RowOf(data, S("F007"));
        ASSERT_GE(row, 0);
        EXPECT_TRUE(data.Toggle(row));
        EXPECT_EQ(GetPackageSetting(nullptr, 7).trimmed(), S(c.written)) << c.stored;
        EXPECT_EQ(data.Rows()[std::size_t(row)].value, QString::fromUtf8(c.written) == S("J"));
    }
    // Switch 10 also moves the program's own flag.
    SetPackageSetting(nullptr, 10, S("N"));
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    data.Toggle(RowOf(data, S("F010")));
    EXPECT_TRUE(PackageSwitch10);
}

TEST_F(PackageSettingsDataTest, RecordKindsWithoutAFieldNumberNeverToggle)
{
    EXPECT_EQ(TPakketInstData::FieldNumberOf(S("F001")), 1);
    EXPECT_EQ(TPakketInstData::FieldNumberOf(S("F062")), 62);
    for (const char *kind : { "I001", "FXYZ", "F", "F000", "", "A" }) {
        EXPECT_EQ(TPakketInstData::FieldNumberOf(S(kind)), 0) << kind;
    }
    // An index record of PAKKET and a field record without a number.
    AddRecord(
        S("DBFS"), { { 1, S("PAKKET") }, { 2, S("I001") }, { 3, S("PAKIDX") }, { 5, S("Index") } });
    AddRecord(S("DBFS"),
        { { 1, S("PAKKET") }, { 2, S("FXYZ") }, { 3, S("PAKXYZ") }, { 5, S("Zonder nummer") } });
    SetPackageSetting(nullptr, 1, S("J"));
    TPakketInstData data;
    ASSERT_TRUE(data.Load());
    for (const char *kind : { "I001", "FXYZ" }) {
        const int row = RowOf(data, S(kind));
        ASSERT_GE(row, 0) << kind;
        EXPECT_FALSE(data.Rows()[std::size_t(row)].value);
        EXPECT_FALSE(data.Toggle(row));
    }
    EXPECT_EQ(GetPackageSetting(nullptr, 1).trimmed(), S("J"));
}

TEST_F(PackageSettingsDataTest, MissingTableIsReported)
{
    ASSERT_TRUE(QFile::remove(m_dir.FilePath(S("PAKKET.DBF"))));
    TPakketInstData data;
    QString error;
    EXPECT_FALSE(data.Load(&error));
    EXPECT_TRUE(data.Rows().empty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
