// The offer header window and its lines window under Qt offscreen with
// scripted answers; a second lock window id stands for the other
// workstation.

#include "offers/ui/tests/offer_window_test_support.h"

#include "core/general/date_functions.h"
#include "core/message_windows.h"
#include "core/tables/locks_counters.h"
#include "offers/ui/offer_detail_windows.h"
#include "offers/ui/offer_windows.h"
#include "windows/ui/edit_class_registry.h"

#include <QMenu>

using namespace Qt::StringLiterals;
using namespace offer_window_test;

namespace {

// Adds the records that the offer windows need and short ways to drive them: OpenHeader and
// OpenLines give the worker inside a window, Accepted leaves a header field, and AddOfferLine
// stores a line with its padded key.
class OfferWindowsTest : public OfferWindowTest {
protected:
    void SetUp() override
    {
        OfferWindowTest::SetUp();
        {
            // The company record comes from the base SetUp, so that has to run first. Field 51 is
            // the offer counter: 52 is the next number to hand out. The block closes the table
            // before more records are added.
            auto companies = Open(u"BEDRF"_s);
            companies->SetIndexNr(0);
            companies->First();
            companies->SetFieldAndPost(51, u"    52"_s);
        }
        // Together with product 1234 of kind S these give the three kinds that the product rule
        // tells apart. Product 2000 has 5 in both field 26 and field 27, which puts it exactly at
        // its minimum stock.
        Add(u"PROD"_s, {{1, u"   3000"_s}, {3, u"Vrachtkosten"_s}, {4, u"O"_s}});
        Add(u"PROD"_s, {{1, u"   2000"_s}, {3, u"Potplant"_s}, {4, u"P"_s}, {38, u"J"_s}, {26, u"       5"_s},
                        {27, u"       5"_s}});
        // All three codes exist, so a refusal of "groep1" comes from its characters and not from a
        // missing record.
        Add(u"MAILCD"_s, {{1, u"groep1"_s}, {2, u"Kleine letters"_s}});
        Add(u"MAILCD"_s, {{1, u"GROEP2"_s}, {2, u"Kopers Noord"_s}});
        Add(u"MAILCD"_s, {{1, u"g"_s}, {2, u"Een teken"_s}});
        // Each date is stored twice, as text and as yyyymmdd. Field 11 refers to offer 8, whose
        // lines the copy test takes over.
        Add(u"AANB"_s, {{1, u"001"_s}, {2, u"     7"_s}, {3, u"10-03-2026"_s}, {4, u"20260310"_s}, {5, u"11-03-2026"_s},
                        {6, u"20260311"_s}, {7, u"31-03-2026"_s}, {8, u"20260331"_s}, {11, u"     8"_s}, {16, u"N"_s}});
        Add(u"AANB"_s, {{1, u"001"_s}, {2, u"     8"_s}, {3, u"01-03-2026"_s}, {16, u"N"_s}});
    }
    void TearDown() override
    {
        // The windows close first and give up what they hold themselves; the locks left after
        // that, such as those taken under a second window id, are then released for the next test.
        OfferWindowTest::TearDown();
        ReleaseLocksOfThisProgram();
    }
    TAnbdMut *OpenHeader()
    {
        TAlgChldVen *window = OpenWorkerWindow<TAnbdMut>(&m_main, &m_main, 0, 0, TableIdAANB, 0,
                                                         u"Invoeren / Wijzigen Aanbieding"_s, QStringList(), 3,
                                                         TOnChosen());
        // Null stands both for a window that did not open and for a worker of another type.
        return window != nullptr ? dynamic_cast<TAnbdMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TAnbdMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        const int position = worker->Model().PositionOf(field);
        // FieldExit answers with the position to go to. Getting the field's own position back
        // means that the cursor must stay, which is how a refusal shows.
        return worker->FieldExit(field, 1) != position;
    }
    // The lines window of offer 7 (with a buyers' group or not).
    TAnbdrTbl *OpenLines(const QString &buyersGroup = QString(), quint16 kind = 1)
    {
        // Entry 0 stays unused, so that entry f is field f of the offer, 1 to 22, padded as
        // stored.
        QStringList header(23, QString());
        auto offers = Open(u"AANB"_s);
        offers->SetIndexNr(0);
        for (offers->First(); !offers->Eof(); offers->Next()) {
            if (offers->GetFieldText(2).trimmed() == u"7"_s) {
                for (int f = 1; f <= 22; ++f)
                    header[f] = offers->GetFieldPadded(f);
            }
        }
        // Set after the copy, so the group reaches the window without being written to the offer
        // record.
        header[18] = buyersGroup;
        TAlgChldVen *window = OpenWorkerWindow<TAnbdrTbl>(&m_main, &m_main, 0, 0, TableIdAANBR, 0,
                                                          u"Aanbieding - Regels"_s, kind, header, TBrowseChosen());
        return window != nullptr ? dynamic_cast<TAnbdrTbl *>(window->Werker) : nullptr;
    }
    void AddOfferLine(const QString &offer, const QString &line, std::map<int, QString> fields)
    {
        fields[1] = u"001"_s + PadLeft(offer, 6, QLatin1Char(' '));
        fields[2] = PadLeft(line, 4, QLatin1Char(' '));
        Add(u"AANBR"_s, fields);
    }
    QString CounterValue() { return Fields(u"BEDRF"_s, 51).value(0); }
    QStringList Shown() { return Script().MessageTexts(); }
};

// The counter and the field are compared separately, because showing a number must leave the
// counter as it is until the offer is stored.
TEST_F(OfferWindowsTest, TheHeaderShowsTheNextNumberTakesItOnlyWhenStoredAndChecksItsFields)
{
    TAnbdMut *header = OpenHeader();
    ASSERT_NE(header, nullptr);
    // Leaving the number blank asks for a new offer: the window fills in 52 from the counter and
    // today's date, and sets the new-number mark to J.
    ASSERT_TRUE(Accepted(header, offer_header_f::kNumber, QString()));
    EXPECT_EQ(header->GetFieldText(offer_header_f::kNumber).trimmed(), u"52"_s);
    EXPECT_EQ(header->GetFieldText(offer_header_f::kDate).trimmed(), DateToText(10, QDateToDateTime(ProgramToday())));
    EXPECT_EQ(CounterValue(), u"52"_s) << "shown, not taken";
    EXPECT_EQ(header->GetFieldText(offer_header_f::kNewNumber), u"J"_s);

    // A number with a letter is refused and also wiped, so that the field is empty for the next
    // attempt.
    EXPECT_FALSE(Accepted(header, offer_header_f::kNumber, u"A12"_s));
    EXPECT_TRUE(IsBlank(header->GetFieldText(offer_header_f::kNumber)));
    ASSERT_TRUE(Accepted(header, offer_header_f::kNumber, u"7"_s));
    EXPECT_EQ(header->GetFieldText(offer_header_f::kValidUntil).trimmed(), u"31-03-2026"_s) << "the stored offer loaded";
    EXPECT_EQ(header->GetFieldText(offer_header_f::kNewNumber), u"N"_s);

    // "groep1" is refused although MAILCD has it, while "g", also a small letter, passes.
    // "ONBEKEND" has only capitals and fails because there is no such record.
    EXPECT_FALSE(Accepted(header, offer_header_f::kBuyersGroup, u"groep1"_s));
    EXPECT_TRUE(Shown().contains(u"De gekozen kopersgroep bevat één of meerdere ongeldige karakters"_s));
    EXPECT_TRUE(Accepted(header, offer_header_f::kBuyersGroup, u"g"_s)) << "one character is not checked";
    EXPECT_TRUE(Accepted(header, offer_header_f::kBuyersGroup, u"GROEP2"_s));
    EXPECT_FALSE(Accepted(header, offer_header_f::kBuyersGroup, u"ONBEKEND"_s));
    // Offer 99 does not exist, offer 8 does.
    EXPECT_FALSE(Accepted(header, offer_header_f::kReferenceOffer, u"99"_s));
    EXPECT_TRUE(Accepted(header, offer_header_f::kReferenceOffer, u"8"_s));
}

// Two rules of WriteRecord: a new offer takes its number from the counter at that moment, and a
// changed period is passed on to the lines already stored.
TEST_F(OfferWindowsTest, ANewOfferGetsItsNumberAtTheFirstStoreAndAChangedPeriodMarksTheLines)
{
    TAnbdMut *header = OpenHeader();
    ASSERT_NE(header, nullptr);
    // No offer 12 exists, so this counts as a new one with a number chosen by hand.
    ASSERT_TRUE(Accepted(header, offer_header_f::kNumber, u"12"_s));
    // The same day for both ends is a valid period.
    for (int field : {offer_header_f::kValidFrom, offer_header_f::kValidUntil})
        ASSERT_TRUE(Accepted(header, field, u"20-03-2026"_s));
    ASSERT_TRUE(header->WriteRecord());
    // The typed 12 lies below the counter's 52, so the offer is stored as 52 and the counter moves
    // on to 53.
    EXPECT_EQ(header->GetFieldText(offer_header_f::kNumber).trimmed(), u"52"_s) << "never below the counter";
    EXPECT_EQ(CounterValue(), u"53"_s);
    EXPECT_EQ(header->GetFieldText(offer_header_f::kValidUntilYmd), u"20260320"_s);

    // Offer 7's valid-until changes: its lines go out again as changes.
    AddOfferLine(u"7"_s, u"1"_s, {{4, u"Roos"_s}, {17, u"1"_s}, {18, u"1"_s}});
    // The same window goes on with another offer; typing 7 loads it in place of the one just
    // stored.
    ASSERT_TRUE(Accepted(header, offer_header_f::kNumber, u"7"_s));
    ASSERT_TRUE(Accepted(header, offer_header_f::kValidUntil, u"07-04-2026"_s));
    ASSERT_TRUE(header->WriteRecord());
    // Field 17 went from 1 to 3. The list has one entry, so storing offer 52 added no line of its
    // own.
    EXPECT_EQ(Fields(u"AANBR"_s, 17), QStringList{u"3"_s});
}

TEST_F(OfferWindowsTest, TheLinesWindowShowsTheAuctionMarksOnlyWithABuyersGroup)
{
    TAnbdrTbl *lines = OpenLines();
    ASSERT_NE(lines, nullptr);
    // Columns count from 0: with 24 shown, 0 to 23 are visible, and a hidden column still has an
    // index, from 24 up.
    EXPECT_EQ(lines->ShownColumns, 24);
    EXPECT_GE(lines->ColumnOf(offer_line_f::kViaNaaldwijk), 24) << "hidden";
    EXPECT_EQ(lines->LabelText(0), u"Aanbieding Nr.: 7   Datum: 10-03-2026"_s);
    // The first window has to be gone before the second opens, because it holds the lock on the
    // offer's lines for as long as it is open.
    lines->Modified = false;
    m_main.closeAllSubWindows();
    Settle();
    lines = OpenLines(u"GROEP2"_s);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->ShownColumns, 26);
    // With a group the two marks move to directly behind the trade channel, so code must look
    // columns up with ColumnOf and not keep an index from another window.
    EXPECT_EQ(lines->ColumnOf(offer_line_f::kViaNaaldwijk), lines->ColumnOf(offer_line_f::kTradeChannel) + 1);
    EXPECT_EQ(lines->ColumnOf(offer_line_f::kViaAalsmeer), lines->ColumnOf(offer_line_f::kTradeChannel) + 2);
}

