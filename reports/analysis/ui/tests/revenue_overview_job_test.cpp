// The revenue overview jobs in their windows: the output menu, the printed
// output through a layout of the test's own (a PDF read back with
// pdftotext), the worksheets read back with openpyxl and their file names,
// the start from a saved selection, and a run whose collection fails.

#include "reports/analysis/tests/revenue_overview_fixture.h"
#include "reports/analysis/ui/revenue_overview_job.h"

#include "dataforms/excel_exporter.h"
#include "dataforms/tests/support/workbook_reader.h"
#include "printing/engine/output_stage.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "platform/os/system_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace revenue_test;

namespace {

// Builds a form text with CR LF behind each line, the last one included, as AddLayout stores it in
// the definition and line fields of a layout.
QString Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + u"\r\n"_s;
    }
    return text;
}

// Each test opens a job in a child window, picks an output by its menu number through DoeAfdruk,
// and then reads back what was written: the PDF, a workbook, or the messages shown. SetUp replaces
// the printer device and the program that opens workbooks, so nothing reaches a real printer or
// spreadsheet program.
class RevenueOverviewJobTest : public RevenueOverviewFixture {
protected:
    void SetUp() override
    {
        RevenueOverviewFixture::SetUp();
        m_pdf = m_dir.Root() + u"/overzicht.pdf"_s;
        m_export = m_dir.Root() + u"/Export"_s;
        QDir().mkpath(m_export);
        // The factory makes a PDF device whatever printer is asked for. It captures this fixture,
        // as the opener below does, so both have to be taken back in TearDown before the fixture
        // is gone.
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Overzicht"_s);
        });
        SetWorkbookOpener([this](const QString &file) { m_opened << file; });
        auto companies = plonix::testing::OpenDataTable(u"BEDRF"_s);
        companies->First();
        companies->Edit();
        // Typed without its closing separator.
        companies->SetFieldText(67, m_export);
        companies->Post();
        // The figures the tests count on. March 2024 gives relation 101 10 + 20 + 30 = 60 pieces
        // for 10 + 20 + 60 = 90.00 and relation 102 5 pieces for 15.00, together 65 pieces and
        // 105.00. March 2023 gives 16.00 + 2.00 = 18.00 for the comparison layouts. Changing one
        // sale changes expected texts in several tests.
        AddArchiveSale(101, u"20240301"_s, 1234, 10, u"10.00"_s);
        AddArchiveSale(101, u"20240302"_s, 1234, 20, u"20.00"_s);
        AddArchiveSale(101, u"20240303"_s, 2345, 30, u"60.00"_s);
        AddArchiveSale(102, u"20240304"_s, 2345, 5, u"15.00"_s);
        AddArchiveSale(102, u"20230304"_s, 2345, 8, u"16.00"_s);
        AddArchiveSale(102, u"20230305"_s, 1234, 4, u"2.00"_s);
    }
    void TearDown() override
    {
        // The window goes first, while the tables and the replaced devices still stand. A job that
        // closed its own window has left the pointer null, and deleting null does nothing.
        delete m_window.data();
        SetWorkbookOpener({});
        TDrkrOutput::SetDeviceFactory({});
        // A global that one test sets to 3; left standing it would change the file names in the
        // tests that follow.
        WorkstationNumber = 0;
        RevenueOverviewFixture::TearDown();
    }

    // A template workbook with the sheet "Tabel" for the settings field.
    void AddTemplate(int setting)
    {
        // The field number is part of the file name, so templates for different settings can stand
        // side by side in one test.
        const QString file = m_dir.Root() + u"/sjabloon%1.xlsx"_s.arg(setting);
        TOLEExcelExporter("").SaveAs(file);
        auto settings = plonix::testing::OpenDataTable(u"INSTEL"_s);
        settings->First();
        // The settings are one record: it is appended only when the table is empty and edited
        // otherwise, so a second call adds its template and leaves the earlier ones in place.
        if (settings->Eof()) {
            settings->Append();
        } else {
            settings->Edit();
        }
        settings->SetFieldText(setting, file);
        settings->Post();
    }
    // Lines per inch 0 is the layout printer's default of 6; fewer make a
    // short page.
    void AddLayout(const QString &layoutCode, int linesPerInch = 0)
    {
        // The order counts: @n in the lines below is the nth name of this list. So @3 is Nr, @9 is
        // Aantal and @16 is PM. A name put in between shifts each number after it.
        const QString definitions =
            Lines({"Van=PROGWAARDE,1", "Tot=PROGWAARDE,2", "Nr=PROGWAARDE,11", "Code=PROGWAARDE,9",
                   "Naam=PROGWAARDE,10", "GAantal=PROGWAARDE,3", "GBedrag=PROGWAARDE,4", "Prijs=PROGWAARDE,5",
                   "Aantal=PROGWAARDE,23", "Bedrag=PROGWAARDE,24", "MPrijs=PROGWAARDE,25", "Aandeel=PROGWAARDE,28",
                   "Wa=PROGWAARDE,47", "Wb=PROGWAARDE,48", "Oms=PROGWAARDE,12", "PM=PROGWAARDE,33",
                   "RC=PROGWAARDE,34", "TAantal=PROGWAARDE,6", "TBedrag=PROGWAARDE,7", "SAantal=PROGWAARDE,35",
                   "SBedrag=PROGWAARDE,37", "GAandeel=PROGWAARDE,29", "VAantal=PROGWAARDE,42"});
        // The group header stands under //REGELS and the totals under //SLOT. The blocks after
        // //BLOKBEGIN carry no name, so keep their order: detail line, group total, more lines,
        // end of a one-line group, selection, subtotal. The fixed words such as "Regel" and
        // "Groepstotaal" let a test see in the PDF text which block was printed.
        const QString lines = Lines({"//KOP", "Opbrengst @1          t/m @2          ", "//REGELS",
                                     "Groep @3   @4          @5                              tot @6         @7         ",
                                     "//KOP2", "Kolommen @16  @17  ", "//SLOT", "Totaal @18         @19         ",
                                     "//BLOKBEGIN",
                                     "Regel @4          @5                    @9         @10        @8       @11      "
                                     "@12    @13   @14   ",
                                     "//BLOKBEGIN", "Groepstotaal @6         @7         @8       @22    ",
                                     "//BLOKBEGIN", "Meer regels", "//BLOKBEGIN", "Einde groep van een regel",
                                     "//BLOKBEGIN",
                                     "Selectie @15                                                                  "
                                     "                                       ",
                                     "//BLOKBEGIN", "Subtotaal @20         @21         "});
        std::map<int, QString> record = {{1, u"OVZSAMENST"_s}, {2, layoutCode}, {6, definitions}, {7, lines}};
        if (linesPerInch > 0) {
            record[8] = QString::number(linesPerInch);
        }
        Add(u"FORMLR"_s, record);
    }

    // Opens a job of the given class in a new window and starts it, which brings it to its menu.
    // The window of the previous call is deleted first, so a job returned earlier must not be used
    // after a second call.
    template <class Job> Job *Open(const QStringList &selection)
    {
        delete m_window.data();
        // A PDF left by an earlier run would otherwise be read as the output of this one.
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), selection);
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        return job;
    }
    // Needs the pdftotext program on the path. The -layout switch keeps the words of a printed
    // line together, and simplified() then brings the padding between columns down to one space,
    // so expected lines can be written without counting spaces. Page breaks are lost here;
    // PdfPages keeps them.
    QString PdfText()
    {
        QProcess process;
        process.start(u"pdftotext"_s, {u"-layout"_s, m_pdf, u"-"_s});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QStringList lines;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        return lines.join(u'\n');
    }
    // The text of each page, its lines simplified, empty lines left out.
    QList<QStringList> PdfPages()
    {
        QProcess process;
        process.start(u"pdftotext"_s, {u"-layout"_s, m_pdf, u"-"_s});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QList<QStringList> pages;
        // pdftotext ends a page with a form feed, so the split leaves an empty piece after the
        // last page; the check on empty lines below drops it.
        for (const QString &page : QString::fromUtf8(process.readAllStandardOutput()).split(u'\f')) {
            QStringList lines;
            for (const QString &line : page.split(u'\n')) {
                if (!line.trimmed().isEmpty()) {
                    lines << line.simplified();
                }
            }
            if (!lines.isEmpty()) {
                pages << lines;
            }
        }
        return pages;
    }
    // Gives a cell as text, a number with two decimals: 5101 comes back as "5101.00", while a text
    // comes back as stored, its padding included. A cell that is not there gives an empty text, so
    // use HasCell to tell a missing cell from an empty one.
    static QString Cell(const QJsonObject &sheet, const char *cell)
    {
        // Texts that spell a number are stored as numbers.
        const QJsonValue value =
            sheet.value(u"cells"_s).toObject().value(QString::fromLatin1(cell)).toObject().value(u"value"_s);
        return value.isDouble() ? QString::number(value.toDouble(), 'f', 2) : value.toString();
    }
    static bool HasCell(const QJsonObject &sheet, const char *cell)
    {
        return sheet.value(u"cells"_s).toObject().contains(QString::fromLatin1(cell));
    }
    // What the workbook reader reports for the top edge of a cell; empty when the cell has none or
    // does not exist.
    static QString Top(const QJsonObject &sheet, const char *cell)
    {
        return sheet.value(u"cells"_s).toObject().value(QString::fromLatin1(cell)).toObject().value(u"top"_s).toString();
    }
    // Takes the text of each item shown, whatever its kind, so an empty list means that nothing
    // was shown, not only that no error was.
    QStringList ErrorTexts()
    {
        QStringList texts;
        for (const TShownItem &item : m_interaction->Get().Shown()) {
            texts << item.text;
        }
        return texts;
    }

    QString m_pdf;
    QString m_export;
    // The files handed to the workbook opener, in order. Comparing the whole list also proves that
    // a file was opened just once.
    QStringList m_opened;
    // A guarded pointer, because a finished job closes its window by itself. The tests look at it
    // to see whether the window went or stayed.
    QPointer<TAlgChldVen> m_window;
};

