// The order overview and the docket reprint run offscreen to PDF and are read
// back with pdftotext: only unsettled orders of the company and the range
// with their open lines, the reference and invoice blocks only when filled,
// and a kept docket printed again from the history.

#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/order_overview_documents.h"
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

} // namespace
