/*
 * Runs ReceiveMail against a real POP3 server and checks which files land in which folder, what
 * stays on the server, and what is logged, shown or played. SetUp starts the server, adds company
 * 1 to BEDRF and points m_pop at the server; a test then delivers mails, adds filter rows where it
 * needs them, and calls Receive once per session. The folders, the file counter in BEDRF, m_log
 * and m_sounds carry over from one session to the next within a test. The later tests put a
 * leftover .eml or a record file in the receive folder, or break a session off, to check how the
 * next session recovers.
 */
#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/receive_mail.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/mail/tests/servers_support.h"
#include "core/message_routing.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QFile>

using namespace zunocomm;
using zunocomm_test::Pop3Server;

namespace {

// A mail made by Python's email package: attachments as name|type|text, a
// ZIP of the given member names when the type is application/zip.
QByteArray MakeMail(const QString &from, const QString &subject, const QStringList &attachments,
                    const QString &body = QStringLiteral("zie bijlage"))
{
    // Each attachment is split at the bars into exactly three parts, so neither a name nor a text
    // may contain one. For a ZIP the third part lists the members: "a.txt,b.txt" gives two files,
    // the first holding "inhoud van a.txt". The line ends become CRLF at the end, as mail
    // requires.
    QString code = QStringLiteral(
        "import sys, io, zipfile\n"
        "from email.message import EmailMessage\n"
        "m = EmailMessage()\n"
        "m['From'] = sys.argv[1]\n"
        "m['To'] = 'kweker@roos.nl'\n"
        "m['Subject'] = sys.argv[2]\n"
        "m.set_content(sys.argv[3])\n"
        "for a in sys.argv[4:]:\n"
        "    name, ctype, text = a.split('|')\n"
        "    if ctype == 'application/zip':\n"
        "        b = io.BytesIO()\n"
        "        with zipfile.ZipFile(b, 'w') as z:\n"
        "            for member in text.split(','):\n"
        "                z.writestr(member, 'inhoud van ' + member)\n"
        "        data = b.getvalue()\n"
        "    else:\n"
        "        data = text.encode('latin-1')\n"
        "    main, sub = ctype.split('/')\n"
        "    m.add_attachment(data, maintype=main, subtype=sub, filename=name)\n"
        "sys.stdout.buffer.write(m.as_bytes().replace(b'\\n', b'\\r\\n'))\n");
    QProcess python;
    // The values go in as program arguments and not into the script text, so quotes in a subject
    // or body need no escaping.
    QStringList arguments{QStringLiteral("-c"), code, from, subject, body};
    arguments += attachments;
    python.start(zunocomm_test::kPython, arguments);
    python.waitForFinished(30000);
    return python.readAllStandardOutput();
}

// A mail with one ZIP attachment "levering.zip" of three members of which
// the second is damaged in its compressed bytes; the archive's bytes in
// `archive`.
QByteArray MakeMailWithDamagedZip(QByteArray &archive)
{
    // The member's compressed bytes start behind its local header, which is 30 fixed bytes plus
    // the name and the extra field. Bytes 20 to 59 of them are changed; the headers and the
    // directory stay whole, so the archive still opens and the damage shows only when twee.txt is
    // unpacked. The 400 lines per member make the compressed data long enough to hold that range.
    const QString code = QStringLiteral(
        "import sys, io, zipfile, base64\n"
        "from email.message import EmailMessage\n"
        "b = io.BytesIO()\n"
        "with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for n in ('een.txt', 'twee.txt', 'drie.txt'):\n"
        "        z.writestr(n, ''.join('%s regel %d\\n' % (n, i) for i in range(400)))\n"
        "data = bytearray(b.getvalue())\n"
        "info = zipfile.ZipFile(io.BytesIO(bytes(data))).getinfo('twee.txt')\n"
        "start = info.header_offset + 30 + len(info.filename) + len(info.extra)\n"
        "for i in range(start + 20, start + 60):\n"
        "    data[i] ^= 0x55\n"
        "m = EmailMessage()\n"
        "m['From'] = 'veiling@veiling.nl'\n"
        "m['To'] = 'kweker@roos.nl'\n"
        "m['Subject'] = 'levering'\n"
        "m.set_content('zie bijlage')\n"
        "m.add_attachment(bytes(data), maintype='application', subtype='zip', filename='levering.zip')\n"
        "sys.stdout.buffer.write(base64.b64encode(bytes(data)) + b'\\n' + m.as_bytes().replace(b'\\n', b'\\r\\n'))\n");
    QProcess python;
    python.start(zunocomm_test::kPython, {QStringLiteral("-c"), code});
    python.waitForFinished(30000);
    const QByteArray out = python.readAllStandardOutput();
    // The first output line is the archive in base64, the rest is the mail. b64encode puts no line
    // breaks in its result, so the first newline is the border between the two.
    const qsizetype cut = out.indexOf('\n');
    archive = QByteArray::fromBase64(out.left(cut));
    return out.mid(cut + 1);
}

// The names come sorted, so a test can compare the whole list. Hidden files are not asked for: the
// record .zunocomm-ontvangst does not show up here and needs its own check.
QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
}

