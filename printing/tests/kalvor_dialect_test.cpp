// Kalvor32's build of the layout language: its options, keywords and header
// lines, what its markers print, the layout check of its layout editor, and
// the printers that fax and PDF output take from layouts of their own. The
// same layouts read in the main program's build show what stays common.

#include "printing/engine/label_printer.h"
#include "printing/engine/layout_printer.h"
#include "printing/engine/output_file_question.h"
#include "printing_test_support.h"
#include "platform/dbase/table.h"

#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

using printing_test::Text;

namespace {

// Layouts are put into the test's own tables, opened in one of the two builds, printed, and judged
// by what comes out the far end. That end is the screen's script file, a recording device, the raw
// job sender or a written file, depending on the last argument of OpenLayout. A test chooses the
// dialect and any file or explicit printer before OpenLayout, then runs BeginDocument, the
// sections and EndDocument before it reads the result. The device factory, the raw sender and the
// file question are set through static or free functions rather than on a printer object, so a
// test installs its own before opening a layout.
constexpr TLayoutDialect kKalvor = TLayoutDialect::Kalvor32;
constexpr TLayoutDialect kKweker = TLayoutDialect::Kweker;

// One definition line and what reading it must give. When valid is false, keyword holds the
// expected warning text instead of a keyword, and the other expectations are not looked at. The
// values s, numberForFile and zeroAsDigits are compared for Kalvor32 alone, so a main program row
// that sets them proves nothing.
struct DialectDefinitionCase {
    const char *line;
    TLayoutDialect dialect;
    bool valid;
    const char *keyword;
    const char *s = "";
    const char *b = "";
    bool numberForFile = false;
    bool zeroAsDigits = false;
};

class KalvorDialectTest : public printing_test::PrintingTest {
protected:
    // Reads back what was printed to the screen, one string per record. A record is a
    // three-character number, a two-letter kind, two positions of seven characters and then the
    // text, which therefore starts at index 19. A file that cannot be opened gives an empty list,
    // so a comparison with expected records fails rather than crashes.
    static QStringList Records(TLayoDrkr &printer)
    {
        QStringList records;
        QFile file(printer.GetScriptFileName());
        if (!file.open(QIODevice::ReadOnly)) {
            return records;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString record = QString::fromLatin1(line).remove(QLatin1Char('\r'));
            const QString kind = record.mid(3, 2);
            // PG and FG records are dropped so that the expected lists hold just the texts and
            // their places. A test that counts pages has to read the script file itself.
            if (!record.isEmpty() && kind != QLatin1String("PG") && kind != QLatin1String("FG")) {
                records << record;
            }
        }
        return records;
    }
    // The records of the first-page header of a form printed to the screen.
    QStringList PrintHeader(const QString &code, TLayoutDialect dialect)
    {
        TFrmlDrkr printer;
        printer.SetDialect(dialect);
        bool busy = true;
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so compiles only in
        // a function that returns void. After a failure here the printing still goes on.
        EXPECT_TRUE(printer.OpenLayout(code, u"ALG"_s, busy, nullptr, 1));
        EXPECT_TRUE(printer.BeginDocument());
        printer.PrintSection(1);
        printer.EndDocument();
        return Records(printer);
    }
};

TEST_F(KalvorDialectTest, DefinitionLinesReadTheirOptionsAndKeywordsPerBuild)
{
    const std::vector<DialectDefinitionCase> cases = {
        {"Breed=(abc) W:=20", kKalvor, true, "TEKST", "", "20"},
        {"Breed=(abc) W:=20", kKweker, true, "TEKST", "", ""},
        {"Breed=(abc) B:=20", kKweker, true, "TEKST", "", "20"},
        {"Bedrag=SOM,1,2 S:=N0", kKalvor, true, "SOM", "N0", "", false, true},
        {"Bedrag=SOM,1,2 S:=N", kKalvor, true, "SOM", "N"},
        {"Prijs=PROGWAARDE,1 S:=NS0 L:=8", kKalvor, true, "PROGWAARDE", "NS0", "", true, true},
        {"Prijs=PROGWAARDE,1 S:=NS09", kKalvor, true, "PROGWAARDE", "NS0", "", true, true},
        {"Prijs=PROGWAARDE,1 S:= S", kKalvor, true, "PROGWAARDE", ""},
        {"Prijs=PROGWAARDE,1 S:=0", kKalvor, true, "PROGWAARDE", "0"},
        {"Nu=TIJD", kKalvor, true, "TIJD"},
        {"Nu=TIJD", kKweker, false, "MARKER 7 ???"},
        {"Kleur=KLEUR,ACHTERGROND,AAN,255,0,0", kKalvor, true, "KLEUR"},
        {"Deel=DELING,1,2", kKalvor, false, "MARKER 7 ???"},
        {"Deel=DELING,1,2", kKweker, true, "DELING"},
    };
    for (const DialectDefinitionCase &c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.dialect == kKalvor ? " (Kalvor32)" : " (PlonixKweker)"));
        MarkerDefinition definition;
        QString warning;
        ASSERT_EQ(ReadDefinitionLine(QString::fromUtf8(c.line), 7, definition, warning, c.dialect), c.valid);
        if (!c.valid) {
            EXPECT_EQ(warning, QString::fromUtf8(c.keyword));
            continue;
        }
        EXPECT_EQ(definition.Keyword, QString::fromUtf8(c.keyword));
        EXPECT_EQ(definition.B, QString::fromUtf8(c.b));
        // S and the two questions derived from it are compared for Kalvor32 only. The rows show
        // how the option is cut: "NS09" is kept as "NS0", while " S" with a leading blank gives
        // nothing. A plain "0" is kept, yet without the N it does not make zero print as digits.
        if (c.dialect == kKalvor) {
            EXPECT_EQ(definition.S, QString::fromUtf8(c.s));
            EXPECT_EQ(definition.NumberForFile(), c.numberForFile);
            EXPECT_EQ(definition.ZeroAsDigits(), c.zeroAsDigits);
        }
    }
}

