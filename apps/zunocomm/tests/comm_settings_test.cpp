/*
 * Tests the settings table INSTEL and the data directory around it, on real files in the fixture's
 * m_dataDir. Most tests save a record with SaveSettingsRecord and read it back through the
 * getters; those about passwords also search the raw bytes on disk, because a getter alone cannot
 * show how a value was stored. AppendOlderRecord goes round the saving code to plant a record with
 * clear passwords. DbfRead lets a Python library read a table, as a check that does not lean on
 * the program's own table code.
 */
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_list.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <cmath>

using namespace zunocomm;

namespace {

QString DbfRead(const QString &script)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    python.waitForFinished(30000);
    // Error output is added to the result, so a missing dbfread module shows its message in the
    // failed comparison instead of an unexplained empty text.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(python.readAllStandardError()).trimmed();
}

// A record as an older table holds it: the passwords as they were typed.
void AppendOlderRecord(std::initializer_list<std::pair<int, QString>> fields)
{
    TDbList list;
    // A failing ASSERT in a helper leaves only the helper; the calling test runs on and then fails
    // at its own checks.
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableINSTEL))}, false, list));
    TDbfTb *table = list.GetTable(kTableINSTEL);
    table->Append();
    // The text goes into the fields directly, without SaveSettingsRecord, so nothing protects the
    // passwords on the way.
    for (const auto &[field, text] : fields)
        table->SetFieldText(field, text);
    table->Post();
}

}  // namespace

TEST_F(ZunoCommDataTest, CreateDataMakesEveryTableAndRefusesASecondTime)
{
    // The test makes no tables itself: they must already be there from the fixture's set-up.
    for (const char *name : {"DBFS", "VOLGNR", "BEDRF", "INSTEL", "LOCKS", "VRAGEN", "BERFLTR", "BERTYPE", "RASSERV"})
        EXPECT_TRUE(QFile::exists(m_dataDir + QString::fromLatin1(name) + QStringLiteral(".DBF"))) << name;
    // An independent reader sees ZunoComm's own INSTEL: 60 fields, the
    // password fields wide enough for the protected form.
    const QString fields = DbfRead(QStringLiteral("import dbfread; t = dbfread.DBF('%1INSTEL.DBF'); "
                                                  "f = t.fields; print(len(f), f[7].length, f[24].length)")
                                       .arg(m_dataDir));
    // The list counts from 0, so f[7] is the eighth field, 120 wide, and f[24] the twenty-fifth,
    // 10 wide.
    EXPECT_EQ(fields, QStringLiteral("60 120 10"));
    QString error;
    // The same folder again must be refused with a reason, and the refusal must leave the global
    // DataDirectory as it was.
    EXPECT_FALSE(CreateDataDirectory(m_dataDir, DictionaryFolder(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("bestaat al"))) << error.toStdString();
    EXPECT_EQ(DataDirectory, m_dataDir);
}

TEST_F(ZunoCommDataTest, TableIdsAreTheProgramsOwn)
{
    zunocomm::RegisterApplicationTables();
    const char *names[] = {"??????", "DBFS", "VOLGNR", "BEDRF", "INSTEL", "LOCKS", "VRAGEN", "BERFLTR", "BERTYPE", "RASSERV"};
    // An id is a position in this list, so inserting a table in the middle would shift the ids
    // after it. Id 0 is a placeholder and no table.
    for (int id = 0; id < 10; ++id)
        EXPECT_EQ(TableNameOf(id), QString::fromLatin1(names[id]));
    // The loop looks at ten ids only; this catches an eleventh table registered behind them.
    EXPECT_EQ(TableNames->Count(), 10);
}

TEST_F(ZunoCommDataTest, PasswordsAreStoredProtectedAndReadInClear)
{
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelPop3Server, QStringLiteral("pop.example.nl")},
                                                   {kInstelPop3Password, QStringLiteral("Geheim-POP3")},
                                                   {kInstelDialUpPassword, QStringLiteral("Geheim-RAS")},
                                                   {kInstelIbsPassword, QStringLiteral("Geheim-FTP")}})));
    QFile file(m_dataDir + QStringLiteral("INSTEL.DBF"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // All three passwords begin with "Geheim", so one search covers them; the next line makes sure
    // that something protected was written at all.
    EXPECT_FALSE(bytes.contains("Geheim"));
    EXPECT_TRUE(bytes.contains("ENC1:"));
    EXPECT_EQ(GetPop3Password(nullptr, QStringLiteral("1")), QStringLiteral("Geheim-POP3"));
    EXPECT_EQ(GetDialUpPassword(nullptr, QStringLiteral("1")), QStringLiteral("Geheim-RAS"));
    TIbsSettings ibs;
    ASSERT_TRUE(GetIbsSettings(nullptr, QStringLiteral("1"), ibs));
    EXPECT_EQ(ibs.ftpPassword, QStringLiteral("Geheim-FTP"));
    // The server is trimmed before it is compared, the passwords above are not: stray blanks
    // around a password would fail the test.
    EXPECT_EQ(GetPop3Server(nullptr, QStringLiteral("1")).trimmed(), QStringLiteral("pop.example.nl"));
}

TEST_F(ZunoCommDataTest, APaddedPasswordIsStoredWithoutItsBlanksAndOneTooLongIsRefused)
{
    // As a record window hands it: padded to the field's width.
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelPop3Password, QStringLiteral("sesame").leftJustified(120)}})));
    // "sesame" was handed over with 114 blanks behind it; the untrimmed comparison shows that they
    // are gone.
    EXPECT_EQ(GetPop3Password(nullptr, QStringLiteral("1")), QStringLiteral("sesame"));
    // Protected, a long password no longer fits: nothing is written.
    EXPECT_FALSE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                    SettingsValues({{kInstelPop3Server, QStringLiteral("pop.example.nl")},
                                                    {kInstelPop3Password, QString(110, QLatin1Char('x'))}})));
    EXPECT_EQ(GetPop3Password(nullptr, QStringLiteral("1")), QStringLiteral("sesame"));
    // The server came in the same refused save, so its being blank shows that the whole record was
    // turned down and not just the password. The 110 characters would have fitted the 120-wide
    // field in clear; it is the protected form that is too long.
    EXPECT_TRUE(GetPop3Server(nullptr, QStringLiteral("1")).trimmed().isEmpty());
}

