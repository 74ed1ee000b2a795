#pragma once

// Connects the message hooks of the lower layers to the interaction service:
// the table layer's messages (core/tables/table_messages.h) and the file
// routines' move and copy errors (core/general/file_functions.h). Start-up
// calls InstallMessageRouting once, after it has chosen the interaction
// service; the hooks then follow whatever service is current.

void InstallMessageRouting();
// Puts the layers' own defaults back (their logging to stderr).
void RemoveMessageRouting();
