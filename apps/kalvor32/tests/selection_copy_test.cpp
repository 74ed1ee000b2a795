// Copying a selection definition from another directory's SELDEF: new and
// existing target codes, surplus lines removed, the replace question, a
// foreign file name, tables of different widths, and a failure midway that
// leaves the target's definition as it was.

#include "apps/kalvor32/selection_copy.h"
#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/tests/selection_test_support.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/scripted_interaction.h"
#include "core/tables/table_messages.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Fixture with two open SELDEF tables, the target in the data directory and the source in a
// directory of its own. A test fills them through Add, queues the answers to expected questions,
// calls CopySelectionDefinition with the source's path and two codes, and reads the result back
// through Records. The copy is not handed m_target, so the checks see what it wrote to the file.
class SelectionCopyTest : public selection_test::SelectionTablesTest {
protected:
    void SetUp() override
    {
        SelectionTablesTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function; without this check
        // the set-up would go on without its tables.
        if (HasFatalFailure())
            return;
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        m_target = MakeAndOpen(u"SELDEF"_s);
        // The closing slash matters: MakeIn and SourcePath append the file name directly.
        m_otherDir = m_dir.Root() + u"/elders/"_s;
        QDir().mkpath(m_otherDir);
        m_source = MakeIn(m_otherDir, Definition());
    }
    void TearDown() override
    {
        // Members would otherwise live until the fixture's destructor, which runs after TearDown,
        // so the tables are closed here, before the base class tears down.
        m_source.reset();
        m_target.reset();
        m_interaction.reset();
        SelectionTablesTest::TearDown();
    }

    static plonix::dbase::TableDefinition Definition()
    {
        plonix::dbase::TableDefinition definition;
        FieldDefsFromDictionary(u"SELDEF"_s, definition.fields);
        IndexDefsFromDictionary(u"SELDEF"_s, definition.indexes);
        return definition;
    }
    // Creates the file on disk and opens it as a table of its own, on index 1. The definition is a
    // parameter so that a test can make a source with fewer fields.
    std::unique_ptr<TDbfTb> MakeIn(const QString &directory, const plonix::dbase::TableDefinition &definition)
    {
        plonix::dbase::DbfTable::Create(directory + u"SELDEF.DBF"_s, definition, true);
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(directory);
        table->SetTableName(u"SELDEF.DBF"_s);
        table->Open();
        table->SetIndexNr(1);
        return table;
    }

    // Appends one record the way the copy expects to find it, with code and line key padded to
    // their fields. A lineKey of 0 leaves that field blank, as for a header.
    static void Add(TDbfTb &t, char kind, int code, int lineKey, const QString &name, const QString &extra = {})
    {
        t.Append();
        t.SetFieldText(kSelKind, QString(QLatin1Char(kind)));
        t.SetFieldText(kSelCode, SelectionCode(t, QString::number(code)));
        if (lineKey > 0)
            t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, lineKey));
        t.SetFieldText(kSelName, name);
        // The combined key of an "M" line starts with "V", not with its kind: an "M" line of code
        // 9 gets "V" and the padded 9. Other kinds use their own letter.
        t.SetFieldText(
            kSelCombinedKey, SelectionCombinedKey(t, QLatin1Char(kind == 'M' ? 'V' : kind), QString::number(code)));
        // A table cut to 17 fields has no layout memo, so the field may be set only when the table
        // reaches that far.
        if (t.FieldCount() >= kSelLayout)
            t.SetFieldText(kSelLayout, extra);
        t.Post();
    }

    // Every non-blank record of a code: "kind key name [combined key]".
    static QStringList Records(TDbfTb &t, int code)
    {
        QStringList lines;
        const QString padded = SelectionCode(t, QString::number(code));
        // Index 1 runs on kind, code and line key, so the list comes out as D, K, M, S, X with
        // rising keys, whatever the order of appending.
        t.SetIndexNr(1);
        for (t.First(); !t.Eof(); t.Next()) {
            // Removing a line blanks its kind and leaves the record in the file; such records do
            // not count.
            if (t.GetFieldPadded(kSelCode) != padded || IsBlankKind(t))
                continue;
            lines.append(t.GetFieldText(kSelKind).trimmed() + u' ' + t.GetFieldText(kSelLineKey).trimmed() + u' '
                + t.GetFieldText(kSelName).trimmed() + u" [" + CombinedKeyShown(t) + u']');
        }
        return lines;
    }
    // Field 16 with the padding of the code shown as "_": the letter must
    // stand straight before the right-aligned code.
    static QString CombinedKeyShown(const TDbfTb &t)
    {
        // Shows letter, code and total length. With a code field 4 wide, "K  12" gives "K/12/5"; a
        // letter placed after the padding, "  K12", would give length 3 and fail against Width.
        const QString key = t.GetFieldText(kSelCombinedKey).trimmed();
        return key.left(1) + u'/' + key.mid(1).trimmed() + u'/' + QString::number(key.size());
    }
    static bool IsBlankKind(const TDbfTb &t) { return t.GetFieldText(kSelKind).trimmed().isEmpty(); }

    // The width of the combined key: the letter and the padded code.
    QString Width() const { return QString::number(1 + m_target->FieldSize(kSelCode)); }
    QString SourcePath() const { return m_otherDir + u"SELDEF.DBF"_s; }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    // Source 5: a header, two criteria, one line, one sort key.
    void FillSource()
    {
        Add(*m_source, 'D', 5, 0, u"Bron"_s, u"//KOP\n@1"_s);
        Add(*m_source, 'K', 5, 1, u"K1 bron"_s);
        Add(*m_source, 'K', 5, 2, u"K2 bron"_s);
        Add(*m_source, 'M', 5, 1, u"M1 bron"_s);
        Add(*m_source, 'S', 5, 1, u"S1 bron"_s);
    }
    // Target 9: a header, three criteria, two lines and an "X" line.
    void FillTarget()
    {
        // Seven records for code 9, and one header of code 8 that has to survive whatever happens
        // to 9.
        Add(*m_target, 'D', 9, 0, u"Oud"_s);
        Add(*m_target, 'K', 9, 1, u"K1 oud"_s);
        Add(*m_target, 'K', 9, 2, u"K2 oud"_s);
        Add(*m_target, 'K', 9, 3, u"K3 oud"_s);
        Add(*m_target, 'M', 9, 1, u"M1 oud"_s);
        Add(*m_target, 'M', 9, 2, u"M2 oud"_s);
        Add(*m_target, 'X', 9, 1, u"X1 oud"_s);
        Add(*m_target, 'D', 8, 0, u"Andere"_s);
    }

    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    std::unique_ptr<TDbfTb> m_target;
    std::unique_ptr<TDbfTb> m_source;
    QString m_otherDir;
};

