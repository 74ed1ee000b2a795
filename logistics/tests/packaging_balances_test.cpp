// Returnable-packaging balances: the sign rule, the balances of the window
// by date, the running balance while rows change, the movements of archived
// order lines by carrier code, the compaction into history and the save.

#include "logistics/packaging_balances.h"
#include "orders/tests/order_test_support.h"

#include <QTimer>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Writes movements to DCSALDO, raw or through the booking, compaction and save routines, and
// checks the balances that TPackagingBalances makes of them. Load splits the records at the window
// date into rows and history totals, and the running balance covers both. These enumerators are
// the positions in kPackagingFields and TPackagingQuantities, so their order must stay that of
// those arrays. Balance loads a new object on every call and so sees what is stored, not what
// another object holds in memory.
enum { DC, DCLB, OZS, EUC, EUCLB, PAL, EUP, STWLB };

class PackagingBalancesTest : public OrdersTest {
protected:
    // A record of company 001; quantities by type.
    void AddMovement(const char *kind, int number, const char *ymd, const char *mode, const char *relation,
                     std::map<int, int> quantities, const char *description = "regel")
    {
        // Field 5 is the date to sort by and field 4 the same date for display, cut from it:
        // "20260302" gives "02-03-26", and the opening date "00000000" gives "00-00-00".
        std::map<int, QString> fields { { 1, u"001"_s }, { 2, QString::fromUtf8(kind) }, { 3, N(number, 6) },
                                        { 4, QString::fromUtf8(ymd).mid(6, 2) + u"-"_s + QString::fromUtf8(ymd).mid(4, 2) + u"-"_s + QString::fromUtf8(ymd).mid(2, 2) },
                                        { 5, QString::fromUtf8(ymd) }, { 6, QString::fromUtf8(description) }, { 7, QString::fromUtf8(mode) },
                                        { 11, QString::fromUtf8(relation).rightJustified(6) } };
        for (const auto &[type, value] : quantities) {
            fields[kPackagingFields[std::size_t(type)]] = N(value, 6);
        }
        Add(u"DCSALDO"_s, fields);
    }
    TPackagingQuantities Balance(const char *fromDate)
    {
        TPackagingBalances balances(nullptr, u"001"_s, QString::fromUtf8(fromDate));
        balances.Load();
        return balances.RunningBalance();
    }
    static TPackagingQuantities Q(std::map<int, double> values)
    {
        // Types that are not named stay zero, so comparing with Q also checks that nothing was
        // booked on the other types.
        TPackagingQuantities q {};
        for (const auto &[type, value] : values) {
            q[std::size_t(type)] = value;
        }
        return q;
    }
};

TEST(PackagingSignTest, KindAndModeGiveTheSign)
{
    struct Case {
        const char *kind, *mode;
        int sign;
    };
    // The mode alone does not decide: L subtracts for kinds O and L but adds for kind B, so an
    // opening record keeps its own sign. An empty or unknown mode gives 0 and the record does not
    // count.
    for (const Case &c : { Case { "B", "B", 1 }, Case { "B", "L", 1 }, Case { "H", "H", 1 }, Case { "O", "O", 1 },
                           Case { "H", "R", 1 }, Case { "O", "L", -1 }, Case { "L", "L", -1 }, Case { "H", "", 0 },
                           Case { "H", "X", 0 } }) {
        EXPECT_EQ(PackagingSign(QString::fromUtf8(c.kind), QString::fromUtf8(c.mode)), c.sign) << c.kind << "/" << c.mode;
    }
}

TEST_F(PackagingBalancesTest, WindowDateSplitsRowsFromHistory)
{
    // The zero date lies before any window, so this record is not among the rows of either window
    // below, but its 25 still reach the running balance through the history.
    AddMovement("B", 1, "00000000", "B", "7", { { DCLB, 25 } }, "beginsaldo");
    AddMovement("H", 2, "20260302", "H", "7", { { DC, 30 } });
    AddMovement("O", 3, "20260305", "L", "7", { { DC, 10 } });
    AddMovement("H", 4, "20260310", "X", "7", { { DC, 99 } }); // counts nothing

    TPackagingBalances early(nullptr, u"001"_s, u"01-03-26"_s);
    early.Load();
    // The record with mode X is shown as a row although its 99 count for nothing: DC is 30 - 10 =
    // 20.
    EXPECT_EQ(early.Rows().size(), 3u);
    EXPECT_DOUBLE_EQ(early.FromDateTotals()[DC], 20);
    EXPECT_DOUBLE_EQ(early.RunningBalance()[DC], 20);
    EXPECT_DOUBLE_EQ(early.RunningBalance()[DCLB], 25);
    // Row 1 is the movement of kind O, taken over from an order; it cannot be edited here.
    EXPECT_EQ(early.Rows()[1].EntryText(), u"Overgenomen"_s);
    EXPECT_EQ(early.Rows()[1].NumberText().trimmed(), u"3"_s);
    EXPECT_TRUE(early.Rows()[1].ReadOnly());

    TPackagingBalances late(nullptr, u"001"_s, u"06-03-26"_s);
    late.Load();
    // With the window from 6 March only the record of 10 March is a row. Those of 2 and 5 March
    // move to the history, 30 - 10 = 20, and the running balance stays the same.
    EXPECT_EQ(late.Rows().size(), 1u);
    EXPECT_DOUBLE_EQ(late.HistoryTotals()[DC], 20);
    EXPECT_DOUBLE_EQ(late.RunningBalance()[DC], 20);
    EXPECT_EQ(late.HeaderText(),
              u"Saldo van voor 06-03-26 incl. historie:  (DC:  20) - (DC-LB:  25) - (OZS:   0) - (EUC:   0)"
                " - (EUC-LB:   0) - (PAL:   0) - (EUP:   0) - (STW-LB:   0)"_s);
}

