// The delivery docket: an incremental docket marks its carts only when it
// went to paper (a preview marks nothing), a second docket then leaves them
// out, the printed docket is kept in the history, and the docket of product
// lines reaches PDF with its totals.

#include "orders/delivery_dockets.h"
#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/tests/document_test_support.h"

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

// Prepares one order with a line of three packages on two carts, one scanned and one not, and a
// docket form that prints cart numbers and totals.
class DeliveryDocketTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        // Must come first: it opens the tables and installs the recording device that the records
        // and runs below rely on.
        OrderDocumentsTest::SetUp();
        // The numbers after @ in the lines pick these definitions in order: @1 is Kar, @2 is Tot
        // and @3 is Fu.
        const QString definitions = Text({"Kar=PROGWAARDE,3", "Tot=PROGWAARDE,4", "Fu=PROGWAARDE,7"});
        const QString lines = Text({"//KOP", "AFLEVERBON", "//REGELS", "Regel", "//SLOT",
                                    "Einde karren @2               fust @3", "//BLOKBEGIN", "Tekst", "//BLOKBEGIN",
                                    "Kar @1", "//BLOKBEGIN", "Kartekst"});
        AddForm(u"AFBON"_s, u"ALG"_s, definitions, lines);
        AddForm(u"AFBON"_s, u"PDF"_s, definitions, lines);
        AddOrder(1, u"20261216"_s);
        // The amounts fit together: 3 packages of 50 make 150, and the line's 2 carts and 3
        // packages equal the two carts added below with 2 + 1 packages.
        AddLine(1, 1, {{6, N(10, 7)}, {9, u"Rozen"_s}, {11, u"  50"_s}, {12, u"   3"_s}, {13, u"     150"_s},
                       {26, u"P"_s}, {39, u"  2"_s}});
        AddCart(1, 1, 7, 2, 1);
        AddCart(2, 1, 8, 1, 0);
    }
    // The scan count goes into field 16; zero means the cart was never scanned. Field 18, the
    // mark, is left empty.
    void AddCart(int sequence, int line, int cart, int packages, int scanned)
    {
        AddRecord(u"KARBEL"_s, {{1, OrderKey(u"001"_s, u"1"_s)},
                                {2, N(1, 6)},
                                {3, N(line, 3)},
                                {4, N(sequence, 3)},
                                {5, N(cart, 6)},
                                {7, N(packages, 7)},
                                {16, N(scanned, 3)}});
    }
    // A cart that does not exist gives "?" from Field, so it cannot pass for an unmarked cart.
    QString CartMark(int sequence)
    {
        return Field(u"KARBEL"_s, 1, {OrderKey(u"001"_s, u"1"_s), N(sequence, 3)}, 18).trimmed();
    }
};

TEST_F(DeliveryDocketTest, OnlyADocketOnPaperMarksItsCartsAndIsKept)
{
    const QStringList answers = Answers({{128, "J"}});
    auto *preview = Open<TAfBonDruk>(answers, 2, Selection({1}));
    preview->DoeAfdruk(1);
    EXPECT_EQ(preview->State(), TAlgDruk::PreviewShown);
    // The window owns the job, so preview is no longer valid after this. The records are read once
    // the job is gone.
    delete m_window.data();
    EXPECT_EQ(CartMark(1), u""_s);
    // Field's "?" means that no record was found: the preview kept no docket in the history.
    EXPECT_EQ(Field(u"ARCBON"_s, 1, {u"AFBON   "_s, u"001"_s, N(1, 6)}, 3), u"?"_s);

    auto *paper = Open<TAfBonDruk>(answers, 2, Selection({1}));
    paper->DoeAfdruk(TAfBonDruk::kPrinterKind);
    delete m_window.data();
    // A count of one also shows that the preview sent nothing to the recording device.
    ASSERT_EQ(m_printed.documents.size(), 1u);
    const QString printed = m_printed.documents[0].join(u"\n"_s);
    // The scanned cart only; the cart never scanned stays off.
    EXPECT_TRUE(printed.contains(u"Kar 7"_s)) << printed.toStdString();
    EXPECT_FALSE(printed.contains(u"Kar 8"_s));
    // The totals follow the carts listed: one cart with its 2 packages, without the single package
    // of cart 8.
    EXPECT_TRUE(printed.contains(u"Einde karren 1 fust 2"_s)) << printed.toStdString();
    EXPECT_EQ(CartMark(1), u"J"_s);
    // Left unmarked because it was not on the docket, so a later docket can still list it once it
    // is scanned.
    EXPECT_EQ(CartMark(2), u""_s);
    const QString kept
        = Field(u"ARCBON"_s, 1, {u"AFBON   "_s, u"001"_s, N(1, 6)}, docket_archive_fields::kScript);
    // The print script of the docket as it went out.
    EXPECT_TRUE(kept.contains(u"AFLEVERBON"_s) && kept.contains(u"Kar "_s)) << kept.toStdString();
    EXPECT_EQ(Field(u"ARCBON"_s, 1, {u"AFBON   "_s, u"001"_s, N(1, 6)}, docket_archive_fields::kDeliveryDate),
              u"16-12-26"_s);

    // The next incremental docket has no cart left to list.
    auto *again = Open<TAfBonDruk>(answers, 2, Selection({1}));
    again->DoeAfdruk(TAfBonDruk::kPrinterKind);
    delete m_window.data();
    // The run still prints a document; only the cart already marked is missing from it.
    ASSERT_EQ(m_printed.documents.size(), 2u);
    EXPECT_FALSE(m_printed.documents[1].join(u"\n"_s).contains(u"Kar 7"_s));
}

TEST_F(DeliveryDocketTest, TheDocketOfTheLinesReachesPdfWithItsTotals)
{
    const QString pdf = m_dir.Root() + u"/afleverbon.pdf"_s;
    auto *job = Open<TAfBonDruk>(Answers({}), 10, Selection({1}));
    EXPECT_TRUE(job->PerTrip());
    // The file name has to be set before the run to PDF starts.
    job->SetPdfFile(pdf);
    job->DoeAfdruk(TAfBonDruk::kPdfKind);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(u"AFLEVERBON"_s)) << text.toStdString();
    // This docket counts both carts, scanned or not: 2 carts and 2 + 1 = 3 packages.
    EXPECT_TRUE(text.contains(u"Einde karren 2 fust 3"_s)) << text.toStdString();
    EXPECT_TRUE(Field(u"ARCBON"_s, 1, {u"AFBON   "_s, u"001"_s, N(1, 6)}, docket_archive_fields::kScript)
                    .contains(u"Regel"_s));
}

TEST(DeliveryDocketRulesTest, CopiesDatesAndCarts)
{
    // The number of copies counts only when the second argument is true, and zero still gives one
    // copy.
    EXPECT_EQ(delivery_dockets::DocketCopies(3, true), 3);
    EXPECT_EQ(delivery_dockets::DocketCopies(3, false), 1);
    EXPECT_EQ(delivery_dockets::DocketCopies(0, true), 1);
    EXPECT_EQ(delivery_dockets::DocketDateText(u"20261216"_s), u"16-12-26"_s);
    // With false as last argument a cart needs at least one scan and no mark. With true it is
    // listed even when unscanned and marked.
    EXPECT_TRUE(delivery_dockets::ListsCart(1, u" "_s, false));
    EXPECT_FALSE(delivery_dockets::ListsCart(1, u"J"_s, false));
    EXPECT_FALSE(delivery_dockets::ListsCart(0, u" "_s, false));
    EXPECT_TRUE(delivery_dockets::ListsCart(0, u"J"_s, true));
}

} // namespace
