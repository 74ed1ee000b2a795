// Two processes on one table: record locks refused at once and granted after
// release, concurrent appends that all arrive with a sound index, and a
// writer killed during its posts that leaves every posted record readable.

#include "platform/dbase/table.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <csignal>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

TableDefinition PostTable()
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 12, 0},
                  {QStringLiteral("VOLGNR"), 'C', 8, 0},
                  {QStringLiteral("NOTITIE"), 'M', 10, 0}};
    def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false},
                   {QStringLiteral("VOLGNR"), QStringLiteral("VOLGNR+NAAM"), QString(), false, false}};
    return def;
}

void StartHelper(QProcess &process, const QStringList &args)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbase_test_helper"), args);
    ASSERT_TRUE(process.waitForStarted(10000));
}

QByteArray ReadLine(QProcess &process, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine()) {
        if (timer.elapsed() > timeoutMs || (process.state() == QProcess::NotRunning && !process.canReadLine()))
            return QByteArray();
        process.waitForReadyRead(100);
    }
    return process.readLine().trimmed();
}

ErrorCode CodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const DbaseError &error) {
        return error.Code();
    }
    return ErrorCode::IoError;
}

}  // namespace

TEST(TableProcess, RecordLockOfAnotherProcessIsRefusedAtOnceAndGrantedAfterRelease)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("LOCKS.DBF"));
    DbfTable::Create(path, PostTable());
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        for (int i = 1; i <= 3; ++i) {
            table->Append();
            table->SetString(0, QStringLiteral("R%1").arg(i));
            table->Post();
        }
    }
    QProcess holder;
    StartHelper(holder, {QStringLiteral("hold"), path, QStringLiteral("2")});
    ASSERT_EQ(ReadLine(holder), QByteArray("locked"));

    auto table = DbfTable::Open(path, OpenMode::Shared);
    ASSERT_TRUE(table->GoTo(2));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(CodeOf([&] { table->Edit(); }), ErrorCode::RecordLocked);
    EXPECT_LT(timer.elapsed(), 500);  // no waiting inside the engine
    EXPECT_TRUE(table->IsRecordLockedElsewhere(2));
    ASSERT_TRUE(table->GoTo(3));
    table->Edit();  // another record is free
    table->Cancel();
    EXPECT_EQ(CodeOf([&] { DbfTable::Open(path, OpenMode::Exclusive); }), ErrorCode::TableInUse);

    holder.write("\n");
    ASSERT_EQ(ReadLine(holder), QByteArray("released"));
    ASSERT_TRUE(table->GoTo(2));
    table->Edit();
    table->SetString(1, QStringLiteral("mijn"));
    table->Post();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 0);
}

