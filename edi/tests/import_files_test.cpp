// Delimited and fixed-width import and export files.

#include "edi/csv_file.h"
#include "edi/file_moves.h"
#include "edi/fixed_width_file.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/time.h>

namespace {

QStringList Parse(const QString &line, QChar delimiter = QLatin1Char(';'))
{
    TCsvParser parser(QLatin1Char('\''), delimiter);
    QStringList fields;
    parser.ParseLine(line, &fields);
    return fields;
}

QString ParseError(const QString &line)
{
    try {
        Parse(line);
    } catch (const ECsvError &error) {
        return error.Message();
    }
    return QString();
}

TEST(CsvParserTest, FieldsAndQuoting)
{
    struct Case {
        QString line;
        QStringList fields;
    };
    const Case cases[] = {
        {QStringLiteral("a;'b;c';'it''s'"), {"a", "b;c", "it's"}},
        {QStringLiteral("a;;b"), {"a", "", "b"}},
        {QStringLiteral(";a"), {"", "a"}},
        {QStringLiteral("a;b;"), {"a", "b"}},
        {QString(), {}},
        {QStringLiteral("ab'c"), {"ab'c"}},
        {QStringLiteral("''"), {}},
        {QStringLiteral("'';x"), {"", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parse(c.line), c.fields) << c.line.toStdString();
    EXPECT_EQ(Parse(QStringLiteral("1,'a,b'"), QLatin1Char(',')), (QStringList{"1", "a,b"}));
}

TEST(CsvParserTest, MalformedQuotingIsRaisedWithItsPosition)
{
    EXPECT_EQ(ParseError(QStringLiteral("'ab'c")), QStringLiteral("Missing closing quote"));
    EXPECT_EQ(ParseError(QStringLiteral("'ab'c;d")), QStringLiteral("Error in line at position 6"));
    EXPECT_EQ(ParseError(QStringLiteral("'abc")), QStringLiteral("Missing closing quote"));
    TCsvParser parser(QLatin1Char('\''), QLatin1Char(';'));
    EXPECT_THROW(parser.ParseLine(QStringLiteral("x"), nullptr), std::logic_error);
}

class ImportFileTest : public ::testing::Test {
protected:
    QString Dir() const { return m_dir.path() + QLatin1Char('/'); }
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(Dir() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(ImportFileTest, CsvLinesEmptyLinesAndALastLineWithoutLineEnd)
{
    Write(QStringLiteral("rel.csv"), "x;y\r\n\r\nz;'\xE9'");
    TCSV csv(QLatin1Char(';'), 1);
    ASSERT_TRUE(csv.Open(Dir(), QStringLiteral("rel.csv")));
    QStringList fields;
    ASSERT_TRUE(csv.ReadLine(fields));
    EXPECT_EQ(fields, (QStringList{"x", "y"}));
    ASSERT_TRUE(csv.ReadLine(fields));
    EXPECT_TRUE(fields.isEmpty());
    ASSERT_TRUE(csv.ReadLine(fields));
    EXPECT_EQ(fields, (QStringList{"z", QStringLiteral("\u00E9")}));
    EXPECT_FALSE(csv.ReadLine(fields));

    // Done: into "Verwerkt", beside an older file of that name there (never
    // over it: the older one is kept).
    QDir().mkpath(Dir() + QStringLiteral("Verwerkt"));
    Write(QStringLiteral("Verwerkt/rel.csv"), "old");
    csv.Close();
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("rel.csv")));
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/rel.csv")), QByteArray("old"));
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/rel_1.csv")), QByteArray("x;y\r\n\r\nz;'\xE9'"));
}

TEST_F(ImportFileTest, CsvOpenFailureIsLoggedAndAQuotingErrorReachesTheCaller)
{
    TCSV csv(QLatin1Char(';'), 0);
    EXPECT_FALSE(csv.Open(Dir(), QStringLiteral("none.csv")));
    EXPECT_EQ(m_interaction->MessageTexts().value(0), QStringLiteral("CSV-Bestand %1none.csv is niet geopend").arg(Dir()));

    Write(QStringLiteral("bad.csv"), "'open\r\nnext\r\n");
    ASSERT_TRUE(csv.Open(Dir(), QStringLiteral("bad.csv")));
    QStringList fields;
    EXPECT_THROW(csv.ReadLine(fields), ECsvError);
    csv.Close();
    // Not moved (moveWhenDone 0).
    EXPECT_TRUE(QFile::exists(Dir() + QStringLiteral("bad.csv")));
}

TEST_F(ImportFileTest, FixedWidthRecordsSkipEmptyLinesAndCutByWidth)
{
    struct Case {
        QByteArray bytes;
        std::vector<int> widths;
        QStringList lines;
        QList<QStringList> fields;
    };
    const Case cases[] = {
        {"ABCDEFGHIJ\r\n", {3, 0, 5}, {"ABCDEFGHIJ"}, {{"ABC", "DEFGH"}}},
        {"AB", {3, 5}, {"AB"}, {{"AB", ""}}},
        {"X1\r\n\r\n\r\nX2", {2}, {"X1", "X2"}, {{"X1"}, {"X2"}}},
        {"X1\r\n   \r\nX2\r\n", {5}, {"X1", "   X2"}, {{"X1"}, {"   X2"}}},
        {"A\nB\nC\n", {9}, {"ABC"}, {{"ABC"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("imp%1.txt").arg(++n);
        Write(name, c.bytes);
        TFileVVLen file(c.widths, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), name));
        EXPECT_FALSE(QFile::exists(Dir() + name)) << "the file is out of the way while it is read";
        QStringList lines;
        QList<QStringList> fields;
        QStringList recordFields;
        QString line;
        while (file.ReadRecord(recordFields, line)) {
            lines.append(line);
            fields.append(recordFields);
        }
        EXPECT_EQ(lines, c.lines) << name.toStdString();
        EXPECT_EQ(fields, c.fields) << name.toStdString();
    }
}

TEST_F(ImportFileTest, ImportGoesToVerwerktOrBackAndExportAppends)
{
    Write(QStringLiteral("ORD.TXT"), "new\r\n");
    QDir().mkpath(Dir() + QStringLiteral("Verwerkt"));
    Write(QStringLiteral("Verwerkt/ORD.TXT"), "older\r\n");
    {
        TFileVVLen file(std::vector<int>{3}, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("ORD.TXT")));
    }
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("ORD.TXT")));
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/ORD.TXT")), QByteArray("older\r\n")) << "kept";
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/ORD_1.TXT")), QByteArray("new\r\n"));

    Write(QStringLiteral("REL.TXT"), "keep\r\n");
    {
        TFileVVLen file(std::vector<int>{4}, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("REL.TXT")));
        file.CloseAndRestore();
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("REL.TXT")), QByteArray("keep\r\n"));

    for (int run = 0; run < 2; ++run) {
        TFileVVLen file(nullptr, kFileVVLenExport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("IMPORTFOUTEN.TXT")));
        file.WriteLine(QStringLiteral("regel %1 \u20AC").arg(run));
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("IMPORTFOUTEN.TXT")), QByteArray("regel 0 \x80\r\nregel 1 \x80\r\n"));

    TFileVVLen missing(std::vector<int>{1}, kFileVVLenImport);
    EXPECT_FALSE(missing.Open(Dir(), QStringLiteral("GEEN.TXT")));
    EXPECT_EQ(m_interaction->MessageTexts().value(0),
              QStringLiteral("Bestand %1GEEN.TXT is niet aangetroffen").arg(Dir()));
}

