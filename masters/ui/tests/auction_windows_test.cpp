// The windows of the auction master data offscreen, on a data directory made
// from the default dictionary: the Incoterm and auction-centre windows.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/auction_centre_window.h"
#include "masters/ui/auction_window_classes.h"
#include "masters/ui/company_letter_type_grid.h"
#include "masters/ui/incoterm_window.h"
#include "masters/ui/non_auction_days_tab.h"

#include "core/general/date_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QDate>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Drives the Incoterm and auction-centre windows the way a user would: put text in a field, leave
// it, save, then read the tables back. Open hands out the worker inside a window, and Accepted
// tells whether a field lets go of what was typed. The grids embedded in the auction-centre window
// are driven alike, with SetCell followed by CellExit. Answers to questions have to be queued
// before the call that asks them, because a save or a change of centre asks while it runs. The
// windows live in m_main, which is emptied before the base class is torn down.
class AuctionWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal failure in the base SetUp only ends that function, not this one. Without this
        // check the window would be shown on top of a setup that was not finished.
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // Windows parented straight to m_main are not sub-windows of the MDI area, so
        // closeAllSubWindows does not reach them. Only direct children are listed, and these do
        // not own one another, so deleting one leaves the other pointers of the list valid.
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        // Closed windows may be deleted with deleteLater, and processEvents alone does not promise
        // to deliver those deletions, so they are sent explicitly. It takes more than one round
        // because handling one event can post the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    // Gives the worker instead of its window. The result is null when no window came or when its
    // worker is of another class, so callers assert on it before using it.
    template <class W>
    W *Open(int tableId, int openMode, const QStringList &key, quint16 kind)
    {
        TAlgChldVen *window
            = OpenWorkerWindow<W>(&m_main, &m_main, 0, 0, tableId, openMode, QString(), key, kind, TOnChosen());
        return window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
    }
    template <class W>
    bool Accepted(W *worker, int field, const QString &text)
    {
        // FieldExit answers with the position to go to next. A field counts as accepted only when
        // that is the one right after its own: at position 3 the answer must be 4. Staying put and
        // jumping elsewhere both give false.
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    QMdiArea m_main;
};

// Takes one new Incoterm from its code to the stored record, trying a wrong value before the right
// one in the fields bound to a list.
TEST_F(AuctionWindowsTest, AnIncotermNeedsCodesOfItsListsAndOneNamedPlace)
{
    // Only the test's own codes, so EXW stands in another list alone.
    RemoveAllRecords(u"EDIDEF"_s);
    AddRecord(u"EDIDEF"_s, { { 1, u"4053"_s }, { 2, u"FCA"_s }, { 3, u"Free carrier"_s } });
    AddRecord(u"EDIDEF"_s, { { 1, u"4055"_s }, { 2, u"EXW"_s }, { 3, u"Ander codelijst"_s } });
    AddRecord(u"KEUZE"_s, { { 1, u"INCOTERM"_s }, { 2, u"GLN"_s }, { 3, u"Locatiecode"_s } });
    // Country codes are right-aligned in three characters, which is why the test types the country
    // as "  1" further on.
    AddRecord(u"LAND"_s, { { 1, u"  1"_s }, { 3, u"NL"_s }, { 4, u"Nederland"_s } });
    TIncoMut *worker = Open<TIncoMut>(TableIdINCOTERM, 0, {}, 3);
    ASSERT_NE(worker, nullptr);

    EXPECT_FALSE(Accepted(worker, 1, QString()));
    EXPECT_TRUE(Accepted(worker, 1, u"FCA1"_s));
    // An unknown code in field 1 is not refused but announced as new, unlike the fields that must
    // match a list.
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuwe Incoterm)"_s);
    // A code of another list of the EDI code table is no terms of delivery.
    EXPECT_FALSE(Accepted(worker, 4, u"EXW"_s));
    EXPECT_TRUE(Accepted(worker, 4, u"FCA"_s));
    EXPECT_EQ(worker->GetFieldDescription(4), u"Free carrier"_s);
    // Blank is refused because the INCOTERM list has an entry to choose from. With an empty list
    // it passes, as the test on a new data directory shows.
    EXPECT_FALSE(Accepted(worker, 5, QString()));
    EXPECT_TRUE(Accepted(worker, 5, u"GLN"_s));
    EXPECT_EQ(worker->GetFieldDescription(5), u"Locatiecode"_s);
    EXPECT_TRUE(Accepted(worker, 7, QString()));
    // Field 7 may stay empty, but once filled it must name a country of LAND.
    EXPECT_FALSE(Accepted(worker, 7, u"99"_s));

    // Without GLN, country or UN/LOCODE the record is not saved.
    worker->SetFieldText(7, QString());
    // Marked as changed by hand, so that the missing record below cannot come from a save that had
    // nothing to write.
    worker->Model().SetModified(true);
    worker->Save();
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"U dient minimaal één van de GLN locatiecode-"_s));
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 1), u"<no record>"_s);

    // A country alone is enough.
    EXPECT_TRUE(Accepted(worker, 7, u"  1"_s));
    EXPECT_EQ(worker->GetFieldDescription(7), u"Nederland"_s);
    // Save puts one question, and the answer must be waiting before the call.
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 1).trimmed(), u"FCA1"_s);
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 4).trimmed(), u"FCA"_s);
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 7).trimmed(), u"1"_s);

    // Typed again, the stored code is loaded.
    EXPECT_TRUE(Accepted(worker, 1, u"FCA1"_s));
    // A known code has an empty description here; a new one would still show "(nieuwe Incoterm)".
    EXPECT_EQ(worker->GetFieldDescription(1), u""_s);
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), u"FCA"_s);
}

