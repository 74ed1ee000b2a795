// The reader framework on real folders: routing of files, envelopes,
// interchanges and the reports.

#include "edi/edi_reader.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/invisible_busy_task.h"
#include "core/scripted_interaction.h"
#include "edi/aperak_reader.h"
#include "edi/file_moves.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Keeps every report line the reader hands its busy worker.
class RecordingWorker : public TBusyWorkerLog {
public:
    // lastIndex is the index of the last line to take, not a count, and the size check keeps an
    // index past the end from reading outside the list. Each line is kept with its severity in
    // front, as in "1 Ongeldig Bericht-Type ...", which the exact comparisons further down count
    // on.
    int AddLogLines(const QStringList &given, int lastIndex, int severity) override
    {
        for (int i = 0; i <= lastIndex && i < given.size(); ++i)
            this->lines.append(QStringLiteral("%1 %2").arg(severity).arg(given[i]));
        return 1;
    }
    QStringList lines;
};

// Takes APERAK messages of version D; remembers the sender of each.
class AperakReader : public TEdiInlezer {
public:
    // The default "+L+" has the reader report through the worker; the test of the message windows
    // passes "+M+" instead. `ok` is the constructor's way to tell whether the reader can be used.
    AperakReader(TBusyWorkerLog *worker, bool &ok, const QString &options = QStringLiteral("+L+"))
        : TEdiInlezer(nullptr, worker, -1, QString(), options, nullptr, ok)
    {
    }
    // Answers in steps, which decide where the file goes: another type leaves notMine set, a wrong
    // version leaves typeKnown set with versionOk off, and only version D sets both. The type and
    // version are filled before the first return, because the reader's reports name them in the
    // refusals too.
    bool ProcessMessage(TAlgEdiFile &file, const QString &, TAlgIchHdr &header, bool &typeKnown, bool &versionOk,
                        bool &notMine, bool *, QString &type, QString &version) override
    {
        typeKnown = versionOk = false;
        notMine = true;
        type = file.GetComponent(2, 0);
        version = file.GetComponent(2, 1);
        if (type != QLatin1String("APERAK"))
            return false;
        typeKnown = true;
        notMine = false;
        if (version != QLatin1String("D"))
            return false;
        versionOk = true;
        // The sender comes from the interchange header and the number from the UNH, for example
        // "8713783000005/1", so a test sees which header a message was read under.
        senders.append(header.SenderId + QLatin1Char('/') + file.GetElement(1));
        replyTo = file.ReplyTo;
        // Stops on the UNT without passing it, so the caller finds the end of the message itself.
        // UNZ and the end of the file stop the loop as well, for a message that lacks its UNT.
        while (!file.Eof() && file.Tag() != QLatin1String("UNT") && file.Tag() != QLatin1String("UNZ"))
            file.NextSegment();
        return true;
    }
    QStringList senders;
    // Taken from the file at each accepted message, so it holds the value of the last one.
    QString replyTo;
};

// One interchange with one message, number 1. The UNT count of 3 covers UNH, BGM and UNT itself.
const QByteArray kAperak = "UNB+UNOA:2+8713783000005:14+8712345000008:14+260115:1030+REF1'"
                           "UNH+1+APERAK:D:96A:UN'BGM+313+X'UNT+3+1'"
                           "UNZ+1+REF1'";

