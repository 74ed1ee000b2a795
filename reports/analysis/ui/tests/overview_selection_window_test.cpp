// The overview selection editor typed into as the grower does: the number
// shown from the counter and taken only by the save, the lists of a
// selection written back shorter, the calendar-year rule of the two-year
// layouts, the header line count, the lock, the delete, and "Verder" that
// starts the revenue overview once (the older job with package switch 38,
// whose invoice orders come through the order overview compiler, printed
// into a PDF that pdftotext reads back).

#include "reports/analysis/tests/revenue_overview_fixture.h"
#include "reports/analysis/ui/overview_selection_window.h"
#include "reports/analysis/ui/revenue_overview_job.h"

#include "core/tables/temp_tables.h"
#include "printing/engine/output_stage.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_selection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace revenue_test;

namespace {

const QString kYearMessage = u"Bij deze lay-out moet de opgegeven datum binnen 1 (kalender)jaar vallen."_s;

// Adds the codes and relations the tests type in, and opens the editors as child windows of one
// main window. The tests also use relations 101 and 102, which the base fixture has to supply.
class OverviewSelectionWindowTest : public RevenueOverviewFixture {
protected:
    void SetUp() override
    {
        RevenueOverviewFixture::SetUp();
        // ORL is the plain layout. 2JR and 2JC are the ones that keep the period within one
        // calendar year.
        for (const char *layout : {"ORL", "2JR", "2JC"}) {
            Add(u"FORMLR"_s, {{1, u"OVZSAMENST"_s}, {2, QString::fromLatin1(layout)}, {3, u"Opbrengst"_s}});
        }
        // The first two fields together form the key of a choice. A selection line stores them
        // joined, so VERKWZ_S and KLK become VERKWZ_SKLK.
        Add(u"KEUZE"_s, {{1, u"OVZSRT"_s}, {2, u"AAN"_s}, {3, u"Aantal"_s}});
        Add(u"KEUZE"_s, {{1, u"VERKWZ_S"_s}, {2, u"KLK"_s}, {3, u"Klok"_s}});
        for (int relation : {103, 104, 105}) {
            Add(u"RELATIE"_s, {{1, N(relation, 6)}, {2, u"R%1"_s.arg(relation)}, {3, u"Relatie"_s}});
        }
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // A test may have deleted a window itself, in which case its QPointer is null and it is
        // skipped. For the others the modified flag is cleared first, so an editor with typed
        // input does not go down with unsaved changes on its model.
        for (QPointer<TAlgChldVen> &window : m_windows) {
            if (window) {
                if (auto *worker = dynamic_cast<TAlgMut *>(window->Werker)) {
                    worker->Model().SetModified(false);
                }
                delete window.data();
            }
        }
        // This takes the windows no test registered, such as an overview opened by an editor. They
        // must be gone before the base TearDown, since m_main itself lives on until the fixture is
        // destroyed.
        for (QWidget *child : m_main.findChildren<TAlgChldVen *>()) {
            delete child;
        }
        QApplication::processEvents();
        RevenueOverviewFixture::TearDown();
    }

    // Returns null when no window opens and also when its worker is not the selection editor. The
    // window is registered for TearDown in either case, once it exists.
    TOvzkMut *OpenEditor()
    {
        TAlgChldVen *window = OpenWorkerWindow<TOvzkMut>(&m_main, &m_main, -1, -1, TableIdOVERZK, 0,
                                                         u"Selectievenster"_s, QStringList(), quint16(3), TOnChosen());
        EXPECT_NE(window, nullptr);
        if (window == nullptr) {
            return nullptr;
        }
        m_windows.push_back(window);
        return dynamic_cast<TOvzkMut *>(window->Werker);
    }

