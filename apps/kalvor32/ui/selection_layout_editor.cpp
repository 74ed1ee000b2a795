#include "apps/kalvor32/ui/selection_layout_editor.h"

#include "core/message_windows.h"

void OpenSelectionLayoutEditor(QWidget *owner, const QString &selectionCode)
{
    (void)owner;
    (void)selectionCode;
    ShowMessageWindow(QStringLiteral("Dit onderdeel is in deze versie nog niet beschikbaar."), 4);
}