// A missing file and an empty one both give an empty result, so compare with contents that are not
// empty.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ZunoCommReceiveTest : public ZunoCommDataTest {
protected:
    void SetUp() override
    {
        ZunoCommDataTest::SetUp();
        // The base class may have stopped on a fatal failure, which does not end this function by
        // itself.
        if (HasFatalFailure())
            return;
        PLONIX_REQUIRE_TOOL(!Pop3Server::Program().isEmpty(), "dovecot (dovecot-pop3d)");
        m_port = m_server.Start();
        ASSERT_GT(m_port, 0) << m_server.Errors().toStdString();
        m_settings.company = QStringLiteral("1");
        m_settings.receiveDir = Path(QStringLiteral("Edi/Data/In/"));
        m_settings.invalidDir = Path(QStringLiteral("Edi/Data/Ongeldig/"));
        // Both kinds of log lines are switched on, because tests look for counts as well as for
        // single messages in m_log.
        m_settings.logDetail = true;
        m_settings.logCounts = true;
        QDir().mkpath(m_settings.receiveDir);
        QDir().mkpath(m_settings.invalidDir);
        {
            // The block closes the table list before the settings are saved. The counter field of
            // the new row is left unfilled, and from such a row the first stored file gets number
            // 1.
            TDbList list;
            ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableBEDRF))}, false, list));
            TDbfTb *bedrf = list.GetTable(kTableBEDRF);
            bedrf->Append();
            bedrf->SetFieldText(kBedrfNumber, QStringLiteral("1"));
            bedrf->SetFieldText(kBedrfName, QStringLiteral("Kwekerij De Roos"));
            bedrf->Post();
        }
        // The port comes from the settings, as a session takes it.
        ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                       SettingsValues({{kInstelPop3Server, QStringLiteral("127.0.0.1")},
                                                       {kInstelPop3Port, QString::number(m_port)}})));
        m_pop.SetServer(MailServerAddress(GetPop3Server(nullptr, QStringLiteral("1")), GetPop3Port(nullptr, QStringLiteral("1"))));
        m_pop.SetUserName(QString::fromLatin1(Pop3Server::kUser));
        m_pop.SetPassword(QString::fromLatin1(Pop3Server::kPassword));
        m_pop.SetTimeOut(20);
    }
    // Adds one filter row for company 1; fields that are not passed stay unfilled. The sequence is
    // padded on the left to three places, so that numbers sort correctly as text: "  2" comes
    // before " 10", while "2" would come after "10".
    void AddFilter(int sequence, std::initializer_list<std::pair<int, QString>> fields)
    {
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableBERFLTR))}, false, list));
        TDbfTb *table = list.GetTable(kTableBERFLTR);
        table->Append();
        table->SetFieldText(kBerfltrCompany, QStringLiteral("1"));
        table->SetFieldText(kBerfltrSequence, QString::number(sequence).rightJustified(3, QLatin1Char(' ')));
        for (const auto &[field, text] : fields)
            table->SetFieldText(field, text);
        table->Post();
    }
    // One session with the shared connection and message object. Log lines and sounds are
    // appended, so after a second call the lists hold those of both sessions.
    TReceiveCounts Receive()
    {
        return ReceiveMail(m_settings, m_pop, m_message, [&](const QString &l) { m_log << l; },
                           [&](const QString &file) { m_sounds << file; });
    }
    // Reads the file counter of the first record in BEDRF, the one SetUp added, with dbfread
    // instead of the program's own code. It is the next number to be given out, not the last one
    // used.
    QString Counter()
    {
        QProcess python;
        python.start(zunocomm_test::kPython,
                     {QStringLiteral("-c"),
                      QStringLiteral("import dbfread,sys; print([r for r in dbfread.DBF(sys.argv[1])][0]['BDVLGNR'])"),
                      m_dataDir + QStringLiteral("BEDRF.DBF")});
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

    Pop3Server m_server;
    int m_port = 0;
    TmsRemotePOP m_pop;
    TmsMessage m_message;
    TReceiveSettings m_settings;
    QStringList m_log;
    QStringList m_sounds;
};

