#pragma once

// One run of the number client without its window: the command-line flags,
// the settings, the log file and one fetch from the number service into the
// result file. The window (main_form.h) shows what this does; a run with
// "RUN" does it once and ends.

#include "apps/drevon/drevon_settings.h"
#include "apps/drevon/number_service.h"

#include <QString>
#include <QStringList>

namespace drevon {

struct TRunFlags {
    bool runMode = false;  // "RUN" in any argument: fetch at once and end
    bool showMode = false; // "SHOW": confirm a successful fetch
};
// Every argument upper-cased and searched for "RUN" and "SHOW"; a flag set
// by one argument stays set.
TRunFlags ReadRunFlags(const QStringList &arguments);

// "Geen of niet alle gegevens zijn in de ini-file aangetroffen."
QString MissingSettingsText();
// The same, followed by the settings file, its section and the required keys
// it lacks, and what became of them.
QString MissingSettingsText(const QString &file, const QStringList &keys);

struct TFetchResult {
    QStringList responseLines; // the memo after reading the answer
    QStringList dialUpLines;   // the dial-up memo
    QString error;             // the failure of the call, empty when none
    bool appended = false;     // lines were appended to the result file
};

class TDrevonClient {
public:
    explicit TDrevonClient(QString settingsFile);

    // Reads the settings. When a required one is missing: fills the defaults,
    // saves them (the test operation) and gives false with the text to
    // show in `error`. Otherwise writes "Opstarten briefnummer programma."
    // to the log file.
    bool Initialise(QString &error);

    TDrevonSettings &Settings() { return m_settings; }
    const QString &SettingsFile() const { return m_settingsFile; }
    bool Save();

    // One call of the service, the answer read, the result lines appended
    // and the log lines written.
    TFetchResult Fetch(int timeoutSeconds = 40);

    void Log(const QString &text);

private:
    QString m_settingsFile;
    TDrevonSettings m_settings;
};

} // namespace drevon
