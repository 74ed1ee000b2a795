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

namespace {

using namespace masters_test;

class AuctionWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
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
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    QMdiArea m_main;
};

TEST_F(AuctionWindowsTest, AnIncotermNeedsCodesOfItsListsAndOneNamedPlace)
{
    // Only the test's own codes, so EXW stands in another list alone.
    RemoveAllRecords(S("EDIDEF"));
    AddRecord(S("EDIDEF"), { { 1, S("4053") }, { 2, S("FCA") }, { 3, S("Free carrier") } });
    AddRecord(S("EDIDEF"), { { 1, S("4055") }, { 2, S("EXW") }, { 3, S("Ander codelijst") } });
    AddRecord(S("KEUZE"), { { 1, S("INCOTERM") }, { 2, S("GLN") }, { 3, S("Locatiecode") } });
    AddRecord(S("LAND"), { { 1, S("  1") }, { 3, S("NL") }, { 4, S("Nederland") } });
    TIncoMut *worker = Open<TIncoMut>(TableIdINCOTERM, 0, {}, 3);
    ASSERT_NE(worker, nullptr);

    EXPECT_FALSE(Accepted(worker, 1, QString()));
    EXPECT_TRUE(Accepted(worker, 1, S("FCA1")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuwe Incoterm)"));
    // A code of another list of the EDI code table is no terms of delivery.
    EXPECT_FALSE(Accepted(worker, 4, S("EXW")));
    EXPECT_TRUE(Accepted(worker, 4, S("FCA")));
    EXPECT_EQ(worker->GetFieldDescription(4), S("Free carrier"));
    EXPECT_FALSE(Accepted(worker, 5, QString()));
    EXPECT_TRUE(Accepted(worker, 5, S("GLN")));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Locatiecode"));
    EXPECT_TRUE(Accepted(worker, 7, QString()));
    EXPECT_FALSE(Accepted(worker, 7, S("99")));

    // Without GLN, country or UN/LOCODE the record is not saved.
    worker->SetFieldText(7, QString());
    worker->Model().SetModified(true);
    worker->Save();
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("U dient minimaal één van de GLN locatiecode-")));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 1), S("<no record>"));

    // A country alone is enough.
    EXPECT_TRUE(Accepted(worker, 7, S("  1")));
    EXPECT_EQ(worker->GetFieldDescription(7), S("Nederland"));
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 1).trimmed(), S("FCA1"));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 4).trimmed(), S("FCA"));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 7).trimmed(), S("1"));

    // Typed again, the stored code is loaded.
    EXPECT_TRUE(Accepted(worker, 1, S("FCA1")));
    EXPECT_EQ(worker->GetFieldDescription(1), S(""));
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), S("FCA"));
}

TEST_F(AuctionWindowsTest, AnAuctionCentreIsChangedNeverAddedAndKeepsItsPasswordHidden)
{
    AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 16, S("Tok@swe3") },
                                { 22, S("A") }, { 23, S("B") } });
    AddRecord(S("KEUZE"), { { 1, S("FOTO_SRT") }, { 2, S("A") }, { 3, S("Hoofdfoto") } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);

    EXPECT_FALSE(Accepted(worker, 1, S("XYZ")));
    EXPECT_TRUE(Accepted(worker, 1, S("FH")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("FloraHolland"));
    // A location the auction does not have is refused: centres are not added here.
    EXPECT_FALSE(Accepted(worker, 2, S("Q")));
    EXPECT_TRUE(Accepted(worker, 2, S("N")));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Naaldwijk"));

    ASSERT_NE(worker->ValueLabel(16), nullptr);
    EXPECT_TRUE(worker->Model().Row(16).masked);
    EXPECT_FALSE(worker->ValueLabel(16)->text().contains(S("Tok@swe3")));
    EXPECT_FALSE(LoggedMessages().join(S("|")).contains(S("Tok@swe3")));

    EXPECT_FALSE(Accepted(worker, 4, S("geen adres")));
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(S("Het opgegeven e-mail adres is ongeldig")));
    EXPECT_TRUE(Accepted(worker, 4, S("edi@veiling.example")));
    EXPECT_TRUE(Accepted(worker, 10, QString()));
    EXPECT_FALSE(Accepted(worker, 22, QString()));
    EXPECT_TRUE(Accepted(worker, 22, S("A")));
    EXPECT_EQ(worker->GetFieldDescription(22), S("Hoofdfoto"));
    EXPECT_TRUE(Accepted(worker, 24, QString()));
    EXPECT_FALSE(Accepted(worker, 35, QString()));
}

