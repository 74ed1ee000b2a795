#pragma once

// Binds the windows of the trips (TRitMut), the transport means
// (TTrnspmMut), the transport orders (TTropMut), the employees (TMedeMut) and the currencies (TVltMut) in
// the edit-class registry, the administration-number grid (TLcBLocTbl)
// into the auction-location window and the trolley-number entry
// (TfrmStapelwagenNrInvoer) and the order lines' product labels
// (logistics/ui/order_labels.h) into the order neighbour services and the order
// search with lines into the order window; the main program calls it once
// at start-up.
void BindTripAndMasterWindowClasses();
