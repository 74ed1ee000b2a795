#pragma once

// The busy window of the crop-yield recalculation, TKoppelTeeltenAanDagAfs:
// the job (offers/crop_yields.h) runs once, right after the window is made;
// closing the window stops it at the next batch. What the run did goes to
// the message log (the totals are shown as well).
//
// Window thread only; the worker is owned by its window.

#include "windows/ui/busy_workers.h"

class TKoppelTeeltenAanDagAfs : public TBzgBzg {
    Q_OBJECT
public:
    // `stop` must outlive the window (RunCropYieldsJob keeps it with it).
    TKoppelTeeltenAanDagAfs(TAlgChldVen *owner, QWidget *maker, int top, bool *stop);
};

// Makes the worker in `window` (a new child window of `maker`), runs the
// recalculation and answers the worker, or none when the window went during
// the run. `ran` tells whether the run ended without an error.
TAlgWrkr *RunCropYieldsJob(TAlgChldVen &window, QWidget *maker, int top, bool *ran = nullptr);
