// The take-over from the other vendor's programs as the grower starts it:
// the main window offscreen on a data directory, with the take-over runs the
// program itself installs, export files in the take-over folder, and the
// menu's three conversion actions and the start-up switch "PRIVACONVERSIE".
// What the grower sees is the message log's result text; what is written is
// read back with dbfread.

#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/program.h"
#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "core/command_line.h"
#include "core/globals_qzt.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "masters/delivery_note_numbers.h"
#include "takeover/tests/takeover_test_support.h"
#include "platform/ini/ini_file.h"
#include "testing/build_paths.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString T(const char *text) { return QString::fromUtf8(text); }

const char *const kLayoutFonts[] = { "ean13.ttf", "fre3of9x.ttf", "free3of9.ttf", "COURI.TTF", "ARIALN.TTF",
    "ARIALNB.TTF", "ARIALNBI.TTF", "ARIALNI.TTF", "COUR.TTF", "COURBD.TTF", "COURBI.TTF" };

const QString kSucceeded = u"De conversie is succesvol afgerond"_s;

class TakeOverMenuTest : public takeover_test::TakeOverTest {
protected:
    void SetUp() override
    {
        TakeOverTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The new installation's rights files (everyone may do everything)
        // beside its tables.
        const QString rights = m_dir.DataDir() + u"RIGHTS/"_s;
        ASSERT_TRUE(QDir().mkpath(rights));
        const QString notCopied
            = plonix::testing::CopyDataFiles(plonix::testing::TemplateDataDirectory() + u"RIGHTS/"_s, rights);
        ASSERT_TRUE(notCopied.isEmpty()) << notCopied.toStdString();
        // A program start on the copied data directory: its own lock folder,
        // no company yet, the settings file naming the data directory. The
        // take-over logs into the program log the fixture reads.
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        m_settingsFile = paths.settingsFile;
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, m_dir.DataDir());
        ASSERT_TRUE(settings.UpdateFile().IsOk());

        // The communications program's data directory, made by that program.
        QProcess zunoComm;
        zunoComm.start(plonix::testing::BinaryDir() + u"/bin/ZunoComm"_s,
            { u"--create-data"_s, m_dir.Root() + u"/ZunoComm/Data/"_s });
        ASSERT_TRUE(zunoComm.waitForFinished(60000));
        ASSERT_EQ(zunoComm.exitCode(), 0) << zunoComm.readAllStandardError().toStdString();

        // The layouts' fonts are in the user's font folder already (the
        // program's folder of a build carries none); the user's folder is
        // the test's, so nothing of this machine's is touched.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (m_dir.Root() + u"/share"_s).toLocal8Bit());
        const QString fonts = m_dir.Root() + u"/share/fonts/"_s;
        ASSERT_TRUE(QDir().mkpath(fonts));
        for (const char *font : kLayoutFonts) {
            QFile file(fonts + QString::fromLatin1(font));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("font");
        }
        // The number client's settings beside a client of the test's own.
        m_clientFolder = m_dir.Root() + u"/Programma/"_s;
        ASSERT_TRUE(QDir().mkpath(m_clientFolder));
        SetDeliveryNoteClientFolder(m_clientFolder);

