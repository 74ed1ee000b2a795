// The FlorEcom order intake through whole processing passes: an ORDERS file
// in the receive folder becomes a received order with its lines, parties,
// characteristics and delivery requirements, the grower's product found for
// each line; the seller decides the company, and a file read twice does not
// double its order.

#include "edi/cycle/tests/cycle_test_support.h"

#include "products/product_installation.h"

using namespace edi_cycle_test;

namespace {

const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";

class FlorecomOrderIntakeTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(S("BEDRF"), 30, S(kCompanyEan));
        Add(S("BEDRF"), {{1, S("002")}, {2, S("Kwekerij Twee")}, {30, S("8712345000015")}});
        Add(S("RELATIE"), {{1, S("    10")}, {3, S("Bloemenhandel Jansen")}, {22, S(kBuyerEan)}, {38, S("V")}});
        Add(S("PROD"), {{1, S("    100")}, {2, S("   123")}, {3, S("Roos Avalanche")}, {8, S("050")}, {9, S("B")},
                        {16, S("S20")}, {17, S("S05")}, {32, S("REG1")}, {126, S("A100")}});
        // 50 per package, 4 packages a layer and 3 layers a cart.
        Add(S("PRODBEL"), {{1, S("    100")}, {2, S("565")}, {3, S("007")}, {4, S("  A")}, {6, S("   50")},
                           {8, S("   4")}, {10, S("   3")}});
        Add(S("AANBR"), {{1, S("001   123")}, {2, S("   1")}, {3, S("    100")}});
    }

    static QByteArray Message(const QByteArray &lines, const char *seller = kCompanyEan)
    {
        const QByteArray parties = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'RFF+ON:PO-4711'"
                                   "CTA+IC+:Piet Jansen'COM+0297123456:TE'NAD+SE+" + seller + ":160:9'";
        QByteArray text = lines;
        text.replace("<parties>", parties);
        return QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
               ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'" +
               text + "UNS+S'UNT+30+1'UNZ+1+ICH1'";
    }

    void RunPass(const QByteArray &text, const char *name = "orders.edi")
    {
        Touch(m_receive + S(name), m_now, text);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }

    // Every record of the table, each as its trimmed fields.
    std::vector<std::map<int, QString>> Records(const QString &name)
    {
        std::vector<std::map<int, QString>> records;
        auto table = Open(name);
        table->SetIndexNr(1);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(1).trimmed().isEmpty())
                continue;
            std::map<int, QString> fields;
            for (int n = 1; n <= table->FieldCount(); ++n)
                fields[n] = table->GetFieldText(n).trimmed();
            records.push_back(fields);
        }
        return records;
    }
};

const QByteArray kTwoLinesAndAMixComponent =
    // By the supplier's article number, with its packaging and characteristics.
    "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'CCI+++S20:161:VBN'CAV+7:161:VBN'CCI+++S05:161:VBN'CAV+A:161:VBN'"
    "<parties>NAD+DP+8713783000001:160:9'RCS+999+011:161:VBN:Snel+D01'FTX+AAA+++Voor 9 uur'"
    "DTM+2:20260312:102'"
    // By the offer-line reference; no load is known for it.
    "LIN+2++123:VBN'QTY+21:24:003'<parties>NAD+GX+8700000000009:160:9'RFF+AAG:0010001230001'"
    // A component of line 1.
    "LIN+3++456:VBN+1:1'QTY+21:5:003'";

