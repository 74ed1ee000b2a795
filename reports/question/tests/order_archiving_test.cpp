// The order archiving on a data directory from the default dictionary: the
// selection by date and sales method, the checks with their error lists, the
// values archived from the order lines and from the day-statement buyers,
// and the runs that must keep an order: an abort during the checks, a line
// whose note lost its day statements, a record held elsewhere.

#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/tests/template_data_directory.h"
#include "logistics/packaging_balances.h"
#include "offers/day_statement_exports.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "reports/analysis/sales_archive.h"
#include "reports/question/order_archiving.h"
#include "reports/question/tests/question_job_test_support.h"
#include "testing/data_directory.h"

#include <QDir>

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using question_job_test::N;

QString OrderNumber(int order) { return N(order, 6); }
// The company and the six-position order number in one text, as ORDREG and KARBEL hold it in their
// first field. ORDER itself is searched with the two parts apart.
QString KeyOf(int order) { return u"001"_s + OrderNumber(order); }

// One order line as a test writes it; the defaults make a line marked paid ("B") without a
// delivery note. The values are given by position, so a test that sets the letter has to spell out
// product, quality and paid as well.
struct TLine {
    int number;
    const char *kind;
    int pieces;
    const char *price;
    const char *amount;
    const char *product = "12";
    const char *quality = "A1";
    const char *paid = "B";
    const char *letter = "";
};

