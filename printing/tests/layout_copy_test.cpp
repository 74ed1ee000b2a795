// Copying a print layout between the program's layout table and a layout
// file elsewhere: out to a new file and back into an emptied table, the
// replace question, a layout that is not there, and a file that is not a
// layout table.

#include "platform/dbase/table.h"
#include "printing/layout_copy.h"
#include "printing/tests/printing_test_support.h"

#include <QDir>

using namespace Qt::StringLiterals;

using namespace printing_test;

namespace {

class LayoutCopyTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        m_folder = m_dir.Root() + u"/uitwissel"_s;
        QDir().mkpath(m_folder);
        AddRecord(u"FORMLR"_s,
            { { 1, u"FACTUUR"_s }, { 2, u"PDF"_s }, { 3, u"Factuur op papier"_s }, { 5, u"   12"_s },
                { 6, u"VELD1=Naam\nVELD2=Adres"_s }, { 7, u"regel 1\nregel 2"_s } });
    }
    QString FilePath() const { return m_folder + u"/FORMLR.DBF"_s; }
    QString Layout(const char *name, const char *variant, int field)
    {
        auto t = OpenTable(u"FORMLR"_s);
        const QString key[2]
            = { QString::fromUtf8(name).leftJustified(10), QString::fromUtf8(variant).leftJustified(3) };
        if (!t->FindKeyFields(key, TKeyFields { 2, 1, 2 }) || t->GetFieldPadded(1) != key[0]) {
            return u"<none>"_s;
        }
        return t->GetFieldText(field).trimmed();
    }
    void EmptyProgramTable()
    {
        auto t = OpenTable(u"FORMLR"_s);
        for (t->First(); !t->Eof(); t->Next()) {
            t->BlankRecord();
        }
    }

    QString m_folder;
};

TEST_F(LayoutCopyTest, RoundTripThroughANewFileIntoAnEmptiedTable)
{
    ASSERT_TRUE(CopyLayout(FilePath(), u"FACTUUR   PDF"_s, TLayoutCopyDirection::Outward, false));
    EXPECT_TRUE(plonix::dbase::DbfTable::Exists(FilePath()));
    // No work folder is left beside the file.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Formulier-LayOut  FACTUUR   -PDF  Gekopieerd"_s));

    EmptyProgramTable();
    ASSERT_EQ(Layout("FACTUUR", "PDF", 3), u"<none>"_s);
    ASSERT_TRUE(CopyLayout(FilePath(), u"FACTUUR   PDF"_s, TLayoutCopyDirection::Inward, true));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 3), u"Factuur op papier"_s);
    EXPECT_EQ(Layout("FACTUUR", "PDF", 6), u"VELD1=Naam\nVELD2=Adres"_s);
    EXPECT_EQ(Layout("FACTUUR", "PDF", 7), u"regel 1\nregel 2"_s);
    EXPECT_EQ(Layout("FACTUUR", "PDF", 5), u"12"_s);
}

TEST_F(LayoutCopyTest, ExistingLayoutIsReplacedOnlyWhenTheUserSaysYes)
{
    ASSERT_TRUE(CopyLayout(FilePath(), u"FACTUUR   PDF"_s, TLayoutCopyDirection::Outward, true));
    {
        auto t = OpenTable(u"FORMLR"_s);
        const QString key[2] = { u"FACTUUR   "_s, u"PDF"_s };
        ASSERT_TRUE(t->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        t->SetFieldAndPost(3, u"Gewijzigd"_s);
    }
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(CopyLayout(FilePath(), u"FACTUUR   PDF"_s, TLayoutCopyDirection::Inward, false));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 3), u"Gewijzigd"_s);
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).at(0).question.question,
        u"Bestaande Formulier-LayOut  FACTUUR   -PDF  Vervangen ?"_s);

    Shown().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(CopyLayout(FilePath(), u"FACTUUR   PDF"_s, TLayoutCopyDirection::Inward, false));
    EXPECT_EQ(Layout("FACTUUR", "PDF", 3), u"Factuur op papier"_s);

    // Out again into the existing file: the file's copy is replaced.
    ASSERT_TRUE(CopyLayout(FilePath(), u"FACTUUR   PDF"_s, TLayoutCopyDirection::Outward, true));
    auto file = plonix::dbase::DbfTable::Open(FilePath(), plonix::dbase::OpenMode::ReadOnly);
    EXPECT_EQ(file->RecordCount(), 1u);
}

TEST_F(LayoutCopyTest, MissingLayoutsAndForeignFiles)
{
    EXPECT_FALSE(CopyLayout(FilePath(), u"ONBEKEND  ALG"_s, TLayoutCopyDirection::Outward, false));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Formulier-LayOut  ONBEKEND  -ALG  Niet Gevonden"_s));
    EXPECT_FALSE(plonix::dbase::DbfTable::Exists(FilePath()));
    // Importing from a file that is not there is no success.
    EXPECT_FALSE(CopyLayout(m_folder + u"/etiks.dbf"_s, u"ETIKET1   ALG"_s, TLayoutCopyDirection::Inward, true));
    // Only the two layout tables are handled.
    EXPECT_TRUE(CopyLayout(m_folder + u"/RELATIE.DBF"_s, u"FACTUUR   PDF"_s, TLayoutCopyDirection::Inward, true));
}

} // namespace