// Starts are indexes from 0 into the list of lines and point at the line after the header: in
// "//KOP", "k", "//BODY", "r", "r" the detail lines start at 3 and count 2. A section without
// lines is (0, 0). When a layout has one KOP header of either sort, sections 1 and 4 both expect
// its lines, so every page gets a header.
struct DialectSectionCase {
    const char *name;
    std::vector<const char *> lines;
    // (start, count) of sections 1 to 5.
    std::array<std::pair<int, int>, 5> sections;
};

TEST(KalvorSectionsTest, HeaderLinesInUpperCaseAndOneCharacterAfterKopAndSlot)
{
    const std::vector<DialectSectionCase> cases = {
        {"lower-case follow-on header", {"//kop2", "v", "//regels", "r"}, {{{1, 1}, {3, 1}, {0, 0}, {1, 1}, {0, 0}}}},
        {"BODY names the detail lines", {"//KOP", "k", "//BODY", "r", "r"}, {{{1, 1}, {3, 2}, {0, 0}, {1, 1}, {0, 0}}}},
        {"second KOP is the follow-on header",
         {"//KOP", "k", "//KOP", "v", "v"},
         {{{1, 1}, {0, 0}, {0, 0}, {3, 2}, {0, 0}}}},
        {"only the first character after KOP counts",
         {"//KOP12", "k", "//KOPX", "v"},
         {{{1, 1}, {0, 0}, {0, 0}, {3, 1}, {0, 0}}}},
        {"first SLOT closes, a second continues",
         {"//SLOT", "s5", "//SLOT", "s3", "s3"},
         {{{0, 0}, {0, 0}, {3, 2}, {0, 0}, {1, 1}}}},
        {"SLOT1 and SLOT2", {"//SLOT2", "s5", "//SLOT1", "s3"}, {{{0, 0}, {0, 0}, {3, 1}, {0, 0}, {1, 1}}}},
        {"lines before the first header print nowhere", {"los", "//REGELS", "r"}, {{{0, 0}, {2, 1}, {0, 0}, {0, 0}, {0, 0}}}},
    };
    for (const DialectSectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (const char *line : c.lines) {
            lines << QString::fromUtf8(line);
        }
        TLayoutSections sections;
        SplitLayoutSections(lines, sections, kKalvor);
        // Sections are numbered from 1 in the layout code and from 0 in the array of the case,
        // hence s - 1.
        for (int s = 1; s <= 5; ++s) {
            EXPECT_EQ(sections.Starts.Get(s), c.sections[std::size_t(s - 1)].first) << "section " << s;
            EXPECT_EQ(sections.Counts.Get(s), c.sections[std::size_t(s - 1)].second) << "section " << s;
        }
    }
    // The main program reads a lower-case header as an ordinary line.
    TLayoutSections sections;
    // The same TLayoutSections object is used again for the blocks below, so each split must start
    // afresh and may not add to what an earlier one left.
    SplitLayoutSections({u"//kop2"_s, u"v"_s}, sections, kKweker);
    EXPECT_EQ(sections.Counts.Get(kSectionFollowHeader), 0);

    // Blocks beyond 100 go on in block 100.
    QStringList blocks;
    for (int i = 0; i < 97; ++i) {
        blocks << u"//BLOKBEGIN"_s << QStringLiteral("blok %1").arg(i);
    }
    SplitLayoutSections(blocks, sections, kKalvor);
    EXPECT_EQ(sections.SectionCount, 100);
    // Each block takes two lines, so the text of the last one (i = 96) stands at 2 * 96 + 1 = 193.
    // Together with a count of 1 this shows that block 100 ends up holding the last block alone
    // and does not gather the lines of the ones before it.
    EXPECT_EQ(sections.Starts.Get(100), 2 * 96 + 1);
    EXPECT_EQ(sections.Counts.Get(100), 1);
}

TEST_F(KalvorDialectTest, ZeroValuesAsDigitsWidthInMillimetresAndSumsOverFourMarkers)
{
    // Markers are numbered by their line, so @3 is Nul and @8 is Prog. Vier names marker 6 (value
    // 5) five times: Kalvor32 adds four of them to 20, the main program all five to 25. Leeg has N
    // without 0 and leaves no record for its zero, though its line still takes up height. An RT
    // record gives the right edge: a width of 10 cells of 1/12 inch ends at 0.833, and L:=4 ends
    // at 0.333.
    AddForm(u"NUL"_s, u"ALG"_s,
            Text({"A=(0)", "B=(0)", "Nul=SOM,1,2 S:=N0", "Leeg=SOM,1,2 S:=N", "Breed=(abcdefghijklmnop) W:=20",
                  "E=(5)", "Vier=SOM,6,6,6,6,6", "Prog=PROGWAARDE,1 L:=4 D:=0 S:=N0"}),
            Text({"//KOP", "@3", "@4", "@5", "@7", "@8"}));
    EXPECT_EQ(PrintHeader(u"NUL"_s, kKalvor),
              (QStringList{u"  1RT  0.833  0.000         0"_s,
                           // 20 mm hold 9 cells of 1/12 inch.
                           u"  1LT  0.000  0.333abcdefghi"_s, u"  1RT  0.833  0.500        20"_s,
                           u"  1RT  0.333  0.667   0"_s}));
    // The main program: nothing for zero, no width option (the text runs
    // on), all five markers.
    EXPECT_EQ(PrintHeader(u"NUL"_s, kKweker),
              (QStringList{u"  1LT  0.000  0.333abcdefghijklmnop) W:=20"_s, u"  1RT  0.833  0.500        25"_s}));
}

