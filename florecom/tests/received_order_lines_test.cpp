// The review of a received order's lines on orders the real intake stored:
// an ORDERS file goes through a processing pass into a fresh data directory,
// the lines model loads the order and the grower's edits, answers and saves
// are checked against what ends up in FEORDR, FEORDS, FEORDRC and FEORD.

#include "florecom/received_order_lines.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "core/tables/locks_counters.h"
#include "edi/florecom_order_queries.h"
#include "products/product_installation.h"
#include "testing/edifact_counts.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;
using namespace fe_lines;

namespace {

// The number stands in BEDRF field 30 and in the message as recipient and seller; the two must
// stay equal.
const char kReceivedLinesCompanyEan[] = "8712345000008";
// RELATIE field 22 carries this number, which makes the sender and NAD+BY party of the message
// relation 10, Bloemenhandel Jansen.
const char kReceivedLinesBuyerEan[] = "8711111000001";

// Line 1: 10 packages of 50 ("003"), cart type 001 with 600 pieces over 3
// layers, price 0.45 condition 014 in EUR. Line 2 the same product, 4
// packages. Both with the buyer's and the seller's party.
const QByteArray kTwoLines =
    "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'"
    "CCI+++S20:161:VBN'CAV+7:161:VBN'<parties>"
    "LIN+2++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos wit'QTY+21:4:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'<parties>";

// SetUp fills the lookup tables, lets the intake store one order of two lines, keeps a copy of the
// stored files and opens the model on them. A test edits rows in memory through Line, queues the
// answers to the expected questions in Script, and reads the outcome back from the tables with
// handles of its own. Tests that run several cases go back to the kept copy through
// RestoreStoredOrder and must call OpenModel after it.
class ReceivedOrderLinesTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kReceivedLinesCompanyEan));
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {22, QString::fromUtf8(kReceivedLinesBuyerEan)}, {38, u"V"_s}});
        // A characteristic is spread over two fields: the code in 17 goes with the value in 9, the
        // code in 18 with the value in 10. Product 100 thus brings S05 with value B, and product
        // 200 below brings S98 with value X.
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {8, u"050"_s}, {9, u"B"_s},
                        {16, u"S20"_s}, {17, u"S05"_s}, {32, u"REG1"_s}, {39, u"J"_s}, {126, u"A100"_s}});
        Add(u"PROD"_s, {{1, u"    200"_s}, {2, u"   124"_s}, {3, u"Tulp geel"_s}, {8, u"060"_s}, {16, u"S20"_s},
                        {18, u"S98"_s}, {10, u"X"_s}, {39, u"J"_s}});
        Add(u"VBNPROD"_s, {{1, u"   123"_s}, {3, u"Rosa"_s}});
        Add(u"VBNPROD"_s, {{1, u"   124"_s}, {3, u"Tulipa"_s}});
        Add(u"FUST"_s, {{1, u"565"_s}, {2, u"Emmer"_s}, {10, u"J"_s}});
        Add(u"FUST"_s, {{1, u"800"_s}, {2, u"Stuks"_s}, {10, u"J"_s}});
        Add(u"VALUTA"_s, {{1, u"EUR"_s}, {2, u"Euro"_s}});
        // The list name in field 1 is eight characters wide, hence the blank behind KARTYPE and
        // MEASURE. Field 4 is the short text that the grid shows for a code, such as DC for cart
        // type 001. A cart type or unit missing from these lists makes a line load as rejected.
        Add(u"KEUZE"_s, {{1, u"PRYSCOND"_s}, {2, u"014"_s}, {3, u"Per stuk"_s}});
        Add(u"KEUZE"_s, {{1, u"KARTYPE "_s}, {2, u"001"_s}, {3, u"Stapelwagen"_s}, {4, u"DC"_s}});
        Add(u"KEUZE"_s, {{1, u"KARTYPE "_s}, {2, u"999"_s}, {3, u"Geen kar"_s}, {4, u"GK"_s}});
        for (const char *unit : {"001", "003", "004", "005"})
            Add(u"KEUZE"_s, {{1, u"MEASURE "_s}, {2, QString::fromUtf8(unit)}, {3, u"Eenheid"_s}, {4, QString::fromUtf8(unit)}});
        RunPass(Message(kTwoLines));
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s)) << ProcessingLog().toStdString();
        // The copy is made before the model opens the tables, so it holds the order as the intake
        // left it.
        KeepStoredOrder();
        OpenModel();
    }

    // The received-order tables' files as the intake left them, to start
    // several cases from.
    QStringList OrderTableFiles() const
    {
        // The pattern takes in the header, the lines, the characteristics and the parties together
        // with other files of those names, so that the tables are put back as one consistent set.
        return QDir(m_dir.DataDir()).entryList({u"FEORD*"_s}, QDir::Files);
    }
    void KeepStoredOrder()
    {
        QDir().mkpath(m_dir.Root() + u"/kept"_s);
        for (const QString &file : OrderTableFiles())
            ASSERT_TRUE(QFile::copy(m_dir.DataDir() + u"/"_s + file, m_dir.Root() + u"/kept/"_s + file));
    }
    // Puts the stored order back on disk and leaves no model behind; m_model is null until
    // OpenModel is called. Tables outside the FEORD group, such as RELPROD, are not restored.
    void RestoreStoredOrder()
    {
        // The model works on the open tables, so it goes first, and the tables are closed before
        // their files are replaced underneath them.
        m_model.reset();
        m_tables.CloseAll();
        for (const QString &file : OrderTableFiles()) {
            // QFile::copy does not overwrite an existing file, so the old one has to be removed
            // first.
            QFile::remove(m_dir.DataDir() + u"/"_s + file);
            ASSERT_TRUE(QFile::copy(m_dir.Root() + u"/kept/"_s + file, m_dir.DataDir() + u"/"_s + file));
        }
    }

    void TearDown() override
    {
        // Model and tables are released before the base class tears down the directory they were
        // opened in.
        m_model.reset();
        m_tables.CloseAll();
        CycleTest::TearDown();
    }

    // Wraps order lines in the envelope of order ORD77, sent on 10 March 2026 at 10:15. The order
    // number is literal text in the result, so a test can make a second order by replacing ORD77
    // with another number of the same length.
    static QByteArray Message(const QByteArray &lines)
    {
        const QByteArray parties = QByteArray("NAD+BY+") + kReceivedLinesBuyerEan + ":160:9'NAD+SE+" + kReceivedLinesCompanyEan + ":160:9'";
        QByteArray text = lines;
        text.replace("<parties>", parties);
        return testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kReceivedLinesBuyerEan + ":14+" + kReceivedLinesCompanyEan +
               ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'" +
               text + "UNS+S'UNT+30+1'UNZ+1+ICH1'");
    }

    // Stores the text as orders.edi and runs one timer pass over it. A second order in the same
    // test needs a file name of its own and therefore does not go through here.
    void RunPass(const QByteArray &text)
    {
        Touch(m_receive + u"orders.edi"_s, m_now, text);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }

    // The stored order header as the header window hands it over.
    TStrList StoredHeader()
    {
        TStrList header;
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        // Records with an empty second field are blanked ones and are passed over. Without a
        // stored order the list comes back empty.
        for (orders->First(); !orders->Eof(); orders->Next()) {
            if (!orders->GetFieldText(2).trimmed().isEmpty()) {
                orders->ReadRecordToList(header, orders->FieldCount());
                break;
            }
        }
        return header;
    }

    // Reads the order afresh from disk, so unsaved edits of an earlier model are lost. It expects
    // exactly two lines and is therefore not usable after a test has added or removed one.
    void OpenModel()
    {
        m_model.reset();
        m_tables.CloseAll();
        ASSERT_TRUE(OpenFeOrderLineTables(nullptr, m_tables)) << m_tableMessages.join(u"|"_s).toStdString();
        m_model = std::make_unique<TFeOrderLinesModel>(nullptr, m_tables, StoredHeader());
        ASSERT_TRUE(m_model->LoadLines());
        ASSERT_EQ(m_model->Count(), 2);
    }

    TScriptedInteraction &Script() { return m_interaction->Get(); }

    // The trimmed field of every stored line, in line order.
    QStringList LineFields(int field) { return Fields(u"FEORDR"_s, field); }
    QString OrderField(int field) { return Fields(u"FEORD"_s, field).value(0); }

    // Gathers the text lines of all questions shown so far; the individual questions are no longer
    // told apart.
    QStringList QuestionLines() const
    {
        QStringList lines;
        for (const TShownItem &item : m_interaction->Get().ShownOf(TShownItem::What::Question))
            lines << item.question.lines;
        return lines;
    }

    // This is the model's own row: a Set on it counts as the grower's edit, and nothing reaches
    // the tables until the model writes it.
    TFeLine &Line(int row) { return m_model->Row(row); }

    // Declared before the model so that the model is destroyed first.
    TDbList m_tables;
    std::unique_ptr<TFeOrderLinesModel> m_model;
};

