#pragma once

// Hands the company layer's accessors to the application core, which calls
// them through hooks because it lies below this layer: the company's folders
// (the message-folder checks and MessagesWaiting of core/app_services.h), the
// communication status flags the core's rules raise (core/tables/
// send_status.h) and, for the photo packets of the image service, the
// company's message number ("BVL") and EDI send folder. It also registers
// the data-version update's conversion steps of these tables
// (masters/conversion_steps.h).
//
// Start-up calls InstallCompanyServices once, after the table registry, and
// passes the photo hooks the other layers provide (photo references, the
// auction centre's image settings, choice texts); the two company hooks are
// filled in here. Window thread only.

#include "core/app_services.h"

void InstallCompanyServices(TPhotoServiceHooks photoHooks = TPhotoServiceHooks());
