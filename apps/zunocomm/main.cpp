// ZunoComm, the older communications program.

#include "apps/shell/program_shell.h"

int main(int argc, char **argv)
{
    plonix::apps::ProgramShell shell;
    shell.title = QStringLiteral("Plonix Software - Zuno Communicatie");
    shell.backgroundSwitch = QStringLiteral("/BACKGROUND");
    shell.mdi = false;
    return plonix::apps::RunProgramShell(argc, argv, shell);
}
