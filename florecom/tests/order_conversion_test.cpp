// The conversion of received FlorEcom orders into sales orders through the
// real FlorEcom processing pass: ORDERS files go through the intake into a
// fresh data directory, the grower's review is set on the stored lines, and
// the pass books the accepted lines into ORDER, ORDREG, ORDSORT and KARBEL.

#include "florecom/order_conversion.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "platform/os/log_directory.h"
#include "platform/os/system_info.h"
#include "products/product_installation.h"
#include "testing/edifact_counts.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";
const char kDeliveryEan[] = "8713783000001";

// One received line of product 100 (plain number A100): `packages` of 50
// pieces in packaging 565 on a stacking trolley ("001"), departing on
// 12-03-2026 at `time` (hhmm), with the buyer, seller and delivery place.
QByteArray Line(int number, int packages, const char *time, const QByteArray &extra = {})
{
    return "LIN+" + QByteArray::number(number) + "++123:VBN'PIA+1+A100:SA:57'QTY+21:" + QByteArray::number(packages) +
           ":003'PRI+INV:0.45::14'CUX+2:EUR:9'PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'"
           "MEA+AAE++1:500'MEA+AAE++4:2'" +
           extra + "DTM+2:20260312" + time + ":203'NAD+BY+" + kBuyerEan + ":160:9'NAD+SE+" + kCompanyEan +
           ":160:9'NAD+DP+" + kDeliveryEan + ":160:9'";
}

QByteArray Message(const QByteArray &lines, const char *orderNumber = "ORD77")
{
    return testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan + ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+" +
           orderNumber + ":1+9'DTM+137:202603101015:203'" + lines + "UNS+S'UNT+30+1'UNZ+1+ICH1'");
}

class OrderConversionTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        InstallFlorecomOrderConversion();
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kCompanyEan));
        // No order responses in these runs (their step is not what is
        // tested); the booking of accepted orders on.
        SetField(u"INSTEL"_s, 100, u"N"_s);
        SetField(u"INSTEL"_s, 101, u"J"_s);
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {2, u"JANSEN"_s}, {3, u"Bloemenhandel Jansen"_s}, {17, u"FH    N"_s},
                           {22, QString::fromUtf8(kBuyerEan)}, {38, u"N"_s}});
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {32, u"REG1"_s},
                        {126, u"A100"_s}});
        // 5 packages a layer, 2 layers a trolley.
        Add(u"PRODBEL"_s, {{1, u"    100"_s}, {2, u"565"_s}, {5, u"J"_s}, {6, u"   50"_s}, {8, u"   5"_s},
                           {10, u"   2"_s}});
        // Where the product stands at each auction.
        Add(u"PRODLOC"_s, {{1, u"    100"_s}, {2, u"  1"_s}, {3, u"FH    N"_s}, {4, u"11"_s}});
        Add(u"PRODLOC"_s, {{1, u"    100"_s}, {2, u"  2"_s}, {3, u"VBA   A"_s}, {4, u"22"_s}});
    }

    void Intake(const QByteArray &text, const QString &name = u"orders.edi"_s)
    {
        Touch(m_receive + name, m_now, text);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + name)) << ProcessingLog().toStdString();
    }

    // The grower's review: each line's status letter (in line order over all
    // orders), every order handled and answered.
    void Review(const QStringList &statuses)
    {
        {
            auto lines = Open(u"FEORDR"_s);
            lines->SetIndexNr(1);
            int i = 0;
            for (lines->First(); !lines->Eof(); lines->Next()) {
                if (!lines->GetFieldText(1).trimmed().isEmpty() && i < statuses.size())
                    lines->SetFieldAndPost(5, statuses[i++]);
            }
        }
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next()) {
            if (orders->GetFieldText(1).trimmed().isEmpty())
                continue;
            orders->SetFieldAndPost(11, u"J"_s);
            orders->SetFieldAndPost(30, u"J"_s);
        }
    }

    bool Book()
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        return processor.Run(kEdiPassFlorecom, counter, true);
    }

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

    std::vector<TShownItem> Questions() { return m_interaction->Get().ShownOf(TShownItem::What::Question); }

    // A sales order of the buyer that exists already, for the same day.
    void AddEarlierOrder(const QString &number, const QString &centre, const QString &time)
    {
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, number}, {4, u"    10"_s}, {11, u"   1"_s}, {13, centre},
                         {18, u"12-03-26"_s}, {21, u"20260312"_s}, {24, time}, {35, u"001"_s}, {39, u"N"_s},
                         {41, u"001    10"_s}});
    }
};

