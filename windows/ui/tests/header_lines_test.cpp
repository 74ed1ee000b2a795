// The header window of an order with its lines window: saving from the
// keyboard opens the lines and "Bewaar" does not, a header deleted through
// its lines window runs the reference check and the before-delete work, the
// header does not close while its lines refuse to, and a window for one
// record offers neither lines nor delete.
//
// The lines window here is a browse of the order's lines table.

#include "core/interaction.h"
#include "core/message_windows.h"
#include "windows/tests/header_lines_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/header_lines.h"
#include "windows/ui/tests/worker_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace header_lines;

namespace {

// The lines of one order: a browse of the order's lines that notes what
// its header window asked of it and, as the program's lines windows do,
// ignores a header change that keeps the same order.
class TestOrderLines : public TTableBrowse {
public:
    TestOrderLines(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId,
        int colourScheme, const QString &caption, quint16 kindWord, const QStringList &headerValues,
        TBrowseChosen onChosen)
        : TTableBrowse(owner, maker, top, left, tableId, colourScheme, caption, kindWord,
            OrderKey(headerValues), std::move(onChosen))
    {
        HeaderValues = headerValues;
        Top = top;
        ColourSchemeGiven = colourScheme;
    }

    // The lines are keyed by the order number, field 1 of the header.
    static QStringList OrderKey(const QStringList &headerValues)
    {
        return { QString(), headerValues.value(1) };
    }

    void HeaderChanged(quint16 kindWord, TDbfTb *record) override
    {
        const QString order = record != nullptr ? record->GetFieldPadded(1).trimmed() : QString();
        Changes.append(QString::number(kindWord) + QLatin1Char(':') + order);
        if (order != KeyValues().Get(1).trimmed())
            TTableBrowse::HeaderChanged(kindWord, record);
    }

    QStringList HeaderValues;
    QStringList Changes;
    int Top = 0;
    int ColourSchemeGiven = -1;
};

// An order header window: the order table with its lines window and a
// before-delete that the test watches.
class TestOrderKop : public TAlgKop {
public:
    TestOrderKop(TAlgChldVen *owner, QWidget *maker, int openMode, quint16 kind,
        const QStringList &key, TOnChosen onChosen)
        : TAlgKop(owner)
    {
        bool ok = OpenTables({ TTableSpec(TableIdORDER) })
            && Initialise(
                maker, TableIdORDER, openMode, u"Orders"_s, kind, std::move(onChosen), true)
            && LayoutFields(-1, -1);
        if (!ok) {
            Venster->close();
            return;
        }
        if (openMode != 0) {
            TSltlArr values;
            values[0] = key.value(0);
            if (LocateRecord(values))
                LoadRecord(*Table());
        }
        EnterField(CurrentField());
    }

    bool CreateLinesWindow(int mode) override
    {
        ++LinesWindowsAsked;
        return OpenLinesWindowOf<TestOrderLines>(mode, TableIdORDREG);
    }
    void BeforeDelete(std::span<const QString> key, const TKeyFields &) override
    {
        BeforeDeleteKeys.append(key[0].trimmed());
    }

    TestOrderLines *Lines() const { return dynamic_cast<TestOrderLines *>(LinesBrowse()); }

    int LinesWindowsAsked = 0;
    QStringList BeforeDeleteKeys;
};

class HeaderLinesWindowTest : public header_lines_test::HeaderLinesTablesTest {
protected:
    void SetUp() override
    {
        HeaderLinesTablesTest::SetUp();
        m_main.resize(1000, 700);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *kop = dynamic_cast<TAlgKop *>(window->Werker))
                    kop->Model().SetModified(false);
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker))
                    lines->Modified = false;
            }
        }
        for (QMdiSubWindow *sub : m_main.subWindowList())
            delete sub;
        worker_test::FlushDeletes();
        HeaderLinesTablesTest::TearDown();
    }

    TestOrderKop *Open(int openMode = 0, quint16 kind = 3, const QStringList &key = {})
    {
        m_window = OpenWorkerWindow<TestOrderKop>(&m_main, &m_main, openMode, kind, key,
            [this](QWidget *, TDbfTb *, const QStringList &values) { m_reported.append(values); });
        return m_window ? static_cast<TestOrderKop *>(m_window->Werker) : nullptr;
    }
    TestOrderKop *Kop() { return static_cast<TestOrderKop *>(m_window->Werker); }

    void Key(
        int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        MutItem *editor = Kop()->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
    }
    void Type(const QString &text)
    {
        for (QChar c : text)
            Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()),
                QString(c));
    }
    void Enter() { Key(Qt::Key_Return); }
    // The stored order loaded by typing its number.
    void LoadOrder(const char *order)
    {
        Type(QString::fromUtf8(order));
        Enter();
    }
    bool Closed(const QPointer<TAlgChldVen> &window)
    {
        return window.isNull() || window->IsClosing();
    }

    QMdiArea m_main;
    QPointer<TAlgChldVen> m_window;
    QList<QStringList> m_reported;
};

