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

namespace {

using namespace masters_test;

class CodeListWindowsTest : public MastersTest {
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
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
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
        return w.FieldExit(field, 1);
    }
    static int After(TAlgMut &w, int field) { return w.Model().PositionOf(field) + 1; }
    QMdiArea m_main;
};

TEST_F(CodeListWindowsTest, TheGroupWindowLoadsKnownGroupsOnceAndChecksUnitAndKind)
{
    AddRecord(S("VBNPGRP"), {{1, S("10100")}, {2, S("Rozen")}, {4, S("ST")}, {5, S("SNIJ")}});
    AddRecord(S("VBNEENH"), {{1, S("ST")}, {2, S("Stuks")}});
    AddRecord(S("KEUZE"), {{1, S("PRDSOORT")}, {2, S("SNIJ")}, {3, S("Snijbloemen   ")}});
    AddRecord(S("KEUZE"), {{1, S("ANDERS  ")}, {2, S("POT")}, {3, S("Potplanten")}});
    TPrgrpMut *w = Open<TPrgrpMut>(TableIdVBNPGRP);
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(Type(*w, 1, S("10100")), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), S("Rozen"));
    w->SetFieldText(2, S("Eigen tekst"));
    Type(*w, 1, S("10100"));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), S("Eigen tekst")) << "the same key is not loaded again";

    EXPECT_EQ(Type(*w, 1, S("20200")), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), S("(nieuwe VBN Groep)"));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), S("Eigen tekst")) << "a new key keeps what was typed";

    EXPECT_EQ(Type(*w, 4, S("")), w->Model().PositionOf(4)) << "a blank unit keeps the cursor";
    EXPECT_EQ(Type(*w, 4, S("XX")), w->Model().PositionOf(4));
    EXPECT_EQ(Type(*w, 4, S("ST")), After(*w, 4));
    EXPECT_EQ(w->GetFieldDescription(4), S("Stuks"));
    EXPECT_EQ(Type(*w, 5, S("POT")), w->Model().PositionOf(5)) << "a kind of another choice list";
    Type(*w, 5, S("SNIJ"));
    EXPECT_EQ(w->GetFieldDescription(5), S("Snijbloemen")) << "shown without trailing blanks";
    EXPECT_EQ(Type(*w, 2, S("")), w->Model().PositionOf(2)) << "the description is required";
}

TEST_F(CodeListWindowsTest, TheCropWindowKeepsTheSpeciesWithItsGenus)
{
    AddRecord(S("CULTIVAR"), {{1, S("    12")}, {2, S("Red Naomi")}});
    AddRecord(S("GESLACHT"), {{1, S("  101")}, {2, S("Rosa")}});
    AddRecord(S("GESLACHT"), {{1, S("  102")}, {2, S("Tulipa")}});
    AddRecord(S("SOORT"), {{1, S("  201")}, {2, S("  101")}, {3, S("Rosa hybrida")}});
    AddRecord(S("SOORT"), {{1, S("  202")}, {2, S("  102")}, {3, S("Tulipa gesneriana")}});
    AddRecord(S("GEWAS"), {{1, S(" 1")}, {2, S("      22")}, {3, S("    12")}, {4, S("  101")}, {5, S("  201")}});
    TGwsMut *w = Open<TGwsMut>(TableIdGEWAS, 1, {S(" 1"), S("      22")});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetFieldDescription(3), S("Red Naomi"));
    EXPECT_EQ(w->GetFieldDescription(4), S("Rosa"));
    EXPECT_EQ(w->GetFieldDescription(5), S("Rosa hybrida"));

    Type(*w, 4, S("101"));
    EXPECT_EQ(w->GetFieldText(5).trimmed(), S("201")) << "the same genus keeps the species";
    EXPECT_EQ(Type(*w, 4, S("102")), After(*w, 4));
    EXPECT_TRUE(w->GetFieldText(5).trimmed().isEmpty()) << "another genus empties the species";
    EXPECT_EQ(Type(*w, 5, S("201")), w->Model().PositionOf(5)) << "a species of another genus";
    EXPECT_TRUE(w->GetFieldDescription(5).isEmpty());
    EXPECT_EQ(Type(*w, 5, S("202")), After(*w, 5));
    EXPECT_EQ(w->GetFieldDescription(5), S("Tulipa gesneriana"));
    EXPECT_EQ(Type(*w, 3, S("99")), w->Model().PositionOf(3));

    TGwsMut *fresh = Open<TGwsMut>(TableIdGEWAS);
    ASSERT_NE(fresh, nullptr);
    Type(*fresh, 1, S("3"));
    EXPECT_EQ(fresh->GetFieldDescription(1), S("(nieuwe gewas)")) << "the key with a blank second part";
}

