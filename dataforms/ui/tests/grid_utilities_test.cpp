/*
 * Checks the grid helpers on a view over ten products held in memory: refreshing, filtering,
 * searching, copying, exporting to a workbook, and saving column layouts, plus the conversion of
 * colours to and from text. The rows live in a global list that the dataset's fetcher reads, so a
 * test plays another user by changing that list and then refreshing. The fixture fills the list
 * afresh for each test and shows the view before the body runs. Columns are 0 CODE, 1 NAAM and 2
 * PRIJS, and row n holds code n + 1 until a test changes that.
 */
#include "dataforms/ui/grid_utilities.h"

#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"
#include "platform/os/system_info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Stands in for the table behind the dataset. The fetcher returns a copy, so changes here stay
// unseen by the view until the data is fetched again.
std::vector<QVariantList> g_rows;

// Ten products, rows as the test sets them.
std::unique_ptr<TGridDataSet> Products()
{
    auto data = std::make_unique<TGridDataSet>();
    data->SetFields({{QStringLiteral("CODE"), QStringLiteral("Code"), QMetaType::Int},
                     {QStringLiteral("NAAM"), QStringLiteral("Omschrijving"), QMetaType::QString},
                     {QStringLiteral("PRIJS"), QStringLiteral("Prijs"), QMetaType::Double}});
    data->KeyField = QStringLiteral("CODE");
    g_rows.clear();
    for (int code = 1; code <= 10; ++code) {
        g_rows.push_back({code, QStringLiteral("Product %1").arg(code), code * 0.25});
    }
    // Code 3 gets a name unlike the others, so a search for "chrys" has one match. "Product 1"
    // matches two rows, code 1 and code 10.
    g_rows[2][1] = QStringLiteral("Chrysant");
    data->SetFetcher([] { return g_rows; });
    data->Open();
    return data;
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.SetDataSet(m_data.get());
        m_view.resize(400, 120);
        m_view.show();
    }
    // Declared before the view, which gets a bare pointer to it, so the data outlives the view on
    // destruction.
    std::unique_ptr<TGridDataSet> m_data = Products();
    TcxGridDBTableView m_view;
};

}  // namespace

TEST_F(GridTest, RefreshKeepsTheRecordOrLandsOnItsSuccessor)
{
    m_view.SetFocusedRowIndex(4);  // code 5
    m_view.SetFocusedColumn(1);
    // Pushes code 5 from row 4 to row 5. The refresh must follow the key value, keeping the column
    // and moving the selection along.
    g_rows.insert(g_rows.begin(), QVariantList{0, QStringLiteral("Nieuw"), 1.0});
    RefreshGridView(&m_view, false, false);
    EXPECT_EQ(m_view.FocusedValue(0).toInt(), 5);
    EXPECT_EQ(m_view.FocusedColumn(), 1);
    EXPECT_EQ(m_view.SelectedRows(), std::vector<int>{5});

    // Another workstation deleted the focused record: its successor.
    g_rows.erase(g_rows.begin() + 5);
    RefreshGridView(&m_view, false, false);
    EXPECT_EQ(m_view.FocusedValue(0).toInt(), 6);

    // The last record deleted: the same row position, now the last row.
    m_view.SetFocusedRowIndex(m_view.RowCount() - 1);
    g_rows.pop_back();
    RefreshGridView(&m_view, false, false);
    EXPECT_EQ(m_view.FocusedRowIndex(), m_view.RowCount() - 1);

    // While the user types an incremental search, or the dataset is being
    // edited, nothing is refreshed unless asked.
    g_rows.push_back({99, QStringLiteral("Laat"), 1.0});
    m_view.IncSearchingText = QStringLiteral("Pro");
    RefreshGridView(&m_view, true, false);
    EXPECT_EQ(m_data->Locate(QStringLiteral("CODE"), 99), -1);
    m_view.IncSearchingText.clear();
    m_data->SetState(TDataSetState::dsEdit);
    RefreshGridView(&m_view, false, false);
    EXPECT_EQ(m_data->Locate(QStringLiteral("CODE"), 99), -1);
    // The first flag lets the refresh through while editing, although it did not during the
    // incremental search above.
    RefreshGridView(&m_view, true, false);
    EXPECT_GE(m_data->Locate(QStringLiteral("CODE"), 99), 0);
    // Inserting holds the refresh back even with both flags set. The list is emptied first, so
    // remaining rows show that nothing was fetched.
    m_data->SetState(TDataSetState::dsInsert);
    g_rows.clear();
    RefreshGridView(&m_view, true, true);
    EXPECT_GT(m_view.RowCount(), 0);
}

