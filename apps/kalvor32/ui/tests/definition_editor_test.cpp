// The definition editor TDbfsMut offscreen on a data directory the tool
// made: the labels beside the key rows and per record kind, a new record of
// an existing table, a changed record, the key rows that cannot be left
// blank, and the window a search window opens for one record. Every save is
// read back with python3-dbfread while the window is open.

#include "apps/kalvor32/ui/definition_editor.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "core/tables/dictionary.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// The tests drive the editor through Leave, which sets a row's text and calls the worker directly,
// or with key events. The question at Save takes its answer from m_interaction, where it must be
// queued beforehand. Records then reads the dictionary back from disk, so a test compares what was
// stored and not what the window still holds.
class DefinitionEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        BindKalvorWindowClasses();
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows go first, with the events flushed so that pending deletions run while the
        // bindings, the dictionary table and the data directory are still there. Those three are
        // program-wide and would otherwise carry over into the next test.
        m_main.closeAllSubWindows();
        FlushEvents();
        ClearEditClassBindings();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    TDbfsMut *Open()
    {
        TAlgChldVen *window = OpenWorkerWindow<TDbfsMut>(
            &m_main, &m_main, 0, 0, TableIdDBFS, 0, QString(), QStringList(), quint16(3), TOnChosen());
        // Null when no window opened and also when its worker is of another class, so the tests
        // assert on the result before using it.
        return window != nullptr ? dynamic_cast<TDbfsMut *>(window->Werker) : nullptr;
    }
    // Types the text into the row and leaves it forward; true when the
    // cursor moved on.
    static bool Leave(TDbfsMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        // FieldExit answers with a row position, not a field number. A row at position 2 has moved
        // on when the answer is 3; any other answer counts as a refusal.
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    QString Records(const QString &table)
    {
        QString error;
        const QString records = DictionaryRecords(m_data, table, &error);
        // A failed read is reported here with its own message; without this it would show up
        // merely as a text that does not match.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return records;
    }

    // Members are destroyed in reverse order, so the directory is removed after the main window is
    // gone.
    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(DefinitionEditorTest, TheRowsInTheirOrderWithTheirLabelWidths)
{
    TDbfsMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // Positions count from 1 and RowOrder from 0: position 9 is RowOrder()[8].
    for (int p = 1; p <= 9; ++p)
        EXPECT_EQ(worker->Model().FieldAt(p), TDbfsMut::RowOrder()[std::size_t(p - 1)]) << p;
    EXPECT_EQ(worker->Model().Row(kDbfsBestNaam).descriptionWidth, 24);
    EXPECT_EQ(worker->Model().Row(kDbfsSrtVeldOfi).descriptionWidth, 16);
    EXPECT_EQ(worker->Model().Row(kDbfsKolomSchr).descriptionWidth, 22);
    // The name row has its search button; the kind row its hint.
    EXPECT_EQ(worker->Venster->findChildren<TItemZkButton *>().size(), 1);
}

TEST_F(DefinitionEditorTest, ANewFieldOfAnExistingTableIsAddedOnSave)
{
    TDbfsMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // The key rows decide which record the later rows belong to, so a refusal here ends the test.
    ASSERT_TRUE(Leave(worker, kDbfsBestNaam, u"LOCKS"_s));
    EXPECT_EQ(worker->GetFieldDescription(kDbfsBestNaam), u"Blokkeringen"_s);
    ASSERT_TRUE(Leave(worker, kDbfsSrtRec, u"F003"_s));
    // Leaving the kind row fills in the labels of the rows below but must not wipe the table's
    // description beside the name row.
    EXPECT_EQ(worker->GetFieldDescription(kDbfsBestNaam), u"Blokkeringen"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsSrtRec), u"(nieuw record)"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsDivNaam), u"(Veldnaam)"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsVeldLengte), u"(Veldlengte)"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsDelBlk), u"(nvt)"_s);
    EXPECT_TRUE(Leave(worker, kDbfsDivNaam, u"EXTRA"_s));
    EXPECT_TRUE(Leave(worker, kDbfsVeldLengte, u"12"_s));
    EXPECT_TRUE(Leave(worker, kDbfsOmschryvin, u"Extra veld"_s));
    EXPECT_TRUE(Leave(worker, kDbfsSrtVeldOfi, u"Ca"_s));
    // The answer has to be queued before Save, which asks its question while it runs.
    m_interaction->AddAnswers({ kChoiceFirst });
    worker->Save();
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    // The whole text is compared, so the three records that were there must come back unchanged. A
    // line holds the record kind, name, length and description; the "Ca" typed above does not
    // appear in it.
    EXPECT_EQ(Records(u"LOCKS"_s),
        u"A|----DB|0|Blokkeringen\n"
        "F001|STATWINH|9|Werkstation en venster\n"
        "F002|LOCKITEM|30|Geblokkeerd onderdeel\n"
        "F003|EXTRA|12|Extra veld"_s);
}

