/*
 * Checks the questions, messages and progress displays that the program sends through one
 * replaceable interaction service. Most tests install a TScriptedInteraction, which answers
 * questions from a list and records what would have been shown, so that texts, kinds, times and
 * order can be compared afterwards. BackgroundFlag and PackageSwitch10 divert messages to the
 * program log, and BackgroundFlag also answers questions with Esc; the log file is read back to
 * prove it. Some messages are entered in TheMessageLogger as well, a separate list in memory that
 * a test must make itself. These globals are shared, so the fixture resets them after each test.
 */
#include "core/interaction.h"

#include "core/background_interaction.h"
#include "core/general/file_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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
        // Tests that need a message logger make one; it must not survive, because another test
        // asserts that there is none.
        TheMessageLogger.reset();
        SetProgramLogFilePath(QString());
    }

    // The lines of the program log without their time stamps, so that they can be compared with
    // fixed texts. A log that was not written gives an empty list.
    QStringList LogLines() const
    {
        QFile file(m_dir.Root() + QStringLiteral("/Log/test.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Without the time stamp "dd-mm-yyyy hh:mm:ss : ".
        for (QString &line : lines)
            line = line.mid(22);
        // The stamp cut off above is 10 characters of date, a blank, 8 of time and the 3 of " : ",
        // together 22.
        return lines;
    }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(InteractionTest, ScriptedServiceAnswersQuestionsInOrderAndRecordsThem)
{
    // Two answers for the three questions below, so that the last one finds the list empty.
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{kChoiceSecond, kChoiceFirst});
    EXPECT_EQ(ConfirmDeleteData(), kChoiceSecond);
    EXPECT_EQ(AskSaveData(u"Orders"_s, u"de order"_s), kChoiceFirst);
    // No answer left: Esc, and the test can see that it forgot one.
    EXPECT_EQ(ConfirmReindex(u"DBFS"_s), kChoiceEsc);
    EXPECT_EQ(script->UnansweredQuestions(), 1);

    const auto questions = script->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0].question.question, u"Deze Gegevens Verwijderen ?"_s);
    EXPECT_EQ(questions[0].question.kind, 2);
    // The default button for deleting is the second, "Nee", so a confirmation by habit deletes
    // nothing.
    EXPECT_EQ(questions[0].question.defaultButton, kChoiceSecond);
    EXPECT_EQ(questions[0].question.firstCaption, u"Ja"_s);
    EXPECT_EQ(questions[0].question.secondCaption, u"Nee"_s);
    EXPECT_EQ(questions[1].question.question, u"Wilt U de order Bewaren ?"_s);
    EXPECT_EQ(questions[1].question.caption, u"Orders"_s);
    EXPECT_EQ(questions[1].question.kind, 3);
    EXPECT_EQ(questions[1].question.defaultButton, 0);
    // The name given to ConfirmReindex is appended after " + "; the next test shows the text
    // without it.
    EXPECT_EQ(questions[2].question.question, u"Beginnen met Herindexeren Bestanden + DBFS ?"_s);
}

TEST_F(InteractionTest, FixedQuestionTexts)
{
    // No answers are given: only the recorded texts count here, and the results are ignored.
    TInteractionScope<TScriptedInteraction> script;
    ConfirmDataCorrect();
    // A name of blanks counts as no name, so the " + " part is left out of the question.
    ConfirmReindex(u"   "_s);
    const auto questions = script->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, u"Bent U Akkoord met deze Gegevens ?"_s);
    EXPECT_EQ(questions[0].question.kind, 2);
    EXPECT_EQ(questions[0].question.defaultButton, 0);
    EXPECT_EQ(questions[1].text, u"Beginnen met Herindexeren Bestanden ?"_s);
    EXPECT_EQ(questions[1].question.kind, 1);
    EXPECT_EQ(questions[1].question.defaultButton, kChoiceSecond);
}

TEST_F(InteractionTest, AnswerOutsideOneToThreeCountsAsEsc)
{
    // One value below and one above the valid range of 1 to 3.
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{0, 7});
    EXPECT_EQ(AskYesNo(nullptr, 1, QString(), u"Vraag"_s, 1), kChoiceEsc);
    EXPECT_EQ(AskYesNo(nullptr, 1, QString(), u"Vraag"_s, 1), kChoiceEsc);
}

TEST_F(InteractionTest, ChoiceWindowGetsAtMostEightLines)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QString::number(i);
    ShowChoiceWindow(nullptr, 1, QString(), u"Doorgaan?"_s, u"Ja"_s, u"Nee"_s, 1, lines);
    ASSERT_EQ(script->Shown().size(), 1u);
    // Of the twelve lines given, the window gets "1" to "8"; the rest is dropped without a
    // warning.
    EXPECT_EQ(script->Shown()[0].question.lines, lines.mid(0, 8));
}