// With no filter rows at all, the mail is fetched and its attachment goes to the receive folder.
// The stored name comes from the counter with .TXT behind it, not from order.edi, and no sound is
// played although a sound file is set.
TEST_F(ZunoCommReceiveTest, WithoutFiltersEveryAttachmentIsANumberedFileInTheReceiveFolder)
{
    m_settings.soundFile = QStringLiteral("/usr/share/sounds/ping.wav");
    m_server.Deliver(1, MakeMail(QStringLiteral("edi@veiling.nl"), QStringLiteral("ORDERS"),
                                 {QStringLiteral("order.edi|application/edifact|UNB+UNOA:2'")}));
    const TReceiveCounts counts = Receive();
    EXPECT_EQ(counts.fetched, 1);
    EXPECT_EQ(FilesIn(m_settings.receiveDir), QStringList{QStringLiteral("00000001.TXT")});
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001.TXT")), QByteArray("UNB+UNOA:2'"));
    // The one file took number 1, so the counter now stands at 2.
    EXPECT_EQ(Counter(), QStringLiteral("2"));
    EXPECT_EQ(m_server.MessagesLeft(), 0);
    EXPECT_TRUE(m_sounds.isEmpty());
    EXPECT_TRUE(m_log.contains(QStringLiteral("Aantal opgehaalde berichten: 1")));
    // No work folder is left behind.
    EXPECT_EQ(QDir(m_settings.receiveDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(ZunoCommReceiveTest, RowsWithoutFiltersSendEverythingToTheInvalidFolderWithSound)
{
    m_settings.soundFile = QStringLiteral("/usr/share/sounds/ping.wav");
    // This row has a folder but no subject, so there is a row and yet nothing to match on. That
    // differs from having no rows: the mail is still fetched, but its file goes to the invalid
    // folder and not to the folder in the row, and the sound is played.
    AddFilter(1, {{kBerfltrFolder, Path(QStringLiteral("elders/"))}});
    m_server.Deliver(1, MakeMail(QStringLiteral("edi@veiling.nl"), QStringLiteral("ORDERS"),
                                 {QStringLiteral("order.edi|application/edifact|UNB")}));
    const TReceiveCounts counts = Receive();
    EXPECT_EQ(counts.fetched, 1);
    EXPECT_EQ(FilesIn(m_settings.invalidDir), QStringList{QStringLiteral("00000001.TXT")});
    EXPECT_TRUE(FilesIn(m_settings.receiveDir).isEmpty());
    EXPECT_EQ(m_sounds, QStringList{QStringLiteral("/usr/share/sounds/ping.wav")});
}

TEST_F(ZunoCommReceiveTest, GifGoesWhereTheRowsExtensionSays)
{
    const QString photos = Path(QStringLiteral("Fotos/"));
    QDir().mkpath(photos);
    // The subject "foto" matches "FOTO 1", so capitals do not matter and a part of the subject is
    // enough. This row names no extension, and its GIF therefore goes to the invalid folder; the
    // second row names GIF, and its picture goes to the photo folder.
    AddFilter(1, {{kBerfltrSubject, QStringLiteral("foto")}, {kBerfltrFolder, photos}});
    AddFilter(2, {{kBerfltrSubject, QStringLiteral("beeld")}, {kBerfltrFolder, photos}, {kBerfltrExtension, QStringLiteral("GIF")}});
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("FOTO 1"), {QStringLiteral("a.gif|image/gif|GIF89a")}));
    m_server.Deliver(2, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("Beeld 2"), {QStringLiteral("b.gif|image/gif|GIF89b")}));
    m_server.Deliver(3, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("iets anders"), {QStringLiteral("c.txt|text/plain|C")}));
    const TReceiveCounts counts = Receive();
    EXPECT_EQ(counts.fetched, 2);
    // The unmatched message stays on the server untouched.
    EXPECT_EQ(m_server.MessagesLeft(), 1);
    // The numbers run on over the folders: the first mail's picture is number 1 in the invalid
    // folder, the second's is number 2 in the photo folder.
    EXPECT_EQ(FilesIn(m_settings.invalidDir), QStringList{QStringLiteral("00000001.GIF")});
    EXPECT_EQ(Read(m_settings.invalidDir + QStringLiteral("00000001.GIF")), QByteArray("GIF89a"));
    EXPECT_EQ(FilesIn(photos), QStringList{QStringLiteral("00000002.GIF")});
    // With fetch all the third comes too, into the invalid folder.
    m_settings.fetchAll = true;
    // The first two mails are gone from the server, so this session fetches one mail, and its file
    // gets the next number, 3.
    EXPECT_EQ(Receive().fetched, 1);
    EXPECT_TRUE(FilesIn(m_settings.invalidDir).contains(QStringLiteral("00000003.TXT")));
}