TEST_F(OrderConversionTest, AcceptedLinesWithEqualDepartureAndPartiesShareOneSalesOrder)
{
    // An order typed by hand holds the counter's first number already.
    AddEarlierOrder(u"     1"_s, u"FH    N"_s, u"07:00"_s);
    QByteArray received = Line(1, 10, "0800") + Line(2, 10, "0800") + Line(3, 10, "1000") + Line(4, 10, "0800");
    const QByteArray buyer = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'";
    received.replace(buyer, QByteArray(buyer + "CTA+IC+:Piet Jansen'"));
    Intake(Message(received));
    Review({u"G"_s, u"B"_s, u"G"_s, u"A"_s});
    const QStringList contacts = Fields(u"RLCONT"_s, 2);
    ASSERT_EQ(contacts.size(), 1) << "the intake added the buyer's contact";
    ASSERT_FALSE(contacts[0].isEmpty());
    ASSERT_TRUE(Book()) << LoggedMessages().join(u"\n"_s).toStdString();

    auto orders = Records(u"ORDER"_s);
    ASSERT_EQ(orders.size(), 3u) << "another departure time is another sales order";
    EXPECT_EQ(orders[0][2], u"1"_s);
    EXPECT_EQ(orders[0][15], QString()) << "the order that held the number is not overwritten";
    orders.erase(orders.begin());
    std::map<int, QString> first = orders[0];
    std::map<int, QString> second = orders[1];
    const std::map<int, QString> expected{
        {1, u"001"_s},  {4, u"10"_s},       {11, u"1"_s},  {13, u"FH    N"_s}, {15, u"Digitale Order"_s},
        {16, u"FLO"_s}, {18, u"12-03-26"_s}, {21, u"20260312"_s}, {24, u"08:00"_s}, {26, u"N"_s},
        {35, u"001"_s}, {39, u"N"_s},       {40, QString()}, {41, u"001    10"_s}, {42, u"JANSEN"_s},
        {44, u"N"_s},   {10, contacts[0]},  {14, u"BX4"_s}, {19, u"12-03-26"_s}, {22, u"20260312"_s},
        {25, u"08:00"_s}, {84, u"N"_s}};
    for (const auto &[field, value] : expected)
        EXPECT_EQ(first[field], value) << "ORDER field " << field;
    EXPECT_EQ(second[24], u"10:00"_s);
    EXPECT_NE(first[2], second[2]);

    const auto lines = Records(u"ORDREG"_s);
    ASSERT_EQ(lines.size(), 3u) << "the rejected line is not booked";
    QStringList owners;
    for (auto line : lines) {
        owners << line[2];
        EXPECT_EQ(line[26], u"P"_s);
        EXPECT_EQ(line[41], u"L"_s);
        EXPECT_EQ(line[6], u"100"_s);
        EXPECT_EQ(line[10], u"565"_s);
        EXPECT_EQ(line[12], u"10"_s);
        EXPECT_EQ(line[13], u"500"_s);
        EXPECT_EQ(line[39], u"1"_s) << "10 packages at 5 x 2 fill one trolley";
        EXPECT_EQ(line[38], u"1"_s) << "4 layers less the trolley";
        EXPECT_EQ(line[70], u"11"_s) << "the product's place at FloraHolland Naaldwijk";
        EXPECT_EQ(line[9], u"Roos Avalanche"_s);
        EXPECT_EQ(line[14], u"REG1"_s);
        EXPECT_EQ(line[15], u"0.450"_s);
        EXPECT_EQ(line[16], u"225.000"_s);
        EXPECT_EQ(line[58], u"J"_s) << "the buyer is no fixed location";
    }
    EXPECT_EQ(owners, (QStringList{first[2], first[2], second[2]}));
    // The product as every writer of ORPRD stores it: right-aligned in its 8.
    {
        auto stored = Open(u"ORDREG"_s);
        stored->SetIndexNr(0);
        QStringList products;
        for (stored->First(); !stored->Eof(); stored->Next()) {
            if (!stored->GetFieldText(1).trimmed().isEmpty())
                products << stored->GetFieldPadded(6);
        }
        EXPECT_EQ(products, (QStringList{u"     100"_s, u"     100"_s, u"     100"_s}));
    }
    std::map<int, QString> firstLine = lines[0];
    EXPECT_EQ(firstLine[5], u"202603120800"_s);

    // The totals count each written line once: 2 trolleys and 2 extra layers
    // for the first order, not the first line twice.
    EXPECT_EQ(first[36], u"2"_s);
    EXPECT_EQ(first[37], u"2"_s);
    EXPECT_EQ(second[36], u"1"_s);
    EXPECT_EQ(Records(u"KARBEL"_s).size(), 3u) << "a trolley per line";

    EXPECT_EQ(Fields(u"FEORD"_s, 31), QStringList{u"J"_s});
    EXPECT_TRUE(Questions().empty()) << "the buyer does not ask to join earlier orders";

    // A second run finds nothing left to convert.
    EXPECT_TRUE(Book());
    EXPECT_EQ(Records(u"ORDER"_s).size(), 3u);
    EXPECT_EQ(Records(u"ORDREG"_s).size(), 3u);
}

