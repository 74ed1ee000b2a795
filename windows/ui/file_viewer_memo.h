#pragma once

// TFilMmo: a read-only window that shows a text file (a help file beside
// the program) with a caption, sized for columns by lines. A file that
// cannot be read shows nothing and closes the window. The text is read as
// UTF-8, or as Windows-1252 when it is not valid UTF-8 (files written on
// Windows). Window thread only.

#include "windows/ui/memo_worker.h"

class TFilMmo : public TAlgMmo {
    Q_OBJECT
public:
    TFilMmo(TAlgChldVen *owner, QWidget *maker, const QString &filePath, const QString &caption, int columns,
        int lineCount, int left = -1, int top = -1);
};