TEST_F(ZunoCommReceiveTest, ZipIsUnpackedIntoTheReceiveFolderWithoutOverwriting)
{
    const QString photos = Path(QStringLiteral("Fotos/"));
    QDir().mkpath(photos);
    // The row matches and names the photo folder, yet the members of the ZIP are expected in the
    // receive folder, and the photo folder stays empty.
    AddFilter(1, {{kBerfltrSubject, QStringLiteral("codes")}, {kBerfltrFolder, photos}});
    QFile existing(m_settings.receiveDir + QStringLiteral("lijst.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("van de kweker");
    existing.close();
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("codes"),
                                 {QStringLiteral("codes.zip|application/zip|lijst.txt,nieuw.txt")}));
    const TReceiveCounts counts = Receive();
    EXPECT_EQ(counts.unpacked, 2);
    // Members keep their own names and take no number. The name lijst.txt is already in use, so
    // that member becomes lijst_1.txt and the file that was there keeps its contents.
    EXPECT_EQ(FilesIn(m_settings.receiveDir),
              (QStringList{QStringLiteral("lijst.txt"), QStringLiteral("lijst_1.txt"), QStringLiteral("nieuw.txt")}));
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("lijst.txt")), QByteArray("van de kweker"));
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("lijst_1.txt")), QByteArray("inhoud van lijst.txt"));
    EXPECT_TRUE(FilesIn(photos).isEmpty());
}

TEST_F(ZunoCommReceiveTest, DamagedZipIsStoredAsItIs)
{
    // The name ends in .zip and the data starts with PK, but no archive follows. The attachment is
    // kept byte for byte under a number, and the log tells about the bad header.
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("codes"),
                                 {QStringLiteral("codes.zip|application/octet-stream|PK-geen-zip")}));
    Receive();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Corrupt zip bestand header aangetroffen.")));
    EXPECT_EQ(FilesIn(m_settings.receiveDir), QStringList{QStringLiteral("00000001.TXT")});
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001.TXT")), QByteArray("PK-geen-zip"));
}

TEST_F(ZunoCommReceiveTest, KeepOnServerFetchesAgainAndLeftoversComeFirst)
{
    m_settings.keepOnServer = true;
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("een"), {QStringLiteral("x.edi|text/plain|NIEUW")}));
    // Mail fetched by an earlier run that broke before it was stored.
    QFile leftover(m_settings.receiveDir + QStringLiteral("msg_1.eml"));
    // The name msg_1.eml marks this file as fetched mail that still has to be stored, so the
    // session picks it up without the server.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("oud"), {QStringLiteral("y.edi|text/plain|OUD")}));
    leftover.close();
    // The count covers mail taken from the server, not the leftover: two files are stored, but one
    // mail was fetched. The leftover is handled first and so gets number 1.
    EXPECT_EQ(Receive().fetched, 1);
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001.TXT")), QByteArray("OUD"));
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000002.TXT")), QByteArray("NIEUW"));
    EXPECT_EQ(m_server.MessagesLeft(), 1);
    // The mail is still on the server and is fetched again, which gives the same contents a second
    // time under number 3.
    EXPECT_EQ(Receive().fetched, 1);
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000003.TXT")), QByteArray("NIEUW"));
}

