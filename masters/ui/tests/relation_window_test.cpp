// The relation window and the fixed-location window offscreen, on a data
// directory made from the default dictionary.

#include "masters/relation_window_rules.h"
#include "masters/tests/masters_test_support.h"
#include "masters/ui/fixed_location_window.h"
#include "masters/ui/relation_window.h"
#include "core/tables/temp_tables.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using namespace masters_test;

class RelationWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("LAND"), { { 1, S("  1") }, { 3, S("NL") }, { 4, S("Nederland") } });
        AddRecord(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") },
                                    { 4, S("Dorpsstraat 1") }, { 6, S("Aalsmeer") }, { 20, S("  4711") },
                                    { 49, S("  1") }, { 58, S("geheim") } });
        AddRecord(S("RELATIE"), { { 1, S("   200") }, { 2, S("PIET") }, { 3, S("Piet Planten") }, { 49, S("  1") },
                                    { 57, S("piet") } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    TRelMut *OpenRelation(const QString &number)
    {
        TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 1, QString(),
                                                         QStringList { number }, quint16(1), TOnChosen());
        return window != nullptr ? static_cast<TRelMut *>(window->Werker) : nullptr;
    }
    QMdiArea m_main;
};

TEST_F(RelationWindowTest, ARelationIsShownWithItsPasswordMaskedAndItsAddressForTheClipboard)
{
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Jansen Bloemen"));
    EXPECT_EQ(worker->GetFieldText(58).trimmed(), S("geheim"));
    ASSERT_NE(worker->ValueLabel(58), nullptr);
    EXPECT_FALSE(worker->ValueLabel(58)->text().contains(S("geheim")));
    EXPECT_FALSE(worker->Model().Row(20).editable); // administration numbers are shown only
    EXPECT_EQ(worker->AddressText(), S("Jansen Bloemen\nDorpsstraat 1\nAalsmeer"));
    EXPECT_TRUE(worker->ClipboardCommand(4, false));
}

TEST_F(RelationWindowTest, ChecksOfTheFields)
{
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    const int after = [&](int field) { return worker->Model().PositionOf(field) + 1; }(3);
    // A name may not be emptied.
    worker->SetFieldText(3, QString());
    EXPECT_NE(worker->FieldExit(3, 1), after);
    worker->SetFieldText(3, S("Jansen Bloemen"));
    EXPECT_EQ(worker->FieldExit(3, 1), after);
    // A relation that does not exist is refused in field 1.
    worker->SetFieldText(1, S("999"));
    EXPECT_EQ(worker->FieldExit(1, 1), worker->Model().PositionOf(1));
    // An empty country becomes the Netherlands.
    worker->SetFieldText(1, S("100"));
    worker->FieldExit(1, 1);
    worker->SetFieldText(49, QString());
    worker->FieldExit(49, 1);
    EXPECT_EQ(worker->GetFieldText(49).trimmed(), S("1"));
    EXPECT_EQ(worker->GetFieldDescription(49).trimmed(), S("Nederland"));
    // A transport payment "ZZZ" needs its account.
    worker->SetFieldText(51, S("ZZZ"));
    worker->SetFieldText(52, QString());
    EXPECT_EQ(worker->FieldExit(52, 1), worker->Model().PositionOf(52));
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("transportbetalingsmethode 'ZZZ'")));
}

