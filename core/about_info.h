#pragma once

// The texts of the about window "Info" and the splash window.
//
// Start-up fills the system lines once (ShowWindowsVersionInfo); the about
// window reads the rest each time it is shown. On Linux the system lines name
// the distribution and the kernel where the Windows program named its
// Windows version and platform.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TAboutTexts {
    QString productName;     // "Productnaam: " + application title
    QString version;         // "Versie: " + the program's version
    QString station;         // "Station: " + workstation number
    QString systemVersion;   // the line that named the Windows version
    QString systemPlatform;  // the line that named the Windows platform
    QString totalMemory;     // "Totaal geheugen: ... Bytes"
    QString availableMemory; // "Beschikbaar geheugen: ... Bytes"
    QString notice;          // the copyright notice with the current year
    QStringList fileLines;   // "Prg=", "Def=", then the directory keys
};

// Fills the two system lines (SystemVersionLine, SystemPlatformLine) and
// WindowsPlatformId.
void ShowWindowsVersionInfo();
QString SystemVersionLine();
QString SystemPlatformLine();
// A program that names its system in lines of its own puts them here.
void SetSystemLines(const QString &version, const QString &platform);

// The notice of both windows: the fixed word and the current year.
QString AboutNoticeText();

// Everything the about window shows when it is shown now.
TAboutTexts CurrentAboutTexts();

// The physical memory of the machine, total and available, in bytes; 0 when
// unknown.
struct TMemoryStatus {
    qint64 total = 0;
    qint64 available = 0;
};
TMemoryStatus ReadMemoryStatus();
// The figures of a /proc/meminfo text (kilobyte lines); MemFree stands in
// for MemAvailable when the kernel gives no such line.
TMemoryStatus ParseMemoryInfo(const QByteArray &text);
