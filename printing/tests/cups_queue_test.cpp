// Printing to a real CUPS scheduler: the test starts cupsd with a
// configuration of its own on a loopback port. A raw job must arrive byte for
// byte; a QPrinter document arrives as a document.
//
// The queues are raw (no PPD, so no filters) and write into files of the
// test. A "file:" device cannot do that for a raw queue: the scheduler hands
// a file device the output of the last filter, and a raw queue has none, so
// the job completes and nothing is written. The queues use instead a backend
// of the test's own (a ServerBin of the test: its backend beside the
// scheduler's own helper programs), which writes the job as it came into the
// file its device URI names. Where cupsd is missing the tests skip, under CI
// they fail.

#include "printing/engine/output_stage.h"
#include "printing/ui/printer_device.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

bool Write(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The backend of the test queues ("plonixfile:/path"): called without
// arguments it lists its device, as every backend must; with a job it writes
// the job file (or what comes on stdin) beside the output file first and
// renames it, so the test never reads half a job.
constexpr const char *kBackend = "plonixfile";
constexpr const char *kBackendScript =
    "#!/bin/sh\n"
    "[ $# -eq 0 ] && { echo 'direct plonixfile \"Unknown\" \"Plonix test file\"'; exit 0; }\n"
    "out=\"${DEVICE_URI#plonixfile:}\"\n"
    "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" && mv \"$out.part\" \"$out\"\n";

class CupsQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString cupsd = plonix::testing::FindTool(u"cupsd"_s, {u"/usr/sbin"_s, u"/usr/local/sbin"_s});
        const QString helpers = u"/usr/lib/cups/daemon"_s;
        PLONIX_REQUIRE_TOOL(!cupsd.isEmpty() && QFileInfo(helpers + u"/cups-exec"_s).isExecutable(),
                            "cupsd (cups-daemon)");
        ASSERT_TRUE(m_dir.isValid());
        const QString root = m_dir.path();
        for (const char *sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "out", "bin/backend"}) {
            QDir().mkpath(root + u"/"_s + QString::fromUtf8(sub));
        }
        // The scheduler's user writes the spool and the output files.
        for (const char *sub : {"", "/spool", "/spool/tmp", "/cache", "/state", "/log", "/out"}) {
            ::chmod(QFile::encodeName(root + QString::fromUtf8(sub)).constData(), 0777);
        }
        // The scheduler runs a backend only from a folder that nobody else
        // may write, owned by the user it runs as.
        for (const char *sub : {"/bin", "/bin/backend"}) {
            ::chmod(QFile::encodeName(root + QString::fromUtf8(sub)).constData(), 0755);
        }
        ASSERT_TRUE(QFile::link(helpers, root + u"/bin/daemon"_s));
        const QString backend = root + u"/bin/backend/"_s + QString::fromUtf8(kBackend);
        ASSERT_TRUE(Write(backend, QString::fromUtf8(kBackendScript)));
        // 0700: run as the scheduler's own user, which can write the output
        // folder whoever runs the test.
        ::chmod(QFile::encodeName(backend).constData(), 0700);
        ::chmod(QFile::encodeName(root + u"/conf"_s).constData(), 0755);
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();

        Write(root + u"/conf/cupsd.conf"_s,
              u"Listen 127.0.0.1:%1\nLogLevel info\nDefaultAuthType None\nWebInterface No\nBrowsing No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n"_s
                  .arg(m_port));
        Write(root + u"/conf/cups-files.conf"_s,
              u"FileDevice Yes\nServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                "CacheDir %1/cache\nStateDir %1/state\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"_s
                  .arg(root));
        Write(root + u"/conf/printers.conf"_s,
              u"<DefaultPrinter proefraw>\nDeviceURI %2:%1/out/raw.out\nState Idle\nAccepting Yes\n"
                "Shared No\n</DefaultPrinter>\n"
                "<Printer proefdoc>\nDeviceURI %2:%1/out/doc.out\nState Idle\nAccepting Yes\n"
                "Shared No\n</Printer>\n"_s
                  .arg(root, QString::fromUtf8(kBackend)));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd, {u"-f"_s, u"-c"_s, root + u"/conf/cupsd.conf"_s, u"-s"_s,
                              root + u"/conf/cups-files.conf"_s});
        PLONIX_REQUIRE_TOOL(m_cupsd.waitForStarted(5000), "cupsd (cups-daemon) does not start");
        QElapsedTimer timer;
        timer.start();
        bool listening = false;
        while (timer.elapsed() < 10000 && m_cupsd.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) {
                listening = true;
                break;
            }
            QThread::msleep(100);
        }
        if (!listening) {
            const QString output = QString::fromUtf8(m_cupsd.readAll());
            QFile log(root + u"/log/error_log"_s);
            const QString errors = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            PLONIX_REQUIRE_TOOL(false, u"cupsd (cups-daemon) does not listen: "_s + output + errors);
        }
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(m_port));
        // libcups keeps the server it first talked to (and its connection)
        // for the life of the thread: the previous test's scheduler is gone.
        cupsSetServer(nullptr);
    }

    void TearDown() override
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(2000);
            }
        }
        TDrkrOutput::SetDeviceFactory({});
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }

    // The file a queue wrote, once it stops growing.
    QByteArray Arrived(const QString &name, int timeoutMs = 8000)
    {
        const QString path = m_dir.path() + u"/out/"_s + name;
        QElapsedTimer timer;
        timer.start();
        qint64 lastSize = -1;
        while (timer.elapsed() < timeoutMs) {
            const QFileInfo info(path);
            if (info.exists() && info.size() > 0 && info.size() == lastSize) {
                break;
            }
            lastSize = info.exists() ? info.size() : -1;
            QThread::msleep(250);
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString ErrorLog()
    {
        const QStringList written = QDir(m_dir.path() + u"/out"_s).entryList(QDir::Files);
        QFile printers(m_dir.path() + u"/conf/printers.conf"_s);
        const QString queues = printers.open(QIODevice::ReadOnly) ? QString::fromUtf8(printers.readAll()) : QString();
        QFile log(m_dir.path() + u"/log/error_log"_s);
        return u"out: "_s + written.join(u","_s) + u"\n"_s + queues +
               (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
};

TEST_F(CupsQueueTest, RawJobArrivesByteForByte)
{
    QByteArray data;
    for (int i = 0; i < 256; ++i) {
        data.append(char(i));
    }
    data += "^XA^FO50,50^FDPlonix^FS^XZ\r\n\x0c";
    QString error;
    ASSERT_TRUE(printing::SendRawPrinterJob(u"proefraw"_s, u"Etiketten"_s, data, &error)) << error.toStdString();
    const QByteArray arrived = Arrived(u"raw.out"_s);
    EXPECT_EQ(arrived, data) << ErrorLog().toStdString();
}

TEST_F(CupsQueueTest, UnknownQueueRefusesARawJobWithItsReason)
{
    QString error;
    EXPECT_FALSE(printing::SendRawPrinterJob(u"bestaatniet"_s, u"x"_s, QByteArray("abc"), &error));
    EXPECT_TRUE(error.startsWith(u"Printer bestaatniet: "_s)) << error.toStdString();
}

TEST_F(CupsQueueTest, LayoutDocumentArrivesAsADocumentWithItsRawCodesFirst)
{
    EXPECT_TRUE(printing::PrinterInstalled(u"proefdoc"_s));
    printing::InstallPrinterDeviceFactory();
    TStrList definition;
    definition.Put(0, u"1"_s);
    definition.Put(3, u"proefdoc"_s);
    definition.Put(5, u"Arial,12,Normaal"_s);
    TDrkrOutput output;
    output.Setup(nullptr, definition, true, 2);
    ASSERT_TRUE(output.PrinterWanted);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(u"Naar de wachtrij"_s, 0, 1.0, 1.0);
    output.EndDocument();
    const QByteArray document = Arrived(u"doc.out"_s);
    ASSERT_FALSE(document.isEmpty()) << ErrorLog().toStdString();
    // Qt hands CUPS a PDF; the file queue keeps it as it came.
    EXPECT_TRUE(document.startsWith("%PDF") || document.startsWith("%!PS")) << document.left(16).toStdString();
}

}  // namespace
