// The master-data lists over data of the test's own, printed to a PDF and
// read back with pdftotext: the product groups with their closing sections,
// the relations of a type and of a mailing code, and what Esc does to the
// packaging list and to a relation list.

#include "core/general/date_functions.h"
#include "core/tables/temp_tables.h"
#include "printing/tests/printing_test_support.h"
#include "reports/print/master_lists.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>

#include <functional>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

// Each test fills the tables and a form with its own records, opens a list job in a window, prints
// it and compares the whole text of the page. The fixture carries the shared state: one PDF path
// that every run writes to, and one window that Open() replaces before it makes the next job.
// Run() is Open() followed by printing, and PdfText() reads what that run left behind, so it
// belongs after the run and before the next Open(). Numbers used as keys are padded with spaces on
// the left.
QString MasterListsN(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// A PDF printer that tells the test each text it draws.
class MasterListsTWatchedPdfDevice : public TPdfOutputDevice {
public:
    MasterListsTWatchedPdfDevice(const QString &file, std::function<void(const QString &)> watch)
        : TPdfOutputDevice(file, 600, u"Lijst"_s)
        , m_watch(std::move(watch))
    {
    }
    // The text is drawn first and reported after, so whatever the watcher does in answer, the text
    // that triggered it is already on the page. The Esc test relies on this: "Emmer 544" sets the
    // abort request and is still read back from the PDF.
    void DrawText(double x, double y, const QString &text) override
    {
        TPdfOutputDevice::DrawText(x, y, text);
        m_watch(text);
    }

private:
    std::function<void(const QString &)> m_watch;
};

class MasterListsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/lijst.pdf"_s;
        UsePdf();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down. m_window is a QPointer, so it is
        // null when the window has already been destroyed, and deleting null does nothing.
        delete m_window.data();
        PrintingTest::TearDown();
    }
    void UsePdf()
    {
        // The factory captures the fixture and reads m_pdf at the moment a device is made, so each
        // run writes to the same path. The Esc test puts a factory of its own in this place and
        // calls UsePdf() to get this one back.
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Lijst"_s);
        });
    }

    // Builds the full list of answers, 137 empty strings with indexes 0 to 136, and fills in the
    // given ones by index. { 15, "J" } sets answers[15] and leaves the other 136 empty. An index
    // above 136 falls outside the list.
    static QStringList Answers(std::initializer_list<std::pair<int, QString>> items)
    {
        QStringList answers;
        for (int i = 0; i <= 136; ++i) {
            answers << QString();
        }
        for (const auto &[n, text] : items) {
            answers[n] = text;
        }
        return answers;
    }
    template <class Job> Job *Open(const QStringList &answers, std::unique_ptr<TDbfTb> selection = nullptr)
    {
        // A test may open several jobs in turn. The previous window is deleted first, and the old
        // PDF is removed so that a run that writes nothing cannot pass on the text of the run
        // before it.
        delete m_window.data();
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1, std::move(selection));
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        // The two menu lines go with the two kinds the tests pass to DoeAfdruk(): 1 for the screen
        // and 2 for the printer.
        EXPECT_EQ(job->Menu()->LineCount(), 2);
        return job;
    }
    template <class Job> Job *Run(const QStringList &answers, std::unique_ptr<TDbfTb> selection = nullptr)
    {
        Job *job = Open<Job>(answers, std::move(selection));
        job->DoeAfdruk(2);
        return job;
    }
    // Turns the PDF into lines that can be compared exactly. The -layout option keeps the columns
    // of a row on one line, simplified() then reduces each run of spaces to one, and blank lines
    // are dropped. "Soort L" and "Lelies" in separate columns become "Soort L Lelies", so the
    // tests check order and content but not positions.
    QString PdfText()
    {
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        EXPECT_TRUE(process.waitForFinished(10000));
        QStringList lines;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }
    // Makes the temporary selection table that stands for the user's choice of kinds. Each key has
    // two parts, the group PRDSOORT and the kind's code, the same pair that fields 1 and 2 of the
    // KEUZE records hold.
    std::unique_ptr<TDbfTb> KindSelection(std::initializer_list<const char *> kinds)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdKEUZE);
        EXPECT_TRUE(ok);
        for (const char *kind : kinds) {
            const QString key[2] = { u"PRDSOORT"_s, QString::fromUtf8(kind) };
            EXPECT_TRUE(selection->ToggleSelection(key));
        }
        return selection;
    }
    void AddProduct(int number, const char *kind, const char *description)
    {
        // The padding makes text order equal to number order: in seven places 9 sorts before 12,
        // while the bare text "9" would sort after "12".
        AddRecord(
            u"PROD"_s, { { 1, MasterListsN(number, 7) }, { 3, QString::fromUtf8(description) }, { 4, QString::fromUtf8(kind) } });
    }
    // The search code is separate from the number, so a test can give relations a different order
    // by code than by number. The type in field 18 is what the relation type list selects on.
    void AddRelation(int number, const char *searchCode, const char *name, const char *type)
    {
        AddRecord(u"RELATIE"_s,
            { { 1, MasterListsN(number, 6) }, { 2, QString::fromUtf8(searchCode) }, { 3, QString::fromUtf8(name) },
                { 18, QString::fromUtf8(type) } });
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

// Sections: 1 head, 2 the product, 5 the list's end, 4 ("//KOP2") a kind's
// end, 6 the kind's extra head, 7 the kind's head, 8 the product's extra
// line.
class TProductLayoutTest : public MasterListsTest {
protected:
    void SetUp() override
    {
        MasterListsTest::SetUp();
        // A marker @n on the form takes the nth definition: @1 and @2 are the kind's code and
        // description, which the job supplies as program values, and @3 and @4 are the product's
        // number and description.
        AddForm(u"OV_PROD"_s, u"ALG"_s,
            Text({ "Soort=PROGWAARDE,1", "SoortOms=PROGWAARDE,2", "Nr=PROD,1", "Oms=PROD,3" }),
            Text({ "//KOP", "Productenlijst", "//REGELS", "Product @3         @4", "//SLOT", "Einde lijst", "//KOP2",
                "Einde soort", "//BLOKBEGIN", "Extra kop @1", "//BLOKBEGIN", "Soort @1          @2", "//BLOKBEGIN",
                "Extra regel @4" }));
        AddRecord(u"KEUZE"_s, { { 1, u"PRDSOORT"_s }, { 2, u"R"_s }, { 3, u"Rozen"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"PRDSOORT"_s }, { 2, u"T"_s }, { 3, u"Tulpen"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"PRDSOORT"_s }, { 2, u"L"_s }, { 3, u"Lelies"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"PRDSOORT"_s }, { 2, u"G"_s }, { 3, u"Gerbera's"_s } });
        // Out of number order on purpose, and one of a kind not chosen.
        AddProduct(30, "R", "Roos Avalanche");
        AddProduct(12, "R", "Roos Red Naomi");
        AddProduct(20, "T", "Tulp Strong Gold");
        AddProduct(40, "G", "Gerbera Kimsey");
    }
};

TEST_F(TProductLayoutTest, ThreeKindsPrintThreeGroupsEachClosedAndAKindWithoutProductsOnlyItsHeads)
{
    struct Case {
        const char *name;
        const char *answer15;
        bool extra;
    };
    // Answer 15 switches sections 6 and 8, the extra head and the extra product line. Both cases
    // expect the same groups, and in both the last kind, T, is closed by "Einde lijst" alone,
    // without an "Einde soort" before it.
    for (const Case &c : { Case { "with the extra sections", "J", true }, Case { "without them", "N", false } }) {
        SCOPED_TRACE(c.name);
        auto *job
            = Run<TProducten>(Answers({ { 15, QString::fromUtf8(c.answer15) } }), KindSelection({ "T", "R", "L" }));
        const QString text = PdfText();
        // Kinds in key order: L (no products), R, T.
        const QStringList expected = c.extra
            ? QStringList { u"Productenlijst"_s, u"Extra kop L"_s, u"Soort L Lelies"_s, u"Einde soort"_s,
                  u"Productenlijst"_s, u"Extra kop R"_s, u"Soort R Rozen"_s, u"Product 12 Roos Red Naomi"_s,
                  u"Extra regel Roos Red Naomi"_s, u"Product 30 Roos Avalanche"_s, u"Extra regel Roos Avalanche"_s,
                  u"Einde soort"_s, u"Productenlijst"_s, u"Extra kop T"_s, u"Soort T Tulpen"_s,
                  u"Product 20 Tulp Strong Gold"_s, u"Extra regel Tulp Strong Gold"_s, u"Einde lijst"_s }
            : QStringList { u"Productenlijst"_s, u"Soort L Lelies"_s, u"Einde soort"_s, u"Productenlijst"_s,
                  u"Soort R Rozen"_s, u"Product 12 Roos Red Naomi"_s, u"Product 30 Roos Avalanche"_s, u"Einde soort"_s,
                  u"Productenlijst"_s, u"Soort T Tulpen"_s, u"Product 20 Tulp Strong Gold"_s, u"Einde lijst"_s };
        EXPECT_EQ(text, expected.join(QLatin1Char('\n')));
        // Only products count: 12 and 30 of kind R and 20 of kind T. Kind L prints its heads but
        // adds nothing, and product 40 is of a kind that was not selected.
        EXPECT_EQ(job->PrintedRecords(), 3);
        // A printer run that ended closes its window.
        EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());
    }
}