TEST_F(RelationWindowTest, ANumberNoRelationHasIsExplainedTypedAsAUserWouldAndNothingIsSaved)
{
    const auto relationBytes = [] {
        QFile file(DataDirectory + S("RELATIE.DBF"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = relationBytes();
    ASSERT_FALSE(before.isEmpty());
    // Opened from the menu: no relation yet, the cursor in field 1.
    TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 0, QString(),
                                                     QStringList(), quint16(1), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *worker = static_cast<TRelMut *>(window->Werker);
    const int windows = int(m_main.subWindowList().size());
    ASSERT_NE(worker->ActiveEditor(), nullptr);
    QTest::keyClicks(worker->ActiveEditor(), S("999"));
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The user is told why, and no search list opens over the number.
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Relatie 999 bestaat niet")))
        << Shown().MessageTexts().join(S("|")).toStdString();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows);

    // Esc, and "Ja" to saving what was typed: the save does not end in
    // silence, and the relation table is as it was.
    Shown().Clear();
    Shown().AddAnswers({ kChoiceFirst });
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question, S("Wilt U Wijzigingen Bewaren ?"));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Relatie 999 bestaat niet")))
        << Shown().MessageTexts().join(S("|")).toStdString();
    EXPECT_EQ(relationBytes(), before);

    // Enter on an empty field 1 still opens the search list, as everywhere.
    ASSERT_NE(worker->ActiveEditor(), nullptr);
    worker->ActiveEditor()->clear();
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows + 1);
    for (QMdiSubWindow *sub : m_main.subWindowList()) {
        if (sub->widget() != window) {
            sub->close();
        }
    }
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An existing number still loads its relation.
    Shown().Clear();
    if (worker->ActiveEditor() != nullptr) {
        worker->ActiveEditor()->clear();
        QTest::keyClicks(worker->ActiveEditor(), S("100"));
        QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Jansen Bloemen"));
        EXPECT_FALSE(Shown().MessageTexts().contains(S("Relatie 100 bestaat niet")));
    }
}

TEST_F(RelationWindowTest, WriteRulesAndLoginUniqueness)
{
    TStrList fields;
    fields.Put(49, S("  1"));
    fields.Put(7, S("Typed"));
    fields.Put(61, S("oud"));
    ApplyRelationWriteRules(fields);
    EXPECT_EQ(fields.Get(7), S("Nederland"));
    EXPECT_EQ(fields.Get(60), S("J"));
    EXPECT_TRUE(IsIbsLoginUnique(nullptr, S("200"), S("piet")));
    EXPECT_FALSE(IsIbsLoginUnique(nullptr, S("100"), S("piet")));
    EXPECT_TRUE(IsIbsLoginUnique(nullptr, S("100"), S("klaas")));
    EXPECT_EQ(RelationAddressText(S("A"), S("Weg 1"), S("1431 AA"), S("Aalsmeer"), S("Nederland")),
        S("A\nWeg 1\n1431 AA Aalsmeer\nNederland"));
    EXPECT_TRUE(RelationAddressText(S(" "), S("Weg 1"), S(""), S(""), S("")).isEmpty());
}

TEST_F(RelationWindowTest, TheClassesAreBound)
{
    ClearEditClassBindings();
    BindRelationWindowClasses();
    EXPECT_TRUE(bool(EditClassNamed(S("TRelMut"))));
    EXPECT_TRUE(bool(EditClassNamed(S("TVstLMut"))));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdRELATIE, 0, 0, { S("   100") }, 1, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TRelMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

TEST_F(RelationWindowTest, TheDeliveriesTabStandsBetweenIbsAndTheNotes)
{
    // Any embedded table stands in for the order lines' deliveries table.
    TRelationWindowServices services;
    services.deliveriesTable = TblCtrlClass<TRlContTbl>();
    const TRelationWindowServices previous = SetRelationWindowServices(services);
    TRelMut *worker = OpenRelation(S("100"));
    SetRelationWindowServices(previous);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->Tabs(), nullptr);
    QStringList captions;
    for (int i = 0; i < worker->Tabs()->count(); ++i) {
        captions.append(worker->Tabs()->tabText(i));
    }
    const qsizetype at = captions.indexOf(S("Leveringen"));
    ASSERT_GT(at, 0) << captions.join(S(", ")).toStdString();
    EXPECT_EQ(captions.value(at - 1), S("IBS"));
    EXPECT_EQ(captions.value(at + 1), S("Notities"));
}