// Auction and location together name the centre. Both must already exist, and only then are the
// other fields checked.
TEST_F(AuctionWindowsTest, AnAuctionCentreIsChangedNeverAddedAndKeepsItsPasswordHidden)
{
    // Auction codes are padded to six characters in the tables, but typing "FH" is enough to find
    // the record.
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 16, u"Tok@swe3"_s },
                                { 22, u"A"_s }, { 23, u"B"_s } });
    AddRecord(u"KEUZE"_s, { { 1, u"FOTO_SRT"_s }, { 2, u"A"_s }, { 3, u"Hoofdfoto"_s } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);

    EXPECT_FALSE(Accepted(worker, 1, u"XYZ"_s));
    EXPECT_TRUE(Accepted(worker, 1, u"FH"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"FloraHolland"_s);
    // A location the auction does not have is refused: centres are not added here.
    EXPECT_FALSE(Accepted(worker, 2, u"Q"_s));
    EXPECT_TRUE(Accepted(worker, 2, u"N"_s));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Naaldwijk"_s);

    // Asserted because the label is dereferenced below. The password is then looked for in two
    // places where it could show in plain text: the label and the logged messages.
    ASSERT_NE(worker->ValueLabel(16), nullptr);
    EXPECT_TRUE(worker->Model().Row(16).masked);
    EXPECT_FALSE(worker->ValueLabel(16)->text().contains(u"Tok@swe3"_s));
    EXPECT_FALSE(LoggedMessages().join(u"|"_s).contains(u"Tok@swe3"_s));

    EXPECT_FALSE(Accepted(worker, 4, u"geen adres"_s));
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"Het opgegeven e-mail adres is ongeldig"_s));
    EXPECT_TRUE(Accepted(worker, 4, u"edi@veiling.example"_s));
    EXPECT_TRUE(Accepted(worker, 10, QString()));
    // The photo kind list has an entry, so a blank is refused and "A" is accepted with that
    // entry's text as description.
    EXPECT_FALSE(Accepted(worker, 22, QString()));
    EXPECT_TRUE(Accepted(worker, 22, u"A"_s));
    EXPECT_EQ(worker->GetFieldDescription(22), u"Hoofdfoto"_s);
    EXPECT_TRUE(Accepted(worker, 24, QString()));
    // The relation in field 35 is mandatory, unlike fields 10 and 24, which pass when blank.
    EXPECT_FALSE(Accepted(worker, 35, QString()));
}

