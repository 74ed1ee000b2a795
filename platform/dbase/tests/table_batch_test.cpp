// A batch of posts on one shared handle (DbfBatch) is one journaled step:
// the handle reads its own posts at once, every other handle (of this
// process or another) sees none of them before the commit and all of them
// after it, a writer killed anywhere in the batch leaves all or nothing, and
// a batch given up (an error in a post, the scope left without a commit)
// leaves the table as it was.

#include "platform/dbase/dbf_io.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/table.h"
#include "platform/dbase/table_batch.h"
#include "platform/dbase/tests/post_table.h"

#include "testing/data_directory.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

constexpr int kTableBatchRecords = 50;
constexpr int kBatchAppends = 5;

QString OldName(int i)
{
    return QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString OldMemo(int i)
{
    return QStringLiteral("notitie bij %1 ").arg(OldName(i)).repeated(3);
}

void AppendRecord(DbfTable &table, const QString &naam, const QString &volgnr, const QString &memo)
{
    table.Append();
    table.SetString(0, naam);
    table.SetString(1, volgnr);
    table.SetMemoText(2, memo);
    table.Post();
}

void MakeTable(const QString &path)
{
    DbfTable::Create(path, PostTable(), true);
    auto fill = DbfTable::Open(path, OpenMode::Shared);
    for (int i = 1; i <= kTableBatchRecords; ++i)
        AppendRecord(*fill, OldName(i), QString::number(i), OldMemo(i));
}

// The batch of every test: five new records, record 10 renamed with a new
// memo, record 11 deleted.
void PostTheBatch(DbfTable &table)
{
    for (int i = 1; i <= kBatchAppends; ++i)
        AppendRecord(table, QStringLiteral("B%1").arg(i), QString::number(900 + i), QStringLiteral("nieuw %1").arg(i));
    ASSERT_TRUE(table.GoTo(10));
    table.Edit();
    table.SetString(0, QStringLiteral("GEWIJZIGD"));
    table.SetMemoText(2, QStringLiteral("andere notitie"));
    table.Post();
    ASSERT_TRUE(table.GoTo(11));
    table.Delete();
}

// Every record under its own key in every tag, and nothing else in the tags.
void TableBatchExpectIndexMatchesRecords(DbfTable &table)
{
    table.Refresh();
    QString reason;
    ASSERT_TRUE(table.VerifyIndex(&reason)) << reason.toStdString();
    const int tag = table.SelectedIndex();
    for (int t = 0; t < table.IndexCount(); ++t) {
        table.SelectIndex(t);
        table.SetShowDeleted(true);
        for (uint32_t recno = 1; recno <= table.RecordCount(); ++recno) {
            ASSERT_TRUE(table.GoTo(recno));
            const QByteArray key = table.CurrentKey();
            ASSERT_TRUE(table.SeekKeyExact(key));
            bool found = false;
            while (!table.Eof() && table.CurrentKey() == key && !(found = table.RecNo() == recno))
                table.Next();
            ASSERT_TRUE(found) << "tag " << t << " misses record " << recno;
        }
        table.SetShowDeleted(false);
    }
    table.SelectIndex(tag);
}

// The table with the whole batch in it, or with nothing of it. The whole
// index is checked only where no other handle has a batch open (the check
// waits for the index lock, which the batch holds).
void ExpectBatch(DbfTable &table, bool whole, bool checkIndex = true)
{
    table.Refresh();
    ASSERT_EQ(table.RecordCount(), uint32_t(kTableBatchRecords + (whole ? kBatchAppends : 0)));
    table.SelectIndex(QStringLiteral("NAAM"));
    for (int i = 1; i <= kBatchAppends; ++i) {
        EXPECT_EQ(table.SeekExact(QStringLiteral("B%1").arg(i)), whole) << "B" << i;
        if (whole && table.SeekExact(QStringLiteral("B%1").arg(i))) {
            EXPECT_EQ(table.RecNo(), uint32_t(kTableBatchRecords + i));
            EXPECT_EQ(table.GetMemoText(2), QStringLiteral("nieuw %1").arg(i));
        }
    }
    EXPECT_EQ(table.SeekExact(QStringLiteral("GEWIJZIGD")), whole);
    EXPECT_EQ(table.SeekExact(OldName(10)), !whole);
    ASSERT_TRUE(table.GoTo(10));
    EXPECT_EQ(table.GetString(0), whole ? QStringLiteral("GEWIJZIGD") : OldName(10));
    EXPECT_EQ(table.GetMemoText(2), whole ? QStringLiteral("andere notitie") : OldMemo(10));
    ASSERT_TRUE(table.GoTo(11));
    EXPECT_EQ(table.IsDeleted(), whole);
    EXPECT_EQ(table.GetMemoText(2), OldMemo(11));
    if (checkIndex)
        TableBatchExpectIndexMatchesRecords(table);
}

// The writer goes on in its batch after its reads: a record found by a seek
// is edited, then the batch is committed.
void EditFoundRecordAndCommit(DbfTable &writer, DbfBatch &batch)
{
    writer.SelectIndex(QStringLiteral("NAAM"));
    ASSERT_TRUE(writer.SeekExact(QStringLiteral("B3")));
    writer.Edit();
    writer.SetString(1, QStringLiteral("9033"));
    writer.Post();
    batch.Commit();
}

void ExpectFoundRecordEdited(DbfTable &table)
{
    table.SelectIndex(QStringLiteral("NAAM"));
    ASSERT_TRUE(table.SeekExact(QStringLiteral("B3")));
    EXPECT_EQ(table.GetString(1), QStringLiteral("9033"));
}

int TableBatchWaitFor(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Inside the batch the handle reads what it posted (records, memos, keys in
// every tag); another handle of the same process sees the table as before
// until the commit, then all of it.
TEST(TableBatch, HandleReadsItsOwnPostsOthersSeeThemAfterTheCommit)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("PARTIJ.DBF"));
    MakeTable(path);
    auto writer = DbfTable::Open(path, OpenMode::Shared);
    auto other = DbfTable::Open(path, OpenMode::Shared);
    DbfBatch batch(*writer);
    ASSERT_TRUE(batch.IsOpen());
    PostTheBatch(*writer);
    {
        SCOPED_TRACE("the writer in its batch");
        ExpectBatch(*writer, true);
    }
    {
        SCOPED_TRACE("another handle during the batch");
        ExpectBatch(*other, false, false);
    }
    EditFoundRecordAndCommit(*writer, batch);
    EXPECT_FALSE(batch.IsOpen());
    {
        SCOPED_TRACE("another handle after the commit");
        ExpectBatch(*other, true);
        ExpectFoundRecordEdited(*other);
    }
    {
        SCOPED_TRACE("a handle opened afterwards");
        auto reopened = DbfTable::Open(path, OpenMode::Shared);
        ExpectBatch(*reopened, true);
    }
    // Ordinary posts go on after the batch, from both handles.
    AppendRecord(*other, QStringLiteral("NA1"), QStringLiteral("1"), QStringLiteral("x"));
    AppendRecord(*writer, QStringLiteral("NA2"), QStringLiteral("2"), QStringLiteral("y"));
    EXPECT_EQ(writer->RecordCount(), uint32_t(kTableBatchRecords + kBatchAppends + 2));
    TableBatchExpectIndexMatchesRecords(*other);
}

// A flush inside the batch (a caller that wants its posts on file) writes
// nothing of it: the batch still reaches the file whole, with its commit.
TEST(TableBatch, AFlushInsideTheBatchPostsNothingOfIt)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("PARTIJ.DBF"));
    MakeTable(path);
    auto writer = DbfTable::Open(path, OpenMode::Shared);
    auto other = DbfTable::Open(path, OpenMode::Shared);
    DbfBatch batch(*writer);
    PostTheBatch(*writer);
    writer->Flush();
    {
        SCOPED_TRACE("another handle after the flush");
        ExpectBatch(*other, false, false);
    }
    // The batch goes on after the flush; its commit brings all of it.
    EditFoundRecordAndCommit(*writer, batch);
    {
        SCOPED_TRACE("another handle after the commit");
        ExpectBatch(*other, true);
        ExpectFoundRecordEdited(*other);
    }
}

