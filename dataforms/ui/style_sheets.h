#pragma once

// The framework's looks: the default style sheet of the grid views and the
// edit style of the data forms.
//
// TableViewStyleSheetDefault: even rows in Windows colour 16116702 (a light
// blue), odd rows white, the selection bold on 15125674, counted from the
// first row as row 1 (odd). The edit style: editors in the button face
// colour, the focused editor white with a sunken (3-D) border.
//
// Window thread only.

class QWidget;
class TcxGridDBTableView;

void ApplyTableViewStyleSheetDefault(TcxGridDBTableView *view);
// For a window: every text editor inside it (also the cell editors of its
// grids) follows the edit style.
void ApplyEditStyle(QWidget *window);
