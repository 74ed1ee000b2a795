// The libcrypto functions of the stored secrets (core/security), loaded on
// first use (lazy_library.h): libcrypto is the largest library the programs
// link and the most costly to relocate at every start, and only the few
// windows that keep a password use it. Without the library no random bytes
// and no cipher context are had, so nothing is encrypted or decrypted, and
// the callers report that as they report any failure of the library.

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/lazy_libraries/lazy_library.h"

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

TLazyLibrary &Crypto()
{
    static TLazyLibrary library(PLONIX_CRYPTO_SONAME);
    return library;
}

}  // namespace

#define PLONIX_CRYPTO_FORWARD(name, failure, ...)                                                                   \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(Crypto(), #name, real) == nullptr) {                                                                \
        return failure;                                                                                             \
    }                                                                                                               \
    return real(__VA_ARGS__)

extern "C" {

int RAND_bytes(unsigned char *buf, int num) { PLONIX_CRYPTO_FORWARD(RAND_bytes, 0, buf, num); }

EVP_CIPHER_CTX *EVP_CIPHER_CTX_new(void) { PLONIX_CRYPTO_FORWARD(EVP_CIPHER_CTX_new, nullptr); }

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX *ctx)
{
    static decltype(&::EVP_CIPHER_CTX_free) real = nullptr;
    if (Resolve(Crypto(), "EVP_CIPHER_CTX_free", real) != nullptr) {
        real(ctx);
    }
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr)
{
    PLONIX_CRYPTO_FORWARD(EVP_CIPHER_CTX_ctrl, 0, ctx, type, arg, ptr);
}

const EVP_CIPHER *EVP_aes_256_gcm(void) { PLONIX_CRYPTO_FORWARD(EVP_aes_256_gcm, nullptr); }

int EVP_EncryptInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                       const unsigned char *iv)
{
    PLONIX_CRYPTO_FORWARD(EVP_EncryptInit_ex, 0, ctx, cipher, impl, key, iv);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl)
{
    PLONIX_CRYPTO_FORWARD(EVP_EncryptUpdate, 0, ctx, out, outl, in, inl);
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl)
{
    PLONIX_CRYPTO_FORWARD(EVP_EncryptFinal_ex, 0, ctx, out, outl);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                       const unsigned char *iv)
{
    PLONIX_CRYPTO_FORWARD(EVP_DecryptInit_ex, 0, ctx, cipher, impl, key, iv);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl)
{
    PLONIX_CRYPTO_FORWARD(EVP_DecryptUpdate, 0, ctx, out, outl, in, inl);
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *outm, int *outl)
{
    PLONIX_CRYPTO_FORWARD(EVP_DecryptFinal_ex, 0, ctx, outm, outl);
}

}  // extern "C"
