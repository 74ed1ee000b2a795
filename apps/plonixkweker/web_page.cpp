/*
 * Shows web pages in a window from a separately loaded library, with the desktop's browser as
 * fallback. InstallWebPageWindow registers a viewer that asks LoadShowPage for the library's entry
 * on each call and reports the reason if there is none. The context-sharing attribute must be set
 * before the application object is made.
 */
#include "apps/plonixkweker/web_page.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/message_windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QWidget>

#include <dlfcn.h>

namespace {

using TShowPage = void (*)(QWidget *owner, const QString *address);

// Loaded once and kept: the engine cannot be unloaded while the program runs.
TShowPage LoadShowPage(QString *reason)
{
    static TShowPage show = nullptr;
    static QString failure;
    // Marks the attempt, not its success: after a failure, later calls return null with the same
    // stored reason and do not try again.
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto *library = new QLibrary(QDir(WebPageLibraryFolder()).filePath(WebPageLibraryName()));
        show = reinterpret_cast<TShowPage>(library->resolve("PlonixShowWebPage"));
        if (show == nullptr) {
            // The error text is copied before the library object that supplies it is deleted.
            failure = library->errorString();
            delete library;
        }
    }
    *reason = failure;
    return show;
}

} // namespace

QString WebPageLibraryName() { return QStringLiteral("libplonixwebpage.so"); }

QString WebPageLibraryFolder()
{
    Dl_info info {};
    // Asks which file holds this function's own code, so "/opt/app/libmain.so" gives "/opt/app"
    // wherever the executable is.
    if (dladdr(reinterpret_cast<void *>(&WebPageLibraryFolder), &info) != 0 && info.dli_fname != nullptr) {
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }
    return QCoreApplication::applicationDirPath();
}

void PrepareWebPageWindowBeforeApplication() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

void InstallWebPageWindow()
{
    SetWebPageViewer([](QObject *owner, const QString &address) {
        QString reason;
        if (const TShowPage show = LoadShowPage(&reason)) {
            // An owner that is not a widget becomes null, leaving the window without a parent.
            show(qobject_cast<QWidget *>(owner), &address);
            return;
        }
        const bool opened = OpenWebAddress(owner, address);
        ShowGlyphMessage(opened ? 2 : 3,
                         QStringLiteral("Het venster Internet kon niet geladen worden (") + reason +
                             (opened ? QStringLiteral("); de pagina is geopend in uw webbrowser.")
                                     : QStringLiteral("); de pagina kon ook niet in uw webbrowser geopend worden.")),
                         QStringList{ address }, 10);
    });
}
