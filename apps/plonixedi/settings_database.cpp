/*
 * Keeps the mail accounts, folder rules, schedules and start values in a Firebird database and
 * maps its rows to structs and back. The functions that take a Transaction leave the commit to
 * their caller; those that create the database, protect clear passwords or swap two accounts open
 * and commit their own. Passwords are encrypted on the way into SETTINGS and decrypted on the way
 * out, with one key file for the whole process. The table definition, AccountOfRow and
 * StoreAccount each spell out the column names, so a new account setting has to be added to all
 * three.
 */
#include "apps/plonixedi/settings_database.h"

#include "core/security/stored_secret.h"
#include "platform/firebird/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

using plonix::firebird::Statement;
using plonix::firebird::Transaction;

namespace plonix::edimail {

namespace {

// Path that replaces the default key file for the whole process; empty means the default. No lock
// guards it, so it has to be set before other threads read or store passwords.
QString g_keyFile;

// The middle of the SCHEDULES column names. The position is also the index into
// TScheduleRow::days, so days[0] is Sunday and days[1] is kept in SCH_MON_FROM and its neighbours.
// Another order here would attach the stored times to other days.
const char *const kDayParts[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Column name, SQL type. The password columns are 255 wide for the
// protected form; the others have the widths the settings window edits.
struct Column {
    const char *name;
    const char *type;
};

// Read only while a new database is made: a column added here does not appear in a SETTINGS table
// that already exists.
const Column kSettingsColumns[] = {
    {"INST_CODE", "VARCHAR(20) NOT NULL"},
    {"INST_ORDER", "INTEGER"},
    {"INST_USE_SETTING", "SMALLINT"},
    {"INST_RAS_USE", "SMALLINT"},
    {"INST_RAS_NAME", "VARCHAR(50)"},
    {"INST_RAS_USERNAME", "VARCHAR(50)"},
    {"INST_RAS_PASSWORD", "VARCHAR(255)"},
    {"INST_RAS_DISCONNECT", "SMALLINT"},
    {"INST_POP_SERVER", "VARCHAR(50)"},
    {"INST_POP_PORT", "INTEGER"},
    {"INST_POP_USERNAME", "VARCHAR(50)"},
    {"INST_POP_PASSWORD", "VARCHAR(255)"},
    {"INST_POP_LEAVE_COPY", "SMALLINT"},
    {"INST_SMTP_SERVER", "VARCHAR(50)"},
    {"INST_SMTP_AUTHENTICATION", "SMALLINT"},
    {"INST_SMTP_USERNAME", "VARCHAR(50)"},
    {"INST_SMTP_PASSWORD", "VARCHAR(255)"},
    {"INST_SENDER_NAME", "VARCHAR(100)"},
    {"INST_SENDER_EMAIL", "VARCHAR(100)"},
    {"INST_IN_FOLDER", "VARCHAR(255)"},
    {"INST_IN_USE_ENVELOP", "SMALLINT"},
    {"INST_IN_ENVELOP_EXTENSION", "VARCHAR(3)"},
    {"INST_IN_ORIGINAL_FILENAME", "SMALLINT"},
    {"INST_IN_SUBJECT_FILTER", "VARCHAR(200)"},
    {"INST_IN_CHECK_CONTENT_TYPE", "SMALLINT"},
    {"INST_IN_CONTENT_TYPE_ERROR", "SMALLINT"},
    {"INST_IN_CONTENT_TYPE_SKIP", "SMALLINT"},
    {"INST_OUT_FOLDER", "VARCHAR(255)"},
    {"INST_OUT_ENVELOP_EXTENSION", "VARCHAR(3)"},
    {"INST_INFO_INFOMAIL", "SMALLINT"},
    {"INST_INFO_COMPANY_NAME", "VARCHAR(100)"},
    {"INST_INFO_SEND_TO", "VARCHAR(100)"},
    {"INST_INFO_FREQUENCY", "INTEGER"},
    {"INST_INFO_LAST_INFOMAIL", "DATE"},
    {"INST_AFTER_EXEC_PROG", "SMALLINT"},
    {"INST_AFTER_PROG_NAME", "VARCHAR(255)"},
    {"INST_AFTER_PROG_PARAMS", "VARCHAR(50)"},
    {"INST_AFTER_PROG_PATH", "VARCHAR(255)"},
    {"INST_AFTER_PROG_WAIT", "SMALLINT"},
    {"INST_AFTER_PROG_ALLWAYS", "SMALLINT"},
    {"INST_LOGFILE_CREATE", "SMALLINT"},
    {"INST_LOGFILE_PATH", "VARCHAR(255)"},
    {"INST_STATUSFILE_CREATE", "SMALLINT"},
    {"INST_STATUSFILE_PATH", "VARCHAR(255)"},
    {"INST_USE_SCHEDULE", "SMALLINT"},
    {"INST_CHECK_ON_STARTUP", "SMALLINT"},
    {"INST_IN_DELETE_AFTER_DAYS", "INTEGER"},
    {"INST_OUT_DELETE_AFTER_DAYS", "INTEGER"},
    {"SCH_SCHEDULE1_CODE", "VARCHAR(10)"},
    {"SCH_SCHEDULE2_CODE", "VARCHAR(10)"},
};

// NULL becomes a null QString, so a caller that tests isEmpty() treats NULL and '' alike.
QString Text(const Statement &row, const char *column)
{
    const QVariant value = row.Value(QString::fromLatin1(column));
    return value.isNull() ? QString() : value.toString();
}

// NULL reads as 0, which NextAccountOrder relies on for a table without accounts.
int Number(const Statement &row, const char *column)
{
    const QVariant value = row.Value(QString::fromLatin1(column));
    return value.isNull() ? 0 : value.toInt();
}

// Only 1 counts as set: NULL, 0, 2 and -1 all read as false. The SQL of ActiveAccounts draws the
// same line with INST_USE_SETTING = 1.
bool Flag(const Statement &row, const char *column)
{
    return Number(row, column) == 1;
}

// Gives the integers 1 and 0 for the SMALLINT columns, the form in which Flag reads them back.
QVariant FlagValue(bool on)
{
    return on ? 1 : 0;
}

// Needs a row that holds all the columns named below, which is why the account queries use SELECT
// *. The passwords in the result are plain text.
TAccount AccountOfRow(const Statement &row)
{
    TAccount a;
// The macros use one word both as the struct member and, through #name, as the column. The two
// names must therefore stay equal: a misspelt member does not compile, but a column missing from
// the table shows up only at run time.
#define PLONIX_TEXT(name) a.name = Text(row, #name)
#define PLONIX_NUMBER(name) a.name = Number(row, #name)
#define PLONIX_FLAG(name) a.name = Flag(row, #name)
    PLONIX_TEXT(INST_CODE);
    PLONIX_NUMBER(INST_ORDER);
    PLONIX_FLAG(INST_USE_SETTING);
    PLONIX_FLAG(INST_RAS_USE);
    PLONIX_TEXT(INST_RAS_NAME);
    PLONIX_TEXT(INST_RAS_USERNAME);
    // The three passwords bypass PLONIX_TEXT because the column holds the protected form.
    // StoreAccount encrypts them again, so an account can be read, edited and stored as a whole.
    a.INST_RAS_PASSWORD = ReadSettingsPassword(Text(row, "INST_RAS_PASSWORD"));
    PLONIX_FLAG(INST_RAS_DISCONNECT);
    PLONIX_TEXT(INST_POP_SERVER);
    PLONIX_NUMBER(INST_POP_PORT);
    PLONIX_TEXT(INST_POP_USERNAME);
    a.INST_POP_PASSWORD = ReadSettingsPassword(Text(row, "INST_POP_PASSWORD"));
    PLONIX_FLAG(INST_POP_LEAVE_COPY);
    PLONIX_TEXT(INST_SMTP_SERVER);
    PLONIX_FLAG(INST_SMTP_AUTHENTICATION);
    PLONIX_TEXT(INST_SMTP_USERNAME);
    a.INST_SMTP_PASSWORD = ReadSettingsPassword(Text(row, "INST_SMTP_PASSWORD"));
    PLONIX_TEXT(INST_SENDER_NAME);
    PLONIX_TEXT(INST_SENDER_EMAIL);
    PLONIX_TEXT(INST_IN_FOLDER);
    PLONIX_FLAG(INST_IN_USE_ENVELOP);
    PLONIX_TEXT(INST_IN_ENVELOP_EXTENSION);
    PLONIX_FLAG(INST_IN_ORIGINAL_FILENAME);
    PLONIX_TEXT(INST_IN_SUBJECT_FILTER);
    PLONIX_FLAG(INST_IN_CHECK_CONTENT_TYPE);
    PLONIX_FLAG(INST_IN_CONTENT_TYPE_ERROR);
    PLONIX_FLAG(INST_IN_CONTENT_TYPE_SKIP);
    PLONIX_TEXT(INST_OUT_FOLDER);
    PLONIX_TEXT(INST_OUT_ENVELOP_EXTENSION);
    PLONIX_FLAG(INST_INFO_INFOMAIL);
    PLONIX_TEXT(INST_INFO_COMPANY_NAME);
    PLONIX_TEXT(INST_INFO_SEND_TO);
    PLONIX_NUMBER(INST_INFO_FREQUENCY);
    // NULL comes out as an invalid QDate. StoreAccount turns that back into NULL, so an account
    // without a date keeps none.
    a.INST_INFO_LAST_INFOMAIL = row.Value(QStringLiteral("INST_INFO_LAST_INFOMAIL")).toDate();
    PLONIX_FLAG(INST_AFTER_EXEC_PROG);
    PLONIX_TEXT(INST_AFTER_PROG_NAME);
    PLONIX_TEXT(INST_AFTER_PROG_PARAMS);
    PLONIX_TEXT(INST_AFTER_PROG_PATH);
    PLONIX_FLAG(INST_AFTER_PROG_WAIT);
    PLONIX_FLAG(INST_AFTER_PROG_ALLWAYS);
    PLONIX_FLAG(INST_LOGFILE_CREATE);
    PLONIX_TEXT(INST_LOGFILE_PATH);
    PLONIX_FLAG(INST_STATUSFILE_CREATE);
    PLONIX_TEXT(INST_STATUSFILE_PATH);
    PLONIX_FLAG(INST_USE_SCHEDULE);
    PLONIX_FLAG(INST_CHECK_ON_STARTUP);
    PLONIX_NUMBER(INST_IN_DELETE_AFTER_DAYS);
    PLONIX_NUMBER(INST_OUT_DELETE_AFTER_DAYS);
#undef PLONIX_TEXT
#undef PLONIX_NUMBER
#undef PLONIX_FLAG
    return a;
}

// The SQL takes no parameters and decides both the choice and the order of the accounts. The rows
// are copied out before the statement ends; without rows the list is empty.
std::vector<TAccount> Accounts(Transaction &transaction, const QString &sql)
{
    Statement query(transaction, sql);
    query.Execute();
    std::vector<TAccount> accounts;
    while (query.Fetch())
        accounts.push_back(AccountOfRow(query));
    return accounts;
}

// The SQL must have its two parameters in this order, value and then account, and sort by
// FOL_CODE, since only the first row is used: if rules "01" and "02" both match, the folder of
// "01" wins. A null string means that no rule matched. The value is upper-cased because the sender
// query compares it with UPPER of the rule text.
QString FirstRuleFolder(Transaction &transaction, const QString &sql, const QString &value, const QString &instCode)
{
    Statement query(transaction, sql);
    query.Execute({value.toUpper(), instCode});
    return query.Fetch() ? Text(query, "FOL_SAVETOFOLDER") : QString();
}

// Band 1 gives "SCHEDULE1", the key of its row in SCHEDULES. CreateSettingsDatabase fills bands 1
// and 2.
QString ScheduleCode(int band)
{
    return QStringLiteral("SCHEDULE%1").arg(band);
}

}  // namespace

// Asked again at each encryption and decryption, so a changed path counts from the next password
// on. The default lies in the configuration directory of the user the process runs as.
QString SettingsSecretKeyFile()
{
    if (!g_keyFile.isEmpty())
        return g_keyFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/plonix/plonixedi.key");
}

// An empty path brings the default back. A password has to be read with the key it was stored
// with, so the path must be the same in each run that uses the database.
void SetSettingsSecretKeyFile(const QString &path)
{
    g_keyFile = path;
}

// StoreAccount and ProtectClearPasswords keep empty passwords away from here, so that "no
// password" stays an empty column instead of becoming a cipher text.
QString ProtectSettingsPassword(const QString &plain)
{
    return plonix::security::EncryptStoredSecret(plain, SettingsSecretKeyFile());
}

// Gets the empty text of an account without a password too: AccountOfRow passes on whatever the
// column holds.
QString ReadSettingsPassword(const QString &stored)
{
    return plonix::security::DecryptStoredSecret(stored, SettingsSecretKeyFile());
}

// Works in two steps, first the tables with their rights and then the first rows, each in its own
// transaction on the new database.
void CreateSettingsDatabase(const plonix::firebird::ConnectionSettings &settings)
{
    std::unique_ptr<plonix::firebird::Database> database = plonix::firebird::Database::Create(settings);
    {
        // The block ends this transaction before the next one starts. Firebird completes the
        // creation of a table at the commit, so the inserts further down need the tables committed
        // first.
        Transaction transaction(*database);
        QStringList columns;
        for (const Column &column : kSettingsColumns)
            columns << QStringLiteral("%1 %2").arg(QLatin1String(column.name), QLatin1String(column.type));
        plonix::firebird::Execute(transaction, QStringLiteral("CREATE TABLE SETTINGS (%1, PRIMARY KEY (INST_CODE))")
                                                   .arg(columns.join(QStringLiteral(", "))));
        // A rule is known by account and code together, so two accounts may both have a rule "01".
        // No foreign key ties the rules to SETTINGS: deleting an account row leaves its rules in
        // place.
        plonix::firebird::Execute(
            transaction, QStringLiteral("CREATE TABLE FOLDERS (INST_CODE VARCHAR(20) NOT NULL, FOL_CODE VARCHAR(10) NOT "
                                        "NULL, FOL_SUBJECTSTRING VARCHAR(100), FOL_SENDERADRESS VARCHAR(100), "
                                        "FOL_SAVETOFOLDER VARCHAR(250) NOT NULL, PRIMARY KEY (INST_CODE, FOL_CODE))"));
        QStringList days;
        for (const char *day : kDayParts) {
            const QString d = QLatin1String(day);
            // arg() replaces all four %1 at once: "MON" gives SCH_MON_CHECK, SCH_MON_FROM,
            // SCH_MON_UNTIL and SCH_MON_INTERVAL. Seven days make 28 columns beside the key.
            days << QStringLiteral("SCH_%1_CHECK SMALLINT, SCH_%1_FROM TIME, SCH_%1_UNTIL TIME, SCH_%1_INTERVAL INTEGER")
                        .arg(d);
        }
        plonix::firebird::Execute(transaction,
                                  QStringLiteral("CREATE TABLE SCHEDULES (SCH_CODE VARCHAR(10) NOT NULL, %1, PRIMARY KEY "
                                                 "(SCH_CODE))")
                                      .arg(days.join(QStringLiteral(", "))));
        // INITS has no key because it is meant to hold a single row: the one inserted below, which
        // StoreInits updates without a WHERE.
        plonix::firebird::Execute(transaction,
                                  QStringLiteral("CREATE TABLE INITS (INIT_AUTO_CHECK SMALLINT, INIT_CLEAR_LOG_TIME TIME)"));
        // The embedded engine trusts whoever may open the file: the file's
        // permissions guard it, so any user of the settings may use the
        // tables (the background run need not be the user who made them).
        for (const char *table : {"SETTINGS", "FOLDERS", "SCHEDULES", "INITS"})
            plonix::firebird::Execute(transaction, QStringLiteral("GRANT ALL ON %1 TO PUBLIC").arg(QLatin1String(table)));
        transaction.Commit();
    }
    Transaction transaction(*database);
    // INIT_CLEAR_LOG_TIME is left NULL, which ReadInits returns as an invalid time.
    plonix::firebird::Execute(transaction, QStringLiteral("INSERT INTO INITS (INIT_AUTO_CHECK) VALUES (0)"));
    for (int band = 1; band <= 2; ++band) {
        TScheduleRow row;
        row.SCH_CODE = ScheduleCode(band);
        // Both schedules start with an interval of 5 on all seven days; the check and the times
        // keep the defaults of TScheduleDay.
        for (TScheduleDay &day : row.days)
            day.interval = 5;
        StoreSchedule(transaction, row);
    }
    transaction.Commit();
}

// Encrypts the passwords that still stand in clear text and tells whether it changed a row. It can
// be run again at no cost to the data: what is already protected is passed over. All changes go
// into one commit at the end.
bool ProtectClearPasswords(plonix::firebird::Database &database)
{
    const QStringList columns{QStringLiteral("INST_RAS_PASSWORD"), QStringLiteral("INST_POP_PASSWORD"),
                              QStringLiteral("INST_SMTP_PASSWORD")};
    Transaction transaction(database);
    bool changed = false;
    for (const QVariantList &row :
         plonix::firebird::Query(transaction, QStringLiteral("SELECT INST_CODE, %1 FROM SETTINGS").arg(columns.join(u", ")))) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            // Column 0 of the row is INST_CODE, so the passwords start at 1: for c = 1 this reads
            // value 2, the INST_POP_PASSWORD.
            const QString stored = row.value(c + 1).toString();
            // An empty value means no password and stays empty. Encrypting a protected value a
            // second time would make a later read return cipher text instead of the password.
            if (stored.isEmpty() || plonix::security::IsProtectedSecret(stored))
                continue;
            // A column name cannot be a parameter, so it is put into the text from the fixed list
            // above; the secret and the account code are bound.
            plonix::firebird::Execute(transaction,
                                      QStringLiteral("UPDATE SETTINGS SET %1 = ? WHERE INST_CODE = ?").arg(columns.at(c)),
                                      {ProtectSettingsPassword(stored), row.value(0)});
            changed = true;
        }
    }
    transaction.Commit();
    return changed;
}