TEST_F(RelationWindowTest, AFixedLocationNeedsItsCountry)
{
    AddRecord(S("VSTLOC"), { { 1, S("     7") }, { 3, S("8712345678906") }, { 4, S("Vak 7") } });
    TAlgChldVen *window = OpenWorkerWindow<TVstLMut>(&m_main, &m_main, 0, 0, TableIdVSTLOC, 1, QString(),
                                                     QStringList { S("7") }, quint16(1), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *worker = static_cast<TVstLMut *>(window->Werker);
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), S("Vak 7"));
    worker->SetFieldText(10, S("99"));
    EXPECT_EQ(worker->FieldExit(10, 1), worker->Model().PositionOf(10));
    worker->SetFieldText(10, S("  1"));
    EXPECT_EQ(worker->FieldExit(10, 1), worker->Model().PositionOf(10) + 1);
    EXPECT_EQ(worker->GetFieldDescription(10), S("Nederland"));
}


TEST_F(RelationWindowTest, TheMailCodeSelectionStartsFromTheStoredCodesAndRewritesThem)
{
    for (const char *code : { "BEURS", "NIEUWS", "PRIJZEN" }) {
        AddRecord(S("MAILCD"), { { 1, S(code) } });
    }
    // Uploaded web-shop offers of four buyers' groups.
    int offer = 0;
    for (const char *group : { "BEURS", "NIEUWS", "PRIJZEN", "EXPORT" }) {
        AddRecord(S("AANB"), { { 1, S("001") }, { 2, QString::number(++offer).rightJustified(6) }, { 18, S(group) },
                                 { 19, S("J") }, { 20, S("01-12-26") }, { 22, S("N") } });
    }
    AddRecord(S("RELMCD"), { { 1, S("   100") }, { 2, S("NIEUWS") } });
    AddRecord(S("RELMCD"), { { 1, S("   200") }, { 2, S("BEURS") } });
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->FieldSearch(27, 1));
    TRcSlTb *selection = worker->MailCodeSelection();
    ASSERT_NE(selection, nullptr);
    const QString nieuws[1] = { S("NIEUWS") };
    EXPECT_TRUE(selection->FindSelection(nieuws));
    EXPECT_EQ(selection->SelectionCount(), 1);

    // The user adds two codes, one of which has gone from the code table
    // meanwhile, and takes back the stored one.
    const QString prijzen[1] = { S("PRIJZEN") };
    const QString weg[1] = { S("WEG") };
    const QString beurs[1] = { S("BEURS") };
    selection->ToggleSelection(prijzen);
    selection->ToggleSelection(weg);
    selection->ToggleSelection(beurs);
    selection->ToggleSelection(nieuws);
    worker->ReceiveChoice(nullptr, selection, 27, QString(), QString());

    EXPECT_EQ(RelationMailCodes(S("100")), (QStringList { S("BEURS     "), S("PRIJZEN   ") }));
    EXPECT_EQ(RelationMailCodes(S("200")), QStringList { S("BEURS     ") });
    // A second selection starts from what is stored now.
    ASSERT_TRUE(worker->FieldSearch(27, 1));
    EXPECT_EQ(worker->MailCodeSelection()->SelectionCount(), 2);

    // Saving the relation marks the offers of the groups it left or joined
    // as changed for the web shop; the other group's offer stays as it was.
    worker->CloseHelper();
    worker->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    QString marks;
    auto offers = OpenTable(S("AANB"));
    for (offers->SetIndexNr(1), offers->First(); !offers->Eof(); offers->Next()) {
        marks += offers->GetFieldPadded(22).left(1);
    }
    EXPECT_EQ(marks, S("JJJN"));
}

} // namespace

