// Drevon, the delivery-note number client: fetches series of delivery-note
// numbers from the auction's number service and appends them to the result
// file that the main program imports.

#include "apps/drevon/main_form.h"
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

} // namespace

int main(int argc, char **argv)
{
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