TEST_F(InteractionTest, GlyphMessageWithNineLinesWarnsFirstAndCutsTheCallersList)
{
    TInteractionScope<TScriptedInteraction> script;
    // Glyph messages are also entered in the message log, so one is made here to count what
    // arrives in it.
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    QStringList details;
    for (int i = 1; i <= 9; ++i)
        details << QStringLiteral("regel %1").arg(i);

    // The list is passed by reference and shortened by the call: details has 9 lines before it and
    // 8 after it.
    ShowGlyphMessage(2, u"Let op"_s, details, 10);

    const auto windows = script->ShownOf(TShownItem::What::GlyphWindow);
    // The warning about too many lines comes first, as a window of its own without details, and
    // then the message itself.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].text, u"Teveel regels meegegeven aan de melding !!!!"_s);
    EXPECT_EQ(windows[0].kind, 3);
    EXPECT_TRUE(windows[0].details.isEmpty());
    EXPECT_EQ(windows[0].seconds, 10);
    EXPECT_EQ(windows[1].text, u"Let op"_s);
    EXPECT_EQ(windows[1].kind, 2);
    EXPECT_EQ(windows[1].details.size(), 8);
    EXPECT_EQ(details.size(), 8);
    // The message log got the text and all nine lines, before the cut.
    EXPECT_EQ(TheMessageLogger->Lines().Count(), 10);
    EXPECT_TRUE(TheMessageLogger->Lines().Get(9).endsWith(u" regel 9"_s));
    // Messages that are shown do not go to the program log file.
    EXPECT_TRUE(LogLines().isEmpty());
}

// A run mode in which messages go to the log. In each case used, just one flag is set, which
// proves that either is enough by itself.
struct LogModeCase {
    const char *name;
    bool background;
    bool switch10;
};

// InteractionTest is not parameterized, so the parameter interface is added as a second base
// class.
class MessagesToLogTest : public InteractionTest, public ::testing::WithParamInterface<LogModeCase> {};

TEST_P(MessagesToLogTest, MessagesAreWrittenToTheLogInsteadOfShown)
{
    // Installed to catch windows: a message that was shown after all would be recorded here.
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    BackgroundFlag = GetParam().background;
    PackageSwitch10 = GetParam().switch10;

    QStringList details;
    for (int i = 1; i <= 9; ++i)
        details << QStringLiteral("regel %1").arg(i);
    ShowGlyphMessage(3, u"Fout bij verwerken"_s, details, 5);
    ShowFileNotFound(u"ORDER.DBF"_s);
    TheMessageLogger->AddMessage(u"Onvoldoende file-handles"_s, {}, true, 10);

    EXPECT_TRUE(script->MessageTexts().isEmpty());
    // The order of the calls is the order in the file: 1 text, 9 details and 2 single messages, 12
    // lines in all.
    QStringList expected{u"Fout bij verwerken"_s};
    expected << details;  // every line: nothing is cut when nothing is shown
    expected << u"Bestand ORDER.DBF Niet Gevonden !"_s << u"Onvoldoende file-handles"_s;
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
    // The scripted answer 1 would give kChoiceFirst, so an Esc proves that the script was
    // bypassed.
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    BackgroundFlag = true;
    const int answer = ShowChoiceWindow(nullptr, 2, QString(), u"Wilt u toch afsluiten?"_s, u"Ja"_s, u"Nee"_s, 2,
                                        {u"Er worden op het moment EDI-berichten vertaald!"_s});
    EXPECT_EQ(answer, kChoiceEsc);
    // The installed script was not asked: nothing may wait for a user.
    EXPECT_TRUE(script->Shown().empty());
    // The explaining lines are logged first and then the question, in the wording of
    // UnansweredQuestionLogText.
    EXPECT_EQ(LogLines(), (QStringList{u"Er worden op het moment EDI-berichten vertaald!"_s,
                                       UnansweredQuestionLogText(u"Wilt u toch afsluiten?"_s)}));
}

TEST_F(InteractionTest, PackageSwitch10StillAsksQuestions)
{
    TInteractionScope<TScriptedInteraction> script(std::initializer_list<int>{1});
    PackageSwitch10 = true;
    // The switch diverts messages but not questions: the script is asked and its answer 1 comes
    // back as kChoiceFirst.
    EXPECT_EQ(AskYesNo(nullptr, 1, QString(), u"Verwerken?"_s, 0), kChoiceFirst);
}

