// The statistics window offscreen over the statistics tests' week of sales:
// two windows keep their own rows, the selection's checks, the crop rows of
// a "Teelt" layout, layout files between windows, the workbook export read
// back with openpyxl, the print to PDF read back with pdftotext, the
// choices kept per user in the embedded Firebird settings database, and the
// pivot view's clicks and field moves.

#include "dataforms/excel_exporter.h"
#include "dataforms/form_saver.h"
#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/tests/support/workbook_reader.h"
#include "dataforms/storage_classes.h"
#include "dataforms/ui/grid_utilities.h"
#include "reports/statistics/pivot_model.h"
#include "reports/statistics/tests/statistics_test_support.h"
#include "reports/statistics/ui/pivot_grid_view.h"
#include "reports/statistics/ui/pivot_print.h"
#include "reports/statistics/ui/sales_statistics_window.h"
#include "windows/ui/tests/busy_window_watch.h"
#include "testing/required_tool.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

using K = TfrmVerkoopStatistiek::TFileChoice;

class SalesStatisticsWindowTest : public statistics_test::StatisticsDataTest {
protected:
    void SetUp() override
    {
        StatisticsDataTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every refresh writes the user's STAT into the temporary folder:
        // a folder of this test's own, so that tests running side by side
        // do not remove each other's.
        m_previousTemp = qgetenv("TMPDIR");
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        ASSERT_TRUE(m_db.Ok());
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = u"JANSEN"_s;
        TfrmVerkoopStatistiek::SetFileChooser([this](QWidget *, K kind) {
            m_asked.push_back(kind);
            return m_chosen;
        });
        SetWorkbookOpener([this](const QString &file) { m_opened << file; });
    }
    void TearDown() override
    {
        m_windows.clear();
        TfrmVerkoopStatistiek::SetFileChooser({});
        SetWorkbookOpener({});
        Globals().UserName.clear();
        m_setter.SetSystemDatabase(nullptr, nullptr);
        if (m_previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemp);
        StatisticsDataTest::TearDown();
    }

    TfrmVerkoopStatistiek &Open()
    {
        auto window = std::make_unique<TfrmVerkoopStatistiek>();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        QApplication::processEvents();
        m_windows.push_back(std::move(window));
        return *m_windows.back();
    }
    static void Refresh(TfrmVerkoopStatistiek &window, QDate from, QDate to)
    {
        window.vgDatumVanaf->setDate(from);
        window.vgDatumTm->setDate(to);
        window.aVervers->trigger();
    }
    QStringList Shown() { return m_ui->MessageTexts(); }

    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    std::vector<std::unique_ptr<TfrmVerkoopStatistiek>> m_windows;
    QTemporaryDir m_files;
    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    QString m_chosen;
    std::vector<K> m_asked;
    QStringList m_opened;
};

TEST_F(SalesStatisticsWindowTest, TwoWindowsKeepTheirOwnRows)
{
    TfrmVerkoopStatistiek &first = Open();
    TfrmVerkoopStatistiek &second = Open();
    EXPECT_EQ(first.vgDatumVanaf->date(), ProgramToday());
    Refresh(first, QDate(2026, 3, 2), QDate(2026, 3, 8));
    ASSERT_EQ(first.Rows().size(), 6u);
    // A refresh in the other window, over a period without sales, leaves
    // the first window's rows and grid as they were.
    Refresh(second, QDate(2026, 4, 1), QDate(2026, 4, 2));
    EXPECT_TRUE(second.Rows().empty());
    EXPECT_EQ(second.Model().rowCount(), 3); // header, Eindtotaal: an empty grid
    EXPECT_EQ(first.Rows().size(), 6u);
    EXPECT_DOUBLE_EQ(first.Model().Sum({}, {}), 500 + 200 + 50 + 60 + 120 + 30);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'|').toStdString();
}

