// The layout printer: where literal texts and marker values land, page
// breaks with continuation footer and follow-on header, the closing footer,
// markers and their totals, hidden lines, replay of stored records, the
// printer choice and the limit of the screen document.

#include "printing/engine/layout_printer.h"
#include "printing_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using printing_test::Text;

namespace {

class LayoutPrinterTest : public printing_test::PrintingTest {
protected:
    // Page height of the fixed-metric page for the next opening.
    void UsePageHeight(double inches)
    {
        // The height is captured by value because the factory is called later, after this function
        // has returned.
        TDrkrOutput::SetDeviceFactory([inches](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TFixedMetricDevice>(600, 8.0, inches, 12.0);
        });
    }
    // The records of the script file without the page's PG and FG records.
    static QStringList Records(TLayoDrkr &printer, bool withPages = false)
    {
        QStringList records;
        // A file that can't be opened gives an empty list, so a comparison with expected records
        // fails instead of passing unnoticed.
        QFile file(printer.GetScriptFileName());
        if (!file.open(QIODevice::ReadOnly)) {
            return records;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString record = QString::fromLatin1(line).remove(QLatin1Char('\r'));
            if (record.isEmpty()) {
                continue;
            }
            // The page number takes the first three characters, so the kind is at 3 and 4. PG
            // records give the page size and FG records the font.
            const QString kind = record.mid(3, 2);
            if (!withPages && (kind == QLatin1String("PG") || kind == QLatin1String("FG"))) {
                continue;
            }
            records << record;
        }
        return records;
    }
    // Opens the layout with code ALG and expects the printer to be free. A failed ASSERT leaves
    // only this helper, not the calling test, which goes on to its next statement.
    void Open(TLayoDrkr &printer, const QString &code, int kind = 1, TDbList *tables = nullptr)
    {
        // Starts as true so that the check below proves OpenLayout itself cleared it.
        bool busy = true;
        ASSERT_TRUE(printer.OpenLayout(code, u"ALG"_s, busy, tables, kind));
        ASSERT_FALSE(busy);
    }
};

TEST_F(LayoutPrinterTest, LiteralsAndValuesKeepTheirColumns)
{
    // Markers are numbered from 1 in the order of their definitions: @1 is Jansen, @2 Jan, @3
    // Langenaam and @4 the amount. S:=N makes the amount a number, printed with a decimal comma
    // and aligned on the right.
    AddForm(u"PLAATS"_s, u"ALG"_s, Text({"Naam=(Jansen)", "Kort=(Jan)", "Lang=(Langenaam)", "Bedrag=(12.5) S:=N"}),
            Text({"//KOP", "Naam: @1", "@I2, welkom", "@0", "a@b", "@002 z", "x@2 y", "Totaal\u00BB3",
                  "Mid\u00AB2", "Bedrag @4", "   ingesprongen"}));
    TFrmlDrkr printer;
    Open(printer, u"PLAATS"_s);
    ASSERT_TRUE(printer.BeginDocument());
    // A reference takes up its own columns in the line: in "x@2 y" the value starts at column 1
    // and y at column 4, x 0.333. The RT position is the right edge: "12,5" starts at column 7 and
    // is 4 wide, so it ends at 11 / 12 = 0.917. CT gives the middle: "Mid" is centred at 1.5 / 12
    // = 0.125. Leading blanks become an offset, so "ingesprongen" starts at 0.250.
    printer.PrintSection(1);
    printer.EndDocument();
    EXPECT_EQ(Records(printer), (QStringList{
                                    u"  1LT  0.000  0.000Naam: "_s,
                                    u"  1LT  0.500  0.000Jansen"_s,
                                    u"  1LT  0.000  0.167Jan"_s,
                                    u"  1LT  0.250  0.167, welkom"_s,
                                    u"  1LT  0.083  0.3330"_s,
                                    u"  1LT  0.000  0.500a"_s,
                                    u"  1LT  0.167  0.500b"_s,
                                    u"  1LT  0.000  0.667Jan"_s,
                                    u"  1LT  0.250  0.6672 z"_s,
                                    u"  1LT  0.000  0.833x"_s,
                                    u"  1LT  0.083  0.833Jan"_s,
                                    u"  1LT  0.333  0.833y"_s,
                                    u"  1RT  0.500  1.000Totaal"_s,
                                    u"  1LT  0.500  1.000Langenaam"_s,
                                    u"  1CT  0.125  1.167Mid"_s,
                                    u"  1LT  0.250  1.167Jan"_s,
                                    u"  1LT  0.000  1.333Bedrag "_s,
                                    u"  1RT  0.917  1.33312,5"_s,
                                    u"  1LT  0.250  1.500ingesprongen"_s,
                                }));
}

// A page of six lines: header, four detail lines, footer.
class PageBreakTest : public LayoutPrinterTest {
protected:
    void SetUp() override
    {
        LayoutPrinterTest::SetUp();
        UsePageHeight(1.0);
        // Section numbers don't follow the order of the blocks here: the tests print //REGELS as
        // 2, //KOP2 as 4 and //SLOT as 5. The Totaal marker adds up marker 3, the amount, over the
        // details.
        AddForm(u"OVERZ"_s, u"ALG"_s,
                Text({"Nr=PROGWAARDE,1", "Pagina=PAGINA", "Bedrag=PROGWAARDE,2 L:=8 D:=2", "Totaal=TOTAAL,3 D:=2"}),
                Text({"//KOP", "Overzicht @2", "//KOP2", "Vervolg @2", "//REGELS", "Regel @1 @3", "//SLOT1",
                      "Transport", "//SLOT", "Totaal @4"}));
    }
    // Prints count details numbered from first and closes with section 5. The number is also the
    // amount, so a total can be worked out from the range: 1 to 5 gives 15,00.
    void PrintDocument(TLayoDrkr &printer, int first, int count, bool fill)
    {
        for (int i = first; i < first + count; ++i) {
            printer.ProgramValues().Put(1, QString::number(i));
            printer.ProgramValues().Put(2, QString::number(i));
            printer.PrintDetail(2);
        }
        // With fill the closing footer goes to the foot of the page; without it the footer comes
        // straight after the last detail.
        printer.FinishDocument(5, fill, false);
    }
};

TEST_F(PageBreakTest, ContinuationFooterFollowOnHeaderAndClosingFooter)
{
    TFrmlDrkr printer;
    Open(printer, u"OVERZ"_s);
    EXPECT_EQ(printer.LinesPerPage(), 6);
    EXPECT_EQ(printer.LastDetailLine(), 4);
    ASSERT_TRUE(printer.BeginDocument());
    PrintDocument(printer, 1, 5, true);
    printer.EndDocument();
    EXPECT_EQ(Records(printer, true), (QStringList{
                                          u"  1PG  8.000  1.000"_s,
                                          u"  1FGCourier New,10,Normaal"_s,
                                          u"  1LT  0.000  0.000Overzicht "_s,
                                          u"  1RT  1.083  0.000  1"_s,
                                          u"  1LT  0.000  0.167Regel "_s,
                                          u"  1LT  0.500  0.1671"_s,
                                          u"  1LT  0.750  0.167    1,00"_s,
                                          u"  1LT  0.000  0.333Regel "_s,
                                          u"  1LT  0.500  0.3332"_s,
                                          u"  1LT  0.750  0.333    2,00"_s,
                                          u"  1LT  0.000  0.500Regel "_s,
                                          u"  1LT  0.500  0.5003"_s,
                                          u"  1LT  0.750  0.500    3,00"_s,
                                          u"  1LT  0.000  0.667Regel "_s,
                                          u"  1LT  0.500  0.6674"_s,
                                          u"  1LT  0.750  0.667    4,00"_s,
                                          u"  1LT  0.000  0.833Transport"_s,
                                          u"  2PG  8.000  1.000"_s,
                                          u"  2FGCourier New,10,Normaal"_s,
                                          u"  2LT  0.000  0.000Vervolg "_s,
                                          u"  2RT  0.917  0.000  2"_s,
                                          u"  2LT  0.000  0.167Regel "_s,
                                          u"  2LT  0.500  0.1675"_s,
                                          u"  2LT  0.750  0.167    5,00"_s,
                                          u"  2LT  0.000  0.833Totaal "_s,
                                          u"  2RT  1.417  0.833     15,00"_s,
                                      }));
}

TEST_F(PageBreakTest, WithoutFillTheFooterFollowsTheLastDetail)
{
    TFrmlDrkr printer;
    Open(printer, u"OVERZ"_s);
    ASSERT_TRUE(printer.BeginDocument());
    PrintDocument(printer, 1, 1, false);
    printer.EndDocument();
    const QStringList records = Records(printer);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.mid(records.size() - 2),
              (QStringList{u"  1LT  0.000  0.333Totaal "_s, u"  1RT  1.417  0.333      1,00"_s}));
}

