// The settings window's live tables over a settings database of the test's
// own (the embedded engine): what a delete leaves is read back through a
// second connection, which sees only what was committed.

#include "apps/plonixedi/settings_tables.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "platform/firebird/firebird_error.h"

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;
namespace fb = plonix::firebird;

namespace {

class SettingsTablesTest : public SettingsDatabaseFixture {
protected:
    void SetUp() override
    {
        SettingsDatabaseFixture::SetUp();
        for (const auto &[code, order] : {std::pair{"A", 1}, std::pair{"B", 2}}) {
            TAccount account;
            account.INST_CODE = QLatin1String(code);
            account.INST_ORDER = order;
            StoreAccount(Tx(), account);
        }
        StoreFolderRule(Tx(), QStringLiteral("A"), QStringLiteral("R1"), QStringLiteral("FLOWAV"), QString(),
                        QStringLiteral("/in/a1"));
        StoreFolderRule(Tx(), QStringLiteral("A"), QStringLiteral("R2"), QString(), QStringLiteral("@"),
                        QStringLiteral("/in/a2"));
        StoreFolderRule(Tx(), QStringLiteral("B"), QStringLiteral("R1"), QStringLiteral("ORDER"), QString(),
                        QStringLiteral("/in/b1"));
    }
    // The accounts and rules another connection sees, as "A" and "A/R1".
    QStringList Stored()
    {
        auto second = fb::Database::Attach(m_settings);
        fb::Transaction reader(*second);
        QStringList rows;
        for (const QVariantList &row : fb::Query(reader, QStringLiteral("SELECT INST_CODE FROM SETTINGS")))
            rows << row.value(0).toString().trimmed();
        for (const QVariantList &row : fb::Query(reader, QStringLiteral("SELECT INST_CODE, FOL_CODE FROM FOLDERS")))
            rows << row.value(0).toString().trimmed() + QLatin1Char('/') + row.value(1).toString().trimmed();
        rows.sort();
        return rows;
    }
    // The accounts table of the window, standing on account A.
    std::unique_ptr<TSettingsTable> AccountsOnA()
    {
        auto accounts = MakeAccountsTable(Tx());
        accounts->Open();
        const int row = accounts->Locate(QStringLiteral("INST_CODE"), QStringLiteral("A"));
        EXPECT_GE(row, 0);
        accounts->SetCurrentRow(row);
        return accounts;
    }
};

// The rules of a deleted account went nowhere and stayed behind in FOLDERS;
// a new account under the same code took them over unasked.
TEST_F(SettingsTablesTest, DeletingAnAccountDeletesItsRulesAndNoOther)
{
    auto accounts = AccountsOnA();
    accounts->Delete();
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("B"), QStringLiteral("B/R1")}));
    EXPECT_EQ(accounts->rowCount(), 1);
}

// The account and its rules go in one transaction: when the account's own
// delete fails (here a trigger of the test refuses it), its rules are
// still there as well.
TEST_F(SettingsTablesTest, AFailedAccountDeleteKeepsTheAccountAndItsRules)
{
    fb::Execute(Tx(), QStringLiteral("CREATE EXCEPTION KEEP_ACCOUNT 'Account blijft'"));
    fb::Execute(Tx(), QStringLiteral("CREATE TRIGGER SETTINGS_KEEP FOR SETTINGS BEFORE DELETE AS "
                                     "BEGIN EXCEPTION KEEP_ACCOUNT; END"));
    auto accounts = AccountsOnA();
    EXPECT_THROW(accounts->Delete(), fb::FirebirdError);
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("A"), QStringLiteral("A/R1"), QStringLiteral("A/R2"),
                                     QStringLiteral("B"), QStringLiteral("B/R1")}));
    EXPECT_EQ(accounts->rowCount(), 2);
}

// A new code left the account's rules under the old one, where a later
// account of that code took them over.
TEST_F(SettingsTablesTest, ANewCodeTakesTheAccountsRulesAlong)
{
    auto accounts = AccountsOnA();
    accounts->Edit();
    accounts->SetFieldValue(accounts->FieldIndex(QStringLiteral("INST_CODE")), QStringLiteral("C"));
    accounts->Post();
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("B"), QStringLiteral("B/R1"), QStringLiteral("C"),
                                     QStringLiteral("C/R1"), QStringLiteral("C/R2")}));
    // A later account under the old code starts without rules.
    TAccount later;
    later.INST_CODE = QStringLiteral("A");
    StoreAccount(Tx(), later);
    EXPECT_TRUE(AccountFolders(Tx(), QStringLiteral("A")).empty());
}

// A code that another account (without rules) has is refused after the
// rules could have moved: they stay where they were, as account and rules
// change in one transaction.
TEST_F(SettingsTablesTest, ARefusedNewCodeMovesNoRule)
{
    TAccount other;
    other.INST_CODE = QStringLiteral("D");
    other.INST_ORDER = 3;
    StoreAccount(Tx(), other);
    auto accounts = AccountsOnA();
    accounts->Edit();
    accounts->SetFieldValue(accounts->FieldIndex(QStringLiteral("INST_CODE")), QStringLiteral("D"));
    EXPECT_THROW(accounts->Post(), fb::FirebirdError);
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("A"), QStringLiteral("A/R1"), QStringLiteral("A/R2"),
                                     QStringLiteral("B"), QStringLiteral("B/R1"), QStringLiteral("D")}));
}

}  // namespace
