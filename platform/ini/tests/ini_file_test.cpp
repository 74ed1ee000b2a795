/*
 * Checks the INI class and its free functions against real files in a temporary directory, and
 * against texts set in memory where no file is needed. Two parameterized suites cover reading, one
 * for strings and one for numbers. The other tests mostly write, then compare the file byte for
 * byte, because order, line ends and encoding are part of what is promised. Where a write is meant
 * to fail, the test calls Reload before the object goes, since the destructor would otherwise try
 * again.
 */
#include "platform/ini/ini_file.h"

#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using plonix::ini::IniFile;
using plonix::ini::ReadIniString;
using plonix::testing::TempDataDirectory;

namespace {

// A file that cannot be opened gives empty bytes, so comparisons with expected contents fail
// instead of passing unnoticed.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file as a Windows installation leaves it: CR LF, comments,
// blanks around names and values, quotes, doubles, a key before any section.
const QByteArray kSettings = "Stray=before any section\r\n"
                             "; program settings\r\n"
                             "[BestDefs]\r\n"
                             "Directory = /srv/plonix/Bedrijf/Data/ \r\n"
                             "\r\n"
                             "[  Diversen ]\r\n"
                             "# workstation\r\n"
                             "Station=3\r\n"
                             "bedryfsnr=  \"  12 \"  \r\n"
                             "Quoted='x'\r\n"
                             "HalfQuote=\"abc\r\n"
                             "Empty=\r\n"
                             "Equals=a=b\r\n"
                             "Station=99\r\n"
                             "[diversen]\r\n"
                             "Later=hidden by the first section\r\n"
                             "[BestDirs]\r\n"
                             "A=/srv/plonix/Bedrijf/Data/\r\n"
                             "E = /srv/plonix/Edi/\r\n";

// One lookup in kSettings. The expected text "<default>" means that the key must not be found,
// which keeps that outcome apart from an empty value.
struct ReadCase {
    const char *name;
    const char *section;
    const char *key;
    const char *expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(IniRead, ReadsAsTheWindowsProfileFunctions)
{
    TempDataDirectory dir;
    IniFile ini(dir.WriteFile(QStringLiteral("a.ini"), kSettings));
    ASSERT_TRUE(ini.LoadStatus().IsOk());
    const ReadCase &c = GetParam();
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
              QString::fromUtf8(c.expected));
}

// The cases follow single lines of kSettings. "Station" stands twice in one section and must give
// 3, not 99. "Later" stands under the second "[diversen]", which is never searched. "Stray" is
// asked with an empty section name, and as the text has no "[]" header nothing matches. The last
// argument turns the case name into the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(ReadCase{"TrimmedValue", "BestDefs", "Directory", "/srv/plonix/Bedrijf/Data/"},
                      ReadCase{"SectionAndKeyIgnoreCase", "DIVERSEN", "STATION", "3"},
                      ReadCase{"FirstKeyOfANameCounts", "Diversen", "Station", "3"},
                      ReadCase{"DoubleQuotesRemovedInsideKept", "diversen", "Bedryfsnr", "  12 "},
                      ReadCase{"SingleQuotesRemoved", "Diversen", "Quoted", "x"},
                      ReadCase{"UnpairedQuoteKept", "Diversen", "HalfQuote", "\"abc"},
                      ReadCase{"EmptyValueIsNotTheDefault", "Diversen", "Empty", ""},
                      ReadCase{"ValueAfterFirstEquals", "Diversen", "Equals", "a=b"},
                      ReadCase{"SecondSectionOfANameIsNotRead", "Diversen", "Later", "<default>"},
                      ReadCase{"CommentIsNoKey", "Diversen", "# workstation", "<default>"},
                      ReadCase{"KeyBeforeAnySectionIsNotRead", "", "Stray", "<default>"},
                      ReadCase{"MissingSection", "Fonts", "MutFont", "<default>"},
                      ReadCase{"BlanksAroundKeyName", "BestDirs", "E", "/srv/plonix/Edi/"}),
    [](const ::testing::TestParamInfo<ReadCase> &param) { return std::string(param.param.name); });

