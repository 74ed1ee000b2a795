/*
 * Checks the general helper procedures, the shared globals and the translation hook by their
 * results, mostly against exact expected values. The file helpers run on real files that MakeFile
 * writes into a temporary folder, so each such test starts from a known set of names, times and
 * permissions. The globals and the installed translator outlive a single test, so the tests that
 * change them put them back at the end.
 */
#include "dataforms/framework_globals.h"
#include "dataforms/general_procedures.h"
#include "dataforms/translator.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Writes a file of one byte and returns its full path. A null time, the default, leaves the
// modification time as the write set it; a valid one replaces it, which is how the tests age a
// file.
QString MakeFile(const QTemporaryDir &dir, const QString &name, const QDateTime &written = QDateTime())
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();
    if (written.isValid()) {
        // After the write, which would set the time again.
        file.open(QIODevice::ReadOnly);
        // Qt sets a file time only through an open file, hence the second open; read-only is
        // enough here and keeps the content.
        file.setFileTime(written, QFileDevice::FileModificationTime);
        file.close();
    }
    return path;
}

}  // namespace

TEST(GeneralProceduresTest, FloatsEqualHasAnExclusiveBound)
{
    // A difference of 0.00005 already counts as unequal while 0.00004 is still equal, in either
    // order of the arguments.
    EXPECT_FALSE(FloatsEqual(1.0, 1.00005));
    EXPECT_TRUE(FloatsEqual(1.0, 1.00004));
    EXPECT_TRUE(FloatsEqual(1.00004, 1.0));
    EXPECT_FALSE(FloatsEqual(-2.0, -2.0001));
}