// A test adds orders with their lines, carts and day statements, selects orders, queues its
// answers and then runs ArchiveOrders on m_host. Afterwards the reading helpers open the tables
// anew, so they see what was stored and not what the run held in memory.
class OrderArchivingTest : public question_job_test::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        if (HasFatalFailure())
            return;
        // The accounting export runs before every archiving; it needs its
        // settings even when no invoice order is selected.
        const QString folder = m_dir.Root() + u"/Boekhouding"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        // Fields 71 to 79 are the accounting settings, the last two naming files in the folder
        // just made. The test without an accounting package blanks exactly this range.
        Add(u"BEDRF"_s,
            { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 71, u"8000"_s }, { 72, u"8010"_s }, { 73, u"8020"_s },
                { 74, u"8030"_s }, { 75, u"VK"_s }, { 76, u"N"_s }, { 77, u"K"_s }, { 78, folder + u"/DEBITEUR.TXT"_s },
                { 79, folder + u"/FACTUUR.TXT"_s } });
        SetSetting(2, u"L"_s);
        SetSetting(4, u"H"_s);
        // Product 12 carries 1020 in field 2, the number AddLot writes in field 10 of a
        // consignment, so lines and consignments in these tests concern the same product.
        Add(u"PROD"_s, { { 1, N(12, 7) }, { 2, N(1020, 6) } });
        Add(u"PROD"_s, { { 1, N(13, 7) }, { 2, N(1030, 6) } });
    }
    void TearDown() override
    {
        // Two tests put a lookup of their own into these services, which outlive the fixture.
        // Emptying it here keeps it from answering in the tests that follow.
        OrderNeighbourServices().dayStatementLotsExist = {};
        JobTest::TearDown();
    }

    void AddOrder(int number, const QString &method, std::map<int, QString> fields = {})
    {
        namespace of = order_fields;
        // An order that can be archived: company 001, buyer 101, auction on 15 March 2024, no
        // template. The fields a test passes replace these values or add to them, so each test
        // states only what makes its order different.
        std::map<int, QString> record { { of::kCompany, u"001"_s }, { of::kOrderNumber, OrderNumber(number) },
            { of::kBuyer, N(101, 6) }, { of::kTransporter1, N(501, 6) }, { of::kAuctionCentre, u"FH    N"_s },
            { of::kSalesMethod, method }, { of::kDeliveryDateYmd, u"20240314"_s },
            { of::kAuctionDateYmd, u"20240315"_s }, { of::kCartType, u"999"_s }, { of::kIsTemplate, u"N"_s } };
        for (const auto &[field, text] : fields)
            record[field] = text;
        Add(u"ORDER"_s, record);
    }
    void AddLine(int order, const TLine &line)
    {
        namespace lf = order_line_fields;
        // Numbers are stored right-aligned in the width of their field, so "0.500" becomes three
        // spaces and 0.500. An empty price or amount becomes all blanks, as the part lines need.
        Add(u"ORDREG"_s,
            { { lf::kOrderKey, KeyOf(order) }, { lf::kOrderNumber, OrderNumber(order) },
                { lf::kLineNumber, N(line.number, 3) }, { lf::kPosition, N(line.number, 3) },
                { lf::kProduct, N(QString::fromUtf8(line.product).toInt(), 8) }, { lf::kTotalUnits, N(line.pieces, 8) },
                { lf::kUnitPrice, QString::fromUtf8(line.price).rightJustified(8) },
                { lf::kAmount, QString::fromUtf8(line.amount).rightJustified(10) },
                { lf::kKind, QString::fromUtf8(line.kind) }, { lf::kQuality, QString::fromUtf8(line.quality) },
                { lf::kLetterNumber, QString::fromUtf8(line.letter) },
                { lf::kPaymentStatus, QString::fromUtf8(line.paid) } });
    }
    void AddCart(int order, int line, int sequence, int layers, const QString &letter = QString())
    {
        // Field 9 ties the cart to a delivery note. Without a note field 10 stays empty too, so
        // the cart leads to no day statement.
        Add(u"KARBEL"_s,
            { { 1, KeyOf(order) }, { 2, OrderNumber(order) }, { 3, N(line, 3) }, { 4, N(sequence, 3) },
                { 8, N(layers, 3) }, { 9, letter }, { 10, letter.isEmpty() ? QString() : u" 1"_s }, { 11, u"001"_s } });
    }
    // A consignment of the delivery note sold on 15 March 2024.
    void AddLot(const QString &lot, const QString &letter, const QString &accepted, std::map<int, QString> fields = {})
    {
        // Field 26 holds the approval: "J" for an approved day statement, blank for one the
        // day-statement check has to name.
        std::map<int, QString> record { { 1, lot }, { 2, letter }, { 3, u" 1"_s }, { 10, N(1020, 8) },
            { 12, u"20240315"_s }, { 17, N(575, 6) }, { 21, u"A1"_s }, { 26, accepted }, { 43, u"001"_s },
            { 45, u"002"_s } };
        for (const auto &[field, text] : fields)
            record[field] = text;
        Add(u"DAGPTY"_s, record);
    }
    void AddBuyer(
        const QString &lot, int transaction, int relation, int packages, int perPackage, const QString &turnover)
    {
        // The archived quantity is field 8 times field 9: 10 packages of 20 make 200. The turnover
        // of field 5 becomes the amount.
        Add(u"DAGBUY"_s,
            { { 1, lot }, { 2, N(transaction, 4) }, { 3, N(relation, 6) }, { 5, turnover.rightJustified(12) },
                { 8, N(packages, 8) }, { 9, N(perPackage, 8) }, { 12, u"001"_s } });
    }

    // The selection of the given orders, as the window holds it.
    void Select(std::initializer_list<int> orders)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        // A failed assertion returns from this helper only; the test runs on with the selection it
        // had before.
        ASSERT_TRUE(ok);
        for (int order : orders) {
            const std::array<QString, 2> key { u"001"_s, OrderNumber(order) };
            selection->ToggleSelection(key);
        }
        // The host becomes the owner and the earlier selection is replaced, which lets a test
        // select and archive a second time.
        m_host.SetRecordSelection(std::move(selection));
    }
    std::vector<int> SelectedOrders()
    {
        std::vector<int> orders;
        TRcSlTb *selection = m_host.RecordSelection();
        if (selection == nullptr)
            return orders;
        // Read under index 1, on which the expected lists count for their ascending order. Blank
        // records are passed over, so an emptied selection and no selection at all both give an
        // empty list.
        selection->SetIndexNr(1);
        for (selection->First(); !selection->Eof(); selection->Next())
            if (!selection->GetFieldPadded(2).trimmed().isEmpty())
                orders.push_back(selection->GetFieldPadded(2).trimmed().toInt());
        return orders;
    }

    bool OrderExists(int order)
    {
        auto orders = plonix::testing::OpenDataTable(u"ORDER"_s);
        const std::array<QString, 2> key { u"001"_s, OrderNumber(order) };
        // The number is compared again after the search, so landing on another order does not
        // count as finding this one.
        return orders->FindKeyValues(key) && orders->GetFieldPadded(2) == OrderNumber(order);
    }
    int LinesOf(int order)
    {
        auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
        int count = 0;
        for (lines->SetIndexNr(0), lines->First(); !lines->Eof(); lines->Next())
            count += lines->GetFieldPadded(1) == KeyOf(order) ? 1 : 0;
        return count;
    }
    // The comparison is exact, doubles included, so an expected value has to be one that the
    // stored decimals read back to.
    struct TSale {
        QString buyer;
        double quantity;
        double amount;
        QString quality;
        bool operator==(const TSale &) const = default;
    };
    std::vector<TSale> Archive()
    {
        std::vector<TSale> sales;
        auto archive = plonix::testing::OpenDataTable(u"ARCHIEF"_s);
        // The sales come in the order of index 0, and the tests compare the list in that order.
        // Records with a blank number hold no sale and are left out.
        archive->SetIndexNr(0);
        for (archive->First(); !archive->Eof(); archive->Next())
            if (!archive->GetFieldPadded(archive_fields::kNumber).trimmed().isEmpty())
                sales.push_back({ archive->GetFieldPadded(archive_fields::kBuyer).trimmed(),
                    archive->GetFieldNumber(archive_fields::kQuantity),
                    archive->GetFieldNumber(archive_fields::kAmount), archive->GetFieldPadded(21).trimmed() });
        return sales;
    }
    // The packaging field of every movement booked for the buyer.
    std::vector<double> Booked(int relation, int field)
    {
        // A movement gives an entry even when this field is zero in it, so an empty list means
        // that nothing was booked for the buyer at all.
        std::vector<double> booked;
        auto balances = plonix::testing::OpenDataTable(u"DCSALDO"_s);
        balances->SetIndexNr(0);
        for (balances->First(); !balances->Eof(); balances->Next())
            if (balances->GetFieldPadded(11) == N(relation, 6))
                booked.push_back(balances->GetFieldNumber(field));
        return booked;
    }

    question_job_test::TJobHost m_host { 44 };
};

