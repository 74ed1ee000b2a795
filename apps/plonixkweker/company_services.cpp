/*
 * Fills the start-up's table of functions with small forwarders to the company layer, so that the
 * start-up code can call settings, company and location routines through the table. The forwarders
 * capture nothing, so the table stays usable after this function returns.
 */
#include "apps/plonixkweker/company_services.h"

#include "apps/plonixkweker/start_up.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"

#include <exception>

void InstallStartUpCompanyServices(TStartUpCompanyServices &services)
{
    services.systemSetting = [](int field) { return GetSystemSetting(nullptr, field); };
    // Turns a standard exception from the write into false, so the caller must check the result to
    // learn that the setting was not stored.
    services.setSystemSetting = [](int field, const QString &text) {
        try {
            SetSystemSetting(nullptr, field, text);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    services.packageSetting = [](int field) { return GetPackageSetting(nullptr, field); };
    services.defaultCompanyNumber = [](const QString &company) { return GetDefaultCompanyNumber(nullptr, company); };
    services.companyName = [](const QString &company) { return GetCompanyName(nullptr, company); };
    services.nearestCompanyLocation = [](const QString &company, const QString &location) {
        return GetNearestCompanyLocation(nullptr, company, location);
    };
    services.companyLocationName = [](const QString &company, const QString &location) {
        return GetCompanyLocationName(nullptr, company, location);
    };
    services.isProductionLocation = [](const QString &company, const QString &location) {
        return IsProductionLocation(nullptr, company, location);
    };
    // The auction number picks one of four routines. An unknown number, such as 4, or a routine
    // that reports failure gives an empty optional, which keeps "no value" apart from a real 0.
    services.freeShelvesPerCart = [](int auction) -> std::optional<int> {
        int value = 0;
        bool ok = false;
        switch (auction) {
        case 0: ok = GetFreeShelvesPerCartFH(nullptr, value); break;
        case 1: ok = GetFreeShelvesPerCartVBA(nullptr, value); break;
        case 2: ok = GetFreeShelvesPerCartVON(nullptr, value); break;
        case 3: ok = GetFreeShelvesPerCartVRM(nullptr, value); break;
        default: break;
        }
        return ok ? std::optional<int>(value) : std::nullopt;
    };
}
