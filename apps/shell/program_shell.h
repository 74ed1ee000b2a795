#pragma once

// The common start of the five programs until each has its own start-up: an
// unattended run (the program's background switch among the arguments) runs
// with no display and ends; otherwise the main window opens with the
// program's title and the event loop runs until it is closed.

#include <QString>

namespace plonix::apps {

struct ProgramShell {
    QString title;             // application title and main-window caption
    QString backgroundSwitch;  // found anywhere in an argument, capitals ignored
    bool mdi = false;          // the main window is an MDI frame
};

// True when an argument contains the switch (capitals ignored), searched
// from the last argument to the first as the programs' switch rule does.
bool HasSwitch(int argc, char **argv, const QString &name);

int RunProgramShell(int argc, char **argv, const ProgramShell &shell);

}  // namespace plonix::apps
