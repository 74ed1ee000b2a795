#include "core/interaction.h"

#include "core/background_interaction.h"
#include "core/general/file_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every test gets its own program log and leaves the run modes as it found
// them.
class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Log/test.log"));
        BackgroundFlag = false;
        PackageSwitch10 = false;
    }
    void TearDown() override
    {
        BackgroundFlag = false;
        PackageSwitch10 = false;
        TheMessageLogger.reset();
        SetProgramLogFilePath(QString());
    }

    QStringList LogLines() const
    {
        QFile file(m_dir.Root() + QStringLiteral("/Log/test.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Without the time stamp "dd-mm-yyyy hh:mm:ss : ".
        for (QString &line : lines)
            line = line.mid(22);
        return lines;
    }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(InteractionTest, ScriptedServiceAnswersQuestionsInOrderAndRecordsThem)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{kChoiceSecond, kChoiceFirst});
    EXPECT_EQ(ConfirmDeleteData(), kChoiceSecond);
    EXPECT_EQ(AskSaveData(S("Orders"), S("de order")), kChoiceFirst);
    // No answer left: Esc, and the test can see that it forgot one.
    EXPECT_EQ(ConfirmReindex(S("DBFS")), kChoiceEsc);
    EXPECT_EQ(script->UnansweredQuestions(), 1);

    const auto questions = script->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0].question.question, S("Deze Gegevens Verwijderen ?"));
    EXPECT_EQ(questions[0].question.kind, 2);
    EXPECT_EQ(questions[0].question.defaultButton, kChoiceSecond);
    EXPECT_EQ(questions[0].question.firstCaption, S("Ja"));
    EXPECT_EQ(questions[0].question.secondCaption, S("Nee"));
    EXPECT_EQ(questions[1].question.question, S("Wilt U de order Bewaren ?"));
    EXPECT_EQ(questions[1].question.caption, S("Orders"));
    EXPECT_EQ(questions[1].question.kind, 3);
    EXPECT_EQ(questions[1].question.defaultButton, 0);
    EXPECT_EQ(questions[2].question.question, S("Beginnen met Herindexeren Bestanden + DBFS ?"));
}

TEST_F(InteractionTest, FixedQuestionTexts)
{
    TInteractionScope<TScriptedInteraction> script;
    ConfirmDataCorrect();
    ConfirmReindex(S("   "));
    const auto questions = script->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, S("Bent U Akkoord met deze Gegevens ?"));
    EXPECT_EQ(questions[0].question.kind, 2);
    EXPECT_EQ(questions[0].question.defaultButton, 0);
    EXPECT_EQ(questions[1].text, S("Beginnen met Herindexeren Bestanden ?"));
    EXPECT_EQ(questions[1].question.kind, 1);
    EXPECT_EQ(questions[1].question.defaultButton, kChoiceSecond);
}

TEST_F(InteractionTest, AnswerOutsideOneToThreeCountsAsEsc)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{0, 7});
    EXPECT_EQ(AskYesNo(nullptr, 1, QString(), S("Vraag"), 1), kChoiceEsc);
    EXPECT_EQ(AskYesNo(nullptr, 1, QString(), S("Vraag"), 1), kChoiceEsc);
}

TEST_F(InteractionTest, ChoiceWindowGetsAtMostEightLines)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QString::number(i);
    ShowChoiceWindow(nullptr, 1, QString(), S("Doorgaan?"), S("Ja"), S("Nee"), 1, lines);
    ASSERT_EQ(script->Shown().size(), 1u);
    EXPECT_EQ(script->Shown()[0].question.lines, lines.mid(0, 8));
}