// Lets gbak back up the database and restore it into a new file, which then takes the place of the
// old one; until that rename the old file is left as it is. A restore writes current rows only, so
// overwritten versions of a row do not come along. Nobody should have the database open meanwhile:
// what is written after the backup is missing from the new file, and an open connection stays with
// the old one.
bool RebuildDatabaseFile(const QString &databaseFile, QString *reason)
{
    // Returns false itself, so that each failing step can report and leave in one statement. The
    // caller may pass a null reason.
    const auto fail = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        return fail(QStringLiteral("De instellingendatabase kan niet opnieuw opgebouwd worden: het programma gbak van "
                                   "Firebird is niet gevonden."));
    const QFileInfo file(databaseFile);
    // Beside the database: the new file replaces the old one in one rename.
    QTemporaryDir work(file.absolutePath() + QStringLiteral("/.plonixedi-rebuild-XXXXXX"));
    // Fails when the directory cannot be made, for instance without write permission beside the
    // database. Once made, it is removed with the backup in it on each way out of this function.
    if (!work.isValid())
        return fail(QStringLiteral("In %1 kan de instellingendatabase niet opnieuw opgebouwd worden.").arg(file.absolutePath()));
    const QString backup = work.filePath(QStringLiteral("settings.fbk"));
    const QString restored = work.filePath(QStringLiteral("settings.fdb"));
    // True only when gbak started, ended by itself within 300000 ms (five minutes) and returned 0.
    // Its error text is merged into the output, which is filled in on failure as well, for the
    // message to the user.
    const auto run = [&gbak](const QStringList &arguments, QString *output) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(gbak, arguments);
        const bool ok = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
                        process.exitCode() == 0;
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
        return ok;
    };
    QString output;
    // The restore (-c) starts only when the backup (-b) succeeded. Both write to the same output,
    // so the message shows the text of the step that failed.
    if (!run({QStringLiteral("-b"), file.absoluteFilePath(), backup}, &output) ||
        !run({QStringLiteral("-c"), backup, restored}, &output))
        return fail(QStringLiteral("De instellingendatabase kan niet opnieuw opgebouwd worden: %1").arg(output));
    // Done before the rename, so the new file never stands under the database's name with other
    // permissions than the old one had.
    QFile::setPermissions(restored, QFile::permissions(file.absoluteFilePath()));
    // std::rename replaces an existing file in one step on POSIX systems, whereas QFile::rename
    // refuses when the target exists. encodeName gives the path in the bytes the file system
    // expects.
    if (std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(file.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("De opnieuw opgebouwde instellingendatabase kan %1 niet vervangen.").arg(databaseFile));
    return true;
}