// Given up (a write fails in a post, the scope ends without its commit, or
// Abandon): the table and the handle are as before the batch, a post that
// follows in the failed scope is refused, and ordinary posts go on after it.
TEST(TableBatch, AbandonedBatchLeavesNothing)
{
    enum class Way { FailingWrite, ScopeLeft, Abandon };
    for (Way way : {Way::FailingWrite, Way::ScopeLeft, Way::Abandon}) {
        SCOPED_TRACE(testing::Message() << "way " << int(way));
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("WEG.DBF"));
        MakeTable(path);
        auto table = DbfTable::Open(path, OpenMode::Shared);
        auto other = DbfTable::Open(path, OpenMode::Shared);
        {
            DbfBatch batch(*table);
            PostTheBatch(*table);
            if (way == Way::FailingWrite) {
                SetWriteHookForTesting([] {
                    throw DbaseError(ErrorCode::IoError, QString(), QStringLiteral("schijf vol"));
                });
                EXPECT_THROW(AppendRecord(*table, QStringLiteral("B9"), QStringLiteral("909"), QStringLiteral("te veel")),
                             DbaseError);
                SetWriteHookForTesting({});
                EXPECT_FALSE(batch.IsOpen());
                try {
                    AppendRecord(*table, QStringLiteral("B10"), QStringLiteral("910"), QStringLiteral("erna"));
                    ADD_FAILURE() << "a post after the failed one was taken";
                } catch (const DbaseError &error) {
                    EXPECT_EQ(error.Code(), ErrorCode::InvalidState);
                }
                table->Cancel();
                EXPECT_THROW(batch.Commit(), DbaseError);
            } else if (way == Way::Abandon) {
                batch.Abandon();
                EXPECT_FALSE(batch.IsOpen());
            }
        }
        {
            SCOPED_TRACE("the writer");
            ExpectBatch(*table, false);
        }
        {
            SCOPED_TRACE("another handle");
            ExpectBatch(*other, false);
        }
        AppendRecord(*table, QStringLiteral("NA1"), QStringLiteral("1"), QStringLiteral("x"));
        AppendRecord(*other, QStringLiteral("NA2"), QStringLiteral("2"), QStringLiteral("y"));
        ASSERT_TRUE(table->GoTo(kTableBatchRecords + 1));
        EXPECT_EQ(table->GetString(0), QStringLiteral("NA1"));
        EXPECT_EQ(table->GetMemoText(2), QStringLiteral("x"));
        auto reopened = DbfTable::Open(path, OpenMode::Shared);
        EXPECT_EQ(reopened->RecordCount(), uint32_t(kTableBatchRecords + 2));
        TableBatchExpectIndexMatchesRecords(*reopened);
    }
}

