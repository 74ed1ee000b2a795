// The record browser on real tables: storing a cell by the key of the first
// index (an existing key, a new key, no key), pictures of protected fields,
// aligning and multiplying over all records, the edit-class binding, a
// damaged table, and a table written by python3-dbf edited cell by cell
// while python3-dbfread reads every change at once.

#include "apps/kalvor32/ui/recalculation_dialog.h"
#include "apps/kalvor32/ui/record_browser.h"
#include "apps/kalvor32/ui/tests/grid_test_support.h"
#include "core/tables/locks_counters.h"
#include "platform/dbase/table.h"
#include "testing/required_tool.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/memo_worker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

using kalvor_test::Flush;
using kalvor_test::Key;
using kalvor_test::Type;

// Gives an empty string when no interpreter is found, which HasModules tests before it runs
// anything.
QString Python()
{
    // The system interpreter carries the Debian modules.
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs the script with -c, so the first entry of args is sys.argv[1] in Python. A failed start or
// a run over 60 seconds returns false and leaves out untouched; a script that ends with an error
// also returns false, but its output has been stored by then.
bool RunBrowserScript(const QString &script, const QStringList &args, QByteArray *out)
{
    QProcess process;
    process.start(Python(), QStringList { QStringLiteral("-c"), script } + args);
    if (!process.waitForFinished(60000))
        return false;
    *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A missing module makes the import fail, which ends Python with a non-zero exit code and so gives
// false here.
bool HasModules()
{
    QByteArray out;
    return !Python().isEmpty() && RunBrowserScript(QStringLiteral("import dbf, dbfread"), {}, &out);
}

// Two records in a dBASE III table without an index. The close comes last, so the file is complete
// on disk before the browser opens it.
const char *kWriteTable = R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAAM C(10); PLAATS C(12)', codepage='cp1252', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Jansen', 'Aalsmeer'))
t.append(('Pietersen', 'Naaldwijk'))
t.close()
)PY";

// Prints the records as one JSON array of [NAAM, PLAATS] pairs. The fields are picked by name, so
// a table with further fields can be read with the same script.
const char *kReadTable = R"PY(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252')
print(json.dumps([[r['NAAM'], r['PLAATS']] for r in t]))
)PY";

// Opens the browser on tables in the test directory and checks the stored records through
// separately opened tables, so a value that merely stands in the grid does not pass for a stored
// one.
class RecordBrowserTest : public kalvor_test::GridTablesTest {
protected:
    void SetUp() override
    {
        GridTablesTest::SetUp();
        // A test may end with a typed but unstored line. Clearing the mark in every grid still
        // open keeps that line from counting as changed while the windows are taken down. Windows
        // with another kind of worker are skipped by the casts.
        BeforeTearDown = [this] {
            for (QMdiSubWindow *sub : m_main.subWindowList())
                if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                    if (auto *grid = dynamic_cast<TSpcTbl *>(window->Werker))
                        grid->Lines().Changed = false;
        };
    }
    TDbvrTbl *Open(const QString &name)
    {
        // The result is null when no window came up or when its worker is of another type; the
        // damaged table test counts on the first case.
        TAlgChldVen *window
            = OpenWorkerWindow<TDbvrTbl>(&m_main, &m_main, TableIdOf(name), name + QStringLiteral(" - test"));
        return window ? dynamic_cast<TDbvrTbl *>(window->Werker) : nullptr;
    }
    // Types into a cell (by field) of a line and leaves it with Enter.
    void TypeInto(TDbvrTbl *browser, int field, int row, const QString &text)
    {
        TFreeGridLines &lines = browser->Lines();
        // Callers give field numbers, and FieldColumn turns them into grid columns. A failed
        // assertion here leaves this helper but not the calling test, which then fails on its own
        // checks.
        ASSERT_TRUE(lines.MoveTo(lines.FieldColumn[std::size_t(field)], row));
        browser->ShowEditor();
        // The old text is removed first, so the typed text replaces the cell instead of being
        // added to it.
        browser->Editor()->clear();
        Type(browser, text);
        Key(browser, Qt::Key_Return);
    }
    int RecordCount(const QString &name)
    {
        // A newly opened table is counted, so a record that exists in the grid alone is not
        // included.
        auto table = OpenTable(name);
        int count = 0;
        // The IsEmpty test ends the loop at once for a table without records.
        for (table->First(); !table->Eof() && !table->IsEmpty(); table->Next())
            ++count;
        return count;
    }
    // The live records of LOCKS that the holder holds.
    int LockRecords(const QString &holder)
    {
        auto table = OpenTable(QStringLiteral("LOCKS"));
        int count = 0;
        for (table->First(); !table->Eof() && !table->IsEmpty(); table->Next())
            count += table->GetFieldText(1) == holder ? 1 : 0;
        return count;
    }
    // Finds the record by its key through index 1. The plain text loses its trailing blanks but
    // keeps leading ones, so a right-aligned "   ab" can be told from "ab"; with raw the full
    // field width comes back, such as "1.5  " for a width of five.
    QString FieldOf(const QString &code, int field, bool raw = false)
    {
        auto table = OpenTable(QStringLiteral("BRWSR"));
        table->SetIndexNr(1);
        const QString key[1] = { code };
        // A missing record gives a marker text, so it cannot be mistaken for a record whose field
        // is empty.
        if (!table->FindKeyValues(key))
            return QStringLiteral("<none>");
        return raw ? table->GetFieldPadded(field) : table->GetFieldText(field);
    }
    // The field as stored, trailing blanks and all.
    QString RawFieldOf(const QString &code, int field) { return FieldOf(code, field, true); }
};

