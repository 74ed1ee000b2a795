// The simple master windows of the code lists offscreen: VBN product groups,
// crops, species and sorting characteristics with their values browse.

#include "masters/tests/masters_test_support.h"
#include "products/sort_characteristics.h"
#include "products/ui/code_list_windows.h"
#include "products/ui/cultivation_window.h"
#include "products/ui/sort_characteristic_window.h"
#include "products/ui/vbn_product_window.h"
#include "products/vbn_products.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Shared setup for the code list windows. A test fills tables with AddRecord, opens a worker with
// Open, drives it with Type and queues the answers to questions in Shown() before the step that
// asks them.
class CodeListWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // tested here before the fixture goes on.
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // A plain processEvents may leave objects waiting for deleteLater, so the DeferredDelete
        // events are sent explicitly. Further rounds pick up what an earlier round posted, so the
        // windows are gone before the base fixture is torn down.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    // Gives the typed worker behind the MDI child, or null when no window was made. The cast is
    // unchecked and relies on Werker being the W that OpenWorkerWindow was asked for.
    template <class W>
    W *Open(int tableId, int openMode = 0, const QStringList &key = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<W>(&m_main, &m_main, 0, 0, tableId, openMode, QString(), key,
                                                  quint16(3), TOnChosen());
        return window != nullptr ? static_cast<W *>(window->Werker) : nullptr;
    }
    // Types the text into the field and leaves it; the position the window
    // goes to.
    static int Type(TAlgMut &w, int field, const QString &text)
    {
        w.SetFieldText(field, text);
        // The returned position is how a test reads the outcome: PositionOf(field) means the text
        // was refused and the cursor stays, After(field) means it was accepted.
        return w.FieldExit(field, 1);
    }
    // Counts in positions of the model and not in field numbers, which need not follow each other
    // in a window.
    static int After(TAlgMut &w, int field) { return w.Model().PositionOf(field) + 1; }
    QMdiArea m_main;
};

