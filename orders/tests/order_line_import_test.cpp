// The order-line import file ORDERREGELS.TXT / .CSV.

#include "orders/order_line_import.h"
#include "orders/tests/import_test_support.h"

using namespace orders_test;

namespace {

class OrderLineImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        for (const char *code : { "K01", "K02", "P01", "P02", "P03", "S20" }) {
            Add(S("SRTKM"), { { 1, S(code) } });
        }
        Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("060") } });
        Add(S("SRTKMGW"), { { 1, S("K01") }, { 2, S("010") } });
        Add(S("PROD"),
            { { 1, N(12, 7) }, { 2, N(1111, 6) }, { 3, S("Roos") }, { 25, S("L") },
                { 31, S("ROOS") } });
        Add(S("VBNPROD"), { { 1, N(1111, 6) }, { 2, S("10101") }, { 3, S("Roos") } });
        Add(S("VBNPROD"),
            { { 1, N(1234, 6) }, { 2, S("10102") }, { 3, S("Tulp") }, { 8, S("1") },
                { 11, S("L") } });
        Add(S("FUST"), { { 1, N(575, 4) }, { 2, S("Emmer") } });
        AddOrder(101,
            { { 13, S("FH    N") }, { 14, S("KLK") }, { 21, S("20261216") }, { 24, S(" 6:00") } });
        AddOrder(102, { { 13, S("FH    N") }, { 14, S("DV ") }, { 21, S("20261216") } });
        AddOrder(103, { { 13, S("FH    N") }, { 14, S("KLK") } });
    }
    static QString Line(std::map<int, QString> fields)
    {
        const std::map<int, QString> defaults = { { 1, S("001") }, { 2, S("000101") },
            { 4, S("P") }, { 5, S("0000012") }, { 8, S("0575") }, { 9, S("0000010") },
            { 10, S("050") }, { 11, S("05") }, { 12, S("04") }, { 13, S("00") }, { 14, S("0000") },
            { 16, S("N") }, { 36, S("J") } };
        for (const auto &[field, value] : defaults) {
            fields.emplace(field, value);
        }
        return FixedLine(kOrderLineImportWidths, fields);
    }
    void Run(const QStringList &accepted = { S("001   101"), S("001   102") })
    {
        ImportOrderLinesFile(nullptr, &m_job, accepted);
    }
};

