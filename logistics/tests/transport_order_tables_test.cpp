// The stored transport order read for its file: the carrier's settings, the
// lines in line order with the EAN codes of their parties, the crate orders
// or the products of the sales order; the status written after the send.

#include "logistics/transport_orders.h"
#include "orders/tests/order_test_support.h"

#include <QTemporaryDir>

using namespace orders_test;

namespace {

class TransportOrderTablesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("BEDRF"), { { 1, S("002") }, { 30, S("8710000000002") } });
        Add(S("BEDRFLOC"), { { 1, S("002") }, { 2, S("    3") }, { 18, S("8710000000103") } });
        Add(S("AFLOC"), { { 1, S("    20") }, { 2, S("  4") }, { 5, S("8710000000204") } });
        const std::pair<int, const char *> relations[]
            = { { 10, "8710000000010" }, { 20, "8710000000020" }, { 40, "8710000000040" } };
        for (const auto &[number, ean] : relations) {
            Add(S("RELATIE"), { { 1, N(number, 6) }, { 22, S(ean) } });
        }
        Add(S("RELATIE"),
            { { 1, N(30, 6) }, { 22, S("8710000000030") }, { 33, S("J") }, { 80, S("gebr") },
                { 81, S("pw") }, { 82, S("https://ws") }, { 83, S("to@x.nl") } });
        Add(S("TROP"),
            { { 1, S("001") }, { 2, N(17, 8) }, { 5, N(30, 6) }, { 6, S("NW ") }, { 8, S("FB ") } });
        // Stored out of order: the file follows the line numbers.
        AddTransportLine(2, S("     8"));
        AddTransportLine(1, S("     7"));
        Add(S("TROPRF"), { { 1, S("001      17  1") }, { 2, S(" 612") }, { 3, S("    12") } });
        Add(S("TROPRF"), { { 1, S("001      17  2") }, { 2, S(" 800") }, { 3, S("     3") } });
        AddLine(7, 1, { { 9, S("Rosa") }, { 13, S("100") }, { 26, S("P") } });
        AddLine(7, 2, { { 9, S("Rosa") }, { 13, S("20") }, { 26, S("L") } });
        AddLine(7, 3, { { 9, S("Vracht") }, { 13, S("5") }, { 26, S("D") } });
    }
    void AddTransportLine(int number, const QString &order)
    {
        Add(S("TROPR"),
            { { 1, S("001      17") }, { 2, N(number, 3) }, { 3, order }, { 5, S("002") },
                { 6, S("    20") }, { 7, S("    10") }, { 8, S("    40") }, { 9, S("    3") },
                { 10, S("   4") }, { 11, S("    30") }, { 12, S("01") }, { 14, S("  2") },
                { 16, S("15-12-2026") }, { 17, S("8:00") } });
    }
    void SetKind(const QString &kind)
    {
        auto t = Open(S("TROP"));
        t->First();
        t->SetFieldAndPost(8, kind);
    }
    QString Status()
    {
        auto t = Open(S("TROP"));
        t->First();
        return t->GetFieldPadded(6);
    }
};

QStringList Records(const QString &kind)
{
    TTransportOrderFileData data;
    QString status;
    EXPECT_TRUE(LoadTransportOrderFileData(S("001"), S("17"), data, &status));
    EXPECT_EQ(status, S("NW "));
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
    return S("DTLI[stop]8710000000010[stop]8710000000002[stop]8710000000020[stop][stop]"
             "8710000000030[stop][stop][stop]8710000000040[stop]8710000000103[stop]8710000000204"
             "[stop][stop]1[stop]2[stop]0[stop]15-12-2026 8:00[stop] [stop] [stop] ");
}

TEST_F(TransportOrderTablesTest, CratesOrProductsFollowEachLineInLineOrder)
{
    const QString header = S("gebr[stop]pw[stop]17[stop]https://ws[stop]to@x.nl");
    EXPECT_EQ(Records(S("FB ")),
        (QStringList { header, LineRecord(), S("GDS[stop]612[stop]12"), LineRecord(),
            S("GDS[stop]800[stop]3") }));
    SetKind(S("VE "));
    // Order 8 has no lines: its record stands alone.
    EXPECT_EQ(Records(S("VE ")),
        (QStringList { header, LineRecord(), S("GDSP[stop]0017[stop]Rosa[stop]120"),
            LineRecord() }));
    TTransportOrderFileData data;
    EXPECT_FALSE(LoadTransportOrderFileData(S("001"), S("18"), data, nullptr));
}