// STAT, read by Perl's XBase: the columns of a row, then one line per row
// (the fields joined by "|", blanks kept), or the reader's complaint.
QStringList ReadStatTable(const QString &file)
{
    QProcess perl;
    perl.start(u"perl"_s,
        { u"-MXBase"_s, u"-e"_s,
            u"my $t = XBase->new($ARGV[0]) or die XBase->errstr; print join(',', $t->field_names), \"\\n\";"
            " for my $i (0 .. $t->last_record) { my @r = $t->get_record($i); next if $r[0];"
            " print join('|', map { defined $_ ? $_ : '' } @r[1 .. $#r]), \"\\n\"; }"_s,
            file });
    if (!perl.waitForFinished(10000))
        return { u"perl hangt"_s };
    QStringList lines = QString::fromLatin1(perl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (perl.exitCode() != 0)
        lines << QString::fromLatin1(perl.readAllStandardError());
    return lines;
}

// Every refresh makes the user's STAT anew in the temporary folder: the
// columns in their order (dBASE IV keeps 10 characters of a name), the
// rows numbered from 1. The user's windows share it; each keeps showing
// its own rows.
TEST_F(SalesStatisticsWindowTest, ARefreshWritesTheUsersStatTableInTheTemporaryFolder)
{
    PLONIX_REQUIRE_TOOL(QProcess::execute(u"perl"_s, { u"-MXBase"_s, u"-e"_s, u"1"_s }) == 0, "Perl XBase (libdbd-xbase-perl)");
    QTemporaryDir temp;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([&] {
        if (previous.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous);
    });
    TfrmVerkoopStatistiek &first = Open();
    TfrmVerkoopStatistiek &second = Open();
    Refresh(first, QDate(2026, 3, 2), QDate(2026, 3, 8));
    ASSERT_EQ(first.Rows().size(), 6u);
    const QString file = temp.path() + u"/Stat.dbf"_s;
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(temp.path() + u"/Stat.mdx"_s));
    QStringList stat = ReadStatTable(file);
    ASSERT_EQ(stat.size(), 7) << stat.join(u'\n').toStdString();
    EXPECT_EQ(stat[0], u"STATID,DATUM,WEEK,MAAND,RELATIENR,RELATIEZOE,RELATIENAA,PRODZOEKCD,PRODNR,PRODOMS,"
                       "VEILCENTR,FUST,KWAL,REGCD,VERKWZ,SORT1,SORT2,SORT3,SORT4,TEELT,TEELTLOCAT,DECORUM,AANTAL,"
                       "OMZET"_s);
    double quantity = 0;
    for (int row = 1; row <= 6; ++row) {
        const QStringList fields = stat[row].split(u'|');
        ASSERT_EQ(fields.size(), 24) << stat[row].toStdString();
        EXPECT_EQ(fields[0].toInt(), row);
        EXPECT_TRUE(fields[1].startsWith(u"202603"_s)) << fields[1].toStdString();
        EXPECT_EQ(fields[21], QString()) << "Decorum stays empty";
        quantity += fields[22].toDouble();
    }
    EXPECT_DOUBLE_EQ(quantity, 500 + 200 + 50 + 60 + 120 + 30);

    // The other window's refresh makes the table anew with its rows (none);
    // the first window keeps what it shows.
    Refresh(second, QDate(2026, 4, 1), QDate(2026, 4, 2));
    stat = ReadStatTable(file);
    EXPECT_EQ(stat.size(), 1) << stat.join(u'\n').toStdString();
    EXPECT_EQ(first.Rows().size(), 6u);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'|').toStdString();
}

// While the rows are gathered the busy window stands over the window with
// its text and without its icon; the mill turns half a step per row written
// and per consignment or order read, and the window goes at the end.
TEST_F(SalesStatisticsWindowTest, ARefreshShowsTheBusyWindowWhileItGathers)
{
    TfrmVerkoopStatistiek &window = Open();
    TBusyWindowWatch watch;
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    ASSERT_EQ(window.Rows().size(), 6u);
    ASSERT_EQ(watch.shown.size(), 1u);
    EXPECT_EQ(watch.shown[0].text, u"Bezig met verzamelen gegevens"_s);
    EXPECT_EQ(watch.shown[0].owner, &window);
    EXPECT_FALSE(watch.shown[0].iconShown);
    // Six rows alone are three frames.
    EXPECT_GE(watch.shown[0].framesTurned, 3);
    EXPECT_TRUE(window.findChildren<TfrmBezigMet *>().isEmpty());
}

TEST_F(SalesStatisticsWindowTest, RefusesARefreshWithoutAPeriod)
{
    TfrmVerkoopStatistiek &window = Open();
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    TfrmVerkoopStatistiek::ClearDate(window.vgDatumTm);
    window.aVervers->trigger();
    EXPECT_EQ(Shown(), QStringList { u"Geef eerst een datumbereik op."_s });
    EXPECT_EQ(window.Rows().size(), 6u);
}

