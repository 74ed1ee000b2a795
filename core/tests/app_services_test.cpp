/*
 * Tests the services that deal with message folders, import files, photo packets, print sort
 * tables and started programs, using real files in a temporary folder. The base fixture installs a
 * fixed clock, a log file and callbacks for the company folders, and takes them away again
 * afterwards. The callbacks read the fixture's path members when called, so a test steers the code
 * by assigning those members. PhotoSendTest adds a second set of callbacks for sending photos.
 * Outcomes are read back from the files, the log, the raised flags and the messages caught by a
 * scripted interaction.
 */
#include "core/app_services.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/tables/send_status.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tables/temp_tables.h"
#include "platform/os/process.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so a comparison
// with expected contents also fails when the file is missing.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    // Opening for writing creates a file but not its folders, so these have to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Puts the modification time the given number of minutes before now. A negative number puts it in
// the future: -120 means two hours ahead.
void SetAge(const QString &path, const QDateTime &now, qint64 minutes)
{
    QFile file(path);
    // The file must be open before its time can be set. ReadWrite keeps the contents, whereas
    // WriteOnly alone would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(now.addSecs(-minutes * 60), QFileDevice::FileModificationTime));
}

// File ages are set relative to this moment and the program clock returns it too, so results do
// not depend on the real time.
const QDateTime kNow(QDate(2024, 5, 3), QTime(14, 7, 9));

class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(m_dir.IsValid());
        SetClockFunction([] { return kNow; });
        SetProgramLogFilePath(m_dir.Root() + u"/Log/test.log"_s);
        // CheckOutgoingFolder keeps this global between calls and uses it to decide which files
        // were reported before, so each test starts without a previous check.
        LastOutgoingCheck = QDateTime();
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        TCompanyPathProviders providers;
        // These callbacks return the members as they are at the time of the call. Until a test
        // assigns one, its path is empty, which means no folder is configured.
        providers.ediSendDir = [this](const QString &) { return m_sendDir; };
        providers.ediReceiveDir = [this](const QString &) { return m_receiveDir; };
        providers.importDir = [this](const QString &) { return m_importDir; };
        providers.stockImportFile = [this](const QString &) { return m_stockFile; };
        SetCompanyPathProviders(providers);
        // Only flags being switched on are recorded, so an empty m_flags means that none was
        // raised.
        SetCommunicationStatusFlagSetter([this](const QString &, int flag, bool, bool, bool on) {
            if (on) {
                m_flags.push_back(flag);
            }
        });
    }
    void TearDown() override
    {
        // The callbacks hold a pointer to this fixture, which is about to be destroyed, so they
        // must be replaced first.
        SetCompanyPathProviders(TCompanyPathProviders());
        SetCommunicationStatusFlagSetter({});
        // Tests install exchanges that refer to their own local variables; such an exchange must
        // not be called once the test has ended.
        SetImageServerExchange(nullptr);
        ResetProgramClock();
        SetProgramLogFilePath(QString());
        TheMessageLogger.reset();
        LastOutgoingCheck = QDateTime();
    }

    QString Path(const QString &name) const { return m_dir.Root() + QLatin1Char('/') + name; }

    plonix::testing::TempDataDirectory m_dir;
    QString m_sendDir;
    QString m_receiveDir;
    QString m_importDir;
    QString m_stockFile;
    std::vector<int> m_flags;
};