TEST_F(KalvorDialectTest, TimeIsFixedWhenTheLayoutIsOpened)
{
    AddForm(u"TIJD"_s, u"ALG"_s, Text({"Nu=TIJD"}), Text({"//KOP", "@1"}));
    // Taken before the layout is opened, so the printed time is compared with a moment just before
    // it was fixed.
    const QTime before = QTime::currentTime();
    const QStringList records = PrintHeader(u"TIJD"_s, kKalvor);
    ASSERT_EQ(records.size(), 1);
    const QString shown = records[0].mid(19);
    // The hour is padded with a blank and not with a zero, which is why the pattern allows a blank
    // first and the text is trimmed before it is parsed with "h:mm".
    ASSERT_TRUE(QRegularExpression(u"^[ 12]\\d:[0-5]\\d$"_s).match(shown).hasMatch()) << shown.toStdString();
    const QTime time = QTime::fromString(shown.trimmed(), u"h:mm"_s);
    // The printed time has no seconds, so it can lie up to 59 seconds before the moment noted
    // above. The 120 seconds leave room for that and for the time the test itself takes.
    EXPECT_LE(std::abs(time.secsTo(before)), 120);
}

// A device that keeps the text backgrounds it is given.
class TBackgroundDevice : public TFixedMetricDevice {
public:
    explicit TBackgroundDevice(std::shared_ptr<std::vector<QColor>> colours)
        : TFixedMetricDevice(600, 8.0, 11.0, 12.0), m_colours(std::move(colours))
    {
    }
    void SetTextBackground(const QColor &colour) override { m_colours->push_back(colour); }

private:
    // Shared with the test, because the output owns the device through a unique_ptr and may
    // destroy it while the test still has to read the colours.
    std::shared_ptr<std::vector<QColor>> m_colours;
};

TEST_F(KalvorDialectTest, ColourSwitchesTheTextBackgroundOnlyOnThePrinter)
{
    auto colours = std::make_shared<std::vector<QColor>>();
    TDrkrOutput::SetDeviceFactory([colours](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TBackgroundDevice>(colours);
    });
    // The first marker has values outside a colour's range on purpose: 300 is held to 255, 127.6
    // is rounded to 128 and -4 is raised to 0. The third names VOORGROND instead of ACHTERGROND
    // and must not reach SetTextBackground, which is why two calls are expected and not three.
    AddForm(u"KLEUR"_s, u"ALG"_s,
            Text({"Aan=KLEUR,ACHTERGROND,AAN,300,127.6,-4", "Uit=KLEUR,ACHTERGROND,UIT", "Niets=KLEUR,VOORGROND,AAN,1,2,3"}),
            Text({"//KOP", "@1 rood", "@2 gewoon", "@3"}));
    for (const int kind : {2, 1}) {
        SCOPED_TRACE(kind);
        colours->clear();
        TFrmlDrkr printer;
        printer.SetDialect(kKalvor);
        bool busy = true;
        ASSERT_TRUE(printer.OpenLayout(u"KLEUR"_s, u"ALG"_s, busy, nullptr, kind));
        ASSERT_TRUE(printer.BeginDocument());
        printer.PrintSection(1);
        printer.EndDocument();
        if (kind == 2) {
            ASSERT_EQ(colours->size(), 2u);
            EXPECT_EQ(colours->at(0), QColor(255, 128, 0));
            // Switching off arrives as an invalid QColor, the sign for no background. A device has
            // to tell this from black, which is a valid colour.
            EXPECT_FALSE(colours->at(1).isValid());
        } else {
            EXPECT_TRUE(colours->empty());
        }
    }
}

TEST_F(KalvorDialectTest, TheLayoutCheckListsNamesAndSampleWidths)
{
    // Field 3 of this record is what the marker Drukker=DEFDRUK,3 refers to. The listing gives it
    // a width of 4 although the stored value "7" is one character long, so the width does not come
    // from the length of the value.
    AddRecord(u"DEFDRUK"_s, {{3, u"7"_s}});
    TFrmlDrkr printer;
    printer.SetDialect(kKalvor);
    // Each outcome of the check occurs once. A fixed text counts its characters ("Factuur" is 7),
    // a program value takes L:=9, and a sum without L takes 10. A line without an equals sign and
    // one with an unknown keyword get question marks instead of a width, but keep their number, so
    // the lines after them are still numbered as in the layout.
    const QStringList listing = printer.CheckDefinitions(
        Text({"Kop=(Factuur)", "Bedrag=PROGWAARDE,2 L:=9 D:=2", "zonder is-teken", "Fout=ONBEKEND,1",
              "Drukker=DEFDRUK,3", "Som=SOM,2,2"}));
    EXPECT_EQ(listing, (QStringList{
                           u"   1Kop                                    7"_s,
                           u"   2Bedrag                                 9"_s,
                           u"   3???? zonder is-teken                ????"_s,
                           u"   4Fout                                ????"_s,
                           u"   5Drukker                                4"_s,
                           u"   6Som                                   10"_s,
                       }));
    // The check must leave no markers behind in the printer, or a layout editor that calls it
    // would change what the object holds.
    EXPECT_EQ(printer.Markers().Count(), 0);
}