TEST_F(PageBreakTest, ASecondDocumentStartsOnANewPageWithItsOwnTotals)
{
    TFrmlDrkr printer;
    Open(printer, u"OVERZ"_s);
    ASSERT_TRUE(printer.BeginDocument());
    PrintDocument(printer, 1, 2, true);
    // Comes after the first footer has printed its total of 1 + 2 = 3,00 and before the next
    // detail adds 7, so that each footer shows its own sum.
    printer.ResetTotals();
    PrintDocument(printer, 7, 1, true);
    printer.EndDocument();
    const QStringList records = Records(printer, true);
    // The script numbers its pages on through both documents, while the number printed in the
    // header belongs to one document.
    EXPECT_TRUE(records.contains(u"  2PG  8.000  1.000"_s));
    // The page number starts again and the total holds the second document only.
    EXPECT_TRUE(records.contains(u"  2RT  1.083  0.000  1"_s));
    EXPECT_TRUE(records.contains(u"  2RT  1.417  0.833      7,00"_s));
    EXPECT_TRUE(records.contains(u"  1RT  1.417  0.833      3,00"_s));
}

// A job keeping lines together asks for the break before its next line:
// the page ends with the continuation footer at the foot, the line opens the
// next page under the follow-on header, and asking twice breaks once.
TEST_F(PageBreakTest, ABreakAskedBeforeTheNextDetailEndsThePageThere)
{
    TFrmlDrkr printer;
    Open(printer, u"OVERZ"_s);
    ASSERT_TRUE(printer.BeginDocument());
    printer.ProgramValues().Put(1, u"1"_s);
    printer.PrintDetail(2);
    EXPECT_EQ(printer.PageNumber(), 1);
    EXPECT_EQ(printer.CurrentLine(), 2);
    printer.BreakPageBeforeNextDetail();
    printer.BreakPageBeforeNextDetail();
    // The request moves the current line to 4 + 1 = 5, the state of a full page. The second
    // request finds that state already there and changes nothing.
    EXPECT_EQ(printer.CurrentLine(), printer.LastDetailLine() + 1);
    printer.ProgramValues().Put(1, u"2"_s);
    printer.PrintDetail(2);
    EXPECT_EQ(printer.PageNumber(), 2);
    // The new page holds its follow-on header and one detail, so the next free line is 2 again.
    EXPECT_EQ(printer.CurrentLine(), 2);
    printer.FinishDocument(5, false, false);
    printer.EndDocument();
    const QStringList records = Records(printer, true);
    EXPECT_TRUE(records.contains(u"  1LT  0.000  0.167Regel "_s));
    EXPECT_TRUE(records.contains(u"  1LT  0.000  0.833Transport"_s));
    EXPECT_TRUE(records.contains(u"  2LT  0.000  0.000Vervolg "_s));
    EXPECT_TRUE(records.contains(u"  2LT  0.500  0.1672"_s));
    // A third page would mean that the second request had caused a break of its own.
    EXPECT_FALSE(records.contains(u"  3PG  8.000  1.000"_s));
}

