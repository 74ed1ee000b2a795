// The FlorEcom order intake through whole processing passes: an ORDERS file
// in the receive folder becomes a received order with its lines, parties,
// characteristics and delivery requirements, the grower's product found for
// each line; the seller decides the company, and a file read twice does not
// double its order.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/data_version_update.h"
#include "core/settings_file.h"
#include "edi/cycle/florecom_intake.h"
#include "edi/florecom_order_keys.h"
#include "edi/florecom_orders.h"
#include "platform/os/log_directory.h"
#include "platform/os/system_info.h"
#include "products/product.h"
#include "products/product_installation.h"
#include "products/product_load.h"
#include "products/vbn_products.h"
#include "platform/dbase/table.h"
#include "testing/edifact_counts.h"

using namespace Qt::StringLiterals;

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
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kCompanyEan));
        Add(u"BEDRF"_s, {{1, u"002"_s}, {2, u"Kwekerij Twee"_s}, {30, u"8712345000015"_s}});
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {22, QString::fromUtf8(kBuyerEan)}, {38, u"V"_s}});
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {8, u"050"_s}, {9, u"B"_s},
                        {16, u"S20"_s}, {17, u"S05"_s}, {32, u"REG1"_s}, {126, u"A100"_s}});
        // 50 per package, 4 packages a layer and 3 layers a cart.
        Add(u"PRODBEL"_s, {{1, u"    100"_s}, {2, u"565"_s}, {3, u"007"_s}, {4, u"  A"_s}, {6, u"   50"_s},
                           {8, u"   4"_s}, {10, u"   3"_s}});
        Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {3, u"    100"_s}});
    }

    static QByteArray Message(const QByteArray &lines, const char *seller = kCompanyEan)
    {
        const QByteArray parties = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'RFF+ON:PO-4711'"
                                   "CTA+IC+:Piet Jansen'COM+0297123456:TE'NAD+SE+" + seller + ":160:9'";
        QByteArray text = lines;
        text.replace("<parties>", parties);
        return testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
               ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'" +
               text + "UNS+S'UNT+30+1'UNZ+1+ICH1'");
    }

    void RunPass(const QByteArray &text, const char *name = "orders.edi")
    {
        Touch(m_receive + QString::fromUtf8(name), m_now, text);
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
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s));

    const auto orders = Records(u"FEORD"_s);
    ASSERT_EQ(orders.size(), 1u);
    std::map<int, QString> order = orders[0];
    EXPECT_EQ(order[1], u"001"_s);
    EXPECT_EQ(order[2], u"8711111000001"_s + QString(4 + 30, QLatin1Char(' ')) + u"ORD77  1"_s)
        << "sender (17), number (35) and version (3) in their widths";
    const std::map<int, QString> expected{{3, u"ORD77"_s}, {4, u"1"_s}, {6, QString::fromUtf8(kBuyerEan)},
                                          {7, u"Bloemenhandel Jansen"_s}, {8, u"10-03-26"_s}, {9, u"20260310"_s},
                                          {10, u"10:45"_s}, {11, u"N"_s}, {12, u"N"_s}, {16, QString()},
                                          {17, QString::fromUtf8(kBuyerEan)}, {19, u"ICH1"_s}, {24, u"10:15:00"_s}, {27, u"V"_s},
                                          {30, u"N"_s}, {31, u"N"_s}, {32, u"N"_s}, {35, u"DF0220"_s},
                                          {36, u"N"_s}, {53, u"J"_s}};
    for (const auto &[field, value] : expected)
        EXPECT_EQ(order[field], value) << "FEORD field " << field;

    const auto lines = Records(u"FEORDR"_s);
    ASSERT_EQ(lines.size(), 2u) << "the mix component is not stored";
    std::map<int, QString> first = lines[0];
    std::map<int, QString> second = lines[1];
    const std::map<int, QString> firstExpected{
        {2, u"1"_s},    {4, u"1"_s},      {6, u"123"_s},  {7, u"100"_s},     {8, u"Roos rood"_s},
        {9, u"10"_s},   {10, u"003"_s},   {11, u"0.450"_s}, {12, u"014"_s},  {13, u"EUR"_s},
        {17, u"565"_s}, {18, u"50"_s},    {21, u"600"_s}, {22, u"3"_s},      {24, u"2"_s},
        {27, u"REG1"_s}, {29, u"10"_s},   {46, u"PO-4711"_s}, {48, u"N"_s}, {49, u"123"_s},
        {65, u"VBN"_s}, {78, u"12-03-26"_s}, {91, u"20260312"_s}};
    for (const auto &[field, value] : firstExpected)
        EXPECT_EQ(first[field], value) << "first line, FEORDR field " << field;
    EXPECT_EQ(first[1], u"0018711111000001"_s + QString(4 + 30, QLatin1Char(' ')) + u"ORD77  1"_s +
                            QString::fromUtf8(kBuyerEan))
        << "the order's key";
    EXPECT_EQ(second[7], u"100"_s) << "found through the offer line";
    EXPECT_EQ(second[8], u"Roos Avalanche"_s) << "an empty description is the product's";
    EXPECT_EQ(second[20], u"999"_s) << "no load: carrier 999";
    EXPECT_EQ(second[64], u"VBN"_s);
    EXPECT_EQ(second[62], u"0010001230001"_s);

    // Characteristics: normalised to the code-list widths; the product's codes
    // complete a line that lacks them.
    std::vector<std::pair<QString, QString>> sorts;
    for (auto &record : Records(u"FEORDS"_s))
        sorts.emplace_back(record[3], record[4]);
    const std::vector<std::pair<QString, QString>> expectedSorts{
        {u"S20"_s, u"007"_s}, {u"S05"_s, u"A"_s}, {u"S20"_s, u"050"_s}, {u"S05"_s, u"B"_s}};
    EXPECT_EQ(sorts, expectedSorts);

    // The line's parties in their slots, the buyer's first contact beside it.
    const auto parties = Records(u"FEORDRC"_s);
    QStringList slotted;
    for (auto record : parties)
        slotted << record[2] + u":"_s + record[3];
    EXPECT_EQ(slotted, (QStringList{u"0:8711111000001"_s, u"1:8713783000001"_s, u"2:8712345000008"_s,
                                  u"0:8711111000001"_s, u"2:8712345000008"_s, u"6:8700000000009"_s}));
    std::map<int, QString> buyerSlot = parties[0];
    EXPECT_EQ(buyerSlot[7], u"Piet Jansen"_s);
    EXPECT_EQ(buyerSlot[8], u"0297123456"_s);

    const auto requirements = Records(u"FEORDL"_s);
    ASSERT_EQ(requirements.size(), 1u);
    std::map<int, QString> requirement = requirements[0];
    EXPECT_EQ(requirement[3], u"011"_s);
    EXPECT_EQ(requirement[4], u"Snel"_s);
    EXPECT_EQ(requirement[5], u"Voor 9 uur"_s);

    // The buyer's relation gets the delivery place and the contact person.
    EXPECT_EQ(Fields(u"AFLOC"_s, 5), QStringList{u"8713783000001"_s});
    EXPECT_EQ(Fields(u"RLCONT"_s, 3), QStringList{u"PIET JANSEN"_s}) << "as the contacts keep names";
}

// The order's header is written when it first comes (with its "being
// stored" mark) and once more when the mark goes: a line that changes
// nothing in it writes it not again, so an order of four lines costs the
// header table as many writes as an order of one.
TEST_F(FlorecomOrderIntakeTest, TheOrderHeaderIsNotWrittenAgainForEveryLine)
{
    const auto headerWrites = [] {
        QFile file(JoinDirectory(DataDirectory, u"FEORD.DBF"_s));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray header = file.read(32);
        // The table's change count: four bytes, least significant first.
        return int(quint8(header[20])) | int(quint8(header[21])) << 8 | int(quint8(header[22])) << 16 |
               int(quint8(header[23])) << 24;
    };
    const QByteArray line = "LIN+<n>++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'<parties>";
    const auto order = [&](const char *number, int lines) {
        QByteArray text;
        for (int n = 1; n <= lines; ++n)
            text += QByteArray(line).replace("<n>", QByteArray::number(n));
        return Message(text).replace("ORD77", number);
    };
    const int start = headerWrites();
    RunPass(order("ORD1", 1), "one.edi");
    const int afterOne = headerWrites();
    RunPass(order("ORD4", 4), "four.edi");
    const int afterFour = headerWrites();
    ASSERT_EQ(Records(u"FEORD"_s).size(), 2u);
    ASSERT_EQ(Records(u"FEORDR"_s).size(), 5u);
    EXPECT_EQ(afterFour - afterOne, afterOne - start);
    const auto orders = Records(u"FEORD"_s);
    for (auto stored : orders)
        EXPECT_EQ(stored[kFeOrderIncompleteField], QString()) << "the mark is gone: " << stored[3].toStdString();
}

