// The form and label layout windows on a data directory the tool made: the
// printer columns named without "PRINTER VOOR ", a new layout announced and
// saved with its memos empty, the numbers formatted per structure version,
// and the layout lines window opened once, fed with the record's lines and
// reloaded when another layout is loaded; in the newest label structure
// the switch of field 14 has an entry as wide as the printer column's.

#include "apps/kalvor32/tests/selection_test_support.h"
#include "apps/kalvor32/ui/layout_record_editors.h"
#include "apps/kalvor32/ui/layout_text_editors.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "core/tests/template_data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// Runs the layout editors on a private copy of the tool's data, so records written by one test do
// not reach another. Windows open inside m_main, and Type stands in for the user at the keyboard.
class LayoutRecordEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT inside the helper returns only from the helper; this macro makes SetUp stop
        // too.
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows are closed, not deleted, so a modified one could ask whether to save. The
        // modified flag is therefore cleared first, on the document for a memo window and on the
        // model for a record editor.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
                if (auto *editor = dynamic_cast<TAlgMut *>(window->Werker))
                    editor->Model().SetModified(false);
                window->close();
            }
        // Lets closed windows be destroyed before the dictionary goes away.
        FlushEvents();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    // Returns null both when no window opened and when its worker is not a W, so callers assert on
    // the result. The worker belongs to the window; the pointer is valid only while that window
    // exists.
    template <class W> W *Open(int tableId)
    {
        TAlgChldVen *window = OpenWorkerWindow<W>(
            &m_main, &m_main, 0, 0, tableId, 0, u"LayOut's"_s, QStringList(), quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
    }
    // Follows the steps of a user's entry: set the text, mark the record modified, leave the
    // field. The tests read formatted values and descriptions after the FieldExit.
    static void Type(TLayoMut *editor, int field, const QString &text)
    {
        editor->SetFieldText(field, text);
        editor->Model().SetModified(true);
        editor->FieldExit(field, 1);
    }
    // Field 1 or 2 of the stored layout with the given code, as stored.
    static QString Stored(const QString &table, const QString &code, int field)
    {
        // Codes are compared trimmed, but the field is returned with its padding, so that typing
        // it back gives the key exactly as stored. The first match wins; without one the result is
        // a null string.
        auto opened = plonix::testing::OpenDataTable(table);
        for (opened->First(); !opened->Eof(); opened->Next())
            if (opened->GetFieldText(1).trimmed() == code)
                return opened->GetFieldPadded(field);
        return QString();
    }

    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(LayoutRecordEditorsTest, ThePrinterColumnsAreNamedWithoutTheirPrefix)
{
    const QStringList names = LayoutGroupNames();
    // Without this an empty list would pass the loop with nothing checked.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        EXPECT_FALSE(name.startsWith(u"PRINTER VOOR "_s)) << name.toStdString();
        EXPECT_FALSE(name.trimmed().isEmpty());
    }
}