// A new installation brings the delivery terms but no lists of place kinds,
// photo kinds or photo types: with nothing to choose from, a blank passes,
// so both windows can save there.
TEST_F(AuctionWindowsTest, OnANewDataDirectoryTheIncotermAndAuctionCentreWindowsSave)
{
    TIncoMut *terms = Open<TIncoMut>(TableIdINCOTERM, 0, {}, 3);
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(Accepted(terms, 1, S("DAP1")));
    EXPECT_TRUE(Accepted(terms, 4, S("DAP")));
    EXPECT_EQ(terms->GetFieldDescription(4), S("Geleverd ter plaatse"));
    EXPECT_FALSE(Accepted(terms, 4, S("XYZ")));
    EXPECT_FALSE(Accepted(terms, 4, QString()));
    EXPECT_TRUE(Accepted(terms, 4, S("DAP")));
    EXPECT_TRUE(Accepted(terms, 5, QString()));
    EXPECT_FALSE(Accepted(terms, 5, S("GLN")));
    EXPECT_TRUE(Accepted(terms, 5, QString()));
    EXPECT_TRUE(Accepted(terms, 6, S("8713783439036")));
    terms->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    terms->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 1).trimmed(), S("DAP1"));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 4).trimmed(), S("DAP"));
    EXPECT_EQ(StoredField(S("INCOTERM"), 1, 6).trimmed(), S("8713783439036"));

    // The centre and its relation are the grower's own data.
    AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
    AddRecord(S("RELATIE"), { { 1, S("     1") }, { 3, S("Royal FloraHolland") } });
    TLocatieMut *centre = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(Accepted(centre, 1, S("FH")));
    ASSERT_TRUE(Accepted(centre, 2, S("N")));
    EXPECT_TRUE(Accepted(centre, 22, QString()));
    EXPECT_TRUE(Accepted(centre, 23, QString()));
    EXPECT_FALSE(Accepted(centre, 23, S("B")));
    EXPECT_TRUE(Accepted(centre, 23, QString()));
    EXPECT_TRUE(Accepted(centre, 35, S("1")));
    centre->SetFieldText(4, S("edi@veiling.example"));
    centre->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    centre->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(StoredField(S("LOCATIE"), 1, 4).trimmed(), S("edi@veiling.example"));
    EXPECT_EQ(StoredField(S("LOCATIE"), 1, 35).trimmed(), S("1"));
}

