/*
 * Drives the Firebird layer from the outside: through Database, Transaction, Statement and the
 * free functions Execute, Query and QueryValue, against an embedded engine working on files in
 * temporary folders. Tests on the EmbeddedTest fixture start with an empty database, commit their
 * tables through Run, and then open transactions of their own to read back or provoke errors. The
 * connection string and lock folder tests need no database. The last test builds its own
 * environment, because it has to run the engine in a second process under another user id.
 */
#include "platform/firebird/client_environment.h"
#include "platform/firebird/database.h"
#include "platform/firebird/statement.h"
#include "testing/required_tool.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTime>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

using namespace plonix::firebird;

namespace {

// Gives each test a new folder and database, so tables and identity values of one test cannot
// reach another. Tests may therefore count on numbers starting at 1 and on exact row counts.
class EmbeddedTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and keeps the test body from running, so a test does not
    // meet a null m_database.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.database = m_dir.filePath(QStringLiteral("proef.fdb"));
        m_database = Database::Create(m_settings);
    }

    // Runs one statement in a transaction of its own and commits it. The commit matters for DDL
    // too: Firebird makes a new table usable for data only once the transaction that created it
    // has committed. An error leaves as FirebirdError before the commit is reached.
    void Run(const QString &sql, const QVariantList &parameters = {})
    {
        Transaction transaction(*m_database);
        Execute(transaction, sql, parameters);
        transaction.Commit();
    }

    // Keep this declared before m_database: members are destroyed in reverse order, so the
    // database object goes first and the folder with its file is removed after it.
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    std::unique_ptr<Database> m_database;
};

}  // namespace

TEST(ConnectionStringTest, HostPortAndPathForms)
{
    struct Case {
        const char *host;
        int port;
        const char *database;
        const char *expected;
    };
    // Without a host the path is local and gets cleaned, so "/srv/plonix/../plonix/systeem.fdb"
    // loses its detour. With a host it names a place on another machine: an alias such as
    // "systeem" or a Windows path with backslashes must come through unchanged. Host "kas" with
    // port 3051 gives "kas/3051:" before the path, and port 0 means that no port is written.
    const Case cases[] = {
        {"", 0, "/srv/plonix/systeem.fdb", "/srv/plonix/systeem.fdb"},
        {"", 3051, "/srv/plonix/../plonix/systeem.fdb", "/srv/plonix/systeem.fdb"},  // port needs a host
        {"kas", 0, "/srv/plonix/systeem.fdb", "kas:/srv/plonix/systeem.fdb"},
        {"kas", 3051, "/srv/plonix/systeem.fdb", "kas/3051:/srv/plonix/systeem.fdb"},
        {"kas/3052", 3051, "systeem", "kas/3052:systeem"},  // a port in the host wins
        {"127.0.0.1", 0, "C:\\Plonix\\SYSTEEM.FDB", "127.0.0.1:C:\\Plonix\\SYSTEEM.FDB"},
    };
    for (const Case &c : cases) {
        ConnectionSettings settings;
        settings.host = QString::fromUtf8(c.host);
        settings.port = c.port;
        settings.database = QString::fromUtf8(c.database);
        EXPECT_EQ(ConnectionString(settings), QString::fromUtf8(c.expected)) << c.host << " " << c.database;
    }
}

// Leaves open which folder the name is resolved against; only an absolute result that still ends
// in the given file name is required.
TEST(ConnectionStringTest, RelativeEmbeddedPathBecomesAbsolute)
{
    ConnectionSettings settings;
    settings.database = QStringLiteral("systeem.fdb");
    const QString name = ConnectionString(settings);
    EXPECT_TRUE(QFileInfo(name).isAbsolute()) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QLatin1String("/systeem.fdb")));
}

TEST(ClientEnvironmentTest, LockFolderIsWritable)
{
    const QString folder = EngineLockDirectory();
    ASSERT_FALSE(folder.isEmpty());
    // Creating a file in a folder takes both write and search permission, hence the two flags
    // together.
    EXPECT_EQ(::access(folder.toLocal8Bit().constData(), W_OK | X_OK), 0) << folder.toStdString();
}

