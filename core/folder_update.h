#pragma once

// Start-up's work on the folders of the directory keys: the folders of the
// print tables, and the per-user-folder update.
//
// Tables whose dictionary record names a directory key live in the folder
// that the settings file gives that key ("BestDirs"), often a folder of the
// user's own. Such folders are not restructured by the data-version update of
// the data directory; each gets a marker file "VerSubDir" + the program's
// version digits once its tables were restructured for this version.

#include <QString>

// Stores the directory keys of the printer-definition table DEFDRUK and the
// printer-data table DRKGEG in their dictionary records (a blank key leaves
// the record). True when the dictionary could be opened and written, and
// when both keys are blank (the dictionary is then not opened).
bool SetPrintTableDirectories(const QString &printDefinitionsKey, const QString &printDataKey);

// The marker file of a folder: the folder + "VerSubDir" + the digits of the
// program's version.
QString UserFolderMarkerFile(const QString &folder);

// Restructures the tables of every directory key (but "A") whose folder has
// no marker yet, or of every key when forced or when the program was started
// with the switch "UPDATE". With `askFirst` the user is asked once before
// the first folder. False when a folder needed the update and the user
// declined, or when its marker could not be written.
bool RunUserFolderUpdate(bool force, bool askFirst);

inline const char *const kUserFolderUpdateQuestion =
    "Beginnen met Uitvoeren van de Bestands-Update in gebruikersmappen?";