// The batch's new records reach the table file with its commit, before its
// journal: a write that fails there (a full disk) refuses the whole batch,
// which leaves nothing; the handle and the others post on afterwards.
TEST(TableBatch, FailingWriteAtTheCommitLeavesNothing)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("VOL.DBF"));
    MakeTable(path);
    const qint64 sizeBefore = QFileInfo(path).size();
    auto table = DbfTable::Open(path, OpenMode::Shared);
    auto other = DbfTable::Open(path, OpenMode::Shared);
    {
        DbfBatch batch(*table);
        PostTheBatch(*table);
        // Nothing of the batch is on file yet, the new records neither.
        EXPECT_EQ(QFileInfo(path).size(), sizeBefore);
        int writes = 0;
        SetWriteHookForTesting([&] {
            if (++writes == 1)
                throw DbaseError(ErrorCode::IoError, QString(), QStringLiteral("schijf vol"));
        });
        EXPECT_THROW(batch.Commit(), DbaseError);
        SetWriteHookForTesting({});
        EXPECT_EQ(writes, 1);
        EXPECT_FALSE(batch.IsOpen());
    }
    {
        SCOPED_TRACE("the writer");
        ExpectBatch(*table, false);
    }
    {
        SCOPED_TRACE("another handle");
        ExpectBatch(*other, false);
    }
    {
        SCOPED_TRACE("a handle opened afterwards");
        auto reopened = DbfTable::Open(path, OpenMode::Shared);
        ExpectBatch(*reopened, false);
    }
    AppendRecord(*table, QStringLiteral("NA1"), QStringLiteral("1"), QStringLiteral("x"));
    AppendRecord(*other, QStringLiteral("NA2"), QStringLiteral("2"), QStringLiteral("y"));
    ASSERT_TRUE(other->GoTo(kTableBatchRecords + 1));
    EXPECT_EQ(other->GetString(0), QStringLiteral("NA1"));
    TableBatchExpectIndexMatchesRecords(*other);
}