TEST_F(GridTest, LikePromptAndValueToggle)
{
    m_view.SetFocusedRowIndex(0);
    m_view.SetFocusedColumn(1);
    QString asked;
    // A "%" is added at the end if the answer does not have one there, so "%sant" becomes "%sant%"
    // and finds Chrysant. An empty answer or a lone "%" removes the filter. Both follow a case
    // that set one, so the return to 10 rows means something.
    const struct {
        const char *answer;
        const char *value;  // null: no filter on the column
        int rows;
    } cases[] = {
        {"Product 1", "Product 1%", 2},
        {"%sant", "%sant%", 1},
        {"%", nullptr, 10},
        {"Chry", "Chry%", 1},
        {"", nullptr, 10},
    };
    for (const auto &c : cases) {
        // Replaces the input box and answers at once. It refers to locals of this test, so it has
        // to be taken away before the test ends.
        SetInputQuery([&](const QString &caption, const QString &prompt, const QString &defaultText) {
            asked = caption + QLatin1Char('|') + prompt + QLatin1Char('|') + defaultText;
            return QString::fromLatin1(c.answer);
        });
        PromptLikeFilter(&m_view);
        const TGridFilterItem *item = m_view.Filter().Find(QStringLiteral("NAAM"));
        if (c.value == nullptr) {
            EXPECT_EQ(item, nullptr) << c.answer;
        } else {
            ASSERT_NE(item, nullptr) << c.answer;
            EXPECT_EQ(item->Value.toString(), QString::fromLatin1(c.value));
            EXPECT_EQ(item->Operator, TcxFilterOperatorKind::foLike);
        }
        EXPECT_EQ(m_view.RowCount(), c.rows) << c.answer;
        // Filtering can move the focus, and the prompt works on the focused column, so both are
        // put back for the next case.
        m_view.SetFocusedRowIndex(0);
        m_view.SetFocusedColumn(1);
    }
    // The prompt names the column by its label. The default is "%" even though the case before had
    // left "Chry%" on the column.
    EXPECT_EQ(asked, QStringLiteral("Ingave zoekterm|Omschrijving|%"));
    // A cancelled box answers the default, which removes the filter.
    SetInputQuery([](const QString &, const QString &, const QString &defaultText) { return defaultText; });
    SetColumnFilter(&m_view, QStringLiteral("naam"), QStringLiteral("Pro%"), TcxFilterOperatorKind::foLike);
    PromptLikeFilter(&m_view);
    EXPECT_FALSE(m_view.Filter().Active);
    SetInputQuery(nullptr);

    m_view.SetFocusedRowIndex(3);
    m_view.SetFocusedColumn(0);
    // The first call filters on the value of the focused cell, code 4, and the second takes that
    // filter off again.
    ToggleValueFilter(&m_view);
    EXPECT_EQ(m_view.RowCount(), 1);
    EXPECT_EQ(m_view.FocusedValue(0).toInt(), 4);
    ToggleValueFilter(&m_view);
    EXPECT_EQ(m_view.RowCount(), 10);
    // A field name the dataset does not have is ignored and leaves all rows.
    SetColumnFilter(&m_view, QStringLiteral("BESTAATNIET"), 1, TcxFilterOperatorKind::foEqual);
    EXPECT_EQ(m_view.RowCount(), 10);
}

TEST_F(GridTest, SearchFindsAMatchInTheFocusedRowAndGoesOn)
{
    TcxGridViewSearch *search = GridViewSearch();
    // The search object is shared and not owned by the test, so its View is reset below before the
    // view goes away.
    search->View = &m_view;
    m_view.SetFocusedRowIndex(2);  // the only "chrys"
    // The search begins with the focused row itself and ignores case. SearchNext then fails,
    // because no other row matches.
    EXPECT_TRUE(search->Search(QStringLiteral("chrys")));
    EXPECT_EQ(m_view.FocusedRowIndex(), 2);
    EXPECT_EQ(m_view.FocusedColumn(), 1);
    EXPECT_TRUE(search->Active);
    EXPECT_FALSE(search->SearchNext());

    // "Product 1" matches rows 0 and 9 (Product 10); going on wraps.
    m_view.SetFocusedRowIndex(5);
    EXPECT_TRUE(search->Search(QStringLiteral("product 1")));
    EXPECT_EQ(m_view.FocusedRowIndex(), 9);
    EXPECT_TRUE(search->SearchNext());
    EXPECT_EQ(m_view.FocusedRowIndex(), 0);
    EXPECT_TRUE(search->SearchNext());
    EXPECT_EQ(m_view.FocusedRowIndex(), 9);

    // A hidden column is not searched.
    m_view.horizontalHeader()->setSectionHidden(1, true);
    EXPECT_FALSE(search->Search(QStringLiteral("chrys")));
    search->View = nullptr;

    try {
        TcxGridViewSearch::AccessInstance(3);
        FAIL() << "request 3 was accepted";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Illegal request 3 in AccessInstance");
    }
}