namespace {

class RelationRegistrationCodesTest : public RelationWindowTest {
};

TEST_F(RelationRegistrationCodesTest, OnlyKnownCodesWithAnAddressAreKept)
{
    AddRecord(S("PAKKET"), { { 31, S("J") } });
    AddRecord(S("REGCD"), { { 1, S("RC1") }, { 3, S("Kas Noord") } });
    AddRecord(S("REGCD"), { { 1, S("RC2") }, { 3, S("Kas Zuid") } });
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    worker->EmbeddedTables().RefreshKeyValues();
    auto *grid = dynamic_cast<TRlRgcdTbl *>(worker->EmbeddedTable(86));
    ASSERT_NE(grid, nullptr);
    const int code = grid->FieldColumn.Get(2);
    const int mail = grid->FieldColumn.Get(3);
    auto leave = [&](int column, int row, const char *text) {
        grid->SetCell(column, row, S(text));
        int nextColumn = 0, nextRow = 0;
        return grid->CellExit(column, row, 1, nextColumn, nextRow);
    };
    EXPECT_FALSE(leave(code, 1, "XX"));
    EXPECT_TRUE(leave(code, 1, ""));
    EXPECT_TRUE(leave(code, 1, "RC1"));
    EXPECT_FALSE(leave(mail, 1, "geen adres"));
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("Ongeldig E-mail Adres")));
    EXPECT_TRUE(leave(mail, 1, "kas@example.nl"));
    EXPECT_TRUE(leave(code, 2, "RC2")); // no address: not kept
    grid->Modified = true;
    worker->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst, kChoiceFirst });
    worker->Save();
    QStringList stored;
    auto t = OpenTable(S("RELREGCD"));
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
            stored.append(t->GetFieldPadded(2).trimmed() + S("|") + t->GetFieldPadded(3).trimmed());
        }
    }
    EXPECT_EQ(stored, QStringList({ S("RC1|kas@example.nl") }));
}