TEST_F(AuctionWindowsTest, TheClassesAreBound)
{
    ClearEditClassBindings();
    BindAuctionWindowClasses();
    EXPECT_TRUE(bool(EditClassNamed(S("TIncoMut"))));
    EXPECT_TRUE(bool(EditClassNamed(S("TLocatieMut"))));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdINCOTERM, 0, 0, {}, 3, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TIncoMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

TEST_F(AuctionWindowsTest, TheNonAuctionDaysTabShowsAYearBackAndMovesAChangedDate)
{
    AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 22, S("A") },
                                { 23, S("B") }, { 35, S("1") } });
    const QDate today = ProgramToday();
    auto day = [](const QDate &date) { return std::pair(date.toString(S("dd-MM-yy")), date.toString(S("yyyyMMdd"))); };
    const auto old = day(today.addDays(-400));
    const auto soon = day(today.addDays(10));
    const auto later = day(today.addDays(20));
    const auto moved = day(today.addDays(30));
    for (const auto &[centre, date, text] : { std::tuple(S("FH    N"), later, S("Later")),
             std::tuple(S("FH    N"), old, S("Oud")), std::tuple(S("FH    N"), soon, S("Straks")),
             std::tuple(S("FH    R"), soon, S("Andere locatie")) }) {
        AddRecord(S("NIETVEIL"), { { 1, centre }, { 2, date.first }, { 3, text }, { 4, date.second } });
    }
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("FH")));
    ASSERT_TRUE(Accepted(worker, 2, S("N")));
    auto *grid = dynamic_cast<TNietVeilTbl *>(worker->EmbeddedTable(41));
    ASSERT_NE(grid, nullptr);
    // From one year back, in date order, only this centre.
    EXPECT_EQ(grid->GetCell(0, 1), soon.first);
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), S("Straks"));
    EXPECT_EQ(grid->GetCell(0, 2), later.first);
    EXPECT_TRUE(grid->GetCell(0, 3).trimmed().isEmpty());

    auto exits = [&](int row, const QString &typed, int mode) {
        grid->SetCell(0, row, typed);
        int nextColumn = -1, nextRow = -1;
        return grid->CellExit(0, row, mode, nextColumn, nextRow);
    };
    // A short date is completed in the column's form.
    ASSERT_TRUE(exits(3, S("1-3"), 1));
    EXPECT_EQ(grid->GetCell(0, 3), QDate(today.year(), 3, 1).toString(S("dd-MM-yy")));
    EXPECT_EQ(grid->GetCell(2, 3), QDate(today.year(), 3, 1).toString(S("yyyyMMdd")));
    EXPECT_FALSE(exits(4, S("31-02"), 1));
    EXPECT_TRUE(grid->GetCell(0, 4).trimmed().isEmpty());
    // Enter on an emptied date takes the whole day out.
    ASSERT_TRUE(exits(2, QString(), 1));
    EXPECT_TRUE(grid->GetCell(1, 2).trimmed().isEmpty());
    // The first day gets another date: its record moves.
    ASSERT_TRUE(exits(1, moved.first, 1));
    grid->Modified = true;
    worker->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst, kChoiceFirst });
    worker->Save();

    std::map<QString, QString> stored;
    auto table = OpenTable(S("NIETVEIL"));
    for (table->SetIndexNr(1), table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            stored[table->GetFieldPadded(1) + S("|") + table->GetFieldPadded(4)] = table->GetFieldPadded(3).trimmed();
        }
    }
    const std::map<QString, QString> expected {
        { S("FH    N|") + old.second, S("Oud") },  // older than a year: untouched
        { S("FH    N|") + moved.second, S("Straks") },
        { S("FH    N|") + QDate(today.year(), 3, 1).toString(S("yyyyMMdd")), S("") },
        { S("FH    R|") + soon.second, S("Andere locatie") },
    };
    EXPECT_EQ(stored, expected);
}

TEST_F(AuctionWindowsTest, AnotherCentreIsShownOnlyWhenTheChangedDaysMayBeLeft)
{
    AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("R") }, { 3, S("Rijnsburg") } });
    const QDate soon = ProgramToday().addDays(10);
    AddRecord(S("NIETVEIL"), { { 1, S("FH    N") }, { 2, soon.toString(S("dd-MM-yy")) }, { 3, S("Straks") },
                                 { 4, soon.toString(S("yyyyMMdd")) } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("FH")));
    ASSERT_TRUE(Accepted(worker, 2, S("N")));
    auto *grid = dynamic_cast<TNietVeilTbl *>(worker->EmbeddedTable(41));
    ASSERT_NE(grid, nullptr);
    grid->SetCell(1, 1, S("Gewijzigd"));
    grid->Modified = true;

    // Esc on the tab's question: Naaldwijk stays, with its changed row.
    Shown().AddAnswers({ kChoiceEsc });
    EXPECT_TRUE(Accepted(worker, 2, S("R")));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("N"));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Naaldwijk"));
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), S("Gewijzigd"));
    // "Ja" saves the rows, then Rijnsburg is shown without them.
    Shown().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(Accepted(worker, 2, S("R")));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Rijnsburg"));
    EXPECT_TRUE(grid->GetCell(0, 1).trimmed().isEmpty());
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    auto table = OpenTable(S("NIETVEIL"));
    const QString key[2] = { S("FH    N"), soon.toString(S("yyyyMMdd")) };
    ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 4 }));
    EXPECT_EQ(table->GetFieldPadded(3).trimmed(), S("Gewijzigd"));
}

