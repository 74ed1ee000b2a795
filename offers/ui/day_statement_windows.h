#pragma once

// The day-statement windows handed to the rest of the program at start-up:
// the batch window TDgAfsMut in the edit-class registry and "Bekijk
// Dagafschriften" behind the delivery-note registration's line. May be
// called again. The question window's functions over the day statements
// (48 the correction grid, 56 the crop links) are registered with the
// question window's other starts, which call OpenDayStatementGrid and
// RunDayStatementCropLinks.
void InstallDayStatementWindows();

// "Dagafschrift-teelten aanmaken" with the answers of the question window:
// the period (12, 13, "dd-mm-yy"), the product (44) and the crop (126) of the
// current company. The number of crop links made; -1 when the tables could
// not be opened.
int RunDayStatementCropLinks(const QStringList &answers);
