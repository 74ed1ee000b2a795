// The relation import from RELATIES.TXT and RELATIES.CSV: checks, updates and
// new relations, the error file and the report, on a real data directory.

#include "masters/relation_import.h"

#include "core/invisible_busy_task.h"

#include <QRegularExpression>

#include "relations_test_support.h"

namespace {

using namespace relations_test;

// Collects the report lines the import hands its progress display.
class TReportLog : public TBusyWorkerLog {
public:
    int AddLogLines(const QStringList &lines, int lastIndex, int) override
    {
        for (int i = 0; i <= lastIndex && i < lines.size(); ++i) {
            m_lines.append(lines[i]);
        }
        return 1;
    }
    QStringList m_lines;
};

class RelationImportTest : public RelationsTest {
protected:
    void SetUp() override
    {
        RelationsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_import = m_dir.Root() + QStringLiteral("/Import/");
        m_exchange = m_dir.Root() + QStringLiteral("/Uitwisseling/");
        QDir().mkpath(m_import);
        QDir().mkpath(m_exchange);
        AddRecord(S("BEDRF"), {{1, S("001")}, {92, m_import}, {67, m_exchange}});
        AddRecord(S("LAND"), {{1, S("528")}, {2, S("NL")}, {3, S("NL")}, {4, S("NEDERLAND")}});
        AddRecord(S("LAND"), {{1, S("056")}, {2, S("BE")}, {3, S("BE")}, {4, S("BELGIE")}});
        AddRelationType("KW ", "JNNNNN");
        AddRelationType("KO ", "NJNNNN");
        AddRelationType("ZKP", "NJJNNN");
    }

    // A fixed-width line from columns by number (the others blank).
    static QString FixedLine(const std::map<int, QString> &columns)
    {
        QString line;
        for (int n = 1; n <= int(kRelationImportWidths.size()); ++n) {
            const auto it = columns.find(n);
            const int width = kRelationImportWidths[std::size_t(n - 1)];
            line += (it == columns.end() ? QString() : it->second).leftJustified(width, QLatin1Char(' '), true);
        }
        return line;
    }
    static std::map<int, QString> Good(const char *number, const char *name)
    {
        return {{1, S(number)}, {2, S(name)}, {8, S("N")}, {9, S("J")}, {10, S("N")}, {11, S("N")}, {12, S("528")},
                {28, S("Dorpsstraat 1")}, {30, S("Naaldwijk")}, {4, S("123")}};
    }

    void WriteImportFile(const QString &name, const QStringList &lines)
    {
        QFile file(m_import + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines) {
            file.write(line.toLatin1() + "\r\n");
        }
    }

    QStringList Run()
    {
        TReportLog log;
        ImportRelationsFile(&log);
        return log.m_lines;
    }

