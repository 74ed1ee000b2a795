// The question window offscreen on a data directory made from the default
// dictionary: what a function shows when it opens, the answers it writes
// into VRAGEN, the Esc rules, the starts it hands the answers to, the
// selection warnings and the company choice's own answers.

#include "reports/question/ui/question_window.h"

#include "platform/os/system_info.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/ui/qt_interaction.h"
#include "core/ui/two_choice_window.h"
#include "core/tests/template_data_directory.h"
#include "printing/jobs/general_document.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/question_starts_built.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A report as the registered starts make one: it keeps what it was given.
struct TReceived {
    // Goes up by one for each report constructed. A test that expects nothing to start checks for
    // 0, or for a count that did not move since the last confirmation.
    int made = 0;
    QStringList answers;
    int mode = 0;
    QString title;
    bool hadSelection = false;
    bool hadRelationSelection = false;
    // -1 says no selection came along at all, while 0 says an empty selection came. Tests rely on
    // the difference, because an empty selection can stand for everything.
    int selectedCount = -1;
};

// Stands in for a real report. The constructor copies everything of interest into the caller's
// TReceived, which outlives the report, so a test can still check the values after the report
// window has closed. It takes over the selection but does not hand it back to the question window,
// unlike TSelectionReport below.
class TFakeReport : public TAlgWrkr {
public:
    TFakeReport(TAlgChldVen *window, TQuestionReportArgs &args, TReceived &received) : TAlgWrkr(window)
    {
        // Links the report to the question window that started it.
        Maker = args.maker;
        ++received.made;
        received.answers = args.answers;
        received.mode = args.mode;
        received.title = args.title;
        received.hadSelection = args.selection != nullptr;
        received.hadRelationSelection = args.relationSelection != nullptr;
        // Must be read before the move on the next line, which leaves args.selection null.
        received.selectedCount = args.selection ? args.selection->SelectionCount() : -1;
        // Ownership passes to the report here. The relation selection is left in args and stays
        // with the caller.
        m_selection = std::move(args.selection);
        ShowAsMdiChild();
    }
    // Closes the selection table before the unique_ptr frees it. The check covers reports that
    // were started without a selection.
    ~TFakeReport() override
    {
        if (m_selection)
            m_selection->Close();
    }

private:
    std::unique_ptr<TRcSlTb> m_selection;
};

// A general print job with a selection, as the order documents are: it
// hands the selection back to the question window when it ends.
class TSelectionReport : public TDrukAlgemeenMetSelectie {
public:
    using TDrukAlgemeenMetSelectie::TDrukAlgemeenMetSelectie;
    // Declares an empty set, because these tests follow the selection and need no data tables in
    // the report.
    void DeclareTables() override { SetTables({}); }
    QString GetTitle() const override { return QStringLiteral("Selectie"); }
};

// The other workstation: run as a disabled test of this program by the
// test above, on the same data directory.
const char *const kOtherStationData = "PLONIX_QUESTION_OTHER_DATA";

// Runs in a process of its own, started by
// TheCompanyChoiceHandsOverItsOwnAnswersNotTheSharedRecord. The DISABLED_ prefix keeps it out of
// an ordinary run, where no data directory is handed over. It sets up just what is needed to open
// a table, and leaves copying and filling the directory to the parent.
TEST(OtherStation, DISABLED_ConfirmsCompany2)
{
    const QString dataDir = qEnvironmentVariable(kOtherStationData);
    // Stops a run started by hand without the variable before any table is touched.
    ASSERT_FALSE(dataDir.isEmpty());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = dataDir;
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    ASSERT_TRUE(ok);
    {
        // The inner block ends the table's life before the dictionary is released below.
        auto other = plonix::testing::OpenDataTable(u"VRAGEN"_s);
        other->SetIndexNr(0);
        other->First();
        // Changes the existing first record instead of adding one. The parent reads the first
        // record too, so it finds company 002 there and not its own 001.
        other->EditWithRetry(1000);
        other->SetFieldText(1, u"002"_s);
        other->SetFieldText(2, u"01-01-20"_s);
        other->Post();
    }
    TheDictionaryTable.reset();
}

