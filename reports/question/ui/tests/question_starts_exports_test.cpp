// The exports and windows of the day statements and the web shop started
// from the question window: the day-statement export (57), the IBS export
// (51, read back from its file), the correction grid of the day statements
// (48) and the two offer lists (24, 25).

#include "offers/ui/day_statement_grid_window.h"
#include "reports/print/offer_lists.h"
#include "reports/question/ui/tests/question_starts_support.h"

#include <QDir>
#include <QFile>

#include <span>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

using namespace question_starts_test;

// Runs the starts of functions 24, 25, 48, 51 and 57 the way the question window does, with a
// TTestHost holding the answers and a TTestContext recording the report windows that are made.
// Replies to questions are queued with AddAnswers before Run, because the question is asked and
// answered while the start runs. Run gives false when the editor goes back to its first field and
// true when it does not, so the tests also look at files, open grids and the selection to see what
// happened.
class QuestionExportStartsTest : public QuestionStartsTest {
protected:
    // Makes the folder and stores it in field 67 of the company record, so it has to be called
    // before the export starts. The path comes back without a closing slash; the caller adds one
    // before the file name.
    QString ExportFolder()
    {
        const QString folder = m_dir.Root() + u"/uitwisseling"_s;
        EXPECT_TRUE(QDir().mkpath(folder));
        auto company = OpenTable(u"BEDRF"_s);
        company->EditWithRetry(2000);
        company->SetFieldText(67, folder);
        company->Post();
        return folder;
    }
    // The same date is stored twice, as date text in field 4 and as year, month and day in field
    // 12. Deriving the first from the second keeps them equal.
    void AddBatch(const QString &number, const QString &letter, const QString &ymd)
    {
        AddRecord(u"DAGPTY"_s,
            { { 1, number }, { 2, letter }, { 4, YmdToDateText(ymd, 8) }, { 6, u"FH"_s }, { 12, ymd }, { 20, u"N"_s },
                { 43, u"001"_s } });
    }
    // Gives a blank text when nothing was asked, so that the comparison fails with a readable
    // message; taking back() of an empty list would be undefined.
    QString LastQuestion()
    {
        const auto questions = Shown().ShownOf(TShownItem::What::Question);
        return questions.empty() ? QString() : questions.back().question.question;
    }
};

TEST_F(QuestionExportStartsTest, DayStatementsOfThePeriodAreExportedOnlyAfterYes)
{
    const QString folder = ExportFolder();
    // The first batch lies inside the period of December 2026 set below, the second four days
    // after its end.
    AddBatch(u"P1"_s, u"000100"_s, u"20261214"_s);
    AddBatch(u"P2"_s, u"000200"_s, u"20270104"_s);
    TTestHost host(57, &m_main);
    host.SetAnswers({ { 12, u"01-12-26"_s }, { 13, u"31-12-26"_s } });
    TTestContext context(host, &m_main);
    const QString batches = folder + u"/DAGAFSCHRIFT-PARTIJEN.TXT"_s;

    Shown().AddAnswers({ kChoiceFirst }); // "Nee"
    // The start gives false after Nee as well as after Ja, so the result cannot tell them apart;
    // whether the file exists does.
    EXPECT_FALSE(Run(host, context));
    EXPECT_FALSE(QFile::exists(batches)) << "Nee exports nothing";
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.front().question.question, u"Wilt u doorgaan met exporteren dagafschriften?"_s);
    EXPECT_EQ(questions.front().question.defaultButton, kChoiceFirst) << "Nee preselected";

    Shown().AddAnswers({ kChoiceSecond }); // "Ja"
    EXPECT_FALSE(Run(host, context)) << "back to the first field";
    QFile file(batches);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file has no heading: it opens directly with the letter of the first batch.
    EXPECT_TRUE(bytes.startsWith("000100")) << bytes.left(40).toStdString();
    EXPECT_FALSE(bytes.contains("000200")) << "a batch of another period stays out";
}

