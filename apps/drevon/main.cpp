// Drevon, the delivery-note number client.

#include "apps/shell/program_shell.h"

int main(int argc, char **argv)
{
    plonix::apps::ProgramShell shell;
    shell.title = QStringLiteral("Ophalen briefnummers");
    shell.backgroundSwitch = QStringLiteral("RUN");
    shell.mdi = false;
    return plonix::apps::RunProgramShell(argc, argv, shell);
}
