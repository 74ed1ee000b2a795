// The Decorum sales-data file of one order: its records, the status of the
// reported lines, deletions and the counter.

#include "edi/decorum_file.h"

#include "edi/tests/flowav_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs TEdiDecorum against tables filled anew for each test and checks both the bytes it leaves in
// the send folder and the status the order lines get in field 54 of ORDREG. SetUp lays down order
// 123 with one line that can be reported, and order 124 for another buyer. Tests add lines and
// characteristics, call Write and then read back the file and the statuses. Write makes a new
// writer each time, so what one call passes to the next has to be stored outside the writer.
class DecorumFileTest : public flowav_test::WriterTableTest {
protected:
    void SetUp() override
    {
        // Goes first, because the rows below need m_send and Add, which come from the base.
        flowav_test::WriterTableTest::SetUp();
        // Field 54 comes out as the second value of the 1001 record; field 55 points to RELATIE
        // 900, whose address fills record 1 and the recipient line.
        Add(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Test"_s}, {17, m_send}, {54, u"LIC77"_s}, {55, u"900"_s}});
        Add(u"RELATIE"_s, {{1, u"   100"_s}, {3, u"Bloemen BV"_s}, {35, u"J"_s}, {36, u"8712345000011"_s}});
        Add(u"RELATIE"_s, {{1, u"   200"_s}, {3, u"Gewone koper"_s}, {35, u"N"_s}});
        // The comma in the name is there on purpose: unchanged it would split record 1, so the
        // file must show "Decorum- Partner".
        Add(u"RELATIE"_s, {{1, u"   900"_s},
                           {3, u"Decorum, Partner"_s},
                           {4, u"Dorpsstraat 1"_s},
                           {5, u"2665 AB"_s},
                           {6, u"Bleiswijk"_s},
                           {12, u"decorum@partner.nl"_s}});
        // Order numbers are stored right-aligned in six places, while the tests ask for plain
        // "123". The date 11-03-26 must come out as 11/03/2026.
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"   123"_s}, {4, u"   100"_s}, {19, u"11-03-26"_s}, {35, u"001"_s}});
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"   124"_s}, {4, u"   200"_s}, {19, u"11-03-26"_s}});
        Add(u"PROD"_s, {{1, u"     42"_s}, {2, u"   123"_s}});
        for (const auto &[code, position] : {std::pair{"S20", " 1"}, {"S21", " 2"}, {"S22", " 3"}, {"S23", " 4"}})
            Add(u"VBNSCD"_s, {{1, u"   123"_s}, {2, QString::fromUtf8(code)}, {4, QString::fromUtf8(position)}});
        // 10 packages of 50 pieces, reported as 500. Field 53 holds D here and J in other tests;
        // both are reported, N is not.
        AddLine(u"  1"_s, u"Rozen, rood; 'A'"_s, u"10"_s, u"50"_s, u"D"_s);
        AddSort(u"  1"_s, u"S20"_s, u"040"_s);
        AddSort(u"  1"_s, u"S22"_s, u"012"_s);
    }

    // Packages come before pieces here, though they go to fields 12 and 11. The order key is the
    // company and the six-place number, so mid(3) of "001   123" gives "   123".
    void AddLine(const QString &line, const QString &description, const QString &packages, const QString &pieces,
                 const QString &decorum, const QString &delivered = u"L"_s, const QString &order = u"001   123"_s)
    {
        Add(u"ORDREG"_s, {{1, order},
                          {2, order.mid(3)},
                          {3, line},
                          {6, u"      42"_s},
                          {8, u"REF-1"_s},
                          {9, description},
                          {10, u"551"_s},
                          {11, pieces},
                          {12, packages},
                          {15, u"0.35"_s},
                          {41, delivered},
                          {53, decorum}});
    }
    // Tied to order 123: a line added for another order gets no characteristics from this.
    void AddSort(const QString &line, const QString &code, const QString &value)
    {
        Add(u"ORDSORT"_s, {{1, u"001   123"_s}, {2, u"   123"_s}, {3, line}, {4, code}, {5, value}});
    }

    // Writes the order's file; the name of the file written (empty when none).
    QString Write(const QString &order, bool asDeletion)
    {
        TEdiDecorum writer;
        EXPECT_TRUE(writer.Init(nullptr, m_send));
        writer.WriteOrder(u"001"_s, order, asDeletion);
        return writer.LastFileName();
    }

    // One text for each ORDREG row, of every order, in table order: "1=V" for a reported line,
    // "3=" for one without a status.
    QStringList Statuses()
    {
        QStringList statuses;
        auto table = Open(u"ORDREG"_s);
        for (table->First(); !table->Eof(); table->Next())
            statuses << table->GetFieldText(3).trimmed() + QLatin1Char('=') + table->GetFieldText(54).trimmed();
        return statuses;
    }
};

TEST_F(DecorumFileTest, OneOrderGivesOneFileWithItsRecords)
{
    const QString path = Write(u"123"_s, false);
    EXPECT_EQ(path, m_send + u"D-000001.TXT"_s);
    // S20 and S22 stand at positions 1 and 3, yet fill the first two pairs: the missing S21 leaves
    // no gap, and the two empty pairs come last.
    EXPECT_EQ(ReadSendFile(u"D-000001.TXT"_s),
              QByteArray("[recipient]decorum@partner.nl\r\n"
                         "[subject]DECORUM;CLS\r\n"
                         "[attextension]DSF\r\n"
                         "[conttype]application/dsmp\r\n"
                         "1,Decorum- Partner,Dorpsstraat 1,2665 AB,Bleiswijk,,;\r\n"
                         "1001,LIC77,8712345000011,REF-1,123,S20,040,S22,012,,,,,Rozen- rood- -A-,500,10,551,0.35,"
                         "11/03/2026,00,,001;\r\n"
                         "2;\r\n"));
    EXPECT_EQ(Statuses(), QStringList({u"1=V"_s}));
}