TEST(TableProcess, TwoProcessesAppendingAtOnceLoseNoRecord)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SAMEN.DBF"));
    DbfTable::Create(path, PostTable());
    constexpr int kEach = 10000;
    QProcess a;
    QProcess b;
    StartHelper(a, {QStringLiteral("append"), path, QString::number(kEach), QStringLiteral("A")});
    StartHelper(b, {QStringLiteral("append"), path, QString::number(kEach), QStringLiteral("B")});
    ASSERT_TRUE(a.waitForFinished(100000));
    ASSERT_TRUE(b.waitForFinished(100000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_EQ(table->RecordCount(), uint32_t(2 * kEach));
    QSet<QString> names;
    for (table->First(); !table->Eof(); table->Next())
        names.insert(table->GetString(0));
    EXPECT_EQ(names.size(), 2 * kEach);
    QString reason;
    EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
    table->SelectIndex(QStringLiteral("NAAM"));
    EXPECT_TRUE(table->SeekExact(QStringLiteral("b10000")));
    EXPECT_EQ(table->GetString(0), QStringLiteral("B10000"));
}

// Another process's posts: a handle of this process open since before sees
// them at its next seek with the pages they left kept, and a handle opened
// afterwards finds them at its first seek.
TEST(TableProcess, PostsOfAnotherProcessAreFoundByOldAndFreshHandles)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("ZOEK.DBF"));
    DbfTable::Create(path, PostTable());
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        for (int i = 1; i <= 2000; ++i) {
            table->Append();
            table->SetString(0, QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
            table->SetString(1, QString::number(i));
            table->Post();
        }
    }
    auto old = DbfTable::Open(path, OpenMode::Shared);
    old->SelectIndex(QStringLiteral("NAAM"));
    for (int i = 1; i <= 2000; i += 7)
        ASSERT_TRUE(old->SeekExact(QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'))));
    ASSERT_TRUE(old->SeekExact(QStringLiteral("K01000")));

    auto run = [&](const QStringList &args) {
        QProcess helper;
        StartHelper(helper, args);
        ASSERT_TRUE(helper.waitForFinished(20000));
        ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    };
    // One post: the old handle keeps what the post did not write.
    run({QStringLiteral("rename"), path, QStringLiteral("K01000"), QStringLiteral("K01000B")});
    ASSERT_TRUE(old->SeekExact(QStringLiteral("K01000B")));
    EXPECT_EQ(old->GetString(1), QStringLiteral("1000"));
    ASSERT_TRUE(old->SeekNearest(QStringLiteral("K01000")));
    EXPECT_EQ(old->GetString(0), QStringLiteral("K01000B"));
    ASSERT_TRUE(old->SeekExact(QStringLiteral("K00999")));
    EXPECT_EQ(old->GetString(1), QStringLiteral("999"));

    run({QStringLiteral("append"), path, QStringLiteral("1"), QStringLiteral("N")});
    auto expectAppended = [](DbfTable &table) {
        table.SelectIndex(QStringLiteral("NAAM"));
        ASSERT_TRUE(table.SeekExact(QStringLiteral("N1")));
        EXPECT_EQ(table.GetString(0), QStringLiteral("N1"));
        EXPECT_EQ(table.RecNo(), 2001u);
        ASSERT_TRUE(table.SeekExact(QStringLiteral("K01000B")));
        EXPECT_EQ(table.GetString(1), QStringLiteral("1000"));
    };
    expectAppended(*old);
    expectAppended(*DbfTable::Open(path, OpenMode::Shared));
}

class TableKilled : public ::testing::TestWithParam<const char *> {};

TEST_P(TableKilled, WriterKilledDuringPostsLeavesEveryPostedRecord)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("KILL.DBF"));
    DbfTable::Create(path, PostTable());
    QProcess writer;
    StartHelper(writer, {QStringLiteral("posts"), path, QString::fromLatin1(GetParam())});
    int posted = 0;
    while (posted < 1500) {
        const QByteArray line = ReadLine(writer);
        ASSERT_FALSE(line.isEmpty()) << writer.readAllStandardError().toStdString();
        posted = line.toInt();
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    while (writer.canReadLine())
        posted = std::max(posted, writer.readLine().trimmed().toInt());

    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::Open(path, OpenMode::Shared);
    } catch (const DbaseError &error) {
        // Killed inside an index update: the index says so and is rebuilt from the table.
        ASSERT_EQ(error.Code(), ErrorCode::IndexDamaged) << error.what();
        auto repair = DbfTable::Open(path, OpenMode::Exclusive, true);
        repair->Reindex();
        repair.reset();
        table = DbfTable::Open(path, OpenMode::Shared);
    }
    ASSERT_GE(table->RecordCount(), uint32_t(posted));
    EXPECT_LE(table->RecordCount(), uint32_t(posted + 1));
    for (int i = 1; i <= posted; ++i) {
        ASSERT_TRUE(table->GoTo(uint32_t(i)));
        ASSERT_EQ(table->GetString(0), QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')));
        ASSERT_EQ(table->GetMemoText(2), QStringLiteral("memo %1 ").arg(i).repeated(1 + i % 40));
    }
    QString reason;
    EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
    table->SelectIndex(QStringLiteral("NAAM"));
    EXPECT_TRUE(table->SeekExact(QStringLiteral("P%1").arg(posted, 7, 10, QLatin1Char('0'))));
}

INSTANTIATE_TEST_SUITE_P(Modes, TableKilled, ::testing::Values("shared", "exclusive"),
                         [](const ::testing::TestParamInfo<const char *> &param) { return std::string(param.param); });