TEST_F(GridTest, CopyAndExportTheShownRows)
{
    // Leaves codes 8, 9 and 10, and hiding PRIJS leaves two columns. Copy and export must both
    // follow what is shown.
    SetColumnFilter(&m_view, QStringLiteral("CODE"), 8, TcxFilterOperatorKind::foGreaterEqual);
    m_view.horizontalHeader()->setSectionHidden(2, true);
    m_view.setFocus();
    m_view.activateWindow();
    QApplication::setActiveWindow(&m_view);
    // Whether a window really gets the focus depends on the platform, so the clipboard is checked
    // only if it did. The text has tabs between cells, a line end after each row and no captions.
    if (FindFocusedGrid() == &m_view) {
        CopyActiveViewToClipboard();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  QStringLiteral("8\tProduct 8\r\n9\tProduct 9\r\n10\tProduct 10\r\n"));
    }

    QTemporaryDir dir;
    // The extension becomes .xlsx to suit the format written, so callers must use the returned
    // path and not the one they passed.
    const QString written = ExportGridToExcelFile(&m_view, false, dir.filePath(QStringLiteral("Export.xls")));
    EXPECT_EQ(written, dir.filePath(QStringLiteral("Export.xlsx")));
    // The workbook read back by Python's own zip and XML readers.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,zipfile,re\n"
                                 "z=zipfile.ZipFile(sys.argv[1])\n"
                                 "s=z.read('xl/sharedStrings.xml').decode()\n"
                                 "print('|'.join(re.findall(r'<t>([^<]*)</t>',s)))\n"
                                 "print(len(re.findall(r'<row ',z.read('xl/worksheets/sheet1.xml').decode())))\n"),
                  written});
    ASSERT_TRUE(python.waitForFinished(20000));
    // The shared strings hold only texts, so the codes are missing from the list as they are
    // written as numbers. Four rows are the captions plus three products.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              QStringLiteral("Code|Omschrijving|Product 8|Product 9|Product 10\n4\n"))
        << python.readAllStandardError().toStdString();

    // A file that cannot be removed: the error, and nothing written.
    QDir(dir.path()).mkpath(QStringLiteral("Bezet.xlsx/open"));
    try {
        ExportGridToExcelFile(&m_view, false, dir.filePath(QStringLiteral("Bezet.xls")));
        FAIL() << "the export went on";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(QStringLiteral("\nSluit Excel en probeer nogmaals.")))
            << error.what();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Bezet.xlsx.part"))));
}