TEST_F(OrderConversionTest, EarlierSalesOrdersAreOfferedAndJoinedLinesKeepTheirOwnOrdersValues)
{
    // The buyer wants received orders added to existing ones.
    SetField(u"RELATIE"_s, 38, u"V"_s);
    Add(u"AFLOC"_s, {{1, u"    10"_s}, {2, u"  1"_s}, {5, QString::fromUtf8(kDeliveryEan)}, {10, u"FH    N"_s}});
    AddEarlierOrder(u"   900"_s, u"VBA   A"_s, QString());
    Intake(Message(Line(1, 10, "0800") + Line(2, 10, "1000") + Line(3, 10, "0800")));
    Review({u"G"_s, u"G"_s, u"G"_s});
    // Line 1: "Nee" to order 900, so a new order; line 2 (another time):
    // "Ja" to order 900; line 3 joins line 1's new order without a question.
    m_interaction->Get().AddAnswers({kChoiceSecond, kChoiceFirst});
    ASSERT_TRUE(Book()) << LoggedMessages().join(u"\n"_s).toStdString();

    const auto questions = Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].question.question,
              u"Wilt u de order van: Bloemenhandel Jansen toevoegen aan order: 900 zonder vertrektijd"_s);
    EXPECT_EQ(questions[0].question.caption, QString::fromUtf8(kFeEarlierOrderCaption));
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);

    const auto orders = Records(u"ORDER"_s);
    ASSERT_EQ(orders.size(), 2u) << "order 900 and one new order";
    QString made;
    for (auto order : orders)
        if (order[2] != u"900"_s)
            made = order[2];

    const auto lines = Records(u"ORDREG"_s);
    ASSERT_EQ(lines.size(), 3u);
    std::map<QString, std::vector<std::map<int, QString>>> byOrder;
    for (const auto &line : lines)
        byOrder[line.at(2)].push_back(line);
    ASSERT_EQ(byOrder[made].size(), 2u) << "lines 1 and 3";
    ASSERT_EQ(byOrder[u"900"_s].size(), 1u) << "line 2";
    // Each line carries the delivery key and auction of the order it is in,
    // also the line that joined after another order was chosen.
    for (auto line : byOrder[made]) {
        EXPECT_EQ(line[5], u"202603120800"_s);
        EXPECT_EQ(line[70], u"11"_s);
    }
    std::map<int, QString> joined = byOrder[u"900"_s][0];
    EXPECT_EQ(joined[5], u"202603120000"_s) << "order 900 has no departure time";
    EXPECT_EQ(joined[70], u"22"_s) << "order 900 goes to VBA Aalsmeer";
    EXPECT_EQ(joined[3], u"1"_s) << "the first line of order 900";
}

