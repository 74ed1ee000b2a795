#pragma once

// What the client library needs from the process before its first call.
//
// libfbclient picks its providers from firebird.conf in its root folder
// (Debian: /etc/firebird/3.0/firebird.conf through
// /usr/lib/x86_64-linux-gnu/firebird/3.0/, or the folder the FIREBIRD
// variable names). The default "Providers = Remote, Engine12, Loopback"
// gives a name with a host to the remote client and a plain path to the
// embedded engine, which the client loads from the plugins folder there
// (plugins/libEngine12.so, package firebird3.0-server-core). So the
// embedded engine needs no configuration of ours and no running server.
//
// What it does need is a lock folder it may write: the engine keeps its lock
// and shared-memory files there. Debian's default is /tmp/firebird, created
// by the first Firebird program that runs and then owned by the user
// "firebird" (mode 0770): an ordinary user outside that group gets "operating
// system directive access failed". Before the first call into the library we
// therefore check that folder; when it is not ours to write, FIREBIRD_LOCK is
// pointed to a folder of the user's own ($XDG_RUNTIME_DIR/firebird, else
// /tmp/firebird-<uid>, mode 0700). A FIREBIRD_LOCK set by the installation
// is always left alone. Other lock folders are safe because the embedded
// engine also locks the database file itself, so two processes never work
// on one file at once whichever lock folder each uses.

#include <QString>

namespace plonix::firebird {

// Runs once per process (later calls return at once); every entry point of
// this layer calls it before it uses the library.
void PrepareClientEnvironment();

// The lock folder the engine uses in this process (after the preparation).
QString EngineLockDirectory();

}  // namespace plonix::firebird
