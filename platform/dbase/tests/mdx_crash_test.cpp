#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_file.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plonix::dbase {
namespace {

std::vector<KeyField> MdxCrashFields() { return {{QStringLiteral("NAAM"), 'C', 1, 20, 0}}; }
QByteArray KeyOf(quint32 r) { return QByteArray::number(quint64(r) * 2654435761u % 1000003u).rightJustified(20, '0'); }

// A child process inserts keys (each record in its own update, or batches of
// many) and is killed at a random moment. The index it leaves is sound and
// holds exactly the records of the updates that finished, or it is reported
// damaged; it is never silently wrong.
TEST(MdxCrashTest, KilledWriterLeavesASoundOrADamagedIndex)
{
    testing::TempDataDirectory dir;
    std::mt19937 rng(2024);
    int sound = 0, damaged = 0;
    for (int round = 0; round < 10; ++round) {
        const QString path = dir.FilePath(QStringLiteral("CRASH%1.MDX").arg(round));
        MdxFile::Create(path, QStringLiteral("CRASH.DBF"),
                        {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}}, MdxCrashFields());
        const bool batches = round % 2 == 1;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                auto mdx = MdxFile::Open(path, MdxCrashFields(), false);
                mdx->SetCacheCapacity(64 * 1024);  // small: pages reach the file inside updates
                for (quint32 r = 1; r <= 200000; ++r) {
                    if (batches && r % 700 == 1)
                        mdx->BeginUpdate();
                    mdx->Insert(0, KeyOf(r), r);
                    if (batches && r % 700 == 0)
                        mdx->EndUpdate();
                }
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 150));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";

        try {
            auto mdx = MdxFile::Open(path, MdxCrashFields(), true);
            QString reason;
            ASSERT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
            // Exactly records 1..n, each under its own key.
            std::vector<bool> present;
            auto c = mdx->OpenCursor(0);
            quint32 highest = 0, count = 0;
            for (bool ok = c->First(); ok; ok = c->Next()) {
                ASSERT_EQ(c->Key(), KeyOf(c->RecNo()));
                highest = std::max(highest, c->RecNo());
                ++count;
            }
            EXPECT_EQ(count, highest);
            if (batches) {
                EXPECT_EQ(count % 700, 0u);
            }
            ++sound;
        } catch (const MdxError &e) {
            ASSERT_EQ(e.code(), MdxError::Code::kDamaged) << e.what();
            ++damaged;
        }
    }
    EXPECT_GT(sound, 0);
    std::printf("sound %d, reported damaged %d\n", sound, damaged);
}

}  // namespace
}  // namespace plonix::dbase
