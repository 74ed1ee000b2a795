// Kalvor32, the table maintenance tool.

#include "apps/shell/program_shell.h"

int main(int argc, char **argv)
{
    plonix::apps::ProgramShell shell;
    shell.title = QStringLiteral("Kalvor32");
    shell.backgroundSwitch = QStringLiteral("/BACKGROUND");
    shell.mdi = true;
    return plonix::apps::RunProgramShell(argc, argv, shell);
}
