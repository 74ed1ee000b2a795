// The selection definition window in its edit kinds, on a data directory the
// tool made: the rows and buttons, a definition loaded or announced by its
// code, the checks of the scanned table, output type, printer and pitches,
// the header saved with its layout memo and without the button fields, the
// whole definition deleted, the label window's measures copied back, the
// lines browses opened with their kind, fields, caption and place, the
// layout editor over the definition lines, closing that takes the open
// windows' changes over and closes them, and the run window's place. Every
// table is read back from its file.

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/selection_definition_window.h"
#include "apps/kalvor32/ui/selection_layout_editor.h"
#include "apps/kalvor32/ui/selection_run_job.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/general/text_functions.h"
#include "core/scripted_interaction.h"
#include "core/tests/template_data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// One call of the OpenLinesBrowse hook, kept so that a test can check what the definition window
// passed on. The hook's two widget arguments are not recorded.
struct TBrowseCall {
    QStringList fields;
    int kind = 0;
    QString caption;
    QPoint topLeft;
};

// Each test gets its own copy of the data directory and a frame for its windows. The static
// helpers open the table anew on each call instead of sharing a handle with the window, so they
// see what was really written.
class SelectionDefinitionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed copy ends SetUp here, and a fatal failure in SetUp keeps the test body from
        // running. TearDown still runs, so it has to cope with a frame that has no windows.
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        // AddHeader names LASR as the printer of its definitions and the printer check looks codes
        // up in DRKGEG, so this record has to be there for a typed "LASR" to be accepted.
        plonix::testing::AddDataRecord(u"DRKGEG"_s, { { 1, u"LASR"_s }, { 2, u"Laser kantoor"_s } });
        m_main.resize(1000, 1400);
        m_main.show();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave changed text or fields behind. The
        // modified marks are taken off first, so the windows go as unchanged ones.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
                if (auto *editor = dynamic_cast<TAlgMut *>(window->Werker))
                    editor->Model().SetModified(false);
            }
        for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>())
            delete window;
        // Pending events are handled while the dictionary and the data directory are still set.
        // Both outlive the fixture, so they are emptied afterwards and the next test starts
        // without them.
        FlushEvents();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }

    // With the defaults this is the window as opened from the menu. Open mode 1 with key values
    // opens it for one record. The result is null when no window came or its worker is of another
    // type, so callers assert on it before use.
    TSelDefMut *Open(quint16 kind = 3, int openMode = 0, const QStringList &keyValues = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<TSelDefMut>(&m_main, &m_main, 0, 0, TableIdSELDEF, openMode,
            u"Bestanden - Invoeren / Wijzigen Selectie"_s, keyValues, kind, TOnChosen());
        auto *editor = window != nullptr ? dynamic_cast<TSelDefMut *>(window->Werker) : nullptr;
        // The real lines browse is replaced by a recorder that returns a bare child window. The
        // editor thus has an open browse to keep track of, without any lines being shown. The
        // lambda holds the fixture's address, which is valid because TearDown deletes the windows
        // first.
        if (editor != nullptr)
            editor->OpenLinesBrowse = [this](QWidget *owner, QWidget *, const QStringList &fields, int browseKind,
                                          const QString &caption, QPoint topLeft) -> TAlgChldVen * {
                m_browseCalls.push_back({ fields, browseKind, caption, topLeft });
                return new TAlgChldVen(owner);
            };
        return editor;
    }
    // Typed and left with Enter: the position the cursor goes to.
    static int Type(TAlgMut *editor, int field, const QString &text)
    {
        editor->SetFieldText(field, text);
        // The mark is set by hand to stand for typing. A test that finds the window unmodified
        // afterwards therefore knows that leaving the field cleared it, as loading a definition
        // does.
        editor->Model().SetModified(true);
        // The result is a position in the row order, counted from 1, and not a field number.
        return editor->FieldExit(field, 1);
    }
    // A refused field keeps the cursor, so leaving it gives back its own position. Field 7 is the
    // fifth row: a result of 5 means refused, another position means accepted.
    static bool Stays(TAlgMut *editor, int field, const QString &text)
    {
        return Type(editor, field, text) == editor->Model().PositionOf(field);
    }
    // The code in the form the table stores it, made by the same function that AddRecord uses for
    // its keys. It can be compared with an untrimmed field or passed as a key value.
    static QString Code(int code)
    {
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        return SelectionCode(*seldef, QString::number(code));
    }
    // The map is taken by value, so the key fields are filled in without touching the caller's. A
    // line key of 0 leaves that field blank, which is how a header is written.
    static void AddRecord(QChar kind, int code, int lineKey, std::map<int, QString> fields)
    {
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        fields[kSelKind] = QString(kind);
        fields[kSelCode] = SelectionCode(*seldef, QString::number(code));
        if (lineKey > 0)
            fields[kSelLineKey] = SelectionLineText(*seldef, kSelLineKey, lineKey);
        // The combined key of an "M" record starts with its output type and that of the other
        // kinds with the kind itself. An "M" record must therefore come with a non-empty output
        // type, because the first character is taken without a check.
        const QChar letter = kind == u'M' ? fields[kSelOutputType].at(0) : kind;
        fields[kSelCombinedKey] = SelectionCombinedKey(*seldef, letter, QString::number(code));
        // This handle is given up before AddDataRecord goes to the same table by name, so the two
        // do not overlap.
        seldef.reset();
        plonix::testing::AddDataRecord(u"SELDEF"_s, fields);
    }
    // The table and the printer both exist in the test data, so a header made here passes the
    // window's checks when it is loaded and saved again. Pitches are given with leading spaces, at
    // the width of the field.
    static void AddHeader(int code, const QString &name, const QString &output, const QString &layout = {})
    {
        AddRecord(u'D', code, 0,
            { { kSelName, name }, { kSelTable, u"DRKGEG"_s }, { kSelOutputType, output }, { kSelPrinter, u"LASR"_s },
                { kSelCpi, u" 12.00"_s }, { kSelLpi, u"  6.00"_s }, { kSelLayout, layout } });
    }
    // Every record of a code, "kind|line key|field 4" in file order.
    static QStringList Records(int code)
    {
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        seldef->SetIndexNr(0);
        // Both sides are compared at full width, so code 7 does not also pick up the records of
        // code 17.
        const QString padded = SelectionCode(*seldef, QString::number(code));
        QStringList records;
        for (seldef->First(); !seldef->Eof(); seldef->Next()) {
            if (seldef->GetFieldPadded(kSelCode) != padded)
                continue;
            QString record = seldef->GetFieldText(kSelKind).trimmed() + u"|"_s
                + seldef->GetFieldText(kSelLineKey).trimmed() + u"|"_s + seldef->GetFieldText(kSelName).trimmed();
            records << record;
        }
        return records;
    }
    // The map is empty when the code has no header, which lets a test tell "not saved" from "saved
    // blank". Fields come back padded, so most checks trim them; the layout memo is read as it is,
    // with its line ends.
    static std::map<int, QString> Header(int code)
    {
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        std::map<int, QString> fields;
        if (FindSelectionHeader(*seldef, QString::number(code)))
            for (int field = 1; field <= kSelLayout; ++field)
                fields[field] = field == kSelLayout ? seldef->GetFieldText(field) : seldef->GetFieldPadded(field);
        return fields;
    }
    // Null when the window is already gone, which the QPointer notices, and also when it holds
    // another worker type.
    template <class W> W *WindowOf(const QPointer<TAlgChldVen> &window)
    {
        return window ? dynamic_cast<W *>(window->Werker) : nullptr;
    }

    // Declared first and so destroyed last: the frame and the interaction are gone before the
    // directory is removed from disk.
    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    // Questions are answered from the list given to AddAnswers. No unanswered questions and no
    // remaining answers together mean that exactly as many questions were asked as the test
    // expected.
    TInteractionScope<TScriptedInteraction> m_interaction;
    std::vector<TBrowseCall> m_browseCalls;
};

