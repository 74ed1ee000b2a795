// The container balance overview offscreen to PDF (read back with
// pdftotext): per relation and for all relations together, the opening
// balances A and B, the entries and orders of the period in date order with
// their signs, and the closing balances.

#include "logistics/ui/packaging_balance_overview.h"
#include "orders/ui/tests/document_test_support.h"

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

QString Definitions()
{
    return Text({ "Dc=PROGWAARDE,10", "Lb=PROGWAARDE,11", "Euc=PROGWAARDE,13", "Pal=PROGWAARDE,14",
                  "Naam=PROGWAARDE,22", "Ord=PROGWAARDE,17", "Soort=PROGWAARDE,23", "Teken=PROGWAARDE,24",
                  "ODc=PROGWAARDE,3", "Oms=DCSALDO,6", "Van=PROGWAARDE,1" });
}
QString PackagingBalanceOverviewLines()
{
    return Text({ "//KOP", "Overzicht DC saldo vanaf @11", "//REGELS", "Mutatie @10", "Mutatieteken @8", "//SLOT",
                  "Einde", "//BLOKBEGIN", "Orderregel @6", "Ordersoort @7", "Orderteken @8", "Order DC @9",
                  "//BLOKBEGIN", "Begin A van @5", "Begin A DC @1", "Begin A EUC @3", "//BLOKBEGIN",
                  "Eind A DC @1", "Eind A LB @2", "Eind A EUC @3", "Eind A PAL @4", "//BLOKBEGIN", "Eind B DC @1",
                  "Eind B LB @2", "Eind B EUC @3", "Eind B PAL @4", "//BLOKBEGIN", "Begin B DC @1",
                  "Begin B EUC @3" });
}

class PackagingBalanceOverviewTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        auto company = OpenTable(u"BEDRF"_s);
        company->First();
        company->SetFieldAndPost(88, u"01-11-2026"_s);
        company.reset();
        AddRecord(u"RELATIE"_s, { { 1, N(7, 6) }, { 2, u"ZAAD"_s }, { 3, u"Zaadhandel Noord"_s } });
        AddForm(u"OV_DCSAL"_s, u"PDF"_s, Definitions(), PackagingBalanceOverviewLines());
        // Relation 1: taken over before the administration started, a
        // return and a rental before the period, a delivery and a taken-over
        // line in it.
        AddEntry(1, 1, "20261015", "O", "Overgenomen oud", { { 8, 5 } });
        AddEntry(2, 1, "20261105", "R", "Retour november", { { 8, 2 } });
        AddEntry(3, 1, "20261110", "H", "Gehuurd", { { 8, 3 } });
        AddEntry(4, 1, "20261203", "L", "Levering december", { { 8, 4 } });
        AddEntry(5, 1, "20261204", "O", "Overgenomen nieuw", { { 8, 9 } });
        AddEntry(6, 7, "20261202", "R", "Retour zaad", { { 12, 1 } });
        // Orders of relation 1: one EUC before the period, two DC carts with
        // four shelves on the day of the delivery, a pallet for a
        // distribution centre (balance B only).
        AddOrder(100, u"20261120"_s, { { 35, u"003"_s }, { 36, u"  1"_s } });
        AddOrder(101, u"20261203"_s, { { 15, u"Week 49"_s }, { 35, u"002"_s }, { 36, u"  2"_s }, { 37, u"  4"_s } });
        AddOrder(102, u"20261205"_s, { { 7, N(9, 6) }, { 35, u"004"_s }, { 36, u"  1"_s } });
    }
    void AddEntry(int number, int relation, const char *ymd, const char *kind, const char *text,
                  std::map<int, int> counts)
    {
        std::map<int, QString> fields { { 1, u"001"_s }, { 2, u"M"_s }, { 3, N(number, 6) }, { 5, QString::fromUtf8(ymd) },
                                        { 6, QString::fromUtf8(text) }, { 7, QString::fromUtf8(kind) }, { 11, N(relation, 6) } };
        for (const auto &[field, count] : counts) {
            fields[field] = N(count, 6);
        }
        AddRecord(u"DCSALDO"_s, fields);
    }
    QString Run(std::unique_ptr<TDbfTb> selection, TDCSaldoDruk **out = nullptr)
    {
        const QString pdf = m_dir.Root() + u"/dcsaldo.pdf"_s;
        QFile::remove(pdf);
        auto *job = Open<TDCSaldoDruk>(Answers({ { 12, "01-12-2026" }, { 13, "31-12-2026" } }), quint16(1),
                                       std::move(selection));
        EXPECT_EQ(job->Menu()->LineCount(), 3);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(3);
        if (out != nullptr) {
            *out = job;
        }
        return PdfText(pdf);
    }
    std::unique_ptr<TDbfTb> Relations(std::initializer_list<int> numbers)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdRELATIE);
        EXPECT_TRUE(ok);
        for (int number : numbers) {
            const QString key[1] = { N(number, 6) };
            EXPECT_TRUE(selection->ToggleSelection(key));
        }
        return selection;
    }
    static void ExpectInOrder(const QString &text, std::initializer_list<const char *> lines)
    {
        int from = 0;
        for (const char *line : lines) {
            const int at = text.indexOf(QString::fromUtf8(line) + u"\n"_s, from);
            EXPECT_GE(at, 0) << "missing after position " << from << ": " << line << "\n" << text.toStdString();
            if (at >= 0) {
                from = at + 1;
            }
        }
    }
};

