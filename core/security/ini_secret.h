#pragma once

// Passwords kept in an INI file that only the programs of this suite read
// (the mail section of the settings file, the system database's section,
// the installation's image-service account): stored in the protected form
// of core/security/stored_secret.h under the user's key file
// SuiteSecretKeyFile().
//
// A value found in clear (written by hand, or by a version from before the
// protection) is read as it is and stored protected in its place at once,
// the rest of the file kept as it was; when the file cannot be written, or
// no key can be made, it stays as it is and still works. A protected value
// that does not decrypt (another user's or another machine's key) reads as
// empty, so the user enters it again.
//
// Window thread only, as the INI files of the programs.

#include <QString>

namespace plonix::security {

// "plonix/plonix.key" in the user's configuration folder, unless
// SetSuiteSecretKeyFile or the environment variable PLONIX_KEY_FILE chose
// another (tests; installations that keep their keys elsewhere).
QString SuiteSecretKeyFile();
void SetSuiteSecretKeyFile(const QString &path);

// The password under `key` of `section`; empty when there is none.
QString ReadIniSecret(const QString &iniFile, const QString &section, const QString &key);
// The form WriteIniSecret stores: protected (empty stays empty); the clear
// text itself when no key can be made.
QString ProtectIniSecret(const QString &plain);

// Hands this protection down to the dial-up phone book (platform/dialup):
// its passwords are kept protected likewise. Called once at the start of a
// program that dials.
void ProtectPhoneBookPasswords();

}  // namespace plonix::security