// A group closed with section 4 (its own page, the next group on a new
// one): the section goes at the foot of the page, not over its head.
TEST_F(PageBreakTest, AGroupClosedWithTheFollowOnHeaderEndsItsPageAtTheFoot)
{
    TFrmlDrkr printer;
    Open(printer, u"OVERZ"_s);
    ASSERT_TRUE(printer.BeginDocument());
    printer.ProgramValues().Put(1, u"1"_s);
    printer.ProgramValues().Put(2, u"1"_s);
    printer.PrintDetail(2);
    printer.FinishDocument(4, true, false);
    // The next detail opens page 2 with the first header, Overzicht, because the closed group
    // makes this the start of a new document, not a continuation.
    printer.PrintDetail(2);
    printer.FinishDocument(5, true, false);
    printer.EndDocument();
    const QStringList records = Records(printer, true);
    EXPECT_TRUE(records.contains(u"  1LT  0.000  0.833Vervolg "_s));
    EXPECT_FALSE(records.contains(u"  1LT  0.000  0.000Vervolg "_s));
    EXPECT_TRUE(records.contains(u"  2LT  0.000  0.000Overzicht "_s));
}

TEST_F(PageBreakTest, AnAbortedDocumentEndsWithTheEscLine)
{
    TFrmlDrkr printer;
    Open(printer, u"OVERZ"_s);
    ASSERT_TRUE(printer.BeginDocument());
    printer.ProgramValues().Put(1, u"1"_s);
    printer.PrintDetail(2);
    printer.FinishDocument(5, true, true);
    printer.EndDocument();
    EXPECT_EQ(Records(printer).back(), u"  1LT  0.000  0.500*********** ESC *********** ESC ***********"_s);
}

