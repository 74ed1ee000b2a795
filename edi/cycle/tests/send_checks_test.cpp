// The housekeeping steps of the pass: held-back messages, the retention of
// message files and FlorEcom orders, and the three delivery-note checks.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/send_checks.h"

using namespace edi_cycle_test;

namespace {

class SendChecksTest : public CycleTest {
protected:
    QString Stamp(int minutesAgo) const
    {
        return m_now.addSecs(-60 * minutesAgo).toString(S("yyyyMMddHHmm"));
    }
    QString DaysAgo(int days) const { return m_now.date().addDays(-days).toString(S("yyyyMMdd")); }

    void AddOrder(const QString &order, const QString &letter, int daysAgo = 0, const QString &centre = S("FH    A"))
    {
        Add(S("ORDER"), {{1, S("001")}, {2, order}, {13, centre}, {14, S("KLK")}, {20, DaysAgo(daysAgo)},
                         {21, DaysAgo(daysAgo)}, {40, letter}});
    }
    void AddLine(const QString &order, const QString &line, const QString &note, const QString &letter,
                 int queuedMinutesAgo, const QString &file = S("AVB00012.TXT"))
    {
        Add(S("ORDREG"), {{1, S("001") + order}, {2, order}, {3, line}, {4, S("R") + line.trimmed()},
                          {29, note}, {31, file}, {32, Stamp(queuedMinutesAgo)}, {56, S(" 1")}, {57, letter}});
        Add(S("KARBEL"), {{1, S("001") + order}, {3, line}, {4, S("  1")}, {9, note}, {10, S(" 1")},
                          {11, S("K") + line.trimmed()}, {13, letter}, {14, note}});
    }
    QStringList LineLetters() { return Fields(S("ORDREG"), 57); }
    QString OrderLetter() { return Fields(S("ORDER"), 40).value(0); }
};

struct SentCase {
    const char *name;
    int queuedMinutesAgo;
    const char *fileInSentFolder;  // empty: none
    const char *centreConfirms;
    const char *expected;
    bool reported;
};

// Every case is an order of its own (order n, note 00034n, file AVB0001n.TXT,
// centre location letter n), all checked in one pass.
TEST_F(SendChecksTest, QueuedNoteBecomesSentLateOrStaysByItsAgeAndItsFile)
{
    const SentCase cases[] = {
        {"29 minutes, no file yet: waits", 29, "", "J", "K", false},
        {"31 minutes, no file: not confirmed", 31, "", "J", "F", true},
        {"31 minutes, sent under its own name", 31, "AVB00013.TXT", "J", "V", false},
        {"sent under the .EDI name counts", 31, "AVB00014.EDI", "J", "V", false},
        {"centre that does not acknowledge", 31, "avb00015.att", "N", "G", false},
    };
    int n = 1;
    for (const SentCase &c : cases) {
        const QString digit = QString::number(n++);
        const QString order = S("    1") + digit;
        Add(S("LOCATIE"), {{1, S("FH    ")}, {2, digit}, {3, S("Aalsmeer")}, {12, S(c.centreConfirms)}});
        if (*c.fileInSentFolder) {
            Touch(m_send + S("Verwerkt/") + S(c.fileInSentFolder), m_now);
        }
        AddOrder(order, S("K"), 0, S("FH    ") + digit);
        // Two lines on one delivery note: handled (and reported) once.
        AddLine(order, S("  1"), S("00034") + digit, S("K"), c.queuedMinutesAgo, S("AVB0001") + digit + S(".TXT"));
        AddLine(order, S("  2"), S("00034") + digit, S("K"), c.queuedMinutesAgo, S("AVB0001") + digit + S(".TXT"));
    }
    auto pass = Pass();
    EXPECT_FALSE(CheckSentMessages(pass->context)) << "a message was missing";
    const QStringList lines = LineLetters();
    const QStringList carts = Fields(S("KARBEL"), 13);
    const QStringList orders = Fields(S("ORDER"), 40);
    const QString log = ProcessingLog();
    n = 0;
    for (const SentCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines.mid(2 * n, 2), (QStringList{S(c.expected), S(c.expected)}));
        EXPECT_EQ(carts.mid(2 * n, 2), (QStringList{S(c.expected), S(c.expected)}));
        EXPECT_EQ(orders.value(n), S(c.expected));
        ++n;
        const QString line = S("niet in de map voor VERZONDEN berichten aangetroffen. Order/brief: 001    1%1/00034%1").arg(n);
        EXPECT_EQ(log.count(line), c.reported ? 1 : 0) << log.toStdString();
    }
}

