#pragma once

// The standard layouts of a new installation: a layout record of FORMLR for
// every document and report the programs print, and one of ETIKS for every
// label they print, so that a new data directory prints from the first day. The grower changes them (or adds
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
// A label layout (ETIKS) starts with "=== ETIKET <label code> <layout code>
// [<description>]" and takes, besides CPI, LPI and PRINTERKOLOM, the label
// grid in millimetres and counts:
//
//     HOOGTE=<label height: the step from one row of labels to the next>
//     LINKS=<offset of the first label column from the left margin>
//     BREEDTE=<label width: the step from one label to the next in a row>
//     RIJEN=<rows of labels per page; 0 computes them from the page>
//     NAAST=<labels across>
//
// A layout code of fewer than three characters is written with "_" for the
// blanks ("RC_" is "RC "). The texts end at the next "===" or "---" line or
// at the end of the file; trailing empty lines of a text are dropped.

#include <QString>
#include <QStringList>

#include <vector>

struct TStandardLayout {
    QString table;  // "FORMLR" (a form) or "ETIKS" (a label)
    QString formCode;
    QString layoutCode;
    QString description;
    QString cpi;
    QString lpi;
    QString printerColumn;
    // A label's grid (ETIKS fields 6 to 10); blank leaves the field empty.
    QString labelHeight;
    QString firstColumn;
    QString labelWidth;
    QString rows;
    QString across;
    QStringList definitions;
    QStringList lines;
    QString source;  // file and line, for messages
};

// The layouts of the "*.lay" files of `folder`, in file-name order. A
// malformed file gives an empty list with the reason in *error.
std::vector<TStandardLayout> ReadStandardLayouts(const QString &folder, QString *error);

// Adds to FORMLR (forms) and ETIKS (labels) of `dataDirectory` every
// standard layout of `folder` whose code and layout code its table does not
// hold yet; a layout the grower has
// (changed or not) is never touched. *added counts the records written.
// False with the Dutch reason when the files or the table cannot be read
// or a record cannot be written.
bool InstallStandardLayouts(const QString &dataDirectory, const QString &folder, QString *error,
                            int *added = nullptr);
