/*
 * Keeps passwords of INI files and of the dial-up phone book in protected form and picks the key
 * file they share. ReadIniSecret also upgrades a clear value on the spot by way of
 * ProtectIniSecret, while ProtectPhoneBookPasswords hands the same two steps to the phone book as
 * callbacks. Both paths ask SuiteSecretKeyFile at each use, so another key file should be set
 * before the first password is handled.
 */
#include "core/security/ini_secret.h"

#include "core/security/stored_secret.h"
#include "platform/dialup/dialup.h"
#include "platform/ini/ini_file.h"

#include <QStandardPaths>

namespace plonix::security {

namespace {

QString g_keyFile;

}  // namespace

QString SuiteSecretKeyFile()
{
    // A path set in the program wins over the environment; setting an empty path gives the choice
    // back to the environment and the default.
    if (!g_keyFile.isEmpty())
        return g_keyFile;
    const QString configured = qEnvironmentVariable("PLONIX_KEY_FILE");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/plonix/plonix.key");
}

void SetSuiteSecretKeyFile(const QString &path)
{
    g_keyFile = path;
}

QString ProtectIniSecret(const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    try {
        return EncryptStoredSecret(plain, SuiteSecretKeyFile());
    } catch (const EStoredSecretError &) {
        return plain;
    }
}

QString ReadIniSecret(const QString &iniFile, const QString &section, const QString &key)
{
    plonix::ini::IniFile ini(iniFile);
    const QString stored = ini.ReadString(section, key, QString()).trimmed();
    if (stored.isEmpty())
        return QString();
    if (IsProtectedSecret(stored)) {
        try {
            return DecryptStoredSecret(stored, SuiteSecretKeyFile());
        } catch (const EStoredSecretError &) {
            return QString();
        }
    }
    // From before: protected in its place, the file otherwise untouched.
    const QString sealed = ProtectIniSecret(stored);
    // Equal texts mean that encryption failed and ProtectIniSecret gave the clear text back, so
    // there is nothing to write.
    if (sealed != stored && ini.LoadStatus().IsOk()) {
        ini.WriteString(section, key, sealed);
        ini.UpdateFile();
    }
    return stored;
}

void ProtectPhoneBookPasswords()
{
    plonix::dialup::PhoneBookSecrets secrets;
    secrets.reveal = [](const QString &stored) {
        if (!IsProtectedSecret(stored))
            return stored;
        try {
            return DecryptStoredSecret(stored, SuiteSecretKeyFile());
        } catch (const EStoredSecretError &) {
            return QString();
        }
    };
    secrets.protect = [](const QString &plain) { return ProtectIniSecret(plain); };
    plonix::dialup::SetPhoneBookSecrets(std::move(secrets));
}

}  // namespace plonix::security
