// Copying a print layout between the program's layout table and a layout
// file elsewhere: out to a new file and back into an emptied table, the
// replace question, a layout that is not there, and a file that is not a
// layout table.

#include "logistics/layout_copy.h"
#include "orders/tests/order_test_support.h"
#include "platform/dbase/table.h"

#include <QDir>

using namespace orders_test;

namespace {

class LayoutCopyTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_folder = m_dir.Root() + S("/uitwissel");
        QDir().mkpath(m_folder);
        Add(S("FORMLR"), { { 1, S("FACTUUR") }, { 2, S("PDF") }, { 3, S("Factuur op papier") }, { 5, S("   12") },
                             { 6, S("VELD1=Naam\nVELD2=Adres") }, { 7, S("regel 1\nregel 2") } });
    }
    QString FilePath() const { return m_folder + S("/FORMLR.DBF"); }
    QString Layout(const char *name, const char *variant, int field)
    {
        auto t = Open(S("FORMLR"));
        const QString key[2] = { S(name).leftJustified(10), S(variant).leftJustified(3) };
        if (!t->FindKeyFields(key, TKeyFields { 2, 1, 2 }) || t->GetFieldPadded(1) != key[0]) {
            return S("<none>");
        }
        return t->GetFieldText(field).trimmed();
    }
    void EmptyProgramTable()
    {
        auto t = Open(S("FORMLR"));
        for (t->First(); !t->Eof(); t->Next()) {
            t->BlankRecord();
        }
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    QString m_folder;
};

TEST_F(LayoutCopyTest, RoundTripThroughANewFileIntoAnEmptiedTable)
{
    ASSERT_TRUE(CopyPrintLayout(FilePath(), S("FACTUUR   PDF"), false, false));
    EXPECT_TRUE(plonix::dbase::DbfTable::Exists(FilePath()));
    // No work folder is left beside the file.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Formulier-LayOut  FACTUUR   -PDF  Gekopieerd")));

    EmptyProgramTable();
    ASSERT_EQ(Layout("FACTUUR", "PDF", 3), S("<none>"));
    ASSERT_TRUE(CopyPrintLayout(FilePath(), S("FACTUUR   PDF"), true, true));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 3), S("Factuur op papier"));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 6), S("VELD1=Naam\nVELD2=Adres"));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 7), S("regel 1\nregel 2"));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 5), S("12"));
}

TEST_F(LayoutCopyTest, ExistingLayoutIsReplacedOnlyWhenTheUserSaysYes)
{
    ASSERT_TRUE(CopyPrintLayout(FilePath(), S("FACTUUR   PDF"), false, true));
    {
        auto t = Open(S("FORMLR"));
        const QString key[2] = { S("FACTUUR   "), S("PDF") };
        ASSERT_TRUE(t->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        t->SetFieldAndPost(3, S("Gewijzigd"));
    }
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(CopyPrintLayout(FilePath(), S("FACTUUR   PDF"), true, false));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 3), S("Gewijzigd"));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).at(0).question.question,
        S("Bestaande Formulier-LayOut  FACTUUR   -PDF  Vervangen ?"));

    Shown().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(CopyPrintLayout(FilePath(), S("FACTUUR   PDF"), true, false));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 3), S("Factuur op papier"));

    // Out again into the existing file: the file's copy is replaced.
    ASSERT_TRUE(CopyPrintLayout(FilePath(), S("FACTUUR   PDF"), false, true));
    auto file = plonix::dbase::DbfTable::Open(FilePath(), plonix::dbase::OpenMode::ReadOnly);
    EXPECT_EQ(file->RecordCount(), 1u);
}

TEST_F(LayoutCopyTest, MissingLayoutsAndForeignFiles)
{
    EXPECT_FALSE(CopyPrintLayout(FilePath(), S("ONBEKEND  ALG"), false, false));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Formulier-LayOut  ONBEKEND  -ALG  Niet Gevonden")));
    EXPECT_FALSE(plonix::dbase::DbfTable::Exists(FilePath()));
    // Importing from a file that is not there is no success.
    EXPECT_FALSE(CopyPrintLayout(m_folder + S("/etiks.dbf"), S("ETIKET1   ALG"), true, true));
    // Only the two layout tables are handled.
    EXPECT_TRUE(CopyPrintLayout(m_folder + S("/RELATIE.DBF"), S("FACTUUR   PDF"), true, true));
}

} // namespace