TEST_F(SelectionDefinitionWindowTest, TheEditKindsShowTheirRowsButtonsHintsAndCaptions)
{
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Venster->windowTitle(), u"Bestanden - Invoeren / Wijzigen Selectie"_s);
    // The rows do not follow the field numbers. Position 1 is field 2, position 4 is field 22 and
    // position 12 is field 21; the cursor checks in the other tests depend on this order.
    const std::vector<int> rows { 2, 4, 6, 22, 7, 5, 19, 18, 20, 8, 9, 21 };
    ASSERT_EQ(editor->Model().PositionCount(), int(rows.size()));
    for (std::size_t p = 0; p < rows.size(); ++p)
        EXPECT_EQ(editor->Model().FieldAt(int(p) + 1), rows[p]) << p;
    for (int field = 18; field <= 22; ++field) {
        ASSERT_NE(editor->ItemButton(field), nullptr) << field;
        EXPECT_EQ(editor->ItemButton(field)->text(), u"Wijzigen"_s);
        EXPECT_EQ(editor->ValueLabel(field)->toolTip(), u"[Tab] = Invoeren / Wijzigen"_s) << field;
    }
    EXPECT_EQ(editor->Model().Row(18).prompt.trimmed(), u"Criteria"_s);
    EXPECT_EQ(editor->Model().Row(19).prompt.trimmed(), u"Regels"_s);
    EXPECT_EQ(editor->ValueLabel(6)->toolTip(), u"L = Lijst   ..   E = Etiket"_s);
    // Opened from the menu the code, table and printer are searched.
    for (int field : { 2, 5, 7 })
        EXPECT_EQ(editor->ValueLabel(field)->toolTip(), u"[Tab] = Zoeken"_s) << field;
    // isVisibleTo asks whether the button would show inside its window, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(editor->SaveButton()->isVisibleTo(editor->Venster));
    EXPECT_TRUE(editor->DeleteButton()->isVisibleTo(editor->Venster));
    // The dictionary's tables, the name padded to the name width.
    ASSERT_FALSE(editor->TableList.isEmpty());
    const QString name = PaddedDictionaryName(u"SELDEF"_s);
    EXPECT_TRUE(std::any_of(editor->TableList.begin(), editor->TableList.end(),
        [&](const QString &line) { return line.startsWith(name + u" - "_s); }));

    // Opened for one record: the caption of its kind and the record loaded.
    AddHeader(4, u"Etiketten kwekers"_s, u"E"_s);
    const struct {
        quint16 kind;
        const char *caption;
    } kinds[] = { { 2, "Verwijderen Selectie" }, { 3, "Muteren Selectie" }, { 1, "Muteren Selectie" } };
    for (const auto &k : kinds) {
        // The key is the kind "D", the stored code and an empty line key, which together point at
        // the header. Kinds 1 and 3 share a caption, so only the buttons tell them apart: kind 1
        // has no delete, kind 2 no save and kind 3 has both.
        TSelDefMut *one = Open(k.kind, 1, { u"D"_s, Code(4), QString() });
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->Venster->windowTitle(), QString::fromUtf8(k.caption)) << k.kind;
        EXPECT_EQ(one->GetFieldText(4).trimmed(), u"Etiketten kwekers"_s) << k.kind;
        EXPECT_EQ(one->ValueLabel(2)->toolTip(), QString()) << "no code search in a window of one record";
        EXPECT_EQ(one->DeleteButton()->isVisibleTo(one->Venster), k.kind != 1) << k.kind;
        EXPECT_EQ(one->SaveButton()->isVisibleTo(one->Venster), k.kind != 2) << k.kind;
    }
}