// A new installation brings the delivery terms but no lists of place kinds,
// photo kinds or photo types: with nothing to choose from, a blank passes,
// so both windows can save there.
TEST_F(AuctionWindowsTest, OnANewDataDirectoryTheIncotermAndAuctionCentreWindowsSave)
{
    TIncoMut *terms = Open<TIncoMut>(TableIdINCOTERM, 0, {}, 3);
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(Accepted(terms, 1, u"DAP1"_s));
    EXPECT_TRUE(Accepted(terms, 4, u"DAP"_s));
    EXPECT_EQ(terms->GetFieldDescription(4), u"Geleverd ter plaatse"_s);
    EXPECT_FALSE(Accepted(terms, 4, u"XYZ"_s));
    EXPECT_FALSE(Accepted(terms, 4, QString()));
    // Entered once more after the two refusals, so that the field holds DAP when the record is
    // saved.
    EXPECT_TRUE(Accepted(terms, 4, u"DAP"_s));
    EXPECT_TRUE(Accepted(terms, 5, QString()));
    // With no list of place kinds a blank is the one entry that passes here; a filled-in code has
    // nothing to match.
    EXPECT_FALSE(Accepted(terms, 5, u"GLN"_s));
    EXPECT_TRUE(Accepted(terms, 5, QString()));
    // Of the values of which at least one is needed, this location code is the only one given. The
    // country stays empty and the save still succeeds.
    EXPECT_TRUE(Accepted(terms, 6, u"8713783439036"_s));
    terms->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    terms->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 1).trimmed(), u"DAP1"_s);
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 4).trimmed(), u"DAP"_s);
    EXPECT_EQ(StoredField(u"INCOTERM"_s, 1, 6).trimmed(), u"8713783439036"_s);

    // The centre and its relation are the grower's own data.
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    // Fields 22 and 23 are left out, so the centre is loaded with both photo fields blank.
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
    AddRecord(u"RELATIE"_s, { { 1, u"     1"_s }, { 3, u"Royal FloraHolland"_s } });
    TLocatieMut *centre = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(centre, nullptr);
    // Asserted, since without a loaded centre the checks below would say nothing about its fields.
    ASSERT_TRUE(Accepted(centre, 1, u"FH"_s));
    ASSERT_TRUE(Accepted(centre, 2, u"N"_s));
    EXPECT_TRUE(Accepted(centre, 22, QString()));
    EXPECT_TRUE(Accepted(centre, 23, QString()));
    EXPECT_FALSE(Accepted(centre, 23, u"B"_s));
    EXPECT_TRUE(Accepted(centre, 23, QString()));
    // The relation number is stored right-aligned in six characters, yet "1" typed without padding
    // is found.
    EXPECT_TRUE(Accepted(centre, 35, u"1"_s));
    centre->SetFieldText(4, u"edi@veiling.example"_s);
    centre->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    centre->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 1, 4).trimmed(), u"edi@veiling.example"_s);
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 1, 35).trimmed(), u"1"_s);
}