TEST_F(FlorecomOrderIntakeTest, AnOrderReadTwiceIsNotStoredAgainNorPutBackToWaiting)
{
    RunPass(Message(kTwoLinesAndAMixComponent));
    ASSERT_EQ(Records(u"FEORDR"_s).size(), 2u);
    // The grower handled the order meanwhile.
    {
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        orders->First();
        orders->SetFieldAndPost(11, u"J"_s);
    }
    RunPass(Message(kTwoLinesAndAMixComponent), "orders-again.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders-again.edi"_s));
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u) << "no second set of lines";
    EXPECT_EQ(Fields(u"FEORD"_s, 11), QStringList{u"J"_s}) << "the handled order stays handled";

    // A new version of the order is an order of its own.
    QByteArray changed = Message(kTwoLinesAndAMixComponent);
    changed.replace("ORD77:1", "ORD77:2");
    RunPass(changed, "orders-v2.edi");
    EXPECT_EQ(Fields(u"FEORD"_s, 4), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 4u);
}

TEST_F(FlorecomOrderIntakeTest, AnUnknownArticleAndOfferStillFindTheProductByVbnCodeAndCharacteristics)
{
    // VBN 456 recognises its products by S20 in position 1.
    Add(u"VBNSCD"_s, {{1, u"   456"_s}, {2, u"S20"_s}, {4, u" 1"_s}});
    Add(u"PROD"_s, {{1, u"    300"_s}, {2, u"   456"_s}, {3, u"Tulp geel"_s}, {8, u"080"_s}, {16, u"S20"_s},
                    {39, u"J"_s}, {50, u"J"_s}});
    Add(u"PROD"_s, {{1, u"    301"_s}, {2, u"   456"_s}, {3, u"Tulp rood"_s}, {8, u"070"_s}, {16, u"S20"_s},
                    {39, u"J"_s}, {50, u"J"_s}});
    RunPass(Message("LIN+1++456:VBN'PIA+1+ONBEKEND:SA:57'QTY+21:2:003'CCI+++S20:161:VBN'CAV+70:161:VBN'"
                    "<parties>NAD+GX+8700000000009:160:9'RFF+AAG:0019999990001'"));
    const auto lines = Records(u"FEORDR"_s);
    ASSERT_EQ(lines.size(), 1u);
    std::map<int, QString> line = lines[0];
    EXPECT_EQ(line[7], u"301"_s) << "the value 70 is the characteristic 070";
    EXPECT_EQ(line[8], u"Tulp rood"_s);
}

TEST_F(FlorecomOrderIntakeTest, TheSellerDecidesTheCompany)
{
    struct Case {
        const char *seller;
        const char *switch62;
        const char *company;
    };
    const Case cases[] = {
        {kCompanyEan, "N", "001"},
        {"8712345000015", "N", "002"},    // another company's order is taken for that company
        {"8799999999994", "N", "001"},    // no company: the interchange's recipient is company 001
        {"8799999999994", "J", "001"},    // switch 62: every order is company 001's
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seller);
        SetField(u"PAKKET"_s, 62, QString::fromUtf8(c.switch62));
        QByteArray text = Message("LIN+1++123:VBN'QTY+21:1:003'<parties>", c.seller);
        text.replace(QByteArray("ORD77"), QByteArray(QByteArray("ORD") + QByteArray::number(++file)));
        const QString name = u"order%1.edi"_s.arg(file);
        RunPass(text, name.toLatin1().constData());
        EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + name));
        QString company;
        for (auto record : Records(u"FEORD"_s)) {
            if (record[3] == u"ORD%1"_s.arg(file))
                company = record[1];
        }
        EXPECT_EQ(company, QString::fromUtf8(c.company));
    }
}

TEST_F(FlorecomOrderIntakeTest, AnOrderWhoseSellerIsNoCompanyIsKeptHandledWithTheRemark)
{
    struct Case {
        const char *name;
        QByteArray lines;
        const char *remark;
    };
    const QByteArray buyer = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'";
    const Case cases[] = {
        {"unknown.edi", "LIN+1++123:VBN'QTY+21:1:003'" + buyer + "NAD+SE+8799999999994:160:9'",
         "Geen Bedrijf met EAN 8799999999994"},
        {"noseller.edi", "LIN+1++123:VBN'QTY+21:1:003'" + buyer, "Geen Bedrijf met EAN ???"},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = Message(c.lines);
        text.replace("ORD77", QByteArray("ORDX" + QByteArray::number(++file)));
        // Sent to no company either (the recipient would name the company).
        text.replace(QByteArray(QByteArray("+") + kCompanyEan + ":14+260310"), QByteArray("+8799999999987:14+260310"));
        RunPass(text, c.name);
        EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + QString::fromUtf8(c.name)));
        std::map<int, QString> order;
        for (auto record : Records(u"FEORD"_s)) {
            if (record[3] == u"ORDX%1"_s.arg(file))
                order = record;
        }
        EXPECT_EQ(order[1], u"001"_s) << "the company whose folder brought it";
        EXPECT_EQ(order[11], u"J"_s);
        EXPECT_EQ(order[16], QString::fromUtf8(c.remark));
    }
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u) << "each order keeps its line";
}

TEST_F(FlorecomOrderIntakeTest, TheNumberOfCartsIsTheCountOfCartsTheLoadingNeeds)
{
    // 50 a package, 4 packages a layer, 3 layers: 12 packages a cart.
    const std::pair<const char *, const char *> cases[] = {{"10", "1.0"}, {"12", "1.0"}, {"13", "2.0"}, {"30", "3.0"}};
    QByteArray lines;
    int n = 0;
    for (const auto &[packages, carts] : cases) {
        lines += "LIN+" + QByteArray::number(++n) + "++123:VBN'PIA+1+A100:SA:57'QTY+21:" + packages +
                 ":003'PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'CCI+++S20:161:VBN'CAV+7:161:VBN'"
                 "CCI+++S05:161:VBN'CAV+A:161:VBN'<parties>";
    }
    RunPass(Message(lines));
    const auto stored = Records(u"FEORDR"_s);
    ASSERT_EQ(stored.size(), std::size(cases));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        std::map<int, QString> line = stored[i];
        EXPECT_EQ(line[29], QString::fromUtf8(cases[i].first));
        EXPECT_EQ(line[43].isEmpty(), false);
        EXPECT_EQ(line[25], QString::fromUtf8(cases[i].second)) << cases[i].first << " packages";
        EXPECT_EQ(line[57], QString::fromUtf8(cases[i].second)) << "the copy as received";
    }
}

TEST_F(FlorecomOrderIntakeTest, TheAddToSalesOrderFlagIsTheBuyerRelationsOwn)
{
    // The fixture's buyer has "V"; one with field 38 blank; a buyer that is
    // no relation.
    Add(u"RELATIE"_s, {{1, u"    11"_s}, {3, u"Bloemen Blank"_s}, {22, u"8711111000018"_s}});
    const std::pair<const char *, const char *> cases[] = {
        {kBuyerEan, "V"}, {"8711111000018", ""}, {"8711111000025", "N"}};
    int file = 0;
    for (const auto &[buyer, expected] : cases) {
        SCOPED_TRACE(buyer);
        QByteArray text = Message(QByteArray("LIN+1++123:VBN'QTY+21:1:003'NAD+BY+") + buyer + ":160:9'NAD+SE+" +
                                  kCompanyEan + ":160:9'");
        text.replace("ORD77", QByteArray("ORDB" + QByteArray::number(++file)));
        RunPass(text, QStringLiteral("buyer%1.edi").arg(file).toLatin1().constData());
        QString stored = u"?"_s;
        for (auto record : Records(u"FEORD"_s)) {
            if (record[3] == u"ORDB%1"_s.arg(file))
                stored = record[27];
        }
        EXPECT_EQ(stored, QString::fromUtf8(expected));
    }
}

