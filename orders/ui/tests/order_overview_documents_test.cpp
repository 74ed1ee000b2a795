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

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

// Holds a form whose placeholders cover the dates, order, contact, transporter, invoice, reference
// and line text, plus the two lookup records that order 1 refers to. The orders themselves are
// added in the test.
class OrderOverviewDocumentTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        // A definition's position in this list is its placeholder number: Van is @1, Ord is @3 and
        // Oms is @8. Inserting or removing an entry renumbers the ones after it, so the form lines
        // must change with it.
        const QString definitions = Text({ "Van=PROGWAARDE,1", "Tot=PROGWAARDE,2", "Ord=ORDER,2",
            "Cnt=PROGWAARDE,3", "Vrv=PROGWAARDE,4", "Fak=ORDER,27", "Ref=ORDER,15", "Oms=ORDREG,9" });
        // The sections after //SLOT are three separate blocks for invoice, reference and line
        // text. Keeping them apart lets the job leave out the invoice or reference label together
        // with its empty value.
        const QString lines = Text({ "//KOP", "OVERZICHT ORDERS @1           t/m @2", "//REGELS",
            "Order @3       contact @4                      vervoerder @5", "//SLOT", "Einde overzicht", "//BLOKBEGIN", "Factuur @6",
            "//BLOKBEGIN", "Referentie @7", "//BLOKBEGIN", "Regel @8" });
        AddForm(u"OV_ORDERS"_s, u"ALG"_s, definitions, lines);
        AddForm(u"OV_ORDERS"_s, u"PDF"_s, definitions, lines);
        // Search code and name differ on purpose: the test expects VERVOER after "vervoerder",
        // which shows that field 2 is printed and not field 3.
        AddRecord(u"RELATIE"_s, { { 1, N(7, 6) }, { 2, u"VERVOER"_s }, { 3, u"Transport BV"_s } });
        AddRecord(u"RLCONT"_s, { { 1, N(1, 6) }, { 2, u"  2"_s }, { 3, u"Jan Inkoop"_s } });
    }
    // The file name has to be set before DoeAfdruk runs. The job pointer is not used again once
    // the window is deleted, and the text is read back from the file alone.
    QString RunToPdf(const QStringList &answers)
    {
        const QString pdf = m_dir.Root() + u"/overzicht.pdf"_s;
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
    // Dated on the first day of the range, as order 6 is on the last, so both bounds must count as
    // inside. The reference is filled and the invoice number is not.
    AddOrder(1, u"20261210"_s,
        { { of::kReference, u"Spoed"_s }, { of::kContact, u"  2"_s }, { of::kTransporter1, N(7, 6) } });
    // The four lines differ in fields 26 and 55. P with an empty 55 is printed; B or G in field
    // 55, or D in field 26, keeps a line out.
    AddLine(1, 1, { { 9, u"Rozen"_s }, { 26, u"P"_s } });
    AddLine(1, 2, { { 9, u"Tulpen"_s }, { 26, u"P"_s }, { 55, u"B"_s } });
    AddLine(1, 3, { { 9, u"Gevouwen"_s }, { 26, u"D"_s } });
    AddLine(1, 4, { { 9, u"Lelies"_s }, { 26, u"P"_s }, { 55, u"G"_s } });
    AddOrder(2, u"20261211"_s); // every line paid
    AddLine(2, 1, { { 9, u"Betaald"_s }, { 26, u"P"_s }, { 55, u"B"_s } });
    // The line below is open in itself, so it is the order's payment status B that must keep it
    // out.
    AddOrder(3, u"20261212"_s, { { of::kPaymentStatus, u"B"_s } }); // settled
    AddLine(3, 1, { { 9, u"Afgerekend"_s }, { 26, u"P"_s } });
    AddOrder(4, u"20261220"_s); // after the range
    AddLine(4, 1, { { 9, u"Later"_s }, { 26, u"P"_s } });
    // Mirror image of order 1: an invoice number but no reference. Together they let the counts
    // below show that an empty block loses its label too.
    AddOrder(6, u"20261215"_s, { { of::kInvoiceNumber, u"00000012"_s } });
    AddLine(6, 1, { { 9, u"Chrysanten"_s }, { 26, u"P"_s } });
    // Written field by field to give it company 002. Its date lies inside the range and its line
    // is open, so the company is what must exclude it.
    AddRecord(u"ORDER"_s,
        { { 1, u"002"_s }, { 2, N(8, 6) }, { 4, N(1, 6) }, { of::kDeliveryDateYmd, u"20261212"_s },
            { of::kRecordStatus, u"N"_s } });
    AddRecord(u"ORDREG"_s, { { 1, OrderKey(u"002"_s, u"8"_s) }, { 2, N(8, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                               { 9, u"Ander bedrijf"_s }, { 26, u"P"_s } });

    // Answers 12 and 13 are the first and last day, typed as dd-mm-yyyy, while the orders store
    // yyyymmdd.
    const QString text = RunToPdf(Answers({ { 12, "10-12-2026" }, { 13, "15-12-2026" } }));
    EXPECT_TRUE(text.contains(u"OVERZICHT ORDERS 10-12-2026 t/m 15-12-2026"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Order 1 contact Jan Inkoop vervoerder VERVOER"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Referentie Spoed"_s));
    EXPECT_TRUE(text.contains(u"Regel Rozen"_s));
    EXPECT_TRUE(text.contains(u"Regel Chrysanten"_s));
    // Two orders are printed but one has an invoice number, so a second "Factuur" would mean the
    // label was printed for an empty value.
    EXPECT_EQ(text.count(u"Factuur"_s), 1);
    EXPECT_TRUE(text.contains(u"Factuur 00000012"_s));
    EXPECT_EQ(text.count(u"Referentie"_s), 1);
    EXPECT_TRUE(text.contains(u"Einde overzicht"_s));
    // The order headings are checked as well as the line texts: order 2 has no open line left, so
    // its heading must not appear either.
    for (const char *absent : { "Tulpen", "Gevouwen", "Lelies", "Betaald", "Afgerekend", "Later", "Ander bedrijf",
             "Order 2", "Order 3", "Order 4", "Order 8" }) {
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    }
}

// Runs in two stages: printing the docket for order 1 leaves the kept copy that the reprint then
// looks up by order number.
TEST_F(OrderOverviewDocumentTest, TheKeptDocketPrintsAgain)
{
    // Kar is not placed on the form but still takes number 1, which makes Tot @2, Fu @3 and Oms
    // @4.
    const QString definitions = Text({ "Kar=PROGWAARDE,3", "Tot=PROGWAARDE,4", "Fu=PROGWAARDE,7", "Oms=ORDREG,9" });
    const QString lines = Text({ "//KOP", "AFLEVERBON", "//REGELS", "Regel @4", "//SLOT",
        "Einde karren @2               fust @3" });
    AddForm(u"AFBON"_s, u"ALG"_s, definitions, lines);
    AddForm(u"AFBON"_s, u"PDF"_s, definitions, lines);
    // The reprint's own form has a bare heading section, so "AFLEVERBON" and "Regel Rozen" in the
    // reprint can come only from the kept docket.
    AddForm(u"ARCAFLB"_s, u"ALG"_s, QString(), Text({ "//KOP" }));
    AddForm(u"ARCAFLB"_s, u"PDF"_s, QString(), Text({ "//KOP" }));
    AddOrder(1, u"20261216"_s);
    AddLine(1, 1, { { 6, N(10, 7) }, { 9, u"Rozen"_s }, { 11, u"  50"_s }, { 12, u"   3"_s }, { 13, u"     150"_s },
                      { 26, u"P"_s }, { 39, u"  2"_s } });
    auto *docket = Open<TAfBonDruk>(Answers({}), 10, Selection({ 1 }));
    // Goes to a different file from the reprint, so the checks below cannot read the first print
    // by mistake.
    docket->SetPdfFile(m_dir.Root() + u"/afleverbon.pdf"_s);
    docket->DoeAfdruk(TAfBonDruk::kPdfKind);
    delete m_window.data();

    const QString pdf = m_dir.Root() + u"/archief.pdf"_s;
    // Answer 96 is the order number whose docket is wanted.
    auto *reprint = Open<TArchiefAfleverbDruk>(Answers({ { 96, "1" } }), 0);
    reprint->SetPdfFile(pdf);
    reprint->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(u"AFLEVERBON"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Regel Rozen"_s)) << text.toStdString();

    // An order without a kept docket prints an empty document.
    auto *missing = Open<TArchiefAfleverbDruk>(Answers({ { 96, "5" } }), 0);
    // Reuses the file of the first reprint: had this run left it untouched, "Rozen" would still be
    // in it and the check would fail.
    missing->SetPdfFile(pdf);
    missing->DoeAfdruk(3);
    delete m_window.data();
    EXPECT_FALSE(PdfText(pdf).contains(u"Rozen"_s));
}

// Sets up two suppliers, two buyers and a second company, and replaces the business location
// lookup with a stub that records its arguments in m_lookups. Tests can thus check both the
// printed number and whether the lookup was needed.
class DeliveryNoteOverviewTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        QStringList definitions;
        // Defines P1 to P31 in order, so placeholder @n shows program value n and a wrong value on
        // paper points straight to its number.
        for (int n = 1; n <= 31; ++n) {
            definitions << u"P%1=PROGWAARDE,%1"_s.arg(n);
        }
        // The letters R, S, T and U mark the four printed lines that belong to one order line, so
        // the expected texts can name the line a value must stand on.
        const QString lines = Text({ "//KOP", "AANVOERBRIEVEN @1           t/m @2", "leverancier @3           ",
            "//REGELS", "R @4    @5   @6     @7         @8   @9          ",
            "S @10  @11  @12  @13  @14  @15  @16   @17   @18     @19      @20        ",
            "T @21         @22    @23  @24         @25    @26    @27    ", "U @28        @29  @30  @31   ",
            "//SLOT", "Einde aanvoerbrieven" });
        for (const char *layout : { "FLP", "PDF" }) {
            AddForm(u"OV_AVBRF"_s, QString::fromUtf8(layout), definitions.join(u"\r\n"_s) + u"\r\n"_s, lines);
        }
        AddRecord(u"RELATIE"_s, { { 1, N(2, 6) }, { 2, u"ANDER"_s } });
        AddRecord(u"RELATIE"_s, { { 1, N(20, 6) }, { 2, u"KWEKER20"_s }, { 69, u"G20"_s } });
        AddRecord(u"RELATIE"_s, { { 1, N(21, 6) }, { 2, u"KWEKER21"_s }, { 69, u"G21"_s } });
        // Product 12 leads to VBN code 1234, whose two records put sort code S20 at position 1 and
        // L11 at position 2. That is the order in which 60 and 5 are expected.
        AddRecord(u"PROD"_s, { { 1, N(12, 7) }, { 2, N(1234, 6) }, { 3, u"Roos Sortiment"_s } });
        AddRecord(u"VBNSCD"_s, { { 1, N(1234, 6) }, { 2, u"S20"_s }, { 3, u"1"_s }, { 4, u" 1"_s } });
        AddRecord(u"VBNSCD"_s, { { 1, N(1234, 6) }, { 2, u"L11"_s }, { 3, u"2"_s }, { 4, u" 2"_s } });
        namespace of = order_fields;
        // The auction centre is six characters of auction followed by a location letter: "FH    N"
        // reaches the lookup as "FH    " and "N", and prints as NLD.
        AddOrder(1, u"20261210"_s,
            { { of::kAuctionCentre, u"FH    N"_s }, { of::kAuctionDate, u"16-12-26"_s }, { of::kSalesMethod, u"KLK"_s },
                { of::kConsignorAdmin, u"555"_s }, { of::kBuyerSearchCode, u"KOPER"_s },
                { of::kCompanyLocation, u"    3"_s }, { of::kAdminNumber, u"A123"_s } });
        // 1500 packages and a price of 125.000 are both too large for their columns and must
        // become "###", while 15000 and 1875.00 still fit.
        AddLine(1, 1,
            { { 6, N(12, 8) }, { 9, u"Rozen"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 12, u"   1500"_s },
                { 13, u"   15000"_s }, { 15, u"125.000"_s }, { 16, u"1875.00"_s }, { 29, u"000100"_s },
                { 30, u" 2"_s }, { 38, u"   6"_s }, { 39, u"  2"_s }, { 56, u" 1"_s }, { 68, N(20, 6) } });
        // The counterpart that fits everywhere. It leaves out fields 30, 38 and 39 and has no sort
        // values, so its R, S and U lines come out shorter.
        AddLine(1, 2,
            { { 6, N(11, 8) }, { 9, u"Tulpen"_s }, { 10, u"0580"_s }, { 11, u"  10"_s }, { 12, u"     20"_s },
                { 13, u"     200"_s }, { 15, u"  0.450"_s }, { 16, u"  90.00"_s }, { 29, u"000101"_s },
                { 56, u" 1"_s }, { 68, N(21, 6) } });
        for (const auto &[code, value] : { std::pair { "S20", "060" }, { "L11", "005" }, { "K01", "ABC" } }) {
            AddRecord(u"ORDSORT"_s, { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(1, 3) },
                                        { 4, QString::fromUtf8(code) }, { 5, QString::fromUtf8(value) } });
        }
        AddOrder(2, u"20261211"_s, { { of::kBuyer, N(2, 6) }, { of::kAuctionCentre, u"VBA   A"_s } });
        AddLine(2, 1, { { 9, u"Lelies"_s }, { 68, N(20, 6) } });
        AddOrder(3, u"20261220"_s); // after the range
        AddLine(3, 1, { { 9, u"Later"_s }, { 68, N(20, 6) } });
        AddRecord(u"ORDER"_s, { { 1, u"002"_s }, { 2, N(8, 6) }, { 4, N(1, 6) }, { of::kDeliveryDateYmd, u"20261212"_s },
                                  { of::kRecordStatus, u"N"_s } });
        AddRecord(u"ORDREG"_s, { { 1, OrderKey(u"002"_s, u"8"_s) }, { 2, N(8, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                                   { 9, u"Ander bedrijf"_s }, { 68, N(20, 6) } });
        // The hook outlives the test object, and the lambda holds this, so TearDown has to clear
        // it. The padded result is expected on paper as plain 7788.
        OrderNeighbourServices().lookupBusinessLocation = [this](TDbfTb *table, const QString &company,
                                                              const QString &location, const QString &auction,
                                                              const QString &businessLocation) {
            m_lookups << QStringList { company, location, auction, businessLocation }.join(u"|"_s);
            EXPECT_NE(table, nullptr);
            return u"  7788"_s;
        };
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that no later test calls into a destroyed
        // fixture.
        OrderNeighbourServices().lookupBusinessLocation = {};
        OrderDocumentsTest::TearDown();
    }
    QString RunToPdf(const QStringList &answers)
    {
        const QString pdf = m_dir.Root() + u"/aanvoerbrieven.pdf"_s;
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
    // Split so that each expectation is compared with a whole line: a missing or surplus value
    // makes it fail, which a search in the full text would not always show.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QStringList expected = {
        u"AANVOERBRIEVEN 10-12-2026 t/m 15-12-2026"_s,
        u"leverancier"_s,
        // Packages and price too wide for their column; the sort values of
        // the VBN positions without their leading zeros, then K01 and K02.
        u"R 16-12 NLD G20 000100 1 2 Rozen"_s,
        u"S 60 5 ABC ### 10 15000 ### 1875,00"_s,
        u"T KWEKER20 555 KLK KOPER 1 A123"_s,
        u"U 7788 2 6 0575"_s,
        u"R 16-12 NLD G21 000101 1 Tulpen"_s,
        u"S 20 10 200 0,450 90,00"_s,
        u"T KWEKER21 555 KLK KOPER 1 A123"_s,
        u"U 7788 0580"_s,
        // The other buyer's order, at Aalsmeer.
        u"R ALM G20 Lelies"_s,
    };
    for (const QString &line : expected) {
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    }
    // Exactly the packages and the price of the Rozen line; a third would mean that a value which
    // fits was replaced.
    EXPECT_EQ(text.count(u"###"_s), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Later"_s));
    EXPECT_FALSE(text.contains(u"Ander bedrijf"_s));
    EXPECT_TRUE(text.contains(u"Einde aanvoerbrieven"_s));
    // Stops the test here when nothing was recorded, because first() must not be called on an
    // empty list.
    ASSERT_FALSE(m_lookups.isEmpty());
    EXPECT_EQ(m_lookups.first(), u"001|N|FH    |    3"_s);
}

TEST_F(DeliveryNoteOverviewTest, ABuyerAndASupplierNarrowTheListAndTheCompanyNumberGoesFirst)
{
    // Puts a supplier number in field 23 of the first company record. Post stores the edit, and
    // the table is released before the job runs.
    auto companies = OpenTable(u"BEDRF"_s);
    companies->SetIndexNr(0);
    companies->First();
    companies->Edit();
    companies->SetFieldText(23, u"  4711"_s);
    companies->Post();
    companies.reset();

    // Answer 25 is the buyer and 106 the supplier. Rozen has the same buyer as Tulpen, so it must
    // drop out on its supplier, 20.
    const QString text
        = RunToPdf(Answers({ { 12, "10-12-2026" }, { 13, "15-12-2026" }, { 25, "1" }, { 106, "21" } }));
    EXPECT_TRUE(text.contains(u"leverancier KWEKER21"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Tulpen"_s));
    EXPECT_TRUE(text.contains(u"U 4711 0580"_s)) << text.toStdString();
    // 7788 is what the stub would return; its absence shows that the company's 4711 took its
    // place.
    for (const char *absent : { "Rozen", "Lelies", "Later", "7788" }) {
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    }
    EXPECT_TRUE(m_lookups.isEmpty()) << "the company's own supplier number needs no link";
}

// Calls the static formatter directly, without fixture, form or PDF, so the edge cases can be
// tried one by one.
TEST(DeliveryNoteOverviewColumns, NumbersTooWideForTheirColumnShowHashes)
{
    const struct {
        const char *stored;
        // The width pads on the left but does not cut: 1875 with width 6 and two decimals gives
        // the seven characters 1875.00.
        int width, decimals;
        // Applied to the rounded size without its sign: 99.9996 rounds to 100.000 and reaches 100,
        // and -20000 exceeds 10000, so both show "###".
        double limit;
        // When set, an empty value gives blanks of the full width; when not, a zero is printed, as
        // in "    0".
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
        EXPECT_EQ(TAvbrfOverzDruk::ColumnValue(QString::fromUtf8(c.stored), c.width, c.decimals, c.limit, c.blankZero), QString::fromUtf8(c.shown))
            << c.stored;
    }
}

} // namespace