TEST(IniFile, ListsSectionsKeysAndValues)
{
    TempDataDirectory dir;
    IniFile ini(dir.WriteFile(QStringLiteral("a.ini"), kSettings));
    // "[  Diversen ]" and "[diversen]" count as one section, listed once in the spelling that
    // comes first.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("BestDefs"), QStringLiteral("Diversen"),
                                               QStringLiteral("BestDirs")}));
    // "Station" appears once despite its two lines, and "Later" is absent because only the first
    // section of the name is listed.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("diversen")),
              (QStringList{QStringLiteral("Station"), QStringLiteral("bedryfsnr"), QStringLiteral("Quoted"),
                           QStringLiteral("HalfQuote"), QStringLiteral("Empty"), QStringLiteral("Equals")}));
    // The entries are rebuilt, not copied from the file: "E = /srv/plonix/Edi/" comes back without
    // blanks around "=".
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("BestDirs")),
              (QStringList{QStringLiteral("A=/srv/plonix/Bedrijf/Data/"), QStringLiteral("E=/srv/plonix/Edi/")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("BESTDIRS")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Fonts")));
    // A key with an empty value exists; only its absence gives false.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Diversen"), QStringLiteral("empty")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Diversen"), QStringLiteral("Later")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Fonts")).isEmpty());
}

// One value text with the results of both typed reads. The default 7 differs from the valid
// results in the list, so a 7 shows that the text was refused.
struct NumberCase {
    const char *text;
    int integer;  // ReadInteger with default 7
    bool boolean;  // ReadBool with default true
};

class IniNumbers : public ::testing::TestWithParam<NumberCase> { };

TEST_P(IniNumbers, ReadLikeTheDelphiIniClass)
{
    IniFile ini;
    // The object has no file name, so its destructor writes nothing although SetText marks it
    // modified.
    ini.SetText(QStringLiteral("[S]\r\nK=") + QString::fromUtf8(GetParam().text) + QStringLiteral("\r\n"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), GetParam().integer) << GetParam().text;
    EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), GetParam().boolean) << GetParam().text;
}

// The values sit on the borders: 2147483647 is accepted and one more gives the default, while
// -2147483648 is still valid. That one is written as -2147483647 - 1 because 2147483648 is not an
// int. "$FFFFFFFF" wraps to -1. "0" is the only text that reads as false; refused texts fall back
// to true.
INSTANTIATE_TEST_SUITE_P(Cases, IniNumbers,
                         ::testing::Values(NumberCase{"0", 0, false}, NumberCase{"1", 1, true},
                                           NumberCase{" 42 ", 42, true}, NumberCase{"-17", -17, true},
                                           NumberCase{"+5", 5, true}, NumberCase{"0x1F", 31, true},
                                           NumberCase{"0XfF", 255, true}, NumberCase{"$10", 16, true},
                                           NumberCase{"$FFFFFFFF", -1, true}, NumberCase{"2147483647", 2147483647, true},
                                           NumberCase{"-2147483648", -2147483647 - 1, true},
                                           NumberCase{"2147483648", 7, true}, NumberCase{"12abc", 7, true},
                                           NumberCase{"true", 7, true}, NumberCase{"J", 7, true},
                                           NumberCase{"", 7, true}, NumberCase{"0x", 7, true},
                                           NumberCase{"1.5", 7, true}));

