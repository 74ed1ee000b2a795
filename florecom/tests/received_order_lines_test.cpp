// The review of a received order's lines on orders the real intake stored:
// an ORDERS file goes through a processing pass into a fresh data directory,
// the lines model loads the order and the grower's edits, answers and saves
// are checked against what ends up in FEORDR, FEORDS, FEORDRC and FEORD.

#include "florecom/received_order_lines.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "core/tables/locks_counters.h"
#include "edi/florecom_order_queries.h"
#include "products/product_installation.h"

using namespace edi_cycle_test;
using namespace fe_lines;

namespace {

const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";

// Line 1: 10 packages of 50 ("003"), cart type 001 with 600 pieces over 3
// layers, price 0.45 condition 014 in EUR. Line 2 the same product, 4
// packages. Both with the buyer's and the seller's party.
const QByteArray kTwoLines =
    "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'"
    "CCI+++S20:161:VBN'CAV+7:161:VBN'<parties>"
    "LIN+2++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos wit'QTY+21:4:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'<parties>";

class ReceivedOrderLinesTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(S("BEDRF"), 30, S(kCompanyEan));
        Add(S("RELATIE"), {{1, S("    10")}, {3, S("Bloemenhandel Jansen")}, {22, S(kBuyerEan)}, {38, S("V")}});
        Add(S("PROD"), {{1, S("    100")}, {2, S("   123")}, {3, S("Roos Avalanche")}, {8, S("050")}, {9, S("B")},
                        {16, S("S20")}, {17, S("S05")}, {32, S("REG1")}, {39, S("J")}, {126, S("A100")}});
        Add(S("PROD"), {{1, S("    200")}, {2, S("   124")}, {3, S("Tulp geel")}, {8, S("060")}, {16, S("S20")},
                        {18, S("S98")}, {10, S("X")}, {39, S("J")}});
        Add(S("VBNPROD"), {{1, S("   123")}, {3, S("Rosa")}});
        Add(S("VBNPROD"), {{1, S("   124")}, {3, S("Tulipa")}});
        Add(S("FUST"), {{1, S("565")}, {2, S("Emmer")}, {10, S("J")}});
        Add(S("FUST"), {{1, S("800")}, {2, S("Stuks")}, {10, S("J")}});
        Add(S("VALUTA"), {{1, S("EUR")}, {2, S("Euro")}});
        Add(S("KEUZE"), {{1, S("PRYSCOND")}, {2, S("014")}, {3, S("Per stuk")}});
        Add(S("KEUZE"), {{1, S("KARTYPE ")}, {2, S("001")}, {3, S("Stapelwagen")}, {4, S("DC")}});
        Add(S("KEUZE"), {{1, S("KARTYPE ")}, {2, S("999")}, {3, S("Geen kar")}, {4, S("GK")}});
        for (const char *unit : {"001", "003", "004", "005"})
            Add(S("KEUZE"), {{1, S("MEASURE ")}, {2, S(unit)}, {3, S("Eenheid")}, {4, S(unit)}});
        RunPass(Message(kTwoLines));
        ASSERT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/orders.edi"))) << ProcessingLog().toStdString();
        KeepStoredOrder();
        OpenModel();
    }

    // The received-order tables' files as the intake left them, to start
    // several cases from.
    QStringList OrderTableFiles() const
    {
        return QDir(m_dir.DataDir()).entryList({S("FEORD*")}, QDir::Files);
    }
    void KeepStoredOrder()
    {
        QDir().mkpath(m_dir.Root() + S("/kept"));
        for (const QString &file : OrderTableFiles())
            ASSERT_TRUE(QFile::copy(m_dir.DataDir() + S("/") + file, m_dir.Root() + S("/kept/") + file));
    }
    void RestoreStoredOrder()
    {
        m_model.reset();
        m_tables.CloseAll();
        for (const QString &file : OrderTableFiles()) {
            QFile::remove(m_dir.DataDir() + S("/") + file);
            ASSERT_TRUE(QFile::copy(m_dir.Root() + S("/kept/") + file, m_dir.DataDir() + S("/") + file));
        }
    }

    void TearDown() override
    {
        m_model.reset();
        m_tables.CloseAll();
        CycleTest::TearDown();
    }

    static QByteArray Message(const QByteArray &lines)
    {
        const QByteArray parties = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'NAD+SE+" + kCompanyEan + ":160:9'";
        QByteArray text = lines;
        text.replace("<parties>", parties);
        return QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
               ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'" +
               text + "UNS+S'UNT+30+1'UNZ+1+ICH1'";
    }

    void RunPass(const QByteArray &text)
    {
        Touch(m_receive + S("orders.edi"), m_now, text);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }

    // The stored order header as the header window hands it over.
    TStrList StoredHeader()
    {
        TStrList header;
        auto orders = Open(S("FEORD"));
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next()) {
            if (!orders->GetFieldText(2).trimmed().isEmpty()) {
                orders->ReadRecordToList(header, orders->FieldCount());
                break;
            }
        }
        return header;
    }

    void OpenModel()
    {
        m_model.reset();
        m_tables.CloseAll();
        ASSERT_TRUE(OpenFeOrderLineTables(nullptr, m_tables)) << m_tableMessages.join(S("|")).toStdString();
        m_model = std::make_unique<TFeOrderLinesModel>(nullptr, m_tables, StoredHeader());
        ASSERT_TRUE(m_model->LoadLines());
        ASSERT_EQ(m_model->Count(), 2);
    }

    TScriptedInteraction &Script() { return m_interaction->Get(); }

    // The trimmed field of every stored line, in line order.
    QStringList LineFields(int field) { return Fields(S("FEORDR"), field); }
    QString OrderField(int field) { return Fields(S("FEORD"), field).value(0); }

    QStringList QuestionLines() const
    {
        QStringList lines;
        for (const TShownItem &item : m_interaction->Get().ShownOf(TShownItem::What::Question))
            lines << item.question.lines;
        return lines;
    }

    TFeLine &Line(int row) { return m_model->Row(row); }

    TDbList m_tables;
    std::unique_ptr<TFeOrderLinesModel> m_model;
};