TEST_F(RevenueOverviewJobTest, MenuOffersTheSheetOnlyWithAnExistingTemplate)
{
    // Setting 43 holds the template of layout "ORL"; the other layouts below have settings of
    // their own.
    AddTemplate(43);
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"AAN"_s));
    ASSERT_EQ(job->Menu()->LineCount(), 4);
    // Line() counts from 0 and DoeAfdruk from 1: the menu's Line(2) is output 3, the sheet under
    // its own name, and Line(3) is output 4, the sheet saved by hand.
    EXPECT_EQ(job->Menu()->Line(2)->text(),
              u"Exporteren Overzicht Opbrengst uit selectie   --> Opslaan als \"Bloemen 2024.xlsx\""_s)
        << "the file the export writes";
    EXPECT_EQ(job->Menu()->Line(3)->text(), u"Exporteren Overzicht Opbrengst uit selectie   --> Handmatig opslaan"_s);
    // "ORC" has no template setting: screen and printer only.
    EXPECT_EQ(Open<TDrukOpbrSelVenNw>(Selection(u"ORC"_s, u"AAN"_s))->Menu()->LineCount(), 2);
    EXPECT_EQ(Open<TDrukOpbrSelVen>(Selection(u"ORC"_s, u"AAN"_s))->Menu()->LineCount(), 2);
}

