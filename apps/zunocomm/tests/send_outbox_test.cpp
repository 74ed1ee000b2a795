/*
 * Exercises the sending of outbox files from header parsing to delivery. The first two tests call
 * the parsing and naming helpers directly; the others write tagged files to a temporary send
 * folder, let SendOutboxFiles mail them to a local SMTP server and take the received raw messages
 * apart with Python's email parser. The fixture gives each test its own server, SMTP client,
 * message object and settings, joined together before a test body runs. Results are judged by the
 * returned counts, the files left in or moved from the send folder, the log lines and what the
 * server received.
 */
#include "apps/zunocomm/send_outbox.h"

#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/smtp_client.h"
#include "apps/zunocomm/mail/tests/servers_support.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zunocomm;

namespace {

// One input file with the result expected from it. The payload field is what must remain unread in
// the device once the header has been taken off, so it also pins the read position.
struct HeaderCase {
    const char *name;
    QByteArray file;
    QString recipient, subject, attExtension;
    QByteArray payload;
};

// Creates the parent folders first, so a test can name a file in a subfolder that does not exist
// yet. The file is opened without text mode, which keeps LF and CRLF exactly as the test wrote
// them. The ASSERT leaves only this helper: the failure is recorded but the calling test runs on.
void WriteOutboxFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. Callers therefore compare with non-empty content, which a missing file cannot match.
QByteArray ReadOutboxFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Python's email parser over a received message: one line per part,
// "content-type|filename|payload".
QString Parts(const QByteArray &raw)
{
    // Multipart containers are skipped because only their leaves carry content. decode=True undoes
    // the transfer encoding, so Base64 and plain parts compare alike, and latin-1 maps every byte
    // to a character, so decoding cannot fail. A part without a file name prints as "None", for
    // example "application/edifact|None|UNB+UNOA:2'". Whitespace around a payload is stripped and
    // does not take part in comparisons.
    return QString::fromUtf8(zunocomm_test::RunPython(QStringLiteral(
        "import sys, email\n"
        "m = email.message_from_bytes(sys.stdin.buffer.read())\n"
        "for p in m.walk():\n"
        "    if p.is_multipart(): continue\n"
        "    print('%s|%s|%s' % (p.get_content_type(), p.get_filename(), p.get_payload(decode=True).decode('latin-1').strip()))\n"),
        raw)).trimmed();
}

}  // namespace

TEST(ZunoCommOutboxHeader, ReadsTheTagsUpToThePayload)
{
    const HeaderCase cases[] = {
        {"tags", "[RECIPIENT]a@b.nl\r\n[Subject]ORDERS\r\n[ATTEXTENSION]..edi\r\nUNB+", "a@b.nl", "ORDERS", "..edi", "UNB+"},
        {"no header", "UNB+UNOA", "", "", "", "UNB+UNOA"},
        {"other tag ends the header and is dropped", "[SUBJECT]S\n[PRIORITY]1\nUNB", "", "S", "", "UNB"},
        {"empty line dropped, leading space kept", "[SUBJECT]S\n\n  UNB", "", "S", "", "  UNB"},
        {"last line without line feed is lost", "[SUBJECT]S\n[RECIPIENT]x@y.nl", "", "S", "", ""},
        {"tag twice keeps the last", "[SUBJECT]een\n[SUBJECT]twee\nX", "", "twee", "", "X"},
    };
    for (const HeaderCase &c : cases) {
        // QBuffer takes a pointer to a non-const array, so the const case is copied first.
        QByteArray bytes = c.file;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const TOutboxHeader header = ReadOutboxHeader(buffer);
        EXPECT_EQ(header.recipient, c.recipient) << c.name;
        EXPECT_EQ(header.subject, c.subject) << c.name;
        EXPECT_EQ(header.attExtension, c.attExtension) << c.name;
        // Reads on from where ReadOutboxHeader stopped. A parser that consumed one line too many,
        // or put one back, fails here even when all its fields are right.
        EXPECT_EQ(buffer.readAll(), c.payload) << c.name;
    }
}

