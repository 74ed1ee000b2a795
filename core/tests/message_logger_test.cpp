/*
 * Checks the message log: which lines it keeps, when they reach the disk, which file belongs to
 * which user and which messages pop up. A message gets a time stamp, joins the lines in memory
 * and, if the logger has a file name, goes to that file at once; a new logger on the same file
 * starts from what it finds there. The fixture fixes the clock and points the paths into a
 * temporary directory. Because clock, log path, globals and background flag belong to the whole
 * process, it puts them back after each test.
 */
#include "core/message_logger.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/scripted_interaction.h"
#include "core/tables/table_list.h"
#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class MessageLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // With a fixed clock each stamp reads "03-05-2024 14:07:09", so the tests can compare
        // whole lines.
        SetClockFunction([] { return QDateTime(QDate(2024, 5, 3), QTime(14, 7, 9)); });
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Log/test.log"));
    }
    void TearDown() override
    {
        // These settings outlive the fixture object. Left as they are, a later test in the same
        // process would see this clock, a background run or a directory that has been removed.
        ResetProgramClock();
        SetProgramLogFilePath(QString());
        BackgroundFlag = false;
        FreeGlobalsQZT();
        DataDirectory.clear();
    }

    QString LogFile() const { return m_dir.Root() + QStringLiteral("/Bedrijf/jan.log"); }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(MessageLoggerTest, KeepsTheNewestThousandLines)
{
    // The braces matter: with round brackets outside, C++ would read this line as the declaration
    // of a function. The empty name gives a logger without a file.
    TMeldingLogger logger{QString()};
    for (int i = 1; i <= 1001; ++i)
        logger.AddMessage(QString::number(i));
    ASSERT_EQ(logger.Lines().Count(), kMessageLogMaxLines);
    // After 1001 messages the first has been dropped, so index 0 holds message 2 and index 999
    // holds message 1001.
    EXPECT_EQ(logger.Lines().Get(0), u"03-05-2024 14:07:09 2"_s);
    EXPECT_EQ(logger.Lines().Get(999), u"03-05-2024 14:07:09 1001"_s);
}

TEST_F(MessageLoggerTest, ChangedIsTakenOnce)
{
    TMeldingLogger logger{QString()};
    EXPECT_FALSE(logger.TakeChanged());
    logger.AddMessage(u"a"_s);
    // Asking also clears the flag, so a caller that drops the answer loses the change.
    EXPECT_TRUE(logger.TakeChanged());
    EXPECT_FALSE(logger.TakeChanged());
}

TEST_F(MessageLoggerTest, EveryLineIsOnDiskBeforeTheLoggerIsFreed)
{
    auto logger = std::make_unique<TMeldingLogger>(LogFile());
    logger->AddMessage(u"één"_s);
    logger->AddMessage(u"twee"_s);
    // What a crash at this point leaves behind.
    EXPECT_EQ(LoadTextFromFile(LogFile()),
              u"03-05-2024 14:07:09 één\r\n03-05-2024 14:07:09 twee\r\n"_s);
    logger.reset();
    TMeldingLogger reopened(LogFile());
    EXPECT_EQ(reopened.Lines().Count(), 2);
}

TEST_F(MessageLoggerTest, SurvivesARestartInItsFileAndCutsAnOverlongFile)
{
    {
        TMeldingLogger logger(LogFile());
        // The details are for showing only; the lines read back below hold the message text
        // without them.
        logger.AddMessage(u"één"_s, {u"alleen getoond"_s});
        logger.AddMessage(u"twee"_s);
    }
    {
        TMeldingLogger logger(LogFile());
        // Lines read from an existing file count as a change, so that a window fills itself after
        // a restart.
        EXPECT_TRUE(logger.TakeChanged());
        EXPECT_EQ(logger.Lines().ToStringList(),
                  (QStringList{u"03-05-2024 14:07:09 één"_s, u"03-05-2024 14:07:09 twee"_s}));
    }
    // A file that grew elsewhere gives the newest 1,000 lines.
    QStringList many;
    for (int i = 1; i <= 1200; ++i)
        many << QString::number(i);
    ASSERT_TRUE(SaveTextToFile(LogFile(), many.join(QStringLiteral("\r\n")), false));
    TMeldingLogger logger(LogFile());
    ASSERT_EQ(logger.Lines().Count(), kMessageLogMaxLines);
    // Of 1200 lines the first 200 are cut, which leaves 201 in front. Lines from the file are
    // taken as they stand, without a new stamp.
    EXPECT_EQ(logger.Lines().Get(0), u"201"_s);
}

