/*
 * Runs the query data set against a real Firebird database, from fetching rows to writing changes
 * back. The fixture fills one table of 600 rows, and MakeDataSet builds an editable data set over
 * it. The tests compare two views: the rows held by the data set and, through Stored, what the
 * database itself holds in the same transaction. The last test covers how a data module passes its
 * transaction and number formats on to its data sets.
 */
#include "dataforms/data_module.h"
#include "dataforms/grid_dataset.h"

#include "platform/firebird/statement.h"
#include "support/firebird_fixture.h"

#include <gtest/gtest.h>

namespace fb = plonix::firebird;

namespace {

class GridDataSetOnFirebird : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without a database.
        ASSERT_TRUE(m_db.Ok());
        fb::Execute(m_db.Transaction(), QStringLiteral("CREATE TABLE KWEKERS (NR INTEGER NOT NULL PRIMARY KEY, "
                                                       "NAAM VARCHAR(30), PRIJS DOUBLE PRECISION)"));
        // One statement is executed for every row. PRIJS is half of NR, so row 3 holds 1.5, and
        // 600 rows take more than two batches of 256.
        fb::Statement insert(m_db.Transaction(), QStringLiteral("INSERT INTO KWEKERS VALUES (?, ?, ?)"));
        for (int i = 1; i <= 600; ++i)
            insert.Execute({i, QStringLiteral("Kweker %1").arg(i), i * 0.5});
    }
    std::unique_ptr<TFirebirdQueryDataSet> MakeDataSet()
    {
        // The parameter 0 lets every row through, since the numbers start at 1. The order by NR
        // fixes the positions: the row at index n holds number n + 1.
        auto data = std::make_unique<TFirebirdQueryDataSet>(
            m_db.Transaction(), QStringLiteral("SELECT NR, NAAM, PRIJS FROM KWEKERS WHERE NR > ? ORDER BY NR"),
            QVariantList{0});
        data->Name = QStringLiteral("qryKwekers");
        // Each list names the values for the question marks in the same order as they stand in the
        // statement; swapping two names would write to the wrong column.
        data->SetUpdateSql(QStringLiteral("UPDATE KWEKERS SET NAAM = ?, PRIJS = ? WHERE NR = ?"),
                           {QStringLiteral("NAAM"), QStringLiteral("PRIJS"), QStringLiteral("OLD_NR")});
        data->SetInsertSql(QStringLiteral("INSERT INTO KWEKERS (NR, NAAM, PRIJS) VALUES (?, ?, ?)"),
                           {QStringLiteral("NR"), QStringLiteral("NAAM"), QStringLiteral("PRIJS")});
        data->SetDeleteSql(QStringLiteral("DELETE FROM KWEKERS WHERE NR = ?"), {QStringLiteral("OLD_NR")});
        return data;
    }
    // Reads past the data set's own rows, but in its transaction, so posted changes are visible
    // without a commit.
    QVariant Stored(const QString &sql, const QVariantList &parameters = {})
    {
        return fb::QueryValue(m_db.Transaction(), sql, parameters);
    }

    // Owns the transaction the data sets work in. A data set local to a test body is gone before
    // this member is destroyed.
    TestSettingsDatabase m_db;
};

TEST_F(GridDataSetOnFirebird, RowsComeInBatchesAndLocateFetchesTheRest)
{
    auto data = MakeDataSet();
    data->Open();
    EXPECT_EQ(data->rowCount(), 256);
    EXPECT_TRUE(data->canFetchMore());
    EXPECT_EQ(data->CurrentRow(), 0);
    // Number 590 lies in the third batch, so Locate must fetch beyond the 256 rows already loaded.
    // That batch holds the last 88 rows (512 + 88 = 600), after which nothing is left to fetch.
    EXPECT_EQ(data->Locate(QStringLiteral("NR"), 590), 589);
    EXPECT_EQ(data->rowCount(), 600);
    EXPECT_FALSE(data->canFetchMore());
    EXPECT_TRUE(data->AllFetched());
    data->Refresh();
    // Refresh starts over with the first batch and does not reload everything that had been
    // fetched.
    EXPECT_EQ(data->rowCount(), 256);
}