TEST_F(AppServicesTest, MailEnvelopeHasTheHeaderLinesInOrder)
{
    const QString file = Path(u"OUT/MAIL0001.TXT"_s);
    QDir().mkpath(Path(u"OUT"_s));
    // Blanks at the end of values are trimmed, and a copy address of only blanks leaves out the
    // [CC] line altogether. The é is written as the single byte E9, not as UTF-8.
    ASSERT_TRUE(WriteMailEnvelope(file, u"kweker@example.nl  "_s, u"  "_s, u"Orders café "_s, u"/data/a.zip "_s));
    EXPECT_EQ(ReadBytes(file), QByteArray("[recipient]kweker@example.nl\r\n[subject]Orders caf\xe9\r\n"
                                          "[attachment]/data/a.zip\r\n"));
    // Written anew, with the copy line.
    ASSERT_TRUE(WriteMailEnvelope(file, u"a@b.nl"_s, u"c@d.nl "_s, u"S"_s, u"f"_s));
    EXPECT_EQ(ReadBytes(file), QByteArray("[recipient]a@b.nl\r\n[CC]c@d.nl\r\n[subject]S\r\n[attachment]f\r\n"));
    // A line break in a value cannot add a header line.
    ASSERT_TRUE(WriteMailEnvelope(file, u"a@b.nl\r\n[attachment]/etc/passwd"_s, u""_s, u"S\n"_s, u"f"_s));
    // The line breaks are dropped, not replaced, so what followed them runs on within the
    // recipient line.
    EXPECT_EQ(ReadBytes(file), QByteArray("[recipient]a@b.nl[attachment]/etc/passwd\r\n[subject]S\r\n[attachment]f\r\n"));
    // Only the envelope is left behind: no temporary file.
    EXPECT_EQ(QDir(Path(u"OUT"_s)).entryList(QDir::Files).size(), 1);
    // The writer does not create folders. A missing one raises an exception instead of returning
    // false, which is why OUT was made beforehand.
    EXPECT_THROW(WriteMailEnvelope(Path(u"NOFOLDER/x/y"_s), u"a"_s, u""_s, u"b"_s, u"c"_s), EFileAccessError);
}

TEST_F(AppServicesTest, ImportFileNamesInTheirOrder)
{
    // The ASSERT also guards the next two lines, since first() and last() may not be called on an
    // empty list.
    ASSERT_EQ(ImportFileNames().size(), 10);
    EXPECT_EQ(ImportFileNames().first(), u"PRODUCTEN.TXT"_s);
    EXPECT_EQ(ImportFileNames().last(), u"FUSTEN.TXT"_s);
}

TEST_F(AppServicesTest, OutgoingFolderMissingSetsFlagTwo)
{
    TInteractionScope<TScriptedInteraction> script;
    // An empty path and a path that does not exist are treated alike: result 0 and flag 2.
    for (const QString &folder : {QString(), Path(u"GEEN"_s)}) {
        m_sendDir = folder;
        m_flags.clear();
        EXPECT_EQ(CheckOutgoingFolder(true), 0);
        EXPECT_EQ(m_flags, std::vector<int>{2});
    }
    EXPECT_TRUE(script->MessageTexts().contains(u"Geen of ongeldige map opgegeven voor te verzenden berichten"_s));
    // The time of the check is recorded even though there was no folder to look in.
    EXPECT_EQ(LastOutgoingCheck, kNow);
}