// An account whose INST_USE_SETTING is NULL is left out, just as Flag would read it as off.
std::vector<TAccount> ActiveAccounts(Transaction &transaction)
{
    return Accounts(transaction, QStringLiteral("SELECT * FROM SETTINGS WHERE INST_USE_SETTING = 1 ORDER BY INST_ORDER"));
}

// Includes the accounts that are switched off. Accounts with an equal INST_ORDER come in no fixed
// order.
std::vector<TAccount> AllAccounts(Transaction &transaction)
{
    return Accounts(transaction, QStringLiteral("SELECT * FROM SETTINGS ORDER BY INST_ORDER"));
}

// Writes the whole account under its INST_CODE: an existing row is overwritten, otherwise a new
// one is added. A changed INST_CODE therefore makes a second row and does not rename the first.
void StoreAccount(Transaction &transaction, const TAccount &a)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Fills the three lists together, so that the nth question mark belongs to the nth name and
    // the nth value.
    auto add = [&](const char *name, const QVariant &value) {
        names << QLatin1String(name);
        marks << QStringLiteral("?");
        values << value;
    };
#define PLONIX_VALUE(name) add(#name, a.name)
#define PLONIX_FLAGV(name) add(#name, FlagValue(a.name))
// An empty password is stored as empty text and not encrypted, so ProtectClearPasswords can still
// recognise it as "none".
#define PLONIX_SECRET(name) add(#name, a.name.isEmpty() ? QVariant(QString()) : QVariant(ProtectSettingsPassword(a.name)))
    PLONIX_VALUE(INST_CODE);
    PLONIX_VALUE(INST_ORDER);
    PLONIX_FLAGV(INST_USE_SETTING);
    PLONIX_FLAGV(INST_RAS_USE);
    PLONIX_VALUE(INST_RAS_NAME);
    PLONIX_VALUE(INST_RAS_USERNAME);
    PLONIX_SECRET(INST_RAS_PASSWORD);
    PLONIX_FLAGV(INST_RAS_DISCONNECT);
    PLONIX_VALUE(INST_POP_SERVER);
    PLONIX_VALUE(INST_POP_PORT);
    PLONIX_VALUE(INST_POP_USERNAME);
    PLONIX_SECRET(INST_POP_PASSWORD);
    PLONIX_FLAGV(INST_POP_LEAVE_COPY);
    PLONIX_VALUE(INST_SMTP_SERVER);
    PLONIX_FLAGV(INST_SMTP_AUTHENTICATION);
    PLONIX_VALUE(INST_SMTP_USERNAME);
    PLONIX_SECRET(INST_SMTP_PASSWORD);
    PLONIX_VALUE(INST_SENDER_NAME);
    PLONIX_VALUE(INST_SENDER_EMAIL);
    PLONIX_VALUE(INST_IN_FOLDER);
    PLONIX_FLAGV(INST_IN_USE_ENVELOP);
    PLONIX_VALUE(INST_IN_ENVELOP_EXTENSION);
    PLONIX_FLAGV(INST_IN_ORIGINAL_FILENAME);
    PLONIX_VALUE(INST_IN_SUBJECT_FILTER);
    PLONIX_FLAGV(INST_IN_CHECK_CONTENT_TYPE);
    PLONIX_FLAGV(INST_IN_CONTENT_TYPE_ERROR);
    PLONIX_FLAGV(INST_IN_CONTENT_TYPE_SKIP);
    PLONIX_VALUE(INST_OUT_FOLDER);
    PLONIX_VALUE(INST_OUT_ENVELOP_EXTENSION);
    PLONIX_FLAGV(INST_INFO_INFOMAIL);
    PLONIX_VALUE(INST_INFO_COMPANY_NAME);
    PLONIX_VALUE(INST_INFO_SEND_TO);
    PLONIX_VALUE(INST_INFO_FREQUENCY);
    // An invalid date is written as NULL, the counterpart of the reading in AccountOfRow.
    add("INST_INFO_LAST_INFOMAIL", a.INST_INFO_LAST_INFOMAIL.isValid() ? QVariant(a.INST_INFO_LAST_INFOMAIL) : QVariant());
    PLONIX_FLAGV(INST_AFTER_EXEC_PROG);
    PLONIX_VALUE(INST_AFTER_PROG_NAME);
    PLONIX_VALUE(INST_AFTER_PROG_PARAMS);
    PLONIX_VALUE(INST_AFTER_PROG_PATH);
    PLONIX_FLAGV(INST_AFTER_PROG_WAIT);
    PLONIX_FLAGV(INST_AFTER_PROG_ALLWAYS);
    PLONIX_FLAGV(INST_LOGFILE_CREATE);
    PLONIX_VALUE(INST_LOGFILE_PATH);
    PLONIX_FLAGV(INST_STATUSFILE_CREATE);
    PLONIX_VALUE(INST_STATUSFILE_PATH);
    PLONIX_FLAGV(INST_USE_SCHEDULE);
    PLONIX_FLAGV(INST_CHECK_ON_STARTUP);
    PLONIX_VALUE(INST_IN_DELETE_AFTER_DAYS);
    PLONIX_VALUE(INST_OUT_DELETE_AFTER_DAYS);
