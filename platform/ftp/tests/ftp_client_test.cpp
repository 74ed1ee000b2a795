// The FTP client against a real FTP server (python3-pyftpdlib) on 127.0.0.1
// and a free port, started by the fixture with a user and a folder of its
// own, plain, over TLS and behind proxies; and the listing parser alone.

#include "platform/ftp/ftp_client.h"

#include "platform/ftp/tests/ftp_test_server.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the FTP client from the outside: a test puts files in the served folder, drives a
// TFtpClient through a login and commands, and compares bytes, messages and traced protocol lines.
// The helpers read and write on both sides, so an upload is checked on the server's own disk
// rather than through the client that sent it. The fixtures share one temporary folder and one
// server process per test; the proxy and listing tests do without them. Connect has to come first,
// since the file commands work on the current remote folder of a logged-in client.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a text instead of empty bytes, so a comparison fails with
    // a readable cause and a missing file does not pass for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, so a test can write "archief/oud.zip" in one call. The
// function returns void because ASSERT_TRUE needs that; a failure leaves only this helper, and the
// calling test runs on. The file is closed, and so flushed, when the function returns.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes content in which a shifted or repeated block shows up. The factor 7 alone would repeat
// after 256 bytes; i / 251 adds a slow drift against that. Byte 0 is 0, while byte 256 is (1792 +
// 1) & 0xFF = 1, and byte 1000 is (7000 + 3) & 0xFF = 91, so a resume at the wrong offset cannot
// match.
QByteArray Pattern(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i) {
        bytes.append(char((i * 7 + i / 251) & 0xFF));
    }
    return bytes;
}

// Gives each test a server process and folders of its own, so files left by one test are not seen
// by the next.
class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only the local folder is made here, as Start creates the served one. m_local ends in a
        // slash and m_root does not: names are appended to the first as they are, and to the
        // second with a leading "/".
        m_root = m_dir.path() + u"/server"_s;
        m_local = m_dir.path() + u"/local/"_s;
        QDir().mkpath(m_local);
        QString error;
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a
        // listening server and a valid m_port.
        ASSERT_TRUE(m_server.Start(m_root, error)) << error.toStdString();
        m_port = m_server.Port();
    }

    // The user and the default password are those that Start gives the server when none are
    // passed; a test hands over another password to be refused. The short time-out keeps a hanging
    // server from holding up the run for the default 30 seconds.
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

    // Sorts the names, because the order in which a server lists its folder is not fixed, and
    // marks folders with "/" so that one comparison checks both name and kind.
    QStringList Names(const std::vector<TFtpEntry> &entries)
    {
        QStringList names;
        for (const TFtpEntry &entry : entries) {
            names.append(entry.name + (entry.directory ? u"/"_s : QString()));
        }
        names.sort();
        return names;
    }

    // Declared before m_server on purpose: members are destroyed in reverse order, so the server
    // process is stopped before the folder it serves is removed.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_local;
    plonix::testing::TFtpTestServer m_server;
    int m_port = 0;
};