TEST_F(RecordBrowserTest, OpensWithNineteenLinesOnIndexOneWithTheCountsInTheHeader)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QStringLiteral("een") });
    // This second record has an empty key, so the checks below also show that it does not take the
    // first line.
    AddRecord(QStringLiteral("BRWSR"), { QString(), QString() });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Lines().VisibleRows, 19);
    EXPECT_EQ(browser->HeaderRows(), 3);
    // Cells are stored as they are left, as the other tests show, so there is no button for it.
    EXPECT_FALSE(browser->SaveButton()->isVisible());
    EXPECT_EQ(browser->Lines().CurrentIndex, 1);
    EXPECT_EQ(browser->HeaderLabel(1)->GetRightText(), QStringLiteral("1 / 2 Records   "));
    EXPECT_EQ(browser->HeaderLabel(2)->GetLeftText(), QStringLiteral("1 : CODE"));
    // The first record with a key comes first; the hidden key column holds it.
    EXPECT_EQ(browser->Lines().StoredText(0, 1), QStringLiteral("A001"));
    // Shown columns count from 0, so the number of shown columns is also the position of the
    // hidden column right behind them.
    EXPECT_EQ(browser->Lines().StoredText(browser->Lines().ShownColumns, 1), QStringLiteral("A001"));
    EXPECT_EQ(browser->Lines().ColumnHint.value(1), QStringLiteral("OMS - Omschrijving"));
}

TEST_F(RecordBrowserTest, AnExistingKeyInAnEmptyLineShowsThatRecordAndCreatesNothing)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QStringLiteral("een") });
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A002"), QStringLiteral("twee") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    TypeInto(browser, 1, 4, QStringLiteral("a002"));
    EXPECT_EQ(browser->Lines().StoredText(browser->Lines().FieldColumn[2], 4), QStringLiteral("twee"));
    EXPECT_EQ(RecordCount(QStringLiteral("BRWSR")), 2);
}

TEST_F(RecordBrowserTest, ANewKeyTakesTheWholeLineAndReusesTheBlankFirstRecord)
{
    // The record without a key has to exist before the browser opens, because the first new key
    // below is expected to fill it.
    AddRecord(QStringLiteral("BRWSR"), { QString(), QString() });
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("B001"), QStringLiteral("bee") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    TFreeGridLines &lines = browser->Lines();
    // Typed before the key: not stored, the text stays in the line.
    TypeInto(browser, 2, 3, QStringLiteral("nieuw"));
    EXPECT_TRUE(m_ui->MessageTexts().contains(QStringLiteral("Geen Record-Sleutel .. wordt Niet Bewaard !")));
    EXPECT_EQ(lines.StoredText(lines.FieldColumn[2], 3), QStringLiteral("nieuw"));
    // The key completes the line: C001 is stored together with the text typed earlier. The count
    // stays at 2 because the blank record was filled instead of a new one being appended.
    TypeInto(browser, 1, 3, QStringLiteral("c001"));
    EXPECT_EQ(RecordCount(QStringLiteral("BRWSR")), 2);
    EXPECT_EQ(FieldOf(QStringLiteral("C001"), 2), QStringLiteral("nieuw"));
    // The next cell of that line edits the record just made.
    TypeInto(browser, 3, 3, QStringLiteral("12"));
    EXPECT_EQ(FieldOf(QStringLiteral("C001"), 3), QStringLiteral("12"));
    // Another new key: no blank record left, so one is appended.
    TypeInto(browser, 1, 5, QStringLiteral("d001"));
    EXPECT_EQ(RecordCount(QStringLiteral("BRWSR")), 3);
}

TEST_F(RecordBrowserTest, AProtectedTextIsEditableAProtectedNumberIsNot)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    TFreeGridLines &lines = browser->Lines();
    // Both fields are protected, yet their pictures differ: the text column gets one that accepts
    // typing, the number column one that answers a key with a beep.
    EXPECT_EQ(lines.ColumnPicture[lines.FieldColumn[4]], QStringLiteral("a"));
    EXPECT_EQ(lines.ColumnPicture[lines.FieldColumn[5]], QStringLiteral("N-"));
    TypeInto(browser, 4, 1, QStringLiteral("vrij"));
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 4), QStringLiteral("vrij"));
    // Earlier typing may have beeped, so the count starts again and the 1 below belongs to this
    // single key.
    lines.BeepCount = 0;
    ASSERT_TRUE(lines.MoveTo(lines.FieldColumn[5], 1));
    browser->ShowEditor();
    Type(browser, QStringLiteral("1"));
    EXPECT_EQ(lines.BeepCount, 1);
}

