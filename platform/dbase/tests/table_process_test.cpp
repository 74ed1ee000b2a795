// Two processes on one table: record locks refused at once and granted after
// release, concurrent appends that all arrive with a sound index, a writer
// killed during its posts that leaves every posted record readable, and an
// edit killed at each of its writes that leaves the record and its memo of
// one version, with a table that opens again at once.

#include "platform/dbase/table.h"
#include "platform/dbase/tests/post_table.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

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

ErrorCode TableProcessCodeOf(const std::function<void()> &call)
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
    EXPECT_EQ(TableProcessCodeOf([&] { table->Edit(); }), ErrorCode::RecordLocked);
    EXPECT_LT(timer.elapsed(), 500);  // no waiting inside the engine
    EXPECT_TRUE(table->IsRecordLockedElsewhere(2));
    ASSERT_TRUE(table->GoTo(3));
    table->Edit();  // another record is free
    table->Cancel();
    EXPECT_EQ(TableProcessCodeOf([&] { DbfTable::Open(path, OpenMode::Exclusive); }), ErrorCode::TableInUse);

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

    // Killed inside an exclusive batch, the next open rebuilds the index
    // itself: it is never refused.
    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::Open(path, OpenMode::Shared);
    } catch (const DbaseError &error) {
        FAIL() << "the open after the kill was refused: " << error.what();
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

// An edit of record 1 (its version field and a memo that fits the blocks of
// the old one) killed before each of the writes it makes, from the first to
// the last, in every kind of handle: afterwards the table opens at once (an
// exclusive writer's unfinished index is rebuilt by that open, and the open
// says so), record and memo are of one version, old or new, and the index
// finds the record under its key.
struct EditKill {
    const char *mode;
    bool withIndex;
};

class TableEditKilled : public ::testing::TestWithParam<EditKill> {};

QString EditMemo(int version)
{
    return QStringLiteral("versie %1; ").arg(version, 4, 10, QLatin1Char('0')).repeated(5);
}

TEST_P(TableEditKilled, RecordAndMemoChangeTogetherAndTheTableOpensAgain)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("EDIT.DBF"));
    TableDefinition def = PostTable();
    if (!GetParam().withIndex)
        def.indexes.clear();
    DbfTable::Create(path, def);
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        for (int i = 1; i <= 3; ++i) {
            table->Append();
            table->SetString(0, QStringLiteral("R%1").arg(i));
            table->SetString(1, QStringLiteral("1"));
            table->SetMemoText(2, EditMemo(1));
            table->Post();
        }
    }
    const QString mode = QString::fromLatin1(GetParam().mode);
    auto edit = [&](int dieAt, QProcess &helper) {
        StartHelper(helper, {QStringLiteral("edit"), path, mode, QString::number(dieAt)});
        ASSERT_TRUE(helper.waitForFinished(20000));
    };
    QProcess counting;
    edit(0, counting);
    ASSERT_EQ(counting.exitStatus(), QProcess::NormalExit) << counting.readAllStandardError().toStdString();
    const QByteArray line = ReadLine(counting);
    ASSERT_TRUE(line.startsWith("writes ")) << line.toStdString();
    const int writes = line.mid(7).toInt();
    ASSERT_GE(writes, 2);

    // The writes of one edit may differ by one or two from those counted (a
    // memo pointer that needs no move): every kill point up to the edit that
    // ends without a kill.
    int version = 2;
    int rebuilt = 0;
    bool finished = false;
    for (int dieAt = 1; !finished && dieAt <= writes + 4; ++dieAt) {
        SCOPED_TRACE(QStringLiteral("killed before write %1 of %2").arg(dieAt).arg(writes).toStdString());
        QProcess killed;
        edit(dieAt, killed);
        finished = killed.exitStatus() == QProcess::NormalExit;
        if (finished) {
            EXPECT_GE(dieAt, writes - 2) << "an edit made far fewer writes than counted";
        }
        std::unique_ptr<DbfTable> table;
        try {
            table = DbfTable::Open(path, OpenMode::Shared);
        } catch (const DbaseError &error) {
            FAIL() << "the open after the kill was refused: " << error.what();
        }
        rebuilt += table->Recovery().indexRebuilt ? 1 : 0;
        ASSERT_TRUE(table->GoTo(1));
        const int found = table->GetString(1).toInt();
        EXPECT_TRUE(found == version || found == version + 1) << "version " << found << " after " << version;
        EXPECT_EQ(table->GetMemoText(2), EditMemo(found)) << "the memo is not of the record's version " << found;
        EXPECT_EQ(table->RecordCount(), 3u);
        QString reason;
        EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
        if (GetParam().withIndex) {
            table->SelectIndex(QStringLiteral("VOLGNR"));
            EXPECT_TRUE(table->SeekExact(QString::number(found).leftJustified(8) + QStringLiteral("R1")));
            EXPECT_EQ(table->RecNo(), 1u);
        }
        version = found;
    }
    EXPECT_TRUE(finished) << "the edit never ended without a kill";
    if (GetParam().withIndex && QLatin1String(GetParam().mode) == QLatin1String("exclusive")) {
        EXPECT_GT(rebuilt, 0) << "no kill met an unfinished exclusive update";
    }
}

INSTANTIATE_TEST_SUITE_P(Handles, TableEditKilled,
                         ::testing::Values(EditKill{"exclusive", true}, EditKill{"shared", true},
                                           EditKill{"exclusive", false}, EditKill{"shared", false}),
                         [](const ::testing::TestParamInfo<EditKill> &param) {
                             return std::string(param.param.mode) + (param.param.withIndex ? "Indexed" : "Plain");
                         });

// An exclusive writer killed in its close after the record count went to the
// file and before the index did: the next open finds the table marked and
// rebuilds the index, which then holds every record the count holds (the
// close used to clear the mark first, and a kill before the count left an
// index with a key more than the table has records, taken for sound).
TEST(TableProcess, AnExclusiveWriterKilledInItsCloseLeavesAnIndexTheNextOpenMakesWhole)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SLUIT.DBF"));
    DbfTable::Create(path, PostTable());
    {
        auto table = DbfTable::Open(path, OpenMode::Exclusive);
        table->Append();
        table->SetString(0, QStringLiteral("EERSTE"));
        table->Post();
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            auto table = DbfTable::Open(path, OpenMode::Exclusive);
            table->Append();
            table->SetString(0, QStringLiteral("TWEEDE"));
            table->SetString(1, QStringLiteral("2"));
            table->Post();
            DbfTable::SetFlushStepHookForTesting([] { ::raise(SIGKILL); });
            table->Close();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed in its close";

    for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        auto table = DbfTable::Open(path, mode);
        QString reason;
        EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
        EXPECT_EQ(table->RecordCount(), 2u);
        table->SelectIndex(QStringLiteral("NAAM"));
        QStringList names;
        for (table->First(); !table->Eof(); table->Next())
            names << table->GetString(0);
        EXPECT_EQ(names, (QStringList{QStringLiteral("EERSTE"), QStringLiteral("TWEEDE")}));
    }
}