TEST_F(FlorecomOrderIntakeTest, AVbnCodeLongerThanItsFieldRefusesTheLineInsteadOfNamingAnotherProduct)
{
    // Cut to six digits, 1234567 would be 123456 or 234567.
    for (const char *code : {"123456", "234567"}) {
        Add(u"VBNPROD"_s, {{1, QString::fromLatin1(code)}, {3, u"Ander product"_s}});
        Add(u"PROD"_s, {{1, u"    20"_s + QString::fromLatin1(code).right(1)}, {2, QString::fromLatin1(code)},
                        {3, u"Ander product"_s}});
    }
    RunPass(Message("LIN+1++1234567:VBN'QTY+21:5:003'FTX+AAI+++Graag snel'<parties>"
                    "LIN+2++123:VBN'PIA+1+A100:SA:57'QTY+21:5:003'<parties>"));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s));
    const auto lines = Records(u"FEORDR"_s);
    ASSERT_EQ(lines.size(), 2u) << "the order keeps both lines";
    std::map<int, QString> refused = lines[0];
    EXPECT_EQ(refused[5], u"A"_s);
    EXPECT_EQ(refused[6], u"0"_s) << "no other product's code: the number of no code";
    EXPECT_EQ(refused[7], QString());
    // The name cut to the remark's width less 32 characters.
    EXPECT_EQ(refused[23], u"Ongeldige waarde gevonden bij: VBN Prod"_s);
    std::map<int, QString> fine = lines[1];
    EXPECT_EQ(fine[5], QString());
    EXPECT_EQ(fine[6], u"123"_s);
}

TEST_F(FlorecomOrderIntakeTest, AVbnCodeIsStoredAsTheWholeNumberItReadsAs)
{
    RunPass(Message("LIN+1++00123:VBN'PIA+1+A100:SA:57'QTY+21:5:003'<parties>"
                    "LIN+2++122.6:VBN'PIA+1+A100:SA:57'QTY+21:5:003'<parties>"
                    "LIN+3++0:VBN'PIA+1+A100:SA:57'QTY+21:5:003'<parties>"));
    const auto lines = Records(u"FEORDR"_s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at(6), u"123"_s) << "without its leading zeros";
    EXPECT_EQ(lines[1].at(6), u"123"_s) << "rounded";
    EXPECT_EQ(lines[2].at(6), u"0"_s);
}

TEST_F(FlorecomOrderIntakeTest, OnlyAStoredOrderRaisesTheAlertAndARefusedMessageIsLoggedWithItsReason)
{
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    const qint64 logged = busyLog.exists() ? busyLog.size() : 0;
    const QString alert = u"Er is een Florecom order ontvangen"_s;
    auto alerts = [&] { return int(LoggedMessages().filter(alert).size()); };

    // A message without lines.
    QByteArray empty = Message("");
    empty.replace("ORD77", "LEEG1");
    RunPass(empty, "leeg.edi");
    EXPECT_EQ(alerts(), 0) << "nothing was stored";
    // An order, and the same order again.
    RunPass(Message(kTwoLinesAndAMixComponent), "orders.edi");
    EXPECT_EQ(alerts(), 1);
    RunPass(Message(kTwoLinesAndAMixComponent), "again.edi");
    EXPECT_EQ(alerts(), 1) << "the refused copy stored nothing";
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u);

    ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
    busyLog.seek(logged);
    const QString log = QString::fromUtf8(busyLog.readAll());
    EXPECT_TRUE(log.contains(u"FlorEcom-order LEEG1 zonder orderregels: er is niets opgeslagen (bericht 1 in bestand"_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"leeg.edi)"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"FlorEcom-order ORD77 versie 1 van 8711111000001 is al eerder ontvangen"_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"again.edi)"_s)) << log.toStdString();
}

TEST_F(FlorecomOrderIntakeTest, AnOrderLeftHalfStoredByAKilledPassIsStoredWholeWhenItsFileIsReadAgain)
{
    RunPass(Message(kTwoLinesAndAMixComponent), "orders.edi");
    ASSERT_EQ(Records(u"FEORDR"_s).size(), 2u);
    // As a pass killed after the first line leaves it: the order still
    // marked as being read, its second line and that line's records
    // missing, and the file back in the receive folder.
    {
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        orders->First();
        orders->SetFieldAndPost(18, u"O"_s);
    }
    for (const char *name : {"FEORDR", "FEORDS", "FEORDRC", "FEORDL"}) {
        auto table = Open(QString::fromLatin1(name));
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(1).endsWith(u"   2"_s) || (QString::fromLatin1(name) == u"FEORDR"_s &&
                                                             table->GetFieldText(2).trimmed() == u"2"_s))
                table->BlankRecord();
        }
    }
    ASSERT_EQ(Records(u"FEORDR"_s).size(), 1u);
    QFile::rename(m_receive + u"Verwerkt/orders.edi"_s, m_receive + u"orders.edi"_s);
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);

    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s));
    EXPECT_EQ(Records(u"FEORD"_s).size(), 1u);
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u) << "both lines, once";
    EXPECT_EQ(Records(u"FEORDS"_s).size(), 4u);
    EXPECT_EQ(Records(u"FEORDRC"_s).size(), 6u);
    EXPECT_EQ(Records(u"FEORDL"_s).size(), 1u);
    EXPECT_EQ(Fields(u"FEORD"_s, 18), QStringList{QString()}) << "complete now";
    // Read once more, the complete order is refused as received before.
    RunPass(Message(kTwoLinesAndAMixComponent), "again.edi");
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u);
}