TEST_F(ReceivedOrderLinesTest, TheIntakesOrderLoadsWithItsCodesKnownAndItsRememberedValues)
{
    const TFeLine &line = Line(0);
    EXPECT_EQ(line.Trimmed(kLineNumber), u"1"_s);
    // Unit and cart type appear as the short texts of their lists, not as the stored codes: cart
    // type 001 reads DC.
    EXPECT_EQ(line.unitText, u"003"_s);
    EXPECT_EQ(line.cartTypeText, u"DC"_s);
    EXPECT_EQ(line.marker, QString()) << line.Get(kRemark).toStdString();
    // A line that has just come in has no status yet; the review gives it one.
    EXPECT_EQ(line.Trimmed(kStatus), QString());
    EXPECT_EQ(line.Trimmed(kTotalPieces), u"500"_s);
    // Remembered gives the value a field had at loading, which is kept beside the value that can
    // be edited.
    EXPECT_EQ(line.Remembered(kPackages).trimmed(), u"10"_s);
    EXPECT_EQ(m_model->LoadedLineNumbers(), (QStringList{u"   1"_s, u"   2"_s}));
}

TEST_F(ReceivedOrderLinesTest, ALineWithCodesOutsideTheirListsLoadsRejectedAndNamesThem)
{
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(1);
        lines->Last();
        lines->SetFieldAndPost(kCartType, u"777"_s);
        lines->SetFieldAndPost(kOrderUnit, u"009"_s);
        lines->SetFieldAndPost(kRemark, u"Graag voor acht uur"_s);
    }
    OpenModel();
    const TFeLine &line = Line(1);
    EXPECT_EQ(line.cartTypeText, u"***"_s);
    EXPECT_EQ(line.unitText, u"***"_s);
    // The rejection is made while loading, without a question to the grower.
    EXPECT_EQ(line.Trimmed(kStatus), u"A"_s);
    EXPECT_EQ(line.marker, kMarkerInvalidCode);
    // The names are cut to the remark's width less 32: 8 of the 40. The
    // finding is the grower's; the buyer's remark, which the order response
    // sends back, stays as he wrote it.
    EXPECT_EQ(line.checkText, u"Ongeldige waarde gevonden bij: Kartype,"_s);
    EXPECT_EQ(line.Trimmed(kRemark), u"Graag voor acht uur"_s);
    EXPECT_EQ(Line(0).marker, QString());
}

