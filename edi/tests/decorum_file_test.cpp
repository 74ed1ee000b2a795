// The Decorum sales-data file of one order: its records, the status of the
// reported lines, deletions and the counter.

#include "edi/decorum_file.h"

#include "edi/tests/flowav_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using flowav_test::S;

class DecorumFileTest : public flowav_test::WriterTableTest {
protected:
    void SetUp() override
    {
        flowav_test::WriterTableTest::SetUp();
        Add(S("BEDRF"), {{1, S("001")}, {2, S("Kwekerij De Test")}, {17, m_send}, {54, S("LIC77")}, {55, S("900")}});
        Add(S("RELATIE"), {{1, S("   100")}, {3, S("Bloemen BV")}, {35, S("J")}, {36, S("8712345000011")}});
        Add(S("RELATIE"), {{1, S("   200")}, {3, S("Gewone koper")}, {35, S("N")}});
        Add(S("RELATIE"), {{1, S("   900")},
                           {3, S("Decorum, Partner")},
                           {4, S("Dorpsstraat 1")},
                           {5, S("2665 AB")},
                           {6, S("Bleiswijk")},
                           {12, S("decorum@partner.nl")}});
        Add(S("ORDER"), {{1, S("001")}, {2, S("   123")}, {4, S("   100")}, {19, S("11-03-26")}, {35, S("001")}});
        Add(S("ORDER"), {{1, S("001")}, {2, S("   124")}, {4, S("   200")}, {19, S("11-03-26")}});
        Add(S("PROD"), {{1, S("     42")}, {2, S("   123")}});
        for (const auto &[code, position] : {std::pair{"S20", " 1"}, {"S21", " 2"}, {"S22", " 3"}, {"S23", " 4"}})
            Add(S("VBNSCD"), {{1, S("   123")}, {2, S(code)}, {4, S(position)}});
        AddLine(S("  1"), S("Rozen, rood; 'A'"), S("10"), S("50"), S("D"));
        AddSort(S("  1"), S("S20"), S("040"));
        AddSort(S("  1"), S("S22"), S("012"));
    }

    void AddLine(const QString &line, const QString &description, const QString &packages, const QString &pieces,
                 const QString &decorum, const QString &delivered = S("L"), const QString &order = S("001   123"))
    {
        Add(S("ORDREG"), {{1, order},
                          {2, order.mid(3)},
                          {3, line},
                          {6, S("      42")},
                          {8, S("REF-1")},
                          {9, description},
                          {10, S("551")},
                          {11, pieces},
                          {12, packages},
                          {15, S("0.35")},
                          {41, delivered},
                          {53, decorum}});
    }
    void AddSort(const QString &line, const QString &code, const QString &value)
    {
        Add(S("ORDSORT"), {{1, S("001   123")}, {2, S("   123")}, {3, line}, {4, code}, {5, value}});
    }

    // Writes the order's file; the name of the file written (empty when none).
    QString Write(const QString &order, bool asDeletion)
    {
        TEdiDecorum writer;
        EXPECT_TRUE(writer.Init(nullptr, m_send));
        writer.WriteOrder(S("001"), order, asDeletion);
        return writer.LastFileName();
    }

    QStringList Statuses()
    {
        QStringList statuses;
        auto table = Open(S("ORDREG"));
        for (table->First(); !table->Eof(); table->Next())
            statuses << table->GetFieldText(3).trimmed() + QLatin1Char('=') + table->GetFieldText(54).trimmed();
        return statuses;
    }
};

TEST_F(DecorumFileTest, OneOrderGivesOneFileWithItsRecords)
{
    const QString path = Write(S("123"), false);
    EXPECT_EQ(path, m_send + S("D-000001.TXT"));
    EXPECT_EQ(ReadSendFile(S("D-000001.TXT")),
              QByteArray("[recipient]decorum@partner.nl\r\n"
                         "[subject]DECORUM;CLS\r\n"
                         "[attextension]DSF\r\n"
                         "[conttype]application/dsmp\r\n"
                         "1,Decorum- Partner,Dorpsstraat 1,2665 AB,Bleiswijk,,;\r\n"
                         "1001,LIC77,8712345000011,REF-1,123,S20,040,S22,012,,,,,Rozen- rood- -A-,500,10,551,0.35,"
                         "11/03/2026,00,,001;\r\n"
                         "2;\r\n"));
    EXPECT_EQ(Statuses(), QStringList({S("1=V")}));
}