TEST_F(TransportOrderTablesTest, StatusStoredOnlyAfterTheProgramRan)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(S("zender"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList logged;
    const auto log = [&](const QString &text, int) { logged << text; };
    const auto fails = [](const QString &, QString *error) {
        *error = S("weg");
        return false;
    };
    EXPECT_FALSE(SendStoredTransportOrder(S("001"), S("17"), program, log, fails).sent);
    EXPECT_EQ(Status(), S("NW "));
    const auto runs = [](const QString &, QString *) { return true; };
    EXPECT_TRUE(SendStoredTransportOrder(S("001"), S("17"), program, log, runs).sent);
    EXPECT_EQ(Status(), S("OV "));
    EXPECT_EQ(logged,
        (QStringList { S("De volgende fout is opgetreden: weg"),
            S("De transportopdracht is verzonden naar de transporteur.") }));
}

QStringList StoredLines()
{
    auto t = plonix::testing::OpenDataTable(S("TROPR"));
    QStringList lines;
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
            lines << t->GetFieldPadded(2) + S("/") + t->GetFieldPadded(3);
        }
    }
    lines.sort();
    return lines;
}

QStringList StoredCrates()
{
    auto t = plonix::testing::OpenDataTable(S("TROPRF"));
    QStringList crates;
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->GetFieldPadded(1).trimmed().isEmpty()) {
            crates << t->GetFieldPadded(1) + S("/") + t->GetFieldPadded(2).trimmed() + S("/")
                    + t->GetFieldPadded(3).trimmed();
        }
    }
    crates.sort();
    return crates;
}

TEST_F(TransportOrderTablesTest, LinesWithoutSupplierDroppedWithTheirCrateOrders)
{
    TTransportOrderLines lines;
    ASSERT_TRUE(LoadTransportOrderLines(S("001"), S("17"), lines));
    ASSERT_EQ(lines.rows.size(), 2u);
    EXPECT_EQ(lines.loadedNumbers, (QStringList { S("  1"), S("  2") }));
    // The first line loses its supplier; a new row follows.
    lines.rows[0].Put(5, S("   "));
    TStrList added;
    added.Put(3, S("     9"));
    added.Put(5, S("002"));
    lines.rows.push_back(added);
    ASSERT_TRUE(SaveTransportOrderLines(S("001"), S("17"), lines));
    EXPECT_EQ(StoredLines(), (QStringList { S("  2/     8"), S("  3/     9") }));
    EXPECT_EQ(lines.loadedNumbers, (QStringList { S("  2"), S("  3") }));
    // Line 1 took its crate orders along; line 2 keeps its own.
    EXPECT_EQ(StoredCrates(), QStringList { S("001      17  2/800/3") });

    ASSERT_TRUE(DeleteTransportOrder(S("001"), S("17")));
    EXPECT_TRUE(StoredLines().isEmpty());
    EXPECT_TRUE(StoredCrates().isEmpty());
    TTransportOrderFileData data;
    EXPECT_FALSE(LoadTransportOrderFileData(S("001"), S("17"), data, nullptr));
}

TEST_F(TransportOrderTablesTest, CrateOrdersStoredByCodeAndRemovedWhenGone)
{
    const QString line = S("001      17  1");
    TTransportCrateRows crates;
    ASSERT_TRUE(LoadTransportCrateOrders(line, crates));
    ASSERT_EQ(crates.rows.size(), 1u);
    crates.rows[0] = { S("900"), S("4") }; // 612 replaced
    crates.rows.push_back({ S("700"), S("") }); // no quantity: not stored
    ASSERT_TRUE(SaveTransportCrateOrders(line, crates));
    EXPECT_EQ(StoredCrates(),
        (QStringList { S("001      17  1/900/4"), S("001      17  2/800/3") }));
    crates.rows[0].quantity = S("6");
    ASSERT_TRUE(SaveTransportCrateOrders(line, crates));
    EXPECT_EQ(StoredCrates(),
        (QStringList { S("001      17  1/900/6"), S("001      17  2/800/3") }));
}

