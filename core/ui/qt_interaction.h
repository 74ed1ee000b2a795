#pragma once

// The interaction service of a program with a screen: the classic part's own
// message windows (TMldng, TMldngMtGlyph), its two-choice window (TTk12Esc),
// standard boxes with an OK button, and a progress window with an Esc button
// that sets the job's cancel flag.
//
// Every window is modal and returns when it has closed; progress steps keep
// the interface alive by processing pending events. Install with
// SetInteraction(std::make_unique<TQtInteraction>(mainWindow)); the main
// window is the one the message windows place themselves against.
//
// Needs a QApplication. Window thread only.

#include "core/interaction.h"

#include <QPointer>

#include <memory>

class QProgressDialog;
class QWidget;

class TQtInteraction : public TInteraction {
public:
    explicit TQtInteraction(QWidget *mainWindow = nullptr);
    ~TQtInteraction() override;

    bool IsUnattended() const override { return false; }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override;
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override;
    void ShowOkBox(TOkBoxKind kind, const QString &text) override;
    int AskChoice(const TChoiceRequest &request) override;
    bool ProgressCancelled() override;

    // The progress window while a job runs; none otherwise.
    QProgressDialog *ProgressWindow() const { return m_progress.get(); }

protected:
    void OnProgressStart(const QString &text, qint64 total) override;
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override;
    void OnProgressFinish() override;

private:
    std::unique_ptr<QProgressDialog> m_progress;
};
