// The housekeeping steps of the pass: held-back messages, the retention of
// message files and FlorEcom orders, and the three delivery-note checks.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/send_checks.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// Checks the housekeeping steps by calling each directly on a pass context instead of running the
// processor. The helpers write an ORDER row, its ORDREG lines and the matching KARBEL rows, which
// share a status letter, and the tests read the letters back: K becomes V, G or F, an unanswered V
// becomes F and a reported * becomes X. Ages are counted back from m_now, except for the message
// files in the retention test. After changing a setting a test makes a new Pass() before it calls
// the step again.
class SendChecksTest : public CycleTest {
protected:
    QString Stamp(int minutesAgo) const
    {
        // The stamp has no seconds, so the tests stay a full minute away from the 30-minute limit,
        // with 29 and 31. With m_now at 12:00, an age of 31 ends in 1129.
        return m_now.addSecs(-60 * minutesAgo).toString(u"yyyyMMddHHmm"_s);
    }
    QString DaysAgo(int days) const { return m_now.date().addDays(-days).toString(u"yyyyMMdd"_s); }

    void AddOrder(const QString &order, const QString &letter, int daysAgo = 0, const QString &centre = u"FH    A"_s)
    {
        // The order number must come padded to six places, as in "    12", because AddLine joins
        // it to the company to form the line key "001    12". The same date goes into both date
        // fields.
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, order}, {13, centre}, {14, u"KLK"_s}, {20, DaysAgo(daysAgo)},
                         {21, DaysAgo(daysAgo)}, {40, letter}});
    }
    void AddLine(const QString &order, const QString &line, const QString &note, const QString &letter,
                 int queuedMinutesAgo, const QString &file = u"AVB00012.TXT"_s)
    {
        // Field 4 becomes "R1" for line "  1"; the acknowledgement messages name the line by it,
        // as in "001    20 R1/000400".
        Add(u"ORDREG"_s, {{1, u"001"_s + order}, {2, order}, {3, line}, {4, u"R"_s + line.trimmed()},
                          {29, note}, {31, file}, {32, Stamp(queuedMinutesAgo)}, {56, u" 1"_s}, {57, letter}});
        // The cart row carries the same letter and note as the order line, so a step that changes
        // only one of the two tables shows up in the comparison.
        Add(u"KARBEL"_s, {{1, u"001"_s + order}, {3, line}, {4, u"  1"_s}, {9, note}, {10, u" 1"_s},
                          {11, u"K"_s + line.trimmed()}, {13, letter}, {14, note}});
    }
    QStringList LineLetters() { return Fields(u"ORDREG"_s, 57); }
    QString OrderLetter() { return Fields(u"ORDER"_s, 40).value(0); }
};