TEST_F(MasterListsTest, TheMailingCodeListPassesOverLinksWhoseRelationIsGone)
{
    AddForm(u"RELMCD"_s, u"ALG"_s, Text({ "Datum=PROGWAARDE,1", "Code=MAILCD,2", "Nr=RELATIE,1", "Naam=RELATIE,3" }),
        Text({ "//KOP", "Mailing @2", "per @1", "//REGELS", "Relatie @3     @4", "//SLOT", "Einde" }));
    // The head prints the program date, so the clock is fixed here; 14-12-2026 appears on the form
    // as 14-12-26.
    SetSystemDate(u"14-12-2026"_s);
    AddRecord(u"MAILCD"_s, { { 1, u"KERST"_s }, { 2, u"Kerstmailing"_s } });
    AddRecord(u"MAILCD"_s, { { 1, u"VOORJAAR"_s }, { 2, u"Voorjaar"_s } });
    AddRelation(7, "PLANT", "Plantenhandel", "KOP");
    AddRelation(5, "BLOEM", "Bloemen BV", "KOP");
    AddRecord(u"RELMCD"_s, { { 1, MasterListsN(7, 6) }, { 2, u"KERST"_s } });
    AddRecord(u"RELMCD"_s, { { 1, MasterListsN(9, 6) }, { 2, u"KERST"_s } }); // relation 9 no longer exists
    AddRecord(u"RELMCD"_s, { { 1, MasterListsN(5, 6) }, { 2, u"KERST"_s } });
    // Relation 5 has a second link under another code. If the list did not keep to KERST, this
    // relation would print twice.
    AddRecord(u"RELMCD"_s, { { 1, MasterListsN(5, 6) }, { 2, u"VOORJAAR"_s } });
    auto *job = Run<TDrukSelMailCd>(Answers({ { 24, u"KERST"_s } }));
    EXPECT_EQ(PdfText(),
        QStringList({ u"Mailing Kerstmailing"_s, u"per 14-12-26"_s, u"Relatie 5 Bloemen BV"_s,
                        u"Relatie 7 Plantenhandel"_s, u"Einde"_s })
            .join(QLatin1Char('\n')));
    // Three links carry KERST, but the one to relation 9 is neither printed nor counted. The other
    // two come out as 5 and 7 although 7 was added first.
    EXPECT_EQ(job->PrintedRecords(), 2);
    // Puts the program clock back so that the fixed date does not carry over into later tests. The
    // checks above are EXPECTs, which do not leave the test when they fail, so this line is still
    // reached.
    ResetProgramClock();
}

