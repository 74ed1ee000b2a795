/*
 * Seals a password with AES-256-GCM through OpenSSL and opens it again, with the key coming from a
 * file. Both directions get the key from SecretKey, but only encryption lets it make a new one,
 * since a fresh key could not open an existing text. Failure while sealing is raised as an
 * exception, while a protected text that cannot be opened comes back empty. The two directions
 * must agree on the order nonce, ciphertext, tag.
 */
#include "core/security/stored_secret.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace plonix::security {

EStoredSecretError::EStoredSecretError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

const QByteArray kSecretPrefix = QByteArrayLiteral("ENC1:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

// The key of the file; with `create` a new one is made when there is none.
QByteArray SecretKey(const QString &keyFile, bool create)
{
    QFile file(keyFile);
    if (file.open(QIODevice::ReadOnly)) {
        // One byte more than a key is asked for, so that a file that is too long shows up: 33
        // bytes read are refused just like 31. A readable file of the wrong size gives an empty
        // key and is not replaced.
        const QByteArray key = file.read(kKeySize + 1);
        return key.size() == kKeySize ? key : QByteArray();
    }
    if (!create) {
        return QByteArray();
    }
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeySize) != 1) {
        return QByteArray();
    }
    QDir().mkpath(QFileInfo(keyFile).path());
    QSaveFile out(keyFile);
    // The permissions are narrowed while the file is still empty, so the key bytes are not written
    // under wider ones. The key appears under its own name at commit, so a failed write leaves no
    // partial key file.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(key) != kKeySize || !out.commit()) {
        return QByteArray();
    }
    return key;
}

} // namespace

bool IsProtectedSecret(const QString &stored)
{
    return stored.startsWith(QString::fromLatin1(kSecretPrefix));
}

QString EncryptStoredSecret(const QString &plain, const QString &keyFile)
{
    if (plain.isEmpty()) {
        return QString();
    }
    const QByteArray key = SecretKey(keyFile, true);
    if (key.isEmpty()) {
        throw EStoredSecretError(QStringLiteral("De sleutel voor het wachtwoord (%1) kan niet gelezen of gemaakt worden; het "
                                                 "wachtwoord wordt niet bewaard.")
                                      .arg(keyFile));
    }
    const QByteArray data = plain.toUtf8();
    // GCM needs a different nonce for each text under one key. Sealing the same password twice
    // therefore gives two different results.
    QByteArray nonce(kNonceSize, '\0');
    QByteArray cipher(data.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    bool ok = RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize) == 1;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    // The chain stops at the first step that fails. The tag is complete only after EncryptFinal,
    // so it is fetched last.
    ok = ok && ctx != nullptr &&
         EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                            reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
         EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &length,
                           reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) == 1 &&
         EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + length, &length) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        throw EStoredSecretError(QStringLiteral("Het wachtwoord kon niet versleuteld worden; het wordt niet bewaard."));
    }
    // A password of 8 UTF-8 bytes gives 12 + 8 + 16 = 36 bytes here, which are 48 base64
    // characters, or 53 with the prefix.
    const QByteArray sealed = nonce + cipher + tag;
    return QString::fromLatin1(kSecretPrefix + sealed.toBase64());
}

QString DecryptStoredSecret(const QString &stored, const QString &keyFile)
{
    const QByteArray text = stored.toLatin1();
    if (!stored.startsWith(QString::fromLatin1(kSecretPrefix))) {
        return stored;
    }
    const QByteArray raw = QByteArray::fromBase64(text.mid(kSecretPrefix.size()));
    const QByteArray key = SecretKey(keyFile, false);
    // Fewer than 28 bytes cannot hold a nonce and a tag, and the ciphertext length computed below
    // would be negative.
    if (key.isEmpty() || raw.size() < kNonceSize + kTagSize) {
        return QString();
    }
    const QByteArray nonce = raw.left(kNonceSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
    QByteArray tag = raw.right(kTagSize);
    QByteArray plain(cipher.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    // The tag must be set before DecryptFinal, which checks it. Until that call succeeds the bytes
    // in plain are unverified, so they are returned only when the whole chain succeeded.
    const bool ok =
        ctx != nullptr &&
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &length,
                          reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + length, &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? QString::fromUtf8(plain) : QString();
}

}  // namespace plonix::security
