#pragma once

// The take-over of the other package's product data: products with their
// sorting characteristics (PROD, PRDSRT), the auction groups (VEILGRP) and
// the products' group codes per auction location, the packaging (FUST) and
// the cultivations with their products and phases (TEELT, PRDTLT, TLTFASE).
//
// A product or packaging number that PROD or FUST holds already is passed
// over (products with a log line), so a second run adds nothing twice and
// never changes what the grower keeps.
//
// Each returns the records that could not be stored (logged). ETakeOverError
// (an invalid decimal text, a table that cannot be opened) ends the run.

#include <QString>

class TdmOrderAssist;

int ImportProducts(TdmOrderAssist &module);
int ImportPrivaAuctionGroups(TdmOrderAssist &module);
int ImportPackaging(TdmOrderAssist &module);
// Also switches on the cultivations window (PAKKET field 15).
int ImportCultivations(TdmOrderAssist &module);

// The product kind of a VBN product group: "1" S, "2" K, "3" T, else "O".
QString ProductKindOfVbnGroup(const QString &group);
// The PROD field of an auction group column ("ngp", "gp" or "gpp") at an
// auction code and location; empty where that auction keeps none.
QString AuctionGroupField(const QString &auctionCode, const QString &location, const QString &column);