TEST(ZunoCommOutboxHeader, PayloadNameAndAddressesAndSevenBitRules)
{
    EXPECT_EQ(PayloadFileName(QStringLiteral("AANVBR-12.EDI"), QStringLiteral("att")), QStringLiteral("AANVBR-12.att"));
    // The name is cut at the first dot, not the last: "A.B.EDI" with "att" becomes "A.att", not
    // "A.B.att".
    EXPECT_EQ(PayloadFileName(QStringLiteral("A.B.EDI"), QStringLiteral("att")), QStringLiteral("A.att"));
    // Leading dots in the extension collapse into one, and an empty extension falls back to TXT,
    // as the next line shows.
    EXPECT_EQ(PayloadFileName(QStringLiteral("ORD.EDI"), QStringLiteral("..edi")), QStringLiteral("ORD.edi"));
    EXPECT_EQ(PayloadFileName(QStringLiteral("ORD"), QString()), QStringLiteral("ORD.TXT"));
    // Spaces around an address are trimmed and empty entries dropped, so doubled and trailing
    // semicolons yield no blank recipients.
    EXPECT_EQ(SplitAddressList(QStringLiteral(" a@b.nl ;; c@d.nl ;")), (QStringList{QStringLiteral("a@b.nl"), QStringLiteral("c@d.nl")}));
    // The limit is 998 bytes per line without the line break, not for the whole payload: two full
    // lines still fit, while a single line of 999 does not.
    EXPECT_FALSE(NeedsBase64(QByteArray(998, 'x') + "\r\n" + QByteArray(998, 'y')));
    EXPECT_TRUE(NeedsBase64(QByteArray(999, 'x')));
    // A short line needs Base64 too once it holds a byte above 127, here the three UTF-8 bytes of
    // the euro sign.
    EXPECT_TRUE(NeedsBase64("prijs \xe2\x82\xac 1,20"));
}

class ZunoCommSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the presence of the interpreter is looked at here. A server that does not come up
        // is caught by the port check below.
        PLONIX_REQUIRE_TOOL(QFileInfo::exists(zunocomm_test::kPython), "python3 with python3-aiosmtpd");
        m_port = m_server.Start();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to send to
        // port 0.
        ASSERT_GT(m_port, 0) << "aiosmtpd did not start";
        m_smtp.SetServer(QStringLiteral("127.0.0.1:%1").arg(m_port));
        m_smtp.SetTimeOut(20);
        // The client and the sending code must work on the same message object: m_message is
        // attached here and also passed to each SendOutboxFiles call.
        m_smtp.SetMailMessage(&m_message);
        m_settings.senderAddress = QStringLiteral("kweker@roos.nl");
        // The closing slash is needed, because Out() and the tests append file names to these
        // folders without adding a separator.
        m_settings.sendDir = m_dir.filePath(QStringLiteral("Edi/Data/Out/"));
        // Lies inside the send folder, so it shows up as an entry of its own when a test lists
        // what is left there. Creating it below creates the send folder as well.
        m_settings.processedDir = m_dir.filePath(QStringLiteral("Edi/Data/Out/Verwerkt/"));
        m_settings.logDetail = true;
        m_settings.logCounts = true;
        QDir().mkpath(m_settings.processedDir);
    }
    QString Out(const QString &name) const { return m_settings.sendDir + name; }

    QTemporaryDir m_dir;
    zunocomm_test::SmtpServer m_server;
    int m_port = 0;
    TmsSMTP m_smtp;
    TmsMessage m_message;
    TSendSettings m_settings;
    // Filled only by tests that pass a logging callback. Others pass an empty one, which
    // SendOutboxFiles has to accept.
    QStringList m_log;
};