TEST_F(OfferWindowsTest, AnotherWorkstationInTheOffersLinesKeepsTheWindowShut)
{
    const int other = NewLockWindowId();
    // The lock's name is the offer's key behind "AANBIED:", with the same padding as in the
    // tables; a different number of spaces would be a different lock.
    ASSERT_TRUE(LockTableItem(other, u"AANBIED:001     7"_s, kLockAcquire, false));
    EXPECT_EQ(OpenLines(), nullptr);
    // Released under the id that took it; only then can the window open.
    LockTableItem(other, u"AANBIED:001     7"_s, kLockRelease, false);
    TAnbdrTbl *lines = OpenLines();
    ASSERT_NE(lines, nullptr);
    EXPECT_FALSE(LockTableItem(other, u"AANBIED:001     7"_s, kLockAcquire, false)) << "held while open";
}

TEST_F(OfferWindowsTest, CellRulesOfTheLines)
{
    AddOfferLine(u"7"_s, u"1"_s, {{3, u"   1234"_s}, {4, u"Roos"_s}, {7, u"002"_s}, {16, u"  10"_s}, {17, u"1"_s}, {18, u"1"_s}});
    AddOfferLine(u"7"_s, u"2"_s, {{3, u"   1234"_s}, {4, u"Tulp"_s}, {7, u"001"_s}, {17, u"1"_s}});
    Add(u"AANBRS"_s, {{1, u"001     7"_s}, {2, u"   2"_s}, {3, u"S20"_s}, {4, u"060"_s}});
    Add(u"AANBRPR"_s, {{1, u"001     7   2"_s}, {2, u"  1"_s}, {4, u"001"_s}});
    TAnbdrTbl *lines = OpenLines();
    ASSERT_NE(lines, nullptr);
    const int product = lines->ColumnOf(offer_line_f::kProduct);
    const int description = lines->ColumnOf(offer_line_f::kDescription);
    // Products: kind "O" refused with the warning, "S" per bunch, others per piece.
    EXPECT_FALSE(Type(*lines, product, 3, u"3000"_s));
    EXPECT_TRUE(Shown().contains(u"Producten met Soort 'Overig' zijn niet Toegestaan in een Aanbiedingsregel."_s));
    ASSERT_TRUE(Type(*lines, product, 3, u"1234"_s));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(offer_line_f::kUnit), 3), u"002"_s);
    // Typing the product also fills the description: the names "Roos Avalanche" and "Potplant" in
    // the saved list below were not typed anywhere.
    ASSERT_TRUE(Type(*lines, product, 4, u"2000"_s));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(offer_line_f::kUnit), 4), u"001"_s);
    // A product at its minimum stock shows red.
    TTblRegel *row4 = lines->GridRow(4);
    ASSERT_NE(row4, nullptr);
    // Called directly, since the colour is worked out per row and no painting is awaited. A stock
    // equal to the minimum, 5 and 5, is already enough for red.
    lines->RowColours(*row4);
    EXPECT_EQ(row4->TextColour, TColor(0x000000FF));

    // Emptying the description of the acknowledged line 1 puts it back with
    // the information; per piece the stems per bunch go.
    ASSERT_TRUE(Type(*lines, description, 1, QString()));
    EXPECT_EQ(lines->GetCell(description, 1).trimmed(), u"Roos"_s);
    EXPECT_TRUE(Shown().contains(u"Deze regel is reeds verstuurd naar FlorEcom. Indien de regel verwijderd"_s));
    ASSERT_TRUE(Type(*lines, lines->ColumnOf(offer_line_f::kUnit), 1, u"001"_s));
    // Type left the current cell on the unit of row 1, which is the cell entered here.
    lines->EnterCell();
    EXPECT_TRUE(IsBlank(lines->GetCell(lines->ColumnOf(offer_line_f::kStemsPerBunch), 1)));
    int nextColumn = 0;
    int nextRow = 0;
    lines->SetCell(lines->ColumnOf(offer_line_f::kUnitsPerPackage), 1, u"50"_s);
    // Called without Type, because the column it proposes is what counts: with unit 001 the stems
    // per bunch are skipped.
    ASSERT_TRUE(lines->CellExit(lines->ColumnOf(offer_line_f::kUnitsPerPackage), 1, 1, nextColumn, nextRow));
    EXPECT_EQ(nextColumn, lines->ColumnOf(offer_line_f::kPackagesPerLayer)) << "past the stems per bunch";
    // 999 is not in the MEASURE list, which has 001, 002 and 004.
    EXPECT_FALSE(Type(*lines, lines->ColumnOf(offer_line_f::kUnit), 1, u"999"_s));

    // Dates: a valid-until before the valid-from is refused with the warning;
    // a valid-from after the valid-until empties it.
    const int from = lines->ColumnOf(offer_line_f::kValidFrom);
    const int until = lines->ColumnOf(offer_line_f::kValidUntil);
    // The two fields react differently. Until 14 March against from 15 March is refused; from 21
    // March against until 20 March is accepted, and the until date is emptied instead.
    ASSERT_TRUE(Type(*lines, from, 2, u"15-03-2026"_s));
    EXPECT_FALSE(Type(*lines, until, 2, u"14-03-2026"_s));
    EXPECT_TRUE(Shown().contains(u"De datum t/m dient gelijk aan of later dan de datum vanaf te zijn"_s));
    ASSERT_TRUE(Type(*lines, until, 2, u"20-03-2026"_s));
    ASSERT_TRUE(Type(*lines, from, 2, u"21-03-2026"_s));
    EXPECT_TRUE(IsBlank(lines->GetCell(until, 2)));
    EXPECT_FALSE(Type(*lines, lines->ColumnOf(offer_line_f::kPrice), 2, u"0"_s)) << "a zero price";

    // "J" to withdraw the never-acknowledged line 2: "Ja" empties the row,
    // and the save removes the line with its details.
    Script().AddAnswers({kChoiceFirst});
    ASSERT_TRUE(Type(*lines, lines->ColumnOf(offer_line_f::kWithdraw), 2, u"J"_s));
    const auto questions = Script().ShownOf(TShownItem::What::Question);
    // Without this check the row could have been emptied without asking, and the test would not
    // notice.
    ASSERT_FALSE(questions.empty());
    EXPECT_TRUE(IsBlank(lines->GetCell(description, 2)));
    ASSERT_TRUE(lines->SaveAll());
    // Tulp is gone, and the two new rows follow the remaining line in record order.
    EXPECT_EQ(Fields(u"AANBR"_s, 4), (QStringList{u"Roos"_s, u"Roos Avalanche"_s, u"Potplant"_s}));
    EXPECT_EQ(Fields(u"AANBR"_s, 17), (QStringList{u"3"_s, u"1"_s, u"1"_s}));
    EXPECT_TRUE(Fields(u"AANBRPR"_s, 1).isEmpty());
    // Looks for line number 2 alone, so characteristics of other lines do not matter here.
    EXPECT_FALSE(Fields(u"AANBRS"_s, 2).contains(u"2"_s));
}