TEST(IniFile, MissingSectionReadsDefaultsForEveryType)
{
    TempDataDirectory dir;
    IniFile ini(dir.FilePath(QStringLiteral("missing.ini")));
    // A file that does not exist is no load failure, only an empty list of lines.
    EXPECT_TRUE(ini.LoadStatus().IsOk());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 12), 12);
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(IniFile, WritingKeepsOrderCommentsAndUnknownLines)
{
    TempDataDirectory dir;
    const QString path = dir.WriteFile(QStringLiteral("a.ini"),
                                       "; top comment\r\n"
                                       "[MainWindow]\r\n"
                                       "Left = 10\r\n"
                                       "garbage line\r\n"
                                       "Top=20\r\n"
                                       "; about fonts\r\n"
                                       "\r\n"
                                       "[Fonts]\r\n"
                                       "MutFont=Arial,10,Normaal\r\n");
    {
        IniFile ini(path);
        // Finds the key in spite of the other case, and keeps the name as the file spells it.
        ini.WriteString(QStringLiteral("mainwindow"), QStringLiteral("LEFT"), QStringLiteral("15"));
        // "Width" has to land behind "Top=20", the last key, and above the comment and blank line
        // that close the section.
        ini.WriteInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 800);
        // The section does not exist yet, so it goes to the end, with a blank line before it
        // because the last line is not blank.
        ini.WriteBool(QStringLiteral("Diversen"), QStringLiteral("Actief"), true);
        // Written as it stands, this value would open a second "[Fonts]" section. With each line
        // break turned into one blank it stays a single value line.
        ini.WriteString(QStringLiteral("Diversen"), QStringLiteral("Twee"), QStringLiteral("a\r\n[Fonts]\nb"));
        ASSERT_TRUE(ini.UpdateFile().IsOk());
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("; top comment\r\n"
                                          "[MainWindow]\r\n"
                                          "Left=15\r\n"
                                          "garbage line\r\n"
                                          "Top=20\r\n"
                                          "Width=800\r\n"
                                          "; about fonts\r\n"
                                          "\r\n"
                                          "[Fonts]\r\n"
                                          "MutFont=Arial,10,Normaal\r\n"
                                          "\r\n"
                                          "[Diversen]\r\n"
                                          "Actief=1\r\n"
                                          "Twee=a [Fonts] b\r\n"));
    {
        IniFile ini(path);
        ini.DeleteKey(QStringLiteral("MAINWINDOW"), QStringLiteral("top"));
        // Takes the header up to the next header, including the blank line before "[Diversen]".
        // The blank line above "[Fonts]" belongs to "[MainWindow]" and stays, so one remains.
        ini.EraseSection(QStringLiteral("fonts"));
        ASSERT_TRUE(ini.UpdateFile().IsOk());
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("; top comment\r\n"
                                          "[MainWindow]\r\n"
                                          "Left=15\r\n"
                                          "garbage line\r\n"
                                          "Width=800\r\n"
                                          "; about fonts\r\n"
                                          "\r\n"
                                          "[Diversen]\r\n"
                                          "Actief=1\r\n"
                                          "Twee=a [Fonts] b\r\n"));
    // Hidden files are listed as well, so that a leftover temporary file would show up whatever
    // its name.
    EXPECT_EQ(QDir(dir.DataDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.ini")})
        << "no temporary file is left behind";
}

TEST(IniFile, MalformedFileIsReadAndKept)
{
    TempDataDirectory dir;
    // Rows that come close to a header or key without being one: "[" and "[Open" lack the closing
    // bracket, "=no name" has no name, "]" opens nothing. "[]" and "[[Nested]]" do count as
    // headers. The bytes FF and 80 are not valid UTF-8, which sends the whole file to the
    // single-byte decoding.
    static const char kBad[] = "[\r\n[Open\r\n=no name\r\n]\r\n[Good]\r\nno equals sign\r\n\x00\x01\xff\xfe=\x80\r\n"
                               "Key=value\r\n[]\r\nEmptySection=1\r\n[[Nested]]\r\nX=1\r\n";
    // The length is given explicitly, because a plain C string would end at the NUL. The 1 taken
    // off is the terminator the compiler adds.
    QByteArray bytes(kBad, sizeof kBad - 1);  // with the NUL byte inside
    bytes += QByteArray(100000, 'x') + "\n" + "[Tail";  // a huge line and no line end at the end
    const QString path = dir.WriteFile(QStringLiteral("bad.ini"), bytes);
    IniFile ini(path);
    ASSERT_TRUE(ini.LoadStatus().IsOk());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Good"), QStringLiteral("Key"), QString()), QStringLiteral("value"));
    // "[]" is a section with an empty name, so an empty section argument finds it.
    EXPECT_EQ(ini.ReadString(QStringLiteral(""), QStringLiteral("EmptySection"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("[Nested]"), QStringLiteral("X"), QString()), QStringLiteral("1"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Open")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Good"), QStringLiteral("no equals sign")));
    ini.WriteString(QStringLiteral("Good"), QStringLiteral("New"), QStringLiteral("1"));
    ASSERT_TRUE(ini.UpdateFile().IsOk());
    // Can be read as UTF-8 now, since UpdateFile wrote it that way whatever the encoding was
    // before.
    const QString text = QString::fromUtf8(ReadBytes(path));
    EXPECT_TRUE(text.contains(QLatin1String("\r\n[Open\r\n=no name\r\n]\r\n[Good]\r\nno equals sign\r\n")));
    // "New" goes behind "Key", the last key of "[Good]", and before the next header.
    EXPECT_TRUE(text.contains(QLatin1String("Key=value\r\nNew=1\r\n[]")));
    // "[Tail" had no line end; writing gives one to each line, and CR LF because the text
    // contained it elsewhere.
    EXPECT_TRUE(text.endsWith(QLatin1String("[Tail\r\n")));
}

TEST(IniFile, ReadsWindows1252AndUtf16AndWritesUtf8)
{
    TempDataDirectory dir;
    // EB followed by "r" is not valid UTF-8, so the file falls through to Windows-1252, where EB
    // is "ë" and 80 is "€". Under the Latin-1 fallback the 80 would not become "€", so this test
    // needs that decoder to be present.
    const QString ansi = dir.WriteFile(QStringLiteral("ansi.ini"), "[Teksten]\r\nKnop=Kopi\xEBren \x80 5\r\n");
    EXPECT_EQ(ReadIniString(ansi, QStringLiteral("Teksten"), QStringLiteral("Knop"), QString()),
              QString::fromUtf8("Kopiëren € 5"));
    ASSERT_TRUE(plonix::ini::WriteIniString(ansi, QStringLiteral("Teksten"), QStringLiteral("Nieuw"),
                                            QString::fromUtf8("één"))
                    .IsOk());
    // Adding one key converts the whole file: EB has become C3 AB and 80 has become E2 82 AC.
    EXPECT_EQ(ReadBytes(ansi), QByteArray("[Teksten]\r\nKnop=Kopi\xC3\xABren \xE2\x82\xAC 5\r\nNieuw=\xC3\xA9\xC3\xA9n\r\n"));

    const QString utf8 = dir.WriteFile(QStringLiteral("utf8.ini"), "\xEF\xBB\xBF[S]\nK=\xC3\xA9\n");
    EXPECT_EQ(ReadIniString(utf8, QStringLiteral("S"), QStringLiteral("K"), QString()), QString::fromUtf8("é"));
    ASSERT_TRUE(plonix::ini::WriteIniInteger(utf8, QStringLiteral("S"), QStringLiteral("N"), -3).IsOk());
    // The byte order mark is dropped while decoding and not written again.
    EXPECT_EQ(ReadBytes(utf8), QByteArray("[S]\nK=\xC3\xA9\nN=-3\n")) << "LF files stay LF";

    // Two bytes of mark and eight characters of two bytes each make 18. The size must be passed,
    // as the text is full of NUL bytes. The last line has no line end and must still be read.
    const QByteArray utf16("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xE9\0", 18);
    const QString wide = dir.WriteFile(QStringLiteral("wide.ini"), utf16);
    EXPECT_EQ(ReadIniString(wide, QStringLiteral("s"), QStringLiteral("k"), QString()), QString::fromUtf8("é"));
}

TEST(IniFile, FileNameIsResolvedIgnoringCase)
{
    TempDataDirectory dir;
    const QString real = dir.WriteFile(QStringLiteral("Programs/plonixkweker.ini"), "[Diversen]\r\nStation=4\r\n");
    // Differs from the real path in case and in the kind of separator; both have to be resolved.
    const QString asWritten = dir.DataDir() + QStringLiteral("PROGRAMS\\PlonixKweker.INI");
    EXPECT_EQ(plonix::ini::ReadIniInteger(asWritten, QStringLiteral("Diversen"), QStringLiteral("Station"), 0), 4);
    ASSERT_TRUE(plonix::ini::WriteIniBool(asWritten, QStringLiteral("Diversen"), QStringLiteral("B"), false).IsOk());
    // Exactly one file shows that the write went to the existing one and did not create a second
    // in the other spelling.
    EXPECT_EQ(QDir(dir.DataDir() + QStringLiteral("Programs")).entryList(QDir::Files),
              QStringList{QStringLiteral("plonixkweker.ini")});
    EXPECT_EQ(ReadBytes(real), QByteArray("[Diversen]\r\nStation=4\r\nB=0\r\n"));
}

TEST(IniFile, NewFileIsCreatedAndAMissingFolderIsReported)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("Drevon.ini"));
    {
        IniFile ini(path);
        // Nothing has changed yet, so this succeeds without creating the file, as the next line
        // checks.
        EXPECT_TRUE(ini.UpdateFile().IsOk()) << "nothing to write";
        EXPECT_FALSE(QFileInfo::exists(path));
        ini.WriteString(QStringLiteral("Drevon_FH"), QStringLiteral("Kweker"), QStringLiteral("1234"));
    }  // the destructor writes what was not yet written
    // A new file gets CR LF, and no blank line comes before its first section.
    EXPECT_EQ(ReadBytes(path), QByteArray("[Drevon_FH]\r\nKweker=1234\r\n"));

    // Loading succeeds, because a file in a missing folder is simply a missing file. The folder is
    // only checked when writing.
    IniFile lost(dir.FilePath(QStringLiteral("no/such/folder/x.ini")));
    lost.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    const auto status = lost.UpdateFile();
    EXPECT_FALSE(status.IsOk());
    // Looks for the words of the folder message, to tell it from a general write failure.
    EXPECT_TRUE(status.Message().contains(QLatin1String("bestaat niet"))) << status.Message().toStdString();
    lost.Reload();  // drop the change so the destructor does not try again
}