TEST(GeneralProceduresTest, TextProcedures)
{
    EXPECT_EQ(PadLeftFixed(QStringLiteral("12"), 5, QLatin1Char('0')), QStringLiteral("00012"));
    // The width is exact, not a minimum: text that is too long loses its right end, so six digits
    // at width 5 keep the first five.
    EXPECT_EQ(PadLeftFixed(QStringLiteral("123456"), 5, QLatin1Char('0')), QStringLiteral("12345"));
    EXPECT_EQ(PadLeftFixed(QStringLiteral("abc"), 0, QLatin1Char(' ')), QString());
    EXPECT_EQ(CharRun(QLatin1Char('-'), 3), QStringLiteral("---"));
    // A negative count gives an empty string, just as a text made up of nothing but the stripped
    // character does below.
    EXPECT_EQ(CharRun(QLatin1Char('-'), -1), QString());
    EXPECT_EQ(StripLeadingChar(QLatin1Char('0'), QStringLiteral("00120")), QStringLiteral("120"));
    EXPECT_EQ(StripLeadingChar(QLatin1Char('0'), QStringLiteral("000")), QString());

    // Leading blanks are skipped and the first character after them decides. A minus sign, a point
    // or a digit counts as the start of a number, and what follows is not looked at, so "7x"
    // passes. Empty or blank text gives false.
    const struct {
        const char *text;
        bool number;
    } starts[] = {{"  -5", true}, {"  A5", false}, {".5", true}, {"", false}, {"   ", false}, {"7x", true}};
    for (const auto &c : starts) {
        EXPECT_EQ(StartsWithNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    }
}

TEST(GeneralProceduresTest, NumberDisplayFormat)
{
    // Two decimals are the minimum, so 0 gives the same format as 2. Each decimal above two
    // becomes an optional "#": 4 gives "0.00##". The part after the semicolon is for negative
    // values, and the prefix is repeated there in front of the minus sign.
    const struct {
        int decimals;
        const char *prefix;
        const char *format;
    } cases[] = {
        {2, "", "0.00;-0.00"},
        {0, "", "0.00;-0.00"},
        {4, "", "0.00##;-0.00##"},
        {3, "€", "€ 0.00#;€ -0.00#"},
        // Leading blanks of the prefix go; the one space after it stays.
        {2, "  EUR", "EUR 0.00;EUR -0.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NumberDisplayFormat(c.decimals, QString::fromUtf8(c.prefix)), QString::fromUtf8(c.format))
            << c.decimals << " " << c.prefix;
    }
}

TEST(GeneralProceduresTest, DeleteOldFilesByAgeAndMask)
{
    QTemporaryDir dir;
    // Local midnight is the reference: the age limit counts back from today 00:00 and not from the
    // present moment, so the file times are laid out around it.
    const QDateTime today = QDateTime(QDate::currentDate(), QTime(0, 0));
    MakeFile(dir, QStringLiteral("oud.log"), today.addDays(-3));
    MakeFile(dir, QStringLiteral("middernacht.LOG"), today);
    MakeFile(dir, QStringLiteral("vandaag.log"), today.addSecs(60));
    MakeFile(dir, QStringLiteral("ander.txt"), today.addDays(-10));
    // A folder whose name fits the mask, to show that the mask alone does not get something
    // deleted.
    QDir(dir.path()).mkdir(QStringLiteral("map.log"));

    // Two days: only what was written three days ago.
    EXPECT_EQ(DeleteOldFiles(dir.path(), QStringLiteral("*.log"), 2), 1);
    // With two days the limit is midnight two days ago. The file of three days ago falls before
    // it; the two dated today fall after it and stay for the next calls.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("oud.log"))));
    // Zero days: at or before today 00:00, the mask without regard to case.
    EXPECT_EQ(DeleteOldFiles(dir.path() + QLatin1Char('/'), QStringLiteral("*.log"), 0), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("vandaag.log"))));
    // Negative: every matching file, never a folder.
    EXPECT_EQ(DeleteOldFiles(dir.path(), QStringLiteral("*.log"), -1), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ander.txt"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("map.log"))).isDir());

    // A folder that does not exist counts as nothing deleted; no error is raised.
    EXPECT_EQ(DeleteOldFiles(dir.filePath(QStringLiteral("bestaat-niet")), QStringLiteral("*"), -1), 0);
}

TEST(GeneralProceduresTest, ListFilesAndClearReadOnly)
{
    QTemporaryDir dir;
    for (const char *name : {"a.dbf", "b.DBF", "c.mdx"}) {
        const QString path = MakeFile(dir, QString::fromLatin1(name));
        // Leaving the owner just the read bit takes the write bit away, which is what the
        // read-only attribute is tested by further on.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
    // The list starts with an old entry to show that ListFiles replaces the content instead of
    // adding to it.
    QStringList list{QStringLiteral("oud")};
    ListFiles(dir.path(), QStringLiteral("*.dbf"), &list);
    // Sorted first, so that the comparison does not depend on the order in which the folder yields
    // its files.
    list.sort();
    EXPECT_EQ(list, (QStringList{QStringLiteral("a.dbf"), QStringLiteral("b.DBF")}));
    ListFiles(dir.filePath(QStringLiteral("nergens")), QStringLiteral("*"), &list);
    EXPECT_TRUE(list.isEmpty());
    // A null list is accepted and nothing is filled in.
    ListFiles(dir.path(), QStringLiteral("*"), nullptr);

    // The result tells whether an attribute was really taken off some file: none of these is
    // hidden, so this gives false although two files match the mask.
    EXPECT_FALSE(ClearFileAttributes(dir.path(), QStringLiteral("*.dbf"), plonix::os::FileAttribute::Hidden));
    EXPECT_TRUE(ClearFileAttributes(dir.path(), QStringLiteral("*.dbf"), plonix::os::FileAttribute::ReadOnly));
    // By the owner's write bit: the tests may run as root, who may write anyway.
    auto ownerWrites = [&dir](const char *name) {
        return QFile::permissions(dir.filePath(QString::fromLatin1(name))).testFlag(QFileDevice::WriteOwner);
    };
    EXPECT_TRUE(ownerWrites("a.dbf"));
    EXPECT_TRUE(ownerWrites("b.DBF"));
    EXPECT_FALSE(ownerWrites("c.mdx"));
    // Nothing left to clear.
    EXPECT_FALSE(ClearFileAttributes(dir.path(), QStringLiteral("*.dbf"), plonix::os::FileAttribute::ReadOnly));
}

TEST(GeneralProceduresTest, RunCommandAndWaitGivesTheExitCodeAndEndsAProgramAtTheTimeOut)
{
    // An argument with blanks, quotes and a ";" arrives as one argument: no
    // shell splits it or runs a second command from it.
    const QString tricky = QStringLiteral("a b\"; exit 9; \"");
    // After the -c script the shell takes "sh" as $0 and the tricky text as $1. The script ends
    // with 3 only if $1 arrived unchanged; a failed comparison would give 1, and a split-off
    // second command 9.
    EXPECT_EQ(RunCommandAndWait(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("test \"$1\" = 'a b\"; exit 9; \"' && exit 3"),
                                 QStringLiteral("sh"), tricky},
                                TShowWindow::Hidden, 10000),
              3);
    QElapsedTimer timer;
    timer.start();
    // The program would sleep for ten seconds but may take 200 ms, so 259 is the result for a
    // time-out. The bound of five seconds below proves that the call did not wait for the
    // program's own end.
    EXPECT_EQ(RunCommandAndWait(QStringLiteral("sleep"), {QStringLiteral("10")}, TShowWindow::Normal, 200), 259);
    EXPECT_LT(timer.elapsed(), 5000);
    // A program that cannot be started gives 2.
    EXPECT_EQ(RunCommandAndWait(QStringLiteral("/bestaat/niet"), {}, TShowWindow::Normal, 1000), 2);
}

TEST(GeneralProceduresTest, TempFilesAndFolders)
{
    EXPECT_TRUE(GetTempDir().endsWith(QLatin1Char('/')));
    QTemporaryDir dir;
    const QString first = MakeTempFileInFolder(dir.path(), QStringLiteral("PLONIX"));
    const QString second = MakeTempFileInFolder(dir.path(), QStringLiteral("PLONIX"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    // Only the first three letters of the prefix are checked, so the test does not depend on what
    // happens to the rest of it.
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QLatin1String("PLO")));
    // The file is already created when its name is returned, not merely reserved; for a missing
    // folder the name is empty.
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(MakeTempFileInFolder(dir.filePath(QStringLiteral("geen")), QStringLiteral("X")), QString());
}

TEST(FrameworkGlobalsTest, DefaultsAndTheAdministratorCheck)
{
    TGlobals &globals = Globals();
    // Every call must hand out the same object, or a setting made in one place would not be seen
    // in another.
    EXPECT_EQ(&globals, &Globals());
    EXPECT_EQ(globals.FontSize, 8);
    EXPECT_EQ(globals.Decimals, 2);
    EXPECT_FALSE(globals.ImageServer);
    // Without a callback installed the answer is no; with one, the callback decides.
    EXPECT_FALSE(globals.CanAdministerWindowSettings());
    globals.MayAdministerWindowSettings = [] { return true; };
    EXPECT_TRUE(globals.CanAdministerWindowSettings());
    // The object is shared by the whole process, so the callback is removed before other tests
    // run.
    globals.MayAdministerWindowSettings = nullptr;
}

TEST(TranslatorTest, DefaultsUnlessATranslatorIsInstalled)
{
    EXPECT_EQ(TranslateText(QStringLiteral("TPLONIXFORM"), QStringLiteral("S_ZOEKEN"), QStringLiteral("Zoeken")),
              QStringLiteral("Zoeken"));

    // Answers with section and key instead of a translation, so the result shows that both
    // arguments reached the translator and that its text replaces the default.
    class Upper final : public IVertaler {
    public:
        void TranslateComponent(QObject *, const QString &) override {}
        void TranslateText(const QString &section, const QString &key, QString &text, const QString &) override
        {
            text = section + QLatin1Char('/') + key;
        }
    };
    SetTranslator(std::make_shared<Upper>());
    EXPECT_EQ(TranslateText(QStringLiteral("_QGRID"), QStringLiteral("S_X"), QStringLiteral("x")),
              QStringLiteral("_QGRID/S_X"));
    // Removing the translator brings the default text back, also for tests that run later.
    SetTranslator(nullptr);
    EXPECT_EQ(TranslateText(QStringLiteral("_QGRID"), QStringLiteral("S_X"), QStringLiteral("x")),
              QStringLiteral("x"));
}