TEST_F(DefinitionEditorTest, AnExistingRecordIsLoadedAndItsChangeStored)
{
    TDbfsMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // Lower case must find the table LOCKS as well.
    ASSERT_TRUE(Leave(worker, kDbfsBestNaam, u"locks"_s));
    ASSERT_TRUE(Leave(worker, kDbfsSrtRec, u"F002"_s));
    // An empty description tells a record that was found from a new one, which gets "(nieuw
    // record)" here.
    EXPECT_EQ(worker->GetFieldDescription(kDbfsSrtRec), QString());
    EXPECT_EQ(worker->GetFieldText(kDbfsDivNaam).trimmed(), u"LOCKITEM"_s);
    EXPECT_EQ(worker->GetFieldText(kDbfsOmschryvin).trimmed(), u"Geblokkeerd onderdeel"_s);
    EXPECT_TRUE(Leave(worker, kDbfsOmschryvin, u"Vergrendeld onderdeel"_s));
    m_interaction->AddAnswers({ kChoiceFirst });
    worker->Save();
    EXPECT_TRUE(Records(u"LOCKS"_s).contains(u"F002|LOCKITEM|30|Vergrendeld onderdeel"_s));
    // A table the dictionary does not know yet.
    EXPECT_TRUE(Leave(worker, kDbfsBestNaam, u"NIEUW"_s));
    // The row could be left all the same: an unknown table name gives a note beside it, not a
    // refusal.
    EXPECT_EQ(worker->GetFieldDescription(kDbfsBestNaam), u"(nieuw bestand)"_s);
}

TEST_F(DefinitionEditorTest, TheLabelsFollowTheRecordKind)
{
    const struct {
        const char *kind;
        int field;
        const char *label;
    } cases[] = {
        { "A", kDbfsDivNaam, "(Array naam)" },
        { "A", kDbfsSrtVeldOfi, "(Soort Dir.)" },
        { "A", kDbfsKolomSchr, "(MenuItem)" },
        { "A", kDbfsDelBlk, "(DeleteOpdr)" },
        { "F001", kDbfsDelBlk, "(Kontr: Best,Vldnr,..)" },
        { "F002", kDbfsDelBlk, "(nvt)" },
        { "F002", kDbfsWVldMutBlk, "(SUB-Database)" },
        { "F002", kDbfsKolomSchr, "(Gebr.Naam Tabelkolom)" },
        { "I001", kDbfsVeldLengte, "(Aant.Regels Zoekvenster)" },
        { "I001", kDbfsDelBlk, "(Vldnr.Pictr.)" },
        { "I002", kDbfsVeldLengte, "(nvt)" },
        { "I002", kDbfsDelBlk, "(nvt)" },
        { "I002", kDbfsOmschryvin, "(Index Key)" },
        { "I002", kDbfsWVldMutBlk, "(1,2,3,...)" },
        { "X001", kDbfsDivNaam, "" },
    };
    // KindLabel is static and needs no window. The number counts as well as the letter:
    // kDbfsDelBlk has different labels for F001 and F002, and again for I001 and I002. An unknown
    // kind such as X001 gives an empty label.
    for (const auto &c : cases)
        EXPECT_EQ(TDbfsMut::KindLabel(c.field, QString::fromUtf8(c.kind)), QString::fromUtf8(c.label))
            << c.kind << " " << c.field;

    // In the window: typing I001 and then I002 changes the two rows.
    TDbfsMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Leave(worker, kDbfsBestNaam, u"LOCKS"_s));
    ASSERT_TRUE(Leave(worker, kDbfsSrtRec, u"I001"_s));
    EXPECT_EQ(worker->GetFieldDescription(kDbfsVeldLengte), u"(Aant.Regels Zoekvenster)"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsDelBlk), u"(Vldnr.Pictr.)"_s);
    // The kind row is left a second time with no save in between, so the labels set for I001 have
    // to be replaced and not just filled in once.
    ASSERT_TRUE(Leave(worker, kDbfsSrtRec, u"I002"_s));
    EXPECT_EQ(worker->GetFieldDescription(kDbfsVeldLengte), u"(nvt)"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsDelBlk), u"(nvt)"_s);
}

