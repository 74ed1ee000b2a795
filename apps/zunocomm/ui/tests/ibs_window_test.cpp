#include "apps/zunocomm/tests/http_test_server.h"
#include "apps/zunocomm/ui/ibs_window.h"
#include "apps/zunocomm/ui/tests/main_window_fixture.h"

#include "platform/ftp/tests/ftp_test_server.h"
#include "testing/required_tool.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

using plonix::testing::TFtpTestServer;
using zunocomm_test::HttpServer;

namespace zunocomm_ui_test {

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(zunocomm_test::WriteFile(path, bytes)) << path.toStdString();
}

using zunocomm_test::ReadFile;

}  // namespace

// A session of the main window that ends in the web-shop exchange: a real
// send session (an empty send folder, so no mail server is needed), then
// the export and the photos to pyftpdlib and the refresh page from
// Python's web server.
class ZunoCommIbsSessionTest : public ZunoCommMainWindowTest {
protected:
    void SetUp() override
    {
        ZunoCommMainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        PLONIX_REQUIRE_TOOL(TFtpTestServer::PythonHas({u"pyftpdlib"_s}), "python3-pyftpdlib");
        m_root = m_dir.filePath(u"ibs"_s) + u'/';
        QDir().mkpath(m_root + u"ftp/fotos"_s);
        QDir().mkpath(m_root + u"send"_s);
        QDir().mkpath(m_root + u"log"_s);
        QString error;
        ASSERT_TRUE(m_ftp.Start(m_root + u"ftp"_s, error)) << error.toStdString();
        Write(m_root + u"www/ververs.html"_s, "<p>IBS bijgewerkt</p>");
        m_httpPort = m_http.Start(m_root + u"www"_s);
        ASSERT_GT(m_httpPort, 0);
        Write(m_root + u"Export/webshop.csv"_s, "PROD;ROOS;12");
        Write(m_root + u"Fotos/roos.jpg"_s, "JPG1");
        Write(m_root + u"Fotos/lees.txt"_s, "blijft");
    }

    TfrmMainZunoComm &StartedWithIbs(const QString &refreshOn)
    {
        Prepare(u"1"_s, true, true,
                {{kInstelSenderAddress, u"kweker@t.nl"_s},
                 {kInstelSendDir, m_root + u"send"_s},
                 {kInstelSmtpPerFile, u"J"_s},
                 {kInstelLogDir, m_root + u"log"_s},
                 {kInstelLogSessionStart, u"J"_s},
                 {kInstelIbsServer, u"127.0.0.1"_s},
                 {kInstelIbsServer + 1, QString::fromLatin1(TFtpTestServer::kUser)},
                 {kInstelIbsPassword, QString::fromLatin1(TFtpTestServer::kPassword)},
                 {kInstelIbsServer + 3, QString::number(m_ftp.Port())},
                 {kInstelIbsServer + 4, u"upload.csv"_s},
                 {kInstelIbsServer + 5, u"fotos"_s},
                 {kInstelIbsServer + 6, u"http://127.0.0.1:%1/ververs.html"_s.arg(m_httpPort)},
                 {kInstelIbsServer + 7, m_root + u"Export/webshop.csv"_s},
                 {kInstelIbsPhotoDir, m_root + u"Fotos"_s},
                 {kInstelIbsRefresh, refreshOn},
                 {kInstelLogIbs, u"J"_s}});
        // The test server speaks plain FTP: the settings file allows it.
        QFile ini(GetWindowsDirectory() + u"ZunoComm.INI"_s);
        EXPECT_TRUE(ini.open(QIODevice::Append));
        ini.write("TLSVereist=Nee\n");
        ini.close();
        TfrmMainZunoComm &window = Make();
        EXPECT_TRUE(window.Startup());
        // The session of the program, not the recorder.
        window.SessionRunner = [&window](TSessionKind kind, bool interactive, bool automatic) {
            return window.Ims()->RunSession(kind, interactive, automatic);
        };
        QObject::connect(window.ProgressBar1(), &QProgressBar::valueChanged, window.ProgressBar1(),
                         [this](int value) { m_highest = std::max(m_highest, value); });
        return window;
    }
    QString LogText() const
    {
        QString text;
        QDirIterator files(m_root + u"log"_s, QDir::Files);
        while (files.hasNext())
            text += QString::fromLatin1(ReadFile(files.next()));
        return text;
    }

    TFtpTestServer m_ftp;
    HttpServer m_http;
    int m_httpPort = 0;
    QString m_root;
    int m_highest = 0;
};