TEST_F(RevenueOverviewJobTest, PrintedOutputFollowsTheLayoutContract)
{
    AddLayout(u"ORL"_s);
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"DTM"_s, {{23, u"2"_s}, {28, u"J"_s}}));
    // Output 2 is the printer, which the device factory turns into the PDF.
    job->DoeAfdruk(2);
    EXPECT_TRUE(ErrorTexts().isEmpty()) << ErrorTexts().join(u'\n').toStdString();
    const QString text = PdfText();
    // Lines expected in this order, other lines may stand between them. Answer 23 is "2", so
    // relation 101 shows two of its three sales, and "Meer regels" stands for the one of 30
    // pieces. The shares follow from the amounts: 10 / 90 = 11,1 within the group, 90 / 105 = 85,7
    // for the group in the whole.
    const QStringList expected = {
        u"Opbrengst 01-03-2024 t/m 31-03-2024"_s,
        u"Selectie Afgedrukt op:"_s,
        u"Kolommen PM RC"_s,
        u"Groep 1. 5101 BLOEMEN BV tot"_s,
        // One period: no previous figures, so "   -" in both change columns.
        u"Regel 1234 Roos Avalanche 10 10,00 1,000 1,000 11,1 - -"_s,
        u"Regel 1234 Roos Avalanche 20 20,00 1,000 1,000 22,2 - -"_s,
        u"Meer regels"_s,
        u"Groepstotaal 60 90,00 1,500 85,7"_s,
        u"Groep 2. 5102 PLANTENHANDEL tot"_s,
        // The one line of a group: the overall average price (105 / 65) and
        // the share of the overall amount.
        u"Regel 2345 Tulp Strong Gold 5 15,00 3,000 1,615 14,3 - -"_s,
        u"Einde groep van een regel"_s,
        u"Totaal 65 105,00"_s,
    };
    // Each search starts behind the previous find, which is what checks the order. A missing line
    // leaves the position where it was, so the lines after it are still looked for and reported on
    // their own.
    int from = 0;
    for (const QString &line : expected) {
        const int at = int(text.indexOf(line, from));
        EXPECT_GE(at, 0) << "missing after " << from << ": " << line.toStdString() << "\n" << text.toStdString();
        if (at >= 0) {
            from = at + int(line.size());
        }
    }
    EXPECT_FALSE(text.contains(u"Subtotaal"_s));
    // The window is deleted with a delayed delete, which waits for an event loop. The test runs
    // none, so it has the pending deletes carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull()) << "a printed overview closes its window";
}

