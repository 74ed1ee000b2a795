#pragma once

// Where this build's source and build trees lie, for the test programs.
//
// The absolute paths live in one generated unit only (build_paths.cpp,
// written by CMake into the build tree). Every other object file is then the
// same in any clone of the repository, so the compiler cache can share it
// between clones. Nothing outside the tests may depend on these: a program
// finds its files beside itself.

#include <QString>

namespace plonix::testing {

// The repository root and the build tree's root, without a trailing "/".
QString SourceDir();
QString BinaryDir();

// A path below the repository root ("dictionary", "windows/tests/fixtures").
inline QString SourcePath(const QString &relative)
{
    return SourceDir() + QLatin1Char('/') + relative;
}

}  // namespace plonix::testing