// One queued note and what must become of it. The file is placed in Verwerkt under the send
// folder, centreConfirms goes into field 12 of the note's location, and `reported` says whether
// the log must name the note.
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
    // The position of a row fixes its numbers: the third is order 13 and queued file AVB00013.TXT.
    // A row that moves therefore needs another file name. Past 30 minutes a file that was found
    // gives V, or G when the centre does not acknowledge, and no file gives F.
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
        const QString order = u"    1"_s + digit;
        // Each order gets a location of its own, so one pass can hold centres that acknowledge
        // beside one that does not.
        Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, digit}, {3, u"Aalsmeer"_s}, {12, QString::fromUtf8(c.centreConfirms)}});
        if (*c.fileInSentFolder) {
            Touch(m_send + u"Verwerkt/"_s + QString::fromUtf8(c.fileInSentFolder), m_now);
        }
        AddOrder(order, u"K"_s, 0, u"FH    "_s + digit);
        // Two lines on one delivery note: handled (and reported) once.
        AddLine(order, u"  1"_s, u"00034"_s + digit, u"K"_s, c.queuedMinutesAgo, u"AVB0001"_s + digit + u".TXT"_s);
        AddLine(order, u"  2"_s, u"00034"_s + digit, u"K"_s, c.queuedMinutesAgo, u"AVB0001"_s + digit + u".TXT"_s);
    }
    auto pass = Pass();
    EXPECT_FALSE(CheckSentMessages(pass->context)) << "a message was missing";
    const QStringList lines = LineLetters();
    const QStringList carts = Fields(u"KARBEL"_s, 13);
    const QStringList orders = Fields(u"ORDER"_s, 40);
    const QString log = ProcessingLog();
    n = 0;
    for (const SentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each order has two lines, so order n has its letters at 2n and 2n + 1: the third case, n
        // = 2, reads entries 4 and 5.
        EXPECT_EQ(lines.mid(2 * n, 2), (QStringList{QString::fromUtf8(c.expected), QString::fromUtf8(c.expected)}));
        EXPECT_EQ(carts.mid(2 * n, 2), (QStringList{QString::fromUtf8(c.expected), QString::fromUtf8(c.expected)}));
        EXPECT_EQ(orders.value(n), QString::fromUtf8(c.expected));
        ++n;
        // n has already been raised, so it equals the digit used when the rows were made. The one
        // argument fills both places: 1 gives "001    11/000341".
        const QString line = u"niet in de map voor VERZONDEN berichten aangetroffen. Order/brief: 001    1%1/00034%1"_s.arg(n);
        EXPECT_EQ(log.count(line), c.reported ? 1 : 0) << log.toStdString();
    }
}

TEST_F(SendChecksTest, MissingSendFolderStopsTheSentCheck)
{
    SetField(u"BEDRF"_s, 17, QString());
    AddOrder(u"    12"_s, u"K"_s);
    // At 60 minutes this note is well past the limit, so a letter that is still K shows that the
    // check stopped before it judged any note.
    AddLine(u"    12"_s, u"  1"_s, u"000345"_s, u"K"_s, 60);
    auto pass = Pass();
    pass->context.interactive = true;
    // The answer is true although nothing was checked: the missing folder is told by a message,
    // not by the return value.
    EXPECT_TRUE(CheckSentMessages(pass->context));
    EXPECT_EQ(LineLetters(), QStringList{u"K"_s});
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(u"Geen of Ongeldige map opgegeven voor te verzenden berichten"_s));
}

TEST_F(SendChecksTest, UnacknowledgedNoteTimesOutAndErrorsAreReportedOnce)
{
    AddOrder(u"    20"_s, u"V"_s);
    AddLine(u"    20"_s, u"  1"_s, u"000400"_s, u"V"_s, 31);
    AddOrder(u"    21"_s, u"V"_s);
    AddLine(u"    21"_s, u"  1"_s, u"000401"_s, u"V"_s, 29);
    // Four days old: out of reach of the timeout check, within the error check's week.
    AddOrder(u"    22"_s, u"V"_s, 4);
    // The stamp is far past 30 minutes, so only the age of the order keeps this line at V.
    AddLine(u"    22"_s, u"  1"_s, u"000402"_s, u"V"_s, 60 * 24 * 4);
    AddOrder(u"    23"_s, u"*"_s, 4);
    AddLine(u"    23"_s, u"  1"_s, u"000403"_s, u"*"_s, 60 * 24 * 4);
    AddLine(u"    23"_s, u"  2"_s, u"000403"_s, u"*"_s, 60 * 24 * 4);
    auto pass = Pass();
    // The timeout check runs first and leaves the * lines alone; the error check then turns them
    // into X.
    CheckAperakTimeout(pass->context);
    CheckAperakErrors(pass->context);
    EXPECT_EQ(LineLetters(), (QStringList{u"F"_s, u"V"_s, u"V"_s, u"X"_s, u"X"_s}));
    const QString log = ProcessingLog();
    EXPECT_EQ(log.count(u"geen bevestiging ontvangen binnen 30 minuten na het verzenden van order/brief: 001    20 R1/000400"_s), 1)
        << log.toStdString();
    // Counting the shorter text as well proves that neither the 29-minute note nor the
    // four-day-old order was reported.
    EXPECT_EQ(log.count(u"binnen 30 minuten"_s), 1);
    // Order 23 has two lines on note 000403, and the single report names the first of them, R1.
    // Both lines still get X.
    EXPECT_EQ(log.count(u"waarin een fout wordt gemeld van order/brief: 001    23 R1/000403"_s), 1) << log.toStdString();

    // Reported once: the next pass finds "X" and says nothing.
    CheckAperakErrors(pass->context);
    EXPECT_EQ(ProcessingLog().count(u"waarin een fout wordt gemeld"_s), 1);
}

