// A workstation dies in the middle of a post, or its disk is full: the other
// workstations go on, the index stays sound, and no posted record is lost.
// The dying workstation is a forked child that ends itself at a chosen step
// of its post; the full disk is a file-size limit in a child.

#include "platform/dbase/dbf_format.h"
#include "platform/dbase/lock.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/table.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

TableDefinition Definition(bool memo)
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 12, 0}, {QStringLiteral("VOLGNR"), 'C', 8, 0}};
    if (memo)
        def.fields.push_back({QStringLiteral("NOTITIE"), 'M', 10, 0});
    def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false},
                   {QStringLiteral("VOLGNR"), QStringLiteral("VOLGNR+NAAM"), QString(), false, false}};
    return def;
}

void AppendRecord(DbfTable &table, const QString &naam, const QString &volgnr)
{
    table.Append();
    table.SetString(0, naam);
    table.SetString(1, volgnr);
    if (table.FieldCount() > 2)
        table.SetMemoText(2, QStringLiteral("notitie bij %1").arg(naam).repeated(3));
    table.Post();
}

// Every record under its own key in every tag, and nothing else in the tags.
void TableJournalExpectIndexMatchesRecords(DbfTable &table)
{
    QString reason;
    ASSERT_TRUE(table.VerifyIndex(&reason)) << reason.toStdString();
    for (int tag = 0; tag < table.IndexCount(); ++tag) {
        table.SelectIndex(tag);
        for (uint32_t recno = 1; recno <= table.RecordCount(); ++recno) {
            ASSERT_TRUE(table.GoTo(recno));
            const QByteArray key = table.CurrentKey();
            ASSERT_TRUE(table.SeekKeyExact(key) && table.RecNo() == recno)
                << "tag " << tag << " misses record " << recno;
        }
    }
    table.SelectIndex(-1);
}

int TableJournalWaitFor(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// The writer dies after each step of its post; whoever comes next (a
// workstation that posts, one that only reads, one that opens the table
// afterwards) finds the post either not there (died before its journal was
// complete) or finished, and the index sound.
TEST(TableJournal, PostOfAKilledWriterIsFinishedOrAbsent)
{
    // A read-only handle that meets the dead writer's post (reading, or at
    // its open) has it finished as a writer would, since it may write the files.
    enum class Next { Posts, Reads, Opens, ReadOnlyReads, ReadOnlyOpens };
    struct Case {
        int step;
        bool edit;
        Next next;
    };
    std::vector<Case> cases;
    for (int step = 1; step <= 4; ++step) {
        for (bool edit : {false, true}) {
            for (Next next : {Next::Posts, Next::Reads, Next::Opens, Next::ReadOnlyReads, Next::ReadOnlyOpens})
                cases.push_back({step, edit, next});
        }
    }
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("JOURNAAL.DBF"));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "killed after step " << c.step << (c.edit ? ", edit" : ", append")
                                        << ", next " << int(c.next));
        DbfTable::Create(path, Definition(true), true);
        {
            auto fill = DbfTable::Open(path, OpenMode::Shared);
            for (int i = 1; i <= 300; ++i)
                AppendRecord(*fill, QStringLiteral("K%1").arg(i * 37 % 1000, 4, 10, QLatin1Char('0')),
                             QString::number(i));
        }
        std::unique_ptr<DbfTable> survivor;
        if (c.next == Next::Posts || c.next == Next::Reads)
            survivor = DbfTable::Open(path, OpenMode::Shared);
        else if (c.next == Next::ReadOnlyReads)
            survivor = DbfTable::Open(path, OpenMode::ReadOnly);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int step = c.step;
            MdxFile::SetCommitStepHookForTesting([step](int at) {
                if (at == step)
                    _exit(7);
            });
            try {
                auto writer = DbfTable::Open(path, OpenMode::Shared);
                if (c.edit) {
                    writer->GoTo(10);
                    writer->Edit();
                    writer->SetString(1, QStringLiteral("99999999"));
                    writer->SetMemoText(2, QStringLiteral("nieuw"));
                    writer->Post();
                } else {
                    AppendRecord(*writer, QStringLiteral("DOOD"), QStringLiteral("0"));
                }
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        ASSERT_EQ(TableJournalWaitFor(child), 7);

        const bool finished = c.step >= 2;
        if (c.next == Next::Posts) {
            AppendRecord(*survivor, QStringLiteral("LEVEND"), QStringLiteral("1"));
        } else if (c.next == Next::Reads || c.next == Next::ReadOnlyReads) {
            survivor->SelectIndex(QStringLiteral("VOLGNR"));
            survivor->First();
            survivor->SelectIndex(QStringLiteral("NAAM"));
            EXPECT_EQ(survivor->SeekExact(QStringLiteral("DOOD")), finished && !c.edit);
        } else {
            survivor = DbfTable::Open(path, c.next == Next::ReadOnlyOpens ? OpenMode::ReadOnly : OpenMode::Shared);
        }
        survivor->Refresh();
        TableJournalExpectIndexMatchesRecords(*survivor);
        const uint32_t expected = 300 + (finished && !c.edit ? 1 : 0) + (c.next == Next::Posts ? 1 : 0);
        EXPECT_EQ(survivor->RecordCount(), expected);
        ASSERT_TRUE(survivor->GoTo(10));
        EXPECT_EQ(survivor->GetString(1), finished && c.edit ? QStringLiteral("99999999") : QStringLiteral("10"));
        EXPECT_EQ(survivor->GetMemoText(2), finished && c.edit ? QStringLiteral("nieuw")
                                                               : QStringLiteral("notitie bij %1").arg(QStringLiteral("K0370")).repeated(3));
        if (finished && !c.edit) {
            ASSERT_TRUE(survivor->GoTo(301));
            EXPECT_EQ(survivor->GetString(0), QStringLiteral("DOOD"));
        }
        survivor.reset();
        auto reopened = DbfTable::Open(path, OpenMode::Shared);
        TableJournalExpectIndexMatchesRecords(*reopened);
    }
}