// The cell rules and the completeness and acceptance checks, one case a row.
TEST_F(ReceivedOrderLinesTest, CellRulesAndLineChecks)
{
    struct Case {
        const char *name;
        std::function<void(TFeLine &)> edit;
        // For a cell exit the result says whether the cursor may leave the cell; for CheckLine it
        // says whether the line passed.
        std::function<bool(TFeOrderLinesModel &)> act; // the rule under test; its result
        bool expectedResult;
        // As many answers as the rule may ask questions: the loop fails on an answer left over as
        // well as on a question without one.
        std::vector<int> answers;
        const char *expectedMessage; // in a question's lines or a message; empty: none of the checks' texts
        const char *absentMessage;
        // Looks at the line after the rule has run; null when the result and the texts say enough.
        std::function<void(const TFeLine &)> after;
    };
    const int statusColumn = ColumnOfField(kStatus);
    const int layersColumn = ColumnOfField(kLayersPerCart);
    const std::vector<Case> cases = {
        {"X in the status puts the loaded status back", [](TFeLine &l) { l.Set(kStatus, u"X"_s); },
         [&](TFeOrderLinesModel &m) { return m.CellExit(statusColumn, 0, true).accepted; }, true, {}, "", "",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), QString()); }},
        {"A answered Nee puts the loaded status back", [](TFeLine &l) { l.Set(kStatus, u"A"_s); },
         [&](TFeOrderLinesModel &m) {
             // Leaving the status cell moves two columns on, whatever is answered here; the answer
             // Nee changes the status back but does not hold the cursor.
             const TFeCellExit exit = m.CellExit(statusColumn, 0, true);
             EXPECT_EQ(exit.nextColumn, statusColumn + 2) << "the VBN code is passed";
             return exit.accepted;
         },
         true, {kChoiceSecond}, "", "", [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), QString()); }},
        {"A answered Ja rejects the line", [](TFeLine &l) { l.Set(kStatus, u"A"_s); },
         [&](TFeOrderLinesModel &m) { return m.CellExit(statusColumn, 0, true).accepted; }, true, {kChoiceFirst},
         "De regel wordt gemarkeerd als (Afgewezen).", "",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), u"A"_s); }},
        {"packaging 800 with 5 pieces is incomplete",
         [](TFeLine &l) {
             l.Set(kPackaging, u"   800"_s);
             l.Set(kPiecesPerPackage, u"       5"_s);
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, false, {kChoiceSecond},
         "- Het aantal per fust bij fustcode 800 moet 1 zijn.", "", nullptr},
        {"packaging 800 with 5 pieces passes on a rejected line",
         [](TFeLine &l) {
             // The edit does not set the status to A; the last argument of CheckLine, true here,
             // has the line treated as rejected, and the same 5 pieces that failed above then pass
             // without a question.
             l.Set(kPackaging, u"   800"_s);
             l.Set(kPiecesPerPackage, u"       5"_s);
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, true); }, true, {}, "", "", nullptr},
        {"Regel Afkeuren rejects an incomplete line",
         [](TFeLine &l) { l.Set(kProduct, QString()); }, [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); },
         true, {kChoiceFirst}, "- Het Product moet ingevuld worden.", "",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), u"A"_s); }},
        {"cart type 999 needs no carts",
         [](TFeLine &l) {
             // Both the line's number of carts and the buyer's are emptied, so the case is about a
             // missing number and not about a difference between the two.
             l.Set(kCartType, u"999"_s);
             l.Set(kCarts, QString());
             l.Set(kReceivedCarts, QString());
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, true, {}, "", "", nullptr},
        {"another cart type does need them",
         [](TFeLine &l) {
             // The same two fields are empty as in the case before, but the cart type stays 001,
             // which makes the number of carts compulsory.
             l.Set(kCarts, QString());
             l.Set(kReceivedCarts, QString());
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, false, {kChoiceSecond},
         "- Het aantal karren moet ingevuld worden.", "", nullptr},
        {"100 pieces a cart over 3 layers keep the cursor",
         [](TFeLine &l) {
             // 100 divided by 3 leaves a remainder, so the exit is refused; the next case divides
             // by 4 and gets 25 a layer.
             l.Set(kPiecesPerCart, u"     100"_s);
             l.Set(kLayersPerCart, u"       3"_s);
         },
         [&](TFeOrderLinesModel &m) { return m.CellExit(layersColumn, 0, true).accepted; }, false, {},
         "Het aantal stuks (per volle kar) kan niet gelijkmatig worden verdeeld over dit aantal lagen.", "", nullptr},
        {"100 pieces a cart over 4 layers are accepted",
         [](TFeLine &l) {
             l.Set(kPiecesPerCart, u"     100"_s);
             l.Set(kLayersPerCart, u"       4"_s);
         },
         [&](TFeOrderLinesModel &m) { return m.CellExit(layersColumn, 0, true).accepted; }, true, {}, "",
         "Het aantal stuks (per volle kar) kan niet gelijkmatig worden verdeeld over dit aantal lagen.", nullptr},
        {"unit 004, 2 layers of 25 are not 60 pieces",
         [](TFeLine &l) {
             // With unit 004 the quantity counts layers: 2 layers of 100 / 4 pieces make 50, not
             // 60. The buyer's figures are set to the same values, so the finding comes from this
             // sum and not from a change against the order.
             l.Set(kOrderUnit, u"004"_s);
             l.Set(kQuantity, u"       2"_s);
             l.Set(kReceivedQuantity, u"       2"_s);
             l.Set(kPiecesPerCart, u"     100"_s);
             l.Set(kLayersPerCart, u"       4"_s);
             l.Set(kTotalPieces, u"        60"_s);
             l.Set(kReceivedTotalPieces, u"        60"_s);
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, false, {kChoiceSecond},
         "- Het aantal (te leveren) eenheden is gewijzigd.", "", nullptr},
        {"unit 004, 2 layers of 25 are 50 pieces",
         [](TFeLine &l) {
             l.Set(kOrderUnit, u"004"_s);
             l.Set(kQuantity, u"       2"_s);
             l.Set(kReceivedQuantity, u"       2"_s);
             l.Set(kPiecesPerCart, u"     100"_s);
             l.Set(kLayersPerCart, u"       4"_s);
             l.Set(kTotalPieces, u"        50"_s);
             l.Set(kReceivedTotalPieces, u"        50"_s);
             // With 5 pieces a package the line's 10 packages make the same 50 pieces as the 2
             // layers, so the figures agree both ways and the line gets status G.
             l.Set(kPiecesPerPackage, u"       5"_s);
             l.Set(kReceivedPiecesPerPackage, u"       5"_s);
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, true, {}, "",
         "- Het aantal (te leveren) eenheden is gewijzigd.",
         [](const TFeLine &l) { EXPECT_EQ(l.Trimmed(kStatus), u"G"_s); }},
        {"a price to be supplied may be raised",
         [](TFeLine &l) {
             // The buyer left the price open, so 0.600 is an addition and not a rise. The last
             // case sets the same price against the buyer's 0.45 and does get the finding.
             l.Set(kReceivedPrice, QString());
             l.Set(kPriceToBeSupplied, u"J"_s);
             l.Set(kPrice, u"     0.600"_s);
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, true, {}, "",
         "- De verkoopprijs is verhoogd.", nullptr},
        {"a price to be supplied must be filled in",
         [](TFeLine &l) {
             // Here the price is missing on both sides. The completeness check, second argument 0,
             // finds it before there is anything to compare.
             l.Set(kReceivedPrice, QString());
             l.Set(kPriceToBeSupplied, u"J"_s);
             l.Set(kPrice, QString());
         },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 0, false); }, false, {kChoiceSecond},
         "- De prijs moet aangevuld worden.", "", nullptr},
        {"a raised price is a difference",
         [](TFeLine &l) { l.Set(kPrice, u"     0.600"_s); },
         [](TFeOrderLinesModel &m) { return m.CheckLine(0, 1, false); }, false, {kChoiceSecond},
         "- De verkoopprijs is verhoogd.", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // None of the cases saves, so loading from the tables again is enough to drop the edits of
        // the case before.
        OpenModel();
        Script().Clear();
        TheMessageLogger->Lines();
        // The message log is not emptied between cases; its length is noted so that only lines
        // added by this case are looked at.
        const int loggedBefore = TheMessageLogger->Lines().Count();
        c.edit(Line(0));
        for (int answer : c.answers)
            Script().AddAnswers({answer});
        EXPECT_EQ(c.act(*m_model), c.expectedResult);
        // Together these two checks fix the number of questions: none fewer than the answers
        // queued, and none more.
        EXPECT_EQ(Script().RemainingAnswers(), 0);
        EXPECT_EQ(Script().UnansweredQuestions(), 0);
        // A finding may come in a question or in the message log, so both are joined before the
        // text is looked for.
        QStringList shown = QuestionLines();
        for (int i = loggedBefore; i < TheMessageLogger->Lines().Count(); ++i)
            shown << TheMessageLogger->Lines().Get(i);
        const QString all = shown.join(u"\n"_s);
        if (*c.expectedMessage)
            EXPECT_TRUE(all.contains(QString::fromUtf8(c.expectedMessage))) << all.toStdString();
        if (*c.absentMessage)
            EXPECT_FALSE(all.contains(QString::fromUtf8(c.absentMessage))) << all.toStdString();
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
        // Null leaves the line as it was loaded.
        std::function<void(TFeLine &)> editFirstLine;
        // The first question asks whether to go on with the difference or to change the line.
        // After going on, the second one decides between a counter-proposal, status V, and
        // approval after discussion, status B.
        std::vector<int> answers;
        bool saved;
        QStringList statuses; // FEORDR 5 of lines 1 and 2 afterwards
        const char *handled;  // FEORD 11
        const char *allAccepted;  // FEORD 12
    };
    // The buyer asked for 10 packages, so 12 is a difference that the save has to ask about.
    auto morePackages = [](TFeLine &l) { l.Set(kPackages, u"      12"_s); };
    // The order's two flags follow from the lines. A save that goes through makes the order
    // handled; all accepted stays J with G and B and becomes N as soon as one line has A or V.
    // Closing the second question with Esc counts as its second answer and gives B.
    const std::vector<Case> cases = {
        {"unchanged lines are accepted", nullptr, {}, true, {u"G"_s, u"G"_s}, "J", "J"},
        {"a difference offered as a counter-proposal", morePackages, {kChoiceFirst, kChoiceFirst}, true,
         {u"V"_s, u"G"_s}, "J", "N"},
        {"a difference approved after discussion", morePackages, {kChoiceFirst, kChoiceSecond}, true,
         {u"B"_s, u"G"_s}, "J", "J"},
        {"a difference approved, the second question closed with Esc", morePackages, {kChoiceFirst, kChoiceEsc},
         true, {u"B"_s, u"G"_s}, "J", "J"},
        // The refused line is written with the status it had by then; the
        // order stays unhandled so that it is not answered half reviewed.
        {"a difference to change stops the save", morePackages, {kChoiceSecond}, false, {u"G"_s, QString()}, "N",
         "N"},
        {"an incomplete line rejected", [](TFeLine &l) { l.Set(kProduct, QString()); }, {kChoiceFirst}, true,
         {u"A"_s, u"G"_s}, "J", "N"},
        {"an incomplete line to change writes nothing", [](TFeLine &l) { l.Set(kProduct, QString()); },
         {kChoiceSecond}, false, {QString(), QString()}, "N", "N"},
        {"a rejected line is not checked again", [](TFeLine &l) {
             // The changed packages would raise a question on an open line; with status A no
             // answer is queued, so a question would make the case fail.
             l.Set(kStatus, u"A"_s);
             l.Set(kPackages, u"      12"_s);
         },
         {}, true, {u"A"_s, u"G"_s}, "J", "N"},
        {"deleted characteristics make a counter-proposal", [](TFeLine &l) { l.Set(kCharacteristicCount, u"F"_s); },
         {}, true, {u"V"_s, u"G"_s}, "J", "N"},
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
        // The tables are read back, not the model, so the statuses checked are those that were
        // really written.
        EXPECT_EQ(LineFields(kStatus), c.statuses);
        EXPECT_EQ(OrderField(11), QString::fromUtf8(c.handled));
        EXPECT_EQ(OrderField(12), QString::fromUtf8(c.allAccepted));
    }
}

TEST_F(ReceivedOrderLinesTest, ARemovedLineTakesItsPartiesAlongSoANewLineInheritsNone)
{
    // Reads the parties stored under the order's key followed by the line number, which is four
    // characters wide, and leaves out the empty slots.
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
    // Buyer before seller, in the order of the NAD segments.
    ASSERT_EQ(partiesOfLine(u"   2"_s), (QStringList{QString::fromUtf8(kReceivedLinesBuyerEan), QString::fromUtf8(kReceivedLinesCompanyEan)}));
    // A copy and not a reference: its figures are used for the new row after the line table has
    // changed and been saved.
    TFeLine copy = Line(0);
    m_model->RemoveRow(1);
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(LineFields(kLineNumber), QStringList{u"1"_s});
    EXPECT_TRUE(partiesOfLine(u"   2"_s).isEmpty()) << "the removed line's parties are gone";

    // The grower adds a line: it takes number 2 and has no parties. An empty
    // row left below it is no line.
    const int row = m_model->AppendRow();
    for (int field = 3; field < kFieldSlots; ++field)
        Line(row).Set(field, copy.Get(field));
    Line(row).Set(kProduct, u"100"_s);
    ASSERT_TRUE(m_model->CellExit(ColumnOfField(kProduct), row, true).accepted);
    m_model->AppendRow();
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(Script().UnansweredQuestions(), 0);
    // Number 2 is given out again, which is why parties left behind by the removed line would have
    // attached themselves to this one.
    EXPECT_EQ(LineFields(kLineNumber), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_TRUE(partiesOfLine(u"   2"_s).isEmpty());
    EXPECT_FALSE(partiesOfLine(u"   1"_s).isEmpty()) << "the kept line keeps its own";
}

// What a new line's product brings is kept under a key of its own until the
// save numbers the line; then it is the line's, and a removed new line takes
// it along.
TEST_F(ReceivedOrderLinesTest, ANewLinesCharacteristicsFollowItToItsNumber)
{
    // Lists the stored characteristics as line number and code, for instance "3:S98". The key is
    // read at full width, because the line number begins right behind the order key and trimming
    // would shift it.
    auto keysOfCharacteristics = [this] {
        QStringList keys;
        // The line number behind the order's key in its full width.
        const int orderKeyWidth = Open(u"FEORDR"_s)->FieldWidth(1);
        auto table = Open(u"FEORDS"_s);
        table->SetIndexNr(1);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldText(1).trimmed().isEmpty())
                keys << table->GetFieldPadded(1).mid(orderKeyWidth).trimmed() + u":"_s + table->GetFieldText(3).trimmed();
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
        Line(row).Set(kProduct, u"200"_s);
        EXPECT_TRUE(m_model->CellExit(ColumnOfField(kProduct), row, true).accepted);
        return row;
    };
    // One new line removed again, one saved.
    m_model->RemoveRow(addLine());
    EXPECT_EQ(keysOfCharacteristics(), before);
    addLine();
    // The copied buyer's code is 123 and product 200 has 124. The first answer goes on with the
    // difference, the second makes it a counter-proposal.
    Script().AddAnswers({kChoiceFirst, kChoiceFirst});  // the VBN code differs: a counter-proposal
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(LineFields(kLineNumber), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // A new line has no characteristics of its own, so both codes of product 200 come along, now
    // under number 3.
    EXPECT_EQ(keysOfCharacteristics(), (before + QStringList{u"3:S20"_s, u"3:S98"_s}));
}

TEST_F(ReceivedOrderLinesTest, TheProductsLoadGivesPiecesPerFullCartNotPackagesPerLayer)
{
    // 50 a package, 4 packages a layer, 3 layers on the stacking trolley.
    Add(u"PRODBEL"_s, {{1, u"    100"_s}, {2, u"565"_s}, {3, u"007"_s}, {6, u"   50"_s}, {8, u"   4"_s},
                       {10, u"   3"_s}});
    OpenModel();
    TFeLine &line = Line(0);
    // 25 packages, 10 to a cart: no equal loading of the line's own figures.
    line.Set(kPackages, u"      25"_s);
    // 500 pieces a cart are 10 packages, and 25 packages do not fill a whole number of such carts.
    // That makes the calculation turn to the product's own load.
    line.Set(kPiecesPerCart, u"     500"_s);
    line.Set(kLayersPerCart, u"       2"_s);
    m_model->RecomputeCartLoading(0, false, false);
    EXPECT_EQ(line.Trimmed(kPiecesPerCart), u"600"_s) << "4 x 3 x 50";
    EXPECT_EQ(line.Trimmed(kLayersPerCart), u"3"_s);
    EXPECT_EQ(line.Trimmed(kTotalPieces), u"1250"_s);
    // 25 x 50 = 1250 pieces over 600 a cart is 2.08, kept with one decimal as 2.1.
    EXPECT_EQ(line.Trimmed(kCarts), u"2.1"_s);
    // The remembered number of carts moves along with the calculated one, so the two do not differ
    // after the calculation.
    EXPECT_EQ(line.Remembered(kCarts), line.Get(kCarts));
}

TEST_F(ReceivedOrderLinesTest, AnEqualLoadingOfTheLinesOwnFiguresIsKept)
{
    TFeLine &line = Line(0);
    // 24 packages of 50 make 1200 pieces, exactly two carts of the 600 that the buyer sent, so
    // that load stays and comes to 12 packages a cart.
    line.Set(kPackages, u"      24"_s);
    m_model->RecomputeCartLoading(0, false, false);
    EXPECT_EQ(line.Trimmed(kPiecesPerCart), u"600"_s);
    EXPECT_EQ(line.Trimmed(kCarts), u"2.0"_s);
    EXPECT_EQ(line.Trimmed(kTotalPieces), u"1200"_s);
    EXPECT_EQ(line.Trimmed(kPackagesPerCart), u"12"_s);
}

TEST_F(ReceivedOrderLinesTest, ANewProductAddsTheSortCodesTheLineLacksNumberedAfterItsLast)
{
    auto characteristics = [this] {
        QStringList rows;
        auto table = Open(u"FEORDS"_s);
        table->SetIndexNr(1);
        const QString key = m_model->LineKey(Line(0));
        for (table->First(); !table->Eof(); table->Next()) {
            // The line's key is filled out with blanks to the width of the field, because the
            // table's value is compared unshortened.
            if (table->GetFieldPadded(1) == key.leftJustified(table->FieldWidth(1)))
                rows << table->GetFieldText(2).trimmed() + u":"_s + table->GetFieldText(3).trimmed() + u"="_s +
                            table->GetFieldText(4).trimmed() + u"/"_s + table->GetFieldText(5).trimmed();
        }
        return rows;
    };
    const QStringList before = characteristics();
    // S20 with 007 comes from the message, where CAV sends 7. S05 is not in the message; it is
    // product 100 that supplies it.
    ASSERT_EQ(before, (QStringList{u"1:S20=007/F"_s, u"2:S05=B/F"_s}));
    Line(0).Set(kProduct, u"200"_s);
    const TFeCellExit exit = m_model->CellExit(ColumnOfField(kProduct), 0, true);
    EXPECT_TRUE(exit.accepted);
    EXPECT_EQ(Line(0).Trimmed(kVbnCode), u"124"_s);
    EXPECT_EQ(Line(0).Trimmed(kDescription), u"Roos rood"_s) << "the buyer's description stays";
    // Product 200 has S20 and S98. The line already has S20, so its value stays 007; S98 is new
    // and gets number 3, after the last one present.
    EXPECT_EQ(characteristics(), (QStringList{u"1:S20=007/F"_s, u"2:S05=B/F"_s, u"3:S98=X/G"_s}));

    // An unknown product keeps the cursor.
    Line(0).Set(kProduct, u"999"_s);
    EXPECT_FALSE(m_model->CellExit(ColumnOfField(kProduct), 0, true).accepted);
}

TEST_F(ReceivedOrderLinesTest, TwoLinesAskingMoreThanTheStockGiveOneWarningAndTheSaveGoesOn)
{
    {
        // The stock is set through a separate handle that closes with the block, before the model
        // loads again.
        auto products = Open(u"PROD"_s);
        products->SetIndexNr(1);
        for (products->First(); !products->Eof(); products->Next()) {
            if (products->GetFieldText(1).trimmed() == u"100"_s) {
                products->SetFieldAndPost(38, u"J"_s);
                products->SetFieldAndPost(27, u"600"_s);
            }
        }
    }
    OpenModel();
    // 10 x 50 and 4 x 50 pieces: 700 against 600.
    ASSERT_TRUE(m_model->SaveAll());
    // Neither line exceeds 600 by itself, so the shortage shows only when the pieces of both are
    // added up per product. It is then reported once and not once per line.
    int warnings = 0;
    for (const QString &text : Script().MessageTexts())
        warnings += text.contains(u"ontoereikend"_s) ? 1 : 0;
    EXPECT_EQ(warnings, 1) << Script().MessageTexts().join(u"|"_s).toStdString();
    // The warning does not touch the review: both lines are accepted all the same.
    EXPECT_EQ(LineFields(kStatus), (QStringList{u"G"_s, u"G"_s}));
}

// The lock table keeps 30 characters: the item names the order, so that two
// orders of one sender are reviewed at two windows at once, and one order
// at only one.
TEST_F(ReceivedOrderLinesTest, TheLockNamesTheOrderNotItsSender)
{
    TStrList other = m_model->Header();
    // The replacement has the same length, so the key of the second order differs in the order
    // number alone and keeps its width.
    other.Put(2, other.Get(2).replace(u"ORD77"_s, u"ORD78"_s));
    TFeOrderLinesModel second(nullptr, m_tables, other);
    const QString item = FeOrderLockItem(m_model->OrderKey());
    // The item fills the 30 characters exactly. Were the order number to fall outside them, two
    // orders of one sender would share a lock.
    EXPECT_EQ(item.size(), 30);
    EXPECT_TRUE(item.startsWith(u"FEORD:"_s));
    EXPECT_NE(FeOrderLockItem(second.OrderKey()), item);
    EXPECT_EQ(FeOrderLockItem(m_model->OrderKey()), item);

    ASSERT_TRUE(m_model->TakeOrderLock(1));
    EXPECT_TRUE(second.TakeOrderLock(2)) << "another order of the same sender";
    // A second model on the same header stands for a second window on the same order; it is
    // refused while number 1 holds the lock.
    TFeOrderLinesModel again(nullptr, m_tables, m_model->Header());
    EXPECT_FALSE(again.TakeOrderLock(3)) << "the same order elsewhere";
    EXPECT_EQ(Script().UnansweredQuestions(), 0);
    // The locks are released under the numbers they were taken with.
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
    // The agreed price is cut to three decimals before the comparison with 2.500. So 2.5004 counts
    // as 2.500 and is equal, while 2.4999 counts as 2.499 and makes the line too dear; rounding it
    // would have given 2.500 and no message.
    const Case cases[] = {
        {"  2.5004", "", ""},
        {"  2.4999", "De prijs op regel 1 is hoger dan afgesproken met deze koper.", "R"},
        {"  2.6000", "De prijs op regel 1 is lager dan afgesproken met deze koper.", "R"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agreed);
        RestoreStoredOrder();
        Add(u"RELPROD"_s, {{1, u"    10"_s}, {2, u"    100"_s}, {6, QString::fromUtf8(c.agreed)}});
        OpenModel();
        Line(0).Set(kPrice, u"     2.500"_s);
        Line(1).Set(kVbnCode, QString());  // not counted
        const int before = TheMessageLogger->Lines().Count();
        EXPECT_EQ(m_model->CheckAgreedPrices(), *c.message ? 1 : 0);
        QStringList logged;
        // The logger puts a date and a time before the text; cutting at the second blank leaves
        // the message itself.
        for (int i = before; i < TheMessageLogger->Lines().Count(); ++i)
            logged << TheMessageLogger->Lines().Get(i).section(QLatin1Char(' '), 2);  // without date and time
        EXPECT_EQ(logged, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(Line(0).marker, QString::fromUtf8(c.marker));
        // RELPROD is not among the files that are put back for the next case. The agreement is
        // blanked here, otherwise the next case would find this price beside its own.
        auto relationProducts = Open(u"RELPROD"_s);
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
    // Without an end customer the answer is one blank, not an empty text.
    EXPECT_EQ(m_model->EndCustomerOf(line), u" "_s) << "no MA party";
    line.Set(42, u"MA+8799999999994:160:9"_s);
    EXPECT_EQ(m_model->EndCustomerOf(line), u"8799999999994"_s) << "no relation: the bare EAN";
    // The EAN may end at a plus as well as at a colon, and may stand in field 41 or 42. This one
    // is known in RELATIE, so its name is shown instead of the number.
    line.Set(41, u"MA+"_s + QString::fromUtf8(kReceivedLinesBuyerEan) + u"+160"_s);
    line.Set(42, QString());
    EXPECT_EQ(m_model->EndCustomerOf(line), u"Bloemenhandel Jansen"_s);
}

TEST_F(ReceivedOrderLinesTest, DeletingTheOrderRemovesItsRecordsAndNoOtherOrders)
{
    QByteArray other = Message(kTwoLines);
    other.replace("ORD77", "ORD78");
    // The second file has its own name and is processed directly, because RunPass would write it
    // as orders.edi.
    Touch(m_receive + u"orders-78.edi"_s, m_now, other);
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    OpenModel();
    // Tells which of the two orders still have records in a table. Blanked records have an empty
    // key and are skipped, and repeated keys are brought back to one.
    auto keysIn = [this](const char *name) {
        QStringList keys;
        auto table = Open(QString::fromUtf8(name));
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            const QString key = table->GetFieldText(1);
            if (!key.trimmed().isEmpty())
                keys << (key.contains(u"ORD77"_s) ? u"77"_s : u"78"_s);
        }
        keys.removeDuplicates();
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Both orders must be present beforehand, or the check after the deletion would prove nothing.
    for (const char *name : {"FEORDR", "FEORDS", "FEORDRC"})
        ASSERT_EQ(keysIn(name), (QStringList{u"77"_s, u"78"_s})) << name;
    m_model->DeleteAll();
    for (const char *name : {"FEORDR", "FEORDS", "FEORDRC"})
        EXPECT_EQ(keysIn(name), QStringList{u"78"_s}) << name;
    EXPECT_EQ(Fields(u"FEORD"_s, 3).size(), 2) << "the headers are the header window's";
    EXPECT_EQ(m_model->Count(), 0);

    // Without a key nothing goes.
    TFeOrderLinesModel empty(nullptr, m_tables, TStrList());
    // An empty header gives an empty key. Taken as the beginning of a key it would fit every
    // record, so the order that is left must still be there afterwards.
    empty.DeleteAll();
    EXPECT_EQ(keysIn("FEORDR"), QStringList{u"78"_s});
}

TEST_F(ReceivedOrderLinesTest, TheTextsAboveTheGridNameTheOrderTheDeliveryAndTheContact)
{
    EXPECT_EQ(m_model->TestOrderText(), QString());
    EXPECT_EQ(m_model->DateText(), u"Datum: 10-03-26  "_s);
    // The message has an order time of 10:15 and no reaction time of its own; the text shows half
    // an hour later.
    EXPECT_EQ(m_model->ReactionTimeText(), u"Uiterlijke Reactie Tijd: 10:45"_s);
    TFeLine &line = Line(0);
    line.Set(78, u"12-03-26"_s);
    line.Set(79, u"08:00"_s);
    EXPECT_EQ(m_model->DeliveryAndContactText(line), u"Leverdatum/tijd: 12-03-26 - 08:00"_s);
    {
        // The seller's contact.
        auto parties = Open(u"FEORDRC"_s);
        parties->SetIndexNr(1);
        for (parties->First(); !parties->Eof(); parties->Next()) {
            // Party 2 of a line is the seller, as NAD+SE follows NAD+BY in the message.
            if (parties->GetFieldText(2).trimmed() == u"2"_s) {
                parties->SetFieldAndPost(7, u"Jan de Vries"_s);
                parties->SetFieldAndPost(8, u"0172123456"_s);
                break;
            }
        }
    }
    EXPECT_EQ(m_model->DeliveryAndContactText(line), u"Leverdatum/tijd: 12-03-26 - 08:00"_s)
        << "the seller is not among the parties named";
    {
        auto parties = Open(u"FEORDRC"_s);
        parties->SetIndexNr(1);
        parties->First();
        parties->SetFieldAndPost(7, u"Piet Jansen"_s);
        parties->SetFieldAndPost(9, u"0297999999"_s);
    }
    // Once a contact is known, all three labels appear; a missing telephone number leaves its
    // label with nothing behind it.
    EXPECT_EQ(m_model->DeliveryAndContactText(line),
              u"Leverdatum/tijd: 12-03-26 - 08:00 Contactpersoon: Piet Jansen Telefoon:  Fax: 0297999999"_s);
    EXPECT_EQ(m_model->OfferReferenceText(line), QString());
    line.Set(62, u"0010001230001"_s);
    EXPECT_EQ(m_model->OfferReferenceText(line).trimmed(), u"Gebaseerd op LABnr. 0010001230001"_s);
}

TEST_F(ReceivedOrderLinesTest, ALineWithoutADescriptionShowsItsProducts)
{
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(1);
        lines->First();
        // Emptied in the table and not in the model, since the product's name is filled in while
        // the lines are loaded.
        lines->SetFieldAndPost(kDescription, QString());
    }
    OpenModel();
    EXPECT_EQ(Line(0).Trimmed(kDescription), u"Roos Avalanche"_s);
    EXPECT_EQ(Line(1).Trimmed(kDescription), u"Roos wit"_s) << "the buyer's own stays";
}

// The header window saved the order's remark while the lines were open: the
// lines' save writes the order's flags and leaves the remark as saved.
TEST_F(ReceivedOrderLinesTest, TheLinesSaveKeepsWhatTheHeaderWindowSavedMeanwhile)
{
    {
        // The model took its copy of the header in SetUp, before this remark was stored. A save
        // that wrote the whole copy back would wipe it out.
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next())
            if (!orders->GetFieldText(2).trimmed().isEmpty())
                orders->SetFieldAndPost(16, u"Na het openen van de regels"_s);
    }
    ASSERT_TRUE(m_model->SaveAll());
    EXPECT_EQ(OrderField(16), u"Na het openen van de regels"_s);
    EXPECT_EQ(OrderField(11), u"J"_s);
}

// The order's header held by another workstation past the retry: the save
// says so and the order is not taken for handled, not even in the window's
// header list.
TEST_F(ReceivedOrderLinesTest, AHeaderThatCannotBeWrittenIsReportedAndLeavesTheOrderUnhandled)
{
    auto held = Open(u"FEORD"_s);
    held->SetIndexNr(0);
    // The loop has no body: it only moves to the first record that is not blank.
    for (held->First(); !held->Eof() && held->GetFieldText(2).trimmed().isEmpty(); held->Next()) {
    }
    ASSERT_FALSE(held->Eof());
    // The record stays in edit for the whole save, so the attempts to write the header run out.
    held->Edit();
    EXPECT_FALSE(m_model->SaveAll());
    // Released before the checks, as the header has to be free for the second save.
    held->Cancel();
    held.reset();
    bool reported = false;
    for (const TShownItem &item : Script().Shown())
        reported = reported || item.text.startsWith(u"De orderkop kon niet bewaard worden"_s);
    EXPECT_TRUE(reported);
    EXPECT_EQ(OrderField(11), u"N"_s);
    // The model's copy of the header must not say J either, because the window's list of orders is
    // shown from it.
    EXPECT_NE(m_model->Header().Get(11), u"J"_s);
    // Once the header is free again the save goes through.
    EXPECT_TRUE(m_model->SaveAll());
    EXPECT_EQ(OrderField(11), u"J"_s);
}

}  // namespace