TEST_F(FtpServerTest, ListsDownloadsAndUploadsWithoutShowingThePassword)
{
    WriteAll(m_root + u"/codes.txt"_s, "eerste regel\r\n");
    WriteAll(m_root + u"/archief/oud.zip"_s, Pattern(3000));
    // Declared before the client, so the reference held by the trace callback stays valid until
    // the client is destroyed.
    QStringList trace;
    TFtpClient client;
    client.SetListener({.status = {}, .trace = [&](bool sent, const QString &line) {
                            trace.append((sent ? u"->> "_s : u"<<- "_s) + line);
                        }});
    client.Connect(Settings());
    ASSERT_TRUE(client.Connected());

    const std::vector<TFtpEntry> root = client.ChangeDir(u"/"_s);
    EXPECT_EQ(Names(root), (QStringList{u"archief/"_s, u"codes.txt"_s}));
    // The pointer leads into the vector root, which therefore has to stay alive and unchanged
    // while codes is used. Asking in capitals checks that case is ignored.
    const TFtpEntry *codes = FindFtpEntry(root, u"CODES.TXT"_s);
    ASSERT_NE(codes, nullptr);
    // Twelve characters of text plus CR and LF make 14.
    EXPECT_EQ(codes->size, 14);

    // A folder is fetched whole into a subfolder of its name.
    const TFtpEntry *archive = FindFtpEntry(root, u"archief"_s);
    ASSERT_NE(archive, nullptr);
    // With resume off the question is not asked, so an empty function will do; the empty local
    // name keeps the entry's own name.
    DownloadFtpEntry(client, *archive, m_local, QString(), false, {});
    EXPECT_EQ(ReadAll(m_local + u"archief/oud.zip"_s), Pattern(3000));
    // Fetching a folder works inside that folder on the server, so the client has to be back where
    // it started; the upload and the commands below use relative names.
    EXPECT_EQ(client.CurrentDir(), u"/"_s);
    EXPECT_FALSE(QFileInfo::exists(m_local + u"archief/oud.zip.part"_s));

    WriteAll(m_local + u"nieuw.lay"_s, "layout");
    client.Upload(m_local + u"nieuw.lay"_s, u"nieuw.lay"_s);
    EXPECT_EQ(ReadAll(m_root + u"/nieuw.lay"_s), QByteArray("layout"));

    client.MakeDir(u"map"_s);
    EXPECT_TRUE(QFileInfo(m_root + u"/map"_s).isDir());
    client.RemoveDir(u"map"_s);
    client.DeleteFile(u"nieuw.lay"_s);
    // The new folder and the uploaded file are both gone again, which leaves the listing as it was
    // at the start.
    EXPECT_EQ(Names(client.List()), (QStringList{u"archief/"_s, u"codes.txt"_s}));

    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    // Both checks are needed: the first shows that the PASS line was traced at all, the second
    // that the password appears in no line, whatever its form.
    EXPECT_TRUE(trace.contains(u"->> PASS ***"_s)) << trace.join(u"\n"_s).toStdString();
    EXPECT_FALSE(trace.join(u"\n"_s).contains(u"geheim-ww"_s));
}

TEST_F(FtpServerTest, APasswordGoesToAServerWithoutAuthTlsOnlyWhenTheSettingAllowsIt)
{
    WriteAll(m_root + u"/codes.txt"_s, "x");
    // A password is set, so WhenPassword has to refuse just as Always does.
    for (const auto requirement : {plonix::tls::TTlsRequirement::WhenPassword, plonix::tls::TTlsRequirement::Always}) {
        QStringList trace;
        TFtpClient client;
        client.SetListener({.status = {}, .trace = [&](bool sent, const QString &line) {
                                trace.append((sent ? u"->> "_s : u"<<- "_s) + line);
                            }});
        TFtpConnectionSettings settings = Settings();
        settings.tls = requirement;
        try {
            client.Connect(settings);
            FAIL() << "logged in over plain FTP: " << trace.join(u"\n"_s).toStdString();
        } catch (const EFtpError &error) {
            EXPECT_EQ(error.Message(),
                      u"De FTP-server 127.0.0.1 biedt geen versleutelde verbinding (TLS) aan; het wachtwoord zou dan "
                      "onversleuteld over het netwerk gaan. Er is niets verstuurd. Alleen met TLSVereist=Nee in de "
                      "instellingen van de FTP-verbinding wordt onversleuteld verbonden."_s);
        }
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(trace.contains(u"->> AUTH TLS"_s)) << trace.join(u"\n"_s).toStdString();
        // AUTH TLS alone would not prove the refusal came in time; the absence of USER and PASS
        // shows that the client stopped before the login.
        for (const QString &line : trace) {
            EXPECT_FALSE(line.startsWith(u"->> USER"_s) || line.startsWith(u"->> PASS"_s)) << line.toStdString();
        }
    }
}

