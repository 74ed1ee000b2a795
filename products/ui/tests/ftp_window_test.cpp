// The FTP window over a real FTP server (python3-pyftpdlib on loopback) and
// the main window's FlorEcom update run: download by the invisible FTP
// window, then unpack and import by the update window.

#include "products/ui/ftp_window.h"

#include "masters/system_settings.h"
#include "platform/ftp/tests/ftp_test_server.h"
#include "products/tests/products_test_support.h"
#include "products/ui/florecom_update_window.h"
#include "testing/required_tool.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// The texts a user reads in a window: labels, buttons, check boxes and the
// column headers of its lists.
QStringList VisibleTexts(const QWidget &window)
{
    QStringList texts{window.windowTitle()};
    for (const QLabel *label : window.findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QTreeWidget *tree : window.findChildren<QTreeWidget *>()) {
        for (int i = 0; i < tree->headerItem()->columnCount(); ++i)
            texts << tree->headerItem()->text(i);
    }
    return texts;
}

class FtpWindowTest : public products_test::ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_root = m_dir.Root() + u"/server"_s;
        QString error;
        // A password goes to an FTP server only over TLS: the test server
        // speaks FTPS, and its certificate is the one the program trusts.
        PLONIX_REQUIRE_TOOL(plonix::testing::TFtpTestServer::PythonHas({u"pyftpdlib"_s, u"OpenSSL"_s}),
                            "python3-pyftpdlib and python3-openssl");
        const QString certificate = m_dir.Root() + u"/ftp-server.pem"_s;
        ASSERT_TRUE(m_server.Start(m_root, error, certificate)) << error.toStdString();
        m_trusted = qgetenv("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE", QFile::encodeName(certificate));
        // The maintenance profile and the FlorEcom profile, both on the test server.
        const std::pair<int, QString> settings[] = {
            {90, m_server.Address()}, {91, u"kweker"_s}, {92, u"geheim-ww"_s}, {93, m_dir.Root() + u"/onderhoud"_s},
            {94, u""_s},              {107, u"J"_s},
            {95, m_server.Address()}, {96, u"kweker"_s}, {97, u"geheim-ww"_s}, {98, m_dir.Root() + u"/florecom"_s},
            {99, u"codes"_s},         {108, u"J"_s},     {128, u"fec010201.zip"_s},
        };
        for (const auto &[field, text] : settings) {
            SetSystemSetting(nullptr, field, text);
        }
        QDir().mkpath(m_root + u"/codes"_s);
    }

    void WriteServerFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QStringList Rows(const QTreeWidget &list)
    {
        QStringList rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            rows.append(list.topLevelItem(i)->text(0) + u"|"_s + list.topLevelItem(i)->text(2));
        }
        return rows;
    }

    void TearDown() override
    {
        if (m_trusted.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", m_trusted);
        ProductsTest::TearDown();
    }

    QString m_root;
    QByteArray m_trusted;
    plonix::testing::TFtpTestServer m_server;
};

