// The registration of delivery-note lines: splitting an overbid lot, the
// balance of a split pair and the save of the rows into ORDREG.

#include "orders/order_registration.h"
#include "orders/order_line_sorts.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;
using namespace order_registration;
namespace lf = order_line_fields;

namespace {

class OrderRegistrationTest : public OrdersTest {
protected:
    // Line 1 of order 7: 10 packages of 20 pieces at 0.150 on delivery note 4711.
    TRegistrationRow LoadedRow(int line = 1)
    {
        TRegistrationRow row;
        row.orderKey = OrderKey(S("001"), S("7"));
        row.orderNumber = N(7, 6);
        row.lineNumber = N(line, 3);
        row.letterNumber = S("4711");
        row.letterVersion = S("1");
        row.paymentStatus = S(" ");
        row.unitsPerPackage = S("20");
        row.packages = S("10");
        row.totalUnits = S("200");
        row.unitPrice = S("0.150");
        row.packaging = S("575");
        row.layers = S("2");
        row.carts = S("1");
        row.loadedPackages = row.packages;
        row.sortCodes = QStringList { S("S20"), S("P01") };
        row.sortValues = QStringList { S("060"), S("  ") };
        return row;
    }
    void AddStoredLine(int line, const char *sequence)
    {
        AddLine(7, line,
            { { lf::kKind, S("P") }, { lf::kDescription, S("Rozen") }, { lf::kPackages, S("10") },
                { lf::kUnitsPerPackage, S("20") }, { lf::kTotalUnits, S("200") },
                { lf::kLayers, S("2") }, { lf::kLetterNumber, S("4711") },
                { lf::kPaymentStatus, S("G") }, { lf::kSequence, S(sequence) } });
    }
};

TEST_F(OrderRegistrationTest, TheListShowsTheUnpaidLotsOfTheSelection)
{
    namespace of = order_fields;
    const auto order = [this](int number, const char *method, const char *date,
                           std::map<int, QString> extra = {}) {
        extra[of::kSalesMethod] = S(method);
        extra[of::kAuctionDateYmd] = S(date);
        AddOrder(number, extra);
    };
    const auto line = [this](int orderNumber, int number, const char *kind, const char *letter,
                          const char *status = " ") {
        AddLine(orderNumber, number,
            { { lf::kKind, S(kind) }, { lf::kLetterNumber, S(letter) },
                { lf::kPaymentStatus, S(status) }, { lf::kPackages, S("5") } });
    };
    order(1, "KLK", "20261210");
    line(1, 1, "P", "100");
    line(1, 2, "P", "110", "B");
    line(1, 3, "P", "   ");
    line(1, 4, "D", "120");
    line(1, 5, "L", "050");
    line(1, 6, "P", "130", "G");
    order(2, "BEM", "20261209");
    line(2, 1, "P", "200");
    order(3, "FAC", "20261201");
    line(3, 1, "P", "300");
    order(4, "KLK", "20261211");
    line(4, 1, "P", "400");
    order(5, "KLK", "20261208", { { of::kIsTemplate, S("J") } });
    line(5, 1, "P", "500");
    order(6, "KLK", "20261207", { { of::kIsForecast, S("J") } });
    line(6, 1, "P", "600");
    Add(S("ORDSORT"),
        { { 1, OrderKey(S("001"), S("1")) }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 4, S("P01") },
            { 5, S("7") } });

    struct Case {
        const char *walk;
        const char *method;
        QStringList rows; // order/line as shown
    };
    const std::vector<Case> cases = {
        { "D", "AVV", { S("2/1"), S("1/5"), S("1/1") } },
        { "D", "KLK", { S("1/5"), S("1/1") } },
        { "O", "AVV", { S("1/5"), S("1/1"), S("2/1"), S("5/1"), S("6/1") } },
        { "A", "KLK", { S("1/5"), S("1/1"), S("5/1"), S("6/1") } },
        { "A", "FAC", {} },
        { "X", "AVV", {} },
    };
    auto orders = Open(S("ORDER"));
    auto lines = Open(S("ORDREG"));
    auto sorts = Open(S("ORDSORT"));
    TRegistrationTables tables { orders.get(), lines.get(), sorts.get() };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.walk) + " " + c.method);
        const auto rows = LoadRegistrationRows(
            tables, { S("001"), QDate(2026, 12, 10), S(c.walk), S(c.method) });
        QStringList shown;
        for (const TRegistrationRow &row : rows) {
            shown << row.orderNumber.trimmed() + S("/") + row.lineNumber.trimmed();
            EXPECT_EQ(row.mark, S("Z"));
            EXPECT_EQ(row.loadedPackages.trimmed(), S("5"));
            if (row.orderNumber.trimmed() == S("1") && row.lineNumber.trimmed() == S("1")) {
                ASSERT_EQ(row.sortCodes.size(), 9);
                EXPECT_EQ(row.sortCodes[4], S("P01"));
                EXPECT_EQ(row.sortValues[4].trimmed(), S("7"));
            }
        }
        EXPECT_EQ(shown, c.rows);
    }
}