TEST_F(PackagingBalanceOverviewTest, PerRelationTheMovementsPrintInDateOrderBetweenBothBalances)
{
    TDCSaldoDruk *job = nullptr;
    const QString text = Run(Relations({ 1 }), &job) + u"\n"_s;
    // Opening A: the return (+2) and the EUC order (-1); the entry taken
    // over before the administration started does not count, the rental
    // only in B.
    ExpectInOrder(text, { "Overzicht DC saldo vanaf 01-12-2026", "Begin A van Bloemenhandel", "Begin A DC 2",
                          "Begin A EUC -1", "Mutatie Levering december", "Mutatieteken -", "Orderregel Order 101 Week 49",
                          "Ordersoort L", "Orderteken -", "Order DC 2", "Mutatie Overgenomen nieuw", "Mutatieteken",
                          "Orderregel Order 102", "Ordersoort R", "Orderteken x", "Eind A DC -4", "Eind A LB -4",
                          "Eind A EUC -1", "Eind A PAL 0", "Eind B DC -1", "Eind B LB -4", "Eind B EUC -1",
                          "Eind B PAL -1" });
    EXPECT_FALSE(text.contains(u"Begin B"_s)) << "the opening balance B prints only for all relations together";
    EXPECT_FALSE(text.contains(u"Retour zaad"_s));
    ASSERT_NE(job, nullptr);
    delete m_window.data();
}

TEST_F(PackagingBalanceOverviewTest, AllRelationsTogetherStartWithBalanceBAndCountEveryEntry)
{
    const QString text = Run(nullptr) + u"\n"_s;
    // All together the old entry counts (+5), the rental only in B (+3).
    ExpectInOrder(text, { "Begin B DC 10", "Begin B EUC -1", "Begin A DC 7", "Mutatie Retour zaad",
                          "Mutatie Levering december", "Orderregel Order 101 Week 49", "Eind A DC 1",
                          "Eind A EUC 0", "Eind B DC 4", "Eind B PAL -1" });
    // A selection of every relation is the same as none.
    delete m_window.data();
    const QString every = Run(Relations({ 1, 7 })) + u"\n"_s;
    EXPECT_TRUE(every.contains(u"Begin B DC 10"_s)) << every.toStdString();
    delete m_window.data();
}

TEST_F(PackagingBalanceOverviewTest, ARelationWithoutMovementsInThePeriodPrintsNothing)
{
    AddRecord(u"RELATIE"_s, { { 1, N(9, 6) }, { 2, u"POT"_s }, { 3, u"Pottenbakker"_s } });
    AddEntry(7, 9, "20261101", "R", "Alleen ervoor", { { 8, 1 } });
    const QString text = Run(Relations({ 9 }));
    EXPECT_FALSE(text.contains(u"Begin A"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Eind A"_s));
    delete m_window.data();
}

} // namespace