#undef PLONIX_VALUE
#undef PLONIX_FLAGV
#undef PLONIX_SECRET
    // When the row exists, only the listed columns are overwritten; a column of SETTINGS that is
    // not in the list keeps its value.
    plonix::firebird::Execute(transaction,
                              QStringLiteral("UPDATE OR INSERT INTO SETTINGS (%1) VALUES (%2) MATCHING (INST_CODE)")
                                  .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                              values);
}

// Exchanges the places of two accounts: with orders 2 and 5 the first gets 5 and the second 2. In
// a snapshot both reads see the same state, and a row that someone else changed since then makes
// the update fail with a conflict instead of being overwritten unnoticed.
void SwapAccountOrder(plonix::firebird::Database &database, const QString &instCode, const QString &otherCode)
{
    plonix::firebird::TransactionOptions options;
    options.isolation = plonix::firebird::Isolation::Snapshot;
    Transaction swap(database, options);
    // A missing account raises an error before either update has run, so no half swap can be
    // committed.
    const auto orderOf = [&swap](const QString &code) {
        Statement query(swap, QStringLiteral("SELECT INST_ORDER FROM SETTINGS WHERE INST_CODE = ?"));
        query.Execute({code});
        if (!query.Fetch())
            throw plonix::firebird::FirebirdError(QStringLiteral("Account %1 bestaat niet (meer).").arg(code));
        return Number(query, "INST_ORDER");
    };
    // Both numbers are read before the first update; a read after it would return the number just
    // written, and both accounts would end with the same order.
    const int order = orderOf(instCode);
    const int other = orderOf(otherCode);
    const QString update = QStringLiteral("UPDATE SETTINGS SET INST_ORDER = ? WHERE INST_CODE = ?");
    plonix::firebird::Execute(swap, update, {other, instCode});
    plonix::firebird::Execute(swap, update, {order, otherCode});
    swap.Commit();
}