TEST_F(FlorecomOrderIntakeTest, AnOrderIsStoredWithItsLinesPartiesCharacteristicsAndRequirements)
{
    RunPass(Message(kTwoLinesAndAMixComponent));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/orders.edi")));

    const auto orders = Records(S("FEORD"));
    ASSERT_EQ(orders.size(), 1u);
    std::map<int, QString> order = orders[0];
    EXPECT_EQ(order[1], S("001"));
    EXPECT_EQ(order[2], S("8711111000001         ORD77  1")) << "sender, number and version in their widths";
    const std::map<int, QString> expected{{3, S("ORD77")}, {4, S("1")}, {6, S(kBuyerEan)},
                                          {7, S("Bloemenhandel Jansen")}, {8, S("10-03-26")}, {9, S("20260310")},
                                          {10, S("10:45")}, {11, S("N")}, {12, S("N")}, {16, QString()},
                                          {17, S(kBuyerEan)}, {19, S("ICH1")}, {24, S("10:15:00")}, {27, S("V")},
                                          {30, S("N")}, {31, S("N")}, {32, S("N")}, {35, S("DF0220")},
                                          {36, S("N")}, {53, S("J")}};
    for (const auto &[field, value] : expected)
        EXPECT_EQ(order[field], value) << "FEORD field " << field;

    const auto lines = Records(S("FEORDR"));
    ASSERT_EQ(lines.size(), 2u) << "the mix component is not stored";
    std::map<int, QString> first = lines[0];
    std::map<int, QString> second = lines[1];
    const std::map<int, QString> firstExpected{
        {2, S("1")},    {4, S("1")},      {6, S("123")},  {7, S("100")},     {8, S("Roos rood")},
        {9, S("10")},   {10, S("003")},   {11, S("0.450")}, {12, S("014")},  {13, S("EUR")},
        {17, S("565")}, {18, S("50")},    {21, S("600")}, {22, S("3")},      {24, S("2")},
        {27, S("REG1")}, {29, S("10")},   {46, S("PO-4711")}, {48, S("N")}, {49, S("123")},
        {65, S("VBN")}, {78, S("12-03-26")}, {91, S("20260312")}};
    for (const auto &[field, value] : firstExpected)
        EXPECT_EQ(first[field], value) << "first line, FEORDR field " << field;
    EXPECT_EQ(first[1], S("0018711111000001         ORD77  1") + S(kBuyerEan)) << "the order's key";
    EXPECT_EQ(second[7], S("100")) << "found through the offer line";
    EXPECT_EQ(second[8], S("Roos Avalanche")) << "an empty description is the product's";
    EXPECT_EQ(second[20], S("999")) << "no load: carrier 999";
    EXPECT_EQ(second[64], S("VBN"));
    EXPECT_EQ(second[62], S("0010001230001"));

    // Characteristics: normalised to the code-list widths; the product's codes
    // complete a line that lacks them.
    std::vector<std::pair<QString, QString>> sorts;
    for (auto &record : Records(S("FEORDS")))
        sorts.emplace_back(record[3], record[4]);
    const std::vector<std::pair<QString, QString>> expectedSorts{
        {S("S20"), S("007")}, {S("S05"), S("A")}, {S("S20"), S("050")}, {S("S05"), S("B")}};
    EXPECT_EQ(sorts, expectedSorts);

    // The line's parties in their slots, the buyer's first contact beside it.
    const auto parties = Records(S("FEORDRC"));
    QStringList slotted;
    for (auto record : parties)
        slotted << record[2] + S(":") + record[3];
    EXPECT_EQ(slotted, (QStringList{S("0:8711111000001"), S("1:8713783000001"), S("2:8712345000008"),
                                  S("0:8711111000001"), S("2:8712345000008"), S("6:8700000000009")}));
    std::map<int, QString> buyerSlot = parties[0];
    EXPECT_EQ(buyerSlot[7], S("Piet Jansen"));
    EXPECT_EQ(buyerSlot[8], S("0297123456"));

    const auto requirements = Records(S("FEORDL"));
    ASSERT_EQ(requirements.size(), 1u);
    std::map<int, QString> requirement = requirements[0];
    EXPECT_EQ(requirement[3], S("011"));
    EXPECT_EQ(requirement[4], S("Snel"));
    EXPECT_EQ(requirement[5], S("Voor 9 uur"));

    // The buyer's relation gets the delivery place and the contact person.
    EXPECT_EQ(Fields(S("AFLOC"), 5), QStringList{S("8713783000001")});
    EXPECT_EQ(Fields(S("RLCONT"), 3), QStringList{S("PIET JANSEN")}) << "as the contacts keep names";
}

