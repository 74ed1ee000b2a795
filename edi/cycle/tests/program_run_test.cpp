// The main program's unattended run ("/BACKGROUND") on a data directory of
// its own takes a web-shop order file from the receive folder through a
// whole processing pass: to "Verwerkt" with its order made, or to "Ongeldig"
// when it holds no order line.

#include "edi/cycle/tests/cycle_test_support.h"
#include "testing/program_copy.h"
#include "testing/required_tool.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace edi_cycle_test;

namespace {

class ProgramRunTest : public CycleTest {};

TEST_F(ProgramRunTest, BatchRunTakesReceivedFilesToProcessedOrInvalid)
{
    // A copy of its own: the program writes its log beside itself.
    const QString program = plonix::testing::ProgramCopy(S("PlonixKweker"), m_dir.Root() + S("/programs"));
    PLONIX_REQUIRE_TOOL(!program.isEmpty(), "the built PlonixKweker (bin/PlonixKweker)");
    QDir().mkpath(m_receive + S("Verwerkt"));
    Add(S("AANB"), {{1, S("001")}, {2, S("   123")}, {9, S("EUR")}});
    Add(S("AANBR"), {{1, S("001   123")}, {2, S("   1")}, {10, S("1")}, {11, S("1")}, {12, S("1")}});
    Touch(m_receive + S("ibs.csv"), QDateTime::currentDateTime(), "Kop;1;REF;\r\nReg;001   123;1;P;2;1;1\r\n");
    Touch(m_receive + S("onzin.csv"), QDateTime::currentDateTime(), "Kop;1;REF;\r\nReg;001   777;1;P;2;1;1\r\n");
    // The user rights of the new installation, beside the tables.
    QString error;
    const QString rights = CycleTemplateDirectory(&error) + S("RIGHTS/");
    QDir().mkpath(DataDirectory + S("RIGHTS"));
    for (const QString &file : QDir(rights).entryList(QDir::Files)) {
        QFile::copy(rights + file, DataDirectory + S("RIGHTS/") + file);
    }
    // The program opens the tables itself.
    TheDictionaryTable.reset();

    const QString config = m_dir.Root() + S("/config");
    QDir().mkpath(config);
    QFile ini(config + S("/PlonixKweker.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[BestDefs]\r\nDirectory=" + DataDirectory + "\r\n[Diversen]\r\nBedryfsnr=001\r\n").toUtf8());
    ini.close();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(S("XDG_CONFIG_HOME"), config);
    environment.insert(S("PLONIX_LOCK_DIR"), m_dir.Root() + S("/programlocks"));
    environment.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
    environment.remove(S("DISPLAY"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {S("/BACKGROUND"), S("TERMINALSERVER")});
    ASSERT_TRUE(run.waitForFinished(60000)) << "the batch run did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/ibs.csv")));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Ongeldig/onzin.csv")));
    EXPECT_FALSE(QFileInfo::exists(m_receive + S("ibs.csv")));
    EXPECT_EQ(Fields(S("FEORD"), 16), QStringList{S("Ref.: REF")});
}

}  // namespace
