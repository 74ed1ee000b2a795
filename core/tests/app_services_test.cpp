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

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void SetAge(const QString &path, const QDateTime &now, qint64 minutes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(now.addSecs(-minutes * 60), QFileDevice::FileModificationTime));
}

const QDateTime kNow(QDate(2024, 5, 3), QTime(14, 7, 9));

class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        SetClockFunction([] { return kNow; });
        SetProgramLogFilePath(m_dir.Root() + S("/Log/test.log"));
        LastOutgoingCheck = QDateTime();
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        TCompanyPathProviders providers;
        providers.ediSendDir = [this](const QString &) { return m_sendDir; };
        providers.ediReceiveDir = [this](const QString &) { return m_receiveDir; };
        providers.importDir = [this](const QString &) { return m_importDir; };
        providers.stockImportFile = [this](const QString &) { return m_stockFile; };
        SetCompanyPathProviders(providers);
        SetCommunicationStatusFlagSetter([this](const QString &, int flag, bool, bool, bool on) {
            if (on) {
                m_flags.push_back(flag);
            }
        });
    }
    void TearDown() override
    {
        SetCompanyPathProviders(TCompanyPathProviders());
        SetCommunicationStatusFlagSetter({});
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
    const QString file = Path(S("OUT/MAIL0001.TXT"));
    QDir().mkpath(Path(S("OUT")));
    ASSERT_TRUE(WriteMailEnvelope(file, S("kweker@example.nl  "), S("  "), S("Orders café "), S("/data/a.zip ")));
    EXPECT_EQ(ReadBytes(file), QByteArray("[recipient]kweker@example.nl\r\n[subject]Orders caf\xe9\r\n"
                                          "[attachment]/data/a.zip\r\n"));
    // Written anew, with the copy line.
    ASSERT_TRUE(WriteMailEnvelope(file, S("a@b.nl"), S("c@d.nl "), S("S"), S("f")));
    EXPECT_EQ(ReadBytes(file), QByteArray("[recipient]a@b.nl\r\n[CC]c@d.nl\r\n[subject]S\r\n[attachment]f\r\n"));
    // A line break in a value cannot add a header line.
    ASSERT_TRUE(WriteMailEnvelope(file, S("a@b.nl\r\n[attachment]/etc/passwd"), S(""), S("S\n"), S("f")));
    EXPECT_EQ(ReadBytes(file), QByteArray("[recipient]a@b.nl[attachment]/etc/passwd\r\n[subject]S\r\n[attachment]f\r\n"));
    // Only the envelope is left behind: no temporary file.
    EXPECT_EQ(QDir(Path(S("OUT"))).entryList(QDir::Files).size(), 1);
    EXPECT_THROW(WriteMailEnvelope(Path(S("NOFOLDER/x/y")), S("a"), S(""), S("b"), S("c")), EFileAccessError);
}

TEST_F(AppServicesTest, ImportFileNamesInTheirOrder)
{
    ASSERT_EQ(ImportFileNames().size(), 10);
    EXPECT_EQ(ImportFileNames().first(), S("PRODUCTEN.TXT"));
    EXPECT_EQ(ImportFileNames().last(), S("FUSTEN.TXT"));
}

TEST_F(AppServicesTest, OutgoingFolderMissingSetsFlagTwo)
{
    TInteractionScope<TScriptedInteraction> script;
    for (const QString &folder : {QString(), Path(S("GEEN"))}) {
        m_sendDir = folder;
        m_flags.clear();
        EXPECT_EQ(CheckOutgoingFolder(true), 0);
        EXPECT_EQ(m_flags, std::vector<int>{2});
    }
    EXPECT_TRUE(script->MessageTexts().contains(S("Geen of ongeldige map opgegeven voor te verzenden berichten")));
    EXPECT_EQ(LastOutgoingCheck, kNow);
}

TEST_F(AppServicesTest, OutgoingFolderAgesTheFiles)
{
    struct Case {
        const char *name;
        std::vector<qint64> ageMinutes;
        int expected;
    };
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
        LastOutgoingCheck = QDateTime();
        m_flags.clear();
        EXPECT_EQ(CheckOutgoingFolder(true), c.expected);
        EXPECT_EQ(m_flags.empty(), c.expected != 3);
        EXPECT_EQ(script->MessageTexts().size(), c.expected == 3 ? 1 : 0);
    }
}