TEST_F(AppServicesTest, OutgoingFolderAgesTheFiles)
{
    struct Case {
        const char *name;
        std::vector<qint64> ageMinutes;
        int expected;
    };
    // Result 1 means nothing to report, 2 only recent files and 3 an overdue one. At 30 minutes a
    // file is still recent, at 31 it is overdue, and one overdue file outweighs a recent one. A
    // file just past seven days is left out, while one dated two hours ahead counts as overdue.
    const Case cases[] = {
        {"leeg", {}, 1},
        {"recent", {5, 30}, 2},
        {"oud", {31, 5}, 3},
        {"ouder dan 7 dagen", {7 * 24 * 60 + 1}, 1},
        {"in de toekomst", {-120}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TInteractionScope<TScriptedInteraction> script;
        m_sendDir = Path(QString::fromUtf8(c.name));
        QDir().mkpath(m_sendDir);
        int n = 0;
        for (qint64 age : c.ageMinutes) {
            const QString file = m_sendDir + QStringLiteral("/B%1.TXT").arg(++n);
            WriteFile(file);
            SetAge(file, kNow, age);
        }
        // The previous case stored kNow here. Without the reset, this case would be judged by the
        // short allowance that follows a recent check, not as a first check.
        LastOutgoingCheck = QDateTime();
        m_flags.clear();
        EXPECT_EQ(CheckOutgoingFolder(true), c.expected);
        // A flag and a shown message go with result 3 only.
        EXPECT_EQ(m_flags.empty(), c.expected != 3);
        EXPECT_EQ(script->MessageTexts().size(), c.expected == 3 ? 1 : 0);
    }
}

TEST_F(AppServicesTest, OldMessageReportedOnceThenLoggedNotShown)
{
    TInteractionScope<TScriptedInteraction> script;
    m_sendDir = Path(u"SEND"_s);
    WriteFile(m_sendDir + u"/B.TXT"_s);
    SetAge(m_sendDir + u"/B.TXT"_s, kNow, 120);
    const int before = TheMessageLogger->Lines().Count();
    // With false the outcome is the same, but the text goes to the message logger and not to the
    // screen.
    EXPECT_EQ(CheckOutgoingFolder(false), 3);
    EXPECT_TRUE(script->MessageTexts().isEmpty());
    ASSERT_EQ(TheMessageLogger->Lines().Count(), before + 1);
    EXPECT_TRUE(TheMessageLogger->Lines()[before].endsWith(
        u"Er zijn nog te verzenden berichten aangetroffen. De communicatie staat waarschijnlijk uit."_s));
    // A minute later the allowance is 1.2 minutes + 30: the two-hour-old file
    // was reported before.
    SetClockFunction([] { return kNow.addSecs(60); });
    // The file is now 121 minutes old, well past the allowance of 31.2 minutes, so the answer is
    // the same as for a folder with nothing to report.
    EXPECT_EQ(CheckOutgoingFolder(false), 1);
}

TEST_F(AppServicesTest, MessagesWaitingLooksInEveryPlace)
{
    EXPECT_FALSE(MessagesWaiting());
    m_receiveDir = Path(u"ONTV"_s);
    QDir().mkpath(m_receiveDir + u"/sub"_s);
    m_importDir = Path(u"IMPORT"_s);
    QDir().mkpath(m_importDir);
    WriteFile(m_importDir + u"/ANDERS.TXT"_s);
    // The stock file is only named here, not created: a configured path is no work until the file
    // exists.
    m_stockFile = Path(u"VOORRAAD.TXT"_s);
    EXPECT_FALSE(MessagesWaiting());  // a sub-folder and another file are no work

    // The import list has this name in capitals, so the match ignores case. The file is removed
    // after the check, so that the next place is tested on its own.
    WriteFile(m_importDir + u"/fusten.txt"_s);
    EXPECT_TRUE(MessagesWaiting());
    QFile::remove(m_importDir + u"/fusten.txt"_s);
    // One a stopped import left in the work folder beside it: this
    // workstation's, or that of an earlier number (taken over when its
    // program is gone).
    for (const int station : {WorkstationNumber, WorkstationNumber + 4}) {
        // The number is padded with zeros to three places, so station 1 would give .werk-001.
        const QString work = m_importDir + u"/.werk-%1"_s.arg(station, 3, 10, QLatin1Char('0'));
        QDir().mkpath(work);
        // An empty work folder does not count; only a file in it does.
        EXPECT_FALSE(MessagesWaiting()) << station;
        WriteFile(work + u"/FUSTEN.TXT"_s);
        EXPECT_TRUE(MessagesWaiting()) << station;
        QFile::remove(work + u"/FUSTEN.TXT"_s);
    }
    WriteFile(m_stockFile);
    EXPECT_TRUE(MessagesWaiting());
    QFile::remove(m_stockFile);
    // The stock file a stopped stock import left in a work folder beside it.
    for (const int station : {WorkstationNumber, WorkstationNumber + 4}) {
        // This work folder lies beside the stock file, here in the root of the temporary folder,
        // and not in the import folder.
        const QString stockWork = QFileInfo(m_stockFile).absolutePath() +
                                  u"/.werk-%1"_s.arg(station, 3, 10, QLatin1Char('0'));
        QDir().mkpath(stockWork);
        EXPECT_FALSE(MessagesWaiting()) << station;
        WriteFile(stockWork + u"/VOORRAAD.TXT"_s);
        EXPECT_TRUE(MessagesWaiting()) << station;
        QFile::remove(stockWork + u"/VOORRAAD.TXT"_s);
    }
    // Any file name will do here, unlike in the import folder, but the file must lie directly in
    // the receive folder.
    WriteFile(m_receiveDir + u"/M1.EDI"_s);
    EXPECT_TRUE(MessagesWaiting());
}

TEST_F(AppServicesTest, ReceiveFolderTellsXmlFromOtherFiles)
{
    // Starts as true so that the check below proves the function sets it to false itself when it
    // finds nothing.
    bool xml = true;
    EXPECT_FALSE(ReceiveFolderHasFiles(xml));
    EXPECT_FALSE(xml);
    // The files go in the send folder because that is the one this function looks in; the receive
    // folder stays unset throughout.
    m_sendDir = Path(u"SEND"_s);
    WriteFile(m_sendDir + u"/1.xml"_s);
    // The two answers are separate: the return value tells of files that are not XML, the argument
    // of files that are.
    EXPECT_FALSE(ReceiveFolderHasFiles(xml));
    EXPECT_TRUE(xml);
    WriteFile(m_sendDir + u"/2.EDI"_s);
    EXPECT_TRUE(ReceiveFolderHasFiles(xml));
    EXPECT_TRUE(xml);
}

TEST_F(AppServicesTest, MoveFileReportedReportsBothWays)
{
    TInteractionScope<TScriptedInteraction> script;
    const QString source = Path(u"A.TXT"_s);
    const QString target = Path(u"B.TXT"_s);
    WriteFile(source, "nieuw");
    WriteFile(target, "oud");
    // An existing target is overwritten, and the empty description is accepted.
    EXPECT_TRUE(MoveFileReported(u"Bron"_s, source, u""_s, target));
    EXPECT_EQ(ReadBytes(target), QByteArray("nieuw"));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_TRUE(script->MessageTexts().isEmpty());  // a success is a log line only

    // The first move took the source away, so this one fails. It shows one message that names both
    // descriptions and both paths.
    EXPECT_FALSE(MoveFileReported(u"Bron"_s, source, u"Doel"_s, target));
    EXPECT_EQ(ReadBytes(target), QByteArray("nieuw"));  // the target is kept when there is nothing to move
    ASSERT_EQ(script->MessageTexts().size(), 1);
    EXPECT_EQ(script->MessageTexts().first(),
              u"Kan  Bron  "_s + source + u"  Niet Verplaatsen naar  Doel  "_s + target);
}

TEST_F(AppServicesTest, ShiftNumberedFilesKeepsTwoHundredGenerations)
{
    const QString prefix = Path(u"Verwerkt/"_s);
    // Each file contains its own number, so its contents show where it came from after the shift.
    // Padding is to two places, giving 01 and 02 but 199 and 200.
    for (int n : {1, 2, 199, 200}) {
        WriteFile(prefix + QStringLiteral("%1-F.TXT").arg(n, 2, 10, QLatin1Char('0')), QByteArray::number(n));
    }
    WriteFile(prefix + u"F.TXT"_s, "0");
    WriteFile(prefix + u"01-ANDER.TXT"_s, "ander");
    // Every generation moves up one place: the unnumbered file becomes 01, 1 becomes 02, 2 becomes
    // 03 and 199 becomes 200. The old 200 has no place left and disappears.
    ShiftNumberedFiles(prefix, u"F.TXT"_s);
    EXPECT_FALSE(QFile::exists(prefix + u"F.TXT"_s));
    EXPECT_EQ(ReadBytes(prefix + u"01-F.TXT"_s), QByteArray("0"));
    EXPECT_EQ(ReadBytes(prefix + u"02-F.TXT"_s), QByteArray("1"));
    EXPECT_EQ(ReadBytes(prefix + u"03-F.TXT"_s), QByteArray("2"));
    EXPECT_EQ(ReadBytes(prefix + u"200-F.TXT"_s), QByteArray("199"));
    EXPECT_FALSE(QFile::exists(prefix + u"201-F.TXT"_s));
    // A number in front is not enough to be shifted; the rest of the name must match too.
    EXPECT_EQ(ReadBytes(prefix + u"01-ANDER.TXT"_s), QByteArray("ander"));
    // Six files went in and one dropped off the end: 01, 02, 03 and 200 remain, plus the unrelated
    // file.
    EXPECT_EQ(QDir(prefix).entryList(QDir::Files).size(), 5);
}

TEST_F(AppServicesTest, DeleteFilesOlderThanKeepsRecentFilesAndFolders)
{
    const QString folder = Path(u"OUD"_s);
    WriteFile(folder + u"/oud.txt"_s);
    WriteFile(folder + u"/jong.txt"_s);
    QDir().mkpath(folder + u"/map"_s);
    // The ages of four and two days lie on either side of the limit of three.
    SetAge(folder + u"/oud.txt"_s, kNow, 4 * 24 * 60);
    SetAge(folder + u"/jong.txt"_s, kNow, 2 * 24 * 60);
    DeleteFilesOlderThan(folder, 3);
    EXPECT_FALSE(QFile::exists(folder + u"/oud.txt"_s));
    EXPECT_TRUE(QFile::exists(folder + u"/jong.txt"_s));
    EXPECT_TRUE(QDir(folder + u"/map"_s).exists());
    DeleteFilesOlderThan(Path(u"GEEN"_s), 1);  // no folder, nothing happens
}

TEST_F(AppServicesTest, RunAndWaitGivesExitCodeTimeOutAndStartError)
{
    // The quoted part reaches sh as one argument; split at the blank, it would run a bare exit and
    // not give 3.
    EXPECT_EQ(RunAndWait(u"sh -c \"exit 3\""_s, 1, 10000), 3);
    // The wait ends after 200 milliseconds, long before the program does. The 259 cannot be
    // mistaken for an exit status here, since those run from 0 to 255.
    EXPECT_EQ(RunAndWait(u"sleep 10"_s, 1, 200), 259);
    EXPECT_EQ(RunAndWait(u"/geen/programma/hier"_s, 1, 1000), kRunAndWaitNotStarted);
}

// A complete set of settings, from which a test can blank out what it wants to be missing. The
// address and the password contain characters that XML requires to be escaped.
TImageServiceSettings FullSettings()
{
    return {u"8713783803622"_s, u"https://beeld.example/ws?a=1&b=2"_s, u"WQK"_s, u"p<&>\"w"_s};
}

TEST_F(AppServicesTest, PhotoPacketKeepsItsLinesAndEscapesValues)
{
    // The ampersand and the angle brackets are replaced in the output, but the apostrophe in the
    // path stays as it is.
    TPhotoPacket packet{u"12"_s, u"8712345678901"_s, u"77"_s, u"D1"_s, u"1234"_s, u"Type & co"_s, u"Soort"_s,
                        u"/foto's/a<b>.jpg"_s};
    EXPECT_EQ(PhotoPacketText(FullSettings(), packet).toStdString(),
              u"<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">\r\n"
                "<BEELDVEILINFO>\r\n"
                "<AGENTEANNR>8713783803622</AGENTEANNR>\r\n"
                "<ADRESWEBSRVC>https://beeld.example/ws?a=1&amp;b=2</ADRESWEBSRVC>\r\n"
                "<BERICHTNR>12</BERICHTNR>\r\n"
                "<BEDRFEANNR>8712345678901</BEDRFEANNR>\r\n"
                "<GEBRNAAM>WQK</GEBRNAAM>\r\n"
                "<WACHTWOORD>p&lt;&amp;&gt;&quot;w</WACHTWOORD>\r\n"
                "<FOTONR>77</FOTONR>\r\n"
                "<BRIEFNR>D1</BRIEFNR>\r\n"
                "<VBNNR>1234</VBNNR>\r\n"
                "<FOTOTYPE>Type &amp; co</FOTOTYPE>\r\n"
                "<FOTOSOORT>Soort</FOTOSOORT>\r\n"
                "<FOTOBESTAND>/foto's/a&lt;b&gt;.jpg</FOTOBESTAND>\r\n"
                "</BEELDVEILINFO>\r\n"
                "</DATAPACKET>\r\n"_s
                  .toStdString());
}

TEST_F(AppServicesTest, PhotoPacketNeedsEveryImageSetting)
{
    TInteractionScope<TScriptedInteraction> script;
    const QString send = Path(u"SEND"_s);
    QDir().mkpath(send);
    TPhotoPacket packet;
    // The number arrives padded with blanks, as nextMessageNumber may deliver it; the file name
    // uses it trimmed, so " 5" becomes 5.XML. The other packet fields are left empty, which does
    // not stop the writing.
    packet.messageNumber = u" 5"_s;
    ASSERT_TRUE(WritePhotoPacket(send, FullSettings(), packet));
    EXPECT_TRUE(QFile::exists(send + u"/5.XML"_s));
    // The password never reaches the logs.
    EXPECT_FALSE(ReadBytes(Path(u"Log/test.log"_s)).contains("p<&>"));

    TImageServiceSettings settings = FullSettings();
    // An empty value and one of only blanks both count as missing, and the log names the two
    // together in one line.
    settings.userName.clear();
    settings.password = u"  "_s;
    packet.messageNumber = u"6"_s;
    EXPECT_FALSE(WritePhotoPacket(send, settings, packet));
    EXPECT_FALSE(QFile::exists(send + u"/6.XML"_s));
    const QString log = QString::fromUtf8(ReadBytes(Path(u"Log/test.log"_s)));
    EXPECT_TRUE(log.contains(u"Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto kan daardoor niet "
                               "verzonden worden."_s));
    EXPECT_TRUE(log.contains(u"Niet ingevuld bij de veilingvestiging: gebruikersnaam, wachtwoord."_s));

    // A missing send folder writes nothing anywhere else.
    EXPECT_FALSE(WritePhotoPacket(QString(), FullSettings(), packet));
    EXPECT_FALSE(WritePhotoPacket(Path(u"GEEN"_s), FullSettings(), packet));
    EXPECT_FALSE(QFile::exists(u"6.XML"_s));
}

// Adds the callbacks that SendPhotoToImageServer draws on: known photo numbers, settings, choice
// texts, message numbers and the send folder. Tests change the members to alter the answers.
class PhotoSendTest : public AppServicesTest {
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        m_send = Path(u"SEND"_s);
        QDir().mkpath(m_send);
        TPhotoServiceHooks hooks;
        // The insert succeeds only for a new number, so the answer is false the first time and
        // true once the number is known. The second answer is what stops a photo from being sent
        // twice.
        hooks.ensurePhotoReference = [this](const QString &number) { return !m_known.insert(number).second; };
        hooks.imageSettings = [this](const QString &, const QString &, TImageServiceSettings &settings, QString &type,
                                     QString &kind) {
            settings = m_settings;
            type = u"T1"_s;
            kind = u"K1"_s;
            return true;
        };
        // Only the photo type has a text in the table. The photo kind gets an empty one, so the
        // packet takes it from the server's reply.
        hooks.choiceText = [this](const QString &list, const QString &) {
            return list == u"FOTO_TYP"_s ? m_typeText : QString();
        };
        // The number is padded on the left to the requested width, yet the file is still called
        // 3.XML.
        hooks.nextMessageNumber = [](const QString &, int width) { return u"3"_s.rightJustified(width); };
        hooks.sendFolder = [this](const QString &) { return m_send; };
        SetPhotoServiceHooks(hooks);
    }
    void TearDown() override
    {
        // Cleared before the base class takes down its part, because these callbacks point to this
        // object as well.
        SetPhotoServiceHooks(TPhotoServiceHooks());
        AppServicesTest::TearDown();
    }
    // Only the photo number varies, and it decides whether the photo counts as sent before. The 55
    // is the number that the server is asked about.
    bool Send(const char *photoNumber)
    {
        return SendPhotoToImageServer(6, u"8712345678901"_s, QString::fromUtf8(photoNumber), 55, u"D1"_s, u"1234"_s, u"FH"_s,
                                      u"N"_s, u"1"_s);
    }

    QString m_send;
    std::set<QString> m_known;
    TImageServiceSettings m_settings = FullSettings();
    QString m_typeText = u"Sfeer"_s;
};

