/*
 * Exercises the file, path, shell and log routines against real files in a temporary folder and
 * compares the results, mostly byte for byte. Several routines depend on settings shared by the
 * whole process: the message handler, environment variables, the opener program, the log path and
 * the clock. A test or fixture replaces such a setting before the call and puts it back or clears
 * it afterwards, so that order must be kept. The shell tests start small scripts that write down
 * what they received, and then poll for that output.
 */
#include "core/general/file_functions.h"

#include "core/general/date_functions.h"
#include "platform/os/log_directory.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"

#include "testing/data_directory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using plonix::testing::TempDataDirectory;

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened, so a comparison with
// non-empty bytes also proves that the file exists.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the interpreter line before the body and sets the owner's execute right, without which the
// file could not be started directly as a program. The path returned is the one given by
// WriteFile.
QString MakeScript(const TempDataDirectory &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.WriteFile(name, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A started program runs on its own, so its output is polled every 10 ms for about 5 seconds. The
// closing newline marks the output as complete; a script used with this must therefore end its
// text with one. Empty bytes mean that the time ran out.
QByteArray WaitForLine(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        const QByteArray bytes = ReadBytes(path);
        if (bytes.endsWith('\n'))
            return bytes;
        QThread::msleep(10);
    }
    return QByteArray();
}

// Collects what the move and copy routines report.
class CapturedMessages {
public:
    // The handler holds a pointer to this object, so it must be taken away before the object goes.
    // The setter returns the handler it replaces, which the destructor puts back; nested captures
    // would thus unwind in order.
    CapturedMessages()
    {
        m_previous = SetFileMessageHandler([this](const QString &message) { m_messages << message; });
    }
    ~CapturedMessages() { SetFileMessageHandler(m_previous); }
    const QStringList &Messages() const { return m_messages; }

private:
    FileMessageHandler m_previous;
    QStringList m_messages;
};

// --- Text files ----------------------------------------------------------------

TEST(TextFiles, SaveAppendAndLoad)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("Envelop.TXT"));
    EXPECT_TRUE(SaveTextToFile(path, QStringLiteral("[recipient]"), true)) << "append to a missing file creates it";
    EXPECT_TRUE(AppendLineToFile(path, QStringLiteral("x"), true));
    // The first call writes the text without a line end and the second adds its own CR LF, so both
    // texts share one line.
    EXPECT_EQ(ReadBytes(path), QByteArray("[recipient]x\r\n"));
    // Through the path rule: the file found in another spelling is replaced.
    EXPECT_TRUE(SaveTextToFile(dir.DataDir() + QStringLiteral("envelop.txt"), QString::fromUtf8("één"), false));
    // The last argument false replaces the content instead of appending to it. The text is written
    // as UTF-8 when no encoding is given: é takes the two bytes C3 A9.
    EXPECT_EQ(ReadBytes(path), QByteArray("\xC3\xA9\xC3\xA9n"));
    EXPECT_EQ(QDir(dir.DataDir()).entryList(QDir::Files), QStringList{QStringLiteral("Envelop.TXT")});
    EXPECT_EQ(LoadTextFromFile(path), QString::fromUtf8("één"));

    EXPECT_TRUE(AppendLineToFile(path, QString::fromUtf8("Kopiëren €"), false, FileTextEncoding::Windows1252));
    // In Windows-1252 ë is the single byte EB and the euro sign is 80. EB followed by the letter r
    // cannot be UTF-8, which is what makes the load below take the other encoding.
    EXPECT_EQ(ReadBytes(path), QByteArray("Kopi\xEBren \x80\r\n"));
    EXPECT_EQ(LoadTextFromFile(path), QString::fromUtf8("Kopiëren €\r\n")) << "invalid UTF-8 read as Windows-1252";

    // A missing file reads as empty text and throws nothing, unlike a folder, which is tested in
    // WriteErrorsReachTheCaller.
    EXPECT_EQ(LoadTextFromFile(dir.FilePath(QStringLiteral("missing.txt"))), QString());
    // The 10001 characters fill two blocks of 4096 and part of a third. The different last letter
    // shows that the tail arrives in its place.
    const QString big = QString(10000, QLatin1Char('a')) + QStringLiteral("b");
    EXPECT_TRUE(SaveTextToFile(path, big, false));
    EXPECT_EQ(LoadTextFromFile(path), big) << "more than one 4096-byte block";
}

TEST(TextFiles, WriteErrorsReachTheCaller)
{
    TempDataDirectory dir;
    const QString inMissingFolder = dir.FilePath(QStringLiteral("no/such/folder/a.txt"));
    // The exception is caught by hand because its text is checked too. Only the start is compared,
    // so whatever follows the path in the message is left free.
    try {
        SaveTextToFile(inMissingFolder, QStringLiteral("x"), false);
        FAIL() << "no error";
    } catch (const EFileAccessError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Kan het bestand '%1' niet aanmaken").arg(inMissingFolder)))
            << error.Message().toStdString();
    }
    // A folder exists but cannot be opened as a file, so both reading and appending must throw.
    const QString folder = dir.FilePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    EXPECT_THROW(LoadTextFromFile(folder), EFileAccessError);
    EXPECT_THROW(AppendLineToFile(folder, QStringLiteral("x"), true), EFileAccessError);
}

