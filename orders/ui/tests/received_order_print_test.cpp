// The print of a received FlorEcom order: an order stored as the order
// intake stores it, printed to PDF and read back, with its parties, sort
// values, units, remark and packaging instructions; the accepted-lines
// entry leaves the other lines out.

#include "edi/florecom_order_queries.h"
#include "edi/florecom_orders.h"
#include "orders/ui/received_order_print.h"
#include "orders/ui/tests/document_test_support.h"

using namespace document_test;

namespace {

const char kBuyer[] = "8711111000001";
const char kSender[] = "8712222000003";
const char kAgent[] = "8713333000005";

class ReceivedOrderPrintTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        const QString definitions = Text({"S1=PROGWAARDE,1 L:=30", "S2=PROGWAARDE,2 L:=30", "Kar=PROGWAARDE,5 L:=30",
                                          "Koper=PROGWAARDE,6 L:=30", "Contact=PROGWAARDE,7 L:=30", "Tel=PROGWAARDE,8 L:=30",
                                          "Afzender=PROGWAARDE,9 L:=30", "Tekst=PROGWAARDE,11 L:=60", "Land=PROGWAARDE,12 L:=30",
                                          "Agent=PROGWAARDE,14 L:=30", "AgentNaam=PROGWAARDE,15 L:=30", "Eenh=PROGWAARDE,16 L:=30",
                                          "Prod=PROD,3", "Aantal=FEORDR,9", "Partij=FEORDRC,7", "Vba=PROGWAARDE,13 L:=30"});
        AddForm(S("FLECORD"), S("ALG"), definitions,
                Text({"//KOP", "ONTVANGEN ORDER", "//REGELS", "Regel @13", "Aantal @14", "Eenheid @12",
                      "Kar @3", "Sort @1", "Sort @2", "Partij @15", "//SLOT", "Koper @4", "Contact @5", "Tel @6",
                      "Van @7", "Fh @9", "Vba @16", "Agent @10", "Agentnaam @11", "//BLOKBEGIN", "Tekst: @8"}));
        AddRecord(S("RELATIE"), {{1, N(2, 6)}, {3, S("Bloemenhandel Jansen")}, {20, S("  4711")}, {21, S("   815")}, {22, S(kBuyer)}});
        AddRecord(S("RELATIE"), {{1, N(3, 6)}, {3, S("Inkoopcentrale Noord")}, {22, S(kSender)}});
        AddRecord(S("RELATIE"), {{1, N(4, 6)}, {3, S("Verkoopkantoor Zuid")}, {22, S(kAgent)}});
        AddRecord(S("VBNSCD"), {{1, S("   123")}, {2, S("S20")}, {4, S(" 1")}});
        AddRecord(S("VBNSCD"), {{1, S("   123")}, {2, S("S05")}, {4, S(" 2")}});
        AddRecord(S("KEUZE"), {{1, S("BELSOORT")}, {2, S("HK")}, {3, S("  hoge kar  ")}});
        m_orderKey = StoreReceivedOrder();
    }

    // One order of ORDERS message ORD77 with three lines, stored through the
    // intake's store routines; the lines window then accepted lines 1 and 3.
    QString StoreReceivedOrder()
    {
        TAlgIchHdr interchange;
        interchange.SenderId = S(kSender);
        interchange.TestIndicator = false;
        TFlcmMsgHdr header;
        header.OrderNumber = S("ORD77");
        header.OrderVersion = S("1");
        header.OrderDate = S("10-03-26");
        header.OrderTime = S("10:15:00");
        auto lines = OpenTable(S("FEORDR"));
        for (int n = 1; n <= 3; ++n) {
            TFlcmMsgLin line;
            TVeilNadGeg &buyer = line.Parties.Items(line.Parties.FindOrAdd(S("BY")));
            buyer.PartyId = S(kBuyer);
            buyer.Contacts.Items(0).ContactName = S("Piet Jansen");
            if (n == 1) {
                line.Parties.Items(line.Parties.FindOrAdd(S("SR"))).PartyId = S(kAgent);
            }
            line.ItemNumber = S("123");
            line.Description = S("Roos Avalanche");
            line.Quantity = 10 * n;
            line.QuantityUnit = n == 2 ? S("5") : S("3");
            line.OuterPackageType = n == 3 ? S("2") : S("1");
            line.PiecesPerInnerPackage = 50;
            if (n == 1) {
                line.FreeText1 = S("Graag voor 9 uur");
                line.InnerPackageDescriptionCode = S("HK");
                TVeilPrdKnm &length = line.Characteristics.Items(0);
                length.Code = S("S20");
                length.Value = S("060");
                TVeilPrdKnm &ripeness = line.Characteristics.Items(1);
                ripeness.Code = S("S05");
                ripeness.Value = S("A");
            }
            EXPECT_TRUE(StoreFeOrderHeader(nullptr, interchange, header, true, S("N"), S("Bloemenhandel Jansen"),
                                           S("001"), line));
            TStrList record;
            EXPECT_TRUE(StoreFeOrderLine(lines.get(), header, line, TIntList(), record, QString(), N(10, 7)));
            const QString lineKey = record.Get(1) + record.Get(2);
            EXPECT_TRUE(StoreFeOrderParties(nullptr, lineKey, line.Parties));
            EXPECT_TRUE(StoreFeOrderCharacteristics(nullptr, lineKey, line.Characteristics));
            if (n == 3) {
                // Line 3 keeps no parties of its own.
                TVeilNadGegList none;
                EXPECT_TRUE(StoreFeOrderParties(nullptr, lineKey, none));
            }
        }
        // The order-level parties (the buyer's contact, the sales agent).
        AddRecord(S("FEORDC"), {{1, header.OrderKey}, {2, S("  0")}, {3, S(kBuyer)}, {7, S("Piet Jansen")},
                                {8, S("0297-123456")}});
        AddRecord(S("FEORDC"), {{1, header.OrderKey}, {2, S("  3")}, {3, S(kAgent)}, {7, S("Klaas Agent")}});
        for (lines->SetIndexNr(1), lines->First(); !lines->Eof(); lines->Next()) {
            const int number = lines->GetFieldText(2).trimmed().toInt();
            lines->SetFieldAndPost(5, number == 2 ? S("A") : number == 3 ? S("B") : S("G"));
        }
        return header.OrderKey;
    }

    std::unique_ptr<TDbfTb> ReceivedSelection()
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdFEORD);
        EXPECT_TRUE(ok);
        auto orders = OpenTable(S("FEORD"));
        const int w1 = orders->FieldWidth(1);
        const int w2 = orders->FieldWidth(2);
        const QString key[3] = {m_orderKey.left(w1), m_orderKey.mid(w1, w2), m_orderKey.mid(w1 + w2)};
        EXPECT_TRUE(selection->ToggleSelection(key));
        return selection;
    }

    QString PrintToPdf(int entry)
    {
        const QString pdf = m_dir.Root() + S("/ontvangen_order.pdf");
        QFile::remove(pdf);
        auto *job = Open<TOrderBonDruk>(Answers({}), 10, ReceivedSelection());
        job->SetPdfFile(pdf);
        job->DoeAfdruk(entry);
        return PdfText(pdf);
    }

    QString m_orderKey;
};

