// The picking lists: the quantity of "only what is new", the list of the
// order lines window printed on two printers with the same lines, the count
// of listed pieces set only by a run to paper, and the totals of mode 3.

#include "orders/order_lines_actions.h"
#include "orders/picking_lists.h"
#include "orders/ui/picking_list_documents.h"
#include "orders/ui/tests/document_test_support.h"

#include <QApplication>

using namespace document_test;
namespace lf = order_line_fields;

namespace {

constexpr int kListedPieces = 60;

TEST(PickQuantityTest, NewPiecesInWholePackagesAndLoosePieces)
{
    struct Case {
        double stored, newPieces, perPackage;
        bool onlyNew;
        const char *packages, *loose;
    } cases[] = {
        {3, 50, 50, false, "      3", ""}, // everything: the packages as stored
        {3, 50, 50, true, "      1", "   "}, // 150 with 100 listed
        {3, 30, 50, true, "      0", " 30"}, // 150 with 120 listed
        {3, 30, 0, true, "     30", ""}, // no pieces per package: the pieces
        {3, 74.5, 25, true, "      3", "  0"}, // halves away from zero: 75
    };
    for (const Case &c : cases) {
        const auto q = picking_lists::PickQuantity(c.stored, c.newPieces, c.perPackage, c.onlyNew);
        EXPECT_EQ(q.packages, S(c.packages)) << c.newPieces;
        if (QString::fromUtf8(c.loose) == S("  0")) {
            EXPECT_EQ(q.loosePieces, S("   ")) << c.newPieces;
        } else {
            EXPECT_EQ(q.loosePieces, S(c.loose)) << c.newPieces;
        }
    }
}

class PickingListTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        AddForm(S("RAAPLIJST"), S("ALG"),
                Text({"Oms=ORDREG,9", "Fu=PROGWAARDE,16", "Los=PROGWAARDE,17", "Ord=PROGWAARDE,18",
                      "Prd=PROGWAARDE,5", "Mix=PROGWAARDE,14"}),
                Text({"//KOP", "RAAPLIJST @4", "//REGELS", "Regel @5                    fust @2          los @3          @1", "//SLOT", "Einde",
                      "//BLOKBEGIN", "@6", "//BLOKBEGIN", "Totaal @5                    fust @2"}));
        AddOrder(1, S("20261216"));
        // 150 pieces, 100 of them on an earlier list, 50 a package.
        AddLine(1, 1, {{6, N(10, 7)}, {9, S("Rozen")}, {11, S("  50")}, {12, S("   3")}, {13, S("     150")},
                       {41, S("L")}, {kListedPieces, S("     100")}});
        // Not to deliver: never listed.
        AddLine(1, 2, {{6, N(11, 7)}, {9, S("Tulpen")}, {11, S("  10")}, {12, S("   2")}, {13, S("      20")},
                       {41, S("N")}});
        // Everything already listed.
        AddLine(1, 3, {{6, N(11, 7)}, {9, S("Lelies")}, {11, S("  10")}, {12, S("   2")}, {13, S("      20")},
                       {41, S("L")}, {kListedPieces, S("      20")}});
        // A mixed lot of 150 with 120 listed.
        AddLine(1, 4, {{6, N(10, 7)}, {9, S("Gemengd")}, {11, S("  50")}, {12, S("   3")}, {13, S("     150")},
                       {27, S("M")}, {41, S("L")}, {kListedPieces, S("     120")}});
    }
};

TEST_F(PickingListTest, TheSecondCopyOnTheLayoutsPrinterListsTheSameNewLines)
{
    auto *job = Open<TRaaplDrukOrd>(Answers({{86, "N"}}), 1, Selection({1}), TDrukAlgemeen::TDoneCallback(),
                                    S("RAAP"));
    job->DoeAfdruk(TRaaplAlgemeenDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 2u);
    const QStringList expected = {S("RAAPLIJST 001000001"), S("Regel Roos Avalanche fust 1 los Rozen"),
                                  S("-- MIX PARTIJ -------------"), S("Regel Roos Avalanche fust 0 los 30 Gemengd"),
                                  S("Einde")};
    EXPECT_EQ(m_printed.documents[0], expected);
    EXPECT_EQ(m_printed.documents[1], expected);
    // Only now are the listed lines' pieces counted as on a list.
    EXPECT_EQ(LineField(1, 1, kListedPieces).trimmed(), S("150"));
    EXPECT_EQ(LineField(1, 4, kListedPieces).trimmed(), S("150"));
    EXPECT_EQ(LineField(1, 2, kListedPieces).trimmed(), S(""));

    // A next list of what is new has nothing left to list.
    auto *again = Open<TRaaplDrukOrd>(Answers({{86, "N"}}), 1, Selection({1}));
    again->DoeAfdruk(TRaaplAlgemeenDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 3u);
    EXPECT_FALSE(m_printed.documents[2].join(S("\n")).contains(S("Regel")));
}