// The workstation that posts next has not seen the table since another one
// posted, so it looks at the index before its own post and finishes the dead
// writer's post there, inside its own post. It keeps the table's write lock
// all through (another workstation could otherwise append at the same record
// number meanwhile) and appends after the finished record instead of over it.
TEST(TableJournal, PostThatFinishesADeadWritersPostKeepsTheLockAndAppendsAfterIt)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("JOURNAAL.DBF"));
    // Killed after the mark (before its table writes), and after its table
    // writes: both posts are finished by the next writer.
    for (int step : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "killed after step " << step);
        DbfTable::Create(path, Definition(true), true);
        {
            auto fill = DbfTable::Open(path, OpenMode::Shared);
            for (int i = 1; i <= 300; ++i)
                AppendRecord(*fill, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i));
        }
        auto survivor = DbfTable::Open(path, OpenMode::Shared);
        {
            auto other = DbfTable::Open(path, OpenMode::Shared);
            AppendRecord(*other, QStringLiteral("ANDER"), QStringLiteral("2"));
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            MdxFile::SetCommitStepHookForTesting([step](int at) {
                if (at == step)
                    _exit(7);
            });
            try {
                auto writer = DbfTable::Open(path, OpenMode::Shared);
                AppendRecord(*writer, QStringLiteral("DOOD"), QStringLiteral("0"));
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        ASSERT_EQ(TableJournalWaitFor(child), 7);

        // Whether the write lock is held, as another workstation finds it.
        const int look = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(look, 0);
        int commits = 0, unlocked = 0;
        MdxFile::SetCommitStepHookForTesting([&](int at) {
            if (at != 1)
                return;
            ++commits;
            if (!IsByteLocked(look, format::kLockWrite, LockKind::Exclusive))
                ++unlocked;
        });
        AppendRecord(*survivor, QStringLiteral("LEVEND"), QStringLiteral("1"));
        MdxFile::SetCommitStepHookForTesting(nullptr);
        ::close(look);
        EXPECT_GE(commits, 1);
        EXPECT_EQ(unlocked, 0) << "the post went on without the table's write lock";

        EXPECT_EQ(survivor->RecNo(), 303u);
        survivor.reset();
        auto reopened = DbfTable::Open(path, OpenMode::Shared);
        TableJournalExpectIndexMatchesRecords(*reopened);
        ASSERT_EQ(reopened->RecordCount(), 303u);
        const QStringList names = {QStringLiteral("ANDER"), QStringLiteral("DOOD"), QStringLiteral("LEVEND")};
        for (int i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(reopened->GoTo(uint32_t(301 + i)));
            EXPECT_EQ(reopened->GetString(0), names[i]);
        }
    }
}

