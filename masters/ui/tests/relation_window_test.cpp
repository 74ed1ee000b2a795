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

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Opens relation and fixed-location windows on seeded tables and calls their field checks,
// searches, choices and saves directly, with real key presses in one test only. The fixture adds
// one country and the relations 100 and 200, and OpenRelation gives the tests a worker with its
// record loaded. Field checks are judged by the cursor position that FieldExit returns, and saves
// by reading the tables again. Questions are answered from a queue that must be filled before the
// step that asks them. The derived fixtures reuse all this for the grids embedded in the relation
// window.
class RelationWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(u"LAND"_s, { { 1, u"  1"_s }, { 3, u"NL"_s }, { 4, u"Nederland"_s } });
        AddRecord(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s },
                                    { 4, u"Dorpsstraat 1"_s }, { 6, u"Aalsmeer"_s }, { 20, u"  4711"_s },
                                    { 49, u"  1"_s }, { 58, u"geheim"_s } });
        // Relation 200 is the second party in several tests: its login in field 57 is the one that
        // relation 100 may not take, and its mail codes must survive a change to those of 100.
        AddRecord(u"RELATIE"_s, { { 1, u"   200"_s }, { 2, u"PIET"_s }, { 3, u"Piet Planten"_s }, { 49, u"  1"_s },
                                    { 57, u"piet"_s } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // Children that are windows of their own are not MDI subwindows, so closeAllSubWindows
        // would leave them. findChildren returns a separate list, which lets the loop delete while
        // it walks.
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        // processEvents does not carry out deferred deletes by itself, hence the second call.
        // Three rounds also catch deletes posted during an earlier round, before the base class
        // tears down.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    // Mode 1 with a key opens the window on that relation. The number may be given without the
    // padding it has in the table, and the result is null when no window opened.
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
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Jansen Bloemen"_s);
    EXPECT_EQ(worker->GetFieldText(58).trimmed(), u"geheim"_s);
    ASSERT_NE(worker->ValueLabel(58), nullptr);
    // The field text keeps the real password; only the label that shows it must hide it.
    EXPECT_FALSE(worker->ValueLabel(58)->text().contains(u"geheim"_s));
    EXPECT_FALSE(worker->Model().Row(20).editable); // administration numbers are shown only
    // The record has no postcode, so the third line is the town alone, without a leading space.
    EXPECT_EQ(worker->AddressText(), u"Jansen Bloemen\nDorpsstraat 1\nAalsmeer"_s);
    EXPECT_TRUE(worker->ClipboardCommand(4, false));
}

TEST_F(RelationWindowTest, ChecksOfTheFields)
{
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    // FieldExit answers with the position where the cursor goes next. Leaving a field forwards
    // gives its own position plus one when the value is accepted, so this is the expected answer
    // for field 3; a refused field 1 or 52 gives its own position back.
    const int after = [&](int field) { return worker->Model().PositionOf(field) + 1; }(3);
    // A name may not be emptied.
    worker->SetFieldText(3, QString());
    EXPECT_NE(worker->FieldExit(3, 1), after);
    worker->SetFieldText(3, u"Jansen Bloemen"_s);
    EXPECT_EQ(worker->FieldExit(3, 1), after);
    // A relation that does not exist is refused in field 1.
    worker->SetFieldText(1, u"999"_s);
    EXPECT_EQ(worker->FieldExit(1, 1), worker->Model().PositionOf(1));
    // An empty country becomes the Netherlands.
    worker->SetFieldText(1, u"100"_s);
    worker->FieldExit(1, 1);
    worker->SetFieldText(49, QString());
    worker->FieldExit(49, 1);
    EXPECT_EQ(worker->GetFieldText(49).trimmed(), u"1"_s);
    EXPECT_EQ(worker->GetFieldDescription(49).trimmed(), u"Nederland"_s);
    // A transport payment "ZZZ" needs its account.
    worker->SetFieldText(51, u"ZZZ"_s);
    worker->SetFieldText(52, QString());
    EXPECT_EQ(worker->FieldExit(52, 1), worker->Model().PositionOf(52));
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"transportbetalingsmethode 'ZZZ'"_s));
}