// One line with a record in each detail table is enough to see whether all three are cleared. The
// offer record itself is not looked at.
TEST_F(OfferWindowsTest, DeletingTheOfferRemovesItsLinesWithTheirDetails)
{
    AddOfferLine(u"7"_s, u"1"_s, {{4, u"Roos"_s}});
    Add(u"AANBRS"_s, {{1, u"001     7"_s}, {2, u"   1"_s}, {3, u"S20"_s}, {4, u"060"_s}});
    Add(u"AANBRPR"_s, {{1, u"001     7   1"_s}, {2, u"  1"_s}, {4, u"001"_s}});
    // Kind 2 is passed instead of the default 1, and DeleteAll runs without a scripted answer.
    TAnbdrTbl *lines = OpenLines(QString(), 2);
    ASSERT_NE(lines, nullptr);
    lines->DeleteAll();
    EXPECT_TRUE(Fields(u"AANBR"_s, 1).isEmpty());
    EXPECT_TRUE(Fields(u"AANBRS"_s, 1).isEmpty());
    EXPECT_TRUE(Fields(u"AANBRPR"_s, 1).isEmpty());
}

// Copying stores the new lines at once, which must not clear the mark for a change that was typed
// earlier and is not saved yet.
TEST_F(OfferWindowsTest, CopiedReferenceLinesAreStoredAndRowsChangedBeforeStillCount)
{
    // Both offers use line number 1, so the copy cannot keep the number it had in offer 8.
    AddOfferLine(u"7"_s, u"1"_s, {{4, u"Roos"_s}, {17, u"1"_s}});
    AddOfferLine(u"8"_s, u"1"_s, {{3, u"   1234"_s}, {4, u"Tulp"_s}, {14, u"  1"_s}});
    Add(u"AANBRS"_s, {{1, u"001     8"_s}, {2, u"   1"_s}, {3, u"S20"_s}, {4, u"060"_s}});
    TAnbdrTbl *lines = OpenLines();
    ASSERT_NE(lines, nullptr);
    // Unsaved on purpose: this is the change that the copy has to leave pending.
    ASSERT_TRUE(Type(*lines, lines->ColumnOf(offer_line_f::kQuantity), 1, u"250"_s));
    ASSERT_TRUE(lines->Modified);
    // The copy starts at the current row; row 2 is the first one behind the stored line.
    lines->CurrentRow = 2;
    // Lines are chosen by their number, padded to four positions as in field 2.
    lines->CopyReferenceOfferLines({u"   1"_s});
    EXPECT_TRUE(lines->Modified) << "the change of row 1 is still to be saved";
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(offer_line_f::kDescription), 2).trimmed(), u"Tulp"_s);
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(offer_line_f::kLineNumber), 2).trimmed(), u"2"_s) << "past the stored line";
    // Stored at once, with its characteristics.
    EXPECT_EQ(Fields(u"AANBR"_s, 4), (QStringList{u"Roos"_s, u"Tulp"_s, u"Tulp"_s}));
    // Only offer 8 had a characteristic before, so a key of offer 7 can come only from the copy.
    EXPECT_TRUE(Fields(u"AANBRS"_s, 1).contains(u"001     7"_s));
}