TEST_F(MessageLoggerTest, PerUserFileBesideTheDataDirectory)
{
    DataDirectory = m_dir.DataDir();
    EXPECT_EQ(MessageLogFileName(GetGlobalsQZT().BaseDir, u"jan"_s), LogFile());
    EXPECT_NE(MessageLogFileName(GetGlobalsQZT().BaseDir, u"piet"_s), LogFile());
    // A blank user name gives no file name instead of a file called ".log".
    EXPECT_TRUE(MessageLogFileName(GetGlobalsQZT().BaseDir, u" "_s).isEmpty());
    // The default logger takes the logged-on user.
    TMeldingLogger logger;
    // The account running the tests may have no name, and then there is nothing to compare.
    if (!GetWindowsUserName().trimmed().isEmpty()) {
        EXPECT_EQ(logger.LogFileName(), MessageLogFileName(GetGlobalsQZT().BaseDir, GetWindowsUserName()));
    }
}

TEST_F(MessageLoggerTest, PopUpsAreGreenWithATimeAndRedWithout)
{
    TInteractionScope<TScriptedInteraction> script;
    TMeldingLogger logger{QString()};
    // The last two arguments say whether to pop up and for how many seconds. "Stil" asks for no
    // pop-up and is missing from Shown(), yet all three messages reach the log.
    logger.AddMessage(u"Klaar"_s, {u"detail"_s}, true, 10);
    logger.AddMessage(u"Fout"_s, {}, true, 0);
    logger.AddMessage(u"Stil"_s, {}, false, 10);
    const auto &shown = script->Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].colour, kMessageGreen);
    EXPECT_EQ(shown[0].seconds, 10);
    EXPECT_EQ(shown[0].details, QStringList{u"detail"_s});
    EXPECT_EQ(shown[1].colour, kMessageRed);
    EXPECT_EQ(shown[1].seconds, 0);
    EXPECT_EQ(logger.Lines().Count(), 3);
}

TEST_F(MessageLoggerTest, BackgroundRunPopsNothingUp)
{
    TInteractionScope<TScriptedInteraction> script;
    // The background flag overrules the request for a pop-up, but the line is still logged.
    BackgroundFlag = true;
    TMeldingLogger logger{QString()};
    logger.AddMessage(u"Start"_s, {}, true, 10);
    EXPECT_TRUE(script->Shown().empty());
    EXPECT_EQ(logger.Lines().Count(), 1);
}

TEST_F(MessageLoggerTest, MidnightIsWrittenAsTheDateAlone)
{
    EXPECT_EQ(GeneralDateTimeText(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), u"02-01-2024"_s);
    EXPECT_EQ(GeneralDateTimeText(QDateTime(QDate(2024, 1, 2), QTime(0, 0, 1))), u"02-01-2024 00:00:01"_s);
    // Years are padded to four digits and milliseconds are cut off, not rounded up to 23:59:59.
    EXPECT_EQ(GeneralDateTimeText(QDateTime(QDate(999, 12, 31), QTime(23, 59, 58, 999))), u"31-12-0999 23:59:58"_s);
    EXPECT_EQ(GeneralDateTimeText(QDateTime(QDate(2026, 11, 30), QTime(7, 5, 9))), u"30-11-2026 07:05:09"_s);
    // A time within the first second after midnight is not midnight.
    EXPECT_EQ(GeneralDateTimeText(QDateTime(QDate(2026, 11, 30), QTime(0, 0, 0, 1))), u"30-11-2026 00:00:00"_s);
}

}  // namespace