TEST_F(FtpServerTest, WrongPasswordGivesADutchMessage)
{
    TFtpClient client;
    try {
        // Settings() allows plain FTP, so the TLS check does not stop the client and the refusal
        // comes from the login itself.
        client.Connect(Settings(u"fout"_s));
        FAIL() << "connected with a wrong password";
    } catch (const EFtpError &error) {
        EXPECT_TRUE(error.LoginDenied());
        EXPECT_TRUE(error.Message().startsWith(u"Aanmelden op de FTP-server 127.0.0.1 is geweigerd"_s))
            << error.Message().toStdString();
    }
    EXPECT_FALSE(client.Connected());
}

TEST_F(FtpServerTest, ResumesADownloadThatTheServerCutOff)
{
    const QByteArray content = Pattern(5000);
    WriteAll(m_root + u"/drop-update.zip"_s, content);
    TFtpClient client;
    // Shared by the listeners of both clients and overwritten at each report, so in the end it
    // holds the count of the second transfer: 5000 - 1000 = 4000. A count of 5000 would mean that
    // the download began again from zero.
    qint64 lastDone = 0;
    client.SetListener({.work = [&](TFtpDirection, qint64 done) { lastDone = done; }});
    client.Connect(Settings());
    const std::vector<TFtpEntry> entries = client.ChangeDir(u"/"_s);
    const TFtpEntry *entry = FindFtpEntry(entries, u"drop-update.zip"_s);
    ASSERT_NE(entry, nullptr);
    const QString target = m_local + u"drop-update.zip"_s;

    // The server goes away after 1000 bytes: no target, the part kept.
    EXPECT_THROW(DownloadFtpEntry(client, *entry, m_local, QString(), true, {}), EFtpError);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QFileInfo(TFtpClient::PartialPath(target)).size(), 1000);

    // The next download asks, resumes from the part and completes.
    TFtpClient again;
    again.SetListener({.work = [&](TFtpDirection, qint64 done) { lastDone = done; }});
    again.Connect(Settings());
    again.ChangeDir(u"/"_s);
    QStringList asked;
    DownloadFtpEntry(again, *entry, m_local, QString(), true, [&](const QString &path) {
        asked.append(path);
        // Answer 1 resumes; 2 would download again and 3 would skip the file.
        return 1;
    });
    // The question names the target, not the ".part", even though only the partial file exists at
    // this point.
    EXPECT_EQ(asked, QStringList{target});
    EXPECT_EQ(ReadAll(target), content);
    EXPECT_FALSE(QFileInfo::exists(TFtpClient::PartialPath(target)));
    EXPECT_EQ(lastDone, 4000); // only the rest came over the wire
}

TEST_F(FtpServerTest, AbortStopsTheTransferAtTheNextProgressReport)
{
    // Large enough that the transfer is still under way when the first bytes are reported; a small
    // file could be complete before the abort takes effect.
    WriteAll(m_root + u"/groot.zip"_s, Pattern(4 * 1024 * 1024));
    TFtpClient client;
    client.SetListener({.work = [&](TFtpDirection, qint64 done) {
        // Waits for the first real bytes, so the abort falls in the middle of the transfer. Abort
        // only sets a flag, which is why it may be called from inside the client's own callback.
        if (done > 0) {
            client.Abort();
        }
    }});
    client.Connect(Settings());
    client.ChangeDir(u"/"_s);
    const QString target = m_local + u"groot.zip"_s;
    try {
        client.Download(u"groot.zip"_s, target, false);
        FAIL() << "the download was not stopped";
    } catch (const EFtpError &error) {
        EXPECT_EQ(error.Message(), u"De overdracht van het downloaden van groot.zip is afgebroken."_s);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_LT(QFileInfo(TFtpClient::PartialPath(target)).size(), 4 * 1024 * 1024);
    // The running flag has to be cleared on the way out through an exception too, not just after a
    // complete transfer.
    EXPECT_FALSE(client.TransferRunning());
}

// Runs the same kind of server with a certificate file, which makes it speak FTPS only. SetUp
// replaces the one of the base class and does not call it, since that would start the server in
// plain FTP.
class FtpsServerTest : public FtpServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + u"/server"_s;
        m_local = m_dir.path() + u"/local/"_s;
        m_certificate = m_dir.path() + u"/server.pem"_s;
        // Checked before Start, because the server needs both Python modules for TLS.
        PLONIX_REQUIRE_TOOL(plonix::testing::TFtpTestServer::PythonHas({u"pyftpdlib"_s, u"OpenSSL"_s}),
                            "python3-pyftpdlib and python3-openssl");
        QDir().mkpath(m_local);
        QString error;
        ASSERT_TRUE(m_server.Start(m_root, error, m_certificate)) << error.toStdString();
        m_port = m_server.Port();
    }

    QString m_certificate;
};

