// The registration of delivery-note lines: splitting an overbid lot, the
// balance of a split pair and the save of the rows into ORDREG.

#include "orders/order_registration.h"
#include "orders/order_line_sorts.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;
using namespace order_registration;
namespace lf = order_line_fields;

namespace {

// Fixture with the same lot in two shapes: a row as the list holds it and a line as ORDREG stores
// it. The tests change the row and then check what a split, a balance or a save makes of the line.
class OrderRegistrationTest : public OrdersTest {
protected:
    // Line 1 of order 7: 10 packages of 20 pieces at 0.150 on delivery note 4711.
    TRegistrationRow LoadedRow(int line = 1)
    {
        TRegistrationRow row;
        row.orderKey = OrderKey(u"001"_s, u"7"_s);
        row.orderNumber = N(7, 6);
        row.lineNumber = N(line, 3);
        row.letterNumber = u"4711"_s;
        row.letterVersion = u"1"_s;
        row.paymentStatus = u" "_s;
        row.unitsPerPackage = u"20"_s;
        row.packages = u"10"_s;
        row.totalUnits = u"200"_s;
        row.unitPrice = u"0.150"_s;
        row.packaging = u"575"_s;
        row.layers = u"2"_s;
        row.carts = u"1"_s;
        // The count at loading is kept apart from the editable one. Later steps measure against
        // it: 10 loaded and 6 left means 4 packages were taken off.
        row.loadedPackages = row.packages;
        row.sortCodes = QStringList { u"S20"_s, u"P01"_s };
        // The second value is blank on purpose, so that a save can show what happens to a sort
        // code without a value.
        row.sortValues = QStringList { u"060"_s, u"  "_s };
        return row;
    }
    // Matches LoadedRow in its numbers but differs in two ways the save tests use: the status is
    // "G" instead of blank, and the description exists just here, not in the row. Give lines of
    // one test different sequence numbers, so that a new line's own number can be told from
    // theirs.
    void AddStoredLine(int line, const char *sequence)
    {
        AddLine(7, line,
            { { lf::kKind, u"P"_s }, { lf::kDescription, u"Rozen"_s }, { lf::kPackages, u"10"_s },
                { lf::kUnitsPerPackage, u"20"_s }, { lf::kTotalUnits, u"200"_s },
                { lf::kLayers, u"2"_s }, { lf::kLetterNumber, u"4711"_s },
                { lf::kPaymentStatus, u"G"_s }, { lf::kSequence, QString::fromUtf8(sequence) } });
    }
};

// One set of orders is listed under several walks and sales methods. Each order or line is there
// to be shown or left out for one reason, so changing a date, kind or letter number here shifts
// the expected lists below.
TEST_F(OrderRegistrationTest, TheListShowsTheUnpaidLotsOfTheSelection)
{
    namespace of = order_fields;
    // The map is taken by value, and the method and date overwrite the same keys in it, so extra
    // is for other fields such as the template mark.
    const auto order = [this](int number, const char *method, const char *date,
                           std::map<int, QString> extra = {}) {
        extra[of::kSalesMethod] = QString::fromUtf8(method);
        extra[of::kAuctionDateYmd] = QString::fromUtf8(date);
        AddOrder(number, extra);
    };
    // A blank status is the default and means unpaid. The 5 packages come back as the loaded count
    // of the rows.
    const auto line = [this](int orderNumber, int number, const char *kind, const char *letter,
                          const char *status = " ") {
        AddLine(orderNumber, number,
            { { lf::kKind, QString::fromUtf8(kind) }, { lf::kLetterNumber, QString::fromUtf8(letter) },
                { lf::kPaymentStatus, QString::fromUtf8(status) }, { lf::kPackages, u"5"_s } });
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
    // Stays out of the lists for "AVV", and also out of the one that asks for "FAC" itself.
    order(3, "FAC", "20261201");
    line(3, 1, "P", "300");
    // Dated 11 December, one day after the date of the selection, so no list shows it.
    order(4, "KLK", "20261211");
    line(4, 1, "P", "400");
    // A template, and order 6 below is a forecast. Walk "D" leaves both out, while "O" and "A"
    // show them.
    order(5, "KLK", "20261208", { { of::kIsTemplate, u"J"_s } });
    line(5, 1, "P", "500");
    order(6, "KLK", "20261207", { { of::kIsForecast, u"J"_s } });
    line(6, 1, "P", "600");
    Add(u"ORDSORT"_s,
        { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 4, u"P01"_s },
            { 5, u"7"_s } });

    struct Case {
        const char *walk;
        const char *method;
        QStringList rows; // order/line as shown
    };
    // Walk "D" goes by date, so order 2 of 9 December comes before order 1 of the 10th. Walk "O"
    // goes by order number and puts order 1 first. "AVV" takes both "BEM" and "KLK", while "KLK"
    // drops order 2. An unknown walk gives an empty list.
    const std::vector<Case> cases = {
        { "D", "AVV", { u"2/1"_s, u"1/5"_s, u"1/1"_s } },
        { "D", "KLK", { u"1/5"_s, u"1/1"_s } },
        { "O", "AVV", { u"1/5"_s, u"1/1"_s, u"2/1"_s, u"5/1"_s, u"6/1"_s } },
        { "A", "KLK", { u"1/5"_s, u"1/1"_s, u"5/1"_s, u"6/1"_s } },
        { "A", "FAC", {} },
        { "X", "AVV", {} },
    };
    auto orders = Open(u"ORDER"_s);
    auto lines = Open(u"ORDREG"_s);
    auto sorts = Open(u"ORDSORT"_s);
    // Holds plain pointers, so the three opened tables must live as long as it is used.
    TRegistrationTables tables { orders.get(), lines.get(), sorts.get() };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.walk) + " " + c.method);
        const auto rows = LoadRegistrationRows(
            tables, { u"001"_s, QDate(2026, 12, 10), QString::fromUtf8(c.walk), QString::fromUtf8(c.method) });
        QStringList shown;
        for (const TRegistrationRow &row : rows) {
            shown << row.orderNumber.trimmed() + u"/"_s + row.lineNumber.trimmed();
            // A freshly loaded row carries mark "Z"; splitting and balancing replace it with "R"
            // or "B".
            EXPECT_EQ(row.mark, u"Z"_s);
            EXPECT_EQ(row.loadedPackages.trimmed(), u"5"_s);
            if (row.orderNumber.trimmed() == u"1"_s && row.lineNumber.trimmed() == u"1"_s) {
                // A row has nine sort slots whether or not they are filled. The size is asserted
                // first because the next lines index the fifth.
                ASSERT_EQ(row.sortCodes.size(), 9);
                EXPECT_EQ(row.sortCodes[4], u"P01"_s);
                EXPECT_EQ(row.sortValues[4].trimmed(), u"7"_s);
            }
        }
        EXPECT_EQ(shown, c.rows);
    }
}

