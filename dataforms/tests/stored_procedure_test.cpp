/*
 * Runs TFirebirdStoredProc against a real Firebird database. A call goes from preparing, which
 * finds the procedure's inputs and outputs, through setting inputs by name or in order, to
 * executing and reading the outputs. The tests then query the table to see what was really
 * written. They also cover refused calls and a TIboDatamodule that passes its transaction on to
 * its procedures.
 */
#include "dataforms/data_module.h"
#include "dataforms/stored_procedure.h"

#include "platform/firebird/statement.h"
#include "support/firebird_fixture.h"

#include <gtest/gtest.h>

namespace fb = plonix::firebird;

namespace {

// GoogleTest makes a new fixture object for each test, so each starts with a new database and an
// empty table.
class StoredProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: Transaction() dereferences a pointer that Ok() checks. A fatal failure
        // here also keeps the test body from running.
        ASSERT_TRUE(m_db.Ok());
        fb::Execute(m_db.Transaction(),
                    QStringLiteral("CREATE TABLE PARTIJEN (NR INTEGER NOT NULL PRIMARY KEY, NAAM VARCHAR(40))"));
        // Writes a row and answers the new count; a name with a quote in it
        // must arrive as it was given.
        fb::Execute(m_db.Transaction(), QStringLiteral("CREATE PROCEDURE ADD_PARTIJ (NR INTEGER, NAAM VARCHAR(40)) "
                                                       "RETURNS (AANTAL INTEGER, LENGTE INTEGER) AS BEGIN "
                                                       "INSERT INTO PARTIJEN (NR, NAAM) VALUES (:NR, :NAAM); "
                                                       "SELECT COUNT(*) FROM PARTIJEN INTO :AANTAL; "
                                                       "LENGTE = CHAR_LENGTH(:NAAM); END"));
        // The quotes keep the space and the lower case in the name, so a call has to quote it as
        // well.
        fb::Execute(m_db.Transaction(),
                    QStringLiteral("CREATE PROCEDURE \"Leeg maken\" AS BEGIN DELETE FROM PARTIJEN; END"));
    }
    // Reads in the fixture's transaction, not in one a test has made for itself.
    QVariant Stored(const QString &sql) { return fb::QueryValue(m_db.Transaction(), sql); }

    TestSettingsDatabase m_db;
};

TEST_F(StoredProcedure, RunsWithItsInputsAsParametersAndGivesItsOutputs)
{
    // Firebird stores an unquoted name in upper case; the lower-case name given here must still
    // find ADD_PARTIJ.
    TFirebirdStoredProc procedure(&m_db.Transaction(), QStringLiteral("add_partij"));
    procedure.Prepare();
    EXPECT_EQ(procedure.InputNames(), (QStringList{QStringLiteral("NR"), QStringLiteral("NAAM")}));
    EXPECT_EQ(procedure.OutputNames(), (QStringList{QStringLiteral("AANTAL"), QStringLiteral("LENGTE")}));

    // Pasted into SQL text, the quote would end the string and the rest would run as a statement.
    // As a parameter it is stored whole, which the length and the query below confirm.
    const QString hostile = QStringLiteral("O'Brien'); DELETE FROM PARTIJEN; --");
    // Set in another order and case than declared: inputs go by name, not by position.
    procedure.SetParamByName(QStringLiteral("naam"), hostile);
    procedure.SetParamByName(QStringLiteral("NR"), 1);
    procedure.ExecProc();
    EXPECT_EQ(procedure.Output(QStringLiteral("Aantal")).toInt(), 1);
    EXPECT_EQ(procedure.Output(QStringLiteral("LENGTE")).toInt(), hostile.size());
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM PARTIJEN WHERE NR = 1")).toString(), hostile);

    // Given in order; a missing input goes in as null.
    procedure.ExecProc({2});
    // Two rows by now, and the length of a null name is null. The name from the earlier call is
    // not used again.
    EXPECT_EQ(procedure.Outputs(), (QVariantList{2, QVariant()}));
    EXPECT_TRUE(Stored(QStringLiteral("SELECT NAAM FROM PARTIJEN WHERE NR = 2")).isNull());

    // A procedure whose name needs quotes, without inputs or outputs.
    TFirebirdStoredProc empty(&m_db.Transaction(), QStringLiteral("Leeg maken"));
    empty.ExecProc();
    EXPECT_TRUE(empty.Outputs().isEmpty());
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PARTIJEN")).toInt(), 0);
}