TEST_F(InteractionTest, PlainMessageWindowsCarryTheirTextsTimesAndColours)
{
    TInteractionScope<TScriptedInteraction> script;
    ShowMessageWindow(u"Klaar"_s, 0);
    // The caller's text becomes the heading and the fixed sentence goes into the details.
    ShowCannotDeleteMessage(u"Order 12"_s);
    ShowFileNotOpened(u"A.DBF"_s);
    ShowFileNotAccessible(u"B.DBF"_s);
    ShowFileInUse(u"C.DBF"_s);
    ShowColouredMessageWindow(u"Groen"_s, kMessageGreen, 2.5);

    const auto &shown = script->Shown();
    // Fatal on failure, because the checks below index six elements.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].seconds, 0);
    // The colour is optional and stays unset for a plain window; ShowColouredMessageWindow sets
    // it.
    EXPECT_FALSE(shown[0].colour.has_value());
    EXPECT_EQ(shown[1].text, u"Order 12"_s);
    EXPECT_EQ(shown[1].details, QStringList{u"Deze Gegevens kunnen nog niet verwijderd worden !"_s});
    EXPECT_EQ(shown[1].seconds, 4.5);
    EXPECT_EQ(shown[2].text, u"Bestand A.DBF Niet Geopend !"_s);
    EXPECT_EQ(shown[2].seconds, 10);
    EXPECT_EQ(shown[3].text, u"Kan bestand B.DBF Niet Benaderen !"_s);
    EXPECT_EQ(shown[4].text, u" C.DBF is op dit moment in Gebruik  !"_s);
    EXPECT_EQ(shown[5].colour, kMessageGreen);
    EXPECT_EQ(shown[5].seconds, 2.5);
    // The plain windows are not entered in a message log (there is none here,
    // and none was made).
    EXPECT_FALSE(TheMessageLogger);
}

TEST_F(InteractionTest, ProgressNestsAndStopsOnTheCancelFlag)
{
    TInteractionScope<TScriptedInteraction> script;
    // The script raises the cancel flag at the third progress step it sees, counted over all
    // nested jobs.
    script->CancelAtStep(3);
    int done = 0;
    {
        TProgressScope outer(u"Herindexeren"_s, 10);
        {
            // A job called by a job shares the display.
            TProgressScope inner(u"ORDER.DBF"_s, 5);
            EXPECT_EQ(script->ProgressDepth(), 2);
        }
        // The end of the inner job only lowers the depth from 2 to 1; the display finishes when
        // the outermost job ends.
        EXPECT_EQ(script->ShownOf(TShownItem::What::ProgressFinish).size(), 0u);
        // The inner start was step 1, so Step(1, 10) is step 2 and Step(2, 10) is step 3, which
        // raises the flag. The loop then ends with done at 2.
        for (int i = 1; i <= 10 && !outer.Cancelled(); ++i) {
            outer.Step(i, 10);
            ++done;
        }
    }
    EXPECT_EQ(done, 2);  // the inner start counted as the first step
    // The nested job adds no start of its own to the record, just as it adds no finish.
    EXPECT_EQ(script->ShownOf(TShownItem::What::ProgressStart).size(), 1u);
    EXPECT_EQ(script->ShownOf(TShownItem::What::ProgressFinish).size(), 1u);
    EXPECT_EQ(script->ProgressDepth(), 0);
    // A new job starts with the flag cleared.
    TProgressScope again(u"Opnieuw"_s);
    EXPECT_FALSE(again.Cancelled());
}

TEST_F(InteractionTest, DefaultServiceIsTheLogFile)
{
    // SetInteraction returns the service that was installed before. Getting none proves that the
    // scopes of earlier tests left nothing behind.
    ASSERT_FALSE(SetInteraction(nullptr));
    EXPECT_TRUE(Interaction().IsUnattended());
    // There is no message logger in this test, and the message must still reach the log file.
    ShowGlyphMessage(1, u"Zonder venster"_s, QStringList(), 5);
    EXPECT_EQ(LogLines(), QStringList{u"Zonder venster"_s});
}

}  // namespace

#include "core/message_routing.h"
#include "core/tables/table_messages.h"

namespace {

// Messages from the table and file code, which have their own entry points, arrive at the
// installed service once InstallMessageRouting has connected them.
TEST_F(InteractionTest, TableAndFileMessagesReachTheService)
{
    TInteractionScope<TScriptedInteraction> script;
    InstallMessageRouting();
    table_messages::ShowFileNotFound(u"ORDER.DBF"_s);
    table_messages::ShowInformationBox(u"Bestands Definitie X Niet gevonden"_s);
    table_messages::ShowGlyphMessage(3, u"Fout"_s, {u"regel"_s}, 10);
    // The source file does not exist, so the move fails, returns false and reports through a box
    // with an OK button.
    EXPECT_FALSE(MoveFileWithMessage(QString(), m_dir.Root() + u"/geen"_s, QString(), m_dir.Root() + u"/doel"_s));
    // Removed before the assertions: a fatal one leaves the test at once and would keep the
    // routing in place for later tests.
    RemoveMessageRouting();

    const auto &shown = script->Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].what, TShownItem::What::MessageWindow);
    EXPECT_EQ(shown[0].text, u"Bestand ORDER.DBF Niet Gevonden !"_s);
    EXPECT_EQ(shown[0].seconds, 10);
    EXPECT_EQ(shown[1].what, TShownItem::What::OkBox);
    EXPECT_EQ(shown[1].kind, 1);
    EXPECT_EQ(shown[2].what, TShownItem::What::GlyphWindow);
    EXPECT_EQ(shown[2].details, QStringList{u"regel"_s});
    EXPECT_EQ(shown[3].what, TShownItem::What::OkBox);
    EXPECT_EQ(shown[3].kind, 2);
    EXPECT_TRUE(shown[3].text.startsWith(u"Kan  "_s));
}

}  // namespace
