#pragma once

// Certificates for the tests' TLS servers: one certificate authority per
// test program, made with the openssl command in a temporary folder the
// first time it is asked for, and trusted by the programs' clients through
// SSL_CERT_FILE (which Trust sets). Server certificates name the host or
// address a test server listens on, so host checks pass for it and only
// for it.

#include <QString>

namespace plonix::testing {

struct TTestServerCertificate {
    QString certificateFile;  // PEM, the server's certificate
    QString keyFile;          // PEM, its key (no pass phrase)
    bool Valid() const { return !certificateFile.isEmpty() && !keyFile.isEmpty(); }
};

// The PEM file of the test authority; empty when openssl is missing or
// failed (TestCertificatesError tells why).
QString TestCaFile();
// Points SSL_CERT_FILE at the test authority; false when there is none.
bool TrustTestCa();
// A certificate of the test authority for `host` (an IPv4 address or a
// name); invalid when it cannot be made.
TTestServerCertificate TestServerCertificate(const QString &host);
// What went wrong making a certificate.
QString TestCertificatesError();

}  // namespace plonix::testing