// Typing the code of a definition loads it; a new code is announced, with
// stars on the five button rows; a blank code is not accepted.
TEST_F(SelectionDefinitionWindowTest, TypingACodeLoadsADefinitionOrAnnouncesANewOne)
{
    // The codes 7 and 17 share a digit, so a lookup on part of the code would load the wrong one.
    // Only the first has a layout, which makes the second load prove that the old layout text is
    // dropped.
    AddHeader(7, u"Kwekerlijst"_s, u"L"_s, u"//KOP\r\nregel\r\n"_s);
    AddHeader(17, u"Andere lijst"_s, u"X"_s);
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Stays(editor, 2, QString()));

    EXPECT_FALSE(Stays(editor, 2, u"7"_s));
    EXPECT_EQ(editor->GetFieldText(4).trimmed(), u"Kwekerlijst"_s);
    EXPECT_EQ(editor->GetFieldText(5).trimmed(), u"DRKGEG"_s);
    EXPECT_EQ(editor->GetFieldText(7).trimmed(), u"LASR"_s);
    // The memo's CR LF line ends are split off, and the last one does not add an empty line.
    EXPECT_EQ(editor->LayoutText, QStringList({ u"//KOP"_s, u"regel"_s }));
    // The stars stand in the button rows for a loaded definition too, so they do not tell whether
    // it has lines, criteria or a layout.
    for (int field = 18; field <= 22; ++field)
        EXPECT_EQ(editor->GetFieldText(field).trimmed(), u"*"_s) << field;
    EXPECT_FALSE(editor->Model().Modified());

    EXPECT_FALSE(Stays(editor, 2, u"17"_s));
    EXPECT_EQ(editor->GetFieldText(4).trimmed(), u"Andere lijst"_s);
    EXPECT_EQ(editor->GetFieldText(6).trimmed(), u"X"_s);
    EXPECT_TRUE(editor->LayoutText.isEmpty());

    EXPECT_FALSE(Stays(editor, 2, u"8"_s));
    EXPECT_EQ(editor->GetFieldDescription(2), u"(nieuwe selectie)"_s);
    for (int field = 18; field <= 22; ++field)
        EXPECT_EQ(editor->GetFieldText(field).trimmed(), u"*"_s) << field;
}