TEST(TextFiles, StreamsCountTheBytesWritten)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The result counts bytes, not characters: é is 2 bytes in UTF-8, while in Windows-1252 it is
    // 1 byte plus 2 for CR LF, which makes 3. An empty text writes nothing.
    EXPECT_EQ(WriteStreamText(buffer, QString::fromUtf8("é")), 2);
    EXPECT_EQ(WriteStreamLine(buffer, QString::fromUtf8("é"), FileTextEncoding::Windows1252), 3);
    EXPECT_EQ(WriteStreamText(buffer, QString()), 0);
    EXPECT_EQ(buffer.data(), QByteArray("\xC3\xA9\xE9\r\n"));
}

TEST(PrettyPrintXmlFile, IndentsAndKeepsTheDeclaration)
{
    TempDataDirectory dir;
    // The input stands on one line and holds a comment, a namespace prefix, an empty element, a
    // CDATA section and the byte E9, which is é in ISO-8859-1.
    const QString path = dir.WriteFile(
        QStringLiteral("order.xml"),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"
        "<fec:Order xmlns:fec=\"urn:fec\"><!-- kop --><fec:Line nr=\"1\">Ros\xE9</fec:Line>"
        "<fec:Empty/><Data><![CDATA[a<b]]></Data></fec:Order>");
    ASSERT_TRUE(PrettyPrintXmlFile(path));
    // Each level is indented by two spaces, but an element that holds only text or CDATA stays on
    // one line, so no white space is added to its content. E9 is still one byte: the result is
    // written in the declared encoding and not turned into UTF-8.
    EXPECT_EQ(ReadBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
                                          "<fec:Order xmlns:fec=\"urn:fec\">\n"
                                          "  <!-- kop -->\n"
                                          "  <fec:Line nr=\"1\">Ros\xE9</fec:Line>\n"
                                          "  <fec:Empty/>\n"
                                          "  <Data><![CDATA[a<b]]></Data>\n"
                                          "</fec:Order>\n"));

    // The end tags do not match, so parsing fails. The file must then keep its bytes, which means
    // nothing may be written before the whole input has been read.
    const QByteArray broken("<a><b></a>");
    const QString bad = dir.WriteFile(QStringLiteral("bad.xml"), broken);
    EXPECT_FALSE(PrettyPrintXmlFile(bad));
    EXPECT_EQ(ReadBytes(bad), broken) << "left untouched";
    EXPECT_FALSE(PrettyPrintXmlFile(dir.FilePath(QStringLiteral("missing.xml"))));
}

// --- Moving and copying --------------------------------------------------------

struct MoveCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    const char *sourceLabel;
    const char *targetLabel;
    bool sourceExists;
    bool targetFolderExists;
    const char *message;  // with %1 the source and %2 the target; nullptr: success
};

class MoveFile : public ::testing::TestWithParam<MoveCase> { };

TEST_P(MoveFile, MovesOrReportsInTheProgramsWords)
{
    const MoveCase &c = GetParam();
    TempDataDirectory dir;
    const QString source = dir.FilePath(QStringLiteral("In/ORDER.EDI"));
    // With targetFolderExists false the target lies in a folder that is never made, which is what
    // causes the failure.
    const QString target = dir.FilePath(c.targetFolderExists ? QStringLiteral("Verwerkt/ORDER.EDI")
                                                             : QStringLiteral("Missing/ORDER.EDI"));
    QDir().mkpath(dir.FilePath(QStringLiteral("In")));
    QDir().mkpath(dir.FilePath(QStringLiteral("Verwerkt")));
    if (c.sourceExists)
        dir.WriteFile(QStringLiteral("In/ORDER.EDI"), "new");
    // An older file waits in Verwerkt in all cases: a successful move has to replace it and a
    // failed one has to leave it alone.
    dir.WriteFile(QStringLiteral("Verwerkt/ORDER.EDI"), "old");

    CapturedMessages captured;
    const bool moved
        = MoveFileWithMessage(QString::fromUtf8(c.sourceLabel), source, QString::fromUtf8(c.targetLabel), target);
    // No expected message means the move must succeed: silent, with the source gone and its
    // content at the target.
    if (!c.message) {
        EXPECT_TRUE(moved);
        EXPECT_TRUE(captured.Messages().isEmpty());
        EXPECT_FALSE(QFile::exists(source));
        EXPECT_EQ(ReadBytes(target), QByteArray("new"));
        return;
    }
    EXPECT_FALSE(moved);
    // Comparing whole lists also proves that the failure was reported exactly once.
    EXPECT_EQ(captured.Messages(), QStringList{QString::fromUtf8(c.message).arg(source, target)});
    if (c.sourceExists) {
        EXPECT_EQ(ReadBytes(source), QByteArray("new")) << "a failed move keeps the source";
    }
    EXPECT_EQ(ReadBytes(dir.FilePath(QStringLiteral("Verwerkt/ORDER.EDI"))), QByteArray("old"));
}

