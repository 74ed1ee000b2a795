#include "apps/kalvor32/ui/selection_start_window.h"

#include "apps/kalvor32/selection_start.h"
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

namespace {

const QString kNotInThisVersion = u"Dit onderdeel is in deze versie nog niet beschikbaar."_s;

} // namespace

bool StartSelectionRun(const QString &code, QWidget *ownerForm, QWidget *maker, QStringList &answers,
    QPointer<TAlgChldVen> &runWindow, QPointer<TAlgChldVen> &questionsWindow)
{
    (void)questionsWindow;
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
    own.CloseAll();
    if (needsQuestions) {
        ShowMessageWindow(kNotInThisVersion, 4);
        return false;
    }
    int top = 0;
    if (ownerForm != nullptr)
        top = ownerForm->height() / 10;
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        top = screen->size().height() / 5;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    answers.clear();
    const QString title = u"Uitvoeren Selectie : "_s + TrimRightSpaces(parameters.Get(4));
    auto *window = new TAlgChldVen(ownerForm);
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
    QApplication::restoreOverrideCursor();
    if (opened)
        runWindow = guard;
    return opened;
}