TEST_F(PageBreakTest, TheScreenDocumentStopsAfter999Pages)
{
    // The detail section is four lines high, three of them empty, so a single detail fills the
    // page and 1001 details need 1001 pages.
    AddForm(u"LANG"_s, u"ALG"_s, Text({"Nr=PROGWAARDE,1"}),
            Text({"//KOP", "Kop", "//REGELS", "@1", "", "", "", "//SLOT1", "Vervolg", "//SLOT", "Einde"}));
    TFrmlDrkr printer;
    Open(printer, u"LANG"_s);
    ASSERT_TRUE(printer.BeginDocument());
    for (int i = 1; i <= 1001; ++i) {
        printer.ProgramValues().Put(1, QString::number(i));
        printer.PrintDetail(2);
    }
    printer.FinishDocument(5, true, false);
    printer.EndDocument();
    // The limit is passed with details still to come, yet the message appears once.
    EXPECT_EQ(ShownTexts(TShownItem::What::MessageWindow),
              (QStringList{u"Maximaal Aantal Pagina's voor Schermafdruk bereikt (999)"_s}));
    const QStringList records = Records(printer);
    // Page 999 is completed with its continuation footer. Nothing of a later page may follow, and
    // detail 1000 may not turn up on page 1 either.
    EXPECT_EQ(records.back(), u"999LT  0.000  0.833Vervolg"_s);
    EXPECT_TRUE(records.contains(u"999LT  0.000  0.167999"_s));
    EXPECT_FALSE(records.contains(u"  1LT  0.000  0.1671000"_s));
    // The layout printer itself went on to the end.
    EXPECT_EQ(printer.PageNumber(), 0);
}

class MarkerTest : public LayoutPrinterTest { };