TEST_F(FtpsServerTest, TransfersOverTlsWithTheServersCertificateTrusted)
{
    WriteAll(m_root + u"/codes.txt"_s, Pattern(5000));
    QStringList trace;
    TFtpClient client;
    client.SetListener({.status = {}, .trace = [&](bool sent, const QString &line) {
                            trace.append((sent ? u"->> "_s : u"<<- "_s) + line);
                        }});
    // The requirement is still Never here. That only permits plain FTP with a server lacking TLS;
    // the client asks for TLS all the same, as the AUTH TLS line below shows.
    TFtpConnectionSettings settings = Settings();
    // The server writes its self-signed certificate to this file, and naming it here makes it the
    // one the client trusts.
    settings.caFile = m_certificate;
    // The server refuses a login and any transfer that is not protected, so
    // getting through at all shows that both ran over TLS.
    client.Connect(settings);
    ASSERT_TRUE(client.Connected()) << trace.join(u"\n"_s).toStdString();
    EXPECT_TRUE(trace.contains(u"->> AUTH TLS"_s)) << trace.join(u"\n"_s).toStdString();
    // AUTH TLS protects the control connection; PROT P does the same for the data connections that
    // carry listings and files.
    EXPECT_TRUE(trace.contains(u"->> PROT P"_s)) << trace.join(u"\n"_s).toStdString();

    EXPECT_EQ(Names(client.ChangeDir(u"/"_s)), QStringList{u"codes.txt"_s});
    client.Download(u"codes.txt"_s, m_local + u"codes.txt"_s, false);
    EXPECT_EQ(ReadAll(m_local + u"codes.txt"_s), Pattern(5000));
    WriteAll(m_local + u"nieuw.lay"_s, "layout");
    client.Upload(m_local + u"nieuw.lay"_s, u"nieuw.lay"_s);
    EXPECT_EQ(ReadAll(m_root + u"/nieuw.lay"_s), QByteArray("layout"));
    client.Disconnect();
    EXPECT_FALSE(trace.join(u"\n"_s).contains(u"geheim-ww"_s));
}

TEST_F(FtpsServerTest, AnUntrustedCertificateIsRefusedWithADutchMessage)
{
    TFtpClient client;
    // The system's store does not know the self-signed certificate.
    try {
        // No caFile is set. Although the requirement is Never, a failed certificate check must end
        // the connection and not fall back to plain FTP.
        client.Connect(Settings());
        FAIL() << "connected to a server whose certificate nobody vouches for";
    } catch (const EFtpError &error) {
        EXPECT_TRUE(error.Message().startsWith(u"De beveiligde verbinding (FTPS) met de FTP-server 127.0.0.1"_s))
            << error.Message().toStdString();
    }
    EXPECT_FALSE(client.Connected());
}