TEST_F(AppServicesTest, OldMessageReportedOnceThenLoggedNotShown)
{
    TInteractionScope<TScriptedInteraction> script;
    m_sendDir = Path(S("SEND"));
    WriteFile(m_sendDir + S("/B.TXT"));
    SetAge(m_sendDir + S("/B.TXT"), kNow, 120);
    const int before = TheMessageLogger->Lines().Count();
    EXPECT_EQ(CheckOutgoingFolder(false), 3);
    EXPECT_TRUE(script->MessageTexts().isEmpty());
    ASSERT_EQ(TheMessageLogger->Lines().Count(), before + 1);
    EXPECT_TRUE(TheMessageLogger->Lines()[before].endsWith(
        S("Er zijn nog te verzenden berichten aangetroffen. De communicatie staat waarschijnlijk uit.")));
    // A minute later the allowance is 1.2 minutes + 30: the two-hour-old file
    // was reported before.
    SetClockFunction([] { return kNow.addSecs(60); });
    EXPECT_EQ(CheckOutgoingFolder(false), 1);
}

TEST_F(AppServicesTest, MessagesWaitingLooksInEveryPlace)
{
    EXPECT_FALSE(MessagesWaiting());
    m_receiveDir = Path(S("ONTV"));
    QDir().mkpath(m_receiveDir + S("/sub"));
    m_importDir = Path(S("IMPORT"));
    QDir().mkpath(m_importDir);
    WriteFile(m_importDir + S("/ANDERS.TXT"));
    m_stockFile = Path(S("VOORRAAD.TXT"));
    EXPECT_FALSE(MessagesWaiting());  // a sub-folder and another file are no work

    WriteFile(m_importDir + S("/fusten.txt"));
    EXPECT_TRUE(MessagesWaiting());
    QFile::remove(m_importDir + S("/fusten.txt"));
    WriteFile(m_stockFile);
    EXPECT_TRUE(MessagesWaiting());
    QFile::remove(m_stockFile);
    WriteFile(m_receiveDir + S("/M1.EDI"));
    EXPECT_TRUE(MessagesWaiting());
}

TEST_F(AppServicesTest, ReceiveFolderTellsXmlFromOtherFiles)
{
    bool xml = true;
    EXPECT_FALSE(ReceiveFolderHasFiles(xml));
    EXPECT_FALSE(xml);
    m_sendDir = Path(S("SEND"));
    WriteFile(m_sendDir + S("/1.xml"));
    EXPECT_FALSE(ReceiveFolderHasFiles(xml));
    EXPECT_TRUE(xml);
    WriteFile(m_sendDir + S("/2.EDI"));
    EXPECT_TRUE(ReceiveFolderHasFiles(xml));
    EXPECT_TRUE(xml);
}

TEST_F(AppServicesTest, MoveFileReportedReportsBothWays)
{
    TInteractionScope<TScriptedInteraction> script;
    const QString source = Path(S("A.TXT"));
    const QString target = Path(S("B.TXT"));
    WriteFile(source, "nieuw");
    WriteFile(target, "oud");
    EXPECT_TRUE(MoveFileReported(S("Bron"), source, S(""), target));
    EXPECT_EQ(ReadBytes(target), QByteArray("nieuw"));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_TRUE(script->MessageTexts().isEmpty());  // a success is a log line only

    EXPECT_FALSE(MoveFileReported(S("Bron"), source, S("Doel"), target));
    EXPECT_EQ(ReadBytes(target), QByteArray("nieuw"));  // the target is kept when there is nothing to move
    ASSERT_EQ(script->MessageTexts().size(), 1);
    EXPECT_EQ(script->MessageTexts().first(),
              S("Kan  Bron  ") + source + S("  Niet Verplaatsen naar  Doel  ") + target);
}