// A label stands between double spaces before its path. A label that is empty or only spaces
// disappears together with its spaces, so "  " and "" give "Kan  %1  Niet Verplaatsen naar  %2"
// and no wider gap.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveFile,
    ::testing::Values(MoveCase{"ReplacesTheTarget", "Bericht", "Map", true, true, nullptr},
                      MoveCase{"MissingSourceWithLabels", "Bericht", "Map", false, true,
                               "Kan  Bericht  %1  Niet Verplaatsen naar  Map  %2"},
                      MoveCase{"BlankLabelsLeftOut", "  ", "", false, true, "Kan  %1  Niet Verplaatsen naar  %2"},
                      MoveCase{"MissingTargetFolder", "", "Doel", true, false,
                               "Kan  %1  Niet Verplaatsen naar  Doel  %2"}),
    [](const ::testing::TestParamInfo<MoveCase> &param) { return std::string(param.param.name); });

TEST(MoveFileWithMessage, OntoItselfLosesNothing)
{
    // Deleting the target first, as the old routine did, deleted the file
    // itself when source and target were one file.
    TempDataDirectory dir;
    const QString path = dir.WriteFile(QStringLiteral("Verwerkt/ORDER.EDI"), "keep");
    CapturedMessages captured;
    // The target is the same file spelled in another case. The two texts differ, so comparing them
    // as written would not reveal that they are one file; the call still succeeds and reports
    // nothing.
    EXPECT_TRUE(MoveFileWithMessage(QString(), path, QString(), dir.DataDir() + QStringLiteral("VERWERKT/order.edi")));
    EXPECT_EQ(ReadBytes(path), QByteArray("keep"));
    EXPECT_TRUE(captured.Messages().isEmpty());
}