TEST_F(MarkerTest, ValuesOfTheKeywords)
{
    // One definition and the value expected after evaluation. The order of the cases matters,
    // since definitions refer to each other by position.
    struct Case {
        const char *definition;
        const char *value;
    };
    // References count from 1, so KNIP,1,3,2 takes two characters from position 3 of ABCDEF: CD.
    // The error texts for KNIP and TRIM show the index counted from 0: reference 0 gives -1 and 99
    // gives 98. SOM and PLAK pass over references that don't exist, so SOM,5,5,99 is 12.5 + 12.5 =
    // 25.0. DELING,5,4 divides by zero and keeps the dividend 12.5, shown as 13 without decimals.
    // An ALS condition picks the first result marker when it holds and the second when not: marker
    // 2 isn't empty, so LEEG takes marker 3.
    const std::vector<Case> cases = {
        {"A=(ABCDEF)", "ABCDEF"},
        {"B=(  AB  )", "  AB  "},
        {"C=(AB)", "AB"},
        {"Z=(0)", "0"},
        {"N=(12.5)", "12.5"},
        {"K=KNIP,1,3,2", "CD"},
        {"K0=KNIP,0,1,3", "KNIP -1 ???"},
        {"T=TRIM,LR,2", "AB"},
        {"T2=TRIM,N,3 L:=6", "    AB"},
        {"S=SOM,5,5,99 D:=1", "      25.0"},
        {"D=DELING,5,4", "        13"},
        {"P=PROGWAARDE,3 L:=5 D:=1", " 12.3"},
        {"PL=PLAK,3,1,77", "ABABCDEF"},
        {"X=XYZ", "MARKER 14 ???"},
        {"geen gelijkteken", "MARKER 15  ???"},
        {"Pr=PRODUKT,5,5 L:=6", "   156"},
        {"G=ALS,GELIJK,3,3,1,2", "ABCDEF"},
        {"M=ALS,MINDER,4,5,3,1", "AB"},
        {"L=ALS,LEEG,2,1,3", "AB"},
        {"W=ALS,WAT,1,2", "ALS  ???"},
        {"Tot=TOTAAL,0", "TOTAAL  ???"},
        {"Tr=TRIM,L,99", "TRIM 98 ???"},
        {"Dbv=ORDER,12", "BESTAND ORDER ???"},
        {"Pg=PAGINA", "  0"},
        {"Ref=LAYOUTVERWIJZING,LAYOUT,,ALT", "LAYOUTVERWIJZING"},
        {"Kn=KNIP,1,3,2 L:=4 D:=1", "    "},
        {"Tt=TOTAAL,1", "          "},
        // Numbers wider than their field are cut to it; zero is blank.
        {"Pk=PROGWAARDE,3 L:=3 D:=1", "12."},
        {"Pn=PROGWAARDE,5 L:=4 D:=1", "    "},
        {"Sw=SOM,5,5,5 L:=2 D:=2", "37"},
        {"Sf=SOM,5,5 L:=8 D:=3", "  25.000"},
        {"Sm=DELING,5,5 L:=6 D:=4", "1.0000"},
    };
    // The definitions go in as one text with a line for each marker, just as a layout stores them.
    QString definitions;
    for (const Case &c : cases) {
        definitions += QString::fromUtf8(c.definition) + u"\r\n"_s;
    }
    TFrmlDrkr printer;
    // Building comes before the value is put, so the program value has to be read at evaluation.
    // L:= sets the width and D:= the decimals: 12.345 with L:=5 D:=1 becomes " 12.3".
    printer.BuildMarkers(definitions);
    printer.ProgramValues().Put(3, u"12.345"_s);
    printer.Markers().EvaluateAll();
    // Faulty definitions keep their place in the list. Dropping one would shift the number of
    // every marker after it.
    ASSERT_EQ(printer.Markers().Count(), int(cases.size()));
    for (int i = 0; i < int(cases.size()); ++i) {
        // Get counts from 0, unlike the references in the definitions: marker 14 is Get(13).
        EXPECT_EQ(printer.Markers().Get(i)->Value, QString::fromUtf8(cases[std::size_t(i)].value)) << cases[std::size_t(i)].definition;
    }
    // Faulty definitions are shown as they are built, 4 seconds each.
    const auto shown = Shown().ShownOf(TShownItem::What::MessageWindow);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, u"MARKER 14 ???"_s);
    EXPECT_EQ(shown[1].text, u"MARKER 15  ???"_s);
    EXPECT_EQ(shown[2].text, u"BESTAND ORDER ???"_s);
    EXPECT_EQ(shown[0].seconds, 4);
}

TEST_F(MarkerTest, DatabaseFieldsOfTheJobsTables)
{
    // The layout serves as its own data: it is stored in FORMLR, and the markers read fields 1, 2
    // and 5 of that record. DBVELD is the long form, and its table name may be in lower case.
    AddForm(u"VELD"_s, u"ALG"_s, Text({"Code=FORMLR,1 L:=4", "Lay=DBVELD,formlr,2 S:=N", "Cpi=FORMLR,5 L:=5 D:=1"}),
            Text({"//KOP", "@1 @2 @3"}), QString(), u"10"_s);
    // Declared before the printer, which gets its address, so that the list is destroyed after the
    // printer.
    TDbList tables;
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(TableIdFORMLR)}, true, tables));
    TFrmlDrkr printer;
    Open(printer, u"VELD"_s, 1, &tables);
    // The markers take the fields of the current record, so the table has to stand on a record
    // before evaluation.
    tables.GetTable(TableIdFORMLR)->First();
    printer.Markers().EvaluateAll();
    // Widths and decimals apply to fields as well: the code is cut to four characters, and the 10
    // with L:=5 D:=1 becomes " 10.0".
    EXPECT_EQ(printer.Markers().Get(0)->Value, u"VELD"_s);
    EXPECT_EQ(printer.Markers().Get(1)->Value, u"ALG"_s);
    EXPECT_EQ(printer.Markers().Get(1)->Alignment, QLatin1Char('N'));
    EXPECT_EQ(printer.Markers().Get(2)->Value, u" 10.0"_s);
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::MessageWindow).empty());
}

