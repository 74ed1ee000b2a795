// The main window's services for its actions: finding an open work window,
// opening work, question and overview windows, and the company choice.

#include "apps/plonixkweker/window_services.h"

#include "apps/plonixkweker/main_window.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/ui/window_helpers.h"
#include "apps/plonixkweker/main_timers.h"
#include "reports/print/day_statement_automatic.h"
#include "reports/print/rejected_notes.h"
#include "reports/print/master_lists.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/worker.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace {

// The table a work window was opened over, kept on the window: the generic
// code-table classes serve many tables, and "Landen" must not bring the
// window of "BTW codes" to the front.
constexpr const char *kTableIdProperty = "plonixTableId";

bool WindowMatches(TAlgChldVen *window, QWidget *owner, const QString &workerClass, quint16 kind, bool matchKind,
                   int tableId, bool &uncertain)
{
    if (window == nullptr || window->IsClosing()) {
        return false;
    }
    const TAlgWrkr *worker = window->Werker;
    if (worker == nullptr) {
        uncertain = true;
        return false;
    }
    if (!WorkerIsOfClass(worker, workerClass) || worker->Maker.data() != owner) {
        return false;
    }
    if (matchKind && worker->KindWord() != kind) {
        return false;
    }
    if (tableId >= 0) {
        const QVariant opened = window->property(kTableIdProperty);
        if (opened.isValid() && opened.toInt() != tableId) {
            return false;
        }
    }
    return true;
}

void ShowWindowError(const char *text)
{
    ShowGlyphMessage(3, QString::fromUtf8(text), QStringList(), 5);
}

// Builds a worker on a new child window of the main window and stores it.
// Null when the worker closed its window (it reported why itself); an
// exception frees the window and passes on.
template <class Build>
TAlgChldVen *BuildChildWindow(TfrmMainPlonixKweker &owner, Build &&build)
{
    auto *window = new TAlgChldVen(&owner);
    QPointer<TAlgChldVen> guard(window);
    try {
        TAlgWrkr *worker = build(window);
        if (guard && guard->Werker == nullptr) {
            guard->Werker = worker;
        }
    } catch (...) {
        delete guard.data();
        throw;
    }
    if (!guard) {
        return nullptr;
    }
    if (!IsLiveWindowOf(&owner, guard)) {
        return nullptr;
    }
    if (guard->Werker == nullptr) {
        // A class that built nothing leaves no empty window behind.
        delete guard.data();
        throw std::runtime_error("no worker");
    }
    return guard.data();
}

}  // namespace

bool WorkerIsOfClass(const TAlgWrkr *worker, const QString &className)
{
    if (worker == nullptr) {
        return false;
    }
    for (const QMetaObject *meta = worker->metaObject(); meta != nullptr; meta = meta->superClass()) {
        if (className == QLatin1String(meta->className())) {
            return true;
        }
    }
    return false;
}

bool TfrmMainPlonixKweker::FindWorkWindow(const QString &workerClass, quint16 kind, bool &uncertain,
                                          TAlgChldVen *&window, bool matchKind, int tableId)
{
    const auto matches = [&workerClass, tableId](const TAlgWrkr *worker) {
        if (!WorkerIsOfClass(worker, workerClass)) {
            return false;
        }
        if (tableId < 0 || worker->Venster.isNull()) {
            return true;
        }
        const QVariant opened = worker->Venster->property(kTableIdProperty);
        return !opened.isValid() || opened.toInt() == tableId;
    };
    uncertain = false;
    window = FindChildWindow(this, matches, kind, matchKind, &uncertain);
    return window != nullptr;
}

bool TfrmMainPlonixKweker::ActiveChildHasWorker(const QString &workerClass, quint16 kind, bool &uncertain,
                                                TAlgChldVen *&window, bool matchKind)
{
    uncertain = false;
    window = nullptr;
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    if (active == nullptr) {
        return false;
    }
    auto *child = qobject_cast<TAlgChldVen *>(active->widget());
    if (WindowMatches(child, this, workerClass, kind, matchKind, -1, uncertain)) {
        window = child;
        return true;
    }
    return false;
}

TAlgChldVen *TfrmMainPlonixKweker::OpenWorkWindow(QAction *sender, const QString &workerClass, bool matchKind,
                                                  bool singleInstance, quint16 kind, int tableId)
{
    bool uncertain = false;
    if (singleInstance) {
        TAlgChldVen *open = nullptr;
        if (FindWorkWindow(workerClass, kind, uncertain, open, matchKind, tableId)) {
            BringChildWindowToFront(open);
            return open;
        }
        if (uncertain) {
            // A window that is still being built may be the one asked for.
            return nullptr;
        }
    }
    const TEditClass constructor = EditClassNamed(workerClass);
    const QCursor previous = SetHourglassCursor();
    const auto restore = qScopeGuard([&] { RestoreCursor(previous); });
    try {
        if (!constructor) {
            throw std::runtime_error("class not bound");
        }
        TEditClassRequest request;
        request.maker = this;
        request.top = 0;
        request.left = 0;
        request.tableId = tableId;
        request.openMode = 0;
        request.caption = BuildWindowCaption(sender, 1, ActionMainMenuBar1);
        request.kind = kind;
        TAlgChldVen *window = BuildChildWindow(*this, [&](TAlgChldVen *owner) {
            owner->setProperty(kTableIdProperty, tableId);
            return constructor(owner, request);
        });
        return window;
    } catch (const std::exception &) {
        ShowWindowError(kWindowNotCreated);
    }
    return nullptr;
}