TEST_F(CodeListWindowsTest, TheSpeciesWindowShowsItsGenusAndStartsNewSpecies)
{
    AddRecord(S("GESLACHT"), {{1, S("  101")}, {2, S("Rosa")}});
    AddRecord(S("SOORT"), {{1, S("  201")}, {2, S("  101")}, {3, S("Rosa hybrida")}});
    TSrtMut *w = Open<TSrtMut>(TableIdSOORT);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, S("201"));
    EXPECT_EQ(w->GetFieldDescription(2), S("Rosa"));
    EXPECT_EQ(Type(*w, 1, S("305")), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), S("(nieuwe soort)"));
    EXPECT_EQ(Type(*w, 2, S("999")), w->Model().PositionOf(2));
    EXPECT_EQ(Type(*w, 2, S("101")), After(*w, 2));
}

TEST_F(CodeListWindowsTest, ACharacteristicGoesWithItsValuesUnlessAnotherTableUsesIt)
{
    AddRecord(S("SRTKM"), {{1, S("S05")}, {2, S("Lengte")}});
    AddRecord(S("SRTKM"), {{1, S("S20")}, {2, S("Gewicht")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("001")}});
    AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("001")}});
    AddRecord(S("VBNSCD"), {{1, S("  1234")}, {2, S("S20")}});
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, S("NEW"));
    EXPECT_EQ(w->GetFieldDescription(1), S("(nieuw sorteringskenmerk)"));

    Type(*w, 1, S("S20"));
    w->Delete();
    EXPECT_TRUE(SortCharacteristicExists(nullptr, S("S20"))) << "a VBN product uses it";

    Type(*w, 1, S("S05"));
    Shown().AddAnswers({kChoiceFirst});
    w->Delete();
    EXPECT_FALSE(SortCharacteristicExists(nullptr, S("S05")));
    EXPECT_FALSE(SortValueExists(nullptr, S("S05"), S("001")));
    EXPECT_TRUE(SortValueExists(nullptr, S("S20"), S("001")));
}

TEST_F(CodeListWindowsTest, TheValuesBrowseHoldsTheCharacteristicsLockAndAsksBeforeItClosesWithChanges)
{
    AddRecord(S("SRTKM"), {{1, S("S05")}, {2, S("Lengte")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("001")}, {3, S("Kort")}});
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, S("S05"));
    ASSERT_TRUE(w->OpenValuesWindow());
    TAlgChldVen *values = w->ValuesWindow();
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->windowTitle().startsWith(S("Geldige Waarden voor  S05 - Lengte")));
    auto *browse = static_cast<TSKngwTbl *>(values->Werker);
    EXPECT_EQ(browse->SaveQuestion, S("Wijzigingen in Sorteringskenmerken S05"));
    EXPECT_EQ(browse->GetCell(0, 1).trimmed(), S("001"));
    EXPECT_EQ(browse->GetCell(1, 1).trimmed(), S("Kort"));

    ASSERT_NE(w->ValuesWindow(), nullptr);
    browse->SetCell(1, 1, S("Heel kort"));
    browse->Modified = true;
    EXPECT_TRUE(browse->MaySave);
    Shown().AddAnswers({kChoiceEsc});
    w->CloseHelper();
    QCoreApplication::processEvents();
    EXPECT_NE(w->ValuesWindow(), nullptr) << "Esc keeps the values browse";
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 1u) << "the changes are not dropped unasked";

    // A second window of the same characteristic does not get the values.
    TSKnmrkMut *other = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(other, nullptr);
    Type(*other, 1, S("S05"));
    EXPECT_FALSE(other->OpenValuesWindow());
}