TEST_F(SendChecksTest, DuplicateOrderIsLoggedAndSkippedAndTheWalkGoesOn)
{
    AddOrder(u"    30"_s, u"V"_s);
    // A second row with the same company and number makes the duplicate. The line of order 30 must
    // still time out, and order 31 shows that the walk did not end there.
    AddOrder(u"    30"_s, u"V"_s);
    AddLine(u"    30"_s, u"  1"_s, u"000500"_s, u"V"_s, 40);
    AddOrder(u"    31"_s, u"V"_s);
    AddLine(u"    31"_s, u"  1"_s, u"000501"_s, u"V"_s, 40);
    auto pass = Pass();
    CheckAperakTimeout(pass->context);
    EXPECT_EQ(ProcessingLog().count(u"FOUT: Order voor bedrijf 001 met nummer 30 is dubbel aangetroffen!"_s), 1)
        << ProcessingLog().toStdString();
    EXPECT_EQ(LineLetters(), (QStringList{u"F"_s, u"F"_s}));
}

TEST_F(SendChecksTest, HeldBackMessagesMoveAfterTenMinutesOnlyWithTheSwitch)
{
    QDir().mkpath(m_send + u"Pending"_s);
    // At 11 minutes this file may move, while PRECIES.TXT at exactly 10 must stay to the end: the
    // limit itself is not enough. The different contents show later which of the two OUD.TXT files
    // is in place.
    Touch(m_send + u"Pending/OUD.TXT"_s, m_now.addSecs(-11 * 60), "nieuw");
    Touch(m_send + u"Pending/PRECIES.TXT"_s, m_now.addSecs(-10 * 60));
    Touch(m_send + u"OUD.TXT"_s, m_now, "ouder bestand");
    auto pass = Pass();
    MovePendingMessages(pass->context);
    EXPECT_TRUE(QFileInfo::exists(m_send + u"Pending/OUD.TXT"_s)) << "switch 61 is off";

    SetField(u"PAKKET"_s, 61, u"J"_s);
    // A file that cannot be opened gives a text of its own, so it differs both from an empty file
    // and from the contents written above.
    const auto text = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // A file of the name still waits in the send folder: the mail program
    // has not sent it yet. It is kept, and the held-back one waits.
    pass = Pass();
    MovePendingMessages(pass->context);
    EXPECT_EQ(text(m_send + u"OUD.TXT"_s), QByteArray("ouder bestand"));
    EXPECT_EQ(text(m_send + u"Pending/OUD.TXT"_s), QByteArray("nieuw"));
    EXPECT_EQ(QDir(m_send).entryList(QDir::Files), QStringList{u"OUD.TXT"_s}) << "never under another name";

    // Sent meanwhile: the next pass moves it.
    ASSERT_TRUE(QFile::remove(m_send + u"OUD.TXT"_s));
    pass = Pass();
    MovePendingMessages(pass->context);
    EXPECT_FALSE(QFileInfo::exists(m_send + u"Pending/OUD.TXT"_s));
    EXPECT_EQ(text(m_send + u"OUD.TXT"_s), QByteArray("nieuw"));
    EXPECT_TRUE(QFileInfo::exists(m_send + u"Pending/PRECIES.TXT"_s));
}

