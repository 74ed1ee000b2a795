// The characteristics and price-band windows of an offer line under Qt
// offscreen with scripted answers.

#include "offers/ui/tests/offer_window_test_support.h"

#include "core/message_windows.h"
#include "offers/ui/offer_detail_windows.h"

using namespace Qt::StringLiterals;
using namespace offer_window_test;

namespace {

// Fixture that hands a window its header and line as plain lists and catches what it gives back.
// Values keep their stored widths because keys are built from them: company "001" and number "
// 7" form the offer key, and line "   1" after it gives the key of the line's price bands.
class OfferDetailWindowsTest : public OfferWindowTest {
protected:
    // Offer 7 of 10-03-2026 and its line 1 of product 1234, as the lines
    // window hands them over.
    void SetUp() override
    {
        OfferWindowTest::SetUp();
        // The lists are filled to their full length first, since assigning to an index beyond the
        // end of a QStringList is not allowed.
        m_header = QStringList(23, QString());
        m_header[offer_header_f::kCompany] = u"001"_s;
        m_header[offer_header_f::kNumber] = u"     7"_s;
        m_header[offer_header_f::kDate] = u"10-03-2026"_s;
        m_line = QStringList(31, QString());
        m_line[offer_line_f::kOfferKey] = u"001     7"_s;
        m_line[offer_line_f::kLineNumber] = u"   1"_s;
        m_line[offer_line_f::kProduct] = u"   1234"_s;
        m_line[offer_line_f::kDescription] = u"Roos Avalanche                          "_s;
        m_line[offer_line_f::kSortCount] = u"   "_s;
        // Both actions are "1", which makes this a line that has been acknowledged. A saved change
        // then turns the pending action into "3"; with the acknowledged one blank it stays "1".
        m_line[offer_line_f::kPendingAction] = u"1"_s;
        m_line[offer_line_f::kAcknowledgedAction] = u"1"_s;
    }
    // Builds the callback that a window calls with its result. It keeps a pointer to the fixture,
    // so it must not be called after the test has ended.
    TBrowseChosen Catch()
    {
        return [this](QWidget *, const TStrList &values, int kind) {
            m_returned = ToList(values);
            m_kind = kind;
        };
    }