TEST_F(RecordBrowserTest, AligningRightMovesTheTextToTheEndOfTheField)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QString(), QString(), QStringLiteral("ab") });
    // Blanks on both sides are dropped before aligning: " cd  " holds two characters, and in the
    // field of five they end up as "   cd".
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A002"), QString(), QString(), QStringLiteral(" cd  ") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    TFreeGridLines &lines = browser->Lines();
    ASSERT_TRUE(lines.MoveTo(lines.FieldColumn[4], 1));
    // The answer must be queued before the menu choice, because the question is asked and answered
    // inside that call.
    m_ui->AddAnswers({ kChoiceSecond }); // "Ja"
    browser->MenuChoice(1);
    const auto questions = m_ui->ShownOf(TShownItem::What::Question);
    // One question covers the whole table, although two records are changed.
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].question.question,
        QStringLiteral("Beginnen met Rechts Uitlijnen  VAST - Vaste tekst  (veld 4)  ?"));
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 4), QStringLiteral("   ab"));
    EXPECT_EQ(FieldOf(QStringLiteral("A002"), 4), QStringLiteral("   cd"));
    m_ui->AddAnswers({ kChoiceSecond });
    // Aligning left undoes the result for A001: "   ab" becomes "ab" again at the start of the
    // field.
    browser->MenuChoice(0);
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 4), QStringLiteral("ab"));
}

// Multiplying a numeric text: text, factor, decimals, width, blanks for
// zero, the outcome and its text ("" = left alone).
struct TMultiplyCase {
    const char *name;
    const char *text;
    double factor;
    int decimals;
    int width;
    bool blankZero;
    TDbvrTblLines::TMultiplied outcome;
    // The exact expected text, padding included. For a result that is too wide it is the uncut
    // number, such as "12500" for a width of 4.
    const char *result;
};

TEST(RecordBrowserRecalculation, MultipliesNumericTextsOnly)
{
    using enum TDbvrTblLines::TMultiplied;
    // The text is rounded to the decimals first and then tested for zero and for width. So 0.001 x
    // 2 at 2 decimals is a zero: with blanks it fits a width of 3, but written as "0.00" it needs
    // 4. In the same way 9.999 grows to "10.00", five characters, and no longer fits in 4.
    const TMultiplyCase cases[] = {
        { "1.5 x 2 at 2 decimals in 8", "1.5", 2, 2, 8, true, Fits, "    3.00" },
        { "half away from zero", "0.125", 1, 2, 8, true, Fits, "    0.13" },
        { "negative half away from zero", "-0.125", 1, 2, 8, true, Fits, "   -0.13" },
        // The decimal value is rounded, not the binary one below it.
        { "0.285 is a half at 2 decimals", "0.285", 1, 2, 8, true, Fits, "    0.29" },
        { "1.005 is a half at 2 decimals", "1.005", 1, 2, 8, true, Fits, "    1.01" },
        { "0.57 x 0.5 is 0.285", "0.57", 0.5, 2, 8, true, Fits, "    0.29" },
        { "text is left alone", "abc", 2, 2, 8, true, NotANumber, "" },
        { "blank is left alone", "    ", 2, 2, 8, true, NotANumber, "" },
        { "a zero becomes blanks with J", "0", 2, 2, 8, true, Fits, "        " },
        { "a zero is written with N", "0.001", 2, 2, 8, false, Fits, "    0.00" },
        { "exactly the width", "12.5", 100, 0, 4, true, Fits, "1250" },
        { "wider than the field", "12.5", 1000, 0, 4, true, TooWide, "12500" },
        { "negative wider than the field", "-12.5", 100, 0, 4, true, TooWide, "-1250" },
        { "decimals make it wider", "9.999", 1, 2, 4, true, TooWide, "10.00" },
        { "a blank zero fits any width", "0.001", 2, 2, 3, true, Fits, "   " },
        { "a written zero needs its width", "0.001", 2, 2, 3, false, TooWide, "0.00" },
    };
    for (const TMultiplyCase &c : cases) {
        // Adds the case's name to a failure, since the expectations in the loop are the same for
        // all rows.
        SCOPED_TRACE(c.name);
        // Starts with a text that no case expects, so a call that leaves the result alone is
        // noticed. Also a text that is not a number must set it, to an empty string.
        QString result = QStringLiteral("<not set>");
        EXPECT_EQ(TDbvrTblLines::MultipliedText(
                      QString::fromLatin1(c.text), c.factor, c.decimals, c.width, c.blankZero, &result),
            c.outcome);
        EXPECT_EQ(result, QString::fromLatin1(c.result));
    }
}