TEST_F(RevenueOverviewJobTest, GroupHeaderAtTheFootOfAPageMovesToTheNextPageWithItsFirstLine)
{
    // One line per inch: an A4 page holds 11 lines, the last detail line is
    // line 9 (the closing section keeps one), and the second group's header
    // falls on it.
    AddLayout(u"ORL"_s, 1);
    // The same selection as the test above, so the first page counts out as: title, selection,
    // columns, header of group 1, two detail lines, "Meer regels" and the group total, eight
    // lines. The header of group 2 would be the ninth, with no room left for its detail line.
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"DTM"_s, {{23, u"2"_s}, {28, u"J"_s}}));
    job->DoeAfdruk(2);
    EXPECT_TRUE(ErrorTexts().isEmpty()) << ErrorTexts().join(u'\n').toStdString();
    const QList<QStringList> pages = PdfPages();
    // value() gives an empty list for a page that is not there, so the failure message can be
    // built even when there is only one page.
    ASSERT_EQ(pages.size(), 2) << QStringList(pages.value(0) + pages.value(1)).join(u'\n').toStdString();
    const QString first = pages[0].join(u'\n');
    const QString second = pages[1].join(u'\n');
    // The first group ends the page; the layout's footer (its closing
    // section, no totals yet) stands below it.
    ASSERT_GE(pages[0].size(), 2) << first.toStdString();
    // The last but one line, as the footer is the last.
    EXPECT_TRUE(pages[0][pages[0].size() - 2].startsWith(u"Groepstotaal 60 90,00"_s)) << first.toStdString();
    EXPECT_FALSE(first.contains(u"Groep 2."_s)) << first.toStdString();
    // The new page: the follow-on header, then the header with its line.
    ASSERT_GE(pages[1].size(), 4) << second.toStdString();
    // A following page starts with the //KOP2 section alone; the title of //KOP is not repeated.
    EXPECT_EQ(pages[1][0], u"Kolommen PM RC"_s) << second.toStdString();
    EXPECT_EQ(pages[1][1], u"Groep 2. 5102 PLANTENHANDEL tot"_s);
    EXPECT_TRUE(pages[1][2].startsWith(u"Regel 2345 Tulp Strong Gold 5 15,00"_s)) << second.toStdString();
    EXPECT_EQ(pages[1][3], u"Einde groep van een regel"_s);
    EXPECT_TRUE(second.contains(u"Totaal 65 105,00"_s)) << second.toStdString();
}