TEST_F(CodeListWindowsTest, TheValuesBrowseStaysOnlyWhileItsCharacteristicIsReportedUnchanged)
{
    AddRecord(S("SRTKM"), {{1, S("S05")}, {2, S("Lengte")}});
    AddRecord(S("SRTKM"), {{1, S("S20")}, {2, S("Gewicht")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("001")}, {3, S("Kort")}});
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    Type(*w, 1, S("S05"));
    auto record = [this](const char *code) {
        auto table = OpenTable(S("SRTKM"));
        table->FindKeyValues(std::array{S(code)});
        return table;
    };
    auto open = [&]() -> TSKngwTbl * {
        if (!w->OpenValuesWindow()) {
            return nullptr;
        }
        return static_cast<TSKngwTbl *>(w->ValuesWindow()->Werker);
    };
    auto closing = [](TSKngwTbl *browse) {
        QCoreApplication::processEvents();
        return browse->CloseRequested();
    };

    TSKngwTbl *browse = open();
    ASSERT_NE(browse, nullptr);
    browse->HeaderChanged(1, record("S05").get());
    EXPECT_FALSE(closing(browse)) << "the same code and description";
    browse->HeaderChanged(2, record("S05").get());
    EXPECT_TRUE(closing(browse)) << "a deletion";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Another characteristic: the unsaved values are asked about first.
    browse = open();
    ASSERT_NE(browse, nullptr);
    browse->SetCell(1, 1, S("Heel kort"));
    browse->Modified = true;
    Shown().AddAnswers({kChoiceEsc});
    browse->HeaderChanged(1, record("S20").get());
    EXPECT_FALSE(closing(browse)) << "Esc keeps the browse";
    Shown().AddAnswers({kChoiceSecond});
    browse->HeaderChanged(1, record("S20").get());
    EXPECT_TRUE(closing(browse));
    EXPECT_EQ(TrimRightSpaces(GetSortValueDescription(nullptr, S("S05"), S("001"))), S("Kort"));
}

TEST_F(CodeListWindowsTest, TheCharacteristicWindowsPrintCommandStoresTheRecordAndPrintsNothing)
{
    TSKnmrkMut *w = Open<TSKnmrkMut>(TableIdSRTKM);
    ASSERT_NE(w, nullptr);
    const auto questions = [this] { return Shown().ShownOf(TShownItem::What::Question).size(); };

    // A blank code is refused before anything is asked.
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 0u);

    Type(*w, 1, S("NEW"));
    w->SetFieldText(2, S("Nieuw kenmerk"));
    w->Model().SetModified(true);
    Shown().AddAnswers({kChoiceSecond});
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 1u);
    EXPECT_FALSE(SortCharacteristicExists(nullptr, S("NEW"))) << "No stores nothing";

    Shown().AddAnswers({kChoiceFirst});
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 2u);
    EXPECT_EQ(TrimRightSpaces(GetSortCharacteristicDescription(nullptr, S("NEW"))), S("Nieuw kenmerk"));
    // The record stays in the window, no longer new.
    EXPECT_EQ(w->GetFieldText(1).trimmed(), S("NEW"));
    EXPECT_TRUE(w->GetFieldDescription(1).isEmpty());
    EXPECT_FALSE(w->Model().Modified());

    // Unchanged: nothing to ask.
    w->Print(QString(), 1);
    EXPECT_EQ(questions(), 2u);
}