TEST_F(SelectionDefinitionWindowTest, TheFieldsAreCheckedAndCompletedWhenLeft)
{
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(Stays(editor, 2, u"9"_s));
    // The cases run in this order in one window. "shown" is what the field holds after it was
    // left: a refused "XXXX" stays as typed, an unknown output type "Q" is accepted as "L", and a
    // pitch of "0" or blank becomes 12.00 or 6.00.
    const struct {
        int field;
        const char *typed;
        bool accepted;
        const char *shown;
        const char *description;
    } cases[] = {
        // Output type "X" is accepted although the hint names only L and E.
        { 6, "X", true, "X", "" },
        { 6, "", true, "L", "" },
        { 6, "Q", true, "L", "" },
        { 6, "E", true, "E", "" },
        // The printer must be one of DRKGEG.
        { 7, "", false, "", "" },
        { 7, "XXXX", false, "XXXX", "" },
        { 7, "LASR", true, "LASR", "Laser kantoor" },
        // The scanned table must be a table of the dictionary.
        { 5, "NERGENS", false, "NERGENS", "" },
        { 5, "", false, "", "" },
        { 5, "SELDEF", true, "SELDEF", "Selectiedefinities" },
        { 8, "0", true, "12.00", "" },
        { 8, "", true, "12.00", "" },
        { 8, "10", true, "10.00", "" },
        { 9, "0", true, "6.00", "" },
        { 9, "8", true, "8.00", "" },
    };
    for (const auto &c : cases) {
        const bool stays = Stays(editor, c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(!stays, c.accepted) << c.field << " " << c.typed;
        EXPECT_EQ(editor->GetFieldText(c.field).trimmed(), QString::fromUtf8(c.shown)) << c.field << " " << c.typed;
        EXPECT_EQ(editor->GetFieldDescription(c.field), QString::fromUtf8(c.description)) << c.field << " " << c.typed;
    }
}

// The code is searched among the headers, the table chosen from
// "Bestanden", the printer searched in DRKGEG; each choice is put in and
// the field left as typed.
TEST_F(SelectionDefinitionWindowTest, TheSearchesPutTheChosenCodeTableAndPrinterIn)
{
    AddHeader(4, u"Etiketten kwekers"_s, u"E"_s);
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    editor->EnterField(2);
    ASSERT_TRUE(editor->FieldSearch(2, 2));
    ASSERT_FALSE(editor->Helper.isNull());
    EXPECT_TRUE(editor->Helper->Werker->IsSearchWorker());
    {
        // The choice is handed over as the table standing on the chosen record, with empty key and
        // text, so the header must be found first. The block closes the table again before the
        // test goes on.
        auto seldef = plonix::testing::OpenDataTable(u"SELDEF"_s);
        ASSERT_TRUE(FindSelectionHeader(*seldef, u"4"_s));
        editor->ReceiveChoice(editor->Helper.data(), seldef.get(), 2, QString(), QString());
    }
    EXPECT_EQ(editor->GetFieldText(4).trimmed(), u"Etiketten kwekers"_s);
    EXPECT_EQ(editor->CurrentField(), 4);

    editor->EnterField(5);
    ASSERT_TRUE(editor->FieldSearch(5, 2));
    ASSERT_FALSE(editor->Helper.isNull());
    EXPECT_EQ(editor->Helper->windowTitle(), u"Bestanden"_s);
    const QString line = *std::find_if(editor->TableList.begin(), editor->TableList.end(),
        [](const QString &l) { return l.startsWith(PaddedDictionaryName(u"SELDEF"_s)); });
    // The key "1" is not a table name, so the editor has to take "SELDEF" from the chosen line,
    // which starts with the padded name. The cursor then moves to the next row, field 19.
    editor->ReceiveChoice(editor->Helper.data(), nullptr, 5, u"1"_s, line);
    EXPECT_EQ(editor->GetFieldText(5).trimmed(), u"SELDEF"_s);
    EXPECT_EQ(editor->GetFieldDescription(5), u"Selectiedefinities"_s);
    EXPECT_EQ(editor->CurrentField(), 19);

    editor->EnterField(7);
    ASSERT_TRUE(editor->FieldSearch(7, 2));
    ASSERT_FALSE(editor->Helper.isNull());
    EXPECT_TRUE(editor->Helper->Werker->IsSearchWorker());
    editor->ReceiveChoice(editor->Helper.data(), nullptr, 7, u"LASR"_s, u"Laser kantoor"_s);
    EXPECT_EQ(editor->GetFieldText(7).trimmed(), u"LASR"_s);
    EXPECT_EQ(editor->GetFieldDescription(7), u"Laser kantoor"_s);
    EXPECT_EQ(editor->CurrentField(), 5);
}

// A new definition saved: fields 1 to 17 as the window completed them, the
// layout text (taken over from the open editor, which offered the skeleton)
// in the memo, and nothing in the button fields 18 to 22.
TEST_F(SelectionDefinitionWindowTest, SavingWritesTheHeaderAndItsLayoutButNotTheButtonFields)
{
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(Stays(editor, 2, u"12"_s));
    Type(editor, 4, u"Kwekers per plaats"_s);
    Type(editor, 6, u"L"_s);
    // A save before the printer and the table are given goes to them.
    editor->Save();
    // The printer's row comes before the table's, so the cursor lands on 7 although 5 is missing
    // as well. The save stops before its question and before anything is written.
    EXPECT_EQ(editor->CurrentField(), 7);
    EXPECT_TRUE(Header(12).empty());
    EXPECT_TRUE(m_interaction->ShownOf(TShownItem::What::Question).empty());
    ASSERT_FALSE(Stays(editor, 7, u"LASR"_s));
    ASSERT_FALSE(Stays(editor, 5, u"SELDEF"_s));
    Type(editor, 8, u"0"_s);
    Type(editor, 9, u"0"_s);

    ASSERT_TRUE(editor->FieldSearch(21, 2));
    auto *layout = WindowOf<TSelLayoMmo>(editor->LayoutWindow());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->Memo()->toPlainText(), u"//KOP\n\n//BODY\n\n//SLOT\n"_s);
    EXPECT_EQ(editor->LayoutWindow()->windowTitle(), u"LayOut voor Selectie:  Kwekers per plaats"_s);
    // Replacing the selection counts as an edit, so the memo is marked modified just as it is by
    // typing.
    layout->Memo()->selectAll();
    layout->Memo()->insertPlainText(u"//KOP\nKwekers\n//BODY\n//SLOT"_s);

    m_interaction->AddAnswers({ kChoiceFirst });
    editor->Save();
    const std::map<int, QString> header = Header(12);
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header.at(1), u"D"_s);
    EXPECT_EQ(header.at(2), Code(12));
    EXPECT_TRUE(header.at(3).trimmed().isEmpty());
    EXPECT_EQ(header.at(4).trimmed(), u"Kwekers per plaats"_s);
    EXPECT_EQ(header.at(5).trimmed(), u"SELDEF"_s);
    EXPECT_EQ(header.at(6).trimmed(), u"L"_s);
    EXPECT_EQ(header.at(7).trimmed(), u"LASR"_s);
    EXPECT_EQ(header.at(8).trimmed(), u"12.00"_s);
    EXPECT_EQ(header.at(9).trimmed(), u"6.00"_s);
    // The combined key of a header is the letter "D" followed by the code at its stored width.
    EXPECT_EQ(header.at(16).trimmed(), u"D"_s + Code(12));
    for (int field = 18; field <= 22; ++field)
        EXPECT_TRUE(header.at(field).trimmed().isEmpty()) << field;
    // Each line is stored with CR LF, the last one too, although the text put in the editor ended
    // without a line break.
    EXPECT_EQ(header.at(23), u"//KOP\r\nKwekers\r\n//BODY\r\n//SLOT\r\n"_s);
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);

    // Changed and saved again: the same record is overwritten.
    ASSERT_FALSE(Stays(editor, 2, u"12"_s));
    Type(editor, 4, u"Kwekers"_s);
    m_interaction->AddAnswers({ kChoiceFirst });
    editor->Save();
    // A single entry shows that the second save did not append another header. The empty part
    // between the bars is the header's blank line key.
    EXPECT_EQ(Records(12), QStringList { u"D||Kwekers"_s });
    EXPECT_EQ(Header(12).at(23), u"//KOP\r\nKwekers\r\n//BODY\r\n//SLOT\r\n"_s);
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
    // Two questions for three calls of Save: the one that stopped at the printer asked nothing.
    EXPECT_EQ(m_interaction->ShownOf(TShownItem::What::Question).size(), 2u);
}