// An order that comes again over what is left of it on file: lines a
// killed pass left (the order marked, thrown away whole), lines whose header
// was deleted on its own, and parties, characteristics and requirements of
// lines that are gone. The order's lines are numbered after the lines on
// file, and each line keeps exactly what the message brings for it now.
TEST_F(FlorecomOrderIntakeTest, AnOrderThatComesAgainOverWhatIsLeftOfItStoresExactlyItsNewLines)
{
    // Line n orders quantity + n of the rose with S20 "7" (the product adds
    // its S05 "B"), for the buyer and the seller. A full line also names a
    // delivery place, its own S05 "A" and L11 "3", and a delivery requirement.
    const auto lines = [](int count, int quantity, bool full) {
        QByteArray text;
        for (int n = 1; n <= count; ++n) {
            text += "LIN+" + QByteArray::number(n) + "++123:VBN'PIA+1+A100:SA:57'QTY+21:" +
                    QByteArray::number(quantity + n) + ":003'CCI+++S20:161:VBN'CAV+7:161:VBN'";
            if (full)
                text += "CCI+++S05:161:VBN'CAV+A:161:VBN'CCI+++L11:161:VBN'CAV+3:161:VBN'";
            text += "<parties>";
            if (full)
                text += "NAD+DP+8713783000001:160:9'RCS+999+011:161:VBN:Snel+D01'";
        }
        return text;
    };
    struct Stored {
        int number;
        int quantity;
        bool full;
        // False: the line's records without the line itself.
        bool line = true;
    };
    // What the four line tables must hold of the order: "line:quantity" in
    // FEORDR, "line:number=code value" in FEORDS, "line:slot=GLN" in FEORDRC,
    // "line:number=code" in FEORDL.
    const auto expected = [](const std::vector<Stored> &stored) {
        std::map<QString, QStringList> tables;
        for (const Stored &line : stored) {
            const QString n = QString::number(line.number);
            if (line.line)
                tables[u"FEORDR"_s] << n + u":"_s + QString::number(line.quantity);
            tables[u"FEORDS"_s] << n + u":1=S20 007"_s
                                << n + (line.full ? u":2=S05 A"_s : u":2=S05 B"_s);
            if (line.full)
                tables[u"FEORDS"_s] << n + u":3=L11 003"_s;
            tables[u"FEORDRC"_s] << n + u":0="_s + QString::fromUtf8(kBuyerEan)
                                 << n + u":2="_s + QString::fromUtf8(kCompanyEan);
            if (line.full) {
                tables[u"FEORDRC"_s] << n + u":1=8713783000001"_s;
                tables[u"FEORDL"_s] << n + u":1=011"_s;
            }
        }
        for (auto &[table, rows] : tables)
            rows.sort();
        return tables;
    };
    const auto blank = [this](const char *table, const QString &order) {
        auto records = Open(QString::fromLatin1(table));
        records->SetIndexNr(0);
        for (records->First(); !records->Eof(); records->Next()) {
            if (records->GetFieldText(qstrcmp(table, "FEORD") == 0 ? 3 : 1).contains(order))
                records->BlankRecord();
        }
    };
    struct Case {
        const char *name;
        const char *order;
        // Stored first (none: 0 lines), and what is then done to it.
        int firstLines;
        std::function<void(const QString &)> leave;
        // The message that comes then, and what must be on file after it.
        int lines;
        std::vector<Stored> after;
    };
    const Case cases[] = {
        {"nieuwe order", "ORD501", 0, nullptr, 2, {{1, 21, false}, {2, 22, false}}},
        // Thrown away whole, the order comes again with fewer lines.
        {"afgebroken, minder regels", "ORD502", 3,
         [&](const QString &order) {
             auto orders = Open(u"FEORD"_s);
             orders->SetIndexNr(0);
             for (orders->First(); !orders->Eof(); orders->Next()) {
                 if (orders->GetFieldText(3).trimmed() == order)
                     orders->SetFieldAndPost(kFeOrderIncompleteField, QString::fromLatin1(kFeOrderIncompleteMark));
             }
         },
         2, {{1, 21, false}, {2, 22, false}}},
        // The header deleted alone: the lines on file stay and keep their
        // numbers.
        {"kop verwijderd", "ORD503", 3, [&](const QString &order) { blank("FEORD", order); }, 2,
         {{1, 11, true}, {2, 12, true}, {3, 13, true}, {4, 21, false}, {5, 22, false}}},
        // Header and lines deleted, their records left: the new line 1 keeps
        // only its own, line 2's stay.
        {"regels verwijderd", "ORD504", 2,
         [&](const QString &order) {
             blank("FEORD", order);
             blank("FEORDR", order);
         },
         1, {{1, 21, false}, {2, 0, true, false}}},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString order = QString::fromLatin1(c.order);
        if (c.firstLines > 0) {
            RunPass(Message(lines(c.firstLines, 10, true)).replace("ORD77", c.order),
                    QByteArray("first" + QByteArray::number(++file) + ".edi").constData());
            c.leave(order);
        }
        const QByteArray name = "again" + QByteArray::number(++file) + ".edi";
        RunPass(Message(lines(c.lines, 20, false)).replace("ORD77", c.order), name.constData());
        EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + QString::fromLatin1(name)));

        std::map<QString, QStringList> stored;
        for (const char *table : {"FEORDR", "FEORDS", "FEORDRC", "FEORDL"}) {
            const QString tableName = QString::fromLatin1(table);
            for (auto record : Records(tableName)) {
                if (!record[1].contains(order + u"  1"_s))
                    continue;
                // FEORDR: field 2 is the line number; the other tables end
                // their field 1 with it.
                const bool lineTable = tableName == u"FEORDR"_s;
                const QString line = lineTable ? record[2] : record[1].right(4).trimmed();
                QString row = line + u":"_s;
                if (lineTable)
                    row += record[9];
                else if (tableName == u"FEORDS"_s)
                    row += record[2] + u"="_s + record[3] + u" "_s + record[4];
                else
                    row += record[2] + u"="_s + record[3];
                stored[tableName] << row;
            }
            stored[tableName].sort();
        }
        std::map<QString, QStringList> want = expected(c.after);
        for (const char *table : {"FEORDR", "FEORDS", "FEORDRC", "FEORDL"})
            EXPECT_EQ(stored[QString::fromLatin1(table)], want[QString::fromLatin1(table)]) << table;
    }
}

TEST_F(FlorecomOrderIntakeTest, AFileAStoppedPassLeftInCheckingIsReadWithoutANewFileArriving)
{
    QDir().mkpath(m_receive + u"Checking"_s);
    Touch(m_receive + u"Checking/orders.edi"_s, m_now, Message(kTwoLinesAndAMixComponent));
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s));
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u);
}

TEST_F(FlorecomOrderIntakeTest, TheTestFlagOfAnOlderDictionaryGetsItsCaption)
{
    // Field 32 as the earlier build captioned it, field 18 still free.
    const std::pair<const char *, std::pair<const char *, const char *>> earlier[] = {
        {"F032", {"Relatienummer koper", "Koper"}}, {"F018", {"Vrij veld", "Vrij"}}};
    for (const auto &[kind, captions] : earlier) {
        ASSERT_TRUE(SeekDictionary(u"FEORD"_s, QString::fromLatin1(kind)));
        TheDictionaryTable->EditWithRetry(2000);
        TheDictionaryTable->SetFieldText(kDbfsOmschryvin, QString::fromLatin1(captions.first));
        TheDictionaryTable->SetFieldText(kDbfsKolomSchr, QString::fromLatin1(captions.second));
        TheDictionaryTable->Post();
    }
    ASSERT_TRUE(RenameFlorecomOrderFields());
    ASSERT_TRUE(SeekDictionary(u"FEORD"_s, u"F032"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsOmschryvin).trimmed(), u"Testorder (J/N)"_s);
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsVeldLengte).trimmed(), u"6"_s);
    ASSERT_TRUE(SeekDictionary(u"FEORD"_s, u"F018"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsOmschryvin).trimmed(), u"Nog niet volledig ingelezen"_s);
    // A caption the installation gave itself stays.
    TheDictionaryTable->EditWithRetry(2000);
    TheDictionaryTable->SetFieldText(kDbfsOmschryvin, u"Eigen tekst"_s);
    TheDictionaryTable->Post();
    ASSERT_TRUE(RenameFlorecomOrderFields());
    ASSERT_TRUE(SeekDictionary(u"FEORD"_s, u"F018"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsOmschryvin).trimmed(), u"Eigen tekst"_s);
}

TEST_F(FlorecomOrderIntakeTest, LongOrderNumbersKeepOrdersApartAndOneTooLongIsRefused)
{
    // Alike in their first ten characters: cut to ten they shared one key.
    QByteArray first = Message(kTwoLinesAndAMixComponent);
    first.replace("ORD77", "2026031000000000000000001");
    QByteArray second = Message(kTwoLinesAndAMixComponent);
    second.replace("ORD77", "2026031000000000000000002");
    RunPass(first, "first.edi");
    RunPass(second, "second.edi");
    EXPECT_EQ(Fields(u"FEORD"_s, 3), (QStringList{u"2026031000000000000000001"_s, u"2026031000000000000000002"_s}));
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 4u) << "each order keeps its own two lines";

    QByteArray tooLong = Message(kTwoLinesAndAMixComponent);
    tooLong.replace("ORD77", QByteArray(36, '7'));
    RunPass(tooLong, "toolong.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/toolong.edi"_s));
    EXPECT_EQ(Records(u"FEORD"_s).size(), 2u) << "nothing of the refused order";
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 4u);
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"het ordernummer %1 is langer dan 35 tekens"_s.arg(QString(36, QLatin1Char('7')))))
        << LoggedMessages().join(u"\n"_s).toStdString();
}