TEST_F(RelationWindowTest, ANumberNoRelationHasIsExplainedTypedAsAUserWouldAndNothingIsSaved)
{
    // The raw file is compared instead of single fields, so an added record would show up too. An
    // unreadable file gives an empty array, which the assertion below rules out; otherwise two
    // failed reads would count as equal.
    const auto relationBytes = [] {
        QFile file(DataDirectory + u"RELATIE.DBF"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = relationBytes();
    ASSERT_FALSE(before.isEmpty());
    // Opened from the menu: no relation yet, the cursor in field 1.
    TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 0, QString(),
                                                     QStringList(), quint16(1), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *worker = static_cast<TRelMut *>(window->Werker);
    // Counted after opening, so the relation window itself is included and a search list would
    // make it one more.
    const int windows = int(m_main.subWindowList().size());
    ASSERT_NE(worker->ActiveEditor(), nullptr);
    QTest::keyClicks(worker->ActiveEditor(), u"999"_s);
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The user is told why, and no search list opens over the number.
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Relatie 999 bestaat niet"_s))
        << Shown().MessageTexts().join(u"|"_s).toStdString();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows);

    // Esc, and "Ja" to saving what was typed: the save does not end in
    // silence, and the relation table is as it was.
    Shown().Clear();
    Shown().AddAnswers({ kChoiceFirst });
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    // Exactly one question may come up, and the answer queued above is the one it takes.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question, u"Wilt U Wijzigingen Bewaren ?"_s);
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Relatie 999 bestaat niet"_s))
        << Shown().MessageTexts().join(u"|"_s).toStdString();
    EXPECT_EQ(relationBytes(), before);

    // Enter on an empty field 1 still opens the search list, as everywhere.
    ASSERT_NE(worker->ActiveEditor(), nullptr);
    worker->ActiveEditor()->clear();
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows + 1);
    // Only the search list is closed; the relation window stays open for the last part. The rounds
    // below let the list really disappear before the next keys are sent.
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
        QTest::keyClicks(worker->ActiveEditor(), u"100"_s);
        QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Jansen Bloemen"_s);
        EXPECT_FALSE(Shown().MessageTexts().contains(u"Relatie 100 bestaat niet"_s));
    }
}

TEST_F(RelationWindowTest, WriteRulesAndLoginUniqueness)
{
    TStrList fields;
    // Country 1 is looked up in LAND, so the typed text in field 7 gives way to Nederland. Field
    // 60 is not filled here at all, yet it must come out as J.
    fields.Put(49, u"  1"_s);
    fields.Put(7, u"Typed"_s);
    fields.Put(61, u"oud"_s);
    ApplyRelationWriteRules(fields);
    EXPECT_EQ(fields.Get(7), u"Nederland"_s);
    EXPECT_EQ(fields.Get(60), u"J"_s);
    // Relation 200 owns the login piet, so it may keep it, while relation 100 is refused the same
    // text. The login klaas belongs to neither, so 100 may have it.
    EXPECT_TRUE(IsIbsLoginUnique(nullptr, u"200"_s, u"piet"_s));
    EXPECT_FALSE(IsIbsLoginUnique(nullptr, u"100"_s, u"piet"_s));
    EXPECT_TRUE(IsIbsLoginUnique(nullptr, u"100"_s, u"klaas"_s));
    EXPECT_EQ(RelationAddressText(u"A"_s, u"Weg 1"_s, u"1431 AA"_s, u"Aalsmeer"_s, u"Nederland"_s),
        u"A\nWeg 1\n1431 AA Aalsmeer\nNederland"_s);
    // A blank name gives no address at all, even though a street is filled in.
    EXPECT_TRUE(RelationAddressText(u" "_s, u"Weg 1"_s, u""_s, u""_s, u""_s).isEmpty());
}

