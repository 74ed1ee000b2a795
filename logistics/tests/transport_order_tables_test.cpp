// The stored transport order read for its file: the carrier's settings, the
// lines in line order with the EAN codes of their parties, the crate orders
// or the products of the sales order; the status written after the send.

#include "logistics/transport_orders.h"
#include "orders/tests/order_test_support.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Builds transport order 17 of company 001, with two lines, their crate orders and a sales order,
// and checks how it is read, sent, saved, renumbered and deleted. Records takes the order through
// loading to the records of its file, while StoredLines and StoredCrates read the tables back in
// sorted order. Crate orders are tied to their line only by a key made of company, order number
// and line number. A line that changes number must therefore take its crate orders along, which
// the parameterised tests at the end check on this same data.
class TransportOrderTablesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // Each party gets an EAN code of its own, so that two parties exchanged in a record would
        // show.
        Add(u"BEDRF"_s, { { 1, u"002"_s }, { 30, u"8710000000002"_s } });
        Add(u"BEDRFLOC"_s, { { 1, u"002"_s }, { 2, u"    3"_s }, { 18, u"8710000000103"_s } });
        Add(u"AFLOC"_s, { { 1, u"    20"_s }, { 2, u"  4"_s }, { 5, u"8710000000204"_s } });
        const std::pair<int, const char *> relations[]
            = { { 10, "8710000000010" }, { 20, "8710000000020" }, { 40, "8710000000040" } };
        for (const auto &[number, ean] : relations) {
            Add(u"RELATIE"_s, { { 1, N(number, 6) }, { 22, QString::fromUtf8(ean) } });
        }
        // Relation 30 is the carrier. Its fields 80 to 83 come back in the header record of the
        // file.
        Add(u"RELATIE"_s,
            { { 1, N(30, 6) }, { 22, u"8710000000030"_s }, { 33, u"J"_s }, { 80, u"gebr"_s },
                { 81, u"pw"_s }, { 82, u"https://ws"_s }, { 83, u"to@x.nl"_s } });
        // Field 5 is the carrier, field 6 the status and field 8 the kind, which decides whether
        // crate orders or products follow the lines.
        Add(u"TROP"_s,
            { { 1, u"001"_s }, { 2, N(17, 8) }, { 5, N(30, 6) }, { 6, u"NW "_s }, { 8, u"FB "_s } });
        // Stored out of order: the file follows the line numbers.
        AddTransportLine(2, u"     8"_s);
        AddTransportLine(1, u"     7"_s);
        // The key is the company, the order number in eight characters and the line number in
        // three; then come the crate code and the quantity.
        Add(u"TROPRF"_s, { { 1, u"001      17  1"_s }, { 2, u" 612"_s }, { 3, u"    12"_s } });
        Add(u"TROPRF"_s, { { 1, u"001      17  2"_s }, { 2, u" 800"_s }, { 3, u"     3"_s } });
        // Sales order 7 has the same product on two lines, 100 and 20, and a third line of kind D
        // that must stay out of the product records. Order 8 gets no lines.
        AddLine(7, 1, { { 9, u"Rosa"_s }, { 13, u"100"_s }, { 26, u"P"_s } });
        AddLine(7, 2, { { 9, u"Rosa"_s }, { 13, u"20"_s }, { 26, u"L"_s } });
        AddLine(7, 3, { { 9, u"Vracht"_s }, { 13, u"5"_s }, { 26, u"D"_s } });
    }
    void AddTransportLine(int number, const QString &order)
    {
        Add(u"TROPR"_s,
            { { 1, u"001      17"_s }, { 2, N(number, 3) }, { 3, order }, { 5, u"002"_s },
                { 6, u"    20"_s }, { 7, u"    10"_s }, { 8, u"    40"_s }, { 9, u"    3"_s },
                { 10, u"   4"_s }, { 11, u"    30"_s }, { 12, u"01"_s }, { 14, u"  2"_s },
                { 16, u"15-12-2026"_s }, { 17, u"8:00"_s } });
    }
    void SetKind(const QString &kind)
    {
        auto t = Open(u"TROP"_s);
        // Here and in Status the first record is taken without a search, so order 17 has to be the
        // first in the table.
        t->First();
        t->SetFieldAndPost(8, kind);
    }
    QString Status()
    {
        auto t = Open(u"TROP"_s);
        t->First();
        return t->GetFieldPadded(6);
    }
};