// DCSALDO field numbers for Booked. For a day statement kDC receives field 47 of the consignment
// and kDCLB field 48.
constexpr int kDC = 8;
constexpr int kDCLB = 9;
constexpr int kSTWLB = 16;

// The limit is 15-03-24 and counts itself: order 3 of that day is taken, order 4 of the day after
// is not. Order 5 is early enough but belongs to company 002.
TEST_F(OrderArchivingTest, TheSelectionTakesTheOrdersUpToTheDateOfTheSalesMethod)
{
    AddOrder(1, u"KLK"_s, { { 21, u"20240310"_s } });
    AddOrder(2, u"FAC"_s, { { 21, u"20240312"_s } });
    AddOrder(3, u"BB1"_s, { { 21, u"20240315"_s } });
    AddOrder(4, u"KLK"_s, { { 21, u"20240316"_s } });
    AddOrder(5, u"KLK"_s, { { 1, u"002"_s }, { 21, u"20240310"_s } }); // another company
    // A blank method takes every method. "AVV" takes KLK and BB1 but leaves out FAC, while KLK and
    // FAC take only their own orders.
    const struct {
        const char *method;
        std::vector<int> orders;
    } cases[] = { { "", { 1, 2, 3 } }, { "AVV", { 1, 3 } }, { "KLK", { 1 } }, { "FAC", { 2 } } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        m_host.SetFieldText(59, QString::fromUtf8(c.method));
        // The return value is compared with the selection as well, since the two could differ.
        // Each round replaces the selection of the one before.
        EXPECT_EQ(SelectOrdersForArchiving(m_host, u"15-03-24"_s), int(c.orders.size()));
        EXPECT_EQ(SelectedOrders(), c.orders);
    }
}

