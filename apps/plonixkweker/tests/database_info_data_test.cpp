// The database information window's data: the dictionary's table and field
// names, a table read in its index order, the key fields of its first
// index, "Veld vullen" on chosen records, and the main data module.

#include "apps/plonixkweker/database_info_data.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"
#include "platform/dbase/dbase_error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Opens tables through TDatabaseInfoData and checks its answers against the stored records. Rows
// given to Cell and FillField count from 0 in index order, while StoredField takes the record
// number, which counts from 1 in the order of adding. Columns also count from 0 and fields from 1,
// so column 2 is field 3. Keeping these apart is what shows that a fill reaches the chosen records
// and not their neighbours. The data module test at the end uses no table, only the shared
// DataDirectory.
class DatabaseInfoDataTest : public admin_test::AdminDataTest {
protected:
    // Companies 003, 001, 002 in record order; by index 001, 002, 003.
    void AddCompanies()
    {
        // Added out of order on purpose: row 0 is record 2, row 1 is record 3 and row 2 is record
        // 1.
        for (const char *number : { "003", "001", "002" }) {
            AddRecord(u"BEDRF"_s, { { 1, QString::fromUtf8(number) }, { 3, u"Kwekerij "_s + QString::fromUtf8(number) } });
        }
    }
    // Gives the position of the first column with this name, or -1 when there is none.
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
    EXPECT_TRUE(tables.contains(u"PAKKET"_s));
    EXPECT_TRUE(tables.contains(u"DBFS"_s));
    EXPECT_FALSE(tables.contains(QString()));
    QStringList unique = tables;
    // removeDuplicates returns how many entries it took out, so 0 means that each name occurs
    // once. It works on a copy, to leave the list itself for the order check.
    EXPECT_EQ(unique.removeDuplicates(), 0);
    QStringList sorted = tables;
    sorted.sort();
    EXPECT_EQ(tables, sorted);

    const QStringList fields = data.FieldNames(u"PAKKET"_s);
    EXPECT_TRUE(fields.contains(u"PAKDAGJN"_s));
    EXPECT_TRUE(fields.contains(u"PAKEXPFEB"_s));
    EXPECT_FALSE(fields.contains(u"----DB"_s)); // the directory key of the "A" record
    EXPECT_TRUE(data.FieldNames(u"BESTAATNIET"_s).isEmpty());
}

TEST_F(DatabaseInfoDataTest, DictionaryShownWithItsColumnsAndKeyFields)
{
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(u"DBFS"_s));
    EXPECT_EQ(data.TableFileName(), u"DBFS.DBF"_s);
    const QStringList expected { u"BESTNAAM"_s, u"SRTREC"_s, u"DIVNAAM"_s, u"VELDLENGTE"_s,
        u"OMSCHRYVIN"_s, u"SRTVELDOFI"_s, u"WVLDMUTBLK"_s, u"DELBLK"_s, u"KOLOMSCHR"_s };
    QStringList columns;
    for (int c = 0; c < data.ColumnCount(); ++c) {
        columns.append(data.ColumnName(c));
    }
    EXPECT_EQ(columns, expected);
    EXPECT_GT(data.RowCount(), 100);
    EXPECT_EQ(data.KeyFields(), u"BESTNAAM;SRTREC"_s);
    // Rows in the order of the first index.
    for (int row = 1; row < data.RowCount(); ++row) {
        // The first field is padded to 8 characters so that joined keys compare field by field.
        // Unpadded, "AB" with "X" would come after "ABC" with "A"; padded, the space puts "AB"
        // first.
        const QString before = data.Cell(row - 1, 0).leftJustified(8) + data.Cell(row - 1, 1);
        const QString here = data.Cell(row, 0).leftJustified(8) + data.Cell(row, 1);
        ASSERT_LE(before.toUpper(), here.toUpper()) << row;
    }
}

TEST_F(DatabaseInfoDataTest, KeyFieldsOfIndexExpressions)
{
    // The function name and brackets fall away and each plus sign becomes a semicolon, also when
    // UPPER encloses just one part.
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(u"UPPER(BESTNAAM+SRTREC)"_s),
        u"BESTNAAM;SRTREC"_s);
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(u"BDRNR"_s), u"BDRNR"_s);
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(u"A+UPPER(B)+C"_s), u"A;B;C"_s);
    EXPECT_EQ(TDatabaseInfoData::KeyFieldsOfExpression(QString()), QString());
}

TEST_F(DatabaseInfoDataTest, MissingTableLeavesNothingShownWithAReason)
{
    TDatabaseInfoData data;
    // A table is opened first, so that the failing open must also clear what was shown before.
    ASSERT_TRUE(data.OpenTable(u"DBFS"_s));
    QString error;
    EXPECT_FALSE(data.OpenTable(u"BESTAATNIET"_s, &error));
    EXPECT_FALSE(data.IsOpen());
    EXPECT_EQ(data.RowCount(), 0);
    EXPECT_EQ(data.ColumnCount(), 0);
    EXPECT_TRUE(error.contains(u"niet gevonden"_s)) << error.toStdString();
    // A cell outside the rows gives an empty text instead of an error.
    EXPECT_EQ(data.Cell(0, 0), QString());
}