TEST_F(ZunoCommDataTest, PlainPasswordOfAnOlderTableIsReadAndProtectedOnTheNextSave)
{
    AppendOlderRecord({{kInstelCompany, QStringLiteral("7")}, {kInstelPop3Password, QStringLiteral("oudwachtwoord")}});
    // Text stored without protection must come back unchanged, or users of an older table would
    // lose their passwords.
    EXPECT_EQ(GetPop3Password(nullptr, QStringLiteral("7")), QStringLiteral("oudwachtwoord"));
    QStringList values = SettingsValues({});
    // Field numbers count from 1 and the list from 0, hence the - 1.
    values[kInstelPop3Password - 1] = GetPop3Password(nullptr, QStringLiteral("7"));
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("7"), values));
    QFile file(m_dataDir + QStringLiteral("INSTEL.DBF"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The search covers the whole file, so a clear copy left behind in a record merely marked as
    // deleted would fail it too.
    EXPECT_FALSE(file.readAll().contains("oudwachtwoord"));
    EXPECT_EQ(GetPop3Password(nullptr, QStringLiteral("7")), QStringLiteral("oudwachtwoord"));
}

// The clear password of an older table is in no file of the data directory
// once the record is saved protected: not in the table, not in its memo
// file, and not in the journal of its index, which held the record as the
// table's last journaled change had posted it.
TEST_F(ZunoCommDataTest, NoFileOfTheDataDirectoryHoldsTheClearPasswordAfterTheProtectedSave)
{
    AppendOlderRecord({{kInstelCompany, QStringLiteral("7")},
                       {kInstelPop3Password, QStringLiteral("oudwachtwoord")},
                       {kInstelDialUpPassword, QStringLiteral("inbelgeheim")}});
    QStringList values = SettingsValues({});
    values[kInstelPop3Password - 1] = GetPop3Password(nullptr, QStringLiteral("7"));
    values[kInstelDialUpPassword - 1] = GetDialUpPassword(nullptr, QStringLiteral("7"));
    // Stops the test when the old password was not read: a blank would then be saved, and the
    // search below would say nothing about protecting it.
    ASSERT_EQ(values[kInstelPop3Password - 1], QStringLiteral("oudwachtwoord"));
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("7"), values));
    int files = 0;
    // Walks the subfolders too, so that a file a table keeps elsewhere under the data directory is
    // not missed.
    QDirIterator it(m_dataDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened ends the test, as it would otherwise count as one without
        // the passwords.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("oudwachtwoord")) << path.toStdString();
        EXPECT_FALSE(bytes.contains("inbelgeheim")) << path.toStdString();
        ++files;
    }
    // Guards against a search that passes because it found hardly any files.
    EXPECT_GT(files, 3);
    // The journal has to exist, or the loop would have proved nothing about it.
    EXPECT_TRUE(QFile::exists(m_dataDir + QStringLiteral("INSTEL.MDJ")));
    EXPECT_EQ(GetPop3Password(nullptr, QStringLiteral("7")), QStringLiteral("oudwachtwoord"));
    EXPECT_EQ(GetDialUpPassword(nullptr, QStringLiteral("7")), QStringLiteral("inbelgeheim"));
}

