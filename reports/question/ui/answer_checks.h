#pragma once

// The checks of the question window's answers, the searches and selections
// each field opens and how a choice made there comes back: by VRAGEN field
// number and function, over the window as TQuestionHost. The window calls
// these from its field exit, field search and choice callback and keeps the
// cursor rules (the framework's NextPosition) itself.
//
// Window thread only.

#include <QPoint>
#include <QString>

#include <vector>

class TDbfTb;
class TQuestionHost;

// What the checks remember of the previous field exit.
struct TAnswerState {
    // Fields 12 and 13 as they stood at the end of the last field exit.
    QString lastDateFrom;
    QString lastDateTo;
    // The time of field 58 the order selection was last built for.
    QString selectionTime;
};

// The outcome of the check of one field.
struct TAnswerCheck {
    bool accepted = true;
    // How far an accepted field moves the cursor in the display order.
    int advance = 1;
};

// Checks the field being left (mode 1 a step forward, other modes a move by
// the framework or the confirmation). The check may rewrite the field, fill
// others and set descriptions; messages go through the message service.
TAnswerCheck CheckAnswer(TQuestionHost &host, int field, int mode);
// The fields of the function that must not be blank, in their order.
std::vector<int> MandatoryAnswers(int function);
// Opens the search, selection or calendar window of the field at the screen
// point; false when the field has none.
bool OpenAnswerSearch(TQuestionHost &host, int field, QPoint point);
// A search or selection window reports its choice: the chosen record's table
// (standing on it) or the selection table, its description and code.
void ReceiveAnswerChoice(TQuestionHost &host, TDbfTb *chosen, const QString &description, const QString &code,
                         int field);

// Moves fields 12 and 13 to whole weeks (field 71 "W": Monday to Sunday) or
// months ("M"), with an information message for each date that moved; any
// other field 71 leaves them.
void AlignDatesToPeriod(TQuestionHost &host);

// The orders of the delivery-note functions 40 and 43 for an auction date
// (field 57; the time of field 58 is passed but not used): the window's
// record selection is made or emptied and filled; answers its count.
int SelectOrdersForLetterPrinting(TQuestionHost &host, const QString &auctionDate, const QString &time);
// Takes the orders with sales method "FAC" out of a selection chosen by hand
// and warns when it took any out; answers how many.
int RemoveInvoiceOrdersFromSelection(TQuestionHost &host);
