#pragma once

// The interaction service of a run without a user: everything that would be
// shown is written to the program log (WriteLogLine of
// core/general/file_functions.h) with date and time, one line per text and
// per detail line, and nothing ever waits for a key.
//
// A question cannot be answered here; it is logged with its lines and
// answered with Esc (kChoiceEsc), the answer that leaves everything as it is.
// Progress: the start of a job is logged; steps are not, so a long job does
// not flood the log; the cancel flag is never set from outside.

#include "core/interaction.h"

class TBackgroundInteraction : public TInteraction {
public:
    bool IsUnattended() const override { return true; }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override;
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override;
    void ShowOkBox(TOkBoxKind kind, const QString &text) override;
    int AskChoice(const TChoiceRequest &request) override;

protected:
    void OnProgressStart(const QString &text, qint64 total) override;
    void OnProgressStep(qint64, qint64, const QString &) override {}
    void OnProgressFinish() override {}
};

// The log line that records a question nobody could answer.
QString UnansweredQuestionLogText(const QString &question);