TEST_F(AuctionWindowsTest, TheClassesAreBound)
{
    // The bindings are not part of the fixture. They are emptied first, so that what another test
    // bound cannot make these checks pass, and emptied again at the end.
    ClearEditClassBindings();
    BindAuctionWindowClasses();
    EXPECT_TRUE(bool(EditClassNamed(u"TIncoMut"_s)));
    EXPECT_TRUE(bool(EditClassNamed(u"TLocatieMut"_s)));
    // Opened by table number alone, which proves that INCOTERM leads to TIncoMut and not just that
    // the name is known.
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdINCOTERM, 0, 0, {}, 3, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TIncoMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

// Follows the days from the table into the grid and back: which ones are shown, how a typed date
// is completed, and what a cleared or changed date does to the records on save.
TEST_F(AuctionWindowsTest, TheNonAuctionDaysTabShowsAYearBackAndMovesAChangedDate)
{
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 22, u"A"_s },
                                { 23, u"B"_s }, { 35, u"1"_s } });
    // Dates are counted from the program's own day, so the test holds whenever it runs. With 400
    // days back, the old day lies beyond one year even in a leap year.
    const QDate today = ProgramToday();
    // Each day is kept in two forms: 5 March 2024 gives "05-03-24" to show and "20240305" to sort
    // by. The shown form would not sort, as "05-03-24" comes before "28-02-24".
    auto day = [](const QDate &date) { return std::pair(date.toString(u"dd-MM-yy"_s), date.toString(u"yyyyMMdd"_s)); };
    const auto old = day(today.addDays(-400));
    const auto soon = day(today.addDays(10));
    const auto later = day(today.addDays(20));
    const auto moved = day(today.addDays(30));
    // The later day is added before the sooner one, so a grid that merely followed the order of
    // entry would fail.
    for (const auto &[centre, date, text] : { std::tuple(u"FH    N"_s, later, u"Later"_s),
             std::tuple(u"FH    N"_s, old, u"Oud"_s), std::tuple(u"FH    N"_s, soon, u"Straks"_s),
             std::tuple(u"FH    R"_s, soon, u"Andere locatie"_s) }) {
        AddRecord(u"NIETVEIL"_s, { { 1, centre }, { 2, date.first }, { 3, text }, { 4, date.second } });
    }
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, u"FH"_s));
    ASSERT_TRUE(Accepted(worker, 2, u"N"_s));
    auto *grid = dynamic_cast<TNietVeilTbl *>(worker->EmbeddedTable(41));
    ASSERT_NE(grid, nullptr);
    // From one year back, in date order, only this centre.
    EXPECT_EQ(grid->GetCell(0, 1), soon.first);
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), u"Straks"_s);
    EXPECT_EQ(grid->GetCell(0, 2), later.first);
    // Of the four records two remain. The old day is too far back and the last one belongs to
    // location R, so row 3 is free for a new day.
    EXPECT_TRUE(grid->GetCell(0, 3).trimmed().isEmpty());

    // Types into the date column and leaves the cell. Only the verdict is used; where the cursor
    // would go next is ignored.
    auto exits = [&](int row, const QString &typed, int mode) {
        grid->SetCell(0, row, typed);
        int nextColumn = -1, nextRow = -1;
        return grid->CellExit(0, row, mode, nextColumn, nextRow);
    };
    // A short date is completed in the column's form.
    ASSERT_TRUE(exits(3, u"1-3"_s, 1));
    // "1-3" becomes 1 March of the current year. The sorting form in column 2 is filled along with
    // it, and that is the form the stored key uses.
    EXPECT_EQ(grid->GetCell(0, 3), QDate(today.year(), 3, 1).toString(u"dd-MM-yy"_s));
    EXPECT_EQ(grid->GetCell(2, 3), QDate(today.year(), 3, 1).toString(u"yyyyMMdd"_s));
    // A date in the right form that does not exist is refused, and the cell is emptied.
    EXPECT_FALSE(exits(4, u"31-02"_s, 1));
    EXPECT_TRUE(grid->GetCell(0, 4).trimmed().isEmpty());
    // Enter on an emptied date takes the whole day out.
    ASSERT_TRUE(exits(2, QString(), 1));
    EXPECT_TRUE(grid->GetCell(1, 2).trimmed().isEmpty());
    // The first day gets another date: its record moves.
    ASSERT_TRUE(exits(1, moved.first, 1));
    // The grid and the record each have their own changed mark. Both are set, and two answers are
    // queued for the save.
    grid->Modified = true;
    worker->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst, kChoiceFirst });
    worker->Save();

    std::map<QString, QString> stored;
    auto table = OpenTable(u"NIETVEIL"_s);
    for (table->SetIndexNr(1), table->First(); !table->Eof(); table->Next()) {
        // Records with a blank first field hold no day and are skipped.
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            stored[table->GetFieldPadded(1) + u"|"_s + table->GetFieldPadded(4)] = table->GetFieldPadded(3).trimmed();
        }
    }
    const std::map<QString, QString> expected {
        { u"FH    N|"_s + old.second, u"Oud"_s },  // older than a year: untouched
        { u"FH    N|"_s + moved.second, u"Straks"_s },
        { u"FH    N|"_s + QDate(today.year(), 3, 1).toString(u"yyyyMMdd"_s), u""_s },
        { u"FH    R|"_s + soon.second, u"Andere locatie"_s },
    };
    // Comparing whole maps also catches records that should have gone, such as "Straks" left
    // behind under its old date or the cleared "Later".
    EXPECT_EQ(stored, expected);
}

// Leaving a centre with unsaved days first asks what to do with them. Esc must keep centre and
// rows; "Ja" must store the rows under the centre they belong to before the other is shown.
TEST_F(AuctionWindowsTest, AnotherCentreIsShownOnlyWhenTheChangedDaysMayBeLeft)
{
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"R"_s }, { 3, u"Rijnsburg"_s } });
    const QDate soon = ProgramToday().addDays(10);
    AddRecord(u"NIETVEIL"_s, { { 1, u"FH    N"_s }, { 2, soon.toString(u"dd-MM-yy"_s) }, { 3, u"Straks"_s },
                                 { 4, soon.toString(u"yyyyMMdd"_s) } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, u"FH"_s));
    ASSERT_TRUE(Accepted(worker, 2, u"N"_s));
    auto *grid = dynamic_cast<TNietVeilTbl *>(worker->EmbeddedTable(41));
    ASSERT_NE(grid, nullptr);
    grid->SetCell(1, 1, u"Gewijzigd"_s);
    grid->Modified = true;

    // Esc on the tab's question: Naaldwijk stays, with its changed row.
    Shown().AddAnswers({ kChoiceEsc });
    // Accepted even though Esc was given: the cursor moves on, but the field is put back to N. The
    // fields checked next, and not this result, tell which centre is shown.
    EXPECT_TRUE(Accepted(worker, 2, u"R"_s));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"N"_s);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Naaldwijk"_s);
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), u"Gewijzigd"_s);
    // "Ja" saves the rows, then Rijnsburg is shown without them.
    Shown().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(Accepted(worker, 2, u"R"_s));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Rijnsburg"_s);
    // Rijnsburg has no days of its own, so a filled row here would be one carried over from
    // Naaldwijk.
    EXPECT_TRUE(grid->GetCell(0, 1).trimmed().isEmpty());
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    auto table = OpenTable(u"NIETVEIL"_s);
    const QString key[2] = { u"FH    N"_s, soon.toString(u"yyyyMMdd"_s) };
    // The first number is how many key fields follow: two here, fields 1 and 4, matching the two
    // texts in key.
    ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 4 }));
    EXPECT_EQ(table->GetFieldPadded(3).trimmed(), u"Gewijzigd"_s);
}

