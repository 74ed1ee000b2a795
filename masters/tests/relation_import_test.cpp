// The relation import from RELATIES.TXT and RELATIES.CSV: checks, updates and
// new relations, the error file and the report, on a real data directory.

#include "masters/relation_import.h"

#include "core/invisible_busy_task.h"

#include <QRegularExpression>

#include "relations_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace relations_test;

// Collects the report lines the import hands its progress display.
class TReportLog : public TBusyWorkerLog {
public:
    // Takes lines[0] up to and including lastIndex and ignores the third argument. The second loop
    // bound guards against an index past the end of the list: with 3 lines and lastIndex 5 the
    // loop stops after the third, and with -1 nothing is copied.
    int AddLogLines(const QStringList &lines, int lastIndex, int) override
    {
        for (int i = 0; i <= lastIndex && i < lines.size(); ++i) {
            m_lines.append(lines[i]);
        }
        return 1;
    }
    // Grows over successive calls in the order received, so a log object must serve one import if
    // its lines are to be compared as a whole.
    QStringList m_lines;
};

class RelationImportTest : public RelationsTest {
protected:
    // Lays out the data directory the import expects: two folders, the company record that points
    // to them, two countries and three relation types. A fatal assertion in the base set-up
    // returns without throwing, hence the explicit check before m_dir and the tables are used.
    void SetUp() override
    {
        RelationsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The closing slash matters: the tests append file names directly, as in m_import +
        // "RELATIES.TXT".
        m_import = m_dir.Root() + QStringLiteral("/Import/");
        m_exchange = m_dir.Root() + QStringLiteral("/Uitwisseling/");
        QDir().mkpath(m_import);
        QDir().mkpath(m_exchange);
        // Fields 92 and 67 of company 001 carry the import and the exchange folder; the import
        // file is expected in the first and IMPORTFOUTEN.TXT in the second.
        AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {92, m_import}, {67, m_exchange}});
        AddRecord(u"LAND"_s, {{1, u"528"_s}, {2, u"NL"_s}, {3, u"NL"_s}, {4, u"NEDERLAND"_s}});
        AddRecord(u"LAND"_s, {{1, u"056"_s}, {2, u"BE"_s}, {3, u"BE"_s}, {4, u"BELGIE"_s}});
        // Both buyer types have the second switch on and differ in the third. The tests below
        // expect KO for a buyer from the fixed-width file and ZKP for one with the same switches
        // from the comma-separated file.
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
            // Columns count from 1 and the width table from 0, hence n - 1. The last argument of
            // leftJustified cuts a value that is too long, because a single extra character would
            // shift each later column.
            const int width = kRelationImportWidths[std::size_t(n - 1)];
            line += (it == columns.end() ? QString() : it->second).leftJustified(width, QLatin1Char(' '), true);
        }
        return line;
    }
    // Columns of a line the import accepts; the tests spoil one column at a time to get a refusal
    // for a known reason. The number may be written with zeros or without: "000012" and "12" both
    // end up at relation 12.
    static std::map<int, QString> Good(const char *number, const char *name)
    {
        return {{1, QString::fromUtf8(number)}, {2, QString::fromUtf8(name)}, {8, u"N"_s}, {9, u"J"_s}, {10, u"N"_s}, {11, u"N"_s}, {12, u"528"_s},
                {28, u"Dorpsstraat 1"_s}, {30, u"Naaldwijk"_s}, {4, u"123"_s}};
    }

    // Writes Latin-1 text with CR LF line ends, replacing an earlier file of that name. An empty
    // list still leaves a file, of zero bytes. The file object closes on return, so the content is
    // on disk before Run. The ASSERT leaves just this helper, not the test that called it.
    void WriteImportFile(const QString &name, const QStringList &lines)
    {
        QFile file(m_import + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines) {
            file.write(line.toLatin1() + "\r\n");
        }
    }

    // One pass of the import with a fresh log, so the result holds the lines of this pass alone.
    QStringList Run()
    {
        TReportLog log;
        ImportRelationsFile(&log);
        return log.m_lines;
    }

    // A missing file and an empty one both give an empty array; a test that must tell them apart
    // has to look for the file itself.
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
    AddRelation(12, {{2, u"EIGENCODE"_s}, {3, u"Oude naam"_s}, {66, u"N"_s}});
    AddRecord(u"RELMEMO"_s, {{1, Num(12)}, {2, u"Belangrijke klant"_s}});
    AddRecord(u"RELMCD"_s, {{1, Num(12)}, {2, u"PLANT"_s}});

    auto bad1 = Good("000013", "Fout Kweker");
    bad1[8] = u"X"_s;
    auto bad2 = Good("14", "Fout Transporteur");
    bad2[10] = u"Q"_s;
    auto bad3 = Good("15", "");
    auto belgian = Good("16", "Belgische koper");
    // No LAND record has code 999, so the country must come from the name in column 31. That name
    // is in lower case while the table has "BELGIE", and the relation still has to get code 056.
    belgian[12] = u"999"_s;
    belgian[31] = u"belgie"_s;
    auto unknownCountry = Good("17", "Nergens");
    // Code 77 is unknown and column 31 stays blank, so there is no name to fall back on. The
    // report shows the code filled up to three digits, "077".
    unknownCountry[12] = u"77"_s;
    auto aanvoerder = Good("18", "Aanvoerder");
    aanvoerder[13] = u"J"_s;
    aanvoerder[19] = u"Veilingweg 3"_s;
    const QStringList lines{FixedLine(Good("000012", "Nieuwe naam")), FixedLine(bad1), FixedLine(bad2),
                            FixedLine(bad3), FixedLine(belgian), FixedLine(unknownCountry), FixedLine(aanvoerder),
                            FixedLine(Good("12", "Nog nieuwer"))};
    WriteImportFile(u"RELATIES.TXT"_s, lines);

    const QStringList report = Run();
    // Compares the whole list, so an extra, missing or reordered line fails too. Eight lines read
    // and four refused leave four accepted, one of which repeats relation 12.
    EXPECT_EQ(report, (QStringList{
                          u"---> Plonix Kweker Import --- Begin Importeren Relaties"_s,
                          u"Waarde voor Kweker (J/N) X is ongeldig, aangetroffen op regel 2"_s,
                          u"Waarde voor Kweker (J/N) Q is ongeldig, aangetroffen op regel 3"_s,
                          u"Niet alle verplichte velden zijn ingevuld op regel 4"_s,
                          u"Waarde voor Land 077 is ongeldig, aangetroffen op regel 6"_s,
                          u"Aantal regels gevonden in importbestand: 8"_s,
                          u"Aantal regels met fouten: 4"_s,
                          u"---> Plonix Kweker Import --- Eind Importeren Relaties"_s,
                      }));

    // The repeated relation: the last line wins, what the window keeps stays.
    EXPECT_EQ(RelationField(12, 3).trimmed(), u"Nog nieuwer"_s);
    EXPECT_EQ(RelationField(12, 2).trimmed(), u"EIGENCODE"_s);
    EXPECT_EQ(RelationField(12, 66), u"N"_s);
    // Column 4 held "123"; the administration number is stored right-aligned in six positions.
    EXPECT_EQ(RelationField(12, 20), u"   123"_s);
    EXPECT_EQ(RelationField(12, 18), u"KO "_s);
    // Address and city from their own columns (28 and 30, 30 wide each).
    EXPECT_EQ(RelationField(12, 4).trimmed(), u"Dorpsstraat 1"_s);
    EXPECT_EQ(RelationField(12, 6).trimmed(), u"Naaldwijk"_s);
    EXPECT_EQ(Rows(u"RELMEMO"_s, {1}), QStringList{u"12"_s});
    EXPECT_EQ(Rows(u"RELMCD"_s, {1, 2}), QStringList{u"12|PLANT"_s});
    // New relations: search code from the name, country from its name.
    EXPECT_EQ(RelationField(16, 49), u"056"_s);
    // The name "Belgische koper" in capitals, cut to the ten positions of the search code: nine
    // letters and the blank.
    EXPECT_EQ(RelationField(16, 2), u"BELGISCHE "_s);
    EXPECT_EQ(RelationField(16, 31), u"N"_s);
    EXPECT_EQ(RelationField(16, 66), u"J"_s);
    EXPECT_EQ(RelationField(18, 74).trimmed(), u"Veilingweg 3"_s);
    EXPECT_EQ(RelationField(13, 1), u"<none>"_s);

    // The error file: tag, date and time, reason, the line as read.
    const QStringList errorLines = QString::fromLatin1(ErrorFile()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // Fatal on purpose, since the loop below indexes four lines.
    ASSERT_EQ(errorLines.size(), 4);
    const QString reasons[] = {u"Kweker JN ongeldig"_s, u"Kweker JN ongeldig"_s, u"Niet alle verplichte velden"_s,
                               u"Land ongeldig"_s};
    // Runs parallel to reasons. Index 4 is missing because that is the Belgian line, which was
    // accepted.
    const QString refused[] = {lines[1], lines[2], lines[3], lines[5]};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Fixed positions of an error line: tag at 0 (13 wide), date and time at 13 (8 + 5),
        // reason at 26 (30 wide) and the refused line from 56 to the end, its trailing blanks
        // included.
        EXPECT_EQ(errorLines[i].left(13), u"RELATIES     "_s);
        EXPECT_TRUE(QRegularExpression(u"^\\d{8}\\d\\d:\\d\\d$"_s).match(errorLines[i].mid(13, 13)).hasMatch());
        EXPECT_EQ(errorLines[i].mid(26, 30), reasons[i].leftJustified(30, QLatin1Char(' ')));
        EXPECT_EQ(errorLines[i].mid(56), refused[i]);
    }
    // The file went to "Verwerkt".
    EXPECT_FALSE(QFile::exists(m_import + u"RELATIES.TXT"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"Verwerkt/RELATIES.TXT"_s));
}

