// PlonixEDI, the EDI mailbox program.

#include "apps/shell/program_shell.h"

int main(int argc, char **argv)
{
    plonix::apps::ProgramShell shell;
    shell.title = QStringLiteral("PlonixEDI");
    shell.backgroundSwitch = QStringLiteral("/BACKGROUND");
    shell.mdi = false;
    return plonix::apps::RunProgramShell(argc, argv, shell);
}