// A refused split gives a message and leaves the list as it was. A successful one adds a row that
// waits for its packages and lot, and both rows get "R" because the pair does not add up yet.
TEST_F(OrderRegistrationTest, ASplitNeedsALotAndAFreeLineNumber)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    auto lines = Open(u"ORDREG"_s);
    QString message;

    std::vector<TRegistrationRow> rows { LoadedRow() };
    rows[0].letterNumber = u"    "_s;
    EXPECT_FALSE(SplitRegistrationRow(*lines, rows, 0, &message));
    EXPECT_EQ(message, NoLotToSplitText());
    EXPECT_EQ(rows.size(), 1u);

    rows[0].letterNumber = u"4711"_s;
    ASSERT_TRUE(SplitRegistrationRow(*lines, rows, 0, &message));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mark, u"R"_s);
    EXPECT_EQ(rows[1].mark, u"R"_s);
    // A split line has no number until it is saved; sourceLineNumber ties it to its source until
    // then.
    EXPECT_TRUE(rows[1].lineNumber.isEmpty());
    EXPECT_EQ(rows[1].sourceLineNumber, N(1, 3));
    EXPECT_TRUE(rows[1].packages.isEmpty() && rows[1].totalUnits.isEmpty());
    EXPECT_TRUE(rows[1].letterNumber.isEmpty() && rows[1].letterVersion.isEmpty());
    EXPECT_EQ(rows[1].unitsPerPackage, u"20"_s);

    // Line 999 is the last number the field holds; a split line waiting in
    // the list counts as taken.
    AddStoredLine(998, "6");
    message.clear();
    EXPECT_FALSE(SplitRegistrationRow(*lines, rows, 0, &message));
    EXPECT_EQ(message, NoLineNumberLeftText());
    EXPECT_EQ(rows.size(), 2u);
}