TEST_F(SalesStatisticsWindowTest, ReadsTheSelectionsChecks)
{
    TfrmVerkoopStatistiek &window = Open();
    window.vgDefDagafs->setChecked(false);
    window.vgFacturen->setChecked(false);
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    EXPECT_EQ(window.Rows().size(), 3u); // batch 1's buyers only
    window.vgFacturen->setChecked(true);
    window.vgDagafs->setChecked(false);
    window.vgDatumSoort->setCurrentIndex(0); // "Invoerdatum": order 1 lies before the period
    window.aVervers->trigger();
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_EQ(window.DatumSoort(), 0);
}

TEST_F(SalesStatisticsWindowTest, ATeeltLayoutReadsTheCropsOfEachBatch)
{
    TfrmVerkoopStatistiek &window = Open();
    window.vgFacturen->setChecked(false);
    window.vgSoort->setCurrentIndex(5); // "Teelt - omzet"
    EXPECT_EQ(window.Layout(), 5);
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    ASSERT_EQ(window.Rows().size(), 2u);
    for (const TStatRow &row : window.Rows()) {
        EXPECT_EQ(row.RelatieNr, 0);
        EXPECT_EQ(row.RelatieNaam, u"Algemeen"_s);
    }
    const TPivotModel &model = window.Model();
    EXPECT_EQ(model.AreaFieldNames(TPivotArea::Row).first(), u"Teelt"_s);
    EXPECT_EQ(model.AreaFieldNames(TPivotArea::Data), QStringList { u"Omzet"_s });
    // Turnover by crop against month and week.
    EXPECT_EQ(model.CellText(0, 1), u"3"_s);
    EXPECT_EQ(model.CellText(1, 1), u"10"_s);
    EXPECT_EQ(model.CellText(2, 0), u"TLT-A"_s);
    EXPECT_EQ(model.CellText(2, 1), u"100.00"_s);
    EXPECT_EQ(model.CellText(3, 0), u"TLT-B"_s);
    EXPECT_EQ(model.CellText(3, 1), u"82.50"_s);
}

TEST_F(SalesStatisticsWindowTest, ASavedLayoutComesBackInANewWindow)
{
    TfrmVerkoopStatistiek &first = Open();
    first.vgSoort->setCurrentIndex(3);
    first.Model().MoveField(u"Fust"_s, TPivotArea::Column, 0);
    m_chosen = m_files.filePath(u"koper.lay"_s);
    first.aSaveLayout->trigger();
    ASSERT_EQ(m_asked, std::vector<K> { K::SaveLayout });
    ASSERT_TRUE(QFile::exists(m_chosen));

    TfrmVerkoopStatistiek &second = Open();
    second.aLoadLayout->trigger();
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(second.Model().AreaFieldNames(TPivotArea(a)), first.Model().AreaFieldNames(TPivotArea(a))) << a;
    EXPECT_EQ(second.pgStatistiek->AreaBar(TPivotArea::Column)->item(0)->text(), u"Fust"_s);

    // A file of someone else: the message, the layout unchanged.
    const QStringList rowsBefore = second.Model().AreaFieldNames(TPivotArea::Row);
    m_chosen = m_files.filePath(u"vreemd.lay"_s);
    QFile foreign(m_chosen);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("<layout><veld naam=\"ProdOms\"/></layout>");
    foreign.close();
    second.aLoadLayout->trigger();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().first(),
        u"Het bestand \"vreemd.lay\" is geen layoutbestand van de verkoopstatistiek. De layout is niet gewijzigd."_s);
    EXPECT_EQ(second.Model().AreaFieldNames(TPivotArea::Row), rowsBefore);
    // A cancelled dialog does nothing.
    m_chosen.clear();
    second.aLoadLayout->trigger();
    second.aSaveLayout->trigger();
    EXPECT_EQ(Shown().size(), 1);
}