TEST_F(OrderConversionTest, WithTheCartSplitSwitchFullTrolleysAndTheRestBecomeTwoLines)
{
    SetField(u"PAKKET"_s, 46, u"J"_s);
    // 25 packages at 5 x 2, with a sorting characteristic and a quality.
    Intake(Message(Line(1, 25, "0800", "CCI+++S05:161:VBN'CAV+A:161:VBN'CCI+++S98:161:VBN'CAV+A1:161:VBN'")));
    Review({u"G"_s});
    ASSERT_TRUE(Book());

    const auto lines = Records(u"ORDREG"_s);
    ASSERT_EQ(lines.size(), 2u);
    std::map<int, QString> full = lines[0];
    std::map<int, QString> rest = lines[1];
    EXPECT_EQ(full[12], u"20"_s);
    EXPECT_EQ(full[13], u"1000"_s);
    EXPECT_EQ(full[39], u"2"_s);
    EXPECT_EQ(full[38], u"2"_s);
    EXPECT_EQ(rest[12], u"5"_s);
    EXPECT_EQ(rest[13], u"250"_s);
    EXPECT_EQ(rest[39], u"1"_s);
    EXPECT_EQ(rest[38], u"0"_s);
    for (auto line : lines) {
        EXPECT_EQ(line[36], u"A1"_s) << "S98 is the quality";
        EXPECT_EQ(line[20], u"2"_s) << "S98 counts among the characteristics";
    }
    QStringList sorts;
    for (auto sort : Records(u"ORDSORT"_s))
        sorts << sort[3] + u":"_s + sort[4] + u"="_s + sort[5];
    EXPECT_EQ(sorts, (QStringList{u"1:S05=A"_s, u"2:S05=A"_s})) << "no S98 record; both lines the same";
}

TEST_F(OrderConversionTest, TheCartsOfALineFollowItsLoadAndCartType)
{
    // Product 200 has no load figures.
    Add(u"PROD"_s, {{1, u"    200"_s}, {2, u"   123"_s}, {3, u"Roos Wit"_s}, {126, u"B200"_s}});
    struct Case {
        const char *name;
        int packages;
        const char *cartType;
        const char *article;
        const char *carts;
        const char *extraLayers;
        const char *largeLot;
        const char *perLayer;
    };
    const Case cases[] = {
        {"two full trolleys", 20, "001", "A100", "2", "2", "J", "5"},
        {"no load: one trolley of seven", 7, "001", "B200", "1", "0", "N", "7"},
        {"a cart type without carts", 10, "003", "A100", "0", "0", "N", ""},
        // A layer of 1500 does not fit the line's three characters: left
        // unknown rather than cut to 150.
        {"no load and more packages than a layer figure holds", 1500, "001", "B200", "1", "0", "N", ""},
    };
    QByteArray received;
    int number = 0;
    for (const Case &c : cases) {
        const QByteArray time = QByteArray::number(800 + number).rightJustified(4, '0');
        QByteArray line = Line(++number, c.packages, time.constData());
        line.replace("A100:SA", QByteArray(QByteArray(c.article) + ":SA"));
        line.replace("+001:146", QByteArray(QByteArray("+") + c.cartType + ":146"));
        received += line;
    }
    // An advised price goes before the line's second remark.
    received.replace("CUX+2:EUR:9'", "CUX+2:EUR:9'PRI+AAE:1.2'CUX+2:EUR:9'");
    Intake(Message(received));
    Review({u"G"_s, u"G"_s, u"G"_s, u"G"_s});
    ASSERT_TRUE(Book()) << LoggedMessages().join(u"\n"_s).toStdString();

    const auto lines = Records(u"ORDREG"_s);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::map<int, QString> line = lines[i];
        EXPECT_EQ(line[39], QString::fromUtf8(cases[i].carts)) << cases[i].name;
        EXPECT_EQ(line[38], QString::fromUtf8(cases[i].extraLayers)) << cases[i].name;
        EXPECT_EQ(line[35], QString::fromUtf8(cases[i].largeLot)) << cases[i].name;
        EXPECT_EQ(line[24], u"Advpr:1.200"_s) << cases[i].name;
        EXPECT_EQ(line[21], QString::fromUtf8(cases[i].perLayer)) << cases[i].name;
    }
    QStringList carts;
    for (auto cart : Records(u"KARBEL"_s))
        carts << cart[1] + u":"_s + cart[3] + u"="_s + cart[7];
    EXPECT_EQ(carts, (QStringList{u"001     1:1=10"_s, u"001     1:1=10"_s, u"001     2:1=7"_s}))
        << "two trolleys of ten, one of seven; a cart type without load figures has no cart to fill";
}