TEST_F(ZunoCommDataTest, CompanyWithoutRecordReadsBlank)
{
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelLogStartUp, QStringLiteral("J")},
                                                   {kInstelPop3Port, QStringLiteral("  110")},
                                                   {kInstelSmtpPerFile, QStringLiteral("J")}})));
    EXPECT_TRUE(IsAnyLogSwitchOn(nullptr, QStringLiteral("1")));
    // The port was saved as "  110", so this also covers a number with blanks in front.
    EXPECT_EQ(GetPop3Port(nullptr, QStringLiteral("1")), 110);
    EXPECT_TRUE(IsSmtpPerFile(nullptr, QStringLiteral("1")));
    // Company 1 has these settings filled in, so a lookup that fell back to the first record would
    // show up here, both for an unknown company and for an empty number.
    for (const QString &company : {QStringLiteral("2"), QString()}) {
        EXPECT_FALSE(IsAnyLogSwitchOn(nullptr, company));
        EXPECT_EQ(GetPop3Port(nullptr, company), 0);
        EXPECT_FALSE(IsSmtpPerFile(nullptr, company));
        EXPECT_TRUE(GetReceiveDir(nullptr, company).isEmpty());
        TConnectionSchedule schedule;
        EXPECT_FALSE(LoadConnectionSchedule(nullptr, company, schedule, QTime(12, 0)));
    }
    // Setting a switch does not create a record: for company 2 it reports failure, for company 1
    // it succeeds and can be read back.
    EXPECT_FALSE(SetPauseAfterFile(nullptr, QStringLiteral("2"), QStringLiteral("J")));
    EXPECT_TRUE(SetPauseAfterFile(nullptr, QStringLiteral("1"), QStringLiteral("J")));
    EXPECT_TRUE(IsPauseAfterFile(nullptr, QStringLiteral("1")));
}

TEST_F(ZunoCommDataTest, WebShopSettingsAreTheCompanysOwn)
{
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelIbsServer, QStringLiteral("ftp.een.nl")}})));
    // Company 2 is saved second, so reading the first record by mistake would give "ftp.een.nl".
    // The field three after the server is the port.
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("2"),
                                   SettingsValues({{kInstelIbsServer, QStringLiteral("ftp.twee.nl")},
                                                   {kInstelIbsServer + 3, QStringLiteral("   21")}})));
    TIbsSettings ibs;
    ASSERT_TRUE(GetIbsSettings(nullptr, QStringLiteral("2"), ibs));
    EXPECT_EQ(ibs.ftpServer.trimmed(), QStringLiteral("ftp.twee.nl"));
    EXPECT_EQ(ibs.ftpPort.trimmed(), QStringLiteral("21"));
    // The trimmed comparison above would hide leading blanks, so their removal from "   21" is
    // checked separately.
    EXPECT_FALSE(ibs.ftpPort.startsWith(QLatin1Char(' ')));
}

TEST_F(ZunoCommDataTest, ScheduleFromTheSettings)
{
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelReceiveFrom, QStringLiteral(" 8:30")},
                                                   {kInstelReceiveUntil, QStringLiteral("18:00")},
                                                   {kInstelReceiveInterval, QStringLiteral("30")},
                                                   {kInstelSendFrom, QStringLiteral("bad")},
                                                   {kInstelDialSunday, QStringLiteral("J")},
                                                   {kInstelDialMonday + 4, QStringLiteral("J")}})));
    struct Case {
        QTime now;
        double lastCheck;
    };
    // Times are kept as hours.minutes, so 13:45 becomes 13.45 and not 13.75. Just after midnight
    // the result is 0.10, both for 0:05 here and for 0:01 at the end of the test.
    for (const Case &c : {Case{QTime(0, 5), 0.10}, Case{QTime(13, 45), 13.45}}) {
        TConnectionSchedule schedule;
        // A value set beforehand, so that it can be seen to survive the unreadable "bad" in the
        // record.
        schedule.bands[1].from = 7.15;
        ASSERT_TRUE(LoadConnectionSchedule(nullptr, QStringLiteral("1"), schedule, c.now));
        EXPECT_DOUBLE_EQ(schedule.lastCheck, c.lastCheck);
        EXPECT_DOUBLE_EQ(schedule.bands[0].from, 8.30);
        EXPECT_DOUBLE_EQ(schedule.bands[0].until, 18.00);
        EXPECT_DOUBLE_EQ(schedule.bands[0].interval, 0.30);
        // The interval "30" is 30 minutes: 0.30 as a time, and 30 * 60 = 1800 seconds for the
        // countdown, which starts full.
        EXPECT_EQ(schedule.bands[0].resetSeconds, 1800);
        EXPECT_EQ(schedule.bands[0].countdown, 1800);
        // A time without a colon leaves the band's value as it was.
        EXPECT_DOUBLE_EQ(schedule.bands[1].from, 7.15);
        // No send interval was saved, so this band has no seconds to count.
        EXPECT_EQ(schedule.bands[1].resetSeconds, 0);
        // Index 0 is Sunday and 1 Monday; the field kInstelDialMonday + 4 therefore lands on index
        // 5, and Monday itself stays off.
        EXPECT_TRUE(schedule.dialDays[0]);
        EXPECT_TRUE(schedule.dialDays[5]);  // Friday
        EXPECT_FALSE(schedule.dialDays[1]);
    }
    TConnectionSchedule missing;
    EXPECT_FALSE(LoadConnectionSchedule(nullptr, QStringLiteral("9"), missing, QTime(0, 1)));
    // The time of the last check is set even when there is no record and the call gives false.
    EXPECT_DOUBLE_EQ(missing.lastCheck, 0.10);
}