TEST_F(ReceivedOrderLinesTest, TheIntakesOrderLoadsWithItsCodesKnownAndItsRememberedValues)
{
    const TFeLine &line = Line(0);
    EXPECT_EQ(line.Trimmed(kLineNumber), S("1"));
    EXPECT_EQ(line.unitText, S("003"));
    EXPECT_EQ(line.cartTypeText, S("DC"));
    EXPECT_EQ(line.marker, QString()) << line.Get(kRemark).toStdString();
    EXPECT_EQ(line.Trimmed(kStatus), QString());
    EXPECT_EQ(line.Trimmed(kTotalPieces), S("500"));
    EXPECT_EQ(line.Remembered(kPackages).trimmed(), S("10"));
    EXPECT_EQ(m_model->LoadedLineNumbers(), (QStringList{S("   1"), S("   2")}));
}

TEST_F(ReceivedOrderLinesTest, ALineWithCodesOutsideTheirListsLoadsRejectedAndNamesThem)
{
    {
        auto lines = Open(S("FEORDR"));
        lines->SetIndexNr(1);
        lines->Last();
        lines->SetFieldAndPost(kCartType, S("777"));
        lines->SetFieldAndPost(kOrderUnit, S("009"));
    }
    OpenModel();
    const TFeLine &line = Line(1);
    EXPECT_EQ(line.cartTypeText, S("***"));
    EXPECT_EQ(line.unitText, S("***"));
    EXPECT_EQ(line.Trimmed(kStatus), S("A"));
    EXPECT_EQ(line.marker, kMarkerInvalidCode);
    // The names are cut to the remark's width less 32: 8 of the 40.
    EXPECT_EQ(line.Get(kRemark), S("Ongeldige waarde gevonden bij: Kartype,").leftJustified(40));
    EXPECT_EQ(Line(0).marker, QString());
}