TEST_F(CodeListWindowsTest, TheGroupWindowLoadsKnownGroupsOnceAndChecksUnitAndKind)
{
    AddRecord(u"VBNPGRP"_s, {{1, u"10100"_s}, {2, u"Rozen"_s}, {4, u"ST"_s}, {5, u"SNIJ"_s}});
    AddRecord(u"VBNEENH"_s, {{1, u"ST"_s}, {2, u"Stuks"_s}});
    // The first field is the name of the choice list, eight characters wide. The trailing blanks
    // of the description are there for the check at the end that it is shown without them.
    AddRecord(u"KEUZE"_s, {{1, u"PRDSOORT"_s}, {2, u"SNIJ"_s}, {3, u"Snijbloemen   "_s}});
    // POT does exist, but under another list. Its refusal below therefore proves that the list is
    // checked and not just the code.
    AddRecord(u"KEUZE"_s, {{1, u"ANDERS  "_s}, {2, u"POT"_s}, {3, u"Potplanten"_s}});
    TPrgrpMut *w = Open<TPrgrpMut>(TableIdVBNPGRP);
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(Type(*w, 1, u"10100"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Rozen"_s);
    // A marker text: a second load of record 10100 would put "Rozen" back, so its survival shows
    // that nothing was read again.
    w->SetFieldText(2, u"Eigen tekst"_s);
    Type(*w, 1, u"10100"_s);
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Eigen tekst"_s) << "the same key is not loaded again";

    EXPECT_EQ(Type(*w, 1, u"20200"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), u"(nieuwe VBN Groep)"_s);
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Eigen tekst"_s) << "a new key keeps what was typed";

    EXPECT_EQ(Type(*w, 4, u""_s), w->Model().PositionOf(4)) << "a blank unit keeps the cursor";
    EXPECT_EQ(Type(*w, 4, u"XX"_s), w->Model().PositionOf(4));
    EXPECT_EQ(Type(*w, 4, u"ST"_s), After(*w, 4));
    EXPECT_EQ(w->GetFieldDescription(4), u"Stuks"_s);
    EXPECT_EQ(Type(*w, 5, u"POT"_s), w->Model().PositionOf(5)) << "a kind of another choice list";
    Type(*w, 5, u"SNIJ"_s);
    EXPECT_EQ(w->GetFieldDescription(5), u"Snijbloemen"_s) << "shown without trailing blanks";
    EXPECT_EQ(Type(*w, 2, u""_s), w->Model().PositionOf(2)) << "the description is required";
}

TEST_F(CodeListWindowsTest, TheCropWindowKeepsTheSpeciesWithItsGenus)
{
    AddRecord(u"CULTIVAR"_s, {{1, u"    12"_s}, {2, u"Red Naomi"_s}});
    AddRecord(u"GESLACHT"_s, {{1, u"  101"_s}, {2, u"Rosa"_s}});
    AddRecord(u"GESLACHT"_s, {{1, u"  102"_s}, {2, u"Tulipa"_s}});
    AddRecord(u"SOORT"_s, {{1, u"  201"_s}, {2, u"  101"_s}, {3, u"Rosa hybrida"_s}});
    AddRecord(u"SOORT"_s, {{1, u"  202"_s}, {2, u"  102"_s}, {3, u"Tulipa gesneriana"_s}});
    // The crop refers to cultivar 12, genus 101 and species 201. The codes are stored
    // right-aligned, as the tables that are referred to hold them.
    AddRecord(u"GEWAS"_s, {{1, u" 1"_s}, {2, u"      22"_s}, {3, u"    12"_s}, {4, u"  101"_s}, {5, u"  201"_s}});
    // Opened on an existing record by its two-part key, so the three descriptions must appear
    // without any field being left.
    TGwsMut *w = Open<TGwsMut>(TableIdGEWAS, 1, {u" 1"_s, u"      22"_s});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetFieldDescription(3), u"Red Naomi"_s);
    EXPECT_EQ(w->GetFieldDescription(4), u"Rosa"_s);
    EXPECT_EQ(w->GetFieldDescription(5), u"Rosa hybrida"_s);

    // The typed text has no leading blanks while the record holds "  101". The species survives
    // only when both count as the same genus.
    Type(*w, 4, u"101"_s);
    EXPECT_EQ(w->GetFieldText(5).trimmed(), u"201"_s) << "the same genus keeps the species";
    EXPECT_EQ(Type(*w, 4, u"102"_s), After(*w, 4));
    EXPECT_TRUE(w->GetFieldText(5).trimmed().isEmpty()) << "another genus empties the species";
    // Species 201 is in the table, but with genus 101, while the window now holds 102. The pair is
    // checked, not the species code alone.
    EXPECT_EQ(Type(*w, 5, u"201"_s), w->Model().PositionOf(5)) << "a species of another genus";
    EXPECT_TRUE(w->GetFieldDescription(5).isEmpty());
    EXPECT_EQ(Type(*w, 5, u"202"_s), After(*w, 5));
    EXPECT_EQ(w->GetFieldDescription(5), u"Tulipa gesneriana"_s);
    EXPECT_EQ(Type(*w, 3, u"99"_s), w->Model().PositionOf(3));

    TGwsMut *fresh = Open<TGwsMut>(TableIdGEWAS);
    ASSERT_NE(fresh, nullptr);
    // Only the first key part is typed. The only stored crop has key 1 and 22, so 3 with a blank
    // second part must be reported as new.
    Type(*fresh, 1, u"3"_s);
    EXPECT_EQ(fresh->GetFieldDescription(1), u"(nieuwe gewas)"_s) << "the key with a blank second part";
}

TEST_F(CodeListWindowsTest, TheSpeciesWindowShowsItsGenusAndStartsNewSpecies)
{
    AddRecord(u"GESLACHT"_s, {{1, u"  101"_s}, {2, u"Rosa"_s}});
    AddRecord(u"SOORT"_s, {{1, u"  201"_s}, {2, u"  101"_s}, {3, u"Rosa hybrida"_s}});
    TSrtMut *w = Open<TSrtMut>(TableIdSOORT);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"201"_s);
    EXPECT_EQ(w->GetFieldDescription(2), u"Rosa"_s);
    // An unknown code in the key field starts a new record, whereas an unknown genus in field 2 is
    // a broken reference and keeps the cursor.
    EXPECT_EQ(Type(*w, 1, u"305"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), u"(nieuwe soort)"_s);
    EXPECT_EQ(Type(*w, 2, u"999"_s), w->Model().PositionOf(2));
    EXPECT_EQ(Type(*w, 2, u"101"_s), After(*w, 2));
}