TEST_F(SelectionDefinitionWindowTest, DeletingRemovesTheWholeDefinitionAndNoOther)
{
    // Both codes get the same set of records, one or more of each kind the test uses. What is left
    // of 17 then shows that the delete goes by the whole code, and what is left of 7 that no kind
    // is passed over.
    for (int code : { 7, 17 }) {
        AddHeader(code, u"Lijst"_s, u"L"_s);
        AddRecord(u'M', code, 1, { { kSelName, u"NAAM"_s }, { kSelOutputType, u"M"_s }, { kSelText, u"(x)"_s } });
        AddRecord(u'M', code, 2, { { kSelName, u"PLAATS"_s }, { kSelOutputType, u"M"_s }, { kSelText, u"(y)"_s } });
        AddRecord(u'K', code, 1, { { kSelName, u"NAAM"_s }, { kSelConnector, u"ALS"_s } });
        AddRecord(u'S', code, 1, { { kSelName, u"NAAM"_s } });
        AddRecord(u'X', code, 1, { { kSelName, u"gereserveerd"_s } });
    }
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(Stays(editor, 2, u"7"_s));
    m_interaction->AddAnswers({ kChoiceFirst });
    editor->Delete();
    EXPECT_TRUE(Records(7).isEmpty()) << Records(7).join(u", "_s).toStdString();
    EXPECT_EQ(Records(17),
        QStringList({ u"D||Lijst"_s, u"M|1|NAAM"_s, u"M|2|PLAATS"_s, u"K|1|NAAM"_s, u"S|1|NAAM"_s,
            u"X|1|gereserveerd"_s }));
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
    EXPECT_TRUE(editor->GetFieldText(2).trimmed().isEmpty());
}

