// ZunoComm, the older communications program.
//
// Without switches the main window starts (ui/main_window.h); "/BACKGROUND"
// runs with no display and ends.
//
// "--create-data DIR" makes a new ZunoComm data directory from ZunoComm's
// own data dictionary without any display: DBFS.DBF and every table. It never
// overwrites an existing data directory. Exit code 0 on success; otherwise
// the reason is written to stderr.

#include "apps/shell/program_shell.h"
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
    if (at + 1 >= argc) {
        std::fprintf(stderr, "Gebruik: ZunoComm --create-data DATADIRECTORY\n");
        return 2;
    }
    TInteractionScope<TConsoleInteraction> interaction;
    QString error;
    const QString directory = QString::fromLocal8Bit(argv[at + 1]);
    if (!zunocomm::CreateDataDirectory(directory, zunocomm::DefaultDictionaryFolder(), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("Datadirectory %s aangemaakt\n", QDir(directory).absolutePath().toLocal8Bit().constData());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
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