// A record of the file that the handle read in its batch is read from the
// file again after the batch: what another handle changed between two
// batches is seen in the second, and a record the batch changed reads as
// changed in the batch and as on file once the batch is given up.
TEST(TableBatch, RecordsReadInTheBatchAreReadAgainAfterIt)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("LEES.DBF"));
    MakeTable(path);
    auto table = DbfTable::Open(path, OpenMode::Shared);
    auto other = DbfTable::Open(path, OpenMode::Shared);
    auto rename = [](DbfTable &handle, uint32_t recno, const QString &name) {
        ASSERT_TRUE(handle.GoTo(recno));
        handle.Edit();
        handle.SetString(0, name);
        handle.Post();
    };
    auto nameOf = [](DbfTable &handle, uint32_t recno) {
        return handle.GoTo(recno) ? handle.GetString(0) : QStringLiteral("<geen record %1>").arg(recno);
    };
    {
        DbfBatch batch(*table);
        AppendRecord(*table, QStringLiteral("B1"), QStringLiteral("901"), QStringLiteral("eerste"));
        // Read twice in the batch: as on file both times.
        EXPECT_EQ(nameOf(*table, 20), OldName(20));
        EXPECT_EQ(nameOf(*table, 20), OldName(20));
        batch.Commit();
    }
    rename(*other, 20, QStringLiteral("ANDERS"));
    {
        DbfBatch batch(*table);
        AppendRecord(*table, QStringLiteral("B2"), QStringLiteral("902"), QStringLiteral("tweede"));
        EXPECT_EQ(nameOf(*table, 20), QStringLiteral("ANDERS"));
        EXPECT_EQ(nameOf(*table, 21), OldName(21));
        rename(*table, 21, QStringLiteral("IN BATCH"));
        EXPECT_EQ(nameOf(*table, 21), QStringLiteral("IN BATCH"));
        EXPECT_EQ(nameOf(*other, 21), OldName(21));
        batch.Abandon();
    }
    EXPECT_EQ(nameOf(*table, 21), OldName(21));
    EXPECT_EQ(nameOf(*table, 20), QStringLiteral("ANDERS"));
    EXPECT_EQ(table->RecordCount(), uint32_t(kTableBatchRecords + 1));
    TableBatchExpectIndexMatchesRecords(*table);
}