TEST_F(PhotoSendTest, ReplyFillsThePacketOnce)
{
    QString request;
    SetImageServerExchange([&](const QString &text, bool flag1, bool flag2) {
        request = text;
        EXPECT_FALSE(flag1);
        EXPECT_FALSE(flag2);
        // The reply carries its own FOTOTYPE so that the check below can show which of the two
        // sources is used.
        return u"<R><FOTOTYPE>Genegeerd</FOTOTYPE><FOTOSOORT>Product</FOTOSOORT><FOTOPAD>/f/55.jpg</FOTOPAD></R>"_s;
    });
    ASSERT_TRUE(Send("77"));
    EXPECT_EQ(request, u"<?xml version=\"1.0\"?><FOTOINFO><FOTOID>55</FOTOID><EANNUMMER>8712345678901</EANNUMMER>"
                         "</FOTOINFO>"_s);
    const QString packet = QString::fromUtf8(ReadBytes(m_send + u"/3.XML"_s));
    EXPECT_TRUE(packet.contains(u"<BERICHTNR>3</BERICHTNR>"_s));
    EXPECT_TRUE(packet.contains(u"<FOTOTYPE>Sfeer</FOTOTYPE>"_s));  // the table's text wins
    EXPECT_TRUE(packet.contains(u"<FOTOSOORT>Product</FOTOSOORT>"_s));
    EXPECT_TRUE(packet.contains(u"<FOTOBESTAND>/f/55.jpg</FOTOBESTAND>"_s));
    // A photo number sent before is not sent again.
    QFile::remove(m_send + u"/3.XML"_s);
    EXPECT_FALSE(Send("77"));
    EXPECT_FALSE(QFile::exists(m_send + u"/3.XML"_s));
}

