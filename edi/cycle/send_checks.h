#pragma once

// The housekeeping steps of the processing pass that follow an outgoing
// delivery note after it was queued, and the two clean-ups:
//
// - MovePendingMessages: held-back messages ("<send folder>Pending/") go into
//   the send folder once they are more than 10 minutes old (package switch 61).
// - DeleteOldEdiMessages / DeleteOldFlorecomOrders: the retention of the
//   processed and invalid message files (company field 80) and of the
//   received FlorEcom orders (company field 28); 0 or empty keeps all.
// - CheckSentMessages: a note queued ("K") more than 30 minutes ago is sent
//   ("V", or "G" when its auction centre does not acknowledge) once its file
//   is in "<send folder>Verwerkt/", else not confirmed ("F").
// - CheckAperakTimeout: a sent note ("V") unacknowledged 30 minutes after it
//   was queued becomes "F".
// - CheckAperakErrors: an error acknowledgement ("*") is reported once ("X").
//
// The three delivery-note checks walk the orders of the last 3 (7 for the
// error check) days and write their findings to the processing log. Times
// come from EdiNow(). The steps do nothing when the data dictionary does
// not define their tables (the order tables come with the sales-order
// subsystem). Window thread only.

struct TEdiPassContext;

void MovePendingMessages(TEdiPassContext &context);
void DeleteOldEdiMessages(TEdiPassContext &context);
void DeleteOldFlorecomOrders(TEdiPassContext &context);
// False when at least one message was reported missing.
bool CheckSentMessages(TEdiPassContext &context);
void CheckAperakTimeout(TEdiPassContext &context);
void CheckAperakErrors(TEdiPassContext &context);
