// The delivery docket: an incremental docket marks its carts only when it
// went to paper (a preview marks nothing), a second docket then leaves them
// out, the printed docket is kept in the history, and the docket of product
// lines reaches PDF with its totals.

#include "orders/delivery_dockets.h"
#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/tests/document_test_support.h"

using namespace document_test;

namespace {

class DeliveryDocketTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        const QString definitions = Text({"Kar=PROGWAARDE,3", "Tot=PROGWAARDE,4", "Fu=PROGWAARDE,7"});
        const QString lines = Text({"//KOP", "AFLEVERBON", "//REGELS", "Regel", "//SLOT",
                                    "Einde karren @2               fust @3", "//BLOKBEGIN", "Tekst", "//BLOKBEGIN",
                                    "Kar @1", "//BLOKBEGIN", "Kartekst"});
        AddForm(S("AFBON"), S("ALG"), definitions, lines);
        AddForm(S("AFBON"), S("PDF"), definitions, lines);
        AddOrder(1, S("20261216"));
        AddLine(1, 1, {{6, N(10, 7)}, {9, S("Rozen")}, {11, S("  50")}, {12, S("   3")}, {13, S("     150")},
                       {26, S("P")}, {39, S("  2")}});
        AddCart(1, 1, 7, 2, 1);
        AddCart(2, 1, 8, 1, 0);
    }
    void AddCart(int sequence, int line, int cart, int packages, int scanned)
    {
        AddRecord(S("KARBEL"), {{1, OrderKey(S("001"), S("1"))},
                                {2, N(1, 6)},
                                {3, N(line, 3)},
                                {4, N(sequence, 3)},
                                {5, N(cart, 6)},
                                {7, N(packages, 7)},
                                {16, N(scanned, 3)}});
    }
    QString CartMark(int sequence)
    {
        return Field(S("KARBEL"), 1, {OrderKey(S("001"), S("1")), N(sequence, 3)}, 18).trimmed();
    }
};

TEST_F(DeliveryDocketTest, OnlyADocketOnPaperMarksItsCartsAndIsKept)
{
    const QStringList answers = Answers({{128, "J"}});
    auto *preview = Open<TAfBonDruk>(answers, 2, Selection({1}));
    preview->DoeAfdruk(1);
    EXPECT_EQ(preview->State(), TAlgDruk::PreviewShown);
    delete m_window.data();
    EXPECT_EQ(CartMark(1), S(""));
    EXPECT_EQ(Field(S("ARCBON"), 1, {S("AFBON   "), S("001"), N(1, 6)}, 3), S("?"));

    auto *paper = Open<TAfBonDruk>(answers, 2, Selection({1}));
    paper->DoeAfdruk(TAfBonDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 1u);
    const QString printed = m_printed.documents[0].join(S("\n"));
    // The scanned cart only; the cart never scanned stays off.
    EXPECT_TRUE(printed.contains(S("Kar 7"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(S("Kar 8")));
    EXPECT_TRUE(printed.contains(S("Einde karren 1 fust 2"))) << printed.toStdString();
    EXPECT_EQ(CartMark(1), S("J"));
    EXPECT_EQ(CartMark(2), S(""));
    const QString kept
        = Field(S("ARCBON"), 1, {S("AFBON   "), S("001"), N(1, 6)}, docket_archive_fields::kScript);
    // The print script of the docket as it went out.
    EXPECT_TRUE(kept.contains(S("AFLEVERBON")) && kept.contains(S("Kar "))) << kept.toStdString();
    EXPECT_EQ(Field(S("ARCBON"), 1, {S("AFBON   "), S("001"), N(1, 6)}, docket_archive_fields::kDeliveryDate),
              S("16-12-26"));

    // The next incremental docket has no cart left to list.
    auto *again = Open<TAfBonDruk>(answers, 2, Selection({1}));
    again->DoeAfdruk(TAfBonDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 2u);
    EXPECT_FALSE(m_printed.documents[1].join(S("\n")).contains(S("Kar 7")));
}

TEST_F(DeliveryDocketTest, TheDocketOfTheLinesReachesPdfWithItsTotals)
{
    const QString pdf = m_dir.Root() + S("/afleverbon.pdf");
    auto *job = Open<TAfBonDruk>(Answers({}), 10, Selection({1}));
    EXPECT_TRUE(job->PerTrip());
    job->SetPdfFile(pdf);
    job->DoeAfdruk(TAfBonDruk::kPdfKind);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(S("AFLEVERBON"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Einde karren 2 fust 3"))) << text.toStdString();
    EXPECT_TRUE(Field(S("ARCBON"), 1, {S("AFBON   "), S("001"), N(1, 6)}, docket_archive_fields::kScript)
                    .contains(S("Regel")));
}

TEST(DeliveryDocketRulesTest, CopiesDatesAndCarts)
{
    EXPECT_EQ(delivery_dockets::DocketCopies(3, true), 3);
    EXPECT_EQ(delivery_dockets::DocketCopies(3, false), 1);
    EXPECT_EQ(delivery_dockets::DocketCopies(0, true), 1);
    EXPECT_EQ(delivery_dockets::DocketDateText(S("20261216")), S("16-12-26"));
    EXPECT_TRUE(delivery_dockets::ListsCart(1, S(" "), false));
    EXPECT_FALSE(delivery_dockets::ListsCart(1, S("J"), false));
    EXPECT_FALSE(delivery_dockets::ListsCart(0, S(" "), false));
    EXPECT_TRUE(delivery_dockets::ListsCart(0, S("J"), true));
}

} // namespace