// The label window opens only for labels, shows the caller's measures,
// completes them and copies them back on Ok; the definition window then
// counts as changed and stores them.
TEST_F(SelectionDefinitionWindowTest, TheLabelWindowCopiesItsMeasuresBackToTheDefinition)
{
    AddHeader(5, u"Etiketten"_s, u"L"_s);
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(Stays(editor, 2, u"5"_s));
    // The loaded output type is "L", so the click is turned down and no window is made. Typing "E"
    // below is enough to allow it; the change need not be saved first.
    EXPECT_FALSE(editor->FieldSearch(22, 2));
    EXPECT_EQ(editor->LabelWindow(), nullptr);

    Type(editor, 6, u"E"_s);
    // Put in without saving, so the 3.50 that the label window shows can only come from the
    // definition window's field and not from the record.
    editor->SetFieldText(12, u"   3.50"_s);
    ASSERT_TRUE(editor->FieldSearch(22, 2));
    QPointer<TAlgChldVen> window = editor->LabelWindow();
    auto *label = WindowOf<TSldfSubMut>(window);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Etiket Afmetingen"_s);
    EXPECT_EQ(label->SaveButton()->text(), u"Ok"_s);
    EXPECT_TRUE(label->SaveButton()->isVisibleTo(window));
    EXPECT_FALSE(label->DeleteButton()->isVisibleTo(window));
    EXPECT_EQ(label->Model().PositionCount(), 5);
    EXPECT_EQ(label->GetFieldText(12).trimmed(), u"3.50"_s);
    // A second click fronts the same window.
    ASSERT_TRUE(editor->FieldSearch(22, 2));
    EXPECT_EQ(editor->LabelWindow(), window.data());

    // Zero is completed to 25.40, 100.00 and 1 in fields 10, 11 and 13, while a blank field 14
    // becomes 0. Fields 11 and 13 are typed a second time to show that a given value is kept.
    const struct {
        int field;
        const char *typed;
        const char *shown;
    } cases[] = { { 10, "0", "25.40" }, { 11, "0", "100.00" }, { 11, "80", "80.00" }, { 13, "0", "1" },
        { 13, "3", "3" }, { 14, "", "0" }, { 12, "2", "2.00" } };
    for (const auto &c : cases) {
        Type(label, c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(label->GetFieldText(c.field).trimmed(), QString::fromUtf8(c.shown)) << c.field << " " << c.typed;
    }
    // The mark is cleared first, so a modified definition window afterwards is the work of the
    // label window's Ok.
    editor->Model().SetModified(false);
    label->Save();
    FlushEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(editor->Model().Modified());
    const char *shown[] = { "25.40", "80.00", "2.00", "3", "0" };
    for (int field = 10; field <= 14; ++field)
        EXPECT_EQ(editor->GetFieldText(field).trimmed(), QString::fromUtf8(shown[field - 10])) << field;

    m_interaction->AddAnswers({ kChoiceFirst });
    editor->Save();
    const std::map<int, QString> header = Header(5);
    ASSERT_FALSE(header.empty());
    for (int field = 10; field <= 14; ++field)
        EXPECT_EQ(header.at(field).trimmed(), QString::fromUtf8(shown[field - 10])) << field;
    EXPECT_EQ(header.at(6).trimmed(), u"E"_s);
}

TEST_F(SelectionDefinitionWindowTest, TheLinesBrowsesOpenWithTheirKindFieldsCaptionAndPlace)
{
    AddHeader(6, u"Kwekers"_s, u"L"_s);
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(Stays(editor, 2, u"6"_s));
    // The browse kinds do not follow the field numbers: field 19 is kind 1, 18 is kind 2 and 20 is
    // kind 3. The caption is the row's word followed by the definition's name.
    const struct {
        int field;
        int kind;
        const char *caption;
    } rows[] = { { 19, 1, "Regels Kwekers" }, { 18, 2, "Criteria Kwekers" }, { 20, 3, "Sortering Kwekers" } };
    for (const auto &row : rows) {
        m_browseCalls.clear();
        ASSERT_TRUE(editor->FieldSearch(row.field, 2)) << row.field;
        ASSERT_EQ(m_browseCalls.size(), 1u) << row.field;
        const TBrowseCall &call = m_browseCalls.front();
        EXPECT_EQ(call.kind, row.kind);
        EXPECT_EQ(call.caption, QString::fromUtf8(row.caption));
        // The list is indexed by field number, so entry 2 is the code and entry 5 the scanned
        // table.
        ASSERT_GE(call.fields.size(), 18);
        EXPECT_EQ(call.fields[2], Code(6));
        EXPECT_EQ(call.fields[5].trimmed(), u"DRKGEG"_s);
        // Beside the row's button, in the frame's client area.
        QWidget *button = editor->ItemButton(row.field);
        // The button's top right corner goes through screen coordinates into the viewport, because
        // that is where an MDI area places its windows.
        const QPoint right = m_main.viewport()->mapFromGlobal(button->mapToGlobal(QPoint(button->width(), 0)));
        EXPECT_EQ(call.topLeft, right);
        // While a browse of this window is open no second one opens.
        ASSERT_TRUE(editor->FieldSearch(18, 2));
        EXPECT_EQ(m_browseCalls.size(), 1u);
        // Deleting the browse frees the place for the next row; while it stands, even a click in
        // another row opens nothing.
        delete editor->LinesBrowse();
    }
    // A browse that could not open: the cursor stays in the row.
    editor->OpenLinesBrowse = [](QWidget *, QWidget *, const QStringList &, int, const QString &, QPoint) {
        return static_cast<TAlgChldVen *>(nullptr);
    };
    EXPECT_FALSE(editor->FieldSearch(18, 2));
}

// The layout editor gets the markers of the "M" lines ("name=definition",
// a gap as "leeg=()"), opens once and follows the definition loaded; its
// save writes the header through the definition window.
TEST_F(SelectionDefinitionWindowTest, TheLayoutEditorShowsTheDefinitionLinesAndFollowsTheDefinition)
{
    // A marker is filled with "~" to the length after "L:=". For 10, "@1" takes two places and
    // eight "~" follow, so two of the ten stored spaces remain before "x". For 6, "@3" needs four
    // "~" where two spaces were stored, so "z" moves two places to the right.
    AddHeader(3, u"Klanten"_s, u"L"_s, u"//KOP\r\n@1          x\r\n@3  z\r\n"_s);
    AddRecord(u'M', 3, 1,
        { { kSelName, u"naam"_s }, { kSelOutputType, u"M"_s }, { kSelText, u"PROGWAARDE,1  L:=10"_s },
            { kSelLineNumber, u"   1"_s } });
    // The marker number comes from the line number and not from the line key: this second line has
    // number 3. Number 2 is unused and gives the "leeg=()" entry, which keeps "plaats" in third
    // place.
    AddRecord(u'M', 3, 2,
        { { kSelName, u"plaats"_s }, { kSelOutputType, u"M"_s }, { kSelText, u"PROGWAARDE,2  L:=6"_s },
            { kSelLineNumber, u"   3"_s } });
    AddHeader(4, u"Leveranciers"_s, u"L"_s, u"@1 a\r\n"_s);
    AddRecord(u'M', 4, 1,
        { { kSelName, u"kort"_s }, { kSelOutputType, u"M"_s }, { kSelText, u"PROGWAARDE,1  L:=4"_s },
            { kSelLineNumber, u"   1"_s } });
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(Stays(editor, 2, u"3"_s));
    ASSERT_TRUE(editor->FieldSearch(21, 2));
    QPointer<TAlgChldVen> window = editor->LayoutWindow();
    auto *layout = WindowOf<TSelLayoMmo>(window);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(editor->DefinitionLines,
        QStringList({ u"naam=PROGWAARDE,1  L:=10"_s, u"leeg=()"_s, u"plaats=PROGWAARDE,2  L:=6"_s }));
    EXPECT_EQ(window->windowTitle(), u"LayOut voor Selectie:  Klanten"_s);
    EXPECT_EQ(layout->Memo()->toPlainText(), u"//KOP\n@1~~~~~~~~  x\n@3~~~~z"_s);
    ASSERT_TRUE(editor->FieldSearch(21, 2));
    EXPECT_EQ(editor->LayoutWindow(), window.data());

    ASSERT_FALSE(Stays(editor, 2, u"4"_s));
    EXPECT_EQ(window->windowTitle(), u"LayOut voor Selectie:  Leveranciers"_s);
    EXPECT_EQ(layout->Memo()->toPlainText(), u"@1~~a"_s);
    // Filling the markers changes the text shown but does not count as a change by the user.
    EXPECT_FALSE(layout->Modified());

    // The editor's own save writes the header with the text.
    layout->Memo()->selectAll();
    layout->Memo()->insertPlainText(u"@1~~b"_s);
    layout->StoreText();
    // The "~" fill is turned back into spaces on the way to the memo, so it never reaches the
    // file.
    EXPECT_EQ(Header(4).at(23), u"@1  b\r\n"_s);
    EXPECT_EQ(Header(4).at(4).trimmed(), u"Leveranciers"_s);
    EXPECT_EQ(Header(3).at(23), u"//KOP\r\n@1          x\r\n@3  z\r\n"_s);
}

// Closing takes a changed layout text and changed label measures over, so
// the close question covers them, and closes every window opened from it.
TEST_F(SelectionDefinitionWindowTest, ClosingTakesOverTheOpenWindowsAndClosesThem)
{
    AddHeader(8, u"Etiketten"_s, u"E"_s, u"oud\r\n"_s);
    TSelDefMut *editor = Open();
    ASSERT_NE(editor, nullptr);
    QPointer<TAlgChldVen> window = editor->Venster.data();
    ASSERT_FALSE(Stays(editor, 2, u"8"_s));
    ASSERT_TRUE(editor->FieldSearch(21, 2));
    ASSERT_TRUE(editor->FieldSearch(22, 2));
    ASSERT_TRUE(editor->FieldSearch(19, 2));
    QPointer<TAlgChldVen> layoutWindow = editor->LayoutWindow();
    QPointer<TAlgChldVen> labelWindow = editor->LabelWindow();
    QPointer<TAlgChldVen> browse = editor->LinesBrowse();
    auto *layout = WindowOf<TSelLayoMmo>(layoutWindow);
    auto *label = WindowOf<TSldfSubMut>(labelWindow);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_FALSE(browse.isNull());
    layout->Memo()->selectAll();
    layout->Memo()->insertPlainText(u"nieuw"_s);
    Type(label, 13, u"4"_s);
    // Neither change has reached the definition window yet. Closing must therefore collect them
    // before it decides whether there is something to ask.
    EXPECT_FALSE(editor->Model().Modified());

    // "Wijzigingen": save, and agreed with the data; the save keeps the
    // window, a second close ends it.
    m_interaction->AddAnswers({ kChoiceFirst, kChoiceFirst });
    window->close();
    FlushEvents();
    // The pointer is checked first because a window that has already closed would leave it null.
    if (window)
        window->close();
    FlushEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(layoutWindow.isNull());
    EXPECT_TRUE(labelWindow.isNull());
    EXPECT_TRUE(browse.isNull());
    const std::map<int, QString> header = Header(8);
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header.at(23), u"nieuw\r\n"_s);
    EXPECT_EQ(header.at(13).trimmed(), u"4"_s);
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
}

