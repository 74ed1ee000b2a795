#pragma once

// The busy window of the duplicate-relation clean-up, TUpdateDubbeleRelaties:
// the job (masters/relation_cleanup.h) runs once, right after the window is
// made, and the window shows each phase text, a level bar over the records
// of the running pass and the turning mill; Esc or closing the window stops
// the job at the next record. Before its first write the job's plan (the
// relations nothing refers to, the groups of duplicates) is shown with the
// question "Wilt u deze relaties verwijderen en samenvoegen ?" (default
// "Nee", the whole plan in the message log); "Nee" changes nothing. Every
// run ends with a message of what it did. Duplicate groups the job leaves
// alone and a job that could not open its tables are reported in the
// message log, so the user learns what was not merged. A record another workstation holds
// ends the job: "Verwijderen dubbele relaties afgebroken" with the reason,
// in a message and in the log; what was written stays written.
//
// Window thread only; the worker is owned by its window.

#include "masters/relation_cleanup.h"
#include "windows/ui/busy_workers.h"

#include <QPointer>

#include <memory>

class TUpdateDubbeleRelaties : public TBzgBzg {
    Q_OBJECT
public:
    // `stop` is the job's stop request; the window sets it when it closes,
    // so it must outlive the window (RunDuplicateRelationsJob keeps it with
    // the window).
    TUpdateDubbeleRelaties(TAlgChldVen *owner, QWidget *maker, int top, bool *stop);
};

// Makes the busy window in `window` (a new child window of `maker`), runs
// the clean-up in it and answers its worker, or none when the window was
// closed during the job. The result of the run goes to `result` when given.
TAlgWrkr *RunDuplicateRelationsJob(TAlgChldVen &window, QWidget *maker, int top,
                                   TRelationCleanupResult *result = nullptr);