    // The key goes straight to the active editor, so the test does not depend on which window has
    // the keyboard focus. The assertion leaves only this helper, not the test that called it.
    static void Key(TOvzkMut *editor, int key, const QString &text = QString())
    {
        MutItem *item = editor->ActiveEditor();
        ASSERT_NE(item, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(item, &press);
        QApplication::processEvents();
    }
    // Goes to the field, types the text over what it holds and presses Enter.
    static void Type(TOvzkMut *editor, int field, const QString &text)
    {
        // The field is entered first because ActiveEditor belongs to the current field. Enter then
        // leaves the field, which is what runs its check.
        editor->EnterField(field);
        editor->ActiveEditor()->setText(text);
        Key(editor, Qt::Key_Return);
    }
    // What every selection needs besides its number.
    static void TypeMandatory(TOvzkMut *editor, const QString &layout = u"ORL"_s)
    {
        // Both dates lie in 2024, so this period also satisfies the two-year layouts.
        Type(editor, 2, u"Bloemen 2024"_s);
        Type(editor, 3, u"01-03-2024"_s);
        Type(editor, 4, u"31-03-2024"_s);
        Type(editor, 23, u"999"_s);
        Type(editor, 24, layout);
        Type(editor, 25, u"AAN"_s);
    }
    void SaveWithJa(TOvzkMut *editor)
    {
        // The answer has to be queued before the click, because the question is asked while the
        // click is being handled.
        m_interaction->Get().AddAnswers({kChoiceFirst}); // "Bent U Akkoord met deze Gegevens ?"
        editor->SaveButton()->click();
        QApplication::processEvents();
    }
    // A deleted record stays in the table with blank fields, so blank numbers are skipped. The
    // sort is by text, which would put 10 before 2.
    QStringList Numbers()
    {
        QStringList numbers;
        auto table = plonix::testing::OpenDataTable(u"OVERZK"_s);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                numbers << table->GetFieldPadded(1).trimmed();
            }
        }
        numbers.sort();
        return numbers;
    }
    // "kind:number:key" of the lines of an overview, in table order.
    QStringList Lines(int overview)
    {
        QStringList lines;
        auto table = plonix::testing::OpenDataTable(u"OVERZS"_s);
        table->SetIndexNr(1);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1).trimmed() == QString::number(overview)) {
                lines << table->GetFieldPadded(2) + u':' + table->GetFieldPadded(3).trimmed() + u':' +
                             table->GetFieldPadded(4).trimmed();
            }
        }
        return lines;
    }
    QStringList Messages() { return m_interaction->Get().MessageTexts(); }
    // The switches are kept in the first record of the table, so that one is edited, and a record
    // is added only when the table is empty.
    void SetPackageSwitch38()
    {
        auto switches = plonix::testing::OpenDataTable(u"PAKKET"_s);
        switches->First();
        if (switches->Eof()) {
            switches->Append();
        } else {
            switches->Edit();
        }
        switches->SetFieldText(38, u"J"_s);
        switches->Post();
    }

    QWidget m_main;
    std::vector<QPointer<TAlgChldVen>> m_windows;
};

TEST_F(OverviewSelectionWindowTest, TheNumberIsShownFromTheCounterAndTakenOnlyBySaving)
{
    TOvzkMut *first = OpenEditor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->SaveButton()->text(), u"Verder"_s);
    // Enter on the blank number asks for a new one. The counter's next number, 1, is shown, but
    // nothing is stored yet.
    Key(first, Qt::Key_Return); // on the blank number
    EXPECT_EQ(first->GetFieldText(1), N(1, 6));
    EXPECT_EQ(first->GetFieldDescription(1), u"(nieuw overzicht selectie)"_s);
    EXPECT_EQ(first->CurrentField(), 2);

    // A second window before the first saves: the same number.
    TOvzkMut *second = OpenEditor();
    // The first window has only shown number 1, so the second gets it too. The empty table below
    // proves that showing a number does not reserve it.
    ASSERT_NE(second, nullptr);
    Key(second, Qt::Key_Return);
    EXPECT_EQ(second->GetFieldText(1), N(1, 6));
    EXPECT_TRUE(Numbers().isEmpty());

    TypeMandatory(first);
    SaveWithJa(first);
    EXPECT_EQ(Numbers(), QStringList{u"1"_s});
    EXPECT_EQ(first->GetFieldText(1), N(1, 6));
    // Number 1 has been taken by now, so this save moves on to 2 and the field shows the number
    // actually stored.
    TypeMandatory(second);
    SaveWithJa(second);
    EXPECT_EQ(Numbers(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(second->GetFieldText(1), N(2, 6));
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);

    // A typed number above the counter is kept.
    TOvzkMut *third = OpenEditor();
    // The counter would give 3 here. The typed 7 is kept, and 3 to 6 are not filled in.
    Type(third, 1, u"7"_s);
    EXPECT_EQ(third->GetFieldDescription(1), u"(nieuw overzicht selectie)"_s);
    TypeMandatory(third);
    SaveWithJa(third);
    EXPECT_EQ(Numbers(), (QStringList{u"1"_s, u"2"_s, u"7"_s}));
}