TEST_F(RevenueOverviewJobTest, SheetOfTheCondensedRelationLayout)
{
    AddTemplate(46);
    // Layout "REL" takes its template from setting 46.
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"REL"_s, u"AAN"_s, {{23, u"5"_s}, {28, u"J"_s}}));
    job->DoeAfdruk(3);
    // The name comes from the description of the selection, "Bloemen 2024", and the export folder
    // is joined with a separator although the company record has none at its end.
    const QString file = m_export + u"/Bloemen 2024.xlsx"_s;
    ASSERT_TRUE(QFile::exists(file)) << ErrorTexts().join(u'\n').toStdString();
    const QJsonObject sheet = ReadWorkbookSheet(file, u"Tabel"_s);
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet.value(u"error"_s).toString().toStdString();
    EXPECT_TRUE(Cell(sheet, "A2").startsWith(u"Bloemen 2024"_s));
    EXPECT_EQ(Cell(sheet, "A4"), u"Selectie uit Opbrengst, gebaseerd op relaties"_s);
    // The description takes rows 6 and 7; the headings follow.
    EXPECT_EQ(Cell(sheet, "B8"), u"Admin."_s);
    EXPECT_EQ(Cell(sheet, "C8"), u"Relatienaam"_s);
    const char *row2[] = {"C9", "D9", "E9", "F9", "G9", "H9", "I9", "J9", "K9", "L9"};
    const QStringList headings = {u"Code"_s,  u"Productnaam"_s, u"PM"_s,    u"RC"_s,       u"Aantal"_s,
                                  u"Prijs"_s, u"M.Prijs"_s,     u"Omzet"_s, u"%v Omzet"_s, u"% Kl"_s};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Cell(sheet, row2[i]), headings[i]) << row2[i];
    }
    // Group 101 (60 pieces): its header, two product lines, its total.
    EXPECT_EQ(Cell(sheet, "A10"), u"  1."_s);
    EXPECT_EQ(Cell(sheet, "B10"), u"5101.00"_s);
    EXPECT_EQ(Cell(sheet, "C10"), u"BLOEMEN BV"_s);
    EXPECT_EQ(Cell(sheet, "F13"), u"Klanttotaal"_s);
    // The pieces come back as "60" and not "60.00": this cell holds a text, unlike the relation
    // number in B10. The product lines take rows 11 and 12, because this selection adds the two
    // sales of product 1234 together.
    EXPECT_EQ(Cell(sheet, "G13").trimmed(), u"60"_s);
    EXPECT_EQ(Cell(sheet, "J13").trimmed(), u"90.00"_s);
    // The line above the group total runs from column E to column L; column D to its left has
    // none.
    EXPECT_FALSE(Top(sheet, "E13").isEmpty());
    EXPECT_FALSE(Top(sheet, "L13").isEmpty());
    EXPECT_TRUE(Top(sheet, "D13").isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull());
}