TEST_F(AppServicesTest, ShiftNumberedFilesKeepsTwoHundredGenerations)
{
    const QString prefix = Path(S("Verwerkt/"));
    for (int n : {1, 2, 199, 200}) {
        WriteFile(prefix + QStringLiteral("%1-F.TXT").arg(n, 2, 10, QLatin1Char('0')), QByteArray::number(n));
    }
    WriteFile(prefix + S("F.TXT"), "0");
    WriteFile(prefix + S("01-ANDER.TXT"), "ander");
    ShiftNumberedFiles(prefix, S("F.TXT"));
    EXPECT_FALSE(QFile::exists(prefix + S("F.TXT")));
    EXPECT_EQ(ReadBytes(prefix + S("01-F.TXT")), QByteArray("0"));
    EXPECT_EQ(ReadBytes(prefix + S("02-F.TXT")), QByteArray("1"));
    EXPECT_EQ(ReadBytes(prefix + S("03-F.TXT")), QByteArray("2"));
    EXPECT_EQ(ReadBytes(prefix + S("200-F.TXT")), QByteArray("199"));
    EXPECT_FALSE(QFile::exists(prefix + S("201-F.TXT")));
    EXPECT_EQ(ReadBytes(prefix + S("01-ANDER.TXT")), QByteArray("ander"));
    EXPECT_EQ(QDir(prefix).entryList(QDir::Files).size(), 5);
}

TEST_F(AppServicesTest, DeleteFilesOlderThanKeepsRecentFilesAndFolders)
{
    const QString folder = Path(S("OUD"));
    WriteFile(folder + S("/oud.txt"));
    WriteFile(folder + S("/jong.txt"));
    QDir().mkpath(folder + S("/map"));
    SetAge(folder + S("/oud.txt"), kNow, 4 * 24 * 60);
    SetAge(folder + S("/jong.txt"), kNow, 2 * 24 * 60);
    DeleteFilesOlderThan(folder, 3);
    EXPECT_FALSE(QFile::exists(folder + S("/oud.txt")));
    EXPECT_TRUE(QFile::exists(folder + S("/jong.txt")));
    EXPECT_TRUE(QDir(folder + S("/map")).exists());
    DeleteFilesOlderThan(Path(S("GEEN")), 1);  // no folder, nothing happens
}

TEST_F(AppServicesTest, RunAndWaitGivesExitCodeTimeOutAndStartError)
{
    EXPECT_EQ(RunAndWait(S("sh -c \"exit 3\""), 1, 10000), 3);
    EXPECT_EQ(RunAndWait(S("sleep 10"), 1, 200), 259);
    EXPECT_EQ(RunAndWait(S("/geen/programma/hier"), 1, 1000), kRunAndWaitNotStarted);
}

TImageServiceSettings FullSettings()
{
    return {S("8713783803622"), S("https://beeld.example/ws?a=1&b=2"), S("WQK"), S("p<&>\"w")};
}

TEST_F(AppServicesTest, PhotoPacketKeepsItsLinesAndEscapesValues)
{
    TPhotoPacket packet{S("12"), S("8712345678901"), S("77"), S("D1"), S("1234"), S("Type & co"), S("Soort"),
                        S("/foto's/a<b>.jpg")};
    EXPECT_EQ(PhotoPacketText(FullSettings(), packet).toStdString(),
              S("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">\r\n"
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
                "</DATAPACKET>\r\n")
                  .toStdString());
}

TEST_F(AppServicesTest, PhotoPacketNeedsEveryImageSetting)
{
    TInteractionScope<TScriptedInteraction> script;
    const QString send = Path(S("SEND"));
    QDir().mkpath(send);
    TPhotoPacket packet;
    packet.messageNumber = S(" 5");
    ASSERT_TRUE(WritePhotoPacket(send, FullSettings(), packet));
    EXPECT_TRUE(QFile::exists(send + S("/5.XML")));
    // The password never reaches the logs.
    EXPECT_FALSE(ReadBytes(Path(S("Log/test.log"))).contains("p<&>"));

    TImageServiceSettings settings = FullSettings();
    settings.userName.clear();
    settings.password = S("  ");
    packet.messageNumber = S("6");
    EXPECT_FALSE(WritePhotoPacket(send, settings, packet));
    EXPECT_FALSE(QFile::exists(send + S("/6.XML")));
    const QString log = QString::fromUtf8(ReadBytes(Path(S("Log/test.log"))));
    EXPECT_TRUE(log.contains(S("Niet alle verplichte beeldbank-gegevens zijn ingevuld. De foto kan daardoor niet "
                               "verzonden worden.")));
    EXPECT_TRUE(log.contains(S("Niet ingevuld bij de veilingvestiging: gebruikersnaam, wachtwoord.")));

    // A missing send folder writes nothing anywhere else.
    EXPECT_FALSE(WritePhotoPacket(QString(), FullSettings(), packet));
    EXPECT_FALSE(WritePhotoPacket(Path(S("GEEN")), FullSettings(), packet));
    EXPECT_FALSE(QFile::exists(S("6.XML")));
}