TEST_F(OrderRegistrationTest, ASplitNeedsALotAndAFreeLineNumber)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    auto lines = Open(S("ORDREG"));
    QString message;

    std::vector<TRegistrationRow> rows { LoadedRow() };
    rows[0].letterNumber = S("    ");
    EXPECT_FALSE(SplitRegistrationRow(*lines, rows, 0, &message));
    EXPECT_EQ(message, NoLotToSplitText());
    EXPECT_EQ(rows.size(), 1u);

    rows[0].letterNumber = S("4711");
    ASSERT_TRUE(SplitRegistrationRow(*lines, rows, 0, &message));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mark, S("R"));
    EXPECT_EQ(rows[1].mark, S("R"));
    EXPECT_TRUE(rows[1].lineNumber.isEmpty());
    EXPECT_EQ(rows[1].sourceLineNumber, N(1, 3));
    EXPECT_TRUE(rows[1].packages.isEmpty() && rows[1].totalUnits.isEmpty());
    EXPECT_TRUE(rows[1].letterNumber.isEmpty() && rows[1].letterVersion.isEmpty());
    EXPECT_EQ(rows[1].unitsPerPackage, S("20"));

    // Line 999 is the last number the field holds; a split line waiting in
    // the list counts as taken.
    AddStoredLine(998, "6");
    message.clear();
    EXPECT_FALSE(SplitRegistrationRow(*lines, rows, 0, &message));
    EXPECT_EQ(message, NoLineNumberLeftText());
    EXPECT_EQ(rows.size(), 2u);
}

struct BalanceCase {
    const char *name;
    const char *sourcePackages; // after the split
    const char *splitPackages;
    int changedRow;
    const char *expectSourcePackages;
    const char *expectMark;
};

TEST_F(OrderRegistrationTest, TheSplitPairKeepsItsBalance)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    auto lines = Open(S("ORDREG"));
    const std::vector<BalanceCase> cases = {
        { "source follows the split line", "10", "4", 1, "6", "B" },
        { "edited source that adds up", "6", "4", 0, "6", "B" },
        { "edited source that does not add up", "5", "4", 1, "5", "R" },
        { "edited source, change on the split line", "7", "4", 1, "7", "R" },
    };
    for (const BalanceCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TRegistrationRow> rows { LoadedRow() };
        ASSERT_TRUE(SplitRegistrationRow(*lines, rows, 0, nullptr));
        rows[0].packages = S(c.sourcePackages);
        rows[1].packages = S(c.splitPackages);
        BalanceSplitLines(rows, c.changedRow);
        EXPECT_EQ(rows[0].packages.trimmed(), S(c.expectSourcePackages));
        EXPECT_EQ(rows[0].mark, S(c.expectMark));
        EXPECT_EQ(rows[1].mark, S(c.expectMark));
        if (S(c.expectSourcePackages) == S("6") && c.changedRow == 1) {
            EXPECT_EQ(rows[0].totalUnits.trimmed(), S("120"));
        }
    }
    // A row outside a pair is left alone.
    std::vector<TRegistrationRow> single { LoadedRow() };
    single[0].packages = S("3");
    BalanceSplitLines(single, 0);
    EXPECT_EQ(single[0].mark, S("Z"));
}