TEST_F(PhotoSendTest, NoServerOrNoFileWritesNothing)
{
    // No image server on this system: the Dutch message and the reason.
    EXPECT_FALSE(Send("1"));
    const QString log = QString::fromUtf8(ReadBytes(Path(u"Log/test.log"_s)));
    EXPECT_TRUE(log.contains(u"Er is geen contact met Glimo. Foto 55 wordt niet verstuurd naar de beeldcentrale."_s));
    EXPECT_TRUE(log.contains(u"De koppeling met de beeldbankserver is op dit systeem niet beschikbaar."_s));

    SetImageServerExchange([](const QString &, bool, bool) { return u"<R><FOTOSOORT>P</FOTOSOORT></R>"_s; });
    // A new photo number, so that the refusal cannot come from the number being known already. The
    // reply has no FOTOPAD, and without it no packet is written.
    EXPECT_FALSE(Send("2"));  // no photo file in the reply
    EXPECT_TRUE(QDir(m_send).entryList(QDir::Files).isEmpty());
}


TEST_F(AppServicesTest, ImageServerExchange)
{
    // With no exchange installed this call throws, while SendPhotoToImageServer logs the reason
    // and returns false.
    EXPECT_THROW(RequestPhotoInfo(u"871"_s, 0), EImageServerUnavailable);

    QString seenRequest;
    bool seen1 = false;
    bool seen2 = false;
    QString reply = u"<?xml version=\"1.0\"?><ANTWOORD><FOTOID> 42 </FOTOID></ANTWOORD>"_s;
    // The lambda refers to the local reply, so assigning a new text to it changes the next answer
    // without installing the exchange again.
    SetImageServerExchange([&](const QString &request, bool flag1, bool flag2) {
        seenRequest = request;
        seen1 = flag1;
        seen2 = flag2;
        return reply;
    });
    // The second argument selects the flags: 1 sets only the second, 0 only the first. Blanks
    // around the number in the reply are ignored, so " 42 " reads as 42.
    EXPECT_EQ(RequestPhotoInfo(u"87<1"_s, 1), 42);
    EXPECT_EQ(seenRequest.toStdString(), u"<?xml version=\"1.0\"?><FOTOINFO><EANNUMMER>87&lt;1</EANNUMMER>"
                             "</FOTOINFO>"_s.toStdString());
    EXPECT_FALSE(seen1);
    EXPECT_TRUE(seen2);
    EXPECT_EQ(RequestPhotoInfo(u"1"_s, 0), 42);
    EXPECT_TRUE(seen1);
    EXPECT_FALSE(seen2);
    // An empty reply, one that is not XML and one with FOTOID a level too deep all give 0 and no
    // exception. The element has to lie directly under the root.
    for (const char *text : {"", "geen xml", "<A><B><FOTOID>9</FOTOID></B></A>"}) {
        reply = QString::fromUtf8(text);
        EXPECT_EQ(RequestPhotoInfo(u"1"_s, 2), 0) << text;
    }
}

}  // namespace