TEST_F(DefinitionEditorTest, TypedAtTheKeyboardARecordIsChangedAndSavedWithF7)
{
    TDbfsMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // The editor is fetched anew for each text because Enter may have moved to another row. The
    // ASSERT inside leaves just this lambda; the test itself runs on.
    const auto type = [&](const QString &text) {
        MutItem *editor = worker->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Deleting is needed for an empty text: keyClicks then sends no key at all and the old
        // contents would stay in the row.
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    EXPECT_EQ(worker->CurrentField(), kDbfsBestNaam);
    // Enter in the blank name row searches the dictionary instead.
    type(QString());
    EXPECT_EQ(worker->CurrentField(), kDbfsBestNaam);
    EXPECT_TRUE(worker->Helper);
    worker->CloseHelper();
    FlushEvents();
    // With the search window closed, this puts the editor back on the name row, where the next
    // text has to go.
    worker->EnterField(kDbfsBestNaam);
    type(u"locks"_s);
    EXPECT_EQ(worker->CurrentField(), kDbfsSrtRec);
    EXPECT_EQ(worker->GetFieldText(kDbfsBestNaam).trimmed(), u"LOCKS"_s);
    type(u"a"_s);
    EXPECT_EQ(worker->CurrentField(), kDbfsDivNaam);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsOmschryvin), u"(Gebr.Naam Bestand)"_s);
    // The description comes from the stored A record, which the "a" typed in lower case has found.
    EXPECT_EQ(worker->GetFieldText(kDbfsOmschryvin).trimmed(), u"Blokkeringen"_s);
    // Enter moves on after each text, so these three land in the name, length and description rows
    // in turn, as the read-back below confirms.
    type(u"----DB"_s);
    type(u"0"_s);
    type(u"Werkplekblokkeringen"_s);
    m_interaction->AddAnswers({ kChoiceFirst });
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_F7);
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    // The line break at the end of the expected text makes sure the description ends there and
    // that other records still follow it.
    EXPECT_TRUE(Records(u"LOCKS"_s).startsWith(u"A|----DB|0|Werkplekblokkeringen\n"_s))
        << Records(u"LOCKS"_s).toStdString();
}

TEST_F(DefinitionEditorTest, ABlankKeyRowCannotBeLeftForward)
{
    TDbfsMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Leave(worker, kDbfsBestNaam, QString()));
    EXPECT_EQ(worker->GetFieldDescription(kDbfsBestNaam), QString());
    ASSERT_TRUE(Leave(worker, kDbfsBestNaam, u"LOCKS"_s));
    // Four blanks count as a blank row, just like an empty text.
    EXPECT_FALSE(Leave(worker, kDbfsSrtRec, u"    "_s));
    // Nothing was written.
    EXPECT_EQ(Records(u"LOCKS"_s).count(u'\n'), 2);
}

TEST_F(DefinitionEditorTest, ASearchWindowOpensItForOneRecordToDelete)
{
    // The worker is found by table number through the bindings made in SetUp. The two texts are
    // the table and the record kind, so the record is loaded without any row being left; 2 opens
    // it for deletion and 1, further down, for a change.
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdDBFS, 0, 0, { u"LOCKS"_s, u"F001"_s }, 2, {});
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TDbfsMut *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Verwijderen"_s);
    // Opened through Open the window has one search button; here the record is already chosen, so
    // there is none and FieldSearch refuses too.
    EXPECT_TRUE(window->findChildren<TItemZkButton *>().isEmpty());
    EXPECT_EQ(worker->GetFieldText(kDbfsDivNaam).trimmed(), u"STATWINH"_s);
    EXPECT_EQ(worker->GetFieldDescription(kDbfsDelBlk), u"(Kontr: Best,Vldnr,..)"_s);
    EXPECT_FALSE(worker->FieldSearch(kDbfsBestNaam, 2));

    TAlgChldVen *change = OpenEditClassWindow(&m_main, &m_main, TableIdDBFS, 0, 0, { u"LOCKS"_s, u"A"_s }, 1, {});
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->windowTitle(), u"Muteren"_s);
}

} // namespace