    QByteArray ErrorFile()
    {
        QFile file(m_exchange + QStringLiteral("IMPORTFOUTEN.TXT"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_import;
    QString m_exchange;
};

TEST_F(RelationImportTest, GoodBadAndRepeatedLines)
{
    // An existing relation keeps its search code, notes and mail codes.
    AddRelation(12, {{2, S("EIGENCODE")}, {3, S("Oude naam")}, {66, S("N")}});
    AddRecord(S("RELMEMO"), {{1, Num(12)}, {2, S("Belangrijke klant")}});
    AddRecord(S("RELMCD"), {{1, Num(12)}, {2, S("PLANT")}});

    auto bad1 = Good("000013", "Fout Kweker");
    bad1[8] = S("X");
    auto bad2 = Good("14", "Fout Transporteur");
    bad2[10] = S("Q");
    auto bad3 = Good("15", "");
    auto belgian = Good("16", "Belgische koper");
    belgian[12] = S("999");
    belgian[31] = S("belgie");
    auto unknownCountry = Good("17", "Nergens");
    unknownCountry[12] = S("77");
    auto aanvoerder = Good("18", "Aanvoerder");
    aanvoerder[13] = S("J");
    aanvoerder[19] = S("Veilingweg 3");
    const QStringList lines{FixedLine(Good("000012", "Nieuwe naam")), FixedLine(bad1), FixedLine(bad2),
                            FixedLine(bad3), FixedLine(belgian), FixedLine(unknownCountry), FixedLine(aanvoerder),
                            FixedLine(Good("12", "Nog nieuwer"))};
    WriteImportFile(S("RELATIES.TXT"), lines);

    const QStringList report = Run();
    EXPECT_EQ(report, (QStringList{
                          S("---> Plonix Kweker Import --- Begin Importeren Relaties"),
                          S("Waarde voor Kweker (J/N) X is ongeldig, aangetroffen op regel 2"),
                          S("Waarde voor Kweker (J/N) Q is ongeldig, aangetroffen op regel 3"),
                          S("Niet alle verplichte velden zijn ingevuld op regel 4"),
                          S("Waarde voor Land 077 is ongeldig, aangetroffen op regel 6"),
                          S("Aantal regels gevonden in importbestand: 8"),
                          S("Aantal regels met fouten: 4"),
                          S("---> Plonix Kweker Import --- Eind Importeren Relaties"),
                      }));

    // The repeated relation: the last line wins, what the window keeps stays.
    EXPECT_EQ(RelationField(12, 3).trimmed(), S("Nog nieuwer"));
    EXPECT_EQ(RelationField(12, 2).trimmed(), S("EIGENCODE"));
    EXPECT_EQ(RelationField(12, 66), S("N"));
    EXPECT_EQ(RelationField(12, 20), S("   123"));
    EXPECT_EQ(RelationField(12, 18), S("KO "));
    // Address and city from their own columns (28 and 30, 30 wide each).
    EXPECT_EQ(RelationField(12, 4).trimmed(), S("Dorpsstraat 1"));
    EXPECT_EQ(RelationField(12, 6).trimmed(), S("Naaldwijk"));
    EXPECT_EQ(Rows(S("RELMEMO"), {1}), QStringList{S("12")});
    EXPECT_EQ(Rows(S("RELMCD"), {1, 2}), QStringList{S("12|PLANT")});
    // New relations: search code from the name, country from its name.
    EXPECT_EQ(RelationField(16, 49), S("056"));
    EXPECT_EQ(RelationField(16, 2), S("BELGISCHE "));
    EXPECT_EQ(RelationField(16, 31), S("N"));
    EXPECT_EQ(RelationField(16, 66), S("J"));
    EXPECT_EQ(RelationField(18, 74).trimmed(), S("Veilingweg 3"));
    EXPECT_EQ(RelationField(13, 1), S("<none>"));

    // The error file: tag, date and time, reason, the line as read.
    const QStringList errorLines = QString::fromLatin1(ErrorFile()).split(S("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(errorLines.size(), 4);
    const QString reasons[] = {S("Kweker JN ongeldig"), S("Kweker JN ongeldig"), S("Niet alle verplichte velden"),
                               S("Land ongeldig")};
    const QString refused[] = {lines[1], lines[2], lines[3], lines[5]};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errorLines[i].left(13), S("RELATIES     "));
        EXPECT_TRUE(QRegularExpression(S("^\\d{8}\\d\\d:\\d\\d$")).match(errorLines[i].mid(13, 13)).hasMatch());
        EXPECT_EQ(errorLines[i].mid(26, 30), reasons[i].leftJustified(30, QLatin1Char(' ')));
        EXPECT_EQ(errorLines[i].mid(56), refused[i]);
    }
    // The file went to "Verwerkt".
    EXPECT_FALSE(QFile::exists(m_import + S("RELATIES.TXT")));
    EXPECT_TRUE(QFile::exists(m_import + S("Verwerkt/RELATIES.TXT")));
}

TEST_F(RelationImportTest, ReusedNumberLeavesNothingOfTheEarlierRelation)
{
    // Number 20 was emptied earlier; its notes, mail codes, contacts,
    // products and delivery locations were left behind.
    AddRecord(S("RELMEMO"), {{1, Num(20)}, {2, S("Oud")}});
    AddRecord(S("RELMCD"), {{1, Num(20)}, {2, S("OUD")}});
    AddRecord(S("RLCONT"), {{1, Num(20)}, {2, S("  1")}, {3, S("Piet")}});
    AddRecord(S("RELPROD"), {{1, Num(20)}, {2, S("   100")}});
    AddRecord(S("AFLOC"), {{1, Num(20)}, {2, S("  1")}, {4, S("Oude locatie")}});
    AddRecord(S("RELMCD"), {{1, Num(21)}, {2, S("ANDER")}});
    WriteImportFile(S("RELATIES.CSV"), {S("20,'Nieuw, BV',,,,,,N,J,N,N,528")});

    const QStringList report = Run();
    EXPECT_TRUE(report.contains(S("Alle regels zijn goedgekeurd en geimporteerd")));
    EXPECT_EQ(RelationField(20, 3).trimmed(), S("Nieuw, BV"));
    EXPECT_EQ(RelationField(20, 31), S("J")); // read from the comma-separated file
    EXPECT_EQ(RelationField(20, 18), S("ZKP"));
    for (const char *table : {"RELMEMO", "RLCONT", "RELPROD", "AFLOC"}) {
        EXPECT_TRUE(Rows(S(table), {1}).isEmpty()) << table;
    }
    EXPECT_EQ(Rows(S("RELMCD"), {1, 2}), QStringList{S("21|ANDER")});
    EXPECT_TRUE(ErrorFile().isEmpty());
}

TEST_F(RelationImportTest, FilesSwitchesAndEmptyImport)
{
    // Both files: only the fixed-width one in this pass.
    WriteImportFile(S("RELATIES.TXT"), {});
    WriteImportFile(S("RELATIES.CSV"), {S("30,Later,,,,,,N,J,N,N,528")});
    EXPECT_EQ(Run(), (QStringList{S("---> Plonix Kweker Import --- Begin Importeren Relaties"),
                                  S("Aantal regels gevonden in importbestand: 0"),
                                  S("---> Plonix Kweker Import --- Eind Importeren Relaties")}));
    EXPECT_TRUE(QFile::exists(m_import + S("RELATIES.CSV")));
    EXPECT_EQ(RelationField(30, 1), S("<none>"));

    // Without an error file the import file waits for the next pass.
    QDir(m_exchange).removeRecursively();
    Run();
    EXPECT_TRUE(QFile::exists(m_import + S("RELATIES.CSV")));
    EXPECT_EQ(RelationField(30, 1), S("<none>"));

    // Switched off: the waiting file is deleted without a report.
    auto settings = OpenTable(S("INSTEL"));
    settings->SetIndexNr(0);
    settings->First();
    settings->Edit();
    settings->SetFieldText(88, S("N"));
    settings->Post();
    settings.reset();
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_FALSE(QFile::exists(m_import + S("RELATIES.CSV")));
}

TEST(RelationImportLines, SplitsBothFileKinds)
{
    const QStringList fixed = SplitFixedWidthLine(S("    12Naam"));
    ASSERT_EQ(fixed.size(), 37);
    EXPECT_EQ(fixed[0], S("    12"));
    EXPECT_EQ(fixed[1], S("Naam"));
    EXPECT_EQ(fixed[36], QString());
    EXPECT_EQ(SplitRelationCsvLine(S("1,'A, B',C,'it''s',")),
              (QStringList{S("1"), S("A, B"), S("C"), S("it's"), QString()}));
}

} // namespace