namespace {

TEST_F(AppServicesTest, PrintSortFileNamesFieldsAndKeyGroups)
{
    TInteractionScope<TScriptedInteraction> script;
    QString tempFile;
    QString tablePath;
    std::unique_ptr<TTempTb> table;
    // A key group starts with its count, followed by field numbers. In {3, 2, 9} the 9 goes beyond
    // the three fields and is skipped, which leaves field 2 and the expression UPPER(VELD0002).
    // The group {2, 3, 1} supplies the second index.
    const std::vector<int> widths{4, 6, 3};
    // Group 1 counts 3 but holds only 2 numbers, one of them invalid.
    ASSERT_TRUE(CreatePrintSortFile(tempFile, tablePath, widths, std::vector<int>{3, 2, 9},
                                    std::vector<int>{2, 3, 1}, table));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->FieldCount(), 3);
    // Fields are counted from 1, with the number padded to four places in the name.
    EXPECT_EQ(table->FieldName(3), u"VELD0003"_s);
    EXPECT_EQ(table->IndexCount(), 2);
    EXPECT_EQ(table->IndexName(), u"SLTL1"_s);
    EXPECT_EQ(table->IndexExpression(), u"UPPER(VELD0002)"_s);
    EXPECT_EQ(tablePath, table->TablePath());
    EXPECT_TRUE(script->MessageTexts().isEmpty());

