// The selection definitions table: its layout in the default dictionary, the
// header and line searches by code, the database-field lines on the combined
// key, and the removal of a whole definition.

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/tests/selection_test_support.h"

#include <QStringList>

#include <map>

using namespace Qt::StringLiterals;

namespace {

class SelectionDefinitionTest : public selection_test::SelectionTablesTest {
protected:
    void SetUp() override
    {
        SelectionTablesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_seldef = MakeAndOpen(u"SELDEF"_s);
    }
    void TearDown() override
    {
        m_seldef.reset();
        SelectionTablesTest::TearDown();
    }

    // One record as the editors write it: code right-aligned, line key and
    // line number right-aligned, field 16 the letter and the code.
    void Add(QChar kind, int code, int lineKey, int lineNumber, QChar lineKind = QChar(), const QString &name = {})
    {
        TDbfTb &t = *m_seldef;
        t.Append();
        t.SetFieldText(kSelKind, QString(kind));
        t.SetFieldText(kSelCode, SelectionCode(t, QString::number(code)));
        if (lineKey > 0)
            t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, lineKey));
        if (lineNumber > 0)
            t.SetFieldText(kSelLineNumber, SelectionLineText(t, kSelLineNumber, lineNumber));
        const QChar letter = kind == QLatin1Char('M') ? lineKind : kind;
        if (kind == QLatin1Char('M'))
            t.SetFieldText(kSelOutputType, QString(lineKind));
        t.SetFieldText(kSelCombinedKey, SelectionCombinedKey(t, letter, QString::number(code)));
        t.SetFieldText(kSelName, name);
        t.Post();
    }

    // The names (field 4) of the lines of a kind, in the order read.
    QStringList Lines(QChar kind, const QString &code)
    {
        QStringList names;
        for (bool on = FirstSelectionLine(*m_seldef, kind, code); on; m_seldef->Next(),
                  on = OnSelectionLine(*m_seldef, kind, code))
            names.append(m_seldef->GetFieldText(kSelName).trimmed());
        return names;
    }

    QStringList FieldLines(const QString &code)
    {
        QStringList names;
        for (bool on = FirstDatabaseFieldLine(*m_seldef, code); on; m_seldef->Next(),
                  on = OnDatabaseFieldLine(*m_seldef, code))
            names.append(m_seldef->GetFieldText(kSelName).trimmed());
        return names;
    }

    // Non-blank records per code, all kinds together.
    std::map<QString, int> RecordsPerCode()
    {
        std::map<QString, int> counts;
        m_seldef->SetIndexNr(0);
        for (m_seldef->First(); !m_seldef->Eof(); m_seldef->Next()) {
            if (!m_seldef->GetFieldText(kSelKind).trimmed().isEmpty())
                ++counts[m_seldef->GetFieldText(kSelCode).trimmed()];
        }
        m_seldef->SetIndexNr(1);
        return counts;
    }

    // Definitions 7, 17 and 70, written out of order. 7 has database-field
    // lines and other lines whose line keys run against their numbers; 70
    // has only other lines.
    void AddThreeDefinitions()
    {
        const QChar D(u'D'), M(u'M'), K(u'K'), S(u'S'), X(u'X'), V(u'V');
        Add(M, 17, 1, 1, V, u"B17"_s);
        Add(K, 7, 2, 3, {}, u"K2"_s);
        Add(M, 7, 3, 2, M, u"TITEL"_s);
        Add(D, 70, 0, 0, {}, u"Zeventig"_s);
        Add(M, 7, 1, 10, V, u"NAAM"_s);
        Add(S, 7, 1, 10, {}, u"S1"_s);
        Add(D, 7, 0, 0, {}, u"Zeven"_s);
        Add(M, 70, 1, 1, M, u"KOP70"_s);
        Add(K, 7, 1, 10, {}, u"K1"_s);
        Add(M, 7, 2, 3, V, u"PLAATS"_s);
        Add(X, 7, 1, 0, {}, u"X1"_s);
        Add(D, 17, 0, 0, {}, u"Zeventien"_s);
        Add(K, 17, 1, 1, {}, u"K17"_s);
    }

    std::unique_ptr<TDbfTb> m_seldef;
};

TEST_F(SelectionDefinitionTest, DictionaryGivesTheLayoutTheToolReliesOn)
{
    std::vector<plonix::dbase::FieldDefinition> fields;
    ASSERT_TRUE(FieldDefsFromDictionary(u"SELDEF"_s, fields));
    ASSERT_GE(int(fields.size()), kSelDefMinFields);
    EXPECT_EQ(fields[kSelKind - 1].length, 1);
    EXPECT_EQ(fields[kSelCombinedKey - 1].length, fields[kSelKind - 1].length + fields[kSelCode - 1].length);
    EXPECT_EQ(fields[kSelLineNumber - 1].length, fields[kSelLineKey - 1].length);
    EXPECT_EQ(fields[kSelLayout - 1].type, 'M');
    // Header and criterion share fields 8 to 12: text, wide enough for both.
    EXPECT_GE(fields[kSelConnector - 1].length, 5);   // "12.00", "ALS"
    EXPECT_GE(fields[kSelLabelHeight - 1].length, 6); // "100.00"
    for (int n = 1; n <= 17; ++n)
        EXPECT_EQ(fields[std::size_t(n - 1)].type, 'C') << n;

    // The programs select the indexes by number.
    const QStringList expressions { u"SLSOORT+SLCODE+SLVOLGNR"_s, u"SLSLEUTEL+SLREGELNR"_s,
        u"SLSOORT+SLCODE+SLREGELNR"_s };
    ASSERT_GE(m_seldef->IndexCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        m_seldef->SetIndexNr(i);
        EXPECT_EQ(m_seldef->IndexExpression(), expressions[i - 1]) << i;
    }
}

