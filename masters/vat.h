#pragma once

// The VAT tables: BTWCODE (1 code, 2 description, 3 percentage), BTWGRP
// (1 group, 3 to 5 its three VAT codes) and BTWTRF (1 tariff code, 3 its
// position in the tariff list, 1-based). Invoice printing and the
// accounting export load them through these two routines. Missing tables,
// groups or codes leave zeros and an empty list, without a message.

#include <QString>

#include <vector>

class TStrList;

// The tariff codes (padded) at their positions (position 1 at item 0),
// empty items where no tariff has a position; a later record in key order
// wins a position. The default index becomes 2.
void LoadVatTariffCodes(TStrList &list, int &defaultIndex);
// Items 0, 1 and 2: the percentages of the group's three VAT codes; 0 where
// a code is blank or unknown.
void LoadVatGroupPercentages(const QString &groupCode, std::vector<double> &percentages);
