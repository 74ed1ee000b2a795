// ZunoComm, the older communications program.
//
// Without switches the main window starts (ui/main_window.h); "/BACKGROUND"
// runs with no display and ends.
//
// "--create-data [DIR]" makes a new ZunoComm data directory from ZunoComm's
// own data dictionary without any display: DBFS.DBF and every table; without
// DIR the folder "Data" beside the program, where a first start looks for
// it. It never overwrites an existing data directory. Exit code 0 on
// success; otherwise the reason is written to stderr.

#include "apps/shell/program_help.h"
#include "apps/shell/program_shell.h"
#include "apps/zunocomm/start_up.h"
#include "apps/zunocomm/ui/main_window.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/background_interaction.h"
#include "core/interaction.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

// The table layer's messages of the run go to stderr as well as to the log:
// the caller of the switch is a person at a terminal or a script.
class TConsoleInteraction : public TBackgroundInteraction {
public:
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override
    {
        Print(details, text);
        TBackgroundInteraction::ShowMessageWindow(text, details, colour, seconds);
    }
    void ShowOkBox(TOkBoxKind kind, const QString &text) override
    {
        Print({}, text);
        TBackgroundInteraction::ShowOkBox(kind, text);
    }

private:
    static void Print(const QStringList &details, const QString &text)
    {
        for (const QString &line : details)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
};

int CreateData(int argc, char **argv, int at)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZunoComm"));
    TInteractionScope<TConsoleInteraction> interaction;
    QString error;
    const QString directory = at + 1 < argc ? QString::fromLocal8Bit(argv[at + 1])
                                            : zunocomm::DefaultDataDirectory(QCoreApplication::applicationDirPath());
    if (!zunocomm::CreateDataDirectory(directory, zunocomm::DefaultDictionaryFolder(), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("Datadirectory %s aangemaakt\n", QDir(directory).absolutePath().toLocal8Bit().constData());
    return 0;
}

const char *const kHelp =
    "Gebruik: ZunoComm [SCHAKELAAR ...]\n"
    "         ZunoComm --create-data [DATADIRECTORY]\n"
    "\n"
    "ZunoComm, het communicatieprogramma, wisselt de EDI-bestanden van het bedrijf\n"
    "uit met de mailserver. Zonder schakelaars start het in het systeemvak. Het\n"
    "zoekt DBFS.DBF in de map uit ZunoComm.INI ([BestDefs] Directory), dan naast\n"
    "het programma, dan in de map \"Data\" naast het programma.\n"
    "Een schakelaar telt ook wanneer hij ergens in een argument staat, in hoofd- of\n"
    "kleine letters.\n"
    "\n"
    "  STARTLOG       toont elke stap van het opstarten 2 seconden in het\n"
    "                 meldingenvenster\n"
    "  UPDATE         voert de bestandsupdate uit, ook als die voor deze versie al\n"
    "                 gedaan is\n"
    "  SUPERVISOR     het sluitvak van het venster sluit het programma\n"
    "  STARTSEND      verstuurt bij elke activering van het programma\n"
    "  /minimized     alleen als eerste argument en precies zo geschreven: het\n"
    "                 programma minimaliseert zich bij de eerste activering\n"
    "  --create-data [DATADIRECTORY]\n"
    "                 maakt zonder venster een datadirectory van ZunoComm: DBFS.DBF\n"
    "                 en alle tabellen; zonder map de map \"Data\" naast het\n"
    "                 programma, waar ZunoComm bij de eerste start zoekt; een\n"
    "                 bestaande datadirectory wordt nooit overschreven\n"
    "  --help, -h     toont deze tekst\n";

}  // namespace

int main(int argc, char **argv)
{
    if (plonix::apps::AsksForHelp(argc, argv))
        return plonix::apps::PrintHelp(kHelp);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--create-data") == 0)
            return CreateData(argc, argv, i);
    }
    if (plonix::apps::HasSwitch(argc, argv, QStringLiteral("/BACKGROUND"))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ZunoComm"));
        return 0;
    }
    return RunZunoComm(argc, argv);
}