// Three separate writers take part, so a line is passed over because of its stored status.
TEST_F(DecorumFileTest, ReportsEachLineOnce)
{
    ASSERT_FALSE(Write(u"123"_s, false).isEmpty());
    // Nothing new: no file and no number taken.
    EXPECT_TRUE(Write(u"123"_s, false).isEmpty());
    AddLine(u"  2"_s, u"Tulpen"_s, u"0"_s, u"50"_s, u"J"_s);
    const QString second = Write(u"123"_s, false);
    EXPECT_EQ(second, m_send + u"D-000002.TXT"_s);
    const QByteArray bytes = ReadSendFile(u"D-000002.TXT"_s);
    EXPECT_FALSE(bytes.contains("Rozen"));
    // A total of 0 pieces stays empty; no sorting characteristic gives four
    // empty pairs.
    EXPECT_TRUE(bytes.contains("1001,LIC77,8712345000011,REF-1,123,,,,,,,,,Tulpen,,0,551,")) << bytes.constData();
}

TEST_F(DecorumFileTest, DeletionReportsReportedLinesNegatively)
{
    AddLine(u"  2"_s, u"Tulpen"_s, u"4"_s, u"25"_s, u"J"_s);
    ASSERT_FALSE(Write(u"123"_s, false).isEmpty());
    // Added after the first file, so it was never reported and the deletion must leave it out.
    AddLine(u"  3"_s, u"Nieuw"_s, u"4"_s, u"25"_s, u"J"_s);
    const QString path = Write(u"123"_s, true);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray bytes = ReadSendFile(QFileInfo(path).fileName());
    // Only the pieces turn negative, 10 times 50 giving -500; the package count stays 10.
    EXPECT_TRUE(bytes.contains(",Rozen- rood- -A-,-500,10,")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(",Tulpen,-100,4,")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("Nieuw"));
    EXPECT_EQ(Statuses(), QStringList({u"1=V"_s, u"2=V"_s, u"3="_s}));
}

TEST_F(DecorumFileTest, OnlyTheFourthCharacteristicMovesToTheFront)
{
    AddLine(u"  2"_s, u"Tulpen"_s, u"1"_s, u"1"_s, u"J"_s);
    // S23 has position 4 but must fill the first pair, with three empty pairs after it.
    AddSort(u"  2"_s, u"S23"_s, u"999"_s);
    ASSERT_FALSE(Write(u"123"_s, false).isEmpty());
    const QByteArray bytes = ReadSendFile(u"D-000001.TXT"_s);
    EXPECT_TRUE(bytes.contains(",123,S23,999,,,,,,,Tulpen,")) << bytes.constData();
}

TEST_F(DecorumFileTest, LinesAndOrdersThatAreNotReported)
{
    AddLine(u"  2"_s, u"Niet geleverd"_s, u"1"_s, u"1"_s, u"J"_s, u"N"_s);
    AddLine(u"  3"_s, u"Geen Decorum"_s, u"1"_s, u"1"_s, u"N"_s);
    // Delivered and marked J, so that nothing about the line itself keeps order 124 from being
    // written.
    AddLine(u"  1"_s, u"Andere koper"_s, u"1"_s, u"1"_s, u"J"_s, u"L"_s, u"001   124"_s);
    // A buyer outside the exchange and an unknown order write nothing.
    EXPECT_TRUE(Write(u"124"_s, false).isEmpty());
    EXPECT_TRUE(Write(u"999"_s, false).isEmpty());
    ASSERT_FALSE(Write(u"123"_s, false).isEmpty());
    const QByteArray bytes = ReadSendFile(u"D-000001.TXT"_s);
    EXPECT_FALSE(bytes.contains("Niet geleverd"));
    EXPECT_FALSE(bytes.contains("Geen Decorum"));
    // Number 1 also shows that the two calls without a file used up no number.
    EXPECT_EQ(SendFiles(), QStringList({u"D-000001.TXT"_s}));
}

TEST_F(DecorumFileTest, MissingFolderIsReported)
{
    TEdiDecorum writer;
    EXPECT_FALSE(writer.Init(nullptr, m_dir.Root() + u"/Geen/Map/"_s));
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"De bestandslocatie voor Decorum berichten is ongeldig."_s));
}

TEST_F(DecorumFileTest, AFileThatCannotBeWrittenMarksNoLine)
{
    TEdiDecorum writer;
    ASSERT_TRUE(writer.Init(nullptr, m_send));
    // The folder goes away after Init: the write fails and is raised.
    QDir(m_send).removeRecursively();
    EXPECT_THROW(writer.WriteOrder(u"001"_s, u"123"_s, false), EDecorumFileError);
    // The status may be set only after the file is written; a line marked earlier would be passed
    // over by the next run without ever having been sent.
    EXPECT_EQ(Statuses(), QStringList({u"1="_s}));
}

TEST(DecorumCleanTextTest, SeparatorsBecomeDashes)
{
    EXPECT_EQ(TEdiDecorum::CleanText(u"Rozen, rood; 'A'"_s), u"Rozen- rood- -A-"_s);
}

} // namespace