        // The menu's take-over actions run what the program binds to them.
        m_savedHooks = MainJobHooks();
        InstallTakeOverRuns();
        // The machine's process list is shared by the tests that run at the
        // same time: the order program's stand-in of one would keep the
        // others waiting. Only the test of that wait reads the real list.
        MainJobHooks().isProcessRunning = [](const QString &) { return false; };
    }

    void TearDown() override
    {
        m_window.reset();
        plonix::testing::FlushWindowEvents();
        SetDeliveryNoteClientFolder(QString());
        MainJobHooks() = m_savedHooks;
        if (m_oldDataHome.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", m_oldDataHome);
        }
        RemoveMessageRouting();
        SetProgramBaseName(QString());
        BackgroundFlag = false;
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
        TakeOverTest::TearDown();
    }

    // The main window started as the program starts it (its arguments
    // given), shown offscreen.
    void StartWindow(const QStringList &arguments = {})
    {
        SetProgramArguments(arguments);
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << Shown().MessageTexts().join(u"|"_s).toStdString();
        m_window->show();
        plonix::testing::FlushWindowEvents();
    }

    void Trigger(const char *name)
    {
        QAction *action = m_window->Action(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        plonix::testing::FlushWindowEvents();
    }

    // The export of the order program: every file it writes, a location, a
    // product, the letter-number password and one sold party with two
    // transactions; the files are in place, so the program is not started.
    void WriteOrderAssistExport()
    {
        for (const QString &name : TdmOrderAssist::OrderAssistFileNames()) {
            WriteExportFile(name, {});
        }
        WriteExportFile(T("vest.txt"), { Line(6, { { 5, T("Kas Noord") }, { 6, T("1") } }) });
        WriteExportFile(T("prod.txt"),
            { Line(6, { { 1, T("1") }, { 3, T("roos") }, { 5, T("Roos Avalanche") }, { 6, T("100") } }) });
        WriteExportFile(T("config.txt"), { Line(3, { { 1, T("brief-geheim") }, { 3, T("BRFPSSWD") } }) });
        WriteExportFile(T("tpty.txt"), { Party(T("1"), 7, T("100"), { { 45, T("1234") } }) });
        WriteExportFile(T("trns.txt"),
            { Transaction(7, 1, T("20.00"), 10, 500), Transaction(7, 2, T("30.00"), 10, 501) });
        RemoveAllRecords(T("PAKKET"));
        AddRecord(T("PAKKET"), { { 17, T("J") } });
    }

    void WriteTeeltAssistExport()
    {
        WriteExportFile(T("11005.PSM"),
            { Line(21,
                { { 1, T("11005") }, { 2, T("10523") }, { 3, T("1") }, { 13, T("2") }, { 14, T("0.50") },
                    { 15, T("777") }, { 16, T("1!") }, { 19, T("10") } }) });
        WriteExportFile(T("afzb.txt"), {});
    }

    // The texts the grower saw since the last call (message windows, error
    // displays) and the message log's lines, without their time stamps.
    QStringList TakeShown()
    {
        const QStringList texts = Shown().MessageTexts();
        Shown().Clear();
        return texts;
    }
    QStringList MessageLog() const
    {
        QStringList lines;
        if (TheMessageLogger) {
            for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
                lines.append(TheMessageLogger->Lines().Get(i).section(QLatin1Char(' '), 2));
            }
        }
        return lines;
    }

    std::map<QString, size_t> TableSizes()
    {
        std::map<QString, size_t> sizes;
        for (const char *table : { "BEDRFLOC", "PROD", "DAGPTY", "DAGBUY" }) {
            sizes[T(table)] = ReadWithDbfread(T(table)).size();
        }
        return sizes;
    }

    static int CountWhere(const std::vector<QJsonObject> &rows, const char *field, const QString &value)
    {
        return int(std::count_if(rows.begin(), rows.end(),
            [&](const QJsonObject &row) { return row.value(T(field)).toString().trimmed() == value; }));
    }

    QString m_settingsFile;
    QString m_clientFolder;
    QByteArray m_oldDataHome;
    TMainJobHooks m_savedHooks;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
};