// What the user leaves in both rows of a pair, and what balancing must make of it. The source was
// loaded with 10 packages, so the two counts must add up to 10.
struct BalanceCase {
    const char *name;
    const char *sourcePackages; // after the split
    const char *splitPackages;
    // Index of the row just edited: 0 is the source, 1 the split line.
    int changedRow;
    const char *expectSourcePackages;
    const char *expectMark;
};

TEST_F(OrderRegistrationTest, TheSplitPairKeepsItsBalance)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    auto lines = Open(u"ORDREG"_s);
    // A source still at its loaded 10 is lowered to 10 - 4 = 6. A source that was edited is left
    // as typed and merely judged: 6 + 4 = 10 gives "B", while 5 + 4 = 9 and 7 + 4 = 11 give "R".
    const std::vector<BalanceCase> cases = {
        { "source follows the split line", "10", "4", 1, "6", "B" },
        { "edited source that adds up", "6", "4", 0, "6", "B" },
        { "edited source that does not add up", "5", "4", 1, "5", "R" },
        { "edited source, change on the split line", "7", "4", 1, "7", "R" },
    };
    for (const BalanceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Balancing changes the rows, so each case starts with a new pair. The split is not saved,
        // so the table stays the same between cases.
        std::vector<TRegistrationRow> rows { LoadedRow() };
        ASSERT_TRUE(SplitRegistrationRow(*lines, rows, 0, nullptr));
        rows[0].packages = QString::fromUtf8(c.sourcePackages);
        rows[1].packages = QString::fromUtf8(c.splitPackages);
        BalanceSplitLines(rows, c.changedRow);
        EXPECT_EQ(rows[0].packages.trimmed(), QString::fromUtf8(c.expectSourcePackages));
        EXPECT_EQ(rows[0].mark, QString::fromUtf8(c.expectMark));
        EXPECT_EQ(rows[1].mark, QString::fromUtf8(c.expectMark));
        // Picks the first case, where the source is recalculated. Its total has to follow: 6 x 20
        // = 120.
        if (QString::fromUtf8(c.expectSourcePackages) == u"6"_s && c.changedRow == 1) {
            EXPECT_EQ(rows[0].totalUnits.trimmed(), u"120"_s);
        }
    }
    // A row outside a pair is left alone.
    std::vector<TRegistrationRow> single { LoadedRow() };
    // Differs from the loaded 10, yet without a partner there is nothing to balance and the mark
    // stays "Z".
    single[0].packages = u"3"_s;
    BalanceSplitLines(single, 0);
    EXPECT_EQ(single[0].mark, u"Z"_s);
}