TEST_F(RelationWindowTest, TheClassesAreBound)
{
    // Emptying the registry first makes sure that the names found below come from this one binding
    // call. It is emptied again at the end because the registry outlives the fixture.
    ClearEditClassBindings();
    BindRelationWindowClasses();
    EXPECT_TRUE(bool(EditClassNamed(u"TRelMut"_s)));
    EXPECT_TRUE(bool(EditClassNamed(u"TVstLMut"_s)));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdRELATIE, 0, 0, { u"   100"_s }, 1, {});
    ASSERT_NE(window, nullptr);
    // The registry picks the worker from the table id, so its type is part of what is tested and
    // is checked with a dynamic cast.
    EXPECT_NE(dynamic_cast<TRelMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

TEST_F(RelationWindowTest, TheDeliveriesTabStandsBetweenIbsAndTheNotes)
{
    // Any embedded table stands in for the order lines' deliveries table.
    TRelationWindowServices services;
    services.deliveriesTable = TblCtrlClass<TRlContTbl>();
    const TRelationWindowServices previous = SetRelationWindowServices(services);
    TRelMut *worker = OpenRelation(u"100"_s);
    // The services are shared by all relation windows, so the old ones go back as soon as the
    // window is built. Doing it before the first assertion means that a failing one cannot leave
    // the replacement behind.
    SetRelationWindowServices(previous);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->Tabs(), nullptr);
    QStringList captions;
    for (int i = 0; i < worker->Tabs()->count(); ++i) {
        captions.append(worker->Tabs()->tabText(i));
    }
    const qsizetype at = captions.indexOf(u"Leveringen"_s);
    // indexOf gives -1 for a missing tab, and 0 would leave no tab on its left, so both fail here.
    // Beyond the last tab, value() gives an empty string, which fails the comparison without a
    // crash.
    ASSERT_GT(at, 0) << captions.join(u", "_s).toStdString();
    EXPECT_EQ(captions.value(at - 1), u"IBS"_s);
    EXPECT_EQ(captions.value(at + 1), u"Notities"_s);
}

TEST_F(RelationWindowTest, AFixedLocationNeedsItsCountry)
{
    AddRecord(u"VSTLOC"_s, { { 1, u"     7"_s }, { 3, u"8712345678906"_s }, { 4, u"Vak 7"_s } });
    TAlgChldVen *window = OpenWorkerWindow<TVstLMut>(&m_main, &m_main, 0, 0, TableIdVSTLOC, 1, QString(),
                                                     QStringList { u"7"_s }, quint16(1), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *worker = static_cast<TVstLMut *>(window->Werker);
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), u"Vak 7"_s);
    // LAND has only country 1, so 99 keeps the cursor on field 10, while the padded 1 moves it on
    // and fills the description.
    worker->SetFieldText(10, u"99"_s);
    EXPECT_EQ(worker->FieldExit(10, 1), worker->Model().PositionOf(10));
    worker->SetFieldText(10, u"  1"_s);
    EXPECT_EQ(worker->FieldExit(10, 1), worker->Model().PositionOf(10) + 1);
    EXPECT_EQ(worker->GetFieldDescription(10), u"Nederland"_s);
}