// Each line names its buyer: a later line whose buyer's GLN does not fit the
// key fails the message as the first line would, after lines that fitted.
TEST_F(FlorecomOrderIntakeTest, ALaterLineWhoseBuyerDoesNotFitTheKeyFailsTheMessage)
{
    const QByteArray line = "LIN+<n>++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'NAD+BY+<buyer>:160:9'"
                            "NAD+SE+" + QByteArray(kCompanyEan) + ":160:9'";
    QByteArray lines;
    for (const char *buyer : {kBuyerEan, kBuyerEan, "87111110000012"}) {
        lines += QByteArray(line).replace("<n>", QByteArray::number(lines.count("LIN+") + 1)).replace("<buyer>", buyer);
    }
    RunPass(Message(lines), "buyer.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/buyer.edi"_s));
    for (const char *table : {"FEORD", "FEORDR", "FEORDS", "FEORDRC"})
        EXPECT_TRUE(Records(QString::fromLatin1(table)).empty()) << table << " keeps nothing of the failed message";
    const QString log = LoggedMessages().join(u"\n"_s);
    EXPECT_TRUE(log.contains(u"het GLN van de koper 87111110000012 is langer dan 13 tekens"_s)) << log.toStdString();
}

TEST_F(FlorecomOrderIntakeTest, AMessageThatFailsHalfwayLeavesNothingAndIsStoredWholeWhenReadAgain)
{
    // The second line's quantity fits no number: the message fails after its
    // first line, with its parties, characteristics and requirement, was stored.
    QByteArray broken = Message(kTwoLinesAndAMixComponent);
    broken.replace("LIN+2++123:VBN'QTY+21:24:003'", "LIN+2++123:VBN'QTY+21:99999999999:003'");
    RunPass(broken, "broken.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/broken.edi"_s));
    for (const char *table : {"FEORD", "FEORDR", "FEORDS", "FEORDL", "FEORDRC"})
        EXPECT_TRUE(Records(QString::fromLatin1(table)).empty()) << table << " keeps nothing of the failed message";

    // Mended and sent again, the same order is stored whole.
    RunPass(Message(kTwoLinesAndAMixComponent), "mended.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/mended.edi"_s));
    EXPECT_EQ(Records(u"FEORD"_s).size(), 1u);
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 2u);
    EXPECT_EQ(Records(u"FEORDS"_s).size(), 4u);
    EXPECT_EQ(Records(u"FEORDRC"_s).size(), 6u);
}

// Seven lines of one order, each naming the buyer and the seller.
QByteArray SevenLines()
{
    QByteArray lines;
    for (int n = 1; n <= 7; ++n)
        lines += "LIN+" + QByteArray::number(n) + "++123:VBN'QTY+21:" + QByteArray::number(n) + ":003'<parties>";
    return lines;
}

// A message that does not reach its end as its UNT counts it (cut short by
// the file's end, a segment or a terminator lost on the way, the UNT of
// another message) is not stored in part: not one record of it, the file in
// Ongeldig and the reason in the pass's log.
TEST_F(FlorecomOrderIntakeTest, AMessageCutShortIsNotStoredAndItsFileIsInvalidWithTheReason)
{
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    const QByteArray whole = Message(SevenLines());
    // UNH, BGM and DTM, seven lines of LIN, QTY and five party segments, UNS and UNT.
    ASSERT_TRUE(whole.contains("UNS+S'UNT+54+1'UNZ+1+ICH1'"));
    const QByteArray buyer = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'";
    const qsizetype lastLine = whole.indexOf("LIN+7++");
    const qsizetype lastBuyer = whole.lastIndexOf(buyer);
    ASSERT_GT(lastBuyer, lastLine);
    struct Case {
        const char *name;
        QByteArray text;
        QString reason;
    };
    const Case cases[] = {
        {"segment.edi", whole.left(lastBuyer) + whole.mid(lastBuyer + buyer.size()),
         u"het einde (UNT) telt 54 segmenten, het bericht heeft er 53"_s},
        {"terminator.edi", QByteArray(whole).replace("UNS+S'UNT", "UNS+SUNT"),
         u"het bericht heeft geen einde (UNT) voor de UNZ"_s},
        {"midsegment.edi", whole.left(lastBuyer + 12), u"het bestand eindigt voor het einde (UNT) van het bericht"_s},
        {"afterline.edi", whole.left(lastBuyer + buyer.size()),
         u"het bestand eindigt voor het einde (UNT) van het bericht"_s},
        {"reference.edi", QByteArray(whole).replace("UNT+54+1'", "UNT+54+2'"),
         u"het einde (UNT) noemt bericht 2, het bericht is 1"_s},
        {"nextmessage.edi", QByteArray(whole).replace("UNS+S'UNT+54+1'", "UNH+2+ORDERS:D:96A:UN:DF0220'UNT+2+2'"),
         u"het bericht heeft geen einde (UNT) voor de UNH"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 logged = busyLog.exists() ? busyLog.size() : 0;
        RunPass(c.text, c.name);
        EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/"_s + QString::fromLatin1(c.name)));
        EXPECT_FALSE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + QString::fromLatin1(c.name)));
        for (const char *table : {"FEORD", "FEORDR", "FEORDS", "FEORDL", "FEORDRC", "FEORDC"})
            EXPECT_TRUE(Records(QString::fromLatin1(table)).empty()) << table << " keeps nothing of the cut message";
        ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
        busyLog.seek(logged);
        const QString log = QString::fromUtf8(busyLog.readAll());
        busyLog.close();
        EXPECT_TRUE(log.contains(u"FlorEcom-order ORD77 is onvolledig en niet ingelezen: "_s + c.reason +
                                 u"  in Bestand  "_s))
            << log.toStdString();
        EXPECT_FALSE(log.contains(u"1  FlorEcom-Orders gevonden"_s)) << log.toStdString();
    }

    // The whole message is stored, all its lines under one order.
    RunPass(whole, "whole.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/whole.edi"_s));
    EXPECT_EQ(Records(u"FEORD"_s).size(), 1u);
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 7u);
}

// An order of 10,000 lines whose file was cut in its last lines leaves
// nothing either, and is refused as quickly as it is read.
TEST_F(FlorecomOrderIntakeTest, ALongOrderCutShortLeavesNothing)
{
    QByteArray lines;
    for (int n = 1; n <= 10000; ++n)
        lines += "LIN+" + QByteArray::number(n) + "++123:VBN'QTY+21:1:003'<parties>";
    const QByteArray whole = Message(lines);
    const QByteArray cut = whole.left(whole.indexOf("LIN+9999++") + 40);
    RunPass(cut, "long.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/long.edi"_s));
    for (const char *table : {"FEORD", "FEORDR", "FEORDS", "FEORDL", "FEORDRC", "FEORDC"})
        EXPECT_TRUE(Records(QString::fromLatin1(table)).empty()) << table << " keeps nothing of the cut message";
}

// The intake as a pass runs it, with another workstation that takes the
// lock of the order's header once the first line is stored and lets it go
// when the message ends.
class THeaderHeldElsewhereIntake : public TPlonixKwekerFlrcmOrd {
public:
    using TPlonixKwekerFlrcmOrd::TPlonixKwekerFlrcmOrd;

    bool StoreMessage(TFlcmMsgHdr &header, TFlcmMsgLin &line, const QString &options) override
    {
        const bool stored = TPlonixKwekerFlrcmOrd::StoreMessage(header, line, options);
        if (!m_other) {
            m_other = plonix::testing::OpenDataTable(u"FEORD"_s);
            m_other->SetIndexNr(0);
            for (m_other->First(); !m_other->Eof(); m_other->Next()) {
                if (!m_other->GetFieldText(1).trimmed().isEmpty()) {
                    m_locked = m_other->RecNo();
                    break;
                }
            }
            EXPECT_NE(m_locked, 0u) << "the first line stored the header";
            EXPECT_TRUE(m_locked != 0 && m_other->Engine().TryLockRecord(m_locked));
        }
        return stored;
    }
    void DiscardMessage() override
    {
        Release();
        TPlonixKwekerFlrcmOrd::DiscardMessage();
    }
    bool CompleteMessage(TFlcmMsgHdr &header, TAlgIchHdr &interchange) override
    {
        Release();
        return TPlonixKwekerFlrcmOrd::CompleteMessage(header, interchange);
    }

private:
    void Release()
    {
        if (m_other && m_locked != 0)
            m_other->Engine().UnlockRecord(m_locked);
        m_locked = 0;
    }
    std::unique_ptr<TDbfTb> m_other;
    std::uint32_t m_locked = 0;
};

