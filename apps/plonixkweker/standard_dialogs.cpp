#include "apps/plonixkweker/standard_dialogs.h"

#include "apps/plonixkweker/web_page.h"
#include "core/ui/standard_dialogs.h"

#include <QWidget>

void CreateStandardDialogs(QWidget *mainWindow)
{
    InstallWebPageWindow();
    if (GlobVens != nullptr) {
        return;
    }
    // A hidden child of the main window: it goes when the main window goes.
    auto *form = new TGlobVens(mainWindow);
    form->hide();
}
