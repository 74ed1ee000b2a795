#pragma once

// Temporary data directories for tests.
//
// A TempDataDirectory is a fresh folder tree in the shape of an installation:
//   <root>/Bedrijf/Data/   the data directory (tables, dictionary)
// with the message and exchange folders created later beside Bedrijf/ by the
// code under test. The whole tree is removed when the object goes out of
// scope, also when the test fails with an exception.

#include "testing/build_paths.h"

#include <QString>
#include <QTemporaryDir>

#include <ostream>

// Failing expectations print texts as texts, not as lists of UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace plonix::testing {

class TempDataDirectory {
public:
    TempDataDirectory();
    TempDataDirectory(const TempDataDirectory &) = delete;
    TempDataDirectory &operator=(const TempDataDirectory &) = delete;

    bool IsValid() const { return m_valid; }
    // The installation root, without a trailing "/".
    QString Root() const;
    // The data directory, with a trailing "/".
    QString DataDir() const;
    // A path inside the data directory.
    QString FilePath(const QString &name) const;

    // Writes bytes to a file inside the data directory (folders created);
    // returns its full path.
    QString WriteFile(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_root;
    bool m_valid = false;
};

// The source folder of the calling test program (the folder whose
// CMakeLists.txt made it, relative to the root: PLONIX_TEST_FOLDER) and the
// fixtures of its tests (<folder>/tests/fixtures).
#ifdef PLONIX_TEST_FOLDER
inline QString TestSourceDir()
{
    return SourcePath(QStringLiteral(PLONIX_TEST_FOLDER));
}
inline QString FixtureDir()
{
    return TestSourceDir() + QStringLiteral("/tests/fixtures");
}
#endif
// A file of a fixture folder, read whole; an empty array when missing.
QByteArray ReadFixtureFile(const QString &folder, const QString &name);
#ifdef PLONIX_TEST_FOLDER
inline QByteArray ReadFixture(const QString &name)
{
    return ReadFixtureFile(FixtureDir(), name);
}
#endif

// Flips the bits of one byte of a file in place (to damage a file on purpose).
bool CorruptByte(const QString &path, qint64 offset, char mask = '\xFF');
// Cuts a file to the given size.
bool TruncateFile(const QString &path, qint64 size);

}  // namespace plonix::testing