// One past the highest order in use: after 7 comes 8, and gaps are not filled. MAX over an empty
// table still returns a row, with NULL, which Number reads as 0, so the first account gets 1. The
// alias gives the value a name to fetch it by.
int NextAccountOrder(Transaction &transaction)
{
    Statement query(transaction, QStringLiteral("SELECT MAX(INST_ORDER) AS TOP_ORDER FROM SETTINGS"));
    query.Execute({});
    return query.Fetch() ? Number(query, "TOP_ORDER") + 1 : 1;
}

// Touches this one column, so the rest of the account stays as stored and no password is encrypted
// anew, as StoreAccount would do. For an unknown code the statement matches no row.
void StoreLastInfoMail(Transaction &transaction, const QString &instCode, const QDate &day)
{
    plonix::firebird::Execute(transaction,
                              QStringLiteral("UPDATE SETTINGS SET INST_INFO_LAST_INFOMAIL = ? WHERE INST_CODE = ?"),
                              {day, instCode});
}

// The order is the one in which FirstRuleFolder picks a rule. FOL_CODE is text, so "10" comes
// before "2".
std::vector<TFolderRule> AccountFolders(Transaction &transaction, const QString &instCode)
{
    Statement query(transaction, QStringLiteral("SELECT FOL_CODE, FOL_SAVETOFOLDER FROM FOLDERS WHERE INST_CODE = ? "
                                                "ORDER BY FOL_CODE"));
    query.Execute({instCode});
    std::vector<TFolderRule> rules;
    while (query.Fetch())
        rules.push_back({Text(query, "FOL_CODE"), Text(query, "FOL_SAVETOFOLDER")});
    return rules;
}

