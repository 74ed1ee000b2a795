#pragma once

// What the products give the program around them: the product import and
// the stock import of the message-processing pass, and the product
// conversions of the data-version update. The main program calls this once
// at start-up, beside the other installations. Window thread only.

void InstallProductServices();

// The part of it that concerns compositions, cultivations and sorting
// characteristics: the stock services of the product stock (composable
// quantity, composing, the booking on a cultivation) and the conversions
// "EnsureInfoCodeCharacteristic" and "SortCharacteristicValidValuesUpdate".
// InstallProductServices calls it; tests call it alone.
void InstallProductCodeListServices();

// The product look-ups of the FlorEcom order intake (edi/cycle/florecom_intake.h).
// InstallProductServices calls it; tests call it alone.
void InstallFlorecomProductLookups();
