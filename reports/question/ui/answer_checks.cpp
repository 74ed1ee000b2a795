#include "reports/question/ui/answer_checks.h"

#include "reports/question/question_host.h"

// First form: every answer passes and no field has a search, so the window
// can be built against it; the checks themselves replace this file.

TAnswerCheck CheckAnswer(TQuestionHost &, int, int) { return {}; }

std::vector<int> MandatoryAnswers(int) { return {}; }

bool OpenAnswerSearch(TQuestionHost &, int, QPoint) { return false; }

void ReceiveAnswerChoice(TQuestionHost &, TDbfTb *, const QString &, const QString &, int) {}