TEST_F(CodeListWindowsTest, TheVbnProductWindowShowsItsSortCodesAndChecksTheirCells)
{
    AddRecord(S("VBNPGRP"), {{1, S("10100")}, {2, S("Rozen")}});
    AddRecord(S("KEUZE"), {{1, S("TOEPAS  ")}, {2, S("1")}, {3, S("Snijbloem")}});
    AddRecord(S("SRTKM"), {{1, S("S20")}, {2, S("Lengte")}});
    AddRecord(S("SRTKM"), {{1, S("S21")}, {2, S("Kleur")}});
    AddRecord(S("VBNRGLG"), {{1, S("1")}, {2, S("Verplicht")}});
    AddRecord(S("VBNPROD"), {{1, S("  1234")}, {2, S("10100")}, {3, S("Roos")}, {8, S("1")}});
    AddRecord(S("VBNSCD"), {{1, S("  1234")}, {2, S("S20")}, {3, S("1")}, {4, S(" 1")}});
    AddRecord(S("PROD"), {{1, S("      7")}, {2, S("  1234")}});
    TPrvbnMut *w = Open<TPrvbnMut>(TableIdVBNPROD);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Type(*w, 1, S("1234.4")), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(1), S("  1234"));
    EXPECT_EQ(w->GetFieldText(3).trimmed(), S("Roos"));
    TTblCtrl *tab = w->EmbeddedTable(12);
    ASSERT_NE(tab, nullptr);
    // Code, its description (shown, not typed), regulation, position.
    ASSERT_NE(tab->Label(1, 0), nullptr);
    EXPECT_EQ(tab->Label(1, 0)->text(), S("Sorteringsomschrijving"));
    EXPECT_EQ(tab->GetCell(0, 1).trimmed(), S("S20"));
    EXPECT_EQ(tab->GetCell(1, 1).trimmed(), S("Lengte"));
    EXPECT_EQ(tab->GetCell(2, 1).trimmed(), S("1"));
    EXPECT_EQ(tab->GetCell(3, 1).trimmed(), S("1"));
    EXPECT_FALSE(tab->Modified) << "the descriptions shown are no change";
    EXPECT_EQ(tab->SaveQuestion, S("Wijzigingen in VBN Sorteringscodes 1234"));
    int nextColumn = 0, nextRow = 0;
    tab->SetCell(0, 2, S("S99"));
    EXPECT_FALSE(tab->CellExit(0, 2, 1, nextColumn, nextRow)) << "an unknown characteristic";
    EXPECT_TRUE(tab->GetCell(1, 2).trimmed().isEmpty());
    tab->SetCell(0, 2, S("S21"));
    EXPECT_TRUE(tab->CellExit(0, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(tab->GetCell(1, 2).trimmed(), S("Kleur"));
    EXPECT_EQ(nextColumn, 2) << "the description is skipped";
    tab->SetCell(2, 2, S("7"));
    EXPECT_FALSE(tab->CellExit(2, 2, 1, nextColumn, nextRow)) << "an unknown regulation code";
    tab->SetCell(2, 2, S("1"));
    EXPECT_TRUE(tab->CellExit(2, 2, 1, nextColumn, nextRow));
    tab->SetCell(3, 2, S("x"));
    EXPECT_FALSE(tab->CellExit(3, 2, 1, nextColumn, nextRow));
    tab->SetCell(3, 2, S("3"));
    EXPECT_TRUE(tab->CellExit(3, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(tab->GetCell(3, 2), S(" 3")) << "positions stand right-aligned";
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 3);
    // The description is not written: regulation and position keep their
    // fields.
    tab->Modified = true;
    ASSERT_TRUE(tab->SaveAll());
    const std::vector<TVbnSortCodeRow> stored = LoadVbnSortCodeRows(nullptr, S("  1234"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(QString(stored[1].code.trimmed() + S("|") + stored[1].regulation.trimmed() + S("|") + stored[1].position),
              S("S21|1| 3"));
    EXPECT_EQ(tab->GetCell(1, 2).trimmed(), S("Kleur")) << "shown again after the save";
    // A blank code clears its description.
    tab->SetCell(0, 2, QString());
    EXPECT_TRUE(tab->CellExit(0, 2, 1, nextColumn, nextRow));
    EXPECT_TRUE(tab->GetCell(1, 2).trimmed().isEmpty());

    EXPECT_EQ(Type(*w, 1, S("abc")), w->Model().PositionOf(1)) << "no number";
    EXPECT_EQ(Type(*w, 1, S("55")), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), S("(nieuw VBN product)"));
    w->SetFieldText(3, QString());
    Type(*w, 6, S("Een heel lange omschrijving van een nieuw product uit de lijst"));
    EXPECT_EQ(w->GetFieldText(3).trimmed(), S("Een heel lange omschrijving van een"));
    EXPECT_EQ(Type(*w, 8, S("9")), w->Model().PositionOf(8));
    EXPECT_EQ(Type(*w, 8, S("1")), After(*w, 8));

    Type(*w, 1, S("1234"));
    Shown().AddAnswers({kChoiceFirst});
    w->Delete();
    EXPECT_TRUE(VbnProductExists(nullptr, S("  1234"))) << "a product refers to it";
}

TEST_F(CodeListWindowsTest, TheCultivationWindowKeepsItsCountsInStep)
{
    AddRecord(S("TEELT"), {{1, S("T1")}, {2, S("100")}, {3, S("40")}, {4, S("30")}, {5, S("5")}, {25, S("N")}});
    AddRecord(S("PRDTLT"), {{1, S("      7")}, {2, S("T1")}, {4, S("J")}});
    TTeeltMut *w = Open<TTeeltMut>(TableIdTEELT);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->PhaseLayout());
    Type(*w, 1, S("T1"));
    EXPECT_EQ(Type(*w, 3, S("66")), w->Model().PositionOf(3)) << "more than planted";
    EXPECT_EQ(Type(*w, 3, S("65")), After(*w, 3));
    Type(*w, 3, S("40"));

    Shown().AddAnswers({kChoiceSecond}); // "Voorraad"
    EXPECT_EQ(Type(*w, 4, S("40")), After(*w, 4));
    EXPECT_EQ(w->GetFieldText(3).trimmed(), S("30"));
    Shown().AddAnswers({kChoiceFirst}); // "Uitval", with 5 lost only
    EXPECT_EQ(Type(*w, 4, S("50")), w->Model().PositionOf(4));
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("U verlaagt de uitval met meer dan uitgevallen is.")));

    Type(*w, 4, S("40"));
    w->SetFieldText(25, S("J"));
    ASSERT_TRUE(w->WriteRecord());
    auto links = OpenTable(S("PRDTLT"));
    links->First();
    EXPECT_EQ(links->GetFieldPadded(5), S("J      7")) << "the links carry the search flag";
    EXPECT_EQ(Type(*w, 1, S("T9")), After(*w, 1));
    EXPECT_EQ(w->GetFieldDescription(1), S("(nieuwe Teelt)"));
}

