#pragma once

// The one way the program shows, asks and reports progress.
//
// No logic class opens a window itself. Every message window, question,
// two-choice window and progress display goes through the current
// interaction service (Interaction()). Three services exist:
//   - the windows of the classic part (TQtInteraction, core/ui), installed by
//     a program that has a screen;
//   - the log file (TBackgroundInteraction, core/background_interaction.h),
//     the default and the only one an unattended run uses: messages become
//     lines of the program log, questions are answered with Esc;
//   - a script (TScriptedInteraction, core/scripted_interaction.h) for tests:
//     it answers questions from a list and records what was shown.
//
// Run modes. BackgroundFlag is set by start-up for an unattended run; while it
// is set, Interaction() hands out the log-file service whatever service was
// installed, so nothing can pop up in a run without a user. PackageSwitch10
// mirrors switch 10 of the package table ("J"): messages are written to the
// log file instead of being shown (questions are still asked).
//
// Progress. Long jobs run on the window thread and keep the interface alive
// through ProgressStep; they ask ProgressCancelled between steps and stop on
// their own. Starts nest: only the outermost start shows the display and only
// the matching finish removes it; the cancel flag is cleared by the outermost
// start. TProgressScope pairs a start with its finish.
//
// Window thread only. The installed service is owned here; a reference from
// Interaction() stays valid until the next SetInteraction.

#include "core/colour.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QObject;

// Set by start-up for a run without a user ("/BACKGROUND"). Default off.
extern bool BackgroundFlag;
// Switch 10 of the package table is "J": messages go to the log file instead
// of a window. Set by whoever reads or changes the package table. Default off.
extern bool PackageSwitch10;

// The answers of every two-choice window.
inline constexpr int kChoiceFirst = 1;
inline constexpr int kChoiceSecond = 2;
inline constexpr int kChoiceEsc = 3;

// A message window shows at most this many detail lines.
inline constexpr int kMaxDetailLines = 8;

// A question of the two-choice window.
struct TChoiceRequest {
    // The window asking (placement); none for the application.
    QObject *owner = nullptr;
    // 1, 2 or 3: colours, font and placement; any other value looks like 3.
    int kind = 1;
    QString caption;
    QString question;
    QString firstCaption;
    QString secondCaption;
    // 1 or 2 preselects that button; any other value none.
    int defaultButton = 0;
    // Lines above the question; at most kMaxDetailLines are shown.
    QStringList lines;
};

enum class TOkBoxKind { Information, Error, Warning };

class TInteraction {
public:
    TInteraction() = default;
    TInteraction(const TInteraction &) = delete;
    TInteraction &operator=(const TInteraction &) = delete;
    virtual ~TInteraction();

    // True for a service that shows nothing (the log file): messages then go
    // to the log file directly.
    virtual bool IsUnattended() const = 0;

    // The coloured message window that closes by itself after `seconds` (0
    // means 5 seconds), detail lines above the text; the default colour
    // (red) when no colour is given. Returns when the window has closed.
    virtual void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                                   double seconds) = 0;
    // The message window with a glyph: kind 1 information, 2 warning, any
    // other value error; at most kMaxDetailLines detail lines are shown.
    virtual void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) = 0;
    // A box with one OK button.
    virtual void ShowOkBox(TOkBoxKind kind, const QString &text) = 0;
    // The two-choice window: kChoiceFirst, kChoiceSecond or kChoiceEsc.
    virtual int AskChoice(const TChoiceRequest &request) = 0;

    // ---- progress ----
    // `total` 0 means unknown (a turning display instead of a bar).
    void ProgressStart(const QString &text, qint64 total = 0);
    // Moves the display and keeps the interface alive; an empty text keeps
    // the text shown.
    void ProgressStep(qint64 position, qint64 total, const QString &text = QString());
    // Asked by the job between steps.
    virtual bool ProgressCancelled();
    // Sets the cancel flag (the display's Esc button, a test).
    void ProgressCancel() { m_cancelled = true; }
    void ProgressFinish();
    int ProgressDepth() const { return m_depth; }

protected:
    virtual void OnProgressStart(const QString &text, qint64 total) = 0;
    virtual void OnProgressStep(qint64 position, qint64 total, const QString &text) = 0;
    virtual void OnProgressFinish() = 0;

private:
    int m_depth = 0;
    bool m_cancelled = false;
};

// The current service: the log-file service while BackgroundFlag is set,
// else the installed one (the log-file service when none was installed).
TInteraction &Interaction();
// Installs a service and returns the one it replaces (empty when none was
// installed); an empty pointer goes back to the default log-file service.
std::unique_ptr<TInteraction> SetInteraction(std::unique_ptr<TInteraction> service);

// True when messages are to be written to the log file instead of shown:
// PackageSwitch10, BackgroundFlag, or an unattended service.
bool MessagesToLogFile();
// Appends the text to the program log with date and time. A log that cannot
// be written is reported on stderr and the run goes on: losing a log line
// must not stop an unattended run.
void WriteMessageToLogFile(const QString &text);

// Installs a service for the lifetime of the scope and puts the previous one
// back afterwards (tests, a modal run that answers by itself).
template <class Service>
class TInteractionScope {
public:
    template <class... Args>
    explicit TInteractionScope(Args &&...args)
    {
        auto service = std::make_unique<Service>(std::forward<Args>(args)...);
        m_service = service.get();
        m_previous = SetInteraction(std::move(service));
    }
    ~TInteractionScope() { SetInteraction(std::move(m_previous)); }
    TInteractionScope(const TInteractionScope &) = delete;
    TInteractionScope &operator=(const TInteractionScope &) = delete;

    Service &Get() { return *m_service; }
    Service *operator->() { return m_service; }

private:
    Service *m_service = nullptr;
    std::unique_ptr<TInteraction> m_previous;
};

// A progress display for the lifetime of the scope, on the service that was
// current when it began.
class TProgressScope {
public:
    explicit TProgressScope(const QString &text, qint64 total = 0);
    ~TProgressScope();
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

    void Step(qint64 position, qint64 total, const QString &text = QString());
    bool Cancelled();

private:
    TInteraction &m_service;
};
