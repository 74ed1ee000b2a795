#include "apps/kalvor32/ui/selection_lines_browse.h"

TAlgChldVen *OpenSelectionLinesBrowse(QWidget *, QWidget *, const QStringList &, int, const QString &, QPoint)
{
    return nullptr;
}