TEST_F(AuctionWindowsTest, TheCompanyLetterTypesTabChecksItsCodesAndSavesTheCentresRows)
{
    AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
    AddRecord(S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij Een") } });
    AddRecord(S("BEDRF"), { { 1, S("002") }, { 2, S("Kwekerij Twee") } });
    AddRecord(S("BRFTYPE"), { { 1, S("FH    ") }, { 2, S("A") }, { 10, S("Aanvoerbrief") } });
    AddRecord(S("BRFTYPE"), { { 1, S("FH    ") }, { 2, S("B") }, { 10, S("Bloemenbrief") } });
    AddRecord(S("BRFTYPE"), { { 1, S("VBA   ") }, { 2, S("C") }, { 10, S("Andere veiling") } });
    AddRecord(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("001") }, { 4, S("A") } });
    AddRecord(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("R") }, { 3, S("001") }, { 4, S("B") } });
    TLocatieMut *worker = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("FH")));
    ASSERT_TRUE(Accepted(worker, 2, S("N")));
    auto *grid = dynamic_cast<TLcBdBtTbl *>(worker->EmbeddedTable(9));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kCompanyColumn, 1).trimmed(), S("001"));
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kNameColumn, 1).trimmed(), S("Kwekerij Een"));
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kDescriptionColumn, 1).trimmed(), S("Aanvoerbrief"));
    EXPECT_TRUE(grid->GetCell(TLcBdBtTbl::kCompanyColumn, 2).trimmed().isEmpty());

    auto exits = [&](int column, int row, const QString &typed) {
        grid->SetCell(column, row, typed);
        int nextColumn = column + 1, nextRow = row;
        return grid->CellExit(column, row, 1, nextColumn, nextRow);
    };
    EXPECT_FALSE(exits(TLcBdBtTbl::kCompanyColumn, 2, S("009"))); // no such company
    ASSERT_TRUE(exits(TLcBdBtTbl::kCompanyColumn, 2, S("002")));
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kNameColumn, 2).trimmed(), S("Kwekerij Twee"));
    EXPECT_FALSE(exits(TLcBdBtTbl::kLetterTypeColumn, 2, S("C"))); // another auction's type
    ASSERT_TRUE(exits(TLcBdBtTbl::kLetterTypeColumn, 2, S("B")));
    EXPECT_EQ(grid->GetCell(TLcBdBtTbl::kDescriptionColumn, 2).trimmed(), S("Bloemenbrief"));
    // The first row loses its code: its record goes.
    ASSERT_TRUE(exits(TLcBdBtTbl::kLetterTypeColumn, 1, QString()));
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());

    std::map<QString, QString> stored;
    auto table = OpenTable(S("LOCBDRBR"));
    for (table->SetIndexNr(1), table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            stored[table->GetFieldPadded(1) + table->GetFieldPadded(2) + table->GetFieldPadded(3)]
                = table->GetFieldPadded(4);
        }
    }
    const std::map<QString, QString> expected { { S("FH    N002"), S("B") }, { S("FH    R001"), S("B") } };
    EXPECT_EQ(stored, expected);
}

} // namespace