// The printer of a layout is found in steps, and the records here make each step visible. The form
// names field 3 of DEFDRUK, that field holds 7, and DRKGEG record 7 is Kantoor. Field 4 leads in
// the same way through 8 to PDF-schrijver. The key in DRKGEG is padded to four characters on the
// left.
class KalvorPrinterChoiceTest : public KalvorDialectTest {
protected:
    void SetUp() override
    {
        KalvorDialectTest::SetUp();
        AddRecord(u"DRKGEG"_s, {{1, u"   7"_s}, {3, u"Kantoor"_s}});
        AddRecord(u"DRKGEG"_s, {{1, u"   8"_s}, {3, u"PDF-schrijver"_s}});
        AddRecord(u"DEFDRUK"_s, {{3, u"7"_s}, {4, u"8"_s}});
        AddForm(u"BRIEF"_s, u"ALG"_s, Text({"Kop=(Brief)"}), Text({"//KOP", "@1"}), u"3"_s);
        UsePage(8.0, 11.0);
    }
    void UsePage(double width, double height)
    {
        // Every device that is made notes the printer name it was asked for, field 3 of the
        // definition, so m_printers shows which printers were set up and in what order. The lambda
        // holds this, so the factory may not be called once the fixture is gone.
        TDrkrOutput::SetDeviceFactory([this, width, height](QObject *, const TStrList &definition, bool, int) {
            m_printers << definition.Get(3);
            return std::make_unique<TFixedMetricDevice>(600, width, height, 12.0);
        });
    }
    bool Open(TFrmlDrkr &printer, int kind)
    {
        // Cleared first, so the list tells about this opening alone even when the same printer
        // object is opened again.
        m_printers.clear();
        bool busy = true;
        return printer.OpenLayout(u"BRIEF"_s, u"ALG"_s, busy, nullptr, kind);
    }
    QStringList m_printers;
};

TEST_F(KalvorPrinterChoiceTest, PdfAndFaxPrintOnThePrinterOfTheirOwnLayout)
{
    // The page is 8 by 11, higher than wide, so PDF looks for PDFPORT. Its texts are empty because
    // its part here is to name a printer, through field 4 of DEFDRUK.
    AddForm(u"PDFPORT"_s, u"ALG"_s, QString(), QString(), u"4"_s);
    TFrmlDrkr kalvor;
    kalvor.SetDialect(kKalvor);
    ASSERT_TRUE(Open(kalvor, 7));
    // The last entry is compared because an opening may set up more than one device, and the last
    // is the one that prints. With an empty list value(-1) gives an empty string, so the check
    // fails without an index error.
    EXPECT_EQ(m_printers.value(m_printers.size() - 1), u"PDF-schrijver"_s);
    // Paper output keeps the layout's own printer.
    ASSERT_TRUE(Open(kalvor, 2));
    EXPECT_EQ(m_printers, QStringList{u"Kantoor"_s});
    // An explicit printer is used as given.
    kalvor.SetExplicitPrinter(u"Balie"_s, QString());
    ASSERT_TRUE(Open(kalvor, 7));
    // The list has exactly one entry: with an explicit printer neither Kantoor nor PDF-schrijver
    // is set up, not even for a moment.
    EXPECT_EQ(m_printers, QStringList{u"Balie"_s});

    // The main program prints PDF on the layout's printer.
    TFrmlDrkr kweker;
    ASSERT_TRUE(Open(kweker, 7));
    EXPECT_EQ(m_printers, QStringList{u"Kantoor"_s});
}

// A page wider than high turns the search from a PORT layout to a LAND one. No FAXLAND form was
// added, so opening must fail with a message that names it, instead of falling back on Kantoor.
// Kind 2 has no special layout, which the empty answer shows.
TEST_F(KalvorPrinterChoiceTest, ALandscapeFaxWithoutItsLayoutIsNotPrintedOnPaper)
{
    UsePage(11.0, 8.0);
    EXPECT_EQ(TLayoDrkr::SpecialOutputLayout(3, false), u"FAXLAND"_s);
    EXPECT_EQ(TLayoDrkr::SpecialOutputLayout(9, true), u"DCIPORT"_s);
    EXPECT_TRUE(TLayoDrkr::SpecialOutputLayout(2, true).isEmpty());
    TFrmlDrkr kalvor;
    kalvor.SetDialect(kKalvor);
    EXPECT_FALSE(Open(kalvor, 3));
    EXPECT_TRUE(ShownTexts(TShownItem::What::OkBox)
                    .contains(u"Formulier FAXLAND met LayOutcode ALG Niet Gevonden"_s));
}

}  // namespace