TEST_F(OrderArchivingTest, PartialLinesAreValuedAtTheProductLinesPriceAndATemplateStays)
{
    SetSetting(35, u"J"_s);
    AddOrder(1, u"KLK"_s);
    // The product line has 300 pieces at 0.500; its part lines have no price of their own. They
    // are archived as 100 x 0.500 = 50.00 and 200 x 0.500 = 100.00, together the 150.00 of the
    // product line, which is not archived beside them.
    AddLine(1, { 1, "P", 300, "0.500", "150.00" });
    AddLine(1, { 2, "D", 100, "", "", "12", "A1" });
    AddLine(1, { 3, "D", 200, "", "", "12", "A2" });
    // Its line is marked paid like those of order 1; being a template is what puts this order in
    // the error list and keeps it.
    AddOrder(2, u"KLK"_s, { { order_fields::kIsTemplate, u"J"_s } });
    AddLine(2, { 1, "P", 10, "1.000", "10.00" });
    Select({ 1, 2 });
    Shown().AddAnswers({ kChoiceSecond });

    // The second argument switches on the day-statement check, the third the payment check. Both
    // are off here, and the template is held back all the same.
    EXPECT_TRUE(ArchiveOrders(m_host, false, false));

    EXPECT_EQ(
        Archive(), (std::vector<TSale> { { u"101"_s, 100, 50.00, u"A1"_s }, { u"101"_s, 200, 100.00, u"A2"_s } }));
    EXPECT_FALSE(OrderExists(1));
    EXPECT_EQ(LinesOf(1), 0);
    EXPECT_TRUE(OrderExists(2)) << "a template is never archived";
    EXPECT_EQ(LinesOf(2), 1);
    EXPECT_EQ(Messages(),
        QStringList { u"Er zijn fouten gevonden. Regels zijn niet gemarkeerd als betaald bij order(s): 2 . "_s });
    EXPECT_EQ(Questions(), QStringList { u"Wilt u doorgaan met archiveren?"_s });
    EXPECT_TRUE(SelectedOrders().empty()) << "the selection is emptied at the end";
}

TEST_F(OrderArchivingTest, StackingTrolleysBookOnlyTheLayersAboveTheRentFreeShelves)
{
    AddOrder(1, u"KLK"_s, { { order_fields::kCartType, u"001"_s }, { order_fields::kAuctionCentre, u"VBA   A"_s } });
    AddLine(1, { 1, "P", 300, "0.500", "150.00" });
    // The carts have 5 and 2 layers, 7 in all, of which a single movement of 2 is expected.
    AddCart(1, 1, 1, 5);
    AddCart(1, 1, 2, 2);
    Select({ 1 });
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, false, false));

    EXPECT_EQ(Booked(101, kSTWLB), std::vector<double> { 2 });
    EXPECT_EQ(Archive(), (std::vector<TSale> { { u"101"_s, 300, 150.00, u"A1"_s } }));
    EXPECT_FALSE(OrderExists(1));
}

TEST_F(OrderArchivingTest, ALineIsArchivedFromTheBuyersOfItsDayStatementAndItsPackagingBookedOnce)
{
    AddOrder(1, u"KLK"_s, { { order_fields::kCartType, u"002"_s } });
    AddLine(1, { 1, "P", 300, "0.500", "150.00", "12", "A1", "B", "000701" });
    // The line names note 000701 only, but its carts stand on 000701 and 000702. The second note
    // is reached through its cart, and so its buyer 203 is archived too.
    AddCart(1, 1, 1, 3, u"000701"_s);
    AddCart(1, 1, 2, 3, u"000702"_s);
    // Fields 47 and 48 are the packaging of the whole consignment, not of one buyer. L1 has two
    // buyers and its 2 and 3 may be booked once.
    AddLot(u"L1"_s, u"000701"_s, u"J"_s, { { 47, N(2, 8) }, { 48, N(3, 8) } });
    AddBuyer(u"L1"_s, 1, 201, 10, 20, u"80.00"_s);
    AddBuyer(u"L1"_s, 2, 202, 5, 20, u"45.00"_s);
    AddLot(u"L2"_s, u"000702"_s, u"J"_s, { { 47, N(1, 8) }, { 48, N(4, 8) } });
    AddBuyer(u"L2"_s, 1, 203, 2, 20, u"20.00"_s);
    Select({ 1 });
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, true, true));

    // The quantities are 10 x 20, 5 x 20 and 2 x 20. Together they make 340 and not the 300 of the
    // line, and buyer 101 of the order does not appear: the day statements replace the line's own
    // figures.
    EXPECT_EQ(Archive(),
        (std::vector<TSale> {
            { u"201"_s, 200, 80.00, u"A1"_s }, { u"202"_s, 100, 45.00, u"A1"_s }, { u"203"_s, 40, 20.00, u"A1"_s } }));
    EXPECT_EQ(Booked(201, kDC), std::vector<double> { 2 });
    EXPECT_EQ(Booked(201, kDCLB), std::vector<double> { 3 });
    EXPECT_TRUE(Booked(202, kDC).empty()) << "a consignment's packaging goes to its first buyer only";
    EXPECT_EQ(Booked(203, kDCLB), std::vector<double> { 4 }) << "each delivery note books its own";
    EXPECT_EQ(Questions(), QStringList { u"Geen fouten aangetroffen. Wilt u doorgaan met archiveren?"_s });
    EXPECT_FALSE(OrderExists(1));
}

