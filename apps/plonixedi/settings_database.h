#pragma once

// The settings database of PlonixEDI: one Firebird database with the tables
// SETTINGS (one row per mail account), FOLDERS (the routing rules of an
// account), SCHEDULES (the two weekly time bands, "SCHEDULE1" and
// "SCHEDULE2") and INITS (one row of program-wide switches).
//
// Reading: a flag is 1 for yes; a NULL flag reads as no, a NULL number as
// 0, a NULL text as empty. Nothing relies on a database default.
//
// The three password columns hold the protected form of
// core/security/stored_secret.h under the key of SettingsSecretKeyFile();
// a value stored in clear by an older installation still reads as it is.
// The columns are wider than the 50 characters a password may have, since
// the protected form is longer. Passwords never go into a log line.
//
// The rule queries bind the subject and the sender as parameters: a quote
// in a subject is a character, never SQL. Of several matching rules the one
// with the lowest FOL_CODE wins, so the choice does not depend on the order
// in which the database happens to return rows.
//
// One thread at a time per Database (platform/firebird).

#include "platform/firebird/database.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

namespace plonix::edimail {

// The key file of the passwords: "plonix/plonixedi.key" in the user's
// configuration folder, unless SetSettingsSecretKeyFile chose another
// (tests; an installation that keeps its keys elsewhere).
QString SettingsSecretKeyFile();
void SetSettingsSecretKeyFile(const QString &path);
// The protected form of a password for one of the password columns.
QString ProtectSettingsPassword(const QString &plain);
// The password a column holds (protected or, from before, in clear).
QString ReadSettingsPassword(const QString &stored);

// Creates the database file with the four tables, the INITS row and both
// SCHEDULES rows (every band off). Raises FirebirdError, also when the file
// exists already.
void CreateSettingsDatabase(const plonix::firebird::ConnectionSettings &settings);

// Settings of an older installation may hold passwords in plain text.
// Stores every such password of SETTINGS in the protected form, in one
// transaction; true when there was one. Raises FirebirdError, and
// EStoredSecretError when the key cannot be made.
bool ProtectClearPasswords(plonix::firebird::Database &database);
// The engine leaves the old record versions' bytes in the file after an
// update (a sweep frees the space but does not clear it): a backup and a
// restore (gbak) build the file anew from the live rows, and the new file
// takes the old one's place. Only for a local file that nothing else has
// open (gbak refuses one that is in use); false with a Dutch reason.
bool RebuildDatabaseFile(const QString &databaseFile, QString *reason);

// One SETTINGS row.
struct TAccount {
    QString INST_CODE;
    int INST_ORDER = 0;
    bool INST_USE_SETTING = false;
    bool INST_RAS_USE = false;
    QString INST_RAS_NAME;
    QString INST_RAS_USERNAME;
    QString INST_RAS_PASSWORD;
    bool INST_RAS_DISCONNECT = false;
    QString INST_POP_SERVER;
    int INST_POP_PORT = 0;
    QString INST_POP_USERNAME;
    QString INST_POP_PASSWORD;
    bool INST_POP_LEAVE_COPY = false;
    QString INST_SMTP_SERVER;
    bool INST_SMTP_AUTHENTICATION = false;
    QString INST_SMTP_USERNAME;
    QString INST_SMTP_PASSWORD;
    QString INST_SENDER_NAME;
    QString INST_SENDER_EMAIL;
    QString INST_IN_FOLDER;
    bool INST_IN_USE_ENVELOP = false;
    QString INST_IN_ENVELOP_EXTENSION;
    bool INST_IN_ORIGINAL_FILENAME = false;
    QString INST_IN_SUBJECT_FILTER;
    bool INST_IN_CHECK_CONTENT_TYPE = false;
    bool INST_IN_CONTENT_TYPE_ERROR = false;
    bool INST_IN_CONTENT_TYPE_SKIP = false;
    QString INST_OUT_FOLDER;
    QString INST_OUT_ENVELOP_EXTENSION;
    bool INST_INFO_INFOMAIL = false;
    QString INST_INFO_COMPANY_NAME;
    QString INST_INFO_SEND_TO;
    int INST_INFO_FREQUENCY = 0;
    QDate INST_INFO_LAST_INFOMAIL;
    bool INST_AFTER_EXEC_PROG = false;
    QString INST_AFTER_PROG_NAME;
    QString INST_AFTER_PROG_PARAMS;
    QString INST_AFTER_PROG_PATH;
    bool INST_AFTER_PROG_WAIT = false;
    bool INST_AFTER_PROG_ALLWAYS = false;
    bool INST_LOGFILE_CREATE = false;
    QString INST_LOGFILE_PATH;
    bool INST_STATUSFILE_CREATE = false;
    QString INST_STATUSFILE_PATH;
    bool INST_USE_SCHEDULE = false;
    bool INST_CHECK_ON_STARTUP = false;
    int INST_IN_DELETE_AFTER_DAYS = 0;
    int INST_OUT_DELETE_AFTER_DAYS = 0;
};

struct TFolderRule {
    QString FOL_CODE;
    QString FOL_SAVETOFOLDER;
};

// One day of one time band.
struct TScheduleDay {
    bool check = false;
    QTime from{0, 0};
    QTime until{0, 0};
    int interval = 0;
};

// A SCHEDULES row: days[0] is Sunday (day number 1) up to days[6] Saturday.
struct TScheduleRow {
    QString SCH_CODE;
    TScheduleDay days[7];
};

struct TInits {
    bool INIT_AUTO_CHECK = false;
    QTime INIT_CLEAR_LOG_TIME;
};

// The active accounts (INST_USE_SETTING 1) in ascending INST_ORDER.
std::vector<TAccount> ActiveAccounts(plonix::firebird::Transaction &transaction);
// All accounts in ascending INST_ORDER.
std::vector<TAccount> AllAccounts(plonix::firebird::Transaction &transaction);
// Inserts or replaces an account row; the passwords given in clear are
// stored protected.
void StoreAccount(plonix::firebird::Transaction &transaction, const TAccount &account);
// "Eerder" and "Later": the two accounts exchange their INST_ORDER, each
// found by its INST_CODE, in one transaction of their own on the database
// (both or neither). Other accounts that share a number are left alone.
void SwapAccountOrder(plonix::firebird::Database &database, const QString &instCode, const QString &otherCode);
// The INST_ORDER a new account gets: the highest there is plus 1 (1 for the
// first account).
int NextAccountOrder(plonix::firebird::Transaction &transaction);
// Writes INST_INFO_LAST_INFOMAIL of one account.
void StoreLastInfoMail(plonix::firebird::Transaction &transaction, const QString &instCode, const QDate &day);

// The routing rules of an account in FOL_CODE order.
std::vector<TFolderRule> AccountFolders(plonix::firebird::Transaction &transaction, const QString &instCode);
void StoreFolderRule(plonix::firebird::Transaction &transaction, const QString &instCode, const QString &folCode,
                     const QString &subjectString, const QString &senderAddress, const QString &saveToFolder);
// FOL_SAVETOFOLDER of the first subject rule of the account that the subject
// contains (without regard to case), or empty.
QString FolderForSubject(plonix::firebird::Transaction &transaction, const QString &instCode, const QString &subject);
// The same for the sender rules and the sender's address.
QString FolderForSender(plonix::firebird::Transaction &transaction, const QString &instCode, const QString &sender);

// The first INITS row (all off when there is none).
TInits ReadInits(plonix::firebird::Transaction &transaction);
// The band "SCHEDULE1" (band 1) or "SCHEDULE2" (band 2); all off when the
// row is missing.
TScheduleRow ReadSchedule(plonix::firebird::Transaction &transaction, int band);
void StoreSchedule(plonix::firebird::Transaction &transaction, const TScheduleRow &row);
void StoreInits(plonix::firebird::Transaction &transaction, const TInits &inits);

}  // namespace plonix::edimail
