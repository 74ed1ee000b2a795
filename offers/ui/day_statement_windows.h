#pragma once

// The day-statement windows handed to the rest of the program at start-up:
// the batch window TDgAfsMut in the edit-class registry, "Bekijk
// Dagafschriften" behind the delivery-note registration's line, and
// the question window's functions 48 ("Corrigeren Dagafschriften": the
// correction grid of the period, view only with package switch 1 "J") and
// 56 ("Dagafschrift-teelten aanmaken": the crop links of a product's
// batches). May be called again.
void InstallDayStatementWindows();

// Function 56 with the answers of the question window: the period (12, 13,
// "dd-mm-yy"), the product (44) and the crop (126) of the current company.
// The number of crop links made; -1 when the tables could not be opened.
int RunDayStatementCropLinks(const QStringList &answers);