TEST_F(OverviewSelectionWindowTest, AShorterRelationListLeavesOnlyItsLinesAndDeletedRelationsDropOut)
{
    // Field 7 holds the number of relation lines and field 5 the number of V lines. They have to
    // agree with the lines added below, each kind counted from 1.
    Selection(u"ORL"_s, u"AAN"_s, {{7, N(5, 5)}, {5, N(1, 3)}});
    int n = 0;
    for (int relation : {101, 102, 103, 104, 105}) {
        AddSelectionLine(u"R"_s, ++n, N(relation, 6));
    }
    AddSelectionLine(u"V"_s, 1, u"VERKWZ_SKLK"_s);
    // Relation 105 is deleted after the selection was saved.
    {
        // The relation is emptied directly in its table, so the stored selection still names 105
        // and still counts five.
        auto relations = plonix::testing::OpenDataTable(u"RELATIE"_s);
        relations->SetIndexNr(1);
        const QString key[1] = {N(105, 6)};
        ASSERT_TRUE(relations->FindKeyValues(key));
        relations->BlankRecord();
    }
    TOvzkMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"1"_s);
    EXPECT_EQ(editor->GetFieldText(2).trimmed(), u"Bloemen 2024"_s);
    ASSERT_NE(editor->Selection(7), nullptr);
    // Loading drops 105, which can no longer be found, and leaves four relations chosen. The
    // field's own text still says five.
    EXPECT_EQ(editor->Selection(7)->SelectionCount(), 4);
    EXPECT_EQ(editor->Selection(5)->SelectionCount(), 1);
    EXPECT_EQ(editor->GetFieldText(7), N(5, 5)); // as stored until the field is left

    // ToggleSelection returns false when the relation is no longer chosen afterwards. Taking out
    // 102 and 104 leaves 101 and 103.
    for (int relation : {102, 104}) {
        const QString key[1] = {N(relation, 6)};
        EXPECT_FALSE(editor->Selection(7)->ToggleSelection(key));
    }
    // Leaving the field writes the count of the list into it, so 5 becomes 2.
    editor->EnterField(7);
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(editor->GetFieldText(7), N(2, 5));
    SaveWithJa(editor);
    EXPECT_EQ(Lines(1), (QStringList{u"R:1:101"_s, u"R:2:103"_s, u"V:1:VERKWZ_SKLK"_s}));
    auto overview = plonix::testing::OpenDataTable(u"OVERZK"_s);
    EXPECT_EQ(revenue_overview::ReadSelection(*overview, N(1, 6)).value(7), N(2, 5));
}

TEST_F(OverviewSelectionWindowTest, TwoYearLayoutsKeepThePeriodWithinOneCalendarYear)
{
    TOvzkMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"3"_s);
    Type(editor, 24, u"2JR"_s);
    // With the end date still blank there is no period to judge, so the start alone gives no
    // message.
    Type(editor, 3, u"15-12-2024"_s);
    EXPECT_TRUE(Messages().isEmpty());
    // The period is only a month long but runs from 2024 into 2025, so it is the calendar year
    // that counts and not the length. The start date is cleared and entered again, while the end
    // date just typed stays.
    Type(editor, 4, u"15-01-2025"_s);
    EXPECT_EQ(Messages(), QStringList{kYearMessage});
    EXPECT_TRUE(editor->GetFieldText(3).trimmed().isEmpty());
    EXPECT_EQ(editor->GetFieldText(4), u"15-01-2025"_s);
    EXPECT_EQ(editor->CurrentField(), 3);

    // The dates first, then the layout: the layout is refused and cleared.
    TOvzkMut *other = OpenEditor();
    Type(other, 1, u"4"_s);
    Type(other, 3, u"15-12-2024"_s);
    // Without a two-year layout the same dates are accepted, so the message count stays at the one
    // from the first editor.
    Type(other, 4, u"15-01-2025"_s);
    EXPECT_EQ(Messages().size(), 1);
    // Now the layout is the last thing typed, so it is the layout that is cleared and the cursor
    // stays on it.
    Type(other, 24, u"2JC"_s);
    EXPECT_EQ(Messages(), (QStringList{kYearMessage, kYearMessage}));
    EXPECT_TRUE(other->GetFieldText(24).trimmed().isEmpty());
    EXPECT_EQ(other->CurrentField(), 24);
    // One calendar year passes.
    Type(other, 3, u"01-01-2025"_s);
    // From 01-01-2025 to 15-01-2025 lies within one year, so the refused layout is now accepted
    // and no third message appears.
    Type(other, 24, u"2JC"_s);
    EXPECT_EQ(other->GetFieldText(24), u"2JC"_s);
    EXPECT_EQ(other->GetFieldDescription(24), u"Opbrengst"_s);
    EXPECT_EQ(Messages().size(), 2);
}

