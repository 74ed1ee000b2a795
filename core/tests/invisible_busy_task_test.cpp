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

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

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
        SetClockFunction([] { return QDateTime(QDate(2024, 5, 3), QTime(14, 7, 9)); });
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Log/test.log"));
        WorkstationNumber = 7;
    }
    void TearDown() override
    {
        ResetProgramClock();
        SetProgramLogFilePath(QString());
        PackageSwitch10 = false;
        WorkstationNumber = 1;
        TheMessageLogger.reset();
    }

    QString File(const char *name) const { return m_dir.Root() + QLatin1Char('/') + S(name); }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(InvisibleBusyTaskTest, HiddenKindCollectsStampedLinesAndWritesThem)
{
    TInteractionScope<TScriptedInteraction> script;
    TInvisibleBzg task(S("de achtergrondsverwerking"), 1);
    EXPECT_FALSE(task.IsShown());
    EXPECT_EQ(task.HeaderText(), S("Bezig met de achtergrondsverwerking"));
    task.ShowLog(86, 11);
    EXPECT_EQ(task.AddLogLines({S("Start"), S("Bericht 1"), S("niet")}, 1, 1), 0);
    ASSERT_TRUE(task.WriteLogFile(File("EDI_VERW.LOG"), true));
    EXPECT_EQ(ReadAll(File("EDI_VERW.LOG")),
              S("  7 03-05-2024 14:07:09 Start\r\n  7 03-05-2024 14:07:09 Bericht 1\r\n"));
    EXPECT_TRUE(task.LogLines().isEmpty());
    // Nothing was shown during the job.
    EXPECT_TRUE(script->Shown().empty());

    // The next run appends after an empty line.
    task.AddLogLines({S("Tweede")}, 0, 1);
    ASSERT_TRUE(task.WriteLogFile(QString(), false));
    EXPECT_TRUE(ReadAll(File("EDI_VERW.LOG")).endsWith(S("Bericht 1\r\n\r\n  7 03-05-2024 14:07:09 Tweede\r\n")));
    EXPECT_EQ(task.LogLines().size(), 1);
}

TEST_F(InvisibleBusyTaskTest, ShownKindUsesTheBusyDisplay)
{
    TInteractionScope<TScriptedInteraction> script;
    {
        TInvisibleBzg task(S("Controleren Dagafschriften"), 11);
        EXPECT_EQ(task.BaseKind(), 1);
        EXPECT_EQ(script->ProgressDepth(), 1);
    }
    const auto starts = script->ShownOf(TShownItem::What::ProgressStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].text, S("Controleren Dagafschriften"));
    EXPECT_EQ(script->ProgressDepth(), 0);
}

TEST_F(InvisibleBusyTaskTest, FullLogMovesItsOldestLinesAndTheFileGetsEveryLineInOrder)
{
    TInvisibleBzg task(QString(), 1);
    task.SetLogCapacity(25);
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("r%1").arg(i);
    task.AddLogLines(lines, 59, 1);
    EXPECT_EQ(task.OverflowLines().size(), 40);
    EXPECT_EQ(task.LogLines().size(), 20);
    ASSERT_TRUE(task.WriteLogFile(File("a.log"), false));
    const QStringList written = ReadAll(File("a.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(written[i].endsWith(QLatin1Char(' ') + lines[i])) << i;
}

TEST_F(InvisibleBusyTaskTest, EmptyLogAddsNothingAndNoFileNameWritesNothing)
{
    ASSERT_TRUE(SaveTextToFile(File("b.log"), S("oud\r\n"), false));
    TInvisibleBzg task(QString(), 1);
    EXPECT_TRUE(task.WriteLogFile(File("b.log"), false));
    EXPECT_EQ(ReadAll(File("b.log")), S("oud\r\n"));  // no separator without lines
    TInvisibleBzg none(QString(), 1);
    none.AddLogLines({S("a")}, 0, 1);
    EXPECT_FALSE(none.WriteLogFile(S("  "), false));
    EXPECT_EQ(none.LogLines().size(), 1);
}

TEST_F(InvisibleBusyTaskTest, CloseLockKeepsTheWindowOpenAndClosingWritesAndCancels)
{
    bool cancel = false;
    TInvisibleBzg task(S("export"), 1, &cancel);
    task.SetLogFile(File("c.log"), true);
    task.AddLogLines({S("regel")}, 0, 1);
    task.SetCloseLock(true);
    EXPECT_FALSE(task.CloseQuery(true));
    EXPECT_TRUE(task.Closing());
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(QFile::exists(File("c.log")));
    task.SetCloseLock(false);
    EXPECT_TRUE(task.CloseQuery(true));
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(task.ContinueFlag());
    EXPECT_TRUE(ReadAll(File("c.log")).endsWith(S(" regel\r\n")));
}

TEST_F(InvisibleBusyTaskTest, ReportMessageRoutes)
{
    TInteractionScope<TScriptedInteraction> script;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    TInvisibleBzg task(QString(), 1);

    // Level 2 stays in the hidden log only.
    EXPECT_FALSE(ReportMessage(2, S("Verwerkt: 3"), &task));
    EXPECT_EQ(task.LogLines().size(), 1);
    EXPECT_TRUE(script->Shown().empty());
    // Level 3 is also shown as a warning for 10 seconds.
    EXPECT_TRUE(ReportMessage(3, S("Fout in bericht"), &task));
    EXPECT_EQ(task.LogLines().size(), 2);
    ASSERT_EQ(script->Shown().size(), 1u);
    EXPECT_EQ(script->Shown()[0].kind, 2);
    EXPECT_EQ(script->Shown()[0].seconds, 10);
    // Level 1 without a job: a warning for 5 seconds; levels 0 and 2 dropped.
    EXPECT_TRUE(ReportMessage(1, S("Let op")));
    EXPECT_EQ(script->Shown().back().seconds, 5);
    EXPECT_FALSE(ReportMessage(0, S("status")));
    EXPECT_EQ(script->Shown().size(), 2u);

    // With package switch 10 an error goes to the message log and the log file.
    PackageSwitch10 = true;
    const int logged = TheMessageLogger->Lines().Count();
    EXPECT_TRUE(ReportMessage(4, S("Geen verbinding"), &task));
    EXPECT_EQ(script->Shown().size(), 2u);
    EXPECT_EQ(TheMessageLogger->Lines().Count(), logged + 1);
    EXPECT_TRUE(ReadAll(m_dir.Root() + S("/Log/test.log")).contains(S(" : Geen verbinding")));
}

}  // namespace