// A result wider than the field is refused with a message before any record
// changes: cut to the width it would be another number.
TEST_F(RecordBrowserTest, ARecalculationThatDoesNotFitChangesNoRecord)
{
    // The record that fits comes before the one that does not. If the widths were checked while
    // writing, A001 would already have been changed when A002 is refused.
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QString(), QString(), QStringLiteral("1.5") });
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A002"), QString(), QString(), QStringLiteral("12.5") });
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A003"), QString(), QString(), QStringLiteral("2") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    auto &lines = browser->Browser();
    m_ui->AddAnswers({ kChoiceSecond });
    // The arguments after the column are the factor, the decimals, J for blanks instead of zero,
    // and the field's name. They are texts, in the form in which the dialog hands them over.
    EXPECT_FALSE(lines.RecalculateField(lines.FieldColumn[4], QStringLiteral("10000"), QStringLiteral("0"),
        QStringLiteral("J"), QStringLiteral("Vast")));
    // The queued answer has been used, so the question was put even though the recalculation is
    // refused.
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_TRUE(m_ui->MessageTexts().contains(QStringLiteral("Uitkomst te Groot voor deze Veldlengte")))
        << m_ui->MessageTexts().join(u'\n').toStdString();
    // VAST is 5 wide: 1.5 x 10000 = 15000 would fit, 12.5 x 10000 does not.
    EXPECT_EQ(RawFieldOf(QStringLiteral("A001"), 4), QStringLiteral("1.5  "));
    // 12.5 x 10000 is 125000, six characters for a field of five.
    EXPECT_EQ(RawFieldOf(QStringLiteral("A002"), 4), QStringLiteral("12.5 "));
    EXPECT_EQ(RawFieldOf(QStringLiteral("A003"), 4), QStringLiteral("2    "));
    // The same factor with results that fit is written in every record.
    m_ui->AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(lines.RecalculateField(lines.FieldColumn[4], QStringLiteral("1000"), QStringLiteral("0"),
        QStringLiteral("J"), QStringLiteral("Vast")));
    // With factor 1000 the widest result is 12500, which exactly fills the field; 1.5 gives 1500
    // and gets one blank in front.
    EXPECT_EQ(RawFieldOf(QStringLiteral("A001"), 4), QStringLiteral(" 1500"));
    EXPECT_EQ(RawFieldOf(QStringLiteral("A002"), 4), QStringLiteral("12500"));
    EXPECT_EQ(RawFieldOf(QStringLiteral("A003"), 4), QStringLiteral(" 2000"));
}

TEST_F(RecordBrowserTest, RecalculatingAskedAndWrittenInEveryRecord)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QString(), QStringLiteral("1.5") });
    // A text that is no number is skipped and does not make the recalculation fail: the call still
    // returns true and "geen" stays.
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A002"), QString(), QStringLiteral("geen") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    auto &lines = browser->Browser();
    m_ui->AddAnswers({ kChoiceSecond });
    // The factor is given with blanks around it, and the question below shows it without them.
    EXPECT_TRUE(lines.RecalculateField(lines.FieldColumn[3], QStringLiteral(" 2 "), QStringLiteral("2"),
        QStringLiteral("J"), QStringLiteral("Bedrag")));
    // 1.5 x 2 at two decimals is "3.00", right-aligned in the eight characters of this field.
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 3), QStringLiteral("    3.00"));
    EXPECT_EQ(FieldOf(QStringLiteral("A002"), 3), QStringLiteral("geen"));
    const auto questions = m_ui->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].question.question, QStringLiteral("Vermenigvuldigen met  2  ?"));
    EXPECT_EQ(questions[0].question.caption, QStringLiteral("(de uitkomst wordt rechts uitgelijnd met 2 decimalen)"));
    // Too many decimals for the width: told, nothing asked or written.
    m_ui->Clear();
    // Eight decimals in a field of eight leave no room for the point and the digit before it. No
    // answer is queued here, because the refusal comes before the question.
    EXPECT_FALSE(lines.RecalculateField(
        lines.FieldColumn[3], QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("J"), QStringLiteral("Bedrag")));
    EXPECT_TRUE(m_ui->MessageTexts().contains(QStringLiteral("Te Veel Decimalen voor deze Veldlengte")));
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 3), QStringLiteral("    3.00"));
}

// The menu's recalculation asks through the dialog the program binds: the
// browser waits for its "Ok" and then multiplies with the answers given.
TEST_F(RecordBrowserTest, TheMenusRecalculationAsksThroughTheBoundDialog)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QString(), QStringLiteral("1.5") });
    // The binding has to be made before the menu choice, which opens the dialog through it.
    BindRecalculationDialog();
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    TFreeGridLines &lines = browser->Lines();
    // The menu works on the column of the cursor, so this move selects the field that is
    // multiplied.
    ASSERT_TRUE(lines.MoveTo(lines.FieldColumn[3], 1));
    // The dialog's own confirmation, then "Vermenigvuldigen met  2  ?".
    m_ui->AddAnswers({ kChoiceFirst, kChoiceSecond });
    bool dialogSeen = false;
    // MenuChoice does not return until the dialog is gone, so the user's part has to be played
    // from a timer that fires while the browser waits.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, &m_main, [&] {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
            auto *dialog = window ? dynamic_cast<TVmFctMut *>(window->Werker) : nullptr;
            // The dialog may not be open at this tick, or this may be another window such as the
            // browser's own; the timer then simply tries again after 10 ms.
            if (dialog == nullptr)
                continue;
            // Stopped before the dialog is touched, so a later tick cannot fill in and save the
            // same dialog a second time.
            answer.stop();
            dialogSeen = window->windowTitle() == QStringLiteral("Omrekenen Veldwaarden");
            dialog->SetFieldText(1, QStringLiteral("2"));
            // Each field is left after it is set, as a user would do, so the dialog checks and
            // rewrites the text before Save.
            dialog->FieldExit(1, 1);
            dialog->SetFieldText(2, QStringLiteral("2"));
            dialog->FieldExit(2, 1);
            dialog->SetFieldText(3, QStringLiteral("N"));
            dialog->FieldExit(3, 1);
            dialog->Save();
            return;
        }
    });
    // Nothing else closes the dialog: a test that cannot find it ends.
    QTimer::singleShot(20000, &m_main, [&] {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                if (dynamic_cast<TVmFctMut *>(window->Werker) != nullptr)
                    window->close();
    });
    // Must run before the menu choice below, which would otherwise wait for a dialog that nobody
    // answers until the 20 second limit closes it.
    answer.start();
    browser->MenuChoice(2);
    // Set inside the timer, so it proves that the dialog came up under its own title and that the
    // result was not reached without it.
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 3), QStringLiteral("    3.00"));
}