TEST_F(InteractionTest, GlyphMessageWithNineLinesWarnsFirstAndCutsTheCallersList)
{
    TInteractionScope<TScriptedInteraction> script;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    QStringList details;
    for (int i = 1; i <= 9; ++i)
        details << QStringLiteral("regel %1").arg(i);

    ShowGlyphMessage(2, S("Let op"), details, 10);

    const auto windows = script->ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].text, S("Teveel regels meegegeven aan de melding !!!!"));
    EXPECT_EQ(windows[0].kind, 3);
    EXPECT_TRUE(windows[0].details.isEmpty());
    EXPECT_EQ(windows[0].seconds, 10);
    EXPECT_EQ(windows[1].text, S("Let op"));
    EXPECT_EQ(windows[1].kind, 2);
    EXPECT_EQ(windows[1].details.size(), 8);
    EXPECT_EQ(details.size(), 8);
    // The message log got the text and all nine lines, before the cut.
    EXPECT_EQ(TheMessageLogger->Lines().Count(), 10);
    EXPECT_TRUE(TheMessageLogger->Lines().Get(9).endsWith(S(" regel 9")));
    EXPECT_TRUE(LogLines().isEmpty());
}

struct LogModeCase {
    const char *name;
    bool background;
    bool switch10;
};

class MessagesToLogTest : public InteractionTest, public ::testing::WithParamInterface<LogModeCase> {};

TEST_P(MessagesToLogTest, MessagesAreWrittenToTheLogInsteadOfShown)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    BackgroundFlag = GetParam().background;
    PackageSwitch10 = GetParam().switch10;

    QStringList details;
    for (int i = 1; i <= 9; ++i)
        details << QStringLiteral("regel %1").arg(i);
    ShowGlyphMessage(3, S("Fout bij verwerken"), details, 5);
    ShowFileNotFound(S("ORDER.DBF"));
    TheMessageLogger->AddMessage(S("Onvoldoende file-handles"), {}, true, 10);

    EXPECT_TRUE(script->MessageTexts().isEmpty());
    QStringList expected{S("Fout bij verwerken")};
    expected << details;  // every line: nothing is cut when nothing is shown
    expected << S("Bestand ORDER.DBF Niet Gevonden !") << S("Onvoldoende file-handles");
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(details.size(), 9);
    // The message log keeps its lines in every mode.
    EXPECT_EQ(TheMessageLogger->Lines().Count(), 11);
}

INSTANTIATE_TEST_SUITE_P(Modes, MessagesToLogTest,
                         ::testing::Values(LogModeCase{"Background", true, false},
                                           LogModeCase{"PackageSwitch10", false, true}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(InteractionTest, BackgroundRunAnswersQuestionsWithEscAndLogsThem)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    BackgroundFlag = true;
    const int answer = ShowChoiceWindow(nullptr, 2, QString(), S("Wilt u toch afsluiten?"), S("Ja"), S("Nee"), 2,
                                        {S("Er worden op het moment EDI-berichten vertaald!")});
    EXPECT_EQ(answer, kChoiceEsc);
    // The installed script was not asked: nothing may wait for a user.
    EXPECT_TRUE(script->Shown().empty());
    EXPECT_EQ(LogLines(), (QStringList{S("Er worden op het moment EDI-berichten vertaald!"),
                                       UnansweredQuestionLogText(S("Wilt u toch afsluiten?"))}));
}

TEST_F(InteractionTest, PackageSwitch10StillAsksQuestions)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    PackageSwitch10 = true;
    EXPECT_EQ(AskYesNo(nullptr, 1, QString(), S("Verwerken?"), 0), kChoiceFirst);
}

