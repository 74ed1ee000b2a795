#pragma once

// Where a program writes its own logs.

#include <QString>

namespace plonix::os {

// The folder the program writes its own logs in (the program log's "Log/"
// folder, the busy windows' log files): its own folder, unless the
// environment variable PLONIX_LOG_DIR names another (the tests give each
// test program a folder of its own, so nothing lands in the build folder).
QString ProgramLogDirectory();

}  // namespace plonix::os