TEST_F(TakeOverMenuTest, CompleteTakeOverFromTheMenuWritesTheDataThenRunsTheCodeListUpdates)
{
    StartWindow();
    WriteOrderAssistExport();
    const auto before = TableSizes();
    TakeShown();

    Trigger("aConvPrivaOA");

    // The run's result, then the code-list updates' outcome: this
    // installation has no update files, so both updates say why.
    const QStringList shown = TakeShown();
    ASSERT_FALSE(shown.isEmpty());
    const QString result = shown.last();
    EXPECT_TRUE(result.startsWith(kSucceeded + u" Fout opgetreden bij importeren Floricode update bedrijfscodes: "_s))
        << shown.join(u"|"_s).toStdString();
    EXPECT_TRUE(result.contains(u" Fout opgetreden bij importeren Floricode update linnaeus: "_s))
        << result.toStdString();
    EXPECT_FALSE(result.contains(u"Importeren Florecom Update is gelukt"_s));
    EXPECT_EQ(MessageLog().count(result), 1) << MessageLog().join(u"|"_s).toStdString();

    // Written: the location, the product, the party with its two buyers; the
    // report templates in the settings record; the
    // number client's settings with the export's password and none in the log.
    const auto first = TableSizes();
    EXPECT_EQ(CountWhere(ReadWithDbfread(T("BEDRFLOC")), "DBLNAAM", T("Kas Noord")), 1);
    EXPECT_EQ(CountWhere(ReadWithDbfread(T("PROD")), "PROMS", T("Roos Avalanche")), 1);
    EXPECT_EQ(first.at(T("DAGPTY")), before.at(T("DAGPTY")) + 1);
    EXPECT_EQ(first.at(T("DAGBUY")), before.at(T("DAGBUY")) + 2);
    EXPECT_EQ(ReadWithDbfread(T("DAGPTY")).back().value(T("DPTOMZ")).toString().trimmed(), T("50.00"));
    EXPECT_EQ(StoredField(T("INSTEL"), 1, 42).trimmed(), m_dir.Root() + u"/Bedrijf/Excel/LeegOverzicht-OPR.xls"_s);
    const QString ini = m_clientFolder + u"Drevon.ini"_s;
    EXPECT_EQ(plonix::ini::ReadIniString(ini, T("Drevon_FH"), T("Wachtwoord"), QString()), T("brief-geheim"));
    EXPECT_TRUE(LogText().contains(u"Begin import transacties"_s));
    EXPECT_FALSE(LogText().contains(u"brief-geheim"_s));

    // The same export taken over again from the menu adds nothing twice.
    Trigger("aConvPrivaOA");
    EXPECT_TRUE(TakeShown().join(u"|"_s).contains(kSucceeded));
    EXPECT_EQ(TableSizes(), first);
}

TEST_F(TakeOverMenuTest, TransactionsOnlyAndTeeltAssistFromTheMenuEndWithTheRunsOwnText)
{
    StartWindow();
    WriteOrderAssistExport();
    WriteTeeltAssistExport();
    const auto before = TableSizes();
    TakeShown();

    Trigger("aConPrivaOATrans");
    // No code-list updates after a transactions-only run: the run's own text.
    EXPECT_EQ(TakeShown().join(u"|"_s), kSucceeded);
    const auto transactions = TableSizes();
    EXPECT_EQ(transactions.at(T("PROD")), before.at(T("PROD")));
    EXPECT_EQ(transactions.at(T("DAGPTY")), before.at(T("DAGPTY")) + 1);
    EXPECT_EQ(transactions.at(T("DAGBUY")), before.at(T("DAGBUY")) + 2);

    Trigger("aConvPrivaTA");
    EXPECT_EQ(TakeShown().join(u"|"_s), kSucceeded);
    EXPECT_EQ(ReadWithDbfread(T("DAGBUY")).size(), transactions.at(T("DAGBUY")) + 1);
    EXPECT_EQ(MessageLog().count(kSucceeded), 2) << MessageLog().join(u"|"_s).toStdString();
}

TEST_F(TakeOverMenuTest, AnErrorThatEndsARunIsShownAndWithoutCommunicationsDataOnlyTeeltAssistRuns)
{
    StartWindow();
    WriteOrderAssistExport();
    // The cultivation program's export without its day-statement file.
    WriteExportFile(T("afzb.txt"), {});
    TakeShown();

    Trigger("aConvPrivaTA");
    const QStringList shown = TakeShown();
    ASSERT_EQ(shown.size(), 1) << shown.join(u"|"_s).toStdString();
    EXPECT_TRUE(shown[0].startsWith(u"Vereist importbestand 11005.psm is niet aangetroffen in map: "_s))
        << shown[0].toStdString();
    // The result text of a run that an error ended is not shown.
    EXPECT_FALSE(MessageLog().join(u"|"_s).contains(u"fouten opgetreden"_s));

    // The communications program's data gone: the order program's
    // take-over is refused, the cultivation program's runs.
    ASSERT_TRUE(QDir(m_dir.Root() + u"/ZunoComm"_s).removeRecursively());
    const auto before = TableSizes();
    Trigger("aConvPrivaOA");
    EXPECT_EQ(TakeShown().join(u"|"_s), u"De conversie is niet mogelijk. Geen communicatie-databestanden aangetroffen."_s);
    EXPECT_EQ(TableSizes(), before);

    WriteTeeltAssistExport();
    Trigger("aConvPrivaTA");
    EXPECT_EQ(TakeShown().join(u"|"_s), kSucceeded);
    EXPECT_EQ(ReadWithDbfread(T("DAGBUY")).size(), before.at(T("DAGBUY")) + 1);
}