TEST_F(ZunoCommIbsSessionTest, ASessionTheUserStartsEndsInTheShownExchange)
{
    TfrmMainZunoComm &window = StartedWithIbs(u"J"_s);
    ASSERT_TRUE(window.RunSession(TSessionKind::Send, true, false));

    // Delivered: the export (removed from the server again after the
    // refresh, kept in "Backup"), the photo; the other file stays.
    EXPECT_EQ(ReadFile(m_root + u"ftp/fotos/roos.jpg"_s), QByteArray("JPG1"));
    EXPECT_FALSE(QFile::exists(m_root + u"ftp/upload.csv"_s));
    EXPECT_FALSE(QFile::exists(m_root + u"Export/webshop.csv"_s));
    EXPECT_EQ(ReadFile(m_root + u"Export/Backup/webshop.csv"_s), QByteArray("PROD;ROOS;12"));
    EXPECT_EQ(QDir(m_root + u"Fotos"_s).entryList(QDir::Files), QStringList{u"lees.txt"_s});
    EXPECT_TRUE(m_http.Requests().contains(u"GET /ververs.html"_s));

    // The window stays open with the shop's answer and "Sluiten".
    TIBSWindow *form = window.IbsWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), u"Verversen gegevens in het IBS"_s);
    EXPECT_EQ(form->SluitenButton()->text(), u"Sluiten"_s);
    EXPECT_TRUE(form->HTML1()->toPlainText().contains(u"IBS bijgewerkt"_s));
    EXPECT_TRUE(window.screen()->availableGeometry().contains(form->frameGeometry()));

    // The status bar followed the exchange: the bar moved and is back at 0,
    // the connection's last state in the first panel, the second empty.
    EXPECT_GT(m_highest, 0);
    EXPECT_EQ(window.ProgressBar1()->value(), 0);
    EXPECT_EQ(window.StatusPanel0()->text(), u"Disconnected"_s);
    EXPECT_EQ(window.StatusPanel1(), QString());
    const QString log = LogText();
    for (const QString &line : {u"Start verwerking IBS:"_s, u"Connecting"_s, u"Connected to: 127.0.0.1"_s,
                                u"Bezig met uploaden upload.csv"_s, u"Bezig met uploaden roos.jpg"_s,
                                u"Uploaden gereed."_s, u"Disconnected"_s, u"Einde verwerking IBS:"_s})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_FALSE(log.contains(QString::fromLatin1(TFtpTestServer::kPassword)));

    QTest::mouseClick(form->SluitenButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.IbsWindow(), nullptr);
}

TEST_F(ZunoCommIbsSessionTest, AnAutomaticSessionExchangesWithTheWindowHidden)
{
    TfrmMainZunoComm &window = StartedWithIbs(u"J"_s);
    ASSERT_TRUE(window.RunSession(TSessionKind::Send, false, true));
    EXPECT_EQ(ReadFile(m_root + u"Export/Backup/webshop.csv"_s), QByteArray("PROD;ROOS;12"));
    EXPECT_EQ(ReadFile(m_root + u"ftp/fotos/roos.jpg"_s), QByteArray("JPG1"));
    EXPECT_TRUE(m_http.Requests().contains(u"GET /ververs.html"_s));
    EXPECT_GT(m_highest, 0);
    // Closed again once done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.IbsWindow(), nullptr);
}

TEST_F(ZunoCommIbsSessionTest, WithoutTheSettingASessionLeavesTheWebShopAlone)
{
    TfrmMainZunoComm &window = StartedWithIbs(u"N"_s);
    ASSERT_TRUE(window.RunSession(TSessionKind::Send, true, false));
    EXPECT_EQ(window.IbsWindow(), nullptr);
    EXPECT_EQ(ReadFile(m_root + u"Export/webshop.csv"_s), QByteArray("PROD;ROOS;12"));
    EXPECT_FALSE(m_http.Requests().contains(u"GET /ververs.html"_s));
}

// Closing the window while the export goes up used to wait for the whole
// exchange (the clicks were held back until it ended): the export, the
// photos and the refresh all went. Now the close cancels the transfer: the
// export is back where the main program left it, nothing after it is sent,
// and the window closes when the exchange has stopped.
TEST_F(ZunoCommIbsSessionTest, ClosingTheWindowDuringATransferCancelsIt)
{
    const QByteArray big = QByteArray("PROD;ROOS;12\n").repeated(1500000);
    Write(m_root + u"Export/webshop.csv"_s, big);
    TfrmMainZunoComm &window = StartedWithIbs(u"J"_s);
    bool clicked = false;
    QObject::connect(window.ProgressBar1(), &QProgressBar::valueChanged, window.ProgressBar1(), [&](int value) {
        TIBSWindow *form = window.IbsWindow();
        if (clicked || value <= 0 || form == nullptr || !form->isVisible())
            return;
        clicked = true;
        // The user's click on "Sluiten", as it arrives: queued.
        QPushButton *button = form->SluitenButton();
        const QPointF at = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(at);
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
    });
    window.ShowIbsRefresh(true);
    ASSERT_TRUE(clicked);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.IbsWindow(), nullptr);
    // Nothing lost, nothing more sent.
    EXPECT_EQ(ReadFile(m_root + u"Export/webshop.csv"_s), big);
    EXPECT_FALSE(QFile::exists(m_root + u"Export/Backup/webshop.csv"_s));
    EXPECT_NE(ReadFile(m_root + u"ftp/upload.csv"_s), big);
    EXPECT_EQ(QDir(m_root + u"Fotos"_s).entryList(QDir::Files), (QStringList{u"lees.txt"_s, u"roos.jpg"_s}));
    EXPECT_FALSE(QFile::exists(m_root + u"ftp/fotos/roos.jpg"_s));
    EXPECT_FALSE(m_http.Requests().contains(u"GET /ververs.html"_s));
    EXPECT_TRUE(LogText().contains(u"Verwerking IBS afgebroken"_s)) << LogText().toStdString();
    for (const QString &text : m_interaction.Get().MessageTexts())
        EXPECT_FALSE(text.contains(u"De volgende fout"_s)) << text.toStdString();
}

}  // namespace zunocomm_ui_test
