/*
 * Answers questions from a queue and logs what is shown, asked or reported as progress, so a run
 * can be checked without a window. The Show, Ask and OnProgress overrides each append one
 * TShownItem to m_shown; ShownOf and MessageTexts read that log back in the order of the calls.
 * AskChoice takes answers from the front of m_answers, so they must be queued before the question
 * comes.
 */
#include "core/scripted_interaction.h"

TScriptedInteraction::TScriptedInteraction(std::initializer_list<int> answers)
{
    AddAnswers(answers);
}

void TScriptedInteraction::AddAnswers(std::initializer_list<int> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<TShownItem> TScriptedInteraction::ShownOf(TShownItem::What what) const
{
    // The result holds copies, so it stays valid after Clear or further recording.
    std::vector<TShownItem> items;
    for (const TShownItem &item : m_shown)
        if (item.what == what)
            items.push_back(item);
    return items;
}

QStringList TScriptedInteraction::MessageTexts() const
{
    QStringList texts;
    for (const TShownItem &item : m_shown)
        if (item.what == TShownItem::What::MessageWindow || item.what == TShownItem::What::GlyphWindow
            || item.what == TShownItem::What::OkBox)
            texts.append(item.text);
    return texts;
}

void TScriptedInteraction::ShowMessageWindow(const QString &text, const QStringList &details,
                                             std::optional<TColor> colour, double seconds)
{
    TShownItem item;
    item.what = TShownItem::What::MessageWindow;
    item.text = text;
    item.details = details;
    item.colour = colour;
    item.seconds = seconds;
    m_shown.push_back(std::move(item));
}

void TScriptedInteraction::ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds)
{
    TShownItem item;
    item.what = TShownItem::What::GlyphWindow;
    item.kind = kind;
    item.text = text;
    item.details = details;
    item.seconds = seconds;
    m_shown.push_back(std::move(item));
}

void TScriptedInteraction::ShowOkBox(TOkBoxKind kind, const QString &text)
{
    TShownItem item;
    item.what = TShownItem::What::OkBox;
    item.kind = kind == TOkBoxKind::Information ? 1 : kind == TOkBoxKind::Warning ? 3 : 2;
    item.text = text;
    m_shown.push_back(std::move(item));
}

int TScriptedInteraction::AskChoice(const TChoiceRequest &request)
{
    // An empty queue leaves Esc as the answer and raises the count; an Esc taken from the queue
    // does not. With only 1 queued, two calls return 1 and then kChoiceEsc, and m_unanswered is 1.
    int answer = kChoiceEsc;
    if (m_answers.empty()) {
        ++m_unanswered;
    } else {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    TShownItem item;
    item.what = TShownItem::What::Question;
    item.kind = request.kind;
    item.text = request.question;
    item.details = request.lines;
    item.question = request;
    item.answer = answer;
    m_shown.push_back(std::move(item));
    return answer;
}

void TScriptedInteraction::OnProgressStart(const QString &text, qint64 total)
{
    TShownItem item;
    item.what = TShownItem::What::ProgressStart;
    item.text = text;
    item.total = total;
    m_shown.push_back(std::move(item));
}

void TScriptedInteraction::OnProgressStep(qint64 position, qint64 total, const QString &text)
{
    TShownItem item;
    item.what = TShownItem::What::ProgressStep;
    item.text = text;
    item.position = position;
    item.total = total;
    m_shown.push_back(std::move(item));
    // The counter is raised before the test, so the default m_cancelAtStep of 0 matches no step,
    // and 3 cancels on the third. The step is already in the log when the flag is set. Clear does
    // not restart the count.
    if (++m_steps == m_cancelAtStep)
        ProgressCancel();
}

void TScriptedInteraction::OnProgressFinish()
{
    TShownItem item;
    item.what = TShownItem::What::ProgressFinish;
    m_shown.push_back(std::move(item));
}
