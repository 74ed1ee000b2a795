// The main program's FTP transfers against a real FTP server
// (python3-pyftpdlib) on 127.0.0.1 and a free port, started by the fixture
// with a user and a folder of its own: the code-list update and the
// layouts; and the folder check of a download, the proxy password store and
// the speed text alone. The client itself is tested in platform/ftp.

#include "products/ftp_client.h"

#include "platform/ftp/tests/ftp_test_server.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the whole content of a file, or the marker "<missing>" when it cannot be opened. The
// marker keeps a file that never arrived apart from one that arrived empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes the folder of the path first, because opening a file for writing does not create it;
// /updates under the server's root comes into being this way. The ASSERT returns from this helper
// only: the test is marked as failed but its body runs on.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes may still be buffered here. The QFile closes as the helper returns, so the server
    // finds the full content from the next statement on.
    file.write(bytes);
}

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders are built on the temporary one, so it is checked first. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + u"/server"_s;
        // This path ends in a slash because the tests append a bare file name to it; m_root has
        // none, so the paths on the server side begin with one.
        m_local = m_dir.path() + u"/local/"_s;
        QDir().mkpath(m_local);
        QString error;
        ASSERT_TRUE(m_server.Start(m_root, error)) << error.toStdString();
        m_port = m_server.Port();
    }

    TFtpConnectionSettings Settings(const QString &password = u"geheim-ww"_s) const
    {
        TFtpConnectionSettings settings;
        settings.server = u"127.0.0.1:%1"_s.arg(m_port);
        settings.user = u"kweker"_s;
        settings.password = password;
        settings.passive = true;
        settings.timeoutSeconds = 5;
        // The test server speaks plain FTP: allowed here in so many words.
        settings.tls = plonix::tls::TTlsRequirement::Never;
        return settings;
    }

    // Returned by value, so a test may change the folders or the password of its own copy. The
    // port is known only once SetUp has started the server.
    TFtpProfile Profile() const
    {
        TFtpProfile profile;
        profile.server = u"127.0.0.1:%1"_s.arg(m_port);
        profile.user = u"kweker"_s;
        profile.password = u"geheim-ww"_s;
        profile.localDir = m_local;
        profile.passive = true;
        profile.tls = plonix::tls::TTlsRequirement::Never;
        return profile;
    }

    QStringList Names(const std::vector<TFtpEntry> &entries)
    {
        QStringList names;
        for (const TFtpEntry &entry : entries) {
            names.append(entry.name + (entry.directory ? u"/"_s : QString()));
        }
        names.sort();
        return names;
    }

    // Members are destroyed in reverse order, so the server object goes before the folder it
    // serves is removed. Keep m_dir declared above m_server.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_local;
    plonix::testing::TFtpTestServer m_server;
    int m_port = 0;
};

TEST_F(FtpServerTest, CodeListUpdateTakesTheEntryOfThatExactName)
{
    // A longer name that contains the wanted one comes first in the listing.
    WriteAll(m_root + u"/updates/AFEC010104.ZIP.OUD"_s, "oud");
    // Lower case on the server, capitals in the request: the name must match apart from case, and
    // the local copy gets the name as requested. The contents "oud" and "nieuw" tell which of the
    // two files was taken.
    WriteAll(m_root + u"/updates/fec010104.zip"_s, "nieuw");
    TFtpProfile profile = Profile();
    profile.remoteDir = u"updates"_s;
    // Nothing in the test makes this folder, so the download has to succeed without finding it
    // there.
    profile.localDir = m_dir.path() + u"/florecom/"_s;
    QStringList log;
    TFtpClient client;
    EXPECT_TRUE(FetchCodeListUpdate(client, profile, {}, u"FEC010104.ZIP"_s, [&](const QString &t) { log.append(t); }));
    EXPECT_EQ(ReadAll(profile.localDir + u"FEC010104.ZIP"_s), QByteArray("nieuw"));
    EXPECT_EQ(log, (QStringList{u"Verbinding is gemaakt met de FlorEcom FTP server."_s,
                                u"FlorEcom updatebestand FEC010104.ZIP is aangetroffen op de FTP server."_s,
                                u"FlorEcom updatebestand FEC010104.ZIP gedownload."_s,
                                u"Verbinding met de FTP server is verbroken."_s}));

    log.clear();
    // FEC0101 is only the beginning of the name on the server, which must not count as a match.
    EXPECT_FALSE(FetchCodeListUpdate(client, profile, {}, u"FEC0101.ZIP"_s, [&](const QString &t) { log.append(t); }));
    EXPECT_TRUE(log.contains(u"FlorEcom updatebestand FEC0101.ZIP is NIET aangetroffen op de FTP server."_s));

    log.clear();
    TFtpProfile windows = profile;
    windows.localDir = u"C:\\Florecom\\"_s;
    EXPECT_FALSE(FetchCodeListUpdate(client, windows, {}, u"FEC010104.ZIP"_s, [&](const QString &t) { log.append(t); }));
    // The log holds this one line and no message about a connection: the path is refused before a
    // connection is reported.
    EXPECT_EQ(log, QStringList{u"Het pad 'C:\\Florecom\\' is een Windows-pad; geef een Linux-pad op."_s});

    log.clear();
    // Changed last, because the calls above need the right password in this same profile.
    profile.password = u"fout"_s;
    EXPECT_FALSE(FetchCodeListUpdate(client, profile, {}, u"FEC010104.ZIP"_s, [&](const QString &t) { log.append(t); }));
    EXPECT_EQ(log.value(0), u"Fout opgetreden bij maken van de verbinding met de FlorEcom FTP server."_s);
    EXPECT_EQ(log.last(), u"Fout opgetreden tijdens communicatie met de FlorEcom FTP server."_s);
}