// The cell rules and the completeness and acceptance checks, one case a row.
TEST_F(ReceivedOrderLinesTest, CellRulesAndLineChecks)
{
    struct Case {
        const char *name;
        std::function<void(TFeLine &)> edit;
        std::function<bool(TFeOrderLinesModel &)> act; // the rule under test; its result
        bool expectedResult;
        std::vector<int> answers;
        const char *expectedMessage; // in a question's lines or a message; empty: none of the checks' texts
        const char *absentMessage;
        std::function<void(const TFeLine &)> after;
    };
    const int statusColumn = ColumnOfField(kStatus);
    const int layersColumn = ColumnOfField(kLayersPerCart);
    const std::vector<Case> cases = {
        {"X in the status puts the loaded status back", [](TFeLine &l) { l.Set(kStatus, S("X")); },
         [&](TFeOrderLinesModel &m) { return m.CellExit(statusColumn, 0, true).accepted; }, true, {}, "", "",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), QString()); }},
        {"A answered Nee puts the loaded status back", [](TFeLine &l) { l.Set(kStatus, S("A")); },
         [&](TFeOrderLinesModel &m) {
             const TFeCellExit exit = m.CellExit(statusColumn, 0, true);
             EXPECT_EQ(exit.nextColumn, statusColumn + 2) << "the VBN code is passed";
             return exit.accepted;
         },
         true, {kChoiceSecond}, "", "", [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), QString()); }},
        {"A answered Ja rejects the line", [](TFeLine &l) { l.Set(kStatus, S("A")); },
         [&](TFeOrderLinesModel &m) { return m.CellExit(statusColumn, 0, true).accepted; }, true, {kChoiceFirst},
         "De regel wordt gemarkeerd als (Afgewezen).", "",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), S("A")); }},
        {"packaging 800 with 5 pieces is incomplete",
         [](TFeLine &l) {
             l.Set(kPackaging, S("   800"));
             l.Set(kPiecesPerPackage, S("       5"));
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, false, {kChoiceSecond},
         "- Het aantal per fust bij fustcode 800 moet 1 zijn.", "", nullptr},
        {"packaging 800 with 5 pieces passes on a rejected line",
         [](TFeLine &l) {
             l.Set(kPackaging, S("   800"));
             l.Set(kPiecesPerPackage, S("       5"));
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, true); }, true, {}, "", "", nullptr},
        {"Regel Afkeuren rejects an incomplete line",
         [](TFeLine &l) { l.Set(kProduct, QString()); }, [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); },
         true, {kChoiceFirst}, "- Het Product moet ingevuld worden.", "",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), S("A")); }},
        {"cart type 999 needs no carts",
         [](TFeLine &l) {
             l.Set(kCartType, S("999"));
             l.Set(kCarts, QString());
             l.Set(kReceivedCarts, QString());
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, true, {}, "", "", nullptr},
        {"another cart type does need them",
         [](TFeLine &l) {
             l.Set(kCarts, QString());
             l.Set(kReceivedCarts, QString());
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, false, {kChoiceSecond},
         "- Het aantal karren moet ingevuld worden.", "", nullptr},
        {"100 pieces a cart over 3 layers keep the cursor",
         [](TFeLine &l) {
             l.Set(kPiecesPerCart, S("     100"));
             l.Set(kLayersPerCart, S("       3"));
         },
         [&](TFeOrderLinesModel &m) { return m.CellExit(layersColumn, 0, true).accepted; }, false, {},
         "Het aantal stuks (per volle kar) kan niet gelijkmatig worden verdeeld over dit aantal lagen.", "", nullptr},
        {"100 pieces a cart over 4 layers are accepted",
         [](TFeLine &l) {
             l.Set(kPiecesPerCart, S("     100"));
             l.Set(kLayersPerCart, S("       4"));
         },
         [&](TFeOrderLinesModel &m) { return m.CellExit(layersColumn, 0, true).accepted; }, true, {}, "",
         "Het aantal stuks (per volle kar) kan niet gelijkmatig worden verdeeld over dit aantal lagen.", nullptr},
        {"unit 004, 2 layers of 25 are not 60 pieces",
         [](TFeLine &l) {
             l.Set(kOrderUnit, S("004"));
             l.Set(kQuantity, S("       2"));
             l.Set(kReceivedQuantity, S("       2"));
             l.Set(kPiecesPerCart, S("     100"));
             l.Set(kLayersPerCart, S("       4"));
             l.Set(kTotalPieces, S("        60"));
             l.Set(kReceivedTotalPieces, S("        60"));
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, false, {kChoiceSecond},
         "- Het aantal (te leveren) eenheden is gewijzigd.", "", nullptr},
        {"unit 004, 2 layers of 25 are 50 pieces",
         [](TFeLine &l) {
             l.Set(kOrderUnit, S("004"));
             l.Set(kQuantity, S("       2"));
             l.Set(kReceivedQuantity, S("       2"));
             l.Set(kPiecesPerCart, S("     100"));
             l.Set(kLayersPerCart, S("       4"));
             l.Set(kTotalPieces, S("        50"));
             l.Set(kReceivedTotalPieces, S("        50"));
             l.Set(kPiecesPerPackage, S("       5"));
             l.Set(kReceivedPiecesPerPackage, S("       5"));
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, true, {}, "",
         "- Het aantal (te leveren) eenheden is gewijzigd.",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), S("G")); }},
        {"a price to be supplied may be raised",
         [](TFeLine &l) {
             l.Set(kReceivedPrice, QString());
             l.Set(kPriceToBeSupplied, S("J"));
             l.Set(kPrice, S("     0.600"));
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, true, {}, "",
         "- De verkoopprijs is verhoogd.", nullptr},
        {"a price to be supplied must be filled in",
         [](TFeLine &l) {
             l.Set(kReceivedPrice, QString());
             l.Set(kPriceToBeSupplied, S("J"));
             l.Set(kPrice, QString());
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, false, {kChoiceSecond},
         "- De prijs moet aangevuld worden.", "", nullptr},
        {"a raised price is a difference",
         [](TFeLine &l) { l.Set(kPrice, S("     0.600")); },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, false, {kChoiceSecond},
         "- De verkoopprijs is verhoogd.", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenModel();
        Script().Clear();
        TheMessageLogger->Lines();
        const int loggedBefore = TheMessageLogger->Lines().Count();
        c.edit(Line(0));
        for (int answer : c.answers)
            Script().AddAnswers({answer});
        EXPECT_EQ(c.act(*m_model), c.expectedResult);
        EXPECT_EQ(Script().RemainingAnswers(), 0);
        EXPECT_EQ(Script().UnansweredQuestions(), 0);
        QStringList shown = QuestionLines();
        for (int i = loggedBefore; i < TheMessageLogger->Lines().Count(); ++i)
            shown << TheMessageLogger->Lines().Get(i);
        const QString all = shown.join(S("\n"));
        if (*c.expectedMessage)
            EXPECT_TRUE(all.contains(S(c.expectedMessage))) << all.toStdString();
        if (*c.absentMessage)
            EXPECT_FALSE(all.contains(S(c.absentMessage))) << all.toStdString();
        if (c.after)
            c.after(Line(0));
    }
}

// The line states through the save: what each answer leaves in the lines'
// status (FEORDR 5) and in the order's flags handled and all accepted
// (FEORD 11 and 12).
TEST_F(ReceivedOrderLinesTest, TheStatesOfTheLinesAndTheOrderThroughTheSave)
{
    struct Case {
        const char *name;
        std::function<void(TFeLine &)> editFirstLine;
        std::vector<int> answers;
        bool saved;
        QStringList statuses; // FEORDR 5 of lines 1 and 2 afterwards
        const char *handled;  // FEORD 11
        const char *allAccepted;  // FEORD 12
    };
    auto morePackages = [](TFeLine &l) { l.Set(kPackages, S("      12")); };
    const std::vector<Case> cases = {
        {"unchanged lines are accepted", nullptr, {}, true, {S("G"), S("G")}, "J", "J"},
        {"a difference offered as a counter-proposal", morePackages, {kChoiceFirst, kChoiceFirst}, true,
         {S("V"), S("G")}, "J", "N"},
        {"a difference approved after discussion", morePackages, {kChoiceFirst, kChoiceSecond}, true,
         {S("B"), S("G")}, "J", "J"},
        {"a difference approved, the second question closed with Esc", morePackages, {kChoiceFirst, kChoiceEsc},
         true, {S("B"), S("G")}, "J", "J"},
        // The refused line is written with the status it had by then; the
        // order stays unhandled so that it is not answered half reviewed.
        {"a difference to change stops the save", morePackages, {kChoiceSecond}, false, {S("G"), QString()}, "N",
         "N"},
        {"an incomplete line rejected", [](TFeLine &l) { l.Set(kProduct, QString()); }, {kChoiceFirst}, true,
         {S("A"), S("G")}, "J", "N"},
        {"an incomplete line to change writes nothing", [](TFeLine &l) { l.Set(kProduct, QString()); },
         {kChoiceSecond}, false, {QString(), QString()}, "N", "N"},
        {"a rejected line is not checked again", [](TFeLine &l) {
             l.Set(kStatus, S("A"));
             l.Set(kPackages, S("      12"));
         },
         {}, true, {S("A"), S("G")}, "J", "N"},
        {"deleted characteristics make a counter-proposal", [](TFeLine &l) { l.Set(kCharacteristicCount, S("F")); },
         {}, true, {S("V"), S("G")}, "J", "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the order as the intake stored it.
        RestoreStoredOrder();
        OpenModel();
        Script().Clear();
        if (c.editFirstLine)
            c.editFirstLine(Line(0));
        for (int answer : c.answers)
            Script().AddAnswers({answer});
        EXPECT_EQ(m_model->SaveAll(), c.saved);
        EXPECT_EQ(Script().RemainingAnswers(), 0);
        EXPECT_EQ(Script().UnansweredQuestions(), 0);
        EXPECT_EQ(LineFields(kStatus), c.statuses);
        EXPECT_EQ(OrderField(11), S(c.handled));
        EXPECT_EQ(OrderField(12), S(c.allAccepted));
    }
}

TEST_F(ReceivedOrderLinesTest, ARemovedLineTakesItsPartiesAlongSoANewLineInheritsNone)
{
    auto partiesOfLine = [this](const QString &number) {
        std::array<TFeParty, kFePartySlots> parties;
        ReadFeLineParties(nullptr, m_model->OrderKey() + number, parties);
        QStringList glns;
        for (const TFeParty &party : parties) {
            if (!party.gln.isEmpty())
                glns << party.gln;
        }
        return glns;
    };
    ASSERT_EQ(partiesOfLine(S("   2")), (QStringList{S(kBuyerEan), S(kCompanyEan)}));
    TFeLine copy = Line(0);
    m_model->RemoveRow(1);
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(LineFields(kLineNumber), QStringList{S("1")});
    EXPECT_TRUE(partiesOfLine(S("   2")).isEmpty()) << "the removed line's parties are gone";

    // The grower adds a line: it takes number 2 and has no parties. An empty
    // row left below it is no line.
    const int row = m_model->AppendRow();
    for (int field = 3; field < kFieldSlots; ++field)
        Line(row).Set(field, copy.Get(field));
    Line(row).Set(kProduct, S("100"));
    ASSERT_TRUE(m_model->CellExit(ColumnOfField(kProduct), row, true).accepted);
    m_model->AppendRow();
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(Script().UnansweredQuestions(), 0);
    EXPECT_EQ(LineFields(kLineNumber), (QStringList{S("1"), S("2")}));
    EXPECT_TRUE(partiesOfLine(S("   2")).isEmpty());
    EXPECT_FALSE(partiesOfLine(S("   1")).isEmpty()) << "the kept line keeps its own";
}

// What a new line's product brings is kept under a key of its own until the
// save numbers the line; then it is the line's, and a removed new line takes
// it along.
TEST_F(ReceivedOrderLinesTest, ANewLinesCharacteristicsFollowItToItsNumber)
{
    auto keysOfCharacteristics = [this] {
        QStringList keys;
        auto table = Open(S("FEORDS"));
        table->SetIndexNr(1);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldText(1).trimmed().isEmpty())
                keys << table->GetFieldPadded(1).mid(46).trimmed() + S(":") + table->GetFieldText(3).trimmed();
        }
        return keys;
    };
    const QStringList before = keysOfCharacteristics();
    const TFeLine copy = Line(0);
    auto addLine = [&] {
        const int row = m_model->AppendRow();
        for (int field = 3; field < kFieldSlots; ++field) {
            if (field != kProduct)
                Line(row).Set(field, copy.Get(field));
        }
        Line(row).Set(kProduct, S("200"));
        EXPECT_TRUE(m_model->CellExit(ColumnOfField(kProduct), row, true).accepted);
        return row;
    };
    // One new line removed again, one saved.
    m_model->RemoveRow(addLine());
    EXPECT_EQ(keysOfCharacteristics(), before);
    addLine();
    Script().AddAnswers({kChoiceFirst, kChoiceFirst});  // the VBN code differs: a counter-proposal
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(LineFields(kLineNumber), (QStringList{S("1"), S("2"), S("3")}));
    EXPECT_EQ(keysOfCharacteristics(), (before + QStringList{S("3:S20"), S("3:S98")}));
}

TEST_F(ReceivedOrderLinesTest, TheProductsLoadGivesPiecesPerFullCartNotPackagesPerLayer)
{
    // 50 a package, 4 packages a layer, 3 layers on the stacking trolley.
    Add(S("PRODBEL"), {{1, S("    100")}, {2, S("565")}, {3, S("007")}, {6, S("   50")}, {8, S("   4")},
                       {10, S("   3")}});
    OpenModel();
    TFeLine &line = Line(0);
    // 25 packages, 10 to a cart: no equal loading of the line's own figures.
    line.Set(kPackages, S("      25"));
    line.Set(kPiecesPerCart, S("     500"));
    line.Set(kLayersPerCart, S("       2"));
    m_model->RecomputeCartLoading(0, false, false);
    EXPECT_EQ(line.Trimmed(kPiecesPerCart), S("600")) << "4 x 3 x 50";
    EXPECT_EQ(line.Trimmed(kLayersPerCart), S("3"));
    EXPECT_EQ(line.Trimmed(kTotalPieces), S("1250"));
    EXPECT_EQ(line.Trimmed(kCarts), S("2.1"));
    EXPECT_EQ(line.Remembered(kCarts), line.Get(kCarts));
}

TEST_F(ReceivedOrderLinesTest, AnEqualLoadingOfTheLinesOwnFiguresIsKept)
{
    TFeLine &line = Line(0);
    line.Set(kPackages, S("      24"));
    m_model->RecomputeCartLoading(0, false, false);
    EXPECT_EQ(line.Trimmed(kPiecesPerCart), S("600"));
    EXPECT_EQ(line.Trimmed(kCarts), S("2.0"));
    EXPECT_EQ(line.Trimmed(kTotalPieces), S("1200"));
    EXPECT_EQ(line.Trimmed(kPackagesPerCart), S("12"));
}

TEST_F(ReceivedOrderLinesTest, ANewProductAddsTheSortCodesTheLineLacksNumberedAfterItsLast)
{
    auto characteristics = [this] {
        QStringList rows;
        auto table = Open(S("FEORDS"));
        table->SetIndexNr(1);
        const QString key = m_model->LineKey(Line(0));
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == key.leftJustified(table->FieldWidth(1)))
                rows << table->GetFieldText(2).trimmed() + S(":") + table->GetFieldText(3).trimmed() + S("=") +
                            table->GetFieldText(4).trimmed() + S("/") + table->GetFieldText(5).trimmed();
        }
        return rows;
    };
    const QStringList before = characteristics();
    ASSERT_EQ(before, (QStringList{S("1:S20=007/F"), S("2:S05=B/F")}));
    Line(0).Set(kProduct, S("200"));
    const TFeCellExit exit = m_model->CellExit(ColumnOfField(kProduct), 0, true);
    EXPECT_TRUE(exit.accepted);
    EXPECT_EQ(Line(0).Trimmed(kVbnCode), S("124"));
    EXPECT_EQ(Line(0).Trimmed(kDescription), S("Roos rood")) << "the buyer's description stays";
    EXPECT_EQ(characteristics(), (QStringList{S("1:S20=007/F"), S("2:S05=B/F"), S("3:S98=X/G")}));

    // An unknown product keeps the cursor.
    Line(0).Set(kProduct, S("999"));
    EXPECT_FALSE(m_model->CellExit(ColumnOfField(kProduct), 0, true).accepted);
}