TEST_F(GridTest, ExportWithoutNameIsNotWrittenThroughAPlantedLink)
{
    // Another account plants the old fixed names in the shared temporary
    // folder as links to a file of ours.
    QTemporaryDir shared;
    // TMPDIR belongs to the whole process, so its value is kept and put back at the end for the
    // tests that follow.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString program = QFileInfo(plonix::os::ProgramFilePath()).completeBaseName();
    const QString victim = shared.filePath(QStringLiteral("eigen.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("van mij\n");
    }
    // Both names are taken: the finished workbook and the .part file used while writing.
    const QString planted = shared.filePath(program + QStringLiteral(".xlsx"));
    ASSERT_TRUE(QFile::link(victim, planted));
    ASSERT_TRUE(QFile::link(victim, planted + QStringLiteral(".part")));

    // With an empty name the export picks its own, the program's name in the private folder and
    // not directly in TMPDIR.
    const QString written = ExportGridToExcelFile(&m_view, false, QString());
    const QString own = plonix::os::PrivateTempDirectory();
    EXPECT_EQ(written, own + QLatin1Char('/') + program + QStringLiteral(".xlsx"));
    EXPECT_TRUE(QFileInfo(written).isFile());
    EXPECT_FALSE(QFileInfo(written).isSymLink());
    EXPECT_GT(QFileInfo(written).size(), 0);
    // Read again from disk: the text must be unchanged, and the link must still be a link and not
    // have been replaced.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("van mij\n"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    // The layout file's name lies in the same folder of our own.
    EXPECT_EQ(UltimDbGridIniFileName(), own + QLatin1Char('/') + plonix::os::UserName() + QStringLiteral("_UB.INI"));

    QFile::remove(written);
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

TEST_F(GridTest, GridViewLayoutStreamKeepsColumnsByFieldNameAndNoFilter)
{
    // Storage classes are looked up by the kind of object, so they must be registered before the
    // first FindStorage. The grid view has a class of its own, a plain table view falls to
    // another, and an unrelated object gets null.
    RegisterFrameworkStorageClasses();
    TWqkStorageClass *storage = StorageManager()->FindStorage(&m_view);
    ASSERT_NE(storage, nullptr);
    EXPECT_NE(dynamic_cast<TcxCustomGridViewStorage *>(storage), nullptr);
    QTableView plain;
    EXPECT_NE(dynamic_cast<TUltimDBGridStorage *>(StorageManager()->FindStorage(&plain)), nullptr);
    QObject other;
    EXPECT_EQ(StorageManager()->FindStorage(&other), nullptr);

    QHeaderView *header = m_view.horizontalHeader();
    // The order saved is PRIJS, CODE, NAAM. Caption and filter are changed as well to show that
    // loading does not bring them back.
    header->moveSection(2, 0);
    header->resizeSection(1, 211);
    m_view.SetColumnCaption(1, QStringLiteral("Oud opschrift"));
    SetColumnFilter(&m_view, QStringLiteral("CODE"), 3, TcxFilterOperatorKind::foEqual);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        storage->SaveToStream(&m_view, buffer);
    }

    // A view over a dataset with one field more and one field less.
    TGridDataSet data;
    // CODE is gone and NIEUW is new, while NAAM and PRIJS are found in both views.
    data.SetFields({{QStringLiteral("NIEUW"), QStringLiteral("Nieuw"), QMetaType::QString},
                    {QStringLiteral("NAAM"), QStringLiteral("Omschrijving"), QMetaType::QString},
                    {QStringLiteral("PRIJS"), QStringLiteral("Prijs"), QMetaType::Double}});
    data.SetRows({{QStringLiteral("x"), QStringLiteral("Roos"), 1.0}});
    data.Open();
    TcxGridDBTableView view;
    view.SetDataSet(&data);
    view.SetColumnCaption(1, QStringLiteral("Ander"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    storage->LoadFromStream(&view, buffer);
    // PRIJS stays first and NAAM stays behind it with its width of 211, while NIEUW, unknown to
    // the layout, lands between them. The caption is neither the saved one nor "Ander" but the
    // dataset's label.
    EXPECT_EQ(view.VisibleColumns(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 211);
    EXPECT_EQ(view.ColumnCaption(1), QStringLiteral("Omschrijving"));
    EXPECT_FALSE(view.Filter().Active);

    // Damaged bytes, and bytes of the other kind, are refused.
    for (QByteArray damaged : {bytes.left(bytes.size() / 2), QByteArray("[Layout]\r\nCount=1\r\n"), QByteArray()}) {
        QBuffer in(&damaged);
        in.open(QIODevice::ReadOnly);
        EXPECT_THROW(storage->LoadFromStream(&view, in), std::runtime_error);
    }
    EXPECT_TRUE(UltimDbGridIniFileName().endsWith(QStringLiteral("_UB.INI")));
}

// Numbers hold red in the lowest byte, then green, then blue: 12345 is 0x3039, so red is 0x39,
// green 0x30 and blue 0. Colours with an identifier are written by name. Unknown names and
// negative numbers give an invalid colour instead of an error.
TEST(ColourTextTest, IdentifiersAndNumbers)
{
    EXPECT_EQ(ColourToText(QColor(Qt::red)), QStringLiteral("clRed"));
    EXPECT_EQ(ColourToText(QColor(0x39, 0x30, 0x00)), QStringLiteral("12345"));
    EXPECT_EQ(ColourFromText(QStringLiteral("12345")), QColor(0x39, 0x30, 0x00));
    EXPECT_EQ(ColourFromText(QStringLiteral("clNavy")), QColor(0, 0, 0x80));
    EXPECT_FALSE(ColourFromText(QStringLiteral("clOnbekend")).isValid());
    EXPECT_FALSE(ColourFromText(QStringLiteral("-4")).isValid());
}