TEST_F(RelationRegistrationCodesTest, TheDescriptionOfEachCodeIsShownAndFollowsTheChoice)
{
    AddRecord(S("PAKKET"), { { 31, S("J") } });
    AddRecord(S("REGCD"), { { 1, S("RC1") }, { 3, S("Kas Noord") } });
    AddRecord(S("REGCD"), { { 1, S("RC2") }, { 3, S("Kas Zuid") } });
    AddRecord(S("RELREGCD"), { { 1, S("   100") }, { 2, S("RC1") }, { 3, S("noord@example.nl") } });
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TRlRgcdTbl *>(worker->EmbeddedTable(86));
    ASSERT_NE(grid, nullptr);
    const int code = grid->FieldColumn.Get(2);
    const int description = TRlRgcdTbl::kDescriptionColumn;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(grid->FieldColumn.Get(3), 2);
    EXPECT_EQ(grid->ShownColumns, 3) << "the relation number is not shown";
    EXPECT_EQ(grid->Label(description, 0)->text(), S("Omschrijving"));
    EXPECT_EQ(grid->Label(description, 0)->toolTip(), S("Registratiecode-omschrijving"));
    EXPECT_FALSE(grid->ColumnEditable(description));
    EXPECT_EQ(grid->GetCell(description, 1).trimmed(), S("Kas Noord"));
    EXPECT_FALSE(grid->Modified);

    // A typed code shows its description and the cursor skips it.
    grid->SetCell(code, 2, S("RC2"));
    int nextColumn = 0, nextRow = 0;
    ASSERT_TRUE(grid->CellExit(code, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(grid->GetCell(description, 2).trimmed(), S("Kas Zuid"));
    EXPECT_EQ(nextColumn, description + 1);
    EXPECT_EQ(nextRow, 2);
    // A chosen code: its own field, and its description.
    auto codes = OpenTable(S("REGCD"));
    const QString key[1] = { S("RC1") };
    ASSERT_TRUE(codes->FindKeyFields(key, TKeyFields { 1, 1 }));
    grid->CurrentRow = 2;
    grid->ReceiveChoice(nullptr, codes.get(), code, S("ignored"), QString());
    EXPECT_EQ(grid->GetCell(code, 2).trimmed(), S("RC1"));
    EXPECT_EQ(grid->GetCell(description, 2).trimmed(), S("Kas Noord"));
    EXPECT_TRUE(grid->Modified);
    // Emptied on the owner's row check, the row goes.
    grid->SetCell(grid->FieldColumn.Get(3), 2, S("x@example.nl"));
    grid->SetCell(code, 2, QString());
    ASSERT_TRUE(grid->CellExit(code, 2, 2, nextColumn, nextRow));
    EXPECT_TRUE(grid->GetCell(grid->FieldColumn.Get(3), 2).trimmed().isEmpty());
    EXPECT_TRUE(grid->GetCell(description, 2).trimmed().isEmpty());
}

class RelationContactsTest : public RelationWindowTest {
protected:
    void AddContact(const char *number, const char *name)
    {
        AddRecord(S("RLCONT"), { { 1, S("   100") }, { 2, S(number) }, { 3, S(name) }, { 6, S("0297-123456") } });
    }
    QStringList StoredContacts()
    {
        QStringList stored;
        auto t = OpenTable(S("RLCONT"));
        for (t->First(); !t->Eof(); t->Next()) {
            if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
                stored.append(t->GetFieldPadded(2).trimmed() + S("|") + t->GetFieldPadded(3).trimmed() + S("|")
                    + t->GetFieldPadded(5).trimmed());
            }
        }
        return stored;
    }
};

TEST_F(RelationContactsTest, TheColumnsAndTheChecksOfTheCells)
{
    AddContact("     1", "JAN");
    AddContact("     3", "PIET");
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TRlContTbl *>(worker->EmbeddedTable(26));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), 1).trimmed(), S("JAN"));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), 2).trimmed(), S("PIET"));
    EXPECT_EQ(grid->SaveQuestion, S("Wijzigingen in Contactpersonen van Relatie 100"));
    EXPECT_FALSE(grid->ColumnEditable(grid->FieldColumn.Get(1)));
    EXPECT_FALSE(grid->ColumnEditable(grid->FieldColumn.Get(2)));
    EXPECT_DOUBLE_EQ(grid->ColumnWidthFactor.Get(grid->FieldColumn.Get(4)), 0.5);
    EXPECT_DOUBLE_EQ(grid->ColumnWidthFactor.Get(grid->FieldColumn.Get(9)), 0.3);
    EXPECT_TRUE(grid->Label(grid->FieldColumn.Get(3), 0)->toolTip().endsWith(S(" .. Regels zonder Naam worden niet bewaard")));

    struct Case {
        const char *typed;
        bool accepted;
        const char *shown;
    };
    const Case dates[] = {
        { "3-7-1971", true, "03-07-1971" },
        { "", true, "" },
        { "31-02-1971", false, "" },
    };
    const int birth = grid->FieldColumn.Get(5);
    for (const Case &c : dates) {
        grid->SetCell(birth, 1, S(c.typed));
        int nextColumn = -1, nextRow = -1;
        EXPECT_EQ(grid->CellExit(birth, 1, 1, nextColumn, nextRow), c.accepted) << c.typed;
        EXPECT_EQ(grid->GetCell(birth, 1).trimmed(), S(c.shown)) << c.typed;
        if (c.accepted) {
            // The birth date is the last column the cursor walks.
            EXPECT_EQ(nextColumn, 0);
            EXPECT_EQ(nextRow, 2);
        } else {
            EXPECT_EQ(nextColumn, birth);
            EXPECT_EQ(nextRow, 1);
        }
    }
    // A row whose name is emptied is cleared.
    const int name = grid->FieldColumn.Get(3);
    grid->SetCell(name, 2, QString());
    int nextColumn = -1, nextRow = -1;
    EXPECT_TRUE(grid->CellExit(name, 2, 1, nextColumn, nextRow));
    EXPECT_TRUE(grid->GetCell(grid->FieldColumn.Get(2), 2).trimmed().isEmpty());
    EXPECT_TRUE(grid->GetCell(grid->FieldColumn.Get(6), 2).trimmed().isEmpty());
    // No address, nothing to open.
    EXPECT_FALSE(grid->CellSearch(grid->FieldColumn.Get(9), 1, 2));
}

TEST_F(RelationContactsTest, NewContactsAreNumberedAboveTheHighestAndRemovedOnesGo)
{
    AddContact("     1", "JAN");
    AddContact("     3", "PIET");
    TRelMut *worker = OpenRelation(S("100"));
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TRlContTbl *>(worker->EmbeddedTable(26));
    ASSERT_NE(grid, nullptr);
    const int name = grid->FieldColumn.Get(3);
    grid->SetCell(name, 1, QString());
    int nextColumn = -1, nextRow = -1;
    grid->CellExit(name, 1, 1, nextColumn, nextRow);
    grid->SetCell(name, 3, S("KLAAS"));
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredContacts(), (QStringList { S("3|PIET|"), S("4|KLAAS|") }));
}

} // namespace
