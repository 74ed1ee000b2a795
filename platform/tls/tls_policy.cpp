/*
 * Decides whether a server without TLS is refused and words the Dutch messages for it.
 * TlsRequirementFromSetting turns the setting's text into a requirement, and TlsRequired combines
 * that with whether a password is sent. The functions keep no state and open no connection;
 * callers act on the answers.
 */
#include "platform/tls/tls_policy.h"

#include <QtGlobal>

namespace plonix::tls {

// Spaces around the value and the case of the words do not matter: " ja " gives Always. A misspelt
// value falls through to WhenPassword, so a typing error does not switch the protection of
// passwords off.
TTlsRequirement TlsRequirementFromSetting(const QString &value)
{
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("Ja"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return TTlsRequirement::Always;
    if (text.compare(QLatin1String("Nee"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return TTlsRequirement::Never;
    return TTlsRequirement::WhenPassword;
}

bool TlsRequired(TTlsRequirement requirement, bool passwordSent)
{
    switch (requirement) {
    case TTlsRequirement::Always:
        return true;
    case TTlsRequirement::Never:
        return false;
    case TTlsRequirement::WhenPassword:
        break;
    }
    return passwordSent;
}

QString TrustedCertificatesFile()
{
    const QString configured = qEnvironmentVariable("SSL_CERT_FILE");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

// The reason given follows passwordSent alone, so a password is named as the cause even when the
// setting is Always.
QString NoTlsRefusal(const QString &service, const QString &server, bool passwordSent, const QString &allowedBy)
{
    const QString what = passwordSent ? QStringLiteral("het wachtwoord zou dan onversleuteld over het netwerk gaan")
                                      : QStringLiteral("een versleutelde verbinding is vereist");
    return QStringLiteral("De %1 %2 biedt geen versleutelde verbinding (TLS) aan; %3. Er is niets verstuurd. "
                          "Alleen met %4 wordt onversleuteld verbonden.")
        .arg(service, server, what, allowedBy);
}

QString TlsSettingPlace(const QString &section, const QString &file)
{
    return QStringLiteral("%1=Nee in sectie [%2] van %3").arg(QString::fromLatin1(kTlsSettingKey), section, file);
}

QString CertificateRefusal(const QString &service, const QString &server, const QString &detail)
{
    return QStringLiteral("Het certificaat van de %1 %2 wordt niet vertrouwd (%3); er is geen verbinding gemaakt.")
        .arg(service, server, detail);
}

}  // namespace plonix::tls