TEST_F(OrderArchivingTest, ALongErrorListIsCutAndNoOrderIsArchivedWhenNoneIsLeft)
{
    // Being a forecast puts each of the twelve orders in the error list. The six-digit numbers
    // make the list long enough to be cut.
    for (int order = 100001; order <= 100012; ++order)
        AddOrder(order, u"KLK"_s, { { order_fields::kIsForecast, u"J"_s } });
    Select({ 100001, 100002, 100003, 100004, 100005, 100006, 100007, 100008, 100009, 100010, 100011, 100012 });

    EXPECT_TRUE(ArchiveOrders(m_host, false, false));

    QString list;
    for (int order = 100001; order <= 100012; ++order)
        list += QString::number(order) + u" "_s;
    // Each number takes 7 characters with its space, so the full list has 84. The first 60 hold
    // eight numbers (56 characters) and "1000" of the ninth; the cut falls inside a number.
    EXPECT_EQ(Messages(),
        (QStringList { u"Er zijn fouten gevonden. Regels zijn niet gemarkeerd als betaald bij order(s): "_s
                + list.left(60) + u"..... "_s,
            u"Geen order zonder fouten aangetroffen. Er wordt geen enkele order gearchiveerd"_s }));
    // No answer was queued: with no order left to archive, the run ends on its second message
    // without asking.
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_TRUE(OrderExists(100012));
}

// A grower without the accounting package: no ledger settings at all. A
// selection without invoice orders archives; one with an invoice order is
// refused by the export, naming the missing setting.
TEST_F(OrderArchivingTest, WithoutAccountingSettingsOrdersThatAreNoInvoicesAreArchived)
{
    {
        // The inner block closes this table before the archiving opens its own. The company record
        // of SetUp is changed in place, since a second record would leave the first with its
        // settings.
        auto companies = plonix::testing::OpenDataTable(u"BEDRF"_s);
        companies->SetIndexNr(0);
        for (companies->First(); !companies->Eof(); companies->Next()) {
            companies->Edit();
            for (int field = 71; field <= 79; ++field)
                companies->SetFieldText(field, QString());
            companies->Post();
        }
    }
    AddOrder(1, u"KLK"_s);
    AddLine(1, { 1, "P", 300, "0.500", "150.00" });
    Select({ 1 });
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(ArchiveOrders(m_host, false, false));
    EXPECT_FALSE(OrderExists(1));
    EXPECT_EQ(Archive(), (std::vector<TSale> { { u"101"_s, 300, 150.00, u"A1"_s } }));

    // This is the invoice order: method FAC, with field 27 filled. The settings are still blank,
    // and "Ja" is queued again so that the refusal cannot come from the answer.
    AddOrder(2, u"FAC"_s, { { 27, u"  2024001"_s } });
    AddLine(2, { 1, "P", 100, "1.000", "100.00" });
    Select({ 2 });
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(ArchiveOrders(m_host, false, false));
    EXPECT_TRUE(OrderExists(2)) << "the invoice is not archived without its export";
}

TEST_F(OrderArchivingTest, NothingSelectedIsAWarning)
{
    // Select was not called, so the host has no orders to give. The runs in the other tests return
    // true, the aborted and stopped ones included; only this one returns false.
    EXPECT_FALSE(ArchiveOrders(m_host, true, true));
    EXPECT_EQ(Messages(), QStringList { u"Er zijn geen orders geselecteerd."_s });
}