TEST_F(LayoutRecordEditorsTest, TheVersionFollowsTheFieldCount)
{
    // The lists give the order on the window, not only which fields appear: from version 2 on,
    // form field 8 stands between 5 and 6. Extra fields do not raise the version by themselves: a
    // form of 9 fields is still version 2 and its ninth field is not shown. A label of 15 fields
    // is version 3, with 14 placed after 4 and 15 left out.
    const struct {
        bool label;
        int fields;
        int version;
        std::vector<int> shown;
    } cases[] = {
        { false, 7, 1, { 1, 2, 3, 4, 5, 6, 7 } },
        { false, 8, 2, { 1, 2, 3, 4, 5, 8, 6, 7 } },
        { false, 9, 2, { 1, 2, 3, 4, 5, 8, 6, 7 } },
        { true, 12, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
        { true, 13, 2, { 1, 2, 3, 4, 5, 13, 6, 8, 7, 9, 10, 11, 12 } },
        { true, 15, 3, { 1, 2, 3, 4, 14, 5, 13, 6, 8, 7, 9, 10, 11, 12 } },
    };
    for (const auto &c : cases) {
        const int version = c.label ? LabelLayoutVersion(c.fields) : FormLayoutVersion(c.fields);
        EXPECT_EQ(version, c.version) << c.fields;
        EXPECT_EQ(c.label ? LabelLayoutFields(version) : FormLayoutFields(version), c.shown) << c.fields;
    }
}

TEST_F(LayoutRecordEditorsTest, ANewFormLayoutIsAnnouncedAndSavedWithEmptyMemos)
{
    TFrmlMut *editor = Open<TFrmlMut>(TableIdFORMLR);
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, u"PROEF"_s);
    // Fields 1 and 2 together identify a layout. No stored record has PROEF with 7, so leaving
    // field 2 announces a new one.
    Type(editor, 2, u"7"_s);
    EXPECT_EQ(editor->GetFieldDescription(2), u"(nieuw formulier)"_s);
    EXPECT_EQ(editor->GetFieldText(6).trimmed(), u"*"_s);
    EXPECT_EQ(editor->GetFieldText(7).trimmed(), u"*"_s);
    // Groups are numbered from 1, so "1" shows the name at index 0. One more than the number of
    // groups lies past the end and must clear the description; a valid number is then typed again
    // before the record is saved.
    Type(editor, 4, u"1"_s);
    EXPECT_EQ(editor->GetFieldDescription(4), LayoutGroupNames().value(0));
    Type(editor, 4, QString::number(LayoutGroupNames().size() + 1));
    EXPECT_TRUE(editor->GetFieldDescription(4).isEmpty());
    Type(editor, 4, u"1"_s);
    // Fatal, because field 8, typed below, is only shown from version 2 on.
    ASSERT_EQ(editor->Version(), 2) << "the tool makes FORMLR with 8 fields";
    // Zero in field 5 and an empty field 8 are both replaced by defaults, 12.00 and 6.00.
    Type(editor, 5, u"0"_s);
    EXPECT_EQ(editor->GetFieldText(5).trimmed(), u"12.00"_s);
    Type(editor, 8, u""_s);
    EXPECT_EQ(editor->GetFieldText(8).trimmed(), u"6.00"_s);
    Type(editor, 3, u"Proefformulier"_s);
    ASSERT_TRUE(editor->WriteRecord());

    auto table = plonix::testing::OpenDataTable(u"FORMLR"_s);
    // Guards against a loop that never meets the record and so checks nothing.
    bool found = false;
    for (table->First(); !table->Eof(); table->Next())
        if (table->GetFieldText(1).trimmed() == u"PROEF"_s) {
            found = true;
            EXPECT_EQ(table->GetFieldText(3).trimmed(), u"Proefformulier"_s);
            // The "*" that the editor showed for fields 6 and 7 must not end up in the table.
            EXPECT_EQ(table->GetFieldText(6), QString());
            EXPECT_EQ(table->GetFieldText(7), QString());
        }
    EXPECT_TRUE(found);
}