// The proxies that are FTP servers themselves: the connection goes to the
// proxy and the login names the real server. The test server stands in for
// the proxy with the user name such a proxy receives; the real server's name
// does not resolve, so a client that went there instead would fail.
TEST(FtpProxy, UserSiteAndUserPassLogInAtTheProxyForTheRealServer)
{
    struct Case {
        TFtpProxyType type;
        const char *loginUser;
        const char *loginPassword;
    };
    // How the login is built: UserSite sends user@server:port with the password unchanged;
    // UserPass puts the proxy user between the two and joins both passwords with "@". The port is
    // part of the name because it is not 21.
    const Case cases[] = {
        {TFtpProxyType::UserSite, "kweker@ftp.onderhoud.invalid:2121", "geheim-ww"},
        {TFtpProxyType::UserPass, "kweker@proxygebruiker@ftp.onderhoud.invalid:2121", "geheim-ww@proxy-ww"},
    };
    PLONIX_REQUIRE_TOOL(plonix::testing::TFtpTestServer::PythonHas({u"pyftpdlib"_s}), "python3-pyftpdlib");
    for (const Case &c : cases) {
        // The enum value doubles as the index into the list of type names, so the two must keep
        // the same order.
        SCOPED_TRACE(FtpProxyTypeNames().value(int(c.type)).toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        WriteAll(dir.path() + u"/server/lees.txt"_s, "x");
        plonix::testing::TFtpTestServer proxy;
        QString error;
        // The server knows just this one user and password, so a successful login proves that the
        // client composed both exactly.
        ASSERT_TRUE(proxy.Start(dir.path() + u"/server"_s, error, QString(), QString::fromUtf8(c.loginUser), QString::fromUtf8(c.loginPassword)))
            << error.toStdString();
        QStringList trace;
        TFtpClient client;
        client.SetListener({.status = {}, .trace = [&](bool sent, const QString &line) {
                                trace.append((sent ? u"->> "_s : u"<<- "_s) + line);
                            }});
        TFtpConnectionSettings settings;
        settings.server = u"ftp.onderhoud.invalid:2121"_s;
        settings.user = u"kweker"_s;
        settings.password = u"geheim-ww"_s;
        settings.passive = true;
        settings.timeoutSeconds = 5;
        // The spaces around the host are deliberate: the client has to trim them before it
        // connects.
        settings.proxy = {c.type, u" 127.0.0.1 "_s, proxy.Port(), u"proxygebruiker"_s, u"proxy-ww"_s};
        settings.tls = plonix::tls::TTlsRequirement::Never;
        client.Connect(settings);
        ASSERT_TRUE(client.Connected());
        EXPECT_EQ(client.List().size(), 1u);
        client.Disconnect();
        EXPECT_TRUE(trace.contains(u"->> USER "_s + QString::fromUtf8(c.loginUser))) << trace.join(u"\n"_s).toStdString();
        // The joined password of UserPass contains both parts, so each is looked for separately; a
        // mask covering only one half would show here.
        EXPECT_FALSE(trace.join(u"\n"_s).contains(u"geheim-ww"_s));
        EXPECT_FALSE(trace.join(u"\n"_s).contains(u"proxy-ww"_s));
    }
}

TEST(FtpProxy, ProxiesThatNeedCommandsBeforeTheLoginAreRefusedInDutch)
{
    struct Case {
        TFtpProxyType type;
        const char *host;
        const char *starts;
    };
    // The first three types are refused for what they are, the last two for lacking a host; a host
    // of only blanks counts as none. No server is started, so the refusal has to follow from the
    // settings alone.
    const Case cases[] = {
        {TFtpProxyType::Open, "127.0.0.1", "Het proxytype fpcmOpen wordt niet ondersteund"},
        {TFtpProxyType::Site, "127.0.0.1", "Het proxytype fpcmSite wordt niet ondersteund"},
        {TFtpProxyType::Transparent, "127.0.0.1", "Het proxytype fpcmTransparent wordt niet ondersteund"},
        {TFtpProxyType::UserSite, " ", "Bij proxytype fpcmUserSite hoort een proxy host"},
        {TFtpProxyType::UserPass, "", "Bij proxytype fpcmUserPass hoort een proxy host"},
    };
    for (const Case &c : cases) {
        TFtpClient client;
        TFtpConnectionSettings settings;
        settings.server = u"127.0.0.1:1"_s;
        settings.user = u"kweker"_s;
        settings.timeoutSeconds = 2;
        settings.proxy = {c.type, QString::fromUtf8(c.host), 21, {}, {}};
        try {
            client.Connect(settings);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.starts;
        } catch (const EFtpError &error) {
            EXPECT_TRUE(error.Message().startsWith(QString::fromUtf8(c.starts))) << error.Message().toStdString();
        }
        EXPECT_FALSE(client.Connected());
    }
}

TEST(FtpListing, ParsesUnixAndDosLinesAndDropsTheTotalLine)
{
    // A fixed moment keeps the result independent of the day the test runs. "Dec 14 18:05" and
    // "Mar 03 09:10" carry no year and both fall before it, so they get 2026; "Jan 02  2025"
    // brings its own.
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    const QByteArray listing = "total 12\r\n"
                               "-rw-r--r--   1 ftp      ftp        123456 Dec 14 18:05 FEC010104.ZIP\r\n"
                               "drwxr-xr-x   2 ftp      ftp          4096 Jan 02  2025 oude lijsten\r\n"
                               "lrwxrwxrwx   1 ftp      ftp            11 Mar 03 09:10 laatste -> FEC010104.ZIP\r\n"
                               "12-15-26  06:00PM       <DIR>          Layouts\r\n"
                               "12-15-26  09:30AM                  512 a b.lay\r\n"
                               "drwxr-xr-x   2 ftp      ftp          4096 Dec 14 18:05 ..\r\n"
                               "onleesbare regel\r\n";
    const std::vector<TFtpEntry> entries = ParseFtpListing(listing, now);
    // Eight lines go in; the total line, ".." and the unreadable one drop out, which leaves five
    // in their original order.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, u"FEC010104.ZIP"_s);
    EXPECT_EQ(entries[0].size, 123456);
    EXPECT_EQ(entries[0].owner, u"ftp"_s);
    EXPECT_EQ(entries[0].modified, QDateTime(QDate(2026, 12, 14), QTime(18, 5)));
    EXPECT_TRUE(entries[1].directory);
    EXPECT_EQ(entries[1].name, u"oude lijsten"_s);
    EXPECT_EQ(entries[1].modified.date(), QDate(2025, 1, 2));
    EXPECT_TRUE(entries[2].link);
    // For a link the name ends before " -> "; the target is not part of it.
    EXPECT_EQ(entries[2].name, u"laatste"_s);
    EXPECT_EQ(entries[2].modified.date(), QDate(2026, 3, 3));
    EXPECT_TRUE(entries[3].directory);
    // The MS-DOS date is month-day-year with a 12-hour clock, so 06:00PM becomes 18:00. It is
    // later than now but stays in 2026, as the line states its year.
    EXPECT_EQ(entries[3].modified, QDateTime(QDate(2026, 12, 15), QTime(18, 0)));
    EXPECT_EQ(entries[4].name, u"a b.lay"_s);
    EXPECT_EQ(entries[4].size, 512);
    // The first file of the list is the first file of the listing.
    EXPECT_EQ(FindFtpEntry(entries, u"fec010104.zip"_s), &entries[0]);
    // The whole name has to match; a leading part is not enough.
    EXPECT_EQ(FindFtpEntry(entries, u"FEC0101"_s), nullptr);
}

TEST(FtpListing, NamesThatWouldLeaveTheLocalFolderAreRefused)
{
    // Only the exact names "." and ".." are refused, so "..x" passes. The backslash counts as a
    // separator on every platform, and a CR LF in a name would end the FTP command and start a
    // second one.
    const struct {
        const char *name;
        bool safe;
    } cases[] = {
        {"FEC010104.ZIP", true}, {"a b.txt", true},   {"..x", true},       {"", false},
        {".", false},            {"..", false},       {"../x", false},     {"a/b", false},
        {"..\\x", false},        {"/etc/passwd", false}, {"x\r\nDELE y", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
    }

    // A hostile name in a listing is not downloaded anywhere.
    QTemporaryDir dir;
    const std::vector<TFtpEntry> entries =
        ParseFtpListing("-rw-r--r--   1 ftp ftp 10 Dec 14 18:05 ../../buiten.txt\r\n");
    // The parser keeps such an entry with its name; refusing it is left to the download.
    ASSERT_EQ(entries.size(), 1u);
    TFtpClient client;
    EXPECT_THROW(DownloadFtpEntry(client, entries[0], dir.path() + u"/in/"_s, QString(), false, {}), EFtpError);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/buiten.txt"_s));
}

}  // namespace
