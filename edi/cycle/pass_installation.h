#pragma once

// Installs the steps of the processing pass that this folder provides (the
// send checks and clean-ups, the receive step with the web-shop import, the
// alerts) into the pass frame, adds the received-order tables to the tables
// of a pass, and gives the processing log its folder (the company's EDI log
// folder). The program calls it once at start-up, after the company
// services; calling it again changes nothing. Window thread only.

void InstallMessageProcessingSteps();