TEST_F(FlorecomOrderIntakeTest, AHeaderThatCannotBeStoredFailsTheOrderWholeInsteadOfDroppingTheLine)
{
    // Two sellers that are no company, and a recipient that is none either:
    // the second line changes the header's remark, so its header must be
    // written while the other workstation holds it.
    QByteArray text = Message("LIN+1++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'NAD+BY+8711111000001:160:9'"
                              "NAD+SE+8700000000011:160:9'"
                              "LIN+2++123:VBN'PIA+1+A100:SA:57'QTY+21:5:003'NAD+BY+8711111000001:160:9'"
                              "NAD+SE+8700000000028:160:9'");
    text.replace(QByteArray(QByteArray("+") + kCompanyEan + ":14+"), QByteArray("+8799999000007:14+"));
    const QString folder = m_dir.Root() + u"/Orders/"_s;
    const QString invalid = folder + u"Ongeldig/"_s;
    const QString processed = folder + u"Verwerkt/"_s;
    const QString other = folder + u"Anders/"_s;
    for (const QString &dir : {folder, invalid, processed, other})
        ASSERT_TRUE(QDir().mkpath(dir));
    Touch(folder + u"held.edi"_s, m_now, text);

    int messages = 0;
    int files = 0;
    const TEdiReaderFactory<TFlrcmOrd> factory = [](QObject *owner, TBusyWorkerLog *window, int busyKind,
                                                    const QString &caption, const QString &options, bool *cancel,
                                                    bool &ok) -> std::unique_ptr<TFlrcmOrd> {
        return std::make_unique<THeaderHeldElsewhereIntake>(owner, window, busyKind, caption, options, cancel, ok);
    };
    ReadFlorecomOrderDirectory(nullptr, nullptr, 0, nullptr, messages, files, factory, invalid, other, processed,
                               u"*"_s, folder, QString(), u"001"_s);

    EXPECT_FALSE(QFileInfo::exists(processed + u"held.edi"_s)) << "an order without its second line is no order read";
    EXPECT_TRUE(QFileInfo::exists(invalid + u"held.edi"_s));
    for (const char *table : {"FEORD", "FEORDR", "FEORDS", "FEORDRC"})
        EXPECT_TRUE(Records(QString::fromLatin1(table)).empty()) << table << " keeps nothing of the failed order";
    const QString log = LoggedMessages().join(u"\n"_s);
    EXPECT_TRUE(log.contains(u"de orderkop van order ORD77 kon niet worden opgeslagen"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"held.edi"_s)) << log.toStdString();
}

// What one line looked up or stored serves the next lines of its message
// only: the header follows what each line brings, the buyer gets each new
// contact, and a second message in the same file is checked on its own.
TEST_F(FlorecomOrderIntakeTest, WhatALineStoredServesItsMessageOnly)
{
    // Sellers that are no company and a recipient that is none: the remark
    // is the seller of the line stored last.
    QByteArray sellers = Message("LIN+1++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'NAD+BY+8711111000001:160:9'"
                                 "CTA+IC+:Piet Jansen'NAD+SE+8700000000011:160:9'"
                                 "LIN+2++123:VBN'PIA+1+A100:SA:57'QTY+21:5:003'NAD+BY+8711111000001:160:9'"
                                 "CTA+IC+:Piet Jansen'NAD+SE+8700000000011:160:9'"
                                 "LIN+3++123:VBN'PIA+1+A100:SA:57'QTY+21:5:003'NAD+BY+8711111000001:160:9'"
                                 "CTA+IC+:Klaas Vos'NAD+SE+8700000000028:160:9'");
    sellers.replace(QByteArray(QByteArray("+") + kCompanyEan + ":14+"), QByteArray("+8799999000007:14+"));
    RunPass(sellers, "sellers.edi");
    auto orders = Records(u"FEORD"_s);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0][11], u"J"_s);
    EXPECT_EQ(orders[0][16], u"Geen Bedrijf met EAN 8700000000028"_s);
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 3u);
    QStringList contacts = Fields(u"RLCONT"_s, 3);
    contacts.sort();
    EXPECT_EQ(contacts, (QStringList{u"KLAAS VOS"_s, u"PIET JANSEN"_s}));

    // The same order twice in one file: the second message finds it stored.
    const QByteArray one = Message(kTwoLinesAndAMixComponent).replace("ORD77", "ORD88");
    const qsizetype start = one.indexOf("UNH+");
    const qsizetype end = one.indexOf("UNZ+");
    const QByteArray twice = one.left(end) + one.mid(start, end - start).replace("UNH+1+", "UNH+2+") + one.mid(end);
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    const qint64 logged = busyLog.exists() ? busyLog.size() : 0;
    RunPass(twice, "twice.edi");
    orders = Records(u"FEORD"_s);
    EXPECT_EQ(orders.size(), 2u);
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 3u + 2u) << "the second message adds no lines";
    ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
    busyLog.seek(logged);
    const QString log = QString::fromUtf8(busyLog.readAll());
    EXPECT_TRUE(log.contains(u"FlorEcom-order ORD88 versie 1 van 8711111000001 is al eerder ontvangen; het bericht wordt niet opnieuw ingelezen (bericht 2"_s))
        << log.toStdString();
}

// The product look-ups answer each question once per message: the lines of
// an order that name the same product ask nothing again, a line with another
// packaging asks for its load, and the next message asks again (a product
// changed in between counts there). Every line is stored as if it had asked.
TEST_F(FlorecomOrderIntakeTest, TheProductsAreLookedUpOncePerMessage)
{
    std::map<QString, int> asked;
    // The counting look-ups go with the test.
    struct RealLookupsAfterwards {
        ~RealLookupsAfterwards() { InstallFlorecomProductLookups(); }
    } restore;
    TFlorecomProductLookups lookups;
    lookups.findByPlainNumber = [&](TDbfTb *products, const QString &plain) {
        ++asked[u"artikelnummer"_s];
        return FindProductByPlainNumber(products, plain);
    };
    lookups.findByVbnAndSorting = [&](QObject *owner, TDbfTb *products, const QString &vbnCode,
                                      const TVeilPrdKnmList &characteristics) {
        ++asked[u"vbn"_s];
        return FindProductByVbnAndAuctionSorting(owner, products, vbnCode, characteristics);
    };
    lookups.description = [&](TDbfTb *products, const QString &product) {
        ++asked[u"omschrijving"_s];
        return GetProductDescription(products, product);
    };
    lookups.vbnDescription = [&](TDbfTb *vbnProducts, const QString &vbnCode) {
        ++asked[u"vbn-omschrijving"_s];
        return GetVbnProductDescription(vbnProducts, vbnCode);
    };
    lookups.sortCharacteristics = [&](TDbfTb *products, const QString &product, std::array<QString, 4> &codes,
                                      std::array<QString, 4> &values) {
        ++asked[u"sortering"_s];
        TProductSortCharacteristics read;
        if (!ReadProductSortCharacteristics(products, product, read))
            return false;
        codes = read.codes;
        values = read.values;
        return true;
    };
    lookups.registrationCode = [&](TDbfTb *products, const QString &product) {
        ++asked[u"registratie"_s];
        return GetProductField32(products, product);
    };
    lookups.findLoad = [&](TDbfTb *loads, const QString &product, const QString &firstSort,
                           const QString &secondSort, const QString &packaging, const QString &carrier,
                           int piecesPerPackage, int &packagesPerLayer, int &layersPerCarrier) {
        ++asked[u"belading"_s];
        return FindProductLoad(loads, product, firstSort, secondSort, packaging, carrier, piecesPerPackage,
                               packagesPerLayer, layersPerCarrier);
    };
    SetFlorecomProductLookups(std::move(lookups));

    auto line = [](int number, const char *piecesPerPackage) -> QByteArray {
        return "LIN+" + QByteArray::number(number) + "++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'PAC+1+2:1+565:67:VBN'"
               "MEA+AAE++1:" + piecesPerPackage + "'CCI+++S20:161:VBN'CAV+7:161:VBN'CCI+++S05:161:VBN'CAV+A:161:VBN'"
               "<parties>";
    };
    RunPass(Message(line(1, "50") + line(2, "50") + line(3, "50") + line(4, "40")), "eerste.edi");
    const std::map<QString, int> once{{u"artikelnummer"_s, 1}, {u"omschrijving"_s, 1}, {u"sortering"_s, 1},
                                      {u"registratie"_s, 1}, {u"belading"_s, 2}};
    EXPECT_EQ(asked, once);
    RunPass(Message(line(1, "50")).replace("ORD77", "ORD78"), "tweede.edi");
    const std::map<QString, int> again{{u"artikelnummer"_s, 2}, {u"omschrijving"_s, 2}, {u"sortering"_s, 2},
                                       {u"registratie"_s, 2}, {u"belading"_s, 3}};
    EXPECT_EQ(asked, again);

    const auto lines = Records(u"FEORDR"_s);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        std::map<int, QString> stored = lines[i];
        const bool fortyAPackage = i == 3;
        EXPECT_EQ(stored[7], u"100"_s);
        EXPECT_EQ(stored[8], u"Roos Avalanche"_s);
        EXPECT_EQ(stored[27], u"REG1"_s);
        EXPECT_EQ(stored[18], fortyAPackage ? u"40"_s : u"50"_s);
        // 50 a package, 4 packages a layer, 3 layers a cart; no load is known
        // for 40 a package.
        EXPECT_EQ(stored[21], fortyAPackage ? QString() : u"600"_s);
        EXPECT_EQ(stored[20], fortyAPackage ? u"999"_s : u"000"_s) << "the carrier the message names (none)";
        EXPECT_EQ(stored[24], u"2"_s) << "the line's own two characteristics";
    }
}