TEST_F(FlorecomOrderIntakeTest, AnOrderReadTwiceIsNotStoredAgainNorPutBackToWaiting)
{
    RunPass(Message(kTwoLinesAndAMixComponent));
    ASSERT_EQ(Records(S("FEORDR")).size(), 2u);
    // The grower handled the order meanwhile.
    {
        auto orders = Open(S("FEORD"));
        orders->SetIndexNr(0);
        orders->First();
        orders->SetFieldAndPost(11, S("J"));
    }
    RunPass(Message(kTwoLinesAndAMixComponent), "orders-again.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/orders-again.edi")));
    EXPECT_EQ(Records(S("FEORDR")).size(), 2u) << "no second set of lines";
    EXPECT_EQ(Fields(S("FEORD"), 11), QStringList{S("J")}) << "the handled order stays handled";

    // A new version of the order is an order of its own.
    QByteArray changed = Message(kTwoLinesAndAMixComponent);
    changed.replace("ORD77:1", "ORD77:2");
    RunPass(changed, "orders-v2.edi");
    EXPECT_EQ(Fields(S("FEORD"), 4), (QStringList{S("1"), S("2")}));
    EXPECT_EQ(Records(S("FEORDR")).size(), 4u);
}

TEST_F(FlorecomOrderIntakeTest, AnUnknownArticleAndOfferStillFindTheProductByVbnCodeAndCharacteristics)
{
    // VBN 456 recognises its products by S20 in position 1.
    Add(S("VBNSCD"), {{1, S("   456")}, {2, S("S20")}, {4, S(" 1")}});
    Add(S("PROD"), {{1, S("    300")}, {2, S("   456")}, {3, S("Tulp geel")}, {8, S("080")}, {16, S("S20")},
                    {39, S("J")}, {50, S("J")}});
    Add(S("PROD"), {{1, S("    301")}, {2, S("   456")}, {3, S("Tulp rood")}, {8, S("070")}, {16, S("S20")},
                    {39, S("J")}, {50, S("J")}});
    RunPass(Message("LIN+1++456:VBN'PIA+1+ONBEKEND:SA:57'QTY+21:2:003'CCI+++S20:161:VBN'CAV+70:161:VBN'"
                    "<parties>NAD+GX+8700000000009:160:9'RFF+AAG:0019999990001'"));
    const auto lines = Records(S("FEORDR"));
    ASSERT_EQ(lines.size(), 1u);
    std::map<int, QString> line = lines[0];
    EXPECT_EQ(line[7], S("301")) << "the value 70 is the characteristic 070";
    EXPECT_EQ(line[8], S("Tulp rood"));
}

TEST_F(FlorecomOrderIntakeTest, TheSellerDecidesTheCompany)
{
    struct Case {
        const char *seller;
        const char *switch62;
        const char *company;  // empty: not stored
    };
    const Case cases[] = {
        {kCompanyEan, "N", "001"},
        {"8712345000015", "N", "002"},    // another company's order is taken for that company
        {"8799999999994", "N", ""},       // no company: refused while a company's folder is read
        {"8799999999994", "J", "001"},    // switch 62: every order is company 001's
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seller);
        SetField(S("PAKKET"), 62, S(c.switch62));
        QByteArray text = Message("LIN+1++123:VBN'QTY+21:1:003'<parties>", c.seller);
        text.replace(QByteArray("ORD77"), QByteArray(QByteArray("ORD") + QByteArray::number(++file)));
        const QString name = S("order%1.edi").arg(file);
        RunPass(text, name.toLatin1().constData());
        EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/") + name));
        QString company;
        for (auto record : Records(S("FEORD"))) {
            if (record[3] == S("ORD%1").arg(file))
                company = record[1];
        }
        EXPECT_EQ(company, S(c.company));
    }
}

}  // namespace