// Esc while the orders were checked used to leave the unchecked ones
// selected, and "Ja" archived and deleted them unchecked.
TEST_F(OrderArchivingTest, AnAbortDuringTheChecksArchivesNothing)
{
    // Both orders are unpaid and the payment check is on, so a completed check would have named
    // them.
    for (int order : { 1, 2 }) {
        AddOrder(order, u"KLK"_s);
        AddLine(order, { 1, "P", 300, "0.500", "150.00", "12", "A1", "" }); // not paid
    }
    Select({ 1, 2 });
    // The cancel comes at the first step, while the orders are being checked. The "Ja" is queued
    // although no question is expected: if the run did ask, it would go on to archive and the test
    // would notice.
    Shown().CancelAtStep(1);
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, false, true));

    EXPECT_TRUE(Archive().empty());
    EXPECT_TRUE(OrderExists(1));
    EXPECT_TRUE(OrderExists(2));
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Messages(),
        QStringList { u"Archiveren orders afgebroken tijdens het controleren. Er is niets gearchiveerd."_s });
}

TEST_F(OrderArchivingTest, AnAbortDuringTheArchivingStopsBeforeTheNextOrder)
{
    for (int order : { 1, 2 }) {
        AddOrder(order, u"KLK"_s);
        AddLine(order, { 1, "P", 300, "0.500", "150.00" });
    }
    Select({ 1, 2 });
    Shown().CancelAtStep(3); // two steps of checks, then the first order archived
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, false, false));

    // An abort takes effect between two orders: order 1 is completed, with its sale in the archive
    // and the order deleted, and order 2 is untouched.
    EXPECT_FALSE(OrderExists(1));
    EXPECT_TRUE(OrderExists(2));
    EXPECT_EQ(Archive().size(), 1u);
    EXPECT_EQ(Messages(),
        QStringList { u"Archiveren orders afgebroken. De orders die nog niet gearchiveerd waren, zijn "
                      "niet gewijzigd."_s });
}

// The payment check clears the note number of a paid line whose note has no
// day statements; the carts still carry the note, which gives no buyers, and
// the line's sale used to vanish with the order.
TEST_F(OrderArchivingTest, ALineWhoseNoteHasNoDayStatementsIsArchivedFromTheOrderLine)
{
    // Lets the check look for day statements of company 001 in the test's own tables. No
    // consignment is added here, so it finds none for note 000501.
    OrderNeighbourServices().dayStatementLotsExist
        = [](const QString &letter) { return DayStatementLotsExist(nullptr, u"001"_s, letter); };
    AddOrder(1, u"KLK"_s);
    AddLine(1, { 1, "P", 300, "0.500", "150.00", "12", "A1", "B", "000501" });
    AddCart(1, 1, 1, 2, u"000501"_s);
    Select({ 1 });
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, true, true));

    // The sale is there once, with the buyer, pieces and amount of the order line, although the
    // cart still names the note.
    EXPECT_EQ(Archive(), (std::vector<TSale> { { u"101"_s, 300, 150.00, u"A1"_s } }));
    EXPECT_FALSE(OrderExists(1));
}

// Without the payment check the day-statement check had no lines to look at
// and passed every order.
TEST_F(OrderArchivingTest, TheDayStatementCheckWithoutThePaymentCheckReadsThePaidLinesItself)
{
    // Needed for order 2: the lookup has to report that note 000602 has no consignments.
    OrderNeighbourServices().dayStatementLotsExist
        = [](const QString &letter) { return DayStatementLotsExist(nullptr, u"001"_s, letter); };
    AddOrder(1, u"KLK"_s);
    AddLine(1, { 1, "P", 300, "0.500", "150.00", "12", "A1", "B", "000601" });
    // Order 1 has a day statement that is not approved, order 2 has none and order 3 has an
    // approved one. The first two are named, each for its own reason, in the same message.
    AddLot(u"L6"_s, u"000601"_s, QString());
    AddOrder(2, u"KLK"_s);
    AddLine(2, { 1, "P", 300, "0.500", "150.00", "12", "A1", "B", "000602" }); // no day statement at all
    AddOrder(3, u"KLK"_s);
    AddLine(3, { 1, "P", 300, "0.500", "150.00", "12", "A1", "B", "000603" });
    AddLot(u"L7"_s, u"000603"_s, u"J"_s);
    Select({ 1, 2, 3 });
    Shown().AddAnswers({ kChoiceFirst }); // "Nee": only the check is looked at

    EXPECT_TRUE(ArchiveOrders(m_host, true, false));

    EXPECT_EQ(Messages(),
        QStringList { u"Er zijn fouten gevonden. Dagafschriften zijn niet goedgekeurd/definitief bij "
                      "order(s): 1 2 . \n\r"_s });
    auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
    // A line is found by the order key and its number in three positions. Order 2 is read because
    // its note has no day statement, the case in which the payment check would clear the number.
    const std::array<QString, 2> key { KeyOf(2), N(1, 3) };
    ASSERT_TRUE(lines->FindKeyValues(key));
    EXPECT_EQ(lines->GetFieldPadded(order_line_fields::kLetterNumber), u"000602"_s)
        << "the check alone changes no line";
    EXPECT_TRUE(Archive().empty());
    EXPECT_TRUE(OrderExists(3));
}