// While a file is read it waits in the workstation's work folder beside it,
// under its own name: a pass killed then leaves it where the next pass puts
// it back, and no other name of it exists anywhere.
TEST_F(ImportFileTest, AFileBeingReadIsWhereTheNextPassPutsItBack)
{
    Write(QStringLiteral("ORD.TXT"), "new\r\n");
    {
        TFileVVLen file(std::vector<int>{3}, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("ORD.TXT")));
        const QString work = ReaderWorkFolder(Dir());
        ASSERT_FALSE(work.isEmpty());
        EXPECT_EQ(Read(work + QStringLiteral("ORD.TXT")), QByteArray("new\r\n"));
        QStringList files;
        QDirIterator it(Dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(Dir().size());
        EXPECT_EQ(files, QStringList{work.mid(Dir().size()) + QStringLiteral("ORD.TXT")}) << "under no other name";
        // As the next pass finds what a killed one left.
        EXPECT_EQ(ReturnStrandedWorkFiles(Dir(), {}), 1);
        EXPECT_EQ(Read(Dir() + QStringLiteral("ORD.TXT")), QByteArray("new\r\n"));
        file.CloseAndRestore();
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("ORD.TXT")), QByteArray("new\r\n"));
}

// A job stopped at any moment leaves each file under one name where it is
// found again: an import file a stopped job left in the work folder beside
// its folder (any folder, not only the receive folder) is read by the next
// import of that name before the newer one, and goes to "Verwerkt" beside
// it; an export file keeps its old text whole under its own name while the
// export writes, and has the new lines only once the export is closed.
TEST_F(ImportFileTest, AStoppedJobLeavesEveryFileWhereTheNextJobFindsIt)
{
    const QString work = ReaderWorkFolder(Dir());
    ASSERT_FALSE(work.isEmpty());
    QFile left(work + QStringLiteral("ORD.TXT"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("older\r\n");
    left.close();
    Write(QStringLiteral("ORD.TXT"), "newer\r\n");
    QStringList read;
    for (int job = 0; job < 2; ++job) {
        TFileVVLen file(std::vector<int>{5}, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("ORD.TXT"))) << job;
        QStringList fields;
        QString line;
        while (file.ReadRecord(fields, line))
            read << line;
    }
    EXPECT_EQ(read, (QStringList{QStringLiteral("older"), QStringLiteral("newer")}));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("ORD.TXT")));
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("ORD.TXT")));
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/ORD.TXT")), QByteArray("older\r\n"));
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/ORD_1.TXT")), QByteArray("newer\r\n"));

    // An import given up while a newer file of its name came in: neither
    // replaces the other, and the one that came first is read first.
    Write(QStringLiteral("REL.TXT"), "first\r\n");
    {
        TFileVVLen file(std::vector<int>{5}, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("REL.TXT")));
        Write(QStringLiteral("REL.TXT"), "second\r\n");
        EXPECT_TRUE(file.CloseAndRestore());
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("REL.TXT")), QByteArray("second\r\n"));
    EXPECT_EQ(Read(work + QStringLiteral("REL.TXT")), QByteArray("first\r\n"));
    {
        TFileVVLen file(std::vector<int>{5}, kFileVVLenImport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("REL.TXT")));
        QStringList fields;
        QString line;
        ASSERT_TRUE(file.ReadRecord(fields, line));
        EXPECT_EQ(line, QStringLiteral("first"));
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("REL.TXT")), QByteArray("second\r\n"));

    Write(QStringLiteral("EXPORT.TXT"), "regel 0\r\n");
    {
        TFileVVLen file(nullptr, kFileVVLenExport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("EXPORT.TXT")));
        file.WriteLine(QStringLiteral("regel 1"));
        ASSERT_TRUE(file.Flush());
        // As a job killed now leaves it.
        EXPECT_EQ(Read(Dir() + QStringLiteral("EXPORT.TXT")), QByteArray("regel 0\r\n"));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("EXPORT.TXT")), QByteArray("regel 0\r\nregel 1\r\n"));
    {
        TFileVVLen file(nullptr, kFileVVLenExport);
        ASSERT_TRUE(file.Open(Dir(), QStringLiteral("EXPORT.TXT")));
        file.WriteLine(QStringLiteral("regel 2"));
        ASSERT_TRUE(file.CloseAndRestore());
    }
    EXPECT_EQ(Read(Dir() + QStringLiteral("EXPORT.TXT")), QByteArray("regel 0\r\nregel 1\r\n")) << "as it was";
}