TEST_F(DatabaseInfoDataTest, FillFieldWritesExactlyTheChosenRecords)
{
    AddCompanies();
    AddRecord(u"BEDRF"_s, { { 1, u"004"_s }, { 3, u"Vierde"_s } });
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(u"BEDRF"_s));
    ASSERT_EQ(data.RowCount(), 4);
    // FillField takes a name, not a number, so the name of column 2 must lead back to column 2.
    const int name = Column(data, data.ColumnName(2));
    ASSERT_EQ(name, 2);
    EXPECT_EQ(data.Cell(0, 0), u"001"_s); // index order
    EXPECT_EQ(data.Cell(2, 0), u"003"_s);

    // Rows 0, 2 and 3 are companies 001, 003 and 004, stored as records 2, 1 and 4. Row 1, company
    // 002, must keep its name.
    EXPECT_EQ(data.FillField({ 0, 2, 3 }, data.ColumnName(2), u"Gevuld"_s), 3);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 3), u"Gevuld"_s); // 003
    EXPECT_EQ(StoredField(u"BEDRF"_s, 2, 3), u"Gevuld"_s); // 001
    EXPECT_EQ(StoredField(u"BEDRF"_s, 3, 3), u"Kwekerij 002"_s);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 4, 3), u"Gevuld"_s); // 004
    EXPECT_EQ(data.Cell(1, 2), u"Kwekerij 002"_s);
}

TEST_F(DatabaseInfoDataTest, FillingTheKeyFieldOfRowsWithTheSameKeyHitsEachOnce)
{
    // Two records with one key: each chosen row is its own record.
    AddRecord(u"BEDRF"_s, { { 1, u"005"_s }, { 3, u"Een"_s } });
    AddRecord(u"BEDRF"_s, { { 1, u"005"_s }, { 3, u"Twee"_s } });
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(u"BEDRF"_s));
    ASSERT_EQ(data.RowCount(), 2);
    // This changes the indexed field itself, and key 005 cannot tell the two records apart. Each
    // row must therefore stay tied to its own record while the keys change.
    EXPECT_EQ(data.FillField({ 0, 1 }, data.ColumnName(0), u"006"_s), 2);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 1), u"006"_s);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 2, 1), u"006"_s);
    // The name shows that record 1 kept its other field and was not overwritten with the contents
    // of record 2.
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 3), u"Een"_s);
}

TEST_F(DatabaseInfoDataTest, UnknownFieldOrLockedRecordStopsWithTheDatabaseError)
{
    AddCompanies();
    TDatabaseInfoData data;
    ASSERT_TRUE(data.OpenTable(u"BEDRF"_s));
    EXPECT_THROW(data.FillField({ 0 }, u"GEENVELD"_s, u"x"_s), plonix::dbase::DbaseError);

    // Another workstation holds the second record (001 in record order).
    auto other = OpenTable(u"BEDRF"_s);
    // Record 2 is company 001, which is row 0 in index order. Edit takes the lock that FillField
    // runs into below.
    other->Engine().GoTo(2);
    other->Edit();
    try {
        // The rows are handled in the order given: row 1 is written before row 0 meets the lock.
        data.FillField({ 1, 0 }, data.ColumnName(2), u"Nieuw"_s); // 002 first, then 001
        FAIL() << "no error";
    } catch (const plonix::dbase::DbaseError &error) {
        EXPECT_EQ(error.Code(), plonix::dbase::ErrorCode::RecordLocked);
        EXPECT_TRUE(DatabaseErrorText(error).contains(u"in gebruik"_s));
    }
    other->Cancel();
    // The error does not undo earlier writes: a fill that stops halfway leaves the records before
    // the locked one changed.
    EXPECT_EQ(StoredField(u"BEDRF"_s, 3, 3), u"Nieuw"_s); // 002 was written
    EXPECT_EQ(StoredField(u"BEDRF"_s, 2, 3), u"Kwekerij 001"_s);
}

TEST(MainDataModuleTest, PathPointsAtTheDataDirectory)
{
    // DataDirectory is shared with other tests, so it is put back at the end. The checks are
    // EXPECT and not ASSERT, so a failed one still reaches that line.
    const QString saved = DataDirectory;
    DataDirectory = u"/data/Bedrijf/Data/"_s;
    TdmPlonixKweker module;
    EXPECT_EQ(module.DatabaseName(), u"PlonixKweker"_s);
    module.DataModuleCreate();
    EXPECT_EQ(module.Path(), u"/data/Bedrijf/Data/"_s);
    // The filter counts the entries that contain PATH=, so a second path beside the first would
    // fail here.
    EXPECT_EQ(module.Params().filter(u"PATH="_s).size(), 1);
    EXPECT_TRUE(module.Params().contains(u"DEFAULT DRIVER=PARADOX"_s));
    DataDirectory = saved;
}

} // namespace