// The archive writes of an order were not checked: an order whose sale could
// not be archived was deleted all the same.
TEST_F(OrderArchivingTest, AnOrderWhoseSaleCannotBeArchivedIsNamedAndKeptWithTheOrdersAfterIt)
{
    // Three orders alike in buyer, product, price and date, so that their sales add up in one
    // archive record.
    for (int order : { 1, 2, 3 }) {
        AddOrder(order, u"KLK"_s);
        AddLine(order, { 1, "P", 300, "0.500", "150.00" });
    }
    Select({ 1 });
    Shown().AddAnswers({ kChoiceSecond });
    // The first run only prepares the record to be held, hence the assertions: without it the rest
    // of the test would prove nothing.
    ASSERT_TRUE(ArchiveOrders(m_host, false, false));
    ASSERT_FALSE(OrderExists(1));

    // Order 2 adds to the record order 1 made, which another workstation
    // holds.
    auto held = plonix::testing::OpenDataTable(u"ARCHIEF"_s);
    held->SetIndexNr(0);
    held->First();
    // Blank records may come before the sale, and holding one of those would not stop the run.
    while (!held->Eof() && held->GetFieldPadded(archive_fields::kNumber).trimmed().isEmpty())
        held->Next();
    ASSERT_FALSE(held->Eof());
    // The record stays in edit until the Cancel after the run, so it is held during every write
    // the run attempts.
    held->EditWithRetry(0);
    // Removes what the first run showed; the single message counted below is then the one of the
    // second run.
    Shown().Clear();
    Select({ 2, 3 });
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, false, false));

    held->Cancel();
    EXPECT_TRUE(OrderExists(2));
    EXPECT_EQ(LinesOf(2), 1);
    EXPECT_TRUE(OrderExists(3)) << "the run stops at the order that failed";
    // Still the figures of order 1 alone. Had order 2 been added, the record would read 600 and
    // 300.00.
    EXPECT_EQ(Archive(), (std::vector<TSale> { { u"101"_s, 300, 150.00, u"A1"_s } }));
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 1);
    // What follows the colon is the cause of the failure and is not compared.
    EXPECT_TRUE(shown.front().startsWith(u"Archiveren gestopt bij order 2: "_s)) << shown.front().toStdString();
}

// An order open at another workstation is named and kept, and nothing of
// it reaches the archive.
TEST_F(OrderArchivingTest, AnOrderHeldElsewhereIsNamedAndKeptWithNothingArchived)
{
    AddOrder(1, u"KLK"_s);
    AddLine(1, { 1, "P", 300, "0.500", "150.00" });
    // A second handle on ORDER plays the other workstation: it keeps order 1 in edit until the
    // Cancel after the run.
    auto held = plonix::testing::OpenDataTable(u"ORDER"_s);
    const std::array<QString, 2> key { u"001"_s, OrderNumber(1) };
    ASSERT_TRUE(held->FindKeyValues(key));
    held->EditWithRetry(0);
    Select({ 1 });
    Shown().AddAnswers({ kChoiceSecond });

    EXPECT_TRUE(ArchiveOrders(m_host, false, false));

    held->Cancel();
    EXPECT_TRUE(OrderExists(1));
    EXPECT_EQ(LinesOf(1), 1);
    // A sale left in the archive with the order kept would be archived a second time by the next
    // run.
    EXPECT_TRUE(Archive().empty());
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(u"Archiveren gestopt bij order 1: de order is in gebruik"_s))
        << shown.front().toStdString();
}

} // namespace
