/*
 * Answers each request about a Windows service or registry value with NotAvailable and a Dutch
 * text that names what was asked for. The three service calls share one helper for that text.
 */
#include "platform/os/windows_services.h"

namespace plonix::os {

namespace {

OsStatus NoServices(const QString &serviceName)
{
    return OsStatus::NotAvailable(
        QStringLiteral("De Windows-service '%1' kan hier niet worden beheerd: Windows-services bestaan niet op dit "
                       "systeem.")
            .arg(serviceName));
}

}  // namespace

OsStatus StopWindowsService(const QString &serviceName)
{
    return NoServices(serviceName);
}

OsStatus StartWindowsService(const QString &serviceName)
{
    return NoServices(serviceName);
}

OsStatus QueryWindowsService(const QString &serviceName, bool *)
{
    return NoServices(serviceName);
}

// Both names are filled in by one arg call, so a "%2" inside the key stays as it is.
OsStatus ReadRegistryString(const QString &key, const QString &valueName, QString *)
{
    return OsStatus::NotAvailable(
        QStringLiteral("De registerwaarde '%1\\%2' kan niet worden gelezen: het Windows-register bestaat niet op dit "
                       "systeem.")
            .arg(key, valueName));
}

}  // namespace plonix::os