namespace {

class KalvorFileTest : public KalvorDialectTest {
protected:
    QByteArray FileText(const QString &path)
    {
        QFile file(path);
        // The text for a missing file differs from an empty result, so a failed comparison shows
        // whether nothing was written or no file was made.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(geen bestand)");
    }
    // A form with a header, detail lines and a closing footer, two records.
    void PrintForm(TFrmlDrkr &printer, const QString &code, int kind, const QString &file)
    {
        printer.SetDialect(kKalvor);
        printer.SetOutputFileName(file);
        bool busy = true;
        // A failing ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run and then report further failures.
        ASSERT_TRUE(printer.OpenLayout(code, u"ALG"_s, busy, nullptr, kind));
        ASSERT_TRUE(printer.BeginDocument());
        const std::vector<std::pair<const char *, const char *>> rows = {{"Jansen", "12.5"}, {"Pietersen", "3"}};
        for (const auto &[name, amount] : rows) {
            printer.ProgramValues().Put(1, QString::fromUtf8(name));
            printer.ProgramValues().Put(2, QString::fromUtf8(amount));
            printer.PrintDetail(2);
        }
        printer.FinishDocument(5, false, false);
        printer.EndDocument();
    }
};

TEST_F(KalvorFileTest, DelimitedFileHoldsOnlyWhatTheDetailLinesPrint)
{
    // The blanks between the references separate columns and do not reach the file. The header and
    // the footer are printed along but must leave no trace in it. S:=NS makes the amount a number,
    // so it stands without quotes or padding as 12.50, and double quotes inside a text become
    // single ones so that they cannot end the field.
    AddForm(u"LIJST"_s, u"ALG"_s,
            Text({"Naam=PROGWAARDE,1", "Bedrag=PROGWAARDE,2 L:=8 D:=2 S:=NS", "Soort=(met \"aanhalingen\")"}),
            Text({"//KOP", "Overzicht @3", "//REGELS", "@1         @2      @3               stuks", "//SLOT",
                  "Einde"}));
    TFrmlDrkr printer;
    const QString file = m_dir.Root() + u"/lijst.csv"_s;
    PrintForm(printer, u"LIJST"_s, 6, file);
    EXPECT_EQ(FileText(file), QByteArray("\"Jansen\";12.50;\"met 'aanhalingen'\";\"stuks\"\r\n"
                                         "\"Pietersen\";3.00;\"met 'aanhalingen'\";\"stuks\"\r\n"));
    // A reference into the printer's output, valid while that printer lives. The columns can still
    // be read after EndDocument.
    const std::vector<TFileColumn> &columns = printer.Output().ColumnFile().Columns();
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].Name, u"NAAM"_s);
    EXPECT_EQ(columns[1].Name, u"BEDRAG"_s);
    EXPECT_EQ(columns[1].Width, 8);
    EXPECT_EQ(columns[1].DecimalsCode, 4);
    // A fixed text has no marker name, so its column is named after its place among the columns:
    // "stuks" is the fourth and becomes TXT0004, as wide as its 5 characters.
    EXPECT_EQ(columns[3].Name, u"TXT0004"_s);
    EXPECT_EQ(columns[3].Width, 5);
    // Nothing goes to the screen's script file or the printer.
    EXPECT_FALSE(printer.Output().ScriptWanted);
    EXPECT_FALSE(printer.Output().PrinterWanted);

    // Without detail lines the whole layout makes the columns and prints.
    AddForm(u"ALLES"_s, u"ALG"_s, Text({"Naam=PROGWAARDE,1"}), Text({"//KOP", "Kop", "//SLOT", "Einde @1"}));
    TFrmlDrkr whole;
    whole.SetDialect(kKalvor);
    whole.SetOutputFileName(file);
    bool busy = true;
    ASSERT_TRUE(whole.OpenLayout(u"ALLES"_s, u"ALG"_s, busy, nullptr, 6));
    ASSERT_TRUE(whole.BeginDocument());
    whole.ProgramValues().Put(1, u"Vries"_s);
    whole.PrintSection(1);
    whole.PrintSection(5);
    whole.EndDocument();
    // The same path is written again and the earlier rows are gone, so a new document replaces the
    // file. The first row has one value although there are three columns: a line writes what it
    // prints and is not filled up with empty fields.
    EXPECT_EQ(FileText(file), QByteArray("\"Kop\"\r\n\"Einde\";\"Vries\"\r\n"));
    EXPECT_EQ(whole.Output().ColumnFile().Columns().size(), 3u);
}