class PhotoSendTest : public AppServicesTest {
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        m_send = Path(S("SEND"));
        QDir().mkpath(m_send);
        TPhotoServiceHooks hooks;
        hooks.ensurePhotoReference = [this](const QString &number) { return !m_known.insert(number).second; };
        hooks.imageSettings = [this](const QString &, const QString &, TImageServiceSettings &settings, QString &type,
                                     QString &kind) {
            settings = m_settings;
            type = S("T1");
            kind = S("K1");
            return true;
        };
        hooks.choiceText = [this](const QString &list, const QString &) {
            return list == S("FOTO_TYP") ? m_typeText : QString();
        };
        hooks.nextMessageNumber = [](const QString &, int width) { return S("3").rightJustified(width); };
        hooks.sendFolder = [this](const QString &) { return m_send; };
        SetPhotoServiceHooks(hooks);
    }
    void TearDown() override
    {
        SetPhotoServiceHooks(TPhotoServiceHooks());
        AppServicesTest::TearDown();
    }
    bool Send(const char *photoNumber)
    {
        return SendPhotoToImageServer(6, S("8712345678901"), S(photoNumber), 55, S("D1"), S("1234"), S("FH"),
                                      S("N"), S("1"));
    }

    QString m_send;
    std::set<QString> m_known;
    TImageServiceSettings m_settings = FullSettings();
    QString m_typeText = S("Sfeer");
};

TEST_F(PhotoSendTest, ReplyFillsThePacketOnce)
{
    QString request;
    SetImageServerExchange([&](const QString &text, bool flag1, bool flag2) {
        request = text;
        EXPECT_FALSE(flag1);
        EXPECT_FALSE(flag2);
        return S("<R><FOTOTYPE>Genegeerd</FOTOTYPE><FOTOSOORT>Product</FOTOSOORT><FOTOPAD>/f/55.jpg</FOTOPAD></R>");
    });
    ASSERT_TRUE(Send("77"));
    EXPECT_EQ(request, S("<?xml version=\"1.0\"?><FOTOINFO><FOTOID>55</FOTOID><EANNUMMER>8712345678901</EANNUMMER>"
                         "</FOTOINFO>"));
    const QString packet = QString::fromUtf8(ReadBytes(m_send + S("/3.XML")));
    EXPECT_TRUE(packet.contains(S("<BERICHTNR>3</BERICHTNR>")));
    EXPECT_TRUE(packet.contains(S("<FOTOTYPE>Sfeer</FOTOTYPE>")));  // the table's text wins
    EXPECT_TRUE(packet.contains(S("<FOTOSOORT>Product</FOTOSOORT>")));
    EXPECT_TRUE(packet.contains(S("<FOTOBESTAND>/f/55.jpg</FOTOBESTAND>")));
    // A photo number sent before is not sent again.
    QFile::remove(m_send + S("/3.XML"));
    EXPECT_FALSE(Send("77"));
    EXPECT_FALSE(QFile::exists(m_send + S("/3.XML")));
}

TEST_F(PhotoSendTest, NoServerOrNoFileWritesNothing)
{
    // No image server on this system: the Dutch message and the reason.
    EXPECT_FALSE(Send("1"));
    const QString log = QString::fromUtf8(ReadBytes(Path(S("Log/test.log"))));
    EXPECT_TRUE(log.contains(S("Er is geen contact met Glimo. Foto 55 wordt niet verstuurd naar de beeldcentrale.")));
    EXPECT_TRUE(log.contains(S("De koppeling met de beeldbankserver is op dit systeem niet beschikbaar.")));

    SetImageServerExchange([](const QString &, bool, bool) { return S("<R><FOTOSOORT>P</FOTOSOORT></R>"); });
    EXPECT_FALSE(Send("2"));  // no photo file in the reply
    EXPECT_TRUE(QDir(m_send).entryList(QDir::Files).isEmpty());
}