TEST_F(OrderRegistrationTest, SavingASplitPairWritesANewLineWithItsOwnNumbers)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    AddStoredLine(3, "9");
    auto lines = Open(u"ORDREG"_s);
    auto sorts = Open(u"ORDSORT"_s);
    std::vector<TRegistrationRow> rows { LoadedRow() };
    ASSERT_TRUE(SplitRegistrationRow(*lines, rows, 0, nullptr));
    rows[1].packages = u"4"_s;
    rows[1].totalUnits = u"80"_s;
    rows[1].letterNumber = u"4799"_s;
    // Needed before the save: it lowers the source from 10 to 6 packages and its total to 120, the
    // figures expected in ORDREG.
    BalanceSplitLines(rows, 1);
    // Set after the split, so the "B" expected on the new line has to come from the source at the
    // time of saving. A copy made at the split would be blank, and the line as first stored has
    // "G".
    rows[0].paymentStatus = u"B"_s;

    std::vector<std::tuple<QString, QString, double, double>> reduced;
    TRegistrationSaveServices services;
    // Collects the calls instead of changing any carts, so the test can check how often and with
    // what the save asks for a reduction.
    services.reduceCartLoading = [&](const QString &key, const QString &line, double layers,
                                     double packages) {
        reduced.emplace_back(key, line, layers, packages);
    };
    QString error;
    ASSERT_TRUE(SaveRegistrationRows(*lines, sorts.get(), rows, services, &error))
        << error.toStdString();
    // Both tables are let go before the results are read back; the sort values are read through a
    // table opened anew.
    lines.reset();
    sorts.reset();

    // The source line lost the 4 packages from its carts.
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_EQ(std::get<1>(reduced[0]), N(1, 3));
    EXPECT_DOUBLE_EQ(std::get<3>(reduced[0]), 4.0);
    // The layers were not changed, so nothing is taken off them; just the packages went down.
    EXPECT_DOUBLE_EQ(std::get<2>(reduced[0]), 0.0);
    // The amount follows the new total: 120 x 0.150 = 18.00. The split line gets 80 x 0.150 =
    // 12.00, and together they make the 30.00 of the undivided lot.
    EXPECT_EQ(LineRow(7, 1, { lf::kPackages, lf::kTotalUnits, lf::kAmount }), u"6|120|18.00"_s);

    // The new line: the next number of the order, a sequence number of its
    // own, the source's status as just stored, its description, and the
    // sort value.
    EXPECT_EQ(LineRow(7, 4,
                  { lf::kPackages, lf::kTotalUnits, lf::kLetterNumber, lf::kPaymentStatus,
                      lf::kDescription, lf::kAmount }),
        u"4|80|4799|B|Rozen|12.00"_s);
    const QString sequence = LineRow(7, 4, { lf::kSequence });
    EXPECT_FALSE(sequence.isEmpty());
    EXPECT_NE(sequence, u"5"_s);
    EXPECT_NE(sequence, u"9"_s);
    // The save writes the new number back into the row, which until then was empty and marked the
    // line as not yet stored.
    EXPECT_EQ(rows[1].lineNumber, N(4, 3));

    auto readSorts = Open(u"ORDSORT"_s);
    QStringList values;
    QStringList codes;
    ListOrderLineSortCharacteristics(
        readSorts.get(), OrderKey(u"001"_s, u"7"_s), N(4, 3), &values, &codes);
    // P01 had a blank value in the row, so no sort record is written for it.
    EXPECT_EQ(codes, QStringList { u"S20"_s });
    EXPECT_EQ(values, QStringList { u"060"_s });
}