TEST_F(SelectionDefinitionTest, HeaderAndLinesAreFoundByTheRightAlignedCode)
{
    AddThreeDefinitions();

    const struct {
        const char *typed;
        bool found;
        const char *description;
    } headers[] = { { "7", true, "Zeven" }, { " 7 ", true, "Zeven" }, { "17", true, "Zeventien" },
        { "70", true, "Zeventig" }, { "1", false, "" }, { "8", false, "" } };
    for (const auto &h : headers) {
        const bool found = FindSelectionHeader(*m_seldef, QString::fromLatin1(h.typed));
        EXPECT_EQ(found, h.found) << h.typed;
        if (found) {
            EXPECT_EQ(m_seldef->GetFieldText(kSelName).trimmed(), QString::fromUtf8(h.description)) << h.typed;
        }
    }

    // Criteria in line-key order, definition lines in line-number order.
    EXPECT_EQ(Lines(u'K', u"7"_s), QStringList({ u"K1"_s, u"K2"_s }));
    EXPECT_EQ(Lines(u'M', u"7"_s), QStringList({ u"TITEL"_s, u"PLAATS"_s, u"NAAM"_s }));
    EXPECT_EQ(Lines(u'S', u"7"_s), QStringList({ u"S1"_s }));
    EXPECT_EQ(Lines(u'X', u"7"_s), QStringList({ u"X1"_s }));
    EXPECT_EQ(Lines(u'K', u"17"_s), QStringList({ u"K17"_s }));
    EXPECT_TRUE(Lines(u'S', u"70"_s).isEmpty());

    // The database-field lines of 7 are not mixed with those of 17 or 70.
    EXPECT_EQ(FieldLines(u"7"_s), QStringList({ u"PLAATS"_s, u"NAAM"_s }));
    EXPECT_EQ(FieldLines(u"17"_s), QStringList({ u"B17"_s }));
    EXPECT_TRUE(FieldLines(u"70"_s).isEmpty());
}

TEST_F(SelectionDefinitionTest, RemovalBlanksEveryKindOfOneCodeOnly)
{
    AddThreeDefinitions();
    ASSERT_EQ(RecordsPerCode(), (std::map<QString, int> { { u"7"_s, 8 }, { u"17"_s, 3 }, { u"70"_s, 2 } }));

    EXPECT_FALSE(RemoveSelectionDefinition(*m_seldef, u"  "_s));
    EXPECT_EQ(RecordsPerCode().size(), 3u);

    EXPECT_TRUE(RemoveSelectionDefinition(*m_seldef, u" 7"_s));
    EXPECT_EQ(RecordsPerCode(), (std::map<QString, int> { { u"17"_s, 3 }, { u"70"_s, 2 } }));
    EXPECT_FALSE(FindSelectionHeader(*m_seldef, u"7"_s));
    for (const char16_t kind : { u'M', u'K', u'S', u'X' })
        EXPECT_TRUE(Lines(QChar(kind), u"7"_s).isEmpty());
    EXPECT_TRUE(FieldLines(u"7"_s).isEmpty());
    EXPECT_TRUE(FindSelectionHeader(*m_seldef, u"17"_s));
    EXPECT_EQ(FieldLines(u"17"_s), QStringList({ u"B17"_s }));

    // The lines alone: the header stays.
    EXPECT_FALSE(RemoveSelectionLines(*m_seldef, QString()));
    EXPECT_TRUE(RemoveSelectionLines(*m_seldef, u"17"_s));
    EXPECT_EQ(RecordsPerCode(), (std::map<QString, int> { { u"17"_s, 1 }, { u"70"_s, 2 } }));
    EXPECT_TRUE(FindSelectionHeader(*m_seldef, u"17"_s));
}

// Line n of the definition lines defines marker n as "name=definition": a
// number left out is an empty marker, a number met again, zero or one no
// reference can name adds nothing, and another code's lines stay out.
TEST_F(SelectionDefinitionTest, TheLayoutMarkersComeFromTheLinesInNumberOrder)
{
    const struct {
        int code;
        int number;
        const char *name;
        const char *text;
    } lines[] = { { 9, 3, "PLAATS", "DBVELD,KWEKER,4    " }, { 9, 1, "NAAM", "DBVELD,KWEKER,2" },
        { 9, 3, "DUBBEL", "(x)" }, { 9, 0, "NUL", "(y)" }, { 19, 2, "ANDER", "(z)" }, { 9, 5, "TITEL", "(Kwekers)" },
        { 9, 1000, "TE VER", "(w)" } };
    int key = 0;
    for (const auto &line : lines) {
        Add(u'M', line.code, ++key, line.number, u'M', QString::fromUtf8(line.name));
        m_seldef->Edit();
        m_seldef->SetFieldText(kSelText, QString::fromUtf8(line.text));
        m_seldef->Post();
    }
    EXPECT_EQ(SelectionDefinitionLines(*m_seldef, u"9"_s),
        QStringList({ u"NAAM=DBVELD,KWEKER,2"_s, u"leeg=()"_s, u"PLAATS=DBVELD,KWEKER,4"_s, u"leeg=()"_s,
            u"TITEL=(Kwekers)"_s }));
    EXPECT_EQ(SelectionDefinitionLines(*m_seldef, u"19"_s), QStringList({ u"leeg=()"_s, u"ANDER=(z)"_s }));
    EXPECT_TRUE(SelectionDefinitionLines(*m_seldef, u"29"_s).isEmpty());
}

} // namespace