TEST_F(MasterListsTest, TheRelationTypeListTakesItsTypeBySearchCodeAndAnUnknownTypeOnlyCloses)
{
    AddForm(u"RELRELTP"_s, u"ALG"_s, Text({ "Type=KEUZE,3", "Naam=RELATIE,3", "Zoek=RELATIE,2" }),
        Text({ "//KOP", "Type @1", "//REGELS", "Relatie @3         @2", "//SLOT", "Einde" }));
    // The trailing space makes this group name eight characters long, the length PRDSOORT has by
    // itself.
    AddRecord(u"KEUZE"_s, { { 1, u"RELTYPE "_s }, { 2, u"KOP"_s }, { 3, u"Kopers"_s } });
    AddRelation(1, "ZWART", "Zwart Bloemen", "KOP");
    // Relation 2 has the lower search code, AALS, so it is expected ahead of relation 1 with
    // ZWART. Relation 3 is of type LEV and must stay out.
    AddRelation(2, "AALS", "Aalsmeer Handel", "KOP");
    AddRelation(3, "KWEK", "Kwekerij Oost", "LEV");
    Run<TDrukSelRelType>(Answers({ { 23, u"KOP"_s } }));
    EXPECT_EQ(PdfText(),
        QStringList(
            { u"Type Kopers"_s, u"Relatie AALS Aalsmeer Handel"_s, u"Relatie ZWART Zwart Bloemen"_s, u"Einde"_s })
            .join(QLatin1Char('\n')));

    // A type no relation has: only the closing section.
    auto *job = Run<TDrukSelRelType>(Answers({ { 23, u"XYZ"_s } }));
    EXPECT_EQ(job->PrintedRecords(), 0);
    EXPECT_EQ(PdfText(), u"Einde"_s);
}