TEST_F(RevenueOverviewJobTest, TwoPeriodSheetsHaveTheComparisonColumns)
{
    // Per layout the setting that holds its template and the name of its group total: the product
    // layouts and the relation layout differ only in that here.
    for (const auto &[layout, setting, label] :
         {std::tuple{"2JP", 76, "Producttotaal"}, std::tuple{"2JR", 58, "Klanttotaal"},
          std::tuple{"2JC", 83, "Producttotaal"}}) {
        AddTemplate(setting);
        TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(QString::fromLatin1(layout), u"AAN"_s));
        // The three layouts write to the same file name, so the sheet of the previous round is
        // removed; otherwise a round that writes nothing would pass on the older one.
        QFile::remove(m_export + u"/Bloemen 2024.xlsx"_s);
        job->DoeAfdruk(3);
        const QJsonObject sheet = ReadWorkbookSheet(m_export + u"/Bloemen 2024.xlsx"_s, u"Tabel"_s);
        ASSERT_FALSE(sheet.contains(u"error"_s)) << layout;
        EXPECT_EQ(Cell(sheet, "O8"), u"Vanaf:01-03-23 tm 31-03-23"_s) << layout;
        EXPECT_EQ(Cell(sheet, "S8"), u"Vanaf:01-03-2024 tm 31-03-2024"_s) << layout;
        // Columns O to Q are the previous period, S to U the current one, W and X the changes in
        // percent. R and V between them stay without a cell in this row.
        const char *cells[] = {"O9", "P9", "Q9", "S9", "T9", "U9", "W9", "X9"};
        const QStringList headings = {u"Aantal"_s, u"Prijs"_s, u"Omzet"_s, u"Aantal"_s,
                                      u"Prijs"_s,  u"Omzet"_s, u"% At"_s,  u"% Bdr"_s};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(Cell(sheet, cells[i]), headings[i]) << layout << " " << cells[i];
        }
        EXPECT_FALSE(HasCell(sheet, "R9")) << layout;
        EXPECT_FALSE(HasCell(sheet, "V9")) << layout;
        // The grand total carries the previous amount of all groups.
        bool found = false;
        // The row of the grand total depends on how many groups and lines the layout makes, so it
        // is searched for. The whole text must be equal, so "Klanttotaal" and "Producttotaal" do
        // not match. The amounts are 16.00 + 2.00 = 18.00 and 90.00 + 15.00 = 105.00.
        for (int row = 10; row < 40 && !found; ++row) {
            if (Cell(sheet, QStringLiteral("N%1").arg(row).toLatin1().constData()) == u"Totaal"_s) {
                found = true;
                EXPECT_EQ(Cell(sheet, QStringLiteral("Q%1").arg(row).toLatin1().constData()).trimmed(), u"18.00"_s)
                    << layout;
                EXPECT_EQ(Cell(sheet, QStringLiteral("U%1").arg(row).toLatin1().constData()).trimmed(), u"105.00"_s)
                    << layout;
            }
        }
        EXPECT_TRUE(found) << layout;
        bool labelled = false;
        for (int row = 10; row < 40; ++row) {
            labelled = labelled || Cell(sheet, QStringLiteral("N%1").arg(row).toLatin1().constData()) ==
                                       QString::fromLatin1(label);
        }
        EXPECT_TRUE(labelled) << layout;
    }
}

TEST_F(RevenueOverviewJobTest, HandSavedSheetIsTheWorkstationCopy)
{
    AddTemplate(43);
    WorkstationNumber = 3;
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"AAN"_s));
    const QString copy = m_export + u"/Bloemen 2024-KOPIE-WERKSTATION3.xlsx"_s;
    QFile old(copy);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // An older copy that is no workbook at all: the sheet can be read afterwards only if the
    // export replaced it.
    old.write("oud");
    old.close();
    job->DoeAfdruk(4);
    ASSERT_TRUE(QFile::exists(copy));
    const QJsonObject sheet = ReadWorkbookSheet(copy, u"Tabel"_s);
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet.value(u"error"_s).toString().toStdString();
    EXPECT_EQ(Cell(sheet, "A4"), u"Selectie uit Opbrengst, gebaseerd op relaties"_s);
    EXPECT_EQ(m_opened, QStringList{copy});
    // The copy comes instead of the sheet under its plain name, not next to it.
    EXPECT_FALSE(QFile::exists(m_export + u"/Bloemen 2024.xlsx"_s));
}

