#pragma once

// Puts the EKT message (florecom/clock_message.h) behind the two places that
// start it without linking the FlorEcom part: the order window's "EKT"
// (kind 0, the order of the window) and the delivery-note sends (kind 1, or
// 2 after queueing, once per sent order). Called by the main program's
// start-up; calling it again changes nothing.
void InstallClockMessageHooks();