TEST_F(OrderRegistrationTest, SavingASplitPairWritesANewLineWithItsOwnNumbers)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    AddStoredLine(3, "9");
    auto lines = Open(S("ORDREG"));
    auto sorts = Open(S("ORDSORT"));
    std::vector<TRegistrationRow> rows { LoadedRow() };
    ASSERT_TRUE(SplitRegistrationRow(*lines, rows, 0, nullptr));
    rows[1].packages = S("4");
    rows[1].totalUnits = S("80");
    rows[1].letterNumber = S("4799");
    BalanceSplitLines(rows, 1);
    rows[0].paymentStatus = S("B");

    std::vector<std::tuple<QString, QString, double, double>> reduced;
    TRegistrationSaveServices services;
    services.reduceCartLoading = [&](const QString &key, const QString &line, double layers,
                                     double packages) {
        reduced.emplace_back(key, line, layers, packages);
    };
    QString error;
    ASSERT_TRUE(SaveRegistrationRows(*lines, sorts.get(), rows, services, &error))
        << error.toStdString();
    lines.reset();
    sorts.reset();

    // The source line lost the 4 packages from its carts.
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_EQ(std::get<1>(reduced[0]), N(1, 3));
    EXPECT_DOUBLE_EQ(std::get<3>(reduced[0]), 4.0);
    EXPECT_DOUBLE_EQ(std::get<2>(reduced[0]), 0.0);
    EXPECT_EQ(LineRow(7, 1, { lf::kPackages, lf::kTotalUnits, lf::kAmount }), S("6|120|18.00"));

    // The new line: the next number of the order, a sequence number of its
    // own, the source's status as just stored, its description, and the
    // sort value.
    EXPECT_EQ(LineRow(7, 4,
                  { lf::kPackages, lf::kTotalUnits, lf::kLetterNumber, lf::kPaymentStatus,
                      lf::kDescription, lf::kAmount }),
        S("4|80|4799|B|Rozen|12.00"));
    const QString sequence = LineRow(7, 4, { lf::kSequence });
    EXPECT_FALSE(sequence.isEmpty());
    EXPECT_NE(sequence, S("5"));
    EXPECT_NE(sequence, S("9"));
    EXPECT_EQ(rows[1].lineNumber, N(4, 3));

    auto readSorts = Open(S("ORDSORT"));
    QStringList values;
    QStringList codes;
    ListOrderLineSortCharacteristics(
        readSorts.get(), OrderKey(S("001"), S("7")), N(4, 3), &values, &codes);
    EXPECT_EQ(codes, QStringList { S("S20") });
    EXPECT_EQ(values, QStringList { S("060") });
}

TEST_F(OrderRegistrationTest, AFailedSaveSaysSoAndRaisedCountsReduceNothing)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    auto lines = Open(S("ORDREG"));
    std::vector<TRegistrationRow> rows { LoadedRow() };
    rows[0].packages = S("12");
    rows[0].totalUnits = S("240");
    int reductions = 0;
    TRegistrationSaveServices services;
    services.reduceCartLoading = [&](const QString &, const QString &, double, double) {
        ++reductions;
    };
    QStringList marked;
    services.markDayStatementLots = [&](const QString &letter) { marked << letter; };
    rows[0].paymentStatus = S("B");
    QString error;
    ASSERT_TRUE(SaveRegistrationRows(*lines, nullptr, rows, services, &error));
    EXPECT_EQ(reductions, 0);
    EXPECT_EQ(marked, QStringList { S("4711") });

    // A split line whose source line was removed meanwhile is not stored
    // and the save reports it.
    TRegistrationRow orphan = LoadedRow();
    orphan.lineNumber.clear();
    orphan.sourceLineNumber = N(2, 3);
    rows.push_back(orphan);
    error.clear();
    EXPECT_FALSE(SaveRegistrationRows(*lines, nullptr, rows, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    lines.reset();
    EXPECT_EQ(LineRow(7, 1, { lf::kPackages, lf::kPaymentStatus }), S("12|B"));
    EXPECT_EQ(LineRow(7, 2, { lf::kPackages }), S("<none>"));
}

} // namespace

