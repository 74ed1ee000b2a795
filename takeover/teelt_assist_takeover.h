#pragma once

// The take-over of the cultivation program's day statements (11005.PSM with
// afzb.txt): one day-statement party per delivery note and line, one buyer
// record per sale, the party's sorting characteristics and per party and
// cultivation a total of pieces and amount.
//
// A party that is already there (same company, delivery note, line and date)
// is passed over with its sales and logged, so a second run over the same
// file adds nothing. The auction of a party is its own: a party without an
// afzb record has no auction code, not the previous party's. A line that is
// one letter "A" to "J" keeps the letter (logged). Decimal texts are read
// with a point without touching any setting of the program.
//
// Returns the records that could not be stored (logged).

class TdmOrderAssist;

int ImportTeeltAssistDayStatements(TdmOrderAssist &module);
