#pragma once

// What starting a selection reads before any window opens: the header of
// the definition as the run's parameter list, whether its criteria ask
// values at run time, and the questions to ask.
//
// A question is asked only for a criterion the run builds: one whose line is
// a database-field line of a field the dictionary knows. The run counts its
// answers over those criteria alone, so a question for any other criterion
// would shift every later answer onto the wrong criterion.
//
// The routines take an open SELDEF and read the open dictionary. Window
// thread only.

#include "core/lists.h"

#include <QString>

#include <vector>

class TDbfTb;

struct TSelectionQuestion {
    // The line's name, two blanks and the operator.
    QString Label;
    // The dictionary's picture from its second letter (at most ten), upper
    // case; a number's picture becomes "NA" (laid out as a number, any
    // character accepted, so wildcards can be typed).
    QString Picture;
    int Width = 1;
    // The table searched for an answer and the field taken from it.
    QString TableName;
    int FieldNo = 0;
};

// The output kind of a header's field 6: its position in "LEX", 1 when it
// is none of them.
int SelectionOutputKind(const QString &outputType);

// Finds the header of `code`; its fields 1 to 22 (padded) in `parameters`
// (item i = field i) and whether a criterion holds "@" or "»".
bool ReadSelectionStart(TDbfTb &seldef, const QString &code, TStrList &parameters, bool &needsQuestions);

// The questions of the definition's run-time criteria, in record order.
std::vector<TSelectionQuestion> BuildSelectionQuestions(TDbfTb &seldef, const QString &code);