TEST_F(OrderLineImportTest, GoodBadAndRepeatedRecordsOfAFixedWidthFile)
{
    // An earlier delivery of line 1, paid and sent: the import replaces it whole.
    AddLine(101, 1, { { 26, S("P") }, { 55, S("B") }, { 57, S("V") }, { 23, S("oud") } });
    AddLine(103, 1, { { 26, S("P") }, { 12, N(4, 7) } });
    const QStringList lines = {
        Line({ { 3, S("001") }, { 13, S("02") }, { 16, S("j") }, { 18, S("00001.250") },
            { 22, S("S20") }, { 26, S("060") }, { 30, S("010") }, { 37, S("roos.jpg") },
            { 7, S("vrij") } }),
        Line({ { 3, S("002") }, { 5, S("1234") }, { 8, S("0999") }, { 22, S("S20") },
            { 26, S("070") } }),
        Line({ { 3, S("004") } }),
        Line({ { 3, S("004") }, { 13, S("03") } }),
        Line({ { 3, S("005") }, { 4, S("L") } }),
        Line({ { 2, S("102") }, { 3, S("001") }, { 13, S("01") } }),
        Line({ { 2, S("102") }, { 3, S("002") } }),
        Line({ { 2, S("102") }, { 3, S("003") }, { 4, S("L") } }),
        Line({ { 2, S("103") }, { 3, S("001") }, { 37, S("nieuw.jpg") } }),
        Line({ { 2, S("104") }, { 3, S("001") } }),
        Line({ { 2, S("101") }, { 3, S("006") }, { 9, S("") } }),
    };
    WriteImport(S("ORDERREGELS.TXT"), lines);
    Run();

    EXPECT_EQ(LineRow(101, 1,
                  { 6, 10, 12, 11, 13, 15, 16, 17, 19, 20, 35, 58, 26, 55, 57, 23, 8, 5, 41, 51 }),
        S("12|575|10|50|500|1.250|625.00|L|1|2|J|J|P||||VRIJ|202612160600|L|N"));
    EXPECT_FALSE(LineRow(101, 1, { 70 }).isEmpty()) << "the photo is registered";
    EXPECT_EQ(LineRow(101, 2, { 6, 10, 19, 81 }), S("1234|999|2|1234"))
        << "product and packaging made";
    EXPECT_EQ(Row(S("PROD"), { N(1234, 7) }, { 3 }), S("Tulp"));
    EXPECT_EQ(Row(S("FUST"), { N(999, 4) }, { 1 }), S("999"));
    EXPECT_EQ(Row(S("SRTKMGW"), { S("S20"), S("070") }, { 2 }), S("070"))
        << "a new sort value is listed";
    EXPECT_EQ(LineRow(101, 4, { 19 }), S("3")) << "carts 2, 0 and 3 start at 1, 2 and 3";
    EXPECT_EQ(LineRow(101, 3, { 1 }), S("<none>"));
    EXPECT_EQ(LineRow(101, 5, { 1 }), S("<none>"));
    EXPECT_EQ(LineRow(102, 1, { 19 }), S("1")) << "cart numbers start again in the next order";
    EXPECT_EQ(LineRow(102, 2, { 1 }), S("<none>"));
    EXPECT_EQ(LineRow(103, 1, { 12 }), S("4")) << "a line of an order not imported now is left";
    EXPECT_FALSE(LineRow(103, 1, { 70 }).isEmpty()) << "but gets its photo";
    EXPECT_EQ(
        Row(S("ORDSORT"), { OrderKey(S("001"), S("101")), N(1, 3), S("K01") }, { 5 }), S("010"));
    EXPECT_EQ(OrderRow(101, { 36 }), S("2")) << "six layers of four to a cart, once for the order";
    EXPECT_EQ(OrderRow(102, { 36 }), S("1"));

    const QString tag = S("ORDERREGELS");
    const QStringList expected = {
        ErrorLine(tag, S("Sorteringwaarde ongeldig"), lines[1]),
        ErrorLine(tag, S("Waarde regelnummer ongeldig"), lines[2]),
        ErrorLine(tag, S("Geen leverpartij toegestaan"), lines[4]),
        ErrorLine(tag, S("Volgorde monster - leverpartij"), lines[6]),
        ErrorLine(tag, S("Volgorde monster - leverpartij"), lines[7]),
        ErrorLine(tag, S("Order bestaat niet"), lines[9]),
        ErrorLine(tag, S("Niet alle verplichte velden"), lines[10]),
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_TRUE(
        Reported(S("Waarde voor Regelnummer 4 moet gelijk zijn aan 3, aangetroffen op regel 3")));
    EXPECT_TRUE(Reported(S("Sorteringswaarde 070 voor sorteringskenmerk S20 is nieuw aangemaakt, "
                           "aangetroffen op regel 2")));
    EXPECT_TRUE(Reported(S("Volgorde monster- en leverpartijen klopt niet vanaf regel 7")));
    EXPECT_TRUE(Reported(S(
        "Order met bedrijfsnummer 001 en ordernummer 104 bestaat niet, aangetroffen op regel 10")));
    EXPECT_TRUE(Reported(S("Aantal regels geimporteerd uit importbestand: 4")));
    EXPECT_TRUE(Reported(S("Aantal regels met fouten: 7")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/ORDERREGELS.TXT")));
}

TEST_F(OrderLineImportTest, ACsvFileNumbersItsLinesInTurn)
{
    const QString rest = S(",P,12,,,575,10,50,5,4,0,0,,N,,,,,,,,,,,,,,,,,,,,J");
    WriteImport(S("ORDERREGELS.CSV"),
        { S("001,101,1") + rest, S("001,101,2") + rest, S("001,101,4") + rest });
    Run();
    EXPECT_EQ(LineRow(101, 1, { 4 }), S("1"));
    EXPECT_EQ(LineRow(101, 2, { 4 }), S("2"));
    EXPECT_EQ(LineRow(101, 4, { 4, 12 }), S("3|10"));
    EXPECT_TRUE(ErrorLines().isEmpty());
    EXPECT_TRUE(Reported(S("Alle regels zijn goedgekeurd en geimporteerd")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/ORDERREGELS.CSV")));
}

TEST_F(OrderLineImportTest, TheThousandthLineOfAnOrderAndAnUnreadableLineAreRefused)
{
    // Order 103 is not imported in this pass: its lines are checked but not
    // stored, which keeps the file quick to read.
    const QString rest = S(",P,12,,,575,10,50,5,4,0,0,,N,,,,,,,,,,,,,,,,,,,,J");
    QStringList lines;
    for (int n = 1; n <= 1000; ++n) {
        lines << S("001,103,") + QString::number(n) + rest;
    }
    lines << S("001,'101,1") + rest;
    WriteImport(S("ORDERREGELS.CSV"), lines);
    Run();
    EXPECT_TRUE(Reported(
        S("Meer dan 999 regels per order is niet toegestaan, aangetroffen op regel 1000")));
    EXPECT_EQ(ErrorLines(),
        QStringList({ ErrorLine(S("ORDERREGELS"), S("Meer dan 999 regels per order"), QString()),
            ErrorLine(S("ORDERREGELS"), S("Regel onleesbaar"), QString()) }));
    EXPECT_TRUE(Reported(S("Aantal regels met fouten: 1001")));
}

TEST_F(OrderLineImportTest, WithoutTheFixedCharacteristicsTheFileStaysUnread)
{
    auto codes = Open(S("SRTKM"));
    const QString key[1] = { S("P03") };
    ASSERT_TRUE(codes->FindKeyFields(key, TKeyFields { 1, 1 }));
    codes->BlankRecord();
    codes.reset();
    WriteImport(S("ORDERREGELS.TXT"), { Line({ { 3, S("001") } }) });
    Run();
    EXPECT_TRUE(
        Reported(S("Sorteerkenmerk(en) K01, K02, P01, P02 en/of P03 bestaat/bestaan niet")));
    EXPECT_TRUE(QFile::exists(m_import + S("/ORDERREGELS.TXT")));
    EXPECT_EQ(LineRow(101, 1, { 1 }), S("<none>"));
}

} // namespace