QStringList Records(const QString &kind)
{
    TTransportOrderFileData data;
    QString status;
    EXPECT_TRUE(LoadTransportOrderFileData(u"001"_s, u"17"_s, data, &status));
    EXPECT_EQ(status, u"NW "_s);
    EXPECT_EQ(data.kind, kind);
    QString error;
    const QStringList records = TransportOrderRecords(data, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return records;
}

// Both lines have the same parties; only the crate orders or products after
// them differ.
QString LineRecord()
{
    // Absent values keep their place as empty text between two stops, so a reader can count
    // positions. The date and time of the line are joined into one value.
    return u"DTLI[stop]8710000000010[stop]8710000000002[stop]8710000000020[stop][stop]"
             "8710000000030[stop][stop][stop]8710000000040[stop]8710000000103[stop]8710000000204"
             "[stop][stop]1[stop]2[stop]0[stop]15-12-2026 8:00[stop] [stop] [stop] "_s;
}

TEST_F(TransportOrderTablesTest, CratesOrProductsFollowEachLineInLineOrder)
{
    const QString header = u"gebr[stop]pw[stop]17[stop]https://ws[stop]to@x.nl"_s;
    EXPECT_EQ(Records(u"FB "_s),
        (QStringList { header, LineRecord(), u"GDS[stop]612[stop]12"_s, LineRecord(),
            u"GDS[stop]800[stop]3"_s }));
    // Only the kind changes. The crate orders are still stored but no longer written; the two Rosa
    // lines appear as one product of 100 + 20 = 120.
    SetKind(u"VE "_s);
    // Order 8 has no lines: its record stands alone.
    EXPECT_EQ(Records(u"VE "_s),
        (QStringList { header, LineRecord(), u"GDSP[stop]0017[stop]Rosa[stop]120"_s,
            LineRecord() }));
    TTransportOrderFileData data;
    EXPECT_FALSE(LoadTransportOrderFileData(u"001"_s, u"18"_s, data, nullptr));
}

TEST_F(TransportOrderTablesTest, StatusStoredOnlyAfterTheProgramRan)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"zender"_s);
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file is enough, because the two functions below stand in for starting the program.
    file.close();
    QStringList logged;
    const auto log = [&](const QString &text, int) { logged << text; };
    const auto fails = [](const QString &, QString *error) {
        *error = u"weg"_s;
        return false;
    };
    EXPECT_FALSE(SendStoredTransportOrder(u"001"_s, u"17"_s, program, log, fails).sent);
    // After a failed start the status is untouched, so the same order can be sent again, as
    // happens next.
    EXPECT_EQ(Status(), u"NW "_s);
    const auto runs = [](const QString &, QString *) { return true; };
    EXPECT_TRUE(SendStoredTransportOrder(u"001"_s, u"17"_s, program, log, runs).sent);
    EXPECT_EQ(Status(), u"OV "_s);
    // Each attempt logs one message, and the failure carries the text that the runner put in its
    // error.
    EXPECT_EQ(logged,
        (QStringList { u"De volgende fout is opgetreden: weg"_s,
            u"De transportopdracht is verzonden naar de transporteur."_s }));
}

QStringList StoredLines()
{
    auto t = plonix::testing::OpenDataTable(u"TROPR"_s);
    QStringList lines;
    for (t->First(); !t->Eof(); t->Next()) {
        // Records with a blank key do not count as stored lines.
        if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
            lines << t->GetFieldPadded(2) + u"/"_s + t->GetFieldPadded(3);
        }
    }
    // Line numbers are padded to three characters and stand in front, so sorting the texts also
    // sorts by number.
    lines.sort();
    return lines;
}

QStringList StoredCrates()
{
    auto t = plonix::testing::OpenDataTable(u"TROPRF"_s);
    QStringList crates;
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
            crates << t->GetFieldPadded(1) + u"/"_s + t->GetFieldPadded(2).trimmed() + u"/"_s
                    + t->GetFieldPadded(3).trimmed();
        }
    }
    crates.sort();
    return crates;
}

