// The database information window's data: the dictionary's table and field
// names, a table read in its index order, the key fields of its first
// index, "Veld vullen" on chosen records, and the main data module.

#include "apps/plonixkweker/database_info_data.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"
#include "platform/dbase/dbase_error.h"

#include <gtest/gtest.h>

namespace {

using admin_test::S;

class DatabaseInfoDataTest : public admin_test::AdminDataTest {
protected:
    // Companies 003, 001, 002 in record order; by index 001, 002, 003.
    void AddCompanies()
    {
        for (const char *number : { "003", "001", "002" }) {
            AddRecord(S("BEDRF"), { { 1, S(number) }, { 3, S("Kwekerij ") + S(number) } });
        }
    }
    int Column(const TDatabaseInfoData &data, const QString &name)
    {
        for (int c = 0; c < data.ColumnCount(); ++c) {
            if (data.ColumnName(c) == name) {
                return c;
            }
        }
        return -1;
    }
};

TEST_F(DatabaseInfoDataTest, NamesOfTheDictionary)
{
    TDatabaseInfoData data;
    const QStringList tables = data.TableNames();
    EXPECT_TRUE(tables.contains(S("PAKKET")));
    EXPECT_TRUE(tables.contains(S("DBFS")));
    EXPECT_FALSE(tables.contains(QString()));
    QStringList unique = tables;
    EXPECT_EQ(unique.removeDuplicates(), 0);
    QStringList sorted = tables;
    sorted.sort();
    EXPECT_EQ(tables, sorted);

    const QStringList fields = data.FieldNames(S("PAKKET"));
    EXPECT_TRUE(fields.contains(S("PAKDAGJN")));
    EXPECT_TRUE(fields.contains(S("PAKEXPFEB")));
    EXPECT_FALSE(fields.contains(S("----DB"))); // the directory key of the "A" record
    EXPECT_TRUE(data.FieldNames(S("BESTAATNIET")).isEmpty());
}

TEST_F(DatabaseInfoDataTest, DictionaryShownWithItsColumnsAndKeyFields)
{
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(S("DBFS")));
    EXPECT_EQ(data.TableFileName(), S("DBFS.DBF"));
    const QStringList expected { S("BESTNAAM"), S("SRTREC"), S("DIVNAAM"), S("VELDLENGTE"),
        S("OMSCHRYVIN"), S("SRTVELDOFI"), S("WVLDMUTBLK"), S("DELBLK"), S("KOLOMSCHR") };
    QStringList columns;
    for (int c = 0; c < data.ColumnCount(); ++c) {
        columns.append(data.ColumnName(c));
    }
    EXPECT_EQ(columns, expected);
    EXPECT_GT(data.RowCount(), 100);
    EXPECT_EQ(data.KeyFields(), S("BESTNAAM;SRTREC"));
    // Rows in the order of the first index.
    for (int row = 1; row < data.RowCount(); ++row) {
        const QString before = data.Cell(row - 1, 0).leftJustified(8) + data.Cell(row - 1, 1);
        const QString here = data.Cell(row, 0).leftJustified(8) + data.Cell(row, 1);
        ASSERT_LE(before.toUpper(), here.toUpper()) << row;
    }
}

TEST_F(DatabaseInfoDataTest, KeyFieldsOfIndexExpressions)
{
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(S("UPPER(BESTNAAM+SRTREC)")),
        S("BESTNAAM;SRTREC"));
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(S("BDRNR")), S("BDRNR"));
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(S("A+UPPER(B)+C")), S("A;B;C"));
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(QString()), QString());
}

TEST_F(DatabaseInfoDataTest, MissingTableLeavesNothingShownWithAReason)
{
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(S("DBFS")));
    QString error;
    EXPECT_FALSE(data.OpenTable(S("BESTAATNIET"), &error));
    EXPECT_FALSE(data.IsOpen());
    EXPECT_EQ(data.RowCount(), 0);
    EXPECT_EQ(data.ColumnCount(), 0);
    EXPECT_TRUE(error.contains(S("niet gevonden"))) << error.toStdString();
    EXPECT_EQ(data.Cell(0, 0), QString());
}