TEST_F(RelationWindowTest, TheMailCodeSelectionStartsFromTheStoredCodesAndRewritesThem)
{
    for (const char *code : { "BEURS", "NIEUWS", "PRIJZEN" }) {
        AddRecord(u"MAILCD"_s, { { 1, QString::fromUtf8(code) } });
    }
    // Uploaded web-shop offers of four buyers' groups.
    int offer = 0;
    // The offers are numbered 1 to 4 in the order of this list, and each starts with N in field
    // 22, the mark that the save has to change. EXPORT is a group that the relation neither leaves
    // nor joins.
    for (const char *group : { "BEURS", "NIEUWS", "PRIJZEN", "EXPORT" }) {
        AddRecord(u"AANB"_s, { { 1, u"001"_s }, { 2, QString::number(++offer).rightJustified(6) }, { 18, QString::fromUtf8(group) },
                                 { 19, u"J"_s }, { 20, u"01-12-26"_s }, { 22, u"N"_s } });
    }
    AddRecord(u"RELMCD"_s, { { 1, u"   100"_s }, { 2, u"NIEUWS"_s } });
    AddRecord(u"RELMCD"_s, { { 1, u"   200"_s }, { 2, u"BEURS"_s } });
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    // The search of field 27 builds the selection, so MailCodeSelection is asked for only
    // afterwards.
    ASSERT_TRUE(worker->FieldSearch(27, 1));
    TRcSlTb *selection = worker->MailCodeSelection();
    ASSERT_NE(selection, nullptr);
    const QString nieuws[1] = { u"NIEUWS"_s };
    EXPECT_TRUE(selection->FindSelection(nieuws));
    EXPECT_EQ(selection->SelectionCount(), 1);

    // The user adds two codes, one of which has gone from the code table
    // meanwhile, and takes back the stored one.
    const QString prijzen[1] = { u"PRIJZEN"_s };
    const QString weg[1] = { u"WEG"_s };
    const QString beurs[1] = { u"BEURS"_s };
    // The selection starts as NIEUWS. Three toggles add PRIJZEN, WEG and BEURS, and toggling
    // NIEUWS takes it out again, which leaves PRIJZEN, WEG and BEURS for ReceiveChoice to store.
    selection->ToggleSelection(prijzen);
    selection->ToggleSelection(weg);
    selection->ToggleSelection(beurs);
    selection->ToggleSelection(nieuws);
    worker->ReceiveChoice(nullptr, selection, 27, QString(), QString());

    // WEG has no MAILCD record and is dropped. The codes come back in alphabetical order, not in
    // the order of toggling, and padded to ten characters, which the literals have to match.
    EXPECT_EQ(RelationMailCodes(u"100"_s), (QStringList { u"BEURS     "_s, u"PRIJZEN   "_s }));
    EXPECT_EQ(RelationMailCodes(u"200"_s), QStringList { u"BEURS     "_s });
    // A second selection starts from what is stored now.
    ASSERT_TRUE(worker->FieldSearch(27, 1));
    EXPECT_EQ(worker->MailCodeSelection()->SelectionCount(), 2);

    // Saving the relation marks the offers of the groups it left or joined
    // as changed for the web shop; the other group's offer stays as it was.
    worker->CloseHelper();
    // The model is marked as modified by hand, and the first choice is queued beforehand for the
    // question about saving.
    worker->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    QString marks;
    auto offers = OpenTable(u"AANB"_s);
    for (offers->SetIndexNr(1), offers->First(); !offers->Eof(); offers->Next()) {
        marks += offers->GetFieldPadded(22).left(1);
    }
    // In the order of the offers: BEURS was joined, NIEUWS left and PRIJZEN joined, which gives
    // three times J, and EXPORT keeps its N.
    EXPECT_EQ(marks, u"JJJN"_s);
}

} // namespace

namespace {

// Adds nothing to the base fixture; it gives the tests of the registration code grid a suite name
// of their own.
class RelationRegistrationCodesTest : public RelationWindowTest {
};

TEST_F(RelationRegistrationCodesTest, OnlyKnownCodesWithAnAddressAreKept)
{
    AddRecord(u"PAKKET"_s, { { 31, u"J"_s } });
    AddRecord(u"REGCD"_s, { { 1, u"RC1"_s }, { 3, u"Kas Noord"_s } });
    AddRecord(u"REGCD"_s, { { 1, u"RC2"_s }, { 3, u"Kas Zuid"_s } });
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    worker->EmbeddedTables().RefreshKeyValues();
    auto *grid = dynamic_cast<TRlRgcdTbl *>(worker->EmbeddedTable(86));
    ASSERT_NE(grid, nullptr);
    // FieldColumn translates a field number of the table into a grid column. The two differ here,
    // because the grid has a description column that is not a field of the table.
    const int code = grid->FieldColumn.Get(2);
    const int mail = grid->FieldColumn.Get(3);
    // Writes the cell and then leaves it forwards, which is where the check takes place; the
    // result says whether the cell was accepted. The next cursor cell is of no interest in this
    // test.
    auto leave = [&](int column, int row, const char *text) {
        grid->SetCell(column, row, QString::fromUtf8(text));
        int nextColumn = 0, nextRow = 0;
        return grid->CellExit(column, row, 1, nextColumn, nextRow);
    };
    EXPECT_FALSE(leave(code, 1, "XX"));
    EXPECT_TRUE(leave(code, 1, ""));
    EXPECT_TRUE(leave(code, 1, "RC1"));
    EXPECT_FALSE(leave(mail, 1, "geen adres"));
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"Ongeldig E-mail Adres"_s));
    EXPECT_TRUE(leave(mail, 1, "kas@example.nl"));
    EXPECT_TRUE(leave(code, 2, "RC2")); // no address: not kept
    // Grid and relation each have their own modified flag. Both are set by hand, and two answers
    // are queued so that a second question does not go unanswered.
    grid->Modified = true;
    worker->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst, kChoiceFirst });
    worker->Save();
    QStringList stored;
    auto t = OpenTable(u"RELREGCD"_s);
    for (t->First(); !t->Eof(); t->Next()) {
        // Records with a blank relation number are passed over, so only rows that belong to a
        // relation count as stored.
        if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
            stored.append(t->GetFieldPadded(2).trimmed() + u"|"_s + t->GetFieldPadded(3).trimmed());
        }
    }
    EXPECT_EQ(stored, QStringList({ u"RC1|kas@example.nl"_s }));
}