// Account and code together decide whether a rule is overwritten or added. A null search text is
// stored as NULL and an empty one as ''; both keep the rule out of the search on that field. The
// folder column does not accept NULL.
void StoreFolderRule(Transaction &transaction, const QString &instCode, const QString &folCode,
                     const QString &subjectString, const QString &senderAddress, const QString &saveToFolder)
{
    plonix::firebird::Execute(transaction,
                              QStringLiteral("UPDATE OR INSERT INTO FOLDERS (INST_CODE, FOL_CODE, FOL_SUBJECTSTRING, "
                                             "FOL_SENDERADRESS, FOL_SAVETOFOLDER) VALUES (?, ?, ?, ?, ?) MATCHING "
                                             "(INST_CODE, FOL_CODE)"),
                              {instCode, folCode, subjectString.isNull() ? QVariant() : QVariant(subjectString),
                               senderAddress.isNull() ? QVariant() : QVariant(senderAddress), saveToFolder});
}

// The value is cast to a long text: a parameter on the left of CONTAINING
// would otherwise take the column's width, and a subject longer than the
// rule text would fail with a truncation error instead of matching.
QString FolderForSubject(Transaction &transaction, const QString &instCode, const QString &subject)
{
    // The rule text is looked for inside the subject, in any case: a rule "march" matches "Invoice
    // March 12". CONTAINING an empty text is true for each value, so without the <> '' test a rule
    // without a subject text would catch all mail. The subject is cut to the 4000 characters the
    // cast can hold.
    return FirstRuleFolder(transaction,
                           QStringLiteral("SELECT FOL_CODE, FOL_SAVETOFOLDER FROM FOLDERS WHERE CAST(? AS VARCHAR(4000)) "
                                          "CONTAINING FOL_SUBJECTSTRING AND FOL_SUBJECTSTRING <> '' AND FOL_SUBJECTSTRING "
                                          "IS NOT NULL AND INST_CODE = ? ORDER BY FOL_CODE"),
                           subject.left(4000), instCode);
}