TEST_F(DatabaseInfoDataTest, FillFieldWritesExactlyTheChosenRecords)
{
    AddCompanies();
    AddRecord(S("BEDRF"), { { 1, S("004") }, { 3, S("Vierde") } });
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(S("BEDRF")));
    ASSERT_EQ(data.RowCount(), 4);
    const int name = Column(data, data.ColumnName(2));
    ASSERT_EQ(name, 2);
    EXPECT_EQ(data.Cell(0, 0), S("001")); // index order
    EXPECT_EQ(data.Cell(2, 0), S("003"));

    EXPECT_EQ(data.FillField({ 0, 2, 3 }, data.ColumnName(2), S("Gevuld")), 3);
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 3), S("Gevuld")); // 003
    EXPECT_EQ(StoredField(S("BEDRF"), 2, 3), S("Gevuld")); // 001
    EXPECT_EQ(StoredField(S("BEDRF"), 3, 3), S("Kwekerij 002"));
    EXPECT_EQ(StoredField(S("BEDRF"), 4, 3), S("Gevuld")); // 004
    EXPECT_EQ(data.Cell(1, 2), S("Kwekerij 002"));
}

TEST_F(DatabaseInfoDataTest, FillingTheKeyFieldOfRowsWithTheSameKeyHitsEachOnce)
{
    // Two records with one key: each chosen row is its own record.
    AddRecord(S("BEDRF"), { { 1, S("005") }, { 3, S("Een") } });
    AddRecord(S("BEDRF"), { { 1, S("005") }, { 3, S("Twee") } });
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(S("BEDRF")));
    ASSERT_EQ(data.RowCount(), 2);
    EXPECT_EQ(data.FillField({ 0, 1 }, data.ColumnName(0), S("006")), 2);
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 1), S("006"));
    EXPECT_EQ(StoredField(S("BEDRF"), 2, 1), S("006"));
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 3), S("Een"));
}

TEST_F(DatabaseInfoDataTest, UnknownFieldOrLockedRecordStopsWithTheDatabaseError)
{
    AddCompanies();
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(S("BEDRF")));
    EXPECT_THROW(data.FillField({ 0 }, S("GEENVELD"), S("x")), plonix::dbase::DbaseError);

    // Another workstation holds the second record (001 in record order).
    auto other = OpenTable(S("BEDRF"));
    other->Engine().GoTo(2);
    other->Edit();
    try {
        data.FillField({ 1, 0 }, data.ColumnName(2), S("Nieuw")); // 002 first, then 001
        FAIL() << "no error";
    } catch (const plonix::dbase::DbaseError &error) {
        EXPECT_EQ(error.Code(), plonix::dbase::ErrorCode::RecordLocked);
        EXPECT_TRUE(DatabaseErrorText(error).contains(S("in gebruik")));
    }
    other->Cancel();
    EXPECT_EQ(StoredField(S("BEDRF"), 3, 3), S("Nieuw")); // 002 was written
    EXPECT_EQ(StoredField(S("BEDRF"), 2, 3), S("Kwekerij 001"));
}

TEST(MainDataModuleTest, PathPointsAtTheDataDirectory)
{
    const QString saved = DataDirectory;
    DataDirectory = S("/data/Bedrijf/Data/");
    TdmPlonixKweker module;
    EXPECT_EQ(module.DatabaseName(), S("PlonixKweker"));
    module.DataModuleCreate();
    EXPECT_EQ(module.Path(), S("/data/Bedrijf/Data/"));
    EXPECT_EQ(module.Params().filter(S("PATH=")).size(), 1);
    EXPECT_TRUE(module.Params().contains(S("DEFAULT DRIVER=PARADOX")));
    DataDirectory = saved;
}

} // namespace