TEST_F(SalesStatisticsWindowTest, ExportsEveryGroupExpandedAndOpensTheWorkbook)
{
    TfrmVerkoopStatistiek &window = Open();
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    window.aInklappen->trigger();
    // Collapsed on screen: product groups without their numbers.
    EXPECT_EQ(window.Model().CellText(2, 1), QString());
    m_chosen = m_files.filePath(u"statistiek.xls"_s);
    window.aExportExcel->trigger();
    const QString written = m_files.filePath(u"statistiek.xlsx"_s);
    ASSERT_EQ(m_opened, QStringList { written });
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'|').toStdString();
    const QJsonObject book = ReadWorkbookSheet(written, u"Tabel"_s);
    ASSERT_FALSE(book.contains(u"error"_s)) << book.value(u"error"_s).toString().toStdString();
    const QJsonObject cells = book.value(u"cells"_s).toObject();
    const auto value = [&](const QString &cell) { return cells.value(cell).toObject().value(u"value"_s); };
    // Rows: months and weeks on top (two header rows), then the products
    // with their numbers (expanded) and their totals.
    EXPECT_EQ(value(u"C1"_s).toDouble(), 3);
    EXPECT_EQ(value(u"C2"_s).toDouble(), 10);
    EXPECT_EQ(value(u"A3"_s).toString(), u"Roos Avalanche"_s);
    EXPECT_EQ(value(u"B3"_s).toDouble(), 1234);
    EXPECT_EQ(value(u"C3"_s).toDouble(), 840);
    EXPECT_EQ(value(u"A4"_s).toString(), u"Roos Avalanche Totaal"_s);
    EXPECT_EQ(value(u"A5"_s).toString(), u"Tulp Geel"_s);
    EXPECT_EQ(value(u"A7"_s).toString(), u"Eindtotaal"_s);
    EXPECT_EQ(value(u"E7"_s).toDouble(), 960);
    // The window is still collapsed.
    EXPECT_EQ(window.Model().CellText(2, 1), QString());
}

TEST_F(SalesStatisticsWindowTest, PrintsTheGridAsShownOnPages)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils)");
    TfrmVerkoopStatistiek &window = Open();
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    window.vgSoort->setCurrentIndex(2); // "Koper - aantallen"
    const auto textOf = [](const QString &file) {
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, file, u"-"_s });
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    };
    // On a PDF writer, and on a printer that prints to a PDF file as the
    // print dialog's "print to file" sets it up.
    const QString written = m_files.filePath(u"statistiek.pdf"_s);
    {
        QPdfWriter pdf(written);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_EQ(window.PrintTo(pdf), 1);
    }
    const QString printed = m_files.filePath(u"afdruk.pdf"_s);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        EXPECT_EQ(window.PrintTo(printer), 1);
    }
    for (const QString &file : { written, printed }) {
        const QString text = textOf(file);
        for (const QString &expected : { u"Verkoopstatistiek"_s, u"Pagina 1 van 1"_s, u"Jansen Bloemen"_s,
                 u"Piet Export"_s, u"Klaas Handel"_s, u"Eindtotaal"_s, u"960"_s })
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in: " << text.toStdString();
    }
}

TEST_F(SalesStatisticsWindowTest, AGridWiderAndLongerThanAPageGoesOnFurtherPages)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils)");
    TPivotModel model({ { u"Product"_s, TPivotFieldType::Text }, { u"Dag"_s, TPivotFieldType::Integer },
        { u"Aantal"_s, TPivotFieldType::Integer } });
    TPivotData data;
    data.columns = { TPivotColumn { u"Product"_s, TPivotFieldType::Text, {}, {}, {}, {} },
        TPivotColumn { u"Dag"_s, TPivotFieldType::Integer, {}, {}, {}, {} },
        TPivotColumn { u"Aantal"_s, TPivotFieldType::Integer, {}, {}, {}, {} } };
    for (int p = 0; p < 120; ++p) {
        for (int day = 1; day <= 40; day += 13) {
            data.columns[0].texts.push_back(u"Product %1"_s.arg(p, 3, 10, QChar(u'0')));
            data.columns[1].integers.push_back(day + p % 13);
            data.columns[2].integers.push_back(1);
            for (auto &column : data.columns)
                column.empty.push_back(false);
        }
    }
    model.SetData(std::move(data));
    model.MoveField(u"Product"_s, TPivotArea::Row);
    model.MoveField(u"Dag"_s, TPivotArea::Column);
    model.MoveField(u"Aantal"_s, TPivotArea::Data);
    const QString file = m_files.filePath(u"groot.pdf"_s);
    int pages = 0;
    {
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pages = PrintPivotGrid(CurrentPivotGrid(model), pdf, u"Groot"_s);
    }
    // 120 product lines do not fit one page, 52 day columns not one width.
    EXPECT_GE(pages, 4);
    QProcess process;
    process.start(u"pdftotext"_s, { u"-layout"_s, file, u"-"_s });
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"Pagina %1 van %1"_s.arg(pages)));
    // The row values come back on the pages to the right.
    EXPECT_GE(text.count(u"Product 000"_s), 2);
    EXPECT_TRUE(text.contains(u"Product 119"_s));
    EXPECT_TRUE(text.contains(u"Eindtotaal"_s));
}

