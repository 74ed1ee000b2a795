#pragma once

// Listing the files of a folder by masks and deleting a list of files to
// the recycle bin (the desktop's trash), as the backup does.
//
// Paths use "/" and a folder entry ends in "/". Masks are wildcard patterns
// ("*.DBF"), matched without regard to case as the Windows programs did.
// Window thread only (the deletion may ask the user).

#include <QString>
#include <QStringList>

class QObject;

// Without `append` the list is emptied first. The masks are separated by
// ";" ("*" when empty); the folder may end in "/" or not.
void ListFiles(
    QStringList &list, const QString &folder, const QString &masks, bool append, bool recursive);
// For each mask in order every entry of the folder that matches it (folders
// too, but never "." and ".."), as folder + name ("/" after a folder); then,
// with `recursive`, the same for every subfolder, depth first. The folder
// ends in "/".
void CollectFiles(
    QStringList &list, const QString &folder, const QStringList &masks, bool recursive);

// Removes the paths of the list (a trailing "/" is ignored): to the trash
// with `undo`, for good otherwise. Nothing for an empty list. As the shell
// did, the user is asked first through the interaction service
// (AskYesNo, owner the window); a "Nee" removes nothing. True when every
// path was removed; a path that could not be is reported once at the end.
bool DeleteFilesToRecycleBin(QObject *window, const QStringList &list, bool undo);
