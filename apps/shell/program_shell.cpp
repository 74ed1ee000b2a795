/*
 * Starts a program in one of two ways: with the background switch a bare core application is made
 * and the run ends with 0, otherwise the main window opens and its event loop supplies the exit
 * code.
 */
#include "apps/shell/program_shell.h"
#include "apps/shell/program_icon.h"
#include "apps/shell/qt_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>

namespace plonix::apps {

bool HasSwitch(int argc, char **argv, const QString &name)
{
    for (int i = argc - 1; i >= 1; --i) {
        if (QString::fromLocal8Bit(argv[i]).contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int RunProgramShell(int argc, char **argv, const ProgramShell &shell)
{
    if (HasSwitch(argc, argv, shell.backgroundSwitch)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(shell.title);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(shell.title);
    QApplication::setApplicationDisplayName(shell.title);
    // Must follow the application object, since the icon is built through a QPixmap, which needs
    // one.
    SetProgramIcon();
    InstallQtDutchTexts();

    QMainWindow window;
    window.setWindowTitle(shell.title);
    if (shell.mdi)
        window.setCentralWidget(new QMdiArea(&window));
    window.resize(1024, 720);
    window.show();
    return app.exec();
}

}  // namespace plonix::apps