// Gives each test its own copy of the template data, a scripted interaction that answers questions
// and remembers what was shown, and an MDI area to open windows in. The helpers open question
// windows, register starts and read VRAGEN back. Windows, registered starts and program globals
// outlast a test body, so TearDown has to remove them before the next fixture is built.
class QuestionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        const QString notCopied = plonix::testing::CopyDataFiles(source, m_dir.DataDir());
        ASSERT_TRUE(notCopied.isEmpty()) << notCopied.toStdString();
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        // A company is set from the start. The Esc rule of function 1 depends on it, and
        // EscapeRules clears it to reach the other branch.
        CurrentCompanyNumber = u"001"_s;
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        // Collects the table layer's messages for the tests to search. The handler captures this,
        // so TearDown has to replace it before the fixture goes.
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        // Answers queued with AddAnswers are given to the questions that follow, and whatever is
        // shown can be read back with ShownOf.
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}});
        AddRecord(u"BEDRF"_s, {{1, u"002"_s}, {2, u"Tweede Bedrijf"_s}});
        AddRecord(u"RELTYP"_s, {{1, u"KWK"_s}, {2, u"Kwekers"_s}});
        AddRecord(u"RELTYP"_s, {{1, u"KPR"_s}, {2, u"Kopers"_s}});
        // INSTEL and PAKKET get a blank record when the template brings none. SetPackageOption35
        // edits the first PAKKET record and so needs one to exist.
        if (plonix::testing::OpenDataTable(u"INSTEL"_s)->IsEmpty())
            AddRecord(u"INSTEL"_s, {});
        if (plonix::testing::OpenDataTable(u"PAKKET"_s)->IsEmpty())
            AddRecord(u"PAKKET"_s, {});
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // Starts are registered program-wide, and their lambdas capture the fixture or locals of a
        // test. Left in place they would point at dead objects in the next test. Functions 20 and
        // 55 are removed by the tests that register them.
        for (int function : {1, 12, 21, 29, 40, 62})
            UnregisterQuestionStart(function);
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                // Clears the modified flag so that closing does not ask whether to keep changes. A
                // question at this point would find no answer queued.
                if (auto *worker = dynamic_cast<TAlgMut *>(window->Werker))
                    worker->Model().SetModified(false);
                window->close();
            }
        // Closing a window posts further events and deferred deletes, and handling those can post
        // more, so one pass may not be enough.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The globals go after the windows, which may still use them while closing, and the last
        // one made in SetUp goes first: interaction, logger, dictionary.
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        CurrentCompanyNumber.clear();
        ResetProgramClock();
    }

    // The map runs from field number to text. Values are passed as given, so a key that is stored
    // right-justified must be padded by the caller, such as "   100" for order 100.
    void AddRecord(const QString &name, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(name, fields);
    }
    // Takes effect for windows opened afterwards. The test for function 6 opens one window before
    // this call and one after it to see both layouts.
    void SetPackageOption35(const QString &value)
    {
        auto table = plonix::testing::OpenDataTable(u"PAKKET"_s);
        table->SetIndexNr(0);
        table->First();
        table->SetFieldAndPost(35, value);
    }

    // Returns null when no window came up or when its worker is not a question window. The MDI
    // area owns the window, so the pointer dangles once the window has closed. Tests that go past
    // that point keep a QPointer to Venster instead. The caption "Vragen 29" for function 29 comes
    // back later as the title of its report.
    TVrgnMut *Open(int function, TQuestionAnswersCallback onChosen = {})
    {
        QPointer<TAlgChldVen> window = OpenWorkerWindow<TVrgnMut>(&m_main, std::move(onChosen), function,
                                                                  u"Vragen %1"_s.arg(function), TableIdVRAGEN, 0, 0,
                                                                  static_cast<QWidget *>(&m_main));
        // Lets the window finish opening before its worker is looked at. The QPointer turns null
        // if the window disappears meanwhile.
        QCoreApplication::processEvents();
        return window ? dynamic_cast<TVrgnMut *>(window->Werker) : nullptr;
    }
    // Needed after a close before a QPointer is checked. Plain processEvents does not reliably
    // carry out deferred deletes, so they are sent explicitly, three rounds in case one delete
    // posts another.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The VRAGEN records in record order: field n of each.
    QStringList StoredAnswers(int field)
    {
        QStringList values;
        // Opens a table of its own, so the values are those posted to the file and not what a
        // window still holds in its buffer. The list has one entry per record, so comparing it
        // with a single value also proves that there is exactly one record.
        auto table = plonix::testing::OpenDataTable(u"VRAGEN"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next())
            values.append(table->GetFieldPadded(field).trimmed());
        return values;
    }
    // A start that makes a fake report through the window.
    void RegisterReport(int function, bool selection)
    {
        // Captures the fixture for m_received. Whatever StartReport or StartSelectionReport
        // returns is passed on unchanged, and the 1 given to them arrives in the report as
        // args.mode.
        RegisterQuestionStart(function, [this, selection](TQuestionStartContext &context) {
            const TQuestionReportMaker make = [this](TAlgChldVen *window, TQuestionReportArgs &args) -> TAlgWrkr * {
                return new TFakeReport(window, args, m_received);
            };
            return selection ? context.StartSelectionReport(make, 1) : context.StartReport(make, 1);
        });
    }
    QStringList Warnings() const
    {
        QStringList texts;
        // Takes the glyph windows alone. Questions are recorded under their own kind and are read
        // separately by the tests.
        for (const TShownItem &item : m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow))
            texts.append(item.text);
        return texts;
    }

    // Declared first and therefore destroyed last, after the MDI area with its windows, so the
    // data files outlive whatever may still have them open.
    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    QMdiArea m_main;
    TReceived m_received;
};

TEST_F(QuestionWindowTest, OpeningAFunctionShowsItsFieldsAndDefaults)
{
    // Uses the program's date, as the window's defaults do, and not the system date directly.
    const QString today = DateToText(8, QDateToDateTime(ProgramToday()));
    TVrgnMut *window = Open(4);
    ASSERT_NE(window, nullptr);
    // The order counts as well as the set: it is the order in which Enter walks through the
    // fields.
    EXPECT_EQ(window->ShownFields(), (std::vector<int>{12, 13, 11, 14, 15, 127, 25, 101}));
    EXPECT_EQ(window->FieldText(12).trimmed(), today);
    EXPECT_EQ(window->FieldText(13).trimmed(), today);
    EXPECT_EQ(window->FieldText(11).trimmed(), u"*"_s);
    EXPECT_EQ(window->FieldText(14).trimmed(), u"*"_s);
    EXPECT_EQ(window->FieldText(15).trimmed(), u"N"_s);
    EXPECT_TRUE(window->FieldText(25).trimmed().isEmpty());
    EXPECT_EQ(window->PromptLabel(25)->text(), u"Koper :"_s);
    EXPECT_EQ(window->SaveButton()->text(), u"Ok"_s);
    ASSERT_NE(window->ItemButton(11), nullptr);
    EXPECT_EQ(window->ItemButton(11)->text(), u"Selecteer"_s);
    EXPECT_EQ(window->ValueLabel(14)->toolTip(),
              u"Keuze uit: K = Klok / B = Bem. Buro / A = Administratief / * = Alles"_s);
    // Input starts on the first field of the list above.
    EXPECT_EQ(window->CurrentField(), 12);
    // Nothing typed yet: the window is not modified.
    EXPECT_FALSE(window->Model().Modified());

    // The sales overview without the date kind: each from/to pair on one row.
    TVrgnMut *overview = Open(6);
    ASSERT_NE(overview, nullptr);
    EXPECT_FALSE(overview->AskDateKind());
    EXPECT_FALSE(overview->ShowsField(66));
    for (int from : {129, 131, 133, 135})
        EXPECT_EQ(overview->ValueLabel(from)->y(), overview->ValueLabel(from + 1)->y()) << from;
    // Compared untrimmed on purpose: the star has to stand at the right edge. In a field six wide
    // that is five spaces and then "*".
    EXPECT_EQ(overview->FieldText(5), u"*"_s.rightJustified(overview->FieldWidth(5)));
    // Set between the two openings, so the window above was built without the option and the next
    // one with it.
    SetPackageOption35(u"J"_s);
    TVrgnMut *withKind = Open(6);
    ASSERT_NE(withKind, nullptr);
    EXPECT_TRUE(withKind->AskDateKind());
    // With the option on, the list contains field 66 and no longer holds the from/to pairs 129 to
    // 136.
    EXPECT_EQ(withKind->ShownFields(), (std::vector<int>{12, 13, 66, 5, 67, 68, 69, 71, 18}));

    // Function 37 starts on field 59 and describes its sales method.
    AddRecord(u"KEUZE"_s, {{1, u"VERKWZ_S"_s}, {2, u"AVV"_s}, {3, u"Aanvoer veiling"_s}});
    TVrgnMut *registration = Open(37);
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->CurrentField(), 59);
    // The date field is made as wide as field 59 plus that field's height, less one pixel. If
    // field 59 were 60 by 20, field 13 would be 60 + 20 - 1 = 79 wide.
    EXPECT_EQ(registration->ValueLabel(13)->width(),
              registration->ValueLabel(59)->width() + registration->ValueLabel(59)->height() - 1);
    EXPECT_EQ(registration->FieldText(59).trimmed(), u"AVV"_s);
    // The description comes from the KEUZE record added above: VERKWZ_S and AVV are its key, the
    // third field its text.
    EXPECT_EQ(registration->FieldDescription(59), u"Aanvoer veiling"_s);
    // This date defaults to three days back, so with the 20th as program date it shows the 17th.
    EXPECT_EQ(registration->FieldText(13).trimmed(), DateToText(8, QDateToDateTime(ProgramToday().addDays(-3))));
}

