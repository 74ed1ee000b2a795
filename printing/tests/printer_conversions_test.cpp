// The printing steps of the data-version update on a data directory: the
// printer columns of the layouts renumbered with the workstation's codes
// kept on disk and restored into their new columns, the printer fonts, and
// the delivered layouts.

#include "printing/engine/printer_conversions.h"
#include "printing_test_support.h"

#include <QFile>

using namespace Qt::StringLiterals;

using namespace printing_test;

namespace {

// Runs the printing steps of the data update on tables in a test data directory and reads the
// fields back afterwards. FillColumns gives each column a value that tells its old number, so a
// restored column shows where its content came from. RenumberPrinterUsages has to run before
// RestorePrinterUsages: the first rewrites the layouts and leaves a file behind, the second uses
// that file up and fills the new columns.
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
        AddRecord(u"DEFDRUK"_s, codes);
        AddRecord(u"DEFDRUK"_s, copies);
    }
    QString Field(const QString &table, int record, int field)
    {
        auto t = OpenTable(table);
        // Index 0 is set and the record is then reached by position: record 1 needs no Next,
        // record 2 needs one.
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
    // Two old columns can share a new one: 6 and 8 both become 5, 5 and 21 both 18, 27 and 28 both
    // 24. Columns 9, 21 and 27 move down by three, 29 stays.
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {4, 4}, {5, 18}, {6, 5}, {7, 19}, {8, 5},
                                                    {9, 6}, {21, 18}, {27, 24}, {28, 24}, {29, 29}};
    for (const auto &[old, renumbered] : cases) {
        EXPECT_EQ(printing::RenumberedPrinterColumn(old), renumbered) << old;
    }
}

TEST_F(PrinterConversionsTest, RenumberKeepsTheCodesOnDiskAndRestorePutsThemInTheirNewColumns)
{
    FillColumns();
    AddForm(u"AVBRF"_s, u"A4F"_s, QString(), QString(), u"21"_s);
    AddForm(u"ORDER"_s, u"ALG"_s, QString(), QString(), u"9"_s);
    AddRecord(u"ETIKS"_s, {{1, u"ETIKET"_s}, {2, u"ALG"_s}, {4, u"7"_s}});

    ASSERT_TRUE(printing::RenumberPrinterUsages(DataDirectory));
    const QString saved = printing::SavedPrinterUsagesFile(DataDirectory);
    EXPECT_TRUE(QFile::exists(saved));
    auto forms = OpenTable(u"FORMLR"_s);
    // The first key value is written out to ten characters, the second is given without padding.
    const QString avbrf[2] = {u"AVBRF     "_s, u"A4F"_s};
    ASSERT_TRUE(forms->FindKeyValues(avbrf));
    EXPECT_EQ(forms->GetFieldText(4).trimmed(), u"18"_s);
    const QString order[2] = {u"ORDER     "_s, u"ALG"_s};
    ASSERT_TRUE(forms->FindKeyValues(order));
    EXPECT_EQ(forms->GetFieldText(4).trimmed(), u"6"_s);
    // Lets go of the open table before the conversion works on the directory again.
    forms.reset();
    EXPECT_EQ(Field(u"ETIKS"_s, 1, 4), u"19"_s);

    // A second run (an update that failed later) changes nothing more.
    ASSERT_TRUE(printing::RenumberPrinterUsages(DataDirectory));
    // New numbers are also valid old ones, so renumbering twice would do harm: ORDER went from 9
    // to 6, and 6 would then become 5.
    EXPECT_EQ(Field(u"ETIKS"_s, 1, 4), u"19"_s);

    ASSERT_TRUE(printing::RestorePrinterUsages(DataDirectory));
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_EQ(Field(u"DEFDRUK"_s, 1, 4), u"4"_s);
    // Old columns 6 and 8 both lead to column 5; the code of old column 6 is the one kept.
    EXPECT_EQ(Field(u"DEFDRUK"_s, 1, 5), u"6"_s);
    EXPECT_EQ(Field(u"DEFDRUK"_s, 1, 6), u"9"_s);
    EXPECT_EQ(Field(u"DEFDRUK"_s, 1, 21), u"24"_s);
    // FillColumns stops at column 24, which lands in column 21, so nothing is left for column 22.
    EXPECT_EQ(Field(u"DEFDRUK"_s, 1, 22), QString());
    // Record 2 moves the same way: its old column 9 held 10 + 9 = 19.
    EXPECT_EQ(Field(u"DEFDRUK"_s, 2, 6), u"19"_s);
    // Nothing kept: the restore does nothing.
    EXPECT_TRUE(printing::RestorePrinterUsages(DataDirectory));
    EXPECT_EQ(Field(u"DEFDRUK"_s, 1, 5), u"6"_s);
}