// A journal left from an update that did finish is never played again, and a
// torn one (the writer died while writing it) is ignored.
TEST(TableJournal, FinishedOrTornJournalChangesNothing)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("OUD.DBF"));
    DbfTable::Create(path, Definition(false));
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        for (int i = 1; i <= 50; ++i)
            AppendRecord(*table, QStringLiteral("N%1").arg(i), QString::number(i));
        table->GoTo(5);
        table->Edit();
        table->SetString(1, QStringLiteral("55"));
        table->Post();
    }
    const QString journal = MdxFile::JournalPathFor(DbfTable::IndexPathFor(path));
    ASSERT_TRUE(QFileInfo::exists(journal));
    {
        // Record 5 changed again elsewhere after the journaled post.
        auto table = DbfTable::Open(path, OpenMode::Exclusive);
        table->GoTo(5);
        table->Edit();
        table->SetString(1, QStringLiteral("77"));
        table->Post();
    }
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (int torn : {0, 1}) {
        if (torn) {
            // Bytes past the first 64 changed: the check sum no longer fits.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
            f.seek(0);
            f.write(bytes);
            f.flush();
        }
        auto table = DbfTable::Open(path, OpenMode::Shared);
        ASSERT_TRUE(table->GoTo(5));
        EXPECT_EQ(table->GetString(1), QStringLiteral("77"));
        EXPECT_EQ(table->RecordCount(), uint32_t(50 + torn));
        TableJournalExpectIndexMatchesRecords(*table);
        AppendRecord(*table, QStringLiteral("NA%1").arg(torn), QStringLiteral("0"));
    }
}

// A value a record no longer holds (a password saved again protected) is in
// no file beside the table once the change is committed: the journal keeps
// no record image of a finished step, also of one that the next writer
// finished for a writer that died in it, and the record's old bytes are
// neither in the .DBF nor in the .DBT.
TEST(TableJournal, NoFileBesideTheTableHoldsARecordsOldBytesAfterItsChange)
{
    struct Case {
        const char *what;
        bool keyChanges;  // the change moves the record in the index: a journaled step
        int killedAfterStep;  // 0: the writer lives; else it dies there, the next writer finishes
        bool exclusive = false;  // the change on an exclusive handle (its memo goes back in place)
    };
    const Case cases[] = {
        {"fields outside the index", false, 0},
        {"a key field too", true, 0},
        {"a key field, writer killed before the index header", true, 4},
        {"a key field, writer killed after its mark", true, 2},
        {"fields outside the index, exclusive handle", false, 0, true},
        {"fields outside the index, exclusive handle killed after its mark", false, 2, true},
        {"a key field, exclusive handle", true, 0, true},
    };
    const QByteArray oldSecret = "Oud-geheim-4711";
    const QByteArray oldMemo = "Oude notitie met geheim 0815";
    const QByteArray newSecret = "Nieuw-geheim-93";
    const QByteArray newMemo = "Nieuwe notitie 2026";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("GEHEIM.DBF"));
        TableDefinition def;
        def.fields = {{QStringLiteral("NAAM"), 'C', 12, 0},
                      {QStringLiteral("WACHTWOORD"), 'C', 30, 0},
                      {QStringLiteral("NOTITIE"), 'M', 10, 0}};
        def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false}};
        DbfTable::Create(path, def);
        {
            // The record with the secret is the last one posted: the last
            // journaled step is its append.
            auto table = DbfTable::Open(path, OpenMode::Shared);
            for (int i = 1; i <= 20; ++i) {
                table->Append();
                table->SetString(0, QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
                table->SetString(1, i == 20 ? QString::fromLatin1(oldSecret) : QStringLiteral("open"));
                table->SetMemoText(2, i == 20 ? QString::fromLatin1(oldMemo) : QStringLiteral("niets"));
                table->Post();
            }
        }
        const auto change = [&](DbfTable &table) {
            ASSERT_TRUE(table.GoTo(20));
            table.Edit();
            if (c.keyChanges)
                table.SetString(0, QStringLiteral("Z020"));
            table.SetString(1, QString::fromLatin1(newSecret));
            table.SetMemoText(2, QString::fromLatin1(newMemo));
            table.Post();
        };
        const OpenMode mode = c.exclusive ? OpenMode::Exclusive : OpenMode::Shared;
        if (c.killedAfterStep == 0) {
            auto table = DbfTable::Open(path, mode);
            change(*table);
            table->Close();
        } else {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int step = c.killedAfterStep;
                MdxFile::SetCommitStepHookForTesting([step](int at) {
                    if (at == step)
                        _exit(7);
                });
                try {
                    auto table = DbfTable::Open(path, mode);
                    change(*table);
                    table->Close();
                } catch (...) {
                    _exit(3);
                }
                _exit(0);
            }
            ASSERT_EQ(TableJournalWaitFor(child), 7);
            // The next writer finishes the step and posts its own change.
            auto table = DbfTable::Open(path, OpenMode::Shared);
            ASSERT_TRUE(table->GoTo(3));
            table->Edit();
            table->SetString(1, QStringLiteral("anders"));
            table->Post();
        }
        {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            ASSERT_TRUE(table->GoTo(20));
            EXPECT_EQ(table->GetString(1).toLatin1(), newSecret);
            EXPECT_EQ(table->GetMemo(2), newMemo);
            TableJournalExpectIndexMatchesRecords(*table);
        }
        const QString journal = MdxFile::JournalPathFor(DbfTable::IndexPathFor(path));
        if (c.keyChanges) {
            ASSERT_TRUE(QFileInfo::exists(journal));
        }
        const QStringList files = QDir(dir.DataDir()).entryList(QDir::Files);
        ASSERT_GE(files.size(), 3);
        for (const QString &name : files) {
            QFile file(dir.FilePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            EXPECT_FALSE(bytes.contains(oldSecret)) << name.toStdString();
            EXPECT_FALSE(bytes.contains(oldMemo)) << name.toStdString();
            if (dir.FilePath(name) == journal) {
                // Nor the record as it is now: the journal keeps no record image.
                EXPECT_FALSE(bytes.contains(newSecret)) << name.toStdString();
                EXPECT_FALSE(bytes.contains(newMemo)) << name.toStdString();
            }
        }
    }
}

