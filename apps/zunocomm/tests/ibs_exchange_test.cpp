/*
 * Runs the complete IBS exchange against an FTP and an HTTP server on this machine and checks what
 * is left on both sides. The fixture starts the servers first, since the settings need their
 * ports; a test then stores settings, writes the export and photos, and calls Run. Files, settings
 * and m_log stay in place between two runs of one test, so a second run starts from what the first
 * one left.
 */
#include "apps/zunocomm/ibs_exchange.h"
#include "apps/zunocomm/mail/ag_socket.h"
#include "apps/zunocomm/tests/http_test_server.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include "platform/ftp/tests/ftp_test_server.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

using namespace zunocomm;
using plonix::testing::TFtpTestServer;
using zunocomm_test::HttpServer;

namespace {

// ASSERT_TRUE needs a function that returns void. A failure ends this helper and marks the test as
// failed, but the calling test goes on to its next line.
void Write(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(zunocomm_test::WriteFile(path, bytes)) << path.toStdString();
}

using zunocomm_test::ReadFile;

}  // namespace

class ZunoCommIbsTest : public ZunoCommDataTest {
protected:
    void SetUp() override
    {
        ZunoCommDataTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so it has to be asked
        // for here before anything is built on it.
        if (HasFatalFailure())
            return;
        PLONIX_REQUIRE_TOOL(TFtpTestServer::PythonHas({QStringLiteral("pyftpdlib")}), "python3-pyftpdlib");
        // The test server speaks plain FTP: allowed here as TLSVereist=Nee
        // would.
        TagSocket::SetDefaultTlsRequirement(plonix::tls::TTlsRequirement::Never);
        QString error;
        m_ftpRoot = Path(QStringLiteral("ftp"));
        QDir().mkpath(m_ftpRoot + QStringLiteral("/fotos"));
        ASSERT_TRUE(m_ftp.Start(m_ftpRoot, error)) << error.toStdString();
        QDir().mkpath(Path(QStringLiteral("www")));
        // The page that the refresh address in SaveSettings points to; without it the web server
        // would answer with an error instead of a page.
        Write(Path(QStringLiteral("www/ververs.html")), "ok");
        m_httpPort = m_http.Start(Path(QStringLiteral("www")));
        // Start returns 0 when no connection to the web server could be made.
        ASSERT_GT(m_httpPort, 0);
        m_export = Path(QStringLiteral("Export/webshop.csv"));
        // The slash at the end is needed, because the tests put file names directly behind this
        // text.
        m_photos = Path(QStringLiteral("Fotos/"));
        QDir().mkpath(m_photos);
    }
    // The port is text so that a test can store one that is no number. The default remote name has
    // no folder part, so that export lands in the root of the FTP server.
    void SaveSettings(const QString &remotePhotos, const QString &port, const QString &remoteName = QStringLiteral("upload.csv"))
    {
        // Several fields are given as an offset from kInstelIbsServer, so these settings depend on
        // the order of the field numbers: a field inserted between them would shift the values.
        ASSERT_TRUE(SaveSettingsRecord(
            nullptr, QStringLiteral("1"),
            SettingsValues({{kInstelIbsServer, QStringLiteral("127.0.0.1")},
                            {kInstelIbsServer + 1, QString::fromLatin1(TFtpTestServer::kUser)},
                            {kInstelIbsPassword, QString::fromLatin1(TFtpTestServer::kPassword)},
                            {kInstelIbsServer + 3, port},
                            {kInstelIbsServer + 4, remoteName},
                            {kInstelIbsServer + 5, remotePhotos},
                            {kInstelIbsServer + 6, QStringLiteral("http://127.0.0.1:%1/ververs.html").arg(m_httpPort)},
                            {kInstelIbsServer + 7, m_export},
                            {kInstelIbsPhotoDir, m_photos},
                            {kInstelLogIbs, QStringLiteral("J")}})));
    }
    void TearDown() override
    {
        // The TLS default is set on the class, not on one socket, so it outlives this test.
        // GoogleTest calls TearDown after a failed SetUp too, so the default is put back then as
        // well.
        TagSocket::SetDefaultTlsRequirement(plonix::tls::TTlsRequirement::WhenPassword);
        ZunoCommDataTest::TearDown();
    }
    // Builds a new TIBSFrm for each run, so a test can save other settings between two runs. The
    // check of the settings is an EXPECT, so the exchange is still tried when it fails.
    TIbsExchangeResult Run()
    {
        TIBSFrm frm(QStringLiteral("1"), [&](const QString &line) { m_log << line; });
        frm.SetWaitSeconds(5);
        EXPECT_TRUE(frm.CheckSettings());
        return frm.RunExchange();
    }

    TFtpTestServer m_ftp;
    HttpServer m_http;
    int m_httpPort = 0;
    QString m_ftpRoot, m_export, m_photos;
    QStringList m_log;
};