TEST_F(TransportOrderTablesTest, NewHeaderTakesItsNumberFromTheCounterWithItsLines)
{
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, S("001")), S("1"));
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, S("001")), S("1"));
    struct Case {
        QString typed;
        QString number;
    };
    const Case cases[] = { { S(""), S("1") }, { S("50"), S("50") }, { S(""), S("51") } };
    for (const Case &c : cases) {
        TStrList header;
        header.Put(2, c.typed);
        header.Put(5, S("30"));
        header.Put(6, S("NW "));
        header.Put(8, S("FB "));
        TTransportOrderLines lines;
        TStrList row;
        row.Put(3, S("     7"));
        row.Put(5, S("002"));
        lines.rows.push_back(row);
        ASSERT_TRUE(SaveTransportOrder(nullptr, header, true, lines));
        EXPECT_EQ(header.Get(1), S("001"));
        EXPECT_EQ(header.Get(2).trimmed(), c.number);
        EXPECT_FALSE(header.Get(4).trimmed().isEmpty());
        TTransportOrderLines stored;
        ASSERT_TRUE(LoadTransportOrderLines(S("001"), c.number, stored));
        EXPECT_EQ(stored.loadedNumbers, QStringList { S("  1") }) << c.number.toStdString();
        TTransportOrderFileData data;
        EXPECT_TRUE(LoadTransportOrderFileData(S("001"), c.number, data, nullptr));
    }
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, S("001")), S("52"));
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

void PrintTo(const TRenumberCase &c, std::ostream *os) { *os << c.name; }

class TransportLineRenumberTest : public TransportOrderTablesTest,
                                  public testing::WithParamInterface<TRenumberCase> {};

TEST_P(TransportLineRenumberTest, CrateOrdersStayWithTheirLine)
{
    const TRenumberCase &c = GetParam();
    TTransportOrderLines loaded;
    ASSERT_TRUE(LoadTransportOrderLines(S("001"), S("17"), loaded));
    ASSERT_EQ(loaded.rows.size(), 2u);
    TTransportOrderLines lines;
    lines.loadedNumbers = loaded.loadedNumbers;
    for (const int row : c.rows) {
        TStrList line = loaded.rows[std::size_t(row == 0 ? 0 : std::abs(row) - 1)];
        if (row <= 0) {
            line.Put(3, S("     9"));
        }
        if (row == 0) {
            line.Put(1, QString());
            line.Put(2, QString());
        }
        lines.rows.push_back(line);
    }
    ASSERT_TRUE(SaveTransportOrderLines(S("001"), S("17"), lines));
    EXPECT_EQ(StoredLines(), c.lines);
    EXPECT_EQ(StoredCrates(), c.crates);
    ASSERT_TRUE(SaveTransportOrderLines(S("001"), S("17"), lines));
    EXPECT_EQ(StoredLines(), c.lines);
    EXPECT_EQ(StoredCrates(), c.crates);
}

INSTANTIATE_TEST_SUITE_P(RowsInsertedRemovedOrMoved, TransportLineRenumberTest,
    testing::Values(
        TRenumberCase { "InsertedBetween", { 1, 0, 2 },
            { S("  1/     7"), S("  2/     9"), S("  3/     8") },
            { S("001      17  1/612/12"), S("001      17  3/800/3") } },
        TRenumberCase { "InsertedAtTheTop", { 0, 1, 2 },
            { S("  1/     9"), S("  2/     7"), S("  3/     8") },
            { S("001      17  2/612/12"), S("001      17  3/800/3") } },
        TRenumberCase { "FirstRemoved", { 2 }, { S("  1/     8") }, { S("001      17  1/800/3") } },
        TRenumberCase { "Swapped", { 2, 1 }, { S("  1/     8"), S("  2/     7") },
            { S("001      17  1/800/3"), S("001      17  2/612/12") } },
        TRenumberCase { "CopiedRowHasNone", { 1, -1, 2 },
            { S("  1/     7"), S("  2/     9"), S("  3/     8") },
            { S("001      17  1/612/12"), S("001      17  3/800/3") } }),
    [](const testing::TestParamInfo<TRenumberCase> &info) { return std::string(info.param.name); });

} // namespace
