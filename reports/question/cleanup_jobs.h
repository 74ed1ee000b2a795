#pragma once

// The clean-up and maintenance jobs the question window starts with its
// answers: deleting old acknowledgements (function 14), deleting day
// statements (18), cleaning up the sales archive or one of its histories
// (23) and merging one relation into another (45). Each asks its confirmation through the
// message service, shows its busy display through the interaction service
// (Esc sets the job's abort flag, which the work tests between records) and
// reports what it could not do. Answers are read from the host as the
// window shows them.
//
// Window thread only.

#include <QString>

class TQuestionHost;

// Function 14: after "Ja" every received acknowledgement (APERAKR) of the
// day of answer 36 and before, whatever its time, is deleted. False when
// the user declined; the start closes the window either way.
bool DeleteOldAcknowledgements(TQuestionHost &host);

// Function 18: after "Ja" the current company's day statements up to
// answer 56 are deleted. The window stays open: always true.
bool DeleteDayStatements(TQuestionHost &host);

// Function 23: one start cleans up the sales archive (answer 31), else the
// invoice history (answer 97), else the delivery-note history (answer 98):
// the first whose question is answered "Ja". A clean-up that ran closes
// the window.
void CleanUpArchives(TQuestionHost &host);

// Function 45: relation 34 is merged into relation 35 through the relation
// clean-up's own renumbering, after "Ja", with the clean-up's refusal rules
// (a relation with notes, mail codes, contacts, prices or delivery
// locations of its own is not merged). Every outcome is reported. True.
bool StartReplaceDuplicateRelations(TQuestionHost &host);
