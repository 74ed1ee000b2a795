// The order lines window without its window: the column set, loading,
// the recomputation, the cell rules, deleting, the stock bookings and what
// the window shows of a line.

#include "orders/order_lines_model.h"
#include "orders/tests/order_test_support.h"

#include "core/app_services.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

using namespace orders_test;

// The file's tests and helpers lie in a namespace of their own: the names
// that the using-directive of order_lines brings in (TOrderLineRows among
// them) stay out of the other tests of the program.
namespace order_lines_model_test {

using namespace order_lines;
namespace lf = order_line_fields;

namespace {

// One stock booking as the model asked for it. What counts is the new quantity minus the old one:
// 0 and 60 give 60 units back.
struct Booking {
    QString cultivation, product;
    double quantityNew, quantityOld;
};

// Runs the model on real tables with its surroundings replaced by hooks that record into the
// members below. A test calls Header before Open, because Open copies m_header into the setup. It
// then loads lines or puts them in m_rows, calls the model, and looks at the rows, the bookings,
// the questions and the log.
class OrderLinesModelTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"KWAL"_s, { { 1, u"A1"_s }, { 2, u"Eerste keus"_s } });
        // Field 10 decides whether a packaging is offered in searches, and field 11 names the
        // product its own stock is booked on. Only " 575" has such a product here.
        Add(u"FUST"_s, { { 1, u" 575"_s }, { 10, u"J"_s }, { 11, u"   9001"_s } });
        Add(u"FUST"_s, { { 1, u"1575"_s }, { 10, u"J"_s } });
        Add(u"FUST"_s, { { 1, u" 576"_s }, { 10, u"J"_s } });
        Add(u"FUST"_s, { { 1, u" 999"_s } }); // not offered
    }
    void TearDown() override
    {
        // The model was built on a reference to the tables, so it goes first.
        m_model.reset();
        m_tables.reset();
        OrdersTest::TearDown();
    }

    // An order header of company 001, number 7.
    void Header(const QString &method, std::map<int, QString> fields = {})
    {
        fields[13] = fields.count(13) != 0 ? fields[13] : u"FH    A"_s;
        fields[14] = method;
        // emplace keeps a value that the test passed itself, so these are defaults. The date in
        // field 21 is the one the trip rows of the tests use; field 20 is today, which keeps the
        // order recent unless a test sets it back.
        fields.emplace(35, u"002"_s);
        fields.emplace(21, u"20261215"_s);
        fields.emplace(17, QDate::currentDate().toString(u"dd-MM-yy"_s));
        fields.emplace(20, QDate::currentDate().toString(u"yyyyMMdd"_s));
        AddOrder(7, fields);
        m_header = TStrList();
        // The model reads its header from this list and not from the stored row, so both get the
        // same values. Index f is field number f; company and number come separately, as they are
        // not in the map.
        for (int f = 0; f <= 84; ++f) {
            m_header.Add(fields.count(f) != 0 ? fields[f] : QString());
        }
        m_header.Put(1, u"001"_s);
        m_header.Put(2, N(7, 6));
    }
    void Open(std::vector<bool> switches = std::vector<bool>(100, false))
    {
        // This assignment destroys the former tables. A test that opens a second time therefore
        // resets the model first, then the tables.
        m_tables = std::make_unique<TDbList>();
        ASSERT_TRUE(OpenDbfTbls(nullptr,
                                { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDSORT),
                                  TTableSpec(TableIdKARBEL), TTableSpec(TableIdRIT), TTableSpec(TableIdPROD),
                                  TTableSpec(TableIdFUST), TTableSpec(TableIdKWAL), TTableSpec(TableIdVEILGRP),
                                  TTableSpec(TableIdBRFTYPE), TTableSpec(TableIdBEDRF), TTableSpec(TableIdLOCBDRBR),
                                  TTableSpec(TableIdVBNSCD) },
                                false, *m_tables))
            << m_tableMessages.join(u"; "_s).toStdString();
        TOrderLinesSetup setup;
        setup.header = m_header;
        setup.packageSwitches = std::move(switches);
        TOrderLinesHooks hooks;
        // Notes the name of each lock that is asked for, also of one that is then refused.
        hooks.lockItem = [this](const QString &item) {
            m_locks << item;
            return !m_refusedLocks.contains(item);
        };
        // A product in m_stockFails is refused before anything is recorded. Equal quantities
        // succeed without leaving a record, so a test that counts bookings sees real movements.
        hooks.mutateStock = [this](const QString &cultivation, const QString &product, double n, double o) {
            if (m_stockFails.contains(product.trimmed())) {
                return false;
            }
            if (std::abs(n - o) > 0.00001) {
                m_bookings.push_back({ cultivation, product.trimmed(), n, o });
            }
            return true;
        };
        // Keeps the question and answers with m_answer; 1 is the answer by which a deletion is
        // called off.
        hooks.choose = [this](const QString &question, const QStringList &, const QString &, const QString &, int) {
            m_questions << question;
            return m_answer;
        };
        // The rows are passed by reference and belong to the fixture. Replacing the model leaves
        // them as they are, so a test fills them anew after Open.
        m_model = std::make_unique<TOrderLinesModel>(nullptr, *m_tables, m_rows, setup, hooks);
    }
    TOrderLine Line(int row) { return m_rows.Read(row); }
    // Types the text into the cell and leaves it.
    TCellExitResult Type(int row, int field, const QString &text, TExitWay way = TExitWay::Enter)
    {
        TOrderLine line = m_rows.Read(row);
        // Set changes the cell but not its last accepted copy, unlike SetBoth. That difference is
        // how CellExit can tell a changed cell from one that was merely passed through.
        line.Set(field, text);
        m_rows.Write(row, line);
        m_rows.SetCurrentRow(row);
        // The row has to be written and made current before this call, since the model works on
        // m_rows and not on the local line.
        return m_model->CellExit(field, row, way);
    }
    // A filled product line in memory.
    TOrderLine MemoryLine(const char *kind, double units, double packages, const char *delivery = "L")
    {
        TOrderLine line;
        // SetBoth gives value and accepted copy the same text, so the line looks settled. It has
        // no position, which makes it a new line to the model. Units of 10 and 5 packages give a
        // total of 50.
        line.SetBoth(lf::kKind, QString::fromUtf8(kind));
        line.SetBoth(lf::kDescription, u"Rozen"_s);
        line.SetBoth(lf::kProduct, u"    1234"_s);
        line.SetBoth(lf::kUnitsPerPackage, N(int(units), 4));
        line.SetBoth(lf::kPackages, N(int(packages), 7));
        line.SetBoth(lf::kTotalUnits, N(int(units * packages), 8));
        line.SetBoth(lf::kDelivery, QString::fromUtf8(delivery));
        return line;
    }
    bool LoggedContains(const QString &text) const
    {
        for (const QString &line : Logged()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    TStrList m_header;
    std::unique_ptr<TDbList> m_tables;
    TMemoryOrderLineRows m_rows;
    // Declared after the tables and the rows it refers to, so it is also destroyed before them.
    std::unique_ptr<TOrderLinesModel> m_model;
    QStringList m_locks;
    QStringList m_refusedLocks;
    QStringList m_stockFails;
    QStringList m_questions;
    int m_answer = 2;
    std::vector<Booking> m_bookings;
};

// ---- columns ----

TEST(OrderLinesColumns, DependOnSalesMethodAndSwitches)
{
    // For the fields under "absent" a column may still exist, as long as it is not among the shown
    // ones.
    struct Case {
        const char *name;
        const char *method;
        const char *auction;
        std::vector<int> switchesOn;
        std::vector<int> shown;
        std::vector<int> absent;
    } cases[] = {
        { "invoice order: no delivery-note columns, VAT and levy", "FAC", "FH    ", {}, { 17, 18, 55 }, { 29, 56, 57, 35 } },
        { "clock sale: no price, auction group and quality", "KLK", "FH    ", {}, { 34, 36, 29, 57, 91 }, { 15, 8 } },
        { "mediation at VBA: price and ordered-by-buyer", "BB1", "VBA   ", {}, { 15, 58, 37, 8 }, { 91 } },
        { "VRM clock service shows the price", "KLS", "VRM   ", {}, { 15 }, { 34 } },
        { "switch 27 the position, 20 remarks", "KLK", "FH    ", { 27, 20 }, { 4, 23, 24, 25 }, {} },
        { "every switch at once stays within the limit", "BB1", "VBA   ", { 18, 20, 27, 29, 56 },
          { 80, 4, 94, 95, 23 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderLinesSetup setup;
        for (int f = 0; f <= 84; ++f) {
            setup.header.Add(QString());
        }
        setup.header.Put(14, QString::fromLatin1(c.method));
        setup.header.Put(13, QString::fromLatin1(c.auction) + QStringLiteral("A"));
        setup.header.Put(35, QStringLiteral("002"));
        // The switch numbers index the vector directly; the others stay at their default.
        for (int n : c.switchesOn) {
            setup.packageSwitches[std::size_t(n)] = true;
        }
        const TColumnSet set = SetUpColumns(setup);
        // Columns from index set.shown onwards are hidden. FirstColumnOf gives a negative index
        // for a field without a column, which must be ruled out before the comparison.
        const auto shownHas = [&](int field) {
            const int column = set.FirstColumnOf(field);
            return column >= 0 && column < set.shown;
        };
        for (int field : c.shown) {
            EXPECT_TRUE(shownHas(field)) << field;
        }
        for (int field : c.absent) {
            EXPECT_FALSE(shownHas(field)) << field;
        }
        // Holds for every case, also the one with five switches on: nothing is cut off and the
        // line kind is the first column.
        EXPECT_FALSE(set.truncated);
        EXPECT_LE(int(set.columns.size()), kMaxColumnEntries);
        EXPECT_EQ(set.columns[0].field, lf::kKind);
    }
}

TEST(OrderLinesColumns, CartColumnsFollowThePackagingWithSwitch29AndCopiesAreHidden)
{
    // Switch 29 puts the carts right behind the packaging. The columns for internal use, such as
    // the copy of the packaging, the sort summary and the cart list, have to lie in the hidden
    // tail.
    TOrderLinesSetup setup;
    for (int f = 0; f <= 84; ++f) {
        setup.header.Add(QString());
    }
    setup.header.Put(14, QStringLiteral("KLK"));
    setup.header.Put(35, QStringLiteral("002"));
    setup.packageSwitches[29] = true;
    const TColumnSet set = SetUpColumns(setup);
    const int packaging = set.FirstColumnOf(lf::kPackaging);
    EXPECT_EQ(set.columns[std::size_t(packaging + 1)].field, lf::kCarts);
    int copies = 0;
    // The tail is scanned in full because FirstColumnOf would stop at the visible packaging
    // column.
    for (int i = set.shown; i < int(set.columns.size()); ++i) {
        if (set.columns[std::size_t(i)].field == lf::kPackaging) {
            EXPECT_EQ(set.columns[std::size_t(i)].kind, TColumnKind::Copy);
            ++copies;
        }
    }
    EXPECT_GE(copies, 1);
    EXPECT_GE(set.ColumnOfKind(TColumnKind::SortSummary), set.shown);
    EXPECT_GE(set.ColumnOfKind(TColumnKind::CartList), set.shown);
}

// ---- loading ----

TEST_F(OrderLinesModelTest, LoadsOnlyThisOrderInDisplayOrderWithStickerStatuses)
{
    Header(u"KLK"_s);
    AddLine(7, 1, { { 4, N(2, 3) }, { 9, u"Tweede"_s }, { 13, N(100, 8) }, { 62, N(100, 8) }, { 63, N(40, 8) } });
    AddLine(7, 2, { { 4, N(1, 3) }, { 9, u"Eerste"_s } });
    // Orders 8 and 6 lie on either side of order 7 in the key, so a scan that starts too early or
    // runs on too long would show up.
    AddLine(8, 1, { { 4, N(1, 3) }, { 9, u"Andere order"_s } });
    AddLine(6, 1, { { 4, N(1, 3) }, { 9, u"Nog een order"_s } });
    Open();
    ASSERT_TRUE(m_model->TakeOrderLocks());
    // The header names no trip, so the order itself is the one lock taken.
    EXPECT_EQ(m_locks, QStringList { u"ORDERS:001     7"_s });
    ASSERT_TRUE(m_model->LoadOrderLines());
    ASSERT_EQ(m_rows.Count(), 2);
    EXPECT_EQ(Line(1).Trimmed(9), u"Eerste"_s);
    EXPECT_EQ(Line(2).Trimmed(9), u"Tweede"_s);
    EXPECT_EQ(Line(2).stickers[0], u"A"_s);
    EXPECT_EQ(Line(2).stickers[1], u" "_s);
    EXPECT_EQ(Line(2).stickers[2], u"I"_s);
    // After loading, value and accepted copy are equal; otherwise leaving an untouched cell would
    // look like a change.
    EXPECT_EQ(Line(2).Accepted(lf::kDescription), Line(2).Get(lf::kDescription));
}

TEST_F(OrderLinesModelTest, ARefusedTripLockEndsTheLoading)
{
    // The header rides trip 1, the line trip 2. TakeOrderLocks succeeds because it does not know
    // trip 2 yet; that trip turns up while the lines are read, and its refused lock then makes the
    // loading fail.
    Header(u"KLK"_s, { { 71, u"  1"_s } });
    AddTrip(u"20261215"_s, 1, 0);
    AddTrip(u"20261215"_s, 2, 0);
    AddLine(7, 1, { { 9, u"Een"_s }, { 65, u"  2"_s } });
    Open();
    // The lock name holds the date and the trip number in three positions, hence two blanks before
    // the 2.
    m_refusedLocks << u"RIT:20261215  2"_s;
    ASSERT_TRUE(m_model->TakeOrderLocks());
    EXPECT_FALSE(m_model->LoadOrderLines());
}

// The fault that was mended: a composition's head line ("D") booked nothing
// but was counted in the baseline, so each first save after loading gave
// its units back.
TEST_F(OrderLinesModelTest, CompositionHeadLineIsNotGivenBackOnTheFirstSave)
{
    Header(u"KLK"_s);
    // Kind P with delivery D marks the head of a composition. Its units are delivered through the
    // partial line below, so that line's 60 belong in the stock baseline and these 100 do not.
    AddLine(7, 1, { { 9, u"Boeket"_s }, { 6, u"    5000"_s }, { 26, u"P"_s }, { 41, u"D"_s }, { 12, N(10, 7) },
                    { 13, N(100, 8) } });
    AddLine(7, 2, { { 9, u"Roos"_s }, { 6, u"    5001"_s }, { 26, u"D"_s }, { 41, u"L"_s }, { 12, N(10, 7) },
                    { 13, N(60, 8) } });
    Open();
    ASSERT_TRUE(m_model->LoadOrderLines());
    EXPECT_EQ(m_model->StockBaseline().count(StockKey(QString(), u"    5000"_s)), 0u);
    EXPECT_DOUBLE_EQ(m_model->StockBaseline()[StockKey(QString(), u"    5001"_s)], 60);
    // Nothing was edited after loading, so the differences against the baseline must all be zero.
    ASSERT_TRUE(m_model->BookStockDifferences());
    EXPECT_TRUE(m_bookings.empty()) << m_bookings.front().product.toStdString();
}

// ---- recomputation ----

TEST_F(OrderLinesModelTest, RecomputeSetsUnitsTotalsAndTheRemainder)
{
    Header(u"KLK"_s);
    Open();
    TOrderLine head = MemoryLine("P", 10, 5);
    head.SetBoth(lf::kUnitPrice, u"   0.250"_s);
    TOrderLine part = MemoryLine("D", 10, 3);
    // The total is blanked so that the recomputation has to derive it: 10 units times 3 packages.
    part.SetBoth(lf::kTotalUnits, QString());
    m_rows.Replace({ head, part, MemoryLine("D", 10, 2) });
    m_rows.SetCurrentRow(2);
    // The two partial lines come to 30 and 20, exactly the 50 of the head, so the remainder is 0
    // and green. It is visible because the current row is a partial line.
    m_model->RecomputeOrderLines();
    EXPECT_EQ(Line(2).Trimmed(lf::kTotalUnits), u"30"_s);
    EXPECT_TRUE(m_model->Remainder().visible);
    EXPECT_EQ(m_model->Remainder().text, u"Nog in te delen: 0"_s);
    EXPECT_TRUE(m_model->Remainder().green);
    // The totals count the head alone; adding the parts would double them to 10 packages and 100
    // units. The price footer follows from that: 50 times 0.250 is 12.50.
    EXPECT_DOUBLE_EQ(m_model->Totals().packages, 5);
    EXPECT_DOUBLE_EQ(m_model->Totals().units, 50);
    EXPECT_EQ(m_model->FooterTexts()[lf::kUnitPrice].trimmed(), u"12.50"_s);

    TOrderLine less = Line(3);
    // One package leaves the last part at 10 units. The parts then cover 40 of the 50, and 10
    // remain.
    less.Set(lf::kPackages, N(1, 7));
    m_rows.Write(3, less);
    m_model->RecomputeOrderLines();
    EXPECT_EQ(m_model->Remainder().text, u"Nog in te delen: 10"_s);
    EXPECT_FALSE(m_model->Remainder().green);
    // On the head line itself there is nothing to divide, so the remainder is hidden.
    m_rows.SetCurrentRow(1);
    m_model->RecomputeOrderLines();
    EXPECT_FALSE(m_model->Remainder().visible);
}

TEST_F(OrderLinesModelTest, TripOverloadIsReportedOnceAtTheLimitAndNeverWithoutALimit)
{
    // The trip already carries 6.00. Four carts bring it to exactly 10, which counts as
    // overloaded, while three stop at 9. Without a maximum even 400 carts give no message.
    struct Case {
        const char *name;
        double limitField;
        int carts;
        bool reported;
    } cases[] = {
        { "equal to the maximum", 10, 4, true },
        { "below the maximum", 10, 3, false },
        { "no maximum", 0, 400, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Header(u"KLK"_s, { { 71, u"  1"_s }, { 35, u"002"_s } });
        // Field 7 tells whether the maximum of field 8 applies, and field 10 holds the load
        // already stored for the trip.
        Add(u"RIT"_s, { { 1, u"20261215"_s }, { 2, u"  1"_s }, { 7, c.limitField > 0 ? u"J"_s : u"N"_s },
                        { 8, N(int(c.limitField), 4) }, { 10, u"    6.00"_s } });
        Open();
        ASSERT_TRUE(m_model->TakeOrderLocks());
        TOrderLine line = MemoryLine("P", 10, 5);
        line.SetBoth(lf::kCarts, N(c.carts, 3));
        line.SetBoth(lf::kTrip, u"  1"_s);
        m_rows.Replace({ line });
        // A new logger starts with an empty log, so messages from opening and locking, or from the
        // previous case, are not counted.
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_model->RecomputeOrderLines();
        // The second pass finds the same overload again and must stay silent.
        m_model->RecomputeOrderLines();
        int reports = 0;
        for (const QString &logged : Logged()) {
            reports += logged.contains(u"is overbeladen"_s) ? 1 : 0;
        }
        EXPECT_EQ(reports, c.reported ? 1 : 0);
        plonix::testing::OpenDataTable(u"RIT"_s); // keep the fixture's tables usable
        m_model.reset();
        m_tables.reset();
        auto rit = plonix::testing::OpenDataTable(u"RIT"_s);
        rit->SetIndexNr(0);
        // The next case adds the same trip and the same order under the same keys. Blanking the
        // old rows makes sure that the model finds the new ones.
        for (rit->First(); !rit->Eof(); rit->Next()) {
            rit->BlankRecord();
        }
        auto orders = plonix::testing::OpenDataTable(u"ORDER"_s);
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next()) {
            orders->BlankRecord();
        }
    }
}

// Trip 2 is known through the line alone. The recomputation has to bring it in and add the line's
// 4 carts to the stored 6 in the same pass; the total of 10 reaches the maximum.
TEST_F(OrderLinesModelTest, TheLineThatBringsInATripCountsOnItAtOnce)
{
    // The header rides trip 1; the line is typed onto trip 2, which holds 6 of its 10 carts.
    Header(u"KLK"_s, { { 71, u"  1"_s }, { 35, u"002"_s } });
    Add(u"RIT"_s, { { 1, u"20261215"_s }, { 2, u"  2"_s }, { 7, u"J"_s }, { 8, N(10, 4) }, { 10, u"    6.00"_s } });
    Open();
    ASSERT_TRUE(m_model->TakeOrderLocks());
    TOrderLine line = MemoryLine("P", 10, 5);
    line.SetBoth(lf::kCarts, N(4, 3));
    line.SetBoth(lf::kTrip, u"  2"_s);
    m_rows.Replace({ line });
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    // One call on purpose: with two, a count that lagged one pass behind would go unnoticed.
    m_model->RecomputeOrderLines();
    int reports = 0;
    for (const QString &logged : Logged()) {
        reports += logged.contains(u"is overbeladen"_s) ? 1 : 0;
    }
    EXPECT_EQ(reports, 1) << "the first pass already counts the line";
}

TEST_F(OrderLinesModelTest, ASentOrderThatChangedMarksItsLinesAndDropsALotBeyondTheLetterMaximum)
{
    Header(u"KLK"_s, { { 40, u"V"_s } });
    // The maximum is found in two steps: auction and letter code give letter type 1, and the row
    // of that type gives at most 2 lots.
    Add(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"A"_s }, { 4, u"1"_s } });
    Add(u"BRFTYPE"_s, { { 1, u"FH    "_s }, { 2, u"1"_s }, { 5, u" 2"_s } });
    Open();
    // The first line was printed and changed after sending, the second was printed and sent
    // unchanged, and the third is new. Together they are three lots on a letter that may hold two.
    TOrderLine sent = MemoryLine("P", 10, 5);
    sent.SetBoth(lf::kLetterPrinted, u"A"_s);
    sent.SetBoth(lf::kSendStatus, u"Z"_s); // changed after sending
    sent.SetBoth(lf::kLetterNumber, u"   501"_s);
    sent.SetBoth(lf::kLetterVersion, u" 2"_s);
    TOrderLine other = MemoryLine("P", 10, 5);
    other.SetBoth(lf::kLetterPrinted, u"A"_s);
    other.SetBoth(lf::kSendStatus, u"V"_s);
    TOrderLine added = MemoryLine("P", 10, 5); // new on the sent letter
    m_rows.Replace({ sent, other, added });
    m_rows.SetCurrentRow(1);
    m_model->RecomputeOrderLines();
    // One changed line is enough to bring the whole order from sent back to changed, which also
    // opens the way to send it again.
    EXPECT_EQ(m_model->WindowStatus(), u"Z"_s);
    EXPECT_TRUE(m_model->ResendEnabled());
    // The change spreads to the line that was itself untouched. Its accepted copy goes along, so
    // the new status does not look like an edit.
    EXPECT_EQ(Line(2).Trimmed(lf::kSendStatus), u"Z"_s);
    EXPECT_EQ(Line(2).Accepted(lf::kSendStatus), u"Z"_s);
    // The third lot goes over the maximum and its row is emptied; the message in the log names the
    // limit.
    EXPECT_FALSE(Line(3).IsFilled());
    EXPECT_TRUE(LoggedContains(u"Niet toegestaan om meer dan 2 partijen bij deze gewijzigde brief"_s));
}

TEST_F(OrderLinesModelTest, CartsAreRenumberedOnlyBeforeAnythingWasSentOrChecked)
{
    for (const char *exitCheck : { "001", "002" }) {
        SCOPED_TRACE(exitCheck);
        // Empty on the first round. On the second it clears what the first left behind, the model
        // before its tables.
        m_model.reset();
        m_tables.reset();
        auto orders = plonix::testing::OpenDataTable(u"ORDER"_s);
        orders->SetIndexNr(0);
        // Both rounds store order 7, so the row of the first is blanked before Header writes the
        // next.
        for (orders->First(); !orders->Eof(); orders->Next()) {
            orders->BlankRecord();
        }
        orders.reset();
        Header(u"KLK"_s, { { 83, QString::fromUtf8(exitCheck) } });
        Open();
        TOrderLine first = MemoryLine("P", 10, 5);
        first.SetBoth(lf::kFirstCart, N(3, 6));
        first.SetBoth(lf::kCarts, N(2, 3));
        TOrderLine second = MemoryLine("P", 10, 5);
        second.SetBoth(lf::kFirstCart, N(9, 6));
        second.SetBoth(lf::kCarts, N(1, 3));
        m_rows.Replace({ first, second });
        m_model->RecomputeOrderLines();
        // With "001" in field 83 the numbering may still move: the first line starts at 3 with 2
        // carts, so the second starts at 5. With "002" the number 9 that was given out stays.
        EXPECT_EQ(Line(2).Trimmed(lf::kFirstCart), QString::fromLatin1(exitCheck) == u"001"_s ? u"5"_s : u"9"_s);
    }
}

// ---- cell rules ----

TEST_F(OrderLinesModelTest, QuantityAndCodeRules)
{
    // A refusal takes one of two forms. In some cells the text is wiped, as with 10000 packages;
    // in others it stays for correction, as with an unknown quality. Some input is put right and
    // accepted instead: -3 packages become 1, and 1.5 as a price becomes 1.500.
    struct Case {
        const char *name;
        const char *method;
        int field;
        const char *text;
        bool accepted;
        const char *stored; // the cell afterwards, trimmed
    } cases[] = {
        { "9999 packages", "KLK", lf::kPackages, "9999", true, "9999" },
        { "10000 packages refused", "KLK", lf::kPackages, "10000", false, "" },
        { "10000 packages on an invoice", "FAC", lf::kPackages, "10000", true, "10000" },
        { "negative packages become 1", "KLK", lf::kPackages, "-3", true, "1" },
        { "blank units per package become 1", "KLK", lf::kUnitsPerPackage, "", true, "1" },
        { "units not numeric", "KLK", lf::kUnitsPerPackage, "x", false, "x" },
        { "4-position packaging refused", "KLK", lf::kPackaging, "1575", false, "" },
        { "4-position packaging on an invoice", "FAC", lf::kPackaging, "1575", true, "1575" },
        { "packaging not offered in searches", "KLK", lf::kPackaging, " 999", false, "" },
        { "text line on a clock sale", "KLK", lf::kKind, "T", false, "" },
        { "text line on an invoice", "FAC", lf::kKind, "T", true, "T" },
        { "quality unknown", "KLK", lf::kQuality, "ZZ", false, "ZZ" },
        { "quality known", "KLK", lf::kQuality, "A1", true, "A1" },
        { "large lot with 0 carts", "KLK", lf::kLargeLot, "J", false, "J" },
        { "large lot N", "KLK", lf::kLargeLot, "N", true, "N" },
        { "large lot with 0 carts at VBA mediation", "BB1", lf::kLargeLot, "J", true, "J" },
        { "large lot rubbish", "KLK", lf::kLargeLot, "Q", false, "Q" },
        { "ordered by buyer", "BB1", lf::kOrderedByBuyer, "x", true, "N" },
        { "price", "FAC", lf::kUnitPrice, "1.5", true, "1.500" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model.reset();
        m_tables.reset();
        // The cell rules take the sales method and auction from the header list, so no order row
        // is stored. The VBA cases need their own auction, because the rule for a large lot
        // without carts differs there.
        m_header = TStrList();
        for (int f = 0; f <= 84; ++f) {
            m_header.Add(QString());
        }
        m_header.Put(1, u"001"_s);
        m_header.Put(2, N(7, 6));
        m_header.Put(13, QString::fromUtf8(c.method) == u"BB1"_s ? u"VBA   A"_s : u"FH    A"_s);
        m_header.Put(14, QString::fromUtf8(c.method));
        m_header.Put(35, u"002"_s);
        Open();
        TOrderLine first = MemoryLine("P", 10, 5);
        // The text is typed into row 2, below a filled line, so that the rules for a first line do
        // not play a part.
        m_rows.Replace({ first, MemoryLine("P", 10, 5) });
        const TCellExitResult result = Type(2, c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(result.accepted, c.accepted);
        // The row is read again because CellExit may have rewritten or emptied the cell.
        EXPECT_EQ(Line(2).Trimmed(c.field), QString::fromUtf8(c.stored));
    }
}

// The fault that was mended: a refused 4-position code became the last
// accepted one, so typing it again passed as "unchanged".
TEST_F(OrderLinesModelTest, ARefusedPackagingCodeIsRefusedAgainWhenRetyped)
{
    Header(u"KLK"_s);
    Open();
    TOrderLine line = MemoryLine("P", 10, 5);
    line.SetBoth(lf::kPackaging, u" 575"_s);
    m_rows.Replace({ line });
    EXPECT_FALSE(Type(1, lf::kPackaging, u"1575"_s).accepted);
    // The accepted copy still holds " 575" after the refusal, so typing 1575 again counts as a
    // change and is checked once more.
    EXPECT_EQ(Line(1).Accepted(lf::kPackaging), u" 575"_s);
    EXPECT_FALSE(Type(1, lf::kPackaging, u"1575"_s).accepted);
    EXPECT_TRUE(LoggedContains(u"fustcode van meer dan 3 posities"_s));
    EXPECT_TRUE(Type(1, lf::kPackaging, u" 575"_s).accepted);

    // The stock check sees the packaging accepted before, so a line moved
    // to another packaging counts all its packages; the copy follows after.
    QStringList seen;
    // The hook notes the accepted packaging at the moment of the check, refuses the first call and
    // would approve later ones.
    m_model->Hooks().checkPackagingStock = [&](order_lines::TOrderLineRows &rows, int row) {
        seen << rows.Read(row).Accepted(lf::kPackaging);
        return seen.size() > 1;
    };
    EXPECT_FALSE(Type(1, lf::kPackaging, u" 576"_s).accepted);
    EXPECT_EQ(seen, QStringList { u" 575"_s });
    // Although the stock check refused, value and accepted copy now both hold " 576". The cursor
    // is kept in the cell once, and the next exit passes without a new check.
    EXPECT_EQ(Line(1).Accepted(lf::kPackaging), u" 576"_s);
    EXPECT_EQ(Line(1).Get(lf::kPackaging), u" 576"_s);
    // Leaving the cell again finds it unchanged and accepts it.
    EXPECT_TRUE(Type(1, lf::kPackaging, u" 576"_s).accepted);
    EXPECT_EQ(seen.size(), 1);
}

// The fault that was mended: the code was looked up only as typed, so "575"
// (or "575 " from a product load) never found the packaging " 575" and
// every new line lost its packaging.
TEST_F(OrderLinesModelTest, APackagingCodeIsFoundInItsStoredFormAndTheCellTakesIt)
{
    Header(u"KLK"_s);
    Open();
    // Stored codes have four positions with the blank in front. The cell must end in that form,
    // since the comparison with the table is by text.
    struct Case {
        const char *name;
        const char *accepted; // the last-accepted copy before
        const char *typed;
        bool ok;
        const char *cell;
        bool loadApplied; // the changed-code path (load, stock check) ran
    } cases[] = {
        { "typed without its blank", "", "575", true, " 575", true },
        { "typed with a trailing blank", "", "575 ", true, " 575", true },
        { "as stored", "", " 575", true, " 575", true },
        { "a product load's code, unchanged", "575 ", "575 ", true, " 575", false },
        { "not offered in searches", "", "999", false, "", false },
        { "unknown", "", "123", false, "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderLine line = MemoryLine("P", 10, 5);
        // Sets the starting point for the comparison. When it equals the typed text, as with "575
        // ", the cell counts as unchanged: its form is corrected, but the stock check does not
        // run.
        line.SetBoth(lf::kPackaging, QString::fromUtf8(c.accepted));
        m_rows.Replace({ line });
        int checks = 0;
        m_model->Hooks().checkPackagingStock = [&](order_lines::TOrderLineRows &, int) {
            ++checks;
            return true;
        };
        EXPECT_EQ(Type(1, lf::kPackaging, QString::fromUtf8(c.typed)).accepted, c.ok);
        // Compared without trimming, because the leading blank is the point of the test. After a
        // refusal the cell is empty.
        EXPECT_EQ(Line(1).Get(lf::kPackaging), QString::fromUtf8(c.cell));
        if (c.ok) {
            EXPECT_EQ(Line(1).Accepted(lf::kPackaging), QString::fromUtf8(c.cell));
        }
        // The stock check lies on the path for a changed code, so whether the hook was called
        // tells if that path was taken.
        EXPECT_EQ(checks > 0, c.loadApplied);
    }
}

TEST_F(OrderLinesModelTest, LineKindRules)
{
    Header(u"DV "_s);
    Open();
    // With method DV the lines go in pairs, P on the odd rows and L on the even ones.
    m_rows.Replace({ MemoryLine("P", 1, 1), MemoryLine("L", 1, 1), TOrderLine(), TOrderLine() });
    TOrderLine third = Line(3);
    // A description makes row 3 a line in use; row 4 stays blank to show that the second half of
    // the pair is set as well.
    third.Set(lf::kDescription, u"Derde"_s);
    m_rows.Write(3, third);
    // The typed L is accepted but corrected to P, because the position in the pair decides.
    EXPECT_TRUE(Type(3, lf::kKind, u"L"_s).accepted);
    EXPECT_EQ(Line(3).Kind(), u"P"_s); // odd position
    EXPECT_EQ(Line(4).Kind(), u"L"_s); // the blank next row follows

    m_model.reset();
    m_tables.reset();
    // The second half needs another sales method. The header list is changed before Open, since
    // that is where the new model takes it from.
    m_header.Put(14, u"KLK"_s);
    Open();
    m_rows.Replace({ TOrderLine(), MemoryLine("P", 1, 1) });
    TOrderLine first = Line(1);
    first.Set(lf::kDescription, u"Eerste"_s);
    m_rows.Write(1, first);
    // A partial line divides the line above it, so the first row cannot be one.
    EXPECT_FALSE(Type(1, lf::kKind, u"D"_s).accepted);
    EXPECT_TRUE(LoggedContains(u"Eerste regel mag geen Deelregel (D) zijn."_s));
    EXPECT_TRUE(Type(2, lf::kKind, u"D"_s).accepted);
    // A partial line has no carts of its own, so the count becomes 0.
    EXPECT_EQ(Line(2).Trimmed(lf::kCarts), u"0"_s);
    // A cell right of the kind on a row without a kind goes back to the kind.
    m_rows.Replace({ TOrderLine() });
    const TCellExitResult back = Type(1, lf::kPackages, u"5"_s);
    // The typed 5 is dropped and the next cell is the kind, so a row cannot get figures before its
    // kind is known.
    EXPECT_EQ(back.nextField, lf::kKind);
    EXPECT_EQ(Line(1).Trimmed(lf::kPackages), u""_s);
}

TEST_F(OrderLinesModelTest, MinimumPricesExcludeEachOtherAndCartsOnANewLineOfASentOrder)
{
    Header(u"KLK"_s);
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    // Starts with field 92 filled, so that entering field 91 has something to clear. The second
    // entry then proves the same in the other direction.
    line.SetBoth(92, u"   1.000"_s);
    m_rows.Replace({ line });
    EXPECT_TRUE(Type(1, 91, u"2"_s).accepted);
    EXPECT_EQ(Line(1).Trimmed(92), u""_s);
    EXPECT_TRUE(Type(1, 92, u"3"_s).accepted);
    EXPECT_EQ(Line(1).Trimmed(91), u""_s);

    m_model->SetWindowStatus(u"V"_s);
    // With status V the order has been sent. The line has no position yet, so it is new, and it
    // may not bring extra carts: 2 is refused and 0 is allowed.
    EXPECT_FALSE(m_model->CheckCartCount(Line(1), 2));
    EXPECT_TRUE(m_model->CheckCartCount(Line(1), 0));
    TOrderLine printed = Line(1);
    // With a position and 3 carts printed, the line may keep up to that number: 3 passes and 4
    // does not.
    printed.Set(lf::kPosition, N(1, 3));
    printed.Set(lf::kCartsPrinted, N(3, 3));
    EXPECT_FALSE(m_model->CheckCartCount(printed, 4));
    EXPECT_TRUE(m_model->CheckCartCount(printed, 3));
}

TEST_F(OrderLinesModelTest, SearchesByColumn)
{
    Header(u"BB1"_s, { { 13, u"VBA   A"_s } });
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.Set(lf::kProductSearchCode, u"123"_s);
    // Fills the second sort code and leaves the first empty. The second value column can then
    // search by S20, while the first has nothing to search by.
    line.Set(lf::kSortCode1 + 1, u"S20"_s);
    m_rows.Replace({ line });
    // The kind of search follows from the column, and the row supplies the filter or the starting
    // text. The product number is padded to seven positions, as the product table holds it: "123"
    // starts at "    123".
    struct Case {
        const char *name;
        int field;
        TOrderLineSearch::Kind kind;
        int tableId;
        int index;
        int filterField;
        const char *filterValue;
        const char *startText;
    } cases[] = {
        { "a number starts at the padded product number", lf::kProductSearchCode, TOrderLineSearch::Kind::Record,
          TableIdPROD, 1, 0, "", "    123" },
        { "packaging offered in searches", lf::kPackaging, TOrderLineSearch::Kind::Record, TableIdFUST, 3, 10, "J",
          "" },
        { "auction groups of the centre", lf::kAuctionGroup, TOrderLineSearch::Kind::Record, TableIdVEILGRP, 3, 6,
          "VBA   A", "" },
        { "values of the sort code", lf::kSortValue1 + 1, TOrderLineSearch::Kind::Record, TableIdSRTKMGW, 1, 1,
          "S20", "" },
        { "no sort code: nothing", lf::kSortValue1, TOrderLineSearch::Kind::None, 0, 1, 0, "", "" },
        { "the characteristics window", lf::kSortCount, TOrderLineSearch::Kind::SortWindow, 0, 1, 0, "", "" },
        { "the template picker", lf::kKind, TOrderLineSearch::Kind::TemplatePicker, 0, 1, 0, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TOrderLineSearch search = m_model->CellSearch(c.field, 1);
        EXPECT_EQ(search.kind, c.kind);
        if (c.kind == TOrderLineSearch::Kind::Record) {
            EXPECT_EQ(search.tableId, c.tableId);
            EXPECT_EQ(search.indexNumber, c.index);
            EXPECT_EQ(search.filterField, c.filterField);
            EXPECT_EQ(search.filterValue, QString::fromUtf8(c.filterValue));
            EXPECT_EQ(search.startText, QString::fromUtf8(c.startText));
            // The tag carries the field number, by which the result can be matched to its cell.
            EXPECT_EQ(search.tag, c.field);
            // A filtered search needs an index of the table that leads with
            // the filter field; without one its list stays empty.
            // (Tables the lines model opens.)
            if (TDbfTb *table = m_tables->GetTable(c.tableId); c.filterField != 0 && table != nullptr) {
                ASSERT_LE(c.index, table->IndexCount());
                // Puts the table on the index that the search would use for as long as the scope
                // lives, so KeyMap describes that index.
                TIndexScope scope(*table, c.index);
                ASSERT_GE(table->KeyMap().size(), 2u);
                // Entry 1 of the key map is the leading field, which is why at least two entries
                // are required above.
                EXPECT_EQ(table->KeyMap()[1], c.filterField);
            }
        }
    }
    // The case without a sort code yields no search but does leave this message.
    EXPECT_TRUE(LoggedContains(u"Deze sortering kan niet worden ingevoerd"_s));
}

// ---- deleting and stock ----

TEST_F(OrderLinesModelTest, ChangingTheProductMovesTheUnitsAndAFailureUndoesTheBookings)
{
    Header(u"KLK"_s);
    // Stored with 50 units of product 1234 in packaging 575, whose own product is 9001. Loading
    // makes this the baseline for the differences below.
    AddLine(7, 1, { { 9, u"Roos"_s }, { 6, u"    1234"_s }, { 26, u"P"_s }, { 41, u"L"_s }, { 10, u" 575"_s },
                    { 12, N(5, 7) }, { 13, N(50, 8) } });
    Open();
    ASSERT_TRUE(m_model->LoadOrderLines());
    TOrderLine line = Line(1);
    line.Set(lf::kProduct, u"    4321"_s);
    m_rows.Write(1, line);
    ASSERT_TRUE(m_model->BookStockDifferences());
    // The 50 units go to product 4321 first and come back from 1234 after that. The packaging
    // gives no booking, as the 5 packages did not change.
    ASSERT_EQ(m_bookings.size(), 2u);
    EXPECT_EQ(m_bookings[0].product, u"4321"_s);
    EXPECT_DOUBLE_EQ(m_bookings[0].quantityNew - m_bookings[0].quantityOld, 50);
    EXPECT_EQ(m_bookings[1].product, u"1234"_s);
    EXPECT_DOUBLE_EQ(m_bookings[1].quantityNew - m_bookings[1].quantityOld, -50);

    // More packages, but the packaging product is short: nothing stays booked.
    m_bookings.clear();
    line = Line(1);
    line.Set(lf::kPackages, N(8, 7));
    // Both figures are set by hand, 8 packages of 10 units, because no recomputation runs between
    // the edit and the booking.
    line.Set(lf::kTotalUnits, N(80, 8));
    m_rows.Write(1, line);
    // Three more packages need more of product 9001, and that booking will be refused.
    m_stockFails << u"9001"_s;
    const auto baseline = m_model->StockBaseline();
    EXPECT_FALSE(m_model->BookStockDifferences());
    EXPECT_TRUE(LoggedContains(u"Onvoldoende voorraad voor fustproduct 9001"_s));
    // The baseline must stay at the last successful state, so that a new attempt computes the same
    // difference again.
    EXPECT_EQ(m_model->StockBaseline(), baseline);
    // Whatever was booked before the refusal has to be booked back. The order and number of those
    // bookings are left open; their sum must be zero.
    double net = 0;
    for (const Booking &b : m_bookings) {
        net += b.quantityNew - b.quantityOld;
    }
    EXPECT_NEAR(net, 0, 0.0001);
}

TEST_F(OrderLinesModelTest, ATemplateOrderBooksNothing)
{
    // Field 68 marks the order as a template. In an ordinary order this new line would book 50
    // units.
    Header(u"KLK"_s, { { 68, u"J"_s } });
    Open();
    m_rows.Replace({ MemoryLine("P", 10, 5) });
    EXPECT_TRUE(m_model->BookStockDifferences());
    EXPECT_TRUE(m_bookings.empty());
}

TEST_F(OrderLinesModelTest, DeleteAllGivesBackOnlyBookedLinesAndReportsAReturnThatFailed)
{
    Header(u"KLK"_s);
    // The head of a composition again: its 100 units were never booked, so deleting it must not
    // return them. The partial line below it does give back its 60.
    AddLine(7, 1, { { 9, u"Boeket"_s }, { 6, u"    5000"_s }, { 26, u"P"_s }, { 41, u"D"_s }, { 13, N(100, 8) } });
    AddLine(7, 2, { { 9, u"Roos"_s }, { 6, u"    5001"_s }, { 26, u"D"_s }, { 41, u"L"_s }, { 13, N(60, 8) } });
    AddLine(7, 3, { { 9, u"Tulp"_s }, { 6, u"    5002"_s }, { 26, u"P"_s }, { 41, u"L"_s }, { 13, N(30, 8) } });
    AddLine(8, 1, { { 9, u"Andere"_s } });
    Add(u"KARBEL"_s, { { 1, u"001     7"_s }, { 3, N(2, 3) } });
    Open();
    m_stockFails << u"5002"_s;
    // Called without loading first, so it works from the stored lines and not from the rows in
    // memory.
    m_model->DeleteAll();
    ASSERT_EQ(m_bookings.size(), 1u);
    EXPECT_EQ(m_bookings[0].product, u"5001"_s);
    EXPECT_DOUBLE_EQ(m_bookings[0].quantityOld, 60);
    EXPECT_TRUE(LoggedContains(u"kon niet worden teruggeboekt voor product: 5002"_s));
    // The line of order 8 is the one that remains, and the cart row of order 7 has gone along with
    // its lines.
    EXPECT_EQ(Count(u"ORDREG"_s), 1);
    EXPECT_EQ(Count(u"KARBEL"_s), 0);
}

TEST_F(OrderLinesModelTest, ConfirmDeleteOfSentLine)
{
    const QString sendDir = m_dir.Root() + u"/zend"_s;
    ASSERT_TRUE(QDir().mkpath(sendDir));
    Header(u"KLK"_s);
    // Field 31 names the message file and field 57 holds its status, here K for a message still
    // queued.
    AddLine(7, 1, { { 9, u"Roos"_s }, { 31, u"EAB0001.XML"_s }, { 57, u"K"_s } });
    Open();
    m_model->Hooks().ediSendFolder = [&] { return sendDir; };
    ASSERT_TRUE(m_model->LoadOrderLines());
    {
        // The file has to exist in the send folder: its presence is what tells a message that can
        // be withdrawn from one that has left. The block closes the file before the model touches
        // it.
        QFile file(sendDir + u"/EAB0001.XML"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<x/>");
    }
    // Queued and still in the send folder: withdrawn without a question.
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, u"Wilt u dit verwijderbericht versturen?"_s));
    EXPECT_FALSE(QFile::exists(sendDir + u"/EAB0001.XML"_s));
    EXPECT_TRUE(m_questions.isEmpty());
    // Mailed already: the question decides.
    m_answer = 1;
    // The status on the row is the same as before, but the file is gone. The model therefore asks,
    // and answer 1 calls the deletion off.
    EXPECT_FALSE(m_model->ConfirmDeleteOfSentLine(1, u"Wilt u dit verwijderbericht versturen?"_s));
    EXPECT_EQ(m_questions.size(), 1);
    // A new line asks nothing.
    m_rows.Replace({ MemoryLine("P", 1, 1) });
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, u"?"_s));
    // The count is still 1 from the previous question, so the new line added none.
    EXPECT_EQ(m_questions.size(), 1);
}

// The withdrawal copied the message to "VERW<name>" in the shared temporary
// folder: readable there by every account, and a name another account could
// take first, so that the message could no longer be withdrawn.
TEST_F(OrderLinesModelTest, AWithdrawalCopiesIntoAFolderOfTheUsersOwn)
{
    const QString sendDir = m_dir.Root() + u"/zend"_s;
    const QString shared = m_dir.Root() + u"/gedeeld"_s;
    ASSERT_TRUE(QDir().mkpath(sendDir));
    // Occupies the fixed name with a folder that has contents, so that neither a copy to that name
    // nor a plain removal of it can succeed.
    ASSERT_TRUE(QDir().mkpath(shared + u"/VERWEAB0002.XML/van-een-ander"_s));
    // The variable applies to the whole process, so the old value is kept and put back for the
    // tests that follow.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared));
    Header(u"KLK"_s);
    AddLine(7, 1, { { 9, u"Roos"_s }, { 31, u"EAB0002.XML"_s }, { 57, u"K"_s } });
    Open();
    m_model->Hooks().ediSendFolder = [&] { return sendDir; };
    ASSERT_TRUE(m_model->LoadOrderLines());
    {
        QFile file(sendDir + u"/EAB0002.XML"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<x/>");
    }
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, u"Wilt u dit verwijderbericht versturen?"_s));
    // With the old name blocked, the file can only have left the send folder if the copy went
    // somewhere else.
    EXPECT_FALSE(QFile::exists(sendDir + u"/EAB0002.XML"_s)) << "withdrawn";
    EXPECT_TRUE(QFileInfo(shared + u"/VERWEAB0002.XML/van-een-ander"_s).isDir()) << "the other account's name is left";
    // qgetenv gives an empty result for a variable that is not set; writing that back would leave
    // it set but empty.
    if (saved.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", saved);
    }
}

TEST_F(OrderLinesModelTest, AnOrderOlderThanTwoWeeksAsksNothing)
{
    // Fifteen days is the first full day beyond the two weeks. Field 20 is passed here, so Header
    // does not fill in today.
    Header(u"KLK"_s, { { 20, QDate::currentDate().addDays(-15).toString(u"yyyyMMdd"_s) } });
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.SetBoth(lf::kSendStatus, u"V"_s);
    m_rows.Replace({ line });
    // The line was sent and the answer would call the deletion off, so a true result can only mean
    // that nobody was asked.
    m_answer = 1;
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, u"?"_s));
    EXPECT_TRUE(m_questions.isEmpty());
}