TEST_F(HeaderLinesWindowTest, TheBarReadsEscBewaarRegelsVerwijderWithoutBrowsePanel)
{
    TestOrderKop *kop = Open();
    ASSERT_NE(kop, nullptr);
    ASSERT_NE(kop->LinesButton(), nullptr);
    EXPECT_EQ(kop->LinesButton()->text(), u"Regels"_s);
    const int esc = kop->EscButton()->x();
    const int save = kop->SaveButton()->x();
    const int lines = kop->LinesButton()->x();
    const int remove = kop->DeleteButton()->x();
    EXPECT_LT(esc, save);
    EXPECT_EQ(lines, save + kop->SaveButton()->width());
    EXPECT_EQ(remove, lines + kop->LinesButton()->width());
    EXPECT_EQ(kop->LinesButton()->size(), kop->DeleteButton()->size());
    EXPECT_FALSE(kop->LinesButton()->isHidden());
    EXPECT_FALSE(kop->DeleteButton()->isHidden());
    EXPECT_FALSE(kop->BrowsePanelShown());
    EXPECT_TRUE(kop->LinesAllowed());
}

TEST_F(HeaderLinesWindowTest, SavingFromTheKeyboardOpensTheLinesAndTheSaveButtonDoesNot)
{
    TestOrderKop *kop = Open();
    ASSERT_NE(kop, nullptr);
    LoadOrder("ORD1");
    Type(u"KLANT"_s);
    m_ui->AddAnswers({ kChoiceFirst }); // "Bent U Akkoord met deze Gegevens ?"
    kop->SaveButtonClick();
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(StoredRecord(u"ORDER"_s, u"ORD1"_s).value(1), u"KLANT"_s);
    EXPECT_EQ(kop->LinesWindowsAsked, 0);
    EXPECT_EQ(kop->RglTbl.data(), nullptr);
    // The header stays in the window, on its first field.
    EXPECT_EQ(kop->GetFieldText(1).trimmed(), u"ORD1"_s);
    EXPECT_EQ(kop->CurrentField(), 1);

    Key(Qt::Key_F7); // unchanged: stored without a question, then the lines
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    TestOrderLines *lines = kop->Lines();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Venster->windowTitle(), u"Orders - Regels"_s);
    EXPECT_EQ(lines->KindWord(), kLinesEdit);
    EXPECT_EQ(lines->ColourSchemeGiven, 0);
    EXPECT_EQ(lines->HeaderValues.value(1), u"ORD1  "_s);
    EXPECT_EQ(lines->HeaderValues.value(2), u"KLANT     "_s);
    EXPECT_GT(lines->Top, 0);
    EXPECT_EQ(lines->Maker.data(), m_window.data());

    // A second keyboard save hands the header to the open lines window.
    QPointer<TAlgChldVen> first = kop->RglTbl;
    m_window->activateWindow();
    kop->EnterField(1);
    Key(Qt::Key_F7);
    EXPECT_EQ(kop->RglTbl, first);
    EXPECT_EQ(lines->Changes, QStringList { u"1:ORD1"_s });
}

TEST_F(HeaderLinesWindowTest, EnterOnTheLastFieldSavesAndOpensTheLines)
{
    TestOrderKop *kop = Open();
    LoadOrder("ORD5");
    EXPECT_EQ(kop->GetFieldDescription(1), u"(nieuw record)"_s);
    Type(u"REL"_s);
    Enter();
    Type(u"Nieuw"_s);
    m_ui->AddAnswers({ kChoiceFirst });
    Enter();
    EXPECT_EQ(StoredRecord(u"ORDER"_s, u"ORD5"_s).value(2), u"Nieuw"_s);
    ASSERT_NE(kop->Lines(), nullptr);
    EXPECT_EQ(kop->Lines()->HeaderValues.value(1).trimmed(), u"ORD5"_s);
}