// The grower closes the order program when asked whether he did.
class TClosesOrderAssist : public TScriptedInteraction {
public:
    explicit TClosesOrderAssist(QProcess &program) : m_program(program) { }

    int AskChoice(const TChoiceRequest &request) override
    {
        if (request.question == u"Heeft u Order-Assist inmiddels afgesloten?"_s && m_closeWhenAsked) {
            m_program.kill();
            m_program.waitForFinished();
        }
        return TScriptedInteraction::AskChoice(request);
    }
    bool m_closeWhenAsked = false;

private:
    QProcess &m_program;
};

TEST_F(TakeOverMenuTest, TheTakeOverWaitsWhileTheOrderProgramRuns)
{
    StartWindow();
    WriteOrderAssistExport();
    // The program's own look at the running processes, and the order
    // program under its own name among them.
    MainJobHooks().isProcessRunning = nullptr;
    const QString program = m_dir.Root() + u"/ORD_WIN32.exe"_s;
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
    QProcess orderAssist;
    orderAssist.start(program, { u"120"_s });
    ASSERT_TRUE(orderAssist.waitForStarted(10000));
    const auto before = TableSizes();

    TInteractionScope<TClosesOrderAssist> grower(orderAssist);
    // "Nee", "Nee", then "Ja" to "... de conversie niet wilt uitvoeren?".
    grower->AddAnswers({ kChoiceSecond, kChoiceSecond, kChoiceFirst });
    Trigger("aConvPrivaOA");
    QStringList questions;
    for (const TShownItem &item : grower->ShownOf(TShownItem::What::Question)) {
        questions << item.text;
    }
    EXPECT_EQ(questions.join(u"|"_s),
        u"Heeft u Order-Assist inmiddels afgesloten?|Wilt u nogmaals proberen om de conversie te starten?|"
        u"Weet u zeker dat u de conversie niet wilt uitvoeren?"_s);
    EXPECT_EQ(grower->MessageTexts().join(u"|"_s),
        u"Order-Assist draait nog. Sluit nu direct Order-Assist af, maar laat PlonixKweker aanstaan."_s);
    EXPECT_EQ(TableSizes(), before);
    EXPECT_FALSE(LogText().contains(u"Begin import"_s));

    // Asked again, the grower closes it and says so: the take-over runs.
    grower->Clear();
    grower->m_closeWhenAsked = true;
    grower->AddAnswers({ kChoiceFirst });
    Trigger("aConvPrivaOA");
    EXPECT_EQ(grower->ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_TRUE(grower->MessageTexts().join(u"|"_s).contains(kSucceeded)) << grower->MessageTexts().join(u"|"_s).toStdString();
    EXPECT_EQ(TableSizes().at(T("DAGPTY")), before.at(T("DAGPTY")) + 1);
}

TEST_F(TakeOverMenuTest, TheSwitchPrivaconversieRunsTheCompleteTakeOverAtStartUp)
{
    // The export is there before the program starts; the switch is given
    // as the grower's shortcut gives it.
    DataDirectory = m_dir.DataDir();
    WriteOrderAssistExport();
    const auto before = TableSizes();
    DataDirectory.clear();

    StartWindow({ u"privaconversie"_s });

    const QString shown = TakeShown().join(u"|"_s);
    EXPECT_TRUE(shown.contains(kSucceeded + u" Fout opgetreden bij importeren Floricode update bedrijfscodes: "_s))
        << shown.toStdString();
    EXPECT_TRUE(MessageLog().join(u"|"_s).contains(kSucceeded)) << MessageLog().join(u"|"_s).toStdString();
    EXPECT_EQ(CountWhere(ReadWithDbfread(T("PROD")), "PROMS", T("Roos Avalanche")), 1);
    EXPECT_EQ(TableSizes().at(T("DAGPTY")), before.at(T("DAGPTY")) + 1);
}

} // namespace