TEST_F(QuestionWindowTest, AFunctionWithoutAnEntryOpensNoWindow)
{
    // Function 3 lies between numbers that do have a window and 99 lies beyond those used here.
    // Both have to be refused in the same way, without a half-made window.
    EXPECT_EQ(Open(3), nullptr);
    EXPECT_EQ(Open(99), nullptr);
}

TEST_F(QuestionWindowTest, OnlyTablesTheDictionaryDefinesAreOpened)
{
    // AVBSEL is in no dictionary: the window opens all the same.
    TVrgnMut *window = Open(12);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->Tables().GetTable(TableIdVRAGEN), nullptr);
    EXPECT_NE(window->Tables().GetTable(TableIdORDER), nullptr);
    // GetTable gives null for a table that was not opened, so code that works with AVBSEL has to
    // allow for its absence.
    EXPECT_EQ(window->Tables().GetTable(TableIdAVBSEL), nullptr);
    // Function 48 works on VRAGEN alone.
    TVrgnMut *correction = Open(48);
    ASSERT_NE(correction, nullptr);
    EXPECT_EQ(correction->Tables().GetTable(TableIdORDER), nullptr);
}

TEST_F(QuestionWindowTest, AnAnswersRecordHeldElsewhereIsReportedAndNothingStarts)
{
    RegisterReport(21, false);
    TVrgnMut *window = Open(21);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(75, u"REG1"_s);
    // The first confirmation has to succeed. It creates the record that is locked below and leaves
    // REG1 as the value that must survive.
    window->Save();
    ASSERT_EQ(m_received.made, 1);
    // With the report still open a second confirmation would merely bring it to the front, and the
    // count would stay at 1 for the wrong reason.
    window->Bzgven->close();
    Settle();
    // Another workstation holds the record past the table layer's retries.
    auto other = plonix::testing::OpenDataTable(u"VRAGEN"_s);
    other->SetIndexNr(0);
    other->First();
    // Edit takes the record lock and keeps it until Cancel, so the whole of the second Save runs
    // against a held record.
    other->Edit();
    window->SetFieldText(75, u"REG2"_s);
    window->Save();
    // Releases the lock without writing anything, before the stored answer is read back.
    other->Cancel();
    EXPECT_EQ(m_received.made, 1);
    // The text may arrive through the table message handler or as a shown window, so both are
    // searched.
    EXPECT_TRUE((m_tableMessages + Warnings()).join(u"|"_s).contains(u"is op dit moment in Gebruik"_s))
        << (m_tableMessages + Warnings()).join(u"|"_s).toStdString();
    EXPECT_EQ(StoredAnswers(75), QStringList{u"REG1"_s});
    // What was typed stays.
    EXPECT_EQ(window->FieldText(75).trimmed(), u"REG2"_s);
}

TEST_F(QuestionWindowTest, ConfirmingTwiceLeavesOnlyTheLastAnswersAndANewWindowStartsEmpty)
{
    TVrgnMut *window = Open(12);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(23, u"KWK"_s);
    // No start is registered for function 12 here. Confirming writes the answers regardless.
    window->Save();
    EXPECT_EQ(StoredAnswers(23), QStringList{u"KWK"_s});
    EXPECT_EQ(window->Answers().value(23).trimmed(), u"KWK"_s);
    window->SetFieldText(23, u"KPR"_s);
    window->Save();
    // One value and not two: the second confirmation replaced the record instead of adding
    // another.
    EXPECT_EQ(StoredAnswers(23), QStringList{u"KPR"_s});
    // The whole record is the window's: a field it does not show is blank.
    EXPECT_EQ(StoredAnswers(1), QStringList{u"001"_s});
    EXPECT_EQ(StoredAnswers(13), QStringList{QString()});
    // The window stays open with its answers.
    EXPECT_EQ(window->FieldText(23).trimmed(), u"KPR"_s);

    // Opened while VRAGEN still holds KPR. The empty field proves that a new window does not load
    // the stored answers.
    TVrgnMut *second = Open(12);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->FieldText(23).trimmed().isEmpty());
}

