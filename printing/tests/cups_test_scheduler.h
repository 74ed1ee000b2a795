#pragma once

// A CUPS scheduler of a test's own: cupsd with a configuration in a
// temporary folder, listening on a free loopback port, with two raw queues
// whose jobs a backend of the test writes into files of that folder:
// "proefraw" (the default, into out/raw.out) and "proefdoc" (out/doc.out).
//
// The queues are raw (no PPD, so no filters). A "file:" device cannot write
// for a raw queue: the scheduler hands a file device the output of the last
// filter, and a raw queue has none, so the job completes and nothing is
// written. The queues use instead a backend of the test's own (a ServerBin
// of the test: its backend beside the scheduler's own helper programs),
// which writes the job as it came into the file its device URI names.
//
// Start sets CUPS_SERVER for the process; the scheduler stops, and the
// variable goes, with the object. Tests call Start through
// PLONIX_REQUIRE_TOOL: where cupsd is missing they skip, under CI they fail.

#include "testing/required_tool.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <sys/stat.h>

namespace printing_test {

class TCupsTestScheduler {
public:
    TCupsTestScheduler() = default;
    TCupsTestScheduler(const TCupsTestScheduler &) = delete;
    TCupsTestScheduler &operator=(const TCupsTestScheduler &) = delete;
    ~TCupsTestScheduler() { Stop(); }

    // Empty when the scheduler listens; otherwise what is missing or wrong.
    QString Start()
    {
        const QString cupsd = plonix::testing::FindTool(QStringLiteral("cupsd"),
                                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        const QString helpers = QStringLiteral("/usr/lib/cups/daemon");
        if (cupsd.isEmpty() || !QFileInfo(helpers + QStringLiteral("/cups-exec")).isExecutable()) {
            return QStringLiteral("cupsd (cups-daemon)");
        }
        if (!m_dir.isValid()) {
            return QStringLiteral("cupsd (cups-daemon): no temporary folder");
        }
        const QString root = m_dir.path();
        for (const char *sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "out", "bin/backend"}) {
            QDir().mkpath(root + QLatin1Char('/') + QString::fromUtf8(sub));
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
        if (!QFile::link(helpers, root + QStringLiteral("/bin/daemon"))) {
            return QStringLiteral("cupsd (cups-daemon): no link to its helpers");
        }
        const QString backend = root + QStringLiteral("/bin/backend/") + QString::fromUtf8(kBackend);
        if (!Write(backend, QString::fromUtf8(kBackendScript))) {
            return QStringLiteral("cupsd (cups-daemon): no backend");
        }
        // 0700: run as the scheduler's own user, which can write the output
        // folder whoever runs the test.
        ::chmod(QFile::encodeName(backend).constData(), 0700);
        ::chmod(QFile::encodeName(root + QStringLiteral("/conf")).constData(), 0755);
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            return QStringLiteral("cupsd (cups-daemon): no free port");
        }
        m_port = probe.serverPort();
        probe.close();

        Write(root + QStringLiteral("/conf/cupsd.conf"),
              QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nDefaultAuthType None\nWebInterface No\nBrowsing No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
                             "</Policy>\n")
                  .arg(m_port));
        Write(root + QStringLiteral("/conf/cups-files.conf"),
              QStringLiteral("FileDevice Yes\nServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                             "CacheDir %1/cache\nStateDir %1/state\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                             "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                  .arg(root));
        Write(root + QStringLiteral("/conf/printers.conf"),
              QStringLiteral("<DefaultPrinter proefraw>\nDeviceURI %2:%1/out/raw.out\nState Idle\nAccepting Yes\n"
                             "Shared No\n</DefaultPrinter>\n"
                             "<Printer proefdoc>\nDeviceURI %2:%1/out/doc.out\nState Idle\nAccepting Yes\n"
                             "Shared No\n</Printer>\n")
                  .arg(root, QString::fromUtf8(kBackend)));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"),
                              QStringLiteral("-s"), root + QStringLiteral("/conf/cups-files.conf")});
        if (!m_cupsd.waitForStarted(5000)) {
            return QStringLiteral("cupsd (cups-daemon) does not start");
        }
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
            QFile log(root + QStringLiteral("/log/error_log"));
            const QString errors = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            return QStringLiteral("cupsd (cups-daemon) does not listen: ") + output + errors;
        }
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(m_port));
        // libcups keeps the server it first talked to (and its connection)
        // for the life of the thread: a previous test's scheduler is gone.
        cupsSetServer(nullptr);
        return QString();
    }

    void Stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(2000);
            }
            qunsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
    }

    // The file a queue wrote, once it stops growing.
    QByteArray Arrived(const QString &name, int timeoutMs = 8000) const
    {
        const QString path = OutputFile(name);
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
    QString OutputFile(const QString &name) const { return m_dir.path() + QStringLiteral("/out/") + name; }

    QString ErrorLog() const
    {
        const QStringList written = QDir(m_dir.path() + QStringLiteral("/out")).entryList(QDir::Files);
        QFile printers(m_dir.path() + QStringLiteral("/conf/printers.conf"));
        const QString queues = printers.open(QIODevice::ReadOnly) ? QString::fromUtf8(printers.readAll()) : QString();
        QFile log(m_dir.path() + QStringLiteral("/log/error_log"));
        return QStringLiteral("out: ") + written.join(QLatin1Char(',')) + QLatin1Char('\n') + queues +
               (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
    }

private:
    // The backend of the queues ("plonixfile:/path"): called without
    // arguments it lists its device, as every backend must; with a job it
    // writes the job file (or what comes on stdin) beside the output file
    // first and renames it, so the test never reads half a job.
    static constexpr const char *kBackend = "plonixfile";
    static constexpr const char *kBackendScript =
        "#!/bin/sh\n"
        "[ $# -eq 0 ] && { echo 'direct plonixfile \"Unknown\" \"Plonix test file\"'; exit 0; }\n"
        "out=\"${DEVICE_URI#plonixfile:}\"\n"
        "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" && mv \"$out.part\" \"$out\"\n";

    static bool Write(const QString &path, const QString &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
};

}  // namespace printing_test