TEST_F(RecordBrowserTest, TheEditClassRegistryOpensTheBrowserByName)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001") });
    // The registration comes first, because the next line looks the browser up by its class name
    // alone.
    RegisterRecordBrowserClass();
    TEditClass make = EditClassNamed(QStringLiteral("TDbvrTbl"));
    ASSERT_TRUE(make);
    auto *window = new TAlgChldVen(&m_main);
    TEditClassRequest request;
    request.maker = &m_main;
    request.tableId = TableIdOf(QStringLiteral("BRWSR"));
    request.caption = QStringLiteral("BRWSR - Browsertabel");
    // The maker returns the worker and the caller puts it in the window; the other tests leave
    // this step to OpenWorkerWindow.
    window->Werker = make(window, request);
    auto *browser = dynamic_cast<TDbvrTbl *>(window->Werker);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("BRWSR - Browsertabel"));
    EXPECT_EQ(browser->Lines().StoredText(0, 1), QStringLiteral("A001"));
}

TEST_F(RecordBrowserTest, ADamagedTableClosesTheWindowAndIsLeftAsItWas)
{
    QByteArray bytes;
    {
        // The inner block closes the file before it is opened again for writing further down.
        QFile file(m_dir.FilePath(QStringLiteral("BRWSR.DBF")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // A header that claims more fields than the file holds.
    QByteArray damaged = bytes;
    // Bytes 8 and 9 of a DBF header hold its length, low byte first. FF and 7F make 32767 bytes,
    // far more than this small table has.
    damaged[8] = char(0xFF);
    damaged[9] = char(0x7F);
    {
        QFile file(m_dir.FilePath(QStringLiteral("BRWSR.DBF")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The end of the block closes the file and so writes out what is buffered, before the
        // browser reads it.
        file.write(damaged);
    }
    EXPECT_EQ(Open(QStringLiteral("BRWSR")), nullptr);
    // Lets the closing of the refused window finish before the messages and the file are checked.
    Flush();
    EXPECT_FALSE(m_ui->MessageTexts().isEmpty());
    QFile file(m_dir.FilePath(QStringLiteral("BRWSR.DBF")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared with the damaged bytes, not the original ones: opening must not try to repair or
    // rewrite the file.
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(RecordBrowserTest, ATableOfAnotherProgramIsEditedCellByCellAndReadAtOnce)
{
    // The table is written and read by Python, so the test depends on both modules being
    // installed.
    PLONIX_REQUIRE_TOOL(HasModules(), "python3-dbf and python3-dbfread");
    const QString path = m_dir.FilePath(QStringLiteral("PYTAB.DBF"));
    QByteArray out;
    ASSERT_TRUE(RunBrowserScript(QString::fromLatin1(kWriteTable), { path }, &out));
    TDbvrTbl *browser = Open(QStringLiteral("PYTAB"));
    ASSERT_NE(browser, nullptr);
    TFreeGridLines &lines = browser->Lines();
    EXPECT_EQ(lines.CurrentIndex, 0); // no index: natural order
    EXPECT_EQ(browser->HeaderLabel(2)->GetLeftText(), QStringLiteral("Zonder Index "));
    // Reads the file in a separate process while the browser still has the table open, so a change
    // that has not reached the file is not seen.
    const auto read = [&] {
        QByteArray json;
        EXPECT_TRUE(RunBrowserScript(QString::fromLatin1(kReadTable), { path }, &json));
        return QJsonDocument::fromJson(json).array();
    };
    TypeInto(browser, 2, 1, QStringLiteral("Rijnsburg"));
    EXPECT_EQ(read()[0].toArray()[1].toString(), QStringLiteral("Rijnsburg"));
    TypeInto(browser, 1, 2, QStringLiteral("Pieters"));
    EXPECT_EQ(read()[1].toArray()[0].toString(), QStringLiteral("Pieters"));
    // The first empty line below the records appends one.
    TypeInto(browser, 1, 3, QStringLiteral("Bakker"));
    QJsonArray rows = read();
    // The size is asserted before rows[2] is used, so a missing record ends the test here.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].toArray()[0].toString(), QStringLiteral("Bakker"));
    // The same line now belongs to the record just appended. The count must stay at 3: this cell
    // changes that record and does not add a fourth.
    TypeInto(browser, 2, 3, QStringLiteral("Lisse"));
    rows = read();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].toArray()[1].toString(), QStringLiteral("Lisse"));
    EXPECT_TRUE(browser->Venster->isVisible());
}

} // namespace

namespace {

TEST_F(RecordBrowserTest, AMemoCellOpensItsEditorAndStoresTheTextInTheRecord)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    const int column = browser->Lines().FieldColumn[6];
    // A line without a key opens nothing.
    EXPECT_FALSE(browser->CellAction(column, 3, 2));
    EXPECT_TRUE(m_ui->MessageTexts().contains(QStringLiteral("Geen Record-Sleutel !")));
    ASSERT_TRUE(browser->CellAction(column, 1, 2));
    TAlgChldVen *memoWindow = browser->MemoWindow();
    ASSERT_NE(memoWindow, nullptr);
    EXPECT_EQ(memoWindow->windowTitle(), QStringLiteral("NOTITIE - Notitie  (Memo)"));
    auto *memo = dynamic_cast<TAlgMmo *>(memoWindow->Werker);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo()->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(memo->Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    memo->Memo()->setPlainText(QStringLiteral("regel 1\nregel 2"));
    // Text set from code does not count as typing, so the document is marked as changed by hand
    // before it is saved.
    memo->Memo()->document()->setModified(true);
    // Both answers are queued before Save, since its questions come up inside the call.
    m_ui->AddAnswers({ kChoiceFirst, kChoiceFirst });
    memo->Save();
    Flush();
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 6), QStringLiteral("regel 1\nregel 2"));
}

TEST_F(RecordBrowserTest, ChoosingANonIndexRecordOfTheDictionarySwitchesToTheNaturalOrder)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    // The dictionary table is shared, and the browser reads the choice from its current record.
    // The seek therefore has to come right before ReceiveChoice.
    ASSERT_TRUE(SeekDictionary(QStringLiteral("BRWSR"), QStringLiteral("F002")));
    browser->ReceiveChoice(nullptr, TheDictionaryTable.get(), -1, QString(), QString());
    // The switch runs on a short timer once the search has gone; a busy
    // machine may take longer than its 20 ms.
    QTest::qWaitFor([&] { return browser->Lines().CurrentIndex == 0; }, 5000);
    EXPECT_EQ(browser->Lines().CurrentIndex, 0);
    EXPECT_EQ(browser->HeaderLabel(2)->GetLeftText(), QStringLiteral("Zonder Index "));
    ASSERT_TRUE(SeekDictionary(QStringLiteral("BRWSR"), QStringLiteral("I001")));
    // The second choice is an index record, which brings the browser back from the natural order
    // to that index.
    browser->ReceiveChoice(nullptr, TheDictionaryTable.get(), -1, QString(), QString());
    QTest::qWaitFor([&] { return browser->Lines().CurrentIndex == 1; }, 5000);
    EXPECT_EQ(browser->Lines().CurrentIndex, 1);
}

} // namespace

namespace {

TEST_F(RecordBrowserTest, ARecordHeldByAnotherWorkstationIsReportedAndTheWindowStays)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QStringLiteral("een") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    // A second, independently opened table plays the other workstation; it shares no state with
    // the browser's own table object.
    auto other = OpenTable(QStringLiteral("BRWSR"));
    other->First();
    other->Edit(); // holds the record's lock
    TypeInto(browser, 2, 1, QStringLiteral("twee"));
    EXPECT_TRUE(m_ui->MessageTexts().contains(QStringLiteral("Gegevens konden niet bewaard worden")));
    // Gives the lock back without storing anything, so the "een" read next shows that the
    // browser's refused text did not reach the record either.
    other->Cancel();
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 2), QStringLiteral("een"));
    // A refused store is no reason to close: the user keeps the window and can try again, as the
    // next lines do.
    EXPECT_TRUE(browser->Venster->isVisible());
    // Once the lock is gone the same cell stores.
    TypeInto(browser, 2, 1, QStringLiteral("drie"));
    EXPECT_EQ(FieldOf(QStringLiteral("A001"), 2), QStringLiteral("drie"));
}

} // namespace

