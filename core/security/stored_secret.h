#pragma once

// Passwords that a program keeps in its settings (a settings table, a
// settings database, the window-settings store), protected at rest.
//
// The stored text is "ENC1:" followed by base64 of a 12-byte nonce, the
// AES-256-GCM ciphertext and its 16-byte tag, under a key of this user on
// this machine: 32 random bytes in `keyFile`, made on first use and readable
// by the user only. A stored text without the prefix is a password stored in
// clear earlier and is read as it is, so existing settings keep working; one
// that does not decrypt (another machine's key, damaged) reads as empty, so
// the user types it again.
//
// Any thread; the key file is read at every call.

#include <QString>

#include <stdexcept>

namespace plonix::security {

class EStoredSecretError : public std::runtime_error {
public:
    explicit EStoredSecretError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// True for a text in the protected form (it begins with "ENC1:").
bool IsProtectedSecret(const QString &stored);

// Empty for an empty password. Raises EStoredSecretError when the key can
// neither be read nor made, or the encryption fails.
QString EncryptStoredSecret(const QString &plain, const QString &keyFile);
QString DecryptStoredSecret(const QString &stored, const QString &keyFile);

}  // namespace plonix::security