// A handle that looks at the same record again and again (the first in index
// order in each of its batches, as a look for a free record does; a record
// sought at every turn, as a company record is) reads it from the file only
// until that part of the file is read through the handle's mapping.
TEST(TableBatch, ARecordLookedAtAgainAndAgainIsSoonNoLongerReadFromTheFile)
{
    struct Case {
        const char *what;
        std::function<void(DbfTable &, int round)> turn;
    };
    const Case cases[] = {
        {"first in index order in every batch",
         [](DbfTable &table, int round) {
             DbfBatch batch(table);
             table.First();
             ASSERT_EQ(table.GetString(0), OldName(1));
             AppendRecord(table, QStringLiteral("N%1").arg(round, 3, 10, QLatin1Char('0')), QString::number(round),
                          QStringLiteral("ronde %1").arg(round));
             table.First();
             ASSERT_EQ(table.GetString(0), OldName(1));
             batch.Commit();
         }},
        {"sought at every turn",
         [](DbfTable &table, int) {
             ASSERT_TRUE(table.SeekExact(OldName(30)));
             ASSERT_EQ(table.GetString(1), QStringLiteral("30"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("STEEDS.DBF"));
        MakeTable(path);
        auto table = DbfTable::Open(path, OpenMode::Shared);
        table->SelectIndex(QStringLiteral("NAAM"));
        const QString tablePath = table->Path();
        const int64_t recordLength = table->RecordLength();
        int reads = 0;
        SetReadHookForTesting([&](const QString &file, int64_t, int64_t length) {
            if (file == tablePath && length == recordLength)
                ++reads;
        });
        std::vector<int> readsPerTurn;
        for (int round = 1; round <= 40; ++round) {
            reads = 0;
            c.turn(*table, round);
            readsPerTurn.push_back(reads);
        }
        SetReadHookForTesting(nullptr);
        EXPECT_EQ(std::vector<int>(readsPerTurn.begin() + 20, readsPerTurn.end()), std::vector<int>(20, 0))
            << "record reads of the first turn: " << readsPerTurn.front();
        TableBatchExpectIndexMatchesRecords(*table);
    }
}

// The records a batch wrote are read after its commit from what the handle
// wrote, without a read of the file, until the table changes: then every
// read shows the table as it is, a change of another handle as well as one
// of the handle itself.
TEST(TableBatch, RecordsOfTheLastCommitAreReadWithoutTheFileUntilTheTableChanges)
{
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped reads" : "reads through the cache");
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("LAATST.DBF"));
        MakeTable(path);
        auto table = DbfTable::Open(path, OpenMode::Shared);
        if (!mapped)
            table->DisableMappedReads();
        table->SelectIndex(QStringLiteral("NAAM"));
        {
            DbfBatch batch(*table);
            PostTheBatch(*table);
            batch.Commit();
        }
        const QString tablePath = table->Path();
        const int64_t recordLength = table->RecordLength();
        int reads = 0;  // of records, one or a block of them
        SetReadHookForTesting([&](const QString &file, int64_t, int64_t length) {
            if (file == tablePath && length % recordLength == 0)
                ++reads;
        });
        table->SelectIndex(QStringLiteral("VOLGNR"));
        table->Last();  // the highest number: 905, B5
        EXPECT_EQ(table->GetString(0), QStringLiteral("B5"));
        EXPECT_EQ(table->RecNo(), uint32_t(kTableBatchRecords + kBatchAppends));
        table->SelectIndex(QStringLiteral("NAAM"));
        ASSERT_TRUE(table->SeekExact(QStringLiteral("GEWIJZIGD")));
        EXPECT_EQ(table->RecNo(), 10u);
        EXPECT_EQ(reads, 0);

        auto other = DbfTable::Open(path, OpenMode::Shared);
        ASSERT_TRUE(other->GoTo(uint32_t(kTableBatchRecords + kBatchAppends)));
        other->Edit();
        other->SetString(0, QStringLiteral("B5 ANDERS"));
        other->Post();
        table->SelectIndex(QStringLiteral("VOLGNR"));
        table->Last();
        EXPECT_EQ(table->RecNo(), uint32_t(kTableBatchRecords + kBatchAppends));
        EXPECT_EQ(table->GetString(0), QStringLiteral("B5 ANDERS"));

        ASSERT_TRUE(table->GoTo(uint32_t(kTableBatchRecords + 1)));
        table->Edit();
        table->SetString(1, QStringLiteral("88"));
        table->Post();
        ASSERT_TRUE(other->GoTo(10));
        other->Edit();
        other->SetString(1, QStringLiteral("99"));
        other->Post();
        ASSERT_TRUE(table->GoTo(10));
        EXPECT_EQ(table->GetString(1), QStringLiteral("99"));
        ASSERT_TRUE(table->GoTo(uint32_t(kTableBatchRecords + 1)));
        EXPECT_EQ(table->GetString(1), QStringLiteral("88"));
        SetReadHookForTesting(nullptr);
        TableBatchExpectIndexMatchesRecords(*table);
    }
}

// The record locks of the batch's changes are held to its end, also through
// UnlockRecord; a post of another handle of the same thread, which would wait
// for the batch for ever, is refused at once.
TEST(TableBatch, LocksOfChangedRecordsLastToTheCommit)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SLOT.DBF"));
    MakeTable(path);
    auto table = DbfTable::Open(path, OpenMode::Shared);
    auto other = DbfTable::Open(path, OpenMode::Shared);
    DbfBatch batch(*table);
    ASSERT_TRUE(table->TryLockRecord(12));
    ASSERT_TRUE(table->GoTo(12));
    table->Edit();
    table->SetString(1, QStringLiteral("1200"));
    table->Post();
    table->UnlockRecord(12);
    PostTheBatch(*table);
    for (uint32_t recno : {10u, 11u, 12u})
        EXPECT_TRUE(other->IsRecordLockedElsewhere(recno)) << recno;
    EXPECT_FALSE(other->IsRecordLockedElsewhere(13));
    ASSERT_TRUE(other->GoTo(20));
    try {
        other->Edit();
        other->SetString(1, QStringLiteral("2000"));
        other->Post();
        ADD_FAILURE() << "the other handle posted during the batch";
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::InvalidState);
    }
    other->Cancel();
    batch.Commit();
    for (uint32_t recno : {10u, 11u, 12u})
        EXPECT_FALSE(other->IsRecordLockedElsewhere(recno)) << recno;
    other->Refresh();
    ASSERT_TRUE(other->GoTo(12));
    EXPECT_EQ(other->GetString(1), QStringLiteral("1200"));
    other->Edit();
    other->SetString(1, QStringLiteral("2000"));
    other->Post();
    TableBatchExpectIndexMatchesRecords(*other);
}