TEST_F(GridDataSetOnFirebird, EditInsertAndDeleteAreWrittenWithParameters)
{
    auto data = MakeDataSet();
    int stateChanges = 0;
    QObject::connect(data.get(), &TGridDataSet::StateChanged, [&] { ++stateChanges; });
    data->Open();
    // Index 1 is number 2. There is no separate call to start editing: setting a value moves the
    // data set from browse to edit.
    data->SetCurrentRow(1);
    // A quote in a value is a value, never SQL.
    data->SetFieldValue(data->FieldIndex(QStringLiteral("NAAM")), QStringLiteral("O'Brien'; DROP TABLE KWEKERS"));
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(data->Modified());
    data->Post();
    EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM KWEKERS WHERE NR = 2")).toString(),
              QStringLiteral("O'Brien'; DROP TABLE KWEKERS"));

    // Insert at the cursor; cancel drops the new row.
    data->Insert();
    EXPECT_EQ(data->State(), TDataSetState::dsInsert);
    // The empty row takes index 1 and pushes number 2 down; after Cancel number 2 is back at that
    // index.
    EXPECT_EQ(data->CurrentRow(), 1);
    EXPECT_TRUE(data->FieldValue(0).isNull());
    data->Cancel();
    EXPECT_EQ(data->Value(1, 0).toInt(), 2);
    data->Insert();
    data->SetFieldValue(0, 1000);
    data->SetFieldValue(1, QStringLiteral("Nieuw"));
    data->Post();
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM KWEKERS WHERE NR = 1000")).toString(), QStringLiteral("Nieuw"));
    // The posted row stays where it was inserted. The rows are not read again, so the query's
    // order by NR does not move number 1000 to the end.
    EXPECT_EQ(data->Value(1, 0).toInt(), 1000);

    data->SetCurrentRow(0);
    data->Delete();
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM KWEKERS WHERE NR = 1")).toInt(), 0);
    // The rows below the deleted one move up, which brings number 1000 from index 1 to 0.
    EXPECT_EQ(data->Value(0, 0).toInt(), 1000);
    // Two edits or inserts posted, one insert cancelled: six changes between browse and the other
    // states. The bound is kept lower, so it does not fix the exact number of signals.
    EXPECT_GE(stateChanges, 5);
}

TEST_F(GridDataSetOnFirebird, RefusedPostsKeepTheChange)
{
    auto data = MakeDataSet();
    data->Open();
    bool refuse = true;
    // The handler holds refuse by reference, so clearing it later lets the next Post get past this
    // point and reach the engine.
    QObject::connect(data.get(), &TGridDataSet::BeforePost, [&](bool *abort) { *abort = refuse; });
    data->SetFieldValue(1, QStringLiteral("Eerst"));
    EXPECT_THROW(data->Post(), EAbort);
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    EXPECT_EQ(data->FieldValue(1).toString(), QStringLiteral("Eerst"));
    // The engine refuses a name too long for its column: the change stays
    // pending too.
    refuse = false;
    // Forty characters for a column of thirty. The edit from the refused Post is still open, and
    // this value replaces "Eerst" in it.
    data->SetFieldValue(1, QString(40, QLatin1Char('x')));
    EXPECT_THROW(data->Post(), std::exception);
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    EXPECT_EQ(data->FieldValue(1).toString(), QString(40, QLatin1Char('x')));
    data->Cancel();
    // Cancel goes back to the value as it was loaded, not to the earlier pending "Eerst".
    EXPECT_EQ(data->Value(0, 1).toString(), QStringLiteral("Kweker 1"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM KWEKERS WHERE NR = 1")).toString(), QStringLiteral("Kweker 1"));

    data->ReadOnly = true;
    // The refusal comes before the state changes, so the data set stays in browse and needs no
    // Cancel.
    EXPECT_THROW(data->SetFieldValue(1, QStringLiteral("x")), std::runtime_error);
    EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
}

TEST_F(GridDataSetOnFirebird, DataModuleHandsItsTransactionAndDesignedFormats)
{
    TIboDatamodule module;
    // Created on the fixture's transaction with the module as its owner; that link is how the
    // module's later calls find the data set.
    auto *data = new TFirebirdQueryDataSet(m_db.Transaction(), QStringLiteral("SELECT NR, PRIJS FROM KWEKERS"), {},
                                           &module);
    data->SetFields({TGridField{QStringLiteral("NR"), QStringLiteral("Nr"), QMetaType::Int},
                     TGridField{QStringLiteral("PRIJS"), QStringLiteral("Prijs"), QMetaType::Double, false, false,
                                false, QString::fromLatin1(kDesignedNumberFormat)}});
    fb::Transaction other(m_db.Database());
    module.SetIB_Connection(&m_db.Database());
    module.SetIB_Transaction(&other);
    EXPECT_EQ(data->GetTransaction(), &other);
    SetNumericDisplayFormats(&module, 3);
    // Three decimals give two fixed and one optional. Only the field carrying the designed number
    // format is changed; NR has no format and keeps none.
    EXPECT_EQ(data->Fields()[1].DisplayFormat, QStringLiteral("0.00#;-0.00#"));
    EXPECT_EQ(data->Fields()[0].DisplayFormat, QString());
    data->Open();
    // Shown with the decimal comma; the value keeps its number.
    EXPECT_EQ(data->index(2, 1).data().toString(), QStringLiteral("1,50"));
    // The display text drops the optional third decimal, while the edit role returns the number
    // itself, so editing does not start from formatted text.
    EXPECT_EQ(data->index(2, 1).data(Qt::EditRole).toDouble(), 1.5);
    // The second transaction is declared after the module and so destroyed before it. The data set
    // is handed back to the fixture's transaction and closed before the rollback, so that it no
    // longer uses the other one.
    module.SetIB_Transaction(&m_db.Transaction());
    data->Close();
    other.Rollback();
    EXPECT_EQ(data->GetTransaction(), &m_db.Transaction());
}

}  // namespace