TEST_F(ZunoCommSendTest, MailsTheOutboxFilesAndKeepsWhatItCannotSend)
{
    WriteOutboxFile(Out(QStringLiteral("AANVBR-12.EDI")), "[RECIPIENT]edi@veiling.nl\r\n[SUBJECT]AANVBR 12\r\n[attextension]att\r\nAANVBR");
    WriteOutboxFile(Out(QStringLiteral("A.B.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]AB\n[ATTEXTENSION]att\nAB");
    WriteOutboxFile(Out(QStringLiteral("ORDERS.EDI")),
          "[RECIPIENT]edi@veiling.nl\n[SUBJECT]ORDERS\n[CONTTYPE]application/edifact\nUNB+UNOA:2'");
    WriteOutboxFile(Out(QStringLiteral("GEEN.EDI")), "UNB+zonder kop");
    // The 1200-byte line is over the 998 limit, so this text/plain payload cannot travel as 7bit.
    WriteOutboxFile(Out(QStringLiteral("LANG.TXT")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]lang\n[ATTEXTENSION]dat\n[CONTTYPE]text/plain\n" + QByteArray(1200, 'L'));
    TSendCounts counts = SendOutboxFiles(m_settings, m_smtp, m_message, [&](const QString &l) { m_log << l; });
    EXPECT_EQ(counts.sent, 4);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("GEEN.EDI"))));
    // ORDERS.EDI is not in this list; that it left the send folder follows from the entry count
    // below.
    for (const QString &name : {QStringLiteral("AANVBR-12.EDI"), QStringLiteral("A.B.EDI"), QStringLiteral("LANG.TXT")}) {
        EXPECT_FALSE(QFile::exists(Out(name))) << name.toStdString();
        EXPECT_TRUE(QFile::exists(m_settings.processedDir + name)) << name.toStdString();
    }
    // No payload or work folder is left behind: GEEN.EDI and Verwerkt.
    EXPECT_EQ(QDir(m_settings.sendDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // Fatal on purpose, since the loop below asks for messages 1 to 4 by number.
    ASSERT_EQ(m_server.Count(), 4);
    QStringList parts;
    QByteArray edifact;
    // The order of arrival is not assumed: all parts are collected and then searched, and the
    // EDIFACT message is recognised by its content.
    for (int n = 1; n <= 4; ++n) {
        parts << Parts(m_server.Raw(n));
        if (m_server.Raw(n).contains("UNB+UNOA"))
            edifact = m_server.Raw(n);
    }
    EXPECT_TRUE(parts.contains(QStringLiteral("application/octet-stream|AANVBR-12.att|AANVBR"))) << parts.join(u'\n').toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("application/octet-stream|A.att|AB"))) << parts.join(u'\n').toStdString();
    // The EDIFACT payload is the message's single part under its own type.
    EXPECT_TRUE(edifact.contains("Content-Type: Application/EDIFACT"));
    // Python gives the content type in lower case, so the spelling on the wire is checked
    // separately on the raw message above.
    EXPECT_TRUE(parts.contains(QStringLiteral("application/edifact|None|UNB+UNOA:2'"))) << parts.join(u'\n').toStdString();
    // A "7bit" part with a line too long for 7bit went as Base64 and
    // arrives whole.
    EXPECT_TRUE(parts.contains(QStringLiteral("text/plain|LANG.dat|") + QString(1200, QLatin1Char('L'))));
    // The log names the payload as the recipient sees it, not the outbox file AANVBR-12.EDI.
    EXPECT_TRUE(m_log.contains(QStringLiteral("Bestand:      AANVBR-12.att")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Aantal verzonden berichten: 4")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Aantal niet verzonden berichten zonder recipient(s)/subject: 1")));
}