namespace {

TEST(OrderRegistrationCells, NumbersAreReformattedAndTheTotalFollows)
{
    TRegistrationRow row;
    row.orderNumber = S("     7");
    row.unitsPerPackage = S("25");
    row.packages = S("4");
    EXPECT_TRUE(AcceptUnitsPerPackage(row));
    EXPECT_EQ(row.unitsPerPackage.trimmed(), S("25"));
    EXPECT_EQ(row.totalUnits.trimmed(), S("100"));
    row.unitsPerPackage = S("veel");
    EXPECT_FALSE(AcceptUnitsPerPackage(row));
    row.unitsPerPackage = S("  ");
    EXPECT_TRUE(AcceptUnitsPerPackage(row));

    std::vector<TRegistrationRow> rows { row };
    rows[0].unitsPerPackage = S("25");
    rows[0].packages = S("6.4");
    EXPECT_TRUE(AcceptPackages(rows, 0));
    EXPECT_EQ(rows[0].packages.trimmed(), S("6"));
    EXPECT_EQ(rows[0].totalUnits.trimmed(), S("150"));
    rows[0].packages = S("x");
    EXPECT_FALSE(AcceptPackages(rows, 0));

    row.unitPrice = S(".1");
    EXPECT_TRUE(AcceptUnitPrice(row));
    EXPECT_EQ(row.unitPrice.trimmed(), S("0.100"));
    row.unitPrice = S("duur");
    EXPECT_FALSE(AcceptUnitPrice(row));
}

TEST(OrderRegistrationCells, ApprovalWithoutDayStatementsAsksOncePerChange)
{
    struct Case {
        const char *name;
        const char *typed;
        const char *last;
        bool lots;
        bool answer;
        TStatusExit exit;
        const char *status;
        bool asked;
        bool letterKept;
    };
    const std::vector<Case> cases = {
        { "blank", "", " ", false, false, TStatusExit::NextRow, " ", false, true },
        { "other letter", "x", " ", false, false, TStatusExit::NextRow, " ", false, true },
        { "paid never asks", "B", " ", false, false, TStatusExit::NextRow, "B", false, true },
        { "approved after paid", "G", "B", false, false, TStatusExit::NextRow, "G", false, true },
        { "approved with lots", "g", " ", true, false, TStatusExit::NextRow, "G", false, true },
        { "approved, yes", "G", " ", false, true, TStatusExit::LetterCleared, "G", true, false },
        { "approved, no", "G", " ", false, false, TStatusExit::Refused, " ", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRegistrationRow row;
        row.orderNumber = S("     7");
        row.letterNumber = S("4711");
        row.paymentStatus = S(c.typed);
        row.lastStatus = S(c.last);
        bool asked = false;
        QString looked;
        const TStatusExit exit = AcceptPaymentStatus(
            row,
            [&](const QString &letter) {
                looked = letter;
                return c.lots;
            },
            [&] {
                asked = true;
                return c.answer;
            });
        EXPECT_EQ(exit, c.exit);
        EXPECT_EQ(row.paymentStatus, S(c.status));
        EXPECT_EQ(row.lastStatus, S(c.status));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(row.letterNumber.isEmpty(), !c.letterKept);
    }
    // After "Nee" the last accepted status is blank again, so "G" asks again.
    TRegistrationRow row;
    row.orderNumber = S("     7");
    row.letterNumber = S("4711");
    row.lastStatus = S(" ");
    int questions = 0;
    for (int i = 0; i < 2; ++i) {
        row.paymentStatus = S("G");
        AcceptPaymentStatus(row, nullptr, [&] {
            ++questions;
            return false;
        });
    }
    EXPECT_EQ(questions, 2);
}

} // namespace

namespace {

namespace of = order_fields;

class InvoiceRegistrationTest : public OrdersTest {
protected:
    void Invoice(int order, const char *method, const char *invoice, const char *status,
        const char *invoiceDate = "01-12-26", const char *paymentDate = "        ")
    {
        AddOrder(order,
            { { of::kSalesMethod, S(method) }, { of::kInvoiceNumber, S(invoice) },
                { of::kPaymentStatus, S(status) }, { of::kInvoiceDate, S(invoiceDate) },
                { of::kPaymentDate, S(paymentDate) }, { of::kBuyer, S("  4711") } });
    }
    const QDate m_today { 2026, 12, 31 };
};

TEST_F(InvoiceRegistrationTest, EachUnpaidInvoiceIsListedOnceNewestFirst)
{
    Invoice(1, "FAC", "     101", "N");
    Invoice(2, "FAC", "     101", "N");
    Invoice(3, "FAC", "     102", "N", "        ");
    Invoice(4, "FAC", "     102", "B");
    Invoice(5, "FAC", "     103", "G");
    Invoice(6, "FAC", "       0", "N");
    Invoice(7, "FAC", "        ", " ");
    Invoice(8, "FAC", "     104", " ");
    Invoice(9, "KLK", "     105", "N");
    auto orders = Open(S("ORDER"));
    const auto rows = LoadInvoiceRegistrationRows(*orders, S("001"), S("FAC"), m_today);
    QStringList shown;
    for (const TInvoiceRegistrationRow &row : rows) {
        shown << row.invoiceNumber.trimmed() + S("/") + row.orderNumber.trimmed() + S("/")
                + row.days;
    }
    EXPECT_EQ(shown, (QStringList { S("104/8/  30"), S("102/3/NVT"), S("101/2/  30") }));
    EXPECT_EQ(rows[0].company, S("001"));
    EXPECT_EQ(rows[0].buyer.trimmed(), S("4711"));
}

TEST_F(InvoiceRegistrationTest, TheCellsTakeMarksAndDates)
{
    struct Case {
        const char *invoice;
        const char *typed;
        bool accepted;
        const char *date;
    };
    const std::vector<Case> dates = {
        { "101", "", true, "31-12-26" },
        { "101", "3-1-27", true, "03-01-27" },
        { "101", "31-02-26", false, "" },
        { "", "", true, "" },
    };
    for (const Case &c : dates) {
        SCOPED_TRACE(c.typed);
        TInvoiceRegistrationRow row;
        row.invoiceNumber = S(c.invoice);
        row.paymentDate = S(c.typed);
        EXPECT_EQ(AcceptInvoicePaymentDate(row, m_today), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(row.paymentDate, S(c.date));
        }
    }
    const std::vector<std::pair<const char *, const char *>> marks
        = { { "b", "B" }, { "G", "G" }, { "N", "N" }, { "x", "N" }, { " ", " " } };
    for (const auto &[typed, mark] : marks) {
        TInvoiceRegistrationRow row;
        row.paymentStatus = S(typed);
        AcceptInvoicePaymentStatus(row);
        EXPECT_EQ(row.paymentStatus, S(mark)) << typed;
    }
}

TEST_F(InvoiceRegistrationTest, SavingMarksEveryHeaderWithTheOldMarkAndTheirLines)
{
    Invoice(1, "FAC", "     101", "N");
    Invoice(2, "FAC", "     101", "N");
    Invoice(3, "FAC", "     102", "N");
    Invoice(4, "FAC", "     102", "B", "01-12-26", "05-12-26");
    AddLine(1, 1, { { lf::kPaymentStatus, S(" ") } });
    AddLine(1, 2, { { lf::kPaymentStatus, S(" ") } });
    AddLine(2, 1, { { lf::kPaymentStatus, S(" ") } });
    AddLine(4, 1, { { lf::kPaymentStatus, S("B") } });
    auto orders = Open(S("ORDER"));
    auto lines = Open(S("ORDREG"));
    auto rows = LoadInvoiceRegistrationRows(*orders, S("001"), S("FAC"), m_today);
    ASSERT_EQ(rows.size(), 2u);

    // A changed remark alone is not stored.
    rows[1].paymentRemark = S("gebeld");
    EXPECT_FALSE(SaveInvoiceRegistrationRow(*orders, lines.get(), rows[1]));

    rows[1].paymentStatus = S("B");
    rows[1].paymentDate = S("");
    ASSERT_TRUE(AcceptInvoicePaymentDate(rows[1], m_today));
    EXPECT_TRUE(SaveInvoiceRegistrationRow(*orders, lines.get(), rows[1]));
    rows[0].paymentStatus = S("G");
    rows[0].paymentDate = S("30-12-26");
    EXPECT_TRUE(SaveInvoiceRegistrationRow(*orders, lines.get(), rows[0]));
    orders.reset();
    lines.reset();

    EXPECT_EQ(OrderRow(1, { of::kPaymentStatus, of::kPaymentDate, of::kPaymentRemark }),
        S("B|31-12-26|gebeld"));
    EXPECT_EQ(OrderRow(2, { of::kPaymentStatus, of::kPaymentDate }), S("B|31-12-26"));
    EXPECT_EQ(LineRow(1, 1, { lf::kPaymentStatus }), S("B"));
    EXPECT_EQ(LineRow(1, 2, { lf::kPaymentStatus }), S("B"));
    EXPECT_EQ(LineRow(2, 1, { lf::kPaymentStatus }), S("B"));
    // Of invoice 102 only the header with the first header's old values.
    EXPECT_EQ(OrderRow(3, { of::kPaymentStatus, of::kPaymentDate }), S("G|30-12-26"));
    EXPECT_EQ(OrderRow(4, { of::kPaymentStatus, of::kPaymentDate }), S("B|05-12-26"));

    // Setting a mark back to "N" leaves the lines as they are.
    auto again = Open(S("ORDER"));
    auto againLines = Open(S("ORDREG"));
    auto reloaded = LoadInvoiceRegistrationRows(*again, S("001"), S("FAC"), m_today);
    EXPECT_TRUE(reloaded.empty());
    TInvoiceRegistrationRow back = rows[1];
    back.loadedStatus = S("B");
    back.loadedDate = S("31-12-26");
    back.paymentStatus = S("N");
    EXPECT_TRUE(SaveInvoiceRegistrationRow(*again, againLines.get(), back));
    againLines.reset();
    EXPECT_EQ(LineRow(1, 1, { lf::kPaymentStatus }), S("B"));
}

} // namespace