TEST_F(HeaderLinesWindowTest, DeleteGoesThroughTheLinesAndRunsTheBeforeDeleteWork)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    AddRecord(u"ORDER"_s, { u"ORD2"_s, u"REL"_s, u"Tweede"_s });
    AddRecord(u"ORDREG"_s, { u"ORD1"_s, u"001"_s, u"Rozen"_s });
    AddRecord(u"ORDREG"_s, { u"ORD1"_s, u"002"_s, u"Tulpen"_s });
    AddRecord(u"ORDREG"_s, { u"ORD2"_s, u"001"_s, u"Lelies"_s });
    TestOrderKop *kop = Open();
    LoadOrder("ORD1");
    m_ui->AddAnswers({ kChoiceFirst }); // the lines' "Deze Gegevens Verwijderen ?"
    kop->DeleteButtonClick();
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(kop->LinesWindowsAsked, 1);
    EXPECT_EQ(kop->BeforeDeleteKeys, QStringList { u"ORD1"_s });
    EXPECT_TRUE(StoredRecord(u"ORDER"_s, u"ORD1"_s).isEmpty());
    EXPECT_FALSE(StoredRecord(u"ORDER"_s, u"ORD2"_s).isEmpty());
    EXPECT_EQ(UsedRecords(u"ORDREG"_s), QStringList { u"ORD2|001|Lelies"_s });
    // The window is empty again, on its first field.
    EXPECT_TRUE(kop->Model().AllFieldsBlank());
    EXPECT_EQ(kop->CurrentField(), 1);
    worker_test::FlushDeletes();
    EXPECT_EQ(kop->LinesBrowse(), nullptr);
}

TEST_F(HeaderLinesWindowTest, AReferenceThatCameWhileTheLinesWereDeletedKeepsTheHeader)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    AddRecord(u"ORDREG"_s, { u"ORD1"_s, u"001"_s, u"Rozen"_s });
    TestOrderKop *kop = Open();
    LoadOrder("ORD1");
    m_ui->AddAnswers({ kChoiceEsc }); // the lines' "Deze Gegevens Verwijderen ?", not yet
    kop->DeleteButtonClick();
    TestOrderLines *lines = kop->Lines();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->KindWord(), kLinesDelete);
    // Another workstation archives an invoice of the order meanwhile.
    AddRecord(u"ARCFAK"_s, { u"ORD1"_s, u"F100"_s });
    m_ui->Clear();
    m_ui->AddAnswers({ kChoiceFirst });
    lines->Delete();
    EXPECT_TRUE(UsedRecords(u"ORDREG"_s).isEmpty()); // the lines went
    ASSERT_FALSE(m_ui->MessageTexts().isEmpty());
    EXPECT_TRUE(m_ui->MessageTexts().front().startsWith(u"Er zijn nog "_s));
    EXPECT_FALSE(StoredRecord(u"ORDER"_s, u"ORD1"_s).isEmpty());
    EXPECT_TRUE(kop->BeforeDeleteKeys.isEmpty());
    EXPECT_EQ(kop->GetFieldText(3).trimmed(), u"Eerste"_s); // still shown
}

TEST_F(HeaderLinesWindowTest, LinesDeletedOfAnotherHeaderLeaveTheInputShown)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    AddRecord(u"ORDER"_s, { u"ORD2"_s, u"REL"_s, u"Tweede"_s });
    TestOrderKop *kop = Open();
    LoadOrder("ORD1");
    kop->LinesButton()->click();
    TestOrderLines *lines = kop->Lines();
    ASSERT_NE(lines, nullptr);
    // The user goes on to another order and types into it.
    m_window->activateWindow();
    kop->EnterField(1);
    LoadOrder("ORD2");
    Type(u"X"_s);
    m_ui->AddAnswers({ kChoiceFirst });
    lines->Delete(); // the lines window still held ORD1
    EXPECT_TRUE(StoredRecord(u"ORDER"_s, u"ORD1"_s).isEmpty());
    EXPECT_EQ(kop->BeforeDeleteKeys, QStringList { u"ORD1"_s });
    EXPECT_EQ(kop->GetFieldText(1).trimmed(), u"ORD2"_s);
    EXPECT_TRUE(kop->Model().Modified());
}

TEST_F(HeaderLinesWindowTest, DeleteRefusedBeforeTheLinesOpen)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    AddRecord(u"ARCFAK"_s, { u"ORD1"_s, u"F100"_s });
    TestOrderKop *kop = Open();
    // A referenced header: the reference message, no lines window.
    LoadOrder("ORD1");
    m_ui->Clear();
    kop->DeleteButtonClick();
    ASSERT_FALSE(m_ui->MessageTexts().isEmpty());
    EXPECT_TRUE(m_ui->MessageTexts().front().startsWith(u"Er zijn nog "_s));
    EXPECT_EQ(kop->LinesWindowsAsked, 0);
    EXPECT_FALSE(StoredRecord(u"ORDER"_s, u"ORD1"_s).isEmpty());
    // A header that was never stored: nothing opens, nothing is asked.
    Key(Qt::Key_Escape);
    LoadOrder("ORD7");
    m_ui->Clear();
    kop->DeleteButtonClick();
    EXPECT_EQ(kop->LinesWindowsAsked, 0);
    EXPECT_TRUE(m_ui->Shown().empty());
    // A blank key: nothing opens either.
    TestOrderKop *empty = Open();
    m_ui->Clear();
    empty->DeleteButtonClick();
    EXPECT_EQ(empty->LinesWindowsAsked, 0);
    EXPECT_EQ(empty->CurrentField(), 1);
    EXPECT_TRUE(m_ui->Shown().empty());
}

