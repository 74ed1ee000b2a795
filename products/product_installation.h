#pragma once

// What the products give the program around them: the product import and
// the stock import of the message-processing pass, and the product
// conversions of the data-version update. The main program calls this once
// at start-up, beside the other installations. Window thread only.

void InstallProductServices();
