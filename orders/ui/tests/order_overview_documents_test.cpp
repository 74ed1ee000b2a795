// The order overview, the delivery-note overview and the docket reprint run
// offscreen to PDF and are read back with pdftotext: only unsettled orders of
// the company and the range with their open lines, the reference and invoice
// blocks only when filled; every line of the range with its delivery-note
// data, sort values, quantities too wide for their column as "###", and the
// buyer and supplier filters; and a kept docket printed again from the
// history.

#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/order_overview_documents.h"
#include "orders/order_neighbours.h"
#include "orders/ui/tests/document_test_support.h"

using namespace document_test;

namespace {

class OrderOverviewDocumentTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        const QString definitions = Text({ "Van=PROGWAARDE,1", "Tot=PROGWAARDE,2", "Ord=ORDER,2",
            "Cnt=PROGWAARDE,3", "Vrv=PROGWAARDE,4", "Fak=ORDER,27", "Ref=ORDER,15", "Oms=ORDREG,9" });
        const QString lines = Text({ "//KOP", "OVERZICHT ORDERS @1           t/m @2", "//REGELS",
            "Order @3       contact @4                      vervoerder @5", "//SLOT", "Einde overzicht", "//BLOKBEGIN", "Factuur @6",
            "//BLOKBEGIN", "Referentie @7", "//BLOKBEGIN", "Regel @8" });
        AddForm(S("OV_ORDERS"), S("ALG"), definitions, lines);
        AddForm(S("OV_ORDERS"), S("PDF"), definitions, lines);
        AddRecord(S("RELATIE"), { { 1, N(7, 6) }, { 2, S("VERVOER") }, { 3, S("Transport BV") } });
        AddRecord(S("RLCONT"), { { 1, N(1, 6) }, { 2, S("  2") }, { 3, S("Jan Inkoop") } });
    }
    QString RunToPdf(const QStringList &answers)
    {
        const QString pdf = m_dir.Root() + S("/overzicht.pdf");
        auto *job = Open<TDrukOrdOvz>(answers, 0);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(3);
        delete m_window.data();
        return PdfText(pdf);
    }
};

