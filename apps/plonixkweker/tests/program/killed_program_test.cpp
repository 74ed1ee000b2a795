// The whole program killed during its unattended pass: "PlonixKweker
// /BACKGROUND EDI=300" in a process of its own, on a data directory the
// table maintenance tool made ("Kalvor32 --create-data"), over a receive
// folder of day statements, acknowledgements, relation data, web-shop orders
// and an XML file no step of the pass reads, and an import folder with the
// fixed-width sales orders and order lines and the stock file. Each round
// places new files under the names of the earlier rounds, kills the program
// (SIGKILL) a little later each time once it has begun to read, and runs it
// again to its end: then every file is in exactly one place - never under
// no name, never twice, never over another, never left in a work folder.

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order_import.h"
#include "orders/order_line_import.h"
#include "testing/data_directory.h"
#include "testing/program_copy.h"
#include "testing/required_tool.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <span>

#include <signal.h>

using namespace Qt::StringLiterals;

// A namespace of its own: the test programs are built as one unit.
namespace killed_program_test {

QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// The fields padded to the widths of the import file, joined.
QString FixedLine(std::span<const int> widths, const std::map<int, QString> &fields)
{
    QString line;
    for (int f = 1; f <= int(widths.size()); ++f) {
        const auto it = fields.find(f);
        line += (it == fields.end() ? QString() : it->second).leftJustified(widths[std::size_t(f - 1)], u' ', true);
    }
    return line;
}

// A definitive day statement of delivery note `note`.
QByteArray Statement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+C" + number + "'UNH+M" + number +
           "+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+47'DTM+137:202603101125:203'"
           "PGI+1+1:::" + number + "'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
           "LOC+16+3'CTA+MC+12'PAT+1+A:150'PIA+5+12345:161'PRI+AAD:0.35'"
           "PAC+10+:2+575::172'MEA+AAE+X+1:50'PAC+2+:3+003::146'MEA+AAE+X+4:5'"
           "RFF+ACL:" + number + "'IMD+B+S20+040'"
           "LIN+1+ACT++1:1+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'NAD+BY+301::160++Koper'"
           "UNT+30+M" + number + "'UNZ+1+C" + number + "'";
}

// A positive acknowledgement of delivery note `note` from FH.
QByteArray Acknowledgement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+R" + number +
           "'UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB" + number + "+9'DTM+137:202603101125:203'RFF+ACL:" + number +
           "'ERC+000'RFF+ACL:" + number + ":A'UNT+7+1'UNZ+1+R" + number + "'";
}

// The relation data of buyer `buyer`.
QByteArray RelationData(int buyer)
{
    const QByteArray number = QByteArray::number(buyer);
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+P" + number +
           "'UNH+1+PRODAT:D:96A:UN:DF1010'BGM+Z01+1+9'LIN+1'NAD+BY+87123" + number.rightJustified(8, '0') +
           ":160:9++Koper " + number + "+Weg 1+Aalsmeer++1431AB+NL'RFF+IT:" + number + ":1'UNT+6+1'UNZ+1+P" +
           number + "'";
}

class KilledProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_bin = m_root.filePath(u"programma"_s);
        m_program = plonix::testing::ProgramCopy(u"PlonixKweker"_s, m_bin);
        const QString tool = plonix::testing::ProgramCopy(u"Kalvor32"_s, m_bin);
        PLONIX_REQUIRE_TOOL(!m_program.isEmpty() && !tool.isEmpty(), "PlonixKweker and Kalvor32 of this build");

        m_data = m_root.filePath(u"Bedrijf/Data/"_s);
        QProcess make;
        make.start(tool, { u"--create-data"_s, m_data });
        ASSERT_TRUE(make.waitForFinished(60000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

        m_import = m_root.filePath(u"import"_s);
        m_receive = m_root.filePath(u"Edi/In"_s);
        for (const QString &folder : { m_import, m_receive, m_root.filePath(u"uitwissel"_s),
                 m_root.filePath(u"verzend"_s) }) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        FillTables();

        QFile settings(m_bin + u"/PlonixKweker.INI"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // A workstation of its own number, as one that has run before: a
        // program killed before it could store a drawn number would draw a
        // new one at its next start.
        settings.write(QStringLiteral("[BestDefs]\r\nDirectory=%1\r\n[Diversen]\r\nBedryfsnr=001\r\nBedryfsloc=1\r\n"
                                      "Station=7\r\n")
                           .arg(m_data)
                           .toUtf8());

        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PLONIX_LOG_DIR" }) {
            m_environment.remove(QString::fromUtf8(name));
        }
        m_environment.insert(u"PLONIX_LOCK_DIR"_s, m_root.filePath(u"locks"_s));
        // What the program keeps in the temporary folder is looked at too.
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(u"tmp"_s)));
        m_environment.insert(u"TMPDIR"_s, m_root.filePath(u"tmp"_s));
    }

    void FillTables()
    {
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_data;
        const auto add = [](const QString &table, const std::map<int, QString> &fields) {
            plonix::testing::AddDataRecord(table, fields);
        };
        add(u"BEDRF"_s,
            { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 10, u"        41"_s },
                { 17, m_root.filePath(u"verzend/"_s) }, { 22, m_receive + u"/"_s }, { 23, u"4711"_s },
                { 30, u"8712345000008"_s }, { 67, m_root.filePath(u"uitwissel/"_s) }, { 70, StockFile() },
                { 92, m_import + u"/"_s } });
        add(u"RELATIE"_s, { { 1, N(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s }, { 20, N(123, 6) } });
        add(u"RELATIE"_s, { { 1, N(10, 6) }, { 3, u"Koper bekend"_s }, { 20, N(301, 6) } });
        add(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
        add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
        add(u"PROD"_s, { { 1, N(12, 7) }, { 2, u"  1234"_s }, { 3, u"Roos"_s }, { 4, u"P"_s } });
        add(u"FUST"_s, { { 1, N(575, 4) } });
        add(u"VBNSCD"_s, { { 1, u" 12345"_s }, { 2, u"S20"_s }, { 4, u" 1"_s } });
        for (const char *code : { "K01", "K02", "P01", "P02", "P03" }) {
            add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) } });
        }
        DataDirectory.clear();
    }

    QString StockFile() const { return m_import + u"/VOORRAAD.TXT"_s; }

    // The files of round `round`, each of its own bytes, under the names of
    // every round.
    std::vector<std::pair<QString, QByteArray>> RoundFiles(int round) const
    {
        std::vector<std::pair<QString, QByteArray>> files;
        for (int i = 0; i < 3; ++i) {
            const int unique = round * 10 + i;
            files.push_back({ m_receive + u"/dag%1.edi"_s.arg(i), Statement(300000 + unique) });
            files.push_back({ m_receive + u"/ack%1.edi"_s.arg(i), Acknowledgement(400000 + unique) });
            files.push_back({ m_receive + u"/prodat%1.edi"_s.arg(i), RelationData(500000 + unique) });
            files.push_back({ m_receive + u"/web%1.csv"_s.arg(i),
                "Kop;1234;REF-" + QByteArray::number(700000 + unique) + ";25-12-2026\r\nReg;001   123;1;P100;25;10;1\r\n" });
        }
        files.push_back({ m_receive + u"/order%1.xml"_s.arg(round),
            "<?xml version=\"1.0\"?><DATAPACKET nr=\"" + QByteArray::number(round) + "\"/>" });
        const QString date = QDate::currentDate().addDays(1).toString(u"yyyyMMdd"_s);
        const QString order = N(200 + round, 6).replace(u' ', u'0');
        files.push_back({ m_import + u"/VERKOOPORDERS.TXT"_s,
            FixedLine(kSalesOrderImportWidths,
                { { 1, u"001"_s }, { 2, order }, { 3, u"000123"_s }, { 4, u"KLK"_s }, { 5, u"FH"_s }, { 6, u"N"_s },
                    { 7, u"001"_s }, { 8, date }, { 9, u"06:00"_s }, { 10, date }, { 11, u"07:00"_s } })
                    .toLatin1() + "\r\n" });
        files.push_back({ m_import + u"/ORDERREGELS.TXT"_s,
            FixedLine(kOrderLineImportWidths,
                { { 1, u"001"_s }, { 2, QString::number(200 + round) }, { 3, u"001"_s }, { 4, u"P"_s }, { 5, u"12"_s },
                    { 8, u"575"_s }, { 9, u"10"_s }, { 10, u"50"_s }, { 11, u"5"_s }, { 12, u"4"_s }, { 13, u"1"_s },
                    { 14, u"1"_s }, { 16, u"N"_s }, { 36, u"J"_s } })
                    .toLatin1() + "\r\n" });
        // Long enough for a kill to meet the stock import too.
        QByteArray stock = "12;" + QByteArray::number(round + 1) + "\r";
        for (int line = 0; line < 200; ++line) {
            stock += "12;1\r";
        }
        files.push_back({ StockFile(), stock });
        return files;
    }

    // Every file below the receive and import folders and in the temporary
    // folder, by its bytes.
    std::map<QByteArray, QStringList> FilesByContent() const
    {
        std::map<QByteArray, QStringList> where;
        for (const QString &folder : { m_receive, m_import, m_root.filePath(u"tmp"_s) }) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.contains(u"/Log/"_s)) {
                    continue;
                }
                QFile in(path);
                if (in.open(QIODevice::ReadOnly)) {
                    where[in.readAll()] << path.mid(m_root.path().size() + 1);
                }
            }
        }
        return where;
    }

    int FilesAtTop() const
    {
        return int(QDir(m_receive).entryList(QDir::Files).size() + QDir(m_import).entryList(QDir::Files).size());
    }

    QProcess *Start()
    {
        auto *run = new QProcess;
        run->setProcessEnvironment(m_environment);
        run->setProcessChannelMode(QProcess::MergedChannels);
        run->start(m_program, { u"/BACKGROUND"_s, u"EDI=300"_s });
        return run;
    }

    QTemporaryDir m_root;
    QString m_bin;
    QString m_program;
    QString m_data;
    QString m_import;
    QString m_receive;
    QProcessEnvironment m_environment;
};