// The lines can be saved while their offer has no record yet, so that save has to store the header
// too and report the number back to it.
TEST_F(OfferWindowsTest, TheLinesWindowStoresANewOfferAndTheHeaderShowsTheNumberItTook)
{
    TAnbdMut *header = OpenHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(Accepted(header, offer_header_f::kNumber, QString()));
    for (int field : {offer_header_f::kValidFrom, offer_header_f::kValidUntil})
        ASSERT_TRUE(Accepted(header, field, u"20-03-2026"_s));
    // "Regels": the header is not stored yet.
    ASSERT_TRUE(header->CreateLinesWindow(1));
    Settle();
    // Opening the lines window takes no number: the counter still stands at 52.
    EXPECT_EQ(CounterValue(), u"52"_s);
    TAnbdrTbl *lines = header->RglTbl ? dynamic_cast<TAnbdrTbl *>(header->RglTbl->Werker) : nullptr;
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(Type(*lines, lines->ColumnOf(offer_line_f::kProduct), 1, u"1234"_s));
    // A save while the window stays open: the lock follows the number the
    // offer took.
    ASSERT_TRUE(lines->SaveAll());
    // A new window id asks for the lock under the number taken, in six positions, and must be
    // refused.
    EXPECT_FALSE(LockTableItem(NewLockWindowId(), u"AANBIED:001    52"_s, kLockAcquire, false)) << "held by the lines";
    // Marked changed by hand so that the second save has a row to handle.
    lines->Modified = true;
    // Queued beforehand, in case the save asks something.
    Script().AddAnswers({kChoiceFirst});
    lines->CurrentColumn = lines->ColumnOf(offer_line_f::kProduct);
    lines->CurrentRow = 1;
    lines->Save(1);
    Settle();
    // Two saves, one number: the counter went from 52 to 53 and not to 54.
    EXPECT_EQ(CounterValue(), u"53"_s);
    EXPECT_EQ(header->GetFieldText(offer_header_f::kNumber).trimmed(), u"52"_s);
    EXPECT_EQ(header->GetFieldText(offer_header_f::kNewNumber), u"N"_s);
    // The header agrees with what was stored and has nothing left to save.
    EXPECT_FALSE(header->Model().Modified());
    // One entry, so the second save updated the line instead of adding another. Its unit 002 comes
    // from product 1234 being of kind S.
    EXPECT_EQ(Fields(u"AANBR"_s, 1), QStringList{u"001    52"_s});
    EXPECT_EQ(Fields(u"AANBR"_s, 7), QStringList{u"002"_s});
    EXPECT_TRUE(Fields(u"AANB"_s, 2).contains(u"52"_s));
}