// A workstation in another process sees nothing of a batch before its
// commit and all of it afterwards.
TEST(TableBatch, AnotherProcessSeesAllOrNothing)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("ELDERS.DBF"));
    MakeTable(path);
    auto reader = DbfTable::Open(path, OpenMode::Shared);
    int posted[2];
    int go[2];
    ASSERT_EQ(::pipe(posted), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            auto writer = DbfTable::Open(path, OpenMode::Shared);
            DbfBatch batch(*writer);
            PostTheBatch(*writer);
            char c = 'p';
            if (::write(posted[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                _exit(4);
            batch.Commit();
        } catch (...) {
            code = 3;
        }
        _exit(code);
    }
    char c = 0;
    ASSERT_EQ(::read(posted[0], &c, 1), 1);
    {
        SCOPED_TRACE("during the other process's batch");
        ExpectBatch(*reader, false, false);
    }
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    ASSERT_EQ(TableBatchWaitFor(child), 0);
    SCOPED_TRACE("after its commit");
    ExpectBatch(*reader, true);
}

// The writer is killed at every file write of its batch in turn, and at each
// step of the commit: the next workstation (one that had the table open, one
// that opens it) finds the whole batch once the journal was marked, before
// that nothing of it, and the index sound.
TEST(TableBatch, WriterKilledAnywhereLeavesAllOrNothing)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("DOOD.DBF"));
    struct Case {
        int write;  // killed at this file write of the batch (0: none)
        int step;   // killed at this step of the commit (0: none)
    };
    std::vector<Case> cases;
    for (int step = 1; step <= 4; ++step)
        cases.push_back({0, step});
    for (int write = 1; write <= 60; ++write)
        cases.push_back({write, 0});
    bool sawFinished = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "killed at write " << c.write << ", commit step " << c.step);
        MakeTable(path);
        auto survivor = DbfTable::Open(path, OpenMode::Shared);
        int marked[2];
        ASSERT_EQ(::pipe(marked), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(marked[0]);
            try {
                auto writer = DbfTable::Open(path, OpenMode::Shared);
                DbfBatch batch(*writer);
                int writes = 0;
                SetWriteHookForTesting([&] {
                    if (++writes == c.write)
                        ::kill(::getpid(), SIGKILL);
                });
                MdxFile::SetCommitStepHookForTesting([&](int at) {
                    if (at == 2) {
                        const char m = 'm';
                        if (::write(marked[1], &m, 1) != 1)
                            _exit(5);
                    }
                    if (at == c.step)
                        _exit(7);
                });
                PostTheBatch(*writer);
                batch.Commit();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        ::close(marked[1]);
        const int status = TableBatchWaitFor(child);
        char m = 0;
        const bool journaled = ::read(marked[0], &m, 1) == 1;
        ::close(marked[0]);
        ASSERT_TRUE(status == 0 || status == 7 || status == 128 + SIGKILL) << status;
        const bool whole = status == 0 || journaled;
        if (c.step) {
            EXPECT_EQ(whole, c.step >= 2);
        }
        {
            SCOPED_TRACE("the handle that had the table open");
            AppendRecord(*survivor, QStringLiteral("LEVEND"), QStringLiteral("1"), QStringLiteral("erna"));
            ASSERT_TRUE(survivor->GoTo(kTableBatchRecords + (whole ? kBatchAppends : 0) + 1));
            EXPECT_EQ(survivor->GetString(0), QStringLiteral("LEVEND"));
            TableBatchExpectIndexMatchesRecords(*survivor);
        }
        survivor.reset();
        {
            SCOPED_TRACE("a handle opened afterwards");
            auto reopened = DbfTable::Open(path, OpenMode::Shared);
            reopened->SelectIndex(QStringLiteral("NAAM"));
            ASSERT_TRUE(reopened->SeekExact(QStringLiteral("LEVEND")));
            reopened->Delete();
            reopened->SetShowDeleted(false);
            // Without the record of the survivor the table is that of the batch.
            ASSERT_EQ(reopened->RecordCount(), uint32_t(kTableBatchRecords + (whole ? kBatchAppends : 0) + 1));
            ASSERT_TRUE(reopened->GoTo(10));
            EXPECT_EQ(reopened->GetString(0), whole ? QStringLiteral("GEWIJZIGD") : OldName(10));
            EXPECT_EQ(reopened->GetMemoText(2), whole ? QStringLiteral("andere notitie") : OldMemo(10));
            ASSERT_TRUE(reopened->GoTo(11));
            EXPECT_EQ(reopened->IsDeleted(), whole);
            reopened->SelectIndex(QStringLiteral("NAAM"));
            for (int i = 1; i <= kBatchAppends; ++i)
                EXPECT_EQ(reopened->SeekExact(QStringLiteral("B%1").arg(i)), whole) << "B" << i;
            TableBatchExpectIndexMatchesRecords(*reopened);
        }
        if (status == 0) {
            sawFinished = true;
            break;  // the batch has fewer writes than this: every one was met
        }
    }
    EXPECT_TRUE(sawFinished) << "the batch has more file writes than the test kills at";
}