// Without an export folder the sheet the user saves himself is made in his
// own temporary folder: a link planted at its name in the shared folder is
// not written through.
TEST_F(RevenueOverviewJobTest, HandSavedSheetWithoutExportFolderIsNotWrittenThroughAPlantedLink)
{
    AddTemplate(43);
    {
        auto companies = plonix::testing::OpenDataTable(u"BEDRF"_s);
        companies->First();
        companies->Edit();
        // An empty folder field is what sends the sheet to the temporary folder.
        companies->SetFieldText(67, QString());
        companies->Post();
    }
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // An unset variable and an empty one both read as an empty text, so whether it was set is kept
    // apart; it decides between putting the old value back and removing the variable.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString victim = m_dir.Root() + u"/eigen.txt"_s;
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("van mij\n");
    }
    for (const QString &name : {u"Bloemen 2024.xls"_s, u"Bloemen 2024.xlsx"_s})
        ASSERT_TRUE(QFile::link(victim, shared.filePath(name)));
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"AAN"_s));
    job->DoeAfdruk(4);
    // Asked while TMPDIR still points at the test's folder, the same setting the job ran under.
    const QString own = plonix::os::PrivateTempDirectory();
    // Put back before the checks, as a failing ASSERT leaves the test at once and would skip it.
    if (hadTemp)
        qputenv("TMPDIR", oldTemp);
    else
        qunsetenv("TMPDIR");
    const QString sheetFile = own + u"/Bloemen 2024.xlsx"_s;
    EXPECT_EQ(m_opened, QStringList{sheetFile});
    const QJsonObject sheet = ReadWorkbookSheet(sheetFile, u"Tabel"_s);
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet.value(u"error"_s).toString().toStdString();
    EXPECT_EQ(Cell(sheet, "A4"), u"Selectie uit Opbrengst, gebaseerd op relaties"_s);
    // The links in the shared folder lead to this file, so its old content shows that the export
    // did not go through them.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("van mij\n"));
    QFile::remove(sheetFile);
}

TEST_F(RevenueOverviewJobTest, DescriptionWithoutFileNameExportsNothing)
{
    AddTemplate(43);
    // Answer 2 is the description; dots alone leave nothing to name a file with.
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"AAN"_s, {{2, u"..."_s}}));
    job->DoeAfdruk(3);
    EXPECT_TRUE(ErrorTexts().join(u'\n').contains(u"geen bestandsnaam"_s)) << ErrorTexts().join(u'\n').toStdString();
    // Looks at the whole folder rather than at one name, so a file under some substitute name
    // would be noticed too.
    EXPECT_TRUE(QDir(m_export).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(m_dir.Root()).entryList({u"*.xlsx"_s}, QDir::Files).filter(u"sjabloon"_s).size() == 1);
    // Unlike after a successful export the window stays, so the user can choose again. The check
    // comes first because the job is used on the next line.
    ASSERT_FALSE(m_window.isNull());
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
}

TEST_F(RevenueOverviewJobTest, FailedCollectionShowsTheMenuAgainAndLeavesNoWorkFiles)
{
    AddLayout(u"ORL"_s);
    TDrukOpbrSelVenNw *job = Open<TDrukOpbrSelVenNw>(Selection(u"ORL"_s, u"AAN"_s));
    // The work files are made in the temporary folder; one of this test's
    // own, so other tests running beside it leave nothing there.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString own = plonix::os::PrivateTempDirectory();
    // Work files can stand in the general temporary folder or in the user's own, so both are
    // listed. The lists before and after are built in the same order, which lets them be compared
    // as a whole.
    const QStringList before = QDir(QDir::tempPath()).entryList({u"SRT*"_s}, QDir::Files) +
                               QDir(own).entryList({u"SRT*"_s}, QDir::Files);
    // The archive goes away under the job: reading it fails.
    job->Tables().GetTable(TableIdARCHIEF)->Close();
    job->DoeAfdruk(1);
    const QStringList after = QDir(QDir::tempPath()).entryList({u"SRT*"_s}, QDir::Files) +
                              QDir(own).entryList({u"SRT*"_s}, QDir::Files);
    if (hadTemp)
        qputenv("TMPDIR", oldTemp);
    else
        qunsetenv("TMPDIR");
    EXPECT_TRUE(ErrorTexts().join(u'\n').contains(u"Het overzicht kon niet worden samengesteld"_s))
        << ErrorTexts().join(u'\n').toStdString();
    ASSERT_FALSE(m_window.isNull());
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    // Equal lists mean that the work files made before the failure, if there were some, are gone
    // again.
    EXPECT_EQ(after, before);
}

