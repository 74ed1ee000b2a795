#pragma once

// What the offers bring into the main program at start-up: the conversion
// step of the data-version update that completes the offer tables. Safe to
// call more than once.
void InstallOfferServices();
