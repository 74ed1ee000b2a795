/*
 * Checks the decisions the program makes while it starts and closes: the command-line switches,
 * the place of the settings file and data directory, the file update, the chosen company and work
 * date, and whether it may close. Most tests call one function on a temporary folder and compare
 * its result with the files and the recorded dialogs it leaves behind. Answers to questions are
 * queued before the call that asks them. The work date is a global and the lock folder an
 * environment variable, so the tests that change them put them back.
 */
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/start_up.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include "core/data_version_update.h"
#include "core/general/date_functions.h"
#include "platform/ini/ini_file.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

using namespace zunocomm;

namespace {

// Makes the missing folders and then an empty file. Opening for writing also empties a file that
// already exists, so this is only for files whose presence matters and not their contents.
void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(ZunoCommSwitches, WordAnywhereInAnArgumentAndMinimizedOnlyFirstAndExact)
{
    struct Case {
        QStringList arguments;
        bool update;
        bool minimized;
    };
    const Case cases[] = {
        {{QStringLiteral("/minimized")}, false, true},
        {{QStringLiteral("STARTLOG"), QStringLiteral("/minimized")}, false, false},
        {{QStringLiteral("/MINIMIZED")}, false, false},
        {{QStringLiteral("noupdatenow")}, true, false},
        {{QStringLiteral("/minimized"), QStringLiteral("Update")}, true, true},
        {{}, false, false},
    };
    for (const Case &c : cases) {
        // This switch is found as a part of an argument and in either case, so "noupdatenow" and
        // "Update" both count. The minimized switch is stricter: it must be the whole first
        // argument in lower case, and in second place it is ignored. An empty argument list has
        // neither.
        EXPECT_EQ(HasSwitch(c.arguments, QStringLiteral("UPDATE")), c.update) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(HasMinimizedSwitch(c.arguments), c.minimized) << c.arguments.join(u' ').toStdString();
    }
}

TEST(ZunoCommSystemVersion, TheAboutBoxLinesOfTheSystemAndItsPlatform)
{
    // The service pack text follows the build number without anything in between. That is why "
    // Service Pack 3" brings its own leading space, while "-45-generic" joins on to give
    // "0-45-generic". Platform numbers other than 0, 1 and 2 give "Onbekend".
    struct Case {
        TSystemVersion system;
        const char *version;
        const char *platform;
    };
    const Case cases[] = {
        {{true, 6, 8, 0, QStringLiteral("-45-generic"), 2}, "Windows: 6.8 (Build 0-45-generic)",
         "Platform: Windows NT/2000/XP"},
        {{true, 5, 1, 2600, QStringLiteral(" Service Pack 3"), 2}, "Windows: 5.1 (Build 2600 Service Pack 3)",
         "Platform: Windows NT/2000/XP"},
        {{true, 4, 10, 2222, QString(), 1}, "Windows: 4.10 (Build 2222)", "Platform: Win32 op Windows 95/98/ME"},
        {{true, 3, 11, 0, QString(), 0}, "Windows: 3.11 (Build 0)", "Platform: Win32s op Windows 3.1"},
        {{false, 0, 0, 0, QString(), 3}, "Windows: Onbekende Versie", "Platform: Onbekend"},
        {{false, 0, 0, 0, QString(), -1}, "Windows: Onbekende Versie", "Platform: Onbekend"},
    };
    for (const Case &c : cases) {
        const TWindowsVersionText text = GetWindowsVersionText(c.system);
        EXPECT_EQ(text.version, QString::fromUtf8(c.version));
        EXPECT_EQ(text.platform, QString::fromUtf8(c.platform));
        EXPECT_EQ(text.platformId, c.system.platformId);
    }

    // This system: the kernel's release, on the NT family's platform.
    const TSystemVersion running = ReadSystemVersion();
    ASSERT_TRUE(running.known) << QSysInfo::kernelVersion().toStdString();
    EXPECT_EQ(running.platformId, 2);
    // The kernel's text has to be rebuilt from the parts that were read: 6, 8, 0 and "-45-generic"
    // give "6.8.0-45-generic". The second comparison allows for a kernel version of only two
    // numbers, where the build is left out.
    const QString release = QString::number(running.major) + u'.' + QString::number(running.minor) + u'.' +
                            QString::number(running.build) + running.servicePack;
    EXPECT_TRUE(QSysInfo::kernelVersion() == release ||
                QSysInfo::kernelVersion() == QString::number(running.major) + u'.' + QString::number(running.minor) +
                                                 running.servicePack)
        << QSysInfo::kernelVersion().toStdString();
}

class ZunoCommStartUpTest : public ZunoCommDataTest {};

TEST_F(ZunoCommStartUpTest, SettingsFileInTheConfigurationFolderWins)
{
    const QString program = Path(QStringLiteral("bin/ZunoComm"));
    // The name beside the program is returned although no such file exists yet. The configuration
    // folder wins only once the file is really there.
    EXPECT_EQ(SettingsFilePath(program, Path(QStringLiteral("config"))), Path(QStringLiteral("bin/ZunoComm.INI")));
    Touch(Path(QStringLiteral("config/ZunoComm.INI")));
    EXPECT_EQ(SettingsFilePath(program, Path(QStringLiteral("config"))), Path(QStringLiteral("config/ZunoComm.INI")));
}

TEST_F(ZunoCommStartUpTest, DataDirectoryFallsBackToTheProgramFolderThenItsDataFolder)
{
    const QString program = Path(QStringLiteral("prog"));
    QDir().mkpath(program);
    // An existing folder is taken as it is. For a missing or empty one the answer is the program's
    // Data folder, which need not exist either, and nothing is shown.
    EXPECT_EQ(SettleDataDirectory(m_dataDir, program), m_dataDir);
    EXPECT_EQ(SettleDataDirectory(Path(QStringLiteral("nowhere")), program), program + QStringLiteral("/Data/"));
    EXPECT_EQ(SettleDataDirectory(QString(), program), program + QStringLiteral("/Data/"));
    EXPECT_TRUE(m_interaction->Shown().empty());
    // The file dbfs.dbf marks the program folder as a data directory, and from here on it goes
    // before Data. It must be made after the three checks above, which depend on its absence.
    Touch(program + QStringLiteral("/dbfs.dbf"));
    EXPECT_EQ(SettleDataDirectory(QString(), program), program + QLatin1Char('/'));
    // A folder of a Windows settings file is said, not guessed at.
    EXPECT_EQ(SettleDataDirectory(QStringLiteral("C:\\Plonix\\Zuno\\"), program), program + QLatin1Char('/'));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_TRUE(m_interaction->Shown()[0].text.contains(QStringLiteral("C:\\Plonix\\Zuno\\")));
}

TEST_F(ZunoCommStartUpTest, SettingsFileRoundTripAndWindowPlaceByState)
{
    const QString ini = Path(QStringLiteral("ZunoComm.INI"));
    {
        // The inner block closes the file, and so writes it out, before ReadIni opens it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Diversen]\nBedryfsnr=12345678901234\nStation= 3\nTLSVereist=Nee\n[BestDirs]\nL=/tmp/locks/\n");
    }
    TZunoCommSettings settings;
    // The file has no width, so ReadIni must leave this value alone. The company number has
    // fourteen digits in the file and is cut to ten.
    settings.width = 640;
    EXPECT_EQ(settings.tls, plonix::tls::TTlsRequirement::WhenPassword);
    ReadIni(ini, settings);
    EXPECT_EQ(settings.tls, plonix::tls::TTlsRequirement::Never);
    EXPECT_EQ(settings.companyNumber, QStringLiteral("1234567890"));
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.imageTimeoutText, QStringLiteral("120000"));
    EXPECT_EQ(settings.directoryKeys, QStringList{QStringLiteral("L=/tmp/locks/")});
    settings.left = 10;
    settings.dataDirectory = m_dataDir;
    struct Case {
        TMainWindowState state;
        int left, width;
    };
    // Only a normal window saves its own place. For the other two states the place is worked out
    // from the screen width, with a margin of 2 on either side: left 2 and width 1280 - 2 * 2 =
    // 1276.
    for (const Case &c : {Case{TMainWindowState::Normal, 10, 640}, Case{TMainWindowState::Maximised, 2, 1276},
                          Case{TMainWindowState::Minimised, 2, 1276}}) {
        ASSERT_TRUE(WriteIni(ini, settings, c.state, 1280, 1024));
        TZunoCommSettings back;
        ReadIni(ini, back);
        EXPECT_EQ(back.left, c.left);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.dataDirectory, m_dataDir);
        EXPECT_EQ(back.stationText, QStringLiteral("3"));
        EXPECT_EQ(back.tls, plonix::tls::TTlsRequirement::Never) << "the setting stays in the file";
    }
}