TAlgChldVen *TfrmMainPlonixKweker::OpenQuestionWindow(QAction *sender, int functionNumber, int captionDepth)
{
    const TQuestionWindowClass &questionClass = QuestionWindowClass();
    try {
        if (!questionClass) {
            throw std::runtime_error("no question window");
        }
        TQuestionWindowRequest request;
        request.maker = this;
        request.functionNumber = functionNumber;
        request.caption = BuildWindowCaption(sender, quint16(captionDepth), ActionMainMenuBar1);
        request.tableId = TableIdVRAGEN;
        return BuildChildWindow(*this, [&](TAlgChldVen *owner) { return questionClass(owner, request); });
    } catch (const std::exception &) {
        ShowWindowError(kWindowNotCreated);
    }
    return nullptr;
}

TAlgChldVen *TfrmMainPlonixKweker::OpenOverviewWindow(QAction *, int overview)
{
    const TReportWindowClass reportClass = ReportWindowClass(OverviewReportClassName(overview));
    try {
        if (!reportClass) {
            throw std::runtime_error("no report class");
        }
        TReportWindowRequest request;
        request.maker = this;
        request.title = OverviewTitle(overview);
        request.top = 10;
        if (overview == 1) {
            request.answers = RejectedDayStatementAnswers();
        }
        return BuildChildWindow(*this, [&](TAlgChldVen *owner) { return reportClass(owner, request); });
    } catch (const std::exception &) {
        ShowWindowError(kOverviewNotCreated);
    }
    return nullptr;
}

void TfrmMainPlonixKweker::ChooseCompany()
{
    bool uncertain = false;
    TAlgChldVen *open = nullptr;
    if (FindWorkWindow(QStringLiteral("TVrgnMut"), 1, uncertain, open, true)) {
        BringChildWindowToFront(open);
        return;
    }
    const TQuestionWindowClass &questionClass = QuestionWindowClass();
    // Without the question window there is nothing to choose from; start-up
    // then goes on with the company of the settings file.
    if (uncertain || !questionClass) {
        return;
    }
    TQuestionWindowRequest request;
    request.maker = this;
    request.functionNumber = 1;
    request.caption = QStringLiteral("Kies Bedrijf");
    request.tableId = TableIdVRAGEN;
    request.left = 60;
    request.top = 60;
    request.onResult = [this](const QStringList &answers) {
        m_state.CompanyChosen(TChosenCompany{answers.value(1), answers.value(2), answers.value(3), answers.value(101)});
        // The status bar shows the new company's working date and lights
        // now, not at the next tick of the timer.
        CommInfoTimerTimer();
    };
    // Without a company nothing can be worked on: the program ends, once the
    // question window has gone.
    request.onEndProgram = [this] {
        QPointer<TfrmMainPlonixKweker> main(this);
        QTimer::singleShot(0, this, [main] {
            if (main) {
                main->close();
            }
        });
    };
    try {
        BuildChildWindow(*this, [&](TAlgChldVen *owner) { return questionClass(owner, request); });
    } catch (const std::exception &) {
        ShowWindowError(kWindowNotCreated);
    }
}

void InstallQuestionWindow()
{
    SetQuestionWindowClass([](TAlgChldVen *owner, const TQuestionWindowRequest &request) -> TAlgWrkr * {
        TQuestionAnswersCallback chosen;
        if (request.onResult) {
            chosen = [onResult = request.onResult](QWidget *, const QStringList &answers) { onResult(answers); };
        }
        auto *worker = new TVrgnMut(owner, std::move(chosen), request.functionNumber, request.caption,
                                    request.tableId, request.left, request.top, request.maker);
        worker->SetEndProgram(request.onEndProgram);
        return worker;
    });
    // The company choice reports to the main window itself (its callback);
    // its confirmation starts nothing else.
    RegisterQuestionStart(1, [](TQuestionStartContext &) { return true; }, {QStringLiteral("BEDRF")});
    // The reports and jobs that are built start from their function
    // numbers; the others stay off until their start is registered.
    RegisterBuiltQuestionStarts();
}

void InstallDayStatementReports()
{
    SetAutomaticDayStatementPrint([](QObject *mainObject) {
        auto *mainWindow = dynamic_cast<TfrmMainPlonixKweker *>(mainObject);
        if (mainWindow == nullptr) {
            return;
        }
        // A run that was broken off leaves its window open; the next run
        // closes it.
        static QPointer<TAlgChldVen> previousRun;
        QPointer<TfrmMainPlonixKweker> main(mainWindow);
        TDayStatementStatusPanel panel;
        panel.text = [main] { return main ? main->StatusPanelText(1) : QString(); };
        panel.setText = [main](const QString &text) {
            if (main) {
                main->SetStatusPanel(1, text);
            }
        };
        previousRun = StartAutomaticDayStatementPrint(mainWindow, previousRun.data(), panel);
    });
    // Overview 1 of the main window.
    BindReportWindowClass(QStringLiteral("TDrukAfgDagaf"),
                          [](TAlgChldVen *owner, const TReportWindowRequest &request) -> TAlgWrkr * {
                              QStringList answers;
                              for (int i = 0; i < request.answers.Count(); ++i) {
                                  answers << request.answers.Get(i);
                              }
                              auto *job = new TDrukAfgDagaf(owner, request.maker, request.top, request.title, answers);
                              QPointer<TAlgChldVen> window(owner);
                              owner->Werker = job;
                              return job->Start() && window ? job : nullptr;
                          });
}

void InstallMasterListReports()
{
    BindReportWindowClass(QStringLiteral("TFusten"), [](TAlgChldVen *owner, const TReportWindowRequest &request) {
        return OpenPackagingList(owner, request.maker, request.top, request.title);
    });
    BindReportWindowClass(QStringLiteral("TMedewerkers"), [](TAlgChldVen *owner, const TReportWindowRequest &request) {
        return OpenEmployeeList(owner, request.maker, request.top, request.title);
    });
}
