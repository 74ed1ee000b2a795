// The order-line import file ORDERREGELS.TXT / .CSV.

#include "orders/order_line_import.h"
#include "orders/tests/import_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Runs the order-line import on small files against seeded tables and compares what it stored,
// refused and reported. SetUp puts in the sort codes, products, packaging and orders that records
// refer to; a test adds stored lines where it needs them, writes its records to the import
// directory and calls Run. The outcome is then read back from the tables, the error lines and the
// messages. Seeding has to come before Run, because the import looks these records up, and a
// handle left in edit mode holds its record against the import.
class OrderLineImportTest : public ImportTest {
protected:
    // The seed has gaps that the tests rely on: VBN code 1234 has no PROD record and packaging 999
    // no FUST record, so their creation can be observed, and S20 lists 060 but not 070.
    void SetUp() override
    {
        ImportTest::SetUp();
        for (const char *code : { "K01", "K02", "P01", "P02", "P03", "S20" }) {
            Add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) } });
        }
        Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
        Add(u"SRTKMGW"_s, { { 1, u"K01"_s }, { 2, u"010"_s } });
        Add(u"PROD"_s,
            { { 1, N(12, 7) }, { 2, N(1111, 6) }, { 3, u"Roos"_s }, { 25, u"L"_s },
                { 31, u"ROOS"_s } });
        Add(u"VBNPROD"_s, { { 1, N(1111, 6) }, { 2, u"10101"_s }, { 3, u"Roos"_s } });
        Add(u"VBNPROD"_s,
            { { 1, N(1234, 6) }, { 2, u"10102"_s }, { 3, u"Tulp"_s }, { 8, u"1"_s },
                { 11, u"L"_s } });
        Add(u"FUST"_s, { { 1, N(575, 4) }, { 2, u"Emmer"_s } });
        AddOrder(101,
            { { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 21, u"20261216"_s }, { 24, u" 6:00"_s } });
        AddOrder(102, { { 13, u"FH    N"_s }, { 14, u"DV "_s }, { 21, u"20261216"_s } });
        AddOrder(103, { { 13, u"FH    N"_s }, { 14, u"KLK"_s } });
    }
    // Unchanged, the record is for order 101, product 12, ten units of 50 in packaging 575. The
    // line number, field 3, has no default, so the caller passes it.
    static QString Line(std::map<int, QString> fields)
    {
        const std::map<int, QString> defaults = { { 1, u"001"_s }, { 2, u"000101"_s },
            { 4, u"P"_s }, { 5, u"0000012"_s }, { 8, u"0575"_s }, { 9, u"0000010"_s },
            { 10, u"050"_s }, { 11, u"05"_s }, { 12, u"04"_s }, { 13, u"00"_s }, { 14, u"0000"_s },
            { 16, u"N"_s }, { 36, u"J"_s } };
        // emplace skips a field number that is already present, so the caller's value wins, even
        // an empty one: { 9, "" } gives a record without its mandatory quantity instead of the
        // default 10.
        for (const auto &[field, value] : defaults) {
            fields.emplace(field, value);
        }
        return FixedLine(kOrderLineImportWidths, fields);
    }
    // Order 103 exists but is not in the default list, so its lines are checked without being
    // imported. A key is the company number followed by the order number right-aligned in six
    // positions.
    void Run(const QStringList &accepted = { u"001   101"_s, u"001   102"_s })
    {
        ImportOrderLinesFile(nullptr, &m_job, accepted);
    }
    // Fields of a table's record as the table holds them, "|" between.
    QString Raw(const QString &table, const QStringList &key, std::initializer_list<int> fields)
    {
        auto t = Open(table);
        TKeyFields keyFields = t->KeyMap();
        // Element 0 of a TKeyFields is the number of key fields in use and the rest are their
        // field numbers. Cutting the table's own map to the values given allows a search on the
        // leading part of the key.
        keyFields.resize(std::size_t(key.size()) + 1);
        keyFields[0] = std::uint16_t(key.size());
        std::vector<QString> values(key.begin(), key.end());
        if (!t->FindKeyFields(values, keyFields)) {
            // A marker instead of an empty string keeps a line that was not stored apart from a
            // stored line whose fields are blank.
            return u"<none>"_s;
        }
        QStringList parts;
        for (int f : fields) {
            parts << t->GetFieldPadded(f);
        }
        return parts.join(QLatin1Char('|'));
    }
    QString RawLine(int order, int line, std::initializer_list<int> fields)
    {
        return Raw(u"ORDREG"_s, { OrderKey(u"001"_s, QString::number(order)), N(line, 3) }, fields);
    }
    // The ORDSORT records of a line as "code=value", in key order.
    QStringList Sorts(int order, int line)
    {
        auto t = Open(u"ORDSORT"_s);
        t->SetIndexNr(1);
        const QString key[2] = { OrderKey(u"001"_s, QString::number(order)), N(line, 3) };
        QStringList found;
        // The result of the search is not tested: the loop compares both key fields before it
        // takes a record, so a line without characteristics gives an empty list.
        t->FindKeyFields(key, TKeyFields { 2, 1, 3 });
        for (; !t->Eof() && t->GetFieldPadded(1) == key[0] && t->GetFieldPadded(3) == key[1]; t->Next()) {
            found << t->GetFieldPadded(4) + u"="_s + t->GetFieldPadded(5);
        }
        return found;
    }
};