TEST_F(RelationImportTest, ReusedNumberLeavesNothingOfTheEarlierRelation)
{
    // Number 20 was emptied earlier; its notes, mail codes, contacts,
    // products and delivery locations were left behind.
    AddRecord(u"RELMEMO"_s, {{1, Num(20)}, {2, u"Oud"_s}});
    AddRecord(u"RELMCD"_s, {{1, Num(20)}, {2, u"OUD"_s}});
    AddRecord(u"RLCONT"_s, {{1, Num(20)}, {2, u"  1"_s}, {3, u"Piet"_s}});
    AddRecord(u"RELPROD"_s, {{1, Num(20)}, {2, u"   100"_s}});
    AddRecord(u"AFLOC"_s, {{1, Num(20)}, {2, u"  1"_s}, {4, u"Oude locatie"_s}});
    // A mail code of the neighbouring number 21, to show that the clearing stops at relation 20.
    AddRecord(u"RELMCD"_s, {{1, Num(21)}, {2, u"ANDER"_s}});
    // Apostrophes keep the comma inside the name. The five empty columns after it put the switches
    // at 8 to 11 and the country at 12, as in Good; the columns after 12 may be absent.
    WriteImportFile(u"RELATIES.CSV"_s, {u"20,'Nieuw, BV',,,,,,N,J,N,N,528"_s});

    const QStringList report = Run();
    EXPECT_TRUE(report.contains(u"Alle regels zijn goedgekeurd en geimporteerd"_s));
    EXPECT_EQ(RelationField(20, 3).trimmed(), u"Nieuw, BV"_s);
    EXPECT_EQ(RelationField(20, 31), u"J"_s); // read from the comma-separated file
    EXPECT_EQ(RelationField(20, 18), u"ZKP"_s);
    for (const char *table : {"RELMEMO", "RLCONT", "RELPROD", "AFLOC"}) {
        EXPECT_TRUE(Rows(QString::fromUtf8(table), {1}).isEmpty()) << table;
    }
    // RELMCD is checked apart from the loop because it must keep the row of relation 21.
    EXPECT_EQ(Rows(u"RELMCD"_s, {1, 2}), QStringList{u"21|ANDER"_s});
    EXPECT_TRUE(ErrorFile().isEmpty());
}