TEST_F(PackagingBalancesTest, RunningBalanceFollowsModeAndQuantities)
{
    TPackagingBalances balances(nullptr, u"001"_s, u"01-03-26"_s);
    balances.Load();
    // The row is never added to Rows(), yet the balance follows it: SetMode and SetQuantity adjust
    // the running balance by the change in the row's share instead of adding up the rows again.
    TPackagingRow row;
    balances.SetDate(row, u"05-03-26"_s, true);
    EXPECT_EQ(row.kind, u"H"_s);
    EXPECT_EQ(row.mode, u"H"_s);
    EXPECT_EQ(row.sortDate, u"20260305"_s);
    balances.SetQuantity(row, DC, 4);
    EXPECT_DOUBLE_EQ(balances.RunningBalance()[DC], 4);
    struct Step {
        const char *typed, *mode;
        double balance;
    };
    // Going from H to L with quantity 4 takes the balance from 4 to -4, a step of 8, since the old
    // share is taken off and the new one put on. The X at the end is refused: the row keeps R and
    // the balance stays 4.
    for (const Step &s : { Step { "L", "L", -4 }, Step { "H", "H", 4 }, Step { "L", "L", -4 }, Step { "R", "R", 4 },
                           Step { "X", "R", 4 } }) {
        balances.SetMode(row, QString::fromUtf8(s.typed));
        EXPECT_EQ(row.mode, QString::fromUtf8(s.mode)) << s.typed;
        EXPECT_DOUBLE_EQ(balances.RunningBalance()[DC], s.balance) << s.typed;
    }
    balances.SetMode(row, u"L"_s);
    balances.SetQuantity(row, DC, 6); // a delivery of 2 more
    EXPECT_DOUBLE_EQ(balances.RunningBalance()[DC], -6);
    TPackagingRow fresh;
    balances.SetMode(fresh, u"X"_s);
    EXPECT_EQ(fresh.mode, u"H"_s) << "a new row falls back on hire";
}

TEST_F(PackagingBalancesTest, MovementsOfArchivedLinesByCarrierCode)
{
    // For carrier code 002 the three quantities 1, 12 and 3 land on OZS, DC-LB and DC, in that
    // order.
    ASSERT_TRUE(BookPackagingMovement(nullptr, u"001"_s, u"     7"_s, 1, 12, 3, u"000041"_s, u"20261210"_s, u"002"_s));
    TPackagingBalances balances(nullptr, u"001"_s, u"01-12-26"_s);
    balances.Load();
    ASSERT_EQ(balances.Rows().size(), 1u);
    const TPackagingRow &row = balances.Rows()[0];
    EXPECT_EQ(row.description.trimmed(), u"Levering via order: 000041"_s);
    EXPECT_EQ(row.kind, u"O"_s);
    EXPECT_EQ(row.mode, u"L"_s);
    EXPECT_EQ(row.date, u"10-12-26"_s);
    EXPECT_FALSE(row.number.trimmed().isEmpty());
    // The record holds positive quantities; the minus comes from kind O with mode L when the
    // balance is made.
    EXPECT_EQ(row.quantities, Q({ { DC, 3 }, { DCLB, 12 }, { OZS, 1 } }));
    EXPECT_EQ(balances.RunningBalance(), Q({ { DC, -3 }, { DCLB, -12 }, { OZS, -1 } }));

    struct Case {
        const char *code;
        double a, c, d;
        TPackagingQuantities booked;
    };
    // The code picks which of the three quantities count and on which type: 001 books only the
    // second, on STW-LB, while 003 books the third on EUC and the second on EUC-LB. Codes 999 and
    // 007 book nothing, and neither does 002 when its quantities are all zero.
    const Case cases[] = {
        { "001", 0, 5, 0, Q({ { STWLB, 5 } }) }, { "003", 0, 2, 3, Q({ { EUC, 3 }, { EUCLB, 2 } }) },
        { "004", 0, 0, 2, Q({ { PAL, 2 } }) },   { "005", 0, 0, 4, Q({ { EUP, 4 } }) },
        { "006", 1, 0, 0, Q({ { OZS, 1 } }) },   { "999", 1, 1, 1, Q({}) },
        { "007", 1, 1, 1, Q({}) },               { "002", 0, 0, 0, Q({}) },
    };
    for (const Case &c : cases) {
        const TPackagingQuantities before = Balance("01-12-26");
        ASSERT_TRUE(BookPackagingMovement(nullptr, u"001"_s, u"     7"_s, c.a, c.c, c.d, u"1"_s, u"20261211"_s,
                                          QString::fromUtf8(c.code)));
        const TPackagingQuantities after = Balance("01-12-26");
        for (int i = 0; i < kPackagingTypeCount; ++i) {
            // A delivery lowers the balance, so before minus after gives the booked quantity as a
            // positive number.
            EXPECT_DOUBLE_EQ(before[std::size_t(i)] - after[std::size_t(i)], c.booked[std::size_t(i)])
                << c.code << " " << PackagingTypeName(i).toStdString();
        }
    }
    // One record from the booking at the top and one each for 001, 003, 004, 005 and 006. The
    // other three calls also return true, so success does not mean that a record was written.
    EXPECT_EQ(Count(u"DCSALDO"_s), 6) << "codes that book nothing write nothing";
}

