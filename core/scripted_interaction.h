#pragma once

// The interaction service of tests: it answers two-choice questions from a
// list given beforehand and records, in order, everything that was shown or
// asked, so a test can check the texts, kinds, times and answers.
//
// A question with no answer left is answered with Esc (kChoiceEsc) and
// counted in UnansweredQuestions(), so a test that forgot an answer fails on
// that count instead of hanging. CancelAtStep makes a progress step set the
// cancel flag, as a user pressing Esc during a job would.

#include "core/interaction.h"

#include <deque>
#include <initializer_list>
#include <vector>

struct TShownItem {
    enum class What { MessageWindow, GlyphWindow, OkBox, Question, ProgressStart, ProgressStep, ProgressFinish };
    What what = What::MessageWindow;
    // Glyph kind of a glyph window; 1 information, 2 error, 3 warning for an
    // OK box;
    // the kind of a question.
    int kind = 0;
    QString text;
    QStringList details;
    double seconds = 0;
    std::optional<TColor> colour;
    // Questions only.
    TChoiceRequest question;
    int answer = 0;
    // Progress only.
    qint64 position = 0;
    qint64 total = 0;
};

class TScriptedInteraction : public TInteraction {
public:
    TScriptedInteraction() = default;
    explicit TScriptedInteraction(std::initializer_list<int> answers);

    void AddAnswers(std::initializer_list<int> answers);
    // The step-th ProgressStep (counted from 1 over the service's life) sets
    // the cancel flag.
    void CancelAtStep(int step) { m_cancelAtStep = step; }
    // Makes the service report itself unattended (messages to the log file).
    void SetUnattended(bool unattended) { m_unattended = unattended; }

    const std::vector<TShownItem> &Shown() const { return m_shown; }
    // The items of one kind, in order.
    std::vector<TShownItem> ShownOf(TShownItem::What what) const;
    // The texts of the message windows, glyph windows and OK boxes, in order.
    QStringList MessageTexts() const;
    int UnansweredQuestions() const { return m_unanswered; }
    int RemainingAnswers() const { return static_cast<int>(m_answers.size()); }
    void Clear() { m_shown.clear(); }

    bool IsUnattended() const override { return m_unattended; }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override;
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override;
    void ShowOkBox(TOkBoxKind kind, const QString &text) override;
    int AskChoice(const TChoiceRequest &request) override;

protected:
    void OnProgressStart(const QString &text, qint64 total) override;
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override;
    void OnProgressFinish() override;

private:
    std::deque<int> m_answers;
    std::vector<TShownItem> m_shown;
    int m_unanswered = 0;
    int m_steps = 0;
    int m_cancelAtStep = 0;
    bool m_unattended = false;
};