TEST_F(CodeListWindowsTest, ACharacteristicGoesWithItsValuesUnlessAnotherTableUsesIt)
{
    AddRecord(u"SRTKM"_s, {{1, u"S05"_s}, {2, u"Lengte"_s}});
    AddRecord(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Gewicht"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"001"_s}});
    // The reference that protects S20. S05 has none, so the two deletions below differ in this
    // point.
    AddRecord(u"VBNSCD"_s, {{1, u"  1234"_s}, {2, u"S20"_s}});
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"NEW"_s);
    EXPECT_EQ(w->GetFieldDescription(1), u"(nieuw sorteringskenmerk)"_s);

    Type(*w, 1, u"S20"_s);
    w->Delete();
    EXPECT_TRUE(SortCharacteristicExists(nullptr, u"S20"_s)) << "a VBN product uses it";

    Type(*w, 1, u"S05"_s);
    // Queued before Delete(), because the question is asked inside that call. The first choice
    // confirms it.
    Shown().AddAnswers({kChoiceFirst});
    w->Delete();
    EXPECT_FALSE(SortCharacteristicExists(nullptr, u"S05"_s));
    EXPECT_FALSE(SortValueExists(nullptr, u"S05"_s, u"001"_s));
    // Both characteristics own a value 001, so this shows that the values are removed by
    // characteristic and not by value code alone.
    EXPECT_TRUE(SortValueExists(nullptr, u"S20"_s, u"001"_s));
}

TEST_F(CodeListWindowsTest, TheValuesBrowseHoldsTheCharacteristicsLockAndAsksBeforeItClosesWithChanges)
{
    AddRecord(u"SRTKM"_s, {{1, u"S05"_s}, {2, u"Lengte"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}, {3, u"Kort"_s}});
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    // The code has to be in the window first: without one OpenValuesWindow returns false.
    Type(*w, 1, u"S05"_s);
    ASSERT_TRUE(w->OpenValuesWindow());
    TAlgChldVen *values = w->ValuesWindow();
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->windowTitle().startsWith(u"Geldige Waarden voor  S05 - Lengte"_s));
    auto *browse = static_cast<TSKngwTbl *>(values->Werker);
    EXPECT_EQ(browse->SaveQuestion, u"Wijzigingen in Sorteringskenmerken S05"_s);
    // Cells are addressed as column, then row. The rows of values start at 1, and column 0 is the
    // value code with its description in column 1.
    EXPECT_EQ(browse->GetCell(0, 1).trimmed(), u"001"_s);
    EXPECT_EQ(browse->GetCell(1, 1).trimmed(), u"Kort"_s);

    ASSERT_NE(w->ValuesWindow(), nullptr);
    browse->SetCell(1, 1, u"Heel kort"_s);
    // Set by hand, since the test writes the cell directly instead of typing in it. Without the
    // flag there would be no unsaved change to ask about.
    browse->Modified = true;
    EXPECT_TRUE(browse->MaySave);
    Shown().AddAnswers({kChoiceEsc});
    w->CloseHelper();
    // Lets a close that was posted take effect before the window is looked for. Otherwise a browse
    // about to close could still pass as open.
    QCoreApplication::processEvents();
    EXPECT_NE(w->ValuesWindow(), nullptr) << "Esc keeps the values browse";
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 1u) << "the changes are not dropped unasked";

    // A second window of the same characteristic does not get the values.
    TSKnmrkMut *other = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(other, nullptr);
    Type(*other, 1, u"S05"_s);
    // The Esc above left the first browse open, so it still holds the lock item for S05 and the
    // second window cannot obtain it.
    EXPECT_FALSE(other->OpenValuesWindow());
}