TEST_F(OrderLinesModelTest, StoreOrderLetterStatusWritesTheWindowStatus)
{
    Header(u"KLK"_s, { { 40, u"K"_s } });
    Open();
    // The window status differs from the K in the stored order, so the write is visible in the
    // row.
    m_model->SetWindowStatus(u"Z"_s);
    QStringList carts;
    // Key and status are joined into one text, so a single comparison covers both and also shows
    // that there was one call.
    m_model->Hooks().setCartSendStatus = [&](const QString &key, const QString &status) { carts << key + status; };
    m_model->StoreOrderLetterStatus();
    EXPECT_EQ(OrderRow(7, { 40 }), u"Z"_s);
    EXPECT_EQ(carts, QStringList { u"001     7Z"_s });
}

// ---- what the window shows ----

TEST(OrderLinesView, RowColours)
{
    // The cases follow an order of precedence. A faulty line wins from its printed and sent state,
    // then come the partial and text kinds, and after those the question whether it was printed
    // and then sent. With method FAC the invoice number takes the place of these two.
    struct Case {
        const char *name;
        const char *kind, *printed, *sent, *check, *method, *invoice;
        bool faulty;
        unsigned colour;
    } cases[] = {
        { "faulty line", "P", "A", "V", "F", "KLK", "", true, 0xFFFFFF },
        { "partial line", "D", "", "", "", "KLK", "", false, 0x535353 },
        { "text line", "T", "", "", "", "FAC", "", false, 0x006200 },
        { "not printed", "P", "", "", "", "KLK", "", false, 0x000080 },
        { "not sent", "P", "A", "", "", "KLK", "", false, 0xFF0000 },
        { "sent", "P", "A", "V", "", "KLK", "", false, 0 },
        { "invoice not printed", "P", "", "", "", "FAC", "", false, 0xFF0000 },
        { "invoice printed", "P", "", "", "", "FAC", "  12", false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderLine line;
        line.Set(lf::kKind, QString::fromLatin1(c.kind));
        line.Set(lf::kLetterPrinted, QString::fromLatin1(c.printed));
        line.Set(lf::kSendStatus, QString::fromLatin1(c.sent));
        line.Set(lf::kCheckResult, QString::fromLatin1(c.check));
        // The method and invoice number belong to the order and not to the line, so they are
        // passed separately.
        const TRowColours colours
            = RowColoursOf(line, QString::fromLatin1(c.method), QString::fromLatin1(c.invoice));
        EXPECT_EQ(colours.faulty, c.faulty);
        EXPECT_EQ(colours.textColour, c.colour);
    }
}

TEST(OrderLinesView, PrintSwitches)
{
    // Index 0 stands for switch 119 and index 7 for switch 126. The first four are for clock sales
    // and the last four for other sales. Within each four, the pair for printing (today, later)
    // comes before the pair for staging.
    const std::array<bool, 8> company { true, false, false, true, false, true, true, false };
    struct Case {
        const char *name;
        const char *date;
        bool switch58;
        bool companyKnown;
        bool clock;
        bool visible, staging;
    } cases[] = {
        { "auction date passed", "20261201", true, true, true, true, true },
        { "switch 58 off", "20261215", false, true, true, true, true },
        { "company not readable", "20261215", true, false, true, true, true },
        { "clock sale today: 119 and 121", "20261215", true, true, true, true, false },
        { "clock sale later: 120 and 122", "20261216", true, true, true, false, true },
        { "other sale today: 123 and 125", "20261215", true, true, false, false, true },
        { "other sale later: 124 and 126", "20261216", true, true, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Today is passed in as 15 December, so the outcome does not depend on the clock. A null
        // pointer stands for a company that could not be read.
        const TPrintSwitches sw = DecidePrintSwitches(QString::fromLatin1(c.date), QStringLiteral("20261215"),
                                                      c.switch58, c.companyKnown ? &company : nullptr, c.clock);
        EXPECT_EQ(sw.printVisible, c.visible);
        EXPECT_EQ(sw.stagingAllowed, c.staging);
    }
}

TEST_F(OrderLinesModelTest, LineInfoShowsTheSortSummaryAndTheMandatoryGaps)
{
    Header(u"KLK"_s);
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.Set(lf::kSortValue1, u"040"_s);
    // The summary has fixed positions: four flags for mandatory, then four values of three
    // positions, then the rest. Here the second flag is J while the second value is blank.
    line.summary = u"NJNN040   "_s + u"      "_s + u"A1 B2 123  5"_s;
    line.cartList = u"[1]-(5) "_s;
    const TOrderLinesModel::TLineInfo info = m_model->LineInfo(line);
    EXPECT_TRUE(info.sortSummaryRed);
    // The missing mandatory value is shown as question marks and turns the text red; the two
    // optional ones stay empty between their dashes.
    EXPECT_TRUE(info.sortSummary.startsWith(u"040 - ??? -  - "_s));
    EXPECT_EQ(info.cartCaption, u"Belading [Karnr]-(At.Fu.): [1]-(5) "_s);
    line.Set(lf::kProduct, QString());
    // Without a product there is nothing to describe, even though the summary itself is still
    // filled.
    EXPECT_EQ(m_model->LineInfo(line).sortSummary, QString());
}

// The four codes of a line come from its VBN product's positions (VBNSCD),
// loaded and after the sort window stored: then the stored values replace
// the row's, and a product whose codes differ from the VBN standard is named.
TEST_F(OrderLinesModelTest, SortCodesComeFromTheVbnPositionsAndTheSortWindowsValuesReplaceTheRows)
{
    Header(u"KLK"_s);
    // Field 2 links the product to its VBN code, and fields 16 and 17 hold its first two sort
    // codes. Product 1234 has two codes and 1235 has one.
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 2, u"  4711"_s }, { 16, u"S20"_s }, { 17, u"S21"_s }, { 31, u"ROS"_s } });
    Add(u"PROD"_s, { { 1, u"   1235"_s }, { 2, u"  4712"_s }, { 16, u"S20"_s }, { 31, u"TUL"_s } });
    Add(u"VBNSCD"_s, { { 1, u"  4711"_s }, { 2, u"S20"_s }, { 3, u"1"_s }, { 4, u" 1"_s } });
    // Position 2 is mandatory without a code, while the product has one.
    Add(u"VBNSCD"_s, { { 1, u"  4711"_s }, { 2, u"   "_s }, { 3, u"1"_s }, { 4, u" 2"_s } });
    // For product 1235 the standard and the product agree on S20 alone, which makes it the case
    // without a message.
    Add(u"VBNSCD"_s, { { 1, u"  4712"_s }, { 2, u"S20"_s }, { 3, u"1"_s }, { 4, u" 1"_s } });
    for (int line : { 1, 2 }) {
        // The row carries 060 and a stray second value, while the sort table holds 070 for the
        // same code. The two differ on purpose, to show which one wins.
        AddLine(7, line, { { 6, line == 1 ? u"    1234"_s : u"    1235"_s }, { 9, u"Rozen"_s }, { 26, u"P"_s },
                           { 71, u"S20"_s }, { 75, u"060"_s }, { 76, u"abc"_s } });
        Add(u"ORDSORT"_s, { { 1, OrderKey(u"001"_s, u"7"_s) }, { 2, N(7, 6) }, { 3, N(line, 3) }, { 4, u"S20"_s },
                            { 5, u"070"_s } });
    }
    Open();
    ASSERT_TRUE(m_model->LoadOrderLines());
    // Loaded: the mandatory flags of the VBN positions, the stored value.
    EXPECT_EQ(Line(1).summary.left(7), u"JJNN070"_s);
    EXPECT_EQ(Line(2).summary.left(7), u"JNNN070"_s);

    const struct {
        int row;
        bool agrees;
        const char *summary;
    } cases[] = { { 1, false, "JJNN070   " }, { 2, true, "JNNN070   " } };
    for (const auto &c : cases) {
        // Drops the messages shown so far; without this the second product would seem to have
        // raised the first one's message.
        m_interaction->Get().Clear();
        // The second argument is the number of characteristics as the sort window returns it, and
        // it ends up in the count cell.
        EXPECT_EQ(m_model->SortCharacteristicsChosen(c.row, u" 1"_s), c.agrees) << c.row;
        const TOrderLine line = Line(c.row);
        EXPECT_EQ(line.Trimmed(lf::kSortCount), u"1"_s) << c.row;
        EXPECT_EQ(line.Get(lf::kSortCode1).trimmed(), u"S20"_s) << c.row;
        EXPECT_EQ(line.Get(lf::kSortValue1).trimmed(), u"070"_s) << c.row;
        // A value the sort window no longer holds does not stay on the row.
        EXPECT_EQ(line.Get(lf::kSortValue1 + 1).trimmed(), u""_s) << c.row;
        EXPECT_EQ(line.summary.left(10), QString::fromUtf8(c.summary)) << c.row;
        const QStringList shown = m_interaction->Get().MessageTexts();
        // The list is searched for an equal text, so the message must end with the product number
        // and dash as written here. The comparison with !c.agrees also proves that product 1235
        // gives no such message.
        EXPECT_EQ(shown.contains(u"De sorteerkenmerken in de stamgegevens komen niet overeen met de VBN-standaard, "
                                   "bij product: 1234-"_s),
                  !c.agrees)
            << shown.join(u" | "_s).toStdString();
    }
}