TEST_F(PackagingBalancesTest, CompactionKeepsEveryBalance)
{
    AddMovement("B", 1, "00000000", "B", "7", { { DC, 5 } }, "beginsaldo");
    AddMovement("H", 2, "20261210", "H", "7", { { DC, 4 } });
    AddMovement("H", 3, "20261220", "L", "7", { { DC, 6 } });
    AddMovement("H", 4, "20261215", "R", "8", { { PAL, 2 } });
    AddMovement("H", 5, "20261218", "Q", "7", { { DC, 50 } }); // another mode stays
    AddMovement("H", 6, "20270105", "H", "7", { { DC, 1 } });
    // All records count here, whatever the window: DC is 5 + 4 - 6 + 1 = 4 and PAL is 2. The mode
    // Q record adds nothing.
    const TPackagingQuantities before = Balance("01-01-27");
    ASSERT_TRUE(CompactPackagingMovements(nullptr, u"001"_s, u"31-12-26"_s));
    EXPECT_EQ(Balance("01-01-27"), before);
    EXPECT_EQ(Balance("01-01-26"), before);

    // A window from 00-00-00 shows the records with the zero date as rows, and only those: the Q
    // record and the one of January are not among the three.
    TPackagingBalances opening(nullptr, u"001"_s, u"00-00-00"_s);
    opening.Load();
    ASSERT_EQ(opening.Rows().size(), 3u); // beginsaldo and two histories
    EXPECT_EQ(opening.Rows()[0].description.trimmed(), u"Historie"_s);
    EXPECT_EQ(opening.Rows()[0].relation.trimmed(), u"7"_s);
    // The history is kept per relation and holds the signed sum, here 4 - 6 = -2 for relation 7.
    // The opening balance of 5 is not merged into it but stays a record of its own.
    EXPECT_EQ(opening.Rows()[0].quantities, Q({ { DC, -2 } }));
    EXPECT_EQ(opening.Rows()[1].quantities, Q({ { PAL, 2 } }));

    TPackagingBalances rows(nullptr, u"001"_s, u"01-01-26"_s);
    rows.Load();
    // Left as movements are the Q record, though its date is before the limit, and the record
    // dated after it.
    ASSERT_EQ(rows.Rows().size(), 2u);
    EXPECT_EQ(rows.Rows()[0].mode, u"Q"_s);
    EXPECT_EQ(rows.Rows()[1].sortDate, u"20270105"_s);

    // Compacting again adds to the same history record.
    ASSERT_TRUE(CompactPackagingMovements(nullptr, u"001"_s, u"31-01-27"_s));
    EXPECT_EQ(Balance("01-01-26"), before);
    opening.Load();
    EXPECT_EQ(opening.Rows().size(), 3u);
    // The January movement now falls before the limit too: -2 + 1 = -1.
    EXPECT_EQ(opening.Rows()[0].quantities, Q({ { DC, -1 } }));
}

