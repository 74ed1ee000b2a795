#pragma once

// The settings file of the number client: Drevon.ini beside the program,
// section "Drevon_FH". The main program writes its seven keys before every
// start ("Kweker", "Wachtwoord", "Softwareleverancier", "Aantal",
// "Doelfile", "Logfile", "Gebruik"); the client's own save writes every key
// but "URLWebservice", which only the main program's maintenance writes,
// and "Certificaat", which the installation writes for a service with a
// certificate of its own (blank: the system's certificates).
//
// The file holds the access code ("Wachtwoord") and the dial-up password
// ("Raspassword") in the form the main program writes them; it is kept
// readable by its owner only, and neither value is ever logged.

#include <QString>
#include <QStringList>

namespace drevon {

struct TDrevonSettings {
    QString kweker;              // "Kweker": the supplier number, an integer
    QString aantal;              // "Aantal": an integer
    QString softwareleverancier; // "Softwareleverancier"
    QString wachtwoord;          // "Wachtwoord"
    QString doelfile;            // "Doelfile": the result file
    QString logfile;             // "Logfile"
    bool test = false;           // "Gebruik" is "TEST" (any case)
    bool inbellen = false;       // "Inbellen" is "JA" (any case)
    QString rasEntry;            // "Rasentry"
    QString rasUsername;         // "Rasusername"
    QString rasPassword;         // "Raspassword"
    QString urlWebservice;       // "URLWebservice", trimmed; blank: the built-in one
    QString port;                // "Port", trimmed
    QString service;             // "Service", trimmed
    QString certificaat;         // "Certificaat", trimmed: PEM file the service's HTTPS is checked against

    // All of "Kweker", "Aantal", "Softwareleverancier", "Wachtwoord",
    // "Doelfile" and "Logfile" are filled.
    bool Complete() const;
    // The keys of the required values that are empty, in the file's order.
    QStringList MissingKeys() const;
    // Fills the empty required values with their defaults ("0", "100",
    // "<leeg>") and selects the test operation.
    void FillDefaults();
};

// "Fout opgetreden bij het benaderen van het ini bestand."
QString IniAccessError();

// "<folder>/Drevon.ini".
QString SettingsFileIn(const QString &folder);

// Reads the file (missing keys read empty). False when an existing file
// could not be read.
bool LoadSettings(const QString &file, TDrevonSettings &settings);
// Writes every key but "URLWebservice"; "Kweker" and "Aantal" must be
// integers. False when a value is no integer or the file could not be
// written; nothing is written then.
bool SaveSettings(const QString &file, const TDrevonSettings &settings);

} // namespace drevon