TEST_F(ReceivedOrderLinesTest, TwoLinesAskingMoreThanTheStockGiveOneWarningAndTheSaveGoesOn)
{
    {
        auto products = Open(S("PROD"));
        products->SetIndexNr(1);
        for (products->First(); !products->Eof(); products->Next()) {
            if (products->GetFieldText(1).trimmed() == S("100")) {
                products->SetFieldAndPost(38, S("J"));
                products->SetFieldAndPost(27, S("600"));
            }
        }
    }
    OpenModel();
    // 10 x 50 and 4 x 50 pieces: 700 against 600.
    ASSERT_TRUE(m_model->SaveAll());
    int warnings = 0;
    for (const QString &text : Script().MessageTexts())
        warnings += text.contains(S("ontoereikend")) ? 1 : 0;
    EXPECT_EQ(warnings, 1) << Script().MessageTexts().join(S("|")).toStdString();
    EXPECT_EQ(LineFields(kStatus), (QStringList{S("G"), S("G")}));
}

// The lock table keeps 30 characters: the item names the order, so that two
// orders of one sender are reviewed at two windows at once, and one order
// at only one.
TEST_F(ReceivedOrderLinesTest, TheLockNamesTheOrderNotItsSender)
{
    TStrList other = m_model->Header();
    other.Put(2, other.Get(2).replace(S("ORD77"), S("ORD78")));
    TFeOrderLinesModel second(nullptr, m_tables, other);
    const QString item = FeOrderLockItem(m_model->OrderKey());
    EXPECT_EQ(item.size(), 30);
    EXPECT_TRUE(item.startsWith(S("FEORD:")));
    EXPECT_NE(FeOrderLockItem(second.OrderKey()), item);
    EXPECT_EQ(FeOrderLockItem(m_model->OrderKey()), item);

    ASSERT_TRUE(m_model->TakeOrderLock(1));
    EXPECT_TRUE(second.TakeOrderLock(2)) << "another order of the same sender";
    TFeOrderLinesModel again(nullptr, m_tables, m_model->Header());
    EXPECT_FALSE(again.TakeOrderLock(3)) << "the same order elsewhere";
    EXPECT_EQ(Script().UnansweredQuestions(), 0);
    LockTableItem(1, QString(), kLockReleaseAll, false);
    LockTableItem(2, QString(), kLockReleaseAll, false);
}

