#pragma once

// The standard layouts of a new installation: a layout record of FORMLR for
// every document and report the programs print, so that a new data
// directory prints from the first day. The grower changes them (or adds
// variants of his own) in the table maintenance tool.
//
// They are kept as text beside the default data dictionary, in the files
// "*.lay" of the dictionary folder. One file may hold any number of layouts:
//
//     # a comment (only outside a layout's texts)
//     === LAYOUT <form code> <layout code> [<description>]
//     CPI=<characters per inch>          (optional; blank gives 12)
//     LPI=<lines per inch>               (optional; blank gives 6)
//     PRINTERKOLOM=<column in DEFDRUK>   (optional)
//     --- VELDEN
//     <the field definitions, one a line, as stored>
//     --- REGELS
//     <the layout lines, one a line, as stored, empty lines included>
//
// A layout code of fewer than three characters is written with "_" for the
// blanks ("RC_" is "RC "). The texts end at the next "===" or "---" line or
// at the end of the file; trailing empty lines of a text are dropped.

#include <QString>
#include <QStringList>

#include <vector>

struct TStandardLayout {
    QString formCode;
    QString layoutCode;
    QString description;
    QString cpi;
    QString lpi;
    QString printerColumn;
    QStringList definitions;
    QStringList lines;
    QString source;  // file and line, for messages
};

// The layouts of the "*.lay" files of `folder`, in file-name order. A
// malformed file gives an empty list with the reason in *error.
std::vector<TStandardLayout> ReadStandardLayouts(const QString &folder, QString *error);

// Adds to FORMLR of `dataDirectory` every standard layout of `folder` whose
// form and layout code the table does not hold yet; a layout the grower has
// (changed or not) is never touched. *added counts the records written.
// False with the Dutch reason when the files or the table cannot be read
// or a record cannot be written.
bool InstallStandardLayouts(const QString &dataDirectory, const QString &folder, QString *error,
                            int *added = nullptr);