TEST_F(StoredProcedure, RefusesWhatTheProcedureDoesNotHave)
{
    struct Case {
        const char *what;
        // Gets a fresh procedure on ADD_PARTIJ with a working transaction, so the one thing a case
        // changes is what must make it throw.
        std::function<void(TFirebirdStoredProc &)> run;
    };
    const std::vector<Case> cases = {
        {"a name that is no procedure, even one that reads like SQL",
         [](TFirebirdStoredProc &p) {
             p.SetStoredProcName(QStringLiteral("ADD_PARTIJ(1, 'x'); DELETE FROM PARTIJEN"));
             p.ExecProc();
         }},
        {"an unknown input", [](TFirebirdStoredProc &p) { p.SetParamByName(QStringLiteral("PRIJS"), 1); }},
        {"too many inputs", [](TFirebirdStoredProc &p) { p.ExecProc({1, QStringLiteral("a"), 3}); }},
        {"an unknown output",
         [](TFirebirdStoredProc &p) {
             // This call succeeds and writes row 5; only asking for the output afterwards throws.
             // That is the one row counted after the loop.
             p.ExecProc({5, QStringLiteral("a")});
             p.Output(QStringLiteral("PRIJS"));
         }},
        {"no transaction",
         [](TFirebirdStoredProc &p) {
             p.SetTransaction(nullptr);
             p.Prepare();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFirebirdStoredProc procedure(&m_db.Transaction(), QStringLiteral("ADD_PARTIJ"));
        EXPECT_THROW(c.run(procedure), std::runtime_error);
    }
    // Only the call that named a real input and output wrote its row.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PARTIJEN")).toInt(), 1);
    // An engine error (a duplicate key) leaves no output of an earlier call.
    TFirebirdStoredProc procedure(&m_db.Transaction(), QStringLiteral("ADD_PARTIJ"));
    procedure.ExecProc({6, QStringLiteral("b")});
    EXPECT_FALSE(procedure.Outputs().isEmpty());
    // The key 6 is already taken, so the refusal comes from the engine and not from a check on
    // names or counts.
    EXPECT_THROW(procedure.ExecProc({6, QStringLiteral("c")}), std::exception);
    EXPECT_TRUE(procedure.Outputs().isEmpty());
}

TEST_F(StoredProcedure, DataModuleHandsItsTransactionToItsProcedures)
{
    TIboDatamodule module;
    // Passing the module ties the procedure to it, so that it receives the transaction set below.
    auto *procedure = new TFirebirdStoredProc(nullptr, QStringLiteral("ADD_PARTIJ"), &module);
    // Made without the autocommit option, so its work can be rolled back.
    fb::Transaction own(m_db.Database());
    module.SetIB_Connection(&m_db.Database());
    module.SetIB_Transaction(&own);
    EXPECT_EQ(procedure->GetTransaction(), &own);
    procedure->ExecProc({7, QStringLiteral("eigen")});
    own.Rollback();
    // Had the procedure run in the fixture's autocommitting transaction, row 7 would have survived
    // the rollback.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PARTIJEN")).toInt(), 0);
    // Inputs set before the change of transaction stay set.
    procedure->SetParamByName(QStringLiteral("NR"), 8);
    procedure->SetParamByName(QStringLiteral("NAAM"), QStringLiteral("gedeeld"));
    module.SetIB_Transaction(&m_db.Transaction());
    // A statement belongs to the transaction it was prepared in, so the change undoes the
    // preparation; ExecProc below prepares again by itself.
    EXPECT_FALSE(procedure->Prepared());
    procedure->ExecProc();
    EXPECT_EQ(Stored(QStringLiteral("SELECT NAAM FROM PARTIJEN WHERE NR = 8")).toString(), QStringLiteral("gedeeld"));
}

}  // namespace