// The run window opens under the definition window's bottom bar, from the
// run mode's Ok and from the edit kinds' print step.
TEST_F(SelectionDefinitionWindowTest, TheRunWindowOpensUnderTheBottomBar)
{
    AddHeader(2, u"Printers"_s, u"L"_s, u"//BODY\r\n"_s);
    for (quint16 kind : { 5, 3 }) {
        TSelDefMut *editor = Open(kind);
        ASSERT_NE(editor, nullptr);
        // The window is set 500 or 300 down in the frame, so the run window can only match by
        // following the bar and not by a fixed place.
        editor->Venster->SetFrameGeometry(0, 100 * kind, editor->Venster->FrameGeometry().width(),
            editor->Venster->FrameGeometry().height());
        ASSERT_FALSE(Stays(editor, 2, u"2"_s));
        if (kind == 5)
            editor->Save();
        else
            editor->Print(QString(), 0);
        QPointer<TAlgChldVen> run = editor->RunWindow();
        ASSERT_FALSE(run.isNull()) << kind;
        ASSERT_NE(dynamic_cast<TSlctDruk *>(run->Werker), nullptr);
        QWidget *bar = editor->ButtonBar();
        // The lower edge of the bar in the frame's coordinates. Only the height is compared; the
        // left edge of the run window is left open.
        const int under = m_main.mapFromGlobal(bar->mapToGlobal(QPoint(0, bar->height()))).y();
        EXPECT_EQ(m_main.mapFromGlobal(run->frameGeometry().topLeft()).y(), under) << kind;
        delete run.data();
    }
}

} // namespace
