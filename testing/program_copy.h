#pragma once

// The programs of the build, run from a folder of the test's own.
//
// A program keeps its log (Log/<program>.log), its settings and its state
// files beside itself, as it does at a grower's. A test that starts one from
// the build's bin folder would leave those files there, and the next run
// would find them. ProgramCopy puts the program, the shared libraries it
// loads from beside itself and the default dictionary into a folder of the
// test (hard links where the folder lies on the same file system, copies
// elsewhere); the test runs that copy and finds what the program wrote in
// that folder, which it removes with the rest of its temporary files.

#include <QString>

namespace plonix::testing {

// The program `name` of the build's bin folder placed in `folder` (made when
// missing); answers its path there, or an empty string when the program is
// not built or cannot be placed.
QString ProgramCopy(const QString &name, const QString &folder);

}  // namespace plonix::testing
