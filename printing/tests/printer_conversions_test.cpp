// The printing steps of the data-version update on a data directory: the
// printer columns of the layouts renumbered with the workstation's codes
// kept on disk and restored into their new columns, the printer fonts, and
// the delivered layouts.

#include "printing/engine/printer_conversions.h"
#include "printing_test_support.h"

#include <QFile>

using namespace printing_test;

namespace {

class PrinterConversionsTest : public PrintingTest {
protected:
    // Record 1 of DEFDRUK: column n holds code "n" (right-aligned in 4);
    // record 2 the copies 10 + n.
    void FillColumns()
    {
        std::map<int, QString> codes;
        std::map<int, QString> copies;
        for (int n = 1; n <= 24; ++n) {
            codes[n] = QString::number(n).rightJustified(4);
            copies[n] = QString::number(10 + n).rightJustified(4);
        }
        AddRecord(S("DEFDRUK"), codes);
        AddRecord(S("DEFDRUK"), copies);
    }
    QString Field(const QString &table, int record, int field)
    {
        auto t = OpenTable(table);
        t->SetIndexNr(0);
        t->First();
        for (int i = 1; i < record; ++i) {
            t->Next();
        }
        return t->GetFieldText(field).trimmed();
    }
};

TEST(PrinterColumns, OldColumnsMoveToTheNewNumbering)
{
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {4, 4}, {5, 18}, {6, 5}, {7, 19}, {8, 5},
                                                    {9, 6}, {21, 18}, {27, 24}, {28, 24}, {29, 29}};
    for (const auto &[old, renumbered] : cases) {
        EXPECT_EQ(printing::RenumberedPrinterColumn(old), renumbered) << old;
    }
}

TEST_F(PrinterConversionsTest, RenumberKeepsTheCodesOnDiskAndRestorePutsThemInTheirNewColumns)
{
    FillColumns();
    AddForm(S("AVBRF"), S("A4F"), QString(), QString(), S("21"));
    AddForm(S("ORDER"), S("ALG"), QString(), QString(), S("9"));
    AddRecord(S("ETIKS"), {{1, S("ETIKET")}, {2, S("ALG")}, {4, S("7")}});

    ASSERT_TRUE(printing::RenumberPrinterUsages(DataDirectory));
    const QString saved = printing::SavedPrinterUsagesFile(DataDirectory);
    EXPECT_TRUE(QFile::exists(saved));
    auto forms = OpenTable(S("FORMLR"));
    const QString avbrf[2] = {S("AVBRF     "), S("A4F")};
    ASSERT_TRUE(forms->FindKeyValues(avbrf));
    EXPECT_EQ(forms->GetFieldText(4).trimmed(), S("18"));
    const QString order[2] = {S("ORDER     "), S("ALG")};
    ASSERT_TRUE(forms->FindKeyValues(order));
    EXPECT_EQ(forms->GetFieldText(4).trimmed(), S("6"));
    forms.reset();
    EXPECT_EQ(Field(S("ETIKS"), 1, 4), S("19"));

    // A second run (an update that failed later) changes nothing more.
    ASSERT_TRUE(printing::RenumberPrinterUsages(DataDirectory));
    EXPECT_EQ(Field(S("ETIKS"), 1, 4), S("19"));

    ASSERT_TRUE(printing::RestorePrinterUsages(DataDirectory));
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_EQ(Field(S("DEFDRUK"), 1, 4), S("4"));
    EXPECT_EQ(Field(S("DEFDRUK"), 1, 5), S("6"));
    EXPECT_EQ(Field(S("DEFDRUK"), 1, 6), S("9"));
    EXPECT_EQ(Field(S("DEFDRUK"), 1, 21), S("24"));
    EXPECT_EQ(Field(S("DEFDRUK"), 1, 22), QString());
    EXPECT_EQ(Field(S("DEFDRUK"), 2, 6), S("19"));
    // Nothing kept: the restore does nothing.
    EXPECT_TRUE(printing::RestorePrinterUsages(DataDirectory));
    EXPECT_EQ(Field(S("DEFDRUK"), 1, 5), S("6"));
}

TEST_F(PrinterConversionsTest, LayoutsWithTheNewNumberingAreLeftAlone)
{
    FillColumns();
    AddForm(S("AVBRF"), S("A4F"), QString(), QString(), S("18"));
    AddForm(S("ORDER"), S("ALG"), QString(), QString(), S("9"));
    ASSERT_TRUE(printing::RenumberPrinterUsages(DataDirectory));
    EXPECT_FALSE(QFile::exists(printing::SavedPrinterUsagesFile(DataDirectory)));
    EXPECT_EQ(Field(S("FORMLR"), 2, 4), S("9"));
}

TEST_F(PrinterConversionsTest, PrinterFontDefaultsReachThePrintersOfTheMainColumns)
{
    FillColumns();
    AddRecord(S("DRKGEG"), {{1, S("   5")}, {5, S("Courier New,10,Normaal")}, {12, S("10")}});
    AddRecord(S("DRKGEG"), {{1, S("   9")}, {5, S("Courier New,10,Normaal")}});
    ASSERT_TRUE(printing::SetPrinterFontDefaults(DataDirectory));
    EXPECT_EQ(Field(S("DRKGEG"), 1, 5), S("Verdana, 10, Normaal"));
    EXPECT_EQ(Field(S("DRKGEG"), 1, 8), S("Arial Narrow, 24, Normaal"));
    EXPECT_EQ(Field(S("DRKGEG"), 1, 12), QString());
    EXPECT_EQ(Field(S("DRKGEG"), 2, 5), S("Courier New,10,Normaal"));
}

TEST_F(PrinterConversionsTest, RefreshLayoutsNeedsTheUpdateFile)
{
    try {
        printing::RefreshLayouts(DataDirectory);
        FAIL() << "no error without the update file";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromStdString(error.what()), S("Het layout-updatebestand is niet aangetroffen."));
    }
}

TEST_F(PrinterConversionsTest, StepsRegisterOnceUnderTheirKnownNames)
{
    TVersionConversionRegistry registry;
    printing::RegisterPrintingConversions(registry);
    printing::RegisterPrintingConversions(registry);
    for (const char *name : {"RenumberPrinterUsages", "RestorePrinterUsages", "SetPrinterFontDefaults", "RefreshLayouts"}) {
        EXPECT_TRUE(registry.Contains(S(name))) << name;
    }
    const auto prepare = registry.Steps(TConversionPhase::Prepare);
    ASSERT_EQ(prepare.size(), 2u);
    EXPECT_EQ(prepare.at(0)->name, S("RenumberPrinterUsages"));
    EXPECT_EQ(prepare.at(1)->name, S("RefreshLayouts"));
}

}  // namespace