TEST_F(ZunoCommSendTest, PayloadNamedAsAnotherWaitingOutboxFileLeavesThatFile)
{
    // A.EDI's payload is called A.TXT, the name of an outbox file that waits
    // to be sent itself; it used to be deleted to make room.
    WriteOutboxFile(
        Out(QStringLiteral("A.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]eerste\n[ATTEXTENSION]TXT\nEERSTE");
    // Without an extension tag this payload falls back to TXT, so it is called A.TXT as well and
    // both mails carry the same attachment name.
    WriteOutboxFile(Out(QStringLiteral("A.TXT")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]tweede\nTWEEDE");
    const TSendCounts counts = SendOutboxFiles(m_settings, m_smtp, m_message, {});
    EXPECT_EQ(counts.sent, 2);
    // The processed copy is the whole outbox file with its tags, not just the payload. Finding
    // "tweede" here shows that the first file's payload did not take its place.
    EXPECT_EQ(ReadOutboxFile(m_settings.processedDir + QStringLiteral("A.TXT")), QByteArray("[RECIPIENT]edi@veiling.nl\n[SUBJECT]tweede\nTWEEDE"));
    QStringList bodies{Parts(m_server.Raw(1)), Parts(m_server.Raw(2))};
    // The two strings differ only in the payload at the end, so sorting puts EERSTE before TWEEDE
    // whichever mail arrived first.
    bodies.sort();
    EXPECT_TRUE(bodies[0].endsWith(QStringLiteral("|A.TXT|EERSTE"))) << bodies[0].toStdString();
    EXPECT_TRUE(bodies[1].endsWith(QStringLiteral("|A.TXT|TWEEDE"))) << bodies[1].toStdString();
}

TEST_F(ZunoCommSendTest, AttachmentOnlyFromTheEdiFolders)
{
    const QString inside = Out(QStringLiteral("bijlage/foto.jpg"));
    const QString outside = m_dir.filePath(QStringLiteral("elders/belangrijk.doc"));
    WriteOutboxFile(inside, "JPEGDATA");
    WriteOutboxFile(outside, "NIET WEG");
    // The attachment is given by its full path. This one is in a subfolder of the send folder and
    // is accepted.
    WriteOutboxFile(Out(QStringLiteral("B1.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]met bijlage\n[ATTACHMENT]" + inside.toUtf8() + "\nX");
    WriteOutboxFile(Out(QStringLiteral("B2.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]vreemde bijlage\n[ATTACHMENT]" + outside.toUtf8() + "\nY");
    const TSendCounts counts = SendOutboxFiles(m_settings, m_smtp, m_message, [&](const QString &l) { m_log << l; });
    EXPECT_EQ(counts.sent, 1);
    EXPECT_EQ(counts.refused, 1);
    // An attachment that has been mailed is removed from the send folder along with its outbox
    // file. This is why the refused one must be shown to be untouched.
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_EQ(ReadOutboxFile(outside), QByteArray("NIET WEG"));
    // A refused file stays where it was, unlike one that cannot be made into a mail, which is
    // moved aside.
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("B2.EDI"))));
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [&](const QString &l) { return l.contains(outside); }));
    // Uses contains, because the mail also has a part for the outbox file's own payload.
    EXPECT_TRUE(Parts(m_server.Raw(1)).contains(QStringLiteral("|foto.jpg|JPEGDATA")));
}

TEST_F(ZunoCommSendTest, ConfigurationErrorsTouchNoFile)
{
    // A complete file that could be sent, so that only the configuration error can be what keeps
    // it from going out.
    WriteOutboxFile(Out(QStringLiteral("C.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]c\nC");
    TSendSettings noSender = m_settings;
    // Spaces alone must count as no address at all.
    noSender.senderAddress = QStringLiteral("   ");
    TSendSettings noFolder = m_settings;
    noFolder.sendDir = m_dir.filePath(QStringLiteral("bestaat-niet/"));
    for (const auto &[settings, text] :
         {std::pair{noSender, QStringLiteral("'E-mail adres' niet opgegeven")},
          std::pair{noFolder, QStringLiteral("Ongeldige directory opgegeven bij 'Verzend-Directory EDI-bestanden'")}}) {
        try {
            SendOutboxFiles(settings, m_smtp, m_message, {});
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ESendConfigError &e) {
            EXPECT_TRUE(e.Message().contains(text)) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("C.EDI"))));
    EXPECT_EQ(m_server.Count(), 0);
}

// EDIFACT is often written without a line break: such a file used to stop
// the whole send step in every session ("Paragraph is too large").
TEST_F(ZunoCommSendTest, AOneLineFileOf34kBIsSentWholeAndTheFilesAfterItGoToo)
{
    QByteArray edifact = "UNB+UNOA:2+8712345000001:14+8798765000002:14'";
    // The start is 45 bytes and each round adds 49, so 710 rounds give 34835 bytes, just past 34 *
    // 1024 = 34816, without a single line break.
    while (edifact.size() < 34 * 1024)
        edifact += "LIN+1++8712345678906:SRV'QTY+21:100'PRI+AAA:1.25'";
    WriteOutboxFile(
        Out(QStringLiteral("LANG.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]lang\n[ATTEXTENSION]txt\n" + edifact);
    WriteOutboxFile(Out(QStringLiteral("KORT.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]kort\nKORT");
    WriteOutboxFile(Out(QStringLiteral("NOG.TXT")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]nog\n[ATTEXTENSION]edi\nNOG");
    const TSendCounts counts = SendOutboxFiles(m_settings, m_smtp, m_message, [&](const QString &l) { m_log << l; });
    EXPECT_EQ(counts.sent, 3);
    ASSERT_EQ(m_server.Count(), 3);
    QStringList parts;
    for (int n = 1; n <= 3; ++n)
        parts << Parts(m_server.Raw(n));
    // Compares the complete payload, so a cut or an inserted line break anywhere in the long line
    // would show.
    EXPECT_TRUE(parts.contains(QStringLiteral("text/plain|LANG.txt|") + QString::fromLatin1(edifact)));
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.endsWith(u"|KORT.TXT|KORT"); }));
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.endsWith(u"|NOG.edi|NOG"); }));
    for (const QString &name : {QStringLiteral("LANG.EDI"), QStringLiteral("KORT.EDI"), QStringLiteral("NOG.TXT")})
        EXPECT_FALSE(QFile::exists(Out(name))) << name.toStdString();
}

// A file that cannot be made into a mail goes aside with its reason in the
// log; it used to end the step for the files after it as well.
TEST_F(ZunoCommSendTest, AFileThatCannotBeMadeIntoAMailIsSetAsideAndTheOthersGo)
{
    // The folder lies within the send folder, so its location is no ground for refusal. What fails
    // is using a folder as an attachment.
    const QString folder = Out(QStringLiteral("bijlagen"));
    QDir().mkpath(folder);
    WriteOutboxFile(Out(QStringLiteral("A.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]a\n[ATTACHMENT]" + folder.toUtf8() + "\nA");
    WriteOutboxFile(Out(QStringLiteral("B.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]b\nB");
    const TSendCounts counts = SendOutboxFiles(m_settings, m_smtp, m_message, [&](const QString &l) { m_log << l; });
    EXPECT_EQ(counts.sent, 1);
    EXPECT_EQ(m_server.Count(), 1);
    EXPECT_TRUE(Parts(m_server.Raw(1)).endsWith(QStringLiteral("|B.TXT|B"))) << Parts(m_server.Raw(1)).toStdString();
    const QString aside = Out(QStringLiteral("Niet verzonden/A.EDI"));
    EXPECT_TRUE(QFile::exists(aside));
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("A.EDI"))));
    // One line must hold the file name, the attachment at fault and the place the file went to, so
    // that a user can find it again.
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [&](const QString &l) {
        return l.startsWith(QStringLiteral("Bestand A.EDI kan niet verzonden worden: ")) && l.contains(folder) &&
               l.contains(aside);
    })) << m_log.join(u'|').toStdString();
}

// The server accepted the first file and then the session broke off (the
// program killed before it removed the file): the next session finishes
// that file and sends it no second time.
TEST_F(ZunoCommSendTest, AFileTheServerAcceptedGoesOutOnceAfterABreak)
{
    WriteOutboxFile(Out(QStringLiteral("EEN.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]een\nEEN");
    WriteOutboxFile(Out(QStringLiteral("TWEE.EDI")), "[RECIPIENT]edi@veiling.nl\n[SUBJECT]twee\nTWEE");
    // The hook runs once the server has the mail, so throwing here stops the session between
    // acceptance and the clearing up of the file.
    m_smtp.OnMailSent = [] { throw std::runtime_error("afgebroken"); };
    EXPECT_THROW(SendOutboxFiles(m_settings, m_smtp, m_message, {}), std::runtime_error);
    m_smtp.Cancel();
    // Must be cleared, or the second session would break off at its first mail too.
    m_smtp.OnMailSent = nullptr;
    ASSERT_EQ(m_server.Count(), 1);
    const TSendCounts counts = SendOutboxFiles(m_settings, m_smtp, m_message, {});
    // Only the file that had not gone out counts as sent; finishing the interrupted one adds
    // nothing to the count.
    EXPECT_EQ(counts.sent, 1);
    ASSERT_EQ(m_server.Count(), 2);
    // Takes the payload field alone and sorts, so the test does not depend on which of the two
    // files went first.
    QStringList bodies{Parts(m_server.Raw(1)).section(u'|', 2), Parts(m_server.Raw(2)).section(u'|', 2)};
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("EEN"), QStringLiteral("TWEE")}));
    for (const QString &name : {QStringLiteral("EEN.EDI"), QStringLiteral("TWEE.EDI")}) {
        EXPECT_FALSE(QFile::exists(Out(name))) << name.toStdString();
        EXPECT_TRUE(QFile::exists(m_settings.processedDir + name)) << name.toStdString();
    }
    // Only the processed folder is left in the send folder.
    EXPECT_EQ(QDir(m_settings.sendDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Verwerkt")});
}

// A sent file whose copy to the processed folder failed (here a folder of
// its name stands there) used to be removed without a word: the main
// program never saw it as sent. Now the copy's message is shown, the file
// is kept where it is never mailed again, and a later session makes the
// copy.
TEST_F(ZunoCommSendTest, ASentFileWhoseProcessedCopyFailsIsKeptAndCopiedLater)
{
    TInteractionScope<TScriptedInteraction> interaction;
    InstallMessageRouting();
    // Removes the routing even when an ASSERT leaves the test early. Being declared after the
    // interaction, it is destroyed first, so the routing is gone before the scripted interaction
    // ends.
    struct TUnroute {
        ~TUnroute() { RemoveMessageRouting(); }
    } unroute;
    const QByteArray content = "[RECIPIENT]edi@veiling.nl\n[SUBJECT]een\nEEN";
    WriteOutboxFile(Out(QStringLiteral("EEN.EDI")), content);
    const QString blocked = m_settings.processedDir + QStringLiteral("EEN.EDI");
    ASSERT_TRUE(QDir().mkpath(blocked));
    // The mail did go out, so the file counts as sent although its copy failed.
    EXPECT_EQ(SendOutboxFiles(m_settings, m_smtp, m_message, [&](const QString &l) { m_log << l; }).sent, 1);
    ASSERT_EQ(m_server.Count(), 1);
    const QStringList messages = interaction.Get().MessageTexts();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Kan  "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("  Niet Kopi\u00EBren naar  ") + blocked)) << messages[0].toStdString();
    // Kept, and not mailed again by the next session while the copy fails.
    const QString kept = m_settings.sendDir + QStringLiteral("zunocomm-verzonden/EEN.EDI");
    EXPECT_EQ(ReadOutboxFile(kept), content);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("EEN.EDI"))));
    // Cleared so that the count below covers the second session alone: one new message shows that
    // the copy was tried again, while zero sent shows that no mail was.
    interaction.Get().Clear();
    EXPECT_EQ(SendOutboxFiles(m_settings, m_smtp, m_message, {}).sent, 0);
    EXPECT_EQ(interaction.Get().MessageTexts().size(), 1);
    EXPECT_EQ(ReadOutboxFile(kept), content);
    // With the way clear the copy is made and the file goes.
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    interaction.Get().Clear();
    EXPECT_EQ(SendOutboxFiles(m_settings, m_smtp, m_message, {}).sent, 0);
    EXPECT_TRUE(interaction.Get().MessageTexts().isEmpty());
    EXPECT_EQ(ReadOutboxFile(blocked), content);
    EXPECT_FALSE(QFile::exists(kept));
    // Still one mail after three sessions.
    EXPECT_EQ(m_server.Count(), 1);
    // The folder that held the kept file is removed too once it is no longer needed.
    EXPECT_EQ(QDir(m_settings.sendDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Verwerkt")});
}
