// PlonixEDI, the EDI mailbox program.

#include "apps/plonixedi/start_up.h"
#include "apps/plonixedi/termination.h"
#include "apps/plonixedi/ui/main_window.h"
#include "apps/shell/program_help.h"
#include "apps/shell/program_icon.h"
#include "apps/shell/program_shell.h"
#include "apps/shell/qt_texts.h"
#include "core/ui/qt_interaction.h"
#include "platform/os/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {

const char *const kHelp
    = "Gebruik: PlonixEDI [/BACKGROUND [POSTBUSCODE]]\n"
      "         PlonixEDI --create-settings\n"
      "\n"
      "PlonixEDI, het EDI-postbusprogramma, verstuurt en haalt de berichtbestanden\n"
      "per mail. Zonder schakelaars start het in het systeemvak en werkt het volgens\n"
      "zijn weekschema. De instellingen staan in de instellingendatabase die\n"
      "PlonixEDI.INI naast het programma noemt.\n"
      "\n"
      "  /BACKGROUND        één volledige verzend- en ontvangstronde zonder venster,\n"
      "                     daarna einde (telt ook ergens in een argument, in hoofd-\n"
      "                     of kleine letters)\n"
      "  POSTBUSCODE        een ander argument: met /BACKGROUND alleen de postbus met\n"
      "                     deze code; zonder code alle actieve postbussen\n"
      "  /MEMCHECK          wordt genegeerd (een lekcontrole van de vorige versie)\n"
      "  --create-settings  maakt eenmalig een lege instellingendatabase (en een\n"
      "                     INI-bestand wanneer dat ontbreekt) naast het programma;\n"
      "                     daarna vult u de postbussen in \"Instellingen\" in\n"
      "  --help, -h         toont deze tekst\n";

} // namespace

int main(int argc, char **argv)
{
    if (plonix::apps::AsksForHelp(argc, argv))
        return plonix::apps::PrintHelp(kHelp);
    using namespace plonix::edimail;
    // One title serves as application name and as the key for ActivatePreviousInstance and
    // InstanceRegistration::Register below. Those two must get the same text, or a second start
    // would not find the first.
    const QString title = QString::fromLatin1(kProgramTitle);
    TStartHooks hooks;
    // A run without a user needs no display at all.
    if (plonix::apps::HasSwitch(argc, argv, QStringLiteral("/BACKGROUND")) ||
        plonix::apps::HasSwitch(argc, argv, QString::fromLatin1(kCreateSettingsSwitch))) {
        // The hooks are still empty on this path, so RunPlonixEDI gets neither a window to run nor
        // a box for a start failure. The path also leaves before the check for a running instance.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(title);
        return RunPlonixEDI(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath(), hooks);
    }

    // The rest of main is the run with a user. The application object has to exist before the
    // icon, the Dutch texts and the platform name are asked for.
    QApplication app(argc, argv);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    plonix::apps::SetProgramIcon();
    plonix::apps::InstallQtDutchTexts();
    // A second start brings the running program's window to the front.
    if (plonix::os::ActivatePreviousInstance(title))
        return kExitAlreadyRunning;
    const QString programFile = QApplication::applicationFilePath();
    // Questions (the dial-up's "Er is al een verbinding actief.") and boxes
    // go to the screen; without one (offscreen, minimal) to the log.
    const QString platform = QGuiApplication::platformName();
    // With "offscreen" or "minimal" nobody can answer a box, so the interaction stays as it was
    // and showStartFailure stays empty.
    const bool display = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (display) {
        SetInteraction(std::make_unique<TQtInteraction>());
        hooks.showStartFailure = [](const QString &text) { Interaction().ShowOkBox(TOkBoxKind::Error, text); };
    }
    // The captured references stay valid because title and programFile are locals of main, which
    // is still waiting in RunPlonixEDI when the window runs.
    hooks.runWindow = [&title, &programFile](TdmMain &dmMain) {
        // Declared before the window, so it is destroyed after it. A null registration is allowed:
        // the window then runs, but a later start cannot raise it.
        const std::unique_ptr<plonix::os::InstanceRegistration> registration =
            plonix::os::InstanceRegistration::Register(title);
        TfrmMain window(dmMain, ProgramIniPath(programFile));
        window.SetBackgroundMode(false);
        if (registration)
            QObject::connect(registration.get(), &plonix::os::InstanceRegistration::RaiseRequested, &window,
                             [&window] { window.aWeergeven->trigger(); });
        // A service stop or a shutdown ends the program as "Afsluiten" does.
        TTerminationRequest::SetHandler([&window] {
            // Queued, so EndOnRequest runs from the window's own event loop, whichever thread
            // calls the handler, and not in the middle of other window code.
            QMetaObject::invokeMethod(&window, [&window] { window.EndOnRequest(); }, Qt::QueuedConnection);
        });
        window.show();
        const int result = QApplication::exec();
        // The handler holds a reference to the window, so it must be cleared before the window
        // goes out of scope here.
        TTerminationRequest::SetHandler({});
        return result;
    };
    return RunPlonixEDI(QApplication::arguments().mid(1), programFile, hooks);
}
