// Storing the rows of a definition's lines browse: renumbering in row order,
// the records of removed rows blanked, incomplete rows dropped, and the
// definition lines recognised as database fields by the dictionary.

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/selection_lines.h"
#include "apps/kalvor32/tests/selection_test_support.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

class SelectionLinesTest : public selection_test::SelectionTablesTest {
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

    static TStrList Row(std::initializer_list<std::pair<int, QString>> fields)
    {
        TStrList row;
        for (const auto &[field, text] : fields)
            row.Put(field, text);
        return row;
    }
    static TStrList Criterion(const QString &connector, int line, const QString &op, const QString &value)
    {
        return Row({ { kSelConnector, connector }, { kSelLineNumber, line > 0 ? QString::number(line) : QString() },
            { kSelOperator, op }, { kSelText, value } });
    }

    // "key:line:field" per record of a kind and code, in line-key order;
    // field is the value (K), the definition (M).
    QStringList Stored(QChar kind, int field)
    {
        QStringList stored;
        m_seldef->SetIndexNr(1);
        const std::array<QString, 2> key { QString(kind), SelectionCode(*m_seldef, u"3"_s) };
        m_seldef->FindKeyValues(key);
        for (; !m_seldef->Eof() && m_seldef->GetFieldText(kSelKind) == QString(kind)
             && m_seldef->GetFieldText(kSelCode).trimmed() == u"3"_s;
             m_seldef->Next())
            stored << u"%1:%2:%3"_s.arg(m_seldef->GetFieldText(kSelLineKey).trimmed(),
                m_seldef->GetFieldText(kSelLineNumber).trimmed(), m_seldef->GetFieldText(field).trimmed());
        return stored;
    }
    int NonBlankRecords()
    {
        int count = 0;
        m_seldef->SetIndexNr(0);
        for (m_seldef->First(); !m_seldef->Eof(); m_seldef->Next())
            count += m_seldef->GetFieldText(kSelKind).trimmed().isEmpty() ? 0 : 1;
        return count;
    }

    std::unique_ptr<TDbfTb> m_seldef;
};

TEST_F(SelectionLinesTest, RemovingAMiddleCriterionRenumbersAndBlanksTheOldLastRecord)
{
    const std::vector<TStrList> four { Criterion(u"ALS"_s, 1, u"="_s, u"A"_s), Criterion(u"EN"_s, 2, u"="_s, u"B"_s),
        Criterion(u"OF"_s, 3, u"="_s, u"C"_s), Criterion(u"EN"_s, 4, u"="_s, u"D"_s) };
    EXPECT_EQ(SaveSelectionRows(*m_seldef, u'K', u"3"_s, four), 4);
    EXPECT_EQ(Stored(u'K', kSelText), (QStringList { u"1:1:A"_s, u"2:2:B"_s, u"3:3:C"_s, u"4:4:D"_s }));
    // B removed; a row without operator and one without line number are
    // not stored either.
    const std::vector<TStrList> rest { four[0], Criterion(u"EN"_s, 5, QString(), u"X"_s), four[2],
        Criterion(u"OF"_s, 0, u"="_s, u"Y"_s), four[3] };
    EXPECT_EQ(SaveSelectionRows(*m_seldef, u'K', u"3"_s, rest), 3);
    EXPECT_EQ(Stored(u'K', kSelText), (QStringList { u"1:1:A"_s, u"2:3:C"_s, u"3:4:D"_s }));
    EXPECT_EQ(NonBlankRecords(), 3);
    // Field 16 finds them as criteria of code 3.
    ASSERT_TRUE(FirstSelectionLine(*m_seldef, u'K', u"3"_s));
    EXPECT_EQ(m_seldef->GetFieldText(kSelCombinedKey), SelectionCombinedKey(*m_seldef, u'K', u"3"_s));
}

TEST_F(SelectionLinesTest, DefinitionLinesKnownToTheDictionaryBecomeDatabaseFields)
{
    const std::vector<TStrList> rows {
        Row({ { kSelLineNumber, u"1"_s }, { kSelName, u"Printer"_s }, { kSelText, u"dbveld,DRKGEG,2"_s } }),
        Row({ { kSelLineNumber, u"2"_s }, { kSelName, u"Titel"_s }, { kSelText, u"(Lijst der printers)"_s } }),
        // The second row with number 1 is not stored.
        Row({ { kSelLineNumber, u"1"_s }, { kSelName, u"Dubbel"_s }, { kSelText, u"(x)"_s } }),
        // A field the dictionary does not know: an "M" line, no table.
        Row({ { kSelLineNumber, u"4"_s }, { kSelName, u"Onbekend"_s }, { kSelText, u"DBVELD,DRKGEG,99"_s } }),
        Row({ { kSelLineNumber, u"5"_s }, { kSelName, QString() }, { kSelText, u"(zonder naam)"_s } }),
    };
    EXPECT_EQ(SaveSelectionRows(*m_seldef, u'M', u"3"_s, rows), 3);
    EXPECT_EQ(Stored(u'M', kSelText),
        (QStringList { u"1:1:DBVELD,DRKGEG,2"_s, u"2:2:(Lijst der printers)"_s, u"3:4:DBVELD,DRKGEG,99"_s }));
    EXPECT_EQ(Stored(u'M', kSelOutputType), (QStringList { u"1:1:V"_s, u"2:2:M"_s, u"3:4:M"_s }));
    EXPECT_EQ(Stored(u'M', kSelTable), (QStringList { u"1:1:DRKGEG"_s, u"2:2:"_s, u"3:4:"_s }));
    EXPECT_EQ(Stored(u'M', kSelFieldNumber), (QStringList { u"1:1:2"_s, u"2:2:"_s, u"3:4:"_s }));
    // The database-field line is found on the combined key.
    QStringList fieldLines;
    for (bool on = FirstDatabaseFieldLine(*m_seldef, u"3"_s); on;
         m_seldef->Next(), on = OnDatabaseFieldLine(*m_seldef, u"3"_s))
        fieldLines << m_seldef->GetFieldText(kSelName).trimmed();
    EXPECT_EQ(fieldLines, QStringList { u"Printer"_s });
}

} // namespace