TEST_F(MarkerTest, ConditionsHideLinesAndLinesJoinTwoReferences)
{
    // Marker 3 picks marker 1, which hides the line, when the name is empty, and reference 0,
    // which prints nothing, when there is a name. Marker 4 draws a line: its first reference sets
    // the start and its second the end, so the LN record comes after the text. The width 0.254 mm
    // is 0.010 inch.
    AddForm(u"VERB"_s, u"ALG"_s,
            Text({"Weg=VERBERG,REGEL", "Naam=PROGWAARDE,1", "Als=ALS,LEEG,2,1,0", "Lijn=TEKEN,LIJN,0.254,0,0,0"}),
            Text({"//KOP", "@3Naam @2", "@1 nooit", "@4 zichtbaar", "", "", "@4"}));
    TFrmlDrkr printer;
    Open(printer, u"VERB"_s);
    ASSERT_TRUE(printer.BeginDocument());
    printer.PrintSection(1);
    printer.ProgramValues().Put(1, u"Jansen"_s);
    // The section starts at the top of the same page again. With a name the first line stays, so
    // the visible text moves from y 0.000 to 0.167 and the drawn line runs from 0.167 to 0.667,
    // three lines further down.
    printer.PrintSection(1);
    printer.EndDocument();
    EXPECT_EQ(Records(printer), (QStringList{
                                    // No name: the first two lines are taken back.
                                    u"  1LT  0.250  0.000zichtbaar"_s,
                                    u"  1LN  0.000  0.000  0.000  0.500  0.010  0.000"_s,
                                    // With a name only the second line goes.
                                    u"  1LT  0.167  0.000Naam "_s,
                                    u"  1LT  0.583  0.000Jansen"_s,
                                    u"  1LT  0.250  0.167zichtbaar"_s,
                                    u"  1LN  0.000  0.167  0.000  0.667  0.010  0.000"_s,
                                }));
}

TEST_F(MarkerTest, FontsAndBinsReachTheOutput)
{
    // A font marker prints no text but keeps its two columns, so the words start at 2 / 12 = 0.167
    // whatever the font size. The name klein selects the small font, which is Courier New,10 here.
    // The bin marker leaves no record in the script file.
    AddForm(u"FONT"_s, u"ALG"_s, Text({"F=FONT,Arial,12,Vet", "K=FONT,klein", "B=BAK,2"}),
            Text({"//KOP", "@1Groot", "@2klein@3"}));
    TFrmlDrkr printer;
    Open(printer, u"FONT"_s);
    ASSERT_TRUE(printer.BeginDocument());
    printer.PrintSection(1);
    printer.EndDocument();
    EXPECT_EQ(Records(printer, true), (QStringList{u"  1PG  8.000 11.000"_s, u"  1FGCourier New,10,Normaal"_s,
                                             u"  1FGArial,12,Vet"_s, u"  1LT  0.167  0.000Groot"_s,
                                             u"  1FGCourier New,10,Normaal"_s, u"  1LT  0.167  0.167klein"_s}));
}

TEST_F(LayoutPrinterTest, StoredRecordsPrintAgainInTheLayout)
{
    // Has no detail section: the details are stored records that keep their own positions, and the
    // layout adds only headers and the continuation footer.
    AddForm(u"ARCH"_s, u"ALG"_s, QString(), Text({"//KOP", "Kop", "//KOP2", "Kop2", "//SLOT1", "Vervolg"}));
    TFrmlDrkr printer;
    Open(printer, u"ARCH"_s);
    ASSERT_TRUE(printer.BeginDocument());
    printer.ReplayScriptLine(u"  1LT  1.000  1.000een"_s);
    printer.ReplayScriptLine(u"  1LT  1.000  1.167twee"_s);
    // A higher page number in the record causes the break: page 1 gets its Vervolg and page 2
    // opens with Kop2. The footer is at 0.167, right below the header, because replayed records
    // don't move the current line.
    printer.ReplayScriptLine(u"  2LT  1.000  1.000drie"_s);
    // This form has a wider page number and the kind LTEKST, and the next has no page number at
    // all. Both are written as LT, the second on the page under way.
    printer.ReplayScriptLine(u"   3LTEKST  2.000  1.000oud"_s);
    printer.ReplayScriptLine(u"ATEKST  0.500  0.500archief"_s);
    printer.EndDocument();
    EXPECT_EQ(Records(printer, true), (QStringList{
                                          u"  1PG  8.000 11.000"_s,
                                          u"  1FGCourier New,10,Normaal"_s,
                                          u"  1LT  0.000  0.000Kop"_s,
                                          u"  1LT  1.000  1.000een"_s,
                                          u"  1LT  1.000  1.167twee"_s,
                                          u"  1LT  0.000  0.167Vervolg"_s,
                                          u"  2PG  8.000 11.000"_s,
                                          u"  2FGCourier New,10,Normaal"_s,
                                          u"  2LT  0.000  0.000Kop2"_s,
                                          u"  2LT  1.000  1.000drie"_s,
                                          u"  2LT  0.000  0.167Vervolg"_s,
                                          u"  3PG  8.000 11.000"_s,
                                          u"  3FGCourier New,10,Normaal"_s,
                                          u"  3LT  0.000  0.000Kop2"_s,
                                          u"  3LT  2.000  1.000oud"_s,
                                          u"  3LT  0.500  0.500archief"_s,
                                      }));
}

