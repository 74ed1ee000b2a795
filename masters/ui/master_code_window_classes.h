#pragma once

// Binds the windows of the VAT groups, the auction groups and the
// registration codes in the edit-class registry; the main program calls it
// once at start-up.
void BindMasterCodeWindowClasses();