TEST_F(CodeListWindowsTest, TheValuesBrowseStaysOnlyWhileItsCharacteristicIsReportedUnchanged)
{
    AddRecord(u"SRTKM"_s, {{1, u"S05"_s}, {2, u"Lengte"_s}});
    AddRecord(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Gewicht"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}, {3, u"Kort"_s}});
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"S05"_s);
    // Gives an open table standing on the record of the code. The caller's temporary keeps it
    // alive until HeaderChanged returns.
    auto record = [this](const char *code) {
        auto table = OpenTable(u"SRTKM"_s);
        table->FindKeyValues(std::array{QString::fromUtf8(code)});
        return table;
    };
    auto open = [&]() -> TSKngwTbl * {
        if (!w->OpenValuesWindow()) {
            return nullptr;
        }
        return static_cast<TSKngwTbl *>(w->ValuesWindow()->Werker);
    };
    // Runs the pending events before asking, so the browse must still exist after them. Do not
    // call it on a browse whose deletion has already been carried out.
    auto closing = [](TSKngwTbl *browse) {
        QCoreApplication::processEvents();
        return browse->CloseRequested();
    };

    TSKngwTbl *browse = open();
    ASSERT_NE(browse, nullptr);
    browse->HeaderChanged(1, record("S05").get());
    EXPECT_FALSE(closing(browse)) << "the same code and description";
    // The same record as in the call before, so only the kind word 2 can be the reason for
    // closing.
    browse->HeaderChanged(2, record("S05").get());
    EXPECT_TRUE(closing(browse)) << "a deletion";
    // Carries out the pending deletion, after the last use of the old pointer. The window's
    // QPointer is cleared when the browse is destroyed, so the next open() makes a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Another characteristic: the unsaved values are asked about first.
    browse = open();
    ASSERT_NE(browse, nullptr);
    browse->SetCell(1, 1, u"Heel kort"_s);
    browse->Modified = true;
    Shown().AddAnswers({kChoiceEsc});
    browse->HeaderChanged(1, record("S20").get());
    EXPECT_FALSE(closing(browse)) << "Esc keeps the browse";
    // The second choice drops the changes. Esc left the browse open with its edit, so the same
    // report has to ask once more.
    Shown().AddAnswers({kChoiceSecond});
    browse->HeaderChanged(1, record("S20").get());
    EXPECT_TRUE(closing(browse));
    // The stored text is still the seeded one, so the typed "Heel kort" was dropped and not
    // written on closing.
    EXPECT_EQ(TrimRightSpaces(GetSortValueDescription(nullptr, u"S05"_s, u"001"_s)), u"Kort"_s);
}

TEST_F(CodeListWindowsTest, TheCharacteristicWindowsPrintCommandStoresTheRecordAndPrintsNothing)
{
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    // Counts all questions since the start of the test, so a step that asks raises it by one and a
    // silent step leaves it alone.
    const auto questions = [this] { return Shown().ShownOf(TShownItem::What::Question).size(); };

    // A blank code is refused before anything is asked.
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 0u);

    Type(*w, 1, u"NEW"_s);
    w->SetFieldText(2, u"Nieuw kenmerk"_s);
    // Print asks only about a changed record, so the flag is set by hand after the text is put in
    // directly.
    w->Model().SetModified(true);
    Shown().AddAnswers({kChoiceSecond});
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 1u);
    EXPECT_FALSE(SortCharacteristicExists(nullptr, u"NEW"_s)) << "No stores nothing";

    // The refusal before stored nothing and left the record changed, so the same command asks
    // again and the count goes from 1 to 2.
    Shown().AddAnswers({kChoiceFirst});
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 2u);
    EXPECT_EQ(TrimRightSpaces(GetSortCharacteristicDescription(nullptr, u"NEW"_s)), u"Nieuw kenmerk"_s);
    // The record stays in the window, no longer new.
    EXPECT_EQ(w->GetFieldText(1).trimmed(), u"NEW"_s);
    // The text that marks a new code must disappear once the record is stored.
    EXPECT_TRUE(w->GetFieldDescription(1).isEmpty());
    EXPECT_FALSE(w->Model().Modified());

    // Unchanged: nothing to ask.
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 2u);
}