TEST_F(LayoutRecordEditorsTest, LabelMeasuresAreFormattedForTheNewerStructures)
{
    TEtikMut *editor = Open<TEtikMut>(TableIdETIKS);
    ASSERT_NE(editor, nullptr);
    ASSERT_GE(editor->Version(), 2) << "the tool makes ETIKS with 13 or more fields";
    // The cases run in order on one editor without a reset, so field 6 first gets its default
    // 25.40 and then 50.00. Not only zero or empty gives a default: 0.5 in field 8 becomes 25.40
    // as well. Fields 7 and 9 turn a zero into blank, while field 10 turns it into 1.
    const struct {
        int field;
        const char *typed;
        const char *shown;
    } cases[] = {
        { 5, "0", "12.00" }, { 6, "", "25.40" }, { 8, "0.5", "25.40" }, { 6, "50", "50.00" },
        { 7, "0", "" }, { 7, "3", "3.00" }, { 9, "0", "" }, { 10, "0", "1" }, { 13, "", "6.00" },
    };
    for (const auto &c : cases) {
        Type(editor, c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(editor->GetFieldText(c.field).trimmed(), QString::fromLatin1(c.shown)) << c.field << c.typed;
    }
}

TEST_F(LayoutRecordEditorsTest, TheLinesWindowOpensOnceAndFollowsTheLoadedLayout)
{
    // Field 6 holds the value definitions with their length, field 7 the layout lines that refer
    // to them by number, such as @1.
    plonix::testing::AddDataRecord(u"FORMLR"_s,
        { { 1, u"AAA"_s }, { 2, u"1"_s }, { 6, u"naam=PROGWAARDE,1  L:=10\r\n"_s }, { 7, u"@1         x\r\n"_s } });
    plonix::testing::AddDataRecord(u"FORMLR"_s,
        { { 1, u"BBB"_s }, { 2, u"2"_s }, { 6, u"nr=PROGWAARDE,1  L:=4\r\n"_s }, { 7, u"@1   y\r\n"_s } });
    TFrmlMut *editor = Open<TFrmlMut>(TableIdFORMLR);
    ASSERT_NE(editor, nullptr);
    Type(editor, 1, Stored(u"FORMLR"_s, u"AAA"_s, 1));
    Type(editor, 2, Stored(u"FORMLR"_s, u"AAA"_s, 2));
    // The line break at the end of the memo must not produce a second, empty line.
    ASSERT_EQ(editor->LayoutLines(), QStringList({ u"@1         x"_s }));
    ASSERT_TRUE(editor->FieldSearch(7, 1));
    TAlgChldVen *lines = editor->LinesWindow();
    ASSERT_NE(lines, nullptr);
    // A second search on the same field must come back to the window already open.
    ASSERT_TRUE(editor->FieldSearch(7, 1));
    EXPECT_EQ(editor->LinesWindow(), lines);
    auto *memo = dynamic_cast<TLayoRglMmo *>(lines->Werker);
    ASSERT_NE(memo, nullptr);
    // The window shows how much room a value takes: with L:=10, "@1" is filled up with 8 tildes to
    // 10 columns, and the space and x after it keep their places. For BBB, L:=4 leaves "@1" and 2
    // tildes.
    EXPECT_EQ(memo->Memo()->toPlainText(), u"@1~~~~~~~~ x"_s);
    EXPECT_TRUE(lines->windowTitle().startsWith(u"LayOut voor Formulier  AAA-"_s)) << lines->windowTitle().toStdString();

    Type(editor, 1, Stored(u"FORMLR"_s, u"BBB"_s, 1));
    Type(editor, 2, Stored(u"FORMLR"_s, u"BBB"_s, 2));
    // Read through the same memo pointer as before: the open window was given new lines and a new
    // title, not replaced.
    EXPECT_EQ(memo->Memo()->toPlainText(), u"@1~~ y"_s);
    EXPECT_TRUE(lines->windowTitle().startsWith(u"LayOut voor Formulier  BBB-"_s)) << lines->windowTitle().toStdString();
}

// A label table of the newest structure, made from the default dictionary
// with ETIKS given its fourteenth field.
class NewestLabelStructureTest : public selection_test::SelectionTablesTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as it provides the directory and the globals used below.
        selection_test::SelectionTablesTest::SetUp();
        // Closes the dictionary before its file DBFS.DBF is built again with the wider ETIKS; it
        // is reopened afterwards, before MakeAndOpen needs it for the table's structure.
        TheDictionaryTable.reset();
        BuildDictionaryTable(DictionaryTextFiles(plonix::testing::SourcePath(u"dictionary"_s)),
            { plonix::testing::SourcePath(u"apps/kalvor32/ui/tests/fixtures/label_layouts_14.txt"_s) },
            m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        MakeAndOpen(u"ETIKS"_s);
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows must be gone before the base class tears down the tables they work on, hence
        // its TearDown is called last.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *editor = dynamic_cast<TAlgMut *>(window->Werker))
                    editor->Model().SetModified(false);
                window->close();
            }
        FlushEvents();
        selection_test::SelectionTablesTest::TearDown();
    }

    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(NewestLabelStructureTest, TheSwitchIsEnteredInAnEntryAsWideAsThePrinterColumn)
{
    TAlgChldVen *window = OpenWorkerWindow<TEtikMut>(
        &m_main, &m_main, 0, 0, TableIdETIKS, 0, u"LayOut's"_s, QStringList(), quint16(3), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *editor = dynamic_cast<TEtikMut *>(window->Werker);
    ASSERT_NE(editor, nullptr);
    // Version 3 is what brings field 14 onto the window; with an older structure the labels
    // compared below would make no sense.
    ASSERT_EQ(editor->Version(), 3);
    ASSERT_NE(editor->ValueLabel(4), nullptr);
    ASSERT_NE(editor->ValueLabel(14), nullptr);
    // Only the entry on screen is widened; the model's width for the field stays at 1.
    EXPECT_EQ(editor->ValueLabel(14)->width(), editor->ValueLabel(4)->width());
    // Still one character to type, as the field holds.
    EXPECT_EQ(editor->Model().Row(14).width, 1);
    // The other measures are formatted as in the structure before it.
    editor->SetFieldText(6, QString());
    editor->Model().SetModified(true);
    editor->FieldExit(6, 1);
    EXPECT_EQ(editor->GetFieldText(6).trimmed(), u"25.40"_s);
}

} // namespace
