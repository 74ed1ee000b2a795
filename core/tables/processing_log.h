#pragma once

// The processing log VERW.LOG in the company's EDI log folder: one line per
// event of message processing, moved aside to VERW.OLD at start-up once it
// has grown past 500,000 bytes.
//
// The folder comes from a provider that the company layer installs (the EDI
// log folder of CurrentCompanyNumber); without one, or when it gives a blank
// or missing folder, nothing is written. Lines are UTF-8 with CR LF.

#include <QString>

#include <functional>

using CompanyEdiLogDirProvider = std::function<QString(const QString &companyNumber)>;
void SetCompanyEdiLogDirProvider(CompanyEdiLogDirProvider provider);

// Appends "  1 dd-MM-yy hh:mm:ss text": the workstation number right-aligned
// in 3, the date and time, the text. Errors are ignored.
void AppendProcessingLog(const QString &text);
void AppendProcessingLogIn(const QString &folder, const QString &text);
// False when a large log could not be moved aside.
bool RotateProcessingLog();
bool RotateProcessingLogIn(const QString &folder);