TEST_F(KalvorFileTest, LabelsAcrossGoToADbfFileOneRecordEach)
{
    // Field 10 is 3, yet LabelsAcross must answer 1 for this kind of output. With three across,
    // several labels would share a row and could not each become a record.
    AddRecord(u"ETIKS"_s, {{1, u"STICK"_s}, {2, u"ALG"_s}, {6, u"25.4"_s}, {7, u"12.7"_s}, {8, u"50.8"_s},
                           {10, u"3"_s}, {11, Text({"Nr=PROGWAARDE,1 L:=3", "Aantal=PROGWAARDE,2 L:=4 D:=0 S:=NS"})},
                           {12, Text({"Nr @1", "@2"})}});
    TEtikDrkr printer;
    printer.SetDialect(kKalvor);
    const QString file = m_dir.Root() + u"/stickers.dbf"_s;
    printer.SetOutputFileName(file);
    bool busy = true;
    ASSERT_TRUE(printer.OpenLayout(u"STICK"_s, u"ALG"_s, busy, nullptr, 5));
    EXPECT_EQ(printer.LabelsAcross(), 1);
    ASSERT_TRUE(printer.BeginDocument());
    for (int i = 1; i <= 3; ++i) {
        printer.ProgramValues().Put(1, QString::number(100 + i));
        printer.ProgramValues().Put(2, QString::number(i * 5));
        printer.PrintLabels(1);
    }
    printer.FinishDocument(0, false, false);
    printer.EndDocument();

    auto table = std::make_unique<TDbfTb>(nullptr);
    table->SetDatabaseName(m_dir.Root());
    table->SetTableName(u"stickers.dbf"_s);
    table->Open();
    ASSERT_EQ(table->FieldCount(), 3);
    // Columns follow the order of the layout over both label lines: the fixed text "Nr" first,
    // then the two markers under their names in upper case. Both lines of a label thus end up in
    // one record.
    EXPECT_EQ(table->FieldName(1), u"TXT0001"_s);
    EXPECT_EQ(table->FieldName(2), u"NR"_s);
    EXPECT_EQ(table->FieldName(3), u"AANTAL"_s);
    QStringList records;
    for (table->First(); !table->Eof(); table->Next()) {
        // Fields of a .DBF have a fixed width and come back padded, so they are trimmed before
        // they are compared.
        records << table->GetFieldText(1).trimmed() + u"|"_s + table->GetFieldText(2).trimmed() + u"|"_s +
                       table->GetFieldText(3).trimmed();
    }
    EXPECT_EQ(records, (QStringList{u"Nr|101|5"_s, u"Nr|102|10"_s, u"Nr|103|15"_s}));
}

}  // namespace