TEST_F(RelationRegistrationCodesTest, TheDescriptionOfEachCodeIsShownAndFollowsTheChoice)
{
    AddRecord(u"PAKKET"_s, { { 31, u"J"_s } });
    AddRecord(u"REGCD"_s, { { 1, u"RC1"_s }, { 3, u"Kas Noord"_s } });
    AddRecord(u"REGCD"_s, { { 1, u"RC2"_s }, { 3, u"Kas Zuid"_s } });
    // This stored row fills grid row 1 when the window opens; row 2 stays free for the typed and
    // chosen codes below.
    AddRecord(u"RELREGCD"_s, { { 1, u"   100"_s }, { 2, u"RC1"_s }, { 3, u"noord@example.nl"_s } });
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TRlRgcdTbl *>(worker->EmbeddedTable(86));
    ASSERT_NE(grid, nullptr);
    const int code = grid->FieldColumn.Get(2);
    const int description = TRlRgcdTbl::kDescriptionColumn;
    EXPECT_EQ(code, 0);
    // Field 2 stands in column 0 and field 3 in column 2, which leaves column 1 of the three shown
    // for the description.
    EXPECT_EQ(grid->FieldColumn.Get(3), 2);
    EXPECT_EQ(grid->ShownColumns, 3) << "the relation number is not shown";
    EXPECT_EQ(grid->Label(description, 0)->text(), u"Omschrijving"_s);
    EXPECT_EQ(grid->Label(description, 0)->toolTip(), u"Registratiecode-omschrijving"_s);
    EXPECT_FALSE(grid->ColumnEditable(description));
    EXPECT_EQ(grid->GetCell(description, 1).trimmed(), u"Kas Noord"_s);
    // Filling in the descriptions while loading must not count as a change by the user.
    EXPECT_FALSE(grid->Modified);

    // A typed code shows its description and the cursor skips it.
    grid->SetCell(code, 2, u"RC2"_s);
    int nextColumn = 0, nextRow = 0;
    ASSERT_TRUE(grid->CellExit(code, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(grid->GetCell(description, 2).trimmed(), u"Kas Zuid"_s);
    EXPECT_EQ(nextColumn, description + 1);
    EXPECT_EQ(nextRow, 2);
    // A chosen code: its own field, and its description.
    auto codes = OpenTable(u"REGCD"_s);
    const QString key[1] = { u"RC1"_s };
    // ReceiveChoice reads the code from the record on which this table stands, so it has to be
    // found first. The text "ignored" that goes along must not end up in the cell.
    ASSERT_TRUE(codes->FindKeyFields(key, TKeyFields { 1, 1 }));
    // A choice lands in the current row, so the row is set before the choice is delivered.
    grid->CurrentRow = 2;
    grid->ReceiveChoice(nullptr, codes.get(), code, u"ignored"_s, QString());
    EXPECT_EQ(grid->GetCell(code, 2).trimmed(), u"RC1"_s);
    EXPECT_EQ(grid->GetCell(description, 2).trimmed(), u"Kas Noord"_s);
    EXPECT_TRUE(grid->Modified);
    // Emptied on the owner's row check, the row goes.
    grid->SetCell(grid->FieldColumn.Get(3), 2, u"x@example.nl"_s);
    grid->SetCell(code, 2, QString());
    ASSERT_TRUE(grid->CellExit(code, 2, 2, nextColumn, nextRow));
    EXPECT_TRUE(grid->GetCell(grid->FieldColumn.Get(3), 2).trimmed().isEmpty());
    EXPECT_TRUE(grid->GetCell(description, 2).trimmed().isEmpty());
}

// Seeds contacts for relation 100 and reads the stored ones back as number, name and birth date
// joined by bars. AddContact expects the number already padded to six characters and fills field 6
// as well, so that a cleared row has something to lose. StoredContacts opens the table afresh and
// passes over records without a relation number.
class RelationContactsTest : public RelationWindowTest {
protected:
    void AddContact(const char *number, const char *name)
    {
        AddRecord(u"RLCONT"_s, { { 1, u"   100"_s }, { 2, QString::fromUtf8(number) }, { 3, QString::fromUtf8(name) }, { 6, u"0297-123456"_s } });
    }
    QStringList StoredContacts()
    {
        QStringList stored;
        auto t = OpenTable(u"RLCONT"_s);
        for (t->First(); !t->Eof(); t->Next()) {
            if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
                stored.append(t->GetFieldPadded(2).trimmed() + u"|"_s + t->GetFieldPadded(3).trimmed() + u"|"_s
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
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TRlContTbl *>(worker->EmbeddedTable(26));
    ASSERT_NE(grid, nullptr);
    // Row 0 holds the headings, so the first contact is in row 1. Numbers 1 and 3 fill rows 1 and
    // 2: the grid row is not the contact number.
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), 1).trimmed(), u"JAN"_s);
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), 2).trimmed(), u"PIET"_s);
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in Contactpersonen van Relatie 100"_s);
    EXPECT_FALSE(grid->ColumnEditable(grid->FieldColumn.Get(1)));
    EXPECT_FALSE(grid->ColumnEditable(grid->FieldColumn.Get(2)));
    EXPECT_DOUBLE_EQ(grid->ColumnWidthFactor.Get(grid->FieldColumn.Get(4)), 0.5);
    EXPECT_DOUBLE_EQ(grid->ColumnWidthFactor.Get(grid->FieldColumn.Get(9)), 0.3);
    EXPECT_TRUE(grid->Label(grid->FieldColumn.Get(3), 0)->toolTip().endsWith(u" .. Regels zonder Naam worden niet bewaard"_s));

    struct Case {
        const char *typed;
        bool accepted;
        const char *shown;
    };
    // A short date is accepted and rewritten with two digits for day and month. An empty one is
    // fine too, but 31 February is refused and the cell is emptied.
    const Case dates[] = {
        { "3-7-1971", true, "03-07-1971" },
        { "", true, "" },
        { "31-02-1971", false, "" },
    };
    const int birth = grid->FieldColumn.Get(5);
    for (const Case &c : dates) {
        grid->SetCell(birth, 1, QString::fromUtf8(c.typed));
        // Starting at -1 shows whether CellExit really filled in the next cell, since -1 is never
        // an expected answer.
        int nextColumn = -1, nextRow = -1;
        EXPECT_EQ(grid->CellExit(birth, 1, 1, nextColumn, nextRow), c.accepted) << c.typed;
        EXPECT_EQ(grid->GetCell(birth, 1).trimmed(), QString::fromUtf8(c.shown)) << c.typed;
        if (c.accepted) {
            // The birth date is the last column the cursor walks.
            EXPECT_EQ(nextColumn, 0);
            EXPECT_EQ(nextRow, 2);
        } else {
            // After a refusal the cursor stays in the cell that was left.
            EXPECT_EQ(nextColumn, birth);
            EXPECT_EQ(nextRow, 1);
        }
    }
    // A row whose name is emptied is cleared.
    const int name = grid->FieldColumn.Get(3);
    // Row 2 is PIET, seeded with number 3 and a telephone number, and both must go with the name.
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
    TRelMut *worker = OpenRelation(u"100"_s);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TRlContTbl *>(worker->EmbeddedTable(26));
    ASSERT_NE(grid, nullptr);
    const int name = grid->FieldColumn.Get(3);
    grid->SetCell(name, 1, QString());
    int nextColumn = -1, nextRow = -1;
    grid->CellExit(name, 1, 1, nextColumn, nextRow);
    // JAN has just been cleared and PIET still has number 3, the highest. KLAAS therefore gets 4,
    // and neither the freed 1 nor the unused 2 is given out again.
    grid->SetCell(name, 3, u"KLAAS"_s);
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredContacts(), (QStringList { u"3|PIET|"_s, u"4|KLAAS|"_s }));
}

} // namespace