TEST_F(HeaderLinesWindowTest, ADeleteAskedOfAnOpenLinesWindowStartsThere)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    TestOrderKop *kop = Open();
    LoadOrder("ORD1");
    kop->LinesButton()->click();
    TestOrderLines *lines = kop->Lines();
    ASSERT_NE(lines, nullptr);
    m_window->activateWindow();
    kop->EnterField(1);
    m_ui->Clear();
    m_ui->AddAnswers({ kChoiceEsc }); // "Deze Gegevens Verwijderen ?": not now
    kop->DeleteButtonClick();
    EXPECT_EQ(kop->LinesWindowsAsked, 2);
    EXPECT_EQ(lines->Changes, QStringList { u"2:ORD1"_s });
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    ASSERT_FALSE(m_ui->Shown().empty());
    EXPECT_EQ(m_ui->Shown().back().question.question, u"Deze Gegevens Verwijderen ?"_s);
    EXPECT_EQ(kop->Lines(), lines); // no second lines window
    EXPECT_FALSE(StoredRecord(u"ORDER"_s, u"ORD1"_s).isEmpty());
}

TEST_F(HeaderLinesWindowTest, TheHeaderDoesNotCloseWhileItsLinesRefuse)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    TestOrderKop *kop = Open();
    LoadOrder("ORD1");
    kop->LinesButton()->click();
    QPointer<TAlgChldVen> linesWindow = kop->RglTbl;
    ASSERT_NE(kop->Lines(), nullptr);
    kop->Lines()->Modified = true;
    m_window->activateWindow();
    kop->EnterField(1);
    Key(Qt::Key_Escape); // empties the header
    ASSERT_TRUE(kop->Model().AllFieldsBlank());

    // Esc on the empty header closes it, but the lines window asks first
    // and its Esc keeps both open.
    m_ui->AddAnswers({ kChoiceEsc });
    Key(Qt::Key_Escape);
    worker_test::FlushDeletes();
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    ASSERT_FALSE(Closed(m_window));
    ASSERT_FALSE(Closed(linesWindow));
    ASSERT_FALSE(m_ui->Shown().empty());
    EXPECT_EQ(m_ui->Shown().back().question.question, u"Wilt U Wijzigingen Bewaren ?"_s);

    // The next Esc asks again; No to the lines' question closes both.
    kop->EnterField(1);
    m_ui->AddAnswers({ kChoiceSecond });
    Key(Qt::Key_Escape);
    EXPECT_TRUE(worker_test::WaitFor([&] { return Closed(m_window) && Closed(linesWindow); }));
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_EQ(m_ui->RemainingAnswers(), 0);
}

TEST_F(HeaderLinesWindowTest, ClosingTheHeaderClosesItsLinesWithoutAQuestion)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    TestOrderKop *kop = Open();
    LoadOrder("ORD1");
    kop->LinesButton()->click();
    QPointer<TAlgChldVen> linesWindow = kop->RglTbl;
    ASSERT_FALSE(Closed(linesWindow));
    m_ui->Clear();
    m_window->close();
    EXPECT_TRUE(worker_test::WaitFor([&] { return Closed(m_window) && Closed(linesWindow); }));
    EXPECT_TRUE(m_ui->Shown().empty());
}

TEST_F(HeaderLinesWindowTest, AWindowForOneRecordHasNeitherLinesNorDeleteAndReportsItsKey)
{
    AddRecord(u"ORDER"_s, { u"ORD1"_s, u"REL"_s, u"Eerste"_s });
    TestOrderKop *kop = Open(1, 3, { u"ORD1"_s });
    ASSERT_NE(kop, nullptr);
    EXPECT_TRUE(kop->LinesButton()->isHidden());
    EXPECT_TRUE(kop->DeleteButton()->isHidden());
    EXPECT_FALSE(kop->BrowsePanelShown());
    EXPECT_FALSE(kop->LinesAllowed());
    EXPECT_EQ(kop->GetFieldText(3).trimmed(), u"Eerste"_s);
    Key(Qt::Key_F7); // saves, reports and closes; no lines
    EXPECT_EQ(kop->LinesWindowsAsked, 0);
    ASSERT_EQ(m_reported.size(), 1);
    EXPECT_EQ(m_reported[0].value(0).trimmed(), u"ORD1"_s);
    EXPECT_TRUE(worker_test::WaitFor([&] { return Closed(m_window); }));
}

} // namespace
