#pragma once

// How a layout being opened asks for the file its output goes to, where the
// output has no file yet: raw label text for an explicit printer on the
// port "FILE:" (Kalvor32). The question gets the owner window and the
// extension (empty: any) and answers the chosen path, an empty text when the
// user cancelled (the opening is cancelled too), or nothing when nobody can
// be asked (the opening reports that no file was given). The programs'
// printer layer installs the save dialog (printing/ui/printer_device.h).
//
// Window thread only.

#include <QString>

#include <functional>
#include <optional>

class QObject;

using TOutputFileQuestion = std::function<std::optional<QString>(QObject *ownerWindow, const QString &extension)>;

void SetOutputFileQuestion(TOutputFileQuestion question);
const TOutputFileQuestion &OutputFileQuestion();