TEST_F(ReceivedOrderLinesTest, PricesAgainstTheAgreementWithTheBuyerInThousandthsCutOff)
{
    struct Case {
        const char *agreed;
        const char *message; // empty: none
        const char *marker;
    };
    const Case cases[] = {
        {"  2.5004", "", ""},
        {"  2.4999", "De prijs op regel 1 is hoger dan afgesproken met deze koper.", "R"},
        {"  2.6000", "De prijs op regel 1 is lager dan afgesproken met deze koper.", "R"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agreed);
        RestoreStoredOrder();
        Add(S("RELPROD"), {{1, S("    10")}, {2, S("    100")}, {6, S(c.agreed)}});
        OpenModel();
        Line(0).Set(kPrice, S("     2.500"));
        Line(1).Set(kVbnCode, QString());  // not counted
        const int before = TheMessageLogger->Lines().Count();
        EXPECT_EQ(m_model->CheckAgreedPrices(), *c.message ? 1 : 0);
        QStringList logged;
        for (int i = before; i < TheMessageLogger->Lines().Count(); ++i)
            logged << TheMessageLogger->Lines().Get(i).section(QLatin1Char(' '), 2);  // without date and time
        EXPECT_EQ(logged, *c.message ? QStringList{S(c.message)} : QStringList());
        EXPECT_EQ(Line(0).marker, S(c.marker));
        auto relationProducts = Open(S("RELPROD"));
        relationProducts->SetIndexNr(0);
        for (relationProducts->First(); !relationProducts->Eof(); relationProducts->Next()) {
            if (!relationProducts->GetFieldText(1).trimmed().isEmpty())
                relationProducts->BlankRecord();
        }
    }
}