TEST_F(ReceivedOrderPrintTest, AllLinesReachPdfWithTheirPartiesSortValuesAndInstructions)
{
    const QString text = PrintToPdf(TOrderBonDruk::kAllToPdf);
    // Line 1: packages, the sort values of positions 1 and 2, the line's
    // party, then its remark and packaging instruction.
    const QString line1 = S("ONTVANGEN ORDER\nRegel Roos Avalanche\nAantal 10\nEenheid Fust\nKar STW\nSort 060\n"
                            "Sort A\nPartij Piet Jansen\nTekst: Graag voor 9 uur\n"
                            "Tekst: BELADINGSINSTRUCTIE: HOGE KAR\n");
    // Line 2 in carts, line 3 on a Danish trolley; neither has sort values,
    // and line 3 shows no party (not that of another line).
    const QString line2 = S("Regel Roos Avalanche\nAantal 20\nEenheid Kar\nKar STW\nSort\nSort\nPartij Piet Jansen\n");
    const QString line3 = S("Regel Roos Avalanche\nAantal 30\nEenheid Fust\nKar DC\nSort\nSort\nPartij\n");
    const QString end = S("Koper Bloemenhandel Jansen\nContact Piet Jansen\nTel 0297-123456\n"
                          "Van Inkoopcentrale Noord\nFh 4711\nVba 815\nAgent Verkoopkantoor Zuid\nAgentnaam Klaas Agent");
    EXPECT_TRUE(text.startsWith(line1 + line2 + line3 + end)) << text.toStdString();
    // Printing writes nothing into the received order.
    auto parties = OpenTable(S("FEORDRC"));
    int used = 0;
    for (parties->SetIndexNr(0), parties->First(); !parties->Eof(); parties->Next()) {
        used += parties->GetFieldText(1).trimmed().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(used, 3); // the buyer of lines 1 and 2 and line 1's agent
}

TEST_F(ReceivedOrderPrintTest, TheAcceptedLinesLeaveOutARejectedLine)
{
    const QString text = PrintToPdf(TOrderBonDruk::kAcceptedToPdf);
    EXPECT_TRUE(text.contains(S("Aantal 10"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Aantal 30")));
    EXPECT_FALSE(text.contains(S("Aantal 20")));
}

TEST_F(ReceivedOrderPrintTest, OnScreenTheJobStaysWithItsMenuAndModeTwoPrintsAtOnce)
{
    auto *screen = Open<TOrderBonDruk>(Answers({}), 10, ReceivedSelection());
    ASSERT_EQ(screen->Menu()->LineCount(), 6);
    screen->DoeAfdruk(TOrderBonDruk::kAcceptedOnScreen);
    EXPECT_EQ(screen->State(), TAlgDruk::PreviewShown);
    EXPECT_FALSE(m_window.isNull());
    delete m_window.data();

    // Mode 2 prints all lines on paper without a menu.
    Open<TOrderBonDruk>(Answers({}), 2, ReceivedSelection());
    ASSERT_EQ(m_printed.documents.size(), 1u);
    const QString printed = m_printed.documents[0].join(S("\n"));
    EXPECT_TRUE(printed.contains(S("Aantal 20"))) << printed.toStdString();
}

TEST_F(ReceivedOrderPrintTest, WithoutItsLayoutARunStopsAndTheMenuComesBackOnItsEntry)
{
    auto forms = OpenTable(S("FORMLR"));
    for (forms->SetIndexNr(0), forms->First(); !forms->Eof(); forms->Next()) {
        if (forms->GetFieldText(1).trimmed() == S("FLECORD")) {
            forms->BlankRecord();
        }
    }
    forms.reset();
    const QString pdf = m_dir.Root() + S("/ontvangen_order.pdf");
    auto *job = Open<TOrderBonDruk>(Answers({}), 10, ReceivedSelection());
    job->SetPdfFile(pdf);
    job->DoeAfdruk(TOrderBonDruk::kAcceptedToPdf);
    EXPECT_FALSE(m_window.isNull());
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    EXPECT_EQ(job->Menu()->Highlighted(), TOrderBonDruk::kAcceptedToPdf - 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(ReceivedOrderPrintTexts, UnitsAndCartKinds)
{
    struct Case {
        const char *code;
        const char *unit;
        const char *kind;
    };
    for (const Case &c : {Case{"001", "Stuk", "STW"}, Case{"002", "2", "DC"}, Case{"003", "Fust", "3"},
                          Case{"004", "Laag", "4"}, Case{"005", "Kar ", "5"}, Case{"   ", "", ""},
                          Case{"X1", "X1", "X1"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TOrderBonDruk::UnitText(S(c.code)), S(c.unit));
        EXPECT_EQ(TOrderBonDruk::CartKindText(S(c.code)), S(c.kind));
    }
}

} // namespace