TEST(CopyFileWithMessage, CopiesWholeOrReports)
{
    TempDataDirectory dir;
    const QString source = dir.WriteFile(QStringLiteral("a.dbf"), "data");
    const QString target = dir.WriteFile(QStringLiteral("Backup/a.dbf"), "older");
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    {
        // The time can only be set on an open file, and the block closes it again before the copy
        // starts. A stamp three days back cannot be confused with the time of the copying itself.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    CapturedMessages captured;
    // The source is named as A.DBF while the disk has a.dbf, and the target already exists: the
    // name is matched without regard to case and the older content is replaced.
    EXPECT_TRUE(CopyFileWithMessage(dir.DataDir() + QStringLiteral("A.DBF"), target));
    EXPECT_EQ(ReadBytes(target), QByteArray("data"));
    // Compared in whole seconds, so a finer part of the time that gets lost on the way does not
    // matter.
    EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
    EXPECT_TRUE(captured.Messages().isEmpty());

    const QString missing = dir.FilePath(QStringLiteral("b.dbf"));
    EXPECT_FALSE(CopyFileWithMessage(missing, target));
    EXPECT_FALSE(CopyFileWithMessage(source, dir.FilePath(QStringLiteral("none/a.dbf"))));
    // One message for each failed copy, in the order of the calls: first the missing source, then
    // the missing target folder. The existing target must survive the first failure.
    EXPECT_EQ(captured.Messages(),
              (QStringList{QString::fromUtf8("Kan  %1  Niet Kopiëren naar  %2").arg(missing, target),
                           QString::fromUtf8("Kan  %1  Niet Kopiëren naar  %2")
                               .arg(source, dir.FilePath(QStringLiteral("none/a.dbf")))}));
    EXPECT_EQ(ReadBytes(target), QByteArray("data"));
}

TEST(FileOperations, RemoveAndCreateWithOwnName)
{
    TempDataDirectory dir;
    const QString path = dir.WriteFile(QStringLiteral("Lock.TXT"), "x");
    // The file is found although the case differs. Once it is gone a second removal returns false,
    // and a folder is refused even though it exists.
    EXPECT_TRUE(RemoveFile(dir.DataDir() + QStringLiteral("LOCK.txt")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(RemoveFile(path));
    EXPECT_FALSE(RemoveFile(dir.DataDir())) << "not a folder";

    EXPECT_TRUE(CreateFileWithOwnName(path));
    // The new file holds its own full path as UTF-8 text.
    EXPECT_EQ(ReadBytes(path), path.toUtf8());
    EXPECT_FALSE(CreateFileWithOwnName(dir.FilePath(QStringLiteral("none/x.txt"))));
}

TEST(ListFilesByExtension, ExtensionsInTurnIgnoringCase)
{
    TempDataDirectory dir;
    for (const char *name : {"ORDER.DBF", "artikel.dbf", "ORDER.MDX", "notes.txt", ".verborgen.dbf", "LEESMIJ"})
        dir.WriteFile(QString::fromUtf8(name), "x");
    // A folder whose name ends in .dbf shows whether the extension alone decides or the kind of
    // entry as well.
    QDir().mkpath(dir.FilePath(QStringLiteral("Oud.dbf")));
    // Without the write right this file must be listed with the read-only attribute further down.
    QFile::setPermissions(dir.FilePath(QStringLiteral("ORDER.MDX")), QFile::ReadOwner);

    // The results follow the extensions in the order asked, and within one extension the names are
    // sorted without regard to case. "d?f,t*" therefore puts notes.txt after the dbf files,
    // although it sorts before ORDER.DBF. An empty text takes all files, also those without an
    // extension, and a space after the comma is ignored.
    const struct {
        const char *extensions;
        bool folders;
        QStringList expected;
    } cases[] = {
        {"", false,
         {QStringLiteral(".verborgen.dbf"), QStringLiteral("artikel.dbf"), QStringLiteral("LEESMIJ"),
          QStringLiteral("notes.txt"), QStringLiteral("ORDER.DBF"), QStringLiteral("ORDER.MDX")}},
        {"dbf, mdx", false,
         {QStringLiteral(".verborgen.dbf"), QStringLiteral("artikel.dbf"), QStringLiteral("ORDER.DBF"),
          QStringLiteral("ORDER.MDX")}},
        {"DBF", true,
         {QStringLiteral(".verborgen.dbf"), QStringLiteral("artikel.dbf"), QStringLiteral("ORDER.DBF"),
          QStringLiteral("Oud.dbf")}},
        {"d?f,t*", false,
         {QStringLiteral(".verborgen.dbf"), QStringLiteral("artikel.dbf"), QStringLiteral("ORDER.DBF"),
          QStringLiteral("notes.txt")}},
        {"xls", false, {}},
    };
    for (const auto &c : cases) {
        // The list starts with a stale entry because the call must empty it first. That shows best
        // with "xls", where nothing matches: the result is true with an empty list.
        QStringList list{QStringLiteral("stale")};
        // The whole path is put in capitals and then the root is put back as it was, so only the
        // part below the root is spelled differently from the disk.
        EXPECT_TRUE(ListFilesByExtension(dir.DataDir().toUpper().replace(dir.Root().toUpper(), dir.Root()),
                                         QString::fromUtf8(c.extensions), c.folders, list))
            << c.extensions;
        EXPECT_EQ(list, c.expected) << c.extensions;
    }

    QStringList list;
    QList<quint32> attributes;
    // Entry i of the attributes belongs to entry i of the list. The mdx file comes first because
    // its extension is asked first; then follow .verborgen.dbf, artikel.dbf, ORDER.DBF and, at
    // index 4, the folder Oud.dbf.
    ASSERT_TRUE(ListFilesByExtension(dir.DataDir(), QStringLiteral("mdx,dbf"), true, list, &attributes));
    ASSERT_EQ(attributes.size(), list.size());
    EXPECT_EQ(list.at(0), QStringLiteral("ORDER.MDX"));
    EXPECT_EQ(attributes.at(0), 0x01u) << "read-only";
    EXPECT_EQ(attributes.at(1), 0x02u) << ".verborgen.dbf is hidden";
    EXPECT_EQ(list.at(4), QStringLiteral("Oud.dbf"));
    EXPECT_EQ(attributes.at(4), 0x10u) << "a folder";

    // A folder that does not exist gives false, and the stale entry must be gone then as well.
    list = QStringList{QStringLiteral("stale")};
    EXPECT_FALSE(ListFilesByExtension(dir.FilePath(QStringLiteral("none/")), QString(), false, list));
    EXPECT_TRUE(list.isEmpty());
}

// The kind of an entry comes with the listing; a link counts as what it
// leads to, and one that leads nowhere as a file.
TEST(ListFilesByExtension, ALinkCountsAsWhatItLeadsTo)
{
    TempDataDirectory dir;
    dir.WriteFile(QStringLiteral("echt.edi"), "x");
    QDir().mkpath(dir.FilePath(QStringLiteral("map")));
    const struct {
        const char *link;
        const char *target;
    } links[] = {
        {"naar-bestand.edi", "echt.edi"},
        {"naar-map.edi", "map"},
        {"nergens.edi", "weg.edi"},
    };
    // The targets are relative, so they are resolved from the folder that holds the link. weg.edi
    // is never made, which leaves nergens.edi leading nowhere.
    for (const auto &l : links)
        ASSERT_TRUE(QFile::link(QString::fromUtf8(l.target), dir.FilePath(QString::fromUtf8(l.link)))) << l.link;
    // The link to a folder appears only when folders are asked for, while the dangling link is in
    // both results.
    const struct {
        bool folders;
        QStringList expected;
    } cases[] = {
        {false, {QStringLiteral("echt.edi"), QStringLiteral("naar-bestand.edi"), QStringLiteral("nergens.edi")}},
        {true,
         {QStringLiteral("echt.edi"), QStringLiteral("map"), QStringLiteral("naar-bestand.edi"),
          QStringLiteral("naar-map.edi"), QStringLiteral("nergens.edi")}},
    };
    for (const auto &c : cases) {
        QStringList list;
        ASSERT_TRUE(ListFilesByExtension(dir.DataDir(), QString(), c.folders, list));
        EXPECT_EQ(list, c.expected) << (c.folders ? "with folders" : "files only");
    }
}

TEST(TempFiles, PrefixRuleAndUniqueEmptyFiles)
{
    TempDataDirectory dir;
    const QString tmp = dir.Root() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    // TMPDIR holds for the whole process, so its value is kept here and put back at the end.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    EXPECT_EQ(GetTempDirectory(), tmp + QLatin1Char('/'));
    // The files are made in the user's own folder (0700) inside it, never in
    // the shared folder where another account could plant "<base>.pdf" or
    // "<base>.DBF" as a link beside a guessed name.
    const QString own = plonix::os::PrivateTempDirectory() + QLatin1Char('/');
    // An empty private folder would leave just the added slash, so this check catches a failure to
    // make one.
    ASSERT_NE(own, QStringLiteral("/"));
    ASSERT_NE(own, tmp + QLatin1Char('/'));
    // The private folder must lie directly in tmp. Resolved paths are compared, so a link
    // somewhere in the path makes no difference.
    EXPECT_EQ(QFileInfo(own).canonicalPath(), QFileInfo(tmp).canonicalFilePath());
    EXPECT_EQ(QFile::permissions(own) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    // The lead is the first three characters of the prefix, with spaces turned into zeros and a
    // short prefix filled up with zeros. "ab c" is cut to "ab " and becomes "ab0"; an empty prefix
    // gives "000". The remaining four of the seven characters make the name unique.
    const struct {
        const char *prefix;
        const char *lead;
    } cases[] = {{"AB", "AB0"}, {"ABCDE", "ABC"}, {"RSL", "RSL"}, {"A  ", "A00"}, {"", "000"}, {"ab c", "ab0"}};
    for (const auto &c : cases) {
        QString folder, base, full;
        ASSERT_TRUE(MakeTempFileName(QString::fromUtf8(c.prefix), folder, base, full)) << c.prefix;
        EXPECT_EQ(folder, own);
        EXPECT_TRUE(base.startsWith(QString::fromUtf8(c.lead))) << base.toStdString();
        EXPECT_EQ(base.size(), 7);
        EXPECT_EQ(full, folder + base + QStringLiteral(".tmp"));
        EXPECT_TRUE(QFileInfo(full).isFile());
        EXPECT_EQ(QFileInfo(full).size(), 0);
    }
    // The same prefix twice in a row must give two names; each call leaves its file on disk, so
    // the first name is already taken.
    QString f1, b1, n1, f2, b2, n2;
    ASSERT_TRUE(MakeTempFileName(QStringLiteral("SRT"), f1, b1, n1));
    ASSERT_TRUE(MakeTempFileName(QStringLiteral("SRT"), f2, b2, n2));
    EXPECT_NE(n1, n2);

    // An unset variable reads as empty, so it is removed again and not set to an empty value.
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

TEST(PathTexts, NamesParentsAndDelimiters)
{
    // Both slash and backslash count as separators. Only the last extension is dropped, so
    // bericht.edi.txt gives bericht.edi. A delimiter is added only if neither kind is at the end,
    // it is always a forward slash, also from IncludeTrailingBackslash, and an empty path stays
    // empty.
    const struct {
        const char *path;
        const char *base;
        const char *withDelimiter;
    } cases[] = {
        {"/srv/K/ORDER.DBF", "ORDER", "/srv/K/ORDER.DBF/"},
        {"Edi\\Data\\bericht.edi.txt", "bericht.edi", "Edi\\Data\\bericht.edi.txt/"},
        {"/srv/K/Data/", "", "/srv/K/Data/"},
        {"LEESMIJ", "LEESMIJ", "LEESMIJ/"},
        {"Edi\\", "", "Edi\\"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(FileBaseName(path), QString::fromUtf8(c.base)) << c.path;
        EXPECT_EQ(IncludeTrailingPathDelimiter(path), QString::fromUtf8(c.withDelimiter)) << c.path;
        EXPECT_EQ(IncludeTrailingBackslash(path), QString::fromUtf8(c.withDelimiter)) << c.path;
    }
    // A delimiter at the end does not count as a level, so Data is dropped and not just the slash.
    // Backslashes come back as slashes, the root is its own parent, and a relative path is first
    // completed with the current folder.
    EXPECT_EQ(ParentDirectory(QStringLiteral("/K/Bedrijf/Data/")), QStringLiteral("/K/Bedrijf"));
    EXPECT_EQ(ParentDirectory(QStringLiteral("/K/Bedrijf")), QStringLiteral("/K"));
    EXPECT_EQ(ParentDirectory(QStringLiteral("\\K\\Bedrijf\\Data\\")), QStringLiteral("/K/Bedrijf"));
    EXPECT_EQ(ParentDirectory(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(ParentDirectory(QStringLiteral("sub/dir")), QDir::currentPath() + QStringLiteral("/sub"));
}

// A name from a record joined to a folder reaches only that folder's files.
TEST(BareFileInFolder, OnlyBareNamesOfTheFolderItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/zend");
    QDir().mkpath(folder);
    // buiten.EDI really exists beside the folder, so "../buiten.EDI" would reach a file if the
    // name were simply joined. The empty result must come from the check on the name.
    for (const QString &path : {folder + QStringLiteral("/AB000001.EDI"), dir.path() + QStringLiteral("/buiten.EDI")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The two answers differ for AB000002.EDI: the name is acceptable but there is no such file.
    // The lower-case row shows that the file is found in any case, and the backslash row that this
    // separator is refused on Linux too.
    const struct {
        const char *name;
        bool bare;
        bool found;
    } cases[] = {
        {"AB000001.EDI", true, true},
        {"ab000001.edi", true, true},
        {"AB000002.EDI", true, false},
        {"../buiten.EDI", false, false},
        {"..\\buiten.EDI", false, false},
        {"sub/AB000001.EDI", false, false},
        {"..", false, false},
        {".", false, false},
        {"   ", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsBareFileName(name), c.bare) << c.name;
        EXPECT_EQ(!BareFileInFolder(folder, name).isEmpty(), c.found) << c.name;
    }
    const QString absolute = dir.path() + QStringLiteral("/buiten.EDI");
    EXPECT_FALSE(IsBareFileName(absolute));
    // An absolute path to an existing file is refused as well, and without a folder even a good
    // name finds nothing.
    EXPECT_TRUE(BareFileInFolder(folder, absolute).isEmpty());
    EXPECT_TRUE(BareFileInFolder(QString(), QStringLiteral("AB000001.EDI")).isEmpty());
}

TEST(SystemTexts, FoldersUserAndVersion)
{
    EXPECT_TRUE(GetWindowsDirectory().endsWith(QLatin1Char('/')));
    EXPECT_EQ(SpecialFolderPath(20), plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Fonts));
    EXPECT_EQ(SpecialFolderPath(0x28), QDir::homePath());
    // 0x8000 | 0x28 is 0x8028, which must give the same folder as 0x28 alone.
    EXPECT_EQ(SpecialFolderPath(0x8000 | 0x28), QDir::homePath()) << "flag bits ignored";
    EXPECT_EQ(SpecialFolderPath(0x3A), QString());
    EXPECT_EQ(GetWindowsUserName(), plonix::os::UserName());
    EXPECT_FALSE(GetWindowsUserName().isEmpty());

    const auto v = plonix::os::ProgramVersion();
    // An empty path stands for the running program. The placeholders are filled in turn with
    // major, minor, release and build.
    EXPECT_EQ(FileVersionText(QString(), QStringLiteral("%d.%d.%d.%d")),
              QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build));
    // A format may use fewer than four parts. %02d pads the minor number to two digits, so 3
    // becomes 03, and %% gives one percent sign.
    EXPECT_EQ(FileVersionText(QString(), QStringLiteral("V%d-%02d 100%%")),
              QStringLiteral("V%1-%2 100%").arg(v.major).arg(v.minor, 2, 10, QLatin1Char('0')));
    TempDataDirectory dir;
    // A file that carries no version gives an empty text, not the program's own version.
    EXPECT_EQ(FileVersionText(dir.WriteFile(QStringLiteral("other.exe"), "x"), QStringLiteral("%d.%d")), QString());
}

TEST(PresenceMutex, CreatedUnderBothNames)
{
    TempDataDirectory dir;
    const QByteArray saved = qgetenv("PLONIX_LOCK_DIR");
    // Sends the lock files to the test's own folder, so that a running program and this test do
    // not meet in the same locks.
    qputenv("PLONIX_LOCK_DIR", QFile::encodeName(dir.Root() + QStringLiteral("/locks")));
    EXPECT_TRUE(CreatePresenceMutex(QStringLiteral("PlonixKwekerMutex")));
    EXPECT_TRUE(QFile::exists(dir.Root() + QStringLiteral("/locks/global/mutex-PlonixKwekerMutex.lock")));
    EXPECT_FALSE(ActivatePreviousInstance(QStringLiteral("KRW-Plonix Kweker")));
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("ORD_WIN32.exe")));
    if (saved.isEmpty())
        qunsetenv("PLONIX_LOCK_DIR");
    else
        qputenv("PLONIX_LOCK_DIR", saved);
}

// --- Shell ---------------------------------------------------------------------

TEST(ParseShellCommand, ProgramParametersAndFolder)
{
    // The program ends after a lower-case .exe or .bat, and the rest, trimmed, is the parameters.
    // "Tool.EXE /RUN" has no such ending, so the whole text is the program and its folder runs up
    // to the last slash, giving "/opt/k/Tool.EXE /". In "x.com.exe p" the split comes after .exe,
    // not after .com. A program without a separator has an empty folder.
    const struct {
        const char *command;
        const char *program;
        const char *parameters;
        const char *folder;
    } cases[] = {
        {"C:\\Prog\\Tool.exe  /RUN x", "C:\\Prog\\Tool.exe", "/RUN x", "C:\\Prog\\"},
        {"  /opt/k/run.bat a ", "/opt/k/run.bat", "a", "/opt/k/"},
        {"/opt/k/x.com.exe p", "/opt/k/x.com.exe", "p", "/opt/k/"},
        {"/opt/k/Tool.EXE /RUN", "/opt/k/Tool.EXE /RUN", "", "/opt/k/Tool.EXE /"},
        {"/data/foto/12.jpg", "/data/foto/12.jpg", "", "/data/foto/"},
        {"tool.exe", "tool.exe", "", ""},
    };
    for (const auto &c : cases) {
        const ShellCommand parsed = ParseShellCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(parsed.program, QString::fromUtf8(c.program)) << c.command;
        EXPECT_EQ(parsed.parameters, QString::fromUtf8(c.parameters)) << c.command;
        EXPECT_EQ(parsed.folder, QString::fromUtf8(c.folder)) << c.command;
    }
    const ShellCommand longOne = ParseShellCommand(QStringLiteral("a.exe ") + QString(200, QLatin1Char('p')));
    // The 120 characters after "a.exe" are the space and 119 times p; trimming removes the space,
    // so 119 remain.
    EXPECT_EQ(longOne.parameters, QString(119, QLatin1Char('p'))) << "the 120 characters after the program";
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener script writes its first argument to this file, which shows a test what would
        // have been opened. The path stands in single quotes in the script and so may not contain
        // one itself.
        m_record = m_dir.FilePath(QStringLiteral("opened.txt"));
        const QString opener = MakeScript(m_dir, QStringLiteral("opener.sh"),
                                          "printf '%s\\n' \"$1\" > '" + m_record.toUtf8() + "'\n");
        plonix::os::SetShellOpenProgram(opener);
    }
    // The opener is a setting outside the fixture; without clearing it, later tests would still
    // call this test's script.
    void TearDown() override { plonix::os::SetShellOpenProgram(QString()); }

    TempDataDirectory m_dir;
    QString m_record;
};

TEST_F(Shell, ProgramStartsDirectlyInItsFolderWithoutAShell)
{
    const QString out = m_dir.FilePath(QStringLiteral("Prog/args.txt"));
    // The script reports its working folder, the number of arguments and the first two of them,
    // separated by bars.
    MakeScript(m_dir, QStringLiteral("Prog/Tool.exe"),
               "printf '%s|%s|%s|%s\\n' \"$(pwd)\" \"$#\" \"$1\" \"$2\" > '" + out.toUtf8() + "'\n");
    const QString marker = m_dir.FilePath(QStringLiteral("injected"));
    QString error;
    // The parameters split at spaces into /RUN, x;touch and the marker path, which makes the 3
    // expected below. A shell would take the semicolon as the end of a command and run touch,
    // creating the marker.
    ASSERT_TRUE(ShellOpenCommand(nullptr, m_dir.DataDir() + QStringLiteral("PROG/tool.exe  /RUN x;touch ") + marker,
                                 &error))
        << error.toStdString();
    EXPECT_EQ(WaitForLine(out), (m_dir.DataDir() + QStringLiteral("Prog|3|/RUN|x;touch\n")).toUtf8());
    // Checked after the script's line has arrived, so the program has certainly run by then.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(Shell, DocumentsGoToTheOpenerAndWindowsPathsAreRefused)
{
    const QString photo = m_dir.WriteFile(QStringLiteral("Foto/12.JPG"), "x");
    // A document goes to the opener as a full path, spelled as on disk: foto/12.jpg is asked for
    // and Foto/12.JPG is passed on.
    ASSERT_TRUE(ShellOpenCommand(nullptr, m_dir.DataDir() + QStringLiteral("foto/12.jpg")));
    EXPECT_EQ(WaitForLine(m_record), photo.toUtf8() + "\n");

    QString error;
    EXPECT_FALSE(ShellOpenCommand(nullptr, QStringLiteral("C:\\Prog\\Tool.exe  /RUN x"), &error));
    // The message names the program without its parameters, so the command was split before the
    // path was refused.
    EXPECT_EQ(error, QStringLiteral("Het pad 'C:\\Prog\\Tool.exe' is een Windows-pad; geef een Linux-pad op."));
    EXPECT_FALSE(ShellOpenCommand(nullptr, m_dir.DataDir() + QStringLiteral("none.exe"), &error));
    EXPECT_FALSE(ShellOpenCommand(nullptr, QStringLiteral("   ")));
}

TEST_F(Shell, MailAndWebAddresses)
{
    ASSERT_TRUE(OpenMailTo(nullptr, QStringLiteral("verkoop@kwekerij.nl  ")));
    EXPECT_EQ(WaitForLine(m_record), QByteArray("mailto:verkoop@kwekerij.nl\n"));
    // Without this removal the next wait would find the first address still there and return at
    // once.
    QFile::remove(m_record);
    ASSERT_TRUE(OpenWebAddress(nullptr, QStringLiteral("www.veiling.nl/klok ")));
    EXPECT_EQ(WaitForLine(m_record), QByteArray("http://www.veiling.nl/klok\n"));

    const struct {
        const char *address;
        const char *opened;
    } cases[] = {
        {"www.veiling.nl/klok", "http://www.veiling.nl/klok"},
        {"HTTPS://Veiling.nl  ", "HTTPS://Veiling.nl"},
        {"HTTP:\\\\veiling.nl", "HTTP:\\\\veiling.nl"},
        {"ftp://ftp.veiling.nl", "ftp://ftp.veiling.nl"},
        {"/srv/docs/a.pdf", "file:///srv/docs/a.pdf"},
        {"\\\\server\\docs\\a.pdf", "file:////server/docs/a.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebAddressForShell(QString::fromUtf8(c.address)), QString::fromUtf8(c.opened)) << c.address;

    // An opener that cannot be started must make both calls return false. SetUp sets the script
    // again for a following test.
    plonix::os::SetShellOpenProgram(QStringLiteral("plonix-no-such-opener"));
    EXPECT_FALSE(OpenMailTo(nullptr, QStringLiteral("a@b.nl")));
    EXPECT_FALSE(OpenWebAddress(nullptr, QStringLiteral("www.veiling.nl")));
}

// --- Log file ------------------------------------------------------------------

class LogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log folder is not made here, so the first line written has to create it. The fixed
        // clock makes the time in the log predictable: 5 March 2024 becomes 05-03-2024.
        m_log = m_dir.Root() + QStringLiteral("/Prog/Log/PlonixKweker.log");
        SetProgramLogFilePath(m_log);
        SetClockFunction([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    }
    // The log path and the clock are shared by the whole process and would otherwise carry over
    // into other tests.
    void TearDown() override
    {
        SetProgramLogFilePath(QString());
        ResetProgramClock();
    }

    TempDataDirectory m_dir;
    QString m_log;
};

TEST_F(LogFile, LinesWithAndWithoutTimestampInANewFolder)
{
    WriteLogLine(QStringLiteral("Start batchverwerking"), true);
    WriteLogLine(QString::fromUtf8("tekst alleen é"), false);
    EXPECT_EQ(ReadBytes(m_log), QByteArray("05-03-2024 07:08:09 : Start batchverwerking\r\ntekst alleen \xC3\xA9\r\n"));
}

TEST_F(LogFile, DefaultPathIsInTheProgramsLogFolderAndFindsLogInAnyCase)
{
    // An empty path brings back the default one, undoing what SetUp chose.
    SetProgramLogFilePath(QString());
    // Beside the program, unless the run names another folder (as the test
    // main does, so nothing lands in the build folder).
    const QString program = plonix::os::ProgramLogDirectory();
    // An existing folder LOG is used as it is; otherwise the name is Log. The test must look at
    // the disk too, because either can be there.
    const QString expected = QDir(program + QStringLiteral("/LOG")).exists()
        ? program + QStringLiteral("/LOG/")
        : program + QStringLiteral("/Log/");
    EXPECT_EQ(ProgramLogFilePath(),
              expected + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".log"));

    QDir().mkpath(m_dir.Root() + QStringLiteral("/Other/LOG"));
    // The disk has LOG while the path says Log. The line must land in the existing folder and not
    // in a second one beside it.
    SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Other/Log/x.log"));
    WriteLogLine(QStringLiteral("a"), false);
    EXPECT_EQ(ReadBytes(m_dir.Root() + QStringLiteral("/Other/LOG/x.log")), QByteArray("a\r\n"));
}

TEST_F(LogFile, AtTheLimitAppendsOneByteMoreSetsTheLogAside)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_log).absolutePath()));
    {
        QFile file(m_log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing gives a file of exactly the limit without writing its content out.
        ASSERT_TRUE(file.resize(kLogFileMaximumSize));
    }
    WriteLogLine(QStringLiteral("x"), false);
    // Exactly at the limit is not yet too large, so the line is appended: x plus CR LF makes 3
    // bytes more, and no .old file appears.
    EXPECT_EQ(QFileInfo(m_log).size(), kLogFileMaximumSize + 3);
    EXPECT_FALSE(QFile::exists(m_log + QStringLiteral(".old")));

    // An older .old file is put in the way, because setting the log aside must replace it and not
    // fail on it.
    SaveTextToFile(m_log + QStringLiteral(".old"), QStringLiteral("older"), false);
    {
        QFile file(m_log);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The log was at the limit plus 3, so this shortens it to one byte over, the smallest size
        // that must be set aside.
        ASSERT_TRUE(file.resize(kLogFileMaximumSize + 1));
    }
    WriteLogLine(QStringLiteral("nieuw"), true);
    // The size is checked before writing, so the new log holds just this line and the .old file
    // keeps the full log without it.
    EXPECT_EQ(ReadBytes(m_log), QByteArray("05-03-2024 07:08:09 : nieuw\r\n"));
    EXPECT_EQ(QFileInfo(m_log + QStringLiteral(".old")).size(), kLogFileMaximumSize + 1)
        << "the full log replaced the older one";
}

TEST_F(LogFile, FolderThatCannotBeMadeIsAClearError)
{
    // A plain file stands where a folder is needed, so making Log below it fails whatever rights
    // the user has.
    const QString file = m_dir.WriteFile(QStringLiteral("plain"), "x");
    SetProgramLogFilePath(file + QStringLiteral("/Log/PlonixKweker.log"));
    try {
        WriteLogLine(QStringLiteral("x"), true);
        FAIL() << "no error";
    } catch (const EFileAccessError &error) {
        // The message names the folder that could not be made, not the log file itself.
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Kan de map '%1/Log' voor het logbestand niet aanmaken.").arg(file));
    }
    EXPECT_EQ(ReadBytes(file), QByteArray("x"));
}

}  // namespace