TEST_F(EmbeddedTest, CreateWritesTheFileAndAttachFindsIt)
{
    EXPECT_TRUE(QFileInfo::exists(m_settings.database));
    EXPECT_TRUE(m_database->IsEmbedded());
    Run(QStringLiteral("create table kas (nr integer not null primary key, naam varchar(40))"));
    Run(QStringLiteral("insert into kas values (?, ?)"), {7, QStringLiteral("Kas 7")});
    // Detaching first makes the read below go through a new attachment, so it proves that the row
    // reached the file.
    m_database->Detach();
    EXPECT_FALSE(m_database->IsAttached());

    // Starts as the opposite of the expected result, so the check fails if AttachOrCreate leaves
    // the flag untouched.
    bool created = true;
    auto again = Database::AttachOrCreate(m_settings, &created);
    EXPECT_FALSE(created);
    Transaction transaction(*again);
    EXPECT_EQ(QueryValue(transaction, QStringLiteral("select naam from kas where nr = ?"), {7}).toString(),
              QStringLiteral("Kas 7"));
}

TEST_F(EmbeddedTest, MissingDatabaseIsReportedAndCreatedOnRequest)
{
    ConnectionSettings other = m_settings;
    other.database = m_dir.filePath(QStringLiteral("nieuw.fdb"));
    try {
        Database::Attach(other);
        // FAIL returns from the test without throwing, so the handler below sees only what Attach
        // raised.
        FAIL() << "attach of a missing file succeeded";
    } catch (const FirebirdError &error) {
        EXPECT_TRUE(error.IsMissingDatabase()) << error.Text().toStdString();
        // The error classes must stay apart: a missing file that also counted as a login failure
        // would leave a caller unable to choose between creating and asking for a password.
        EXPECT_FALSE(error.IsLoginFailure());
        EXPECT_TRUE(error.Text().contains(QLatin1String("nieuw.fdb"))) << error.Text().toStdString();
    }
    // The failed attach must not leave a file behind, or the AttachOrCreate below would find one
    // and report created as false.
    EXPECT_FALSE(QFileInfo::exists(other.database));

    bool created = false;
    auto database = Database::AttachOrCreate(other, &created);
    EXPECT_TRUE(created);
    EXPECT_TRUE(QFileInfo::exists(other.database));
    // A second create must not overwrite a database that exists.
    EXPECT_THROW(Database::Create(m_settings), FirebirdError);
}

// Neither "geen" nor "map" exists in the temporary folder. AttachOrCreate may add a database file
// but not the folders above it, so a mistyped path surfaces as an error.
TEST_F(EmbeddedTest, FolderThatDoesNotExistIsAnErrorNotACreate)
{
    ConnectionSettings other = m_settings;
    other.database = m_dir.filePath(QStringLiteral("geen/map/systeem.fdb"));
    EXPECT_THROW(Database::AttachOrCreate(other), FirebirdError);
}