TEST_F(FtpServerTest, LayoutsComeFromTheLayoutFolder)
{
    QDir().mkpath(m_root + u"/layouts"_s);
    WriteAll(m_local + u"Factuur.lay"_s, "opmaak");
    TFtpClient client;
    UploadLayoutFile(client, Profile(), {}, m_local + u"Factuur.lay"_s);
    EXPECT_EQ(ReadAll(m_root + u"/layouts/Factuur.lay"_s), QByteArray("opmaak"));

    const QString temp = m_dir.path() + u"/tmp"_s;
    QDir().mkpath(temp);
    // The file on the server is Factuur.lay, so capitals do not matter here either. The call
    // returns the path of the local copy, which ReadAll opens directly.
    EXPECT_EQ(ReadAll(DownloadLayoutFile(client, Profile(), {}, u"FACTUUR.LAY"_s, temp)), QByteArray("opmaak"));
    // Fact.lay is a shortened form of the name that does exist. FAIL is reached only when the call
    // returns instead of throwing.
    try {
        DownloadLayoutFile(client, Profile(), {}, u"Fact.lay"_s, temp);
        FAIL() << "a layout that is not there was downloaded";
    } catch (const EFtpError &error) {
        EXPECT_EQ(error.Message(), u"Het layoutbestand kon niet gedownload worden."_s);
    }
}

// ---- without a server ----

// A server that speaks FTPS only (AUTH TLS on control and data connections)
// with a self-signed certificate for 127.0.0.1.
TEST(FtpStoredSecret, TheProxyPasswordIsStoredEncryptedUnderTheUsersKey)
{
    QTemporaryDir dir;
    // The test creates neither the folder plonix nor the key; that is left to the first
    // EncryptStoredSecret.
    const QString keyFile = dir.path() + u"/plonix/ftp-proxy.key"_s;
    const QString stored = EncryptStoredSecret(u"proxy-geheim"_s, keyFile);
    EXPECT_TRUE(stored.startsWith(u"ENC1:"_s));
    EXPECT_FALSE(stored.contains(u"geheim"_s));
    EXPECT_NE(EncryptStoredSecret(u"proxy-geheim"_s, keyFile), stored) << "a new nonce every time";
    EXPECT_EQ(QFileInfo(keyFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(DecryptStoredSecret(stored, keyFile), u"proxy-geheim"_s);

    // Text without the ENC1: prefix comes back unchanged, while an encrypted value that cannot be
    // decrypted gives an empty string. The damaged value keeps its length, so it is not refused
    // for being too short.
    const struct {
        const char *label;
        QString stored;
        QString key;
        QString expected;
    } cases[] = {
        {"stored in clear before", u"oud-wachtwoord"_s, keyFile, u"oud-wachtwoord"_s},
        {"empty", QString(), keyFile, QString()},
        {"damaged", stored.left(stored.size() - 4) + u"AAAA"_s, keyFile, QString()},
        {"another machine's key", stored, dir.path() + u"/ander.key"_s, QString()},
        {"too short", u"ENC1:AAAA"_s, keyFile, QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DecryptStoredSecret(c.stored, c.key), c.expected) << c.label;
    }
    EXPECT_EQ(EncryptStoredSecret(QString(), keyFile), QString());
}

TEST(FtpTransferText, SpeedAndTimeRemaining)
{
    // 400 KB of 1,000 KB in 2 seconds: 200 KB/s, 3 seconds to go.
    EXPECT_EQ(TransferSpeedText(TFtpDirection::Download, 400 * 1024, 1000 * 1024, 2.0),
              u"Downloadsnelheid 200.00 KB/s; Resterende tijd 00:00:03"_s);
    // With no time elapsed there is no speed to divide by: it shows as 0.00 and the remaining time
    // is left out.
    EXPECT_EQ(TransferSpeedText(TFtpDirection::Upload, 0, 1000, 0), u"Uploadsnelheid 0.00 KB/s; "_s);
    // 7201 KB less the 1 KB received leaves 7200 KB, at 1 KB/s 7200 seconds or two hours.
    EXPECT_EQ(TransferSpeedText(TFtpDirection::Download, 1024, 1024 * 7201, 1.0),
              u"Downloadsnelheid 1.00 KB/s; Resterende tijd 02:00:00"_s);
    EXPECT_EQ(StartFolder(u"   "_s), u"/"_s);
}

} // namespace
