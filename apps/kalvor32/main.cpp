// Kalvor32, the table maintenance tool.
//
// Without switches the main window starts (ui/main_form.h); "/BACKGROUND"
// runs with no display and ends.
//
// "--data DIR" starts the main window on the definitions (DBFS.DBF) of that
// directory; the main program starts the tool so, on its data directory.
//
// "--create-data DIR" makes a new data directory from the default data
// dictionary without any display: the folder tree around it, DBFS.DBF,
// every table and the standard layouts of the printed documents. It never overwrites an existing data directory. Exit code 0 on
// success; otherwise the reason is written to stderr.

#include "apps/kalvor32/ui/main_form.h"
#include "apps/shell/program_help.h"
#include "apps/shell/program_shell.h"
#include "core/background_interaction.h"
#include "core/interaction.h"
#include "core/table_maker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// Messages of the run go to stderr as well as to the log: the caller of the
// switch is a person at a terminal or a script.
class TConsoleInteraction : public TBackgroundInteraction {
public:
    void ShowMessageWindow(
        const QString &text, const QStringList &details, std::optional<TColor> colour, double seconds) override
    {
        Print(details, text);
        TBackgroundInteraction::ShowMessageWindow(text, details, colour, seconds);
    }
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override
    {
        Print(details, text);
        TBackgroundInteraction::ShowGlyphWindow(kind, text, details, seconds);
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

// The default data dictionary lies beside the program (the build copies it
// there too).
QString DictionaryFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dictionary"));
}

int CreateData(int argc, char **argv, int at)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kalvor32"));
    if (at + 1 >= argc) {
        std::fprintf(stderr, "Gebruik: Kalvor32 --create-data DATADIRECTORY\n");
        return 2;
    }
    TInteractionScope<TConsoleInteraction> interaction;
    QString error;
    const QString directory = QString::fromLocal8Bit(argv[at + 1]);
    // A new installation prints from the first day: the standard layouts
    // beside the dictionary go into its FORMLR.
    if (!CreateDataDirectory(directory, DictionaryFolder(), &error, TMakerProgram::MainProgram, true)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("Datadirectory %s aangemaakt\n", QDir(directory).absolutePath().toLocal8Bit().constData());
    return 0;
}

const char *const kHelp
    = "Gebruik: Kalvor32 [--data DATADIRECTORY]\n"
      "         Kalvor32 --create-data DATADIRECTORY\n"
      "\n"
      "Kalvor32 onderhoudt de tabellen van een datadirectory: het gegevenswoordenboek\n"
      "(DBFS.DBF), aanmaken, herstructureren, herindexeren en repareren van tabellen,\n"
      "de inhoud van tabellen, selecties en layouts. Zonder schakelaars opent het\n"
      "venster op de definitiedirectory uit Kalvor32.INI (of vraagt het naar DBFS.DBF).\n"
      "\n"
      "  --data DATADIRECTORY         opent het venster op DBFS.DBF in die map; zo start\n"
      "                               het hoofdprogramma Kalvor32 op zijn datadirectory\n"
      "  --create-data DATADIRECTORY  maakt een nieuwe datadirectory zonder venster: de\n"
      "                               mappen eromheen, DBFS.DBF uit het standaard\n"
      "                               gegevenswoordenboek en alle tabellen; een bestaande\n"
      "                               datadirectory wordt nooit overschreven\n"
      "  --help, -h                   toont deze tekst\n";

} // namespace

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
        QCoreApplication::setApplicationName(QStringLiteral("Kalvor32"));
        return 0;
    }
    return RunKalvor32(argc, argv);
}