TEST(IniFile, UnreadableFileIsNeverOverwritten)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));  // a folder where the file should be
    IniFile ini(path);
    EXPECT_FALSE(ini.LoadStatus().IsOk());
    // The change is accepted in memory; it is UpdateFile that refuses, because of the failed load.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    EXPECT_FALSE(ini.UpdateFile().IsOk());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    // Fails to load again, but clears the modified flag, so the destructor does not attempt a
    // write and log a warning.
    ini.Reload();
}

TEST(IniFile, InMemoryTextRoundTrips)
{
    IniFile ini;
    ini.SetText(QStringLiteral("[Layout]\r\nKolom1=10\r\n"));
    ini.WriteInteger(QStringLiteral("Layout"), QStringLiteral("Kolom2"), 20);
    EXPECT_EQ(ini.ToText(), QStringLiteral("[Layout]\r\nKolom1=10\r\nKolom2=20\r\n"));
    // An object without a file reports failure instead of quietly keeping the change to itself.
    EXPECT_FALSE(ini.UpdateFile().IsOk()) << "no file to write to";

    // The braces matter: with round brackets this line would declare a function.
    IniFile unnamed{QString()};
    EXPECT_TRUE(unnamed.LoadStatus().IsOk());
    EXPECT_TRUE(unnamed.FileName().isEmpty());
    // An empty file name is allowed for reading and behaves like an empty file, so the default
    // comes back.
    EXPECT_EQ(plonix::ini::ReadIniString(QString(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));
}

}  // namespace
