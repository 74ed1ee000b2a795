#pragma once

// The busy display a work file or a message reader runs under when its
// caller gives it none of its own.
//
// The windows library installs a factory that opens a busy child window with
// its worker; without one (unattended runs, tests) the job gets a hidden
// worker (TInvisibleBzg), which keeps the log and the status text without a
// window. The cancel flag belongs to the caller and must outlive the worker.

#include "core/invisible_busy_task.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

using TEdiBusyFactory = std::function<std::unique_ptr<TBusyWorkerLog>(
    QObject *owner, int kind, const QString &caption, bool *cancelFlag)>;

// Returns the factory it replaces; an empty one restores the hidden worker.
TEdiBusyFactory SetEdiBusyFactory(TEdiBusyFactory factory);
// Null when no busy display could be made.
std::unique_ptr<TBusyWorkerLog> MakeEdiBusyWorker(QObject *owner, int kind, const QString &caption,
                                                  bool *cancelFlag);
