// PlonixEDI, the EDI mailbox program.

#include "apps/plonixedi/start_up.h"
#include "apps/shell/program_icon.h"
#include "apps/shell/program_shell.h"
#include "apps/shell/qt_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    using namespace plonix::edimail;
    const QString title = QString::fromLatin1(kProgramTitle);
    TStartHooks hooks;
    // A run without a user needs no display at all.
    if (plonix::apps::HasSwitch(argc, argv, QStringLiteral("/BACKGROUND")) ||
        plonix::apps::HasSwitch(argc, argv, QString::fromLatin1(kCreateSettingsSwitch))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(title);
        return RunPlonixEDI(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath(), hooks);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    plonix::apps::SetProgramIcon();
    plonix::apps::InstallQtDutchTexts();
    // The tray window comes with the windows of the program; until then the
    // program shows its empty main window over the connected settings.
    hooks.runWindow = [&title](TdmMain &) {
        QMainWindow window;
        window.setWindowTitle(title);
        window.resize(1024, 720);
        window.show();
        return QApplication::exec();
    };
    return RunPlonixEDI(QApplication::arguments().mid(1), QApplication::applicationFilePath(), hooks);
}
