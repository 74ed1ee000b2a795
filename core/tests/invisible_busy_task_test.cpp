/*
 * Checks the log and the closing of a TInvisibleBzg job, and the way ReportMessage spreads
 * messages over that log, the screen and the program log. A job stamps each line it is given with
 * workstation number, date and time, keeps the latest lines up to its capacity and sets older ones
 * aside, until WriteLogFile appends everything to a file in the original order. A kind such as 1
 * stays hidden, while 11 uses the progress display. The fixture fixes the clock and the
 * workstation number so that the stamps can be compared literally, and puts these globals back
 * afterwards.
 */
#include "core/invisible_busy_task.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty string, so a missing file looks the same as an empty
// one.
QString ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class InvisibleBusyTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // With workstation 7 this makes each stamp "  7 03-05-2024 14:07:09 ", the number
        // right-aligned in three positions.
        SetClockFunction([] { return QDateTime(QDate(2024, 5, 3), QTime(14, 7, 9)); });
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Log/test.log"));
        WorkstationNumber = 7;
    }
    void TearDown() override
    {
        // The clock is global; without this, later tests would keep running on the fixed time.
        ResetProgramClock();
        SetProgramLogFilePath(QString());
        PackageSwitch10 = false;
        WorkstationNumber = 1;
        TheMessageLogger.reset();
    }

    QString File(const char *name) const { return m_dir.Root() + QLatin1Char('/') + QString::fromUtf8(name); }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(InvisibleBusyTaskTest, HiddenKindCollectsStampedLinesAndWritesThem)
{
    TInteractionScope<TScriptedInteraction> script;
    TInvisibleBzg task(u"de achtergrondsverwerking"_s, 1);
    EXPECT_FALSE(task.IsShown());
    EXPECT_EQ(task.HeaderText(), u"Bezig met de achtergrondsverwerking"_s);
    task.ShowLog(86, 11);
    // The second argument is the index of the last line to take, inclusive: 1 takes "Start" and
    // "Bericht 1" and leaves "niet".
    EXPECT_EQ(task.AddLogLines({u"Start"_s, u"Bericht 1"_s, u"niet"_s}, 1, 1), 0);
    // The true asks for the log to be emptied after writing, as checked below; with false the
    // lines stay in memory.
    ASSERT_TRUE(task.WriteLogFile(File("EDI_VERW.LOG"), true));
    EXPECT_EQ(ReadAll(File("EDI_VERW.LOG")),
              u"  7 03-05-2024 14:07:09 Start\r\n  7 03-05-2024 14:07:09 Bericht 1\r\n"_s);
    EXPECT_TRUE(task.LogLines().isEmpty());
    // Nothing was shown during the job.
    EXPECT_TRUE(script->Shown().empty());

    // The next run appends after an empty line.
    task.AddLogLines({u"Tweede"_s}, 0, 1);
    // An empty name means the file of the previous write, so this appends to EDI_VERW.LOG.
    ASSERT_TRUE(task.WriteLogFile(QString(), false));
    EXPECT_TRUE(ReadAll(File("EDI_VERW.LOG")).endsWith(u"Bericht 1\r\n\r\n  7 03-05-2024 14:07:09 Tweede\r\n"_s));
    EXPECT_EQ(task.LogLines().size(), 1);
}

TEST_F(InvisibleBusyTaskTest, ShownKindUsesTheBusyDisplay)
{
    TInteractionScope<TScriptedInteraction> script;
    {
        TInvisibleBzg task(u"Controleren Dagafschriften"_s, 11);
        // Kind 11 is the shown form of kind 1: the base kind is the same, but the progress display
        // is started.
        EXPECT_EQ(task.BaseKind(), 1);
        // The display lasts as long as the object; leaving the block brings the depth back to 0.
        EXPECT_EQ(script->ProgressDepth(), 1);
    }
    const auto starts = script->ShownOf(TShownItem::What::ProgressStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, u"Controleren Dagafschriften"_s);
    EXPECT_EQ(script->ProgressDepth(), 0);
}