TEST_F(QuestionWindowTest, TypingAndEnterOnTheLastFieldConfirms)
{
    int started = 0;
    // Returning false tells the window that no report was started. The counter shows that the
    // start was reached.
    RegisterQuestionStart(12, [&started](TQuestionStartContext &) {
        ++started;
        return false;
    });
    TVrgnMut *window = Open(12);
    ASSERT_NE(window, nullptr);
    MutItem *editor = window->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    for (QChar c : u"kwk"_s) {
        // The key code is counted from the letter: 'k' becomes 'K', which is 10 past 'A', giving
        // Key_K. The text sent stays lower case, so the KWK found in VRAGEN also proves that the
        // field turns its input into capitals.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
    EXPECT_TRUE(window->Model().Modified());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Asks for the editor again instead of reusing the pointer from before the typing.
    QApplication::sendEvent(window->ActiveEditor(), &enter);
    Settle();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(StoredAnswers(23), QStringList{u"KWK"_s});
    // The check has run: nothing is left to ask on Esc.
    EXPECT_FALSE(window->Model().Modified());
}

TEST_F(QuestionWindowTest, EscapeRules)
{
    // Function 40 keeps its cleared window open; the second Esc closes it.
    TVrgnMut *letters = Open(40);
    ASSERT_NE(letters, nullptr);
    // The worker goes together with its window, so after Cancel only this guarded pointer may be
    // tested before letters is used again.
    QPointer<TAlgChldVen> lettersWindow = letters->Venster;
    letters->SetFieldText(57, u"15-01-25"_s);
    letters->Cancel();
    Settle();
    // An assertion and not an expectation, because the lines below would otherwise use a worker
    // that has been deleted.
    ASSERT_TRUE(lettersWindow);
    EXPECT_TRUE(letters->FieldText(57).trimmed().isEmpty());
    letters->Cancel();
    Settle();
    EXPECT_FALSE(lettersWindow);

    // Another function closes after clearing.
    TVrgnMut *types = Open(12);
    ASSERT_NE(types, nullptr);
    QPointer<TAlgChldVen> typesWindow = types->Venster;
    types->SetFieldText(23, u"KWK"_s);
    types->Cancel();
    Settle();
    EXPECT_FALSE(typesWindow);

    // The company choice: with a company the window only closes; before
    // any company was chosen the program ends.
    int ended = 0;
    TVrgnMut *choice = Open(1);
    ASSERT_NE(choice, nullptr);
    // Puts a counter in place of the real program end, which would take the test program down with
    // it.
    choice->SetEndProgram([&ended] { ++ended; });
    QPointer<TAlgChldVen> choiceWindow = choice->Venster;
    choice->Cancel();
    Settle();
    EXPECT_FALSE(choiceWindow);
    EXPECT_EQ(ended, 0);

    // Without a current company, the same Cancel on the same function takes the other branch.
    CurrentCompanyNumber.clear();
    choice = Open(1);
    ASSERT_NE(choice, nullptr);
    // The callback belongs to one window, so the newly opened one needs its own.
    choice->SetEndProgram([&ended] { ++ended; });
    choiceWindow = choice->Venster;
    choice->Cancel();
    Settle();
    EXPECT_FALSE(choiceWindow);
    EXPECT_EQ(ended, 1);
}

TEST_F(QuestionWindowTest, EscOnTypedAnswersAsksFirstAndYesConfirms)
{
    int started = 0;
    RegisterQuestionStart(12, [&started](TQuestionStartContext &) {
        ++started;
        return false;
    });
    // Queued before Cancel, because the question is asked and answered inside that call. The first
    // choice is "Ja" in this question, whereas in the merge question the first is "Nee".
    m_interaction->Get().AddAnswers({kChoiceFirst});
    TVrgnMut *window = Open(12);
    ASSERT_NE(window, nullptr);
    QPointer<TAlgChldVen> open = window->Venster;
    window->SetFieldText(23, u"KWK"_s);
    // SetFieldText fills the field as code does. The flag is what typing would have set, and it is
    // what makes Esc ask.
    window->Model().SetModified(true);
    window->Cancel();
    Settle();
    const auto questions = m_interaction->Get().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question, u"Wilt U Wijzigingen Bewaren ?"_s);
    // "Ja" confirms as the button does: written, started, still open.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(StoredAnswers(23), QStringList{u"KWK"_s});
    EXPECT_TRUE(open);
}