TEST_F(CodeListWindowsTest, ThePhaseLayoutShowsThePhasesAndDropsPhasesWithoutSurface)
{
    RemoveAllRecords(S("PAKKET"));
    AddRecord(S("PAKKET"), {{15, S("J")}});
    AddRecord(S("BEDRFLOC"), {{1, S("001")}, {2, S("    1")}});
    AddRecord(S("TEELT"), {{1, S("T1")}, {18, S("    1")}, {19, S("001")}, {2, S("100")}});
    AddRecord(S("TLTFASE"), {{1, S("001")}, {2, S("T1")}, {3, S("01-01-2024")}, {4, S("100")}, {5, S("20240101")}});
    AddRecord(S("TLTFASE"), {{1, S("001")}, {2, S("T1")}, {3, S("01-03-2024")}, {4, S("150")}, {5, S("20240301")}});
    TTeeltMut *w = Open<TTeeltMut>(TableIdTEELT);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->PhaseLayout());
    Type(*w, 1, S("T1"));
    TTblCtrl *phases = w->EmbeddedTable(24);
    ASSERT_NE(phases, nullptr);
    EXPECT_EQ(phases->GetCell(0, 1).trimmed(), S("01-01-2024"));
    EXPECT_EQ(phases->GetCell(1, 2).trimmed(), S("150"));
    EXPECT_EQ(phases->SaveQuestion, S("Wijzigingen in Teeltfasen"));
    EXPECT_EQ(Type(*w, 18, S("9")), w->Model().PositionOf(18)) << "an unknown company location";
    EXPECT_EQ(Type(*w, 18, S("1")), After(*w, 18));

    phases->SetCell(1, 1, QString()); // the first phase loses its surface
    int nextColumn = 0, nextRow = 0;
    phases->SetCell(0, 2, S("1-6-2024")); // the second one moves to June
    ASSERT_TRUE(phases->CellExit(0, 2, 1, nextColumn, nextRow));
    phases->SetCell(1, 2, S("200"));
    phases->Modified = true;
    ASSERT_TRUE(w->WriteRecord());
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T1"), S("20240401")), 0) << "no phase before June is left";
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T1"), S("20240701")), 200);
}

TEST_F(CodeListWindowsTest, TheClassesAreBoundForTheirTables)
{
    ClearEditClassBindings();
    BindProductCodeListWindowClasses();
    for (int id : {TableIdVBNPGRP, TableIdGEWAS, TableIdSOORT, TableIdSRTKM, TableIdVBNPROD, TableIdTEELT}) {
        EXPECT_TRUE(bool(GetEditClass(id))) << id;
    }
}

} // namespace