// A journal that still holds a record image (written before records forgot
// them, or its writer was killed before the forgetting) is cleared by the
// next handle's first change, also one that changes no index page, and also
// when that handle has the table exclusively; none of it is played again.
TEST(TableJournal, ARecordImageLeftInTheJournalIsClearedAtTheNextChange)
{
    const QByteArray secret = "Oud-geheim-4711";
    struct Case {
        const char *what;
        std::function<QByteArray(const QByteArray &)> shape;  // the journal left, from a sound record with the image
    };
    const Case cases[] = {
        {"a sound record", [](const QByteArray &record) { return record; }},
        {"a record with its mark wiped", [](const QByteArray &record) -> QByteArray { return QByteArray(4, '\0') + record.mid(4); }},
        {"the end of a longer record past a short one",
         [&](const QByteArray &record) -> QByteArray { return record + QByteArray(64, '\0') + secret; }},
    };
    for (const bool exclusive : {false, true})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(exclusive ? "the next change on an exclusive handle" : "the next change on a shared handle");
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("REST.DBF"));
        DbfTable::Create(path, Definition(true));
        {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            for (int i = 1; i <= 10; ++i)
                AppendRecord(*table, QStringLiteral("R%1").arg(i), QString::number(i));
        }
        // A writer killed after its mark leaves the journal with the record image.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            MdxFile::SetCommitStepHookForTesting([](int at) {
                if (at == 2)
                    _exit(7);
            });
            try {
                auto table = DbfTable::Open(path, OpenMode::Shared);
                table->GoTo(4);
                table->Edit();
                table->SetString(1, QStringLiteral("44444444"));
                table->SetMemoText(2, QString::fromLatin1(secret));
                table->Post();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        ASSERT_EQ(TableJournalWaitFor(child), 7);
        const QString journal = MdxFile::JournalPathFor(DbfTable::IndexPathFor(path));
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray image = file.readAll();
        file.close();
        ASSERT_TRUE(image.contains(secret));
        // The next open finishes the step; the journal is then put back as
        // an older program (or a kill at the wrong moment) would have left it.
        {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            ASSERT_TRUE(table->GoTo(4));
            ASSERT_EQ(table->GetMemo(2), secret);
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.shape(image));
        file.close();
        {
            auto table = DbfTable::Open(path, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
            ASSERT_TRUE(table->GoTo(6));
            table->Edit();
            table->SetMemoText(2, QStringLiteral("anders"));  // outside the index: no journaled step
            table->Post();
            table->Close();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret));
        file.close();
        auto table = DbfTable::Open(path, OpenMode::Shared);
        TableJournalExpectIndexMatchesRecords(*table);
        ASSERT_TRUE(table->GoTo(4));
        EXPECT_EQ(table->GetString(1), QStringLiteral("44444444"));
        EXPECT_EQ(table->GetMemo(2), secret);
        ASSERT_TRUE(table->GoTo(6));
        EXPECT_EQ(table->GetMemoText(2), QStringLiteral("anders"));
        AppendRecord(*table, QStringLiteral("NADERHAND"), QStringLiteral("11"));
        TableJournalExpectIndexMatchesRecords(*table);
    }
}

