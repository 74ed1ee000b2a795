// Moving the received files: the rename that never replaces a file, and the
// reader's moves with their reports.

#include "edi/file_moves.h"

#include "core/invisible_busy_task.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "edi/edi_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class FileMovesTest : public ::testing::Test {
protected:
    QString Path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    void Put(const char *name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The bytes of the file, or nothing when there is none.
    std::optional<QByteArray> Bytes(const char *name) const
    {
        QFile file(Path(name));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    // The situations a move meets: the target's name free or taken, the
    // source gone, the target the source itself under a second name, the
    // target's folder gone.
    enum class Start { FreeName, NameTaken, SourceGone, SecondName, FolderGone };
    QString Prepare(Start start)
    {
        if (start != Start::SourceGone)
            Put("a.edi", "bron");
        if (start == Start::NameTaken)
            Put("b.edi", "ouder");
        if (start == Start::SecondName) {
            EXPECT_EQ(::link(QFile::encodeName(Path("a.edi")).constData(), QFile::encodeName(Path("b.edi")).constData()),
                      0);
        }
        return start == Start::FolderGone ? Path("weg/b.edi") : Path("b.edi");
    }

    QTemporaryDir m_dir;
};

TEST_F(FileMovesTest, RenameToFreeNameNeverReplacesAFile)
{
    const struct {
        const char *what;
        Start start;
        bool moved;
        std::optional<QByteArray> source;
        std::optional<QByteArray> target;
    } cases[] = {
        {"a free name", Start::FreeName, true, std::nullopt, QByteArray("bron")},
        {"a name that is taken", Start::NameTaken, false, QByteArray("bron"), QByteArray("ouder")},
        {"a source that is gone", Start::SourceGone, false, std::nullopt, std::nullopt},
        {"the source under a second name", Start::SecondName, false, QByteArray("bron"), QByteArray("bron")},
        {"a folder that is gone", Start::FolderGone, false, QByteArray("bron"), std::nullopt},
    };
    for (const auto &c : cases) {
        QFile::remove(Path("a.edi"));
        QFile::remove(Path("b.edi"));
        const QString target = Prepare(c.start);
        EXPECT_EQ(RenameToFreeName(Path("a.edi"), target), c.moved) << c.what;
        EXPECT_EQ(Bytes("a.edi"), c.source) << c.what;
        EXPECT_EQ(Bytes("b.edi"), c.target) << c.what;
    }
}

// What counts as a received file, or as one a stopped pass left in a work
// folder: plain files only; an envelope alone, a folder or a link is none.
TEST_F(FileMovesTest, OnlyPlainFilesCountAsReceivedOrLeftBehind)
{
    const struct {
        const char *what;
        std::function<void(const QString &folder)> make;
        bool received;
        bool stranded;
    } cases[] = {
        {"nothing", [](const QString &) {}, false, false},
        {"a received file", [](const QString &f) { QFile(f + u"a.edi"_s).open(QIODevice::WriteOnly); }, true, false},
        {"an envelope alone", [](const QString &f) { QFile(f + u"a.msg"_s).open(QIODevice::WriteOnly); }, false, false},
        {"a folder", [](const QString &f) { QDir().mkpath(f + u"map"_s); }, false, false},
        {"a link to a file elsewhere",
         [this](const QString &f) {
             QFile(Path("buiten.edi")).open(QIODevice::WriteOnly);
             QFile::link(Path("buiten.edi"), f + u"a.edi"_s);
         },
         false, false},
        {"a file in another workstation's work folder",
         [](const QString &f) {
             QDir().mkpath(f + u".werk-007"_s);
             QFile(f + u".werk-007/a.edi"_s).open(QIODevice::WriteOnly);
         },
         false, true},
        {"a file in a run folder inside the work folder",
         [](const QString &f) {
             QDir().mkpath(f + u".werk-001/run"_s);
             QFile(f + u".werk-001/run/a.edi"_s).open(QIODevice::WriteOnly);
         },
         false, true},
        {"a link in the work folder",
         [this](const QString &f) {
             QDir().mkpath(f + u".werk-001"_s);
             QFile(Path("buiten.edi")).open(QIODevice::WriteOnly);
             QFile::link(Path("buiten.edi"), f + u".werk-001/a.edi"_s);
         },
         false, false},
    };
    for (const auto &c : cases) {
        const QString folder = m_dir.filePath(QString::fromUtf8(c.what)) + u'/';
        ASSERT_TRUE(QDir().mkpath(folder)) << c.what;
        c.make(folder);
        EXPECT_EQ(HasReceivedFiles(folder), c.received) << c.what;
        EXPECT_EQ(HasStrandedWorkFiles(folder), c.stranded) << c.what;
    }
}

// Keeps every report line the klerk hands its busy worker.
class MoveRecordingWorker : public TBusyWorkerLog {
public:
    int AddLogLines(const QStringList &given, int lastIndex, int) override
    {
        for (int i = 0; i <= lastIndex && i < given.size(); ++i)
            lines.append(given[i]);
        return 1;
    }
    QStringList lines;
};

// The reader's move: the file under the target's name, or beside an older
// one of that name under a free one (never over it), and one report line
// naming where it went; where it cannot move, the file stays as it was, and
// a second name of the file itself is not taken for a move.
TEST_F(FileMovesTest, AReaderMoveNeverReplacesAnOlderFileNorLosesTheFile)
{
    TInteractionScope<TScriptedInteraction> interaction;
    const struct {
        const char *what;
        Start start;
        bool moved;
        std::optional<QByteArray> source;
        std::optional<QByteArray> target;
        std::optional<QByteArray> beside;
        const char *reported;
    } cases[] = {
        {"a free name", Start::FreeName, true, std::nullopt, QByteArray("bron"), std::nullopt, "b.edi"},
        {"a name that is taken", Start::NameTaken, true, std::nullopt, QByteArray("ouder"), QByteArray("bron"),
         "b_1.edi"},
        {"a source that is gone", Start::SourceGone, false, std::nullopt, std::nullopt, std::nullopt, "b.edi"},
        {"the source under a second name", Start::SecondName, false, QByteArray("bron"), QByteArray("bron"),
         std::nullopt, "b.edi"},
        {"a folder that is gone", Start::FolderGone, false, QByteArray("bron"), std::nullopt, std::nullopt,
         "weg/b.edi"},
    };
    for (const auto &c : cases) {
        for (const char *name : {"a.edi", "b.edi", "b_1.edi"})
            QFile::remove(Path(name));
        const QString target = Prepare(c.start);
        MoveRecordingWorker worker;
        bool ok = false;
        TEdiKlerk klerk(nullptr, &worker, -1, QString(), QStringLiteral("+L+"), nullptr, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(klerk.MoveFile(QString(), Path("a.edi"), QString(), target), c.moved) << c.what;
        EXPECT_EQ(Bytes("a.edi"), c.source) << c.what;
        EXPECT_EQ(Bytes("b.edi"), c.target) << c.what;
        EXPECT_EQ(Bytes("b_1.edi"), c.beside) << c.what;
        const QString reported = Path(c.reported);
        const QString line = c.moved ? QString(Path("a.edi") + QStringLiteral("  Verplaatst naar  ") + reported)
                                     : QString(QStringLiteral("Kan  ") + Path("a.edi") +
                                               QStringLiteral("  Niet Verplaatsen naar  ") + reported);
        EXPECT_EQ(worker.lines, QStringList{line}) << c.what;
    }
}

} // namespace