TEST_F(OverviewSelectionWindowTest, ZeroHeaderLinesIsRefusedAndBlankMeansAll)
{
    TOvzkMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"5"_s);
    TypeMandatory(editor);
    // A refused value keeps the cursor on its field. The steps below use this: leaving field 31 is
    // the sign that a value was accepted.
    Type(editor, 31, u"0"_s);
    EXPECT_EQ(Messages(), QStringList{u"0 regels geeft een leeg overzicht en is daarom niet toegestaan."_s});
    EXPECT_EQ(editor->CurrentField(), 31);
    Type(editor, 31, QString());
    EXPECT_NE(editor->CurrentField(), 31);
    Type(editor, 31, u"12"_s);
    EXPECT_NE(editor->CurrentField(), 31);
    EXPECT_EQ(Messages().size(), 1);
}

TEST_F(OverviewSelectionWindowTest, ALockedSelectionChangesOnlyItsDatesAndADeleteTakesEveryLine)
{
    // Field 45 with "J" locks the selection. The relation line is counted in field 7, while no
    // count is given here for the P line, so the delete below must find the lines by overview
    // number and not by these counts.
    Selection(u"ORL"_s, u"AAN"_s, {{45, u"J"_s}, {7, N(1, 5)}});
    AddSelectionLine(u"R"_s, 1, N(101, 6));
    AddSelectionLine(u"P"_s, 1, N(1234, 7));
    TOvzkMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"1"_s);
    ASSERT_NE(editor->ItemButton(7), nullptr);
    EXPECT_FALSE(editor->ItemButton(7)->isEnabled());
    EXPECT_FALSE(editor->Model().Row(24).editable);
    EXPECT_TRUE(editor->Model().Row(3).editable);
    // A locked field refuses its search as well as typing, otherwise a value could still be
    // changed through the helper window.
    EXPECT_FALSE(editor->FieldSearch(7, 2));
    EXPECT_FALSE(editor->FieldSearch(24, 2));
    EXPECT_TRUE(editor->FieldSearch(3, 2)); // the calendar
    editor->CloseHelper();
    // Unlocked, the lists can be chosen again.
    Type(editor, 45, u"N"_s);
    EXPECT_TRUE(editor->ItemButton(7)->isEnabled());
    EXPECT_TRUE(editor->Model().Row(24).editable);
    ASSERT_TRUE(editor->FieldSearch(7, 2));
    // A search that opens no helper leaves the pointer null, so it is tested before the cast. The
    // cast then proves that the helper is the record selection and not some other window.
    auto *selector = editor->Helper ? dynamic_cast<TRcdSlr *>(editor->Helper->Werker) : nullptr;
    ASSERT_NE(selector, nullptr);
    editor->CloseHelper();

    // The cursor goes back to the overview number, so that the delete applies to the whole
    // selection.
    editor->EnterField(1);
    m_interaction->Get().AddAnswers({kChoiceFirst}); // "Deze Gegevens Verwijderen ?"
    editor->DeleteButtonClick();
    EXPECT_TRUE(Numbers().isEmpty());
    EXPECT_TRUE(Lines(1).isEmpty());
}

TEST_F(OverviewSelectionWindowTest, VerderStartsTheOverviewOnceAndTheOlderJobWithPackageSwitch38)
{
    Selection(u"ORL"_s, u"AAN"_s);
    TOvzkMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"1"_s);
    // Nothing was changed, so the button goes straight on to the overview. No answer is queued,
    // and a question would therefore show up as unanswered.
    editor->SaveButton()->click(); // unchanged: no question
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);
    // The QPointer notices when the overview is deleted, which a plain pointer would not.
    QPointer<QWidget> overview = editor->OverviewWindow();
    ASSERT_FALSE(overview.isNull());
    auto *window = qobject_cast<TAlgChldVen *>(overview.data());
    ASSERT_NE(window, nullptr);
    m_windows.push_back(window);
    // The two jobs share a base class but neither derives from the other, so this cast tells them
    // apart.
    EXPECT_NE(dynamic_cast<TDrukOpbrSelVenNw *>(window->Werker), nullptr);
    EXPECT_EQ(dynamic_cast<TRevenueOverviewJob *>(window->Werker)->Answers().value(1), N(1, 6));

    // A changed period is stored, and the running overview comes forward.
    Type(editor, 4, u"30-03-2024"_s);
    SaveWithJa(editor);
    EXPECT_EQ(editor->OverviewWindow(), overview.data());
    auto stored = plonix::testing::OpenDataTable(u"OVERZK"_s);
    EXPECT_EQ(revenue_overview::ReadSelection(*stored, N(1, 6)).value(4), u"30-03-2024"_s);
    // A living overview would only be brought forward again, and the package switch would have no
    // effect. It has to go before the older job can be started.
    delete overview.data();

    SetPackageSwitch38();
    editor->SaveButton()->click();
    ASSERT_NE(editor->OverviewWindow(), nullptr);
    auto *older = qobject_cast<TAlgChldVen *>(editor->OverviewWindow());
    m_windows.push_back(older);
    ASSERT_NE(dynamic_cast<TDrukOpbrSelVen *>(older->Werker), nullptr);
    EXPECT_EQ(dynamic_cast<TRevenueOverviewJob *>(older->Werker)->Answers().value(24), u"ORL"_s);
}