// The journal holds the end of an older, longer record past the one at its
// start (a writer was killed after writing it and before its mark, or the
// last step's record was longer): the next journaled step leaves nothing of
// it, a short end (no longer than the record or than 16 KiB) covered with
// zeros, a long one cut off, and its own record is whole and sound.
TEST(TableJournal, TheEndOfALongerRecordPastTheJournalIsNotLeftByTheNextStep)
{
    const QByteArray secret = "Oud-geheim-4711";
    struct Case {
        const char *what;
        int endBytes;  // bytes of the older record past the present one, the secret at their end
        bool cut;      // the journal is cut to its record; else it keeps its size
    };
    const Case cases[] = {
        {"a short end", 200, false},
        {"an end longer than the record, within 16 KiB", 12 * 1024, false},
        {"an end longer than the record and than 16 KiB", 256 * 1024, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("STAART.DBF"));
        DbfTable::Create(path, Definition(true));
        {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            for (int i = 1; i <= 40; ++i)
                AppendRecord(*table, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i));
        }
        const QString journal = MdxFile::JournalPathFor(DbfTable::IndexPathFor(path));
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray end(c.endBytes - secret.size(), 'x');
        end += secret;
        const qint64 sizeBefore = file.size() + end.size();
        ASSERT_TRUE(file.seek(file.size()));
        ASSERT_EQ(file.write(end), end.size());
        file.close();

        {
            // A key change: a journaled step with index pages.
            auto table = DbfTable::Open(path, OpenMode::Shared);
            ASSERT_TRUE(table->GoTo(7));
            table->Edit();
            table->SetString(0, QStringLiteral("Z007"));
            table->Post();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        ASSERT_GE(bytes.size(), 24);
        ASSERT_EQ(bytes.left(4), QByteArray("PXJ1"));
        const auto *head = reinterpret_cast<const unsigned char *>(bytes.constData());
        const qsizetype length = qsizetype(head[4] | (head[5] << 8) | (head[6] << 16) | (uint32_t(head[7]) << 24));
        ASSERT_LE(length, bytes.size());
        EXPECT_FALSE(bytes.contains(secret));
        EXPECT_EQ(bytes.mid(length), QByteArray(bytes.size() - length, '\0')) << "bytes past the record";
        EXPECT_EQ(bytes.size(), c.cut ? length : std::max<qsizetype>(length, sizeBefore));

        // The record is the step's own: a reader's handle takes the pages it
        // names, and the table is as the step left it.
        auto table = DbfTable::Open(path, OpenMode::Shared);
        TableJournalExpectIndexMatchesRecords(*table);
        table->SelectIndex(QStringLiteral("NAAM"));
        ASSERT_TRUE(table->SeekExact(QStringLiteral("Z007")));
        EXPECT_EQ(table->RecNo(), 7u);
        AppendRecord(*table, QStringLiteral("NADERHAND"), QStringLiteral("41"));
        TableJournalExpectIndexMatchesRecords(*table);
    }
}

// A full disk (here: the file-size limit of the writing process) refuses the
// post that does not fit; the posts before it stay, the index stays sound and
// another workstation posts on once there is room.
TEST(TableJournal, FullDiskRefusesThePostAndKeepsTheIndexSound)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("VOL.DBF"));
    DbfTable::Create(path, Definition(false));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        int posted = 0;
        int code = 0;
        try {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            struct rlimit limit = {32768, 32768};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            for (;; ++posted)
                AppendRecord(*table, QStringLiteral("V%1").arg(posted + 1), QString::number(posted + 1));
        } catch (const DbaseError &error) {
            code = error.Code() == ErrorCode::IoError ? 0 : 4;
        } catch (...) {
            code = 5;
        }
        ::write(pipeFds[1], &posted, sizeof posted);
        _exit(code);
    }
    ::close(pipeFds[1]);
    int posted = -1;
    ASSERT_EQ(::read(pipeFds[0], &posted, sizeof posted), ssize_t(sizeof posted));
    ::close(pipeFds[0]);
    ASSERT_EQ(TableJournalWaitFor(child), 0);
    ASSERT_GT(posted, 100);

    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_EQ(table->RecordCount(), uint32_t(posted));
    for (int i = 1; i <= posted; ++i) {
        ASSERT_TRUE(table->GoTo(uint32_t(i)));
        ASSERT_EQ(table->GetString(0), QStringLiteral("V%1").arg(i));
    }
    TableJournalExpectIndexMatchesRecords(*table);
    AppendRecord(*table, QStringLiteral("NADERHAND"), QStringLiteral("0"));
    TableJournalExpectIndexMatchesRecords(*table);
}