namespace {

// The same first two fields as the other table, plus EXTRA, which the dictionary does not
// describe.
const char *kWriteWiderTable = R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAAM C(10); PLAATS C(12); EXTRA C(3)', codepage='cp1252', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Jansen', 'Aalsmeer', 'xyz'))
t.close()
)PY";

TEST_F(RecordBrowserTest, ATableWithAFieldTheDictionaryDoesNotKnowStillOpensAndStores)
{
    PLONIX_REQUIRE_TOOL(HasModules(), "python3-dbf and python3-dbfread");
    const QString path = m_dir.FilePath(QStringLiteral("PYTAB.DBF"));
    QByteArray out;
    ASSERT_TRUE(RunBrowserScript(QString::fromLatin1(kWriteWiderTable), { path }, &out));
    TDbvrTbl *browser = Open(QStringLiteral("PYTAB"));
    ASSERT_NE(browser, nullptr);
    TFreeGridLines &lines = browser->Lines();
    // Asserted because the next line reads column 2, the third one counted from 0, which exists
    // only if the unknown field is shown too.
    ASSERT_EQ(lines.ShownColumns, 3);
    EXPECT_EQ(lines.StoredText(2, 1), QStringLiteral("xyz"));
    TypeInto(browser, 1, 1, QStringLiteral("Smit"));
    // The reading script picks NAAM and PLAATS by name, so the extra field does not disturb it.
    ASSERT_TRUE(RunBrowserScript(QString::fromLatin1(kReadTable), { path }, &out));
    EXPECT_EQ(QJsonDocument::fromJson(out).array()[0].toArray()[0].toString(), QStringLiteral("Smit"));
}

} // namespace

