#pragma once

// Connects the start-up of the main program to the company layer: system
// settings, package switches, companies and their locations. (The core's own
// hooks into the company layer are masters' InstallCompanyServices.)

struct TStartUpCompanyServices;

void InstallStartUpCompanyServices(TStartUpCompanyServices &services);