TEST_F(OrderOverviewDocumentTest, ListsTheOpenLinesOfUnsettledOrdersOfTheRange)
{
    namespace of = order_fields;
    AddOrder(1, S("20261210"),
        { { of::kReference, S("Spoed") }, { of::kContact, S("  2") }, { of::kTransporter1, N(7, 6) } });
    AddLine(1, 1, { { 9, S("Rozen") }, { 26, S("P") } });
    AddLine(1, 2, { { 9, S("Tulpen") }, { 26, S("P") }, { 55, S("B") } });
    AddLine(1, 3, { { 9, S("Gevouwen") }, { 26, S("D") } });
    AddLine(1, 4, { { 9, S("Lelies") }, { 26, S("P") }, { 55, S("G") } });
    AddOrder(2, S("20261211")); // every line paid
    AddLine(2, 1, { { 9, S("Betaald") }, { 26, S("P") }, { 55, S("B") } });
    AddOrder(3, S("20261212"), { { of::kPaymentStatus, S("B") } }); // settled
    AddLine(3, 1, { { 9, S("Afgerekend") }, { 26, S("P") } });
    AddOrder(4, S("20261220")); // after the range
    AddLine(4, 1, { { 9, S("Later") }, { 26, S("P") } });
    AddOrder(6, S("20261215"), { { of::kInvoiceNumber, S("00000012") } });
    AddLine(6, 1, { { 9, S("Chrysanten") }, { 26, S("P") } });
    AddRecord(S("ORDER"),
        { { 1, S("002") }, { 2, N(8, 6) }, { 4, N(1, 6) }, { of::kDeliveryDateYmd, S("20261212") },
            { of::kRecordStatus, S("N") } });
    AddRecord(S("ORDREG"), { { 1, OrderKey(S("002"), S("8")) }, { 2, N(8, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                               { 9, S("Ander bedrijf") }, { 26, S("P") } });

    const QString text = RunToPdf(Answers({ { 12, "10-12-2026" }, { 13, "15-12-2026" } }));
    EXPECT_TRUE(text.contains(S("OVERZICHT ORDERS 10-12-2026 t/m 15-12-2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Order 1 contact Jan Inkoop vervoerder VERVOER"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Referentie Spoed")));
    EXPECT_TRUE(text.contains(S("Regel Rozen")));
    EXPECT_TRUE(text.contains(S("Regel Chrysanten")));
    EXPECT_EQ(text.count(S("Factuur")), 1);
    EXPECT_TRUE(text.contains(S("Factuur 00000012")));
    EXPECT_EQ(text.count(S("Referentie")), 1);
    EXPECT_TRUE(text.contains(S("Einde overzicht")));
    for (const char *absent : { "Tulpen", "Gevouwen", "Lelies", "Betaald", "Afgerekend", "Later", "Ander bedrijf",
             "Order 2", "Order 3", "Order 4", "Order 8" }) {
        EXPECT_FALSE(text.contains(S(absent))) << absent;
    }
}

TEST_F(OrderOverviewDocumentTest, TheKeptDocketPrintsAgain)
{
    const QString definitions = Text({ "Kar=PROGWAARDE,3", "Tot=PROGWAARDE,4", "Fu=PROGWAARDE,7", "Oms=ORDREG,9" });
    const QString lines = Text({ "//KOP", "AFLEVERBON", "//REGELS", "Regel @4", "//SLOT",
        "Einde karren @2               fust @3" });
    AddForm(S("AFBON"), S("ALG"), definitions, lines);
    AddForm(S("AFBON"), S("PDF"), definitions, lines);
    AddForm(S("ARCAFLB"), S("ALG"), QString(), Text({ "//KOP" }));
    AddForm(S("ARCAFLB"), S("PDF"), QString(), Text({ "//KOP" }));
    AddOrder(1, S("20261216"));
    AddLine(1, 1, { { 6, N(10, 7) }, { 9, S("Rozen") }, { 11, S("  50") }, { 12, S("   3") }, { 13, S("     150") },
                      { 26, S("P") }, { 39, S("  2") } });
    auto *docket = Open<TAfBonDruk>(Answers({}), 10, Selection({ 1 }));
    docket->SetPdfFile(m_dir.Root() + S("/afleverbon.pdf"));
    docket->DoeAfdruk(TAfBonDruk::kPdfKind);
    delete m_window.data();

    const QString pdf = m_dir.Root() + S("/archief.pdf");
    auto *reprint = Open<TArchiefAfleverbDruk>(Answers({ { 96, "1" } }), 0);
    reprint->SetPdfFile(pdf);
    reprint->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(S("AFLEVERBON"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Regel Rozen"))) << text.toStdString();

    // An order without a kept docket prints an empty document.
    auto *missing = Open<TArchiefAfleverbDruk>(Answers({ { 96, "5" } }), 0);
    missing->SetPdfFile(pdf);
    missing->DoeAfdruk(3);
    delete m_window.data();
    EXPECT_FALSE(PdfText(pdf).contains(S("Rozen")));
}

class DeliveryNoteOverviewTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        QStringList definitions;
        for (int n = 1; n <= 31; ++n) {
            definitions << S("P%1=PROGWAARDE,%1").arg(n);
        }
        const QString lines = Text({ "//KOP", "AANVOERBRIEVEN @1           t/m @2", "leverancier @3           ",
            "//REGELS", "R @4    @5   @6     @7         @8   @9          ",
            "S @10  @11  @12  @13  @14  @15  @16   @17   @18     @19      @20        ",
            "T @21         @22    @23  @24         @25    @26    @27    ", "U @28        @29  @30  @31   ",
            "//SLOT", "Einde aanvoerbrieven" });
        for (const char *layout : { "FLP", "PDF" }) {
            AddForm(S("OV_AVBRF"), S(layout), definitions.join(S("\r\n")) + S("\r\n"), lines);
        }
        AddRecord(S("RELATIE"), { { 1, N(2, 6) }, { 2, S("ANDER") } });
        AddRecord(S("RELATIE"), { { 1, N(20, 6) }, { 2, S("KWEKER20") }, { 69, S("G20") } });
        AddRecord(S("RELATIE"), { { 1, N(21, 6) }, { 2, S("KWEKER21") }, { 69, S("G21") } });
        AddRecord(S("PROD"), { { 1, N(12, 7) }, { 2, N(1234, 6) }, { 3, S("Roos Sortiment") } });
        AddRecord(S("VBNSCD"), { { 1, N(1234, 6) }, { 2, S("S20") }, { 3, S("1") }, { 4, S(" 1") } });
        AddRecord(S("VBNSCD"), { { 1, N(1234, 6) }, { 2, S("L11") }, { 3, S("2") }, { 4, S(" 2") } });
        namespace of = order_fields;
        AddOrder(1, S("20261210"),
            { { of::kAuctionCentre, S("FH    N") }, { of::kAuctionDate, S("16-12-26") }, { of::kSalesMethod, S("KLK") },
                { of::kConsignorAdmin, S("555") }, { of::kBuyerSearchCode, S("KOPER") },
                { of::kCompanyLocation, S("    3") }, { of::kAdminNumber, S("A123") } });
        AddLine(1, 1,
            { { 6, N(12, 8) }, { 9, S("Rozen") }, { 10, S("0575") }, { 11, S("  10") }, { 12, S("   1500") },
                { 13, S("   15000") }, { 15, S("125.000") }, { 16, S("1875.00") }, { 29, S("000100") },
                { 30, S(" 2") }, { 38, S("   6") }, { 39, S("  2") }, { 56, S(" 1") }, { 68, N(20, 6) } });
        AddLine(1, 2,
            { { 6, N(11, 8) }, { 9, S("Tulpen") }, { 10, S("0580") }, { 11, S("  10") }, { 12, S("     20") },
                { 13, S("     200") }, { 15, S("  0.450") }, { 16, S("  90.00") }, { 29, S("000101") },
                { 56, S(" 1") }, { 68, N(21, 6) } });
        for (const auto &[code, value] : { std::pair { "S20", "060" }, { "L11", "005" }, { "K01", "ABC" } }) {
            AddRecord(S("ORDSORT"), { { 1, OrderKey(S("001"), S("1")) }, { 2, N(1, 6) }, { 3, N(1, 3) },
                                        { 4, S(code) }, { 5, S(value) } });
        }
        AddOrder(2, S("20261211"), { { of::kBuyer, N(2, 6) }, { of::kAuctionCentre, S("VBA   A") } });
        AddLine(2, 1, { { 9, S("Lelies") }, { 68, N(20, 6) } });
        AddOrder(3, S("20261220")); // after the range
        AddLine(3, 1, { { 9, S("Later") }, { 68, N(20, 6) } });
        AddRecord(S("ORDER"), { { 1, S("002") }, { 2, N(8, 6) }, { 4, N(1, 6) }, { of::kDeliveryDateYmd, S("20261212") },
                                  { of::kRecordStatus, S("N") } });
        AddRecord(S("ORDREG"), { { 1, OrderKey(S("002"), S("8")) }, { 2, N(8, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                                   { 9, S("Ander bedrijf") }, { 68, N(20, 6) } });
        OrderNeighbourServices().lookupBusinessLocation = [this](TDbfTb *table, const QString &company,
                                                              const QString &location, const QString &auction,
                                                              const QString &businessLocation) {
            m_lookups << QStringList { company, location, auction, businessLocation }.join(S("|"));
            EXPECT_NE(table, nullptr);
            return S("  7788");
        };
    }
    void TearDown() override
    {
        OrderNeighbourServices().lookupBusinessLocation = {};
        OrderDocumentsTest::TearDown();
    }
    QString RunToPdf(const QStringList &answers)
    {
        const QString pdf = m_dir.Root() + S("/aanvoerbrieven.pdf");
        auto *job = Open<TAvbrfOverzDruk>(answers, 0);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(3);
        delete m_window.data();
        return PdfText(pdf);
    }
    QStringList m_lookups;
};

TEST_F(DeliveryNoteOverviewTest, ListsEveryLineOfTheRangeWithItsDeliveryNoteData)
{
    const QString text = RunToPdf(Answers({ { 12, "10-12-2026" }, { 13, "15-12-2026" } }));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QStringList expected = {
        S("AANVOERBRIEVEN 10-12-2026 t/m 15-12-2026"),
        S("leverancier"),
        // Packages and price too wide for their column; the sort values of
        // the VBN positions without their leading zeros, then K01 and K02.
        S("R 16-12 NLD G20 000100 1 2 Rozen"),
        S("S 60 5 ABC ### 10 15000 ### 1875.00"),
        S("T KWEKER20 555 KLK KOPER 1 A123"),
        S("U 7788 2 6 0575"),
        S("R 16-12 NLD G21 000101 1 Tulpen"),
        S("S 20 10 200 0.450 90.00"),
        S("T KWEKER21 555 KLK KOPER 1 A123"),
        S("U 7788 0580"),
        // The other buyer's order, at Aalsmeer.
        S("R ALM G20 Lelies"),
    };
    for (const QString &line : expected) {
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_EQ(text.count(S("###")), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(S("Later")));
    EXPECT_FALSE(text.contains(S("Ander bedrijf")));
    EXPECT_TRUE(text.contains(S("Einde aanvoerbrieven")));
    ASSERT_FALSE(m_lookups.isEmpty());
    EXPECT_EQ(m_lookups.first(), S("001|N|FH    |    3"));
}

TEST_F(DeliveryNoteOverviewTest, ABuyerAndASupplierNarrowTheListAndTheCompanyNumberGoesFirst)
{
    auto companies = OpenTable(S("BEDRF"));
    companies->SetIndexNr(0);
    companies->First();
    companies->Edit();
    companies->SetFieldText(23, S("  4711"));
    companies->Post();
    companies.reset();

    const QString text
        = RunToPdf(Answers({ { 12, "10-12-2026" }, { 13, "15-12-2026" }, { 25, "1" }, { 106, "21" } }));
    EXPECT_TRUE(text.contains(S("leverancier KWEKER21"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Tulpen")));
    EXPECT_TRUE(text.contains(S("U 4711 0580"))) << text.toStdString();
    for (const char *absent : { "Rozen", "Lelies", "Later", "7788" }) {
        EXPECT_FALSE(text.contains(S(absent))) << absent;
    }
    EXPECT_TRUE(m_lookups.isEmpty()) << "the company's own supplier number needs no link";
}

TEST(DeliveryNoteOverviewColumns, NumbersTooWideForTheirColumnShowHashes)
{
    const struct {
        const char *stored;
        int width, decimals;
        double limit;
        bool blankZero;
        const char *shown;
    } cases[] = {
        { "1500", 3, 0, 1000, true, "###" },
        { "999", 3, 0, 1000, true, "999" },
        { "  12", 3, 0, 1000, true, " 12" },
        { "", 3, 0, 1000, true, "   " },
        { "0", 5, 0, 100000, false, "    0" },
        { "125.000", 6, 3, 100, false, "###" },
        { "99.9996", 6, 3, 100, false, "###" },
        { "12.5", 6, 3, 100, false, "12.500" },
        { "-20000", 6, 2, 10000, false, "###" },
        { "1875", 6, 2, 10000, false, "1875.00" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TAvbrfOverzDruk::ColumnValue(S(c.stored), c.width, c.decimals, c.limit, c.blankZero), S(c.shown))
            << c.stored;
    }
}

} // namespace