// "Dubbele Producten Samenvoegen" as the grower does it: the number of the
// product that goes is typed into the field whose prompt says so, the one
// that stays into the other; the confirmation and the merge go that way.
TEST_F(QuestionWindowTest, MergingProductsGoesTheWayThePromptsSay)
{
    // Product numbers are stored right-justified in seven positions, so 12 becomes five spaces
    // followed by "12". A key with other padding would not match.
    const auto stored = [](int number) { return QString::number(number).rightJustified(7); };
    AddRecord(u"PROD"_s, {{1, stored(12)}, {2, u"    77"_s}, {3, u"Roos dubbel"_s}, {31, u"ROOSD"_s}});
    AddRecord(u"PROD"_s, {{1, stored(15)}, {2, u"    77"_s}, {3, u"Roos"_s}, {31, u"ROOS"_s}});
    // The one record that refers to product 12. Its first field is what the merge has to change to
    // 15.
    AddRecord(u"PRODBEL"_s, {{1, stored(12)}, {2, u"575"_s}});
    // Registers the program's own starts instead of a fake, so the real confirmation and merge
    // run.
    RegisterQuestionJobStarts();
    // A guard rather than a last line, so the start is also removed when an assertion leaves the
    // test early.
    const auto unregister = qScopeGuard([] { UnregisterQuestionStart(55); });
    TVrgnMut *window = Open(55);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ShownFields(), (std::vector<int>{122, 123}));
    // The roles are read from the prompts and not fixed to field numbers. Should the two prompts
    // change places, the typed values change with them and the expected outcome stays the same: 12
    // goes, 15 stays.
    const int gone = window->PromptLabel(122)->text() == u"Product dat vervalt :"_s ? 122 : 123;
    const int kept = gone == 122 ? 123 : 122;
    EXPECT_EQ(window->PromptLabel(gone)->text(), u"Product dat vervalt :"_s);
    EXPECT_EQ(window->PromptLabel(kept)->text(), u"Product dat blijft :"_s);
    const std::map<int, QString> typed{{kept, u"15"_s}, {gone, u"12"_s}};

    // Nee: nothing moves.
    m_interaction->Get().AddAnswers({kChoiceFirst});
    // Types as a user does. Enter on the first field moves to the second, and Enter on the second
    // confirms and raises the question, so its answer has to be queued before the loop starts.
    for (int field : window->ShownFields()) {
        ASSERT_EQ(window->CurrentField(), field);
        QTest::keyClicks(window->ActiveEditor(), typed.at(field));
        QTest::keyClick(window->ActiveEditor(), Qt::Key_Return);
        Settle();
    }
    auto questions = m_interaction->Get().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.caption, u"Producten samenvoegen"_s);
    // The direction is the point here: 12 is named first as the source and 15 last as the target,
    // both without their padding.
    EXPECT_EQ(questions[0].question.lines,
              QStringList{u"Alle handelingen met product 12 zullen worden overgezet naar product: 15"_s});
    EXPECT_EQ(questions[0].question.question, u"Wilt u doorgaan"_s);
    EXPECT_EQ(plonix::testing::OpenDataTable(u"PRODBEL"_s)->GetFieldPadded(1), stored(12));

    // Ja: the load of the product that goes belongs to the one that stays,
    // and both products are still there.
    m_interaction->Get().AddAnswers({kChoiceSecond});
    // The window still holds both numbers after "Nee", so confirming again is enough to get the
    // same question.
    window->Save();
    Settle();
    questions = m_interaction->Get().ShownOf(TShownItem::What::Question);
    // ShownOf keeps everything shown so far, so the earlier question is entry 0 and the new one
    // entry 1.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].question.lines, questions[0].question.lines);
    auto loads = plonix::testing::OpenDataTable(u"PRODBEL"_s);
    loads->SetIndexNr(0);
    loads->First();
    EXPECT_EQ(loads->GetFieldPadded(1), stored(15));
    auto products = plonix::testing::OpenDataTable(u"PROD"_s);
    products->SetIndexNr(0);
    QStringList numbers;
    for (products->First(); !products->Eof(); products->Next())
        numbers.append(products->GetFieldPadded(1));
    // Sorted because the record order is not what is being tested. With equal padding the text
    // order is also the number order.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{stored(12), stored(15)}));
}

// The merge's confirmation comes up with "Ja" preselected: Enter on it,
// on the window itself as the keyboard gives it, merges.
TEST_F(QuestionWindowTest, EnterOnTheMergeConfirmationMerges)
{
    const auto stored = [](int number) { return QString::number(number).rightJustified(7); };
    AddRecord(u"PROD"_s, {{1, stored(12)}, {2, u"    77"_s}, {3, u"Roos dubbel"_s}, {31, u"ROOSD"_s}});
    AddRecord(u"PROD"_s, {{1, stored(15)}, {2, u"    77"_s}, {3, u"Roos"_s}, {31, u"ROOS"_s}});
    AddRecord(u"PRODBEL"_s, {{1, stored(12)}, {2, u"575"_s}});
    RegisterQuestionJobStarts();
    const auto unregister = qScopeGuard([] { UnregisterQuestionStart(55); });
    TVrgnMut *window = Open(55);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ShownFields(), (std::vector<int>{122, 123}));
    // Replaces the scripted interaction for the length of this test, so a real confirmation window
    // appears on the MDI area.
    TInteractionScope<TQtInteraction> screen(&m_main);

    // Filled by the timer while the confirmation is up and checked after the loop, when that
    // window is gone.
    struct {
        int count = 0;
        QString caption;
        QStringList lines;
        int selected = -1;
    } asked;
    // The Enter that raises the confirmation does not return until it is answered, so the test
    // body cannot answer it. A timer can, because it also fires in the event loop that the
    // confirmation runs.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *question = qobject_cast<TTk12Esc *>(widget);
            if (question == nullptr || !question->isVisible())
                continue;
            // Records the first question in full. A later one is only counted, and gets Esc so
            // that the test ends with a wrong count instead of hanging.
            if (++asked.count == 1) {
                asked.caption = question->windowTitle();
                asked.lines = question->ShownLines();
                asked.selected = question->SelectedButton();
            }
            // Enter as a first answer; Esc for any question after it.
            QTest::keyClick(question, asked.count == 1 ? Qt::Key_Return : Qt::Key_Escape);
            // One window per tick. The key click may have deleted widgets that are still in the
            // list being walked, so the loop must not go on.
            return;
        }
    });
    poll.start();
    // Fixed here to the prompts as they stand: 122 takes the product that stays and 123 the one
    // that goes, so the load of 12 must end up under 15.
    const std::map<int, QString> typed{{122, u"15"_s}, {123, u"12"_s}};
    for (int field : window->ShownFields()) {
        ASSERT_EQ(window->CurrentField(), field);
        QTest::keyClicks(window->ActiveEditor(), typed.at(field));
        QTest::keyClick(window->ActiveEditor(), Qt::Key_Return);
        Settle();
    }
    poll.stop();

    ASSERT_EQ(asked.count, 1);
    EXPECT_EQ(asked.caption, u"Producten samenvoegen"_s);
    EXPECT_EQ(asked.lines, QStringList{u"Alle handelingen met product 12 zullen worden overgezet naar product: 15"_s});
    // Buttons are counted from 1, and the initial -1 would show that no question came up.
    EXPECT_EQ(asked.selected, 2) << "the second button, \"Ja\"";
    auto loads = plonix::testing::OpenDataTable(u"PRODBEL"_s);
    loads->SetIndexNr(0);
    loads->First();
    EXPECT_EQ(loads->GetFieldPadded(1), stored(15));
}

