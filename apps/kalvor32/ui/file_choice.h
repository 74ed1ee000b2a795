#pragma once

// The file dialogs of Kalvor32's windows, asked through one replaceable
// chooser so that tests answer them: the main window's dictionary and INI
// choices and the operations dialog's file and directory rows.

#include <QString>

#include <functional>

class QWidget;

// What a file dialog asks.
struct TFileRequest {
    QString title;
    QString directory;
    QString fileName;
    QString filter; // Qt's form: "Bestandsdefinities (DBFS.DBF)"
    QString defaultSuffix; // without the dot; empty for none
    bool save = false; // a save dialog (asks before overwriting)
};

// The chosen file, empty when cancelled.
using TFileChooser = std::function<QString(QWidget *parent, const TFileRequest &request)>;

// The dialog itself (QFileDialog).
QString AskFile(QWidget *parent, const TFileRequest &request);
// The chooser of the windows that have none of their own; AskFile until a
// test replaces it (an empty chooser puts AskFile back).
TFileChooser &KalvorFileChooser();
QString ChooseKalvorFile(QWidget *parent, const TFileRequest &request);
