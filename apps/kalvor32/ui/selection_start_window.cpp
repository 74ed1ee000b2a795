/*
 * Looks up a definition and opens either its questions window or its run window. StartSelectionRun
 * reads the header through a table list of its own, closes that list before opening a window, and
 * chooses the path by whether any questions remain. Both paths end in OpenSelectionRunWindow,
 * directly or later from the questions window. The window pointers handed back are set only on
 * success and turn null when their window is destroyed.
 */
#include "apps/kalvor32/ui/selection_start_window.h"

#include "apps/kalvor32/selection_start.h"
#include "apps/kalvor32/ui/selection_questions_window.h"
#include "apps/kalvor32/ui/selection_run_job.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

bool OpenSelectionRunWindow(QWidget *ownerForm, const QStringList &answers, const TStrList &parameters,
    const QString &title, int top, QWidget *maker, QPointer<TAlgChldVen> &runWindow)
{
    auto *window = new TAlgChldVen(ownerForm);
    // Start closes the window when it fails, so the window may be gone before this function ends.
    // The guard shows that, and deleting through it does nothing if the window no longer exists.
    QPointer<TAlgChldVen> guard(window);
    bool opened = false;
    try {
        auto *job = new TSlctDruk(window, answers, quint16(SelectionOutputKind(parameters.Get(6))), parameters,
            title, top, maker);
        window->Werker = job;
        opened = job->Start() && guard;
    } catch (const std::exception &) {
        delete guard.data();
        opened = false;
    }
    if (opened)
        runWindow = guard;
    return opened;
}

bool StartSelectionRun(const QString &code, QWidget *ownerForm, QWidget *maker, QStringList &answers,
    QPointer<TAlgChldVen> &runWindow, QPointer<TAlgChldVen> &questionsWindow, int runTop)
{
    TDbList own;
    if (!OpenDbfTbls(ownerForm, { TTableSpec(TableIdSELDEF) }, true, own))
        return false;
    TDbfTb *seldef = own.GetTable(TableIdSELDEF);
    TStrList parameters;
    bool needsQuestions = false;
    if (seldef == nullptr || !ReadSelectionStart(*seldef, code, parameters, needsQuestions)) {
        ShowMessageWindow(u"Selectie "_s + code.trimmed() + u" Niet Gevonden"_s, 4);
        return false;
    }
    // Only criteria the run builds are asked; "@" on any other line asks
    // nothing, and a definition left without questions runs at once.
    if (needsQuestions)
        needsQuestions = !BuildSelectionQuestions(*seldef, code).empty();
    // The header has been copied into parameters and seldef is not used again. The window that
    // opens next opens SELDEF for itself.
    own.CloseAll();
    int top = 0;
    int left = 0;
    // An owner of 800 by 600 gives left 80 and top 60. Without an owner a fifth of the primary
    // screen is used: 384 and 216 on 1920 by 1080.
    if (ownerForm != nullptr) {
        top = ownerForm->height() / 10;
        left = ownerForm->width() / 10;
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        top = screen->size().height() / 5;
        left = screen->size().width() / 5;
    }
    const QString title = u"Uitvoeren Selectie : "_s + TrimRightSpaces(parameters.Get(4));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool opened = false;
    if (needsQuestions) {
        // Header items count from 1 and this list from 0, so the code lands at index 1, where
        // TSlvrgMut reads it.
        const QStringList keyValues { parameters.Get(1), parameters.Get(2), parameters.Get(3) };
        try {
            // The maker doubles as the guard of answers, so the list has to live as long as the
            // maker does.
            QPointer<TAlgChldVen> window(OpenWorkerWindow<TSlvrgMut>(ownerForm, maker, top, left, TableIdSELDEF, 1,
                title, keyValues, quint16(1), TOnChosen(), &answers, static_cast<QObject *>(maker)));
            opened = !window.isNull();
            if (opened)
                questionsWindow = window;
        } catch (const std::exception &) {
            opened = false;
        }
    } else {
        // Answers left from an earlier run must not reach a definition that asks nothing.
        answers.clear();
        opened = OpenSelectionRunWindow(ownerForm, answers, parameters, title, runTop >= 0 ? runTop : top, maker,
            runWindow);
    }
    QApplication::restoreOverrideCursor();
    return opened;
}