TEST_F(LayoutPrinterTest, ThePrinterDefinitionGivesMarginsAndFonts)
{
    // Margins are in millimetres, with 5 for the bottom, 10 for the top and 25.4 for the left. The
    // small font ",7" has no name and takes Arial from the main font. J in field 15 asks for the
    // switch box message.
    AddRecord(u"DRKGEG"_s, {{1, u"   7"_s}, {3, u"Kantoor"_s}, {5, u"Arial,9,Normaal"_s}, {7, u",7"_s},
                            {11, u"5"_s}, {12, u"10"_s}, {13, u"25.4"_s}, {15, u"J"_s}});
    // The layout names a column, not a printer: its 3 points to field 3 of this record, which
    // holds printer 7.
    AddRecord(u"DEFDRUK"_s, {{3, u"7"_s}});
    AddForm(u"MARGE"_s, u"ALG"_s, Text({"K=FONT,KLEIN"}), Text({"//KOP", "X@1y"}), u"3"_s);
    TMeldSwitchBoxFrmlDrkr printer;
    Open(printer, u"MARGE"_s, 2);
    EXPECT_DOUBLE_EQ(printer.LeftMargin(), 1.0);
    EXPECT_DOUBLE_EQ(printer.TopMargin(), 10 / 25.4);
    EXPECT_DOUBLE_EQ(printer.BottomMargin(), 5 / 25.4);
    // The margins take 15 / 25.4 = 0.591 inch off the 11 inch page. The 10.409 inches left hold
    // 62.5 lines at 6 to the inch, cut to 62.
    EXPECT_EQ(printer.LinesPerPage(), 62);
    EXPECT_EQ(printer.Output().Font(2), (printing::TFontParts{u"Arial"_s, 7}));
    // The switch box is asked for once per layout printer, without time limit.
    Open(printer, u"MARGE"_s, 2);
    const auto shown = Shown().ShownOf(TShownItem::What::MessageWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Druk op een Toets als de Printer-Switchbox goed staat."_s);

    // The screen: the same margins, and the script file.
    TFrmlDrkr screen;
    Open(screen, u"MARGE"_s, 1);
    ASSERT_TRUE(screen.BeginDocument());
    screen.PrintSection(1);
    screen.EndDocument();
    // Positions include the margins: X is at the left margin 1.000 and the top margin 0.394, and
    // y, at column 3, is at 1.000 + 0.250.
    EXPECT_EQ(Records(screen, true), (QStringList{u"  1PG  8.000 11.000"_s, u"  1FGArial,9,Normaal"_s,
                                                  u"  1LT  1.000  0.394X"_s, u"  1FGArial,7,Normaal"_s,
                                                  u"  1LT  1.250  0.394y"_s}));
    // Still one message: opening for the screen doesn't ask for the switch box.
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::MessageWindow).size(), 1u);
}

