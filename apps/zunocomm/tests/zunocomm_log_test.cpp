/*
 * Checks the log writer on a fixed day, against real files in a temporary folder. The fixture
 * makes a log folder and a send folder, hands the log a clock that returns one Monday, and
 * installs a scripted interaction that records the messages shown. The tests then write lines or
 * lay down dated files, call the log, and compare folder listings and file bytes. File ages and
 * names are both worked out from that Monday, so the results do not depend on the computer's date.
 */
#include "apps/zunocomm/zunocomm_log.h"

#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zunocomm;

namespace {

// File names follow from this day: 20271213 is the Monday itself, 20271210 the Friday before.
const QDate kMonday(2027, 12, 13);

// An ASSERT in a helper ends only the helper: the test goes on after a failure here, though it is
// reported as failed.
void WriteDated(const QString &path, const QByteArray &text, const QDate &day)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // Set after the write: closing a written file stamps it again.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
    // The file must be open to take a time. This second open does not truncate, so the text
    // written above stays.
    ASSERT_TRUE(file.setFileTime(QDateTime(day, QTime(10, 0)), QFileDevice::FileModificationTime));
}

// A file that can't be opened reads as empty, so a missing log shows up as a failed comparison.
QByteArray ReadLogFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ZunoCommLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The weekend test rests on this weekday, so another date in kMonday fails here first.
        ASSERT_EQ(kMonday.dayOfWeek(), 1);
        m_logDir = m_temp.filePath(QStringLiteral("Log/"));
        m_sendDir = m_temp.filePath(QStringLiteral("Out/"));
        QDir().mkpath(m_logDir);
        QDir().mkpath(m_sendDir);
        m_log.SetDirectory(m_logDir);
    }
    QTemporaryDir m_temp;
    QString m_logDir, m_sendDir;
    TZunoCommLog m_log{[] { return kMonday; }};
    TInteractionScope<TScriptedInteraction> m_interaction;
};

}  // namespace

TEST_F(ZunoCommLogTest, NothingIsWrittenWhileLoggingIsOff)
{
    m_log.AddLine(QStringLiteral("De server retourneert een fout. Melding: 550"));
    m_log.Flush();
    EXPECT_TRUE(QDir(m_logDir).entryList(QDir::Files).isEmpty());
    m_log.SetEnabled(true);
    // The empty line accounts for the leading "\r\n" expected below. The line added while logging
    // was off must not turn up later.
    m_log.AddLine(QString());
    m_log.AddLine(QStringLiteral("Aantal verzonden berichten: 2"));
    m_log.Flush();
    // A second flush with nothing new must not write the text again.
    m_log.Flush();
    EXPECT_EQ(
        ReadLogFile(m_logDir + QStringLiteral("20271213.LOG")), QByteArray("\r\nAantal verzonden berichten: 2\r\n"));
}

TEST_F(ZunoCommLogTest, LogsOf31DaysAndOlderAreDeleted)
{
    // The limit lies between these two: 12 November (31 days) goes, 13 November (30 days) stays.
    // The TXT file is 90 days old and stays because of its extension.
    WriteDated(m_logDir + QStringLiteral("a.LOG"), "31", kMonday.addDays(-31));
    WriteDated(m_logDir + QStringLiteral("b.LOG"), "30", kMonday.addDays(-30));
    WriteDated(m_logDir + QStringLiteral("c.TXT"), "anders", kMonday.addDays(-90));
    m_log.PurgeOldLogs();
    EXPECT_EQ(QDir(m_logDir).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("b.LOG"), QStringLiteral("c.TXT")}));
}

TEST_F(ZunoCommLogTest, ServiceLogOnMondayOffersTheWeekend)
{
    WriteDated(m_logDir + QStringLiteral("20271210.LOG"), "vrijdag", kMonday.addDays(-3));
    WriteDated(m_logDir + QStringLiteral("20271211.LOG"), "zaterdag", kMonday.addDays(-2));
    WriteDated(m_logDir + QStringLiteral("20271212.LOG"), "zondag", kMonday.addDays(-1));
    WriteDated(m_logDir + QStringLiteral("20271213.LOG"), "maandag", kMonday);
    // Friday's log is left out, which makes the count 3. The space after the address must be gone
    // in the recipient line.
    EXPECT_EQ(m_log.PrepareServiceLog(m_sendDir, QStringLiteral("service@plonix.nl "), QStringLiteral("De Roos")), 3);
    EXPECT_EQ(QDir(m_sendDir).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("SERVICE20271211.EDI"), QStringLiteral("SERVICE20271212.EDI"),
                           QStringLiteral("SERVICE20271213.EDI")}));
    // The two header lines come first, and the log's own text follows unchanged.
    EXPECT_EQ(ReadLogFile(m_sendDir + QStringLiteral("SERVICE20271213.EDI")),
              QByteArray("[recipient]service@plonix.nl\r\n[subject]Servicelogbestand van: De Roos\r\nmaandag"));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].text, QStringLiteral("Het meest recente logbestand(en) is(zijn) klaargezet voor verzending."));
    // An address without "@" writes nothing.
    EXPECT_EQ(m_log.PrepareServiceLog(m_sendDir, QStringLiteral("service"), QStringLiteral("De Roos")), -1);
    EXPECT_TRUE(m_interaction->Shown()[1].text.startsWith(QStringLiteral("Ongeldige directory opgegeven voor de 'Directory Log-bestanden'")));
}