TEST_F(InteractionTest, PlainMessageWindowsCarryTheirTextsTimesAndColours)
{
    TInteractionScope<TScriptedInteraction> script;
    ShowMessageWindow(S("Klaar"), 0);
    ShowCannotDeleteMessage(S("Order 12"));
    ShowFileNotOpened(S("A.DBF"));
    ShowFileNotAccessible(S("B.DBF"));
    ShowFileInUse(S("C.DBF"));
    ShowColouredMessageWindow(S("Groen"), kMessageGreen, 2.5);

    const auto &shown = script->Shown();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].seconds, 0);
    EXPECT_FALSE(shown[0].colour.has_value());
    EXPECT_EQ(shown[1].text, S("Order 12"));
    EXPECT_EQ(shown[1].details, QStringList{S("Deze Gegevens kunnen nog niet verwijderd worden !")});
    EXPECT_EQ(shown[1].seconds, 4.5);
    EXPECT_EQ(shown[2].text, S("Bestand A.DBF Niet Geopend !"));
    EXPECT_EQ(shown[2].seconds, 10);
    EXPECT_EQ(shown[3].text, S("Kan bestand B.DBF Niet Benaderen !"));
    EXPECT_EQ(shown[4].text, S(" C.DBF is op dit moment in Gebruik  !"));
    EXPECT_EQ(shown[5].colour, kMessageGreen);
    EXPECT_EQ(shown[5].seconds, 2.5);
    // The plain windows are not entered in a message log (there is none here,
    // and none was made).
    EXPECT_FALSE(TheMessageLogger);
}

TEST_F(InteractionTest, ProgressNestsAndStopsOnTheCancelFlag)
{
    TInteractionScope<TScriptedInteraction> script;
    script->CancelAtStep(3);
    int done = 0;
    {
        TProgressScope outer(S("Herindexeren"), 10);
        {
            // A job called by a job shares the display.
            TProgressScope inner(S("ORDER.DBF"), 5);
            EXPECT_EQ(script->ProgressDepth(), 2);
        }
        EXPECT_EQ(script->ShownOf(TShownItem::What::ProgressFinish).size(), 0u);
        for (int i = 1; i <= 10 && !outer.Cancelled(); ++i) {
            outer.Step(i, 10);
            ++done;
        }
    }
    EXPECT_EQ(done, 2);  // the inner start counted as the first step
    EXPECT_EQ(script->ShownOf(TShownItem::What::ProgressStart).size(), 1u);
    EXPECT_EQ(script->ShownOf(TShownItem::What::ProgressFinish).size(), 1u);
    EXPECT_EQ(script->ProgressDepth(), 0);
    // A new job starts with the flag cleared.
    TProgressScope again(S("Opnieuw"));
    EXPECT_FALSE(again.Cancelled());
}

TEST_F(InteractionTest, DefaultServiceIsTheLogFile)
{
    ASSERT_FALSE(SetInteraction(nullptr));
    EXPECT_TRUE(Interaction().IsUnattended());
    ShowGlyphMessage(1, S("Zonder venster"), QStringList(), 5);
    EXPECT_EQ(LogLines(), QStringList{S("Zonder venster")});
}

}  // namespace

#include "core/message_routing.h"
#include "core/tables/table_messages.h"

namespace {

TEST_F(InteractionTest, TableAndFileMessagesReachTheService)
{
    TInteractionScope<TScriptedInteraction> script;
    InstallMessageRouting();
    table_messages::ShowFileNotFound(S("ORDER.DBF"));
    table_messages::ShowInformationBox(S("Bestands Definitie X Niet gevonden"));
    table_messages::ShowGlyphMessage(3, S("Fout"), {S("regel")}, 10);
    EXPECT_FALSE(MoveFileWithMessage(QString(), m_dir.Root() + S("/geen"), QString(), m_dir.Root() + S("/doel")));
    RemoveMessageRouting();

    const auto &shown = script->Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].what, TShownItem::What::MessageWindow);
    EXPECT_EQ(shown[0].text, S("Bestand ORDER.DBF Niet Gevonden !"));
    EXPECT_EQ(shown[0].seconds, 10);
    EXPECT_EQ(shown[1].what, TShownItem::What::OkBox);
    EXPECT_EQ(shown[1].kind, 1);
    EXPECT_EQ(shown[2].what, TShownItem::What::GlyphWindow);
    EXPECT_EQ(shown[2].details, QStringList{S("regel")});
    EXPECT_EQ(shown[3].what, TShownItem::What::OkBox);
    EXPECT_EQ(shown[3].kind, 2);
    EXPECT_TRUE(shown[3].text.startsWith(S("Kan  ")));
}

}  // namespace