TEST_F(OrderLineImportTest, GoodBadAndRepeatedRecordsOfAFixedWidthFile)
{
    // An earlier delivery of line 1, paid and sent: the import replaces it whole.
    AddLine(101, 1, { { 26, u"P"_s }, { 55, u"B"_s }, { 57, u"V"_s }, { 23, u"oud"_s } });
    AddLine(103, 1, { { 26, u"P"_s }, { 12, N(4, 7) } });
    // The third and fourth records both carry number 004. The third is refused because 3 is
    // expected there, but the count moves on, so the fourth matches the expected 4 and is stored.
    const QStringList lines = {
        Line({ { 3, u"001"_s }, { 13, u"02"_s }, { 16, u"j"_s }, { 18, u"00001.250"_s },
            { 22, u"S20"_s }, { 26, u"060"_s }, { 30, u"010"_s }, { 37, u"roos.jpg"_s },
            { 7, u"vrij"_s } }),
        Line({ { 3, u"002"_s }, { 5, u"1234"_s }, { 8, u"0999"_s }, { 22, u"S20"_s },
            { 26, u"070"_s } }),
        Line({ { 3, u"004"_s } }),
        Line({ { 3, u"004"_s }, { 13, u"03"_s } }),
        Line({ { 3, u"005"_s }, { 4, u"L"_s } }),
        Line({ { 2, u"102"_s }, { 3, u"001"_s }, { 13, u"01"_s } }),
        Line({ { 2, u"102"_s }, { 3, u"002"_s } }),
        Line({ { 2, u"102"_s }, { 3, u"003"_s }, { 4, u"L"_s } }),
        Line({ { 2, u"103"_s }, { 3, u"001"_s }, { 37, u"nieuw.jpg"_s } }),
        Line({ { 2, u"104"_s }, { 3, u"001"_s } }),
        Line({ { 2, u"101"_s }, { 3, u"006"_s }, { 9, u""_s } }),
    };
    WriteImport(u"ORDERREGELS.TXT"_s, lines);
    Run();

    // Ten units of 50 make 500 pieces, and 500 at 1.250 make 625.00. The order's date and its time
    // 6:00 become 202612160600, with the hour zero-filled. Fields 55, 57 and 23 are blank again,
    // which shows that nothing of the earlier line survives.
    EXPECT_EQ(RawLine(101, 1,
                  { 6, 10, 12, 11, 13, 15, 16, 17, 19, 20, 35, 58, 26, 55, 57, 23, 8, 5, 41, 51 }),
        u"      12| 575|     10|  50|     500|   1.250|    625.00|L|1     | 2|J|J|P| | |"_s
            + QString(40, u' ') + u"|VRIJ         |202612160600|L|N"_s);
    EXPECT_FALSE(LineRow(101, 1, { 70 }).isEmpty()) << "the photo is registered";
    EXPECT_EQ(RawLine(101, 2, { 6, 10, 19 }), u"    1234| 999|2     "_s)
        << "product and packaging made";
    EXPECT_EQ(LineRow(101, 2, { 81 }), u"1234"_s);
    EXPECT_EQ(Row(u"PROD"_s, { N(1234, 7) }, { 3 }), u"Tulp"_s);
    EXPECT_EQ(Row(u"FUST"_s, { N(999, 4) }, { 1 }), u"999"_s);
    // The unlisted 070 is added to S20 and the line is stored, yet the record still counts as one
    // with an error and appears in the error lines below.
    EXPECT_EQ(Row(u"SRTKMGW"_s, { u"S20"_s, u"070"_s }, { 2 }), u"070"_s)
        << "a new sort value is listed";
    EXPECT_EQ(RawLine(101, 4, { 19 }), u"3     "_s) << "carts 2, 0 and 3 start at 1, 2 and 3";
    EXPECT_EQ(LineRow(101, 3, { 1 }), u"<none>"_s);
    EXPECT_EQ(LineRow(101, 5, { 1 }), u"<none>"_s);
    EXPECT_EQ(RawLine(102, 1, { 19 }), u"1     "_s) << "cart numbers start again in the next order";
    // In order 102 a second P record breaks the sequence, and the L record after it is refused
    // too. The message names record 7 as the point where it starts, while both records get an
    // error line.
    EXPECT_EQ(LineRow(102, 2, { 1 }), u"<none>"_s);
    EXPECT_EQ(RawLine(103, 1, { 12 }), u"      4"_s) << "a line of an order not imported now is left";
    EXPECT_FALSE(LineRow(103, 1, { 70 }).isEmpty()) << "but gets its photo";
    EXPECT_EQ(Sorts(101, 1), (QStringList { u"K01=010"_s, u"S20=060"_s }));
    EXPECT_EQ(OrderRow(101, { 36 }), u"2"_s) << "six layers of four to a cart, once for the order";
    EXPECT_EQ(OrderRow(102, { 36 }), u"1"_s);

    const QString tag = u"ORDERREGELS"_s;
    const QStringList expected = {
        ErrorLine(tag, u"Sorteringwaarde ongeldig"_s, lines[1]),
        ErrorLine(tag, u"Waarde regelnummer ongeldig"_s, lines[2]),
        ErrorLine(tag, u"Geen leverpartij toegestaan"_s, lines[4]),
        ErrorLine(tag, u"Volgorde monster - leverpartij"_s, lines[6]),
        ErrorLine(tag, u"Volgorde monster - leverpartij"_s, lines[7]),
        ErrorLine(tag, u"Order bestaat niet"_s, lines[9]),
        ErrorLine(tag, u"Niet alle verplichte velden"_s, lines[10]),
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_TRUE(
        Reported(u"Waarde voor Regelnummer 4 moet gelijk zijn aan 3, aangetroffen op regel 3"_s));
    EXPECT_TRUE(Reported(u"Sorteringswaarde 070 voor sorteringskenmerk S20 is nieuw aangemaakt, "
                           "aangetroffen op regel 2"_s));
    EXPECT_TRUE(Reported(u"Volgorde monster- en leverpartijen klopt niet vanaf regel 7"_s));
    EXPECT_TRUE(Reported(u"Order met bedrijfsnummer 001 en ordernummer 104 bestaat niet, aangetroffen op regel 10"_s));
    // Of the eleven records seven have an error line, which leaves records 1, 4, 6 and 9. Record 9
    // counts as imported although it only brought a photo to order 103.
    EXPECT_TRUE(Reported(u"Aantal regels geimporteerd uit importbestand: 4"_s));
    EXPECT_TRUE(Reported(u"Aantal regels met fouten: 7"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/ORDERREGELS.TXT"_s));
}

// The product number right-aligned in ORPRD's width (8), the start cart of
// the file followed by the running cart numbers, ORAOZ 0 and, without an
// auction-group rule for the product, a blank group whatever the file said.
TEST_F(OrderLineImportTest, ProductStartCartCountAndGroupAreStoredInTheirFieldsForm)
{
    Add(u"VEILGRP"_s, { { 1, u"FH"_s }, { 5, u"N"_s }, { 2, u"G1"_s } });
    WriteImport(u"ORDERREGELS.TXT"_s,
        { Line({ { 3, u"001"_s }, { 5, u"00000012"_s }, { 13, u"01"_s }, { 15, u"000007"_s },
              { 20, u"G1"_s } }),
            Line({ { 3, u"002"_s }, { 13, u"01"_s } }), Line({ { 3, u"003"_s }, { 13, u"02"_s } }) });
    Run();
    EXPECT_TRUE(ErrorLines().isEmpty()) << ErrorLines().join(u'\n').toStdString();
    // Carts: 7 as given; then the order's cart sum less the line's own plus
    // one: 2 - 1 + 1 and 4 - 2 + 1.
    EXPECT_EQ(RawLine(101, 1, { 6, 19, 39, 28, 34 }), u"      12|7     |  1| 0|   "_s);
    EXPECT_EQ(RawLine(101, 2, { 6, 19, 39, 28, 34 }), u"      12|2     |  1| 0|   "_s);
    EXPECT_EQ(RawLine(101, 3, { 19, 39 }), u"3     |  2"_s);
}

// A line that cannot be written (another workstation holds it) is refused;
// the line keeps its stored characteristics, gets none of the file's, and
// its carts do not count for the lines after it.
TEST_F(OrderLineImportTest, ALineThatCannotBeWrittenLeavesNoSortsOrCartsBehind)
{
    AddLine(101, 2, { { 6, u"      12"_s }, { 39, u"  3"_s } });
    Add(u"ORDSORT"_s,
        { { 1, OrderKey(u"001"_s, u"101"_s) }, { 2, N(101, 6) }, { 3, N(2, 3) }, { 4, u"S20"_s },
            { 5, u"060"_s } });
    const QStringList lines = { Line({ { 3, u"001"_s }, { 13, u"02"_s } }),
        Line({ { 3, u"002"_s }, { 13, u"03"_s }, { 30, u"010"_s } }), Line({ { 3, u"003"_s }, { 13, u"01"_s } }) };
    WriteImport(u"ORDERREGELS.TXT"_s, lines);
    auto held = Open(u"ORDREG"_s);
    held->SetIndexNr(1);
    const QString key[2] = { OrderKey(u"001"_s, u"101"_s), N(2, 3) };
    ASSERT_TRUE(held->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
    held->Edit();
    Run();
    held->Cancel();
    held.reset();

    EXPECT_EQ(RawLine(101, 2, { 19, 39 }), u"      |  3"_s) << "the stored line is as it was";
    EXPECT_EQ(Sorts(101, 2), QStringList { u"S20=060"_s });
    // If the three refused carts counted, the sum would be 6 and this line would start at 6
    // instead of 3.
    EXPECT_EQ(RawLine(101, 3, { 19 }), u"3     "_s) << "after the first line's carts 1 and 2";
    EXPECT_EQ(ErrorLines(), QStringList { ErrorLine(u"ORDERREGELS"_s, u"Regel niet opgeslagen"_s, lines[1]) });
}

// A line of an order that this pass did not import takes only the file's
// photo, and a blank photo field leaves it without one.
TEST_F(OrderLineImportTest, ALineOfAnOrderNotImportedNowTakesTheFilesPhotoAlsoNone)
{
    AddLine(103, 1, { { 26, u"P"_s }, { 70, u"           17"_s }, { 12, N(4, 7) } });
    WriteImport(u"ORDERREGELS.TXT"_s, { Line({ { 2, u"103"_s }, { 3, u"001"_s } }) });
    Run();
    // Photo number 17 gives way to thirteen blanks, the width of the field, while the quantity
    // stays 4 against the 10 in the file.
    EXPECT_EQ(RawLine(103, 1, { 70, 12 }), QString(13, u' ') + u"|      4"_s);
}

TEST_F(OrderLineImportTest, ACsvFileNumbersItsLinesInTurn)
{
    // Columns 4 to 36 with the same values as the defaults of Line, but without their leading
    // zeros.
    const QString rest = u",P,12,,,575,10,50,5,4,0,0,,N,,,,,,,,,,,,,,,,,,,,J"_s;
    WriteImport(u"ORDERREGELS.CSV"_s,
        { u"001,101,1"_s + rest, u"001,101,2"_s + rest, u"001,101,4"_s + rest });
    Run();
    EXPECT_EQ(RawLine(101, 1, { 4, 6 }), u"  1|      12"_s);
    EXPECT_EQ(RawLine(101, 2, { 4 }), u"  2"_s);
    // The line keeps its own number 4 in the key, while field 4 gets its turn in the order, 3. A
    // gap that a fixed-width file is refused for is accepted here.
    EXPECT_EQ(RawLine(101, 4, { 4, 12 }), u"  3|     10"_s);
    EXPECT_TRUE(ErrorLines().isEmpty());
    EXPECT_TRUE(Reported(u"Alle regels zijn goedgekeurd en geimporteerd"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/ORDERREGELS.CSV"_s));
}

TEST_F(OrderLineImportTest, TheThousandthLineOfAnOrderAndAnUnreadableLineAreRefused)
{
    // Order 103 is not imported in this pass: its lines are checked but not
    // stored, which keeps the file quick to read.
    const QString rest = u",P,12,,,575,10,50,5,4,0,0,,N,,,,,,,,,,,,,,,,,,,,J"_s;
    QStringList lines;
    for (int n = 1; n <= 1000; ++n) {
        lines << u"001,103,"_s + QString::number(n) + rest;
    }
    // The apostrophe before 101 has no partner, which makes the record unreadable.
    lines << u"001,'101,1"_s + rest;
    WriteImport(u"ORDERREGELS.CSV"_s, lines);
    Run();
    EXPECT_TRUE(Reported(
        u"Meer dan 999 regels per order is niet toegestaan, aangetroffen op regel 1000"_s));
    EXPECT_EQ(ErrorLines(),
        QStringList({ ErrorLine(u"ORDERREGELS"_s, u"Meer dan 999 regels per order"_s, QString()),
            ErrorLine(u"ORDERREGELS"_s, u"Regel onleesbaar"_s, QString()) }));
    // The count covers the file's 1001 records, although just two of them have an error line.
    EXPECT_TRUE(Reported(u"Aantal regels met fouten: 1001"_s));
}

TEST_F(OrderLineImportTest, WithoutTheFixedCharacteristicsTheFileStaysUnread)
{
    auto codes = Open(u"SRTKM"_s);
    const QString key[1] = { u"P03"_s };
    ASSERT_TRUE(codes->FindKeyFields(key, TKeyFields { 1, 1 }));
    // Blanking the record takes P03 out of the lookup while the other four fixed codes remain. One
    // absent code is enough to stop the import, and the message still names the five together.
    codes->BlankRecord();
    codes.reset();
    WriteImport(u"ORDERREGELS.TXT"_s, { Line({ { 3, u"001"_s } }) });
    Run();
    EXPECT_TRUE(
        Reported(u"Sorteerkenmerk(en) K01, K02, P01, P02 en/of P03 bestaat/bestaan niet"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/ORDERREGELS.TXT"_s));
    EXPECT_EQ(LineRow(101, 1, { 1 }), u"<none>"_s);
}

} // namespace
