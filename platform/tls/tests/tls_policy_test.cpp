/*
 * Checks how the setting and the presence of a password together decide on refusal, and where the
 * trusted certificates come from.
 */
#include "platform/tls/tls_policy.h"

#include <gtest/gtest.h>

using namespace plonix::tls;

TEST(TlsPolicy, SettingDecidesWhenAServerWithoutTlsIsRefused)
{
    struct Case {
        const char *setting;
        bool password;
        bool required;
    };
    // Unknown text such as "onzin" must behave exactly like an empty setting, so it appears with
    // and without a password.
    const Case cases[] = {
        {"", true, true},      {"", false, false},    {"Ja", false, true},  {"ja", true, true},
        {"Nee", true, false},  {"NEE", false, false}, {"1", false, true},   {"0", true, false},
        {"onzin", true, true}, {"onzin", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TlsRequired(TlsRequirementFromSetting(QString::fromLatin1(c.setting)), c.password), c.required)
            << c.setting << " password " << c.password;
    }
}

TEST(TlsPolicy, TrustedCertificatesComeFromTheEnvironmentWhenSet)
{
    const QByteArray old = qgetenv("SSL_CERT_FILE");
    qputenv("SSL_CERT_FILE", "/tmp/eigen-ca.pem");
    EXPECT_EQ(TrustedCertificatesFile(), QStringLiteral("/tmp/eigen-ca.pem"));
    qunsetenv("SSL_CERT_FILE");
    EXPECT_EQ(TrustedCertificatesFile(), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // The variable is already unset here, so only a value that existed before needs putting back.
    if (!old.isEmpty())
        qputenv("SSL_CERT_FILE", old);
}