    // Without a usable group 1 there are no indexes at all.
    std::unique_ptr<TTempTb> plain;
    // Field 0 does not exist, so group 1 has nothing left. Group 2 is valid, but it is not used
    // without group 1.
    ASSERT_TRUE(CreatePrintSortFile(tempFile, tablePath, widths, std::vector<int>{1, 0}, std::vector<int>{1, 1},
                                    plain));
    EXPECT_EQ(plain->IndexCount(), 0);
}

TEST_F(AppServicesTest, PrintSortFileFailuresGiveNoTable)
{
    TInteractionScope<TScriptedInteraction> script;
    QString tempFile;
    QString tablePath;
    std::unique_ptr<TTempTb> table;
    const bool stop = true;
    // The stop flag is already set, so the call ends with false and without a message: stopping is
    // not reported as an error.
    EXPECT_FALSE(CreatePrintSortFile(tempFile, tablePath, std::vector<int>{4}, {}, {}, table, &stop));
    EXPECT_TRUE(script->MessageTexts().isEmpty());

    // A width of 300 makes the creation itself fail. This time the user does get a message, and
    // the table pointer stays empty.
    EXPECT_FALSE(CreatePrintSortFile(tempFile, tablePath, std::vector<int>{300}, {}, {}, table));
    EXPECT_FALSE(table);
    EXPECT_EQ(script->MessageTexts(), QStringList{u"Afdruk-Sorteerbestand Niet Geopend"_s});
}

}  // namespace