TEST_F(SalesStatisticsWindowTest, KeepsTheUsersChoicesForTheNextWindow)
{
    {
        TfrmVerkoopStatistiek &window = Open();
        window.vgDatumSoort->setCurrentIndex(1);
        window.vgSoort->setCurrentIndex(6);
        window.close();
        m_windows.clear();
    }
    TfrmVerkoopStatistiek &window = Open();
    EXPECT_EQ(window.vgDatumSoort->currentIndex(), 1);
    EXPECT_EQ(window.vgSoort->currentIndex(), 6);
    EXPECT_EQ(window.Model().AreaFieldNames(TPivotArea::Row).first(), u"VeilCentr"_s);
    EXPECT_TRUE(m_db.Rows().join(u'\n').contains(u"JANSEN|TfrmVerkoopStatistiek|frmVerkoopStatistiek|Layout|6"_s))
        << m_db.Rows().join(u'\n').toStdString();
}

// The grid's layout is kept with the user's other window settings: the
// next window shows the fields where the user left them, not only the
// chosen layout.
TEST_F(SalesStatisticsWindowTest, TheGridsLayoutIsKeptWithTheUsersSettings)
{
    QStringList areas[4];
    {
        TfrmVerkoopStatistiek &window = Open();
        ASSERT_NE(StorageManager()->FindStorage(window.pgStatistiek), nullptr);
        window.vgSoort->setCurrentIndex(3);
        window.Model().MoveField(u"Fust"_s, TPivotArea::Column, 0);
        window.Model().MoveField(u"Kwal"_s, TPivotArea::Row, 1);
        for (int a = 0; a < 4; ++a)
            areas[a] = window.Model().AreaFieldNames(TPivotArea(a));
        window.close();
        m_windows.clear();
    }
    TfrmVerkoopStatistiek &window = Open();
    EXPECT_EQ(window.vgSoort->currentIndex(), 3);
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(window.Model().AreaFieldNames(TPivotArea(a)), areas[a]) << a;
    EXPECT_EQ(window.pgStatistiek->AreaBar(TPivotArea::Column)->item(0)->text(), u"Fust"_s);
    EXPECT_TRUE(m_db.Rows().join(u'\n').contains(u"JANSEN|TfrmVerkoopStatistiek|pgStatistiek|Tag"_s))
        << m_db.Rows().join(u'\n').toStdString();
}

// "Copy to clipboard" with the focus in the pivot grid copies what the grid
// shows, row by row, tab between cells.
TEST_F(SalesStatisticsWindowTest, CopyingTheFocusedPivotGridCopiesWhatItShows)
{
    TfrmVerkoopStatistiek &window = Open();
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    TPivotModel &model = window.Model();
    ASSERT_GT(model.rowCount(), 2);
    // A collapsed group shows as one line.
    emit window.pgStatistiek->Grid()->clicked(model.index(2, 0));
    window.pgStatistiek->Grid()->setFocus();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(FindFocusedGrid(), nullptr);
    ASSERT_EQ(FocusedPivotGrid(), window.pgStatistiek);
    QApplication::clipboard()->clear();
    CopyActiveViewToClipboard();
    QString expected;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.CellText(row, column);
        expected += cells.join(u'\t') + u"\r\n"_s;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(SalesStatisticsWindowTest, TheViewTogglesGroupsAndMovesDroppedFields)
{
    TfrmVerkoopStatistiek &window = Open();
    Refresh(window, QDate(2026, 3, 2), QDate(2026, 3, 8));
    TPivotGridView &view = *window.pgStatistiek;
    TPivotModel &model = window.Model();
    const QModelIndex roos = model.index(2, 0);
    ASSERT_EQ(model.CellText(2, 0), u"Roos Avalanche"_s);
    const int before = model.rowCount();
    emit view.Grid()->clicked(roos);
    EXPECT_EQ(model.rowCount(), before - 1); // its number and total line make one line
    EXPECT_EQ(model.CellText(2, 1), QString());

    // A field dragged from the filter bar onto the row bar: it arrives in
    // one bar, leaves the other, and the model follows.
    QListWidget *filter = view.AreaBar(TPivotArea::Filter);
    QListWidget *rows = view.AreaBar(TPivotArea::Row);
    const QList<QListWidgetItem *> found = filter->findItems(u"Kwal"_s, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    rows->addItem(found.first()->text());
    delete filter->takeItem(filter->row(found.first()));
    QApplication::processEvents();
    EXPECT_EQ(model.AreaFieldNames(TPivotArea::Row), (QStringList { u"ProdOms"_s, u"ProdNr"_s, u"Kwal"_s }));
    EXPECT_FALSE(model.AreaFieldNames(TPivotArea::Filter).contains(u"Kwal"_s));
}

} // namespace