TEST_F(RevenueOverviewJobTest, SaveStartsTheOverviewOnceAndTheOlderJobWithPackageSwitch38)
{
    // Called for the record it stores; its answers are not needed, because StartRevenueOverview
    // reads the saved selection with key "1" itself.
    Selection(u"ORL"_s, u"AAN"_s);
    QWidget editor;
    TAlgChldVen *window = StartRevenueOverview(nullptr, u"1"_s, &editor, u"Selectievenster"_s);
    ASSERT_NE(window, nullptr);
    m_window = window;
    EXPECT_NE(dynamic_cast<TDrukOpbrSelVenNw *>(window->Werker), nullptr);
    // A second save while the overview is open brings it forward.
    EXPECT_EQ(StartRevenueOverview(nullptr, u"1"_s, &editor), window);
    // Without this the next start would bring this window back and the package switch would not be
    // looked at.
    delete window;

    auto switches = plonix::testing::OpenDataTable(u"PAKKET"_s);
    switches->First();
    if (switches->Eof()) {
        switches->Append();
    } else {
        switches->Edit();
    }
    switches->SetFieldText(38, u"J"_s);
    switches->Post();
    window = StartRevenueOverview(nullptr, u"1"_s, &editor);
    ASSERT_NE(window, nullptr);
    m_window = window;
    auto *older = dynamic_cast<TDrukOpbrSelVen *>(window->Werker);
    ASSERT_NE(older, nullptr);
    // Answer 24 is the layout code, so the older job also got the stored selection and not an
    // empty one.
    EXPECT_EQ(older->Answers().value(24), u"ORL"_s);
    // There is no selection with key "7", so no window is made.
    EXPECT_EQ(StartRevenueOverview(nullptr, u"7"_s, nullptr), nullptr);
}

// An editor that is closed while its overview stays open, and a new editor
// made at the very address of the old one (as the allocator may do): the
// new editor's save starts an overview of its own.
TEST_F(RevenueOverviewJobTest, ANewEditorAtTheAddressOfAClosedOneStartsItsOwnOverview)
{
    Selection(u"ORL"_s, u"AAN"_s);
    // Storage on the stack with the size and alignment of a widget. Two widgets are built in it
    // one after the other, which fixes the shared address instead of leaving it to chance. They
    // must be ended by calling the destructor, never with delete.
    alignas(QWidget) unsigned char place[sizeof(QWidget)];
    auto *first = new (place) QWidget;
    TAlgChldVen *old = StartRevenueOverview(nullptr, u"1"_s, first, u"Selectievenster"_s);
    ASSERT_NE(old, nullptr);
    QPointer<TAlgChldVen> oldGuard(old);
    // The editor goes while its overview stays open, so an overview remembered by the bare address
    // would now seem to belong to the next widget built here.
    first->~QWidget();
    auto *second = new (place) QWidget;
    ASSERT_EQ(static_cast<void *>(second), static_cast<void *>(first));
    TAlgChldVen *started = StartRevenueOverview(nullptr, u"1"_s, second, u"Selectievenster"_s);
    EXPECT_NE(started, old) << "the closed editor's overview is not raised for the new one";
    ASSERT_NE(started, nullptr);
    m_window = started;
    EXPECT_EQ(StartRevenueOverview(nullptr, u"1"_s, second), started) << "its own is brought forward";
    // The new overview goes before its editor. The old one is deleted through its guard, which is
    // null if that window has already gone.
    delete started;
    second->~QWidget();
    delete oldGuard.data();
}

} // namespace