TEST_F(QuestionExportStartsTest, TheWebShopExportKeepsTheWindowOnNoAndStartsAgainAfterIt)
{
    const QString folder = m_dir.Root() + u"/IBS/"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    if (OpenTable(u"INSTEL"_s)->IsEmpty()) {
        AddRecord(u"INSTEL"_s, { { 50, folder }, { 51, u"IBSEXPORT.TXT"_s } });
    } else {
        // An existing settings record is changed in place. Adding a second one would leave the
        // first with its old folder and file name.
        auto settings = OpenTable(u"INSTEL"_s);
        settings->First();
        settings->EditWithRetry(2000);
        settings->SetFieldText(50, folder);
        settings->SetFieldText(51, u"IBSEXPORT.TXT"_s);
        settings->Post();
    }
    // A web-shop account not exported yet.
    AddRecord(u"RELATIE"_s,
        { { 1, u"    10"_s }, { 3, u"Jansen"_s }, { 57, u"jansen"_s }, { 58, u"geheim1"_s }, { 59, u"j@jansen.nl"_s },
            { 60, u"J"_s } });
    // The folder was stored with its closing slash, so the file name follows it directly.
    const QString exportFile = folder + u"IBSEXPORT.TXT"_s;
    TTestHost host(51, &m_main);
    host.SetAnswers({ { 91, u"N"_s } });
    TTestContext context(host, &m_main);
    Shown().AddAnswers({ kChoiceSecond }); // "Nee" (the question offers "Ja" first)
    EXPECT_TRUE(Run(host, context)) << "Nee leaves the window as it is";
    EXPECT_EQ(LastQuestion(), u"Beginnen met Klaarzetten gegevens voor IBS?"_s);
    EXPECT_FALSE(QFile::exists(exportFile)) << "Nee exports nothing";

    Shown().AddAnswers({ kChoiceFirst }); // "Ja"
    EXPECT_FALSE(Run(host, context)) << "after the export the editor starts at the first field";
    QFile file(exportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "Ja exports";
    // Comparing the whole file also shows that one account is written and nothing else, with no
    // heading. The relation number 10 loses its leading spaces and the line ends in a carriage
    // return and line feed.
    EXPECT_EQ(file.readAll(), QByteArray("Klant;Add;jansen;geheim1;Jansen;10;j@jansen.nl\r\n"));
}

// Without both dates nothing opens; the grid is opened once for the window
// and brought forward on the next start, in kind 4 (view only) when the day
// statements are the package's.
TEST_F(QuestionExportStartsTest, TheCorrectionGridOpensOnceAndOnlyWithBothDates)
{
    {
        TTestHost host(48, &m_main);
        host.SetAnswers({ { 12, u"01-12-26"_s }, { 13, QString() } });
        TTestContext context(host, &m_main);
        EXPECT_FALSE(Run(host, context));
        EXPECT_TRUE(OpenWorkers<TDgAfsTbl>().empty());

        // The same host is used again, so filling in the missing date is the one difference from
        // the start that opened nothing.
        host.SetFieldText(13, u"31-12-26"_s);
        EXPECT_TRUE(Run(host, context));
        EXPECT_TRUE(Run(host, context));
        const std::vector<TDgAfsTbl *> grids = OpenWorkers<TDgAfsTbl>();
        ASSERT_EQ(grids.size(), 1u) << "the second start brings the first grid forward";
        EXPECT_EQ(grids.front()->Venster->windowTitle(), u"Corrigeren Dagafschriften"_s);
        EXPECT_EQ(grids.front()->KindWord(), 1);
        EXPECT_EQ(grids.front()->Maker.data(), host.Window());
        // Without this the search for open grids further down would find this one too and count
        // two.
        delete grids.front()->Venster.data();
    }
    // This record is what turns the kind from 1 into 4. It is written after the first half, which
    // needs the table without it.
    AddRecord(u"PAKKET"_s, { { 1, u"J"_s } });
    TTestHost host(48, &m_main);
    host.SetAnswers({ { 12, u"01-12-26"_s }, { 13, u"31-12-26"_s } });
    TTestContext context(host, &m_main);
    EXPECT_TRUE(Run(host, context));
    const std::vector<TDgAfsTbl *> grids = OpenWorkers<TDgAfsTbl>();
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids.front()->KindWord(), 4);
}

// Each offer list takes the window's selection over: offers for 24,
// relations for 25.
TEST_F(QuestionExportStartsTest, TheOfferListsTakeTheSelectionOver)
{
    AddRecord(u"AANB"_s, { { 1, u"001"_s }, { 2, N(1, 6) } });
    AddRecord(u"RELATIE"_s, { { 1, N(11, 6) }, { 2, u"KOPER"_s } });
    // An offer is found by company and number, a relation by its number alone. The second key part
    // of the relation is a filler that the span of length 1 below leaves out.
    const struct {
        int function;
        int tableId;
        QString key[2];
        const std::type_info *type;
    } cases[] = {
        { 24, TableIdAANB, { u"001"_s, N(1, 6) }, &typeid(TAnbdMcDruk) },
        { 25, TableIdRELATIE, { N(11, 6), QString() }, &typeid(TAnbdRlDruk) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        TTestHost host(c.function, &m_main);
        bool ok = false;
        // The constructor reports through ok whether the selection could be made, so it is checked
        // before the first use.
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, c.tableId);
        ASSERT_TRUE(ok);
        selection->ToggleSelection(std::span<const QString>(c.key, c.function == 24 ? 2 : 1));
        host.SetRecordSelection(std::move(selection));
        TTestContext context(host, &m_main);
        EXPECT_TRUE(Run(host, context));
        ASSERT_EQ(context.made.size(), 1u);
        auto *job = dynamic_cast<TAnbdDruk *>(context.made.front().worker);
        ASSERT_NE(job, nullptr);
        EXPECT_TRUE(typeid(*job) == *c.type);
        EXPECT_TRUE(context.made.front().selectionReport);
        EXPECT_NE(job->SelectionDataset(), nullptr) << "the report holds the selection";
        // The selection has changed owner: the job holds it and the window is left without one.
        EXPECT_EQ(host.RecordSelection(), nullptr);
        delete context.made.front().window.data();
    }
}

TEST_F(QuestionExportStartsTest, EachStartNamesTablesOfTheDefaultDictionary)
{
    for (int function : { 24, 25, 48, 51, 57 }) {
        SCOPED_TRACE(function);
        EXPECT_NE(QuestionStart(function), nullptr);
        EXPECT_FALSE(QuestionStartTables(function).isEmpty());
        for (const QString &table : QuestionStartTables(function)) {
            // Both spellings are tried, because on a file system that tells case apart a table may
            // be stored in capitals or in small letters.
            EXPECT_TRUE(QFile::exists(DataDirectory + table + u".DBF"_s)
                || QFile::exists(DataDirectory + table.toLower() + u".dbf"_s))
                << table.toStdString();
        }
    }
}

} // namespace
