#pragma once

// The field checks of ZunoComm's two small editors that need no window: the
// switches, folders and shown passwords of the communication settings, and
// the work date of the company choice. The windows call these and show what
// they answer; the tests call them directly.

#include "core/general/date_functions.h"

#include <QString>

namespace zunocomm {

// A "J"/"N" switch: blank becomes "N", otherwise the first character when it
// is "J" or "N" (capitals or not); anything else gives an empty text and
// `valid` false (the window beeps and keeps the cursor).
QString CheckSwitchField(const QString &text, bool &valid);

// A folder of the settings. Blank is valid and stays blank. Otherwise the
// text is trimmed, backslashes become "/", a final "/" is added, and the
// folder must exist (case-insensitively, as every name of the suite). A
// drive-letter or UNC path is refused with the path rule's message; a folder
// that does not exist is refused without one (the cursor stays).
struct TFolderCheck {
    bool valid = true;
    QString text;     // the normalised value to write back
    QString message;  // shown when not empty
};
TFolderCheck CheckSettingsFolder(const QString &text);

// What a password field shows: one "*" per character of the text without
// its trailing blanks.
QString MaskedPassword(const QString &text);

// The work date of the company choice: blank becomes `today`; the text must
// read as a date; it is written back as "dd-mm-yyyy" for a field of 10 or
// more, "dd-mm-yy" otherwise, with its Dutch weekday name. Not valid: the
// field is blanked (text empty).
struct TWorkDateCheck {
    bool valid = false;
    QString text;
    QString weekday;
};
TWorkDateCheck CheckWorkDate(const QString &text, int fieldWidth, TDateTime today);

}  // namespace zunocomm
