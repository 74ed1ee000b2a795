/*
 * Makes a certificate authority and server certificates with the openssl command, all in one
 * temporary folder per process. The public functions take the lock of the single Authority object
 * and work on its state: the authority is made at the first need, and each host's certificate is
 * kept and handed out again. A failure gives an empty or invalid answer, and TestCertificatesError
 * tells the reason openssl gave.
 */
#include "testing/tls_test_certificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

namespace plonix::testing {

namespace {

// The lock guards the other members. The folder, and with it every certificate file, lasts until
// the static object is destroyed at the end of the program.
struct Authority {
    QTemporaryDir dir;
    QString caFile;
    QString error;
    QHash<QString, TTestServerCertificate> issued;
    QMutex lock;
};

Authority &TheAuthority()
{
    static Authority authority;
    return authority;
}

bool RunOpenssl(const QStringList &arguments, const QString &folder, QString *error)
{
    QProcess openssl;
    // The callers pass bare names such as ca.key, which openssl finds or makes in this folder.
    openssl.setWorkingDirectory(folder);
    // Merged, so that the error text below includes what openssl wrote to its error output.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForStarted(5000)) {
        *error = QStringLiteral("openssl niet gevonden");
        return false;
    }
    openssl.waitForFinished(20000);
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(openssl.readAll()));
        return false;
    }
    return true;
}

// Shared by the authority's key and the server keys. -nodes leaves the key unencrypted, so openssl
// asks for no pass phrase.
const QStringList kEcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Under the lock.
QString MakeCa(Authority &a)
{
    // Tried once per process: after a failure a.error is set and later calls answer empty without
    // running openssl again.
    if (!a.caFile.isEmpty() || !a.error.isEmpty())
        return a.caFile;
    if (!a.dir.isValid()) {
        a.error = QStringLiteral("geen tijdelijke map");
        return QString();
    }
    const QString folder = a.dir.path();
    if (!RunOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey +
                        QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=Plonix test CA"),
                                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                    QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    folder, &a.error))
        return QString();
    // Set only after openssl succeeded, since a caFile that is not empty means a finished
    // authority.
    a.caFile = folder + QStringLiteral("/ca.pem");
    return a.caFile;
}

}  // namespace

QString TestCaFile()
{
    Authority &a = TheAuthority();
    QMutexLocker locker(&a.lock);
    return MakeCa(a);
}

bool TrustTestCa()
{
    const QString file = TestCaFile();
    if (file.isEmpty())
        return false;
    // OpenSSL reads this variable for its default trust file; programs started after this call
    // inherit it.
    qputenv("SSL_CERT_FILE", QFile::encodeName(file));
    return true;
}

TTestServerCertificate TestServerCertificate(const QString &host)
{
    Authority &a = TheAuthority();
    QMutexLocker locker(&a.lock);
    // Only successes are kept, so a host whose certificate failed is tried again.
    if (a.issued.contains(host))
        return a.issued.value(host);
    // MakeCa and not TestCaFile: the lock is already held and a QMutex is not recursive, so
    // TestCaFile would wait for ever.
    if (MakeCa(a).isEmpty())
        return {};
    const QString folder = a.dir.path();
    // With two certificates issued the next files are server-3.key, server-3.csr and so on.
    const QString base = QStringLiteral("server-%1").arg(a.issued.size() + 1);
    const bool address = QRegularExpression(QStringLiteral("^[0-9.]+$")).match(host).hasMatch() || host.contains(QLatin1Char(':'));
    QFile extensions(folder + QLatin1Char('/') + base + QStringLiteral(".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return {};
    extensions.write(QStringLiteral("subjectAltName=%1:%2\nbasicConstraints=CA:FALSE\n"
                                    "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
                         .arg(address ? QStringLiteral("IP") : QStringLiteral("DNS"), host)
                         .toUtf8());
    // Closed before openssl runs, so that the text is on disk when it reads the file.
    extensions.close();
    if (!RunOpenssl(QStringList{QStringLiteral("req")} + kEcKey +
                        QStringList{QStringLiteral("-keyout"), base + QStringLiteral(".key"), QStringLiteral("-out"),
                                    base + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                    QStringLiteral("/CN=") + host},
                    folder, &a.error))
        return {};
    // The extensions are given here, at the signing, because the request made above carries none
    // of them.
    if (!RunOpenssl(QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                base + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                                QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                                QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-extfile"),
                                base + QStringLiteral(".ext"), QStringLiteral("-out"), base + QStringLiteral(".pem")},
                    folder, &a.error))
        return {};
    TTestServerCertificate result{folder + QLatin1Char('/') + base + QStringLiteral(".pem"),
                                  folder + QLatin1Char('/') + base + QStringLiteral(".key")};
    // Servers that drop their rights (dovecot) read them as another user.
    for (const QString &file : {result.certificateFile, result.keyFile, a.caFile})
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
    // QTemporaryDir makes its folder for the owner alone; another user needs the execute right on
    // it to reach the files.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    // Stored last, so that a host found in issued has had every step done.
    a.issued.insert(host, result);
    return result;
}

QString TestCertificatesError()
{
    Authority &a = TheAuthority();
    QMutexLocker locker(&a.lock);
    // Not cleared by a later success, so it has a meaning only after a call that failed.
    return a.error;
}

}  // namespace plonix::testing