// First a save that raises the count, then one that has to fail in part. Both run without a sort
// table, which the save accepts.
TEST_F(OrderRegistrationTest, AFailedSaveSaysSoAndRaisedCountsReduceNothing)
{
    AddOrder(7);
    AddStoredLine(1, "5");
    auto lines = Open(u"ORDREG"_s);
    std::vector<TRegistrationRow> rows { LoadedRow() };
    // Two more than the loaded 10. Carts are reduced when packages go down, so the callback must
    // stay silent.
    rows[0].packages = u"12"_s;
    rows[0].totalUnits = u"240"_s;
    int reductions = 0;
    TRegistrationSaveServices services;
    services.reduceCartLoading = [&](const QString &, const QString &, double, double) {
        ++reductions;
    };
    QStringList marked;
    // Saving the row with status "B" must report its letter number, and do so once.
    services.markDayStatementLots = [&](const QString &letter) { marked << letter; };
    rows[0].paymentStatus = u"B"_s;
    QString error;
    ASSERT_TRUE(SaveRegistrationRows(*lines, nullptr, rows, services, &error));
    EXPECT_EQ(reductions, 0);
    EXPECT_EQ(marked, QStringList { u"4711"_s });

    // A split line whose source line was removed meanwhile is not stored
    // and the save reports it.
    TRegistrationRow orphan = LoadedRow();
    orphan.lineNumber.clear();
    orphan.sourceLineNumber = N(2, 3);
    rows.push_back(orphan);
    error.clear();
    // The empty services show that the callbacks are optional. The sound first row is saved again
    // and keeps its values; the orphan makes the whole call return false.
    EXPECT_FALSE(SaveRegistrationRows(*lines, nullptr, rows, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    lines.reset();
    EXPECT_EQ(LineRow(7, 1, { lf::kPackages, lf::kPaymentStatus }), u"12|B"_s);
    EXPECT_EQ(LineRow(7, 2, { lf::kPackages }), u"<none>"_s);
}

} // namespace

namespace {

// The cell checks work on the row alone, so no tables or fixture are needed. An accepted count is
// reformatted and the total recalculated, as in 25 x 4 = 100; text that is no number is refused,
// while a blank cell is allowed.
TEST(OrderRegistrationCells, NumbersAreReformattedAndTheTotalFollows)
{
    TRegistrationRow row;
    row.orderNumber = u"     7"_s;
    row.unitsPerPackage = u"25"_s;
    row.packages = u"4"_s;
    EXPECT_TRUE(AcceptUnitsPerPackage(row));
    EXPECT_EQ(row.unitsPerPackage.trimmed(), u"25"_s);
    EXPECT_EQ(row.totalUnits.trimmed(), u"100"_s);
    row.unitsPerPackage = u"veel"_s;
    EXPECT_FALSE(AcceptUnitsPerPackage(row));
    row.unitsPerPackage = u"  "_s;
    EXPECT_TRUE(AcceptUnitsPerPackage(row));

    std::vector<TRegistrationRow> rows { row };
    // The row was copied while this cell was blank, so it is filled again to give the total
    // something to multiply.
    rows[0].unitsPerPackage = u"25"_s;
    // Packages are whole: 6.4 becomes 6, and the total is worked out from the rounded count, 25 x
    // 6 = 150.
    rows[0].packages = u"6.4"_s;
    EXPECT_TRUE(AcceptPackages(rows, 0));
    EXPECT_EQ(rows[0].packages.trimmed(), u"6"_s);
    EXPECT_EQ(rows[0].totalUnits.trimmed(), u"150"_s);
    rows[0].packages = u"x"_s;
    EXPECT_FALSE(AcceptPackages(rows, 0));

    // A price is written out with a leading zero and three decimals.
    row.unitPrice = u".1"_s;
    EXPECT_TRUE(AcceptUnitPrice(row));
    EXPECT_EQ(row.unitPrice.trimmed(), u"0.100"_s);
    row.unitPrice = u"duur"_s;
    EXPECT_FALSE(AcceptUnitPrice(row));
}

// The question comes up when "G" is typed, the last accepted status is not "B" and the lookup
// finds no day statement lots for the letter number. The table walks through what happens when one
// of these conditions is missing, and through both answers.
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
    // Lower case is raised and an unknown letter becomes blank. "Yes" keeps "G" but clears the
    // letter number; "no" puts the status back to blank and keeps the letter number.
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
        row.orderNumber = u"     7"_s;
        row.letterNumber = u"4711"_s;
        row.paymentStatus = QString::fromUtf8(c.typed);
        row.lastStatus = QString::fromUtf8(c.last);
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
        EXPECT_EQ(row.paymentStatus, QString::fromUtf8(c.status));
        // The last accepted status follows the cell on each way out, also after a refusal. The
        // next "G" is judged against it.
        EXPECT_EQ(row.lastStatus, QString::fromUtf8(c.status));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(row.letterNumber.isEmpty(), !c.letterKept);
    }
    // After "Nee" the last accepted status is blank again, so "G" asks again.
    TRegistrationRow row;
    row.orderNumber = u"     7"_s;
    row.letterNumber = u"4711"_s;
    row.lastStatus = u" "_s;
    int questions = 0;
    // "G" is typed again in each round because the refusal blanked it. The missing lookup counts
    // as no lots found, so the question is reached both times.
    for (int i = 0; i < 2; ++i) {
        row.paymentStatus = u"G"_s;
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

// Fixture for the list that has one row per invoice, while the payment fields are kept on the
// order headers. Several headers can share an invoice number, and the tests lean on that.
class InvoiceRegistrationTest : public OrdersTest {
protected:
    // The defaults give an invoice dated 1 December 2026 without a payment date. Numbers and dates
    // are passed padded to eight positions, as the header holds them.
    void Invoice(int order, const char *method, const char *invoice, const char *status,
        const char *invoiceDate = "01-12-26", const char *paymentDate = "        ")
    {
        AddOrder(order,
            { { of::kSalesMethod, QString::fromUtf8(method) }, { of::kInvoiceNumber, QString::fromUtf8(invoice) },
                { of::kPaymentStatus, QString::fromUtf8(status) }, { of::kInvoiceDate, QString::fromUtf8(invoiceDate) },
                { of::kPaymentDate, QString::fromUtf8(paymentDate) }, { of::kBuyer, u"  4711"_s } });
    }
    // A fixed day keeps the results the same whenever the test runs: from 1 to 31 December is the
    // 30 days the list shows.
    const QDate m_today { 2026, 12, 31 };
};

// Invoice 101 is on two unpaid headers and appears once, with order 2. Of 102 the paid header is
// passed over and the unpaid one stays; having no invoice date, it shows "NVT" for the days.
// Status "G", a zero or blank invoice number and another sales method keep a header out, while a
// blank status counts as unpaid.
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
    auto orders = Open(u"ORDER"_s);
    const auto rows = LoadInvoiceRegistrationRows(*orders, u"001"_s, u"FAC"_s, m_today);
    QStringList shown;
    for (const TInvoiceRegistrationRow &row : rows) {
        shown << row.invoiceNumber.trimmed() + u"/"_s + row.orderNumber.trimmed() + u"/"_s
                + row.days;
    }
    // The brackets around the list are needed: the preprocessor would otherwise take the commas
    // between the braces as separate macro arguments.
    EXPECT_EQ(shown, (QStringList { u"104/8/  30"_s, u"102/3/NVT"_s, u"101/2/  30"_s }));
    EXPECT_EQ(rows[0].company, u"001"_s);
    EXPECT_EQ(rows[0].buyer.trimmed(), u"4711"_s);
}

TEST_F(InvoiceRegistrationTest, TheCellsTakeMarksAndDates)
{
    struct Case {
        const char *invoice;
        const char *typed;
        bool accepted;
        const char *date;
    };
    // An empty date on a row with an invoice becomes today, but on a row without one it stays
    // empty. Short dates are padded, and 31 February is refused.
    const std::vector<Case> dates = {
        { "101", "", true, "31-12-26" },
        { "101", "3-1-27", true, "03-01-27" },
        { "101", "31-02-26", false, "" },
        { "", "", true, "" },
    };
    for (const Case &c : dates) {
        SCOPED_TRACE(c.typed);
        TInvoiceRegistrationRow row;
        row.invoiceNumber = QString::fromUtf8(c.invoice);
        row.paymentDate = QString::fromUtf8(c.typed);
        EXPECT_EQ(AcceptInvoicePaymentDate(row, m_today), c.accepted);
        // What the cell holds after a refused date is left open here.
        if (c.accepted) {
            EXPECT_EQ(row.paymentDate, QString::fromUtf8(c.date));
        }
    }
    // "B", "G" and a blank are kept, with lower case raised; other input falls back to "N".
    const std::vector<std::pair<const char *, const char *>> marks
        = { { "b", "B" }, { "G", "G" }, { "N", "N" }, { "x", "N" }, { " ", " " } };
    for (const auto &[typed, mark] : marks) {
        TInvoiceRegistrationRow row;
        row.paymentStatus = QString::fromUtf8(typed);
        AcceptInvoicePaymentStatus(row);
        EXPECT_EQ(row.paymentStatus, QString::fromUtf8(mark)) << typed;
    }
}

// A save reaches the headers of the invoice that still have the status and payment date the row
// was loaded with, and passes a payment on to their lines. Invoice 101 has two such headers; 102
// has one, next to a header that was paid earlier.
TEST_F(InvoiceRegistrationTest, SavingMarksEveryHeaderWithTheOldMarkAndTheirLines)
{
    Invoice(1, "FAC", "     101", "N");
    Invoice(2, "FAC", "     101", "N");
    Invoice(3, "FAC", "     102", "N");
    Invoice(4, "FAC", "     102", "B", "01-12-26", "05-12-26");
    AddLine(1, 1, { { lf::kPaymentStatus, u" "_s } });
    AddLine(1, 2, { { lf::kPaymentStatus, u" "_s } });
    AddLine(2, 1, { { lf::kPaymentStatus, u" "_s } });
    AddLine(4, 1, { { lf::kPaymentStatus, u"B"_s } });
    auto orders = Open(u"ORDER"_s);
    auto lines = Open(u"ORDREG"_s);
    auto rows = LoadInvoiceRegistrationRows(*orders, u"001"_s, u"FAC"_s, m_today);
    // The list is newest first, so rows[0] is invoice 102 and rows[1] is 101. The indexes below
    // depend on this.
    ASSERT_EQ(rows.size(), 2u);

    // A changed remark alone is not stored.
    rows[1].paymentRemark = u"gebeld"_s;
    EXPECT_FALSE(SaveInvoiceRegistrationRow(*orders, lines.get(), rows[1]));

    rows[1].paymentStatus = u"B"_s;
    // Cleared so that the cell check fills in today, 31-12-26, which both headers of 101 must then
    // get.
    rows[1].paymentDate = u""_s;
    ASSERT_TRUE(AcceptInvoicePaymentDate(rows[1], m_today));
    EXPECT_TRUE(SaveInvoiceRegistrationRow(*orders, lines.get(), rows[1]));
    rows[0].paymentStatus = u"G"_s;
    rows[0].paymentDate = u"30-12-26"_s;
    EXPECT_TRUE(SaveInvoiceRegistrationRow(*orders, lines.get(), rows[0]));
    orders.reset();
    lines.reset();

    // The remark that was not worth a save by itself is stored along with the new status.
    EXPECT_EQ(OrderRow(1, { of::kPaymentStatus, of::kPaymentDate, of::kPaymentRemark }),
        u"B|31-12-26|gebeld"_s);
    EXPECT_EQ(OrderRow(2, { of::kPaymentStatus, of::kPaymentDate }), u"B|31-12-26"_s);
    EXPECT_EQ(LineRow(1, 1, { lf::kPaymentStatus }), u"B"_s);
    EXPECT_EQ(LineRow(1, 2, { lf::kPaymentStatus }), u"B"_s);
    EXPECT_EQ(LineRow(2, 1, { lf::kPaymentStatus }), u"B"_s);
    // Of invoice 102 only the header with the first header's old values.
    EXPECT_EQ(OrderRow(3, { of::kPaymentStatus, of::kPaymentDate }), u"G|30-12-26"_s);
    EXPECT_EQ(OrderRow(4, { of::kPaymentStatus, of::kPaymentDate }), u"B|05-12-26"_s);

    // Setting a mark back to "N" leaves the lines as they are.
    auto again = Open(u"ORDER"_s);
    auto againLines = Open(u"ORDREG"_s);
    auto reloaded = LoadInvoiceRegistrationRows(*again, u"001"_s, u"FAC"_s, m_today);
    // Each header now has "B" or "G", so no unpaid invoice is left to list.
    EXPECT_TRUE(reloaded.empty());
    TInvoiceRegistrationRow back = rows[1];
    // The save finds its headers by their old values, so the copy must carry what the first save
    // stored. With the "N" and blank date from loading, no header of 101 would match.
    back.loadedStatus = u"B"_s;
    back.loadedDate = u"31-12-26"_s;
    back.paymentStatus = u"N"_s;
    EXPECT_TRUE(SaveInvoiceRegistrationRow(*again, againLines.get(), back));
    againLines.reset();
    EXPECT_EQ(LineRow(1, 1, { lf::kPaymentStatus }), u"B"_s);
}

} // namespace