// A workstation without a fixed number draws a new one at every start, so a
// file that a killed import left in the work folder of its old number is
// taken over by the next import of that name - once - as long as no program
// of that number runs on this machine and no process here has the file
// open; the file of a workstation that is reading it now stays where it is.
TEST_F(ImportFileTest, AFileLeftUnderAnotherWorkstationNumberIsReadOnceItsProgramIsGone)
{
    const int own = WorkstationNumber;
    qputenv("PLONIX_LOCK_DIR", (Dir() + QStringLiteral("locks")).toLocal8Bit());
    // A child that works as workstation `station`: opens the import file and
    // then waits, on the pipe, until it is killed or the test lets it end.
    struct Child {
        pid_t pid = -1;
        int release = -1;
    };
    auto startStation = [&](int station, const QString &name) {
        int ready[2];
        int release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            WorkstationNumber = station;
            TFileVVLen file(std::vector<int>{3}, kFileVVLenImport);
            const char answer = file.Open(Dir(), name) ? 'J' : 'N';
            (void)!::write(ready[1], &answer, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0); // as a program that ends halfway: the file stays
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        EXPECT_EQ(answer, 'J') << name.toStdString();
        ::close(ready[0]);
        return Child{pid, release[1]};
    };
    auto readAll = [&](const QString &name) {
        QStringList lines;
        TFileVVLen file(std::vector<int>{3}, kFileVVLenImport);
        if (!file.Open(Dir(), name))
            return lines;
        QStringList fields;
        QString line;
        while (file.ReadRecord(fields, line))
            lines << line;
        return lines;
    };

    Write(QStringLiteral("VERKOOPORDERS.TXT"), "gestopt\r\n");
    Write(QStringLiteral("ORDERREGELS.TXT"), "leest\r\n");
    const Child killed = startStation(5, QStringLiteral("VERKOOPORDERS.TXT"));
    ASSERT_EQ(::kill(killed.pid, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killed.pid, nullptr, 0), killed.pid);
    ::close(killed.release);
    const Child live = startStation(6, QStringLiteral("ORDERREGELS.TXT"));
    ASSERT_EQ(Read(Dir() + QStringLiteral(".werk-005/VERKOOPORDERS.TXT")), QByteArray("gestopt\r\n"));
    ASSERT_EQ(Read(Dir() + QStringLiteral(".werk-006/ORDERREGELS.TXT")), QByteArray("leest\r\n"));
    // Left by a program that did not mark its number (an older version)
    // and is open here still.
    ASSERT_TRUE(QDir().mkpath(Dir() + QStringLiteral(".werk-008")));
    Write(QStringLiteral(".werk-008/RELATIES.TXT"), "open\r\n");
    QFile held(Dir() + QStringLiteral(".werk-008/RELATIES.TXT"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));

    // A folder of another number that changed within the hour may be one of
    // a workstation on another computer reading it now: it is left alone.
    WorkstationNumber = 7;
    EXPECT_FALSE(FixedWidthImportWaiting(Dir(), QStringLiteral("VERKOOPORDERS.TXT")));
    EXPECT_EQ(readAll(QStringLiteral("VERKOOPORDERS.TXT")), QStringList());
    for (const char *work : {".werk-005", ".werk-006", ".werk-008"}) {
        const struct timeval twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(Dir() + QString::fromLatin1(work)).constData(), twoHoursAgo), 0) << work;
    }
    EXPECT_TRUE(FixedWidthImportWaiting(Dir(), QStringLiteral("VERKOOPORDERS.TXT")));
    EXPECT_FALSE(FixedWidthImportWaiting(Dir(), QStringLiteral("ORDERREGELS.TXT")));
    EXPECT_FALSE(FixedWidthImportWaiting(Dir(), QStringLiteral("RELATIES.TXT")));
    EXPECT_EQ(readAll(QStringLiteral("VERKOOPORDERS.TXT")), QStringList{QStringLiteral("gestopt")});
    EXPECT_EQ(readAll(QStringLiteral("VERKOOPORDERS.TXT")), QStringList()) << "read once";
    EXPECT_FALSE(FixedWidthImportWaiting(Dir(), QStringLiteral("VERKOOPORDERS.TXT")));
    EXPECT_EQ(Read(Dir() + QStringLiteral("Verwerkt/VERKOOPORDERS.TXT")), QByteArray("gestopt\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral(".werk-005")));
    EXPECT_EQ(readAll(QStringLiteral("ORDERREGELS.TXT")), QStringList()) << "being read by workstation 6";
    EXPECT_EQ(Read(Dir() + QStringLiteral(".werk-006/ORDERREGELS.TXT")), QByteArray("leest\r\n"));
    EXPECT_EQ(readAll(QStringLiteral("RELATIES.TXT")), QStringList()) << "open in a live process";
    EXPECT_EQ(Read(Dir() + QStringLiteral(".werk-008/RELATIES.TXT")), QByteArray("open\r\n"));

    // Once workstation 6 has stopped, its file is read by the next import.
    ::close(live.release);
    ASSERT_EQ(::waitpid(live.pid, nullptr, 0), live.pid);
    EXPECT_EQ(readAll(QStringLiteral("ORDERREGELS.TXT")), QStringList{QStringLiteral("leest")});
    held.close();
    EXPECT_EQ(readAll(QStringLiteral("RELATIES.TXT")), QStringList{QStringLiteral("open")});
    WorkstationNumber = own;
    qunsetenv("PLONIX_LOCK_DIR");
}

} // namespace
