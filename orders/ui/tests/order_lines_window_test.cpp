// The order lines window offscreen, on a data directory made from the
// default dictionary: it shows the order's lines under its lock, hands the
// cells to its rules, and never drops typed lines when storing is refused.

#include "orders/ui/order_lines_window.h"
#include "orders/ui/order_header_window.h"

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include "core/app_services.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace lf = order_line_fields;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }
QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

class OrderLinesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = S("001");
        CurrentLocationCode = S("1");
        GetGlobalsQZT().HandHeldMode = false;
        SetProgramLogFilePath(m_dir.Root() + S("/test.log"));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        TOrdrTbl::OrderLinesStoreHook() = {};
        Add(S("INSTEL"), {});
        Add(S("PAKKET"), {});
        Add(S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij De Tuin") } });
        Add(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") } });
        m_header = { QString() };
        std::map<int, QString> order = { { 1, S("001") }, { 2, N(7, 6) }, { 4, S("   100") }, { 13, S("FH    A") },
                                         { 14, S("KLK") }, { 18, S("15-12-26") }, { 21, S("20261215") },
                                         { 35, S("002") }, { 39, S("N") } };
        Add(S("ORDER"), order);
        for (int f = 1; f <= 84; ++f) {
            m_header << (order.count(f) != 0 ? order[f] : QString());
        }
        for (int line = 1; line <= 3; ++line) {
            Add(S("ORDREG"), { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(line, 3) }, { 4, N(line, 3) },
                               { 9, S("Roos %1").arg(line) }, { 26, S("P") }, { 41, S("L") }, { 11, N(10, 4) },
                               { 12, N(line, 7) }, { 13, N(10 * line, 8) } });
        }
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    lines->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        TOrdrTbl::OrderLinesStoreHook() = {};
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        CurrentLocationCode.clear();
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    TOrdrTbl *Open(QPointer<TAlgChldVen> &window)
    {
        window = OpenWorkerWindow<TOrdrTbl>(&m_main, &m_main, 0, 0, TableIdORDREG, 0, S("Orders - Regels"), 1,
                                            m_header, TBrowseChosen());
        Settle();
        return window && window->isVisible() ? static_cast<TOrdrTbl *>(window->Werker) : nullptr;
    }

    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    QMdiArea m_main;
    QStringList m_header;
};

TEST_F(OrderLinesWindowTest, ShowsTheLinesOfTheOrderUnderItsLockWithTheirTotals)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const int description = lines->ColumnOf(lf::kDescription);
    ASSERT_GE(description, 0);
    EXPECT_EQ(lines->GetCell(description, 1).trimmed(), S("Roos 1"));
    EXPECT_EQ(lines->GetCell(description, 3).trimmed(), S("Roos 3"));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), S("60"));
    EXPECT_EQ(lines->TripLabelText(), S("Geen rit toegewezen"));
    EXPECT_EQ(window->windowTitle(), S("Wijzigingen in Orders 7"));

    // A second window on the same order does not open.
    QPointer<TAlgChldVen> second;
    EXPECT_EQ(Open(second), nullptr);
}

TEST_F(OrderLinesWindowTest, CellsGoThroughTheRulesAndARefusedSaveKeepsEverything)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const int packages = lines->ColumnOf(lf::kPackages);
    lines->CurrentRow = 2;
    lines->SetCell(packages, 2, S("10000"));
    int nextColumn = 0;
    int nextRow = 0;
    EXPECT_FALSE(lines->CellExit(packages, 2, 1, nextColumn, nextRow));
    lines->SetCell(packages, 2, S("4"));
    EXPECT_TRUE(lines->CellExit(packages, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), 2).trimmed(), S("40"));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), S("80"));
    EXPECT_TRUE(lines->Modified);

    // Storing is not in this build: the window stays with its changes.
    lines->Save(1);
    Settle();
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(lines->Modified);

    int stored = 0;
    TOrdrTbl::OrderLinesStoreHook() = [&](TOrdrTbl &) {
        ++stored;
        return true;
    };
    lines->Save(1);
    Settle();
    EXPECT_EQ(stored, 1) << m_interaction->Get().MessageTexts().join(S(" | ")).toStdString();
}

TEST_F(OrderLinesWindowTest, TypingAQuantityAndEnterRecomputesTheLine)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->LeaveCell();
    lines->CurrentColumn = lines->ColumnOf(lf::kPackages);
    lines->CurrentRow = 2;
    lines->EnterCell();
    ASSERT_NE(lines->ActiveEditor(), nullptr);
    lines->ActiveEditor()->setText(S("4"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(lines->ActiveEditor(), &press);
    Settle();
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), 2).trimmed(), S("40"));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), S("80"));
    EXPECT_EQ(lines->CurrentColumn, lines->ColumnOf(lf::kPackages) + 1);
    EXPECT_TRUE(lines->Modified);
}

