#pragma once

// What the program's own installation (InstallProgramServices and the main
// window's services) puts into this process, taken note of before and put
// back afterwards by the fixtures that install it: the question window's
// class, the question starts (and any start a test wraps), the record window
// classes and the main window's job hooks. A window test that runs after them in the same test program
// meets the services as they were before.

#include "apps/plonixkweker/main_actions.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/window_services.h"
#include "core/tables/table_registry.h"
#include "reports/question/question_starts.h"
#include "windows/ui/edit_class_registry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace plonixkweker_test {

// The starts of the question functions as they were, put back when the
// scope ends: a start wrapped by a test (and what it refers to) does not
// outlive the test.
class TQuestionStartsScope {
public:
    explicit TQuestionStartsScope(const std::vector<int> &functions)
    {
        for (int function : functions) {
            const TQuestionStart *start = QuestionStart(function);
            m_saved.push_back({function, start != nullptr, start ? *start : TQuestionStart(),
                               QuestionStartTables(function)});
        }
    }
    // Every function number of the question window (1 to 62).
    TQuestionStartsScope() : TQuestionStartsScope(AllFunctions()) { }
    ~TQuestionStartsScope()
    {
        for (const TSaved &saved : m_saved) {
            if (saved.registered)
                RegisterQuestionStart(saved.function, saved.start, saved.tables);
            else
                UnregisterQuestionStart(saved.function);
        }
    }
    TQuestionStartsScope(const TQuestionStartsScope &) = delete;
    TQuestionStartsScope &operator=(const TQuestionStartsScope &) = delete;

private:
    static std::vector<int> AllFunctions()
    {
        std::vector<int> functions;
        for (int function = 1; function <= 62; ++function)
            functions.push_back(function);
        return functions;
    }
    struct TSaved {
        int function;
        bool registered;
        TQuestionStart start;
        QStringList tables;
    };
    std::vector<TSaved> m_saved;
};

// The record window classes bound under the names the program uses (the
// classes of the table registry, of the main window's actions and of the
// code tables), bound again as they were when the scope ends; a name that
// was not bound is not bound afterwards.
class TEditClassBindingsScope {
public:
    TEditClassBindingsScope()
    {
        QSet<QString> names = {QStringLiteral("TStdMut"), QStringLiteral("TStdcMut")};
        const TAMutRefList &registry = EditClassRegistry();
        for (int id = 0; id < registry.Count(); ++id)
            names.insert(registry.GetClass(id));
        for (const TMainActionDef &definition : MainActions())
            names.insert(definition.workerClass);
        for (const QString &name : names) {
            if (name.isEmpty())
                continue;
            if (TEditClass bound = EditClassNamed(name))
                m_saved.push_back({name, bound});
        }
    }
    ~TEditClassBindingsScope()
    {
        ClearEditClassBindings();
        for (const TSaved &saved : m_saved)
            BindEditClass(saved.name, saved.constructor);
    }
    TEditClassBindingsScope(const TEditClassBindingsScope &) = delete;
    TEditClassBindingsScope &operator=(const TEditClassBindingsScope &) = delete;

private:
    struct TSaved {
        QString name;
        TEditClass constructor;
    };
    std::vector<TSaved> m_saved;
};

// The question window's class (without it the start-up opens no company
// choice), the starts, the record window classes and the main window's job
// hooks.
class TInstalledServicesScope {
public:
    TInstalledServicesScope() : m_questionWindowClass(QuestionWindowClass()), m_jobHooks(MainJobHooks()) { }
    ~TInstalledServicesScope()
    {
        MainJobHooks() = m_jobHooks;
        SetQuestionWindowClass(m_questionWindowClass);
    }
    TInstalledServicesScope(const TInstalledServicesScope &) = delete;
    TInstalledServicesScope &operator=(const TInstalledServicesScope &) = delete;

private:
    TQuestionWindowClass m_questionWindowClass;
    TQuestionStartsScope m_questionStarts;
    TEditClassBindingsScope m_editClasses;
    TMainJobHooks m_jobHooks;
};

}  // namespace plonixkweker_test