TEST_F(QuestionWindowTest, TimesStandBesideTheDatesAndFunction43TakesTheCompanySwitches)
{
    TVrgnMut *planning = Open(30);
    ASSERT_NE(planning, nullptr);
    // Field 7 is the time beside date 12, and field 58 the time beside date 13. Equal y values put
    // each pair on one row.
    EXPECT_EQ(planning->ValueLabel(7)->y(), planning->ValueLabel(12)->y());
    EXPECT_EQ(planning->ValueLabel(58)->y(), planning->ValueLabel(13)->y());
    // Strictly to the right of the date's edge: a date at x 100 and 80 wide requires the time to
    // start beyond 180, so the two cannot overlap.
    EXPECT_GT(planning->ValueLabel(7)->x(), planning->ValueLabel(12)->x() + planning->ValueLabel(12)->width());
    EXPECT_TRUE(planning->PromptLabel(12)->text().endsWith(u" - Tijd:"_s)) << planning->PromptLabel(12)->text().toStdString();
    // The date's own prompt announces the time as well, so the time field's separate prompt is
    // hidden.
    EXPECT_TRUE(planning->PromptLabel(7)->isHidden());
    EXPECT_EQ(planning->FieldText(66).trimmed(), u"V"_s);

    {
        auto company = plonix::testing::OpenDataTable(u"BEDRF"_s);
        company->First();
        company->EditWithRetry(1000);
        // Company field 69 feeds answer 60, and field 103 feeds answer 99. The block closes the
        // table before the window reads the company.
        company->SetFieldText(69, u"J"_s);
        company->SetFieldText(103, u"J"_s);
        company->Post();
    }
    TVrgnMut *letters = Open(43);
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters->FieldText(60).trimmed(), u"J"_s);
    EXPECT_EQ(letters->FieldText(99).trimmed(), u"J"_s);
    {
        auto company = plonix::testing::OpenDataTable(u"BEDRF"_s);
        company->First();
        company->EditWithRetry(1000);
        // One switch is left blank and the other set to N, so that both ways of being off are
        // covered. Each has to show as N.
        company->SetFieldText(69, u" "_s);
        company->SetFieldText(103, u"N"_s);
        company->Post();
    }
    // Every activation takes them again.
    letters->FormActivate();
    EXPECT_EQ(letters->FieldText(60).trimmed(), u"N"_s);
    EXPECT_EQ(letters->FieldText(99).trimmed(), u"N"_s);
}

TEST_F(QuestionWindowTest, TheCompanyChoiceHandsOverItsOwnAnswersNotTheSharedRecord)
{
    QStringList handed;
    QString storedWhenCalled;
    // The callback runs inside Save, after the window has written VRAGEN, and therefore stands
    // exactly in the gap where another station can overwrite the record.
    TVrgnMut *choice = Open(1, [&](QWidget *, const QStringList &answers) {
        // Another workstation confirms its own question window between this
        // window's write and the callback: the shared record is theirs now.
        QProcess other;
        // Starts from the present environment, so the child keeps settings such as the Qt
        // platform, and adds the data directory it must share.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOtherStationData), DataDirectory);
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs this same program. Both options are needed: the filter picks the one test, and
        // without the other option a disabled test would be skipped.
        other.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=OtherStation.DISABLED_ConfirmsCompany2"_s});
        // Waits up to 60 seconds. The child must have finished writing before the record is read
        // below.
        EXPECT_TRUE(other.waitForFinished(60000));
        EXPECT_EQ(other.exitCode(), 0);
        auto stored = plonix::testing::OpenDataTable(u"VRAGEN"_s);
        stored->SetIndexNr(0);
        stored->First();
        storedWhenCalled = stored->GetFieldPadded(1);
        handed = answers;
    });
    ASSERT_NE(choice, nullptr);
    QPointer<TAlgChldVen> window = choice->Venster;
    choice->SetFieldText(1, u"001"_s);
    // Given with its padding, because it is compared untrimmed at the end.
    choice->SetFieldText(101, u"    1"_s);
    choice->SetFieldText(2, u"14-01-25"_s);
    choice->SetFieldText(3, u"Kwekerij De Bloem"_s);
    choice->Save();
    Settle();
    EXPECT_FALSE(window);
    // Proves that the overwrite really took place. Without it the checks below would also hold for
    // answers read back from VRAGEN.
    EXPECT_EQ(storedWhenCalled, u"002"_s);
    // Answers are indexed by field number, so reaching field 101 takes at least 102 entries.
    ASSERT_GT(handed.size(), 101);
    EXPECT_EQ(handed.at(1), u"001"_s);
    EXPECT_EQ(handed.at(2).trimmed(), u"14-01-25"_s);
    EXPECT_EQ(handed.at(3).trimmed(), u"Kwekerij De Bloem"_s);
    EXPECT_EQ(handed.at(101), u"    1"_s);
}

TEST_F(QuestionWindowTest, ARegisteredStartGetsTheAnswersAtTheirFieldNumbers)
{
    RegisterReport(29, true);
    TVrgnMut *window = Open(29);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(75, u"REG1"_s);
    window->Save();
    ASSERT_EQ(m_received.made, 1);
    EXPECT_EQ(m_received.mode, 1);
    // The title is the caption of the question window, as Open made it.
    EXPECT_EQ(m_received.title, u"Vragen 29"_s);
    EXPECT_EQ(m_received.answers.value(75).trimmed(), u"REG1"_s);
    // The start date was not typed: it is the window's default, the start of last week counted
    // from the program date.
    EXPECT_EQ(m_received.answers.value(12).trimmed(), DateToText(8, QDateToDateTime(LastWeekStart(ProgramToday()))));
    EXPECT_EQ(m_received.answers.value(18).trimmed(), u"D"_s);
    // The date kind is not asked: the report reads delivery dates.
    EXPECT_EQ(m_received.answers.value(66), u"V"_s);
    // Nothing chosen counts as all: two empty selections.
    EXPECT_TRUE(m_received.hadSelection);
    EXPECT_TRUE(m_received.hadRelationSelection);
    // 0 and not the -1 of a missing selection: the table exists and has nothing marked.
    EXPECT_EQ(m_received.selectedCount, 0);
    // VRAGEN holds what the report got.
    EXPECT_EQ(StoredAnswers(75), QStringList{u"REG1"_s});
}

