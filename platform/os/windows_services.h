#pragma once

// Windows services and the Windows registry.
//
// The main program stopped and restarted the task-scheduler service around a
// data update and read another vendor's installation paths from the
// registry. Neither exists here: every request answers NotAvailable with a
// Dutch text, so a caller can report it and never mistakes it for success.

#include "platform/os/os_status.h"

#include <QString>

namespace plonix::os {

OsStatus StopWindowsService(const QString &serviceName);
OsStatus StartWindowsService(const QString &serviceName);
// `running` is left alone unless the answer is Ok.
OsStatus QueryWindowsService(const QString &serviceName, bool *running);

// `value` is left alone unless the answer is Ok.
OsStatus ReadRegistryString(const QString &key, const QString &valueName, QString *value);

}  // namespace plonix::os
