#pragma once

// Registers the readers of the received EDIFACT messages with the receive
// step: the day statements (PRICAT), the acknowledgements (APERAK, booked,
// then exported to APERAK.TXT and mailed), the relation data (PRODAT) and
// the FlorEcom orders (ORDERS). A reader whose tables the data
// dictionary does not define yet (the order tables come with the sales-order
// subsystem) leaves its files where they are and says so in the log. Called
// by InstallMessageProcessingSteps. Window thread only.

void InstallReceivedMessageReaders();
