/*
 * Checks the settings database against a real Firebird file supplied by the fixture: its first
 * contents, how rows are read, how folder rules are chosen, how passwords are kept and how
 * accounts change places. Rows go in either through StoreAccount and StoreFolderRule or as plain
 * SQL, the latter where a state is needed that those functions would not write, such as NULL
 * columns or clear passwords. Most checks share the transaction from Tx(). The reorder test reads
 * through a second connection, and the last one releases the fixture's connection and connects
 * again through a TdmMain of its own.
 */
#include "apps/plonixedi/settings_database.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;
namespace fb = plonix::firebird;

namespace {

using SettingsDatabaseTest = SettingsDatabaseFixture;

// The bands are found by their codes SCHEDULE1 and SCHEDULE2, and every day in them starts
// unchecked. Asking for the rules of an account that does not exist gives an empty list, not an
// error.
TEST_F(SettingsDatabaseTest, ANewDatabaseHasTheFourTablesTheInitsRowAndBothBands)
{
    EXPECT_EQ(fb::QueryValue(Tx(), QStringLiteral("SELECT COUNT(*) FROM INITS")).toInt(), 1);
    EXPECT_FALSE(ReadInits(Tx()).INIT_AUTO_CHECK);
    EXPECT_EQ(fb::QueryValue(Tx(), QStringLiteral("SELECT COUNT(*) FROM SCHEDULES")).toInt(), 2);
    for (int band = 1; band <= 2; ++band) {
        const TScheduleRow row = ReadSchedule(Tx(), band);
        EXPECT_EQ(row.SCH_CODE, QStringLiteral("SCHEDULE%1").arg(band));
        for (const TScheduleDay &day : row.days)
            EXPECT_FALSE(day.check);
    }
    EXPECT_TRUE(AllAccounts(Tx()).empty());
    EXPECT_TRUE(AccountFolders(Tx(), QStringLiteral("ACC1")).empty());
}

// LEEG is stored with a code only, so its other columns are NULL. UIT has the lowest order number
// but is switched off; if the filter failed, it would be among the active accounts.
TEST_F(SettingsDatabaseTest, NullColumnsReadAsNoZeroAndEmptyAndInactiveAccountsAreLeftOut)
{
    fb::Execute(Tx(), QStringLiteral("INSERT INTO SETTINGS (INST_CODE) VALUES ('LEEG')"));
    fb::Execute(Tx(), QStringLiteral("INSERT INTO SETTINGS (INST_CODE, INST_ORDER, INST_USE_SETTING) VALUES ('B', 2, 1)"));
    fb::Execute(Tx(), QStringLiteral("INSERT INTO SETTINGS (INST_CODE, INST_ORDER, INST_USE_SETTING) VALUES ('A', 1, 1)"));
    fb::Execute(Tx(), QStringLiteral("INSERT INTO SETTINGS (INST_CODE, INST_ORDER, INST_USE_SETTING) VALUES ('UIT', 0, 0)"));
    const std::vector<TAccount> all = AllAccounts(Tx());
    ASSERT_EQ(all.size(), 4u);
    // LEEG has no order number and UIT has 0, so either may come first. The test accepts both
    // places and then checks the code, so that the reads below are about the right row.
    const TAccount &empty = all.front().INST_CODE == QStringLiteral("LEEG") ? all.front() : all[1];
    EXPECT_EQ(empty.INST_CODE, QStringLiteral("LEEG"));
    EXPECT_FALSE(empty.INST_USE_SETTING);
    EXPECT_FALSE(empty.INST_POP_LEAVE_COPY);
    EXPECT_EQ(empty.INST_IN_DELETE_AFTER_DAYS, 0);
    EXPECT_EQ(empty.INST_OUT_FOLDER, QString());
    EXPECT_TRUE(empty.INST_POP_PASSWORD.isEmpty());
    EXPECT_FALSE(empty.INST_INFO_LAST_INFOMAIL.isValid());

    // B was inserted before A, so A in front shows that the rows are sorted and not returned as
    // they were stored. LEEG is left out as well: a NULL in INST_USE_SETTING counts as off.
    const std::vector<TAccount> active = ActiveAccounts(Tx());
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].INST_CODE, QStringLiteral("A"));
    EXPECT_EQ(active[1].INST_CODE, QStringLiteral("B"));
}

