// The main program's unattended run ("/BACKGROUND") on a data directory of
// its own takes a web-shop order file from the receive folder through a
// whole processing pass: to "Verwerkt" with its order made, or to "Ongeldig"
// when it holds no order line.

#include "edi/cycle/tests/cycle_test_support.h"
#include "testing/program_copy.h"
#include "testing/required_tool.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

class ProgramRunTest : public CycleTest {};

TEST_F(ProgramRunTest, BatchRunTakesReceivedFilesToProcessedOrInvalid)
{
    // A copy of its own: the program writes its log beside itself.
    const QString program = plonix::testing::ProgramCopy(u"PlonixKweker"_s, m_dir.Root() + u"/programs"_s);
    PLONIX_REQUIRE_TOOL(!program.isEmpty(), "the built PlonixKweker (bin/PlonixKweker)");
    QDir().mkpath(m_receive + u"Verwerkt"_s);
    Add(u"AANB"_s, {{1, u"001"_s}, {2, u"   123"_s}, {9, u"EUR"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {10, u"1"_s}, {11, u"1"_s}, {12, u"1"_s}});
    Touch(m_receive + u"ibs.csv"_s, QDateTime::currentDateTime(), "Kop;1;REF;\r\nReg;001   123;1;P;2;1;1\r\n");
    Touch(m_receive + u"onzin.csv"_s, QDateTime::currentDateTime(), "Kop;1;REF;\r\nReg;001   777;1;P;2;1;1\r\n");
    // The user rights of the new installation, beside the tables.
    QString error;
    const QString rights = CycleTemplateDirectory(&error) + u"RIGHTS/"_s;
    QDir().mkpath(DataDirectory + u"RIGHTS"_s);
    for (const QString &file : QDir(rights).entryList(QDir::Files)) {
        QFile::copy(rights + file, DataDirectory + u"RIGHTS/"_s + file);
    }
    // The program opens the tables itself.
    TheDictionaryTable.reset();

    const QString config = m_dir.Root() + u"/config"_s;
    QDir().mkpath(config);
    QFile ini(config + u"/PlonixKweker.INI"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[BestDefs]\r\nDirectory=" + DataDirectory + "\r\n[Diversen]\r\nBedryfsnr=001\r\n").toUtf8());
    ini.close();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, config);
    environment.insert(u"PLONIX_LOCK_DIR"_s, m_dir.Root() + u"/programlocks"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.remove(u"DISPLAY"_s);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {u"/BACKGROUND"_s, u"TERMINALSERVER"_s});
    ASSERT_TRUE(run.waitForFinished(60000)) << "the batch run did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/ibs.csv"_s));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/onzin.csv"_s));
    EXPECT_FALSE(QFileInfo::exists(m_receive + u"ibs.csv"_s));
    EXPECT_EQ(Fields(u"FEORD"_s, 16), QStringList{u"Ref.: REF"_s});
}

}  // namespace