TEST_F(TransportOrderTablesTest, LinesWithoutSupplierDroppedWithTheirCrateOrders)
{
    TTransportOrderLines lines;
    ASSERT_TRUE(LoadTransportOrderLines(u"001"_s, u"17"_s, lines));
    ASSERT_EQ(lines.rows.size(), 2u);
    // The numbers as loaded let the save tell which stored lines have since gone or moved.
    EXPECT_EQ(lines.loadedNumbers, (QStringList { u"  1"_s, u"  2"_s }));
    // The first line loses its supplier; a new row follows.
    lines.rows[0].Put(5, u"   "_s);
    TStrList added;
    added.Put(3, u"     9"_s);
    added.Put(5, u"002"_s);
    lines.rows.push_back(added);
    ASSERT_TRUE(SaveTransportOrderLines(u"001"_s, u"17"_s, lines));
    EXPECT_EQ(StoredLines(), (QStringList { u"  2/     8"_s, u"  3/     9"_s }));
    // The save also brings this list up to date, so that the same object can be saved again.
    EXPECT_EQ(lines.loadedNumbers, (QStringList { u"  2"_s, u"  3"_s }));
    // Line 1 took its crate orders along; line 2 keeps its own.
    EXPECT_EQ(StoredCrates(), QStringList { u"001      17  2/800/3"_s });

    // Takes the header, the lines and the crate orders together; the failing load below shows that
    // the header is gone.
    ASSERT_TRUE(DeleteTransportOrder(u"001"_s, u"17"_s));
    EXPECT_TRUE(StoredLines().isEmpty());
    EXPECT_TRUE(StoredCrates().isEmpty());
    TTransportOrderFileData data;
    EXPECT_FALSE(LoadTransportOrderFileData(u"001"_s, u"17"_s, data, nullptr));
}

TEST_F(TransportOrderTablesTest, CrateOrdersStoredByCodeAndRemovedWhenGone)
{
    const QString line = u"001      17  1"_s;
    TTransportCrateRows crates;
    ASSERT_TRUE(LoadTransportCrateOrders(line, crates));
    ASSERT_EQ(crates.rows.size(), 1u);
    crates.rows[0] = { u"900"_s, u"4"_s }; // 612 replaced
    crates.rows.push_back({ u"700"_s, u""_s }); // no quantity: not stored
    ASSERT_TRUE(SaveTransportCrateOrders(line, crates));
    EXPECT_EQ(StoredCrates(),
        (QStringList { u"001      17  1/900/4"_s, u"001      17  2/800/3"_s }));
    // The code is the key within a line: the same code with a new quantity changes the record and
    // adds none.
    crates.rows[0].quantity = u"6"_s;
    ASSERT_TRUE(SaveTransportCrateOrders(line, crates));
    EXPECT_EQ(StoredCrates(),
        (QStringList { u"001      17  1/900/6"_s, u"001      17  2/800/3"_s }));
}

TEST_F(TransportOrderTablesTest, NewHeaderTakesItsNumberFromTheCounterWithItsLines)
{
    // The counter decides, not the highest stored order: 17 exists, yet 1 is proposed. Asking
    // twice gives the same number, so a proposal takes nothing.
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, u"001"_s), u"1"_s);
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, u"001"_s), u"1"_s);
    struct Case {
        QString typed;
        QString number;
    };
    // The cases build on each other and must run in this order. The first takes 1, a typed 50 is
    // kept and moves the counter to 51, the third takes 51, and 52 is left for the proposal at the
    // end.
    const Case cases[] = { { u""_s, u"1"_s }, { u"50"_s, u"50"_s }, { u""_s, u"51"_s } };
    for (const Case &c : cases) {
        TStrList header;
        header.Put(2, c.typed);
        header.Put(5, u"30"_s);
        header.Put(6, u"NW "_s);
        header.Put(8, u"FB "_s);
        TTransportOrderLines lines;
        TStrList row;
        row.Put(3, u"     7"_s);
        row.Put(5, u"002"_s);
        lines.rows.push_back(row);
        ASSERT_TRUE(SaveTransportOrder(nullptr, header, true, lines));
        // The header was passed without a company; the save fills in company, number and field 4
        // in the caller's list.
        EXPECT_EQ(header.Get(1), u"001"_s);
        EXPECT_EQ(header.Get(2).trimmed(), c.number);
        EXPECT_FALSE(header.Get(4).trimmed().isEmpty());
        TTransportOrderLines stored;
        ASSERT_TRUE(LoadTransportOrderLines(u"001"_s, c.number, stored));
        // The lines were made before the number was known, so the save has to store them under the
        // number it issued.
        EXPECT_EQ(stored.loadedNumbers, QStringList { u"  1"_s }) << c.number.toStdString();
        TTransportOrderFileData data;
        EXPECT_TRUE(LoadTransportOrderFileData(u"001"_s, c.number, data, nullptr));
    }
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, u"001"_s), u"52"_s);
}