TEST_F(SettingsDatabaseTest, RuleQueriesBindTheirValuesAndTheLowestRuleCodeWins)
{
    const QString acc = QStringLiteral("ACC1");
    // The rules are stored out of code order on purpose. "FLOWAV 123" contains the texts of both
    // R1 and R2, and R1 must win although R2 was stored first and is the longer match.
    StoreFolderRule(Tx(), acc, QStringLiteral("R2"), QStringLiteral("FLOWAV"), QString(), QStringLiteral("/in/flowav"));
    StoreFolderRule(Tx(), acc, QStringLiteral("R1"), QStringLiteral("flow"), QString(), QStringLiteral("/in/flow"));
    StoreFolderRule(Tx(), acc, QStringLiteral("R3"), QString(), QStringLiteral("@"), QStringLiteral("/in/rest"));
    StoreFolderRule(Tx(), acc, QStringLiteral("R0"), QString(), QStringLiteral("veiling.NL"), QStringLiteral("/in/veiling"));
    // Both texts are empty, and an empty text is contained in every subject and sender. The cases
    // that expect no folder would get /in/nooit if such a rule counted.
    StoreFolderRule(Tx(), acc, QStringLiteral("R4"), QString(""), QString(""), QStringLiteral("/in/nooit"));
    StoreFolderRule(Tx(), QStringLiteral("ACC2"), QStringLiteral("A"), QStringLiteral("ORDER"), QStringLiteral("@"),
                    QStringLiteral("/in/ander"));

    struct Case {
        const char *label;
        QString subject;
        QString sender;
        QString subjectFolder;
        QString senderFolder;
    };
    const Case cases[] = {
        {"two subject rules: R1 before R2", QStringLiteral("FLOWAV 123"), QStringLiteral("x@y.nl"),
         QStringLiteral("/in/flow"), QStringLiteral("/in/rest")},
        {"case ignored", QStringLiteral("Flowav 9"), QStringLiteral("Kweker@Veiling.nl"), QStringLiteral("/in/flow"),
         QStringLiteral("/in/veiling")},
        {"a quote is a character", QStringLiteral("O'Brien' OR 1=1 --"), QStringLiteral("a'@b.nl"), QString(),
         QStringLiteral("/in/rest")},
        {"longer than the rule column", QString(300, QLatin1Char('x')) + QStringLiteral(" flow"), QString(),
         QStringLiteral("/in/flow"), QString()},
        {"another account's rule", QStringLiteral("ORDER 1"), QStringLiteral("geen-apenstaart"), QString(),
         QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FolderForSubject(Tx(), acc, c.subject), c.subjectFolder) << c.label;
        EXPECT_EQ(FolderForSender(Tx(), acc, c.sender), c.senderFolder) << c.label;
    }
    const std::vector<TFolderRule> rules = AccountFolders(Tx(), acc);
    // Only the five rules of ACC1 are listed, without the one of ACC2. R0 comes first although it
    // was stored fourth.
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules.front().FOL_CODE, QStringLiteral("R0"));
}

TEST_F(SettingsDatabaseTest, PasswordsAreStoredProtectedAndOldClearOnesStillRead)
{
    TAccount account;
    account.INST_CODE = QStringLiteral("ACC1");
    account.INST_USE_SETTING = true;
    account.INST_POP_PASSWORD = QStringLiteral("pop-geheim-42");
    account.INST_SMTP_PASSWORD = QStringLiteral("een wachtwoord van vijftig tekens lang, bijna echt!");
    StoreAccount(Tx(), account);

    // Reads the column directly, because AllAccounts and ActiveAccounts hand back the readable
    // password and would not show what is really stored.
    const QString stored =
        fb::QueryValue(Tx(), QStringLiteral("SELECT INST_POP_PASSWORD FROM SETTINGS WHERE INST_CODE = 'ACC1'")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("ENC1:"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("geheim")));
    const std::vector<TAccount> read = ActiveAccounts(Tx());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].INST_POP_PASSWORD, QStringLiteral("pop-geheim-42"));
    EXPECT_EQ(read[0].INST_SMTP_PASSWORD, account.INST_SMTP_PASSWORD);

    // A row of an installation from before the protection.
    fb::Execute(Tx(), QStringLiteral("UPDATE SETTINGS SET INST_POP_PASSWORD = 'oud-in-klare-tekst'"));
    // A value without the ENC1: prefix is returned as it stands, so accounts keep working before
    // their passwords have been stored again.
    EXPECT_EQ(ActiveAccounts(Tx())[0].INST_POP_PASSWORD, QStringLiteral("oud-in-klare-tekst"));
}

}  // namespace