namespace {

// Activated again, the browser closes the memo editor and the index search
// it opened.
TEST_F(RecordBrowserTest, ActivatedAgainItClosesTheMemoAndTheSearchItOpened)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->CellAction(browser->Lines().FieldColumn[6], 1, 2));
    // A guarded pointer, because the window may already have been deleted when it is checked
    // below.
    QPointer<TAlgChldVen> memo = browser->MemoWindow();
    ASSERT_FALSE(memo.isNull());
    // The memo is made active first, so that going back to the browser is a real change of the
    // active window.
    m_main.setActiveSubWindow(memo->SubWindow());
    m_main.setActiveSubWindow(browser->Venster->SubWindow());
    Flush();
    // The window may be gone or still on its way out after the flush; both count as closed.
    EXPECT_TRUE(memo.isNull() || memo->IsClosing());

    // The same steps for the index search, which the browser keeps in Helper and not as its memo
    // window.
    ASSERT_TRUE(browser->CellAction(0, 1, 10));
    QPointer<TAlgChldVen> search = browser->Helper;
    ASSERT_FALSE(search.isNull());
    m_main.setActiveSubWindow(search->SubWindow());
    m_main.setActiveSubWindow(browser->Venster->SubWindow());
    Flush();
    EXPECT_TRUE(search.isNull() || search->IsClosing());
    EXPECT_TRUE(browser->Venster->isVisible());
}

// Closing releases the window's lock items; a browser of the lock table
// lets go of it first, so the release can open it exclusively.
TEST_F(RecordBrowserTest, ClosingReleasesTheWindowsLocksAlsoWhenItShowsTheLockTable)
{
    // The lock table must exist before the loop, since both rounds add a record to it and the
    // second one also browses it.
    MakeTable(QStringLiteral("LOCKS"));
    for (const QString name : { QStringLiteral("BRWSR"), QStringLiteral("LOCKS") }) {
        SCOPED_TRACE(name.toStdString());
        TDbvrTbl *browser = Open(name);
        ASSERT_NE(browser, nullptr);
        // The holder's text is taken while the browser still exists; after the close its window id
        // can no longer be asked for.
        const QString holder = LockHolderText(browser->LockWindowId());
        AddRecord(QStringLiteral("LOCKS"), { holder, QStringLiteral("KALVOR:PROEF") });
        // Makes sure that the lock was really there, as the 0 after the close would otherwise
        // prove nothing.
        ASSERT_EQ(LockRecords(holder), 1);
        browser->Venster->close();
        Flush();
        EXPECT_EQ(LockRecords(holder), 0);
    }
}

// The raw texts of fields 1 and 2 of every record, in record order.
QStringList RawCodesAndTexts(const QString &path)
{
    // Reads the file with the table library directly and read-only, past the dictionary and the
    // browser. RawField counts from 0 and keeps the padding, so a changed blank shows up as well:
    // A001 gives "A001|een     ".
    auto table = plonix::dbase::DbfTable::Open(path, plonix::dbase::OpenMode::ReadOnly);
    QStringList rows;
    for (table->First(); !table->Eof(); table->Next())
        rows.append(QString::fromLatin1(table->RawField(0)) + u'|' + QString::fromLatin1(table->RawField(1)));
    return rows;
}

// A key typed as a user types it: to whatever has the focus, one key at a
// time with the pause of a quick typist between them.
void TypeAtSpeed(const QString &text)
{
    for (QChar c : text) {
        // Looked up again for every character. If a refill moved the focus into the grid, the
        // following keys would go there, as they would for a user, and the changed record would
        // show it.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The last argument is a pause of 60 ms, which gives timers and refills the chance to run
        // between two keys.
        QTest::keyClick(focus, c.toLatin1(), Qt::NoModifier, 60);
        QApplication::processEvents();
    }
}

// Like the typing above, the key goes to whatever has the focus, so the callers check first that
// this is the expected widget.
void PressAtFocus(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
    QApplication::processEvents();
}