TEST_F(ZunoCommStartUpTest, FileUpdateAskedWhenWantedAndMarksTheVersion)
{
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"), SettingsValues({})));
    const QString marker = FileUpdateMarkerPath(m_dataDir, QStringLiteral("2.5.0.6"));
    EXPECT_EQ(QFileInfo(marker).fileName(), QStringLiteral("Ver2506"));
    // No marker: the question; "Nee" ends the start.
    m_interaction->AddAnswers({kChoiceSecond});
    EXPECT_FALSE(RunFileUpdate({}, m_dataDir, QStringLiteral("2.5.0.6"), QStringLiteral("1")));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].question.question, QStringLiteral("Beginnen met Uitvoeren van de Bestands-Update?"));
    EXPECT_FALSE(QFile::exists(marker));
    // "Ja": tables updated, the two sending switches on, the marker written.
    m_interaction->AddAnswers({kChoiceFirst});
    EXPECT_TRUE(RunFileUpdate({}, m_dataDir, QStringLiteral("2.5.0.6"), QStringLiteral("1")));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The marker holds its own path as text.
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), marker);
    EXPECT_TRUE(IsSmtpPerFile(nullptr, QStringLiteral("1")));
    EXPECT_TRUE(IsPauseAfterFile(nullptr, QStringLiteral("1")));
    // With the marker nothing is asked, unless "UPDATE" is in an argument.
    const std::size_t shown = m_interaction->Shown().size();
    EXPECT_TRUE(RunFileUpdate({}, m_dataDir, QStringLiteral("2.5.0.6"), QStringLiteral("1")));
    EXPECT_EQ(m_interaction->Shown().size(), shown);
    m_interaction->AddAnswers({kChoiceSecond});
    // The marker exists by now, so only the switch can bring the question back. The answer "Nee"
    // ends the start here too.
    EXPECT_FALSE(RunFileUpdate({QStringLiteral("xUPDATEx")}, m_dataDir, QStringLiteral("2.5.0.6"), QStringLiteral("1")));
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
}