TEST_F(OrderLinesWindowTest, ATypedSearchCodeFillsTheLineFromItsProduct)
{
    Add(S("PROD"), { { 1, S("   1234") }, { 3, S("Roos Avalanche") }, { 31, S("AVA") } });
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->CurrentRow = 4;
    lines->SetCell(lines->ColumnOf(lf::kKind), 4, S("P"));
    lines->SetCell(lines->ColumnOf(lf::kDescription), 4, S("nieuw"));
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(lines->CellExit(lines->ColumnOf(lf::kKind), 4, 1, nextColumn, nextRow));
    lines->SetCell(lines->ColumnOf(lf::kProductSearchCode), 4, S("ava"));
    ASSERT_TRUE(lines->CellExit(lines->ColumnOf(lf::kProductSearchCode), 4, 1, nextColumn, nextRow));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kDescription), 4).trimmed(), S("Roos Avalanche"));
    EXPECT_EQ(lines->Model().Rows().Read(4).Trimmed(lf::kProduct), S("1234"));
    // The description is skipped: the cursor goes two columns on.
    EXPECT_EQ(nextColumn, lines->ColumnOf(lf::kProductSearchCode) + 2);
    // An unknown code is refused.
    lines->SetCell(lines->ColumnOf(lf::kProductSearchCode), 4, S("XYZ"));
    EXPECT_FALSE(lines->CellExit(lines->ColumnOf(lf::kProductSearchCode), 4, 1, nextColumn, nextRow));
}

// A blank description asks before a sent line goes; "Nee" must give the line
// its description back, or it would be dropped when the lines are stored.
TEST_F(OrderLinesWindowTest, ADeleteThatIsNotConfirmedPutsTheDescriptionBack)
{
    auto lines = plonix::testing::OpenDataTable(S("ORDREG"));
    lines->Edit();
    lines->SetFieldText(57, S("V"));
    lines->Post();
    lines.reset();
    m_header[17] = QDate::currentDate().toString(S("dd-MM-yy"));
    m_header[20] = QDate::currentDate().toString(S("yyyyMMdd"));
    QPointer<TAlgChldVen> window;
    TOrdrTbl *browse = Open(window);
    ASSERT_NE(browse, nullptr);
    const int description = browse->ColumnOf(lf::kDescription);
    browse->SetCell(description, 1, QString());
    m_interaction->Get().AddAnswers({ 1 }); // "Nee"
    int nextColumn = 0;
    int nextRow = 0;
    EXPECT_TRUE(browse->CellExit(description, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(browse->GetCell(description, 1).trimmed(), S("Roos 1"));
    EXPECT_EQ(m_interaction->Get().ShownOf(TShownItem::What::Question).size(), 1u);

    m_interaction->Get().AddAnswers({ 2 }); // "Ja"
    browse->SetCell(description, 1, QString());
    EXPECT_TRUE(browse->CellExit(description, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(browse->GetCell(description, 1).trimmed(), S(""));
}

TEST_F(OrderLinesWindowTest, TheSortCharacteristicsOpenForAStoredLineOnly)
{
    Add(S("PROD"), { { 1, S("   1234") }, { 3, S("Roos Avalanche") }, { 31, S("AVA") } });
    auto lines = plonix::testing::OpenDataTable(S("ORDREG"));
    lines->Edit();
    lines->SetFieldText(6, S("    1234"));
    lines->SetFieldText(7, S("AVA"));
    lines->Post();
    lines.reset();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *browse = Open(window);
    ASSERT_NE(browse, nullptr);
    const int windows = int(m_main.subWindowList().size());
    EXPECT_TRUE(browse->CellSearch(browse->ColumnOf(lf::kSortCount), 1, 2));
    Settle();
    ASSERT_EQ(int(m_main.subWindowList().size()), windows + 1);
    // Without a product there is nothing to open.
    EXPECT_FALSE(browse->CellSearch(browse->ColumnOf(lf::kSortCount), 2, 2));
    // Closing the lines closes the characteristics window with them.
    window->close();
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows - 1);
}

TEST_F(OrderLinesWindowTest, ThePhotoOfTheLineComesFromTheImageServer)
{
    const QString image = m_dir.Root() + S("/roos.png");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(image, "PNG"));
    QStringList requests;
    SetImageServerExchange([&](const QString &request, bool, bool) {
        requests << request;
        return QString(S("<FOTOINFO><FOTOPAD>") + image + S("</FOTOPAD></FOTOINFO>"));
    });
    auto lines = plonix::testing::OpenDataTable(S("ORDREG"));
    lines->Edit();
    lines->SetFieldText(70, S("           12"));
    lines->Post();
    lines.reset();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *browse = Open(window);
    SetImageServerExchange({});
    ASSERT_NE(browse, nullptr);
    ASSERT_NE(browse->PhotoLabel(), nullptr);
    EXPECT_EQ(browse->ShownPhotoPath(), image);
    EXPECT_FALSE(browse->PhotoLabel()->pixmap().isNull());
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.first().contains(S("<FOTOID>12</FOTOID>")));
}

} // namespace