// The price window is separate from the lines grid, so its save has to reach back into the row it
// was opened from.
TEST_F(OfferWindowsTest, APriceBandSavedForAnAcknowledgedLineMarksItsRowChanged)
{
    AddOfferLine(u"7"_s, u"1"_s, {{3, u"   1234"_s}, {4, u"Roos"_s}, {17, u"1"_s}, {18, u"1"_s}});
    TAnbdrTbl *lines = OpenLines();
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(lines->OpenLinePrices(lines->ColumnOf(offer_line_f::kPrice), 1));
    Settle();
    TAnbdprTbl *prices = nullptr;
    for (QMdiSubWindow *sub : m_main.subWindowList()) {
        // OpenLinePrices does not hand over the window, so it is looked up among the subwindows;
        // the first match is kept.
        if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
            prices = prices != nullptr ? prices : dynamic_cast<TAnbdprTbl *>(window->Werker);
    }
    ASSERT_NE(prices, nullptr);
    ASSERT_TRUE(Type(*prices, TAnbdprTbl::kUnitColumn, 1, u"004"_s));
    ASSERT_TRUE(Type(*prices, TAnbdprTbl::kPriceColumn, 1, u"2"_s));
    Script().AddAnswers({kChoiceFirst});
    prices->CurrentColumn = TAnbdprTbl::kQuantityColumn;
    prices->CurrentRow = 1;
    prices->Save(1);
    Settle();
    // The mark went from 1 to 3 in the grid. The band is in its table already, but the line still
    // has to be saved, hence Modified.
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(offer_line_f::kPendingAction), 1), u"3"_s);
    EXPECT_TRUE(lines->Modified);
    EXPECT_EQ(Fields(u"AANBRPR"_s, 4), QStringList{u"004"_s});
}

// The bindings belong to the program and not to a window, so they are cleared before the test, to
// show that the class is unknown at first, and after it, to leave nothing for the next one.
TEST_F(OfferWindowsTest, TheMenuActionOpensTheHeaderWindowOnceTheClassIsBound)
{
    ClearEditClassBindings();
    EXPECT_FALSE(EditClassNamed(u"TAnbdMut"_s));
    BindOfferWindowClasses();
    ASSERT_TRUE(EditClassNamed(u"TAnbdMut"_s));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdAANB, 0, 0, {u"001"_s, u"7"_s}, 1, {});
    ASSERT_NE(window, nullptr);
    auto *header = dynamic_cast<TAnbdMut *>(window->Werker);
    ASSERT_NE(header, nullptr);
    // The date is that of stored offer 7 and not today's, so the key values passed along were used
    // to load the record.
    EXPECT_EQ(header->GetFieldText(offer_header_f::kDate).trimmed(), u"10-03-2026"_s);
    ClearEditClassBindings();
}

} // namespace