// Within one pass the answers last from message to message while the tables
// they come from stay as they were: the second order of a file asks nothing
// again. A post to such a table in between (here to the products, from the
// first message's look-up) has every question asked again.
TEST_F(FlorecomOrderIntakeTest, TheLookUpsAnswerTheNextMessageTooUntilTheirTablesChange)
{
    struct RealLookupsAfterwards {
        ~RealLookupsAfterwards() { InstallFlorecomProductLookups(); }
    } restore;
    struct Case {
        const char *what;
        bool productChanges;
        int asked;  // times the article number is looked up over both messages
    };
    const Case cases[] = {{"no table changes", false, 1}, {"a product changes in the first message", true, 2}};
    const QByteArray line = "LIN+1++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'<parties>";
    // The buyer's contact is stored by an earlier pass: adding it would be
    // a change of the contacts in the first message.
    RunPass(Message(line).replace(QByteArray("ORD77"), QByteArray("ORD79")), "contact.edi");
    int order = 80;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        // Only the article look-up counts; the others are the real ones.
        InstallFlorecomProductLookups();
        TFlorecomProductLookups lookups = CurrentFlorecomProductLookups();
        lookups.findByPlainNumber = [&](TDbfTb *products, const QString &plain) {
            if (++asked == 1 && c.productChanges) {
                // Another description of the product, posted through the
                // intake's own handle (field 3 of PROD).
                plonix::dbase::DbfTable &table = products->Engine();
                if (table.GoTo(1)) {
                    table.Edit();
                    table.SetString(2, u"Roos Avalanche 2"_s);
                    table.Post();
                }
            }
            return FindProductByPlainNumber(products, plain);
        };
        SetFlorecomProductLookups(std::move(lookups));
        const QByteArray firstNumber = "ORD" + QByteArray::number(order);
        const QByteArray secondNumber = "ORD" + QByteArray::number(order + 1);
        const QByteArray first = Message(line).replace(QByteArray("ORD77"), firstNumber);
        const QByteArray second = Message(line).replace(QByteArray("ORD77"), secondNumber);
        // Both messages in one interchange of one file, the second as
        // message 2 (its UNH and its UNT).
        const qsizetype start = second.indexOf("UNH+");
        const qsizetype end = second.indexOf("UNZ+");
        QByteArray message2 = second.mid(start, end - start).replace("UNH+1+", "UNH+2+");
        ASSERT_TRUE(message2.endsWith("+1'"));
        message2.chop(3);
        message2 += "+2'";
        const qsizetype firstEnd = first.indexOf("UNZ+");
        const QByteArray both = first.left(firstEnd) + message2 + first.mid(firstEnd);
        const std::size_t before = Records(u"FEORDR"_s).size();
        RunPass(both, c.productChanges ? "gewijzigd.edi" : "ongewijzigd.edi");
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Records(u"FEORDR"_s).size(), before + 2) << "a line of each order";
        order += 2;
    }
}

TEST_F(FlorecomOrderIntakeTest, AShortLinStartsNoLineAndLeavesNothingForTheNext)
{
    RunPass(Message("LIN+1++123:VBN'QTY+21:10:003'<parties>"
                    "LIN+2'IMD+F++:::Weggevallen regel'FTX+AAI+++Niet van regel 3'PAC+1+3:1+CC:146:EF'"
                    "LIN+3++123:VBN'PIA+1+A100:SA:57'QTY+21:5:003'<parties>"));
    const auto lines = Records(u"FEORDR"_s);
    ASSERT_EQ(lines.size(), 2u);
    std::map<int, QString> last = lines[1];
    EXPECT_EQ(last[4], u"3"_s);
    EXPECT_EQ(last[8], u"Roos Avalanche"_s) << "the product's description, not the short line's";
    EXPECT_EQ(last[23], QString()) << "no remark of the short line";
    EXPECT_EQ(last[71], QString()) << "no outer package of the short line";
}

TEST_F(FlorecomOrderIntakeTest, AContactKnownByItsEmailAddressIsKeptWithTheBuyer)
{
    // A contact with name, telephone and e-mail address, and one with an
    // e-mail address only.
    const QByteArray contacts = QByteArray("LIN+1++123:VBN'QTY+21:1:003'NAD+BY+") + kBuyerEan +
                                ":160:9'CTA+IC+:Piet Jansen'COM+0297123456:TE'COM+piet@jansen.nl:EM'"
                                "CTA+PD+1:'COM+inkoop@jansen.nl:EM'NAD+SE+" + kCompanyEan + ":160:9'";
    RunPass(Message(contacts));
    QByteArray again = Message(contacts);
    again.replace("ORD77:1", "ORD77:2");
    RunPass(again, "again.edi");

    std::map<QString, QString> mail;
    for (auto record : Records(u"RLCONT"_s))
        mail[record[3]] = record[9];
    const std::map<QString, QString> expected{{u"PIET JANSEN"_s, u"piet@jansen.nl"_s},
                                              {u"<<ONBEKENDE CONTACTPERSOON>>"_s, u"inkoop@jansen.nl"_s}};
    EXPECT_EQ(mail, expected) << "each once, also from the second order";
}

// A template whose dictionary lines of "TABLE   |Fnnn" (13 characters) get
// the widths given.
void MakeTemplateWithWidths(const QString &root, const std::map<QString, int> &widths, QString &made,
                            QString &failure)
{
    MakeTemplateDirectory(
        root,
        [&widths](const QString &, const QString &text) {
            QStringList lines = text.split(QLatin1Char('\n'));
            for (QString &line : lines) {
                const auto width = widths.find(line.left(13));
                if (width == widths.end())
                    continue;
                QStringList columns = line.split(QLatin1Char('|'));
                columns[3] = u"%1"_s.arg(width->second, 3);
                line = columns.join(QLatin1Char('|'));
            }
            return lines.join(QLatin1Char('\n'));
        },
        made, failure);
}

// A data directory of an older version: the received orders' keys in the
// widths they had before order numbers got their 35 characters.
QString OldLayoutTemplateDirectory(QString *error)
{
    static QTemporaryDir root;
    static QString made;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::map<QString, int> oldWidths{
            {u"FEORD   |F002"_s, 30}, {u"FEORD   |F003"_s, 10}, {u"FEORD   |F040"_s, 1}, {u"FEORD   |F044"_s, 1},
            {u"FEORD   |F045"_s, 1},  {u"FEORD   |F046"_s, 1},  {u"FEORD   |F047"_s, 1}, {u"FEORD   |F048"_s, 1},
            {u"FEORD   |F049"_s, 1},  {u"FEORDR  |F001"_s, 46}, {u"FEORDC  |F001"_s, 46}, {u"FEORDS  |F001"_s, 50},
            {u"FEORDL  |F001"_s, 50}, {u"FEORDRC |F001"_s, 50}};
        MakeTemplateWithWidths(root.path(), oldWidths, made, failure);
    }
    *error = failure;
    return made;
}