TEST_F(SendChecksTest, MissingSendFolderStopsTheSentCheck)
{
    SetField(S("BEDRF"), 17, QString());
    AddOrder(S("    12"), S("K"));
    AddLine(S("    12"), S("  1"), S("000345"), S("K"), 60);
    auto pass = Pass();
    pass->context.interactive = true;
    EXPECT_TRUE(CheckSentMessages(pass->context));
    EXPECT_EQ(LineLetters(), QStringList{S("K")});
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(S("Geen of Ongeldige map opgegeven voor te verzenden berichten")));
}

TEST_F(SendChecksTest, UnacknowledgedNoteTimesOutAndErrorsAreReportedOnce)
{
    AddOrder(S("    20"), S("V"));
    AddLine(S("    20"), S("  1"), S("000400"), S("V"), 31);
    AddOrder(S("    21"), S("V"));
    AddLine(S("    21"), S("  1"), S("000401"), S("V"), 29);
    // Four days old: out of reach of the timeout check, within the error check's week.
    AddOrder(S("    22"), S("V"), 4);
    AddLine(S("    22"), S("  1"), S("000402"), S("V"), 60 * 24 * 4);
    AddOrder(S("    23"), S("*"), 4);
    AddLine(S("    23"), S("  1"), S("000403"), S("*"), 60 * 24 * 4);
    AddLine(S("    23"), S("  2"), S("000403"), S("*"), 60 * 24 * 4);
    auto pass = Pass();
    CheckAperakTimeout(pass->context);
    CheckAperakErrors(pass->context);
    EXPECT_EQ(LineLetters(), (QStringList{S("F"), S("V"), S("V"), S("X"), S("X")}));
    const QString log = ProcessingLog();
    EXPECT_EQ(log.count(S("geen bevestiging ontvangen binnen 30 minuten na het verzenden van order/brief: 001    20 R1/000400")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(S("binnen 30 minuten")), 1);
    EXPECT_EQ(log.count(S("waarin een fout wordt gemeld van order/brief: 001    23 R1/000403")), 1) << log.toStdString();

    // Reported once: the next pass finds "X" and says nothing.
    CheckAperakErrors(pass->context);
    EXPECT_EQ(ProcessingLog().count(S("waarin een fout wordt gemeld")), 1);
}

TEST_F(SendChecksTest, DuplicateOrderIsLoggedAndSkippedAndTheWalkGoesOn)
{
    AddOrder(S("    30"), S("V"));
    AddOrder(S("    30"), S("V"));
    AddLine(S("    30"), S("  1"), S("000500"), S("V"), 40);
    AddOrder(S("    31"), S("V"));
    AddLine(S("    31"), S("  1"), S("000501"), S("V"), 40);
    auto pass = Pass();
    CheckAperakTimeout(pass->context);
    EXPECT_EQ(ProcessingLog().count(S("FOUT: Order voor bedrijf 001 met nummer 30 is dubbel aangetroffen!")), 1)
        << ProcessingLog().toStdString();
    EXPECT_EQ(LineLetters(), (QStringList{S("F"), S("F")}));
}

TEST_F(SendChecksTest, HeldBackMessagesMoveAfterTenMinutesOnlyWithTheSwitch)
{
    QDir().mkpath(m_send + S("Pending"));
    Touch(m_send + S("Pending/OUD.TXT"), m_now.addSecs(-11 * 60), "nieuw");
    Touch(m_send + S("Pending/PRECIES.TXT"), m_now.addSecs(-10 * 60));
    Touch(m_send + S("OUD.TXT"), m_now, "ouder bestand");
    auto pass = Pass();
    MovePendingMessages(pass->context);
    EXPECT_TRUE(QFileInfo::exists(m_send + S("Pending/OUD.TXT"))) << "switch 61 is off";

    SetField(S("PAKKET"), 61, S("J"));
    pass = Pass();
    MovePendingMessages(pass->context);
    EXPECT_FALSE(QFileInfo::exists(m_send + S("Pending/OUD.TXT")));
    QFile moved(m_send + S("OUD.TXT"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("nieuw"));
    EXPECT_TRUE(QFileInfo::exists(m_send + S("Pending/PRECIES.TXT")));
}

TEST_F(SendChecksTest, RetentionDeletesOldFilesAndOrdersOfTheCompanyOnly)
{
    const QDateTime realNow = QDateTime::currentDateTime();
    QDir().mkpath(m_receive + S("Verwerkt"));
    Touch(m_receive + S("Verwerkt/OUD.EDI"), realNow.addDays(-6));
    Touch(m_receive + S("Verwerkt/NIEUW.EDI"), realNow.addDays(-1));
    Touch(m_send + S("Verwerkt/OUD.TXT"), realNow.addDays(-6));
    auto pass = Pass();
    DeleteOldEdiMessages(pass->context);
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/OUD.EDI"))) << "retention 0 keeps everything";

    SetField(S("BEDRF"), 80, S("   5"));
    pass = Pass();
    DeleteOldEdiMessages(pass->context);
    EXPECT_FALSE(QFileInfo::exists(m_receive + S("Verwerkt/OUD.EDI")));
    EXPECT_FALSE(QFileInfo::exists(m_send + S("Verwerkt/OUD.TXT")));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/NIEUW.EDI")));
    EXPECT_TRUE(QDir(m_receive + S("Ongeldig")).exists());

    const auto addOrder = [this](const char *company, const char *order, const QString &date) {
        Add(S("FEORD"), {{1, S(company)}, {2, S(order)}, {9, date}});
        Add(S("FEORDR"), {{1, PadRight(S(company), 3, QLatin1Char(' ')) + PadRight(S(order), 30, QLatin1Char(' '))},
                          {2, S("   1")}});
        Add(S("FEORDRC"), {{1, PadRight(S(company), 3, QLatin1Char(' ')) + PadRight(S(order), 30, QLatin1Char(' ')) +
                                   S("8711111000001   1")},
                           {2, S("  0")}});
    };
    addOrder("001", "OUD", m_now.date().addDays(-10).toString(S("yyyyMMdd")));
    addOrder("001", "GRENS", m_now.date().addDays(-7).toString(S("yyyyMMdd")));
    addOrder("001", "ZONDERDATUM", QString());
    addOrder("001", "NIEUW", m_now.date().addDays(-6).toString(S("yyyyMMdd")));
    addOrder("001", "OUDER", m_now.date().addDays(-6).toString(S("yyyyMMdd")));
    addOrder("002", "ANDER", m_now.date().addDays(-30).toString(S("yyyyMMdd")));
    DeleteOldFlorecomOrders(pass->context);
    EXPECT_EQ(Fields(S("FEORD"), 2).size(), 6) << "retention 0 keeps every order";

    SetField(S("BEDRF"), 28, S("   7"));
    pass = Pass();
    DeleteOldFlorecomOrders(pass->context);
    EXPECT_EQ(Fields(S("FEORD"), 2), (QStringList{S("NIEUW"), S("OUDER"), S("ANDER")}));
    EXPECT_EQ(Fields(S("FEORDR"), 1).size(), 3) << "an old order takes no lines of an order its number starts";
    EXPECT_EQ(Fields(S("FEORDRC"), 1).size(), 3) << "the line parties go with their orders";
}

}  // namespace
