#pragma once

// "--help" and "-h": every program answers them with its switches in Dutch
// on the standard output and ends with exit code 0. The check runs first in
// main, before any application object, settings file, log or lock exists, so
// that asking for the switches leaves nothing behind beside the program.

#include <cstdio>
#include <cstring>

namespace plonix::apps {

// True when one of the arguments is exactly "--help" or "-h".
inline bool AsksForHelp(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

// Writes the text (UTF-8) and answers the exit code of the run.
inline int PrintHelp(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace plonix::apps