TEST_F(DecorumFileTest, ReportsEachLineOnce)
{
    ASSERT_FALSE(Write(S("123"), false).isEmpty());
    // Nothing new: no file and no number taken.
    EXPECT_TRUE(Write(S("123"), false).isEmpty());
    AddLine(S("  2"), S("Tulpen"), S("0"), S("50"), S("J"));
    const QString second = Write(S("123"), false);
    EXPECT_EQ(second, m_send + S("D-000002.TXT"));
    const QByteArray bytes = ReadSendFile(S("D-000002.TXT"));
    EXPECT_FALSE(bytes.contains("Rozen"));
    // A total of 0 pieces stays empty; no sorting characteristic gives four
    // empty pairs.
    EXPECT_TRUE(bytes.contains("1001,LIC77,8712345000011,REF-1,123,,,,,,,,,Tulpen,,0,551,")) << bytes.constData();
}

TEST_F(DecorumFileTest, DeletionReportsReportedLinesNegatively)
{
    AddLine(S("  2"), S("Tulpen"), S("4"), S("25"), S("J"));
    ASSERT_FALSE(Write(S("123"), false).isEmpty());
    AddLine(S("  3"), S("Nieuw"), S("4"), S("25"), S("J"));
    const QString path = Write(S("123"), true);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray bytes = ReadSendFile(QFileInfo(path).fileName());
    EXPECT_TRUE(bytes.contains(",Rozen- rood- -A-,-500,10,")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(",Tulpen,-100,4,")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("Nieuw"));
    EXPECT_EQ(Statuses(), QStringList({S("1=V"), S("2=V"), S("3=")}));
}

TEST_F(DecorumFileTest, OnlyTheFourthCharacteristicMovesToTheFront)
{
    AddLine(S("  2"), S("Tulpen"), S("1"), S("1"), S("J"));
    AddSort(S("  2"), S("S23"), S("999"));
    ASSERT_FALSE(Write(S("123"), false).isEmpty());
    const QByteArray bytes = ReadSendFile(S("D-000001.TXT"));
    EXPECT_TRUE(bytes.contains(",123,S23,999,,,,,,,Tulpen,")) << bytes.constData();
}

TEST_F(DecorumFileTest, LinesAndOrdersThatAreNotReported)
{
    AddLine(S("  2"), S("Niet geleverd"), S("1"), S("1"), S("J"), S("N"));
    AddLine(S("  3"), S("Geen Decorum"), S("1"), S("1"), S("N"));
    AddLine(S("  1"), S("Andere koper"), S("1"), S("1"), S("J"), S("L"), S("001   124"));
    // A buyer outside the exchange and an unknown order write nothing.
    EXPECT_TRUE(Write(S("124"), false).isEmpty());
    EXPECT_TRUE(Write(S("999"), false).isEmpty());
    ASSERT_FALSE(Write(S("123"), false).isEmpty());
    const QByteArray bytes = ReadSendFile(S("D-000001.TXT"));
    EXPECT_FALSE(bytes.contains("Niet geleverd"));
    EXPECT_FALSE(bytes.contains("Geen Decorum"));
    EXPECT_EQ(SendFiles(), QStringList({S("D-000001.TXT")}));
}

TEST_F(DecorumFileTest, MissingFolderIsReported)
{
    TEdiDecorum writer;
    EXPECT_FALSE(writer.Init(nullptr, m_dir.Root() + S("/Geen/Map/")));
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(S("De bestandslocatie voor Decorum berichten is ongeldig.")));
}

TEST_F(DecorumFileTest, AFileThatCannotBeWrittenMarksNoLine)
{
    TEdiDecorum writer;
    ASSERT_TRUE(writer.Init(nullptr, m_send));
    // The folder goes away after Init: the write fails and is raised.
    QDir(m_send).removeRecursively();
    EXPECT_THROW(writer.WriteOrder(S("001"), S("123"), false), EDecorumFileError);
    EXPECT_EQ(Statuses(), QStringList({S("1=")}));
}

TEST(DecorumCleanTextTest, SeparatorsBecomeDashes)
{
    EXPECT_EQ(TEdiDecorum::CleanText(S("Rozen, rood; 'A'")), S("Rozen- rood- -A-"));
}

} // namespace
