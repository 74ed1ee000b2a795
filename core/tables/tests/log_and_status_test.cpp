// The processing log and the send-status letter rules.

#include "core/globals.h"
#include "core/tables/processing_log.h"
#include "core/tables/send_status.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Checks the status letters against two tables, then the log through real files in a temporary
// directory. The log tests share a fixture whose provider returns m_folder as it stands at each
// call, so a test redirects the log by assigning that member.
TEST(SendStatus, RanksErrorsAndOverwrites) {
    // Rank and error are separate: B ranks 6 without being an error, between F (5) and * (7),
    // which are. Unlisted letters and empty text share rank 0 with the blank.
    const struct {
        const char *letter;
        int rank;
        bool error;
    } letters[] = {{" ", 0, false}, {"A", 1, false}, {"K", 2, false}, {"V", 3, false}, {"G", 4, false},
                   {"F", 5, true},  {"B", 6, false}, {"*", 7, true},  {"X", 8, true},  {"Z", 0, false},
                   {"Q", 0, false}, {"", 0, false}};
    for (const auto &l : letters) {
        EXPECT_EQ(StatusIndex(QString::fromLatin1(l.letter)), l.rank) << l.letter;
        EXPECT_EQ(IsErrorStatus(QString::fromLatin1(l.letter)), l.error) << l.letter;
    }
    // A lower rank alone does not bar a change: B to V drops from 6 to 3 and is allowed, while B
    // to F is refused.
    const struct {
        const char *from;
        const char *to;
        bool may;
    } changes[] = {{"B", "F", false}, {"*", "F", false}, {"X", "F", false}, {"A", "F", true},
                   {"B", "V", true},  {"F", "B", true},  {" ", "F", true}};
    for (const auto &c : changes) {
        EXPECT_EQ(StatusMayChange(QString::fromLatin1(c.from), QString::fromLatin1(c.to)), c.may)
            << c.from << " " << c.to;
    }
}

class ProcessingLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnitGlobsInitialization();
        m_folder = m_dir.Root() + QStringLiteral("/Edi/Log");
        QDir().mkpath(m_folder);
        SetCompanyEdiLogDirProvider([this](const QString &) { return m_folder; });
    }
    // The provider holds this fixture's pointer, so it must be cleared before the fixture is
    // destroyed.
    void TearDown() override { SetCompanyEdiLogDirProvider({}); }
    plonix::testing::TempDataDirectory m_dir;
    QString m_folder;
};

TEST_F(ProcessingLogTest, LinesBeginWithTheWorkstation) {
    WorkstationNumber = 12;
    AppendProcessingLog(QStringLiteral("verzonden"));
    WorkstationNumber = 1;
    AppendProcessingLog(QStringLiteral("ontvangen"));
    QFile file(m_folder + QStringLiteral("/VERW.LOG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The number is right-aligned in three positions before a space, so 12 and 1 give prefixes of
    // equal width.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(" 12 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" verzonden")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  1 ")));
    // No folder: nothing written, nothing fails.
    m_folder = m_dir.Root() + QStringLiteral("/bestaat-niet");
    AppendProcessingLog(QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(m_folder));
}

TEST_F(ProcessingLogTest, RotatesPastHalfAMillionBytes) {
    const QString log = m_folder + QStringLiteral("/VERW.LOG");
    const QString old = m_folder + QStringLiteral("/VERW.OLD");
    // A failed ASSERT_TRUE leaves only this lambda; the test itself runs on.
    auto write = [](const QString &path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    // Exactly 500000 bytes stays in place, and the call still returns true.
    write(log, 500000);
    EXPECT_TRUE(RotateProcessingLog());
    EXPECT_TRUE(QFileInfo::exists(log));
    EXPECT_FALSE(QFileInfo::exists(old));
    // An older file is replaced, not extended: appending would give 500011 bytes.
    write(old, 10);
    write(log, 500001);
    EXPECT_TRUE(RotateProcessingLog());
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(QFileInfo(old).size(), 500001);
}

}  // namespace