TEST_F(ReceivedOrderLinesTest, TheEndCustomerIsTheBuyersCustomerByNameOrEan)
{
    TFeLine &line = Line(0);
    EXPECT_EQ(m_model->EndCustomerOf(line), S(" ")) << "no MA party";
    line.Set(42, S("MA+8799999999994:160:9"));
    EXPECT_EQ(m_model->EndCustomerOf(line), S("8799999999994")) << "no relation: the bare EAN";
    line.Set(41, S("MA+") + S(kBuyerEan) + S("+160"));
    line.Set(42, QString());
    EXPECT_EQ(m_model->EndCustomerOf(line), S("Bloemenhandel Jansen"));
}

TEST_F(ReceivedOrderLinesTest, DeletingTheOrderRemovesItsRecordsAndNoOtherOrders)
{
    QByteArray other = Message(kTwoLines);
    other.replace("ORD77", "ORD78");
    Touch(m_receive + S("orders-78.edi"), m_now, other);
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    OpenModel();
    auto keysIn = [this](const char *name) {
        QStringList keys;
        auto table = Open(S(name));
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            const QString key = table->GetFieldText(1);
            if (!key.trimmed().isEmpty())
                keys << (key.contains(S("ORD77")) ? S("77") : S("78"));
        }
        keys.removeDuplicates();
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    for (const char *name : {"FEORDR", "FEORDS", "FEORDRC"})
        ASSERT_EQ(keysIn(name), (QStringList{S("77"), S("78")})) << name;
    m_model->DeleteAll();
    for (const char *name : {"FEORDR", "FEORDS", "FEORDRC"})
        EXPECT_EQ(keysIn(name), QStringList{S("78")}) << name;
    EXPECT_EQ(Fields(S("FEORD"), 3).size(), 2) << "the headers are the header window's";
    EXPECT_EQ(m_model->Count(), 0);

    // Without a key nothing goes.
    TFeOrderLinesModel empty(nullptr, m_tables, TStrList());
    empty.DeleteAll();
    EXPECT_EQ(keysIn("FEORDR"), QStringList{S("78")});
}