// Esc while the first record goes out: the packaging list stops before the
// next with the abort line and shows its menu again; a relation list still
// prints to its end with the normal closing section, and shows its menu.
TEST_F(MasterListsTest, EscEndsThePackagingListAtOnceButARelationListPrintsToTheEnd)
{
    AddForm(u"OV_FUSTEN"_s, u"ALG"_s, Text({ "Code=FUST,1", "Oms=FUST,2" }),
        Text({ "//KOP", "Fusten", "//REGELS", "Fust @1      @2", "//SLOT", "Einde fusten" }));
    AddForm(u"RELRELTP"_s, u"ALG"_s, Text({ "Naam=RELATIE,3" }),
        Text({ "//KOP", "Relaties", "//REGELS", "Relatie @1", "//SLOT", "Einde relaties" }));
    AddRecord(u"FUST"_s, { { 1, MasterListsN(1, 4) }, { 2, u"Emmer 544"_s } });
    AddRecord(u"FUST"_s, { { 1, MasterListsN(2, 4) }, { 2, u"Doos 820"_s } });
    AddRelation(1, "A", "Eerste Relatie", "KOP");
    AddRelation(2, "B", "Tweede Relatie", "KOP");

    struct Case {
        const char *name;
        // The two jobs are of different classes, so each case opens its own and hands it over as
        // the common base class, through which the loop drives both.
        std::function<TStamLijstDruk *()> open;
        QString firstRecord;
        QStringList expected;
    };
    const Case cases[] = {
        { "packaging", [this] { return Open<TFusten>(Answers({})); }, u"Emmer 544"_s,
            { u"Fusten"_s, u"Fust 1 Emmer 544"_s, u"*********** ESC *********** ESC ***********"_s } },
        { "relations",
            [this] {
                return Open<TDrukSelRelType>(Answers({ { 23, u"KOP"_s } }));
            },
            u"Eerste Relatie"_s,
            { u"Relaties"_s, u"Relatie Eerste Relatie"_s, u"Relatie Tweede Relatie"_s, u"Einde relaties"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStamLijstDruk *job = c.open();
        // The watcher lives in the printing device and may be called when the job is gone; the
        // QPointer then reads null and the abort request is skipped.
        QPointer<TStamLijstDruk> watched(job);
        const QString first = c.firstRecord;
        // The factory is replaced after the job has been opened and before DoeAfdruk(), so the
        // device made for this run is the watched one.
        TDrkrOutput::SetDeviceFactory([this, watched, first](QObject *, const TStrList &, bool, int) {
            return std::make_unique<MasterListsTWatchedPdfDevice>(m_pdf, [watched, first](const QString &text) {
                if (watched && text.contains(first)) {
                    watched->SetAbortRequested(true);
                }
            });
        });
        job->DoeAfdruk(2);
        EXPECT_EQ(PdfText(), c.expected.join(QLatin1Char('\n')));
        // This is an ASSERT because the next line dereferences the window. Unlike a printer run
        // that ended normally, a run with Esc must leave it open, also for the relation list that
        // printed to its end.
        ASSERT_FALSE(m_window.isNull());
        EXPECT_FALSE(m_window->IsClosing());
        EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
        // The request must be cleared once the run is over, or it would still be standing when the
        // user prints again from the menu.
        EXPECT_FALSE(job->AbortRequested());
        UsePdf();
    }
}

// The screen keeps the window with the preview; the employees list walks
// every employee in code order.
TEST_F(MasterListsTest, TheEmployeeListOnTheScreenStaysOpenWithItsPreview)
{
    AddForm(u"OV_MEDW"_s, u"ALG"_s, Text({ "Naam=MEDE,2" }),
        Text({ "//KOP", "Medewerkers", "//REGELS", "Medewerker @1", "//SLOT", "Einde" }));
    // PIET is added before ANNA, so the expected order, Anna first, shows that the list follows
    // the code and not the order of entry.
    AddRecord(u"MEDE"_s, { { 1, u"PIET"_s }, { 2, u"Piet Jansen"_s } });
    AddRecord(u"MEDE"_s, { { 1, u"ANNA"_s }, { 2, u"Anna de Vries"_s } });
    auto *job = Open<TMedewerkers>(Answers({}));
    job->DoeAfdruk(1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(job->PrintedRecords(), 2);
    ASSERT_FALSE(m_window.isNull());
    EXPECT_FALSE(m_window->IsClosing());
    // The same job prints again while its preview is up, and the PDF must hold the complete list
    // from the head on, not just what is left after the first walk.
    job->DoeAfdruk(2);
    EXPECT_EQ(PdfText(),
        QStringList({ u"Medewerkers"_s, u"Medewerker Anna de Vries"_s, u"Medewerker Piet Jansen"_s, u"Einde"_s })
            .join(QLatin1Char('\n')));
}

} // namespace