    QStringList m_header;
    QStringList m_line;
    QStringList m_returned;
    // Stays -1 until the callback runs, which lets a test see that nothing was handed back.
    int m_kind = -1;
};

TEST_F(OfferDetailWindowsTest, CharacteristicsProposedFromTheProductAreStoredAndCountedOnSave)
{
    TAlgChldVen *window = OpenOfferLineSortCharacteristics(&m_main, &m_main, m_header, m_line, 1, 0, 0, Catch());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Sorteringkenmerken Muteren"_s);
    auto &grid = *static_cast<TAnbdsTbl *>(window->Werker);
    EXPECT_EQ(grid.LabelText(0), u"Aanbieding Nr.: 7   Datum: 10-03-2026"_s);
    EXPECT_EQ(grid.LabelText(1), u"Product: 1234 - Roos Avalanche"_s);
    EXPECT_EQ(grid.GetCell(TAnbdsTbl::kCodeColumn, 1).trimmed(), u"S20"_s);
    EXPECT_EQ(grid.GetCell(TAnbdsTbl::kDescriptionColumn, 1).trimmed(), u"Lengte"_s);
    EXPECT_EQ(grid.GetCell(TAnbdsTbl::kValueColumn, 1).trimmed(), u"060"_s);
    EXPECT_EQ(grid.GetCell(TAnbdsTbl::kCodeColumn, 2).trimmed(), u"S05"_s);

    // A value that S20 does not have is refused; the saved one marks the
    // acknowledged line changed.
    EXPECT_FALSE(Type(grid, TAnbdsTbl::kValueColumn, 1, u"080"_s));
    ASSERT_TRUE(Type(grid, TAnbdsTbl::kValueColumn, 1, u"070"_s));
    // The answer must be ready before Save, because the question is put during that call.
    Script().AddAnswers({kChoiceFirst});
    grid.CurrentColumn = TAnbdsTbl::kCodeColumn;
    grid.CurrentRow = 1;
    grid.Save(1);
    EXPECT_EQ(m_kind, 1);
    // Checks the length before the list is indexed, so a callback that never came fails the test
    // without reading past the end.
    ASSERT_GT(m_returned.size(), offer_line_f::kPendingAction);
    // The count was blank when the line went in; two characteristics were stored, so it returns as
    // "  2", padded to three places.
    EXPECT_EQ(m_returned[offer_line_f::kSortCount], u"  2"_s);
    EXPECT_EQ(m_returned[offer_line_f::kPendingAction], u"3"_s);
    EXPECT_EQ(Fields(u"AANBRS"_s, 3), (QStringList{u"S20"_s, u"S05"_s}));
    EXPECT_EQ(Fields(u"AANBRS"_s, 4), (QStringList{u"070"_s, u"002"_s}));
    // Together with the next check this proves that exactly one question came: none went without
    // an answer and the one answer was used.
    EXPECT_EQ(Script().UnansweredQuestions(), 0);
    EXPECT_EQ(Script().RemainingAnswers(), 0) << "the question was asked for the changed window";
}

TEST_F(OfferDetailWindowsTest, PriceBandsTypedInRowsAreStoredInOrderAfterTheQuestion)
{
    m_line[offer_line_f::kAcknowledgedAction] = QString();
    // Two stored bands, from 5 and from 50 pieces, numbered 1 and 2 in field 2.
    Add(u"AANBRPR"_s, {{1, u"001     7   1"_s}, {2, u"  1"_s}, {3, u"       5"_s}, {4, u"001"_s}, {5, u"      1.10"_s}});
    Add(u"AANBRPR"_s, {{1, u"001     7   1"_s}, {2, u"  2"_s}, {3, u"      50"_s}, {4, u"001"_s}, {5, u"      1.00"_s}});
    TAlgChldVen *window = OpenOfferLinePrices(&m_main, &m_main, m_header, m_line, 1, 0, 0, Catch());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Product Prijzen Muteren"_s);
    auto &grid = *static_cast<TAnbdprTbl *>(window->Werker);
    EXPECT_EQ(grid.GetCell(TAnbdprTbl::kUnitDescriptionColumn, 1).trimmed(), u"Stuks"_s);
    EXPECT_FALSE(Type(grid, TAnbdprTbl::kUnitColumn, 1, u"009"_s));
    // A refused unit is also wiped from the cell, so 009 can't reach the save.
    EXPECT_TRUE(grid.GetCell(TAnbdprTbl::kUnitColumn, 1).trimmed().isEmpty());
    // The first band loses its unit, a third one comes.
    ASSERT_TRUE(Type(grid, TAnbdprTbl::kUnitColumn, 1, QString()));
    ASSERT_TRUE(Type(grid, TAnbdprTbl::kQuantityColumn, 3, u"100"_s));
    ASSERT_TRUE(Type(grid, TAnbdprTbl::kUnitColumn, 3, u"004"_s));
    EXPECT_EQ(grid.GetCell(TAnbdprTbl::kUnitDescriptionColumn, 3).trimmed(), u"Fust"_s);
    ASSERT_TRUE(Type(grid, TAnbdprTbl::kPriceColumn, 3, u"12.5"_s));
    // Compared without trimming, as the price must be padded to ten places besides getting its two
    // decimals.
    EXPECT_EQ(grid.GetCell(TAnbdprTbl::kPriceColumn, 3), u"     12.50"_s);
    ASSERT_TRUE(Type(grid, TAnbdprTbl::kConditionColumn, 3, u"014"_s));
    EXPECT_EQ(grid.GetCell(TAnbdprTbl::kConditionDescriptionColumn, 3).trimmed(), u"Af kwekerij"_s);

    // Refusing the question keeps the window and stores nothing.
    Script().AddAnswers({kChoiceSecond});
    grid.CurrentColumn = TAnbdprTbl::kQuantityColumn;
    grid.CurrentRow = 1;
    grid.Save(1);
    EXPECT_EQ(m_kind, -1);
    // Both bands still have their unit in the table, although row 1 has lost it in the window.
    EXPECT_EQ(Fields(u"AANBRPR"_s, 4), (QStringList{u"001"_s, u"001"_s}));

    Script().AddAnswers({kChoiceFirst});
    // The same window is saved again with the typed rows still in it, now with the answer that
    // goes ahead.
    grid.Save(1);
    EXPECT_EQ(m_kind, 1);
    EXPECT_EQ(m_returned.value(offer_line_f::kPendingAction), u"1"_s) << "a line never acknowledged stays new";
    auto prices = Open(u"AANBRPR"_s);
    prices->SetIndexNr(1);
    QStringList bands;
    for (prices->First(); !prices->Eof(); prices->Next()) {
        // Records with a blank key are passed over, so that just the bands in use are compared.
        if (!prices->GetFieldText(1).trimmed().isEmpty())
            bands << prices->GetFieldText(2).trimmed() + u":"_s + prices->GetFieldText(3).trimmed() + u":"_s +
                         prices->GetFieldText(4).trimmed() + u":"_s + prices->GetFieldText(6).trimmed();
    }
    // The band from 5 without a unit is gone and the rest is numbered anew: the band from 50 moves
    // from 2 to 1, and the one typed in row 3 becomes 2.
    EXPECT_EQ(bands, (QStringList{u"1:50:001:"_s, u"2:100:004:014"_s}));
}

} // namespace