// Writes one row per case, with only nr and the tested column filled, and reads that column back
// through a separate transaction. A new column type needs a column in the table and at least one
// case.
TEST_F(EmbeddedTest, ValuesRoundTripThroughEveryColumnType)
{
    Run(QStringLiteral("create table waarden (nr integer, t_char char(6), t_varchar varchar(40), "
                       "t_1252 varchar(10) character set win1252, t_octets varchar(8) character set octets, "
                       "t_small smallint, t_int integer, t_big bigint, t_num numeric(15,2), t_double double precision, "
                       "t_date date, t_time time, t_stamp timestamp, t_bool boolean, "
                       "t_text blob sub_type text, t_bin blob sub_type binary)"));
    struct Case {
        const char *column;
        QVariant in;
        QVariant out;  // invalid: the same as in
    };
    // At 102417 bytes the value exceeds what one blob segment can hold, as a segment's length is a
    // 16-bit number. It must therefore travel in several pieces, and the odd 17 bytes make a short
    // last piece likely.
    QByteArray binary(100 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i) {
        // The low byte of i * 31 runs 0, 31, 62 and on through all 256 values before it repeats,
        // because 31 is odd. Zero bytes thus occur throughout, which exposes code that stops at a
        // terminator.
        binary[i] = static_cast<char>(i * 31);
    }
    // Each euro sign takes three bytes in UTF-8, so the text is 210005 bytes long. A piece whose
    // size is no multiple of three ends inside a character, so decoding piece by piece would
    // damage it; "einde" shows that the tail arrived.
    const QString longText = QString(70000, QChar(u'€')) + QStringLiteral("einde");
    // CHAR padding counts characters, not bytes: "ëéü" is six bytes in UTF-8 but still gets three
    // spaces to fill char(6). The value -0.01 has a zero whole part, where a sign is easily lost.
    // 17 November 1858 is day zero of Firebird's date count, and 2:30 on 30 March 2025 is a time
    // that Central European clocks skip.
    const Case cases[] = {
        {"t_char", QStringLiteral("ab"), QStringLiteral("ab    ")},
        {"t_char", QStringLiteral("ëéü"), QStringLiteral("ëéü   ")},
        {"t_varchar", QStringLiteral("Tulp 'Rood'; drop table waarden"), {}},
        {"t_varchar", QStringLiteral("  spaties  "), {}},
        {"t_varchar", QString(), {}},
        {"t_varchar", 12, QStringLiteral("12")},
        {"t_1252", QStringLiteral("€ 5,-"), {}},
        {"t_octets", QByteArray("\x00\x01\xff", 3), {}},
        {"t_small", -32768, {}},
        {"t_int", QStringLiteral("42"), 42},
        {"t_big", Q_INT64_C(9000000000000000000), {}},
        {"t_num", 1234.56, {}},
        {"t_num", -0.01, {}},
        {"t_double", 0.1, {}},
        {"t_date", QDate(2024, 2, 29), {}},
        {"t_date", QDate(1858, 11, 17), {}},
        {"t_time", QTime(23, 59, 59, 999), {}},
        {"t_stamp", QDateTime(QDate(2025, 3, 30), QTime(2, 30, 0, 100)), {}},
        {"t_bool", true, {}},
        {"t_bool", false, {}},
        {"t_text", longText, {}},
        {"t_text", QString(), {}},
        {"t_bin", binary, {}},
    };
    int nr = 0;
    for (const Case &c : cases) {
        ++nr;
        const QString column = QString::fromUtf8(c.column);
        // A column name cannot be a parameter, so it is put into the text; it comes from the fixed
        // table above, while the value itself is bound.
        Run(QStringLiteral("insert into waarden (nr, %1) values (?, ?)").arg(column), {nr, c.in});
        // A snapshot sees what was committed before it began, so this transaction must start after
        // Run has returned.
        Transaction transaction(*m_database, {Isolation::Snapshot, true});
        const QVariant read =
            QueryValue(transaction, QStringLiteral("select %1 from waarden where nr = ?").arg(column), {nr});
        // An empty out column means "same as in". For the null strings both are null, and the
        // branch below then asks only for NULL, whatever type the returned QVariant has.
        const QVariant expected = c.out.isValid() ? c.out : c.in;
        if (expected.isNull()) {
            EXPECT_TRUE(read.isNull()) << c.column;
        } else if (expected.typeId() == QMetaType::Double) {
            // Compares with a tolerance of a few units in the last place, since a NUMERIC passes
            // through a scaled value on its way to double.
            EXPECT_DOUBLE_EQ(read.toDouble(), expected.toDouble()) << c.column;
        } else {
            EXPECT_EQ(read, expected) << c.column << " read " << read.toString().left(40).toStdString();
        }
    }
}

// "Chrysant" has eight characters and the column holds five. The engine must raise an error rather
// than store "Chrys".
TEST_F(EmbeddedTest, TooLongTextIsRefusedNotCut)
{
    Run(QStringLiteral("create table kort (naam varchar(5))"));
    Transaction transaction(*m_database);
    try {
        Execute(transaction, QStringLiteral("insert into kort values (?)"), {QStringLiteral("Chrysant")});
        FAIL() << "a value longer than the column was stored";
    } catch (const FirebirdError &error) {
        EXPECT_TRUE(error.Text().contains(QLatin1String("truncation"))) << error.Text().toStdString();
    }
}