// With package switch 38 the older job runs, and the invoice orders of
// the selection reach it through the order overview compiler: an order of
// the period is printed with its quantity and amount.
TEST_F(OverviewSelectionWindowTest, TheOlderJobPrintsTheInvoiceOrdersThroughTheOrderCompiler)
{
    const QString pdf = m_dir.Root() + u"/ouder.pdf"_s;
    // The factory sends the print to a PDF file in the test folder. It is global, so it is taken
    // out again after the printing. The path is captured by value, so the factory holds its own
    // copy.
    TDrkrOutput::SetDeviceFactory([pdf](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TPdfOutputDevice>(pdf, 600, u"Overzicht"_s);
    });
    // Each definition ties a name to a numbered program value, and the layout lines refer to the
    // definitions by position. @1 is therefore Code with value 9, @3 is Aantal with value 23, and
    // @5 is GNaam with value 4.
    const QString definitions = u"Code=PROGWAARDE,9\r\nNaam=PROGWAARDE,10\r\nAantal=PROGWAARDE,23\r\n"
                                u"Bedrag=PROGWAARDE,24\r\nGNaam=PROGWAARDE,4\r\n"_s;
    const QString lines = u"//KOP\r\nOverzicht\r\n//REGELS\r\nGroep @5                   \r\n//KOP2\r\n"
                          u"Kolommen\r\n//SLOT\r\nEinde\r\n//BLOKBEGIN\r\n"
                          u"Regel @1         @2                    @3         @4         \r\n"_s;
    {
        auto layouts = plonix::testing::OpenDataTable(u"FORMLR"_s);
        // SetUp has already added the ORL record without these texts, so it is looked up and
        // edited rather than added a second time.
        for (layouts->First(); !layouts->Eof(); layouts->Next()) {
            if (layouts->GetFieldPadded(2) == u"ORL"_s) {
                layouts->Edit();
                layouts->SetFieldText(6, definitions);
                layouts->SetFieldText(7, lines);
                layouts->Post();
            }
        }
    }
    Selection(u"ORL"_s, u"AAN"_s);
    // Only order 501 lies in the period. Order 502 has the same buyer and product but other
    // figures, so if it slipped in, the printed line would change or a second one would appear.
    AddOrder(501, 101, u"20240315"_s, 1234, 70, u"35.00"_s);
    AddOrder(502, 101, u"20240415"_s, 1234, 9, u"9.00"_s); // after the period
    SetPackageSwitch38();
    TOvzkMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"1"_s);
    editor->SaveButton()->click();
    auto *window = qobject_cast<TAlgChldVen *>(editor->OverviewWindow());
    ASSERT_NE(window, nullptr);
    m_windows.push_back(window);
    auto *older = dynamic_cast<TDrukOpbrSelVen *>(window->Werker);
    ASSERT_NE(older, nullptr);
    // Kind 2 is the printed output. It is run directly on the job, without going through its
    // output menu.
    older->DoeAfdruk(2);
    TDrkrOutput::SetDeviceFactory({});
    QProcess process;
    // The test needs pdftotext on the machine. The -layout option keeps the columns of a printed
    // line together on one text line, and the final dash sends the text to standard output.
    process.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // This also fails when the program could not be started at all, not only when it takes longer
    // than ten seconds.
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QStringList printed;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        // Headings and group lines are left out by the "Regel" at the start. simplified() reduces
        // the column spacing to single blanks, so the comparison does not depend on exact
        // positions.
        if (line.startsWith(u"Regel"_s)) {
            printed << line.simplified();
        }
    }
    // The one line holds code 1234, its name, quantity 70 and the amount 35.00 of order 501,
    // printed with a decimal comma.
    EXPECT_EQ(printed, QStringList{u"Regel 1234 Roos Avalanche 70 35,00"_s});
}

} // namespace