// The fault that was mended: the request was formatted without escaping,
// and any path in the reply was opened.
TEST(OrderLinesPhoto, RequestIsEscapedAndOnlyExistingImagesAreOpened)
{
    // The article number is trimmed before it is escaped: the blanks around it vanish, while the
    // angle brackets, ampersand and quote become entities.
    EXPECT_EQ(PhotoRequest(12, QStringLiteral(" 87<1>&\"x ")),
              QStringLiteral("<?xml version=\"1.0\"?><FOTOINFO><FOTOID>12</FOTOID><EANNUMMER>87&lt;1&gt;&amp;&quot;x"
                             "</EANNUMMER></FOTOINFO>"));
    EXPECT_EQ(PhotoPathFromReply(QStringLiteral("<A><FOTOPAD>/x/y.jpg</FOTOPAD></A>")), QStringLiteral("/x/y.jpg"));
    // The path counts only as a direct child of the root. Deeper in the reply, in a reply that
    // breaks off, or in an empty one, the result is an empty string.
    EXPECT_EQ(PhotoPathFromReply(QStringLiteral("<A><B><FOTOPAD>/deep.jpg</FOTOPAD></B></A>")), QString());
    EXPECT_EQ(PhotoPathFromReply(QStringLiteral("<A><FOTOPAD>/x")), QString());
    EXPECT_EQ(PhotoPathFromReply(QString()), QString());

    plonix::testing::TempDataDirectory dir;
    const QString image = dir.Root() + QStringLiteral("/foto.png");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"));
    }
    const QString script = dir.Root() + QStringLiteral("/foto.jpg");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The name says image but the content is a script. It must be refused, so the check has to
        // look at the content and not at the extension.
        file.write("#!/bin/sh\necho hallo\n");
    }
    EXPECT_EQ(ExistingImageFile(image), QFileInfo(image).absoluteFilePath());
    EXPECT_EQ(ExistingImageFile(script), QString());
    EXPECT_EQ(ExistingImageFile(dir.Root() + QStringLiteral("/missing.png")), QString());
    // A folder exists too, but it is not an image file.
    EXPECT_EQ(ExistingImageFile(dir.Root()), QString());
}

TEST_F(OrderLinesModelTest, APhotoWithoutImageServerIsLoggedOnce)
{
    Header(u"KLK"_s);
    Open();
    // An empty exchange function stands for a missing image server.
    SetImageServerExchange({});
    EXPECT_EQ(m_model->GetPhotoPath(u"  12"_s), QString());
    // The second request for the same photo must also return nothing, but without a second message
    // in the log.
    EXPECT_EQ(m_model->GetPhotoPath(u"  12"_s), QString());
    int logged = 0;
    for (const QString &line : Logged()) {
        logged += line.contains(u"beeldbankserver"_s) ? 1 : 0;
    }
    EXPECT_EQ(logged, 1);
}

} // namespace

} // namespace order_lines_model_test