TEST_F(InvisibleBusyTaskTest, FullLogMovesItsOldestLinesAndTheFileGetsEveryLineInOrder)
{
    TInvisibleBzg task(QString(), 1);
    // A small capacity forces lines out of the log while they are being added.
    task.SetLogCapacity(25);
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("r%1").arg(i);
    task.AddLogLines(lines, 59, 1);
    // 40 lines moved out plus 20 kept make the 60 added: none is lost and none counted twice.
    EXPECT_EQ(task.OverflowLineCount(), 40);
    EXPECT_EQ(task.LogLines().size(), 20);
    ASSERT_TRUE(task.WriteLogFile(File("a.log"), false));
    const QStringList written = ReadAll(File("a.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 60);
    // Written line i must carry text i, so the moved lines come before the ones still in the log.
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(written[i].endsWith(QLatin1Char(' ') + lines[i])) << i;
}

TEST_F(InvisibleBusyTaskTest, ALongJobKeepsNoMoreThanItsLogInMemoryAndTheFileStillGetsEveryLine)
{
    // The file already has content, so the write must append to it and put an empty line between.
    ASSERT_TRUE(SaveTextToFile(File("c.log"), u"oud\r\n"_s, false));
    TInvisibleBzg task(QString(), 1);
    task.SetLogCapacity(100);
    // Every line of a long job, some with characters beyond ASCII; a line of
    // an empty text still carries its stamp.
    QStringList lines;
    // Every tenth text is empty. The others end in characters of two and three bytes in UTF-8, so
    // lengths in characters and in bytes differ.
    for (int i = 1; i <= 20000; ++i)
        lines << (i % 10 == 0 ? QString() : u"bestand %1 \u00e9\u20ac"_s.arg(i));
    // One call per line, as a real job does it, so the limit has to hold over many small
    // additions.
    for (const QString &line : lines)
        task.AddLogLines({line}, 0, 1);
    EXPECT_LE(task.LogLines().size(), 100);
    EXPECT_TRUE(task.OverflowLines().isEmpty()) << "the overflow waits outside memory";
    // With this many lines the count of the overflow must still be exact, although OverflowLines
    // gives none of them.
    EXPECT_EQ(task.OverflowLineCount() + task.LogLines().size(), 20000);

    ASSERT_TRUE(task.WriteLogFile(File("c.log"), true));
    // The old line, the separating empty line, then the job's lines in their
    // order, each ended by CR LF.
    QStringList expected{u"oud"_s, QString()};
    for (const QString &line : lines)
        expected << u"  7 03-05-2024 14:07:09 "_s + line;
    // The file ends in CR LF, so splitting yields one empty last element. Together 2 + 20000 + 1 =
    // 20003 elements.
    expected << QString();
    const QStringList written = ReadAll(File("c.log")).split(u"\r\n"_s);
    ASSERT_EQ(written.size(), expected.size());
    // A fatal check stops at the first difference; otherwise one shifted line would report
    // thousands of failures.
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << i;
    // After a write that empties the log, the lines set aside are gone as well, so a next write
    // does not repeat them.
    EXPECT_EQ(task.OverflowLineCount(), 0);
    EXPECT_TRUE(task.LogLines().isEmpty());
}

TEST_F(InvisibleBusyTaskTest, EmptyLogAddsNothingAndNoFileNameWritesNothing)
{
    ASSERT_TRUE(SaveTextToFile(File("b.log"), u"oud\r\n"_s, false));
    TInvisibleBzg task(QString(), 1);
    // Having nothing to write counts as success.
    EXPECT_TRUE(task.WriteLogFile(File("b.log"), false));
    EXPECT_EQ(ReadAll(File("b.log")), u"oud\r\n"_s);  // no separator without lines
    TInvisibleBzg none(QString(), 1);
    none.AddLogLines({u"a"_s}, 0, 1);
    // A name of blanks is no file name. The write fails and the line stays in the log, so it can
    // still be written elsewhere.
    EXPECT_FALSE(none.WriteLogFile(u"  "_s, false));
    EXPECT_EQ(none.LogLines().size(), 1);
}

TEST_F(InvisibleBusyTaskTest, CloseLockKeepsTheWindowOpenAndClosingWritesAndCancels)
{
    bool cancel = false;
    // The job sets the caller's flag through this pointer. The flag is declared first and so
    // outlives the job.
    TInvisibleBzg task(u"export"_s, 1, &cancel);
    task.SetLogFile(File("c.log"), true);
    task.AddLogLines({u"regel"_s}, 0, 1);
    task.SetCloseLock(true);
    // While locked, the request is refused but remembered in Closing; the cancel flag and the log
    // file are left alone.
    EXPECT_FALSE(task.CloseQuery(true));
    EXPECT_TRUE(task.Closing());
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(QFile::exists(File("c.log")));
    task.SetCloseLock(false);
    // Without the lock the same request succeeds, writes the log to the file set above and raises
    // the cancel flag.
    EXPECT_TRUE(task.CloseQuery(true));
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(task.ContinueFlag());
    EXPECT_TRUE(ReadAll(File("c.log")).endsWith(u" regel\r\n"_s));
}

TEST_F(InvisibleBusyTaskTest, ReportMessageRoutes)
{
    TInteractionScope<TScriptedInteraction> script;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    TInvisibleBzg task(QString(), 1);

    // Level 2 stays in the hidden log only.
    EXPECT_FALSE(ReportMessage(2, u"Verwerkt: 3"_s, &task));
    EXPECT_EQ(task.LogLines().size(), 1);
    EXPECT_TRUE(script->Shown().empty());
    // Level 3 is also shown as a warning for 10 seconds.
    EXPECT_TRUE(ReportMessage(3, u"Fout in bericht"_s, &task));
    EXPECT_EQ(task.LogLines().size(), 2);
    ASSERT_EQ(script->Shown().size(), 1u);
    EXPECT_EQ(script->Shown()[0].kind, 2);
    EXPECT_EQ(script->Shown()[0].seconds, 10);
    // Level 1 without a job: a warning for 5 seconds; levels 0 and 2 dropped.
    EXPECT_TRUE(ReportMessage(1, u"Let op"_s));
    EXPECT_EQ(script->Shown().back().seconds, 5);
    // Without a job there is no log to hold a status line, so it is dropped and the result is
    // false.
    EXPECT_FALSE(ReportMessage(0, u"status"_s));
    EXPECT_EQ(script->Shown().size(), 2u);

    // With package switch 10 an error goes to the message log and the log file.
    PackageSwitch10 = true;
    const int logged = TheMessageLogger->Lines().Count();
    // True although no window appears: the number of recorded windows stays 2, and the message log
    // grows by one line.
    EXPECT_TRUE(ReportMessage(4, u"Geen verbinding"_s, &task));
    EXPECT_EQ(script->Shown().size(), 2u);
    EXPECT_EQ(TheMessageLogger->Lines().Count(), logged + 1);
    EXPECT_TRUE(ReadAll(m_dir.Root() + u"/Log/test.log"_s).contains(u" : Geen verbinding"_s));
}

}  // namespace