TEST_F(OrderConversionTest, AnAmountWiderThanThePriceIsBookedAndANumberThatFitsNoLineLeavesTheOrderWhole)
{
    // 300 x 50 pieces at 0.85: 12750.000 needs nine characters.
    QByteArray large = Line(1, 300, "0800");
    large.replace("PRI+INV:0.45", "PRI+INV:0.85");
    Intake(Message(large, "ORD77"), u"large.edi"_s);
    // 12345678 packages do not fit the seven characters of a line.
    Intake(Message(Line(1, 12345678, "0800"), "ORD78"), u"huge.edi"_s);
    Review({u"G"_s, u"G"_s});
    EXPECT_TRUE(Book());

    const auto lines = Records(u"ORDREG"_s);
    ASSERT_EQ(lines.size(), 1u);
    std::map<int, QString> line = lines[0];
    EXPECT_EQ(line[13], u"15000"_s);
    EXPECT_EQ(line[16], u"12750.000"_s);
    EXPECT_EQ(Records(u"ORDER"_s).size(), 1u);
    EXPECT_EQ(Fields(u"FEORD"_s, 31), (QStringList{u"J"_s, u"N"_s})) << "the refused order waits, unchanged";
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(
        u"FlorEcom-order ORD78 is niet omgezet: regel 1 heeft een aantal fust dat niet in een orderregel past"_s))
        << LoggedMessages().join(u"\n"_s).toStdString();
}

TEST_F(OrderConversionTest, AnOrderWithoutPartiesPerLineIsStampedWithoutASalesOrderAndLogged)
{
    Intake(Message(Line(1, 10, "0800")));
    Review({u"G"_s});
    SetField(u"FEORD"_s, 53, u"N"_s);
    ASSERT_TRUE(Book());
    EXPECT_TRUE(Records(u"ORDER"_s).empty());
    EXPECT_EQ(Fields(u"FEORD"_s, 31), QStringList{u"J"_s});
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"FlorEcom-order ORD77 van 8711111000001 heeft geen partijen per regel"_s))
        << LoggedMessages().join(u"\n"_s).toStdString();
}

TEST_F(OrderConversionTest, AStoppedRunKeepsTheOrdersItConvertedAndTheNextRunAddsOnlyTheRest)
{
    {
        // Stopped before it began: said, and nothing read.
        TFEOrderExporter exporter;
        bool stop = true;
        EXPECT_FALSE(exporter.Run(nullptr, nullptr, kEdiPassFlorecom, stop));
        EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(QString::fromUtf8(kFeConversionFailed)));
    }

    Intake(Message(Line(1, 10, "0800"), "ORD77"), u"first.edi"_s);
    Intake(Message(Line(1, 10, "0800"), "ORD78"), u"second.edi"_s);
    Review({u"G"_s, u"G"_s});

    // Switched off in the settings: nothing is booked.
    SetField(u"INSTEL"_s, 101, u"N"_s);
    Book();
    EXPECT_TRUE(Records(u"ORDER"_s).empty());
    EXPECT_EQ(Fields(u"FEORD"_s, 31), (QStringList{u"N"_s, u"N"_s}));
    SetField(u"INSTEL"_s, 101, u"J"_s);

    // The user stops the run after the first order.
    m_interaction.reset();
    m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
    m_interaction->Get().CancelAtStep(1);
    EXPECT_FALSE(Book());
    EXPECT_EQ(Records(u"ORDER"_s).size(), 1u);
    QStringList stamps = Fields(u"FEORD"_s, 31);
    stamps.sort();
    EXPECT_EQ(stamps, (QStringList{u"J"_s, u"N"_s})) << "the converted order is stamped at once";

    m_interaction.reset();
    m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
    EXPECT_TRUE(Book());
    EXPECT_EQ(Records(u"ORDER"_s).size(), 2u) << "only the second order is converted now";
    EXPECT_EQ(Records(u"ORDREG"_s).size(), 2u);
    EXPECT_EQ(Fields(u"FEORD"_s, 31), (QStringList{u"J"_s, u"J"_s}));

    EXPECT_TRUE(Book());
    EXPECT_EQ(Records(u"ORDER"_s).size(), 2u) << "a rerun adds nothing";
}