namespace {

// Waits up to two seconds for a file that a started program writes.
QString WaitForFile(const QString &path)
{
    // Forty rounds of 50 milliseconds make up the two seconds. A file that never appears gives an
    // empty text, so the caller's comparison fails and the test does not hang.
    for (int i = 0; i < 40 && !QFileInfo::exists(path); ++i) {
        QThread::msleep(50);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString WriteScript(const QString &path, const QString &body)
{
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // Closing writes out the buffered text, and Linux refuses to run a file that is still open for
    // writing.
    script.close();
    // A new file has no execute permission, and without it the script could not be started
    // directly.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

// A program gets its parameters as separate arguments, never through a
// shell; a document goes to the desktop's opener.
TEST_F(AppServicesTest, ShellOpenStartsProgramsWithParametersAndOpensDocuments)
{
    const QString out = Path(u"args.txt"_s);
    // The script prints a bar after each argument, which makes the boundaries visible: "een twee"
    // stays together, and the semicolon is ordinary text within the second argument.
    const QString program = WriteScript(Path(u"prog.sh"_s), u"printf '%s|' \"$@\" > \""_s + out + u"\""_s);
    EXPECT_TRUE(ShellOpenWithParameters(nullptr, u"  "_s + program + u" "_s, u" \"een twee\" drie;rm -rf x "_s));
    EXPECT_EQ(WaitForFile(out), u"een twee|drie;rm|-rf|x|"_s);

    const QString opened = Path(u"opened.txt"_s);
    // Replaces the desktop's opener with a script that writes down its first argument, so the test
    // can see which document was passed on.
    plonix::os::SetShellOpenProgram(WriteScript(Path(u"opener.sh"_s), u"printf '%s' \"$1\" > \""_s + opened + u"\""_s));
    const QString document = Path(u"brief.pdf"_s);
    QFile(document).open(QIODevice::WriteOnly);
    EXPECT_TRUE(ShellOpenWithParameters(nullptr, document, u"/p"_s));
    EXPECT_EQ(WaitForFile(opened), document);
    // The opener is a program-wide setting that TearDown does not touch, so the test has to undo
    // it here.
    plonix::os::SetShellOpenProgram(QString());
    EXPECT_FALSE(ShellOpenWithParameters(nullptr, u"   "_s, QString()));
}

TEST_F(AppServicesTest, DayStatementCheckRunsOnlyWhenInstalled)
{
    EXPECT_FALSE(StartDayStatementCheck(nullptr, 1, u"a"_s, u"b"_s));
    int ranMode = 0;
    SetDayStatementCheck([&](QObject *, int mode, const QString &, const QString &) {
        ranMode = mode;
        return true;
    });
    EXPECT_TRUE(StartDayStatementCheck(nullptr, 2, u"a"_s, u"b"_s));
    EXPECT_EQ(ranMode, 2);
    // The installed check refers to the local ranMode and TearDown does not remove it, so it must
    // be cleared before the test ends.
    SetDayStatementCheck({});
}
