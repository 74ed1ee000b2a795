#pragma once

// Finding a text in a file, and the file list and file dates of the text
// search window.
//
// The file is read once, in blocks of 1024 bytes, so a file of any size
// takes little memory; an occurrence may cross a block boundary. The text is
// compared in the file's code page (Windows-1252) and, when it holds other
// than plain ASCII characters, also in UTF-8: a file of either finds it.
// Without case sensitivity only the letters a to z are compared as capitals;
// accented letters compare as they are.

#include <QString>
#include <QStringList>

#include <functional>

// Called after each block with the position and the file size; where the
// window shows its progress and lets pending events run.
using TSearchProgress = std::function<void(qint64 position, qint64 size)>;

// The offset (from 0) of the first occurrence, or -1 (also for a file that
// cannot be read and for an empty text).
qint64 FindTextInFile(const QString &text, const QString &fileName, bool caseSensitive,
    const TSearchProgress &progress = TSearchProgress());

// The names of the entries of the folder that are not folders (hidden ones
// too), in the order the file system gives them.
QStringList FolderFileNames(const QString &folder);

// The file's time stamp as "dd-mm-yyyy hh:mm:ss"; "..." for a file that is
// not there.
QString FileDateText(const QString &path);