TEST_F(CodeListWindowsTest, TheVbnProductWindowShowsItsSortCodesAndChecksTheirCells)
{
    AddRecord(u"VBNPGRP"_s, {{1, u"10100"_s}, {2, u"Rozen"_s}});
    AddRecord(u"KEUZE"_s, {{1, u"TOEPAS  "_s}, {2, u"1"_s}, {3, u"Snijbloem"_s}});
    AddRecord(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
    AddRecord(u"SRTKM"_s, {{1, u"S21"_s}, {2, u"Kleur"_s}});
    AddRecord(u"VBNRGLG"_s, {{1, u"1"_s}, {2, u"Verplicht"_s}});
    AddRecord(u"VBNPROD"_s, {{1, u"  1234"_s}, {2, u"10100"_s}, {3, u"Roos"_s}, {8, u"1"_s}});
    AddRecord(u"VBNSCD"_s, {{1, u"  1234"_s}, {2, u"S20"_s}, {3, u"1"_s}, {4, u" 1"_s}});
    // A product that refers to VBN product 1234. It matters only for the deletion at the end of
    // the test.
    AddRecord(u"PROD"_s, {{1, u"      7"_s}, {2, u"  1234"_s}});
    TPrvbnMut *w = Open<TPrvbnMut>(TableIdVBNPROD);
    ASSERT_NE(w, nullptr);
    // The entry is taken as a number: "1234.4" becomes 1234, right-aligned in six characters like
    // the stored key.
    EXPECT_EQ(Type(*w, 1, u"1234.4"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(1), u"  1234"_s);
    EXPECT_EQ(w->GetFieldText(3).trimmed(), u"Roos"_s);
    TTblCtrl *tab = w->EmbeddedTable(12);
    ASSERT_NE(tab, nullptr);
    // Code, its description (shown, not typed), regulation, position.
    ASSERT_NE(tab->Label(1, 0), nullptr);
    EXPECT_EQ(tab->Label(1, 0)->text(), u"Sorteringsomschrijving"_s);
    EXPECT_EQ(tab->GetCell(0, 1).trimmed(), u"S20"_s);
    EXPECT_EQ(tab->GetCell(1, 1).trimmed(), u"Lengte"_s);
    EXPECT_EQ(tab->GetCell(2, 1).trimmed(), u"1"_s);
    EXPECT_EQ(tab->GetCell(3, 1).trimmed(), u"1"_s);
    EXPECT_FALSE(tab->Modified) << "the descriptions shown are no change";
    EXPECT_EQ(tab->SaveQuestion, u"Wijzigingen in VBN Sorteringscodes 1234"_s);
    // CellExit returns false for a refused cell. For an accepted one it gives the cell to go to
    // next through these two variables.
    int nextColumn = 0, nextRow = 0;
    // Row 2 is the first free row, as only one sort code is stored for the product.
    tab->SetCell(0, 2, u"S99"_s);
    EXPECT_FALSE(tab->CellExit(0, 2, 1, nextColumn, nextRow)) << "an unknown characteristic";
    EXPECT_TRUE(tab->GetCell(1, 2).trimmed().isEmpty());
    tab->SetCell(0, 2, u"S21"_s);
    EXPECT_TRUE(tab->CellExit(0, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(tab->GetCell(1, 2).trimmed(), u"Kleur"_s);
    EXPECT_EQ(nextColumn, 2) << "the description is skipped";
    tab->SetCell(2, 2, u"7"_s);
    EXPECT_FALSE(tab->CellExit(2, 2, 1, nextColumn, nextRow)) << "an unknown regulation code";
    tab->SetCell(2, 2, u"1"_s);
    EXPECT_TRUE(tab->CellExit(2, 2, 1, nextColumn, nextRow));
    tab->SetCell(3, 2, u"x"_s);
    EXPECT_FALSE(tab->CellExit(3, 2, 1, nextColumn, nextRow));
    tab->SetCell(3, 2, u"3"_s);
    EXPECT_TRUE(tab->CellExit(3, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(tab->GetCell(3, 2), u" 3"_s) << "positions stand right-aligned";
    // Column 3 is the last one, so leaving it in row 2 leads to column 0 of row 3.
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 3);
    // The description is not written: regulation and position keep their
    // fields.
    tab->Modified = true;
    ASSERT_TRUE(tab->SaveAll());
    const std::vector<TVbnSortCodeRow> stored = LoadVbnSortCodeRows(nullptr, u"  1234"_s);
    ASSERT_EQ(stored.size(), 2u);
    // The table has four columns but the record no description. Were the columns written straight
    // through, "Kleur" would end up in the regulation. The position is compared untrimmed to check
    // its alignment too.
    EXPECT_EQ(QString(stored[1].code.trimmed() + u"|"_s + stored[1].regulation.trimmed() + u"|"_s + stored[1].position),
              u"S21|1| 3"_s);
    EXPECT_EQ(tab->GetCell(1, 2).trimmed(), u"Kleur"_s) << "shown again after the save";
    // A blank code clears its description.
    tab->SetCell(0, 2, QString());
    EXPECT_TRUE(tab->CellExit(0, 2, 1, nextColumn, nextRow));
    EXPECT_TRUE(tab->GetCell(1, 2).trimmed().isEmpty());

    EXPECT_EQ(Type(*w, 1, u"abc"_s), w->Model().PositionOf(1)) << "no number";
    EXPECT_EQ(Type(*w, 1, u"55"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), u"(nieuw VBN product)"_s);
    // Emptied first, so that the text found afterwards can only come from leaving field 6. Its
    // long text is cut to fit: 35 characters remain, up to and including "een".
    w->SetFieldText(3, QString());
    Type(*w, 6, u"Een heel lange omschrijving van een nieuw product uit de lijst"_s);
    EXPECT_EQ(w->GetFieldText(3).trimmed(), u"Een heel lange omschrijving van een"_s);
    // The TOEPAS list holds only code 1, so 9 is refused and 1 accepted.
    EXPECT_EQ(Type(*w, 8, u"9"_s), w->Model().PositionOf(8));
    EXPECT_EQ(Type(*w, 8, u"1"_s), After(*w, 8));

    Type(*w, 1, u"1234"_s);
    // The deletion is confirmed in advance, so the record cannot have survived through a negative
    // answer.
    Shown().AddAnswers({kChoiceFirst});
    w->Delete();
    EXPECT_TRUE(VbnProductExists(nullptr, u"  1234"_s)) << "a product refers to it";
}

TEST_F(CodeListWindowsTest, TheCultivationWindowKeepsItsCountsInStep)
{
    // The counts the checks below work with: 100 in field 2, 40 in field 3, 30 in field 4 and 5 in
    // field 5.
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {2, u"100"_s}, {3, u"40"_s}, {4, u"30"_s}, {5, u"5"_s}, {25, u"N"_s}});
    AddRecord(u"PRDTLT"_s, {{1, u"      7"_s}, {2, u"T1"_s}, {4, u"J"_s}});
    TTeeltMut *w = Open<TTeeltMut>(TableIdTEELT);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->PhaseLayout());
    Type(*w, 1, u"T1"_s);
    // Fields 3, 4 and 5 together may not exceed field 2: 100 - 30 - 5 leaves 65, so 66 is refused
    // and 65 is just accepted.
    EXPECT_EQ(Type(*w, 3, u"66"_s), w->Model().PositionOf(3)) << "more than planted";
    EXPECT_EQ(Type(*w, 3, u"65"_s), After(*w, 3));
    Type(*w, 3, u"40"_s);

    Shown().AddAnswers({kChoiceSecond}); // "Voorraad"
    // Field 4 goes from 30 to 40. With this answer the extra 10 is taken from field 3, which drops
    // from 40 to 30.
    EXPECT_EQ(Type(*w, 4, u"40"_s), After(*w, 4));
    EXPECT_EQ(w->GetFieldText(3).trimmed(), u"30"_s);
    Shown().AddAnswers({kChoiceFirst}); // "Uitval", with 5 lost only
    // Another 10, from 40 to 50, should now come out of field 5, which holds only 5. The entry is
    // refused with a message.
    EXPECT_EQ(Type(*w, 4, u"50"_s), w->Model().PositionOf(4));
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"U verlaagt de uitval met meer dan uitgevallen is."_s));

    // Back to the accepted count, so that the refused 50 is not what gets written.
    Type(*w, 4, u"40"_s);
    w->SetFieldText(25, u"J"_s);
    ASSERT_TRUE(w->WriteRecord());
    auto links = OpenTable(u"PRDTLT"_s);
    links->First();
    // The link was added without field 5. Writing the cultivation fills it with the flag followed
    // by the seven-character product number of field 1.
    EXPECT_EQ(links->GetFieldPadded(5), u"J      7"_s) << "the links carry the search flag";
    EXPECT_EQ(Type(*w, 1, u"T9"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), u"(nieuwe Teelt)"_s);
}