namespace {

// Labels 1 mm high on a roll: no rows per page in Kalvor32, so a second run
// goes on where the first ended; the main program counts rows of 1 mm and
// starts a new page.
TEST_F(KalvorDialectTest, LabelsOnARollGoOnWithoutANewPage)
{
    AddRecord(u"ETIKS"_s, {{1, u"ROL"_s}, {2, u"ALG"_s}, {6, u"1"_s}, {8, u"50.8"_s}, {10, u"1"_s},
                           {11, Text({"Nr=PROGWAARDE,1"})}, {12, Text({"Nr @1"})}});
    for (const TLayoutDialect dialect : {kKalvor, kKweker}) {
        SCOPED_TRACE(dialect == kKalvor ? "Kalvor32" : "PlonixKweker");
        TEtikDrkr printer;
        printer.SetDialect(dialect);
        bool busy = true;
        ASSERT_TRUE(printer.OpenLayout(u"ROL"_s, u"ALG"_s, busy, nullptr, 1));
        EXPECT_EQ(printer.RowsPerPage() > 0, dialect == kKweker);
        ASSERT_TRUE(printer.BeginDocument());
        printer.PrintLabels(1);
        printer.FinishDocument(0, false, false);
        // Printed after FinishDocument but before EndDocument: the document stays open between the
        // two runs, and this is where the builds differ, in whether the second run may use the
        // rest of the page.
        printer.PrintLabels(1);
        printer.FinishDocument(0, false, false);
        printer.EndDocument();
        QFile file(printer.GetScriptFileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Counted in the raw file because Records leaves the page records out. Two runs of one
        // label give 1 page in Kalvor32 and 2 in the main program.
        const int pages = int(file.readAll().count("PG "));
        EXPECT_EQ(pages, dialect == kKalvor ? 1 : 2);
    }
}

}  // namespace

namespace {

TEST_F(KalvorDialectTest, TextAfterAFlowingReferenceGoesOnWhereTheLastOutputEnded)
{
    AddForm(u"STROOM"_s, u"ALG"_s, Text({"A=(Jan)", "B=(Piet)"}),
            Text({"//KOP", "x@\u00E61 en @\u00E62!", "@\u00E61   @2   vast"}));
    // On the first line each text starts where the last one ended: x is 1 cell, Jan ends at 4, "
    // en " at 8 and Piet at 12, which gives 1/12, 4/12, 8/12 and 12/12 inch. On the second line @2
    // and "vast" stand at characters 6 and 11 of the layout line, so at 0.500 and 0.917. Had
    // "vast" followed Piet it would have come at 13/12.
    EXPECT_EQ(PrintHeader(u"STROOM"_s, kKalvor), (QStringList{
                                                      u"  1LT  0.000  0.000x"_s,
                                                      u"  1LT  0.083  0.000Jan"_s,
                                                      u"  1LT  0.333  0.000 en "_s,
                                                      u"  1LT  0.667  0.000Piet"_s,
                                                      u"  1LT  1.000  0.000!"_s,
                                                      // Up to an ordinary reference (the blanks
                                                      // between leave no record), then columns.
                                                      u"  1LT  0.000  0.167Jan"_s,
                                                      u"  1LT  0.500  0.167Piet"_s,
                                                      u"  1LT  0.917  0.167vast"_s,
                                                  }));
}

// A device that keeps the driver escapes it is given and answers the raw
// data query as a driver that knows it.
class TEscapeDevice : public TFixedMetricDevice {
public:
    TEscapeDevice(std::shared_ptr<std::vector<std::pair<int, QByteArray>>> escapes, bool raw)
        : TFixedMetricDevice(600, 8.0, 11.0, 12.0), m_escapes(std::move(escapes)), m_raw(raw)
    {
    }
    int Escape(int code, const QByteArray &data) override
    {
        // The query is answered but not noted, so m_escapes holds the data that was sent and the
        // tests need not skip the question.
        if (code == 888) {
            return m_raw ? 1919 : 0;
        }
        m_escapes->push_back({code, data});
        return 1;
    }

private:
    std::shared_ptr<std::vector<std::pair<int, QByteArray>>> m_escapes;
    bool m_raw;
};

TEST_F(KalvorDialectTest, CodeSendsAMarkerOrAProgramValueToThePrinterUnchanged)
{
    auto escapes = std::make_shared<std::vector<std::pair<int, QByteArray>>>();
    // M takes the text of a marker and P a program value, each by its number. Marker 1 is not
    // printed itself. Program value 3 is never filled, so Leeg must send nothing, not even an
    // empty block.
    AddForm(u"CODES"_s, u"ALG"_s, Text({"Vet=(\x1b(s3B)", "Stuur=CODE,M,1", "Prog=CODE,P,2", "Leeg=CODE,P,3"}),
            Text({"//KOP", "@2@3@4"}));
    for (const bool raw : {true, false}) {
        for (const int kind : {2, 1}) {
            SCOPED_TRACE(testing::Message() << "raw " << raw << " kind " << kind);
            escapes->clear();
            TDrkrOutput::SetDeviceFactory([escapes, raw](QObject *, const TStrList &, bool, int) {
                return std::make_unique<TEscapeDevice>(escapes, raw);
            });
            TFrmlDrkr printer;
            printer.SetDialect(kKalvor);
            bool busy = true;
            ASSERT_TRUE(printer.OpenLayout(u"CODES"_s, u"ALG"_s, busy, nullptr, kind));
            printer.ProgramValues().Put(2, u"&l2A"_s);
            ASSERT_TRUE(printer.BeginDocument());
            printer.PrintSection(1);
            printer.EndDocument();
            if (kind == 1) {
                EXPECT_TRUE(escapes->empty());
                continue;
            }
            // The code the data goes out under follows the answer to the query: a driver that does
            // not know raw data gets the same bytes under the older number.
            const int escape = raw ? 1919 : 19;
            ASSERT_EQ(escapes->size(), 2u);
            // The data starts with its length in two bytes, low byte first: 5 for the escape
            // character and "(s3B", 7 bytes in all. The size is given to QByteArray because the
            // second byte is zero and would otherwise end the text.
            EXPECT_EQ(escapes->at(0), std::make_pair(escape, QByteArray("\x05\x00\x1b(s3B", 7)));
            EXPECT_EQ(escapes->at(1), std::make_pair(escape, QByteArray("\x04\x00&l2A", 6)));
        }
    }
}

}  // namespace

namespace {

class KalvorRawTextTest : public KalvorDialectTest {
protected:
    void SetUp() override
    {
        KalvorDialectTest::SetUp();
        // Takes the place of the real sender, so no printer is needed. A job is noted before the
        // answer is given, so a refused job also stands in m_jobs. The lambda uses this, which is
        // why TearDown removes it.
        TRawTextDevice::SetSender([this](const QString &printer, const QString &document, const QByteArray &data,
                                         QString *) {
            m_jobs << (printer + u"|"_s + document + u"|"_s + QString::fromLatin1(data));
            return m_accepts;
        });
    }
    void TearDown() override
    {
        TRawTextDevice::SetSender({});
        KalvorDialectTest::TearDown();
    }
    // A short document: two texts on a line, one lower, a line, a new page.
    void PrintRaw(TDrkrOutput &output, int kind)
    {
        TStrList definition;
        definition.Put(0, u"7"_s);
        // The part from " on " is the port and does not belong to the name: the job must go to
        // "Zebra".
        definition.Put(3, u"Zebra on kantoor"_s);
        output.KalvorKinds = true;
        output.Setup(nullptr, definition, true, kind);
        ASSERT_TRUE(output.BeginDocument());
        output.TextOut(u"Partij"_s, 0, 0, 0);
        // A raw text has no positions across a line. The gap between x 0 and x 2 is not filled
        // with blanks, and the two texts join to "Partij 12". The lower text gives one line end,
        // and the new page a form feed.
        output.TextOut(u" 12"_s, 0, 2, 0);
        output.TextOut(u"Rozen"_s, 0, 0, 0.5);
        output.DrawLine(0, 1, 3, 1, 0.01, 0, 0);
        output.NewPage();
        output.TextOut(u"Tulpen \u00E9\u00E9n"_s, 0, 0, 0);
        output.EndDocument();
    }
    QStringList m_jobs;
    bool m_accepts = true;
};

TEST_F(KalvorRawTextTest, TextsGoToThePrinterAsTheyStandInOneJob)
{
    // One output object prints three documents in a row. The raw text setting stays with it, so
    // SetRawText is called once.
    TDrkrOutput output;
    output.SetRawText(u"Stickers"_s, QString());
    PrintRaw(output, 2);
    EXPECT_EQ(m_jobs, QStringList{u"Zebra|Stickers|Partij 12\r\nRozen\r\n\fTulpen \u00E9\u00E9n"_s});

    // A printer that cannot take the job is reported.
    m_jobs.clear();
    // The sender now refuses, and the message must name the printer without its port. The flag
    // stays false for the screen run below, where the sender should not be called at all.
    m_accepts = false;
    PrintRaw(output, 2);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow)
                    .contains(u"Printer Zebra kan Niet worden Geopend voor Directe Aansturing?"_s));

