#pragma once

// The busy window of a run that lists its steps (TListingBusyInteraction)
// and the scope that installs it. Window thread only.

#include "windows/ui/busy_workers.h"

#include <memory>

// A busy window for one run, installed over the service in place: the
// window lists one line per step (the step texts, time-stamped), while the
// messages and questions of the run still go to the service it replaced (the
// program's windows, or the scripted answers of a test). Esc, the window's
// Esc button or closing it stop the run at its next step. The window is a
// normal top-most window, so the program's other windows stay usable.
class TListingBusyInteraction : public TBusyWindowInteraction {
public:
    using TBusyWindowInteraction::TBusyWindowInteraction;

    void SetInner(std::unique_ptr<TInteraction> inner) { m_inner = std::move(inner); }
    std::unique_ptr<TInteraction> TakeInner() { return std::move(m_inner); }

    bool IsUnattended() const override;
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override;
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override;
    void ShowOkBox(TOkBoxKind kind, const QString &text) override;
    int AskChoice(const TChoiceRequest &request) override;

protected:
    QPointer<TAlgChldVen> OpenProgressWindow(QWidget *mainWindow, const QString &text, bool *cancelFlag) override;
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override;

private:
    std::unique_ptr<TInteraction> m_inner;
    QString m_lastLine;
};

// Installs a TListingBusyInteraction over the current service for its
// lifetime and puts that service back at the end.
class TListingBusyScope {
public:
    explicit TListingBusyScope(QWidget *mainWindow);
    ~TListingBusyScope();
    TListingBusyScope(const TListingBusyScope &) = delete;
    TListingBusyScope &operator=(const TListingBusyScope &) = delete;

    TListingBusyInteraction &Busy() const { return *m_busy; }

private:
    TListingBusyInteraction *m_busy = nullptr;
};