TEST_F(LayoutPrinterTest, APrinterThatWritesAFileTakesThePitchOfItsFont)
{
    // The device's font is one cell of 1/10 inch ("W" 60 dots at 600 dpi)
    // unless the case says otherwise; the layout's pitch is 12 unless given.
    struct Case {
        const char *printerName;
        int kind;
        const char *layoutCpi;
        double fontCpi;
        double expectedCpi;
    };
    // The font's pitch replaces the layout's only for a printer on the FILE: port, in upper or
    // lower case, when it is coarser than the layout's pitch and at least one character to the
    // inch. So 12 gives way to 10, while 8 stays and a font pitch of 0.5 is ignored.
    const Case cases[] = {
        { "Tekstprinter on FILE:", 1, "", 10.0, 10.0 },
        { "Tekstprinter on FILE:", 2, "", 10.0, 10.0 },
        { "Tekstprinter on file:", 1, "", 10.0, 10.0 },
        { "Tekstprinter on FILE:", 88, "", 10.0, 12.0 }, // the DBF file keeps its columns
        { "Tekstprinter on LPT1:", 1, "", 10.0, 12.0 },
        { "Tekstprinter on LPT1:", 2, "", 10.0, 12.0 },
        { "FILE:", 1, "", 10.0, 12.0 },                  // a printer name, no port
        { "Tekstprinter on FILE:", 1, "8", 10.0, 8.0 },  // already coarser than the font
        { "Tekstprinter on FILE:", 1, "", 0.5, 12.0 },   // a font wider than an inch
        { "Tekstprinter on FILE:", 1, "", 12.0, 12.0 },
    };
    // Case n prints through printer column n + 1, which names printer n.
    std::map<int, QString> columns;
    // A single record serves all the cases. Case 1 uses column 2, so its layout is stored with
    // printer column n + 1 = 2, which names printer 1.
    for (int n = 1; n <= int(std::size(cases)); ++n) {
        columns[n + 1] = QString::number(n);
    }
    AddRecord(u"DEFDRUK"_s, columns);
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        SCOPED_TRACE(std::string(c.printerName) + " kind " + std::to_string(c.kind) + " cpi " + c.layoutCpi);
        // Copied to a local so that the factory holds the number itself and not a reference to the
        // case.
        const double fontCpi = c.fontCpi;
        TDrkrOutput::SetDeviceFactory([fontCpi](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TFixedMetricDevice>(600, 8.0, 11.0, fontCpi);
        });
        AddRecord(u"DRKGEG"_s, {{1, QString::number(n).rightJustified(4)}, {3, QString::fromUtf8(c.printerName)}});
        // Each case gets a layout code of its own, so that opening can't find the layout of an
        // earlier case.
        const QString code = u"PITCH"_s + QString::number(n);
        AddForm(code, u"ALG"_s, Text({"Naam=(Jansen)"}), Text({"//KOP", "Naam: @1"}), QString::number(n + 1),
                QString::fromUtf8(c.layoutCpi));
        TFrmlDrkr printer;
        Open(printer, code, c.kind);
        EXPECT_DOUBLE_EQ(printer.Output().Cpi, c.expectedCpi);
        // Only the screen kind is printed and read back; for the others the pitch after opening is
        // enough.
        if (c.kind == 1) {
            ASSERT_TRUE(printer.BeginDocument());
            printer.PrintSection(1);
            printer.EndDocument();
            // The value starts in column 6 of the line.
            EXPECT_EQ(Records(printer),
                      (QStringList{ u"  1LT  0.000  0.000Naam: "_s,
                                    u"  1LT  "_s + QString::number(6 / c.expectedCpi, 'f', 3) + u"  0.000Jansen"_s }));
        }
    }
}

TEST_F(LayoutPrinterTest, AMissingLayoutDoesNotOpen)
{
    TFrmlDrkr printer;
    bool busy = false;
    // False means that the layout doesn't exist. A printer in use is reported differently, by a
    // true result with the busy flag set.
    EXPECT_FALSE(printer.OpenLayout(u"NIETS"_s, u"ALG"_s, busy, nullptr, 1));
    EXPECT_EQ(ShownTexts(TShownItem::What::OkBox), (QStringList{u"Formulier NIETS met LayOutcode ALG Niet Gevonden"_s}));
}

TEST_F(LayoutPrinterTest, OnePrinterDocumentAtATime)
{
    AddForm(u"PRT"_s, u"ALG"_s, QString(), Text({"//KOP", "a"}));
    TFrmlDrkr first;
    Open(first, u"PRT"_s, 2);
    // From here until EndDocument the first document holds the printer.
    ASSERT_TRUE(first.BeginDocument());
    TFrmlDrkr second;
    bool busy = false;
    EXPECT_TRUE(second.OpenLayout(u"PRT"_s, u"ALG"_s, busy, nullptr, 2));
    EXPECT_TRUE(busy);
    // With the abort flag already set, the wait for the printer ends at once with false instead of
    // going on until the first document is done.
    const bool abort = true;
    EXPECT_FALSE(second.OpenLayoutWhenFree(u"PRT"_s, u"ALG"_s, &abort, nullptr, 2));
    first.EndDocument();
    // The flag is still set, yet the layout opens: it counts only while there is something to wait
    // for.
    EXPECT_TRUE(second.OpenLayoutWhenFree(u"PRT"_s, u"ALG"_s, &abort, nullptr, 2));
}

}  // namespace
