#pragma once

// When a connection to a mail, FTP or SMS server must be encrypted.
//
// Every client uses TLS whenever the server offers it (STLS on POP3,
// STARTTLS on SMTP, AUTH TLS on FTP, https for a gateway), with the
// server's certificate and host name checked. What the setting "TLSVereist"
// of the program's settings file decides is only what happens when the
// server offers no TLS:
//
//   "Ja"            refused, whatever is sent
//   "Nee"           spoken to in plain text (the old behaviour; only for a
//                   server that cannot do otherwise)
//   missing/other   refused when a password would be sent, plain otherwise
//
// The certificates trusted are the system's store, or the PEM file that the
// environment variable SSL_CERT_FILE names (a company's own certificate
// authority).

#include <QString>

namespace plonix::tls {

enum class TTlsRequirement { WhenPassword, Always, Never };

inline constexpr const char *kTlsSettingKey = "TLSVereist";

// The value of a "TLSVereist" setting.
TTlsRequirement TlsRequirementFromSetting(const QString &value);
// Whether a server that offers no TLS is refused.
bool TlsRequired(TTlsRequirement requirement, bool passwordSent);

// The PEM file of the trusted certificates: SSL_CERT_FILE when set, else
// the system's bundle.
QString TrustedCertificatesFile();

// The refusal when a server offers no TLS and the setting requires it:
// `service` names the server ("POP3-server", "SMTP-server", "FTP-server"),
// `allowedBy` the setting that would allow plain text and where it stands
// (e.g. "TLSVereist=Nee in sectie [PLONIX] van het INI-bestand van PlonixEDI").
QString NoTlsRefusal(const QString &service, const QString &server, bool passwordSent, const QString &allowedBy);
// "TLSVereist=Nee in sectie [<section>] van <file>".
QString TlsSettingPlace(const QString &section, const QString &file);
// The refusal when the server's certificate is not trusted or does not
// name the server; `detail` is the library's reason.
QString CertificateRefusal(const QString &service, const QString &server, const QString &detail);

}  // namespace plonix::tls