TEST_F(AppServicesTest, ImageServerExchange)
{
    EXPECT_THROW(RequestPhotoInfo(S("871"), 0), EImageServerUnavailable);

    QString seenRequest;
    bool seen1 = false;
    bool seen2 = false;
    QString reply = S("<?xml version=\"1.0\"?><ANTWOORD><FOTOID> 42 </FOTOID></ANTWOORD>");
    SetImageServerExchange([&](const QString &request, bool flag1, bool flag2) {
        seenRequest = request;
        seen1 = flag1;
        seen2 = flag2;
        return reply;
    });
    EXPECT_EQ(RequestPhotoInfo(S("87<1"), 1), 42);
    EXPECT_EQ(seenRequest.toStdString(), S("<?xml version=\"1.0\"?><FOTOINFO><EANNUMMER>87&lt;1</EANNUMMER>"
                             "</FOTOINFO>").toStdString());
    EXPECT_FALSE(seen1);
    EXPECT_TRUE(seen2);
    EXPECT_EQ(RequestPhotoInfo(S("1"), 0), 42);
    EXPECT_TRUE(seen1);
    EXPECT_FALSE(seen2);
    for (const char *text : {"", "geen xml", "<A><B><FOTOID>9</FOTOID></B></A>"}) {
        reply = S(text);
        EXPECT_EQ(RequestPhotoInfo(S("1"), 2), 0) << text;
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
    const std::vector<int> widths{4, 6, 3};
    // Group 1 counts 3 but holds only 2 numbers, one of them invalid.
    ASSERT_TRUE(CreatePrintSortFile(tempFile, tablePath, widths, std::vector<int>{3, 2, 9},
                                    std::vector<int>{2, 3, 1}, table));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->FieldCount(), 3);
    EXPECT_EQ(table->FieldName(3), S("VELD0003"));
    EXPECT_EQ(table->IndexCount(), 2);
    EXPECT_EQ(table->IndexName(), S("SLTL1"));
    EXPECT_EQ(table->IndexExpression(), S("UPPER(VELD0002)"));
    EXPECT_EQ(tablePath, table->TablePath());
    EXPECT_TRUE(script->MessageTexts().isEmpty());

    // Without a usable group 1 there are no indexes at all.
    std::unique_ptr<TTempTb> plain;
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
    EXPECT_FALSE(CreatePrintSortFile(tempFile, tablePath, std::vector<int>{4}, {}, {}, table, &stop));
    EXPECT_TRUE(script->MessageTexts().isEmpty());

    EXPECT_FALSE(CreatePrintSortFile(tempFile, tablePath, std::vector<int>{300}, {}, {}, table));
    EXPECT_FALSE(table);
    EXPECT_EQ(script->MessageTexts(), QStringList{S("Afdruk-Sorteerbestand Niet Geopend")});
}

}  // namespace

namespace {

// Waits up to two seconds for a file that a started program writes.
QString WaitForFile(const QString &path)
{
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
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

// A program gets its parameters as separate arguments, never through a
// shell; a document goes to the desktop's opener.
TEST_F(AppServicesTest, ShellOpenStartsProgramsWithParametersAndOpensDocuments)
{
    const QString out = Path(S("args.txt"));
    const QString program = WriteScript(Path(S("prog.sh")), S("printf '%s|' \"$@\" > \"") + out + S("\""));
    EXPECT_TRUE(ShellOpenWithParameters(nullptr, S("  ") + program + S(" "), S(" \"een twee\" drie;rm -rf x ")));
    EXPECT_EQ(WaitForFile(out), S("een twee|drie;rm|-rf|x|"));

    const QString opened = Path(S("opened.txt"));
    plonix::os::SetShellOpenProgram(WriteScript(Path(S("opener.sh")), S("printf '%s' \"$1\" > \"") + opened + S("\"")));
    const QString document = Path(S("brief.pdf"));
    QFile(document).open(QIODevice::WriteOnly);
    EXPECT_TRUE(ShellOpenWithParameters(nullptr, document, S("/p")));
    EXPECT_EQ(WaitForFile(opened), document);
    plonix::os::SetShellOpenProgram(QString());
    EXPECT_FALSE(ShellOpenWithParameters(nullptr, S("   "), QString()));
}

TEST_F(AppServicesTest, DayStatementCheckRunsOnlyWhenInstalled)
{
    EXPECT_FALSE(StartDayStatementCheck(nullptr, 1, S("a"), S("b")));
    int ranMode = 0;
    SetDayStatementCheck([&](QObject *, int mode, const QString &, const QString &) {
        ranMode = mode;
        return true;
    });
    EXPECT_TRUE(StartDayStatementCheck(nullptr, 2, S("a"), S("b")));
    EXPECT_EQ(ranMode, 2);
    SetDayStatementCheck({});
}