// An exclusive handle keeps its index changes in memory between batches:
// a close that cannot write them says so, and what it posted stays.
TEST(TableJournal, ExclusiveCloseThatCannotWriteReportsIt)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("EXCL.DBF"));
    DbfTable::Create(path, Definition(false));
    const qint64 limitBytes = QFileInfo(DbfTable::IndexPathFor(path)).size() + 1024;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        try {
            auto table = DbfTable::Open(path, OpenMode::Exclusive);
            struct rlimit limit = {rlim_t(limitBytes), rlim_t(limitBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            for (int i = 1; i <= 300; ++i)
                AppendRecord(*table, QStringLiteral("E%1").arg(i), QString::number(i));
            try {
                table->Close();
            } catch (const DbaseError &error) {
                _exit(error.Code() == ErrorCode::IoError ? 0 : 4);
            }
            _exit(1);  // the close claimed success
        } catch (...) {
            _exit(5);
        }
    }
    ASSERT_EQ(TableJournalWaitFor(child), 0);

    // The index lacks the batch and says so: the next open rebuilds it, and
    // it has every record.
    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_TRUE(table->Recovery().indexRebuilt);
    EXPECT_EQ(table->RecordCount(), 300u);
    TableJournalExpectIndexMatchesRecords(*table);
}

// An exclusive handle's edit whose memo goes back into its blocks, when the
// record's write is refused after the step's mark: made again from the
// journal at once when the write goes through then; when it stays refused,
// the post fails, the handle writes nothing more (its close fails), and the
// next open finishes the step and rebuilds the index from the records.
// Either way the record and its memo are those of the edit, and the index
// holds the record under its new key.
TEST(TableJournal, AnExclusiveMemoStepWhoseRecordWriteIsRefusedIsMadeWhole)
{
    struct Case {
        const char *what;
        int refusals;  // record writes refused in a row
    };
    const Case cases[] = {{"refused once", 1}, {"refused for good", 1000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("WEIGER.DBF"));
        DbfTable::Create(path, Definition(true));
        {
            auto table = DbfTable::Open(path, OpenMode::Exclusive);
            for (int i = 1; i <= 3; ++i)
                AppendRecord(*table, QStringLiteral("R%1").arg(i), QString::number(i));
            table->Close();
        }
        int refusals = c.refusals;
        bool postRefused = false;
        bool closeRefused = false;
        {
            auto table = DbfTable::Open(path, OpenMode::Exclusive);
            ASSERT_TRUE(table->GoTo(2));
            table->Edit();
            table->SetString(1, QStringLiteral("22"));
            table->SetMemoText(2, QStringLiteral("korter"));
            DbfTable::SetTableWriteHookForTesting([&](int file, int64_t) {
                if (file == 1 && refusals > 0) {
                    --refusals;
                    throw DbaseError(ErrorCode::IoError, path, QStringLiteral("write refused"));
                }
            });
            try {
                table->Post();
            } catch (const DbaseError &) {
                postRefused = true;
            }
            DbfTable::SetTableWriteHookForTesting({});
            if (postRefused)
                table->Cancel();
            try {
                table->Close();
            } catch (const DbaseError &) {
                closeRefused = true;
            }
        }
        EXPECT_EQ(postRefused, c.refusals > 1);
        EXPECT_EQ(closeRefused, c.refusals > 1);
        auto table = DbfTable::Open(path, OpenMode::Shared);
        EXPECT_EQ(table->Recovery().indexRebuilt, c.refusals > 1);
        ASSERT_TRUE(table->GoTo(2));
        EXPECT_EQ(table->GetString(1), QStringLiteral("22"));
        EXPECT_EQ(table->GetMemoText(2), QStringLiteral("korter"));
        TableJournalExpectIndexMatchesRecords(*table);
        table->SelectIndex(QStringLiteral("VOLGNR"));
        EXPECT_TRUE(table->SeekExact(QStringLiteral("22      R2")));
        EXPECT_EQ(table->RecNo(), 2u);
        EXPECT_FALSE(table->SeekExact(QStringLiteral("2       R2")));
    }
}