TEST_F(ZunoCommIbsTest, UploadsExportAndPhotosAndCallsTheRefreshPage)
{
    SaveSettings(QStringLiteral("fotos"), QString::number(m_ftp.Port()));
    Write(m_export, "PROD;ROOS;12");
    Write(m_photos + QStringLiteral("roos.jpg"), "JPG1");
    // An extension in capitals and the longer spelling count as a photo too; the text file beside
    // them does not, which makes the expected count 2 out of three files.
    Write(m_photos + QStringLiteral("tulp.JPEG"), "JPG2");
    Write(m_photos + QStringLiteral("lees.txt"), "blijft");
    const TIbsExchangeResult result = Run();
    EXPECT_TRUE(result.exportUploaded);
    EXPECT_EQ(result.photosUploaded, 2);
    EXPECT_TRUE(result.refreshed);
    EXPECT_EQ(ReadFile(m_ftpRoot + QStringLiteral("/fotos/roos.jpg")), QByteArray("JPG1"));
    EXPECT_EQ(ReadFile(m_ftpRoot + QStringLiteral("/fotos/tulp.JPEG")), QByteArray("JPG2"));
    // Uploaded photos are gone from the local folder, while a file that is no photo stays where it
    // was.
    EXPECT_EQ(QDir(m_photos).entryList(QDir::Files), QStringList{QStringLiteral("lees.txt")});
    // The shop read the export; the follow-up removed it from the server.
    EXPECT_FALSE(QFile::exists(m_ftpRoot + QStringLiteral("/upload.csv")));
    EXPECT_FALSE(QFile::exists(m_export));
    // After the upload the export moves to the Backup folder under its own name, with its contents
    // unchanged.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("Export/Backup/webshop.csv"))), QByteArray("PROD;ROOS;12"));
    EXPECT_TRUE(m_http.Requests().contains(QStringLiteral("GET /ververs.html")));
    // The log is switched on in the settings, so this goes through real lines: none may contain
    // the FTP password.
    for (const QString &line : m_log)
        EXPECT_FALSE(line.contains(QString::fromLatin1(TFtpTestServer::kPassword)));
}

TEST_F(ZunoCommIbsTest, FailedUploadsKeepTheExportAndThePhotos)
{
    // Neither the remote export folder nor the photo folder exists.
    SaveSettings(QStringLiteral("bestaat-niet"), QString::number(m_ftp.Port()), QStringLiteral("weg/upload.csv"));
    Write(m_export, "PROD;ROOS;12");
    // An older backup lies ready to show that a failed upload neither replaces nor removes it.
    Write(Path(QStringLiteral("Export/Backup/webshop.csv")), "VORIGE");
    const TIbsExchangeResult result = Run();
    EXPECT_FALSE(result.exportUploaded);
    EXPECT_EQ(ReadFile(m_export), QByteArray("PROD;ROOS;12"));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("Export/Backup/webshop.csv"))), QByteArray("VORIGE"));
    // Then the export goes, but the photo's folder is missing on the server.
    SaveSettings(QStringLiteral("bestaat-niet"), QString::number(m_ftp.Port()));
    Write(m_photos + QStringLiteral("roos.jpg"), "JPG1");
    // The export of the first run is still in its folder, so this run can send it without a new
    // Write.
    const TIbsExchangeResult second = Run();
    EXPECT_TRUE(second.exportUploaded);
    EXPECT_EQ(second.photosUploaded, 0);
    EXPECT_EQ(ReadFile(m_photos + QStringLiteral("roos.jpg")), QByteArray("JPG1"));
    // The photo that failed may leave no file starting with FTP in the Backup folder.
    EXPECT_EQ(QDir(Path(QStringLiteral("Export/Backup"))).entryList({QStringLiteral("FTP*")}, QDir::Files).size(), 0);
}

TEST_F(ZunoCommIbsTest, BadSettingsAreSaid)
{
    // This port is filled in, so CheckSettings in Run accepts it; the mistake comes out only
    // during the exchange, as a shown message. The empty record further down is already refused by
    // CheckSettings, with another text.
    SaveSettings(QStringLiteral("fotos"), QStringLiteral("poort"));
    const TIbsExchangeResult result = Run();
    EXPECT_FALSE(result.exportUploaded);
    ASSERT_FALSE(m_interaction->Shown().empty());
    EXPECT_TRUE(m_interaction->Shown().back().text.startsWith(
        QStringLiteral("De volgende fout is opgetreden bij communicatie met de IBS server: ")));
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"), SettingsValues({})));
    TIBSFrm frm(QStringLiteral("1"), {});
    EXPECT_FALSE(frm.CheckSettings());
    EXPECT_EQ(m_interaction->Shown().back().text, QStringLiteral("Niet alle IBS systeemgegevens zijn ingevuld."));
}
