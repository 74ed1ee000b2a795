#pragma once

// The conversions of the company, relations, products, settings and
// template orders that the Order-Assist run calls in its fixed order. Each
// converts from the read sets of the module into the tables and returns the
// number of records that could not be stored; ETakeOverError ends the run.

class TdmOrderAssist;

int ImportCompanyLocations(TdmOrderAssist &module);
int ImportConfiguration(TdmOrderAssist &module);
int ImportRelations(TdmOrderAssist &module);
void ImportAuctionLocations(TdmOrderAssist &module);
int ImportProducts(TdmOrderAssist &module);
int ImportStandardLines(TdmOrderAssist &module);
int ImportPrinters(TdmOrderAssist &module);
int ImportCommunicationSettings(TdmOrderAssist &module);
int ImportCultivations(TdmOrderAssist &module);
int ImportPrivaAuctionGroups(TdmOrderAssist &module);
int ImportPackaging(TdmOrderAssist &module);
int ImportLetterTypes(TdmOrderAssist &module);