// Searching types into the search field only: the lines are refilled from
// the found record, the focus stays in the search field, and no record is
// changed, also not by the move that follows.
TEST_F(RecordBrowserTest, TypingASearchAtSpeedFindsAndChangesNoRecord)
{
    for (const auto &[code, text] : { std::pair { "A001", "een" }, std::pair { "A100", "honderd" },
             std::pair { "AANB", "aanbod" }, std::pair { "B200", "twee" } })
        AddRecord(QStringLiteral("BRWSR"), { QString::fromLatin1(code), QString::fromLatin1(text) });
    const QString path = m_dir.FilePath(QStringLiteral("BRWSR.DBF"));
    const QStringList before = RawCodesAndTexts(path);
    // Fixes the starting point, so the later comparisons with it cannot pass on two equally wrong
    // or empty lists.
    ASSERT_EQ(before,
        (QStringList { QStringLiteral("A001|een     "), QStringLiteral("A100|honderd "), QStringLiteral("AANB|aanbod  "),
            QStringLiteral("B200|twee    ") }));
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    m_main.activateWindow();
    // Without an active window Qt reports no focus widget, and the typing helpers would stop at
    // their first check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
    browser->ShowEditor();
    ASSERT_EQ(QApplication::focusWidget(), browser->Editor());

    // Esc: to the search field.
    PressAtFocus(Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), browser->SearchField());
    TypeAtSpeed(QStringLiteral("a1"));
    EXPECT_EQ(QApplication::focusWidget(), browser->SearchField());
    EXPECT_EQ(browser->SearchField()->text(), QStringLiteral("A1"));
    // "a1" is turned into "A1" and the first line jumps past A001 to A100, the first key that
    // starts with it.
    EXPECT_EQ(browser->Lines().StoredText(0, 1), QStringLiteral("A100"));
    EXPECT_EQ(RawCodesAndTexts(path), before);

    // A second search, then a move: nothing is stored on the way.
    browser->SearchField()->clear();
    TypeAtSpeed(QStringLiteral("aanb"));
    EXPECT_EQ(browser->SearchField()->text(), QStringLiteral("AANB"));
    EXPECT_EQ(browser->Lines().StoredText(0, 1), QStringLiteral("AANB"));
    // Down leaves the search field for the cell editor, and Up then moves on from there. A line is
    // stored when it is left, so this is where text wrongly taken from the search would reach a
    // record.
    PressAtFocus(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), browser->Editor());
    PressAtFocus(Qt::Key_Up);
    EXPECT_EQ(RawCodesAndTexts(path), before);
    // The count guards against a record that was added instead of changed.
    EXPECT_EQ(RecordCount(QStringLiteral("BRWSR")), 4);
}

// The search field and the three index buttons are the topmost widgets at
// their places (nothing covers them), and a click there acts.
TEST_F(RecordBrowserTest, TheSearchFieldAndTheIndexButtonsLieOnTopAndTakeClicks)
{
    AddRecord(QStringLiteral("BRWSR"), { QStringLiteral("A001"), QStringLiteral("een") });
    TDbvrTbl *browser = Open(QStringLiteral("BRWSR"));
    ASSERT_NE(browser, nullptr);
    QWidget *window = browser->Venster.data();
    Flush();
    // childAt gives the widget that lies on top at that point, so a control hidden under another
    // one yields the other one.
    const auto topmostAt = [window](QWidget *control) {
        return window->childAt(control->mapTo(window, control->rect().center()));
    };
    // Clicks what lies on top at the control's centre, as a mouse would, and not the control
    // itself. A covered control would therefore not react, and the checks after the click would
    // fail.
    const auto clickOn = [&](QWidget *control) {
        QWidget *hit = topmostAt(control);
        ASSERT_NE(hit, nullptr);
        const QPoint at = hit->mapFrom(window, control->mapTo(window, control->rect().center()));
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, at);
        Flush();
    };
    // The list type is written out because the search field and the buttons have different
    // classes.
    for (QWidget *control : std::initializer_list<QWidget *> { browser->SearchField(), browser->PreviousIndexButton(),
             browser->IndexSearchButton(), browser->NextIndexButton() }) {
        SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
        EXPECT_TRUE(control->isVisibleTo(window));
        EXPECT_EQ(topmostAt(control), control);
    }
    // "Vorige Index": the natural order; "Volgende Index": index 1 again.
    clickOn(browser->PreviousIndexButton());
    // The browser opens on index 1, so one step back lands on 0, the natural order.
    EXPECT_EQ(browser->Lines().CurrentIndex, 0);
    EXPECT_EQ(browser->HeaderLabel(2)->GetLeftText(), QStringLiteral("Zonder Index "));
    clickOn(browser->NextIndexButton());
    EXPECT_EQ(browser->Lines().CurrentIndex, 1);
    // "Index Zoeken": the dictionary's index records to choose from.
    clickOn(browser->IndexSearchButton());
    EXPECT_FALSE(browser->Helper.isNull());
    // The search field: a click empties and activates it.
    browser->SearchField()->setText(QStringLiteral("OUD"));
    // The old text is put in first, so the empty field afterwards is the work of the click.
    clickOn(browser->SearchField());
    EXPECT_TRUE(browser->SearchActive());
    EXPECT_TRUE(browser->SearchField()->text().isEmpty());
}

} // namespace