TEST_F(EmbeddedTest, ErrorsCarryTheEngineTextAndCodes)
{
    Run(QStringLiteral("create table relatie (nr integer not null primary key)"));
    Run(QStringLiteral("insert into relatie values (1)"));
    struct Case {
        const char *sql;
        int sqlCode;
        const char *textPart;
    };
    // The cases fail at different stages: the first on its syntax, the second on an unknown table,
    // the third only when it runs and meets the existing key. "GEEN_TABEL" is in capitals because
    // Firebird folds unquoted names.
    const Case cases[] = {
        {"selec nr from relatie", -104, "Token unknown"},
        {"select nr from geen_tabel", -204, "GEEN_TABEL"},
        {"insert into relatie values (1)", -803, "PRIMARY"},
    };
    for (const Case &c : cases) {
        // A new transaction per case keeps one failed statement from influencing the next.
        Transaction transaction(*m_database);
        try {
            Execute(transaction, QString::fromUtf8(c.sql));
            // ADD_FAILURE, unlike FAIL, lets the loop go on, so one wrong case does not hide the
            // others.
            ADD_FAILURE() << c.sql << " succeeded";
        } catch (const FirebirdError &error) {
            EXPECT_EQ(error.SqlCode(), c.sqlCode) << c.sql << ": " << error.Text().toStdString();
            EXPECT_TRUE(error.Text().contains(QString::fromUtf8(c.textPart))) << error.Text().toStdString();
            EXPECT_FALSE(error.ErrorCodes().empty());
            EXPECT_STREQ(error.what(), error.Text().toUtf8().constData());
        }
    }
}

// Row 1 is dropped by the destructor at the end of its block, row 2 by an explicit Rollback, and
// row 3 is committed by Run. Finding only 3 proves both ways of abandoning work.
TEST_F(EmbeddedTest, TransactionNotCommittedIsRolledBack)
{
    Run(QStringLiteral("create table teelt (nr integer)"));
    {
        Transaction transaction(*m_database);
        Execute(transaction, QStringLiteral("insert into teelt values (1)"));
    }
    {
        Transaction transaction(*m_database);
        Execute(transaction, QStringLiteral("insert into teelt values (2)"));
        transaction.Rollback();
        EXPECT_FALSE(transaction.IsActive());
    }
    Run(QStringLiteral("insert into teelt values (3)"));
    Transaction reader(*m_database);
    const auto rows = Query(reader, QStringLiteral("select nr from teelt"));
    // Has to be an ASSERT: the next line indexes the first row, which an empty result would not
    // have.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 3);
}

TEST_F(EmbeddedTest, AutoCommitKeepsEachChange)
{
    Run(QStringLiteral("create table instelling (naam varchar(20), waarde varchar(20))"));
    {
        TransactionOptions options;
        options.autoCommit = true;
        Transaction transaction(*m_database, options);
        Execute(transaction, QStringLiteral("insert into instelling values (?, ?)"),
                {QStringLiteral("venster"), QStringLiteral("groot")});
        // The automatic commit is a retaining one, so the transaction stays open for further
        // statements.
        EXPECT_TRUE(transaction.IsActive());
        // Ends without Commit: the change was committed when it ran.
    }
    Transaction reader(*m_database);
    EXPECT_EQ(QueryValue(reader, QStringLiteral("select waarde from instelling")).toString(), QStringLiteral("groot"));
}