TEST_F(ZunoCommStartUpTest, NewDataDirectoryNeedsNoUpdate)
{
    EXPECT_TRUE(QFile::exists(FileUpdateMarkerPath(m_dataDir, ProgramVersionText())));
}

TEST_F(ZunoCommStartUpTest, WorkDateStaysInTheProgram)
{
    // WorkingDate is shared by the whole program, so it is kept here and put back below for the
    // tests that follow.
    const TDateTime before = WorkingDate;
    const QDate today = ProgramToday();
    const QDate other = today.addDays(-40);
    // The choice arrives as three texts: number, date and name. The number of eleven digits is cut
    // to ten, and the date is read as day, month, year.
    const TCompanyChoice choice = CompanyChosen(
        {QStringLiteral("12345678901"), other.toString(QStringLiteral("dd-MM-yyyy")), QStringLiteral("Kwekerij Zuno")});
    EXPECT_TRUE(choice.chosen);
    EXPECT_EQ(choice.companyNumber, QStringLiteral("1234567890"));
    EXPECT_EQ(choice.workDate, other);
    EXPECT_EQ(DateTimeToQDate(WorkingDate), other);
    // The program's own today (the schedule's day of the week) is untouched.
    EXPECT_EQ(ProgramToday(), today);
    WorkingDate = before;
    EXPECT_FALSE(CompanyChosen({}).chosen);
}

TEST_F(ZunoCommStartUpTest, CloseRefusedDuringASessionWithoutFreeingIt)
{
    qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
    // Semaphores with the same name share one state, even as separate objects. This is how `other`
    // below can play a second running program.
    TSemaphore session(QStringLiteral("CSEMAPHORE"));
    ASSERT_TRUE(session.Wait(500));
    EXPECT_FALSE(CloseQuery(session));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].text,
              QStringLiteral("Programma afsluiten niet mogelijk, doordat het programma nog bezig is met communicatie."));
    // The refused close freed nothing: another ZunoComm still finds the
    // session running.
    TSemaphore other(QStringLiteral("CSEMAPHORE"));
    EXPECT_FALSE(other.Wait(0));
    // A release by an object that does not hold the semaphore gives -1 and frees nothing. The
    // holder's own release then gives 0.
    EXPECT_EQ(other.Release(), -1);
    EXPECT_EQ(session.Release(), 0);
    EXPECT_TRUE(CloseQuery(session));
    // A close that is allowed keeps the semaphore, so that no other program can start a session
    // while this one is ending.
    EXPECT_FALSE(other.Wait(0));
    qunsetenv("PLONIX_LOCK_DIR");
}