// A product whose load is kept only as its default (marked for both cart
// families, in packaging 566) while the buyer orders it in 565: the line
// takes the default load, 4 packages a layer and 30 layers a cart.
TEST_F(OrderConversionTest, ALineWithoutALoadInItsPackagingTakesTheProductsDefaultLoad)
{
    Add(u"PROD"_s, {{1, u"    300"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche 60"_s}, {126, u"C300"_s}});
    Add(u"PRODBEL"_s, {{1, u"    300"_s}, {2, u"566"_s}, {5, u"J"_s}, {6, u"   10"_s}, {7, u"   4"_s}, {8, u"   4"_s},
                       {9, u"  30"_s}, {10, u"  30"_s}, {11, u"J"_s}});
    QByteArray trolley = Line(1, 40, "0800");
    trolley.replace("A100:SA", "C300:SA");
    QByteArray container = Line(2, 40, "0900");
    container.replace("A100:SA", "C300:SA");
    container.replace("+001:146", "+002:146");
    Intake(Message(trolley + container));
    Review({u"G"_s, u"G"_s});
    ASSERT_TRUE(Book()) << LoggedMessages().join(u"\n"_s).toStdString();

    const auto lines = Records(u"ORDREG"_s);
    ASSERT_EQ(lines.size(), 2u);
    for (auto line : lines) {
        SCOPED_TRACE(line[3].toStdString());
        EXPECT_EQ(line[10], u"565"_s) << "the packaging ordered";
        EXPECT_EQ(line[21], u"4"_s) << "packages a layer";
        EXPECT_EQ(line[22], u"30"_s) << "layers a cart";
        EXPECT_EQ(line[39], u"1"_s) << "40 packages on one cart of 120";
        EXPECT_EQ(line[38], u"9"_s) << "10 layers, one of them the cart's own";
    }
}

// The intake stores the buyer's contact with the telephone the message
// gives; the conversion, which knows the name only, puts that contact on
// the sales order and adds no second one.
TEST_F(OrderConversionTest, TheBuyersContactOfTheIntakeIsTheContactOfTheSalesOrder)
{
    QByteArray received = Line(1, 10, "0800");
    const QByteArray buyer = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'";
    received.replace(buyer, QByteArray(buyer + "CTA+IC+:Piet Jansen'COM+0297-123456:TE'"));
    Intake(Message(received));
    Review({u"G"_s});
    const QStringList contacts = Fields(u"RLCONT"_s, 2);
    ASSERT_EQ(contacts.size(), 1) << "the intake added the buyer's contact";
    ASSERT_EQ(Fields(u"RLCONT"_s, 6), QStringList{u"0297-123456"_s});
    ASSERT_TRUE(Book()) << LoggedMessages().join(u"\n"_s).toStdString();

    EXPECT_EQ(Fields(u"RLCONT"_s, 2), contacts) << "no second contact of the same name";
    const auto orders = Records(u"ORDER"_s);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].at(10), contacts[0]);
}

// The FlorEcom pass keeps its own log beside the program, as the other
// passes keep EDI_VERW.LOG: what the responses and the conversion reported.
TEST_F(OrderConversionTest, TheFlorEcomPassWritesItsLinesToItsOwnLog)
{
    Intake(Message(Line(1, 10, "0800")));
    Review({u"G"_s});
    QFile log(plonix::os::ProgramLogDirectory() + u"/FLORECOM_VERW.LOG"_s);
    const qint64 before = log.exists() ? log.size() : 0;
    ASSERT_TRUE(Book());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "FLORECOM_VERW.LOG beside the program";
    log.seek(before);
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(u"Er wordt geen orderresponse naar de koper verstuurd omdat dit niet aanstaat "
                              u"(zie systeeminstellingen)"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Export FlorEcom Orders, Bedrijf 001"_s)) << text.toStdString();
}

}  // namespace