QString FolderForSender(Transaction &transaction, const QString &instCode, const QString &sender)
{
    // A rule may hold just part of an address, such as a domain name, and then matches all its
    // senders. The upper-cased rule text meets the sender that FirstRuleFolder has upper-cased.
    return FirstRuleFolder(transaction,
                           QStringLiteral("SELECT FOL_CODE, FOL_SAVETOFOLDER FROM FOLDERS WHERE CAST(? AS VARCHAR(4000)) "
                                          "CONTAINING UPPER(FOL_SENDERADRESS) AND FOL_SENDERADRESS <> '' AND "
                                          "FOL_SENDERADRESS IS NOT NULL AND INST_CODE = ? ORDER BY FOL_CODE"),
                           sender.left(4000), instCode);
}

// Without a row the defaults of TInits are returned. A NULL time comes out as an invalid QTime,
// which StoreInits writes back as NULL.
TInits ReadInits(Transaction &transaction)
{
    Statement query(transaction, QStringLiteral("SELECT * FROM INITS"));
    query.Execute();
    TInits inits;
    if (query.Fetch()) {
        inits.INIT_AUTO_CHECK = Flag(query, "INIT_AUTO_CHECK");
        inits.INIT_CLEAR_LOG_TIME = query.Value(QStringLiteral("INIT_CLEAR_LOG_TIME")).toTime();
    }
    return inits;
}