TEST_F(FtpWindowTest, TheWindowSpeaksDutch)
{
    TfrmFTP window;
    const QRegularExpression english(
        u"\\b(Actual|Back|Connect|Disconnect|Download|Upload|Abort|Passive|Password|Username|Remote|Local|Trace|"
        "Resume|Delete|Create|Change|Directory|File|Size|Type|Date|Group|Owner|Rights)\\b"_s);
    for (const QString &text : VisibleTexts(window))
        EXPECT_FALSE(english.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(window.btnConnect->text(), u"&Verbinden"_s);
    EXPECT_EQ(window.btnBack->text(), u"&Terug"_s);
    EXPECT_EQ(window.UsePassive->text(), u"Passief"_s);
}

TEST_F(FtpWindowTest, BrowsesWithTheStoredProfiles)
{
    WriteServerFile(u"lees.txt"_s, "x");
    TfrmFTP window;
    EXPECT_EQ(window.edtServer->text(), m_server.Address());
    EXPECT_EQ(window.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(window.UsePassive->isChecked());
    EXPECT_FALSE(window.btnDownload->isEnabled());

    window.ComboBoxAccount->setCurrentIndex(1);
    window.ComboBoxAccountCloseUp();
    EXPECT_EQ(window.edtRemoteDir->text(), u"codes"_s);
    EXPECT_EQ(window.lblLocalDir->text(), m_dir.Root() + u"/florecom/"_s);
    window.ComboBoxAccount->setCurrentIndex(0);
    window.ComboBoxAccountCloseUp();

    // An empty remote folder connects to "/".
    window.btnConnectClick();
    ASSERT_TRUE(window.Client().Connected());
    EXPECT_EQ(window.btnConnect->text(), u"&Verbreken"_s);
    EXPECT_EQ(window.edtRemoteDir->text(), u"/"_s);
    EXPECT_EQ(Rows(*window.DirectoryListBox), (QStringList{u"codes|Map"_s, u"lees.txt|Bestand"_s}));
    EXPECT_TRUE(window.btnDownload->isEnabled());

    window.DirectoryListBoxDblClick(window.DirectoryListBox->topLevelItem(0));
    EXPECT_EQ(window.edtRemoteDir->text(), u"/codes"_s);
    EXPECT_EQ(Rows(*window.DirectoryListBox), QStringList());
    window.btnBackClick();
    EXPECT_EQ(window.edtRemoteDir->text(), u"/"_s);

    window.btnConnectClick();
    EXPECT_FALSE(window.Client().Connected());
    EXPECT_EQ(window.btnConnect->text(), u"&Verbinden"_s);
    EXPECT_EQ(window.DirectoryListBox->topLevelItemCount(), 0);
    EXPECT_FALSE(window.btnDownload->isEnabled());
}

TEST_F(FtpWindowTest, TheLayoutButtonsMoveALayoutThroughTheLayoutFolder)
{
    QDir().mkpath(m_root + u"/layouts"_s);
    const QString local = m_dir.Root() + u"/onderhoud/"_s;
    QDir().mkpath(local);
    // A name of this run only: the download goes into the shared temporary folder.
    const QString name = u"Etiket-%1.lay"_s.arg(QCoreApplication::applicationPid());
    {
        QFile file(local + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("opmaak");
    }
    TfrmFTP window;
    QStringList errors;
    TPlonixForm::SetErrorReporter([&](const QString &text) { errors.append(text); });
    const auto restore = qScopeGuard([] { TPlonixForm::SetErrorReporter({}); });

    // Both are there before any connection: each action connects for itself.
    EXPECT_EQ(window.btnUploadLayout->text(), u"Layout(s) uploaden"_s);
    EXPECT_EQ(window.btnDownloadLayout->text(), u"Layout(s) downloaden"_s);
    EXPECT_TRUE(window.btnUploadLayout->isEnabled());
    EXPECT_TRUE(window.btnDownloadLayout->isEnabled());

    window.LayoutFile = local + name;
    window.btnUploadLayout->click();
    EXPECT_EQ(errors, QStringList());
    QFile uploaded(m_root + u"/layouts/"_s + name);
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded.readAll(), QByteArray("opmaak"));
    EXPECT_FALSE(window.Client().Connected());
    EXPECT_EQ(window.btnConnect->text(), u"&Verbinden"_s);
    EXPECT_TRUE(window.btnUploadLayout->isEnabled());

    // The download matches the name without regard to capitals and lands in
    // the temporary folder, which the window then shows as its local folder.
    const QString temp = QDir::tempPath() + QLatin1Char('/');
    const auto cleanUp = qScopeGuard([&] { QFile::remove(temp + name); });
    window.LayoutFile = name.toUpper();
    window.btnDownloadLayout->click();
    EXPECT_EQ(errors, QStringList());
    QFile downloaded(temp + name);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArray("opmaak"));
    EXPECT_EQ(window.lblLocalDir->text(), temp);
    EXPECT_FALSE(window.Client().Connected());

    // A layout that is not on the server is reported, and the window is left
    // disconnected with its buttons usable.
    window.LayoutFile = u"Ontbreekt.lay"_s;
    window.btnDownloadLayout->click();
    EXPECT_EQ(errors, QStringList{u"Het layoutbestand kon niet gedownload worden."_s});
    EXPECT_FALSE(window.Client().Connected());
    EXPECT_TRUE(window.btnConnect->isEnabled());
    EXPECT_TRUE(window.btnDownloadLayout->isEnabled());
}

TEST_F(FtpWindowTest, TheEmailUpdateIsFetchedUnpackedAndImported)
{
    AddRecord(u"RELATIE"_s, {{1, u"     1"_s}, {22, u"8712345000011"_s}});
    const QString archive = m_dir.Root() + u"/archief.zip"_s;
    const QByteArray file = "1;8712345000011;n;0;0;0;1;B;;;;;;;;inkoop@koper.nl\r\n";
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    zip_file_add(zip, "CM0201.TXT", zip_source_buffer(zip, file.constData(), zip_uint64_t(file.size()), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    QFile::copy(archive, m_root + u"/codes/FEC010201.ZIP"_s);

    RunFlorecomUpdate(nullptr, 2, true);
    EXPECT_TRUE(QFile::exists(m_dir.Root() + u"/florecom/FEC010201.ZIP"_s));
    auto relations = OpenTable(u"RELATIE"_s);
    relations->SetIndexNr(0);
    relations->First();
    EXPECT_EQ(relations->GetFieldPadded(23).trimmed(), u"inkoop@koper.nl"_s);

    // Without the archive on the server the update window cannot be made.
    QFile::remove(m_root + u"/codes/FEC010201.ZIP"_s);
    QFile::remove(m_dir.Root() + u"/florecom/FEC010201.ZIP"_s);
    EXPECT_THROW(RunFlorecomUpdate(nullptr, 2, true), EFlorecomUpdate);
}

// A download that fails leaves an archive of an earlier run where it lies,
// and the update stops there with the reason: the old archive's e-mail
// address never reaches the relation, and the unattended run throws
// instead of passing for done.
TEST_F(FtpWindowTest, AFailedDownloadStopsTheUpdateWithItsReason)
{
    AddRecord(u"RELATIE"_s, {{1, u"     1"_s}, {22, u"8712345000011"_s}});
    const QString old = m_dir.Root() + u"/florecom/FEC010201.ZIP"_s;
    ASSERT_TRUE(QDir().mkpath(m_dir.Root() + u"/florecom"_s));
    const QByteArray file = "1;8712345000011;n;0;0;0;1;B;;;;;;;;oud@koper.nl\r\n";
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(old).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    zip_file_add(zip, "CM0201.TXT", zip_source_buffer(zip, file.constData(), zip_uint64_t(file.size()), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    const auto address = [this] {
        auto relations = OpenTable(u"RELATIE"_s);
        relations->SetIndexNr(0);
        relations->First();
        return relations->GetFieldPadded(23);
    };
    const QString blank = address();
    ASSERT_TRUE(blank.trimmed().isEmpty());

    const struct {
        const char *name;
        const char *password;
        QString reason;
    } cases[] = {
        {"not on the server", "geheim-ww",
         u"FlorEcom updatebestand FEC010201.ZIP is NIET aangetroffen op de FTP server."_s},
        {"refused login", "fout-ww", u"Fout opgetreden bij maken van de verbinding met de FlorEcom FTP server."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetSystemSetting(nullptr, 97, QString::fromUtf8(c.password));
        const QString start = u"De Florecom Update Emailadressen kon niet gedownload worden; er is niets geimporteerd."_s;

        // Unattended.
        try {
            RunFlorecomUpdate(nullptr, 2, true);
            ADD_FAILURE() << "the failed download passed for done";
        } catch (const EFlorecomUpdate &error) {
            EXPECT_TRUE(error.Message().startsWith(start)) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(c.reason)) << error.Message().toStdString();
        }
        EXPECT_EQ(address(), blank);

        // From the menu: "Ja" to the download; nothing more is asked.
        Shown().Clear();
        Shown().AddAnswers({kChoiceFirst, kChoiceFirst});
        RunFlorecomUpdate(nullptr, 2, false);
        const auto questions = Shown().ShownOf(TShownItem::What::Question);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].question.question, u"Beginnen met Downloaden van de Florecom Update Emailadressen?"_s);
        Shown().Clear();
        const QStringList logged = LoggedMessages();
        ASSERT_FALSE(logged.isEmpty());
        EXPECT_TRUE(logged.last().contains(start + u" "_s)) << logged.last().toStdString();
        EXPECT_TRUE(logged.last().contains(c.reason)) << logged.last().toStdString();
        EXPECT_EQ(address(), blank);
        EXPECT_TRUE(QFile::exists(old)) << "the old archive stays where it was";
    }
}

} // namespace