TEST_F(QuestionWindowTest, ASecondConfirmationWhileTheReportIsOpenOnlyBringsItToTheFront)
{
    RegisterReport(21, false);
    TVrgnMut *window = Open(21);
    ASSERT_NE(window, nullptr);
    window->Save();
    ASSERT_EQ(m_received.made, 1);
    QPointer<TAlgChldVen> report = window->Bzgven;
    ASSERT_TRUE(report);
    // Makes the question window the active one first. The list is in order of creation, so the
    // first entry is that window, and the later check can only hold if Save brings the report
    // forward.
    m_main.setActiveSubWindow(m_main.subWindowList().first());
    window->SetFieldText(75, u"REG2"_s);
    window->Save();
    EXPECT_EQ(m_received.made, 1);
    ASSERT_NE(m_main.activeSubWindow(), nullptr);
    EXPECT_EQ(m_main.activeSubWindow()->widget(), report.data());
    // The answers were written again all the same.
    EXPECT_EQ(StoredAnswers(75), QStringList{u"REG2"_s});
    // Once the report is closed the next confirmation starts a new one.
    report->close();
    // Lets the closed report really disappear, so that the next confirmation does not find it
    // still open.
    Settle();
    window->Save();
    EXPECT_EQ(m_received.made, 2);
    EXPECT_EQ(m_received.answers.value(75).trimmed(), u"REG2"_s);
}

// A search window left open must not outlive the question window that
// asked for it: its choice would go to a window that is gone.
TEST_F(QuestionWindowTest, ClosingTheWindowClosesItsOpenSearchWindow)
{
    TVrgnMut *window = Open(12);
    ASSERT_NE(window, nullptr);
    // The search works for the field being edited, so the window is put on field 23 first.
    window->EnterField(23);
    ASSERT_TRUE(window->FieldSearch(23, 2));
    Settle();
    QPointer<TAlgChldVen> search = window->Helper;
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->Werker != nullptr && search->Werker->IsSearchWorker());
    QPointer<TAlgChldVen> question = window->Venster;
    question->close();
    Settle();
    // Either outcome will do: already deleted, or marked as closing with the delete still to come.
    EXPECT_TRUE(!question || question->IsClosing());
    EXPECT_FALSE(search && !search->IsClosing());
    // Also checks the MDI area itself, so the search window cannot linger there as a visible
    // subwindow.
    for (QMdiSubWindow *sub : m_main.subWindowList())
        EXPECT_NE(sub->widget(), search.data());
}

TEST_F(QuestionWindowTest, NothingSelectedWarnsAndStillWritesTheAnswers)
{
    // Function 62 insists on a selection. For function 29, in the test further up, nothing chosen
    // stands for everything.
    RegisterReport(62, true);
    TVrgnMut *window = Open(62);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(12, u"13-01-25"_s);
    window->SetFieldText(13, u"19-01-25"_s);
    window->Save();
    EXPECT_EQ(m_received.made, 0);
    EXPECT_TRUE(Warnings().contains(u"U heeft geen order(s) geselecteerd..."_s)) << Warnings().join(u"|"_s).toStdString();
    // The answers are written before the selection is judged, so they are stored even though
    // nothing starts.
    EXPECT_EQ(StoredAnswers(12), QStringList{u"13-01-25"_s});
    // The editor goes back to the first field.
    EXPECT_EQ(window->CurrentField(), 12);
}

TEST_F(QuestionWindowTest, TheSelectionGoesWithTheReportAndFunction40ShowsZero)
{
    // An order of the auction date whose delivery note waits to be sent.
    const QDate auction = ProgramToday().addDays(1);
    // The order is found by company and number, the number padded to six. Its date is stored as
    // yyyyMMdd, while the window takes the same date in its own text form below.
    AddRecord(u"ORDER"_s, {{1, u"001"_s}, {2, u"   100"_s}, {22, auction.toString(u"yyyyMMdd"_s)}, {40, u"A"_s}});
    RegisterReport(40, true);
    TVrgnMut *window = Open(40);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(57, DateToText(8, QDateToDateTime(auction)));
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
    ASSERT_TRUE(ok);
    // Must equal the stored key fields exactly, padding included, or the mark would not belong to
    // the order added above.
    const QString key[] = {u"001"_s, u"   100"_s};
    selection->ToggleSelection(key);
    window->SetRecordSelection(std::move(selection));
    // A count of 1 is put in by hand, so that the 0 seen after Save proves the window reset it.
    window->SetFieldText(4, u"     1"_s);
    window->Save();
    ASSERT_EQ(m_received.made, 1);
    EXPECT_EQ(m_received.selectedCount, 1);
    // The selection has moved to the report. The window holds none until one is set or handed
    // back.
    EXPECT_EQ(window->RecordSelection(), nullptr);
    EXPECT_EQ(window->FieldText(4).trimmed(), u"0"_s);

    // The report sent it; with the report closed nothing is left to send.
    {
        auto order = plonix::testing::OpenDataTable(u"ORDER"_s);
        // Changing A to K takes the order out of those waiting to be sent, so the second
        // confirmation has nothing to offer.
        order->SetFieldAndPost(40, u"K"_s);
    }
    // Closed so that the next Save is a fresh start and not a return to the open report. The fake
    // report does not give its selection back, so the window has none now.
    window->Bzgven->close();
    Settle();
    window->Save();
    EXPECT_EQ(m_received.made, 1);
    EXPECT_TRUE(Warnings().contains(u"U heeft geen orders geselecteerd voor het verzenden van aanvoerbrieven..."_s))
        << Warnings().join(u"|"_s).toStdString();
    EXPECT_EQ(window->FieldText(4).trimmed(), u"0"_s);
}