TEST_F(PickingListTest, TheScreenAndPdfCountNothingAsListed)
{
    const QString pdf = m_dir.Root() + S("/raaplijst.pdf");
    auto *job = Open<TRaaplDrukOrd>(Answers({{86, "A"}}), 1, Selection({1}), TDrukAlgemeen::TDoneCallback(),
                                    S("RAAP"));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    EXPECT_EQ(job->Passes(), 1);
    delete m_window.data();
    const QString text = PdfText(pdf);
    for (const char *line : {"Regel Roos Avalanche fust 3 los Rozen", "Regel Tulp Rood fust 2 los Lelies",
                             "Regel Roos Avalanche fust 3 los Gemengd"}) {
        EXPECT_TRUE(text.contains(S(line))) << line << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(S("Tulpen")));
    auto *screen = Open<TRaaplDrukOrd>(Answers({{86, "N"}}), 1, Selection({1}));
    screen->DoeAfdruk(1);
    EXPECT_EQ(screen->State(), TAlgDruk::PreviewShown);
    delete m_window.data();
    EXPECT_EQ(LineField(1, 1, kListedPieces).trimmed(), S("100"));
    EXPECT_EQ(LineField(1, 4, kListedPieces).trimmed(), S("120"));
}

TEST_F(PickingListTest, TheLinesWindowsPickListAsksAndKeepsOneJobWindow)
{
    const order_lines::TLinesJobHook kept = order_lines::DeliveryNoteJobHook();
    int handedOn = 0;
    order_lines::DeliveryNoteJobHook() = [&handedOn](QObject *, const order_lines::TLinesJob &) {
        ++handedOn;
        return true;
    };
    InstallOrderPickListJob();
    order_lines::TLinesJob job;
    job.kind = order_lines::TLinesJobKind::PickList;
    job.company = S("001");
    job.orderNumber = S("1");
    auto pickListWindows = [] {
        int n = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(widget); window && !window->IsClosing()) {
                n += dynamic_cast<TRaaplDrukOrd *>(window->Werker) != nullptr ? 1 : 0;
            }
        }
        return n;
    };
    Shown().AddAnswers({kChoiceEsc});
    EXPECT_FALSE(order_lines::DeliveryNoteJobHook()(nullptr, job)) << "Esc starts nothing";
    EXPECT_EQ(pickListWindows(), 0);
    Shown().AddAnswers({kChoiceFirst});
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_EQ(pickListWindows(), 1);
    Shown().AddAnswers({kChoiceSecond});
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_EQ(pickListWindows(), 1) << "the running list is brought to the front";
    job.kind = order_lines::TLinesJobKind::Print;
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_EQ(handedOn, 1) << "other jobs go to the hook installed before";
    // Deleting a window takes its own top-level helpers with it: collect first.
    QList<QPointer<TAlgChldVen>> opened;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TAlgChldVen *>(widget); window && dynamic_cast<TRaaplDrukOrd *>(window->Werker)) {
            opened.append(window);
        }
    }
    for (const QPointer<TAlgChldVen> &window : opened) {
        delete window.data();
    }
    order_lines::DeliveryNoteJobHook() = kept;
}

TEST_F(PickingListTest, TotalsPerDescriptionPackagingAndPiecesOverTheSelectedOrders)
{
    AddForm(S("RAAPLIJST"), S("PFI"), Text({"Oms=PROGWAARDE,5", "Fu=PROGWAARDE,16", "Per=PROGWAARDE,18"}),
            Text({"//KOP", "TOTALEN", "//SLOT", "Einde", "//BLOKBEGIN", "", "//BLOKBEGIN",
                  "Totaal @1                    fust @2          per @3"}));
    AddOrder(2, S("20261217"));
    AddLine(2, 1, {{6, N(10, 7)}, {9, S("Rozen")}, {11, S("  50")}, {12, S("   4")}, {13, S("     200")},
                   {41, S("L")}});
    const QString pdf = m_dir.Root() + S("/totalen.pdf");
    auto *job = Open<TRaaplDruk>(Answers({}), 3, Selection({1, 2}));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(S("Totaal Gemengd fust 3 per 50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Totaal Lelies fust 2 per 10")));
    EXPECT_TRUE(text.contains(S("Totaal Rozen fust 7 per 50")));
    EXPECT_FALSE(text.contains(S("Tulpen")));
    EXPECT_LT(text.indexOf(S("Gemengd")), text.indexOf(S("Lelies")));
}

} // namespace
