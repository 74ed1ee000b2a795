#pragma once

// The lines browse of a selection definition (TSelDefTbl): the definition
// lines ("M", kind 1), criteria ("K", kind 2) or sort keys ("S", kind 3) of
// one code, edited as rows and written back as a whole when saved.
//
// The definition window opens it from its "Wijzigen" buttons with its own
// field list (item 2 the code, item 5 the scanned table).

#include <QPoint>
#include <QStringList>

class QWidget;
class TAlgChldVen;

// Opens the browse of kind 1, 2 or 3 for the definition window maker, owned
// by owner (the MDI frame), captioned caption, with its top-left corner at
// topLeft (in owner's coordinates). Answers the browse's window, or none
// when it did not open (the definition is locked elsewhere, a table could
// not be opened): the reason was reported to the user.
TAlgChldVen *OpenSelectionLinesBrowse(QWidget *owner, QWidget *maker, const QStringList &fields, int kind,
                                      const QString &caption, QPoint topLeft);