// The last character steps through digits, capitals and small letters; a blank becomes "0" and a
// character between the ranges, such as ":", moves on to "A". A "z" falls back to "0" and carries:
// " 1z" becomes " 20", " zz" becomes "000". "zzz" has no successor and stays as it is.
TEST(SelectionKeySuccessorTest, RaisesFromTheEnd)
{
    const struct {
        const char *key, *next;
    } cases[] = { { "  1", "  2" }, { "  9", "  A" }, { "  Z", "  a" }, { "  y", "  z" }, { " 1z", " 20" },
        { "   ", "  0" }, { " zz", "000" }, { "zzz", "zzz" }, { " :", " A" } };
    for (const auto &c : cases)
        EXPECT_EQ(SelectionKeySuccessor(QString::fromLatin1(c.key)), QString::fromLatin1(c.next)) << c.key;
}

TEST_F(SelectionCopyTest, NewCodeGetsEveryRecordWithItsCombinedKey)
{
    FillSource();
    FillTarget();
    // The blanks around the path and before the codes are deliberate: both must be trimmed, and
    // the message below shows the bare codes.
    EXPECT_TRUE(CopySelectionDefinition(u"  "_s + SourcePath() + u" "_s, u"   5"_s, u"  12"_s));
    EXPECT_EQ(Records(*m_target, 12),
        QStringList({ u"D  Bron [D/12/"_s + Width() + u"]"_s, u"K 1 K1 bron [K/12/"_s + Width() + u"]"_s,
            u"K 2 K2 bron [K/12/"_s + Width() + u"]"_s, u"M 1 M1 bron [V/12/"_s + Width() + u"]"_s,
            u"S 1 S1 bron [S/12/"_s + Width() + u"]"_s }));
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Selectiedefinitie  5  is Gekopieerd naar  12"_s));
    // The memo came along.
    ASSERT_TRUE(FindSelectionHeader(*m_target, u"12"_s));
    EXPECT_EQ(m_target->GetFieldText(kSelLayout), u"//KOP\n@1"_s);
    // The other definitions are untouched.
    EXPECT_EQ(Records(*m_target, 9).size(), 7);
}

TEST_F(SelectionCopyTest, ReplacingRemovesSurplusLinesAndKindsTheSourceLacks)
{
    FillSource();
    FillTarget();
    // The answer is queued before the call, because the question comes up during it. The second
    // choice replaces, the first declines.
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(CopySelectionDefinition(SourcePath(), u"5"_s, u"9"_s));
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question,
        u"Bestaande Selectiedefinitie  "_s + SelectionCode(*m_target, u"9"_s) + u"  Vervangen ?"_s);
    // Seven records become five: K3, M2 and the "X" line have no counterpart in the source and
    // must go.
    EXPECT_EQ(Records(*m_target, 9),
        QStringList({ u"D  Bron [D/9/"_s + Width() + u"]"_s, u"K 1 K1 bron [K/9/"_s + Width() + u"]"_s,
            u"K 2 K2 bron [K/9/"_s + Width() + u"]"_s, u"M 1 M1 bron [V/9/"_s + Width() + u"]"_s,
            u"S 1 S1 bron [S/9/"_s + Width() + u"]"_s }));
    EXPECT_EQ(Records(*m_target, 8), QStringList({ u"D  Andere [D/8/"_s + Width() + u"]"_s }));
}

