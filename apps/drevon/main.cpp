// Drevon, the delivery-note number client: fetches series of delivery-note
// numbers from the auction's number service and appends them to the result
// file that the main program imports.

#include "apps/drevon/main_form.h"
#include "apps/shell/program_help.h"
#include "apps/shell/program_icon.h"
#include "apps/shell/qt_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace {

QStringList Arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i) {
        list.append(QString::fromLocal8Bit(argv[i]));
    }
    return list;
}

const char *const kHelp
    = "Gebruik: Drevon [RUN] [SHOW]\n"
      "\n"
      "Drevon haalt reeksen aanvoerbriefnummers op bij de nummerdienst van de veiling\n"
      "en voegt ze toe aan het resultaatbestand dat het hoofdprogramma inleest. De\n"
      "instellingen staan in Drevon.ini naast het programma, sectie [Drevon_FH]; het\n"
      "hoofdprogramma schrijft ze voor elke start. Zonder schakelaars opent het\n"
      "venster, waarin u de instellingen bewerkt en bewaart en met \"Haal\n"
      "briefnummers\" nummers ophaalt. Een schakelaar telt ook wanneer hij ergens in\n"
      "een argument staat, in hoofd- of kleine letters.\n"
      "\n"
      "  RUN         haalt meteen nummers op en sluit (zo start het hoofdprogramma\n"
      "              Drevon)\n"
      "  SHOW        meldt een gelukt ophalen met \"Briefnummers opgehaald\"\n"
      "  --help, -h  toont deze tekst\n";

} // namespace

int main(int argc, char **argv)
{
    if (plonix::apps::AsksForHelp(argc, argv))
        return plonix::apps::PrintHelp(kHelp);
    const drevon::TRunFlags flags = drevon::ReadRunFlags(Arguments(argc, argv));
    // A run that the main program starts on a machine without a screen (an
    // unattended pass) still fetches: the window then lives off screen.
    if (flags.runMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drevon"));
    plonix::apps::SetProgramIcon();
    plonix::apps::InstallQtDutchTexts();
    drevon::TMainform form(drevon::SettingsFileIn(QCoreApplication::applicationDirPath()), flags);
    if (!form.Initialise()) {
        // Ended as it should without settings: the defaults are saved for
        // the administrator to fill in.
        return 0;
    }
    form.show();
    if (flags.runMode) {
        QTimer::singleShot(0, &form, [&form] { form.FormActivate(); });
    }
    return app.exec();
}
