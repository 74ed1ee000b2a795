// The print of a received FlorEcom order: an order stored as the order
// intake stores it, printed to PDF and read back, with its parties, sort
// values, units, remark and packaging instructions; the accepted-lines
// entry leaves the other lines out.

#include "edi/florecom_order_queries.h"
#include "edi/florecom_orders.h"
#include "orders/ui/received_order_print.h"
#include "orders/ui/tests/document_test_support.h"

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

// Each of these numbers stands in field 22 of one RELATIE record in SetUp, and that is how the
// print gets from a number to a name: kBuyer prints as Bloemenhandel Jansen, kSender as
// Inkoopcentrale Noord and kAgent as Verkoopkantoor Zuid. They must differ, or a mixed-up party
// would go unnoticed.
const char kBuyer[] = "8711111000001";
const char kSender[] = "8712222000003";
const char kAgent[] = "8713333000005";

// SetUp writes a layout, the relations and the code tables, then stores one order and keeps its
// key in m_orderKey. A test turns that key into a selection with ReceivedSelection and opens
// TOrderBonDruk on it, mostly through PrintToPdf, which hands back the text of the PDF.
class ReceivedOrderPrintTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        // The layout refers to these definitions by their place in the list, not by name: @3 is
        // the third, Kar, and @13 is Prod. A definition put in between shifts each later number,
        // so new ones belong at the end.
        const QString definitions = Text({"S1=PROGWAARDE,1 L:=30", "S2=PROGWAARDE,2 L:=30", "Kar=PROGWAARDE,5 L:=30",
                                          "Koper=PROGWAARDE,6 L:=30", "Contact=PROGWAARDE,7 L:=30", "Tel=PROGWAARDE,8 L:=30",
                                          "Afzender=PROGWAARDE,9 L:=30", "Tekst=PROGWAARDE,11 L:=60", "Land=PROGWAARDE,12 L:=30",
                                          "Agent=PROGWAARDE,14 L:=30", "AgentNaam=PROGWAARDE,15 L:=30", "Eenh=PROGWAARDE,16 L:=30",
                                          "Prod=PROD,3", "Aantal=FEORDR,9", "Partij=FEORDRC,7", "Vba=PROGWAARDE,13 L:=30"});
        AddForm(u"FLECORD"_s, u"ALG"_s, definitions,
                Text({"//KOP", "ONTVANGEN ORDER", "//REGELS", "Regel @13", "Aantal @14", "Eenheid @12",
                      "Kar @3", "Sort @1", "Sort @2", "Partij @15", "//SLOT", "Koper @4", "Contact @5", "Tel @6",
                      "Van @7", "Fh @9", "Vba @16", "Agent @10", "Agentnaam @11", "//BLOKBEGIN", "Tekst: @8"}));
        // Fields 20 and 21 of the buyer come back without their padding, as "Fh 4711" and "Vba
        // 815".
        AddRecord(u"RELATIE"_s, {{1, N(2, 6)}, {3, u"Bloemenhandel Jansen"_s}, {20, u"  4711"_s}, {21, u"   815"_s}, {22, QString::fromUtf8(kBuyer)}});
        AddRecord(u"RELATIE"_s, {{1, N(3, 6)}, {3, u"Inkoopcentrale Noord"_s}, {22, QString::fromUtf8(kSender)}});
        AddRecord(u"RELATIE"_s, {{1, N(4, 6)}, {3, u"Verkoopkantoor Zuid"_s}, {22, QString::fromUtf8(kAgent)}});
        // Field 4 gives the sort position of a characteristic for this item. S20 at position 1
        // makes the value 060 the first Sort row, and S05 at position 2 makes A the second,
        // whatever order the line holds them in.
        AddRecord(u"VBNSCD"_s, {{1, u"   123"_s}, {2, u"S20"_s}, {4, u" 1"_s}});
        AddRecord(u"VBNSCD"_s, {{1, u"   123"_s}, {2, u"S05"_s}, {4, u" 2"_s}});
        // The description is stored in lower case with blanks around it on purpose: the print is
        // expected to show it as HOGE KAR, trimmed and in capitals.
        AddRecord(u"KEUZE"_s, {{1, u"BELSOORT"_s}, {2, u"HK"_s}, {3, u"  hoge kar  "_s}});
        m_orderKey = StoreReceivedOrder();
    }

    // One order of ORDERS message ORD77 with three lines, stored through the
    // intake's store routines; the lines window then accepted lines 1 and 3.
    QString StoreReceivedOrder()
    {
        TAlgIchHdr interchange;
        interchange.SenderId = QString::fromUtf8(kSender);
        interchange.TestIndicator = false;
        TFlcmMsgHdr header;
        header.OrderNumber = u"ORD77"_s;
        header.OrderVersion = u"1"_s;
        header.OrderDate = u"10-03-26"_s;
        header.OrderTime = u"10:15:00"_s;
        auto lines = OpenTable(u"FEORDR"_s);
        // The lines share item and description, so the tests tell them apart by quantity: 10, 20
        // and 30. Units 3, 5, 3 print as Fust, Kar, Fust, and outer packages 1, 1, 2 as STW, STW,
        // DC.
        for (int n = 1; n <= 3; ++n) {
            TFlcmMsgLin line;
            TVeilNadGeg &buyer = line.Parties.Items(line.Parties.FindOrAdd(u"BY"_s));
            buyer.PartyId = QString::fromUtf8(kBuyer);
            buyer.Contacts.Items(0).ContactName = u"Piet Jansen"_s;
            if (n == 1) {
                line.Parties.Items(line.Parties.FindOrAdd(u"SR"_s)).PartyId = QString::fromUtf8(kAgent);
            }
            line.ItemNumber = u"123"_s;
            line.Description = u"Roos Avalanche"_s;
            line.Quantity = 10 * n;
            line.QuantityUnit = n == 2 ? u"5"_s : u"3"_s;
            line.OuterPackageType = n == 3 ? u"2"_s : u"1"_s;
            line.PiecesPerInnerPackage = 50;
            if (n == 1) {
                line.FreeText1 = u"Graag voor 9 uur"_s;
                line.InnerPackageDescriptionCode = u"HK"_s;
                TVeilPrdKnm &length = line.Characteristics.Items(0);
                length.Code = u"S20"_s;
                length.Value = u"060"_s;
                TVeilPrdKnm &ripeness = line.Characteristics.Items(1);
                ripeness.Code = u"S05"_s;
                ripeness.Value = u"A"_s;
            }
            // The header is stored again for each line, as one message carries them all. The test
            // itself sets no OrderKey; the key read from the header after the loop comes from the
            // store calls.
            EXPECT_TRUE(StoreFeOrderHeader(nullptr, interchange, header, true, u"N"_s, u"Bloemenhandel Jansen"_s,
                                           u"001"_s, line));
            TStrList record;
            EXPECT_TRUE(StoreFeOrderLine(lines.get(), header, line, TIntList(), record, QString(), N(10, 7)));
            // Fields 1 and 2 of the stored record together form the line's key. StoreFeOrderLine
            // fills the record, so it has to run before the parties and characteristics can be
            // stored under that key.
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
        AddRecord(u"FEORDC"_s, {{1, header.OrderKey}, {2, u"  0"_s}, {3, QString::fromUtf8(kBuyer)}, {7, u"Piet Jansen"_s},
                                {8, u"0297-123456"_s}});
        AddRecord(u"FEORDC"_s, {{1, header.OrderKey}, {2, u"  3"_s}, {3, QString::fromUtf8(kAgent)}, {7, u"Klaas Agent"_s}});
        for (lines->SetIndexNr(1), lines->First(); !lines->Eof(); lines->Next()) {
            const int number = lines->GetFieldText(2).trimmed().toInt();
            lines->SetFieldAndPost(5, number == 2 ? u"A"_s : number == 3 ? u"B"_s : u"G"_s);
        }
        return header.OrderKey;
    }

    // Builds a new selection for each job, because Open takes over the ownership. ToggleSelection
    // marks the order as the selection starts empty; a second call with the same key would unmark
    // it.
    std::unique_ptr<TDbfTb> ReceivedSelection()
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdFEORD);
        EXPECT_TRUE(ok);
        auto orders = OpenTable(u"FEORD"_s);
        const int w1 = orders->FieldWidth(1);
        const int w2 = orders->FieldWidth(2);
        // The stored key is one string of three fixed-width parts. It is cut at the field widths
        // of FEORD, since cutting at blanks would break on padded fields.
        const QString key[3] = {m_orderKey.left(w1), m_orderKey.mid(w1, w2), m_orderKey.mid(w1 + w2)};
        EXPECT_TRUE(selection->ToggleSelection(key));
        return selection;
    }

    QString PrintToPdf(int entry)
    {
        const QString pdf = m_dir.Root() + u"/ontvangen_order.pdf"_s;
        // A PDF left by an earlier run would otherwise be read as the result of a run that wrote
        // nothing. The file name must be set before DoeAfdruk starts the entry.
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
    // The expected text is compared from the first character on, so the order of the lines, of the
    // rows within a line and of the closing part is checked as well.
    const QString text = PrintToPdf(TOrderBonDruk::kAllToPdf);
    // Line 1: packages, the sort values of positions 1 and 2, the line's
    // party, then its remark and packaging instruction.
    const QString line1 = u"ONTVANGEN ORDER\nRegel Roos Avalanche\nAantal 10\nEenheid Fust\nKar STW\nSort 060\n"
                            "Sort A\nPartij Piet Jansen\nTekst: Graag voor 9 uur\n"
                            "Tekst: BELADINGSINSTRUCTIE: HOGE KAR\n"_s;
    // Line 2 in carts, line 3 on a Danish trolley; neither has sort values,
    // and line 3 shows no party (not that of another line).
    const QString line2 = u"Regel Roos Avalanche\nAantal 20\nEenheid Kar\nKar STW\nSort\nSort\nPartij Piet Jansen\n"_s;
    const QString line3 = u"Regel Roos Avalanche\nAantal 30\nEenheid Fust\nKar DC\nSort\nSort\nPartij\n"_s;
    const QString end = u"Koper Bloemenhandel Jansen\nContact Piet Jansen\nTel 0297-123456\n"
                          "Van Inkoopcentrale Noord\nFh 4711\nVba 815\nAgent Verkoopkantoor Zuid\nAgentnaam Klaas Agent"_s;
    EXPECT_TRUE(text.startsWith(line1 + line2 + line3 + end)) << text.toStdString();
    // Printing writes nothing into the received order.
    auto parties = OpenTable(u"FEORDRC"_s);
    int used = 0;
    for (parties->SetIndexNr(0), parties->First(); !parties->Eof(); parties->Next()) {
        used += parties->GetFieldText(1).trimmed().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(used, 3); // the buyer of lines 1 and 2 and line 1's agent
}

TEST_F(ReceivedOrderPrintTest, TheAcceptedLinesLeaveOutARejectedLine)
{
    const QString text = PrintToPdf(TOrderBonDruk::kAcceptedToPdf);
    EXPECT_TRUE(text.contains(u"Aantal 10"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Aantal 30"_s));
    EXPECT_FALSE(text.contains(u"Aantal 20"_s));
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
    // There is no DoeAfdruk call here: opening the job in mode 2 is enough to print. The quantity
    // 20 shows that the rejected line is included.
    ASSERT_EQ(m_printed.documents.size(), 1u);
    const QString printed = m_printed.documents[0].join(u"\n"_s);
    EXPECT_TRUE(printed.contains(u"Aantal 20"_s)) << printed.toStdString();
}

TEST_F(ReceivedOrderPrintTest, WithoutItsLayoutARunStopsAndTheMenuComesBackOnItsEntry)
{
    auto forms = OpenTable(u"FORMLR"_s);
    for (forms->SetIndexNr(0), forms->First(); !forms->Eof(); forms->Next()) {
        if (forms->GetFieldText(1).trimmed() == u"FLECORD"_s) {
            forms->BlankRecord();
        }
    }
    // The table is closed before the job opens, so the run looks for its layout in the records as
    // they now are, with FLECORD blanked out.
    forms.reset();
    const QString pdf = m_dir.Root() + u"/ontvangen_order.pdf"_s;
    auto *job = Open<TOrderBonDruk>(Answers({}), 10, ReceivedSelection());
    job->SetPdfFile(pdf);
    job->DoeAfdruk(TOrderBonDruk::kAcceptedToPdf);
    EXPECT_FALSE(m_window.isNull());
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    // Menu entries count from 1 and the highlighted row from 0, hence the minus one.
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
    // A number without a text of its own prints without leading zeros, so 002 as a unit gives "2"
    // and 003 as a cart kind gives "3". A blank code gives an empty text and X1 passes unchanged.
    // "Kar " keeps its trailing blank here, although the printed row shows none.
    for (const Case &c : {Case{"001", "Stuk", "STW"}, Case{"002", "2", "DC"}, Case{"003", "Fust", "3"},
                          Case{"004", "Laag", "4"}, Case{"005", "Kar ", "5"}, Case{"   ", "", ""},
                          Case{"X1", "X1", "X1"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TOrderBonDruk::UnitText(QString::fromUtf8(c.code)), QString::fromUtf8(c.unit));
        EXPECT_EQ(TOrderBonDruk::CartKindText(QString::fromUtf8(c.code)), QString::fromUtf8(c.kind));
    }
}

} // namespace
