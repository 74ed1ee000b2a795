// Finding a text in a file: overlapping partial matches, block boundaries,
// case folding of a to z only, both code pages, unreadable files; and the
// file list and dates of the search window.

#include "core/text_search_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every test gets a new temporary folder, removed with the fixture, so a file written by one case
// is never found by the next.
class TextSearchFilesTest : public ::testing::Test {
protected:
    // `file` is closed when it goes out of scope on return, so the bytes are written out before
    // the caller searches the path.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// `content` holds raw bytes and `text` is UTF-8 that the test decodes, so the same accent can be
// stored in either code page. `offset` counts bytes from 0; -1 means not found.
struct FindCase {
    const char *name;
    QByteArray content;
    const char *text;
    bool caseSensitive;
    qint64 offset;
};

// WithParamInterface adds only the parameter: the fixture already derives from ::testing::Test,
// and TestWithParam would bring in that base a second time.
class FindTextTest : public TextSearchFilesTest, public ::testing::WithParamInterface<FindCase> { };

TEST_P(FindTextTest, GivesTheFirstOffset)
{
    const FindCase &c = GetParam();
    const QString path = Write(QStringLiteral("f.txt"), c.content);
    EXPECT_EQ(FindTextInFile(QString::fromUtf8(c.text), path, c.caseSensitive), c.offset);
}

// Puts `text` at byte `at`. With blocks of 1024 bytes, "grens" at 1022 has two bytes in the first
// block and three in the second; at 1019 it ends on byte 1023, the last of the first block.
QByteArray Across(int at, const QByteArray &text)
{
    QByteArray bytes(at, 'x');
    return bytes + text + QByteArray(50, 'y');
}

// In "aab" the second "a" breaks the match begun at 0 but starts the one at 1, so a search that
// simply went on after the failing byte would miss it. An empty text gives -1, not 0.
INSTANTIATE_TEST_SUITE_P(Cases, FindTextTest,
    ::testing::Values(FindCase { "AtTheFirstByte", "zoek verder", "zoek", true, 0 },
        FindCase { "InsideAFailedPartialMatch", "aab", "ab", true, 1 },
        FindCase { "LongerOverlap", "aaab", "aab", true, 1 },
        FindCase { "NotThere", "abcabd", "abcd", true, -1 },
        FindCase { "OnlyAPrefixAtTheEnd", "xxzoe", "zoek", false, -1 },
        FindCase { "FoldedLower", "een zoek", "ZOEK", false, 4 },
        FindCase { "FoldedMixed", "Zoek", "ZOEK", false, 0 },
        FindCase { "CaseSensitiveMisses", "zoek", "ZOEK", true, -1 },
        FindCase { "AccentsAreNotFolded", "caf\xe9", "CAF\xc3\x89", false, -1 },
        FindCase { "AccentInWindows1252", "een caf\xe9!", "caf\xc3\xa9", true, 4 },
        FindCase { "AccentInUtf8", "een caf\xc3\xa9!", "caf\xc3\xa9", true, 4 },
        FindCase { "AcrossTheFirstBlockBoundary", Across(1022, "grens"), "grens", true, 1022 },
        FindCase { "JustBeforeTheBoundary", Across(1019, "grens"), "GRENS", false, 1019 },
        FindCase { "InTheSecondBlock", Across(1500, "grens"), "grens", true, 1500 },
        FindCase { "EmptyFile", "", "a", true, -1 }, FindCase { "EmptyText", "abc", "", true, -1 }),
    [](const auto &p) { return std::string(p.param.name); });

// The text must be absent, so that the whole file is read: 3000 bytes are two blocks of 1024 and a
// rest of 952. The callback gets the position reached after each block, then a closing 0.
TEST_F(TextSearchFilesTest, ProgressRunsToTheEndAndBackToZero)
{
    const QString path = Write(QStringLiteral("groot.txt"), QByteArray(3000, 'a'));
    QList<qint64> positions;
    EXPECT_EQ(FindTextInFile(u"b"_s, path, true,
                  [&](qint64 position, qint64 size) {
                      EXPECT_EQ(size, 3000);
                      positions.append(position);
                  }),
        -1);
    EXPECT_EQ(positions, (QList<qint64> { 1024, 2048, 3000, 0 }));
}

// The second path exists but is a folder, and gives the same -1 as a missing file.
TEST_F(TextSearchFilesTest, UnreadableFileIsNotFound)
{
    EXPECT_EQ(FindTextInFile(u"a"_s, m_dir.filePath(QStringLiteral("weg.txt")), true), -1);
    EXPECT_EQ(FindTextInFile(u"a"_s, m_dir.path(), true), -1);
}

// Hidden files are listed too. The order of the list is not part of the check, hence the sort.
TEST_F(TextSearchFilesTest, FileListHasNoFoldersAndDatesShowDots)
{
    EXPECT_TRUE(FolderFileNames(m_dir.path()).isEmpty());
    Write(QStringLiteral("b.edi"), "1");
    Write(QStringLiteral(".verborgen"), "2");
    QDir(m_dir.path()).mkdir(QStringLiteral("Verwerkt"));
    QStringList names = FolderFileNames(m_dir.path());
    names.sort();
    EXPECT_EQ(names, (QStringList { u".verborgen"_s, u"b.edi"_s }));

    EXPECT_EQ(FileDateText(m_dir.filePath(QStringLiteral("weg"))), u"..."_s);
    const QString stamp = FileDateText(m_dir.filePath(QStringLiteral("b.edi")));
    EXPECT_EQ(stamp,
        QFileInfo(m_dir.filePath(QStringLiteral("b.edi")))
            .lastModified()
            .toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
    // Ten characters of date, a blank and eight of time; this also rules out that both sides above
    // were equal because they were empty.
    EXPECT_EQ(stamp.size(), 19);
}

} // namespace