TEST_F(KilledProgramTest, AProgramKilledDuringItsPassLeavesEveryFileInExactlyOnePlace)
{
    // The kill comes the delay after the first file left the top of its
    // folder, or after the named one did (the imports of the sales orders,
    // the order lines and, last in the pass, the stock).
    const struct {
        const char *file;
        int delay;
    } rounds[] = { { "", 0 }, { "", 15 }, { "", 30 }, { "", 50 }, { "", 75 }, { "", 100 },
        { "VERKOOPORDERS.TXT", 0 }, { "ORDERREGELS.TXT", 0 }, { "VOORRAAD.TXT", 0 }, { "VOORRAAD.TXT", 5 },
        { "VOORRAAD.TXT", 20 } };
    std::vector<QByteArray> placed;
    int killedWhileRunning = 0;
    for (int round = 0; round < int(std::size(rounds)); ++round) {
        const int delay = rounds[round].delay;
        const QString trigger = QString::fromUtf8(rounds[round].file);
        SCOPED_TRACE(u"%1 ms after %2 left"_s.arg(delay).arg(trigger.isEmpty() ? u"the first file"_s : trigger)
                         .toStdString());
        for (const auto &[path, bytes] : RoundFiles(round)) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << path.toStdString();
            out.write(bytes);
            placed.push_back(bytes);
        }
        const int atTop = FilesAtTop();
        std::unique_ptr<QProcess> killed(Start());
        ASSERT_TRUE(killed->waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        const auto begun = [&] {
            return trigger.isEmpty() ? FilesAtTop() != atTop : !QFileInfo::exists(m_import + u"/"_s + trigger);
        };
        while (!begun() && killed->state() == QProcess::Running && waited.elapsed() < 60000) {
            QThread::msleep(1);
        }
        QThread::msleep(delay);
        const bool running = killed->state() == QProcess::Running;
        ::kill(pid_t(killed->processId()), SIGKILL);
        ASSERT_TRUE(killed->waitForFinished(10000));
        if (running && killed->exitStatus() == QProcess::CrashExit) {
            ++killedWhileRunning;
            int inWork = 0;
            for (const auto &[bytes, names] : FilesByContent()) {
                inWork += int(names.filter(u".werk"_s).size());
            }
            std::printf("killed %d ms after %s left, with %d of %d files at the top, %d in work folders\n", delay,
                trigger.isEmpty() ? "the first file" : rounds[round].file, FilesAtTop(), atTop, inWork);
        }

        std::unique_ptr<QProcess> rerun(Start());
        ASSERT_TRUE(rerun->waitForFinished(90000));
        const QString output = QString::fromUtf8(rerun->readAll());
        ASSERT_EQ(rerun->exitStatus(), QProcess::NormalExit) << output.toStdString();
        if (qEnvironmentVariableIsSet("PLONIX_SHOW_LOGS")) {
            QFile log(m_bin + u"/EDI_VERW.LOG"_s);
            log.open(QIODevice::ReadOnly);
            std::printf("%s\n", log.readAll().constData());
        }

        const std::map<QByteArray, QStringList> where = FilesByContent();
        int wrong = 0;
        for (const QByteArray &bytes : placed) {
            const auto it = where.find(bytes);
            const QStringList names = it == where.end() ? QStringList() : it->second;
            if (names.size() != 1) {
                ++wrong;
                ADD_FAILURE() << "a file in " << names.size() << " places: " << names.join(u", "_s).toStdString()
                              << "\n" << bytes.left(60).constData();
            } else {
                EXPECT_FALSE(names[0].contains(u".werk"_s)) << names[0].toStdString() << ": left in a work folder";
                EXPECT_FALSE(names[0].startsWith(u"tmp/"_s)) << names[0].toStdString() << ": in the temporary folder";
                // Only the XML files stay where they came in.
                const QString folder = QFileInfo(names[0]).path();
                EXPECT_TRUE((folder != u"Edi/In"_s && folder != u"import"_s) || names[0].endsWith(u".xml"_s))
                    << names[0].toStdString() << ": not read";
            }
        }
        for (const auto &[bytes, names] : where) {
            // A program killed while it wrote an export or a print leaves its
            // work copy in the temporary folder (the export file keeps its
            // old text): not a received file.
            if (names.filter(QRegularExpression(u"^tmp/[^/]*\\.tmp$"_s)).size() == names.size()) {
                continue;
            }
            EXPECT_TRUE(std::find(placed.begin(), placed.end(), bytes) != placed.end())
                << "a file no round placed: " << names.join(u", "_s).toStdString();
        }
        if (wrong > 0) {
            break;
        }
    }
    EXPECT_GT(killedWhileRunning, 0) << "no round killed the program while its pass ran";
}

} // namespace killed_program_test
