// PlonixKweker, the main program.

#include "apps/shell/program_shell.h"

int main(int argc, char **argv)
{
    plonix::apps::ProgramShell shell;
    shell.title = QStringLiteral("KRW-Plonix Kweker");
    shell.backgroundSwitch = QStringLiteral("/BACKGROUND");
    shell.mdi = true;
    return plonix::apps::RunProgramShell(argc, argv, shell);
}