TEST_F(RelationImportTest, FilesSwitchesAndEmptyImport)
{
    // Both files: only the fixed-width one in this pass.
    WriteImportFile(u"RELATIES.TXT"_s, {});
    WriteImportFile(u"RELATIES.CSV"_s, {u"30,Later,,,,,,N,J,N,N,528"_s});
    EXPECT_EQ(Run(), (QStringList{u"---> Plonix Kweker Import --- Begin Importeren Relaties"_s,
                                  u"Aantal regels gevonden in importbestand: 0"_s,
                                  u"---> Plonix Kweker Import --- Eind Importeren Relaties"_s}));
    EXPECT_TRUE(QFile::exists(m_import + u"RELATIES.CSV"_s));
    EXPECT_EQ(RelationField(30, 1), u"<none>"_s);

    // Without an error file the import file waits for the next pass.
    QDir(m_exchange).removeRecursively();
    Run();
    EXPECT_TRUE(QFile::exists(m_import + u"RELATIES.CSV"_s));
    EXPECT_EQ(RelationField(30, 1), u"<none>"_s);

    // Switched off: the waiting file is deleted without a report.
    auto settings = OpenTable(u"INSTEL"_s);
    // INSTEL field 88 set to "N" switches the import off. The table is released after the Post,
    // before the next run.
    settings->SetIndexNr(0);
    settings->First();
    settings->Edit();
    settings->SetFieldText(88, u"N"_s);
    settings->Post();
    settings.reset();
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_FALSE(QFile::exists(m_import + u"RELATIES.CSV"_s));
}

TEST(RelationImportLines, SplitsBothFileKinds)
{
    const QStringList fixed = SplitFixedWidthLine(u"    12Naam"_s);
    // A line that ends early still gives all 37 columns, those past its end empty; the check must
    // be fatal because index 36 is read below.
    ASSERT_EQ(fixed.size(), 37);
    EXPECT_EQ(fixed[0], u"    12"_s);
    EXPECT_EQ(fixed[1], u"Naam"_s);
    EXPECT_EQ(fixed[36], QString());
    // The doubled apostrophe inside quotes stands for one, and the closing comma opens a fifth,
    // empty field. Unlike the fixed-width split, the result is not filled up to 37.
    EXPECT_EQ(SplitRelationCsvLine(u"1,'A, B',C,'it''s',"_s),
              (QStringList{u"1"_s, u"A, B"_s, u"C"_s, u"it's"_s, QString()}));
}

} // namespace