TEST_F(ZunoCommReceiveTest, BlankFoldersAreSaidBeforeAnythingIsFetched)
{
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("een"), {QStringLiteral("x.edi|text/plain|X")}));
    TReceiveSettings blank = m_settings;
    blank.receiveDir.clear();
    // The blank folder has to stop the session with an exception before it takes mail: a mail
    // fetched and deleted first would have no place to go. The message is compared letter by
    // letter, including the missing space behind the closing quote.
    try {
        ReceiveMail(blank, m_pop, m_message, {});
        ADD_FAILURE() << "no error";
    } catch (const ESendConfigError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ongeldige directory opgegeven bij 'Ontvang-Directory EDI-bestanden'in het "
                                              "stambestand 'Communicatie Instellingen'."));
    }
    EXPECT_EQ(m_server.MessagesLeft(), 1);
}

TEST_F(ZunoCommReceiveTest, CompanyNameAndCounter)
{
    EXPECT_EQ(ReadCompanyName(QStringLiteral("1")).trimmed(), QStringLiteral("Kwekerij De Roos"));
    EXPECT_TRUE(ReadCompanyName(QStringLiteral("2")).isEmpty());
    // The order of these calls matters, as each builds on the counter the one before left. Four
    // blanks give "   1", so the width of the old text is kept. A given "5" comes back as it is,
    // and the next call with empty text gives "6", so the counter went on from 5 and not from 1.
    // Company 2 has no row in BEDRF and gets empty text.
    EXPECT_EQ(NextFileNumber(nullptr, QStringLiteral("1"), QStringLiteral("    "), 1), QStringLiteral("   1"));
    EXPECT_EQ(NextFileNumber(nullptr, QStringLiteral("1"), QStringLiteral("5"), 2), QStringLiteral("5"));
    EXPECT_EQ(NextFileNumber(nullptr, QStringLiteral("1"), QString(), 2), QStringLiteral("6"));
    EXPECT_TRUE(NextFileNumber(nullptr, QStringLiteral("2"), QString(), 2).isEmpty());
}

// A name that is nothing without its folder part used to stop the session
// with the message already deleted on the server; every later session then
// stopped on the same leftover.
TEST_F(ZunoCommReceiveTest, AnAttachmentWhoseNameIsOnlyAFolderIsStoredWithTheRestOfTheMail)
{
    // Neither ".." nor "a/" leaves a file name once the folder part is taken off. They are stored
    // under a number like the third attachment, in the order of the mail, so EERSTE is number 1
    // and DERDE number 3.
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("een"),
                                 {QStringLiteral("..|text/plain|EERSTE"), QStringLiteral("a/|text/plain|TWEEDE"),
                                  QStringLiteral("order.edi|text/plain|DERDE")}));
    const TReceiveCounts counts = Receive();
    EXPECT_EQ(counts.fetched, 1);
    EXPECT_EQ(FilesIn(m_settings.receiveDir),
              (QStringList{QStringLiteral("00000001.TXT"), QStringLiteral("00000002.TXT"), QStringLiteral("00000003.TXT")}));
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001.TXT")), QByteArray("EERSTE"));
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000002.TXT")), QByteArray("TWEEDE"));
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000003.TXT")), QByteArray("DERDE"));
    EXPECT_EQ(m_server.MessagesLeft(), 0);
}

// A leftover the program still cannot store (here a file name longer than
// the file system takes) goes aside with a log line; the mail behind it is
// fetched and stored.
TEST_F(ZunoCommReceiveTest, ALeftoverThatCannotBeStoredGoesAsideAndTheQueueMoves)
{
    // As 200 raw bytes the name would fit in the usual limit of 255 bytes for a file name. Each
    // byte is outside ASCII, though, and as a character written in UTF-8 it takes at least two
    // bytes, which makes 400 or more.
    const QByteArray longName(200, '\xe9');
    QFile leftover(m_settings.receiveDir + QStringLiteral("msg_0.eml"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("From: a@b.nl\r\nTo: kweker@roos.nl\r\nSubject: oud\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\n"
                   "tekst\r\n--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"" +
                   longName + ".edi\"\r\n\r\nOUD\r\n--XX--\r\n");
    leftover.close();
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("nieuw"), {QStringLiteral("x.edi|text/plain|NIEUW")}));
    // The second session shows that the leftover does not get in the way again. The checks come
    // after both, so the test does not fix in which of the two the new mail is stored.
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        EXPECT_NO_THROW(Receive());
    }
    const QString aside = m_settings.receiveDir + QStringLiteral("Beschadigd/msg_0.eml");
    EXPECT_TRUE(QFileInfo::exists(aside));
    EXPECT_FALSE(QFileInfo::exists(m_settings.receiveDir + QStringLiteral("msg_0.eml")));
    // One and the same log line has to name the leftover and the place it went to, so that the
    // user can find the mail.
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [&](const QString &line) {
        return line.contains(QStringLiteral("msg_0.eml")) && line.contains(aside);
    })) << m_log.join(u'|').toStdString();
    // The new mail gets number 1, so the leftover that failed has used up no number. The list also
    // shows that the new mail is stored once over the two sessions.
    EXPECT_EQ(FilesIn(m_settings.receiveDir), QStringList{QStringLiteral("00000001.TXT")});
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001.TXT")), QByteArray("NIEUW"));
    EXPECT_EQ(m_server.MessagesLeft(), 0);
}