TEST_F(PrinterConversionsTest, LayoutsWithTheNewNumberingAreLeftAlone)
{
    FillColumns();
    // AVBRF names 18 here where the renumbering test has 21. ORDER's 9, which became 6 there, must
    // now survive.
    AddForm(u"AVBRF"_s, u"A4F"_s, QString(), QString(), u"18"_s);
    AddForm(u"ORDER"_s, u"ALG"_s, QString(), QString(), u"9"_s);
    ASSERT_TRUE(printing::RenumberPrinterUsages(DataDirectory));
    EXPECT_FALSE(QFile::exists(printing::SavedPrinterUsagesFile(DataDirectory)));
    EXPECT_EQ(Field(u"FORMLR"_s, 2, 4), u"9"_s);
}

TEST_F(PrinterConversionsTest, PrinterFontDefaultsReachThePrintersOfTheMainColumns)
{
    FillColumns();
    // Column 5 holds code 5 and column 9 code 9. The first printer gets new fonts and loses its
    // field 12, the second keeps the font it had.
    AddRecord(u"DRKGEG"_s, {{1, u"   5"_s}, {5, u"Courier New,10,Normaal"_s}, {12, u"10"_s}});
    AddRecord(u"DRKGEG"_s, {{1, u"   9"_s}, {5, u"Courier New,10,Normaal"_s}});
    ASSERT_TRUE(printing::SetPrinterFontDefaults(DataDirectory));
    EXPECT_EQ(Field(u"DRKGEG"_s, 1, 5), u"Verdana, 10, Normaal"_s);
    EXPECT_EQ(Field(u"DRKGEG"_s, 1, 8), u"Arial Narrow, 24, Normaal"_s);
    EXPECT_EQ(Field(u"DRKGEG"_s, 1, 12), QString());
    EXPECT_EQ(Field(u"DRKGEG"_s, 2, 5), u"Courier New,10,Normaal"_s);
}

TEST_F(PrinterConversionsTest, RefreshLayoutsNeedsTheUpdateFile)
{
    try {
        printing::RefreshLayouts(DataDirectory);
        FAIL() << "no error without the update file";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromStdString(error.what()), u"Het layout-updatebestand is niet aangetroffen."_s);
    }
}

TEST_F(PrinterConversionsTest, StepsRegisterOnceUnderTheirKnownNames)
{
    TVersionConversionRegistry registry;
    printing::RegisterPrintingConversions(registry);
    // A second registration must add nothing, which the count of two in the Prepare phase shows.
    printing::RegisterPrintingConversions(registry);
    for (const char *name : {"RenumberPrinterUsages", "RestorePrinterUsages", "SetPrinterFontDefaults", "RefreshLayouts"}) {
        EXPECT_TRUE(registry.Contains(QString::fromUtf8(name))) << name;
    }
    const auto prepare = registry.Steps(TConversionPhase::Prepare);
    // A wrong count ends the test here, before at(0) and at(1) index the list.
    ASSERT_EQ(prepare.size(), 2u);
    EXPECT_EQ(prepare.at(0)->name, u"RenumberPrinterUsages"_s);
    EXPECT_EQ(prepare.at(1)->name, u"RefreshLayouts"_s);
}

}  // namespace