TEST_F(SendChecksTest, RetentionDeletesOldFilesAndOrdersOfTheCompanyOnly)
{
    // The message files are dated from the real clock, while the FlorEcom orders further down are
    // dated from m_now.
    const QDateTime realNow = QDateTime::currentDateTime();
    QDir().mkpath(m_receive + u"Verwerkt"_s);
    Touch(m_receive + u"Verwerkt/OUD.EDI"_s, realNow.addDays(-6));
    Touch(m_receive + u"Verwerkt/NIEUW.EDI"_s, realNow.addDays(-1));
    Touch(m_send + u"Verwerkt/OUD.TXT"_s, realNow.addDays(-6));
    auto pass = Pass();
    DeleteOldEdiMessages(pass->context);
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/OUD.EDI"_s)) << "retention 0 keeps everything";

    // With 5 days of retention the files of 6 days ago go from both Verwerkt folders and the one
    // of yesterday stays.
    SetField(u"BEDRF"_s, 80, u"   5"_s);
    pass = Pass();
    DeleteOldEdiMessages(pass->context);
    EXPECT_FALSE(QFileInfo::exists(m_receive + u"Verwerkt/OUD.EDI"_s));
    EXPECT_FALSE(QFileInfo::exists(m_send + u"Verwerkt/OUD.TXT"_s));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/NIEUW.EDI"_s));
    EXPECT_TRUE(QDir(m_receive + u"Ongeldig"_s).exists());

    // The line tables start their key with the order number padded to the full width of the FEORD
    // field. Without the padding "001OUD" would also be the start of the key of order OUDER, and
    // the rows would not match the real layout.
    const auto identificationWidth = std::uint16_t(Open(u"FEORD"_s)->FieldWidth(2));
    const auto addOrder = [this, identificationWidth](const char *company, const char *order, const QString &date) {
        Add(u"FEORD"_s, {{1, QString::fromUtf8(company)}, {2, QString::fromUtf8(order)}, {9, date}});
        Add(u"FEORDR"_s, {{1, PadRight(QString::fromUtf8(company), 3, QLatin1Char(' ')) + PadRight(QString::fromUtf8(order), identificationWidth, QLatin1Char(' '))},
                          {2, u"   1"_s}});
        // The key of a line party goes on after the order number with a 13-digit code and the line
        // number padded to four places.
        Add(u"FEORDRC"_s, {{1, PadRight(QString::fromUtf8(company), 3, QLatin1Char(' ')) + PadRight(QString::fromUtf8(order), identificationWidth, QLatin1Char(' ')) +
                                   u"8711111000001   1"_s},
                           {2, u"  0"_s}});
    };
    addOrder("001", "OUD", m_now.date().addDays(-10).toString(u"yyyyMMdd"_s));
    addOrder("001", "GRENS", m_now.date().addDays(-7).toString(u"yyyyMMdd"_s));
    addOrder("001", "ZONDERDATUM", QString());
    addOrder("001", "NIEUW", m_now.date().addDays(-6).toString(u"yyyyMMdd"_s));
    addOrder("001", "OUDER", m_now.date().addDays(-6).toString(u"yyyyMMdd"_s));
    addOrder("002", "ANDER", m_now.date().addDays(-30).toString(u"yyyyMMdd"_s));
    DeleteOldFlorecomOrders(pass->context);
    EXPECT_EQ(Fields(u"FEORD"_s, 2).size(), 6) << "retention 0 keeps every order";

    // With 7 days OUD (10 days) goes, and so do GRENS at exactly 7 and ZONDERDATUM without a date.
    // NIEUW and OUDER at 6 days stay, and ANDER stays despite its 30 days because it belongs to
    // company 002.
    SetField(u"BEDRF"_s, 28, u"   7"_s);
    pass = Pass();
    DeleteOldFlorecomOrders(pass->context);
    EXPECT_EQ(Fields(u"FEORD"_s, 2), (QStringList{u"NIEUW"_s, u"OUDER"_s, u"ANDER"_s}));
    EXPECT_EQ(Fields(u"FEORDR"_s, 1).size(), 3) << "an old order takes no lines of an order its number starts";
    EXPECT_EQ(Fields(u"FEORDRC"_s, 1).size(), 3) << "the line parties go with their orders";
}

}  // namespace
