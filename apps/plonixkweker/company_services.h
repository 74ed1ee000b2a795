#pragma once

// Connects the start-up of the main program to the company layer: system
// settings, package switches, companies and their locations, and the hooks
// the application core calls for a company's folders and status flags.

struct TStartUpCompanyServices;

void InstallCompanyServices(TStartUpCompanyServices &services);
