#pragma once

// What the sales orders give the program around them: the order and
// order-line conversions of the data-version update, how the orders follow
// a merge of duplicate relations, and the state of
// today's delivery notes for the main window's light (handed to the caller,
// which binds it). The main program calls InstallOrderServices once at
// start-up, beside the other installations; calling it again doubles
// nothing. Window thread only.

#include <functional>

class TVersionConversionRegistry;

void InstallOrderServices();
// The conversions alone (tests register them in a registry of their own).
void RegisterOrderConversions(TVersionConversionRegistry &registry);
// The source of the main window's delivery-note light: 0, 1 or 2.
std::function<int()> OrderStatusLightSource();