TEST_F(CodeListWindowsTest, ThePhaseLayoutShowsThePhasesAndDropsPhasesWithoutSurface)
{
    // The phase layout depends on the PAKKET record, so that is replaced by one with J in field 15
    // before the window is opened.
    RemoveAllRecords(u"PAKKET"_s);
    AddRecord(u"PAKKET"_s, {{15, u"J"_s}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    1"_s}});
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {18, u"    1"_s}, {19, u"001"_s}, {2, u"100"_s}});
    // Each phase carries its start date twice: as it is shown in field 3, and as year, month and
    // day in field 5.
    AddRecord(u"TLTFASE"_s, {{1, u"001"_s}, {2, u"T1"_s}, {3, u"01-01-2024"_s}, {4, u"100"_s}, {5, u"20240101"_s}});
    AddRecord(u"TLTFASE"_s, {{1, u"001"_s}, {2, u"T1"_s}, {3, u"01-03-2024"_s}, {4, u"150"_s}, {5, u"20240301"_s}});
    TTeeltMut *w = Open<TTeeltMut>(TableIdTEELT);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->PhaseLayout());
    Type(*w, 1, u"T1"_s);
    TTblCtrl *phases = w->EmbeddedTable(24);
    ASSERT_NE(phases, nullptr);
    EXPECT_EQ(phases->GetCell(0, 1).trimmed(), u"01-01-2024"_s);
    EXPECT_EQ(phases->GetCell(1, 2).trimmed(), u"150"_s);
    EXPECT_EQ(phases->SaveQuestion, u"Wijzigingen in Teeltfasen"_s);
    EXPECT_EQ(Type(*w, 18, u"9"_s), w->Model().PositionOf(18)) << "an unknown company location";
    EXPECT_EQ(Type(*w, 18, u"1"_s), After(*w, 18));

    phases->SetCell(1, 1, QString()); // the first phase loses its surface
    int nextColumn = 0, nextRow = 0;
    // Typed without leading zeros. The cell has to be left through CellExit for the date to be
    // checked and taken over.
    phases->SetCell(0, 2, u"1-6-2024"_s); // the second one moves to June
    ASSERT_TRUE(phases->CellExit(0, 2, 1, nextColumn, nextRow));
    phases->SetCell(1, 2, u"200"_s);
    phases->Modified = true;
    // Writing the cultivation also saves its changed phases, so the table needs no save of its
    // own.
    ASSERT_TRUE(w->WriteRecord());
    // On 1 April the phase of 1 March with 150 used to apply. It now starts in June, and the
    // January phase is dropped for lack of a surface, so 0 is left.
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T1"_s, u"20240401"_s), 0) << "no phase before June is left";
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T1"_s, u"20240701"_s), 200);
}

TEST_F(CodeListWindowsTest, TheClassesAreBoundForTheirTables)
{
    // Starts from an empty registry, so that every class found below was bound by the next call
    // and not by earlier code.
    ClearEditClassBindings();
    BindProductCodeListWindowClasses();
    for (int id : {TableIdVBNPGRP, TableIdGEWAS, TableIdSOORT, TableIdSRTKM, TableIdVBNPROD, TableIdTEELT}) {
        EXPECT_TRUE(bool(GetEditClass(id))) << id;
    }
}

} // namespace