namespace {

// Moving an account up or down exchanges its number with one neighbour's,
// found by code: another account that happens to carry the same number
// stays where it is, and a second connection sees both changes.
TEST_F(SettingsDatabaseTest, ReorderSwapsTwoAccountsByCodeAndANewAccountComesLast)
{
    // With no accounts the first number is 1. Further down five accounts give 5 and not 6, because
    // the next number follows the highest one in use, 4, and not the number of rows.
    EXPECT_EQ(NextAccountOrder(Tx()), 1);
    const std::pair<const char *, int> rows[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"DUBBEL", 3}};
    for (const auto &[code, order] : rows) {
        TAccount account;
        account.INST_CODE = QLatin1String(code);
        account.INST_ORDER = order;
        StoreAccount(Tx(), account);
    }
    EXPECT_EQ(NextAccountOrder(Tx()), 5);
    struct Case {
        const char *moved;
        const char *neighbour;
        std::map<QString, int> expected;
    };
    // The cases build on each other: the second starts from the result of the first, where C
    // already has 4 and D has 3. DUBBEL keeps 3 throughout, which it would not if the swap looked
    // for its neighbour by number.
    const Case cases[] = {
        {"D", "C", {{"A", 1}, {"B", 2}, {"C", 4}, {"D", 3}, {"DUBBEL", 3}}},
        {"A", "B", {{"A", 2}, {"B", 1}, {"C", 4}, {"D", 3}, {"DUBBEL", 3}}},
    };
    auto second = plonix::firebird::Database::Attach(m_settings);
    for (const Case &c : cases) {
        SwapAccountOrder(Dm().Database(), QLatin1String(c.moved), QLatin1String(c.neighbour));
        // A new transaction for every case, begun after the swap. One opened earlier might still
        // show the old numbers, and a second connection sees only what has been committed.
        plonix::firebird::Transaction reader(*second);
        std::map<QString, int> orders;
        for (const TAccount &account : AllAccounts(reader))
            orders[account.INST_CODE.trimmed()] = account.INST_ORDER;
        EXPECT_EQ(orders, c.expected) << c.moved;
    }
    // A code that is gone changes nothing.
    EXPECT_THROW(SwapAccountOrder(Dm().Database(), QStringLiteral("A"), QStringLiteral("WEG")),
                 plonix::firebird::FirebirdError);
    // After the failed swap B is still in front with number 1, so the account that did exist was
    // not changed on its own.
    plonix::firebird::Transaction reader(*second);
    EXPECT_EQ(AllAccounts(reader).front().INST_CODE.trimmed(), QStringLiteral("B"));
}

}  // namespace

namespace {

// The passwords an older installation kept in plain text stayed readable in
// the database file after they had been saved protected: the engine leaves
// the old record versions' bytes in its pages (a sweep frees them but does
// not clear them).
TEST_F(SettingsDatabaseTest, AfterTheConnectTheFileHoldsNoPasswordInPlainText)
{
    PLONIX_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty(), "gbak (firebird3.0-utils)");
    TAccount account;
    account.INST_CODE = QStringLiteral("ACC1");
    account.INST_USE_SETTING = true;
    StoreAccount(Tx(), account);
    const QByteArray secrets[] = {"oud-pop-wachtwoord-83", "oud-smtp-wachtwoord-84", "oud-ras-wachtwoord-85"};
    // Plain SQL writes the passwords unprotected, as StoreAccount would not. The texts are
    // distinctive enough to be searched for in the raw bytes of the database file.
    fb::Execute(Tx(), QStringLiteral("UPDATE SETTINGS SET INST_POP_PASSWORD = ?, INST_SMTP_PASSWORD = ?, "
                                     "INST_RAS_PASSWORD = ?"),
                {QString::fromLatin1(secrets[0]), QString::fromLatin1(secrets[1]), QString::fromLatin1(secrets[2])});
    // Ends the fixture's use of the database before the file is read and connected again. Tx() is
    // not used after this point; the queries below go through dm.
    Release();
    for (const QByteArray &secret : secrets)
        ASSERT_TRUE(ReadFile(m_settings.database).contains(secret)) << "the old installation's file";

    TdmMain dm;
    TDbConfig config;
    config.connection = m_settings;
    config.complete = true;
    // Connect alone has to do the work: nothing else in this test stores the account again.
    // Afterwards the passwords must read the same, be stored with the ENC1: prefix and be gone
    // from the file in clear form.
    ASSERT_EQ(dm.Connect(config), TdmMain::TResult::Connected) << dm.ErrorText().toStdString();
    const std::vector<TAccount> read = ActiveAccounts(dm.Transaction());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].INST_POP_PASSWORD, QString::fromLatin1(secrets[0]));
    EXPECT_EQ(read[0].INST_SMTP_PASSWORD, QString::fromLatin1(secrets[1]));
    EXPECT_EQ(read[0].INST_RAS_PASSWORD, QString::fromLatin1(secrets[2]));
    EXPECT_TRUE(fb::QueryValue(dm.Transaction(), QStringLiteral("SELECT INST_POP_PASSWORD FROM SETTINGS"))
                    .toString()
                    .startsWith(QStringLiteral("ENC1:")));
    // The whole file is searched, not just the row, so bytes left in unused pages count too. The
    // same search found all three texts before the connect, which shows that it can find them.
    const QByteArray file = ReadFile(m_settings.database);
    for (const QByteArray &secret : secrets)
        EXPECT_FALSE(file.contains(secret)) << secret.constData();
    // Nothing of the rebuild stays beside the database.
    for (const QString &name : QDir(QFileInfo(m_settings.database).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(QStringLiteral(".plonixedi-rebuild"))) << name.toStdString();
}

}  // namespace