// A session broken off before its QUIT (the program killed, the line gone)
// leaves mail fetched and stored as .EML while the server still holds it:
// the next session stores every mail once.
TEST_F(ZunoCommReceiveTest, ASessionBrokenOffBeforeItsQuitStoresEveryMailOnceAfterwards)
{
    for (int n = 1; n <= 3; ++n)
        m_server.Deliver(n, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("bericht %1").arg(n),
                                     {QStringLiteral("x.edi|text/plain|INHOUD %1").arg(n)}));
    // In POP3 a deletion takes effect at QUIT. The exception breaks the session off when message 1
    // is reported, and Cancel then ends the connection, so the server still holds all three mails.
    m_pop.SetKeepConnection(true);
    m_pop.OnRetrieved = [](int num) {
        if (num == 1)
            throw std::runtime_error("afgebroken");
    };
    EXPECT_THROW(Receive(), std::runtime_error);
    m_pop.Cancel();
    // The callback has to go before the next session, which would otherwise be broken off in the
    // same way.
    m_pop.OnRetrieved = nullptr;
    // The rest of the test proves something only when the server still has all three mails;
    // otherwise no mail could be stored twice.
    ASSERT_EQ(m_server.MessagesLeft(), 3);
    Receive();
    // Contents are compared instead of file names, because the numbers after a broken session are
    // not what matters. A mail stored twice would show as an extra entry, a lost one as a missing
    // entry.
    QStringList contents;
    for (const QString &name : FilesIn(m_settings.receiveDir))
        contents << QString::fromLatin1(Read(m_settings.receiveDir + name));
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QStringLiteral("INHOUD 1"), QStringLiteral("INHOUD 2"), QStringLiteral("INHOUD 3")}));
    EXPECT_EQ(m_server.MessagesLeft(), 0);
    // And nothing comes back in the session after.
    Receive();
    EXPECT_EQ(FilesIn(m_settings.receiveDir).size(), 3);
}

// The receive folder's record of a broken session names files the next
// session removes. A line written by somebody else must not make it remove
// a file outside the folders it stores in: not by its path, not through
// "..", not through a link in the receive folder.
TEST_F(ZunoCommReceiveTest, AForgedRecordLineRemovesNoFileOutsideTheReceiveFolders)
{
    const QString home = Path(QStringLiteral("home/"));
    QDir().mkpath(home);
    const auto Plant = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("van de gebruiker");
    };
    const QString key = home + QStringLiteral("id_rsa");
    const QString climbed = home + QStringLiteral("rapport.txt");
    const QString linked = home + QStringLiteral("boekhouding.dbf");
    Plant(key);
    Plant(climbed);
    Plant(linked);
    // The link has an ordinary numbered name and lies in the receive folder itself, so its path
    // alone looks like a file of the program; only its target lies outside.
    const QString link = m_settings.receiveDir + QStringLiteral("00000009.TXT");
    ASSERT_TRUE(QFile::link(linked, link));
    // A file the broken session really made, which is removed and made anew.
    const QString made = m_settings.receiveDir + QStringLiteral("00000001.TXT");
    Plant(made);
    QFile leftover(m_settings.receiveDir + QStringLiteral("msg_1.eml"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("oud"), {QStringLiteral("y.edi|text/plain|OUD")}));
    leftover.close();
    QFile journal(m_settings.receiveDir + QStringLiteral(".zunocomm-ontvangst"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // The fields are separated by tabs. The F line ties a message id of the server to its .eml
    // file, and each O line names a file already stored from that .eml.
    journal.write("F\tuidl-1\tmsg_1.eml\n");
    // From the receive folder Edi/Data/In/ the three ".." lead up to the folder that holds home/,
    // so the second path reaches rapport.txt although it starts inside the receive folder. Of the
    // four lines, only the last names a file the session may remove.
    for (const QString &path : QStringList{key, m_settings.receiveDir + QStringLiteral("../../../home/rapport.txt"), link, made})
        journal.write("O\tmsg_1.eml\t" + path.toUtf8() + '\n');
    journal.close();

    EXPECT_NO_THROW(Receive());
    for (const QString &path : QStringList{key, climbed, linked})
        EXPECT_EQ(Read(path), QByteArray("van de gebruiker")) << path.toStdString();
    // The link has to survive as well, not just the file it points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The mail of the record is stored once, the real file made anew.
    EXPECT_EQ(Read(made), QByteArray("OUD"));
    // The three refused paths give one log line each; the true fourth line gives none.
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                            [](const QString &line) { return line.contains(QStringLiteral("genegeerd")); }),
              3)
        << m_log.join(u'|').toStdString();
}

