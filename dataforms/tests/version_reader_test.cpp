/*
 * Checks how TVersion compares, parses and reads four-part version texts. Comparison and parsing
 * work on text alone, while the last test reads the running program and files in a temporary
 * folder. ErrorOf turns a raised EVersionError into its message, so that the exact wording can be
 * compared.
 */
#include "dataforms/version_reader.h"

#include "platform/os/system_info.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

namespace {

TEST(VersionReader, ComparesPartsAsNumbers)
{
    struct Case {
        const char *first;
        const char *second;
        int expected;
    };
    // As text, "10" sorts before "9", so the first two rows fail as soon as the parts are no
    // longer converted to numbers.
    const Case cases[] = {
        {"7.1.1.10", "7.1.1.9", 1},  // numbers, not text
        {"7.1.1.9", "7.1.1.10", -1},
        {"1.2.3.4", "01.2.3.4", 0},  // equal after parsing
        {"1.2.3.A", "1.2.3.a", 0},   // equal texts are never parsed
        {"2.0.0.0", "10.0.0.0", -1},
        {"1.3.0.0", "1.2.9.9", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TVersion::CompareVersions(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), c.expected)
            << c.first << " " << c.second;
}

// Gives "no error" when the text parses, so a malformed text that is accepted shows up as a failed
// comparison.
QString ErrorOf(const QString &text)
{
    int a = 0, b = 0, c = 0, d = 0;
    try {
        TVersion::ParseVersion(text, a, b, c, d);
    } catch (const EVersionError &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

TEST(VersionReader, MalformedTextsRaiseTheirOwnErrors)
{
    // The message quotes the part that failed: "2.1" leaves "1" without a further dot, and in
    // "1.2.3.4.5" everything after the third dot, "4.5", counts as the last number.
    EXPECT_EQ(ErrorOf(QStringLiteral("2.1")), QStringLiteral("Invalid version string: 1"));
    EXPECT_EQ(ErrorOf(QStringLiteral("1.2.3.4.5")), QStringLiteral("'4.5' is geen geldig geheel getal"));
    EXPECT_EQ(ErrorOf(QStringLiteral("1.x.3.4")), QStringLiteral("'x' is geen geldig geheel getal"));
    EXPECT_THROW(TVersion::CompareVersions(QStringLiteral("1.2.3.4"), QStringLiteral("1.2")), EVersionError);

    int a = 0, b = 0, c = 0, d = 0;
    TVersion::ParseVersion(QStringLiteral("12.0.3.456"), a, b, c, d);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 456);
}

TEST(VersionReader, ItemsOfTheProgramAndOfOtherFiles)
{
    const plonix::os::FileVersion v = plonix::os::ProgramVersion();
    const QString expected = QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
    // An empty file name stands for the running program, hence the comparison with ProgramVersion.
    const TVersion program{QString()};
    EXPECT_TRUE(program.HasInformation());
    EXPECT_EQ(program.GetItem(TVersion::FileVersion), expected);
    EXPECT_EQ(program.GetItem(TVersion::ProductVersion), expected);
    EXPECT_EQ(program.GetItem(TVersion::CompanyName), QString());
    EXPECT_EQ(program.GetItem(42), QString());

    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("notities.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("geen versie");
    plain.close();
    for (const QString &name : {plain.fileName(), dir.filePath(QStringLiteral("bestaat-niet.exe"))}) {
        const TVersion other(name);
        EXPECT_FALSE(other.HasInformation());
        EXPECT_EQ(other.GetItem(TVersion::FileVersion), QString()) << name.toStdString();
    }
}

}  // namespace