TEST_F(SelectionCopyTest, DecliningTheReplaceChangesNothing)
{
    FillSource();
    FillTarget();
    const QStringList before = Records(*m_target, 9);
    Shown().AddAnswers({ kChoiceFirst });
    // True does not mean that something was copied: declining, a foreign file and a failed copy
    // return it too. In these tests only an unknown source code gives false.
    EXPECT_TRUE(CopySelectionDefinition(SourcePath(), u"5"_s, u"9"_s));
    EXPECT_EQ(Records(*m_target, 9), before);
}

TEST_F(SelectionCopyTest, UnknownDefinitionsAndForeignFiles)
{
    FillSource();
    FillTarget();
    EXPECT_FALSE(CopySelectionDefinition(SourcePath(), u"  6"_s, u"9"_s));
    EXPECT_EQ(Shown().MessageTexts(), QStringList({ u"Selectiedefinitie  6  Niet Gevonden"_s }));
    // Empties the record of shown items, so that the check after the next call sees that call
    // alone.
    Shown().Clear();
    // A file that is not the selection table: nothing, silently.
    EXPECT_TRUE(CopySelectionDefinition(m_otherDir + u"FORMLR.DBF"_s, u"5"_s, u"12"_s));
    EXPECT_TRUE(Shown().Shown().empty());
    EXPECT_TRUE(Records(*m_target, 12).isEmpty());
    // A directory without the file: the table layer's message.
    QStringList tableMessages;
    // The handler holds a reference to a local list, so it is taken off again before the ASSERT
    // below, which can leave the function early.
    SetTableMessageHandler([&tableMessages](const TableMessage &message) { tableMessages.append(message.text); });
    // The lower-case name is still taken for the selection table; the message shows it in
    // capitals.
    EXPECT_TRUE(CopySelectionDefinition(m_dir.Root() + u"/leeg/seldef.dbf"_s, u"5"_s, u"12"_s));
    SetTableMessageHandler({});
    ASSERT_EQ(tableMessages.size(), 1);
    EXPECT_TRUE(tableMessages.at(0).endsWith(u"SELDEF.DBF Niet Gevonden !"_s));
    EXPECT_TRUE(Records(*m_target, 12).isEmpty());
}

TEST_F(SelectionCopyTest, OnlyTheFieldsBothTablesHaveAreCopied)
{
    // An older source without the layout memo and the fields after 17.
    plonix::dbase::TableDefinition narrow = Definition();
    narrow.fields.resize(17);
    // The wide source is closed before its file is removed and made anew with 17 fields.
    m_source.reset();
    QFile::remove(SourcePath());
    m_source = MakeIn(m_otherDir, narrow);
    Add(*m_source, 'D', 5, 0, u"Smal"_s);
    Add(*m_target, 'D', 5, 0, u"Breed"_s, u"blijft"_s);
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(CopySelectionDefinition(SourcePath(), u"5"_s, u"5"_s));
    ASSERT_TRUE(FindSelectionHeader(*m_target, u"5"_s));
    EXPECT_EQ(m_target->GetFieldText(kSelName).trimmed(), u"Smal"_s);
    // The source has no layout field, so the target's own memo stays although its header was
    // replaced.
    EXPECT_EQ(m_target->GetFieldText(kSelLayout), u"blijft"_s);
}

TEST_F(SelectionCopyTest, AFailureMidwayPutsTheTargetsRecordsBack)
{
    FillSource();
    FillTarget();
    const QStringList before = Records(*m_target, 9);
    // Another workstation keeps the target's second criterion locked: the
    // header and the first criterion are written before the copy fails.
    TDbfTb other;
    other.SetDatabaseName(DataDirectory);
    other.SetTableName(u"SELDEF.DBF"_s);
    other.Open();
    other.SetIndexNr(1);
    for (other.First(); !other.Eof(); other.Next()) {
        if (other.GetFieldText(kSelName).trimmed() == u"K2 oud"_s)
            break;
    }
    ASSERT_FALSE(other.Eof());
    // Editing through this second handle holds the record's lock until Cancel, which therefore
    // comes only after the copy has returned and drops the edit unwritten.
    other.Edit();
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(CopySelectionDefinition(SourcePath(), u"5"_s, u"9"_s));
    other.Cancel();
    const auto boxes = Shown().ShownOf(TShownItem::What::OkBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Kopieëren Selectiedefinitie Niet gelukt"_s);
    // Equal lists mean that the header and first criterion, already overwritten, got their old
    // names and keys back, and that no line was lost or added.
    EXPECT_EQ(Records(*m_target, 9), before);
    EXPECT_FALSE(Shown().MessageTexts().contains(u"Selectiedefinitie  5  is Gekopieerd naar  9"_s));
}

} // namespace
