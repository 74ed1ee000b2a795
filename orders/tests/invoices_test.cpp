// The invoice arithmetic and bookkeeping: cents, VAT classes, buckets per
// class and ledger slot, the invoice counter, the date question and the
// invoice history record.

#include "masters/company.h"
#include "orders/invoices.h"

#include "order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Halves are rounded away from zero on both sides, so a credit of 0.105 mirrors the charge.
TEST(InvoiceArithmetic, ClassesAndCents)
{
    EXPECT_DOUBLE_EQ(Cents(0.105), 0.11);
    EXPECT_DOUBLE_EQ(Cents(-0.105), -0.11);
    EXPECT_DOUBLE_EQ(Cents(2.004), 2.0);
    // The classes are 0 for H, 1 for L and 2 for no tariff. N and an empty code have VAT class 2
    // but packaging class 0, which is why the three functions are tested apart. Case and
    // surrounding blanks do not count.
    const struct {
        const char *code;
        int vat, packaging, levy;
    } cases[] = { { "H", 0, 0, 0 }, { "L", 1, 1, 1 }, { "0", 2, 2, 2 }, { "N", 2, 0, 2 },
        { "", 2, 0, 2 }, { " l ", 1, 1, 1 } };
    for (const auto &c : cases) {
        EXPECT_EQ(VatClassOfCode(QString::fromUtf8(c.code)), c.vat) << c.code;
        EXPECT_EQ(PackagingTariffClass(QString::fromUtf8(c.code)), c.packaging) << c.code;
        EXPECT_EQ(LevyTariffClass(QString::fromUtf8(c.code)), c.levy) << c.code;
    }
}

TEST(InvoiceArithmetic, TwoAccountsInOneClassAreRoundedApart)
{
    TInvoiceBuckets buckets;
    const int first = buckets.SlotOfAccount(u"  8000"_s);
    const int second = buckets.SlotOfAccount(u"8010"_s);
    // Accounts get slots in order of first use, starting at 4, behind the fixed slots. The account
    // text is compared without its blanks, so "  8000" and "8000" share a slot.
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(buckets.SlotOfAccount(u"8000"_s), first);
    EXPECT_EQ(buckets.SlotOfAccount(u"   "_s), TInvoiceBuckets::kNoAccountSlot);
    // 21 % of 0.10 is 0.021 -> 0.02 twice; together 0.042 would give 0.04,
    // apart they give 0.04 as well, but 0.07 each gives 0.01 + 0.01.
    buckets.Add(0, first, 0.07);
    buckets.Add(0, second, 0.07);
    EXPECT_DOUBLE_EQ(buckets.Net(0), 0.14);
    // VAT is rounded for each slot before it is added: 0.07 x 0.21 = 0.0147 becomes 0.01 twice,
    // where 0.14 x 0.21 = 0.0294 would become 0.03.
    EXPECT_NEAR(buckets.Vat(0, 21), 0.02, 1e-9); // together it would be 0.03
    // The percentages are listed by class, so class 0 gets 21: 0.14 net and 0.02 VAT.
    EXPECT_NEAR(buckets.Total({ 21, 9, 0 }), 0.16, 1e-9);
}

TEST(InvoiceArithmetic, DiscountAndLevyOfAHundred)
{
    // A line of 100.00 with 2 % discount and 0.5 % levy.
    TInvoiceBuckets buckets;
    const double discount = Cents(100.0 * 0.02);
    const double net = Cents(100.0) - discount;
    // The levy is taken after the discount, 98.00 x 0.005 = 0.49. It is booked in class 0 in a
    // slot of its own, so it counts in the net amount and bears VAT, yet can still be totalled
    // alone.
    buckets.Add(0, TInvoiceBuckets::kLevySlot, Cents(net * 0.005));
    buckets.Add(0, buckets.SlotOfAccount(u"8000"_s), net);
    EXPECT_DOUBLE_EQ(discount, 2.0);
    EXPECT_DOUBLE_EQ(buckets.LevyTotal(), 0.49);
    EXPECT_NEAR(buckets.Net(0), 98.49, 1e-9);
    // 20.58 on the product slot, 0.10 on the levy slot.
    EXPECT_NEAR(buckets.Vat(0, 21), 20.68, 1e-9);
}

class InvoiceBookkeepingTest : public OrdersTest {
protected:
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
};

