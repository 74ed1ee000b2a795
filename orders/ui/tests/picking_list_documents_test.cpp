// The picking lists: the quantity of "only what is new", the list of the
// order lines window printed on two printers with the same lines, the count
// of listed pieces set only by a run to paper, and the totals of mode 3.

#include "orders/order_lines_actions.h"
#include "orders/picking_lists.h"
#include "orders/ui/picking_list_documents.h"
#include "orders/ui/tests/document_test_support.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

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
        EXPECT_EQ(q.packages, QString::fromUtf8(c.packages)) << c.newPieces;
        if (QString::fromUtf8(c.loose) == u"  0"_s) {
            EXPECT_EQ(q.loosePieces, u"   "_s) << c.newPieces;
        } else {
            EXPECT_EQ(q.loosePieces, QString::fromUtf8(c.loose)) << c.newPieces;
        }
    }
}

class PickingListTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        AddForm(u"RAAPLIJST"_s, u"ALG"_s,
                Text({"Oms=ORDREG,9", "Fu=PROGWAARDE,16", "Los=PROGWAARDE,17", "Ord=PROGWAARDE,18",
                      "Prd=PROGWAARDE,5", "Mix=PROGWAARDE,14"}),
                Text({"//KOP", "RAAPLIJST @4", "//REGELS", "Regel @5                    fust @2          los @3          @1", "//SLOT", "Einde",
                      "//BLOKBEGIN", "@6", "//BLOKBEGIN", "Totaal @5                    fust @2"}));
        AddOrder(1, u"20261216"_s);
        // 150 pieces, 100 of them on an earlier list, 50 a package.
        AddLine(1, 1, {{6, N(10, 7)}, {9, u"Rozen"_s}, {11, u"  50"_s}, {12, u"   3"_s}, {13, u"     150"_s},
                       {41, u"L"_s}, {kListedPieces, u"     100"_s}});
        // Not to deliver: never listed.
        AddLine(1, 2, {{6, N(11, 7)}, {9, u"Tulpen"_s}, {11, u"  10"_s}, {12, u"   2"_s}, {13, u"      20"_s},
                       {41, u"N"_s}});
        // Everything already listed.
        AddLine(1, 3, {{6, N(11, 7)}, {9, u"Lelies"_s}, {11, u"  10"_s}, {12, u"   2"_s}, {13, u"      20"_s},
                       {41, u"L"_s}, {kListedPieces, u"      20"_s}});
        // A mixed lot of 150 with 120 listed.
        AddLine(1, 4, {{6, N(10, 7)}, {9, u"Gemengd"_s}, {11, u"  50"_s}, {12, u"   3"_s}, {13, u"     150"_s},
                       {27, u"M"_s}, {41, u"L"_s}, {kListedPieces, u"     120"_s}});
    }
};

TEST_F(PickingListTest, TheSecondCopyOnTheLayoutsPrinterListsTheSameNewLines)
{
    auto *job = Open<TRaaplDrukOrd>(Answers({{86, "N"}}), 1, Selection({1}), TDrukAlgemeen::TDoneCallback(),
                                    u"RAAP"_s);
    job->DoeAfdruk(TRaaplAlgemeenDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 2u);
    const QStringList expected = {u"RAAPLIJST 001000001"_s, u"Regel Roos Avalanche fust 1 los Rozen"_s,
                                  u"-- MIX PARTIJ -------------"_s, u"Regel Roos Avalanche fust 0 los 30 Gemengd"_s,
                                  u"Einde"_s};
    EXPECT_EQ(m_printed.documents[0], expected);
    EXPECT_EQ(m_printed.documents[1], expected);
    // Only now are the listed lines' pieces counted as on a list.
    EXPECT_EQ(LineField(1, 1, kListedPieces).trimmed(), u"150"_s);
    EXPECT_EQ(LineField(1, 4, kListedPieces).trimmed(), u"150"_s);
    EXPECT_EQ(LineField(1, 2, kListedPieces).trimmed(), u""_s);

    // A next list of what is new has nothing left to list.
    auto *again = Open<TRaaplDrukOrd>(Answers({{86, "N"}}), 1, Selection({1}));
    again->DoeAfdruk(TRaaplAlgemeenDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 3u);
    EXPECT_FALSE(m_printed.documents[2].join(u"\n"_s).contains(u"Regel"_s));
}