// A row inserted, removed or moved renumbers the lines below it (a line's
// number is its position); each line's crate orders stay with it, and a
// second save moves nothing.
struct TRenumberCase {
    const char *name;
    // Per row: the loaded line (1 or 2) as it was, a new row (0, order 9) or
    // a copy of a loaded line with order 9 (-1 or -2).
    std::vector<int> rows;
    QStringList lines;
    QStringList crates;
};

// GoogleTest finds this by its name and prints the case name in a failure instead of the raw
// bytes.
void PrintTo(const TRenumberCase &c, std::ostream *os) { *os << c.name; }

class TransportLineRenumberTest : public TransportOrderTablesTest,
                                  public testing::WithParamInterface<TRenumberCase> {};

TEST_P(TransportLineRenumberTest, CrateOrdersStayWithTheirLine)
{
    const TRenumberCase &c = GetParam();
    TTransportOrderLines loaded;
    ASSERT_TRUE(LoadTransportOrderLines(u"001"_s, u"17"_s, loaded));
    ASSERT_EQ(loaded.rows.size(), 2u);
    TTransportOrderLines lines;
    // Only the numbers are taken over; the rows are put together below in the order of the case.
    lines.loadedNumbers = loaded.loadedNumbers;
    for (const int row : c.rows) {
        TStrList line = loaded.rows[std::size_t(row == 0 ? 0 : std::abs(row) - 1)];
        if (row <= 0) {
            line.Put(3, u"     9"_s);
        }
        if (row == 0) {
            // Without key and line number the row counts as never stored, so it has no crate
            // orders to bring along. A copy keeps both, and the save must still leave the crate
            // orders with the original.
            line.Put(1, QString());
            line.Put(2, QString());
        }
        lines.rows.push_back(line);
    }
    ASSERT_TRUE(SaveTransportOrderLines(u"001"_s, u"17"_s, lines));
    EXPECT_EQ(StoredLines(), c.lines);
    EXPECT_EQ(StoredCrates(), c.crates);
    // Repeats the save with the same object. If its rows still carried their old numbers, the
    // crate orders would be moved a second time.
    ASSERT_TRUE(SaveTransportOrderLines(u"001"_s, u"17"_s, lines));
    EXPECT_EQ(StoredLines(), c.lines);
    EXPECT_EQ(StoredCrates(), c.crates);
}

// "Swapped" is the hardest case: each line moves to a number the other still holds, so moving
// crate orders one line at a time could mix 612 and 800. The case names become part of the test
// names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(RowsInsertedRemovedOrMoved, TransportLineRenumberTest,
    testing::Values(
        TRenumberCase { "InsertedBetween", { 1, 0, 2 },
            { u"  1/     7"_s, u"  2/     9"_s, u"  3/     8"_s },
            { u"001      17  1/612/12"_s, u"001      17  3/800/3"_s } },
        TRenumberCase { "InsertedAtTheTop", { 0, 1, 2 },
            { u"  1/     9"_s, u"  2/     7"_s, u"  3/     8"_s },
            { u"001      17  2/612/12"_s, u"001      17  3/800/3"_s } },
        TRenumberCase { "FirstRemoved", { 2 }, { u"  1/     8"_s }, { u"001      17  1/800/3"_s } },
        TRenumberCase { "Swapped", { 2, 1 }, { u"  1/     8"_s, u"  2/     7"_s },
            { u"001      17  1/800/3"_s, u"001      17  2/612/12"_s } },
        TRenumberCase { "CopiedRowHasNone", { 1, -1, 2 },
            { u"  1/     7"_s, u"  2/     9"_s, u"  3/     8"_s },
            { u"001      17  1/612/12"_s, u"001      17  3/800/3"_s } }),
    [](const testing::TestParamInfo<TRenumberCase> &info) { return std::string(info.param.name); });

} // namespace