TEST_F(QuestionWindowTest, TheSelectionComesBackWhicheverWindowClosesFirst)
{
    AddRecord(u"ORDER"_s, {{1, u"001"_s}, {2, u"   100"_s}});
    RegisterQuestionStart(20, [](TQuestionStartContext &context) {
        return context.StartSelectionReport(
            [](TAlgChldVen *window, TQuestionReportArgs &args) -> TAlgWrkr * {
                // Takes the selection out of args and receives args.maker, the window to which it
                // is handed back at the end.
                auto *report = new TSelectionReport(window, args.maker, args.top, args.title, args.answers, 1,
                                                    std::move(args.selection));
                report->ShowAsMdiChild();
                return report;
            },
            1);
    });
    // Marks the one order and gives the selection to the window, which owns it from then on.
    const auto selectOrder = [](TVrgnMut *window) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        const QString key[] = {u"001"_s, u"   100"_s};
        selection->ToggleSelection(key);
        window->SetRecordSelection(std::move(selection));
    };
    // The report ends first: the window that has none gets it back.
    TVrgnMut *window = Open(20);
    ASSERT_NE(window, nullptr);
    selectOrder(window);
    window->Save();
    ASSERT_TRUE(window->Bzgven);
    EXPECT_EQ(window->RecordSelection(), nullptr);
    window->Bzgven->close();
    Settle();
    ASSERT_NE(window->RecordSelection(), nullptr);
    // Still one order marked: it is the filled selection that returns, not a new empty one.
    EXPECT_EQ(window->RecordSelection()->SelectionCount(), 1);

    // The question window closes first: its report closes with it and frees
    // the selection itself.
    window->Save();
    QPointer<TAlgChldVen> report = window->Bzgven;
    QPointer<TAlgChldVen> question = window->Venster;
    ASSERT_TRUE(report);
    question->close();
    Settle();
    EXPECT_TRUE(!question || question->IsClosing());
    // Nobody closed the report here. It has to go along with its question window.
    EXPECT_FALSE(report);
    UnregisterQuestionStart(20);
}

// The selection tables (RSL*.DBF, .MDX and the .tmp placeholder) live in
// the temporary folder while a report or its question window holds them,
// and are gone once both have ended, whichever closes first, and also when
// the report could not be made.
TEST_F(QuestionWindowTest, TheSelectionTablesAreGoneWhenTheReportAndItsWindowHaveEnded)
{
    QTemporaryDir temp;
    // Remembered before the change below, because the setting holds for the whole process and
    // later tests need it back.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // Declared after the temporary folder and so run before it is removed. A value that was empty
    // or absent is restored by unsetting the variable.
    const auto restoreTemp = qScopeGuard([&] {
        if (previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
    });
    // Looks in both places where the tables could be: the folder TMPDIR points to and the
    // program's private temporary folder.
    const auto left = [&] {
        return QDir(temp.path()).entryList({u"RSL*"_s}, QDir::Files) +
               QDir(plonix::os::PrivateTempDirectory()).entryList({u"RSL*"_s}, QDir::Files);
    };
    AddRecord(u"ORDER"_s, {{1, u"001"_s}, {2, u"   100"_s}});
    bool fail = false;
    RegisterQuestionStart(20, [&fail](TQuestionStartContext &context) {
        return context.StartSelectionReport(
            [&fail](TAlgChldVen *window, TQuestionReportArgs &args) -> TAlgWrkr * {
                // Throws before the selection is moved out of args, so the start still owns it and
                // its files have to be cleaned up from there.
                if (fail)
                    throw std::runtime_error("Het overzicht kan niet worden gemaakt");
                auto *report = new TSelectionReport(window, args.maker, args.top, args.title, args.answers, 1,
                                                    std::move(args.selection));
                report->ShowAsMdiChild();
                return report;
            },
            1);
    });
    // One round from selecting to closing. Both arguments choose the path: which window closes
    // first, and whether making the report fails.
    const auto run = [&](bool questionFirst, bool failing) {
        fail = failing;
        TVrgnMut *window = Open(20);
        ASSERT_NE(window, nullptr);
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        ASSERT_TRUE(ok);
        const QString key[] = {u"001"_s, u"   100"_s};
        selection->ToggleSelection(key);
        window->SetRecordSelection(std::move(selection));
        // Shows that the files are there to begin with. Otherwise the empty list at the end would
        // prove nothing.
        EXPECT_FALSE(left().isEmpty());
        window->Save();
        QPointer<TAlgChldVen> report = window->Bzgven;
        QPointer<TAlgChldVen> question = window->Venster;
        // A failed start leaves no report behind, and the exception must not get out of Save.
        EXPECT_EQ(bool(report), !failing);
        if (report && !questionFirst) {
            report->close();
            Settle();
        }
        // Keeps the close below from asking about changes. It also covers the failing round, in
        // which no report was made.
        window->Model().SetModified(false);
        question->close();
        Settle();
        // Already null in the rounds where the report went first, was never made, or closed
        // together with the question window.
        if (report) {
            report->close();
            Settle();
        }
        // Compared with an empty list rather than tested for emptiness, so a failure prints the
        // names of the files left behind.
        EXPECT_EQ(left(), QStringList()) << (questionFirst ? "question first" : "report first")
                                         << (failing ? ", failing" : "");
    };
    // Three rounds cover all paths: without a report there is nothing whose closing order could
    // differ, so failing needs one round.
    run(false, false);
    run(true, false);
    run(false, true);
    UnregisterQuestionStart(20);
}

TEST_F(QuestionWindowTest, AReportThatEndsHandsTheSelectionBack)
{
    TVrgnMut *window = Open(2);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->HoldsSelectionDataset());
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
    ASSERT_TRUE(ok);
    // Kept for comparing identity, because the unique_ptr is empty after the move below.
    TRcSlTb *raw = selection.get();
    window->TakeSelectionDataset(std::move(selection));
    EXPECT_TRUE(window->HoldsSelectionDataset());
    EXPECT_EQ(window->RecordSelection(), raw);
    // A window that holds one already keeps its own.
    auto another = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
    // The window is offered a second selection while it holds the first. The unchanged pointer
    // afterwards shows that the offer did not replace it.
    window->TakeSelectionDataset(std::move(another));
    EXPECT_EQ(window->RecordSelection(), raw);
}

} // namespace
