/*
 * Adds the offers' conversion step to the registry that VersionConversions returns.
 */
#include "offers/offer_installation.h"

#include "core/data_version_update.h"
#include "offers/offer_conversions.h"

void InstallOfferServices()
{
    RegisterOfferConversions(VersionConversions());
}