// FEORDR numbering its lines with two digits, so an order of 100 lines runs
// out of numbers as one of 10,000 does in the four digits of the dictionary.
QString ShortLineNumberTemplateDirectory(QString *error)
{
    static QTemporaryDir root;
    static QString made;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        MakeTemplateWithWidths(root.path(), {{u"FEORDR  |F002"_s, 2}}, made, failure);
    }
    *error = failure;
    return made;
}

class FlorecomOrderLineNumbersTest : public FlorecomOrderIntakeTest {
protected:
    QString TemplateDirectory(QString *error) override { return ShortLineNumberTemplateDirectory(error); }

    static QByteArray Lines(int count)
    {
        QByteArray lines;
        for (int n = 1; n <= count; ++n)
            lines += "LIN+" + QByteArray::number(n) + "++123:VBN'QTY+21:1:003'<parties>";
        return lines;
    }
};

TEST_F(FlorecomOrderLineNumbersTest, AnOrderWithMoreLinesThanItsNumbersHoldIsRefusedWhole)
{
    ASSERT_EQ(Open(u"FEORDR"_s)->FieldWidth(2), 2);
    QByteArray full = Message(Lines(99));
    full.replace("ORD77", "VOL99");
    RunPass(full, "full.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/full.edi"_s));
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 99u);

    RunPass(Message(Lines(100)), "toomany.edi");
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/toomany.edi"_s));
    QStringList numbers;
    for (auto record : Records(u"FEORD"_s))
        numbers << record[3];
    EXPECT_EQ(numbers, QStringList{u"VOL99"_s}) << "nothing of the refused order";
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 99u);
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"de order heeft meer dan 99 regels"_s))
        << LoggedMessages().join(u"\n"_s).toStdString();
}

class FlorecomOrderKeysUpdateTest : public FlorecomOrderIntakeTest {
protected:
    QString TemplateDirectory(QString *error) override { return OldLayoutTemplateDirectory(error); }

    // Every record of the received-order tables, as they are stored.
    QStringList Snapshot()
    {
        QStringList rows;
        for (const char *name : {"FEORD", "FEORDR", "FEORDS", "FEORDL", "FEORDRC", "FEORDC"}) {
            for (auto &record : Records(QString::fromLatin1(name))) {
                QStringList fields;
                for (auto &[n, value] : record)
                    fields << value;
                rows << QString::fromLatin1(name) + u":"_s + fields.join(u"|"_s);
            }
        }
        return rows;
    }
};

TEST_F(FlorecomOrderKeysUpdateTest, AnOlderDataDirectoryGetsTheWiderKeysWithItsOrdersKept)
{
    ASSERT_EQ(Open(u"FEORD"_s)->FieldWidth(3), 10) << "the old layout";
    RunPass(Message(kTwoLinesAndAMixComponent));
    const QString buyer = QString::fromUtf8(kBuyerEan);
    ASSERT_EQ(Records(u"FEORDR"_s).at(0).at(1), u"0018711111000001         ORD77  1"_s + buyer);
    // A web-shop order: its identification is no sender, number and version.
    const QString webshop = u"IBS_ORDER 0000000001"_s;
    Add(u"FEORD"_s, {{1, u"001"_s}, {2, webshop}, {3, u"0000000001"_s}, {4, u"  1"_s}, {52, u"J"_s}});
    const QString oldWebshopKey = u"001"_s + PadRight(webshop, 30, QLatin1Char(' ')) + QString(13, QLatin1Char(' '));
    Add(u"FEORDR"_s, {{1, oldWebshopKey}, {2, u"   1"_s}});
    Add(u"FEORDS"_s, {{1, oldWebshopKey + u"   1"_s}, {2, u"  1"_s}, {3, u"S20"_s}, {4, u"050"_s}});

    // The update of the program that brings the wider keys; every other step
    // it knows does nothing here.
    TVersionConversionRegistry registry;
    RegisterFlorecomOrderConversions(registry);
    for (const TKnownConversionStep &known : KnownConversionStepTable()) {
        if (!registry.Contains(known.name))
            registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});
    }
    TProgramSettings settings;
    settings.dataVersion = u"17.8.30.0"_s;
    TDataUpdateOptions options;
    options.settings = &settings;
    options.settingsFile = m_dir.Root() + u"/PlonixKweker.INI"_s;
    options.dataDirectory = DataDirectory;
    options.programVersion = u"17.8.31.0"_s;
    options.registry = &registry;
    options.dictionaryFolder = plonix::testing::SourcePath(u"dictionary"_s);
    m_interaction->Get().AddAnswers({kChoiceFirst});
    ASSERT_TRUE(RunDataUpdate(options)) << LoggedMessages().join(u"\n"_s).toStdString();

    auto orders = Open(u"FEORD"_s);
    EXPECT_EQ(orders->FieldWidth(2), 55);
    EXPECT_EQ(orders->FieldWidth(3), 35);
    EXPECT_EQ(orders->FieldWidth(44), 3);
    orders.reset();
    const QString key = u"0018711111000001"_s + QString(4 + 30, QLatin1Char(' ')) + u"ORD77  1"_s + buyer;
    const QString webshopKey = u"001"_s + PadRight(webshop, 55, QLatin1Char(' ')) + QString(13, QLatin1Char(' '));
    EXPECT_EQ(Fields(u"FEORD"_s, 2).count(webshop), 1) << "the web-shop order keeps its identification";
    QStringList orderKeys;
    {
        auto lines = Open(u"FEORDR"_s);
        for (lines->First(); !lines->Eof(); lines->Next())
            orderKeys << lines->GetFieldPadded(1);
    }
    orderKeys.sort();
    EXPECT_EQ(orderKeys, (QStringList{key, key, webshopKey})) << "in the full width of the new key";
    QStringList lineKeys;
    for (const char *table : {"FEORDS", "FEORDL", "FEORDRC"})
        lineKeys << Fields(QString::fromLatin1(table), 1);
    lineKeys.removeDuplicates();
    lineKeys.sort();
    EXPECT_EQ(lineKeys, (QStringList{key + u"   1"_s, key + u"   2"_s, webshopKey + u"   1"_s}))
        << "each line's records under its new key";
    EXPECT_EQ(Records(u"FEORDS"_s).size(), 5u);
    EXPECT_EQ(Records(u"FEORDRC"_s).size(), 6u);
    EXPECT_EQ(Records(u"FEORDL"_s).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(FlorecomOrderKeyWidthsFile(DataDirectory)));

    // The converted order is the one the intake finds: read again, it is
    // refused; a number cut before now keeps its order apart.
    RunPass(Message(kTwoLinesAndAMixComponent), "again.edi");
    EXPECT_EQ(Records(u"FEORDR"_s).size(), 3u);
    QByteArray longer = Message(kTwoLinesAndAMixComponent);
    longer.replace("ORD77", "ORD77-2026-000001");
    RunPass(longer, "longer.edi");
    EXPECT_EQ(Fields(u"FEORD"_s, 3), (QStringList{u"ORD77"_s, u"0000000001"_s, u"ORD77-2026-000001"_s}));

    // Broken off after the restructure, the update runs both steps again:
    // nothing changes twice.
    const QStringList before = Snapshot();
    QFile kept(FlorecomOrderKeyWidthsFile(DataDirectory));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("FEORD 2 30\nFEORD 3 10\n");
    kept.close();
    EXPECT_TRUE(WidenFlorecomOrderKeys(DataDirectory));
    EXPECT_TRUE(ConvertFlorecomOrderKeys(DataDirectory));
    EXPECT_TRUE(WidenFlorecomOrderKeys(DataDirectory));
    EXPECT_TRUE(ConvertFlorecomOrderKeys(DataDirectory));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(QFileInfo::exists(FlorecomOrderKeyWidthsFile(DataDirectory)));
    EXPECT_EQ(Open(u"FEORD"_s)->FieldWidth(2), 55);
}

}  // namespace