// A text body whose quoted-printable paragraph decodes to more than 24 KB
// (EDIFACT without line breaks) used to stop the mail as damaged.
TEST_F(ZunoCommReceiveTest, AMailWithALongQuotedPrintableParagraphIsStored)
{
    // A round adds 4 + 70 + 1 = 75 bytes to the decoded text, so 400 rounds give 30000 bytes, more
    // than 24 KB. In the encoded form "=3D" stands for the equals sign and the "=" at the line end
    // is a soft break that disappears, so all the lines decode to one paragraph.
    QByteArray paragraph, encoded;
    for (int i = 0; i < 400; ++i) {
        paragraph += "LIN+" + QByteArray(70, char('A' + i % 26)) + "=";
        encoded += "LIN+" + QByteArray(70, char('A' + i % 26)) + "=3D=\r\n";
    }
    encoded += "UNZ'\r\n";
    paragraph += "UNZ'";
    // The mail is written out by hand instead of through MakeMail, because the exact encoding of
    // its body is what is tested.
    m_server.Deliver(1, "From: edi@veiling.nl\r\nTo: kweker@roos.nl\r\nSubject: ORDERS\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + encoded);
    EXPECT_NO_THROW(Receive());
    // A mail without attachments has its body stored, under the bare number without an extension.
    // The CRLF behind the last line belongs to the text and is kept.
    EXPECT_EQ(FilesIn(m_settings.receiveDir), QStringList{QStringLiteral("00000001")});
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001")), paragraph + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(m_settings.receiveDir + QStringLiteral("Beschadigd")));
    EXPECT_EQ(m_server.MessagesLeft(), 0);
}

// A ZIP whose second member is damaged used to leave the first member in
// the receive folder, count it, and delete the archive: the rest of the
// delivery was gone and what arrived looked complete. Now no member is
// placed, the archive is stored as any attachment, and the failure names
// the member.
TEST_F(ZunoCommReceiveTest, AZipThatFailsHalfWayPlacesNoMemberAndIsStoredWhole)
{
    QByteArray archive;
    m_server.Deliver(1, MakeMailWithDamagedZip(archive));
    // Read gives empty bytes for a missing file, so an empty archive would let the comparison
    // below pass without a stored file.
    ASSERT_FALSE(archive.isEmpty());
    const TReceiveCounts counts = Receive();
    // The first member is sound and could be unpacked, yet it does not count: the members are
    // placed together or not at all.
    EXPECT_EQ(counts.unpacked, 0);
    EXPECT_EQ(FilesIn(m_settings.receiveDir), QStringList{QStringLiteral("00000001.TXT")});
    EXPECT_EQ(Read(m_settings.receiveDir + QStringLiteral("00000001.TXT")), archive);
    EXPECT_FALSE(m_log.contains(QStringLiteral("Aantal uitgepakte bestanden: 1")));
    // The log line has to name the damaged member, not just the archive.
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("Melding:    ")) && line.contains(QStringLiteral("twee.txt"));
    })) << m_log.join(u'|').toStdString();
    // The user gets one window for the whole archive: its text names the ZIP and the file it was
    // stored as, the details name the member that failed.
    const std::vector<TShownItem> shown = m_interaction.Get().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("levering.zip"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(m_settings.receiveDir + QStringLiteral("00000001.TXT")));
    EXPECT_TRUE(shown[0].details.join(u' ').contains(QStringLiteral("twee.txt")));
    // No work folder is left behind.
    EXPECT_EQ(QDir(m_settings.receiveDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

// An attachment whose copy to its folder failed (here a filter's folder
// that does not exist) used to be deleted with its .EML, while the mail was
// gone from the server and the failure reached only the log. Now the copy's
// message is shown, nothing of that mail is left half stored, and the .EML
// waits until a session can store it whole.
TEST_F(ZunoCommReceiveTest, AnAttachmentThatCannotBeCopiedKeepsItsMailUntilItCanBeStored)
{
    InstallMessageRouting();
    // The destructor takes the routing away again, also when an ASSERT leaves the test early; a
    // plain call at the end would then be skipped and the next tests would run with it.
    struct TUnroute {
        ~TUnroute() { RemoveMessageRouting(); }
    } unroute;
    // The folder is left out on purpose and is made only before the last session.
    const QString photos = Path(QStringLiteral("Fotos/"));
    AddFilter(1, {{kBerfltrSubject, QStringLiteral("levering")}, {kBerfltrFolder, photos}});
    // The two attachments go different ways: the text file to the missing photo folder, the
    // picture to the invalid folder, because the row names no extension. So one copy fails while
    // the other can succeed, and the mail could end up half stored.
    m_server.Deliver(1, MakeMail(QStringLiteral("a@b.nl"), QStringLiteral("levering 12"),
                                 {QStringLiteral("order.edi|text/plain|UNB+UNOA:2'"),
                                  QStringLiteral("foto.gif|image/gif|GIF89a")}));
    // A mail without attachments leaves its body there: it waits too.
    m_server.Deliver(2, "From: a@b.nl\r\nTo: kweker@roos.nl\r\nSubject: levering 13\r\n\r\nUNB+BODY'\r\n");
    TReceiveCounts counts;
    EXPECT_NO_THROW(counts = Receive());
    EXPECT_EQ(counts.fetched, 2);
    // Both mails count as fetched and as kept. The server has none left at this point, so the .eml
    // files are the only copies and must not be deleted.
    EXPECT_EQ(counts.kept, 2);
    EXPECT_EQ(m_server.MessagesLeft(), 0);
    QStringList messages = m_interaction.Get().MessageTexts();
    // One message for each mail that could not be stored. The first belongs to the attachment and
    // names the full target path, number 1 included; of the second only the folder is checked.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages[1].contains(photos)) << messages[1].toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Kan  "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("  Niet Kopi\u00EBren naar  ") + photos + QStringLiteral("00000001.TXT")))
        << messages[0].toStdString();
    // The mail waits whole; the picture stored with it is taken back.
    ASSERT_EQ(QDir(m_settings.receiveDir).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), 2);
    EXPECT_TRUE(FilesIn(m_settings.invalidDir).isEmpty());

    // A session that still cannot store it keeps it again.
    m_interaction.Get().Clear();
    EXPECT_EQ(Receive().kept, 2);
    EXPECT_EQ(m_interaction.Get().MessageTexts().size(), 2);
    ASSERT_EQ(QDir(m_settings.receiveDir).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), 2);

    // With the folder there the next session stores it whole, once.
    ASSERT_TRUE(QDir().mkpath(photos));
    m_interaction.Get().Clear();
    EXPECT_EQ(Receive().kept, 0);
    EXPECT_TRUE(m_interaction.Get().MessageTexts().isEmpty());
    EXPECT_TRUE(QDir(m_settings.receiveDir).entryList({QStringLiteral("*.eml")}, QDir::Files).isEmpty());
    // The contents are sorted and the file names left out, because the failed sessions may have
    // changed the numbering. Two entries mean that each mail was stored once, with no remains of
    // the earlier tries.
    QStringList stored;
    for (const QString &name : FilesIn(photos))
        stored << QString::fromLatin1(Read(photos + name));
    stored.sort();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("UNB+BODY'\r\n"), QStringLiteral("UNB+UNOA:2'")}));
    const QStringList pictures = FilesIn(m_settings.invalidDir);
    // The picture was part of each try, so more than one file here would mean that an earlier copy
    // had not been taken back.
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_TRUE(pictures[0].endsWith(QStringLiteral(".GIF")));
    EXPECT_EQ(Read(m_settings.invalidDir + pictures[0]), QByteArray("GIF89a"));
    // With no mail waiting any more, the record of unfinished work has to be gone too. FilesIn
    // would not show it, as its name starts with a dot.
    EXPECT_FALSE(QFileInfo::exists(m_settings.receiveDir + QStringLiteral(".zunocomm-ontvangst")));
}
