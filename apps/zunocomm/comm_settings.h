#pragma once

// The settings table lies below the programs now (core/comm), where the main
// program's take-over reaches it too; this name stays for the includes that
// still use it.
#include "core/comm/comm_settings.h"