// A list on paper marks its lines once each is held: pieces another
// workstation took off or added while this one waited for the line stay as
// posted, the pieces the list showed count as listed, never more than the
// line holds, and pieces added since stay new for the next list.
TEST_F(PickingListTest, MarkingAListedLineKeepsWhatAnotherWorkstationPostedDuringTheWait)
{
    const struct {
        const char *what;
        const char *total; // posted meanwhile
        const char *listed;
    } cases[] = {
        {"30 pieces taken off", "     120", "     120"},
        {"50 pieces added", "     200", "     150"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = OpenTable(u"ORDREG"_s);
        auto other = OpenTable(u"ORDREG"_s);
        const QString key = OrderKey(u"001"_s, u"1"_s);
        {
            other->SetIndexNr(1);
            const std::vector<QString> values{key, N(1, 3)};
            ASSERT_TRUE(other->FindKeyValues(values));
            other->Edit();
            other->SetFieldText(13, u"     150"_s);
            other->SetFieldText(kListedPieces, u"     100"_s);
            other->Post();
        }
        // The list showed the line's 50 new pieces; the other workstation
        // holds the line and posts while this one waits.
        other->Edit();
        bool posted = false;
        QTimer::singleShot(300, [&] {
            other->SetFieldText(13, QString::fromUtf8(c.total));
            other->Post();
            posted = true;
        });
        EXPECT_EQ(picking_lists::MarkLinesListed(*lines, {{key, N(1, 3), 50}}), 0);
        EXPECT_TRUE(posted);
        auto check = OpenTable(u"ORDREG"_s);
        check->SetIndexNr(1);
        const std::vector<QString> values{key, N(1, 3)};
        ASSERT_TRUE(check->FindKeyValues(values));
        EXPECT_EQ(check->GetFieldPadded(13), QString::fromUtf8(c.total));
        EXPECT_EQ(check->GetFieldPadded(kListedPieces), QString::fromUtf8(c.listed));
    }
}

TEST_F(PickingListTest, TheScreenAndPdfCountNothingAsListed)
{
    const QString pdf = m_dir.Root() + u"/raaplijst.pdf"_s;
    auto *job = Open<TRaaplDrukOrd>(Answers({{86, "A"}}), 1, Selection({1}), TDrukAlgemeen::TDoneCallback(),
                                    u"RAAP"_s);
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    EXPECT_EQ(job->Passes(), 1);
    delete m_window.data();
    const QString text = PdfText(pdf);
    for (const char *line : {"Regel Roos Avalanche fust 3 los Rozen", "Regel Tulp Rood fust 2 los Lelies",
                             "Regel Roos Avalanche fust 3 los Gemengd"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(u"Tulpen"_s));
    auto *screen = Open<TRaaplDrukOrd>(Answers({{86, "N"}}), 1, Selection({1}));
    screen->DoeAfdruk(1);
    EXPECT_EQ(screen->State(), TAlgDruk::PreviewShown);
    delete m_window.data();
    EXPECT_EQ(LineField(1, 1, kListedPieces).trimmed(), u"100"_s);
    EXPECT_EQ(LineField(1, 4, kListedPieces).trimmed(), u"120"_s);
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
    job.company = u"001"_s;
    job.orderNumber = u"1"_s;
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
    AddForm(u"RAAPLIJST"_s, u"PFI"_s, Text({"Oms=PROGWAARDE,5", "Fu=PROGWAARDE,16", "Per=PROGWAARDE,18"}),
            Text({"//KOP", "TOTALEN", "//SLOT", "Einde", "//BLOKBEGIN", "", "//BLOKBEGIN",
                  "Totaal @1                    fust @2          per @3"}));
    AddOrder(2, u"20261217"_s);
    AddLine(2, 1, {{6, N(10, 7)}, {9, u"Rozen"_s}, {11, u"  50"_s}, {12, u"   4"_s}, {13, u"     200"_s},
                   {41, u"L"_s}});
    const QString pdf = m_dir.Root() + u"/totalen.pdf"_s;
    auto *job = Open<TRaaplDruk>(Answers({}), 3, Selection({1, 2}));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(u"Totaal Gemengd fust 3 per 50"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Totaal Lelies fust 2 per 10"_s));
    EXPECT_TRUE(text.contains(u"Totaal Rozen fust 7 per 50"_s));
    EXPECT_FALSE(text.contains(u"Tulpen"_s));
    EXPECT_LT(text.indexOf(u"Gemengd"_s), text.indexOf(u"Lelies"_s));
}

} // namespace