// For a band that is not stored the caller gets the row with its code filled in and the default
// days, and no error, so it can be edited and passed to StoreSchedule.
TScheduleRow ReadSchedule(Transaction &transaction, int band)
{
    TScheduleRow row;
    row.SCH_CODE = ScheduleCode(band);
    Statement query(transaction, QStringLiteral("SELECT * FROM SCHEDULES WHERE SCH_CODE = ?"));
    query.Execute({row.SCH_CODE});
    if (!query.Fetch())
        return row;
    for (int i = 0; i < 7; ++i) {
        const QString d = QLatin1String(kDayParts[i]);
        TScheduleDay &day = row.days[i];
        day.check = query.Value(QStringLiteral("SCH_%1_CHECK").arg(d)).toInt() == 1;
        const QVariant from = query.Value(QStringLiteral("SCH_%1_FROM").arg(d));
        const QVariant until = query.Value(QStringLiteral("SCH_%1_UNTIL").arg(d));
        // A NULL time becomes midnight, so from and until are valid times for a caller that
        // compares them. A NULL interval, two lines down, becomes 0.
        day.from = from.isNull() ? QTime(0, 0) : from.toTime();
        day.until = until.isNull() ? QTime(0, 0) : until.toTime();
        day.interval = query.Value(QStringLiteral("SCH_%1_INTERVAL").arg(d)).toInt();
    }
    return row;
}

// Builds one statement of 29 columns: the code and four for each of the seven days. It adds the
// schedule when its code is new, which is how CreateSettingsDatabase makes the first two.
void StoreSchedule(Transaction &transaction, const TScheduleRow &row)
{
    QStringList names{QStringLiteral("SCH_CODE")};
    QStringList marks{QStringLiteral("?")};
    QVariantList values{row.SCH_CODE};
    for (int i = 0; i < 7; ++i) {
        const QString d = QLatin1String(kDayParts[i]);
        names << QStringLiteral("SCH_%1_CHECK").arg(d) << QStringLiteral("SCH_%1_FROM").arg(d)
              << QStringLiteral("SCH_%1_UNTIL").arg(d) << QStringLiteral("SCH_%1_INTERVAL").arg(d);
        marks << QStringLiteral("?") << QStringLiteral("?") << QStringLiteral("?") << QStringLiteral("?");
        // The order check, from, until, interval must be that of the names above, as the values
        // are bound by position only.
        values << FlagValue(row.days[i].check) << row.days[i].from << row.days[i].until << row.days[i].interval;
    }
    plonix::firebird::Execute(transaction,
                              QStringLiteral("UPDATE OR INSERT INTO SCHEDULES (%1) VALUES (%2) MATCHING (SCH_CODE)")
                                  .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                              values);
}

// Has no WHERE, since INITS holds one row; in an empty table it would change nothing. An invalid
// time is stored as NULL, meaning that no time is set.
void StoreInits(Transaction &transaction, const TInits &inits)
{
    plonix::firebird::Execute(transaction, QStringLiteral("UPDATE INITS SET INIT_AUTO_CHECK = ?, INIT_CLEAR_LOG_TIME = ?"),
                              {FlagValue(inits.INIT_AUTO_CHECK),
                               inits.INIT_CLEAR_LOG_TIME.isValid() ? QVariant(inits.INIT_CLEAR_LOG_TIME) : QVariant()});
}

}  // namespace plonix::edimail
