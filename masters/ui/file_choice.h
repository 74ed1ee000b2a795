#pragma once

// The file and folder choices of the master-data windows: a folder chooser
// (the place of the old save dialog that was used as one) and the open
// dialog for an existing file. Each starts at the current value and answers
// the chosen path, or empty when the user cancelled.
//
// Tests (and runs without a screen) put an answerer in the place of the
// dialogs with SetFileChoiceAnswerer; without a screen and without an
// answerer nothing is asked and the answer is empty. Window thread only.

#include <QString>

#include <functional>

class QWidget;

// kind: "folder" or "file".
using TFileChoiceAnswerer
    = std::function<QString(const QString &kind, const QString &title, const QString &filter, const QString &start)>;
void SetFileChoiceAnswerer(TFileChoiceAnswerer answerer);

// `proposedName` is the name the old dialog proposed; it names the choice in
// the dialog's title.
QString ChooseFolder(QWidget *parent, const QString &title, const QString &start, const QString &proposedName);
// `filter` in Qt's form ("Excel bestanden (*.xls)").
QString ChooseExistingFile(QWidget *parent, const QString &title, const QString &filter, const QString &start);