// Another workstation holds a record the compaction writes or deletes and
// posts new figures while the compaction waits: they count.
TEST_F(PackagingBalancesTest, CompactionKeepsWhatAnotherWorkstationPostedDuringTheWait)
{
    struct Case {
        const char *name;
        int heldNumber;  // the record the other workstation holds
        std::map<int, int> posted;
        TPackagingQuantities history;
    };
    const Case cases[] = {
        // The movement: its figures as posted go into the history.
        {"movement", 2, {{DC, 6}}, Q({{DC, 5 + 6}})},
        // The history the movement is added to.
        {"history", 0, {{DC, 9}}, Q({{DC, 9 + 4}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Clears what the previous case left, since its history would otherwise count in this
            // one.
            auto all = Open(u"DCSALDO"_s);
            all->SetIndexNr(0);
            for (all->First(); !all->Eof(); all->Next())
                all->BlankRecord();
        }
        // Number 0 with this description is the history record the compaction looks for; the
        // heldNumber of the second case points at it.
        AddMovement("B", 0, "00000000", "B", "7", {{DC, 5}}, "Historie");
        AddMovement("H", 2, "20261210", "H", "7", {{DC, 4}});
        auto other = Open(u"DCSALDO"_s);
        other->SetIndexNr(0);
        for (other->First(); !other->Eof() && other->GetFieldText(3).trimmed() != QString::number(c.heldNumber);)
            other->Next();
        ASSERT_FALSE(other->Eof());
        // The record is held from here until the Post in the timer.
        other->Edit();
        bool posted = false;
        // The timer can only fire while the compaction, on this same thread, handles events as it
        // waits for the held record. That posted is true afterwards thus proves that it waited.
        QTimer::singleShot(300, [&] {
            for (const auto &[type, value] : c.posted)
                other->SetFieldText(kPackagingFields[std::size_t(type)], N(value, 6));
            other->Post();
            posted = true;
        });
        ASSERT_TRUE(CompactPackagingMovements(nullptr, u"001"_s, u"31-12-26"_s));
        EXPECT_TRUE(posted);
        TPackagingBalances opening(nullptr, u"001"_s, u"00-00-00"_s);
        opening.Load();
        ASSERT_EQ(opening.Rows().size(), 1u) << "the movement went into the history";
        // Figures read before the wait would give 5 + 4 = 9 in both cases; reading them again
        // afterwards gives 11 and 13.
        EXPECT_EQ(opening.Rows()[0].quantities, c.history);
    }
}

TEST_F(PackagingBalancesTest, SaveNumbersNewRowsAndMovesChangedKeys)
{
    AddMovement("H", 900, "20260305", "H", "7", { { DC, 4 } });
    TPackagingBalances balances(nullptr, u"001"_s, u"01-03-26"_s);
    balances.Load();
    ASSERT_EQ(balances.Rows().size(), 1u);
    balances.Rows()[0].relation = u"8"_s; // stored under the new relation
    TPackagingRow added;
    balances.SetDate(added, u"06-03-26"_s, false);
    added.description = u"huur"_s;
    added.relation = u"7"_s;
    balances.SetQuantity(added, EUC, 3);
    balances.Rows().push_back(added);
    // A row without any content is skipped by Save, which is why two records are counted below and
    // not three. That count also shows that the record under the old relation 7 did not stay
    // behind.
    TPackagingRow empty; // never stored
    balances.Rows().push_back(empty);
    QString error;
    ASSERT_TRUE(balances.Save(error)) << error.toStdString();
    EXPECT_EQ(Count(u"DCSALDO"_s), 2);
    balances.Load();
    ASSERT_EQ(balances.Rows().size(), 2u);
    EXPECT_EQ(balances.Rows()[0].relation.trimmed(), u"8"_s);
    EXPECT_FALSE(balances.Rows()[1].number.trimmed().isEmpty());
    EXPECT_EQ(balances.Rows()[1].EntryText(), u"Handmatig"_s);

    TPackagingBalances opening(nullptr, u"001"_s, u"00-00-00"_s);
    TPackagingRow start;
    start.description = u"beginsaldo"_s;
    start.relation = u"7"_s;
    start.quantities[DCLB] = 25;
    // The row has no kind, mode or date; saving it in the 00-00-00 window makes it an opening
    // record, with the zero date and mode B.
    opening.Rows().push_back(start);
    ASSERT_TRUE(opening.Save(error));
    opening.Load();
    ASSERT_EQ(opening.Rows().size(), 1u);
    EXPECT_EQ(opening.Rows()[0].sortDate, u"00000000"_s);
    EXPECT_EQ(opening.Rows()[0].mode, u"B"_s);
    // The opening balance counts in full for an early and a late window alike.
    EXPECT_DOUBLE_EQ(Balance("01-03-26")[DCLB], 25);
    EXPECT_DOUBLE_EQ(Balance("01-01-30")[DCLB], 25);
}

} // namespace