    // The screen gets its script file, no raw job.
    m_jobs.clear();
    PrintRaw(output, 1);
    EXPECT_TRUE(m_jobs.isEmpty());
}

// A label of the newest structure (ETIKS field 14 "J") prints as raw text;
// for a printer on the port "FILE:" the user names the file when the
// layout is opened, and cancelling that cancels the print.
TEST_F(KalvorRawTextTest, RawLabelsForAFilePrinterAskForTheFile)
{
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(u"ETIKS"_s, definition.fields));
        // The dictionary must give 13 fields for the added one to become number 14, the number
        // under which AddRecord fills it below. If the dictionary grows, this stops the test here
        // instead of letting "J" land in another field.
        ASSERT_EQ(definition.fields.size(), 13u);
        definition.fields.push_back({u"ETKSCHAKEL"_s, 'C', 1, 0});
        IndexDefsFromDictionary(u"ETIKS"_s, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, u"ETIKS.DBF"_s), definition, true);
    }
    AddRecord(u"ETIKS"_s, {{1, u"RAUW"_s}, {2, u"ALG"_s}, {3, u"Stickers"_s}, {6, u"25.4"_s}, {8, u"50.8"_s},
                           {10, u"1"_s}, {11, Text({"Nr=PROGWAARDE,1"})}, {12, Text({"Partij @1"})}, {14, u"J"_s}});
    const QString file = m_dir.Root() + u"/etiket.prn"_s;
    QStringList asked;
    QString answer = file;
    // An empty answer stands for a cancelled question; the optional then still has a value. The
    // function refers to local variables of the test, so it may not outlive them.
    SetOutputFileQuestion([&](QObject *, const QString &extension) -> std::optional<QString> {
        asked << extension;
        return answer;
    });
    // Declared after those variables and so destroyed before them. It also removes the question
    // when an ASSERT leaves the test early.
    const auto guard = qScopeGuard([] { SetOutputFileQuestion({}); });
    const auto open = [](TEtikDrkr &printer) {
        printer.SetDialect(kKalvor);
        printer.SetExplicitPrinter(u"Zebra on FILE:"_s, QString());
        bool busy = true;
        return printer.OpenLayout(u"RAUW"_s, u"ALG"_s, busy, nullptr, 2);
    };
    {
        TEtikDrkr printer;
        ASSERT_TRUE(open(printer)) << ShownTexts(TShownItem::What::OkBox).join(u"|"_s).toStdString();
        // Asked once, during the opening, so the file name is known before the document begins.
        EXPECT_EQ(asked, QStringList{QString()});
        ASSERT_TRUE(printer.BeginDocument());
        printer.ProgramValues().Put(1, u"12"_s);
        printer.PrintLabels(1);
        printer.FinishDocument(0, false, false);
        printer.EndDocument();
    }
    // The port FILE: leads the job into the named file, and the sender must not see it as well.
    EXPECT_TRUE(m_jobs.isEmpty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray raw = written.readAll();
    EXPECT_TRUE(raw.startsWith("Partij") && raw.contains("12")) << raw.toStdString();
    EXPECT_TRUE(ShownTexts(TShownItem::What::OkBox).isEmpty());

    // Cancelled: no print, and nothing to report.
    answer.clear();
    TEtikDrkr cancelled;
    EXPECT_FALSE(open(cancelled));
    // The count went from one to two, which shows that this opening failed after the question was
    // asked and not for an earlier reason. No message follows, since the user made the choice.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(ShownTexts(TShownItem::What::OkBox).isEmpty());
    EXPECT_TRUE(m_jobs.isEmpty());
}

TEST_F(KalvorRawTextTest, ARawJobForAFilePrinterIsWrittenIntoTheFile)
{
    const QString file = m_dir.Root() + u"/rauw.prn"_s;
    TDrkrOutput output;
    // The second argument sends the job to a file. The definition in PrintRaw still names "Zebra
    // on kantoor", so here the file name decides and not the port.
    output.SetRawText(u"Stickers"_s, file);
    PrintRaw(output, 2);
    EXPECT_TRUE(m_jobs.isEmpty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("Partij 12\r\nRozen\r\n\fTulpen \xE9\xE9n"));
}

}  // namespace

TEST_F(KalvorDialectTest, APrinterThatWritesAFileTakesThePitchOfItsFontForScreenPrinterPdfAndDci)
{
    // The device's font is one cell of 1/10 inch; the layout asks for 12.
    const std::pair<int, double> cases[] = { { 0, 12.0 }, { 1, 10.0 }, { 2, 10.0 }, { 3, 12.0 }, { 4, 12.0 },
                                             { 5, 12.0 }, { 6, 12.0 }, { 7, 10.0 }, { 9, 10.0 } };
    for (const auto &[kind, expected] : cases) {
        SCOPED_TRACE(kind);
        TDrkrOutput output;
        output.KalvorKinds = true;
        // The device is given before Setup, so its font can be measured there. Each kind gets a
        // new output, because Setup may change Cpi and a value left by one kind would spoil the
        // next.
        output.SetDevice(std::make_unique<TFixedMetricDevice>(600, 8.0, 11.0, 10.0));
        TStrList definition;
        definition.Put(0, u"7"_s);
        definition.Put(3, u"Tekstprinter on FILE:"_s);
        output.Cpi = 12.0;
        output.Setup(nullptr, definition, true, kind);
        EXPECT_DOUBLE_EQ(output.Cpi, expected);
    }
}
