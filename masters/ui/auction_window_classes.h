#pragma once

// Binds the windows of the auction master data (Incoterms, ...) in the
// edit-class registry; the main program calls it once at start-up.
void BindAuctionWindowClasses();