// Checks that company and letter type are looked up on leaving a cell, and that saving touches
// only the rows of the centre shown.
TEST_F(AuctionWindowsTest, TheCompanyLetterTypesTabChecksItsCodesAndSavesTheCentresRows)
{
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij Een"_s } });
    AddRecord(u"BEDRF"_s, { { 1, u"002"_s }, { 2, u"Kwekerij Twee"_s } });
    AddRecord(u"BRFTYPE"_s, { { 1, u"FH    "_s }, { 2, u"A"_s }, { 10, u"Aanvoerbrief"_s } });
    AddRecord(u"BRFTYPE"_s, { { 1, u"FH    "_s }, { 2, u"B"_s }, { 10, u"Bloemenbrief"_s } });
    // Type C exists, but under auction VBA, so looking at the code alone would wrongly accept it.
    AddRecord(u"BRFTYPE"_s, { { 1, u"VBA   "_s }, { 2, u"C"_s }, { 10, u"Andere veiling"_s } });
    AddRecord(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"A"_s } });
    // The same company at location R. This row must stay out of the grid and survive the save.
    AddRecord(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"R"_s }, { 3, u"001"_s }, { 4, u"B"_s } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, u"FH"_s));
    ASSERT_TRUE(Accepted(worker, 2, u"N"_s));
    auto *grid = dynamic_cast<TLcBdBtTbl *>(worker->EmbeddedTable(9));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kCompanyColumn, 1).trimmed(), u"001"_s);
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kNameColumn, 1).trimmed(), u"Kwekerij Een"_s);
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kDescriptionColumn, 1).trimmed(), u"Aanvoerbrief"_s);
    EXPECT_TRUE(grid->GetCell(TLcBdBtTbl::kCompanyColumn, 2).trimmed().isEmpty());

    auto exits = [&](int column, int row, const QString &typed) {
        grid->SetCell(column, row, typed);
        int nextColumn = column + 1, nextRow = row;
        return grid->CellExit(column, row, 1, nextColumn, nextRow);
    };
    EXPECT_FALSE(exits(TLcBdBtTbl::kCompanyColumn, 2, u"009"_s)); // no such company
    // Leaving the cell also fills in the company's name, which comes from BEDRF and not from the
    // row itself.
    ASSERT_TRUE(exits(TLcBdBtTbl::kCompanyColumn, 2, u"002"_s));
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kNameColumn, 2).trimmed(), u"Kwekerij Twee"_s);
    EXPECT_FALSE(exits(TLcBdBtTbl::kLetterTypeColumn, 2, u"C"_s)); // another auction's type
    ASSERT_TRUE(exits(TLcBdBtTbl::kLetterTypeColumn, 2, u"B"_s));
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kDescriptionColumn, 2).trimmed(), u"Bloemenbrief"_s);
    // The first row loses its code: its record goes.
    ASSERT_TRUE(exits(TLcBdBtTbl::kLetterTypeColumn, 1, QString()));
    grid->Modified = true;
    // The grid is saved directly and not through the worker, and no answer is queued for it.
    ASSERT_TRUE(grid->SaveAll());

    std::map<QString, QString> stored;
    auto table = OpenTable(u"LOCBDRBR"_s);
    for (table->SetIndexNr(1), table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            // The key joins auction, location and company: six, one and three characters, as in
            // "FH    N002".
            stored[table->GetFieldPadded(1) + table->GetFieldPadded(2) + table->GetFieldPadded(3)]
                = table->GetFieldPadded(4);
        }
    }
    // Company 001 at N lost its letter type and is gone, 002 is new, and the row of location R is
    // as it was.
    const std::map<QString, QString> expected { { u"FH    N002"_s, u"B"_s }, { u"FH    R001"_s, u"B"_s } };
    EXPECT_EQ(stored, expected);
}

} // namespace