// The records a batch appends are on file, past the count, before its
// journal record is: the record holds the index pages and the header but
// not those records, and a writer killed after its mark leaves a batch that
// the next open finishes whole all the same.
TEST(TableBatch, AppendedRecordsStayOutOfTheJournalAndAReplayFinishesThem)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("AANVUL.DBF"));
    MakeTable(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            auto writer = DbfTable::Open(path, OpenMode::Shared);
            DbfBatch batch(*writer);
            // Killed right after the mark, before the step's writes.
            MdxFile::SetCommitStepHookForTesting([](int at) {
                if (at == 2)
                    _exit(7);
            });
            PostTheBatch(*writer);
            batch.Commit();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    ASSERT_EQ(TableBatchWaitFor(child), 7);
    QFile journal(MdxFile::JournalPathFor(DbfTable::IndexPathFor(path)));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QByteArray record = journal.readAll();
    journal.close();
    ASSERT_TRUE(record.startsWith("PXJ1"));
    for (int i = 1; i <= kBatchAppends; ++i) {
        // The record's name and number as they stand side by side in the
        // record (no key of the tags has them in this order).
        const QByteArray image = QStringLiteral("B%1").arg(i).leftJustified(12).toLatin1() + QByteArray::number(900 + i);
        EXPECT_FALSE(record.contains(image)) << "B" << i;
    }
    // The edited record is in the journal record: its write is the journal's.
    EXPECT_TRUE(record.contains(QByteArray("GEWIJZIGD   10")));
    auto reopened = DbfTable::Open(path, OpenMode::Shared);
    ExpectBatch(*reopened, true);
}
