// PlonixKweker, the main program. Its code is that of libplonixkweker.so,
// which a host program loads; the program carries it itself (linked in, not
// loaded), so that its start binds no symbol of its own.

#include "apps/plonixkweker/program.h"
#include "apps/shell/program_help.h"

namespace {

const char *const kHelp
    = "Gebruik: PlonixKweker [SCHAKELAAR ...]\n"
      "\n"
      "Het hoofdprogramma van Plonix Kweker. Zonder schakelaars opent het venster op\n"
      "de datadirectory uit PlonixKweker.INI ([BestDefs] Directory) naast het\n"
      "programma. Een schakelaar telt ook wanneer hij ergens in een argument staat,\n"
      "in hoofd- of kleine letters; een waarde volgt na \"=\".\n"
      "\n"
      "  /BACKGROUND          onbeheerde batchverwerking: geen vensters, één\n"
      "                       verwerkingsronde, daarna einde\n"
      "  PDA                  indeling voor de handcomputer (de \"PDA_\"-secties van\n"
      "                       het INI-bestand en het rechtenbestand van de\n"
      "                       handcomputer)\n"
      "  ORDER=NUMMER         opent alleen die order en verder niets\n"
      "  EDI[=SECONDEN]       berichtverwerking met dit interval (zonder getal 300,\n"
      "                       minimaal 60); de titel krijgt \"-E\"\n"
      "  DRKDATYD[=SECONDEN]  drukt de dagafschriften automatisch af met dit\n"
      "                       interval (zonder getal 60)\n"
      "  TERMINALSERVER       neemt het INI-bestand uit de instellingenmap van de\n"
      "                       gebruiker in plaats van naast het programma\n"
      "  PRIVACONVERSIE       neemt bij de start de gegevens over uit het programma\n"
      "                       van een andere leverancier\n"
      "  UPDATE               voert de gegevensupdate per map uit, ook als die al\n"
      "                       gedaan is\n"
      "  --help, -h           toont deze tekst\n";

// Called by the loader before any library's static set-up (the program's
// pre-initialization array; glibc hands it main's arguments): the start's
// helper threads are under way while Qt's and the program's static set-up
// run. What BeginStartUpWarmUp does before main needs only the C library
// (its helper reads the font configuration with fontconfig, which has no
// static set-up of its own, and waits for the application object before
// anything else).
void BeginWarmUpFirst(int argc, char **argv, char **)
{
    BeginStartUpWarmUp(argc, argv);
}

__attribute__((section(".preinit_array"), used)) void (*const kBeginWarmUpFirst)(int, char **, char **) =
    &BeginWarmUpFirst;

} // namespace

int main(int argc, char **argv)
{
    if (plonix::apps::AsksForHelp(argc, argv))
        return plonix::apps::PrintHelp(kHelp);
    return RunMainBlock(argc, argv);
}