TEST_F(ReceivedOrderLinesTest, TheTextsAboveTheGridNameTheOrderTheDeliveryAndTheContact)
{
    EXPECT_EQ(m_model->TestOrderText(), QString());
    EXPECT_EQ(m_model->DateText(), S("Datum: 10-03-26  "));
    EXPECT_EQ(m_model->ReactionTimeText(), S("Uiterlijke Reactie Tijd: 10:45"));
    TFeLine &line = Line(0);
    line.Set(78, S("12-03-26"));
    line.Set(79, S("08:00"));
    EXPECT_EQ(m_model->DeliveryAndContactText(line), S("Leverdatum/tijd: 12-03-26 - 08:00"));
    {
        // The seller's contact.
        auto parties = Open(S("FEORDRC"));
        parties->SetIndexNr(1);
        for (parties->First(); !parties->Eof(); parties->Next()) {
            if (parties->GetFieldText(2).trimmed() == S("2")) {
                parties->SetFieldAndPost(7, S("Jan de Vries"));
                parties->SetFieldAndPost(8, S("0172123456"));
                break;
            }
        }
    }
    EXPECT_EQ(m_model->DeliveryAndContactText(line), S("Leverdatum/tijd: 12-03-26 - 08:00"))
        << "the seller is not among the parties named";
    {
        auto parties = Open(S("FEORDRC"));
        parties->SetIndexNr(1);
        parties->First();
        parties->SetFieldAndPost(7, S("Piet Jansen"));
        parties->SetFieldAndPost(9, S("0297999999"));
    }
    EXPECT_EQ(m_model->DeliveryAndContactText(line),
              S("Leverdatum/tijd: 12-03-26 - 08:00 Contactpersoon: Piet Jansen Telefoon:  Fax: 0297999999"));
    EXPECT_EQ(m_model->OfferReferenceText(line), QString());
    line.Set(62, S("0010001230001"));
    EXPECT_EQ(m_model->OfferReferenceText(line).trimmed(), S("Gebaseerd op LABnr. 0010001230001"));
}

}  // namespace