// Keeps all its work in one uncommitted transaction; the later statements see the inserted rows
// because a transaction sees its own changes.
TEST_F(EmbeddedTest, StatementRunsAgainWithOtherParametersAndCountsRows)
{
    Run(QStringLiteral("create table product (nr integer, naam varchar(30), prijs numeric(9,2))"));
    Transaction transaction(*m_database);
    Statement insert(transaction, QStringLiteral("insert into product values (?, ?, ?)"));
    EXPECT_EQ(insert.ParameterCount(), 3);
    EXPECT_FALSE(insert.ReturnsRows());
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRows = 5000;
    for (int i = 0; i < kRows; ++i) {
        // Alternating value kinds: each run binds from the described types again.
        const bool odd = i % 2 != 0;
        // Even rows bind a null name and the price as text, odd rows a string and a double. A
        // binding that kept the kinds of the first run would fail on the second.
        insert.Execute({i, odd ? QVariant(QStringLiteral("Roos %1").arg(i)) : QVariant(),
                        odd ? QVariant(1.5) : QVariant(QStringLiteral("2.25"))});
        EXPECT_EQ(insert.RowsAffected(), 1);
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A loose limit: 5000 runs of one prepared statement should stay far below it, so only a gross
    // slowdown fails here.
    EXPECT_LT(seconds, 10.0);
    // Numbers 0 to 99 match, hence 100 rows; the delete below hits 4990 to 4999, hence 10.
    EXPECT_EQ(Execute(transaction, QStringLiteral("update product set prijs = prijs + 1 where nr < ?"), {100}), 100);
    EXPECT_EQ(Execute(transaction, QStringLiteral("delete from product where nr >= ?"), {kRows - 10}), 10);

    Statement select(transaction, QStringLiteral("select nr, naam as omschrijving, prijs from product "
                                                 "where nr in (?, ?) order by nr"));
    EXPECT_TRUE(select.ReturnsRows());
    ASSERT_EQ(select.ColumnCount(), 3);
    EXPECT_EQ(select.ColumnName(1), QStringLiteral("OMSCHRIJVING"));
    EXPECT_EQ(select.ColumnIndex(QStringLiteral("prijs")), 2);
    select.Execute({3, 4});
    ASSERT_TRUE(select.Fetch());
    EXPECT_EQ(select.Value(QStringLiteral("omschrijving")).toString(), QStringLiteral("Roos 3"));
    // Row 3 is odd: 1.5 plus the 1 from the update gives 2.5. Row 4 is even: its name is null and
    // its "2.25" has become 3.25.
    EXPECT_DOUBLE_EQ(select.Value(2).toDouble(), 2.5);
    ASSERT_TRUE(select.Fetch());
    EXPECT_TRUE(select.Value(1).isNull());
    EXPECT_DOUBLE_EQ(select.Value(2).toDouble(), 3.25);
    EXPECT_FALSE(select.Fetch());
    // Once Fetch has returned false there is no current row, and Value raises instead of handing
    // out the last one.
    EXPECT_THROW(select.Value(0), FirebirdError);
    // Executing again starts a new cursor.
    select.Execute({7, 7});
    ASSERT_TRUE(select.Fetch());
    EXPECT_EQ(select.Value(0).toInt(), 7);
    // One value for two placeholders is refused, even though the statement has already run with
    // the right number.
    EXPECT_THROW(select.Execute({1}), FirebirdError);
}

TEST_F(EmbeddedTest, ReturningAndProcedureRowsComeThroughFetch)
{
    Run(QStringLiteral("create table teller (nr integer generated by default as identity, naam varchar(10))"));
    Transaction transaction(*m_database);
    Statement insert(transaction, QStringLiteral("insert into teller (naam) values (?) returning nr"));
    // The returned row is held for Fetch just like a cursor row, but there is exactly one, so the
    // second Fetch gives false. Query relies on the same path, which is why an insert can be
    // passed to it below.
    insert.Execute({QStringLiteral("eerste")});
    ASSERT_TRUE(insert.Fetch());
    EXPECT_EQ(insert.Value(0).toInt(), 1);
    EXPECT_FALSE(insert.Fetch());
    const auto rows = Query(transaction, QStringLiteral("insert into teller (naam) values (?) returning nr, naam"),
                            {QStringLiteral("tweede")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 2);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("tweede"));
}

TEST_F(EmbeddedTest, UseAfterTheTransactionEndedIsAnError)
{
    Run(QStringLiteral("create table vak (nr integer)"));
    Transaction transaction(*m_database);
    // Prepared while the transaction is still active, so that the first check below concerns
    // Execute alone. The last check covers preparing a statement after the end.
    Statement select(transaction, QStringLiteral("select nr from vak"));
    transaction.Commit();
    EXPECT_THROW(select.Execute(), FirebirdError);
    EXPECT_THROW(transaction.Commit(), FirebirdError);
    EXPECT_THROW(Statement(transaction, QStringLiteral("select nr from vak")), FirebirdError);
}

TEST_F(EmbeddedTest, LockConflictEndsWithinTheTimeOut)
{
    Run(QStringLiteral("create table kar (nr integer, stand integer)"));
    Run(QStringLiteral("insert into kar values (1, 0)"));
    Transaction first(*m_database);
    Execute(first, QStringLiteral("update kar set stand = 1 where nr = 1"));
    TransactionOptions options;
    // Both transactions live on this thread, so the first cannot end while the second waits for
    // its row. Without a time limit a waiting update would block the test for good.
    options.lockTimeoutSeconds = 1;
    Transaction second(*m_database, options);
    const auto start = std::chrono::steady_clock::now();
    try {
        Execute(second, QStringLiteral("update kar set stand = 2 where nr = 1"));
        FAIL() << "two transactions changed one row";
    } catch (const FirebirdError &error) {
        EXPECT_TRUE(error.Text().contains(QLatin1String("lock"), Qt::CaseInsensitive)) << error.Text().toStdString();
    }
    // Allows ample room above the one second asked for, while still telling a bounded wait from a
    // much longer one.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST_F(EmbeddedTest, DropRemovesTheFile)
{
    m_database->Drop();
    EXPECT_FALSE(m_database->IsAttached());
    EXPECT_FALSE(QFileInfo::exists(m_settings.database));
    // Drop also ends the attachment, so a second call has nothing to work on and must raise.
    EXPECT_THROW(m_database->Drop(), FirebirdError);
}

// The embedded engine for a user who is neither root nor in the group of the
// machine's Firebird lock folder. Run as root, the test starts this test
// program again as "nobody"; that run does the work.
TEST(OrdinaryUserTest, EmbeddedEngineWorksWithoutRoot)
{
    // Decides which role this process plays: set, it is the child that does the work in the given
    // folder; unset, it is the run that may start that child.
    const QString childDir = qEnvironmentVariable("PLONIX_FIREBIRD_CHILD_DIR");
    if (!childDir.isEmpty()) {
        ConnectionSettings settings;
        settings.database = childDir + QStringLiteral("/gewoon.fdb");
        auto database = Database::Create(settings);
        Transaction transaction(*database);
        Execute(transaction, QStringLiteral("create table t (nr integer)"));
        // Makes the new table usable for the insert while keeping the same transaction open.
        transaction.CommitRetaining();
        Execute(transaction, QStringLiteral("insert into t values (?)"), {3});
        EXPECT_EQ(QueryValue(transaction, QStringLiteral("select nr from t")).toInt(), 3);
        EXPECT_EQ(::access(EngineLockDirectory().toLocal8Bit().constData(), W_OK), 0);
        return;
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: every other test here already runs as an ordinary user";
    }
    PLONIX_REQUIRE_TOOL(QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable(), "setpriv (util-linux)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir creates its folder for the owner only, here root. The child runs under another
    // id and must be able to create the database and lock files in it.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLONIX_FIREBIRD_CHILD_DIR"), dir.path());
    // The inherited values would point to root's own folders, which the child may not be able to
    // write to. FIREBIRD_LOCK is removed below for the same reason: the child has to find a lock
    // folder by itself.
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.remove(QStringLiteral("FIREBIRD_LOCK"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The group and the supplementary groups are dropped along with the user id, otherwise access
    // through one of root's groups could hide a failure. The link /proc/self/exe is resolved here,
    // in the parent, because inside setpriv it would name setpriv.
    child.start(QStringLiteral("/usr/bin/setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                 QStringLiteral("--gtest_filter=OrdinaryUserTest.EmbeddedEngineWorksWithoutRoot")});
    ASSERT_TRUE(child.waitForStarted(10000));
    if (!child.waitForFinished(60000)) {
        child.kill();
        // Waits briefly after the kill so that the process is gone before QProcess and the folder
        // are destroyed.
        child.waitForFinished(2000);
        FAIL() << "the run as an ordinary user did not end";
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: a run in which the filter matches nothing, or the test is
    // skipped, also ends with 0. This line appears only when one test really passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