TEST_F(InvoiceBookkeepingTest, NumbersComeFromTheCompanyCounterPaddedWithZeros)
{
    auto company = Open(u"BEDRF"_s);
    company->First();
    // The counter holds the next number to give out, not the last one used: 57 is returned first
    // and 58 after it.
    company->SetFieldAndPost(CompanyCounterField(u"FAK"_s), u"        57"_s);
    // Releases the company table before the counter is taken through another handle.
    company.reset();
    EXPECT_EQ(TakeInvoiceNumber(nullptr, u"001"_s), u"00000057"_s);
    EXPECT_EQ(TakeInvoiceNumber(nullptr, u"001"_s), u"00000058"_s);
    // Both blanks and a zero count as no number, whatever the padding.
    EXPECT_TRUE(IsUnnumberedInvoice(u"        "_s));
    EXPECT_TRUE(IsUnnumberedInvoice(u"       0"_s));
    EXPECT_FALSE(IsUnnumberedInvoice(u"00000057"_s));
    // No company: no number.
    EXPECT_TRUE(TakeInvoiceNumber(nullptr, u"009"_s).isEmpty());
}

TEST_F(InvoiceBookkeepingTest, TheDateQuestionIsPutOnlyWhenStartedOnAnotherDay)
{
    const QDate start(2026, 12, 14);
    const QDate today(2026, 12, 15);
    // With equal days the date comes back without a question. This call stands before the answers
    // are queued, so it cannot use one up.
    EXPECT_EQ(ChooseInvoiceDate(nullptr, today, today), today);
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());

    // One answer is used by each of the next three calls: the first button gives the start date,
    // the second today, and Esc today as well.
    Shown().AddAnswers({ kChoiceFirst, kChoiceSecond, kChoiceEsc });
    EXPECT_EQ(ChooseInvoiceDate(nullptr, start, today), start);
    EXPECT_EQ(ChooseInvoiceDate(nullptr, start, today), today);
    EXPECT_EQ(ChooseInvoiceDate(nullptr, start, today), today);
    const auto asked = Shown().ShownOf(TShownItem::What::Question);
    // Stops the test before the list is indexed if a question is missing.
    ASSERT_EQ(asked.size(), 3u);
    const TChoiceRequest &question = asked[0].question;
    EXPECT_EQ(question.caption, u"Factuurdatum..."_s);
    EXPECT_EQ(question.question, u"Welke datum wilt u gebruiken als Factuurdatum?"_s);
    EXPECT_EQ(question.firstCaption, u"14-12-26"_s);
    EXPECT_EQ(question.secondCaption, u"15-12-26"_s);
    // The default button is today's date, the same outcome as Esc.
    EXPECT_EQ(question.defaultButton, 2);
    EXPECT_EQ(
        question.lines.value(0), u"Plonix Kweker is eerder gestart dan de huidige systeemdatum,"_s);
}

TEST_F(InvoiceBookkeepingTest, TheArchiveRecordIsOverwrittenByItsKey)
{
    Add(u"RELATIE"_s, { { 1, N(12, 6) }, { 2, u"BLOEM"_s } });
    auto archive = Open(u"ARCFAK"_s);
    auto relations = Open(u"RELATIE"_s);
    TInvoiceArchiveTexts texts { u"001"_s, u"15-12-26"_s, u"20261215"_s, N(7, 6), u"00000057"_s,
        N(12, 6), u"ref"_s };
    // Both writes have the same company, year and invoice number. The second must replace the
    // whole text, so neither of the two earlier lines may remain.
    WriteInvoiceArchive(*archive, relations.get(), texts, { u"eerste"_s, u"tweede"_s });
    WriteInvoiceArchive(*archive, relations.get(), texts, { u"opnieuw"_s });
    archive->SetIndexNr(1);
    int records = 0;
    for (archive->First(); !archive->Eof(); archive->Next()) {
        ++records;
    }
    EXPECT_EQ(records, 1);
    // The year is not passed on its own; it follows from the date texts.
    const QString key[3] = { u"001"_s, u"2026"_s, u"00000057"_s };
    ASSERT_TRUE(archive->FindKeyFields(key, TKeyFields { 3, 1, 2, 3 }));
    namespace af = invoice_archive_fields;
    EXPECT_EQ(archive->GetFieldText(af::kScript), u"opnieuw"_s);
    // The search code is not among the texts passed in; it is looked up in RELATIE by buyer number
    // 12.
    EXPECT_EQ(archive->GetFieldText(af::kSearchCode).trimmed(), u"BLOEM"_s);
    EXPECT_EQ(archive->GetFieldText(af::kKind), u"O"_s);
    // Company, buyer and year run together at fixed widths, 3 + 6 + 4 characters.
    EXPECT_EQ(archive->GetFieldPadded(af::kCompanyBuyerYear), u"001"_s + N(12, 6) + u"2026"_s);
}

} // namespace