// Gives each test its own temporary folder with "In" to read from; the folders files are sent to
// lie below it. Tests lay files with Put, call Run, and look at where the files ended and what
// m_worker recorded.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(In());
    }
    QString In() const { return m_dir.path() + QStringLiteral("/In/"); }
    // Ends in a slash, so a file name can be put right behind it. It only forms the path and does
    // not make the folder.
    QString Sub(const QString &name) const { return In() + name + QLatin1Char('/'); }
    // Makes missing folders on the way. A failed ASSERT here ends this helper but not the test
    // that called it. The file is closed on return, so its bytes are on disk before a reader
    // starts.
    void Put(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The folder for processed files and the one for invalid files are fixed; `unknown`, the place
    // for files of other message types, is what the tests vary.
    bool Run(AperakReader &reader, const QString &unknown, int &files, int &messages)
    {
        bool cancelled = false;
        return reader.ProcessDirectory(In(), QStringLiteral("*"), Sub(QStringLiteral("Verwerkt")), unknown,
                                       Sub(QStringLiteral("Ongeldig")), QStringLiteral("+L+"), files, messages,
                                       cancelled);
    }
    // Looks for a part of a line and so ignores the severity in front of it.
    bool Has(const QString &text) const
    {
        for (const QString &line : m_worker.lines)
            if (line.contains(text))
                return true;
        return false;
    }

    QTemporaryDir m_dir;
    RecordingWorker m_worker;
    // Takes the place of a user during the test, and records the message windows so that a test
    // can ask which were shown.
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(ReaderTest, EmptyFolderReportsNoFilesAndSucceeds)
{
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    ASSERT_TRUE(ok);
    // Starts at -1, so that a count the reader never sets is not mistaken for a real 0.
    int files = -1;
    int messages = -1;
    EXPECT_TRUE(Run(reader, QString(), files, messages));
    EXPECT_EQ(files, 0);
    EXPECT_TRUE(Has(QStringLiteral("0  Bestanden gevonden in ") + In()));
}

TEST_F(ReaderTest, DataFileAndItsEnvelopeMoveToProcessedWithReplyTo)
{
    Put(In() + QStringLiteral("A1.TXT"), kAperak);
    // The first REPLY_TO holds nothing but blanks and must not win; the second has blanks around
    // its name and its value, which must be gone from the result.
    Put(In() + QStringLiteral("A1.msg"), "FROM=x\r\nREPLY_TO =  \r\nREPLY_TO  =  veiling@example.nl  \r\n");
    Put(In() + QStringLiteral("B2.msg"), "REPLY_TO=alone@example.nl\r\n");
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    EXPECT_TRUE(Run(reader, QString(), files, messages));
    EXPECT_EQ(files, 1);
    EXPECT_EQ(messages, 1);
    // The report counts the three files in the folder, envelopes included, while `files` counts
    // the one data file.
    EXPECT_TRUE(Has(QStringLiteral("3  Bestanden gevonden in ")));
    EXPECT_EQ(reader.replyTo, QStringLiteral("veiling@example.nl"));
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.TXT")));
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.msg")));
    EXPECT_FALSE(QFile::exists(In() + QStringLiteral("A1.TXT")));
    // An envelope without its data file is never processed and stays.
    EXPECT_TRUE(QFile::exists(In() + QStringLiteral("B2.msg")));
    EXPECT_TRUE(Has(QStringLiteral("Verplaatst naar  ") + Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.TXT")));
}

// A message whose handling fails with an error (a record another
// workstation holds): the file is not left in the run's work folder.
class ThrowingReader : public AperakReader {
public:
    using AperakReader::AperakReader;
    bool ProcessMessage(TAlgEdiFile &, const QString &, TAlgIchHdr &, bool &, bool &, bool &, bool *, QString &,
                        QString &) override
    {
        // The reader has to catch this itself: it must neither leave the run nor end it, and its
        // text must come back in the report.
        throw std::runtime_error("record in gebruik");
    }
};

TEST_F(ReaderTest, AnErrorWhileAFileIsReadSendsItToInvalidWithTheReason)
{
    Put(In() + QStringLiteral("A1.TXT"), kAperak);
    // A second file shows that the run goes on after the first one fails.
    Put(In() + QStringLiteral("A2.TXT"), kAperak);
    bool ok = false;
    ThrowingReader reader(&m_worker, ok);
    ASSERT_TRUE(ok);
    int files = 0;
    int messages = 0;
    Run(reader, QString(), files, messages);
    for (const char *name : {"A1.TXT", "A2.TXT"}) {
        // Both places are checked, since a copy left in the folder read would be taken up again by
        // the next run.
        EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Ongeldig")) + QLatin1String(name))) << name;
        EXPECT_FALSE(QFile::exists(In() + QLatin1String(name))) << name;
    }
    EXPECT_EQ(messages, 0);
    EXPECT_TRUE(Has(QStringLiteral("Fout bij het verwerken van bestand A1.TXT: record in gebruik")));
}

// The folder named in another case than it has on disk is read all the
// same; the reports name the file where it lay as the folder was named, and
// each place it went as it is on disk.
TEST_F(ReaderTest, AFolderNamedInAnotherCaseIsReadAndReportedAsNamed)
{
    Put(In() + QStringLiteral("A1.TXT"), kAperak);
    // Made beforehand in this spelling, so that "VERWERKT/" below has an existing folder to be
    // matched with.
    QDir().mkpath(Sub(QStringLiteral("Verwerkt")));
    // Differs from the folder on disk only in case; on a case-sensitive file system the plain path
    // would find nothing.
    const QString named = m_dir.path() + QStringLiteral("/IN/");
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    bool cancelled = false;
    EXPECT_TRUE(reader.ProcessDirectory(named, QStringLiteral("*"), named + QStringLiteral("VERWERKT/"), QString(),
                                        named + QStringLiteral("Ongeldig/"), QStringLiteral("+L+"), files, messages,
                                        cancelled));
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.TXT")));
    // The work folder carries the workstation number in three places: number 7 gives ".werk-007".
    const QString work = In() + QStringLiteral(".werk-%1/A1.TXT").arg(WorkstationNumber, 3, 10, QLatin1Char('0'));
    QStringList moves;
    for (const QString &line : std::as_const(m_worker.lines)) {
        // Keeps the moves alone and cuts off the severity and the blank that RecordingWorker puts
        // in front.
        if (line.contains(QLatin1String("Verplaatst")))
            moves << line.mid(line.indexOf(QLatin1Char(' ')) + 1);
    }
    // Two moves in this order: into the work folder, with the source as the caller spelled it, and
    // out of it, with both paths as they are on disk.
    EXPECT_EQ(moves, (QStringList{named + QStringLiteral("A1.TXT  Verplaatst naar  ") + work,
                                  work + QStringLiteral("  Verplaatst naar  ") + Sub(QStringLiteral("Verwerkt")) +
                                      QStringLiteral("A1.TXT")}));
}

TEST_F(ReaderTest, FileWithoutUnbGoesToInvalid)
{
    // A UNA alone does not make an interchange: the separators are declared, but no UNB follows.
    Put(In() + QStringLiteral("X.TXT"), "UNA:+.? 'just text");
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    EXPECT_TRUE(Run(reader, QString(), files, messages));
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Ongeldig")) + QStringLiteral("X.TXT")));
    EXPECT_TRUE(Has(QStringLiteral("Geen EDI - Begin (UNB) in Bestand  ")));
}

TEST_F(ReaderTest, AnotherReadersFileReturnsUnderItsNameOrGoesToUnknown)
{
    const QByteArray prodat = "UNB+UNOA:2+S+R+260115:1030+R2'UNH+7+PRODAT:D:97A:UN'UNT+2+7'UNZ+1+R2'";
    Put(In() + QStringLiteral("P.TXT"), prodat);
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    // Passing the folder read as the place for other types means the file has to come back to
    // where it lay.
    EXPECT_TRUE(Run(reader, In(), files, messages));
    EXPECT_EQ(files, 1);
    QFile back(In() + QStringLiteral("P.TXT"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Byte for byte the same, since another reader still has to process it.
    EXPECT_EQ(back.readAll(), prodat);
    back.close();
    EXPECT_TRUE(Has(QStringLiteral("Ongeldig Bericht-Type (PRODAT) in Bestand  ")));

    // The second run finds the file only because the first one put it back; this time it must
    // leave the folder.
    EXPECT_TRUE(Run(reader, Sub(QStringLiteral("Onbekend")), files, messages));
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Onbekend")) + QStringLiteral("P.TXT")));
    EXPECT_FALSE(QFile::exists(In() + QStringLiteral("P.TXT")));
}

TEST_F(ReaderTest, ReturningFileNeverOverwritesOneThatArrivedMeanwhile)
{
    // Uses ProcessMessage as the moment in between: the file read is in the work folder by then,
    // so its old name is free and a new file can take it.
    class ArrivingReader : public AperakReader {
    public:
        ArrivingReader(TBusyWorkerLog *worker, bool &ok, QString path) : AperakReader(worker, ok), m_path(std::move(path)) {}
        bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                            bool &versionOk, bool &notMine, bool *cancel, QString &type, QString &version) override
        {
            QFile arrived(m_path);
            // The new file is closed when this function returns, so it is complete before the
            // reader looks for a name to put its own file back under.
            if (arrived.open(QIODevice::WriteOnly))
                arrived.write("new one");
            return AperakReader::ProcessMessage(file, options, header, typeKnown, versionOk, notMine, cancel, type,
                                                version);
        }
        QString m_path;
    };
    Put(In() + QStringLiteral("P.TXT"), "UNB+UNOA:2+S+R'UNH+7+PRODAT:D:97A:UN'UNT+2+7'UNZ+1'");
    bool ok = false;
    ArrivingReader reader(&m_worker, ok, In() + QStringLiteral("P.TXT"));
    int files = 0;
    int messages = 0;
    Run(reader, QString(), files, messages);
    QFile arrived(In() + QStringLiteral("P.TXT"));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    // The newcomer keeps the name and its contents.
    EXPECT_EQ(arrived.readAll(), QByteArray("new one"));
    // The file put back takes a free name, with "_1" before the extension, so both remain.
    EXPECT_TRUE(QFile::exists(In() + QStringLiteral("P_1.TXT")));
}

// What the work folder holds when a run begins stays whole: a file there of
// a name the folder holds too goes back beside it first (under a free name),
// and one of another name is left where it is.
TEST_F(ReaderTest, FilesInTheWorkFolderAtTheStartAreNeverReplaced)
{
    // Has its own sender, LEFT, so that it would show in `senders` if the run read it, and its own
    // bytes, so that it cannot be confused with the new files.
    const QByteArray left = "UNB+UNOA:2+LEFT:14+8712345000008:14+260115:1030+REF9'UNH+9+APERAK:D:96A:UN'UNT+2+9'UNZ+1+REF9'";
    const QString work = ReaderWorkFolder(In());
    ASSERT_FALSE(work.isEmpty());
    Put(In() + QStringLiteral("A1.TXT"), kAperak);
    Put(In() + QStringLiteral("B2.TXT"), kAperak);
    // Has the same name as a file waiting in the folder: moving that one in would replace it, so
    // it has to leave first.
    Put(work + QStringLiteral("A1.TXT"), left);
    // No file in the folder has this name, so nothing threatens it and it stays.
    Put(work + QStringLiteral("Z9.TXT"), left);
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    EXPECT_TRUE(Run(reader, QString(), files, messages));
    EXPECT_EQ(files, 2);
    // Two messages, both from the new files; the ones left over are neither read nor counted.
    EXPECT_EQ(reader.senders, (QStringList{QStringLiteral("8713783000005/1"), QStringLiteral("8713783000005/1")}));
    // Every file that may exist afterwards, with its bytes. Comparing the whole list also catches
    // a stray copy that a check of single paths would miss.
    const struct {
        QString path;
        QByteArray bytes;
    } expected[] = {
        {Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.TXT"), kAperak},
        {Sub(QStringLiteral("Verwerkt")) + QStringLiteral("B2.TXT"), kAperak},
        {In() + QStringLiteral("A1_1.TXT"), left},
        {work + QStringLiteral("Z9.TXT"), left},
    };
    QStringList found;
    // Hidden is needed to get into the work folder, whose name begins with a dot.
    QDirIterator all(In(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext())
        found << all.next();
    // The iterator gives no fixed order, so both lists are sorted before they are compared.
    found.sort();
    QStringList wanted;
    for (const auto &e : expected) {
        wanted << e.path;
        QFile file(e.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << e.path.toStdString();
        EXPECT_EQ(file.readAll(), e.bytes) << e.path.toStdString();
    }
    wanted.sort();
    EXPECT_EQ(found, wanted);
    // Giving back the old file is reported like any other move.
    EXPECT_TRUE(Has(work + QStringLiteral("A1.TXT  Verplaatst naar  ") + In() + QStringLiteral("A1_1.TXT")));
}

TEST_F(ReaderTest, AProcessedFolderTakenAwayDuringTheReadLosesNoFile)
{
    // The grower moves "Verwerkt" aside while the folder is read: the file
    // read then is never lost nor left in the work folder, and is in the
    // new "Verwerkt" after the next read at the latest.
    class MovingAsideReader : public AperakReader {
    public:
        // Gets the paths from the test, since the folder to be moved does not exist yet when the
        // reader is made.
        MovingAsideReader(TBusyWorkerLog *worker, bool &ok, QString from, QString to)
            : AperakReader(worker, ok), m_from(std::move(from)), m_to(std::move(to))
        {
        }
        bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                            bool &versionOk, bool &notMine, bool *cancel, QString &type, QString &version) override
        {
            // Each file holds one message, so the second call comes with the second file. By then
            // the first file lies in the processed folder, which therefore exists and can be
            // renamed.
            if (++m_calls == 2)
                QDir().rename(m_from, m_to);
            return AperakReader::ProcessMessage(file, options, header, typeKnown, versionOk, notMine, cancel, type,
                                                version);
        }
        QString m_from;
        QString m_to;
        int m_calls = 0;
    };
    const QStringList names{QStringLiteral("A1.TXT"), QStringLiteral("B2.TXT")};
    for (const QString &name : names)
        Put(In() + name, kAperak);
    const QString processed = Sub(QStringLiteral("Verwerkt"));
    const QString aside = Sub(QStringLiteral("Verwerkt-oud"));
    bool ok = false;
    MovingAsideReader reader(&m_worker, ok, processed, aside);
    int files = 0;
    int messages = 0;
    // The result is not checked: the folder vanishes under the run, and the test asks only that
    // both files still exist.
    Run(reader, QString(), files, messages);
    int inAside = 0;
    for (const QString &name : names) {
        // The file read first moved away together with the folder; the other may still wait in the
        // folder read or lie in a new processed folder.
        if (QFile::exists(aside + name))
            ++inAside;
        else
            EXPECT_TRUE(QFile::exists(In() + name) || QFile::exists(processed + name)) << name.toStdString();
    }
    EXPECT_EQ(inAside, 1);
    // Takes up the second file if the first run had to leave it where it was read.
    Run(reader, QString(), files, messages);
    for (const QString &name : names) {
        // Unequal means exactly one of the two: a file in both places would have been processed
        // twice, and one in neither would be lost.
        EXPECT_TRUE(QFile::exists(aside + name) != QFile::exists(processed + name)) << name.toStdString();
        EXPECT_FALSE(QFile::exists(In() + name)) << name.toStdString();
    }
    // Looks at the folder itself and not below it, hidden files included.
    EXPECT_TRUE(QDir(In()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A file taken away after the folder was listed (by the grower, another
// program) is not made again by the look at its first bytes: nothing of that
// name turns up anywhere, and the other files are read as always.
TEST_F(ReaderTest, AFileTakenAwayAfterTheListingIsNotMadeAgainAsAnEmptyOne)
{
    // Uses the look at a file as its hook, because that comes after the folder was listed and
    // before the files are moved.
    class TakingAway : public AperakReader {
    public:
        TakingAway(TBusyWorkerLog *worker, bool &ok, QString gone) : AperakReader(worker, ok), m_gone(std::move(gone)) {}
        bool LeavesFileAlone(const QString &path, const QByteArray &head) const override
        {
            // While A1.TXT is looked at, the other file disappears, though it is already in the
            // reader's list.
            if (QFileInfo(path).fileName() == QStringLiteral("A1.TXT"))
                QFile::remove(m_gone);
            return AperakReader::LeavesFileAlone(path, head);
        }
        QString m_gone;
    };
    Put(In() + QStringLiteral("A1.TXT"), kAperak);
    Put(In() + QStringLiteral("B2.TXT"), kAperak);
    bool ok = false;
    TakingAway reader(&m_worker, ok, In() + QStringLiteral("B2.TXT"));
    int files = 0;
    int messages = 0;
    Run(reader, QString(), files, messages);
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.TXT")));
    QStringList found;
    QDirIterator all(In(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext())
        found << all.next();
    // A single file in the whole tree: an empty B2.TXT made by opening it for writing would show
    // up here, whichever folder it was sent to.
    EXPECT_EQ(found, QStringList{Sub(QStringLiteral("Verwerkt")) + QStringLiteral("A1.TXT")});
}

// A file that no reader may touch (the central mailbox's "<?xml" files) is
// known by its first bytes where it lies, read in the same open as the look:
// it is neither moved nor read, and not counted.
TEST_F(ReaderTest, AFileLeftAloneIsKnownByItsFirstBytesAndNeitherMovedNorRead)
{
    class LeavingXml : public AperakReader {
    public:
        using AperakReader::AperakReader;
        // Called with the path and the first bytes; true leaves the file where it is. It records
        // each call, so the test can see which files were looked at and what was passed.
        bool LeavesFileAlone(const QString &path, const QByteArray &head) const override
        {
            heads[QFileInfo(path).fileName()] = head;
            return head.startsWith("<?xml");
        }
        // Mutable because the look is a const method. The map sorts its keys, which gives the
        // comparison below a fixed order.
        mutable QMap<QString, QByteArray> heads;
    };
    const QByteArray xml = "<?xml version=\"1.0\"?><DATAPACKET/>";
    QByteArray longAperak = kAperak;
    // Put in before the UNT, so the message stays complete while the file grows past 4096 bytes,
    // the most that a look is given.
    longAperak.insert(longAperak.indexOf("UNT"), "FTX+AAI+++" + QByteArray(6000, 'x') + "'");
    Put(In() + QStringLiteral("A.TXT"), kAperak);
    Put(In() + QStringLiteral("L.TXT"), longAperak);
    Put(In() + QStringLiteral("X.XML"), xml);
    // One that opens only for reading: write permission off, and for the
    // super-user the file marked unchangeable.
    const QString readOnly = In() + QStringLiteral("R.XML");
    Put(readOnly, xml);
    // Enough for an ordinary user, but the super-user may write in spite of the permission bits,
    // hence the flag below.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Holds the file's immutable flag for as long as the object lives. The flag is set through an
    // ioctl on the descriptor, for which opening to read is enough.
    struct TUnchangeable {
        explicit TUnchangeable(const QString &path) : fd(::open(QFile::encodeName(path).constData(), O_RDONLY)) {}
        bool Set(bool on) const
        {
            int flags = 0;
            // False both when the file could not be opened and when its file system knows no such
            // flags.
            if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
                return false;
            // Changes this one bit and writes the others back as they were read.
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ~TUnchangeable()
        {
            // The flag has to go even when a check fails halfway, or the temporary folder could
            // not be removed. As a local of the test this object goes before the fixture's m_dir.
            Set(false);
            ::close(fd);
        }
        int fd;
    } unchangeable(readOnly);
    // Setting the flag takes a privilege that ordinary users lack; for them the permissions do the
    // work.
    if (::geteuid() == 0) {
        ASSERT_TRUE(unchangeable.Set(true)) << "the file system takes no unchangeable files";
    }
    // Makes sure of the condition itself: if the file could still be written, the test would pass
    // without showing anything about read-only files.
    ASSERT_FALSE(QFile(readOnly).open(QIODevice::ReadWrite)) << "the file still opens for writing";

    bool ok = false;
    LeavingXml reader(&m_worker, ok);
    ASSERT_TRUE(ok);
    int files = 0;
    int messages = 0;
    EXPECT_TRUE(Run(reader, QString(), files, messages));
    // R.XML among the keys shows that a file which opens only for reading gets its look too.
    EXPECT_EQ(reader.heads.keys(), (QStringList{QStringLiteral("A.TXT"), QStringLiteral("L.TXT"),
                                                QStringLiteral("R.XML"), QStringLiteral("X.XML")}));
    EXPECT_EQ(reader.heads.value(QStringLiteral("A.TXT")), kAperak);
    // A long file passes its first 4096 bytes, while the short ones pass all they have.
    EXPECT_EQ(reader.heads.value(QStringLiteral("L.TXT")), longAperak.left(4096));
    EXPECT_EQ(reader.heads.value(QStringLiteral("X.XML")), xml);
    EXPECT_EQ(reader.heads.value(QStringLiteral("R.XML")), xml);
    // The two XML files count neither as files nor as messages.
    EXPECT_EQ(files, 2);
    EXPECT_EQ(messages, 2);
    for (const char *name : {"A.TXT", "L.TXT"})
        EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Verwerkt")) + QLatin1String(name))) << name;
    for (const char *name : {"X.XML", "R.XML"}) {
        // Opened to read only, since R.XML allows nothing else.
        QFile left(In() + QLatin1String(name));
        ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(left.readAll(), xml) << name;
        EXPECT_FALSE(Has(QLatin1String(name))) << name << ": no report names it";
    }
}

// Two readers of one pass in a look scope, as the receive step runs them: the
// second passes by the file the first passed on just as the first did, and a
// file written to after the first one's look is read as it is now.
TEST_F(ReaderTest, ALookKeptForTheNextReaderHoldsOnlyWhileTheFileIsUnchanged)
{
    // Not as long as kAperak, so replacing one with the other changes the file's size.
    const QByteArray orders = "UNB+UNOA:2+8713783000005:14+8712345000008:14+260115:1030+REF2'"
                              "UNH+1+ORDERS:D:96A:UN'BGM+220+X'DTM+137:20260115:102'UNT+4+1'UNZ+1+REF2'";
    // Passes another type by where it lies, as the pass's readers do.
    class LookingReader : public AperakReader {
    public:
        using AperakReader::AperakReader;
        // Decides from the UNH alone. The type is filled for other types as well, because the
        // report on the file names it.
        TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const override
        {
            type = unh.GetComponent(2, 0);
            return type == QLatin1String("APERAK") ? TTypeCheck::OwnType : TTypeCheck::OtherType;
        }
    };
    Put(In() + QStringLiteral("A.TXT"), orders);
    Put(In() + QStringLiteral("B.TXT"), orders);
    // Spans both runs: looks kept by the first reader have to be there still when the second one
    // starts.
    const TReceivedFileLookScope looks;
    bool ok = false;
    LookingReader first(&m_worker, ok);
    ASSERT_TRUE(ok);
    int files = 0;
    int messages = 0;
    // "Checking" serves as the place for other types here, and becomes the folder that the second
    // reader reads.
    ASSERT_TRUE(Run(first, Sub(QStringLiteral("Checking")), files, messages));
    EXPECT_EQ(messages, 0);
    ASSERT_TRUE(QFile::exists(Sub(QStringLiteral("Checking")) + QStringLiteral("B.TXT")));
    // Another size: the file is not the one looked at.
    Put(Sub(QStringLiteral("Checking")) + QStringLiteral("B.TXT"), kAperak);
    LookingReader second(&m_worker, ok);
    ASSERT_TRUE(ok);
    bool cancelled = false;
    ASSERT_TRUE(second.ProcessDirectory(Sub(QStringLiteral("Checking")), QStringLiteral("*"),
                                        Sub(QStringLiteral("Verwerkt")), Sub(QStringLiteral("Onbekend")),
                                        Sub(QStringLiteral("Ongeldig")), QStringLiteral("+L+"), files, messages,
                                        cancelled));
    EXPECT_EQ(messages, 1);
    // B.TXT is read as the acknowledgement it is now; going by the first look, it would have been
    // passed on as an order.
    EXPECT_EQ(second.senders, QStringList{QStringLiteral("8713783000005/1")});
    // A.TXT did not change, and goes on to the next folder as another type.
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Onbekend")) + QStringLiteral("A.TXT")));
    EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Verwerkt")) + QStringLiteral("B.TXT")));
    EXPECT_TRUE(Has(QStringLiteral("Ongeldig Bericht-Type (ORDERS)")));
}

TEST_F(ReaderTest, EachInterchangeIsReadUnderItsOwnHeader)
{
    // Two whole interchanges in one file, with different senders and message numbers, 1 and 9.
    QByteArray two = kAperak;
    two += "UNB+UNOA:2+SECOND:14+8712345000008:14+260115:1031+REF2'"
           "UNH+9+APERAK:D:96A:UN'UNT+2+9'UNZ+1+REF2'";
    Put(In() + QStringLiteral("TWO.TXT"), two);
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    EXPECT_TRUE(Run(reader, QString(), files, messages));
    EXPECT_EQ(messages, 2);
    // Had the first header been kept, the second entry would read "8713783000005/9".
    EXPECT_EQ(reader.senders, (QStringList{QStringLiteral("8713783000005/1"), QStringLiteral("SECOND/9")}));
}

// A version the reader does not take is reported, and the file goes the way
// of the other message types, not to the folder of damaged files; also when
// a good message of the same file follows it.
TEST_F(ReaderTest, WrongVersionOfAKnownTypeIsReportedAndTheFileTakesTheRouteOfOtherTypes)
{
    // The type is the reader's own but the version is C, where it takes D. The file holds nothing
    // else.
    Put(In() + QStringLiteral("V.TXT"), "UNB+UNOA:2+S+R'UNH+1+APERAK:C:96A:UN'UNT+2+1'UNZ+1'");
    // The same wrong message followed by one in version D: the good one must not pull the file to
    // the processed folder.
    QByteArray mixed = "UNB+UNOA:2+S+R'UNH+1+APERAK:C:96A:UN'UNT+2+1'";
    mixed += "UNH+2+APERAK:D:96A:UN'UNT+2+2'UNZ+1'";
    Put(In() + QStringLiteral("W.TXT"), mixed);
    bool ok = false;
    AperakReader reader(&m_worker, ok);
    int files = 0;
    int messages = 0;
    EXPECT_TRUE(Run(reader, Sub(QStringLiteral("Onbekend")), files, messages));
    EXPECT_TRUE(Has(QStringLiteral("Ongeldige Bericht-Versie (C) in Bestand  ")));
    for (const char *name : {"V.TXT", "W.TXT"}) {
        EXPECT_TRUE(QFile::exists(Sub(QStringLiteral("Onbekend")) + QLatin1String(name))) << name;
        EXPECT_FALSE(QFile::exists(Sub(QStringLiteral("Ongeldig")) + QLatin1String(name))) << name;
    }
}

TEST_F(ReaderTest, MessageWindowsShowErrorsButNotInformation)
{
    // One file for each kind of report: this one has no UNB and is an error, while the PRODAT file
    // is merely another reader's and gives information.
    Put(In() + QStringLiteral("X.TXT"), "no edi");
    Put(In() + QStringLiteral("P.TXT"), "UNB+UNOA:2+S+R'UNH+7+PRODAT:D:97A:UN'UNT+2+7'UNZ+1'");
    bool ok = false;
    // Has no worker, so the windows are the way left for the reader to report.
    AperakReader reader(nullptr, ok, QStringLiteral("+M+"));
    ASSERT_TRUE(ok);
    int files = 0;
    int messages = 0;
    bool cancelled = false;
    reader.ProcessDirectory(In(), QString(), QString(), QString(), QString(), QStringLiteral("+M+"), files,
                            messages, cancelled);
    const QStringList shown = m_interaction->MessageTexts();
    // Exactly one window, so the other reader's file did not raise one.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Geen EDI - Begin (UNB) in Bestand  ")));
}

// ---- the look at a file before it is moved -----------------------------------------

// The acknowledgement reader, counting the messages its ProcessMessage is
// given. Without `look` it answers Undecided to the look, so that every file
// takes the way through the work folder: what the reader did before there
// was a look.
class LookingAperak : public TEdiAperak {
public:
    LookingAperak(TBusyWorkerLog *worker, bool look, bool &ok)
        : TEdiAperak(nullptr, worker, -1, QString(), QStringLiteral("+L+"), nullptr, ok), m_look(look)
    {
    }
    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancel, QString &type, QString &version) override
    {
        // Counted before the real work, so messages that the reader then refuses count as well.
        ++calls;
        return TEdiAperak::ProcessMessage(file, options, header, typeKnown, versionOk, notMine, cancel, type,
                                          version);
    }
    // The one switch between the two ways. Everything else is the real reader, so a difference
    // between two runs comes from the look.
    TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const override
    {
        return m_look ? TEdiAperak::CheckMessageType(unh, type) : TTypeCheck::Undecided;
    }
    int calls = 0;

private:
    bool m_look;
};

// One folder read by the acknowledgement reader, in `root`.
struct LookRun {
    // The -1 tells a count that was never set from a real 0.
    int files = -1;
    int messages = -1;
    int calls = 0;
    QStringList lines;
    // Every file below the folder read, relative to it, sorted.
    QStringList where;
};

// What becomes of files of other types: back to the folder read, on to another folder, or with the
// reader's OnlyOwnFiles set. The last also names the folder read as their place, so it differs
// from the first by that setting alone.
enum class Unknown { SameFolder, Elsewhere, OnlyOwnFiles };

// Lays one data file with its envelope in a new folder, reads the folder once and returns what can
// be compared. `look` chooses whether the reader may decide on a file before moving it.
LookRun ReadWithLook(const QString &root, bool look, const QByteArray &bytes, Unknown unknown,
                     const QString &options = QStringLiteral("+L+"))
{
    const QString in = root + QStringLiteral("/In/");
    QDir().mkpath(in);
    for (const auto &[name, content] : {std::pair{"F.EDI", bytes}, std::pair{"F.msg", QByteArray("REPLY_TO=a@b.nl\r\n")}}) {
        QFile file(in + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of each turn, so both are complete before the reader
        // starts.
        file.write(content);
    }
    RecordingWorker worker;
    bool ok = false;
    LookingAperak reader(&worker, look, ok);
    EXPECT_TRUE(ok);
    // Has to be set before the folder is read.
    reader.OnlyOwnFiles = unknown == Unknown::OnlyOwnFiles;
    LookRun run;
    bool cancelled = false;
    EXPECT_TRUE(reader.ProcessDirectory(in, QStringLiteral("*"), in + QStringLiteral("Verwerkt/"),
                                        unknown == Unknown::Elsewhere ? in + QStringLiteral("Onbekend/") : in,
                                        in + QStringLiteral("Ongeldig/"), options, run.files, run.messages,
                                        cancelled));
    run.calls = reader.calls;
    run.lines = worker.lines;
    // Includes hidden folders, so a file forgotten in the work folder appears in `where` and fails
    // the comparison.
    QDirIterator files(in, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        run.where << files.next().mid(in.size());
    run.where.sort();
    return run;
}

// The report lines a user reads, whichever way the file took: the root of
// the run and the work folder taken out of the paths, the moves left out.
QStringList ReadLines(const LookRun &run, const QString &root)
{
    QStringList lines;
    for (QString line : run.lines) {
        // The moves are the one thing that must differ between the two ways: a file settled by the
        // look skips the work folder.
        if (line.contains(QLatin1String("Verplaatst naar")))
            continue;
        // Each run has its own temporary folder, so its path would make equal lines differ.
        line.replace(root, QStringLiteral("<root>"));
        // Turns "<root>/In/.werk-001/F.EDI" into "<root>/In/F.EDI", the path that a file not moved
        // is reported under.
        line.remove(QRegularExpression(QStringLiteral("\\.werk-[0-9]+/")));
        lines << line;
    }
    return lines;
}

// Each file as the reader would have taken it without the look: the same
// folder at the end (with its envelope), the same counts and report lines;
// and the files of other message types are never handed to ProcessMessage.
TEST(ReaderLookTest, AFileOfOtherMessagesEndsAsWithoutTheLookWithoutBeingMoved)
{
    TInteractionScope<TScriptedInteraction> interaction;
    const QByteArray unb = "UNB+UNOA:2+S:14+R:14+260115:1030+REF'";
    const QByteArray orders = "UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+X'UNT+3+1'";
    const QByteArray aperak = "UNH+2+APERAK:D:96A:UN:DF0930'BGM+313+X'UNT+3+2'";
    // One content of F.EDI and what must come of it. The folders are relative to the folder read
    // and end in a slash; an empty one is that folder itself.
    struct Case {
        const char *name;
        QByteArray bytes;
        // Where the data file ends (its envelope beside it): with the other
        // messages' folder the folder read, elsewhere, and with OnlyOwnFiles.
        const char *same;
        const char *elsewhere;
        const char *onlyOwn;
        // Messages counted when the file ends as processed; for the other endings the loop expects
        // 0.
        int messages;
        // The look tells without ProcessMessage.
        bool seen;
        // A report line that has to appear; when empty, the lines are merely compared between the
        // two ways.
        QString line;
    };
    const QString ordersLine = QStringLiteral("1 Ongeldig Bericht-Type (ORDERS) in Bestand  <root>/In/F.EDI");
    // An order longer than the first block the look reads.
    const QByteArray longOrder = "UNH+1+ORDERS:D:96A:UN:DF0220'FTX+AAI+++" + QByteArray(6000, 'x') + "'UNT+3+1'";
    // A release character as the first block's last byte, before the
    // terminator that begins the next block.
    QByteArray edge = unb + "UNH+1+ORDERS:D:96A:UN:DF0220'FTX+AAI+++";
    // Fills up to 4095 bytes, so "?" is byte 4096, the last of the first block, and the terminator
    // begins the next. Taken apart, that terminator would end the FTX and the acknowledgement
    // behind it would count as a message; released, it is still part of the text.
    edge += QByteArray(4095 - edge.size(), 'x') + "?'" + aperak + "UNZ+1'";
    const Case cases[] = {
        {"an order", unb + orders + "UNZ+1+REF'", "", "Onbekend/", "", 0, true, ordersLine},
        {"two interchanges of other types", unb + orders + "UNZ+1+REF'" + unb + "UNH+1+PRODAT:D:96A:UN'UNT+2+1'UNZ+1'",
         "", "Onbekend/", "", 0, true, QStringLiteral("1 Ongeldig Bericht-Type (PRODAT) in Bestand  <root>/In/F.EDI")},
        {"tags in lower case, split by line ends", "unb+UNOA:2+S+R'\r\nu\r\nnh+1+PRODAT:D'\r\nunt+2+1'\r\nunz+1'", "",
         "Onbekend/", "", 0, true, QStringLiteral("1 Ongeldig Bericht-Type (PRODAT) in Bestand  <root>/In/F.EDI")},
        {"a released character in the tag", "U?NB+UNOA:2+S+R'" + orders + "UNZ+1'", "", "Onbekend/", "", 0, true,
         ordersLine},
        {"a message without a type", unb + "UNH+1'UNT+2+1'UNZ+1'", "", "Onbekend/", "", 0, true,
         QStringLiteral("1 Ongeldig Bericht-Type () in Bestand  <root>/In/F.EDI")},
        {"an acknowledgement inside a released terminator", unb + orders + "FTX+AAI+++x?'" + aperak + "UNZ+2'", "",
         "Onbekend/", "", 0, true, ordersLine},
        // Read as before: the acknowledgement after the order leaves the
        // file to this reader, and the order then makes it a failed one.
        {"an acknowledgement after a doubled release character", unb + orders + "FTX+AAI+++x?" "?'" + aperak + "UNZ+2'",
         "Ongeldig/", "Ongeldig/", "", 0, false, ordersLine},
        {"an acknowledgement in a message without its end", unb + "UNH+1+ORDERS:D:96A:UN:DF0220'" + aperak + "UNZ+2'",
         "", "Onbekend/", "", 0, true, ordersLine},
        {"an acknowledgement after the end of the interchange", unb + orders + "UNZ+1'" + aperak, "", "Onbekend/", "", 0,
         true, ordersLine},
        {"an acknowledgement after the last terminator", unb + orders + "UNZ+1'UNH+2+APERAK:D:96A:UN:DF0930", "",
         "Onbekend/", "", 0, true, ordersLine},
        {"an acknowledgement next to an order", unb + aperak + orders + "UNZ+2'", "", "Onbekend/", "", 0, false,
         ordersLine},
        {"a long order", unb + longOrder + "UNZ+1'", "", "Onbekend/", "", 0, true, ordersLine},
        {"an acknowledgement after a long order", unb + longOrder + aperak + "UNZ+2'", "Ongeldig/", "Ongeldig/", "", 0,
         false, ordersLine},
        {"a terminator released across the first block's end", edge, "", "Onbekend/", "", 0, true, ordersLine},
        {"an acknowledgement", unb + aperak + "UNZ+1'", "Verwerkt/", "Verwerkt/", "Verwerkt/", 1, false, QString()},
        {"a version this reader does not take", unb + "UNH+1+APERAK:C:96A:UN'UNT+2+1'UNZ+1'", "", "Onbekend/", "", 0,
         false, QStringLiteral("1 Ongeldige Bericht-Versie (C) in Bestand  <root>/In/F.EDI")},
        {"an interchange without messages", unb + "UNZ+0+REF'", "Verwerkt/", "Verwerkt/", "", 0, false, QString()},
        {"a tag that only looks like UNH", unb + "\xdcNH+1+ORDERS:D'UNT+2+1'UNZ+1'", "Verwerkt/", "Verwerkt/", "", 0,
         false, QString()},
        {"no UNB", orders, "Ongeldig/", "Ongeldig/", "", 0, false,
         QStringLiteral("1 Geen EDI - Begin (UNB) in Bestand  <root>/In/F.EDI")},
        {"an empty file", QByteArray(), "Ongeldig/", "Ongeldig/", "", 0, false,
         QStringLiteral("1 Geen EDI - Begin (UNB) in Bestand  <root>/In/F.EDI")},
    };
    for (const Case &c : cases) {
        // Each case runs with all three places, as the expected folder can differ for each.
        for (const Unknown unknown : {Unknown::SameFolder, Unknown::Elsewhere, Unknown::OnlyOwnFiles}) {
            const char *folder = unknown == Unknown::SameFolder  ? c.same
                                 : unknown == Unknown::Elsewhere ? c.elsewhere
                                                                 : c.onlyOwn;
            // Only a file read as this reader's counts its messages.
            const int messages = QLatin1String(folder) == QLatin1String("Verwerkt/") ? c.messages : 0;
            // Names the case and the place in a failure, since all of them share the same checks.
            const std::string name = std::string(c.name) + (unknown == Unknown::SameFolder  ? ", staying"
                                                             : unknown == Unknown::Elsewhere ? ", moving on"
                                                                                             : ", only own files");
            // Separate folders, so that neither run finds files of the other.
            QTemporaryDir lookRoot;
            QTemporaryDir fullRoot;
            // The same bytes read both ways. Each result is held against the expected values and
            // not just against the other, so a mistake common to both still shows.
            const LookRun looked = ReadWithLook(lookRoot.path(), true, c.bytes, unknown);
            const LookRun full = ReadWithLook(fullRoot.path(), false, c.bytes, unknown);
            // The envelope has to end beside its data file. The names stand in sorted order, as
            // LookRun's list does.
            const QStringList where{QLatin1String(folder) + QStringLiteral("F.EDI"),
                                    QLatin1String(folder) + QStringLiteral("F.msg")};
            EXPECT_EQ(looked.where, where) << name;
            EXPECT_EQ(full.where, where) << name;
            EXPECT_EQ(looked.files, 1) << name;
            EXPECT_EQ(full.files, 1) << name;
            EXPECT_EQ(looked.messages, messages) << name;
            EXPECT_EQ(full.messages, messages) << name;
            const QStringList lines = ReadLines(looked, lookRoot.path());
            // A user must not be able to tell from the reports which way the file took.
            EXPECT_EQ(lines, ReadLines(full, fullRoot.path())) << name;
            if (!c.line.isEmpty()) {
                EXPECT_TRUE(lines.contains(c.line)) << name << "\n" << lines.join(u'\n').toStdString();
            }
            int moves = 0;
            bool throughWork = false;
            for (const QString &line : looked.lines) {
                if (line.contains(QLatin1String("Verplaatst naar"))) {
                    ++moves;
                    // One move into or out of the work folder is enough, and the flag stays set
                    // after it.
                    throughWork = throughWork || line.contains(QLatin1String("/.werk-"));
                }
            }
            // Holds in both directions: a file the look can settle never enters the work folder,
            // and one it cannot settle has to.
            EXPECT_EQ(throughWork, !c.seen) << name;
            if (c.seen) {
                EXPECT_EQ(looked.calls, 0) << name;
                // Nothing moved but what went to the other messages' folder.
                EXPECT_EQ(moves, unknown == Unknown::Elsewhere ? 2 : 0) << name;
            }
        }
    }
}

// With "+T+" another message type is an error of the file's reading: every
// file is read as it was, and the error is reported at its level.
TEST(ReaderLookTest, WithTheTypeOptionEveryFileIsReadThroughTheWorkFolder)
{
    TInteractionScope<TScriptedInteraction> interaction;
    QTemporaryDir root;
    const LookRun run = ReadWithLook(root.path(), true,
                                     "UNB+UNOA:2+S+R'UNH+1+ORDERS:D:96A:UN:DF0220'UNT+2+1'UNZ+1'",
                                     Unknown::SameFolder, QStringLiteral("+L+T+"));
    // The look is switched on, but with this option it may not settle the file, so ProcessMessage
    // sees the order.
    EXPECT_EQ(run.calls, 1);
    // Though read in full, the file and its envelope are back where they lay.
    EXPECT_EQ(run.where, (QStringList{QStringLiteral("F.EDI"), QStringLiteral("F.msg")}));
    EXPECT_TRUE(ReadLines(run, root.path())
                    .contains(QStringLiteral("1 Ongeldig Bericht-Type (ORDERS) in Bestand  <root>/In/F.EDI")));
}

TEST(InterchangeHeaderTest, DateAndTimeOfBothSyntaxVersions)
{
    QTemporaryDir dir;
    TInteractionScope<TScriptedInteraction> interaction;
    struct Case {
        QByteArray unb;
        QString date;
        QString time;
        bool test;
    };
    const Case cases[] = {
        {"UNB+UNOA:2+S:14+R:14+260115:1030+REF++++++1'", QStringLiteral("15-01-26"), QStringLiteral("10:30"), true},
        {"UNB+UNOC:4+S+R+20260115:1030+REF'", QString(), QStringLiteral("10:30"), false},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("h.edi"));
        QFile out(path);
        // Both cases use the same path, so the text of the one before has to be cut off.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.unb);
        // Closed before it is read, as the bytes could otherwise still be in the buffer.
        out.close();
        bool ok = false;
        TAlgEdiFile file(nullptr, ok, -1, QString());
        ASSERT_TRUE(file.Open(path, false, false));
        // The plain base class without a worker or options is enough, since parsing the header
        // involves no message handling and no moves.
        TEdiInlezer reader(nullptr, nullptr, -1, QString(), QString(), nullptr, ok);
        TAlgIchHdr header;
        EXPECT_TRUE(reader.ParseInterchangeHeader(file, header));
        EXPECT_EQ(header.SenderId, QStringLiteral("S"));
        EXPECT_EQ(header.ControlReference, QStringLiteral("REF"));
        EXPECT_EQ(header.PreparationDate, c.date);
        EXPECT_EQ(header.PreparationTime, c.time);
        EXPECT_EQ(header.TestIndicator, c.test);
    }
}

TEST(EdiDateTimeTextTest, Qualifiers)
{
    // The last argument is the width of the result and so decides the year: 8 gives "26" and 10
    // gives "2026".
    EXPECT_EQ(EdiDateText(QStringLiteral("20260115"), QStringLiteral("102"), 8), QStringLiteral("15-01-26"));
    EXPECT_EQ(EdiDateText(QStringLiteral("20260115"), QStringLiteral("102"), 10), QStringLiteral("15-01-2026"));
    // With 203 the value goes on with a time, which the date leaves out.
    EXPECT_EQ(EdiDateText(QStringLiteral("202601151030"), QStringLiteral("203"), 10), QStringLiteral("15-01-2026"));
    // For a week the width counts from the right: the last three characters of "2026W03" are
    // "W03", and the shorter "26" below stays whole.
    EXPECT_EQ(EdiDateText(QStringLiteral("2026W03"), QStringLiteral("616"), 3), QStringLiteral("W03"));
    EXPECT_EQ(EdiDateText(QStringLiteral("26"), QStringLiteral("616"), 3), QStringLiteral("26"));
    // A value shorter than its format: the parts it has.
    EXPECT_EQ(EdiDateText(QStringLiteral("202601"), QStringLiteral("102"), 8), QStringLiteral("-01-26"));
    // Cut by position from the left: 2026, 01 and the single digit 1, which is not filled up to
    // two.
    EXPECT_EQ(EdiDateText(QStringLiteral("2026011"), QStringLiteral("102"), 10), QStringLiteral("1-01-2026"));
    // Even the year is half there; the dashes for the missing day and month remain.
    EXPECT_EQ(EdiDateText(QStringLiteral("20"), QStringLiteral("102"), 10), QStringLiteral("--20"));
    EXPECT_EQ(EdiDateText(QString(), QStringLiteral("203"), 8), QStringLiteral("--"));
    // The same date again, at both widths.
    EXPECT_EQ(EdiDateText(QStringLiteral("20260115"), QStringLiteral("102"), 8), QStringLiteral("15-01-26"));
    EXPECT_EQ(EdiDateText(QStringLiteral("20260115"), QStringLiteral("102"), 10), QStringLiteral("15-01-2026"));
    // The value has no seconds, so width 8 fills in "00" and width 5 leaves them off.
    EXPECT_EQ(EdiTimeText(QStringLiteral("202601151030"), QStringLiteral("203"), 8), QStringLiteral("10:30:00"));
    EXPECT_EQ(EdiTimeText(QStringLiteral("202601151030"), QStringLiteral("203"), 5), QStringLiteral("10:30"));
    EXPECT_EQ(EdiTimeText(QStringLiteral("103045"), QStringLiteral("402"), 8), QStringLiteral("10:30:45"));
    // 102 is a date without a time, so the result is empty although the digits would make a good
    // time.
    EXPECT_EQ(EdiTimeText(QStringLiteral("103045"), QStringLiteral("102"), 8), QString());
}

} // namespace
