#pragma once

// The editor of a selection definition's layout text: the memo of its
// header, with every marker reference followed by tildes up to the width of
// its marker while it is shown. The definition window opens it by the
// selection's code.
//
// Window thread only.

#include <QString>

class QWidget;

void OpenSelectionLayoutEditor(QWidget *owner, const QString &selectionCode);
